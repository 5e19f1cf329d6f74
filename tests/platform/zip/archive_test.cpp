// Zip archives: round trips, the archive never inside itself, unreadable
// files left out, damaged or foreign archives changing nothing, member
// names that would escape the destination folder refused, and restores that
// replace every member or none.
#include "lock_holder.h"
#include "platform/dbf/fileio.h"
#include "platform/zip/archive.h"
#include "power_cut.h"
#include "table_holders.h"
#include "test_support.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <minizip/zip.h>
#include <sched.h>
#include <sstream>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>
#include <zlib.h>

namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& p, const std::string& data) { std::ofstream(p, std::ios::binary) << data; }

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> names(const std::vector<kzip::Member>& members)
{
    std::vector<std::string> out;
    for (const auto& m : members)
        out.push_back(m.name);
    return out;
}

class ArchiveTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    fs::path data = dir / "datos";
    fs::path zips = dir / "zip";
    ArchiveTest()
    {
        fs::create_directories(data);
        fs::create_directories(zips);
        writeFile(data / "libros.dbf", std::string(5000, 'L') + "\x1A");
        writeFile(data / "libros.fpt", std::string("memo \xF1\xE1\r\n", 9));
        writeFile(data / "vacio.cdx", "");
        // A fixed modification time, to see it come back.
        std::tm t {};
        t.tm_year = 2012 - 1900;
        t.tm_mon = 9;
        t.tm_mday = 3;
        t.tm_hour = 10;
        t.tm_min = 20;
        t.tm_sec = 30;
        t.tm_isdst = -1;
        const std::time_t when = std::mktime(&t);
        struct utimbuf times {
            when, when
        };
        ::utime((data / "libros.dbf").c_str(), &times);
    }
    std::vector<fs::path> dataFiles() const { return { data / "libros.dbf", data / "libros.fpt", data / "vacio.cdx" }; }
};

TEST_F(ArchiveTest, RoundTripKeepsNamesContentsAndTimes)
{
    std::vector<std::string> seen;
    const auto created = kzip::createArchive(zips / "20121003.ZIP", dataFiles(), 9,
        [&](int n, const std::string& name) { seen.push_back(std::to_string(n) + ":" + name); });
    ASSERT_TRUE(created.status.ok()) << created.status.message();
    EXPECT_EQ(seen, (std::vector<std::string> { "1:libros.dbf", "2:libros.fpt", "3:vacio.cdx" }));

    const auto listed = kzip::listArchive(zips / "20121003.ZIP");
    ASSERT_TRUE(listed.ok());
    const std::vector<kzip::Member>& members = *listed;
    EXPECT_EQ(names(members), (std::vector<std::string> { "libros.dbf", "libros.fpt", "vacio.cdx" }));
    EXPECT_EQ(members[0].size, 5001u);
    EXPECT_EQ(members[0].modified.tm_year, 112);
    EXPECT_EQ(members[0].modified.tm_mon, 9);
    EXPECT_EQ(members[0].modified.tm_mday, 3);
    EXPECT_EQ(members[0].modified.tm_hour, 10);
    EXPECT_EQ(members[0].modified.tm_min, 20);
    // Deflated: far smaller than the repetitive table.
    EXPECT_LT(fs::file_size(zips / "20121003.ZIP"), 1000u);

    const fs::path restored = dir / "restored";
    fs::create_directories(restored);
    writeFile(restored / "otro.txt", "queda");
    writeFile(restored / "libros.dbf", "viejo");
    const auto extracted = kzip::extractArchive(zips / "20121003.ZIP", restored);
    ASSERT_TRUE(extracted.status.ok()) << extracted.status.message();
    EXPECT_EQ(readFile(restored / "libros.dbf"), readFile(data / "libros.dbf"));
    EXPECT_EQ(readFile(restored / "libros.fpt"), readFile(data / "libros.fpt"));
    EXPECT_EQ(readFile(restored / "otro.txt"), "queda");
    EXPECT_EQ(fs::last_write_time(restored / "libros.dbf"), fs::last_write_time(data / "libros.dbf"));
    EXPECT_FALSE(fs::exists(restored / "libros.dbf.tmp~"));
}

TEST_F(ArchiveTest, ArchiveInsideTheFolderIsNotAddedToItselfAndReplacingWorks)
{
    const fs::path inside = data / "copia.zip";
    writeFile(inside, "old archive");
    auto files = dataFiles();
    files.push_back(inside);
    ASSERT_TRUE(kzip::createArchive(inside, files).status.ok());
    const auto listed = kzip::listArchive(inside);
    ASSERT_TRUE(listed.ok());
    const std::vector<kzip::Member>& members = *listed;
    EXPECT_EQ(names(members), (std::vector<std::string> { "libros.dbf", "libros.fpt", "vacio.cdx" }));
}

TEST_F(ArchiveTest, UnreadableFileIsLeftOut)
{
    auto files = dataFiles();
    files.insert(files.begin() + 1, data / "desaparecido.dbf");
    const auto created = kzip::createArchive(zips / "a.zip", files);
    ASSERT_TRUE(created.status.ok());
    ASSERT_EQ(created.skipped.size(), 1u);
    const auto listed = kzip::listArchive(zips / "a.zip");
    ASSERT_TRUE(listed.ok());
    const std::vector<kzip::Member>& members = *listed;
    EXPECT_EQ(members.size(), 3u);
}

TEST_F(ArchiveTest, CannotCreateInAMissingFolder)
{
    const auto created = kzip::createArchive(dir / "no" / "such" / "a.zip", dataFiles());
    EXPECT_FALSE(created.status.ok());
}

