// The conversions of older versions' fields, each as a table of cases, and
// the same conversions applied to a record of each table, twice: the second
// time changes nothing.
#include "data_support.h"

#include "data/legacy.h"

#include <gtest/gtest.h>

using namespace data::legacy;
using data::Environments;

TEST(Legacy, DiscMedium)
{
    const struct {
        DiscMedium before, after;
    } cases[] = {
        { { 0, "" }, { 0, "" } },
        { { 1, "" }, { 0, "CD" } },
        { { 2, "" }, { 0, "Casette" } },
        { { 3, "" }, { 0, "MiniDisc" } },
        { { 4, "" }, { 0, "Vinilo" } },
        { { 5, "   " }, { 0, "Otro" } },
        { { 1, "Bobina" }, { 0, "Bobina" } }, // the user's own medium stays
        { { 6, "" }, { 0, "" } }, // no text for it, the number still goes
        { { 9, "DVD" }, { 0, "DVD" } },
        { { 0, "CD" }, { 0, "CD" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before.number << " '" << c.before.text << "'");
        EXPECT_EQ(convertDiscMedium(c.before), c.after);
        EXPECT_EQ(convertDiscMedium(c.after), c.after);
    }
}

TEST(Legacy, VideoRatingAndSupport)
{
    const struct {
        const char* before;
        const char* after;
    } ratings[] = {
        { "Todos los p\xFA"
          "blicos",
            "TP" },
        { "Mayores de 7 a\xF1os", "+7" },
        { "Mayores de 13 a\xF1os   ", "+13" },
        { "Mayores de 18 a\xF1os", "+18" },
        { "mayores de 18 a\xF1os", "mayores de 18 a\xF1os" }, // exactly, not in another case
        { " Mayores de 7 a\xF1os", " Mayores de 7 a\xF1os" },
        { "Mayores de 7", "Mayores de 7" },
        { "XXX", "XXX" },
        { "+13", "+13" },
        { "", "" },
    };
    for (const auto& c : ratings) {
        SCOPED_TRACE(c.before);
        EXPECT_EQ(convertRating(c.before), c.after);
    }
    const int supports[][2] = { { 0, 1 }, { 1, 1 }, { 2, 2 }, { 5, 5 } };
    for (const auto& c : supports)
        EXPECT_EQ(convertVideoSupport(c[0]), c[1]) << c[0];
}

TEST(Legacy, SoftwareEnvironment)
{
    const struct {
        Environments before, after;
    } cases[] = {
        { { 0, 4 }, { 0, 4 } }, // a present environment stays
        { { 1, 0 }, { 0, 1 } }, { { 2, 5 }, { 0, 2 } },
        { { 3, 0 }, { 0, 2 } }, // what the re-index gives a record with neither
        { { 4, 3 }, { 0, 2 } }, { { 5, 0 }, { 0, 3 } },
        { { 7, 4 }, { 0, 4 } }, // an unknown number leaves the present one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before.legacy << "/" << c.before.current);
        const Environments got = convertEnvironment(c.before);
        EXPECT_EQ(got.legacy, c.after.legacy);
        EXPECT_EQ(got.current, c.after.current);
    }
}

TEST(Legacy, InternetLanguage)
{
    const struct {
        InternetLanguage before, after;
    } cases[] = {
        { { 0, "Franc\xE9s", "" }, { 0, "Franc\xE9s", "" } },
        { { 1, "", "" }, { 0, "Espa\xF1ol", "" } },
        { { 2, "", "Ruso" }, { 0, "Ingl\xE9s", "" } },
        { { 3, "", "Euskera  " }, { 0, "Euskera", "" } },
        { { 7, "", "Gallego" }, { 0, "Gallego", "" } }, // out of range counts as 3
        { { -1, "", "Catal\xE1n" }, { 0, "Catal\xE1n", "" } },
        // A 3 without a name keeps the name already there rather than blank it.
        { { 3, "Italiano", "" }, { 0, "Italiano", "" } },
        { { 3, "", "" }, { 0, "", "" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            testing::Message() << c.before.number << " '" << c.before.language << "' '" << c.before.other << "'");
        EXPECT_EQ(convertLanguage(c.before), c.after);
        EXPECT_EQ(convertLanguage(c.after), c.after);
    }
}

TEST(Legacy, RecordsOfEachTableAreConvertedOnceAndLeftAloneAfterwards)
{
    testsupport::TempDir dir;
    using datatest::field;
    struct Table {
        const char* alias;
        std::vector<dbf::FieldSpec> fields;
        datatest::Record before;
        datatest::Row after;
    };
    const Table tables[] = {
        { "MU", { field("MUSOPORTE", 'N', 1), field("MUSOPTXT", 'C', 20) }, { { "MUSOPORTE", "2" } },
            { { "MUSOPORTE", "0" }, { "MUSOPTXT", "Casette" } } },
        { "VI", { field("VISOPORTE", 'N', 1), field("VICALIFIC", 'C', 30) },
            { { "VICALIFIC", "Mayores de 7 a\xF1os" } }, { { "VISOPORTE", "1" }, { "VICALIFIC", "+7" } } },
        { "SO", { field("SOENTORNO", 'N', 1), field("SOENTORNO6", 'N', 1) }, { { "SOENTORNO", "1" } },
            { { "SOENTORNO", "0" }, { "SOENTORNO6", "1" } } },
        { "IN", { field("INIDIOMA", 'N', 1), field("INIDIOMAC", 'C', 15), field("INOTROID", 'C', 15) },
            { { "INIDIOMA", "2" }, { "INOTROID", "Ruso" } },
            { { "INIDIOMA", "0" }, { "INIDIOMAC", "Ingl\xE9s" }, { "INOTROID", "" } } },
    };
    for (const Table& t : tables) {
        SCOPED_TRACE(t.alias);
        const auto path = dir / (std::string(t.alias) + ".dbf");
        ASSERT_NO_FATAL_FAILURE(datatest::writeTable(path, t.fields, { t.before }));
        auto opened = dbf::Table::open(path);
        ASSERT_TRUE(opened.ok());
        dbf::Table& table = **opened;
        ASSERT_TRUE(table.goTo(1).ok());
        auto first = convertRecord(table, t.alias);
        ASSERT_TRUE(first.ok());
        EXPECT_TRUE(*first);
        ASSERT_TRUE(table.commit().ok());
        auto second = convertRecord(table, t.alias);
        ASSERT_TRUE(second.ok());
        EXPECT_FALSE(*second);
        for (const auto& [name, value] : t.after)
            EXPECT_EQ(std::string(dbf::trimRight(dbf::trimLeft(table.text(name)))), value) << name;
        EXPECT_FALSE(*convertRecord(table, "LI")); // the books keep no old fields
    }
}
