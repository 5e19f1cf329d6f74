// Calendar dates as the tables keep them. A D field holds "YYYYMMDD" or eight
// blanks (the empty date); the program shows and reads dates in the format
// "dd-mm-yyyy". An empty date compares earlier than every other date, which is
// what the program's ordering and range tests rely on.
#pragma once

#include <compare>
#include <string>
#include <string_view>

namespace dbf {

struct Date {
    int year = 0; // 0 for the empty date
    int month = 0;
    int day = 0;

    bool empty() const { return year == 0; }
    auto operator<=>(const Date&) const = default;

    // A real calendar day between the years 1 and 9999 (the empty date is not).
    bool valid() const;

    // Today's date in local time.
    static Date today();
};

// Builds a date; an impossible day (31-02-2024) gives the empty date.
Date makeDate(int year, int month, int day);

// "YYYYMMDD", or eight blanks for the empty date.
std::string dtos(const Date& date);

// Reads "YYYYMMDD" (the bytes of a D field). Blanks, a short text and any
// impossible day give the empty date.
Date dateFromDtos(std::string_view text);

// "dd-mm-yyyy", or "  -  -    " for the empty date.
std::string dtoc(const Date& date);

// The first year of the two-digit-year window: twenty years before this year,
// so "05-03-31" read in 2025 is 2031, and "05-03-06" is 2006.
int defaultEpoch();

// Reads a date typed in the format "dd-mm-yyyy". Day, month and year are the
// runs of digits in that order, whatever separates them. A year of one or two
// digits falls in the hundred years starting at `epoch`. Blank text, missing
// parts and impossible days give the empty date.
Date ctod(std::string_view text, int epoch = defaultEpoch());

// Days since 1 January of year 1 (1 for that day); 0 for the empty date.
long dayNumber(const Date& date);

// The date `days` days after (or before, when negative) `date`; the empty date
// stays empty.
Date addDays(const Date& date, long days);

} // namespace dbf
