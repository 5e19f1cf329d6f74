#include "platform/zip/archive.h"

#include "platform/zip/reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <set>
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
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        return false;
    if (name.find(':') != std::string::npos || name.find('\0') != std::string::npos)
        return false;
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
// swapped in, listing the target names one per line.
constexpr const char* kJournal = "swapping";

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

// Names of the plain files of a folder.
std::vector<std::string> filesOf(const fs::path& folder)
{
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file(ec))
            out.push_back(e.path().filename().string());
    return out;
}

// Puts back what a killed swap had changed, from its journal.
void undoSwap(const fs::path& folder, const fs::path& work)
{
    std::ifstream journal(work / kJournal);
    std::string name;
    while (std::getline(journal, name)) {
        if (!isPlainMemberName(name))
            continue;
        const fs::path target = folder / name;
        const fs::path old = work / "old" / name;
        std::error_code ec;
        if (fs::exists(old, ec))
            ::rename(old.c_str(), target.c_str());
        else if (!fs::exists(work / "new" / name, ec))
            ::unlink(target.c_str()); // a file the swap had added
    }
    syncFolder(folder);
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
        fs::remove_all(p, ec);
    }
}

Status listArchive(const fs::path& archive, std::vector<Member>& members)
{
    members.clear();
    FileSource source(archive);
    if (!source.ok())
        return Status::failure(Code::CannotOpen, "cannot open " + archive.string());
    std::vector<Entry> entries;
    Status s = readDirectory(source, entries);
    if (!s) {
        s.message += ": " + archive.string();
        return s;
    }
    members.reserve(entries.size());
    for (Entry& e : entries)
        members.push_back(std::move(e.member));
    return s;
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
    std::vector<Entry> entries;
    if (Status s = readDirectory(source, entries); !s) {
        result.status = s;
        return result;
    }
    std::set<std::string> seen;
    for (const Entry& e : entries) {
        if (!isPlainMemberName(e.member.name))
            return fail(Code::UnsafeName, "member with a folder or an unsafe name: " + e.member.name);
        if (!seen.insert(lowered(e.member.name)).second)
            return fail(Code::UnsafeName, "member stored twice: " + e.member.name);
    }

    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return fail(Code::WriteFailed, "no folder " + folder.string());
    removeRestoreLeftovers(folder);

    // Each member replaces the folder's file of the same name in any case.
    std::vector<std::string> present = filesOf(folder);
    const auto targetName = [&](const std::string& member) {
        for (const std::string& p : present)
            if (lowered(p) == lowered(member))
                return p;
        return member;
    };

    std::string pattern = (folder / (std::string(kWorkPrefix) + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        return fail(writeErrorCode(errno), "cannot create a work folder in " + folder.string());
    const fs::path work = pattern;
    struct Staged {
        std::string name; // target name in the folder
        std::tm modified;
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
        if (s && ::fsync(fd) != 0) {
            err = errno;
            s = Status::failure(Code::WriteFailed, "cannot sync " + name);
        }
        ::close(fd);
        if (!s) {
            if (s.code == Code::WriteFailed && err != 0)
                s.code = writeErrorCode(err);
            return abandon(s.code, s.message);
        }
        staged.push_back({ name, e.member.modified, fs::exists(folder / name, ec) });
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
        const fs::path journal = work / kJournal;
        const int fd = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        std::string text;
        for (const Staged& s : staged)
            text += s.name + "\n";
        int err = 0;
        const bool ok = fd >= 0 && writeAll(fd, text.data(), text.size(), err) && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!ok)
            return abandon(writeErrorCode(err ? err : errno), "cannot write the restore journal");
        syncFolder(work);
    }
    for (const Staged& s : staged) {
        const fs::path target = folder / s.name;
        const fs::path old = work / "old" / s.name;
        // The old file is kept by a second link, so the target never goes
        // missing; where links are not allowed it is moved aside instead.
        bool ok = !s.replaces || ::link(target.c_str(), old.c_str()) == 0 || ::rename(target.c_str(), old.c_str()) == 0;
        const int err = errno;
        ok = ok && ::rename((work / "new" / s.name).c_str(), target.c_str()) == 0;
        if (!ok) {
            const int renameErr = errno;
            undoSwap(folder, work);
            fs::remove_all(work, ec);
            return fail(writeErrorCode(renameErr ? renameErr : err), "cannot put " + s.name + " in place");
        }
        result.written.push_back(s.name);
    }
    syncFolder(folder);
    fs::remove_all(work, ec);
    return result;
}

} // namespace kzip
