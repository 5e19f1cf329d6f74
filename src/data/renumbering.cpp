// Staging, deciding and moving in a renumbering of item codes (see the
// header for the protocol and what a crash at any point leaves).
#include "data/renumbering.h"

#include "data/catalogues.h"
#include "data/schema.h"
#include "platform/dbf/codepage.h"
#include "platform/dbf/fileio.h"
#include "platform/dbf/table.h"
#include "platform/dbf/workareas.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace data::renumbering {

namespace {

constexpr const char* kMarkerMagic = "KESTROVA-REORDENAR 1";
constexpr const char* kMarkerEnd = "fin";

// The catalogues a renumbering rewrites (those that lend), in the order it
// renumbers them; the tracks are rewritten with the discs.
struct Step {
    std::string file;
    std::string alias;
    std::string codeField;
};
Step stepOf(std::string_view alias)
{
    const CatalogueDef& c = *catalogueByAlias(alias);
    return { std::string(c.table().file), std::string(c.alias), std::string(c.codeField) };
}
std::vector<Step> stepsInOrder()
{
    std::vector<const CatalogueDef*> renumbered;
    for (const CatalogueDef& c : catalogues())
        if (c.renumberStep > 0)
            renumbered.push_back(&c);
    std::sort(renumbered.begin(), renumbered.end(),
        [](const CatalogueDef* a, const CatalogueDef* b) { return a->renumberStep < b->renumberStep; });
    std::vector<Step> steps;
    for (const CatalogueDef* c : renumbered)
        steps.push_back(stepOf(c->alias));
    return steps;
}
const std::vector<Step> kSteps = stepsInOrder();
constexpr const char* kTracks = "candisc";
constexpr const char* kTracksAlias = "CD";

} // namespace

size_t stepCount() { return kSteps.size(); }

const CatalogueDef& stepCatalogue(size_t step) { return *catalogueByAlias(kSteps[step].alias); }

namespace {

fs::path stagingOf(const fs::path& folder) { return folder / kStagingFolder; }

// The staging folder this process renumbers in, held locked (flock on the
// folder) from its making until the swap has ended or the folder is
// removed: another copy of the program meeting it knows that it is no
// leftover. A crash lets the lock go with the process. Another copy that
// looks in the instant between the folder's making and its claim removes
// it as a leftover: this renumbering then fails on its missing files and
// says that no code changed, which stands.
int& claimFd()
{
    static int fd = -1;
    return fd;
}

void releaseClaim()
{
    if (claimFd() >= 0)
        ::close(claimFd());
    claimFd() = -1;
}

dbf::Status claimStaging(const fs::path& staging)
{
    releaseClaim();
    const int fd = ::open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return dbf::Status::fromErrno("open", staging.string(), errno);
    // Waits out another copy that only looks whether it is held.
    int rc;
    while ((rc = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) { }
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        return dbf::Status::fromErrno("flock", staging.string(), err);
    }
    claimFd() = fd;
    return {};
}

// True when another process holds the staging folder: its renumbering runs.
bool heldElsewhere(const fs::path& staging)
{
    if (claimFd() >= 0)
        return false; // ours
    const int fd = ::open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

std::string code(unsigned n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%010u", n);
    return buf;
}

std::string trimmed(std::string_view s)
{
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return std::string(s);
}

std::string tie(std::string_view s) { return dbf::upper(trimmed(s)); }

// One file to move in: its name in the staging folder and the name it
// replaces in the data folder (as the folder spells it: "LIBROS.DBF").
struct Move {
    std::string staged;
    std::string target;
};

// --- plain file calls, each a Status -----------------------------------

dbf::Status writeAll(int fd, const fs::path& path, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return dbf::Status::fromErrno("write", path.string(), errno);
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return {};
}

// A new file holding `bytes`, synced.
dbf::Status writeSynced(const fs::path& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return dbf::Status::fromErrno("open", path.string(), errno);
    dbf::Status s = writeAll(fd, path, bytes.data(), bytes.size());
    if (s.ok() && ::fsync(fd) != 0)
        s = dbf::Status::fromErrno("fsync", path.string(), errno);
    ::close(fd);
    return s;
}

// Copies `from` into the new file `to` and syncs it. The source is read
// without a lock: the caller holds the table for exclusive use, or nobody
// has it open.
dbf::Status copySynced(const fs::path& from, const fs::path& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return dbf::Status::fromErrno("open", from.string(), errno);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        return dbf::Status::fromErrno("open", to.string(), err);
    }
    dbf::Status s;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            s = dbf::Status::fromErrno("read", from.string(), errno);
            break;
        }
        if (n == 0)
            break;
        s = writeAll(out, to, buffer.data(), static_cast<size_t>(n));
        if (!s.ok())
            break;
    }
    if (s.ok() && ::fsync(out) != 0)
        s = dbf::Status::fromErrno("fsync", to.string(), errno);
    ::close(out);
    ::close(in);
    return s;
}

