// The month calendar control (`TCalendar`): one month as a grid of 7
// columns and 6 week rows, with an optional first row of day names; the user
// picks a day with the mouse or the keyboard, and the chosen day is the
// control's date. Each day can carry its own colours, a small bitmap, a
// short text drawn in its cell, a tooltip text and a message-bar text. The
// control paints its cells into a memory canvas (TZ8Bitmap) and copies it to
// the screen; the selected day is painted on top with a light-blue gradient
// and a rounded frame.
//
// Cells are numbered 1 … 49 row by row, 7 to a row, from the top left; with
// the header row, cells 1 … 7 are the header. Day d lies in cell nIni + d − 1.
// Every point of the control maps to one cell of the grid or to none, and
// only the cells of the month's days select anything: a click in the spare
// pixels right of or below the grid, on a header or on an empty cell does
// nothing. No date outside the years 1 … 9999 is ever made.
//
// With an edit key set, Enter or a double click opens a small multi-line
// editor over the selected day's cell with the day's prompt; leaving it (a
// click elsewhere, Tab, or Enter for a single-line prompt) keeps the text as
// the prompt, Esc drops it. Without an edit key (the default) it never opens.
//
// The same module holds the date and geometry functions of the calendar
// (NDAYSMONTH, NS2DATE and the others at the end).
//
// Thread-safety: GUI thread only.
#pragma once

#include "platform/kit/draw.h"
#include "ui/tz8bitmap.h"

#include <QDate>
#include <QFont>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kit {
class TMultiGet;
}

namespace ui {

class TZ8Tip;

// The construction arguments after the date, with their defaults.
struct CalendarOptions {
    std::optional<QFont> oFont; // none: the control makes its own
    kit::Colour nClrText = kit::kBlack;
    kit::Colour nClrPane = 0xFEFFFF;
    kit::Colour nClrLines = 0xC0C0C0;
    kit::Colour nClrTOption = 0x00FFFF; // yellow
    std::optional<kit::Colour> nClrPOption; // none: the active-caption colour
    std::function<QVariant(const QDate&)> bAction; // Enter and double click
    bool lBorder = true;
    bool lBold = false;
    bool lEurop = true; // weeks from Monday
    bool lGrid = false;
    QString cAlign = QStringLiteral("CENTER");
    bool lHeader = false;
    QStringList aHeader; // empty: the built-in names
    kit::Colour nClrPHeader = 0x808080;
    kit::Colour nClrTHeader = 0xFFFFFF;
    bool lClrSundays = false;
    QStringList aPrompts; // up to 31 texts drawn in the cells
    std::function<QVariant(int, const QDate&)> bChange; // after a selection without the action
    QString cAlignBmp = QStringLiteral("BOTTOM_RIGHT");
    QString cAlignPro = QStringLiteral("BOTTOM_LEFT");
};

// One day's colours.
struct DayColours {
    kit::Colour text;
    kit::Colour pane;
};

class TCalendar : public QWidget {
    Q_OBJECT
public:
    // `New`: a control made by code at (nTop, nLeft) of nWidth x nHeight.
    TCalendar(int nTop, int nLeft, int nWidth, int nHeight, QWidget* oWnd, const QDate& dDate = {},
        const CalendarOptions& options = {});
    // `Redefine`: takes the place of the widget "id<nId>" of a dialog
    // template (same geometry, same name). A template without it is
    // reported as an unexpected error and the calendar is built, hidden, on
    // a stand-in (kit::requirePlaceholder): never nullptr.
    static TCalendar* Redefine(QWidget* oWnd, int nId, const QDate& dDate = {}, const CalendarOptions& options = {});
    ~TCalendar() override;

    // ---- Date and month --------------------------------------------------------
    QDate dDate() const { return dDate_; }
    int nOption() const { return nOption_; }
    int nDays() const { return nDays_; }
    int nIni() const { return nIni_; }
    int nRows() const { return nRows_; }
    static constexpr int nCols = 7;
    int nHItem() const { return nHItem_; }
    int nWItem() const { return nWItem_; }
    int nChars() const { return nChars_; }
    const QStringList& aHeader() const { return aHeader_; }
    bool lEurop() const { return lEurop_; }

