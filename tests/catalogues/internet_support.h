// Driving the internet-addresses window inside the running program over a
// small sample folder: the ribbon's internet button, the window's two menus,
// the form found by its ids, the addresses table read back, and a recorder
// in place of the desktop's URL handler, so nothing is ever started.
#pragma once

#include "books_form_support.h"
#include "catalogues/internet.h"
#include "platform/kit/desktop.h"

#include <QTimer>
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

// Acts on the modal dialog of that object name as soon as it is on screen
// (a check every 20 ms) while something else runs; stops with the object.
class DialogWatch {
public:
    DialogWatch(const QString& name, std::function<void(QDialog*)> act)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this, name, act = std::move(act)] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (d && d->isVisible() && d->objectName() == name) {
                timer_.stop();
                act(d);
            }
        });
        timer_.start(20);
    }

private:
    QTimer timer_;
};

class InternetTest : public bookstest::BooksFormTest {
protected:
    InternetTest() { registerInternetEntries(); }

    RecordingOpener opener;

    // A sample folder holding `count` internet addresses (the generator
    // writes one for every ten books), the program started and the internet
    // window opened from the ribbon.
    void startOnInternet(std::uint32_t count)
    {
        ASSERT_NO_FATAL_FAILURE(makeData(count * 10));
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(pressInternetButton());
        ASSERT_NE(inWindow(), nullptr);
        boxes.clear();
    }

    void pressInternetButton()
    {
        kit::TRibbonButton* button = nullptr;
        for (auto* b : app->oWndMain->findChildren<kit::TRibbonButton*>())
            if (b->text() == QStringLiteral("Internet"))
                button = b;
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    catalogue::CatalogueWindow* inWindow() const
    {
        return catalogue::CatalogueWindow::open(QStringLiteral("INTERNET"));
    }
    dbf::Table& addresses() const { return area("IN"); }
    QString inText(const char* field) const { return kit::fromAnsi(dbf::trimRight(addresses().text(field))); }
    int inNumber(const char* field) const { return static_cast<int>(std::lround(addresses().number(field))); }

    // Clicks the item of that caption in `menu` (the command menu when null).
    void clickIn(const QString& caption, ui::TVMenu* menu = nullptr)
    {
        if (!menu)
            menu = inWindow()->menu();
        for (int n = 1; n <= menu->itemCount(); ++n) {
            ui::TVItem* item = menu->item(n);
            if (item->cCaption == caption) {
                QTest::mouseClick(
                    menu, Qt::LeftButton, {}, QPoint(menu->width() / 2, item->nTop() + item->nHeight() / 2));
                QCoreApplication::processEvents();
                return;
            }
        }
        FAIL() << "no item " << caption.toStdString();
    }

    // Runs the window command `caption` and acts on the form it opens.
    void withInForm(const QString& caption, const std::function<void(QDialog*)>& act)
    {
        bool seen = false;
        testsupport::driveModal([&] { clickIn(caption); },
            [&](QDialog* dlg) {
                seen = true;
                activate(dlg);
                act(dlg);
            });
        EXPECT_TRUE(seen) << caption.toStdString();
        QCoreApplication::processEvents();
    }

    // The number of visible addresses.
    int addressCount() const
    {
        dbf::Table& t = addresses();
        const std::uint32_t keep = t.recno();
        const int order = t.orderNumber();
        (void)t.selectOrder(0);
        int n = 0;
        for (auto s = t.goTop(); s.ok() && !t.eof(); s = t.skip(1))
            ++n;
        (void)t.selectOrder(order);
        (void)t.goTo(keep);
        return n;
    }

    // Goes to the first address titled `title` and shows it in the grid.
    void goToAddress(const QString& title)
    {
        dbf::Table& t = addresses();
        const int order = t.orderNumber();
        (void)t.selectOrder(0);
        std::uint32_t found = 0;
        for (auto s = t.goTop(); s.ok() && !t.eof(); s = t.skip(1))
            if (inText("INNOMBRE") == title) {
                found = t.recno();
                break;
            }
        (void)t.selectOrder(order);
        ASSERT_NE(found, 0u) << title.toStdString();
        ASSERT_TRUE(t.goTo(found).ok());
        inWindow()->grid()->refresh();
    }

    // Sets fields of the current address directly (a fixture, not the form).
    void setAddress(const std::function<void(dbf::Table&)>& change)
    {
        dbf::Table& t = addresses();
        change(t);
        ASSERT_TRUE(t.commit().ok());
        inWindow()->grid()->refresh();
    }

    // The counter of the subject `name` of kind `kind`.
    int subjectCount(const QString& name, const char* kind = "I") const
    {
        return counterOf("MA", "MAMATERIA", name, "MANUMLIBR", "MATIPO", kind);
    }
};

} // namespace internettest
