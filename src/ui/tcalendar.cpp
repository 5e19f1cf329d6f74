// The month calendar control. See tcalendar.h.
#include "ui/tcalendar.h"

#include "platform/kit/controls.h"
#include "shell/app.h"
#include "shell/brwconfig.h"
#include "shell/msgbar.h"
#include "shell/msgbox.h"
#include "ui/tz8tip.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <algorithm>
#include <cmath>
#include <utility>

namespace ui {

namespace {

// Each per-day list (prompts, tooltips, messages, cInfo_) has this many slots, indexed by day
// number − 1 whatever the month's length, so these texts stay with a day number across months.
constexpr int kMaxDays = 31;
// 7 rows of 7 columns; Build paints every one of them, the header row and the empty cells before
// and after the month included.
constexpr int kCells = 49;
// yearInRange uses these inclusive bounds; NS2DATE and IncDate give up on any date outside them.
constexpr int kMinYear = 1;
constexpr int kMaxYear = 9999;
// Day bitmaps are numbered so that number + 32 fits one character of cInfo.
constexpr int kMaxBitmapNumber = 223;
// The text colour Change gives Sundays while lClrSundays_ is set.
constexpr kit::Colour kRed = 0x0000FF;

// Class-wide state: shared by every calendar, released with the last one
// that goes (a later calendar makes them again).
bool gTooltips = true;
// A QPointer turns null when the tip window is deleted, so each `if (gToolTip)` treats a deleted
// window as absent and Default makes a new one, parented to the calendar being set up.
QPointer<TZ8Tip> gToolTip;
// Built on first use; RegisBmp numbers the entries from 1 by position, so a stored bitmap number
// is its index + 1.
std::vector<std::unique_ptr<TZ8Bitmap>>& bitmaps()
{
    static std::vector<std::unique_ptr<TZ8Bitmap>> list;
    return list;
}

// Maps an alignment name to the kit draw-text format bits by exact, case-sensitive match; e.g.
// "BOTTOM_LEFT" gives 40, the prompts' default.
unsigned alignFormat(const QString& name)
{
    struct Entry {
        const char16_t* name;
        unsigned format;
    };
    static constexpr Entry kFormats[] = {
        { u"TOP_LEFT", 32 },
        { u"TOP_CENTER", 33 },
        { u"TOP_RIGHT", 34 },
        { u"LEFT", 36 },
        { u"CENTER", 37 },
        { u"RIGHT", 38 },
        { u"BOTTOM_LEFT", 40 },
        { u"BOTTOM_CENTER", 41 },
        { u"BOTTOM_RIGHT", 42 },
        { u"PLAIN", 0 },
        { u"MULTILINE", 16 },
        { u"MULTICENTER", 17 },
    };
    for (const Entry& e : kFormats)
        if (name == QStringView(e.name))
            return e.format;
    return 37; // a name outside the table centres the day numbers
}

bool yearInRange(int year) { return year >= kMinYear && year <= kMaxYear; }

// The prompt editor: the day's prompt is shown padded with blanks to this
// many characters, and stored without the trailing ones.
constexpr int kPromptWidth = 255;
// The id under which the editor's field is found inside the calendar.
constexpr int kPromptEditorId = 1;
// The editor's background is the calendar's pane colour less this number.
constexpr kit::Colour kPromptPaneOffset = 200;

// One flag for all calendars: editPrompt sets it, closePrompt and the destructor clear it, and
// while it is set contextMenuEvent shows no day menu.
bool gEditing = false;

// The Scroll Lock toggle that turns design mode on. Qt reports no lock-key
// states and the kit has no other way to read them, so it counts as off.
bool scrollLockOn() { return false; }

// The multi-line field of the prompt editor. The keys that end the editor
// go to the calendar and never reach the field or the dialog around it (Esc
// would cancel the dialog, Enter press its default button); losing the
// focus leaves the editor.
class PromptEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    // Asked before the field handles a key press; when it returns true the key is consumed and the
    // field never sees it.
    std::function<bool(int key)> onKey; // true: the key was taken
    std::function<void()> onLeave;

protected:
    // Accepting ShortcutOverride for Esc and Enter makes Qt deliver them as ordinary key presses
    // to this field, so keyPressEvent can hand them to onKey before any shortcut or dialog button
    // reacts.
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::ShortcutOverride) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
                e->accept();
                return true;
            }
        }
        return QPlainTextEdit::event(e);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (onKey && onKey(e->key())) {
            e->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
        // An Esc that onKey did not take is still accepted so it does not travel on to the dialog.
        if (e->key() == Qt::Key_Escape)
            e->accept();
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QPlainTextEdit::focusOutEvent(e);
        // The field's own context menu takes the focus for a moment only.
        if (e->reason() != Qt::PopupFocusReason && onLeave)
            onLeave();
    }
};

} // namespace

// ---- Date and geometry functions -----------------------------------------------

int NDAYSMONTH(const QDate& dDate)
{
    if (!dDate.isValid())
        return 0;
    return dDate.daysInMonth();
}

QDate NS2DATE(int nDay, int nMonth, int nYear)
{
    // QDate accepts years before 1 and after 9999, so the range is checked before the date is
    // built.
    if (!yearInRange(nYear))
        return {};
    const QDate d(nYear, nMonth, nDay);
    // A day that does not exist gives an invalid QDate; e.g. 31-4-2024 returns an empty date.
    return d.isValid() ? d : QDate();
}

