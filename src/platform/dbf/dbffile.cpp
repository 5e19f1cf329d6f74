// Reading and writing the DBF header and record images.
#include "platform/dbf/dbffile.h"

#include <algorithm>
#include <cstring>

namespace fs = std::filesystem;

namespace dbf {

namespace {

// The mark of a batch being committed (see commitHidden): a tag and the
// batch's first record, in header bytes the format leaves reserved.
constexpr size_t kBatchMarkOffset = 20;
constexpr char kBatchMarkTag[4] = { 'K', 'B', 'A', 'T' };

// The database link Visual FoxPro keeps after the field list.
constexpr size_t kVisualFoxLinkSize = 263;

// Reads up to this size go through the page cache; longer ones are the
// table's sequential walks, which read large blocks once.
constexpr size_t kCachedReadLimit = 16 * 1024;

std::uint32_t getU32le(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8
        | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t getU16le(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

void putU32le(char* p, std::uint32_t v)
{
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>(v >> 8 & 0xFF);
    p[2] = static_cast<char>(v >> 16 & 0xFF);
    p[3] = static_cast<char>(v >> 24 & 0xFF);
}

void putU16le(char* p, std::uint32_t v)
{
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>(v >> 8 & 0xFF);
}

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upperName(std::string_view name)
{
    std::string out(name);
    for (char& c : out)
        c = upperAscii(c);
    return out;
}

bool knownVersion(std::uint8_t v)
{
    return v == kVersionPlain || v == kVersionFoxMemo || v == kVersionDbase3Memo || v == kVersionDbase4Memo
        || v == kVersionVisualFox || v == kVersionVisualFoxAutoinc || v == kVersionVisualFoxVarchar;
}

bool visualFox(std::uint8_t v)
{
    return v == kVersionVisualFox || v == kVersionVisualFoxAutoinc || v == kVersionVisualFoxVarchar;
}

std::string hexByte(unsigned v)
{
    static const char* digits = "0123456789ABCDEF";
    return std::string("0x") + digits[v >> 4 & 0xF] + digits[v & 0xF];
}

std::string describeType(char t)
{
    if (t >= 0x21 && t <= 0x7E)
        return std::string("'") + t + "'";
    return hexByte(static_cast<unsigned char>(t));
}

// The fixed width of a type, or 0 when the caller chooses it.
int fixedWidth(FieldType t)
{
    switch (t) {
    case FieldType::date:
        return 8;
    case FieldType::logical:
        return 1;
    case FieldType::memo:
        return 10;
    default:
        return 0;
    }
}

void putDate(char* p, const Date& d)
{
    p[0] = static_cast<char>(std::clamp(d.year - 1900, 0, 255));
    p[1] = static_cast<char>(d.month);
    p[2] = static_cast<char>(d.day);
}

} // namespace

Result<DbfHeader> parseHeader(const unsigned char* data, size_t size)
{
    if (size < kHeaderPrefixSize)
        return Status::corruption("file too short for a table header");
    DbfHeader h;
    h.version = data[0];
    if (!knownVersion(h.version))
        return Status::notSupported("unknown table version " + hexByte(h.version));
    int year = 1900 + data[1];
    if (year < 1980) // some writers stored the year modulo 100
        year += 100;
    h.lastUpdate = makeDate(year, data[2], data[3]);
    h.recordCount = getU32le(data + 4);
    h.headerLength = getU16le(data + 8);
    h.recordLength = getU16le(data + 10);
    h.tableFlags = data[28];
    h.codePage = data[29];

    if (h.headerLength < kHeaderPrefixSize + kDescriptorSize + 1)
        return Status::corruption("header length " + std::to_string(h.headerLength) + " too small");
    if (size < h.headerLength)
        return Status::corruption("header length " + std::to_string(h.headerLength) + " beyond the file");
    if (h.recordLength < 2)
        return Status::corruption("record length " + std::to_string(h.recordLength) + " too small");

    bool terminated = false;
    size_t listEnd = 0; // the byte after the terminator
    bool hasMemo = false;
    int offset = 1; // the deletion flag comes first
    for (size_t pos = kHeaderPrefixSize; pos + 1 <= h.headerLength; pos += kDescriptorSize) {
        if (static_cast<char>(data[pos]) == kHeaderTerminator) {
            terminated = true;
            listEnd = pos + 1;
            break;
        }
        if (pos + kDescriptorSize > h.headerLength)
            break;
        const unsigned char* d = data + pos;
        size_t nameLen = 0;
        while (nameLen < 11 && d[nameLen] != 0)
            ++nameLen;
        std::string name(reinterpret_cast<const char*>(d), nameLen);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        if (name.empty())
            return Status::corruption(
                "field " + std::to_string((pos - kHeaderPrefixSize) / kDescriptorSize + 1) + " has no name");
        const char type = static_cast<char>(d[11]);
        const int width = d[16];
        const int decimals = d[17];
        const bool system = (d[18] & kFieldFlagSystem) != 0 && visualFox(h.version);

        if (type == '0' && system) {
            // Visual FoxPro's hidden null-flags column: part of the record,
            // never a field of the table.
            offset += width;
            continue;
        }
        Field f;
        f.name = name;
        f.width = width;
        f.decimals = decimals;
        f.offset = offset;
        switch (type) {
        case 'C':
            f.type = FieldType::character;
            if (width < 1)
                return Status::corruption("field " + name + " has width 0");
            f.decimals = 0;
            break;
        case 'N':
        case 'F':
            f.type = type == 'N' ? FieldType::numeric : FieldType::floating;
            if (width < 1 || width > 20 || (decimals > 0 && decimals >= width))
                return Status::corruption("field " + name + " has an impossible width " + std::to_string(width) + ","
                    + std::to_string(decimals));
            break;
        case 'D':
            f.type = FieldType::date;
            if (width != 8)
                return Status::notSupported("date field " + name + " of width " + std::to_string(width));
            f.decimals = 0;
            break;
        case 'L':
            f.type = FieldType::logical;
            if (width != 1)
                return Status::corruption("logical field " + name + " of width " + std::to_string(width));
            f.decimals = 0;
            break;
        case 'M':
            f.type = FieldType::memo;
            if (width == 4 && visualFox(h.version))
                f.binaryMemo = true;
            else if (width != 10)
                return Status::corruption("memo field " + name + " of width " + std::to_string(width));
            f.decimals = 0;
            hasMemo = true;
            break;
        default:
            return Status::notSupported(
                "field " + name + " has type " + describeType(type) + ", which this engine does not read");
        }
        offset += width;
        h.fields.push_back(std::move(f));
    }
    if (!terminated && h.fields.empty())
        return Status::corruption("no field descriptors in the header");
    if (h.fields.empty())
        return Status::corruption("table without fields");
    if (static_cast<std::uint32_t>(offset) > h.recordLength)
        return Status::corruption("record length " + std::to_string(h.recordLength) + " shorter than its fields ("
            + std::to_string(offset) + ")");
    // The lengths must be the ones the fields give: the field list ends
    // with its terminator where the header length says (Visual FoxPro
    // keeps its database link after it; some writers add one NUL byte), and
    // a record is the deletion flag and the fields. A header that says
    // otherwise has a wrong byte, and every record read through it would be
    // shifted: the table is damaged.
    if (!terminated) {
        h.layoutDamage
            = "the field list does not end where the header length " + std::to_string(h.headerLength) + " says";
    } else {
        const size_t expected = listEnd + (visualFox(h.version) ? kVisualFoxLinkSize : 0);
        const bool padded = h.headerLength == expected + 1 && data[expected] == 0;
        if (h.headerLength != expected && !padded)
            h.layoutDamage = "header length " + std::to_string(h.headerLength)
                + " disagrees with its field list, which ends at byte " + std::to_string(listEnd);
    }
    if (h.layoutDamage.empty() && static_cast<std::uint32_t>(offset) != h.recordLength)
        h.layoutDamage = "record length " + std::to_string(h.recordLength) + " disagrees with its fields ("
            + std::to_string(offset) + ")";
    if (hasMemo) {
        if (h.version == kVersionDbase3Memo)
            h.memoFormat = MemoFormat::dbt3;
        else if (h.version == kVersionDbase4Memo)
            h.memoFormat = MemoFormat::dbt4;
        else
            h.memoFormat = MemoFormat::fpt;
    }
    return h;
}

Status checkFieldSpecs(const std::vector<FieldSpec>& specs)
{
    if (specs.empty())
        return Status::invalidArgument("a table needs at least one field");
    if (specs.size() > 255)
        return Status::invalidArgument("a table holds at most 255 fields");
    int recordLength = 1;
    for (size_t i = 0; i < specs.size(); ++i) {
        const FieldSpec& s = specs[i];
        const std::string& n = s.name;
        if (n.empty() || static_cast<int>(n.size()) > kMaxNameLength)
            return Status::invalidArgument("field name '" + n + "' must have 1 to 10 characters");
        const bool letterFirst = (n[0] >= 'A' && n[0] <= 'Z') || (n[0] >= 'a' && n[0] <= 'z');
        if (!letterFirst)
            return Status::invalidArgument("field name '" + n + "' must start with a letter");
        for (char c : n) {
            const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
            if (!ok)
                return Status::invalidArgument("field name '" + n + "' holds a character other than A-Z, 0-9, _");
        }
        for (size_t j = 0; j < i; ++j)
            if (upperName(specs[j].name) == upperName(n))
                return Status::invalidArgument("field name '" + n + "' given twice");
        const int fixed = fixedWidth(s.type);
        const int width = (fixed && s.width == 0) ? fixed : s.width;
        switch (s.type) {
        case FieldType::character:
            if (width < 1 || width > 255)
                return Status::invalidArgument("text field " + n + " must be 1 to 255 wide");
            if (s.decimals != 0)
                return Status::invalidArgument("text field " + n + " cannot have decimals");
            break;
        case FieldType::numeric:
        case FieldType::floating:
            if (width < 1 || width > 20)
                return Status::invalidArgument("number field " + n + " must be 1 to 20 wide");
            if (s.decimals < 0 || (s.decimals > 0 && s.decimals > width - 2))
                return Status::invalidArgument("number field " + n + " has too many decimals for its width");
            break;
        case FieldType::date:
        case FieldType::logical:
        case FieldType::memo:
            if (width != fixed || s.decimals != 0)
                return Status::invalidArgument(
                    "field " + n + " must have width " + std::to_string(fixed) + " and no decimals");
            break;
        default:
            return Status::invalidArgument("field " + n + " has an unknown type");
        }
        recordLength += width;
    }
    if (recordLength > 65535)
        return Status::invalidArgument("record longer than 65535 bytes");
    return {};
}

DbfHeader newHeader(const std::vector<FieldSpec>& specs)
{
    DbfHeader h;
    int offset = 1;
    bool hasMemo = false;
    for (const FieldSpec& s : specs) {
        Field f;
        f.name = upperName(s.name);
        f.type = s.type;
        const int fixed = fixedWidth(s.type);
        f.width = (fixed && s.width == 0) ? fixed : s.width;
        f.decimals = s.decimals;
        f.offset = offset;
        offset += f.width;
        hasMemo = hasMemo || s.type == FieldType::memo;
        h.fields.push_back(std::move(f));
    }
    h.version = hasMemo ? kVersionFoxMemo : kVersionPlain;
    h.memoFormat = hasMemo ? MemoFormat::fpt : MemoFormat::none;
    h.lastUpdate = Date::today();
    h.recordCount = 0;
    h.headerLength = static_cast<std::uint32_t>(kHeaderPrefixSize + kDescriptorSize * specs.size() + 1);
    h.recordLength = static_cast<std::uint32_t>(offset);
    h.tableFlags = 0;
    h.codePage = kCodePageWindows1252;
    return h;
}

std::string headerBytes(const DbfHeader& h)
{
    std::string out(h.headerLength, '\0');
    out[0] = static_cast<char>(h.version);
    putDate(&out[1], h.lastUpdate.empty() ? Date::today() : h.lastUpdate);
    putU32le(&out[4], h.recordCount);
    putU16le(&out[8], h.headerLength);
    putU16le(&out[10], h.recordLength);
    out[28] = static_cast<char>(h.tableFlags);
    out[29] = static_cast<char>(h.codePage);
    size_t pos = kHeaderPrefixSize;
    for (const Field& f : h.fields) {
        std::memcpy(&out[pos], f.name.data(), std::min<size_t>(f.name.size(), 10));
        out[pos + 11] = static_cast<char>(f.type);
        putU32le(&out[pos + 12], static_cast<std::uint32_t>(f.offset));
        out[pos + 16] = static_cast<char>(f.width);
        out[pos + 17] = static_cast<char>(f.decimals);
        pos += kDescriptorSize;
    }
    out[pos] = kHeaderTerminator;
    return out;
}

std::string blankRecord(const DbfHeader& header) { return std::string(header.recordLength, ' '); }

Result<std::unique_ptr<DbfFile>> DbfFile::open(const fs::path& path, Access access)
{
    auto file = File::open(path, access);
    if (!file.ok())
        return file.status();
    return load(std::move(*file), access);
}

Result<std::unique_ptr<DbfFile>> DbfFile::load(File file, Access access)
{
    const std::string name = file.path().string();
    auto size = file.size();
    if (!size.ok())
        return size.status();
    unsigned char prefix[kHeaderPrefixSize];
    auto got = file.readAt(0, prefix, sizeof prefix);
    if (!got.ok())
        return got.status();
    if (*got < sizeof prefix)
        return Status::corruption("file too short for a table header: " + name);
    const std::uint32_t headerLength = getU16le(prefix + 8);
    std::string raw(std::max<size_t>(headerLength, kHeaderPrefixSize), '\0');
    auto gotAll = file.readAt(0, raw.data(), raw.size());
    if (!gotAll.ok())
        return gotAll.status();
    auto header = parseHeader(reinterpret_cast<const unsigned char*>(raw.data()), *gotAll);
    if (!header.ok())
        return header.status().withContext(name);

    auto dbf = std::unique_ptr<DbfFile>(new DbfFile());
    dbf->access_ = access;
    dbf->header_ = std::move(*header);
    dbf->rawHeader_ = std::move(raw);
    if (Status s = dbf->countRecords(file, *size, access); !s.ok())
        return s;
    // A batch whose commit a crash interrupted after its count was written:
    // its records are the table's, some still flagged deleted (tidy()).
    if (std::memcmp(dbf->rawHeader_.data() + kBatchMarkOffset, kBatchMarkTag, sizeof kBatchMarkTag) == 0) {
        const std::uint32_t first
            = getU32le(reinterpret_cast<const unsigned char*>(dbf->rawHeader_.data()) + kBatchMarkOffset + 4);
        if (first >= 1 && first <= dbf->finding_.headerCount && first <= dbf->header_.recordCount)
            dbf->rollFirst_ = first;
    }
    if (const std::string& layout = dbf->header_.layoutDamage; !layout.empty()) {
        // The count read through wrong lengths is no correction to write.
        dbf->damage_ = layout + (dbf->damage_.empty() ? "" : "; " + dbf->damage_);
        dbf->headerDirty_ = false;
    }
    dbf->file_ = std::move(file);
    return dbf;
}

Status DbfFile::countRecords(const File& file, std::uint64_t size, Access access)
{
    // The records are counted as the xBase engines count them: the whole
    // records the file's size holds. A program that keeps a table open
    // writes the count into the header only when it closes, so after a
    // crash the header may count fewer records than the file holds.
    const std::uint32_t counted = header_.recordCount;
    const std::uint64_t length = header_.recordLength;
    const std::uint64_t available = size - header_.headerLength;
    std::uint64_t whole = std::min<std::uint64_t>(available / length, UINT32_MAX);

    // Records past the header's count are taken while each starts with a
    // deletion flag: an end-of-file byte followed by other bytes is no
    // record.
    if (whole > counted) {
        bool anyLive = false;
        const std::uint64_t perRead = std::max<std::uint64_t>(1, (1u << 20) / length);
        std::string chunk;
        std::uint64_t next = counted; // records checked so far
        while (next < whole) {
            const std::uint64_t n = std::min(perRead, whole - next);
            chunk.resize(static_cast<size_t>(n * length));
            if (Status s = file.readExact(header_.headerLength + next * length, chunk.data(), chunk.size()); !s.ok())
                return s;
            std::uint64_t k = 0;
            while (k < n && (chunk[k * length] == kLiveFlag || chunk[k * length] == kDeletedFlag)) {
                anyLive = anyLive || chunk[k * length] == kLiveFlag;
                ++k;
            }
            next += k;
            if (k < n) {
                whole = next;
                break;
            }
        }
        // Only records flagged deleted: the uncommitted records of a batch
        // (see beginHiddenAppends), never records of the table.
        if (!anyLive)
            whole = counted;
    }

    // What follows the last whole record: nothing, or the end-of-file byte,
    // or the start of a record cut short.
    const std::uint64_t rest = available - whole * length;
    bool restIsEndMark = rest == 0;
    if (rest == 1) {
        char last = 0;
        if (Status s = file.readExact(header_.headerLength + whole * length, &last, 1); !s.ok())
            return s;
        restIsEndMark = last == kEndOfFile;
    }
    const std::string restNote = restIsEndMark ? std::string()
                                               : std::to_string(rest) + " bytes after record " + std::to_string(whole)
            + " are no whole record and are ignored";

    const std::string countText
        = "the header counts " + std::to_string(counted) + " records but the file holds " + std::to_string(whole);
    if (whole >= counted) {
        if (whole > counted) {
            countNote_ = countText + ": all " + std::to_string(whole) + " are read";
            headerDirty_ = access == Access::readWrite;
        }
        if (!restNote.empty())
            countNote_ += (countNote_.empty() ? "" : "; ") + restNote;
    } else if (whole + 1 == counted) {
        // The record of an interrupted commit: it was never committed.
        countNote_ = countText + ": the last, cut short or missing, was never committed and is ignored";
        headerDirty_ = access == Access::readWrite;
    } else {
        damage_ = countText;
        if (!restNote.empty())
            damage_ += "; " + restNote;
    }
    finding_ = { counted, static_cast<std::uint32_t>(whole), restIsEndMark ? 0 : rest };
    header_.recordCount = static_cast<std::uint32_t>(whole);
    return {};
}

Status DbfFile::writeEmptyTable(File& file, std::string_view headerImage)
{
    std::string bytes(headerImage);
    bytes += kEndOfFile;
    return file.writeAt(0, bytes.data(), bytes.size());
}

Status DbfFile::checkWritable() const
{
    if (!file_.isOpen())
        return Status::invalidArgument("table is closed");
    if (access_ == Access::readOnly)
        return Status::invalidArgument("table opened read-only: " + path().string());
    if (!damage_.empty())
        return Status::corruption("damaged table is read-only (" + damage_ + "): " + path().string());
    return {};
}

Status DbfFile::readRecords(std::uint32_t first, std::uint32_t count, char* out) const
{
    if (first < 1 || count == 0 || first - 1 + static_cast<std::uint64_t>(count) > header_.recordCount)
        return Status::invalidArgument("record range outside the table");
    const std::uint64_t offset = header_.headerLength + static_cast<std::uint64_t>(first - 1) * header_.recordLength;
    const size_t size = static_cast<size_t>(count) * header_.recordLength;
    if (size > kCachedReadLimit) {
        if (Status s = file_.readExact(offset, out, size); !s.ok())
            return s;
    } else {
        auto n = pages_.read(file_, offset, out, size);
        if (!n.ok())
            return n.status();
        if (*n != size)
            return Status::corruption("unexpected end of file in " + path().string());
    }
    // The records of a batch that the file still flags deleted are live.
    for (const std::uint32_t from : { hiddenFirst_, rollFirst_ })
        if (from != 0)
            for (std::uint32_t r = std::max(first, from); r - first < count; ++r)
                out[static_cast<size_t>(r - first) * header_.recordLength] = kLiveFlag;
    return {};
}

Status DbfFile::writeRecord(std::uint32_t recno, const char* image)
{
    if (Status s = checkWritable(); !s.ok())
        return s;
    if (recno < 1 || recno > header_.recordCount + 1)
        return Status::invalidArgument("record " + std::to_string(recno) + " outside the table");
    if (Status s = finishRollForward(); !s.ok())
        return s;
    std::string hidden;
    if (hiddenFirst_ != 0 && recno >= hiddenFirst_) {
        if (image[0] != kLiveFlag)
            return Status::invalidArgument(
                "record " + std::to_string(recno) + " of an uncommitted batch cannot be deleted");
        hidden.assign(image, header_.recordLength);
        hidden[0] = kDeletedFlag;
        image = hidden.data();
    }
    const std::uint64_t offset = header_.headerLength + static_cast<std::uint64_t>(recno - 1) * header_.recordLength;
    if (recno <= header_.recordCount) {
        if (Status s = writeThrough(offset, image, header_.recordLength); !s.ok())
            return s;
        dateStale_ = true;
    } else {
        if (header_.recordCount == UINT32_MAX)
            return Status::invalidArgument("table full");
        // The new record and the end-of-file byte go in one write. A
        // hidden append has none: the next one would write over it, and a
        // power cut that kept the writes out of order could leave that byte
        // where a record's deleted flag belongs (commitHidden ends the file).
        std::string bytes(image, header_.recordLength);
        if (hidden.empty())
            bytes += kEndOfFile;
        else if (recno > reservedEnd_)
            if (Status s = reserveHidden(recno); !s.ok())
                return s;
        if (Status s = writeThrough(offset, bytes.data(), bytes.size()); !s.ok())
            return s;
        ++header_.recordCount;
        headerDirty_ = true;
    }
    dataDirty_ = true;
    return {};
}

void DbfFile::beginHiddenAppends()
{
    if (hiddenFirst_ == 0) {
        hiddenFirst_ = header_.recordCount + 1;
        reservedEnd_ = header_.recordCount;
    }
}

Status DbfFile::reserveHidden(std::uint32_t recno)
{
    // Room for the next hidden appends, as records flagged deleted, synced
    // before any of them is written there: the disk may keep the writes of
    // the records in any order, and a record written past one whose write
    // was lost would leave a hole of zero bytes that a reader counting by
    // the file's size takes for a live record.
    const std::uint64_t length = header_.recordLength;
    const std::uint32_t n = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, (64u << 10) / length));
    std::string room(static_cast<size_t>(n * length), ' ');
    for (std::uint32_t k = 0; k < n; ++k)
        room[k * length] = kDeletedFlag;
    const std::uint64_t offset = header_.headerLength + static_cast<std::uint64_t>(recno - 1) * length;
    if (Status s = writeThrough(offset, room.data(), room.size()); !s.ok())
        return s;
    if (Status s = file_.sync(); !s.ok())
        return s;
    reservedEnd_ = recno - 1 + n;
    return {};
}

void DbfFile::setBatchMark(std::uint32_t first)
{
    char* p = rawHeader_.data() + kBatchMarkOffset;
    if (first == 0) {
        std::memset(p, 0, 8);
    } else {
        std::memcpy(p, kBatchMarkTag, sizeof kBatchMarkTag);
        putU32le(p + 4, first);
    }
}

Status DbfFile::commitHidden(bool& committed)
{
    committed = false;
    const std::uint32_t first = hiddenFirst_;
    if (first == 0 || header_.recordCount < first) {
        // Nothing was appended; room made for an append whose write failed
        // goes, or a later append would leave it behind its end-of-file byte.
        committed = true;
        const bool room = reservedEnd_ > header_.recordCount;
        hiddenFirst_ = 0;
        reservedEnd_ = 0;
        return room ? cutBack(header_.recordCount) : Status();
    }
    if (Status s = checkWritable(); !s.ok())
        return s;
    if (Status s = file_.sync(); !s.ok())
        return s;
    // The header counting the records, with the mark that names them: the
    // write either lands or fails whole (it stays in the first sector).
    hiddenFirst_ = 0;
    reservedEnd_ = 0;
    setBatchMark(first);
    if (Status s = writeHeaderPrefix(); !s.ok()) {
        setBatchMark(0);
        hiddenFirst_ = first;
        reservedEnd_ = header_.recordCount; // at least: more room costs one more sync
        return s;
    }
    committed = true;
    headerDirty_ = false;
    dateStale_ = false;
    rollFirst_ = first;
    return finishRollForward();
}

Status DbfFile::finishRollForward()
{
    const std::uint32_t first = rollFirst_;
    if (first == 0)
        return {};
    if (Status s = checkWritable(); !s.ok())
        return s;
    // The mark on the disk before any flag it answers for.
    if (Status s = file_.sync(); !s.ok())
        return s;
    const std::uint64_t length = header_.recordLength;
    const std::uint32_t perWrite = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, (1u << 20) / length));
    std::string chunk;
    for (std::uint32_t r = first; r <= header_.recordCount;) {
        const std::uint32_t n = std::min(perWrite, header_.recordCount - r + 1);
        chunk.resize(static_cast<size_t>(n * length));
        const std::uint64_t offset = header_.headerLength + static_cast<std::uint64_t>(r - 1) * length;
        if (Status s = file_.readExact(offset, chunk.data(), chunk.size()); !s.ok())
            return s;
        bool flagged = false;
        for (std::uint32_t k = 0; k < n; ++k)
            if (chunk[k * length] == kDeletedFlag) {
                chunk[k * length] = kLiveFlag;
                flagged = true;
            }
        if (flagged)
            if (Status s = writeThrough(offset, chunk.data(), chunk.size()); !s.ok())
                return s;
        r += n;
    }
    // The file ends after the last record: the room left over goes.
    const char endMark = kEndOfFile;
    const std::uint64_t end
        = header_.headerLength + static_cast<std::uint64_t>(header_.recordCount) * header_.recordLength;
    auto size = file_.size();
    if (!size.ok())
        return size.status();
    if (*size > end + 1) {
        pages_.clear();
        if (Status s = file_.truncate(end); !s.ok())
            return s;
    }
    if (Status s = writeThrough(end, &endMark, 1); !s.ok())
        return s;
    if (Status s = file_.sync(); !s.ok())
        return s;
    setBatchMark(0);
    if (Status s = writeHeaderPrefix(); !s.ok())
        return s;
    if (Status s = file_.sync(); !s.ok())
        return s;
    rollFirst_ = 0;
    return {};
}

