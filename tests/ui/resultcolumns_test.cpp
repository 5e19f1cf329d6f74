// A results list's columns: made wide enough for the longest text and the
// header, kept as they were made where they fit, narrowed (not below their
// texts) where together they would not fit, and scrolled sideways only when
// the texts alone do not fit; a grid over anything but rows in memory is
// left alone by the results' fitting, and a list that never scrolls
// sideways is narrowed into its room.
#include "ui/resultcolumns.h"

#include "platform/kit/xbrowse.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(ResultColumns, EachColumnTakesItsLongestTextAndTheListScrolls)
{
    kit::TXBrowse grid;
    grid.resize(300, 200);
    const QString longName = u"Editorial de Nombre Muy Largo y Completo, S. A."_s;
    const int widths[] = { 200, 40, 40 };
    const QString headers[] = { u"Colección de libros"_s, u"Materia"_s, u"Editorial"_s };
    for (int i = 0; i < 3; ++i) {
        kit::XbColumn c;
        c.header = headers[i];
        c.width = widths[i];
        c.field = QString::number(i + 1);
        grid.addColumn(c);
    }
    kit::XbColumn hidden;
    hidden.field = u"4"_s;
    grid.setColumnHidden(grid.addColumn(hidden), true);
    const int hiddenWidth = grid.columnWidth(4);
    grid.setArray({ { u"Grandes"_s, u"Historia"_s, u"Sol"_s, 7 }, { u"Otra"_s, u"Arte"_s, longName, 9 } });
    grid.show();

    ui::fitResultsColumns(&grid);
    const QFontMetrics fm(grid.view()->font());
    // The long name alone is wider than the room: the first column gives up
    // what its texts do not need, and the list scrolls.
    EXPECT_LT(grid.columnWidth(1), 200);
    EXPECT_GT(grid.columnWidth(1), fm.horizontalAdvance(u"Colección de libros"_s));
    EXPECT_GE(grid.columnWidth(2), fm.horizontalAdvance(u"Historia"_s));
    EXPECT_GT(grid.columnWidth(3), fm.horizontalAdvance(longName));
    EXPECT_EQ(grid.columnWidth(4), hiddenWidth);
    EXPECT_EQ(grid.view()->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

// Short texts in columns made wider than the list: they are narrowed into
// its room, the wider ones more, and no scroll bar is offered; in a list with
// room to spare they stay as they were made.
TEST(ResultColumns, ColumnsMadeWiderThanTheListAreNarrowedIntoIt)
{
    for (const int listWidth : { 300, 900 }) {
        SCOPED_TRACE(listWidth);
        kit::TXBrowse grid;
        grid.resize(listWidth, 200);
        const int widths[] = { 260, 160, 160 };
        for (int i = 0; i < 3; ++i) {
            kit::XbColumn c;
            c.header = u"Col"_s;
            c.width = widths[i];
            c.field = QString::number(i + 1);
            grid.addColumn(c);
        }
        grid.setArray({ { u"Sol"_s, u"Mar"_s, u"Río"_s, 1 } });
        grid.show();
        ui::fitResultsColumns(&grid);
        const int total = grid.columnWidth(1) + grid.columnWidth(2) + grid.columnWidth(3);
        EXPECT_LE(total, ui::columnRoom(&grid));
        EXPECT_EQ(grid.view()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        if (listWidth > 700) {
            EXPECT_EQ(grid.columnWidth(1), 260);
            EXPECT_EQ(grid.columnWidth(3), 160);
        } else {
            EXPECT_GT(grid.columnWidth(1), grid.columnWidth(2));
        }
    }
}

TEST(ResultColumns, AListThatNeverScrollsSidewaysIsNarrowedIntoItsRoom)
{
    kit::TXBrowse grid;
    grid.resize(250, 200);
    for (const int width : { 70, 175, 120 }) {
        kit::XbColumn c;
        c.header = u"Título"_s;
        c.width = width;
        grid.addColumn(c);
    }
    grid.setHorizontalScrollBar(false);
    grid.show();
    ui::fitColumnsToRoom(&grid);
    EXPECT_LE(grid.columnWidth(1) + grid.columnWidth(2) + grid.columnWidth(3), ui::columnRoom(&grid));
    const QFontMetrics header(grid.view()->horizontalHeader()->font());
    EXPECT_GE(grid.columnWidth(1), header.horizontalAdvance(u"Título"_s));
}

TEST(ResultColumns, AGridWithoutRowsInMemoryIsLeftAlone)
{
    kit::TXBrowse grid;
    kit::XbColumn c;
    c.header = u"Una cabecera bastante larga"_s;
    c.width = 30;
    grid.addColumn(c);
    grid.setHorizontalScrollBar(false);
    ui::fitResultsColumns(&grid);
    ui::fitResultsColumns(nullptr);
    EXPECT_EQ(grid.columnWidth(1), 30);
    EXPECT_EQ(grid.view()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

} // namespace
