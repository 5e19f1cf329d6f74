// Number text against integer arithmetic: for random values at every field
// width from 1 to 20 and every number of decimals it allows, the text the
// engine writes (field writer, str() of the expressions, formatNumber) is the
// text integer arithmetic gives, rounding included; and what it writes reads
// back as the same double.
#include "platform/dbf/dbffile.h"
#include "platform/dbf/expr.h"
#include "platform/dbf/numtext.h"
#include "platform/dbf/record.h"

#include "cdx_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

using namespace dbf;

namespace {

std::uint64_t pow10u(int n)
{
    std::uint64_t p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// The text of the integer `scaled` / 10^decimals, with its sign, unpadded:
// built from integer digits only.
std::string scaledText(bool negative, std::uint64_t scaled, int decimals)
{
    std::string digits = std::to_string(scaled);
    if (digits.size() < static_cast<std::size_t>(decimals) + 1)
        digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
    if (decimals > 0)
        digits.insert(digits.size() - static_cast<std::size_t>(decimals), 1, '.');
    return (negative && scaled != 0 ? "-" : "") + digits;
}

std::string padded(const std::string& text, int width)
{
    return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

// A random number of `digits` significant digits or fewer (never more than
// 19, so it fits an uint64), sometimes ending in nines or zeros, which carry
// when rounded.
std::uint64_t randomScaled(std::mt19937_64& rng, int digits)
{
    std::uniform_int_distribution<int> lengthOf(1, digits);
    const int length = lengthOf(rng);
    std::uint64_t v = 0;
    for (int i = 0; i < length; ++i) {
        int d = static_cast<int>(rng() % 10);
        if (rng() % 8 == 0)
            d = 9;
        v = v * 10 + static_cast<std::uint64_t>(d);
    }
    return v;
}

// The decimals a number field of `width` allows: none, or 1 to width - 2.
std::vector<int> decimalsOf(int width)
{
    std::vector<int> out { 0 };
    for (int d = 1; d <= width - 2; ++d)
        out.push_back(d);
    return out;
}

Field numberField(int width, int decimals)
{
    Field f;
    f.name = "N";
    f.type = FieldType::numeric;
    f.width = width;
    f.decimals = decimals;
    f.offset = 0;
    return f;
}

// Every text written for a value: the field writer, str() of an expression
// over a field holding `stored`, and formatNumber must agree.
void expectWritten(
    double value, int width, int decimals, const std::optional<std::string>& expected, const std::string& why)
{
    EXPECT_EQ(formatNumber(value, width, decimals), expected) << why;
    std::string record(static_cast<std::size_t>(width), '?');
    const Field f = numberField(width, decimals);
    const Status s = writeNumber(f, record.data(), value);
    if (expected) {
        EXPECT_TRUE(s.ok()) << why << ": " << s.toString();
        EXPECT_EQ(record, *expected) << why;
    } else {
        EXPECT_EQ(s.code(), Status::Code::invalidArgument) << why;
        EXPECT_EQ(record, std::string(static_cast<std::size_t>(width), '?')) << why << ": record changed";
    }
    EXPECT_EQ(str(value, width, decimals), expected.value_or(std::string(static_cast<std::size_t>(width), '*'))) << why;
}

} // namespace

TEST(NumberText, NamedValues)
{
    struct Case {
        double value;
        int width, decimals;
        const char* expected; // nullptr: does not fit
    };
    const Case cases[] = {
        { 299999999999999, 18, 0, "   299999999999999" }, // no nudge turns it into 3e14
        { 9999999999999.99, 20, 2, "    9999999999999.99" },
        { 9007199254740991, 20, 0, "    9007199254740991" }, // 2^53 - 1
        { 9007199254740992, 16, 0, "9007199254740992" },
        { 9007199254740994, 16, 0, "9007199254740994" },
        { -9007199254740994, 17, 0, "-9007199254740994" },
        { 1e19, 20, 0, "10000000000000000000" },
        { 99999999999999999999.0, 20, 0, nullptr }, // nearest double is 1e20: 21 digits
        { 12345678901234567890.0, 20, 0, "12345678901234567000" }, // shortest digits of that double
        { 2.675, 5, 2, " 2.68" }, // 2.675 as written, though stored just below
        { 1.005, 4, 2, "1.01" },
        { 0.5, 1, 0, "1" },
        { -0.5, 2, 0, "-1" },
        { 0.49999999999999994, 1, 0, "0" }, // the double just below a half
        { 9.5, 2, 0, "10" },
        { 99.995, 6, 2, "100.00" },
        { 99.995, 5, 2, nullptr },
        { 0.005, 4, 2, "0.01" },
        { 0.0049, 4, 2, "0.00" },
        { 0.000005, 7, 5, "0.00001" },
        { 0.0000049, 7, 5, "0.00000" },
        { 5e-324, 4, 2, "0.00" },
        { -0.004, 5, 2, " 0.00" }, // no negative zero
        { -0.0, 3, 0, "  0" },
        { 0.1 + 0.2, 20, 17, " 0.30000000000000004" },
        { 123, 2, 0, nullptr },
        { 1, 1, 1, nullptr }, // decimals as wide as the field never fit
        { 12.5, 0, 0, nullptr },
        { std::nan(""), 10, 0, nullptr },
        { HUGE_VAL, 10, 0, nullptr },
        { -HUGE_VAL, 10, 0, nullptr },
    };
    for (const Case& c : cases) {
        const std::string why = "value " + std::to_string(c.value) + " in (" + std::to_string(c.width) + ","
            + std::to_string(c.decimals) + ")";
        EXPECT_EQ(formatNumber(c.value, c.width, c.decimals),
            c.expected ? std::optional<std::string>(c.expected) : std::nullopt)
            << why;
        if (c.width > 0 && c.width <= 20)
            expectWritten(
                c.value, c.width, c.decimals, c.expected ? std::optional<std::string>(c.expected) : std::nullopt, why);
    }
    EXPECT_EQ(fixedText(1e308, 0)->size(), 309u);
    EXPECT_EQ(fixedText(-1.5, kMaxTextDecimals)->size(), static_cast<std::size_t>(3 + kMaxTextDecimals));
    EXPECT_FALSE(fixedText(1, kMaxTextDecimals + 1));
    EXPECT_EQ(str(2.5, 3, -1), "  3"); // negative decimals count as none
}

TEST(NumberText, ReadingFollowsXbaseVal)
{
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        { "  -12.50", -12.5 },
        { "12AB", 12 },
        { "     ", 0 },
        { "", 0 },
        { "AB", 0 },
        { "+7", 7 },
        { "\t3.5", 3.5 },
        { "12.", 12 },
        { ".5", 0.5 },
        { "-.", 0 },
        { "1.2.3", 1.2 },
        { "6731.23", 6731.23 },
        { "9999999999999.99", 9999999999999.99 },
        { "12345678901234567890", 12345678901234567890.0 },
        { "0.00000000000000000000000000001", 1e-29 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(val(c.text), c.expected) << '"' << c.text << '"';
    EXPECT_FALSE(std::signbit(val(" -0.00")));
    EXPECT_EQ(val("1" + std::string(400, '0')), HUGE_VAL); // beyond a double: the largest there is
    EXPECT_EQ(val("0." + std::string(400, '0') + "1"), 0.0);
}

TEST(NumberText, RandomValuesRoundTripAtEveryWidthAndDecimals)
{
    // Texts of up to 15 significant digits, of every width and decimals a
    // number field allows: read and written back, the text is unchanged; and
    // val() reads the double a decimal conversion gives.
    std::mt19937_64 rng(20261215);
    for (int width = 1; width <= 20; ++width) {
        for (int decimals : decimalsOf(width)) {
            for (int i = 0; i < 300; ++i) {
                const bool negative = width > 1 && rng() % 3 == 0;
                const int room = width - (decimals > 0 ? 1 : 0) - (negative ? 1 : 0);
                const std::uint64_t scaled = randomScaled(rng, std::min(room, 15));
                const std::string text = scaledText(negative, scaled, decimals);
                if (text.size() > static_cast<std::size_t>(width))
                    continue; // "-0.05" needs a place more than its digits
                const double value = val(text);
                ASSERT_EQ(value, std::strtod(text.c_str(), nullptr)) << text;
                const std::string why = text + " in (" + std::to_string(width) + "," + std::to_string(decimals) + ")";
                expectWritten(value, width, decimals, padded(text, width), why);
            }
        }
    }
}

TEST(NumberText, RandomValuesRoundHalfAwayFromZeroAsIntegersDo)
{
    // A value with one to three more decimals than the field keeps: the text
    // is that of the integer rounded half away from zero.
    std::mt19937_64 rng(1215);
    for (int width = 1; width <= 20; ++width) {
        for (int decimals : decimalsOf(width)) {
            for (int i = 0; i < 200; ++i) {
                const int extra = 1 + static_cast<int>(rng() % 3);
                const bool negative = rng() % 3 == 0;
                std::uint64_t scaled = randomScaled(rng, 15);
                if (rng() % 4 == 0) // an exact half
                    scaled = scaled / pow10u(extra) * pow10u(extra) + 5 * pow10u(extra - 1);
                const std::string text = scaledText(negative, scaled, decimals + extra);
                const double value = val(text);
                const std::uint64_t unit = pow10u(extra);
                const std::uint64_t rounded = scaled / unit + (scaled % unit * 2 >= unit ? 1 : 0);
                const std::string expected = scaledText(negative, rounded, decimals);
                const std::string why = text + " in (" + std::to_string(width) + "," + std::to_string(decimals) + ")";
                EXPECT_EQ(fixedText(value, decimals), expected) << why;
                expectWritten(value, width, decimals,
                    expected.size() <= static_cast<std::size_t>(width) ? std::optional(padded(expected, width))
                                                                       : std::nullopt,
                    why);
            }
        }
    }
}

TEST(NumberText, WholeNumbersUpTo2To53KeepTheirDigits)
{
    std::mt19937_64 rng(53);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t n = rng() >> (11 + rng() % 50); // 0 .. 2^53 - 1, of every size
        const bool negative = rng() % 2 == 0;
        const double value = negative ? -static_cast<double>(n) : static_cast<double>(n);
        const std::string digits = scaledText(negative, n, 0);
        EXPECT_EQ(fixedText(value, 0), digits);
        EXPECT_EQ(fixedText(value, 2), digits + ".00");
        EXPECT_EQ(val(digits), value) << digits;
    }
}

TEST(NumberText, WhatIsWrittenReadsBackAsTheSameDouble)
{
    // Any double from 0.001 to 1e20: its text with enough decimals that no
    // digit is rounded away reads back bit for bit; and where a 20-wide field
    // holds more significant digits than a double keeps, the text written
    // reads back as the same double as the text read.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> exponent(-3, 20);
    for (int i = 0; i < 20000; ++i) {
        const double value = std::pow(10.0, exponent(rng)) * (rng() % 2 ? 1 : -1);
        const auto text = fixedText(value, 20);
        ASSERT_TRUE(text);
        EXPECT_EQ(val(*text), value) << *text;
    }
    for (int i = 0; i < 5000; ++i) {
        const int decimals = static_cast<int>(rng() % 4);
        const std::uint64_t scaled = randomScaled(rng, 19);
        const std::string text = scaledText(false, scaled, decimals);
        if (text.size() > 20)
            continue;
        const double value = val(text);
        const auto written = formatNumber(value, 20, decimals);
        if (!written) // 19 nines can round up past the width
            continue;
        EXPECT_EQ(val(*written), value) << text << " written as " << *written;
    }
}

TEST(NumberText, StrOfAnExpressionWritesTheSameText)
{
    // str() inside key and FOR expressions, over values read from a field.
    std::mt19937_64 rng(99);
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 60; ++i)
        rows.push_back({ scaledText(rng() % 3 == 0, randomScaled(rng, 15), 3) });
    rows.push_back({ "299999999999999" });
    rows.push_back({ "-0.0005" });
    const cdxtest::RawTable table = cdxtest::makeTable({ { "N", 'N', 20, 3, 0 } }, rows);
    cdxtest::RawRecord record(table);
    for (int width = 1; width <= 20; ++width) {
        for (int decimals : decimalsOf(width)) {
            const std::string text = "str(n," + std::to_string(width) + "," + std::to_string(decimals) + ")";
            auto e = Expression::parse(text, record);
            ASSERT_TRUE(e.ok()) << text << ": " << e.status().message();
            for (std::size_t r = 1; r <= rows.size(); ++r) {
                record.go(r);
                EXPECT_EQ(e->evalString(record), str(val(rows[r - 1][0]), width, decimals))
                    << text << " of " << rows[r - 1][0];
            }
        }
    }
}
