// bench_report_pdf: a long list report from the record source to a PDF file.
//
// Workload (one run, plain timers):
//   list      10,000 records of 8 columns (code, title, author, subject,
//             publisher, year, pages, price; price totalled), generated from
//             a fixed seed, laid out by the report engine on the virtual A4
//             device (landscape: the columns are too wide for portrait),
//             under its progress dialog, as a screen report;
//   pdf       the recorded pages written to a PDF through a save file;
//   readback  pdftotext on the PDF, counting the record codes it gives back
//             (skipped when poppler-utils are missing).
// Targets: list + pdf under 2 s, file under 5 MB, every code read back.
//
// Usage: bench_report_pdf [--rows N] [--keep FOLDER]
//   --keep leaves FOLDER/listado.pdf in place, to look at; render a page with
//   pdftoppm -r 80 -f 2 -l 2 -png FOLDER/listado.pdf FOLDER/page
//
// To compare builds, run the same binary options against both and compare
// the "total" line; the text hash must not change unless the layout did.
#include "platform/kit/printer.h"
#include "reports/environment.h"
#include "reports/pdf.h"
#include "reports/recordsource.h"
#include "reports/report.h"
#include "reports/reportdefinition.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

using namespace reports;

namespace {

MemorySource makeBooks(int rows)
{
    static const char* const words[] = { "Historia", "del", "mar", "noche", "ciudad", "viaje", "jardín", "último",
        "camino", "tiempo", "luz", "sombra", "río", "montaña", "canción", "carta" };
    static const char* const authors[] = { "Pérez Galdós, B.", "Pardo Bazán, E.", "Cela, C. J.", "Laforet, C.",
        "Delibes, M.", "Matute, A. M.", "Sender, R. J.", "Baroja, P." };
    static const char* const subjects[] = { "Novela", "Ensayo", "Poesía", "Historia", "Viajes", "Teatro" };
    static const char* const publishers[] = { "Destino", "Alfaguara", "Anagrama", "Cátedra", "Seix Barral" };
    std::mt19937 gen(20240201);
    auto pick = [&gen](auto& list) {
        return QString::fromUtf8(list[std::uniform_int_distribution<size_t>(0, std::size(list) - 1)(gen)]);
    };
    std::vector<QVariantList> out;
    out.reserve(static_cast<size_t>(rows));
    for (int i = 1; i <= rows; ++i) {
        QString title;
        const int n = std::uniform_int_distribution<int>(2, 5)(gen);
        for (int w = 0; w < n; ++w)
            title += (w ? QStringLiteral(" ") : QString()) + pick(words);
        out.push_back({ QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0')), title, pick(authors), pick(subjects),
            pick(publishers), std::uniform_int_distribution<int>(1900, 2024)(gen),
            double(std::uniform_int_distribution<int>(60, 1200)(gen)),
            std::uniform_int_distribution<int>(300, 6000)(gen) / 100.0 });
    }
    return MemorySource(
        { QStringLiteral("CODIGO"), QStringLiteral("TITULO"), QStringLiteral("AUTOR"), QStringLiteral("MATERIA"),
            QStringLiteral("EDITOR"), QStringLiteral("ANO"), QStringLiteral("PAGINAS"), QStringLiteral("PRECIO") },
        std::move(out));
}

quint64 textHash(const kit::TPrinter& dev)
{
    quint64 h = 1469598103934665603ULL; // FNV-1a
    for (const auto& page : dev.aMeta())
        for (const auto& t : page.texts()) {
            for (QChar c : t.text) {
                h ^= c.unicode();
                h *= 1099511628211ULL;
            }
            h ^= static_cast<quint64>(t.pos.x()) * 31 + static_cast<quint64>(t.pos.y());
            h *= 1099511628211ULL;
        }
    return h;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int rows = 10000;
    QString keep;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--rows" && i + 1 < args.size())
            rows = args[++i].toInt();
        else if (args[i] == u"--keep" && i + 1 < args.size())
            keep = args[++i];
    }

    std::printf("bench_report_pdf: Qt %s, %d records x 8 columns\n", qVersion(), rows);
#ifndef NDEBUG
    std::printf("WARNING: assertions are on; figures are not representative\n");
#endif
#ifndef __OPTIMIZE__
    std::printf("WARNING: optimisation is off; figures are not representative\n");
#endif
    // The virtual A4 device, whatever printers this machine has.
    kit::setPrinterFactory([] { return std::unique_ptr<QPrinter>(); });

    QTemporaryDir temp;
    const QString folder = keep.isEmpty() ? temp.path() : QDir(keep).absolutePath();
    QDir().mkpath(folder);
    const QString pdf = folder + QStringLiteral("/listado.pdf");

    MemorySource books = makeBooks(rows);
    QElapsedTimer total;
    total.start();

