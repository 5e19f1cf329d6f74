// The collection-window container: units, construction, closing (tfsdi.h).
#include "ui/tfsdi.h"

#include "platform/kit/mainwindow.h"
#include "platform/kit/splitter.h"
#include "platform/kit/xbrowse.h"
#include "shell/brwconfig.h"
#include "ui/appslots.h"
#include "ui/ttabs.h"
#include "ui/tvmenu.h"

#include <QCloseEvent>
#include <QPainter>
#include <algorithm>

namespace ui {

using namespace kit;

bool TFsdi::lRegistered = false;

namespace {

// A function-local QPointer, so it reads null once the newest container has been deleted.
QPointer<TFsdi>& newestContainer()
{
    static QPointer<TFsdi> c;
    return c;
}

// Pixels kept below the grid's bottom for the tabs in fit.
constexpr int kTabsAboveBottom = 26;
// What the splitter leaves the grid at least, as it does by default.
constexpr int kMinimumAfterMenus = 20;

} // namespace

TFsdi::TFsdi(QWidget* oWnd, const QString& title)
    : QWidget([&]() -> QWidget* {
        QWidget* w = oWnd ? oWnd : appslots::mainWindow();
        if (auto* main = qobject_cast<kit::TWindow*>(w))
            return main->client();
        return w;
    }())
    , cTitle(title)
{
    lRegistered = true;
    nClrText = kWhite;
    nClrPane = sysColour(BtnFace);
    setFont(appslots::programFont());
    if (!title.isEmpty())
        setWindowTitle(title);

    // Cover the parent, from the top of the client area down to its bottom.
    const int w = parentWidget() ? parentWidget()->width() : 0;
    const int h = parentWidget() ? parentWidget()->height() : 0;
    // Uses the parent's size as it is now; it is 0 × 0 when there is no parent.
    setGeometry(0, 0, w, h);
    const int bar = appslots::barHeight();
    const double bottomInMainClient = bar + h;
    // Halved because a unit is two pixels. For example, bar 30 and h 600 give (30 + 600) / 2 − 30
    // = 285, and w 800 gives nGridRight 400.
    nGridBottom = bottomInMainClient / 2.0 - bar;
    nGridRight = w / 2.0;

    // The newest container becomes both the default parent and the application's dialog.
    newestContainer() = this;
    appslots::setDialog(this);
}

TFsdi::~TFsdi()
{
    // Clears the slot only if no other container has replaced this one since.
    if (appslots::dialog() == this)
        appslots::setDialog(nullptr);
}

TFsdi* TFsdi::defaultParent()
{
    TFsdi* c = newestContainer().data();
    // A container that is already closing is not offered as a parent.
    return (c && !c->closing_) ? c : nullptr;
}

QRect TFsdi::unitsToPixels(const UnitEdges& e)
{
    // Each edge is doubled and the fraction is cut. For example, {top 0, left 102, bottom 285,
    // right 400} gives x 204, y 0, width 2 × 299 = 598 and height 2 × 286 = 572.
    const int x = static_cast<int>(2 * e.left);
    const int y = static_cast<int>(2 * e.top);
    const int w = static_cast<int>(2 * (e.right - e.left + 1));
    const int h = static_cast<int>(2 * (e.bottom - e.top + 1));
    return QRect(x, y, w, h);
}

bool TFsdi::placeControl(QWidget* parent, QWidget* control, const UnitEdges& e)
{
    // Before the first show the control is recorded, so showEvent can place it again and call
    // Initiate. It also gets its pixel geometry now, so it has a size in the meantime.
    if (auto* f = qobject_cast<TFsdi*>(parent); f && !f->shownOnce_) {
        f->adopted_.push_back({ control, e });
        control->setGeometry(unitsToPixels(e));
        return true;
    }
    // Pixel placement: width and height count both edges, so left 10 and right 19 give a width of
    // 10.
    control->setGeometry(static_cast<int>(e.left), static_cast<int>(e.top), static_cast<int>(e.right - e.left + 1),
        static_cast<int>(e.bottom - e.top + 1));
    return false;
}

std::optional<UnitEdges> TFsdi::unitEdgesOf(const QWidget* control) const
{
    // Linear search that returns the first record for the widget.
    for (const Adopted& a : adopted_)
        if (a.widget == control)
            return a.edges;
    return std::nullopt;
}

void TFsdi::NewGrid(double nSplit)
{
    auto* grid = new kit::TXBrowse(this);
    UT_BRWROWCONFIG(grid);
    grid_ = grid;
    // Top 0, left nSplit + 2, bottom nGridBottom, right nGridRight. With nSplit 100 the grid
    // starts at 102 units, which is pixel 204.
    placeControl(this, grid, { 0, nSplit + 2, nGridBottom, nGridRight });
    appslots::setGrid(grid);
}

void TFsdi::NewSplitter(double nSplit, QWidget* oPrev1, QWidget* oPrev2)
{
    TTabs* tabs = appslots::tabs();
    double tabsHeight = 0;
    // The tabs' height in units: taken from their adopted edges when they have them, otherwise
    // half their pixel height.
    if (tabs) {
        if (auto e = unitEdgesOf(tabs))
            tabsHeight = e->bottom - e->top + 1;
        else
            tabsHeight = tabs->height() / 2.0;
    }
    // One unit wide (left + width), as high as the grid and the tabs
    // (top + height − 1).
    const UnitEdges edges { 0, nSplit, nGridBottom + tabsHeight - 1, nSplit + 1 };
    // With nSplit 100 the edges give x 200 and width 2 × 2 = 4, so the band covers pixels
    // 200..203.
    const QRect px = unitsToPixels(edges);
    auto* s = new kit::TSplitter(this, Qt::Vertical, px.x(), px.y(), px.width(), px.height());
    placeControl(this, s, edges);
    QList<QWidget*> before { oPrev1 };
    if (oPrev2)
        before.push_back(oPrev2);
    s->setBefore(before);
    s->setAfter({ grid_.data(), tabs });
    // Both groups follow the band while it moves; the kit's default colours.
    s->setUpdateWhileMoving(true);
    splitter_ = s;
    appslots::setSplitter(s);
}

int TFsdi::splitterPosition() const
{
    auto* s = qobject_cast<kit::TSplitter*>(splitter_.data());
    return s ? s->position() : 0;
}

QList<QWidget*> TFsdi::TEST_splitterBefore() const
{
    auto* s = qobject_cast<kit::TSplitter*>(splitter_.data());
    return s ? s->before() : QList<QWidget*>();
}

QList<QWidget*> TFsdi::TEST_splitterAfter() const
{
    auto* s = qobject_cast<kit::TSplitter*>(splitter_.data());
    return s ? s->after() : QList<QWidget*>();
}

void TFsdi::Activate(std::function<bool()> bValid, std::function<void()> bInit)
{
    valid_ = std::move(bValid);
    init_ = std::move(bInit);
    activated_ = true;
    // show() comes before init, so the init action runs with the controls already placed by
    // showEvent.
    show();
    raise();
    if (init_) {
        // Calls a copy, so the running action stays alive even if the action itself replaces
        // init_.
        const auto init = init_;
        init();
    }
}

void TFsdi::fitMenusToCaptions()
{
    auto* s = qobject_cast<kit::TSplitter*>(splitter_.data());
    if (!s)
        return;
    // needed is the widest width any menu asks for; missing is the largest shortfall against a
    // menu's current width.
    int needed = 0;
    int missing = 0;
    for (QWidget* w : s->before()) {
        if (auto* menu = qobject_cast<TVMenu*>(w)) {
            const int width = menu->nNeededWidth();
            needed = std::max(needed, width);
            missing = std::max(missing, width - menu->width());
        }
    }
    // Without a menu, or with none reporting a width, the splitter is left as it is.
    if (needed <= 0)
        return;
    s->setMinimumSizes(needed, kMinimumAfterMenus);
    // For example, menus needing 180 and 150 that are both 160 wide give a minimum of 180 and move
    // the band 20 pixels right.
    if (missing > 0)
        s->setPosition(s->position() + missing);
}

void TFsdi::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (shownOnce_)
        return;
    // Placement happens on the first show only; later shows leave the layout as the user made it.
    shownOnce_ = true;
    placeAdopted();
    // Runs after placeAdopted, so the menus' widths are the placed ones.
    fitMenusToCaptions();
}