TEST_F(ArchiveTest, ForeignOrDamagedArchiveChangesNothing)
{
    writeFile(zips / "not.zip", "this is not a zip file at all");
    EXPECT_FALSE(kzip::listArchive(zips / "not.zip").ok());
    EXPECT_FALSE(kzip::extractArchive(zips / "not.zip", data).status.ok());
    EXPECT_FALSE(kzip::extractArchive(zips / "missing.zip", data).status.ok());

    // Damage the compressed bytes of the first member: its CRC no longer matches.
    ASSERT_TRUE(kzip::createArchive(zips / "b.zip", dataFiles(), 0).status.ok());
    std::string bytes = readFile(zips / "b.zip");
    bytes[30 + 10 + 100] ^= 0x55; // inside the stored data of libros.dbf
    writeFile(zips / "b.zip", bytes);
    const fs::path target = dir / "target";
    fs::create_directories(target);
    writeFile(target / "libros.fpt", "keep me");
    const auto extracted = kzip::extractArchive(zips / "b.zip", target);
    EXPECT_FALSE(extracted.status.ok());
    EXPECT_EQ(readFile(target / "libros.fpt"), "keep me");
    EXPECT_FALSE(fs::exists(target / "libros.dbf"));
    for (const auto& e : fs::directory_iterator(target))
        EXPECT_EQ(e.path().filename(), "libros.fpt");
}

TEST_F(ArchiveTest, MemberNamesThatEscapeTheFolderAreRefused)
{
    const fs::path evil = zips / "evil.zip";
    zipFile zf = zipOpen64(evil.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    for (const char* name : { "libros.dbf", "../fuera.txt" }) {
        zip_fileinfo info {};
        ASSERT_EQ(zipOpenNewFileInZip(zf, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9), ZIP_OK);
        zipWriteInFileInZip(zf, "x", 1);
        zipCloseFileInZip(zf);
    }
    zipClose(zf, nullptr);

    const fs::path target = dir / "target";
    fs::create_directories(target);
    EXPECT_FALSE(kzip::extractArchive(evil, target).status.ok());
    EXPECT_FALSE(fs::exists(dir / "fuera.txt"));
    EXPECT_TRUE(fs::is_empty(target));
}

TEST(MemberNames, OnlyPlainFileNames)
{
    for (const char* ok : { "libros.dbf", "20121003.ZIP", "a b.txt" })
        EXPECT_TRUE(kzip::isPlainMemberName(ok)) << ok;
    for (const char* bad :
        { "", ".", "..", "../x", "a/b", "a\\b", "/etc/passwd", "C:x", "x\nlibros.dbf", "a\tb", "a\rb", "a\x7f" })
        EXPECT_FALSE(kzip::isPlainMemberName(bad)) << bad;
}

} // namespace

// Restores must be all or nothing: the faults below each left a data folder
// half replaced, or read past a buffer, before extraction staged its members
// apart and checked every size the archive states.
namespace {

// Little-endian writers for archives built byte by byte.
void put16(std::string& s, unsigned v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, std::uint32_t v)
{
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}
void put64(std::string& s, std::uint64_t v)
{
    put32(s, static_cast<std::uint32_t>(v));
    put32(s, static_cast<std::uint32_t>(v >> 32));
}

// One stored member written the way a zip64 writer writes a member of 4 GiB
// and more: 0xFFFFFFFF in every size and offset field, the real values in
// zip64 extra fields, and a zip64 end record.
std::string zip64Archive(const std::string& name, const std::string& data)
{
    const std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    std::string z;
    put32(z, 0x04034b50);
    put16(z, 45);
    put16(z, 0);
    put16(z, 0); // stored
    put16(z, 0);
    put16(z, 0x21);
    put32(z, crc);
    put32(z, 0xFFFFFFFF);
    put32(z, 0xFFFFFFFF);
    put16(z, static_cast<unsigned>(name.size()));
    put16(z, 20);
    z += name;
    put16(z, 1);
    put16(z, 16);
    put64(z, data.size());
    put64(z, data.size());
    z += data;
    const std::uint64_t cdOffset = z.size();
    put32(z, 0x02014b50);
    put16(z, 45);
    put16(z, 45);
    put16(z, 0);
    put16(z, 0);
    put16(z, 0);
    put16(z, 0x21);
    put32(z, crc);
    put32(z, 0xFFFFFFFF);
    put32(z, 0xFFFFFFFF);
    put16(z, static_cast<unsigned>(name.size()));
    put16(z, 28);
    put16(z, 0);
    put16(z, 0);
    put16(z, 0);
    put32(z, 0);
    put32(z, 0xFFFFFFFF);
    z += name;
    put16(z, 1);
    put16(z, 24);
    put64(z, data.size());
    put64(z, data.size());
    put64(z, 0);
    const std::uint64_t cdSize = z.size() - cdOffset;
    const std::uint64_t end64 = z.size();
    put32(z, 0x06064b50);
    put64(z, 44);
    put16(z, 45);
    put16(z, 45);
    put32(z, 0);
    put32(z, 0);
    put64(z, 1);
    put64(z, 1);
    put64(z, cdSize);
    put64(z, cdOffset);
    put32(z, 0x07064b50);
    put32(z, 0);
    put64(z, end64);
    put32(z, 1);
    put32(z, 0x06054b50);
    put16(z, 0);
    put16(z, 0);
    put16(z, 0xFFFF);
    put16(z, 0xFFFF);
    put32(z, 0xFFFFFFFF);
    put32(z, 0xFFFFFFFF);
    put16(z, 0);
    return z;
}

// Writes an archive of the given members with minizip.
void writeZip(const fs::path& archive, const std::vector<std::pair<std::string, std::string>>& members)
{
    zipFile zf = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    for (const auto& [name, data] : members) {
        zip_fileinfo info {};
        ASSERT_EQ(zipOpenNewFileInZip(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9), ZIP_OK);
        zipWriteInFileInZip(zf, data.data(), static_cast<unsigned>(data.size()));
        zipCloseFileInZip(zf);
    }
    zipClose(zf, nullptr);
}

std::map<std::string, std::string> folderContents(const fs::path& folder)
{
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out[e.path().filename().string()] = e.is_regular_file() ? readFile(e.path()) : std::string("<dir>");
    return out;
}

class RestoreTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    fs::path target = dir / "datos";
    fs::path archive = dir / "copia.zip";
    RestoreTest()
    {
        fs::create_directories(target);
        writeFile(target / "libros.dbf", "old table");
        writeFile(target / "libros.fpt", "old memos");
        writeFile(target / "otro.txt", "stays");
    }
};

