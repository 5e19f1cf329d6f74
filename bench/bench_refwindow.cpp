// The reference lists' windows over a large data folder: the writers'
// window opened as its ribbon button does, and the search's scan over the
// writers list.
//
// Usage (offscreen, optimised build):
//   bench_refwindow [--shot FILE.png] FOLDER
// FOLDER is a data folder made by `kgen N FOLDER` (the figures in the README
// of the lists are for kgen 1000000).
//
// Workloads:
//   open       the writers' window made over all eighteen tables and painted
//              once (median of 7 openings after a first one, printed apart)
//   scan       the search's scan (AUWILDSEEK) of the writers for a text that
//              most names contain ("a") and for one that none does (median
//              of 7 each); the rows found are counted, so a change of speed
//              cannot silently change the answer
//   other      every other list and kind opened once, the slowest printed
// With --shot, the main window with the writers' window is saved as a
// picture after the timings.
#include "app/modules.h"
#include "collection/catalogue.h"
#include "datacmd/areas.h"
#include "platform/kit/ini.h"
#include "platform/kit/mainwindow.h"
#include "platform/kit/responder.h"
#include "reference/listsearch.h"
#include "reference/listwindows.h"
#include "shell/aget.h"
#include "shell/app.h"
#include "shell/entrypoints.h"
#include "ui/tvitem.h"
#include "ui/tvmenu.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double msSince(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

catalogue::CatalogueWindow* window() { return catalogue::CatalogueWindow::open(); }

void closeWindow()
{
    if (window())
        window()->container()->End();
    QApplication::processEvents();
}

// Opens a list's window as its ribbon button does and paints it; -1 when
// it did not open.
double openOnce(const QString& module, QChar kind)
{
    QElapsedTimer t;
    t.start();
    callEntry(module, { kind.isNull() ? QString() : QString(kind) });
    QApplication::processEvents();
    if (!window())
        return -1.0;
    (void)window()->container()->grab();
    return msSince(t);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    QString shot, dataFolder;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == u"--shot" && i + 1 < argc)
            shot = QString::fromLocal8Bit(argv[++i]);
        else
            dataFolder = a;
    }
    if (dataFolder.isEmpty()) {
        std::fprintf(stderr, "usage: bench_refwindow [--shot FILE.png] FOLDER\n");
        return 2;
    }
#ifndef NDEBUG
    std::printf("WARNING: an unoptimised build; the figures mean little\n");
#endif

    kit::ScriptedResponder boxes; // nothing may stop the run with a question
    registerModules();
    DB_SETUP();
    QTemporaryDir program;
    const QString folder = program.path() + u'/';
    kit::PrivateProfile settings(folder + u"kestrova.ini"_s);
    if (!dataFolder.endsWith(u'/'))
        dataFolder += u'/';
    settings.write(u"Config"_s, u"Dbf"_s, dataFolder);
    settings.write(u"Config"_s, u"Version"_s, u"7.5"_s);

    TAGet cache;
    setOAGet(&cache);
    TApplication app(folder);
    setOApp(&app);
    app.oWndMain->resize(1280, 800);
    app.Show();
    QElapsedTimer wait;
    wait.start();
    while (!app.oWndMain->firstDisplayDone() && wait.elapsed() < 300000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);

    const double first = openOnce(u"AUTORES"_s, u'E');
    std::vector<double> opens;
    for (int i = 0; i < 7; ++i) {
        closeWindow();
        opens.push_back(openOnce(u"AUTORES"_s, u'E'));
    }
    if (!window()) {
        std::fprintf(stderr, "the window did not open: %s\n", qPrintable(boxes.texts().join(u" | "_s)));
        return 1;
    }
    const qint64 writers = window()->grid()->keyCount();

    const reference::ListWindow& list = *reference::findListWindow(u"AU"_s, QChar(u'E'));
    struct Scan {
        QString text;
        std::vector<double> times;
        qsizetype found = 0;
    };
    Scan scans[] = { { u"a"_s, {}, 0 }, { u"zqxzqx"_s, {}, 0 } };
    for (Scan& s : scans)
        for (int i = 0; i < 7; ++i) {
            QElapsedTimer t;
            t.start();
            s.found = reference::WILDSEEK(list, s.text).size();
            s.times.push_back(msSince(t));
        }

    std::printf("-- %s\n", qPrintable(dataFolder));
    std::printf("writers                 %8lld\n", static_cast<long long>(writers));
    std::printf("open writers, first     %8.1f ms\n", first);
    std::printf("open writers, median    %8.1f ms  (of 7; target < 100 ms)\n", median(opens));
    for (const Scan& s : scans)
        std::printf("scan \"%s\", median %*s%8.1f ms  (of 7, %lld rows; target < 100 ms)\n", qPrintable(s.text),
            static_cast<int>(12 - s.text.size()), "", median(s.times), static_cast<long long>(s.found));

    if (!shot.isEmpty()) {
        if (ui::TVMenu* menu = window()->menu(); menu && menu->itemCount() >= 2) {
            ui::TVItem* item = menu->item(2);
            QTest::mouseMove(menu, QPoint(menu->width() / 2, item->nTop() + item->nHeight() / 2));
        }
        QTest::keyClick(window()->grid()->view(), Qt::Key_Down);
        QTest::keyClick(window()->grid()->view(), Qt::Key_Down);
        QApplication::processEvents();
        const QImage picture = app.oWndMain->grab().toImage();
        if (!picture.save(shot)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(shot));
            return 1;
        }
        std::printf("picture                 %s (%d x %d)\n", qPrintable(shot), picture.width(), picture.height());
    }

    // Every other list and kind, once each.
    double slowest = 0;
    QString slowestName;
    QStringList unopened;
    for (const reference::ListWindow& w : reference::listWindows()) {
        closeWindow();
        const double ms = openOnce(w.list->module, w.list->kind);
        const QString name = (w.list->module + u' ' + w.kindText()).trimmed();
        if (ms < 0)
            unopened << name;
        if (ms > slowest) {
            slowest = ms;
            slowestName = name;
        }
    }
    std::printf("slowest other window    %8.1f ms  (%s, opened once)\n", slowest, qPrintable(slowestName));
    if (!unopened.isEmpty())
        std::printf("did not open            %s\n", qPrintable(unopened.join(u", "_s)));

    closeWindow();
    app.oWndMain->setCloseCheck({});
    setOApp(nullptr);
    setOAGet(nullptr);
    return 0;
}
