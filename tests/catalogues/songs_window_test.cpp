// The songs window inside the running program, opened from the ribbon: its
// columns, tabs and command menu, the grid's keys (the item commands are
// recorders here, so the tests see what the window hands them), the
// empty-table guard, and the search with its scan and results.
#include "songs_support.h"

#include "catalogues/canciones_search.h"
#include "platform/kit/ribbonbar.h"
#include "platform/kit/xbrowse.h"
#include "test_support.h"
#include "ui/ttabs.h"

#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using testsupport::RecordedCall;

namespace {

const QString kEmpty = u"No hay ninguna canción registrada."_s;

class SongsWindow : public songstest::SongsTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startOnSongs()); }

    void key(Qt::Key k, Qt::KeyboardModifiers mods = {})
    {
        QTest::keyClick(songsWindow()->grid()->view(), k, mods);
        QCoreApplication::processEvents();
    }

    // Replaces the songs' item commands by recorders of their calls.
    void recordCommands()
    {
        for (const QString& name : { u"CNFORM"_s, u"CNBORRAR"_s, u"CNBUSCAR"_s, u"CNIMPRIMIR"_s })
            defineEntry(name, [this, name](const QVariantList& args) {
                calls.push_back({ name, args });
                return QVariant();
            });
    }

    void clickTab(int tab)
    {
        ui::TTabs* tabs = songsWindow()->tabs();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(tabs->tabX(tab) + 10, 8));
        QCoreApplication::processEvents();
    }

    std::vector<RecordedCall> calls;
};

TEST_F(SongsWindow, OpensFromTheRibbonWithItsColumnsTabsAndMenu)
{
    // Closed, then opened again with the ribbon's button on its tab.
    songsWindow()->container()->close();
    ASSERT_TRUE(testsupport::waitUntil([&] { return songsWindow() == nullptr; }));
    auto* ribbon = app->oWndMain->findChild<kit::TRibbonBar*>();
    ASSERT_NE(ribbon, nullptr);
    ribbon->setSelectedTab(2);
    QCoreApplication::processEvents();
    kit::TRibbonButton* button = nullptr;
    for (auto* b : app->oWndMain->findChildren<kit::TRibbonButton*>())
        if (b->text() == u"Canciones"_s)
            button = b;
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
    catalogue::CatalogueWindow* w = songsWindow();
    ASSERT_NE(w, nullptr);

    EXPECT_EQ(w->container()->windowTitle(), u"Gestión de Canciones y Piezas Musicales"_s);
    QStringList headers;
    for (int c = 1; c <= w->grid()->columnCount(); ++c)
        headers << w->grid()->column(c).header;
    EXPECT_EQ(headers,
        (QStringList { u"Título"_s, u"Género"_s, u"Compositor"_s, u"Intérprete"_s, u"Duración"_s, u"Idioma"_s }));
    EXPECT_EQ(w->tabs()->aPrompts,
        (QStringList { u" Título "_s, u" Intérprete "_s, u" Compositor "_s, u" Género "_s, u" Duración "_s }));
    // No cover pane: the command menu alone beside the grid.
    EXPECT_EQ(w->secondPane(), nullptr);
    QStringList items;
    for (int n = 1; n <= w->menu()->itemCount(); ++n)
        if (!w->menu()->item(n)->cCaption.isEmpty())
            items << w->menu()->item(n)->cCaption;
    EXPECT_EQ(items,
        (QStringList { u"Nueva"_s, u"Modificar"_s, u"Duplicar"_s, u"Borrar"_s, u"Buscar"_s, u"Imprimir"_s,
            u"Enviar a Excel"_s, u"Configurar rejilla"_s, u"Salir"_s }));
    EXPECT_TRUE(w->menu()->cTitle.startsWith(u"Canciones: "_s));
    EXPECT_TRUE(w->menu()->cTitle.endsWith(QString::number(songCount()))) << w->menu()->cTitle.toStdString();

    const char* tags[] = { "TITULO", "INTERPRETE", "COMPOSITOR", "MATERIA", "DURACION" };
    for (int tab = 5; tab >= 1; --tab) {
        clickTab(tab);
        EXPECT_EQ(songs().orderName(), tags[tab - 1]) << tab;
        EXPECT_EQ(w->tabs()->nOption, tab);
    }
    testsupport::saveScreenshot(app->oWndMain->grab().toImage(), u"songs-window.png"_s);
}

