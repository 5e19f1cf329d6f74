#include "platform/zip/reader.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace kzip {

namespace {

// Record signatures and fixed sizes of the zip format (PKWARE APPNOTE 4.3).
constexpr std::uint32_t kEndSignature = 0x06054b50; // end of central directory
constexpr std::uint32_t kEnd64Signature = 0x06064b50; // zip64 end of central directory
constexpr std::uint32_t kEnd64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kEnd64LocatorSize = 20;
constexpr std::size_t kEnd64Size = 56;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kMaxComment = 0xFFFF;
constexpr std::uint16_t kZip64ExtraTag = 0x0001;
constexpr std::uint32_t kMax32 = 0xFFFFFFFF; // "see the zip64 record" in a 32-bit field
constexpr std::uint16_t kMax16 = 0xFFFF;
constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::size_t kChunk = 64 * 1024;
// The systems of "version made by" whose attributes hold a Unix file mode,
// and the bits of that mode that say what kind of file it is.
constexpr unsigned kSystemUnix = 3;
constexpr unsigned kSystemMacOsX = 19;
constexpr std::uint32_t kModeTypeMask = 0170000;
constexpr std::uint32_t kModeRegular = 0100000;
constexpr std::uint32_t kDosFolder = 0x10;

std::uint16_t get16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t get32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
        | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t get64(const unsigned char* p) { return get32(p) | (static_cast<std::uint64_t>(get32(p + 4)) << 32); }

Status damaged(const std::string& why) { return Status::failure(Code::Damaged, why); }

// MS-DOS date and time as stored: seconds halved, years from 1980.
std::tm dosTime(std::uint16_t time, std::uint16_t date)
{
    std::tm t {};
    t.tm_sec = (time & 0x1F) * 2;
    t.tm_min = (time >> 5) & 0x3F;
    t.tm_hour = (time >> 11) & 0x1F;
    t.tm_mday = date & 0x1F;
    t.tm_mon = ((date >> 5) & 0x0F) - 1;
    t.tm_year = ((date >> 9) & 0x7F) + 80;
    return t;
}

// Where the central directory is and how many entries it holds.
struct Directory {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t count = 0;
};

Status findDirectory(const ByteSource& source, Directory& dir)
{
    const std::uint64_t fileSize = source.size();
    if (fileSize < kEndSize)
        return Status::failure(Code::NotZip, "too short for a zip archive");
    // The end record sits at the end, followed only by its comment.
    const std::uint64_t tailSize = std::min<std::uint64_t>(fileSize, kEndSize + kMaxComment);
    std::vector<unsigned char> tail(static_cast<std::size_t>(tailSize));
    if (!source.read(fileSize - tailSize, tail.data(), tail.size()))
        return Status::failure(Code::NotZip, "cannot read the end of the archive");
    std::size_t at = tail.size() - kEndSize + 1;
    bool found = false;
    while (at-- > 0) {
        if (get32(&tail[at]) == kEndSignature && at + kEndSize + get16(&tail[at + 20]) <= tail.size()) {
            found = true;
            break;
        }
    }
    if (!found)
        return Status::failure(Code::NotZip, "no end of central directory");
    const unsigned char* end = &tail[at];
    const std::uint64_t endOffset = fileSize - tailSize + at;
    if (get16(end + 4) != 0 || get16(end + 6) != 0 || get16(end + 8) != get16(end + 10))
        return Status::failure(Code::Unsupported, "archive spread over several disks");
    dir.count = get16(end + 10);
    dir.size = get32(end + 12);
    dir.offset = get32(end + 16);

    const bool wants64 = dir.count == kMax16 || dir.size == kMax32 || dir.offset == kMax32;
    unsigned char locator[kEnd64LocatorSize];
    if (endOffset >= kEnd64LocatorSize && source.read(endOffset - kEnd64LocatorSize, locator, sizeof locator)
        && get32(locator) == kEnd64LocatorSignature) {
        const std::uint64_t end64Offset = get64(locator + 8);
        unsigned char end64[kEnd64Size];
        if (end64Offset > endOffset - kEnd64LocatorSize || !source.read(end64Offset, end64, sizeof end64)
            || get32(end64) != kEnd64Signature)
            return damaged("zip64 end record out of place");
        if (get32(end64 + 16) != 0 || get32(end64 + 20) != 0 || get64(end64 + 24) != get64(end64 + 32))
            return Status::failure(Code::Unsupported, "archive spread over several disks");
        dir.count = get64(end64 + 32);
        dir.size = get64(end64 + 40);
        dir.offset = get64(end64 + 48);
    } else if (wants64) {
        return damaged("zip64 end record missing");
    }
    if (dir.offset > fileSize || dir.size > fileSize - dir.offset)
        return damaged("central directory outside the file");
    if (dir.count > dir.size / kCentralSize)
        return damaged("central directory too small for its entries");
    return Status::success();
}

// Replaces the 32-bit fields that say "see zip64" by the extra field's values.
Status applyZip64(
    const unsigned char* extra, std::size_t size, Entry& e, bool needSize, bool needCompressed, bool needOffset)
{
    std::size_t at = 0;
    while (at + 4 <= size) {
        const std::uint16_t tag = get16(extra + at);
        const std::uint16_t len = get16(extra + at + 2);
        if (at + 4 + len > size)
            break;
        if (tag == kZip64ExtraTag) {
            const unsigned char* p = extra + at + 4;
            std::size_t left = len;
            const auto take = [&](std::uint64_t& out) {
                if (left < 8)
                    return false;
                out = get64(p);
                p += 8;
                left -= 8;
                return true;
            };
            if ((needSize && !take(e.member.size)) || (needCompressed && !take(e.compressedSize))
                || (needOffset && !take(e.localHeaderOffset)))
                return damaged("short zip64 field of " + e.member.name);
            return Status::success();
        }
        at += 4 + len;
    }
    if (needSize || needCompressed || needOffset)
        return damaged("zip64 field missing for " + e.member.name);
    return Status::success();
}

// Drives zlib's raw inflate (or a plain copy) from the archive into the sink.
class EntryReader {
public:
    EntryReader(const ByteSource& source, const Entry& entry, const Sink& sink)
        : source_(source)
        , entry_(entry)
        , sink_(sink)
    {
    }

