// Fuzz target: an input is a zip archive. Its directory is read and every
// member inflated from memory (a member is read only while the sizes it
// states stay small); then, when the archive states little enough data, it
// is extracted into a folder holding one file, which must come out either
// holding every member (and the mark that its rebuild is due) or exactly as
// it was.
#include "fuzz_common.h"

#include "platform/zip/archive.h"
#include "platform/zip/reader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Inflating is bounded by the stated sizes: keep them small enough to run fast.
constexpr std::uint64_t kMaxStated = 1 << 20;

std::string readAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const kzip::MemorySource source(data, size);
    const auto listed = kzip::readDirectory(source);
    if (!listed.ok()) {
        fuzzing::require(!listed.status().message().empty() && listed.status().code() != kzip::Code::Ok);
        return 0;
    }
    const std::vector<kzip::Entry>& entries = *listed;
    std::uint64_t stated = 0;
    for (const kzip::Entry& e : entries) {
        fuzzing::require(e.localHeaderOffset <= size && e.compressedSize <= size);
        stated += e.member.size;
        if (e.member.size > kMaxStated)
            continue;
        std::uint64_t got = 0;
        const kzip::Status read = kzip::readEntry(source, e, [&](const char*, size_t n) {
            got += n;
            return true;
        });
        fuzzing::require(got <= e.member.size);
        if (read.ok())
            fuzzing::require(got == e.member.size);
    }
    if (stated > kMaxStated || entries.size() > 64)
        return 0;

    const fs::path archive = fuzzing::scratch() / "a.zip";
    const fs::path folder = fuzzing::scratch() / "datos";
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    fuzzing::writeFile(folder / "libros.dbf", std::string("old"));
    fuzzing::writeFile(archive, data, size);
    const kzip::ExtractResult result = kzip::extractArchive(archive, folder);
    // A restore that stands leaves its mark until its follow-up has run; one
    // that failed leaves none.
    fuzzing::require(kzip::restoreMarkWaits(folder) == result.status.ok());
    if (result.status.ok())
        fuzzing::require(kzip::clearRestoreMark(folder).ok());
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        fuzzing::require(!kzip::isWorkFileName(entry.path().filename().string()));
        ++files;
    }
    if (result.status.ok()) {
        fuzzing::require(result.written.size() + result.skipped.size() == entries.size());
    } else {
        fuzzing::require(files == 1 && readAll(folder / "libros.dbf") == "old");
    }
    return 0;
}
