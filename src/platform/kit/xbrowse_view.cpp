// The grid's model, view, header, record selector and cell painter.
#include "platform/kit/xbrowse_view.h"

#include "platform/kit/bitmaps.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>

namespace kit {

namespace {

// Colours of the current row: a pale blue band with a darker outline while
// the grid has the focus, a grey one without it.
const QColor kCurrentTop(220, 235, 252);
const QColor kCurrentBottom(193, 219, 252);
const QColor kCurrentOutline(125, 162, 206);
const QColor kCurrentInner(235, 244, 253);
const QColor kIdleTop(236, 238, 242);
const QColor kIdleBottom(222, 225, 231);
const QColor kHeaderTop(255, 255, 255);
const QColor kHeaderBottom(232, 237, 244);
const QColor kHeaderLine(190, 200, 214);

QColor lineColour(int style)
{
    // NoLine and any unknown style give an invalid colour; the painters check for NoLine before
    // they ask for a pen.
    switch (style) {
    case XbLook::DarkLine:
        return QColor(64, 64, 64);
    case XbLook::GreyLine:
    case XbLook::DottedLine:
        return QColor(160, 160, 160);
    case XbLook::LightLine:
        return QColor(218, 222, 228);
    default:
        return {};
    }
}

QPen linePen(int style)
{
    QPen pen(lineColour(style));
    pen.setWidth(1);
    // Grey and dotted lines share their colour; only the dotted style changes the pen's pattern.
    if (style == XbLook::DottedLine)
        pen.setStyle(Qt::DotLine);
    return pen;
}

} // namespace

// ---------------------------------------------------------------- model

XbModel::XbModel(TXBrowse* grid)
    : QAbstractTableModel(grid)
    , grid_(grid)
{
}

int XbModel::rowCount(const QModelIndex& parent) const
{
    // The model's rows are the grid's rows on screen, so the part row under them is never a model
    // row; a valid parent has no children in this flat table.
    return parent.isValid() ? 0 : static_cast<int>(grid_->rows_.size());
}

int XbModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : grid_->columnCount(); }

QVariant XbModel::data(const QModelIndex& index, int role) const
{
    // Indexes past the rows or columns the grid now holds give no data instead of reading outside
    // rows_.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const auto& row = grid_->rows_[index.row()];
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // A row with fewer texts or bitmaps than there are columns shows an empty string in the
        // missing cells.
        return c < row.texts.size() ? row.texts[c] : QString();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignmentOf(*grid_, row, c));
    case XbBitmapRole:
        return c < row.bitmaps.size() ? row.bitmaps[c] : QString();
    case XbCurrentRole:
        // Only the row the grid reports as current on screen answers true; the delegate and the
        // selector both paint from this.
        return index.row() == grid_->currentRowOnScreen();
    default:
        return {};
    }
}

Qt::Alignment XbModel::alignmentOf(const TXBrowse& grid, const TXBrowse::Row& row, int c)
{
    const XbColumn& col = grid.columns_[c];
    // Only the column's horizontal bits count; vertical centring is always added at the end.
    // Example: a numeric column set to AlignTop keeps no horizontal bit, so it comes out
    // AlignRight | AlignVCenter.
    Qt::Alignment a = col.alignment & Qt::AlignHorizontal_Mask;
    if (!a)
        a = (c < row.numeric.size() && row.numeric[c]) ? Qt::AlignRight : Qt::AlignLeft;
    // This test comes after the default, so a bitmap column without its own horizontal alignment
    // is centred whatever its values are.
    if (col.bitmap && !(col.alignment & Qt::AlignHorizontal_Mask))
        a = Qt::AlignHCenter;
    return a | Qt::AlignVCenter;
}

QVariant XbModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The vertical selector asks here too and gets nothing, so it shows no captions.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return grid_->columns_[section].header;
    return {};
}

