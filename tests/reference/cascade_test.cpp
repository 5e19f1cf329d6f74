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

const char* const kAliases[] = { "LI", "MU", "CN", "CD", "VI", "SO", "IN", "AU", "ED", "CL", "MA", "UB" };

const QString kLongPlace = u"Armario del despacho de la planta alta, estante tercero"_s; // 55
const QString kOtherPlace = u"Armario del despacho de la planta baja, estante primero"_s; // 55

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
};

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
    r.software = add("SO", { { "SOTITULO", u"Programa"_s }, { "SOGUARDADO", kLongPlace } });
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reftest::DataFolder data; // a fresh folder per case
        const Records recs = fill();
        const RefList* list = reference::findRefList(QString::fromUtf16(c.alias), QChar(c.kind));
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

} // namespace
