// The print preview window: menu, toolbar, page views, scrolling, zoom,
// two-page view, printing and the PDF button.
#include "reports/preview.h"

#include "platform/kit/bitmaps.h"
#include "platform/kit/dialog.h"
#include "platform/kit/printer.h"
#include "reports/environment.h"
#include "reports/pageview.h"
#include "reports/pdf.h"
#include "reports/printrange.h"
#include "shell/common.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace reports {

namespace {

// The one preview window open at a time: the constructor sets it, and the destructor and
// closeEvent clear it. RPREVIEW refuses to open a second preview while it is set.
PreviewWindow* gCurrent = nullptr;

// Rows of the canvas: the views start below a small gap (the toolbar and
// menu sit outside the canvas here, where the older window kept them inside).
constexpr int kTop = 10;
// Taken off the canvas height in both the one-page and the two-page layout of layoutViews.
constexpr int kBottomGap = 10;

// Icon name, tooltip and status message of one toolbar action. A null message becomes an empty
// status tip through str.
struct ButtonLook {
    const char16_t* bitmap;
    const char16_t* tooltip;
    const char16_t* message;
};

// Entry i builds buttons_[i], named "button<i+1>". The Button values index it from 1 (button()
// subtracts one), and buildToolBar connects each index to its slot in this same order.
const ButtonLook kButtons[9] = {
    { u"REP_TOP", u"Primera", u"Ir a la primera página" },
    { u"REP_PREVIOUS", u"Anterior", u"Ir a la página anterior" },
    { u"REP_NEXT", u"Siguiente", u"Ir a la página siguiente" },
    { u"REP_BOTTOM", u"Ultima", u"Ir a la última página" },
    { u"REP_ZOOM", u"Zoom", u"Hacer zoom" },
    { u"REP_TWO_PAGES", u"Dos páginas", u"Previsualización en dos páginas" },
    { u"REP_PRINTER", u"Imprimir", u"Imprimir la página actual" },
    { u"REP_PDF", u"Generar PDF", nullptr },
    { u"REP_EXIT", u"Salir", u"Salir de la previsualización" },
};

// A null pointer gives an empty QString, so the PDF entry, which has no message, gets an empty
// status tip.
QString str(const char16_t* s) { return s ? QString::fromUtf16(s) : QString(); }

QIcon bitmapIcon(const QString& name) { return QIcon(kit::bitmap(name)); }

// Also used by zoom and twoPages to swap the icon and texts of an existing action in place. The
// visible text and the tooltip are the same string.
void setLook(QAction* a, const QString& bitmap, const QString& tooltip, const QString& message)
{
    a->setIcon(bitmapIcon(bitmap));
    a->setText(tooltip);
    a->setToolTip(tooltip);
    a->setStatusTip(message);
}

// Where the bar stands, as a fraction 0..1 of its range. For a range of 1..40 at value 21 this is
// 20/39 ≈ 0.51. A collapsed range (0..0) gives 0, so an inert bar sets the origin to the page's
// start.
double barFraction(const QScrollBar* bar)
{
    const int span = bar->maximum() - bar->minimum();
    return span > 0 ? double(bar->value() - bar->minimum()) / span : 0.0;
}

} // namespace

// -------------------------------------------------------------- RPREVIEW

