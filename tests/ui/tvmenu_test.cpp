// The side menu and its items, driven with real mouse and key events on the
// offscreen platform: layout in pixels, the counter title, hover and the
// action run on release.
#include "shell/common.h"
#include "ui/drawhelpers.h"
#include "ui/tfsdi.h"
#include "ui/tvitem.h"
#include "ui/tvmenu.h"

#include "qt_support.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace ui;
using namespace kit;

namespace {

Colour at(const QImage& img, int x, int y) { return fromPixel(img.pixel(x, y)); }

const Colour kBox = rgb(125, 162, 206);

// A container on a shown window, with the command menu every collection
// window makes at the default split value 102.
class MenuFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = new QWidget;
        host->resize(700, 560);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
        fsdi = TFsdi::New(host, QStringLiteral("Gestión de prueba"));
        menu = TVMenu::New(2, 5, kSplit - 10, 160, fsdi,
            { .nClrText = 0, .nClrPane = sysColour(BtnFace), .nHItem = 22, .cTipoSel = QStringLiteral("XBOX") });
    }
    void TearDown() override { delete host; }

    // The books window's title: the counter with the 36 × 36 bitmap.
    void counterTitle(const QString& text, const QString& bitmap = QStringLiteral("BB_TABLAS"))
    {
        menu->SetTitle(text,
            { .nHeight = 25,
                .nClrText = sysColour(CaptionText),
                .nClrPane = sysColour(InactiveCaption),
                .nClrPane2 = sysColour(ActiveCaption),
                .lVGrad = true,
                .cBitmap = bitmap });
    }
    TVItem* action(const QString& caption, const QString& image, int* runs)
    {
        return TVItem::New(
            menu, { .cCaption = caption, .cImage = image, .nLString = 10, .bAction = [runs](TVMenu*) { ++*runs; } });
    }
    TVItem* separator(int height)
    {
        return TVItem::New(menu, { .nHeight = height, .cSeparator = QStringLiteral("SEPARADOR") });
    }
    TVItem* inset() { return TVItem::New(menu, { .nHeight = 15, .cSeparator = QStringLiteral("INSET") }); }
    void show() { fsdi->Activate(); }
    // The menu as it shows on screen (over the container's background).
    QImage pixels() const { return fsdi->grab(menu->geometry()).toImage(); }
    QPoint centreOf(int n) const
    {
        const TVItem* it = menu->item(n);
        return QPoint(it->nLeft() + it->nWidth() / 2, it->nTop() + it->nHeight() / 2);
    }

    static constexpr int kSplit = 102;
    QWidget* host = nullptr;
    TFsdi* fsdi = nullptr;
    TVMenu* menu = nullptr;
    int nuevo = 0, modif = 0, salir = 0;
};

} // namespace

TEST_F(MenuFixture, CommandMenuGeometryInContainerUnits)
{
    show();
    EXPECT_EQ(menu->geometry(), QRect(10, 4, 186, 322));
}

TEST_F(MenuFixture, ActionItemsAreTwentyTwoHighWithImageAndCaptionInPlace)
{
    counterTitle(QStringLiteral("Libros:       1 /      12"));
    separator(8);
    action(QStringLiteral("Nuevo"), QStringLiteral("16_NUEVO"), &nuevo);
    action(QStringLiteral("Modificar"), QStringLiteral("16_MODIF"), &modif);
    show();
    EXPECT_EQ(menu->nHTitle, 36);
    EXPECT_EQ(menu->item(1)->nTop(), 37);
    EXPECT_EQ(menu->item(2)->nHeight(), 22);
    EXPECT_EQ(menu->item(3)->nHeight(), 22);
    EXPECT_EQ(menu->nMargen, 22); // image width + 6: captions start at 10 + 22

    // Pixels: the image exactly as the image list draws it at x = 10,
    // y = 3 of the item, nothing of the caption before x = 32 and some of
    // it right after.
    const QImage img = pixels();
    const int top = menu->item(2)->nTop();
    const Colour face = sysColour(BtnFace);
    QImage expected = makeBitmap(16 + 2, 22, face);
    {
        Dc dc(expected);
        menu->oImageList.Draw(dc, menu->item(2)->nImage, 3, 1);
    }
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 18; ++x)
            ASSERT_EQ(at(img, 9 + x, top + y), at(expected, x, y)) << x << "," << y;
    auto columnHasInk = [&](int x, int from, int to) {
        for (int y = from; y < to; ++y)
            if (at(img, x, y) != face)
                return true;
        return false;
    };
    for (int x = 27; x < 32; ++x)
        EXPECT_FALSE(columnHasInk(x, top, top + 22)) << x;
    bool caption = false;
    for (int x = 32; x < 36; ++x)
        caption = caption || columnHasInk(x, top, top + 22);
    EXPECT_TRUE(caption);
}

