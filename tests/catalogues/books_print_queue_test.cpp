// Printing books as users print, through a real CUPS queue on the cups-pdf
// printer: the books window's "Imprimir" opens the report dialog, and its
// "&Imprimir" sends a list (portrait and landscape), the record card (with
// and without its cover) or the loan receipt straight to the printer; the
// receipt a loan prints goes through the preview's print button. Every job
// is read back from the PDF the queue wrote: its text, its page count
// against the preview of the same choices, and its direction. With no
// printer, or with a queue stopped or refusing jobs, the user gets the
// program's message and nothing comes out.
//
// Driven with real clicks; the message boxes are answered by the responder.
#include "preview_driver.h"
#include "print_queue.h"

#include "books_app.h"
#include "catalogues/collections.h"
#include "catalogues/libros.h"
#include "catalogues/libros_print.h"
#include "collection/catalogue.h"
#include "datacmd/areas.h"
#include "datacmd/entries.h"
#include "datacmd/open.h"
#include "kgen/sampledata.h"
#include "platform/dbf/table.h"
#include "platform/kit/ansi.h"
#include "platform/kit/dialog.h"
#include "platform/kit/ini.h"
#include "platform/kit/mainwindow.h"
#include "platform/kit/printer.h"
#include "platform/kit/responder.h"
#include "platform/kit/ribbonbar.h"
#include "platform/kit/xbrowse.h"
#include "qt_support.h"
#include "reports/preview.h"
#include "shell/aget.h"
#include "shell/app.h"
#include "test_support.h"
#include "ui/tvitem.h"
#include "ui/tvmenu.h"

#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>
#include <set>

using namespace Qt::Literals::StringLiterals;
using catalogue::CatalogueWindow;
using reportstest::PdfFacts;
using reportstest::PrintSpooler;
namespace fs = std::filesystem;

namespace {

const QString kQueue = u"Kestrova_Libros"_s;

// The rows of the column page (in the books' default order) a list keeps:
// código, título, autor, materia, propietario, ubicación and editorial fit a
// portrait page; with the original title as well they only fit across a
// landscape one.
const std::set<int> kPortraitColumns = { 1, 2, 4, 5, 7, 8, 9 };
const std::set<int> kLandscapeColumns = { 1, 2, 3, 4, 5, 7, 8, 9 };

// Radio ids of the first page: the record card, its cover, the receipt.
constexpr int kCardKind = 117;
constexpr int kCoverBox = 118;
constexpr int kReceiptKind = 119;

// Buttons of the report dialog.
constexpr int kPreviewButton = 101;
constexpr int kPrintButton = 102;

// The books window of the running program over a sample data folder, its
// printer the default queue of a spooler of the test's own.
class BooksPrintQueueTest : public bookstest::BooksAppTest {
protected:
    kit::PrinterFactory previousPrinter;
    std::unique_ptr<PrintSpooler> spooler;
    testsupport::ShortTempDir pictures; // cover paths that fit the table's field

    void SetUp() override
    {
        // The system's printer, which is the spooler's default queue.
        previousPrinter = kit::setPrinterFactory({});
        spooler = std::make_unique<PrintSpooler>();
        if (!spooler->running())
            GTEST_SKIP() << spooler->reason().toStdString();
        ASSERT_TRUE(spooler->addPdfQueue(kQueue)) << spooler->lastOutput().toStdString();
    }

    void TearDown() override
    {
        closeApp();
        spooler.reset();
        kit::setPrinterFactory(previousPrinter);
    }

    void start(std::uint32_t books) { startOnBooks(books); }

    // The next job's title (the product's name and version) carries a token
    // of its own, by which its PDF is told apart from every other job.
    QString nameNextJob()
    {
        const QString token = spooler->newToken();
        app->cVersion = u"7.5 "_s + token;
        return token;
    }