Qt::ItemFlags XbModel::flags(const QModelIndex& index) const
{
    // Cells are enabled only, never selectable or editable; the current row is shown through
    // XbCurrentRole.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void XbModel::replaceRows(std::vector<TXBrowse::Row> fresh)
{
    // The rows the view already has stay where they are while the count
    // changes (what is removed or added is at the end); the new values then
    // come as a change of every row.
    std::vector<TXBrowse::Row>& rows = grid_->rows_;
    const int oldCount = static_cast<int>(rows.size());
    const int newCount = static_cast<int>(fresh.size());
    // Example: going from 10 rows to 7 removes rows 7 to 9, and from 7 to 10 inserts rows 7 to 9,
    // so the view's row count follows before any value changes.
    if (newCount < oldCount) {
        beginRemoveRows({}, newCount, oldCount - 1);
        rows.resize(fresh.size());
        endRemoveRows();
    } else if (newCount > oldCount) {
        beginInsertRows({}, oldCount, newCount - 1);
        // The appended tail is only a placeholder to match the count; the assignment below
        // replaces every row anyway.
        rows.insert(rows.end(), fresh.begin() + oldCount, fresh.end());
        endInsertRows();
    }
    rows = std::move(fresh);
    repaintAll();
}

void XbModel::columnAdded(int creationIndex, const std::function<void()>& apply)
{
    // The grid's column list changes inside apply(), between the begin and end calls, so the view
    // learns of the new column at creationIndex.
    beginInsertColumns({}, creationIndex, creationIndex);
    apply();
    endInsertColumns();
}

void XbModel::repaintAll()
{
    const int rows = rowCount();
    const int cols = columnCount();
    if (rows > 0 && cols > 0)
        emit dataChanged(index(0, 0), index(rows - 1, cols - 1));
    // The selector is told as well, so the current row's mark moves with the rows.
    if (rows > 0)
        emit headerDataChanged(Qt::Vertical, 0, rows - 1);
}

// ---------------------------------------------------------------- header

XbHeader::XbHeader(TXBrowse* grid, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
    , grid_(grid)
{
    setSectionsMovable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Sections can be dragged into another order, and the small minimum lets narrow bitmap or
    // check-mark columns stay narrow.
    setMinimumSectionSize(8);
}

void XbHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    painter->save();
    QLinearGradient g(rect.topLeft(), rect.bottomLeft());
    const bool flat = !grid_->look().look2007;
    g.setColorAt(0, kHeaderTop);
    // The flat look fades to a grey-blue, while look2007 fades to a stronger blue.
    g.setColorAt(1, flat ? kHeaderBottom : QColor(214, 226, 242));
    painter->fillRect(rect, g);
    painter->setPen(kHeaderLine);
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->drawLine(rect.topRight(), rect.bottomRight());
    const QString text
        = model() ? model()->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
    painter->setPen(QColor(30, 40, 60));
    // Narrow columns (a check mark, a bitmap) get their caption centred.
    const Qt::Alignment colAlign
        = logicalIndex < grid_->columnCount() ? grid_->column(logicalIndex + 1).alignment : Qt::Alignment();
    // Example: an unaligned column 30 pixels wide is under 40, so its caption is centred with only
    // one pixel of margin each side.
    const bool centred = (colAlign & Qt::AlignHCenter) || rect.width() < 40;
    const QRect textRect = centred ? rect.adjusted(1, 0, -1, 0) : rect.adjusted(5, 0, -4, 0);
    painter->drawText(textRect, (centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter,
        painter->fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
    painter->restore();
}

XbSelector::XbSelector(TXBrowse* grid, QWidget* parent)
    : QHeaderView(Qt::Vertical, parent)
    , grid_(grid)
{
    // Rows of the selector cannot be resized from it, and its width is fixed at 14 pixels whatever
    // the rows hold.
    setSectionResizeMode(QHeaderView::Fixed);
    setMinimumSectionSize(1);
    setFixedWidth(14);
}

namespace {

// One cell of the record selector; the current row's carries its mark.
void paintSelectorCell(QPainter* painter, const QRect& rect, bool current)
{
    painter->save();
    QLinearGradient g(rect.topLeft(), rect.topRight());
    g.setColorAt(0, kHeaderTop);
    g.setColorAt(1, kHeaderBottom);
    painter->fillRect(rect, g);
    painter->setPen(kHeaderLine);
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    if (current) {
        painter->setRenderHint(QPainter::Antialiasing);
        const QPointF c = QRectF(rect).center();
        QPolygonF tri;
        // A small right-pointing triangle, 5.5 pixels wide and 9 high, around the cell's centre.
        tri << QPointF(c.x() - 2.5, c.y() - 4.5) << QPointF(c.x() + 3.0, c.y()) << QPointF(c.x() - 2.5, c.y() + 4.5);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(47, 109, 181));
        painter->drawPolygon(tri);
    }
    painter->restore();
}

} // namespace

void XbSelector::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    paintSelectorCell(painter, rect, logicalIndex == grid_->currentRowOnScreen());
}

void XbSelector::paintEvent(QPaintEvent* event)
{
    QHeaderView::paintEvent(event);
    // The part row's cell, under the last whole row's.
    if (!grid_->partRow_ || count() == 0)
        return;
    const int y0 = sectionViewportPosition(count() - 1) + sectionSize(count() - 1);
    if (y0 >= viewport()->height())
        return;
    QPainter painter(viewport());
    paintSelectorCell(&painter, QRect(0, y0, viewport()->width(), grid_->look().rowHeight), false);
}

// ---------------------------------------------------------------- cells

XbDelegate::XbDelegate(TXBrowse* grid, QObject* parent)
    : QStyledItemDelegate(parent)
    , grid_(grid)
{
}

void XbDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    XbCell cell;
    cell.text = index.data(Qt::DisplayRole).toString();
    cell.bitmap = index.data(XbBitmapRole).toString();
    cell.alignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    cell.current = index.data(XbCurrentRole).toBool();
    // selectedColumn() is 1-based, hence the - 1; only the current row can have a selected cell.
    cell.selected = cell.current && index.column() == grid_->selectedColumn() - 1;
    paintCell(painter, option.rect, cell, *grid_, option.font);
}