TEST_F(MenuFixture, BooksMenuLayoutFillsRowsZeroTo316)
{
    counterTitle(QStringLiteral("Libros:       1 /      12"));
    separator(8);
    for (int i = 0; i < 6; ++i)
        action(QStringLiteral("Orden %1").arg(i), QStringLiteral("16_NUEVO"), &nuevo);
    inset();
    action(QStringLiteral("Devolver"), QStringLiteral("16_DEVOLVER"), &nuevo);
    action(QStringLiteral("Ver imagen"), QStringLiteral("16_IMAGEN"), &nuevo);
    inset();
    for (int i = 0; i < 3; ++i)
        action(QStringLiteral("Fin %1").arg(i), QStringLiteral("16_SALIR"), &nuevo);
    show();
    EXPECT_EQ(menu->nGetLastBottom(), 317);
    EXPECT_EQ(menu->oImageList.GetCount(), 4); // one image, stored once, per name

    // The inset line: one pixel in the 3-D shadow colour on row 6 of its 15,
    // from x = 5 to x = width − 6.
    const TVItem* line = menu->item(8);
    ASSERT_EQ(line->nSeparator, 3);
    ASSERT_EQ(line->nHeight(), 15);
    const QImage img = pixels();
    const int y = line->nTop() + 6;
    const Colour shadow = sysColour(BtnShadow);
    EXPECT_EQ(at(img, 4, y), sysColour(BtnFace));
    EXPECT_EQ(at(img, 5, y), shadow);
    EXPECT_EQ(at(img, 186 - 6, y), shadow);
    EXPECT_EQ(at(img, 186 - 5, y), sysColour(BtnFace));
    EXPECT_EQ(at(img, 50, y - 1), sysColour(BtnFace));
    EXPECT_EQ(at(img, 50, y + 1), sysColour(BtnFace));
}

TEST_F(MenuFixture, TitleBandBitmapAndGradient)
{
    counterTitle(QStringLiteral("Libros:       1 /      12"));
    action(QStringLiteral("Nuevo"), QStringLiteral("16_NUEVO"), &nuevo);
    show();
    const QImage img = pixels();
    // The band is rows 11 to 35: inactive caption at its top, active caption at its bottom.
    EXPECT_EQ(at(img, 180, 11), sysColour(InactiveCaption));
    // ... in 25 bands, the last one 24 truncated steps on.
    const auto last = [](int from, int to) { return (from * 256 + 24 * (((to - from) * 256) / 25)) / 256; };
    const Colour a = sysColour(InactiveCaption), b = sysColour(ActiveCaption);
    EXPECT_EQ(
        at(img, 180, 35), rgb(last(redOf(a), redOf(b)), last(greenOf(a), greenOf(b)), last(blueOf(a), blueOf(b))));
    EXPECT_EQ(at(img, 180, 10), sysColour(BtnFace)); // above the band: the container's colour
    // The row between title and first item is the container's.
    EXPECT_EQ(at(img, 100, 36), sysColour(BtnFace));
    // Without a bitmap the title is the 25-pixel band alone.
    menu->SetTitle(QStringLiteral("Portada"), { .nHeight = 25, .nClrPane = sysColour(InactiveCaption) });
    EXPECT_EQ(menu->nHTitle, 25);
    EXPECT_EQ(menu->item(1)->nTop(), 26);
    // A bitmap that cannot be loaded: the band alone, text from x = 5.
    counterTitle(QStringLiteral("Otra"), QStringLiteral("BB_NO_SUCH_BITMAP"));
    EXPECT_EQ(menu->nHTitle, 25);
    EXPECT_EQ(menu->nHImage, 0);
}

