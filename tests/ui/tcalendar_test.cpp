// The month calendar: the date functions, the month layout for months that
// start on each weekday with weeks from Monday and from Sunday, the keys and
// clicks that choose a day (every point of the control lands on its day or
// on nothing), leap years, moving between months and years within 1 … 9999,
// the day colours, bitmaps and tooltips, the header's length, and the
// in-place editor of the day prompts.
#include "platform/kit/responder.h"
#include "ui/tcalendar.h"
#include "ui/tz8tip.h"

#include "qt_support.h"

#include "platform/kit/controls.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace ui;

namespace {

// NDAYSMONTH gives the length of the date's month and 0 for a null date. 1900 is divisible by 100
// but not by 400, so its February has 28 days, while 2000 is divisible by 400 and has 29. NS2DATE
// takes day, month and year and gives an invalid date for any triple that is not a real day in
// years 1 to 9999.
TEST(CalendarDates, DaysOfMonthAndDatesThatExist)
{
    EXPECT_EQ(NDAYSMONTH(QDate(2023, 2, 10)), 28);
    EXPECT_EQ(NDAYSMONTH(QDate(2024, 2, 1)), 29);
    EXPECT_EQ(NDAYSMONTH(QDate(1900, 2, 1)), 28);
    EXPECT_EQ(NDAYSMONTH(QDate(2000, 2, 1)), 29);
    EXPECT_EQ(NDAYSMONTH(QDate(2024, 4, 1)), 30);
    EXPECT_EQ(NDAYSMONTH(QDate(2024, 12, 1)), 31);
    EXPECT_EQ(NDAYSMONTH(QDate()), 0);

    EXPECT_EQ(NS2DATE(29, 2, 2024), QDate(2024, 2, 29));
    EXPECT_FALSE(NS2DATE(29, 2, 2023).isValid());
    EXPECT_FALSE(NS2DATE(31, 4, 2024).isValid());
    EXPECT_FALSE(NS2DATE(1, 13, 2024).isValid());
    EXPECT_FALSE(NS2DATE(1, 1, 0).isValid());
    EXPECT_FALSE(NS2DATE(1, 1, 10000).isValid());
    EXPECT_EQ(NS2DATE(31, 12, 9999), QDate(9999, 12, 31));
    EXPECT_EQ(NS2DATE(1, 1, 1), QDate(1, 1, 1));
}

// The rectangles are braced as top, left, bottom, right. LISCLIPPED is true only for an overlap:
// the second pair shares just the corner point 10,10 and does not count.
TEST(CalendarDates, GeometryAndTrigonometry)
{
    const kit::Rect a { 0, 0, 10, 10 };
    EXPECT_TRUE(LISCLIPPED(a, kit::Rect { 5, 5, 20, 20 }));
    EXPECT_FALSE(LISCLIPPED(a, kit::Rect { 10, 10, 20, 20 })); // touching is not inside
    // The first four values are the box around both rectangles: top min(0,5)=0, left min(0,-2)=-2,
    // bottom max(10,20)=20, right max(10,8)=10.
    EXPECT_EQ(AMASB(a, kit::Rect { 5, -2, 20, 8 }), (std::array<int, 6> { 0, -2, 20, 10, 5, 0 }));
    // SENO and COSENO take degrees: 210 gives -0.5 and 390 wraps to 30. A negative angle gives no
    // value.
    EXPECT_DOUBLE_EQ(*SENO(30), 0.5);
    EXPECT_DOUBLE_EQ(*SENO(210), -0.5);
    EXPECT_DOUBLE_EQ(*SENO(390), 0.5);
    EXPECT_DOUBLE_EQ(*COSENO(60), 0.5);
    EXPECT_DOUBLE_EQ(*COSENO(180), -1.0);
    // An exact 0.7071 for 45 degrees shows the result is rounded to four decimals (0.70710678
    // becomes 0.7071).
    EXPECT_DOUBLE_EQ(*SENO(45), 0.7071);
    EXPECT_FALSE(SENO(-1).has_value());
    // CHRCOUNT counts how often the first string occurs in the second: "a" occurs three times in
    // "banana".
    EXPECT_EQ(CHRCOUNT(QStringLiteral("a"), QStringLiteral("banana")), 3);
    EXPECT_EQ(CHRCOUNT(QStringLiteral("x"), QStringLiteral("banana")), 0);
}

// The host is shown and made the active window before any calendar exists, so that key clicks sent
// to the calendar are delivered to a focused widget.
class CalendarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = std::make_unique<QWidget>();
        host->resize(400, 300);
        host->show();
        QApplication::setActiveWindow(host.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    }

