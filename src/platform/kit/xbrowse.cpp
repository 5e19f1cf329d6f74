// The record grid: rows on screen read by key number, the scroll bar as the
// key position, the pointer followed both ways, keys, and the saved state.
#include "platform/kit/xbrowse.h"

#include "platform/kit/controls.h"
#include "platform/kit/picture.h"

#include "platform/kit/xbrowse_view.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace kit {

namespace {

// The scroll bar's range is an int; orders larger than this are scaled.
constexpr qint64 kMaxScrollRange = 1'000'000'000;

// While a source counts its keys, the grid lets it count this long at a time
// between events.
constexpr int kCountSliceMs = 8;

// Prefix of a saved grid state, with the layout's version.
const QString kStateTag = QStringLiteral("XB1");
// Largest width RestoreState accepts for a column; a saved text with any wider entry is rejected
// as a whole.
constexpr int kMaxColumnWidth = 4000;

// 32-bit FNV-1a hash: each byte is XORed into the hash and then multiplied by the prime, so the
// result depends on the order of the bytes as well as their values. Within this file it only
// fingerprints the column captions for saved states.
quint32 fnv1a(const QByteArray& bytes)
{
    quint32 h = 2166136261u;
    for (char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

} // namespace

// Letters and digits are mapped by offset: Key_C gives 65 + 2 = 67, keypad 5 gives 96 + 5 = 101,
// and top-row 5 gives 48 + 5 = 53. Function keys count up from 112, and the remaining keys come
// from the table. Shift is never read, so a shifted letter gives the same code. Any key outside
// these cases gives 0.
int virtualKey(const QKeyEvent& event)
{
    const int key = event.key();
    // Qt reports keypad keys with the same key values as the main keyboard and sets KeypadModifier
    // instead; this flag is what tells keypad digits, plus, minus, asterisk and slash apart from
    // the others.
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 65 + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return (keypad ? 96 : 48) + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_Pause:
        return 19;
    case Qt::Key_CapsLock:
        return 20;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    case Qt::Key_Asterisk:
        // Asterisk and slash typed off the keypad give 0, so the key action still runs but
        // receives 0 for them.
        return keypad ? 106 : 0;
    case Qt::Key_Plus:
        return keypad ? 107 : 187;
    case Qt::Key_Minus:
        return keypad ? 109 : 189;
    case Qt::Key_Slash:
        return keypad ? 111 : 0;
    default:
        return 0;
    }
}

// The model, view and scroll bar are built first. The bar starts hidden with an empty range and is
// placed by layoutParts, not by a layout. setLook runs last, once every member it touches exists,
// so the headers and palette get the default look; no source is bound yet, so it reads nothing.
TXBrowse::TXBrowse(QWidget* parent)
    : QWidget(parent)
{
    model_ = new XbModel(this);
    view_ = new XbView(this);
    view_->setModel(model_);
    vbar_ = new QScrollBar(Qt::Vertical, this);
    vbar_->setRange(0, 0);
    vbar_->hide();
    connect(vbar_, &QScrollBar::valueChanged, this, &TXBrowse::onScrollBar);
    // When the user drags a column edge, the new size is kept as the stored width, which SaveState
    // writes and setColumnHidden reapplies. Sizes of zero are ignored, so a stored width always
    // stays positive.
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (size > 0 && logical >= 0 && logical < columnCount())
            columns_[logical].width = size;
    });
    // Focus given to the grid goes on to the table view, which receives the keys.
    setFocusProxy(view_);
    setFocusPolicy(Qt::StrongFocus);
    // A zero-interval timer fires each time the event loop has nothing else to do. Each tick runs
    // countStep, which lets the source count for a slice of kCountSliceMs, so counting a large
    // order is spread between user events.
    countTimer_ = new QTimer(this);
    countTimer_->setInterval(0);
    connect(countTimer_, &QTimer::timeout, this, &TXBrowse::countStep);
    setLook(XbLook());
}

TXBrowse::~TXBrowse()
{
    // The view asks the model (which reads the columns) while it goes away:
    // take it down while the columns still exist.
    delete view_;
    view_ = nullptr;
    // The source's callback captures this grid, so the subscription is dropped before the grid
    // goes away.
    if (source_ && subscription_)
        source_->unsubscribe(subscription_);
}

QTableView* TXBrowse::view() const { return view_; }

// ---------------------------------------------------------------- columns

int TXBrowse::addColumn(const XbColumn& column)
{
    // The index is taken before the push, so the creation number returned is index + 1: on a grid
    // of three columns the new one is logical section 3 and number 4. The push runs inside
    // model_->columnAdded so the model can wrap the change. Rows already held have no text for the
    // new column, hence the refresh below.
    const int index = columnCount();
    model_->columnAdded(index, [&] {
        columns_.push_back(column);
        // fieldIndex_ grows in step with columns_, keeping one entry per column. The field is
        // looked up only when a source is bound and the column names a field; otherwise -1 makes
        // the column read through its value function.
        fieldIndex_.push_back(source_ && !column.field.isEmpty() ? source_->fieldIndex(column.field) : -1);
    });
    // The header section gets at least 1 pixel, but the stored width keeps the value given.
    view_->horizontalHeader()->resizeSection(index, std::max(1, column.width));
    if (!rows_.empty())
        refresh();
    return index + 1;
}

