// POSIX file calls behind the engine: pread/pwrite loops, flock, fdatasync and
// rename-based replacement.
#include "platform/dbf/fileio.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace dbf {

namespace {

std::function<void(std::string_view)>& rewriteHook()
{
    static std::function<void(std::string_view)> hook;
    return hook;
}

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

// Takes the advisory lock without waiting. flock locks belong to the open
// file description, so a second open of the same file in this very process
// is refused too, which is what exclusive use means here.
Status lockFile(int fd, Access access, const fs::path& path)
{
    const int op = (access == Access::readWrite ? LOCK_EX : LOCK_SH) | LOCK_NB;
    while (::flock(fd, op) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return Status::locked("file in use by another open: " + path.string());
        return Status::fromErrno("cannot lock", path.string(), errno);
    }
    return {};
}

} // namespace

File::~File()
{
    close();
}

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
    if (fd < 0) return Status::fromErrno("cannot open", path.string(), errno);
    struct stat st { };
    if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Status::invalidArgument("not a regular file: " + path.string());
    }
    File f;
    f.fd_ = fd;
    f.path_ = path;
    if (Status s = lockFile(fd, access, path); !s.ok()) return s;
    return f;
}

Result<File> File::create(const fs::path& path)
{
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Status::fromErrno("cannot create", path.string(), errno);
    File f;
    f.fd_ = fd;
    f.path_ = path;
    if (Status s = lockFile(fd, Access::readWrite, path); !s.ok()) return s;
    return f;
}

Result<size_t> File::readAt(std::uint64_t offset, void* buffer, size_t size) const
{
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd_, out + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return Status::fromErrno("cannot read", path_.string(), errno);
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

Status File::readExact(std::uint64_t offset, void* buffer, size_t size) const
{
    auto n = readAt(offset, buffer, size);
    if (!n.ok()) return n.status();
    if (*n != size) return Status::corruption("unexpected end of file in " + path_.string());
    return {};
}

Status File::writeAt(std::uint64_t offset, const void* buffer, size_t size)
{
    const auto* in = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd_, in + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return Status::fromErrno("cannot write", path_.string(), errno);
        }
        done += static_cast<size_t>(n);
    }
    return {};
}

Result<std::uint64_t> File::size() const
{
    struct stat st { };
    if (::fstat(fd_, &st) != 0) return Status::fromErrno("cannot stat", path_.string(), errno);
    return static_cast<std::uint64_t>(st.st_size);
}

Status File::truncate(std::uint64_t size)
{
    while (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
        if (errno == EINTR) continue;
        return Status::fromErrno("cannot truncate", path_.string(), errno);
    }
    return {};
}

FileMapping::~FileMapping()
{
    reset();
}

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
    if (data_) ::munmap(const_cast<char*>(data_), length_);
    data_ = nullptr;
    length_ = 0;
}

void FileMapping::prefault(std::size_t offset, std::size_t length) const
{
#ifdef MADV_POPULATE_READ
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t from = offset / page * page;
    const std::size_t to = std::min(length_, offset + length);
    if (!data_ || to <= from) return;
    // A failure (an older system, memory short) only means the faults come
    // one by one when the bytes are read.
    (void)::madvise(const_cast<char*>(data_) + from, to - from, MADV_POPULATE_READ);
#else
    (void)offset, (void)length;
#endif
}

Result<FileMapping> File::mapForReading(std::size_t length) const
{
    if (fd_ < 0) return Status::invalidArgument("file is closed: " + path_.string());
    if (length == 0) return Status::invalidArgument("nothing to map in " + path_.string());
    // A mapping keeps the open file it was made from alive, and with it the
    // lock of that open: the mapping is made from an open of its own (the
    // same file, reached through this descriptor), so that closing this
    // File releases the lock whether the mapping is gone or not.
    struct stat mine { };
    if (::fstat(fd_, &mine) != 0) return Status::fromErrno("cannot stat", path_.string(), errno);
    int other = -1;
    const std::string viaProc = "/proc/self/fd/" + std::to_string(fd_);
    for (const std::string& name : { viaProc, path_.string() }) {
        do {
            other = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        } while (other < 0 && errno == EINTR);
        if (other < 0) continue;
        struct stat theirs { };
        if (::fstat(other, &theirs) == 0 && theirs.st_dev == mine.st_dev && theirs.st_ino == mine.st_ino) break;
        ::close(other); // the name leads elsewhere now
        other = -1;
    }
    if (other < 0) return Status::notSupported("cannot open " + path_.string() + " again to map it");
    void* at = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, other, 0);
    const int error = errno;
    ::close(other);
    if (at == MAP_FAILED) return Status::notSupported("cannot map " + path_.string() + ": " + std::strerror(error));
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
        if (errno != EINTR) return errno;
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

private:
    AsideThread() { std::thread([this] { run(); }).detach(); }

    void run()
    {
        for (;;) {
            std::packaged_task<Status()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return !jobs_.empty(); });
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<Status()>> jobs_;
};

} // namespace

Status File::sync()
{
    if (const int error = syncData(fd_); error != 0) return Status::fromErrno("cannot sync", path_.string(), error);
    return {};
}

AsideWork runAside(std::function<Status()> work) { return AsideWork(AsideThread::instance().submit(std::move(work))); }

AsideWork::~AsideWork()
{
    if (outcome_.valid()) outcome_.wait();
}

Status AsideWork::wait()
{
    if (!outcome_.valid()) return {};
    // The work is mostly about as long as what the caller did meanwhile: a
    // short spin spares the wake-up of a sleeping thread.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    while (outcome_.wait_for(std::chrono::seconds(0)) != std::future_status::ready && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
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
    if (fs::is_regular_file(exact, ec)) return exact;
    fs::directory_iterator it(folder, ec);
    if (ec) return Status::notFound("cannot read folder " + folder.string() + ": " + ec.message());
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const std::string candidate = it->path().filename().string();
        if (equalNoCase(candidate, name) && it->is_regular_file(ec)) return it->path();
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
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Status::fromErrno("cannot open folder", dir.string(), errno);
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
            / ("." + finalPath.filename().string() + "." + std::to_string(::getpid()) + "-"
                + std::to_string(counter++) + "-"
                + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 100000)
                + ".tmp");
        auto f = File::create(temp);
        if (!f.ok()) {
            std::error_code ec;
            if (!fs::exists(temp, ec)) return f.status(); // not a name clash: the folder cannot be written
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
    if (Status s = file_.sync(); !s.ok()) return s;
    rewriteStep("rewrite-synced");
    if (::rename(tempPath_.c_str(), finalPath_.c_str()) != 0)
        return Status::fromErrno("cannot rename over", finalPath_.string(), errno);
    committed_ = true;
    file_.setPath(finalPath_);
    rewriteStep("rewrite-renamed");
    return syncFolder(finalPath_.has_parent_path() ? finalPath_.parent_path() : fs::path("."));
}

void TEST_setRewriteHook(std::function<void(std::string_view step)> hook)
{
    rewriteHook() = std::move(hook);
}

void rewriteStep(std::string_view step)
{
    if (rewriteHook()) rewriteHook()(step);
}

} // namespace dbf
