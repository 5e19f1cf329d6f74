// A report's walk over a table's current order and scope.
#include "reports/tablesource.h"

#include "platform/dbf/table.h"
#include "platform/kit/ansi.h"
#include "shell/common.h"

#include <QStringList>

namespace reports {

TableSource::TableSource(dbf::Table& table)
    : table_(table)
{
}

void TableSource::keep(const dbf::Status& status)
{
    if (status.ok() || failed_)
        return;
    failed_ = true;
    error_ = status;
}

bool TableSource::eof() const { return failed_ || table_.eof(); }

void TableSource::skip(long n)
{
    if (failed_)
        return;
    keep(table_.skip(n));
}

void TableSource::goTop()
{
    failed_ = false;
    error_ = dbf::Status();
    keep(table_.goTop());
}

long TableSource::recNo() const { return eof() ? 0 : static_cast<long>(table_.recno()); }

bool TableSource::goTo(long recNo)
{
    if (recNo < 1 || recNo > static_cast<long>(table_.lastRec()))
        return false;
    const dbf::Status status = table_.goTo(static_cast<std::uint32_t>(recNo));
    if (!status.ok())
        return false;
    failed_ = false;
    return !table_.eof();
}

int TableSource::fieldPos(const QString& name) const { return table_.fieldIndex(kit::toAnsi(name.trimmed())); }

QVariant TableSource::fieldGet(int pos) const
{
    if (pos < 0 || pos >= table_.fieldCount() || eof())
        return {};
    if (blocks_.empty())
        blocks_.resize(static_cast<size_t>(table_.fieldCount()));
    auto& block = blocks_[static_cast<size_t>(pos)];
    if (!block)
        block = BCAMPO({ kit::fromAnsi(table_.field(pos).name) }, 1, table_).get;
    return block();
}

} // namespace reports
