// The re-index command: every table packed and given exactly its tags, in
// order, with their keys, conditions and directions, checked against the
// records; the orders the windows rely on; the success message only when
// asked for; a damaged index mended; a missing table said without stopping
// the others and without the integrity pass; and the refusals.
#include "datacmd_support.h"

#include "datacmd/areas.h"
#include "datacmd/entries.h"
#include "datacmd/open.h"
#include "datacmd/rebuild.h"
#include "datacmd/reindex.h"
#include "lock_holder.h"
#include "platform/dbf/table_index.h"
#include "platform/kit/responder.h"
#include "power_cut.h"
#include "shell/app.h"
#include "shell/entrypoints.h"
#include "shell/guard.h"
#include "test_support.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

using namespace datatest;
using namespace Qt::Literals::StringLiterals;
namespace fs = std::filesystem;

namespace {

const QString kSuccess = u"La regeneración de índices se realizó correctamente."_s;

int u16At(std::fstream& f, int at)
{
    char b[2] = {};
    f.seekg(at);
    f.read(b, 2);
    return int(static_cast<unsigned char>(b[0])) | int(static_cast<unsigned char>(b[1])) << 8;
}

void putU16At(std::fstream& f, int at, int value)
{
    f.seekp(at);
    f.put(static_cast<char>(value & 0xFF));
    f.put(static_cast<char>(value >> 8 & 0xFF));
}

class Reindex : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    kit::ScriptedResponder boxes;
    int integrityRuns = 0;
    bool integrityHadControls = false;
    bool integrityCompletes = true;

    void SetUp() override
    {
        data::setDataFolder(dir.path());
        DB_SETUP();
        defineEntry(u"UT_INTEGRIDAD"_s, [this](const QVariantList& args) {
            ++integrityRuns;
            integrityHadControls = qobject_cast<QLabel*>(args.value(0).value<QObject*>())
                && qobject_cast<QProgressBar*>(args.value(1).value<QObject*>());
            return QVariant(integrityCompletes);
        });
        // A data folder as the start-up leaves it: rebuilt, not yet indexed.
        dbf::WorkAreas areas;
        ASSERT_TRUE(data::rebuildAll(dir.path(), areas).ok());
    }
    void TearDown() override
    {
        undefineEntry(u"UT_INTEGRIDAD"_s);
        DBCLOSEALL();
        data::setDataFolder({});
    }

    // The records of a table in the order of one of its tags, as one field.
    std::vector<std::string> inOrder(const char* table, const char* tag, const char* field)
    {
        std::vector<std::string> out;
        auto t = dbf::Table::open(dir / (std::string(table) + ".dbf"));
        EXPECT_TRUE(t.ok());
        if (!t.ok())
            return out;
        EXPECT_TRUE((*t)->selectOrder(tag).ok()) << tag;
        dbf::Status s = (*t)->goTop();
        while (s.ok() && !(*t)->eof()) {
            out.emplace_back(dbf::trimRight((*t)->text(field)));
            s = (*t)->skip(1);
        }
        EXPECT_TRUE(s.ok()) << s.toString();
        return out;
    }
};

} // namespace

TEST_F(Reindex, EveryTableGetsExactlyItsTagsInOrder)
{
    EXPECT_TRUE(UT_INDEXAR(true));
    EXPECT_EQ(boxes.texts(), QStringList { kSuccess });
    EXPECT_EQ(boxes.requests().at(0).kind, kit::MessageKind::Info);
    EXPECT_EQ(integrityRuns, 1);
    EXPECT_TRUE(integrityHadControls);

    int tags = 0;
    for (const data::TableDef& def : data::tables()) {
        SCOPED_TRACE(def.file);
        EXPECT_EQ(fs::exists(dir / def.cdxName()), def.hasIndex());
        if (!def.hasIndex())
            continue;
        auto t = dbf::Table::open(dir / def.dbfName());
        ASSERT_TRUE(t.ok());
        dbf::TableIndex* index = (*t)->index();
        ASSERT_NE(index, nullptr);
        ASSERT_EQ(index->cdx().tagCount(), def.tags.size());
        for (size_t i = 0; i < def.tags.size(); ++i) {
            const dbf::CdxTag& tag = index->cdx().tag(i);
            const data::TagDef& want = def.tags[i];
            EXPECT_EQ(tag.name(), data::storedTagName(want.name));
            EXPECT_EQ(tag.keyExpression(), want.key) << want.name;
            EXPECT_EQ(tag.forExpression(), want.condition) << want.name;
            EXPECT_EQ(tag.descending(), want.descending) << want.name;
            ++tags;
        }
        std::vector<std::string> report;
        EXPECT_TRUE(index->check(report).ok());
    }
    EXPECT_EQ(tags, 117);
}

