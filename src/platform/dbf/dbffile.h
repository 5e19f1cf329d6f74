// The DBF table file: header, field descriptors and fixed-length record
// images, as the xBase family writes them. We write version 0xF5 (FoxPro with
// an FPT memo file) for tables with memo fields and 0x03 for the others, with
// the last-update date and the record count kept current and an end-of-file
// byte (0x1A) after the last record. We read those two and also 0x83 and 0x8B
// (dBase III and IV, with DBT memos) and 0x30-0x32 (Visual FoxPro).
//
// Layout (all integers little-endian):
//   0      version byte
//   1..3   date of last update: years since 1900, month, day
//   4..7   record count            8..9   header length   10..11 record length
//   28     table flags (0x01: structural index present)   29 code-page mark
//   32..   one 32-byte descriptor per field: name (11 bytes, NUL-padded),
//          type (11), offset in the record (12..15), width (16), decimals (17),
//          flags (18; 0x01 marks a hidden system field)
//   then   0x0D, and for Visual FoxPro 263 bytes of database link
//   header length onwards: records of `record length` bytes, each starting
//   with the deletion flag (' ' or '*'), then 0x1A.
//
// A commit writes the records, then the header that counts them, and makes
// both durable with one sync, so that a crash never leaves a committed record
// unreadable (see commit()).
#pragma once

#include "platform/dbf/date.h"
#include "platform/dbf/fileio.h"
#include "platform/dbf/page_cache.h"
#include "platform/dbf/status.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dbf {

// Version bytes.
inline constexpr std::uint8_t kVersionPlain = 0x03; // no memo
inline constexpr std::uint8_t kVersionFoxMemo = 0xF5; // FoxPro 2, FPT memo
inline constexpr std::uint8_t kVersionDbase3Memo = 0x83; // dBase III, DBT memo
inline constexpr std::uint8_t kVersionDbase4Memo = 0x8B; // dBase IV, DBT memo
inline constexpr std::uint8_t kVersionVisualFox = 0x30; // Visual FoxPro
inline constexpr std::uint8_t kVersionVisualFoxAutoinc = 0x31;
inline constexpr std::uint8_t kVersionVisualFoxVarchar = 0x32;

inline constexpr size_t kHeaderPrefixSize = 32;
inline constexpr size_t kDescriptorSize = 32;
inline constexpr char kHeaderTerminator = 0x0D;
inline constexpr char kEndOfFile = 0x1A;
inline constexpr char kDeletedFlag = '*';
inline constexpr char kLiveFlag = ' ';
inline constexpr std::uint8_t kFlagStructuralIndex = 0x01; // byte 28
inline constexpr std::uint8_t kCodePageWindows1252 = 0x03; // byte 29
inline constexpr std::uint8_t kFieldFlagSystem = 0x01; // descriptor byte 18
inline constexpr int kMaxNameLength = 10;

enum class FieldType : char {
    character = 'C',
    numeric = 'N',
    floating = 'F', // read as N: same text layout
    date = 'D',
    logical = 'L',
    memo = 'M',
};

// A field as the caller asks for it when creating a table.
struct FieldSpec {
    std::string name;
    FieldType type = FieldType::character;
    int width = 0; // D, L and M take their fixed width when 0 is given
    int decimals = 0;
};

// A field of an open table.
struct Field {
    std::string name; // as stored (upper case in files we write)
    FieldType type = FieldType::character;
    int width = 0;
    int decimals = 0;
    int offset = 0; // position of the first byte in the record image
    bool binaryMemo = false; // Visual FoxPro: 4-byte binary block number
};

enum class MemoFormat { none, fpt, dbt3, dbt4 };

struct DbfHeader {
    std::uint8_t version = kVersionPlain;
    Date lastUpdate;
    std::uint32_t recordCount = 0;
    std::uint32_t headerLength = 0;
    std::uint32_t recordLength = 0;
    std::uint8_t tableFlags = 0;
    std::uint8_t codePage = 0;
    std::vector<Field> fields; // visible fields; hidden system fields are left out
    MemoFormat memoFormat = MemoFormat::none; // none when there is no M field
    // Empty when the header and record lengths are the ones the fields give;
    // otherwise how they disagree (the table opens damaged).
    std::string layoutDamage;
};

// Reads a header from the first bytes of a file (`size` of them; at least the
// header length is needed). Unknown versions and field types are
// Code::notSupported; impossible lengths and widths are Code::corruption.
// Lengths that are possible but disagree with the fields (the field list's
// terminator not where the header length puts it, a record length other
// than 1 + the fields' widths) are read, with layoutDamage saying so.
Result<DbfHeader> parseHeader(const unsigned char* data, size_t size);

