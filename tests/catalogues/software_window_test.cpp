// The software window inside the running program: opened from the ribbon
// over a sample folder, its columns, tabs and keys, the environment column
// over stored numbers in and out of the list, and the screenshot of the
// window.
#include "software_support.h"

#include "platform/kit/responder.h"
#include "shell/entrypoints.h"
#include "test_support.h"

#include <QImage>
#include <QScrollBar>
#include <QTableView>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using testsupport::RecordedCall;

namespace {

// Names of the item commands that `recordCommands` replaces with recorders, so a test can see the
// arguments the window hands each one.
const QStringList kCommands = { u"SOFORM"_s, u"SOBORRAR"_s, u"SOBUSCAR"_s, u"SOIMPRIMIR"_s };

// There is no SetUp: each test starts the program itself, over a sample of 200, 40, 0, 20 or 80
// programs.
class SoftwareWindow : public softwaretest::SoftwareAppTest {
protected:
    // Filled in call order, one entry per command invocation with its full argument list; tests
    // clear it between phases.
    std::vector<RecordedCall> calls;

    // The item commands as recorders: the tests see what the window hands them.
    void recordCommands()
    {
        // Each recorder stores the command's name and arguments and returns an empty QVariant in
        // place of running the command.
        for (const QString& name : kCommands)
            defineEntry(name, [this, name](const QVariantList& args) {
                calls.push_back({ name, args });
                return QVariant();
            });
    }

    // The program is closed first, then the software entries are registered again so the recorders
    // defined by `recordCommands` are replaced; SOIMPRIMIR is then removed from the entries.
    ~SoftwareWindow() override
    {
        closeApp();
        registerSoftwareEntries();
        undefineEntry(u"SOIMPRIMIR"_s);
    }

    // Processing events after the key lets the window's reaction (a command call, an order change,
    // a close) happen before the test checks it.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = {})
    {
        QTest::keyClick(softwareWindow()->grid()->view(), k, mods);
        QCoreApplication::processEvents();
    }