TEST_F(Reindex, TheDeveloperCheckerReadsEveryTableOfANewFolder)
{
    // The checker is built beside the test programs (build/tools/dbfcheck).
    const fs::path checker
        = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools" / "dbfcheck" / "dbfcheck";
    if (!fs::exists(checker))
        GTEST_SKIP() << "dbfcheck was not built (KESTROVA_BUILD_TOOLS off)";
    writeTable(dir / "libros.dbf", data::fieldSpecs(*data::tableByName("libros")),
        { { { "LITITULO", ansi("Añoranza") }, { "LIOBSERV", "nota" } } });
    ASSERT_TRUE(UT_INDEXAR(false));
    for (const data::TableDef& def : data::tables()) {
        const std::string command = checker.string() + " --dump " + (dir / def.dbfName()).string() + " >/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << def.file;
    }
}

TEST_F(Reindex, TheSuccessMessageOnlyWhenAskedFor)
{
    EXPECT_TRUE(UT_INDEXAR(false));
    EXPECT_TRUE(boxes.requests().empty());
    registerDataLayer();
    EXPECT_TRUE(callEntry(u"UT_INDEXAR"_s, { true }, false).toBool());
    EXPECT_EQ(boxes.texts(), QStringList { kSuccess });
    boxes.clear();
    EXPECT_TRUE(callEntry(u"UT_INDEXAR"_s, {}, false).toBool());
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(Reindex, TagNamesReachTheirTagsByTheirFirstTenCharacters)
{
    writeTable(dir / "autores.dbf", data::fieldSpecs(*data::tableByName("autores")),
        { { { "AUCATEGOR", "C" }, { "AUNOMBRE", "Falla" }, { "AUMATERIA", "Zarzuela" } },
            { { "AUCATEGOR", "I" }, { "AUNOMBRE", "Camarón" }, { "AUMATERIA", "Flamenco" } },
            { { "AUCATEGOR", "C" }, { "AUNOMBRE", "Albéniz" }, { "AUMATERIA", "Clásica" } } });
    ASSERT_TRUE(UT_INDEXAR(false));
    auto t = dbf::Table::open(dir / "autores.dbf");
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE((*t)->selectOrder("compositores").ok());
    EXPECT_EQ((*t)->orderName(), "COMPOSITOR");
    ASSERT_TRUE((*t)->selectOrder("mcompositores").ok());
    EXPECT_EQ((*t)->orderName(), "MCOMPOSITO");
    ASSERT_TRUE((*t)->close().ok());
    EXPECT_EQ(inOrder("autores", "compositores", "AUNOMBRE"), (std::vector<std::string> { "Albéniz", "Falla" }));
    // The subject tag is keyed by subject, then name.
    EXPECT_EQ(inOrder("autores", "mcompositores", "AUNOMBRE"), (std::vector<std::string> { "Albéniz", "Falla" }));
    EXPECT_EQ(inOrder("autores", "interpretes", "AUNOMBRE"), (std::vector<std::string> { "Camarón" }));
}

TEST_F(Reindex, LentItemsNeedBothBorrowerAndDate)
{
    writeTable(dir / "libros.dbf", data::fieldSpecs(*data::tableByName("libros")),
        { { { "LITITULO", "Solo fecha" }, { "LIFECHAPR", "20240301" } },
            { { "LITITULO", "Prestado" }, { "LIFECHAPR", "20240201" }, { "LIPRESTAD", "Luis" } },
            { { "LITITULO", "Solo nombre" }, { "LIPRESTAD", "Ana" } }, { { "LITITULO", "En casa" } } });
    ASSERT_TRUE(UT_INDEXAR(false));
    EXPECT_EQ(inOrder("libros", "prestados", "LITITULO"), (std::vector<std::string> { "Prestado" }));
    // Every book is in the loan-date order, those without a date first.
    EXPECT_EQ(inOrder("libros", "fchprestamo", "LITITULO"),
        (std::vector<std::string> { "En casa", "Solo nombre", "Prestado", "Solo fecha" }));
}

TEST_F(Reindex, TheOverallRatingOrderRunsFromFiveDownAndTitlesFromZ)
{
    writeTable(dir / "internet.dbf", data::fieldSpecs(*data::tableByName("internet")),
        { { { "INNOMBRE", "Biblioteca" }, { "INVALORAC", "3" } }, { { "INNOMBRE", "Archivo" }, { "INVALORAC", "5" } },
            { { "INNOMBRE", "Zoo" }, { "INVALORAC", "5" } }, { { "INNOMBRE", "Museo" }, { "INVALORAC", "1" } } });
    ASSERT_TRUE(UT_INDEXAR(false));
    EXPECT_EQ(inOrder("internet", "vglobal", "INNOMBRE"),
        (std::vector<std::string> { "Zoo", "Archivo", "Biblioteca", "Museo" }));
}

TEST_F(Reindex, SoftwareEnvironmentsSurviveAnyNumberOfReindexes)
{
    writeTable(dir / "software.dbf", data::fieldSpecs(*data::tableByName("software")),
        { { { "SOTITULO", "Mac" }, { "SOENTORNO6", "4" } }, { { "SOTITULO", "Antiguo" } },
            { { "SOTITULO", "Viejo DOS" }, { "SOENTORNO", "1" } } });
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(UT_INDEXAR(false));
        const std::vector<Row> rows = readTable(dir / "software.dbf");
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0].at("SOENTORNO6"), "4");
        EXPECT_EQ(rows[0].at("SOENTORNO"), ""); // blank: none
        EXPECT_EQ(rows[1].at("SOENTORNO"), "3"); // the integrity pass makes it environment 2
        EXPECT_EQ(rows[1].at("SOENTORNO6"), "");
        EXPECT_EQ(rows[2].at("SOENTORNO"), "1");
    }
}

