// Number text: the one place where the engine turns a number into the text of
// a number field, of str() and of a picture, and reads such text back.
//
// Writing. A double is taken as the shortest decimal that reads back as the
// same double (the digits std::to_chars gives: 2.675 is 2.675, 0.1 is 0.1,
// 299999999999999 is itself), and that decimal is rounded to the decimals
// asked for, half away from zero, on its digits: no floating-point step
// comes between the value and its text. Hence:
//   1. Every text of at most 15 significant digits (any width up to 20, any
//      decimals) that val() reads is written back exactly as it was.
//   2. Every whole number of magnitude up to 2^53 is written with its exact
//      digits, whatever the width.
//   3. val() of a written text is the very double written, unless digits
//      were rounded away to fit the decimals.
// A field 20 wide can hold texts of more significant digits than a double
// keeps (16 to 20): those read as the nearest double and are written as that
// double's shortest digits, which agree with the text in its first 15.
//
// Reading. val() reads the number at the start of a text as the xBase Val()
// function does, correctly rounded to the nearest double.
//
// Plain functions without shared state: safe from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dbf {

// The most decimals a number text may be asked for (str()'s largest width).
inline constexpr int kMaxTextDecimals = 255;

// The text of `value` with exactly `decimals` digits after the point and no
// padding: "-12.50", "0", "1234" (a negative zero, or a negative number that
// rounds to zero, shows no sign). Nothing for an infinite or NaN value, or
// decimals outside 0..kMaxTextDecimals.
std::optional<std::string> fixedText(double value, int decimals);

// Writes the text of `value` right-aligned in exactly `width` bytes at `out`,
// blanks before it, as a number field holds it. A negative `decimals` counts
// as 0. Returns false, writing nothing, when the text would be wider than
// `width` (a width below 1 never fits) or fixedText gives none.
bool putNumberText(double value, int width, int decimals, char* out);

// The same text as a string ("  12.50"); nothing when it does not fit.
std::optional<std::string> formatNumber(double value, int width, int decimals);

// As formatNumber, but a number that does not fit gives `width` asterisks, as
// the xBase Str() function does. The default width is 10.
std::string str(double value, int width = 10, int decimals = 0);

// The number written at the start of a text, as the xBase Val() function reads
// it: leading blanks and tabs skipped, an optional sign, digits, an optional
// point and more digits; reading stops at the first other character ("12AB" is
// 12, "  -5000.00" is -5000, "12." is 12, "" and "AB" are 0). Never a negative
// zero. The result is the double nearest to the decimal read.
double val(std::string_view text);

} // namespace dbf
