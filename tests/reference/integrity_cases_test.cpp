// The integrity pass's cases, one small folder each: which list a name goes
// to and with which kind, how names compare, what counts, what a loan-book
// entry holds, and the conversions of older versions' fields as the tables
// end up with them.
#include "reference_support.h"

#include "data/integrity.h"
#include "data/loanbook.h"
#include "platform/dbf/xbase.h"
#include "reference/integrityplan.h"
#include "shell/entrypoints.h"

#include <QLabel>
#include <QProgressBar>
#include <QStringList>
#include <gtest/gtest.h>
#include <set>

using namespace Qt::Literals::StringLiterals;
using reftest::add;
using reftest::read;
using reftest::table;

namespace {

// One matching reference entry: its record number, its kind trimmed of trailing blanks (empty when
// no kind field is given), and its counter as an int (0 when no counter field is given).
struct Entry {
    std::uint32_t recno;
    QString kind;
    int counter;
};

// The live entries of a reference table named `name` (compared upper-cased,
// trailing blanks ignored).
std::vector<Entry> entries(
    const char* alias, const char* nameField, const char* kindField, const char* counter, const QString& name)
{
    std::vector<Entry> out;
    dbf::Table& t = table(alias);
    // Order 0 is selected before walking from goTop to eof. The loop also stops at the first goTop
    // or skip whose status is not ok, so a failed move gives a short list rather than an error.
    EXPECT_TRUE(t.selectOrder(0).ok());
    // Only the stored name is right-trimmed before upper-casing; the name asked for is only
    // upper-cased. For example, "LUIS PEÑA" and "Luis Peña" both match "Luis Peña".
    for (dbf::Status s = t.goTop(); s.ok() && !t.eof(); s = t.skip())
        if (kit::fromAnsi(dbf::trimRight(t.text(nameField))).toUpper() == name.toUpper())
            out.push_back({ t.recno(), kindField ? kit::fromAnsi(dbf::trimRight(t.text(kindField))) : QString(),
                counter ? static_cast<int>(t.number(counter)) : 0 });
    return out;
}

// Moves the alias's table to recno and reads the field as an int. A failed goTo is only recorded
// as a test failure, and the value is still read from whatever record is current.
int number(const char* alias, std::uint32_t recno, const char* field)
{
    EXPECT_TRUE(table(alias).goTo(recno).ok());
    return static_cast<int>(table(alias).number(field));
}

// Persons live in AU: category AUCATEGOR, count AUNUMEJEM. Subjects live in MA: type MATIPO, count
// MANUMLIBR.
std::vector<Entry> persons(const QString& name) { return entries("AU", "AUNOMBRE", "AUCATEGOR", "AUNUMEJEM", name); }
std::vector<Entry> subjects(const QString& name) { return entries("MA", "MAMATERIA", "MATIPO", "MANUMLIBR", name); }

// Each test fills the folder with add(), optionally sets hooks, then calls runPass and checks the
// tables as the pass left them.
class IntegrityCase : public ::testing::Test {
protected:
    reftest::DataFolder folder;
    data::integrity::Hooks hooks;

    data::integrity::Summary runPass()
    {
        // Runs the reference integrity plan, resolving each alias the plan names through the open
        // work areas.
        auto done = data::integrity::run(
            reference::integrityPlan(), [](std::string_view alias) { return data::workAreas().find(alias); }, hooks);
        EXPECT_TRUE(done.ok()) << done.status().toString();
        // On failure the status is reported and an empty Summary is returned, so counters such as
        // codesGiven read as default.
        return done.ok() ? *done : data::integrity::Summary {};
    }
};

} // namespace

// Two books cite one author in different case. The pass adds one writer entry, kind E, with a
// count of 2.
TEST_F(IntegrityCase, ANewAuthorOfTwoBooksIsAddedOnceAndCountsBoth)
{
    add("LI", { { "LITITULO", u"Uno"_s }, { "LIAUTOR", u"Ana Núñez"_s } });
    add("LI", { { "LITITULO", u"Dos"_s }, { "LIAUTOR", u"ana núñez"_s } });
    runPass();
    const auto found = persons(u"Ana Núñez"_s);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].kind, u"E"_s);
    EXPECT_EQ(found[0].counter, 2);
    // Added with the name as the first book wrote it.
    EXPECT_EQ(read("AU", found[0].recno, "AUNOMBRE"), u"Ana Núñez"_s);
}

