// Date conversions between the D field bytes, the program's "dd-mm-yyyy"
// format and day counts.
#include "platform/dbf/date.h"

#include <ctime>

namespace dbf {

namespace {

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m)
{
    static constexpr int kDays[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (m == 2 && leapYear(y))
        return 29;
    return kDays[m - 1];
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Days before 1 January of year y, counted from 1 January of year 1.
long daysBeforeYear(long y)
{
    const long p = y - 1;
    return p * 365 + p / 4 - p / 100 + p / 400;
}

long dayOfYear(int y, int m, int d)
{
    long n = d;
    for (int i = 1; i < m; ++i)
        n += daysInMonth(y, i);
    return n;
}

} // namespace

bool Date::valid() const
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

Date Date::today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    return makeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

Date makeDate(int year, int month, int day)
{
    Date d { year, month, day };
    return d.valid() ? d : Date {};
}

std::string dtos(const Date& date)
{
    if (date.empty())
        return std::string(8, ' ');
    char buf[9];
    buf[0] = static_cast<char>('0' + date.year / 1000 % 10);
    buf[1] = static_cast<char>('0' + date.year / 100 % 10);
    buf[2] = static_cast<char>('0' + date.year / 10 % 10);
    buf[3] = static_cast<char>('0' + date.year % 10);
    buf[4] = static_cast<char>('0' + date.month / 10);
    buf[5] = static_cast<char>('0' + date.month % 10);
    buf[6] = static_cast<char>('0' + date.day / 10);
    buf[7] = static_cast<char>('0' + date.day % 10);
    return std::string(buf, 8);
}

Date dateFromDtos(std::string_view text)
{
    if (text.size() < 8)
        return {};
    int v[8];
    for (int i = 0; i < 8; ++i) {
        if (!isDigit(text[i]))
            return {};
        v[i] = text[i] - '0';
    }
    return makeDate(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5], v[6] * 10 + v[7]);
}

std::string dtoc(const Date& date)
{
    if (date.empty())
        return "  -  -    ";
    const std::string s = dtos(date);
    return s.substr(6, 2) + "-" + s.substr(4, 2) + "-" + s.substr(0, 4);
}

int defaultEpoch() { return Date::today().year - 20; }

Date ctod(std::string_view text, int epoch)
{
    int parts[3] = { 0, 0, 0 };
    int digits[3] = { 0, 0, 0 };
    int n = 0;
    size_t i = 0;
    while (i < text.size() && n < 3) {
        if (!isDigit(text[i])) {
            ++i;
            continue;
        }
        int value = 0;
        int count = 0;
        while (i < text.size() && isDigit(text[i])) {
            if (count < 5) // longer runs cannot be a valid part; keep the value bounded
                value = value * 10 + (text[i] - '0');
            ++count;
            ++i;
        }
        parts[n] = value;
        digits[n] = count;
        ++n;
    }
    if (n < 3 || digits[0] > 2 || digits[1] > 2 || digits[2] > 4)
        return {};
    int year = parts[2];
    if (digits[2] <= 2) {
        // The hundred years from the epoch: pick the century that puts the
        // two digits inside the window.
        const int century = epoch - epoch % 100;
        year += century;
        if (year < epoch)
            year += 100;
    }
    return makeDate(year, parts[1], parts[0]);
}

long dayNumber(const Date& date)
{
    if (date.empty())
        return 0;
    return daysBeforeYear(date.year) + dayOfYear(date.year, date.month, date.day);
}

Date addDays(const Date& date, long days)
{
    if (date.empty())
        return {};
    const long target = dayNumber(date) + days;
    if (target < 1 || target > dayNumber(Date { 9999, 12, 31 }))
        return {};
    // Estimate the year from the mean year length, then correct by whole years.
    long y = target * 400 / 146097 + 1;
    while (y > 1 && daysBeforeYear(y) >= target)
        --y;
    while (daysBeforeYear(y + 1) < target)
        ++y;
    long rest = target - daysBeforeYear(y);
    int m = 1;
    while (rest > daysInMonth(static_cast<int>(y), m)) {
        rest -= daysInMonth(static_cast<int>(y), m);
        ++m;
    }
    return makeDate(static_cast<int>(y), m, static_cast<int>(rest));
}

} // namespace dbf
