// Leaf pages as the compact CDX format lays them out, for any key length and
// any number of records, so that another xBase engine can change what this
// one wrote: the duplicate and trailing counts each wide enough for the key
// length, the record number beside them, and the entry growing past 4 bytes
// when it does not fit. And the other way round: leaves another writer packed
// otherwise (tighter, or wider) take inserts, changes and deletions, a leaf
// that no longer fits its page once packed again being cut in two.
//
// The pages are read here byte by byte, apart from the engine's decoder.
#include "dbf_test_helpers.h"
#include "platform/dbf/bulk.h"
#include "platform/dbf/cdx_index.h"
#include "platform/dbf/cdx_tree.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_index.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace dbf;

// Bits that hold value (at least one).
int bitsFor(std::uint32_t value) { return std::max(1, static_cast<int>(std::bit_width(value))); }

// ---- packings another writer may have used ----

// What this engine wrote for long keys over many records before: never past
// 4 bytes, the two counts narrowed instead (and capped).
cdx::LeafLayout narrowedToFourBytes(std::uint16_t keyLength, std::uint32_t maxRecno)
{
    const int countBits = bitsFor(keyLength), recBits = bitsFor(maxRecno);
    cdx::LeafLayout l;
    for (int bytes = 3; bytes <= 4; ++bytes)
        if (bytes * 8 - 2 * countBits >= recBits) {
            l.bytes = static_cast<std::uint8_t>(bytes);
            l.dupBits = l.trailBits = static_cast<std::uint8_t>(countBits);
            l.recBits = static_cast<std::uint8_t>(bytes * 8 - 2 * countBits);
            return l;
        }
    const int each = (32 - recBits) / 2;
    l.bytes = 4;
    l.dupBits = l.trailBits = static_cast<std::uint8_t>(each);
    l.recBits = static_cast<std::uint8_t>(32 - 2 * each);
    return l;
}

// Three bytes always, the counts taking what the record number leaves.
cdx::LeafLayout narrowedToThreeBytes(std::uint16_t, std::uint32_t maxRecno)
{
    const int recBits = bitsFor(maxRecno), each = (24 - recBits) / 2;
    cdx::LeafLayout l;
    l.bytes = 3;
    l.dupBits = l.trailBits = static_cast<std::uint8_t>(each);
    l.recBits = static_cast<std::uint8_t>(24 - 2 * each);
    return l;
}

// Six bytes always: wider than the format needs.
cdx::LeafLayout sixBytes(std::uint16_t keyLength, std::uint32_t)
{
    cdx::LeafLayout l;
    l.bytes = 6;
    l.dupBits = l.trailBits = static_cast<std::uint8_t>(bitsFor(keyLength));
    l.recBits = 32;
    return l;
}

// Leaves written while one lives are packed by rule, not by the format.
class ForeignWriter {
public:
    explicit ForeignWriter(cdx::LeafLayoutRule rule)
        : before_(cdx::setLeafLayoutRule(rule))
    {
    }
    ~ForeignWriter() { cdx::setLeafLayoutRule(before_); }
    ForeignWriter(const ForeignWriter&) = delete;
    ForeignWriter& operator=(const ForeignWriter&) = delete;

private:
    cdx::LeafLayoutRule before_;
};

// ---- reading leaf pages by hand ----

struct LeafHeader {
    std::uint32_t recMask = 0;
    unsigned dupMask = 0, trailMask = 0, recBits = 0, dupBits = 0, trailBits = 0, bytes = 0;
    bool operator==(const LeafHeader&) const = default;
};

LeafHeader leafHeader(const std::string& file, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(file[at + i])); };
    return { dbftest::u32le(file, at + 14), byte(18), byte(19), byte(20), byte(21), byte(22), byte(23) };
}

LeafHeader headerOf(const cdx::LeafLayout& l)
{
    return { l.recBits >= 32 ? 0xFFFFFFFFu : (1u << l.recBits) - 1, (1u << l.dupBits) - 1, (1u << l.trailBits) - 1,
        l.recBits, l.dupBits, l.trailBits, l.bytes };
}

