#undef _FORTIFY_SOURCE // the replacements below must be the only definitions of open and the rest
// The C library's file calls, replaced for the watch of power_cut.h. Every
// replacement passes straight through to the library's own function unless
// a watch runs and the call names a path at or under the watched folder.
#include "power_cut.h"

#include "disk_full.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The C library's own function of the name, found once.
template <class F> F next(const char* name) { return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name)); }
#define NEXT(fn) static const auto real_##fn = next<decltype(&::fn)>(#fn)

// One write or size change made since the file's last sync.
struct Change {
    std::uint64_t offset = 0; // a write's place, or the new size
    std::string bytes;
    bool resize = false;
};

struct Contents {
    std::optional<std::string> synced; // the contents at the last sync; none while nothing is unsynced
    std::vector<Change> since;
};

// One change of names, and how to take it back.
struct NameChange {
    enum Kind { create, makeFolder, rename, link, remove, removeFolder } kind;
    std::string from, to; // `to` for renames and links
    std::string stash; // a link to the file a rename replaced or a removal removed
    std::set<std::string> unsyncedFolders; // folders to sync before it stands
};

struct State {
    std::mutex mutex;
    bool on = false;
    std::string root, stashFolder;
    int cutAt = 0, count = 0, stashes = 0;
    bool cut = false;
    int writeError = 0; // failWrites: the error every write fails with
    bool onlyOne = false; // only the operation numbered cutAt fails
    std::map<std::pair<dev_t, ino_t>, Contents> files;
    std::vector<NameChange> names;
};

State& state()
{
    static State s;
    return s;
}

std::function<void(const fs::path&)>& afterMkdtemp()
{
    static std::function<void(const fs::path&)> hook;
    return hook;
}

std::atomic<bool> watching { false };

// killBeforeRemoving, killAfterRenamingTo, killBeforeWriting: the moment
// that kills the process, and the file it concerns.
enum class KillAt { never, beforeRemoving, afterRenamingTo, beforeWriting };
std::atomic<KillAt> killAt { KillAt::never };
std::string doomedFile;
thread_local bool busy = false; // inside the layer: calls pass through

