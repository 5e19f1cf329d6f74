// The print preview offscreen, driven with real key, wheel and mouse events:
// navigation and its label, zoom and factors, the two-page view, double
// clicks, the print-range dialog, the PDF button, and the one-preview rule.
#include "report_fixture.h"

#include "platform/kit/mainwindow.h"
#include "platform/kit/responder.h"
#include "reports/environment.h"
#include "reports/pageview.h"
#include "reports/preview.h"
#include "reports/printrange.h"
#include "test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace reports;
using namespace reportstest;
using namespace Qt::StringLiterals;

namespace {

// Two columns only: the code and the title.
const std::vector<Col> kCols = {
    { u"CODIGO"_s, u"Código"_s, 10 },
    { u"TITULO"_s, u"Título"_s, 20 },
};

// A recorded report of `rows` books (150 give three pages), optionally as
// wide as a landscape page, on the given device.
std::shared_ptr<kit::TPrinter> recorded(int rows, bool wide = false, std::shared_ptr<kit::TPrinter> device = {})
{
    // Sources are kept for the program's life, one appended per call, so every device returned can
    // still reach its rows.
    static std::vector<std::unique_ptr<MemorySource>> keep;
    keep.push_back(std::make_unique<MemorySource>(numberedBooks(rows)));
    std::vector<Col> cols = kCols;
    // A 60-wide extra column makes the report landscape; the tests see orientation 2.
    if (wide)
        cols.push_back({ u"TITULO"_s, u"Ancho"_s, 60 });
    ListOptions o;
    o.device = std::move(device);
    auto r = buildList(*keep.back(), cols, o);
    return runToDevice(*r);
}

// A preview on screen, closed and deleted at the end of the test.
struct Shown {
    // Owns the preview. The destructor closes it, and the pointer then deletes it.
    std::unique_ptr<PreviewWindow> w;
    explicit Shown(std::shared_ptr<kit::TPrinter> dev, const QString& pdf = u"listado.pdf"_s)
        : w(std::make_unique<PreviewWindow>(std::move(dev), pdf))
    {
        w->resize(1000, 800);
        w->show();
        // A short wait lets the show and layout events run before the test acts.
        QTest::qWait(1);
    }
    ~Shown()
    {
        // Closed before deletion, unless the pointer was emptied.
        if (w)
            w->close();
    }
    PreviewWindow* operator->() const { return w.get(); }
};

void clickButton(PreviewWindow* w, PreviewWindow::Button b)
{
    // The toolbar widget behind button `b`'s action. The test fails here if there is none.
    QWidget* button = w->findChild<QToolBar*>()->widgetForAction(w->button(b));
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

void wheel(QWidget* view, int delta, Qt::MouseButtons buttons = Qt::NoButton)
{
    // The wheel turns at the view's centre with a vertical delta only. The tests treat a positive
    // delta as turning away from the user.
    const QPointF at(view->width() / 2.0, view->height() / 2.0);
    QWheelEvent ev(
        at, view->mapToGlobal(at), QPoint(), QPoint(0, delta), buttons, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &ev);
}

// Runs `drive` on the print-range dialog once it is on screen. The watch
// lasts as long as the token returned is kept.
std::shared_ptr<int> whenRangeDialogShows(std::function<void(PrintRangeDialog*)> drive)
{
    // The token's lifetime bounds the watch. The polling closure holds only a weak reference to
    // it.
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> alive = token;
    // The closure reaches itself through a weak pointer, so it forms no cycle. Each timer it
    // schedules keeps a strong copy, so once it stops rescheduling, the closure is freed.
    auto poll = std::make_shared<std::function<void()>>();
    std::weak_ptr<std::function<void()>> self = poll;
    *poll = [drive, alive, self] {
        if (alive.expired())
            return;
        // A visible modal print-range dialog is made the active window and handed to drive, and
        // polling ends.
        if (auto* d = qobject_cast<PrintRangeDialog*>(QApplication::activeModalWidget()); d && d->isVisible()) {
            QApplication::setActiveWindow(d);
            drive(d);
            return;
        }
        if (auto again = self.lock())
            QTimer::singleShot(5, [again] { (*again)(); });
    };
    // The first look happens once control returns to the event loop.
    QTimer::singleShot(0, [poll] { (*poll)(); });
    return token;
}

// Installs a printer that prints into a PDF file for the test's lifetime.
struct PdfPrinter {
    testsupport::TempDir dir;
    QString out = QString::fromStdString((dir / "impreso.pdf").string());
    kit::PrinterFactory previous;
    PdfPrinter()
    {
        // The factory captures its own copy of the output path. Each printer it makes writes a PDF
        // at 150 dpi to that path.
        previous = kit::setPrinterFactory([o = out] {
            auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(o);
            p->setResolution(150);
            return p;
        });
    }
    // Restores the earlier factory, so later tests print as before.
    ~PdfPrinter() { kit::setPrinterFactory(previous); }
    QString text() const { return runTool(u"pdftotext"_s, { out, u"-"_s }); }
    int pages() const
    {
        const QString info = runTool(u"pdfinfo"_s, { out });
        const auto m = QRegularExpression(u"Pages:\\s+(\\d+)"_s).match(info);
        // Gives -1 when pdfinfo shows no page count, as when nothing was printed.
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
};

// The record code as the list prints it, padded to ten digits: 42 gives 0000000042.
QString code(int n) { return u"%1"_s.arg(n, 10, 10, QLatin1Char('0')); }

} // namespace

TEST(PreviewNavigation, ButtonsKeysAndWheelMoveThroughThePages)
{
    auto dev = recorded(150);
    // 150 rows give three pages.
    ASSERT_EQ(dev->pageCount(), 3);
    Shown w(dev);
    PageView* view = w->pageView();
    EXPECT_EQ(w->pageLabelText(), u"Página número: 1 / 3"_s);
    EXPECT_EQ(w->windowTitle(), u"Kestrova 7.5"_s);

    const int beeps = TEST_beepCount();
    clickButton(w.w.get(), PreviewWindow::Previous); // at page 1: refused
    EXPECT_EQ(TEST_beepCount(), beeps + 1);
    clickButton(w.w.get(), PreviewWindow::Next);
    EXPECT_EQ(w->currentPage(), 2);
    // currentPage counts from 1, while the view's page counts from 0.
    EXPECT_EQ(view->page(), 1);
    EXPECT_EQ(w->pageLabelText(), u"Página número: 2 / 3"_s);
    QTest::keyClick(view, Qt::Key_PageDown);
    EXPECT_EQ(w->currentPage(), 3);
    QTest::keyClick(view, Qt::Key_PageDown); // at the last page: refused
    EXPECT_EQ(w->currentPage(), 3);
    // Each of the two refusals beeped once.
    EXPECT_EQ(TEST_beepCount(), beeps + 2);
    QTest::keyClick(view, Qt::Key_Home);
    EXPECT_EQ(w->currentPage(), 1);
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(w->currentPage(), 3);
    QTest::keyClick(view, Qt::Key_PageUp);
    EXPECT_EQ(w->currentPage(), 2);

    wheel(view, -120); // towards the user: next page
    EXPECT_EQ(w->currentPage(), 3);
    wheel(view, 120); // away: previous page
    EXPECT_EQ(w->currentPage(), 2);
    wheel(view, 120, Qt::MiddleButton); // middle button held: first page
    EXPECT_EQ(w->currentPage(), 1);
    wheel(view, -120, Qt::MiddleButton);
    // With the middle button held, turning towards the user goes to the last page.
    EXPECT_EQ(w->currentPage(), 3);
    clickButton(w.w.get(), PreviewWindow::First);
    EXPECT_EQ(w->currentPage(), 1);
    clickButton(w.w.get(), PreviewWindow::Last);
    EXPECT_EQ(w->pageLabelText(), u"Página número: 3 / 3"_s);
}

TEST(PreviewWindowLife, EscClosesThePreviewPlainOrZoomed)
{
    for (const bool zoomed : { false, true }) {
        SCOPED_TRACE(zoomed ? "zoomed" : "whole page");
        Shown w(recorded(150));
        // The window must be active for the Escape key to reach it.
        QApplication::setActiveWindow(w.w.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.w.get()));
        if (zoomed)
            clickButton(w.w.get(), PreviewWindow::Zoom);
        ASSERT_EQ(w->isZoomed(), zoomed);
        w->pageView()->setFocus();
        QTest::keyClick(w->pageView(), Qt::Key_Escape);
        EXPECT_FALSE(w->isVisible());
        // Closing also clears the current preview.
        EXPECT_EQ(PreviewWindow::current(), nullptr);
    }
}

TEST(PreviewTwoPages, RefusedForASinglePageOrALandscapePage)
{
    for (bool wide : { false, true }) {
        SCOPED_TRACE(wide ? "landscape" : "single page");
        // Three rows fit on one page. The wide list of 150 rows is landscape.
        auto dev = recorded(wide ? 150 : 3, wide);
        ASSERT_EQ(dev->orientation(), wide ? 2 : 1);
        Shown w(dev);
        if (!wide) {
            // With one page, the label leaves out the total.
            EXPECT_EQ(w->pageLabelText(), u"Página número: 1"_s);
        }
        const int beeps = TEST_beepCount();
        clickButton(w.w.get(), PreviewWindow::TwoPages);
        EXPECT_FALSE(w->isTwoPages());
        EXPECT_FALSE(w->secondView()->isVisible());
        EXPECT_EQ(TEST_beepCount(), beeps + 1);
    }
}

TEST(PreviewTwoPages, ShowsTheNextPageBesideAndADoubleClickZoomsIt)
{
    auto dev = recorded(150);
    Shown w(dev);
    clickButton(w.w.get(), PreviewWindow::TwoPages);
    ASSERT_TRUE(w->isTwoPages());
    EXPECT_TRUE(w->secondView()->isVisible());
    // The second view shows page index 1, the page after the current one.
    EXPECT_EQ(w->secondView()->page(), 1);
    EXPECT_LT(w->pageView()->geometry().right(), w->secondView()->geometry().left());
    EXPECT_EQ(w->button(PreviewWindow::TwoPages)->toolTip(), u"Una página"_s);
    EXPECT_EQ(w->button(PreviewWindow::TwoPages)->statusTip(), u"Previsualización en una página"_s);
    // The menu item for the view now shown is disabled, and the one for the other view enabled.
    EXPECT_FALSE(w->twoPageItem()->isEnabled());
    EXPECT_TRUE(w->onePageItem()->isEnabled());

    // At the last page the right half is empty, and a double click there
    // does nothing.
    QTest::keyClick(w->pageView(), Qt::Key_End);
    EXPECT_EQ(w->currentPage(), 3);
    EXPECT_TRUE(w->secondView()->isEmpty());
    QTest::mouseDClick(w->secondView(), Qt::LeftButton);
    EXPECT_TRUE(w->isTwoPages());

    QTest::keyClick(w->pageView(), Qt::Key_Home);
    // From page 1 the second view holds page 2. Double-clicking it turns to that page zoomed and
    // leaves the two-page view.
    QTest::mouseDClick(w->secondView(), Qt::LeftButton);
    EXPECT_EQ(w->currentPage(), 2);
    EXPECT_EQ(w->pageLabelText(), u"Página número: 2 / 3"_s);
    EXPECT_TRUE(w->isZoomed());
    EXPECT_FALSE(w->isTwoPages());
    EXPECT_FALSE(w->secondView()->isVisible());
    EXPECT_EQ(w->pageView()->page(), 1);
}

TEST(PreviewZoom, FactorsScrollingAndLeavingTheZoom)
{
    auto dev = recorded(150);
    Shown w(dev);
    PageView* view = w->pageView();
    // Sheet size at factor 1 with no zoom, kept for comparison.
    const QRectF whole = view->sheetRect();

    clickButton(w.w.get(), PreviewWindow::Zoom);
    ASSERT_TRUE(w->isZoomed());
    EXPECT_EQ(w->button(PreviewWindow::Zoom)->toolTip(), u"Normal"_s);
    EXPECT_EQ(w->button(PreviewWindow::Zoom)->statusTip(), u"Deshacer zoom"_s);
    EXPECT_FALSE(w->zoomItem()->isEnabled());
    EXPECT_TRUE(w->normalItem()->isEnabled());
    // Zoomed at factor 1, the vertical bar runs from 1 to 20 and the horizontal bar has no range.
    EXPECT_EQ(w->verticalBar()->minimum(), 1);
    EXPECT_EQ(w->verticalBar()->maximum(), 20);
    EXPECT_EQ(w->horizontalBar()->maximum(), 0);
    EXPECT_GT(view->sheetRect().width(), whole.width());

    // Factor 3 from the menu: the list follows and both bars get a range.
    w->factorItem(3)->trigger();
    EXPECT_EQ(w->factor(), 3);
    EXPECT_EQ(w->factorList()->currentText(), u"3"_s);
    EXPECT_TRUE(w->factorItem(3)->isChecked());
    EXPECT_FALSE(w->factorItem(1)->isChecked());
    // At factor 3 both bars run to 60, three times 20, and the sheet is three times as wide as the
    // view.
    EXPECT_EQ(w->verticalBar()->maximum(), 60);
    EXPECT_EQ(w->horizontalBar()->maximum(), 60);
    EXPECT_NEAR(view->sheetRect().width(), view->width() * 3.0, 1.0);

    // Down and Right each move one step. PageDown then moves six steps, taking the vertical bar
    // from 2 to 8.
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(w->verticalBar()->value(), 2);
    EXPECT_GT(view->originY(), 0.0);
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(w->horizontalBar()->value(), 2);
    QTest::keyClick(view, Qt::Key_PageDown);
    EXPECT_EQ(w->verticalBar()->value(), 8);
    QTest::keyClick(view, Qt::Key_End);
    // End scrolls to the bottom, where the vertical origin reaches 1.0.
    EXPECT_EQ(w->verticalBar()->value(), 60);
    EXPECT_DOUBLE_EQ(view->originY(), 1.0);
    EXPECT_EQ(w->currentPage(), 1) << "keys scroll the zoomed page instead of turning it";
    wheel(view, 120);
    // While zoomed, the wheel scrolls instead: away from the user moves one step up, from 60 to
    // 59.
    EXPECT_EQ(w->verticalBar()->value(), 59);
    QTest::keyClick(view, Qt::Key_Home);
    EXPECT_EQ(w->verticalBar()->value(), 1);
    EXPECT_DOUBLE_EQ(view->originX(), 0.0);
    EXPECT_DOUBLE_EQ(view->originY(), 0.0);

    // A double click leaves the zoom, which always brings the factor back to 1.
    QTest::mouseDClick(view, Qt::LeftButton);
    EXPECT_FALSE(w->isZoomed());
    EXPECT_EQ(w->factor(), 1);
    EXPECT_EQ(w->factorList()->currentText(), u"1"_s);
    EXPECT_TRUE(w->factorItem(1)->isChecked());
    EXPECT_EQ(w->verticalBar()->maximum(), 0);
    EXPECT_EQ(w->button(PreviewWindow::Zoom)->toolTip(), u"Zoom"_s);
    EXPECT_TRUE(w->zoomItem()->isEnabled());
    EXPECT_FALSE(w->normalItem()->isEnabled());

    // Choosing a factor in the list while not zoomed zooms in.
    w->factorList()->setCurrentIndex(1);
    EXPECT_TRUE(w->isZoomed());
    EXPECT_EQ(w->factor(), 2);

    // Zooming from the two-page view leaves it.
    QTest::mouseDClick(view, Qt::LeftButton);
    clickButton(w.w.get(), PreviewWindow::TwoPages);
    ASSERT_TRUE(w->isTwoPages());
    clickButton(w.w.get(), PreviewWindow::Zoom);
    EXPECT_TRUE(w->isZoomed());
    EXPECT_FALSE(w->isTwoPages());
}

TEST(PreviewPrint, RangeDialogPrintsExactlyTheChosenPages)
{
    if (!haveTool(u"pdfinfo"_s) || !haveTool(u"pdftotext"_s))
        GTEST_SKIP() << "poppler-utils are not installed";
    PdfPrinter printer;
    // A device opened for printing, so canPrint holds and the print command takes the printing
    // path.
    auto dev = recorded(150, false, kit::TPrinter::open(kit::TPrinter::Output::Preview, u"Kestrova 7.5"_s));
    ASSERT_TRUE(dev->canPrint());
    ASSERT_EQ(dev->pageCount(), 3);
    Shown w(dev);
    // The first code of page 2, to recognise it in print.
    QString firstOfPage2;
    // Page index 1 is page 2. Its first text starting with 00 is taken as its first code.
    for (const QString& t : pageTexts(*dev, 1))
        if (t.startsWith(u"00"_s) && firstOfPage2.isEmpty())
            firstOfPage2 = t;
    ASSERT_FALSE(firstOfPage2.isEmpty());

    struct Case {
        int radio;
        QString from;
        QString to;
        int pages;
        bool page2;
    };
    const Case cases[] = {
        { 105, u"2"_s, u"2"_s, 1, true }, // pages 2 to 2
        { 104, {}, {}, 1, false }, // the page shown (page 1)
        { 103, {}, {}, 3, true }, // all pages
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radio);
        // Each case starts with no printed file, so the checks see only that case's output.
        QFile::remove(printer.out);
        bool fieldsEnabledAtFirst = true;
        auto watch = whenRangeDialogShows([&](PrintRangeDialog* d) {
            auto* from = d->control<QLineEdit>(106);
            auto* to = d->control<QLineEdit>(107);
            // The page fields must start disabled while "all pages" is chosen.
            fieldsEnabledAtFirst = from->isEnabled() || to->isEnabled();
            EXPECT_EQ(from->text(), u"1"_s);
            EXPECT_EQ(to->text(), u"3"_s);
            EXPECT_TRUE(d->control<QRadioButton>(103)->isChecked());
            // Chooses the case's radio. For 105 the page fields open and the range is typed into
            // them.
            QTest::mouseClick(d->control<QRadioButton>(c.radio), Qt::LeftButton);
            if (c.radio == 105) {
                EXPECT_TRUE(from->isEnabled());
                from->setFocus();
                QTest::keyClicks(from, c.from);
                to->setFocus();
                QTest::keyClicks(to, c.to);
            }
            // Accepting must close the dialog. If it is still visible, the range was refused: that
            // is recorded as a failure, and the dialog is rejected so the test can go on.
            QTest::mouseClick(d->control<QPushButton>(101), Qt::LeftButton);
            if (d->isVisible()) {
                ADD_FAILURE() << "the range " << from->text().toStdString() << "-" << to->text().toStdString()
                              << " was refused";
                d->reject();
            }
        });
        clickButton(w.w.get(), PreviewWindow::Print);
        EXPECT_FALSE(fieldsEnabledAtFirst);
        ASSERT_TRUE(QFile::exists(printer.out));
        EXPECT_EQ(printer.pages(), c.pages);
        const QString text = printer.text();
        EXPECT_EQ(text.contains(firstOfPage2), c.page2);
        // Record 1 is on page 1, so it appears in print unless the range is page 2 alone.
        EXPECT_EQ(text.contains(code(1)), c.radio != 105);
    }
}