// Visual positions 0..count-1 are walked and each is mapped to its logical section. Logical
// sections follow creation order, so adding 1 gives the creation number. Hidden sections keep
// their visual position and are listed too.
QList<int> TXBrowse::columnOrder() const
{
    QList<int> order;
    const auto* header = view_->horizontalHeader();
    for (int v = 0; v < columnCount(); ++v)
        order.append(header->logicalIndex(v) + 1);
    return order;
}

QList<int> TXBrowse::visibleColumns() const
{
    QList<int> out;
    for (int n : columnOrder())
        if (!isColumnHidden(n))
            out.append(n);
    return out;
}

// a and b are 1-based visual positions, not creation numbers; swapSections takes them 0-based.
// Swapping a position with itself succeeds without touching the header.
bool TXBrowse::swapVisual(int a, int b)
{
    if (a < 1 || b < 1 || a > columnCount() || b > columnCount())
        return false;
    if (a != b)
        view_->horizontalHeader()->swapSections(a - 1, b - 1);
    return true;
}

bool TXBrowse::isColumnHidden(int n) const
{
    return n >= 1 && n <= columnCount() && view_->horizontalHeader()->isSectionHidden(n - 1);
}

// Showing a column again applies its stored width, so it comes back at the width the grid keeps
// for it. If the selected column is hidden, the selection moves to the first visible column in
// visual order. When no column is left visible, the selection stays on the hidden one.
void TXBrowse::setColumnHidden(int n, bool hidden)
{
    if (n < 1 || n > columnCount())
        return;
    auto* header = view_->horizontalHeader();
    header->setSectionHidden(n - 1, hidden);
    if (!hidden)
        header->resizeSection(n - 1, columns_[n - 1].width);
    if (hidden && selectedColumn_ == n) {
        const QList<int> visible = visibleColumns();
        if (!visible.isEmpty())
            selectedColumn_ = visible.first();
    }
    view_->viewport()->update();
}

int TXBrowse::visibleColumnCount() const { return static_cast<int>(visibleColumns().size()); }

// Returns the stored width, which hidden columns keep as well; an out-of-range number gives 0.
int TXBrowse::columnWidth(int n) const { return (n >= 1 && n <= columnCount()) ? columns_[n - 1].width : 0; }

// For a hidden column only the stored width changes; setColumnHidden applies it when the column is
// shown again.
void TXBrowse::setColumnWidth(int n, int width)
{
    if (n < 1 || n > columnCount() || width < 1)
        return;
    columns_[n - 1].width = width;
    if (!isColumnHidden(n))
        view_->horizontalHeader()->resizeSection(n - 1, width);
}

// The view scrolls sideways so the column is visible on the current row. When the current row is
// off screen, currentRowOnScreen gives -1, which is raised to 0, so the first row shown is used.
void TXBrowse::setSelectedColumn(int n)
{
    if (n < 1 || n > columnCount())
        return;
    selectedColumn_ = n;
    if (!rows_.empty()) {
        const int row = std::max(0, currentRowOnScreen());
        view_->scrollTo(model_->index(row, n - 1), QAbstractItemView::EnsureVisible);
    }
    view_->viewport()->update();
}

// ---------------------------------------------------------------- data

void TXBrowse::setSource(std::shared_ptr<RowSource> source)
{
    // subscription_ is an id given by the old source, so it is dropped before source_ is replaced.
    if (source_ && subscription_)
        source_->unsubscribe(subscription_);
    subscription_ = 0;
    source_ = std::move(source);
    // The columns are matched to the new source's fields by name.
    for (size_t i = 0; i < columns_.size(); ++i)
        fieldIndex_[i] = source_ && !columns_[i].field.isEmpty() ? source_->fieldIndex(columns_[i].field) : -1;
    if (source_)
        subscription_ = source_->subscribe([this](RowSource::Event e) { onSourceEvent(e); });
    // The numbers are cleared and the model emptied before refresh(false). refresh then reads the
    // count and pointer from the new source, and currentRowOnScreen gives -1, so the current row
    // is placed from the top. Clearing blank_ also lets a blanked grid show rows again.
    topKey_ = 0;
    currentKey_ = 0;
    currentRecno_ = 0;
    model_->replaceRows({});
    blank_ = false;
    refresh(false);
}

// The source is returned so the caller keeps a handle on the rows it has bound.
std::shared_ptr<ArrayRowSource> TXBrowse::setArray(QList<QVariantList> rows, QStringList fieldNames)
{
    auto source = std::make_shared<ArrayRowSource>(std::move(rows), std::move(fieldNames));
    setSource(source);
    return source;
}

// ---------------------------------------------------------------- position

int TXBrowse::visibleRows() const
{
    // Only whole rows are counted: a viewport 110 px high with 20 px rows gives 5, and the
    // leftover 10 px is where partRow_ is drawn. Both the divisor and the result are kept at 1 or
    // more.
    const int h = view_->viewport()->height();
    return std::max(1, h / std::max(1, look_.rowHeight));
}

int TXBrowse::TEST_rowsHeld() const { return static_cast<int>(rows_.size()); }

