// Settings file: start-up with an ordinary kestrova.ini against one that
// holds a huge hand-made line, and the cost of single reads and writes.
//
// Workloads:
//   next start, plain   a program folder after its first start: the main
//                       window shown and its first-display checks done
//   next start, 50 MB   the same with a line of 50 MB added to the file (a
//                       grid layout key of section Browse)
//   GETINI x1000        reads of one key of the 50 MB file
//   SETINI x10          writes of one key of the 50 MB file (each replaces
//                       the whole file, synced)
// Before each start the settings kept in memory are dropped, as in a new
// process, and the file is dated an hour back, as a file of an earlier run.
// The file reads of each workload are printed beside its time. Run on an
// optimised build:
//   QT_QPA_PLATFORM=offscreen build/bench/bench_settings [runs]
#include "app/modules.h"
#include "platform/kit/errorlog.h"
#include "platform/kit/ini.h"
#include "platform/kit/mainwindow.h"
#include "platform/kit/responder.h"
#include "shell/aget.h"
#include "shell/app.h"
#include "shell/settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utime.h>
#include <vector>

namespace {

constexpr qsizetype kHugeLine = 50 * 1024 * 1024;

// Milliseconds to the main window shown with its first-display checks done.
double startOnce(const QString& folder)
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
        while (!app.oWndMain->firstDisplayDone())
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        ms = t.nsecsElapsed() / 1e6;
        app.oWndMain->setCloseCheck({});
        setOApp(nullptr);
    }
    setOAGet(nullptr);
    return ms;
}

void dateBack(const QString& path)
{
    const std::time_t when = std::time(nullptr) - 3600;
    struct utimbuf times {
        when, when
    };
    ::utime(QFile::encodeName(path).constData(), &times);
}

struct Figure {
    std::vector<double> ms;
    std::uint64_t reads = 0;
};

void report(const char* name, Figure f)
{
    std::sort(f.ms.begin(), f.ms.end());
    std::printf("%-20s runs %2zu  min %8.1f ms  median %8.1f ms  file reads per run %.1f\n", name, f.ms.size(),
        f.ms.front(), f.ms[f.ms.size() / 2], double(f.reads) / double(f.ms.size()));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    kit::Application qapp(argc, argv);
    registerModules();
    kit::ScriptedResponder answers; // answers every box without showing it
#ifndef NDEBUG
    std::printf("WARNING: unoptimised build, figures are not meaningful\n");
#endif
    QTemporaryDir plainDir, hugeDir;
    const QString plainIni = plainDir.filePath(QStringLiteral("kestrova.ini"));
    const QString hugeIni = hugeDir.filePath(QStringLiteral("kestrova.ini"));
    startOnce(plainDir.path());
    startOnce(hugeDir.path());
    {
        QFile f(hugeIni);
        if (!f.open(QIODevice::Append))
            return 1;
        f.write("\r\n[Browse]\r\nLiAbm-State=" + QByteArray(kHugeLine, 'x') + "\r\n");
    }
    std::printf("settings file: plain %lld bytes, huge %lld bytes\n", QFile(plainIni).size(), QFile(hugeIni).size());

    Figure plain, huge, reads, writes;
    for (int i = 0; i < runs; ++i) {
        for (auto [ini, folder, figure] :
            { std::tuple { plainIni, plainDir.path(), &plain }, std::tuple { hugeIni, hugeDir.path(), &huge } }) {
            kit::PrivateProfile::TEST_forgetFiles();
            dateBack(ini);
            const std::uint64_t before = kit::PrivateProfile::TEST_fileReads();
            figure->ms.push_back(startOnce(folder));
            figure->reads += kit::PrivateProfile::TEST_fileReads() - before;
        }
        kit::PrivateProfile::TEST_forgetFiles();
        dateBack(hugeIni);
        std::uint64_t before = kit::PrivateProfile::TEST_fileReads();
        QElapsedTimer t;
        t.start();
        for (int k = 0; k < 1000; ++k)
            (void)GETINI(hugeIni, QStringLiteral("Config"), QStringLiteral("CodAut"), true);
        reads.ms.push_back(t.nsecsElapsed() / 1e6);
        reads.reads += kit::PrivateProfile::TEST_fileReads() - before;
        before = kit::PrivateProfile::TEST_fileReads();
        t.restart();
        for (int k = 0; k < 10; ++k)
            SETINI(hugeIni, QStringLiteral("Config"), QStringLiteral("nTop"), k + 1);
        writes.ms.push_back(t.nsecsElapsed() / 1e6);
        writes.reads += kit::PrivateProfile::TEST_fileReads() - before;
    }
    report("next start, plain", plain);
    report("next start, 50 MB", huge);
    report("GETINI x1000, 50 MB", reads);
    report("SETINI x10, 50 MB", writes);
    return 0;
}