Status DbfFile::tidy()
{
    if (access_ != Access::readWrite || !damage_.empty() || !file_.isOpen())
        return {};
    if (Status s = finishRollForward(); !s.ok())
        return s;
    if (finding_.strayBytes == 0)
        return {};
    // What follows the last record was never committed: the file ends
    // after it, as an append would leave it.
    pages_.clear();
    const std::uint64_t end
        = header_.headerLength + static_cast<std::uint64_t>(header_.recordCount) * header_.recordLength;
    if (Status s = file_.truncate(end); !s.ok())
        return s;
    const char endMark = kEndOfFile;
    return writeThrough(end, &endMark, 1);
}

Status DbfFile::cutBack(std::uint32_t count)
{
    if (Status s = checkWritable(); !s.ok())
        return s;
    if (count > header_.recordCount)
        return Status::invalidArgument("cannot cut back to " + std::to_string(count) + " records");
    header_.recordCount = count;
    hiddenFirst_ = 0;
    reservedEnd_ = 0;
    dataDirty_ = true;
    // No mapping may reach past the end the file is about to have.
    pages_.clear();
    const std::uint64_t end = header_.headerLength + static_cast<std::uint64_t>(count) * header_.recordLength;
    if (Status s = file_.truncate(end); !s.ok())
        return s;
    const char endMark = kEndOfFile;
    return writeThrough(end, &endMark, 1);
}

