// Report columns (`TRColumn`): one column of a columnar report — its title
// lines, its data lines for the current record, their pictures, its width in
// characters, its fonts, its running total, its shadow, grid lines and pen.
//
// Widths are measured with the letter "B" of the column's data font (the
// width in characters times that letter's width); line heights are that
// font's height. Numbers are written right-aligned through the picture,
// other values left-aligned; a value wider than the column is cut to the
// characters that fit, so columns never print over each other.
#pragma once

#include "platform/kit/reportsurface.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

namespace kit {

// The text of a value through an xBase display picture, as the report prints
// it: "@E 999,999.99" (European separators), "9999", "@!" (capitals), "@Z"
// (blank when zero); an empty picture or "NO" means none. Numbers that do not
// fit their picture print as asterisks. Dates print as dd/mm/yyyy, an empty
// date as blanks; logicals as "T" or "F"; an invalid value as nothing.
QString formatReportValue(const QVariant& value, const QString& picture);

// True for a value that the report counts as a number.
bool isReportNumber(const QVariant& value);

class TRColumn {
public:
    using Title = std::function<QString()>;
    using Data = std::function<QVariant()>;

    std::vector<Title> aTitle; // title lines
    std::vector<Data> aData; // data lines for the current record
    std::vector<QString> aPicture; // picture per data line (the first serves the total)
    int nSize = 0; // width in characters; 0: the longest title
    int nDataFont = 1; // font numbers of the report
    int nTitleFont = 1;
    bool lTotal = false; // totalled
    std::function<bool()> bTotalExpr; // total condition; none: always
    double nTotal = 0; // running total since the report began
    bool lShadow = false;
    bool lGrid = false;
    int nPen = 1; // pen of the grid lines
    int nCol = 0; // fixed left edge in pixels; 0: placed after the previous column
    int nAlign = 0; // 0: numbers right, others left; 1 left, 2 right, 3 centred

    // Made by stabilize() and place().
    int nWidth = 0; // pixels
    int nDataHeight = 0; // pixels per data line
    int nTitleHeight = 0; // pixels per title line
    int nLeft = 0; // the computed left edge
    int nColNo = 0; // position in the report, from 1

    int titleLines() const { return static_cast<int>(aTitle.size()); }
    int dataLines() const { return static_cast<int>(aData.size()); }

    void stabilize(const ReportSurface& report, int colNo);
    void place(int left) { nLeft = left; }
    int right() const { return nLeft + nWidth; }

    // The value of data line n (1-based) for the current record; an invalid
    // value for a line the column does not have.
    QVariant value(int line) const;

    // Writing at `row`: title line n, data line n, the running total, or any
    // total (a group's) through the column's picture.
    void sayTitle(ReportSurface& report, int row, int line) const;
    void sayData(ReportSurface& report, int row, int line) const;
    void sayTotal(ReportSurface& report, int row) const { sayNumber(report, row, nTotal); }
    void sayNumber(ReportSurface& report, int row, double total) const;

private:
    QString picture(int line) const;
    bool numericPicture() const;
    // `number`: a text too wide prints as asterisks instead of cut.
    void sayText(ReportSurface& report, int row, const QString& text, int fontNo, bool rightAligned, bool number) const;
};

} // namespace kit
