// The application object's members as the components see them (appslots.h).
#include "ui/appslots.h"

#include "platform/kit/dialog.h"
#include "platform/kit/mainwindow.h"
#include "shell/app.h"
#include "ui/tfsdi.h"
#include "ui/ttabs.h"

namespace ui::appslots {

namespace {

// Used when there is no application object (the components' own tests and
// tools): the same four members, kept here.
struct Slots {
    QPointer<QWidget> dlg;
    QPointer<QWidget> grid;
    QPointer<QWidget> tabs;
    QPointer<QWidget> splitter;
};

Slots& local()
{
    static Slots s;
    return s;
}

QPointer<QWidget>& slotDlg() { return OAPP() ? OAPP()->oDlg : local().dlg; }
QPointer<QWidget>& slotGrid() { return OAPP() ? OAPP()->oGrid : local().grid; }
QPointer<QWidget>& slotTab() { return OAPP() ? OAPP()->oTab : local().tabs; }
QPointer<QWidget>& slotSplit() { return OAPP() ? OAPP()->oSplit : local().splitter; }

} // namespace

QWidget* mainWindow()
{
    if (TApplication* app = OAPP(); app && app->oWndMain)
        return app->oWndMain;
    return kit::mainWindow();
}

QFont programFont()
{
    if (TApplication* app = OAPP())
        return app->oFont;
    return kit::TDialog::programFont();
}

int barHeight()
{
    if (TApplication* app = OAPP())
        return app->nBarHeight;
    if (auto* w = qobject_cast<kit::TWindow*>(kit::mainWindow()); w && w->topBar())
        return w->topBar()->height();
    return 0;
}

TFsdi* dialog() { return qobject_cast<TFsdi*>(slotDlg().data()); }
void setDialog(TFsdi* dlg) { slotDlg() = dlg; }
QWidget* grid() { return slotGrid().data(); }
void setGrid(QWidget* grid) { slotGrid() = grid; }
TTabs* tabs() { return qobject_cast<TTabs*>(slotTab().data()); }
void setTabs(TTabs* tabs) { slotTab() = tabs; }
QWidget* splitter() { return slotSplit().data(); }
void setSplitter(QWidget* splitter) { slotSplit() = splitter; }

} // namespace ui::appslots
