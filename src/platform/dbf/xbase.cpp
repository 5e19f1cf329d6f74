// Trimming, empty text and the upper-cased "contains" test.
#include "platform/dbf/xbase.h"

#include "platform/dbf/codepage.h"

#include <array>

namespace dbf {

namespace {

// The code page's upper-casing as a lookup table, built once from upperChar
// so that scans avoid a call per byte.
const std::array<unsigned char, 256>& upperTable()
{
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t {};
        for (int i = 0; i < 256; ++i)
            t[i] = upperChar(static_cast<unsigned char>(i));
        return t;
    }();
    return table;
}

} // namespace

std::string_view trimRight(std::string_view text)
{
    size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ')
        --end;
    return text.substr(0, end);
}

std::string_view trimLeft(std::string_view text)
{
    size_t begin = 0;
    while (begin < text.size() && text[begin] == ' ')
        ++begin;
    return text.substr(begin);
}

bool emptyText(std::string_view text)
{
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    return true;
}

bool containsUpper(std::string_view text, std::string_view upperNeedle)
{
    if (upperNeedle.empty())
        return true;
    if (upperNeedle.size() > text.size())
        return false;
    const auto& up = upperTable();
    const auto first = static_cast<unsigned char>(upperNeedle[0]);
    const size_t last = text.size() - upperNeedle.size();
    for (size_t i = 0; i <= last; ++i) {
        if (up[static_cast<unsigned char>(text[i])] != first)
            continue;
        size_t k = 1;
        while (k < upperNeedle.size()
            && up[static_cast<unsigned char>(text[i + k])] == static_cast<unsigned char>(upperNeedle[k]))
            ++k;
        if (k == upperNeedle.size())
            return true;
    }
    return false;
}

} // namespace dbf
