// A report's records read from a table work area: the table's current order
// within its scopes, one record at a time, as the table walks it (deleted
// records and records outside the scope are passed over by the table). No
// record is read ahead or kept: a list of a million books walks the index
// exactly as the grid would.
//
// An engine error while walking (a damaged index, a failed read) ends the
// walk, so a report can never loop on a record it cannot leave; the error is
// kept for the caller (error()).
//
// Thread-safety: none; the table's thread (the GUI thread).
#pragma once

#include "platform/dbf/status.h"
#include "reports/recordsource.h"

#include <functional>
#include <vector>

namespace dbf {
class Table;
}

namespace reports {

class TableSource : public RecordSource {
public:
    // The table must outlive the source.
    explicit TableSource(dbf::Table& table);

    bool eof() const override;
    void skip(long n) override;
    void goTop() override;
    long recNo() const override;
    bool goTo(long recNo) override;
    int fieldPos(const QString& name) const override;
    QVariant fieldGet(int pos) const override;
    using RecordSource::fieldGet;

    dbf::Table& table() const { return table_; }
    // The first engine error met while walking; ok when none.
    const dbf::Status& error() const { return error_; }

private:
    void keep(const dbf::Status& status);

    dbf::Table& table_;
    dbf::Status error_;
    bool failed_ = false;
    // One field block per field, made on first use.
    mutable std::vector<std::function<QVariant()>> blocks_;
};

} // namespace reports
