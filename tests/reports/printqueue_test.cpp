// Printing as users print, through a real CUPS queue on the cups-pdf
// printer: the preview's print button (all pages, a range, the page shown,
// a one-page loan receipt at once), lists sent straight to the printer in
// portrait and in landscape, a record card with its picture, and what the
// user is told when there is no printer, the printer went away, the queue
// is stopped or refuses jobs, or the printer fails on the job. Every job
// that should print is read back from the PDF the queue wrote.
#include "print_queue.h"
#include "report_fixture.h"

#include "platform/kit/printer.h"
#include "platform/kit/reportcolumn.h"
#include "platform/kit/responder.h"
#include "qt_support.h"
#include "reports/preview.h"
#include "reports/printrange.h"
#include "reports/reportdefinition.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

using namespace reports;
using namespace reportstest;
using namespace Qt::StringLiterals;
using kit::TPrinter;

namespace {

const QString kQueue = u"Kestrova_PDF"_s;

// Every test gets a spooler of its own with the PDF queue as the default,
// and the device asks the system (here: that spooler) for its printer, as
// the program does; the other suites of this program run with none.
class PrintQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = kit::setPrinterFactory({});
        spooler = std::make_unique<PrintSpooler>();
        if (!spooler->running())
            GTEST_SKIP() << spooler->reason().toStdString();
        ASSERT_TRUE(spooler->addPdfQueue(kQueue)) << spooler->lastOutput().toStdString();
    }
    void TearDown() override
    {
        if (PreviewWindow* p = PreviewWindow::current())
            p->close();
        spooler.reset();
        kit::setPrinterFactory(previous);
    }
    kit::PrinterFactory previous;
    std::unique_ptr<PrintSpooler> spooler;
};

// A list of books as the report dialog builds one, on `device`, titled
// `document` (the job's title). `wide` adds a column that only fits across
// a landscape page.
struct BookList {
    MemorySource source;
    std::unique_ptr<TReport> report;
    BookList(int rows, std::shared_ptr<TPrinter> device, const QString& document, bool wide = false)
        : source(numberedBooks(rows))
    {
        std::vector<Col> cols = { { u"CODIGO"_s, u"Código"_s, 10 }, { u"TITULO"_s, u"Título"_s, 20 } };
        if (wide)
            cols.push_back({ u"TITULO"_s, u"Ancho"_s, 60 });
        ListOptions o;
        o.device = std::move(device);
        report = buildList(source, cols, o);
        report->cName = document;
        report->oDevice->setDocument(document);
    }
};

// A report of one record as the catalogues make their record cards and
// loan receipts: the record's title over `title2`, blank columns of the
// widths given, and the body written by the start action. It goes to the
// printer, or to `device` when one is given.
std::unique_ptr<TReport> oneRecordReport(MemorySource& record, const QString& title2, std::vector<int> widths,
    const QString& document, std::shared_ptr<TPrinter> device = {})
{
    ReportSetup s;
    const QString blank = u" "_s;
    s.title = { kit::fixedText(record.fieldGet(record.fieldPos(u"TITULO"_s)).toString()), kit::fixedText(title2) };
    s.header = { kit::fixedText(blank), kit::fixedText(u"Kestrova 7.5"_s) };
    s.footer = { kit::fixedText(blank) };
    s.fonts = { QFont(kFace, 10), QFont(kFace, 10, QFont::Bold), QFont(kFace, 14, QFont::Bold) };
    s.print = !device;
    s.device = std::move(device);
    s.document = document;
    s.source = &record;
    RPTBEGIN(std::move(s));
    for (int width : widths)
        RPTADDCOLUMN(
            blank, [] { return QVariant(u" "_s); }, width);
    return RPTEND();
}

// Writes one line per row: the label in column 1 (second font) and, when a
// field is named, its value in column 2 (first font); an empty row is an
// empty line.
void sayRows(TReport& r, const RecordSource& record, const std::vector<std::pair<QString, QString>>& rows)
{
    for (const auto& [label, field] : rows) {
        r.StartLine();
        if (!label.isEmpty())
            r.Say(1, label, 2);
        if (!field.isEmpty())
            r.Say(2, record.fieldGet(record.fieldPos(field)), 1);
        r.EndLine();
    }
}