struct Busy {
    Busy() { busy = true; }
    ~Busy() { busy = false; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
};

std::string parentOf(const std::string& path) { return fs::path(path).parent_path().string(); }

// An absolute path with its folder's links resolved, as the root is kept.
std::string resolved(int folderFd, const char* path)
{
    fs::path p(path);
    if (p.is_relative()) {
        std::error_code ec;
        if (folderFd == AT_FDCWD) {
            p = fs::current_path(ec) / p;
        } else {
            p = fs::read_symlink("/proc/self/fd/" + std::to_string(folderFd), ec) / p;
        }
    }
    p = p.lexically_normal();
    if (p.has_filename()) {
        std::error_code ec;
        const fs::path folder = fs::weakly_canonical(p.parent_path(), ec);
        if (!ec)
            p = folder / p.filename();
    }
    return p.string();
}

void killIfDoomed(int folderFd, const char* path)
{
    if (killAt.load() == KillAt::beforeRemoving && resolved(folderFd, path) == doomedFile)
        ::raise(SIGKILL);
}

// After a rename that succeeded: the process dies once `to` is in place.
void killIfRenamedTo(int rc, int folderFd, const char* to)
{
    if (rc == 0 && killAt.load() == KillAt::afterRenamingTo && resolved(folderFd, to) == doomedFile)
        ::raise(SIGKILL);
}

std::string pathOf(int fd)
{
    std::error_code ec;
    return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
}

// Before a write or size change of a descriptor of the doomed file.
void killIfWriting(int fd)
{
    if (killAt.load() == KillAt::beforeWriting && pathOf(fd) == doomedFile)
        ::raise(SIGKILL);
}

// One failing sync of one file (PowerCut::failSync).
struct SyncFault {
    std::mutex mutex;
    std::string file;
    int failAt = 0;
    int count = 0;
};
std::atomic<bool> syncFaultOn { false };
SyncFault& syncFault()
{
    static SyncFault f;
    return f;
}

// True (errno set to EIO) when this sync of `fd` is the one to fail.
bool syncFails(int fd)
{
    if (!syncFaultOn.load())
        return false;
    const std::string path = pathOf(fd);
    SyncFault& f = syncFault();
    std::lock_guard lock(f.mutex);
    if (path != f.file || ++f.count != f.failAt)
        return false;
    errno = EIO;
    return true;
}

bool watched(const std::string& path)
{
    const State& s = state();
    return s.on && (path == s.root || path.compare(0, s.root.size() + 1, s.root + "/") == 0);
}

// Counts one operation; false when the power is off (it must not happen).
bool powerOn()
{
    State& s = state();
    ++s.count;
    if (s.onlyOne) {
        if (s.count != s.cutAt)
            return true;
        s.cut = true;
        return false;
    }
    if (s.cut || (s.cutAt > 0 && s.count >= s.cutAt))
        s.cut = true;
    return !s.cut;
}

// The record of the file open on `fd`, its synced contents taken when this
// is its first change since a sync.
Contents* contentsOf(int fd)
{
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    Contents& c = state().files[{ st.st_dev, st.st_ino }];
    if (!c.synced) {
        std::string now(static_cast<size_t>(st.st_size), '\0');
        size_t done = 0;
        while (done < now.size()) {
            const ssize_t n = ::pread(fd, now.data() + done, now.size() - done, static_cast<off_t>(done));
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        now.resize(done);
        c.synced = std::move(now);
    }
    return &c;
}

// A second link to `path` outside the folder, so that a lost removal or
// rename can bring the file back; empty when there is no file to keep.
std::string stashOf(const std::string& path)
{
    NEXT(link);
    struct stat st { };
    if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return {};
    State& s = state();
    const std::string stash = s.stashFolder + "/" + std::to_string(++s.stashes);
    return real_link(path.c_str(), stash.c_str()) == 0 ? stash : std::string();
}

int powerOff()
{
    errno = EIO;
    return -1;
}

// The length the file open on `fd` reaches when `n` bytes are written at
// `offset`, or at its position when none is given.
std::uint64_t endOfWrite(int fd, std::optional<std::uint64_t> offset, std::uint64_t n)
{
    if (offset)
        return *offset + n;
    const int flags = ::fcntl(fd, F_GETFL);
    struct stat st { };
    if (flags != -1 && (flags & O_APPEND) && ::fstat(fd, &st) == 0)
        return static_cast<std::uint64_t>(st.st_size) + n;
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    return (at < 0 ? 0 : static_cast<std::uint64_t>(at)) + n;
}

// A write or size change at `offset` of the file open on `fd`, leaving it
// `end()` bytes long at least: counted and recorded, done by `act`.
template <class End, class Act> ssize_t change(int fd, std::optional<std::uint64_t> offset, const End& end, Act act)
{
    if (!busy && testsupport::diskFullRefuses(fd, end))
        return -1;
    if (!watching.load() || busy)
        return act();
    Busy inside;
    std::lock_guard lock(state().mutex);
    if (!watched(pathOf(fd)))
        return act();
    if (state().writeError != 0) {
        errno = state().writeError;
        return -1;
    }
    if (!powerOn())
        return powerOff();
    Contents* c = contentsOf(fd);
    if (!offset) {
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        if (at >= 0)
            offset = static_cast<std::uint64_t>(at);
    }
    Change recorded;
    const ssize_t done = act(recorded);
    if (done >= 0 && c && offset)
        c->since.push_back({ recorded.resize ? recorded.offset : *offset, std::move(recorded.bytes), recorded.resize });
    return done;
}

// A change of names on paths (already resolved); `act` does it.
template <class Act> int nameChange(NameChange change, Act act)
{
    if (!watching.load() || busy)
        return act();
    Busy inside;
    std::lock_guard lock(state().mutex);
    if (!watched(change.from) && !watched(change.to))
        return act();
    if (!powerOn())
        return powerOff();
    if (change.kind == NameChange::rename)
        change.stash = stashOf(change.to);
    else if (change.kind == NameChange::remove)
        change.stash = stashOf(change.from);
    const int rc = act();
    if (rc != 0) {
        if (!change.stash.empty())
            ::unlink(change.stash.c_str());
        return rc;
    }
    // A link changes only the folder of its new name; a rename both.
    if (change.kind != NameChange::link)
        change.unsyncedFolders.insert(parentOf(change.from));
    if (!change.to.empty())
        change.unsyncedFolders.insert(parentOf(change.to));
    state().names.push_back(std::move(change));
    return rc;
}

void applyChange(std::string& contents, const Change& c, size_t keep)
{
    if (c.resize) {
        contents.resize(static_cast<size_t>(c.offset), '\0');
        return;
    }
    const size_t end = static_cast<size_t>(c.offset) + keep;
    if (contents.size() < end)
        contents.resize(end, '\0');
    contents.replace(static_cast<size_t>(c.offset), keep, c.bytes, 0, keep);
}

// Takes back a change of names that did not reach the disk.
void takeBack(const NameChange& n)
{
    NEXT(rename);
    NEXT(link);
    NEXT(unlink);
    NEXT(mkdir);
    std::error_code ec;
    switch (n.kind) {
    case NameChange::create:
        real_unlink(n.from.c_str());
        break;
    case NameChange::makeFolder:
        fs::remove_all(n.from, ec);
        break;
    case NameChange::rename:
        real_rename(n.to.c_str(), n.from.c_str());
        if (!n.stash.empty())
            real_link(n.stash.c_str(), n.to.c_str());
        break;
    case NameChange::link:
        real_unlink(n.to.c_str());
        break;
    case NameChange::remove:
        if (!n.stash.empty())
            real_link(n.stash.c_str(), n.from.c_str());
        break;
    case NameChange::removeFolder:
        real_mkdir(n.from.c_str(), 0755);
        break;
    }
}

void endWatch(bool lose, testsupport::PowerCut::Loss loss, unsigned seed)
{
    using Loss = testsupport::PowerCut::Loss;
    State& s = state();
    Busy inside;
    std::map<std::pair<dev_t, ino_t>, Contents> files;
    std::vector<NameChange> names;
    std::string root, stashFolder;
    {
        std::lock_guard lock(s.mutex);
        files.swap(s.files);
        names.swap(s.names);
        root = s.root;
        stashFolder = s.stashFolder;
        s.on = false;
        s.cut = false;
        s.count = 0;
        s.writeError = 0;
        watching = false;
    }
    std::mt19937 rng(seed);
    std::error_code ec;
    if (lose && (loss == Loss::dropAll || loss == Loss::someInAnyOrder)) {
        std::vector<size_t> unsynced;
        for (size_t i = 0; i < names.size(); ++i)
            if (!names[i].unsyncedFolders.empty())
                unsynced.push_back(i);
        // The disk keeps changes of names in the order made: what is lost
        // is the newest of them, from some point on.
        const size_t from = loss == Loss::dropAll ? 0 : rng() % (unsynced.size() + 1);
        for (size_t k = unsynced.size(); k-- > from;)
            takeBack(names[unsynced[k]]);
    }
    if (lose && !root.empty()) {
        for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
            struct stat st { };
            if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            auto found = files.find({ st.st_dev, st.st_ino });
            if (found == files.end() || !found->second.synced)
                continue;
            const Contents& c = found->second;
            std::string contents = *c.synced;
            std::vector<size_t> kept;
            for (size_t i = 0; i < c.since.size(); ++i)
                if (loss == Loss::keepAll || loss == Loss::tornLast || (loss == Loss::someInAnyOrder && rng() % 2 == 0))
                    kept.push_back(i);
            if (loss == Loss::someInAnyOrder)
                std::shuffle(kept.begin(), kept.end(), rng);
            for (size_t k = 0; k < kept.size(); ++k) {
                const Change& ch = c.since[kept[k]];
                size_t keep = ch.bytes.size();
                if (loss == Loss::tornLast && k + 1 == kept.size() && !ch.resize) {
                    const std::uint64_t firstBoundary = (ch.offset / 512 + 1) * 512;
                    const std::uint64_t end = ch.offset + ch.bytes.size();
                    if (firstBoundary < end) {
                        const std::uint64_t boundaries = (end - 1 - firstBoundary) / 512 + 1;
                        keep = static_cast<size_t>(firstBoundary + 512 * (rng() % boundaries) - ch.offset);
                    }
                }
                applyChange(contents, ch, keep);
            }
            // Written back in place: the file keeps its inode and its names.
            NEXT(pwrite);
            NEXT(ftruncate);
            const int fd = ::open(it->path().c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            real_ftruncate(fd, 0);
            size_t done = 0;
            while (done < contents.size()) {
                const ssize_t n
                    = real_pwrite(fd, contents.data() + done, contents.size() - done, static_cast<off_t>(done));
                if (n <= 0)
                    break;
                done += static_cast<size_t>(n);
            }
            ::close(fd);
        }
    }
    if (!stashFolder.empty())
        fs::remove_all(stashFolder, ec);
}

} // namespace

// The replacements. C linkage, so the program's own definitions are the ones
// every call in the process reaches.
extern "C" {

ssize_t write(int fd, const void* buf, size_t n)
{
    NEXT(write);
    killIfWriting(fd);
    const auto end = [&] { return endOfWrite(fd, std::nullopt, n); };
    return change(fd, std::nullopt, end, [&](auto&&... recorded) {
        const ssize_t w = real_write(fd, buf, n);
        if constexpr (sizeof...(recorded) == 1)
            if (w > 0)
                ((recorded.bytes.assign(static_cast<const char*>(buf), static_cast<size_t>(w))), ...);
        return w;
    });
}

ssize_t writev(int fd, const struct iovec* iov, int count)
{
    NEXT(writev);
    killIfWriting(fd);
    const auto end = [&] {
        std::uint64_t total = 0;
        for (int i = 0; i < count; ++i)
            total += iov[i].iov_len;
        return endOfWrite(fd, std::nullopt, total);
    };
    return change(fd, std::nullopt, end, [&](auto&&... recorded) {
        const ssize_t w = real_writev(fd, iov, count);
        if constexpr (sizeof...(recorded) == 1) {
            std::string bytes;
            for (int i = 0; i < count && bytes.size() < static_cast<size_t>(std::max<ssize_t>(w, 0)); ++i)
                bytes.append(static_cast<const char*>(iov[i].iov_base), iov[i].iov_len);
            bytes.resize(static_cast<size_t>(std::max<ssize_t>(w, 0)));
            ((recorded.bytes = std::move(bytes)), ...);
        }
        return w;
    });
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset)
{
    NEXT(pwrite);
    killIfWriting(fd);
    const auto end = [&] { return endOfWrite(fd, static_cast<std::uint64_t>(offset), n); };
    return change(fd, static_cast<std::uint64_t>(offset), end, [&](auto&&... recorded) {
        const ssize_t w = real_pwrite(fd, buf, n, offset);
        if constexpr (sizeof...(recorded) == 1)
            if (w > 0)
                ((recorded.bytes.assign(static_cast<const char*>(buf), static_cast<size_t>(w))), ...);
        return w;
    });
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t offset) { return pwrite(fd, buf, n, offset); }

int ftruncate(int fd, off_t size)
{
    NEXT(ftruncate);
    killIfWriting(fd);
    const auto end = [&] { return static_cast<std::uint64_t>(size); };
    return static_cast<int>(change(fd, std::nullopt, end, [&](auto&&... recorded) {
        const int rc = real_ftruncate(fd, size);
        if constexpr (sizeof...(recorded) == 1)
            ((recorded.resize = true, recorded.offset = static_cast<std::uint64_t>(size)), ...);
        return static_cast<ssize_t>(rc);
    }));
}

int ftruncate64(int fd, off64_t size) { return ftruncate(fd, size); }

// A copy the kernel makes from file to file passes no bytes through write,
// so the watch could neither record nor refuse it: into a watched file it
// is refused as unsupported, and the caller (QFile::copy among others)
// falls back to plain writes, which the watch sees.
static bool kernelCopyRefused(int out)
{
    if (!watching.load() || busy)
        return false;
    Busy inside;
    std::lock_guard lock(state().mutex);
    if (!watched(pathOf(out)))
        return false;
    errno = EINVAL;
    return true;
}

ssize_t sendfile(int out, int in, off_t* offset, size_t count)
{
    NEXT(sendfile);
    return kernelCopyRefused(out) ? -1 : real_sendfile(out, in, offset, count);
}

ssize_t sendfile64(int out, int in, off64_t* offset, size_t count)
{
    NEXT(sendfile64);
    return kernelCopyRefused(out) ? -1 : real_sendfile64(out, in, offset, count);
}

ssize_t copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset, size_t count, unsigned flags)
{
    NEXT(copy_file_range);
    return kernelCopyRefused(out) ? -1 : real_copy_file_range(in, inOffset, out, outOffset, count, flags);
}

static int syncWatched(int fd, int (*real)(int))
{
    if (!busy && testsupport::diskFullRefuses(fd))
        return -1;
    if (!busy && syncFails(fd))
        return -1;
    if (!watching.load() || busy)
        return real(fd);
    Busy inside;
    State& s = state();
    std::lock_guard lock(s.mutex);
    const std::string path = pathOf(fd);
    if (!watched(path))
        return real(fd);
    if (!powerOn())
        return powerOff();
    const int rc = real(fd);
    if (rc != 0)
        return rc;
    struct stat st { };
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        for (NameChange& n : s.names)
            n.unsyncedFolders.erase(path);
    } else if (::fstat(fd, &st) == 0) {
        s.files.erase({ st.st_dev, st.st_ino }); // what the file holds now is on the disk
    }
    return rc;
}