TEST_F(Reindex, DeletedRecordsAreGoneAndEmptyTablesGetTheirTags)
{
    writeTable(dir / "videos.dbf", data::fieldSpecs(*data::tableByName("videos")),
        { { { "VITITULO", "Borrada" } }, { { "VITITULO", "Queda" } } }, { 0 });
    ASSERT_TRUE(UT_INDEXAR(false));
    const std::vector<Row> rows = readTable(dir / "videos.dbf", true);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("VITITULO"), "Queda");

    auto t = dbf::Table::open(dir / "idiomas.dbf");
    ASSERT_TRUE(t.ok());
    ASSERT_NE((*t)->index(), nullptr);
    EXPECT_EQ((*t)->orderCount(), 1);
    ASSERT_TRUE((*t)->selectOrder("idioma").ok());
    EXPECT_EQ(*(*t)->keyCount(), 0u);
}

TEST_F(Reindex, ADamagedIndexIsMadeAnew)
{
    ASSERT_TRUE(UT_INDEXAR(false));
    {
        std::ofstream damage(dir / "editores.cdx", std::ios::binary | std::ios::in | std::ios::out);
        damage.seekp(0);
        damage << std::string(1024, '\x7f');
    }
    EXPECT_FALSE(DB_OPENALL());
    boxes.clear();
    EXPECT_TRUE(UT_INDEXAR(false));
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_TRUE(DB_OPENALL());
}

TEST_F(Reindex, AnIntegrityPassThatFailsGetsNoSuccessMessage)
{
    integrityCompletes = false;
    EXPECT_FALSE(UT_INDEXAR(true));
    EXPECT_EQ(integrityRuns, 1);
    EXPECT_FALSE(boxes.texts().contains(kSuccess));
    integrityCompletes = true;
    boxes.clear();
    EXPECT_TRUE(UT_INDEXAR(true));
    EXPECT_EQ(boxes.texts(), QStringList { kSuccess });
}

