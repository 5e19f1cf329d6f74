// Number text (see numtext.h): a double to its decimal text through its
// shortest round-trip digits, rounded on those digits; text to a double
// through an exact quotient or a correctly rounded conversion.
#include "platform/dbf/numtext.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace dbf {

namespace {

// 2^53: below it every whole double is its own shortest text, written from
// an integer without the general digit path.
constexpr double kExactWholeLimit = 9007199254740992.0;

// The longest unpadded text: a sign, the 309 integer digits of the largest
// double, the point and the most decimals.
constexpr std::size_t kTextCapacity = 1 + 309 + 1 + kMaxTextDecimals + 8;

// Writes the text of fixedText() into buf (kTextCapacity bytes); returns its
// length, 0 when there is none.
std::size_t writeFixed(double value, int decimals, char* buf)
{
    if (!std::isfinite(value) || decimals < 0 || decimals > kMaxTextDecimals)
        return 0;
    const double magnitude = std::fabs(value);
    const auto d = static_cast<std::size_t>(decimals);
    char* p = buf;

    if (magnitude < kExactWholeLimit && magnitude == std::floor(magnitude)) {
        const auto whole = static_cast<std::uint64_t>(magnitude);
        if (value < 0 && whole != 0)
            *p++ = '-';
        p = std::to_chars(p, buf + kTextCapacity, whole).ptr;
        if (d > 0) {
            *p++ = '.';
            std::memset(p, '0', d);
            p += d;
        }
        return static_cast<std::size_t>(p - buf);
    }

    // The shortest digits that read back as the value, in scientific form:
    // "d.ddde+XX" or "de-XX", at most 17 digits.
    char sci[40];
    const auto written = std::to_chars(sci, sci + sizeof sci, magnitude, std::chars_format::scientific);
    if (written.ec != std::errc())
        return 0;
    char digits[24];
    std::size_t n = 0;
    const char* q = sci;
    for (; q < written.ptr && *q != 'e'; ++q)
        if (*q != '.' && n < sizeof digits)
            digits[n++] = *q;
    int exponent = 0;
    if (q < written.ptr) {
        ++q; // 'e'
        const bool negativeExponent = q < written.ptr && *q == '-';
        if (q < written.ptr && (*q == '-' || *q == '+'))
            ++q;
        // The exponent to_chars wrote is digits only: it always parses.
        (void)std::from_chars(q, written.ptr, exponent);
        if (negativeExponent)
            exponent = -exponent;
    }

    // The value is 0.d1d2...dn x 10^(exponent + 1): digit k weighs
    // 10^(exponent + 1 - k), so the digits worth at least 10^-decimals are
    // the first `keep`. scaled receives |value| x 10^decimals rounded half
    // away from zero, as digits without leading zeros.
    const long keep = static_cast<long>(exponent) + 1 + decimals;
    char scaled[kTextCapacity];
    std::size_t len = 0;
    if (keep <= 0) {
        // Below one unit of the last decimal: a half or more only when the
        // first digit sits right under it and is 5 or more.
        scaled[len++] = keep == 0 && digits[0] >= '5' ? '1' : '0';
    } else if (static_cast<std::size_t>(keep) >= n) {
        std::memcpy(scaled, digits, n);
        len = static_cast<std::size_t>(keep);
        std::memset(scaled + n, '0', len - n);
    } else {
        len = static_cast<std::size_t>(keep);
        std::memcpy(scaled, digits, len);
        // Shortest digits end in no zero: a 5 that is the last digit is an
        // exact half, which goes away from zero like everything above it.
        if (digits[len] >= '5') {
            std::size_t k = len;
            while (k > 0 && scaled[k - 1] == '9')
                scaled[--k] = '0';
            if (k == 0) {
                std::memmove(scaled + 1, scaled, len);
                scaled[0] = '1';
                ++len;
            } else {
                ++scaled[k - 1];
            }
        }
    }
    bool zero = true;
    for (std::size_t i = 0; i < len && zero; ++i)
        zero = scaled[i] == '0';

    if (value < 0 && !zero)
        *p++ = '-';
    if (len > d) {
        std::memcpy(p, scaled, len - d);
        p += len - d;
    } else {
        *p++ = '0';
    }
    if (d > 0) {
        *p++ = '.';
        if (len < d) {
            std::memset(p, '0', d - len);
            p += d - len;
            std::memcpy(p, scaled, len);
            p += len;
        } else {
            std::memcpy(p, scaled + (len - d), d);
            p += d;
        }
    }
    return static_cast<std::size_t>(p - buf);
}

} // namespace

std::optional<std::string> fixedText(double value, int decimals)
{
    char buf[kTextCapacity];
    const std::size_t len = writeFixed(value, decimals, buf);
    if (len == 0)
        return std::nullopt;
    return std::string(buf, len);
}

bool putNumberText(double value, int width, int decimals, char* out)
{
    if (width < 1)
        return false;
    char buf[kTextCapacity];
    const std::size_t len = writeFixed(value, decimals < 0 ? 0 : decimals, buf);
    const auto w = static_cast<std::size_t>(width);
    if (len == 0 || len > w)
        return false;
    std::memset(out, ' ', w - len);
    std::memcpy(out + (w - len), buf, len);
    return true;
}

std::optional<std::string> formatNumber(double value, int width, int decimals)
{
    if (width < 1)
        return std::nullopt;
    std::string text(static_cast<std::size_t>(width), ' ');
    if (!putNumberText(value, width, decimals, text.data()))
        return std::nullopt;
    return text;
}

std::string str(double value, int width, int decimals)
{
    if (width < 1)
        return std::string();
    std::string text(static_cast<std::size_t>(width), ' ');
    if (!putNumberText(value, width, decimals, text.data()))
        text.assign(text.size(), '*');
    return text;
}

double val(std::string_view text)
{
    // Exact powers of ten: a mantissa below 2^53 divided by one of them is
    // correctly rounded, the same double a decimal conversion gives.
    static constexpr double kPow10[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14,
        1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t start = i;
    std::uint64_t mantissa = 0;
    int significant = 0; // digits taken into the mantissa from the first non-zero one
    int decimals = 0; // digits after the point taken into the mantissa
    bool exact = true; // every digit went into the mantissa
    bool point = false;
    bool anyDigit = false;
    bool wholePart = false; // a digit other than 0 before the point
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            anyDigit = true;
            wholePart = wholePart || (!point && c != '0');
            if (significant < 19) {
                mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
                if (mantissa != 0)
                    ++significant;
                if (point)
                    ++decimals;
            } else {
                exact = false;
            }
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return 0.0;
    double value = 0.0;
    if (exact && significant <= 15 && decimals <= 22) {
        value = static_cast<double>(mantissa) / kPow10[decimals];
    } else {
        std::size_t end = i;
        if (text[end - 1] == '.')
            --end; // "12." reads as 12
        const auto parsed = std::from_chars(text.data() + start, text.data() + end, value, std::chars_format::fixed);
        if (parsed.ec == std::errc::result_out_of_range)
            value = wholePart ? HUGE_VAL : 0.0; // beyond a double's range, or below it
        else if (parsed.ec != std::errc())
            value = 0.0;
    }
    if (value == 0.0)
        return 0.0;
    return negative ? -value : value;
}

} // namespace dbf
