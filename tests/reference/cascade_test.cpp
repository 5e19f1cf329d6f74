// The rename and delete cascades: each case renames or deletes one entry of
// a small folder and reads every table back, so that both what must change
// and everything that must not are checked. Then the journal: a cascade cut
// off half-way is finished by the start-up's entry, and finishing twice
// changes nothing more.
#include "reference/cascade.h"
#include "reference/namecheck.h"
#include "reference_support.h"

#include "platform/kit/responder.h"
#include "shell/aget.h"
#include "shell/app.h"
#include "shell/entrypoints.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <tuple>

using namespace Qt::Literals::StringLiterals;
using reference::RefList;

namespace {

const char* const kAliases[]
    = { "LI", "MU", "CN", "CD", "VI", "SO", "IN", "AU", "ED", "CL", "MA", "UB", "ID", "SM", "CA", "AG", "NO" };

const QString kLongPlace = u"Armario del despacho de la planta alta, estante tercero"_s; // 55
const QString kOtherPlace = u"Armario del despacho de la planta baja, estante primero"_s; // 55
const QString kLongClub = u"Asociación Cultural de Amigos del Cine Clásico"_s; // 46
const QString kOtherClub = u"Círculo de Amigos del Cine Clásico Europeo"_s; // 42

// Every field of every record of the tables that lists and items live in,
// trimmed, with the deleted flag as a pseudo-field "*".
using Snapshot = std::map<std::tuple<std::string, std::uint32_t, std::string>, QString>;

Snapshot snapshot()
{
    Snapshot shot;
    for (const char* alias : kAliases) {
        dbf::Table& t = reftest::table(alias);
        for (std::uint32_t r = 1; r <= t.lastRec(); ++r) {
            EXPECT_TRUE(t.goTo(r).ok());
            for (int i = 0; i < t.fieldCount(); ++i) {
                if (t.field(i).type == dbf::FieldType::memo)
                    continue;
                std::string_view v = t.text(i);
                while (!v.empty() && v.back() == ' ')
                    v.remove_suffix(1);
                shot[{ alias, r, t.field(i).name }] = kit::fromAnsi(v);
            }
            shot[{ alias, r, "*" }] = t.deleted() ? u"*"_s : QString();
        }
    }
    return shot;
}

struct Records {
    std::uint32_t writerAna, composerAna, performer, label, actor, genre, unusedGenre, place;
    std::uint32_t bookAna, bookAnaUpper, bookAnaMaria, bookDeleted, bookOtherPlace;
    std::uint32_t disc, track, video, collectionDiscs, collectionBooks, song, software, personPerformer;
    std::uint32_t language, medium, category, owner, contact, centre, club, contactOwnerName;
    std::uint32_t bookLent, discLent, loanBook, loanDisc, loanOther, internet, song2, track2, video2;
};

// A new address-book entry of one role, with the flags its description gives.
std::uint32_t addToAgenda(char16_t role, std::initializer_list<std::pair<const char*, QString>> fields)
{
    const RefList* r = reference::findRefList(u"AG"_s, QChar(role));
    EXPECT_NE(r, nullptr);
    const std::uint32_t recno = reftest::add("AG", fields);
    dbf::Table& t = reftest::table("AG");
    for (const reference::RoleFlag& flag : r->roleFlags)
        EXPECT_TRUE(t.putLogical(flag.field.toStdString(), flag.value).ok());
    EXPECT_TRUE(t.commit().ok());
    return recno;
}

// A loan-book entry as the forms write it: type, code, title, borrower.
std::uint32_t addLoan(int type, const QString& code, const QString& title, const QString& borrower)
{
    const std::uint32_t recno
        = reftest::add("NO", { { "NOCODIGO", code }, { "NOTITULO", title }, { "NOAQUIEN", borrower } });
    dbf::Table& t = reftest::table("NO");
    EXPECT_TRUE(t.putNumber("NOTIPO", type).ok());
    EXPECT_TRUE(t.putDate("NOFECHA", dbf::makeDate(2026, 3, 14)).ok());
    EXPECT_TRUE(t.commit().ok());
    return recno;
}

Records fill()
{
    Records r {};
    using reftest::add;
    r.writerAna = add("AU", { { "AUCATEGOR", u"E"_s }, { "AUNOMBRE", u"Ana"_s }, { "AUMATERIA", u"Jazz"_s } });
    r.composerAna = add("AU", { { "AUCATEGOR", u"C"_s }, { "AUNOMBRE", u"Ana"_s } });
    r.performer = add("AU", { { "AUCATEGOR", u"I"_s }, { "AUNOMBRE", u"Coro"_s } });
    r.personPerformer
        = add("AU", { { "AUCATEGOR", u"I"_s }, { "AUNOMBRE", u"Solista"_s }, { "AUMATERIA", u"jazz"_s } });
    r.actor = add("AU", { { "AUCATEGOR", u"R"_s }, { "AUNOMBRE", u"Luz"_s } });
    r.label = add("ED", { { "EDTIPO", u"D"_s }, { "EDNOMBRE", u"Sello"_s } });
    add("ED", { { "EDTIPO", u"L"_s }, { "EDNOMBRE", u"Sello"_s } });
    r.genre = add("MA", { { "MATIPO", u"M"_s }, { "MAMATERIA", u"Jazz"_s } });
    EXPECT_TRUE(reftest::table("MA").putNumber("MANUMLIBR", 3).ok());
    EXPECT_TRUE(reftest::table("MA").commit().ok());
    r.unusedGenre = add("MA", { { "MATIPO", u"M"_s }, { "MAMATERIA", u"Blues"_s } });
    r.place = add("UB", { { "UBTIPO", u"S"_s }, { "UBUBICACI", kLongPlace } });
    EXPECT_TRUE(reftest::table("UB").putNumber("UBITEMS", 1).ok());
    EXPECT_TRUE(reftest::table("UB").commit().ok());

    r.bookAna = add("LI",
        { { "LITITULO", u"Uno"_s }, { "LIAUTOR", u"Ana"_s }, { "LIMATERIA", u"Jazz"_s }, { "LIEDITOR", u"Sello"_s },
            { "LIUBICACI", kLongPlace } });
    r.bookAnaUpper = add("LI", { { "LITITULO", u"Dos"_s }, { "LIAUTOR", u"ANA  "_s } });
    r.bookAnaMaria = add("LI", { { "LITITULO", u"Tres"_s }, { "LIAUTOR", u"Ana María"_s } });
    add("LI", { { "LITITULO", u"Cuatro"_s } });
    r.bookDeleted = add("LI", { { "LITITULO", u"Cinco"_s }, { "LIAUTOR", u"Ana"_s } });
    EXPECT_TRUE(reftest::table("LI").deleteRecord().ok());
    EXPECT_TRUE(reftest::table("LI").commit().ok());
    r.bookOtherPlace = add("LI", { { "LITITULO", u"Seis"_s }, { "LIAUTOR", u"ana"_s } });

    r.disc = add("MU",
        { { "MUTITULO", u"Disco"_s }, { "MUAUTOR", u"coro"_s }, { "MUAUTOR2", u"Coro"_s }, { "MUEDITOR", u"Sello"_s },
            { "MUMATERIA", u"JAZZ"_s }, { "MUDIRECTOR", u"Ana"_s } });
    r.track = add("CD", { { "CDCATITULO", u"Pista"_s }, { "CDMUINTERP", u"Coro"_s }, { "CDCAAUTOR", u"Ana"_s } });
    r.song = add("CN", { { "CATITULO", u"Canción"_s }, { "CAMATERIA", u"jazz"_s }, { "CAAUTOR", u"Ana"_s } });
    r.video = add("VI",
        { { "VITITULO", u"Película"_s }, { "VIBSOAUT", u"Coro"_s }, { "VIDIRECTOR", u"Coro"_s },
            { "VIBSOEDI", u"Sello"_s }, { "VIPRODUCT", u"Sello"_s }, { "VIACTOR", u"Luz"_s }, { "VIACTRIZ", u"luz"_s },
            { "VIMATERIA", u"Jazz"_s } });
    r.collectionDiscs = add("CL",
        { { "CLTIPO", u"D"_s }, { "CLNOMBRE", u"Grandes"_s }, { "CLEDITOR", u"Sello"_s }, { "CLMATERIA", u"Jazz"_s } });
    r.collectionBooks = add("CL",
        { { "CLTIPO", u"L"_s }, { "CLNOMBRE", u"Clásicos"_s }, { "CLEDITOR", u"Sello"_s },
            { "CLMATERIA", u"Jazz"_s } });
    r.software = add("SO",
        { { "SOTITULO", u"Programa"_s }, { "SOGUARDADO", kLongPlace }, { "SOIDIOMA", u"ESPAÑOL"_s },
            { "SOPROPIET", u"Ana"_s }, { "SOPROVEED", u"Tienda Sol"_s }, { "SOPRESTAD", kLongClub } });

    // Languages, media, categories and the address book, and what cites them.
    r.language = add("ID", { { "IDIOMA", u"Español"_s } });
    add("ID", { { "IDIOMA", u"Inglés"_s } });
    r.medium = add("SM", { { "SMSOPORTE", u"Vinilo"_s } });
    r.category = add("CA", { { "TIPO", u"O"_s }, { "CATEGORIA", u"Cine"_s } });
    r.owner = addToAgenda(u'P', { { "PENOMBRE", u"Ana"_s }, { "PEOCATEGOR", u"cine"_s } });
    r.contactOwnerName = addToAgenda(u'C', { { "PENOMBRE", u"Ana"_s } });
    r.contact = addToAgenda(u'C', { { "PENOMBRE", u"Marta Ruiz"_s }, { "PEOCATEGOR", u"Cine"_s } });
    r.centre = addToAgenda(u'O', { { "PENOMBRE", u"Tienda Sol"_s }, { "PEOCATEGOR", u"CINE"_s } });
    r.club = addToAgenda(u'C', { { "PENOMBRE", kLongClub } });
    r.bookLent = add("LI",
        { { "LITITULO", u"Prestado"_s }, { "LICODIGO", u"0000000007"_s }, { "LIIDIOMA", u"español"_s },
            { "LIPROPIET", u"Ana"_s }, { "LIPRESTAD", u"Marta Ruiz"_s }, { "LIPROVEED", u"tienda sol"_s } });
    EXPECT_TRUE(reftest::table("LI").putDate("LIFECHAPR", dbf::makeDate(2026, 3, 14)).ok());
    EXPECT_TRUE(reftest::table("LI").commit().ok());
    r.discLent = add("MU",
        { { "MUTITULO", u"Vinilo prestado"_s }, { "MUCODIGO", u"0000000008"_s }, { "MUSOPTXT", u"VINILO"_s },
            { "MUIDIOMA", u"Español"_s }, { "MUPROPIET", u"ana"_s }, { "MUPRESTAD", kLongClub },
            { "MUPROVEED", u"Tienda Sol"_s } });
    EXPECT_TRUE(reftest::table("MU").putDate("MUFCHPRES", dbf::makeDate(2026, 3, 1)).ok());
    EXPECT_TRUE(reftest::table("MU").commit().ok());
    r.loanBook = addLoan(1, u"0000000007"_s, u"Prestado"_s, u"Marta Ruiz"_s);
    r.loanDisc = addLoan(2, u"0000000008"_s, u"Vinilo prestado"_s, kLongClub.left(30));
    r.loanOther = addLoan(1, u"0000000009"_s, u"Otro"_s, u"Marta Ruiz Gil"_s);
    r.song2 = add("CN", { { "CATITULO", u"Canción 2"_s }, { "CAIDIOMA", u"Inglés"_s } });
    r.track2 = add("CD", { { "CDCATITULO", u"Pista 2"_s }, { "CDCAIDIOMA", u"español "_s } });
    r.video2 = add("VI",
        { { "VITITULO", u"Película 2"_s }, { "VIIDIOMA", u"Español"_s }, { "VIPROVEED", u"Tienda Sol"_s },
            { "VIPROPIET", u"Ana"_s }, { "VIPRESTAD", u"Ana"_s } });
    r.internet = add("IN", { { "INNOMBRE", u"Sitio"_s }, { "INIDIOMAC", u"Español"_s } });
    return r;
}

using Change = std::tuple<std::string, std::uint32_t, std::string, QString>;

// Each test makes its own folder (or one per case): the tables are open
// for exclusive use under the program's aliases.
class CascadeTest : public ::testing::Test { };

TEST_F(CascadeTest, RenamesAndDeletesReachExactlyTheCitingRecords)
{
    struct Case {
        const char* what;
        const char16_t* alias;
        char16_t kind;
        std::uint32_t Records::*entry;
        bool remove;
        QString newName;
        std::vector<Change> (*changes)(const Records&, const QString&);
    };
    const Case cases[] = {
        { "writer renamed", u"AU", u'E', &Records::writerAna, false, u"Ana Belén"_s,
            [](const Records& r, const QString& n) {
                return std::vector<Change> { { "AU", r.writerAna, "AUNOMBRE", n }, { "LI", r.bookAna, "LIAUTOR", n },
                    { "LI", r.bookAnaUpper, "LIAUTOR", n }, { "LI", r.bookOtherPlace, "LIAUTOR", n } };
            } },
        { "writer's case changed", u"AU", u'E', &Records::writerAna, false, u"ANA"_s,
            [](const Records& r, const QString& n) {
                return std::vector<Change> { { "AU", r.writerAna, "AUNOMBRE", n }, { "LI", r.bookAna, "LIAUTOR", n },
                    { "LI", r.bookAnaUpper, "LIAUTOR", n }, { "LI", r.bookOtherPlace, "LIAUTOR", n } };
            } },
        { "writer deleted", u"AU", u'E', &Records::writerAna, true, QString(),
            [](const Records& r, const QString&) {
                return std::vector<Change> { { "AU", r.writerAna, "*", u"*"_s }, { "LI", r.bookAna, "LIAUTOR", {} },
                    { "LI", r.bookAnaUpper, "LIAUTOR", {} }, { "LI", r.bookOtherPlace, "LIAUTOR", {} } };
            } },
        { "performer renamed", u"AU", u'I', &Records::performer, false, u"Coro Nuevo"_s,
            [](const Records& r, const QString& n) {
                return std::vector<Change> { { "AU", r.performer, "AUNOMBRE", n }, { "MU", r.disc, "MUAUTOR", n },
                    { "CD", r.track, "CDMUINTERP", n }, { "VI", r.video, "VIBSOAUT", n } };
            } },
        { "actor renamed", u"AU", u'R', &Records::actor, false, u"Luz Casal"_s,
            [](const Records& r, const QString& n) {
                return std::vector<Change> { { "AU", r.actor, "AUNOMBRE", n }, { "VI", r.video, "VIACTOR", n },
                    { "VI", r.video, "VIACTRIZ", n } };
            } },
        { "record label renamed", u"ED", u'D', &Records::label, false, u"Sello Azul"_s,
            [](const Records& r, const QString& n) {
                return std::vector<Change> { { "ED", r.label, "EDNOMBRE", n }, { "MU", r.disc, "MUEDITOR", n },
                    { "VI", r.video, "VIBSOEDI", n }, { "CL", r.collectionDiscs, "CLEDITOR", n } };
            } },
        { "record label deleted", u"ED", u'D', &Records::label, true, QString(),
            [](const Records& r, const QString&) {
                return std::vector<Change> { { "ED", r.label, "*", u"*"_s }, { "MU", r.disc, "MUEDITOR", {} },
                    { "VI", r.video, "VIBSOEDI", {} }, { "CL", r.collectionDiscs, "CLEDITOR", {} } };
            } },
        { "music genre in use renamed", u"MA", u'M', &Records::genre, false, u"Jazz moderno"_s,
            [](const Records& r, const QString& n) {
                return std::vector<Change> { { "MA", r.genre, "MAMATERIA", n }, { "MU", r.disc, "MUMATERIA", n },
                    { "CN", r.song, "CAMATERIA", n }, { "AU", r.personPerformer, "AUMATERIA", n },
                    { "CL", r.collectionDiscs, "CLMATERIA", n } };
            } },
        { "genre not in use renamed alone", u"MA", u'M', &Records::unusedGenre, false, u"Jazz"_s,
            [](const Records& r, const QString& n) {
                return std::vector<Change> { { "MA", r.unusedGenre, "MAMATERIA", n } };
            } },
        { "long location at a narrower field", u"UB", u'S', &Records::place, false, kOtherPlace,
            [](const Records& r, const QString& n) {
                return std::vector<Change> { { "UB", r.place, "UBUBICACI", n },
                    { "SO", r.software, "SOGUARDADO", n.left(40) } };
            } },
        { "language renamed", u"ID", 0, &Records::language, false, u"Castellano"_s,
            [](const Records& r, const QString& n) {
                return std::vector<Change> { { "ID", r.language, "IDIOMA", n }, { "LI", r.bookLent, "LIIDIOMA", n },
                    { "MU", r.discLent, "MUIDIOMA", n }, { "CD", r.track2, "CDCAIDIOMA", n },
                    { "VI", r.video2, "VIIDIOMA", n }, { "SO", r.software, "SOIDIOMA", n },
                    { "IN", r.internet, "INIDIOMAC", n } };
            } },
        { "language deleted", u"ID", 0, &Records::language, true, QString(),
            [](const Records& r, const QString&) {
                return std::vector<Change> { { "ID", r.language, "*", u"*"_s }, { "LI", r.bookLent, "LIIDIOMA", {} },
                    { "MU", r.discLent, "MUIDIOMA", {} }, { "CD", r.track2, "CDCAIDIOMA", {} },
                    { "VI", r.video2, "VIIDIOMA", {} }, { "SO", r.software, "SOIDIOMA", {} },
                    { "IN", r.internet, "INIDIOMAC", {} } };
            } },
        { "medium renamed", u"SM", 0, &Records::medium, false, u"Vinilo 180 g"_s,
            [](const Records& r, const QString& n) {
                return std::vector<Change> { { "SM", r.medium, "SMSOPORTE", n }, { "MU", r.discLent, "MUSOPTXT", n } };
            } },
        { "medium deleted", u"SM", 0, &Records::medium, true, QString(),
            [](const Records& r, const QString&) {
                return std::vector<Change> { { "SM", r.medium, "*", u"*"_s }, { "MU", r.discLent, "MUSOPTXT", {} } };
            } },
        { "category renamed in every role", u"CA", u'O', &Records::category, false, u"Cine clásico"_s,
            [](const Records& r, const QString& n) {
                return std::vector<Change> { { "CA", r.category, "CATEGORIA", n }, { "AG", r.owner, "PEOCATEGOR", n },
                    { "AG", r.contact, "PEOCATEGOR", n }, { "AG", r.centre, "PEOCATEGOR", n } };
            } },
        { "owner renamed, not the contact of that name", u"AG", u'P', &Records::owner, false, u"Ana Belén"_s,
            [](const Records& r, const QString& n) {
                return std::vector<Change> { { "AG", r.owner, "PENOMBRE", n }, { "LI", r.bookLent, "LIPROPIET", n },
                    { "MU", r.discLent, "MUPROPIET", n }, { "VI", r.video2, "VIPROPIET", n },
                    { "SO", r.software, "SOPROPIET", n } };
            } },
        { "contact renamed, loan book too", u"AG", u'C', &Records::contact, false, u"Marta Ruiz López"_s,
            [](const Records& r, const QString& n) {
                return std::vector<Change> { { "AG", r.contact, "PENOMBRE", n }, { "LI", r.bookLent, "LIPRESTAD", n },
                    { "NO", r.loanBook, "NOAQUIEN", n } };
            } },
        { "long contact renamed at the borrower's width", u"AG", u'C', &Records::club, false, kOtherClub,
            [](const Records& r, const QString& n) {
                return std::vector<Change> { { "AG", r.club, "PENOMBRE", n },
                    { "MU", r.discLent, "MUPRESTAD", n.left(30) }, { "SO", r.software, "SOPRESTAD", n.left(30) },
                    { "NO", r.loanDisc, "NOAQUIEN", n.left(30) } };
            } },
        { "long contact deleted, loan book kept", u"AG", u'C', &Records::club, true, QString(),
            [](const Records& r, const QString&) {
                return std::vector<Change> { { "AG", r.club, "*", u"*"_s }, { "MU", r.discLent, "MUPRESTAD", {} },
                    { "SO", r.software, "SOPRESTAD", {} } };
            } },
        { "purchase centre renamed", u"AG", u'O', &Records::centre, false, u"Tienda Sol y Luna"_s,
            [](const Records& r, const QString& n) {
                return std::vector<Change> { { "AG", r.centre, "PENOMBRE", n }, { "LI", r.bookLent, "LIPROVEED", n },
                    { "MU", r.discLent, "MUPROVEED", n }, { "VI", r.video2, "VIPROVEED", n },
                    { "SO", r.software, "SOPROVEED", n } };
            } },
        { "purchase centre deleted", u"AG", u'O', &Records::centre, true, QString(),
            [](const Records& r, const QString&) {
                return std::vector<Change> { { "AG", r.centre, "*", u"*"_s }, { "LI", r.bookLent, "LIPROVEED", {} },
                    { "MU", r.discLent, "MUPROVEED", {} }, { "VI", r.video2, "VIPROVEED", {} },
                    { "SO", r.software, "SOPROVEED", {} } };
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reftest::DataFolder data; // a fresh folder per case
        const Records recs = fill();
        const RefList* list = reference::findRefList(QString::fromUtf16(c.alias), c.kind ? QChar(c.kind) : QChar());
        ASSERT_NE(list, nullptr);
        Snapshot expected = snapshot();
        for (const auto& [alias, recno, field, value] : c.changes(recs, c.newName)) {
            ASSERT_TRUE(expected.count({ alias, recno, field })) << alias << recno << field;
            QString trimmed = value; // the snapshot holds values without trailing blanks
            while (trimmed.endsWith(u' '))
                trimmed.chop(1);
            expected[{ alias, recno, field }] = trimmed;
        }
        kit::ScriptedResponder boxes;
        dbf::Table& books = reftest::table("LI");
        ASSERT_TRUE(books.selectOrder("TITULO").ok());
        ASSERT_TRUE(books.goTo(recs.bookAnaMaria).ok());
        const std::uint32_t entry = recs.*c.entry;
        EXPECT_TRUE(c.remove ? reference::deleteEntry(*list, entry) : reference::renameEntry(*list, entry, c.newName));
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
        // A citing table keeps its order and record.
        EXPECT_EQ(books.orderName(), "TITULO");
        EXPECT_EQ(books.recno(), recs.bookAnaMaria);
        EXPECT_FALSE(std::filesystem::exists(reference::journalPath()));
        // Read back from the files, not from what the tables hold in memory.
        data.reopen();
        const Snapshot after = snapshot();
        for (const auto& [key, value] : expected) {
            const auto it = after.find(key);
            ASSERT_NE(it, after.end());
            EXPECT_EQ(it->second, value) << std::get<0>(key) << " " << std::get<1>(key) << " " << std::get<2>(key);
        }
    }
}

TEST_F(CascadeTest, AnEmptyOldNameChangesNothing)
{
    reftest::DataFolder data;
    fill();
    const RefList* writers = reference::findRefList(u"AU"_s, u'E');
    dbf::Result<std::uint64_t> done = reference::applyCascade(*writers, u"   "_s, u"Alguien"_s, false);
    ASSERT_TRUE(done.ok());
    EXPECT_EQ(*done, 0u);
    EXPECT_EQ(reftest::read("LI", 4, "LIAUTOR"), QString());
}

TEST_F(CascadeTest, AChangeMarksItsCompletionListStale)
{
    reftest::DataFolder data;
    const Records recs = fill();
    TAGet cache;
    QStringList reloaded;
    TAGet::setReader([&](const AGetSource& source) {
        reloaded << QString::fromUtf16(source.key);
        return QStringList();
    });
    cache.Load();
    reloaded.clear();
    TAGet* previous = OAGET();
    setOAGet(&cache);
    const RefList* actors = reference::findRefList(u"AU"_s, u'R');
    EXPECT_TRUE(reference::renameEntry(*actors, recs.actor, u"Luz Casal"_s));
    EXPECT_EQ(reloaded, QStringList { u"AuVR"_s });
    reloaded.clear();
    EXPECT_TRUE(reference::deleteEntry(*actors, recs.actor));
    EXPECT_EQ(reloaded, QStringList { u"AuVR"_s });
    setOAGet(previous);
    TAGet::setReader({});
}

TEST_F(CascadeTest, TheJournalKeepsOddNamesWhole)
{
    reftest::DataFolder data;
    const reference::PendingCascade written { u"UB"_s, u'S', false, 42, u"Salón = 1  "_s, u"Sótano\nnorte %20"_s };
    ASSERT_TRUE(reference::writeJournal(written).ok());
    dbf::Result<std::optional<reference::PendingCascade>> read = reference::readJournal();
    ASSERT_TRUE(read.ok());
    ASSERT_TRUE(read->has_value());
    const reference::PendingCascade& p = **read;
    EXPECT_EQ(p.alias, written.alias);
    EXPECT_EQ(p.kind, written.kind);
    EXPECT_EQ(p.remove, written.remove);
    EXPECT_EQ(p.entry, written.entry);
    EXPECT_EQ(p.oldName, written.oldName);
    EXPECT_EQ(p.newName, written.newName);
    ASSERT_TRUE(reference::clearJournal().ok());
    read = reference::readJournal();
    ASSERT_TRUE(read.ok());
    EXPECT_FALSE(read->has_value());
    EXPECT_TRUE(reference::clearJournal().ok()); // none is fine

    // A damaged journal is refused, and kept for a look.
    {
        std::FILE* f = std::fopen(reference::journalPath().c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("basura\n", f);
        std::fclose(f);
    }
    EXPECT_FALSE(reference::readJournal().ok());
    kit::ScriptedResponder boxes;
    EXPECT_FALSE(reference::finishPendingCascade());
    EXPECT_TRUE(std::filesystem::exists(reference::journalPath()));
}

// A crash half-way: the journal is written, the entry and some items are
// changed, the rest are not. The start-up's entry finishes it.
TEST_F(CascadeTest, AnInterruptedCascadeIsFinishedAtTheNextStart)
{
    reference::registerReferenceEntries();
    struct Case {
        const char* what;
        bool remove;
        bool entryDone; // the entry's own change had been made
    };
    const Case cases[] = {
        { "rename, entry written, half the books", false, true },
        { "rename, nothing but the journal", false, false },
        { "delete, half the books blanked", true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reftest::DataFolder data;
        const Records recs = fill();
        const QString newName = c.remove ? QString() : u"Ana Belén"_s;
        ASSERT_TRUE(reference::writeJournal({ u"AU"_s, u'E', c.remove, recs.writerAna, u"Ana"_s, newName }).ok());
        dbf::Table& au = reftest::table("AU");
        if (c.entryDone) {
            ASSERT_TRUE(au.goTo(recs.writerAna).ok());
            ASSERT_TRUE(au.putText("AUNOMBRE", kit::toAnsi(newName)).ok());
            ASSERT_TRUE(au.commit().ok());
        }
        if (c.remove || c.entryDone) {
            dbf::Table& li = reftest::table("LI");
            ASSERT_TRUE(li.goTo(recs.bookAna).ok());
            ASSERT_TRUE(li.putText("LIAUTOR", kit::toAnsi(newName)).ok());
            ASSERT_TRUE(li.commit().ok());
        }
        data.reopen(); // the next start

        kit::ScriptedResponder boxes;
        EXPECT_TRUE(callEntry(u"REFCASCADAS"_s).toBool());
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
        EXPECT_FALSE(std::filesystem::exists(reference::journalPath()));
        const Snapshot once = snapshot();
        for (std::uint32_t book : { recs.bookAna, recs.bookAnaUpper, recs.bookOtherPlace })
            EXPECT_EQ(reftest::read("LI", book, "LIAUTOR"), newName) << book;
        EXPECT_EQ(reftest::read("LI", recs.bookAnaMaria, "LIAUTOR"), u"Ana María"_s);
        EXPECT_EQ(reftest::read("LI", recs.bookDeleted, "LIAUTOR"), u"Ana"_s);
        EXPECT_EQ(reftest::read("AU", recs.composerAna, "AUNOMBRE"), u"Ana"_s);
        dbf::Table& reopened = reftest::table("AU");
        ASSERT_TRUE(reopened.goTo(recs.writerAna).ok());
        if (c.remove) {
            EXPECT_TRUE(reopened.deleted());
        } else {
            EXPECT_FALSE(reopened.deleted());
            EXPECT_EQ(reftest::read("AU", recs.writerAna, "AUNOMBRE"), newName);
        }
        // Finishing again, with or without a journal, changes nothing.
        EXPECT_TRUE(reference::finishPendingCascade());
        ASSERT_TRUE(reference::writeJournal({ u"AU"_s, u'E', c.remove, recs.writerAna, u"Ana"_s, newName }).ok());
        EXPECT_TRUE(reference::finishPendingCascade());
        EXPECT_EQ(snapshot(), once);
    }
}

// The records of a table's current order, first to last.
std::vector<std::uint32_t> inOrder(dbf::Table& t)
{
    std::vector<std::uint32_t> out;
    EXPECT_TRUE(t.goTop().ok());
    while (!t.eof()) {
        out.push_back(t.recno());
        if (!t.skip(1).ok()) {
            ADD_FAILURE() << "skip";
            break;
        }
    }
    return out;
}

// Deleting a contact who has borrowed an item: the items' borrower fields
// are blanked, their loan dates stay, and the loan book still lists the loan
// under the contact's name, so the item is still lent and can be returned
// from the loan book (found there by its type, and in its catalogue by its
// code).
TEST_F(CascadeTest, DeletingABorrowerKeepsTheLoanBookAndTheLoan)
{
    reftest::DataFolder data;
    const Records recs = fill();
    const RefList* contacts = reference::findRefList(u"AG"_s, u'C');
    kit::ScriptedResponder boxes;
    ASSERT_TRUE(reference::deleteEntry(*contacts, recs.contact));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
    data.reopen();

    // The loan book as its window shows it: the books' loans in title order.
    dbf::Table& loans = reftest::table("NO");
    ASSERT_TRUE(loans.selectOrder("LIBROS").ok());
    QStringList shown;
    for (const std::uint32_t recno : inOrder(loans))
        shown << reftest::read("NO", recno, "NOTITULO") + u'/' + reftest::read("NO", recno, "NOAQUIEN") + u'/'
                + reftest::read("NO", recno, "NOCODIGO");
    EXPECT_EQ(shown, (QStringList { u"Otro/Marta Ruiz Gil/0000000009"_s, u"Prestado/Marta Ruiz/0000000007"_s }));

    // The book: no borrower, still its loan date, so still lent.
    EXPECT_EQ(reftest::read("LI", recs.bookLent, "LIPRESTAD"), QString());
    EXPECT_EQ(reftest::read("LI", recs.bookLent, "LIFECHAPR"), u"20260314"_s);
    dbf::Table& books = reftest::table("LI");
    ASSERT_TRUE(books.selectOrder("CODIGO").ok());
    dbf::Result<bool> found = books.seek(std::string("0000000007"));
    ASSERT_TRUE(found.ok());
    ASSERT_TRUE(*found);
    EXPECT_EQ(books.recno(), recs.bookLent);
    // The lent-items order holds only items with both a borrower and a date.
    ASSERT_TRUE(books.selectOrder("PRESTADOS").ok());
    for (const std::uint32_t recno : inOrder(books))
        EXPECT_NE(recno, recs.bookLent);
}

// A record of another list is never renamed or deleted through this one:
// the owner "Ana" through the contacts, a contact through the owners, a
// writer through the languages' table layout.
TEST_F(CascadeTest, ARecordOfAnotherListIsRefused)
{
    reftest::DataFolder data;
    const Records recs = fill();
    struct Case {
        const char* what;
        const char16_t* alias;
        char16_t kind;
        std::uint32_t Records::*entry;
        bool remove;
    };
    const Case cases[] = {
        { "owner renamed as a contact", u"AG", u'C', &Records::owner, false },
        { "contact deleted as an owner", u"AG", u'P', &Records::contact, true },
        { "contact deleted as a purchase centre", u"AG", u'O', &Records::contactOwnerName, true },
        { "composer renamed as a writer", u"AU", u'E', &Records::composerAna, false },
    };
    const Snapshot before = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RefList* list = reference::findRefList(QString::fromUtf16(c.alias), QChar(c.kind));
        ASSERT_NE(list, nullptr);
        kit::ScriptedResponder boxes;
        const std::uint32_t entry = recs.*c.entry;
        EXPECT_FALSE(c.remove ? reference::deleteEntry(*list, entry) : reference::renameEntry(*list, entry, u"X"_s));
        EXPECT_EQ(boxes.texts().size(), 1); // the error, reported
        EXPECT_FALSE(std::filesystem::exists(reference::journalPath()));
    }
    data.reopen();
    EXPECT_EQ(snapshot(), before);
}

// Crashes half-way through the changes of the lists without kinds and of the
// address book, some after the records were renumbered (a structure upgrade
// or a pack since): the journalled record no longer holds the entry, which
// is then found by its old name in its own list.
TEST_F(CascadeTest, InterruptedCascadesOfEveryListAreFinished)
{
    reference::registerReferenceEntries();
    struct Case {
        const char* what;
        const char16_t* alias;
        char16_t kind;
        bool remove;
        std::uint32_t Records::*entry;
        std::uint32_t Records::*journalled; // the record the journal names
        QString oldName, newName;
        std::vector<Change> (*changes)(const Records&, const QString&);
    };
    const Case cases[] = {
        { "language renamed", u"ID", 0, false, &Records::language, &Records::language, u"Español"_s, u"Castellano"_s,
            [](const Records& r, const QString& n) {
                return std::vector<Change> { { "ID", r.language, "IDIOMA", n }, { "LI", r.bookLent, "LIIDIOMA", n },
                    { "MU", r.discLent, "MUIDIOMA", n }, { "CD", r.track2, "CDCAIDIOMA", n },
                    { "VI", r.video2, "VIIDIOMA", n }, { "SO", r.software, "SOIDIOMA", n },
                    { "IN", r.internet, "INIDIOMAC", n } };
            } },
        { "medium deleted, records renumbered", u"SM", 0, true, &Records::medium, &Records::unusedGenre, u"Vinilo"_s,
            QString(),
            [](const Records& r, const QString&) {
                return std::vector<Change> { { "SM", r.medium, "*", u"*"_s }, { "MU", r.discLent, "MUSOPTXT", {} } };
            } },
        { "owner renamed, journal naming the contact of that name", u"AG", u'P', false, &Records::owner,
            &Records::contactOwnerName, u"Ana"_s, u"Ana Belén"_s,
            [](const Records& r, const QString& n) {
                return std::vector<Change> { { "AG", r.owner, "PENOMBRE", n }, { "LI", r.bookLent, "LIPROPIET", n },
                    { "MU", r.discLent, "MUPROPIET", n }, { "VI", r.video2, "VIPROPIET", n },
                    { "SO", r.software, "SOPROPIET", n } };
            } },
        { "contact deleted, records renumbered", u"AG", u'C', true, &Records::contact, &Records::centre,
            u"Marta Ruiz"_s, QString(),
            [](const Records& r, const QString&) {
                return std::vector<Change> { { "AG", r.contact, "*", u"*"_s }, { "LI", r.bookLent, "LIPRESTAD", {} } };
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reftest::DataFolder data;
        const Records recs = fill();
        Snapshot expected = snapshot();
        for (const auto& [alias, recno, field, value] : c.changes(recs, c.newName))
            expected[{ alias, recno, field }] = value;
        const QChar kind = c.kind ? QChar(c.kind) : QChar();
        ASSERT_TRUE(reference::writeJournal(
            { QString::fromUtf16(c.alias), kind, c.remove, recs.*c.journalled, c.oldName, c.newName })
                        .ok());
        data.reopen(); // the next start

        kit::ScriptedResponder boxes;
        EXPECT_TRUE(callEntry(u"REFCASCADAS"_s).toBool());
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
        EXPECT_FALSE(std::filesystem::exists(reference::journalPath()));
        data.reopen();
        const Snapshot after = snapshot();
        for (const auto& [key, value] : expected) {
            const auto it = after.find(key);
            ASSERT_NE(it, after.end());
            EXPECT_EQ(it->second, value) << std::get<0>(key) << " " << std::get<1>(key) << " " << std::get<2>(key);
        }
    }
}

} // namespace
