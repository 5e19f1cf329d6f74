// The message bar: messages, timer-driven items that repaint only when they
// change, right alignment, the statistics toggle and the running time.
#include "platform/kit/desktop.h"
#include "platform/kit/responder.h"
#include "qt_support.h"
#include "shell/msgbar.h"
#include "test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>

#include <QMainWindow>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class MsgBarTest : public ::testing::Test {
protected:
    QDateTime clock { QDate(2026, 12, 31), QTime(23, 59, 59, 800) };
    QMainWindow owner;
    TMsgBar* bar = nullptr;

    MsgBarTest()
    {
        TMsgBar::setClock([this] { return clock; });
        owner.setWindowTitle(u"Kestrova 7.5"_s);
        bar = new TMsgBar(&owner, u"Texto por defecto"_s, true);
        owner.setStatusBar(nullptr);
        owner.setCentralWidget(bar);
        owner.resize(600, 40);
        owner.show();
        testsupport::waitUntil([&] { return bar->isVisible(); });
    }
    ~MsgBarTest() override
    {
        TMsgBar::setClock([] { return QDateTime::currentDateTime(); });
    }

    void settle() { QCoreApplication::processEvents(); }
};

TEST_F(MsgBarTest, DateChangesAtMidnightAndRepaintsOnlyOnChange)
{
    bar->DateOn();
    ASSERT_NE(bar->dateItem(), nullptr);
    ASSERT_NE(bar->timer(), nullptr);
    EXPECT_EQ(bar->timer()->interval(), 400);
    EXPECT_EQ(bar->dateItem()->cMsg, u"31-12-2026"_s);
    bar->repaint();
    settle();
    const int paints = bar->dateItem()->paints();

    bar->TimerEval(); // same date: nothing is invalidated
    settle();
    EXPECT_EQ(bar->dateItem()->paints(), paints);

    clock = clock.addMSecs(400); // past midnight
    bar->TimerEval();
    settle();
    EXPECT_GT(bar->dateItem()->paints(), paints);
    EXPECT_EQ(bar->dateItem()->cMsg, u"01-01-2027"_s);
}

TEST_F(MsgBarTest, SetMsgRules)
{
    bar->repaint();
    settle();
    const int before = bar->messagePaints();
    bar->SetMsg(QString()); // no message showing: nothing changes
    settle();
    EXPECT_EQ(bar->messagePaints(), before);
    EXPECT_EQ(bar->currentMessage(), u"Texto por defecto"_s);

    bar->SetMsg(u"Guardando..."_s);
    EXPECT_EQ(bar->currentMessage(), u"Guardando..."_s);
    bar->repaint();
    const int showing = bar->messagePaints();
    bar->SetMsg(u"Guardando..."_s); // the same text: no repaint asked for
    settle();
    EXPECT_EQ(bar->messagePaints(), showing);

    bar->SetMsg(QString());
    EXPECT_EQ(bar->currentMessage(), u"Texto por defecto"_s);
}

TEST_F(MsgBarTest, ItemsStayRightAlignedWhenTheWindowChangesSize)
{
    auto* web = new TMsgItem(bar, u"www.kestrova.es"_s, 152);
    bar->DateOn();
    const int margin = bar->width() - (bar->dateItem()->nLeft() + bar->dateItem()->nWidth - 2);
    EXPECT_EQ(margin, 13);
    EXPECT_EQ(web->nLeft(), bar->dateItem()->nLeft() - (web->nWidth + 4));
    owner.resize(1000, 40);
    settle();
    EXPECT_EQ(bar->width() - (bar->dateItem()->nLeft() + bar->dateItem()->nWidth - 2), 13);
}

TEST_F(MsgBarTest, ClickRunsTheItemUnderTheMouse)
{
    int clicks = 0;
    auto* item = new TMsgItem(bar, u"web"_s, 80, {}, {}, {}, true, [&](int, int) { ++clicks; });
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(item->nLeft() + 10, bar->height() / 2 + 2));
    EXPECT_EQ(clicks, 1);
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(10, bar->height() / 2));
    EXPECT_EQ(clicks, 1);
}

// A click on the date opens the desktop's date and time settings where one
// of the known settings programs is installed, and says so where none is.
TEST_F(MsgBarTest, ClickOnTheDateOpensTheDateSettingsOrSaysThereAreNone)
{
    bar->DateOn();
    QStringList started;
    kit::setProgramStarter([&](const QString& program, const QStringList& args) {
        started << QFileInfo(program).fileName() + u" "_s + args.join(u' ');
        return true;
    });
    kit::ScriptedResponder responder;
    testsupport::TempDir bin;
    const QByteArray oldPath = qgetenv("PATH");
    const auto clickDate = [&] {
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->dateItem()->nLeft() + 10, bar->height() / 2 + 2));
    };

    qputenv("PATH", QByteArray::fromStdString(bin.path().string()));
    clickDate();
    EXPECT_TRUE(started.isEmpty());
    ASSERT_EQ(responder.texts().size(), 1);
    EXPECT_TRUE(responder.texts().front().contains(u"fecha y la hora"_s)) << responder.texts().front().toStdString();

    const QString tool = QString::fromStdString((bin / "gnome-control-center").string());
    {
        QFile f(tool);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
    }
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    clickDate();
    EXPECT_EQ(started, QStringList { u"gnome-control-center datetime"_s });
    EXPECT_EQ(responder.texts().size(), 1);

    qputenv("PATH", oldPath);
    kit::setProgramStarter({});
}

