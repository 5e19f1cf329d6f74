// Zip archives: round trips, the archive never inside itself, unreadable
// files left out, damaged or foreign archives changing nothing, and member
// names that would escape the destination folder refused.
#include "platform/zip/archive.h"
#include "test_support.h"

#include <fstream>
#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <sstream>
#include <sys/stat.h>
#include <utime.h>

namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& p, const std::string& data)
{
    std::ofstream(p, std::ios::binary) << data;
}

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
        struct utimbuf times { when, when };
        ::utime((data / "libros.dbf").c_str(), &times);
    }
    std::vector<fs::path> dataFiles() const
    {
        return { data / "libros.dbf", data / "libros.fpt", data / "vacio.cdx" };
    }
};

TEST_F(ArchiveTest, RoundTripKeepsNamesContentsAndTimes)
{
    std::vector<std::string> seen;
    const auto created = kzip::createArchive(zips / "20121003.ZIP", dataFiles(), 9,
                                             [&](int n, const std::string& name) {
                                                 seen.push_back(std::to_string(n) + ":" + name);
                                             });
    ASSERT_TRUE(created.status) << created.status.message;
    EXPECT_EQ(seen, (std::vector<std::string> { "1:libros.dbf", "2:libros.fpt", "3:vacio.cdx" }));

    std::vector<kzip::Member> members;
    ASSERT_TRUE(kzip::listArchive(zips / "20121003.ZIP", members));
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
    ASSERT_TRUE(extracted.status) << extracted.status.message;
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
    ASSERT_TRUE(kzip::createArchive(inside, files).status);
    std::vector<kzip::Member> members;
    ASSERT_TRUE(kzip::listArchive(inside, members));
    EXPECT_EQ(names(members), (std::vector<std::string> { "libros.dbf", "libros.fpt", "vacio.cdx" }));
}

TEST_F(ArchiveTest, UnreadableFileIsLeftOut)
{
    auto files = dataFiles();
    files.insert(files.begin() + 1, data / "desaparecido.dbf");
    const auto created = kzip::createArchive(zips / "a.zip", files);
    ASSERT_TRUE(created.status);
    ASSERT_EQ(created.skipped.size(), 1u);
    std::vector<kzip::Member> members;
    ASSERT_TRUE(kzip::listArchive(zips / "a.zip", members));
    EXPECT_EQ(members.size(), 3u);
}

TEST_F(ArchiveTest, CannotCreateInAMissingFolder)
{
    const auto created = kzip::createArchive(dir / "no" / "such" / "a.zip", dataFiles());
    EXPECT_FALSE(created.status);
}

TEST_F(ArchiveTest, ForeignOrDamagedArchiveChangesNothing)
{
    writeFile(zips / "not.zip", "this is not a zip file at all");
    std::vector<kzip::Member> members;
    EXPECT_FALSE(kzip::listArchive(zips / "not.zip", members));
    EXPECT_FALSE(kzip::extractArchive(zips / "not.zip", data).status);
    EXPECT_FALSE(kzip::extractArchive(zips / "missing.zip", data).status);

    // Damage the compressed bytes of the first member: its CRC no longer matches.
    ASSERT_TRUE(kzip::createArchive(zips / "b.zip", dataFiles(), 0).status);
    std::string bytes = readFile(zips / "b.zip");
    bytes[30 + 10 + 100] ^= 0x55;  // inside the stored data of libros.dbf
    writeFile(zips / "b.zip", bytes);
    const fs::path target = dir / "target";
    fs::create_directories(target);
    writeFile(target / "libros.fpt", "keep me");
    const auto extracted = kzip::extractArchive(zips / "b.zip", target);
    EXPECT_FALSE(extracted.status);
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
    EXPECT_FALSE(kzip::extractArchive(evil, target).status);
    EXPECT_FALSE(fs::exists(dir / "fuera.txt"));
    EXPECT_TRUE(fs::is_empty(target));
}

TEST(MemberNames, OnlyPlainFileNames)
{
    for (const char* ok : { "libros.dbf", "20121003.ZIP", "a b.txt" })
        EXPECT_TRUE(kzip::isPlainMemberName(ok)) << ok;
    for (const char* bad : { "", ".", "..", "../x", "a/b", "a\\b", "/etc/passwd", "C:x" })
        EXPECT_FALSE(kzip::isPlainMemberName(bad)) << bad;
}

} // namespace