    // Shows the month of dDate (empty: the current date) with dDate's day
    // selected; the canvas is rebuilt when the month changes.
    void Change(const QDate& dDate = {}, bool lPaint = false);
    // dDate becomes the selected day of the shown month.
    QDate CurrentDay();
    // Shows dDate, or the date of nDay-nMonth-nYear when dDate is empty;
    // "Invalid Date" and no change when that date does not exist.
    void Set2Date(const QDate& dDate, int nDay = 0, int nMonth = 0, int nYear = 0);
    // Moves the date by days, else months, else years (the day lowered until
    // it exists in the target month) and shows it; returns the new date.
    // A move past the years 1 … 9999 changes nothing.
    QDate IncDate(const QDate& dDate = {}, int nDays = 0, int nMonths = 0, int nYears = 0);
    // Same day and year in another month; false when that date does not exist.
    bool ToMes(int nMonth);
    // Same day and month in another year; false when that date does not exist.
    bool ToYear(int nYear);

    // Selects a day of the shown month; with lAction runs the action with the
    // date, else the change action. Returns what the action returned.
    QVariant SetOption(int nDay, bool lAction = false);

    // ---- Cells -------------------------------------------------------------
    int GetCellDay(int nCell) const { return nCell - nIni_ + 1; }
    int GetDayCell(int nDay) const { return nIni_ + nDay - 1; }
    // {top, left} of a cell in pixels.
    std::array<int, 2> GetCoors(int nCell) const;
    // {day, cell} under a point; {0, 0} for a point outside the grid. The day
    // is a day of the month only when it lies in 1 … nDays.
    std::array<int, 2> GetDay(int nRow, int nCol) const;
    int GetOption(int nRow, int nCol) const { return (nRow - 1) * nCols + nCol; }
    // The weekday counted from Monday (1) for one counted from Sunday (1).
    static int SpDow(int nDow) { return nDow == 1 ? 7 : nDow - 1; }

    // ---- Days --------------------------------------------------------------
    DayColours dayColours(int nDay) const;
    kit::Colour GetTColor(int nDay) const { return dayColours(nDay).text; }
    int GetPColor(int nDay);
    // The day's bitmap number (0: none), kept per day number across months.
    int GetValue(int nDay) const;
    void SetValue(int nDay, int nValue);
    void Set2Day(int nDay, const QString& cBitmap = {}, const QString& cToolTip = {}, const QString& cMsg = {});
    void Add2Day(int nDay, const QString& cText, bool lNewLine = true);
    void SetClr2Day(int nDay, std::optional<kit::Colour> nClrText, std::optional<kit::Colour> nClrPane = {});
    void SetSundays(std::optional<kit::Colour> nClrText, std::optional<kit::Colour> nClrPane = {});
    QString tooltip(int nDay) const;
    QString message(int nDay) const;

    // The registered day bitmaps (shared by all calendars); the number of
    // an existing registration for the same file name.
    int RegisBmp(const QString& cBitmap);
    // The colour cache: the entry number of a colour, with at most one brush
    // and one pen made per colour.
    int RegisColor(kit::Colour nColor, bool lBrush = true, bool lPen = false);
    struct ColourEntry {
        kit::Colour colour;
        bool brush = false;
        bool pen = false;
    };
    const std::vector<ColourEntry>& aColors() const { return aColors_; }

    // Day tooltips for every calendar (the right-click menu switches them).
    static bool lTooltips();
    static TZ8Tip* oToolTip();

    // ---- Day prompts and their in-place editor -------------------------------
    // The short text drawn in a day's cell; empty for none.
    QString prompt(int nDay) const;
    // The edit key (a Qt::Key value, 0 = none, the default). While it is set,
    // Enter, a double click on a day or the key itself opens the prompt
    // editor over the selected day instead of running the action.
    int nEditKey() const { return nEditKey_; }
    void setEditKey(int nKey) { nEditKey_ = nKey; }
    // Design mode, which opens the editor the same way while the Scroll Lock
    // toggle is on; always false.
    bool lDesignable() const { return lDesignable_; }
    // True while a calendar's prompt editor is open (one for all calendars).
    static bool lEditing();
    // The open prompt editor, nullptr while there is none.
    kit::TMultiGet* oGet() const { return oGet_; }
    // Ends the open editor for Enter (the text is kept as the day's prompt)
    // or Esc (the prompt stays as it was); the key becomes the last key.
    // Other keys, or no open editor, change nothing.
    void ProcesKey(int nKey);
    // The key that last ended the prompt editor (a Qt::Key value), 0 before.
    int nLastKey() const { return nLastKey_; }