bool LISCLIPPED(const kit::Rect& a, const kit::Rect& b)
{
    // The comparisons are strict, so a corner on an edge of a is not inside: with a = {0,0,10,10},
    // a corner at row 10 does not count.
    auto inside = [&a](int row, int col) { return row > a.top && row < a.bottom && col > a.left && col < a.right; };
    return inside(b.top, b.left) || inside(b.top, b.right) || inside(b.bottom, b.left) || inside(b.bottom, b.right);
}

std::array<int, 6> AMASB(const kit::Rect& a, const kit::Rect& b)
{
    // The first four values bound both rectangles; the last two are the top-left corner of the
    // area where they overlap, when they do.
    return { std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom), std::max(a.right, b.right),
        std::max(a.top, b.top), std::max(a.left, b.left) };
}

namespace {
// Filled once on the first call; k must lie in 0 … 90, and the callers reduce the angle to that
// range first.
double sineTable(int k) // k = 0 … 90, rounded to four decimals
{
    static const std::array<double, 91> table = [] {
        std::array<double, 91> t {};
        for (int i = 0; i <= 90; ++i)
            t[static_cast<size_t>(i)] = std::round(std::sin(i * M_PI / 180.0) * 10000.0) / 10000.0;
        return t;
    }();
    return table[static_cast<size_t>(k)];
}
} // namespace

std::optional<double> SENO(int deg)
{
    if (deg < 0)
        return std::nullopt;
    // Only angles above 360 are reduced, so 360 itself takes the last branch with k = 0, and 720
    // becomes 0.
    if (deg > 360)
        deg %= 360;
    if (deg <= 90)
        return sineTable(deg);
    if (deg <= 180)
        return sineTable(180 - deg);
    // Third quadrant: SENO(210) = -sineTable(30) = -0.5.
    if (deg <= 270)
        return -sineTable(deg - 180);
    return -sineTable(360 - deg);
}

std::optional<double> COSENO(int deg)
{
    if (deg < 0)
        return std::nullopt;
    if (deg > 360)
        deg %= 360;
    if (deg <= 90)
        return sineTable(90 - deg);
    // Second quadrant: COSENO(120) = -sineTable(30) = -0.5.
    if (deg <= 180)
        return -sineTable(deg - 90);
    if (deg <= 270)
        return -sineTable(270 - deg);
    return sineTable(deg - 270);
}

int CHRCOUNT(const QString& cChar, const QString& cText)
{
    // An empty cChar would remove nothing, so it is answered with 0 before the subtraction.
    if (cChar.isEmpty())
        return 0;
    QString rest = cText;
    rest.remove(cChar);
    // The count is the number of characters removed: "ab" in "abcab" removes 4, so a pattern
    // longer than one character gives its length times its count.
    return int(cText.size() - rest.size());
}

// ---- Construction ------------------------------------------------------------

TCalendar::TCalendar(
    int nTop, int nLeft, int nWidth, int nHeight, QWidget* oWnd, const QDate& dDate, const CalendarOptions& options)
    : QWidget(oWnd)
{
    // setGeometry takes x first, so nLeft comes before nTop here.
    setGeometry(nLeft, nTop, nWidth, nHeight);
    construct(dDate, options);
}

TCalendar* TCalendar::Redefine(QWidget* oWnd, int nId, const QDate& dDate, const CalendarOptions& options)
{
    // A template without the placeholder is reported as an unexpected error;
    // the calendar is then built on a hidden stand-in.
    QWidget* holder = kit::requirePlaceholder(oWnd, nId);
    // The calendar is made a sibling of the placeholder with the placeholder's geometry, and then
    // takes over its name and tab position.
    auto* c = new TCalendar(
        holder->y(), holder->x(), holder->width(), holder->height(), holder->parentWidget(), dDate, options);
    c->setObjectName(holder->objectName());
    if (holder->parentWidget())
        QWidget::setTabOrder(holder, c);
    // The placeholder is unnamed before its deferred deletion, so a lookup by name finds only the
    // calendar.
    holder->setObjectName(QString());
    holder->hide();
    holder->deleteLater();
    return c;
}

TCalendar::~TCalendar()
{
    // An editor open at the end is dropped without storing anything.
    if (oGet_) {
        // oGet_ is cleared before the field goes, so nothing that runs while the field is deleted
        // still sees an open editor.
        kit::TMultiGet* get = std::exchange(oGet_, nullptr);
        gEditing = false;
        // The field owns its kit control: deleting it deletes both.
        if (auto* field = static_cast<PromptEdit*>(get->editor())) {
            // The callbacks capture this; clearing them keeps the focus change caused by the
            // deletion from calling into a calendar that is being destroyed.
            field->onKey = nullptr;
            field->onLeave = nullptr;
            delete field;
        }
    }
    // The tooltip window and the day bitmaps belong to the class; the
    // calendar that goes releases them.
    if (gToolTip && gToolTip->parentWidget() == this)
        delete gToolTip;
    // The shared list is emptied here; numbers that other calendars keep in cInfo_ then lie past
    // the list's end, and PaintItem draws no bitmap for them.
    bitmaps().clear();
}

