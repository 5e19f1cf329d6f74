// The lists of the books' and the loan book's report dialogs, one test over
// both: each kind's rows and order read back from the text-file output with
// the closing total, and the table's order, record, filter and scopes as
// they were after any kind, with the kind stored under the report's key.
#include "printed_lists.h"

#include "catalogues/libros_print.h"
#include "catalogues/prestamos_print.h"
#include "platform/kit/ini.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace printedlists;
using reports::TInforme;

namespace {

struct ListCase {
    const char* name;
    int kind;
    std::function<void(TInforme&)> print;
    std::optional<QStringList> rows; // not looked at when empty
};

struct PrintedList {
    const char* name;
    const char* alias; // the table and the report's key
    std::function<reports::ReportColumns()> columns;
    void (*fill)(const std::filesystem::path& data);
    QString closing; // the total's label
    std::function<QStringList(const QString& text)> rowsOf; // the rows printed, in order
    std::vector<ListCase> kinds;
    // The window's state before a list: its order, and a move away from the
    // first record; the lists then run one after the other.
    const char* order;
    std::function<void(dbf::Table&)> move;
    std::vector<ListCase> listsAfterAMove;
    std::uint64_t keys; // the order's key count
};

void PrintTo(const PrintedList& l, std::ostream* os) { *os << l.name; }

// A case of a report dialog whose choices are `Choice`, printed by `print`.
template <class Choice, void (*print)(TInforme&, const Choice&)>
ListCase listCase(const char* name, int kind, std::function<void(Choice&)> set, std::optional<QStringList> rows)
{
    return { name, kind,
        [kind, set](TInforme& informe) {
            Choice c;
            c.kind = kind;
            c.to = QDate::currentDate();
            if (set)
                set(c);
            print(informe, c);
        },
        std::move(rows) };
}
constexpr auto books = listCase<BooksChoice, printBooks>;
constexpr auto loans = listCase<LoansChoice, printLoans>;

// The book codes that begin lines.
QStringList bookCodes(const QString& text)
{
    QStringList codes;
    static const QRegularExpression code(u"^\\s*(L0\\d)\\b"_s, QRegularExpression::MultilineOption);
    for (auto it = code.globalMatch(text); it.hasNext();)
        codes << it.next().captured(1);
    return codes;
}

// The titles of the loan book's folder, line by line as printed.
QStringList loanTitles(const QString& text)
{
    static const QStringList titles = { u"Abismo"_s, u"Cien años"_s, u"Ensayo"_s, u"Perdido"_s, u"Zafiro"_s,
        u"Disco uno"_s, u"Película"_s, u"Otra"_s, u"Editor"_s };
    QStringList out;
    for (const QString& line : text.split(u'\n'))
        for (const QString& title : titles)
            if (QRegularExpression(u"\\b"_s + QRegularExpression::escape(title) + u"\\b"_s).match(line).hasMatch())
                out << title;
    return out;
}

const std::vector<PrintedList>& printedLists()
{
    using B = BooksChoice;
    using L = LoansChoice;
    static const std::vector<PrintedList> all = {
        { "Books", "LI", booksReportColumns, fillBooks, u"Total libros:"_s, bookCodes,
            {
                books("all, in the code order the window has", 1, {},
                    QStringList { u"L01"_s, u"L02"_s, u"L03"_s, u"L04"_s, u"L05"_s }),
                // "Novela" begins "Novela histórica": the scope holds both.
                books(
                    "subject", 2, [](B& c) { c.subject = u"Novela"_s; }, QStringList { u"L01"_s, u"L04"_s, u"L02"_s }),
                books(
                    "owner", 3, [](B& c) { c.owner = u"ana"_s; }, QStringList { u"L01"_s, u"L03"_s, u"L05"_s }),
                books(
                    "location", 4, [](B& c) { c.location = u"Despacho  "_s; }, QStringList { u"L02"_s, u"L04"_s }),
                books(
                    "author", 5, [](B& c) { c.author = u"Cela, C. J."_s; }, QStringList { u"L04"_s }),
                books(
                    "collection", 6, [](B& c) { c.collection = u"Clásicos"_s; }, QStringList { u"L01"_s, u"L02"_s }),
                books(
                    "publisher", 7, [](B& c) { c.publisher = u"Alfaguara"_s; }, QStringList { u"L03"_s }),
                books(
                    "year", 8, [](B& c) { c.year = 1999; }, QStringList { u"L02"_s, u"L04"_s }),
                // An empty "desde": the books without a purchase date come first.
                books(
                    "bought up to a day", 9, [](B& c) { c.to = QDate(2021, 6, 30); },
                    QStringList { u"L03"_s, u"L05"_s, u"L01"_s, u"L02"_s }),
                books(
                    "bought in a period", 9,
                    [](B& c) {
                        c.from = QDate(2020, 1, 1);
                        c.to = QDate(2021, 12, 31);
                    },
                    QStringList { u"L01"_s, u"L02"_s }),
                books("lent, by loan date", 10, {}, QStringList { u"L04"_s, u"L02"_s }),
                books(
                    "a subject nobody has", 2, [](B& c) { c.subject = u"Teatro"_s; }, QStringList()),
            },
            "TITULO",
            [](dbf::Table& t) {
                ASSERT_TRUE(t.goTop().ok());
                while (!t.eof() && kit::fromAnsi(t.text("LICODIGO")).trimmed() != u"L04"_s)
                    ASSERT_TRUE(t.skip(1).ok());
                ASSERT_FALSE(t.eof());
            },
            {
                books("all, in the title order the window has", 1, {},
                    QStringList { u"L01"_s, u"L03"_s, u"L02"_s, u"L04"_s, u"L05"_s }),
                books(
                    "subject", 2, [](B& c) { c.subject = u"Poesía"_s; }, std::nullopt),
            },
            5 },
        { "LoanBook", "NO", loansReportColumns, fillLoans, u"Total préstamos:"_s, loanTitles,
            {
                loans("the window's order (the books)", 1, {},
                    QStringList { u"Abismo"_s, u"Cien años"_s, u"Ensayo"_s, u"Perdido"_s, u"Zafiro"_s }),
                loans("books", 2, {},
                    QStringList { u"Abismo"_s, u"Cien años"_s, u"Ensayo"_s, u"Perdido"_s, u"Zafiro"_s }),
                loans("discs", 3, {}, QStringList { u"Disco uno"_s }),
                loans("videos", 4, {}, QStringList { u"Otra"_s, u"Película"_s }),
                loans("software", 5, {}, QStringList { u"Editor"_s }),
                loans(
                    "one borrower, any case and trailing blanks", 6, [](L& c) { c.borrower = u"ana  "_s; },
                    QStringList { u"Abismo"_s, u"Zafiro"_s, u"Película"_s }),
                loans(
                    "a borrower without loans", 6, [](L& c) { c.borrower = u"Nadie"_s; }, QStringList()),
                // An empty "desde": every entry up to "hasta".
                loans(
                    "up to a day", 7, [](L& c) { c.to = QDate(2023, 6, 30); },
                    QStringList { u"Ensayo"_s, u"Perdido"_s, u"Película"_s, u"Editor"_s }),
                loans(
                    "a period, both ends included", 7,
                    [](L& c) {
                        c.from = QDate(2024, 1, 10);
                        c.to = QDate(2024, 8, 15);
                    },
                    QStringList { u"Cien años"_s, u"Zafiro"_s, u"Disco uno"_s, u"Otra"_s }),
            },
            "LIBROS",
            [](dbf::Table& t) {
                ASSERT_TRUE(t.goTop().ok());
                ASSERT_TRUE(t.skip(2).ok());
            },
            {
                loans("discs", 3, {}, std::nullopt),
                loans(
                    "one borrower", 6, [](L& c) { c.borrower = u"Ana"_s; }, std::nullopt),
                loans("a period", 7, {}, std::nullopt),
            },
            5 },
    };
    return all;
}

class PrintedLists : public ReportTest, public ::testing::WithParamInterface<PrintedList> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(GetParam().fill(data)); }

    static dbf::Table& table() { return area(GetParam().alias); }

    QString print(const ListCase& c)
    {
        const PrintedList& list = GetParam();
        return printText(list.columns(), QString::fromLatin1(list.alias), c.kind, c.print);
    }
};