// A program without the integrity pass is a fault of its wiring: the missing
// entry is told, and the re-index is not a success.
TEST_F(Reindex, AMissingIntegrityPassIsToldAndNoSuccess)
{
    undefineEntry(u"UT_INTEGRIDAD"_s);
    QStringList undefined;
    const UndefinedEntryHandler previous
        = setUndefinedEntryHandler([&undefined](const QString& name) { undefined << name; });
    const bool done = UT_INDEXAR(true);
    setUndefinedEntryHandler(previous);
    EXPECT_FALSE(done);
    EXPECT_TRUE(undefined.contains(u"UT_INTEGRIDAD"_s)) << undefined.join(u' ').toStdString();
    EXPECT_FALSE(boxes.texts().contains(kSuccess));
}

TEST_F(Reindex, AMissingTableIsSaidAndTheOthersAreIndexedWithoutTheIntegrityPass)
{
    fs::remove(dir / "cancion.dbf");
    EXPECT_FALSE(UT_INDEXAR(true));
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text,
        u"No se han podido generar los índices de un fichero:\r\n- \"cancion.dbf\" (Fichero de Canciones): falta el "
        u"fichero o su fichero de notas.\r\nLos demás ficheros se han indexado, y la comprobación de la integridad "
        u"de los datos, que necesita todos los ficheros, no se ha completado. Vuelva a regenerar los índices "
        u"cuando se haya corregido el problema.\r\n\r\nRegenere los índices (Utilidades, Reindexar) o restaure "
        u"una copia de seguridad."_s);
    EXPECT_EQ(integrityRuns, 0);
    for (const char* indexed : { "materias.cdx", "libros.cdx", "candisc.cdx", "soporte.cdx" })
        EXPECT_TRUE(fs::exists(dir / indexed)) << indexed;
    EXPECT_FALSE(fs::exists(dir / "cancion.cdx"));
}

// One damaged table (its header counts more records than it holds) does not
// cost the others their indexes: they are rebuilt and indexed, the damaged one
// keeps its files and index and is named with the cause and what helps, and
// the tables open afterwards (the damaged one for reading, with a warning).
TEST_F(Reindex, ADamagedTableIsNamedAndTheOthersAreRebuiltAndIndexed)
{
    writeTable(dir / "libros.dbf", data::fieldSpecs(*data::tableByName("libros")),
        { { { "LITITULO", "Uno" } }, { { "LITITULO", "Dos" } } });
    ASSERT_TRUE(UT_INDEXAR(false));
    {
        std::fstream f(dir / "libros.dbf", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4);
        f.put(9);
    }
    const std::string booksIndex = fileBytes(dir / "libros.cdx");
    fs::remove(dir / "materias.cdx");
    boxes.clear();
    integrityRuns = 0;

    EXPECT_FALSE(UT_ACTUALIZAR());
    EXPECT_TRUE(lastRebuildFailed());
    ASSERT_EQ(boxes.requests().size(), 1u);
    const QString said = boxes.requests()[0].text;
    EXPECT_TRUE(said.startsWith(u"No se ha podido actualizar un fichero de datos:\r\n- \"libros.dbf\" (Fichero de "
                                u"Libros): está dañado."_s))
        << said.toStdString();
    EXPECT_TRUE(said.contains(u"Restaure una copia de seguridad"_s)) << said.toStdString();
    EXPECT_FALSE(said.contains(u"corruption"_s)); // no engine text in English
    boxes.clear();

    EXPECT_FALSE(UT_INDEXAR(true)); // not complete: libros was left as it is
    EXPECT_TRUE(boxes.requests().empty()) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(integrityRuns, 0);
    for (const data::ReindexStep& step : data::reindexSteps())
        EXPECT_TRUE(fs::exists(dir / step.table->cdxName())) << step.table->cdxName();
    EXPECT_EQ(fileBytes(dir / "libros.cdx"), booksIndex);

    // The program is usable: every table opens, the damaged one with a warning.
    EXPECT_TRUE(DB_OPENALL());
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.requests()[0].text.startsWith(u"El fichero \"libros.dbf\" está dañado"_s));
    DBCLOSEALL();
}