int fsync(int fd)
{
    NEXT(fsync);
    return syncWatched(fd, real_fsync);
}

int fdatasync(int fd)
{
    NEXT(fdatasync);
    return syncWatched(fd, real_fdatasync);
}

static int openWatched(int folderFd, const char* path, int flags, mode_t mode)
{
    NEXT(openat);
    if (!watching.load() || busy || !(flags & (O_CREAT | O_TRUNC)))
        return real_openat(folderFd, path, flags, mode);
    const std::string full = resolved(folderFd, path);
    struct stat st { };
    const bool existed = ::lstat(full.c_str(), &st) == 0;
    if (!existed && (flags & O_CREAT)) {
        int fd = -1;
        const int rc = nameChange({ NameChange::create, full, {}, {}, {} }, [&] {
            fd = real_openat(folderFd, path, flags, mode);
            return fd >= 0 ? 0 : -1;
        });
        return rc == 0 ? fd : -1;
    }
    if (!(flags & O_TRUNC))
        return real_openat(folderFd, path, flags, mode);
    // Truncating an existing file changes its contents: opened first, then
    // cut to nothing as a recorded size change.
    const int fd = real_openat(folderFd, path, flags & ~O_TRUNC, mode);
    if (fd >= 0 && ftruncate(fd, 0) != 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

static mode_t modeOf(int flags, va_list args)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    return openWatched(AT_FDCWD, path, flags, mode);
}

// The same function under its large-file name.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));

int openat(int folderFd, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    return openWatched(folderFd, path, flags, mode);
}

int rename(const char* from, const char* to)
{
    NEXT(rename);
    const int rc = !watching.load() || busy
        ? real_rename(from, to)
        : nameChange({ NameChange::rename, resolved(AT_FDCWD, from), resolved(AT_FDCWD, to), {}, {} },
            [&] { return real_rename(from, to); });
    killIfRenamedTo(rc, AT_FDCWD, to);
    return rc;
}

int renameat(int fromFd, const char* from, int toFd, const char* to)
{
    NEXT(renameat);
    const int rc = !watching.load() || busy
        ? real_renameat(fromFd, from, toFd, to)
        : nameChange({ NameChange::rename, resolved(fromFd, from), resolved(toFd, to), {}, {} },
            [&] { return real_renameat(fromFd, from, toFd, to); });
    killIfRenamedTo(rc, toFd, to);
    return rc;
}

int link(const char* from, const char* to)
{
    NEXT(link);
    if (!watching.load() || busy)
        return real_link(from, to);
    return nameChange({ NameChange::link, resolved(AT_FDCWD, from), resolved(AT_FDCWD, to), {}, {} },
        [&] { return real_link(from, to); });
}

int unlink(const char* path)
{
    NEXT(unlink);
    killIfDoomed(AT_FDCWD, path);
    if (!watching.load() || busy)
        return real_unlink(path);
    return nameChange({ NameChange::remove, resolved(AT_FDCWD, path), {}, {}, {} }, [&] { return real_unlink(path); });
}

int rmdir(const char* path)
{
    NEXT(rmdir);
    if (!watching.load() || busy)
        return real_rmdir(path);
    return nameChange(
        { NameChange::removeFolder, resolved(AT_FDCWD, path), {}, {}, {} }, [&] { return real_rmdir(path); });
}

int unlinkat(int folderFd, const char* path, int flags)
{
    NEXT(unlinkat);
    killIfDoomed(folderFd, path);
    if (!watching.load() || busy)
        return real_unlinkat(folderFd, path, flags);
    const auto kind = (flags & AT_REMOVEDIR) ? NameChange::removeFolder : NameChange::remove;
    return nameChange(
        { kind, resolved(folderFd, path), {}, {}, {} }, [&] { return real_unlinkat(folderFd, path, flags); });
}

int remove(const char* path)
{
    struct stat st { };
    if (::lstat(path, &st) == 0 && S_ISDIR(st.st_mode))
        return rmdir(path);
    return unlink(path);
}

int mkdir(const char* path, mode_t mode)
{
    NEXT(mkdir);
    if (!watching.load() || busy)
        return real_mkdir(path, mode);
    return nameChange(
        { NameChange::makeFolder, resolved(AT_FDCWD, path), {}, {}, {} }, [&] { return real_mkdir(path, mode); });
}

char* mkdtemp(char* pattern)
{
    NEXT(mkdtemp);
    if (!watching.load() || busy) {
        char* made = real_mkdtemp(pattern);
        if (made && afterMkdtemp())
            afterMkdtemp()(made);
        return made;
    }
    char* made = nullptr;
    // The name is known only once made; the folder it is made in decides.
    const std::string folder = resolved(AT_FDCWD, pattern);
    const int rc = nameChange({ NameChange::makeFolder, folder, {}, {}, {} }, [&] {
        made = real_mkdtemp(pattern);
        return made ? 0 : -1;
    });
    if (rc == 0) {
        std::lock_guard lock(state().mutex);
        if (!state().names.empty())
            state().names.back().from = resolved(AT_FDCWD, made);
    }
    return rc == 0 ? made : nullptr;
}

} // extern "C"

