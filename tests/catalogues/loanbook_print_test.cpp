// Printing from the loan book over a folder of known loans
// (loanbook_support.h): each list kind's rows, order and total read back
// from the text-file output, the receipt of the current entry's item
// printed by its own catalogue, and the loan book's order, record and
// filter afterwards.
#include "catalogues/libros_print.h"
#include "catalogues/prestamos_print.h"
#include "datacmd/areas.h"
#include "datacmd/open.h"
#include "loanbook_support.h"
#include "platform/kit/ini.h"
#include "platform/kit/responder.h"
#include "qt_support.h"
#include "reports/environment.h"
#include "shell/entrypoints.h"
#include "test_support.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using reports::TInforme;
namespace fs = std::filesystem;

namespace {

const QStringList kTitles = { u"Abismo"_s, u"Cien años"_s, u"Ensayo"_s, u"Perdido"_s, u"Zafiro"_s, u"Disco uno"_s,
    u"Película"_s, u"Otra"_s, u"Editor"_s };

// The text-file device writes code page 437; its upper half as far as the
// Spanish letters reach.
QString fromCp437(const QByteArray& bytes)
{
    static const QString high = u"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº"_s;
    QString out;
    for (char b : bytes) {
        const auto c = static_cast<unsigned char>(b);
        out += c < 0x80 ? QChar(c) : c - 0x80 < high.size() ? high.at(c - 0x80) : QChar(u'?');
    }
    return out;
}

class LoanBookPrintTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    fs::path data = dir / "datos";
    QString folder = QString::fromStdString(dir.str());
    QString ini = folder + u"/kestrova.ini"_s;
    kit::ScriptedResponder boxes;

    LoanBookPrintTest()
    {
        DB_SETUP();
        loanstest::writeLoanFolder(data);
        data::setDataFolder(data);
        reports::environment().cIniFile = ini;
        reports::environment().cPdfPath = folder + u"/pdf"_s;
        EXPECT_TRUE(DB_OPENALL());
        EXPECT_TRUE(data::workAreas().select("NO").ok());
        EXPECT_TRUE(notas().selectOrder("LIBROS").ok());
        EXPECT_TRUE(notas().goTop().ok());
    }

    ~LoanBookPrintTest() override
    {
        DBCLOSEALL();
        data::setDataFolder({});
        reports::environment().cIniFile.clear();
        reports::environment().cPdfPath.clear();
    }

    static dbf::Table& notas() { return *data::workAreas().find("NO"); }

    // Makes the entry of that title current, in whatever order is selected.
    static void goToEntry(const QString& title)
    {
        dbf::Table& t = notas();
        ASSERT_TRUE(t.selectOrder("TIPO").ok());
        ASSERT_TRUE(t.goTop().ok());
        while (!t.eof() && kit::fromAnsi(dbf::trimRight(t.text("NOTITULO"))) != title)
            ASSERT_TRUE(t.skip(1).ok());
        ASSERT_FALSE(t.eof()) << title.toStdString();
    }

    QString printText(const LoansChoice& choice)
    {
        const QString file = folder + u"/loans.txt"_s;
        auto informe = TInforme::New(loansReportColumns(), u"NO"_s, QStringList { u"DejaVu Sans Mono"_s });
        informe->nDevice = TInforme::TextFile;
        informe->cTextFile = file;
        for (auto& face : informe->acFont)
            face = u"DejaVu Sans Mono"_s;
        informe->nRadio = choice.kind;
        printLoans(*informe, choice);
        return fromCp437(testsupport::readFile(file));
    }

    // The titles of the entries printed, in the order printed.
    static QStringList titlesOf(const QString& text)
    {
        QStringList titles;
        for (const QString& line : text.split(u'\n'))
            for (const QString& title : kTitles)
                if (QRegularExpression(u"\\b"_s + QRegularExpression::escape(title) + u"\\b"_s).match(line).hasMatch())
                    titles << title;
        return titles;
    }
};

LoansChoice kind(int k, std::function<void(LoansChoice&)> set = {})
{
    LoansChoice c;
    c.kind = k;
    c.to = QDate::currentDate();
    if (set)
        set(c);
    return c;
}