// A full disk is met with a file-size limit in a child process: the limit
// lets the small members through and stops the large one part way.
TEST_F(RestoreTest, AMemberThatCannotBeWrittenReplacesNothing)
{
    writeZip(archive,
        { { "libros.fpt", "new memos" }, { "libros.dbf", std::string(64 * 1024, 'N') },
            { "libros.cdx", "new index" } });
    const auto before = folderContents(target);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {
            16 * 1024, 16 * 1024
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const auto result = kzip::extractArchive(archive, target);
        ::_exit(result.status.ok() ? 100 : static_cast<int>(result.status.code()));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(kzip::Code::NoSpace));
    EXPECT_EQ(folderContents(target), before);

    // Without the limit the same archive goes in whole.
    const auto result = kzip::extractArchive(archive, target);
    ASSERT_TRUE(result.status.ok()) << result.status.message();
    EXPECT_EQ(readFile(target / "libros.fpt"), "new memos");
    EXPECT_EQ(readFile(target / "libros.cdx"), "new index");
    EXPECT_EQ(readFile(target / "otro.txt"), "stays");
}

TEST_F(RestoreTest, LongNamesAreListedWhole)
{
    for (const size_t length : { 1023u, 1024u, 3000u }) {
        const std::string name = std::string(length - 4, 'n') + ".dbf";
        writeZip(archive, { { name, "x" }, { "libros.dbf", "y" } });
        const auto listed = kzip::listArchive(archive);
        ASSERT_TRUE(listed.ok()) << length;
        const std::vector<kzip::Member>& members = *listed;
        ASSERT_EQ(members.size(), 2u);
        EXPECT_EQ(members[0].name, name);
        EXPECT_EQ(members[1].name, "libros.dbf");
    }
}

TEST_F(RestoreTest, MembersNamedLikeWorkFilesCannotOverwriteTables)
{
    writeZip(archive, { { "libros.dbf", "new table" }, { "libros.dbf.tmp~", "stray" } });
    const auto result = kzip::extractArchive(archive, target);
    ASSERT_TRUE(result.status.ok()) << result.status.message();
    EXPECT_EQ(readFile(target / "libros.dbf"), "new table");
    EXPECT_FALSE(fs::exists(target / "libros.dbf.tmp~"));
    EXPECT_EQ(result.skipped, std::vector<std::string> { "libros.dbf.tmp~" });

    // A member taking the work folders' name or the mark's, or one stored
    // twice, is refused.
    for (const auto& members :
        std::vector<std::vector<std::pair<std::string, std::string>>> { { { ".kestrova-restore-AAAAAA", "x" } },
            { { ".kestrova-restored", "x" } }, { { "libros.dbf", "a" }, { "LIBROS.DBF", "b" } } }) {
        writeZip(archive, members);
        const auto refused = kzip::extractArchive(archive, target);
        EXPECT_FALSE(refused.status.ok());
        EXPECT_EQ(refused.status.code(), kzip::Code::UnsafeName);
        EXPECT_EQ(readFile(target / "libros.dbf"), "new table");
    }
}

TEST_F(RestoreTest, AMemberReplacesTheFileOfTheSameNameInAnyCase)
{
    writeZip(archive, { { "LIBROS.DBF", "from windows" } });
    ASSERT_TRUE(kzip::extractArchive(archive, target).status.ok());
    EXPECT_EQ(readFile(target / "libros.dbf"), "from windows");
    EXPECT_FALSE(fs::exists(target / "LIBROS.DBF"));

    // Both spellings in the folder: the exact one is replaced, whichever
    // the folder lists first.
    writeFile(target / "LIBROS.DBF", "upper");
    for (const char* member : { "libros.dbf", "LIBROS.DBF" }) {
        writeZip(archive, { { member, std::string("new ") + member } });
        ASSERT_TRUE(kzip::extractArchive(archive, target).status.ok());
        EXPECT_EQ(readFile(target / member), std::string("new ") + member);
    }
    EXPECT_EQ(readFile(target / "libros.dbf"), "new libros.dbf");
}

// Runs the extraction of `archive` into `target` in a child process that is
// killed just before the member `at` is swapped in.
void extractKilledAt(const fs::path& archive, const fs::path& target, const std::string& at)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        kzip::TEST_setSwapHook([&](const std::string& name) {
            if (name == at)
                ::raise(SIGKILL);
            return true;
        });
        (void)kzip::extractArchive(archive, target);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
}

TEST_F(RestoreTest, LeftoversOfAKilledRestoreAreUndoneAndRemoved)
{
    // Killed while swapping: libros.dbf already replaced, libros.cdx added,
    // libros.fpt not yet done.
    writeZip(archive, { { "libros.dbf", "new table" }, { "libros.cdx", "new index" }, { "libros.fpt", "new memos" } });
    const auto before = folderContents(target);
    extractKilledAt(archive, target, "libros.fpt");
    EXPECT_EQ(readFile(target / "libros.dbf"), "new table");
    EXPECT_EQ(readFile(target / "libros.cdx"), "new index");
    // And a temporary file an older program left.
    writeFile(target / "libros.dbf.tmp~", "stale");

    kzip::removeRestoreLeftovers(target);
    EXPECT_EQ(folderContents(target), before);

    // A work folder without a journal (killed while staging) is just removed.
    fs::create_directories(target / ".kestrova-restore-st4g3d" / "new");
    writeZip(archive, { { "libros.dbf", "new table" } });
    ASSERT_TRUE(kzip::extractArchive(archive, target).status.ok());
    EXPECT_FALSE(fs::exists(target / ".kestrova-restore-st4g3d"));
    EXPECT_EQ(readFile(target / "libros.dbf"), "new table");
}

