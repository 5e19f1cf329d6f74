#include "platform/zip/archive.h"

#include "platform/dbf/fileio.h"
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
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utime.h>

#include <minizip/ioapi.h>
#include <minizip/zip.h>

namespace fs = std::filesystem;

namespace kzip {

namespace {

constexpr size_t kChunk = 64 * 1024;

// The largest file a table, its index or its memos can be: their formats
// address them with 32-bit offsets.
constexpr std::uint64_t kMaxMemberSize = 0xFFFFFFFFull;

// The extraction's work folders start with this; no member may.
constexpr const char* kWorkPrefix = ".kestrova-restore-";
// The mark of restored files whose follow-up has not run; no member may take
// its name either. It holds the name of the work folder whose swap wrote it
// and a line break.
constexpr const char* kRestoreMark = ".kestrova-restored";

bool syncFile(const fs::path& p)
{
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Syncs a folder's names; false (errno set) when they may not be on disk.
bool syncFolder(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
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

// The archive is written through these rather than minizip's stdio ones, so
// that a failure keeps the system's reason (a full disk is not a folder
// without write permission) and goes through the same calls as every other
// write. `opaque` is the int that keeps the last error number.
struct ZipStream {
    int fd = -1;
};

void noteError(voidpf opaque, int err)
{
    // The first failure is the reason; what fails after it follows from it.
    if (opaque && err != 0 && *static_cast<int*>(opaque) == 0)
        *static_cast<int*>(opaque) = err;
}

voidpf ZCALLBACK zipOpenFile(voidpf opaque, const void* name, int mode)
{
    if (!name || !(mode & ZLIB_FILEFUNC_MODE_CREATE))
        return nullptr; // archives are only ever made anew
    const int fd = ::open(static_cast<const char*>(name), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        noteError(opaque, errno);
        return nullptr;
    }
    return new ZipStream { fd };
}

uLong ZCALLBACK zipReadFile(voidpf opaque, voidpf stream, void* buf, uLong size)
{
    const ssize_t n = ::read(static_cast<ZipStream*>(stream)->fd, buf, size);
    if (n < 0)
        noteError(opaque, errno);
    return n < 0 ? 0 : static_cast<uLong>(n);
}

uLong ZCALLBACK zipWriteFile(voidpf opaque, voidpf stream, const void* buf, uLong size)
{
    const auto* p = static_cast<const char*>(buf);
    uLong done = 0;
    while (done < size) {
        const ssize_t n = ::write(static_cast<ZipStream*>(stream)->fd, p + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            noteError(opaque, n < 0 ? errno : ENOSPC);
            break;
        }
        done += static_cast<uLong>(n);
    }
    return done;
}

ZPOS64_T ZCALLBACK zipTellFile(voidpf opaque, voidpf stream)
{
    const off_t at = ::lseek(static_cast<ZipStream*>(stream)->fd, 0, SEEK_CUR);
    if (at < 0)
        noteError(opaque, errno);
    return at < 0 ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(at);
}

long ZCALLBACK zipSeekFile(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin)
{
    const int whence = origin == ZLIB_FILEFUNC_SEEK_CUR ? SEEK_CUR
        : origin == ZLIB_FILEFUNC_SEEK_END              ? SEEK_END
                                                        : SEEK_SET;
    if (::lseek(static_cast<ZipStream*>(stream)->fd, static_cast<off_t>(offset), whence) < 0) {
        noteError(opaque, errno);
        return -1;
    }
    return 0;
}

int ZCALLBACK zipCloseFile(voidpf opaque, voidpf stream)
{
    auto* s = static_cast<ZipStream*>(stream);
    const int rc = ::close(s->fd);
    if (rc != 0)
        noteError(opaque, errno);
    delete s;
    return rc;
}

int ZCALLBACK zipFileError(voidpf opaque, voidpf) { return opaque && *static_cast<int*>(opaque) != 0 ? 1 : 0; }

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
    return name.compare(0, std::strlen(kWorkPrefix), kWorkPrefix) != 0 && name != kRestoreMark;
}

CreateResult createArchive(
    const fs::path& archive, const std::vector<fs::path>& files, int level, const Progress& progress)
{
    CreateResult result;
    const fs::path temp = archive.string() + ".tmp~";
    int lastError = 0;
    zlib_filefunc64_def io {};
    io.zopen64_file = zipOpenFile;
    io.zread_file = zipReadFile;
    io.zwrite_file = zipWriteFile;
    io.ztell64_file = zipTellFile;
    io.zseek64_file = zipSeekFile;
    io.zclose_file = zipCloseFile;
    io.zerror_file = zipFileError;
    io.opaque = &lastError;
    const auto failed = [&](Code code, std::string why) {
        result.status = Status::failure(code, std::move(why));
        result.systemError = lastError;
        return result;
    };
    std::unique_ptr<void, ZipCloser> zf(zipOpen2_64(temp.c_str(), APPEND_STATUS_CREATE, nullptr, &io));
    if (!zf)
        return failed(Code::CannotOpen, "cannot create " + archive.string());

    // Every file is claimed before any is read, as a table's open for
    // reading claims it, and held so until the archive is complete: a table
    // another program holds for writing may be half written, and an archive
    // holding it so (or silently without it) would be taken for a good copy.
    struct Claimed {
        fs::path path;
        dbf::File file;
    };
    std::vector<std::optional<Claimed>> claimed;
    for (const fs::path& file : files) {
        claimed.emplace_back();
        if (sameFile(archive, file) || sameFile(temp, file) || isWorkFileName(file.filename().string()))
            continue;
        auto claim = dbf::File::open(file, dbf::Access::readOnly);
        if (claim.ok()) {
            claimed.back() = Claimed { file, std::move(*claim) };
        } else if (claim.status().code() == dbf::Status::Code::locked) {
            zf.reset();
            ::unlink(temp.c_str());
            result.culprit = file;
            return failed(Code::InUse, claim.status().message());
        } else {
            result.skipped.push_back(file); // cannot be read: left out
        }
    }

    std::vector<char> buf(kChunk);
    int ordinal = 0;
    for (const std::optional<Claimed>& in : claimed) {
        const std::string name = files[static_cast<std::size_t>(ordinal)].filename().string();
        ++ordinal;
        if (progress)
            progress(ordinal, name);
        if (!in)
            continue;
        zip_fileinfo info {};
        const std::tm t = localTimeOf(in->path);
        info.tmz_date.tm_sec = static_cast<uInt>(t.tm_sec);
        info.tmz_date.tm_min = static_cast<uInt>(t.tm_min);
        info.tmz_date.tm_hour = static_cast<uInt>(t.tm_hour);
        info.tmz_date.tm_mday = static_cast<uInt>(t.tm_mday);
        info.tmz_date.tm_mon = static_cast<uInt>(t.tm_mon);
        info.tmz_date.tm_year = static_cast<uInt>(t.tm_year + 1900);
        const auto size = in->file.size();
        int rc = zipOpenNewFileInZip64(zf.get(), name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
            level, size.ok() && *size >= 0xFFFFFFFFull ? 1 : 0);
        bool ok = rc == ZIP_OK;
        int readError = 0;
        for (std::uint64_t at = 0; ok;) {
            const auto n = in->file.readAt(at, buf.data(), buf.size());
            if (!n.ok()) {
                // A read that fails half way is the file's fault, not the archive's.
                readError = errno != 0 ? errno : EIO;
                ok = false;
            } else if (*n == 0) {
                break;
            } else {
                ok = zipWriteInFileInZip(zf.get(), buf.data(), static_cast<unsigned>(*n)) == ZIP_OK;
                at += *n;
            }
        }
        if (rc == ZIP_OK)
            ok = zipCloseFileInZip(zf.get()) == ZIP_OK && ok;
        if (!ok) {
            zf.reset();
            ::unlink(temp.c_str());
            if (lastError == 0)
                lastError = readError;
            result.culprit = readError != 0 ? in->path : fs::path();
            return failed(Code::WriteFailed, "cannot write " + name + " into " + archive.string());
        }
    }
    if (zipClose(zf.release(), nullptr) != ZIP_OK) {
        ::unlink(temp.c_str());
        return failed(Code::WriteFailed, "cannot finish " + archive.string());
    }
    errno = 0;
    if (!syncFile(temp) || ::rename(temp.c_str(), archive.c_str()) != 0) {
        if (lastError == 0)
            lastError = errno;
        ::unlink(temp.c_str());
        return failed(Code::WriteFailed, "cannot write " + archive.string());
    }
    // The new name stands only once its folder is synced: a backup whose
    // name may not survive a power cut is not reported as made.
    if (!syncFolder(archive.parent_path().empty() ? fs::path(".") : archive.parent_path())) {
        lastError = errno;
        return failed(Code::WriteFailed, "cannot sync the folder of " + archive.string());
    }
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
// A file of each work folder that its extraction holds locked while it
// runs: the work folder of a restore another copy of the program is running
// is no leftover.
constexpr const char* kLive = "live";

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
    if (err == EMFILE || err == ENFILE)
        return Code::TooManyFiles;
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

// What a whole mark says: the work folder whose swap wrote it, and whether
// the structure rebuild has run on the restored files since (only the
// re-index is then due). None when it does not read whole.
struct MarkText {
    std::string work;
    bool rebuilt = false;
};
constexpr std::string_view kRebuiltLine = "rebuilt\n";

std::optional<MarkText> parseMark(const std::string& text)
{
    const std::size_t length = std::strlen(kWorkPrefix) + 6 + 1; // mkdtemp's six characters and the line break
    if (text.size() < length || !startsWith(text, kWorkPrefix) || text.find('\n') != length - 1)
        return std::nullopt;
    const std::string_view rest = std::string_view(text).substr(length);
    if (!rest.empty() && rest != kRebuiltLine)
        return std::nullopt;
    return MarkText { text.substr(0, length - 1), !rest.empty() };
}

std::string markText(const MarkText& mark)
{
    return mark.work + "\n" + (mark.rebuilt ? std::string(kRebuiltLine) : std::string());
}

// Replaces the mark with `text` in one step (a synced copy renamed over it),
// so that it never reads as cut short. False, with the system's error
// number in `err`, when it could not be.
bool replaceMark(const fs::path& folder, const std::string& text, int& err)
{
    const fs::path mark = folder / kRestoreMark;
    const fs::path temp = folder / (std::string(kRestoreMark) + ".tmp~");
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        err = errno;
        return false;
    }
    bool ok = writeAll(fd, text.data(), text.size(), err);
    if (ok && ::fsync(fd) != 0) {
        err = errno;
        ok = false;
    }
    ::close(fd);
    if (ok && ::rename(temp.c_str(), mark.c_str()) != 0) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    if (!syncFolder(folder)) {
        err = errno;
        return false;
    }
    return true;
}

// Takes away the mark of the swap of `work`, once that swap is undone: the
// folder holds no file of it any more. Only a whole mark of another swap (a
// restore before, whose follow-up has still not run, synced long before this
// swap began) stays; a mark that does not read whole is this swap's, cut
// short while it was being written. False when a mark to take away is
// still there (or its removal could not be synced).
bool dropOwnMark(const fs::path& folder, const fs::path& work)
{
    const fs::path mark = folder / kRestoreMark;
    if (!present(mark))
        return true;
    const auto text = readSmallFile(mark);
    const auto whole = text ? parseMark(*text) : std::nullopt;
    if (whole && whole->work != work.filename().string())
        return true;
    return ::unlink(mark.c_str()) == 0 && syncFolder(folder);
}

// Writes the mark of the swap of `work`, synced with its name, unless a mark
// already waits (that restore's follow-up is still due; this one's is the
// same). False, with the system's error number in `err`, when it cannot be
// written: then there is none of this swap's.
bool writeOwnMark(const fs::path& folder, const fs::path& work, int& err)
{
    const fs::path mark = folder / kRestoreMark;
    const std::string text = work.filename().string() + "\n";
    const int fd = ::open(mark.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno != EEXIST || !isRegularFile(mark)) {
            err = errno;
            return false;
        }
        // An earlier restore's mark: its name stays, but its rebuild, if
        // run, was not run on the files this swap brings.
        const auto earlier = readSmallFile(mark);
        const auto whole = earlier ? parseMark(*earlier) : std::nullopt;
        return !whole || !whole->rebuilt || replaceMark(folder, markText({ whole->work, false }), err);
    }
    bool ok = writeAll(fd, text.data(), text.size(), err);
    if (ok && ::fsync(fd) != 0) {
        err = errno;
        ok = false;
    }
    ::close(fd);
    if (ok && !syncFolder(folder)) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(mark.c_str());
        return false;
    }
    return true;
}

// Puts back what a killed or failed swap had changed, from its journal. A
// journal that does not read whole names nothing for certain: then only the
// files kept aside come back, and nothing is removed. False when not every
// file could be put back (a rename or removal refused, a folder that cannot
// be synced): then the work folder, its journal and the mark must stay, for
// a later call to finish the undo (each step is done once and skipped when
// done, so the undo can be run again at any point). `known` is the journal
// as written, when the swap undone is this process's own.
bool undoSwap(const fs::path& folder, const fs::path& work, const std::vector<JournalEntry>* known = nullptr)
{
    const auto text = known ? std::nullopt : readSmallFile(work / kJournal);
    const auto entries = known ? std::optional(*known) : text ? parseJournal(*text) : std::nullopt;
    bool whole = true;
    if (!entries) {
        for (const std::string& name : entriesOf(work / "old"))
            if (isPlainMemberName(name) && isRegularFile(work / "old" / name)
                && ::rename((work / "old" / name).c_str(), (folder / name).c_str()) != 0)
                whole = false;
    } else {
        for (const JournalEntry& e : *entries) {
            const fs::path target = folder / e.name;
            const fs::path old = work / "old" / e.name;
            if (e.replaces) {
                if (isRegularFile(old) && ::rename(old.c_str(), target.c_str()) != 0)
                    whole = false;
            } else if (!present(work / "new" / e.name) && isRegularFile(target) && ::unlink(target.c_str()) != 0) {
                whole = false; // a file the swap had added
            }
        }
    }
    // Both folders' names must be on disk before the mark goes: a power cut
    // must not bring back a swapped file without the mark that tells of it.
    whole = syncFolder(folder) && whole;
    whole = syncFolder(work / "old") && whole;
    return whole && dropOwnMark(folder, work);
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

// The data folder itself, locked (flock on the folder) while an extraction
// makes its work folder and claims it (its "live" file, locked), and while a
// clean-up decides what is left over. Between those two steps of the former
// the work folder stands unclaimed, and the clean-up of another copy of the
// program would take it for the leftover of a killed restore and remove it
// under the restore. A folder that cannot be locked (a file system without
// locks) is used without.
class FolderLock {
public:
    explicit FolderLock(const fs::path& folder)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) { }
    }
    ~FolderLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

// Descriptors open in this process now.
std::size_t openDescriptors()
{
    std::size_t n = 0;
    std::error_code ec;
    for (fs::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec))
        ++n;
    return ec || n == 0 ? 64 : n; // unknown: a guess that errs on the high side
}

