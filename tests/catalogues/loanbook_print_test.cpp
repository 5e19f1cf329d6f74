// Printing from the loan book over a folder of known loans
// (loanbook_support.h): the borrowers kind 6 offers, and the receipt of the
// current entry's item printed by its own catalogue. The lists' rows, order
// and total, and the loan book's state after them, are
// printed_lists_test.cpp's.
#include "printed_lists.h"

#include "catalogues/libros_print.h"
#include "catalogues/prestamos_print.h"
#include "shell/entrypoints.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using reports::TInforme;

namespace {

class LoanBookPrintTest : public printedlists::ReportTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(printedlists::fillLoans(data)); }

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
        return ReportTest::printText(
            loansReportColumns(), u"NO"_s, choice.kind, [&choice](TInforme& informe) { printLoans(informe, choice); },
            u"loans.txt"_s);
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
