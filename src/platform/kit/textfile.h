// The text-file output of a printer device: pages laid out in character
// cells (one pixel a character, one a line) written as lines of code page
// 437, as line printers took them, with a form feed between pages.
//
// Thread-safety: none; used from the GUI thread only.
#pragma once

#include "platform/kit/pagerecord.h"

#include <QString>
#include <functional>
#include <vector>

namespace kit {

// Writes `pageCount` pages of `lines` lines each to `path` (replacing it
// only once the whole file is written); `textsOf` gives the texts of page
// `index` (0-based). Blank lines at the end of a page and blanks at the end
// of a line are left out. False when the file could not be written.
bool writeTextPages(const QString& path, int pageCount, int lines,
    const std::function<std::vector<PageRecord::Text>(int index)>& textsOf);

} // namespace kit