TEST(PreviewPrint, PageFieldsOutsideTheReportAreRefused)
{
    PdfPrinter printer;
    auto dev = recorded(150, false, kit::TPrinter::open(kit::TPrinter::Output::Preview, u"Kestrova 7.5"_s));
    Shown w(dev);
    int beeps = 0;
    bool focusKept = false;
    bool printed = true;
    auto watch = whenRangeDialogShows([&](PrintRangeDialog* d) {
        auto* from = d->control<QLineEdit>(106);
        auto* to = d->control<QLineEdit>(107);
        QTest::mouseClick(d->control<QRadioButton>(105), Qt::LeftButton);
        from->setFocus();
        QTest::keyClicks(from, u"5"_s); // beyond the last page field (3)
        const int before = TEST_beepCount();
        // Leaving the field checks it. A value out of range gives one beep and keeps the focus in
        // the field.
        QTest::keyClick(from, Qt::Key_Tab);
        // Lets the refusal's events run before the beeps are counted.
        QTest::qWait(10);
        beeps = TEST_beepCount() - before;
        focusKept = QApplication::focusWidget() == from;
        // "&Aceptar" checks again and keeps the dialog open.
        QTest::mouseClick(d->control<QPushButton>(101), Qt::LeftButton);
        printed = !d->isVisible();
        EXPECT_EQ(to->text(), u"3"_s);
        // Control 102 closes the dialog without printing.
        QTest::mouseClick(d->control<QPushButton>(102), Qt::LeftButton);
    });
    clickButton(w.w.get(), PreviewWindow::Print);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(focusKept);
    EXPECT_FALSE(printed);
    EXPECT_FALSE(QFile::exists(printer.out)) << "Cancel prints nothing";
}

