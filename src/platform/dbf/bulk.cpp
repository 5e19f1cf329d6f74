// Creating tables and appending from other tables.
#include "platform/dbf/bulk.h"

#include "platform/dbf/fileio.h"
#include "platform/dbf/memo.h"
#include "platform/dbf/xbase.h"

#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace dbf {

namespace {

bool isFile(const fs::path& p)
{
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

bool isNumber(FieldType t)
{
    return t == FieldType::numeric || t == FieldType::floating;
}
bool isTextual(FieldType t)
{
    return t == FieldType::character || t == FieldType::memo;
}

struct FieldCopy {
    int from;
    int to;
};

Status copyField(Table& target, Table& source, const FieldCopy& c)
{
    const Field& sf = source.field(c.from);
    const Field& tf = target.field(c.to);
    if (sf.type == FieldType::memo) {
        auto text = source.memo(c.from);
        if (!text.ok()) return text.status();
        if (text->empty()) return {};
        return tf.type == FieldType::memo ? target.putMemo(c.to, *text) : target.putText(c.to, *text);
    }
    switch (tf.type) {
    case FieldType::character:
        return target.putText(c.to, source.rawField(c.from));
    case FieldType::memo: {
        const std::string_view text = trimRight(source.rawField(c.from));
        return text.empty() ? Status() : target.putMemo(c.to, text);
    }
    case FieldType::numeric:
    case FieldType::floating:
        if (sf.width == tf.width && sf.decimals == tf.decimals)
            return target.putRaw(c.to, source.rawField(c.from)); // same layout: keep the bytes
        if (emptyText(source.rawField(c.from))) return {};
        return target.putNumber(c.to, source.number(c.from));
    case FieldType::date:
        return target.putDate(c.to, source.date(c.from));
    case FieldType::logical:
        return target.putLogical(c.to, source.logical(c.from));
    }
    return {};
}

bool compatible(FieldType from, FieldType to)
{
    if (from == to) return true;
    if (isNumber(from) && isNumber(to)) return true;
    return isTextual(from) && isTextual(to);
}

} // namespace

Status createTable(const fs::path& dbfPath, const std::vector<FieldSpec>& fields)
{
    if (Status s = checkFieldSpecs(fields); !s.ok()) return s;
    const DbfHeader header = newHeader(fields);
    const bool withMemo = header.memoFormat != MemoFormat::none;

    // Refuse to replace a table that is open: its user would go on writing to
    // a file that no longer has a name. The lock is held until the new file
    // has taken the name.
    std::optional<File> old;
    if (isFile(dbfPath)) {
        auto f = File::open(dbfPath, Access::readWrite);
        if (!f.ok()) return f.status();
        old.emplace(std::move(*f));
    }

    auto rep = ReplacementFile::create(dbfPath);
    if (!rep.ok()) return rep.status();
    if (Status s = DbfFile::writeEmptyTable(rep->file(), headerBytes(header)); !s.ok()) return s;

    // An existing memo file keeps its name; a new one takes the case of the
    // table's extension ("libros.fpt" beside "libros.dbf", "NA.FPT" beside "NA.DBF").
    const std::string ext = dbfPath.extension().string();
    const bool upperExt = ext.size() > 1 && ext[1] >= 'A' && ext[1] <= 'Z';
    fs::path existingMemo = siblingNoCase(dbfPath, ".fpt");
    if (!isFile(existingMemo)) existingMemo.replace_extension(upperExt ? ".FPT" : ".fpt");
    std::optional<ReplacementFile> memoRep;
    if (withMemo) {
        auto m = ReplacementFile::create(existingMemo);
        if (!m.ok()) return m.status();
        const std::string image = MemoFile::emptyFptImage(kFptNewBlockSize);
        if (Status s = m->file().writeAt(0, image.data(), image.size()); !s.ok()) return s;
        memoRep.emplace(std::move(*m));
    }
    // The table first: the new, empty table beside an old memo file is
    // consistent, while the old table beside a new memo file would not be.
    if (Status s = rep->commit(); !s.ok()) return s;
    if (memoRep) {
        if (Status s = memoRep->commit(); !s.ok()) return s;
    } else {
        for (const char* ext : { ".fpt", ".dbt" }) {
            const fs::path stale = siblingNoCase(dbfPath, ext);
            std::error_code ec;
            if (isFile(stale) && !fs::remove(stale, ec) && ec)
                return Status::ioError("cannot remove " + stale.string() + ": " + ec.message());
        }
    }
    return {};
}

Result<std::uint32_t> appendFrom(Table& target, Table& source)
{
    if (&target == &source) return Status::invalidArgument("a table cannot be appended to itself");
    if (Status s = target.flush(); !s.ok()) return s;
    std::vector<FieldCopy> copies;
    for (int to = 0; to < target.fieldCount(); ++to) {
        const int from = source.fieldIndex(target.field(to).name);
        if (from >= 0 && compatible(source.field(from).type, target.field(to).type))
            copies.push_back(FieldCopy { from, to });
    }

    const std::uint32_t saved = source.recno();
    const std::uint32_t total = source.lastRec();
    std::uint32_t appended = 0;
    Status failure;
    for (std::uint32_t r = 1; r <= total && failure.ok(); ++r) {
        if (Status s = source.goTo(r); !s.ok()) {
            failure = s;
            break;
        }
        if (source.deleted()) continue;
        if (Status s = target.appendBlank(); !s.ok()) {
            failure = s;
            break;
        }
        for (const FieldCopy& c : copies) {
            if (Status s = copyField(target, source, c); !s.ok()) {
                failure = s.withContext(
                    "record " + std::to_string(r) + " of " + source.path().filename().string());
                break;
            }
        }
        ++appended;
    }
    if (Status s = target.flush(); failure.ok() && !s.ok()) failure = s;
    (void)source.goTo(saved);
    if (!failure.ok()) return failure;
    return appended;
}

Result<std::uint32_t> appendFrom(Table& target, const fs::path& sourcePath)
{
    OpenOptions options;
    options.access = Access::readOnly;
    options.noIndex = true;
    auto source = Table::open(sourcePath, options);
    if (!source.ok()) return source.status();
    auto result = appendFrom(target, **source);
    (void)(*source)->close();
    return result;
}

} // namespace dbf
