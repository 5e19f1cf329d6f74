// Memo files: the texts of M fields, kept outside the table in blocks that the
// record points to by number. We write FoxPro FPT files with 64-byte blocks;
// we read FPT files of any block size (ignoring the header extensions other
// engines put after the first 512 bytes) and dBase III and IV DBT files.
//
// FPT layout (integers big-endian):
//   header, 512 bytes: 0..3 next free block, 6..7 block size, rest unused
//   memo at block n, byte n * block size: 0..3 type (1 = text),
//   4..7 length, then the text; a memo takes whole blocks.
// DBT layout (integers little-endian), 512-byte header:
//   dBase III: 512-byte blocks; a text runs to its first 0x1A.
//   dBase IV:  block size at 20..21; a memo starts FF FF 08 00, then its
//              length including those 8 bytes, then the text.
#pragma once

#include "platform/dbf/dbffile.h"
#include "platform/dbf/fileio.h"
#include "platform/dbf/status.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace dbf {

inline constexpr std::uint32_t kMemoHeaderSize = 512;
inline constexpr std::uint32_t kFptNewBlockSize = 64;
inline constexpr std::uint32_t kFptBlockHeaderSize = 8;
inline constexpr std::uint32_t kFptTypeText = 1;
inline constexpr std::uint32_t kDbtBlockSize = 512;
inline constexpr std::uint32_t kDbt4BlockSizeOffset = 20;
inline constexpr std::uint32_t kDbt4BlockHeaderSize = 8;

// Not thread-safe.
class MemoFile {
public:
    // Opens the memo file of a table. Nothing is written by opening. A header
    // that cannot be a memo header (too short, block size 0) is corruption.
    static Result<std::unique_ptr<MemoFile>> open(const std::filesystem::path& path, MemoFormat format, Access access);

    // Takes over a rewritten memo file (zap) that already has the memo file's
    // name. On failure this object keeps its old file.
    Status adopt(File file);

    // The header of a new, empty FPT file with `blockSize`-byte blocks.
    static std::string emptyFptImage(std::uint32_t blockSize = kFptNewBlockSize);

    const std::filesystem::path& path() const { return file_.path(); }
    MemoFormat format() const { return format_; }
    std::uint32_t blockSize() const { return blockSize_; }
    std::uint32_t nextFreeBlock() const { return nextFree_; }

    // The text stored at `block`; block 0 is the empty text. A block inside
    // the header or past the end, or a length that runs past the end of the
    // file, is Code::corruption (the file is never read beyond its end).
    Result<std::string> read(std::uint32_t block) const;

    // Stores `text` for a record whose memo is at `oldBlock` (0 for none) and
    // returns the block to point to (0 for an empty text). When the text fits
    // in the blocks of the old one it is written over it in a single write;
    // otherwise it goes into new blocks at the end of the file and the old
    // blocks are left unused. FPT only: DBT files are Code::notSupported.
    Result<std::uint32_t> write(std::uint32_t oldBlock, std::string_view text);

    // Writes what was stored through to the disk.
    Status sync();
    bool dirty() const { return dirty_; }

    // Syncs when dirty and closes.
    Status close();

private:
    MemoFile() = default;
    static Result<std::unique_ptr<MemoFile>> load(File file, MemoFormat format, Access access);
    Result<std::string> readFpt(std::uint32_t block) const;
    Result<std::string> readDbt(std::uint32_t block) const;
    Result<std::string> readToTerminator(std::uint64_t offset) const;

    File file_;
    MemoFormat format_ = MemoFormat::fpt;
    Access access_ = Access::readOnly;
    std::uint32_t blockSize_ = kFptNewBlockSize;
    std::uint32_t nextFree_ = 0;
    std::uint64_t fileSize_ = 0;
    bool dirty_ = false;
};

} // namespace dbf
