// Start-up: the time from the program's entry to the main window shown with
// its first-display checks done.
//
// Workloads:
//   first start   a program folder with nothing in it (settings file, folders
//                 and, once the data layer is built, the tables are created)
//   next start    the same folder again (everything exists)
//   full folder   (with a data folder made by `kgen N FOLDER` as second
//                 argument) a program folder whose settings point at it: the
//                 start-up checks the 41 files, opens every table, loads the
//                 completion lists and closes the tables again
//   new process   (with the data folder) the program started as a process of
//                 its own until its main window takes a key press: process
//                 start, libraries, the application object, the window and
//                 its first-display checks, all of it
// The first three run inside this process (its start is counted once, on
// the first line); each is run several times and the median and the minimum
// are printed. Run on an optimised build:
//   QT_QPA_PLATFORM=offscreen build/bench/bench_startup [runs] [DATAFOLDER]
#include "bench_program.h"

#include "app/modules.h"
#include "platform/kit/errorlog.h"
#include "platform/kit/mainwindow.h"
#include "platform/kit/responder.h"
#include "shell/aget.h"
#include "shell/app.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// Milliseconds since this process was started by the system.
double msSinceProcessStart()
{
    std::ifstream stat("/proc/self/stat");
    std::string field;
    for (int i = 0; i < 22 && stat >> field; ++i) { }
    const double startTicks = std::stod(field);
    timespec boot {};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    const double nowMs = boot.tv_sec * 1e3 + boot.tv_nsec / 1e6;
    return nowMs - startTicks * 1e3 / sysconf(_SC_CLK_TCK);
}

// Milliseconds to the main window shown and painted; `checksMs` gets the
// time until its first-display checks (folders, tables, lists) are done.
double startOnce(const QString& folder, double* checksMs = nullptr, double* processMs = nullptr)
{
    QElapsedTimer t;
    t.start();
    TAGet cache;
    setOAGet(&cache);
    double ms = 0;
    {
        TApplication app(folder);
        setOApp(&app);
        app.Show();
        app.oWndMain->repaint();
        ms = t.nsecsElapsed() / 1e6;
        if (processMs)
            *processMs = msSinceProcessStart();
        while (!app.oWndMain->firstDisplayDone())
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (checksMs)
            *checksMs = t.nsecsElapsed() / 1e6;
        app.oWndMain->setCloseCheck({});
        setOApp(nullptr);
    }
    setOAGet(nullptr);
    return ms;
}

void report(const char* name, std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    std::printf("%-14s runs %2zu  min %7.1f ms  median %7.1f ms  max %7.1f ms\n", name, v.size(), v.front(),
        v[v.size() / 2], v.back());
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    if (argc == 3 && std::string(argv[1]) == "--startup-child") {
        kit::Application child(argc, argv);
        return benchprogram::runStartupChild(QString::fromLocal8Bit(argv[2]));
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    kit::Application qapp(argc, argv);
    registerModules();
    // Answers every box without showing it (a first start shows the version alert).
    kit::ScriptedResponder answers;
#ifndef NDEBUG
    std::printf("WARNING: unoptimised build, figures are not meaningful\n");
#endif
    std::vector<double> first, next, firstChecks, fullChecks;
    {
        QTemporaryDir dir;
        double processMs = 0;
        startOnce(dir.path(), nullptr, &processMs);
        std::printf("process start to main window shown (first start, cold): %.1f ms\n", processMs);
    }
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir dir;
        double checks = 0;
        first.push_back(startOnce(dir.path(), &checks));
        firstChecks.push_back(checks);
        next.push_back(startOnce(dir.path()));
    }
    report("first start", first);
    report("  checks done", firstChecks);
    report("next start", next);
    if (argc > 2) {
        std::vector<double> full;
        const QString data = QDir(QString::fromLocal8Bit(argv[2])).absolutePath() + u'/';
        for (int i = 0; i < runs; ++i) {
            QTemporaryDir dir;
            QFile ini(dir.filePath(QStringLiteral("kestrova.ini")));
            if (!ini.open(QIODevice::WriteOnly))
                return 1;
            ini.write(("[Config]\r\nVersion=7.5\r\nDbf=" + data + "\r\n").toLocal8Bit());
            ini.close();
            double checks = 0;
            full.push_back(startOnce(dir.path(), &checks));
            fullChecks.push_back(checks);
        }
        report("full folder", full);
        report("  checks done", fullChecks);
        std::vector<double> process;
        for (int i = 0; i < runs; ++i) {
            const double usable = benchprogram::startupUsableMs(argv[0], data);
            if (usable < 0)
                return 1;
            process.push_back(usable);
        }
        report("new process", process);
    }
    return 0;
}
