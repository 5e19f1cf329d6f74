// Shared by the fuzz targets: a scratch folder for the files an input becomes,
// and a check that stops the fuzzer when an invariant breaks.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzzing {

// A private folder, made once per process and removed at exit.
inline const std::filesystem::path& scratch()
{
    static const std::filesystem::path folder = [] {
        // Memory-backed when possible: the targets sync what they write.
        char name[] = "/dev/shm/kestrova-fuzz-XXXXXX";
        char fallback[] = "/tmp/kestrova-fuzz-XXXXXX";
        const char* made = mkdtemp(name);
        if (!made)
            made = mkdtemp(fallback);
        if (!made)
            std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratch(), ec);
        });
        return std::filesystem::path(made);
    }();
    return folder;
}

inline void writeFile(const std::filesystem::path& path, const void* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    writeFile(path, bytes.data(), bytes.size());
}

// Stops the run (the fuzzer reports it as a crash) when `ok` is false.
inline void require(bool ok)
{
    if (!ok)
        __builtin_trap();
}

} // namespace fuzzing
