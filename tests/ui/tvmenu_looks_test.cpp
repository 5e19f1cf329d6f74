// The side menu's looks and features that no window uses today: the other
// hover and selection looks, line separators, background gradient, the
// open/close title button, chaining, popups, child dialogs — once each.
#include "ui/tvitem.h"
#include "ui/tvmenu.h"

#include "qt_support.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/kit/dialog.h"

using namespace ui;
using namespace kit;

namespace {

// Converts a grabbed pixel to Colour so that it can be compared exactly with the menu's colours.
Colour at(const QImage& img, int x, int y) { return fromPixel(img.pixel(x, y)); }

class LooksFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = new QWidget;
        host->resize(400, 500);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
    }
    void TearDown() override { delete host; }

    // Every item gets a no-op action. ResizeItems runs after all items are added, as every test
    // here does before grabbing.
    TVMenu* menuWith(const VMenuArgs& args, int items = 2)
    {
        auto* m = TVMenu::New(0, 0, 150, 300, host, args);
        for (int i = 0; i < items; ++i)
            TVItem::New(m, { .cCaption = QStringLiteral("Item %1").arg(i + 1), .bAction = [](TVMenu*) {} });
        m->ResizeItems();
        return m;
    }
    // Sets the hovered item directly instead of moving the mouse. With 0 no item is hovered, which
    // gives the plain image used for comparison.
    static QImage hovered(TVMenu* m, int n)
    {
        m->nOverOption = n;
        return m->grab().toImage();
    }

    QWidget* host = nullptr;
};

} // namespace

TEST_F(LooksFixture, HoverAndSelectionLooks)
{
    // With items 22 high, y 24 lies in item 2 and y 2 in item 1, so a single column at x 140 tells
    // the hovered fill from the pane.
    const Colour pane = rgb(240, 240, 240);
    // "SOLID": the hovered item filled with the hover colour, text in the hover text colour.
    TVMenu* solid = menuWith({ .nClrText = 0,
        .nClrPane = pane,
        .nHItem = 22,
        .cTipoSel = QStringLiteral("SOLID"),
        .nClrTOver = rgb(255, 255, 255),
        .nClrPOver = rgb(200, 0, 0) });
    QImage img = hovered(solid, 2);
    EXPECT_EQ(at(img, 140, 22 + 2), rgb(200, 0, 0));
    EXPECT_EQ(at(img, 140, 2), pane);
    // "INSET": a raised edge one pixel in from the left and right.
    TVMenu* inset = menuWith({ .nClrText = 0, .nClrPane = pane, .nHItem = 22, .cTipoSel = QStringLiteral("INSET") });
    img = hovered(inset, 1);
    // The INSET edge is highlight at x 1 and shadow at width − 2, while x 0 keeps the pane colour.
    EXPECT_EQ(at(img, 1, 10), sysColour(BtnHighlight));
    EXPECT_EQ(at(img, 0, 10), pane);
    EXPECT_EQ(at(img, inset->width() - 2, 10), sysColour(BtnShadow));
    // "UNDERLINE": an underlined font while hovered, nothing drawn around.
    TVMenu* under
        = menuWith({ .nClrText = 0, .nClrPane = pane, .nHItem = 22, .cTipoSel = QStringLiteral("UNDERLINE") });
    const QImage plain = hovered(under, 0);
    img = hovered(under, 1);
    // Only the hovered image differs from the plain one, and the edge pixel stays pane, so the
    // underline is the whole change.
    EXPECT_NE(img, plain);
    EXPECT_EQ(at(img, 1, 10), pane);
    // "FILLED" mode: the selected item's background in the selection colour.
    TVMenu* filled = menuWith({ .nClrText = 0,
        .nClrPane = pane,
        .nHItem = 22,
        .nClrPSel = rgb(0, 0, 180),
        .cModeSel = QStringLiteral("FILLED") });
    // Item 2 is selected with no item hovered, so the fill at y 25 comes from the FILLED mode
    // alone.
    filled->nOption = 2;
    img = hovered(filled, 0);
    EXPECT_EQ(at(img, 140, 22 + 3), rgb(0, 0, 180));
    EXPECT_EQ(at(img, 140, 3), pane);
    // Looks that draw nothing.
    EXPECT_EQ(lookOf(QStringLiteral("ETCHED")), LookEtched);
    EXPECT_EQ(lookOf(QStringLiteral("whatever")), LookNone);
    EXPECT_EQ(modeOf(QStringLiteral("whatever")), ModeDefault);
}

