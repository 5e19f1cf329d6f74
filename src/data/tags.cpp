#include "data/tags.h"

#include "data/areas.h"

namespace data {

dbf::Status createTags(dbf::Table& t, const TableDef& table, const std::function<void(const TagDef&)>& beforeTag,
                       const TagProgress& perRecord)
{
    (void)t;
    (void)table;
    (void)beforeTag;
    (void)perRecord;
    // The engine's index layer is not part of the program yet.
    return dbf::Status::notSupported("compound indexes are not available");
}

} // namespace data
