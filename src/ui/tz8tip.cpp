// The tooltip window. See tz8tip.h.
#include "ui/tz8tip.h"

#include "platform/kit/drawdc.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <algorithm>

namespace ui {

namespace {

// Wrap width in characters. A 100-character line without blanks is cut hard into a line of 79
// characters and one of 21.
constexpr int kWrapColumn = 79;

// The lines of a text broken at its line breaks and word-wrapped to at most
// kWrapColumn characters a line.
QStringList wrapLines(const QString& text)
{
    QStringList out;
    QString normal = text;
    // The two-character break is replaced before lone carriage returns. Otherwise "\r\n" would
    // become "\n\n" and add an empty line.
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normal.replace(u'\r', u'\n');
    for (const QString& para : normal.split(u'\n')) {
        QString rest = para;
        while (rest.size() > kWrapColumn) {
            // The search runs backwards from index 79, so a blank at index 79 still gives a
            // 79-character line. The blank itself is dropped from both halves.
            const qsizetype blank = rest.lastIndexOf(u' ', kWrapColumn);
            // A blank at index 0 would leave an empty line, so it falls through to the hard cut
            // like a line with no blank.
            if (blank > 0) {
                out.append(rest.left(blank));
                rest = rest.mid(blank + 1);
            } else {
                out.append(rest.left(kWrapColumn));
                rest = rest.mid(kWrapColumn);
            }
        }
        // The remainder is appended even when empty, so a blank paragraph counts as a line and an
        // empty text gives one line.
        out.append(rest);
    }
    return out;
}

} // namespace

TZ8Tip::TZ8Tip(QWidget* oWnd, kit::Colour nClrText, kit::Colour nClrPane, const QFont* oFont)
    : QWidget(oWnd, Qt::ToolTip | Qt::FramelessWindowHint)
    , text_(nClrText)
    , pane_(nClrPane)
{
    setObjectName(QStringLiteral("TZ8Tip"));
    if (oFont) {
        font_ = *oFont;
    } else {
        font_ = QFont(QStringLiteral("MS Sans Serif"));
        font_.setPixelSize(12);
        lMakeFont_ = true;
    }
    // Row height used by Show. With a font height of 15 each row is 18 pixels.
    nHRow_ = QFontMetrics(font_).height() + 3;
    setFont(font_);
    setAttribute(Qt::WA_ShowWithoutActivating);
    oTimer_ = new QTimer(this);
    oTimer_->setSingleShot(true);
    // A coarse timer may fire up to 5% early; the tip stays its full time.
    oTimer_->setTimerType(Qt::PreciseTimer);
    oTimer_->setInterval(nTimer);
    connect(oTimer_, &QTimer::timeout, this, &TZ8Tip::Hide);
    hide();
}

std::pair<int, int> TZ8Tip::MaxLen(const QString& cText) const
{
    const QStringList lines = wrapLines(cText);
    const QFontMetrics fm(font_);
    int width = 0;
    // The line is taken by value so its trailing blanks can be chopped without touching the list.
    for (QString line : lines) {
        while (line.endsWith(u' '))
            line.chop(1);
        width = std::max(width, fm.horizontalAdvance(line));
    }
    return { width + 8, int(lines.size()) };
}

void TZ8Tip::Hide()
{
    lVisible_ = false;
    oTimer_->stop();
    hide();
}

void TZ8Tip::Show(int nRow, int nCol, const QString& cText, QWidget* oWndFrom)
{
    if (lVisible_)
        Hide();
    // An empty text keeps the previous prompt and size.
    if (!cText.isEmpty()) {
        cPrompt_ = cText;
        const auto [w, n] = MaxLen(cText);
        // With 3 lines of 18 pixels the tip is 56 pixels high. Its width is the text width plus
        // 12.
        resize(w + 4, n * nHRow_ + 2);
    }
    QPoint at(nCol, nRow);
    if (oWndFrom)
        at = oWndFrom->mapToGlobal(at);
    // With no source window the primary screen is used. A null screen skips the clamping.
    QScreen* screen = oWndFrom ? oWndFrom->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect s = screen->geometry();
        // Since QRect::bottom() is inclusive, bottom()+1 is the first row past the screen. On a
        // 1080-row screen a 56-high tip asked at y 1050 is moved to 1014.
        if (at.y() + height() > s.bottom() + 1)
            at.setY(s.bottom() + 1 - height() - 10);
        if (at.x() + width() > s.right() + 1)
            at.setX(s.right() + 1 - width() - 10);
    }
    move(at);
    show();
    raise();
    lVisible_ = true;
    oTimer_->start(); // also restarted by every paint
}

void TZ8Tip::paintEvent(QPaintEvent*)
{
    // Two seconds after the last paint the tip goes.
    oTimer_->start();
    QPainter p(this);
    p.fillRect(rect(), kit::toQColor(pane_));
    p.setPen(QColor(Qt::black));
    // The rectangle is shrunk by one so the one-pixel border's right and bottom edges stay inside
    // the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    kit::Dc dc(p);
    dc.setFont(font_);
    dc.setTextColour(text_);
    dc.setTransparentText(true);
    dc.drawText(cPrompt_, kit::Rect { 1, 1, height(), width() }, kit::dt::WordBreak | kit::dt::NoPrefix);
}

} // namespace ui
