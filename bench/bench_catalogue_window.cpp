// A collection window over large data folders: the time from the ribbon's
// button to the window shown with its first rows painted, switching tabs,
// jumping to the last item, and the process's memory with the window open.
//
// Usage (offscreen, optimised build):
//   bench_catalogue_window [--window NAME] [--shot FILE.png] FOLDER...
// NAME is the window's entry ("LIBROS", the default; "DISCOS", "CANCIONES",
// "VIDEOS", "SOFTWARE", "INTERNET"). Each FOLDER is a data folder made by
// `kgen N FOLDER`. Every folder runs in a process of its own (this program
// starts itself again), so the memory figures of one size never include
// another's.
//
// Workloads, per folder:
//   open       the window's ribbon button pressed, the window made over all
//              the tables, and the whole window painted once (median of 7
//              openings after a first one, which is printed apart)
//   tab        each tab selected in turn and the grid painted: the first
//              visit of each tab apart from a later one
//   last item  Ctrl+End in the grid and the grid painted
//   memory     resident memory with the window open, and the peak
// With --shot, the main window is saved as a picture after the timings; when
// the window shows pictures, the first item of the first tab gets one drawn
// for the purpose.
#include "bench_program.h"

#include "app/modules.h"
#include "collection/catalogue.h"
#include "data/schema.h"
#include "datacmd/areas.h"
#include "datacmd/open.h"
#include "platform/dbf/table.h"
#include "platform/kit/ansi.h"
#include "platform/kit/ini.h"
#include "platform/kit/mainwindow.h"
#include "platform/kit/responder.h"
#include "platform/kit/ribbonbar.h"
#include "shell/aget.h"
#include "shell/app.h"
#include "ui/tvitem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Resident memory now, in MB.
double residentMb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double peakMb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

QString windowName = u"LIBROS"_s;

const catalogue::Catalogue* description() { return catalogue::findCatalogue(windowName); }

// The ribbon button that opens the window: the one showing the window's own
// title bitmap.
kit::TRibbonButton* windowButton(TApplication& app)
{
    const catalogue::Catalogue* desc = description();
    if (!desc)
        return nullptr;
    for (auto* b : app.oWndMain->findChildren<kit::TRibbonButton*>())
        if (b->bitmapName() == desc->titleBitmap)
            return b;
    return nullptr;
}

catalogue::CatalogueWindow* window() { return catalogue::CatalogueWindow::open(windowName); }

// A made-up cover: a cloth binding with a title panel.
QImage drawCover(const QString& title)
{
    QImage img(300, 440, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient cloth(0, 0, 300, 440);
    cloth.setColorAt(0, QColor(0x7A, 0x1F, 0x22));
    cloth.setColorAt(1, QColor(0x45, 0x10, 0x14));
    p.fillRect(img.rect(), cloth);
    p.setPen(QPen(QColor(0xD9, 0xB2, 0x5F), 4));
    p.drawRect(QRectF(18, 18, 264, 404));
    p.fillRect(QRectF(40, 110, 220, 170), QColor(0xF3, 0xE9, 0xD2));
    QFont f(u"DejaVu Serif"_s);
    f.setPixelSize(26);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0x45, 0x10, 0x14));
    p.drawText(QRectF(50, 120, 200, 150), Qt::AlignCenter | Qt::TextWordWrap, title);
    return img;
}

// Gives the item at the top of the first tab's order a picture drawn for
// the shot, when the window shows pictures.
void giveFirstItemAPicture(const QString& dataFolder, const QString& programFolder)
{
    const catalogue::Catalogue* desc = description();
    if (!desc || !desc->picturePane || desc->tabs.empty())
        return;
    data::setDataFolder(data::toPath(dataFolder));
    const data::TableDef* def = data::tableByAlias(desc->alias.toStdString());
    if (!def || !DB_OPEN(QString::fromUtf8(def->file.data(), qsizetype(def->file.size())), desc->alias))
        return;
    dbf::Table& t = *data::workAreas().current();
    (void)t.selectOrder(desc->tabs.front().tag.toStdString());
    (void)t.goTop();
    const std::string_view stored = t.text(desc->titleField.toStdString());
    const QString title = kit::fromAnsi(stored).trimmed();
    const QString path = programFolder + u"portada.png"_s;
    drawCover(title).save(path);
    (void)t.putText(desc->picturePane->pictureField.toStdString(), kit::toAnsi(path));
    (void)t.commit();
    DBCLOSEALL();
    data::setDataFolder({});
}

