// Small text and number rules that the program shares with the xBase
// languages its data comes from: fixed-width number text, reading the number
// at the start of a text, trailing-blank trimming, blank and empty values by
// field type, and the upper-cased "contains" test of the searches.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dbf {

// The number right-aligned in `width` characters with `decimals` digits after
// the point, rounded half away from zero ("  12.50"); a negative number keeps
// its sign ("-5000.00"), and zero never shows one. Returns nothing when the
// text would be wider than `width` (a width below 1 never fits).
std::optional<std::string> formatNumber(double value, int width, int decimals);

// As formatNumber, but a number that does not fit gives `width` asterisks, as
// the xBase Str() function does. The default width is 10.
std::string str(double value, int width = 10, int decimals = 0);

// The number written at the start of a text, as the xBase Val() function reads
// it: leading blanks skipped, an optional sign, digits, an optional point and
// more digits; reading stops at the first other character ("12AB" is 12,
// "  -5000.00" is -5000, "" and "AB" are 0).
double val(std::string_view text);

// The text without its trailing blanks.
std::string_view trimRight(std::string_view text);

// The text without its leading blanks.
std::string_view trimLeft(std::string_view text);

// True when the text holds only blanks, tabs, carriage returns and line feeds
// (or nothing): the xBase Empty() rule for text and memos.
bool emptyText(std::string_view text);

// True when `text`, upper-cased by the table engine's code-page rule, contains
// `upperNeedle` (which the caller has upper-cased already). An empty needle is
// contained in every text. Allocates nothing, so it suits scans.
bool containsUpper(std::string_view text, std::string_view upperNeedle);

} // namespace dbf
