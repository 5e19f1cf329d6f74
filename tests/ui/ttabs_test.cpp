// The order tabs: drawing columns, hit testing at the boundary columns,
// selection with the action run after the repaint, mnemonics, and the
// numbers out of range.
#include "ui/tfsdi.h"
#include "ui/ttabs.h"

#include "qt_support.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ui;
using namespace kit;

namespace {

Colour at(const QImage& img, int x, int y) { return fromPixel(img.pixel(x, y)); }

class TabsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = new QWidget;
        host->resize(900, 100);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
    }
    void TearDown() override { delete host; }

    TTabs* make(const QStringList& prompts, int option = 1)
    {
        tabs = TTabs::New({ .nTop = 10,
            .nLeft = 0,
            .aPrompts = prompts,
            .bAction =
                [this](int n) {
                    actions.push_back(n);
                    paintsWhenActionRan = tabs->TEST_paints();
                },
            .oWnd = host,
            .nOption = option,
            .nClrText = 0,
            .nClrPane = lowerChannels(sysColour(BtnFace), 0x1E1E1E),
            .lPixel = true,
            .nWidth = 880,
            .nHeight = 24 });
        return tabs;
    }
    void press(int x, int y) { QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(x, y)); }

    QWidget* host = nullptr;
    TTabs* tabs = nullptr;
    std::vector<int> actions;
    int paintsWhenActionRan = -1;
};

} // namespace

TEST_F(TabsFixture, GeometryInPixelsAndInContainerUnits)
{
    make({ QStringLiteral(" Título "), QStringLiteral(" Autor ") });
    EXPECT_EQ(tabs->geometry(), QRect(0, 10, 880, 24));

    auto* fsdi = TFsdi::New(host);
    auto* inUnits = TTabs::New({ .nTop = 100,
        .nLeft = 104,
        .aPrompts = { QStringLiteral(" Título ") },
        .oWnd = fsdi,
        .lPixel = true,
        .nWidth = 400,
        .nHeight = 12 });
    fsdi->Activate();
    EXPECT_EQ(inUnits->geometry(), QRect(208, 200, 800, 24)); // twice the units, 24 pixels high
    // Without lPixel the top counts 15 pixels and the left 6 per unit.
    auto* oldUnits = TTabs::New({ .nTop = 2, .nLeft = 3, .oWnd = host, .nWidth = 100, .nHeight = 29 });
    EXPECT_EQ(oldUnits->geometry(), QRect(18, 30, 100, 29));
}