    // The default size is one pixel more than seven 40-pixel columns by seven 24-pixel rows. Tests
    // that build several calendars delete the previous one first, because `cal` holds only the
    // latest.
    TCalendar* make(const QDate& date, CalendarOptions o = {}, int w = 7 * 40 + 1, int h = 7 * 24 + 1)
    {
        // Each action run is recorded with its date and answers true. Tests read `actions` to tell
        // a key or click that acts from one that only moves the selection.
        o.bAction = [this](const QDate& d) {
            actions.append(d);
            return QVariant(true);
        };
        cal = new TCalendar(5, 5, w, h, host.get(), date, o);
        cal->show();
        cal->setFocus();
        return cal;
    }
    QPoint centreOf(int day) const
    {
        // GetCoors gives top then left for a cell. Adding half an item's width and height lands in
        // the middle of the cell. Days 0 and 32 give the cells just before day 1 and just after
        // day 31.
        const auto [top, left] = cal->GetCoors(cal->GetDayCell(day));
        return QPoint(left + cal->nWItem() / 2, top + cal->nHItem() / 2);
    }
    void click(const QPoint& p) { QTest::mouseClick(cal, Qt::LeftButton, Qt::NoModifier, p); }
    void key(Qt::Key k) { QTest::keyClick(cal, k); }

    kit::ScriptedResponder responder;
    std::unique_ptr<QWidget> host;
    TCalendar* cal = nullptr;
    QList<QDate> actions;
};

// March 2024 begins on a Friday. With weeks from Monday, Friday is column 5, and the seven header
// cells give nIni 12, so day 31 sits at 12+30=42. With weeks from Sunday, Friday is column 6,
// giving 13.
TEST_F(CalendarTest, March2024FromMondayAndFromSunday)
{
    CalendarOptions o;
    o.lHeader = true;
    make(QDate(2024, 3, 15), o);
    EXPECT_EQ(cal->nIni(), 12); // Friday, after the header row
    EXPECT_EQ(cal->GetDayCell(31), 42);
    EXPECT_EQ(cal->nDays(), 31);
    delete cal;
    o.lEurop = false;
    make(QDate(2024, 3, 15), o);
    EXPECT_EQ(cal->nIni(), 13);
    EXPECT_EQ(cal->aHeader().front(), QStringLiteral("Sunday"));
}

// Months of 2024 that begin on each weekday, Monday to Sunday.
const int kMonthsByFirstWeekday[] = { 1, 10, 5, 2, 3, 6, 9 };

// Two week starts, with and without a header, times seven months: 28 layouts, each built, checked
// and deleted in turn.
TEST_F(CalendarTest, KeysAndClicksLandOnTheRightDayWhateverTheFirstWeekday)
{
    for (bool europe : { true, false }) {
        for (bool header : { true, false }) {
            for (int month : kMonthsByFirstWeekday) {
                const QDate first(2024, month, 1);
                const std::string what = first.toString(QStringLiteral("yyyy-MM")).toStdString()
                    + (europe ? " Mon" : " Sun") + (header ? " header" : "");
                CalendarOptions o;
                o.lEurop = europe;
                o.lHeader = header;
                make(QDate(2024, month, 10), o);
                // dayOfWeek runs from 1 for Monday to 7 for Sunday, and %7+1 turns that into a
                // Sunday-first column. For September 2024, which starts on a Sunday, that is
                // column 1 from Sunday and column 7 from Monday.
                const int column = europe ? first.dayOfWeek() : first.dayOfWeek() % 7 + 1;
                EXPECT_EQ(cal->nIni(), column + (header ? 7 : 0)) << what;

                // Every day's cell, clicked in its middle, selects that day.
                for (int d = 1; d <= cal->nDays(); ++d) {
                    click(centreOf(d));
                    ASSERT_EQ(cal->nOption(), d) << what << " day " << d;
                    ASSERT_EQ(cal->dDate(), QDate(2024, month, d)) << what;
                    // The day's weekday is the cell's column.
                    const int dow = europe ? cal->dDate().dayOfWeek() : cal->dDate().dayOfWeek() % 7 + 1;
                    // A header adds exactly seven cells, so (cell-1)%7+1 is the column whether or
                    // not a header is present. Cell 12, for example, gives 11%7+1=5, a Friday from
                    // Monday.
                    ASSERT_EQ((cal->GetDayCell(d) - 1) % 7 + 1, dow) << what << " day " << d;
                }
                key(Qt::Key_Home);
                EXPECT_EQ(cal->nOption(), 1) << what;
                // Down and Up move by one week, 1 to 8 and 9 to 2. Right and Left move by one day.
                key(Qt::Key_Down);
                EXPECT_EQ(cal->nOption(), 8) << what;
                key(Qt::Key_Right);
                EXPECT_EQ(cal->nOption(), 9) << what;
                key(Qt::Key_Up);
                EXPECT_EQ(cal->nOption(), 2) << what;
                key(Qt::Key_Left);
                EXPECT_EQ(cal->nOption(), 1) << what;
                // Left on day 1 and Right on the last day leave the selection where it is.
                key(Qt::Key_Left); // never leaves the month
                EXPECT_EQ(cal->nOption(), 1) << what;
                key(Qt::Key_End);
                EXPECT_EQ(cal->nOption(), cal->nDays()) << what;
                key(Qt::Key_Right);
                EXPECT_EQ(cal->nOption(), cal->nDays()) << what;
                actions.clear();
                // With no edit key set, Return runs the action exactly once with the selected day,
                // here the last of the month.
                key(Qt::Key_Return);
                ASSERT_EQ(actions.size(), 1) << what;
                EXPECT_EQ(actions.front(), QDate(2024, month, cal->nDays())) << what;
                delete cal;
            }
        }
    }
}