TEST(PreviewPrint, OnePageReportsPrintAtOnceAndNoPrinterIsSaidPlainly)
{
    {
        PdfPrinter printer;
        // Three rows make a one-page report, which prints at once with no range dialog.
        auto dev = recorded(3, false, kit::TPrinter::open(kit::TPrinter::Output::Preview, u"Kestrova 7.5"_s));
        Shown w(dev);
        bool dialog = false;
        auto watch = whenRangeDialogShows([&](PrintRangeDialog* d) {
            dialog = true;
            d->reject();
        });
        clickButton(w.w.get(), PreviewWindow::Print);
        EXPECT_FALSE(dialog);
        EXPECT_TRUE(QFile::exists(printer.out));
    }
    auto dev = recorded(150); // no printer on this machine's tests
    Shown w(dev);
    kit::ScriptedResponder responder;
    clickButton(w.w.get(), PreviewWindow::Print);
    // The only message says that no printer is installed.
    EXPECT_EQ(responder.texts(), QStringList { u"No hay ninguna impresora instalada."_s });
}

TEST(PreviewWindowLife, PdfButtonWritesTheFileAndThePreviewStaysOpen)
{
    testsupport::TempDir dir;
    // PDFs go into the temporary folder. The file name comes from the preview, space included.
    environment().cPdfPath = QString::fromStdString(dir.str());
    auto dev = recorded(150);
    Shown w(dev, u"mi listado.pdf"_s);
    kit::ScriptedResponder responder;
    // Answers no to the viewer question, so nothing is opened.
    responder.pushAnswer(false);
    clickButton(w.w.get(), PreviewWindow::Pdf);
    EXPECT_TRUE(QFile::exists(QString::fromStdString((dir / "mi listado.pdf").string())));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(dev->pageCount(), 3);
    clickButton(w.w.get(), PreviewWindow::Exit);
    EXPECT_FALSE(PreviewWindow::current());
    EXPECT_EQ(dev->pageCount(), 0) << "closing ends the device and releases its pages";
}

