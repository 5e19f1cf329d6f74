// Tip of the day: which tip shows, what number is stored, the start-up
// switch, and the refusal while a dialog is open over a collection window.
#include "platform/kit/ini.h"
#include "platform/kit/responder.h"
#include "qt_support.h"
#include "shell/aget.h"
#include "shell/app.h"
#include "shell/tips.h"
#include "test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class TipsTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    QString file = QString::fromStdString((dir / "tips.ini").string());
    QStringList shown; // tip texts seen on screen, in order
    bool opened = false;
    bool boxTicked = false;

    void writeTips(const QByteArray& head, int total)
    {
        QByteArray text = head + "[Total Tips]\r\nTotal Tips=" + QByteArray::number(total) + "\r\n[Tips]\r\n";
        for (int i = 1; i <= total; ++i)
            text += "Tip" + QByteArray::number(i) + "=truco " + QByteArray::number(i) + "\r\n";
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // Opens the tips; on screen, presses "Siguiente" `nexts` times, then "Salir".
    void run(bool atStartUp, int nexts = 0, std::function<void(QDialog*)> extra = {})
    {
        QTimer::singleShot(0, [=, this] {
            QDialog* dlg = nullptr;
            if (!testsupport::waitUntil(
                    [&] {
                        dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                        return dlg && dlg->isVisible();
                    },
                    1000))
                return;
            opened = true;
            auto* text = dlg->findChild<QPlainTextEdit*>(u"id103"_s);
            boxTicked = dlg->findChild<QCheckBox*>(u"id104"_s)->isChecked();
            shown << text->toPlainText();
            for (int i = 0; i < nexts; ++i) {
                QTest::mouseClick(dlg->findChild<QPushButton*>(u"id105"_s), Qt::LeftButton);
                shown << text->toPlainText();
            }
            if (extra)
                extra(dlg);
            QTest::mouseClick(dlg->findChild<QPushButton*>(u"id106"_s), Qt::LeftButton);
        });
        TIPOFDAY(file, atStartUp);
    }

    QString stored(const QString& section, const QString& key)
    {
        return kit::PrivateProfile(file).read(section, key).value_or(u"<none>"_s);
    }
};

TEST_F(TipsTest, LastTipWrapsToTheFirst)
{
    writeTips("[Next Tip]\r\nTipNo=3\r\n", 3);
    run(true);
    EXPECT_EQ(shown, QStringList { u"truco 3"_s });
    EXPECT_EQ(stored(u"Next Tip"_s, u"TipNo"_s), u"1"_s);
}

TEST_F(TipsTest, MissingNumberShowsTipZero)
{
    writeTips("", 4);
    run(true);
    EXPECT_EQ(shown, QStringList { u"Error"_s });
    EXPECT_EQ(stored(u"Next Tip"_s, u"TipNo"_s), u"1"_s);
}

TEST_F(TipsTest, NextStepsThroughAndTheNumberIsKept)
{
    writeTips("[Next Tip]\r\nTipNo=2\r\n", 5);
    run(false, 2);
    EXPECT_EQ(shown, (QStringList { u"truco 2"_s, u"truco 3"_s, u"truco 4"_s }));
    EXPECT_EQ(stored(u"Next Tip"_s, u"TipNo"_s), u"5"_s);
}

TEST_F(TipsTest, SwitchedOffAtStartUpButShownFromTheRibbon)
{
    writeTips("[Options]\r\nShowTip=0\r\n[Next Tip]\r\nTipNo=1\r\n", 2);
    run(true);
    EXPECT_FALSE(opened);
    QTest::qWait(50);
    run(false);
    EXPECT_TRUE(opened);
    EXPECT_FALSE(boxTicked);
}

TEST_F(TipsTest, TickingTheBoxWritesTheChoiceAtOnce)
{
    writeTips("[Options]\r\nShowTip=7\r\n", 2);
    QString during;
    run(false, 0, [&](QDialog* dlg) {
        QTest::mouseClick(dlg->findChild<QCheckBox*>(u"id104"_s), Qt::LeftButton);
        during = stored(u"Options"_s, u"ShowTip"_s);
    });
    EXPECT_TRUE(boxTicked); // any non-zero number shows
    EXPECT_EQ(during, u"0"_s);
}

TEST_F(TipsTest, MissingFileDoesNothing)
{
    kit::ScriptedResponder answers;
    run(true);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(answers.requests().empty());
}

TEST_F(TipsTest, RefusedWhileADialogIsOpenOverTheCollectionWindow)
{
    writeTips("", 2);
    kit::ScriptedResponder answers;
    TAGet cache;
    setOAGet(&cache);
    {
        TApplication app(QString::fromStdString(dir.str()));
        setOApp(&app);
        QWidget collection;
        app.oDlg = &collection;
        app.nEdit = 1;
        run(false);
        setOApp(nullptr);
    }
    setOAGet(nullptr);
    EXPECT_FALSE(opened);
    ASSERT_EQ(answers.requests().size(), 1u);
    EXPECT_TRUE(answers.requests()[0].text.startsWith(u"No puede cambiar de mantenimiento"_s));
}

} // namespace

#include "platform/kit/desktop.h"
#include "shell/help.h"

namespace {

TEST(Help, OpensTheHelpFileOrSaysItIsMissing)
{
    testsupport::TempDir dir;
    kit::ScriptedResponder answers;
    TAGet cache;
    setOAGet(&cache);
    std::vector<QUrl> opened;
    const kit::UrlOpener previous = kit::setUrlOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    {
        TApplication app(QString::fromStdString(dir.str()));
        setOApp(&app);
        app.cHelpFile = QString::fromStdString((dir / "kestrova.chm").string());
        HELPINDEX();
        EXPECT_TRUE(opened.empty());
        ASSERT_EQ(answers.requests().size(), 1u);
        EXPECT_TRUE(answers.requests()[0].text.contains(u"kestrova.chm"_s));

        QFile(app.cHelpFile).open(QIODevice::WriteOnly);
        HELPINDEX();
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], QUrl::fromLocalFile(app.cHelpFile));
        setOApp(nullptr);
    }
    setOAGet(nullptr);
    kit::setUrlOpener(previous);
}

} // namespace
