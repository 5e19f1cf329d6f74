// Inside the record grid: the model of the rows on screen, the table view
// that paints them, the column header, the record selector and the cell
// painter. Only xbrowse.cpp uses these; the program talks to TXBrowse.
#pragma once

#include "platform/kit/xbrowse.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

namespace kit {

// Custom data roles of the grid's model.
enum XbRole {
    XbCurrentRole = Qt::UserRole + 1, // bool: the row is the current record
    XbBitmapRole, // QString: bitmap name of a bitmap cell
    XbRoleCount
};

// The rows on screen, nothing else: the grid hands it a new window of rows
// after each move and it tells the view what changed.
class XbModel : public QAbstractTableModel {
public:
    explicit XbModel(TXBrowse* grid);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The grid's window of rows becomes `fresh`.
    void replaceRows(std::vector<TXBrowse::Row> fresh);
    // How cell `column` of `row` is aligned: the column's own alignment, or
    // numbers right and text left; bitmaps centred.
    static Qt::Alignment alignmentOf(const TXBrowse& grid, const TXBrowse::Row& row, int column);
    void columnAdded(int creationIndex, const std::function<void()>& apply);
    void repaintAll();

private:
    TXBrowse* grid_;
};

// The column header: flat gradient sections with the caption left-aligned.
class XbHeader : public QHeaderView {
public:
    XbHeader(TXBrowse* grid, QWidget* parent);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    TXBrowse* grid_;
};

// The record selector: a narrow column left of the rows marking the current one.
class XbSelector : public QHeaderView {
public:
    XbSelector(TXBrowse* grid, QWidget* parent);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    TXBrowse* grid_;
};

// What one cell shows, and how it stands.
struct XbCell {
    QString text;
    QString bitmap;
    Qt::Alignment alignment;
    bool current = false; // a cell of the current row
    bool selected = false; // the current row's selected column
};

// Paints a cell of `grid` in `rect`: the rows' cells and the part row's.
void paintCell(QPainter* painter, const QRect& rect, const XbCell& cell, const TXBrowse& grid, const QFont& font);

class XbDelegate : public QStyledItemDelegate {
public:
    XbDelegate(TXBrowse* grid, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TXBrowse* grid_;
};

class XbView : public QTableView {
public:
    explicit XbView(TXBrowse* grid);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void updateGeometries() override;
    bool focusNextPrevChild(bool next) override;

private:
    // Where the part row starts (under the last whole row), and whether a
    // point of the viewport falls on it.
    int partRowTop() const;
    bool onPartRow(const QPoint& at) const;

    TXBrowse* grid_;
};

} // namespace kit