TEST(PreviewWindowLife, OnlyOnePreviewAtATimeAndTheRefusedOneIsReleased)
{
    auto first = recorded(3);
    Shown w(first);
    ASSERT_EQ(PreviewWindow::current(), w.w.get());
    auto second = recorded(150);
    ASSERT_EQ(second->pageCount(), 3);
    kit::ScriptedResponder responder;
    // A second preview while one is shown is refused with a stop message, and its device's pages
    // are released.
    RPREVIEW(second, u"otro.pdf"_s);
    EXPECT_EQ(responder.texts(), QStringList { u"Ya se está ejecutando una ventana de previsualización"_s });
    EXPECT_EQ(responder.requests()[0].kind, kit::MessageKind::Stop);
    EXPECT_EQ(second->pageCount(), 0);
    EXPECT_EQ(PreviewWindow::current(), w.w.get());
}

TEST(PreviewWindowLife, ModalPreviewHidesTheMainWindowUntilItCloses)
{
    QMainWindow main;
    main.show();
    kit::setMainWindow(&main);
    auto dev = recorded(150);
    // With a modal preview, RPREVIEW returns only after the preview has closed.
    dev->lPrvModal = true;
    bool mainHiddenMeanwhile = false;
    bool previewShown = false;
    // Runs from within RPREVIEW's wait. It checks that the main window is hidden and the preview
    // maximized, then closes the preview.
    QTimer::singleShot(0, [&] {
        mainHiddenMeanwhile = !main.isVisible();
        PreviewWindow* p = PreviewWindow::current();
        previewShown = p && p->isVisible() && p->isMaximized();
        if (p)
            p->close();
    });
    RPREVIEW(dev, u"listado.pdf"_s);
    // Cleared before the local main window goes out of scope.
    kit::setMainWindow(nullptr);
    EXPECT_TRUE(mainHiddenMeanwhile);
    EXPECT_TRUE(previewShown);
    // Closing shows the main window again and releases the device's pages.
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(PreviewWindow::current());
    EXPECT_EQ(dev->pageCount(), 0);
}

