// The grid's row-source interface and the in-memory source over arrays.
#include "platform/kit/xbrowse_source.h"

#include "platform/kit/errorlog.h"
#include "platform/kit/xbrowse_columns.h"

#include <algorithm>

namespace kit {

RowSource::~RowSource() = default;

// The field index is ignored here; the value alone decides the text, and a source that knows field
// widths and decimals overrides this.
QString RowSource::fieldText(int, const QVariant& value) { return plainText(value); }

RowSource::Numbers RowSource::numbers()
{
    // The position is asked for only when the order has keys, so an empty source reports 0 of 0,
    // and the default never reports a guess.
    const qint64 count = keyCount();
    return { count > 0 ? keyPosition() : 0, count, false };
}

// With exact numbers from numbers(), there is nothing left to count.
bool RowSource::countSome(int) { return true; }

int RowSource::subscribe(std::function<void(Event)> listener)
{
    // Tokens start at 1 and only grow, so a token that was unsubscribed is never handed out again
    // by the same source.
    const int token = nextToken_++;
    listeners_.push_back({ token, std::move(listener) });
    return token;
}

void RowSource::unsubscribe(int token)
{
    // An unknown or already removed token removes nothing.
    std::erase_if(listeners_, [token](const Listener& l) { return l.token == token; });
}

void RowSource::notify(Event event)
{
    // A listener may unsubscribe while being told; walk a copy.
    const auto copy = listeners_;
    // Listeners holding an empty function are skipped rather than called.
    for (const auto& l : copy)
        if (l.fn)
            l.fn(event);
}

void RowSource::reportError(const QString& where, const QString& what)
{
    const QString key = where + QStringLiteral(": ") + what;
    // The list only grows for the life of the source, so the same error text is reported at most
    // once even when the grid asks again on every paint.
    if (reported_.contains(key))
        return;
    reported_.append(key);
    reportUnexpected(where, what);
}

ArrayRowSource::ArrayRowSource(QList<QVariantList> rows, QStringList fieldNames)
    : rows_(std::move(rows))
    , names_(std::move(fieldNames))
    , current_(rows_.isEmpty() ? 0 : 1)
{
}

void ArrayRowSource::setRows(QList<QVariantList> rows)
{
    rows_ = std::move(rows);
    current_ = rows_.isEmpty() ? 0 : 1;
    notify(Event::Changed);
}

void ArrayRowSource::setValue(qint64 row, int field, const QVariant& value)
{
    if (row < 1 || row > rows_.size() || field < 0)
        return;
    QVariantList& r = rows_[row - 1];
    // A short row is padded with invalid values up to the field: writing field 5 of a row with 2
    // values leaves it with 6.
    while (r.size() <= field)
        r.append(QVariant());
    r[field] = value;
    notify(Event::Changed);
}

void ArrayRowSource::moveTo(qint64 row)
{
    // Observers are told even when the row is out of range and the pointer goes past the end.
    current_ = (row >= 1 && row <= rows_.size()) ? row : 0;
    notify(Event::Moved);
}

qint64 ArrayRowSource::keyCount() { return rows_.size(); }

qint64 ArrayRowSource::keyPosition() { return current_; }

bool ArrayRowSource::goToKey(qint64 n)
{
    if (n < 1 || n > rows_.size())
        return false;
    current_ = n;
    return true;
}

qint64 ArrayRowSource::skip(qint64 n)
{
    // This early return keeps an empty source out of the clamp below, whose upper bound 0 would be
    // under its lower bound 1.
    if (current_ == 0)
        return 0;
    // Example with 5 rows and the pointer on row 3: skip(10) stops on row 5 and returns 2;
    // skip(-10) stops on row 1 and returns -2.
    const qint64 target = std::clamp<qint64>(current_ + n, 1, rows_.size());
    const qint64 moved = target - current_;
    current_ = target;
    return moved;
}

qint64 ArrayRowSource::recordNumber() { return current_; }

bool ArrayRowSource::goToRecord(qint64 recno)
{
    // Unlike goToKey, 0 is accepted here and puts the pointer past the end.
    if (recno < 0 || recno > rows_.size())
        return false;
    current_ = recno;
    return true;
}

int ArrayRowSource::fieldIndex(const QString& name)
{
    for (int i = 0; i < names_.size(); ++i)
        if (names_[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    // A number is tried only when no given name matches, so "2" means field index 1 unless a field
    // is named "2"; an index beyond a row's values gives an invalid value in fieldValue.
    bool ok = false;
    const int n = name.toInt(&ok);
    if (ok && n >= 1)
        return n - 1;
    return -1;
}

QVariant ArrayRowSource::fieldValue(int index)
{
    if (current_ < 1 || current_ > rows_.size() || index < 0)
        return {};
    const QVariantList& r = rows_[current_ - 1];
    // A row shorter than the index gives an invalid value, as for an unknown field.
    return index < r.size() ? r[index] : QVariant();
}

} // namespace kit
