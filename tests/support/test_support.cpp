/*
 * Implements the folder and fixture helpers declared in test_support.h: randomly named folders
 * under a chosen or system temporary base, fixed-length mkdtemp folders under /tmp, the optional
 * /dev/shm folder, an XDG_DATA_HOME override and fixture copying. Both folder classes remove their
 * whole tree through an error_code overload, so a failed removal never throws out of a destructor.
 */
#include "test_support.h"

#include <cstdlib>
#include <random>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport {

TempDir::TempDir(const fs::path& under)
{
    std::error_code ec;
    const fs::path base = !under.empty() && fs::is_directory(under, ec) ? under : fs::temp_directory_path();
    std::random_device rd;
    std::mt19937_64 gen(rd());
    // Up to 100 random names are tried; create_directory returns false on a name that already
    // exists, so a collision just draws another number.
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path p = base / ("kestrova-test-" + std::to_string(gen()));
        std::error_code ec;
        if (fs::create_directory(p, ec)) {
            path_ = p;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir()
{
    std::error_code ec;
    fs::remove_all(path_, ec);
}

ShortTempDir::ShortTempDir()
{
    char pattern[] = "/tmp/kq-XXXXXX";
    if (!::mkdtemp(pattern))
        throw std::runtime_error("cannot create a short temporary folder");
    path_ = pattern;
}

ShortTempDir::~ShortTempDir()
{
    std::error_code ec;
    fs::remove_all(path_, ec);
}

fs::path memoryFolder()
{
    std::error_code ec;
    const fs::path shm = "/dev/shm";
    return fs::is_directory(shm, ec) ? shm : fs::path();
}

IsolatedDataHome::IsolatedDataHome() { ::setenv("XDG_DATA_HOME", dir_.str().c_str(), 1); }

fs::path fixturesDir()
{
    // A non-empty environment value wins; an unset or empty one falls back to the path compiled in
    // as KESTROVA_FIXTURES.
    if (const char* env = std::getenv("KESTROVA_FIXTURES"); env && *env)
        return env;
    return KESTROVA_FIXTURES;
}

fs::path copyFixture(const std::string& relative, const fs::path& toDir)
{
    const fs::path from = fixturesDir() / relative;
    const fs::path to = toDir / from.filename();
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    // Owner read and write are added on top of the copied permissions, so a copy of a read-only
    // fixture can still be written by the test.
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    return to;
}

} // namespace testsupport