    // Clicks "Imprimir", lets `choose` act on the report dialog and presses
    // `button`. For the preview, `onPreview` acts on it and it is closed.
    // Returns once the command is over.
    void printFromDialog(const std::function<void(kit::TDialog*)>& choose, int button,
        const std::function<void(reports::PreviewWindow*)>& onPreview = {})
    {
        int step = 0;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (step == 0) {
                auto* dlg = qobject_cast<kit::TDialog*>(QApplication::activeModalWidget());
                if (!dlg || !dlg->isVisible() || dlg->resourceName().compare(u"INFORME"_s, Qt::CaseInsensitive) != 0)
                    return;
                step = 1;
                dlg->activateWindow();
                QApplication::setActiveWindow(dlg);
                choose(dlg);
                if (button != kPreviewButton) {
                    step = 2;
                    poll.stop();
                }
                QTest::mouseClick(dlg->control(button), Qt::LeftButton);
            } else if (step == 1) {
                reports::PreviewWindow* preview = reports::PreviewWindow::current();
                if (!preview || !preview->isVisible())
                    return;
                step = 2;
                poll.stop();
                if (onPreview)
                    onPreview(preview);
                preview->button(reports::PreviewWindow::Exit)->trigger();
            }
        });
        poll.start();
        clickItem(u"Imprimir"_s);
        EXPECT_TRUE(testsupport::waitUntil(
            [&] { return step == 2 && !QApplication::activeModalWidget() && !reports::PreviewWindow::current(); },
            90000));
        poll.stop();
        EXPECT_EQ(step, 2) << "the report dialog or the preview did not open: "
                           << boxes.texts().join(u" | "_s).toStdString();
        EXPECT_EQ(app->nEdit, 0);
    }

    // Shows the columns in `rows` (1-based rows of the column page) and
    // hides the others, with the page's show and hide buttons.
    static void keepColumns(kit::TDialog* dlg, const std::set<int>& rows)
    {
        auto* grid = dlg->findChild<kit::TXBrowse*>(u"columns"_s);
        ASSERT_NE(grid, nullptr);
        QWidget* page = dlg->findChild<QWidget*>(u"INFORME2"_s);
        ASSERT_NE(page, nullptr);
        QWidget* show = page->findChild<QWidget*>(u"id203"_s);
        QWidget* hide = page->findChild<QWidget*>(u"id204"_s);
        ASSERT_TRUE(show && hide);
        for (int row = 26; row >= 1; --row) {
            grid->goToKey(row);
            QTest::mouseClick(rows.count(row) ? show : hide, Qt::LeftButton);
        }
    }

    // Clicks the radio or check box `id` of the books' first page.
    static void clickFirstPage(kit::TDialog* dlg, int id)
    {
        QWidget* page = dlg->findChild<QWidget*>(u"INFORME1LI"_s);
        ASSERT_NE(page, nullptr);
        auto* b = page->findChild<QAbstractButton*>(u"id%1"_s.arg(id));
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isEnabled()) << "id" << id;
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
    }

    // The codes of the books in the window's order.
    std::vector<QString> codesInOrder()
    {
        std::vector<QString> codes;
        dbf::Table& t = books();
        const std::uint32_t at = t.recno();
        EXPECT_TRUE(t.goTop().ok());
        while (!t.eof()) {
            codes.push_back(kit::fromAnsi(t.text("LICODIGO")).trimmed());
            EXPECT_TRUE(t.skip(1).ok());
        }
        EXPECT_TRUE(t.goTo(at).ok());
        return codes;
    }

    // Makes the first book of the window's order current, with a cover of
    // one dark colour.
    void giveFirstBookACover()
    {
        QImage cover(360, 520, QImage::Format_RGB32);
        cover.fill(QColor(20, 20, 20));
        const QString coverFile = QString::fromStdString((pictures / "portada.png").string());
        ASSERT_TRUE(cover.save(coverFile));
        dbf::Table& t = books();
        ASSERT_TRUE(t.goTop().ok());
        ASSERT_TRUE(t.putText("LIIMAGEN", kit::toAnsi(coverFile)).ok());
        ASSERT_TRUE(t.commit().ok());
        window()->grid()->refresh();
    }

    // Makes a lent book current; returns its borrower.
    QString makeALentBookCurrent()
    {
        dbf::Table& t = books();
        EXPECT_TRUE(t.selectOrder("PRESTADOS").ok());
        EXPECT_TRUE(t.goTop().ok());
        EXPECT_FALSE(t.eof()) << "the sample data lend some books";
        const std::uint32_t lent = t.recno();
        const QString borrower = kit::fromAnsi(t.text("LIPRESTAD")).trimmed();
        EXPECT_TRUE(t.selectOrder("TITULO").ok());
        EXPECT_TRUE(t.goTo(lent).ok());
        window()->grid()->refresh();
        return borrower;
    }
};