// The comparison is case-insensitive, but the kind keeps a writer (E) and a composer (C) apart. A
// book credits only the writer, so the composer stays at 0 and no entry is appended.
TEST_F(IntegrityCase, AWriterAndAComposerOfOneNameAreSeparateEntries)
{
    const auto writer = add("AU", { { "AUNOMBRE", u"LUIS PEÑA"_s }, { "AUCATEGOR", u"E"_s } });
    const auto composer = add("AU", { { "AUNOMBRE", u"Luis Peña"_s }, { "AUCATEGOR", u"C"_s } });
    add("LI", { { "LITITULO", u"Libro"_s }, { "LIAUTOR", u"luis peña"_s } });
    runPass();
    const auto found = persons(u"Luis Peña"_s);
    ASSERT_EQ(found.size(), 2u); // nothing appended
    EXPECT_EQ(number("AU", writer, "AUNUMEJEM"), 1);
    EXPECT_EQ(number("AU", composer, "AUNUMEJEM"), 0);
}

TEST_F(IntegrityCase, AVideosActorAndActressOfOnePersonCountTwiceItsSoundtrackNever)
{
    add("VI",
        { { "VITITULO", u"Película"_s }, { "VIACTOR", u"Sam Roe"_s }, { "VIACTRIZ", u"Sam Roe"_s },
            { "VIBSOAUT", u"Orquesta"_s }, { "VIBSOEDI", u"Sello"_s } });
    add("MU", { { "MUTITULO", u"Disco"_s }, { "MUAUTOR", u"Orquesta"_s } });
    runPass();
    const auto actor = persons(u"Sam Roe"_s);
    ASSERT_EQ(actor.size(), 1u);
    EXPECT_EQ(actor[0].kind, u"R"_s);
    EXPECT_EQ(actor[0].counter, 2);
    // The soundtrack's performer is listed, and counted by the disc only.
    const auto performer = persons(u"Orquesta"_s);
    ASSERT_EQ(performer.size(), 1u);
    EXPECT_EQ(performer[0].kind, u"I"_s);
    EXPECT_EQ(performer[0].counter, 1);
    const auto label = entries("ED", "EDNOMBRE", "EDTIPO", "EDNUMEJEM", u"Sello"_s);
    ASSERT_EQ(label.size(), 1u);
    EXPECT_EQ(label[0].kind, u"D"_s);
    EXPECT_EQ(label[0].counter, 0);
}

// Subjects and other names found in persons, collections, songs and contacts are each listed once
// under the kind the test expects. Subject counters stay at 0.
TEST_F(IntegrityCase, ThePersonsAndCollectionsSubjectsGoToTheirKindsListUncounted)
{
    add("AU", { { "AUNOMBRE", u"Directora"_s }, { "AUCATEGOR", u"T"_s }, { "AUMATERIA", u"Cine negro"_s } });
    add("AU", { { "AUNOMBRE", u"Cantante"_s }, { "AUCATEGOR", u"I"_s }, { "AUMATERIA", u"Bolero"_s } });
    add("CL",
        { { "CLNOMBRE", u"Serie"_s }, { "CLTIPO", u"D"_s }, { "CLEDITOR", u"Discos Sur"_s },
            { "CLMATERIA", u"Tango"_s } });
    add("CN",
        { { "CATITULO", u"Canción"_s }, { "CAMATERIA", u"Copla"_s }, { "CAAUTOR", u"Autor"_s },
            { "CAIDIOMA", u"Gallego"_s } });
    add("AG", { { "PENOMBRE", u"Contacto"_s }, { "PEOCATEGOR", u"Senderismo"_s } });
    runPass();
    for (const auto& [name, kind] : std::vector<std::pair<QString, QString>> {
             { u"Cine negro"_s, u"V"_s }, { u"Bolero"_s, u"M"_s }, { u"Tango"_s, u"M"_s }, { u"Copla"_s, u"M"_s } }) {
        SCOPED_TRACE(name.toStdString());
        const auto found = subjects(name);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].kind, kind);
        EXPECT_EQ(found[0].counter, 0);
    }
    const auto publisher = entries("ED", "EDNOMBRE", "EDTIPO", "EDNUMEJEM", u"Discos Sur"_s);
    ASSERT_EQ(publisher.size(), 1u);
    EXPECT_EQ(publisher[0].kind, u"D"_s);
    const auto composer = persons(u"Autor"_s);
    ASSERT_EQ(composer.size(), 1u);
    EXPECT_EQ(composer[0].kind, u"C"_s);
    EXPECT_EQ(entries("ID", "IDIOMA", nullptr, nullptr, u"Gallego"_s).size(), 1u);
    const auto category = entries("CA", "CATEGORIA", "TIPO", nullptr, u"Senderismo"_s);
    ASSERT_EQ(category.size(), 1u);
    EXPECT_EQ(category[0].kind, u"O"_s);
}

