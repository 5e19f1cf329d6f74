// A power cut at any write, sync or rename of a run of changes (appends,
// updates, deletion, memo changes, pack, zap, each committed) leaves the
// disk with what was synced plus any part of what was not, in any order,
// the last write possibly torn. Afterwards the table opens and holds every
// committed record (exactly the state of the last commit that returned ok,
// or that of the change the cut interrupted), or it says what is damaged.
// Its index opens only when it agrees with the records; otherwise the open
// is refused as damaged (the "being changed" mark), never used stale. Read
// as another engine reads it, heedless of the mark, the index as last synced
// holds the keys of the last commit that returned, or of the change the cut
// interrupted: a commit syncs its index pages with its record.
#include "dbf_test_helpers.h"
#include "foreign_reader.h"

#include "platform/dbf/bulk.h"
#include "platform/dbf/fileio.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_index.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <unistd.h>

using namespace dbf;
using namespace dbftest;
namespace fs = std::filesystem;

namespace {

struct Row {
    std::string code, title, memo;
    bool deleted = false;
    bool operator==(const Row&) const = default;
};
using Rows = std::vector<Row>;

void PrintTo(const Row& r, std::ostream* os)
{
    *os << "{" << r.code << "|" << r.title << "|" << r.memo.size() << (r.deleted ? "|*" : "") << "}";
}

const std::vector<FieldSpec> kFields = {
    { "CODIGO", FieldType::character, 10, 0 },
    { "TITULO", FieldType::character, 30, 0 },
    { "NOTA", FieldType::memo, 0, 0 },
};

const std::vector<TagSpec> kTags = {
    { "TITULO", "upper(TITULO)", "! deleted()", false },
    { "CODIGO", "CODIGO", "", false },
};

std::string trimmed(std::string_view s)
{
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return std::string(s);
}

// The records of the table in record order, or why they cannot be read.
Result<Rows> readRows(Table& t)
{
    Rows rows;
    t.setDeletedHidden(false);
    for (std::uint32_t r = 1; r <= t.lastRec(); ++r) {
        if (Status s = t.goTo(r); !s.ok())
            return s;
        auto memo = t.memo(2);
        if (!memo.ok())
            return memo.status();
        rows.push_back({ trimmed(t.text(0)), trimmed(t.text(1)), *memo, t.deleted() });
    }
    return rows;
}

// A run of changes, each ending in a commit (or a pack, a zap). After each
// step that returns ok, `committed` holds what the table must hold; while a
// step runs, `aimed` holds what it would leave.
struct ChangeRun {
    Rows committed;
    Rows aimed;
    bool finished = false;
};

Rows startRows()
{
    Rows rows;
    for (int i = 1; i <= 12; ++i)
        rows.push_back({ std::string("C").append(std::to_string(i)),
            std::string("Titulo ").append(std::to_string(100 - i)), i % 3 ? "" : std::string(90 * i, 'n') });
    return rows;
}

// Writes the starting table with its tags, outside any watch.
void makeTable(const fs::path& path)
{
    ASSERT_OK(createTable(path, kFields));
    auto t = Table::open(path);
    ASSERT_TRUE(t.ok());
    for (const Row& r : startRows()) {
        ASSERT_OK((*t)->appendBlank());
        ASSERT_OK((*t)->putText(0, r.code));
        ASSERT_OK((*t)->putText(1, r.title));
        if (!r.memo.empty())
            ASSERT_OK((*t)->putMemo(2, r.memo));
    }
    ASSERT_OK((*t)->createTags(kTags));
    ASSERT_OK((*t)->close());
}

// Runs the changes until one fails (the power is off) or all are done.
void runChanges(const fs::path& path, ChangeRun& run)
{
    run.committed = startRows();
    auto opened = Table::open(path);
    if (!opened.ok())
        return;
    Table& t = **opened;
    Rows& model = run.aimed;
    model = run.committed;
    const auto step = [&](const std::function<Status()>& change) {
        if (!change().ok())
            return false;
        run.committed = model;
        return true;
    };
    const auto update = [&](std::uint32_t recno, const std::string& title, const std::optional<std::string>& memo) {
        return step([&]() -> Status {
            model[recno - 1].title = title;
            if (memo)
                model[recno - 1].memo = *memo;
            if (Status s = t.goTo(recno); !s.ok())
                return s;
            if (Status s = t.putText(1, title); !s.ok())
                return s;
            if (memo)
                if (Status s = t.putMemo(2, *memo); !s.ok())
                    return s;
            return t.commit();
        });
    };
    for (int i = 0; i < 3; ++i) {
        const Row fresh { std::string("N").append(std::to_string(i)), std::string("Nuevo ").append(std::to_string(i)),
            i == 1 ? std::string(700, 'x') : "" };
        const bool ok = step([&]() -> Status {
            model.push_back(fresh);
            if (Status s = t.appendBlank(); !s.ok())
                return s;
            if (Status s = t.putText(0, fresh.code); !s.ok())
                return s;
            if (Status s = t.putText(1, fresh.title); !s.ok())
                return s;
            if (!fresh.memo.empty())
                if (Status s = t.putMemo(2, fresh.memo); !s.ok())
                    return s;
            return t.commit();
        });
        if (!ok)
            return;
    }
    // A new title (the key moves) and a memo rewritten in its own blocks
    // (shorter) and in new ones (longer).
    if (!update(2, "Aaa primero", std::nullopt) || !update(3, "Memo corto", std::string("corto"))
        || !update(6, "Memo largo", std::string(2000, 'L')))
        return;
    if (!step([&]() -> Status {
            model[4].deleted = true;
            if (Status s = t.goTo(5); !s.ok())
                return s;
            if (Status s = t.deleteRecord(); !s.ok())
                return s;
            return t.commit();
        }))
        return;
    if (!step([&]() -> Status {
            model.erase(model.begin() + 4);
            return t.pack();
        }))
        return;
    if (!update(1, "Tras el pack", std::string("nota tras el pack")))
        return;
    if (!step([&]() -> Status {
            model.clear();
            return t.zap();
        }))
        return;
    if (!step([&]() -> Status {
            model.push_back({ "Z1", "Tras el zap", "" });
            if (Status s = t.appendBlank(); !s.ok())
                return s;
            if (Status s = t.putText(0, "Z1"); !s.ok())
                return s;
            if (Status s = t.putText(1, "Tras el zap"); !s.ok())
                return s;
            return t.commit();
        }))
        return;
    run.finished = t.close().ok();
}

// What the cut left: the records are one of the two states, read through
// the table without its index; with its index the table opens only when
// every tag agrees with the records.
// True when every row is the committed one or the aimed one, or, where a
// write may have been torn, made of fields of the two: a record rewritten
// in place across a sector boundary of the file can be torn by a power cut
// (the format has no journal to undo it).
bool oneOfTheStates(const Rows& rows, const ChangeRun& run, bool torn)
{
    if (rows == run.committed || rows == run.aimed)
        return true;
    if (!torn || rows.size() != run.committed.size() || rows.size() != run.aimed.size())
        return false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        const Row& a = run.committed[i];
        const Row& b = run.aimed[i];
        if ((r.code != a.code && r.code != b.code) || (r.title != a.title && r.title != b.title)
            || (r.memo != a.memo && r.memo != b.memo) || (r.deleted != a.deleted && r.deleted != b.deleted))
            return false;
    }
    return true;
}

