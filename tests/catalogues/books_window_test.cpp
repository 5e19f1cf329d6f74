// The books window inside the running program: opened from the ribbon over a
// sample data folder, driven with real clicks and keys. The item commands
// (form, delete, search, print, return, picture view) are recorders here, so
// the tests see exactly what the window hands them.
#include "books_app.h"
#include "catalogues/collections.h"
#include "catalogues/libros.h"
#include "collection/catalogue.h"
#include "datacmd/areas.h"
#include "datacmd/entries.h"
#include "datacmd/open.h"
#include "kgen/sampledata.h"
#include "platform/dbf/table.h"
#include "platform/kit/desktop.h"
#include "platform/kit/ini.h"
#include "platform/kit/mainwindow.h"
#include "platform/kit/responder.h"
#include "platform/kit/ribbonbar.h"
#include "platform/kit/splitter.h"
#include "qt_support.h"
#include "shell/aget.h"
#include "shell/app.h"
#include "shell/brwconfig.h"
#include "shell/entrypoints.h"
#include "test_support.h"
#include "ui/tvitem.h"

#include <QFile>
#include <QImage>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using catalogue::CatalogueWindow;
using testsupport::RecordedCall;
namespace fs = std::filesystem;

namespace {

const QStringList kCommands
    = { u"LIFORM"_s, u"LIBORRAR"_s, u"LIBUSCAR"_s, u"LIIMPRIMIR"_s, u"LIDEVOLVER"_s, u"LIZOOMIMAGEN"_s };
const QString kEmpty = u"No hay ningún libro registrado."_s;

class BooksWindowTest : public bookstest::BooksAppTest {
protected:
    std::vector<RecordedCall> calls;

    BooksWindowTest()
    {
        for (const QString& name : kCommands)
            defineEntry(name, [this, name](const QVariantList& args) {
                calls.push_back({ name, args });
                return QVariant();
            });
    }

    ~BooksWindowTest() override
    {
        closeApp();
        for (const QString& name : kCommands)
            undefineEntry(name);
    }

    void key(Qt::Key k, Qt::KeyboardModifiers mods = {})
    {
        QWidget* target = window()->grid()->view();
        QTest::keyClick(target, k, mods);
        QCoreApplication::processEvents();
    }

    QString browse(const QString& key) const
    {
        return kit::PrivateProfile(ini).read(u"Browse"_s, key).value_or(u"<missing>"_s);
    }

    QString counter() const { return window()->menu()->cTitle; }
};

TEST_F(BooksWindowTest, EmptyTableShowsZeroOfZeroAndGuardsEveryCommandThatNeedsABook)
{
    makeData(0);
    start();
    pressBooksButton();
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(counter(), u"Libros:       0 /       0"_s);
    EXPECT_EQ(window()->grid()->keyCount(), 0);

    for (const QString& item :
        { u"Modificar"_s, u"Duplicar"_s, u"Borrar"_s, u"Buscar"_s, u"Imprimir"_s, u"Devolver"_s, u"Ver imagen"_s }) {
        boxes.clear();
        clickItem(item);
        EXPECT_EQ(boxes.texts(), QStringList { kEmpty }) << item.toStdString();
        // The click gave the menu the focus; after the message the grid has it back.
        EXPECT_TRUE(window()->grid()->hasFocus() || window()->grid()->view()->hasFocus()) << item.toStdString();
    }
    // Keys that need a book are guarded the same way.
    boxes.clear();
    key(Qt::Key_Return);
    key(Qt::Key_Delete);
    key(Qt::Key_K);
    EXPECT_EQ(boxes.texts(), (QStringList { kEmpty, kEmpty, kEmpty }));
    EXPECT_TRUE(calls.empty());

    // "Nuevo" needs no book: the form opens in mode "add".
    boxes.clear();
    clickItem(u"Nuevo"_s);
    EXPECT_TRUE(boxes.texts().isEmpty());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, u"LIFORM"_s);
    ASSERT_EQ(calls[0].args.size(), 3);
    EXPECT_EQ(calls[0].args[0].value<QObject*>(), window()->grid());
    EXPECT_EQ(calls[0].args[1], QVariant(u"add"_s));
    EXPECT_EQ(calls[0].args[2].value<QObject*>(), window()->menu());
}

