// The collection-window container: the layout for a split value, the
// splitter's drag and the value stored from it, fitting on resize, and
// closing through its validation.
#include "ui/appslots.h"
#include "ui/tfsdi.h"
#include "ui/ttabs.h"
#include "ui/tvitem.h"
#include "ui/tvmenu.h"

#include "qt_support.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace ui;
using namespace kit;

namespace {

// A window built the way the window modules build one (books: two menus).
class WindowFixture : public ::testing::Test {
protected:
    // Shows the 1000 × 600 client and waits until it is exposed before any test builds on it, so
    // that build() can read client->width() and every geometry check runs against a window that is
    // really on screen.
    void SetUp() override
    {
        client = new QWidget;
        client->resize(1000, 600);
        client->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(client));
    }
    // Clears the application object's tabs, grid and splitter slots after deleting the client, so
    // that pointers left by one test's window are never seen by the next test's checks.
    void TearDown() override
    {
        delete client;
        appslots::setTabs(nullptr);
        appslots::setGrid(nullptr);
        appslots::setSplitter(nullptr);
    }

    // Builds the grid before the controls because the tabs take their top from nGridBottom. Units
    // convert to pixels as twice the unit, and a span of n units becomes 2n + 2 pixels. With split
    // 102, the menus are split − 10 = 92 units wide, which is 186 pixels, and the splitter sits at
    // 2 × 102 = 204.
    void build(double split, bool secondMenu = true)
    {
        fsdi = TFsdi::New(client, QStringLiteral("Gestión de Libros"));
        fsdi->NewGrid(split);
        const VMenuArgs look {
            .nClrText = 0, .nClrPane = sysColour(BtnFace), .nHItem = 22, .cTipoSel = QStringLiteral("XBOX")
        };
        menu = TVMenu::New(2, 5, static_cast<int>(split) - 10, 160, fsdi, look);
        TVItem::New(
            menu, { .cCaption = QStringLiteral("Nuevo"), .cImage = QStringLiteral("16_NUEVO"), .nLString = 10 });
        // Without the second menu, NewSplitter gets nullptr, so only one control lies before the
        // splitter.
        if (secondMenu)
            pane = TVMenu::New(165, 5, static_cast<int>(split) - 10, 190, fsdi, look);
        tabs = TTabs::New({ .nTop = static_cast<int>(fsdi->nGridBottom),
            .nLeft = static_cast<int>(split) + 2,
            .aPrompts = { QStringLiteral(" Título "), QStringLiteral(" Autor ") },
            .oWnd = fsdi,
            .nClrText = 0,
            .nClrPane = lowerChannels(sysColour(BtnFace), 0x1E1E1E),
            .lPixel = true,
            .nWidth = client->width() - 80,
            .nHeight = 12 });
        // The tabs are handed to the application object, and the closing test expects this slot to
        // be emptied when the window closes.
        appslots::setTabs(tabs);
        fsdi->NewSplitter(split, menu, secondMenu ? pane : nullptr);
        // The first callback is the close validation: it counts each call and answers with
        // allowClose. The second fits the window to the client's current size.
        fsdi->Activate(
            [this] {
                ++validations;
                return allowClose;
            },
            [this] { fsdi->fit(client->width(), client->height()); });
    }

    // What the books window stores in its Split key.
    double storedSplit() const { return fsdi->splitterPosition() / 2.0; }

    // Converts window x positions to points local to the splitter. For example, with the splitter
    // at 204 a grab at 205 presses at local x 1. The y of 50 only has to fall inside the
    // splitter's height.
    void drag(int fromX, int toX)
    {
        QWidget* s = fsdi->splitter();
        const QPoint grab(fromX - s->x(), 50);
        QTest::mousePress(s, Qt::LeftButton, {}, grab);
        QTest::mouseMove(s, QPoint(toX - s->x(), 50));
        QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(toX - s->x(), 50));
    }

    QWidget* client = nullptr;
    TFsdi* fsdi = nullptr;
    TVMenu* menu = nullptr;
    TVMenu* pane = nullptr;
    TTabs* tabs = nullptr;
    // Counts how many times the close validation ran.
    int validations = 0;
    // Decides what the close validation returns.
    bool allowClose = true;
};

} // namespace