void TFsdi::placeAdopted()
{
    for (const Adopted& a : adopted_) {
        // Skips controls that were deleted before the container was shown.
        if (!a.widget)
            continue;
        a.widget->setGeometry(unitsToPixels(a.edges));
        a.widget->show();
        // Initiate runs only after the control is placed and visible.
        if (auto* c = dynamic_cast<ContainerControl*>(a.widget.data()))
            c->Initiate();
    }
}

void TFsdi::fit(int width, int height)
{
    resize(width, height);
    if (splitter_)
        splitter_->resize(splitter_->width(), height);
    if (grid_) {
        // For example, a height of 600 makes the grid 574 high and puts the tabs' top at 574.
        grid_->resize(width - grid_->x(), height - kTabsAboveBottom);
        // The tabs end where the grid ends (see RESIZEWNDMAIN).
        if (TTabs* tabs = appslots::tabs(); tabs && tabs->parentWidget() == this)
            tabs->setGeometry(tabs->x(), height - kTabsAboveBottom, std::max(1, width - tabs->x()), tabs->height());
    }
}

bool TFsdi::runValidation()
{
    // Without a validation action, closing is always allowed.
    if (!valid_)
        return true;
    // Calls a copy, so the action survives if it replaces valid_ while it runs.
    const auto valid = valid_;
    return valid();
}

// Once closing, the application object no longer holds the window or its
// parts, whether or not the window's own validation emptied them.
void TFsdi::releaseSlots()
{
    if (appslots::dialog() == this)
        appslots::setDialog(nullptr);
    // Only slots holding a direct child of this container are cleared, so another container's
    // parts stay registered.
    auto mine = [this](QWidget* w) { return w && w->parentWidget() == this; };
    if (mine(appslots::grid()))
        appslots::setGrid(nullptr);
    if (mine(appslots::tabs()))
        appslots::setTabs(nullptr);
    if (mine(appslots::splitter()))
        appslots::setSplitter(nullptr);
}

bool TFsdi::End()
{
    // A second call while closing reports success and runs nothing again.
    if (closing_)
        return true;
    if (!runValidation())
        return false;
    // closing_ is set before the slots are released and the container hides. Any close that
    // arrives during this is then accepted at once.
    closing_ = true;
    releaseSlots();
    hide();
    deleteLater();
    return true;
}

void TFsdi::closeEvent(QCloseEvent* event)
{
    // Already closing, for example after End, so validation does not run a second time.
    if (closing_) {
        event->accept();
        return;
    }
    if (!runValidation()) {
        event->ignore();
        return;
    }
    closing_ = true;
    releaseSlots();
    event->accept();
    hide();
    deleteLater();
}

void TFsdi::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Fills the whole container with the pane colour, under the child controls.
    p.fillRect(rect(), toQColor(nClrPane));
}

} // namespace ui
