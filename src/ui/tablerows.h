// The record grid over a table: the rows are the keys of the table's current
// order within its scopes, read one record at a time as the grid paints them.
// The grid and the rest of the program share the table's record pointer.
// An engine error gives the grid its empty answer and is reported through
// the kit's error path, once per distinct error (kit::RowSource).
#pragma once

#include "platform/kit/xbrowse_source.h"

namespace dbf {
class Status;
class Table;
} // namespace dbf

class TableRowSource : public kit::RowSource {
public:
    // The table must outlive the source (the window that holds both closes
    // the grid first).
    explicit TableRowSource(dbf::Table& table);

    qint64 keyCount() override;
    qint64 keyPosition() override;
    bool goToKey(qint64 n) override;
    qint64 skip(qint64 n) override;
    qint64 recordNumber() override;
    bool goToRecord(qint64 recno) override;
    int fieldIndex(const QString& name) override;
    QVariant fieldValue(int index) override;
    QString fieldText(int index, const QVariant& value) override;

    dbf::Table& table() const { return table_; }

private:
    // True when `status` is ok; otherwise reports it (as met by `where`).
    bool check(const char* where, const dbf::Status& status);

    dbf::Table& table_;
};