// Book owners and suppliers become contacts in AG, flagged PEPROPIET and PECOMPRAS respectively.
// The borrower named in LIPRESTAD is not added.
TEST_F(IntegrityCase, OwnersAndPurchaseCentresAreAddedInTheirRolesBorrowersAreNot)
{
    add("LI",
        { { "LITITULO", u"Libro"_s }, { "LIPROPIET", u"Dueña"_s }, { "LIPROVEED", u"Tienda"_s },
            { "LIPRESTAD", u"Amigo"_s } });
    runPass();
    const auto owner = entries("AG", "PENOMBRE", nullptr, nullptr, u"Dueña"_s);
    ASSERT_EQ(owner.size(), 1u);
    ASSERT_TRUE(table("AG").goTo(owner[0].recno).ok());
    EXPECT_TRUE(table("AG").logical("PEPROPIET"));
    EXPECT_FALSE(table("AG").logical("PECOMPRAS"));
    const auto shop = entries("AG", "PENOMBRE", nullptr, nullptr, u"Tienda"_s);
    ASSERT_EQ(shop.size(), 1u);
    ASSERT_TRUE(table("AG").goTo(shop[0].recno).ok());
    EXPECT_TRUE(table("AG").logical("PECOMPRAS"));
    EXPECT_TRUE(entries("AG", "PENOMBRE", nullptr, nullptr, u"Amigo"_s).empty());
}

// Names compare over the shorter field. The book's 31-character publisher matches the list's
// 30-character entry. The program's 40-character location matches the 60-character shelf. Both are
// counted and nothing is appended.
TEST_F(IntegrityCase, NamesCompareOverTheNarrowerOfTheTwoFields)
{
    // A book's publisher field is wider than the list's name; a program's
    // location field narrower than the list's.
    const QString publisher = u"Editorial de Nombres Muy Largos"_s; // 31: the list keeps 30
    const auto listed = add("ED", { { "EDNOMBRE", publisher.left(30) }, { "EDTIPO", u"L"_s } });
    add("LI", { { "LITITULO", u"Libro"_s }, { "LIEDITOR", publisher } });
    const QString place = u"Estantería del pasillo, segunda balda, al fondo a la derecha"_s; // 60
    const auto shelf = add("UB", { { "UBUBICACI", place }, { "UBTIPO", u"S"_s } });
    add("SO", { { "SOTITULO", u"Programa"_s }, { "SOGUARDADO", place.left(40) } });
    runPass();
    EXPECT_EQ(entries("ED", "EDNOMBRE", "EDTIPO", "EDNUMEJEM", publisher.left(30)).size(), 1u);
    EXPECT_EQ(number("ED", listed, "EDNUMEJEM"), 1);
    EXPECT_EQ(number("UB", shelf, "UBITEMS"), 1);
    EXPECT_EQ(table("UB").lastRec(), 1u);
}

