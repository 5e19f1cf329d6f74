/*
 * Fills a new table in one pass: create makes the empty files and sizes a buffer of whole records,
 * newRecord hands out blank slots in that buffer and flushes it when full, and putMemo writes each
 * text straight to the memo file. finish writes what is left, the end-of-file byte and a header
 * that counts the records, then closes the memo file before syncing the table.
 */
#include "data/tablewriter.h"

#include "platform/dbf/bulk.h"
#include "platform/dbf/record.h"

#include <cstring>

namespace fs = std::filesystem;
using dbf::Status;

namespace data {

namespace {

// Records are written in blocks of about this size.
constexpr size_t kBlockBytes = 1 << 20;

} // namespace

dbf::Result<std::unique_ptr<TableWriter>> TableWriter::create(
    const fs::path& dbfPath, const std::vector<dbf::FieldSpec>& fields)
{
    if (Status s = dbf::createTable(dbfPath, fields); !s.ok())
        return s;
    auto w = std::unique_ptr<TableWriter>(new TableWriter());
    auto file = dbf::File::open(dbfPath, dbf::Access::readWrite);
    if (!file.ok())
        return file.status();
    w->file_ = std::move(*file);
    w->header_ = dbf::newHeader(fields);
    if (w->header_.memoFormat == dbf::MemoFormat::fpt) {
        auto memo
            = dbf::MemoFile::open(dbf::siblingNoCase(dbfPath, ".fpt"), dbf::MemoFormat::fpt, dbf::Access::readWrite);
        if (!memo.ok())
            return memo.status();
        w->memo_ = std::move(*memo);
    }
    w->blank_ = dbf::blankRecord(w->header_);
    const size_t length = w->header_.recordLength;
    // The buffer holds a whole number of records, about 1 MiB and at least one: a length of 300
    // gives 1048576 / 300 = 3495 records, or 1048500 bytes.
    w->buffer_.resize(std::max(length, kBlockBytes / length * length));
    return w;
}

dbf::Result<char*> TableWriter::newRecord()
{
    // count_ is the header's 32-bit record count, so stopping here keeps ++count_ from wrapping.
    if (count_ == UINT32_MAX)
        return Status::invalidArgument("table full");
    const size_t length = header_.recordLength;
    // Flushing before a record would not fit keeps each record whole in one block; it also reuses
    // the buffer, so earlier record pointers go stale.
    if (used_ + length > buffer_.size())
        if (Status s = flushBuffer(); !s.ok())
            return s;
    char* record = buffer_.data() + used_;
    std::memcpy(record, blank_.data(), length);
    used_ += length;
    ++count_;
    return record;
}

Status TableWriter::putMemo(const dbf::Field& field, char* record, std::string_view text)
{
    if (!memo_)
        return Status::invalidArgument("the table has no memo file");
    auto block = memo_->write(0, text);
    if (!block.ok())
        return block.status();
    dbf::writeMemoBlock(field, record, *block);
    return {};
}

Status TableWriter::flushBuffer()
{
    if (used_ == 0)
        return {};
    // Blocks are appended in order just after the header, at the offset of the records already
    // written.
    if (Status s = file_.writeAt(header_.headerLength + written_, buffer_.data(), used_); !s.ok())
        return s;
    written_ += used_;
    used_ = 0;
    return {};
}

Status TableWriter::finish()
{
    if (Status s = flushBuffer(); !s.ok())
        return s;
    const char eof = dbf::kEndOfFile;
    if (Status s = file_.writeAt(header_.headerLength + written_, &eof, 1); !s.ok())
        return s;
    // The header is written only after every record, so the record count matches what is in the
    // file.
    dbf::DbfHeader counted = header_;
    counted.recordCount = count_;
    counted.lastUpdate = dbf::Date::today();
    const std::string image = dbf::headerBytes(counted);
    if (Status s = file_.writeAt(0, image.data(), image.size()); !s.ok())
        return s;
    // The memo texts first: a table on the disk never points past its memo file.
    if (memo_) {
        if (Status s = memo_->close(); !s.ok())
            return s;
    }
    if (Status s = file_.sync(); !s.ok())
        return s;
    file_.close();
    return {};
}

} // namespace data
