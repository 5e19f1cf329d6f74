// The pages of a CDX file between memory and the disk: changed nodes pushed
// out of a small decoded cache are held as page images and read back from
// there (by lookups and by counts) before they reach the disk; what a flush
// writes depends on the durability; close() writes everything; a neighbour
// whose sibling pointer disagrees is reported, never changed; the "being
// changed" mark says a change is under way only while one is, lasts
// between changes, and leaves the disk once the file stands unchanged.
#include "platform/dbf/cdx_tree.h"

#include "dbf_test_helpers.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <thread>

namespace {

using namespace dbf::cdx;
using Entry = std::pair<std::vector<std::uint8_t>, std::uint32_t>;

const KeyFormat kFormat { 24, true, ' ' };

PageStore& store()
{
    static PageStore pages(64 * 1024);
    return pages;
}

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> keyOf(std::uint32_t n)
{
    // Shared beginnings and trailing blanks, as titles have.
    std::vector<std::uint8_t> k(kFormat.length, ' ');
    const std::string text = "TITLE " + std::to_string(n % 7) + " " + std::to_string(n * 2654435761u % 100000);
    std::memcpy(k.data(), text.data(), std::min(text.size(), k.size()));
    return k;
}

// A file with one tag, built from entries 1..count and closed, then opened
// again with the given options.
struct OneTag {
    testsupport::TempDir dir;
    std::string path = (dir / "t.cdx").string();
    std::uint32_t header = 0;
    std::unique_ptr<File> file;
    std::unique_ptr<Tree> tree;
    std::set<Entry, dbftest::EntryLess> model;

    OneTag(std::uint32_t count, const FileOptions& options)
    {
        {
            auto f = File::create(path, FileOptions { 64 * 1024, &store(), Durability::onCommit });
            EXPECT_TRUE(f.ok());
            header = f.value()->appendPages(2);
            Tree t(*f.value(), header, kFormat);
            Header h;
            h.keyLength = kFormat.length;
            EXPECT_TRUE(t.setHeader(h).ok());
            for (std::uint32_t r = 1; r <= count; ++r)
                model.insert({ keyOf(r), r });
            struct Source : EntrySource {
                std::set<Entry, dbftest::EntryLess>::const_iterator at, end;
                dbf::Result<bool> next(const std::uint8_t*& key, std::uint32_t& recno) override
                {
                    if (at == end)
                        return false;
                    key = at->first.data();
                    recno = at->second;
                    ++at;
                    return true;
                }
            } source;
            source.at = model.begin();
            source.end = model.end();
            EXPECT_TRUE(t.build(source, 1000000).ok());
            EXPECT_TRUE(f.value()->close().ok());
        }
        auto f = File::open(path, true, options);
        EXPECT_TRUE(f.ok()) << f.status().message();
        file = std::move(f.value());
        tree = std::make_unique<Tree>(*file, header, kFormat);
        EXPECT_TRUE(tree->open().ok());
    }

