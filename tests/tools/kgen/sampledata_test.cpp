// The sample data generator writes every table in the program's structure,
// in the proportions it promises, with the references, counters and loans of
// its items consistent with one another, and always the same folder for the
// same count and seed.
#include "../../data/data_support.h"

#include "kgen/sampledata.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace datatest;
namespace fs = std::filesystem;

TEST(SampleData, AFolderOfTwoHundredBooks)
{
    testsupport::TempDir dir;
    auto made = kgen::writeSampleFolder(dir.path(), 200);
    ASSERT_TRUE(made.ok()) << made.status().toString();
    EXPECT_EQ(made->books, 200u);
    EXPECT_EQ(made->discs, 100u);
    EXPECT_GE(made->tracks, 800u);
    EXPECT_LE(made->tracks, 1200u);
    EXPECT_EQ(made->videos, 50u);
    EXPECT_EQ(made->software, 20u);
    EXPECT_EQ(made->internet, 20u);

    // Every table has the program's own structure.
    for (const data::TableDef& t : data::tables()) {
        auto opened = dbf::Table::open(dir / t.dbfName());
        ASSERT_TRUE(opened.ok()) << t.file;
        ASSERT_EQ((*opened)->fieldCount(), static_cast<int>(t.fields.size())) << t.file;
    }

    const std::vector<Row> books = readTable(dir / "libros.dbf", true);
    const std::vector<Row> authors = readTable(dir / "autores.dbf");
    const std::vector<Row> loans = readTable(dir / "notas.dbf");
    std::map<std::string, int> writers; // name -> counter
    for (const Row& a : authors)
        if (a.at("AUCATEGOR") == "E")
            writers[a.at("AUNOMBRE")] = std::stoi(a.at("AUNUMEJEM"));
    std::map<std::string, int> cited;
    int deleted = 0, lent = 0, memos = 0;
    bool accented = false;
    for (const Row& b : books) {
        if (b.at("*") == "*") {
            ++deleted;
            continue;
        }
        ASSERT_EQ(writers.count(b.at("LIAUTOR")), 1u) << b.at("LIAUTOR");
        ++cited[b.at("LIAUTOR")];
        lent += !b.at("LIPRESTAD").empty();
        memos += !b.at("LIOBSERV").empty();
        accented = accented || b.at("LIAUTOR").find('\xF1') != std::string::npos; // ñ in Windows-1252
    }
    EXPECT_GT(deleted, 0);
    EXPECT_GT(lent, 0);
    EXPECT_GT(memos, 0);
    EXPECT_TRUE(accented);
    for (const auto& [name, counter] : writers)
        EXPECT_EQ(counter, cited[name]) << name;
    int bookLoans = 0;
    for (const Row& l : loans)
        bookLoans += l.at("NOTIPO") == "1";
    EXPECT_EQ(bookLoans, lent);
}

TEST(SampleData, TheSameCountAndSeedGiveTheSameFolder)
{
    testsupport::TempDir a, b, c;
    ASSERT_TRUE(kgen::writeSampleFolder(a.path(), 50, 7).ok());
    ASSERT_TRUE(kgen::writeSampleFolder(b.path(), 50, 7).ok());
    ASSERT_TRUE(kgen::writeSampleFolder(c.path(), 50, 8).ok());
    EXPECT_EQ(readTable(a / "libros.dbf"), readTable(b / "libros.dbf"));
    EXPECT_EQ(readTable(a / "candisc.dbf"), readTable(b / "candisc.dbf"));
    EXPECT_NE(readTable(a / "libros.dbf"), readTable(c / "libros.dbf"));
}
