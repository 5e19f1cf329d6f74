// Pictures: formatting of numbers, texts, dates and logicals, number reading,
// and the editing rules of the edit buffer, all without widgets.
#include "platform/kit/picture.h"

#include "qt_support.h"

#include <gtest/gtest.h>

using kit::EditBuffer;
using kit::Picture;
using kit::ValueKind;

namespace {

// One row of the number table: the value, the picture and the exact text expected, blanks
// included.
struct NumberCase {
    double value;
    const char16_t* picture;
    const char16_t* expected;
};

// gtest finds this PrintTo by argument lookup in the same namespace, so a failing row is shown as
// its value and picture rather than as raw bytes.
void PrintTo(const NumberCase& c, std::ostream* os)
{
    *os << c.value << " with \"" << QString::fromUtf16(c.picture).toStdString() << '"';
}

class TransformNumber : public ::testing::TestWithParam<NumberCase> { };

TEST_P(TransformNumber, FormatsAsXbase)
{
    const NumberCase& c = GetParam();
    const QString picture = QString::fromUtf16(c.picture);
    EXPECT_EQ(kit::transformNumber(c.value, Picture(picture)), QString::fromUtf16(c.expected))
        << c.value << " with \"" << picture.toStdString() << '"';
}

// Each row is named case0, case1 and so on by its index. With @E the comma of the mask prints as
// '.', so 1234567 in "999,999,999" gives "1.234.567" after two blanks. A value that does not fit
// fills every position with '*': 1000000 needs seven digits where "999,999" has six, and -123456
// needs a seventh position for its sign. -0.004 rounds to 0.00 and keeps no sign.
// 9007199254740993.0 cannot be held as a double, so the value formatted is 9007199254740992.
INSTANTIATE_TEST_SUITE_P(Pictures, TransformNumber,
    ::testing::Values(
        // The window counter and the closing lines of the lists.
        NumberCase { 1234567, u"@E 999,999,999", u"  1.234.567" }, NumberCase { 0, u"@E 999,999", u"      0" },
        NumberCase { 12, u"@E 999,999", u"     12" }, NumberCase { 1234, u"@E 999,999", u"  1.234" },
        NumberCase { 999999, u"@E 999,999", u"999.999" }, NumberCase { 1000000, u"@E 999,999", u"*******" },
        // Negative numbers: the sign takes a free position left of the digits.
        NumberCase { -1234, u"@E 999,999", u" -1.234" }, NumberCase { -123, u"@E 999,999", u"   -123" },
        NumberCase { -12345, u"@E 999,999", u"-12.345" }, NumberCase { -123456, u"@E 999,999", u"*******" },
        NumberCase { -5, u"999", u" -5" }, NumberCase { -0.004, u"999.99", u"  0.00" },
        // Memory figures of the message bar (no @E: "," groups).
        NumberCase { 12345678, u"999,999,999,999", u"     12,345,678" },
        // Form fields: years, editions, pages, volumes, prices.
        NumberCase { 1999, u"9999", u"1999" }, NumberCase { 0, u"9999", u"   0" }, NumberCase { 20, u"999", u" 20" },
        NumberCase { 1000, u"999", u"***" }, NumberCase { 5, u"99", u" 5" }, NumberCase { 1234, u"@E 9,999", u"1.234" },
        NumberCase { 1234.5, u"@E 9,999,999,999.99", u"        1.234,50" },
        NumberCase { 12.5, u"@E 999,999.99 ", u"     12,50 " }, NumberCase { 12.5, u"@E 999,999.99", u"     12,50" },
        NumberCase { 0.5, u"@E 999,999.99", u"      0,50" }, NumberCase { 1234567.5, u"@E 999,999.99", u"**********" },
        NumberCase { 1234, u"@E 99,999", u" 1.234" },
        // Print range fields and backup sizes in KB.
        NumberCase { 42, u"@K 99999", u"   42" }, NumberCase { 1234.567, u"@E 999,999,999 ", u"      1.235 " },
        // Blank when zero.
        NumberCase { 0, u"@Z 999", u"   " }, NumberCase { 0, u"@EZ 999,999", u"       " },
        NumberCase { 7, u"@Z 999", u"  7" },
        // Rounding half away from zero, as written.
        NumberCase { 1.005, u"9.99", u"1.01" }, NumberCase { 2.675, u"9.99", u"2.68" },
        NumberCase { -2.5, u"99", u"-3" }, NumberCase { 0.25, u".99", u".25" },
        // Large numbers keep every unit: no nudge changes them before rounding.
        NumberCase { 299999999999999, u"999999999999999999", u"   299999999999999" },
        NumberCase { 9999999999999.99, u"@E 9,999,999,999,999.99", u"9.999.999.999.999,99" },
        NumberCase { 9007199254740993.0, u"99999999999999999999", u"    9007199254740992" },
        NumberCase { 1e19, u"99999999999999999999", u"10000000000000000000" },
        NumberCase { -99999999999999.4, u"999999999999999", u"-99999999999999" }),
    [](const ::testing::TestParamInfo<NumberCase>& info) { return "case" + std::to_string(info.index); });

TEST(Transform, DispatchesOnTheValueKind)
{
    // With an empty picture a whole number is right-aligned in ten positions and "@E" alone gives
    // a decimal comma without grouping; dates print as dd-mm-yyyy and an invalid date as the blank
    // template with its dashes; logicals print T or F, and the "Y" picture turns false into N.
    EXPECT_EQ(kit::transform(42, QString()), QStringLiteral("        42"));
    EXPECT_EQ(kit::transform(1234.5, QStringLiteral("@E")), QStringLiteral("      1234,50"));
    EXPECT_EQ(kit::transform(QDate(2024, 3, 5), QString()), QStringLiteral("05-03-2024"));
    EXPECT_EQ(kit::transform(QDate(), QString()), QStringLiteral("  -  -    "));
    EXPECT_EQ(kit::transform(true, QString()), QStringLiteral("T"));
    EXPECT_EQ(kit::transform(false, QStringLiteral("Y")), QStringLiteral("N"));
    EXPECT_EQ(kit::transform(QStringLiteral("abc"), QString()), QStringLiteral("abc"));
}

TEST(TransformText, TemplatesAndFunctions)
{
    struct Case {
        const char16_t* text;
        const char16_t* picture;
        const char16_t* expected;
    };
    // @! upper-cases the whole text and "!" only its own position. X positions pad the text with
    // blanks or cut it to their count. With @R the literal '-' is put between characters; without
    // it the literal takes the place of the fourth character, so "123456" gives "123-56 " with '4'
    // lost and the last position blank. In "@! XX" the functions come before the blank and the
    // mask after it, so the result is two capitals.
    const Case cases[] = {
        { u"c:\\datos\\", u"@!", u"C:\\DATOS\\" },
        // Only the code page's letters change; ÿ and â have no capital there.
        { u"mañana árbol ü ÿ â", u"@!", u"MAÑANA ÁRBOL Ü ÿ â" },
        { u"abc", u"!XX", u"Abc" },
        { u"ab", u"XXXX", u"ab  " },
        { u"abcdef", u"XXX", u"abc" },
        { u"123456", u"@R 999-999", u"123-456" },
        // Without @R a literal stands in the place of a character.
        { u"123456", u"999-999", u"123-56 " },
        { u"abc", u"@! XX", u"AB" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(kit::transformText(QString::fromUtf16(c.text), Picture(QString::fromUtf16(c.picture))),
            QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.picture).toStdString();
}

TEST(Picture, ReadsFunctionsAndTemplate)
{
    // The text before the first blank holds the functions, the rest is the mask, trailing blank
    // kept; six 9s before the point and two after give the counts, and @E makes ',' the decimal
    // separator.
    const Picture p(QStringLiteral("@E 999,999.99 "));
    EXPECT_TRUE(p.european());
    EXPECT_FALSE(p.upper());
    EXPECT_EQ(p.mask(), QStringLiteral("999,999.99 "));
    EXPECT_EQ(p.integerPositions(), 6);
    EXPECT_EQ(p.decimalPositions(), 2);
    EXPECT_EQ(p.decimalSeparator(), QChar(u','));

    // @K is read as clearing the field on the first key; "@!" alone has functions but no mask.
    const Picture k(QStringLiteral("@K 99999"));
    EXPECT_TRUE(k.clearOnFirstKey());
    EXPECT_EQ(k.mask(), QStringLiteral("99999"));

    const Picture u(QStringLiteral("@!"));
    EXPECT_TRUE(u.upper());
    EXPECT_FALSE(u.hasMask());
}

TEST(ParseNumber, ReadsThePicturesSeparators)
{
    // Under @E, '.' groups and ',' marks the decimals; blanks around the number are ignored and an
    // all-blank text reads as 0, while a letter, a second decimal comma or a blank between digits
    // gives no value. The picture without @E reads the separators the other way round.
    const Picture e(QStringLiteral("@E 999,999.99"));
    EXPECT_EQ(kit::parseNumber(QStringLiteral("  1.234,5 "), e), 1234.5);
    EXPECT_EQ(kit::parseNumber(QStringLiteral("-12"), e), -12.0);
    EXPECT_EQ(kit::parseNumber(QStringLiteral("      "), e), 0.0);
    EXPECT_FALSE(kit::parseNumber(QStringLiteral("12a"), e));
    EXPECT_FALSE(kit::parseNumber(QStringLiteral("1,2,3"), e));
    EXPECT_FALSE(kit::parseNumber(QStringLiteral("1 2"), e));
    const Picture us(QStringLiteral("999,999.99"));
    EXPECT_EQ(kit::parseNumber(QStringLiteral("12,345.25"), us), 12345.25);
    // Read as the engine reads number text: the nearest double, also past
    // fifteen digits.
    EXPECT_EQ(kit::parseNumber(QStringLiteral("9.999.999.999.999,99"), e), 9999999999999.99);
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the nearest double, 2^53 =
    // 9007199254740992, is expected.
    EXPECT_EQ(kit::parseNumber(QStringLiteral("9007199254740993"), us), 9007199254740992.0);
}

TEST(Dates, TextRoundTripAndEpoch)
{
    bool ok = false;
    // ok tells a text that cannot be a date from one that can: "31-02-2023" clears it, a fully
    // blank template is an empty date with ok set, and a template with only the month blank clears
    // it.
    EXPECT_EQ(kit::textToDate(QStringLiteral("05-03-2024"), &ok), QDate(2024, 3, 5));
    EXPECT_TRUE(ok);
    EXPECT_FALSE(kit::textToDate(QStringLiteral("31-02-2023"), &ok).isValid());
    EXPECT_FALSE(ok);
    EXPECT_FALSE(kit::textToDate(QStringLiteral("  -  -    "), &ok).isValid());
    EXPECT_TRUE(ok);
    EXPECT_FALSE(kit::textToDate(QStringLiteral("05-  -2024"), &ok).isValid());
    EXPECT_FALSE(ok);

    // Two-digit years fall in the hundred years from twenty years ago.
    const int base = QDate::currentDate().year() - 20;
    // For each two-digit year the result must be the one year in the hundred from base that ends
    // in those two digits.
    for (int yy : { 0, 24, 99 }) {
        const QDate d = kit::textToDate(QStringLiteral("01-01-%1").arg(yy, 2, 10, QChar(u'0')), &ok);
        ASSERT_TRUE(ok);
        EXPECT_GE(d.year(), base);
        EXPECT_LT(d.year(), base + 100);
        EXPECT_EQ(d.year() % 100, yy);
    }
    EXPECT_EQ(kit::dateToText(QDate(1999, 12, 31)), QStringLiteral("31-12-1999"));
}

// --- Edit buffer -------------------------------------------------------------

EditBuffer::Cursor at(int pos) { return { pos, pos, 0 }; }

// pos sits at the end of the selection, the second field at its start and the third holds its
// length; at() builds the same with length 0.
EditBuffer::Cursor selection(int start, int length) { return { start + length, start, length }; }

TEST(EditBuffer, TextTakesItsWidthFromThePaddedValueAndInserts)
{
    // Without an explicit width the buffer takes the length of the text it loads, here 10;
    // inserting at 0 shifts the rest right and drops one trailing blank, and the cursor moves to
    // 1.
    EditBuffer b(ValueKind::Text, Picture());
    b.load(QStringLiteral("abc       "));
    EXPECT_EQ(b.width(), 10);
    auto c = at(0);
    ASSERT_TRUE(b.typeChar(u'x', c, false));
    EXPECT_EQ(b.text(), QStringLiteral("xabc      "));
    EXPECT_EQ(c.pos, 1);

    // A full field takes nothing more in insert mode...
    b.setText(QStringLiteral("abcdefghij"));
    c = at(3);
    EXPECT_FALSE(b.typeChar(u'x', c, false));
    EXPECT_EQ(b.text(), QStringLiteral("abcdefghij"));
    // ...but overwrites in overwrite mode; the last position is the limit.
    ASSERT_TRUE(b.typeChar(u'x', c, true));
    EXPECT_EQ(b.text(), QStringLiteral("abcxefghij"));
    c = at(10);
    EXPECT_FALSE(b.typeChar(u'y', c, true));
}

TEST(EditBuffer, ExplicitWidthPadsAndCuts)
{
    // An explicit width of 5 pads a short value with blanks and cuts a long one, and value()
    // returns the cut text.
    EditBuffer b(ValueKind::Text, Picture(), 5);
    b.load(QStringLiteral("ab"));
    EXPECT_EQ(b.text(), QStringLiteral("ab   "));
    b.load(QStringLiteral("abcdefgh"));
    EXPECT_EQ(b.text(), QStringLiteral("abcde"));
    EXPECT_EQ(b.value().toString(), QStringLiteral("abcde"));
}

TEST(EditBuffer, BackspaceDeleteAndSelection)
{
    // Backspace at 2 removes 'b' and moves to 1, delete there removes 'c', and typing over the
    // selection of "ad" leaves "Z" in its place; backspace at 0 has nothing to remove. endPosition
    // 3 is the position just after "Zef".
    EditBuffer b(ValueKind::Text, Picture());
    b.load(QStringLiteral("abcdef    "));
    auto c = at(2);
    ASSERT_TRUE(b.backspace(c));
    EXPECT_EQ(b.text(), QStringLiteral("acdef     "));
    EXPECT_EQ(c.pos, 1);
    ASSERT_TRUE(b.deleteChar(c));
    EXPECT_EQ(b.text(), QStringLiteral("adef      "));
    c = selection(0, 2);
    ASSERT_TRUE(b.typeChar(u'Z', c, false));
    EXPECT_EQ(b.text(), QStringLiteral("Zef       "));
    c = at(0);
    EXPECT_FALSE(b.backspace(c));
    EXPECT_EQ(b.endPosition(), 3);
}

TEST(EditBuffer, UpperCaseAndPositionRules)
{
    // @! upper-cases each key as it is typed, ñ included.
    EditBuffer upper(ValueKind::Text, Picture(QStringLiteral("@!")), 6);
    upper.load(QString());
    auto c = at(0);
    for (QChar ch : QStringLiteral("niño"))
        ASSERT_TRUE(upper.typeChar(ch, c, false));
    EXPECT_EQ(upper.text(), QStringLiteral("NIÑO  "));

    EditBuffer digits(ValueKind::Text, Picture(QStringLiteral("99")));
    digits.load(QString());
    c = at(0);
    EXPECT_FALSE(digits.typeChar(u'a', c, false));
    EXPECT_TRUE(digits.typeChar(u'4', c, false));
    EXPECT_EQ(digits.text(), QStringLiteral("4 "));

    // In overwrite mode each mask letter rules its own position: ! upper-cases é, A takes letters
    // only and N letters and digits; a refused key does not move the cursor.
    EditBuffer mixed(ValueKind::Text, Picture(QStringLiteral("!AN")));
    mixed.load(QString());
    c = at(0);
    EXPECT_TRUE(mixed.typeChar(u'é', c, true));
    EXPECT_FALSE(mixed.typeChar(u'1', c, true)); // A: letters only
    EXPECT_TRUE(mixed.typeChar(u'b', c, true));
    EXPECT_FALSE(mixed.typeChar(u'-', c, true)); // N: letters and digits
    EXPECT_TRUE(mixed.typeChar(u'7', c, true));
    EXPECT_EQ(mixed.text(), QStringLiteral("Éb7"));
}

TEST(EditBuffer, RefusesWhatTheCodePageCannotHold)
{
    // A key is taken only if the code page holds it: € is there, ł and U+4E2D are not, and a
    // refused key leaves text and cursor unchanged.
    EditBuffer b(ValueKind::Text, Picture(), 4);
    b.load(QString());
    auto c = at(0);
    EXPECT_TRUE(b.typeChar(u'€', c, false));
    EXPECT_FALSE(b.typeChar(u'ł', c, false));
    EXPECT_FALSE(b.typeChar(QChar(0x4E2D), c, false));
    EXPECT_EQ(b.text(), QStringLiteral("€   "));
}

TEST(EditBuffer, LiteralsAreSkippedAndKeptApartWithR)
{
    EditBuffer b(ValueKind::Text, Picture(QStringLiteral("@R 999-999")));
    b.load(QString());
    // The empty field shows the literal '-' at position 3; typing six digits steps over it, and
    // value() leaves it out.
    EXPECT_EQ(b.text(), QStringLiteral("   -   "));
    auto c = at(0);
    for (QChar ch : QStringLiteral("123456"))
        ASSERT_TRUE(b.typeChar(ch, c, false));
    EXPECT_EQ(b.text(), QStringLiteral("123-456"));
    EXPECT_EQ(b.value().toString(), QStringLiteral("123456"));
    ASSERT_TRUE(b.backspace(c));
    ASSERT_TRUE(b.backspace(c));
    ASSERT_TRUE(b.backspace(c));
    // Three backspaces from 7 clear 6, 5 and 4; the fourth steps over the '-' at 3 and clears the
    // '3' at 2, leaving the cursor there.
    ASSERT_TRUE(b.backspace(c)); // jumps over the literal
    EXPECT_EQ(b.text(), QStringLiteral("12 -   "));
    EXPECT_EQ(c.pos, 2);
}

TEST(EditBuffer, DatesEditInPlace)
{
    EditBuffer b(ValueKind::Date, Picture());
    b.load(QDate());
    EXPECT_EQ(b.text(), QStringLiteral("  -  -    "));
    // An empty date counts as blank and as valid.
    EXPECT_TRUE(b.isBlank());
    EXPECT_TRUE(b.isValid());
    auto c = at(0);
    for (QChar ch : QStringLiteral("05032024"))
        ASSERT_TRUE(b.typeChar(ch, c, false));
    EXPECT_EQ(b.text(), QStringLiteral("05-03-2024"));
    EXPECT_EQ(b.value().toDate(), QDate(2024, 3, 5));
    c = at(0);
    EXPECT_FALSE(b.typeChar(u'x', c, false));

    b.load(QDate(2023, 1, 31));
    // Typing "02" over the month of 31-01-2023 is allowed key by key, so the buffer can hold
    // 31-02-2023, which isValid then rejects.
    c = at(3);
    ASSERT_TRUE(b.typeChar(u'0', c, false));
    ASSERT_TRUE(b.typeChar(u'2', c, false));
    EXPECT_EQ(b.text(), QStringLiteral("31-02-2023"));
    EXPECT_FALSE(b.isValid());
}

TEST(EditBuffer, NumbersEditAsFreeTextWithinTheTemplate)
{
    EditBuffer b(ValueKind::Number, Picture(QStringLiteral("@E 999,999")));
    b.load(0);
    // The loaded 0 takes the picture's seven positions; with all selected the first key replaces
    // the whole text, and typed text stays left-aligned.
    EXPECT_EQ(b.text(), QStringLiteral("      0"));
    auto c = selection(0, 7); // a numeric field is entered with all selected
    for (QChar ch : QStringLiteral("1.234"))
        ASSERT_TRUE(b.typeChar(ch, c, false)) << int(ch.unicode());
    EXPECT_EQ(b.text(), QStringLiteral("1.234  "));
    // Under @E the typed '.' groups, so "1.234" reads 1234; the picture has six integer positions,
    // so 123456 is the largest value the field takes.
    EXPECT_EQ(b.value().toDouble(), 1234.0);
    EXPECT_FALSE(b.typeChar(u',', c, false)); // no decimals in this picture
    EXPECT_FALSE(b.typeChar(u'x', c, false));
    ASSERT_TRUE(b.typeChar(u'5', c, false));
    ASSERT_TRUE(b.typeChar(u'6', c, false));
    EXPECT_FALSE(b.typeChar(u'7', c, false)); // seven digits do not fit
    EXPECT_EQ(b.value().toDouble(), 123456.0);

    EditBuffer price(ValueKind::Number, Picture(QStringLiteral("@E 999,999.99")));
    price.load(0.0);
    c = selection(0, price.width());
    for (QChar ch : QStringLiteral("12.5")) // the keypad's point is the decimal point
        ASSERT_TRUE(price.typeChar(ch, c, false));
    EXPECT_EQ(price.value().toDouble(), 12.5);
    ASSERT_TRUE(price.typeChar(u'0', c, false));
    EXPECT_FALSE(price.typeChar(u'1', c, false)); // two decimals at most

    EditBuffer small(ValueKind::Number, Picture(QStringLiteral("999")));
    small.load(0);
    c = selection(0, 3);
    // The '-' uses one of the three positions, so "-50" fills the field.
    ASSERT_TRUE(small.typeChar(u'-', c, false));
    ASSERT_TRUE(small.typeChar(u'5', c, false));
    ASSERT_TRUE(small.typeChar(u'0', c, false));
    EXPECT_FALSE(small.typeChar(u'0', c, false)); // the sign takes a position
    EXPECT_EQ(small.value().toDouble(), -50.0);

    // A number typed after the formatted text drops a leading blank.
    small.load(7);
    c = at(3);
    // Loaded 7 is "  7"; a digit typed at position 3 takes one leading blank instead of being
    // refused, giving " 72".
    ASSERT_TRUE(small.typeChar(u'2', c, false));
    EXPECT_EQ(small.text(), QStringLiteral(" 72"));
}

TEST(EditBuffer, LogicalsAcceptYesAndNoLetters)
{
    EditBuffer b(ValueKind::Logical, Picture());
    b.load(false);
    EXPECT_EQ(b.text(), QStringLiteral("F"));
    auto c = at(0);
    // 's' counts as yes and is shown as T; a letter that is neither yes nor no is refused.
    ASSERT_TRUE(b.typeChar(u's', c, false));
    EXPECT_EQ(b.text(), QStringLiteral("T"));
    EXPECT_TRUE(b.value().toBool());
    c = at(0);
    EXPECT_FALSE(b.typeChar(u'q', c, false));
}

TEST(EditBuffer, AbsorbFiltersAForeignEdit)
{
    EditBuffer b(ValueKind::Text, Picture(QStringLiteral("@!")), 6);
    b.load(QString());
    // absorb takes text edited outside the buffer and passes it through the same rules:
    // upper-cased by @! and cut to the width of 6.
    ASSERT_TRUE(b.absorb(QStringLiteral("pasted text")));
    EXPECT_EQ(b.text(), QStringLiteral("PASTED"));

    EditBuffer n(ValueKind::Number, Picture(QStringLiteral("999")));
    n.load(5);
    // A letter or four digits for a three-position number is refused and leaves the text as it
    // was; " 42" fits and is read as 42.
    EXPECT_FALSE(n.absorb(QStringLiteral("12a")));
    EXPECT_FALSE(n.absorb(QStringLiteral("1234")));
    EXPECT_EQ(n.text(), QStringLiteral("  5"));
    EXPECT_TRUE(n.absorb(QStringLiteral(" 42")));
    EXPECT_EQ(n.value().toDouble(), 42.0);
}

TEST(EditBuffer, ClearKeepsLiterals)
{
    EditBuffer b(ValueKind::Date, Picture());
    b.load(QDate(2020, 1, 2));
    auto c = at(5);
    // clear blanks the digits but keeps the date's dashes, and moves the cursor from 5 back to 0.
    b.clear(c);
    EXPECT_EQ(b.text(), QStringLiteral("  -  -    "));
    EXPECT_EQ(c.pos, 0);
}

} // namespace
