// Opening the tables: all eighteen under their aliases, the messages for a
// missing file and for a failed open, the work areas left behind by each,
// and the pack of the current table.
#include "datacmd_support.h"

#include "datacmd/areas.h"
#include "datacmd/open.h"
#include "platform/kit/responder.h"
#include "test_support.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace datatest;
using namespace Qt::Literals::StringLiterals;
namespace fs = std::filesystem;

namespace {

class TableOpening : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    kit::ScriptedResponder boxes;

    void SetUp() override
    {
        makeDataFolder(dir.path());
        data::setDataFolder(dir.path());
        DB_SETUP();
    }
    void TearDown() override
    {
        DBCLOSEALL();
        data::setDataFolder({});
    }
    dbf::WorkAreas& areas() { return data::workAreas(); }
};

const QString kMissing = u"Uno de los archivos que se intentaba abrir no se ha encontrado.\r\n\r\n"
                         u"Por favor reindexe los ficheros del programa."_s;

} // namespace

TEST_F(TableOpening, TheMissingFileMessageReadsAsTheProgramHasAlwaysWrittenIt)
{
    EXPECT_EQ(missingFileMessage(), kMissing);
}

// Each cause of a failed open is named with the file and what helps, in
// Spanish (the engine's English detail never reaches the box).
TEST_F(TableOpening, AFailedOpenNamesTheFileTheCauseAndWhatHelps)
{
    struct Case {
        dbf::Status error;
        bool index;
        const char16_t* text;
    };
    const Case cases[] = {
        { dbf::Status::locked("held"), false,
            u"No se ha podido abrir el fichero \"libros.dbf\": lo tiene abierto otro programa u otra copia de "
            u"Kestrova.\r\n\r\nCierre el otro programa y vuelva a intentarlo." },
        { dbf::Status::corruption("bad"), false,
            u"No se ha podido abrir el fichero \"libros.dbf\": está dañado.\r\n\r\nRestaure una copia de seguridad "
            u"reciente (Utilidades, Restaurar) o repare el fichero con otra herramienta xBase." },
        { dbf::Status::corruption("bad"), true,
            u"No se ha podido abrir el fichero de índices \"libros.cdx\": está dañado o quedó a medio modificar."
            u"\r\n\r\nRegenere los índices (Utilidades, Reindexar)." },
        { dbf::Status::ioError("read-only file system"), false,
            u"No se ha podido abrir el fichero \"libros.dbf\": no se ha podido leer o escribir (el "
            u"fichero o la carpeta son de solo lectura, o el disco está lleno).\r\n\r\nCompruebe que se puede "
            u"escribir en la carpeta de datos y que queda espacio en el disco, o elija otra carpeta de datos "
            u"(Utilidades, Configuración)." },
    };
    for (const Case& c : cases) {
        const QString file = c.index ? u"libros.cdx"_s : u"libros.dbf"_s;
        EXPECT_EQ(openErrorMessage(file, c.error, c.index), QString::fromUtf16(c.text));
    }
}

TEST_F(TableOpening, ADamagedIndexIsNamedAndAReindexOffered)
{
    // A tag directory page of garbage: the index opens no more.
    {
        std::fstream f(dir / "libros.cdx", std::ios::in | std::ios::out | std::ios::binary);
        const std::string garbage(512, '\xA5');
        f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    EXPECT_FALSE(DB_OPENALL());
    EXPECT_EQ(areas().count(), 0u);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.requests()[0].text.startsWith(u"No se ha podido abrir el fichero de índices \"libros.cdx\""_s))
        << boxes.requests()[0].text.toStdString();
    EXPECT_TRUE(boxes.requests()[0].text.endsWith(u"Regenere los índices (Utilidades, Reindexar)."_s));
}

