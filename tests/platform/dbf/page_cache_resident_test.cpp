// What the table files' mappings keep resident: however long a walk through
// a file larger than the bound, in whatever order, the pages of the mapping
// in the process's resident memory stay within it (measured by the system,
// from /proc/self/smaps); caches that share the bound keep within it
// together, on one thread or two, without making stretches readable over
// and over when their files together overfill it; and bytes written while
// parts of the mapping are given back are read back intact, then and after
// the file is closed.
#include "dbf_test_helpers.h"

#include "platform/dbf/page_cache.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

using namespace dbf;
using namespace dbftest;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kStretch = PageCache::kStretch;
constexpr std::size_t kRecord = 732;

std::string pattern(std::size_t size, int salt)
{
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 131 + static_cast<std::size_t>(salt) * 17 + i / 4093) & 0xFF);
    return s;
}

// The resident bytes of every mapping of `file` in this process, as the
// system counts them; none where the system does not say.
std::optional<std::size_t> residentOfMappings(const fs::path& file)
{
    std::ifstream smaps("/proc/self/smaps");
    if (!smaps)
        return std::nullopt;
    const std::string wanted = fs::canonical(file).string();
    std::size_t total = 0;
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        if (line.rfind("Rss:", 0) == 0) {
            if (inside) {
                std::istringstream in(line.substr(4));
                std::size_t kb = 0;
                in >> kb;
                total += kb * 1024;
            }
        } else if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 16) {
            // A mapping's first line: its range, then its file's path.
            const std::size_t at = line.find('/');
            inside = at != std::string::npos && line.substr(at) == wanted;
        }
    }
    return total;
}

// The offsets of record-sized reads of a file of `size` bytes, in one order.
enum class Walk { forward, backward, scattered, scansBetweenScattered };

std::vector<std::uint64_t> walkOffsets(Walk walk, std::size_t size)
{
    const std::size_t records = size / kRecord;
    std::vector<std::uint64_t> offsets;
    std::mt19937 rng(5);
    for (std::size_t i = 0; i < records; ++i) {
        switch (walk) {
        case Walk::forward:
            offsets.push_back(i * kRecord);
            break;
        case Walk::backward:
            offsets.push_back((records - 1 - i) * kRecord);
            break;
        case Walk::scattered:
            offsets.push_back((rng() % records) * kRecord);
            break;
        case Walk::scansBetweenScattered:
            // A run of a few hundred records in order, then a jump.
            offsets.push_back(
                i % 600 < 300 ? (i / 600 * 7919 + i % 600) % records * kRecord : (rng() % records) * kRecord);
            break;
        }
    }
    return offsets;
}

