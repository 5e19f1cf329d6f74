// dbfcheck FOLDER and dbfcheck --order FILE TAG: the index half of the tool.
// FOLDER opens every table of a folder read-only, checks its records against
// its header and its memo file (records.cpp), then opens it with its
// structural index and checks that each tag holds exactly the visible
// records satisfying its condition, in the order of their freshly evaluated
// keys, naming the records whose keys a tag lacks; one line per finding and
// per tag, exit code 1 on any finding or a table that cannot be read. Records
// past the header's count get a line saying whether every tag holds their
// keys.
// --order prints a tag's record numbers from top to bottom on one line.
#include "commands.h"

#include "platform/dbf/table.h"
#include "platform/dbf/table_index.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>

namespace dbfcheck {

namespace {

namespace fs = std::filesystem;

dbf::OpenOptions readOnly(bool noIndex)
{
    dbf::OpenOptions o;
    o.access = dbf::Access::readOnly;
    o.noIndex = noIndex;
    o.deletedHidden = true;
    return o;
}

bool isDbf(const fs::path& p)
{
    std::string ext = p.extension().string();
    std::transform(
        ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".dbf";
}

// Records past the header's count (another program stopped before it
// wrote the count): whether the index holds their keys, which decides
// whether the program opens the table for writing with its index or asks
// for a re-index.
void reportUncounted(dbf::Table& table, dbf::TableIndex& index, const std::string& name, std::ostream& out)
{
    const dbf::DbfFile::CountFinding& f = table.countFinding();
    if (f.wholeRecords <= f.headerCount)
        return;
    out << name << ": records " << f.headerCount + 1 << " to " << f.wholeRecords
        << " past the header's count are whole; ";
    const dbf::Result<std::uint32_t> lacking = index.firstRecordLackingKeys(f.headerCount + 1, f.wholeRecords);
    if (!lacking.ok())
        out << "their keys cannot be looked for: " << lacking.status().message() << "\n";
    else if (lacking.value() == 0)
        out << "every tag holds their keys: the table opens with its index and its next commit writes the count\n";
    else
        out << "a tag lacks the key of record " << lacking.value() << ": the indexes must be rebuilt\n";
}

} // namespace

int checkFolder(const Args& args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 1) {
        err << "usage: dbfcheck FOLDER\n";
        return 2;
    }
    std::error_code ec;
    std::vector<fs::path> tables;
    for (const auto& entry : fs::directory_iterator(args[0], ec))
        if (entry.is_regular_file() && isDbf(entry.path()))
            tables.push_back(entry.path());
    if (ec) {
        err << "cannot read folder " << args[0] << ": " << ec.message() << "\n";
        return 1;
    }
    std::sort(tables.begin(), tables.end());
    int exit = 0;
    for (const fs::path& path : tables) {
        const std::string name = path.filename().string();
        {
            auto table = dbf::Table::open(path, readOnly(true));
            if (!table.ok()) {
                out << name << ": cannot be read: " << table.status().message() << "\n";
                exit = 1;
                continue;
            }
            if (!checkRecords(**table, name, out))
                exit = 1;
        }
        auto table = dbf::Table::open(path, readOnly(false));
        if (!table.ok()) {
            out << name << ": index cannot be read: " << table.status().message() << "\n";
            exit = 1;
            continue;
        }
        dbf::TableIndex* index = (*table)->index();
        if (!index) {
            out << name << ": no index\n";
            continue;
        }
        std::vector<std::string> report;
        const dbf::Status s = index->check(report);
        for (const std::string& line : report)
            out << name << " " << line << "\n";
        reportUncounted(**table, *index, name, out);
        if (!s.ok()) {
            if (report.empty())
                out << name << ": " << s.message() << "\n";
            exit = 1;
            for (std::size_t t = 0; t < index->cdx().tagCount(); ++t) {
                dbf::CdxTag& tag = index->cdx().tag(t);
                const std::string differs = "TAG " + tag.name() + " differs";
                if (std::any_of(report.begin(), report.end(),
                        [&](const std::string& line) { return line.rfind(differs, 0) == 0; }))
                    reportMissingKeys(**table, tag, name, out);
            }
        }
    }
    return exit;
}

int printOrder(const Args& args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 2) {
        err << "usage: dbfcheck --order FILE TAG\n";
        return 2;
    }
    auto table = dbf::Table::open(args[0], readOnly(false));
    if (!table.ok()) {
        err << args[0] << ": " << table.status().message() << "\n";
        return 1;
    }
    dbf::TableIndex* index = (*table)->index();
    const int n = index ? index->findOrder(args[1]) : -1;
    if (n < 0) {
        err << args[0] << ": no tag " << args[1] << "\n";
        return 1;
    }
    dbf::CdxTag& tag = index->cdx().tag(static_cast<std::size_t>(n - 1));
    dbf::cdx::Cursor c;
    dbf::Status s = tag.descending() ? tag.tree().last(c) : tag.tree().first(c);
    std::string line;
    while (s.ok() && c.valid()) {
        if (!line.empty())
            line += ' ';
        line += std::to_string(c.recno);
        s = tag.descending() ? tag.tree().prev(c) : tag.tree().next(c);
    }
    if (!s.ok()) {
        err << args[0] << ": " << s.message() << "\n";
        return 1;
    }
    out << line << "\n";
    return 0;
}

} // namespace dbfcheck
