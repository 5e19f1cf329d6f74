// The edit field on a real dialog template, driven with key and mouse events:
// picture rules while typing, the buffer's width, VALID on leaving and its
// skipping on cancel, WHEN, the spinner, numbers and dates, and the hooks a
// derived field (the auto-completing one) relies on.
#include "platform/kit/controls.h"
#include "platform/kit/dialog.h"
#include "platform/kit/get.h"
#include "platform/kit/responder.h"

#include "qt_support.h"
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>
#include <memory>

namespace {

// Types text as a user does: one key press per character.
void type(QWidget* w, const QString& text)
{
    // The key code is the upper-cased code point and the event text is the character itself, so
    // 'ñ' sends the key 0xD1 with the text "ñ". Case comes from the picture, not from the key.
    for (QChar c : text) {
        const auto key = Qt::Key(c.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Click, w, key, QString(c), Qt::NoModifier);
    }
}

// Sends to whichever widget holds the focus now, so keys typed after a Tab follow the focus; the
// test fails if nothing holds it.
void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w, k, mods);
}

// Fixture on the "TEST_GETS" template. Each test binds its own fields to ids 101 to 106, and
// TearDown fails the test on any message the responder still holds.
class GetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dlg = std::make_unique<kit::TDialog>(QStringLiteral("TEST_GETS"));
        ASSERT_TRUE(dlg->isValid());
    }

    void TearDown() override
    {
        EXPECT_TRUE(responder.requests().empty()) << responder.texts().join(u'|').toStdString();
    }

    void show()
    {
        dlg->show();
        QApplication::setActiveWindow(dlg.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    }

    QLineEdit* edit(int id) const { return dlg->control<QLineEdit>(id); }
    QWidget* focus() const { return QApplication::focusWidget(); }

    kit::ScriptedResponder responder;
    std::unique_ptr<kit::TDialog> dlg;
};

// The buffer is 10 wide because the variable is. "peña ü" is 6 characters, shown upper-cased as
// typed and padded with 4 blanks.
TEST_F(GetTest, UpperCasePictureUpperCasesAsTyped)
{
    QString name(10, u' ');
    auto* get = new kit::TGet(101, dlg.get(), kit::bind(name), QStringLiteral("@!"));
    show();
    get->setFocus();
    type(edit(101), QStringLiteral("peña ü"));
    EXPECT_EQ(edit(101)->text(), QStringLiteral("PEÑA Ü    "));
    EXPECT_EQ(name, QString(10, u' ')); // written only on leaving
    key(Qt::Key_Tab);
    EXPECT_EQ(name, QStringLiteral("PEÑA Ü    "));
    EXPECT_EQ(focus(), edit(102));
}

// A click in the trailing blanks puts the caret after the text: "Ana" becomes "Ana Pi", not text
// at column 18. In an empty field, a click in the middle types from the start, and "lista" is
// stored padded to 20.
TEST_F(GetTest, AClickInTheBlanksAfterTheTextTypesAfterTheText)
{
    QString name = QStringLiteral("Ana") + QString(17, u' ');
    QString other(20, u' ');
    new kit::TGet(101, dlg.get(), kit::bind(name));
    new kit::TGet(102, dlg.get(), kit::bind(other));
    show();
    // Into the blanks of a filled field, then of an empty one.
    QTest::mouseClick(edit(101), Qt::LeftButton, {}, QPoint(edit(101)->width() - 8, edit(101)->height() / 2));
    type(edit(101), QStringLiteral(" Pi"));
    EXPECT_EQ(edit(101)->text().trimmed(), QStringLiteral("Ana Pi"));
    QTest::mouseClick(edit(102), Qt::LeftButton, {}, QPoint(edit(102)->width() / 2, edit(102)->height() / 2));
    type(edit(102), QStringLiteral("lista"));
    key(Qt::Key_Tab);
    EXPECT_EQ(other, QStringLiteral("lista") + QString(15, u' '));
}