// Moving past an end stops at that end rather than staying put. Up from day 1 gives 1, and Down
// from 28 would reach 35 but gives 30, the last day of April.
TEST_F(CalendarTest, UpAndDownStopAtTheEndsOfTheMonth)
{
    make(QDate(2024, 4, 5)); // 30 days
    key(Qt::Key_Up);
    EXPECT_EQ(cal->nOption(), 1);
    cal->SetOption(28);
    key(Qt::Key_Down);
    EXPECT_EQ(cal->nOption(), 30);
    EXPECT_TRUE(actions.isEmpty()); // moving runs no action
}

// 29 February has no counterpart in 2023, so ToYear refuses and keeps the date. After moving to
// the 28th the same call succeeds. IncDate with an empty date steps the calendar itself: twelve
// months on it shows February 2024 again, with 29 days.
TEST_F(CalendarTest, LeapYearsHaveTheirTwentyNinthOfFebruary)
{
    make(QDate(2024, 2, 10));
    key(Qt::Key_End);
    EXPECT_EQ(cal->dDate(), QDate(2024, 2, 29));
    click(centreOf(29));
    EXPECT_EQ(cal->nOption(), 29);
    // A year later the month has 28 days: the same date does not exist.
    EXPECT_FALSE(cal->ToYear(2023));
    EXPECT_EQ(cal->dDate(), QDate(2024, 2, 29));
    cal->SetOption(28);
    EXPECT_TRUE(cal->ToYear(2023));
    EXPECT_EQ(cal->nDays(), 28);
    key(Qt::Key_End);
    EXPECT_EQ(cal->dDate(), QDate(2023, 2, 28));
    EXPECT_EQ(cal->IncDate({}, 0, 12), QDate(2024, 2, 28));
    EXPECT_EQ(cal->nDays(), 29);
}

// The resize leaves 25 spare pixels right of the grid and 15 below it. Every listed point must
// leave day 15 selected. GetDay must report either no cell or a day outside 1 to 31.
TEST_F(CalendarTest, PointsOutsideTheMonthsDaysSelectNothing)
{
    CalendarOptions o;
    o.lHeader = true;
    // A size that is not a whole number of cells leaves spare pixels right
    // of and below the grid.
    make(QDate(2024, 3, 15), o, 7 * 40 + 1, 7 * 24 + 1);
    // The resize is handled before gridW and gridH are measured from the current item size.
    cal->resize(cal->width() + 25, cal->height() + 15);
    QApplication::processEvents();
    const int gridW = 7 * cal->nWItem();
    const int gridH = cal->nRows() * cal->nHItem();
    const QPoint misses[] = {
        QPoint(5, 5), // header cell
        centreOf(0), // the empty cell before day 1
        centreOf(32), // the empty cell after day 31
        QPoint(gridW + 2, centreOf(14).y()), // right of the grid, beside day 14
        QPoint(gridW, centreOf(14).y()), // the first pixel right of the grid
        QPoint(centreOf(31).x(), gridH + 3), // below the grid
        QPoint(cal->width() - 1, cal->height() - 1), // the last corner
    };
    for (const QPoint& p : misses) {
        click(p);
        EXPECT_EQ(cal->nOption(), 15) << p.x() << "," << p.y();
        const auto [day, cell] = cal->GetDay(p.y(), p.x());
        EXPECT_TRUE(cell == 0 || day < 1 || day > 31) << p.x() << "," << p.y();
    }
    // GetDay takes the row coordinate first. A point above the control and the first column past
    // the grid both give day 0 and cell 0.
    EXPECT_EQ(cal->GetDay(-1, 10), (std::array<int, 2> { 0, 0 }));
    EXPECT_EQ(cal->GetDay(10, gridW), (std::array<int, 2> { 0, 0 }));
}

