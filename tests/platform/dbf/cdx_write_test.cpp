// Writing indexes: tags built by this engine over the fixture tables walk in
// the order the other engine listed, and, filled to the brim as that engine
// fills them, their pages are the pages it wrote for the same data (so
// other engines read ours as we read theirs); left to itself a build leaves
// a tenth of each leaf free for the keys changes add later.
#include "platform/dbf/cdx_format.h"
#include "platform/dbf/cdx_index.h"

#include "cdx_test_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using dbf::cdx::kPageSize;

std::filesystem::path fixture(const std::string& name) { return testsupport::fixturesDir() / "xbase" / name; }

std::string readFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The pages of a tag from its root down, level by level, each with its
// sibling pointers and children blanked (offsets differ between files).
std::vector<std::string> treePages(const std::string& file, std::uint32_t headerOffset, std::uint16_t keyLength)
{
    std::vector<std::string> pages;
    auto u32 = [&](std::size_t o) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(file[o])
            | static_cast<unsigned char>(file[o + 1]) << 8 | static_cast<unsigned char>(file[o + 2]) << 16
            | static_cast<std::uint32_t>(static_cast<unsigned char>(file[o + 3])) << 24);
    };
    std::vector<std::uint32_t> level { u32(headerOffset) };
    while (!level.empty()) {
        std::vector<std::uint32_t> below;
        for (std::uint32_t off : level) {
            std::string page = file.substr(off, kPageSize);
            const bool leaf = page[0] & 2;
            const std::size_t count = static_cast<unsigned char>(page[2]) | static_cast<unsigned char>(page[3]) << 8;
            if (!leaf) {
                for (std::size_t i = 0; i < count; ++i) {
                    const std::size_t e = 12 + i * (keyLength + 8u) + keyLength + 4;
                    below.push_back(static_cast<std::uint32_t>(static_cast<unsigned char>(page[e])) << 24
                        | static_cast<std::uint32_t>(static_cast<unsigned char>(page[e + 1])) << 16
                        | static_cast<std::uint32_t>(static_cast<unsigned char>(page[e + 2])) << 8
                        | static_cast<unsigned char>(page[e + 3]));
                    std::fill(page.begin() + static_cast<std::ptrdiff_t>(e),
                        page.begin() + static_cast<std::ptrdiff_t>(e + 4), '\0');
                }
            }
            std::fill(page.begin() + 4, page.begin() + 12, '\0');
            pages.push_back(page);
        }
        level.swap(below);
    }
    return pages;
}

struct Build {
    std::string base;
    std::size_t sortBudget; // small budgets make the builds sort in runs
    bool together = false; // every tag in one pass over the records
};

// Builds fill their leaves to the brim while it stands.
class FullLeaves {
public:
    FullLeaves()
        : before_(dbf::cdx::setBuiltLeafSpace(dbf::cdx::kLeafSpace))
    {
    }
    ~FullLeaves() { dbf::cdx::setBuiltLeafSpace(before_); }
    FullLeaves(const FullLeaves&) = delete;
    FullLeaves& operator=(const FullLeaves&) = delete;

private:
    std::uint32_t before_;
};

class WrittenIndex : public ::testing::TestWithParam<Build> { };

TEST_P(WrittenIndex, TagsBuiltHereMatchTheOtherEnginesFiles)
{
    const std::string base = GetParam().base;
    dbf::IndexOptions options;
    options.sortBudget = GetParam().sortBudget;
    const auto table = cdxtest::readRawTable(fixture(base + ".dbf"));
    const auto orders = cdxtest::readOrders(fixture(base + ".orders.txt"));
    cdxtest::RawRecord layout(table);
    cdxtest::RawSource source(table);
    auto theirs = dbf::CdxIndex::open(fixture(base + ".cdx").string(), layout, false);
    ASSERT_TRUE(theirs.ok()) << theirs.status().message();

    testsupport::TempDir dir;
    const std::string path = (dir / (base + ".cdx")).string();
    {
        const FullLeaves asTheyFill;
        auto ours = dbf::CdxIndex::create(path, layout, options);
        ASSERT_TRUE(ours.ok()) << ours.status().message();
        if (GetParam().together) {
            const dbf::Status made = ours.value()->createTags(theirs.value()->specs(), source);
            ASSERT_TRUE(made.ok()) << made.message();
        } else {
            for (const dbf::TagSpec& tagSpec : theirs.value()->specs()) {
                auto tag = ours.value()->createTag(tagSpec, source);
                ASSERT_TRUE(tag.ok()) << tag.status().message();
            }
        }
    }
    auto reopened = dbf::CdxIndex::open(path, layout, false);
    ASSERT_TRUE(reopened.ok()) << reopened.status().message();
    const std::string theirBytes = readFile(fixture(base + ".cdx"));
    const std::string ourBytes = readFile(path);
    ASSERT_EQ(reopened.value()->tagCount(), theirs.value()->tagCount());
    for (std::size_t i = 0; i < reopened.value()->tagCount(); ++i) {
        dbf::CdxTag& ours = reopened.value()->tag(i);
        dbf::CdxTag& other = theirs.value()->tag(i);
        SCOPED_TRACE(ours.name());
        ASSERT_EQ(ours.name(), other.name());
        // The walk.
        EXPECT_EQ(cdxtest::walkTag(ours), orders.at(ours.name()).recnos);
        EXPECT_TRUE(ours.tree().verify({}).ok());
        // The header: everything but the root and the free list.
        const std::uint32_t ho = ours.tree().headerOffset(), th = other.tree().headerOffset();
        EXPECT_EQ(ourBytes.substr(ho + 8, 1016), theirBytes.substr(th + 8, 1016));
        // The nodes, page by page.
        const auto ourPages = treePages(ourBytes, ho, ours.keyLength());
        const auto theirPages = treePages(theirBytes, th, other.keyLength());
        ASSERT_EQ(ourPages.size(), theirPages.size());
        for (std::size_t p = 0; p < ourPages.size(); ++p)
            EXPECT_EQ(ourPages[p], theirPages[p]) << "page " << p;
    }
}