TEST_F(IntegrityCase, ALentItemWithoutCodeGetsTheCodeAskedForInItsRecordAndEntry)
{
    add("SO", { { "SOTITULO", u"Hoja de cálculo"_s }, { "SOPRESTAD", u"Marta"_s } });
    QStringList asked;
    // The hook gets the item's type and the items table on that item, and returns the code to
    // store. Here it logs type and title and always answers "SW-1".
    hooks.askCode = [&](loanbook::ItemType type, dbf::Table& items) {
        asked << QString::number(static_cast<int>(type)) + u' ' + kit::fromAnsi(dbf::trimRight(items.text("SOTITULO")));
        return std::string("SW-1");
    };
    const auto done = runPass();
    // Asked exactly once, with type 4 and the trimmed title.
    EXPECT_EQ(asked, QStringList { u"4 Hoja de cálculo"_s });
    EXPECT_EQ(done.codesGiven, 1u);
    EXPECT_EQ(read("SO", 1, "SOCODIGO"), u"SW-1"_s);
    // The code goes both into the program's SOCODIGO and into a single loan-book entry carrying
    // type, code and borrower.
    ASSERT_EQ(table("NO").lastRec(), 1u);
    EXPECT_EQ(read("NO", 1, "NOCODIGO"), u"SW-1"_s);
    EXPECT_EQ(table("NO").number("NOTIPO"), 4);
    EXPECT_EQ(read("NO", 1, "NOAQUIEN"), u"Marta"_s);
    // Once given, the code is not asked for again.
    asked.clear();
    // A second pass finds the code already set, so it neither asks nor adds a loan-book entry.
    runPass();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(table("NO").lastRec(), 1u);
}

// Of five books, four count as lent: a by date alone, b by borrower with a code shared with a, and
// c and d with no code. The fifth is not lent. Each of the four loan-book entries must lead back,
// by code and title, to a different lent book.
TEST_F(IntegrityCase, ItemsSharingACodeOrHavingNoneGetEntriesThatNameThemAlone)
{
    // Lent with a date and no borrower counts as lent.
    const auto a = add("LI", { { "LITITULO", u"Primero"_s }, { "LICODIGO", u"0000000007"_s } });
    // No goTo before this: the date is put on the LI record that is current after the add above.
    ASSERT_TRUE(table("LI").putDate("LIFECHAPR", dbf::Date { 2024, 5, 2 }).ok());
    ASSERT_TRUE(table("LI").commit().ok());
    const auto b
        = add("LI", { { "LITITULO", u"Segundo"_s }, { "LICODIGO", u"0000000007"_s }, { "LIPRESTAD", u"Eva"_s } });
    const auto c = add("LI", { { "LITITULO", u"Tercero"_s }, { "LIPRESTAD", u"Eva"_s } });
    const auto d = add("LI", { { "LITITULO", u"Cuarto"_s }, { "LIPRESTAD", u"Luis"_s } });
    add("LI", { { "LITITULO", u"No prestado"_s }, { "LICODIGO", u"0000000007"_s } });
    // hooks.askCode is left unset, so the books without a code get no code.
    runPass(); // no one to ask: the items without code keep it empty
    dbf::Table& notas = table("NO");
    dbf::Table& books = table("LI");
    ASSERT_EQ(notas.lastRec(), 4u);
    std::set<std::uint32_t> named;
    for (std::uint32_t r = 1; r <= notas.lastRec(); ++r) {
        ASSERT_TRUE(notas.goTo(r).ok());
        // Looks the book up by the entry's code and title. Four distinct non-zero results,
        // collected in named, show that neither the shared code nor the missing ones made two
        // entries point at one book.
        auto item = loanbook::findItem(books, loanbook::ItemType::Book, notas.text("NOCODIGO"), notas.text("NOTITULO"));
        ASSERT_TRUE(item.ok());
        ASSERT_NE(*item, 0u);
        ASSERT_TRUE(books.goTo(*item).ok());
        EXPECT_EQ(dbf::trimRight(books.text("LITITULO")), dbf::trimRight(notas.text("NOTITULO")));
        named.insert(*item);
    }
    EXPECT_EQ(named, (std::set<std::uint32_t> { a, b, c, d }));
}

