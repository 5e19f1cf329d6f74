// The splitter: the band moves with the mouse, the controls before it grow,
// those after it shift, and neither side is squeezed below its minimum.
#include "platform/kit/splitter.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

using namespace kit;

namespace {

// Sends a real mouse event to a widget, with the buttons held as given.
void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

struct SplitterFixture : ::testing::Test {
    QWidget parent;
    QWidget* menu = new QWidget(&parent);
    QWidget* pane = new QWidget(&parent);
    QWidget* grid = new QWidget(&parent);
    QWidget* tabs = new QWidget(&parent);
    TSplitter* split = nullptr;

    void SetUp() override
    {
        parent.resize(800, 500);
        // The collection window's layout with the default split value: menus
        // from x = 10, the band at x = 204, grid and tabs from x = 208.
        menu->setGeometry(10, 4, 186, 300);
        pane->setGeometry(10, 330, 186, 160);
        grid->setGeometry(208, 0, 592, 470);
        tabs->setGeometry(208, 470, 592, 24);
        split = new TSplitter(&parent, Qt::Vertical, 204, 0, 4, 500);
        split->setBefore({ menu, pane });
        split->setAfter({ grid, tabs });
        parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    }
};

} // namespace

TEST_F(SplitterFixture, DraggingMovesTheBandAndTheControlsWhileItMoves)
{
    EXPECT_EQ(split->position(), 204);
    mouse(split, QEvent::MouseButtonPress, { 2, 100 }, Qt::LeftButton, Qt::LeftButton);
    mouse(split, QEvent::MouseMove, { 2 + 50, 100 }, Qt::NoButton, Qt::LeftButton);
    // Live: the controls already follow before the button is let go.
    EXPECT_EQ(split->position(), 254);
    EXPECT_EQ(menu->geometry(), QRect(10, 4, 236, 300));
    EXPECT_EQ(grid->geometry(), QRect(258, 0, 542, 470));
    mouse(split, QEvent::MouseMove, { 2 + 96 - 50, 100 }, Qt::NoButton, Qt::LeftButton);
    mouse(split, QEvent::MouseButtonRelease, { 2 + 96 - 50, 100 }, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(split->position(), 300);
    EXPECT_EQ(menu->geometry(), QRect(10, 4, 282, 300));
    EXPECT_EQ(pane->geometry(), QRect(10, 330, 282, 160));
    EXPECT_EQ(grid->geometry(), QRect(304, 0, 496, 470));
    EXPECT_EQ(tabs->geometry(), QRect(304, 470, 496, 24));
    EXPECT_EQ(split->width(), 4);
}

TEST_F(SplitterFixture, WithoutLiveUpdateTheControlsMoveOnRelease)
{
    split->setUpdateWhileMoving(false);
    mouse(split, QEvent::MouseButtonPress, { 1, 10 }, Qt::LeftButton, Qt::LeftButton);
    mouse(split, QEvent::MouseMove, { 31, 10 }, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(split->position(), 204);
    EXPECT_EQ(grid->x(), 208);
    mouse(split, QEvent::MouseButtonRelease, { 31, 10 }, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(split->position(), 234);
    EXPECT_EQ(grid->x(), 238);
}

TEST_F(SplitterFixture, NeitherSideIsSqueezedBelowItsMinimum)
{
    split->setMinimumSizes(40, 100);
    EXPECT_EQ(split->setPosition(-500), 10 + 40 + 8); // menu's left + minimum + the gap it had
    EXPECT_EQ(menu->width(), 40);
    EXPECT_EQ(split->setPosition(5000), 800 - 100 - 4); // grid's right - minimum - band
    EXPECT_EQ(grid->width(), 100);
    EXPECT_EQ(grid->x() + grid->width(), 800);
}

TEST_F(SplitterFixture, OneControlBeforeAndHoverColour)
{
    split->setBefore({ menu });
    split->setPosition(254);
    EXPECT_EQ(menu->width(), 236);
    EXPECT_EQ(pane->width(), 186);

    const QImage rest = split->grab().toImage();
    QEnterEvent enter(QPointF(1, 50), QPointF(1, 50), QPointF(1, 50));
    QApplication::sendEvent(split, &enter);
    EXPECT_TRUE(split->isHovered());
    const QImage hover = split->grab().toImage();
    // The band's middle: RGB(190,210,220) at rest, RGB(0,160,230) under the mouse; white at its ends.
    EXPECT_EQ(rest.pixelColor(1, 250), QColor(190, 210, 220));
    EXPECT_EQ(hover.pixelColor(1, 250), QColor(0, 160, 230));
    const QColor end = rest.pixelColor(1, 0);
    EXPECT_GE(std::min({ end.red(), end.green(), end.blue() }), 250);
}
