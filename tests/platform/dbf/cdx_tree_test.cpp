// The B+tree of a tag under random changes, against a sorted set: every
// insert, erase, split and merge keeps the structure valid, the walk equal to
// the model, and positions and counts right. Long keys make nodes small, so
// splits, merges and root changes happen all the time, in decoded nodes and
// in pages alike (the cache of decoded nodes is small).
#include "platform/dbf/cdx_tree.h"

#include "dbf_test_helpers.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <set>

namespace {

using namespace dbf::cdx;
using Entry = std::pair<std::vector<std::uint8_t>, std::uint32_t>;

class VectorSource : public EntrySource {
public:
    explicit VectorSource(const std::vector<Entry>& entries)
        : entries_(entries)
    {
    }
    dbf::Result<bool> next(const std::uint8_t*& key, std::uint32_t& recno) override
    {
        if (at_ == entries_.size())
            return false;
        key = entries_[at_].first.data();
        recno = entries_[at_].second;
        ++at_;
        return true;
    }

private:
    const std::vector<Entry>& entries_;
    std::size_t at_ = 0;
};

// A file with one tree in it.
// A small store of raw pages, so that pages come and go as the trees grow.
PageStore& smallPages()
{
    static PageStore store(64 * 1024);
    return store;
}

struct TreeFile {
    testsupport::TempDir dir;
    std::string path;
    std::unique_ptr<File> file;
    std::unique_ptr<Tree> tree;
    std::uint32_t header = 0;

    TreeFile(const KeyFormat& format, const std::vector<Entry>& initial = {}, std::uint32_t maxRecno = 1000000)
    {
        path = (dir / "t.cdx").string();
        auto f = File::create(path, FileOptions { 64 * 1024, &smallPages(), Durability::none });
        EXPECT_TRUE(f.ok());
        file = std::move(f.value());
        header = file->appendPages(2);
        tree = std::make_unique<Tree>(*file, header, format);
        Header h;
        h.keyLength = format.length;
        EXPECT_TRUE(tree->setHeader(h).ok());
        VectorSource source(initial);
        EXPECT_TRUE(tree->build(source, maxRecno).ok());
    }

