// An entry put into a leaf's page in place must leave exactly the page that
// packing the whole leaf with that entry gives, or leave the page untouched
// when it cannot (no room, a wider packing, a new last entry).
#include "platform/dbf/cdx_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <vector>

namespace {

using namespace dbf::cdx;
using Entry = std::pair<std::vector<std::uint8_t>, std::uint32_t>;

// Keys in sort form with long shared beginnings, trailing fill and repeats,
// so that the counts of shared and dropped bytes reach their caps.
std::vector<std::uint8_t> randomKey(std::mt19937& rng, const KeyFormat& f)
{
    std::vector<std::uint8_t> k(f.length, f.fill);
    const std::size_t used = std::uniform_int_distribution<std::size_t>(0, f.length)(rng);
    for (std::size_t i = 0; i < used; ++i)
        k[i] = static_cast<std::uint8_t>('A' + std::uniform_int_distribution<int>(0, i < 3 ? 1 : 25)(rng));
    return k;
}

Node leafOf(const std::set<Entry>& entries)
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
    const KeyFormat formats[] = { { 10, true, ' ' }, { 40, true, ' ' }, { 130, true, ' ' }, { 8, false, 0 }, { 240, true, ' ' } };
    for (const KeyFormat& f : formats) {
        SCOPED_TRACE(f.length);
        std::mt19937 rng(f.length * 31u + f.fill);
        int inserted = 0, refused = 0, present = 0;
        for (int trial = 0; trial < 400; ++trial) {
            // A leaf of a few entries that fits its page.
            std::set<Entry> entries;
            const std::uint32_t recnoRange = trial % 5 == 0 ? 5000000u : 3000u;
            const int wanted = 1 + static_cast<int>(rng() % 24);
            for (int i = 0; i < wanted; ++i) {
                std::set<Entry> more = entries;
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
                e = { randomKey(rng, f), 1 + static_cast<std::uint32_t>(rng() % (trial % 9 == 0 ? 90000000u : recnoRange)) };
                if (trial % 4 == 0 && !entries.empty()) // often next to an entry's key
                    e.first = std::next(entries.begin(), static_cast<std::ptrdiff_t>(rng() % entries.size()))->first;
            }
            const std::array<std::uint8_t, kPageSize> before = page;
            const bool there = entries.count(e) > 0;
            std::set<Entry> after = entries;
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

} // namespace