void RPREVIEW(std::shared_ptr<kit::TPrinter> device, const QString& pdfName, PageProducer producer)
{
    // With no device nothing is shown, and End is not called either.
    if (!device)
        return;
    // The refused device is ended here, because no window will own it.
    if (PreviewWindow::current()) {
        msgStop(QStringLiteral("Ya se está ejecutando una ventana de previsualización"));
        device->End();
        return;
    }
    QWidget* main = mainWindow();
    // The device decides modality, but only when there is a main window to hide and show again.
    const bool modal = device->lPrvModal && main;
    // The window deletes itself once closed, and its destructor clears gCurrent.
    auto* w = new PreviewWindow(std::move(device), pdfName, std::move(producer));
    w->setAttribute(Qt::WA_DeleteOnClose);
    // Once the preview has gone the keyboard goes back to the window, and
    // the control, that had it (a grid answers its keys at once again).
    const QPointer<QWidget> focused(QApplication::focusWidget());
    const QPointer<QWidget> mainWindowAt(main);
    // The QPointers turn null if those widgets are destroyed meanwhile. The focused control's
    // window is preferred; otherwise the main window takes the keyboard back.
    const auto giveBack = [focused, mainWindowAt] {
        QWidget* back = focused && focused->isVisible() ? focused->window() : mainWindowAt.data();
        if (!back || !back->isVisible())
            return;
        back->activateWindow();
        if (focused && focused->isVisible())
            focused->setFocus(Qt::OtherFocusReason);
    };
    // Needed because closed may be emitted before loop.exec starts, for example during
    // showMaximized. A quit() issued before exec does not end a later exec, so the flag skips it.
    bool done = false;
    QEventLoop loop;
    // These captures are locals. Making the loop the connection's context drops the connection
    // when the loop goes out of scope on return.
    QObject::connect(w, &PreviewWindow::closed, &loop, [&done, &loop] {
        done = true;
        loop.quit();
    });
    // Connected to qApp, so it still runs after this function has returned. giveBack holds only
    // copies of its QPointers.
    if (!modal)
        QObject::connect(w, &PreviewWindow::closed, qApp, giveBack);
    // Where no window manager maximises it (a bare X server), the window
    // still opens over the whole screen rather than at its minimum size.
    if (const QScreen* screen = main ? main->screen() : QGuiApplication::primaryScreen())
        w->setGeometry(screen->availableGeometry());
    else
        kit::centreOnMainWindow(w);
    // A modal preview replaces the main window until the preview emits closed.
    if (modal)
        main->hide();
    w->showMaximized();
    if (modal) {
        if (!done)
            loop.exec();
        main->show();
        giveBack();
    } else if (!done) {
        // The caller's report must outlive its layout.
        w->layOut();
    }
}

// --------------------------------------------------------- PreviewWindow

PreviewWindow* PreviewWindow::current() { return gCurrent; }

