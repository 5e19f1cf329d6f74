#include "shell/help.h"

#include "platform/kit/desktop.h"
#include "shell/app.h"
#include "shell/entrypoints.h"
#include "shell/msgbox.h"

#include <QFileInfo>

namespace {

void openHelp()
{
    TApplication* app = OAPP();
    const QString file = app ? app->cHelpFile : QString();
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        MSGALERT(QStringLiteral("No se encuentra el fichero de ayuda:\r\n%1").arg(file));
        return;
    }
    if (!kit::openDocument(file))
        MSGALERT(QStringLiteral("No hay ningún programa que pueda mostrar el fichero de ayuda:\r\n%1").arg(file));
}

} // namespace

void HELPINDEX() { openHelp(); }

// A viewer opened through the desktop cannot be sent to a topic: the help
// opens at its start, where the introduction is.
void HELPTOPIC(const QString&) { }

void registerHelpEntries()
{
    defineEntry(QStringLiteral("HELPINDEX"), [](const QVariantList&) {
        HELPINDEX();
        return QVariant();
    });
    defineEntry(QStringLiteral("HELPTOPIC"), [](const QVariantList& args) {
        HELPTOPIC(args.value(0).toString());
        return QVariant();
    });
}