// The current key's index among the held rows, counted from topKey_. With topKey_ 41, currentKey_
// 45 and ten rows held this gives 4; with only three rows held it gives -1. A key of 0 means no
// current row or an empty grid.
int TXBrowse::currentRowOnScreen() const
{
    if (currentKey_ <= 0 || topKey_ <= 0)
        return -1;
    const qint64 i = currentKey_ - topKey_;
    return (i >= 0 && i < static_cast<qint64>(rows_.size())) ? static_cast<int>(i) : -1;
}

// A negative count from the source is treated as 0.
void TXBrowse::readCount() { keyCount_ = source_ ? std::max<qint64>(0, source_->keyCount()) : 0; }

// n is 0-based here. The value comes from the record the source pointer stands on, so the caller
// must move the pointer first. A bound field wins over the column's value function; a column with
// neither gives an invalid QVariant.
QVariant TXBrowse::columnValue(int n)
{
    const XbColumn& col = columns_[n];
    if (fieldIndex_[n] >= 0)
        return source_->fieldValue(fieldIndex_[n]);
    if (col.value)
        return col.value();
    return {};
}

// The key is given by the caller rather than asked of the source, because fetchAround reads with
// key 0 and numbers the rows afterwards. Each of the three lists gets exactly one entry per
// column, so they can be indexed by creation column.
TXBrowse::Row TXBrowse::readRow(qint64 key)
{
    Row row;
    row.key = key;
    row.recno = source_->recordNumber();
    const int cols = columnCount();
    row.texts.reserve(cols);
    row.bitmaps.reserve(cols);
    row.numeric.reserve(cols);
    for (int c = 0; c < cols; ++c) {
        const XbColumn& col = columns_[c];
        // A bitmap column shows only its bitmap name; its text is empty and it never counts as
        // numeric.
        if (col.bitmap) {
            row.bitmaps.append(col.bitmap());
            row.texts.append(QString());
            row.numeric.append(false);
            continue;
        }
        row.bitmaps.append(QString());
        QString text;
        bool numeric = false;
        // A format function, a picture, or a column not bound to a field goes through columnValue
        // and is formatted here, with format winning over picture. Only a plain bound field is
        // left to the source's own text.
        if (col.format || !col.picture.isEmpty() || fieldIndex_[c] < 0) {
            const QVariant v = columnValue(c);
            numeric = kindOf(v) == ValueKind::Number;
            text = col.format ? col.format(v) : pictureText(v, col.picture);
        } else {
            // A field shown as the source writes it; numbers right-aligned.
            const QVariant v = source_->fieldValue(fieldIndex_[c]);
            numeric = kindOf(v) == ValueKind::Number;
            text = source_->fieldText(fieldIndex_[c], v);
        }
        row.texts.append(text);
        row.numeric.append(numeric);
    }
    return row;
}

// True when the viewport height is not a multiple of the row height: 110 px with 20 px rows leaves
// 10 px, so a cut-off row is drawn below the last whole one.
bool TXBrowse::leavesPartRow() const { return view_->viewport()->height() % std::max(1, look_.rowHeight) != 0; }

// The row after `last` in the order (the pointer is moved; the caller puts
// it back), or nothing at the end.
std::optional<TXBrowse::Row> TXBrowse::readAfter(const Row& last)
{
    // The source is positioned by record number, not by key, so this also works on rows whose keys
    // are still guesses.
    if (!source_->goToRecord(last.recno) || source_->skip(1) != 1)
        return std::nullopt;
    return readRow(last.key + 1);
}

// The model is refilled with the keys from topKey_ down: up to visibleRows() of them, fewer near
// the end of the order. With reuse, a held row with the same key is copied instead of read, so a
// one-row scroll reads only the new row. reading_ makes the source events caused by these moves be
// ignored. With nothing to show, the model is emptied.
void TXBrowse::fetch(bool reuse)
{
    std::vector<Row> fresh;
    // The part row shown so far is the next whole row after a step down.
    std::optional<Row> oldPart = std::move(partRow_);
    partRow_.reset();
    if (!blank_ && source_ && keyCount_ > 0 && topKey_ >= 1) {
        // n stops at the last key: with 100 keys, topKey_ 95 and ten rows fitting, 6 rows are
        // read.
        const qint64 n = std::min<qint64>(visibleRows(), keyCount_ - topKey_ + 1);
        fresh.reserve(static_cast<size_t>(std::max<qint64>(0, n)));
        reading_ = true;
        const qint64 saved = source_->recordNumber();
        qint64 positionedAt = 0; // key the pointer stands on, 0 when unknown
        for (qint64 i = 0; i < n; ++i) {
            const qint64 key = topKey_ + i;
            const auto old = reuse
                ? std::find_if(rows_.begin(), rows_.end(), [key](const Row& r) { return r.key == key; })
                : rows_.end();
            if (old != rows_.end()) {
                fresh.push_back(*old); // a copy: the model still shows the old rows
                continue;
            }
            if (reuse && oldPart && oldPart->key == key) {
                fresh.push_back(*oldPart);
                continue;
            }
            bool there = false;
            // A key that follows the one just read is reached with one skip instead of a new
            // goToKey. After a reused row, positionedAt no longer equals key - 1, so the next read
            // seeks by key.
            if (positionedAt != 0 && positionedAt == key - 1)
                there = source_->skip(1) == 1;
            else
                there = source_->goToKey(key);
            // A key the source cannot reach ends the list early, so fewer rows are shown than the
            // count allows.
            if (!there)
                break;
            positionedAt = key;
            fresh.push_back(readRow(key));
        }
        // The part row is read only when whole rows fill the screen and the last of them is not
        // the last key.
        if (leavesPartRow() && static_cast<qint64>(fresh.size()) == visibleRows() && fresh.back().key < keyCount_)
            partRow_ = readAfter(fresh.back());
        // The pointer is restored even when the reads stopped early.
        source_->goToRecord(saved);
        reading_ = false;
    }
    // The record selector in the vertical header is repainted as well, since the current row can
    // change without the row count changing.
    model_->replaceRows(std::move(fresh));
    view_->verticalHeader()->viewport()->update();
}