// Left to itself, a build leaves room in every leaf: a tenth of its space
// at least (the leaf was closed when the next key would have filled more),
// so that a key added later lands in it without splitting it.
TEST(BuiltLeaves, LeaveATenthOfTheirSpaceFreeForLaterKeys)
{
    const auto table = cdxtest::readRawTable(fixture("mixed.dbf"));
    cdxtest::RawRecord layout(table);
    cdxtest::RawSource source(table);
    auto theirs = dbf::CdxIndex::open(fixture("mixed.cdx").string(), layout, false);
    ASSERT_TRUE(theirs.ok()) << theirs.status().message();
    testsupport::TempDir dir;
    const std::string path = (dir / "mixed.cdx").string();
    {
        auto ours = dbf::CdxIndex::create(path, layout, dbf::IndexOptions {});
        ASSERT_TRUE(ours.ok()) << ours.status().message();
        ASSERT_TRUE(ours.value()->createTags(theirs.value()->specs(), source).ok());
    }
    auto reopened = dbf::CdxIndex::open(path, layout, false);
    ASSERT_TRUE(reopened.ok()) << reopened.status().message();
    const std::string bytes = readFile(path);
    std::size_t leaves = 0;
    for (std::size_t i = 0; i < reopened.value()->tagCount(); ++i) {
        dbf::CdxTag& tag = reopened.value()->tag(i);
        SCOPED_TRACE(tag.name());
        EXPECT_EQ(cdxtest::walkTag(tag), cdxtest::walkTag(theirs.value()->tag(i)));
        const auto pages = treePages(bytes, tag.tree().headerOffset(), tag.keyLength());
        for (const std::string& page : pages) {
            if (!(page[0] & 2))
                continue; // interior
            ++leaves;
            const unsigned freeBytes = static_cast<unsigned char>(page[12]) | static_cast<unsigned char>(page[13]) << 8;
            EXPECT_GE(freeBytes, dbf::cdx::kLeafSpace / 10);
        }
        // A tag of many leaves, as the other engine's file has for it.
        EXPECT_GE(pages.size(),
            treePages(readFile(fixture("mixed.cdx")), theirs.value()->tag(i).tree().headerOffset(),
                theirs.value()->tag(i).keyLength())
                .size());
    }
    EXPECT_GT(leaves, 10u);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, WrittenIndex,
    ::testing::Values(Build { "collate", 32u << 20 }, Build { "mixed", 32u << 20 }, Build { "mixed", 64u << 10 },
        Build { "mixed", 32u << 20, true }, Build { "mixed", 64u << 10, true }),
    [](const ::testing::TestParamInfo<Build>& p) {
        return p.param.base + (p.param.sortBudget < (1u << 20) ? "InRuns" : "") + (p.param.together ? "OnePass" : "");
    });