    // The grid column of that header (1-based); 0 when there is none.
    int column(const QString& header) const
    {
        // Linear scan over the 1-based columns; the first header that matches wins, and the 0 for
        // no match lets callers assert with ASSERT_GT(n, 0).
        kit::TXBrowse* grid = softwareWindow()->grid();
        for (int n = 1; n <= grid->columnCount(); ++n)
            if (grid->column(n).header == header)
                return n;
        return 0;
    }
};

TEST_F(SoftwareWindow, OpensWithItsColumnsTabsAndMenus)
{
    ASSERT_NO_FATAL_FAILURE(startOnSoftware(200));
    catalogue::CatalogueWindow* w = softwareWindow();
    EXPECT_EQ(w->container()->windowTitle(), u"Gestión de Software"_s);
    kit::TXBrowse* grid = w->grid();
    // The headers are checked by position, so a column added or moved shifts every later
    // comparison.
    ASSERT_EQ(grid->columnCount(), 23);
    const QStringList headers = { u"Código"_s, u"Nombre"_s, u"Descripción"_s, u"Materia"_s, u"Idioma"_s,
        u"Propietario"_s, u"Ubicación"_s, u"Compañía"_s, u"Nº Serie"_s, u"Entorno"_s, u"Demo"_s, u"Disquette"_s,
        u"Nº Discos"_s, u"CD"_s, u"Título CD"_s, u"Dir./Nombre CD"_s, u"Fch.Compra"_s, u"Centro Compra"_s, u"Precio"_s,
        u"Imagen"_s, u"Prestado"_s, u"Fch.Préstamo"_s, u"Prestatario"_s };
    for (int n = 1; n <= 23; ++n)
        EXPECT_EQ(grid->column(n).header, headers[n - 1]) << n;
    // Eight tab prompts; index 4 is the fifth tab, the location one clicked below.
    ASSERT_EQ(w->tabs()->aPrompts.size(), 8);
    EXPECT_EQ(w->tabs()->aPrompts[4], u" Ubicación "_s);
    EXPECT_EQ(software().orderName(), "TITULO");
    EXPECT_EQ(w->secondPane()->cTitle, u"Icono"_s);
    EXPECT_EQ(grid->keyCount(), static_cast<qint64>(*software().keyCount()));
    EXPECT_TRUE(w->menu()->cTitle.startsWith(u"Software: "_s)) << w->menu()->cTitle.toStdString();
    // The key count is right-justified to seven characters at the end of the menu's title, e.g.
    // 200 programs end it with "    200".
    EXPECT_TRUE(w->menu()->cTitle.endsWith(QString::number(*software().keyCount()).rightJustified(7, u' ')));
    // The fifth tab orders by location.
    QTest::mouseClick(w->tabs(), Qt::LeftButton, {}, QPoint(w->tabs()->tabX(5) + 10, 8));
    // The click above lands 10 pixels past the fifth tab's left edge and 8 down, inside that tab.
    EXPECT_EQ(software().orderName(), "UBICACION");
    // The picture shows the environment and media columns.
    QScrollBar* across = grid->view()->horizontalScrollBar();
    // `columnViewportPosition` is relative to the current scroll, so adding the scroll bar's value
    // gives the absolute offset; the grid's columns are 1-based and the view's 0-based, hence the
    // -1.
    across->setValue(grid->view()->columnViewportPosition(column(u"Compañía"_s) - 1) + across->value());
    testsupport::saveScreenshot(app->oWndMain->grab().toImage(), u"software-window.png"_s);
}

// The environment column names the stored number; a stored 0 reads as the
// first name, and numbers outside the list show nothing.
TEST_F(SoftwareWindow, EnvironmentColumnNamesTheStoredNumber)
{
    ASSERT_NO_FATAL_FAILURE(startOnSoftware(40));
    ASSERT_NO_FATAL_FAILURE(goToFirstProgram());
    const int n = column(u"Entorno"_s);
    ASSERT_GT(n, 0);
    struct Case {
        int stored;
        QString shown;
    };
    // A stored 0 and a stored 1 both read as "DOS"; 6, 7 and 9 are outside the list and show an
    // empty text.
    const Case cases[] = { { 0, u"DOS"_s }, { 1, u"DOS"_s }, { 2, u"Windows"_s }, { 3, u"Linux"_s }, { 4, u"MacOS"_s },
        { 5, u"Otro"_s }, { 6, QString() }, { 7, QString() }, { 9, QString() } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The field is written directly, then the column's value is read back through the grid for
        // the same current program.
        ASSERT_NO_FATAL_FAILURE(
            setProgram([&](dbf::Table& t) { ASSERT_TRUE(t.putNumber("SOENTORNO6", c.stored).ok()); }));
        EXPECT_EQ(softwareWindow()->grid()->column(n).value().toString(), c.shown);
    }
}

TEST_F(SoftwareWindow, MediaColumnsShowTheirBitmaps)
{
    ASSERT_NO_FATAL_FAILURE(startOnSoftware(40));
    ASSERT_NO_FATAL_FAILURE(goToFirstProgram());
    struct Case {
        const char* header;
        const char* field;
        QString on, off;
    };
    // Each logical field has one bitmap name for true and another for false.
    const Case cases[] = { { "Demo", "SODEMO", u"BR_DEMO1"_s, u"BR_DEMO2"_s },
        { "Disquette", "SODISCOS", u"BR_DISK1"_s, u"BR_DISK2"_s }, { "CD", "SOCD", u"BR_CD1"_s, u"BR_CD2"_s } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const int n = column(QString::fromUtf8(c.header));
        ASSERT_GT(n, 0);
        // Both states are written for each field, true then false, so the program is left with
        // every media field false.
        for (bool on : { true, false }) {
            ASSERT_NO_FATAL_FAILURE(setProgram([&](dbf::Table& t) { ASSERT_TRUE(t.putLogical(c.field, on).ok()); }));
            EXPECT_EQ(softwareWindow()->grid()->column(n).bitmap(), on ? c.on : c.off);
        }
    }
}

// Letters open the search of the selected tab pre-typed; keypad digits and
// function keys open nothing; the label goes with every command.
TEST_F(SoftwareWindow, KeysAndItemsHandTheLabelToTheCommands)
{
    ASSERT_NO_FATAL_FAILURE(startOnSoftware(40));
    recordCommands();
    // Selecting the third tab is what puts 3 in the search's tab argument below.
    QTest::mouseClick(softwareWindow()->tabs(), Qt::LeftButton, {}, QPoint(softwareWindow()->tabs()->tabX(3) + 10, 8));
    key(Qt::Key_K);
    key(Qt::Key_7, Qt::KeypadModifier);
    key(Qt::Key_F5);
    // Only the letter K leads to a command; the keypad 7 and F5 record nothing, so exactly one
    // call is expected.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, u"SOBUSCAR"_s);
    // Grid, menu, tab, pre-typed text and label: the same five slots the search test fills, there
    // with an empty text.
    ASSERT_EQ(calls[0].args.size(), 5);
    EXPECT_EQ(calls[0].args[2].toInt(), 3);
    EXPECT_EQ(calls[0].args[3], QVariant(u"K"_s));
    EXPECT_EQ(calls[0].args[4], QVariant(u"Software: "_s));

    calls.clear();
    key(Qt::Key_Insert);
    key(Qt::Key_Return);
    key(Qt::Key_Delete);
    // Insert, Return and Delete give SOFORM "add", SOFORM "edt" and SOBORRAR, in that order.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].name, u"SOFORM"_s);
    // `value` returns an invalid QVariant on a short list, so a missing argument fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(calls[0].args.value(1), QVariant(u"add"_s));
    EXPECT_EQ(calls[0].args.value(3), QVariant(u"Software: "_s));
    EXPECT_EQ(calls[1].args.value(1), QVariant(u"edt"_s));
    EXPECT_EQ(calls[2].name, u"SOBORRAR"_s);
    // The label sits in slot 3 for SOFORM but in slot 2 for SOBORRAR.
    EXPECT_EQ(calls[2].args.value(2), QVariant(u"Software: "_s));
}

TEST_F(SoftwareWindow, AnEmptyTableGuardsTheCommandsThatNeedAProgram)
{
    ASSERT_NO_FATAL_FAILURE(startOnSoftware(0));
    EXPECT_EQ(softwareWindow()->grid()->keyCount(), 0);
    for (const QString& item :
        { u"Modificar"_s, u"Duplicar"_s, u"Borrar"_s, u"Buscar"_s, u"Devolver"_s, u"Ver imagen"_s }) {
        // Cleared for each item, so each check sees only the box that item raised.
        boxes.clear();
        clickSoftwareItem(item);
        EXPECT_EQ(boxes.texts(), QStringList { u"No hay ningún software registrado."_s }) << item.toStdString();
    }
}

} // namespace