// topKey_ is chosen so key stands at preferredRow as far as the ends of the order allow. Example:
// 100 keys, ten rows, key 98 wanted at row 5 gives top 93, clamped to maxTop 91, so key 98 shows
// at row 7. The last two checks keep the key on screen in any case. Only topKey_ is set; the
// caller fetches.
void TXBrowse::placeCurrent(qint64 key, int preferredRow)
{
    const qint64 vis = visibleRows();
    const qint64 maxTop = std::max<qint64>(1, keyCount_ - vis + 1);
    qint64 top = key - std::max(0, preferredRow);
    top = std::clamp<qint64>(top, 1, maxTop);
    if (key < top)
        top = key;
    if (key > top + vis - 1)
        top = key - vis + 1;
    topKey_ = top;
}

// The key is clamped to 1..keyCount_, the pointer moves there, and the screen scrolls only as far
// as needed to keep the key in view. Rows are then fetched, the bar and horizontal position
// updated, and listeners told. A move to the key and record already current does nothing and sends
// no signal.
void TXBrowse::moveTo(qint64 key)
{
    if (!source_ || blank_ || keyCount_ == 0)
        return;
    if (guessing_) {
        // A row on screen (a click) stays the same row once numbered exactly.
        const qint64 onScreen = key - topKey_;
        // settleNumbers may renumber every row, so the key is rebuilt from its offset to the top
        // row: a click on the third row stays on the third row after topKey_ changes.
        settleNumbers();
        key = topKey_ + onScreen;
    }
    key = std::clamp<qint64>(key, 1, keyCount_);
    // The record is compared too, to catch a pointer moved elsewhere while the key number stayed
    // the same.
    if (key == currentKey_ && source_->recordNumber() == currentRecno_)
        return;
    // reading_ makes the grid ignore the source event its own goToKey raises, so no refresh starts
    // in the middle of the move.
    reading_ = true;
    const bool ok = source_->goToKey(key);
    reading_ = false;
    if (!ok) {
        // The order changed under the grid: start again from what it holds now.
        refresh();
        return;
    }
    currentKey_ = key;
    currentRecno_ = source_->recordNumber();
    const qint64 vis = visibleRows();
    if (topKey_ < 1 || key < topKey_)
        topKey_ = key;
    else if (key > topKey_ + vis - 1)
        topKey_ = key - vis + 1;
    fetch();
    updateScrollBar();
    if (selectedColumn_ >= 1 && selectedColumn_ <= columnCount() && currentRowOnScreen() >= 0)
        view_->scrollTo(model_->index(currentRowOnScreen(), selectedColumn_ - 1), QAbstractItemView::EnsureVisible);
    // The signal goes out before the onChange_ action runs.
    emit currentChanged();
    if (onChange_)
        onChange_();
}

void TXBrowse::goTop()
{
    settleNumbers();
    moveTo(1);
}

// Counting finishes first, so moveTo(keyCount_) reaches the real last key rather than a guessed
// one.
void TXBrowse::goBottom()
{
    settleNumbers();
    moveTo(keyCount_);
}

void TXBrowse::goToKey(qint64 key)
{
    settleNumbers();
    moveTo(key);
}

// With no current key, the step counts from just outside the screen: down from the row above the
// top, up from the row below the bottom. With topKey_ 21 and ten rows, Down moves to 21 and Up
// moves to 30. moveTo clamps any overshoot, so Page Down near the end lands on the last key.
void TXBrowse::skipRows(qint64 n)
{
    settleNumbers();
    if (keyCount_ == 0 || n == 0)
        return;
    qint64 base = currentKey_;
    if (base == 0)
        base = n > 0 ? std::max<qint64>(0, topKey_ - 1) : std::min(keyCount_ + 1, topKey_ + visibleRows());
    moveTo(base + n);
}

// Only the screen moves; the current key and the pointer stay, and no signal is sent. With eleven
// rows, the current row goes to index 5.
void TXBrowse::centreCurrent()
{
    settleNumbers();
    if (!source_ || blank_ || keyCount_ == 0 || currentKey_ < 1)
        return;
    placeCurrent(currentKey_, visibleRows() / 2);
    fetch();
    updateScrollBar();
}

void TXBrowse::refresh(bool toTop) { refreshNumbers(toTop, true); }

