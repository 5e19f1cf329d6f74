#include "data/carry.h"

#include "data/tablewriter.h"

#include "platform/dbf/codepage.h"
#include "platform/dbf/dbffile.h"
#include "platform/dbf/fileio.h"
#include "platform/dbf/memo.h"
#include "platform/dbf/record.h"
#include "platform/dbf/xbase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
using dbf::Field;
using dbf::FieldType;
using dbf::Status;

namespace data {

namespace {

// Records read from the old table in one go.
constexpr size_t kChunkBytes = 256 * 1024;

enum class Conv {
    same,          // identical layout: the bytes as they stand
    text,          // C to C of another width: cut or padded
    memoToMemo,
    textToMemo,
    memoToText,    // only when the memo fits the field
    number,        // N to N of another layout: only when the value survives
    textToNumber,
    textToDate,
    numberToText,
    dateToText,
    textToLogical,
    logicalToText,
};

struct FieldMap {
    int from;
    int to;
    Conv conv;
};

FieldType normal(FieldType t) { return t == FieldType::floating ? FieldType::numeric : t; }

std::optional<Conv> conversion(const Field& from, const Field& to)
{
    const FieldType s = normal(from.type);
    const FieldType t = normal(to.type);
    if (s == t) {
        if (s == FieldType::memo)
            return Conv::memoToMemo;
        if (from.width == to.width && from.decimals == to.decimals)
            return Conv::same;
        if (s == FieldType::character)
            return Conv::text;
        if (s == FieldType::numeric)
            return Conv::number;
        return std::nullopt; // D and L have one width
    }
    switch (t) {
    case FieldType::character:
        if (s == FieldType::memo)
            return Conv::memoToText;
        if (s == FieldType::numeric)
            return Conv::numberToText;
        if (s == FieldType::date)
            return Conv::dateToText;
        if (s == FieldType::logical)
            return Conv::logicalToText;
        break;
    case FieldType::memo:
        if (s == FieldType::character)
            return Conv::textToMemo;
        break;
    case FieldType::numeric:
        if (s == FieldType::character)
            return Conv::textToNumber;
        break;
    case FieldType::date:
        if (s == FieldType::character)
            return Conv::textToDate;
        break;
    case FieldType::logical:
        if (s == FieldType::character)
            return Conv::textToLogical;
        break;
    default:
        break;
    }
    return std::nullopt;
}

std::string_view trimBoth(std::string_view text) { return dbf::trimLeft(dbf::trimRight(text)); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A text that is a number and nothing else: sign, digits, point, digits.
bool wholeNumber(std::string_view text)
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

// "YYYYMMDD", or a day, month and four-digit year separated by '-', '/' or '.'.
dbf::Date wholeDate(std::string_view text)
{
    if (text.size() == 8 && std::all_of(text.begin(), text.end(), isDigit))
        return dbf::dateFromDtos(text);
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
    return dbf::makeDate(parts[2], parts[1], parts[0]);
}

// Writes a number only when the field shows it without loss.
void putNumberExact(const Field& f, char* record, double value)
{
    const std::optional<std::string> text = dbf::formatNumber(value, f.width, f.decimals);
    if (!text || text->size() != static_cast<size_t>(f.width))
        return;
    if (std::fabs(dbf::val(*text) - value) > 1e-9 * std::max(1.0, std::fabs(value)))
        return;
    std::memcpy(record + f.offset, text->data(), text->size());
}

void putTextIfFits(const Field& f, char* record, std::string_view text)
{
    if (!text.empty() && text.size() <= static_cast<size_t>(f.width))
        dbf::writeText(f, record, text);
}

class OldTable {
public:
    static dbf::Result<std::unique_ptr<OldTable>> open(const fs::path& path);

    const dbf::DbfHeader& header() const { return dbf_->header(); }
    const dbf::DbfFile& file() const { return *dbf_; }
    bool memoMissing() const { return memoMissing_; }

    // The memo text a record's field points to; nothing when the memo file
    // is missing and the field points somewhere.
    dbf::Result<std::optional<std::string>> memo(const Field& f, const char* record) const
    {
        auto block = dbf::readMemoBlock(f, record);
        if (!block.ok())
            return block.status();
        if (*block == 0)
            return std::optional<std::string>(std::string());
        if (!memo_)
            return std::optional<std::string>();
        auto text = memo_->read(*block);
        if (!text.ok())
            return text.status();
        return std::optional<std::string>(std::move(*text));
    }

private:
    std::unique_ptr<dbf::DbfFile> dbf_;
    std::unique_ptr<dbf::MemoFile> memo_;
    bool memoMissing_ = false;
};

bool isFile(const fs::path& p)
{
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

dbf::Result<std::unique_ptr<OldTable>> OldTable::open(const fs::path& path)
{
    auto dbfFile = dbf::DbfFile::open(path, dbf::Access::readOnly);
    if (!dbfFile.ok())
        return dbfFile.status();
    if (!(*dbfFile)->damage().empty())
        return Status::corruption((*dbfFile)->damage());
    auto t = std::make_unique<OldTable>();
    t->dbf_ = std::move(*dbfFile);
    const dbf::DbfHeader& h = t->dbf_->header();
    if (h.memoFormat == dbf::MemoFormat::none)
        return t;

    dbf::MemoFormat format = h.memoFormat;
    fs::path memoPath;
    if (format == dbf::MemoFormat::fpt) {
        memoPath = dbf::siblingNoCase(path, ".fpt");
        // A plain table with memo fields may carry a dBase III memo file.
        if (!isFile(memoPath) && h.version == dbf::kVersionPlain) {
            const fs::path dbt = dbf::siblingNoCase(path, ".dbt");
            if (isFile(dbt)) {
                memoPath = dbt;
                format = dbf::MemoFormat::dbt3;
            }
        }
    } else {
        memoPath = dbf::siblingNoCase(path, ".dbt");
    }
    if (!isFile(memoPath)) {
        t->memoMissing_ = true;
        return t;
    }
    auto memo = dbf::MemoFile::open(memoPath, format, dbf::Access::readOnly);
    if (!memo.ok())
        return memo.status();
    t->memo_ = std::move(*memo);
    return t;
}

Status carryField(TableWriter& target, char* out, const OldTable& old, const FieldMap& m, const char* record,
                  bool& memoLost)
{
    const Field& sf = old.header().fields[static_cast<size_t>(m.from)];
    const Field& tf = target.field(m.to);
    const std::string_view raw = dbf::fieldBytes(sf, record);
    switch (m.conv) {
    case Conv::same:
        std::memcpy(out + tf.offset, raw.data(), raw.size());
        return {};
    case Conv::text:
        dbf::writeText(tf, out, raw);
        return {};
    case Conv::memoToMemo:
    case Conv::memoToText: {
        auto text = old.memo(sf, record);
        if (!text.ok())
            return text.status();
        if (!*text) {
            memoLost = true;
            return {};
        }
        if (m.conv == Conv::memoToText) {
            putTextIfFits(tf, out, dbf::trimRight(**text));
            return {};
        }
        return dbf::emptyText(**text) ? Status() : target.putMemo(tf, out, **text);
    }
    case Conv::textToMemo: {
        const std::string_view text = dbf::trimRight(raw);
        return text.empty() ? Status() : target.putMemo(tf, out, text);
    }
    case Conv::number:
        if (!dbf::emptyText(raw))
            putNumberExact(tf, out, dbf::readNumber(sf, record));
        return {};
    case Conv::textToNumber: {
        const std::string_view text = trimBoth(raw);
        if (wholeNumber(text))
            putNumberExact(tf, out, dbf::val(text));
        return {};
    }
    case Conv::textToDate: {
        const dbf::Date d = wholeDate(trimBoth(raw));
        if (!d.empty())
            dbf::writeDate(tf, out, d);
        return {};
    }
    case Conv::numberToText:
        putTextIfFits(tf, out, trimBoth(raw));
        return {};
    case Conv::dateToText: {
        const dbf::Date d = dbf::readDate(sf, record);
        if (!d.empty())
            putTextIfFits(tf, out, dbf::dtoc(d));
        return {};
    }
    case Conv::textToLogical: {
        const std::string text = dbf::upper(trimBoth(raw));
        if (text == "T" || text == ".T." || text == "S" || text == "Y")
            dbf::writeLogical(tf, out, true);
        else if (text == "F" || text == ".F." || text == "N")
            dbf::writeLogical(tf, out, false);
        return {};
    }
    case Conv::logicalToText:
        if (!dbf::emptyText(raw) && raw[0] != '?')
            dbf::writeText(tf, out, dbf::readLogical(sf, record) ? "T" : "F");
        return {};
    }
    return {};
}

} // namespace

dbf::Result<CarryResult> carryRecords(TableWriter& target, const fs::path& oldTable)
{
    auto opened = OldTable::open(oldTable);
    if (!opened.ok())
        return opened.status();
    const OldTable& old = **opened;
    const std::vector<Field>& oldFields = old.header().fields;

    std::vector<FieldMap> maps;
    for (int to = 0; to < target.fieldCount(); ++to) {
        for (size_t from = 0; from < oldFields.size(); ++from) {
            if (dbf::upper(oldFields[from].name) != dbf::upper(target.field(to).name))
                continue;
            if (auto conv = conversion(oldFields[from], target.field(to)))
                maps.push_back(FieldMap { static_cast<int>(from), to, *conv });
            break;
        }
    }

    CarryResult result;
    result.memoFileMissing = old.memoMissing();
    const size_t length = old.file().recordLength();
    const std::uint32_t total = old.file().recordCount();
    const std::uint32_t chunk = static_cast<std::uint32_t>(std::max<size_t>(1, kChunkBytes / length));
    std::vector<char> buffer(static_cast<size_t>(std::min(chunk, std::max<std::uint32_t>(total, 1))) * length);
    for (std::uint32_t first = 1; first <= total;) {
        const std::uint32_t n = std::min(chunk, total - first + 1);
        if (Status s = old.file().readRecords(first, n, buffer.data()); !s.ok())
            return s;
        for (std::uint32_t k = 0; k < n; ++k) {
            const char* record = buffer.data() + static_cast<size_t>(k) * length;
            if (record[0] == dbf::kDeletedFlag)
                continue;
            auto out = target.newRecord();
            if (!out.ok())
                return out.status();
            bool memoLost = false;
            for (const FieldMap& m : maps) {
                if (Status s = carryField(target, *out, old, m, record, memoLost); !s.ok())
                    return s.withContext("record " + std::to_string(first + k) + " of "
                                         + oldTable.filename().string());
            }
            ++result.records;
            if (memoLost)
                ++result.lostMemoRecords;
        }
        first += n;
    }
    return result;
}

} // namespace data