QString code(const dbf::Table& t) { return kit::fromAnsi(t.text("LICODIGO")).trimmed(); }
QString title(const dbf::Table& t) { return kit::fromAnsi(t.text("LITITULO")).trimmed(); }

// The page of a PDF rendered at 40 pixels an inch (empty when it cannot be).
QImage renderPage(const QString& pdf, const testsupport::TempDir& dir, const char* name)
{
    const QString png = QString::fromStdString((dir / name).string());
    QProcess p;
    p.start(u"pdftoppm"_s, { u"-png"_s, u"-r"_s, u"40"_s, u"-singlefile"_s, pdf, png });
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QImage(png + u".png"_s);
}

// True when the picture holds a square block of `side` pixels, all dark.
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

bool hasFooter(const QString& text, int page)
{
    return text.contains(QRegularExpression(u"Página\\.:\\s+%1\\b"_s.arg(page)));
}

} // namespace

TEST_F(BooksPrintQueueTest, ListsFromTheDialogPrintAsThePreviewShowsThem)
{
    start(150);
    const std::vector<QString> codes = codesInOrder();
    ASSERT_GT(codes.size(), 100u);
    struct Case {
        const char* what;
        const std::set<int>* columns;
        bool landscape;
    };
    const Case cases[] = {
        { "portrait list", &kPortraitColumns, false },
        { "landscape list", &kLandscapeColumns, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The preview of the choices gives the pages the printer must get.
        int previewPages = 0;
        printFromDialog([&](kit::TDialog* dlg) { keepColumns(dlg, *c.columns); }, kPreviewButton,
            [&](reports::PreviewWindow* preview) {
                preview->layOut();
                previewPages = preview->pageCount();
            });
        ASSERT_GE(previewPages, 2);
        EXPECT_FALSE(boxes.texts().join(u'\n').contains(u"El ancho del informe"_s)) << "the columns fit";

        // The dialog remembers the columns; "&Imprimir" sends the same list.
        boxes.clear();
        const QString token = nameNextJob();
        printFromDialog([](kit::TDialog*) {}, kPrintButton);
        EXPECT_TRUE(boxes.texts().isEmpty()) << spooler->whyNotPrinted(boxes.texts());
        const QString pdf = spooler->takeJobPdf(token);
        ASSERT_FALSE(pdf.isEmpty()) << "no job came out of the queue\n" << spooler->whyNotPrinted(boxes.texts());
        const PdfFacts facts = reportstest::pdfFacts(pdf);
        EXPECT_EQ(facts.pages, previewPages);
        EXPECT_EQ(facts.landscape, c.landscape) << facts.width << " x " << facts.height;
        const QString text = reportstest::pdfText(pdf);
        EXPECT_TRUE(text.contains(u"Kestrova 7.5"_s));
        EXPECT_EQ(text.contains(u"Tít. Original"_s), c.landscape);
        for (int page = 1; page <= facts.pages; ++page)
            EXPECT_TRUE(hasFooter(reportstest::pdfText(pdf, page), page)) << "page " << page;
        EXPECT_TRUE(reportstest::pdfText(pdf, facts.pages)
                        .contains(QRegularExpression(u"Total libros:\\s+%1\\b"_s.arg(codes.size()))));
        // Every book is printed, in the window's order.
        qsizetype from = 0;
        int found = 0;
        for (const QString& code : codes) {
            const qsizetype at = text.indexOf(code, from);
            if (at >= 0) {
                ++found;
                from = at;
            }
        }
        EXPECT_EQ(found, int(codes.size()));
        boxes.clear();
    }
    EXPECT_EQ(spooler->unfinishedJobs(kQueue), 0);
    EXPECT_EQ(spooler->jobCount(kQueue), 2);
}

TEST_F(BooksPrintQueueTest, RecordCardPrintsWithAndWithoutItsCover)
{
    start(30);
    giveFirstBookACover();
    dbf::Table& t = books();
    const QString bookCode = code(t);
    const QString bookTitle = title(t);
    struct Case {
        const char* what;
        bool cover;
    };
    for (const Case& c : { Case { "with its cover", true }, Case { "without its cover", false } }) {
        SCOPED_TRACE(c.what);
        const QString token = nameNextJob();
        printFromDialog(
            [&](kit::TDialog* dlg) {
                clickFirstPage(dlg, kCardKind);
                // The box keeps the last choice; click it only to change it.
                auto* box = dlg->findChild<QWidget*>(u"INFORME1LI"_s)->findChild<QCheckBox*>(u"id%1"_s.arg(kCoverBox));
                ASSERT_NE(box, nullptr);
                ASSERT_TRUE(box->isEnabled());
                if (box->isChecked() != c.cover)
                    clickFirstPage(dlg, kCoverBox);
                EXPECT_EQ(box->isChecked(), c.cover);
            },
            kPrintButton);
        EXPECT_TRUE(boxes.texts().isEmpty()) << spooler->whyNotPrinted(boxes.texts());
        const QString pdf = spooler->takeJobPdf(token);
        ASSERT_FALSE(pdf.isEmpty()) << "no job came out of the queue\n" << spooler->whyNotPrinted(boxes.texts());
        const PdfFacts facts = reportstest::pdfFacts(pdf);
        EXPECT_EQ(facts.pages, 1);
        EXPECT_FALSE(facts.landscape);
        const QString text = reportstest::pdfText(pdf);
        for (const QString& want : { u"Ficha del libro"_s, bookTitle, u"Código:"_s, bookCode, u"I.S.B.N.:"_s,
                 u"Encuadernación:"_s, u"Centro Compra:"_s })
            EXPECT_TRUE(text.contains(want)) << want.toStdString() << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains(u"Total libros"_s));
        const QImage page = renderPage(pdf, dir, c.cover ? "with" : "without");
        ASSERT_FALSE(page.isNull());
        EXPECT_EQ(hasDarkBlock(page, 30), c.cover) << "the cover on the printed card";
        EXPECT_EQ(code(t), bookCode) << "the current book stays current";
    }
    EXPECT_EQ(spooler->unfinishedJobs(kQueue), 0);
}