TEST_F(MenuFixture, CounterTextIsShownWhole)
{
    show();
    // The window counter writes the title directly and asks for a repaint.
    const QString books = QStringLiteral("Libros: ") + counterText(1) + QStringLiteral(" / ") + counterText(12);
    EXPECT_EQ(books, QStringLiteral("Libros:       1 /      12"));
    const QString texts[] = {
        books,
        QStringLiteral("Propietarios: ") + counterText(1234) + QStringLiteral(" / ") + counterText(1234),
        QStringLiteral("Canciones: ") + counterText(999999) + QStringLiteral(" / ") + counterText(999999),
    };
    for (const QString& text : texts) {
        counterTitle(QStringLiteral("x"));
        menu->cTitle = text;
        menu->update();
        const int available = menu->width() - (menu->nWImage + 5);
        const QFont font = menu->titleFontFor(text, available);
        EXPECT_LE(QFontMetrics(font).horizontalAdvance(text), available) << text.toStdString();
        EXPECT_GE(QFontInfo(font).pixelSize(), 9);
        // On screen: the text's ink stops short of the menu's right edge,
        // where a cut-off text would run into it.
        const QImage img = pixels();
        int rightmostInk = 0;
        for (int y = menu->nHTitle - menu->nHTitleAux; y < menu->nHTitle; ++y) {
            const Colour band = at(img, menu->width() - 1, y);
            for (int x = menu->nWImage + 5; x < menu->width(); ++x)
                if (at(img, x, y) != band)
                    rightmostInk = std::max(rightmostInk, x);
        }
        EXPECT_GT(rightmostInk, menu->width() / 2) << text.toStdString();
        EXPECT_LT(rightmostInk, menu->width() - 2) << text.toStdString();
    }
    // A short counter keeps the caption font itself.
    EXPECT_EQ(menu->titleFontFor(QStringLiteral("Libros:  1 / 2"), 140).weight(), QFont::Bold);
    EXPECT_EQ(menu->titleFontFor(QStringLiteral("Libros:  1 / 2"), 140).stretch(), CREAFCAPT().stretch());
    // SetTitle cuts trailing blanks.
    counterTitle(QStringLiteral("Libros:   "));
    EXPECT_EQ(menu->cTitle, QStringLiteral("Libros:"));
}

TEST_F(MenuFixture, HoverBoxFollowsThePointerAndRepaintsOnlyTwoItems)
{
    counterTitle(QStringLiteral("Libros:       1 /      12"));
    separator(8);
    action(QStringLiteral("Nuevo"), QStringLiteral("16_NUEVO"), &nuevo);
    action(QStringLiteral("Modificar"), QStringLiteral("16_MODIF"), &modif);
    action(QStringLiteral("Salir"), QStringLiteral("16_SALIR"), &salir);
    inset();
    show();
    QTest::mouseMove(menu, centreOf(2));
    testsupport::waitUntil([&] { return menu->nOverOption == 2; });
    QApplication::processEvents();
    EXPECT_EQ(menu->nOverOption, 2);

    QImage img = pixels();
    const int top2 = menu->item(2)->nTop();
    EXPECT_EQ(at(img, 1, top2 + 5), kBox); // the rounded outline's left side
    EXPECT_EQ(at(img, 2, top2 + 5), kWhite); // the white frame inside it
    EXPECT_EQ(at(img, 50, top2), kBox); // top side
    const int w = menu->width();
    EXPECT_EQ(at(img, w - 2, top2 + 5), kBox); // right side: x = width − 2
    EXPECT_EQ(at(img, 50, top2 + 21), kBox); // bottom side: y = height − 1
    EXPECT_EQ(at(img, w - 3, top2 + 5), kWhite); // the white frame just inside
    EXPECT_EQ(at(img, 50, top2 + 20), kWhite);
    EXPECT_EQ(at(img, w - 1, top2 + 5), sysColour(BtnFace)); // outside the box: the item's background
    EXPECT_EQ(at(img, 0, top2 + 5), sysColour(BtnFace));
    EXPECT_EQ(at(img, 1, menu->item(3)->nTop() + 5), sysColour(BtnFace));

    const int before[] = { menu->TEST_itemPaints(1), menu->TEST_itemPaints(2), menu->TEST_itemPaints(3),
        menu->TEST_itemPaints(4), menu->TEST_itemPaints(5) };
    QTest::mouseMove(menu, centreOf(3));
    testsupport::waitUntil([&] { return menu->TEST_itemPaints(3) > before[2]; });
    QApplication::processEvents();
    EXPECT_EQ(menu->nOverOption, 3);
    EXPECT_EQ(menu->TEST_itemPaints(1), before[0]);
    EXPECT_EQ(menu->TEST_itemPaints(2), before[1] + 1);
    EXPECT_EQ(menu->TEST_itemPaints(3), before[2] + 1);
    EXPECT_EQ(menu->TEST_itemPaints(4), before[3]);
    EXPECT_EQ(menu->TEST_itemPaints(5), before[4]);

    // Over an inset line or a separator: no box at all.
    const TVItem* line = menu->item(5);
    QTest::mouseMove(menu, QPoint(60, line->nTop() + 7));
    testsupport::waitUntil([&] { return menu->nOverOption == 0; });
    EXPECT_EQ(menu->nOverOption, 0);
    img = pixels();
    for (int n = 1; n <= 5; ++n)
        EXPECT_NE(at(img, 1, menu->item(n)->nTop() + 5), kBox) << n;

    // Leaving the menu takes the box away.
    QTest::mouseMove(menu, centreOf(4));
    testsupport::waitUntil([&] { return menu->nOverOption == 4; });
    QTest::mouseMove(host, QPoint(500, 500));
    testsupport::waitUntil([&] { return menu->nOverOption == -1; });
    EXPECT_EQ(menu->nOverOption, -1);
    img = pixels();
    EXPECT_NE(at(img, 1, menu->item(4)->nTop() + 5), kBox);
}

