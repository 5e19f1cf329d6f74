// The report-definition commands: RPTBEGIN creates a report with its
// set-up, RPTADDCOLUMN adds columns to it, RPTEND ends the definition and
// hands the report back to be activated.
//
// One definition is open at a time (a report is defined in one go by one
// caller); beginning a new one abandons a definition left open.
#pragma once

#include "platform/kit/reportcolumn.h"
#include "reports/report.h"

#include <QString>
#include <memory>

namespace reports {

// Creates the report (TReport::New) and opens its definition. Returns the
// report, owned by the definition until RPTEND; it may be uncreated (no
// device), which the caller sees in lCreated.
TReport* RPTBEGIN(ReportSetup setup);

// Adds a column to the report being defined and returns it; nullptr when no
// definition is open.
kit::TRColumn* RPTADDCOLUMN(std::unique_ptr<kit::TRColumn> column);
// The common column: one title line, one data line, its width in characters,
// its picture ("NO" or empty for none), whether it is totalled, its font.
kit::TRColumn* RPTADDCOLUMN(const QString& title, kit::TRColumn::Data data, int size, const QString& picture = {},
    bool total = false, int font = 1);

// Ends the definition and hands the report over; nullptr when none was open.
std::unique_ptr<TReport> RPTEND();

} // namespace reports
