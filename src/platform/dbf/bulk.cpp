// Creating tables and appending from other tables.
#include "platform/dbf/bulk.h"

#include "platform/dbf/codepage.h"
#include "platform/dbf/fileio.h"
#include "platform/dbf/memo.h"
#include "platform/dbf/record.h"
#include "platform/dbf/xbase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace dbf {

namespace {

bool isFile(const fs::path& p)
{
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

FieldType normal(FieldType t) { return t == FieldType::floating ? FieldType::numeric : t; }

std::optional<CarryRule> ruleFor(const Field& from, const Field& to)
{
    const FieldType s = normal(from.type);
    const FieldType t = normal(to.type);
    if (s == t) {
        if (s == FieldType::memo)
            return CarryRule::memoToMemo;
        if (from.width == to.width && from.decimals == to.decimals)
            return CarryRule::sameBytes;
        if (s == FieldType::character)
            return CarryRule::text;
        if (s == FieldType::numeric)
            return CarryRule::number;
        return std::nullopt; // D and L have one width
    }
    switch (t) {
    case FieldType::character:
        if (s == FieldType::memo)
            return CarryRule::memoToText;
        if (s == FieldType::numeric)
            return CarryRule::numberToText;
        if (s == FieldType::date)
            return CarryRule::dateToText;
        if (s == FieldType::logical)
            return CarryRule::logicalToText;
        break;
    case FieldType::memo:
        if (s == FieldType::character)
            return CarryRule::textToMemo;
        break;
    case FieldType::numeric:
        if (s == FieldType::character)
            return CarryRule::textToNumber;
        break;
    case FieldType::date:
        if (s == FieldType::character)
            return CarryRule::textToDate;
        break;
    case FieldType::logical:
        if (s == FieldType::character)
            return CarryRule::textToLogical;
        break;
    default:
        break;
    }
    return std::nullopt;
}

std::string_view trimBoth(std::string_view text) { return trimLeft(trimRight(text)); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "YYYYMMDD", or a day, month and four-digit year separated by '-', '/' or '.'.
Date wholeDate(std::string_view text)
{
    if (text.size() == 8 && std::all_of(text.begin(), text.end(), isDigit))
        return dateFromDtos(text);
    int parts[3] = { 0, 0, 0 };
    int lengths[3] = { 0, 0, 0 };
    int part = 0;
    for (char c : text) {
        if (isDigit(c)) {
            parts[part] = parts[part] * 10 + (c - '0');
            if (++lengths[part] > 4)
                return {};
        } else if ((c == '-' || c == '/' || c == '.') && part < 2 && lengths[part] > 0) {
            ++part;
        } else {
            return {};
        }
    }
    if (part != 2 || lengths[0] > 2 || lengths[1] > 2 || lengths[2] != 4)
        return {};
    return makeDate(parts[2], parts[1], parts[0]);
}

// Writes a number only when the field shows it without loss.
void putNumberExact(const Field& f, char* out, double value)
{
    const std::optional<std::string> text = formatNumber(value, f.width, f.decimals);
    if (!text || text->size() != static_cast<size_t>(f.width))
        return;
    if (std::fabs(val(*text) - value) > 1e-9 * std::max(1.0, std::fabs(value)))
        return;
    std::memcpy(out + f.offset, text->data(), text->size());
}

void putTextIfFits(const Field& f, char* out, std::string_view text)
{
    if (!text.empty() && text.size() <= static_cast<size_t>(f.width))
        writeText(f, out, text);
}

Field atZero(const Field& f)
{
    Field z = f;
    z.offset = 0;
    return z;
}

} // namespace

bool isNumberText(std::string_view text)
{
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    bool digits = false;
    while (i < text.size() && isDigit(text[i])) {
        ++i;
        digits = true;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            digits = true;
        }
    }
    return digits && i == text.size();
}

std::vector<FieldCarry> carryPlan(const std::vector<Field>& source, const std::vector<Field>& target)
{
    std::vector<FieldCarry> plan;
    for (size_t to = 0; to < target.size(); ++to) {
        const std::string name = upper(target[to].name);
        for (size_t from = 0; from < source.size(); ++from) {
            if (upper(source[from].name) != name)
                continue;
            if (auto rule = ruleFor(source[from], target[to]))
                plan.push_back(FieldCarry {
                    static_cast<int>(from), static_cast<int>(to), *rule, atZero(source[from]), atZero(target[to]) });
            break;
        }
    }
    return plan;
}

std::optional<std::string_view> carryValue(const FieldCarry& c, std::string_view raw, std::string_view memo, char* out)
{
    const Field& sf = c.source;
    const Field& tf = c.target;
    const char* in = raw.data();
    switch (c.rule) {
    case CarryRule::sameBytes:
        std::memcpy(out, raw.data(), std::min(raw.size(), static_cast<size_t>(tf.width)));
        break;
    case CarryRule::text:
        writeText(tf, out, raw);
        break;
    case CarryRule::memoToMemo:
        if (!emptyText(memo))
            return memo;
        break;
    case CarryRule::memoToText:
        putTextIfFits(tf, out, trimRight(memo));
        break;
    case CarryRule::textToMemo:
        if (const std::string_view text = trimRight(raw); !text.empty())
            return text;
        break;
    case CarryRule::number:
        if (!emptyText(raw))
            putNumberExact(tf, out, readNumber(sf, in));
        break;
    case CarryRule::textToNumber:
        if (const std::string_view text = trimBoth(raw); isNumberText(text))
            putNumberExact(tf, out, val(text));
        break;
    case CarryRule::textToDate:
        if (const Date d = wholeDate(trimBoth(raw)); !d.empty())
            writeDate(tf, out, d);
        break;
    case CarryRule::numberToText:
        putTextIfFits(tf, out, trimBoth(raw));
        break;
    case CarryRule::dateToText:
        if (const Date d = readDate(sf, in); !d.empty())
            putTextIfFits(tf, out, dtoc(d));
        break;
    case CarryRule::textToLogical: {
        const std::string text = upper(trimBoth(raw));
        if (text == "T" || text == ".T." || text == "S" || text == "Y")
            writeLogical(tf, out, true);
        else if (text == "F" || text == ".F." || text == "N")
            writeLogical(tf, out, false);
        break;
    }
    case CarryRule::logicalToText:
        if (!emptyText(raw) && raw[0] != '?')
            writeText(tf, out, readLogical(sf, in) ? "T" : "F");
        break;
    }
    return std::nullopt;
}

Status createTable(const fs::path& dbfPath, const std::vector<FieldSpec>& fields)
{
    if (Status s = checkFieldSpecs(fields); !s.ok())
        return s;
    const DbfHeader header = newHeader(fields);
    const bool withMemo = header.memoFormat != MemoFormat::none;

    // Refuse to replace a table that is open: its user would go on writing to
    // a file that no longer has a name. The lock is held until the new file
    // has taken the name.
    std::optional<File> old;
    if (isFile(dbfPath)) {
        auto f = File::open(dbfPath, Access::readWrite);
        if (!f.ok())
            return f.status();
        old.emplace(std::move(*f));
    }

    auto rep = ReplacementFile::create(dbfPath);
    if (!rep.ok())
        return rep.status();
    if (Status s = DbfFile::writeEmptyTable(rep->file(), headerBytes(header)); !s.ok())
        return s;

    // An existing memo file keeps its name; a new one takes the case of the
    // table's extension ("libros.fpt" beside "libros.dbf", "NA.FPT" beside "NA.DBF").
    const std::string ext = dbfPath.extension().string();
    const bool upperExt = ext.size() > 1 && ext[1] >= 'A' && ext[1] <= 'Z';
    fs::path existingMemo = siblingNoCase(dbfPath, ".fpt");
    if (!isFile(existingMemo))
        existingMemo.replace_extension(upperExt ? ".FPT" : ".fpt");
    std::optional<ReplacementFile> memoRep;
    if (withMemo) {
        auto m = ReplacementFile::create(existingMemo);
        if (!m.ok())
            return m.status();
        const std::string image = MemoFile::emptyFptImage(kFptNewBlockSize);
        if (Status s = m->file().writeAt(0, image.data(), image.size()); !s.ok())
            return s;
        memoRep.emplace(std::move(*m));
    }
    // The table first: the new, empty table beside an old memo file is
    // consistent, while the old table beside a new memo file would not be.
    if (Status s = rep->commit(); !s.ok())
        return s;
    if (memoRep) {
        if (Status s = memoRep->commit(); !s.ok())
            return s;
    } else {
        for (const char* ext : { ".fpt", ".dbt" }) {
            const fs::path stale = siblingNoCase(dbfPath, ext);
            std::error_code ec;
            if (isFile(stale) && !fs::remove(stale, ec) && ec)
                return Status::ioError("cannot remove " + stale.string() + ": " + ec.message(), ec.value());
        }
    }
    return {};
}

namespace {

// Carries one field of the source's current record into the target's.
Status carryInto(Table& target, Table& source, const FieldCarry& c)
{
    std::string memo;
    if (c.needsMemo()) {
        auto text = source.memo(c.from);
        if (!text.ok())
            return text.status();
        memo = std::move(*text);
    }
    std::string out(static_cast<size_t>(c.target.width), ' ');
    if (auto text = carryValue(c, source.rawField(c.from), memo, out.data()))
        return target.putMemo(c.to, *text);
    return c.target.type == FieldType::memo || emptyText(out) ? Status() : target.putRaw(c.to, out);
}

} // namespace

Result<std::uint32_t> appendFrom(Table& target, Table& source)
{
    if (&target == &source)
        return Status::invalidArgument("a table cannot be appended to itself");
    if (Status s = target.flush(); !s.ok())
        return s;
    std::vector<Field> sourceFields, targetFields;
    for (int i = 0; i < source.fieldCount(); ++i)
        sourceFields.push_back(source.field(i));
    for (int i = 0; i < target.fieldCount(); ++i)
        targetFields.push_back(target.field(i));
    const std::vector<FieldCarry> plan = carryPlan(sourceFields, targetFields);

    const std::uint32_t saved = source.recno();
    const std::uint32_t total = source.lastRec();
    std::uint32_t appended = 0;
    Status failure;
    for (std::uint32_t r = 1; r <= total && failure.ok(); ++r) {
        if (Status s = source.goTo(r); !s.ok()) {
            failure = s;
            break;
        }
        if (source.deleted())
            continue;
        if (Status s = target.appendBlank(); !s.ok()) {
            failure = s;
            break;
        }
        for (const FieldCarry& c : plan) {
            if (Status s = carryInto(target, source, c); !s.ok()) {
                failure = s.withContext("record " + std::to_string(r) + " of " + source.path().filename().string());
                break;
            }
        }
        ++appended;
    }
    if (Status s = target.flush(); failure.ok() && !s.ok())
        failure = s;
    // goTo reads nothing; it fails only on a pending write, which the walk met first (failure).
    (void)source.goTo(saved);
    if (!failure.ok())
        return failure;
    return appended;
}

Result<std::uint32_t> appendFrom(Table& target, const fs::path& sourcePath)
{
    OpenOptions options;
    options.access = Access::readOnly;
    options.noIndex = true;
    auto source = Table::open(sourcePath, options);
    if (!source.ok())
        return source.status();
    auto result = appendFrom(target, **source);
    // Opened read-only for the copy: its close has nothing to write.
    (void)(*source)->close();
    return result;
}

} // namespace dbf
