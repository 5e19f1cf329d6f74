// The shared text, number and date rules: str() with its asterisks, val()
// reading leading numbers, "dd-mm-yyyy" dates with the two-digit-year window,
// and the upper-cased "contains" test.
#include "platform/dbf/codepage.h"
#include "platform/dbf/date.h"
#include "platform/dbf/xbase.h"

#include <gtest/gtest.h>

using namespace dbf;

// str rounds half away from zero to the given decimals and right-aligns the result in the width.
// When the result does not fit, the whole width is filled with '*'.
TEST(Str, FormatsRightAlignedWithDecimalsAndOverflowsToAsterisks)
{
    struct Case {
        double value;
        int width;
        int decimals;
        const char* expected;
    };
    // Both 2.675 and 1.005 are expected to round up. -0.001 rounds to zero and prints with no
    // sign. 999.996 rounds to 1000.00, which needs 7 characters for a width of 6, so it turns into
    // asterisks.
    const Case cases[] = {
        { 209.76, 9, 2, "   209.76" },
        { -5000, 9, 2, " -5000.00" },
        { 0, 9, 2, "     0.00" },
        { 12.5, 4, 0, "  13" }, // half away from zero
        { -12.5, 4, 0, " -13" },
        { 2.675, 6, 2, "  2.68" }, // written as 2.675, stored just below
        { 1.005, 5, 2, " 1.01" },
        { -0.001, 5, 2, " 0.00" }, // no negative zero
        { 1, 1, 0, "1" },
        { 10, 1, 0, "*" },
        { 123456, 5, 0, "*****" },
        { -1000, 4, 0, "****" },
        { 999.996, 6, 2, "******" }, // rounds up to 1000.00, seven wide
        { 12345, 10, 0, "     12345" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(str(c.value, c.width, c.decimals), c.expected) << c.value << " " << c.width << "," << c.decimals;
    // With only a value, str uses width 10 and no decimals, so 42 is printed with 8 leading blanks
    // and no point.
    EXPECT_EQ(str(42), "        42"); // default width 10
    // formatNumber gives no value where str would give asterisks: 100 needs 3 characters for a
    // width of 2.
    EXPECT_FALSE(formatNumber(100, 2, 0).has_value());
    EXPECT_EQ(formatNumber(99, 2, 0).value(), "99");
}

TEST(Val, ReadsTheNumberAtTheStartOfTheText)
{
    struct Case {
        const char* text;
        double expected;
    };
    // val skips leading blanks, reads an optional sign, digits and an optional fraction, and stops
    // at the first other character. When no number starts the text, it gives 0. An exponent is not
    // read, so "1.5e3" gives 1.5.
    const Case cases[] = {
        { "12AB", 12 },
        { "  -5000.00", -5000 },
        { "209.76", 209.76 },
        { "", 0 },
        { "AB12", 0 },
        { "   ", 0 },
        { "0000000012", 12 },
        { "+7", 7 },
        { "3.", 3 },
        { ".5", 0.5 },
        { "1.5e3", 1.5 },
        { "-", 0 },
        { "12 34", 12 },
        { "**********", 0 },
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(val(c.text), c.expected) << '"' << c.text << '"';
}

TEST(Dates, DtosAndBackWithEmptyAndImpossibleDays)
{
    // dtos writes yyyymmdd, and an empty Date becomes 8 blanks. dateFromDtos turns impossible
    // days, short text and non-digits into an empty Date.
    EXPECT_EQ(dtos(makeDate(2024, 2, 29)), "20240229");
    EXPECT_EQ(dtos(Date {}), "        ");
    EXPECT_EQ(dateFromDtos("20240229"), makeDate(2024, 2, 29));
    EXPECT_TRUE(dateFromDtos("20230229").empty()); // not a leap year
    EXPECT_TRUE(dateFromDtos("        ").empty());
    EXPECT_TRUE(dateFromDtos("2024").empty());
    EXPECT_TRUE(dateFromDtos("2024AB01").empty());
    EXPECT_TRUE(makeDate(2024, 13, 1).empty());
    // An empty Date compares below every real date, even 1 January of year 1.
    EXPECT_LT(Date {}, makeDate(1, 1, 1)); // an empty date sorts first
    EXPECT_LT(makeDate(1999, 12, 31), makeDate(2000, 1, 1));
}

TEST(Dates, DdMmYyyyFormatAndTwoDigitYearWindow)
{
    // dtoc writes dd-mm-yyyy and gives blanks with the dashes for an empty date. ctod also accepts
    // '/' and single-digit parts; its second argument is the window's first year.
    EXPECT_EQ(dtoc(makeDate(2006, 3, 5)), "05-03-2006");
    EXPECT_EQ(dtoc(Date {}), "  -  -    ");
    EXPECT_TRUE(ctod("  -  -    ").empty());
    EXPECT_EQ(ctod("05-03-2006", 2005), makeDate(2006, 3, 5));
    EXPECT_EQ(ctod("5/3/2006", 2005), makeDate(2006, 3, 5));
    // The window runs a hundred years from its first year.
    EXPECT_EQ(ctod("05-03-31", 2005), makeDate(2031, 3, 5));
    EXPECT_EQ(ctod("05-03-05", 2005), makeDate(2005, 3, 5));
    EXPECT_EQ(ctod("05-03-04", 2005), makeDate(2104, 3, 5));
    EXPECT_EQ(ctod("05-03-99", 2005), makeDate(2099, 3, 5));
    EXPECT_EQ(ctod("05-03-99", 1950), makeDate(1999, 3, 5));
    EXPECT_TRUE(ctod("31-02-2024").empty());
    EXPECT_TRUE(ctod("05-03").empty());
    // A day written with three digits is rejected, even though its value is valid.
    EXPECT_TRUE(ctod("005-03-2006").empty());
    // The default window starts twenty years back.
    EXPECT_EQ(defaultEpoch(), Date::today().year - 20);
    const int y = Date::today().year;
    // The year y-20 is written as two digits, for example "05" when y is 2025. It maps to itself,
    // while y-21 ("04") falls before the window and maps to y+79 (2104).
    EXPECT_EQ(ctod("01-01-" + std::to_string((y - 20) % 100 / 10) + std::to_string((y - 20) % 10)).year, y - 20);
    EXPECT_EQ(ctod("01-01-" + std::to_string((y - 21) % 100 / 10) + std::to_string((y - 21) % 10)).year, y + 79);
}

TEST(Dates, DayArithmetic)
{
    // Day numbers count from 1 on 1 January of year 1.
    EXPECT_EQ(dayNumber(makeDate(1, 1, 1)), 1);
    EXPECT_EQ(dayNumber(makeDate(2024, 3, 1)) - dayNumber(makeDate(2024, 2, 28)), 2);
    EXPECT_EQ(addDays(makeDate(2023, 12, 31), 1), makeDate(2024, 1, 1));
    EXPECT_EQ(addDays(makeDate(2024, 3, 1), -1), makeDate(2024, 2, 29));
    // 36525 is 100 years of 365 days plus the 25 leap days from 2000 to 2096, which lands exactly
    // on 2100-01-01.
    EXPECT_EQ(addDays(makeDate(2000, 1, 1), 36525), makeDate(2100, 1, 1));
    EXPECT_TRUE(addDays(Date {}, 5).empty());
    // Each day number n, taken forward from day 1 by addDays, comes back as n from dayNumber.
    for (long n : { 1L, 59L, 60L, 365L, 366L, 730120L, 3652059L })
        EXPECT_EQ(dayNumber(addDays(makeDate(1, 1, 1), n - 1)), n);
}

TEST(Text, TrimmingAndEmptiness)
{
    EXPECT_EQ(trimRight("Ana   "), "Ana");
    EXPECT_EQ(trimRight("   "), "");
    EXPECT_EQ(trimLeft("  12.5"), "12.5");
    // CR, LF and tab count as blank, just as spaces do.
    EXPECT_TRUE(emptyText(" \r\n\t "));
    EXPECT_TRUE(emptyText(""));
    EXPECT_FALSE(emptyText("  x "));
}

TEST(Text, ContainsUpperUsesTheCodePageRule)
{
    // The needle is upper-cased by the caller, and containsUpper folds the haystack with the same
    // code-page rule, so ñ and Ñ match in either direction.
    EXPECT_TRUE(containsUpper("El a\xF1o del drag\xF3n", upper("A\xD1O")));
    EXPECT_TRUE(containsUpper("EL A\xD1O", upper("a\xF1o")));
    EXPECT_FALSE(containsUpper("El ano", upper("a\xF1o")));
    // An empty needle is found in any text. A needle longer than the haystack is never found.
    EXPECT_TRUE(containsUpper("anything", ""));
    EXPECT_FALSE(containsUpper("ab", "ABC"));
    // Only the pairs of the code page fold: 'â' stays apart from 'Â'.
    EXPECT_FALSE(containsUpper("p\xE2t\xE9", "P\xC2T\xC9"));
    // The second pair folds in both checks, so only whether the haystack holds the first pair
    // upper-cased decides the result.
    EXPECT_TRUE(containsUpper("p\xC2t\xE9", "P\xC2T\xC9"));
    // The match is found at any offset, not just at the start.
    EXPECT_TRUE(containsUpper("xxxxab", "AB"));
}