TEST_F(TabsFixture, DrawingAndHitColumnsForWidths40_60_50)
{
    make({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") });
    tabs->aSizes = { 40, 60, 50 };
    EXPECT_EQ(tabs->tabX(1), 8);
    EXPECT_EQ(tabs->tabX(2), 65);
    EXPECT_EQ(tabs->tabX(3), 142);

    struct Case {
        int x, expected;
    };
    // x up to 63 selects tab 1, 64 to 141 tab 2, from 142 on tab 3; left of
    // the first tab the first, right of the last the last.
    const Case cases[] = { { 0, 1 }, { 63, 1 }, { 64, 2 }, { 141, 2 }, { 142, 3 }, { 600, 3 }, { 5, 1 } };
    for (const Case& c : cases) {
        tabs->nOption = c.expected == 1 ? 2 : 1; // start elsewhere so the press selects
        tabs->LButtonDown(10, c.x);
        EXPECT_EQ(tabs->nOption, c.expected) << "x = " << c.x;
    }
}

TEST_F(TabsFixture, RealClicksAtTheBoundaryColumns)
{
    make({ QStringLiteral(" Título "), QStringLiteral(" Tít. Original "), QStringLiteral(" Código ") });
    const QFontMetrics fm(tabs->font());
    const int w1 = fm.horizontalAdvance(QStringLiteral(" Título "));
    const int w2 = fm.horizontalAdvance(QStringLiteral(" Tít. Original "));
    ASSERT_EQ(tabs->aSizes, QList<int>({ w1, w2, fm.horizontalAdvance(QStringLiteral(" Código ")) }));
    const int end1 = 5 + w1 + 18; // last column of tab 1
    const int end2 = end1 + w2 + 18; // last column of tab 2
    press(end1, 10);
    EXPECT_EQ(tabs->nOption, 1);
    EXPECT_TRUE(actions.empty()); // already selected: nothing
    press(end1 + 1, 10);
    EXPECT_EQ(tabs->nOption, 2);
    press(end2, 10);
    EXPECT_EQ(tabs->nOption, 2);
    press(end2 + 1, 10);
    EXPECT_EQ(tabs->nOption, 3);
    EXPECT_EQ(actions, std::vector<int>({ 2, 3 }));
}

TEST_F(TabsFixture, ClickRepaintsOnceThenRunsTheAction)
{
    make({ QStringLiteral(" Título "), QStringLiteral(" Autor ") });
    QApplication::processEvents();
    const int paints = tabs->TEST_paints();
    press(tabs->tabX(2) + 10, 10);
    ASSERT_EQ(actions, std::vector<int>({ 2 }));
    EXPECT_EQ(paintsWhenActionRan, paints + 1); // repainted before the action ran
    // The selected tab again: no repaint, no action.
    press(tabs->tabX(2) + 10, 10);
    QApplication::processEvents();
    EXPECT_EQ(actions.size(), 1u);
    EXPECT_EQ(tabs->TEST_paints(), paints + 1);
}

TEST_F(TabsFixture, PressesBelowTheTabsDoNothing)
{
    make({ QStringLiteral(" Título "), QStringLiteral(" Autor ") });
    press(tabs->tabX(2) + 10, 23);
    EXPECT_EQ(tabs->nOption, 1);
    press(tabs->tabX(2) + 10, 22);
    EXPECT_EQ(tabs->nOption, 2);
}

TEST_F(TabsFixture, PaintedShapesAndColours)
{
    make({ QStringLiteral(" Título "), QStringLiteral(" Autor "), QStringLiteral(" Materia ") }, 2);
    const QImage img = tabs->grab().toImage();
    const Colour caption = sysColour(ActiveCaption);
    const Colour captionText = sysColour(CaptionText);
    const Colour face = lowerChannels(sysColour(BtnFace), 0x1E1E1E);
    const int x1 = tabs->tabX(1), x2 = tabs->tabX(2), x3 = tabs->tabX(3);
    const int w2 = tabs->aSizes[1];
    // Rows 0 and 1 in the caption colour across the strip.
    EXPECT_EQ(at(img, 3, 0), caption);
    EXPECT_EQ(at(img, 870, 1), caption);
    // Row 2: caption text, with a gap over the selected tab.
    EXPECT_EQ(at(img, x2 - 1, 2), captionText);
    EXPECT_EQ(at(img, x2 + 5, 2), caption);
    EXPECT_EQ(at(img, x2 + w2 + 28, 2), captionText);
    // Fills: the selected tab in the caption colour, the others darker face.
    EXPECT_EQ(at(img, x2 + 3, 12), caption);
    EXPECT_EQ(at(img, x1 + 3, 12), face);
    // Outlines: the selected in caption text, the others black; the bottom at y = 22.
    EXPECT_EQ(at(img, x2, 15), captionText);
    EXPECT_EQ(at(img, x1, 15), kBlack);
    EXPECT_EQ(at(img, x3 + 10, 22), kBlack);
    EXPECT_EQ(at(img, x3 + 10, 23), sysColour(BtnFace)); // below: the strip's brush
    // The third tab's cut edge follows the selected tab, in caption text.
    EXPECT_EQ(at(img, x3 + 6, 7), captionText);
}

TEST_F(TabsFixture, MnemonicsSelectWithAlt)
{
    make({ QStringLiteral("&One"), QStringLiteral("&Two"), QStringLiteral("T&hree") });
    EXPECT_EQ(tabs->GetHotPos('h'), 3);
    EXPECT_EQ(tabs->GetHotPos('H'), 3);
    EXPECT_EQ(tabs->GetHotPos('x'), 0);
    EXPECT_EQ(tabs->SysCommand(0xF100, 't'), std::optional<int>(0));
    EXPECT_EQ(tabs->nOption, 2);
    EXPECT_EQ(tabs->SysCommand(0xF100, 'x'), std::nullopt);
    EXPECT_EQ(tabs->SysCommand(0xF060, 'o'), std::nullopt);

    // Alt+H from the keyboard, with another control focused.
    auto* other = new QWidget(host);
    other->setFocusPolicy(Qt::StrongFocus);
    other->show();
    other->setFocus();
    QTest::keyClick(other, Qt::Key_H, Qt::AltModifier);
    EXPECT_EQ(tabs->nOption, 3);

    // Prompts without "&": Alt combinations do nothing to the strip.
    delete tabs;
    actions.clear();
    make({ QStringLiteral(" Título "), QStringLiteral(" Autor ") });
    QTest::keyClick(other, Qt::Key_A, Qt::AltModifier);
    QTest::keyClick(other, Qt::Key_T, Qt::AltModifier);
    EXPECT_EQ(tabs->nOption, 1);
    EXPECT_TRUE(actions.empty());
}

TEST_F(TabsFixture, NumbersOutOfRangeSelectTheFirstTab)
{
    // A stored tab number from a hand-edited settings file.
    for (int stored : { 0, 13, -4 }) {
        make({ QStringLiteral(" Título "), QStringLiteral(" Autor ") }, stored);
        EXPECT_EQ(tabs->nOption, 1) << stored;
        tabs->grab(); // paints without failing
        delete tabs;
    }
    make({ QStringLiteral(" Título "), QStringLiteral(" Autor ") }, 2);
    tabs->SetOption(7);
    EXPECT_EQ(tabs->nOption, 1);
    EXPECT_EQ(actions, std::vector<int>({ 1 }));
    // Removing the selected last tab leaves a valid selection.
    tabs->SetOption(2);
    tabs->DelItem();
    EXPECT_EQ(tabs->aPrompts, QStringList({ QStringLiteral(" Título ") }));
    EXPECT_EQ(tabs->nOption, 1);
    tabs->DelItem();
    EXPECT_EQ(tabs->aPrompts, QStringList({ QStringLiteral("No Defined") }));
    tabs->grab();
}

TEST_F(TabsFixture, PromptsAddedReplacedAndEdited)
{
    make({ QStringLiteral("a") });
    tabs->AddItem(QStringLiteral("&Nuevo"));
    EXPECT_EQ(tabs->aPrompts.size(), 2);
    EXPECT_EQ(tabs->aSizes.size(), 2);
    EXPECT_EQ(tabs->aSizes[1], QFontMetrics(tabs->font()).horizontalAdvance(QStringLiteral("Nuevo")));
    tabs->SetTabs({ QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z") }, 3);
    EXPECT_EQ(tabs->nOption, 3);
    EXPECT_TRUE(actions.empty()); // replacing the prompts runs no action
    EXPECT_FALSE(tabs->Inspect(QStringLiteral("nOption")));
    auto edit = tabs->Inspect(QStringLiteral("aPrompts"));
    ASSERT_TRUE(edit);

    QTimer::singleShot(0, [] {
        testsupport::waitUntil([] { return QApplication::activeModalWidget() != nullptr; });
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Edit prompts"));
        auto* text = dlg->findChild<QPlainTextEdit*>();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->toPlainText(), QStringLiteral("x\ny\nz"));
        text->setPlainText(QStringLiteral("  Uno \nDos"));
        dlg->accept();
    });
    edit();
    EXPECT_EQ(tabs->aPrompts, QStringList({ QStringLiteral("Uno"), QStringLiteral("Dos") }));
    EXPECT_EQ(tabs->nOption, 1);
}

TEST_F(TabsFixture, StripDefinedInADialogTakesThePlaceOfItsControl)
{
    auto* dialog = new QWidget(host);
    auto* placeholder = new QWidget(dialog);
    placeholder->setObjectName(QStringLiteral("id301"));
    placeholder->setGeometry(12, 40, 300, 29);
    dialog->show();
    TTabs* strip = TTabs::ReDefine(
        301, { QStringLiteral("&Uno"), QStringLiteral("&Dos") }, [](int) {}, dialog);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->geometry(), QRect(12, 40, 300, 29));
    EXPECT_EQ(strip->objectName(), QStringLiteral("id301"));
    EXPECT_FALSE(placeholder->isVisible());
    EXPECT_EQ(strip->aSizes.size(), 2);
}

// The books window's twelve orders at 1024 × 768 ran off the strip: the
// last tabs could not be reached. At any width, arrows scroll them in.
TEST_F(TabsFixture, EveryTabIsReachableInANarrowStrip)
{
    const QStringList books
        = { QStringLiteral(" Título "), QStringLiteral(" Tít. Original "), QStringLiteral(" Código "),
              QStringLiteral(" Autor "), QStringLiteral(" Editorial "), QStringLiteral(" Colección "),
              QStringLiteral(" Materia "), QStringLiteral(" Ubicación "), QStringLiteral(" Propietario "),
              QStringLiteral(" Fch.Compra "), QStringLiteral(" Prestado a "), QStringLiteral(" Fch.Préstamo ") };
    for (const int width : { 760, 300, 120, 40 }) {
        SCOPED_TRACE(width);
        make(books);
        tabs->resize(width, 24);
        actions.clear();
        ASSERT_TRUE(tabs->scrolls());
        // The right arrow, clicked as a user would, until the last tab shows.
        for (int guard = 0; guard < 20 && tabs->tabX(12) + tabs->aSizes[11] + 8 > tabs->leftArrowX(); ++guard)
            press(tabs->rightArrowX() + 8, 10);
        EXPECT_LE(tabs->tabX(12), std::max(8, tabs->leftArrowX() - tabs->aSizes[11] - 8));
        EXPECT_TRUE(actions.empty()); // scrolling selects nothing
        // A press on the last tab's drawn text selects it.
        press(std::min(tabs->tabX(12) + 10, tabs->leftArrowX() - 1), 10);
        EXPECT_EQ(tabs->nOption, 12);
        EXPECT_EQ(actions, std::vector<int>({ 12 }));
        // Back to the first with the left arrow.
        for (int guard = 0; guard < 20 && tabs->firstTab() > 1; ++guard)
            press(tabs->leftArrowX() + 8, 10);
        EXPECT_EQ(tabs->firstTab(), 1);
        press(std::min(10, tabs->leftArrowX() - 1), 10);
        EXPECT_EQ(tabs->nOption, 1);
        delete tabs;
    }
}

TEST_F(TabsFixture, ASelectionOutOfViewIsScrolledIn)
{
    make({ QStringLiteral(" &Uno "), QStringLiteral(" &Dos "), QStringLiteral(" &Tres "), QStringLiteral(" &Cuatro "),
        QStringLiteral(" C&inco ") });
    tabs->resize(150, 24);
    ASSERT_TRUE(tabs->scrolls());
    EXPECT_EQ(tabs->firstTab(), 1);
    tabs->SetOption(5);
    EXPECT_GT(tabs->firstTab(), 1);
    EXPECT_LE(tabs->tabX(5) + tabs->aSizes[4] + 29, tabs->leftArrowX());
    tabs->SetOption(1);
    EXPECT_EQ(tabs->firstTab(), 1);

    // Widened until everything fits: no arrows, nothing scrolled, the first
    // tab back at x = 8.
    tabs->SetOption(5);
    tabs->resize(880, 24);
    EXPECT_FALSE(tabs->scrolls());
    EXPECT_EQ(tabs->firstTab(), 1);
    EXPECT_EQ(tabs->tabX(1), 8);
}
