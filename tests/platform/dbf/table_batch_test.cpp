// Batches of appends: many records committed with one sync, whole or not at
// all. While a batch is open its records read but are not in the orders; the
// commit puts them in; giving it up leaves the table as the last commit left
// it. A power cut at any write or sync of a run of batches leaves whole
// batches only, each record with its memo text, on a table that opens sound.
#include "dbf_test_helpers.h"

#include "platform/dbf/bulk.h"
#include "platform/dbf/fileio.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_index.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace dbf;
using namespace dbftest;
namespace fs = std::filesystem;

namespace {

const std::vector<FieldSpec> kFields = {
    { "CODIGO", FieldType::character, 10, 0 },
    { "TITULO", FieldType::character, 30, 0 },
    { "NOTA", FieldType::memo, 0, 0 },
};

const std::vector<TagSpec> kTags = {
    { "TITULO", "upper(TITULO)", "! deleted()", false },
    { "CODIGO", "CODIGO", "", false },
};

struct Row {
    std::string code, title, memo;
    bool operator==(const Row&) const = default;
};
using Rows = std::vector<Row>;

void PrintTo(const Row& r, std::ostream* os) { *os << "{" << r.code << "|" << r.title << "|" << r.memo.size() << "}"; }

std::string trimmed(std::string_view s)
{
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return std::string(s);
}

Row row(const std::string& code, int memoBytes = 0)
{
    return { code, "Titulo " + code, memoBytes > 0 ? std::string(static_cast<size_t>(memoBytes), code[0]) : "" };
}

Status append(Table& t, const Row& r)
{
    Status s = t.appendBlank();
    if (s.ok())
        s = t.putText(0, r.code);
    if (s.ok())
        s = t.putText(1, r.title);
    if (s.ok() && !r.memo.empty())
        s = t.putMemo(2, r.memo);
    return s;
}

Result<Rows> readRows(Table& t)
{
    Rows rows;
    for (std::uint32_t r = 1; r <= t.lastRec(); ++r) {
        if (Status s = t.goTo(r); !s.ok())
            return s;
        auto memo = t.memo(2);
        if (!memo.ok())
            return memo.status();
        rows.push_back({ trimmed(t.text(0)), trimmed(t.text(1)), *memo });
    }
    return rows;
}

void makeTable(const fs::path& path, const Rows& rows)
{
    ASSERT_OK(createTable(path, kFields));
    auto t = Table::open(path);
    ASSERT_TRUE(t.ok());
    for (const Row& r : rows)
        ASSERT_OK(append(**t, r));
    ASSERT_OK((*t)->createTags(kTags));
    ASSERT_OK((*t)->close());
}

// The index agrees with the records, tag by tag.
void expectIndexSound(Table& t)
{
    ASSERT_NE(t.index(), nullptr);
    std::vector<std::string> report;
    const Status checked = t.index()->check(report);
    EXPECT_TRUE(checked.ok()) << checked.toString() << " " << ::testing::PrintToString(report);
}

const Rows kStart = { row("A1", 80), row("A2"), row("A3", 300) };

} // namespace

TEST(TableBatch, RecordsReadAtOnceAndJoinTheOrdersAtTheCommit)
{
    testsupport::TempDir dir;
    const fs::path path = dir.path() / "libros.dbf";
    ASSERT_NO_FATAL_FAILURE(makeTable(path, kStart));
    auto t = Table::open(path);
    ASSERT_TRUE(t.ok());
    Table& table = **t;
    ASSERT_OK(table.selectOrder("CODIGO"));
    ASSERT_OK(table.beginBatch());
    EXPECT_TRUE(table.inBatch());
    EXPECT_EQ(table.beginBatch().code(), Status::Code::invalidArgument) << "one batch at a time";
    Rows batch;
    for (int i = 0; i < 40; ++i)
        batch.push_back(row("B" + std::to_string(i), i % 4 == 0 ? 150 : 0));
    for (const Row& r : batch)
        ASSERT_OK(append(table, r));
    // Changed again after it was written: the order takes the last keys.
    ASSERT_OK(table.goTo(4));
    ASSERT_OK(table.putText(0, "B0X"));
    batch[0].code = "B0X";

    EXPECT_EQ(table.lastRec(), 43u);
    ASSERT_OK(table.goTo(5));
    EXPECT_EQ(trimmed(table.text(0)), "B1") << "a record of the batch reads before the commit";
    auto early = table.seek("B1");
    ASSERT_TRUE(early.ok());
    EXPECT_FALSE(*early) << "the orders take a batch in at its commit";

    ASSERT_OK(table.commit());
    EXPECT_FALSE(table.inBatch());
    for (const char* code : { "B0X", "B1", "B39", "A2" }) {
        auto found = table.seek(code);
        ASSERT_TRUE(found.ok());
        EXPECT_TRUE(*found) << code;
    }
    ASSERT_NO_FATAL_FAILURE(expectIndexSound(table));
    ASSERT_OK(table.close());

    auto again = Table::open(path);
    ASSERT_TRUE(again.ok()) << again.status().toString();
    EXPECT_EQ((*again)->countNote(), "");
    Rows expected = kStart;
    expected.insert(expected.end(), batch.begin(), batch.end());
    auto rows = readRows(**again);
    ASSERT_TRUE(rows.ok());
    EXPECT_EQ(*rows, expected);
    ASSERT_NO_FATAL_FAILURE(expectIndexSound(**again));
}

