// The exchange file of internet addresses (".kvr"): a fixed-width text file
// through which users hand address lists to each other. This module writes
// its lines and reads them back, in memory, without widgets; the window that
// exports and imports (catalogues/internet_exchange) puts the lines through
// the exchange work table and stores what is read.
//
// Layout of a file (every byte in Windows-1252, as the tables keep text):
//   - lines of exactly kLineWidth bytes, each ended by CR LF; after the last
//     line one end-of-file byte 0x1A;
//   - column 1 of a line is its tag, columns 2 to 81 its value, left-aligned
//     and blank-padded;
//   - the first line has tag '0' and holds the file's description;
//   - then one block per address: one line per field, tags '1'..'9', 'A',
//     'B', 'D', 'E' in that order (see Tag), then the description in one or
//     more 'C' lines of at most kDescriptionPiece bytes each; the 'C' lines
//     end the block and at least one is always written.
//
// Writing never lets a value break the line structure: line breaks, 0x1A
// and every other control byte inside a value are written as blanks.
//
// Reading is strict where a file could make the program store nonsense and
// lenient where older files differ:
//   - the bytes end at the first 0x1A; lines end at LF, a CR just before it
//     is dropped (so CR LF and LF files both read);
//   - the first line is the file's description whatever its tag; it must be
//     a line of text (no control bytes, at most kLineWidth bytes), otherwise
//     nothing is read (NotExchangeFile);
//   - wholly blank lines are skipped;
//   - a block is refused whole (counted in `broken`) when one of its lines is
//     longer than kLineWidth or holds a control byte, when a field tag comes
//     twice in it (two blocks run together), or when the file ends before its
//     'C' line or in the middle of a line (a cut file);
//   - a block that gives neither a name, nor a web address, nor an e-mail
//     address is not an address (counted in `empty`);
//   - unknown tags are ignored, and a missing field stays empty (0 for the
//     numbers), so blocks of older versions without the 'E' line still read;
//   - text values lose their trailing blanks and are cut to their field's
//     width; the ratings are kept within 0..kMaxRating and the legacy language
//     number within 0..kOtherLanguage (a number past it means "the language
//     named in the other-language field", as the re-index reads it); a value
//     that is not a number reads as 0 and a date that is not a date as the
//     empty date.
//
// Thread-safety: plain functions over values; safe from any thread.
#pragma once

#include "platform/dbf/date.h"
#include "platform/dbf/status.h"
#include "platform/dbf/table.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace exchange {

// Bytes of one line: the tag and 80 of value (the width of the work table's
// field `LINEA`).
inline constexpr std::size_t kLineWidth = 81;
inline constexpr std::size_t kValueWidth = kLineWidth - 1;
// The description of an address is cut into 'C' lines of this many bytes.
inline constexpr std::size_t kDescriptionPiece = 75;
// The byte that ends the file.
inline constexpr char kEndOfFile = 0x1A;

// Field widths of `internet.dbf`, which the values are written in and cut to.
inline constexpr std::size_t kNameWidth = 60; // INNOMBRE
inline constexpr std::size_t kAddressWidth = 60; // INDIRECC
inline constexpr std::size_t kOtherLanguageWidth = 15; // INOTROID
inline constexpr std::size_t kServiceWidth = 6; // INSERVIC
inline constexpr std::size_t kSubjectWidth = 30; // INMATERIA
inline constexpr std::size_t kEmailWidth = 40; // INEMAIL
inline constexpr std::size_t kCodeWidth = 10; // INCODIGO
inline constexpr std::size_t kLanguageWidth = 15; // INIDIOMAC

// The ratings run from 1 to 5 (0: not rated).
inline constexpr int kMaxRating = 5;
// The legacy language numbers: 0 none, 1 Spanish, 2 English, 3 the language
// written in the other-language field.
inline constexpr int kOtherLanguage = 3;

// The line tags.
namespace tag {
inline constexpr char kHeader = '0';
inline constexpr char kName = '1';
inline constexpr char kAddress = '2';
inline constexpr char kLanguageNumber = '3';
inline constexpr char kOtherLanguage = '4';
inline constexpr char kService = '5';
inline constexpr char kSubject = '6';
inline constexpr char kDesign = '7';
inline constexpr char kContent = '8';
inline constexpr char kOverall = '9';
inline constexpr char kVisited = 'A';
inline constexpr char kEmail = 'B';
inline constexpr char kDescription = 'C';
inline constexpr char kCode = 'D';
inline constexpr char kLanguage = 'E';
} // namespace tag

