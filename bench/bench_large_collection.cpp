// A large collection driven as a user drives it: the program started in a
// process of its own, the books window opened from the ribbon, a search of
// the title tab typed into its dialog, the default books list printed to a
// PDF file through the report dialog and the preview, the first visit of
// every order tab, and Utilidades → Reindexar with its integrity pass.
//
// Usage (offscreen, optimised build):
//   bench_large_collection FOLDER [FIGURE...]
// FIGURE is one of startup, tabs, search, print, reindex, import (all of them
// but import, in this order, when none is named).
// FOLDER is a data folder made by `kgen N FOLDER`; the re-index rewrites its
// indexes. One line per figure, milliseconds unless named:
//   search_many_ms N       "Buscar" on the title tab, "EL" typed, from the
//                          dialog's Enter to the results list painted
//   search_close_ms N      from the results' "&Cancelar" back to the window
//   search_rows N          the rows of the results list
//   search_peak_rss_mb N   the peak resident memory of the process that searched
//   search_peak_anon_mb N  the peak of its own memory (RssAnon), and
//   search_peak_file_mb N  of the pages of files it maps (RssFile), both
//                          sampled from the window's opening to the results
//                          closed
//   print_pdf_ms N         "Imprimir", the report dialog's "&Previsualizar",
//                          the preview's "Generar PDF", until the file exists
//   print_pages N          the pages of that list (and of its PDF)
//   print_peak_rss_mb N    the peak resident memory of the process that printed
//   print_peak_anon_mb N   the peak of its own memory (RssAnon, sampled while
//                          it prints): the resident memory above also counts
//                          the pages of the table files read through their
//                          mapping, which the system takes back at will
//   print_peak_file_mb N   the peak of those pages and of the program's and
//                          its libraries' (RssFile, sampled as above)
//   startup_usable_ms N    a new process until its main window takes input
//                          (median of 5 starts)
//   first_tab_worst_ms N   the slowest first visit of an order tab, from the
//                          click to the grid painted
//   reindex_ms N           the ribbon's "Reindexar" until it has finished
//   reindex_peak_rss_mb N  the peak resident memory of the process that
//                          re-indexed
//   import_kvr_ms N        "Importar desde archivo .KVR" of the internet
//                          window, on an exchange file of 100,000 addresses
//                          (the file chosen and the question answered through
//                          the scripted dialogs), until the command has said
//                          its outcome: reading, asking and storing
//   import_kvr_cpu_ms N    the processor time the process spent meanwhile
//                          (all its threads, user and system)
//   import_kvr_stored N    the addresses the table gained
//   import_reopen_ms N     the re-index and the window opened again that
//                          follow the import
// The import works on a collection of its own (kgen's sample of
// kImportBooks books in a temporary folder), not on FOLDER, which it
// leaves as it is.
// Each figure runs in a process of its own (this program starts itself
// again), so the memory of one never counts in another's.
#include "bench_memory.h"
#include "bench_program.h"

#include "collection/catalogue.h"
#include "data/exchangefile.h"
#include "kgen/sampledata.h"
#include "platform/dbf/table.h"
#include "platform/kit/dialog.h"
#include "platform/kit/filedialogs.h"
#include "platform/kit/printer.h"
#include "platform/kit/xbrowse.h"
#include "reports/preview.h"
#include "shell/paths.h"
#include "ui/ttabs.h"
#include "ui/tvitem.h"
#include "ui/tvmenu.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using benchprogram::ms;

namespace {

constexpr qint64 kWaitMs = 600000;

double peakMb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Waits, letting events through, until `done` or the wait runs out; says so
// on stderr when it ran out.
bool waitFor(const std::function<bool()>& done, const char* what, qint64 limitMs = kWaitMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs) {
            std::fprintf(stderr, "gave up waiting for %s after %lld ms\n", what, static_cast<long long>(limitMs));
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void clickMenuItem(ui::TVMenu* menu, const QString& caption)
{
    for (int n = 1; n <= menu->itemCount(); ++n) {
        ui::TVItem* item = menu->item(n);
        if (item->cCaption == caption) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(menu->width() / 2, item->nTop() + item->nHeight() / 2));
            return;
        }
    }
    std::fprintf(stderr, "no menu item %s\n", qPrintable(caption));
}

QDialog* modalNamed(const QString& name)
{
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    return d && d->isVisible() && d->objectName() == name ? d : nullptr;
}

catalogue::CatalogueWindow* openBooks(benchprogram::Program& program)
{
    program.pressRibbonButton(u"Libros"_s);
    catalogue::CatalogueWindow* w = catalogue::CatalogueWindow::open(u"LIBROS"_s);
    if (!w)
        std::fprintf(stderr, "the books window did not open\n");
    return w;
}

