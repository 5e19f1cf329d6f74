// The report engine (`TReport`): lays out a columnar report and produces it
// page by page on a printer device — printed, recorded for the preview, or
// written to a text file.
//
// A report has a title, a header and a footer (line blocks), columns, and
// optionally groups. `Stabilize` computes the layout once: column widths and
// positions (centred between the margins), the row of the column titles and
// the row that body lines may not reach, which keeps room for the footer and
// the totals. A report too wide for a portrait page is tried once in
// landscape; too wide still, the user is asked whether to print it cut at
// the right edge. `Play` then walks the records: a line that would reach the
// bottom row starts a new page; every page carries the header, the titles,
// the column titles between their rules, the running totals and the footer;
// the last page carries the grand totals.
//
// Life: New → Activate (Stabilize, Play inside a progress dialog, End) → for
// a screen report, the preview, which opens on the first page, lays out the
// rest while shown, and ends the device when it closes. Every
// position is in device pixels; fonts are given in points and scaled to the
// device by New.
//
// Guarantees on bad input and bad devices:
//  - re-entry guards of the page, line, group and move actions belong to each
//    report and are released on every path (they are scoped objects);
//  - a line taller than the whole page body is clipped to the body and
//    printed once, so a report always advances;
//  - a device reporting 0 pixels per inch is refused (the report stays
//    uncreated) instead of being divided by;
//  - printing with no printer installed says so plainly.
//
// Thread-safety: none; GUI thread only.
#pragma once

#include "platform/kit/printer.h"
#include "platform/kit/reportcolumn.h"
#include "platform/kit/reportgroup.h"
#include "platform/kit/reportline.h"
#include "platform/kit/reportsurface.h"

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace kit {
class ProgressDialog;
}

namespace reports {

class RecordSource;
class TReport;

// The arguments of New.
struct ReportSetup {
    // Line blocks; an empty block stands for one empty line (not printed).
    std::vector<kit::LineText> title;
    std::vector<kit::LineText> header;
    std::vector<kit::LineText> footer;
    std::vector<QFont> fonts; // in points; none: Arial 10
    std::vector<QPen> pens; // widths in points; none: solid black, 1
    bool summary = false;
    bool print = false; // to the default printer
    bool screen = false; // recorded for the preview
    QString textFile; // to a text file
    std::shared_ptr<kit::TPrinter> device; // a device of the caller's
    QString document; // the document name
    QString titleAlign = QStringLiteral("CENTERED");
    QString headerAlign = QStringLiteral("LEFT");
    QString footerAlign = QStringLiteral("LEFT");
    RecordSource* source = nullptr; // the work area the report reads
};

using ReportAction = std::function<void(TReport&)>;
using Action = std::function<void()>;

// The arguments of Activate; an action left empty keeps what the report has.
struct ReportActions {
    std::function<bool()> bFor;
    std::function<bool()> bWhile;
    ReportAction bInit;
    ReportAction bEnd;
    Action bStartPage, bEndPage, bStartGroup, bEndGroup, bStartLine, bEndLine, bChange;
    Action bPostEnd, bPostPage, bPostGroup;
};

class TReport : public kit::ReportSurface {
public:
    // Sets the report up on its device. When there is no device to draw on
    // (no printer, a resolution of 0) the report is returned uncreated
    // (lCreated false) and Activate ends it without output.
    static std::unique_ptr<TReport> New(ReportSetup setup);
    ~TReport();
    TReport(const TReport&) = delete;
    TReport& operator=(const TReport&) = delete;

    // ------------------------------------------------------------ members
    std::unique_ptr<kit::TRLine> oTitle, oHeader, oFooter;
    kit::ProgressDialog* oRptWnd = nullptr; // while the report is produced
    QBrush oShdBrush; // column shadows, made on first use
    QPen oPenHorz; // horizontal rules
    std::vector<std::unique_ptr<kit::TRGroup>> aGroups;
    std::vector<std::unique_ptr<kit::TRColumn>> aColumns;
    std::vector<int> aCols; // left edge of each column
    std::vector<int> aDataHeight; // height of each data line

    std::function<bool()> bFor; // record condition (none: true)
    std::function<bool()> bWhile; // continuation (none: not at end of file)
    ReportAction bInit, bEnd;
    Action bStartLine, bEndLine, bStartPage, bEndPage, bStartGroup, bEndGroup;
    std::function<void(long)> bSkip; // replaces the move to the next record
    std::function<int()> bStdFont; // number of the standard font (none: 1)
    // Shows the finished screen report; none: the preview.
    std::function<void(std::shared_ptr<kit::TPrinter>, const QVariant&)> bPreview;
    Action bChange, bPostEnd, bPostPage, bPostGroup, bStartRecord;

    QString cFile;
    QString cName;
    QString cPageTotal, cGrandTotal;
    QString cCharPattern = QStringLiteral("B");

    int nWidth = 0, nHeight = 0; // printable area, pixels
    int nRow = 0;
    int nMaxTitle = 0, nMaxData = 0;
    int nLeftMargin = 0, nRightMargin = 0, nTopMargin = 0, nDnMargin = 0;
    int nTitleRow = 0;
    int nBottomRow = 0;
    int nStdLineHeight = 0;
    int nLogPixX = 0, nLogPixY = 0;
    int nTotalLine = 2;
    int nGroupLine = 1;
    int nTitleUpLine = 2, nTitleDnLine = 2;
    QColor nClrShadow { 192, 192, 192 };

