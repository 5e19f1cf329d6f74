// The table file's page cache: reads through it always give the file's
// bytes, whatever the order of the reads and however small the cache, after
// writes through the table and after the file grew behind it; and the walks
// that put off reading records see the records as written.
#include "dbf_test_helpers.h"

#include "platform/dbf/bulk.h"
#include "platform/dbf/page_cache.h"
#include "platform/dbf/table.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>

using namespace dbf;
using namespace dbftest;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPage = PageCache::kPageSize;

std::string pattern(std::size_t size, int salt)
{
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 31 + static_cast<std::size_t>(salt) * 7 + i / 251) & 0xFF);
    return s;
}

// Each cache test runs with the file mapped and with the pages of the
// cache's own (what a file system that cannot map files gets).
class PageCacheBothWays : public ::testing::TestWithParam<bool> { };
INSTANTIATE_TEST_SUITE_P(PageCache, PageCacheBothWays, ::testing::Values(true, false),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Mapped" : "Pages"; });

TEST_P(PageCacheBothWays, RandomReadsOfAFileMuchLongerThanTheCacheGiveItsBytes)
{
    testsupport::TempDir dir;
    const std::string bytes = pattern(40 * kPage + 123, 1);
    writeBytes(dir.path() / "f", bytes);
    auto file = File::open(dir.path() / "f", Access::readOnly);
    ASSERT_TRUE(file.ok());
    // Two pages of cache: nearly every read pushes pages out, and reads that
    // straddle pages must not lose one half to the other.
    for (std::size_t budget : { kPage * 2, kPage * 8 }) {
        PageCache cache(budget, GetParam());
        std::mt19937 rng(7);
        for (int i = 0; i < 3000; ++i) {
            const std::size_t size = 1 + rng() % (3 * kPage);
            const std::uint64_t offset = rng() % bytes.size();
            const std::string want = bytes.substr(offset, size);
            ASSERT_EQ(readThrough(cache, *file, offset, size), want) << "offset " << offset << " size " << size;
        }
        EXPECT_LE(cache.pageCount(), budget / kPage);
        EXPECT_EQ(cache.mapped(), GetParam());
    }
}

TEST_P(PageCacheBothWays, WritesAndGrowthAreSeenByLaterReads)
{
    testsupport::TempDir dir;
    const fs::path path = dir.path() / "f";
    writeBytes(path, pattern(kPage + 100, 2));
    auto file = File::open(path, Access::readWrite);
    ASSERT_TRUE(file.ok());
    PageCache cache(4 * kPage, GetParam());
    ASSERT_EQ(readThrough(cache, *file, 0, 3 * kPage), pattern(kPage + 100, 2)); // short: the end of the file

    // A write through the owner, across the page boundary.
    const std::string patch(300, 'w');
    ASSERT_OK(file->writeAt(kPage - 150, patch.data(), patch.size()));
    cache.written(kPage - 150, patch.data(), patch.size());
    std::string expected = pattern(kPage + 100, 2);
    expected.replace(kPage - 150, 300, patch);
    expected.resize(kPage + 150);
    EXPECT_EQ(readThrough(cache, *file, 0, 2 * kPage), expected);

    // The file grows through another handle: the cached short page is read
    // again rather than cut short.
    std::fstream grow(path, std::ios::binary | std::ios::in | std::ios::out);
    grow.seekp(static_cast<std::streamoff>(kPage + 150));
    const std::string more(2 * kPage, 'g');
    grow.write(more.data(), static_cast<std::streamsize>(more.size()));
    grow.close();
    EXPECT_EQ(readThrough(cache, *file, kPage + 100, 100), expected.substr(kPage + 100) + std::string(50, 'g'));
    EXPECT_EQ(readThrough(cache, *file, 3 * kPage, 200), std::string(150, 'g'));

    // A write that leaves a gap after a cached short page: the gap is read
    // from the file, never made up.
    cache.clear();
    ASSERT_EQ(readThrough(cache, *file, 3 * kPage + 100, 50).size(), 50u);
    const std::string tail(10, 't');
    ASSERT_OK(file->writeAt(3 * kPage + 500, tail.data(), tail.size()));
    cache.written(3 * kPage + 500, tail.data(), tail.size());
    EXPECT_EQ(readThrough(cache, *file, 3 * kPage + 140, 370), std::string(10, 'g') + std::string(350, '\0') + tail);

    // Growth far past what was mapped (the mapping leaves room for 16 MB
    // more at least): the bytes beyond are read, not made up or faulted on.
    const std::string far(4 * kPage, 'f');
    const std::uint64_t farAt = std::uint64_t { 40 } << 20;
    ASSERT_OK(file->writeAt(farAt, far.data(), far.size()));
    cache.written(farAt, far.data(), far.size());
    EXPECT_EQ(readThrough(cache, *file, farAt - 10, 4 * kPage + 100), std::string(10, '\0') + far);
    EXPECT_EQ(readThrough(cache, *file, 3 * kPage + 500, 10), tail);
}

// A file longer than the mapping's window: only the window is mapped, and
// reads past it, or across its end, come from the pages, also after writes
// on both sides of the end and after the file grew.
TEST(PageCache, AFileLongerThanTheWindowIsMappedNoFurtherAndReadWhole)
{
    testsupport::TempDir dir;
    const fs::path path = dir.path() / "f";
    std::string bytes = pattern(24 * kPage + 77, 6);
    writeBytes(path, bytes);
    auto file = File::open(path, Access::readWrite);
    ASSERT_TRUE(file.ok());
    const std::size_t window = 8 * kPage + 100; // taken as eight pages
    PageCache cache(2 * kPage, true, window);
    std::mt19937 rng(11);
    for (int i = 0; i < 2000; ++i) {
        // Half of the reads near the window's end, so that many straddle it.
        const std::uint64_t offset = i % 2 ? 8 * kPage - 1500 + rng() % 3000 : rng() % bytes.size();
        const std::size_t size = 1 + rng() % (2 * kPage);
        ASSERT_EQ(readThrough(cache, *file, offset, size), bytes.substr(offset, size)) << "offset " << offset;
        if (i == 500) {
            // Written across the window's end, through the owner.
            const std::string patch(600, 'p');
            ASSERT_OK(file->writeAt(8 * kPage - 300, patch.data(), patch.size()));
            cache.written(8 * kPage - 300, patch.data(), patch.size());
            bytes.replace(8 * kPage - 300, patch.size(), patch);
        }
        if (i == 1000) {
            const std::string more(3 * kPage, 'm');
            ASSERT_OK(file->writeAt(bytes.size(), more.data(), more.size()));
            cache.written(bytes.size(), more.data(), more.size());
            bytes += more;
        }
    }
    EXPECT_TRUE(cache.mapped());
    EXPECT_EQ(cache.mappedLength(), 8 * kPage);
    EXPECT_LE(cache.pageCount(), 2u);
}

// A mapping outlives nothing it must not: closing the file releases its lock
// while the cache still maps it, and a cache cleared after the file was
// replaced reads the new file.
TEST(PageCache, AMappedFileClosedIsFreeForTheNextOpenAndAReplacedOneIsReadAfresh)
{
    testsupport::TempDir dir;
    const fs::path path = dir.path() / "f";
    writeBytes(path, pattern(3 * kPage, 4));
    PageCache cache;
    {
        auto file = File::open(path, Access::readWrite);
        ASSERT_TRUE(file.ok());
        ASSERT_EQ(readThrough(cache, *file, 10, 100), pattern(3 * kPage, 4).substr(10, 100));
        ASSERT_TRUE(cache.mapped());
    }
    auto again = File::open(path, Access::readWrite);
    ASSERT_TRUE(again.ok()) << again.status().toString();
    again->close();

    writeBytes(dir.path() / "g", pattern(2 * kPage, 5));
    fs::rename(dir.path() / "g", path);
    auto replaced = File::open(path, Access::readOnly);
    ASSERT_TRUE(replaced.ok());
    cache.clear();
    EXPECT_EQ(readThrough(cache, *replaced, 0, 3 * kPage), pattern(2 * kPage, 5));
}

// A table whose file is longer than the page cache, changed through the
// table and walked in key order reading every record.
TEST(TableReads, KeyOrderWalksSeeEveryWriteOfATableLongerThanTheCache)
{
    testsupport::TempDir dir;
    const fs::path path = dir.path() / "big.dbf";
    ASSERT_OK(createTable(path,
        { { "CLAVE", FieldType::character, 8, 0 }, { "RELLENO", FieldType::character, 250, 0 },
            { "R2", FieldType::character, 250, 0 }, { "R3", FieldType::character, 250, 0 },
            { "R4", FieldType::character, 250, 0 } }));
    auto opened = Table::open(path);
    ASSERT_TRUE(opened.ok());
    Table& t = **opened;
    constexpr int kRecords = 6000; // about 6 MB: more than the cache holds
    std::map<std::string, std::uint32_t> model; // key -> recno
    std::mt19937 rng(3);
    for (int i = 1; i <= kRecords; ++i) {
        char key[16];
        std::snprintf(
            key, sizeof key, "%08u", static_cast<unsigned>(rng() % 90000000u + 10000000u) + static_cast<unsigned>(i));
        ASSERT_OK(t.appendBlank());
        ASSERT_OK(t.putText("CLAVE", key));
        ASSERT_OK(t.putText("RELLENO", std::string(key) + "-fill"));
        model[key] = static_cast<std::uint32_t>(i);
    }
    ASSERT_OK(t.createTag({ "CLAVE", "CLAVE", "! deleted()", false }));
    ASSERT_OK(t.selectOrder("clave"));
    // Read everything once so that the cache holds stale candidates, then
    // change records scattered over the file: new keys, new text, deletions.
    for (expectOk(t.goTop()); !t.eof(); expectOk(t.skip(1)))
        ASSERT_EQ(t.text("RELLENO").substr(0, 8), t.text("CLAVE"));
    std::vector<std::pair<std::string, std::uint32_t>> all(model.begin(), model.end());
    for (int i = 0; i < 400; ++i) {
        const auto& [key, recno] = all[rng() % all.size()];
        if (!model.count(key))
            continue;
        ASSERT_OK(t.goTo(recno));
        model.erase(key);
        if (i % 4 == 0) {
            ASSERT_OK(t.deleteRecord());
            continue;
        }
        const std::string fresh = "Z" + key.substr(1);
        ASSERT_OK(t.putText("CLAVE", fresh));
        ASSERT_OK(t.putText("RELLENO", fresh + "-new"));
        model[fresh] = recno;
    }
    ASSERT_OK(t.commit());
    auto it = model.begin();
    for (expectOk(t.goTop()); !t.eof(); expectOk(t.skip(1)), ++it) {
        ASSERT_NE(it, model.end());
        ASSERT_EQ(t.recno(), it->second);
        ASSERT_FALSE(t.deleted());
        ASSERT_EQ(t.text("CLAVE"), it->first);
        ASSERT_EQ(t.text("RELLENO").substr(0, 9), it->first + "-");
    }
    EXPECT_EQ(it, model.end());
    // Seeks land on records whose fields are read afresh.
    for (const auto& [key, recno] : model) {
        auto found = t.seek(key);
        ASSERT_TRUE(found.ok() && *found) << key;
        ASSERT_EQ(t.recno(), recno);
        ASSERT_EQ(t.text("CLAVE"), key);
    }
    ASSERT_OK(t.close());
}

// The walk reads a record only when it must to know whether to stop on it:
// a tag that holds deleted records (with deleted records hidden) or a filter
// still hide what they must.
TEST(TableReads, WalksThatMustLookAtRecordsStillHideThem)
{
    testsupport::TempDir dir;
    const fs::path path = dir.path() / "w.dbf";
    ASSERT_OK(createTable(path, { { "NOMBRE", FieldType::character, 10, 0 } }));
    auto opened = Table::open(path);
    ASSERT_TRUE(opened.ok());
    Table& t = **opened;
    const char* names[] = { "d", "b", "e", "a", "c" };
    for (const char* n : names) {
        ASSERT_OK(t.appendBlank());
        ASSERT_OK(t.putText("NOMBRE", n));
    }
    ASSERT_OK(t.goTo(2)); // "b"
    ASSERT_OK(t.deleteRecord());
    ASSERT_OK(t.createTag({ "TODOS", "NOMBRE", "", false })); // holds deleted records
    ASSERT_OK(t.createTag({ "VIVOS", "NOMBRE", "! deleted()", false }));
    const auto walk = [&]() {
        std::string seen;
        for (expectOk(t.goTop()); !t.eof(); expectOk(t.skip(1)))
            seen += std::string(t.text("NOMBRE").substr(0, 1));
        return seen;
    };
    struct Case {
        const char* order;
        bool deletedHidden;
        bool filter;
        const char* expected;
    };
    const Case cases[] = {
        { "todos", true, false, "acde" },
        { "todos", false, false, "abcde" },
        { "vivos", true, false, "acde" },
        { "vivos", false, false, "acde" },
        { "vivos", true, true, "ae" },
        { "todos", false, true, "abe" },
    };
    for (const Case& c : cases) {
        ASSERT_OK(t.selectOrder(c.order));
        t.setDeletedHidden(c.deletedHidden);
        if (c.filter)
            t.setFilter([](const Table& tb) { return tb.text("NOMBRE")[0] != 'c' && tb.text("NOMBRE")[0] != 'd'; });
        else
            t.clearFilter();
        EXPECT_EQ(walk(), c.expected) << c.order << " hidden " << c.deletedHidden << " filter " << c.filter;
    }
    ASSERT_OK(t.close());
}

} // namespace