    Status run(std::uint64_t dataOffset)
    {
        if (entry_.method == 0)
            return copyStored(dataOffset);
        return inflateData(dataOffset);
    }

private:
    Status deliver(const unsigned char* data, std::size_t n)
    {
        if (n > entry_.member.size - produced_)
            return damaged("member " + entry_.member.name + " holds more than its stated size");
        produced_ += n;
        crc_ = crc32(crc_, data, static_cast<uInt>(n));
        if (!sink_(reinterpret_cast<const char*>(data), n))
            return Status::failure(Code::WriteFailed, "cannot write " + entry_.member.name);
        return Status::success();
    }

    Status finish()
    {
        if (produced_ != entry_.member.size)
            return damaged("member " + entry_.member.name + " is shorter than its stated size");
        if (crc_ != entry_.crc)
            return damaged("CRC mismatch in " + entry_.member.name);
        return Status::success();
    }

    Status copyStored(std::uint64_t offset)
    {
        if (entry_.compressedSize != entry_.member.size)
            return damaged("stored member " + entry_.member.name + " with two sizes");
        std::vector<unsigned char> buf(kChunk);
        std::uint64_t left = entry_.compressedSize;
        while (left > 0) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, buf.size()));
            if (!source_.read(offset, buf.data(), n))
                return damaged("member " + entry_.member.name + " cut short");
            if (Status s = deliver(buf.data(), n); !s.ok())
                return s;
            offset += n;
            left -= n;
        }
        return finish();
    }

    Status inflateData(std::uint64_t offset)
    {
        z_stream z {};
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
            return Status::failure(Code::Damaged, "cannot start inflating " + entry_.member.name);
        std::vector<unsigned char> in(kChunk), out(kChunk);
        std::uint64_t left = entry_.compressedSize;
        Status status;
        int rc = Z_OK;
        while (status.ok() && rc != Z_STREAM_END) {
            if (z.avail_in == 0) {
                if (left == 0) {
                    status = damaged("member " + entry_.member.name + " ends inside its compressed data");
                    break;
                }
                const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, in.size()));
                if (!source_.read(offset, in.data(), n)) {
                    status = damaged("member " + entry_.member.name + " cut short");
                    break;
                }
                offset += n;
                left -= n;
                z.next_in = in.data();
                z.avail_in = static_cast<uInt>(n);
            }
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            rc = inflate(&z, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END) {
                status = damaged("member " + entry_.member.name + " does not inflate");
                break;
            }
            status = deliver(out.data(), out.size() - z.avail_out);
        }
        inflateEnd(&z);
        return status.ok() ? finish() : status;
    }

    const ByteSource& source_;
    const Entry& entry_;
    const Sink& sink_;
    std::uint64_t produced_ = 0;
    uLong crc_ = crc32(0, nullptr, 0);
};

} // namespace

FileSource::FileSource(const std::filesystem::path& path)
{
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st { };
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd_);
        fd_ = -1;
    }
    if (fd_ >= 0)
        size_ = static_cast<std::uint64_t>(st.st_size);
}