    bool lSummary = false;
    bool lTotal = false;
    bool lFinish = false;
    bool lStable = false;
    bool lGroup = false;
    bool lPrinter = false, lScreen = false;
    bool lFirstRow = true;
    bool lCreated = false;
    bool lBreak = false;
    bool lShadow = false, lGrid = false;
    bool lJoin = false;
    bool lSeparator = false;
    bool lAutoLand = true;
    bool lIsNarrow = false;
    bool lBoxOnTotal = false;
    bool lPageTotal = true;
    QVariant Cargo; // the PDF file name the preview offers

    RecordSource* oSource = nullptr;

    // --------------------------------------------------------- operations
    // Columns and groups; positions are 1-based, out of range ignored.
    kit::TRColumn* AddColumn(std::unique_ptr<kit::TRColumn> column);
    void DelColumn(int pos);
    kit::TRColumn* InsColumn(std::unique_ptr<kit::TRColumn> column, int pos);
    kit::TRGroup* AddGroup(std::unique_ptr<kit::TRGroup> group);
    void DelGroup(int pos);

    void Stabilize();
    void Skip(long n = 1);
    void Init();
    void End();
    // Default height (-1): the standard line.
    void StartLine(int height = -1, bool separator = false);
    void EndLine(int height = -1);
    void StartGroup(int n);
    void EndGroup(int n);
    void StartPage();
    void EndPage();
    bool NeedNewPage() const { return nRow + nStdLineHeight >= nBottomRow; }
    void NewLine(int height = -1);
    void BackLine(int lines = 1) { nRow -= lines * nStdLineHeight; }
    void ColTitle();
    void TotalLine(int kind, int position = 0);
    void PageTotal();
    // Runs the report: stores the actions, lays it out, produces the pages
    // under a progress dialog and ends it. A screen report goes to the
    // preview as soon as its first page is laid out, and the preview lays
    // out the rest while it is shown (with its own progress and "Cancelar");
    // a report given its own bPreview gets the finished device. Runs once;
    // a second call does nothing; returns once the preview has closed.
    void Activate(ReportActions actions = {});
    // Produces every page (the whole of a report that is not laid out while
    // it is previewed).
    void Play();
    void Margin(double value = 0.2, int side = 1, int unit = 1);
    // Writes a value at column `col`'s left edge (1 left, 2 right, 3 centred
    // within the column) in font `font`, at `row` (default: the current row).
    void Say(int col, const QVariant& value, int font = 1, int align = 1, int row = -1);
    // Draws a picture at (row, col) of the size given, in inches (unit 1) or
    // centimetres (2). A file that cannot be read draws nothing.
    void SayBitmap(double row, double col, const QString& file, double width = 1, double height = 1, int unit = 1);
    void SayImage(double row, double col, const QImage& image, double width = 1, double height = 1, int unit = 1);
    void Box(double top = 0.2, double left = 0.2, double bottom = 5, double right = 5, int pen = 1, int unit = 1);
    void Line(double top = 0.2, double left = 0.2, double bottom = 5, double right = 5, int pen = 1, int unit = 1);
    void Shadow(int height);
    void Grid(int height = -1, int row = -1);
    void Separator(int pen = 1, int row = -1);
    void CellView();
    double PhyWidth(int unit = 1) const;
    double PhyHeight(int unit = 1) const;
    void SetTxtColor(const QColor& colour, int font);
    void SetShdColor(const QColor& colour);
    void SetPenColor(const QColor& colour);

    // The number of the standard font.
    int stdFont() const;

private:
    TReport() = default;
    bool whileHolds() const;
    bool forHolds() const;
    bool shown(const kit::TRColumn& c) const { return c.nLeft < nWidth || nWidth <= 0; }
    int ruleBand() const;
    // The height PageTotal takes at the foot of a page (of the last page
    // when `finishing`).
    int totalsHeight(bool finishing) const;
    // Pixels of a length in inches (unit 1) or centimetres (2), truncated.
    int pixX(double value, int unit) const;
    int pixY(double value, int unit) const;
    void textRule(int kind, int position);
    void textGrid(int height, int row);
    void runPlay();
    // Runs `work`, stopping the report on an unexpected error (logged and
    // shown); gives what `work` gave, false after an error.
    bool guarded(const std::function<bool()>& work);
    // Play in steps: the first page and the start action, then one record
    // a step; both give false once the report has ended.
    bool playBegin();
    bool playStep();
    // A screen report for the preview: shown from its first page on.
    void previewWhileLaidOut();
    void release();

    bool ended_ = false;
    bool activated_ = false;
    bool clipping_ = false;
    // The page is full: the next line starts a new one.
    bool breakDue_ = false;
    // Re-entry guards of the actions, one set per report.
    bool inStartPage_ = false, inEndPage_ = false, inStartLine_ = false, inEndLine_ = false;
    bool inStartGroup_ = false, inEndGroup_ = false, inChange_ = false;
};

} // namespace reports
