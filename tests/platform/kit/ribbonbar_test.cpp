// The kit's ribbon bar: tabs by click and by number, groups and buttons in
// their places, hover look, actions.
#include "platform/kit/ribbonbar.h"

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace kit;
using namespace Qt::Literals::StringLiterals;

TEST(RibbonBar, TabsGroupsAndButtons)
{
    TRibbonBar bar({ u"Uno"_s, u"Dos"_s, u"Tres"_s }, nullptr, 120, 25);
    bar.resize(800, 120);
    int clicked = 0;
    TRibbonGroup* g1 = bar.addGroup(1, 200, {});
    TRibbonGroup* g2 = bar.addGroup(1, 150, u"Grupo"_s);
    TRibbonGroup* g3 = bar.addGroup(3, 100);
    EXPECT_EQ(bar.addGroup(4, 100), nullptr);
    EXPECT_EQ(bar.addGroup(0, 100), nullptr);
    TRibbonButton* b
        = g2->addButton(4, 65, 70, 65, u"Botón"_s, u"BB_LIBROS"_s, u"Ayuda del botón"_s, [&] { ++clicked; });
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));

    EXPECT_EQ(bar.height(), 120);
    EXPECT_EQ(bar.selectedTab(), 1);
    EXPECT_EQ(bar.groups(1), (QList<TRibbonGroup*> { g1, g2 }));
    // Groups stand side by side in the order added, each as wide as asked.
    EXPECT_EQ(g1->width(), 200);
    EXPECT_EQ(g2->width(), 150);
    EXPECT_GT(g2->x(), g1->x() + g1->width() - 1);
    EXPECT_EQ(g2->caption(), u"Grupo"_s);
    EXPECT_EQ(b->geometry(), QRect(65, 4, 70, 65));
    EXPECT_EQ(b->toolTip(), u"Ayuda del botón"_s);
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(g3->isVisible()); // on a tab not shown

    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(clicked, 1);

    QSignalSpy changed(&bar, &TRibbonBar::tabChanged);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.tabRect(3).center());
    EXPECT_EQ(bar.selectedTab(), 3);
    EXPECT_EQ(bar.property("selectedTab").toInt(), 3);
    EXPECT_TRUE(g3->isVisible());
    EXPECT_FALSE(b->isVisible());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 3);

    // Out of range: nothing changes; the property writes through too.
    EXPECT_FALSE(bar.setSelectedTab(4));
    EXPECT_FALSE(bar.setSelectedTab(-1));
    EXPECT_EQ(bar.selectedTab(), 3);
    bar.setProperty("selectedTab", 2);
    EXPECT_EQ(bar.selectedTab(), 2);
    // A click outside every tab changes nothing.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(790, 10));
    EXPECT_EQ(bar.selectedTab(), 2);
    EXPECT_TRUE(bar.tabRect(0).isNull());
}

TEST(RibbonBar, TabsDoNotOverlapAndHoldTheirCaptions)
{
    TRibbonBar bar({ u"Libros"_s, u"Software - Internet"_s, u"Utilidades"_s });
    const QFontMetrics fm(bar.font());
    for (int t = 1; t <= 3; ++t) {
        EXPECT_GE(bar.tabRect(t).width(), fm.horizontalAdvance(bar.tabCaption(t)));
        if (t > 1) {
            EXPECT_GT(bar.tabRect(t).left(), bar.tabRect(t - 1).right());
        }
        EXPECT_LE(bar.tabRect(t).bottom(), bar.topMargin());
    }
}

TEST(RibbonBar, OneCaptionFontSmallEnoughForTheWidestCaption)
{
    TRibbonBar bar({ u"Uno"_s });
    QFont base = bar.font();
    base.setPointSizeF(10);
    bar.setFont(base);
    TRibbonGroup* g = bar.addGroup(1, 300);
    g->addButton(4, 5, 60, 65, u"Libros"_s, u"BB_LIBROS"_s, {}, {});
    EXPECT_EQ(bar.captionFont(), bar.font()); // everything fits as it is
    const QString wide = u"Configuración"_s;
    // A button just too narrow for the caption in the bar's font.
    const int width = QFontMetrics(bar.font()).horizontalAdvance(wide) + 2;
    g->addButton(4, 65, width, 65, wide, u"BB_U_CONFIG"_s, {}, {});
    const QFont f = bar.captionFont();
    EXPECT_LT(f.pointSizeF(), base.pointSizeF());
    EXPECT_GE(f.pointSizeF(), base.pointSizeF() - 2);
    EXPECT_LE(QFontMetrics(f).horizontalAdvance(wide), width - 4);
}

// Each button draws its caption in the bar's one caption font: a caption
// that needs a smaller font makes every other caption as small, rather than
// only its own (which drew "Compañias" smaller than "Software").
TEST(RibbonBar, EveryButtonDrawsItsCaptionInTheBarsOneFont)
{
    TRibbonBar bar({ u"Uno"_s });
    QFont base = bar.font();
    base.setPointSizeF(10);
    bar.setFont(base);
    bar.resize(400, 120);
    TRibbonGroup* g = bar.addGroup(1, 300);
    TRibbonButton* books = g->addButton(4, 5, 70, 65, u"Libros"_s, u"BB_LIBROS"_s, {}, {});
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    // How many pixel columns of the caption (below the bitmap) hold ink.
    const auto captionInk = [books] {
        const QImage image = books->grab().toImage();
        int columns = 0;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 5 + 32 + 3; y < image.height(); ++y)
                if (qGray(image.pixel(x, y)) < 128) {
                    ++columns;
                    break;
                }
        return columns;
    };
    const int alone = captionInk();
    ASSERT_GT(alone, 0);

    // A caption that fits its button only two points smaller.
    QFont small = base;
    small.setPointSizeF(8);
    const QString wide = u"Configuración"_s;
    g->addButton(4, 80, QFontMetrics(small).horizontalAdvance(wide) + 4, 65, wide, u"BB_U_CONFIG"_s, {}, {});
    ASSERT_LE(bar.captionFont().pointSizeF(), 8.5);
    EXPECT_LT(captionInk(), alone);
}

TEST(RibbonBar, ButtonHoverAndPressedLooksDiffer)
{
    TRibbonBar bar({ u"Uno"_s });
    bar.resize(300, 120);
    TRibbonButton* b = bar.addGroup(1, 100)->addButton(4, 5, 60, 65, u"Libros"_s, u"BB_LIBROS"_s, {}, {});
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    const QImage plain = b->grab().toImage();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(b, &enter);
    const QImage hovered = b->grab().toImage();
    b->setDown(true);
    const QImage pressed = b->grab().toImage();
    EXPECT_NE(plain, hovered);
    EXPECT_NE(hovered, pressed);
    // No border at rest: the corners show the bar beneath.
    EXPECT_EQ(plain.pixelColor(0, 0), plain.pixelColor(1, 1));
}
