// The state of the full disk of disk_full.h, asked by the file-call
// replacements of power_cut.cpp before each write, size change or sync.
#include "disk_full.h"

#include <atomic>
#include <cerrno>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <system_error>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

struct Full {
    std::mutex mutex;
    std::set<std::string> files;
    FullDiskRefuses refuses = FullDiskRefuses::everyWrite;
    int refused = 0;
};

Full& full()
{
    static Full f;
    return f;
}

std::atomic<bool> filling { false };

std::string resolvedName(const fs::path& p)
{
    std::error_code ec;
    const fs::path c = fs::weakly_canonical(p, ec);
    return (ec ? p : c).string();
}

} // namespace

DiskFull::DiskFull(std::vector<fs::path> files, FullDiskRefuses refuses)
{
    std::lock_guard lock(full().mutex);
    full().files.clear();
    full().refuses = refuses;
    full().refused = 0;
    for (const fs::path& f : files)
        full().files.insert(resolvedName(f));
    filling = true;
}

DiskFull::~DiskFull()
{
    filling = false;
    std::lock_guard lock(full().mutex);
    full().files.clear();
}

int DiskFull::refused() const
{
    std::lock_guard lock(full().mutex);
    return full().refused;
}

bool diskFullRefuses(int fd, const std::function<std::uint64_t()>& end)
{
    if (!filling.load())
        return false;
    std::error_code ec;
    const fs::path open = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    if (ec)
        return false;
    std::lock_guard lock(full().mutex);
    if (!full().files.count(open.string()))
        return false;
    if (full().refuses == FullDiskRefuses::growth) {
        struct stat st { };
        if (!end || ::fstat(fd, &st) != 0 || end() <= static_cast<std::uint64_t>(st.st_size))
            return false;
    }
    ++full().refused;
    errno = ENOSPC;
    return true;
}

} // namespace testsupport