struct LeafEntry {
    std::string key; // raw bytes, the whole key length
    std::uint32_t recno = 0;
    std::size_t dup = 0, trail = 0;
};

// The entries of the leaf at `at`, read with the packing its header gives.
std::vector<LeafEntry> leafEntries(const std::string& file, std::size_t at, std::size_t keyLength, char fill)
{
    const LeafHeader h = leafHeader(file, at);
    const std::size_t count = dbftest::u16le(file, at + 2);
    std::vector<LeafEntry> out;
    std::size_t keyEnd = 512;
    std::string previous;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t v = 0;
        for (std::size_t k = 0; k < h.bytes; ++k)
            v |= static_cast<std::uint64_t>(static_cast<unsigned char>(file[at + 24 + i * h.bytes + k])) << (8 * k);
        LeafEntry e;
        e.recno = static_cast<std::uint32_t>(v & h.recMask);
        e.dup = (v >> h.recBits) & h.dupMask;
        e.trail = (v >> (h.recBits + h.dupBits)) & h.trailMask;
        if (e.dup + e.trail > keyLength) {
            ADD_FAILURE() << "leaf at " << at << ", entry " << i << ": counts beyond the key";
            return out;
        }
        const std::size_t stored = keyLength - e.dup - e.trail;
        keyEnd -= stored;
        e.key = previous.substr(0, e.dup) + file.substr(at + keyEnd, stored) + std::string(e.trail, fill);
        previous = e.key;
        out.push_back(e);
    }
    EXPECT_GE(keyEnd, 24 + count * h.bytes) << "leaf at " << at << ": keys over the entries";
    EXPECT_EQ(dbftest::u16le(file, at + 12), keyEnd - 24 - count * h.bytes) << "leaf at " << at << ": free bytes";
    return out;
}

// The leaves of the tree whose root is at `root`, left to right.
std::vector<std::size_t> leavesOf(const std::string& file, std::size_t root, std::size_t keyLength)
{
    std::size_t at = root;
    for (int depth = 0; !(dbftest::u16le(file, at) & 2); ++depth) {
        if (depth > 32) {
            ADD_FAILURE() << "no leaf under " << root;
            return {};
        }
        at = dbftest::u32be(file, at + 12 + keyLength + 4);
    }
    std::vector<std::size_t> out;
    for (; at != 0xFFFFFFFFu && out.size() < file.size() / 512; at = dbftest::u32le(file, at + 8))
        out.push_back(at);
    return out;
}

// Whether the leaf at `at` is packed as the format lays a leaf out for the
// key length and a table of `records` records: each count of the bits that
// hold the key length, the record number taking the rest of the entry, the
// entry of 3 bytes or only as many more as the record count needs, every
// key dropping all its trailing fill and sharing all it has in common with
// the one before. Empty when it is; what is wrong otherwise.
std::string offFormat(const std::string& file, std::size_t at, std::size_t keyLength, char fill, std::uint32_t records)
{
    const LeafHeader h = leafHeader(file, at);
    const unsigned countBits = static_cast<unsigned>(bitsFor(static_cast<std::uint32_t>(keyLength)));
    char what[200];
    std::snprintf(what, sizeof what, "leaf at %zu: %u bytes, record %u bits, counts %u and %u bits", at, h.bytes,
        h.recBits, h.dupBits, h.trailBits);
    if (h.dupBits != countBits || h.trailBits != countBits || h.bytes < 3
        || h.recBits != std::min(32u, h.bytes * 8 - 2 * countBits))
        return what;
    if (h.bytes > 3 && (h.bytes - 1) * 8 - 2 * countBits >= static_cast<unsigned>(bitsFor(records)))
        return std::string(what) + ", wider than the records need";
    LeafHeader masks = headerOf({ static_cast<std::uint8_t>(h.recBits), static_cast<std::uint8_t>(h.dupBits),
        static_cast<std::uint8_t>(h.trailBits), static_cast<std::uint8_t>(h.bytes) });
    if (!(masks == h))
        return std::string(what) + ", masks disagree";
    const std::vector<LeafEntry> entries = leafEntries(file, at, keyLength, fill);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& key = entries[i].key;
        const std::size_t trail = key.size() - (key.find_last_not_of(fill) + 1);
        std::size_t dup = 0;
        if (i > 0)
            while (dup < key.size() - trail && entries[i - 1].key[dup] == key[dup])
                ++dup;
        if (entries[i].trail != trail || entries[i].dup != dup)
            return std::string(what) + ", entry " + std::to_string(i) + " stores counts "
                + std::to_string(entries[i].dup) + " and " + std::to_string(entries[i].trail) + " for "
                + std::to_string(dup) + " and " + std::to_string(trail);
        if (entries[i].recno > h.recMask)
            return std::string(what) + ", record number beyond its bits";
    }
    return {};
}

