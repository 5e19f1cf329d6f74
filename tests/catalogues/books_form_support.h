// Driving the books form, delete, return and search inside the running
// program over a small sample folder: reference entries made for the test,
// the form's fields found by id and typed into with real keys, and the
// tables read back.
#pragma once

#include "books_app.h"
#include "catalogues/libros.h"
#include "datacmd/areas.h"
#include "platform/dbf/date.h"
#include "platform/dbf/table.h"
#include "platform/dbf/xbase.h"
#include "platform/kit/ansi.h"
#include "platform/kit/controls.h"
#include "platform/kit/xbrowse.h"
#include "qt_support.h"
#include "shell/entrypoints.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace bookstest {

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

class BooksFormTest : public BooksAppTest {
protected:
    BooksFormTest() { registerBooksEntries(); }

    dbf::Table& area(const char* alias) const { return *data::workAreas().find(alias); }

    // Appends an entry to a reference table: its kind field, its name field
    // and its counter.
    void addEntry(const char* alias, const char* kindField, const char* kind, const char* nameField,
        const QString& name, const char* counterField = nullptr, int count = 0)
    {
        dbf::Table& t = area(alias);
        const std::uint32_t keep = t.recno();
        ASSERT_TRUE(t.appendBlank().ok());
        if (kindField) {
            ASSERT_TRUE(t.putText(kindField, kind).ok());
        }
        ASSERT_TRUE(t.putText(nameField, kit::toAnsi(name)).ok());
        if (counterField) {
            ASSERT_TRUE(t.putNumber(counterField, count).ok());
        }
        ASSERT_TRUE(t.commit().ok());
        (void)t.goTo(keep);
    }

    // The counter of the first entry of `alias` whose name field holds
    // `name` (any kind when `kind` is null); -1 when there is none.
    int counterOf(const char* alias, const char* nameField, const QString& name, const char* counterField,
        const char* kindField = nullptr, const char* kind = nullptr) const
    {
        dbf::Table& t = area(alias);
        const std::uint32_t keep = t.recno();
        const int order = t.orderNumber();
        (void)t.selectOrder(0);
        int result = -1;
        for (auto s = t.goTop(); s.ok() && !t.eof(); s = t.skip(1)) {
            if (kit::fromAnsi(dbf::trimRight(t.text(nameField))) != name)
                continue;
            if (kindField && std::string(dbf::trimRight(t.text(kindField))) != kind)
                continue;
            result = static_cast<int>(std::lround(t.number(counterField)));
            break;
        }
        (void)t.selectOrder(order);
        (void)t.goTo(keep);
        return result;
    }

    // Loan-book entries of books: code | title | borrower | date (yyyymmdd).
    QStringList loanEntries() const { return loanEntriesOfType(1); }

    // Loan-book entries of one item type (1 books, 2 discs ...), as above.
    QStringList loanEntriesOfType(int type) const
    {
        dbf::Table& t = area("NO");
        const std::uint32_t keep = t.recno();
        const int order = t.orderNumber();
        (void)t.selectOrder(0);
        QStringList out;
        for (auto s = t.goTop(); s.ok() && !t.eof(); s = t.skip(1))
            if (std::lround(t.number("NOTIPO")) == type)
                out << kit::fromAnsi(dbf::trimRight(t.text("NOCODIGO"))) + u'|'
                        + kit::fromAnsi(dbf::trimRight(t.text("NOTITULO"))) + u'|'
                        + kit::fromAnsi(dbf::trimRight(t.text("NOAQUIEN"))) + u'|'
                        + QString::fromStdString(dbf::dtos(t.date("NOFECHA")));
        (void)t.selectOrder(order);
        (void)t.goTo(keep);
        out.sort();
        return out;
    }

