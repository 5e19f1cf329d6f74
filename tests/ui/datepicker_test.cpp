// The date picker over a date field: opened by the field's calendar button on
// the field's date (today when empty), months stepped with "<" and ">"
// keeping the day or the last day of a shorter month, a day accepted with
// Enter or a double click written into the field, Esc leaving the field as
// it was; the label's month and year, red Sundays in every month, and the
// picker kept on the screen.
#include "platform/kit/dialog.h"
#include "platform/kit/get.h"
#include "platform/kit/responder.h"
#include "ui/datepicker.h"
#include "ui/tcalendar.h"

#include "qt_support.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace ui;

namespace {

// Covers the name helpers without opening a picker: month names by language code, the "Month /
// Year" caption for any day of a month, and day counts.
TEST(DatePickerNames, MonthNamesAndTheLabel)
{
    EXPECT_EQ(MONTH2STR(QDate(2024, 1, 5), QStringLiteral("ES")), QStringLiteral("Enero"));
    EXPECT_EQ(MONTH2STR(QDate(2024, 9, 5), QStringLiteral("ES")), QStringLiteral("Septiembre"));
    EXPECT_EQ(MONTH2STR(QDate(2024, 2, 5), QStringLiteral("EN")), QStringLiteral("Febrary"));
    // An unknown language code gives an empty string rather than a fallback language.
    EXPECT_EQ(MONTH2STR(QDate(2024, 2, 5), QStringLiteral("FR")), QString());
    for (int day : { 1, 15, 31 })
        EXPECT_EQ(pickerCaption(QDate(2023, 12, day)), QStringLiteral("Diciembre / 2023"));
    // February 2024 is a leap month, so 29; an invalid QDate gives 0.
    EXPECT_EQ(NDIASMES(QDate(2024, 2, 3)), 29);
    EXPECT_EQ(NDIASMES(QDate()), 0);
    EXPECT_EQ(NS2DATE1(31, 12, 2023), QDate(2023, 12, 31));
}

class DatePickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test builds the TEST_GETS form afresh; control 104 is bound to `bought` and gets
        // the date button, while 101 holds a second field so focus has somewhere else to go.
        form = std::make_unique<kit::TDialog>(QStringLiteral("TEST_GETS"));
        ASSERT_TRUE(form->isValid());
        get = new kit::TGet(104, form.get(), kit::bind(bought));
        new kit::TGet(101, form.get(), kit::bind(name));
        button = addDateButton(get);
        ASSERT_NE(button, nullptr);
        form->show();
        // The form must be the active window so that later key clicks and the focus check at the
        // end reach it.
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    // Clicks the date button and runs `inside` on the picker while it is open.
    void pick(const std::function<void(QDialog*, TCalendar*, QLabel*)>& inside)
    {
        bool ran = false;
        // The picker is modal, so the mouse click below does not return until it closes; the
        // checks are queued on the event loop and run inside the picker's own loop.
        QTimer::singleShot(0, [&] {
            QDialog* dlg = nullptr;
            testsupport::waitUntil([&] {
                dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                return dlg && dlg->isVisible();
            });
            ASSERT_NE(dlg, nullptr);
            auto* cal = dlg->findChild<TCalendar*>(QStringLiteral("id11"));
            auto* label = dlg->findChild<QLabel*>(QStringLiteral("id10"));
            ASSERT_NE(cal, nullptr);
            ASSERT_NE(label, nullptr);
            // The calendar takes focus a little after the dialog shows; key clicks sent before
            // that would be lost.
            testsupport::waitUntil([&] { return cal->hasFocus(); }, 2000);
            ran = true;
            inside(dlg, cal, label);
            // Closing the picker here lets the modal loop end, so the mouse click returns even
            // when a check failed early.
            if (dlg->isVisible()) // whatever the test left, the picker goes
                QTest::keyClick(cal, Qt::Key_Escape);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        // Guards against the queued lambda never finding a modal dialog, in which case no check
        // inside would have run.
        EXPECT_TRUE(ran);
        EXPECT_EQ(form->focusWidget(), form->control(104)); // the field has the focus again
    }
    QPushButton* arrow(QDialog* dlg, int id) { return dlg->findChild<QPushButton*>(QStringLiteral("id%1").arg(id)); }

    kit::ScriptedResponder responder;
    std::unique_ptr<kit::TDialog> form;
    kit::TGet* get = nullptr;
    QToolButton* button = nullptr;
    QDate bought = QDate(2024, 3, 15);
    QString name = QString(10, u' ');
};

TEST_F(DatePickerTest, EnterWritesTheChosenDayIntoTheField)
{
    pick([](QDialog* dlg, TCalendar* cal, QLabel* label) {
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Selección de fecha"));
        EXPECT_EQ(cal->dDate(), QDate(2024, 3, 15));
        EXPECT_EQ(label->text(), QStringLiteral("Marzo / 2024"));
        // From 15 March, Right moves to the 16th and Down one week on to the 23rd, the date Enter
        // accepts.
        QTest::keyClick(cal, Qt::Key_Right);
        QTest::keyClick(cal, Qt::Key_Down);
        QTest::keyClick(cal, Qt::Key_Return);
        EXPECT_FALSE(dlg->isVisible());
    });
    // The field shows the accepted date as dd-mm-yyyy and the bound variable is updated too.
    EXPECT_EQ(get->edit()->text(), QStringLiteral("23-03-2024"));
    EXPECT_EQ(bought, QDate(2024, 3, 23));
}

TEST_F(DatePickerTest, ADoubleClickOnADayOfAnotherMonthAcceptsIt)
{
    pick([this](QDialog* dlg, TCalendar* cal, QLabel* label) {
        // Button 21 steps one month forward; button 20, used below, steps back.
        QTest::mouseClick(arrow(dlg, 21), Qt::LeftButton);
        EXPECT_EQ(label->text(), QStringLiteral("Abril / 2024"));
        // GetCoors gives the top and left of day 9's cell, and the click lands at the cell's
        // centre from the item width and height.
        const auto [top, left] = cal->GetCoors(cal->GetDayCell(9));
        const QPoint p(left + cal->nWItem() / 2, top + cal->nHItem() / 2);
        QTest::mouseClick(cal, Qt::LeftButton, Qt::NoModifier, p);
        QTest::mouseDClick(cal, Qt::LeftButton, Qt::NoModifier, p);
    });
    EXPECT_EQ(bought, QDate(2024, 4, 9));
}

TEST_F(DatePickerTest, EscLeavesTheFieldAsItWasEvenAfterMovingMonths)
{
    pick([this](QDialog* dlg, TCalendar* cal, QLabel*) {
        // Two steps back from 15 March give 15 January; Esc then discards the move.
        QTest::mouseClick(arrow(dlg, 20), Qt::LeftButton);
        QTest::mouseClick(arrow(dlg, 20), Qt::LeftButton);
        EXPECT_EQ(cal->dDate(), QDate(2024, 1, 15));
        QTest::keyClick(cal, Qt::Key_Escape);
        EXPECT_FALSE(dlg->isVisible());
    });
    EXPECT_EQ(bought, QDate(2024, 3, 15));
    EXPECT_EQ(get->edit()->text(), QStringLiteral("15-03-2024"));
}

TEST_F(DatePickerTest, AnEmptyDateOpensOnToday)
{
    get->varPut(QDate());
    pick([](QDialog*, TCalendar* cal, QLabel*) {
        EXPECT_EQ(cal->dDate(), QDate::currentDate());
        QTest::keyClick(cal, Qt::Key_Return);
    });
    EXPECT_EQ(bought, QDate::currentDate());
}

TEST_F(DatePickerTest, MonthButtonsKeepTheDayOrTheLastDayAndSundaysStayRed)
{
    struct Case {
        QDate from;
        int by;
        QDate to;
    };
    // 31 March 2023 back gives 28 February because 2023 is not a leap year, while 31 January 2024
    // forward gives 29 February; 31 December crosses into January of the next year; at 9999
    // December and year 1 January a step past the range leaves the date unchanged.
    const Case cases[] = {
        { QDate(2023, 3, 31), -1, QDate(2023, 2, 28) },
        { QDate(2023, 3, 1), -1, QDate(2023, 2, 1) },
        { QDate(2024, 1, 31), +1, QDate(2024, 2, 29) },
        { QDate(2023, 12, 31), +1, QDate(2024, 1, 31) },
        { QDate(9999, 12, 5), +1, QDate(9999, 12, 5) },
        { QDate(1, 1, 5), -1, QDate(1, 1, 5) },
    };
    for (const Case& c : cases) {
        get->varPut(c.from);
        pick([&](QDialog* dlg, TCalendar* cal, QLabel* label) {
            QTest::mouseClick(arrow(dlg, c.by < 0 ? 20 : 21), Qt::LeftButton);
            EXPECT_EQ(cal->dDate(), c.to) << c.from.toString(Qt::ISODate).toStdString();
            EXPECT_EQ(label->text(), pickerCaption(c.to));
            EXPECT_TRUE(cal->hasFocus());
            // Every Sunday of the month reached must carry the Sunday colour, checked after each
            // step, including at the range ends.
            for (int d = 1; d <= cal->nDays(); ++d)
                if (QDate(c.to.year(), c.to.month(), d).dayOfWeek() == 7) {
                    EXPECT_EQ(cal->GetTColor(d), 0x0000FFu) << d;
                }
        });
    }
}

TEST_F(DatePickerTest, OpensJustBelowTheFieldAndStaysOnTheScreen)
{
    QLineEdit* field = get->edit();
    pick([field](QDialog* dlg, TCalendar*, QLabel*) {
        // The picker's top-left is the field's bottom-left corner in global coordinates.
        EXPECT_EQ(dlg->pos(), field->mapToGlobal(QPoint(0, field->height())));
    });
    const QRect screen = form->screen()->geometry();
    // Moving the form half off the right edge and near the bottom forces the picker to be pulled
    // back onto the screen.
    form->move(screen.right() - form->width() / 2, screen.bottom() - 150);
    QApplication::processEvents();
    pick([screen](QDialog* dlg, TCalendar*, QLabel*) {
        // QRect's right and bottom are inclusive, hence the + 1 when comparing the picker's far
        // edges with the screen's.
        EXPECT_LE(dlg->x() + 194, screen.right() + 1);
        EXPECT_LE(dlg->y() + 176, screen.bottom() + 1);
    });
}

} // namespace