// ---- a table of long titles ----

constexpr std::size_t kTitleWidth = 130;
const std::vector<TagSpec> kTitleTag = { { "TITULO", "titulo", "", false } };

// The title of record r: blank ones (all fill: a trailing count of the whole
// key), long ones sharing 128 bytes (a duplicate count past 127), and
// ordinary ones, in an order unlike that of the records.
std::string titleFor(std::uint32_t r, unsigned variant = 0)
{
    const std::uint32_t scrambled = (r * 2654435761u + variant * 40503u) % 1000003u;
    switch ((r + variant) % 10) {
    case 0:
        return {};
    case 1:
        return std::string(128, 'X') + std::to_string(scrambled % 100);
    default:
        return "TITULO " + std::to_string(scrambled) + (r % 3 == 0 ? " DE LA SERIE LARGA" : "");
    }
}

std::string padded(std::string s)
{
    s.resize(kTitleWidth, ' ');
    return s;
}

// Makes libros.dbf in dir with `records` titles (record r: titleFor(r)) and
// its index of one tag on the title. Returns the table's path.
std::filesystem::path makeTitles(const std::filesystem::path& dir, std::uint32_t records)
{
    const auto path = dir / "libros.dbf";
    EXPECT_OK(createTable(path, { { "TITULO", FieldType::character, static_cast<int>(kTitleWidth), 0 } }));
    // The records are put in whole, after the header the engine wrote.
    std::string bytes = dbftest::readBytes(path);
    const std::size_t headerLength = dbftest::u16le(bytes, 8);
    bytes.resize(headerLength);
    bytes.reserve(headerLength + records * (kTitleWidth + 1) + 1);
    for (std::uint32_t r = 1; r <= records; ++r)
        bytes += ' ' + padded(titleFor(r));
    bytes += '\x1A';
    dbftest::putU32le(bytes, 4, records);
    dbftest::writeBytes(path, bytes);
    auto t = Table::open(path);
    EXPECT_TRUE(t.ok()) << t.status().toString();
    if (t.ok()) {
        EXPECT_OK((*t)->createTags(kTitleTag));
        EXPECT_OK((*t)->close());
    }
    return path;
}

// The root of the title tag and the index's bytes.
struct IndexImage {
    std::string bytes;
    std::size_t root = 0;
};

IndexImage readIndex(const std::filesystem::path& table)
{
    IndexImage image;
    {
        auto t = Table::open(table, { .access = Access::readOnly });
        EXPECT_TRUE(t.ok()) << t.status().toString();
        if (!t.ok() || !(*t)->index())
            return image;
        image.root = (*t)->index()->cdx().tag(0).tree().header().root;
    }
    auto cdx = table;
    cdx.replace_extension(".cdx");
    image.bytes = dbftest::readBytes(cdx);
    return image;
}

using Entries = std::vector<std::pair<std::string, std::uint32_t>>;

Entries expectedEntries(const std::map<std::uint32_t, std::string>& titles)
{
    Entries out;
    for (const auto& [r, title] : titles)
        out.emplace_back(padded(title), r);
    std::sort(out.begin(), out.end());
    return out;
}

