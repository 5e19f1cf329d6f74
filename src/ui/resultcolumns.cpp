#include "ui/resultcolumns.h"

#include "platform/kit/xbrowse.h"
#include "platform/kit/xbrowse_source.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>

namespace ui {

void fitResultsColumns(kit::TXBrowse* grid)
{
    auto* rows = grid ? dynamic_cast<kit::ArrayRowSource*>(grid->source()) : nullptr;
    if (!rows)
        return;
    // Room for the cell's margins and the divider on either side of the text.
    constexpr int kPadding = 16;
    const QFontMetrics cell(grid->view()->font());
    const QFontMetrics header(grid->view()->horizontalHeader()->font());
    for (int n = 1; n <= grid->columnCount(); ++n) {
        if (grid->isColumnHidden(n))
            continue;
        const kit::XbColumn& column = grid->column(n);
        int width = header.horizontalAdvance(column.header) + kPadding;
        const int field = rows->fieldIndex(column.field);
        if (field >= 0)
            for (const QVariantList& row : rows->rows())
                width = std::max(width, cell.horizontalAdvance(row.value(field).toString().trimmed()) + kPadding);
        if (width > grid->columnWidth(n))
            grid->setColumnWidth(n, width);
    }
    grid->setHorizontalScrollBar(true);
}

} // namespace ui