// The mark that a restore's follow-up (rebuild, re-index) is due stands
// exactly when the restored files do: a finished restore leaves it until it
// is cleared, a swap refused or killed half way and undone takes its own
// away, and a mark of an earlier restore whose follow-up never ran stays
// whatever this one does. Backups leave it out.
TEST_F(RestoreTest, TheMarkStandsExactlyWhileRestoredFilesAwaitTheirFollowUp)
{
    writeZip(archive, { { "libros.dbf", "new table" }, { "libros.cdx", "new index" }, { "libros.fpt", "new memos" } });
    const fs::path mark = target / ".kestrova-restored";
    struct Case {
        const char* what;
        bool earlierMark;
        std::function<void()> restore;
        bool restored;
    };
    const auto refusedAt = [&](const std::string& at) {
        return [&, at] {
            kzip::TEST_setSwapHook([at](const std::string& name) { return name != at; });
            EXPECT_FALSE(kzip::extractArchive(archive, target).status.ok());
            kzip::TEST_setSwapHook({});
        };
    };
    const auto killedAt = [&](const std::string& at) {
        return [&, at] {
            extractKilledAt(archive, target, at);
            EXPECT_TRUE(kzip::restoreMarkWaits(target)); // libros.dbf is in already
            kzip::removeRestoreLeftovers(target);
        };
    };
    const auto finished = [&] { ASSERT_TRUE(kzip::extractArchive(archive, target).status.ok()); };
    const Case cases[] = {
        { "finished", false, finished, true },
        { "the last swap refused", false, refusedAt("libros.fpt"), false },
        { "killed before the last swap, then undone", false, killedAt("libros.fpt"), false },
        { "finished over an earlier mark", true, finished, true },
        { "refused over an earlier mark", true, refusedAt("libros.fpt"), false },
        { "killed over an earlier mark, then undone", true, killedAt("libros.fpt"), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(target / "libros.dbf", "old table");
        writeFile(target / "libros.fpt", "old memos");
        fs::remove(target / "libros.cdx");
        fs::remove(mark);
        if (c.earlierMark)
            writeFile(mark, ".kestrova-restore-Earl13\n");
        ASSERT_EQ(kzip::restoreMarkWaits(target), c.earlierMark);
        c.restore();
        EXPECT_EQ(readFile(target / "libros.dbf"), c.restored ? "new table" : "old table");
        EXPECT_EQ(kzip::restoreMarkWaits(target), c.restored || c.earlierMark);
        if (c.earlierMark) {
            EXPECT_EQ(readFile(mark), ".kestrova-restore-Earl13\n");
        }
        // The next open or restore takes it for no leftover, nor a backup for data.
        kzip::removeRestoreLeftovers(target);
        EXPECT_EQ(kzip::restoreMarkWaits(target), c.restored || c.earlierMark);
        EXPECT_TRUE(kzip::isWorkFileName(".kestrova-restored"));
    }
    ASSERT_TRUE(kzip::clearRestoreMark(target).ok());
    EXPECT_FALSE(kzip::restoreMarkWaits(target));
    EXPECT_FALSE(fs::exists(mark));
}

// A disk that refuses every call from the rename that swaps a member in
// (full, or failing): the undo cannot put the files back either. The folder
// then holds files of two backups, and the restore says so; the work
// folder with the old files and the mark stay, so that the next clean-up
// puts the old files back, and no restore starts over it until then.
TEST_F(RestoreTest, AnUndoTheDiskRefusesIsKeptForTheNextCleanUp)
{
    writeZip(archive, { { "libros.cdx", "new index" }, { "libros.fpt", "new memos" }, { "libros.dbf", "new table" } });
    const auto before = folderContents(target);
    kzip::TEST_setSwapHook([&](const std::string& name) {
        if (name == "libros.dbf")
            testsupport::PowerCut::start(target, 1); // every call from here on fails
        return true;
    });
    const auto result = kzip::extractArchive(archive, target);
    testsupport::PowerCut::stop();
    kzip::TEST_setSwapHook({});
    EXPECT_FALSE(result.status.ok());
    EXPECT_EQ(result.culprit, "libros.dbf");
    ASSERT_TRUE(result.undoPending);
    // Mixed, as the result says: the index and memos are the archive's.
    EXPECT_EQ(readFile(target / "libros.cdx"), "new index");
    EXPECT_EQ(readFile(target / "libros.dbf"), "old table");
    ASSERT_FALSE(result.keptIn.empty());
    EXPECT_EQ(readFile(target / result.keptIn / "old" / "libros.fpt"), "old memos");
    EXPECT_TRUE(kzip::restoreMarkWaits(target));

    // No restore goes over it while the disk still refuses.
    testsupport::PowerCut::start(target, 1);
    const auto refused = kzip::extractArchive(archive, target);
    std::string kept;
    const kzip::Undo stillRefused = kzip::removeRestoreLeftovers(target, &kept);
    testsupport::PowerCut::stop();
    EXPECT_FALSE(refused.status.ok());
    EXPECT_TRUE(refused.undoPending);
    EXPECT_EQ(refused.keptIn, result.keptIn);
    EXPECT_EQ(stillRefused, kzip::Undo::unfinished);
    EXPECT_EQ(kept, result.keptIn);
    EXPECT_TRUE(fs::exists(target / result.keptIn / "swapping"));

    // Once the disk takes writes again, the next clean-up finishes the undo.
    EXPECT_EQ(kzip::removeRestoreLeftovers(target), kzip::Undo::done);
    EXPECT_EQ(folderContents(target), before);
    EXPECT_FALSE(kzip::restoreMarkWaits(target));
    EXPECT_EQ(kzip::removeRestoreLeftovers(target), kzip::Undo::none);
}

// A journal that does not read whole (cut short, damaged, or written one
// name a line by an older program, where a name could hold a line break)
// names nothing for certain: the files kept aside come back and no file of
// the folder is removed on its word.
TEST_F(RestoreTest, AJournalThatDoesNotReadWholeRemovesNothing)
{
    writeZip(archive, { { "libros.dbf", "new table" }, { "libros.cdx", "new index" }, { "libros.fpt", "new memos" } });
    extractKilledAt(archive, target, "libros.fpt");
    fs::path work;
    for (const auto& e : fs::directory_iterator(target))
        if (kzip::isWorkFileName(e.path().filename().string()) && e.is_directory())
            work = e.path();
    ASSERT_FALSE(work.empty());
    const std::string journal = readFile(work / "swapping");
    for (const std::string& broken : { std::string("libros.dbf\nlibros.cdx\notro.txt\nlibros.fpt\n"),
             journal.substr(0, journal.size() - 4), journal + "A 8 otro.txt\n",
             std::string(journal).replace(journal.find("A 10 libros.cdx"), 15, "A 11 libros.cdx") }) {
        SCOPED_TRACE(broken);
        writeFile(work / "swapping", broken);
        const fs::path copy = dir / "copy";
        fs::remove_all(copy);
        fs::copy(target, copy, fs::copy_options::recursive);
        kzip::removeRestoreLeftovers(copy);
        EXPECT_EQ(folderContents(copy),
            (std::map<std::string, std::string> { { "libros.dbf", "old table" }, { "libros.cdx", "new index" },
                { "libros.fpt", "old memos" }, { "otro.txt", "stays" } }));
    }
    writeFile(work / "swapping", journal);
    kzip::removeRestoreLeftovers(target);
    EXPECT_EQ(folderContents(target),
        (std::map<std::string, std::string> {
            { "libros.dbf", "old table" }, { "libros.fpt", "old memos" }, { "otro.txt", "stays" } }));
}

TEST_F(RestoreTest, BackupsLeaveWorkFilesOut)
{
    writeFile(target / "libros.dbf.tmp~", "stale");
    const auto created = kzip::createArchive(archive, { target / "libros.dbf", target / "libros.dbf.tmp~" });
    ASSERT_TRUE(created.status.ok());
    const auto listed = kzip::listArchive(archive);
    ASSERT_TRUE(listed.ok());
    const std::vector<kzip::Member>& members = *listed;
    EXPECT_EQ(names(members), std::vector<std::string> { "libros.dbf" });
}

TEST_F(RestoreTest, Zip64MembersAreReadWithTheirRealSizes)
{
    const std::string data = "a member described by zip64 records";
    writeFile(archive, zip64Archive("libros.dbf", data));
    const auto listed = kzip::listArchive(archive);
    ASSERT_TRUE(listed.ok());
    const std::vector<kzip::Member>& members = *listed;
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].size, data.size());
    const auto result = kzip::extractArchive(archive, target);
    ASSERT_TRUE(result.status.ok()) << result.status.message();
    EXPECT_EQ(readFile(target / "libros.dbf"), data);
}