// Traces split 102 through the layout. The menus start at 2 × 5 = 10 and are 186 wide. The
// splitter covers 204 to 207 at full height. The grid starts at 208 and stops 26 above the bottom,
// at 574, which is where the 24-pixel-high tabs begin.
TEST_F(WindowFixture, LayoutForTheDefaultSplit)
{
    build(102);
    EXPECT_EQ(fsdi->geometry(), QRect(0, 0, 1000, 600));
    // Menus from x = 10, 186 wide.
    EXPECT_EQ(menu->x(), 10);
    EXPECT_EQ(menu->width(), 186);
    EXPECT_EQ(pane->x(), 10);
    EXPECT_EQ(pane->width(), 186);
    // Splitter at 204 .. 207, the whole height.
    QWidget* s = fsdi->splitter();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->geometry(), QRect(204, 0, 4, 600));
    // Grid from 208 to the right edge, down to 26 above the bottom; tabs there.
    QWidget* grid = fsdi->grid();
    EXPECT_EQ(grid->geometry(), QRect(208, 0, 1000 - 208, 600 - 26));
    EXPECT_EQ(tabs->geometry().topLeft(), QPoint(208, 574));
    EXPECT_EQ(tabs->height(), 24);
    // The application object's members hold the window's parts.
    EXPECT_EQ(appslots::dialog(), fsdi);
    EXPECT_EQ(appslots::grid(), grid);
    EXPECT_EQ(appslots::splitter(), s);
    EXPECT_EQ(fsdi->TEST_splitterBefore(), QList<QWidget*>({ menu, pane }));
    EXPECT_EQ(fsdi->TEST_splitterAfter(), QList<QWidget*>({ grid, tabs }));
    // The stored split is 204 / 2 = 102, the same value that was given to build().
    EXPECT_EQ(storedSplit(), 102.0);
}

// Split 80 gives menus 2 × 80 − 18 = 142 wide, the splitter at 160, and the grid and tabs at 164.
TEST_F(WindowFixture, LayoutForAnotherSplit)
{
    build(80);
    EXPECT_EQ(menu->geometry().x(), 10);
    EXPECT_EQ(menu->width(), 2 * 80 - 18);
    EXPECT_EQ(fsdi->splitter()->x(), 160);
    EXPECT_EQ(fsdi->grid()->x(), 164);
    EXPECT_EQ(tabs->x(), 164);
}

TEST_F(WindowFixture, DraggingTheSplitterMovesBothGroupsAndStoresHalf)
{
    build(102);
    // The left edge moves from 204 to 300, so the stored split is 150 and the menus grow by 96.
    drag(205, 301); // grabbed one pixel inside the band, dropped so its left edge is 300
    EXPECT_EQ(fsdi->splitterPosition(), 300);
    EXPECT_EQ(storedSplit(), 150.0);
    EXPECT_EQ(menu->width(), 186 + 96); // the menus grow at their right edge
    EXPECT_EQ(pane->width(), 186 + 96);
    EXPECT_EQ(menu->x(), 10);
    EXPECT_EQ(fsdi->grid()->x(), 304); // the grid and the tabs follow
    EXPECT_EQ(fsdi->grid()->x() + fsdi->grid()->width(), 1000);
    EXPECT_EQ(tabs->x(), 304);
    // Items follow the menu's width.
    EXPECT_EQ(menu->item(1)->nWidth(), 186 + 96);
}

TEST_F(WindowFixture, AWindowWithOneMenuGetsOneControlBeforeTheSplitter)
{
    build(102, false);
    EXPECT_EQ(fsdi->TEST_splitterBefore(), QList<QWidget*>({ menu }));
    // The drag ends with the left edge at 250, so the single menu grows by 250 − 204 = 46.
    drag(205, 251);
    EXPECT_EQ(menu->width(), 186 + 46);
}

