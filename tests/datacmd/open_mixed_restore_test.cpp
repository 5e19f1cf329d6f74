// A restore whose undo the disk refused leaves files of two backups in the
// data folder: no table opens until the old files are back, and the refusal
// says why; once the disk takes writes again the next open puts them back
// and opens as ever.
#include "datacmd_support.h"

#include "data/tags.h"
#include "platform/zip/archive.h"
#include "power_cut.h"
#include "test_support.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace datatest;
using namespace Qt::Literals::StringLiterals;
namespace fs = std::filesystem;

namespace {

std::string bytesOf(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class OpeningAMixedRestore : public DataFolderTest { };

TEST_F(OpeningAMixedRestore, NothingOpensUntilTheOldFilesAreBack)
{
    ASSERT_TRUE(data::indexFolder(dir.path(), false).ok());
    // An archive whose index and table are not this folder's.
    const fs::path copies = dir / "copias";
    fs::create_directories(copies);
    for (const char* name : { "libros.cdx", "libros.dbf" }) {
        std::ofstream(copies / name, std::ios::binary) << "of another backup";
    }
    ASSERT_TRUE(kzip::createArchive(dir / "copia.zip", { copies / "libros.cdx", copies / "libros.dbf" }).status.ok());
    const std::string oldTable = bytesOf(dir / "libros.dbf");
    kzip::TEST_setSwapHook([&](const std::string& name) {
        if (name == "libros.dbf")
            testsupport::PowerCut::start(dir.path(), 1); // every call from here on fails
        return true;
    });
    const auto restored = kzip::extractArchive(dir / "copia.zip", dir.path());
    kzip::TEST_setSwapHook({});
    ASSERT_TRUE(restored.undoPending);
    ASSERT_EQ(bytesOf(dir / "libros.cdx"), "of another backup");

    EXPECT_FALSE(DB_OPENALL());
    testsupport::PowerCut::stop();
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().front().startsWith(u"No se pueden abrir los ficheros de datos: la carpeta \""_s))
        << boxes.texts().front().toStdString();
    EXPECT_TRUE(boxes.texts().front().contains(QString::fromStdString(restored.keptIn)));

    boxes.clear();
    ASSERT_TRUE(DB_OPENALL()) << boxes.texts().join(u" | "_s).toStdString();
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(bytesOf(dir / "libros.dbf"), oldTable);
    EXPECT_NE(bytesOf(dir / "libros.cdx"), "of another backup");
}

} // namespace