// The count and position are read again and the screen rebuilt. With mayGuess, numbers() may
// return guesses, which go on to showGuessed. Otherwise exact numbers are used and the current row
// keeps its place on screen where it can. currentChanged fires only when the key or record differ
// from before.
void TXBrowse::refreshNumbers(bool toTop, bool mayGuess)
{
    blank_ = false;
    const qint64 oldKey = currentKey_;
    const qint64 oldRecno = currentRecno_;
    // Taken before the numbers change, so the current row can be put back on the same screen row.
    const int oldRow = currentRowOnScreen();
    // Counting in progress stops here; the guessed path starts it again.
    guessing_ = false;
    countTimer_->stop();
    RowSource::Numbers numbers;
    if (source_ && mayGuess)
        numbers = source_->numbers();
    if (numbers.guessed && numbers.position >= 1) {
        showGuessed(numbers, toTop, oldRow);
        if (oldKey != currentKey_ || oldRecno != currentRecno_)
            emit currentChanged();
        return;
    }
    qint64 pos = 0;
    // Exact numbers from numbers() are used as they are. Without mayGuess, after settleNumbers has
    // finished counting, the count and the position are asked for separately.
    if (source_ && mayGuess && !numbers.guessed) {
        keyCount_ = std::max<qint64>(0, numbers.count);
        pos = numbers.position;
    } else {
        readCount();
        pos = source_ && keyCount_ > 0 ? source_->keyPosition() : 0;
    }
    if (!source_ || keyCount_ == 0) {
        topKey_ = currentKey_ = 0;
        currentRecno_ = source_ ? source_->recordNumber() : 0;
        fetch(false);
        updateScrollBar();
        if (oldKey != 0)
            emit currentChanged();
        return;
    }
    currentRecno_ = source_->recordNumber();
    const qint64 vis = visibleRows();
    const qint64 maxTop = std::max<qint64>(1, keyCount_ - vis + 1);
    // A position of 0 means the pointer is on no key. The screen then stays where it was, clamped
    // to the new count.
    if (pos > 0) {
        currentKey_ = pos;
        if (toTop)
            placeCurrent(pos, 0);
        else if (topKey_ >= 1 && pos >= topKey_ && pos < topKey_ + vis && topKey_ <= maxTop)
            ; // still on screen where it was
        else
            placeCurrent(pos, oldRow >= 0 ? oldRow : 0);
    } else {
        currentKey_ = 0;
        topKey_ = std::clamp<qint64>(topKey_, 1, maxTop);
    }
    // Values may have changed under the grid: read every row again.
    fetch(false);
    updateScrollBar();
    if (oldKey != currentKey_ || oldRecno != currentRecno_)
        emit currentChanged();
}

// ---------------------------------------------------------------- guessed numbers

void TXBrowse::showGuessed(const RowSource::Numbers& numbers, bool toTop, int oldRow)
{
    guessing_ = true; // before anything that may lay the grid out again
    // The count is at least the position, so the current key is never past the last key.
    keyCount_ = std::max(numbers.count, numbers.position);
    currentKey_ = numbers.position;
    currentRecno_ = source_->recordNumber();
    // This top is only a first estimate from the guessed numbers; fetchAround reads the real
    // neighbours and sets topKey_ again.
    placeCurrent(currentKey_, toTop ? 0 : std::max(0, oldRow));
    fetchAround();
    updateScrollBar();
    countTimer_->start();
}

// Rows are read without trusting key numbers: from the current record backwards for the rows
// wanted above, then forwards for the rest, and numbered from topKey_. Example: ten rows with the
// current one guessed at index 3 while only one record lies before it. Above gets 1 row,
// currentKey_ becomes 2, topKey_ becomes 1, and 8 rows are read below.
void TXBrowse::fetchAround()
{
    const qint64 vis = visibleRows();
    reading_ = true;
    const qint64 home = currentRecno_;
    // Rows from the current record outwards, each a step from the one before.
    const auto readOn = [&](qint64 step, qint64 want, std::vector<Row>& into) {
        // Reading resumes from the last row read in that direction, so the second upward pass
        // continues where the first stopped instead of reading rows again.
        source_->goToRecord(into.empty() ? home : into.back().recno);
        // A skip shorter than the step means the order ended in that direction.
        while (static_cast<qint64>(into.size()) < want && source_->skip(step) == step)
            into.push_back(readRow(0));
    };
    std::vector<Row> above, below;
    source_->goToRecord(home);
    // Read with key 0; every row gets its key once topKey_ is known.
    const Row current = readRow(0);
    qint64 wantAbove = std::max<qint64>(0, currentKey_ - topKey_);
    readOn(-1, wantAbove, above);
    bool firstSeen = static_cast<qint64>(above.size()) < wantAbove;
    const qint64 wantBelow = vis - 1 - static_cast<qint64>(above.size());
    readOn(1, wantBelow, below);
    const bool lastSeen = static_cast<qint64>(below.size()) < wantBelow;
    if (lastSeen && !firstSeen) {
        // Near the end: the screen fills from above.
        wantAbove = vis - 1 - static_cast<qint64>(below.size());
        readOn(-1, wantAbove, above);
        firstSeen = static_cast<qint64>(above.size()) < wantAbove;
    }
    source_->goToRecord(home);
    reading_ = false;
    // An end seen makes the numbers exact from that end.
    if (firstSeen)
        currentKey_ = static_cast<qint64>(above.size()) + 1;
    const qint64 after = static_cast<qint64>(below.size());
    // When the last row was not reached, the count stays at least one past the last row read,
    // since more rows lie below.
    keyCount_ = lastSeen ? currentKey_ + after : std::max(keyCount_, currentKey_ + after + 1);
    topKey_ = currentKey_ - static_cast<qint64>(above.size());
    std::vector<Row> fresh;
    fresh.reserve(above.size() + 1 + below.size());
    // The rows above were read upwards, so they are put in reversed.
    fresh.insert(fresh.end(), above.rbegin(), above.rend());
    fresh.push_back(current);
    fresh.insert(fresh.end(), below.begin(), below.end());
    for (size_t i = 0; i < fresh.size(); ++i)
        fresh[i].key = topKey_ + static_cast<qint64>(i);
    partRow_.reset();
    // No part row is read when the end was reached or the screen is not full.
    if (leavesPartRow() && !lastSeen && static_cast<qint64>(fresh.size()) == vis) {
        reading_ = true;
        partRow_ = readAfter(fresh.back());
        source_->goToRecord(home);
        reading_ = false;
    }
    model_->replaceRows(std::move(fresh));
    view_->verticalHeader()->viewport()->update();
}

