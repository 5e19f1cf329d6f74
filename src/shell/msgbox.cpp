#include "shell/msgbox.h"

#include "platform/kit/bitmaps.h"
#include "platform/kit/dialog.h"
#include "shell/app.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

QString defaultMessageTitle()
{
    if (TApplication* app = OAPP())
        return app->cAppName + app->cVersion;
    return TApplication::productTitle();
}

namespace {

QString titleOr(const QString& title) { return title.isEmpty() ? defaultMessageTitle() : title; }

QString bitmapOf(kit::MessageKind kind)
{
    switch (kind) {
    case kit::MessageKind::Info:
        return QStringLiteral("xpinfo");
    case kit::MessageKind::Stop:
        return QStringLiteral("xpstop");
    case kit::MessageKind::Alert:
        return QStringLiteral("xpalert");
    case kit::MessageKind::YesNo:
    case kit::MessageKind::YesNoBig:
        return QStringLiteral("xpquest");
    }
    return {};
}

// Line breaks arrive as CR LF (or a lone CR or LF); the label wants LF.
QString withLineBreaks(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// Words wider than the text area (a path, an address) would be cut at the
// box's edge: the label wraps only between words. Each such word is given
// break points (zero-width spaces) after its path separators and, where a
// piece is still too wide, between its characters, so it wraps and shows
// whole.
QString breakLongWords(const QString& text, const QFontMetrics& fm, int width)
{
    constexpr QChar kBreak(0x200B);
    const auto tooWide = [&](const QString& s) { return fm.horizontalAdvance(s) > width; };
    QStringList lines = text.split(u'\n');
    for (QString& line : lines) {
        QStringList words = line.split(u' ');
        for (QString& word : words) {
            if (!tooWide(word))
                continue;
            QString bySeparators;
            for (QChar c : word) {
                bySeparators += c;
                if (c == u'/' || c == u'\\')
                    bySeparators += kBreak;
            }
            QStringList pieces = bySeparators.split(kBreak);
            for (QString& piece : pieces) {
                if (!tooWide(piece))
                    continue;
                QString spread;
                for (QChar c : piece) {
                    if (!spread.isEmpty() && !c.isLowSurrogate())
                        spread += kBreak;
                    spread += c;
                }
                piece = spread;
            }
            word = pieces.join(kBreak);
        }
        line = words.join(u' ');
    }
    return lines.join(u'\n');
}

// The room a box may take on the screen it shows on: its available area
// less the window frame and title bar the window manager adds.
int heightAllowed(const QDialog& dlg)
{
    const QScreen* screen = dlg.screen() ? dlg.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return QWIDGETSIZE_MAX;
    const int frame = dlg.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &dlg)
        + 2 * dlg.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &dlg) + 8;
    return screen->availableGeometry().height() - frame;
}

// A text taller than the template's text area makes the box grow downwards,
// moving everything below the text with it, instead of clipping the text.
// The box grows no taller than the screen holds: a longer text (a list of
// many files) scrolls inside the text area, and the buttons stay on screen.
void growToFit(QDialog& dlg, QLabel* label, const QString& text)
{
    const int needed = label->heightForWidth(label->width());
    const int wanted = needed - label->height();
    if (wanted <= 0)
        return;
    const int extra = std::max(0, std::min(wanted, heightAllowed(dlg) - dlg.height()));
    const QRect area = label->geometry();
    const int textBottom = area.bottom();
    for (QWidget* w : dlg.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w != label && w->y() > textBottom)
            w->move(w->x(), w->y() + extra);
    dlg.setFixedSize(dlg.width(), dlg.height() + extra);
    if (extra == wanted) {
        label->resize(label->width(), needed);
        return;
    }
    // The text scrolls down its area; its lines are laid out again on the
    // width the scroll bar leaves them.
    auto* scroll = new QScrollArea(&dlg);
    scroll->setObjectName(QStringLiteral("textScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setGeometry(area.x(), area.y(), area.width(), area.height() + extra);
    scroll->setFocusPolicy(Qt::NoFocus);
    const int width = area.width() - scroll->verticalScrollBar()->sizeHint().width();
    label->setParent(nullptr);
    const QMargins margins = label->contentsMargins();
    label->setText(breakLongWords(text, label->fontMetrics(), width - margins.left() - margins.right()));
    label->resize(width, label->heightForWidth(width));
    scroll->setWidget(label);
    scroll->setWidgetResizable(false);
    scroll->viewport()->setAutoFillBackground(false);
    label->setAutoFillBackground(false);
    scroll->show();
}

} // namespace

bool MessageBoxResponder::answer(const kit::MessageRequest& request)
{
    const bool big = request.kind == kit::MessageKind::YesNoBig;
    const bool question = request.kind == kit::MessageKind::YesNo || big;
    const QString resource = big ? QStringLiteral("m5yesnobig")
        : question               ? QStringLiteral("UT_YESNO")
                                 : QStringLiteral("UT_INFO");
    kit::TDialog dlg(resource, nullptr, titleOr(request.title));
    if (!dlg.isValid())
        return false;
    auto* text = dlg.control<QLabel>(10);
    const QString lines = withLineBreaks(request.text);
    text->setText(breakLongWords(lines, text->fontMetrics(), text->contentsRect().width()));
    growToFit(dlg, text, lines);
    dlg.control<QLabel>(111)->setPixmap(kit::bitmap(bitmapOf(request.kind)));
    QObject::connect(dlg.control<QPushButton>(big ? 400 : 1), &QPushButton::clicked, &dlg, &QDialog::accept);
    if (question) // the one-button boxes have no second button
        QObject::connect(dlg.control<QPushButton>(big ? 401 : 2), &QPushButton::clicked, &dlg, &QDialog::reject);
    const int result = dlg.activate();
    // The one-button boxes have only one answer, whatever closed them.
    return question ? result == QDialog::Accepted : true;
}

void MSGINFO(const QString& text, const QString& title) { kit::ask(kit::MessageKind::Info, text, titleOr(title)); }

void MSGSTOP(const QString& text, const QString& title) { kit::ask(kit::MessageKind::Stop, text, titleOr(title)); }

void MSGALERT(const QString& text, const QString& title) { kit::ask(kit::MessageKind::Alert, text, titleOr(title)); }

bool MSGYESNO(const QString& text, const QString& title)
{
    return kit::ask(kit::MessageKind::YesNo, text, titleOr(title));
}

bool Z8YESNOBIG(const QString& text, const QString& title)
{
    return kit::ask(kit::MessageKind::YesNoBig, text, titleOr(title));
}
