// The structure rebuild command: its progress dialog names each table as it
// is rebuilt, a table that cannot be rebuilt is named in an error box (and
// holds back the re-index), lost memos are named in a warning, and a dialog
// open over the collection window makes it do nothing at all.
#include "datacmd_support.h"

#include "datacmd/areas.h"
#include "datacmd/entries.h"
#include "datacmd/rebuild.h"
#include "platform/dbf/fileio.h"
#include "platform/kit/responder.h"
#include "power_cut.h"
#include "shell/app.h"
#include "shell/entrypoints.h"
#include "shell/guard.h"
#include "test_support.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <cerrno>
#include <gtest/gtest.h>

using namespace datatest;
using namespace Qt::Literals::StringLiterals;
namespace fs = std::filesystem;

namespace {

class RebuildCommand : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    kit::ScriptedResponder boxes;

    void SetUp() override { data::setDataFolder(dir.path()); }
    void TearDown() override
    {
        dbf::TEST_setRewriteHook({});
        data::setDataFolder({});
    }

    // The folders the rebuild set the files as they were aside in.
    std::vector<fs::path> foldersAside() const
    {
        std::vector<fs::path> aside;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (entry.is_directory() && entry.path().filename().string().starts_with("datos-anteriores-"))
                aside.push_back(entry.path());
        return aside;
    }
};

} // namespace

TEST_F(RebuildCommand, TheDialogNamesEachTableAsItIsRebuilt)
{
    struct Seen {
        QString caption, doing, table;
        bool picture = false;
        int bar = -1;
    };
    std::vector<Seen> seen;
    dbf::TEST_setRewriteHook([&](std::string_view step) {
        if (step != "rebuild-created")
            return;
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        Seen s;
        s.caption = dialog->windowTitle();
        s.doing = dialog->findChild<QLabel*>(u"id99"_s)->text();
        s.table = dialog->findChild<QLabel*>(u"id10"_s)->text();
        s.picture = !dialog->findChild<QLabel*>(u"id111"_s)->pixmap().isNull();
        s.bar = dialog->findChild<QProgressBar*>(u"id101"_s)->value();
        seen.push_back(s);
    });

    EXPECT_TRUE(UT_ACTUALIZAR());
    EXPECT_FALSE(lastRebuildFailed());
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr); // the dialog closed itself

    QStringList labels;
    for (const Seen& s : seen) {
        EXPECT_EQ(s.caption, u"Un momento por favor"_s);
        EXPECT_EQ(s.doing, u"Actualizando ficheros de datos"_s);
        EXPECT_TRUE(s.picture);
        EXPECT_EQ(s.bar, 0);
        labels << s.table;
    }
    const QStringList expected = {
        u"Fichero de Agenda"_s,
        u"Fichero de Autores"_s,
        u"Fichero de Categorias"_s,
        u"Fichero de Idiomas"_s,
        u"Fichero de Soportes"_s,
        u"Fichero de Colecciones"_s,
        u"Fichero de Editores"_s,
        u"Fichero de Direcciones Internet"_s,
        u"Fichero de Libros"_s,
        u"Fichero de Materias"_s,
        u"Fichero de Ubicaciones"_s,
        u"Fichero de Discos"_s,
        u"Fichero de Canciones"_s,
        u"Fichero de Canciones"_s,
        u"Fichero de Anotaciones"_s,
        u"Fichero de Software"_s,
        u"Fichero de Videos"_s,
    };
    EXPECT_EQ(labels, expected);
    EXPECT_EQ(filesIn(dir.path()).size(), 24u);
}