// Checks a structure for a new table: names of 1 to 10 letters, digits or '_'
// starting with a letter, each name once (in any case); widths C 1-255 (all a
// width byte holds: the program keeps 255-wide notes), N 1-20 with decimals
// below width - 1 (or none), D 8, L 1, M 10.
Status checkFieldSpecs(const std::vector<FieldSpec>& specs);

// The header of a new, empty table of the given structure (names upper-cased,
// fixed widths filled in). REQUIRES: checkFieldSpecs(specs).ok().
DbfHeader newHeader(const std::vector<FieldSpec>& specs);

// The header bytes (descriptors and terminator included) for `header`.
std::string headerBytes(const DbfHeader& header);

// A record image of blanks: a live record whose every field is empty.
std::string blankRecord(const DbfHeader& header);

// An open DBF file. Not thread-safe.
class DbfFile {
public:
    // Opens an existing table file: readWrite locks it exclusively, readOnly
    // shares the lock with other readers. The records are the whole records
    // the file's size holds, as the xBase engines count them, which need
    // not be the header's count:
    //   - More than the header counts (another program committed records
    //     and was stopped before it wrote the header): all are read, the
    //     next append goes after the last, and the count that holds them
    //     is written by the next commit or, failing one, when the table is
    //     closed, so that a program trusting the header never writes over
    //     them. The table's index may lack keys of those records.
    //   - One fewer, or the last one cut short (a crash interrupted an
    //     append's commit; the header may reach the disk before the
    //     record): that record was never committed and is left out.
    //   - Two or more fewer: damage() says what is wrong and every write is
    //     refused; the whole records read.
    // Records past the header's count that are all flagged deleted are the
    // uncommitted records of a batch (see beginHiddenAppends): they are not
    // read, and count as stray bytes. Bytes after the last whole record
    // other than the end-of-file byte (a record cut short) are ignored, and
    // tidy() or the next append removes them.
    // countNote() says what opening made of any such difference. A header
    // whose lengths disagree with its fields (DbfHeader::layoutDamage) is
    // damage too. Nothing is written by opening itself.
    static Result<std::unique_ptr<DbfFile>> open(const std::filesystem::path& path, Access access);

    // Writes a table without records (the header bytes and the end-of-file
    // byte) into an empty file.
    static Status writeEmptyTable(File& file, std::string_view headerImage);

    const std::filesystem::path& path() const { return file_.path(); }
    const DbfHeader& header() const { return header_; }
    const std::vector<Field>& fields() const { return header_.fields; }
    std::uint32_t recordCount() const { return header_.recordCount; }
    size_t recordLength() const { return header_.recordLength; }
    bool readOnly() const { return access_ == Access::readOnly; }

    // Empty when the file is sound; otherwise what is wrong with it.
    const std::string& damage() const { return damage_; }

    // Empty when the header's record count and the file's size agree;
    // otherwise what opening made of them (see open()). Not damage: the
    // table stays writable.
    const std::string& countNote() const { return countNote_; }

    // The numbers behind countNote() and the count's damage: the records
    // the header counted when the file was opened, the whole records the
    // file held, and the bytes after the last whole record that are no
    // record (an end-of-file byte is not counted).
    struct CountFinding {
        std::uint32_t headerCount = 0;
        std::uint32_t wholeRecords = 0;
        std::uint64_t strayBytes = 0;
    };
    const CountFinding& countFinding() const { return finding_; }

    // Closes the file without writing anything, not even the count the
    // opening corrected (an open given up halfway leaves the file as it
    // found it). Further calls fail.
    void abandon();

    // ok when writes are allowed; otherwise why not (read-only or damaged).
    Status checkWritable() const;

    // Reads `count` records starting at record `first` (1-based) into `out`.
    // Small reads (a record or a few, as seeks and walks in key order make
    // them) go through a bounded page cache that every write here keeps
    // current; large sequential reads go straight to the file.
    // REQUIRES: first >= 1, first + count - 1 <= recordCount().
    Status readRecords(std::uint32_t first, std::uint32_t count, char* out) const;

    // Writes a record image. recno 1..recordCount() overwrites; recno
    // recordCount() + 1 appends (with the end-of-file byte after it) and the
    // count grows. The header is written by commit() or close().
    Status writeRecord(std::uint32_t recno, const char* image);