// The timer stops once counting no longer applies. When countSome reports the count finished,
// exact numbers replace the guesses.
void TXBrowse::countStep()
{
    if (!guessing_ || !source_ || blank_) {
        countTimer_->stop();
        return;
    }
    if (source_->countSome(kCountSliceMs))
        settleNumbers();
}

// Counting is finished at once: the loop keeps calling countSome until it reports done, then the
// numbers are read again without guesses. refreshNumbers clears guessing_ and stops the timer.
// Moves call this first so they work on exact key numbers.
void TXBrowse::settleNumbers()
{
    if (!guessing_)
        return;
    while (!source_->countSome(kCountSliceMs)) { }
    refreshNumbers(false, false);
    // What shows the numbers (a counter) follows.
    if (onChange_)
        onChange_();
}

// The source stays bound and the numbers are kept. Source events are ignored while blank_ is set,
// and refresh or setSource clears it.
void TXBrowse::blank()
{
    blank_ = true;
    guessing_ = false;
    countTimer_->stop();
    partRow_.reset();
    model_->replaceRows({});
    vbar_->hide();
}

// A refresh follows when the pointer was moved outside the grid, or when the numbers are exact and
// the source's count differs. While guessing, only the pointer is compared.
void TXBrowse::syncWithSource()
{
    if (!source_ || blank_ || reading_)
        return;
    if (source_->recordNumber() != currentRecno_ || (!guessing_ && source_->keyCount() != keyCount_))
        refresh();
}

void TXBrowse::onSourceEvent(RowSource::Event)
{
    // Events raised while the grid itself reads are ignored, so the grid's own pointer moves never
    // lead back into refresh.
    if (reading_ || blank_)
        return;
    refresh();
}

// The bar's int range stands for keys 1..keyCount_, divided by a scale so the range never passes
// kMaxScrollRange. With 2.5 billion keys the scale is 3 and the maximum 833,333,333, and key 10
// sits at value 3. Below the limit the scale is 1 and the value is key - 1. scrollGuard_ keeps
// setValue from reaching onScrollBar as a user move.
void TXBrowse::updateScrollBar()
{
    scrollGuard_ = true;
    const qint64 count = keyCount_;
    const qint64 scale = std::max<qint64>(1, (count + kMaxScrollRange - 1) / kMaxScrollRange);
    const int max = static_cast<int>(std::max<qint64>(0, count - 1) / scale);
    vbar_->setRange(0, max);
    vbar_->setPageStep(std::max(1, static_cast<int>(visibleRows() / scale)));
    vbar_->setSingleStep(1);
    // With no current key, the thumb shows the top row.
    const qint64 at = currentKey_ > 0 ? currentKey_ : topKey_;
    vbar_->setValue(static_cast<int>(std::max<qint64>(0, at - 1) / scale));
    scrollGuard_ = false;
    // The bar is shown only when there are more keys than whole rows that fit. A change in
    // visibility lays the grid out again, since the view's width depends on it.
    const bool needed = !blank_ && count > visibleRows();
    if (needed == vbar_->isHidden()) {
        vbar_->setVisible(needed);
        layoutParts();
    }
}

// The thumb value goes back to a key with the same scale: value 3 at scale 3 gives key 10. The
// keys in between cannot be reached with the thumb.
void TXBrowse::onScrollBar(int value)
{
    if (scrollGuard_ || keyCount_ == 0)
        return;
    settleNumbers();
    const qint64 scale = std::max<qint64>(1, (keyCount_ + kMaxScrollRange - 1) / kMaxScrollRange);
    const qint64 key = std::clamp<qint64>(static_cast<qint64>(value) * scale + 1, 1, keyCount_);
    if (key == currentKey_)
        return;
    // The thumb moves the current record; it keeps its place on screen.
    const int row = std::max(0, currentRowOnScreen());
    const qint64 vis = visibleRows();
    // When the key is off screen, the top is set so the key lands on the current row's screen
    // index. moveTo then finds the key on screen and keeps that top.
    if (key < topKey_ || key >= topKey_ + vis) {
        const qint64 maxTop = std::max<qint64>(1, keyCount_ - vis + 1);
        topKey_ = std::clamp<qint64>(key - row, 1, maxTop);
    }
    moveTo(key);
}

