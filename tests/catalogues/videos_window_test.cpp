// The videos window opened from the ribbon: its columns, tabs and cover pane,
// the counter with its label, the grid keys and the commands they call with
// the label, the support column over stored values inside and outside the
// list, the empty-table guard and the state kept under the ViAbm- keys.
#include "videos_support.h"

#include "platform/kit/xbrowse.h"
#include "shell/entrypoints.h"
#include "ui/ttabs.h"

#include <QTableView>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using testsupport::RecordedCall;

namespace {

const QString kEmpty = u"No hay ningún vídeo registrado."_s;
const QStringList kCommands = { u"VIFORM"_s, u"VIBORRAR"_s, u"VIBUSCAR"_s, u"VIDEVOLVER"_s, u"VIZOOMIMAGEN"_s };

class VideosWindow : public videostest::VideosTest {
protected:
    std::vector<RecordedCall> calls;

    // The item commands are recorded instead of run (the form, delete and
    // search have tests of their own).
    void recordCommands()
    {
        for (const QString& name : kCommands)
            defineEntry(name, [this, name](const QVariantList& args) {
                calls.push_back({ name, args });
                return QVariant();
            });
    }

    ~VideosWindow() override
    {
        closeApp();
        registerVideosEntries();
    }

    void key(Qt::Key k, Qt::KeyboardModifiers mods = {})
    {
        QTest::keyClick(videoWindow()->grid()->view(), k, mods);
        QCoreApplication::processEvents();
    }

    void clickTab(int n)
    {
        ui::TTabs* tabs = videoWindow()->tabs();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(tabs->tabX(n) + 10, 8));
        QCoreApplication::processEvents();
        EXPECT_EQ(tabs->nOption, n);
    }

    QString counter() const { return videoWindow()->menu()->cTitle; }
    QString browse(const QString& key) const
    {
        return kit::PrivateProfile(ini).read(u"Browse"_s, key).value_or(u"<missing>"_s);
    }
};

TEST_F(VideosWindow, OpensWithItsColumnsTabsAndCoverPane)
{
    ASSERT_NO_FATAL_FAILURE(startOnVideos(40));
    catalogue::CatalogueWindow* w = videoWindow();
    EXPECT_EQ(w->container()->windowTitle(), u"Gestión de Vídeos y DVD"_s);
    ASSERT_EQ(w->grid()->columnCount(), 32);
    EXPECT_EQ(w->grid()->column(1).header, u"Código"_s);
    EXPECT_EQ(w->grid()->column(11).header, u"Soporte"_s);
    EXPECT_EQ(w->grid()->column(17).header, u"Año Edic."_s);
    EXPECT_EQ(w->grid()->column(32).header, u"Comentarios"_s);
    EXPECT_EQ(w->tabs()->aPrompts.size(), 14);
    EXPECT_EQ(videos().orderName(), "TITULO");
    EXPECT_EQ(w->secondPane()->cTitle, u"Carátula"_s);
    EXPECT_EQ(w->grid()->keyCount(), static_cast<qint64>(*videos().keyCount()));
    EXPECT_EQ(counter(),
        u"Videos: "_s + QString::number(*videos().keyPosition()).rightJustified(7, u' ') + u" / "_s
            + QString::number(*videos().keyCount()).rightJustified(7, u' '));

    // The tabs whose orders differ most from their captions.
    const struct {
        int tab;
        const char* tag;
    } tabs[] = { { 2, "ORIGINAL" }, { 6, "UBICACION" }, { 10, "EDITOR" }, { 11, "ANOEDIC" }, { 14, "FCHPRESTAM" } };
    for (const auto& t : tabs) {
        w->selectTab(t.tab);
        EXPECT_EQ(videos().orderName(), t.tag) << t.tab;
    }

    // Closing keeps the state under the window's own keys.
    clickTab(6);
    EXPECT_EQ(videos().orderName(), "UBICACION");
    key(Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return app->oDlg.isNull(); }));
    EXPECT_EQ(browse(u"ViAbm-Order"_s), u"6"_s);
    EXPECT_NE(browse(u"ViAbm-Split"_s), u"<missing>"_s);
    EXPECT_NE(browse(u"ViAbm-Recno"_s), u"<missing>"_s);
}