// A member whose directory entry claims more (or fewer) bytes than its data
// holds is damaged, even when the bytes it does hold match their CRC.
TEST_F(RestoreTest, AMemberThatDoesNotHoldItsStatedSizeIsDamaged)
{
    const std::string data(3000, 'D');
    for (const std::int64_t delta : { +1000, -1000 }) {
        std::string bytes = zip64Archive("libros.dbf", data);
        // Both zip64 size fields of the local header and of the directory.
        for (size_t at = 0; (at = bytes.find(std::string("\x01\x00", 2), at)) != std::string::npos; ++at) {
            const size_t len = static_cast<unsigned char>(bytes[at + 2]);
            if (len != 16 && len != 24)
                continue;
            for (const size_t field : { at + 4, at + 12 }) {
                std::string v;
                put64(v, static_cast<std::uint64_t>(static_cast<std::int64_t>(data.size()) + delta));
                bytes.replace(field, 8, v);
            }
        }
        writeFile(archive, bytes);
        const auto result = kzip::extractArchive(archive, target);
        EXPECT_FALSE(result.status.ok()) << delta;
        EXPECT_EQ(readFile(target / "libros.dbf"), "old table");
    }

    // A deflated member whose stream ends before the size its entries state.
    writeZip(archive, { { "libros.dbf", data } });
    std::string bytes = readFile(archive);
    const size_t central = bytes.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    for (const size_t field : { size_t { 22 }, central + 24 }) {
        std::string v;
        put32(v, static_cast<std::uint32_t>(data.size() + 500));
        bytes.replace(field, 4, v);
    }
    writeFile(archive, bytes);
    const auto result = kzip::extractArchive(archive, target);
    EXPECT_FALSE(result.status.ok());
    EXPECT_EQ(result.status.code(), kzip::Code::Damaged);
    EXPECT_EQ(readFile(target / "libros.dbf"), "old table");
}

// An archive whose members state the given sizes, each holding the deflated
// bytes of one "x" (as a crafted archive would: a few bytes that claim
// gigabytes).
void writeStatedZip(const fs::path& archive, const std::vector<std::pair<std::string, std::uint64_t>>& members)
{
    Bytef raw[64];
    z_stream z {};
    ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    Bytef x = 'x';
    z.next_in = &x;
    z.avail_in = 1;
    z.next_out = raw;
    z.avail_out = sizeof raw;
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    const unsigned rawSize = sizeof raw - z.avail_out;
    deflateEnd(&z);
    const uLong crc = crc32(0, &x, 1);
    zipFile zf = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    for (const auto& [name, stated] : members) {
        zip_fileinfo info {};
        ASSERT_EQ(zipOpenNewFileInZip2_64(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 1,
                      stated >= 0xFFFFFFFFull ? 1 : 0),
            ZIP_OK);
        zipWriteInFileInZip(zf, raw, rawSize);
        ASSERT_EQ(zipCloseFileInZipRaw64(zf, stated, crc), ZIP_OK);
    }
    zipClose(zf, nullptr);
}

