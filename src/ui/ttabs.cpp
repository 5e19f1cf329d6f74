// Painting, hit testing and keyboard selection of the order tabs (ttabs.h).
#include "ui/ttabs.h"

#include "platform/kit/controls.h"
#include "platform/kit/dialog.h"
#include "platform/kit/drawdc.h"
#include "platform/kit/mainwindow.h"
#include "shell/app.h"
#include "ui/appslots.h"
#include "ui/drawhelpers.h"

#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

namespace ui {

using namespace kit;

// Draws a strip of slanted tabs, one per prompt, and selects a tab by mouse click, by an
// Alt-letter shortcut or from code. When the tabs overflow the width, two arrow buttons scroll
// them. The prompt widths in aSizes, measured by Default in the current font, drive all geometry.
// tabX and drawnRight add each width plus a fixed step, scrolls and lastFirstTab compare those
// sums with the usable width, and paintEvent and LButtonDown walk the same sums from firstTab_.
// After any change to aPrompts, Default and rebuildShortcuts must run so that aSizes and the
// shortcuts match the list.
const QStringList TTabs::aProperties = { QStringLiteral("aPrompts"), QStringLiteral("nAlign"),
    QStringLiteral("nClrText"), QStringLiteral("nClrPane"), QStringLiteral("nOption"), QStringLiteral("nTop"),
    QStringLiteral("nLeft"), QStringLiteral("nWidth"), QStringLiteral("nHeight"), QStringLiteral("Cargo") };
bool TTabs::lRegistered = false;

namespace {

constexpr int kFirstTabX = 8; // drawing starts here
constexpr int kDrawStep = 17; // drawing advance beyond the prompt's width
constexpr int kHitFirstX = 5; // hit test starts here
constexpr int kHitStep = 18; // hit-test advance beyond the prompt's width
constexpr int kTabBottom = 22; // last row of a tab; presses below do nothing
// SysCommand compares this with the command type after masking off its low four bits; the
// shortcuts pass it unmasked.
constexpr int kKeyMenu = 0xF100;
constexpr int kSlant = 29; // a tab's drawing reaches x + w + 29
constexpr int kArrowW = 17; // width of each scroll arrow
// Lowered out of the button face by lowerChannels to give the fill of unselected tabs.
constexpr Colour kFaceLess = 0x1E1E1E;

// Uses the absolute default height as a pixel size, so a negative default height still yields a
// positive size.
QFont stripFont()
{
    QFont f(GETDEFAULTFONTNAME());
    f.setPixelSize(std::abs(GETDEFAULTFONTHEIGHT()));
    return f;
}

// Falls back from the given window to the default parent, then to the main window. A kit::TWindow
// is replaced by its client widget, so the strip sits inside the client area. The result is null
// only when all three are null.
QWidget* parentFor(QWidget* oWnd)
{
    if (!oWnd)
        oWnd = TFsdi::defaultParent();
    if (!oWnd)
        oWnd = appslots::mainWindow();
    if (auto* main = qobject_cast<kit::TWindow*>(oWnd))
        return main->client();
    return oWnd;
}

// Removes every '&', so both characters of a doubled "&&" go as well.
QString withoutAmpersands(QString s) { return s.remove(u'&'); }

} // namespace

// Default and rebuildShortcuts run only after placement because ensureVisible, through scrolls,
// depends on the final width().
TTabs::TTabs(const Args& a)
    : QWidget(parentFor(a.oWnd))
{
    lRegistered = true;
    aPrompts = a.aPrompts;
    bAction = a.bAction;
    nOption = a.nOption;
    nClrText = a.nClrText;
    nClrPane = a.nClrPane;
    lDesign = a.lDesign;
    cMsg = a.cMsg;
    brush = sysColour(BtnFace);
    setFont(stripFont());
    setFocusPolicy(Qt::NoFocus);
    clampOption();

    // For example, nTop 2 and nLeft 3 give top 30 and left 18. Width and height are never scaled,
    // so a default 200 by 29 strip ends at right 217 and bottom 58.
    const int top = a.lPixel ? a.nTop : a.nTop * 15;
    const int left = a.lPixel ? a.nLeft : a.nLeft * 6;
    const UnitEdges edges { double(top), double(left), double(top + a.nHeight - 1), double(left + a.nWidth - 1) };
    // When the parent adopts the control, showing it is left to the parent; otherwise it is shown
    // here.
    const bool adopted = TFsdi::placeControl(parentWidget(), this, edges);
    if (!adopted)
        show();
    Default();
    rebuildShortcuts();
}

// Copies the placeholder's pixel geometry and object name and builds the strip in the
// placeholder's parent. The placeholder is then hidden and scheduled for deletion. Without a given
// text colour, the window-text colour of oWnd is used, or of the placeholder when oWnd is null.
TTabs* TTabs::ReDefine(int nId, const QStringList& prompts, std::function<void(int)> action, QWidget* oWnd, int option,
    std::optional<Colour> text, Colour pane)
{
    // A template without the placeholder is reported as an unexpected error;
    // the strip is then built on a hidden stand-in.
    QWidget* placeholder = kit::requirePlaceholder(oWnd, nId);
    Args a;
    a.aPrompts = prompts;
    a.bAction = std::move(action);
    a.oWnd = placeholder->parentWidget();
    a.nOption = option;
    a.nClrText = text.value_or(fromQColor((oWnd ? oWnd : placeholder)->palette().color(QPalette::WindowText)));
    a.nClrPane = pane;
    a.lPixel = true;
    a.nTop = placeholder->y();
    a.nLeft = placeholder->x();
    a.nWidth = placeholder->width();
    a.nHeight = placeholder->height();
    auto* tabs = new TTabs(a);
    // The font is replaced after construction, so Default runs again below to remeasure every
    // prompt in this 9-pixel font.
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(9);
    tabs->setFont(f);
    tabs->setObjectName(placeholder->objectName());
    placeholder->hide();
    // deleteLater defers the deletion to the event loop, so the placeholder stays valid until
    // control returns there.
    placeholder->deleteLater();
    tabs->Default();
    return tabs;
}

TTabs::~TTabs() = default;

// Any out-of-range selection becomes 1, including 0. With no prompts at all nOption is 1 although
// no tab exists.
void TTabs::clampOption()
{
    if (nOption < 1 || nOption > aPrompts.size())
        nOption = 1;
}

// Always answers 0, after a synchronous repaint.
int TTabs::Display()
{
    Paint();
    return 0;
}

void TTabs::Paint() { repaint(); }

// Only an unset brush becomes white; a brush that is already set is kept.
void TTabs::Initiate()
{
    if (!brush)
        brush = kWhite;
    Default();
}

// Rebuilds aSizes from scratch, one entry per prompt in prompt order, then re-clamps firstTab_ so
// that the selection shows.
void TTabs::Default()
{
    const QFontMetrics fm(font());
    aSizes.clear();
    for (const QString& p : aPrompts)
        aSizes.push_back(fm.horizontalAdvance(withoutAmpersands(p)));
    ensureVisible(nOption);
}

// Adds width + 17 for each tab from firstTab_ up to n, or subtracts it when n precedes firstTab_,
// so tabs before the first drawn get negative x. Example with widths 30 and 40: with firstTab_ 1,
// tabX(2) = 8 + 47 = 55; with firstTab_ 2, tabX(1) = 8 − 47 = −39.
int TTabs::tabX(int n) const
{
    int x = kFirstTabX;
    for (int i = firstTab_; i < n && i <= aSizes.size(); ++i)
        x += aSizes[i - 1] + kDrawStep;
    for (int i = n; i < firstTab_ && i >= 1 && i <= aSizes.size(); ++i)
        x -= aSizes[i - 1] + kDrawStep;
    return x;
}

// Example with widths 30 and 40: drawnRight(1, 2) = 8 + 47 + 40 + 29 = 124. For an n out of range
// only the start x is returned.
int TTabs::drawnRight(int from, int n) const
{
    int x = kFirstTabX;
    for (int i = from; i < n && i <= aSizes.size(); ++i)
        x += aSizes[i - 1] + kDrawStep;
    return n >= 1 && n <= aSizes.size() ? x + aSizes[n - 1] + kSlant : x;
}

// Measures against the full width rather than tabsRight, because tabsRight itself calls scrolls.
// With widths 30 and 40 on a 100-pixel strip, 124 > 100, so the strip scrolls.
bool TTabs::scrolls() const { return !aSizes.isEmpty() && drawnRight(1, static_cast<int>(aSizes.size())) > width(); }

int TTabs::tabsRight() const { return scrolls() ? leftArrowX() : width(); }
int TTabs::leftArrowX() const { return width() - 2 * kArrowW; }
int TTabs::rightArrowX() const { return width() - kArrowW; }

// The largest first tab that still shows the last tab whole (or the last
// tab itself when the strip is narrower than it).
int TTabs::lastFirstTab() const
{
    const int last = static_cast<int>(aSizes.size());
    int from = 1;
    // Continuing the example, tabsRight = 100 − 34 = 66 and drawnRight(1, 2) = 124 > 66, so from
    // becomes 2 and stops there because it has reached the last tab.
    while (from < last && drawnRight(from, last) > tabsRight())
        ++from;
    return std::max(from, 1);
}

// While nothing overflows, the first tab is forced to 1. An update is queued only when the first
// tab actually changes.
void TTabs::scrollTabs(int steps)
{
    const int first = scrolls() ? std::clamp(firstTab_ + steps, 1, lastFirstTab()) : 1;
    if (first == firstTab_)
        return;
    firstTab_ = first;
    update();
}

// First re-clamps firstTab_, which a resize or removal may have left too high. Then, for a valid
// n, it moves back to n when n is left of view, or steps forward until tab n's right end fits
// before the arrows, never past n.
void TTabs::ensureVisible(int n)
{
    if (!scrolls()) {
        firstTab_ = 1;
        return;
    }
    firstTab_ = std::clamp(firstTab_, 1, lastFirstTab());
    if (n < 1 || n > aSizes.size())
        return;
    if (n < firstTab_)
        firstTab_ = n;
    while (firstTab_ < n && drawnRight(firstTab_, n) > tabsRight())
        ++firstTab_;
}

// A width change can start or stop scrolling, so the selected tab is brought back into view.
void TTabs::resizeEvent(QResizeEvent*) { ensureVisible(nOption); }

void TTabs::wheelEvent(QWheelEvent* event)
{
    // Uses the vertical delta, or the horizontal one when there is none. Each event moves exactly
    // one tab whatever its size; a positive delta moves towards tab 1.
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    if (delta != 0)
        scrollTabs(delta > 0 ? -1 : 1);
    event->accept();
}

// Each arrow is a box spanning rows 3 to 22 with a triangle at its centre, here row 12. The left
// arrow greys out at tab 1, the right arrow once firstTab_ reaches lastFirstTab.
void TTabs::paintArrows(Dc& dc)
{
    const Colour face = sysColour(BtnFace);
    for (int side = 0; side < 2; ++side) {
        const int left = side == 0 ? leftArrowX() : rightArrowX();
        const bool enabled = side == 0 ? firstTab_ > 1 : firstTab_ < lastFirstTab();
        dc.setPen(kBlack);
        dc.setBrush(face);
        dc.rectangle({ 3, left, kTabBottom, left + kArrowW - 1 });
        const Colour mark = enabled ? kBlack : sysColour(GrayText);
        dc.setPen(mark);
        dc.setBrush(mark);
        const int cx = left + kArrowW / 2;
        const int cy = (3 + kTabBottom) / 2;
        if (side == 0)
            dc.polygon({ { cx - 3, cy }, { cx + 2, cy - 5 }, { cx + 2, cy + 5 } });
        else
            dc.polygon({ { cx + 3, cy }, { cx - 2, cy - 5 }, { cx - 2, cy + 5 } });
    }
}

void TTabs::paintEvent(QPaintEvent*)
{
    ++paints_;
    QPainter painter(this);
    Dc dc(painter);
    dc.setFont(font());
    const int width = this->width();
    const Colour caption = sysColour(ActiveCaption);
    const Colour captionText = sysColour(CaptionText);
    const Colour face = lowerChannels(sysColour(BtnFace), kFaceLess);

    // What no tab covers shows the strip's brush.
    dc.fill({ 0, 0, height(), width }, brush.value_or(kWhite));

    dc.setPen(caption);
    dc.line(0, 0, width, 0);

    // aPrompts is a public field and can grow without Default running, so the sizes are refreshed
    // before aSizes[i - 1] is indexed below.
    if (aSizes.size() < aPrompts.size())
        Default();

    const bool arrows = scrolls();
    // The clip keeps tabs from painting under the arrows; clipping is switched off again before
    // the arrows are drawn.
    if (arrows)
        painter.setClipRect(0, 0, tabsRight(), height());
    int x = kFirstTabX;
    int selectedX = -1;
    int selectedW = 0;
    // Stops at the first tab that would start at or past tabsRight; the tab before it may still
    // reach into the clipped area.
    for (int i = firstTab_; i <= aPrompts.size() && x < tabsRight(); ++i) {
        const int w = aSizes[i - 1];
        const bool selected = i == nOption;
        dc.setBrush(selected ? caption : face);
        dc.setPen(selected ? captionText : kBlack);
        // The first drawn tab and the selected tab are drawn whole. The others begin their left
        // edge at row 13 with a corner cut up to x + 12, leaving the previous tab's slant visible
        // there.
        if (i == firstTab_ || selected) {
            dc.polygon({ { x, 1 }, { x, 20 }, { x + 2, 22 }, { x + 8 + w, 22 }, { x + 29 + w, 1 } });
        } else {
            dc.polygon({ { x, 13 }, { x, 20 }, { x + 2, 22 }, { x + 8 + w, 22 }, { x + 29 + w, 1 }, { x + 12, 1 } });
        }
        if (selected) {
            dc.setTextColour(captionText);
            dc.drawText(aPrompts[i - 1], Rect { 3, x + 7, 19, x + 8 + w }, dt::Left | dt::VCenter);
            selectedX = x;
            selectedW = w;
        } else {
            dc.setTextColour(nClrText);
            dc.drawText(aPrompts[i - 1], Rect { 3, x + 9, 19, x + 9 + w }, dt::Center | dt::VCenter);
        }
        // The pen takes the caption text colour when the tab on the left is the selected one,
        // matching that tab's outline.
        if (i > firstTab_ && !selected) {
            // The cut edge again, over what the tab's own fill covered.
            dc.setPen(i - 1 == nOption ? captionText : kBlack);
            dc.line(x, 13, x + 12, 1);
        }
        // Same step as tabX and drawnRight, so painting and scrolling agree on positions.
        x += w + kDrawStep;
    }
    if (arrows) {
        painter.setClipping(false);
        paintArrows(dc);
    }

    // The bar rows are drawn last, over the tab tops. Row 2 is broken under the selected tab from
    // its x to x + w + 28, which joins that tab to the bar.
    dc.setPen(caption);
    dc.line(0, 1, width, 1);
    dc.setPen(captionText);
    if (selectedX >= 0) {
        dc.line(0, 2, selectedX, 2);
        dc.line(selectedX + selectedW + 28, 2, width, 2);
    } else {
        dc.line(0, 2, width, 2);
    }
}

void TTabs::mousePressEvent(QMouseEvent* event)
{
    // Only the left button acts, but the press is accepted for every button so that it does not
    // propagate to the parent.
    if (event->button() == Qt::LeftButton)
        LButtonDown(qRound(event->position().y()), qRound(event->position().x()));
    event->accept();
}

void TTabs::LButtonDown(int nRow, int nCol, int)
{
    // Ignored in design mode, below row 22, or when there are no prompts.
    if (lDesign || nRow > kTabBottom || aPrompts.isEmpty())
        return;
    if (aSizes.size() < aPrompts.size())
        Default();
    // A press on either arrow scrolls one tab and selects nothing.
    if (scrolls() && nCol >= leftArrowX()) {
        scrollTabs(nCol < rightArrowX() ? -1 : 1);
        return;
    }
    // Example with widths 30 and 40 and firstTab_ 1: tab 1 reaches 5 + 48 = 53, so column 60 moves
    // on to tab 2, which reaches 111 and is chosen. Columns past the last tab select the last tab;
    // columns left of 5 select firstTab_.
    int x = kHitFirstX;
    int n = firstTab_;
    while (nCol > x + aSizes[n - 1] + kHitStep && n < aPrompts.size()) {
        x += aSizes[n - 1] + kHitStep;
        ++n;
    }
    SetOption(n);
}

// Keeps the selection; the shortcuts are rebuilt so the new prompt's '&' letter works.
void TTabs::AddItem(const QString& cPrompt)
{
    aPrompts.push_back(cPrompt);
    Default();
    rebuildShortcuts();
    repaint();
}

void TTabs::DelItem()
{
    // Removes the selected prompt, with its index clamped into range. When only one prompt remains
    // it is replaced rather than removed, so the list never becomes empty. Unlike SetOption, the
    // action is not run.
    if (aPrompts.size() > 1)
        aPrompts.removeAt(std::clamp<qsizetype>(nOption - 1, 0, aPrompts.size() - 1));
    else
        aPrompts = { QStringLiteral("No Defined") };
    // Removing the last tab must not leave a selection past the end.
    clampOption();
    Default();
    rebuildShortcuts();
    repaint();
}

void TTabs::SetOption(int n)
{
    if (n < 1 || n > aPrompts.size())
        n = 1;
    if (n == nOption)
        return;
    nOption = n;
    ensureVisible(n);
    repaint();
    // The action runs last: it may close the window the strip belongs to.
    if (bAction) {
        // The action is called through a copy, so the callable stays alive even if it replaces
        // bAction or destroys the strip.
        const auto action = bAction;
        action(n);
    }
}

// Resets scrolling to tab 1 before bringing the selection into view. Unlike SetOption, it never
// runs the action.
void TTabs::SetTabs(const QStringList& prompts, int option)
{
    aPrompts = prompts;
    nOption = option;
    clampOption();
    Default();
    firstTab_ = 1;
    ensureVisible(nOption);
    rebuildShortcuts();
    repaint();
}

// Only the character right after each prompt's first '&' is compared, so a "&&" pair matches the
// '&' key. The result is 1-based.
int TTabs::GetHotPos(int nKey) const
{
    const QChar key = QChar(nKey).toLower();
    for (qsizetype i = 0; i < aPrompts.size(); ++i) {
        const QString& p = aPrompts[i];
        const auto amp = p.indexOf(u'&');
        if (amp >= 0 && amp + 1 < p.size() && p[amp + 1].toLower() == key)
            return static_cast<int>(i + 1);
    }
    return 0;
}

std::optional<int> TTabs::SysCommand(int nType, int nLoWord, int)
{
    // The low four bits of nType are ignored.
    if ((nType & 0xFFF0) != kKeyMenu)
        return std::nullopt;
    const int n = GetHotPos(nLoWord);
    if (n <= 0)
        return std::nullopt;
    SetOption(n);
    return 0;
}

// Deletes and recreates one Alt+letter shortcut per prompt. A prompt whose first '&' is doubled or
// comes last gets none. The letter is upper-cased because Qt's letter key codes are the upper-case
// characters.
void TTabs::rebuildShortcuts()
{
    qDeleteAll(shortcuts_);
    shortcuts_.clear();
    for (const QString& p : aPrompts) {
        const auto amp = p.indexOf(u'&');
        if (amp < 0 || amp + 1 >= p.size() || p[amp + 1] == u'&')
            continue;
        const QChar letter = p[amp + 1].toUpper();
        auto* sc = new QShortcut(QKeySequence(Qt::ALT | static_cast<Qt::Key>(letter.unicode())), this);
        sc->setContext(Qt::WindowShortcut);
        connect(
            sc, &QShortcut::activated, this, [this, letter] { SysCommand(kKeyMenu, letter.toLower().unicode(), 0); });
        shortcuts_.push_back(sc);
    }
}

std::function<void()> TTabs::Inspect(const QString& cData)
{
    if (cData == u"aPrompts")
        return [this] { EditPrompts(); };
    // Any other property name gets an empty function, which the caller must test before calling.
    return {};
}

void TTabs::EditPrompts()
{
    QDialog dlg(kit::mainWindow() ? kit::mainWindow() : window());
    dlg.setWindowTitle(QStringLiteral("Edit prompts"));
    dlg.setModal(true);
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(8);
    dlg.setFont(f);
    dlg.resize(300, 178);
    auto* edit = new QPlainTextEdit(&dlg);
    edit->setObjectName(QStringLiteral("prompts"));
    edit->setPlainText(aPrompts.join(u'\n'));
    auto* ok = new QPushButton(QStringLiteral("&Ok"), &dlg);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), &dlg);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(&dlg);
    layout->addWidget(edit);
    layout->addLayout(buttons);
    kit::centreOnMainWindow(&dlg);
    // The strip may be deleted while the dialog's own event loop runs. The QPointer then becomes
    // null, and the edited text is discarded.
    QPointer<TTabs> self(this);
    if (dlg.exec() != QDialog::Accepted || !self)
        return;
    QStringList prompts;
    // Every line, empty ones included, becomes a prompt.
    for (const QString& line : edit->toPlainText().split(u'\n'))
        prompts.push_back(line.trimmed());
    SetTabs(prompts, 1);
}

} // namespace ui
