// Helpers shared by the index tests: the fixture's order listings and a
// minimal read-only view of a DBF file's records, enough to compute keys from
// the fixture tables without the table engine.
#pragma once

#include "platform/dbf/cdx_index.h"
#include "platform/dbf/expr.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace cdxtest {

// One tag of an orders listing: its header line and its record numbers.
struct ListedOrder {
    std::string header;
    std::vector<std::uint32_t> recnos;
};

// Reads a "*.orders.txt" listing: "TAG name ..." lines followed by numbers.
inline std::map<std::string, ListedOrder> readOrders(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    std::map<std::string, ListedOrder> out;
    std::string line;
    ListedOrder* current = nullptr;
    while (std::getline(in, line)) {
        if (line.rfind("TAG ", 0) == 0) {
            std::istringstream words(line.substr(4));
            std::string name;
            words >> name;
            current = &out[name];
            current->header = line;
            continue;
        }
        std::istringstream numbers(line);
        std::uint32_t n = 0;
        while (current && numbers >> n)
            current->recnos.push_back(n);
    }
    return out;
}

// The raw bytes of a DBF file's fields, record by record.
struct RawField {
    std::string name;
    char type = 'C';
    int width = 0;
    int decimals = 0;
    int offset = 0; // from the start of the record (the deletion flag is byte 0)
};

struct RawTable {
    std::vector<RawField> fields;
    std::vector<std::string> records; // whole records, deletion flag first

    int field(const std::string& name) const
    {
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i].name == name)
                return static_cast<int>(i);
        throw std::runtime_error("no field " + name);
    }
    std::string value(std::size_t recno, const std::string& name) const
    {
        const RawField& f = fields[static_cast<std::size_t>(field(name))];
        return records.at(recno - 1).substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.width));
    }
    bool deleted(std::size_t recno) const { return records.at(recno - 1)[0] == '*'; }
};

inline RawTable readRawTable(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u16 = [&](std::size_t o) {
        return static_cast<unsigned>(
            static_cast<unsigned char>(b.at(o)) | static_cast<unsigned char>(b.at(o + 1)) << 8);
    };
    auto u32 = [&](std::size_t o) { return u16(o) | u16(o + 2) << 16; };
    RawTable t;
    const std::size_t count = u32(4);
    const std::size_t headerLen = u16(8);
    const std::size_t recordLen = u16(10);
    int offset = 1;
    for (std::size_t o = 32; o + 32 <= headerLen && b.at(o) != '\r'; o += 32) {
        RawField f;
        f.name = std::string(b.data() + o, 11).c_str();
        f.type = b[o + 11];
        f.width = static_cast<unsigned char>(b[o + 16]);
        f.decimals = static_cast<unsigned char>(b[o + 17]);
        f.offset = offset;
        offset += f.width;
        t.fields.push_back(f);
    }
    for (std::size_t i = 0; i < count; ++i)
        t.records.push_back(b.substr(headerLen + i * recordLen, recordLen));
    return t;
}

// A record of a RawTable seen through the engine's RecordAccess.
class RawRecord : public dbf::RecordAccess {
public:
    explicit RawRecord(const RawTable& table, std::size_t recno = 1)
        : table_(table)
        , recno_(recno)
    {
    }
    void go(std::size_t recno) { recno_ = recno; }
    int fieldCount() const override { return static_cast<int>(table_.fields.size()); }
    dbf::FieldInfo fieldInfo(int i) const override
    {
        const RawField& f = table_.fields[static_cast<std::size_t>(i)];
        return { f.name, f.type, f.width, f.decimals };
    }
    std::string_view fieldBytes(int i) const override
    {
        const RawField& f = table_.fields[static_cast<std::size_t>(i)];
        return std::string_view(table_.records[recno_ - 1])
            .substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.width));
    }
    bool isDeleted() const override { return table_.deleted(recno_); }

private:
    const RawTable& table_;
    std::size_t recno_;
};

// The records of a RawTable as the index builds read them.
class RawSource : public dbf::RecordSource {
public:
    explicit RawSource(const RawTable& table)
        : table_(table)
        , record_(table)
    {
    }
    std::uint32_t recordCount() const override { return static_cast<std::uint32_t>(table_.records.size()); }
    dbf::Result<const dbf::RecordAccess*> record(std::uint32_t recno) override
    {
        record_.go(recno);
        return static_cast<const dbf::RecordAccess*>(&record_);
    }

private:
    const RawTable& table_;
    RawRecord record_;
};

// Walks a tag in its own order (descending tags from the stored end) and
// returns the record numbers; an empty list and a failure on error.
inline std::vector<std::uint32_t> walkTag(dbf::CdxTag& tag, dbf::Status* status = nullptr)
{
    std::vector<std::uint32_t> out;
    dbf::cdx::Cursor c;
    auto& tree = tag.tree();
    dbf::Status s = tag.descending() ? tree.last(c) : tree.first(c);
    while (s.ok() && c.valid()) {
        out.push_back(c.recno);
        s = tag.descending() ? tree.prev(c) : tree.next(c);
    }
    if (status)
        *status = s;
    return s.ok() ? out : std::vector<std::uint32_t> {};
}

// Builds a table in memory: fields as {name, type, width, decimals} and
// records as lists of field values (padded to the width: text on the right,
// numbers on the left).
inline RawTable makeTable(const std::vector<RawField>& fields, const std::vector<std::vector<std::string>>& rows,
    const std::vector<bool>& deleted = {})
{
    RawTable t;
    int offset = 1;
    for (RawField f : fields) {
        f.offset = offset;
        offset += f.width;
        t.fields.push_back(f);
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::string rec(1, r < deleted.size() && deleted[r] ? '*' : ' ');
        for (std::size_t i = 0; i < t.fields.size(); ++i) {
            std::string v = i < rows[r].size() ? rows[r][i] : std::string();
            const std::size_t w = static_cast<std::size_t>(t.fields[i].width);
            if (v.size() > w)
                v.resize(w);
            if (t.fields[i].type == 'N')
                v.insert(0, w - v.size(), ' ');
            else
                v.append(w - v.size(), ' ');
            rec += v;
        }
        t.records.push_back(rec);
    }
    return t;
}

} // namespace cdxtest