// A member that states more than a data file can hold (its formats' offsets
// are 32-bit), or members that together state more than the folder's disk
// has free, are refused before anything is written, the refusal naming the
// member: a few bytes of archive must not fill the disk.
TEST_F(RestoreTest, MembersStatingMoreThanCanBeHeldAreRefusedBeforeAnyWrite)
{
    struct statvfs disk { };
    ASSERT_EQ(::statvfs(target.c_str(), &disk), 0);
    const std::uint64_t free = static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
    std::vector<std::pair<std::string, std::uint64_t>> filling;
    for (std::uint64_t i = 0; i <= free / 0xFFFFFFFEull; ++i)
        filling.emplace_back("t" + std::to_string(i) + ".dbf", 0xFFFFFFFEull);
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::uint64_t>> members;
        kzip::Code expected;
        std::string culprit;
    };
    const std::vector<Case> cases {
        { "one member of 4 GiB", { { "libros.fpt", 3 }, { "libros.dbf", 0x100000000ull } }, kzip::Code::TooLarge,
            "libros.dbf" },
        { "one member of 16 EiB", { { "libros.cdx", ~0ull } }, kzip::Code::TooLarge, "libros.cdx" },
        { "more than the disk has free", filling, kzip::Code::NoSpace, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeStatedZip(archive, c.members);
        const auto before = folderContents(target);
        testsupport::PowerCut::start(target, 0); // counts the calls that write
        const auto result = kzip::extractArchive(archive, target);
        const int writes = testsupport::PowerCut::operations();
        testsupport::PowerCut::stop();
        EXPECT_EQ(result.status.code(), c.expected) << result.status.message();
        EXPECT_EQ(result.culprit, c.culprit);
        EXPECT_EQ(writes, 0);
        EXPECT_EQ(folderContents(target), before);
    }
    // At the limit a member is not refused for its size (this one then
    // proves shorter than it states).
    writeStatedZip(archive, { { "libros.dbf", 0xFFFFFFFFull } });
    EXPECT_NE(kzip::extractArchive(archive, target).status.code(), kzip::Code::TooLarge);
}

// A restore holds every file it replaces, and every new one, open (each
// claim lives with its open) until all are in place: a thousand members
// outgrew the usual limit of 1,024 open files, failed as a write failure and
// left its work folder behind. The limit is raised as far as the system
// allows; beyond that the restore is refused for its true cause, and
// nothing is left behind either way. Each case runs in a child process,
// whose limit it lowers.
TEST_F(RestoreTest, ManyMembersAreNotStoppedByTheOpenFilesLimit)
{
    constexpr int kMembers = 300;
    std::vector<std::pair<std::string, std::string>> members;
    for (int i = 0; i < kMembers; ++i) {
        const std::string name = "t" + std::to_string(i) + ".dbf";
        writeFile(target / name, "old");
        members.emplace_back(name, "new " + name);
    }
    writeZip(archive, members);
    struct Case {
        const char* what;
        rlim_t soft, hard;
        kzip::Code expected;
    };
    const Case cases[] = {
        { "a low limit the system lets raise", 64, 4096, kzip::Code::Ok },
        { "a limit that cannot be raised", 64, 64, kzip::Code::TooManyFiles },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = folderContents(target);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const struct rlimit limit {
                c.soft, c.hard
            };
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
                ::_exit(99);
            const auto result = kzip::extractArchive(archive, target);
            struct rlimit after { };
            ::getrlimit(RLIMIT_NOFILE, &after);
            // The limit is set back as it was.
            ::_exit(after.rlim_cur != c.soft ? 98 : static_cast<int>(result.status.code()));
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(c.expected));
        const auto now = folderContents(target);
        if (c.expected == kzip::Code::Ok) {
            for (const auto& [name, data] : members)
                EXPECT_EQ(now.at(name), data) << name;
            EXPECT_EQ(now.size(), before.size() + 1); // and the mark
            ASSERT_TRUE(kzip::clearRestoreMark(target).ok());
        } else {
            EXPECT_EQ(now, before);
        }
    }
}

// A member as an archiver writes it: the system that made it ("version made
// by", high byte) and that system's attributes.
struct Attributed {
    std::string name;
    unsigned system = 3; // 0 MS-DOS, 3 Unix
    std::uint32_t attributes = 0;
};

void writeAttributedZip(const fs::path& archive, const std::vector<Attributed>& members)
{
    zipFile zf = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    for (const Attributed& m : members) {
        zip_fileinfo info {};
        info.external_fa = m.attributes;
        ASSERT_EQ(zipOpenNewFileInZip4_64(zf, m.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 0,
                      -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, (m.system << 8) | 20u, 0, 0),
            ZIP_OK);
        zipWriteInFileInZip(zf, "new", 3);
        zipCloseFileInZip(zf);
    }
    zipClose(zf, nullptr);
}