void DbfFile::setTableFlags(std::uint8_t flags)
{
    if (header_.tableFlags != flags) {
        header_.tableFlags = flags;
        headerDirty_ = true;
    }
}

Status DbfFile::writeHeaderPrefix()
{
    header_.lastUpdate = Date::today();
    char* p = rawHeader_.data();
    putDate(p + 1, header_.lastUpdate);
    putU32le(p + 4, committedCount());
    p[28] = static_cast<char>(header_.tableFlags);
    return writeThrough(0, p, kHeaderPrefixSize);
}

Status DbfFile::writeThrough(std::uint64_t offset, const char* bytes, size_t size)
{
    if (Status s = file_.writeAt(offset, bytes, size); !s.ok()) {
        pages_.clear();
        return s;
    }
    pages_.written(offset, bytes, size);
    return {};
}

Status DbfFile::commit(const std::function<Status()>& meanwhile)
{
    if (!file_.isOpen())
        return Status::invalidArgument("table is closed");
    if (rollFirst_ != 0 && damage_.empty() && access_ == Access::readWrite)
        if (Status s = finishRollForward(); !s.ok()) {
            if (meanwhile)
                // The failure said is the roll-forward's; the caller's work only follows it.
                (void)meanwhile();
            return s;
        }
    if (dateStale_) {
        if (header_.lastUpdate != Date::today())
            headerDirty_ = true;
        dateStale_ = false;
    }
    // The record and the header that counts it reach the disk in one sync.
    // A crash inside it may leave the header counting one record the file
    // does not hold whole: that record was never committed, and opening
    // takes the count from the file (see open()).
    // The header's date changes at most once a day, the count only with
    // appends.
    const auto runMeanwhile = [&meanwhile] { return meanwhile ? meanwhile() : Status(); };
    if (headerDirty_)
        if (Status s = writeHeaderPrefix(); !s.ok()) {
            // It runs in any case; the header's failure comes first, as a sync's would.
            (void)runMeanwhile();
            return s;
        }
    if (!dataDirty_ && !headerDirty_)
        return runMeanwhile();
    Status synced, other;
    if (meanwhile) {
        // The work runs aside while this thread waits for the disk.
        AsideWork aside = runAside(meanwhile);
        synced = file_.sync();
        other = aside.wait();
    } else {
        synced = file_.sync();
    }
    if (!synced.ok())
        return synced;
    dataDirty_ = false;
    headerDirty_ = false;
    return other;
}