// Navigation keys are handled here and always report handled. Tab, Backtab and F1 are left to Qt.
// Any other key goes to onKey_ as a virtual-key code only when a key action is set, and then
// counts as handled even when its code is 0.
bool TXBrowse::handleKey(QKeyEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Up:
        skipRows(-1);
        return true;
    case Qt::Key_Down:
        skipRows(1);
        return true;
    case Qt::Key_PageUp:
        skipRows(-visibleRows());
        return true;
    case Qt::Key_PageDown:
        skipRows(visibleRows());
        return true;
    case Qt::Key_Home:
        // Without Ctrl, Home and End select the first and last visible columns; with no visible
        // column the selection stays as it is.
        ctrl ? goTop() : setSelectedColumn(visibleColumns().value(0, selectedColumn_));
        return true;
    case Qt::Key_End:
        ctrl ? goBottom() : setSelectedColumn(visibleColumns().value(visibleColumnCount() - 1, selectedColumn_));
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const QList<int> visible = visibleColumns();
        // When the selected column is hidden, indexOf gives -1, so Right selects the first visible
        // column and Left does nothing.
        const int at = static_cast<int>(visible.indexOf(selectedColumn_));
        const int next = at + (event->key() == Qt::Key_Left ? -1 : 1);
        if (next >= 0 && next < visible.size())
            setSelectedColumn(visible[next]);
        return true;
    }
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_F1:
        return false; // the focus chain and help keep these
    default:
        break;
    }
    if (!onKey_)
        return false;
    const int vk = virtualKey(*event);
    onKey_(vk);
    return true;
}

void TXBrowse::doubleClicked(int creationColumn)
{
    // creationColumn is 1-based; a column's own action wins over the grid's.
    if (creationColumn >= 1 && creationColumn <= columnCount() && columns_[creationColumn - 1].onDoubleClick)
        columns_[creationColumn - 1].onDoubleClick();
    else if (onDoubleClick_)
        onDoubleClick_();
}

// The order is walked from key 1 with skip(1) until it ends or the visitor returns false. The
// values are raw column values, not screen texts: a bound field gives its field value even when
// the column has a format or picture. reading_ keeps the walk from raising refreshes.
void TXBrowse::forEachRow(const std::function<bool(const QVariantList&)>& row)
{
    // The source is asked directly instead of reading keyCount_, which may still be a guess.
    if (!source_ || source_->keyCount() == 0)
        return;
    const QList<int> cols = visibleColumns();
    reading_ = true;
    const qint64 saved = source_->recordNumber();
    if (source_->goToKey(1)) {
        QVariantList values;
        for (;;) {
            values.clear();
            for (int n : cols) {
                const XbColumn& col = columns_[n - 1];
                values.append(col.bitmap ? QVariant(col.bitmap()) : columnValue(n - 1));
            }
            if (!row(values))
                break;
            if (source_->skip(1) != 1)
                break;
        }
    }
    source_->goToRecord(saved);
    reading_ = false;
}

// ---------------------------------------------------------------- look

void TXBrowse::setLook(const XbLook& look)
{
    look_ = look;
    // Heights below 1 are raised to 1.
    look_.rowHeight = std::max(1, look_.rowHeight);
    look_.headerHeight = std::max(1, look_.headerHeight);
    auto* header = view_->horizontalHeader();
    header->setFixedHeight(look_.headerHeight);
    auto* selector = view_->verticalHeader();
    // A minimum section size of 1 lets rows be lower than the style's default minimum.
    selector->setMinimumSectionSize(1);
    selector->setDefaultSectionSize(look_.rowHeight);
    selector->setVisible(look_.recordSelector);
    QPalette p = view_->palette();
    p.setColor(QPalette::Base, look_.background);
    p.setColor(QPalette::Text, look_.text);
    view_->setPalette(p);
    // Qt stretches only the last section, so the stretch column takes the spare width only while
    // it is last in visual order.
    if (look_.stretchColumn >= 1 && look_.stretchColumn <= columnCount())
        header->setStretchLastSection(look_.stretchColumn == columnOrder().value(columnCount() - 1));
    else
        header->setStretchLastSection(false);
    // A new row height changes how many rows fit, so the rows are read again.
    if (source_ && !blank_)
        refresh();
    view_->viewport()->update();
}

void TXBrowse::setRowHeight(int pixels)
{
    XbLook l = look_;
    l.rowHeight = pixels;
    setLook(l);
}

void TXBrowse::setHorizontalScrollBar(bool on)
{
    view_->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void TXBrowse::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

void TXBrowse::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    layoutParts();
}

