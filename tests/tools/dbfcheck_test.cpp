// dbfcheck FOLDER and --dump over folders made here: a sound folder passes;
// each kind of damage fails the check with a line naming the file and the
// cause, and a table another program left open names the records its tag
// lacks the keys of.
#include "../platform/dbf/dbf_test_helpers.h"

#include "commands.h"
#include "platform/dbf/bulk.h"
#include "platform/dbf/table.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

using namespace dbf;
using namespace dbftest;
namespace fs = std::filesystem;

namespace {

// Header 32 + 3 * 32 + 1; records: flag, NOMBRE 8, NUM 4, NOTAS 10.
constexpr size_t kHeader = 129;
constexpr size_t kRecord = 23;
constexpr size_t kMemoField = 1 + 8 + 4;

void appendRecords(Table& t, int from, int to)
{
    for (int i = from; i <= to; ++i) {
        ASSERT_OK(t.appendBlank());
        ASSERT_OK(t.putText(0, std::string("N").append(std::to_string(i))));
        ASSERT_OK(t.putNumber(1, i));
        ASSERT_OK(t.putMemo(2, "memo " + std::to_string(i)));
    }
}

// t.dbf with three records, their memos and a tag; and a second sound
// table, which must keep passing whatever happens to the first.
void writeFolder(const fs::path& dir)
{
    for (const char* name : { "t.dbf", "u.dbf" }) {
        ASSERT_OK(createTable(dir / name,
            { { "NOMBRE", FieldType::character, 8, 0 }, { "NUM", FieldType::numeric, 4, 0 },
                { "NOTAS", FieldType::memo, 0, 0 } }));
        auto t = Table::open(dir / name);
        ASSERT_TRUE(t.ok()) << t.status().toString();
        ASSERT_OK((*t)->createTag({ "NOMBRE", "upper(NOMBRE)", "", false }));
        appendRecords(**t, 1, 3);
        ASSERT_OK((*t)->close());
    }
}

struct Outcome {
    int exit = 0;
    std::string out;
    std::string err;
};

Outcome run(int (*command)(const dbfcheck::Args&, std::ostream&, std::ostream&), const dbfcheck::Args& args)
{
    std::ostringstream out, err;
    Outcome r;
    r.exit = command(args, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

} // namespace

TEST(DbfcheckFolder, ASoundFolderPasses)
{
    testsupport::TempDir dir;
    writeFolder(dir.path());
    const Outcome r = run(&dbfcheck::checkFolder, { dir.str() });
    EXPECT_EQ(r.exit, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("t.dbf TAG NOMBRE ok 3 keys"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("u.dbf TAG NOMBRE ok 3 keys"), std::string::npos) << r.out;
}

TEST(DbfcheckFolder, EachDamageFailsWithALineNamingFileAndCause)
{
    using Damage = std::function<void(const fs::path& dir)>;
    const auto editDbf = [](const std::function<void(std::string&)>& edit) {
        return [edit](const fs::path& dir) {
            std::string bytes = readBytes(dir / "t.dbf");
            edit(bytes);
            writeBytes(dir / "t.dbf", bytes);
        };
    };
    struct Case {
        const char* why;
        Damage damage;
        std::vector<std::string> lines; // each must appear in the output
    };
    const Case cases[] = {
        { "header counts more records than the file holds", editDbf([](std::string& d) { putU32le(d, 4, 5); }),
            { "t.dbf: damaged: the header counts 5 records but the file holds 3" } },
        { "cut mid-record", editDbf([](std::string& d) { d.resize(kHeader + kRecord + 5); }),
            { "t.dbf: damaged: the header counts 3 records but the file holds 1" } },
        { "last record cut short", editDbf([](std::string& d) { d.resize(kHeader + 2 * kRecord + 5); }),
            { "t.dbf: record count: the header counts 3 records but the file holds 2" } },
        { "memo pointer past the end of the memo file",
            editDbf([](std::string& d) { d.replace(kHeader + kRecord + kMemoField, 10, "     99999"); }),
            { "t.dbf: record 2, memo NOTAS: " } },
        { "memo file cut", [](const fs::path& dir) { fs::resize_file(dir / "t.fpt", 512 + 64 + 10); },
            { "t.dbf: record 2, memo NOTAS: ", "t.dbf: record 3, memo NOTAS: " } },
        { "memo header broken", [](const fs::path& dir) { fs::resize_file(dir / "t.fpt", 3); },
            { "t.dbf: damaged: " } },
        { "index damaged", [](const fs::path& dir) { writeBytes(dir / "t.cdx", std::string(1024, 'x')); },
            { "t.dbf: index cannot be read: " } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        testsupport::TempDir dir;
        writeFolder(dir.path());
        c.damage(dir.path());
        const Outcome r = run(&dbfcheck::checkFolder, { dir.str() });
        EXPECT_EQ(r.exit, 1) << r.out << r.err;
        for (const std::string& line : c.lines)
            EXPECT_NE(r.out.find(line), std::string::npos) << "missing \"" << line << "\" in:\n" << r.out;
        EXPECT_NE(r.out.find("u.dbf TAG NOMBRE ok 3 keys"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("u.dbf:"), std::string::npos) << r.out;
    }
}

TEST(DbfcheckFolder, ATableLeftOpenNamesTheRecordsItsTagLacks)
{
    // Records 4 to 6 committed by a program that did not write the header's
    // count, nor the keys of its index.
    testsupport::TempDir dir;
    writeFolder(dir.path());
    {
        auto t = Table::open(dir / "t.dbf", { .noIndex = true });
        ASSERT_TRUE(t.ok()) << t.status().toString();
        appendRecords(**t, 4, 6);
        ASSERT_OK((*t)->close());
    }
    std::string bytes = readBytes(dir / "t.dbf");
    putU32le(bytes, 4, 3);
    writeBytes(dir / "t.dbf", bytes);

    const Outcome r = run(&dbfcheck::checkFolder, { dir.str() });
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.out.find("t.dbf: record count: the header counts 3 records but the file holds 6"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("t.dbf TAG NOMBRE differs"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("t.dbf TAG NOMBRE lacks the keys of 3 records: 4 5 6\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("t.dbf: records 4 to 6 past the header's count are whole; a tag lacks the key of record 4: "
                         "the indexes must be rebuilt\n"),
        std::string::npos)
        << r.out;

    // --dump prints all six records, and says why there are more than the
    // header counts.
    const Outcome dump = run(&dbfcheck::dump, { (dir / "t.dbf").string() });
    EXPECT_EQ(dump.exit, 0) << dump.err;
    EXPECT_EQ(std::count(dump.out.begin(), dump.out.end(), '\n'), 6) << dump.out;
    EXPECT_NE(dump.out.find("\n6|"), std::string::npos) << dump.out;
    EXPECT_NE(dump.err.find("the header counts 3 records but the file holds 6"), std::string::npos) << dump.err;
}

TEST(DbfcheckFolder, ATableWhoseCountIsShortButWhoseTagsAreCompleteSaysSo)
{
    // Records 4 to 6 committed with their keys by a program that did not
    // write the header's count.
    testsupport::TempDir dir;
    writeFolder(dir.path());
    {
        auto t = Table::open(dir / "t.dbf");
        ASSERT_TRUE(t.ok()) << t.status().toString();
        appendRecords(**t, 4, 6);
        ASSERT_OK((*t)->close());
    }
    std::string bytes = readBytes(dir / "t.dbf");
    putU32le(bytes, 4, 3);
    writeBytes(dir / "t.dbf", bytes);

    const Outcome r = run(&dbfcheck::checkFolder, { dir.str() });
    EXPECT_EQ(r.exit, 1) << r.out; // the count on the disk is still short
    for (const char* line :
        { "t.dbf: record count: the header counts 3 records but the file holds 6", "t.dbf TAG NOMBRE ok 6 keys\n",
            "t.dbf: records 4 to 6 past the header's count are whole; every tag holds their keys: the table opens "
            "with its index and its next commit writes the count\n" })
        EXPECT_NE(r.out.find(line), std::string::npos) << "missing \"" << line << "\" in:\n" << r.out;
    EXPECT_EQ(r.out.find("lacks"), std::string::npos) << r.out;
}