TEST_F(RebuildCommand, ATableThatCannotBeRebuiltIsNamedWithItsCauseAndWhatHelps)
{
    writeTable(
        dir / "editores.dbf", data::fieldSpecs(*data::tableByName("editores")), { { { "EDNOMBRE", "Planeta" } } });
    auto holder = dbf::Table::open(dir / "editores.dbf");
    ASSERT_TRUE(holder.ok());

    EXPECT_FALSE(UT_ACTUALIZAR());
    EXPECT_TRUE(lastRebuildFailed());
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].kind, kit::MessageKind::Stop);
    EXPECT_EQ(boxes.requests()[0].text,
        u"No se ha podido actualizar un fichero de datos:\r\n- \"editores.dbf\" (Fichero de Editores): lo tiene "
        u"abierto otro programa u otra copia de Kestrova.\r\nSus datos se conservan tal como estaban y sus índices "
        u"no se regenerarán. Los demás ficheros se han actualizado.\r\n\r\nCierre el otro programa y vuelva a "
        u"intentarlo."_s);

    (void)(*holder)->close();
    boxes.clear();
    EXPECT_TRUE(UT_ACTUALIZAR());
    EXPECT_FALSE(lastRebuildFailed());
    EXPECT_EQ(readTable(dir / "editores.dbf").at(0).at("EDNOMBRE"), "Planeta");
}

TEST_F(RebuildCommand, AMissingMemoFileIsAskedAboutAndTheOldFilesKeptAside)
{
    writeTable(dir / "software.dbf", data::fieldSpecs(*data::tableByName("software")),
        { { { "SOTITULO", "Editor" }, { "SODESCRI", "descripción" } } });
    fs::remove(dir / "software.fpt");
    const auto before = fs::file_size(dir / "software.dbf");

    // "No": nothing is rewritten, and the re-index after it leaves every
    // table as it is.
    EXPECT_FALSE(UT_ACTUALIZAR());
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].kind, kit::MessageKind::YesNo);
    EXPECT_TRUE(boxes.requests()[0].text.startsWith(
        u"Falta el fichero de notas \"software.fpt\" de \"software.dbf\" (Fichero de Software)."_s))
        << boxes.requests()[0].text.toStdString();
    // The way out it offers is the box's own second button.
    EXPECT_TRUE(boxes.requests()[0].text.contains(u"Si solo ha movido o renombrado el fichero, pulse Cancelar"_s))
        << boxes.requests()[0].text.toStdString();
    EXPECT_EQ(lastRebuildFailures().size(), data::tables().size());
    EXPECT_EQ(fs::file_size(dir / "software.dbf"), before);
    EXPECT_FALSE(fs::exists(dir / "libros.dbf"));
    forgetRebuildFailures();

    // "Yes": the files as they were go aside first, and the lost memos are
    // named with the folder that keeps them.
    boxes.clear();
    boxes.pushAnswer(true);
    EXPECT_TRUE(UT_ACTUALIZAR());
    ASSERT_EQ(boxes.requests().size(), 2u);
    EXPECT_EQ(boxes.requests()[1].kind, kit::MessageKind::Alert);
    EXPECT_TRUE(boxes.requests()[1].text.startsWith(
        u"No se ha encontrado el fichero de notas de \"software.dbf\" (Fichero de Software).\r\n"
        u"Se han conservado los demás datos, pero las notas de esa tabla han quedado vacías."_s));
    const std::vector<fs::path> aside = foldersAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(boxes.requests()[0].text.contains(QString::fromStdString(aside[0].string())));
    EXPECT_TRUE(boxes.requests()[1].text.contains(QString::fromStdString(aside[0].string())));
    EXPECT_EQ(fs::file_size(aside[0] / "software.dbf"), before);
    EXPECT_EQ(readTable(dir / "software.dbf").at(0).at("SOTITULO"), "Editor");
}