// One wrong length byte in a table's header (the field list's end not where
// the header length says, a record length one too long) would shift every
// record read through it: the table is damaged, and Reindexar leaves it as
// it is instead of rewriting it scrambled and saying it succeeded.
TEST_F(Reindex, AHeaderWhoseLengthsDisagreeWithItsFieldsIsNeverRewritten)
{
    const std::pair<const char*, std::function<void(std::fstream&, int, int)>> damages[] = {
        { "header length 32 too large", [](std::fstream& f, int header, int) { putU16At(f, 8, header + 32); } },
        { "header length 32 too small", [](std::fstream& f, int header, int) { putU16At(f, 8, header - 32); } },
        { "record length 1 too large", [](std::fstream& f, int, int record) { putU16At(f, 10, record + 1); } },
    };
    bool first = true;
    for (const auto& [why, damage] : damages) {
        SCOPED_TRACE(why);
        writeTable(dir / "libros.dbf", data::fieldSpecs(*data::tableByName("libros")),
            { { { "LITITULO", "Uno" } }, { { "LITITULO", "Dos" } }, { { "LITITULO", "Tres" } } });
        ASSERT_TRUE(UT_INDEXAR(false));
        {
            std::fstream f(dir / "libros.dbf", std::ios::in | std::ios::out | std::ios::binary);
            damage(f, u16At(f, 8), u16At(f, 10));
        }
        const std::string damaged = fileBytes(dir / "libros.dbf");
        boxes.clear();
        integrityRuns = 0;

        EXPECT_FALSE(UT_ACTUALIZAR());
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.requests()[0].text.contains(u"\"libros.dbf\" (Fichero de Libros): está dañado."_s))
            << boxes.requests()[0].text.toStdString();
        boxes.clear();
        EXPECT_FALSE(UT_INDEXAR(true));
        EXPECT_FALSE(boxes.texts().join(u'|').contains(kSuccess)) << boxes.texts().join(u'|').toStdString();
        EXPECT_EQ(integrityRuns, 0);
        EXPECT_EQ(fileBytes(dir / "libros.dbf"), damaged) << "the damaged table was rewritten";

        // It opens for reading, with the warning damaged tables get (said
        // once per file while the program runs).
        boxes.clear();
        EXPECT_TRUE(DB_OPENALL());
        ASSERT_EQ(boxes.requests().size(), first ? 1u : 0u);
        if (first) {
            EXPECT_TRUE(boxes.requests()[0].text.startsWith(u"El fichero \"libros.dbf\" está dañado"_s))
                << boxes.requests()[0].text.toStdString();
        }
        first = false;
        DBCLOSEALL();
        EXPECT_EQ(fileBytes(dir / "libros.dbf"), damaged);
    }
}

// Files held for exclusive use by another process, as a second copy of the
// program holds its open tables, until the holder goes.
testsupport::LockHolder heldElsewhere(const std::vector<fs::path>& files)
{
    return testsupport::LockHolder([files] {
        for (const fs::path& f : files) {
            const int fd = ::open(f.c_str(), O_RDWR);
            if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
                return false;
        }
        return true;
    });
}