TEST_F(MenuFixture, ActionRunsOnReleaseOverTheItem)
{
    counterTitle(QStringLiteral("Libros:       1 /      12"));
    separator(8);
    action(QStringLiteral("Nuevo"), QStringLiteral("16_NUEVO"), &nuevo);
    action(QStringLiteral("Modificar"), QStringLiteral("16_MODIF"), &modif);
    inset();
    show();
    // A press alone runs nothing and selects nothing.
    QTest::mousePress(menu, Qt::LeftButton, {}, centreOf(2));
    EXPECT_EQ(nuevo, 0);
    EXPECT_EQ(menu->nOption, 0);
    QTest::mouseRelease(menu, Qt::LeftButton, {}, centreOf(2));
    EXPECT_EQ(nuevo, 1);
    EXPECT_EQ(menu->nOption, 2);
    // The same item again runs it again.
    QTest::mouseClick(menu, Qt::LeftButton, {}, centreOf(2));
    EXPECT_EQ(nuevo, 2);
    // Pressed on one item, released on another: the second one's action.
    QTest::mousePress(menu, Qt::LeftButton, {}, centreOf(2));
    QTest::mouseRelease(menu, Qt::LeftButton, {}, centreOf(3));
    EXPECT_EQ(nuevo, 2);
    EXPECT_EQ(modif, 1);
}

TEST_F(MenuFixture, ReleaseOutsideAnItemRunsNothing)
{
    counterTitle(QStringLiteral("Libros:       1 /      12"));
    separator(8);
    action(QStringLiteral("Nuevo"), QStringLiteral("16_NUEVO"), &nuevo);
    inset();
    show();
    struct Case {
        const char* where;
        QPoint at;
        int option; // the selection afterwards
    };
    const int top = menu->item(2)->nTop();
    const Case cases[] = {
        { "on the title band", QPoint(60, 20), 2 },
        { "below the last item", QPoint(60, menu->nGetLastBottom() + 20), 2 },
        { "right of the menu", QPoint(menu->width() + 30, top + 10), 0 },
        { "over the inset line", QPoint(60, menu->item(3)->nTop() + 7), 0 },
        { "over the separator", QPoint(60, menu->item(1)->nTop() + 4), 0 },
    };
    for (const Case& c : cases) {
        menu->nOption = 2;
        QTest::mousePress(menu, Qt::LeftButton, {}, centreOf(2));
        QTest::mouseRelease(menu, Qt::LeftButton, {}, c.at);
        EXPECT_EQ(nuevo, 0) << c.where;
        EXPECT_EQ(menu->nOption, c.option) << c.where;
    }
}

