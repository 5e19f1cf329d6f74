// The record grid (`TXBrowse`'s role): rows of a table order or of an array,
// one column per value, on Qt's model/view.
//
// The grid is virtual. Its model holds only the rows on screen, read through
// a RowSource by key number, and its scroll bar stands for the key position
// in the whole order, so a million-record order opens and scrolls as fast as
// a ten-record one. The current row is the source's current record: moving
// in the grid moves the pointer, and a pointer moved elsewhere (a seek, a
// search, another list) moves the grid when it is told (RowSource::notify) or
// refreshed. After any read the pointer is back on the current record.
//
// Keys: the grid keeps its navigation keys (arrows, page keys, Home, End,
// Tab, F1); every other key goes to the key action as a Windows virtual-key
// code (Insert 45, Enter 13, Delete 46, Esc 27, letters 65-90, keypad digits
// 96-105), which is how the windows' key handlers are written.
//
// Column numbers given to and returned by the grid are creation numbers,
// 1-based; positions on screen are "visual" positions, also 1-based.
//
// Thread-safety: GUI thread only.
#pragma once

#include "platform/kit/xbrowse_columns.h"
#include "platform/kit/xbrowse_source.h"

#include <QColor>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QKeyEvent;
class QScrollBar;
class QTableView;
class QTimer;

namespace kit {

class XbModel;
class XbView;

// The grid's look. Values as the program's standard look sets them
// (UT_BRWROWCONFIG); see the enums for the meaning of the styles.
struct XbLook {
    enum Marquee { NoMarquee = 0, CellMarquee = 2, RowMarquee = 7 };
    enum Line { NoLine = 0, DarkLine = 1, GreyLine = 2, DottedLine = 3, LightLine = 4 };

    int headerHeight = 24;
    int rowHeight = 20;
    bool recordSelector = true; // the narrow column marking the current row
    QColor text = Qt::black;
    QColor background = Qt::white;
    int marquee = RowMarquee;
    int columnDividers = LightLine;
    bool dividersFullHeight = true; // column dividers go on below the last row
    int rowDividers = NoLine;
    int stretchColumn = -1; // creation number of a column that takes the spare width, -1 none
    int frozenColumns = 0;
    bool multiSelect = false;
    bool look2007 = false; // gradient header
    bool transparent = false;
    // The current row while the grid has the focus, drawn flat in these
    // colours instead of the standard highlight (when a background is set).
    QColor focusedRowText = Qt::black;
    QColor focusedRowBackground; // invalid: the standard highlight
};

class TXBrowse;

// Puts a grid into the template's placeholder "id<N>" (a frame of a dialog
// or folder page), filling it. A missing placeholder is a fault of the
// template, reported as an unexpected error (requireControl); the grid is then
// made in a hidden frame of its own, so it is never nullptr.
TXBrowse* redefineBrowse(QWidget* container, int id);

// Windows virtual-key code of a key event (0 for keys the program never asks
// for). Letters give their capital's code with or without Shift; keypad
// digits give 96-105.
int virtualKey(const QKeyEvent& event);

class TXBrowse : public QWidget {
    Q_OBJECT
public:
    explicit TXBrowse(QWidget* parent = nullptr);
    ~TXBrowse() override;

    // ---- columns ----
    // Adds a column at the right end; returns its creation number.
    int addColumn(const XbColumn& column);
    int columnCount() const { return static_cast<int>(columns_.size()); }
    // REQUIRES: 1 <= n <= columnCount().
    const XbColumn& column(int n) const { return columns_[n - 1]; }
    // Creation numbers in the order shown (hidden ones included).
    QList<int> columnOrder() const;
    // Exchanges the columns at two visual positions; false when either is out of range.
    bool swapVisual(int a, int b);
    bool isColumnHidden(int n) const;
    void setColumnHidden(int n, bool hidden);
    int visibleColumnCount() const;
    int columnWidth(int n) const;
    void setColumnWidth(int n, int width);
    // The selected column (creation number).
    int selectedColumn() const { return selectedColumn_; }
    void setSelectedColumn(int n);

    // ---- data ----
    // Binds the grid to a row source (`SetRDD`'s role for a table adapter).
    // The grid starts on the source's current record.
    void setSource(std::shared_ptr<RowSource> source);
    // Binds the grid to rows in memory (results lists, pickers over arrays).
    std::shared_ptr<ArrayRowSource> setArray(QList<QVariantList> rows, QStringList fieldNames = {});
    RowSource* source() const { return source_.get(); }