    // --- Appends hidden until they are committed (a table's batch,
    // Table::beginBatch). From beginHiddenAppends() on, every record
    // appended is written to the file with the deletion flag '*' in place
    // of its own, which must be ' ' (a record of a batch is live), into room
    // made for them beforehand (records flagged deleted, synced), and the
    // header's count on the disk does not take it in: a reader that counts
    // the records from the file's size, as other xBase engines do, takes
    // none of them for a live record. Reads here show them live.
    // commitHidden() makes them records of the table:
    //   1. syncs the records;
    //   2. writes the header that counts them, with a mark in its reserved
    //      bytes naming the first of them (`committed` is set once that
    //      write succeeded: from here the file holds them);
    //   3. syncs, writes their live flags and syncs;
    //   4. removes the mark and syncs.
    // A crash before 2 leaves them past the header's count, flagged deleted:
    // the next open for writing cuts them off (tidy()). A crash after 2
    // leaves the mark, and the next open for writing finishes 3 and 4. A
    // failure in 3 or 4 is returned and retried by the next write, commit
    // or tidy(); meanwhile reads show the records live.
    void beginHiddenAppends();
    bool hidingAppends() const { return hiddenFirst_ != 0; }
    Status commitHidden(bool& committed);
    // Gives up every record past `count` (appends of a batch given up): the
    // count goes back, the file is cut after record `count` and ended with
    // the end-of-file byte, and appends are no longer hidden. The count goes
    // back even when the file cannot be cut (the failure is returned); a
    // later append writes over the rest.
    // REQUIRES: count <= recordCount().
    Status cutBack(std::uint32_t count);

    // For a table opened for writing, once its opening has succeeded:
    // finishes a committed batch whose live flags a crash kept from the
    // disk (see commitHidden), then cuts the file after its last record (the
    // uncommitted records of a batch a crash interrupted, a record cut
    // short, stray bytes: what countFinding() counted as stray bytes),
    // ending it with the end-of-file byte. Nothing for a sound file, a
    // read-only or a damaged one.
    Status tidy();

    // Changes the table-flags byte (written by the next commit).
    void setTableFlags(std::uint8_t flags);

    // Writes the header (when the count, flags or date changed) after the
    // records and syncs both with one sync. Afterwards a crash keeps every
    // record written. Nothing changed: no sync at all. meanwhile, when
    // given, runs on another thread while this one syncs (see runAside:
    // work that needs nothing from the disk and writes nothing to this
    // file); it runs in any case, and the sync's failure comes first.
    Status commit(const std::function<Status()>& meanwhile = {});

    // The header bytes of this table with `recordCount` records and today's
    // date, for a rewritten file (pack, zap). Everything else, the field
    // descriptors and any bytes of other engines included, is kept.
    std::string headerImage(std::uint32_t recordCount) const;

    // Takes over a rewritten file (pack, zap) that already has the table's
    // name, reading its header. On failure this object keeps its old file.
    Status adopt(File file);

    // Commits when anything changed, then closes the file and releases the
    // lock. Further calls fail.
    Status close();

private:
    DbfFile() = default;
    static Result<std::unique_ptr<DbfFile>> load(File file, Access access);
    // Sets the record count from the file's size (see open()), with
    // countNote_ or damage_.
    Status countRecords(const File& file, std::uint64_t size, Access access);
    Status writeHeaderPrefix();
    // The records the header on the disk may count: hidden appends left out.
    std::uint32_t committedCount() const { return hiddenFirst_ != 0 ? hiddenFirst_ - 1 : header_.recordCount; }
    // Writes and syncs room for hidden appends from record `recno` on.
    Status reserveHidden(std::uint32_t recno);
    // Steps 3 and 4 of commitHidden() for the records from rollFirst_ on.
    Status finishRollForward();
    // Puts the batch mark naming `first` into the header image (0: removes it).
    void setBatchMark(std::uint32_t first);
    // Writes bytes at offset and keeps the page cache in step with the file:
    // a failed write may have written part of them, so the cache is emptied.
    Status writeThrough(std::uint64_t offset, const char* bytes, size_t size);

    File file_;
    Access access_ = Access::readOnly;
    DbfHeader header_;
    std::string rawHeader_; // the header bytes as read (descriptors included)
    std::string damage_;
    std::string countNote_;
    CountFinding finding_;
    mutable PageCache pages_;
    bool dataDirty_ = false; // records written since the last sync
    bool headerDirty_ = false; // count, flags or date to be written
    bool dateStale_ = false; // records overwritten: the date may need to go current
    std::uint32_t hiddenFirst_ = 0; // the first hidden append (0: none hidden)
    std::uint32_t reservedEnd_ = 0; // the records the file has room for while hiding
    std::uint32_t rollFirst_ = 0; // the first record of a committed batch still flagged deleted (0: none)
};

} // namespace dbf
