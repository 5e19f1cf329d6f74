// Number text, trimming and the upper-cased "contains" test.
#include "platform/dbf/xbase.h"

#include "platform/dbf/codepage.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace dbf {

namespace {

// Largest scaled value handled with exact integer digits; beyond it the
// number has more digits than any field can hold and printf's text is used.
constexpr double kExactLimit = 9.0e15;

// Scaling by a power of ten leaves values such as 2.675 just below the half
// (267.49999...); a nudge of a few units in the last place rounds them as
// they were written.
constexpr double kRoundingNudge = 1.0 + 8.0 * 2.220446049250313e-16;

double powerOfTen(int n)
{
    double p = 1.0;
    for (int i = 0; i < n; ++i)
        p *= 10.0;
    return p;
}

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

std::optional<std::string> formatNumber(double value, int width, int decimals)
{
    if (width < 1 || !std::isfinite(value)) return std::nullopt;
    if (decimals < 0) decimals = 0;
    if (decimals >= width) return std::nullopt;

    const bool negative = value < 0;
    std::string digits;
    const double scaled = std::round(std::fabs(value) * powerOfTen(decimals) * kRoundingNudge);
    bool zero = scaled == 0.0;
    if (scaled < kExactLimit && decimals <= 15) {
        const auto whole = static_cast<std::uint64_t>(scaled);
        const auto p = static_cast<std::uint64_t>(powerOfTen(decimals));
        digits = std::to_string(whole / p);
        if (decimals > 0) {
            std::string frac = std::to_string(whole % p);
            digits += '.';
            digits.append(static_cast<size_t>(decimals) - frac.size(), '0');
            digits += frac;
        }
    } else {
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(value));
        digits = buf;
    }
    if (negative && !zero) digits.insert(digits.begin(), '-');
    if (static_cast<int>(digits.size()) > width) return std::nullopt;
    return std::string(static_cast<size_t>(width) - digits.size(), ' ') + digits;
}

std::string str(double value, int width, int decimals)
{
    if (width < 1) return std::string();
    if (auto text = formatNumber(value, width, decimals)) return *text;
    return std::string(static_cast<size_t>(width), '*');
}

double val(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    // Collect sign, digits and point into a bounded buffer and let from_chars
    // (locale-independent) do the conversion.
    char buf[80];
    size_t n = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        if (text[i] == '-') buf[n++] = '-';
        ++i;
    }
    bool anyDigit = false;
    bool point = false;
    for (; i < text.size() && n < sizeof buf - 1; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            buf[n++] = c;
            anyDigit = true;
        } else if (c == '.' && !point) {
            buf[n++] = c;
            point = true;
        } else {
            break;
        }
    }
    if (!anyDigit) return 0.0;
    double result = 0.0;
    const char* begin = buf;
    if (n > 0 && buf[n - 1] == '.') --n; // "12." reads as 12
    auto [ptr, ec] = std::from_chars(begin, buf + n, result, std::chars_format::fixed);
    if (ec != std::errc()) return 0.0;
    (void)ptr;
    return result;
}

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
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    return true;
}

bool containsUpper(std::string_view text, std::string_view upperNeedle)
{
    if (upperNeedle.empty()) return true;
    if (upperNeedle.size() > text.size()) return false;
    const auto& up = upperTable();
    const auto first = static_cast<unsigned char>(upperNeedle[0]);
    const size_t last = text.size() - upperNeedle.size();
    for (size_t i = 0; i <= last; ++i) {
        if (up[static_cast<unsigned char>(text[i])] != first) continue;
        size_t k = 1;
        while (k < upperNeedle.size()
            && up[static_cast<unsigned char>(text[i + k])] == static_cast<unsigned char>(upperNeedle[k]))
            ++k;
        if (k == upperNeedle.size()) return true;
    }
    return false;
}

} // namespace dbf