namespace testsupport {

void setAfterMkdtemp(std::function<void(const std::filesystem::path& made)> hook) { afterMkdtemp() = std::move(hook); }

const char* PowerCut::name(Loss loss)
{
    switch (loss) {
    case Loss::dropAll:
        return "nothing unsynced kept";
    case Loss::keepAll:
        return "everything kept";
    case Loss::someInAnyOrder:
        return "some kept, any order";
    case Loss::tornLast:
        return "last write torn";
    }
    return "";
}

void PowerCut::start(const fs::path& folder, int cutAt)
{
    endWatch(false, Loss::keepAll, 0);
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.root = fs::weakly_canonical(folder).string(); // may be a folder yet to be made
    s.stashFolder = s.root + ".power-cut-stash";
    std::error_code ec;
    fs::remove_all(s.stashFolder, ec);
    fs::create_directories(s.stashFolder, ec);
    s.on = true;
    s.cutAt = cutAt;
    s.count = 0;
    s.cut = false;
    s.onlyOne = false;
    s.stashes = 0;
    watching = true;
}

void PowerCut::failWrites(const fs::path& folder, int error)
{
    start(folder, 0);
    std::lock_guard lock(state().mutex);
    state().writeError = error;
}

void PowerCut::failOne(const fs::path& folder, int failAt)
{
    start(folder, failAt);
    std::lock_guard lock(state().mutex);
    state().onlyOne = true;
}

bool PowerCut::cut()
{
    std::lock_guard lock(state().mutex);
    return state().cut;
}

int PowerCut::operations()
{
    std::lock_guard lock(state().mutex);
    return state().count;
}

void PowerCut::powerLoss(Loss loss, unsigned seed) { endWatch(true, loss, seed); }

void PowerCut::stop()
{
    syncFaultOn = false;
    endWatch(false, Loss::keepAll, 0);
}

void PowerCut::failSync(const fs::path& file, int failAt)
{
    SyncFault& f = syncFault();
    std::lock_guard lock(f.mutex);
    f.file = fs::weakly_canonical(file).string();
    f.failAt = failAt;
    f.count = 0;
    syncFaultOn = true;
}

void PowerCut::killBeforeRemoving(const fs::path& file)
{
    doomedFile = resolved(AT_FDCWD, file.c_str());
    killAt = KillAt::beforeRemoving;
}

void PowerCut::killAfterRenamingTo(const fs::path& file)
{
    doomedFile = resolved(AT_FDCWD, file.c_str());
    killAt = KillAt::afterRenamingTo;
}

void PowerCut::killBeforeWriting(const fs::path& file)
{
    doomedFile = resolved(AT_FDCWD, file.c_str());
    killAt = KillAt::beforeWriting;
}

int cutAtEveryOperation(const std::function<void(const fs::path& folder)>& setUp,
    const std::function<void(const fs::path& folder)>& job,
    const std::function<void(const fs::path& folder, bool finished, const std::string& what)>& check, int maxCuts)
{
    using Loss = PowerCut::Loss;
    for (int cutAt = 1; cutAt <= maxCuts; ++cutAt) {
        bool finished = false;
        for (const Loss loss : { Loss::dropAll, Loss::keepAll, Loss::tornLast, Loss::someInAnyOrder }) {
            for (unsigned seed = 0; seed < (loss == Loss::someInAnyOrder ? 3u : 1u); ++seed) {
                TempDir dir(memoryFolder());
                const fs::path folder = dir / "watched";
                fs::create_directories(folder);
                setUp(folder);
                PowerCut::start(folder, cutAt);
                job(folder);
                finished = !PowerCut::cut();
                PowerCut::powerLoss(loss, seed + static_cast<unsigned>(cutAt));
                check(folder, finished,
                    "cut at " + std::to_string(cutAt) + ", " + PowerCut::name(loss) + ", seed " + std::to_string(seed));
                if (::testing::Test::HasFailure())
                    return 0;
            }
        }
        if (finished)
            return cutAt - 1;
    }
    return 0;
}

} // namespace testsupport