// Each older-field case is set with putNumber on the record just added, and the value the pass
// should leave is checked afterwards.
TEST_F(IntegrityCase, OldFieldsAreConvertedAndTheirNamesListed)
{
    const auto vinyl = add("MU", { { "MUTITULO", u"Viejo"_s } });
    // This record has MUSOPORTE set and no MUSOPTXT. The next record has text in MUSOPTXT, and the
    // pass must keep that text.
    ASSERT_TRUE(table("MU").putNumber("MUSOPORTE", 4).ok());
    const auto own = add("MU", { { "MUTITULO", u"Propio"_s }, { "MUSOPTXT", u"Bobina"_s } });
    ASSERT_TRUE(table("MU").putNumber("MUSOPORTE", 1).ok());
    ASSERT_TRUE(table("MU").commit().ok());
    const auto film = add("VI", { { "VITITULO", u"Película"_s }, { "VICALIFIC", u"Mayores de 13 años"_s } });
    const auto address = add("IN", { { "INNOMBRE", u"Sitio"_s }, { "INOTROID", u"Euskera"_s } });
    ASSERT_TRUE(table("IN").putNumber("INIDIOMA", 3).ok());
    const auto program = add("SO", { { "SOTITULO", u"Programa"_s } });
    ASSERT_TRUE(table("SO").putNumber("SOENTORNO", 5).ok());
    ASSERT_TRUE(table("SO").commit().ok());
    runPass();
    EXPECT_EQ(read("MU", vinyl, "MUSOPTXT"), u"Vinilo"_s);
    // No goTo: this checks the record current after the read above, here the vinyl one.
    EXPECT_EQ(table("MU").number("MUSOPORTE"), 0);
    EXPECT_EQ(read("MU", own, "MUSOPTXT"), u"Bobina"_s);
    EXPECT_EQ(table("MU").number("MUSOPORTE"), 0);
    EXPECT_EQ(entries("SM", "SMSOPORTE", nullptr, nullptr, u"Vinilo"_s).size(), 1u);
    EXPECT_EQ(entries("SM", "SMSOPORTE", nullptr, nullptr, u"Bobina"_s).size(), 1u);
    EXPECT_EQ(read("VI", film, "VICALIFIC"), u"+13"_s);
    EXPECT_EQ(table("VI").number("VISOPORTE"), 1);
    EXPECT_EQ(read("IN", address, "INIDIOMAC"), u"Euskera"_s);
    EXPECT_EQ(read("IN", address, "INOTROID"), QString());
    EXPECT_EQ(table("IN").number("INIDIOMA"), 0);
    EXPECT_EQ(entries("ID", "IDIOMA", nullptr, nullptr, u"Euskera"_s).size(), 1u);
    EXPECT_EQ(read("SO", program, "SOTITULO"), u"Programa"_s);
    // After the pass the program's SOENTORNO6 holds 3 and SOENTORNO is cleared to 0.
    EXPECT_EQ(table("SO").number("SOENTORNO6"), 3);
    EXPECT_EQ(table("SO").number("SOENTORNO"), 0);
}

TEST_F(IntegrityCase, TheProgramsPassRunsThisPlanWithTheReindexDialogsControls)
{
    const auto author = add("AU", { { "AUNOMBRE", u"Rosa Gil"_s }, { "AUCATEGOR", u"E"_s } });
    add("LI", { { "LITITULO", u"Libro"_s }, { "LIAUTOR", u"Rosa Gil"_s } });
    // The tables are closed before the entry runs.
    DBCLOSEALL();
    reference::registerIntegrity();
    QLabel label;
    QProgressBar bar;
    // The entry receives the label and progress bar as QObject pointers, inside QVariants, and
    // reports success as a bool.
    EXPECT_TRUE(callEntry(u"UT_INTEGRIDAD"_s,
        { QVariant::fromValue(static_cast<QObject*>(&label)), QVariant::fromValue(static_cast<QObject*>(&bar)) }, false)
                    .toBool());
    undefineEntry(u"UT_INTEGRIDAD"_s);
    undefineEntry(u"UT_PEDIRCODIGO"_s);
    EXPECT_EQ(label.text(), u"Comprobando integridad"_s);
    // Per the comparisons here, the bar ends with maximum 9 and value 9.
    EXPECT_EQ(bar.maximum(), 9);
    EXPECT_EQ(bar.value(), 9);
    // The entry leaves no work area open, so folder.open() is needed before the count can be read.
    EXPECT_EQ(data::workAreas().count(), 0u); // the tables are closed again
    folder.open();
    EXPECT_EQ(number("AU", author, "AUNUMEJEM"), 1);
}
