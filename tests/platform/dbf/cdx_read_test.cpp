// Reading the index files of an independent xBase engine: every tag of the
// fixtures walks in exactly the order that engine listed, and the keys it
// stored are the keys our expressions compute for the same records.
#include "platform/dbf/cdx_index.h"

#include "cdx_test_support.h"
#include "dbf_test_helpers.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// A fixture table with its orders listing; the map is keyed by tag name and so loses the listing's
// order, which listedNames keeps.
struct Fixture {
    cdxtest::RawTable table;
    std::map<std::string, cdxtest::ListedOrder> orders;
    std::vector<std::string> listedNames; // in the listing's order
};

// Reads base.dbf and base.orders.txt under the fixtures' xbase folder, then reads the listing a
// second time only to collect the tag names in the order they appear.
Fixture loadFixture(const std::string& base)
{
    const auto dir = testsupport::fixturesDir() / "xbase";
    Fixture f { cdxtest::readRawTable(dir / (base + ".dbf")), cdxtest::readOrders(dir / (base + ".orders.txt")), {} };
    std::ifstream in(dir / (base + ".orders.txt"));
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("TAG ", 0) == 0)
            f.listedNames.push_back(line.substr(4, line.find(' ', 4) - 4));
    return f;
}

// Run once per fixture base name, "collate" and "mixed".
class FixtureIndex : public ::testing::TestWithParam<std::string> { };

TEST_P(FixtureIndex, EveryTagWalksInTheListedOrder)
{
    const Fixture f = loadFixture(GetParam());
    cdxtest::RawRecord layout(f.table);
    auto index
        = dbf::CdxIndex::open((testsupport::fixturesDir() / "xbase" / (GetParam() + ".cdx")).string(), layout, false);
    ASSERT_TRUE(index.ok()) << index.status().message();
    // Equal counts let the loop index the tags and the listed names together.
    ASSERT_EQ(index.value()->tagCount(), f.listedNames.size());
    for (std::size_t i = 0; i < f.listedNames.size(); ++i) {
        dbf::CdxTag& tag = index.value()->tag(i);
        SCOPED_TRACE(tag.name());
        EXPECT_EQ(tag.name(), f.listedNames[i]) << "creation order";
        const std::string& header = f.orders.at(tag.name()).header;
        // The header must carry the expressions exactly as the tag reports them, set between the
        // KEY, FOR and DESC words.
        EXPECT_NE(
            header.find(" KEY " + tag.keyExpression() + " FOR " + tag.forExpression() + " DESC "), std::string::npos);
        EXPECT_NE(header.find(tag.descending() ? "DESC T" : "DESC F"), std::string::npos);
        // walkTag starts descending tags from the stored end, so both sides are in the tag's own
        // order; the tree's size must also equal the listed count.
        EXPECT_EQ(cdxtest::walkTag(tag), f.orders.at(tag.name()).recnos);
        auto size = tag.tree().size();
        ASSERT_TRUE(size.ok());
        EXPECT_EQ(size.value(), f.orders.at(tag.name()).recnos.size());
    }
}

// Every entry the tree holds (gathered through verify) is compared with an entry computed for each
// record; a record for which evaluate returns false adds no entry.
TEST_P(FixtureIndex, StoredKeysAreTheKeysOurExpressionsCompute)
{
    const Fixture f = loadFixture(GetParam());
    cdxtest::RawRecord record(f.table);
    auto index
        = dbf::CdxIndex::open((testsupport::fixturesDir() / "xbase" / (GetParam() + ".cdx")).string(), record, false);
    ASSERT_TRUE(index.ok()) << index.status().message();
    for (std::size_t i = 0; i < index.value()->tagCount(); ++i) {
        dbf::CdxTag& tag = index.value()->tag(i);
        SCOPED_TRACE(tag.name());
        std::set<std::pair<std::vector<std::uint8_t>, std::uint32_t>, dbftest::EntryLess> stored, computed;
        ASSERT_TRUE(tag.tree()
                        .verify([&](const std::uint8_t* key, std::uint32_t recno) {
                            stored.insert({ std::vector<std::uint8_t>(key, key + tag.keyLength()), recno });
                        })
                        .ok());
        std::vector<std::uint8_t> key(tag.keyLength());
        for (std::uint32_t r = 1; r <= f.table.records.size(); ++r) {
            record.go(r);
            if (tag.evaluate(record, key.data()))
                computed.insert({ key, r });
        }
        // The sizes are compared first, so a mismatch shows counts before the whole-set
        // comparison.
        EXPECT_EQ(stored.size(), computed.size());
        EXPECT_TRUE(stored == computed);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureIndex, ::testing::Values("collate", "mixed"));

// findTag cuts the name to ten characters and ignores case; an empty name or a mere beginning
// gives -1.
TEST(FixtureIndex, TagNamesAreFoundByTheirFirstTenCharactersInAnyCase)
{
    const Fixture f = loadFixture("mixed");
    cdxtest::RawRecord layout(f.table);
    auto index = dbf::CdxIndex::open((testsupport::fixturesDir() / "xbase" / "mixed.cdx").string(), layout, false);
    ASSERT_TRUE(index.ok());
    const auto& idx = *index.value();
    EXPECT_EQ(idx.findTag("nombre"), 0);
    EXPECT_EQ(idx.findTag("NombreCase"), 7);
    EXPECT_EQ(idx.findTag("nombrecaseXYZ"), 7); // cut to ten characters first
    EXPECT_EQ(idx.findTag("nombrec"), -1); // a beginning is not a name
    EXPECT_EQ(idx.findTag("valordesc"), 6);
    EXPECT_EQ(idx.findTag(""), -1);
}

} // namespace
