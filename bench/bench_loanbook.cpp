// The loan book window over large data folders: the time from the ribbon's
// "Préstamos" button to the window shown with its first rows painted, for
// each of the four kinds, and the time of one return (the question answered
// yes, the item cleared and the entry deleted, both committed).
//
// Usage (offscreen, optimised build):
//   bench_loanbook [--shot FILE.png] FOLDER...
// Each FOLDER is a data folder made by `kgen N FOLDER`; every folder runs in
// a process of its own (this program starts itself again). The folder is
// changed: the returns clear the loans of a few items.
//
// Workloads, per folder:
//   open       the books' loan book opened from ribbon tab 1 and painted
//              (median of 7 openings after a first one, printed apart)
//   kinds      the discs', videos' and software loan books likewise, once each
//              (the ribbon's tab is chosen before the clock starts)
//   return     Enter on the first entry, answered yes, and the grid painted
//              (median of 5)
// With --shot, the main window is saved as a picture after the returns.
#include "bench_program.h"
#include "collection/catalogue.h"
#include "datacmd/areas.h"
#include "platform/kit/ini.h"
#include "platform/kit/mainwindow.h"
#include "platform/kit/responder.h"
#include "platform/kit/ribbonbar.h"
#include "shell/aget.h"
#include "shell/app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

using benchprogram::median;

catalogue::CatalogueWindow* window()
{
    catalogue::CatalogueWindow* w = catalogue::CatalogueWindow::open();
    return w && w->description().name == u"NOTAS"_s ? w : nullptr;
}

// The "Préstamos" button of ribbon tab `tab`, the tab selected.
kit::TRibbonButton* loansButton(TApplication& app, int tab)
{
    auto* ribbon = app.oWndMain->findChild<kit::TRibbonBar*>();
    if (!ribbon)
        return nullptr;
    QTest::mouseClick(ribbon, Qt::LeftButton, {}, ribbon->tabRect(tab).center());
    QApplication::processEvents();
    for (kit::TRibbonGroup* group : ribbon->groups(tab))
        for (kit::TRibbonButton* b : group->buttons())
            if (b->text() == u"Préstamos"_s)
                return b;
    return nullptr;
}

int runOne(const QString& dataFolder, const QString& shot)
{
    benchprogram::Program program(dataFolder, 120000);
    TApplication& app = program.app();
    kit::ScriptedResponder& boxes = program.boxes();

    auto openOnce = [&](int tab) {
        kit::TRibbonButton* button = loansButton(app, tab);
        if (!button)
            return -1.0;
        QElapsedTimer t;
        t.start();
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
        if (!window())
            return -1.0;
        (void)window()->container()->grab();
        return static_cast<double>(t.nsecsElapsed()) / 1e6;
    };
    auto closeWindow = [&] {
        if (window())
            window()->container()->End();
        QApplication::processEvents();
    };

    const double first = openOnce(1);
    std::vector<double> opens;
    for (int i = 0; i < 7; ++i) {
        closeWindow();
        opens.push_back(openOnce(1));
    }
    std::vector<double> kinds;
    for (int tab = 2; tab <= 4; ++tab) {
        closeWindow();
        kinds.push_back(openOnce(tab));
    }
    closeWindow();
    (void)openOnce(1);
    if (!window()) {
        std::fprintf(stderr, "the window did not open: %s\n", qPrintable(boxes.texts().join(u" | "_s)));
        return 1;
    }
    const qint64 entries = window()->grid()->keyCount();

    std::vector<double> returns;
    for (int i = 0; i < 5 && window()->grid()->keyCount() > 1; ++i) {
        QTest::keyClick(window()->grid()->view(), Qt::Key_Home, Qt::ControlModifier);
        boxes.pushAnswer(true);
        QElapsedTimer t;
        t.start();
        QTest::keyClick(window()->grid()->view(), Qt::Key_Return);
        (void)window()->grid()->grab();
        returns.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }

    std::printf("-- %lld lent books (%s)\n", static_cast<long long>(entries), qPrintable(dataFolder));
    std::printf("open, first          %8.1f ms\n", first);
    std::printf("open, median of 7    %8.1f ms\n", median(opens));
    std::printf("open discs, videos, software  %.1f / %.1f / %.1f ms\n", kinds[0], kinds[1], kinds[2]);
    std::printf("return, median       %8.1f ms  (%zu returns, %lld entries left)\n", median(returns), returns.size(),
        static_cast<long long>(window()->grid()->keyCount()));

    if (!shot.isEmpty()) {
        QTest::keyClick(window()->grid()->view(), Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(window()->grid()->view(), Qt::Key_Down);
        QTest::keyClick(window()->grid()->view(), Qt::Key_Down);
        QApplication::processEvents();
        if (!benchprogram::saveShot(app.oWndMain, shot))
            return 1;
    }
    closeWindow();
    app.oWndMain->setCloseCheck({});
    setOApp(nullptr);
    setOAGet(nullptr);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return benchprogram::runFolders(argc, argv, "bench_loanbook [--shot FILE.png] FOLDER...", {}, runOne);
}
