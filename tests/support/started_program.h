// The program started for real over the folder of its settings, up to its
// first display, for the tests that start it more than once in a row (a
// crash left behind, the next start mending it).
#pragma once

#include "datacmd/areas.h"
#include "platform/kit/mainwindow.h"
#include "platform/kit/ribbonbar.h"
#include "qt_support.h"
#include "shell/aget.h"
#include "shell/app.h"

#include <QString>
#include <memory>

namespace testsupport {

// Up until the object goes; every table is closed then, so that the next
// start opens them afresh.
struct StartedProgram {
    TAGet cache;
    std::unique_ptr<TApplication> app;
    bool ok = false; // the first display was reached

    explicit StartedProgram(const QString& folder)
    {
        setOAGet(&cache);
        app = std::make_unique<TApplication>(folder);
        setOApp(app.get());
        app->Show();
        ok = waitUntil([&] { return app->oWndMain->firstDisplayDone(); }, 30000);
    }
    ~StartedProgram()
    {
        app->oWndMain->setCloseCheck({});
        setOApp(nullptr);
        app.reset();
        setOAGet(nullptr);
        DBCLOSEALL();
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    // The main window's ribbon button of that caption, or null.
    kit::TRibbonButton* button(const QString& caption) const
    {
        for (auto* b : app->oWndMain->findChildren<kit::TRibbonButton*>())
            if (b->text() == caption)
                return b;
        return nullptr;
    }
};

} // namespace testsupport
