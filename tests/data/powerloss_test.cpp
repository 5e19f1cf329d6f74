// A structure rebuild cut short by a power cut at any write, sync or rename
// of the engine never loses a committed record: whatever of the unsynced
// writes the disk kept (none, all, some in any order, the last one torn),
// the folder opens as the next start-up opens it, with every live record of
// the old tables and its memo, and a rebuild run then succeeds.
#include "data_support.h"
#include "old_folder.h"

#include "data/structure.h"
#include "platform/dbf/fileio.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace datatest;
namespace fs = std::filesystem;

namespace {

} // namespace

TEST(RebuildPowerLoss, ACutAtAnyWriteNeverLosesACommittedRecord)
{
    using Loss = dbf::TEST_PowerCut::Loss;
    testsupport::TempDir source;
    writeOldFolder(source.path());
    const std::vector<Book> expectedBooks = { { "Primero", "memo uno" }, { "Tercero", std::string(300, 'm') } };
    const std::vector<std::string> expectedAuthors = { "Rosalía", "Bécquer" };
    ASSERT_EQ(books(source.path()), expectedBooks);

    int cuts = 0;
    for (int cutAt = 1; cutAt < 5000; ++cutAt) {
        bool finished = false;
        for (Loss loss : { Loss::dropAll, Loss::tornLast, Loss::someInAnyOrder }) {
            SCOPED_TRACE("cut at " + std::to_string(cutAt) + ", loss " + std::to_string(static_cast<int>(loss)));
            testsupport::TempDir dir(testsupport::memoryFolder());
            for (const auto& e : fs::directory_iterator(source.path()))
                fs::copy_file(e.path(), dir.path() / e.path().filename());
            dbf::TEST_PowerCut::start(dir.path(), cutAt);
            {
                dbf::WorkAreas areas;
                const bool ok = data::rebuildAll(dir.path(), areas).ok();
                finished = !dbf::TEST_PowerCut::cut();
                EXPECT_EQ(ok, finished);
            }
            dbf::TEST_PowerCut::powerLoss(loss, static_cast<unsigned>(cutAt));

            // What the next start-up does before it opens anything.
            const auto [table, status] = data::recoverDataFolder(dir.path());
            ASSERT_TRUE(status.ok()) << status.toString();
            EXPECT_EQ(books(dir.path()), expectedBooks);
            EXPECT_EQ(authors(dir.path()), expectedAuthors);
            // And the rebuild that a missing or refused index brings on.
            dbf::WorkAreas areas;
            ASSERT_TRUE(data::rebuildAll(dir.path(), areas).ok());
            EXPECT_EQ(books(dir.path()), expectedBooks);
            EXPECT_EQ(authors(dir.path()), expectedAuthors);
            if (HasFailure())
                return;
        }
        if (finished)
            break;
        ++cuts;
    }
    // Eighteen tables, each made, filled, synced and switched in.
    EXPECT_GT(cuts, 18 * 5);
}
