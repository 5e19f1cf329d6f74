// Work areas: tables opened by name in any case under an alias, the current
// area, select, close one and close all, and exclusive use enforced by an OS
// lock that a second open, here or in another process, runs into.
#include "dbf_test_helpers.h"

#include "platform/dbf/bulk.h"
#include "platform/dbf/workareas.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace dbf;
using namespace dbftest;
namespace fs = std::filesystem;

namespace {

// Tries to open `path` in a child process; returns the status code it got.
int openInChild(const fs::path& path, Access access)
{
    // The open is tried in a forked child, so the lock is tested from a different process. The
    // result comes back only through the exit code.
    const pid_t pid = fork();
    if (pid == 0) {
        OpenOptions o;
        o.access = access;
        auto t = Table::open(path, o);
        // On success the child exits 0; otherwise it exits 10 plus the status code. _exit ends the
        // child at once, without returning into the test and running its destructors or gtest's
        // exit handling.
        _exit(t.ok() ? 0 : 10 + static_cast<int>(t.status().code()));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // -1 stands for a child that did not exit normally. It matches neither kChildOk nor
    // kChildLocked.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

constexpr int kChildOk = 0;
// This is the exit code a child produces when its Table::open fails with Status::Code::locked.
constexpr int kChildLocked = 10 + static_cast<int>(Status::Code::locked);

class WorkAreasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The table names on disk differ in case: LIBROS.DBF is upper case and has a memo field,
        // idiomas.dbf is lower case. The open tests rely on both.
        ASSERT_OK(createTable(dir / "LIBROS.DBF",
            { { "LITITULO", FieldType::character, 20, 0 }, { "LIOBSERV", FieldType::memo, 0, 0 } }));
        ASSERT_OK(createTable(dir / "idiomas.dbf", { { "IDIOMA", FieldType::character, 15, 0 } }));
    }

    testsupport::TempDir dir;
    WorkAreas areas;
};

} // namespace

TEST_F(WorkAreasTest, OpenByNameInAnyCaseUnderAnAlias)
{
    // "Libros" finds LIBROS.DBF even though the case differs. The alias "li" is stored
    // upper-cased, and the newly opened area becomes the current one.
    ASSERT_OK(areas.open(dir.path(), "Libros", "li"));
    EXPECT_EQ(areas.currentAlias(), "LI");
    ASSERT_NE(areas.current(), nullptr);
    EXPECT_EQ(areas.current()->path().filename(), "LIBROS.DBF");
    // The memo file's name follows the table's upper-case base name, with the extension FPT.
    EXPECT_EQ(areas.current()->memoPath().filename(), "LIBROS.FPT");

    // Without an alias, the alias is the base name of the table, upper-cased and without its
    // extension.
    ASSERT_OK(areas.open(dir.path(), "IDIOMAS.dbf")); // alias from the name
    EXPECT_EQ(areas.currentAlias(), "IDIOMAS");
    // aliases() lists the areas in the order they were opened.
    EXPECT_EQ(areas.aliases(), (std::vector<std::string> { "LI", "IDIOMAS" }));
    EXPECT_EQ(areas.count(), 2u);

    ASSERT_OK(areas.select("Li"));
    // select and find both match an alias in any case.
    EXPECT_EQ(areas.current(), areas.find("LI"));
    EXPECT_NE(areas.find("idiomas"), nullptr);
    EXPECT_EQ(areas.find("XX"), nullptr);
    EXPECT_EQ(areas.select("XX").code(), Status::Code::notFound);
    EXPECT_EQ(areas.currentAlias(), "LI"); // a failed select changes nothing

    ASSERT_OK(areas.close("li")); // closing the current area leaves none selected
    EXPECT_EQ(areas.current(), nullptr);
    EXPECT_EQ(areas.currentAlias(), "");
    // A second close of the same alias finds nothing and reports notFound.
    EXPECT_EQ(areas.close("LI").code(), Status::Code::notFound);
    ASSERT_OK(areas.closeAll());
    EXPECT_EQ(areas.count(), 0u);
}

