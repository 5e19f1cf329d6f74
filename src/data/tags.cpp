#include "data/tags.h"

#include "platform/dbf/cdx_index.h"
#include "platform/dbf/fileio.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace data {

namespace {

dbf::TagSpec specOf(const TagDef& tag)
{
    return dbf::TagSpec { std::string(tag.name), std::string(tag.key), std::string(tag.condition), tag.descending };
}

} // namespace

dbf::Status createTags(dbf::Table& t, const TableDef& table, const TagProgress& perRecord, std::size_t sortBudget)
{
    std::function<bool(std::uint32_t)> progress;
    if (perRecord)
        progress = [&perRecord](std::uint32_t) { return perRecord(); };
    std::vector<dbf::TagSpec> specs;
    for (const TagDef& tag : table.tags)
        specs.push_back(specOf(tag));
    return t.createTags(specs, progress, sortBudget);
}

dbf::Status packTable(dbf::Table& t)
{
    // The flags are read in large blocks: far cheaper than rewriting and
    // syncing a whole table that has nothing to remove.
    const size_t length = t.header().recordLength;
    const std::uint32_t total = t.lastRec();
    const std::uint32_t chunk = static_cast<std::uint32_t>(std::max<size_t>(1, (1 << 20) / length));
    std::vector<char> buffer(static_cast<size_t>(std::min(chunk, std::max<std::uint32_t>(total, 1))) * length);
    bool anyDeleted = false;
    for (std::uint32_t first = 1; first <= total && !anyDeleted;) {
        const std::uint32_t n = std::min(chunk, total - first + 1);
        if (dbf::Status s = t.readRecords(first, n, buffer.data()); !s.ok())
            return s;
        for (std::uint32_t k = 0; k < n && !anyDeleted; ++k)
            anyDeleted = buffer[static_cast<size_t>(k) * length] == dbf::kDeletedFlag;
        first += n;
    }
    return anyDeleted ? t.pack() : t.goTop();
}

Environments convertedEnvironment(Environments e)
{
    if (e.legacy == 0 && e.current == 0)
        e.legacy = 3;
    return e;
}

dbf::Status convertSoftwareEnvironments(dbf::Table& t)
{
    const int legacy = t.fieldIndex("SOENTORNO");
    const int current = t.fieldIndex("SOENTORNO6");
    if (legacy < 0 || current < 0)
        return {};
    for (std::uint32_t r = 1; r <= t.lastRec(); ++r) {
        if (dbf::Status s = t.goTo(r); !s.ok())
            return s;
        const Environments before { static_cast<int>(t.number(legacy)), static_cast<int>(t.number(current)) };
        const Environments after = convertedEnvironment(before);
        if (after.legacy != before.legacy)
            if (dbf::Status s = t.putNumber(legacy, after.legacy); !s.ok())
                return s;
    }
    if (dbf::Status s = t.commit(); !s.ok())
        return s;
    return t.goTop();
}

dbf::Status indexFolder(const fs::path& folder, bool asReindex)
{
    for (const ReindexStep& step : reindexSteps()) {
        const TableDef& def = *step.table;
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::string name = it->path().filename().string();
            for (char& c : name)
                c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            if (name == def.cdxName())
                fs::remove(it->path(), ec);
        }
        auto found = dbf::findFileNoCase(folder, def.dbfName());
        if (!found.ok())
            return found.status();
        auto opened = dbf::Table::open(*found);
        if (!opened.ok())
            return opened.status().withContext(def.dbfName());
        dbf::Table& t = **opened;
        dbf::Status s = asReindex ? packTable(t) : dbf::Status();
        if (s.ok() && asReindex && def.file == "software")
            s = convertSoftwareEnvironments(t);
        if (s.ok())
            s = createTags(t, def, {});
        const dbf::Status closed = t.close();
        if (!s.ok())
            return s.withContext(def.dbfName());
        if (!closed.ok())
            return closed.withContext(def.dbfName());
    }
    return {};
}

dbf::Status selectOrder(dbf::Table& t, std::string_view name)
{
    return name.empty() ? t.selectOrder(0) : t.selectOrder(name);
}

std::string orderName(const dbf::Table& t) { return t.orderName(); }

dbf::Result<bool> seekKey(dbf::Table& t, std::string_view key) { return t.seek(key); }

dbf::Result<std::uint64_t> keyPosition(dbf::Table& t) { return t.keyPosition(); }

dbf::Result<std::uint64_t> keyCount(dbf::Table& t) { return t.keyCount(); }

} // namespace data
