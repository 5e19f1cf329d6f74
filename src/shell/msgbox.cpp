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
    if (auto* text = dlg.control<QLabel>(10)) {
        text->setText(withLineBreaks(request.text));
        growToFit(dlg, text);
    }
    if (auto* bmp = dlg.control<QLabel>(111))
        bmp->setPixmap(kit::bitmap(bitmapOf(request.kind)));
    if (auto* ok = dlg.control<QPushButton>(big ? 400 : 1))
        QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    // Only the questions' templates have a second button.
    if (auto* cancel = question ? dlg.control<QPushButton>(big ? 401 : 2) : nullptr)
        QObject::connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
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
