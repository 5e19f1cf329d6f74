// Zip archives of the data folder, over minizip and zlib: create one from a
// list of files, list its members, extract it into a folder.
//
// Members are stored under their base names only (no folders), deflated,
// with each file's modification time. Creating replaces an existing archive
// only once the new one is complete (it is written beside it, synced and
// renamed). Extracting accepts only plain member names (no folders, no "..",
// no absolute paths) and writes every member beside its target first: the
// files of the destination are replaced only when every member was read
// whole, so a damaged archive leaves the folder as it was.
//
// No Qt; not thread-safe per archive.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kzip {

struct Status {
    bool ok = true;
    std::string message;
    static Status success() { return {}; }
    static Status failure(std::string why) { return { false, std::move(why) }; }
    explicit operator bool() const { return ok; }
};

struct Member {
    std::string name;        // as stored
    std::uint64_t size = 0;  // uncompressed bytes
    std::tm modified {};     // local time as stored (tm_year from 1900, tm_mon 0-based)
};

// Called before each file or member is processed: its ordinal (from 1) and
// its base name.
using Progress = std::function<void(int ordinal, const std::string& name)>;

struct CreateResult {
    Status status;
    std::vector<std::filesystem::path> skipped;  // files that could not be read
};

// Creates `archive` from `files` (full paths) at deflate `level` (0-9). A file
// that cannot be opened for reading is left out (listed in `skipped`); the
// archive itself is never added to itself. Fails when the archive cannot be
// written.
CreateResult createArchive(const std::filesystem::path& archive, const std::vector<std::filesystem::path>& files,
                           int level = 9, const Progress& progress = {});

// The members of an archive, in stored order; fails when it is not a zip
// archive or its directory cannot be read.
Status listArchive(const std::filesystem::path& archive, std::vector<Member>& members);

struct ExtractResult {
    Status status;
    std::vector<std::string> written;  // member names now in the folder
    std::vector<std::string> skipped;  // members whose target could not be created
};

// Extracts every member into `folder`, replacing files of the same names and
// setting their modification times. Fails, changing nothing, when the archive
// cannot be opened, a member cannot be read whole, or a member's name is not
// a plain file name.
ExtractResult extractArchive(const std::filesystem::path& archive, const std::filesystem::path& folder,
                             const Progress& progress = {});

// True for a member name that may be extracted: a plain file name.
bool isPlainMemberName(const std::string& name);

} // namespace kzip
