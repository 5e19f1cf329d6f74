// Small text rules that the program shares with the xBase languages its data
// comes from: trailing-blank trimming, blank and empty values by field type,
// and the upper-cased "contains" test of the searches. The number text rules
// (str(), val() and the fixed-width text of number fields) are in numtext.h,
// included here for the callers of both.
#pragma once

#include "platform/dbf/numtext.h"

#include <string>
#include <string_view>

namespace dbf {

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