namespace {

// "Ver imagen" refuses a program without a picture, or whose picture file is
// gone, with an information box; an existing file opens the view.
TEST_F(SoftwareWindow, PictureViewRefusalsAreInformationBoxes)
{
    ASSERT_NO_FATAL_FAILURE(startOnSoftware(20));
    ASSERT_NO_FATAL_FAILURE(goToFirstProgram());
    // A short folder keeps the picture's path within the width of the table's SOIMAGEN field.
    const testsupport::ShortTempDir pictures; // a path that fits the table's field
    const QString picture = QString::fromStdString((pictures / "icono.png").string());
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    struct Case {
        const char* name;
        QString path;
        QString message; // empty: the view opens
    };
    // An empty path, a path to a file that was never written (".gone" appended), and the file just
    // saved.
    const Case cases[] = {
        { "no picture", QString(), u"El software no tiene asociada ninguna imagen."_s },
        { "missing file", picture + u".gone"_s,
            u"No existe el fichero de imagen asociado al software. Por favor revise la ruta y el nombre del fichero."_s },
        { "existing file", picture, QString() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(
            setProgram([&](dbf::Table& t) { ASSERT_TRUE(t.putText("SOIMAGEN", kit::toAnsi(c.path)).ok()); }));
        boxes.clear();
        // Only the existing file opens a dialog, so only that case waits for one; the others click
        // the item and read the box.
        if (c.message.isEmpty()) {
            withSoftwareDialog(u"Ver imagen"_s, [&](QDialog* dlg) {
                EXPECT_EQ(dlg->objectName(), u"DLG_IMGZOOM"_s);
                EXPECT_EQ(dlg->windowTitle(), programText("SOTITULO"));
                // Button 1 closes the picture view.
                testsupport::pressButton(dlg, 1);
            });
            EXPECT_TRUE(boxes.requests().empty());
        } else {
            clickSoftwareItem(u"Ver imagen"_s);
            ASSERT_EQ(boxes.requests().size(), 1u);
            EXPECT_EQ(boxes.requests()[0].kind, kit::MessageKind::Info);
            EXPECT_EQ(boxes.requests()[0].text, c.message);
        }
    }
}

} // namespace

namespace {

// Closing keeps the tab, the program and the column layout under the
// window's own keys; the next opening starts from them.
TEST_F(SoftwareWindow, StateSurvivesACloseAndReopen)
{
    ASSERT_NO_FATAL_FAILURE(startOnSoftware(80));
    // The sixth tab orders by the company field, stored as "EDITOR".
    QTest::mouseClick(softwareWindow()->tabs(), Qt::LeftButton, {}, QPoint(softwareWindow()->tabs()->tabX(6) + 10, 8));
    EXPECT_EQ(software().orderName(), "EDITOR");
    // Ctrl+Home and then four Down keys leave the fifth program of that order current, which the
    // reopened title reports as position 5.
    key(Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 4; ++i)
        key(Qt::Key_Down);
    const std::uint32_t recno = software().recno();
    // A changed width gives the saved column layout something to carry into the next opening.
    softwareWindow()->grid()->setColumnWidth(2, 120);

    key(Qt::Key_Escape);
    // Escape closes the window asynchronously; the check waits until the dialog pointer is cleared
    // before reading the settings.
    ASSERT_TRUE(testsupport::waitUntil([&] { return app->oDlg.isNull(); }));
    const kit::PrivateProfile settings(ini);
    // The tab is stored as its number, 6, under the window's own "SoAbm" keys.
    EXPECT_EQ(settings.read(u"Browse"_s, u"SoAbm-Order"_s), std::optional<QString>(u"6"_s));
    EXPECT_EQ(settings.read(u"Browse"_s, u"SoAbm-Recno"_s), std::optional<QString>(QString::number(recno)));
    EXPECT_TRUE(settings.read(u"Browse"_s, u"SoAbm-State"_s).has_value());

    ASSERT_NO_FATAL_FAILURE(pressSoftwareButton());
    ASSERT_NE(softwareWindow(), nullptr);
    EXPECT_EQ(softwareWindow()->tabs()->nOption, 6);
    EXPECT_EQ(software().orderName(), "EDITOR");
    EXPECT_EQ(software().recno(), recno);
    EXPECT_EQ(softwareWindow()->grid()->columnWidth(2), 120);
    // After "Software: " the position 5 is right-justified to seven characters, followed by " /".
    EXPECT_TRUE(softwareWindow()->menu()->cTitle.startsWith(u"Software:       5 /"_s))
        << softwareWindow()->menu()->cTitle.toStdString();
}

} // namespace