Entries entriesOf(const IndexImage& image, const std::vector<std::size_t>& leaves)
{
    Entries out;
    for (std::size_t at : leaves)
        for (const LeafEntry& e : leafEntries(image.bytes, at, kTitleWidth, ' '))
            out.emplace_back(e.key, e.recno);
    return out;
}

// Changes `count` titles spread over the table, past record 65,535 too, and
// appends `added` records, committing every 50 changes; titles follows.
void editTitles(const std::filesystem::path& path, std::map<std::uint32_t, std::string>& titles, int count, int added)
{
    auto t = Table::open(path);
    ASSERT_TRUE(t.ok()) << t.status().toString();
    const std::uint32_t records = static_cast<std::uint32_t>(titles.size());
    for (int i = 0; i < count; ++i) {
        const std::uint32_t r = 1 + static_cast<std::uint32_t>(i) * 7919u % records;
        const std::string title = titleFor(r, 1 + static_cast<unsigned>(i) % 7);
        ASSERT_OK((*t)->goTo(r));
        ASSERT_OK((*t)->putText(0, title));
        titles[r] = title;
        if (i % 50 == 49)
            ASSERT_OK((*t)->commit());
    }
    for (int i = 0; i < added; ++i) {
        ASSERT_OK((*t)->appendBlank());
        const std::uint32_t r = records + 1 + static_cast<std::uint32_t>(i);
        ASSERT_OK((*t)->putText(0, titleFor(r)));
        titles[r] = titleFor(r);
    }
    ASSERT_OK((*t)->commit());
    std::vector<std::string> report;
    EXPECT_OK((*t)->index()->check(report));
    ASSERT_OK((*t)->close());
}

constexpr std::uint32_t kRecords = 70000;

std::map<std::uint32_t, std::string> initialTitles()
{
    std::map<std::uint32_t, std::string> titles;
    for (std::uint32_t r = 1; r <= kRecords; ++r)
        titles[r] = titleFor(r);
    return titles;
}

TEST(LeafLayout, LongKeysOverManyRecordsArePackedAsTheFormatLaysThemOutBuiltAndChanged)
{
    testsupport::TempDir dir;
    const auto path = makeTitles(dir.path(), kRecords);
    std::map<std::uint32_t, std::string> titles = initialTitles();
    for (const char* stage : { "built", "changed" }) {
        SCOPED_TRACE(stage);
        if (std::string(stage) == "changed") {
            ASSERT_NO_FATAL_FAILURE(editTitles(path, titles, 300, 40));
        }
        const IndexImage image = readIndex(path);
        const std::vector<std::size_t> leaves = leavesOf(image.bytes, image.root, kTitleWidth);
        int wrong = 0;
        std::set<unsigned> widths;
        for (std::size_t at : leaves) {
            widths.insert(leafHeader(image.bytes, at).bytes);
            const std::string off
                = offFormat(image.bytes, at, kTitleWidth, ' ', static_cast<std::uint32_t>(titles.size()));
            if (!off.empty() && ++wrong <= 3)
                ADD_FAILURE() << off;
        }
        EXPECT_EQ(wrong, 0) << "of " << leaves.size() << " leaves";
        // Record numbers past 65,535 beside two 8-bit counts: 5 bytes.
        EXPECT_TRUE(widths.count(5)) << "no leaf of 5-byte entries";
        Entries read = entriesOf(image, leaves);
        std::sort(read.begin(), read.end());
        EXPECT_TRUE(read == expectedEntries(titles));
    }
}