// Many archivers store only a member's permission bits, with no file type
// (Python's zipfile writes 0644 so): those members are files. Links,
// folders, devices and names that leave the folder are still refused, and
// the refusal names the member.
TEST_F(RestoreTest, MembersAreJudgedByTheirTypeAndRefusalsNameThem)
{
    struct Case {
        const char* what;
        Attributed member;
        kzip::Code expected;
    };
    const std::vector<Case> cases {
        { "Unix permission bits only", { "nuevo.dbf", 3, 0644u << 16 }, kzip::Code::Ok },
        { "Unix permission bits only, read-only", { "nuevo.dbf", 3, 0444u << 16 }, kzip::Code::Ok },
        { "Unix plain file", { "nuevo.dbf", 3, (S_IFREG | 0644u) << 16 }, kzip::Code::Ok },
        { "MS-DOS with permission bits", { "nuevo.dbf", 0, 0644u << 16 }, kzip::Code::Ok },
        { "MS-DOS archive attribute", { "nuevo.dbf", 0, 0x20 }, kzip::Code::Ok },
        { "Unix link", { "enlace.dbf", 3, (S_IFLNK | 0777u) << 16 }, kzip::Code::NotAFile },
        { "Unix folder", { "carpeta.dbf", 3, (S_IFDIR | 0755u) << 16 }, kzip::Code::NotAFile },
        { "Unix device", { "tty.dbf", 3, (S_IFCHR | 0644u) << 16 }, kzip::Code::NotAFile },
        { "Unix pipe", { "tubo.dbf", 3, (S_IFIFO | 0644u) << 16 }, kzip::Code::NotAFile },
        { "MS-DOS folder", { "carpeta.dbf", 0, 0x10 }, kzip::Code::NotAFile },
        { "Unix permission bits with the folder attribute", { "carpeta.dbf", 3, (0755u << 16) | 0x10 },
            kzip::Code::NotAFile },
        { "a folder's name", { "datos/", 0, 0644u << 16 }, kzip::Code::UnsafeName },
        { "a name that climbs out", { "../fuera.dbf", 3, 0644u << 16 }, kzip::Code::UnsafeName },
        { "an absolute name", { "/tmp/fuera.dbf", 3, 0644u << 16 }, kzip::Code::UnsafeName },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(target / "nuevo.dbf");
        writeFile(target / "libros.dbf", "old table");
        const auto before = folderContents(target);
        writeAttributedZip(archive, { { "libros.dbf", 3, 0644u << 16 }, c.member });
        const auto result = kzip::extractArchive(archive, target);
        EXPECT_EQ(result.status.code(), c.expected) << result.status.message();
        if (c.expected == kzip::Code::Ok) {
            EXPECT_EQ(readFile(target / "libros.dbf"), "new");
            EXPECT_EQ(readFile(target / c.member.name), "new");
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target / c.member.name)));
        } else {
            EXPECT_EQ(result.culprit, c.member.name);
            EXPECT_EQ(folderContents(target), before);
        }
    }
}

// A file held by another open, as a table another copy of the program has
// open is: the restore refuses before anything changes, naming the file, and
// goes through once the file is let go.
TEST_F(RestoreTest, AFileHeldElsewhereStopsTheRestore)
{
    const fs::path held = target / "libros.fpt";
    // The ways another copy of the program or another program holds a
    // table, and two more: the engine's open for reading, a shared flock.
    auto holders = testsupport::waysToHoldATable(held.string());
    holders.emplace_back("the table engine's open for reading", [held] {
        auto f = dbf::File::open(held, dbf::Access::readOnly);
        return f.ok() && new dbf::File(std::move(*f)) != nullptr;
    });
    holders.emplace_back("another program's shared flock", [held] {
        const int fd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
        return fd >= 0 && ::flock(fd, LOCK_SH) == 0;
    });
    writeZip(archive, { { "libros.dbf", "new table" }, { "LIBROS.FPT", "new memos" }, { "libros.cdx", "new index" } });
    for (const auto& [what, hold] : holders) {
        SCOPED_TRACE(what);
        writeFile(target / "libros.dbf", "old table");
        writeFile(held, "old memos");
        fs::remove(target / "libros.cdx");
        const auto before = folderContents(target);
        testsupport::LockHolder holder(hold);
        ASSERT_TRUE(holder.holding());
        const auto refused = kzip::extractArchive(archive, target);
        EXPECT_EQ(refused.status.code(), kzip::Code::InUse);
        EXPECT_EQ(refused.culprit, "libros.fpt"); // the folder's name for it
        EXPECT_EQ(folderContents(target), before);

        holder.letGo();
        const auto restored = kzip::extractArchive(archive, target);
        ASSERT_TRUE(restored.status.ok()) << restored.status.message();
        EXPECT_EQ(readFile(held), "new memos");
        EXPECT_EQ(readFile(target / "libros.cdx"), "new index");
    }
}

// The restore holds its claims until every member is in place: an open of
// the engine meanwhile is refused, not given a file about to be replaced.
TEST_F(RestoreTest, NothingOpensAFileWhileTheRestoreReplacesIt)
{
    writeZip(archive, { { "libros.dbf", "new table" }, { "libros.fpt", "new memos" } });
    std::vector<dbf::Status::Code> seen;
    kzip::TEST_setSwapHook([&](const std::string&) {
        seen.push_back(dbf::File::open(target / "libros.dbf", dbf::Access::readOnly).status().code());
        return true;
    });
    const auto result = kzip::extractArchive(archive, target);
    kzip::TEST_setSwapHook({});
    ASSERT_TRUE(result.status.ok()) << result.status.message();
    EXPECT_EQ(seen, (std::vector<dbf::Status::Code> { dbf::Status::Code::locked, dbf::Status::Code::locked }));
}

// Another copy of the program that opens its tables, or starts a restore
// of its own, while a restore runs clears what it takes for leftovers
// first: the running restore's work folder is no leftover, and undoing its
// swap half way would leave old and new tables mixed. Nor is a file still
// being written by its owner; an abandoned one goes.
TEST_F(RestoreTest, LeftoversAreNotTakenFromARestoreStillRunning)
{
    writeZip(archive, { { "libros.dbf", "new table" }, { "libros.cdx", "new index" }, { "libros.fpt", "new memos" } });
    auto writing = dbf::File::create(target / "libros.dbf.tmp~");
    ASSERT_TRUE(writing.ok());
    writeFile(target / "viejo.dbf.tmp~", "abandoned");
    int swaps = 0;
    kzip::TEST_setSwapHook([&](const std::string&) {
        if (++swaps == 2)
            kzip::removeRestoreLeftovers(target);
        return true;
    });
    const auto result = kzip::extractArchive(archive, target);
    kzip::TEST_setSwapHook({});
    ASSERT_TRUE(result.status.ok()) << result.status.message();
    EXPECT_EQ(swaps, 3);
    EXPECT_EQ(readFile(target / "libros.dbf"), "new table");
    EXPECT_EQ(readFile(target / "libros.cdx"), "new index");
    EXPECT_EQ(readFile(target / "libros.fpt"), "new memos");
    EXPECT_TRUE(fs::exists(target / "libros.dbf.tmp~"));
    EXPECT_FALSE(fs::exists(target / "viejo.dbf.tmp~"));
    for (const auto& e : fs::directory_iterator(target))
        EXPECT_FALSE(e.is_directory()) << e.path();
}