// Every field is set before Default runs, because Default ends with Build and Change, which read
// the colours, fonts, header and prompts.
void TCalendar::construct(const QDate& dDate, const CalendarOptions& o)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);

    lEurop_ = o.lEurop;
    lHeader_ = o.lHeader;
    if (lHeader_) {
        // An own header counts only when it is not empty; headerLength never shortens own names.
        lHdrOwn_ = !o.aHeader.isEmpty();
        if (lHdrOwn_)
            aHeader_ = o.aHeader;
        else if (lEurop_)
            aHeader_ = { QStringLiteral("Lunes"), QStringLiteral("Martes"), QStringLiteral("Miercoles"),
                QStringLiteral("Jueves"), QStringLiteral("Viernes"), QStringLiteral("Sabado"),
                QStringLiteral("Domingo") };
        else
            aHeader_ = { QStringLiteral("Sunday"), QStringLiteral("Monday"), QStringLiteral("Tuesday"),
                QStringLiteral("Wednesday"), QStringLiteral("Thursday"), QStringLiteral("Friday"),
                QStringLiteral("Saturday") };
        // A shorter own list gets blank names for the missing columns.
        while (aHeader_.size() < nCols)
            aHeader_.append(QString());
    }
    aPrompts_ = QStringList(kMaxDays, QString());
    // Prompts beyond the 31st are ignored, and empty ones leave their slot empty.
    for (int i = 0; i < std::min<int>(kMaxDays, int(o.aPrompts.size())); ++i)
        if (!o.aPrompts.at(i).isEmpty())
            aPrompts_[i] = o.aPrompts.at(i);

    bAction_ = o.bAction;
    bChange_ = o.bChange;
    dDate_ = dDate.isValid() ? dDate : QDate::currentDate();
    nDays_ = NDAYSMONTH(dDate_);
    nClrText_ = o.nClrText;
    nClrPane_ = o.nClrPane;
    // One colour pair per day of the shown month, all starting as the control's text and pane
    // colours.
    aClrDays_.assign(static_cast<size_t>(nDays_), DayColours { nClrText_, nClrPane_ });

    // One character per day; a blank (code 32) stands for bitmap number 0, that is none.
    cInfo_ = QString(kMaxDays, u' ');
    acTooltips_ = QStringList(kMaxDays, QString());
    acMsg_ = QStringList(kMaxDays, QString());
    cAlignBmp_ = o.cAlignBmp;

    lBold_ = o.lBold;
    lBorder_ = o.lBorder;
    lClrSundays_ = o.lClrSundays;
    lGrid_ = o.lGrid;
    nAjuste_ = alignFormat(o.cAlign);
    // No prompt alignment means 40, the BOTTOM_LEFT format.
    nAlignPro_ = o.cAlignPro.isEmpty() ? 40 : alignFormat(o.cAlignPro);

    nClrP_ = o.nClrPane;
    nClrPHeader_ = o.nClrPHeader;
    nClrPOption_ = o.nClrPOption ? *o.nClrPOption : kit::sysColour(kit::ActiveCaption);
    nClrT_ = o.nClrText;
    nClrTHeader_ = o.nClrTHeader;
    nClrTOption_ = o.nClrTOption;
    nOption_ = dDate_.day();
    // The header row adds a seventh row.
    nRows_ = lHeader_ ? 7 : 6;
    // Without a grid the line colour is the pane colour, so the pen registered in Default matches
    // the background.
    nClrLines_ = lGrid_ ? o.nClrLines : nClrP_;

    if (o.oFont) {
        oFont_ = *o.oFont;
    } else {
        oFont_ = QFont(QStringLiteral("MS Sans Serif"));
        oFont_.setPixelSize(13);
        // Set only when the control makes its own font; SetFont clears it.
        lKillFont_ = true;
    }
    oFont2_ = kit::boldFont(kit::guiFont());
    oSmallFont_ = QFont(QStringLiteral("Small Fonts"));
    oSmallFont_.setPixelSize(9);
    setFont(oFont_);

    Default();
}

// Runs once at the end of construct: it makes the shared tip window if none exists, sizes the
// cells, registers the colours, then sets setUp_ so that Build paints instead of returning.
void TCalendar::Default()
{
    if (!gToolTip)
        gToolTip = new TZ8Tip(this);
    computeCells();
    headerLength();
    nClrTNoOp_ = kit::sysColour(kit::InactiveCaptionText);
    nClrPNoOp_ = kit::sysColour(kit::InactiveCaption);
    for (kit::Colour c : { nClrP_, nClrPOption_, nClrPHeader_, nClrPNoOp_ })
        RegisColor(c, true, false);
    RegisColor(nClrLines_, false, true);
    setUp_ = true;
    const QDate d = dDate_;
    dDate_ = QDate(); // the month counts as changed: colours and canvas are made
    Change(d, false);
    // Resizes to whole cells and builds the canvas for the final size.
    Adjust();
}

void TCalendar::computeCells()
{
    // Floor division with a minimum of 1, so the divisions in GetDay never divide by zero; e.g.
    // height 200 over 7 rows gives 28.
    nHItem_ = std::max(1, height() / nRows_);
    nWItem_ = std::max(1, width() / nCols);
}