// ------------------------------------------------------ laid out while shown

namespace {

// Runs a list of `rows` books as the report dialog does (a modal preview
// over the main window), with `atFirstSight` acting on the preview when it
// first shows and `atTheEnd` once its layout is complete, before it is
// closed. Gives the report.
std::unique_ptr<TReport> previewed(int rows, const std::function<void(PreviewWindow*)>& atFirstSight,
    const std::function<void(PreviewWindow*, kit::TPrinter&)>& atTheEnd)
{
    // One source per call, kept for the program's life.
    static std::vector<std::unique_ptr<MemorySource>> keep;
    keep.push_back(std::make_unique<MemorySource>(numberedBooks(rows)));
    auto r = buildList(*keep.back(), kCols);
    // Modal, as the report dialog shows it.
    r->oDevice->lPrvModal = true;
    QMainWindow main;
    main.show();
    kit::setMainWindow(&main);
    bool seen = false;
    // Polls every millisecond. The first visible sight runs atFirstSight once; only a complete
    // layout runs atTheEnd and closes the preview.
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        PreviewWindow* p = PreviewWindow::current();
        if (!p || !p->isVisible())
            return;
        if (!seen) {
            seen = true;
            atFirstSight(p);
        }
        // While the layout goes on, keep polling.
        if (!p->isComplete())
            return;
        // Stopped first, so atTheEnd runs only once.
        poll.stop();
        atTheEnd(p, *r->oDevice);
        p->close();
    });
    poll.start();
    // Activate runs the report and returns after the modal preview closes. The poll fires from
    // inside it.
    r->Activate();
    // Cleared before the local main window is destroyed.
    kit::setMainWindow(nullptr);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(PreviewWindow::current());
    return r;
}

