// The program's one application object (`TApplication`), the completion-list
// cache's owner routine `MAIN`, and the accessors every module uses to reach
// the shared state (`OAPP`, `OAGET`).
//
// The object reads the folders and code options from the settings file,
// builds the main window with its message bar and ribbon, restores the
// window's placement, checks the data folder and files when the window is
// first displayed, and stores the placement when the program closes.
#pragma once

#include <QFont>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace kit {
class TWindow;
}
class TMsgBar;
class TMsgItem;
class TAGet;

class TApplication {
public:
    // `New`: builds the object and its main window (not yet shown).
    // `programFolder` is where the settings file and the default folders
    // live; empty selects the program folder of the running executable.
    explicit TApplication(const QString& programFolder = {});
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Restores the placement, shows the main window and runs its event loop
    // until the window is closed.
    void Activate();
    // Shows the main window with its start-up hooks, without running the
    // loop (the event loop's owner runs it; tests drive it).
    void Show();

    void BuildRibbon();
    void End();
    TApplication& CheckDirs();
    TApplication* CheckFiles();
    bool ExitFromX();
    void ExitFromBtn();
    void ExitFromSource();

    // True once ExitFromSource or a successful close has ended the program.
    bool exiting() const { return exiting_; }

    static QString productTitle() { return QStringLiteral("Kestrova 7.5"); }

    // The shared state that every module reads and sets.
    QString cAppName;
    QString cVersion;
    QString cMsgBar;
    QString cIniFile;
    QString cTipFile;
    QString cExePath;
    QString cDbfPath;
    QString cZipPath;
    QString cXMLPath;
    QString cKvrPath;
    QString cPdfPath;
    bool lCodAut = true;
    bool lCodOblig = false;
    bool lCodZero = false;
    int nBarHeight = 0;
    kit::TWindow* oWndMain = nullptr;
    QObject* oImgList = nullptr; // set only by the button-bar builder
    QPointer<QWidget> oRebar; // the ribbon; its "selectedTab" property is the tab (1-based)
    QObject* oToolbar = nullptr; // set only by the button-bar builder
    QFont oFont;
    QIcon oIcon;
    TMsgItem* oMsgItem3 = nullptr;
    QPointer<QWidget> oDlg; // the open collection window
    QPointer<QWidget> oGrid;
    QPointer<QWidget> oTab;
    QPointer<QWidget> oSplit;
    int nEdit = 0;
    QString cLanguage;
    bool lRibbon = true;
    QString cHelpFile;

    TMsgBar* msgBar() const { return msgBar_; }
    // The product site's address (the message bar's web item, the ribbon's
    // "Web" button).
    QString webAddress() const;

private:
    TMsgBar* msgBar_ = nullptr;
    bool exiting_ = false;
    // What the first display says before anything else (a settings file that
    // could not be read); empty when there is nothing to say.
    QString startNotice_;
};

// The application object and the completion-list cache (`oApp`, `oAGet`);
// null before MAIN makes them and after it ends.
TApplication* OAPP();
TAGet* OAGET();
void setOApp(TApplication* app);
void setOAGet(TAGet* cache);

// Program entry: sets up the engine and date handling, makes the cache and
// the application object, runs the event loop. Returns the exit code.
int MAIN(int argc, char** argv);

// When the system ends the program (a log-out, a shutdown, `kill`), every
// table is closed first, so their indexes are left marked sound and the
// next start needs no re-index; then the process ends as the signal says.
// MAIN installs it once its application object exists.
// No box is shown then: what would have been said (a table that could not be
// closed, the disk full) goes to the error log and to a note beside it, and
// the program ends all the same; the next start tells it (lastEndingNotice).
void closeTablesOnTermination();

// The note of an end at the system's request that could not write
// everything ("cierre-fallido.txt" beside the error log).
QString endingNoteFile();
// What the next start tells of that note, read once (the note then goes);
// empty when there is none.
QString lastEndingNotice();

// Fits the open collection window into the main window.
void RESIZEWNDMAIN();

// Restores / stores the main window's placement from / into a settings file.
void GETWINCOORS(QWidget* window, const QString& iniFile);
bool SETWINCOORS(QWidget* window, const QString& iniFile);

// The system's default GUI font: its face and its height.
QString GETDEFAULTFONTNAME();
int GETDEFAULTFONTHEIGHT();