// Whether the process `pid` waits for a lock (the kernel lists its blocked
// requests in /proc/locks, marked "->").
bool waitsForALock(pid_t pid)
{
    std::ifstream locks("/proc/locks");
    const std::string owner = " " + std::to_string(pid) + " ";
    for (std::string line; std::getline(locks, line);)
        if (line.find("->") != std::string::npos && line.find(owner) != std::string::npos)
            return true;
    return false;
}

// Another copy of the program clears what it takes for leftovers at the
// very moment a restore has made its work folder and not yet claimed it: the
// clean-up waits until the restore holds its folder, and leaves it alone.
// (The other copy is a child process, which meets the restore at that
// moment every time.)
TEST_F(RestoreTest, ACleanUpMeetingAWorkFolderJustMadeLeavesItAlone)
{
    writeZip(archive, { { "libros.dbf", "new table" }, { "libros.fpt", "new memos" } });
    pid_t child = -1;
    int status = 0;
    bool exited = false;
    testsupport::setAfterMkdtemp([&](const fs::path& made) {
        if (child != -1 || made.parent_path() != target)
            return;
        child = ::fork();
        if (child == 0) {
            // Another program holds none of the restore's descriptors.
            ::close_range(3, ~0U, 0);
            kzip::removeRestoreLeftovers(target);
            ::_exit(0);
        }
        // The restore goes on once the clean-up has run to its end, or waits.
        while (child > 0 && !(exited = ::waitpid(child, &status, WNOHANG) == child) && !waitsForALock(child))
            ::sched_yield();
    });
    const auto result = kzip::extractArchive(archive, target);
    testsupport::setAfterMkdtemp({});
    ASSERT_GT(child, 0);
    if (!exited) {
        ASSERT_EQ(::waitpid(child, &status, 0), child);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(result.status.ok()) << result.status.message();
    EXPECT_EQ(readFile(target / "libros.dbf"), "new table");
    EXPECT_EQ(readFile(target / "libros.fpt"), "new memos");
}

// A backup reads every file under a claim: a table another holds for
// writing may be half written, and a backup without it or with it torn
// would pass for a good one. The archive of that name is left as it was.
TEST_F(ArchiveTest, AFileHeldForWritingStopsTheBackup)
{
    const fs::path archive = zips / "copia.zip";
    writeFile(archive, "yesterday's backup");
    testsupport::LockHolder holder([this] {
        auto f = dbf::File::open(data / "libros.fpt", dbf::Access::readWrite);
        return f.ok() && new dbf::File(std::move(*f)) != nullptr;
    });
    ASSERT_TRUE(holder.holding());
    const auto created = kzip::createArchive(archive, dataFiles());
    EXPECT_EQ(created.status.code(), kzip::Code::InUse);
    EXPECT_EQ(created.culprit, data / "libros.fpt");
    EXPECT_EQ(readFile(archive), "yesterday's backup");
    EXPECT_FALSE(fs::exists(zips / "copia.zip.tmp~"));

    // Held for reading only (a copy of the program that only looks): the
    // file cannot change, and the backup goes through.
    holder.letGo();
    testsupport::LockHolder reader([this] {
        auto f = dbf::File::open(data / "libros.fpt", dbf::Access::readOnly);
        return f.ok() && new dbf::File(std::move(*f)) != nullptr;
    });
    ASSERT_TRUE(reader.holding());
    ASSERT_TRUE(kzip::createArchive(archive, dataFiles()).status.ok());
    const auto listed = kzip::listArchive(archive);
    ASSERT_TRUE(listed.ok());
    EXPECT_EQ(listed->size(), 3u);
}

// A failed backup keeps the system's reason, for the user to be told why,
// and leaves the archive of that name as it was.
TEST_F(ArchiveTest, AFailedBackupSaysWhy)
{
    const fs::path archive = zips / "copia.zip";
    writeFile(archive, "yesterday's backup");
    for (const int error : { ENOSPC, EIO }) {
        SCOPED_TRACE(error);
        testsupport::PowerCut::failWrites(zips, error);
        const auto created = kzip::createArchive(archive, dataFiles());
        testsupport::PowerCut::stop();
        EXPECT_EQ(created.status.code(), kzip::Code::WriteFailed);
        EXPECT_EQ(created.systemError, error);
        EXPECT_TRUE(created.culprit.empty());
        EXPECT_EQ(readFile(archive), "yesterday's backup");
        EXPECT_FALSE(fs::exists(zips / "copia.zip.tmp~"));
    }
    // Any one call that fails, the folder's sync after the rename included,
    // fails the backup: its archive may not survive a power cut.
    int failAt = 1;
    for (;; ++failAt) {
        SCOPED_TRACE("call " + std::to_string(failAt) + " fails");
        testsupport::PowerCut::failOne(zips, failAt);
        const auto created = kzip::createArchive(archive, dataFiles());
        const bool failed = testsupport::PowerCut::cut();
        testsupport::PowerCut::stop();
        if (!failed)
            break;
        EXPECT_FALSE(created.status.ok());
        EXPECT_EQ(created.systemError, EIO);
    }
    EXPECT_GT(failAt, 3);
    const auto missing = kzip::createArchive(dir / "no" / "such" / "a.zip", dataFiles());
    EXPECT_EQ(missing.status.code(), kzip::Code::CannotOpen);
    EXPECT_EQ(missing.systemError, ENOENT);
}

} // namespace