void paintCell(QPainter* painter, const QRect& rect, const XbCell& cell, const TXBrowse& grid, const QFont& font)
{
    const XbLook& look = grid.look();
    const QRect r = rect;
    const bool current = cell.current;
    const bool focused = grid.view() && grid.view()->hasFocus();
    const bool selectedCell = cell.selected;
    painter->save();

    // A valid focused-row colour takes precedence over the marquee, but only while the view has
    // the focus; without the focus the marquee or the plain background is used.
    const bool flatCurrent = current && focused && look.focusedRowBackground.isValid();
    if (flatCurrent) {
        painter->fillRect(r, look.focusedRowBackground);
    } else if (current && look.marquee != XbLook::NoMarquee && (look.marquee == XbLook::RowMarquee || selectedCell)) {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, focused ? kCurrentTop : kIdleTop);
        g.setColorAt(1, focused ? kCurrentBottom : kIdleBottom);
        painter->fillRect(r, g);
        painter->setPen(focused ? kCurrentOutline : QColor(190, 194, 202));
        painter->drawLine(r.topLeft(), r.topRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        if (focused) {
            painter->setPen(kCurrentInner);
            painter->drawLine(r.topLeft() + QPoint(0, 1), r.topRight() + QPoint(0, 1));
        }
        // Under a row marquee, the selected cell is also outlined with a dotted rectangle while
        // focused.
        if (selectedCell && focused && look.marquee == XbLook::RowMarquee) {
            painter->setPen(QPen(kCurrentOutline, 1, Qt::DotLine));
            painter->drawRect(r.adjusted(1, 2, -2, -2));
        }
    } else {
        painter->fillRect(r, look.background);
    }

    const QString& bitmapName = cell.bitmap;
    const Qt::Alignment align = cell.alignment;
    if (!bitmapName.isEmpty()) {
        const QPixmap pm = bitmap(bitmapName);
        if (!pm.isNull()) {
            const QRect inner = r.adjusted(2, 1, -2, -1);
            QSize size = pm.size();
            // A bitmap is only ever scaled down, keeping its proportions: a 32x32 bitmap in an
            // inner area 20 pixels high is drawn at 20x20.
            if (size.height() > inner.height() || size.width() > inner.width())
                size.scale(inner.size(), Qt::KeepAspectRatio);
            QRect target(QPoint(), size);
            target.moveCenter(inner.center());
            // The vertical position stays centred; left or right alignment only moves the bitmap
            // to that edge.
            if (align & Qt::AlignLeft)
                target.moveLeft(inner.left());
            else if (align & Qt::AlignRight)
                target.moveRight(inner.right());
            painter->drawPixmap(target, pm);
        }
    } else {
        const QString& text = cell.text;
        if (!text.isEmpty()) {
            // The focused-row text colour goes with the flat focused background only; the marquee
            // and the plain background both use the normal text colour.
            painter->setPen(flatCurrent ? look.focusedRowText : look.text);
            painter->setFont(font);
            const QFontMetrics metrics(font);
            const QRect textRect = r.adjusted(4, 0, -4, 0);
            // Text fields keep their blank padding; it must not push the text off.
            QString shown = text;
            // Only left-aligned text loses its trailing blanks; right-aligned numbers keep their
            // text as it is.
            if (align & Qt::AlignLeft)
                while (shown.endsWith(u' '))
                    shown.chop(1);
            painter->drawText(
                textRect, int(align) | Qt::TextSingleLine, metrics.elidedText(shown, Qt::ElideRight, textRect.width()));
        }
    }

    // Dividers are drawn last, over the background and the content, on the cell's right and bottom
    // edges.
    if (look.columnDividers != XbLook::NoLine) {
        painter->setPen(linePen(look.columnDividers));
        painter->drawLine(r.topRight(), r.bottomRight());
    }
    if (look.rowDividers != XbLook::NoLine) {
        painter->setPen(linePen(look.rowDividers));
        painter->drawLine(r.bottomLeft(), r.bottomRight());
    }
    painter->restore();
}