TEST_P(PrintedLists, EachListKindPrintsItsRowsInItsOrderWithTheTotal)
{
    const PrintedList& list = GetParam();
    for (const ListCase& c : list.kinds) {
        SCOPED_TRACE(c.name);
        const QString text = print(c);
        ASSERT_TRUE(c.rows);
        EXPECT_EQ(list.rowsOf(text), *c.rows) << text.toStdString();
        EXPECT_TRUE(hasTotal(text, list.closing, c.rows->size())) << text.toStdString();
    }
}

TEST_P(PrintedLists, AListLeavesTheOrderTheRecordAndNoFilterNorScope)
{
    const PrintedList& list = GetParam();
    dbf::Table& t = table();
    ASSERT_TRUE(t.selectOrder(list.order).ok());
    ASSERT_NO_FATAL_FAILURE(list.move(t));
    const std::uint32_t recno = t.recno();
    for (const ListCase& c : list.listsAfterAMove) {
        SCOPED_TRACE(c.name);
        const QString text = print(c);
        if (c.rows) {
            EXPECT_EQ(list.rowsOf(text), *c.rows) << text.toStdString();
        }
        EXPECT_EQ(t.orderName(), list.order);
        EXPECT_EQ(t.recno(), recno);
        EXPECT_FALSE(t.hasFilter());
        auto count = t.keyCount();
        ASSERT_TRUE(count.ok());
        EXPECT_EQ(*count, list.keys);
    }
    EXPECT_EQ(kit::PrivateProfile(ini).readString(u"Report"_s, QString::fromLatin1(list.alias) + u"Radio"_s, QString()),
        QString::number(list.listsAfterAMove.back().kind));
}

INSTANTIATE_TEST_SUITE_P(Reports, PrintedLists, ::testing::ValuesIn(printedLists()),
    [](const ::testing::TestParamInfo<PrintedList>& info) { return std::string(info.param.name); });

} // namespace