TEST_F(TableOpening, ATableWhoseHeaderCountsTooManyRecordsOpensWithAWarningOnce)
{
    writeTable(dir / "libros.dbf", data::fieldSpecs(*data::tableByName("libros")),
        { { { "LITITULO", "Uno" } }, { { "LITITULO", "Dos" } } });
    ASSERT_TRUE(data::indexFolder(dir.path(), false).ok());
    {
        std::fstream f(dir / "libros.dbf", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4);
        f.put(9); // nine records counted, two held
    }
    ASSERT_TRUE(DB_OPENALL());
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].kind, kit::MessageKind::Alert);
    EXPECT_TRUE(boxes.requests()[0].text.startsWith(u"El fichero \"libros.dbf\" está dañado"_s))
        << boxes.requests()[0].text.toStdString();
    EXPECT_TRUE(boxes.requests()[0].text.contains(u"solo para consulta"_s));
    DBCLOSEALL();
    // The next opening (another window) does not say it again.
    ASSERT_TRUE(DB_OPENALL());
    EXPECT_EQ(boxes.requests().size(), 1u);
}

TEST_F(TableOpening, AllTablesOpenUnderTheirAliasesWithTheDiscMediaSelected)
{
    ASSERT_TRUE(DB_OPENALL());
    const std::vector<std::string> expected = { "LI", "MU", "CN", "CD", "VI", "SO", "IN", "MA", "UB", "ID", "AG", "AU",
        "ED", "CL", "CA", "NO", "MD", "SM" };
    EXPECT_EQ(areas().aliases(), expected);
    EXPECT_EQ(areas().currentAlias(), "SM");
    EXPECT_EQ(areas().find("CD")->path().filename(), "candisc.dbf");
    EXPECT_TRUE(boxes.requests().empty());
    // Every open is exclusive: a second open of a table fails.
    EXPECT_FALSE(dbf::Table::open(dir / "libros.dbf").ok());
    DBCLOSEALL();
    EXPECT_EQ(areas().count(), 0u);
    EXPECT_TRUE(dbf::Table::open(dir / "libros.dbf").ok());
}

TEST_F(TableOpening, AMissingFileIsSaidOnceAndLeavesNoTableOpen)
{
    // Any missing file of any table, the last two (opened without naming
    // their index) included.
    for (const char* missing : { "videos.cdx", "intermed.dbf", "soporte.dbf", "libros.dbf", "musica.fpt" }) {
        SCOPED_TRACE(missing);
        testsupport::TempDir aside;
        fs::rename(dir / missing, aside / missing);
        boxes.clear();
        EXPECT_FALSE(DB_OPENALL());
        EXPECT_EQ(areas().count(), 0u);
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests()[0].kind, kit::MessageKind::Stop);
        EXPECT_EQ(boxes.requests()[0].text, kMissing);
        fs::rename(aside / missing, dir / missing);
    }
    boxes.clear();
    EXPECT_TRUE(DB_OPENALL());
}

TEST_F(TableOpening, OneMissingTableLeavesTheOthersOpen)
{
    ASSERT_TRUE(DB_OPEN(u"Libros"_s, u"LI"_s));
    fs::remove(dir / "musica.cdx");
    EXPECT_FALSE(DB_OPEN(u"Musica"_s, u"MU"_s));
    EXPECT_EQ(boxes.texts(), QStringList { kMissing });
    EXPECT_EQ(areas().aliases(), std::vector<std::string> { "LI" });
    // Without naming its index the table opens.
    EXPECT_TRUE(DB_OPENNOINDEX(u"Musica"_s, u"MU"_s));
    EXPECT_EQ(areas().currentAlias(), "MU");
}

TEST_F(TableOpening, AFailedOpenSaysSoAndClosesEveryTable)
{
    auto holder = dbf::Table::open(dir / "videos.dbf"); // another program holds it
    ASSERT_TRUE(holder.ok());
    ASSERT_TRUE(DB_OPEN(u"Libros"_s, u"LI"_s));
    const QString held = openErrorMessage(u"videos.dbf"_s, dbf::Status::locked({}));
    EXPECT_FALSE(DB_OPEN(u"Videos"_s, u"VI"_s));
    EXPECT_EQ(boxes.texts(), QStringList { held });
    EXPECT_EQ(areas().count(), 0u);

    boxes.clear();
    EXPECT_FALSE(DB_OPENALL());
    EXPECT_EQ(boxes.texts(), QStringList { held });
    EXPECT_EQ(areas().count(), 0u);
}

