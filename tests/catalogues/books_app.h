// The running program over a sample data folder, for the tests that drive
// the books window as a user does: the settings point at a folder written by
// the sample generator, the main window is shown at 1024 × 768 and the ribbon's
// books button opens the window. Message boxes go to a scripted responder.
#pragma once

#include "catalogues/catalogue.h"
#include "catalogues/collections.h"
#include "datacmd/areas.h"
#include "datacmd/entries.h"
#include "datacmd/open.h"
#include "kgen/sampledata.h"
#include "platform/dbf/table.h"
#include "platform/kit/ini.h"
#include "platform/kit/mainwindow.h"
#include "platform/kit/responder.h"
#include "platform/kit/ribbonbar.h"
#include "qt_support.h"
#include "reports/preview.h"
#include "shell/aget.h"
#include "shell/app.h"
#include "test_support.h"
#include "ui/tvitem.h"
#include "ui/tvmenu.h"

#include <QCoreApplication>
#include <QTest>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace bookstest {

class BooksAppTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    QString folder = QString::fromStdString(dir.str()) + u'/';
    std::filesystem::path data = dir / "datos";
    QString ini = folder + QStringLiteral("kestrova.ini");
    kit::ScriptedResponder boxes;
    TAGet cache;
    std::unique_ptr<TApplication> app;

    BooksAppTest()
    {
        registerDataLayer();
        registerCollections();
        DB_SETUP();
    }

    ~BooksAppTest() override { closeApp(); }

    // Closes the preview, the collection window and the program, and every
    // table; nothing when the program was not started.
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
    // completion lists); the boxes it showed are forgotten.
    void start()
    {
        setOAGet(&cache);
        app = std::make_unique<TApplication>(folder);
        setOApp(app.get());
        app->oWndMain->resize(1024, 768);
        app->Show();
        ASSERT_TRUE(testsupport::waitUntil([&] { return app->oWndMain->firstDisplayDone(); }, 30000));
        boxes.clear();
    }

    // The ribbon's books button.
    void pressBooksButton() { pressRibbonButton(QStringLiteral("Libros")); }

    // The ribbon's button of that caption.
    void pressRibbonButton(const QString& caption)
    {
        kit::TRibbonButton* button = nullptr;
        for (auto* b : app->oWndMain->findChildren<kit::TRibbonButton*>())
            if (b->text() == caption)
                button = b;
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    // makeData, start and `press`, with the window of list `name` open at
    // the end.
    void startOn(std::uint32_t books, const std::function<void()>& press, const QString& name)
    {
        ASSERT_NO_FATAL_FAILURE(makeData(books));
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(press());
        ASSERT_NE(catalogue::CatalogueWindow::open(name), nullptr);
        boxes.clear();
    }

    // makeData, start and pressBooksButton, with the window open at the end.
    void startOnBooks(std::uint32_t books)
    {
        startOn(
            books, [this] { pressBooksButton(); }, QStringLiteral("LIBROS"));
    }

    catalogue::CatalogueWindow* window() const { return catalogue::CatalogueWindow::open(QStringLiteral("LIBROS")); }
    dbf::Table& books() const { return *data::workAreas().find("LI"); }

    // Clicks the side menu's item of that caption.
    void clickItem(const QString& caption) { clickMenuItem(window()->menu(), caption); }

    // Clicks the item of that caption of any side menu.
    static void clickMenuItem(ui::TVMenu* menu, const QString& caption)
    {
        ASSERT_NE(menu, nullptr);
        for (int n = 1; n <= menu->itemCount(); ++n) {
            ui::TVItem* item = menu->item(n);
            if (item->cCaption == caption) {
                QTest::mouseClick(
                    menu, Qt::LeftButton, {}, QPoint(menu->width() / 2, item->nTop() + item->nHeight() / 2));
                QCoreApplication::processEvents();
                return;
            }
        }
        FAIL() << "no item " << caption.toStdString();
    }
};

} // namespace bookstest
