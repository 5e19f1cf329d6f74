// Opening a table whose file does not agree with its header's record count:
// a record cut mid-way, a header one or two records ahead, records past the
// header's count (another program left the table open). Each is said once
// per file, naming it; the index of a table with uncounted records is
// refused until a re-index makes it with every record.
#include "datacmd_support.h"

#include "data/tags.h"
#include "datacmd/areas.h"
#include "datacmd/open.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_index.h"
#include "platform/kit/responder.h"
#include "test_support.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace datatest;
using namespace Qt::Literals::StringLiterals;
namespace fs = std::filesystem;

namespace {

std::uint32_t u16At(const std::string& b, size_t at)
{
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8;
}

void putCount(std::string& b, std::uint32_t n)
{
    for (int i = 0; i < 4; ++i)
        b[size_t(4 + i)] = char((n >> (8 * i)) & 0xFF);
}

void overwrite(const fs::path& p, const std::string& bytes)
{
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

class OpeningACountMismatch : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    kit::ScriptedResponder boxes;

    void SetUp() override
    {
        makeDataFolder(dir.path());
        writeTable(dir / "libros.dbf", data::fieldSpecs(*data::tableByName("libros")),
            { { { "LITITULO", "Uno" } }, { { "LITITULO", "Dos" } }, { { "LITITULO", "Tres" } } });
        ASSERT_TRUE(data::indexFolder(dir.path(), false).ok());
        data::setDataFolder(dir.path());
        DB_SETUP();
    }
    void TearDown() override
    {
        DBCLOSEALL();
        data::setDataFolder({});
    }
    // Records 4 and 5 appended without the index and left out of the
    // header's count, as a program stopped while it held the table leaves it.
    void leaveOpenByAnotherProgram()
    {
        {
            auto t = dbf::Table::open(dir / "libros.dbf", { .noIndex = true });
            ASSERT_TRUE(t.ok()) << t.status().toString();
            for (const char* title : { "Cuatro", "Cinco" }) {
                ASSERT_TRUE((*t)->appendBlank().ok());
                ASSERT_TRUE((*t)->putText("LITITULO", title).ok());
            }
            ASSERT_TRUE((*t)->close().ok());
        }
        std::string bytes = fileBytes(dir / "libros.dbf");
        putCount(bytes, 3);
        overwrite(dir / "libros.dbf", bytes);
    }
    QString onlyBox() const
    {
        EXPECT_EQ(boxes.requests().size(), 1u);
        return boxes.requests().empty() ? QString() : boxes.requests()[0].text;
    }
};

} // namespace

// Each kind of mismatch opens with one warning that names the file and
// says what was found; the next opening in the session says nothing more.
TEST_F(OpeningACountMismatch, EachKindIsSaidOnceNamingTheFile)
{
    struct Case {
        const char* name;
        std::uint32_t headerCount; // the three records' header made to say this
        size_t cut; // bytes taken off the end (end-of-file byte included)
        size_t extra; // bytes of a record cut short added at the end
        const char16_t* says;
        const char16_t* helps;
    };
    const Case cases[] = {
        { "cut mid-record", 3, 0, 0, u"tiene cortado o le falta su último registro", u"Reindexar" },
        { "header one ahead", 4, 0, 0, u"tiene cortado o le falta su último registro", u"Reindexar" },
        { "header two ahead", 5, 0, 0, u"está dañado", u"solo para consulta" },
        { "a torn append past the count", 3, 1, 7, u"termina con 7 bytes que no forman un registro completo",
            u"Compruebe el último registro" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case in a folder of its own: the warning is once per file.
        testsupport::TempDir own;
        makeDataFolder(own.path());
        writeTable(own / "libros.dbf", data::fieldSpecs(*data::tableByName("libros")),
            { { { "LITITULO", "Uno" } }, { { "LITITULO", "Dos" } }, { { "LITITULO", "Tres" } } });
        ASSERT_TRUE(data::indexFolder(own.path(), false).ok());
        std::string bytes = fileBytes(own / "libros.dbf");
        const size_t recordLength = u16At(bytes, 10);
        putCount(bytes, c.headerCount);
        if (std::string(c.name) == "cut mid-record")
            bytes.resize(bytes.size() - 1 - recordLength / 2); // the third record cut in half
        bytes.resize(bytes.size() - c.cut);
        bytes += std::string(c.extra, ' ');
        overwrite(own / "libros.dbf", bytes);
        data::setDataFolder(own.path());
        boxes.clear();

        ASSERT_TRUE(DB_OPENALL());
        const QString text = onlyBox();
        EXPECT_EQ(
            boxes.requests().empty() ? kit::MessageKind::Info : boxes.requests()[0].kind, kit::MessageKind::Alert);
        EXPECT_TRUE(text.startsWith(u"El fichero \"libros.dbf\" "_s)) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf16(c.says))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf16(c.helps))) << text.toStdString();
        DBCLOSEALL();
        ASSERT_TRUE(DB_OPENALL());
        EXPECT_EQ(boxes.requests().size(), 1u);
        DBCLOSEALL();
    }
}