TEST_F(SongsWindow, KeysAndItemsHandTheWindowToTheCommands)
{
    recordCommands();
    clickTab(3);
    key(Qt::Key_K);
    key(Qt::Key_7, Qt::KeypadModifier); // songs have no digit search
    key(Qt::Key_F5);
    key(Qt::Key_Insert);
    key(Qt::Key_Return);
    key(Qt::Key_Delete);
    clickSongItem(u"Duplicar"_s);
    clickSongItem(u"Imprimir"_s);
    QObject* grid = songsWindow()->grid();
    QObject* menu = songsWindow()->menu();
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0].name, u"CNBUSCAR"_s);
    EXPECT_EQ(calls[0].args, (QVariantList { songstest::object(grid), songstest::object(menu), 3, u"K"_s }));
    EXPECT_EQ(calls[1].name, u"CNFORM"_s);
    EXPECT_EQ(calls[1].args, (QVariantList { songstest::object(grid), u"add"_s, songstest::object(menu) }));
    EXPECT_EQ(calls[2].args[1], QVariant(u"edt"_s));
    EXPECT_EQ(calls[3].name, u"CNBORRAR"_s);
    EXPECT_EQ(calls[3].args, (QVariantList { songstest::object(grid), songstest::object(menu) }));
    EXPECT_EQ(calls[4].args[1], QVariant(u"dup"_s));
    EXPECT_EQ(calls[5].name, u"CNIMPRIMIR"_s);
    EXPECT_TRUE(boxes.texts().isEmpty());

    // Esc closes the window.
    key(Qt::Key_Escape);
    EXPECT_TRUE(testsupport::waitUntil([&] { return songsWindow() == nullptr; }));
}

TEST_F(SongsWindow, AnEmptyTableGuardsTheCommandsThatNeedASong)
{
    recordCommands();
    ASSERT_TRUE(songs().zap().ok());
    songsWindow()->grid()->refresh();
    for (const QString& item : { u"Modificar"_s, u"Duplicar"_s, u"Borrar"_s, u"Buscar"_s, u"Imprimir"_s }) {
        boxes.clear();
        clickSongItem(item);
        EXPECT_EQ(boxes.texts(), QStringList { kEmpty }) << item.toStdString();
    }
    EXPECT_TRUE(calls.empty());
    // The commands themselves guard too, when called by name.
    registerSongsEntries();
    boxes.clear();
    for (const QString& mode : { u"edt"_s, u"dup"_s }) {
        const QVariant answer = callEntry(u"CNFORM"_s, { QVariant(), mode });
        EXPECT_FALSE(answer.toList().value(0).toBool());
    }
    callEntry(u"CNBORRAR"_s, {});
    EXPECT_EQ(boxes.texts(), (QStringList { kEmpty, kEmpty, kEmpty }));
    EXPECT_EQ(openDialogs(), 0);
}