TEST_F(GetTest, AClickIntoAnEmptyMaskedFieldStartsAtItsFirstPosition)
{
    // The dashes of an empty date or template are not typed text: a click
    // anywhere in the field starts typing at its first position.
    QDate lent;
    QString phone(6, u' ');
    new kit::TGet(104, dlg.get(), kit::bind(lent));
    new kit::TGet(101, dlg.get(), kit::bind(phone), QStringLiteral("@R 999-999"));
    show();
    struct Case {
        const char* name;
        int id;
        int x; // where the click lands, from the right edge
        QString typed;
        QString shown;
    };
    const Case cases[] = {
        { "date, click at the right", 104, 8, QStringLiteral("01012026"), QStringLiteral("01-01-2026") },
        { "template, click in the middle", 101, -1, QStringLiteral("123456"), QStringLiteral("123-456") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit* e = edit(c.id);
        // A negative x means the middle of the field; otherwise x counts pixels back from the
        // right edge.
        const int x = c.x < 0 ? e->width() / 2 : e->width() - c.x;
        QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(x, e->height() / 2));
        ASSERT_EQ(focus(), e);
        type(e, c.typed);
        EXPECT_EQ(e->text(), c.shown);
    }
    key(Qt::Key_Tab);
    // The date is stored as a QDate, and the "@R" template stores only the typed digits, without
    // its dash.
    EXPECT_EQ(lent, QDate(2026, 1, 1));
    EXPECT_EQ(phone, QStringLiteral("123456"));

    // A half-typed date goes on after its last digit, past the dash.
    lent = QDate();
    // Clears the date and types day and month ("02-03-    "), sends the caret Home, then clicks at
    // the right. Typing resumes after "03", past the dash, so "2027" fills the year.
    dlg->control<QLineEdit>(104)->setFocus();
    edit(104)->selectAll();
    key(Qt::Key_Delete);
    type(edit(104), QStringLiteral("0203"));
    key(Qt::Key_Home);
    QTest::mouseClick(edit(104), Qt::LeftButton, {}, QPoint(edit(104)->width() - 8, edit(104)->height() / 2));
    type(edit(104), QStringLiteral("2027"));
    EXPECT_EQ(edit(104)->text(), QStringLiteral("02-03-2027"));
}

// The width is taken from the variable, 6 for "ab    ". With the caret at End (after "b"), "cdefg"
// fills up to the width and the "g" is dropped. Home and Delete shift the text left and pad a
// blank at the end.
TEST_F(GetTest, BufferKeepsTheVariablesWidth)
{
    QString code = QStringLiteral("ab    ");
    QString free;
    auto* get = new kit::TGet(101, dlg.get(), kit::bind(code));
    auto* other = new kit::TGet(105, dlg.get(), kit::bind(free));
    // An empty variable gives no width of its own; with setWidth(5), "hello world" is cut to
    // "hello".
    other->setWidth(5);
    show();
    EXPECT_EQ(edit(101)->text(), QStringLiteral("ab    "));
    get->setFocus();
    key(Qt::Key_End); // after the last character, not the blanks
    type(edit(101), QStringLiteral("cdefg"));
    EXPECT_EQ(edit(101)->text(), QStringLiteral("abcdef"));
    key(Qt::Key_Home);
    key(Qt::Key_Delete);
    EXPECT_EQ(edit(101)->text(), QStringLiteral("bcdef "));
    key(Qt::Key_Tab);
    EXPECT_EQ(code, QStringLiteral("bcdef "));

    other->setFocus();
    type(edit(105), QStringLiteral("hello world"));
    key(Qt::Key_Tab);
    EXPECT_EQ(free, QStringLiteral("hello"));
}

// The column-width field of the grid dialogs: "999", spinner 1..999, valid
// only above 0.
struct WidthField {
    // The tests expect 12 to survive when the field is left without its check.
    int width = 12;
    int checks = 0;
    kit::TGet* get = nullptr;

    // SpinnerStepsWithinItsBounds sets width before calling make. It calls refresh() after a later
    // change to make the field show the new value.
    void make(kit::TDialog* dlg)
    {
        get = new kit::TGet(102, dlg, kit::bind(width), QStringLiteral("999"));
        get->setSpinner(1, 999);
        get->setValid([this] {
            ++checks;
            return width > 0;
        });
    }
};