TEST(TableBatch, AGivenUpBatchLeavesTheTableAsItsLastCommit)
{
    testsupport::TempDir dir;
    const fs::path path = dir.path() / "libros.dbf";
    ASSERT_NO_FATAL_FAILURE(makeTable(path, kStart));
    const std::string committedBytes = readBytes(path);
    auto t = Table::open(path);
    ASSERT_TRUE(t.ok());
    Table& table = **t;
    ASSERT_OK(table.selectOrder("TITULO"));
    ASSERT_OK(table.beginBatch());
    for (int i = 0; i < 25; ++i)
        ASSERT_OK(append(table, row("X" + std::to_string(i), 200)));
    ASSERT_OK(table.flush());
    ASSERT_OK(table.abandonBatch());
    EXPECT_FALSE(table.inBatch());
    EXPECT_TRUE(table.eof());
    EXPECT_EQ(table.lastRec(), 3u);
    EXPECT_EQ(readBytes(path).size(), committedBytes.size()) << "the file is cut back";
    auto gone = table.seek("TITULO X1");
    ASSERT_TRUE(gone.ok());
    EXPECT_FALSE(*gone);
    ASSERT_NO_FATAL_FAILURE(expectIndexSound(table));

    // The table goes on as before: the next append takes the next number.
    ASSERT_OK(append(table, row("C1", 20)));
    ASSERT_OK(table.commit());
    EXPECT_EQ(table.recno(), 4u);
    ASSERT_OK(table.close());
    auto again = Table::open(path);
    ASSERT_TRUE(again.ok()) << again.status().toString();
    Rows expected = kStart;
    expected.push_back(row("C1", 20));
    auto rows = readRows(**again);
    ASSERT_TRUE(rows.ok());
    EXPECT_EQ(*rows, expected);
    ASSERT_NO_FATAL_FAILURE(expectIndexSound(**again));
}