// Room for `more` descriptors beyond those open now (and a few for the work
// itself): the soft limit on open files is raised as far as needed, within
// the hard one, and set back as it was when this goes. ok() is false when
// even the hard limit is too low.
class OpenFileRoom {
public:
    explicit OpenFileRoom(std::size_t more)
    {
        struct rlimit limit { };
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
            return; // unknown: the opens themselves will tell
        const auto needed = static_cast<rlim_t>(openDescriptors() + more + 32);
        if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= needed)
            return;
        if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < needed) {
            ok_ = false;
            return;
        }
        saved_ = limit;
        limit.rlim_cur = needed;
        raised_ = ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
        ok_ = raised_;
    }
    ~OpenFileRoom()
    {
        if (raised_)
            ::setrlimit(RLIMIT_NOFILE, &saved_);
    }
    OpenFileRoom(const OpenFileRoom&) = delete;
    OpenFileRoom& operator=(const OpenFileRoom&) = delete;
    bool ok() const { return ok_; }

private:
    struct rlimit saved_ { };
    bool raised_ = false;
    bool ok_ = true;
};

std::function<bool(const std::string&)>& swapHook()
{
    static std::function<bool(const std::string&)> hook;
    return hook;
}

} // namespace

bool isWorkFileName(const std::string& name)
{
    return startsWith(name, kWorkPrefix) || endsWith(name, ".tmp~") || name == kRestoreMark;
}