TEST_F(BooksPrintQueueTest, LoanReceiptPrintsFromTheDialogAndFromItsPreview)
{
    start(60);
    const QString borrower = makeALentBookCurrent();
    ASSERT_FALSE(borrower.isEmpty());
    const QString bookCode = code(books());
    auto checkReceipt = [&](const QString& token) {
        const QString pdf = spooler->takeJobPdf(token);
        ASSERT_FALSE(pdf.isEmpty()) << "no job came out of the queue\n" << spooler->whyNotPrinted(boxes.texts());
        EXPECT_EQ(reportstest::pdfFacts(pdf).pages, 1);
        const QString text = reportstest::pdfText(pdf);
        for (const QString& want : { u"Justificante de préstamo del libro"_s, bookCode, u"Prestatario:"_s, borrower,
                 u"Fecha de Préstamo:"_s, u"Firma del Prestatario:"_s })
            EXPECT_TRUE(text.contains(want)) << want.toStdString() << "\n" << text.toStdString();
    };

    {
        SCOPED_TRACE("report dialog, Imprimir");
        const QString token = nameNextJob();
        printFromDialog([](kit::TDialog* dlg) { clickFirstPage(dlg, kReceiptKind); }, kPrintButton);
        EXPECT_TRUE(boxes.texts().isEmpty()) << spooler->whyNotPrinted(boxes.texts());
        checkReceipt(token);
    }
    {
        // The receipt a loan prints opens the preview; its print button
        // sends the one page without asking for a range.
        SCOPED_TRACE("receipt preview, print button");
        const QString token = nameNextJob();
        // The preview is modal: it is found and driven from a timer.
        const testsupport::OnPreviewShown driver([](reports::PreviewWindow* preview) {
            QWidget* print
                = preview->findChild<QToolBar*>()->widgetForAction(preview->button(reports::PreviewWindow::Print));
            ASSERT_NE(print, nullptr);
            QTest::mouseClick(print, Qt::LeftButton);
            QWidget* modal = QApplication::activeModalWidget();
            EXPECT_TRUE(!modal || modal == preview) << "no range dialog for one page";
            preview->button(reports::PreviewWindow::Exit)->trigger();
        });
        LIIMPRIMIRJUSTIF();
        EXPECT_TRUE(driver.shown());
        EXPECT_TRUE(boxes.texts().isEmpty()) << spooler->whyNotPrinted(boxes.texts());
        checkReceipt(token);
    }
    EXPECT_EQ(spooler->unfinishedJobs(kQueue), 0);
    EXPECT_EQ(spooler->jobCount(kQueue), 2);
}

