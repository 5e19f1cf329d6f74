// A full disk for chosen files: while a DiskFull lives, every write, size
// change and sync of a file it names fails with ENOSPC ("No space left on
// device") and changes nothing; reads, and every other file, work as ever.
// It stands in the C library's file calls through the replacements of
// power_cut.cpp, so a test program that uses it links ktest_powercut.
//
// One at a time; any thread (the engine's index writes on a second one).
#pragma once

#include <filesystem>
#include <vector>

namespace testsupport {

class DiskFull {
public:
    explicit DiskFull(std::vector<std::filesystem::path> files);
    ~DiskFull();
    DiskFull(const DiskFull&) = delete;
    DiskFull& operator=(const DiskFull&) = delete;

    // How many calls it has refused so far.
    int refused() const;
};

// For the replacements: true (errno set to ENOSPC) when the call on `fd`
// must fail because a DiskFull names its file.
bool diskFullRefuses(int fd);

} // namespace testsupport