// Each separator item is 10 high. The line is drawn at y 5 from x 2 to the right edge. The dotted
// line is drawn at y 15 on x 5 and 7 but not on x 6.
TEST_F(LooksFixture, LineAndDottedSeparators)
{
    auto* m = TVMenu::New(0, 0, 150, 300, host, { .nClrText = 0, .nClrPane = kWhite });
    TVItem::New(m, { .nHeight = 10, .cSeparator = QStringLiteral("LINE"), .nColorSep = rgb(255, 0, 0) });
    TVItem::New(m, { .nHeight = 10, .cSeparator = QStringLiteral("DOTDOT"), .nColorSep = rgb(0, 0, 255) });
    m->ResizeItems();
    const QImage img = m->grab().toImage();
    // The line: at half the height, from the left margin − 3 to the right.
    EXPECT_EQ(at(img, 2, 5), rgb(255, 0, 0));
    EXPECT_EQ(at(img, 1, 5), kWhite);
    EXPECT_EQ(at(img, 140, 5), rgb(255, 0, 0));
    // The dotted line: every other pixel from the left margin.
    EXPECT_EQ(at(img, 5, 15), rgb(0, 0, 255));
    EXPECT_EQ(at(img, 6, 15), kWhite);
    EXPECT_EQ(at(img, 7, 15), rgb(0, 0, 255));
}

// The gradient runs from white to black. The top is white, y 290 is nearly black, and a middle
// pixel matches the cached hFondo image at the same point, which shows the painted background
// comes from that image.
TEST_F(LooksFixture, BackgroundGradientBehindItemsAndBelowThem)
{
    auto* m = TVMenu::New(0, 0, 150, 300, host, { .nClrText = 0, .nClrPane = kWhite, .nClrPane2 = kBlack });
    TVItem::New(m, { .cCaption = QStringLiteral("Uno") });
    m->lVGrad = true;
    m->ResizeItems();
    const QImage img = m->grab().toImage();
    ASSERT_FALSE(m->hFondo.isNull());
    EXPECT_EQ(at(img, 140, 0), kWhite);
    const QColor bottom(img.pixel(140, 290));
    EXPECT_LT(bottom.red(), 30); // near the gradient's end
    EXPECT_EQ(at(img, 140, 150), fromPixel(m->hFondo.pixel(140, 150)));
}

// Attaching records the gap below the top menu at that moment: nDifH = 220 − 0 − its height.
// Collapsing the top menu to its 25-pixel title moves the attached menu up by the same gap, and
// reopening puts it back at 220.
TEST_F(LooksFixture, OpenCloseButtonAndChainedMenus)
{
    auto* top = TVMenu::New(0, 0, 150, 200, host, { .nClrText = 0, .nClrPane = kWhite, .nHItem = 22 });
    top->SetTitle(QStringLiteral("Grupo"), { .nHeight = 25, .lOpenClose = true });
    TVItem::New(top, { .cCaption = QStringLiteral("Uno") });
    top->Default();
    auto* below = TVMenu::New(220, 0, 150, 100, host, { .oAttachTo = top });
    EXPECT_EQ(top->oAttach, below);
    EXPECT_EQ(below->oRef, top);
    EXPECT_EQ(below->nDifH, 220 - 0 - top->height());

    // The button lies 17 + 4 in from the right edge. For a 25-high title, its top is 25 − 25 + 12
    // − 8 + 1 = 5.
    const Rect b = top->GetaBtn();
    EXPECT_EQ(b.left, top->width() - 17 - 4);
    EXPECT_EQ(b.top, 25 - 25 + 12 - 8 + 1);
    QTest::mouseClick(top, Qt::LeftButton, {}, QPoint(b.left + 5, b.top + 5));
    EXPECT_FALSE(top->lOpened);
    EXPECT_EQ(top->height(), top->nHSmall);
    EXPECT_EQ(top->nHSmall, 25);
    EXPECT_EQ(below->y(), top->y() + top->height() + below->nDifH); // followed it up
    QTest::mouseClick(top, Qt::LeftButton, {}, QPoint(b.left + 5, b.top + 5));
    EXPECT_TRUE(top->lOpened);
    EXPECT_EQ(top->height(), top->nHBig);
    EXPECT_EQ(below->y(), 220);
}