TEST(PageCacheResident, ALongWalkKeepsTheMappingWithinItsBoundWhateverItsOrder)
{
    testsupport::TempDir dir;
    const fs::path path = dir.path() / "f";
    // Twelve times the bound, with a tail that fills no whole stretch.
    const std::size_t bound = 2 * kStretch;
    const std::string bytes = pattern(12 * bound + 5000, 1);
    writeBytes(path, bytes);
    auto file = File::open(path, Access::readOnly);
    ASSERT_TRUE(file.ok());
    if (!residentOfMappings(path))
        GTEST_SKIP() << "the system does not tell a mapping's resident memory";

    const struct {
        Walk walk;
        const char* name;
        bool readsTheMapping; // the walk is served from the mapping, not only from the file
    } cases[] = {
        { Walk::forward, "forward", true },
        { Walk::backward, "backward", true },
        { Walk::scattered, "scattered", false },
        { Walk::scansBetweenScattered, "scans between scattered reads", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageCache cache(4u << 20, true, PageCache::kDefaultMapWindow, std::make_shared<ResidentPool>(bound));
        std::size_t most = 0;
        std::size_t n = 0;
        for (std::uint64_t offset : walkOffsets(c.walk, bytes.size())) {
            ASSERT_EQ(readThrough(cache, *file, offset, kRecord), bytes.substr(offset, kRecord)) << "offset " << offset;
            if (++n % 97 == 0) {
                const std::size_t now = residentOfMappings(path).value_or(0);
                most = std::max(most, now);
                ASSERT_LE(now, bound) << "after " << n << " reads";
                ASSERT_LE(cache.residentLength(), bound);
            }
        }
        EXPECT_TRUE(cache.mapped());
        if (c.readsTheMapping) {
            EXPECT_GT(most, 0u) << "the walk never read the mapping";
        }
    }
}

TEST(PageCacheResident, AFileWithinTheBoundStaysReadableWhole)
{
    testsupport::TempDir dir;
    const fs::path path = dir.path() / "f";
    const std::string bytes = pattern(3 * kStretch + 100, 2);
    writeBytes(path, bytes);
    auto file = File::open(path, Access::readOnly);
    ASSERT_TRUE(file.ok());
    PageCache cache(4u << 20, true, PageCache::kDefaultMapWindow, std::make_shared<ResidentPool>(4 * kStretch));
    for (std::uint64_t offset : walkOffsets(Walk::scattered, bytes.size()))
        ASSERT_EQ(readThrough(cache, *file, offset, kRecord), bytes.substr(offset, kRecord));
    // Scattered reads alone made every stretch readable: none was given back.
    EXPECT_EQ(cache.residentLength(), 4 * kStretch);
    if (auto resident = residentOfMappings(path)) {
        EXPECT_GE(*resident, bytes.size() / 4096 * 4096);
    }
}

// Caches that share a pool keep, together, no more than its bound: a scan
// through one file gives back the stretches another left readable, whether
// the scans run one after another or at once on two threads, and a cache
// moved elsewhere (as a table's is) leaves nothing of it in the pool.
TEST(PageCacheResident, CachesSharingAPoolKeepTogetherWithinItsBound)
{
    testsupport::TempDir dir;
    const std::size_t bound = 3 * kStretch;
    const fs::path paths[] = { dir.path() / "a", dir.path() / "b" };
    const std::string bytes[] = { pattern(5 * kStretch + 999, 4), pattern(4 * kStretch + 5, 5) };
    for (int i = 0; i < 2; ++i)
        writeBytes(paths[i], bytes[i]);
    const auto residentOfBoth
        = [&] { return residentOfMappings(paths[0]).value_or(0) + residentOfMappings(paths[1]).value_or(0); };
    if (!residentOfMappings(paths[0]))
        GTEST_SKIP() << "the system does not tell a mapping's resident memory";
    const auto scan = [&](PageCache& cache, const File& file, int which) {
        for (std::uint64_t at = 0; at + kRecord <= bytes[which].size(); at += kRecord)
            if (readThrough(cache, file, at, kRecord) != bytes[which].substr(at, kRecord))
                return false;
        return true;
    };
    for (const bool together : { false, true }) {
        SCOPED_TRACE(together ? "at once" : "one after another");
        auto pool = std::make_shared<ResidentPool>(bound);
        auto a = File::open(paths[0], Access::readOnly);
        auto b = File::open(paths[1], Access::readOnly);
        ASSERT_TRUE(a.ok() && b.ok());
        PageCache first(64u << 10, true, PageCache::kDefaultMapWindow, pool);
        PageCache second(64u << 10, true, PageCache::kDefaultMapWindow, pool);
        for (int round = 0; round < 3; ++round) {
            if (together) {
                bool firstRight = false;
                std::thread other([&] { firstRight = scan(first, *a, 0); });
                EXPECT_TRUE(scan(second, *b, 1));
                other.join();
                EXPECT_TRUE(firstRight);
            } else {
                EXPECT_TRUE(scan(first, *a, 0));
                EXPECT_GT(first.residentLength(), 0u);
                EXPECT_TRUE(scan(second, *b, 1));
            }
            // A read racing the other thread's giving back of its stretch
            // takes pages again (a whole large folio where the system keeps
            // the file in them) and gives them back at once.
            EXPECT_LE(residentOfBoth(), bound);
            EXPECT_LE(pool->residentLength(), bound);
        }
        // Moved while its stretches are in the pool: the pool forgets them,
        // and the cache moved to reads on.
        PageCache moved(std::move(first));
        EXPECT_EQ(pool->residentLength(), second.residentLength());
        EXPECT_TRUE(scan(second, *b, 1));
        EXPECT_TRUE(scan(moved, *a, 0));
        EXPECT_LE(residentOfBoth(), bound);
    }
}

// Two files, each within the pool's bound but not both, read far and wide
// at once: their stretches are not made readable over and over (each time
// for a read or two), but the far reads go to the files.
TEST(PageCacheResident, FilesThatTogetherOverfillThePoolAreNotMadeReadableOverAndOver)
{
    testsupport::TempDir dir;
    const std::string bytes[] = { pattern(3 * kStretch, 6), pattern(3 * kStretch - 700, 7) };
    auto pool = std::make_shared<ResidentPool>(4 * kStretch);
    std::vector<File> files;
    std::vector<PageCache> caches;
    for (int i = 0; i < 2; ++i) {
        const fs::path path = dir.path() / std::to_string(i);
        writeBytes(path, bytes[i]);
        auto file = File::open(path, Access::readOnly);
        ASSERT_TRUE(file.ok());
        files.push_back(std::move(*file));
        caches.emplace_back(64u << 10, true, PageCache::kDefaultMapWindow, pool);
    }
    std::mt19937 rng(13);
    const int reads = 20000;
    for (int i = 0; i < reads; ++i) {
        const int which = i % 2;
        const std::uint64_t at = (rng() % (bytes[which].size() / kRecord)) * kRecord;
        ASSERT_EQ(readThrough(caches[which], files[which], at, kRecord), bytes[which].substr(at, kRecord));
    }
    // Each read made a stretch readable about once in three when stretches
    // were made readable whenever they were wanted.
    for (const PageCache& cache : caches)
        EXPECT_LT(cache.stretchesMadeReadable(), static_cast<std::uint64_t>(reads / 50));
    EXPECT_LE(pool->residentLength(), 4 * kStretch);
}

// Writes land in stretches given back, in stretches readable now, across
// the end of a stretch and past the end of the file, between walks that
// give stretches back; every read sees them, and so does the file.
TEST(PageCacheResident, BytesWrittenWhileStretchesAreGivenBackAreReadBackIntact)
{
    testsupport::TempDir dir;
    const fs::path path = dir.path() / "f";
    std::string model = pattern(10 * kStretch + 321, 3);
    writeBytes(path, model);
    {
        auto file = File::open(path, Access::readWrite);
        ASSERT_TRUE(file.ok());
        PageCache cache(64u << 10, true, PageCache::kDefaultMapWindow, std::make_shared<ResidentPool>(2 * kStretch));
        std::mt19937 rng(9);
        const auto write = [&](std::uint64_t at, const std::string& patch) {
            ASSERT_OK(file->writeAt(at, patch.data(), patch.size()));
            cache.written(at, patch.data(), patch.size());
            if (model.size() < at + patch.size())
                model.resize(at + patch.size(), '\0');
            model.replace(at, patch.size(), patch);
        };
        const auto scan = [&](std::uint64_t from, std::uint64_t to) {
            for (std::uint64_t at = from; at < std::min<std::uint64_t>(to, model.size()); at += kRecord)
                ASSERT_EQ(readThrough(cache, *file, at, kRecord), model.substr(at, kRecord)) << "offset " << at;
        };
        for (int round = 0; round < 6; ++round) {
            SCOPED_TRACE(round);
            // A scan through a part of the file: its stretches readable, the
            // ones before given back.
            const std::uint64_t from = (rng() % 8) * kStretch;
            scan(from, from + 3 * kStretch);
            // Written where the scan left stretches readable, where it gave
            // them back, across a stretch's end, and at the end of the file.
            write(from + 2 * kStretch + rng() % kStretch, std::string(kRecord, static_cast<char>('a' + round)));
            write(from + rng() % kStretch, std::string(kRecord, static_cast<char>('k' + round)));
            write((1 + rng() % 9) * kStretch - 300, std::string(kRecord, static_cast<char>('u' + round)));
            write(model.size(), std::string(3 * kRecord + 17, static_cast<char>('A' + round)));
            // Read back in scattered order, then whole in order.
            for (int i = 0; i < 2000; ++i) {
                const std::uint64_t at = rng() % model.size();
                ASSERT_EQ(readThrough(cache, *file, at, kRecord), model.substr(at, kRecord)) << "offset " << at;
            }
            scan(0, model.size());
        }
    }
    EXPECT_TRUE(readBytes(path) == model) << "the file differs from what was written";
}

} // namespace
