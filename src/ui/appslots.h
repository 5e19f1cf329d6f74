// The one place where the collection-window components meet the application
// object: the main window, the program font and the ribbon's height they
// read, and the four members that hold the open collection window
// (`oDlg`, `oGrid`, `oTab`, `oSplit`).
//
// The components never reach for the application object anywhere else. The
// values are the application object's when there is one; without it (the
// components' own tests and tools) the four window members are kept here and
// the kit's main window and program font stand in for `oWndMain` and `oFont`.
// GUI thread only.
#pragma once

#include <QFont>
#include <QPointer>
#include <QWidget>

namespace ui {

class TFsdi;
class TTabs;

namespace appslots {

// `oWndMain`: the main window (nullptr when there is none).
QWidget* mainWindow();
// `oFont`: the program font.
QFont programFont();
// `nBarHeight`: the ribbon's height in pixels (0 without one).
int barHeight();

// The open collection window and its parts; each is nullptr when none is
// open. Setting one to nullptr empties it. Objects are not owned here.
TFsdi* dialog();
void setDialog(TFsdi* dlg);
QWidget* grid();
void setGrid(QWidget* grid);
TTabs* tabs();
void setTabs(TTabs* tabs);
QWidget* splitter();
void setSplitter(QWidget* splitter);

} // namespace appslots
} // namespace ui
