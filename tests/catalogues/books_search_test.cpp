// The books' search driven from the window: the prompt of each tab, the scan
// (found, not found, empty text, dates, years), the results list moving the
// table, opening the form, and "&Cancelar" going back to the book of the start.
#include "books_form_support.h"

#include "catalogues/itemsearch.h"
#include "catalogues/libros_search.h"
#include "platform/kit/responder.h"
#include "platform/kit/xbrowse.h"
#include "shell/entrypoints.h"
#include "ui/ttabs.h"

#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kTitle = u"El Zorro Azul de Prueba"_s;
const QString kNotFound = u"No se ha encontrado ningún libro."_s;

using bookstest::DialogWatch;

class BooksSearch : public bookstest::BooksFormTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startOnBooks(40));
        ASSERT_TRUE(books().goTop().ok());
        ASSERT_NO_FATAL_FAILURE(setBook([&](dbf::Table& b) {
            ASSERT_TRUE(b.putText("LITITULO", kit::toAnsi(kTitle)).ok());
            ASSERT_TRUE(b.putDate("LIFCHADQ", dbf::makeDate(2020, 5, 6)).ok());
            ASSERT_TRUE(b.putNumber("LIANOEDIC", 1877).ok());
        }));
        target = books().recno();
        ASSERT_TRUE(books().skip(3).ok());
        window()->grid()->refresh();
        start = books().recno();
        boxes.clear();
    }

    // Books whose field passes `test`, counted straight from the table.
    int countWhere(const std::function<bool(dbf::Table&)>& test) const
    {
        return BooksFormTest::countWhere(books(), test);
    }

    // Runs the search of `tab` with `value` typed; `results` acts on the
    // results list when one opens. Returns the number of rows it showed
    // (-1 when none opened).
    int search(int tab, const QString& value, const std::function<void(QDialog*, kit::TXBrowse*)>& results = {})
    {
        return runSearch(
            u"LIBUSCAR"_s,
            { QVariant::fromValue(static_cast<QObject*>(window()->grid())),
                QVariant::fromValue(static_cast<QObject*>(window()->menu())), tab, QVariant() },
            value,
            [](QDialog* dlg) {
                EXPECT_EQ(dlg->objectName(), u"DLG_BUSCAR"_s);
                EXPECT_EQ(dlg->windowTitle(), u"Búsqueda de Libros"_s);
            },
            results);
    }

    std::uint32_t target = 0;
    std::uint32_t start = 0;
};

