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

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>

namespace dbf {

enum class Access { readOnly, readWrite };

// A read-only view of the first bytes of a file, shared with the system's
// cache of that file: writes made through the file (File::writeAt) are seen
// in it at once. Reading a byte of the view that lies beyond the file's end
// faults the process, so a reader reads only bytes it knows the file holds,
// and only while the File it was made from is open and holds its lock (so
// that no other open of the engine cuts the file short). The view does not
// hold the lock: closing the File releases it. Unmapped on destruction.
// Not thread-safe.
class FileMapping {
public:
    FileMapping() = default;
    ~FileMapping();
    FileMapping(FileMapping&& other) noexcept;
    FileMapping& operator=(FileMapping&& other) noexcept;
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    const char* data() const { return data_; }
    std::size_t length() const { return length_; }
    bool isMapped() const { return data_ != nullptr; }
    void reset();

    // Asks the system to make `length` bytes from `offset` readable at once
    // (page-aligned outward), so that reading them takes no fault per few
    // pages; only bytes the file holds. Best effort: where the system cannot,
    // the bytes are made readable as they are read, as always.
    void prefault(std::size_t offset, std::size_t length) const;

    // Gives back the pages of `length` bytes from `offset` (page-aligned
    // outward): they no longer count in the process's resident memory, and
    // the next read of them finds the file's bytes as they are then (they
    // are taken again from the system's cache of the file). Nothing is lost:
    // the view is never written through.
    void release(std::size_t offset, std::size_t length) const;

private:
    friend class File;
    const char* data_ = nullptr;
    std::size_t length_ = 0;
};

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
    // shared one (see lockDescriptor); both without waiting, so a file that
    // another open (in this process or another) holds exclusively fails at
    // once with Code::locked.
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

    // Maps the first `length` bytes of the file for reading (length may
    // reach past the end of the file: see FileMapping). notSupported when
    // the file system cannot map files.
    Result<FileMapping> mapForReading(std::size_t length) const;
    // A number that tells this open file from any other open at the same
    // time (the descriptor); -1 when closed.
    int identity() const { return fd_; }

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
    explicit AsideWork(std::future<Status> outcome)
        : outcome_(std::move(outcome))
    {
    }
    AsideWork(AsideWork&&) noexcept = default;
    AsideWork& operator=(AsideWork&&) = delete;
    ~AsideWork();
    Status wait();

private:
    std::future<Status> outcome_;
};
AsideWork runAside(std::function<Status()> work);

// Work for the same thread once it has had nothing else to do until `when`:
// other work always goes first. A later call with the same key replaces the
// one not yet run. The work must check for itself that it is still wanted.
void runWhenIdle(const void* key, std::chrono::steady_clock::time_point when, std::function<void()> work);

// The running system's boot, as 16 bytes that differ from one start of the
// machine to the next: what a process wrote without syncing is still read
// back by any process of the same boot (a process killed takes nothing with
// it), and only a new boot (a power cut, a crash of the system) can have
// lost it. Empty where the system does not tell it.
using BootId = std::array<std::uint8_t, 16>;
std::optional<BootId> currentBoot();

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

// Locks a whole open file without waiting, exclusively for readWrite, shared
// for readOnly, with both kinds of advisory lock other programs use: flock
// and POSIX record locks (fcntl, taken on the open file description, so a
// second open in this process is refused too). Either held by another:
// Code::locked. The locks go with the descriptor's last close.
Status lockDescriptor(int fd, Access access, const std::filesystem::path& path);

// The writes, syncs and size changes the engine makes on its open files, on
// a descriptor (File uses them, and so does the index file, which keeps its
// own descriptor). Each finishes or fails whole as far as the caller can
// tell. They are the one road from the engine to the disk, so a test can
// stand in it (TEST_PowerCut).
Status writeAllAt(int fd, const std::filesystem::path& path, std::uint64_t offset, const void* data, size_t size);
Status syncDescriptor(int fd, const std::filesystem::path& path);
Status truncateDescriptor(int fd, const std::filesystem::path& path, std::uint64_t size);

// What went down that road since the process started: the syncs of files,
// and the writes with their bytes (what a benchmark tells of a commit).
struct IoTally {
    std::uint64_t syncs = 0, writes = 0, bytes = 0;
};
IoTally ioTally();

// Test hook: a power cut, for the files of one folder. While a watch runs,
// every write, sync and size change of a file in the folder is counted from
// 1; the one numbered cutAt and every later one fail with ioError and reach
// nothing (the machine is off), and so do all of them once cut. powerLoss()
// then leaves in the folder what the disk may hold after such a cut: each
// file as its last sync left it, plus some of the writes and size changes
// made since, in the order made or not, the last of them possibly torn (cut
// at a 512-byte sector boundary of the file that it crosses), as `loss` says. Names (files made, renamed,
// removed) are taken to reach the disk in the order made: only contents are
// dropped or torn. Files must be closed before powerLoss() (their last
// contents are rewritten in place, found by their inode).
// One watch at a time; thread-safe (the index writes on a second thread).
class TEST_PowerCut {
public:
    enum class Loss {
        dropAll, // nothing written since the last sync survives
        keepAll, // everything written survives (a crash of the process)
        someInAnyOrder, // each later write survives or not, seeded
        tornLast, // all survive but the last, which is torn
    };
    // cutAt 0: never cut (counts only).
    static void start(const std::filesystem::path& folder, int cutAt);
    static bool cut();
    static int operations(); // counted so far
    // Ends the watch, leaving the files as the loss says. The machine comes
    // back in a new boot (currentBoot() changes), as after a real cut.
    static void powerLoss(Loss loss, unsigned seed = 0);
    // Ends the watch, leaving the files as they are.
    static void stop();
};

// Test hook: called with a step name at each stage of a whole-file rewrite
// ("rewrite-written", "rewrite-synced", "rewrite-renamed"), so a crash test can
// stop the process at an exact point. Empty by default.
void TEST_setRewriteHook(std::function<void(std::string_view step)> hook);
void rewriteStep(std::string_view step);

} // namespace dbf
