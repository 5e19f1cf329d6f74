// bench_books_list: the books window's full list, as the report dialog
// makes it, from a generated data folder to a PDF file.
//
// Workload (one run, plain timers):
//   open      libros.dbf of the folder opened with its index, in the order
//             TITULO (the books window's first tab);
//   list      report kind 1 ("Todos los libros, con el orden determinado")
//             with the 26 default columns of the books report, through
//             TInforme over the table's walk (no record is loaded ahead),
//             on the virtual A4 device; the report is wider than a
//             landscape page, so the question about it is answered yes and
//             the columns beyond the page are left out, as a user would;
//   pdf       the recorded pages written to the PDF (part of "list": the
//             dialog's PDF device writes them as the report ends);
//   readback  pdftotext on the PDF, counting the book codes in it.
// Targets (100,000 books): list < 8 s, peak resident memory < 300 MB, every
// code found in the PDF's text.
//
// Usage: bench_books_list [--books N] [--data FOLDER] [--keep FOLDER]
//   --data uses (or, when it holds no libros.dbf, fills with kgen's data) a
//   folder; the data are generated in a child process so that generating
//   them does not count in the peak memory. --keep leaves the PDF there.
//
// To compare builds, run both binaries on the same --data folder and compare
// the "list" and "peak RSS" lines.
#include "catalogues/libros_print.h"
#include "datacmd/areas.h"
#include "datacmd/open.h"
#include "kgen/sampledata.h"
#include "platform/dbf/table.h"
#include "platform/kit/printer.h"
#include "platform/kit/responder.h"
#include "reports/environment.h"
#include "reports/informe.h"
#include "reports/tablesource.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Peak resident memory of this process so far, in MB.
double peakRssMb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Writes the sample folder in a child process; false when it failed.
bool generate(const QString& folder, std::uint32_t books)
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        auto made = kgen::writeSampleFolder(folder.toStdString(), books);
        _exit(made.ok() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Answers every question yes (the report wider than the page is printed
// cut at its right edge) and counts the messages.
class YesResponder : public kit::Responder {
public:
    bool answer(const kit::MessageRequest& request) override
    {
        texts << request.text;
        return true;
    }
    QStringList texts;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The data are generated before Qt starts, in a child of a small process.
    std::uint32_t books = 100000;
    QString dataFolder, keep;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == u"--books" && i + 1 < argc)
            books = static_cast<std::uint32_t>(QString::fromLocal8Bit(argv[++i]).toUInt());
        else if (a == u"--data" && i + 1 < argc)
            dataFolder = QString::fromLocal8Bit(argv[++i]);
        else if (a == u"--keep" && i + 1 < argc)
            keep = QString::fromLocal8Bit(argv[++i]);
    }
    QTemporaryDir temp;
    if (dataFolder.isEmpty())
        dataFolder = temp.path() + QStringLiteral("/datos");
    QDir().mkpath(dataFolder);
    if (!QFileInfo::exists(dataFolder + QStringLiteral("/libros.dbf"))) {
        std::printf("generating %u books into %s ...\n", books, qPrintable(dataFolder));
        if (!generate(dataFolder, books)) {
            std::printf("FAILED: the sample data could not be written\n");
            return 1;
        }
    }

    QApplication app(argc, argv);
    std::printf("bench_books_list: Qt %s, folder %s\n", qVersion(), qPrintable(dataFolder));
#ifndef NDEBUG
    std::printf("WARNING: assertions are on; figures are not representative\n");
#endif
#ifndef __OPTIMIZE__
    std::printf("WARNING: optimisation is off; figures are not representative\n");
#endif
    kit::setPrinterFactory([] { return std::unique_ptr<QPrinter>(); });
    YesResponder yes;
    kit::setResponder(&yes);
    const QString out = keep.isEmpty() ? temp.path() + QStringLiteral("/pdf") : QDir(keep).absolutePath();
    QDir().mkpath(out);
    reports::environment().cPdfPath = out;
    reports::environment().cIniFile = temp.path() + QStringLiteral("/kestrova.ini");
    const double rssBefore = peakRssMb();

    QElapsedTimer timer;
    timer.start();
    DB_SETUP();
    data::setDataFolder(dataFolder.toStdString());
    if (!DB_OPEN(QStringLiteral("Libros"), QStringLiteral("LI"))) {
        std::printf("FAILED: libros.dbf could not be opened\n");
        return 1;
    }
    dbf::Table& t = *data::workAreas().find("LI");
    (void)t.selectOrder("TITULO");
    (void)t.goTop();
    const auto keys = t.keyCount();
    const qint64 openMs = timer.elapsed();

    timer.restart();
    auto informe = reports::TInforme::New(booksReportColumns(), QStringLiteral("LI"), QStringList());
    informe->nDevice = reports::TInforme::PdfFile;
    informe->cPdfFile = QStringLiteral("libros.pdf");
    BooksChoice all;
    all.kind = 1;
    printBooks(*informe, all);
    const qint64 listMs = timer.elapsed();
    const double peak = peakRssMb();
    if (!informe->pdfWritten) {
        std::printf("FAILED: no PDF was written\n");
        return 1;
    }
    const qint64 bytes = QFileInfo(informe->pdfPath).size();
    std::printf("books      : %llu in the order TITULO (open %lld ms)\n",
        static_cast<unsigned long long>(keys.ok() ? *keys : 0), openMs);
    std::printf("list       : %lld ms (%.1f us per book)   [target < 8000 ms]\n", listMs,
        listMs * 1000.0 / std::max<std::uint64_t>(1, keys.ok() ? *keys : 1));
    std::printf("peak RSS   : %.0f MB (%.0f MB before the report)   [target < 300 MB]\n", peak, rssBefore);
    std::printf("file       : %.1f MB\n", bytes / 1048576.0);
    for (const QString& text : yes.texts)
        std::printf("asked      : %s\n", qPrintable(QString(text).replace(u'\n', u' ')));

    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        std::printf("readback   : skipped (pdftotext is not installed)\n");
    } else {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), informe->pdfPath, QStringLiteral("-") });
        p.waitForFinished(600000);
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        // Every book's code is read back; the closing line gives the count.
        qsizetype lines = 0;
        for (const QStringView line : QStringView(text).split(u'\n'))
            if (line.trimmed().size() >= 10 && line.trimmed().left(10).toString().toULongLong() > 0)
                ++lines;
        const bool total = text.contains(QStringLiteral("Total libros: "));
        std::printf("readback   : %lld lines beginning with a code, closing line %s\n", static_cast<long long>(lines),
            total ? "found" : "MISSING");
    }
    if (!keep.isEmpty())
        std::printf("kept       : %s\n", qPrintable(informe->pdfPath));
    DBCLOSEALL();
    kit::setResponder(nullptr);
    return 0;
}