    void insert(std::uint32_t from, std::uint32_t to)
    {
        for (std::uint32_t r = from; r <= to; ++r) {
            const auto k = keyOf(r);
            const dbf::Status s = tree->insert(k.data(), r);
            ASSERT_TRUE(s.ok()) << s.message();
            model.insert({ k, r });
        }
    }
};

// Walks a tree (through the file given) and compares it with the model;
// a fresh Tree object counts from the pages, not from counts kept in memory.
void expectHolds(File& file, std::uint32_t header, const std::set<Entry, dbftest::EntryLess>& model)
{
    Tree tree(file, header, kFormat);
    ASSERT_TRUE(tree.open().ok());
    auto size = tree.size();
    ASSERT_TRUE(size.ok()) << size.status().message();
    EXPECT_EQ(size.value(), model.size());
    std::vector<Entry> walked;
    const dbf::Status s = tree.verify([&](const std::uint8_t* key, std::uint32_t recno) {
        walked.push_back({ std::vector<std::uint8_t>(key, key + kFormat.length), recno });
    });
    ASSERT_TRUE(s.ok()) << s.message();
    EXPECT_TRUE(walked == std::vector<Entry>(model.begin(), model.end()));
}

// The file as the disk now holds it, opened read-only through a copy (the
// open File holds its lock, which refuses a second open).
dbf::Result<std::unique_ptr<File>> openCopy(const std::string& path, bool clearMark = false)
{
    const std::string copy = path + ".copy";
    std::string bytes = fileBytes(path);
    if (clearMark)
        std::memset(bytes.data() + kChangingMarkOffset, 0, sizeof kChangingMark);
    std::ofstream(copy, std::ios::binary | std::ios::trunc) << bytes;
    return File::open(copy, false, FileOptions { 64 * 1024, nullptr, Durability::none });
}

// A change under way, or one a power cut may have cut short: what makes
// an open refuse the file.
bool marked(const std::string& bytes) { return cutShort(reinterpret_cast<const std::uint8_t*>(bytes.data())); }

// The mark itself on the disk, whatever it says.
bool markOnDisk(const std::string& bytes)
{
    return bytes.compare(kChangingMarkOffset, sizeof kChangingMark, std::string(kChangingMark, sizeof kChangingMark))
        == 0;
}

// The bytes with the mark and what stands beside it blanked.
std::string withoutMark(std::string bytes)
{
    std::memset(bytes.data() + kMarkBootOffset, 0, kChangingMarkOffset + sizeof kChangingMark - kMarkBootOffset);
    return bytes;
}

// As if the machine had started again: what the process wrote unsynced may
// be lost, and a mark left by this boot is no longer its own.
void newBoot()
{
    testsupport::TempDir off;
    dbf::TEST_PowerCut::start(off.path(), 0);
    dbf::TEST_PowerCut::powerLoss(dbf::TEST_PowerCut::Loss::keepAll);
}

// With a decoded cache and held pages far smaller than the changes, nodes go
// from the cache to held pages to the disk many times over; at every point
// the tree reads back what it wrote. A flush leaves every change on the
// disk, whatever the durability, and no mark.
TEST(CdxFilePages, ChangesHeldInMemoryReadBackAndReachTheDiskAtAFlush)
{
    for (const Durability durability : { Durability::onCommit, Durability::everyFlush, Durability::none }) {
        SCOPED_TRACE(static_cast<int>(durability));
        FileOptions small { 64 * 1024, &store(), durability, 64 * 1024 };
        OneTag tag(600, small);
        tag.insert(601, 3000); // far beyond both budgets
        ASSERT_TRUE(tag.file->flush().ok());
        expectHolds(*tag.file, tag.header, tag.model);
        EXPECT_FALSE(marked(fileBytes(tag.path)));
        auto second = openCopy(tag.path);
        ASSERT_TRUE(second.ok()) << second.status().message();
        expectHolds(*second.value(), tag.header, tag.model);
        ASSERT_TRUE(tag.file->close().ok());
        auto reopened = openCopy(tag.path);
        ASSERT_TRUE(reopened.ok()) << reopened.status().message();
        expectHolds(*reopened.value(), tag.header, tag.model);
    }
}

// Under onCommit a change begun with beginChange() is marked on the disk
// until endChange(): syncChanges() puts every changed page there (a copy
// read without heeding the mark holds every key), endChange() removes the
// mark and writes nothing else. Only the changed pages are written.
TEST(CdxFilePages, UnderOnCommitTheMarkCoversAChangeUntilItsEnd)
{
    OneTag tag(2000, FileOptions {});
    const std::string before = fileBytes(tag.path);
    ASSERT_FALSE(marked(before));
    ASSERT_TRUE(tag.file->beginChange().ok());
    ASSERT_TRUE(marked(fileBytes(tag.path)));
    tag.insert(2001, 2003);
    ASSERT_TRUE(tag.file->syncChanges().ok());
    std::string synced = fileBytes(tag.path);
    ASSERT_TRUE(marked(synced));
    // A flush while the change is held keeps the mark too.
    ASSERT_TRUE(tag.file->flush().ok());
    ASSERT_TRUE(marked(fileBytes(tag.path)));
    {
        auto read = openCopy(tag.path, true);
        ASSERT_TRUE(read.ok()) << read.status().message();
        expectHolds(*read.value(), tag.header, tag.model);
    }
    ASSERT_TRUE(tag.file->endChange().ok());
    const std::string ended = fileBytes(tag.path);
    EXPECT_FALSE(marked(ended));
    EXPECT_TRUE(withoutMark(ended) == withoutMark(synced)) << "ending the change wrote more than the mark";
    // Three keys change a leaf or two (and their parents when one splits);
    // the file's other pages stay as they were.
    ASSERT_EQ(ended.size(), before.size());
    std::size_t changedPages = 0;
    for (std::size_t at = 0; at < ended.size(); at += kPageSize)
        changedPages += ended.compare(at, kPageSize, before, at, kPageSize) != 0;
    EXPECT_GE(changedPages, 1u);
    EXPECT_LE(changedPages, 6u);
    EXPECT_GT(ended.size() / kPageSize, 20u);

    // A change not begun from outside is synced and unmarked by a flush.
    tag.insert(2004, 2010);
    ASSERT_TRUE(tag.file->flush().ok());
    EXPECT_FALSE(marked(fileBytes(tag.path)));
    auto reopened = openCopy(tag.path);
    ASSERT_TRUE(reopened.ok()) << reopened.status().message();
    expectHolds(*reopened.value(), tag.header, tag.model);
}

// Between two changes of a run the mark stays on the disk, so that the next
// change need not sync it again: a process of the same boot (one that
// outlived a killed writer) opens the file, a new boot refuses it. Once the
// file has stood unchanged a moment the mark leaves the disk, synced, and
// the next change puts it back; close() takes it off too.
TEST(CdxFilePages, TheMarkLastsBetweenChangesAndLeavesTheDiskWhenTheFileStandsStill)
{
    if (!dbf::currentBoot())
        GTEST_SKIP() << "the system does not tell its boot";
    OneTag tag(2000, FileOptions {});
    const auto change = [&](std::uint32_t from, std::uint32_t to) {
        ASSERT_TRUE(tag.file->beginChange().ok());
        tag.insert(from, to);
        ASSERT_TRUE(tag.file->syncChanges().ok());
        ASSERT_TRUE(tag.file->endChange().ok());
    };
    change(2001, 2003);
    const std::string between = fileBytes(tag.path);
    ASSERT_TRUE(markOnDisk(between));
    EXPECT_FALSE(marked(between));
    {
        auto read = openCopy(tag.path);
        ASSERT_TRUE(read.ok()) << read.status().message();
        expectHolds(*read.value(), tag.header, tag.model);
    }
    newBoot();
    EXPECT_TRUE(marked(between));
    EXPECT_EQ(openCopy(tag.path).status().code(), dbf::Status::Code::corruption);

    // Standing still: the mark goes (the aside thread takes it off).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (markOnDisk(fileBytes(tag.path)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(markOnDisk(fileBytes(tag.path)));
    {
        auto read = openCopy(tag.path);
        ASSERT_TRUE(read.ok()) << read.status().message();
        expectHolds(*read.value(), tag.header, tag.model);
    }
    // The next change puts it back, with this boot's id.
    change(2004, 2006);
    EXPECT_TRUE(markOnDisk(fileBytes(tag.path)));
    EXPECT_TRUE(openCopy(tag.path).ok());
    ASSERT_TRUE(tag.file->close().ok());
    EXPECT_FALSE(markOnDisk(fileBytes(tag.path)));
}

// A split changes the left pointer of the leaf to the right of the one it
// cuts; when that pointer does not name the cut leaf the links are broken:
// the insert is refused as damage and nothing more is written.
TEST(CdxFilePages, ASplitNextToABrokenSiblingLinkIsReportedAndNothingIsWritten)
{
    std::uint32_t header = 0, second = 0;
    std::string path;
    testsupport::TempDir keep;
    {
        OneTag tag(600, FileOptions { 64 * 1024, &store(), Durability::none });
        header = tag.header;
        Cursor c;
        ASSERT_TRUE(tag.tree->first(c).ok());
        auto firstLeaf = tag.file->node(c.leaf, kFormat);
        ASSERT_TRUE(firstLeaf.ok());
        second = firstLeaf.value()->right;
        ASSERT_NE(second, kNoPage);
        tag.tree.reset();
        tag.file.reset();
        path = (keep / "t.cdx").string();
        std::filesystem::copy_file(tag.path, path);
    }
    std::string bytes = fileBytes(path);
    for (int i = 0; i < 4; ++i)
        bytes[second + 4 + static_cast<std::size_t>(i)] = static_cast<char>(0xFF); // left: none
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    auto f = File::open(path, true, FileOptions { 64 * 1024, nullptr, Durability::none });
    ASSERT_TRUE(f.ok());
    Tree tree(*f.value(), header, kFormat);
    ASSERT_TRUE(tree.open().ok());
    // The first leaf was built full: a few new keys before all others split it.
    dbf::Status s;
    std::uint32_t recno = 900000;
    for (int i = 0; i < 40 && s.ok(); ++i) {
        std::vector<std::uint8_t> low(kFormat.length, 'Q');
        const std::string text = std::string("0").append(std::to_string(100 + i));
        std::memcpy(low.data(), text.data(), text.size());
        s = tree.insert(low.data(), ++recno);
    }
    ASSERT_EQ(s.code(), dbf::Status::Code::corruption) << s.message();
    EXPECT_NE(s.message().find("broken sibling links"), std::string::npos) << s.message();
    const std::vector<std::uint8_t> any(kFormat.length, 'A');
    EXPECT_EQ(tree.insert(any.data(), ++recno).code(), dbf::Status::Code::corruption);
    EXPECT_FALSE(f.value()->close().ok());
    f.value().reset();
    EXPECT_TRUE(fileBytes(path) == bytes);
}

} // namespace
