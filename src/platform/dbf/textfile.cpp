// Copying a table to fixed-width text and appending from it.
#include "platform/dbf/textfile.h"

#include "platform/dbf/fileio.h"
#include "platform/dbf/xbase.h"

#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace dbf {

namespace {

constexpr size_t kChunk = 256 * 1024;

std::vector<int> lineFields(const Table& table)
{
    std::vector<int> out;
    for (int i = 0; i < table.fieldCount(); ++i)
        if (table.field(i).type != FieldType::memo)
            out.push_back(i);
    return out;
}

Status storeLine(Table& table, const std::vector<int>& fields, std::string_view line)
{
    if (Status s = table.appendBlank(); !s.ok())
        return s;
    size_t pos = 0;
    for (int i : fields) {
        const Field& f = table.field(i);
        const size_t w = static_cast<size_t>(f.width);
        const std::string_view part = pos < line.size() ? line.substr(pos, w) : std::string_view();
        pos += w;
        Status s;
        switch (f.type) {
        case FieldType::character:
            s = table.putRaw(i, part);
            break;
        case FieldType::numeric:
        case FieldType::floating:
            if (!emptyText(part))
                s = table.putNumber(i, val(part));
            break;
        case FieldType::date:
            s = table.putDate(i, dateFromDtos(part));
            break;
        case FieldType::logical:
            if (!part.empty() && part[0] != ' ')
                s = table.putLogical(i, part[0] == 'T' || part[0] == 't' || part[0] == 'Y' || part[0] == 'y');
            break;
        case FieldType::memo:
            break;
        }
        if (!s.ok())
            return s;
    }
    return {};
}

} // namespace

Result<std::uint32_t> copyToText(Table& table, const fs::path& textPath)
{
    const std::vector<int> fields = lineFields(table);
    if (fields.empty())
        return Status::invalidArgument("table has no field that fits a text line");
    auto rep = ReplacementFile::create(textPath);
    if (!rep.ok())
        return rep.status();

    const std::uint32_t saved = table.recno();
    const bool wasEof = table.eof();
    std::string buffer;
    buffer.reserve(kChunk + 1024);
    std::uint64_t offset = 0;
    std::uint32_t lines = 0;
    Status failure = table.goTop();
    while (failure.ok() && !table.eof()) {
        for (int i : fields)
            buffer.append(table.rawField(i));
        buffer += "\r\n";
        ++lines;
        if (buffer.size() >= kChunk) {
            failure = rep->file().writeAt(offset, buffer.data(), buffer.size());
            offset += buffer.size();
            buffer.clear();
        }
        if (failure.ok())
            failure = table.skip(1);
    }
    if (failure.ok()) {
        buffer += kTextEndOfFile;
        failure = rep->file().writeAt(offset, buffer.data(), buffer.size());
    }
    if (failure.ok())
        failure = rep->commit();
    // goTo reads nothing; it fails only on a pending write, which the walk met first (failure).
    (void)table.goTo(wasEof ? 0 : saved);
    if (!failure.ok())
        return failure;
    return lines;
}

Result<std::uint32_t> appendFromText(Table& table, const fs::path& textPath)
{
    const std::vector<int> fields = lineFields(table);
    if (fields.empty())
        return Status::invalidArgument("table has no field that fits a text line");
    size_t lineWidth = 0;
    for (int i : fields)
        lineWidth += static_cast<size_t>(table.field(i).width);

    auto file = File::open(textPath, Access::readOnly);
    if (!file.ok())
        return file.status();

    // The line is kept up to one byte past what the fields take, enough to
    // see a CR that ends it; the rest of a long line is read and dropped.
    std::string line;
    size_t lineLength = 0;
    std::uint32_t appended = 0;
    auto emit = [&]() -> Status {
        if (lineLength == line.size() && !line.empty() && line.back() == '\r')
            line.pop_back();
        Status s = storeLine(table, fields, line);
        line.clear();
        lineLength = 0;
        if (s.ok())
            ++appended;
        return s;
    };

    std::vector<char> chunk(kChunk);
    std::uint64_t offset = 0;
    bool done = false;
    while (!done) {
        auto got = file->readAt(offset, chunk.data(), chunk.size());
        if (!got.ok())
            return got.status();
        if (*got == 0)
            break;
        offset += *got;
        for (size_t k = 0; k < *got; ++k) {
            const char c = chunk[k];
            if (c == kTextEndOfFile) {
                done = true;
                break;
            }
            if (c == '\n') {
                if (Status s = emit(); !s.ok())
                    return s;
                continue;
            }
            ++lineLength;
            if (line.size() <= lineWidth)
                line += c;
        }
    }
    if (lineLength > 0)
        if (Status s = emit(); !s.ok())
            return s;
    if (Status s = table.flush(); !s.ok())
        return s;
    return appended;
}

} // namespace dbf