TEST_F(BooksWindowTest, OpensWithTwelveTabsTwentyEightColumnsAndTheMenusOfTheBooks)
{
    makeData(40);
    start();
    pressBooksButton();
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(app->oDlg.data(), window()->container());
    EXPECT_EQ(app->oGrid.data(), window()->grid());
    EXPECT_EQ(app->oTab.data(), window()->tabs());
    EXPECT_EQ(window()->container()->windowTitle(), u"Gestión de Libros"_s);
    EXPECT_EQ(window()->grid()->columnCount(), 28);
    EXPECT_EQ(window()->grid()->column(1).header, u"Código"_s);
    EXPECT_EQ(window()->grid()->column(28).header, u"Fch.Lectura"_s);
    EXPECT_EQ(window()->tabs()->aPrompts.size(), 12);
    EXPECT_EQ(window()->tabs()->nOption, 1);
    EXPECT_EQ(books().orderName(), "TITULO");
    EXPECT_EQ(window()->secondPane()->cTitle, u"Portada"_s);
    EXPECT_EQ(window()->grid()->keyCount(), static_cast<qint64>(*books().keyCount()));
    // The first opening starts on record 1 (the stored number's default).
    EXPECT_EQ(books().recno(), 1u);
    EXPECT_EQ(counter(),
        u"Libros: "_s + QString::number(*books().keyPosition()).rightJustified(7, u' ') + u" /      "_s
            + QString::number(*books().keyCount()));
    EXPECT_TRUE(window()->grid()->hasFocus() || window()->grid()->view()->hasFocus());
    EXPECT_EQ(data::workAreas().count(), 18u);

    // "Salir" closes the window and every table.
    clickItem(u"Salir"_s);
    EXPECT_EQ(window(), nullptr);
    EXPECT_TRUE(testsupport::waitUntil([&] { return app->oDlg.isNull(); }));
    EXPECT_TRUE(app->oGrid.isNull());
    EXPECT_TRUE(app->oTab.isNull());
    EXPECT_TRUE(app->oSplit.isNull());
    EXPECT_EQ(data::workAreas().count(), 0u);
}

TEST_F(BooksWindowTest, EveryTabIsReachableInAWindowOfTheDefaultSize)
{
    makeData(40);
    start();
    pressBooksButton();
    ASSERT_NE(window(), nullptr);
    ui::TTabs* tabs = window()->tabs();
    // The strip ends where the collection window ends, so its arrows show.
    const QWidget* container = window()->container();
    EXPECT_LE(tabs->geometry().right(), container->width() - 1);
    ASSERT_TRUE(tabs->scrolls());
    const QPoint right(tabs->rightArrowX() + 4, 8);
    for (int i = 0; i < 12 && tabs->tabX(12) + 10 >= tabs->leftArrowX(); ++i)
        QTest::mouseClick(tabs, Qt::LeftButton, {}, right);
    ASSERT_LT(tabs->tabX(12) + 10, tabs->leftArrowX());
    QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(tabs->tabX(12) + 10, 8));
    EXPECT_EQ(tabs->nOption, 12);

    // Making the main window wider lets the strip grow with it.
    app->oWndMain->resize(1600, 768);
    QCoreApplication::processEvents();
    EXPECT_EQ(tabs->geometry().right(), window()->container()->width() - 1);
}

TEST_F(BooksWindowTest, StateSurvivesACloseAndReopen)
{
    makeData(40);
    start();
    pressBooksButton();
    ASSERT_NE(window(), nullptr);

    // Tab " Autor ", a book further down, a narrower title column, the
    // splitter moved to the right.
    QTest::mouseClick(window()->tabs(), Qt::LeftButton, {}, QPoint(window()->tabs()->tabX(4) + 10, 8));
    EXPECT_EQ(window()->tabs()->nOption, 4);
    EXPECT_EQ(books().orderName(), "AUTOR");
    key(Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 5; ++i)
        key(Qt::Key_Down);
    const std::uint32_t recno = books().recno();
    EXPECT_EQ(counter().left(15), u"Libros:       6"_s);
    window()->grid()->setColumnWidth(2, 150);
    auto* splitter = qobject_cast<kit::TSplitter*>(app->oSplit.data());
    ASSERT_NE(splitter, nullptr);
    const int moved = splitter->setPosition(splitter->position() + 40);

    key(Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return app->oDlg.isNull(); }));
    EXPECT_EQ(browse(u"LiAbm-Order"_s), u"4"_s);
    EXPECT_EQ(browse(u"LiAbm-Recno"_s), QString::number(recno));
    EXPECT_EQ(browse(u"LiAbm-Split"_s), QString::number(moved / 2.0, 'f', 2));
    EXPECT_NE(browse(u"LiAbm-State"_s), u"<missing>"_s);

    pressBooksButton();
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(window()->tabs()->nOption, 4);
    EXPECT_EQ(books().orderName(), "AUTOR");
    EXPECT_EQ(books().recno(), recno);
    EXPECT_EQ(counter().left(15), u"Libros:       6"_s);
    EXPECT_EQ(window()->grid()->columnWidth(2), 150);
    EXPECT_EQ(window()->container()->splitterPosition(), moved);
}