FileSource::~FileSource()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool FileSource::read(std::uint64_t offset, void* buf, std::size_t n) const
{
    if (fd_ < 0 || offset > size_ || n > size_ - offset)
        return false;
    auto* p = static_cast<char*>(buf);
    while (n > 0) {
        const ssize_t r = ::pread(fd_, p, n, static_cast<off_t>(offset));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        p += r;
        n -= static_cast<std::size_t>(r);
        offset += static_cast<std::uint64_t>(r);
    }
    return true;
}

bool MemorySource::read(std::uint64_t offset, void* buf, std::size_t n) const
{
    if (offset > size_ || n > size_ - offset)
        return false;
    if (n > 0)
        std::memcpy(buf, data_ + offset, n);
    return true;
}

Result<std::vector<Entry>> readDirectory(const ByteSource& source)
{
    std::vector<Entry> entries;
    Directory dir;
    if (Status s = findDirectory(source, dir); !s.ok())
        return s;
    std::vector<unsigned char> cd(static_cast<std::size_t>(dir.size));
    if (!source.read(dir.offset, cd.data(), cd.size()))
        return damaged("cannot read the central directory");
    entries.reserve(static_cast<std::size_t>(dir.count));
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < dir.count; ++i) {
        if (cd.size() - at < kCentralSize || get32(&cd[at]) != kCentralSignature)
            return damaged("central directory entry " + std::to_string(i + 1) + " out of place");
        const unsigned char* h = &cd[at];
        const std::size_t nameLen = get16(h + 28), extraLen = get16(h + 30), commentLen = get16(h + 32);
        if (cd.size() - at - kCentralSize < nameLen + extraLen + commentLen)
            return damaged("central directory entry " + std::to_string(i + 1) + " runs past the directory");
        Entry e;
        e.madeBy = get16(h + 4);
        e.flags = get16(h + 8);
        e.method = get16(h + 10);
        e.member.modified = dosTime(get16(h + 12), get16(h + 14));
        e.crc = get32(h + 16);
        e.compressedSize = get32(h + 20);
        e.member.size = get32(h + 24);
        e.externalAttributes = get32(h + 38);
        e.localHeaderOffset = get32(h + 42);
        e.member.name.assign(reinterpret_cast<const char*>(h + kCentralSize), nameLen);
        const bool diskIs64 = get16(h + 34) == kMax16;
        if (get16(h + 34) != 0 && !diskIs64)
            return Status::failure(Code::Unsupported, "member on another disk");
        if (Status s = applyZip64(h + kCentralSize + nameLen, extraLen, e, e.member.size == kMax32,
                e.compressedSize == kMax32, e.localHeaderOffset == kMax32);
            !s.ok())
            return s;
        if (e.localHeaderOffset > dir.offset || e.compressedSize > dir.offset - e.localHeaderOffset)
            return damaged("member " + e.member.name + " lies outside the archive's data");
        entries.push_back(std::move(e));
        at += kCentralSize + nameLen + extraLen + commentLen;
    }
    return entries;
}

bool isPlainFileEntry(const Entry& entry)
{
    // The MS-DOS attributes in the low byte mark folders on every system.
    if (entry.externalAttributes & kDosFolder)
        return false;
    // Unix-like systems keep the file's mode in the high half.
    const unsigned system = entry.madeBy >> 8;
    if (system != kSystemUnix && system != kSystemMacOsX)
        return true;
    // Many archivers there store only the permission bits, with no file
    // type at all (Python's zipfile, for one): such a member is a file.
    const std::uint32_t mode = entry.externalAttributes >> 16;
    return (mode & kModeTypeMask) == 0 || (mode & kModeTypeMask) == kModeRegular;
}

Status readEntry(const ByteSource& source, const Entry& entry, const Sink& sink)
{
    if (entry.flags & kFlagEncrypted)
        return Status::failure(Code::Unsupported, "member " + entry.member.name + " is encrypted");
    if (entry.method != 0 && entry.method != Z_DEFLATED)
        return Status::failure(Code::Unsupported, "member " + entry.member.name + " uses an unknown compression");
    unsigned char local[kLocalSize];
    if (!source.read(entry.localHeaderOffset, local, sizeof local) || get32(local) != kLocalSignature)
        return damaged("local header of " + entry.member.name + " out of place");
    const std::uint64_t dataOffset = entry.localHeaderOffset + kLocalSize + get16(local + 26) + get16(local + 28);
    if (dataOffset > source.size() || entry.compressedSize > source.size() - dataOffset)
        return damaged("member " + entry.member.name + " runs past the end of the archive");
    return EntryReader(source, entry, sink).run(dataOffset);
}

} // namespace kzip
