// The old-data import in the whole program ("Utilidades", "Importar"): the
// old tables are rebuilt and indexed beside the present ones before any
// present file is replaced, so a damaged old table costs nothing.
#include "app/modules.h"
#include "datacmd/areas.h"
#include "platform/dbf/table.h"
#include "platform/kit/filedialogs.h"
#include "program_fixture.h"
#include "shell/entrypoints.h"

#include <QDir>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <vector>

using namespace Qt::StringLiterals;
namespace fs = std::filesystem;

namespace {

const QString kFailed = u"La importación no se ha podido completar; los datos actuales no se han modificado."_s;

std::map<std::string, std::string> snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        out[name] = entry.is_directory()
            ? std::string("folder")
            : testsupport::readFile(QString::fromStdString(entry.path().string())).toStdString();
    }
    return out;
}

// The records of a table that are not marked deleted.
std::uint32_t records(const fs::path& table)
{
    auto t = dbf::Table::open(table);
    EXPECT_TRUE(t.ok()) << t.status().toString();
    if (!t.ok())
        return 0;
    std::uint32_t n = 0;
    for (std::uint32_t r = 1; r <= (*t)->lastRec(); ++r)
        if ((*t)->goTo(r).ok() && !(*t)->deleted())
            ++n;
    EXPECT_TRUE((*t)->close().ok());
    return n;
}

// The names whose contents differ between two snapshots (or that only one has).
std::vector<std::string> changed(
    const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after)
{
    std::vector<std::string> out;
    for (const auto& [name, bytes] : before)
        if (!after.count(name) || after.at(name) != bytes)
            out.push_back(name);
    for (const auto& [name, bytes] : after)
        if (!before.count(name))
            out.push_back(name);
    return out;
}

class ImportAppTest : public testsupport::ProgramTest {
protected:
    fs::path old = dir / "viejo";
    kit::ScriptedFileChooser files;

    ImportAppTest()
    {
        registerModules();
        DB_SETUP();
        fs::create_directories(old);
    }

    void runImport()
    {
        files.push(QString::fromStdString(old.string()));
        testsupport::driveModal([] { callEntry(u"UTIMPORTARVERSION"_s); },
            [](QDialog* dlg) {
                testsupport::pressButton(dlg, 102);
                testsupport::pressButton(dlg, 1);
            });
    }
};

// The box says the import failed, that the present data are unchanged (and
// they are), and why the old table could not be taken in, truly: random
// bytes are not a format the program "can read but not modify".
TEST_F(ImportAppTest, ADamagedOldTableLeavesThePresentBooksAsTheyWere)
{
    makeData(294);
    start();
    std::mt19937 random(43);
    QByteArray noise(2000, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    QByteArray headed = noise; // a table's first byte over the same noise
    headed[0] = 0x03;
    const QString reason = u"\r\nNo se ha podido leer el fichero \"libros.dbf\" (Fichero de Libros) de la versión "
                           "antigua: "_s;
    const struct {
        const char* what;
        QByteArray bytes;
        QString cause;
    } sources[] = {
        { "random bytes", noise, u"no es una tabla que el programa sepa leer, o está dañado."_s },
        { "a table's first byte over random bytes", headed, u"está dañado."_s },
    };
    const auto before = snapshot(data);
    const std::uint32_t books = records(data / "libros.dbf");
    ASSERT_GT(books, 250U);
    for (const auto& source : sources) {
        SCOPED_TRACE(source.what);
        ASSERT_TRUE(testsupport::writeFile(QString::fromStdString((old / "libros.dbf").string()), source.bytes));
        boxes.clear();
        runImport();
        EXPECT_EQ(boxes.texts(), QStringList { kFailed + reason + source.cause });
        EXPECT_EQ(changed(before, snapshot(data)), std::vector<std::string> {});
        EXPECT_EQ(records(data / "libros.dbf"), books);
    }
}

// A sound old table whose memo file is damaged: the box names the memo
// file, not the table beside it.
TEST_F(ImportAppTest, ADamagedOldMemoFileIsNamedForItself)
{
    makeData(40);
    start();
    fs::copy_file(data / "libros.dbf", old / "libros.dbf");
    std::mt19937 random(7);
    QByteArray noise(3000, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    ASSERT_TRUE(testsupport::writeFile(QString::fromStdString((old / "libros.fpt").string()), noise));
    const auto before = snapshot(data);
    runImport();
    ASSERT_EQ(boxes.texts().size(), 1) << boxes.texts().join(u'|').toStdString();
    const QString said = boxes.texts().front();
    EXPECT_TRUE(said.startsWith(kFailed + u"\r\nNo se ha podido leer el fichero \"libros.fpt\" (Fichero de Libros)"_s))
        << said.toStdString();
    EXPECT_FALSE(said.contains(u"libros.dbf"_s)) << said.toStdString();
    EXPECT_EQ(changed(before, snapshot(data)), std::vector<std::string> {});
}

TEST_F(ImportAppTest, AnOldFolderBecomesTheDataWithItsIndexes)
{
    makeData(40);
    ASSERT_TRUE(kgen::writeSampleFolder(old, 25, 7).ok());
    for (const auto& entry : fs::directory_iterator(old))
        if (entry.path().extension() == ".cdx")
            fs::remove(entry.path()); // an older version's folder: no index files of this one
    const std::uint32_t oldBooks = records(old / "libros.dbf");
    ASSERT_GT(oldBooks, 0U);
    start();

    runImport();
    EXPECT_EQ(boxes.texts(), QStringList { u"La importación se realizó correctamente."_s });
    closeApp();
    EXPECT_EQ(records(data / "libros.dbf"), oldBooks);
    EXPECT_TRUE(fs::exists(data / "libros.cdx"));
    for (const auto& entry : fs::directory_iterator(data))
        EXPECT_FALSE(entry.is_directory()) << entry.path(); // nothing staged or set aside is left
}

} // namespace