// Tab and Backtab on a 0 both run the check and keep the focus. Backspace removes the 0, "40"
// passes, and Return moves on to 103; the number is shown right-aligned in the picture's 3 places
// as " 40".
TEST_F(GetTest, ValidKeepsTheFocusOnTabAndEnter)
{
    WidthField f;
    f.make(dlg.get());
    show();
    f.get->setFocus();
    type(edit(102), QStringLiteral("0"));
    key(Qt::Key_Tab);
    EXPECT_EQ(f.checks, 1);
    EXPECT_EQ(f.width, 0); // the variable is written before the check
    EXPECT_EQ(focus(), edit(102));
    key(Qt::Key_Backtab);
    EXPECT_EQ(f.checks, 2);
    EXPECT_EQ(focus(), edit(102));

    key(Qt::Key_Backspace);
    type(edit(102), QStringLiteral("40"));
    key(Qt::Key_Return); // Enter moves on as Tab does
    EXPECT_EQ(f.checks, 3);
    EXPECT_EQ(f.width, 40);
    EXPECT_EQ(focus(), edit(103));
    EXPECT_EQ(edit(102)->text(), QStringLiteral(" 40"));
}

// A click on another field, on button 1, or an accelerator first runs the refusing check, and none
// of them acts. With 7 typed, the check passes and the click on button 106 is still delivered
// once; the next click on 103 then takes the focus.
TEST_F(GetTest, ValidRunsBeforeAClickElsewhereAndCanRefuseIt)
{
    WidthField f;
    f.make(dlg.get());
    int accepted = 0;
    int picked = 0;
    new kit::TButton(1, dlg.get(), [&] { ++accepted; });
    new kit::TButton(106, dlg.get(), [&] { ++picked; });
    QString other;
    new kit::TGet(103, dlg.get(), kit::bind(other));
    show();
    f.get->setFocus();
    type(edit(102), QStringLiteral("0"));

    QTest::mouseClick(edit(103), Qt::LeftButton);
    EXPECT_EQ(f.checks, 1);
    EXPECT_EQ(focus(), edit(102));

    QTest::mouseClick(dlg->control(1), Qt::LeftButton);
    EXPECT_EQ(f.checks, 2);
    EXPECT_EQ(accepted, 0);
    EXPECT_EQ(focus(), edit(102));

    // An accelerator of another control checks the field too.
    key(Qt::Key_A, Qt::AltModifier);
    QTest::qWait(200); // a shortcut clicks its button with a short animation
    EXPECT_EQ(f.checks, 3);
    EXPECT_EQ(accepted, 0);

    key(Qt::Key_Backspace);
    type(edit(102), QStringLiteral("7"));
    QTest::mouseClick(dlg->control(106), Qt::LeftButton);
    EXPECT_EQ(f.checks, 4);
    EXPECT_EQ(picked, 1);
    EXPECT_EQ(f.width, 7);
    QTest::mouseClick(edit(103), Qt::LeftButton);
    EXPECT_EQ(focus(), edit(103));
}

// The check runs a modal form that accepts itself after 20 ms. The click that set it off does not
// reach button 106, and the button is not left drawn pressed. A second click works and does not
// check again.
TEST_F(GetTest, AClickOutlivedByAModalCheckIsDropped)
{
    // A check that opens a dialog of its own (the "add it now?" question and
    // the form it leads to) passes; the click that started it is not replayed.
    QString author = QStringLiteral("Nuevo     ");
    int checks = 0;
    int picked = 0;
    auto* get = new kit::TGet(101, dlg.get(), kit::bind(author));
    get->setValid([&] {
        ++checks;
        QDialog form(dlg.get());
        form.setModal(true);
        QTimer::singleShot(20, &form, &QDialog::accept);
        form.exec();
        return true;
    });
    new kit::TButton(106, dlg.get(), [&] { ++picked; });
    show();
    get->setFocus();
    type(edit(101), QStringLiteral("x"));
    QTest::mouseClick(dlg->control(106), Qt::LeftButton);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(picked, 0);
    EXPECT_FALSE(static_cast<QPushButton*>(dlg->control(106))->isDown());
    QTest::mouseClick(dlg->control(106), Qt::LeftButton);
    EXPECT_EQ(picked, 1);
    EXPECT_EQ(checks, 1); // the field was left already
}