TEST(OnePassBuild, ABadSpecChangesNothingAndAStopLeavesEveryTagWithTheRecordsSeen)
{
    const auto table = cdxtest::readRawTable(fixture("mixed.dbf"));
    const auto orders = cdxtest::readOrders(fixture("mixed.orders.txt"));
    cdxtest::RawRecord layout(table);
    cdxtest::RawSource source(table);
    auto theirs = dbf::CdxIndex::open(fixture("mixed.cdx").string(), layout, false);
    ASSERT_TRUE(theirs.ok()) << theirs.status().message();
    const std::vector<dbf::TagSpec> specs = theirs.value()->specs();
    ASSERT_GE(specs.size(), 2u);

    testsupport::TempDir dir;
    auto index = dbf::CdxIndex::create((dir / "t.cdx").string(), layout);
    ASSERT_TRUE(index.ok()) << index.status().message();
    dbf::CdxIndex& ours = *index.value();

    // Refused before anything is written: a bad expression (named in the
    // message) or one name twice, even beside good specs.
    const dbf::Status bad = ours.createTags({ specs[0], { "MALA", "upper(", "", false } }, source);
    EXPECT_EQ(bad.code(), dbf::Status::Code::invalidArgument);
    EXPECT_NE(bad.message().find("upper("), std::string::npos) << bad.message();
    EXPECT_EQ(ours.createTags({ specs[0], specs[0] }, source).code(), dbf::Status::Code::invalidArgument);
    EXPECT_EQ(ours.tagCount(), 0u);

    // The action runs once per record, and stopping it stops every tag at
    // the same record: each then holds, in its order, the records seen.
    constexpr std::uint32_t kSeen = 3;
    std::vector<std::uint32_t> calls;
    bool stopped = false;
    const dbf::Status made = ours.createTags(
        specs, source,
        [&](std::uint32_t recno) {
            calls.push_back(recno);
            return recno < kSeen;
        },
        &stopped);
    ASSERT_TRUE(made.ok()) << made.message();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(calls, (std::vector<std::uint32_t> { 1, 2, 3 }));
    ASSERT_EQ(ours.tagCount(), specs.size());
    for (std::size_t i = 0; i < specs.size(); ++i) {
        dbf::CdxTag& tag = ours.tag(i);
        SCOPED_TRACE(tag.name());
        std::vector<std::uint32_t> expected;
        for (std::uint32_t r : orders.at(tag.name()).recnos)
            if (r <= kSeen)
                expected.push_back(r);
        EXPECT_EQ(cdxtest::walkTag(tag), expected);
    }

    // Built again over every record, in place: the full orders.
    ASSERT_TRUE(ours.createTags(specs, source).ok());
    ASSERT_EQ(ours.tagCount(), specs.size());
    for (std::size_t i = 0; i < specs.size(); ++i)
        EXPECT_EQ(cdxtest::walkTag(ours.tag(i)), orders.at(ours.tag(i).name()).recnos) << ours.tag(i).name();
}

// An index that was being changed when its process stopped (a change begun
// and not ended) is refused on its next opening: it may miss changes that
// never reached the disk. One whose change was flushed opens with the change
// in it, though its process never closed it.
TEST(WrittenIndexDurability, AnIndexLeftChangingByAStoppedProcessIsRefused)
{
    const auto table = cdxtest::readRawTable(fixture("mixed.dbf"));
    testsupport::TempDir dir;
    const auto path = testsupport::copyFixture("xbase/mixed.cdx", dir.path());
    cdxtest::RawRecord record(table);
    const auto changeInAChild = [&](bool flush) {
        const pid_t child = fork();
        if (child == 0) {
            auto index = dbf::CdxIndex::open(path.string(), record, true);
            if (!index.ok())
                _exit(2);
            record.go(5);
            const auto before = index.value()->snapshot(record);
            cdxtest::RawTable changed = table;
            changed.records[4].replace(2, 5, "ZZZZZ"); // a new name for record 5
            cdxtest::RawRecord after(changed, 5);
            if (!flush && !index.value()->beginChange().ok())
                _exit(3);
            if (!index.value()->update(5, &before, index.value()->snapshot(after)).ok())
                _exit(3);
            if (!index.value()->syncChanges().ok() || (flush && !index.value()->flush().ok()))
                _exit(4);
            _exit(0); // no destructors: as if the process stopped here
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    ASSERT_EQ(changeInAChild(false), 0);
    {
        auto index = dbf::CdxIndex::open(path.string(), record, false);
        ASSERT_FALSE(index.ok());
        EXPECT_EQ(index.status().code(), dbf::Status::Code::corruption);
        EXPECT_NE(index.status().message().find("rebuild the indexes"), std::string::npos);
    }
    // The same change, flushed this time.
    testsupport::copyFixture("xbase/mixed.cdx", dir.path());
    ASSERT_EQ(changeInAChild(true), 0);
    auto index = dbf::CdxIndex::open(path.string(), record, false);
    ASSERT_TRUE(index.ok()) << index.status().message();
    dbf::CdxTag& nombre = index.value()->tag(0);
    dbf::cdx::Cursor last;
    ASSERT_TRUE(nombre.tree().last(last).ok());
    EXPECT_EQ(last.recno, 5u); // "ZZZZZ..." sorts last
    EXPECT_TRUE(nombre.tree().verify({}).ok());
}

} // namespace