// The view and bar are placed by hand: the view takes the width left of the bar, and the bar
// matches the viewport's height, so it spans the rows but not the column header. When the number
// of whole rows changes, or a part row now fits, rows are read again. layoutGuard_ blocks
// re-entry, since updateScrollBar calls back here when the bar's visibility changes.
void TXBrowse::layoutParts()
{
    // view_ is also null once the destructor has deleted it.
    if (layoutGuard_ || !view_ || !vbar_)
        return; // still being built
    layoutGuard_ = true;
    const int sbw = !vbar_->isHidden() ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, vbar_) : 0;
    const QRect viewRect(0, 0, std::max(0, width() - sbw), height());
    if (view_->geometry() != viewRect)
        view_->setGeometry(viewRect);
    if (sbw > 0) {
        const QRect vp = view_->viewport()->geometry();
        vbar_->setGeometry(width() - sbw, vp.top(), sbw, std::max(0, vp.height()));
    }
    // The number of rows on screen may have changed.
    if (!blank_ && source_) {
        const qint64 vis = visibleRows();
        const qint64 want = keyCount_ > 0 && topKey_ >= 1 ? std::min<qint64>(vis, keyCount_ - topKey_ + 1) : 0;
        // When the current row falls outside the new screen, the top is set so that it becomes the
        // bottom row; the clamp below keeps the top in range.
        const bool currentOff = currentKey_ > 0 && (currentKey_ < topKey_ || currentKey_ >= topKey_ + vis);
        if (currentOff)
            topKey_ = currentKey_ - vis + 1;
        // A part row that the new height leaves room for is read too.
        const bool partRowWanted = !partRow_ && leavesPartRow() && want == vis && topKey_ + vis <= keyCount_;
        if (want != static_cast<qint64>(rows_.size()) || currentOff || partRowWanted) {
            const qint64 maxTop = std::max<qint64>(1, keyCount_ - vis + 1);
            if (keyCount_ > 0)
                topKey_ = std::clamp<qint64>(topKey_, 1, maxTop);
            if (guessing_)
                fetchAround();
            else
                fetch();
        }
    }
    layoutGuard_ = false;
    if (!blank_ && source_)
        updateScrollBar();
}

// ---------------------------------------------------------------- state

QString TXBrowse::captionsSignature() const
{
    // All headers are joined in creation order, with the byte 0x1F between them, so the captions
    // "ab","c" and "a","bc" hash differently. The hash is written in hex. A state saved for other
    // captions then fails RestoreState.
    QByteArray all;
    for (const auto& c : columns_) {
        all += c.header.toUtf8();
        all += '\x1f';
    }
    return QString::number(fnv1a(all), 16);
}

// The format is the tag, the caption hash, then one n:width:shown entry per column in visual
// order, hidden columns included. Example: three columns with the second dragged first and the
// third hidden give 2:80:1,1:120:1,3:60:0.
QString TXBrowse::SaveState() const
{
    QStringList cols;
    for (int n : columnOrder())
        cols.append(QStringLiteral("%1:%2:%3").arg(n).arg(columns_[n - 1].width).arg(isColumnHidden(n) ? 0 : 1));
    return kStateTag + u';' + captionsSignature() + u';' + cols.join(u',');
}

// Everything is checked before anything changes, so a bad text leaves the grid untouched. The text
// needs exactly one entry per column, each creation number once, widths in 1..kMaxColumnWidth,
// shown flags of 0 or 1, and at least one shown column.
bool TXBrowse::RestoreState(const QString& state)
{
    const QStringList parts = state.trimmed().split(u';');
    if (parts.size() != 3 || parts[0] != kStateTag || parts[1] != captionsSignature())
        return false;
    const QStringList cols = parts[2].split(u',');
    if (cols.size() != columnCount())
        return false;
    struct Entry {
        int n, width;
        bool shown;
    };
    std::vector<Entry> entries;
    // Sized one past the count so it can be indexed directly by the 1-based number.
    std::vector<bool> seen(static_cast<size_t>(columnCount()) + 1, false);
    bool anyShown = false;
    for (const QString& c : cols) {
        const QStringList f = c.split(u':');
        if (f.size() != 3)
            return false;
        bool okN = false, okW = false, okV = false;
        const int n = f[0].toInt(&okN);
        const int w = f[1].toInt(&okW);
        const int v = f[2].toInt(&okV);
        if (!okN || !okW || !okV || n < 1 || n > columnCount() || seen[n] || w < 1 || w > kMaxColumnWidth
            || (v != 0 && v != 1))
            return false;
        seen[n] = true;
        anyShown = anyShown || v == 1;
        entries.push_back({ n, w, v == 1 });
    }
    if (!anyShown)
        return false;
    auto* header = view_->horizontalHeader();
    // Sections are placed from the left one position at a time; once positions 0..pos-1 hold their
    // saved columns, moving the wanted one to pos leaves them alone. Example: saved 3,1,2 from
    // 1,2,3 moves column 3 to position 0, and the rest already match.
    for (int pos = 0; pos < static_cast<int>(entries.size()); ++pos) {
        const int logical = entries[pos].n - 1;
        const int from = header->visualIndex(logical);
        if (from != pos)
            header->moveSection(from, pos);
    }
    // Hidden columns get their stored width too, for when they are shown again.
    for (const Entry& e : entries) {
        columns_[e.n - 1].width = e.width;
        header->setSectionHidden(e.n - 1, !e.shown);
        if (e.shown)
            header->resizeSection(e.n - 1, e.width);
    }
    // At least one column is shown at this point, so the selection moves to the first visible one.
    if (isColumnHidden(selectedColumn_))
        selectedColumn_ = visibleColumns().value(0, 1);
    view_->viewport()->update();
    return true;
}

TXBrowse* redefineBrowse(QWidget* container, int id)
{
    QWidget* frame = requireControl(container, id, "QWidget");
    if (!frame) {
        // Reported as a fault of the template; the grid still exists, hidden,
        // so the code that fills it carries on.
        frame = new QWidget(container);
        // The fallback frame never appears, even if something shows it later.
        frame->setAttribute(Qt::WA_DontShowOnScreen);
        frame->hide();
    }
    // The grid fills the placeholder, inset by a one-pixel margin on each side.
    auto* grid = new TXBrowse(frame);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(grid);
    return grid;
}

} // namespace kit
