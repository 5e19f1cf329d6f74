#include "shell/tips.h"

#include "platform/kit/bitmaps.h"
#include "platform/kit/dialog.h"
#include "platform/kit/ini.h"
#include "shell/app.h"
#include "shell/entrypoints.h"
#include "shell/guard.h"
#include "shell/msgbox.h"
#include "shell/paths.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

const QString kOptions = QStringLiteral("Options");
const QString kTotal = QStringLiteral("Total Tips");
const QString kNext = QStringLiteral("Next Tip");
const QString kTips = QStringLiteral("Tips");

QString tipKey(int n) { return QStringLiteral("Tip") + QString::number(n); }

// The number after `n`, back to 1 past the last tip.
int following(int n, int total) { return n + 1 > total ? 1 : n + 1; }

// The stored number of the next tip. A file without one (or with a number
// that names no tip, after tips were taken out by hand) starts again at the
// first tip rather than showing a tip that is not there.
int storedNext(const kit::PrivateProfile& tips, int total)
{
    const int n = tips.readInt(kNext, QStringLiteral("TipNo"), 0);
    return n >= 1 && n <= total ? n : 1;
}

// The tips file to use for `named`: that file when it is there. Otherwise
// the program folder's own, made from the one shipped beside the program
// when it is missing: the program makes no file anywhere else (the ribbon
// names the current folder's, a folder the user never chose).
QString tipsFileFor(const QString& named)
{
    const QString path = nativePath(named);
    if (!path.isEmpty() && QFileInfo::exists(path))
        return path;
    const TApplication* app = OAPP();
    if (!app || app->cTipFile.isEmpty())
        return {};
    return seedShippedFile(app->cTipFile);
}

} // namespace

void SHOWMYTIP(bool show, const QString& tipsFile)
{
    kit::PrivateProfile(tipsFile).write(
        kOptions, QStringLiteral("ShowTip"), show ? QStringLiteral("1") : QStringLiteral("0"));
}

int NEXTTIP(int number, const QString& tipsFile, QPlainTextEdit* text)
{
    kit::PrivateProfile tips(tipsFile);
    const int total = tips.readInt(kTotal, kTotal, 0);
    const int n = number >= 1 && number <= total ? number : 1;
    QString tip = tips.readString(kTips, tipKey(n), QString());
    if (tip.isEmpty())
        tip = QStringLiteral("error al leer el truco #Tips-121");
    if (text) {
        text->setPlainText(tip);
        text->repaint();
    }
    const int next = following(n, total);
    tips.write(kNext, QStringLiteral("TipNo"), QString::number(next));
    return next;
}

void TIPOFDAY(const QString& storedName, bool atStartUp)
{
    if (MODALSOBREFSDI())
        return;
    const QString tipsFile = tipsFileFor(storedName);
    if (tipsFile.isEmpty() || !QFileInfo::exists(tipsFile))
        return;
    kit::PrivateProfile tips(tipsFile);
    const bool show = tips.readInt(kOptions, QStringLiteral("ShowTip"), 1) != 0;
    if (atStartUp && !show)
        return;

    const int total = tips.readInt(kTotal, kTotal, 0);
    int n = storedNext(tips, total);
    const QString tip = tips.readString(kTips, tipKey(n), QStringLiteral("Error"));
    n = following(n, total);
    tips.write(kNext, QStringLiteral("TipNo"), QString::number(n));

    TApplication* app = OAPP();
    kit::TDialog dlg(QStringLiteral("UT_TIP"), nullptr, app ? app->cAppName : QStringLiteral("Kestrova "));
    if (!dlg.isValid())
        return;
    dlg.control<QLabel>(100)->setPixmap(kit::bitmap(QStringLiteral("TIP")));
    auto* text = dlg.control<QPlainTextEdit>(103);
    text->setPlainText(tip);
    auto* box = dlg.control<QCheckBox>(104);
    box->setChecked(show);
    QObject::connect(box, &QCheckBox::toggled, &dlg, [tipsFile](bool on) { SHOWMYTIP(on, tipsFile); });
    // The dialog steps through the tips from the number it holds, not the
    // one stored: a file that cannot be written still shows each tip in turn.
    QObject::connect(
        dlg.control<QPushButton>(105), &QPushButton::clicked, &dlg, [&] { n = NEXTTIP(n, tipsFile, text); });
    QObject::connect(dlg.control<QPushButton>(106), &QPushButton::clicked, &dlg, &QDialog::accept);
    dlg.activate();

    // Store the number after the last tip shown once more: the number the
    // dialog holds, which the file lacks when its earlier writes failed.
    if (!tips.write(kNext, QStringLiteral("TipNo"), QString::number(n)))
        MSGSTOP(QStringLiteral("Escribiendo al fichero de trucos") + QStringLiteral("\r\n\r\n")
                + QDir::toNativeSeparators(tipsFile),
            QStringLiteral("error Tips-111"));
}

void registerTipEntries()
{
    defineEntry(QStringLiteral("TIPOFDAY"), [](const QVariantList& args) {
        TIPOFDAY(args.value(0).toString(), args.value(1).toBool());
        return QVariant();
    });
}