TEST_F(BooksWindowTest, BooksButtonWhileOpenStoresTheStateAndReopensWithTheOneReadBefore)
{
    makeData(40);
    start();
    pressBooksButton();
    QTest::mouseClick(window()->tabs(), Qt::LeftButton, {}, QPoint(window()->tabs()->tabX(3) + 10, 8));
    clickItem(u"Salir"_s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return app->oDlg.isNull(); }));
    ASSERT_EQ(browse(u"LiAbm-Order"_s), u"3"_s);

    pressBooksButton();
    ASSERT_NE(window(), nullptr);
    QTest::mouseClick(window()->tabs(), Qt::LeftButton, {}, QPoint(window()->tabs()->tabX(5) + 10, 8));
    ASSERT_EQ(books().orderName(), "MATERIA");
    QPointer<ui::TFsdi> first = window()->container();

    pressBooksButton();
    ASSERT_TRUE(testsupport::waitUntil([&] { return first.isNull(); }));
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(browse(u"LiAbm-Order"_s), u"5"_s); // written by the closing
    EXPECT_EQ(window()->tabs()->nOption, 3); // read before it
    EXPECT_EQ(books().orderName(), "CODIGO");
    EXPECT_EQ(data::workAreas().count(), 18u);
}

TEST_F(BooksWindowTest, StoredRecordAndSplitOutsideTheWindowFallBack)
{
    makeData(40);
    // Record 9 deleted: a stored number naming it is not a book, nor is a
    // number past the end.
    {
        data::setDataFolder(data);
        ASSERT_TRUE(DB_OPEN(u"Libros"_s, u"LI"_s));
        dbf::Table& t = *data::workAreas().current();
        ASSERT_TRUE(t.goTo(9).ok());
        ASSERT_TRUE(t.deleteRecord().ok());
        ASSERT_TRUE(t.commit().ok());
        DBCLOSEALL();
        data::setDataFolder({});
    }
    struct Case {
        const char16_t* recno;
        const char16_t* split;
        bool firstBook;
        double split_used;
    };
    const Case cases[] = {
        { u"999999", u"5000", true, (1024 - 120) / 2.0 },
        { u"-3", u"-7", true, 102 },
        { u"abc", u"120", true, 120 },
        { u"9", u"102", true, 102 },
        { u"7", u"102", false, 102 },
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.recno).toStdString());
        kit::PrivateProfile(ini).write(u"Browse"_s, u"LiAbm-Recno"_s, QString::fromUtf16(c.recno));
        kit::PrivateProfile(ini).write(u"Browse"_s, u"LiAbm-Split"_s, QString::fromUtf16(c.split));
        pressBooksButton();
        ASSERT_NE(window(), nullptr);
        if (c.firstBook)
            EXPECT_EQ(*books().keyPosition(), 1u);
        else
            EXPECT_EQ(books().recno(), 7u);
        const int client = app->oWndMain->client()->width();
        const double expected = std::min(c.split_used, (client - 120) / 2.0);
        EXPECT_EQ(window()->container()->splitterPosition(), static_cast<int>(2 * expected));
        clickItem(u"Salir"_s);
        ASSERT_TRUE(testsupport::waitUntil([&] { return app->oDlg.isNull(); }));
    }
}