    ReportSetup s;
    const QString blank = QStringLiteral(" ");
    s.title = { kit::fixedText(blank), kit::fixedText(QStringLiteral("Listado de libros")),
        kit::fixedText(QStringLiteral("Todos los libros, por código")), kit::fixedText(blank) };
    s.header = { kit::fixedText(blank), kit::fixedText(QStringLiteral("Kestrova 7.5")), kit::fixedText(QString()) };
    s.footer = { kit::fixedText(blank),
        [](const kit::ReportState& st) {
            return QStringLiteral("Fecha: 01/02/2024   Página.: %1").arg(QString::number(st.nPage).rightJustified(3));
        } };
    QFont columns(QStringLiteral("Courier New"), 10);
    QFont subtitle(QStringLiteral("Courier New"), 10);
    QFont title(QStringLiteral("Courier New"), 14);
    title.setBold(true);
    s.fonts = { columns, subtitle, title };
    s.screen = true;
    s.document = QStringLiteral("Kestrova 7.5");
    s.source = &books;
    RPTBEGIN(std::move(s));
    struct C {
        const char* field;
        const char* title;
        int width;
        const char* picture;
        bool total;
    };
    const C cols[] = {
        { "CODIGO", "Código", 10, "NO", false },
        { "TITULO", "Título", 30, "NO", false },
        { "AUTOR", "Autor", 18, "NO", false },
        { "MATERIA", "Materia", 9, "NO", false },
        { "EDITOR", "Editorial", 12, "NO", false },
        { "ANO", "Año", 4, "9999", false },
        { "PAGINAS", "Nº Pág.", 7, "@E 99,999", false },
        { "PRECIO", "Precio", 12, "@E 999,999.99", true },
    };
    for (const C& c : cols)
        RPTADDCOLUMN(QString::fromUtf8(c.title), fieldReader(books, QString::fromUtf8(c.field)), c.width,
            QString::fromUtf8(c.picture), c.total);
    std::unique_ptr<TReport> report = RPTEND();
    report->nTitleUpLine = report->nTitleDnLine = 1;
    report->oTitle->setFont(2, 3);
    report->oTitle->setFont(3, 2);
    report->nTopMargin = report->nDnMargin = report->nLeftMargin = report->nRightMargin = 0;
    report->bEnd = [](TReport& r) {
        r.StartLine();
        r.EndLine();
        r.StartLine();
        r.Say(1,
            QStringLiteral("Total libros: ")
                + kit::formatReportValue(double(r.nCounter), QStringLiteral("@E 999,999")));
        r.EndLine();
    };
    std::shared_ptr<kit::TPrinter> device;
    report->bPreview = [&device](std::shared_ptr<kit::TPrinter> d, const QVariant&) { device = std::move(d); };
    report->Activate();
    const qint64 listMs = total.elapsed();
    if (!device) {
        std::printf("FAILED: the report produced no pages\n");
        return 1;
    }
    QElapsedTimer pdfTimer;
    pdfTimer.start();
    QString error;
    if (!writePdf(*device, pdf, &error)) {
        std::printf("FAILED: %s\n", qPrintable(error));
        return 1;
    }
    const qint64 pdfMs = pdfTimer.elapsed();
    const qint64 totalMs = total.elapsed();
    const qint64 bytes = QFileInfo(pdf).size();

    std::printf("pages      : %d (%s)\n", device->pageCount(), device->orientation() == 2 ? "landscape" : "portrait");
    std::printf("list       : %lld ms (%.1f us per record)\n", listMs, listMs * 1000.0 / std::max(rows, 1));
    std::printf("pdf        : %lld ms (%.1f ms per page)\n", pdfMs, double(pdfMs) / device->pageCount());
    std::printf("total      : %lld ms   [target < 2000 ms]\n", totalMs);
    std::printf("file       : %.2f MB, %.1f KB per page   [target < 5 MB]\n", bytes / 1048576.0,
        bytes / 1024.0 / device->pageCount());
    std::printf("text hash  : %016llx\n", static_cast<unsigned long long>(textHash(*device)));

    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        std::printf("readback   : skipped (pdftotext is not installed)\n");
    } else {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") });
        p.waitForFinished(120000);
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        int found = 0;
        qsizetype from = 0;
        for (int i = 1; i <= rows; ++i) {
            const qsizetype at = text.indexOf(QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0')), from);
            if (at < 0)
                continue;
            ++found;
            from = at;
        }
        std::printf("readback   : %d of %d codes in order from pdftotext%s\n", found, rows,
            found == rows ? "" : "   [MISSING TEXT]");
    }
    if (!keep.isEmpty())
        std::printf("kept       : %s\n", qPrintable(pdf));
    return 0;
}