TEST_F(OpeningACountMismatch, ASoundFolderOpensWithoutAWord)
{
    ASSERT_TRUE(DB_OPENALL());
    EXPECT_TRUE(boxes.requests().empty());
}

// Records past the header's count: the index may lack their keys, so it is
// refused with a message naming both files; nothing is written, so the next
// start refuses it again, until the re-index makes it with every record.
TEST_F(OpeningACountMismatch, TheIndexOfATableLeftOpenIsRefusedUntilAReindex)
{
    leaveOpenByAnotherProgram();
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        boxes.clear();
        EXPECT_FALSE(DB_OPENALL());
        EXPECT_EQ(data::workAreas().count(), 0u);
        const QString text = onlyBox();
        EXPECT_EQ(text,
            u"El fichero \"libros.dbf\" tiene 2 registros más de los que cuenta su cabecera: otro programa lo "
            u"dejó abierto sin cerrarlo. Su fichero de índices \"libros.cdx\" puede no incluirlos, y entonces "
            u"no aparecerían en los listados ni se podrían modificar, así que no se usa.\r\n\r\n"
            u"Regenere los índices (Utilidades, Reindexar): así se verán todos los registros."_s);
    }

    ASSERT_TRUE(data::indexFolder(dir.path(), false).ok());
    boxes.clear();
    ASSERT_TRUE(DB_OPENALL());
    EXPECT_TRUE(boxes.requests().empty());
    DBCLOSEALL();
    auto t = dbf::Table::open(dir / "libros.dbf");
    ASSERT_TRUE(t.ok()) << t.status().toString();
    EXPECT_EQ((*t)->lastRec(), 5u);
    ASSERT_NE((*t)->index(), nullptr);
    std::vector<std::string> report;
    EXPECT_TRUE((*t)->index()->check(report).ok()) << (report.empty() ? "" : report.front());
}

// Without an index to refuse, the uncounted records are read and the user
// is told so once, and told what is done: the header is corrected to count
// them as the table closes, though nothing was changed in it, so that a
// program trusting the header never writes over them.
TEST_F(OpeningACountMismatch, RecordsPastTheCountWithoutAnIndexAreReadAndSaid)
{
    leaveOpenByAnotherProgram();
    fs::remove(dir / "libros.cdx");
    ASSERT_TRUE(DB_OPENNOINDEX(u"libros"_s, u"LIBROS"_s));
    EXPECT_EQ(data::workAreas().current()->lastRec(), 5u);
    EXPECT_EQ(onlyBox(),
        u"El fichero \"libros.dbf\" tiene 2 registros más de los que cuenta su cabecera: otro programa lo dejó "
        u"abierto sin cerrarlo. Se han leído todos, y su cabecera se corrige para que los cuente."
        u"\r\n\r\nSi alguno de ellos no aparece en los listados, regenere los índices (Utilidades, "
        u"Reindexar)."_s);
    DBCLOSEALL();
    const std::string bytes = fileBytes(dir / "libros.dbf");
    EXPECT_EQ(u16At(bytes, 4) | u16At(bytes, 6) << 16, 5u);
}