    void reopen(const KeyFormat& format)
    {
        ASSERT_TRUE(file->flush().ok());
        tree.reset();
        file.reset();
        auto f = File::open(path, true, FileOptions { 64 * 1024, &smallPages(), Durability::none });
        ASSERT_TRUE(f.ok()) << f.status().message();
        file = std::move(f.value());
        tree = std::make_unique<Tree>(*file, header, format);
        ASSERT_TRUE(tree->open().ok());
    }
};

// Random keys of a few distinct shapes: shared beginnings, trailing fill,
// equal keys under different record numbers.
std::vector<std::uint8_t> randomKey(std::mt19937& rng, const KeyFormat& f)
{
    std::vector<std::uint8_t> k(f.length, f.fill);
    const std::size_t used = std::uniform_int_distribution<std::size_t>(0, f.length)(rng);
    for (std::size_t i = 0; i < used; ++i)
        k[i] = static_cast<std::uint8_t>('A' + std::uniform_int_distribution<int>(0, i < 2 ? 2 : 25)(rng));
    return k;
}

void checkAgainst(Tree& tree, const std::set<Entry, dbftest::EntryLess>& model, std::mt19937& rng)
{
    std::vector<Entry> walked;
    ASSERT_TRUE(tree.verify([&](const std::uint8_t* key, std::uint32_t recno) {
                        walked.push_back({ std::vector<std::uint8_t>(key, key + tree.format().length), recno });
                    })
                    .ok());
    ASSERT_EQ(walked, std::vector<Entry>(model.begin(), model.end()));
    auto size = tree.size();
    ASSERT_TRUE(size.ok());
    ASSERT_EQ(size.value(), model.size());
    // Backwards walk.
    Cursor c;
    ASSERT_TRUE(tree.last(c).ok());
    for (auto it = model.rbegin(); it != model.rend(); ++it) {
        ASSERT_TRUE(c.valid());
        ASSERT_EQ(c.recno, it->second);
        ASSERT_TRUE(tree.prev(c).ok());
    }
    ASSERT_FALSE(c.valid());
    // Positions both ways, at a few random places.
    for (int probe = 0; probe < 5 && !model.empty(); ++probe) {
        const std::size_t n = std::uniform_int_distribution<std::size_t>(0, model.size() - 1)(rng);
        ASSERT_TRUE(tree.atRank(n, c).ok());
        ASSERT_TRUE(c.valid());
        const Entry& e = *std::next(model.begin(), static_cast<std::ptrdiff_t>(n));
        ASSERT_EQ(c.recno, e.second);
        ASSERT_EQ(c.key, e.first);
        auto rank = tree.rank(c);
        ASSERT_TRUE(rank.ok());
        ASSERT_EQ(rank.value(), n);
        // A prefix seek lands on the first key with that beginning.
        const std::size_t len = std::uniform_int_distribution<std::size_t>(1, tree.format().length)(rng);
        ASSERT_TRUE(tree.seek(e.first.data(), len, 0, c).ok());
        auto first = std::find_if(model.begin(), model.end(),
            [&](const Entry& m) { return std::memcmp(m.first.data(), e.first.data(), len) >= 0; });
        ASSERT_TRUE(c.valid());
        ASSERT_EQ(c.recno, first->second);
        ASSERT_TRUE(tree.seek(e.first.data(), len, 0xFFFFFFFFu, c).ok());
        auto after = std::find_if(model.begin(), model.end(),
            [&](const Entry& m) { return std::memcmp(m.first.data(), e.first.data(), len) > 0; });
        if (after == model.end())
            ASSERT_FALSE(c.valid());
        else
            ASSERT_EQ(c.recno, after->second);
    }
    ASSERT_TRUE(tree.atRank(model.size(), c).ok());
    ASSERT_FALSE(c.valid());
}

struct Shape {
    std::uint16_t keyLength;
    bool collated;
    std::uint8_t fill;
};

class TreeUnderChanges : public ::testing::TestWithParam<Shape> { };

TEST_P(TreeUnderChanges, MatchesASortedSetThroughInsertsErasesAndReopens)
{
    const Shape shape = GetParam();
    const KeyFormat f { shape.keyLength, shape.collated, shape.fill };
    std::mt19937 rng(shape.keyLength * 7919u + shape.fill);
    std::set<Entry, dbftest::EntryLess> model;
    // Start from a bulk build of a few hundred entries.
    for (int i = 0; i < 300; ++i)
        model.insert({ randomKey(rng, f), static_cast<std::uint32_t>(1 + rng() % 5000) });
    TreeFile tf(f, std::vector<Entry>(model.begin(), model.end()), 5000);
    checkAgainst(*tf.tree, model, rng);
    for (int round = 0; round < 12; ++round) {
        const bool growing = round % 3 != 2;
        for (int op = 0; op < 150; ++op) {
            if (growing ? rng() % 4 != 0 : rng() % 4 == 0) {
                Entry e { randomKey(rng, f), static_cast<std::uint32_t>(1 + rng() % 100000) };
                const dbf::Status s = tf.tree->insert(e.first.data(), e.second);
                ASSERT_TRUE(s.ok()) << s.message();
                model.insert(e);
            } else if (!model.empty()) {
                auto it = std::next(model.begin(), static_cast<std::ptrdiff_t>(rng() % model.size()));
                ASSERT_TRUE(tf.tree->erase(it->first.data(), it->second).ok());
                model.erase(it);
            }
        }
        checkAgainst(*tf.tree, model, rng);
        if (round % 4 == 3) {
            tf.reopen(f);
            checkAgainst(*tf.tree, model, rng);
        }
    }
    // Everything out, then back in: the emptied pages are used again.
    while (!model.empty()) {
        ASSERT_TRUE(tf.tree->erase(model.begin()->first.data(), model.begin()->second).ok());
        model.erase(model.begin());
    }
    checkAgainst(*tf.tree, model, rng);
    const std::uint64_t size = tf.file->size();
    EXPECT_GT(tf.file->freePageCount(), 0u);
    for (int i = 0; i < 100; ++i) {
        Entry e { randomKey(rng, f), static_cast<std::uint32_t>(i + 1) };
        ASSERT_TRUE(tf.tree->insert(e.first.data(), e.second).ok());
        model.insert(e);
    }
    checkAgainst(*tf.tree, model, rng);
    EXPECT_EQ(tf.file->size(), size);
    tf.reopen(f);
    checkAgainst(*tf.tree, model, rng);
}

INSTANTIATE_TEST_SUITE_P(Shapes, TreeUnderChanges,
    ::testing::Values(Shape { 1, true, ' ' }, Shape { 10, true, ' ' }, Shape { 40, true, ' ' }, Shape { 8, false, 0 },
        Shape { 120, true, ' ' }, Shape { 240, true, ' ' }),
    [](const ::testing::TestParamInfo<Shape>& p) { return "key" + std::to_string(p.param.keyLength); });

// A leaf's packed size is kept through inserts rather than worked out over
// all its keys each time; it must stay exactly what packing the leaf takes
// (too small would let a leaf outgrow its page), also as decoded from the
// page it is written to.
TEST(Tree, ALeafKeepsItsExactPackedSizeThroughInserts)
{
    for (const KeyFormat f : { KeyFormat { 10, true, ' ' }, KeyFormat { 40, true, ' ' }, KeyFormat { 8, false, 0 } }) {
        SCOPED_TRACE(f.length);
        std::mt19937 rng(f.length);
        TreeFile tf(f);
        for (int i = 0; i < 400; ++i) {
            const std::vector<std::uint8_t> key = randomKey(rng, f);
            // Record numbers that now and then need a wider packing.
            const std::uint32_t recno = 1 + rng() % (i < 50 ? 200u : 2000000u);
            ASSERT_TRUE(tf.tree->insert(key.data(), recno).ok());
            auto root = tf.file->node(tf.tree->header().root, f);
            ASSERT_TRUE(root.ok());
            const Node& leaf = *root.value();
            if (!leaf.leaf())
                break; // split: the leaves are new
            ASSERT_NE(leaf.packedBytes, Node::kUnknownSize);
            ASSERT_EQ(leaf.packedBytes, leafBytes(leaf, f)) << "after insert " << i;
            std::array<std::uint8_t, kPageSize> page {};
            ASSERT_TRUE(encodeNode(leaf, f, page.data()));
            Node decoded;
            ASSERT_TRUE(decodeNode(page.data(), leaf.offset, f, tf.file->size(), decoded).ok());
            ASSERT_EQ(decoded.packedBytes, leafBytes(leaf, f));
        }
    }
}

// A seek into a leaf that is not decoded searches the leaf's page and
// leaves the cursor without the decoded leaf; a walk goes on through the
// pages of leaves not decoded; stepping back decodes the leaf and goes on
// as from any other place.
TEST(Tree, SeeksAndWalksThroughLeavesNotYetDecodedFindTheirEntries)
{
    for (const KeyFormat f : { KeyFormat { 12, true, ' ' }, KeyFormat { 8, false, 0 } }) {
        SCOPED_TRACE(f.length);
        std::mt19937 rng(99 + f.length);
        std::set<Entry, dbftest::EntryLess> model;
        while (model.size() < 2000)
            model.insert({ randomKey(rng, f), static_cast<std::uint32_t>(1 + rng() % 100000) });
        const std::vector<Entry> entries(model.begin(), model.end());
        TreeFile tf(f, entries, 100000);
        // A walk from the top of a file just opened goes through the
        // leaves in their pages.
        tf.reopen(f);
        Cursor walk;
        ASSERT_TRUE(tf.tree->first(walk).ok());
        for (const Entry& e : entries) {
            ASSERT_TRUE(walk.valid());
            ASSERT_EQ(walk.recno, e.second);
            ASSERT_EQ(walk.key, e.first);
            ASSERT_TRUE(tf.tree->next(walk).ok());
        }
        EXPECT_FALSE(walk.valid());
        for (std::size_t at = 1; at + 1 < entries.size(); at += 97) {
            tf.reopen(f); // nothing decoded
            const Entry& e = entries[at];
            Cursor c;
            ASSERT_TRUE(tf.tree->seek(e.first.data(), f.length, e.second, c).ok());
            ASSERT_TRUE(c.valid());
            EXPECT_FALSE(c.node); // found in the page
            EXPECT_EQ(c.key, e.first);
            EXPECT_EQ(c.recno, e.second);
            Cursor back = c;
            ASSERT_TRUE(tf.tree->next(c).ok());
            ASSERT_TRUE(c.valid());
            EXPECT_EQ(c.recno, entries[at + 1].second);
            ASSERT_TRUE(tf.tree->prev(back).ok());
            ASSERT_TRUE(back.valid());
            EXPECT_EQ(back.recno, entries[at - 1].second);
            // A prefix: the first key that begins with it.
            tf.reopen(f);
            const std::size_t len = 1 + at % f.length;
            ASSERT_TRUE(tf.tree->seek(e.first.data(), len, 0, c).ok());
            const auto first = std::find_if(entries.begin(), entries.end(),
                [&](const Entry& m) { return std::memcmp(m.first.data(), e.first.data(), len) >= 0; });
            ASSERT_TRUE(c.valid());
            EXPECT_EQ(c.recno, first->second);
            auto rank = tf.tree->rank(c);
            ASSERT_TRUE(rank.ok());
            EXPECT_EQ(rank.value(), static_cast<std::uint64_t>(first - entries.begin()));
            // A position, read in the leaf's page, and back.
            tf.reopen(f);
            ASSERT_TRUE(tf.tree->atRank(at, c).ok());
            ASSERT_TRUE(c.valid());
            EXPECT_FALSE(c.node);
            EXPECT_EQ(c.key, e.first);
            EXPECT_EQ(c.recno, e.second);
            rank = tf.tree->rank(c);
            ASSERT_TRUE(rank.ok());
            EXPECT_EQ(rank.value(), at);
        }
    }
}

TEST(Tree, InsertingAnEntryTwiceAndErasingAMissingOneChangeNothing)
{
    const KeyFormat f { 4, true, ' ' };
    TreeFile tf(f);
    const std::uint8_t key[4] = { 'A', 'B', ' ', ' ' };
    ASSERT_TRUE(tf.tree->insert(key, 7).ok());
    ASSERT_TRUE(tf.tree->insert(key, 7).ok());
    EXPECT_EQ(tf.tree->size().value(), 1u);
    EXPECT_EQ(tf.tree->erase(key, 8).code(), dbf::Status::Code::notFound);
    EXPECT_EQ(tf.tree->size().value(), 1u);
}

TEST(Tree, CursorsSurviveChangesAroundThem)
{
    const KeyFormat f { 2, false, 0 };
    std::vector<Entry> entries;
    for (std::uint32_t r = 1; r <= 200; ++r)
        entries.push_back({ { static_cast<std::uint8_t>(r / 256), static_cast<std::uint8_t>(r % 256) }, r });
    TreeFile tf(f, entries, 200);
    Cursor c;
    ASSERT_TRUE(tf.tree->atRank(99, c).ok());
    ASSERT_EQ(c.recno, 100u);
    // The cursor's entry goes away: next lands on what followed it, prev on
    // what came before.
    ASSERT_TRUE(tf.tree->erase(entries[99].first.data(), 100).ok());
    Cursor d = c;
    ASSERT_TRUE(tf.tree->next(c).ok());
    EXPECT_EQ(c.recno, 101u);
    ASSERT_TRUE(tf.tree->prev(d).ok());
    EXPECT_EQ(d.recno, 99u);
    // Entries added before it do not move it.
    ASSERT_TRUE(tf.tree->insert(entries[0].first.data(), 500).ok());
    ASSERT_TRUE(tf.tree->next(c).ok());
    EXPECT_EQ(c.recno, 102u);
}

// An entry put into a leaf's page in place must leave exactly the page that
// packing the whole leaf with that entry gives, or leave the page untouched
// when it cannot (no room, a wider packing, a new last entry).
Node leafOf(const std::set<Entry, dbftest::EntryLess>& entries)
{
    Node n;
    n.offset = 512;
    n.attributes = kAttrLeaf;
    for (const Entry& e : entries) {
        n.keys.insert(n.keys.end(), e.first.begin(), e.first.end());
        n.recnos.push_back(e.second);
    }
    return n;
}

TEST(LeafPage, AnEntryPutInPlaceGivesThePageThatPackingTheLeafGives)
{
    const KeyFormat formats[]
        = { { 10, true, ' ' }, { 40, true, ' ' }, { 130, true, ' ' }, { 8, false, 0 }, { 240, true, ' ' } };
    for (const KeyFormat& f : formats) {
        SCOPED_TRACE(f.length);
        std::mt19937 rng(f.length * 31u + f.fill);
        int inserted = 0, refused = 0, present = 0;
        for (int trial = 0; trial < 400; ++trial) {
            // A leaf of a few entries that fits its page.
            std::set<Entry, dbftest::EntryLess> entries;
            const std::uint32_t recnoRange = trial % 5 == 0 ? 5000000u : 3000u;
            const int wanted = 1 + static_cast<int>(rng() % 24);
            for (int i = 0; i < wanted; ++i) {
                std::set<Entry, dbftest::EntryLess> more = entries;
                more.insert({ randomKey(rng, f), 1 + static_cast<std::uint32_t>(rng() % recnoRange) });
                if (leafBytes(leafOf(more), f) > kLeafSpace)
                    break;
                entries = std::move(more);
            }
            std::array<std::uint8_t, kPageSize> page {};
            ASSERT_TRUE(encodeNode(leafOf(entries), f, page.data()));
            Node checked;
            ASSERT_TRUE(checkNode(page.data(), 512, f, 1 << 20, checked).ok());

            // Now and then an entry already there, else a new one; record
            // numbers now and then beyond what the leaf's packing holds.
            Entry e;
            if (trial % 7 == 0) {
                e = *std::next(entries.begin(), static_cast<std::ptrdiff_t>(rng() % entries.size()));
            } else {
                e = { randomKey(rng, f),
                    1 + static_cast<std::uint32_t>(rng() % (trial % 9 == 0 ? 90000000u : recnoRange)) };
                if (trial % 4 == 0 && !entries.empty()) // often next to an entry's key
                    e.first = std::next(entries.begin(), static_cast<std::ptrdiff_t>(rng() % entries.size()))->first;
            }
            const std::array<std::uint8_t, kPageSize> before = page;
            const bool there = entries.count(e) > 0;
            std::set<Entry, dbftest::EntryLess> after = entries;
            after.insert(e);
            const Node grown = leafOf(after);
            std::array<std::uint8_t, kPageSize> packed {};
            const bool fits = encodeNode(grown, f, packed.data());

            switch (insertIntoLeafPage(page.data(), f, e.first.data(), e.second)) {
            case LeafPageInsert::present:
                ++present;
                EXPECT_TRUE(there);
                EXPECT_EQ(page, before);
                break;
            case LeafPageInsert::inserted: {
                ++inserted;
                EXPECT_FALSE(there);
                EXPECT_NE(*after.rbegin(), e) << "a new last entry goes through its parent";
                ASSERT_TRUE(fits);
                EXPECT_EQ(page, packed) << "trial " << trial;
                Node decoded;
                ASSERT_TRUE(decodeNode(page.data(), 512, f, 1 << 20, decoded).ok());
                EXPECT_EQ(decoded.keys, grown.keys);
                EXPECT_EQ(decoded.recnos, grown.recnos);
                break;
            }
            case LeafPageInsert::refused:
                ++refused;
                EXPECT_FALSE(there);
                EXPECT_EQ(page, before);
                // Refused only for a reason: a new last entry, a packing of
                // other widths, or no room.
                EXPECT_TRUE(*after.rbegin() == e || !fits || packed[23] != before[23] || packed[20] != before[20])
                    << "trial " << trial;
                break;
            }
        }
        // The cases above all came up.
        EXPECT_GT(inserted, 50);
        EXPECT_GT(refused, 10);
        EXPECT_GT(present, 10);
    }
}

// An entry taken out of a leaf's page in place must leave exactly the page
// that packing the leaf without it gives, or leave the page untouched when
// it cannot (the last entry, a narrower packing, a leaf left small).
TEST(LeafPage, AnEntryTakenOutInPlaceGivesThePageThatPackingTheLeafGives)
{
    const KeyFormat formats[]
        = { { 10, true, ' ' }, { 40, true, ' ' }, { 130, true, ' ' }, { 8, false, 0 }, { 240, true, ' ' } };
    for (const KeyFormat& f : formats) {
        SCOPED_TRACE(f.length);
        std::mt19937 rng(f.length * 17u + 3);
        int erased = 0, refused = 0, absent = 0;
        for (int trial = 0; trial < 600; ++trial) {
            // A leaf of a few entries or one filled to its page, with equal
            // keys and keys that go on past another's fill ("AB" and
            // "AB CD"): taking out the shorter one makes the next store
            // more, down into the last free bytes of a full page.
            std::set<Entry, dbftest::EntryLess> entries;
            const std::uint32_t recnoRange = trial % 5 == 0 ? 5000000u : 3000u;
            const bool full = trial % 2 == 1;
            const int wanted = full ? 400 : 2 + static_cast<int>(rng() % 20);
            for (int i = 0, misses = 0; i < wanted && misses < 40; ++i) {
                std::set<Entry, dbftest::EntryLess> more = entries;
                Entry e { randomKey(rng, f), 1 + static_cast<std::uint32_t>(rng() % recnoRange) };
                if (!entries.empty() && i % 3 != 0) {
                    // Mostly a key equal to one there; else one going on
                    // after its fill.
                    e.first = std::next(entries.begin(), static_cast<std::ptrdiff_t>(rng() % entries.size()))->first;
                    const std::size_t used = static_cast<std::size_t>(
                        std::find_if(e.first.rbegin(), e.first.rend(), [&](std::uint8_t b) { return b != f.fill; })
                        - e.first.rbegin());
                    const std::size_t end = f.length - used;
                    if (i % 3 == 2 && end + 2 <= f.length)
                        e.first[end + 1] = static_cast<std::uint8_t>('A' + rng() % 26);
                }
                more.insert(e);
                if (leafBytes(leafOf(more), f) > kLeafSpace) {
                    ++misses;
                    continue;
                }
                entries = std::move(more);
            }
            std::array<std::uint8_t, kPageSize> page {};
            ASSERT_TRUE(encodeNode(leafOf(entries), f, page.data()));
            Node checked;
            ASSERT_TRUE(checkNode(page.data(), 512, f, 1 << 20, checked).ok());

            // Mostly an entry of the leaf, now and then one it lacks.
            Entry e = *std::next(entries.begin(), static_cast<std::ptrdiff_t>(rng() % entries.size()));
            if (trial % 9 == 0)
                e.second = static_cast<std::uint32_t>(recnoRange + 1 + rng() % 7);
            const std::array<std::uint8_t, kPageSize> before = page;
            const bool there = entries.count(e) > 0;
            std::set<Entry, dbftest::EntryLess> after = entries;
            after.erase(e);
            const Node shrunk = leafOf(after);
            std::array<std::uint8_t, kPageSize> packed {};
            ASSERT_TRUE(encodeNode(shrunk, f, packed.data()));

            switch (eraseFromLeafPage(page.data(), f, e.first.data(), e.second)) {
            case LeafPageErase::absent:
                ++absent;
                EXPECT_FALSE(there);
                EXPECT_EQ(page, before);
                break;
            case LeafPageErase::erased: {
                ++erased;
                ASSERT_TRUE(there);
                EXPECT_NE(*entries.rbegin(), e) << "the last entry goes through its parent";
                EXPECT_GT(leafBytes(shrunk, f) * 3, kLeafSpace) << "a small leaf may join a neighbour";
                EXPECT_EQ(page, packed) << "trial " << trial;
                Node decoded;
                ASSERT_TRUE(decodeNode(page.data(), 512, f, 1 << 20, decoded).ok());
                EXPECT_EQ(decoded.keys, shrunk.keys);
                EXPECT_EQ(decoded.recnos, shrunk.recnos);
                break;
            }
            case LeafPageErase::refused:
                ++refused;
                EXPECT_TRUE(there);
                EXPECT_EQ(page, before);
                // Refused only for a reason: the last entry, a leaf left
                // small, or a packing of other widths.
                EXPECT_TRUE(*entries.rbegin() == e || after.empty() || leafBytes(shrunk, f) * 3 <= kLeafSpace
                    || packed[23] != before[23] || packed[20] != before[20])
                    << "trial " << trial;
                break;
            }
        }
        // The cases above all came up.
        EXPECT_GT(erased, 100);
        EXPECT_GT(refused, 10);
        EXPECT_GT(absent, 10);
    }
}

} // namespace