// The lone click only selects day 20. The double click then runs the action with that day.
TEST_F(CalendarTest, DoubleClickRunsTheActionWithTheDayPressed)
{
    make(QDate(2024, 3, 15));
    // A double click: the first press selects the day, the second acts.
    click(centreOf(20));
    EXPECT_TRUE(actions.isEmpty());
    QTest::mouseDClick(cal, Qt::LeftButton, Qt::NoModifier, centreOf(20));
    ASSERT_FALSE(actions.isEmpty());
    EXPECT_EQ(actions.back(), QDate(2024, 3, 20));
}

// IncDate adds days, months and years, and cuts the day to the target month's length. 31 March
// plus one month gives 30 April, and 31 January 2024 gives 29 February. Minus 13 months from
// January 2024 is December 2022, and one year after 29 February 2024 is 28 February 2025.
TEST_F(CalendarTest, MovingBetweenMonthsStaysWithinTheYearsOneTo9999)
{
    make(QDate(2023, 3, 31));
    EXPECT_EQ(cal->IncDate({}, 0, 1), QDate(2023, 4, 30));
    EXPECT_EQ(cal->IncDate(QDate(2024, 1, 31), 0, 1), QDate(2024, 2, 29));
    EXPECT_EQ(cal->IncDate(QDate(2024, 1, 15), 0, -13), QDate(2022, 12, 15));
    EXPECT_EQ(cal->IncDate(QDate(2024, 1, 15), 3), QDate(2024, 1, 18));
    EXPECT_EQ(cal->IncDate(QDate(2024, 2, 29), 0, 0, 1), QDate(2025, 2, 28));

    // At 9999-12-31 every forward step returns the same date, and at 0001-01-01 every backward
    // step does, so the calendar never leaves 1 to 9999.
    cal->Change(QDate(9999, 12, 31), true);
    EXPECT_EQ(cal->IncDate({}, 1), QDate(9999, 12, 31));
    EXPECT_EQ(cal->IncDate({}, 0, 1), QDate(9999, 12, 31));
    EXPECT_EQ(cal->IncDate({}, 0, 0, 1), QDate(9999, 12, 31));
    EXPECT_FALSE(cal->ToYear(10000));
    cal->Change(QDate(1, 1, 1), true);
    EXPECT_EQ(cal->IncDate({}, -1), QDate(1, 1, 1));
    EXPECT_EQ(cal->IncDate({}, 0, -1), QDate(1, 1, 1));
    EXPECT_EQ(cal->dDate(), QDate(1, 1, 1));
    // ToMes keeps the day: 1 January becomes 1 February, but 31 March cannot become 31 April, so
    // the call fails and the date stays.
    EXPECT_TRUE(cal->ToMes(2));
    EXPECT_EQ(cal->dDate(), QDate(1, 2, 1));

    cal->Change(QDate(2024, 3, 31), true);
    EXPECT_FALSE(cal->ToMes(4));
    EXPECT_EQ(cal->dDate(), QDate(2024, 3, 31));

    // An impossible day, month and year: a warning and the month stays.
    cal->Set2Date(QDate(), 30, 2, 2024);
    ASSERT_EQ(responder.requests().size(), 1u);
    EXPECT_EQ(responder.requests()[0].text, QStringLiteral("Invalid Date"));
    EXPECT_EQ(cal->dDate(), QDate(2024, 3, 31));
    cal->Set2Date(QDate(), 1, 4, 2024);
    EXPECT_EQ(cal->dDate(), QDate(2024, 4, 1));
}