// Escape rejects the dialog without running the check, and the typed 0 is never written to the
// variable.
TEST_F(GetTest, EscSkipsValidAndLeavesTheVariable)
{
    WidthField f;
    f.make(dlg.get());
    show();
    f.get->setFocus();
    type(edit(102), QStringLiteral("0"));
    key(Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_EQ(f.checks, 0);
    EXPECT_EQ(f.width, 12);
}

// activate() runs the dialog's modal loop, and the zero-delay timer drives the test from inside
// that loop. If the click does not close the dialog, done(-1) ends the loop anyway so the test
// cannot hang, and result becomes -1.
TEST_F(GetTest, CancelClickedWithTheMouseSkipsValid)
{
    WidthField f;
    f.make(dlg.get());
    // The Windows cancel id is a cancel button without being marked.
    new kit::TButton(2, dlg.get(), [this] { dlg->reject(); });
    int result = -1;
    QTimer::singleShot(0, dlg.get(), [&] {
        // Runs inside the modal loop once the dialog is up.
        QApplication::setActiveWindow(dlg.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
        f.get->setFocus();
        type(edit(102), QStringLiteral("0"));
        QTest::mouseClick(dlg->control(2), Qt::LeftButton);
        if (dlg->isVisible()) {
            ADD_FAILURE() << "the click on Cancel did not close the dialog";
            dlg->done(-1);
        }
    });
    result = dlg->activate();
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(f.checks, 0);
    EXPECT_EQ(f.width, 12);
}

// setCancel makes Escape run the button's own action instead of a plain reject; the field's check
// is still skipped.
TEST_F(GetTest, MarkedCancelButtonAnswersEscWithItsAction)
{
    WidthField f;
    f.make(dlg.get());
    int cancelled = 0;
    auto* cancel = new kit::TButton(106, dlg.get(), [&] {
        ++cancelled;
        dlg->reject();
    });
    cancel->setCancel(true);
    show();
    f.get->setFocus();
    type(edit(102), QStringLiteral("0"));
    key(Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(f.checks, 0);
    EXPECT_FALSE(dlg->isVisible());
}

// Stepping writes the variable at once. Up from 998 reaches 999 and stops there, and Down at 1
// stays at 1. The "kitSpinDown" arrow steps down like the key does and leaves the focus in the
// field.
TEST_F(GetTest, SpinnerStepsWithinItsBounds)
{
    WidthField f;
    f.width = 998;
    f.make(dlg.get());
    show();
    f.get->setFocus();
    key(Qt::Key_Up);
    EXPECT_EQ(f.width, 999);
    key(Qt::Key_Up);
    EXPECT_EQ(f.width, 999);
    EXPECT_EQ(edit(102)->text(), QStringLiteral("999"));
    key(Qt::Key_Down);
    EXPECT_EQ(f.width, 998);

    auto* down = edit(102)->findChild<QToolButton*>(QStringLiteral("kitSpinDown"));
    ASSERT_NE(down, nullptr);
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(f.width, 997);
    EXPECT_EQ(focus(), edit(102));

    f.width = 1;
    f.get->refresh();
    key(Qt::Key_Down);
    EXPECT_EQ(f.width, 1);
    EXPECT_EQ(f.checks, 0); // stepping is not leaving
}

// A click on another field's spinner arrow counts as leaving this field. The check refuses 0, so
// the arrow does not step and rating stays 3.
TEST_F(GetTest, SpinnerArrowOfAnotherFieldChecksTheFieldBeingLeft)
{
    WidthField f;
    f.make(dlg.get());
    int rating = 3;
    auto* stars = new kit::TGet(103, dlg.get(), kit::bind(rating), QStringLiteral("9"));
    stars->setSpinner(1, 5);
    show();
    f.get->setFocus();
    type(edit(102), QStringLiteral("0"));
    auto* up = edit(103)->findChild<QToolButton*>(QStringLiteral("kitSpinUp"));
    ASSERT_NE(up, nullptr);
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(f.checks, 1);
    EXPECT_EQ(rating, 3);
    EXPECT_EQ(focus(), edit(102));
}

// "@E" swaps the separators: a comma for decimals and a point for thousands. The picture
// "999,999.99" is 10 wide, so 0 shows as "      0,00" and 1234.5 as "  1.234,50".
TEST_F(GetTest, EuropeanNumbersParseAndShowWithTheirSeparators)
{
    double price = 0;
    auto* get = new kit::TGet(103, dlg.get(), kit::bind(price), QStringLiteral("@E 999,999.99"));
    show();
    EXPECT_EQ(edit(103)->text(), QStringLiteral("      0,00"));
    get->setFocus(); // a number is entered all selected: typing replaces it
    type(edit(103), QStringLiteral("1234,5"));
    key(Qt::Key_Tab);
    EXPECT_DOUBLE_EQ(price, 1234.5);
    EXPECT_EQ(edit(103)->text(), QStringLiteral("  1.234,50"));

    get->setFocus();
    type(edit(103), QStringLiteral("12.75")); // the keypad's point
    key(Qt::Key_Tab);
    EXPECT_DOUBLE_EQ(price, 12.75);
    EXPECT_EQ(edit(103)->text(), QStringLiteral("     12,75"));
}

// An empty date shows only its dashes. "31022023" is no real day, so Tab keeps the focus without
// running the check. Home and "0503" overtype the day and month and keep 2023, which gives 5 March
// 2023.
TEST_F(GetTest, DatesAreCheckedBeforeTheValid)
{
    QDate bought;
    int checks = 0;
    auto* get = new kit::TGet(104, dlg.get(), kit::bind(bought));
    get->setValid([&] {
        ++checks;
        return true;
    });
    show();
    EXPECT_EQ(edit(104)->text(), QStringLiteral("  -  -    "));
    get->setFocus();
    key(Qt::Key_Home);
    type(edit(104), QStringLiteral("31022023"));
    key(Qt::Key_Tab);
    EXPECT_EQ(focus(), edit(104)); // no such day: refused before the check
    EXPECT_EQ(checks, 0);
    key(Qt::Key_Home);
    type(edit(104), QStringLiteral("0503"));
    key(Qt::Key_Tab);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(bought, QDate(2023, 3, 5));
}

// setWhen's condition is read when the dialog shows, so the field starts disabled. Leaving a
// changed field re-reads the conditions, and entering this field reads its own again, which
// disables it before it can take the focus; processEvents lets that pending work run.
TEST_F(GetTest, WhenDisablesTheFieldAndIsEvaluatedAgain)
{
    bool lent = false;
    QString name(10, u' ');
    QString borrower(10, u' ');
    new kit::TGet(101, dlg.get(), kit::bind(name));
    auto* who = new kit::TGet(105, dlg.get(), kit::bind(borrower));
    who->setWhen([&] { return lent; });
    show();
    EXPECT_FALSE(edit(105)->isEnabled());

    // Leaving a changed field re-evaluates the conditions of the window.
    lent = true;
    edit(101)->setFocus();
    type(edit(101), QStringLiteral("x"));
    key(Qt::Key_Tab);
    EXPECT_TRUE(edit(105)->isEnabled());

    // Entering the field evaluates its own condition again.
    lent = false;
    QTest::mouseClick(edit(105), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(edit(105)->isEnabled());
    EXPECT_NE(focus(), edit(105));
}

// A read-only field ignores typing. While the search field is blank and unfocused it shows no
// text, so its cue banner appears; on focus its 8 blanks come back. The change action runs once
// per edit: a, b and Backspace make 3.
TEST_F(GetTest, ReadOnlyCueBannerColoursAndChangeAction)
{
    QString path = QStringLiteral("/datos    ");
    QString search(8, u' ');
    int changes = 0;
    auto* ro = new kit::TGet(101, dlg.get(), kit::bind(path));
    ro->setReadOnly(true);
    auto* find = new kit::TGet(105, dlg.get(), kit::bind(search));
    find->setCueBanner(QStringLiteral("buscar"));
    find->setChange([&](kit::TGet&) { ++changes; });
    find->setColors(Qt::black, QColor(0xFF, 0xFF, 0x7F));
    show();
    ro->setFocus();
    type(edit(101), QStringLiteral("zz"));
    EXPECT_EQ(edit(101)->text(), QStringLiteral("/datos    "));

    EXPECT_EQ(edit(105)->text(), QString()); // empty: the cue banner shows
    EXPECT_EQ(edit(105)->placeholderText(), QStringLiteral("buscar"));
    EXPECT_EQ(edit(105)->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0x7F));
    find->setFocus();
    EXPECT_EQ(edit(105)->text(), QString(8, u' '));
    type(edit(105), QStringLiteral("ab"));
    key(Qt::Key_Backspace);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(find->bufferValue().toString(), QStringLiteral("a       "));
}

// "@K" clears the old 12 at the first key, so "7" gives 7, not a digit added to 12. refresh()
// shows the new 31 right-aligned in 5 places.
TEST_F(GetTest, ClearOnFirstKeyAndRefresh)
{
    int page = 12;
    auto* get = new kit::TGet(102, dlg.get(), kit::bind(page), QStringLiteral("@K 99999"));
    show();
    QTest::mouseClick(edit(102), Qt::LeftButton, {}, QPoint(edit(102)->width() - 20, 5));
    type(edit(102), QStringLiteral("7"));
    EXPECT_EQ(get->bufferValue().toInt(), 7);
    key(Qt::Key_Tab);
    EXPECT_EQ(page, 7);
    page = 31;
    get->refresh();
    EXPECT_EQ(edit(102)->text(), QStringLiteral("   31"));
}

// Once the dialog is rejected, setFocus on its field does not move the focus.
TEST_F(GetTest, SetFocusDoesNothingOnceTheDialogIsGone)
{
    QString a(4, u' ');
    QString b(4, u' ');
    auto* first = new kit::TGet(101, dlg.get(), kit::bind(a));
    auto* second = new kit::TGet(105, dlg.get(), kit::bind(b));
    show();
    first->setFocus();
    dlg->reject();
    second->setFocus();
    EXPECT_NE(dlg->focusWidget(), edit(105));
}

// The variable is written before the check runs, so the check can rewrite it; the field then shows
// the rewritten "07". runValid can also be called directly.
TEST_F(GetTest, ValidMayChangeTheValueTheFieldShows)
{
    QString order = QStringLiteral("  ");
    auto* get = new kit::TGet(101, dlg.get(), kit::bind(order), QStringLiteral("99"));
    get->setValid([&] {
        // A track number becomes two digits, zero-padded.
        order = QStringLiteral("%1").arg(order.trimmed().toInt(), 2, 10, QChar(u'0'));
        return true;
    });
    show();
    get->setFocus();
    type(edit(101), QStringLiteral("7"));
    key(Qt::Key_Tab);
    EXPECT_EQ(order, QStringLiteral("07"));
    EXPECT_EQ(edit(101)->text(), QStringLiteral("07"));
    EXPECT_TRUE(get->runValid());
}

// A field that completes from a list, as the auto-completing field does,
// built only on the hooks the edit field offers.
class CompletingGet : public kit::TGet {
public:
    CompletingGet(int id, QWidget* container, kit::Binding var, QStringList items)
        : kit::TGet(id, container, std::move(var))
        , items_(std::move(items))
    {
    }

    bool isPlainGet() const override { return false; }
    int leaves = 0;

protected:
    void afterChar() override
    {
        const int p = caretPos();
        const QString prefix = text().left(p).toUpper();
        for (const QString& item : items_) {
            if (item.toUpper().startsWith(prefix)) {
                setBuffer(item);
                // For "g" the caret is at 1 and "Garcilaso" trims to 9 characters, so the
                // selection is 1..9, "arcilaso". After "garcí" only "García" matches, and its
                // final "a" is selected.
                setSelection(p, int(item.trimmed().size()) - p);
                return;
            }
        }
    }

    // Counts each leave and sends the caret to the start, then returns what the base returns;
    // after it the variable holds the buffer, as DerivedFieldCompletesThroughTheHooks checks.
    bool lostFocus() override
    {
        ++leaves;
        setCaretPos(0);
        return kit::TGet::lostFocus();
    }

private:
    QStringList items_;
};

TEST_F(GetTest, DerivedFieldCompletesThroughTheHooks)
{
    QString author(12, u' ');
    auto* get = new CompletingGet(
        101, dlg.get(), kit::bind(author), { QStringLiteral("Garcilaso   "), QStringLiteral("García      ") });
    show();
    get->setFocus();
    type(edit(101), QStringLiteral("g"));
    EXPECT_EQ(edit(101)->text(), QStringLiteral("Garcilaso   "));
    EXPECT_EQ(edit(101)->selectedText(), QStringLiteral("arcilaso"));
    type(edit(101), QStringLiteral("arcí"));
    EXPECT_EQ(edit(101)->text(), QStringLiteral("García      "));
    // lastKey holds the key code that type() sent for 'í', the upper-cased 'Í'.
    EXPECT_EQ(get->lastKey(), int(Qt::Key(QChar(u'Í').unicode())));
    EXPECT_EQ(author, QString(12, u' ')); // completion does not write the variable
    key(Qt::Key_Tab);
    EXPECT_EQ(get->leaves, 1);
    EXPECT_EQ(author, QStringLiteral("García      "));
    EXPECT_FALSE(get->isPlainGet());
}

// The tables keep Windows-1252 text: a character outside it is refused the
// moment it is typed or pasted, with a message naming it, and the buffer
// stays as it was; the code page's own letters (€, œ, ñ) are taken.
TEST_F(GetTest, CharactersTheTablesCannotHoldAreRefusedWithAMessage)
{
    QString name(8, u' ');
    auto* get = new kit::TGet(101, dlg.get(), kit::bind(name));
    show();
    get->setFocus();
    type(edit(101), QStringLiteral("a€"));
    // "a€" is taken without any message; "Ω" then yields one alert naming it, and the buffer is
    // left unchanged.
    EXPECT_TRUE(responder.requests().empty());
    type(edit(101), QStringLiteral("Ω"));
    ASSERT_EQ(responder.requests().size(), 1u);
    EXPECT_EQ(responder.requests()[0].kind, kit::MessageKind::Alert);
    EXPECT_TRUE(responder.requests()[0].text.contains(QStringLiteral("«Ω»")));
    EXPECT_EQ(edit(101)->text(), QStringLiteral("a€      "));
    // Each test clears the responder after its expected messages so that TearDown finds none.
    responder.clear();

    // A paste holding one such character is refused whole.
    QGuiApplication::clipboard()->setText(QStringLiteral("ñoño→"));
    // "ñoño→" is refused whole because of its one arrow, while "œñ" pastes after "a€".
    key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(responder.requests().size(), 1u);
    EXPECT_TRUE(responder.requests()[0].text.contains(QStringLiteral("«→»")));
    EXPECT_EQ(edit(101)->text(), QStringLiteral("a€      "));
    responder.clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("œñ"));
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit(101)->text(), QStringLiteral("a€œñ    "));

    // Text composed by an input method goes character by character.
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("x☃"));
    // The committed "x☃" is taken character by character: "x" goes in and "☃" is refused with its
    // own message.
    QCoreApplication::sendEvent(edit(101), &composed);
    ASSERT_EQ(responder.requests().size(), 1u);
    EXPECT_TRUE(responder.requests()[0].text.contains(QStringLiteral("«☃»")));
    EXPECT_EQ(edit(101)->text(), QStringLiteral("a€œñx   "));
    responder.clear();

    // The line edit's own paste (its context menu) is refused likewise.
    QGuiApplication::clipboard()->setText(QStringLiteral("y→"));
    // The text stays as it was even though the whole of it is selected for the paste to replace.
    edit(101)->selectAll();
    edit(101)->paste();
    ASSERT_EQ(responder.requests().size(), 1u);
    EXPECT_TRUE(responder.requests()[0].text.contains(QStringLiteral("«→»")));
    EXPECT_EQ(edit(101)->text(), QStringLiteral("a€œñx   "));
    responder.clear();
    key(Qt::Key_Tab);
    EXPECT_EQ(name, QStringLiteral("a€œñx   "));
}

// Id 999 is not in the template. The field reports itself not valid and raises one message naming
// the id; refresh and setFocus do nothing, and runValid returns true.
TEST_F(GetTest, MissingControlIsReportedAndInert)
{
    QString x;
    auto* get = new kit::TGet(999, dlg.get(), kit::bind(x));
    EXPECT_FALSE(get->isValid());
    get->refresh();
    get->setFocus();
    EXPECT_TRUE(get->runValid());
    ASSERT_EQ(responder.requests().size(), 1u);
    EXPECT_TRUE(responder.requests()[0].text.contains(QStringLiteral("999")));
    responder.clear();
}

} // namespace