// Files that cannot be set aside (the disk is full) stop the rebuild before
// it changes anything, and the box says so in the program's words only.
TEST_F(RebuildCommand, FilesThatCannotBeSetAsideStopItAndAreToldInSpanish)
{
    writeTable(dir / "software.dbf", data::fieldSpecs(*data::tableByName("software")),
        { { { "SOTITULO", "Editor" }, { "SODESCRI", "descripción" } } });
    fs::remove(dir / "software.fpt");
    const auto before = fs::file_size(dir / "software.dbf");
    boxes.pushAnswer(true);
    testsupport::PowerCut::failWrites(dir.path(), ENOSPC);
    const bool rebuilt = UT_ACTUALIZAR();
    testsupport::PowerCut::stop();
    EXPECT_FALSE(rebuilt);
    ASSERT_EQ(boxes.requests().size(), 2u);
    const QString said = boxes.requests()[1].text;
    EXPECT_EQ(boxes.requests()[1].kind, kit::MessageKind::Stop);
    EXPECT_TRUE(said.startsWith(u"No se han actualizado los ficheros de datos: no se ha podido copiar \""_s))
        << said.toStdString();
    EXPECT_TRUE(said.contains(u"No se ha cambiado nada."_s)) << said.toStdString();
    for (const QString& english : { u"No space"_s, u"device"_s, u"error"_s })
        EXPECT_FALSE(said.contains(english, Qt::CaseInsensitive)) << said.toStdString();
    EXPECT_EQ(fs::file_size(dir / "software.dbf"), before);
    EXPECT_FALSE(fs::exists(dir / "libros.dbf"));
}

// A table whose data file is gone while its memo or index file is still
// there existed and was lost or moved: made again it would be empty, and
// its memo file emptied with it. Asked as a missing memo file is.
TEST_F(RebuildCommand, AMissingTableThatLeftItsOtherFilesIsAskedAbout)
{
    writeTable(dir / "software.dbf", data::fieldSpecs(*data::tableByName("software")),
        { { { "SOTITULO", "Editor" }, { "SODESCRI", "descripción" } } });
    ASSERT_TRUE(fs::copy_file(dir / "software.fpt", dir / "videos.fpt"));
    ASSERT_TRUE(fs::copy_file(dir / "software.dbf", dir / "videos.cdx"));
    const auto memos = fs::file_size(dir / "videos.fpt");

    // "No": nothing is made or rewritten.
    EXPECT_FALSE(UT_ACTUALIZAR());
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].kind, kit::MessageKind::YesNo);
    EXPECT_TRUE(boxes.requests()[0].text.startsWith(
        u"Falta el fichero de datos \"videos.dbf\" (Fichero de Videos), aunque sus ficheros de notas o de índices "
        u"siguen en la carpeta de datos."_s))
        << boxes.requests()[0].text.toStdString();
    EXPECT_EQ(lastRebuildFailures().size(), data::tables().size());
    EXPECT_FALSE(fs::exists(dir / "videos.dbf"));
    EXPECT_FALSE(fs::exists(dir / "libros.dbf"));
    EXPECT_EQ(fs::file_size(dir / "videos.fpt"), memos);
    forgetRebuildFailures();

    // "Yes": the files as they were go aside first, then the table is made
    // again, empty.
    boxes.clear();
    boxes.pushAnswer(true);
    EXPECT_TRUE(UT_ACTUALIZAR()) << boxes.texts().join(u" | "_s).toStdString();
    ASSERT_EQ(boxes.requests().size(), 1u) << boxes.texts().join(u" | "_s).toStdString();
    const std::vector<fs::path> aside = foldersAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(boxes.requests()[0].text.contains(QString::fromStdString(aside[0].string())));
    EXPECT_EQ(fs::file_size(aside[0] / "videos.fpt"), memos);
    EXPECT_TRUE(readTable(dir / "videos.dbf").empty());
    EXPECT_EQ(readTable(dir / "software.dbf").at(0).at("SOTITULO"), "Editor");
}

TEST_F(RebuildCommand, ADialogOverTheCollectionWindowMakesItDoNothing)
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
        EXPECT_FALSE(UT_ACTUALIZAR());
        EXPECT_TRUE(filesIn(dir.path()).empty());
        EXPECT_TRUE(boxes.requests().empty());
        EXPECT_FALSE(window.isNull());
    }
    // With no dialog over it the window is closed and the rebuild runs.
    EXPECT_TRUE(UT_ACTUALIZAR());
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    EXPECT_EQ(filesIn(dir.path()).size(), 24u);
    delete window.data();
    setOApp(nullptr);
}

TEST_F(RebuildCommand, IsReachableByName)
{
    registerDataLayer();
    EXPECT_TRUE(callEntry(u"UT_ACTUALIZAR"_s, {}, false).toBool());
    EXPECT_TRUE(fs::exists(dir / "libros.dbf"));
}