void TCalendar::headerLength()
{
    // -1 means the full names. They are kept when nine wide letters fit a cell; otherwise three
    // letters, else one, are drawn.
    nChars_ = -1;
    if (!lHeader_ || lHdrOwn_)
        return;
    const QFontMetrics fm(oFont2_);
    if (fm.horizontalAdvance(QStringLiteral("MMMMMMMMM")) <= nWItem_)
        nChars_ = -1;
    else if (fm.horizontalAdvance(QStringLiteral("MMM")) <= nWItem_)
        nChars_ = 3;
    else
        nChars_ = 1;
}

void TCalendar::Adjust(bool lCenter)
{
    if (lCenter && parentWidget()) {
        const QSize client = parentWidget()->size();
        // Centres the control in its parent, one pixel in, without changing its size; the cells
        // are then computed from the size less the closing line.
        move(1 + (client.width() - width()) / 2, 1 + (client.height() - height()) / 2);
        nHItem_ = std::max(1, (height() - 1) / nRows_);
        nWItem_ = std::max(1, (width() - 1) / nCols);
    } else {
        computeCells();
        // E.g. width 300: nWItem_ = 42 and the width becomes 7 × 42 + 1 = 295.
        resize(nCols * nWItem_ + 1, nRows_ * nHItem_ + 1);
    }
    headerLength();
    Build();
    update();
}

void TCalendar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The constructor sets the geometry before construct; nothing is laid out until Default has
    // run.
    if (!setUp_)
        return;
    const int h = nHItem_;
    const int w = nWItem_;
    computeCells();
    // A size of whole cells plus the closing line keeps the cells as they are.
    if (height() == nRows_ * h + 1 && width() == nCols * w + 1) {
        nHItem_ = h;
        nWItem_ = w;
    }
    headerLength();
    // Each size change makes a new canvas for the new size.
    Build();
}

// ---- Month layout and selection --------------------------------------------------

void TCalendar::rebuildDayColours()
{
    aClrDays_.assign(static_cast<size_t>(nDays_), DayColours { nClrText_, nClrPane_ });
}

void TCalendar::Change(const QDate& dDate, bool lPaint)
{
    // An empty argument keeps the shown date, and with none, takes today.
    const QDate d = dDate.isValid() ? dDate : (dDate_.isValid() ? dDate_ : QDate::currentDate());
    // Compared with the date shown before the call; Default clears dDate_ so that its first Change
    // counts as a new month.
    const bool monthChanged = !dDate_.isValid() || d.month() != dDate_.month() || d.year() != dDate_.year();
    dDate_ = d;
    nDays_ = NDAYSMONTH(d);
    const QDate first(d.year(), d.month(), 1);
    // QDate counts Monday 1 … Sunday 7; the other layout counts from Sunday.
    const int dow = lEurop_ ? first.dayOfWeek() : first.dayOfWeek() % 7 + 1;
    // The cell of day 1; e.g. the Monday layout, a month starting on Wednesday and a header row
    // give nIni_ = 3 + 7 = 10.
    nIni_ = dow + (lHeader_ ? nCols : 0);
    nOption_ = d.day();
    // Day colours are reset only for a new month, so colours set with SetClr2Day stay while the
    // day changes within it.
    if (monthChanged)
        rebuildDayColours();
    if (lClrSundays_)
        SetSundays(kRed);
    // Within the same month the canvas is kept; only the selection, drawn by paintEvent, moves.
    if (monthChanged)
        Build();
    if (lPaint)
        update();
}

QDate TCalendar::CurrentDay()
{
    // Clamps the selection into the month, so a day beyond the month's end becomes its last day.
    dDate_ = QDate(dDate_.year(), dDate_.month(), std::clamp(nOption_, 1, nDays_));
    return dDate_;
}

void TCalendar::Set2Date(const QDate& dDate, int nDay, int nMonth, int nYear)
{
    QDate d = dDate;
    if (!d.isValid())
        d = NS2DATE(nDay, nMonth, nYear);
    if (!d.isValid()) {
        MSGALERT(QStringLiteral("Invalid Date"));
        return;
    }
    Change(d, true);
}

QDate TCalendar::IncDate(const QDate& dDate, int nDays, int nMonths, int nYears)
{
    // lChange_ is false only while a call runs; a nested call returns the shown date and moves
    // nothing.
    if (!lChange_)
        return dDate_;
    lChange_ = false;
    const QDate from = dDate.isValid() ? dDate : dDate_;
    QDate to;
    if (nDays != 0) {
        to = from.addDays(nDays);
    } else {
        int year = from.year();
        int month = from.month();
        if (nMonths != 0) {
            // Months are counted from year 0 so that any month step carries into the year; e.g.
            // March 2024 less 3 months: index 24290 − 3 = 24287, year 2023, month 24287 − 24276 +
            // 1 = 12.
            const int index = (year * 12 + (month - 1)) + nMonths;
            // Floor division for negative indexes, so the month stays in 1 … 12.
            year = index >= 0 ? index / 12 : -((-index + 11) / 12);
            month = index - year * 12 + 1;
        } else {
            year += nYears;
        }
        if (yearInRange(year))
            to = QDate(year, month, std::min(from.day(), QDate(year, month, 1).daysInMonth()));
    }
    // A move by days can also leave the years 1 … 9999; then the shown date is returned unchanged.
    if (to.isValid() && yearInRange(to.year()))
        Change(to, true);
    else
        to = dDate_;
    lChange_ = true;
    return to;
}

