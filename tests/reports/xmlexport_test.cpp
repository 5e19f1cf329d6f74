// XML export of the tables: structure, values, escaping, memos, empty tables
// and the file replaced on a second run.
#include "platform/dbf/bulk.h"
#include "platform/dbf/table.h"
#include "platform/kit/responder.h"
#include "qt_support.h"
#include "reports/xmlexport.h"
#include "shell/aget.h"
#include "shell/app.h"
#include "test_support.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

class XmlExportTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    QString folder = QString::fromStdString(dir.str()) + u'/';
    kit::ScriptedResponder answers;
    TAGet cache;
    std::unique_ptr<TApplication> app;

    XmlExportTest()
    {
        setOAGet(&cache);
        app = std::make_unique<TApplication>(folder);
        setOApp(app.get());
        QDir().mkpath(app->cDbfPath);
        QDir().mkpath(app->cXMLPath);
    }
    ~XmlExportTest() override
    {
        setOApp(nullptr);
        app.reset();
        setOAGet(nullptr);
    }

    std::filesystem::path dbf(const char* name) const
    {
        return std::filesystem::path(app->cDbfPath.toStdString()) / name;
    }

    void makeBooks(bool withRecords)
    {
        using dbf::FieldType;
        ASSERT_TRUE(dbf::createTable(dbf("libros.dbf"),
            { { "LITITULO", FieldType::character, 20, 0 }, { "LIPRECIO", FieldType::numeric, 8, 2 },
                { "LIFECHA", FieldType::date, 0, 0 }, { "LIPRESTA", FieldType::logical, 0, 0 },
                { "LINOTAS", FieldType::memo, 0, 0 } })
                        .ok());
        if (!withRecords)
            return;
        auto t = dbf::Table::open(dbf("libros.dbf"));
        ASSERT_TRUE(t.ok());
        dbf::Table& table = **t;
        ASSERT_TRUE(table.appendBlank().ok());
        ASSERT_TRUE(table.putText("LITITULO", "Tom & Jerry <2>").ok());
        ASSERT_TRUE(table.putNumber("LIPRECIO", 12.5).ok());
        ASSERT_TRUE(table.putLogical("LIPRESTA", true).ok());
        ASSERT_TRUE(table.putMemo("LINOTAS", "uno\r\ndos\r\ntres").ok());
        ASSERT_TRUE(table.appendBlank().ok());
        ASSERT_TRUE(table.putText("LITITULO", "Borrado").ok());
        ASSERT_TRUE(table.deleteRecord().ok());
        ASSERT_TRUE(table.appendBlank().ok());
        ASSERT_TRUE(table.putText("LITITULO", "  Espa\xF1\x61  ").ok());
        ASSERT_TRUE(table.putDate("LIFECHA", dbf::Date { 2012, 10, 3 }).ok());
        ASSERT_TRUE(table.close().ok());
    }

    QByteArray xml(const char* name) { return testsupport::readFile(app->cXMLPath + QString::fromLatin1(name)); }
};

TEST(XmlValues, EscapedThenTrimmed)
{
    EXPECT_EQ(xmlValue("Tom & Jerry <2>   "), "Tom &amp; Jerry &lt;2&gt;");
    EXPECT_EQ(xmlValue("  'a' \"b\" "), "&apos;a&apos; &quot;b&quot;");
    EXPECT_EQ(xmlValue("     "), "");
}

