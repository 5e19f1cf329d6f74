// Keeping a table's place while a reference-list routine walks it.
#pragma once

#include "platform/dbf/table.h"
#include "platform/kit/errorlog.h"
#include "shell/causes.h"

#include <QString>
#include <cstdint>

namespace reference {

// An engine failure met on the way: it is said with its cause and what helps
// (datacmd/causes.h), and the routine goes on with what it has.
inline void reportFailure(const char* what, const dbf::Status& status)
{
    if (!status.ok())
        reportEngineFailure(QString::fromLatin1(what), status);
}

// Keeps a table's order and current record and puts them back when it goes.
class KeepPosition {
public:
    explicit KeepPosition(dbf::Table& table)
        : table_(table)
        , order_(table.orderNumber())
        , recno_(table.eof() ? 0 : table.recno()) // 0 goes back to the end
    {
    }
    ~KeepPosition()
    {
        reportFailure("selectOrder", table_.selectOrder(order_));
        reportFailure("goTo", table_.goTo(recno_));
    }
    KeepPosition(const KeepPosition&) = delete;
    KeepPosition& operator=(const KeepPosition&) = delete;

private:
    dbf::Table& table_;
    int order_;
    std::uint32_t recno_;
};

} // namespace reference