dbf::Status syncFile(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return dbf::Status::fromErrno("open", path.string(), errno);
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    return rc == 0 ? dbf::Status() : dbf::Status::fromErrno("fsync", path.string(), err);
}

// Removes a folder of ours and the files it holds; nothing when it is not
// there.
dbf::Status removeFolder(const fs::path& path)
{
    std::error_code ec;
    if (!fs::exists(path, ec))
        return {};
    for (const auto& entry : fs::directory_iterator(path, ec))
        if (::unlink(entry.path().c_str()) != 0 && errno != ENOENT)
            return dbf::Status::fromErrno("unlink", entry.path().string(), errno);
    if (ec)
        return dbf::Status::ioError("cannot list " + path.string() + ": " + ec.message(), ec.value());
    if (::rmdir(path.c_str()) != 0 && errno != ENOENT)
        return dbf::Status::fromErrno("rmdir", path.string(), errno);
    return {};
}

// Removes the staging folder and what it holds, then makes that stand.
dbf::Status removeStaging(const fs::path& folder)
{
    const fs::path staging = stagingOf(folder);
    std::error_code ec;
    if (!fs::exists(staging, ec))
        return {};
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(staging, ec))
        files.push_back(entry.path());
    if (ec)
        return dbf::Status::ioError("cannot list " + staging.string() + ": " + ec.message(), ec.value());
    // The marker first: a folder left half-emptied is never taken for a
    // decided renumbering missing its files.
    std::stable_partition(files.begin(), files.end(), [](const fs::path& p) { return p.filename() == kCommitMarker; });
    for (const fs::path& file : files) {
        if (::unlink(file.c_str()) != 0 && errno != ENOENT)
            return dbf::Status::fromErrno("unlink", file.string(), errno);
        if (file.filename() == kCommitMarker)
            if (dbf::Status s = dbf::syncFolder(staging); !s.ok())
                return s;
    }
    if (::rmdir(staging.c_str()) != 0 && errno != ENOENT)
        return dbf::Status::fromErrno("rmdir", staging.string(), errno);
    return dbf::syncFolder(folder);
}

// --- the marker ------------------------------------------------------------

std::string markerText(const std::vector<Move>& moves)
{
    std::string text = std::string(kMarkerMagic) + '\n';
    for (const Move& m : moves)
        text += m.staged + '\t' + m.target + '\n';
    return text + kMarkerEnd + '\n';
}

// The moves of a whole marker; nullopt when there is none or it is not
// whole (cut short by a crash before it was synced).
std::optional<std::vector<Move>> readMarker(const fs::path& folder)
{
    const fs::path path = stagingOf(folder) / kCommitMarker;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    if (start != text.size() || lines.size() < 2 || lines.front() != kMarkerMagic || lines.back() != kMarkerEnd)
        return std::nullopt;
    std::vector<Move> moves;
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        const size_t tab = lines[i].find('\t');
        if (tab == std::string::npos || tab == 0 || tab + 1 == lines[i].size()
            || lines[i].find('/') != std::string::npos)
            return std::nullopt;
        moves.push_back({ lines[i].substr(0, tab), lines[i].substr(tab + 1) });
    }
    return moves;
}

// --- renumbering the staged tables --------------------------------------