bool TCalendar::ToMes(int nMonth)
{
    // E.g. the 31st moved to April gives no date, and the calendar keeps its month.
    const QDate d = NS2DATE(dDate_.day(), nMonth, dDate_.year());
    if (!d.isValid())
        return false;
    Change(d, true);
    return true;
}

bool TCalendar::ToYear(int nYear)
{
    const QDate d = NS2DATE(dDate_.day(), dDate_.month(), nYear);
    if (!d.isValid())
        return false;
    // Through the month layout: the days of February differ between years.
    Change(d, true);
    return true;
}

QVariant TCalendar::SetOption(int nDay, bool lAction)
{
    // A day outside the shown month changes nothing and returns an empty QVariant.
    if (nDay < 1 || nDay > nDays_)
        return {};
    nOption_ = nDay;
    // CurrentDay puts the new day into dDate_ before the actions see the date.
    CurrentDay();
    nOldOption_ = GetDayCell(nDay);
    update();
    setMessage(message(nDay));
    // At most one action runs: bAction_ only with lAction, bChange_ only without it.
    if (lAction && bAction_)
        return bAction_(dDate_);
    if (!lAction && bChange_)
        return bChange_(nOption_, dDate_);
    return {};
}

void TCalendar::setMessage(const QString& text)
{
    setStatusTip(text);
    // Also shown in the application's message bar when there is an application and a bar.
    if (TApplication* app = OAPP())
        if (TMsgBar* bar = app->msgBar())
            bar->SetMsg(text);
}

// ---- Cells ---------------------------------------------------------------------

std::array<int, 2> TCalendar::GetCoors(int nCell) const
{
    // E.g. cell 10 with nHItem_ 30 and nWItem_ 40: row index 1 gives top 30 (31 with a grid),
    // column index 2 gives left 81.
    return { (nCell - 1) / nCols * nHItem_ + (lGrid_ ? 1 : 0), (nCell - 1) % nCols * nWItem_ + 1 };
}

std::array<int, 2> TCalendar::GetDay(int nRow, int nCol) const
{
    // Only the grid's own cells count: the spare pixels right of and below
    // it, and anything outside the control, are no cell at all.
    if (nRow < 0 || nCol < 0 || nCol >= nCols * nWItem_ || nRow >= nRows_ * nHItem_)
        return { 0, 0 };
    // E.g. point (45, 90) with cells of 30 × 40: row 2, column 3, cell 10; with nIni_ 10 that is
    // day 1.
    const int r = nRow / nHItem_ + 1;
    const int c = nCol / nWItem_ + 1;
    const int cell = (r - 1) * nCols + c;
    return { cell - nIni_ + 1, cell };
}

kit::Rect TCalendar::cellRect(int nCell) const
{
    const auto [top, left] = GetCoors(nCell);
    // Bottom and right are inclusive, one pixel short of the next cell.
    return kit::Rect { top, left, top + nHItem_ - 1, left + nWItem_ - 1 };
}

// ---- Days --------------------------------------------------------------------

DayColours TCalendar::dayColours(int nDay) const
{
    // A day beyond the month's list gets the control's default colours.
    if (nDay < 1 || nDay > int(aClrDays_.size()))
        return { nClrText_, nClrPane_ };
    return aClrDays_[static_cast<size_t>(nDay - 1)];
}

// Registers the day's pane colour as a brush and returns its cache entry number.
int TCalendar::GetPColor(int nDay) { return RegisColor(dayColours(nDay).pane, true, false); }

int TCalendar::GetValue(int nDay) const
{
    if (nDay < 1 || nDay > kMaxDays)
        return 0;
    return cInfo_.at(nDay - 1).unicode() - 32;
}

void TCalendar::SetValue(int nDay, int nValue)
{
    // The upper bound keeps nValue + 32 within one character of cInfo_ (223 + 32 = 255).
    if (nDay < 1 || nDay > kMaxDays || nValue < 0 || nValue > kMaxBitmapNumber)
        return;
    cInfo_[nDay - 1] = QChar(char16_t(nValue + 32));
}

QString TCalendar::tooltip(int nDay) const
{
    return nDay >= 1 && nDay <= kMaxDays ? acTooltips_.at(nDay - 1) : QString();
}

QString TCalendar::message(int nDay) const { return nDay >= 1 && nDay <= kMaxDays ? acMsg_.at(nDay - 1) : QString(); }

void TCalendar::Set2Day(int nDay, const QString& cBitmap, const QString& cToolTip, const QString& cMsg)
{
    // Bounded by 31, not by the shown month, because these texts are kept per day number.
    if (nDay < 1 || nDay > kMaxDays)
        return;
    // An empty argument leaves that part of the day unchanged.
    if (!cBitmap.isEmpty()) {
        SetValue(nDay, RegisBmp(cBitmap));
        Build();
    }
    if (!cToolTip.isEmpty())
        acTooltips_[nDay - 1] = cToolTip;
    if (!cMsg.isEmpty())
        acMsg_[nDay - 1] = cMsg;
}

