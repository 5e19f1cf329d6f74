// The running program for the benches that drive a window as a user does:
// the settings of a temporary program folder point at a data folder made by
// kgen, the main window is shown at 1280 × 800 and waited for until its first
// display is done, and message boxes go to a scripted responder. Also the
// figures' median and the line that prints a workload's runs.
#pragma once

#include "app/modules.h"
#include "datacmd/areas.h"
#include "platform/kit/ini.h"
#include "platform/kit/mainwindow.h"
#include "platform/kit/responder.h"
#include "platform/kit/ribbonbar.h"
#include "shell/aget.h"
#include "shell/app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace benchprogram {

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

inline double ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

// One workload's line: its first run apart, the median of the others.
inline void report(const char* name, const std::vector<double>& runs)
{
    std::vector<double> rest(runs.begin() + 1, runs.end());
    std::printf("  %-10s first %8.2f ms   median %8.2f ms\n", name, runs.front(), median(rest));
}

// Saves a picture of `window` as `file` and prints where; false (said on
// stderr) when it cannot be written.
inline bool saveShot(QWidget* window, const QString& file)
{
    const QImage picture = window->grab().toImage();
    if (!picture.save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("picture              %s (%d x %d)\n", qPrintable(file), picture.width(), picture.height());
    return true;
}

// Runs this bench again for each folder, in a process of its own, so the
// memory figures of one folder never include another's: `self` --one
// `options` FOLDER, with --shot FILE for the first folder only. Returns the
// exit code: 0 when every run succeeded.
inline int runEachFolderApart(
    const char* self, const std::vector<std::string>& folders, const std::string& shot, const std::string& options = {})
{
    int failures = 0;
    for (size_t i = 0; i < folders.size(); ++i) {
        std::string command = std::string("'").append(self).append("' --one ").append(options);
        command.append(" '").append(folders[i]).append("'");
        if (i == 0 && !shot.empty())
            command += " --shot '" + shot + "'";
        failures += std::system(command.c_str()) != 0;
    }
    return failures == 0 ? 0 : 1;
}

// The whole command line of a bench that runs each folder apart: FOLDER...
// with --shot FILE.png and the bench's own options that take a value
// (`options`: name and where the value goes). The parent starts a child
// per folder (runEachFolderApart); the child (--one) runs `runOne` over its
// folder on the offscreen platform.
inline int runFolders(int argc, char** argv, const char* usage,
    const std::vector<std::pair<std::string, std::string*>>& options,
    const std::function<int(const QString& folder, const QString& shot)>& runOne)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::vector<std::string> folders;
    std::string shot;
    bool child = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto own = std::find_if(options.begin(), options.end(), [&](const auto& o) { return o.first == a; });
        if (a == "--shot" && i + 1 < argc)
            shot = argv[++i];
        else if (own != options.end() && i + 1 < argc)
            *own->second = argv[++i];
        else if (a == "--one")
            child = true;
        else
            folders.push_back(a);
    }
    if (folders.empty()) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return 2;
    }
    if (child) {
        QApplication app(argc, argv);
        return runOne(QString::fromStdString(folders.front()), QString::fromStdString(shot));
    }
    std::string passed;
    for (const auto& [name, value] : options)
        passed += name + " '" + *value + "' ";
    return runEachFolderApart(argv[0], folders, shot, passed);
}

// The program over `dataFolder`, shown; its first display is waited for at
// most `waitMs` milliseconds. A folder that does not exist ends the bench.
class Program {
public:
    Program(const QString& dataFolder, qint64 waitMs)
    {
        // The program would make a missing folder its data folder and fill
        // it with empty tables ("--help" became one).
        if (!QFileInfo(dataFolder).isDir()) {
            std::fprintf(stderr, "%s: no such folder; make one with kgen N FOLDER\n", qPrintable(dataFolder));
            std::exit(2);
        }
        registerModules();
        DB_SETUP();
        const QString folder = program_.path() + u'/';
        kit::PrivateProfile settings(folder + QStringLiteral("kestrova.ini"));
        QString data = dataFolder;
        if (!data.endsWith(u'/'))
            data += u'/';
        settings.write(QStringLiteral("Config"), QStringLiteral("Dbf"), data);
        settings.write(QStringLiteral("Config"), QStringLiteral("Version"), QStringLiteral("7.5"));
        setOAGet(&cache_);
        app_ = std::make_unique<TApplication>(folder);
        setOApp(app_.get());
        app_->oWndMain->resize(1280, 800);
        app_->Show();
        QElapsedTimer wait;
        wait.start();
        while (!app_->oWndMain->firstDisplayDone() && wait.elapsed() < waitMs)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        // A figure taken over a window still starting measures something
        // else: say so where the figures are read.
        if (!app_->oWndMain->firstDisplayDone())
            std::fprintf(stderr, "the first display was still running after %lld ms; the figures are not valid\n",
                static_cast<long long>(waitMs));
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    TApplication& app() { return *app_; }
    kit::ScriptedResponder& boxes() { return boxes_; }

    // Clicks every ribbon button of that caption.
    void pressRibbonButton(const QString& caption)
    {
        for (auto* b : app_->oWndMain->findChildren<kit::TRibbonButton*>())
            if (b->text() == caption)
                QTest::mouseClick(b, Qt::LeftButton);
        QApplication::processEvents();
    }

private:
    kit::ScriptedResponder boxes_; // questions are answered from the script
    QTemporaryDir program_;
    TAGet cache_;
    std::unique_ptr<TApplication> app_;
};

// A start-up in a process of its own, as the user starts the program: this
// bench again with --startup-child FOLDER, which makes the program as MAIN
// does over a temporary program folder whose settings name FOLDER and says
// "usable" on its output once the main window, shown with its first-display
// checks done, has taken a key press. Milliseconds from the process start
// to that line; -1 when it never came.
inline double startupUsableMs(const char* self, const QString& folder, qint64 waitMs = 600000)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    child.start(QString::fromLocal8Bit(self), { QStringLiteral("--startup-child"), folder });
    double usable = -1;
    QByteArray said;
    while (usable < 0 && child.waitForReadyRead(static_cast<int>(waitMs))) {
        said += child.readAllStandardOutput();
        if (said.contains("usable"))
            usable = ms(t);
    }
    if (usable < 0)
        std::fprintf(stderr, "the start-up never became usable within %lld ms\n", static_cast<long long>(waitMs));
    child.waitForFinished(static_cast<int>(waitMs));
    return usable;
}

// The child of startupUsableMs (see there); returns its exit code.
inline int runStartupChild(const QString& folder, qint64 waitMs = 600000)
{
    Program program(folder, waitMs);
    if (!program.app().oWndMain->firstDisplayDone())
        return 1;
    bool pressed = false;
    QWidget* main = program.app().oWndMain;
    QTimer::singleShot(0, main, [&] { pressed = true; });
    QTest::keyClick(main, Qt::Key_Shift);
    QElapsedTimer wait;
    wait.start();
    while (!pressed && wait.elapsed() < waitMs)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    std::printf("usable\n");
    std::fflush(stdout);
    return pressed ? 0 : 1;
}

} // namespace benchprogram