TEST_F(BooksPrintQueueTest, WithNoPrinterImprimirSaysSo)
{
    start(30);
    ASSERT_TRUE(spooler->removeQueue(kQueue)) << spooler->lastOutput().toStdString();
    giveFirstBookACover();
    struct Case {
        const char* what;
        std::function<void(kit::TDialog*)> choose;
    };
    const Case cases[] = {
        { "a list", [](kit::TDialog* dlg) { keepColumns(dlg, kPortraitColumns); } },
        { "the record card", [](kit::TDialog* dlg) { clickFirstPage(dlg, kCardKind); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        printFromDialog(c.choose, kPrintButton);
        EXPECT_EQ(boxes.texts(), QStringList { u"No hay ninguna impresora instalada."_s });
        EXPECT_TRUE(window()->grid()->isVisible()) << "the books window is still there";
    }
}

TEST_F(BooksPrintQueueTest, StoppedOrRefusingQueueGivesTheFailureAndPrintsNothing)
{
    start(30);
    struct Case {
        const char* what;
        bool (PrintSpooler::*spoil)(const QString&);
        std::function<void(kit::TDialog*)> choose;
    };
    const Case cases[] = {
        { "list, queue stopped", &PrintSpooler::stopQueue,
            [](kit::TDialog* dlg) { keepColumns(dlg, kPortraitColumns); } },
        { "record card, queue stopped", &PrintSpooler::stopQueue,
            [](kit::TDialog* dlg) { clickFirstPage(dlg, kCardKind); } },
        { "list, queue refusing jobs", &PrintSpooler::rejectJobs, [](kit::TDialog* dlg) { clickFirstPage(dlg, 100); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(spooler->addPdfQueue(kQueue)) << spooler->lastOutput().toStdString();
        ASSERT_TRUE((spooler.get()->*c.spoil)(kQueue)) << spooler->lastOutput().toStdString();
        const int jobsBefore = spooler->jobCount(kQueue);
        boxes.clear();
        const QString token = nameNextJob();
        printFromDialog(c.choose, kPrintButton);
        EXPECT_EQ(boxes.texts(), QStringList { u"No se ha podido imprimir el informe."_s });
        EXPECT_EQ(spooler->jobCount(kQueue), jobsBefore) << "no job was queued";
        EXPECT_FALSE(spooler->hasJob(token)) << "the spooler holds no job that could print it later";
        EXPECT_TRUE(spooler->noJobPdf(token));
        ASSERT_TRUE(spooler->removeQueue(kQueue)) << spooler->lastOutput().toStdString();
    }
}
