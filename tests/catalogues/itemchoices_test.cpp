// Reading stored list values back as positions and texts: every value outside
// its list, however it got into the table, answers "no choice" and never
// reaches past the list.
#include "catalogues/itemchoices.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

const QStringList kFive { u"VHS"_s, u"DVD"_s, u"DIVX"_s, u"(S)VCD"_s, u"Otro"_s };

TEST(ItemChoices, AStoredNumberNamesAPositionOnlyInsideTheList)
{
    const struct {
        double stored;
        int position;
        const char* text;
    } cases[] = {
        { 1, 1, "VHS" },
        { 5, 5, "Otro" },
        { 0, 0, "" },
        { 6, 0, "" },
        { 9, 0, "" },
        { -1, 0, "" },
        { 2.5, 0, "" },
        { 1e300, 0, "" },
        { std::numeric_limits<double>::quiet_NaN(), 0, "" },
        { std::numeric_limits<double>::infinity(), 0, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(itemchoices::positionOf(c.stored, 5), c.position);
        EXPECT_EQ(itemchoices::textOf(kFive, c.stored), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(itemchoices::positionOf(1, 0), 0); // an empty list has no position
    EXPECT_EQ(itemchoices::textAt(kFive, 0), QString());
    EXPECT_EQ(itemchoices::textAt(kFive, 6), QString());
    EXPECT_EQ(itemchoices::textAt({}, 1), QString());
}

TEST(ItemChoices, AStoredTextNamesTheFirstTextItBegins)
{
    const QStringList ratings { u"TP"_s, u"+7"_s, u"+13"_s, u"+18"_s, u"XXX"_s };
    const struct {
        const char* stored;
        int byPrefix;
        int exact;
    } cases[] = {
        { "TP", 1, 1 },
        { "+18      ", 4, 4 },
        { "  +7", 2, 0 },
        { "+1", 3, 0 },
        { "", 1, 0 },
        { "tp", 0, 0 },
        { "Mayores de 16", 0, 0 },
        { "+130", 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(itemchoices::positionByPrefix(ratings, QString::fromLatin1(c.stored)), c.byPrefix);
        EXPECT_EQ(itemchoices::positionOfText(ratings, QString::fromLatin1(c.stored)), c.exact);
    }
}

} // namespace
