// POSIX file calls behind the engine: pread/pwrite loops, flock and fcntl
// locks, fdatasync and rename-based replacement.
#include "platform/dbf/fileio.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace dbf {

bool nameChangeAllowed(const fs::path& path);

namespace {

std::function<void(std::string_view)>& rewriteHook()
{
    static std::function<void(std::string_view)> hook;
    return hook;
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

} // namespace

// Takes both kinds of advisory lock on the whole file without waiting: the
// flock lock (what xBase engines that use flock see) and a POSIX record
// lock (what engines and programs that lock with fcntl see, which flock
// locks are invisible to). The record lock is taken on the open file
// description (F_OFD_SETLK), as the flock lock is: a process-wide POSIX lock
// would be dropped when any descriptor of the file is closed anywhere in the
// process, and would not refuse a second open here. Held by another
// (program, or open in this process), either kind refuses the same way.
Status lockDescriptor(int fd, Access access, const fs::path& path)
{
    const auto inUse = [&path] { return Status::locked("file in use by another open: " + path.string()); };
    const int op = (access == Access::readWrite ? LOCK_EX : LOCK_SH) | LOCK_NB;
    while (::flock(fd, op) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK)
            return inUse();
        return Status::fromErrno("cannot lock", path.string(), errno);
    }
    struct flock range { };
    range.l_type = access == Access::readWrite ? F_WRLCK : F_RDLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 0; // to the end of the file, wherever it comes to be
    while (::fcntl(fd, F_OFD_SETLK, &range) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EACCES)
            return inUse();
        // A file system without record locks: nobody can hold one there.
        if (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP)
            break;
        return Status::fromErrno("cannot lock", path.string(), errno);
    }
    return {};
}

File::~File() { close(); }

File::File(File&& other) noexcept
    : fd_(other.fd_)
    , path_(std::move(other.path_))
{
    other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
    }
    return *this;
}

