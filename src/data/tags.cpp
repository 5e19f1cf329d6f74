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

namespace data {

dbf::Status selectOrder(dbf::Table& t, std::string_view name)
{
    (void)t;
    if (name.empty())
        return {};
    return dbf::Status::notSupported("compound indexes are not available");
}

std::string orderName(const dbf::Table& t)
{
    (void)t;
    return {};
}

dbf::Result<bool> seekKey(dbf::Table& t, std::string_view key)
{
    (void)t;
    (void)key;
    return dbf::Status::notSupported("compound indexes are not available");
}

dbf::Result<std::uint64_t> keyPosition(dbf::Table& t)
{
    (void)t;
    return dbf::Status::notSupported("compound indexes are not available");
}

dbf::Result<std::uint64_t> keyCount(dbf::Table& t)
{
    (void)t;
    return dbf::Status::notSupported("compound indexes are not available");
}

} // namespace data