TEST_F(WorkAreasTest, FailedOpensChangeNothing)
{
    ASSERT_OK(areas.open(dir.path(), "libros", "LI"));
    struct Case {
        const char* name;
        const char* alias;
        Status::Code code;
    };
    // The cases are: an alias already taken (matched in any case), a table that does not exist,
    // names carrying a path, an alias with a blank in it, and a second open of LIBROS.DBF, which
    // the first open's lock refuses.
    const Case cases[] = {
        { "idiomas", "li", Status::Code::invalidArgument }, // alias in use
        { "nada", "NA", Status::Code::notFound }, { "../libros", "X", Status::Code::invalidArgument },
        { "sub\\libros", "X", Status::Code::invalidArgument }, { "idiomas", "a b", Status::Code::invalidArgument },
        { "libros", "OTRO", Status::Code::locked }, // the same table again
    };
    for (const Case& c : cases) {
        const Status s = areas.open(dir.path(), c.name, c.alias);
        EXPECT_EQ(s.code(), c.code) << c.name << " " << c.alias << ": " << s.toString();
        // After every refusal there is still exactly one area, and LI is still current.
        EXPECT_EQ(areas.count(), 1u);
        EXPECT_EQ(areas.currentAlias(), "LI");
    }
}

TEST_F(WorkAreasTest, ExclusiveUseHoldsAgainstOtherProcesses)
{
    ASSERT_OK(areas.open(dir.path(), "libros", "LI"));
    // While LI holds the table, another process cannot open it even read-only. An unrelated table
    // still opens.
    EXPECT_EQ(openInChild(dir / "LIBROS.DBF", Access::readWrite), kChildLocked);
    EXPECT_EQ(openInChild(dir / "LIBROS.DBF", Access::readOnly), kChildLocked);
    EXPECT_EQ(openInChild(dir / "idiomas.dbf", Access::readWrite), kChildOk);
    ASSERT_OK(areas.close("LI"));
    // Closing the area releases the lock, so a writer in the child gets through.
    EXPECT_EQ(openInChild(dir / "LIBROS.DBF", Access::readWrite), kChildOk);

    // Readers share: two read-only opens go together, a writer waits for neither.
    OpenOptions ro;
    ro.access = Access::readOnly;
    // A read-only open in this process lets another reader in, but refuses a writer with locked.
    auto reader = Table::open(dir / "LIBROS.DBF", ro);
    ASSERT_TRUE(reader.ok());
    EXPECT_EQ(openInChild(dir / "LIBROS.DBF", Access::readOnly), kChildOk);
    EXPECT_EQ(openInChild(dir / "LIBROS.DBF", Access::readWrite), kChildLocked);
}

TEST_F(WorkAreasTest, SettingsAndTheOpenHookReachTheTable)
{
    std::vector<std::string> seen;
    // The hook runs on every table an open produces, with the options used. A non-ok status from
    // the hook makes that open fail.
    areas.setOpenHook([&](Table& t, const OpenOptions& o) -> Status {
        seen.push_back(t.path().filename().string() + (o.noIndex ? " noindex" : " index"));
        if (t.path().filename() == "idiomas.dbf")
            return Status::corruption("index damaged");
        return {};
    });
    // The setting is applied at open time, and also to tables already open, as the check on LI
    // after setDeletedHidden(true) shows.
    areas.setDeletedHidden(false);
    OpenOptions noIndex;
    noIndex.noIndex = true;
    ASSERT_OK(areas.open(dir.path(), "libros", "LI", noIndex));
    EXPECT_TRUE(areas.current()->options().noIndex);
    EXPECT_FALSE(areas.current()->deletedHidden());
    areas.setDeletedHidden(true);
    EXPECT_TRUE(areas.find("LI")->deletedHidden());

    // The corruption status comes from the hook, and open returns it unchanged. No area named ID
    // remains afterwards.
    const Status s = areas.open(dir.path(), "idiomas", "ID");
    EXPECT_EQ(s.code(), Status::Code::corruption);
    EXPECT_EQ(areas.find("ID"), nullptr);
    EXPECT_EQ(seen, (std::vector<std::string> { "LIBROS.DBF noindex", "idiomas.dbf index" }));
    // The refused table was closed again: its lock is free.
    EXPECT_EQ(openInChild(dir / "idiomas.dbf", Access::readWrite), kChildOk);
}

TEST_F(WorkAreasTest, CloseAllWritesPendingChanges)
{
    ASSERT_OK(areas.open(dir.path(), "libros", "LI"));
    // Both the field and the memo are written only through the area. Reopening after closeAll
    // shows both reached the files.
    ASSERT_OK(areas.current()->appendBlank());
    ASSERT_OK(areas.current()->putText("LITITULO", "Rayuela"));
    ASSERT_OK(areas.current()->putMemo("LIOBSERV", "nota"));
    ASSERT_OK(areas.closeAll());
    auto t = Table::open(dir / "LIBROS.DBF");
    ASSERT_TRUE(t.ok());
    ASSERT_EQ((*t)->lastRec(), 1u);
    // Character fields come back padded with blanks to their width of 20.
    EXPECT_EQ((*t)->text("LITITULO"), "Rayuela             ");
    EXPECT_EQ((*t)->memo("LIOBSERV").value(), "nota");
}