// The tab whose order is `tag`; 0 when none.
int tabOf(const QString& tag)
{
    const catalogue::Catalogue* desc = catalogue::findCatalogue(u"LIBROS"_s);
    for (size_t i = 0; desc && i < desc->tabs.size(); ++i)
        if (desc->tabs[i].tag.compare(tag, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i) + 1;
    return 0;
}

void clickTab(catalogue::CatalogueWindow* w, int n)
{
    ui::TTabs* strip = w->tabs();
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(strip->tabX(n) + 10, 8));
}

int runSearch(const QString& folder)
{
    benchprogram::Program program(folder, kWaitMs);
    catalogue::CatalogueWindow* w = openBooks(program);
    const int title = tabOf(u"TITULO"_s);
    if (!w || title == 0)
        return 1;
    clickTab(w, title);
    QElapsedTimer t;
    double found = -1, closed = -1;
    qint64 rows = -1;
    int step = 0;
    benchmemory::ResidentPeaks peaks;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        peaks.sample();
        if (step == 0) {
            QDialog* ask = modalNamed(u"DLG_BUSCAR"_s);
            if (!ask)
                return;
            step = 1;
            auto* edit = ask->findChild<QLineEdit*>(u"id101"_s);
            QTest::keyClicks(edit, u"EL"_s);
            t.start();
            QTest::mouseClick(ask->findChild<QPushButton*>(u"id1"_s), Qt::LeftButton);
        } else if (step == 1) {
            QDialog* list = modalNamed(u"MA_ENCONTRADOS"_s);
            if (!list)
                return;
            auto* grid = list->findChild<kit::TXBrowse*>(u"id100"_s);
            (void)grid->grab();
            found = ms(t);
            peaks.sample(true);
            rows = grid->keyCount();
            step = 2;
            t.start();
            QTest::mouseClick(list->findChild<QPushButton*>(u"id2"_s), Qt::LeftButton);
        }
    });
    poll.start(1);
    clickMenuItem(w->menu(), u"Buscar"_s);
    if (step == 2)
        closed = ms(t);
    poll.stop();
    if (found < 0) {
        std::fprintf(
            stderr, "no results list (step %d): %s\n", step, qPrintable(program.boxes().texts().join(u" | "_s)));
        return 1;
    }
    std::printf("search_many_ms %.0f\n", found);
    std::printf("search_close_ms %.0f\n", closed);
    std::printf("search_rows %lld\n", static_cast<long long>(rows));
    std::printf("search_peak_rss_mb %.0f\n", peakMb());
    peaks.sample(true);
    std::printf("search_peak_anon_mb %.0f\n", peaks.anon);
    std::printf("search_peak_file_mb %.0f\n", peaks.file);
    return 0;
}

int runPrint(const QString& folder)
{
    // No printer: the preview lays pages out on a virtual A4 sheet.
    kit::setPrinterFactory([] { return std::unique_ptr<QPrinter>(); });
    benchprogram::Program program(folder, kWaitMs);
    catalogue::CatalogueWindow* w = openBooks(program);
    if (!w)
        return 1;
    program.boxes().pushAnswer(false); // the PDF is not opened
    const QString pdf = program.app().cPdfPath + u"listado.pdf"_s;
    QFile::remove(pdf);
    int step = 0;
    int pages = 0;
    benchmemory::ResidentPeaks peaks;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        peaks.sample();
        if (step == 0) {
            auto* dlg = qobject_cast<kit::TDialog*>(QApplication::activeModalWidget());
            if (!dlg || !dlg->isVisible() || dlg->resourceName().compare(u"INFORME"_s, Qt::CaseInsensitive) != 0)
                return;
            step = 1;
            QTest::mouseClick(dlg->control(101), Qt::LeftButton);
        } else if (step == 1) {
            reports::PreviewWindow* preview = reports::PreviewWindow::current();
            if (!preview || !preview->isVisible())
                return;
            step = 2;
            preview->button(reports::PreviewWindow::Pdf)->trigger();
            pages = preview->pageCount();
            preview->button(reports::PreviewWindow::Exit)->trigger();
        }
    });
    poll.start(5);
    QElapsedTimer t;
    t.start();
    clickMenuItem(w->menu(), u"Imprimir"_s);
    // A message instead of the preview (the list refused) ends the wait.
    bool refused = false;
    const bool done = waitFor(
        [&] {
            refused = step == 1 && !program.boxes().texts().isEmpty();
            if (refused)
                if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    d->reject();
            return refused || (step == 2 && !reports::PreviewWindow::current());
        },
        "the print");
    const double elapsed = ms(t);
    poll.stop();
    if (!done || refused || !QFile::exists(pdf)) {
        std::fprintf(
            stderr, "no PDF written (step %d): %s\n", step, qPrintable(program.boxes().texts().join(u" | "_s)));
        return 1;
    }
    std::printf("print_pdf_ms %.0f\n", elapsed);
    std::printf("print_pages %d\n", pages);
    std::printf("print_peak_rss_mb %.0f\n", peakMb());
    peaks.sample(true);
    std::printf("print_peak_anon_mb %.0f\n", peaks.anon);
    std::printf("print_peak_file_mb %.0f\n", peaks.file);
    return 0;
}

