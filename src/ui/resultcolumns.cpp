#include "ui/resultcolumns.h"

#include "platform/kit/xbrowse.h"
#include "platform/kit/xbrowse_source.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace ui {

namespace {

// Room for the cell's margins and the divider on either side of the text.
constexpr int kPadding = 16;

int headerWidth(const kit::TXBrowse* grid, int n)
{
    const QFontMetrics header(grid->view()->horizontalHeader()->font());
    return header.horizontalAdvance(grid->column(n).header) + kPadding;
}

// Brings `widths` (each at least its `floor`) down to `room` together,
// taking from each column in proportion to what it has above its floor.
// When the floors alone exceed the room, every column keeps its floor.
void narrowTo(std::vector<int>& widths, const std::vector<int>& floors, int room)
{
    int total = 0;
    int spare = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        total += widths[i];
        spare += widths[i] - floors[i];
    }
    const int excess = total - room;
    if (excess <= 0 || spare <= 0)
        return;
    if (excess >= spare) {
        widths = floors;
        return;
    }
    // Taken in whole pixels; what rounding leaves over comes off the widest.
    int taken = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        const int cut = static_cast<int>(static_cast<long long>(widths[i] - floors[i]) * excess / spare);
        widths[i] -= cut;
        taken += cut;
    }
    while (taken < excess) {
        size_t widest = 0;
        for (size_t i = 1; i < widths.size(); ++i)
            if (widths[i] - floors[i] > widths[widest] - floors[widest])
                widest = i;
        if (widths[widest] <= floors[widest])
            break;
        --widths[widest];
        ++taken;
    }
}

void fit(kit::TXBrowse* grid, kit::ArrayRowSource* rows)
{
    const QFontMetrics cell(grid->view()->font());
    std::vector<int> columns;
    std::vector<int> widths;
    std::vector<int> floors;
    int needed = 0;
    for (int n = 1; n <= grid->columnCount(); ++n) {
        if (grid->isColumnHidden(n))
            continue;
        int floor = headerWidth(grid, n);
        if (rows) {
            const int field = rows->fieldIndex(grid->column(n).field);
            if (field >= 0)
                for (const QVariantList& row : rows->rows())
                    floor = std::max(floor, cell.horizontalAdvance(row.value(field).toString().trimmed()) + kPadding);
        }
        columns.push_back(n);
        floors.push_back(floor);
        widths.push_back(std::max(floor, grid->columnWidth(n)));
        needed += floor;
    }
    narrowTo(widths, floors, columnRoom(grid));
    for (size_t i = 0; i < columns.size(); ++i)
        if (widths[i] != grid->columnWidth(columns[i]))
            grid->setColumnWidth(columns[i], widths[i]);
    if (rows)
        grid->setHorizontalScrollBar(needed > columnRoom(grid));
}

// The room is known once the grid is on screen: a grid of a dialog still
// being built is fitted as soon as it shows (its dialog's layout has placed
// it by then), once.
class FitWhenShown : public QObject {
public:
    FitWhenShown(kit::TXBrowse* grid, bool results)
        : QObject(grid)
        , results_(results)
    {
        grid->installEventFilter(this);
    }

    static void fitNow(kit::TXBrowse* grid, bool results)
    {
        fit(grid, results ? dynamic_cast<kit::ArrayRowSource*>(grid->source()) : nullptr);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* grid = static_cast<kit::TXBrowse*>(watched);
            grid->removeEventFilter(this);
            const QPointer<kit::TXBrowse> shown(grid);
            const bool results = results_;
            fitNow(grid, results);
            // Again after the show has run its course, should the view's
            // size have changed with it.
            QTimer::singleShot(0, grid, [shown, results] {
                if (shown)
                    fitNow(shown, results);
            });
            deleteLater();
        }
        return false;
    }

private:
    bool results_;
};

void whenLaidOut(kit::TXBrowse* grid, bool results)
{
    if (grid->isVisible())
        FitWhenShown::fitNow(grid, results);
    else
        new FitWhenShown(grid, results);
}

} // namespace

int columnRoom(const kit::TXBrowse* grid)
{
    const QTableView* view = grid->view();
    int room = view->viewport()->width();
    // The viewport is what the row selector and the grid's own scroll bar
    // leave; room for that bar is counted out even while it is hidden.
    if (!grid->scrollBar() || grid->scrollBar()->isHidden())
        room -= grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
    return std::max(0, room);
}

void fitResultsColumns(kit::TXBrowse* grid)
{
    if (grid && dynamic_cast<kit::ArrayRowSource*>(grid->source()))
        whenLaidOut(grid, true);
}

void fitColumnsToRoom(kit::TXBrowse* grid)
{
    if (grid)
        whenLaidOut(grid, false);
}

} // namespace ui