// The keys a sound index holds for rows.
TagEntries keysOf(const Rows& rows)
{
    return tagsOfFreshTable(
        kFields,
        [&](Table& t) {
            for (const Row& r : rows) {
                ASSERT_OK(t.appendBlank());
                ASSERT_OK(t.putText(0, r.code));
                ASSERT_OK(t.putText(1, r.title));
                if (r.deleted)
                    ASSERT_OK(t.deleteRecord());
            }
        },
        kTags);
}

// Returns true when the index was refused as damaged (the "being changed"
// mark of an index whose changes were cut short).
bool checkAfterCut(const fs::path& path, const ChangeRun& run, bool torn, bool dropped, const std::string& what)
{
    SCOPED_TRACE(what);
    OpenOptions plain;
    plain.noIndex = true;
    auto t = Table::open(path, plain);
    if (!t.ok()) {
        ADD_FAILURE() << t.status().toString();
        return false;
    }
    auto rows = readRows(**t);
    if (!rows.ok()) {
        ADD_FAILURE() << rows.status().toString();
        return false;
    }
    if (!(*t)->damage().empty()) {
        ADD_FAILURE() << "table reports damage: " << (*t)->damage();
        return false;
    }
    EXPECT_TRUE(oneOfTheStates(*rows, run, torn))
        << ::testing::PrintToString(*rows) << "\n committed " << ::testing::PrintToString(run.committed) << "\n aimed "
        << ::testing::PrintToString(run.aimed);
    EXPECT_OK((*t)->close());

    // Nothing unsynced kept: the index holds what its last sync left, a
    // whole state (pages are written only while the mark is on the disk,
    // and synced before it goes).
    if (dropped) {
        const TagEntries held = readTagsAsAnotherEngine(path.parent_path(), path.filename().string());
        EXPECT_TRUE(held == keysOf(run.committed) || held == keysOf(run.aimed))
            << ::testing::PrintToString(held) << "\n committed " << ::testing::PrintToString(run.committed);
    }

    auto indexed = Table::open(path);
    if (!indexed.ok()) {
        EXPECT_EQ(indexed.status().code(), Status::Code::corruption) << indexed.status().toString();
        return true; // refused as damaged: the re-index makes it again
    }
    std::vector<std::string> report;
    EXPECT_NE((*indexed)->index(), nullptr);
    const Status checked = (*indexed)->index() ? (*indexed)->index()->check(report) : Status();
    EXPECT_TRUE(checked.ok()) << checked.toString() << " " << ::testing::PrintToString(report);
    return false;
}

} // namespace

