// The report engine: set-up, layout, pages, lines, totals, groups and the
// run under a progress dialog.
#include "reports/report.h"

#include "platform/kit/dialog.h"
#include "platform/kit/errorlog.h"
#include "platform/kit/printerchoice.h"
#include "platform/kit/progress.h"
#include "platform/kit/trim.h"
#include "reports/environment.h"
#include "reports/preview.h"
#include "reports/recordsource.h"

#include <QRect>
#include <exception>

namespace reports {

namespace {

// Sets a flag for the lifetime of the object unless it was already set, so
// an action that leads back to itself (a page action that prints a line that
// breaks the page) is not re-entered, and the flag is cleared on every way
// out, exceptions included.
class Reentry {
public:
    // Records whether this guard is the one that raised the flag; setting a flag that is already
    // set changes nothing, so only the outermost guard will lower it again.
    explicit Reentry(bool& flag)
        : flag_(flag)
        , entered_(!flag)
    {
        flag_ = true;
    }
    ~Reentry()
    {
        // Only the guard that raised the flag lowers it, so a refused inner entry leaves the outer
        // action still marked as running.
        if (entered_)
            flag_ = false;
    }
    // Copying is barred: two guards holding the same flag and the same entered_ state could each
    // clear it, letting the action be re-entered while the first run is still going.
    Reentry(const Reentry&) = delete;
    Reentry& operator=(const Reentry&) = delete;
    bool entered() const { return entered_; }

private:
    bool& flag_;
    bool entered_;
};

// Runs `action` under a Reentry guard on `flag`. An empty action returns before the flag is
// touched. A call made while the same flag is already set, such as from inside the action, is
// dropped, not queued.
void runOnce(bool& flag, const Action& action)
{
    if (!action)
        return;
    Reentry guard(flag);
    if (guard.entered())
        action();
}

// Maps an alignment word, ignoring surrounding blanks and case, to 1 left, 2 right or 3 centre,
// and anything else to `fallback`. For example " center " gives 3, and "middle" gives the
// fallback.
int alignOf(const QString& word, int fallback)
{
    const QString w = word.trimmed().toUpper();
    if (w == u"LEFT")
        return 1;
    if (w == u"RIGHT")
        return 2;
    if (w == u"CENTER" || w == u"CENTERED")
        return 3;
    return fallback;
}

// With no lines the block still gets one fixed empty text, so every title, header and footer block
// exists and can be stabilised and said.
std::unique_ptr<kit::TRLine> makeBlock(const std::vector<kit::LineText>& lines, int align)
{
    if (lines.empty())
        return std::make_unique<kit::TRLine>(std::vector<kit::LineText> { kit::fixedText(QString()) }, align);
    return std::make_unique<kit::TRLine>(lines, align);
}

// Box-drawing characters of a text-file rule: the rule itself, and where a
// grid line meets it from above (position 0), from below (1) or crosses it
// (2), in the middle, at the left end and at the right end.
struct RuleChars {
    QChar rule;
    QChar mid[3];
    QChar leftEnd[3];
    QChar rightEnd[3];
};
// The single and double sets are chosen by TotalLine's kind 1 and 2. Each triple is indexed by the
// position 0, 1 or 2 that TotalLine clamps to.
const RuleChars kSingleRule { u'─', { u'┴', u'┬', u'┼' }, { u'└', u'┌', u'├' }, { u'┘', u'┐', u'┤' } };
const RuleChars kDoubleRule { u'═', { u'╧', u'╤', u'╪' }, { u'╘', u'╒', u'╞' }, { u'╛', u'╕', u'╡' } };

} // namespace

// ------------------------------------------------------------------- set-up

std::unique_ptr<TReport> TReport::New(ReportSetup setup)
{
    std::unique_ptr<TReport> r(new TReport);
    r->lSummary = setup.summary;
    r->cFile = setup.textFile;
    r->oSource = setup.source;
    // The title is centred by default, and the header and footer are left-aligned, unless the
    // setup names another alignment word.
    r->oTitle = makeBlock(setup.title, alignOf(setup.titleAlign, 3));
    r->oHeader = makeBlock(setup.header, alignOf(setup.headerAlign, 1));
    r->oFooter = makeBlock(setup.footer, alignOf(setup.footerAlign, 1));

    using Output = kit::TPrinter::Output;
    // A device handed in wins. Otherwise print, then screen, then a text file are tried in that
    // order, and with none set the report goes to the printer. lPrinter and lScreen then drive the
    // width check in Stabilize and the progress dialog and preview in Activate.
    if (setup.device) {
        r->oDevice = setup.device;
        r->lScreen = setup.device->isPreview();
        r->lPrinter = setup.device->output() == Output::Printer;
    } else if (setup.print) {
        r->oDevice = kit::TPrinter::open(Output::Printer, setup.document);
        r->lPrinter = true;
    } else if (setup.screen) {
        r->oDevice = kit::TPrinter::open(Output::Preview, setup.document);
        r->lScreen = true;
    } else if (!setup.textFile.isEmpty()) {
        r->oDevice = kit::TPrinter::textFile(setup.textFile, setup.document);
    } else {
        r->oDevice = kit::TPrinter::open(Output::Printer, setup.document);
        r->lPrinter = true;
    }
    // The name is the setup's document, else the device's own, else a fixed default. It is written
    // back to the device and later used as the progress dialog caption and in the error log.
    r->cName = !setup.document.isEmpty()     ? setup.document
        : !r->oDevice->cDocument().isEmpty() ? r->oDevice->cDocument()
                                             : QStringLiteral("Printing report");
    r->oDevice->setDocument(r->cName);

    // Logical pixels per inch are the base of every conversion below: pens in points, and margins
    // and Say* positions in inches or centimetres.
    r->nLogPixX = r->oDevice->nLogPixX();
    r->nLogPixY = r->oDevice->nLogPixY();
    // Fonts and pens are made even for a report that cannot be created, so
    // a caller drawing on it by mistake draws nothing instead of crashing.
    const std::vector<QFont> fonts
        = setup.fonts.empty() ? std::vector<QFont> { QFont(QStringLiteral("Arial"), 10) } : setup.fonts;
    for (const QFont& f : fonts)
        r->aFont.push_back(r->oDevice->deviceFont(f));

    const std::vector<QPen> pens = setup.pens.empty() ? std::vector<QPen> { QPen(Qt::black, 1) } : setup.pens;
    // Pen widths are read as points (1/72 inch) and turned into device pixels. A 1-point pen at
    // 600 pixels per inch becomes 8 pixels wide (600/72 = 8.33, truncated). The first pen also
    // becomes the horizontal rule pen.
    auto scaled = [&r](const QPen& p) {
        QPen q(p);
        q.setWidth(static_cast<int>(p.widthF() * r->nLogPixX / 72.0));
        return q;
    };
    r->oPenHorz = scaled(pens.front());
    for (const QPen& p : pens)
        r->aPen.push_back(scaled(p));
    // There is one black text colour per font, so aClrText and aFont keep the same length, and
    // SetTxtColor checks its index against that length.
    r->aClrText.assign(r->aFont.size(), QColor(Qt::black));

    // Without a drawing context the report stays uncreated, so Activate ends it at once, and the
    // sizes and margins below are never set.
    if (!r->oDevice->hasDC()) {
        // A user who cancelled the printer choice knows why nothing prints.
        if (r->lPrinter && !r->oDevice->canPrint() && !kit::printerChoiceDeclined())
            msgStop(QStringLiteral("No hay ninguna impresora instalada."));
        return r;
    }
    r->lCreated = true;
    r->nWidth = r->oDevice->nHorzRes();
    r->nHeight = r->oDevice->nVertRes();
    // The default margins are 0.2 inch on every side, which is 60 pixels at 300 pixels per inch.
    r->nLeftMargin = r->nRightMargin = static_cast<int>(r->nLogPixX * 0.2);
    r->nTopMargin = r->nDnMargin = static_cast<int>(r->nLogPixY * 0.2);
    return r;
}

TReport::~TReport() = default;

// The report owns its columns. The pointer returned stays valid until that column is removed or
// the report is destroyed. Clearing lStable makes the next run lay out again.
kit::TRColumn* TReport::AddColumn(std::unique_ptr<kit::TRColumn> column)
{
    aColumns.push_back(std::move(column));
    lStable = false;
    return aColumns.back().get();
}

// Positions are 1-based. An out-of-range position is ignored and leaves lStable as it was.
void TReport::DelColumn(int pos)
{
    if (pos >= 1 && pos <= static_cast<int>(aColumns.size())) {
        aColumns.erase(aColumns.begin() + (pos - 1));
        lStable = false;
    }
}

// The position is clamped to 1..count+1, so 0 inserts at the front and a too-large value appends;
// with 3 columns, pos 9 becomes 4.
kit::TRColumn* TReport::InsColumn(std::unique_ptr<kit::TRColumn> column, int pos)
{
    pos = std::clamp(pos, 1, static_cast<int>(aColumns.size()) + 1);
    auto it = aColumns.insert(aColumns.begin() + (pos - 1), std::move(column));
    lStable = false;
    return it->get();
}

// Adding a group does not clear lStable; Stabilize reads whether any groups exist into lGroup.
kit::TRGroup* TReport::AddGroup(std::unique_ptr<kit::TRGroup> group)
{
    aGroups.push_back(std::move(group));
    return aGroups.back().get();
}

void TReport::DelGroup(int pos)
{
    if (pos >= 1 && pos <= static_cast<int>(aGroups.size()))
        aGroups.erase(aGroups.begin() + (pos - 1));
}

// The standard font number comes from bStdFont when it is set. It falls back to 1 when the block
// is unset or gives a number outside 1..fontCount(); with 2 fonts, a block returning 5 gives 1.
int TReport::stdFont() const
{
    const int n = bStdFont ? bStdFont() : 1;
    return n >= 1 && n <= fontCount() ? n : 1;
}

// A bWhile block, when set, fully replaces the end-of-file test. Without a block or a source there
// are no records at all.
bool TReport::whileHolds() const
{
    if (bWhile)
        return bWhile();
    return oSource && !oSource->eof();
}

// With no bFor block every record is printed.
bool TReport::forHolds() const { return bFor ? bFor() : true; }

// Gives the height of one rule band: a text line on a text file, otherwise ten times the rule pen
// width, taken as at least 1. An 8-pixel pen gives 80 pixels.
int TReport::ruleBand() const
{
    if (oDevice && oDevice->isTextFile())
        return nStdLineHeight;
    return 10 * std::max(1, oPenHorz.width());
}

// ------------------------------------------------------------------- layout

void TReport::Stabilize()
{
    // lStable is cleared first, so every early return leaves the report marked as not laid out;
    // Activate reads that to try landscape or to end the report.
    lStable = false;
    if (!lCreated || !oDevice)
        return;
    // A report with no columns cannot be laid out and is turned back into an uncreated one.
    if (aColumns.empty()) {
        lCreated = false;
        return;
    }
    kit::TPrinter& dev = *oDevice;
    const QFont& sf = font(stdFont());
    // The column gap defaults to the width of cCharPattern in the standard font. A gap set earlier
    // is kept, including on the second pass after a switch to landscape.
    if (nSeparator == 0)
        nSeparator = dev.textWidth(cCharPattern, sf);
    nStdLineHeight = dev.textHeight(sf);

    // The title and data line counts are the largest over all columns, so each record takes as
    // many lines as its tallest column needs.
    nMaxTitle = 0;
    nMaxData = 0;
    for (const auto& c : aColumns) {
        nMaxTitle = std::max(nMaxTitle, c->titleLines());
        nMaxData = std::max(nMaxData, c->dataLines());
    }
    lGroup = !aGroups.empty();
    oHeader->stabilize(*this);
    oFooter->stabilize(*this);
    oTitle->stabilize(*this);
    // The report-wide total, shadow and grid flags are the OR of each column's flags, read after
    // that column has stabilised. The run width sums column widths with one separator between
    // neighbours: widths 100, 200 and 150 with a gap of 20 give 490.
    lTotal = lShadow = lGrid = false;
    int width = 0;
    for (size_t i = 0; i < aColumns.size(); ++i) {
        kit::TRColumn& c = *aColumns[i];
        c.stabilize(*this, static_cast<int>(i) + 1);
        lTotal = lTotal || c.lTotal;
        lShadow = lShadow || c.lShadow;
        lGrid = lGrid || c.lGrid;
        width += c.nWidth + (i > 0 ? nSeparator : 0);
    }
    nRptWidth = std::max({ width, oTitle->nWidth, oHeader->nWidth, oFooter->nWidth });
    // A text-file page is widened to the report plus ten separators, and the usable width is read
    // back from the device.
    if (dev.isTextFile()) {
        dev.setTextPageWidth(nRptWidth + 10 * nSeparator);
        nWidth = dev.nHorzRes();
    }

    // Only printer and preview output check the fit. With auto-landscape on, a portrait page
    // (orientation 1) gets one try: lIsNarrow is set and the method returns with lStable false, so
    // Activate turns the page and lays out again.
    if ((lPrinter || lScreen) && nRptWidth > nWidth) {
        if (lAutoLand && !lIsNarrow && dev.orientation() == 1) {
            lIsNarrow = true;
            return;
        }
        // Otherwise the user is asked. A no leaves lStable false, so the report is ended. A yes
        // carries on with the report width set to the page width.
        const bool cut = msgYesNo(QStringLiteral("El ancho del informe es superior al de la página.\n\n"
                                                 "Para corregir el problema reduzca los anchos de las "
                                                 "columnas utilizadas."),
            QStringLiteral("Atención"));
        if (!cut)
            return;
        nRptWidth = nWidth;
    }

    // The report is centred between the margins but never starts left of the left margin. With
    // width 2400, margins of 60 and a report of 1800: 60 + (2400-120-1800)/2 = 300. A report wider
    // than the space starts at 60.
    nMargin = std::max(nLeftMargin, nLeftMargin + (nWidth - nLeftMargin - nRightMargin - nRptWidth) / 2);
    aCols.clear();
    // Each column starts at its own nCol when that is positive. Otherwise the first column starts
    // at nMargin, and each later one starts after the previous column's nLeft plus nWidth plus a
    // separator. aCols keeps these left edges in column order.
    for (size_t i = 0; i < aColumns.size(); ++i) {
        kit::TRColumn& c = *aColumns[i];
        int left = nMargin;
        if (c.nCol > 0)
            left = c.nCol;
        else if (i > 0)
            left = aColumns[i - 1]->nLeft + aColumns[i - 1]->nWidth + nSeparator;
        c.place(left);
        aCols.push_back(left);
    }

    // The header sits on the top margin with the title under it, and the footer sits against the
    // bottom margin. Column titles start below the header and title.
    oHeader->nRow = nTopMargin;
    oTitle->nRow = nTopMargin + oHeader->nHeight;
    oFooter->nRow = nHeight - nDnMargin - oFooter->nHeight;
    nTitleRow = nTopMargin + oHeader->nHeight + oTitle->nHeight;

    int lineHeight = 0;
    for (const auto& c : aColumns)
        lineHeight = std::max(lineHeight, c->nDataHeight);
    nBottomRow = nHeight - oFooter->nHeight - nDnMargin;
    if (lTotal)
        nBottomRow -= nStdLineHeight + lineHeight;
    else if (lSeparator)
        nBottomRow -= dev.isTextFile() ? nStdLineHeight : 10 * std::max(1, oPenHorz.width());
    if (lBoxOnTotal)
        nBottomRow -= nStdLineHeight;

    // lFinish is cleared so that EndPage keeps starting new pages until End sets it.
    aDataHeight.assign(static_cast<size_t>(nMaxData), lineHeight);
    lStable = true;
    lFinish = false;
}

// -------------------------------------------------------------------- pages

void TReport::StartPage()
{
    // The page number shows in field 101 of the progress window while one is open. The page action
    // runs before the header, title and column titles are drawn, and lFirstRow marks the page as
    // empty so the next line cannot break it again.
    oDevice->startPage();
    ++nPage;
    if (oRptWnd)
        oRptWnd->setText(101, QString::number(nPage));
    runOnce(inStartPage_, bStartPage);
    oHeader->say(*this, oHeader->nRow);
    oTitle->say(*this, oTitle->nRow);
    ColTitle();
    lFirstRow = true;
    breakDue_ = false;
}

// Column titles start at nTitleRow, with an optional rule above (position 1: the grid leaves it
// downwards) and below (position 2: the grid crosses it). Each title line is as tall as its
// tallest shown title, and grid lines go beside the titles only when nTitleUpLine is set.
void TReport::ColTitle()
{
    nRow = nTitleRow;
    TotalLine(nTitleUpLine, 1);
    for (int line = 1; line <= nMaxTitle; ++line) {
        int height = 0;
        for (const auto& c : aColumns) {
            if (!shown(*c))
                continue;
            c->sayTitle(*this, nRow, line);
            height = std::max(height, c->nTitleHeight);
        }
        if (nTitleUpLine != 0)
            Grid(height, nRow);
        nRow += height;
    }
    TotalLine(nTitleDnLine, 2);
}

// Kind 1 draws one rule and kind 2 a double rule; any other kind draws nothing and takes no room.
// The position says how the vertical grid meets the band: 0 from above, 1 starting inside it going
// down, 2 right through it.
void TReport::TotalLine(int kind, int position)
{
    if (kind != 1 && kind != 2)
        return;
    position = std::clamp(position, 0, 2);
    if (oDevice->isTextFile()) {
        textRule(kind, position);
        return;
    }
    // With a band of 80 and kind 2: position 0 draws the grid for 48 pixels from the top, and
    // position 1 starts it at 32 and draws 48. The rules lie at 32 and 48. Kind 1 uses 40
    // throughout.
    const int band = ruleBand();
    const double upper = kind == 1 ? 0.5 : 0.6; // the grid's share above the lowest line
    const double lower = kind == 1 ? 0.5 : 0.4; // where the grid starts below the highest line
    if (position == 0)
        Grid(static_cast<int>(band * upper), nRow);
    else if (position == 1)
        Grid(band - static_cast<int>(band * lower), nRow + static_cast<int>(band * lower));
    else
        Grid(band, nRow);

    std::vector<int> ys;
    if (kind == 1)
        ys = { nRow + band / 2 };
    else
        ys = { nRow + static_cast<int>(band * 0.4), nRow + static_cast<int>(band * 0.6) };
    // With lJoin the rules reach half a separator past each column edge, so the rules of
    // neighbouring columns meet.
    const int half = lJoin ? nSeparator / 2 : 0;
    for (const auto& c : aColumns) {
        if (!shown(*c))
            continue;
        for (int y : ys)
            oDevice->line(y, c->nLeft - half, y, c->right() + half, oPenHorz);
    }
    nRow += band;
}

// Builds the rule as one text row over all shown columns, then overlays junction characters at the
// edge cells of grid columns. The row runs from the leftmost span or grid edge to the rightmost
// one; gaps between columns that are not joined stay blank.
void TReport::textRule(int kind, int position)
{
    const RuleChars& rc = kind == 1 ? kSingleRule : kDoubleRule;
    int lo = std::numeric_limits<int>::max();
    int hi = std::numeric_limits<int>::min();
    std::vector<std::pair<int, int>> spans;
    for (const auto& c : aColumns) {
        if (!shown(*c))
            continue;
        const int a = c->nLeft - (lJoin ? 1 : 0);
        const int b = c->right() + (lJoin ? 1 : 0);
        spans.emplace_back(a, b);
        lo = std::min(lo, c->lGrid ? c->nLeft - 1 : a);
        hi = std::max(hi, c->lGrid ? c->right() + 1 : b);
    }
    // With no shown column nothing is said and nRow does not move.
    if (spans.empty())
        return;
    QString row(hi - lo, u' ');
    for (auto [a, b] : spans)
        for (int x = a; x < b; ++x)
            row[x - lo] = rc.rule;
    for (const auto& c : aColumns) {
        if (!shown(*c) || !c->lGrid)
            continue;
        for (int x : { c->nLeft - 1, c->right() }) {
            // A junction on the row's first cell takes the left-end character, one on its last
            // cell the right-end character, and any other one the middle character.
            const QChar ch = x == lo ? rc.leftEnd[position] : x == hi - 1 ? rc.rightEnd[position] : rc.mid[position];
            row[x - lo] = ch;
        }
    }
    oDevice->say(nRow, lo, row, font(stdFont()));
    nRow += nStdLineHeight;
}

// Does nothing when no page is open. The order on the page is: end-page action, page totals,
// footer, post-page, then post-end, but post-end runs only on the last page of a report not
// stopped by lBreak. A clip left by an oversized line is dropped before the page closes. Unless
// the report is finishing, the next page is started at once.
void TReport::EndPage()
{
    if (!oDevice->pageOpen())
        return;
    runOnce(inEndPage_, bEndPage);
    PageTotal();
    oFooter->say(*this, oFooter->nRow);
    if (bPostPage)
        bPostPage();
    if (lFinish && !lBreak && bPostEnd)
        bPostEnd();
    if (clipping_) {
        oDevice->clearClip();
        clipping_ = false;
    }
    oDevice->endPage();
    if (!lFinish)
        StartPage();
}

// Gives the room the page totals will take, which End uses to decide whether they fit under the
// last rows. With a band of 80 and a text line of 50, boxed totals need 80+50+80 = 210. Without
// totals only the rule counts, and only with a separator or join.
int TReport::totalsHeight(bool finishing) const
{
    if (!(lPageTotal || finishing))
        return 0;
    const int band = nTotalLine == 1 || nTotalLine == 2 ? ruleBand() : 0;
    if (!lTotal)
        return lSeparator || lJoin ? band : 0;
    return band + nStdLineHeight + (lBoxOnTotal ? band : 0);
}

// Totals print on every page only with lPageTotal, but always on the last page, where lFinish is
// set.
void TReport::PageTotal()
{
    if (!(lPageTotal || lFinish))
        return;
    if (!lTotal) {
        if (lSeparator || lJoin)
            TotalLine(nTotalLine, 0);
        return;
    }
    // Boxed totals draw the rule with the grid running through it and the grid beside the total
    // row, then close with a rule below.
    TotalLine(nTotalLine, lBoxOnTotal ? 2 : 0);
    if (lBoxOnTotal)
        Grid(nStdLineHeight, nRow);
    // The label goes once, right-aligned across the first shown column in the standard font: the
    // grand-total text on the last page, the page-total text before that.
    const QString label = lFinish ? cGrandTotal : cPageTotal;
    if (!label.isEmpty()) {
        for (const auto& c : aColumns) {
            if (!shown(*c))
                continue;
            const int sf = stdFont();
            oDevice->say(nRow, c->nLeft, label, font(sf), textColour(sf), c->nWidth, kit::TPrinter::Right);
            break;
        }
    }
    for (const auto& c : aColumns)
        if (c->lTotal && shown(*c))
            c->sayTotal(*this, nRow);
    nRow += nStdLineHeight;
    if (lBoxOnTotal)
        TotalLine(nTotalLine, 0);
}

// -------------------------------------------------------------------- lines

void TReport::StartLine(int height, bool separator)
{
    if (height < 0)
        height = nStdLineHeight;
    if (height == 0)
        return;
    // The page breaks when EndLine flagged it full or when this line would reach the bottom of the
    // body, but never on an empty page. The separator is dropped after a break, because the new
    // page starts right under the column titles.
    if ((breakDue_ || nRow + height >= nBottomRow) && !lFirstRow) {
        EndPage();
        separator = false;
    }
    // A line taller than the whole body of a fresh page is clipped to it and
    // printed once; breaking again would only make empty pages for ever.
    if (nRow + height > nBottomRow && !clipping_) {
        // The clip spans the full width from the current row down to the body bottom; its height
        // is floored at 0.
        oDevice->setClip(QRect(0, nRow, std::max(nWidth, nMargin + nRptWidth), std::max(0, nBottomRow - nRow)));
        clipping_ = true;
    }
    // Separator moves nRow on, so the shading and grid start below it. The start-line action runs
    // last and draws over both.
    if (separator)
        Separator();
    Shadow(height);
    Grid(height, nRow);
    runOnce(inStartLine_, bStartLine);
}

void TReport::EndLine(int height)
{
    if (height < 0)
        height = nStdLineHeight;
    // The end-line action runs before nRow advances, so it still sees the row the line was drawn
    // on.
    runOnce(inEndLine_, bEndLine);
    nRow += height;
    if (clipping_) {
        oDevice->clearClip();
        clipping_ = false;
        // After a clipped line the row is held at the body bottom, which makes breakDue_ true
        // below, so the next line goes to a new page.
        nRow = std::min(nRow, nBottomRow);
    }
    lFirstRow = false;
    // The page is full, but it is only left when another line comes: the
    // totals and footer of the last page belong under its last rows, never
    // on a page of their own under a lone heading.
    breakDue_ = nRow + nStdLineHeight >= nBottomRow;
}

// On a fresh page lFirstRow is still true after StartLine, so EndLine is skipped and a blank line
// there takes no room. Anywhere else it moves the row on by the height.
void TReport::NewLine(int height)
{
    StartLine(height);
    if (!lFirstRow)
        EndLine(height);
}

// ------------------------------------------------------------------- groups

void TReport::StartGroup(int n)
{
    // Group numbers are 1-based. lNeedStart is cleared before the end-of-data test, so a group
    // started past the last record counts as started but prints nothing.
    if (n < 1 || n > static_cast<int>(aGroups.size()))
        return;
    kit::TRGroup& g = *aGroups[size_t(n - 1)];
    g.lNeedStart = false;
    if (!whileHolds())
        return;
    runOnce(inStartGroup_, bStartGroup);
    // An empty header text prints nothing, though the start-group action has already run.
    const QString text = g.headerText();
    if (text.isEmpty())
        return;
    const int h = oDevice->textHeight(font(g.nHeaderFont));
    StartLine(h);
    oDevice->say(nRow, nMargin, kit::withoutTrailingSpace(text), font(g.nHeaderFont), textColour(g.nHeaderFont));
    EndLine(h);
}

void TReport::EndGroup(int n)
{
    if (n < 1 || n > static_cast<int>(aGroups.size()))
        return;
    kit::TRGroup& g = *aGroups[size_t(n - 1)];
    runOnce(inEndGroup_, bEndGroup);
    // Subtotals print only when some column totals and the report is not summary-only. Each total
    // column says this group's subtotal, looked up by the column's number.
    if (lTotal && !lSummary) {
        const int band = nGroupLine == 1 || nGroupLine == 2 ? ruleBand() : 0;
        // StartLine is given the rule band plus a text line, so the whole subtotal block moves to
        // a new page together. EndLine then adds only the text line, because TotalLine has already
        // moved nRow by the band.
        StartLine(band + nStdLineHeight);
        TotalLine(nGroupLine, 0);
        for (const auto& c : aColumns)
            if (c->lTotal && shown(*c))
                c->sayNumber(*this, nRow, g.total(c->nColNo));
        EndLine(nStdLineHeight);
    }
    const QString footer = g.footerText();
    if (!footer.isEmpty()) {
        const int h = oDevice->textHeight(font(g.nFooterFont));
        StartLine(h);
        oDevice->say(nRow, nMargin, kit::withoutTrailingSpace(footer), font(g.nFooterFont), textColour(g.nFooterFont));
        EndLine(h);
    }
    if (bPostGroup)
        bPostGroup();
    // A group ejects its page only when records remain and the page is not empty; EndPage then
    // starts the next page itself.
    if (g.lEject && whileHolds() && !lFirstRow)
        EndPage();
    // The group is reset last, after its subtotals have been printed.
    g.reset(static_cast<int>(aColumns.size()));
}

// ------------------------------------------------------------------ running

void TReport::Skip(long n)
{
    // nCounter counts records that pass the filter, at the moment they are left. The change action
    // runs before the move, while the record is still current. A bSkip block replaces the source's
    // own skip.
    if (forHolds())
        ++nCounter;
    runOnce(inChange_, bChange);
    if (bSkip)
        bSkip(n);
    else if (oSource)
        oSource->skip(n);
}

void TReport::Init()
{
    // bInit gets the report itself and runs after the first page has been started.
    if (bInit)
        bInit(*this);
}

void TReport::Activate(ReportActions actions)
{
    // Runs at most once per report. An action already set on the report is kept; one from
    // `actions` only fills an empty slot.
    if (activated_)
        return;
    activated_ = true;
    auto keep = [](auto& member, auto& given) {
        if (!member && given)
            member = std::move(given);
    };
    keep(bFor, actions.bFor);
    keep(bWhile, actions.bWhile);
    keep(bInit, actions.bInit);
    keep(bEnd, actions.bEnd);
    keep(bStartPage, actions.bStartPage);
    keep(bEndPage, actions.bEndPage);
    keep(bStartGroup, actions.bStartGroup);
    keep(bEndGroup, actions.bEndGroup);
    keep(bStartLine, actions.bStartLine);
    keep(bEndLine, actions.bEndLine);
    keep(bChange, actions.bChange);
    keep(bPostEnd, actions.bPostEnd);
    keep(bPostPage, actions.bPostPage);
    keep(bPostGroup, actions.bPostGroup);

    // With groups, leading records that fail the filter are skipped before the run, with window
    // events pumped between them. Skip does not count these records.
    if (!aGroups.empty()) {
        kit::FramePump pump;
        while (whileHolds() && !forHolds()) {
            pump.pump();
            Skip(1);
        }
    }
    // An uncreated report ends here, which only closes its device.
    if (!lCreated) {
        End();
        return;
    }
    // A first layout may fail only to ask for landscape. The page is then turned, its size read
    // again and the layout run once more. lIsNarrow stays set, so the second pass asks the user
    // instead of turning again.
    Stabilize();
    if (!lStable && lIsNarrow && lCreated) {
        oDevice->setLandscape();
        nWidth = oDevice->nHorzRes();
        nHeight = oDevice->nVertRes();
        Stabilize();
    }
    if (!lStable) {
        End();
        return;
    }
    // Screen output without its own preview block opens the preview while pages are still being
    // made, and returns from there.
    if (lScreen && !bPreview) {
        previewWhileLaidOut();
        return;
    }
    // Printer and preview runs go under a progress dialog titled from a language template. While
    // the run lasts, the dialog is the window StartPage writes page numbers to. If the dialog
    // cannot be made, the run goes ahead without it.
    if (lPrinter || lScreen) {
        const QString base = lPrinter ? QStringLiteral("RPT_PRIN_PROC") : QStringLiteral("RPT_PREV_PROC");
        kit::ProgressDialog dlg(kit::languageTemplate(base, language()), mainWindow(), cName);
        if (dlg.isValid()) {
            oRptWnd = &dlg;
            dlg.run([this] { runPlay(); });
            oRptWnd = nullptr;
        } else {
            runPlay();
        }
    } else {
        runPlay();
    }
    if (lScreen) {
        if (bPreview)
            bPreview(oDevice, Cargo);
        else
            RPREVIEW(oDevice, Cargo.toString());
    }
}

bool TReport::guarded(const std::function<bool()>& work)
{
    // An unexpected error while producing stops the report where it stands;
    // it is logged and shown, and the pages made so far are finished.
    auto stop = [this](const QString& what) {
        lBreak = true;
        clipping_ = false;
        kit::reportUnexpected(QStringLiteral("Informe: %1").arg(cName), what);
        End();
    };
    try {
        // Returns what `work` returns, or false after an exception. lBreak sends later steps down
        // the ending path, and End sets ended_, so they return false at once.
        return work();
    } catch (const std::exception& e) {
        stop(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        stop(QStringLiteral("error desconocido"));
    }
    return false;
}

void TReport::runPlay()
{
    guarded([this] {
        Play();
        // The result is not used; returning false only matches the type guarded expects.
        return false;
    });
}

void TReport::Play()
{
    // Each loop turn handles one step, with window events pumped between steps; playBegin already
    // makes the first step.
    kit::FramePump pump;
    for (bool more = playBegin(); more; more = playStep())
        pump.pump();
}

bool TReport::playBegin()
{
    // The first page is started before Init, so anything Init prints lands on it. Every group is
    // reset to the column count and then started in index order, the reverse of the order in which
    // groups are closed.
    StartPage();
    Init();
    const int columns = static_cast<int>(aColumns.size());
    for (auto& g : aGroups)
        g->reset(columns);
    for (int i = 1; i <= static_cast<int>(aGroups.size()); ++i)
        StartGroup(i);
    return playStep();
}

bool TReport::playStep()
{
    // Returns false once the report has ended. At end of data or after a stop, groups with counted
    // records are closed from the last to the first, and then the report is ended.
    if (ended_)
        return false;
    if (lBreak || !whileHolds()) {
        for (int k = static_cast<int>(aGroups.size()) - 1; k >= 0; --k)
            if (aGroups[size_t(k)]->nCounter > 0)
                EndGroup(k + 1);
        End();
        return false;
    }
    // A record failing the filter is skipped and still counts as a step, so each call handles at
    // most one printed record.
    if (!forHolds()) {
        Skip(1);
        return true;
    }
    for (auto& g : aGroups)
        g->evaluate();
    if (bStartRecord)
        bStartRecord();
    for (int line = 1; line <= nMaxData; ++line) {
        const int h = aDataHeight[size_t(line - 1)];
        if (!lSummary) {
            StartLine(h, lSeparator && line == 1 && !lFirstRow);
            for (const auto& c : aColumns)
                if (shown(*c))
                    c->sayData(*this, nRow, line);
        }
        for (const auto& c : aColumns) {
            // A column adds to the totals only if it totals, its optional condition holds and the
            // line's value passes the report's number test. The same amount goes into each group's
            // subtotal for that column.
            if (!c->lTotal || (c->bTotalExpr && !c->bTotalExpr()))
                continue;
            const QVariant v = c->value(line);
            if (!kit::isReportNumber(v))
                continue;
            c->nTotal += v.toDouble();
            for (auto& g : aGroups)
                g->addTotal(c->nColNo, v.toDouble());
        }
        if (!lSummary)
            EndLine(h);
    }
    Skip(1);
    // Records failing the filter are passed over first, so the group test looks at the next record
    // that will print.
    if (lGroup) {
        while (whileHolds() && !forHolds())
            Skip(1);
        if (whileHolds()) {
            // The first changed group, in index order, decides the break: it and every later group
            // end from the last backwards, then start again in order where lNeedStart is set. With
            // groups 1 to 3 and group 2 changed, groups 3 and 2 end, then 2 and 3 start.
            int first = -1;
            for (size_t k = 0; k < aGroups.size(); ++k) {
                if (aGroups[k]->changed()) {
                    first = static_cast<int>(k);
                    break;
                }
            }
            if (first >= 0) {
                for (int k = static_cast<int>(aGroups.size()) - 1; k >= first; --k)
                    EndGroup(k + 1);
                for (int k = first; k < static_cast<int>(aGroups.size()); ++k)
                    if (aGroups[size_t(k)]->lNeedStart)
                        StartGroup(k + 1);
            }
        }
    }
    return true;
}

void TReport::previewWhileLaidOut()
{
    // The preview opens as soon as the first page is laid out and lays out
    // the rest while the user looks at it; the records are read on this
    // thread, between the window's own events.
    bool more = guarded([this] { return playBegin(); });
    // Steps go on until the device has a finished page or the records run out, so the preview
    // opens with at least one page when there is one.
    while (more && oDevice->pagesDone() == 0)
        more = guarded([this] { return playStep(); });
    PageProducer producer;
    // The preview gets a producer only while records remain: step handles one more record, and
    // cancel stops the run and lets one more step close the groups and finish.
    if (more) {
        producer.step = [this] { return guarded([this] { return playStep(); }); };
        producer.cancel = [this] {
            lBreak = true;
            guarded([this] { return playStep(); });
        };
    }
    RPREVIEW(oDevice, Cargo.toString(), producer);
    // A preview that could not open leaves the report to be stopped here.
    if (!ended_) {
        lBreak = true;
        guarded([this] { return playStep(); });
    }
}

void TReport::End()
{
    // Runs once; ended_ makes every later call, including those through playStep, return at once.
    if (ended_)
        return;
    ended_ = true;
    // A report that was never laid out only closes its device, with no totals, footer or messages.
    if (!lCreated || !lStable || !oDevice) {
        lFinish = true;
        if (oDevice)
            oDevice->End();
        release();
        return;
    }
    // The closing line is printed before the report counts as finishing, so
    // that a closing line that fills the last page still starts a new one.
    if (!lBreak && bEnd)
        bEnd(*this);
    // The totals go under the last rows; only when they truly do not fit
    // there do they get a page of their own.
    if (!lFirstRow && nRow + totalsHeight(true) > oFooter->nRow)
        EndPage();
    // With lFinish set, EndPage prints the grand total, runs post-end unless the report was
    // stopped, and starts no new page.
    lFinish = true;
    EndPage();
    // Only printer and text-file devices are closed here, each with its own message when closing
    // fails.
    if (lPrinter) {
        if (!oDevice->End())
            msgStop(QStringLiteral("No se ha podido imprimir el informe."));
    } else if (oDevice->isTextFile()) {
        if (!oDevice->End())
            msgStop(QStringLiteral("Error al crear el archivo."));
    }
    release();
}

void TReport::release()
{
    // Brushes, fonts and pens are values here; nothing is left to free but
    // the clip state of a page that was stopped half-way.
    clipping_ = false;
}

// ----------------------------------------------------------------- drawing

int TReport::pixX(double value, int unit) const
{
    // Unit 2 is centimetres, converted to inches first; any other unit is taken as inches. 2.54 cm
    // at 300 pixels per inch gives 300.
    return static_cast<int>((unit == 2 ? value / 2.54 : value) * nLogPixX);
}

int TReport::pixY(double value, int unit) const
{
    return static_cast<int>((unit == 2 ? value / 2.54 : value) * nLogPixY);
}

void TReport::Margin(double value, int side, int unit)
{
    // Side 2 is right, 4 top and 5 bottom; any other value sets the left margin. 1 cm at 300
    // pixels per inch gives 118 pixels. Clearing lStable makes the next layout use the new margin.
    const double inches = unit == 2 ? value / 2.54 : value;
    switch (side) {
    case 2:
        nRightMargin = static_cast<int>(inches * nLogPixX);
        break;
    case 4:
        nTopMargin = static_cast<int>(inches * nLogPixY);
        break;
    case 5:
        nDnMargin = static_cast<int>(inches * nLogPixY);
        break;
    default:
        nLeftMargin = static_cast<int>(inches * nLogPixX);
        break;
    }
    lStable = false;
}

void TReport::Say(int col, const QVariant& value, int fontNo, int align, int row)
{
    if (!oDevice)
        return;
    if (row < 0)
        row = nRow;
    // An out-of-range font falls back to 1 and an out-of-range column to column 1. With no
    // columns, the text spans the whole report from nMargin. Align 2 is right, 3 is centre and
    // anything else is left; the row defaults to the current row.
    if (fontNo < 1 || fontNo > fontCount())
        fontNo = 1;
    int left = nMargin;
    int width = nRptWidth;
    if (!aColumns.empty()) {
        if (col < 1 || col > static_cast<int>(aColumns.size()))
            col = 1;
        left = aColumns[size_t(col - 1)]->nLeft;
        width = aColumns[size_t(col - 1)]->nWidth;
    }
    const auto a = align == 2 ? kit::TPrinter::Right : align == 3 ? kit::TPrinter::Centre : kit::TPrinter::Left;
    // The value is formatted with empty options and its trailing blanks dropped before it is
    // written in the column's box.
    oDevice->say(row, left, kit::withoutTrailingSpace(kit::formatReportValue(value, {})), font(fontNo),
        textColour(fontNo), width, a);
}

void TReport::SayBitmap(double row, double col, const QString& file, double width, double height, int unit)
{
    // A file that cannot be read gives a null QImage, which SayImage ignores.
    SayImage(row, col, QImage(file), width, height, unit);
}

void TReport::SayImage(double row, double col, const QImage& image, double width, double height, int unit)
{
    if (!oDevice || image.isNull())
        return;
    // Position and size share one unit and become a rectangle in device pixels.
    const QRect target(pixX(col, unit), pixY(row, unit), pixX(width, unit), pixY(height, unit));
    oDevice->image(target, image);
}

void TReport::Box(double top, double left, double bottom, double right, int penNo, int unit)
{
    if (!oDevice || aPen.empty())
        return;
    // Needs at least one pen. Top and bottom are converted with the vertical resolution, left and
    // right with the horizontal one.
    oDevice->box(pixY(top, unit), pixX(left, unit), pixY(bottom, unit), pixX(right, unit), pen(penNo));
}

void TReport::Line(double top, double left, double bottom, double right, int penNo, int unit)
{
    if (!oDevice || aPen.empty())
        return;
    oDevice->line(pixY(top, unit), pixX(left, unit), pixY(bottom, unit), pixX(right, unit), pen(penNo));
}

void TReport::Shadow(int height)
{
    // Text files get no shading. The brush is made from nClrShadow the first time it is needed.
    if (!lShadow || oDevice->isTextFile())
        return;
    if (oShdBrush.style() == Qt::NoBrush)
        oShdBrush = QBrush(nClrShadow);
    for (const auto& c : aColumns) {
        if (!c->lShadow || !shown(*c))
            continue;
        // A grid column's shading widens by two pen widths on each side: with a 3-pixel pen it
        // reaches 6 pixels past each edge.
        const int extra = c->lGrid ? 2 * std::max(1, pen(c->nPen).width()) : 0;
        oDevice->fillRect(QRect(c->nLeft - extra, nRow, c->nWidth + 2 * extra, height), oShdBrush.color());
    }
}

void TReport::Grid(int height, int row)
{
    if (!lGrid)
        return;
    if (height < 0)
        height = nStdLineHeight;
    if (row < 0)
        row = nRow;
    if (oDevice->isTextFile()) {
        textGrid(height, row);
        return;
    }
    // Each shown grid column gets a left and a right border, half a separator outside its edges,
    // drawn with the column's own pen.
    const int half = nSeparator / 2;
    for (const auto& c : aColumns) {
        if (!c->lGrid || !shown(*c))
            continue;
        const QPen& p = pen(c->nPen);
        oDevice->line(row, c->nLeft - half, row + height, c->nLeft - half, p);
        oDevice->line(row, c->right() + half, row + height, c->right() + half, p);
    }
}

// Puts a vertical bar in every row of the band, one cell left of the column and on its right()
// cell. These are the same cells where textRule places its junctions.
void TReport::textGrid(int height, int row)
{
    const QFont& f = font(stdFont());
    for (const auto& c : aColumns) {
        if (!c->lGrid || !shown(*c))
            continue;
        for (int r = row; r < row + height; ++r) {
            oDevice->say(r, c->nLeft - 1, QStringLiteral("│"), f);
            oDevice->say(r, c->right(), QStringLiteral("│"), f);
        }
    }
}

void TReport::Separator(int penNo, int row)
{
    if (row < 0)
        row = nRow;
    int lo = std::numeric_limits<int>::max();
    int hi = std::numeric_limits<int>::min();
    for (const auto& c : aColumns) {
        if (!shown(*c))
            continue;
        lo = std::min(lo, c->nLeft);
        hi = std::max(hi, c->right());
    }
    // With no shown column nothing is drawn and the row does not move.
    if (lo > hi)
        return;
    if (oDevice->isTextFile()) {
        oDevice->say(row, lo, QString(hi - lo, u'─'), font(stdFont()));
        nRow += nStdLineHeight;
        return;
    }
    const int half = lJoin ? nSeparator / 2 : 0;
    const QPen& p = pen(penNo);
    const int w = std::max(1, p.width());
    // On paper the line sits two pen widths below the row and takes four: a 2-pixel pen draws at
    // row+4 and moves the row on by 8.
    oDevice->line(row + 2 * w, lo - half, row + 2 * w, hi + half, p);
    nRow += 4 * w;
}

void TReport::CellView()
{
    // The reserve at the bottom of the page depends on lSeparator and lBoxOnTotal, which Stabilize
    // reads. Only columns already added get the grid; columns added later keep their own flag.
    lJoin = true;
    lSeparator = true;
    lBoxOnTotal = true;
    for (auto& c : aColumns)
        c->lGrid = true;
}

double TReport::PhyWidth(int unit) const
{
    if (!oDevice || nLogPixX <= 0)
        return 0;
    // Here unit 1 means inches and any other unit centimetres; 0 without a device or resolution.
    // 2550 pixels at 300 pixels per inch gives 8.5 inches, or 21.59 cm.
    const double inches = double(oDevice->paperSize().width()) / nLogPixX;
    return unit == 1 ? inches : inches * 2.54;
}

double TReport::PhyHeight(int unit) const
{
    if (!oDevice || nLogPixY <= 0)
        return 0;
    const double inches = double(oDevice->paperSize().height()) / nLogPixY;
    return unit == 1 ? inches : inches * 2.54;
}

void TReport::SetTxtColor(const QColor& colour, int fontNo)
{
    // A font number outside 1..font count is ignored.
    if (fontNo >= 1 && fontNo <= static_cast<int>(aClrText.size()))
        aClrText[size_t(fontNo - 1)] = colour;
}

void TReport::SetShdColor(const QColor& colour)
{
    nClrShadow = colour;
    // Setting the brush too keeps it in step with the colour, so Shadow does not rebuild it.
    oShdBrush = QBrush(colour);
}

// Makes a new 1-point rule pen in the colour; at 300 pixels per inch that is 4 pixels. Any width
// or style taken from the first setup pen is lost.
void TReport::SetPenColor(const QColor& colour) { oPenHorz = QPen(colour, static_cast<int>(nLogPixX / 72.0)); }

} // namespace reports