int runTabs(const QString& folder)
{
    benchprogram::Program program(folder, kWaitMs);
    catalogue::CatalogueWindow* w = openBooks(program);
    if (!w)
        return 1;
    const int count = static_cast<int>(catalogue::findCatalogue(u"LIBROS"_s)->tabs.size());
    const int open = w->tabs()->nOption;
    double worst = 0;
    for (int n = 1; n <= count; ++n) {
        if (n == open)
            continue;
        QElapsedTimer t;
        t.start();
        clickTab(w, n);
        (void)w->grid()->grab();
        const double visit = ms(t);
        std::printf("first_tab_%d_ms %.0f\n", n, visit);
        worst = std::max(worst, visit);
    }
    std::printf("first_tab_worst_ms %.0f\n", worst);
    return 0;
}

int runReindex(const QString& folder)
{
    benchprogram::Program program(folder, kWaitMs);
    // Every question of the re-index is answered yes.
    for (int i = 0; i < 8; ++i)
        program.boxes().pushAnswer(true);
    QElapsedTimer t;
    t.start();
    program.pressRibbonButton(u"Reindexar"_s);
    std::printf("reindex_ms %.0f\n", ms(t));
    std::printf("reindex_peak_rss_mb %.0f\n", peakMb());
    return 0;
}

// The collection the import figure works on, and the file it imports.
constexpr std::uint32_t kImportBooks = 20000;
constexpr int kImportAddresses = 100000;

// An exchange file of `n` addresses, each with a code of its own (a few
// that the sample collection may hold too), a description of one to three
// lines and the usual fields.
std::string importFileBytes(int n)
{
    static const char* const kSubjects[] = { "Arte", "Ciencia", "Viajes", "Música", "Cocina", "Historia" };
    static const char* const kLanguages[] = { "Español", "Inglés", "Francés", "Catalán" };
    std::vector<std::string> lines { exchange::headerLine("Cien mil direcciones de prueba") };
    lines.reserve(static_cast<size_t>(n) * 16 + 1);
    for (int i = 0; i < n; ++i) {
        exchange::Address a;
        a.name = "Sitio de prueba número " + std::to_string(i) + " sobre " + kSubjects[i % 6];
        a.address = "https://www.ejemplo" + std::to_string(i % 977) + ".es/pagina/" + std::to_string(i);
        a.service = "web";
        a.subject = kSubjects[(i / 7) % 6];
        a.language = kLanguages[i % 4];
        a.design = 1 + i % 5;
        a.content = 1 + (i / 5) % 5;
        a.overall = 1 + (i / 25) % 5;
        a.visited = dbf::makeDate(2000 + i % 25, 1 + i % 12, 1 + i % 28);
        a.email = i % 3 == 0 ? "contacto" + std::to_string(i) + "@ejemplo.es" : std::string();
        char code[16];
        std::snprintf(code, sizeof code, "K%09d", i);
        a.code = i % 1000 == 0 ? std::string("0000000001") : std::string(code);
        a.description = std::string(40 + (i % 3) * 70, static_cast<char>('a' + i % 26));
        exchange::appendBlock(lines, a);
    }
    return exchange::fileBytes(lines);
}

// The processor time of this process so far (every thread, user and
// system): beside the wall-clock figures, what a loaded machine does not
// stretch.
double cpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto msOf = [](const timeval& t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; };
    return msOf(usage.ru_utime) + msOf(usage.ru_stime);
}

// The records of `t` not flagged as deleted (the re-index packs the table).
std::uint32_t liveRecords(dbf::Table& t)
{
    std::uint32_t live = 0;
    for (std::uint32_t r = 1; r <= t.lastRec(); ++r)
        if (t.goTo(r).ok() && !t.deleted())
            ++live;
    return live;
}

