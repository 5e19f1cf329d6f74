// bench_report_pdf: the books' default list, from "Imprimir" to a PDF file,
// the way a user makes it.
//
// Workload, over a data folder made by kgen, in a process of its own per
// folder: the program starts, the books window opens, its "Imprimir" opens
// the report dialog, which is accepted as it stands ("&Previsualizar" with
// the default kind and columns; the width question answered "yes", so the
// list is cut at the right edge as the user would accept it); the preview
// opens, its pages are laid out, and its "Generar PDF" writes the file into
// the PDF folder (the question whether to open it answered "no"); then the
// preview is closed.
//
// Printed per folder:
//   first page   from the click on "&Previsualizar" to the preview on screen
//                showing page 1                              [target < 300 ms]
//   layout       from the click to the last page laid out
//   pdf          from the click on "Generar PDF" to the file in place
//                                         [target < 2 s at 100,000 books,
//                                                  < 20 s at 1,000,000]
//   file         pages and size of the PDF
//   peak memory  VmHWM of the process at the end       [target < 200 MB],
//                and the peak of its anonymous memory (VmHWM also counts
//                the pages of the table files read through their mapping)
//
// Usage (offscreen, optimised build):
//   bench_report_pdf FOLDER... [--shot FILE.png]
// FOLDER is made by `kgen N FOLDER`; --shot saves the preview of the first
// folder once its layout is done.
#include "bench_memory.h"
#include "bench_program.h"
#include "collection/catalogue.h"
#include "platform/kit/dialog.h"
#include "platform/kit/responder.h"
#include "reports/environment.h"
#include "reports/pageview.h"
#include "reports/preview.h"
#include "shell/app.h"
#include "ui/tvitem.h"
#include "ui/tvmenu.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// Says "yes" to the width question and "no" to everything else (opening the
// PDF); keeps the texts for the report.
class Answers : public kit::Responder {
public:
    Answers() { previous_ = kit::setResponder(this); }
    ~Answers() override { kit::setResponder(previous_); }
    Answers(const Answers&) = delete;
    Answers& operator=(const Answers&) = delete;
    bool answer(const kit::MessageRequest& request) override
    {
        texts << request.text;
        return request.text.startsWith(u"El ancho del informe"_s);
    }
    QStringList texts;

private:
    kit::Responder* previous_ = nullptr;
};

double peakMegabytes() { return benchmemory::statusMegabytes("VmHWM"); }

bool clickMenuItem(ui::TVMenu* menu, const QString& caption)
{
    for (int n = 1; menu && n <= menu->itemCount(); ++n) {
        ui::TVItem* item = menu->item(n);
        if (item->cCaption == caption) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(menu->width() / 2, item->nTop() + item->nHeight() / 2));
            return true;
        }
    }
    return false;
}

int runOne(const QString& folder, const QString& shot)
{
#ifndef NDEBUG
    std::printf("WARNING: assertions are on; figures are not representative\n");
#endif
    benchprogram::Program program(folder, 300000);
    QTemporaryDir pdfFolder;
    OAPP()->cPdfPath = pdfFolder.path() + u'/';
    program.pressRibbonButton(u"Libros"_s);
    auto* window = catalogue::CatalogueWindow::open(u"LIBROS"_s);
    if (!window) {
        std::fprintf(stderr, "the books window did not open\n");
        return 1;
    }
    const double before = peakMegabytes();
    Answers answers;

    QElapsedTimer clock;
    double firstPageMs = -1;
    double layoutMs = -1;
    double pdfMs = -1;
    int pages = 0;
    int step = 0;
    bool failed = false;
    QTimer poll;
    poll.setInterval(1);
    benchmemory::AnonPeak anon;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        anon.sample();
        if (step == 0) {
            auto* dlg = qobject_cast<kit::TDialog*>(QApplication::activeModalWidget());
            if (!dlg || !dlg->isVisible() || dlg->resourceName().compare(u"INFORME"_s, Qt::CaseInsensitive) != 0)
                return;
            step = 1;
            clock.start();
            QTest::mouseClick(dlg->control(101), Qt::LeftButton);
            return;
        }
        reports::PreviewWindow* preview = reports::PreviewWindow::current();
        if (step == 1) {
            if (!preview || !preview->isVisible() || preview->pageView()->page() != 0)
                return;
            firstPageMs = benchprogram::ms(clock);
            step = 2;
        }
        if (step == 2) {
            if (!preview || !preview->isComplete())
                return;
            layoutMs = benchprogram::ms(clock);
            pages = preview->pageCount();
            step = 3;
            poll.stop();
            if (!shot.isEmpty())
                benchprogram::saveShot(preview, shot);
            QElapsedTimer pdf;
            pdf.start();
            // The memory is sampled while the PDF is written, too.
            QTimer during;
            during.setInterval(50);
            QObject::connect(&during, &QTimer::timeout, [&anon] { anon.sample(); });
            during.start();
            preview->button(reports::PreviewWindow::Pdf)->trigger();
            during.stop();
            pdfMs = benchprogram::ms(pdf);
            anon.sample();
            failed = !answers.texts.join(u'\n').contains(u"se ha generado correctamente"_s);
            preview->button(reports::PreviewWindow::Exit)->trigger();
        }
    });
    poll.start();
    if (!clickMenuItem(window->menu(), u"Imprimir"_s)) {
        std::fprintf(stderr, "no \"Imprimir\" in the books' menu\n");
        return 1;
    }
    QElapsedTimer wait;
    wait.start();
    while ((step < 3 || reports::PreviewWindow::current()) && wait.elapsed() < 600000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    poll.stop();
    const QString file = OAPP()->cPdfPath + u"listado.pdf"_s;
    if (step < 3 || failed || !QFileInfo::exists(file)) {
        std::fprintf(stderr, "FAILED at step %d: %s\n", step, qPrintable(answers.texts.join(u" | "_s)));
        return 1;
    }
    std::printf("%s: %lld books\n", qPrintable(folder), static_cast<long long>(window->grid()->keyCount()));
    std::printf("  first page   %8.0f ms   [target < 300 ms]\n", firstPageMs);
    std::printf("  layout       %8.0f ms   %d pages\n", layoutMs, pages);
    std::printf("  pdf          %8.0f ms   [target < 2 s at 100,000, < 20 s at 1,000,000]\n", pdfMs);
    std::printf("  file         %8.1f MB\n", QFileInfo(file).size() / 1048576.0);
    std::printf("  peak memory  %8.0f MB   (%.0f MB before printing)   [target < 200 MB]\n", peakMegabytes(), before);
    std::printf(
        "  of which     %8.0f MB at most the process's own (RssAnon), the rest mapped table files\n", anon.peak);
    window->container()->End();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return benchprogram::runFolders(argc, argv, "bench_report_pdf FOLDER... [--shot FILE.png]", {}, runOne);
}
