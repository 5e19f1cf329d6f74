// Tip of the day: which tip shows, what number is stored, the start-up
// switch, and the refusal while a dialog is open over a collection window.
#include "platform/kit/ini.h"
#include "platform/kit/responder.h"
#include "power_cut.h"
#include "qt_support.h"
#include "shell/aget.h"
#include "shell/app.h"
#include "shell/paths.h"
#include "shell/tips.h"
#include "test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Counts the dialogs shown while it lives.
class ShownDialogs : public QObject {
public:
    ShownDialogs() { qApp->installEventFilter(this); }
    ~ShownDialogs() override { qApp->removeEventFilter(this); }
    int count = 0;

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && qobject_cast<QDialog*>(o))
            ++count;
        return false;
    }
};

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
    // The dialog is modal: what TIPOFDAY shows, it shows before it returns,
    // so `opened` says whether it opened once the call is over.
    void run(bool atStartUp, int nexts = 0, std::function<void(QDialog*)> extra = {}, const QString& named = {})
    {
        opened = false;
        ShownDialogs watch;
        QTimer act;
        act.setSingleShot(true);
        QObject::connect(&act, &QTimer::timeout, [=, this] {
            QDialog* dlg = testsupport::waitForModal();
            if (!dlg)
                return;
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
        act.start(0);
        TIPOFDAY(named.isEmpty() ? file : named, atStartUp);
        act.stop();
        opened = watch.count > 0;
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

// A file without a stored number, or with one past the tips it holds,
// starts at the first tip: no "Error" shown in place of a tip.
TEST_F(TipsTest, MissingOrStrayNumberStartsAtTheFirstTip)
{
    for (const QByteArray& head :
        { QByteArray(), QByteArray("[Next Tip]\r\nTipNo=0\r\n"), QByteArray("[Next Tip]\r\nTipNo=9\r\n") }) {
        SCOPED_TRACE(head.toStdString());
        shown.clear();
        writeTips(head, 4);
        run(true, 1);
        EXPECT_EQ(shown, (QStringList { u"truco 1"_s, u"truco 2"_s }));
        EXPECT_EQ(stored(u"Next Tip"_s, u"TipNo"_s), u"3"_s);
    }
}

TEST_F(TipsTest, NextStepsThroughAndTheNumberIsKept)
{
    writeTips("[Next Tip]\r\nTipNo=2\r\n", 5);
    run(false, 2);
    EXPECT_EQ(shown, (QStringList { u"truco 2"_s, u"truco 3"_s, u"truco 4"_s }));
    EXPECT_EQ(stored(u"Next Tip"_s, u"TipNo"_s), u"5"_s);
}

// A tips file that cannot be written (a full disk): the tips still step on
// from the dialog's own number, and once the dialog closes the failed write
// of the next number is said, naming the file.
TEST_F(TipsTest, AFileThatCannotBeWrittenIsToldOnClosing)
{
    writeTips("[Next Tip]\r\nTipNo=2\r\n", 5);
    kit::ScriptedResponder answers;
    testsupport::PowerCut::failWrites(dir.path(), ENOSPC);
    run(false, 2);
    testsupport::PowerCut::stop();
    EXPECT_EQ(shown, (QStringList { u"truco 2"_s, u"truco 3"_s, u"truco 4"_s }));
    ASSERT_EQ(answers.requests().size(), 1u);
    EXPECT_EQ(answers.requests()[0].kind, kit::MessageKind::Stop);
    EXPECT_EQ(answers.requests()[0].title, u"error Tips-111"_s);
    EXPECT_EQ(answers.requests()[0].text, u"Escribiendo al fichero de trucos\r\n\r\n"_s + file);
    EXPECT_EQ(stored(u"Next Tip"_s, u"TipNo"_s), u"2"_s) << "the file is as it was";

    // Written again once the disk takes it.
    answers.clear();
    shown.clear();
    run(false);
    EXPECT_EQ(shown, QStringList { u"truco 2"_s });
    EXPECT_TRUE(answers.requests().empty());
    EXPECT_EQ(stored(u"Next Tip"_s, u"TipNo"_s), u"3"_s);
}

TEST_F(TipsTest, SwitchedOffAtStartUpButShownFromTheRibbon)
{
    writeTips("[Options]\r\nShowTip=0\r\n[Next Tip]\r\nTipNo=1\r\n", 2);
    run(true);
    EXPECT_FALSE(opened);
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

// "Truco" on the ribbon names the current folder's tips file. One there is
// used; without one, the program folder's own is (made from the one shipped
// beside the program), and nothing is written into the current folder.
TEST_F(TipsTest, TheRibbonsTipsWriteNothingIntoTheCurrentFolder)
{
    const QString base = QString::fromStdString(dir.str()) + u'/';
    for (const char* sub : { "instalado", "programa", "actual" })
        QDir().mkpath(base + QLatin1String(sub));
    file = base + u"instalado/tips.ini"_s; // the shipped tips
    writeTips("", 2);
    kit::ScriptedResponder answers;
    TAGet cache;
    setOAGet(&cache);
    setShippedFolder(base + u"instalado"_s);
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(base + u"actual"_s));
    {
        TApplication app(base + u"programa"_s);
        setOApp(&app);
        run(false, 0, {}, u"./tips.ini"_s);
        EXPECT_TRUE(opened);
        EXPECT_EQ(shown, QStringList { u"truco 1"_s });
        EXPECT_TRUE(QDir(base + u"actual"_s).isEmpty());
        EXPECT_TRUE(QFile::exists(base + u"programa/tips.ini"_s));

        // The current folder's own tips, when it has them.
        file = base + u"actual/tips.ini"_s;
        writeTips("[Next Tip]\r\nTipNo=3\r\n", 3); // the program folder's would show tip 2
        shown.clear();
        run(false, 0, {}, u"./tips.ini"_s);
        EXPECT_EQ(shown, QStringList { u"truco 3"_s });
        EXPECT_EQ(stored(u"Next Tip"_s, u"TipNo"_s), u"1"_s);
        setOApp(nullptr);
    }
    QDir::setCurrent(before);
    setShippedFolder({});
    setOAGet(nullptr);
}

} // namespace

#include "platform/kit/desktop.h"
#include "shell/help.h"

namespace {

// "Ayuda" on the ribbon: the index page of the help beside the program, once
// (its introduction is the index); a topic with a page of its own opens it;
// a missing help is said.
TEST(Help, OpensTheHelpPagesOrSaysTheyAreMissing)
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
        EXPECT_TRUE(app.cHelpFile.endsWith(u"/ayuda/index.html"_s)) << app.cHelpFile.toStdString();
        const QString help = QString::fromStdString((dir / "ayuda").string());
        app.cHelpFile = help + u"/index.html"_s;
        HELPINDEX();
        EXPECT_TRUE(opened.empty());
        ASSERT_EQ(answers.requests().size(), 1u);
        EXPECT_TRUE(answers.requests()[0].text.contains(u"index.html"_s));

        QDir().mkpath(help);
        for (const char* page : { "index.html", "libros.html" })
            QFile(help + u'/' + QLatin1String(page)).open(QIODevice::WriteOnly);
        HELPINDEX();
        HELPTOPIC(u"Introducción"_s);
        HELPTOPIC(u"libros"_s);
        ASSERT_EQ(opened.size(), 2u);
        EXPECT_EQ(opened[0], QUrl::fromLocalFile(app.cHelpFile));
        EXPECT_EQ(opened[1], QUrl::fromLocalFile(help + u"/libros.html"_s));
        setOApp(nullptr);
    }
    setOAGet(nullptr);
    kit::setUrlOpener(previous);
}

// The help shipped with the program is whole: every page and picture that a
// page links to is there.
TEST(Help, TheShippedPagesLinkOnlyToWhatIsThere)
{
    const QDir help(QStringLiteral(KESTROVA_FIXTURES "/../../resources/ayuda"));
    ASSERT_TRUE(help.exists(u"index.html"_s)) << help.path().toStdString();
    const QStringList pages = help.entryList({ u"*.html"_s }, QDir::Files);
    EXPECT_GE(pages.size(), 10);
    const QRegularExpression link(uR"re((?:href|src)="([^"#:]+)")re"_s);
    for (const QString& page : pages) {
        QFile f(help.filePath(page));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(text.contains(u"lang=\"es\""_s)) << page.toStdString();
        for (auto m = link.globalMatch(text); m.hasNext();) {
            const QString target = m.next().captured(1);
            EXPECT_TRUE(help.exists(target)) << page.toStdString() << " -> " << target.toStdString();
        }
    }
}

} // namespace