// With lClrSundays, GetTColor gives 0x0000FF for each Sunday of the shown month and 0 for other
// days. The red pixels counted below show that 0x0000FF paints red.
TEST_F(CalendarTest, DayColoursBelongToTheMonthAndSundaysAreRedInEveryMonth)
{
    CalendarOptions o;
    o.lClrSundays = true;
    make(QDate(2024, 3, 1), o);
    EXPECT_EQ(cal->GetTColor(3), 0x0000FFu); // 3 March 2024 is a Sunday
    EXPECT_EQ(cal->GetTColor(4), 0u);
    cal->SetClr2Day(4, 0x00FF00, 0x123456);
    EXPECT_EQ(cal->dayColours(4).pane, 0x123456u);
    // Day 40 is outside March and is ignored. The pane colour set for day 4 belongs to March only:
    // after ToMes(4), day 4 matches day 5.
    cal->SetClr2Day(40, 0x00FF00); // outside the month: ignored
    EXPECT_TRUE(cal->ToMes(4));
    EXPECT_EQ(cal->dayColours(4).pane, cal->dayColours(5).pane); // not carried to April
    EXPECT_EQ(cal->GetTColor(7), 0x0000FFu); // 7 April 2024, Sunday
    EXPECT_EQ(cal->GetTColor(3), 0u);

    // The canvas shows the Sunday's number in red.
    const kit::Rect r { cal->GetCoors(cal->GetDayCell(7))[0], cal->GetCoors(cal->GetDayCell(7))[1],
        cal->GetCoors(cal->GetDayCell(7))[0] + cal->nHItem(), cal->GetCoors(cal->GetDayCell(7))[1] + cal->nWItem() };
    // More than three strongly red, low-green pixels inside day 7's cell show that its number was
    // drawn in the Sunday colour.
    int red = 0;
    const QImage& canvas = cal->canvas();
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (canvas.pixelColor(x, y).red() > 200 && canvas.pixelColor(x, y).green() < 80)
                ++red;
    EXPECT_GT(red, 3);
}

TEST_F(CalendarTest, TheSelectedDayIsPaintedOverTheCanvas)
{
    make(QDate(2024, 3, 15));
    // grab renders the widget with the selection drawn over the canvas. The sample is taken 3
    // pixels inside the top-left corner of day 15, and the same point of day 16 must differ.
    const QImage shot = cal->grab().toImage();
    const QPoint p = centreOf(15) + QPoint(-cal->nWItem() / 2 + 3, -cal->nHItem() / 2 + 3);
    const QColor c = shot.pixelColor(p);
    // The light-blue gradient between 0xFCEBDC and 0xFCDBC2 (blue high).
    EXPECT_GE(c.blue(), 0xF0);
    EXPECT_LE(c.red(), 0xE0);
    const QColor other = shot.pixelColor(centreOf(16) + QPoint(-cal->nWItem() / 2 + 3, -cal->nHItem() / 2 + 3));
    EXPECT_NE(c, other);
}

// nChars is -1 when full day names fit. At 170 pixels per column, nine bold capitals fit, which
// covers the longest name, Wednesday. At 50 pixels names are cut to 3 characters, and at 12 pixels
// to 1. The ASSERTs check that the font's widths make these cuts possible.
TEST_F(CalendarTest, HeaderNamesAreCutToWhatFitsUnlessTheCallerGaveThem)
{
    CalendarOptions o;
    o.lHeader = true;
    make(QDate(2024, 3, 1), o, 7 * 170 + 1, 7 * 24 + 1);
    const QFontMetrics bold(kit::boldFont(kit::guiFont()));
    ASSERT_LE(bold.horizontalAdvance(QStringLiteral("MMMMMMMMM")), 170);
    ASSERT_GT(bold.horizontalAdvance(QStringLiteral("MMMMMMMMM")), 50);
    ASSERT_LE(bold.horizontalAdvance(QStringLiteral("MMM")), 50);
    ASSERT_GT(bold.horizontalAdvance(QStringLiteral("MMM")), 12);
    EXPECT_EQ(cal->nChars(), -1);
    delete cal;
    make(QDate(2024, 3, 1), o, 7 * 50 + 1, 7 * 24 + 1);
    EXPECT_EQ(cal->nChars(), 3);
    delete cal;
    make(QDate(2024, 3, 1), o, 7 * 12 + 1, 7 * 24 + 1);
    EXPECT_EQ(cal->nChars(), 1);
    delete cal;
    // Names given by the caller are never cut: nChars stays -1 even at 12 pixels, and the first
    // name is kept whole.
    o.aHeader = QStringList { QStringLiteral("Lunes largo"), QStringLiteral("M"), QStringLiteral("X"),
        QStringLiteral("J"), QStringLiteral("V"), QStringLiteral("S"), QStringLiteral("D") };
    make(QDate(2024, 3, 1), o, 7 * 12 + 1, 7 * 24 + 1);
    EXPECT_EQ(cal->nChars(), -1);
    EXPECT_EQ(cal->aHeader().front(), QStringLiteral("Lunes largo"));
}