// Gives every visible record of the table a new code in record order.
dbf::Status renumberTable(dbf::Table& t, int field)
{
    if (dbf::Status s = t.selectOrder(0); !s.ok())
        return s;
    unsigned n = 0;
    dbf::Status s = t.goTop();
    for (; s.ok() && !t.eof(); s = t.skip(1))
        if (dbf::Status put = t.putText(field, code(++n)); !put.ok())
            return put;
    if (!s.ok())
        return s;
    return t.commit();
}

// A disc as its tracks name it: the disc's code, and copies of its title
// and performer.
struct Disc {
    std::string oldCode;
    std::string title;
    std::string performer;
    std::string newCode;
};

// Renumbers the discs as renumberTable() does and returns every disc,
// deleted ones too (they keep their codes), with its old and new code.
dbf::Result<std::vector<Disc>> renumberDiscs(dbf::Table& t, int codeField, int titleField, int performerField)
{
    if (dbf::Status s = t.selectOrder(0); !s.ok())
        return s;
    std::vector<Disc> discs;
    unsigned n = 0;
    for (std::uint32_t r = 1; r <= t.lastRec(); ++r) {
        if (dbf::Status s = t.goTo(r); !s.ok())
            return s;
        Disc d { trimmed(t.text(codeField)), tie(t.text(titleField)), tie(t.text(performerField)), {} };
        d.newCode = t.deleted() ? d.oldCode : code(++n);
        if (!t.deleted())
            if (dbf::Status s = t.putText(codeField, d.newCode); !s.ok())
                return s;
        discs.push_back(std::move(d));
    }
    if (dbf::Status s = t.commit(); !s.ok())
        return s;
    return discs;
}

// Moves every track to its disc's new code. A track names its disc by the
// disc's code; where several discs shared that code, the copies of the
// disc's title and performer that the track carries tell them apart. A track
// that still matches none of them goes under no disc (an empty code) rather
// than under another disc; `unassigned` counts them. Discs that share code,
// title and performer cannot be told apart by anything and take the tracks
// of the first of them.
dbf::Status moveTracks(dbf::Table& tracks, int codeField, int titleField, int performerField,
    const std::vector<Disc>& discs, int& unassigned)
{
    if (dbf::Status s = tracks.selectOrder(0); !s.ok())
        return s;
    std::multimap<std::string, const Disc*> byCode;
    for (const Disc& d : discs)
        byCode.emplace(d.oldCode, &d);
    dbf::Status st = tracks.goTop();
    for (; st.ok() && !tracks.eof(); st = tracks.skip(1)) {
        const auto [first, last] = byCode.equal_range(trimmed(tracks.text(codeField)));
        if (first == last)
            continue; // a track of no disc stays as it is
        std::string newCode = first->second->newCode;
        const bool shared = std::any_of(first, last, [&](const auto& e) { return e.second->newCode != newCode; });
        if (shared) {
            const std::string title = tie(tracks.text(titleField));
            const std::string performer = tie(tracks.text(performerField));
            const auto match = std::find_if(first, last,
                [&](const auto& e) { return e.second->title == title && e.second->performer == performer; });
            if (match == last) {
                ++unassigned;
                newCode.clear();
            } else {
                newCode = match->second->newCode;
            }
        }
        if (dbf::Status s = tracks.putText(codeField, newCode); !s.ok())
            return s;
    }
    if (!st.ok())
        return st;
    return tracks.commit();
}

dbf::Result<int> fieldOf(const dbf::Table& t, const char* name)
{
    const int f = t.fieldIndex(name);
    if (f < 0)
        return dbf::Status::notFound(std::string("no field ") + name + " in " + t.path().filename().string());
    return f;
}

