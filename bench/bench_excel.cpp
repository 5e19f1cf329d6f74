// "Enviar a Excel" over the books window: the grid's visible columns and
// every book of the current order written into an .xlsx workbook.
//
// Usage (offscreen, optimised build):
//   bench_excel [runs] FOLDER
// FOLDER is a data folder made by `kgen N FOLDER` (100,000 books for the
// figure that matters: under 2 s).
//
// Workloads:
//   rows       the rows alone, read from the table order as the export reads
//              them, written nowhere
//   prepare    the rows read and made ready for the sheet (the reading
//              thread's whole share of the export)
//   library    libxlsxwriter's share, on rows made ready beforehand: the
//              rows written into the sheet, then the workbook closed (the
//              sheet's XML compressed into the file), medians of runs
//   export     the work of the export (rows read from the table order and
//              streamed into the workbook, the workbook closed), median of runs
//   ToExcel    the whole command as the user starts it, with its progress
//              dialog (the workbook is not opened: no desktop handler runs)
// Printed: rows, milliseconds, rows per second, and the file's size.
#include "bench_program.h"
#include "collection/catalogue.h"
#include "platform/kit/desktop.h"
#include "platform/kit/xbrowse.h"
#include "platform/kit/xlsx.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace Qt::Literals::StringLiterals;

using benchprogram::median;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_excel [runs] FOLDER\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[1])) : 3;
    QApplication qapp(argc, argv);
#ifndef NDEBUG
    std::printf("WARNING: unoptimised build, figures are not meaningful\n");
#endif
    benchprogram::Program program(QString::fromLocal8Bit(argv[argc - 1]), 120000);
    QTemporaryDir work;
    const QString folder = work.path() + u'/';
    program.pressRibbonButton(u"Libros"_s);
    auto* window = catalogue::CatalogueWindow::open(u"LIBROS"_s);
    if (!window) {
        std::fprintf(stderr, "the books window did not open: %s\n", qPrintable(program.boxes().texts().join(u" | "_s)));
        return 1;
    }
    kit::TXBrowse* grid = window->grid();
    {
        QElapsedTimer t;
        t.start();
        qint64 rows = 0;
        grid->forEachRow([&](const QVariantList&) {
            ++rows;
            return true;
        });
        std::printf("rows       %lld rows read in %.0f ms\n", static_cast<long long>(rows), t.nsecsElapsed() / 1e6);
    }
    {
        // The same rows made ready, kept, and handed to the library alone.
        const QList<int> visible = grid->visibleColumns();
        QList<int> blank;
        for (int i = 0; i < visible.size(); ++i)
            if (grid->column(visible[i]).bitmap)
                blank.append(i);
        std::vector<kit::XlsxRows> batches(1);
        QElapsedTimer t;
        t.start();
        grid->forEachRow([&](const QVariantList& values) {
            if (batches.back().size() == 512)
                batches.emplace_back();
            batches.back().append(values, blank);
            return true;
        });
        std::printf("prepare    rows read and made ready in %.0f ms\n", t.nsecsElapsed() / 1e6);
        QList<kit::XlsxColumn> columns;
        for (int n : visible)
            columns.append({ grid->column(n).header, 10 });
        std::vector<double> writes, closes;
        for (int i = 0; i < runs; ++i) {
            const QString path = folder + u"rows.xlsx"_s;
            kit::XlsxWriter writer(path, u"Kestrova"_s);
            writer.setColumns(columns);
            QElapsedTimer w;
            w.start();
            for (const kit::XlsxRows& batch : batches)
                writer.addRows(batch);
            writes.push_back(w.nsecsElapsed() / 1e6);
            w.restart();
            if (!writer.close()) {
                std::fprintf(stderr, "close failed: %s\n", qPrintable(writer.error()));
                return 1;
            }
            closes.push_back(w.nsecsElapsed() / 1e6);
            QFile::remove(path);
        }
        std::printf("library    rows written in median %.0f ms, workbook closed in median %.0f ms, of %d runs\n",
            median(writes), median(closes), runs);
    }
    std::vector<double> times;
    qint64 size = 0;
    for (int i = 0; i < runs; ++i) {
        const QString path = folder + u"libros.xlsx"_s;
        QElapsedTimer t;
        t.start();
        QString error;
        if (!kit::exportGrid(*grid, path, &error)) {
            std::fprintf(stderr, "export failed: %s\n", qPrintable(error));
            return 1;
        }
        times.push_back(t.nsecsElapsed() / 1e6);
        size = QFileInfo(path).size();
        QFile::remove(path);
    }
    const double ms = median(times);
    std::printf("export     %lld rows, %d visible columns: median %.0f ms of %d runs (%.0f rows/s), %lld bytes\n",
        static_cast<long long>(grid->keyCount()), static_cast<int>(grid->visibleColumns().size()), ms, runs,
        grid->keyCount() / (ms / 1000.0), static_cast<long long>(size));

    // The whole command, with its progress dialog, not opening the workbook.
    kit::setUrlOpener([](const QUrl& url) {
        QFile::remove(url.toLocalFile());
        return true;
    });
    QElapsedTimer t;
    t.start();
    grid->ToExcel();
    std::printf("ToExcel    %.0f ms with its progress dialog\n", t.nsecsElapsed() / 1e6);
    window->container()->End();
    return 0;
}