TEST_F(XmlExportTest, StructureAndRecords)
{
    makeBooks(true);
    GENXML();
    const QByteArray expected
        = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n"
          "<ROOT DATABASE=\"libros.dbf\">\r\n"
          "  <Structure>\r\n"
          "  <Field>\r\n  <Field_name>LITITULO</Field_name>\r\n  <Field_type>Character</Field_type>\r\n"
          "  <Field_length>        20</Field_length>\r\n  <Field_decimals>         0</Field_decimals>\r\n  </Field>\r\n"
          "  <Field>\r\n  <Field_name>LIPRECIO</Field_name>\r\n  <Field_type>Numeric</Field_type>\r\n"
          "  <Field_length>         8</Field_length>\r\n  <Field_decimals>         2</Field_decimals>\r\n  </Field>\r\n"
          "  <Field>\r\n  <Field_name>LIFECHA</Field_name>\r\n  <Field_type>Date</Field_type>\r\n  </Field>\r\n"
          "  <Field>\r\n  <Field_name>LIPRESTA</Field_name>\r\n  <Field_type>Logical</Field_type>\r\n  </Field>\r\n"
          "  <Field>\r\n  <Field_name>LINOTAS</Field_name>\r\n  <Field_type>Memo</Field_type>\r\n  </Field>\r\n"
          "  </Structure>\r\n"
          "  <Data>\r\n"
          "  <Record>\r\n"
          "    <LITITULO>Tom &amp; Jerry &lt;2&gt;</LITITULO>\r\n"
          "    <LIPRECIO>12.50</LIPRECIO>\r\n"
          "    <LIFECHA></LIFECHA>\r\n"
          "    <LIPRESTA>True</LIPRESTA>\r\n"
          "    <LINOTAS>uno;dos;tres</LINOTAS>\r\n"
          "  </Record>\r\n"
          "  <Record>\r\n"
          "    <LITITULO>Espa\xF1\x61</LITITULO>\r\n"
          "    <LIPRECIO>0.00</LIPRECIO>\r\n"
          "    <LIFECHA>20121003</LIFECHA>\r\n"
          "    <LIPRESTA>False</LIPRESTA>\r\n"
          "    <LINOTAS></LINOTAS>\r\n"
          "  </Record>\r\n"
          "</Data>\r\n"
          "</ROOT>\r\n";
    EXPECT_EQ(xml("libros.xml"), expected);
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_EQ(
        answers.texts()[0], u"Proceso terminado.\r\nLos ficheros XML generados se encuentran en "_s + app->cXMLPath);

    // A second run replaces the file.
    GENXML();
    EXPECT_EQ(xml("libros.xml"), expected);
}

TEST_F(XmlExportTest, EmptyTableHasAnEmptyDataBlock)
{
    makeBooks(false);
    EXPECT_TRUE(DOXML().isEmpty());
    EXPECT_TRUE(xml("libros.xml").endsWith("  </Structure>\r\n  <Data>\r\n</Data>\r\n</ROOT>\r\n"));
}

TEST_F(XmlExportTest, UnreadableTableIsReportedInSpanish)
{
    ASSERT_TRUE(testsupport::writeFile(app->cDbfPath + u"roto.dbf"_s, "not a table"));
    GENXML();
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_EQ(
        answers.texts()[0], u"No se han podido exportar estas tablas:\r\nEl fichero \"roto.dbf\" está dañado.\r\n"_s);
    EXPECT_FALSE(QFile::exists(app->cXMLPath + u"roto.xml"_s));
}

TEST_F(XmlExportTest, XmlFileThatCannotBeWrittenIsNamed)
{
    makeBooks(true);
    app->cXMLPath = folder + u"no-existe/"_s;
    GENXML();
    ASSERT_EQ(answers.texts().size(), 1);
    const QString text = answers.texts()[0];
    EXPECT_TRUE(text.contains(u"\""_s + QDir::toNativeSeparators(app->cXMLPath + u"libros.xml"_s) + u"\""_s))
        << text.toStdString();
    EXPECT_TRUE(
        text.contains(u"la carpeta \""_s + QDir::toNativeSeparators(folder + u"no-existe"_s) + u"\" no existe"_s))
        << text.toStdString();
}

// A table whose header and size disagree is exported as it reads, and left
// byte for byte as it was: an export never writes to the data folder.
TEST_F(XmlExportTest, DamagedTableIsNotRewritten)
{
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
    };
    const std::vector<Case> cases = {
        { "header counts one record fewer", [](QByteArray& b) { b[4] = static_cast<char>(b[4] - 1); } },
        { "last record cut", [](QByteArray& b) { b.chop(10); } },
        { "header counts more records than the file holds", [](QByteArray& b) { b[4] = 9; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dbf("libros.dbf"));
        std::filesystem::remove(dbf("libros.fpt"));
        makeBooks(true);
        const QString books = app->cDbfPath + u"libros.dbf"_s;
        QByteArray bytes = testsupport::readFile(books);
        c.damage(bytes);
        ASSERT_TRUE(testsupport::writeFile(books, bytes));
        DOXML();
        EXPECT_EQ(testsupport::readFile(books), bytes);
    }
}

} // namespace