TEST(LeafLayout, TheFormatsPackingGrowsTheEntryForTheRecordNumber)
{
    struct Case {
        std::uint16_t keyLength;
        std::uint32_t maxRecno;
        unsigned bytes, recBits, countBits;
    };
    const Case cases[] = {
        { 10, 1000, 3, 16, 4 }, // the common case
        { 1, 1, 3, 22, 1 }, { 130, 255, 3, 8, 8 }, { 130, 256, 4, 16, 8 }, { 130, 65535, 4, 16, 8 },
        { 130, 65536, 5, 24, 8 }, // the old packing narrowed the counts here
        { 120, 100000, 4, 18, 7 }, { 120, 300000, 5, 26, 7 }, { 240, 16777216, 6, 32, 8 },
        { 100, 0x7FFFFFFFu, 6, 32, 7 }, // the record-number mask is four bytes
    };
    for (const Case& c : cases) {
        const cdx::LeafLayout l = cdx::formatLeafLayout(c.keyLength, c.maxRecno);
        EXPECT_EQ(l.bytes, c.bytes) << c.keyLength << "/" << c.maxRecno;
        EXPECT_EQ(l.recBits, c.recBits) << c.keyLength << "/" << c.maxRecno;
        EXPECT_EQ(l.dupBits, c.countBits) << c.keyLength << "/" << c.maxRecno;
        EXPECT_EQ(l.trailBits, c.countBits) << c.keyLength << "/" << c.maxRecno;
    }
}

// ---- leaves another writer packed ----

TEST(ForeignLeaves, ATableWhoseIndexAnotherWriterPackedTighterTakesEditsOfItsTitles)
{
    testsupport::TempDir dir;
    std::filesystem::path path;
    const std::uint16_t kl = static_cast<std::uint16_t>(kTitleWidth);
    {
        ForeignWriter foreign(narrowedToFourBytes);
        path = makeTitles(dir.path(), kRecords);
    }
    const LeafHeader foreign = headerOf(narrowedToFourBytes(kl, kRecords));
    {
        // The other writer's leaves, filled full: 4-byte entries, where the
        // format's packing takes 5 and would not fit them.
        const IndexImage image = readIndex(path);
        for (std::size_t at : leavesOf(image.bytes, image.root, kTitleWidth))
            ASSERT_TRUE(leafHeader(image.bytes, at) == foreign) << "leaf at " << at;
    }
    std::map<std::uint32_t, std::string> titles = initialTitles();
    ASSERT_NO_FATAL_FAILURE(editTitles(path, titles, 300, 40));
    // Open for writing again, as after any session.
    auto t = Table::open(path);
    ASSERT_TRUE(t.ok()) << t.status().toString();
    std::vector<std::string> report;
    EXPECT_OK((*t)->index()->check(report));
    ASSERT_OK((*t)->close());
    const IndexImage image = readIndex(path);
    const std::vector<std::size_t> leaves = leavesOf(image.bytes, image.root, kTitleWidth);
    int ours = 0;
    for (std::size_t at : leaves) {
        if (leafHeader(image.bytes, at) == foreign)
            continue; // left as the other writer packed it
        const std::string off = offFormat(image.bytes, at, kTitleWidth, ' ', static_cast<std::uint32_t>(titles.size()));
        EXPECT_TRUE(off.empty()) << off;
        ++ours;
    }
    EXPECT_GT(ours, 0);
    Entries read = entriesOf(image, leaves);
    std::sort(read.begin(), read.end());
    EXPECT_TRUE(read == expectedEntries(titles));
}

using Key = std::vector<std::uint8_t>;
using TreeEntry = std::pair<Key, std::uint32_t>;

class Sorted : public cdx::EntrySource {
public:
    explicit Sorted(const std::set<TreeEntry, dbftest::EntryLess>& entries)
        : it_(entries.begin())
        , end_(entries.end())
    {
    }
    Result<bool> next(const std::uint8_t*& key, std::uint32_t& recno) override
    {
        if (it_ == end_)
            return false;
        key = it_->first.data();
        recno = it_->second;
        ++it_;
        return true;
    }

private:
    std::set<TreeEntry, dbftest::EntryLess>::const_iterator it_, end_;
};

// One tree in a file of its own, with a small cache so that changed nodes
// leave it (and are packed into their pages) all the time.
struct OneTree {
    testsupport::TempDir dir;
    std::string path;
    std::unique_ptr<cdx::File> file;
    std::unique_ptr<cdx::Tree> tree;
    std::uint32_t header = 0;

    static cdx::PageStore& pages()
    {
        static cdx::PageStore store(64 * 1024);
        return store;
    }
    static cdx::FileOptions options() { return { 64 * 1024, &pages(), cdx::Durability::none, 32u << 20 }; }