// ---------------------------------------------------------------- view

XbView::XbView(TXBrowse* grid)
    : QTableView(grid)
    , grid_(grid)
{
    setHorizontalHeader(new XbHeader(grid, this));
    setVerticalHeader(new XbSelector(grid, this));
    setItemDelegate(new XbDelegate(grid, this));
    setShowGrid(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The vertical scroll bar stays off; the wheel and the keys move the grid through skipRows and
    // handleKey.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setAutoScroll(false);
    setFrameShape(QFrame::NoFrame);
}

void XbView::keyPressEvent(QKeyEvent* event)
{
    // An ignored key travels on to the parent widgets.
    if (grid_->handleKey(event))
        event->accept();
    else
        event->ignore();
}

void XbView::mousePressEvent(QMouseEvent* event)
{
    // The focus is taken first, so the click is handled with the grid already focused.
    setFocus(Qt::MouseFocusReason);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid() && index.row() < static_cast<int>(grid_->rows_.size())) {
        grid_->setSelectedColumn(index.column() + 1);
        grid_->moveTo(grid_->rows_[index.row()].key);
    } else if (event->button() == Qt::LeftButton && onPartRow(event->position().toPoint())) {
        // The record cut off at the bottom: the grid moves on to show it whole.
        const int column = columnAt(event->position().toPoint().x());
        // A click outside every column keeps the selected column as it was.
        if (column >= 0)
            grid_->setSelectedColumn(column + 1);
        grid_->moveTo(grid_->partRow_->key);
    }
    // Every press is accepted, so QTableView's own press handling never runs.
    event->accept();
}