RestoreStage restoreStage(const fs::path& folder)
{
    if (!restoreMarkWaits(folder))
        return RestoreStage::none;
    const auto text = readSmallFile(folder / kRestoreMark);
    const auto whole = text ? parseMark(*text) : std::nullopt;
    return whole && whole->rebuilt ? RestoreStage::rebuilt : RestoreStage::restored;
}

Status markRestoreRebuilt(const fs::path& folder)
{
    const auto text = readSmallFile(folder / kRestoreMark);
    const auto whole = text ? parseMark(*text) : std::nullopt;
    if (!whole)
        return Status::failure(Code::WriteFailed, "no whole restore mark in " + folder.string());
    int err = 0;
    if (!replaceMark(folder, markText({ whole->work, true }), err))
        return Status::failure(
            writeErrorCode(err), "cannot rewrite the restore mark in " + folder.string() + ": " + std::strerror(err));
    return Status::success();
}

bool restoreMarkWaits(const fs::path& folder)
{
    struct stat st { };
    if (::lstat((folder / kRestoreMark).c_str(), &st) == 0)
        return true;
    return errno != ENOENT && errno != ENOTDIR;
}

Status clearRestoreMark(const fs::path& folder)
{
    const fs::path mark = folder / kRestoreMark;
    if (::unlink(mark.c_str()) != 0 && errno != ENOENT) {
        const int err = errno;
        return Status::failure(writeErrorCode(err), "cannot remove " + mark.string() + ": " + std::strerror(err));
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    const int err = errno;
    if (fd >= 0)
        ::close(fd);
    if (!synced)
        return Status::failure(Code::WriteFailed, "cannot sync " + folder.string() + ": " + std::strerror(err));
    return Status::success();
}

Undo removeRestoreLeftovers(const fs::path& folder, std::string* keptIn)
{
    Undo undo = Undo::none;
    const FolderLock lock(folder);
    std::error_code ec;
    std::vector<fs::path> leftovers;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (isWorkFileName(e.path().filename().string()) && e.path().filename() != kRestoreMark)
            leftovers.push_back(e.path());
    // Held by a restore or a file replacement still running (in another
    // copy of the program, say): not left over.
    const auto running = [](const fs::path& p) {
        return dbf::File::open(p, dbf::Access::readWrite).status().code() == dbf::Status::Code::locked;
    };
    for (const fs::path& p : leftovers) {
        if (fs::is_directory(p, ec) ? running(p / kLive) : running(p))
            continue;
        if (fs::is_directory(p, ec) && fs::exists(p / kJournal, ec)) {
            if (!undoSwap(folder, p)) {
                // Kept, journal, old files and all, for the next call.
                undo = Undo::unfinished;
                if (keptIn)
                    *keptIn = p.filename().string();
                continue;
            }
            if (undo == Undo::none)
                undo = Undo::done;
        }
        if (fs::is_directory(p, ec))
            removeWorkFolder(p);
        else
            fs::remove_all(p, ec);
    }
    return undo;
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
    const auto fail = [&](Code code, std::string why, std::string culprit = {}, int err = 0) {
        result.written.clear();
        result.status = Status::failure(code, std::move(why));
        result.culprit = std::move(culprit);
        result.systemError = err;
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
            return fail(Code::UnsafeName, "member with a folder or an unsafe name: " + e.member.name, e.member.name);
        if (!seen.insert(lowered(e.member.name)).second)
            return fail(Code::UnsafeName, "member stored twice: " + e.member.name, e.member.name);
        if (!isPlainFileEntry(e))
            return fail(Code::NotAFile, "member that is a link, a folder or a device: " + e.member.name, e.member.name);
        // No file of the data folder can be larger: the tables' formats
        // address their files with 32-bit offsets. A member that states more
        // is not one of them, and inflating it would only fill the disk.
        if (e.member.size > kMaxMemberSize)
            return fail(Code::TooLarge,
                "member " + e.member.name + " states " + std::to_string(e.member.size) + " bytes", e.member.name);
    }
    // What the members state must fit on the folder's disk beside the files
    // they replace (kept until the swap stands), or the restore is refused
    // before it fills the disk. A member can never write more than it
    // states: the reader stops it.
    {
        std::uint64_t stated = 0;
        for (const Entry& e : entries)
            if (!isWorkFileName(e.member.name))
                stated += e.member.size;
        struct statvfs disk { };
        if (::statvfs(folder.c_str(), &disk) == 0
            && stated > static_cast<std::uint64_t>(disk.f_bavail) * static_cast<std::uint64_t>(disk.f_frsize))
            return fail(Code::NoSpace,
                "members state " + std::to_string(stated) + " bytes, more than is free in " + folder.string(), {},
                ENOSPC);
    }
    // A swap that could not be undone before holds old files that must go
    // back first: a restore over it would have them put back over its own.
    if (std::string kept; removeRestoreLeftovers(folder, &kept) == Undo::unfinished) {
        fail(Code::WriteFailed, "an earlier restore could not be undone in " + folder.string(), {}, EIO);
        result.undoPending = true;
        result.keptIn = kept;
        return result;
    }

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
        const std::string name = targetName(e.member.name);
        if (!isWorkFileName(e.member.name) && present(folder / name) && !isRegularFile(folder / name))
            return fail(Code::NameTaken, "not a plain file in the folder: " + (folder / name).string(), name);
    }

    // Every file to be replaced is claimed as a table's open claims it, and
    // held so until the end: one held elsewhere (a table another copy of the
    // program has open) would go on being written after the restore, into a
    // file no longer in the folder, and those changes would be lost.
    // Each claim lives with its open, so the restore holds two descriptors
    // a member at most (the file replaced and the new one): the process is
    // let have that many, whatever the member count, up to what the system
    // allows; beyond it the restore is refused before anything changes.
    // (Declared before the claims: the limit goes back once they are let go.)
    const OpenFileRoom room(2 * entries.size());
    if (!room.ok())
        return fail(Code::TooManyFiles,
            std::to_string(entries.size()) + " members need more open files than the system allows", {}, EMFILE);
    std::vector<dbf::File> claimed;
    for (const Entry& e : entries) {
        const std::string name = targetName(e.member.name);
        if (isWorkFileName(e.member.name) || !isRegularFile(folder / name))
            continue;
        auto claim = dbf::File::open(folder / name, dbf::Access::readWrite);
        int err = claim.ok() ? 0 : errno;
        // A file this program may not write is still replaced (the folder
        // allows it): a shared claim then tells whether another holds it.
        if (!claim.ok() && claim.status().code() != dbf::Status::Code::locked && err != EMFILE && err != ENFILE) {
            claim = dbf::File::open(folder / name, dbf::Access::readOnly);
            err = claim.ok() ? 0 : errno;
        }
        if (claim.ok())
            claimed.push_back(std::move(*claim));
        else if (claim.status().code() == dbf::Status::Code::locked)
            return fail(Code::InUse, claim.status().message(), name);
        else if (err == EMFILE || err == ENFILE)
            return fail(Code::TooManyFiles, claim.status().message(), name, err);
        // Any other failure to open it (no permission to read it either)
        // leaves nobody else a way to hold it through the table engine.
    }

    std::string pattern = (folder / (std::string(kWorkPrefix) + "XXXXXX")).string();
    std::optional<FolderLock> making(std::in_place, folder);
    if (!::mkdtemp(pattern.data()))
        return fail(writeErrorCode(errno), "cannot create a work folder in " + folder.string(), {}, errno);
    const fs::path work = pattern;
    auto live = dbf::File::create(work / kLive);
    making.reset(); // claimed: a clean-up now sees it running
    if (!live.ok()) {
        fs::remove_all(work, ec);
        return fail(Code::WriteFailed, live.status().message());
    }
    struct Staged {
        std::string name; // target name in the folder
        bool replaces = false;
    };
    std::vector<Staged> staged;
    const auto abandon = [&](Code code, std::string why, std::string culprit = {}, int err = 0) {
        claimed.clear(); // their descriptors, for the removal to have some
        fs::remove_all(work, ec);
        return fail(code, std::move(why), std::move(culprit), err);
    };
    if (::mkdir((work / "new").c_str(), 0755) != 0 || ::mkdir((work / "old").c_str(), 0755) != 0) {
        const int err = errno;
        return abandon(writeErrorCode(err), "cannot create a work folder in " + folder.string(), {}, err);
    }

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
        if (fd < 0) {
            const int err = errno;
            return abandon(writeErrorCode(err), "cannot create " + temp.string(), e.member.name, err);
        }
        int err = 0;
        Status s = readEntry(source, e, [&](const char* data, size_t n) { return writeAll(fd, data, n, err); });
        if (s.ok() && ::fsync(fd) != 0) {
            err = errno;
            s = Status::failure(Code::WriteFailed, "cannot sync " + name);
        }
        ::close(fd);
        if (!s.ok()) {
            const Code code = s.code() == Code::WriteFailed && err != 0 ? writeErrorCode(err) : s.code();
            return abandon(code, s.message(), e.member.name, err);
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
    if (!syncFolder(work / "new")) {
        const int err = errno;
        return abandon(writeErrorCode(err), "cannot sync " + (work / "new").string(), {}, err);
    }
    // The new files are claimed too (a rename keeps the claim): nobody opens
    // one once it is in place until every member is, for a later member's
    // failure would take it out again.
    for (const Staged& st : staged) {
        auto claim = dbf::File::open(work / "new" / st.name, dbf::Access::readWrite);
        if (!claim.ok()) {
            const int err = errno;
            return abandon(err != 0 ? writeErrorCode(err) : Code::WriteFailed, claim.status().message(), {}, err);
        }
        claimed.push_back(std::move(*claim));
    }

    // Every member is on disk: journal the swap, then rename them in.
    std::vector<JournalEntry> journal;
    for (const Staged& s : staged)
        journal.push_back({ s.name, s.replaces });
    {
        const std::string text = journalText(journal);
        const int fd = ::open((work / kJournal).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        int err = 0;
        const bool ok = fd >= 0 && writeAll(fd, text.data(), text.size(), err) && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!ok) {
            err = err ? err : errno;
            return abandon(writeErrorCode(err), "cannot write the restore journal", {}, err);
        }
        // The work folder's own name must be on disk before any member is:
        // it is what the undo after a power cut starts from.
        if (!syncFolder(work) || !syncFolder(folder)) {
            err = errno;
            return abandon(writeErrorCode(err), "cannot sync " + folder.string(), {}, err);
        }
        // So must the mark that the restored files await their follow-up:
        // once any member is in, nothing but an undo of this swap removes it.
        if (!writeOwnMark(folder, work, err))
            return abandon(writeErrorCode(err), "cannot write the restore mark", {}, err);
    }
    const auto giveUp = [&](int err, const std::string& name) {
        if (undoSwap(folder, work, &journal)) {
            removeWorkFolder(work);
            return fail(
                writeErrorCode(err), "cannot put " + (name.empty() ? "the members" : name) + " in place", name, err);
        }
        // Not every file could be put back (a disk that refuses every write
        // now): the work folder with its journal and the old files stays,
        // and so does the mark, so that the next clean-up (the next open of
        // the tables, or start) finishes the undo; the caller tells it.
        fail(writeErrorCode(err), "cannot put " + name + " in place, nor undo the swap", name, err);
        result.undoPending = true;
        result.keptIn = work.filename().string();
        return result;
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
    if (!syncFolder(work / "old"))
        return giveUp(errno, {});
    for (const Staged& s : staged) {
        errno = EIO;
        if ((swapHook() && !swapHook()(s.name))
            || ::rename((work / "new" / s.name).c_str(), (folder / s.name).c_str()) != 0)
            return giveUp(errno, s.name);
        result.written.push_back(s.name);
    }
    // Every rename stands once both of its folders are synced; only then may
    // the journal go, and its removal, synced, is what makes the restore
    // stand: until then a power cut has the next clean-up undo it. A sync
    // that fails on the way undoes the restore now instead of reporting as
    // done what may not survive.
    if (!syncFolder(folder) || !syncFolder(work / "new"))
        return giveUp(errno, {});
    if (::unlink((work / kJournal).c_str()) != 0 || !syncFolder(work)) {
        const int err = errno;
        // Whether the removal reached the disk is unknown: the journal is
        // written again where it can be, for a later clean-up's sake.
        if (!present(work / kJournal)) {
            const std::string text = journalText(journal);
            const int fd = ::open((work / kJournal).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            int ignored = 0;
            if (fd >= 0 && writeAll(fd, text.data(), text.size(), ignored) && ::fsync(fd) == 0)
                // Best effort for a later clean-up: the failure said is the removal's.
                (void)syncFolder(work);
            if (fd >= 0)
                ::close(fd);
        }
        return giveUp(err, {});
    }
    removeWorkFolder(work);
    return result;
}

void TEST_setSwapHook(std::function<bool(const std::string& name)> hook) { swapHook() = std::move(hook); }

} // namespace kzip
