#include "data/carry.h"

#include "data/tablewriter.h"

#include "platform/dbf/bulk.h"
#include "platform/dbf/dbffile.h"
#include "platform/dbf/fileio.h"
#include "platform/dbf/memo.h"
#include "platform/dbf/record.h"
#include "platform/dbf/xbase.h"

#include <algorithm>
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

Status carryField(
    TableWriter& target, char* out, const OldTable& old, const dbf::FieldCarry& c, const char* record, bool& memoLost)
{
    const Field& sf = old.header().fields[static_cast<size_t>(c.from)];
    const Field& tf = target.field(c.to);
    const std::string_view raw = dbf::fieldBytes(sf, record);
    std::optional<std::string> memo;
    if (c.needsMemo()) {
        auto text = old.memo(sf, record);
        if (!text.ok())
            return text.status();
        if (!*text) {
            memoLost = true;
            return {};
        }
        memo = std::move(**text);
    }
    if (auto text = dbf::carryValue(c, raw, memo ? std::string_view(*memo) : std::string_view(), out + tf.offset))
        return target.putMemo(tf, out, *text);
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

    std::vector<Field> targetFields;
    for (int i = 0; i < target.fieldCount(); ++i)
        targetFields.push_back(target.field(i));
    const std::vector<dbf::FieldCarry> plan = dbf::carryPlan(oldFields, targetFields);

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
            for (const dbf::FieldCarry& c : plan) {
                if (Status s = carryField(target, *out, old, c, record, memoLost); !s.ok())
                    return s.withContext("record " + std::to_string(first + k) + " of " + oldTable.filename().string());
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
