// A power cut at any write, sync or change of names of a restore leaves the
// data folder, once the next restore or backup has cleared what the cut
// left, holding either every old file or every new one, each whole; the new
// ones, and only they, with the mark that their rebuild and re-index are
// still due.
#include "platform/zip/archive.h"
#include "power_cut.h"
#include "test_support.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <minizip/zip.h>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

Files contentsOf(const fs::path& folder)
{
    Files out;
    for (const auto& e : fs::directory_iterator(folder)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        out[e.path().filename().string()] = e.is_regular_file() ? s.str() : std::string("<folder>");
    }
    return out;
}

void writeFiles(const fs::path& folder, const Files& files)
{
    for (const auto& [name, data] : files)
        std::ofstream(folder / name, std::ios::binary) << data;
}

void writeArchive(const fs::path& archive, const Files& members)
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

const Files kBefore { { "libros.dbf", std::string(3000, 'o') }, { "libros.fpt", "old memos" },
    { "otro.txt", "stays" } };
const Files kMembers { { "libros.dbf", std::string(5000, 'n') }, { "libros.cdx", std::string(700, 'i') },
    { "libros.fpt", "new memos" } };

TEST(RestorePowerLoss, ACutAnywhereLeavesTheOldFilesOrTheNewOnes)
{
    const Files& before = kBefore;
    Files after = before;
    for (const auto& [name, data] : kMembers)
        after[name] = data;
    const auto archiveOf = [](const fs::path& folder) { return folder.parent_path() / "copia.zip"; };

    const int cuts = testsupport::cutAtEveryOperation(
        [&](const fs::path& folder) {
            writeFiles(folder, before);
            writeArchive(archiveOf(folder), kMembers);
        },
        [&](const fs::path& folder) { (void)kzip::extractArchive(archiveOf(folder), folder); },
        [&](const fs::path& folder, bool finished, const std::string& what) {
            SCOPED_TRACE(what);
            std::string left;
            for (const auto& e : fs::recursive_directory_iterator(folder))
                left += e.path().lexically_relative(folder).string() + " ";
            SCOPED_TRACE("left by the cut: " + left);
            // What the next restore or backup does first.
            kzip::removeRestoreLeftovers(folder);
            Files now = contentsOf(folder);
            std::string shown;
            for (const auto& [name, data] : now)
                shown += name + " (" + std::to_string(data.size()) + " bytes, starts " + data.substr(0, 1) + ") ";
            const bool marked = now.erase(".kestrova-restored") == 1;
            EXPECT_EQ(marked, kzip::restoreMarkWaits(folder));
            if (finished)
                EXPECT_TRUE(now == after) << shown;
            else
                EXPECT_TRUE(now == before || now == after) << shown;
            EXPECT_EQ(marked, now == after) << shown;
        });
    // Every member is staged, synced, journalled and renamed in: many cuts.
    EXPECT_GT(cuts, 20);
}

// One call of the restore fails (a sync of a folder, a rename, a write: a
// bad sector, a device that drops a request), each in turn, and the power
// is cut once the restore has returned. A restore that reports success must
// have its files on disk; one that reports failure must have left the old
// ones: a failed sync is a failure, not a success that a power cut undoes.
TEST(RestorePowerLoss, EveryFailedCallIsReportedAndLeavesTheOldFiles)
{
    Files after = kBefore;
    for (const auto& [name, data] : kMembers)
        after[name] = data;
    int failAt = 1;
    for (;; ++failAt) {
        SCOPED_TRACE("call " + std::to_string(failAt) + " fails");
        testsupport::TempDir dir(testsupport::memoryFolder());
        const fs::path folder = dir / "datos";
        fs::create_directories(folder);
        writeFiles(folder, kBefore);
        writeArchive(dir / "copia.zip", kMembers);
        testsupport::PowerCut::failOne(folder, failAt);
        const kzip::ExtractResult result = kzip::extractArchive(dir / "copia.zip", folder);
        const bool failed = testsupport::PowerCut::cut();
        testsupport::PowerCut::powerLoss(testsupport::PowerCut::Loss::dropAll);
        if (!failed)
            break;
        kzip::removeRestoreLeftovers(folder);
        Files now = contentsOf(folder);
        const bool marked = now.erase(".kestrova-restored") == 1;
        EXPECT_EQ(now, result.status.ok() ? after : kBefore) << result.status.message();
        EXPECT_EQ(marked, result.status.ok());
        if (::testing::Test::HasFailure())
            break;
    }
    EXPECT_GT(failAt, 20);
}

} // namespace
