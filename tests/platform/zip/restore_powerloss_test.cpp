// A power cut at any write, sync or change of names of a restore leaves the
// data folder, once the next restore or backup has cleared what the cut
// left, holding either every old file or every new one, each whole; the new
// ones, and only they, with the mark that their rebuild and re-index are
// still due.
#include "platform/zip/archive.h"
#include "power_cut.h"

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

TEST(RestorePowerLoss, ACutAnywhereLeavesTheOldFilesOrTheNewOnes)
{
    const Files before { { "libros.dbf", std::string(3000, 'o') }, { "libros.fpt", "old memos" },
        { "otro.txt", "stays" } };
    const Files members { { "libros.dbf", std::string(5000, 'n') }, { "libros.cdx", std::string(700, 'i') },
        { "libros.fpt", "new memos" } };
    Files after = before;
    for (const auto& [name, data] : members)
        after[name] = data;
    const auto archiveOf = [](const fs::path& folder) { return folder.parent_path() / "copia.zip"; };

    const int cuts = testsupport::cutAtEveryOperation(
        [&](const fs::path& folder) {
            writeFiles(folder, before);
            zipFile zf = zipOpen64(archiveOf(folder).c_str(), APPEND_STATUS_CREATE);
            ASSERT_NE(zf, nullptr);
            for (const auto& [name, data] : members) {
                zip_fileinfo info {};
                ASSERT_EQ(zipOpenNewFileInZip(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9),
                    ZIP_OK);
                zipWriteInFileInZip(zf, data.data(), static_cast<unsigned>(data.size()));
                zipCloseFileInZip(zf);
            }
            zipClose(zf, nullptr);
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

} // namespace
