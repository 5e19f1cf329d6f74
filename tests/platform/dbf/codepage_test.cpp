// The Spanish Windows-1252 collation against the order an independent xBase
// engine gave every byte (the collate fixture), and the exported comparison.
#include "platform/dbf/codepage.h"

#include "cdx_test_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

struct ByteRecord {
    unsigned char byte;
    std::uint32_t recno;
};

// Sorts the records of the collate table by a key derived from their byte,
// ties by record number, as an index would walk them.
std::vector<std::uint32_t> walkBy(const cdxtest::RawTable& table, bool upperCased)
{
    std::vector<ByteRecord> rows;
    for (std::size_t r = 1; r <= table.records.size(); ++r) {
        unsigned char b = static_cast<unsigned char>(table.value(r, "B")[0]);
        rows.push_back({ upperCased ? dbf::upperChar(b) : b, static_cast<std::uint32_t>(r) });
    }
    std::sort(rows.begin(), rows.end(), [](const ByteRecord& x, const ByteRecord& y) {
        const int wx = dbf::collationWeight(x.byte), wy = dbf::collationWeight(y.byte);
        return wx != wy ? wx < wy : x.recno < y.recno;
    });
    std::vector<std::uint32_t> out;
    for (const ByteRecord& row : rows)
        out.push_back(row.recno);
    return out;
}

TEST(Collation, ReproducesTheFixtureOrderOfEveryByte)
{
    const auto dir = testsupport::fixturesDir() / "xbase";
    const auto table = cdxtest::readRawTable(dir / "collate.dbf");
    const auto orders = cdxtest::readOrders(dir / "collate.orders.txt");
    ASSERT_EQ(table.records.size(), 255u);
    EXPECT_EQ(walkBy(table, false), orders.at("BYTE").recnos);
    EXPECT_EQ(walkBy(table, true), orders.at("UPBYTE").recnos);
}

TEST(Collation, WeightsAreAPermutationWithAnInverse)
{
    std::vector<bool> seen(256, false);
    for (int c = 0; c < 256; ++c) {
        const unsigned char w = dbf::collationWeight(static_cast<unsigned char>(c));
        EXPECT_FALSE(seen[w]) << "weight used twice: " << int(w);
        seen[w] = true;
        EXPECT_EQ(dbf::collationByte(w), c);
    }
    const unsigned char text[] = { 'A', 0xD1, 'z', 0x20 };
    unsigned char buf[4];
    dbf::toCollationWeights(text, 4, buf);
    dbf::fromCollationWeights(buf, 4, buf);
    EXPECT_EQ(std::memcmp(buf, text, 4), 0);
}

TEST(Collation, ComparesTextsInSpanishOrder)
{
    struct Case {
        const char* lower;
        const char* higher;
    };
    // Windows-1252 bytes: \xD1 = Ñ, \xC1 = Á, \xE1 = á, \xF1 = ñ.
    const Case cases[] = {
        { "ANA", "ANA MARIA" }, // a beginning sorts first
        { "ANA MARIA", "ANABEL" }, // the blank sorts before any letter
        { "NUNEZ", "\321ANDU" }, // Ñ after every N...
        { "\321U", "O" }, // ...and before O
        { "A", "\xC1" }, // A before Á
        { "\301Z", "B" }, // Á is an A for the order of letters
        { "Z", "a" }, // capitals block before the small letters
        { "[", "a" }, // '[' stands between the two blocks
        { "z", "{" },
        { "\xE1", "b" }, // á among the small a's
        { "\xF1", "o" },
        { "1", "A" },
    };
    for (const Case& c : cases) {
        EXPECT_LT(dbf::compareCollated(c.lower, c.higher), 0) << c.lower << " < " << c.higher;
        EXPECT_GT(dbf::compareCollated(c.higher, c.lower), 0) << c.higher << " > " << c.lower;
    }
    EXPECT_EQ(dbf::compareCollated("ABC", "ABC"), 0);

    std::vector<std::string> names { "Zoe", "\301lvaro", "Alba", "ANA", "Ana", "\321o\361o", "Nora" };
    std::sort(names.begin(), names.end(), dbf::CollatedLess {});
    const std::vector<std::string> expected { "ANA", "Alba", "Ana", "\301lvaro", "Nora", "\321o\361o", "Zoe" };
    EXPECT_EQ(names, expected);
}

} // namespace