// Opens the staged copies, checks every field the renumbering writes or
// reads, then renumbers them; the tables are closed (and their indexes
// settled) before it returns.
dbf::Result<Outcome> renumberStaged(const fs::path& staging, const Progress& onStep)
{
    dbf::WorkAreas areas;
    dbf::OpenOptions options; // exclusive, with the index, deleted records hidden
    for (const Step& step : kSteps)
        if (dbf::Status s = areas.open(staging, step.file, step.alias, options); !s.ok())
            return s;
    if (dbf::Status s = areas.open(staging, kTracks, kTracksAlias, options); !s.ok())
        return s;

    // Every field before any change.
    std::vector<int> codes(kSteps.size());
    for (size_t i = 0; i < kSteps.size(); ++i) {
        const dbf::Result<int> f = fieldOf(*areas.find(kSteps[i].alias), kSteps[i].codeField.c_str());
        if (!f.ok())
            return f.status();
        codes[i] = *f;
    }
    dbf::Table& discs = *areas.find("MU");
    dbf::Table& tracks = *areas.find(kTracksAlias);
    const dbf::Result<int> discTitle = fieldOf(discs, "MUTITULO");
    const dbf::Result<int> discPerformer = fieldOf(discs, "MUAUTOR");
    const dbf::Result<int> trackCode = fieldOf(tracks, "CDMUCODIGO");
    const dbf::Result<int> trackTitle = fieldOf(tracks, "CDMUTITULO");
    const dbf::Result<int> trackPerformer = fieldOf(tracks, "CDMUINTERP");
    for (const auto* f : { &discTitle, &discPerformer, &trackCode, &trackTitle, &trackPerformer })
        if (!f->ok())
            return f->status();

    Outcome outcome;
    for (size_t i = 0; i < kSteps.size(); ++i) {
        if (onStep)
            onStep(static_cast<int>(i));
        dbf::Table& t = *areas.find(kSteps[i].alias);
        if (kSteps[i].alias != "MU") {
            if (dbf::Status s = renumberTable(t, codes[i]); !s.ok())
                return s;
            continue;
        }
        const auto renumbered = renumberDiscs(t, codes[i], *discTitle, *discPerformer);
        if (!renumbered.ok())
            return renumbered.status();
        if (dbf::Status s
            = moveTracks(tracks, *trackCode, *trackTitle, *trackPerformer, *renumbered, outcome.unassignedTracks);
            !s.ok())
            return s;
    }
    if (dbf::Status s = areas.closeAll(); !s.ok())
        return s;
    if (onStep)
        onStep(static_cast<int>(kSteps.size()));
    return outcome;
}

} // namespace

dbf::Result<Outcome> stage(const fs::path& folder, const Progress& onStep)
{
    const fs::path staging = stagingOf(folder);
    switch (leftover(folder)) {
    case Leftover::running:
        return dbf::Status::locked("another program renumbers in " + staging.string());
    case Leftover::decided:
        return dbf::Status::invalidArgument("a renumbering waits to be moved in: " + staging.string());
    case Leftover::unfinished:
        if (dbf::Status s = removeStaging(folder); !s.ok())
            return s;
        break;
    case Leftover::none:
        break;
    }

    // Every file before anything is copied.
    std::vector<Move> moves;
    std::vector<std::string> files;
    for (const Step& step : kSteps)
        files.push_back(step.file);
    files.push_back(kTracks);
    for (const std::string& file : files) {
        const TableDef* def = tableByName(file);
        std::vector<std::string> names = { def->dbfName(), def->cdxName() };
        if (def->hasMemo())
            names.push_back(def->fptName());
        for (const std::string& name : names) {
            const dbf::Result<fs::path> found = dbf::findFileNoCase(folder, name);
            if (!found.ok())
                return found.status();
            moves.push_back({ name, found->filename().string() });
        }
    }

    if (::mkdir(staging.c_str(), 0755) != 0)
        return dbf::Status::fromErrno("mkdir", staging.string(), errno);
    auto fail = [&](const dbf::Status& s) -> dbf::Result<Outcome> {
        (void)removeStaging(folder); // what is left is an unfinished renumbering: undone at the next settle
        releaseClaim();
        return s;
    };
    if (dbf::Status s = claimStaging(staging); !s.ok())
        return fail(s);
    for (const Move& m : moves)
        if (dbf::Status s = copySynced(folder / m.target, staging / m.staged); !s.ok())
            return fail(s);

    const dbf::Result<Outcome> outcome = renumberStaged(staging, onStep);
    if (!outcome.ok())
        return fail(outcome.status());

    // The staged files, their names and the staging folder's own name on
    // the disk before the marker decides the renumbering.
    for (const Move& m : moves)
        if (dbf::Status s = syncFile(staging / m.staged); !s.ok())
            return fail(s);
    for (const fs::path& f : { staging, folder })
        if (dbf::Status s = dbf::syncFolder(f); !s.ok())
            return fail(s);
    const fs::path temp = staging / (std::string(kCommitMarker) + ".tmp");
    if (dbf::Status s = writeSynced(temp, markerText(moves)); !s.ok())
        return fail(s);
    if (::rename(temp.c_str(), (staging / kCommitMarker).c_str()) != 0)
        return fail(dbf::Status::fromErrno("rename", temp.string(), errno));
    if (dbf::Status s = dbf::syncFolder(staging); !s.ok()) {
        // Whether the marker stands is unknown: settle() finds out.
        releaseClaim();
        return s;
    }
    return outcome; // still claimed: swapIn lets it go
}

