// The record half of dbfcheck FOLDER: a table's records against its header
// and its memo file, and which records a tag lacks the keys of.
#include "commands.h"

#include "platform/dbf/expr.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_index.h"

#include <ostream>
#include <string>
#include <vector>

namespace dbfcheck {

namespace {

// Lines about one table stop after this many of a kind, then say how many
// more there were.
constexpr int kLinesPerKind = 10;

// Each number gets a leading space, and only the first 20 are listed, followed by " ..." when
// there are more; e.g. {3, 7} gives " 3 7" and an empty vector gives "".
std::string recordList(const std::vector<std::uint32_t>& recnos)
{
    std::string out;
    for (std::size_t i = 0; i < recnos.size() && i < 20; ++i) {
        out += ' ';
        out += std::to_string(recnos[i]);
    }
    if (recnos.size() > 20)
        out += " ...";
    return out;
}

} // namespace

// Header findings are reported first. Memos are then read for each record number from 1 to
// lastRec(), and any memo failure makes the result false whatever the header findings were.
bool checkRecords(dbf::Table& table, const std::string& name, std::ostream& out)
{
    bool sound = true;
    if (!table.damage().empty()) {
        out << name << ": damaged: " << table.damage() << "\n";
        sound = false;
    }
    if (!table.countNote().empty()) {
        out << name << ": record count: " << table.countNote() << "\n";
        sound = false;
    }
    std::vector<int> memoFields;
    for (int i = 0; i < table.fieldCount(); ++i)
        if (table.field(i).type == dbf::FieldType::memo)
            memoFields.push_back(i);
    if (memoFields.empty())
        return sound;
    int bad = 0;
    for (std::uint32_t r = 1; r <= table.lastRec(); ++r) {
        if (dbf::Status s = table.goTo(r); !s.ok()) {
            out << name << ": record " << r << " cannot be read: " << s.message() << "\n";
            // A record that cannot be read ends the scan at once, so later memos go unchecked and
            // the "more memos" line is not written.
            return false;
        }
        for (int i : memoFields) {
            auto text = table.memo(i);
            if (text.ok())
                continue;
            // bad counts every failure, but only the first kLinesPerKind are printed: 13 failures
            // give 10 lines and then "3 more memos cannot be read".
            if (++bad <= kLinesPerKind)
                out << name << ": record " << r << ", memo " << table.field(i).name << ": " << text.status().message()
                    << "\n";
        }
    }
    if (bad > kLinesPerKind)
        out << name << ": " << bad - kLinesPerKind << " more memos cannot be read\n";
    return sound && bad == 0;
}

void reportMissingKeys(dbf::Table& table, dbf::CdxTag& tag, const std::string& name, std::ostream& out)
{
    // Indexed by record number, so slot 0 is unused and held[r] covers r from 1 to lastRec().
    std::vector<bool> held(static_cast<std::size_t>(table.lastRec()) + 1, false);
    std::vector<std::uint32_t> beyond;
    dbf::cdx::Cursor c;
    // Walks the whole tag in tree order; a key pointing outside 1..lastRec() goes into beyond
    // instead of held.
    for (dbf::Status s = tag.tree().first(c); c.valid(); s = tag.tree().next(c)) {
        if (!s.ok())
            return; // the index check has said why
        if (c.recno >= 1 && c.recno <= table.lastRec())
            held[c.recno] = true;
        else
            beyond.push_back(c.recno);
    }
    dbf::CurrentRecord record(table);
    std::vector<std::uint8_t> key(tag.keyLength());
    std::vector<std::uint32_t> missing;
    for (std::uint32_t r = 1; r <= table.lastRec(); ++r) {
        // Records whose key the tag holds, and records that cannot be read, are not looked at.
        if (held[r] || !table.goTo(r).ok())
            continue;
        if (table.deletedHidden() && table.deleted() && !tag.excludesDeleted())
            continue; // a hidden record is not looked for
        // Only a record for which evaluate returns true, after writing its key into key, is
        // counted as missing.
        if (tag.evaluate(record, key.data()))
            missing.push_back(r);
    }
    if (!missing.empty())
        out << name << " TAG " << tag.name() << " lacks the keys of " << missing.size()
            << " records:" << recordList(missing) << "\n";
    if (!beyond.empty())
        out << name << " TAG " << tag.name() << " holds keys of " << beyond.size()
            << " records past the table's last:" << recordList(beyond) << "\n";
}

} // namespace dbfcheck
