// Redefined controls on a dialog template: static text, bitmap, buttons,
// check boxes, radio groups, drop-down lists, multi-line text and progress
// bars, each round-tripping its variable through real key and mouse events.
#include "platform/kit/controls.h"
#include "platform/kit/dialog.h"
#include "platform/kit/get.h"
#include "platform/kit/responder.h"

#include "qt_support.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>

namespace {

// Clicks a check box or radio button on its indicator, where a user clicks
// (the middle of a wide button may lie past its text, which takes no click).
void clickIndicator(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2)); }

// Each test builds a fresh dialog from the template TEST_CONTROLS and attaches controls to it by
// id. TearDown fails the test if any request reached the responder and was not cleared.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dlg = std::make_unique<kit::TDialog>(QStringLiteral("TEST_CONTROLS"));
        ASSERT_TRUE(dlg->isValid());
    }

    void TearDown() override
    {
        // Requests come from control errors, such as a missing id. They must be expected and
        // cleared by the test that causes them.
        EXPECT_TRUE(responder.requests().empty()) << responder.texts().join(u'|').toStdString();
    }

    // The wait for an active window is needed before focus changes and key clicks can reach the
    // widgets.
    void show()
    {
        dlg->show();
        QApplication::setActiveWindow(dlg.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    }

    kit::ScriptedResponder responder;
    std::unique_ptr<kit::TDialog> dlg;
};