TEST(PowerLoss, EveryCommittedRecordSurvivesACutAtAnyWriteSyncOrRename)
{
    using Loss = TEST_PowerCut::Loss;
    testsupport::TempDir source;
    makeTable(source.path() / "libros.dbf");
    int refused = 0;
    ChangeRun run;
    const int cuts = cutEngineAtEveryOperation(
        source.path(),
        [&](const fs::path& folder) {
            run = ChangeRun {};
            runChanges(folder / "libros.dbf", run);
        },
        [&](const fs::path& folder, bool finished, Loss loss, const std::string& what) {
            if (finished) {
                EXPECT_TRUE(run.finished);
            }
            refused += checkAfterCut(folder / "libros.dbf", run, loss == Loss::tornLast, loss == Loss::dropAll, what);
        });
    // The run has many writes: the loop must have cut it many times, and
    // then let it finish.
    EXPECT_GT(cuts, 20);
    // Cuts inside the index's changes leave it marked: it must have been
    // refused at some of them.
    EXPECT_GT(refused, 0);
}

// The layer itself: what survives each kind of loss, on a plain file.
TEST(PowerLoss, TheLayerKeepsWhatWasSyncedAndDropsOrTearsTheRest)
{
    using Loss = TEST_PowerCut::Loss;
    testsupport::TempDir dir;
    const fs::path path = dir.path() / "f";
    writeBytes(path, std::string(1024, 's'));
    const auto runOnce = [&](Loss loss, int cutAt) {
        writeBytes(path, std::string(1024, 's'));
        TEST_PowerCut::start(dir.path(), cutAt);
        {
            auto f = File::open(path, Access::readWrite);
            EXPECT_TRUE(f.ok());
            const std::string a(600, 'a'), b(1500, 'b');
            EXPECT_EQ(f->writeAt(0, a.data(), a.size()).ok(), cutAt == 0 || cutAt > 1);
            EXPECT_EQ(f->sync().ok(), cutAt == 0 || cutAt > 2);
            EXPECT_EQ(f->writeAt(100, b.data(), b.size()).ok(), cutAt == 0 || cutAt > 3);
        }
        const bool wasCut = TEST_PowerCut::cut();
        TEST_PowerCut::powerLoss(loss, 1);
        EXPECT_EQ(wasCut, cutAt != 0 && cutAt <= 3);
        return readBytes(path);
    };
    const std::string synced = std::string(600, 'a') + std::string(424, 's');
    const std::string written = std::string(100, 'a') + std::string(1500, 'b');
    EXPECT_EQ(runOnce(Loss::dropAll, 0), synced);
    EXPECT_EQ(runOnce(Loss::keepAll, 0), written);
    // Torn at a sector boundary of the file inside the write (512, 1024 or
    // 1536): 412, 924 or 1436 bytes of it.
    const std::string torn = runOnce(Loss::tornLast, 0);
    EXPECT_TRUE(torn == synced.substr(0, 100) + std::string(412, 'b') + synced.substr(512)
        || torn == synced.substr(0, 100) + std::string(924, 'b')
        || torn == synced.substr(0, 100) + std::string(1436, 'b'))
        << torn.size();
    // Cut at the sync: the first write was never synced; dropping loses it.
    EXPECT_EQ(runOnce(Loss::dropAll, 2), std::string(1024, 's'));
    // Cut at the first write: nothing at all reached the file.
    EXPECT_EQ(runOnce(Loss::keepAll, 1), std::string(1024, 's'));
}
