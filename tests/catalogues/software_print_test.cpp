// Printing from the software window over five known programs: each report
// kind's programs and order read back from the text output, the location
// kind by where a program is kept (not the title of its CD), environments
// by name on the card (0 as "DOS", a number outside the list empty), and the
// loan receipt.
#include "catalogue_print_support.h"
#include "catalogues/software.h"
#include "catalogues/software_print.h"
#include "shell/entrypoints.h"

using namespace printtest;

namespace {

// One program row; the fixture writes each field into the SO column of matching meaning. A null
// bought date leaves the program undated, and an empty borrower with a null lentOn leaves it not
// lent.
struct Program {
    const char* code;
    const char16_t* name;
    const char16_t* subject;
    const char16_t* owner;
    const char16_t* location;
    const char16_t* cdTitle;
    const char16_t* company;
    QDate bought;
    // The stored environment number: 0, 1, 2 and 3 are inside the list, and 7 is outside it.
    int environment;
    bool cd;
    const char16_t* borrower;
    QDate lentOn;
};

// Names sort: Access (S03), Blender (S01), Civilization (S02), Doom (S04),
// Excel (S05).
const Program kPrograms[] = {
    { "S01", u"Blender", u"Gráficos", u"Ana", u"Estante 1", u"Revista Linux", u"Blender Fnd.", QDate(2020, 1, 10), 3,
        true, u"", QDate() },
    { "S02", u"Civilization", u"Juegos", u"Luis", u"Cajón", u"", u"MicroProse", QDate(2021, 6, 1), 1, false, u"Marta",
        QDate(2024, 3, 1) },
    { "S03", u"Access", u"Ofimática", u"Ana", u"Estante 1", u"", u"Microsoft", QDate(), 0, false, u"", QDate() },
    { "S04", u"Doom", u"Juegos de acción", u"Luis", u"Cajón", u"", u"id Software", QDate(2022, 2, 2), 7, false,
        u"Pablo", QDate(2024, 1, 15) },
    // Its CD is titled like a location.
    { "S05", u"Excel", u"Ofimática", u"Ana", u"Estante 2", u"Cajón", u"Microsoft", QDate(2019, 12, 31), 2, true, u"",
        QDate() },
};

class SoftwarePrintTest : public CataloguePrintTest {
protected:
    // Empties SO and appends the five programs, then selects SO with the CODIGO order at its top,
    // so the "all" list comes out S01 to S05.
    SoftwarePrintTest()
    {
        // Without the zap, older records would enter every list and the totals.
        zap("SO");
        for (const Program& p : kPrograms)
            append("SO",
                { { "SOCODIGO", QString::fromLatin1(p.code) }, { "SOTITULO", QString::fromUtf16(p.name) },
                    { "SOMATERIA", QString::fromUtf16(p.subject) }, { "SOPROPIET", QString::fromUtf16(p.owner) },
                    { "SOGUARDADO", QString::fromUtf16(p.location) }, { "SOUBICACI", QString::fromUtf16(p.cdTitle) },
                    { "SOEDITOR", QString::fromUtf16(p.company) }, { "SOFCHCOMP", p.bought },
                    { "SOENTORNO6", p.environment }, { "SOCD", p.cd }, { "SODEMO", false }, { "SODISCOS", false },
                    { "SONOMDIR", u"/setup"_s }, { "SOPRECIO", 30 }, { "SOPRESTAD", QString::fromUtf16(p.borrower) },
                    { "SOFECHA", p.lentOn } });
        EXPECT_TRUE(data::workAreas().select("SO").ok());
        EXPECT_TRUE(table("SO").selectOrder("CODIGO").ok());
        EXPECT_TRUE(table("SO").goTop().ok());
    }