// Another copy of the program holding every table: the ribbon's "Reindexar"
// (the rebuild, then the re-index) says once which tables it could not
// update, with the cause, and claims nothing it did not do; the re-index on
// its own likewise.
TEST_F(Reindex, TablesHeldByAnotherCopyAreSaidInOneBox)
{
    writeTable(dir / "libros.dbf", data::fieldSpecs(*data::tableByName("libros")), { { { "LITITULO", "Uno" } } });
    std::vector<fs::path> every;
    for (const data::TableDef& table : data::tables())
        every.push_back(dir / table.dbfName());
    {
        const testsupport::LockHolder other = heldElsewhere(every);
        ASSERT_TRUE(other.holding());
        EXPECT_FALSE(UT_ACTUALIZAR());
        EXPECT_FALSE(UT_INDEXAR(true));
        ASSERT_EQ(boxes.requests().size(), 1u) << boxes.texts().join(u" | "_s).toStdString();
        const QString said = boxes.requests()[0].text;
        EXPECT_EQ(boxes.requests()[0].kind, kit::MessageKind::Stop);
        EXPECT_TRUE(said.startsWith(u"No se ha podido actualizar ningún fichero de datos: lo tiene abierto otro "
                                    u"programa u otra copia de Kestrova."_s))
            << said.toStdString();
        EXPECT_FALSE(said.contains(u"se han indexado"_s)) << said.toStdString();
        EXPECT_EQ(integrityRuns, 0);
    }
    EXPECT_EQ(readTable(dir / "libros.dbf").at(0).at("LITITULO"), "Uno");

    boxes.clear();
    {
        const testsupport::LockHolder other = heldElsewhere({ dir / "libros.dbf", dir / "videos.dbf" });
        ASSERT_TRUE(other.holding());
        EXPECT_FALSE(UT_INDEXAR(true));
    }
    ASSERT_EQ(boxes.requests().size(), 1u) << boxes.texts().join(u" | "_s).toStdString();
    EXPECT_EQ(boxes.requests()[0].text,
        u"No se han podido generar los índices de 2 ficheros:\r\n- \"libros.dbf\" (Fichero de Libros), "
        u"\"videos.dbf\" (Fichero de Videos): lo tiene abierto otro programa u otra copia de Kestrova.\r\nLos "
        u"demás ficheros se han indexado, y la comprobación de la integridad de los datos, que necesita todos los "
        u"ficheros, no se ha completado. Vuelva a regenerar los índices cuando se haya corregido el problema."
        u"\r\n\r\nCierre el otro programa y vuelva a intentarlo."_s);
    EXPECT_TRUE(fs::exists(dir / "materias.cdx"));
    EXPECT_EQ(integrityRuns, 0);
}

// A data folder that cannot be written (the fault layer fails every write,
// creation and change of names in it): one box, saying that nothing was
// updated or indexed, for the rebuild; one for the re-index on its own.
TEST_F(Reindex, AFolderThatCannotBeWrittenIsSaidInOneBox)
{
    ASSERT_TRUE(UT_INDEXAR(false));
    boxes.clear();
    testsupport::PowerCut::start(dir.path(), 1);
    EXPECT_FALSE(UT_ACTUALIZAR());
    EXPECT_FALSE(UT_INDEXAR(true));
    testsupport::PowerCut::stop();
    ASSERT_EQ(boxes.requests().size(), 1u) << boxes.texts().join(u" | "_s).toStdString();
    const QString rebuilt = boxes.requests()[0].text;
    EXPECT_EQ(rebuilt,
        u"No se ha podido actualizar ningún fichero de datos: no se ha podido leer o escribir: el disco ha dado "
        u"un error de lectura o escritura.\r\nSus datos se conservan tal como estaban y sus índices no se "
        u"regenerarán.\r\n\r\nCompruebe el disco con las herramientas del sistema y restaure una copia de "
        u"seguridad si algún fichero no se puede leer."_s)
        << rebuilt.toStdString();

    boxes.clear();
    testsupport::PowerCut::start(dir.path(), 1);
    EXPECT_FALSE(UT_INDEXAR(true));
    testsupport::PowerCut::stop();
    ASSERT_EQ(boxes.requests().size(), 1u) << boxes.texts().join(u" | "_s).toStdString();
    const QString indexed = boxes.requests()[0].text;
    EXPECT_TRUE(indexed.startsWith(u"No se ha podido generar ningún índice: no se ha podido leer o escribir"_s))
        << indexed.toStdString();
    EXPECT_TRUE(indexed.contains(u"La comprobación de la integridad de los datos no se ha hecho."_s))
        << indexed.toStdString();
    EXPECT_EQ(integrityRuns, 1); // only the first, before the folder could not be written
}

TEST_F(Reindex, RefusedWhileADialogIsOpen)
{
    testsupport::TempDir programFolder;
    TApplication app(QString::fromStdString(programFolder.str()));
    setOApp(&app);
    QPointer<QWidget> window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    app.oDlg = window;
    {
        EditGuard form;
        EXPECT_FALSE(UT_INDEXAR(true));
        EXPECT_TRUE(boxes.requests().empty());
        EXPECT_FALSE(fs::exists(dir / "libros.cdx"));
    }
    EXPECT_TRUE(UT_INDEXAR(false));
    EXPECT_TRUE(fs::exists(dir / "libros.cdx"));
    delete window.data();
    setOApp(nullptr);
}
