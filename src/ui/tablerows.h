// The record grid over a table: the rows are the keys of the table's current
// order within its scopes, read one record at a time as the grid paints them.
// The grid and the rest of the program share the table's record pointer.
// An engine error gives the grid its empty answer and is said through the
// program's failure reporter (setFailureReporter: the file, the cause and
// what helps); until one is set, through the kit's error path, once per
// distinct error (kit::RowSource).
#pragma once

#include "platform/kit/xbrowse_source.h"

#include <functional>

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
    Numbers numbers() override;
    bool countSome(int ms) override;

    dbf::Table& table() const { return table_; }

    // Who says an engine error met by any table source (`where` names the
    // call, for the log). The windows above the data layer install the
    // program's own; an empty one goes back to the kit's error path.
    using FailureReporter = std::function<void(const QString& where, const dbf::Status& error)>;
    static void setFailureReporter(FailureReporter reporter);

private:
    // True when `status` is ok; otherwise reports it (as met by `where`).
    bool check(const char* where, const dbf::Status& status);

    dbf::Table& table_;
};