    // The number of visible records of `t`, counted in record order; the
    // table's order and record stay.
    static int liveCount(dbf::Table& t)
    {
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

    // A text field of the current record of `t` without trailing blanks.
    static QString textOf(const dbf::Table& t, const char* field)
    {
        return kit::fromAnsi(dbf::trimRight(t.text(field)));
    }

    // Goes to the first record of `t` whose `field` holds `value` and shows
    // it in the grid of `window`.
    static void goToWhere(dbf::Table& t, const char* field, const QString& value, catalogue::CatalogueWindow* window)
    {
        const int order = t.orderNumber();
        (void)t.selectOrder(0);
        std::uint32_t found = 0;
        for (auto s = t.goTop(); s.ok() && !t.eof(); s = t.skip(1))
            if (textOf(t, field) == value) {
                found = t.recno();
                break;
            }
        (void)t.selectOrder(order);
        ASSERT_NE(found, 0u) << value.toStdString();
        ASSERT_TRUE(t.goTo(found).ok());
        window->grid()->refresh();
    }

    // Sets fields of the current record of `t` directly (a fixture, not the
    // form) and refreshes the grid of `window`.
    static void setCurrent(
        dbf::Table& t, catalogue::CatalogueWindow* window, const std::function<void(dbf::Table&)>& change)
    {
        change(t);
        ASSERT_TRUE(t.commit().ok());
        window->grid()->refresh();
    }

    // The number of visible books.
    int bookCount() const { return liveCount(books()); }

    QString bookText(const char* field) const { return textOf(books(), field); }

    // Goes to the first book whose title is `title` and shows it in the grid.
    void goToBook(const QString& title) { goToWhere(books(), "LITITULO", title, window()); }

    // Sets fields of the current book directly (a fixture, not the form).
    void setBook(const std::function<void(dbf::Table&)>& change) { setCurrent(books(), window(), change); }

    // Page `index` of the form's folder (object name `folder`), brought to
    // the front.
    static QWidget* folderPage(QDialog* dlg, const char* folder, int index)
    {
        auto* tabs = dlg->findChild<QTabWidget*>(QString::fromLatin1(folder));
        if (!tabs)
            return nullptr;
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
        return tabs->widget(index);
    }

    static QWidget* page(QDialog* dlg, int index) { return folderPage(dlg, "id108", index); }

    static QLineEdit* edit(QWidget* container, int id)
    {
        return qobject_cast<QLineEdit*>(kit::findControl(container, id));
    }

    // Clicks into the field, empties it, types `text` and leaves it with Tab.
    static void typeInto(QLineEdit* e, const QString& text, bool leave = true)
    {
        ASSERT_NE(e, nullptr);
        QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(4, e->height() / 2));
        QTest::keyClick(e, Qt::Key_Home);
        for (qsizetype i = 0; i < e->text().size(); ++i)
            QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
        if (leave)
            QTest::keyClick(e, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }

    static void click(QDialog* dlg, QWidget* container, int id)
    {
        auto* b = qobject_cast<QAbstractButton*>(kit::findControl(container ? container : dlg, id));
        ASSERT_NE(b, nullptr) << id;
        QTest::mouseClick(b, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    // Makes a dialog the active window, as the desktop does when it opens.
    static void activate(QWidget* dlg)
    {
        QApplication::setActiveWindow(dlg);
        EXPECT_TRUE(QTest::qWaitForWindowActive(dlg));
    }

    // Presses the button `button` of the item form `dlg`, which opens the
    // authors' picker, and renames there the author the picker stands on:
    // Enter opens its form (AU_FORM), which must show `current`; `renamed` is
    // typed and accepted, and the picker is left with Escape.
    static void renameAuthorFromPicker(QDialog* dlg, int button, const QString& current, const QString& renamed)
    {
        std::unique_ptr<DialogWatch> form;
        DialogWatch picker(QStringLiteral("DLG_TABLA_AUX"), [&](QDialog* pick) {
            activate(pick);
            auto* grid = pick->findChild<kit::TXBrowse*>();
            ASSERT_NE(grid, nullptr);
            form = std::make_unique<DialogWatch>(QStringLiteral("AU_FORM"), [&](QDialog* au) {
                activate(au);
                EXPECT_EQ(edit(au, 100)->text().trimmed(), current);
                typeInto(edit(au, 100), renamed);
                testsupport::pressButton(au, 1);
            });
            QTest::keyClick(grid->view(), Qt::Key_Return);
            QCoreApplication::processEvents();
            QTest::keyClick(grid->view(), Qt::Key_Escape);
        });
        click(dlg, nullptr, button);
    }

    // Items of `t` for which `test` holds, counted in record order; the
    // table's order and record are put back.
    static int countWhere(dbf::Table& t, const std::function<bool(dbf::Table&)>& test)
    {
        const std::uint32_t keep = t.recno();
        const int order = t.orderNumber();
        (void)t.selectOrder(0);
        int n = 0;
        for (auto s = t.goTop(); s.ok() && !t.eof(); s = t.skip(1))
            n += test(t) ? 1 : 0;
        (void)t.selectOrder(order);
        (void)t.goTo(keep);
        return n;
    }

    // Runs a catalogue's search through its entry `entry` with `args`:
    // `prompt` checks the search dialog, `value` is typed into it and it is
    // accepted; `results` acts on the results list when one opens. Returns
    // the number of rows the list showed (-1 when none opened).
    static int runSearch(const QString& entry, const QVariantList& args, const QString& value,
        const std::function<void(QDialog*)>& prompt, const std::function<void(QDialog*, kit::TXBrowse*)>& results)
    {
        int rows = -1;
        std::unique_ptr<DialogWatch> watch;
        testsupport::driveModal([&] { callEntry(entry, args); },
            [&](QDialog* dlg) {
                activate(dlg);
                prompt(dlg);
                typeInto(dlg->findChild<QLineEdit*>(QStringLiteral("id101")), value, false);
                watch = std::make_unique<DialogWatch>(QStringLiteral("MA_ENCONTRADOS"), [&](QDialog* list) {
                    activate(list);
                    auto* grid = list->findChild<kit::TXBrowse*>(QStringLiteral("id100"));
                    rows = static_cast<int>(grid->keyCount());
                    if (results)
                        results(list, grid);
                    if (list->isVisible())
                        testsupport::pressButton(list, 1);
                });
                testsupport::pressButton(dlg, 1);
            });
        QCoreApplication::processEvents();
        return rows;
    }

    // Clicks the item `caption` of `menu` and acts on the dialog it opens.
    static void withDialogFrom(ui::TVMenu* menu, const QString& caption, const std::function<void(QDialog*)>& act)
    {
        bool seen = false;
        testsupport::driveModal([&] { clickMenuItem(menu, caption); },
            [&](QDialog* dlg) {
                seen = true;
                activate(dlg);
                act(dlg);
            });
        EXPECT_TRUE(seen) << caption.toStdString();
        QCoreApplication::processEvents();
    }

    // Runs the window command `caption` and acts on the form it opens.
    void withForm(const QString& caption, const std::function<void(QDialog*)>& act)
    {
        withDialogFrom(window()->menu(), caption, act);
    }
};

} // namespace bookstest
