// dbfcheck --dump: a table's visible records as text, so that tables written
// by different engines (or before and after a change) compare line by line.
// Text and memo fields print as the upper-case hex of their bytes, so that
// padding and code-page bytes are seen exactly. A table that cannot be read,
// a memo that cannot be read or a damaged table (whose sound records are
// still printed) end the command with a one-line reason and exit code 1. A
// record count that differs from the header's is noted on the error stream.
#include "commands.h"

#include "platform/dbf/date.h"
#include "platform/dbf/table.h"
#include "platform/dbf/xbase.h"

#include <ostream>
#include <string>

namespace dbfcheck {

namespace {

void putHex(std::string& line, std::string_view bytes)
{
    static const char* digits = "0123456789ABCDEF";
    for (unsigned char c : bytes) {
        line += digits[c >> 4];
        line += digits[c & 0xF];
    }
}

} // namespace

int dump(const Args& args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 1) {
        err << "usage: dbfcheck --dump FILE\n";
        return 2;
    }
    dbf::OpenOptions options;
    options.access = dbf::Access::readOnly;
    options.noIndex = true;
    options.deletedHidden = true;
    auto opened = dbf::Table::open(args[0], options);
    if (!opened.ok()) {
        err << "dbfcheck: " << opened.status().toString() << "\n";
        return 1;
    }
    dbf::Table& table = **opened;
    if (!table.countNote().empty())
        err << "dbfcheck: note: " << table.countNote() << "\n";
    std::string line;
    for (;;) {
        if (table.eof())
            break;
        line = std::to_string(table.recno());
        for (int i = 0; i < table.fieldCount(); ++i) {
            const dbf::Field& f = table.field(i);
            line += '|';
            switch (f.type) {
            case dbf::FieldType::character:
                putHex(line, table.rawField(i));
                break;
            case dbf::FieldType::memo: {
                auto text = table.memo(i);
                if (!text.ok()) {
                    err << "dbfcheck: record " << table.recno() << ", field " << f.name << ": "
                        << text.status().toString() << "\n";
                    return 1;
                }
                putHex(line, *text);
                break;
            }
            case dbf::FieldType::numeric:
            case dbf::FieldType::floating:
                line += dbf::trimLeft(dbf::str(table.number(i), 40, f.decimals));
                break;
            case dbf::FieldType::date:
                line += dbf::dtos(table.date(i));
                break;
            case dbf::FieldType::logical:
                line += table.logical(i) ? 'T' : 'F';
                break;
            }
        }
        line += '\n';
        out << line;
        if (auto s = table.skip(1); !s.ok()) {
            err << "dbfcheck: " << s.toString() << "\n";
            return 1;
        }
    }
    const std::string damage = table.damage();
    if (auto s = table.close(); !s.ok()) {
        err << "dbfcheck: " << s.toString() << "\n";
        return 1;
    }
    if (!damage.empty()) {
        // The sound records are printed; the damage still fails the check.
        err << "dbfcheck: damaged table: " << damage << "\n";
        return 1;
    }
    return 0;
}

} // namespace dbfcheck
