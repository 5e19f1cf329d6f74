// The few operating-system file calls the engine makes, each returning a
// Status: open with an advisory lock, positioned reads and writes that finish
// or fail whole, data sync, and the safe replacement of a whole file (write
// beside it, sync, rename over it, sync the folder). Files are found by name
// in any case, since a folder copied from Windows may hold "LIBROS.DBF".
//
// Durability: after File::sync returns ok the written bytes survive a power
// loss; bytes written without a sync survive a crash of the process (they are
// in the kernel's cache) but not a power loss.
#pragma once

#include "platform/dbf/status.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <future>
#include <functional>
#include <string>
#include <string_view>

namespace dbf {

enum class Access { readOnly, readWrite };

// An open file descriptor, closed (and its lock released) on destruction.
// Not thread-safe: one owner at a time.
class File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens an existing file. readWrite takes an exclusive lock, readOnly a
    // shared one; both without waiting, so a file that another open (in this
    // process or another) holds exclusively fails at once with Code::locked.
    static Result<File> open(const std::filesystem::path& path, Access access);

    // Creates a new file (failing when it exists) with an exclusive lock.
    static Result<File> create(const std::filesystem::path& path);

    bool isOpen() const { return fd_ >= 0; }
    const std::filesystem::path& path() const { return path_; }

    // Reads up to `size` bytes at `offset`; the count read is short only at
    // the end of the file.
    Result<size_t> readAt(std::uint64_t offset, void* buffer, size_t size) const;

    // Reads exactly `size` bytes at `offset`; a short read is corruption.
    Status readExact(std::uint64_t offset, void* buffer, size_t size) const;

    // Writes all `size` bytes at `offset` in one call where the system allows.
    Status writeAt(std::uint64_t offset, const void* buffer, size_t size);

    Result<std::uint64_t> size() const;
    Status truncate(std::uint64_t size);

    // Writes the file's data (and the size) through to the disk.
    Status sync();

    void close();

    // Records that the file now goes by another name (after a rename).
    void setPath(std::filesystem::path path) { path_ = std::move(path); }

private:
    int fd_ = -1;
    std::filesystem::path path_;
};

// Work run on a thread of the process's own while the caller does something
// else (a commit's sync): runAside() starts it, wait() gives its outcome. The
// work must touch nothing the caller uses meanwhile. Work never waited for
// is waited for on destruction, its outcome dropped.
class AsideWork {
public:
    explicit AsideWork(std::future<Status> outcome) : outcome_(std::move(outcome)) { }
    AsideWork(AsideWork&&) noexcept = default;
    AsideWork& operator=(AsideWork&&) = delete;
    ~AsideWork();
    Status wait();

private:
    std::future<Status> outcome_;
};
AsideWork runAside(std::function<Status()> work);

// The file in `folder` whose name equals `name` in any case ("Libros.dbf"
// finds "LIBROS.DBF"). An exact match wins; with several case variants the
// first in folder order is taken. Not found: Code::notFound.
Result<std::filesystem::path> findFileNoCase(const std::filesystem::path& folder, std::string_view name);

// `path` with its extension replaced by `extension` (".fpt"), found in any
// case next to it; when no such file exists, the path with the extension
// as given (the name a new file gets).
std::filesystem::path siblingNoCase(const std::filesystem::path& path, std::string_view extension);

// Writes the folder's entry changes (renames, new files) to the disk.
Status syncFolder(const std::filesystem::path& folder);

// A file being built beside its final name: created under a unique temporary
// name in the same folder, locked exclusively, and either committed (synced
// and renamed over the final name) or removed when dropped.
class ReplacementFile {
public:
    ~ReplacementFile();
    ReplacementFile(ReplacementFile&& other) noexcept;
    ReplacementFile& operator=(ReplacementFile&& other) noexcept;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    static Result<ReplacementFile> create(const std::filesystem::path& finalPath);

    File& file() { return file_; }
    const std::filesystem::path& finalPath() const { return finalPath_; }

    // Syncs the data, renames the file over the final name and syncs the
    // folder. The open descriptor (and its lock) stays with file() and now
    // names the final file. On failure the old file is untouched.
    Status commit();

private:
    ReplacementFile() = default;
    File file_;
    std::filesystem::path finalPath_;
    std::filesystem::path tempPath_;
    bool committed_ = false;
};

// Test hook: called with a step name at each stage of a whole-file rewrite
// ("rewrite-written", "rewrite-synced", "rewrite-renamed"), so a crash test can
// stop the process at an exact point. Empty by default.
void TEST_setRewriteHook(std::function<void(std::string_view step)> hook);
void rewriteStep(std::string_view step);

} // namespace dbf
