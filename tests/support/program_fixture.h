// The running program over a sample data folder, for the tests that drive
// its windows as a user does: a temporary program folder whose settings
// point at a data folder written by the sample generator, the main window
// shown at 1024 × 768, and message boxes answered by a scripted responder.
#pragma once

#include "datacmd/areas.h"
#include "datacmd/open.h"
#include "kgen/sampledata.h"
#include "platform/kit/ini.h"
#include "platform/kit/mainwindow.h"
#include "platform/kit/responder.h"
#include "qt_support.h"
#include "reports/preview.h"
#include "shell/aget.h"
#include "shell/app.h"
#include "test_support.h"

#include <QCoreApplication>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace testsupport {

class ProgramTest : public ::testing::Test {
protected:
    TempDir dir;
    QString folder = QString::fromStdString(dir.str()) + u'/';
    std::filesystem::path data = dir / "datos";
    QString ini = folder + QStringLiteral("kestrova.ini");
    kit::ScriptedResponder boxes;
    TAGet cache;
    std::unique_ptr<TApplication> app;

    ~ProgramTest() override { closeApp(); }

    // Closes the preview, the open window and the program, and every table;
    // nothing when the program was not started.
    void closeApp()
    {
        if (app) {
            if (reports::PreviewWindow* p = reports::PreviewWindow::current())
                p->close();
            if (app->oDlg)
                app->oDlg->close();
            QCoreApplication::processEvents();
            app->oWndMain->setCloseCheck({});
        }
        setOApp(nullptr);
        app.reset();
        setOAGet(nullptr);
        TAGet::setReader({});
        DBCLOSEALL();
    }

    // A sample data folder of `books` books, and the settings that point at it.
    void makeData(std::uint32_t books)
    {
        ASSERT_TRUE(kgen::writeSampleFolder(data, books).ok());
        kit::PrivateProfile settings(ini);
        settings.write(QStringLiteral("Config"), QStringLiteral("Dbf"), QString::fromStdString(data.string()) + u'/');
        settings.write(QStringLiteral("Config"), QStringLiteral("Version"), QStringLiteral("7.5"));
    }

    // Shows the main window and waits for its first display (folders, tables,
    // completion lists); the boxes it showed are forgotten unless asked for.
    void start(bool forgetBoxes = true)
    {
        setOAGet(&cache);
        app = std::make_unique<TApplication>(folder);
        setOApp(app.get());
        app->oWndMain->resize(1024, 768);
        app->Show();
        ASSERT_TRUE(waitUntil([&] { return app->oWndMain->firstDisplayDone(); }, 30000));
        if (forgetBoxes)
            boxes.clear();
    }
};

} // namespace testsupport
