// The file dialog of the internet window's import, as the system shows it:
// it opens over the window's grid and leaves the side menus whole in sight.
#include "internet_support.h"
#include "ui/tvmenu.h"

#include <QFileDialog>
#include <QScreen>
#include <algorithm>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QRect globalRect(const QWidget* w) { return { w->mapToGlobal(QPoint(0, 0)), w->size() }; }

class InternetImportDialog : public internettest::InternetTest {
protected:
    ~InternetImportDialog() override { closeApp(); }
};

TEST_F(InternetImportDialog, OpensOverTheGridWithTheSideMenusWhole)
{
    ASSERT_NO_FATAL_FAILURE(startOnInternet(20));
    // The main window at 1024 x 768, the smallest screen the program
    // supports, or as much of it as the tests' screen holds.
    const QRect screen = app->oWndMain->screen()->availableGeometry();
    app->oWndMain->move(screen.topLeft());
    app->oWndMain->resize(std::min(1024, screen.width()), std::min(768, screen.height()));
    QCoreApplication::processEvents();
    catalogue::CatalogueWindow* w = inWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->secondPane(), nullptr);
    const QRect menu = globalRect(w->menu());
    const QRect pane = globalRect(w->secondPane());
    const QRect grid = globalRect(w->grid());
    ASSERT_GT(grid.left(), menu.right());

    QRect dialog; // with the window system's frame
    QRect inside; // the dialog's own area
    QRect menuWhileOpen;
    QRect paneWhileOpen;
    bool seen = false;
    testsupport::driveModal([&] { clickMenuItem(w->secondPane(), u"Importar desde archivo .KVR"_s); },
        [&](QDialog* dlg) {
            seen = qobject_cast<QFileDialog*>(dlg) != nullptr;
            // Its headings fitted (a pass of its own) before it is measured.
            QCoreApplication::processEvents();
            dialog = dlg->frameGeometry();
            inside = dlg->geometry();
            menuWhileOpen = globalRect(w->menu());
            paneWhileOpen = globalRect(w->secondPane());
            dlg->reject();
        });
    ASSERT_TRUE(seen);
    EXPECT_EQ(menuWhileOpen, menu);
    EXPECT_EQ(paneWhileOpen, pane);
    EXPECT_FALSE(dialog.intersects(menu)) << dialog.left() << " " << menu.right();
    EXPECT_FALSE(dialog.intersects(pane)) << dialog.left() << " " << pane.right();
    // Over the grid, on the screen (the window system may shift it a few
    // pixels once it is shown).
    EXPECT_TRUE(screen.contains(inside));
    EXPECT_TRUE(grid.contains(inside.center()))
        << "dialog " << inside.left() << "," << inside.top() << " " << inside.width() << "x" << inside.height()
        << " grid " << grid.left() << "," << grid.top() << " " << grid.width() << "x" << grid.height();
}

} // namespace
