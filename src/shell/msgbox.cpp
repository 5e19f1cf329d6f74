#include "shell/msgbox.h"

#include "platform/kit/bitmaps.h"
#include "platform/kit/dialog.h"
#include "shell/app.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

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

// A text taller than the template's text area makes the box grow downwards,
// moving everything below the text with it, instead of clipping the text.
void growToFit(QDialog& dlg, QLabel* label)
{
    const int needed = label->heightForWidth(label->width());
    const int extra = needed - label->height();
    if (extra <= 0)
        return;
    const int textBottom = label->geometry().bottom();
    label->resize(label->width(), needed);
    for (QWidget* w : dlg.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w != label && w->y() > textBottom)
            w->move(w->x(), w->y() + extra);
    dlg.setFixedSize(dlg.width(), dlg.height() + extra);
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
    text->setText(breakLongWords(withLineBreaks(request.text), text->fontMetrics(), text->contentsRect().width()));
    growToFit(dlg, text);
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
