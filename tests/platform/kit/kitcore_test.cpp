// The kit's core pieces: text conversion at the table boundary, dialog
// units, unexpected errors, progress dialogs and the wait message.
#include "platform/kit/ansi.h"
#include "platform/kit/controls.h"
#include "platform/kit/dialog.h"
#include "platform/kit/errorlog.h"
#include "platform/kit/progress.h"
#include "platform/kit/responder.h"
#include "platform/kit/xbrowse.h"
#include "qt_support.h"
#include "test_support.h"

#include <QApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds a string with each of the 256 byte values once; converting it to text and back must give
// the same bytes with lossless set, so every byte has its own character in the code page and comes
// back as that byte.
TEST(Ansi, EveryByteSurvivesARoundTrip)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const QString text = kit::fromAnsi(all);
    EXPECT_EQ(text.size(), 256);
    bool lossless = false;
    EXPECT_EQ(kit::toAnsi(text, &lossless), all);
    EXPECT_TRUE(lossless);
}

TEST(Ansi, SpanishTextAndTheEuro)
{
    // The bytes F1, 80 and C7 must read as ñ, € and Ç; "\x61" is written apart from "\xF1" because
    // a hex escape would otherwise go on to take the following 'a' as one more hex digit.
    EXPECT_EQ(kit::fromAnsi("Espa\xF1\x61 \x80 \xC7"), u"España € Ç"_s);
    EXPECT_EQ(kit::toAnsi(u"Ñandú"_s), std::string("\xD1\x61nd\xFA"));
    // Decomposed input (n + combining tilde) is stored as the single letter.
    EXPECT_EQ(kit::toAnsi(u"n\u0303"_s), std::string("\xF1"));
    // lossless starts true so the test sees toAnsi clear it; each character the code page lacks
    // becomes one '?'.
    bool lossless = true;
    EXPECT_EQ(kit::toAnsi(u"日本"_s, &lossless), std::string("??"));
    EXPECT_FALSE(lossless);
}

TEST(DialogUnits, QuarterCharacterAcrossEighthDown)
{
    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(13);
    const QFontMetricsF fm(font);
    // baseX is the mean width of the 52 letters; a horizontal unit is a quarter of it and a
    // vertical unit an eighth of the font height, so with baseX at 8 px, 206 units give qRound(206
    // * 8 / 4) = 412 px.
    const double baseX = fm.horizontalAdvance(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"_s) / 52.0;
    const QSize px = kit::dialogUnitsToPixels(QSize(206, 88), font);
    EXPECT_EQ(px.width(), qRound(206 * baseX / 4.0));
    EXPECT_EQ(px.height(), qRound(88 * fm.height() / 8.0));
}

TEST(DialogTemplates, ControlsAreFoundByIdAndGeometryIsConverted)
{
    // Control 10 must be a QLabel named "id10", and the dialog takes its template's 206 by 88
    // dialog units converted with the program font.
    kit::TDialog dlg(u"ut_info"_s, nullptr, u"Título"_s);
    ASSERT_TRUE(dlg.isValid());
    EXPECT_EQ(dlg.windowTitle(), u"Título"_s);
    ASSERT_NE(dlg.control<QLabel>(10), nullptr);
    EXPECT_EQ(dlg.control<QLabel>(10)->objectName(), u"id10"_s);
    EXPECT_EQ(dlg.size(), kit::dialogUnitsToPixels(QSize(206, 88), kit::TDialog::programFont()));
}

// Asking a template for a control it lacks, or for another kind of control
// than the one it holds, is a fault of the program: reported as an
// unexpected error, noted for the test of every template, and answered with
// a hidden stand-in so the code never meets nullptr. Grids likewise.
TEST(DialogTemplates, AControlTheTemplateLacksIsAnUnexpectedError)
{
    // Each case makes one failing request; said is the text the error message must hold, and id is
    // the id the lookup log must record as not found.
    struct Case {
        const char* what;
        std::function<QWidget*(kit::TDialog&)> ask;
        QString said;
        int id;
    };
    const Case cases[] = {
        { "an id the template lacks", [](kit::TDialog& d) { return d.control<QLabel>(999); },
            u"El diálogo UT_INFO no tiene el control 999."_s, 999 },
        { "an untyped lookup", [](kit::TDialog& d) { return d.control(998); },
            u"El diálogo UT_INFO no tiene el control 998."_s, 998 },
        { "another kind of control", [](kit::TDialog& d) { return d.control<QPushButton>(10); },
            u"El control 10 de UT_INFO es un QLabel, no un QPushButton."_s, 10 },
        { "a grid without its frame", [](kit::TDialog& d) -> QWidget* { return kit::redefineBrowse(&d, 997); },
            u"El diálogo UT_INFO no tiene el control 997."_s, 997 },
    };
    // A fresh responder and dialog for each case, so exactly one message is counted per request.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kit::ScriptedResponder boxes;
        kit::TDialog dlg(u"ut_info"_s);
        ASSERT_TRUE(dlg.isValid());
        QWidget* got = c.ask(dlg);
        ASSERT_NE(got, nullptr);
        // The widget returned must be hidden and not named as a real control of that id would be.
        EXPECT_FALSE(got->isVisibleTo(&dlg));
        EXPECT_NE(got->objectName(), u"id%1"_s.arg(c.id));
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests()[0].kind, kit::MessageKind::Stop);
        EXPECT_TRUE(boxes.requests()[0].text.startsWith(u"Se ha producido un error inesperado."_s));
        EXPECT_TRUE(boxes.requests()[0].text.contains(c.said)) << boxes.requests()[0].text.toStdString();
        bool noted = false;
        // The lookup log is searched for this template, matched without regard to case, with this
        // id and found false.
        for (const kit::ControlLookup& l : kit::TEST_controlLookups())
            noted = noted || (l.dialog.compare(u"UT_INFO"_s, Qt::CaseInsensitive) == 0 && l.id == c.id && !l.found);
        EXPECT_TRUE(noted);
    }
}

