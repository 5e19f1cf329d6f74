// Driving the internet-addresses window inside the running program over a
// small sample folder: the ribbon's internet button, the window's two menus,
// the form found by its ids, the addresses table read back, and a recorder
// in place of the desktop's URL handler, so nothing is ever started.
#pragma once

#include "books_form_support.h"
#include "catalogues/internet.h"
#include "platform/kit/desktop.h"

#include <QUrl>
#include <vector>

namespace internettest {

// Records every link handed to the desktop instead of opening it.
class RecordingOpener {
public:
    RecordingOpener()
    {
        previous_ = kit::setUrlOpener([this](const QUrl& url) {
            opened.push_back(url);
            return accept;
        });
    }
    ~RecordingOpener() { kit::setUrlOpener(previous_); }
    RecordingOpener(const RecordingOpener&) = delete;
    RecordingOpener& operator=(const RecordingOpener&) = delete;

    std::vector<QUrl> opened;
    bool accept = true;

private:
    kit::UrlOpener previous_;
};

using bookstest::DialogWatch;

class InternetTest : public bookstest::BooksFormTest {
protected:
    InternetTest() { registerInternetEntries(); }

    RecordingOpener opener;

    // A sample folder holding `count` internet addresses (the generator
    // writes one for every ten books), the program started and the internet
    // window opened from the ribbon.
    void startOnInternet(std::uint32_t count)
    {
        startOn(
            count * 10, [this] { pressInternetButton(); }, QStringLiteral("INTERNET"));
    }

    void pressInternetButton() { pressRibbonButton(QStringLiteral("Internet")); }

    catalogue::CatalogueWindow* inWindow() const
    {
        return catalogue::CatalogueWindow::open(QStringLiteral("INTERNET"));
    }
    dbf::Table& addresses() const { return area("IN"); }
    QString inText(const char* field) const { return textOf(addresses(), field); }
    int inNumber(const char* field) const { return static_cast<int>(std::lround(addresses().number(field))); }

    // Clicks the item of that caption in `menu` (the command menu when null).
    void clickIn(const QString& caption, ui::TVMenu* menu = nullptr)
    {
        clickMenuItem(menu ? menu : inWindow()->menu(), caption);
    }

    // Runs the window command `caption` and acts on the form it opens.
    void withInForm(const QString& caption, const std::function<void(QDialog*)>& act)
    {
        withDialogFrom(inWindow()->menu(), caption, act);
    }

    // The number of visible addresses.
    int addressCount() const { return liveCount(addresses()); }

    // Goes to the first address titled `title` and shows it in the grid.
    void goToAddress(const QString& title) { goToWhere(addresses(), "INNOMBRE", title, inWindow()); }

    // Sets fields of the current address directly (a fixture, not the form).
    void setAddress(const std::function<void(dbf::Table&)>& change) { setCurrent(addresses(), inWindow(), change); }

    // The counter of the subject `name` of kind `kind`.
    int subjectCount(const QString& name, const char* kind = "I") const
    {
        return counterOf("MA", "MAMATERIA", name, "MANUMLIBR", "MATIPO", kind);
    }
};

} // namespace internettest