void TCalendar::Add2Day(int nDay, const QString& cText, bool lNewLine)
{
    if (nDay < 1 || nDay > kMaxDays)
        return;
    QString& t = acTooltips_[nDay - 1];
    // The separator is added even to an empty tooltip, which then starts with a line break.
    if (lNewLine)
        t += QStringLiteral("\r\n");
    t += cText;
    Build();
}

void TCalendar::SetClr2Day(int nDay, std::optional<kit::Colour> nClrText, std::optional<kit::Colour> nClrPane)
{
    if (nDay < 1 || nDay > nDays_ || nDay > int(aClrDays_.size()))
        return;
    DayColours& c = aClrDays_[static_cast<size_t>(nDay - 1)];
    if (nClrText)
        c.text = *nClrText;
    if (nClrPane)
        c.pane = *nClrPane;
    // Only this day's cell is repainted into the canvas, and no update is asked for; the screen
    // shows it at the next paint.
    if (oCanvas_) {
        kit::Dc& dc = oCanvas_->BeginPaint();
        PaintItem(GetDayCell(nDay), dc, false);
        oCanvas_->EndPaint();
    }
}

void TCalendar::SetSundays(std::optional<kit::Colour> nClrText, std::optional<kit::Colour> nClrPane)
{
    for (int d = 1; d <= nDays_; ++d)
        if (QDate(dDate_.year(), dDate_.month(), d).dayOfWeek() == 7)
            SetClr2Day(d, nClrText, nClrPane);
}

int TCalendar::RegisBmp(const QString& cBitmap)
{
    auto& list = bitmaps();
    // A name already registered returns its number; nothing is loaded twice.
    for (size_t i = 0; i < list.size(); ++i)
        if (!list[i]->cBitmap.isEmpty() && list[i]->cBitmap == cBitmap)
            return int(i) + 1;
    list.push_back(TZ8Bitmap::New(cBitmap, this, true, 0, 0, 3));
    return int(list.size());
}

int TCalendar::RegisColor(kit::Colour nColor, bool lBrush, bool lPen)
{
    for (size_t i = 0; i < aColors_.size(); ++i) {
        if (aColors_[i].colour == nColor) {
            // The flags only ever gain true: a colour once needed as a brush or pen stays marked.
            aColors_[i].brush = aColors_[i].brush || lBrush;
            aColors_[i].pen = aColors_[i].pen || lPen;
            return int(i) + 1;
        }
    }
    aColors_.push_back({ nColor, lBrush, lPen });
    return int(aColors_.size());
}

bool TCalendar::lTooltips() { return gTooltips; }
TZ8Tip* TCalendar::oToolTip() { return gToolTip; }

// ---- Painting ------------------------------------------------------------------

const QImage& TCalendar::canvas() const
{
    // Without a canvas, a reference to an empty image is returned.
    static const QImage none;
    return oCanvas_ ? oCanvas_->hBmp : none;
}

void TCalendar::SetFont(const QFont& font)
{
    oFont_ = font;
    lKillFont_ = false;
    setFont(font);
    Build();
    update();
}

void TCalendar::Build()
{
    // Calls before Default has run paint nothing; Default builds the canvas once everything is
    // set.
    if (!setUp_)
        return;
    // The new canvas starts filled with the pane colour; the selection is never painted into it,
    // paintEvent draws that on top.
    oCanvas_ = TZ8Bitmap::MakeMem(width(), height(), nClrPane_, this);
    kit::Dc& dc = oCanvas_->BeginPaint();
    for (int cell = 1; cell <= kCells; ++cell)
        PaintItem(cell, dc, false);
    if (lGrid_) {
        dc.setPen(nClrLines_);
        // Lines lie at multiples of the cell size, with the closing line at the far edge.
        for (int r = 0; r <= 7; ++r)
            dc.line(0, r * nHItem_, width(), r * nHItem_);
        for (int c = 0; c <= 8; ++c)
            dc.line(c * nWItem_, 0, c * nWItem_, height());
    }
    if (lBorder_) {
        dc.setPen(kit::kBlack);
        dc.setBrush(std::nullopt);
        dc.rectangle(kit::Rect { 0, 0, height(), width() });
    }
    oCanvas_->EndPaint();
}