TEST_F(LoanBookPrintTest, EachListKindPrintsItsEntriesInItsOrderWithTheTotal)
{
    struct Case {
        const char* name;
        LoansChoice choice;
        QStringList titles;
    };
    const Case cases[] = {
        { "the window's order (the books)", kind(1),
            { u"Abismo"_s, u"Cien años"_s, u"Ensayo"_s, u"Perdido"_s, u"Zafiro"_s } },
        { "books", kind(2), { u"Abismo"_s, u"Cien años"_s, u"Ensayo"_s, u"Perdido"_s, u"Zafiro"_s } },
        { "discs", kind(3), { u"Disco uno"_s } },
        { "videos", kind(4), { u"Otra"_s, u"Película"_s } },
        { "software", kind(5), { u"Editor"_s } },
        { "one borrower, any case and trailing blanks", kind(6, [](LoansChoice& c) { c.borrower = u"ana  "_s; }),
            { u"Abismo"_s, u"Zafiro"_s, u"Película"_s } },
        { "a borrower without loans", kind(6, [](LoansChoice& c) { c.borrower = u"Nadie"_s; }), {} },
        // An empty "desde": every entry up to "hasta".
        { "up to a day", kind(7, [](LoansChoice& c) { c.to = QDate(2023, 6, 30); }),
            { u"Ensayo"_s, u"Perdido"_s, u"Película"_s, u"Editor"_s } },
        { "a period, both ends included",
            kind(7,
                [](LoansChoice& c) {
                    c.from = QDate(2024, 1, 10);
                    c.to = QDate(2024, 8, 15);
                }),
            { u"Cien años"_s, u"Zafiro"_s, u"Disco uno"_s, u"Otra"_s } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = printText(c.choice);
        EXPECT_EQ(titlesOf(text), c.titles) << text.toStdString();
        const QRegularExpression total(
            u"Total préstamos:\\s+%1\\s*$"_s.arg(c.titles.size()), QRegularExpression::MultilineOption);
        EXPECT_TRUE(total.match(text).hasMatch()) << text.toStdString();
    }
    // The type prints by its name.
    const QString videos = printText(kind(4));
    EXPECT_TRUE(QRegularExpression(u"V\u00EDdeo\\s.*Pel\u00EDcula"_s).match(videos).hasMatch()) << videos.toStdString();
}

TEST_F(LoanBookPrintTest, AListLeavesTheOrderTheRecordAndNoFilterNorScope)
{
    dbf::Table& t = notas();
    ASSERT_TRUE(t.goTop().ok());
    ASSERT_TRUE(t.skip(2).ok());
    const std::uint32_t recno = t.recno();
    for (const LoansChoice& c : { kind(3), kind(6, [](LoansChoice& x) { x.borrower = u"Ana"_s; }), kind(7) }) {
        printText(c);
        EXPECT_EQ(t.orderName(), "LIBROS");
        EXPECT_EQ(t.recno(), recno);
        EXPECT_FALSE(t.hasFilter());
        EXPECT_EQ(*t.keyCount(), 5u);
    }
    EXPECT_EQ(kit::PrivateProfile(ini).readString(u"Report"_s, u"NORadio"_s, QString()), u"7"_s);
}

TEST_F(LoanBookPrintTest, TheBorrowerListHoldsEachBorrowerOnce)
{
    EXPECT_EQ(loanBorrowers(), (QStringList { u"Ana"_s, u"Berta"_s, u"Carlos"_s, u"Dora"_s, u"Eva"_s, u"Luis"_s }));
}

TEST_F(LoanBookPrintTest, TheReceiptIsThatOfTheEntrysItemWhateverItsKind)
{
    std::vector<std::pair<QString, QString>> printed; // entry, title of the current item
    for (const char* alias : { "LI", "VI" })
        defineEntry(QString::fromLatin1(alias) + u"IMPRIMIRJUSTIF"_s, [&printed, alias](const QVariantList&) {
            dbf::Table& items = *data::workAreas().find(alias);
            printed.emplace_back(QString::fromLatin1(alias),
                kit::fromAnsi(dbf::trimRight(items.text(std::string(alias) == "LI" ? "LITITULO" : "VITITULO"))));
            return QVariant();
        });
    dbf::Table& books = *data::workAreas().find("LI");
    ASSERT_TRUE(books.goTo(1).ok());

    // The book of a shared code: the one with the entry's title.
    goToEntry(u"Abismo"_s);
    printText(kind(8));
    goToEntry(u"Otra"_s);
    printText(kind(8));
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0], std::make_pair(u"LI"_s, u"Abismo"_s));
    EXPECT_EQ(printed[1], std::make_pair(u"VI"_s, u"Otra"_s));
    EXPECT_EQ(books.recno(), 1u); // put back
    EXPECT_TRUE(boxes.texts().isEmpty());

    // An entry whose item is gone prints nothing and says so.
    goToEntry(u"Perdido"_s);
    printText(kind(8));
    EXPECT_EQ(printed.size(), 2u);
    EXPECT_EQ(boxes.texts(), QStringList { u"No se encontró el Libro en el fichero de libros."_s });

    undefineEntry(u"VIIMPRIMIRJUSTIF"_s);
    registerBooksPrintEntries();
}

} // namespace
