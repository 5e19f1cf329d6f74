// A structure rebuild killed at any step of its work never loses a committed
// record: the process is killed at each step in turn (each file written,
// synced and renamed, each table created, filled, committed and switched in),
// then the folder is opened as the next start-up opens it, and every live
// record of the old tables is there, with its memo.
#include "data_support.h"
#include "old_folder.h"

#include "data/structure.h"
#include "platform/dbf/fileio.h"
#include "test_support.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace datatest;
namespace fs = std::filesystem;

namespace {

// Runs a rebuild in a child process killed at step `killAt` (counted from 1
// over every step the engine and the rebuild announce). Returns true when the
// child was killed, false when it finished first.
bool rebuildKilledAt(const fs::path& folder, int killAt)
{
    const pid_t child = ::fork();
    if (child == 0) {
        int steps = 0;
        dbf::TEST_setRewriteHook([&](std::string_view) {
            if (++steps == killAt)
                ::raise(SIGKILL);
        });
        dbf::WorkAreas areas;
        const bool ok = data::rebuildAll(folder, areas).ok();
        ::_exit(ok ? 0 : 3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
        return true;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the rebuild failed at step " << killAt;
    return false;
}

} // namespace

TEST(RebuildCrash, KilledAtEveryStepNeverLosesACommittedRecord)
{
    testsupport::TempDir source;
    writeOldFolder(source.path());
    const std::vector<Book> expectedBooks = { { "Primero", "memo uno" }, { "Tercero", std::string(300, 'm') } };
    const std::vector<std::string> expectedAuthors = { "Rosalía", "Bécquer" };
    ASSERT_EQ(books(source.path()), expectedBooks);

    int killed = 0;
    for (int step = 1;; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        testsupport::TempDir dir(testsupport::memoryFolder());
        for (const auto& e : fs::directory_iterator(source.path()))
            fs::copy_file(e.path(), dir / e.path().filename().string());
        const bool wasKilled = rebuildKilledAt(dir.path(), step);

        // What the next start-up does before it opens anything.
        const auto [table, status] = data::recoverDataFolder(dir.path());
        ASSERT_TRUE(status.ok()) << status.toString();
        EXPECT_EQ(books(dir.path()), expectedBooks);
        EXPECT_EQ(authors(dir.path()), expectedAuthors);
        // And the rebuild that a missing index brings on.
        dbf::WorkAreas areas;
        ASSERT_TRUE(data::rebuildAll(dir.path(), areas).ok());
        EXPECT_EQ(books(dir.path()), expectedBooks);
        EXPECT_EQ(authors(dir.path()), expectedAuthors);
        // Nothing of the switch stays: build files, markers, the old files'
        // second names ("na.libros.dbf").
        for (const auto& e : fs::directory_iterator(dir.path()))
            EXPECT_FALSE(e.path().filename().string().starts_with("na.")) << e.path().filename().string();
        if (!wasKilled)
            break;
        ++killed;
        if (HasFailure())
            break;
    }
    // Every table passes through several steps.
    EXPECT_GT(killed, 18 * 5);
}
