// Where a report reads its records: a small interface over a table work
// area (current record, end of file, moving on, field values by name), with
// an in-memory implementation for tests and for lists built in memory.
//
// A table work area implements it in its order and scope, passing over
// records it hides (deleted, out of scope), so the engine only ever sees the
// records it is meant to print.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

namespace reports {

class RecordSource {
public:
    virtual ~RecordSource() = default;

    // True when positioned past the last record (or the source is empty).
    virtual bool eof() const = 0;
    // Moves n records on (back when negative). Past the last record the
    // source is at end of file; before the first it stays on the first.
    virtual void skip(long n) = 0;
    virtual void goTop() = 0;
    // The current record's number (1-based); 0 at end of file.
    virtual long recNo() const = 0;
    // Makes record `recNo` current; false (and end of file) when there is
    // no such record.
    virtual bool goTo(long recNo) = 0;
    // The position (0-based) of a field by name in any case; -1 when unknown.
    virtual int fieldPos(const QString& name) const = 0;
    // The value of a field of the current record: text (trailing blanks
    // kept), a number as double, a date as QDate, a logical as bool. An
    // invalid value for an unknown field or at end of file.
    virtual QVariant fieldGet(int pos) const = 0;
    QVariant fieldGet(const QString& name) const { return fieldGet(fieldPos(name)); }
};

// A reader of one field of the current record of `source`, for a column's
// data line; the field is looked up by name once. The source must outlive
// the reader.
std::function<QVariant()> fieldReader(const RecordSource& source, const QString& field);

// Records held in memory, in the order given. Field names match in any case.
class MemorySource : public RecordSource {
public:
    MemorySource(QStringList fields, std::vector<QVariantList> rows);

    bool eof() const override { return pos_ >= static_cast<long>(rows_.size()); }
    void skip(long n) override;
    void goTop() override { pos_ = 0; }
    long recNo() const override { return eof() ? 0 : pos_ + 1; }
    bool goTo(long recNo) override;
    int fieldPos(const QString& name) const override;
    QVariant fieldGet(int pos) const override;
    using RecordSource::fieldGet;
    long recCount() const { return static_cast<long>(rows_.size()); }

private:
    QStringList fields_;
    std::vector<QVariantList> rows_;
    long pos_ = 0;
};

} // namespace reports
