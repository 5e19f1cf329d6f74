#include "platform/zip/archive.h"

#include "platform/zip/reader.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <minizip/zip.h>

namespace fs = std::filesystem;

namespace kzip {

namespace {

constexpr size_t kChunk = 64 * 1024;

// The extraction's work folders start with this; no member may.
constexpr const char* kWorkPrefix = ".kestrova-restore-";

bool syncFile(const fs::path& p)
{
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

void syncFolder(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::tm localTimeOf(const fs::path& p)
{
    struct stat st { };
    std::tm out {};
    if (::stat(p.c_str(), &st) == 0)
        localtime_r(&st.st_mtime, &out);
    return out;
}

bool sameFile(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    return fs::exists(b, ec) && fs::equivalent(a, b, ec);
}

struct ZipCloser {
    void operator()(void* z) const
    {
        if (z)
            zipClose(static_cast<zipFile>(z), nullptr);
    }
};

} // namespace

bool isPlainMemberName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // No folders, no drive letters, and no control characters: a line break
    // or a tab in a name is never a table's and would confuse whoever reads
    // the name back (a list, a log).
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7F)
            return false;
    }
    return name.compare(0, std::strlen(kWorkPrefix), kWorkPrefix) != 0;
}

CreateResult createArchive(
    const fs::path& archive, const std::vector<fs::path>& files, int level, const Progress& progress)
{
    CreateResult result;
    const fs::path temp = archive.string() + ".tmp~";
    std::unique_ptr<void, ZipCloser> zf(zipOpen64(temp.c_str(), APPEND_STATUS_CREATE));
    if (!zf) {
        result.status = Status::failure(Code::CannotOpen, "cannot create " + archive.string());
        return result;
    }

    std::vector<char> buf(kChunk);
    int ordinal = 0;
    for (const fs::path& file : files) {
        ++ordinal;
        const std::string name = file.filename().string();
        if (progress)
            progress(ordinal, name);
        if (sameFile(archive, file) || sameFile(temp, file) || isWorkFileName(name))
            continue;
        FILE* in = std::fopen(file.c_str(), "rb");
        if (!in) {
            result.skipped.push_back(file);
            continue;
        }
        zip_fileinfo info {};
        const std::tm t = localTimeOf(file);
        info.tmz_date.tm_sec = static_cast<uInt>(t.tm_sec);
        info.tmz_date.tm_min = static_cast<uInt>(t.tm_min);
        info.tmz_date.tm_hour = static_cast<uInt>(t.tm_hour);
        info.tmz_date.tm_mday = static_cast<uInt>(t.tm_mday);
        info.tmz_date.tm_mon = static_cast<uInt>(t.tm_mon);
        info.tmz_date.tm_year = static_cast<uInt>(t.tm_year + 1900);
        const std::uintmax_t size = fs::file_size(file);
        int rc = zipOpenNewFileInZip64(zf.get(), name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
            level, size >= 0xFFFFFFFFull ? 1 : 0);
        bool ok = rc == ZIP_OK;
        size_t n;
        while (ok && (n = std::fread(buf.data(), 1, buf.size(), in)) > 0)
            ok = zipWriteInFileInZip(zf.get(), buf.data(), static_cast<unsigned>(n)) == ZIP_OK;
        if (ok && std::ferror(in))
            ok = false;
        std::fclose(in);
        if (rc == ZIP_OK)
            ok = zipCloseFileInZip(zf.get()) == ZIP_OK && ok;
        if (!ok) {
            zf.reset();
            ::unlink(temp.c_str());
            result.status = Status::failure(Code::WriteFailed, "cannot write " + name + " into " + archive.string());
            return result;
        }
    }
    if (zipClose(zf.release(), nullptr) != ZIP_OK) {
        ::unlink(temp.c_str());
        result.status = Status::failure(Code::WriteFailed, "cannot finish " + archive.string());
        return result;
    }
    if (!syncFile(temp) || ::rename(temp.c_str(), archive.c_str()) != 0) {
        ::unlink(temp.c_str());
        result.status = Status::failure(Code::WriteFailed, "cannot write " + archive.string());
        return result;
    }
    syncFolder(archive.parent_path().empty() ? fs::path(".") : archive.parent_path());
    return result;
}