TEST_F(CalendarTest, BitmapsAreRegisteredOnceAndKeptPerDayNumber)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("dot.bmp"));
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::white);
    img.setPixel(4, 4, qRgb(200, 0, 0));
    ASSERT_TRUE(img.save(file));
    make(QDate(2024, 3, 1));
    // Registering the same file twice returns the same index. A colour registered with the extra
    // flags likewise keeps its first index.
    const int n = cal->RegisBmp(file);
    EXPECT_EQ(cal->RegisBmp(file), n);
    cal->Set2Day(10, file, QStringLiteral("Cumpleaños"), QStringLiteral("Un día especial"));
    // Bitmaps and tooltips belong to the day number, not the date: day 10 keeps both after the
    // move to April. Add2Day appends a line after a CR LF.
    EXPECT_EQ(cal->GetValue(10), n);
    EXPECT_TRUE(cal->ToMes(4));
    EXPECT_EQ(cal->GetValue(10), n);
    EXPECT_EQ(cal->tooltip(10), QStringLiteral("Cumpleaños"));
    cal->Add2Day(10, QStringLiteral("Comida"));
    EXPECT_EQ(cal->tooltip(10), QStringLiteral("Cumpleaños\r\nComida"));
    EXPECT_EQ(cal->RegisColor(0x112233), cal->RegisColor(0x112233, false, true));
}

TEST_F(CalendarTest, ADayWithATooltipShowsItUnderThePointer)
{
    make(QDate(2024, 3, 1));
    cal->Set2Day(12, {}, QStringLiteral("Reunión"));
    QTest::mouseMove(cal, centreOf(12));
    // The tooltip is one object shared through TCalendar. It shows within a second of hovering
    // over a day with a tooltip and hides after moving to a day without one.
    ASSERT_NE(TCalendar::oToolTip(), nullptr);
    EXPECT_TRUE(testsupport::waitUntil([] { return TCalendar::oToolTip()->lVisible(); }, 1000));
    EXPECT_EQ(TCalendar::oToolTip()->cPrompt(), QStringLiteral("Reunión"));
    QTest::mouseMove(cal, centreOf(13));
    EXPECT_TRUE(testsupport::waitUntil([] { return !TCalendar::oToolTip()->lVisible(); }, 1000));
}

// ---- The in-place prompt editor ---------------------------------------------------

class PromptEditorTest : public CalendarTest {
protected:
    // Null while no editor is open, so tests can check both states through one call.
    QPlainTextEdit* field() const { return cal->oGet() ? cal->oGet()->editor() : nullptr; }
    kit::Rect cellOf(int day) const
    {
        const auto [top, left] = cal->GetCoors(cal->GetDayCell(day));
        // Right and bottom are the cell's last pixels, one less than top or left plus the item
        // size.
        return kit::Rect { top, left, top + cal->nHItem() - 1, left + cal->nWItem() - 1 };
    }
    QImage cellImage(int day) const
    {
        const kit::Rect r = cellOf(day);
        // A copy of one cell's pixels from the canvas, for comparing before and after a prompt
        // changes.
        return cal->canvas().copy(r.left, r.top, cal->nWItem(), cal->nHItem());
    }
};

// nEditKey 0 means no edit key. Return then acts on the 15th, and the double click acts on the
// 20th. No QPlainTextEdit is ever created.
TEST_F(PromptEditorTest, WithoutAnEditKeyEnterAndDoubleClickRunTheActionAndOpenNothing)
{
    make(QDate(2024, 3, 15));
    EXPECT_FALSE(cal->lDesignable());
    EXPECT_EQ(cal->nEditKey(), 0);
    key(Qt::Key_Return);
    click(centreOf(20));
    QTest::mouseDClick(cal, Qt::LeftButton, Qt::NoModifier, centreOf(20));
    EXPECT_EQ(cal->oGet(), nullptr);
    EXPECT_FALSE(TCalendar::lEditing());
    EXPECT_EQ(cal->findChild<QPlainTextEdit*>(), nullptr);
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions.front(), QDate(2024, 3, 15));
    EXPECT_EQ(actions.back(), QDate(2024, 3, 20));
}

