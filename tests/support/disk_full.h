// A full disk for chosen files: while a DiskFull lives, every write, size
// change and sync of a file it names fails with ENOSPC ("No space left on
// device") and changes nothing; reads, and every other file, work as ever.
// A DiskFull of FullDiskRefuses::growth is a disk as it fills up in use: it
// refuses only what would make a named file longer, while a rewrite inside
// the file and a sync still work (so a record rewritten in place reaches
// the disk, and the page its index adds does not).
// It stands in the C library's file calls through the replacements of
// power_cut.cpp, so a test program that uses it links ktest_powercut.
//
// One at a time; any thread (the engine's index writes on a second one).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace testsupport {

enum class FullDiskRefuses { everyWrite, growth };

class DiskFull {
public:
    explicit DiskFull(std::vector<std::filesystem::path> files, FullDiskRefuses refuses = FullDiskRefuses::everyWrite);
    ~DiskFull();
    DiskFull(const DiskFull&) = delete;
    DiskFull& operator=(const DiskFull&) = delete;

    // How many calls it has refused so far.
    int refused() const;
};

// For the replacements: true (errno set to ENOSPC) when the call on `fd`
// must fail because a DiskFull names its file. `end` gives the length the
// file would reach by a write or size change (asked only when it matters);
// none for a sync.
bool diskFullRefuses(int fd, const std::function<std::uint64_t()>& end = {});

} // namespace testsupport