TEST_F(BooksWindowTest, LettersAndKeypadDigitsOpenTheSearchPreTypedOtherKeysNothing)
{
    makeData(40);
    start();
    pressBooksButton();
    QTest::mouseClick(window()->tabs(), Qt::LeftButton, {}, QPoint(window()->tabs()->tabX(2) + 10, 8));

    key(Qt::Key_K);
    key(Qt::Key_7, Qt::KeypadModifier);
    key(Qt::Key_Shift, Qt::ShiftModifier);
    key(Qt::Key_F5);
    key(Qt::Key_F2);
    ASSERT_EQ(calls.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(calls[i].name, u"LIBUSCAR"_s);
        ASSERT_EQ(calls[i].args.size(), 4);
        EXPECT_EQ(calls[i].args[0].value<QObject*>(), window()->grid());
        EXPECT_EQ(calls[i].args[1].value<QObject*>(), window()->menu());
        EXPECT_EQ(calls[i].args[2].toInt(), 2);
    }
    EXPECT_EQ(calls[0].args[3], QVariant(u"K"_s));
    EXPECT_EQ(calls[1].args[3], QVariant(u"7"_s));

    // The other keys of the handler, and the menu's search without a key.
    calls.clear();
    key(Qt::Key_Insert);
    key(Qt::Key_Return);
    key(Qt::Key_Delete);
    clickItem(u"Buscar"_s);
    clickItem(u"Imprimir"_s);
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].name, u"LIFORM"_s);
    EXPECT_EQ(calls[0].args[1], QVariant(u"add"_s));
    EXPECT_EQ(calls[1].name, u"LIFORM"_s);
    EXPECT_EQ(calls[1].args[1], QVariant(u"edt"_s));
    EXPECT_EQ(calls[2].name, u"LIBORRAR"_s);
    EXPECT_EQ(calls[2].args.size(), 2);
    EXPECT_EQ(calls[3].name, u"LIBUSCAR"_s);
    EXPECT_FALSE(calls[3].args[3].isValid());
    EXPECT_EQ(calls[4].name, u"LIIMPRIMIR"_s);
    EXPECT_EQ(calls[4].args.size(), 1);
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(BooksWindowTest, MovingInTheGridUpdatesTheCounterAndTheCoverPane)
{
    makeData(40);
    // The second and third books in title order get a cover; only the
    // second one's file exists.
    const testsupport::ShortTempDir pictures; // a path that fits the table's field
    const QString cover = QString::fromStdString((pictures / "portada.png").string());
    QImage picture(60, 90, QImage::Format_RGB32);
    picture.fill(Qt::darkRed);
    ASSERT_TRUE(picture.save(cover));
    {
        data::setDataFolder(data);
        ASSERT_TRUE(DB_OPEN(u"Libros"_s, u"LI"_s));
        dbf::Table& t = *data::workAreas().current();
        ASSERT_TRUE(t.selectOrder("TITULO").ok());
        ASSERT_TRUE(t.goTop().ok());
        ASSERT_TRUE(t.skip(1).ok());
        ASSERT_TRUE(t.putText("LIIMAGEN", cover.toStdString()).ok());
        ASSERT_TRUE(t.skip(1).ok());
        ASSERT_TRUE(t.putText("LIIMAGEN", (pictures / "no-such.png").string()).ok());
        ASSERT_TRUE(t.commit().ok());
        DBCLOSEALL();
        data::setDataFolder({});
    }
    start();
    pressBooksButton();
    ASSERT_NE(window(), nullptr);
    const QString total = QString::number(*books().keyCount()).rightJustified(7, u' ');
    ui::TZoomImage* box = window()->pictureBox();
    ASSERT_NE(box, nullptr);
    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(counter(), u"Libros:       1 / "_s + total);

    key(Qt::Key_Down);
    EXPECT_EQ(counter(), u"Libros:       2 / "_s + total);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->hasPicture());
    EXPECT_EQ(box->width(), 2 * 102 - 40);

    key(Qt::Key_Down); // a cover whose file is missing: no box, no message
    EXPECT_EQ(counter(), u"Libros:       3 / "_s + total);
    EXPECT_FALSE(box->isVisible());

    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(counter(), u"Libros: "_s + total + u" / "_s + total);
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_TRUE(calls.empty());
}

TEST_F(BooksWindowTest, ExcelExportAndColumnDialogWorkFromTheMenu)
{
    makeData(40);
    start();
    pressBooksButton();
    ASSERT_NE(window(), nullptr);

    QList<QUrl> opened;
    const kit::UrlOpener previous = kit::setUrlOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    clickItem(u"Enviar a Excel"_s);
    kit::setUrlOpener(previous);
    ASSERT_EQ(opened.size(), 1);
    QFile sheet(opened[0].toLocalFile());
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly)) << opened[0].toString().toStdString();
    EXPECT_TRUE(sheet.readAll().startsWith("PK")); // an .xlsx is a zip archive
    sheet.remove();

    // The column dialog writes the layout under the books' key first.
    QString title;
    testsupport::driveModal([&] { clickItem(u"Configurar rejilla"_s); },
        [&](QDialog* dlg) {
            title = dlg->windowTitle();
            testsupport::pressButton(dlg, 400); // "&Aceptar"
        });
    EXPECT_EQ(title, brwColConfigTitle());
    EXPECT_EQ(browse(u"LiAbm-State"_s), window()->grid()->SaveState());
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(BooksWindowTest, RefusedByTheWindowGuardOrAMissingTableNothingOpens)
{
    makeData(40);
    start();
    pressBooksButton();
    QPointer<ui::TFsdi> first = window()->container();

    // A dialog open over the window: the guard refuses and the window stays.
    app->nEdit = 1;
    pressBooksButton();
    app->nEdit = 0;
    EXPECT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().value(0).startsWith(u"No puede cambiar de mantenimiento"_s));
    EXPECT_EQ(window()->container(), first.data());
    EXPECT_FALSE(first->isClosing());

    // A table that cannot be opened: its message, no window, no table open.
    clickItem(u"Salir"_s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return app->oDlg.isNull(); }));
    fs::remove(data / "libros.cdx");
    boxes.clear();
    pressBooksButton();
    EXPECT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(window(), nullptr);
    EXPECT_TRUE(app->oDlg.isNull());
    EXPECT_EQ(data::workAreas().count(), 0u);
}

} // namespace