TEST_F(PromptEditorTest, EnterDoubleClickAndTheEditKeyOpenItOverTheSelectedDay)
{
    CalendarOptions o;
    o.lHeader = true;
    o.nClrPane = 0xF0E0D0;
    o.aPrompts = QStringList { QString(), QStringLiteral("Hola") };
    struct Case {
        const char* how;
        int day;
    };
    // Each case builds its own calendar. An F2 edit key is set, and the editor is opened by
    // Return, by a click plus double click, or by F2 on the selected day.
    for (const Case c : { Case { "enter", 2 }, Case { "double click", 23 }, Case { "F2", 9 } }) {
        make(QDate(2024, 3, 2), o);
        cal->setEditKey(Qt::Key_F2);
        if (std::string(c.how) == "double click") {
            click(centreOf(c.day));
            QTest::mouseDClick(cal, Qt::LeftButton, Qt::NoModifier, centreOf(c.day));
        } else {
            cal->SetOption(c.day);
            key(std::string(c.how) == "enter" ? Qt::Key_Return : Qt::Key_F2);
        }
        ASSERT_NE(field(), nullptr) << c.how;
        EXPECT_TRUE(TCalendar::lEditing()) << c.how;
        EXPECT_TRUE(actions.isEmpty()) << c.how; // the editor takes the place of the action
        const kit::Rect r = cellOf(c.day);
        // The editor sits one pixel inside each side of the cell.
        EXPECT_EQ(field()->geometry(), QRect(QPoint(r.left + 1, r.top + 1), QPoint(r.right - 1, r.bottom - 1)))
            << c.how;
        EXPECT_TRUE(field()->isVisible()) << c.how;
        EXPECT_TRUE(field()->hasFocus()) << c.how;
        EXPECT_EQ(field()->font().pixelSize(), 9) << c.how;
        // The editor's base is the pane colour minus 200: 0xF0E0D0 - 200 = 0xF0E008.
        EXPECT_EQ(field()->palette().color(QPalette::Base), kit::toQColor(0xF0E0D0 - 200)) << c.how;
        // The editor starts with the day's prompt padded with spaces to 255 characters.
        const QString expected = cal->prompt(c.day).leftJustified(255, u' ');
        EXPECT_EQ(field()->toPlainText(), expected) << c.how;
        // Deleting the calendar with an editor still open clears the editing state.
        delete cal; // an open editor goes with its calendar
        EXPECT_FALSE(TCalendar::lEditing()) << c.how;
    }
}

TEST_F(PromptEditorTest, TypingAndLeavingStoresThePromptAndRepaintsTheCell)
{
    CalendarOptions o;
    o.aPrompts = QStringList { QStringLiteral("Hola") };
    o.cAlignPro = QStringLiteral("MULTILINE");
    make(QDate(2024, 3, 15), o);
    cal->setEditKey(Qt::Key_F2);
    const QImage before = cellImage(20);

    // Left by a click on another day: the text is kept, trailing blanks cut.
    click(centreOf(20));
    key(Qt::Key_Return);
    ASSERT_NE(field(), nullptr);
    QTest::keyClicks(field(), QStringLiteral("Cena"));
    // With MULTILINE, Return inserts a line break instead of ending the edit.
    QTest::keyClick(field(), Qt::Key_Return); // a line break in a word-wrapped prompt
    EXPECT_NE(field(), nullptr);
    QTest::keyClicks(field(), QStringLiteral("a las 9   "));
    // A click on another day closes the editor. It stores the text with trailing blanks cut,
    // selects the clicked day and repaints cell 20.
    click(centreOf(3));
    EXPECT_EQ(cal->oGet(), nullptr);
    EXPECT_FALSE(TCalendar::lEditing());
    EXPECT_EQ(cal->prompt(20), QStringLiteral("Cena\na las 9"));
    EXPECT_EQ(cal->nOption(), 3);
    EXPECT_NE(cellImage(20), before); // the canvas was painted again with it

    // Left by Tab: typing goes in front of the prompt there was.
    cal->SetOption(1);
    key(Qt::Key_F2);
    ASSERT_NE(field(), nullptr);
    // A new field of its own, not the one just closed.
    EXPECT_TRUE(field()->isVisible());
    EXPECT_TRUE(field()->hasFocus());
    // Only one child carries the name id1, so the editor closed before has not lingered beside the
    // new one.
    EXPECT_EQ(cal->findChildren<QPlainTextEdit*>(QStringLiteral("id1")).size(), 1);
    // The cursor starts before the existing text, so "¡" lands in front of "Hola". Tab stores the
    // result and closes the editor.
    QTest::keyClicks(field(), QStringLiteral("¡"));
    QTest::keyClick(field(), Qt::Key_Tab);
    EXPECT_EQ(cal->oGet(), nullptr);
    EXPECT_EQ(cal->prompt(1), QStringLiteral("¡Hola"));

    // Emptied: the day has no prompt any more.
    key(Qt::Key_F2);
    ASSERT_NE(field(), nullptr);
    // Deleting all the text and moving focus back to the calendar stores an empty prompt for day
    // 1.
    field()->selectAll();
    QTest::keyClick(field(), Qt::Key_Delete);
    cal->setFocus();
    EXPECT_EQ(cal->oGet(), nullptr);
    EXPECT_EQ(cal->prompt(1), QString());
}