TEST_F(BooksSearch, EachTabFindsWhatItsFieldHolds)
{
    struct Case {
        const char* name;
        int tab;
        QString value;
        int expected; // rows, or -1 for the not-found message
    };
    const int year1877 = countWhere([](dbf::Table& t) { return t.number("LIANOEDIC") == 1877; });
    const int noYear = countWhere([](dbf::Table& t) { return t.number("LIANOEDIC") == 0; });
    const Case cases[] = {
        { "title, lower case inside", 1, u"zorro azul"_s, 1 },
        { "title, not found", 1, u"qqqxxqqq"_s, -1 },
        { "title, empty text", 1, QString(), -1 },
        { "year", 9, u"1877"_s, year1877 },
        { "empty year: books without one", 9, QString(), noYear > 0 ? noYear : -1 },
        { "purchase date", 11, u"06-05-2020"_s,
            countWhere([](dbf::Table& t) { return dbf::dtos(t.date("LIFCHADQ")) == "20200506"; }) },
        { "empty date", 11, QString(), -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        const int rows = search(c.tab, c.value);
        EXPECT_EQ(rows, c.expected);
        if (c.expected < 0) {
            EXPECT_EQ(boxes.texts(), QStringList { kNotFound });
            EXPECT_EQ(books().recno(), start);
        }
        // Back in the order of the tab searched.
        EXPECT_EQ(QString::fromStdString(books().orderName()),
            booksCatalogue().tabs[static_cast<size_t>(c.tab - 1)].tag.left(10));
        ASSERT_TRUE(books().goTo(start).ok());
    }
}

TEST_F(BooksSearch, ResultsFollowTheListAcceptKeepsCancelGoesBack)
{
    // Accepted: the found book is current.
    EXPECT_EQ(search(1, u"zorro"_s), 1);
    EXPECT_EQ(books().recno(), target);

    // Cancelled after moving: the book of the start.
    ASSERT_TRUE(books().goTo(start).ok());
    const int rows = search(1, u"e"_s, [&](QDialog* list, kit::TXBrowse* grid) {
        testsupport::saveScreenshot(list->grab().toImage(), u"booksform-search-results.png"_s);
        QTest::keyClick(grid->view(), Qt::Key_Down);
        QTest::keyClick(grid->view(), Qt::Key_Down);
        EXPECT_NE(books().recno(), start);
        testsupport::pressButton(list, 2);
    });
    EXPECT_GT(rows, 2);
    EXPECT_EQ(books().recno(), start);
}

TEST_F(BooksSearch, OneEnterInTheDialogRunsTheSearch)
{
    int rows = -1;
    bool stillAsking = false;
    std::unique_ptr<DialogWatch> watch;
    testsupport::driveModal(
        [&] {
            callEntry(u"LIBUSCAR"_s,
                { QVariant::fromValue(static_cast<QObject*>(window()->grid())),
                    QVariant::fromValue(static_cast<QObject*>(window()->menu())), 1, QVariant() });
        },
        [&](QDialog* dlg) {
            activate(dlg);
            auto* edit = dlg->findChild<QLineEdit*>(u"id101"_s);
            typeInto(edit, u"zorro"_s, false);
            watch = std::make_unique<DialogWatch>(u"MA_ENCONTRADOS"_s, [&](QDialog* list) {
                rows = static_cast<int>(list->findChild<kit::TXBrowse*>(u"id100"_s)->keyCount());
                testsupport::pressButton(list, 1);
            });
            QTest::keyClick(edit, Qt::Key_Return);
            stillAsking = dlg->isVisible();
            if (stillAsking)
                testsupport::pressButton(dlg, 2);
        });
    QCoreApplication::processEvents();
    EXPECT_FALSE(stillAsking) << "Enter only left the field";
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(books().recno(), target);
}

TEST_F(BooksSearch, ResultsComeInTheTitleOrderOfTheEngine)
{
    // Titles the Spanish collation sorts apart from byte order: the accented
    // letter with its plain one, Ñ after N, case ignored.
    const QString titles[]
        = { u"Ñu del zorro"_s, u"árbol del zorro"_s, u"Nube del zorro"_s, u"Oso del zorro"_s, u"Abeto del zorro"_s };
    std::uint32_t recno = books().lastRec() + 1;
    for (const QString& title : titles) {
        if (--recno == target)
            --recno;
        ASSERT_TRUE(books().goTo(recno).ok());
        ASSERT_NO_FATAL_FAILURE(
            setBook([&](dbf::Table& b) { ASSERT_TRUE(b.putText("LITITULO", kit::toAnsi(title)).ok()); }));
    }
    // What the title tag gives, walked record by record.
    QStringList expected;
    ASSERT_TRUE(books().selectOrder("TITULO").ok());
    for (auto s = books().goTop(); s.ok() && !books().eof(); s = books().skip(1)) {
        const QString title = kit::fromAnsi(books().text("LITITULO")).trimmed();
        if (title.toUpper().contains(u"ZORRO"_s))
            expected << title;
    }
    ASSERT_EQ(expected.size(), 6);
    EXPECT_EQ(expected.first(), u"Abeto del zorro"_s);
    ASSERT_TRUE(books().goTo(start).ok());
    window()->grid()->refresh();

    QStringList shown;
    search(1, u"zorro"_s, [&](QDialog*, kit::TXBrowse* grid) {
        for (qint64 key = 1; key <= grid->keyCount(); ++key) {
            grid->goToKey(key);
            shown << grid->source()->fieldValue(0).toString();
        }
    });
    EXPECT_EQ(shown, expected);
    // The entry point gives the same rows in the same order.
    QStringList scanned;
    for (const itemsearch::Row& row : LIWILDSEEK(1, u"ZORRO"_s))
        scanned << row.first;
    EXPECT_EQ(scanned, expected);
}

// Cancels the scan's progress as soon as it is on screen, with a click on
// its "&Cancelar".
class CancelProgress : public QObject {
public:
    bool seen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* progress = qobject_cast<QProgressDialog*>(watched);
        if (event->type() == QEvent::Show && progress && progress->objectName() == u"BUSCANDO"_s && !seen) {
            seen = true;
            EXPECT_EQ(progress->labelText(), u"Realizando la búsqueda..."_s);
            // Clicked once the dialog is on screen.
            for (auto* b : progress->findChildren<QPushButton*>())
                if (b->text() == u"&Cancelar"_s)
                    QTimer::singleShot(0, b, [b] { QTest::mouseClick(b, Qt::LeftButton); });
        }
        return QObject::eventFilter(watched, event);
    }
};

TEST_F(BooksSearch, ALongScanShowsItsProgressAndCancelGoesBack)
{
    itemsearch::setProgressDelay(0);
    CancelProgress cancel;
    qApp->installEventFilter(&cancel);
    const int rows = search(1, u"e"_s);
    qApp->removeEventFilter(&cancel);
    itemsearch::setProgressDelay(500);
    EXPECT_TRUE(cancel.seen);
    EXPECT_EQ(rows, -1); // no results list
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u" | "_s).toStdString();
    EXPECT_EQ(books().recno(), start);

    // Without a cancel the same search lists its books.
    EXPECT_GT(search(1, u"e"_s), 2);
}

TEST_F(BooksSearch, EnterInTheResultsOpensTheForm)
{
    QString formTitle;
    search(1, u"zorro"_s, [&](QDialog*, kit::TXBrowse* grid) {
        const DialogWatch watch(u"LI_FORM"_s, [&](QDialog* form) {
            formTitle = form->windowTitle();
            testsupport::pressButton(form, 2);
        });
        QTest::keyClick(grid->view(), Qt::Key_Return);
    });
    EXPECT_EQ(formTitle, u"Modificar un Libro"_s);
}

TEST_F(BooksSearch, ALetterOpensThePreTypedSearchButNotWithCtrlOrAlt)
{
    QString typed;
    testsupport::driveModal([&] { QTest::keyClick(window()->grid()->view(), Qt::Key_K); },
        [&](QDialog* dlg) {
            typed = dlg->findChild<QLineEdit*>(u"id101"_s)->text();
            testsupport::pressButton(dlg, 2);
        });
    EXPECT_TRUE(typed.startsWith(u"K"_s)) << typed.toStdString();
    EXPECT_EQ(typed.size(), 60);

    for (Qt::KeyboardModifier mod : { Qt::ControlModifier, Qt::AltModifier }) {
        bool opened = false;
        const DialogWatch watch(u"DLG_BUSCAR"_s, [&](QDialog* d) {
            opened = true;
            testsupport::pressButton(d, 2);
        });
        QTest::keyClick(window()->grid()->view(), Qt::Key_K, mod);
        testsupport::waitUntil([] { return false; }, 300);
        EXPECT_FALSE(opened) << mod;
    }
}

} // namespace
