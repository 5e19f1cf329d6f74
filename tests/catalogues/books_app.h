// The running program over a sample data folder, for the tests that drive
// the books window as a user does: the settings point at a folder written by
// the sample generator, the main window is shown at 1024 × 768 and the ribbon's
// books button opens the window. Message boxes go to a scripted responder.
#pragma once

#include "catalogues/collections.h"
#include "collection/catalogue.h"
#include "datacmd/areas.h"
#include "datacmd/entries.h"
#include "datacmd/open.h"
#include "kgen/sampledata.h"
#include "platform/dbf/table.h"
#include "platform/kit/ini.h"
#include "platform/kit/mainwindow.h"
#include "platform/kit/responder.h"
#include "platform/kit/ribbonbar.h"
#include "program_fixture.h"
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

class BooksAppTest : public testsupport::ProgramTest {
protected:
    BooksAppTest()
    {
        registerDataLayer();
        registerCollections();
        DB_SETUP();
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