    // ---- Set-up and painting ---------------------------------------------
    // The font of the day numbers; the canvas is painted again.
    void SetFont(const QFont& font);
    // Recomputes the cell size; without lCenter the control is resized to a
    // whole number of cells (plus one pixel for the closing lines).
    void Adjust(bool lCenter = false);
    // Paints every cell into a new canvas.
    void Build();
    const QImage& canvas() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void construct(const QDate& dDate, const CalendarOptions& o);
    void Default();
    void computeCells();
    void headerLength();
    void PaintItem(int nCell, kit::Dc& dc, bool lSelected);
    void rebuildDayColours();
    void setMessage(const QString& text);
    kit::Rect cellRect(int nCell) const;
    bool promptEditing() const;
    void editPrompt();
    void closePrompt(bool store, bool refocus);

    QDate dDate_;
    int nOption_ = 1;
    int nDays_ = 0;
    int nIni_ = 1;
    int nRows_ = 6;
    int nHItem_ = 1;
    int nWItem_ = 1;
    int nChars_ = -1;
    int nOldOption_ = 0;
    int lastMoveCell_ = 0;
    bool lBorder_ = true;
    bool lBold_ = false;
    bool lEurop_ = true;
    bool lGrid_ = false;
    bool lHeader_ = false;
    bool lHdrOwn_ = false;
    bool lClrSundays_ = false;
    bool lKillFont_ = false;
    bool lChange_ = true;
    bool setUp_ = false;
    unsigned nAjuste_ = 37;
    unsigned nAlignPro_ = 40;
    QString cAlignBmp_;
    QStringList aHeader_;
    QStringList aPrompts_;
    QStringList acTooltips_;
    QStringList acMsg_;
    QString cInfo_;
    std::vector<DayColours> aClrDays_;
    std::vector<ColourEntry> aColors_;
    kit::Colour nClrText_;
    kit::Colour nClrPane_;
    kit::Colour nClrP_;
    kit::Colour nClrT_;
    kit::Colour nClrLines_;
    kit::Colour nClrPHeader_;
    kit::Colour nClrTHeader_;
    kit::Colour nClrPOption_;
    kit::Colour nClrTOption_;
    kit::Colour nClrPNoOp_;
    kit::Colour nClrTNoOp_;
    QFont oFont_;
    QFont oFont2_;
    QFont oSmallFont_;
    std::function<QVariant(const QDate&)> bAction_;
    std::function<QVariant(int, const QDate&)> bChange_;
    std::unique_ptr<TZ8Bitmap> oCanvas_;
    bool lDesignable_ = false;
    int nEditKey_ = 0;
    int nLastKey_ = 0;
    kit::TMultiGet* oGet_ = nullptr;
    int editDay_ = 0; // the day whose prompt the open editor holds
    QString editText_; // the editor's text, kept by its binding
};

// ---- Date and geometry functions ---------------------------------------------

// Days of the date's month (February 29 in leap years); 0 for an empty date.
int NDAYSMONTH(const QDate& dDate);
// The date nDay-nMonth-nYear, or an empty date when it does not exist or its
// year lies outside 1 … 9999.
QDate NS2DATE(int nDay, int nMonth, int nYear);
// True when a corner of aRect2 lies strictly inside aRect1.
bool LISCLIPPED(const kit::Rect& aRect1, const kit::Rect& aRect2);
// {smaller top, smaller left, larger bottom, larger right, larger top, larger left}.
std::array<int, 6> AMASB(const kit::Rect& aRect1, const kit::Rect& aRect2);
// Sine and cosine of whole degrees from a four-decimal table; nothing for an
// angle below 0 (angles above 360 are taken modulo 360).
std::optional<double> SENO(int nDegrees);
std::optional<double> COSENO(int nDegrees);
// How often cChar occurs in cText (for a longer cChar: the length removed).
int CHRCOUNT(const QString& cChar, const QString& cText);

} // namespace ui
