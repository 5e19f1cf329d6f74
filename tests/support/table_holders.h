// The ways another process holds a table the program wants to replace:
// another copy of the program with the table open (the table engine's own
// claim), and another program holding a record lock on it (fcntl). Each
// `hold` opens and locks, and leaves everything open for the process that
// runs it (a LockHolder's child) to keep until it ends.
#pragma once

#include "platform/dbf/fileio.h"

#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace testsupport {

inline std::vector<std::pair<const char*, std::function<bool()>>> waysToHoldATable(const std::string& path)
{
    return {
        { "another copy of the program",
            [path] {
                auto f = dbf::File::open(path, dbf::Access::readWrite);
                // Kept open on purpose: the holding process ends with it.
                return f.ok() && new dbf::File(std::move(*f)) != nullptr;
            } },
        { "another program's record lock",
            [path] {
                const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
                struct flock range { };
                range.l_type = F_WRLCK;
                range.l_whence = SEEK_SET;
                return fd >= 0 && ::fcntl(fd, F_SETLK, &range) == 0;
            } },
    };
}

} // namespace testsupport