TEST(DialogTemplates, ValidCheckKeepsTheDialogOpen)
{
    kit::TDialog dlg(u"UT_YESNO"_s);
    int checks = 0;
    // The check passes only from its second call, so the first accept is refused and the dialog
    // stays shown.
    dlg.setValid([&] { return ++checks >= 2; });
    int result = -1;
    // The zero timer fires once activate has started its event loop; checks ends at 2, so each
    // accept asks the check once.
    QTimer::singleShot(0, [&] {
        dlg.accept(); // refused by the check
        EXPECT_TRUE(dlg.isVisible());
        dlg.accept(); // allowed
    });
    result = dlg.activate();
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(checks, 2);
}

TEST(ErrorLog, ExceptionInAnEventIsLoggedShownAndTheLoopGoesOn)
{
    testsupport::TempDir dir;
    const QString log = QString::fromStdString((dir / "error.log").string());
    // The log is set to a file in a temporary folder and reset to an empty name at the end, so
    // later tests do not write into it.
    kit::setErrorLogFile(log);
    kit::ScriptedResponder answers;

    bool after = false;
    // The first timer throws inside the event loop; the second, 20 ms later, only runs if the loop
    // went on after the throw.
    QTimer::singleShot(0, qApp, [] { throw std::runtime_error("tabla dañada"); });
    QTimer::singleShot(20, qApp, [&] { after = true; });
    EXPECT_TRUE(testsupport::waitUntil([&] { return after; }));

    ASSERT_EQ(answers.requests().size(), 1u);
    EXPECT_EQ(answers.requests()[0].kind, kit::MessageKind::Stop);
    EXPECT_TRUE(answers.requests()[0].text.contains(u"tabla dañada"_s));
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(u"tabla dañada"_s));
    kit::setErrorLogFile({});
}

TEST(ErrorLog, GuardedCommandReportsAndReturnsFalse)
{
    kit::ScriptedResponder answers;
    // guarded returns true when the action returns and false when it throws, and its message names
    // the command given as the first argument.
    EXPECT_TRUE(kit::guarded(u"ok"_s, [] {}));
    EXPECT_FALSE(kit::guarded(u"LIBROS"_s, [] { throw std::logic_error("fallo"); }));
    ASSERT_EQ(answers.requests().size(), 1u);
    EXPECT_TRUE(answers.requests()[0].text.contains(u"LIBROS"_s));
}

TEST(Progress, WorkStartsWhenShownAndCannotBeCancelled)
{
    kit::ProgressDialog dlg(u"UT_YESNO"_s); // any template: the dialog's own behaviour is tested
    bool visibleDuringWork = false;
    bool stillRunningAfterEsc = false;
    // Escape is sent and events are pumped inside the work itself; the dialog must still be shown
    // and running then, and hidden once run has returned true.
    const bool ran = dlg.run([&] {
        visibleDuringWork = dlg.isVisible();
        QTest::keyClick(&dlg, Qt::Key_Escape);
        kit::pumpEvents();
        stillRunningAfterEsc = dlg.isVisible() && dlg.running();
    });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(visibleDuringWork);
    EXPECT_TRUE(stillRunningAfterEsc);
    EXPECT_FALSE(dlg.isVisible());
}

TEST(Progress, MissingTemplateRunsNothing)
{
    kit::ScriptedResponder answers;
    kit::ProgressDialog dlg(u"NO_SUCH_PROGRESS"_s);
    bool ran = false;
    // A template that cannot be loaded makes run return false without calling the work.
    EXPECT_FALSE(dlg.run([&] { ran = true; }));
    EXPECT_FALSE(ran);
}

TEST(WaitMessage, ShownWhileTheActionRunsAndClosedAfterAThrow)
{
    bool shown = false;
    // The action looks, while it runs, for a visible top-level window with the title given to
    // MSGRUN.
    kit::MSGRUN(u"Revisando ficheros relacionados. Espere un momento..."_s, u"Kestrova"_s, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == u"Kestrova"_s)
                shown = true;
    });
    EXPECT_TRUE(shown);
    // The exception must come out of MSGRUN as it was thrown, and afterwards no window with its
    // title is left visible.
    EXPECT_THROW(kit::MSGRUN(u"x"_s, u"Espera"_s, [] { throw std::runtime_error("x"); }), std::runtime_error);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && w->windowTitle() == u"Espera"_s);
}

TEST(FramePump, LetsMessagesThroughAtMostOncePerFrame)
{
    kit::FramePump pump;
    int pumped = 0;
    QElapsedTimer t;
    t.start();
    // pump is called as often as possible for 100 ms; the upper bound 100 / 16 + 1 = 7 allows one
    // pass per 16 ms frame plus one, and the lower bound 3 requires passes to keep coming.
    while (t.elapsed() < 100)
        pumped += pump.pump() ? 1 : 0;
    EXPECT_GE(pumped, 3);
    EXPECT_LE(pumped, 100 / 16 + 1);
}

} // namespace