TEST_F(MenuFixture, DisabledItemsIgnoreClicksAndKeysDoNothing)
{
    bool enabled = false;
    TVItem::New(menu,
        { .cCaption = QStringLiteral("Devolver"),
            .cImage = QStringLiteral("16_DEVOLVER"),
            .nLString = 10,
            .bAction = [this](TVMenu*) { ++nuevo; },
            .bWhen = [&enabled](TVItem*) { return enabled; } });
    action(QStringLiteral("Modificar"), QStringLiteral("16_MODIF"), &modif);
    show();
    pixels(); // a paint evaluates the condition
    EXPECT_TRUE(menu->item(1)->lDisable);
    QTest::mouseClick(menu, Qt::LeftButton, {}, centreOf(1));
    EXPECT_EQ(nuevo, 0);
    enabled = true;
    pixels();
    QTest::mouseClick(menu, Qt::LeftButton, {}, centreOf(1));
    EXPECT_EQ(nuevo, 1);

    // Keys and the wheel change nothing.
    const int option = menu->nOption;
    menu->setFocus();
    for (Qt::Key key : { Qt::Key_Down, Qt::Key_Up, Qt::Key_Return, Qt::Key_Space })
        QTest::keyClick(menu, key);
    QWheelEvent wheel(QPointF(50, 50), menu->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(menu, &wheel);
    EXPECT_EQ(menu->nOption, option);
    EXPECT_EQ(nuevo, 1);
    EXPECT_EQ(modif, 0);
}

TEST_F(MenuFixture, SalirClosesTheWindowAfterTheReleaseHasReturned)
{
    QPointer<TVMenu> guardMenu(menu);
    QPointer<TFsdi> guardFsdi(fsdi);
    bool menuAliveAfterEnd = false;
    TVItem::New(menu,
        { .cCaption = QStringLiteral("Salir"),
            .cImage = QStringLiteral("16_SALIR"),
            .nLString = 10,
            .bAction = [&](TVMenu* m) {
                ++salir;
                m->End();
                fsdi->End();
                menuAliveAfterEnd = guardMenu && guardFsdi;
            } });
    show();
    QTest::mouseClick(menu, Qt::LeftButton, {}, centreOf(1));
    EXPECT_EQ(salir, 1);
    EXPECT_TRUE(menuAliveAfterEnd);
    EXPECT_FALSE(fsdi->isVisible());
    EXPECT_TRUE(guardMenu); // still there: deleted only from the event loop
    testsupport::waitUntil([&] {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !guardMenu && !guardFsdi;
    });
    EXPECT_FALSE(guardMenu);
    EXPECT_FALSE(guardFsdi);
}

TEST(VMenuStandalone, MenusOnAShownWindowUsePixelsAndStepThroughItems)
{
    QWidget host;
    host.resize(300, 300);
    host.show();
    auto* menu = TVMenu::New(10, 20, 150, 200, &host, { .nHItem = 22 });
    EXPECT_EQ(menu->geometry(), QRect(20, 10, 151, 201));
    EXPECT_TRUE(menu->hasWindow());
    int runs = 0;
    auto* a = TVItem::New(menu, { .cCaption = QStringLiteral("Uno"), .bAction = [&](TVMenu*) { ++runs; } });
    TVItem::New(menu, { .nHeight = 8, .cSeparator = QStringLiteral("SEPARADOR") });
    TVItem::New(menu, { .cCaption = QStringLiteral("Dos") });
    menu->ResizeItems();
    EXPECT_EQ(a->nTop(), 0); // no title: items from the top
    EXPECT_EQ(a->nHeight(), 22);
    // Stepping skips separators and wraps.
    menu->NextItem();
    EXPECT_EQ(menu->nOption, 1);
    menu->NextItem();
    EXPECT_EQ(menu->nOption, 3);
    menu->NextItem();
    EXPECT_EQ(menu->nOption, 1);
    menu->PrevItem();
    EXPECT_EQ(menu->nOption, 3);
    // An item without an action runs the menu's.
    int menuRuns = 0;
    menu->bAction = [&](TVMenu*) { ++menuRuns; };
    QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(30, menu->item(3)->nTop() + 5));
    EXPECT_EQ(menuRuns, 1);
    EXPECT_EQ(runs, 0);
    // The selection-change action runs only when the selection changes.
    int changes = 0;
    menu->bChange = [&](TVMenu*) { ++changes; };
    QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(30, 5));
    QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(30, 5));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(menu->GetOption(0, 30), -1); // row 0 is never an item's
    EXPECT_EQ(menu->HandleEvent(20), 1);
}
