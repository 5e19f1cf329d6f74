// FPT reading and writing, DBT reading.
#include "platform/dbf/memo.h"

#include <algorithm>
#include <optional>

namespace fs = std::filesystem;

namespace dbf {

namespace {

std::uint32_t getU32be(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16
        | static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

std::uint32_t getU32le(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8
        | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void putU32be(char* p, std::uint32_t v)
{
    p[0] = static_cast<char>(v >> 24 & 0xFF);
    p[1] = static_cast<char>(v >> 16 & 0xFF);
    p[2] = static_cast<char>(v >> 8 & 0xFF);
    p[3] = static_cast<char>(v & 0xFF);
}

// Texts over this size are refused as corruption: no memo of the program
// comes near it, and it keeps a damaged length from allocating gigabytes.
constexpr std::uint64_t kMaxMemoLength = 64ull * 1024 * 1024;

constexpr char kDbtTerminator = 0x1A;

} // namespace

Result<std::unique_ptr<MemoFile>> MemoFile::open(const fs::path& path, MemoFormat format, Access access)
{
    if (format == MemoFormat::none)
        return Status::invalidArgument("no memo format");
    auto file = File::open(path, access);
    if (!file.ok())
        return file.status();
    return load(std::move(*file), format, access);
}

Result<std::unique_ptr<MemoFile>> MemoFile::load(File fileIn, MemoFormat format, Access access)
{
    const fs::path path = fileIn.path();
    std::optional<File> file(std::move(fileIn));
    auto size = file->size();
    if (!size.ok())
        return size.status();
    auto memo = std::unique_ptr<MemoFile>(new MemoFile());
    memo->format_ = format;
    memo->access_ = access;
    memo->fileSize_ = *size;
    unsigned char header[kMemoHeaderSize] = {};
    auto got = file->readAt(0, header, sizeof header);
    if (!got.ok())
        return got.status();
    const std::string name = path.string();
    switch (format) {
    case MemoFormat::fpt:
        if (*got < 8)
            return Status::corruption("memo file too short for its header: " + name);
        memo->nextFree_ = getU32be(header);
        memo->blockSize_ = static_cast<std::uint32_t>(header[6]) << 8 | header[7];
        if (memo->blockSize_ == 0)
            return Status::corruption("memo file with block size 0: " + name);
        break;
    case MemoFormat::dbt3:
        if (*got < 4)
            return Status::corruption("memo file too short for its header: " + name);
        memo->nextFree_ = getU32le(header);
        memo->blockSize_ = kDbtBlockSize;
        break;
    case MemoFormat::dbt4: {
        if (*got < kDbt4BlockSizeOffset + 2)
            return Status::corruption("memo file too short for its header: " + name);
        memo->nextFree_ = getU32le(header);
        const std::uint32_t bs = header[kDbt4BlockSizeOffset] | header[kDbt4BlockSizeOffset + 1] << 8;
        memo->blockSize_ = bs == 0 ? kDbtBlockSize : bs;
        break;
    }
    case MemoFormat::none:
        break;
    }
    memo->file_ = std::move(*file);
    return memo;
}

Status MemoFile::adopt(File file)
{
    auto loaded = load(std::move(file), format_, access_);
    if (!loaded.ok())
        return loaded.status();
    MemoFile& other = **loaded;
    file_ = std::move(other.file_);
    blockSize_ = other.blockSize_;
    nextFree_ = other.nextFree_;
    fileSize_ = other.fileSize_;
    dirty_ = false;
    return {};
}

std::string MemoFile::emptyFptImage(std::uint32_t blockSize)
{
    std::string header(kMemoHeaderSize, '\0');
    const std::uint32_t firstFree = (kMemoHeaderSize + blockSize - 1) / blockSize;
    putU32be(header.data(), firstFree);
    header[6] = static_cast<char>(blockSize >> 8 & 0xFF);
    header[7] = static_cast<char>(blockSize & 0xFF);
    return header;
}

Result<std::string> MemoFile::read(std::uint32_t block) const
{
    if (block == 0)
        return std::string();
    if (!file_.isOpen())
        return Status::invalidArgument("memo file is closed");
    return format_ == MemoFormat::fpt ? readFpt(block) : readDbt(block);
}

Result<std::string> MemoFile::readFpt(std::uint32_t block) const
{
    const std::uint64_t offset = static_cast<std::uint64_t>(block) * blockSize_;
    const std::string where = "memo block " + std::to_string(block) + " of " + path().string();
    if (offset < kMemoHeaderSize)
        return Status::corruption(where + " lies inside the header");
    if (offset + kFptBlockHeaderSize > fileSize_)
        return Status::corruption(where + " lies past the end of the file");
    unsigned char head[kFptBlockHeaderSize];
    if (Status s = file_.readExact(offset, head, sizeof head); !s.ok())
        return s;
    const std::uint64_t length = getU32be(head + 4);
    if (length > kMaxMemoLength || offset + kFptBlockHeaderSize + length > fileSize_)
        return Status::corruption(where + " has a length that runs past the end of the file");
    std::string text(static_cast<size_t>(length), '\0');
    if (length > 0) {
        if (Status s = file_.readExact(offset + kFptBlockHeaderSize, text.data(), text.size()); !s.ok())
            return s;
    }
    return text;
}

Result<std::string> MemoFile::readToTerminator(std::uint64_t offset) const
{
    std::string text;
    char chunk[kDbtBlockSize];
    while (offset < fileSize_) {
        const size_t want = static_cast<size_t>(std::min<std::uint64_t>(sizeof chunk, fileSize_ - offset));
        auto got = file_.readAt(offset, chunk, want);
        if (!got.ok())
            return got.status();
        if (*got == 0)
            break;
        const char* end = std::find(chunk, chunk + *got, kDbtTerminator);
        text.append(chunk, static_cast<size_t>(end - chunk));
        if (end != chunk + *got)
            return text;
        if (text.size() > kMaxMemoLength)
            return Status::corruption("memo text without an end in " + path().string());
        offset += *got;
    }
    // A text cut off by the end of the file: keep what is there.
    return text;
}

Result<std::string> MemoFile::readDbt(std::uint32_t block) const
{
    const std::uint64_t offset = static_cast<std::uint64_t>(block) * blockSize_;
    const std::string where = "memo block " + std::to_string(block) + " of " + path().string();
    if (offset < kMemoHeaderSize)
        return Status::corruption(where + " lies inside the header");
    if (offset >= fileSize_)
        return Status::corruption(where + " lies past the end of the file");
    if (format_ == MemoFormat::dbt4 && offset + kDbt4BlockHeaderSize <= fileSize_) {
        unsigned char head[kDbt4BlockHeaderSize];
        if (Status s = file_.readExact(offset, head, sizeof head); !s.ok())
            return s;
        if (head[0] == 0xFF && head[1] == 0xFF && head[2] == 0x08 && head[3] == 0x00) {
            const std::uint64_t total = getU32le(head + 4);
            if (total < kDbt4BlockHeaderSize || total - kDbt4BlockHeaderSize > kMaxMemoLength
                || offset + total > fileSize_)
                return Status::corruption(where + " has a length that runs past the end of the file");
            std::string text(static_cast<size_t>(total - kDbt4BlockHeaderSize), '\0');
            if (!text.empty()) {
                if (Status s = file_.readExact(offset + kDbt4BlockHeaderSize, text.data(), text.size()); !s.ok())
                    return s;
            }
            while (!text.empty() && text.back() == kDbtTerminator)
                text.pop_back();
            return text;
        }
    }
    return readToTerminator(offset);
}

Result<std::uint32_t> MemoFile::write(std::uint32_t oldBlock, std::string_view text)
{
    if (!file_.isOpen())
        return Status::invalidArgument("memo file is closed");
    if (format_ != MemoFormat::fpt)
        return Status::notSupported("DBT memo files are read-only: " + path().string());
    if (access_ != Access::readWrite)
        return Status::invalidArgument("memo file opened read-only: " + path().string());
    if (text.empty())
        return std::uint32_t { 0 };
    if (text.size() > kMaxMemoLength)
        return Status::invalidArgument("memo text too long");

    const std::uint64_t need = kFptBlockHeaderSize + text.size();
    const std::uint64_t blocksNeeded = (need + blockSize_ - 1) / blockSize_;
    std::string image(kFptBlockHeaderSize, '\0');
    putU32be(image.data(), kFptTypeText);
    putU32be(image.data() + 4, static_cast<std::uint32_t>(text.size()));
    image.append(text);

    // Reuse the old blocks when the new text fits in them.
    if (oldBlock != 0) {
        const std::uint64_t offset = static_cast<std::uint64_t>(oldBlock) * blockSize_;
        if (offset >= kMemoHeaderSize && offset + kFptBlockHeaderSize <= fileSize_) {
            unsigned char head[kFptBlockHeaderSize];
            if (file_.readExact(offset, head, sizeof head).ok()) {
                const std::uint64_t oldLength = getU32be(head + 4);
                const std::uint64_t oldBlocks = (kFptBlockHeaderSize + oldLength + blockSize_ - 1) / blockSize_;
                if (oldLength <= kMaxMemoLength && offset + kFptBlockHeaderSize + oldLength <= fileSize_
                    && blocksNeeded <= oldBlocks) {
                    if (Status s = file_.writeAt(offset, image.data(), image.size()); !s.ok())
                        return s;
                    // The last block of a file cut short may grow the file.
                    fileSize_ = std::max<std::uint64_t>(fileSize_, offset + image.size());
                    dirty_ = true;
                    return oldBlock;
                }
            }
        }
    }

    // New blocks at the end. The header's next-free block is trusted only
    // when it lies at or past the end of the data, so that a wrong header can
    // never make us write over another memo.
    const std::uint64_t endBlock = (fileSize_ + blockSize_ - 1) / blockSize_;
    const std::uint64_t firstBlock = (kMemoHeaderSize + blockSize_ - 1) / blockSize_;
    const std::uint64_t block = std::max({ static_cast<std::uint64_t>(nextFree_), endBlock, firstBlock });
    if (block + blocksNeeded > 0xFFFFFFFFull)
        return Status::invalidArgument("memo file full: " + path().string());
    image.resize(static_cast<size_t>(blocksNeeded * blockSize_), '\0');
    if (Status s = file_.writeAt(block * blockSize_, image.data(), image.size()); !s.ok())
        return s;
    nextFree_ = static_cast<std::uint32_t>(block + blocksNeeded);
    fileSize_ = std::max<std::uint64_t>(fileSize_, (block + blocksNeeded) * blockSize_);
    char head[4];
    putU32be(head, nextFree_);
    if (Status s = file_.writeAt(0, head, sizeof head); !s.ok())
        return s;
    dirty_ = true;
    return static_cast<std::uint32_t>(block);
}

Status MemoFile::sync()
{
    if (!dirty_)
        return {};
    if (Status s = file_.sync(); !s.ok())
        return s;
    dirty_ = false;
    return {};
}

Status MemoFile::close()
{
    Status s;
    if (file_.isOpen() && dirty_)
        s = sync();
    file_.close();
    return s;
}

} // namespace dbf