    // Makes the file and its tree of entries, written to the disk.
    void build(const cdx::KeyFormat& f, const std::set<TreeEntry, dbftest::EntryLess>& entries, std::uint32_t maxRecno)
    {
        path = (dir / "t.cdx").string();
        auto made = cdx::File::create(path, options());
        ASSERT_TRUE(made.ok()) << made.status().toString();
        file = std::move(made.value());
        header = file->appendPages(2);
        tree = std::make_unique<cdx::Tree>(*file, header, f);
        cdx::Header h;
        h.keyLength = f.length;
        ASSERT_OK(tree->setHeader(h));
        Sorted source(entries);
        ASSERT_OK(tree->build(source, maxRecno));
        ASSERT_OK(file->flush());
    }
};

TEST(ForeignLeaves, InsertsChangesAndDeletionsWorkOnEveryPacking)
{
    struct Case {
        const char* what;
        cdx::LeafLayoutRule rule;
        std::uint16_t keyLength;
        std::uint32_t maxRecno;
    };
    const Case cases[] = {
        { "counts narrowed to keep 4 bytes", narrowedToFourBytes, 130, 70000 },
        { "counts narrowed to keep 3 bytes", narrowedToThreeBytes, 130, 1000 },
        { "counts wider than the key needs", narrowedToThreeBytes, 20, 4000 },
        { "6-byte entries", sixBytes, 130, 70000 },
        { "the format's own", cdx::formatLeafLayout, 130, 70000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const cdx::KeyFormat f { c.keyLength, false, ' ' };
        std::mt19937 rng(c.keyLength + c.maxRecno);
        std::vector<std::uint32_t> recnos(c.maxRecno);
        for (std::uint32_t r = 0; r < c.maxRecno; ++r)
            recnos[r] = r + 1;
        std::shuffle(recnos.begin(), recnos.end(), rng);
        std::size_t nextRecno = 0;
        // Short texts (trailing counts the narrowed packings hold too), many
        // sharing their beginnings.
        const auto randomKey = [&]() {
            Key k(f.length, ' ');
            const std::size_t used = std::uniform_int_distribution<std::size_t>(1, 12)(rng);
            for (std::size_t i = 0; i < used; ++i)
                k[i] = static_cast<std::uint8_t>('A' + std::uniform_int_distribution<int>(0, i < 3 ? 1 : 25)(rng));
            return k;
        };
        std::set<TreeEntry, dbftest::EntryLess> model;
        const std::size_t initial = std::min<std::size_t>(3000, c.maxRecno / 2);
        while (model.size() < initial)
            model.insert({ randomKey(), recnos[nextRecno++] });
        OneTree t;
        {
            ForeignWriter foreign(c.rule);
            ASSERT_NO_FATAL_FAILURE(t.build(f, model, c.maxRecno));
        }
        for (int round = 0; round < 6; ++round) {
            // Walked back from the end, the leaves stay decoded as they were
            // read; then the first one, full, is cut in two beside them.
            cdx::Cursor c;
            ASSERT_OK(t.tree->last(c));
            auto back = model.rbegin();
            while (c.valid()) {
                ASSERT_TRUE(back != model.rend());
                ASSERT_EQ(c.recno, back->second);
                ++back;
                ASSERT_OK(t.tree->prev(c));
            }
            ASSERT_TRUE(back == model.rend());
            for (int i = 0; i < 3 && nextRecno < recnos.size(); ++i) {
                Key first(f.length, ' ');
                first[0] = 'A';
                ASSERT_OK(t.tree->insert(first.data(), recnos[nextRecno]));
                model.insert({ first, recnos[nextRecno++] });
            }
            for (int op = 0; op < 200; ++op) {
                const int kind = static_cast<int>(rng() % 3);
                if (kind == 0 && nextRecno < recnos.size()) {
                    TreeEntry e { randomKey(), recnos[nextRecno++] };
                    ASSERT_OK(t.tree->insert(e.first.data(), e.second));
                    model.insert(e);
                    continue;
                }
                auto it = std::next(model.begin(), static_cast<std::ptrdiff_t>(rng() % model.size()));
                const TreeEntry old = *it;
                ASSERT_OK(t.tree->erase(old.first.data(), old.second));
                model.erase(it);
                if (kind == 1) { // a changed key: the record keeps its number
                    TreeEntry e { randomKey(), old.second };
                    ASSERT_OK(t.tree->insert(e.first.data(), e.second));
                    model.insert(e);
                }
            }
            ASSERT_OK(t.file->flush());
            std::vector<TreeEntry> walked;
            ASSERT_OK(t.tree->verify([&](const std::uint8_t* key, std::uint32_t recno) {
                walked.push_back({ Key(key, key + f.length), recno });
            }));
            ASSERT_TRUE(walked == std::vector<TreeEntry>(model.begin(), model.end())) << "round " << round;
        }
        // Every leaf is the other writer's as it was, or packed as the
        // format packs.
        const std::string bytes = dbftest::readBytes(t.path);
        const LeafHeader foreign = headerOf(c.rule(f.length, c.maxRecno));
        for (std::size_t at : leavesOf(bytes, t.tree->header().root, f.length)) {
            if (leafHeader(bytes, at) == foreign && c.rule != cdx::formatLeafLayout)
                continue;
            const std::string off = offFormat(bytes, at, f.length, ' ', c.maxRecno);
            ASSERT_TRUE(off.empty()) << off;
        }
    }
}

TEST(ForeignLeaves, ALeafLeftAloneUnderTheRootIsCutWhenItOutgrowsItsPage)
{
    // Two leaves of the other writer under the root, one of them full; the
    // other is emptied, and the full one, left alone, becomes the root.
    const cdx::KeyFormat f { 130, false, ' ' };
    const auto keyOf = [&](std::uint32_t i) {
        Key k(f.length, ' ');
        const std::string text = "CLAVE " + std::to_string(100000 + i * 7);
        std::copy(text.begin(), text.end(), k.begin());
        return k;
    };
    for (std::uint32_t count = 60; count < 400; ++count) {
        std::set<TreeEntry, dbftest::EntryLess> model;
        for (std::uint32_t i = 0; i < count; ++i)
            model.insert({ keyOf(i), 70000 + i });
        OneTree t;
        {
            ForeignWriter foreign(narrowedToFourBytes);
            ASSERT_NO_FATAL_FAILURE(t.build(f, model, 70000 + count));
        }
        std::string bytes = dbftest::readBytes(t.path);
        const std::size_t root = t.tree->header().root;
        if (dbftest::u16le(bytes, root) & 2)
            continue; // one leaf yet
        ASSERT_EQ(dbftest::u16le(bytes, root + 2), 2u) << "the leaves grew past two";
        // The smaller leaf is emptied, the other left as it is.
        const auto leafCount = [&](std::size_t i) {
            return dbftest::u16le(bytes, dbftest::u32be(bytes, root + 12 + i * (f.length + 8u) + f.length + 4) + 2);
        };
        const bool fromStart = leafCount(0) < leafCount(1);
        for (std::size_t n = std::min(leafCount(0), leafCount(1)); n > 0; --n) {
            const auto at = fromStart ? model.begin() : std::prev(model.end());
            ASSERT_OK(t.tree->erase(at->first.data(), at->second));
            model.erase(at);
        }
        ASSERT_OK(t.file->flush());
        std::vector<TreeEntry> walked;
        ASSERT_OK(t.tree->verify([&](const std::uint8_t* key, std::uint32_t recno) {
            walked.push_back({ Key(key, key + f.length), recno });
        }));
        EXPECT_TRUE(walked == std::vector<TreeEntry>(model.begin(), model.end()));
        bytes = dbftest::readBytes(t.path);
        for (std::size_t at : leavesOf(bytes, t.tree->header().root, f.length)) {
            const std::string off = offFormat(bytes, at, f.length, ' ', 70000 + count);
            EXPECT_TRUE(off.empty()) << off;
        }
        return;
    }
    FAIL() << "never two leaves";
}

} // namespace
