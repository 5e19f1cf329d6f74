// Shared helpers of the test suites: temporary folders and the read-only
// fixtures that other tools wrote.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// A fresh folder removed again when the object goes out of scope.
class TempDir {
public:
    // Made in the system's temporary folder, or in `under` when it is given
    // and is a folder.
    explicit TempDir(const std::filesystem::path& under = {});
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A fresh folder with a short path of fixed length, /tmp/kq-XXXXXX (made by
// mkdtemp), whatever the clone's folder or TMPDIR: for files whose path the
// program stores in a field of fixed width (pictures), which a folder under
// a deep clone would not fit. Removed when the object goes out of scope.
class ShortTempDir {
public:
    ShortTempDir();
    ~ShortTempDir();
    ShortTempDir(const ShortTempDir&) = delete;
    ShortTempDir& operator=(const ShortTempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A folder kept in memory (/dev/shm) when the machine has one, else empty:
// syncs there cost nothing, so a test can try a cut or a kill at every write.
std::filesystem::path memoryFolder();

// Points XDG_DATA_HOME at a fresh temporary folder for the whole run, so that
// no test reaches the user's own program folder; the folder is removed when
// the object goes out of scope. Every test program's main holds one.
class IsolatedDataHome {
public:
    IsolatedDataHome();
    ~IsolatedDataHome() = default;

private:
    TempDir dir_;
};

// Folder of the read-only fixtures that other tools wrote, tests/fixtures
// of the repository (the environment variable KESTROVA_FIXTURES overrides it).
std::filesystem::path fixturesDir();

// Copies a fixture file into a folder (fixtures are never opened for writing).
std::filesystem::path copyFixture(const std::string& relative, const std::filesystem::path& toDir);

} // namespace testsupport