TEST_F(ControlsTest, SayShowsTextColoursAndRecomputesOnRefresh)
{
    int n = 1;
    // The text function is called again on refresh, which is how the label follows n.
    auto* say = new kit::TSay(10, dlg.get(), [&] { return QStringLiteral("Libros: %1").arg(n); });
    EXPECT_EQ(say->text(), QStringLiteral("Libros: 1"));
    n = 2;
    say->refresh();
    EXPECT_EQ(dlg->control<QLabel>(10)->text(), QStringLiteral("Libros: 2"));
    say->setText(QStringLiteral("otro"));
    EXPECT_EQ(say->text(), QStringLiteral("otro"));
    say->setColors(QColor(0, 0, 128), Qt::white);
    EXPECT_EQ(say->label()->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    // setColors switches on autoFillBackground, which makes the label paint its background colour.
    EXPECT_TRUE(say->label()->autoFillBackground());
}

TEST_F(ControlsTest, BitmapShowsAProgramBitmapByName)
{
    // The bitmap is found by name. A failed setBitmap returns false and leaves the label with no
    // pixmap.
    auto* bmp = new kit::TBitmap(11, dlg.get(), QStringLiteral("XPINFO"));
    EXPECT_FALSE(dlg->control<QLabel>(11)->pixmap().isNull());
    EXPECT_EQ(bmp->name(), QStringLiteral("XPINFO"));
    EXPECT_FALSE(bmp->setBitmap(QStringLiteral("no_such_bitmap")));
    EXPECT_TRUE(dlg->control<QLabel>(11)->pixmap().isNull());
}

TEST_F(ControlsTest, ButtonsRunTheirActionAndCancelRejects)
{
    int accepted = 0;
    auto* ok = new kit::TButton(1, dlg.get(), [&] { ++accepted; });
    ok->setDefault(true);
    auto* close = new kit::TButton(112, dlg.get());
    close->setCancel(true);
    show();
    // The action runs on a mouse click, and again on Space when the button has focus.
    QTest::mouseClick(ok->button(), Qt::LeftButton);
    EXPECT_EQ(accepted, 1);
    ok->button()->setFocus();
    QTest::keyClick(ok->button(), Qt::Key_Space);
    EXPECT_EQ(accepted, 2);
    EXPECT_TRUE(close->isCancel());
    // The cancel button has no action. Clicking it closes the dialog with Rejected.
    QTest::mouseClick(close->button(), Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
}

TEST_F(ControlsTest, CheckBoxesFollowTheirVariablesAndConditions)
{
    // The code options: "automatic code" only while codes are obligatory, and
    // unticking the latter clears the former.
    bool oblig = true;
    bool aut = true;
    kit::TCheckBox* autBox = nullptr;
    auto* obligBox = new kit::TCheckBox(101, dlg.get(), kit::bind(oblig));
    autBox = new kit::TCheckBox(108, dlg.get(), kit::bind(aut));
    // The when condition is read from oblig, so whether autBox is enabled follows that variable.
    autBox->setWhen([&] { return oblig; });
    // The change handler runs after the box has written its variable, since it sees oblig already
    // false. It then refreshes autBox so the box shows aut.
    obligBox->setChange([&] {
        if (!oblig) {
            aut = false;
            autBox->refresh();
        }
    });
    show();
    EXPECT_TRUE(obligBox->isChecked());
    EXPECT_TRUE(autBox->box()->isEnabled());

    // One click on the indicator does three things: it clears oblig, clears aut through the
    // handler, and disables autBox because its condition is now false.
    clickIndicator(obligBox->box());
    EXPECT_FALSE(oblig);
    EXPECT_FALSE(aut);
    EXPECT_FALSE(autBox->isChecked());
    EXPECT_FALSE(autBox->box()->isEnabled());

    obligBox->box()->setFocus();
    // Space re-ticks oblig and enables autBox again. aut stays false until it is set and
    // refreshed.
    QTest::keyClick(obligBox->box(), Qt::Key_Space);
    EXPECT_TRUE(oblig);
    EXPECT_TRUE(autBox->box()->isEnabled());

    aut = true;
    autBox->refresh();
    EXPECT_TRUE(autBox->box()->isChecked());
}

TEST_F(ControlsTest, RadioGroupBindsOptionsOneToN)
{
    int env = 2;
    int changes = 0;
    // Options are numbered 1 to N in the order of the ids given, so env 2 selects button 103.
    auto* radio = new kit::TRadMenu(dlg.get(), kit::bind(env), { 102, 103, 104 });
    radio->setChange([&] { ++changes; });
    show();
    EXPECT_EQ(radio->count(), 3);
    EXPECT_TRUE(dlg->control<QRadioButton>(103)->isChecked());
    EXPECT_EQ(radio->option(), 2);

    // A click on the third button writes 3 to env and runs the change handler once.
    clickIndicator(dlg->control<QRadioButton>(104));
    EXPECT_EQ(env, 3);
    EXPECT_EQ(changes, 1);

    // Option 0 selects none (a new video has no support chosen).
    env = 0;
    // refresh copies the variable into the buttons without running the change handler, so changes
    // stays at 1.
    radio->refresh();
    EXPECT_EQ(radio->option(), 0);
    EXPECT_FALSE(dlg->control<QRadioButton>(102)->isChecked());
    EXPECT_FALSE(dlg->control<QRadioButton>(103)->isChecked());
    EXPECT_FALSE(dlg->control<QRadioButton>(104)->isChecked());
    EXPECT_EQ(changes, 1);

    // Options are numbered from 1. A disabled button ignores the click and env keeps its value.
    radio->enableOption(3, false);
    EXPECT_FALSE(radio->button(3)->isEnabled());
    clickIndicator(radio->button(3));
    EXPECT_EQ(env, 0);

    radio->setOption(1);
    EXPECT_EQ(env, 1);
    // Option 4 is past the three buttons, so button() gives nullptr.
    EXPECT_EQ(radio->button(4), nullptr);
}

TEST_F(ControlsTest, ComboBindsTextOrPosition)
{
    QString size = QStringLiteral("12");
    int style = 2;
    QString face = QStringLiteral("Courier New");
    // A QString variable selects the item by its text. An int variable selects by 1-based
    // position, so style 2 shows "Negrita".
    auto* sizes = new kit::TComboBox(
        105, dlg.get(), kit::bind(size), { QStringLiteral("08"), QStringLiteral("10"), QStringLiteral("12") });
    auto* styles = new kit::TComboBox(109, dlg.get(), kit::bind(style),
        { QStringLiteral("Cursiva"), QStringLiteral("Negrita"), QStringLiteral("Normal") });
    show();
    EXPECT_EQ(sizes->combo()->currentText(), QStringLiteral("12"));
    EXPECT_EQ(styles->combo()->currentText(), QStringLiteral("Negrita"));

    sizes->combo()->setFocus();
    // The arrow keys change the item and write the variable back at once: Up moves from "12" to
    // "10", and Down moves style from 2 to 3.
    QTest::keyClick(sizes->combo(), Qt::Key_Up);
    EXPECT_EQ(size, QStringLiteral("10"));
    styles->combo()->setFocus();
    QTest::keyClick(styles->combo(), Qt::Key_Down);
    EXPECT_EQ(style, 3);

    // A remembered face that is not installed shows nothing and is kept.
    auto* faces = new kit::TComboBox(105, dlg.get(), kit::bind(face), { QStringLiteral("DejaVu Sans") });
    // A value not in the list leaves no item selected (-1) and does not overwrite the variable.
    EXPECT_EQ(faces->combo()->currentIndex(), -1);
    EXPECT_EQ(face, QStringLiteral("Courier New"));

    // Names from a table come blank-padded.
    QString owner = QStringLiteral("Juan");
    auto* owners = new kit::TComboBox(
        109, dlg.get(), kit::bind(owner), { QStringLiteral("Ana       "), QStringLiteral("Juan      ") });
    // "Juan" matches the blank-padded "Juan      " at index 1, so trailing blanks are ignored when
    // matching. The items themselves are kept as given.
    EXPECT_EQ(owners->combo()->currentIndex(), 1);
    EXPECT_EQ(owners->items().size(), 2);
}

TEST_F(ControlsTest, MultiLineKeepsMemoLineEnds)
{
    QString memo = QStringLiteral("línea 1\r\nlínea 2");
    auto* multi = new kit::TMultiGet(106, dlg.get(), kit::bind(memo));
    show();
    // The editor shows the memo's CR LF line ends as plain LF.
    EXPECT_EQ(multi->editor()->toPlainText(), QStringLiteral("línea 1\nlínea 2"));
    multi->editor()->setFocus();
    multi->editor()->moveCursor(QTextCursor::End);
    QTest::keyClick(multi->editor(), Qt::Key_Return);
    QTest::keyClicks(multi->editor(), QStringLiteral("x"));
    // Edits are written back as they are typed, with the line ends turned into CR LF again.
    EXPECT_EQ(memo, QStringLiteral("línea 1\r\nlínea 2\r\nx"));

    // Tab moves on instead of writing a tab.
    QTest::keyClick(multi->editor(), Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), multi->editor());
    EXPECT_FALSE(memo.contains(u'\t'));

    // When read-only, typed keys change neither the editor nor the bound memo.
    multi->setReadOnly(true);
    multi->editor()->setFocus();
    QTest::keyClicks(multi->editor(), QStringLiteral("zz"));
    EXPECT_FALSE(memo.contains(QStringLiteral("zz")));
    multi->setColors(QColor(0, 0, 128), Qt::white);
    // The colours are applied to the editor's text role, not to a label's window text.
    EXPECT_EQ(multi->editor()->palette().color(QPalette::Text), QColor(0, 0, 128));
}

TEST_F(ControlsTest, MeterStepsWithinItsTotal)
{
    // The meter starts at 0 out of 4. Each step adds one, set() is capped at the total (10 becomes
    // 4), and setTotal starts again from 0.
    auto* meter = new kit::TMeter(107, dlg.get(), 4);
    EXPECT_EQ(meter->total(), 4);
    EXPECT_EQ(meter->position(), 0);
    meter->step();
    meter->step();
    EXPECT_EQ(meter->bar()->value(), 2);
    meter->set(10);
    EXPECT_EQ(meter->position(), 4);
    meter->setTotal(100);
    EXPECT_EQ(meter->position(), 0);
}

TEST_F(ControlsTest, ControlsAreListedInOrderAndFoundByWidget)
{
    bool a = false;
    QString t;
    auto* first = new kit::TCheckBox(101, dlg.get(), kit::bind(a));
    auto* second = new kit::TGet(110, dlg.get(), kit::bind(t));
    auto* third = new kit::TSay(10, dlg.get());
    // controlsOf lists the controls in the order they were created, whatever their ids.
    const QList<kit::TControl*> list = kit::controlsOf(dlg.get());
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0], first);
    EXPECT_EQ(list[1], second);
    EXPECT_EQ(list[2], third);
    EXPECT_EQ(kit::controlOf(dlg->control(110)), second);
    // controlOf maps a widget back to the control made for it, and gives nullptr for a widget
    // without one.
    EXPECT_EQ(kit::controlOf(dlg->control(104)), nullptr);
    // A TGet bound to a plain QString is reported as a plain get.
    EXPECT_TRUE(second->isPlainGet());
}

TEST_F(ControlsTest, AMissingOrMistypedControlIsReported)
{
    // Id 999 is not in the template, so the control is invalid and a request mentioning the id is
    // raised. The later setText on it raises no further request, since only two are counted.
    auto* missing = new kit::TSay(999, dlg.get());
    EXPECT_FALSE(missing->isValid());
    missing->setText(QStringLiteral("x"));
    bool b = false;
    auto* wrong = new kit::TCheckBox(10, dlg.get(), kit::bind(b)); // a label, not a box
    EXPECT_FALSE(wrong->isValid());
    ASSERT_EQ(responder.requests().size(), 2u);
    EXPECT_TRUE(responder.requests()[0].text.contains(QStringLiteral("999")));
    // The second request names QLabel, the widget type found at id 10 where a check box was
    // expected.
    EXPECT_TRUE(responder.requests()[1].text.contains(QStringLiteral("QLabel")));
    // Clearing the requests keeps TearDown from failing on these expected messages.
    responder.clear();
}

} // namespace