    // Prints the software description with the given choice to the named file in the test folder
    // and returns the text.
    QString print(const itemprint::Choice& c, const QString& name = u"list.txt"_s)
    {
        return printText(softwarePrintDescription(), c, name);
    }
    // Picks out the codes, S0 followed by one digit, in the order they appear in the text.
    static QStringList codes(const QString& text) { return codesOf(text, u"S0\\d"_s); }
};

TEST_F(SoftwarePrintTest, EachListKindPrintsItsProgramsInItsOrderWithTheCount)
{
    // Kind 6 selects by purchase date. upTo has only an end date, 2021-06-30: undated S03, then
    // S05 (2019-12-31), S01 (2020-01-10) and S02 (2021-06-01); S04 (2022) falls out. The period
    // from 2020-01-01 to 2021-12-31 keeps only S01 and S02.
    itemprint::Choice upTo = kind(6);
    upTo.to = QDate(2021, 6, 30);
    itemprint::Choice period = kind(6);
    period.from = QDate(2020, 1, 1);
    period.to = QDate(2021, 12, 31);
    struct Case {
        const char* name;
        itemprint::Choice choice;
        QStringList codes;
    };
    // Owner and company come out in name order: Access S03, Blender S01, Excel S05. "Juegos" also
    // takes "Juegos de acción". The lowercase "cajón" still matches "Cajón", while S05's CD titled
    // "Cajón" stays out. Lent programs sort by loan date: S04 (2024-01-15) before S02
    // (2024-03-01).
    const Case cases[] = {
        { "all, in the window's order", kind(1), { u"S01"_s, u"S02"_s, u"S03"_s, u"S04"_s, u"S05"_s } },
        { "subject, and the subjects it begins", kind(2, u"Juegos"_s), { u"S02"_s, u"S04"_s } },
        { "owner", kind(3, u"Ana"_s), { u"S03"_s, u"S01"_s, u"S05"_s } },
        // Where it is kept, not the CD titled "Cajón".
        { "location", kind(4, u"cajón"_s), { u"S02"_s, u"S04"_s } },
        { "company", kind(5, u"Microsoft"_s), { u"S03"_s, u"S05"_s } },
        { "bought up to a day, the undated first", upTo, { u"S03"_s, u"S05"_s, u"S01"_s, u"S02"_s } },
        { "bought in a period", period, { u"S01"_s, u"S02"_s } },
        { "lent, by loan date", kind(7), { u"S04"_s, u"S02"_s } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = print(c.choice);
        EXPECT_EQ(codes(text), c.codes) << text.toStdString();
        // The total line must count exactly the programs listed.
        EXPECT_TRUE(hasTotal(text, u"Total software:"_s, c.codes.size())) << text.toStdString();
    }
}

// Every kind from 1 to 9 is printed with "Juegos" as its value. Each must leave the table in its
// order, on its record, and with all five keys visible.
TEST_F(SoftwarePrintTest, AfterEveryKindTheOrderAndRecordAreAsBefore)
{
    dbf::Table& t = table("SO");
    // The TITULO order and the S04 record differ from the constructor's CODIGO order and its top
    // record, so any restoring by the print shows up.
    ASSERT_TRUE(t.selectOrder("TITULO").ok());
    goToCode("SO", "SOCODIGO", u"S04"_s);
    const std::uint32_t recno = t.recno();
    const int order = t.orderNumber();
    for (int k = 1; k <= 9; ++k) {
        SCOPED_TRACE(k);
        // Each kind is printed to its own file, k1.txt to k9.txt.
        print(kind(k, u"Juegos"_s), u"k%1.txt"_s.arg(k));
        EXPECT_EQ(t.orderNumber(), order);
        EXPECT_EQ(t.recno(), recno);
        // Five keys under the restored order means no filter or scope is left behind, and no
        // record was added or lost.
        auto count = t.keyCount();
        ASSERT_TRUE(count.ok());
        EXPECT_EQ(*count, 5u);
    }
}

TEST_F(SoftwarePrintTest, RecordCardNamesTheEnvironmentAndNeverPastItsList)
{
    struct Case {
        const char* code;
        const char16_t* line;
    };
    // S01 stores 3 (Linux), S03 stores 0 (DOS), S05 stores 2 (Windows), and S04 stores 7, which
    // leaves nothing between "Entorno:" and "Demo:".
    const Case cases[] = {
        { "S01", u"Entorno:\\s+Linux\\s+Demo:\\s+No" },
        { "S03", u"Entorno:\\s+DOS\\s+Demo:\\s+No" }, // 0 is DOS
        { "S04", u"Entorno:\\s+Demo:\\s+No" }, // 7 is no environment
        { "S05", u"Entorno:\\s+Windows\\s+Demo:\\s+No" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        goToCode("SO", "SOCODIGO", QString::fromLatin1(c.code));
        const QString text = print(kind(8), u"card.txt"_s);
        EXPECT_TRUE(text.contains(u"Ficha de la aplicación"_s));
        EXPECT_TRUE(matches(text, QString::fromUtf16(c.line))) << text.toStdString();
    }
    // Below the list the name is empty, and 5 names "Otro".
    EXPECT_EQ(softwareEnvironmentName(-2), QString());
    EXPECT_EQ(softwareEnvironmentName(5), u"Otro"_s);
}

// The list's environment column names a stored 0 as the grid and the card
// do, and leaves a number outside the list empty.
TEST_F(SoftwarePrintTest, ListNamesTheEnvironmentAsTheCardDoes)
{
    const QString file = folder + u"/list.txt"_s;
    auto informe = textDialog(softwarePrintDescription(), file);
    // Only the code and environment columns are shown, so each program's line is its code followed
    // by its environment name.
    for (int i = 0; i < informe->columns.size(); ++i)
        informe->aShow[i] = informe->aCampos[i] == u"SOCODIGO" || informe->aCampos[i] == u"SOENTORNO6";
    itemprint::printChoice(softwarePrintDescription(), *informe, kind(1));
    const QString text = fromCp437(testsupport::readFile(file));
    struct Case {
        const char* code;
        const char16_t* environment;
    };
    const Case cases[] = { { "S01", u"Linux" }, { "S03", u"DOS" }, { "S04", u"" }, { "S05", u"Windows" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Matches a line starting with the code and captures the following non-blank run up to
        // trailing spaces or a CR. For S04 the capture is empty.
        const QRegularExpression line(
            u"^\\s*"_s + QString::fromLatin1(c.code) + u"[ ]*(\\S*)[ \\r]*$"_s, QRegularExpression::MultilineOption);
        const auto m = line.match(text);
        ASSERT_TRUE(m.hasMatch()) << text.toStdString();
        EXPECT_EQ(m.captured(1), QString::fromUtf16(c.environment));
    }
}

TEST_F(SoftwarePrintTest, RecordCardLaysOutTheCdAndTheDescription)
{
    goToCode("SO", "SOCODIGO", u"S01"_s);
    // The description memo is set on S01 just before printing, so the card's "Descripción" section
    // has text to show.
    ASSERT_TRUE(table("SO").putMemo("SODESCRI", "Modelado 3D.").ok());
    const QString text = print(kind(8), u"card.txt"_s);
    EXPECT_TRUE(matches(text, u"Código:\\s+S01\\s+Nombre:\\s+Blender"_s)) << text.toStdString();
    EXPECT_TRUE(matches(text, u"Ubicación:\\s+Estante 1"_s)) << text.toStdString();
    EXPECT_TRUE(matches(text, u"CD:\\s+Sí\\s+Título CD:\\s+Revista Linux"_s)) << text.toStdString();
    EXPECT_TRUE(matches(text, u"Dir/Nombre:\\s+/setup"_s)) << text.toStdString();
    EXPECT_TRUE(matches(text, u"Disquette:\\s+No"_s));
    // Dates print as day.month.year and the price of 30 as "30,00".
    EXPECT_TRUE(matches(text, u"Fch. Compra:\\s+10.01.2020\\s+Precio:\\s+30,00"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Descripción"_s));
    EXPECT_TRUE(text.contains(u"Modelado 3D."_s));
}

TEST_F(SoftwarePrintTest, LoanReceiptLaysOutTheProgramAndTheLoan)
{
    // Registering the print entries must define both the receipt entry and the plain print entry.
    registerSoftwarePrintEntries();
    EXPECT_TRUE(hasEntry(u"SOIMPRIMIRJUSTIF"_s));
    EXPECT_TRUE(hasEntry(u"SOIMPRIMIR"_s));
    goToCode("SO", "SOCODIGO", u"S02"_s);
    // Kind 9 is the loan receipt, printed for S02, the program lent to Marta on 2024-03-01.
    const QString text = print(kind(9), u"receipt.txt"_s);
    for (const QString& line : { u"Justificante de préstamo de la aplicación"_s,
             u"Este software ha sido objeto del siguiente préstamo:"_s, u"Firma del Prestatario:"_s })
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
    EXPECT_TRUE(matches(text, u"Nombre:\\s+Civilization"_s)) << text.toStdString();
    EXPECT_TRUE(matches(text, u"Fecha de Compra:\\s+01.06.2021"_s)) << text.toStdString();
    EXPECT_TRUE(matches(text, u"Prestatario:\\s+Marta"_s)) << text.toStdString();
    EXPECT_TRUE(matches(text, u"Fecha de Préstamo:\\s+01.03.2024"_s)) << text.toStdString();
    // After printing the receipt, the table still stands on S02.
    EXPECT_EQ(kit::fromAnsi(table("SO").text("SOCODIGO")).trimmed(), u"S02"_s);
}

} // namespace