MemorySource aBook()
{
    return MemorySource({ u"CODIGO"_s, u"TITULO"_s, u"AUTOR"_s, u"ISBN"_s, u"PRESTAD"_s, u"FECHAPR"_s },
        { { u"0000000042"_s, u"Cien años de soledad"_s, u"García Márquez, Gabriel"_s, u"84-376-0494-X"_s,
            u"Pérez Gil, Ana"_s, u"15-12-2026"_s } });
}

void clickButton(PreviewWindow* w, PreviewWindow::Button b)
{
    QWidget* button = w->findChild<QToolBar*>()->widgetForAction(w->button(b));
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// A preview on screen of a recorded report, closed at the end of the test.
struct Shown {
    std::unique_ptr<PreviewWindow> w;
    explicit Shown(std::shared_ptr<TPrinter> dev)
        : w(std::make_unique<PreviewWindow>(std::move(dev), u"listado.pdf"_s))
    {
        w->resize(1000, 800);
        w->show();
        QTest::qWait(1);
    }
    ~Shown()
    {
        if (w)
            w->close();
    }
};

// Clicks the preview's print button and, in the range dialog, chooses the
// range (103 all, 104 the page shown, 105 from..to) and accepts it.
void printFromPreview(PreviewWindow* w, int radio, const QString& from = {}, const QString& to = {})
{
    testsupport::driveModal([w] { clickButton(w, PreviewWindow::Print); },
        [&](QDialog* dlg) {
            auto* d = qobject_cast<PrintRangeDialog*>(dlg);
            ASSERT_TRUE(d) << "the print-range dialog did not open";
            QApplication::setActiveWindow(d);
            QTest::mouseClick(d->control<QRadioButton>(radio), Qt::LeftButton);
            if (radio == 105) {
                auto* f = d->control<QLineEdit>(106);
                auto* t = d->control<QLineEdit>(107);
                f->setFocus();
                QTest::keyClicks(f, from);
                t->setFocus();
                QTest::keyClicks(t, to);
            }
            QTest::mouseClick(d->control<QPushButton>(101), Qt::LeftButton);
            if (d->isVisible()) {
                ADD_FAILURE() << "the range was refused";
                d->reject();
            }
        });
}

QString code(int n) { return u"%1"_s.arg(n, 10, 10, QLatin1Char('0')); }

bool hasFooter(const QString& text, int page)
{
    return text.contains(QRegularExpression(u"Página\\.:\\s+%1\\b"_s.arg(page)));
}

// True when the PNG holds a square block of `side` pixels that is all dark.
bool hasDarkBlock(const QImage& img, int side)
{
    for (int y = 0; y + side <= img.height(); y += 2)
        for (int x = 0; x + side <= img.width(); x += 2) {
            bool dark = true;
            for (int j = 0; j < side && dark; j += 2)
                for (int i = 0; i < side && dark; i += 2)
                    dark = qGray(img.pixel(x + i, y + j)) < 80;
            if (dark)
                return true;
        }
    return false;
}

} // namespace