TEST_F(SongsWindow, TheScanFindsWhatEachTabsFieldContains)
{
    struct Case {
        int tab;
        QString text; // upper-cased, as the dialog gives it
        QStringList titles;
    };
    const Case cases[] = {
        { 0, u"ZETA CANCIÓN"_s, { shared(), sharedOther() } },
        { 1, u"ETA SOL"_s, { single() } },
        { 2, u"INTÉRPRETE FIJO"_s, { sharedOther(), shared(), single() } },
        { 3, u"COMPOSITOR TRES"_s, { sharedOther() } },
        { 5, u"4:00"_s, { sharedOther() } },
        { 1, QString(), {} },
        { 6, u"ZETA"_s, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        QStringList titles;
        for (const itemsearch::Row& row : songs::CNWILDSEEK(c.tab, c.text))
            titles << row.first;
        if (c.tab == 2) // other songs of the sample share no performer with the fixture
            titles = titles.filter(u"Zeta"_s, Qt::CaseInsensitive);
        // Rows of titles equal but for case come in no fixed order.
        QStringList expected = c.titles;
        titles.sort();
        expected.sort();
        EXPECT_EQ(titles, expected);
    }
    const std::vector<itemsearch::Row> rows = songs::CNWILDSEEK(3, u"COMPOSITOR TRES"_s);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].second, composerB());
    EXPECT_EQ(rows[0].recno, songB);
}

TEST_F(SongsWindow, TheSearchDialogFindsOrSaysNothingWasFound)
{
    clickTab(3);
    ASSERT_TRUE(songs().goTo(songS).ok());
    songsWindow()->grid()->refresh();
    // Found: the results list, accepted, leaves the song found current.
    int rows = -1;
    testsupport::driveModal([&] { clickSongItem(u"Buscar"_s); },
        [&](QDialog* dlg) {
            activate(dlg);
            EXPECT_EQ(dlg->windowTitle(), u"Búsqueda de Canciones"_s);
            EXPECT_EQ(
                kit::findControl(dlg, 20)->property("text").toString(), u"Introduzca el Compositor de la Canción"_s);
            typeInto(dlg->findChild<QLineEdit*>(u"id101"_s), u"compositor tres"_s, false);
            // The results list opens once the search dialog has closed: it
            // is watched for without blocking.
            auto* watch = new QTimer(app->oWndMain);
            QObject::connect(watch, &QTimer::timeout, [&rows, watch] {
                auto* list = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (!list || !list->isVisible() || list->objectName() != u"MA_ENCONTRADOS"_s)
                    return;
                watch->stop();
                watch->deleteLater();
                rows = static_cast<int>(list->findChild<kit::TXBrowse*>()->keyCount());
                testsupport::pressButton(list, 1);
            });
            watch->start(20);
            testsupport::pressButton(dlg, 1);
        });
    QCoreApplication::processEvents();
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(songs().recno(), songB);
    EXPECT_EQ(songs().orderName(), "COMPOSITOR");
    EXPECT_EQ(openDialogs(), 0);

    // Not found: the message, and the song of the start.
    boxes.clear();
    testsupport::driveModal([&] { clickSongItem(u"Buscar"_s); },
        [&](QDialog* dlg) {
            typeInto(dlg->findChild<QLineEdit*>(u"id101"_s), u"qqxxqq"_s, false);
            testsupport::pressButton(dlg, 1);
        });
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.texts(), QStringList { u"No se ha encontrado ninguna canción."_s });
    EXPECT_EQ(songs().recno(), songB);
}

} // namespace

namespace {

// An error thrown while a search is open (here by the message box that says
// nothing was found) leaves the window guard's count as it was.
TEST_F(SongsWindow, AnErrorInsideTheSearchLeavesTheCountOfOpenDialogsRight)
{
    struct Thrown { };
    boxes.onRequest([](const kit::MessageRequest&) { throw Thrown {}; });
    bool thrown = false;
    try {
        testsupport::driveModal(
            [&] {
                callEntry(u"CNBUSCAR"_s,
                    { songstest::object(songsWindow()->grid()), songstest::object(songsWindow()->menu()), 1,
                        QVariant() });
            },
            [&](QDialog* dlg) {
                typeInto(dlg->findChild<QLineEdit*>(u"id101"_s), u"qqxxqq"_s, false);
                EXPECT_EQ(openDialogs(), 1);
                testsupport::pressButton(dlg, 1);
            });
    } catch (const Thrown&) {
        thrown = true;
    }
    boxes.onRequest({});
    EXPECT_TRUE(thrown);
    EXPECT_EQ(openDialogs(), 0);
}

} // namespace