TEST_F(TableOpening, WithoutAnAliasATableOpensUnderItsFileName)
{
    ASSERT_TRUE(DB_OPENNOINDEX(u"CanDisc"_s));
    EXPECT_EQ(areas().currentAlias(), "CANDISC");
    // Names are found in any case, as a folder copied from Windows spells them.
    DBCLOSEALL();
    fs::rename(dir / "idiomas.dbf", dir / "IDIOMAS.DBF");
    fs::rename(dir / "idiomas.cdx", dir / "Idiomas.Cdx");
    EXPECT_TRUE(DB_OPEN(u"idiomas"_s, u"ID"_s));
}

TEST_F(TableOpening, PackRemovesTheDeletedRecordsOfTheCurrentTable)
{
    writeTable(dir / "idiomas.dbf", data::fieldSpecs(*data::tableByName("idiomas")),
        { { { "IDIOMA", "Gallego" } }, { { "IDIOMA", "Latín" } }, { { "IDIOMA", "Bable" } } }, { 1 });
    ASSERT_TRUE(DB_OPEN(u"Idiomas"_s, u"ID"_s));
    DB_PACK();
    DBCLOSEALL();
    const std::vector<Row> rows = readTable(dir / "idiomas.dbf", true);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("IDIOMA"), "Gallego");
    EXPECT_EQ(rows[1].at("IDIOMA"), "Bable");
}

TEST_F(TableOpening, OpeningAllTablesFirstFinishesAnInterruptedRebuild)
{
    writeTable(dir / "na.dbf", data::fieldSpecs(*data::tableByName("libros")), { { { "LITITULO", "Resto" } } });
    ASSERT_TRUE(DB_OPENALL());
    EXPECT_FALSE(fs::exists(dir / "na.dbf"));
    EXPECT_FALSE(fs::exists(dir / "na.fpt"));
}

// A rebuilt table whose switch cannot be finished is named, and no table
// opens (its old and new files would be mixed); once it can, it is finished.
TEST_F(TableOpening, AnInterruptedRebuildThatCannotBeFinishedIsSaidAndNothingOpens)
{
    writeTable(dir / "na.dbf", data::fieldSpecs(*data::tableByName("libros")), { { { "LITITULO", "Resto" } } });
    {
        std::ofstream(dir / "na.swap") << "libros";
    }
    // The new file cannot be renamed over a folder of that name.
    testsupport::TempDir aside;
    fs::rename(dir / "libros.dbf", aside / "libros.dbf");
    fs::create_directory(dir / "libros.dbf");
    {
        std::ofstream(dir / "libros.dbf" / "x") << "x";
    }

    EXPECT_FALSE(DB_OPENALL());
    EXPECT_EQ(areas().count(), 0u);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].kind, kit::MessageKind::Stop);
    const QString text = boxes.requests()[0].text;
    EXPECT_TRUE(text.startsWith(u"No se ha podido terminar de poner en su sitio el fichero \"libros.dbf\", que una "
                                u"actualización de los ficheros dejó a medias: "_s))
        << text.toStdString();
    EXPECT_TRUE(text.contains(u"no se abrirá ningún fichero"_s)) << text.toStdString();
    EXPECT_TRUE(fs::exists(dir / "na.dbf"));

    // The new table goes in; its index is left to the re-index, as after
    // any rebuild cut short there.
    fs::remove_all(dir / "libros.dbf");
    boxes.clear();
    EXPECT_FALSE(DB_OPENALL());
    EXPECT_EQ(boxes.texts(), QStringList { kMissing });
    EXPECT_FALSE(fs::exists(dir / "na.dbf"));
    EXPECT_FALSE(fs::exists(dir / "na.swap"));
    const std::vector<Row> rows = readTable(dir / "libros.dbf", true);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("LITITULO"), "Resto");
}