std::string DbfFile::headerImage(std::uint32_t recordCount) const
{
    std::string image = rawHeader_.substr(0, header_.headerLength);
    putDate(image.data() + 1, Date::today());
    putU32le(image.data() + 4, recordCount);
    image[28] = static_cast<char>(header_.tableFlags);
    if (std::memcmp(image.data() + kBatchMarkOffset, kBatchMarkTag, sizeof kBatchMarkTag) == 0)
        std::memset(image.data() + kBatchMarkOffset, 0, 8); // a rewritten file holds no batch
    return image;
}

Status DbfFile::adopt(File file)
{
    auto loaded = load(std::move(file), access_);
    if (!loaded.ok())
        return loaded.status();
    DbfFile& other = **loaded;
    file_ = std::move(other.file_);
    pages_.clear();
    header_ = std::move(other.header_);
    rawHeader_ = std::move(other.rawHeader_);
    damage_ = std::move(other.damage_);
    countNote_ = std::move(other.countNote_);
    finding_ = other.finding_;
    hiddenFirst_ = 0;
    rollFirst_ = other.rollFirst_;
    dataDirty_ = false;
    headerDirty_ = false;
    dateStale_ = false;
    return {};
}

void DbfFile::abandon()
{
    dataDirty_ = headerDirty_ = dateStale_ = false;
    file_.close();
}

Status DbfFile::close()
{
    if (!file_.isOpen())
        return {};
    Status s;
    if (access_ == Access::readWrite && damage_.empty()
        && (dataDirty_ || headerDirty_ || dateStale_ || rollFirst_ != 0))
        s = commit();
    file_.close();
    return s;
}

} // namespace dbf