// The support column names the stored support; 0 and any value outside the
// list show nothing.
TEST_F(VideosWindow, SupportColumnShowsTheNameOrNothing)
{
    ASSERT_NO_FATAL_FAILURE(startOnVideos(8));
    const struct {
        int stored;
        const char* shown;
    } cases[] = { { 0, "" }, { 1, "VHS" }, { 4, "(S)VCD" }, { 5, "Otro" }, { 6, "" }, { 9, "" } };
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(setVideo([&](dbf::Table& t) { ASSERT_TRUE(t.putNumber("VISOPORTE", c.stored).ok()); }));
        EXPECT_EQ(videoWindow()->grid()->column(11).value().toString(), QString::fromLatin1(c.shown)) << c.stored;
    }
}

// Insert, Enter and Delete call the commands with the label; a letter, with
// or without Shift, opens the search of the tab with that letter in upper
// case; keypad digits and function keys do nothing.
TEST_F(VideosWindow, GridKeysCallTheCommandsWithTheLabel)
{
    ASSERT_NO_FATAL_FAILURE(startOnVideos(8));
    recordCommands();
    clickTab(7);
    key(Qt::Key_Insert);
    key(Qt::Key_Return);
    key(Qt::Key_Delete);
    key(Qt::Key_K);
    key(Qt::Key_M, Qt::ShiftModifier);
    key(Qt::Key_5, Qt::KeypadModifier);
    key(Qt::Key_F5);
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].name, u"VIFORM"_s);
    EXPECT_EQ(calls[0].args.value(1), QVariant(u"add"_s));
    EXPECT_EQ(calls[0].args.value(3), QVariant(u"Videos: "_s));
    EXPECT_EQ(calls[1].args.value(1), QVariant(u"edt"_s));
    EXPECT_EQ(calls[2].name, u"VIBORRAR"_s);
    EXPECT_EQ(calls[2].args.value(2), QVariant(u"Videos: "_s));
    for (int i : { 3, 4 }) {
        EXPECT_EQ(calls[i].name, u"VIBUSCAR"_s);
        EXPECT_EQ(calls[i].args.value(2).toInt(), 7);
        EXPECT_EQ(calls[i].args.value(4), QVariant(u"Videos: "_s));
    }
    EXPECT_EQ(calls[3].args.value(3).toString(), u"K"_s);
    EXPECT_EQ(calls[4].args.value(3).toString(), u"M"_s);
}

TEST_F(VideosWindow, AnEmptyTableGuardsEveryCommandThatNeedsAVideo)
{
    ASSERT_NO_FATAL_FAILURE(makeData(0));
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(pressVideosButton());
    ASSERT_NE(videoWindow(), nullptr);
    EXPECT_EQ(counter(), u"Videos:       0 /       0"_s);
    for (const QString& item :
        { u"Modificar"_s, u"Duplicar"_s, u"Borrar"_s, u"Buscar"_s, u"Devolver"_s, u"Ver imagen"_s }) {
        boxes.clear();
        clickVideoItem(item);
        EXPECT_EQ(boxes.texts(), QStringList { kEmpty }) << item.toStdString();
    }
}

// The picture view refuses an empty path and a missing file with
// information boxes.
TEST_F(VideosWindow, PictureViewRefusalsAreInformation)
{
    ASSERT_NO_FATAL_FAILURE(startOnVideos(8));
    const struct {
        const char* path;
        const char16_t* text;
    } cases[] = {
        { "", u"El vídeo no tiene asociada ninguna imagen." },
        { "/no/existe/caratula.png",
            u"No existe el fichero de imagen asociado al vídeo. Por favor revise la ruta y el nombre del fichero." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_NO_FATAL_FAILURE(setVideo([&](dbf::Table& t) { ASSERT_TRUE(t.putText("VIIMAGEN", c.path).ok()); }));
        boxes.clear();
        clickVideoItem(u"Ver imagen"_s);
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests()[0].text, QString::fromUtf16(c.text));
        EXPECT_EQ(boxes.requests()[0].kind, kit::MessageKind::Info);
    }
}

// A screenshot of the window over a sample folder, when screenshots are asked for.
TEST_F(VideosWindow, Screenshot)
{
    ASSERT_NO_FATAL_FAILURE(startOnVideos(400));
    testsupport::saveScreenshot(app->oWndMain->grab().toImage(), u"videos-window.png"_s);
    EXPECT_GT(videoWindow()->grid()->keyCount(), 0);
}

} // namespace
