#include "platform/zip/archive.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <minizip/unzip.h>
#include <minizip/zip.h>

namespace fs = std::filesystem;

namespace kzip {

namespace {

constexpr size_t kChunk = 64 * 1024;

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
    struct stat st {};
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

struct UnzCloser {
    void operator()(void* u) const
    {
        if (u)
            unzClose(static_cast<unzFile>(u));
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
    return true;
}

CreateResult createArchive(const fs::path& archive, const std::vector<fs::path>& files, int level,
                           const Progress& progress)
{
    CreateResult result;
    const fs::path temp = archive.string() + ".tmp~";
    std::unique_ptr<void, ZipCloser> zf(zipOpen64(temp.c_str(), APPEND_STATUS_CREATE));
    if (!zf) {
        result.status = Status::failure("cannot create " + archive.string());
        return result;
    }

    std::vector<char> buf(kChunk);
    int ordinal = 0;
    for (const fs::path& file : files) {
        ++ordinal;
        const std::string name = file.filename().string();
        if (progress)
            progress(ordinal, name);
        if (sameFile(archive, file) || sameFile(temp, file))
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
            result.status = Status::failure("cannot write " + name + " into " + archive.string());
            return result;
        }
    }
    if (zipClose(zf.release(), nullptr) != ZIP_OK) {
        ::unlink(temp.c_str());
        result.status = Status::failure("cannot finish " + archive.string());
        return result;
    }
    if (!syncFile(temp) || ::rename(temp.c_str(), archive.c_str()) != 0) {
        ::unlink(temp.c_str());
        result.status = Status::failure("cannot write " + archive.string());
        return result;
    }
    syncFolder(archive.parent_path().empty() ? fs::path(".") : archive.parent_path());
    return result;
}

Status listArchive(const fs::path& archive, std::vector<Member>& members)
{
    members.clear();
    std::unique_ptr<void, UnzCloser> uf(unzOpen64(archive.c_str()));
    if (!uf)
        return Status::failure("not a zip archive: " + archive.string());
    int rc = unzGoToFirstFile(uf.get());
    while (rc == UNZ_OK) {
        unz_file_info64 info {};
        char name[1024];
        if (unzGetCurrentFileInfo64(uf.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            return Status::failure("damaged zip directory: " + archive.string());
        Member m;
        m.name = name;
        m.size = info.uncompressed_size;
        m.modified.tm_sec = static_cast<int>(info.tmu_date.tm_sec);
        m.modified.tm_min = static_cast<int>(info.tmu_date.tm_min);
        m.modified.tm_hour = static_cast<int>(info.tmu_date.tm_hour);
        m.modified.tm_mday = static_cast<int>(info.tmu_date.tm_mday);
        m.modified.tm_mon = static_cast<int>(info.tmu_date.tm_mon);
        m.modified.tm_year = static_cast<int>(info.tmu_date.tm_year) - 1900;
        members.push_back(std::move(m));
        rc = unzGoToNextFile(uf.get());
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE)
        return Status::failure("damaged zip directory: " + archive.string());
    return Status::success();
}

ExtractResult extractArchive(const fs::path& archive, const fs::path& folder, const Progress& progress)
{
    ExtractResult result;
    std::vector<Member> members;
    if (Status s = listArchive(archive, members); !s) {
        result.status = s;
        return result;
    }
    for (const Member& m : members)
        if (!isPlainMemberName(m.name)) {
            result.status = Status::failure("member with a folder or an unsafe name: " + m.name);
            return result;
        }

    std::unique_ptr<void, UnzCloser> uf(unzOpen64(archive.c_str()));
    if (!uf) {
        result.status = Status::failure("cannot open " + archive.string());
        return result;
    }

    struct Staged {
        fs::path temp;
        fs::path target;
        std::tm modified;
        std::string name;
    };
    std::vector<Staged> staged;
    const auto discard = [&] {
        for (const Staged& s : staged)
            ::unlink(s.temp.c_str());
    };

    std::vector<char> buf(kChunk);
    int ordinal = 0;
    for (int rc = unzGoToFirstFile(uf.get()); rc == UNZ_OK; rc = unzGoToNextFile(uf.get())) {
        const Member& m = members[static_cast<size_t>(ordinal)];
        ++ordinal;
        if (unzOpenCurrentFile(uf.get()) != UNZ_OK) {
            discard();
            result.status = Status::failure("cannot read " + m.name);
            return result;
        }
        const fs::path target = folder / m.name;
        const fs::path temp = folder / (m.name + ".tmp~");
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        bool readOk = true;
        bool writeOk = fd >= 0;
        int n;
        while ((n = unzReadCurrentFile(uf.get(), buf.data(), static_cast<unsigned>(buf.size()))) > 0)
            if (writeOk)
                writeOk = ::write(fd, buf.data(), static_cast<size_t>(n)) == n;
        if (n < 0)
            readOk = false;
        // A CRC mismatch shows when the member is closed.
        if (unzCloseCurrentFile(uf.get()) != UNZ_OK)
            readOk = false;
        if (fd >= 0) {
            writeOk = writeOk && ::fsync(fd) == 0;
            ::close(fd);
        }
        if (!readOk) {
            if (fd >= 0)
                ::unlink(temp.c_str());
            discard();
            result.status = Status::failure("damaged member " + m.name);
            return result;
        }
        if (!writeOk) {
            if (fd >= 0)
                ::unlink(temp.c_str());
            result.skipped.push_back(m.name);
            continue;
        }
        staged.push_back({ temp, target, m.modified, m.name });
    }

    // Every member was read whole: swap them in.
    for (size_t i = 0; i < staged.size(); ++i) {
        Staged& s = staged[i];
        std::tm t = s.modified;
        t.tm_isdst = -1;
        const std::time_t when = std::mktime(&t);
        if (when != static_cast<std::time_t>(-1)) {
            struct utimbuf times { when, when };
            ::utime(s.temp.c_str(), &times);
        }
        if (::rename(s.temp.c_str(), s.target.c_str()) != 0) {
            ::unlink(s.temp.c_str());
            result.skipped.push_back(s.name);
            continue;
        }
        result.written.push_back(s.name);
        if (progress)
            progress(static_cast<int>(i + 1), s.name);
    }
    syncFolder(folder);
    return result;
}

} // namespace kzip