Result<File> File::open(const fs::path& path, Access access)
{
    const int flags = (access == Access::readWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    int fd;
    do {
        fd = ::open(path.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return Status::fromErrno("cannot open", path.string(), errno);
    struct stat st { };
    if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Status::invalidArgument("not a regular file: " + path.string());
    }
    File f;
    f.fd_ = fd;
    f.path_ = path;
    if (Status s = lockDescriptor(fd, access, path); !s.ok())
        return s;
    return f;
}

Result<File> File::create(const fs::path& path)
{
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return Status::fromErrno("cannot create", path.string(), errno);
    File f;
    f.fd_ = fd;
    f.path_ = path;
    if (Status s = lockDescriptor(fd, Access::readWrite, path); !s.ok())
        return s;
    return f;
}

Result<size_t> File::readAt(std::uint64_t offset, void* buffer, size_t size) const
{
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd_, out + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Status::fromErrno("cannot read", path_.string(), errno);
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

Status File::readExact(std::uint64_t offset, void* buffer, size_t size) const
{
    auto n = readAt(offset, buffer, size);
    if (!n.ok())
        return n.status();
    if (*n != size)
        return Status::corruption("unexpected end of file in " + path_.string());
    return {};
}

Status File::writeAt(std::uint64_t offset, const void* buffer, size_t size)
{
    return writeAllAt(fd_, path_, offset, buffer, size);
}

Result<std::uint64_t> File::size() const
{
    struct stat st { };
    if (::fstat(fd_, &st) != 0)
        return Status::fromErrno("cannot stat", path_.string(), errno);
    return static_cast<std::uint64_t>(st.st_size);
}

Status File::truncate(std::uint64_t size) { return truncateDescriptor(fd_, path_, size); }

FileMapping::~FileMapping() { reset(); }

FileMapping::FileMapping(FileMapping&& other) noexcept
    : data_(std::exchange(other.data_, nullptr))
    , length_(std::exchange(other.length_, 0))
{
}

FileMapping& FileMapping::operator=(FileMapping&& other) noexcept
{
    if (this != &other) {
        reset();
        data_ = std::exchange(other.data_, nullptr);
        length_ = std::exchange(other.length_, 0);
    }
    return *this;
}

void FileMapping::reset()
{
    if (data_)
        ::munmap(const_cast<char*>(data_), length_);
    data_ = nullptr;
    length_ = 0;
}

void FileMapping::prefault(std::size_t offset, std::size_t length) const
{
#ifdef MADV_POPULATE_READ
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t from = offset / page * page;
    const std::size_t to = std::min(length_, offset + length);
    if (!data_ || to <= from)
        return;
    // A failure (an older system, memory short) only means the faults come
    // one by one when the bytes are read.
    (void)::madvise(const_cast<char*>(data_) + from, to - from, MADV_POPULATE_READ);
#else
    (void)offset, (void)length;
#endif
}

void FileMapping::release(std::size_t offset, std::size_t length) const
{
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t from = offset / page * page;
    const std::size_t to = std::min(length_, (offset + length + page - 1) / page * page);
    if (!data_ || to <= from)
        return;
    // On a shared mapping of a file this only drops the process's view of
    // the pages; a failure only leaves them counted a while longer.
    (void)::madvise(const_cast<char*>(data_) + from, to - from, MADV_DONTNEED);
}

Result<FileMapping> File::mapForReading(std::size_t length) const
{
    if (fd_ < 0)
        return Status::invalidArgument("file is closed: " + path_.string());
    if (length == 0)
        return Status::invalidArgument("nothing to map in " + path_.string());
    // A mapping keeps the open file it was made from alive, and with it the
    // lock of that open: the mapping is made from an open of its own (the
    // same file, reached through this descriptor), so that closing this
    // File releases the lock whether the mapping is gone or not.
    struct stat mine { };
    if (::fstat(fd_, &mine) != 0)
        return Status::fromErrno("cannot stat", path_.string(), errno);
    int other = -1;
    const std::string viaProc = "/proc/self/fd/" + std::to_string(fd_);
    for (const std::string& name : { viaProc, path_.string() }) {
        do {
            other = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        } while (other < 0 && errno == EINTR);
        if (other < 0)
            continue;
        struct stat theirs { };
        if (::fstat(other, &theirs) == 0 && theirs.st_dev == mine.st_dev && theirs.st_ino == mine.st_ino)
            break;
        ::close(other); // the name leads elsewhere now
        other = -1;
    }
    if (other < 0)
        return Status::notSupported("cannot open " + path_.string() + " again to map it");
    void* at = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, other, 0);
    const int error = errno;
    ::close(other);
    if (at == MAP_FAILED)
        return Status::notSupported("cannot map " + path_.string() + ": " + std::strerror(error));
    FileMapping m;
    m.data_ = static_cast<const char*>(at);
    m.length_ = length;
    return m;
}

namespace {

// fdatasync, again when interrupted: 0 or the errno of the failure.
int syncData(int fd)
{
    while (::fdatasync(fd) != 0)
        if (errno != EINTR)
            return errno;
    return 0;
}

// The thread that runs the work of runAside(), one piece after another,
// started on first use and kept for the life of the process. A child made
// by fork() has none of its parent's threads: it starts its own. Neither is
// ever destroyed (the thread waits for work until the process ends).
class AsideThread {
public:
    static AsideThread& instance()
    {
        static std::mutex made;
        static AsideThread* thread = nullptr;
        static pid_t owner = 0;
        std::lock_guard lock(made);
        if (!thread || owner != ::getpid()) {
            thread = new AsideThread;
            owner = ::getpid();
        }
        return *thread;
    }

    std::future<Status> submit(std::function<Status()> work)
    {
        std::packaged_task<Status()> job(std::move(work));
        std::future<Status> outcome = job.get_future();
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
        return outcome;
    }

    void whenIdle(const void* key, std::chrono::steady_clock::time_point when, std::function<void()> work)
    {
        {
            std::lock_guard lock(mutex_);
            idle_[key] = { when, std::move(work) };
        }
        wake_.notify_one();
    }

private:
    AsideThread()
    {
        std::thread([this] { run(); }).detach();
    }

    void run()
    {
        for (;;) {
            std::packaged_task<Status()> job;
            std::function<void()> idleWork;
            {
                std::unique_lock lock(mutex_);
                while (jobs_.empty()) {
                    if (idle_.empty()) {
                        wake_.wait(lock);
                        continue;
                    }
                    auto first = std::min_element(idle_.begin(), idle_.end(),
                        [](const auto& a, const auto& b) { return a.second.first < b.second.first; });
                    if (std::chrono::steady_clock::now() >= first->second.first) {
                        idleWork = std::move(first->second.second);
                        idle_.erase(first);
                        break;
                    }
                    wake_.wait_until(lock, first->second.first);
                }
                if (!idleWork) {
                    job = std::move(jobs_.front());
                    jobs_.pop_front();
                }
            }
            if (idleWork)
                idleWork();
            else
                job();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<Status()>> jobs_;
    std::map<const void*, std::pair<std::chrono::steady_clock::time_point, std::function<void()>>> idle_;
};

// Which power cut of the tests the machine came back from: each gives a
// new boot.
std::atomic<unsigned> testBoots { 0 };

} // namespace

Status File::sync() { return syncDescriptor(fd_, path_); }

AsideWork runAside(std::function<Status()> work) { return AsideWork(AsideThread::instance().submit(std::move(work))); }

void runWhenIdle(const void* key, std::chrono::steady_clock::time_point when, std::function<void()> work)
{
    AsideThread::instance().whenIdle(key, when, std::move(work));
}

std::optional<BootId> currentBoot()
{
    // The system's own: a text such as 8c1f2a4e-0b7d-4c1e-9a43-5e2f1d0c7b66.
    static const std::optional<BootId> machine = []() -> std::optional<BootId> {
        const int fd = ::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return std::nullopt;
        char text[64] = {};
        const ssize_t n = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        BootId id {};
        std::size_t digits = 0;
        for (ssize_t i = 0; i < n && digits < 2 * id.size(); ++i) {
            const char c = text[i];
            const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (v < 0)
                continue;
            id[digits / 2] = static_cast<std::uint8_t>(id[digits / 2] << 4 | v);
            ++digits;
        }
        if (digits != 2 * id.size() || id == BootId {})
            return std::nullopt;
        return id;
    }();
    if (!machine)
        return std::nullopt;
    BootId id = *machine;
    const unsigned boots = testBoots.load(std::memory_order_relaxed);
    for (std::size_t i = 0; i < sizeof boots; ++i)
        id[i] ^= static_cast<std::uint8_t>(boots >> (8 * i));
    return id;
}

AsideWork::~AsideWork()
{
    if (outcome_.valid())
        outcome_.wait();
}

Status AsideWork::wait()
{
    if (!outcome_.valid())
        return {};
    return outcome_.get();
}

void File::close()
{
    if (fd_ >= 0) {
        ::close(fd_); // releases the flock as well
        fd_ = -1;
    }
}

Result<fs::path> findFileNoCase(const fs::path& folder, std::string_view name)
{
    std::error_code ec;
    const fs::path exact = folder / std::string(name);
    if (fs::is_regular_file(exact, ec))
        return exact;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return Status::notFound("cannot read folder " + folder.string() + ": " + ec.message());
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        const std::string candidate = it->path().filename().string();
        if (equalNoCase(candidate, name) && it->is_regular_file(ec))
            return it->path();
    }
    return Status::notFound("file not found: " + (folder / std::string(name)).string());
}

fs::path siblingNoCase(const fs::path& path, std::string_view extension)
{
    fs::path wanted = path;
    wanted.replace_extension(std::string(extension));
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    auto found = findFileNoCase(folder, wanted.filename().string());
    return found.ok() ? *found : wanted;
}

Status syncFolder(const fs::path& folder)
{
    const fs::path dir = folder.empty() ? fs::path(".") : folder;
    if (!nameChangeAllowed(dir / "."))
        return Status::ioError("cannot sync folder " + dir.string() + ": the power is off", EIO);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Status::fromErrno("cannot open folder", dir.string(), errno);
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    const int err = errno;
    ::close(fd);
    if (rc != 0 && err != EINVAL) // some file systems cannot sync a folder
        return Status::fromErrno("cannot sync folder", dir.string(), err);
    return {};
}

ReplacementFile::~ReplacementFile()
{
    if (!committed_ && !tempPath_.empty()) {
        file_.close();
        std::error_code ec;
        fs::remove(tempPath_, ec);
    }
}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : file_(std::move(other.file_))
    , finalPath_(std::move(other.finalPath_))
    , tempPath_(std::move(other.tempPath_))
    , committed_(other.committed_)
{
    other.tempPath_.clear();
}

ReplacementFile& ReplacementFile::operator=(ReplacementFile&& other) noexcept
{
    if (this != &other) {
        if (!committed_ && !tempPath_.empty()) {
            file_.close();
            std::error_code ec;
            fs::remove(tempPath_, ec);
        }
        file_ = std::move(other.file_);
        finalPath_ = std::move(other.finalPath_);
        tempPath_ = std::move(other.tempPath_);
        committed_ = other.committed_;
        other.tempPath_.clear();
    }
    return *this;
}

Result<ReplacementFile> ReplacementFile::create(const fs::path& finalPath)
{
    static std::atomic<unsigned> counter { 0 };
    const fs::path folder = finalPath.has_parent_path() ? finalPath.parent_path() : fs::path(".");
    for (int attempt = 0; attempt < 20; ++attempt) {
        // A leading dot and a ".tmp" end keep the name away from any table
        // name the program looks for.
        const fs::path temp = folder
            / ("." + finalPath.filename().string() + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++)
                + "-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 100000) + ".tmp");
        auto f = File::create(temp);
        if (!f.ok()) {
            std::error_code ec;
            if (!fs::exists(temp, ec))
                return f.status(); // not a name clash: the folder cannot be written
            continue;
        }
        ReplacementFile r;
        r.file_ = std::move(*f);
        r.finalPath_ = finalPath;
        r.tempPath_ = temp;
        return r;
    }
    return Status::ioError("cannot create a temporary file beside " + finalPath.string());
}

Status ReplacementFile::commit()
{
    rewriteStep("rewrite-written");
    if (Status s = file_.sync(); !s.ok())
        return s;
    rewriteStep("rewrite-synced");
    if (!nameChangeAllowed(finalPath_))
        return Status::ioError("cannot rename over " + finalPath_.string() + ": the power is off", EIO);
    if (::rename(tempPath_.c_str(), finalPath_.c_str()) != 0)
        return Status::fromErrno("cannot rename over", finalPath_.string(), errno);
    committed_ = true;
    file_.setPath(finalPath_);
    rewriteStep("rewrite-renamed");
    return syncFolder(finalPath_.has_parent_path() ? finalPath_.parent_path() : fs::path("."));
}

// ---------------------------------------------------------------------------
// The road to the disk, and the power cut that tests put in it

namespace {

// One write or size change made since the file's last sync.
struct Change {
    std::uint64_t offset = 0; // a write's place, or the new size
    std::string bytes;
    bool resize = false;
};

struct Watched {
    std::optional<std::string> synced; // the contents at the last sync; none while nothing is unsynced
    std::vector<Change> since;
};

struct PowerCut {
    std::mutex mutex;
    bool on = false;
    fs::path folder;
    int cutAt = 0;
    int count = 0;
    bool cut = false;
    std::map<std::pair<dev_t, ino_t>, Watched> files;
};

PowerCut& powerCut()
{
    static PowerCut state;
    return state;
}

std::atomic<bool> watching { false };

bool inFolder(const fs::path& path, const fs::path& folder)
{
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::error_code ec;
    return fs::equivalent(parent, folder, ec);
}

// The watch's part before an operation on fd: false when the power is off
// (the operation must not happen). Takes the file's synced contents when
// this is its first change since a sync. `watched` is set to the file's
// record when the operation is one of the watch's.
bool beforeChange(int fd, const fs::path& path, Watched*& watched)
{
    watched = nullptr;
    PowerCut& pc = powerCut();
    if (!pc.on || !inFolder(path, pc.folder))
        return true;
    ++pc.count;
    if (pc.cut || (pc.cutAt > 0 && pc.count >= pc.cutAt)) {
        pc.cut = true;
        return false;
    }
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        return true;
    Watched& w = pc.files[{ st.st_dev, st.st_ino }];
    if (!w.synced) {
        std::string now(static_cast<size_t>(st.st_size), '\0');
        size_t done = 0;
        while (done < now.size()) {
            const ssize_t n = ::pread(fd, now.data() + done, now.size() - done, static_cast<off_t>(done));
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        now.resize(done);
        w.synced = std::move(now);
    }
    watched = &w;
    return true;
}

Status powerOff(const fs::path& path)
{
    return Status::ioError("cannot write " + path.string() + ": the power is off", EIO);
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

void endWatch(bool lose, TEST_PowerCut::Loss loss, unsigned seed)
{
    PowerCut& pc = powerCut();
    std::map<std::pair<dev_t, ino_t>, Watched> files;
    fs::path folder;
    {
        std::lock_guard lock(pc.mutex);
        files.swap(pc.files);
        folder = pc.folder;
        pc.on = false;
        pc.cut = false;
        pc.count = 0;
        watching = false;
    }
    if (!lose)
        return;
    std::mt19937 rng(seed);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        struct stat st { };
        if (::stat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        auto found = files.find({ st.st_dev, st.st_ino });
        if (found == files.end() || !found->second.synced)
            continue;
        const Watched& w = found->second;
        std::string contents = *w.synced;
        std::vector<size_t> kept;
        for (size_t i = 0; i < w.since.size(); ++i) {
            const bool keep = loss == TEST_PowerCut::Loss::keepAll || loss == TEST_PowerCut::Loss::tornLast
                || (loss == TEST_PowerCut::Loss::someInAnyOrder && rng() % 2 == 0);
            if (keep)
                kept.push_back(i);
        }
        if (loss == TEST_PowerCut::Loss::someInAnyOrder)
            std::shuffle(kept.begin(), kept.end(), rng);
        for (size_t k = 0; k < kept.size(); ++k) {
            const Change& c = w.since[kept[k]];
            size_t keep = c.bytes.size();
            if (loss == TEST_PowerCut::Loss::tornLast && k + 1 == kept.size() && !c.resize) {
                // Disks write whole sectors: a write is torn at a sector
                // boundary of the file inside it, if it crosses one.
                const std::uint64_t firstBoundary = (c.offset / 512 + 1) * 512;
                const std::uint64_t end = c.offset + c.bytes.size();
                if (firstBoundary < end) {
                    const std::uint64_t boundaries = (end - 1 - firstBoundary) / 512 + 1;
                    keep = static_cast<size_t>(firstBoundary + 512 * (rng() % boundaries) - c.offset);
                }
            }
            applyChange(contents, c, keep);
        }
        const int fd = ::open(entry.path().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0)
            continue;
        size_t done = 0;
        while (done < contents.size()) {
            const ssize_t n = ::pwrite(fd, contents.data() + done, contents.size() - done, static_cast<off_t>(done));
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        ::close(fd);
    }
}

} // namespace

// A change of names in the watched folder (a rename, a folder sync): counted,
// and refused once the power is off.
bool nameChangeAllowed(const fs::path& path)
{
    if (!watching)
        return true;
    PowerCut& pc = powerCut();
    std::lock_guard lock(pc.mutex);
    if (!pc.on || !inFolder(path, pc.folder))
        return true;
    ++pc.count;
    if (pc.cut || (pc.cutAt > 0 && pc.count >= pc.cutAt))
        pc.cut = true;
    return !pc.cut;
}

namespace {
std::atomic<std::uint64_t> tallySyncs { 0 }, tallyWrites { 0 }, tallyBytes { 0 };
}

IoTally ioTally()
{
    return { tallySyncs.load(std::memory_order_relaxed), tallyWrites.load(std::memory_order_relaxed),
        tallyBytes.load(std::memory_order_relaxed) };
}

Status writeAllAt(int fd, const fs::path& path, std::uint64_t offset, const void* data, size_t size)
{
    std::unique_lock<std::mutex> lock;
    if (watching) {
        lock = std::unique_lock(powerCut().mutex);
        Watched* w = nullptr;
        if (!beforeChange(fd, path, w))
            return powerOff(path);
        if (w)
            w->since.push_back({ offset, std::string(static_cast<const char*>(data), size), false });
    }
    const auto* in = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, in + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Status::fromErrno("cannot write", path.string(), errno);
        }
        if (n == 0)
            return Status::ioError("cannot write " + path.string() + ": nothing written");
        done += static_cast<size_t>(n);
    }
    tallyWrites.fetch_add(1, std::memory_order_relaxed);
    tallyBytes.fetch_add(size, std::memory_order_relaxed);
    return {};
}

Status syncDescriptor(int fd, const fs::path& path)
{
    std::unique_lock<std::mutex> lock;
    Watched* w = nullptr;
    if (watching) {
        lock = std::unique_lock(powerCut().mutex);
        if (!beforeChange(fd, path, w))
            return powerOff(path);
    }
    if (const int error = syncData(fd); error != 0)
        return Status::fromErrno("cannot sync", path.string(), error);
    tallySyncs.fetch_add(1, std::memory_order_relaxed);
    if (w)
        *w = Watched {}; // what the file holds now is on the disk
    return {};
}

Status truncateDescriptor(int fd, const fs::path& path, std::uint64_t size)
{
    std::unique_lock<std::mutex> lock;
    if (watching) {
        lock = std::unique_lock(powerCut().mutex);
        Watched* w = nullptr;
        if (!beforeChange(fd, path, w))
            return powerOff(path);
        if (w)
            w->since.push_back({ size, {}, true });
    }
    while (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        if (errno == EINTR)
            continue;
        return Status::fromErrno("cannot truncate", path.string(), errno);
    }
    return {};
}

void TEST_PowerCut::start(const fs::path& folder, int cutAt)
{
    endWatch(false, Loss::keepAll, 0);
    PowerCut& pc = powerCut();
    std::lock_guard lock(pc.mutex);
    pc.on = true;
    pc.folder = folder;
    pc.cutAt = cutAt;
    pc.count = 0;
    pc.cut = false;
    watching = true;
}

bool TEST_PowerCut::cut()
{
    std::lock_guard lock(powerCut().mutex);
    return powerCut().cut;
}

int TEST_PowerCut::operations()
{
    std::lock_guard lock(powerCut().mutex);
    return powerCut().count;
}

void TEST_PowerCut::powerLoss(Loss loss, unsigned seed)
{
    endWatch(true, loss, seed);
    testBoots.fetch_add(1, std::memory_order_relaxed);
}

void TEST_PowerCut::stop() { endWatch(false, Loss::keepAll, 0); }

void TEST_setRewriteHook(std::function<void(std::string_view step)> hook) { rewriteHook() = std::move(hook); }

void rewriteStep(std::string_view step)
{
    if (rewriteHook())
        rewriteHook()(step);
}

} // namespace dbf