TEST_F(MsgBarTest, DoubleClickShowsStatisticsAndBringsTheTitleBack)
{
    QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(20, 5));
    bar->TimerEval();
    EXPECT_TRUE(owner.windowTitle().startsWith(u"(32 bits) MemUsed: "_s));
    EXPECT_TRUE(owner.windowTitle().contains(u" Resources: 0% Running time: "_s));
    QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(20, 5));
    bar->TimerEval();
    EXPECT_EQ(owner.windowTitle(), u"Kestrova 7.5"_s);
}

TEST_F(MsgBarTest, ItemsAddDeleteInsert)
{
    auto* a = new TMsgItem(bar, u"a"_s);
    auto* b = new TMsgItem(bar, u"b"_s, 0, {}, {}, {}, false);
    EXPECT_EQ(a->nWidth, 40);
    bar->InsItem(b, 0); // no position: nothing
    EXPECT_EQ(bar->GetItem(), 1);
    bar->InsItem(b, 1);
    EXPECT_EQ(bar->aItem.front(), b);
    bar->DelItem(a);
    EXPECT_EQ(bar->GetItem(), 1);
    bar->DateOn();
    bar->DateOff();
    EXPECT_EQ(bar->dateItem(), nullptr);
    EXPECT_EQ(bar->GetItem(), 1);
}

// The tooltip window showing, if any.
QWidget* shownTip()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowType() == Qt::ToolTip && w->isVisible())
            return w;
    return nullptr;
}

TEST_F(MsgBarTest, ItemTooltipShowsAboveTheBarAndStaysWhileTheMouseRests)
{
    owner.move(100, 300);
    settle();
    auto* web = new TMsgItem(bar, u"web"_s, 80, {}, {}, {}, true, {}, {}, {}, u"Visite nuestra página web"_s);
    const QPoint over(web->nLeft() + 10, bar->height() / 2 + 2);
    const auto rest = [&](QPoint at) {
        QTest::mouseMove(bar, at);
        QHelpEvent help(QEvent::ToolTip, at, bar->mapToGlobal(at));
        QCoreApplication::sendEvent(bar, &help);
        settle();
    };
    rest(over);
    QWidget* tip = shownTip();
    ASSERT_NE(tip, nullptr);
    const QPoint barTop = bar->mapToGlobal(QPoint(0, 0));
    EXPECT_LT(tip->geometry().bottom(), barTop.y()); // above the bar, off the item
    EXPECT_EQ(tip->x(), barTop.x() + web->nLeft());

    // Moving on the item keeps it; a move off the items or out of the bar
    // takes it away.
    QTest::mouseMove(bar, over + QPoint(5, 0));
    settle();
    EXPECT_EQ(shownTip(), tip);
    QTest::mouseMove(bar, QPoint(10, bar->height() / 2));
    testsupport::waitUntil([&] { return shownTip() == nullptr; });
    EXPECT_EQ(shownTip(), nullptr);
    rest(over);
    ASSERT_NE(shownTip(), nullptr);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(bar, &leave);
    EXPECT_EQ(shownTip(), nullptr);

    // An item without a tooltip shows none.
    auto* plain = new TMsgItem(bar, u"x"_s, 60);
    rest(QPoint(plain->nLeft() + 10, bar->height() / 2 + 2));
    EXPECT_EQ(shownTip(), nullptr);
}

TEST(RunningTime, SecondsFromStart)
{
    const QDate start(2026, 5, 10);
    struct Case {
        QDateTime now;
        long long secs;
    };
    const int startSecs = 23 * 3600 + 59 * 60 + 59;
    const Case cases[] = {
        { QDateTime(start, QTime(23, 59, 59)), 0 }, { QDateTime(start.addDays(1), QTime(0, 0, 0)), 1 },
        { QDateTime(start.addDays(2), QTime(0, 0, 0)), 86401 },
        { QDateTime(start.addDays(-1), QTime(12, 0)), 0 }, // a start in the future
    };
    for (const Case& c : cases)
        EXPECT_EQ(SECSFROMSTART(start, startSecs, c.now), c.secs) << c.now.toString().toStdString();
}

TEST(RunningTime, OneDayAndOneSecondAfterAStartAtMidnightLess)
{
    QDateTime t(QDate(2026, 5, 10), QTime(23, 59, 59));
    TMsgBar::setClock([&] { return t; });
    INITTIME();
    t = t.addDays(1).addSecs(1);
    EXPECT_EQ(TIMEFROMSTART(), u"24 hours 0 mins 1 secs "_s);
    TMsgBar::setClock([] { return QDateTime::currentDateTime(); });
}

} // namespace