void TCalendar::PaintItem(int nCell, kit::Dc& dc, bool lSelected)
{
    const int day = GetCellDay(nCell);
    const bool isDay = day >= 1 && day <= nDays_;
    // Only a day of the month can be drawn selected; header and empty cells never are.
    if (lSelected && !isDay)
        return;
    kit::Rect r = cellRect(nCell);
    const QFont oldFont = dc.setFont(oFont_);
    const bool oldTransparent = dc.setTransparentText(true);
    const kit::Colour oldText = dc.textColour();
    QString text;
    unsigned format = nAjuste_;

    if (lSelected) {
        text = QString::number(day);
        // The selected day's text is in the option colour while the control has the focus and in
        // the inactive-caption colour otherwise.
        dc.setTextColour(hasFocus() ? nClrTOption_ : nClrTNoOp_);
        if (lBold_)
            dc.setFont(oFont2_);
        QPainter& p = dc.painter();
        QLinearGradient g(0, r.top, 0, r.bottom);
        g.setColorAt(0, kit::toQColor(0xFCEBDC));
        g.setColorAt(1, kit::toQColor(0xFCDBC2));
        p.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), g);
        ROUNDBOX(&p, r.left, r.top - 1, r.right, r.bottom + 1, 2, 2, 0xCEA27D, 1);
    } else {
        kit::Colour pane = nClrP_;
        if (!isDay) {
            if (lHeader_ && nCell <= nCols) {
                text = aHeader_.value(nCell - 1);
                if (nChars_ > 0)
                    text = text.left(nChars_);
                // Header names are always centred, whatever the day alignment.
                format = 37;
                dc.setTextColour(nClrTHeader_);
                pane = nClrPHeader_;
                r.left -= 1;
                r.right += 1;
            } else {
                dc.setTextColour(nClrT_);
            }
        } else {
            text = QString::number(day);
            const DayColours c = dayColours(day);
            // Its only effect here is to register the day's pane colour in the cache.
            GetPColor(day);
            dc.setTextColour(c.text);
            pane = c.pane;
        }
        dc.fill(r, pane);
    }
    // Text and prompts keep one pixel from the cell's edges.
    const kit::Rect inner { r.top + 1, r.left + 1, r.bottom - 1, r.right - 1 };
    if (!text.isEmpty())
        dc.drawText(text, inner, format | kit::dt::NoPrefix);
    if (isDay) {
        const int bmp = GetValue(day);
        // Number 0, or a number beyond the shared list, draws no bitmap.
        if (bmp > 0 && bmp <= int(bitmaps().size()))
            bitmaps()[static_cast<size_t>(bmp - 1)]->PaintAlign(dc, r, cAlignBmp_);
        const QString& prompt = aPrompts_.at(day - 1);
        if (!prompt.isEmpty()) {
            dc.setFont(oSmallFont_);
            dc.drawText(prompt, inner, nAlignPro_ | kit::dt::NoPrefix);
        }
    }
    // The Dc's font, transparency and text colour are restored, so the next cell starts from the
    // caller's state.
    dc.setFont(oldFont);
    dc.setTransparentText(oldTransparent);
    dc.setTextColour(oldText);
}

void TCalendar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (oCanvas_)
        p.drawImage(0, 0, oCanvas_->hBmp);
    // The selection is drawn whether or not the control has the focus, in
    // the no-focus colours when it has not.
    kit::Dc dc(p);
    // The selection is drawn on each paint, so moving it needs only update(), never a new canvas.
    PaintItem(GetDayCell(nOption_), dc, true);
    nOldOption_ = GetDayCell(nOption_);
}

void TCalendar::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Repaints so the selection switches between its focus and no-focus colours.
    update();
}

void TCalendar::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

// ---- Keyboard and mouse ------------------------------------------------------------

void TCalendar::keyPressEvent(QKeyEvent* event)
{
    // The edit key is checked first, so it takes precedence even when it is an arrow or Home key.
    if (nEditKey_ != 0 && event->key() == nEditKey_) {
        editPrompt();
        return;
    }
    const int n = nOption_;
    int to = n;
    switch (event->key()) {
    case Qt::Key_Down:
        // A move by 7 keeps the weekday; e.g. day 28 of a 30-day month with Down gives 35, clamped
        // to 30.
        to = n + nCols;
        break;
    case Qt::Key_Right:
        to = n + 1;
        break;
    case Qt::Key_Up:
        to = n - nCols;
        break;
    case Qt::Key_Left:
        to = n - 1;
        break;
    case Qt::Key_Home:
        to = 1;
        break;
    case Qt::Key_End:
        to = nDays_;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (promptEditing())
            editPrompt();
        else
            SetOption(n, true);
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // Moving never leaves the month.
    to = std::clamp(to, 1, nDays_);
    if (to != n)
        SetOption(to);
}

void TCalendar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The calendar takes the focus even when the press selects nothing.
    setFocus(Qt::MouseFocusReason);
    const QPoint at = event->position().toPoint();
    const auto [day, cell] = GetDay(at.y(), at.x());
    // Pressing the selected day again runs no change action.
    if (cell == 0 || day < 1 || day > nDays_ || day == nOption_)
        return;
    SetOption(day);
}

void TCalendar::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    const auto [day, cell] = GetDay(at.y(), at.x());
    // Puts the selected day into dDate_ for the action.
    CurrentDay();
    if (cell == 0 || day < 1 || day > nDays_)
        return;
    // The action and the editor take the day the press before the double
    // click selected.
    if (promptEditing())
        editPrompt();
    else if (bAction_)
        bAction_(dDate_);
}

void TCalendar::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    const QPoint at = event->position().toPoint();
    const auto [day, cell] = GetDay(at.y(), at.x());
    if (cell == 0 || day < 1 || day > nDays_)
        return;
    // The message follows every move; the tooltip only changes when the pointer enters another
    // cell.
    setMessage(message(day));
    if (cell == lastMoveCell_)
        return;
    lastMoveCell_ = cell;
    const QString tip = tooltip(day);
    if (!tip.isEmpty() && gTooltips && gToolTip) {
        const auto [top, left] = GetCoors(cell);
        // The tip is placed 6 pixels in from the cell's bottom-right corner.
        gToolTip->Show(top + nHItem_ - 6, left + nWItem_ - 6, tip, this);
    } else if (gToolTip && gToolTip->lVisible()) {
        gToolTip->Hide();
    }
}