int runOne(const QString& dataFolder, const QString& shot)
{
    kit::ScriptedResponder boxes; // nothing may stop the run with a question
    registerModules();
    DB_SETUP();
    QTemporaryDir program;
    const QString folder = program.path() + u'/';
    kit::PrivateProfile settings(folder + u"kestrova.ini"_s);
    QString data = dataFolder;
    if (!data.endsWith(u'/'))
        data += u'/';
    settings.write(u"Config"_s, u"Dbf"_s, data);
    settings.write(u"Config"_s, u"Version"_s, u"7.5"_s);
    const catalogue::Catalogue* desc = description();
    if (!desc) {
        std::fprintf(stderr, "no window named %s\n", qPrintable(windowName));
        return 1;
    }
    // Every opening starts on the first item of the first tab.
    settings.write(u"Browse"_s, desc->settingsPrefix + u"Recno"_s, u"1"_s);
    settings.write(u"Browse"_s, desc->settingsPrefix + u"Order"_s, u"1"_s);
    if (!shot.isEmpty())
        giveFirstItemAPicture(data, folder);

    TAGet cache;
    setOAGet(&cache);
    TApplication app(folder);
    setOApp(&app);
    app.oWndMain->resize(1280, 800);
    app.Show();
    QElapsedTimer wait;
    wait.start();
    while (!app.oWndMain->firstDisplayDone() && wait.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    kit::TRibbonButton* button = windowButton(app);
    if (!button) {
        std::fprintf(stderr, "no ribbon button for %s\n", qPrintable(windowName));
        return 1;
    }
    const double baseMb = residentMb();

    auto openOnce = [&] {
        QElapsedTimer t;
        t.start();
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
        if (!window())
            return -1.0;
        (void)window()->container()->grab();
        return static_cast<double>(t.nsecsElapsed()) / 1e6;
    };
    auto closeWindow = [&] {
        if (window())
            window()->container()->End();
        QApplication::processEvents();
    };

    const double first = openOnce();
    const double openMb = residentMb();
    std::vector<double> opens;
    for (int i = 0; i < 7; ++i) {
        closeWindow();
        opens.push_back(openOnce());
    }
    if (!window()) {
        std::fprintf(stderr, "the window did not open: %s\n", qPrintable(boxes.texts().join(u" | "_s)));
        return 1;
    }
    const qint64 items = window()->grid()->keyCount();
    const int tabCount = static_cast<int>(desc->tabs.size());

    // The first visit of a tab reads what a later one finds kept: apart.
    std::vector<double> tabs[2];
    ui::TTabs* strip = window()->tabs();
    for (int round = 0; round < 2; ++round)
        for (int tab = 2; tab <= tabCount + 1; ++tab) {
            const int n = tab > tabCount ? 1 : tab;
            QElapsedTimer t;
            t.start();
            QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(strip->tabX(n) + 10, 8));
            (void)window()->grid()->grab();
            // The window opens on tab 1: going back to it is no first visit.
            tabs[round == 0 && n != 1 ? 0 : 1].push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        }

    std::vector<double> lasts;
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(window()->grid()->view(), Qt::Key_Home, Qt::ControlModifier);
        QElapsedTimer t;
        t.start();
        QTest::keyClick(window()->grid()->view(), Qt::Key_End, Qt::ControlModifier);
        (void)window()->grid()->grab();
        lasts.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    const double withWindowMb = residentMb();

    std::printf(
        "-- %s: %lld items (%s)\n", qPrintable(windowName), static_cast<long long>(items), qPrintable(dataFolder));
    std::printf("open, first          %8.1f ms\n", first);
    std::printf("open, median of 7    %8.1f ms\n", benchprogram::median(opens));
    for (int round = 0; round < 2; ++round)
        if (!tabs[round].empty())
            std::printf("tab, %s visit, median %6.1f ms  (max %.1f ms, %zu switches)\n", round == 0 ? "first" : "later",
                benchprogram::median(tabs[round]), *std::max_element(tabs[round].begin(), tabs[round].end()),
                tabs[round].size());
    std::printf("jump to last item    %8.1f ms  (median of %zu)\n", benchprogram::median(lasts), lasts.size());
    std::printf("memory               %8.1f MB resident before opening, %.1f MB after the first opening, "
                "%.1f MB after the runs; peak %.1f MB\n",
        baseMb, openMb, withWindowMb, peakMb());

    if (!shot.isEmpty()) {
        QTest::keyClick(window()->grid()->view(), Qt::Key_Home, Qt::ControlModifier);
        QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(strip->tabX(1) + 10, 8));
        QApplication::processEvents();
        if (ui::TVMenu* menu = window()->menu(); menu && menu->itemCount() >= 2) {
            ui::TVItem* item = menu->item(2);
            QTest::mouseMove(menu, QPoint(menu->width() / 2, item->nTop() + item->nHeight() / 2));
        }
        QApplication::processEvents();
        if (!benchprogram::saveShot(app.oWndMain, shot))
            return 1;
    }
    closeWindow();
    app.oWndMain->setCloseCheck({});
    setOApp(nullptr);
    setOAGet(nullptr);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string window = "LIBROS";
    return benchprogram::runFolders(argc, argv, "bench_catalogue_window [--window NAME] [--shot FILE.png] FOLDER...",
        { { "--window", &window } }, [&](const QString& folder, const QString& shot) {
            windowName = QString::fromStdString(window).toUpper();
            return runOne(folder, shot);
        });
}