dbf::Status swapIn(const fs::path& folder)
{
    // The claim of the staging folder goes when the swap ends, done or not.
    struct Release {
        ~Release() { releaseClaim(); }
    } release;
    const fs::path staging = stagingOf(folder);
    const std::optional<std::vector<Move>> moves = readMarker(folder);
    if (!moves)
        return dbf::Status::notFound("no decided renumbering in " + staging.string());
    for (const Move& m : *moves) {
        const fs::path from = staging / m.staged;
        std::error_code ec;
        if (!fs::exists(from, ec))
            continue; // moved in before
        if (::rename(from.c_str(), (folder / m.target).c_str()) != 0)
            return dbf::Status::fromErrno("rename", from.string(), errno);
    }
    // The moves stand before the staging folder goes.
    for (const fs::path& f : { folder, staging })
        if (dbf::Status s = dbf::syncFolder(f); !s.ok())
            return s;
    // One rename ends it: the staging folder, marker and all, becomes the
    // mark of the follow-up now owed (an earlier renumbering's mark, still
    // owed, gives way to it). Removing the marker and then the folder would
    // leave, between the two, a staging folder without a marker over tables
    // already renumbered: read as a renumbering undone.
    const fs::path mark = folder / kFollowUpMark;
    if (dbf::Status s = removeFolder(mark); !s.ok())
        return s;
    if (::rename(staging.c_str(), mark.c_str()) != 0)
        return dbf::Status::fromErrno("rename", staging.string(), errno);
    // Should the disk lose that rename, the next start finds the marker
    // again and ends as here: a failing sync leaves nothing undone.
    (void)dbf::syncFolder(folder);
    return {};
}

bool followUpOwed(const fs::path& folder)
{
    std::error_code ec;
    return !folder.empty() && fs::is_directory(folder / kFollowUpMark, ec);
}

dbf::Status followUpDone(const fs::path& folder)
{
    std::error_code ec;
    if (!fs::exists(folder / kFollowUpMark, ec))
        return {};
    if (dbf::Status s = removeFolder(folder / kFollowUpMark); !s.ok())
        return s;
    return dbf::syncFolder(folder);
}

dbf::Result<Outcome> renumber(const fs::path& folder, const Progress& onStep)
{
    const dbf::Result<Outcome> outcome = stage(folder, onStep);
    if (!outcome.ok())
        return outcome;
    if (dbf::Status s = swapIn(folder); !s.ok())
        return s;
    return outcome;
}

Leftover leftover(const fs::path& folder)
{
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(stagingOf(folder), ec))
        return Leftover::none;
    if (heldElsewhere(stagingOf(folder)))
        return Leftover::running;
    return readMarker(folder) ? Leftover::decided : Leftover::unfinished;
}

dbf::Result<Leftover> settle(const fs::path& folder)
{
    const Leftover found = leftover(folder);
    dbf::Status s;
    if (found == Leftover::decided)
        s = swapIn(folder);
    else if (found == Leftover::unfinished)
        s = removeStaging(folder);
    if (!s.ok())
        return s;
    return found;
}

} // namespace data::renumbering