int XbView::partRowTop() const
{
    const int rows = model() ? model()->rowCount() : 0;
    // Just below the last model row, or 0 while there are no rows.
    return rows > 0 ? rowViewportPosition(rows - 1) + rowHeight(rows - 1) : 0;
}

bool XbView::onPartRow(const QPoint& at) const
{
    const int top = partRowTop();
    // The part row is a band one rowHeight high under the last model row, and there is one only
    // while the grid has a part row.
    return grid_->partRow_ && at.y() >= top && at.y() < top + grid_->look().rowHeight;
}

void XbView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid() && index.row() < static_cast<int>(grid_->rows_.size())) {
        grid_->moveTo(grid_->rows_[index.row()].key);
        grid_->doubleClicked(index.column() + 1);
    } else if (event->button() == Qt::LeftButton && onPartRow(event->position().toPoint())) {
        // Its first press moved the grid on to the record that was cut off
        // there, which is now the current one.
        grid_->doubleClicked(std::max(0, columnAt(event->position().toPoint().x())) + 1);
    }
    event->accept();
}

// Moves are swallowed, so a drag never runs QTableView's own drag behaviour.
void XbView::mouseMoveEvent(QMouseEvent* event) { event->accept(); }

void XbView::wheelEvent(QWheelEvent* event)
{
    // One notch is 120 units and moves three rows, the wheel turned away from the user moving
    // back: a delta of 240 gives skipRows(-6). A delta under 120 gives 0 steps and moves nothing.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0)
        grid_->skipRows(-3LL * steps);
    event->accept();
}

void XbView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    const XbLook& look = grid_->look();
    const int y0 = partRowTop();
    // When the last row reaches the bottom, neither the part row nor the lower dividers have room,
    // and both are skipped.
    if (y0 >= viewport()->height())
        return;
    QPainter p(viewport());
    const auto* header = horizontalHeader();
    if (const auto& part = grid_->partRow_) {
        // The next record, cut off by the bottom of the grid.
        for (int v = 0; v < header->count(); ++v) {
            const int logical = header->logicalIndex(v);
            if (header->isSectionHidden(logical))
                continue;
            XbCell cell;
            cell.text = part->texts.value(logical);
            cell.bitmap = part->bitmaps.value(logical);
            cell.alignment = XbModel::alignmentOf(*grid_, *part, logical);
            paintCell(&p, QRect(columnViewportPosition(logical), y0, columnWidth(logical), look.rowHeight), cell,
                *grid_, font());
        }
    }
    if (!look.dividersFullHeight || look.columnDividers == XbLook::NoLine)
        return;
    // Column dividers go on below the last row down to the bottom of the grid.
    p.setPen(linePen(look.columnDividers));
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (header->isSectionHidden(logical))
            continue;
        // The right edge of the column, minus one, is the same x as the right edge of the cell
        // rectangle in paintCell, so the lines join.
        const int x = columnViewportPosition(logical) + columnWidth(logical) - 1;
        p.drawLine(x, y0, x, viewport()->height());
    }
}

void XbView::resizeEvent(QResizeEvent* event)
{
    // The base class sizes first; layoutParts then works from the updated geometry.
    QTableView::resizeEvent(event);
    grid_->layoutParts();
}

void XbView::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    // The pointer may have been moved elsewhere while the grid was unfocused, so the grid syncs
    // with the source before it repaints in the focused colours.
    grid_->syncWithSource();
    viewport()->update();
}

void XbView::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    // The repaint switches the current row to its unfocused colours.
    viewport()->update();
}

void XbView::updateGeometries()
{
    QTableView::updateGeometries();
    grid_->layoutParts();
}

// QWidget's version is called directly, skipping the item view's, so Tab moves the focus between
// widgets instead of between cells.
bool XbView::focusNextPrevChild(bool next) { return QWidget::focusNextPrevChild(next); }

} // namespace kit