TEST_F(PrintQueue, PreviewPrintsAllPagesARangeAndThePageShown)
{
    auto dev = TPrinter::open(TPrinter::Output::Preview, u"Kestrova 7.5"_s);
    ASSERT_TRUE(dev->canPrint()) << "the queue is the default printer";
    BookList list(150, dev, u"Listado"_s);
    ASSERT_EQ(runToDevice(*list.report), dev);
    ASSERT_EQ(dev->pageCount(), 3);
    QString firstOfPage2, firstOfPage3;
    for (const QString& t : pageTexts(*dev, 1))
        if (t.startsWith(u"00"_s) && firstOfPage2.isEmpty())
            firstOfPage2 = t;
    for (const QString& t : pageTexts(*dev, 2))
        if (t.startsWith(u"00"_s) && firstOfPage3.isEmpty())
            firstOfPage3 = t;
    ASSERT_FALSE(firstOfPage2.isEmpty());
    ASSERT_FALSE(firstOfPage3.isEmpty());

    Shown shown(dev);
    PreviewWindow* w = shown.w.get();
    kit::ScriptedResponder responder;

    struct Case {
        const char* what;
        int radio;
        QString from, to;
        int pageShown;
        std::vector<int> footers; // the page numbers printed, in order
        QString mustHave;
        QString mustLack;
    };
    const Case cases[] = {
        { "all pages", 103, {}, {}, 1, { 1, 2, 3 }, code(150), {} },
        { "pages 2 to 2", 105, u"2"_s, u"2"_s, 1, { 2 }, firstOfPage2, code(1) },
        { "pages 2 to 3", 105, u"2"_s, u"3"_s, 1, { 2, 3 }, firstOfPage3, code(1) },
        { "the page shown", 104, {}, {}, 3, { 3 }, firstOfPage3, firstOfPage2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        while (w->currentPage() < c.pageShown)
            w->nextPage();
        const QString token = spooler->newToken();
        dev->setDocument(u"Listado "_s + token);
        printFromPreview(w, c.radio, c.from, c.to);
        EXPECT_TRUE(responder.texts().isEmpty()) << spooler->whyNotPrinted(responder.texts(), dev->printError());
        const QString pdf = spooler->takeJobPdf(token);
        ASSERT_FALSE(pdf.isEmpty()) << "no job came out of the queue\n"
                                    << spooler->whyNotPrinted(responder.texts(), dev->printError());
        const PdfFacts facts = pdfFacts(pdf);
        EXPECT_EQ(facts.pages, int(c.footers.size()));
        EXPECT_FALSE(facts.landscape) << "a portrait list prints in portrait";
        for (size_t i = 0; i < c.footers.size(); ++i)
            EXPECT_TRUE(hasFooter(pdfText(pdf, int(i) + 1), c.footers[i])) << "page " << c.footers[i];
        const QString text = pdfText(pdf);
        EXPECT_TRUE(text.contains(c.mustHave)) << c.mustHave.toStdString();
        if (!c.mustLack.isEmpty()) {
            EXPECT_FALSE(text.contains(c.mustLack)) << c.mustLack.toStdString();
        }
        EXPECT_TRUE(text.contains(u"Listado de prueba"_s));
    }
    EXPECT_EQ(spooler->unfinishedJobs(kQueue), 0);
    EXPECT_EQ(spooler->jobCount(kQueue), 4);
}

TEST_F(PrintQueue, LoanReceiptPrintsFromThePreviewAtOnce)
{
    // A loan receipt always goes to the preview; it is one page, which the
    // print button sends without asking for a range.
    MemorySource book = aBook();
    auto dev = TPrinter::open(TPrinter::Output::Preview, u"Kestrova 7.5"_s);
    auto receipt = oneRecordReport(book, u"Justificante de préstamo del libro"_s, { 20, 60 }, u"Justificante"_s, dev);
    ASSERT_TRUE(receipt->lCreated);
    receipt->bInit = [&book](TReport& r) {
        sayRows(r, book,
            { { u"Código:"_s, u"CODIGO"_s }, { u"Título:"_s, u"TITULO"_s }, { u"Autor:"_s, u"AUTOR"_s }, {}, {},
                { u"Este libro ha sido objeto del siguiente préstamo:"_s, {} }, {}, { u"Prestatario:"_s, u"PRESTAD"_s },
                { u"Fecha de Préstamo:"_s, u"FECHAPR"_s }, {}, { u"Firma del Prestatario:"_s, {} } });
    };
    ASSERT_EQ(runToDevice(*receipt), dev);
    ASSERT_EQ(dev->pageCount(), 1);
    Shown shown(dev);
    const QString token = spooler->newToken();
    dev->setDocument(u"Justificante "_s + token);
    kit::ScriptedResponder responder;
    clickButton(shown.w.get(), PreviewWindow::Print);
    EXPECT_FALSE(QApplication::activeModalWidget()) << "no range dialog for one page";
    EXPECT_TRUE(responder.texts().isEmpty()) << spooler->whyNotPrinted(responder.texts(), dev->printError());
    const QString pdf = spooler->takeJobPdf(token);
    ASSERT_FALSE(pdf.isEmpty()) << "no job came out of the queue\n"
                                << spooler->whyNotPrinted(responder.texts(), dev->printError());
    EXPECT_EQ(pdfFacts(pdf).pages, 1);
    const QString text = pdfText(pdf);
    for (const QString& want : { u"Justificante de préstamo del libro"_s, u"0000000042"_s, u"Prestatario:"_s,
             u"Pérez Gil, Ana"_s, u"15-12-2026"_s, u"Firma del Prestatario:"_s })
        EXPECT_TRUE(text.contains(want)) << want.toStdString();
}

TEST_F(PrintQueue, ListsSentStraightToThePrinterKeepTheirOrientation)
{
    struct Case {
        const char* what;
        bool wide;
        bool landscape;
    };
    const Case cases[] = { { "fits in portrait", false, false }, { "too wide for portrait", true, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString token = spooler->newToken();
        auto dev = TPrinter::open(TPrinter::Output::Printer, u"Kestrova 7.5"_s);
        ASSERT_TRUE(dev->hasDC());
        BookList list(120, dev, u"Listado "_s + token, c.wide);
        ASSERT_TRUE(list.report->lCreated);
        kit::ScriptedResponder responder;
        list.report->Activate();
        EXPECT_TRUE(responder.texts().isEmpty()) << spooler->whyNotPrinted(responder.texts(), dev->printError());
        EXPECT_EQ(dev->orientation(), c.landscape ? 2 : 1);
        const int pages = list.report->nPage;
        ASSERT_GE(pages, 2);

        const QString pdf = spooler->takeJobPdf(token);
        ASSERT_FALSE(pdf.isEmpty()) << "no job came out of the queue\n"
                                    << spooler->whyNotPrinted(responder.texts(), dev->printError());
        const PdfFacts facts = pdfFacts(pdf);
        EXPECT_EQ(facts.pages, pages);
        EXPECT_EQ(facts.landscape, c.landscape) << facts.width << " x " << facts.height;
        const QString text = pdfText(pdf);
        EXPECT_TRUE(text.contains(u"Listado de prueba"_s));
        EXPECT_TRUE(text.contains(u"Título 1"_s));
        EXPECT_TRUE(text.contains(code(120)));
        EXPECT_TRUE(hasFooter(pdfText(pdf, pages), pages));
        EXPECT_TRUE(pdfText(pdf, pages).contains(QRegularExpression(u"Total libros:\\s+120"_s)));
    }
    EXPECT_EQ(spooler->unfinishedJobs(kQueue), 0);
}

TEST_F(PrintQueue, RecordCardPrintsItsValuesAndPicture)
{
    // One record laid out as labelled values over four blank columns, with
    // the cover above them, as the catalogues print a record card.
    MemorySource book = aBook();
    const QString token = spooler->newToken();
    std::unique_ptr<TReport> card
        = oneRecordReport(book, u"Ficha del libro"_s, { 12, 28, 12, 28 }, u"Ficha "_s + token);
    ASSERT_TRUE(card->lCreated);
    QImage cover(200, 200, QImage::Format_RGB32);
    cover.fill(Qt::black);
    card->bInit = [&book, cover](TReport& r) {
        r.StartLine();
        r.SayImage(r.nRow / double(r.nLogPixY), 1.35, cover, 1.0, 1.0);
        r.EndLine();
        for (int i = 0; i < 7; ++i) {
            r.StartLine();
            r.EndLine();
        }
        sayRows(r, book,
            { { u"Código:"_s, u"CODIGO"_s }, { u"Título:"_s, u"TITULO"_s }, { u"Autor:"_s, u"AUTOR"_s },
                { u"I.S.B.N.:"_s, u"ISBN"_s } });
    };
    kit::ScriptedResponder responder;
    card->Activate();
    EXPECT_TRUE(responder.texts().isEmpty()) << spooler->whyNotPrinted(responder.texts(), card->oDevice->printError());

    const QString pdf = spooler->takeJobPdf(token);
    ASSERT_FALSE(pdf.isEmpty()) << "no job came out of the queue\n"
                                << spooler->whyNotPrinted(responder.texts(), card->oDevice->printError());
    EXPECT_EQ(pdfFacts(pdf).pages, 1);
    const QString text = pdfText(pdf);
    for (const QString& want : { u"Ficha del libro"_s, u"Código:"_s, u"0000000042"_s, u"Título:"_s,
             u"Cien años de soledad"_s, u"García Márquez, Gabriel"_s, u"84-376-0494-X"_s })
        EXPECT_TRUE(text.contains(want)) << want.toStdString();

    // The cover (an inch of black) comes out of the queue as well.
    testsupport::TempDir dir;
    const QString png = QString::fromStdString((dir / "card").string());
    QProcess p;
    p.start(u"pdftoppm"_s, { u"-png"_s, u"-r"_s, u"40"_s, u"-singlefile"_s, pdf, png });
    ASSERT_TRUE(p.waitForFinished(30000) && p.exitCode() == 0);
    const QImage page(png + u".png"_s);
    ASSERT_FALSE(page.isNull());
    EXPECT_TRUE(hasDarkBlock(page, 30)) << "the picture is missing from the printed card";
}

TEST_F(PrintQueue, WithNoPrinterTheUserIsToldSoAndNothingIsQueued)
{
    ASSERT_TRUE(spooler->removeQueue(kQueue)) << spooler->lastOutput().toStdString();
    kit::ScriptedResponder responder;

    // Straight to the printer: the report is not even made.
    auto printing = TPrinter::open(TPrinter::Output::Printer, u"Kestrova 7.5"_s);
    EXPECT_FALSE(printing->hasDC());
    EXPECT_FALSE(printing->canPrint());
    BookList list(20, printing, u"Listado"_s);
    EXPECT_FALSE(list.report->lCreated);
    list.report->Activate();
    EXPECT_EQ(responder.texts(), QStringList { u"No hay ninguna impresora instalada."_s });

    // The preview still shows the report, and its print button says the same.
    auto dev = TPrinter::open(TPrinter::Output::Preview, u"Kestrova 7.5"_s);
    EXPECT_TRUE(dev->hasDC());
    EXPECT_FALSE(dev->canPrint());
    BookList shownList(150, dev, u"Listado"_s);
    ASSERT_EQ(runToDevice(*shownList.report), dev);
    Shown shown(dev);
    clickButton(shown.w.get(), PreviewWindow::Print);
    EXPECT_EQ(responder.texts(),
        (QStringList { u"No hay ninguna impresora instalada."_s, u"No hay ninguna impresora instalada."_s }));
    EXPECT_FALSE(QApplication::activeModalWidget());
}

TEST_F(PrintQueue, PrinterRemovedWhileThePreviewIsOpenFailsPlainly)
{
    auto dev = TPrinter::open(TPrinter::Output::Preview, u"Kestrova 7.5"_s);
    ASSERT_TRUE(dev->canPrint());
    BookList list(150, dev, u"Listado"_s);
    ASSERT_EQ(runToDevice(*list.report), dev);
    Shown shown(dev);
    ASSERT_TRUE(spooler->removeQueue(kQueue)) << spooler->lastOutput().toStdString();
    kit::ScriptedResponder responder;
    printFromPreview(shown.w.get(), 103);
    EXPECT_EQ(responder.texts(), QStringList { u"No se ha podido imprimir el informe."_s });
    EXPECT_TRUE(dev->printError().contains(u"does not know the queue"_s)) << dev->printError().toStdString();
    EXPECT_TRUE(shown.w->isVisible()) << "the preview stays open";
}

TEST_F(PrintQueue, StoppedOrRefusingQueueGivesTheFailureAndPrintsNothing)
{
    struct Case {
        const char* what;
        bool (PrintSpooler::*spoil)(const QString&);
        QString why;
    };
    const Case cases[] = {
        { "stopped queue", &PrintSpooler::stopQueue, u"is stopped"_s },
        { "queue refusing jobs", &PrintSpooler::rejectJobs, u"is not accepting jobs"_s },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(spooler->addPdfQueue(kQueue)) << spooler->lastOutput().toStdString();
        const int jobsBefore = spooler->jobCount(kQueue);

        // The device is made while the queue is fine; it goes wrong before
        // the report is printed.
        const QString direct = spooler->newToken();
        auto printing = TPrinter::open(TPrinter::Output::Printer, u"Kestrova 7.5"_s);
        ASSERT_TRUE(printing->hasDC());
        BookList list(60, printing, u"Listado "_s + direct);
        ASSERT_TRUE((spooler.get()->*c.spoil)(kQueue)) << spooler->lastOutput().toStdString();
        kit::ScriptedResponder responder;
        list.report->Activate();
        EXPECT_EQ(responder.texts(), QStringList { u"No se ha podido imprimir el informe."_s });
        EXPECT_TRUE(printing->printError().contains(c.why)) << printing->printError().toStdString();

        // The same from the preview's print button.
        const QString fromPreview = spooler->newToken();
        auto dev = TPrinter::open(TPrinter::Output::Preview, u"Kestrova 7.5"_s);
        ASSERT_TRUE(dev->canPrint());
        BookList shownList(150, dev, u"Listado "_s + fromPreview);
        ASSERT_EQ(runToDevice(*shownList.report), dev);
        {
            Shown shown(dev);
            printFromPreview(shown.w.get(), 103);
        }
        EXPECT_EQ(responder.texts(),
            (QStringList { u"No se ha podido imprimir el informe."_s, u"No se ha podido imprimir el informe."_s }));

        EXPECT_EQ(spooler->jobCount(kQueue), jobsBefore) << "no job was queued";
        EXPECT_FALSE(spooler->hasJob(direct)) << "the spooler holds no job that could print it later";
        EXPECT_FALSE(spooler->hasJob(fromPreview)) << "the spooler holds no job that could print it later";
        EXPECT_TRUE(spooler->noJobPdf(direct));
        EXPECT_TRUE(spooler->noJobPdf(fromPreview));
        ASSERT_TRUE(spooler->removeQueue(kQueue));
    }
}

TEST_F(PrintQueue, QueueThatStopsOnTheJobGivesTheFailureAndCancelsIt)
{
    // The spooler takes the job, the printer fails on it and the queue
    // stops: nothing came out, and nothing may come out later either.
    const QString broken = u"Kestrova_Roto"_s;
    ASSERT_TRUE(spooler->addBrokenQueue(broken)) << spooler->lastOutput().toStdString();
    const QString token = spooler->newToken();
    auto printing = TPrinter::open(TPrinter::Output::Printer, u"Kestrova 7.5"_s);
    ASSERT_TRUE(printing->hasDC());
    BookList list(20, printing, u"Listado "_s + token);
    kit::ScriptedResponder responder;
    list.report->Activate();
    EXPECT_EQ(responder.texts(), QStringList { u"No se ha podido imprimir el informe."_s });
    EXPECT_TRUE(printing->printError().contains(u"was cancelled"_s)) << printing->printError().toStdString();
    EXPECT_EQ(spooler->jobCount(broken), 1) << "the spooler did take the job";
    EXPECT_EQ(spooler->unfinishedJobs(broken), 0) << "the job left waiting was cancelled";
}

// cups-pdf makes its folders on its first job and fails the job when another
// job made one in between, so two tests printing their first jobs at once
// lost one of them. Both folders are there before a queue takes a job.
TEST_F(PrintQueue, TheBackendsFoldersAreMadeBeforeTheFirstJob)
{
    QString why;
    const CupsPdfFolders folders = PrintSpooler::cupsPdfFolders(u"/etc/cups/cups-pdf.conf"_s, &why);
    ASSERT_FALSE(folders.out.isEmpty()) << why.toStdString();
    EXPECT_TRUE(QFileInfo(folders.out).isDir()) << folders.out.toStdString();
    EXPECT_TRUE(QFileInfo(folders.spool).isDir()) << folders.spool.toStdString();
}

TEST(PrintSpoolerFolders, MadeAsTheConfigurationSaysAndAlreadyMadeIsNoFailure)
{
    testsupport::TempDir dir;
    const QString base = QString::fromStdString(dir.str());
    const QString conf = base + u"/cups-pdf.conf"_s;
    struct Case {
        const char* what;
        QString text;
        QString out; // as they must come out; empty: the defaults, not made here
        QString spool;
    };
    const passwd* me = getpwuid(::geteuid());
    ASSERT_NE(me, nullptr);
    const QString home = QFile::decodeName(me->pw_dir);
    const Case cases[] = {
        { "both set, with ${HOME}", u"# Out /nowhere\nOut %1/home/${HOME}/PDF\nSpool  %1/spool/SPOOL\n"_s.arg(base),
            base + u"/home/"_s + home + u"/PDF"_s, base + u"/spool/SPOOL"_s },
        { "spool not set", u"Out %1/out\n"_s.arg(base), base + u"/out"_s, u"/var/spool/cups-pdf/SPOOL"_s },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile f(conf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.text.toUtf8());
        f.close();
        const CupsPdfFolders folders = PrintSpooler::cupsPdfFolders(conf);
        EXPECT_EQ(folders.out, QDir::cleanPath(c.out));
        EXPECT_EQ(folders.spool, c.spool);
    }

    // Made once, and again over folders that are there already, as when
    // another test made them a moment before.
    QFile f(conf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(u"Out %1/home/PDF\nSpool %1/spool/SPOOL\n"_s.arg(base).toUtf8());
    f.close();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QString why;
        ASSERT_TRUE(PrintSpooler::makeCupsPdfFolders(conf, &why)) << why.toStdString();
        EXPECT_TRUE(QFileInfo(base + u"/home/PDF"_s).isDir());
        EXPECT_TRUE(QFileInfo(base + u"/spool/SPOOL"_s).isDir());
        EXPECT_EQ(QFileInfo(base + u"/spool/SPOOL"_s).permissions() & QFileDevice::ExeOther, QFileDevice::ExeOther);
    }

    QString why;
    EXPECT_FALSE(PrintSpooler::makeCupsPdfFolders(base + u"/missing.conf"_s, &why));
    EXPECT_TRUE(why.contains(u"missing.conf"_s)) << why.toStdString();
}
