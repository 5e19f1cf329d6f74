// Shared by the fuzz targets: a scratch folder for the files an input becomes,
// and a check that stops the fuzzer when an invariant breaks.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzzing {

// A private folder for this process, made once, inside the folder named by
// KESTROVA_FUZZ_SCRATCH (run.sh sets it and removes it afterwards, since
// libFuzzer ends without running exit handlers), else in /dev/shm (the
// targets sync what they write, which memory makes cheap) or /tmp.
inline const std::filesystem::path& scratch()
{
    static const std::filesystem::path folder = [] {
        std::string parents[] = { "", "/dev/shm", "/tmp" };
        if (const char* env = std::getenv("KESTROVA_FUZZ_SCRATCH"); env && *env)
            parents[0] = env;
        for (const std::string& parent : parents) {
            if (parent.empty())
                continue;
            std::string name = parent + "/kestrova-fuzz-XXXXXX";
            if (const char* made = mkdtemp(name.data()))
                return std::filesystem::path(made);
        }
        std::abort();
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
