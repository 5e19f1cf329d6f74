// A large order shown before it is counted: the guess at the key position
// and count reads no leaf but the current one and is exact once counted;
// counting in parts, with writes between the parts, ends on the exact
// figures; small orders are counted at once.
#include "platform/dbf/bulk.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_index.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

// Records 1..n with the name "N<n, six digits>"; the tag NOMBRE in name
// order, and INVERSO descending on the same name, both without deleted
// records (as the program's tags are).
std::unique_ptr<dbf::Table> makeTable(const std::filesystem::path& path, int n)
{
    EXPECT_TRUE(dbf::createTable(path, { { "NOMBRE", dbf::FieldType::character, 8, 0 } }).ok());
    {
        auto t = dbf::Table::open(path);
        EXPECT_TRUE(t.ok());
        for (int r = 1; r <= n; ++r) {
            EXPECT_TRUE((*t)->appendBlank().ok());
            char name[16];
            std::snprintf(name, sizeof name, "N%06d", r);
            EXPECT_TRUE((*t)->putText("NOMBRE", name).ok());
        }
        EXPECT_TRUE((*t)->commit().ok());
        EXPECT_TRUE((*t)->createTag({ "NOMBRE", "NOMBRE", "!DELETED()", false }).ok());
        EXPECT_TRUE((*t)->createTag({ "INVERSO", "NOMBRE", "!DELETED()", true }).ok());
        EXPECT_TRUE((*t)->close().ok());
    }
    // Opened again: nothing counted yet.
    auto t = dbf::Table::open(path);
    EXPECT_TRUE(t.ok());
    return t.ok() ? std::move(*t) : nullptr;
}

void countAll(dbf::Table& t)
{
    bool done = false;
    for (int parts = 0; !done; ++parts) {
        ASSERT_LT(parts, 1000) << "the counting never ends";
        ASSERT_TRUE(t.index()->countSome(20000, done).ok());
    }
}

TEST(CountInParts, AGuessFirstThenExactFiguresAfterCountingInParts)
{
    testsupport::TempDir dir;
    auto t = makeTable(dir / "big.dbf", 150000);
    ASSERT_TRUE(t);
    for (const char* tag : { "NOMBRE", "INVERSO" }) {
        SCOPED_TRACE(tag);
        ASSERT_TRUE(t->selectOrder(tag).ok());
        ASSERT_TRUE(t->goTo(100000).ok());
        auto g = t->index()->guessPosition();
        ASSERT_TRUE(g.ok());
        const std::uint64_t exactPosition = std::string(tag) == "NOMBRE" ? 100000 : 50001;
        if (std::string(tag) == "NOMBRE") {
            EXPECT_FALSE(g->exact);
            // A guess, but from the sizes of real nodes: near the truth.
            EXPECT_GT(g->count, 150000u / 2);
            EXPECT_LT(g->count, 150000u * 2);
            EXPECT_GT(g->position, exactPosition / 2);
            EXPECT_LT(g->position, exactPosition * 2);
        }
        countAll(*t);
        g = t->index()->guessPosition();
        ASSERT_TRUE(g.ok());
        EXPECT_TRUE(g->exact);
        EXPECT_EQ(g->count, 150000u);
        EXPECT_EQ(g->position, exactPosition);
        EXPECT_EQ(*t->keyPosition(), exactPosition);
    }
}

TEST(CountInParts, WritesBetweenThePartsEndOnTheExactFigures)
{
    testsupport::TempDir dir;
    auto t = makeTable(dir / "big.dbf", 120000);
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->selectOrder("NOMBRE").ok());
    bool done = false;
    ASSERT_TRUE(t->index()->countSome(20000, done).ok());
    ASSERT_FALSE(done);
    // Added at the start (counted part), in the middle and at the end.
    for (const char* name : { "A", "N060000A", "Z" }) {
        ASSERT_TRUE(t->appendBlank().ok());
        ASSERT_TRUE(t->putText("NOMBRE", name).ok());
        ASSERT_TRUE(t->commit().ok());
        ASSERT_TRUE(t->index()->countSome(20000, done).ok());
    }
    ASSERT_TRUE(t->goTo(1).ok());
    ASSERT_TRUE(t->deleteRecord().ok());
    ASSERT_TRUE(t->commit().ok());
    countAll(*t);
    ASSERT_TRUE(t->goTo(120000).ok());
    auto g = t->index()->guessPosition();
    ASSERT_TRUE(g.ok());
    EXPECT_TRUE(g->exact);
    EXPECT_EQ(g->count, 120002u);
    EXPECT_EQ(g->position, 120001u); // after "A" and "N060000A", record 1 gone
}

TEST(CountInParts, SmallOrdersAndRecordsOutsideTheOrderAreExact)
{
    testsupport::TempDir dir;
    auto t = makeTable(dir / "small.dbf", 300);
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->selectOrder("INVERSO").ok());
    ASSERT_TRUE(t->goTo(10).ok());
    auto g = t->index()->guessPosition();
    ASSERT_TRUE(g.ok());
    EXPECT_TRUE(g->exact);
    EXPECT_EQ(g->position, 291u);
    EXPECT_EQ(g->count, 300u);
    ASSERT_TRUE(t->goTo(0).ok()); // past the end: on no key
    g = t->index()->guessPosition();
    ASSERT_TRUE(g.ok());
    EXPECT_EQ(g->position, 0u);
}

} // namespace
