// Shared helpers of the test suites: temporary folders and the read-only
// fixtures that other tools wrote.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// A fresh folder removed again when the object goes out of scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Folder of the shared read-only fixtures (KESTROVA_FIXTURES overrides it).
std::filesystem::path fixturesDir();

// Copies a fixture file into a folder (fixtures are never opened for writing).
std::filesystem::path copyFixture(const std::string& relative, const std::filesystem::path& toDir);

} // namespace testsupport