    // ---- position ----
    // Over a large order that has not counted its keys yet (RowSource::
    // guess), the numbers below are guesses, the rows shown are read from the
    // current record, and the grid counts while the program is idle; the
    // first move, or the end of the counting, makes them exact (the current
    // record keeps its row on screen).
    qint64 keyCount() const { return keyCount_; }
    // Key number of the current row; 0 when the pointer is on no key.
    qint64 currentKey() const { return currentKey_; }
    // Key number of the first row on screen (0 when empty).
    qint64 topKey() const { return topKey_; }
    // Index on screen (0-based) of the current row, -1 when it is not shown.
    int currentRowOnScreen() const;
    // Rows that fit on screen (at least 1).
    int visibleRows() const;
    // Rows the model holds now (never more than visibleRows()).
    int TEST_rowsHeld() const;
    void goTop();
    void goBottom();
    void goToKey(qint64 key);
    // Moves n rows down (negative: up), as the arrow and page keys do.
    void skipRows(qint64 n);
    // Scrolls so the current row stands in the middle of the rows shown, or
    // as near to it as the first and last keys allow (a list opened on an
    // entry shows it among its neighbours).
    void centreCurrent();
    // Re-reads the count and the pointer from the source and repaints: after
    // writes, seeks and order changes. `toTop` puts the current row on top.
    void refresh(bool toTop = false);
    // Paints no rows and reads nothing until the next refresh (while the
    // window that holds it closes).
    void blank();
    bool isBlank() const { return blank_; }
    // Whether the numbers are still guesses (see above).
    bool isGuessing() const { return guessing_; }

    // ---- actions ----
    void setOnChange(std::function<void()> action) { onChange_ = std::move(action); }
    void setOnKey(std::function<void(int vk)> action) { onKey_ = std::move(action); }
    // Run on a double click in a column that has no action of its own.
    void setOnDoubleClick(std::function<void()> action) { onDoubleClick_ = std::move(action); }

    // ---- look ----
    const XbLook& look() const { return look_; }
    void setLook(const XbLook& look);
    void setRowHeight(int pixels);
    void setHorizontalScrollBar(bool on);

    // ---- saved state ----
    // Column order, visibility and widths as a text for the settings file.
    QString SaveState() const;
    // Applies a text SaveState() wrote for this grid's columns. A malformed
    // text, or one written for other columns, changes nothing and returns false.
    bool RestoreState(const QString& state);

    // ---- spreadsheet export ----
    // Writes the visible columns of every row of the order into a new .xlsx
    // file in the temporary folder, under a progress dialog that follows the
    // rows, and opens it with the desktop's handler. False (after an error
    // box) when the file could not be written.
    bool ToExcel();

    // Visits every row of the order from the first key: `row` gets the
    // visible columns' values (bitmap columns: their bitmap name). The pointer
    // is put back on the current record afterwards. Stops when `row` returns false.
    void forEachRow(const std::function<bool(const QVariantList& values)>& row);
    // The visible columns in the order shown (creation numbers).
    QList<int> visibleColumns() const;

    QTableView* view() const;
    QScrollBar* scrollBar() const { return vbar_; }

signals:
    // The current row changed (by the user or by a refresh that followed the pointer).
    void currentChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class XbView;
    friend class XbModel;
    friend class XbSelector;

    struct Row {
        qint64 key = 0;
        qint64 recno = 0;
        QStringList texts; // per creation column
        QStringList bitmaps; // per creation column, bitmap columns only
        QList<bool> numeric;
    };

    void readCount();
    void refreshNumbers(bool toTop, bool mayGuess);
    void showGuessed(const RowSource::Numbers& numbers, bool toTop, int oldRow);
    void fetchAround();
    void countStep();
    void settleNumbers();
    Row readRow(qint64 key);
    QVariant columnValue(int n);
    void fetch(bool reuse = true);
    bool leavesPartRow() const;
    std::optional<Row> readAfter(const Row& last);
    void placeCurrent(qint64 key, int preferredRow);
    void moveTo(qint64 key);
    void syncWithSource();
    void onSourceEvent(RowSource::Event event);
    void updateScrollBar();
    void onScrollBar(int value);
    bool handleKey(QKeyEvent* event);
    void doubleClicked(int creationColumn);
    void layoutParts();
    QString captionsSignature() const;

    std::vector<XbColumn> columns_;
    std::vector<int> fieldIndex_; // per column: source field index, -1 none
    std::shared_ptr<RowSource> source_;
    int subscription_ = 0;
    XbModel* model_ = nullptr;
    XbView* view_ = nullptr;
    QScrollBar* vbar_ = nullptr;
    XbLook look_;

    qint64 keyCount_ = 0;
    qint64 topKey_ = 0;
    qint64 currentKey_ = 0;
    qint64 currentRecno_ = 0;
    int selectedColumn_ = 1;
    bool reading_ = false; // the grid itself is moving the pointer
    bool blank_ = false;
    bool guessing_ = false; // the numbers are the source's guesses
    QTimer* countTimer_ = nullptr;
    bool scrollGuard_ = false;
    bool layoutGuard_ = false;
    std::vector<Row> rows_; // the rows on screen, nothing else
    // The row after the last whole one, drawn cut off in the space the rows
    // leave at the bottom of the grid, so that the list never seems to have
    // a blank row there; it is never current and clicking it moves to it.
    std::optional<Row> partRow_;

    std::function<void()> onChange_;
    std::function<void(int)> onKey_;
    std::function<void()> onDoubleClick_;
};

} // namespace kit