// One internet address as the file carries it. Texts are Windows-1252
// bytes without trailing blanks.
struct Address {
    std::string name; // INNOMBRE
    std::string address; // INDIRECC
    int languageNumber = 0; // INIDIOMA, the legacy language number
    std::string otherLanguage; // INOTROID
    std::string service; // INSERVIC
    std::string subject; // INMATERIA
    int design = 0; // INDISENO
    int content = 0; // INCONTENI
    int overall = 0; // INVALORAC
    dbf::Date visited; // INFCHVIS
    std::string email; // INEMAIL
    std::string code; // INCODIGO
    std::string language; // INIDIOMAC
    std::string description; // INDESCRI (memo)

    bool operator==(const Address&) const = default;
};

// --- Writing

// The header line: tag '0' and the description (cleaned, cut to 80 bytes).
std::string headerLine(std::string_view description);

// Appends the lines of one address's block to `lines` (each kLineWidth
// bytes, without line end). The description's CR LF pairs become one blank
// each; it is then cut into pieces of kDescriptionPiece bytes, the rest
// (possibly empty) going into a last 'C' line.
void appendBlock(std::vector<std::string>& lines, const Address& address);

// The bytes of a whole file made of `lines`: each followed by CR LF, then
// the end-of-file byte.
std::string fileBytes(const std::vector<std::string>& lines);

// `text` with every control byte (below 0x20, and 0x7F) as a blank: what
// may stand in a value. A CR LF pair counts as one byte and gives one blank.
std::string cleanValue(std::string_view text);

// --- Reading

struct ReadResult {
    enum Outcome {
        Ok,
        Empty, // no line at all before the end of file
        NotExchangeFile, // the first line is not a line of text
    };
    Outcome outcome = Ok;
    std::string description; // the header's value, trailing blanks cut
    std::vector<Address> addresses; // in file order
    std::size_t broken = 0; // blocks refused as damaged
    std::size_t empty = 0; // blocks that named no address
};

// Reads a whole file's bytes by the rules above. Never fails on bad
// content: what cannot be read is counted, not stored.
ReadResult readFile(std::string_view bytes);

// --- The address table

// The address of the current record of `internet.dbf` (its fields by name).
dbf::Result<Address> addressFromRecord(const dbf::Table& internet);

// Appends `address` to `internet.dbf` as a new record and commits it. Its
// code is kept only when no live address of the table has exactly the same
// code (the whole code, upper-cased and blank-padded to its width, sought in
// the tag CODIGO): "12" does not match "123". Otherwise, or for an empty
// code, the new record's code is blank. The table's order is left as found;
// the new record is current afterwards.
// REQUIRES: `internet` open for writing, with its tag CODIGO.
dbf::Status appendAddress(dbf::Table& internet, const Address& address);

// Appends many addresses to `internet.dbf` in the engine's batches
// (Table::beginBatch): the records of a batch are synced together, and a
// crash, a power cut or a failed write leaves each batch whole or absent,
// never an address half written. A batch is committed once it holds
// kBatchAddresses addresses or has been open kBatchTime, whichever comes
// first, so that what was appended reaches the disk promptly at batch
// granularity. Codes follow the rule of appendAddress, the addresses of the
// open batch included (the table's orders take a batch in at its commit
// only). The destructor gives an open batch up: call commit() at the end.
// REQUIRES: `internet` open for writing, with its tag CODIGO, and not
// appended to by anyone else while this object lives.
class AddressBatches {
public:
    static constexpr std::size_t kBatchAddresses = 2000;
    static constexpr std::chrono::milliseconds kBatchTime { 500 };

    explicit AddressBatches(dbf::Table& internet);
    ~AddressBatches();
    AddressBatches(const AddressBatches&) = delete;
    AddressBatches& operator=(const AddressBatches&) = delete;

    // Appends `address` to the open batch (opening one when none is), and
    // commits the batch when it is full or old. A failure gives the open
    // batch up (stored() says what stays).
    dbf::Status append(const Address& address);
    // Commits the open batch, if any. On failure the batch is given up,
    // unless it reached the file first (stored() says which).
    dbf::Status commit();
    // Addresses committed so far.
    std::size_t stored() const { return stored_; }
    // Addresses of the open batch, not yet committed.
    std::size_t pending() const { return pending_; }

private:
    // stored_ from the table after a commit or a batch given up.
    void recount();
    dbf::Table& t_;
    std::uint32_t base_; // the table's records before the first append
    std::size_t stored_ = 0;
    std::size_t pending_ = 0;
    std::chrono::steady_clock::time_point opened_;
    // The codes of the open batch, as the tag CODIGO keys them.
    std::unordered_set<std::string> batchCodes_;
};

} // namespace exchange