// A write that fails in the middle of a batch (the disk refuses it): the
// batch is given up, and the table on the disk holds the batches committed
// before it, whole, and opens sound.
TEST(TableBatch, AFailedWriteGivesUpTheBatchAndKeepsTheCommittedOnes)
{
    testsupport::TempDir source;
    ASSERT_NO_FATAL_FAILURE(makeTable(source.path() / "libros.dbf", kStart));
    Rows first;
    for (int i = 0; i < 6; ++i)
        first.push_back(row("F" + std::to_string(i), i == 2 ? 500 : 0));
    int failedRuns = 0;
    for (int cutAt = 1; cutAt < 400; ++cutAt) {
        testsupport::TempDir dir;
        for (const auto& e : fs::directory_iterator(source.path()))
            fs::copy_file(e.path(), dir.path() / e.path().filename());
        const fs::path path = dir.path() / "libros.dbf";
        auto t = Table::open(path);
        ASSERT_TRUE(t.ok());
        Table& table = **t;
        ASSERT_OK(table.beginBatch());
        for (const Row& r : first)
            ASSERT_OK(append(table, r));
        ASSERT_OK(table.commit());
        // From here the disk fails at the cutAt-th write or sync.
        TEST_PowerCut::start(dir.path(), cutAt);
        Status s = table.beginBatch();
        for (int i = 0; s.ok() && i < 8; ++i)
            s = append(table, row("S" + std::to_string(i), i % 3 == 0 ? 400 : 0));
        if (s.ok())
            s = table.commit();
        const bool cut = TEST_PowerCut::cut();
        if (!cut) {
            TEST_PowerCut::stop();
            ASSERT_OK(s);
            break;
        }
        SCOPED_TRACE("cut at " + std::to_string(cutAt));
        Rows kept = kStart;
        kept.insert(kept.end(), first.begin(), first.end());
        // A failure before the batch reached the file gives it up whole; one
        // after (its last sync) keeps it whole: the table says which, and
        // the disk holds just that.
        if (!s.ok()) {
            ++failedRuns;
            (void)table.abandonBatch();
        }
        EXPECT_FALSE(table.inBatch());
        const bool stored = table.lastRec() == kept.size() + 8;
        EXPECT_TRUE(stored || table.lastRec() == kept.size()) << table.lastRec();
        EXPECT_TRUE(stored || !s.ok()) << "a commit that returned ok kept the batch";
        (void)table.close(); // the disk still refuses every write
        TEST_PowerCut::stop();
        auto again = Table::open(path);
        if (!again.ok()) {
            // The index was being changed when the disk failed: refused, and
            // the records read without it.
            EXPECT_EQ(again.status().code(), Status::Code::corruption) << again.status().toString();
            OpenOptions plain;
            plain.noIndex = true;
            again = Table::open(path, plain);
            ASSERT_TRUE(again.ok()) << again.status().toString();
        }
        EXPECT_EQ((*again)->damage(), "");
        auto rows = readRows(**again);
        ASSERT_TRUE(rows.ok()) << rows.status().toString();
        if (stored) {
            for (int i = 0; i < 8; ++i)
                kept.push_back(row("S" + std::to_string(i), i % 3 == 0 ? 400 : 0));
        }
        EXPECT_EQ(*rows, kept);
    }
    EXPECT_GT(failedRuns, 5);
}

// A power cut at any write or sync of a run of batches: after it the table
// holds the starting records and whole batches, each record with its memo
// text, and opens without damage; its index is sound or refused.
TEST(TableBatch, APowerCutLeavesWholeBatchesOnly)
{
    std::vector<Rows> batches(3);
    for (std::size_t b = 0; b < batches.size(); ++b)
        for (int i = 0; i < 7; ++i)
            batches[b].push_back(row(std::string(1, static_cast<char>('P' + b)) + std::to_string(i),
                (i + static_cast<int>(b)) % 3 == 0 ? 90 * (i + 1) : 0));
    // The states a cut may leave: the start and each batch added to it.
    std::vector<Rows> states { kStart };
    for (const Rows& b : batches) {
        Rows next = states.back();
        next.insert(next.end(), b.begin(), b.end());
        states.push_back(next);
    }
    testsupport::TempDir source;
    ASSERT_NO_FATAL_FAILURE(makeTable(source.path() / "libros.dbf", kStart));
    const int cuts = cutEngineAtEveryOperation(
        source.path(),
        [&](const fs::path& folder) {
            auto t = Table::open(folder / "libros.dbf");
            bool going = t.ok();
            for (const Rows& b : batches) {
                going = going && (*t)->beginBatch().ok();
                for (const Row& r : b)
                    going = going && append(**t, r).ok();
                going = going && (*t)->commit().ok();
            }
            if (t.ok())
                (void)(*t)->close();
        },
        [&](const fs::path& folder, bool finished, TEST_PowerCut::Loss, const std::string& what) {
            SCOPED_TRACE(what);
            const fs::path path = folder / "libros.dbf";
            OpenOptions plain;
            plain.noIndex = true;
            auto t = Table::open(path, plain);
            ASSERT_TRUE(t.ok()) << t.status().toString();
            EXPECT_EQ((*t)->damage(), "");
            auto rows = readRows(**t);
            ASSERT_TRUE(rows.ok()) << rows.status().toString();
            EXPECT_NE(std::find(states.begin(), states.end(), *rows), states.end()) << ::testing::PrintToString(*rows);
            if (finished) {
                EXPECT_EQ(*rows, states.back());
            }
            ASSERT_OK((*t)->close());
            auto indexed = Table::open(path);
            if (indexed.ok()) {
                ASSERT_NO_FATAL_FAILURE(expectIndexSound(**indexed));
            } else {
                EXPECT_EQ(indexed.status().code(), Status::Code::corruption) << indexed.status().toString();
            }
        });
    EXPECT_GT(cuts, 10);
}