int runImport()
{
    QTemporaryDir data;
    const std::filesystem::path folder = QFile::encodeName(data.path()).toStdString();
    if (auto made = kgen::writeSampleFolder(folder, kImportBooks); !made.ok()) {
        std::fprintf(stderr, "cannot make the sample collection: %s\n", made.status().toString().c_str());
        return 1;
    }
    benchprogram::Program program(data.path(), kWaitMs);
    program.pressRibbonButton(u"Internet"_s);
    catalogue::CatalogueWindow* w = catalogue::CatalogueWindow::open(u"INTERNET"_s);
    if (!w || !w->secondPane()) {
        std::fprintf(stderr, "the internet window did not open\n");
        return 1;
    }
    const QString kvr = joinPath(nativePath(program.app().cKvrPath), u"cienmil.kvr"_s);
    const std::string bytes = importFileBytes(kImportAddresses);
    QFile out(kvr);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(kvr));
        return 1;
    }
    out.close();
    const std::uint32_t before = liveRecords(*data::workAreas().find("IN"));

    kit::ScriptedFileChooser files;
    files.push(kvr);
    program.boxes().clear();
    program.boxes().pushAnswer(true); // "¿Desea incorporar estas direcciones?"
    QElapsedTimer t;
    const double cpuBefore = cpuMs();
    t.start();
    clickMenuItem(w->secondPane(), u"Importar desde archivo .KVR"_s);
    const double imported = ms(t);
    const double importCpu = cpuMs() - cpuBefore;
    const QStringList said = program.boxes().texts();
    t.start();
    // The window is closed, the data re-indexed and the window opened again.
    QPointer<catalogue::CatalogueWindow> old(w);
    const bool back = waitFor(
        [&] { return old.isNull() && catalogue::CatalogueWindow::open(u"INTERNET"_s) != nullptr; }, "the window");
    const double reopened = ms(t);
    dbf::Table* in = data::workAreas().find("IN");
    if (!back || !in) {
        std::fprintf(stderr, "the window did not come back: %s\n", qPrintable(said.join(u" | "_s)));
        return 1;
    }
    const std::uint32_t live = liveRecords(*in);
    std::printf("import_kvr_ms %.0f\n", imported);
    std::printf("import_kvr_cpu_ms %.0f\n", importCpu);
    std::printf("import_kvr_stored %u\n", live - std::min(live, before));
    std::printf("import_reopen_ms %.0f\n", reopened);
    if (said.size() < 2 || said.last() != u"La importación se realizó correctamente."_s)
        std::fprintf(stderr, "the import said: %s\n", qPrintable(said.join(u" | "_s)));
    return 0;
}

int runStartup(const char* self, const QString& folder)
{
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) {
        const double r = benchprogram::startupUsableMs(self, folder);
        if (r < 0) {
            std::fprintf(stderr, "a start-up never became usable\n");
            return 1;
        }
        runs.push_back(r);
    }
    std::printf("startup_usable_ms %.0f\n", benchprogram::median(runs));
    return 0;
}

// Runs `self --figure NAME FOLDER` and passes its lines on.
int runChild(const char* self, const char* figure, const std::string& folder)
{
    const std::string command = std::string("'") + self + "' --figure " + figure + " '" + folder + "'";
    std::fflush(stdout);
    return std::system(command.c_str()) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
#ifndef NDEBUG
    std::fprintf(stderr, "WARNING: unoptimised build, figures are not meaningful\n");
#endif
    if (argc == 4 && std::string(argv[1]) == "--figure") {
        QApplication app(argc, argv);
        const std::string figure = argv[2];
        const QString folder = QString::fromLocal8Bit(argv[3]);
        if (figure == "search")
            return runSearch(folder);
        if (figure == "print")
            return runPrint(folder);
        if (figure == "tabs")
            return runTabs(folder);
        if (figure == "reindex")
            return runReindex(folder);
        if (figure == "startup")
            return runStartup(argv[0], folder);
        if (figure == "import")
            return runImport();
        return 2;
    }
    if (argc == 3 && std::string(argv[1]) == "--startup-child") {
        QApplication app(argc, argv);
        return benchprogram::runStartupChild(QString::fromLocal8Bit(argv[2]));
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_large_collection FOLDER [startup|tabs|search|print|reindex|import]...\n");
        return 2;
    }
    std::vector<std::string> figures(argv + 2, argv + argc);
    if (figures.empty())
        figures = { "startup", "tabs", "search", "print", "reindex" };
    int failures = 0;
    for (const std::string& figure : figures)
        failures += runChild(argv[0], figure.c_str(), argv[1]);
    return failures == 0 ? 0 : 1;
}