// The closing line as the report writes it, with the count formatted by the @E 999,999 picture.
QString closingLine(int count) { return u"Total libros: "_s + kit::formatReportValue(double(count), u"@E 999,999"_s); }

} // namespace

TEST(PreviewLayout, OpensOnTheFirstPageAndCountsThePagesAsTheyAreMade)
{
    const int rows = 20000;
    // Page count of the same list recorded without a preview, used for comparison.
    const int pages = recorded(rows)->pageCount();
    ASSERT_GT(pages, 100);
    int first = 0;
    bool completeAtFirst = true;
    bool cancelShown = false;
    auto r = previewed(
        rows,
        [&](PreviewWindow* p) {
            first = p->pageCount();
            completeAtFirst = p->isComplete();
            // A cancel button is visible while the layout runs.
            cancelShown = p->cancelButton() && p->cancelButton()->isVisible();
            EXPECT_EQ(p->pageView()->page(), 0);
            EXPECT_EQ(p->pageLabelText(), first > 1 ? u"Página número: 1 / %1"_s.arg(first) : u"Página número: 1"_s);
        },
        [&](PreviewWindow* p, kit::TPrinter& dev) {
            EXPECT_EQ(p->pageCount(), pages);
            EXPECT_EQ(p->pageLabelText(), u"Página número: 1 / %1"_s.arg(pages));
            EXPECT_FALSE(p->cancelButton()->isVisible());
            EXPECT_EQ(findTexts(dev, pages - 1, closingLine(rows)).size(), 1u);
            clickButton(p, PreviewWindow::Last);
            EXPECT_EQ(p->currentPage(), pages);
        });
    EXPECT_GE(first, 1);
    EXPECT_LT(first, pages) << "the preview waited for the whole report";
    EXPECT_FALSE(completeAtFirst);
    EXPECT_TRUE(cancelShown);
    // The report read every row.
    EXPECT_EQ(r->nCounter, rows);
}

