// A results list's columns: made wide enough for the longest text and the
// header, never narrower than they were made, and scrolled sideways when
// they do not fit; a grid over anything but rows in memory is left alone.
#include "ui/resultcolumns.h"

#include "platform/kit/xbrowse.h"

#include <QFontMetrics>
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
    EXPECT_EQ(grid.columnWidth(1), 200); // its texts fit: as it was made
    EXPECT_GE(grid.columnWidth(2), fm.horizontalAdvance(u"Historia"_s));
    EXPECT_GT(grid.columnWidth(3), fm.horizontalAdvance(longName));
    EXPECT_EQ(grid.columnWidth(4), hiddenWidth);
    EXPECT_EQ(grid.view()->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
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