void TCalendar::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // Forgetting the cell lets re-entering the same cell show its tip again.
    lastMoveCell_ = 0;
    if (gToolTip && gToolTip->lVisible())
        gToolTip->Hide();
}

void TCalendar::contextMenuEvent(QContextMenuEvent* event)
{
    if (gEditing) {
        QWidget::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    QAction* toggle = menu.addAction(gTooltips ? QStringLiteral("No Tooltips") : QStringLiteral("Tooltips"));
    if (menu.exec(event->globalPos()) == toggle) {
        // The flag is shared, so this switches day tooltips for every calendar.
        gTooltips = !gTooltips;
        update();
    }
}

// ---- The in-place prompt editor ----------------------------------------------------

QString TCalendar::prompt(int nDay) const { return nDay >= 1 && nDay <= kMaxDays ? aPrompts_.at(nDay - 1) : QString(); }

bool TCalendar::lEditing() { return gEditing; }

// scrollLockOn always returns false, so only a set edit key opens the editor.
bool TCalendar::promptEditing() const { return (lDesignable_ && scrollLockOn()) || nEditKey_ != 0; }

void TCalendar::editPrompt()
{
    // One editor at a time, and only over a day of the shown month.
    if (oGet_ || nOption_ < 1 || nOption_ > nDays_)
        return;
    editDay_ = nOption_;
    // Padded to 255 characters, e.g. "Meet" becomes "Meet" and 251 blanks.
    editText_ = aPrompts_.at(editDay_ - 1).leftJustified(kPromptWidth, u' ');

    const kit::Rect r = cellRect(GetDayCell(editDay_));
    auto* field = new PromptEdit(this);
    // The name "id1" is what lets the kit control made below find this field inside the calendar.
    field->setObjectName(QStringLiteral("id%1").arg(kPromptEditorId));
    field->setGeometry(r.left + 1, r.top + 1, r.right - r.left - 1, r.bottom - r.top - 1);
    field->setFont(oSmallFont_);
    field->setFrameStyle(QFrame::NoFrame);
    field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field->document()->setDocumentMargin(0);

    oGet_ = new kit::TMultiGet(kPromptEditorId, this, kit::bind(editText_));
    // The pane less 200, or 0 when the pane is smaller than that.
    const kit::Colour pane = nClrPane_ >= kPromptPaneOffset ? nClrPane_ - kPromptPaneOffset : 0;
    oGet_->setColors(kit::toQColor(nClrText_), kit::toQColor(pane));
    field->moveCursor(QTextCursor::Start);
    // A field already closed (and waiting to be deleted) ends nothing.
    auto open = [this, field] { return oGet_ && oGet_->editor() == field; };
    field->onKey = [this, open](int key) {
        // Enter ends a single-line prompt; the word-wrapped ones take it as
        // a line break.
        const bool ends = key == Qt::Key_Escape || ((key == Qt::Key_Return || key == Qt::Key_Enter) && nAlignPro_ > 17);
        if (!ends || !open())
            return false;
        ProcesKey(key);
        return true;
    };
    field->onLeave = [this, open] {
        if (open())
            closePrompt(true, false);
    };

    gEditing = true;
    field->show();
    field->setFocus(Qt::OtherFocusReason);
}

void TCalendar::ProcesKey(int nKey)
{
    if (!oGet_)
        return;
    // Both keys end the editor and give the focus back to the calendar; only Enter stores the
    // text.
    if (nKey == Qt::Key_Return || nKey == Qt::Key_Enter) {
        nLastKey_ = nKey;
        closePrompt(true, true);
    } else if (nKey == Qt::Key_Escape) {
        nLastKey_ = nKey;
        closePrompt(false, true);
    }
}

void TCalendar::closePrompt(bool store, bool refocus)
{
    // oGet_ is cleared first: the refocus below makes the field lose the focus, and its onLeave
    // then finds no open editor and closes nothing a second time.
    kit::TMultiGet* get = std::exchange(oGet_, nullptr);
    if (!get)
        return;
    gEditing = false;
    auto* field = static_cast<PromptEdit*>(get->editor());
    if (store && editDay_ >= 1 && editDay_ <= kMaxDays) {
        // The blanks that padded the prompt go; line ends are kept as the
        // cells draw them.
        QString text = field ? field->toPlainText() : editText_;
        qsizetype n = text.size();
        // Trailing white space goes, trailing line breaks included; e.g. "Meet" and its 251
        // padding blanks become "Meet".
        while (n > 0 && text.at(n - 1).isSpace())
            --n;
        text.truncate(n);
        aPrompts_[editDay_ - 1] = text;
        // The canvas is repainted so the cell shows the new prompt.
        Build();
    }
    if (refocus)
        setFocus(Qt::OtherFocusReason);
    // The field owns its kit control: deleting it deletes both.
    if (field) {
        // Unnamed, so that the next editor's kit control finds its own field.
        field->setObjectName(QString());
        field->hide();
        // Deletion is deferred because closePrompt can run from inside the field's own key or
        // focus handler.
        field->deleteLater();
    } else {
        // Without a field the kit control is deleted on its own.
        get->deleteLater();
    }
    update();
}

} // namespace ui