TEST_F(PromptEditorTest, EscDropsTheTextAndEnterEndsASingleLinePromptInsideADialog)
{
    // Enter and Esc in the editor end the editor, never the dialog around it.
    QDialog dialog(host.get());
    auto* ok = new QPushButton(QStringLiteral("Aceptar"), &dialog);
    ok->setDefault(true);
    ok->setGeometry(300, 10, 80, 24);
    int accepted = 0, rejected = 0;
    QObject::connect(&dialog, &QDialog::accepted, [&] { ++accepted; });
    QObject::connect(&dialog, &QDialog::rejected, [&] { ++rejected; });
    CalendarOptions o;
    o.aPrompts = QStringList { QStringLiteral("Uno"), QStringLiteral("Dos") };
    // The calendar is a child of a dialog with a default button. Zero accepted and rejected counts
    // later prove that Return and Esc stopped at the editor.
    cal = new TCalendar(5, 5, 7 * 40 + 1, 6 * 30 + 1, &dialog, QDate(2024, 3, 1), o);
    cal->setEditKey(Qt::Key_F2);
    dialog.resize(400, 220);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    cal->setFocus();

    key(Qt::Key_Return);
    ASSERT_NE(field(), nullptr);
    QTest::keyClicks(field(), QStringLiteral("Nada"));
    // Esc closes the editor without storing "Nada". It records Escape as the last key and gives
    // focus back to the calendar.
    QTest::keyClick(field(), Qt::Key_Escape);
    EXPECT_EQ(cal->oGet(), nullptr);
    EXPECT_EQ(cal->nLastKey(), int(Qt::Key_Escape));
    EXPECT_EQ(cal->prompt(1), QStringLiteral("Uno"));
    EXPECT_TRUE(cal->hasFocus());

    cal->SetOption(2);
    key(Qt::Key_Return);
    ASSERT_NE(field(), nullptr);
    QTest::keyClicks(field(), QStringLiteral("Y "));
    // Without MULTILINE, Return ends the edit and stores the typed text in front of the old
    // prompt: "Y " + "Dos".
    QTest::keyClick(field(), Qt::Key_Return); // BOTTOM_LEFT: one line, Enter ends it
    EXPECT_EQ(cal->oGet(), nullptr);
    EXPECT_EQ(cal->nLastKey(), int(Qt::Key_Return));
    EXPECT_EQ(cal->prompt(2), QStringLiteral("Y Dos"));
    EXPECT_TRUE(cal->hasFocus());

    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(accepted, 0);
    EXPECT_EQ(rejected, 0);

    // ProcesKey with any other key, or with no editor open, changes nothing.
    key(Qt::Key_Return);
    ASSERT_NE(field(), nullptr);
    // ProcesKey with A leaves the editor open, and Escape closes it. Return with no editor open
    // leaves day 2's prompt unchanged.
    cal->ProcesKey(Qt::Key_A);
    EXPECT_NE(cal->oGet(), nullptr);
    cal->ProcesKey(Qt::Key_Escape);
    EXPECT_EQ(cal->oGet(), nullptr);
    cal->ProcesKey(Qt::Key_Return);
    EXPECT_EQ(cal->prompt(2), QStringLiteral("Y Dos"));
    delete cal;
}

} // namespace