TEST_F(LooksFixture, PopupItemShowsItsMenuInsteadOfAnAction)
{
    auto* m = TVMenu::New(0, 0, 150, 300, host, { .nClrText = 0, .nClrPane = kWhite, .nHItem = 22 });
    auto* popup = new QMenu(host);
    popup->addAction(QStringLiteral("Uno"));
    int actions = 0;
    TVItem::New(m, { .cCaption = QStringLiteral("Más"), .bAction = [&](TVMenu*) { ++actions; }, .oPopup = popup });
    m->ResizeItems();
    bool shown = false;
    // The check is queued before the click. It waits for a popup, records whether that popup is
    // this item's menu, and then closes it.
    QTimer::singleShot(0, [&] {
        testsupport::waitUntil([] { return QApplication::activePopupWidget() != nullptr; });
        shown = QApplication::activePopupWidget() == popup;
        if (QApplication::activePopupWidget())
            QApplication::activePopupWidget()->close();
    });
    QTest::mouseClick(m, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_TRUE(shown);
    EXPECT_EQ(actions, 0);
    // The caption width leaves 14 pixels for the popup arrow.
    EXPECT_EQ(m->item(1)->aSize[0], m->width() - 14); // room for the arrow
}

// The child dialog appears on the first paint at (0, the item's top). Neither Escape nor close()
// hides it, but deleting the menu destroys it.
TEST_F(LooksFixture, ChildDialogInsideAnItemStaysOpen)
{
    auto* m = TVMenu::New(0, 0, 200, 300, host, { .nClrText = 0, .nClrPane = kWhite, .nHItem = 22 });
    TVItem::New(m, { .cCaption = QStringLiteral("Uno") });
    TVItem* holder = TVItem::New(m, { .nHeight = 120 });
    m->ResizeItems();
    holder->SetDialog(QStringLiteral("UT_INFO"));
    ASSERT_TRUE(holder->oDlgChild);
    m->grab(); // the first paint shows it
    EXPECT_TRUE(holder->lDlgAct);
    EXPECT_TRUE(holder->oDlgChild->isVisible());
    EXPECT_EQ(holder->oDlgChild->pos(), QPoint(0, holder->nTop()));
    QTest::keyClick(holder->oDlgChild, Qt::Key_Escape);
    holder->oDlgChild->close();
    EXPECT_TRUE(holder->oDlgChild->isVisible());
    QPointer<kit::TDialog> child = holder->oDlgChild;
    delete m; // the menu's end ends it, although it refuses to close
    EXPECT_FALSE(child);
}

// An image that is found sets nImage to 1, a missing one leaves 0, and SetImage copies another
// item's image. The 16-pixel image outweighs the 10-pixel minimum, and bold text never shrinks the
// item.
TEST_F(LooksFixture, ItemImagesAndBoldness)
{
    auto* m = TVMenu::New(0, 0, 150, 300, host, { .nClrText = 0, .nClrPane = kWhite, .nHItem = 10 });
    TVItem* a = TVItem::New(m, { .cCaption = QStringLiteral("Uno"), .cImage = QStringLiteral("16_GRID") });
    TVItem* b = TVItem::New(m, { .cCaption = QStringLiteral("Dos"), .cImage = QStringLiteral("16_nothing_here") });
    TVItem* c = TVItem::New(m, { .cCaption = QStringLiteral("Tres") });
    c->SetImage(a);
    m->ResizeItems();
    EXPECT_EQ(a->nImage, 1);
    EXPECT_EQ(b->nImage, 0); // no image, the margin unchanged
    EXPECT_EQ(c->nImage, 1);
    EXPECT_EQ(a->nHeight(), 16); // the image is taller than the text and the minimum
    const int before = QFontMetrics(m->itemFont()).height();
    EXPECT_TRUE(b->SetBold());
    EXPECT_GE(b->nHeight(), before);
    EXPECT_TRUE(b->lSetBold);
    m->ResetColorsPane();
    m->ResetColorsTxt();
    // An unknown bitmap name gives −1, and an empty name loads a null image.
    EXPECT_EQ(m->nGetBmp(QStringLiteral("x")), -1);
    EXPECT_TRUE(m->LoadBmp(QString()).isNull());
    EXPECT_FALSE(m->LoadBmp(QStringLiteral("16_GRID")).isNull());
    EXPECT_TRUE(m->GetUnderline().underline());
    EXPECT_EQ(m->GetBold().weight(), QFont::Bold);
}

// Redefine takes the placeholder's geometry and hides it. XBOX is recognised, RAISED here gives
// LookNone, and Destroy empties both the items and the image list.
TEST_F(LooksFixture, MenuDefinedInADialogKnowsTheFirstFiveLooks)
{
    auto* dialog = new QWidget(host);
    auto* placeholder = new QWidget(dialog);
    placeholder->setObjectName(QStringLiteral("id201"));
    placeholder->setGeometry(8, 12, 160, 200);
    dialog->show();
    TVMenu* m = TVMenu::Redefine(dialog, 201, { .cTipoSel = QStringLiteral("XBOX") });
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->geometry(), QRect(8, 12, 160, 200));
    EXPECT_EQ(m->nTipoSel, LookXBox);
    EXPECT_FALSE(placeholder->isVisible());
    auto* second = new QWidget(dialog);
    second->setObjectName(QStringLiteral("id202"));
    EXPECT_EQ(TVMenu::Redefine(dialog, 202, { .cTipoSel = QStringLiteral("RAISED") })->nTipoSel, LookNone);
    m->Destroy();
    EXPECT_EQ(m->itemCount(), 0);
    EXPECT_TRUE(m->oImageList.hBmpMem.isNull());
}
