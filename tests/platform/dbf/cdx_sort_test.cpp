// The key sorter of tag builds: in memory and with runs spilled to a scratch
// file and merged, the entries come out in exactly std::sort's order, long
// shared beginnings and equal keys included.
#include "platform/dbf/key_sorter.h"

#include "dbf_test_helpers.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

namespace {

using Entry = std::pair<std::vector<std::uint8_t>, std::uint32_t>;

std::vector<Entry> sorted(std::vector<Entry> entries)
{
    std::sort(entries.begin(), entries.end(), dbftest::EntryLess {});
    return entries;
}

class Sorter : public ::testing::TestWithParam<std::size_t> { };

TEST_P(Sorter, GivesEntriesInKeyThenRecordOrder)
{
    const std::size_t keyLength = GetParam();
    std::mt19937 rng(static_cast<unsigned>(keyLength));
    std::vector<Entry> entries;
    // Keys in a few families with long common beginnings (as an author's
    // name before a title), some keys repeated under other record numbers.
    for (std::uint32_t r = 1; r <= 20000; ++r) {
        std::vector<std::uint8_t> key(keyLength, ' ');
        const unsigned family = rng() % 7;
        for (std::size_t i = 0; i < keyLength; ++i)
            key[i] = static_cast<std::uint8_t>(i < keyLength * 2 / 3 ? 'A' + family : 'A' + rng() % 3);
        entries.push_back({ key, r });
        if (r % 10 == 0)
            entries.push_back({ key, r + 100000 });
    }
    std::shuffle(entries.begin(), entries.end(), rng);
    for (const std::size_t budget : { std::size_t { 64 } << 20, std::size_t { 64 } << 10 }) {
        SCOPED_TRACE(budget);
        testsupport::TempDir dir;
        dbf::SortArena arena;
        dbf::KeySorter sorter(keyLength, budget, dir.str(), arena);
        for (const Entry& e : entries)
            ASSERT_TRUE(sorter.add(e.first.data(), e.second).ok());
        ASSERT_TRUE(sorter.finish().ok());
        // Each full batch went to a run; the last one stays in memory and is
        // merged with the runs from there.
        const std::size_t perBatch = budget / (keyLength + 4);
        EXPECT_EQ(sorter.runCount(), (entries.size() + perBatch - 1) / perBatch - 1);
        std::vector<Entry> out;
        const std::uint8_t* key = nullptr;
        std::uint32_t recno = 0;
        for (;;) {
            auto more = sorter.source().next(key, recno);
            ASSERT_TRUE(more.ok());
            if (!more.value())
                break;
            out.push_back({ std::vector<std::uint8_t>(key, key + keyLength), recno });
        }
        EXPECT_EQ(out, sorted(entries));
        // The scratch file was removed as soon as it was made.
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
}

// Sort memory of several large pages and a tail of small ones keeps what is
// written to it, through growth too.
TEST(SortMemory, LargeBlocksKeepTheirBytesThroughGrowth)
{
    dbf::SortArena arena;
    std::size_t written = 0;
    for (const std::size_t size : { std::size_t { 3000 }, (std::size_t { 5 } << 20) + 123, std::size_t { 9 } << 20 }) {
        arena.resize(size);
        for (std::size_t i = written; i < size; ++i)
            arena[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
        written = size;
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < size; ++i)
            wrong += arena[i] != static_cast<std::uint8_t>(i * 7 + i / 4096);
        EXPECT_EQ(wrong, 0u) << size;
    }
}

// Entries numbered 1..count with a key made from the number; then either
// the end or a failure.
class CountingSource : public dbf::cdx::EntrySource {
public:
    CountingSource(std::uint32_t count, bool failAtEnd)
        : count_(count)
        , failAtEnd_(failAtEnd)
    {
    }
    dbf::Result<bool> next(const std::uint8_t*& key, std::uint32_t& recno) override
    {
        if (given_ == count_) {
            if (failAtEnd_)
                return dbf::Status::ioError("run unreadable");
            return false;
        }
        ++given_;
        for (std::size_t i = 0; i < sizeof key_; ++i)
            key_[i] = static_cast<std::uint8_t>(given_ >> (8 * (i % 4)));
        key = key_;
        recno = given_;
        return true;
    }
    std::uint32_t given() const { return given_; }

private:
    std::uint32_t count_, given_ = 0;
    bool failAtEnd_;
    std::uint8_t key_[6] {};
};

TEST(ReadAhead, GivesEveryEntryInOrderThenTheEndOrTheFailure)
{
    for (const bool fail : { false, true })
        for (const std::uint32_t count : { 0u, 1u, 20000u, 65536u }) {
            SCOPED_TRACE(std::to_string(count) + (fail ? " failing" : ""));
            CountingSource inner(count, fail);
            dbf::ReadAhead ahead(inner, 6);
            const std::uint8_t* key = nullptr;
            std::uint32_t recno = 0;
            std::uint32_t seen = 0;
            dbf::Result<bool> more = false;
            while ((more = ahead.next(key, recno)).ok() && more.value()) {
                ++seen;
                ASSERT_EQ(recno, seen);
                ASSERT_EQ(key[5], static_cast<std::uint8_t>(seen >> 8));
            }
            EXPECT_EQ(seen, count);
            EXPECT_EQ(more.ok(), !fail);
            if (fail) {
                EXPECT_EQ(more.status().code(), dbf::Status::Code::ioError);
            }
        }
    // Left part way: the reader goes away without waiting for the rest.
    CountingSource endless(std::numeric_limits<std::uint32_t>::max(), false);
    {
        dbf::ReadAhead ahead(endless, 6);
        const std::uint8_t* key = nullptr;
        std::uint32_t recno = 0;
        ASSERT_TRUE(ahead.next(key, recno).ok());
        EXPECT_EQ(recno, 1u);
    }
    EXPECT_LT(endless.given(), 1000000u);
}

INSTANTIATE_TEST_SUITE_P(KeyLengths, Sorter, ::testing::Values(1, 8, 17, 40, 130),
    [](const ::testing::TestParamInfo<std::size_t>& p) { return "key" + std::to_string(p.param); });

} // namespace
