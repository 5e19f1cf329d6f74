// Reading zip archives: the central directory (with its zip64 records) and
// the members' data, inflated through zlib.
//
// Everything read from the archive is checked before it is used: offsets and
// sizes must lie inside the file, a member's data must inflate to exactly the
// size its directory entry gives and match its CRC, and a name may be of any
// length. A damaged or foreign archive is reported as a failure, never read
// past its end or trusted. Members of 4 GiB and more (zip64) are read like
// any other. Only what a backup holds is supported: stored and deflated
// members, one disk, no encryption.
//
// No Qt; a reader over one source may be used from one thread at a time.
#pragma once

#include "platform/zip/archive.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kzip {

// Random-access bytes of an archive.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Reads exactly `n` bytes at `offset`; false when they are not all there.
    virtual bool read(std::uint64_t offset, void* buf, std::size_t n) const = 0;
};

// An archive file, read with pread(2). `ok()` is false when it cannot be opened.
class FileSource final : public ByteSource {
public:
    explicit FileSource(const std::filesystem::path& path);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    bool ok() const { return fd_ >= 0; }
    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, void* buf, std::size_t n) const override;

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// An archive held in memory (the bytes must outlive the source).
class MemorySource final : public ByteSource {
public:
    MemorySource(const void* data, std::size_t size)
        : data_(static_cast<const unsigned char*>(data))
        , size_(size)
    {
    }
    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, void* buf, std::size_t n) const override;

private:
    const unsigned char* data_;
    std::size_t size_;
};

// One member as the central directory describes it.
struct Entry {
    Member member;
    std::uint64_t compressedSize = 0;
    std::uint64_t localHeaderOffset = 0;
    std::uint32_t crc = 0;
    std::uint16_t method = 0; // 0 stored, 8 deflated
    std::uint16_t flags = 0;
    std::uint16_t madeBy = 0; // "version made by": the high byte names the system
    std::uint32_t externalAttributes = 0; // that system's file attributes
};

// True when the entry stores a plain file: not a folder, a symbolic link, a
// device or anything else the attributes of its system may describe. A Unix
// mode with permission bits but no file type is a plain file.
bool isPlainFileEntry(const Entry& entry);

// Reads the central directory: its entries in stored order. Fails with
// NotZip when no end record is found, Damaged when a record lies outside the
// file or contradicts itself, Unsupported for multi-disk archives.
Result<std::vector<Entry>> readDirectory(const ByteSource& source);

// Receives a member's bytes in order; returns false to stop (the read then
// fails with WriteFailed unless the sink set its own status).
using Sink = std::function<bool(const char* data, std::size_t n)>;

// Reads one member's data into `sink`. Fails with Damaged when its local
// header or data are out of place, it does not inflate, or its size or CRC
// differ from the directory's; Unsupported for encrypted members or other
// methods than stored and deflated.
Status readEntry(const ByteSource& source, const Entry& entry, const Sink& sink);

} // namespace kzip
