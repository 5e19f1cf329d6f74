// Writing a whole new table in one pass: the structure rebuild fills each
// new table with every record of the old one, and record-at-a-time writes
// would cost a system call per record. The writer keeps the new records in a
// large buffer, writes them in blocks and, at the end, the header that counts
// them; then it syncs the memo file and the table to the disk.
//
// The files are the engine's own (created by dbf::createTable, records laid
// out by the engine's record functions); nothing else may use the table until
// finish() has returned.
//
// Not thread-safe.
#pragma once

#include "platform/dbf/dbffile.h"
#include "platform/dbf/fileio.h"
#include "platform/dbf/memo.h"
#include "platform/dbf/status.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace data {

class TableWriter {
public:
    // Creates an empty table of the structure at `dbfPath` (with its memo
    // file when a field is M), replacing any table of that name, and opens it
    // for writing. Errors: those of dbf::createTable and of opening the files.
    static dbf::Result<std::unique_ptr<TableWriter>> create(
        const std::filesystem::path& dbfPath, const std::vector<dbf::FieldSpec>& fields);

    const dbf::DbfHeader& header() const { return header_; }
    const dbf::Field& field(int i) const { return header_.fields[static_cast<size_t>(i)]; }
    int fieldCount() const { return static_cast<int>(header_.fields.size()); }

    // A new blank, live record at the end of the table, to be filled with the
    // engine's record functions (record.h). The pointer is valid until the
    // next newRecord() or finish().
    dbf::Result<char*> newRecord();
    // Stores a memo text and points the record's field to it.
    dbf::Status putMemo(const dbf::Field& field, char* record, std::string_view text);

    std::uint32_t count() const { return count_; }

    // Writes what is buffered, the end-of-file byte and the header with the
    // record count, and syncs memo file and table. After an error the table
    // is incomplete and must not be used.
    dbf::Status finish();

private:
    TableWriter() = default;
    dbf::Status flushBuffer();

    dbf::File file_;
    std::unique_ptr<dbf::MemoFile> memo_;
    dbf::DbfHeader header_;
    std::string blank_;
    std::vector<char> buffer_;
    size_t used_ = 0;
    std::uint64_t written_ = 0; // bytes of records already in the file
    std::uint32_t count_ = 0;
};

} // namespace data