// Each fit keeps the grid's left edge at 208. At 1200 × 700 the grid is 1200 − 208 = 992 wide and
// 700 − 26 = 674 high. At 700 × 400 it is 492 wide and 374 high.
TEST_F(WindowFixture, ResizingKeepsTheTabsAboveTheBottomAndTheGridToTheRightEdge)
{
    build(102);
    client->resize(1200, 700);
    fsdi->fit(1200, 700);
    EXPECT_EQ(fsdi->geometry(), QRect(0, 0, 1200, 700));
    EXPECT_EQ(fsdi->splitter()->height(), 700);
    EXPECT_EQ(fsdi->grid()->geometry(), QRect(208, 0, 992, 674));
    EXPECT_EQ(tabs->y(), 674);
    client->resize(700, 400);
    fsdi->fit(700, 400);
    EXPECT_EQ(fsdi->grid()->geometry(), QRect(208, 0, 492, 374));
    EXPECT_EQ(tabs->y(), 374);
}

// Both End() and close() run the validation, and a refusal leaves the window visible. Once the
// validation allows the close, the application's slots are emptied at once, while the widget
// itself goes only through deferred deletion.
TEST_F(WindowFixture, ClosingRunsTheValidationWhateverClosesIt)
{
    build(102);
    QPointer<TFsdi> guard(fsdi);
    allowClose = false;
    EXPECT_FALSE(fsdi->End());
    EXPECT_TRUE(fsdi->isVisible());
    EXPECT_FALSE(fsdi->close()); // as the window guard closes it
    EXPECT_TRUE(fsdi->isVisible());
    EXPECT_EQ(validations, 2);

    allowClose = true;
    EXPECT_TRUE(fsdi->close());
    EXPECT_EQ(validations, 3);
    EXPECT_FALSE(fsdi->isVisible());
    EXPECT_TRUE(fsdi->isClosing());
    // The application object lets go of the window and its parts at once.
    EXPECT_EQ(appslots::dialog(), nullptr);
    EXPECT_EQ(appslots::grid(), nullptr);
    EXPECT_EQ(appslots::tabs(), nullptr);
    EXPECT_EQ(appslots::splitter(), nullptr);
    EXPECT_TRUE(fsdi->End()); // already closing: no second validation
    EXPECT_EQ(validations, 3);
    EXPECT_EQ(TFsdi::defaultParent(), nullptr);
    // Flushes pending deleteLater events until the QPointer reports that the window is gone.
    testsupport::waitUntil([&] {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !guard;
    });
    EXPECT_FALSE(guard);
    EXPECT_EQ(appslots::dialog(), nullptr);
}

// A control made after Activate takes its numbers as pixels: row 30 and column 40 become y 30 and
// x 40, the sizes gain one pixel, and no unit edges are recorded for it.
TEST_F(WindowFixture, ControlsMadeAfterShowingArePlacedInPixels)
{
    build(102);
    auto* late = TVMenu::New(30, 40, 100, 50, fsdi, { .nHItem = 22 });
    EXPECT_EQ(late->geometry(), QRect(40, 30, 101, 51));
    EXPECT_FALSE(fsdi->unitEdgesOf(late).has_value());
    ASSERT_TRUE(fsdi->unitEdgesOf(menu).has_value());
    EXPECT_EQ(fsdi->unitEdgesOf(menu)->right, 5 + 92);
    // Tracing unitsToPixels: top 2 → 4 and left 5 → 10; the width is (97 − 5) × 2 + 2 = 186 and
    // the height is (162 − 2) × 2 + 2 = 322.
    EXPECT_EQ(TFsdi::unitsToPixels({ 2, 5, 162, 97 }), QRect(10, 4, 186, 322));
}

// Ends the window from inside the strip's own click action. The window and the strip must still
// exist while the action runs, and the window, the tabs and the menu are all deleted only after
// the deferred deletes are flushed.
TEST_F(WindowFixture, ATabActionThatClosesTheWindowLeavesNothingBehind)
{
    build(102);
    QPointer<TFsdi> guardFsdi(fsdi);
    QPointer<TTabs> guardTabs(tabs);
    QPointer<TVMenu> guardMenu(menu);
    bool aliveInside = false;
    tabs->bAction = [&](int) {
        fsdi->End();
        aliveInside = guardTabs && guardFsdi; // the strip outlives its own action
    };
    QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(tabs->tabX(2) + 10, 10));
    EXPECT_TRUE(aliveInside);
    EXPECT_EQ(validations, 1);
    testsupport::waitUntil([&] {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !guardFsdi;
    });
    EXPECT_FALSE(guardFsdi);
    EXPECT_FALSE(guardTabs);
    EXPECT_FALSE(guardMenu);
}