// The views are children of a plain canvas with scroll bars placed beside it in a grid. Their
// position and size come only from layoutViews, which the canvas's resize events trigger through
// the event filter.
PreviewWindow::PreviewWindow(
    std::shared_ptr<kit::TPrinter> device, const QString& pdfName, PageProducer producer, QWidget* parent)
    : QMainWindow(parent)
    , device_(std::move(device))
    , pdfName_(pdfName)
    , producer_(std::move(producer))
{
    gCurrent = this;
    setWindowTitle(device_->cDocument());
    setWindowIcon(kit::icon(QStringLiteral("APP")));
    setFont(programFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    auto* central = new QWidget(this);
    auto* grid = new QGridLayout(central);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    canvas_ = new QWidget(central);
    // layoutViews depends on the canvas's size, not the window's, so canvas resizes are caught
    // here.
    canvas_->installEventFilter(this);
    vbar_ = new QScrollBar(Qt::Vertical, central);
    hbar_ = new QScrollBar(Qt::Horizontal, central);
    for (QScrollBar* bar : { vbar_, hbar_ }) {
        // The bars stay inert at 0..0 until zoom gives them a range in setZoomRanges.
        bar->setRange(0, 0);
        bar->setSingleStep(1);
        // Every move of either bar sets the zoomed view's origin anew.
        connect(bar, &QScrollBar::valueChanged, this, [this] { onScroll(); });
    }
    grid->addWidget(canvas_, 0, 0);
    grid->addWidget(vbar_, 0, 1);
    grid->addWidget(hbar_, 1, 0);
    setCentralWidget(central);

    view1_ = new PageView(device_, canvas_);
    view2_ = new PageView(device_, canvas_);
    view2_->hide();
    // Only the first view sends keys and wheel turns. A double-click on it toggles zoom; a
    // double-click on the second view opens its page zoomed.
    connect(view1_, &PageView::doubleClicked, this, &PreviewWindow::setOrg1);
    connect(view1_, &PageView::keyPressed, this, &PreviewWindow::checkKey);
    connect(view1_, &PageView::wheelTurned, this, &PreviewWindow::checkMouseWheel);
    connect(view2_, &PageView::doubleClicked, this, &PreviewWindow::setOrg2);

    buildToolBar();
    buildMenu();
    statusBar()->addWidget(new QLabel(QStringLiteral("  Previsualizar"), this));
    // A step function is present only while the report is still being laid out; layoutDone and
    // cancelLayout clear it.
    if (producer_.step) {
        // The rest of the report is laid out between the window's events,
        // a slice at a time, with its progress and "Cancelar" at the foot.
        progress_ = new QLabel(this);
        cancel_ = new QPushButton(QStringLiteral("&Cancelar"), this);
        connect(cancel_, &QPushButton::clicked, this, &PreviewWindow::cancelLayout);
        statusBar()->addPermanentWidget(progress_);
        statusBar()->addPermanentWidget(cancel_);
        producerTimer_ = new QTimer(this);
        // A zero-interval timer fires whenever the event loop is idle. Each timeout runs one slice
        // of kSliceMs.
        producerTimer_->setInterval(0);
        connect(producerTimer_, &QTimer::timeout, this, &PreviewWindow::produce);
        producerTimer_->start();
    }

    showPage();
    // atStart sets the factor controls without entering zoom.
    applyFactor(factor_, true);
}

// ------------------------------------------------------------- layout run

namespace {
// How long one slice of the layout runs before the window's events go on.
constexpr int kSliceMs = 40;
// Pages laid out at a time for the PDF: fewer than the device keeps at hand.
constexpr int kPdfPagesAhead = 4;
// The PDF writer asks for at most this many new pages per slice, so they are still cached in the
// spool when it takes them.
static_assert(kPdfPagesAhead < int(kit::PageSpool::kCachedPages));
} // namespace

// Skipped while a slice is already running (a box shown by step runs its own event loop) and while
// the PDF writer drives the layout through produceFor.
void PreviewWindow::produce()
{
    // While the PDF is written, it lays out the pages it needs itself.
    if (!producing_ && producer_.step && !writingPdf_)
        produceFor(kSliceMs);
}

// Calls step until it reports the end, the time is up, or `pages` new pages exist (a negative
// count means no page limit). For example, with pages=4 and 10 pages before, it stops at 14 pages
// or after 40 ms. It returns true only while more remains; re-entry and a finished layout both
// give false.
bool PreviewWindow::produceFor(int milliseconds, int pages)
{
    if (producing_ || !producer_.step)
        return false;
    // Guards every entry point: step may show a box whose event loop reaches produce, layOut,
    // cancelLayout, savePdf or close.
    producing_ = true;
    const int before = pageCount();
    QElapsedTimer clock;
    clock.start();
    bool more = true;
    while (more && clock.elapsed() < milliseconds && (pages < 0 || pageCount() < before + pages))
        more = producer_.step();
    producing_ = false;
    // step returning false means the report is complete.
    if (!more) {
        layoutDone();
        return false;
    }
    if (progress_)
        progress_->setText(QStringLiteral("Construyendo página: %1").arg(device_ ? device_->pageCount() : 0));
    // The label and the second view change only when the page count grew.
    if (pageCount() != before) {
        updateLabel();
        // The page beside the last one, once it exists.
        if (twoPages_ && view2_->isEmpty() && page_ < pageCount())
            showPage();
    }
    return true;
}

void PreviewWindow::layoutDone()
{
    // An empty producer_ is what every other method takes as "layout finished".
    producer_ = {};
    if (producerTimer_)
        producerTimer_->stop();
    if (progress_)
        progress_->hide();
    if (cancel_)
        cancel_->hide();
    // device_ is null once the window has closed, and then there is nothing to show.
    if (device_)
        showPage();
}

bool PreviewWindow::layOut(int pages)
{
    // processEvents may close the window, which deletes itself, so `self` is checked before each
    // pass and at the end.
    QPointer<PreviewWindow> self(this);
    while (self && !closing_ && producer_.step && (pages < 0 || pageCount() < pages)) {
        // Entered from within a slice; looping here would wait forever on producing_.
        if (producing_)
            return false;
        produceFor(kSliceMs);
        // "Cancelar" and the close box keep working meanwhile.
        QCoreApplication::processEvents();
    }
    // True when the layout ended or reached the count (or had already ended) and the window is
    // still open.
    return self && !closing_;
}

void PreviewWindow::cancelLayout()
{
    if (!producer_.step || producing_)
        return;
    // The callback is copied first because clearing producer_ destroys it. When it runs, the
    // window already counts the layout as over.
    const auto cancel = producer_.cancel;
    producer_ = {};
    if (cancel)
        cancel();
    layoutDone();
}

// Ends the device only if closeEvent has not already ended and reset it.
PreviewWindow::~PreviewWindow()
{
    if (gCurrent == this)
        gCurrent = nullptr;
    if (device_)
        device_->End();
}

// Counts only pages the device has finished, so it grows while layout runs and is 0 after close.
int PreviewWindow::pageCount() const { return device_ ? device_->pagesDone() : 0; }

// Takes 1-based Button values; anything out of range gives null.
QAction* PreviewWindow::button(Button b) const { return b >= First && b <= Exit ? buttons_[b - 1] : nullptr; }

QAction* PreviewWindow::factorItem(int n) const { return n >= 1 && n <= 9 ? factorItems_[n - 1] : nullptr; }

void PreviewWindow::buildToolBar()
{
    QToolBar* bar = addToolBar(QStringLiteral("Previsualizar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(36, 36));
    for (int i = 0; i < 9; ++i) {
        auto* a = new QAction(this);
        setLook(a, str(kButtons[i].bitmap), str(kButtons[i].tooltip), str(kButtons[i].message));
        a->setObjectName(QStringLiteral("button%1").arg(i + 1));
        bar->addAction(a);
        buttons_[i] = a;
        // Separators follow the 4th, 6th, 8th and 9th actions: navigation, zoom and two pages,
        // print and PDF, exit, then the label and the factor list.
        if (i == 3 || i == 5 || i == 7 || i == 8)
            bar->addSeparator();
    }
    connect(buttons_[0], &QAction::triggered, this, &PreviewWindow::topPage);
    connect(buttons_[1], &QAction::triggered, this, &PreviewWindow::prevPage);
    connect(buttons_[2], &QAction::triggered, this, &PreviewWindow::nextPage);
    connect(buttons_[3], &QAction::triggered, this, &PreviewWindow::bottomPage);
    connect(buttons_[4], &QAction::triggered, this, &PreviewWindow::zoom);
    connect(buttons_[5], &QAction::triggered, this, &PreviewWindow::twoPages);
    connect(buttons_[6], &QAction::triggered, this, &PreviewWindow::printPage);
    connect(buttons_[7], &QAction::triggered, this, &PreviewWindow::savePdf);
    connect(buttons_[8], &QAction::triggered, this, &PreviewWindow::close);

    pageLabel_ = new QLabel(bar);
    pageLabel_->setMinimumWidth(160);
    pageLabel_->setContentsMargins(12, 0, 12, 0);
    bar->addWidget(pageLabel_);
    auto* factorLabel = new QLabel(QStringLiteral("Factor:"), bar);
    factorLabel->setContentsMargins(12, 0, 6, 0);
    bar->addWidget(factorLabel);
    factorList_ = new QComboBox(bar);
    for (int n = 1; n <= 9; ++n)
        factorList_->addItem(QString::number(n));
    factorList_->setMinimumWidth(45);
    bar->addWidget(factorList_);
    // Index -1 comes only from an emptied list. Picking a factor while unzoomed also enters zoom,
    // through applyFactor.
    connect(factorList_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            setFactor(index + 1);
    });
}

void PreviewWindow::buildMenu()
{
    // The generic slot type lets the helper take both PreviewWindow slots and QWidget::close.
    auto item = [this](QMenu* menu, const QString& text, const QString& message, auto slot) {
        QAction* a = menu->addAction(text);
        a->setStatusTip(message);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&Archivo"));
    item(file, QStringLiteral("&Imprimir"), QStringLiteral("Imprimir la página actual"), &PreviewWindow::printPage);
    file->addSeparator();
    // Esc leaves the preview, as it leaves every other window of the program.
    item(file, QStringLiteral("&Salir"), QStringLiteral("Salir de la previsualización"), &QWidget::close)
        ->setShortcut(QKeySequence(Qt::Key_Escape));

    QMenu* page = menuBar()->addMenu(QStringLiteral("&Página"));
    item(page, QStringLiteral("&Primera"), QStringLiteral("Ir a la primera página"), &PreviewWindow::topPage);
    item(page, QStringLiteral("&Anterior"), QStringLiteral("Ir a la página anterior"), &PreviewWindow::prevPage);
    item(page, QStringLiteral("&Siguiente"), QStringLiteral("Ir a la página siguiente"), &PreviewWindow::nextPage);
    item(page, QStringLiteral("&Ultima"), QStringLiteral("Ir a la última página"), &PreviewWindow::bottomPage);
    page->addSeparator();
    zoomItem_ = item(page, QStringLiteral("&Zoom"), QStringLiteral("Hacer zoom"), &PreviewWindow::zoom);
    // Zoom and Normal both call the same toggle; zoom keeps exactly one of them enabled, to match
    // its state.
    normalItem_ = item(page, QStringLiteral("&Normal"), QStringLiteral("Deshacer zoom"), &PreviewWindow::zoom);
    normalItem_->setEnabled(false);
    QMenu* factors = page->addMenu(QStringLiteral("&Factor"));
    factors->menuAction()->setStatusTip(QStringLiteral("Ajustar el factor de zoom"));
    for (int n = 1; n <= 9; ++n) {
        QAction* a = factors->addAction(QStringLiteral("&%1").arg(n));
        a->setStatusTip(QStringLiteral("Factor %1").arg(n));
        a->setCheckable(true);
        // Changing the list emits currentIndexChanged, which calls setFactor. When the list is
        // already at n no signal comes, so setFactor is called directly.
        connect(a, &QAction::triggered, this, [this, n] {
            // As if the list had changed to n.
            if (factorList_->currentIndex() != n - 1)
                factorList_->setCurrentIndex(n - 1);
            else
                setFactor(n);
        });
        factorItems_[n - 1] = a;
    }
    page->addSeparator();
    twoPageItem_ = item(page, QStringLiteral("Dos &páginas"), QStringLiteral("Previsualización en dos páginas"),
        &PreviewWindow::twoPages);
    // Like Zoom and Normal: both call twoPages, which swaps which one is enabled.
    onePageItem_ = item(page, QStringLiteral("Una &página"), QStringLiteral("Previsualización en una página"),
        &PreviewWindow::twoPages);
    onePageItem_->setEnabled(false);
}

QString PreviewWindow::pageLabelText() const
{
    // For example "Página número: 3 / 12". While layout still runs, the total is the pages done so
    // far.
    if (pageCount() > 1)
        return QStringLiteral("Página número: %1 / %2").arg(page_).arg(pageCount());
    return QStringLiteral("Página número: %1").arg(page_);
}

void PreviewWindow::updateLabel() { pageLabel_->setText(pageLabelText()); }

// page_ is 1-based and the views are 0-based. The second view gets the following page only in
// two-page mode and only once it exists; otherwise -1 leaves it empty.
void PreviewWindow::showPage()
{
    view1_->setPage(page_ - 1);
    view2_->setPage(twoPages_ && page_ < pageCount() ? page_ : -1);
    updateLabel();
}

// A square page counts as landscape, so it is also refused two-page view.
bool PreviewWindow::landscapePage() const { return device_ && device_->nHorzSize() >= device_->nVertSize(); }

// ----------------------------------------------------------------- layout

void PreviewWindow::layoutViews()
{
    // Nothing to place while minimized or before the canvas exists.
    if (isMinimized() || !canvas_)
        return;
    const int W = canvas_->width();
    const int H = canvas_->height();
    if (!twoPages_) {
        // With an unzoomed portrait page on a 1000×700 canvas: h = 690, d = 680·0.40 = 272, left =
        // 228, right = 772, giving a view 544 wide and 680 high at x 228.
        const double f = zoomed_ ? 0.47 : (landscapePage() ? 0.8 : 0.40);
        const int w = zoomed_ ? W - 20 : W;
        // The extra 20 is taken off only when zoomed at a factor above 1, which is when
        // setZoomRanges gives the horizontal bar a range.
        const int h = H - kBottomGap - (zoomed_ && factor_ > 1 ? 20 : 0);
        // Zoomed at factor 2 on 1000×700: w = 980, h = 670, d = 460.6, left = max(29.4, 10) = 29,
        // right = min(950.6, 960) = 950.
        const double d = zoomed_ ? w * f : (h - kTop) * f;
        const int left = static_cast<int>(std::max(w / 2.0 - d, 10.0));
        const int right = static_cast<int>(std::min(w / 2.0 + d, w - 20.0));
        view1_->setGeometry(left, kTop, std::max(1, right - left), std::max(1, h - kTop));
        view2_->hide();
    } else {
        const int w = W;
        const int h = H - kBottomGap;
        // Each view is 2·d wide, centred on a quarter of the width. On 1000×700: d = min(272, 235)
        // = 235, so the views are at x 15 and 515, each 470 wide.
        const double d = std::min((h - kTop) * 0.4, (w - 60) / 4.0);
        const int left1 = static_cast<int>(w / 4.0 - d);
        const int width = std::max(1, static_cast<int>(2 * d));
        view1_->setGeometry(left1, kTop, width, std::max(1, h - kTop));
        view2_->setGeometry(left1 + w / 2, kTop, width, std::max(1, h - kTop));
        view2_->show();
    }
    // Keeps the keyboard on the first view, which passes keys to checkKey.
    view1_->setFocus(Qt::OtherFocusReason);
}

void PreviewWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    layoutViews();
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == canvas_ && event->type() == QEvent::Resize)
        layoutViews();
    // Only watches; the resize still goes on to the canvas.
    return QMainWindow::eventFilter(watched, event);
}

// -------------------------------------------------------------- navigation

void PreviewWindow::nextPage()
{
    // At the last page laid out so far this beeps. Pages added later by the layout become
    // reachable afterwards.
    if (page_ >= pageCount())
        beep();
    else {
        ++page_;
        showPage();
    }
    view1_->setFocus(Qt::OtherFocusReason);
}

void PreviewWindow::prevPage()
{
    if (page_ <= 1)
        beep();
    else {
        --page_;
        showPage();
    }
    view1_->setFocus(Qt::OtherFocusReason);
}

void PreviewWindow::topPage()
{
    if (page_ <= 1)
        beep();
    else {
        page_ = 1;
        showPage();
    }
    view1_->setFocus(Qt::OtherFocusReason);
}

void PreviewWindow::bottomPage()
{
    if (page_ >= pageCount())
        beep();
    else {
        // Goes to the last page laid out so far, not necessarily the report's last page.
        page_ = pageCount();
        showPage();
    }
    view1_->setFocus(Qt::OtherFocusReason);
}

// ------------------------------------------------------------ toggles

void PreviewWindow::twoPages()
{
    if (!twoPages_) {
        // Refused with a single page or a landscape page. Zoom and two-page view exclude each
        // other: each toggle leaves the other mode first, and the mutual calls end because each
        // checks the other's flag.
        if (pageCount() <= 1 || landscapePage()) {
            beep();
            return;
        }
        if (zoomed_)
            zoom();
        twoPages_ = true;
        setLook(buttons_[TwoPages - 1], QStringLiteral("REP_ONE_PAGE"), QStringLiteral("Una página"),
            QStringLiteral("Previsualización en una página"));
        twoPageItem_->setEnabled(false);
        onePageItem_->setEnabled(true);
    } else {
        twoPages_ = false;
        setLook(buttons_[TwoPages - 1], QStringLiteral("REP_TWO_PAGES"), QStringLiteral("Dos páginas"),
            QStringLiteral("Previsualización en dos páginas"));
        twoPageItem_->setEnabled(true);
        onePageItem_->setEnabled(false);
    }
    showPage();
    layoutViews();
}

void PreviewWindow::zoom()
{
    if (!zoomed_) {
        if (twoPages_)
            twoPages();
        zoomed_ = true;
        setLook(buttons_[Zoom - 1], QStringLiteral("REP_UNZOOM"), QStringLiteral("Normal"),
            QStringLiteral("Deshacer zoom"));
        zoomItem_->setEnabled(false);
        normalItem_->setEnabled(true);
        // The ranges come before setZoomed, so that onScroll reads the new ranges when it sets the
        // first origin.
        setZoomRanges();
        view1_->setZoomed(true);
        onScroll();
    } else {
        zoomed_ = false;
        setLook(buttons_[Zoom - 1], QStringLiteral("REP_ZOOM"), QStringLiteral("Zoom"), QStringLiteral("Hacer zoom"));
        zoomItem_->setEnabled(true);
        normalItem_->setEnabled(false);
        for (QScrollBar* bar : { vbar_, hbar_ }) {
            // Resets the bars silently; the factor goes back to 1 below.
            const QSignalBlocker block(bar);
            bar->setRange(0, 0);
        }
        view1_->setZoomed(false);
        // Leaving the zoom always brings the factor back to 1.
        factor_ = 1;
        view1_->setFactor(1);
        for (int n = 1; n <= 9; ++n)
            factorItems_[n - 1]->setChecked(n == 1);
        // Blocked so that resetting the list does not call setFactor, which would enter zoom
        // again.
        const QSignalBlocker block(factorList_);
        factorList_->setCurrentIndex(0);
    }
    layoutViews();
}

void PreviewWindow::setZoomRanges()
{
    // Factor 3 gives ranges 1..60 with a page step of 6. At factor 1 only the vertical bar moves
    // (1..20), and the horizontal one collapses to 0..0.
    const int max = 20 * factor_;
    {
        const QSignalBlocker block(vbar_);
        vbar_->setRange(1, max);
        vbar_->setPageStep(std::max(1, max / 10));
    }
    const QSignalBlocker block(hbar_);
    if (factor_ > 1) {
        hbar_->setRange(1, max);
        hbar_->setPageStep(std::max(1, max / 10));
    } else {
        hbar_->setRange(0, 0);
    }
}

void PreviewWindow::setFactor(int factor) { applyFactor(factor, false); }

void PreviewWindow::applyFactor(int factor, bool atStart)
{
    // Out-of-range factors are clamped, so 0 becomes 1 and 12 becomes 9.
    factor_ = std::clamp(factor, 1, 9);
    for (int n = 1; n <= 9; ++n)
        factorItems_[n - 1]->setChecked(n == factor_);
    {
        const QSignalBlocker block(factorList_);
        // Blocked so that setting the list does not come back here through its signal.
        factorList_->setCurrentIndex(factor_ - 1);
    }
    view1_->setFactor(factor_);
    if (!zoomed_ && !atStart) {
        // Entering zoom sets the bar ranges itself, using the factor_ just stored.
        zoom();
    } else if (zoomed_) {
        setZoomRanges();
        onScroll();
        // The height taken by the views depends on the factor being above 1, so they are placed
        // anew.
        layoutViews();
    }
    view1_->setFocus(Qt::OtherFocusReason);
}

void PreviewWindow::onScroll()
{
    // Unzoomed views take no origin; the bars then sit at 0..0.
    if (zoomed_)
        view1_->setOrigin(barFraction(hbar_), barFraction(vbar_));
}

// ------------------------------------------------------- keys and mouse

void PreviewWindow::checkKey(int key)
{
    // Unzoomed, the keys turn pages and arrows do nothing; zoomed, the keys move the bars.
    if (!zoomed_) {
        switch (key) {
        case Qt::Key_Home:
            topPage();
            break;
        case Qt::Key_End:
            bottomPage();
            break;
        case Qt::Key_PageUp:
            prevPage();
            break;
        case Qt::Key_PageDown:
            nextPage();
            break;
        default:
            break;
        }
        return;
    }
    switch (key) {
    case Qt::Key_Up:
        vbar_->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_PageUp:
        vbar_->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case Qt::Key_Down:
        vbar_->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_PageDown:
        vbar_->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    case Qt::Key_Left:
        hbar_->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Right:
        // Moves only when the horizontal bar has a range, which is at a factor above 1.
        if (hbar_->maximum() > hbar_->minimum())
            hbar_->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_Home:
        vbar_->setValue(vbar_->minimum());
        hbar_->setValue(hbar_->minimum());
        // Set directly as well, because setValue to the value a bar already holds emits no
        // valueChanged, and so calls no onScroll.
        view1_->setOrigin(0, 0);
        break;
    case Qt::Key_End:
        // Both bars to their end: the view then shows the bottom (and right)
        // edge of the page.
        vbar_->setValue(vbar_->maximum());
        hbar_->setValue(hbar_->maximum());
        break;
    default:
        break;
    }
}

void PreviewWindow::checkMouseWheel(int delta, Qt::MouseButtons buttons)
{
    const bool middle = buttons & Qt::MiddleButton;
    // A positive delta (wheel turned away) goes back or up. With the middle button held, it jumps
    // to the first or last page, or scrolls a page step.
    const bool away = delta > 0;
    if (!zoomed_) {
        if (middle)
            away ? topPage() : bottomPage();
        else
            away ? prevPage() : nextPage();
        return;
    }
    if (middle)
        vbar_->triggerAction(away ? QAbstractSlider::SliderPageStepSub : QAbstractSlider::SliderPageStepAdd);
    else
        vbar_->triggerAction(away ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd);
}

// A double-click on the first view toggles zoom in either direction.
void PreviewWindow::setOrg1() { zoom(); }

void PreviewWindow::setOrg2()
{
    // A double-click on an empty second view (no page beside the last) is ignored.
    if (view2_->isEmpty())
        return;
    if (zoomed_) {
        zoom();
        return;
    }
    // The page shown on the right becomes the current one before zoom leaves the two-page view.
    page_ = view2_->page() + 1;
    updateLabel();
    zoom(); // leaves the two-page view, showing the new page zoomed
}

// -------------------------------------------------------- printing, PDF

void PreviewWindow::printPage()
{
    if (!device_ || !device_->canPrint()) {
        msgStop(QStringLiteral("No hay ninguna impresora instalada."));
        return;
    }
    // The range is chosen among all the pages of the report.
    {
        WaitCursor wait;
        // All pages must exist before a range is offered. The return must come at once when false,
        // since the window may be closing or already gone.
        if (!layOut())
            return;
    }
    // A one-page report prints at once, without the range dialog.
    if (pageCount() == 1) {
        printRange(PrintRangeDialog::All, 1, 1);
        return;
    }
    PrintRangeDialog dialog(pageCount(), this);
    if (dialog.activate() == QDialog::Accepted)
        printRange(dialog.range(), dialog.firstPage(), dialog.lastPage());
}

bool PreviewWindow::printRange(int range, int from, int to)
{
    if (!device_ || !device_->canPrint()) {
        msgStop(QStringLiteral("No hay ninguna impresora instalada."));
        return false;
    }
    if (!layOut())
        return false;
    std::vector<int> pages;
    if (range == PrintRangeDialog::Current) {
        pages.push_back(page_);
    } else if (range == PrintRangeDialog::Pages) {
        // Clamped to the pages laid out: from 0 to 50 over 12 pages prints 1..12. A start past the
        // end leaves the list empty.
        for (int n = std::max(1, from); n <= std::min(to, pageCount()); ++n)
            pages.push_back(n);
    } else {
        for (int n = 1; n <= pageCount(); ++n)
            pages.push_back(n);
    }
    bool ok = false;
    {
        WaitCursor wait;
        // An empty list counts as a failure and shows the message.
        ok = !pages.empty() && device_->printPages(pages);
    }
    if (!ok)
        msgStop(QStringLiteral("No se ha podido imprimir el informe."));
    return ok;
}

void PreviewWindow::savePdf()
{
    // Not while a slice runs: the writer's own calls to produceFor would then do nothing.
    if (!device_ || producing_)
        return;
    // Pages still to be laid out are written as they are made.
    std::function<bool()> more;
    if (producer_.step)
        // A few pages at a time: the writer takes them while they are
        // still at hand, not read back from the spool.
        more = [this] { return produceFor(kSliceMs, kPdfPagesAhead); };
    // The local share keeps the device alive for the whole write.
    const std::shared_ptr<kit::TPrinter> device = device_;
    // Makes produce skip its timer slices and makes closeEvent defer the close until the write
    // returns.
    writingPdf_ = true;
    // A blank or whitespace-only name falls back to "listado.pdf".
    SAVEASPDF(pdfName_.trimmed().isEmpty() ? QStringLiteral("listado.pdf") : pdfName_, *device, more);
    writingPdf_ = false;
}

void PreviewWindow::closeEvent(QCloseEvent* event)
{
    if (!closing_) {
        if (producing_ || writingPdf_) {
            // Closed from within a slice of the layout (a box it showed) or
            // while the PDF is written from the pages: the window closes once
            // that is over.
            event->ignore();
            // Tried again from the event loop after each pass until the slice or the PDF is over.
            QTimer::singleShot(0, this, &QWidget::close);
            return;
        }
        // A running layout is cancelled first, so its own cancel callback runs.
        if (producer_.step)
            cancelLayout();
        // Set before anything else, so layOut loops stop and later close events are simply
        // accepted.
        closing_ = true;
        view1_->release();
        view2_->release();
        if (device_) {
            device_->End();
            // Reset so that the destructor does not end the device twice, and so pageCount gives
            // 0.
            device_.reset();
        }
        if (gCurrent == this)
            gCurrent = nullptr;
        // RPREVIEW's loop quits on this, and giveBack is connected to it.
        emit closed();
    }
    event->accept();
}

} // namespace reports
