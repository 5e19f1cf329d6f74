// The software's search driven from the window: the prompt of each tab, the
// scan (found, not found, empty text, dates, the location rather than the
// CD's title), the result rows with the start of the description, and the
// results list going back to the program of the start on "&Cancelar".
#include "software_support.h"

#include "catalogues/software_search.h"
#include "platform/kit/responder.h"
#include "platform/kit/xbrowse.h"
#include "shell/entrypoints.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kName = u"El Zorro Compilador"_s;
const QString kLocation = u"Armario Gris"_s;
const QString kCdTitle = u"Armario Gris Nunca"_s; // a CD title that only looks like a location
const QString kNotFound = u"No se ha encontrado ningún software."_s;
const QString kDescription = u"Compilador de pruebas con un texto largo de sobra"_s;

using bookstest::DialogWatch;

class SoftwareSearch : public softwaretest::SoftwareAppTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startOnSoftware(60));
        ASSERT_NO_FATAL_FAILURE(goToFirstProgram());
        ASSERT_NO_FATAL_FAILURE(setProgram([&](dbf::Table& t) {
            ASSERT_TRUE(t.putText("SOTITULO", kit::toAnsi(kName)).ok());
            ASSERT_TRUE(t.putText("SOGUARDADO", kit::toAnsi(kLocation)).ok());
            ASSERT_TRUE(t.putDate("SOFCHCOMP", dbf::makeDate(2020, 5, 6)).ok());
            ASSERT_TRUE(t.putMemo("SODESCRI", kit::toAnsi(kDescription)).ok());
        }));
        target = software().recno();
        // Another program carries the look-alike only as its CD's title.
        ASSERT_TRUE(software().skip(1).ok());
        ASSERT_NO_FATAL_FAILURE(setProgram([&](dbf::Table& t) {
            ASSERT_TRUE(t.putText("SOUBICACI", kit::toAnsi(kCdTitle)).ok());
            ASSERT_TRUE(t.putText("SOGUARDADO", "").ok());
        }));
        ASSERT_TRUE(software().skip(2).ok());
        softwareWindow()->grid()->refresh();
        start = software().recno();
        boxes.clear();
    }

    int countWhere(const std::function<bool(dbf::Table&)>& test) const
    {
        return BooksFormTest::countWhere(software(), test);
    }

    // Runs the search of `tab` with `value` typed; `results` acts on the
    // results list when one opens. Returns the number of rows it showed (-1
    // when none opened).
    int search(int tab, const QString& value, const std::function<void(QDialog*, kit::TXBrowse*)>& results = {})
    {
        return runSearch(
            u"SOBUSCAR"_s,
            { QVariant::fromValue(static_cast<QObject*>(softwareWindow()->grid())),
                QVariant::fromValue(static_cast<QObject*>(softwareWindow()->menu())), tab, QVariant(),
                u"Software: "_s },
            value,
            [tab](QDialog* dlg) {
                EXPECT_EQ(dlg->windowTitle(), u"Búsqueda de Software"_s);
                EXPECT_EQ(dlg->findChild<QLabel*>(u"id20"_s)->text(), softwareSearchPrompt(tab).line);
            },
            results);
    }

    std::uint32_t target = 0;
    std::uint32_t start = 0;
};

TEST_F(SoftwareSearch, EachTabFindsWhatItsFieldHolds)
{
    struct Case {
        const char* name;
        int tab;
        QString value;
        int expected; // rows, or -1 for the not-found message
    };
    const Case cases[] = {
        { "name, lower case inside", 1, u"zorro comp"_s, 1 },
        { "name, not found", 1, u"qqqxxqqq"_s, -1 },
        { "name, empty text", 1, QString(), -1 },
        // The location, never the CD's title that also holds the text.
        { "location", 5, u"armario gris"_s, 1 },
        { "purchase date", 7, u"06-05-2020"_s,
            countWhere([](dbf::Table& t) { return dbf::dtos(t.date("SOFCHCOMP")) == "20200506"; }) },
        { "empty date", 7, QString(), -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        EXPECT_EQ(search(c.tab, c.value), c.expected);
        if (c.expected < 0) {
            EXPECT_EQ(boxes.texts(), QStringList { kNotFound });
            EXPECT_EQ(software().recno(), start);
        } else {
            EXPECT_EQ(software().recno(), target);
        }
        // Back in the order of the tab searched.
        EXPECT_EQ(QString::fromStdString(software().orderName()),
            softwareCatalogue().tabs[static_cast<size_t>(c.tab - 1)].tag.left(10));
        ASSERT_TRUE(software().goTo(start).ok());
    }
}

// A row holds the name, the subject and the start of the description;
// rows are sorted by the name.
TEST_F(SoftwareSearch, RowsShowTheStartOfTheDescription)
{
    const std::vector<itemsearch::Row> rows = SOWILDSEEK(1, u"ZORRO COMP"_s);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].first, kName);
    EXPECT_EQ(rows[0].third, kDescription.left(30));
    EXPECT_EQ(rows[0].recno, target);
    EXPECT_EQ(software().recno(), start);

    const std::vector<itemsearch::Row> all = SOWILDSEEK(1, u"E"_s);
    ASSERT_GT(all.size(), 2u);
    for (size_t i = 1; i < all.size(); ++i)
        EXPECT_LE(all[i - 1].first.toUpper(), all[i].first.toUpper());
    EXPECT_TRUE(SOWILDSEEK(9, u"E"_s).empty());
}

TEST_F(SoftwareSearch, CancelInTheResultsGoesBackToTheStart)
{
    const int rows = search(1, u"e"_s, [&](QDialog* list, kit::TXBrowse* grid) {
        QTest::keyClick(grid->view(), Qt::Key_Down);
        QTest::keyClick(grid->view(), Qt::Key_Down);
        EXPECT_NE(software().recno(), start);
        testsupport::pressButton(list, 2);
    });
    EXPECT_GT(rows, 2);
    EXPECT_EQ(software().recno(), start);

    // Enter in the list opens the form on the row's program.
    QString formTitle;
    search(1, u"zorro"_s, [&](QDialog*, kit::TXBrowse* grid) {
        const DialogWatch watch(u"SO_FORM"_s, [&](QDialog* form) {
            formTitle = form->windowTitle();
            testsupport::pressButton(form, 2);
        });
        QTest::keyClick(grid->view(), Qt::Key_Return);
    });
    EXPECT_EQ(formTitle, u"Modificar un Software"_s);
}

} // namespace
