// Where the record grid reads its rows from.
//
// The grid never loads a table: it sees one ordered list of records (a table's
// current order within its scope, or an array of rows) through this small
// interface, positions it by key number, reads the current record's values for
// the rows it shows, and leaves the pointer on the record the user is on. The
// pointer is shared with the rest of the program, as a work area's is: when the
// grid moves, the table moves; when other code moves the pointer it tells the
// grid through notify(), or the grid notices on its next refresh().
//
// An adapter over a table order of the engine implements the same calls; the
// kit ships the array source used by results lists and pickers over arrays.
// A source that meets an error (a damaged index, a failed read) gives the
// grid its empty answer and reports the error through the kit's error path
// (reportUnexpected): each distinct error once per source, since the grid
// asks again on every paint.
//
// Thread-safety: none; GUI thread only.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

namespace kit {

class RowSource {
public:
    enum class Event {
        Moved, // the pointer was moved by somebody other than the grid
        Changed, // records were written, added or removed: counts and values may differ
    };

    virtual ~RowSource();

    // Number of keys of the order within its scope (0 for an empty one).
    virtual qint64 keyCount() = 0;
    // Key number (1 = first) of the current record, or 0 when the pointer is
    // not on a key of the order (past the end, outside the scope).
    virtual qint64 keyPosition() = 0;
    // Puts the pointer on the n-th key. Returns false, leaving the pointer
    // where it was, when n is outside 1..keyCount().
    virtual bool goToKey(qint64 n) = 0;
    // Moves the pointer n keys forwards (negative: backwards), stopping on the
    // first or last key; returns the number of keys actually moved, signed.
    // REQUIRES: the pointer is on a key of the order.
    virtual qint64 skip(qint64 n) = 0;
    // The current record's number (its identity, which survives order
    // changes); for arrays the row number. 0 when there is no current record.
    virtual qint64 recordNumber() = 0;
    // Puts the pointer on a record by its number, whether or not it is inside
    // the order; 0 puts it past the end. False when there is no such record
    // (pointer unchanged). The grid uses it to put the pointer back after a read.
    virtual bool goToRecord(qint64 recno) = 0;
    // The position of a field by name (any case), or -1 when unknown.
    virtual int fieldIndex(const QString& name) = 0;
    // A field of the current record: text as a QString (blank padding kept),
    // numbers as double or qint64, dates as QDate, logicals as bool, memos as
    // QString. An invalid QVariant when the index is unknown or there is no
    // current record.
    virtual QVariant fieldValue(int index) = 0;
    // How the grid shows `value`, just read from field `index` of the current
    // record, when its column has no picture: text as stored, a number as
    // text in its own width, a date in the date format. The default is
    // plainText(value); a table adapter knows the field's width and decimals.
    virtual QString fieldText(int index, const QVariant& value);

    // keyPosition() and keyCount() in one call, where a large order that has
    // not counted its keys yet (which takes a while) gives a guess that costs
    // no counting (guessed set). countSome() then counts for about `ms`
    // milliseconds and returns true once the numbers are exact. The grid
    // shows such an order at guessed numbers, its rows read from the current
    // record, and counts while the program is idle. The defaults: the exact
    // numbers; nothing to count.
    struct Numbers {
        qint64 position = 0;
        qint64 count = 0;
        bool guessed = false;
    };
    virtual Numbers numbers();
    virtual bool countSome(int ms);

    // Observers: the grid subscribes; the source (or code moving it) calls
    // notify(). Returns a token for unsubscribe().
    int subscribe(std::function<void(Event)> listener);
    void unsubscribe(int token);
    void notify(Event event);

protected:
    // Reports an error met by `where` (the call) through reportUnexpected,
    // unless this source has reported the same text before.
    void reportError(const QString& where, const QString& what);

private:
    struct Listener {
        int token;
        std::function<void(Event)> fn;
    };
    std::vector<Listener> listeners_;
    int nextToken_ = 1;
    QStringList reported_; // errors already reported, "where: what"
};

// Rows kept in memory: results lists, pickers over arrays, and tests. Key n is
// row n; the record number of row n is n. Fields are named by the names given
// or, without names, by their column number as text ("1", "2", ...).
class ArrayRowSource : public RowSource {
public:
    explicit ArrayRowSource(QList<QVariantList> rows = {}, QStringList fieldNames = {});

    // Replaces the rows; the pointer goes to the first row (or none when
    // empty) and observers are told of the change.
    void setRows(QList<QVariantList> rows);
    const QList<QVariantList>& rows() const { return rows_; }
    // Writes one value of a row and tells the observers.
    void setValue(qint64 row, int field, const QVariant& value);
    // Moves the pointer from outside the grid (a seek) and tells observers.
    // Row 0 (or any number outside the rows) puts the pointer past the end.
    void moveTo(qint64 row);

    qint64 keyCount() override;
    qint64 keyPosition() override;
    bool goToKey(qint64 n) override;
    qint64 skip(qint64 n) override;
    qint64 recordNumber() override;
    bool goToRecord(qint64 recno) override;
    int fieldIndex(const QString& name) override;
    QVariant fieldValue(int index) override;

private:
    QList<QVariantList> rows_;
    QStringList names_;
    qint64 current_ = 0; // 1-based row, 0 = past the end
};

} // namespace kit