namespace {

// The journal's name inside a work folder: present while members are being
// swapped in. It names each target once, whether it replaces a file ("R") or
// adds one ("A"), with the name's length before it, so that no name can be
// read back as another; it ends with a closing line, so a journal cut short
// is known as such.
constexpr const char* kJournal = "swapping";
constexpr std::string_view kJournalHead = "kestrova restore journal 2\n";
constexpr std::string_view kJournalEnd = "end\n";

struct JournalEntry {
    std::string name;
    bool replaces = false;
};

std::string journalText(const std::vector<JournalEntry>& entries)
{
    std::string text(kJournalHead);
    for (const JournalEntry& e : entries)
        text.append(e.replaces ? "R " : "A ").append(std::to_string(e.name.size())).append(" ").append(e.name) += '\n';
    text += kJournalEnd;
    return text;
}

// The entries of a journal; none when it does not read whole and exactly as
// written (another program's, an older one's, or damaged).
std::optional<std::vector<JournalEntry>> parseJournal(std::string_view text)
{
    if (text.substr(0, kJournalHead.size()) != kJournalHead)
        return std::nullopt;
    text.remove_prefix(kJournalHead.size());
    std::vector<JournalEntry> out;
    while (text != kJournalEnd) {
        if (text.size() < 4 || (text[0] != 'R' && text[0] != 'A') || text[1] != ' ')
            return std::nullopt;
        JournalEntry e;
        e.replaces = text[0] == 'R';
        text.remove_prefix(2);
        std::size_t length = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
        const std::size_t digits = static_cast<std::size_t>(end - text.data());
        if (error != std::errc() || digits == 0 || digits >= text.size() || text[digits] != ' ')
            return std::nullopt;
        text.remove_prefix(digits + 1);
        if (length >= text.size() || text[length] != '\n')
            return std::nullopt;
        e.name.assign(text.substr(0, length));
        text.remove_prefix(length + 1);
        if (!isPlainMemberName(e.name))
            return std::nullopt;
        out.push_back(std::move(e));
    }
    return out;
}

bool endsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool startsWith(const std::string& s, const std::string& head) { return s.compare(0, head.size(), head) == 0; }

std::string lowered(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

Code writeErrorCode(int err)
{
    if (err == ENAMETOOLONG || err == EILSEQ)
        return Code::UnsafeName; // the folder is fine; the archive's names are not
    return err == ENOSPC || err == EFBIG || err == EDQUOT ? Code::NoSpace : Code::WriteFailed;
}

bool writeAll(int fd, const char* data, size_t n, int& err)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            err = w < 0 ? errno : ENOSPC;
            return false;
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Names of everything in a folder.
std::vector<std::string> entriesOf(const fs::path& folder)
{
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        out.push_back(e.path().filename().string());
    return out;
}

bool isRegularFile(const fs::path& p)
{
    struct stat st { };
    return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool present(const fs::path& p)
{
    struct stat st { };
    return ::lstat(p.c_str(), &st) == 0;
}

std::optional<std::string> readSmallFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Puts back what a killed swap had changed, from its journal. A journal that
// does not read whole names nothing for certain: then only the files kept
// aside come back, and nothing is removed.
void undoSwap(const fs::path& folder, const fs::path& work)
{
    const auto text = readSmallFile(work / kJournal);
    const auto entries = text ? parseJournal(*text) : std::nullopt;
    if (!entries) {
        for (const std::string& name : entriesOf(work / "old"))
            if (isPlainMemberName(name) && isRegularFile(work / "old" / name))
                ::rename((work / "old" / name).c_str(), (folder / name).c_str());
        syncFolder(folder);
        syncFolder(work / "old");
        return;
    }
    for (const JournalEntry& e : *entries) {
        const fs::path target = folder / e.name;
        const fs::path old = work / "old" / e.name;
        if (e.replaces) {
            if (isRegularFile(old))
                ::rename(old.c_str(), target.c_str());
        } else if (!present(work / "new" / e.name) && isRegularFile(target)) {
            ::unlink(target.c_str()); // a file the swap had added
        }
    }
    syncFolder(folder);
    syncFolder(work / "old");
}

// Removes a work folder. Its journal goes first, synced, so that a power cut
// that keeps only part of the removal never brings it back to undo a swap
// that finished (or was already undone).
void removeWorkFolder(const fs::path& work)
{
    if (::unlink((work / kJournal).c_str()) == 0)
        syncFolder(work);
    std::error_code ec;
    fs::remove_all(work, ec);
}

std::function<bool(const std::string&)>& swapHook()
{
    static std::function<bool(const std::string&)> hook;
    return hook;
}

} // namespace

bool isWorkFileName(const std::string& name) { return startsWith(name, kWorkPrefix) || endsWith(name, ".tmp~"); }

void removeRestoreLeftovers(const fs::path& folder)
{
    std::error_code ec;
    std::vector<fs::path> leftovers;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (isWorkFileName(e.path().filename().string()))
            leftovers.push_back(e.path());
    for (const fs::path& p : leftovers) {
        if (fs::is_directory(p, ec) && fs::exists(p / kJournal, ec))
            undoSwap(folder, p);
        if (fs::is_directory(p, ec))
            removeWorkFolder(p);
        else
            fs::remove_all(p, ec);
    }
}

Result<std::vector<Member>> listArchive(const fs::path& archive)
{
    FileSource source(archive);
    if (!source.ok())
        return Status::failure(Code::CannotOpen, "cannot open " + archive.string());
    auto entries = readDirectory(source);
    if (!entries.ok())
        return entries.status().withContext(archive.string());
    std::vector<Member> members;
    members.reserve(entries->size());
    for (Entry& e : *entries)
        members.push_back(std::move(e.member));
    return members;
}

ExtractResult extractArchive(const fs::path& archive, const fs::path& folder, const Progress& progress)
{
    ExtractResult result;
    const auto fail = [&](Code code, std::string why) {
        result.written.clear();
        result.status = Status::failure(code, std::move(why));
        return result;
    };
    FileSource source(archive);
    if (!source.ok())
        return fail(Code::CannotOpen, "cannot open " + archive.string());
    auto directory = readDirectory(source);
    if (!directory.ok())
        return fail(directory.status().code(), directory.status().message());
    const std::vector<Entry>& entries = *directory;
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return fail(Code::WriteFailed, "no folder " + folder.string());
    long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    std::set<std::string> seen;
    for (const Entry& e : entries) {
        if (!isPlainMemberName(e.member.name) || e.member.name.size() > static_cast<std::size_t>(nameMax))
            return fail(Code::UnsafeName, "member with a folder or an unsafe name: " + e.member.name);
        if (!seen.insert(lowered(e.member.name)).second)
            return fail(Code::UnsafeName, "member stored twice: " + e.member.name);
        if (!isPlainFileEntry(e))
            return fail(Code::NotAFile, "member that is a link, a folder or a device: " + e.member.name);
    }
    removeRestoreLeftovers(folder);

    // Each member replaces the folder's file of the same name in any case,
    // and only a file: a folder, a link or anything else of that name stops
    // the restore before anything is changed.
    const std::vector<std::string> names = entriesOf(folder);
    const auto targetName = [&](const std::string& member) {
        if (std::find(names.begin(), names.end(), member) != names.end())
            return member;
        for (const std::string& p : names)
            if (lowered(p) == lowered(member))
                return p;
        return member;
    };
    for (const Entry& e : entries) {
        const fs::path target = folder / targetName(e.member.name);
        if (!isWorkFileName(e.member.name) && present(target) && !isRegularFile(target))
            return fail(Code::NameTaken, "not a plain file in the folder: " + target.string());
    }

    std::string pattern = (folder / (std::string(kWorkPrefix) + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        return fail(writeErrorCode(errno), "cannot create a work folder in " + folder.string());
    const fs::path work = pattern;
    struct Staged {
        std::string name; // target name in the folder
        bool replaces = false;
    };
    std::vector<Staged> staged;
    const auto abandon = [&](Code code, std::string why) {
        fs::remove_all(work, ec);
        return fail(code, std::move(why));
    };
    if (::mkdir((work / "new").c_str(), 0755) != 0 || ::mkdir((work / "old").c_str(), 0755) != 0)
        return abandon(writeErrorCode(errno), "cannot create a work folder in " + folder.string());

    int ordinal = 0;
    for (const Entry& e : entries) {
        ++ordinal;
        if (isWorkFileName(e.member.name)) {
            result.skipped.push_back(e.member.name);
            continue;
        }
        const std::string name = targetName(e.member.name);
        const fs::path temp = work / "new" / name;
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return abandon(writeErrorCode(errno), "cannot create " + temp.string());
        int err = 0;
        Status s = readEntry(source, e, [&](const char* data, size_t n) { return writeAll(fd, data, n, err); });
        if (s.ok() && ::fsync(fd) != 0) {
            err = errno;
            s = Status::failure(Code::WriteFailed, "cannot sync " + name);
        }
        ::close(fd);
        if (!s.ok()) {
            const Code code = s.code() == Code::WriteFailed && err != 0 ? writeErrorCode(err) : s.code();
            return abandon(code, s.message());
        }
        staged.push_back({ name, present(folder / name) });
        std::tm t = e.member.modified;
        t.tm_isdst = -1;
        const std::time_t when = std::mktime(&t);
        if (when != static_cast<std::time_t>(-1)) {
            struct utimbuf times {
                when, when
            };
            ::utime(temp.c_str(), &times);
        }
        if (progress)
            progress(ordinal, e.member.name);
    }
    syncFolder(work / "new");

    // Every member is on disk: journal the swap, then rename them in.
    {
        std::vector<JournalEntry> journal;
        for (const Staged& s : staged)
            journal.push_back({ s.name, s.replaces });
        const std::string text = journalText(journal);
        const int fd = ::open((work / kJournal).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        int err = 0;
        const bool ok = fd >= 0 && writeAll(fd, text.data(), text.size(), err) && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!ok)
            return abandon(writeErrorCode(err ? err : errno), "cannot write the restore journal");
        syncFolder(work);
        // The work folder's own name must be on disk before any member is:
        // it is what the undo after a power cut starts from.
        syncFolder(folder);
    }
    const auto giveUp = [&](int err, const std::string& name) {
        undoSwap(folder, work);
        removeWorkFolder(work);
        return fail(writeErrorCode(err), "cannot put " + name + " in place");
    };
    // First every file to be replaced is kept aside by a second link, so no
    // target ever goes missing (where links are not allowed it is moved
    // aside instead), and those links are synced before any target changes.
    // Only a plain file is kept so: whatever took its place since the check
    // stops the swap.
    for (const Staged& s : staged) {
        const fs::path target = folder / s.name;
        const fs::path old = work / "old" / s.name;
        errno = 0;
        if (s.replaces
            && !(isRegularFile(target)
                && (::link(target.c_str(), old.c_str()) == 0 || ::rename(target.c_str(), old.c_str()) == 0)))
            return giveUp(errno, s.name);
    }
    syncFolder(work / "old");
    for (const Staged& s : staged) {
        errno = EIO;
        if ((swapHook() && !swapHook()(s.name))
            || ::rename((work / "new" / s.name).c_str(), (folder / s.name).c_str()) != 0)
            return giveUp(errno, s.name);
        result.written.push_back(s.name);
    }
    // Every rename stands once both of its folders are synced; only then may
    // the journal go.
    syncFolder(folder);
    syncFolder(work / "new");
    removeWorkFolder(work);
    return result;
}

void TEST_setSwapHook(std::function<bool(const std::string& name)> hook) { swapHook() = std::move(hook); }

} // namespace kzip