TEST(PreviewLayout, CancelStopsTheLayoutAndKeepsThePagesMade)
{
    const int rows = 20000;
    int atCancel = 0;
    auto r = previewed(
        rows,
        [&](PreviewWindow* p) {
            // Cancels at first sight. The layout stops and counts as complete from then on.
            QTest::mouseClick(p->cancelButton(), Qt::LeftButton);
            atCancel = p->pageCount();
            EXPECT_TRUE(p->isComplete());
        },
        [&](PreviewWindow* p, kit::TPrinter& dev) {
            EXPECT_EQ(p->pageCount(), atCancel);
            // The page being made when the layout stopped is finished, with
            // its footer; the closing line of a whole report is not there.
            const int last = dev.pagesDone() - 1;
            // The footer numbers pages from 1, so page index `last` carries the footer for last +
            // 1.
            EXPECT_EQ(findTexts(dev, last, footerText(last + 1)).size(), 1u);
            EXPECT_TRUE(findTexts(dev, last, closingLine(rows)).empty());
        });
    EXPECT_GE(atCancel, 1);
    // Fewer rows were read than exist, and the cancel sets lBreak.
    EXPECT_LT(r->nCounter, rows);
    EXPECT_TRUE(r->lBreak);
}

TEST(PreviewLayout, PdfWrittenWhileTheReportIsStillBeingLaidOutHoldsEveryPage)
{
    testsupport::TempDir dir;
    // The PDF lands in the temporary folder as listado.pdf, the preview's default name.
    environment().cPdfPath = QString::fromStdString(dir.str());
    const int rows = 20000;
    const int pages = recorded(rows)->pageCount();
    kit::ScriptedResponder responder;
    // Answers no to the viewer question.
    responder.pushAnswer(false);
    bool completeBefore = true;
    previewed(
        rows,
        [&](PreviewWindow* p) {
            completeBefore = p->isComplete();
            // Writes the PDF before the layout has ended.
            clickButton(p, PreviewWindow::Pdf);
            EXPECT_TRUE(p->isComplete()) << "writing the PDF laid out the rest";
        },
        [&](PreviewWindow* p, kit::TPrinter&) { EXPECT_EQ(p->pageCount(), pages); });
    EXPECT_FALSE(completeBefore);
    const QString pdf = QString::fromStdString((dir / "listado.pdf").string());
    ASSERT_TRUE(QFile::exists(pdf));
    // The success message is among the responder's texts.
    EXPECT_TRUE(responder.texts().join(u'\n').contains(u"se ha generado correctamente"_s));
    // The page count is checked only where pdfinfo exists.
    if (haveTool(u"pdfinfo"_s)) {
        const QString info = runTool(u"pdfinfo"_s, { pdf });
        EXPECT_TRUE(info.contains(QRegularExpression(u"Pages:\\s+%1\n"_s.arg(pages)))) << info.toStdString();
    }
}
