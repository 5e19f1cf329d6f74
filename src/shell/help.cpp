#include "shell/help.h"

#include "platform/kit/desktop.h"
#include "shell/app.h"
#include "shell/entrypoints.h"
#include "shell/msgbox.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The topics that have a page of their own; any other topic is the index.
QString topicPage(const QString& topic)
{
    static const struct {
        const char16_t* topic;
        const char16_t* page;
    } pages[] = {
        { u"Libros", u"libros.html" },
        { u"Discos", u"discos.html" },
        { u"Canciones", u"canciones.html" },
        { u"Videos", u"videos.html" },
        { u"Software", u"software.html" },
        { u"Internet", u"internet.html" },
        { u"Listas", u"listas.html" },
        { u"Agenda", u"agenda.html" },
        { u"Préstamos", u"prestamos.html" },
        { u"Imprimir", u"imprimir.html" },
        { u"Utilidades", u"utilidades.html" },
        { u"Copias", u"copias.html" },
    };
    for (const auto& p : pages)
        if (topic.compare(QString::fromUtf16(p.topic), Qt::CaseInsensitive) == 0)
            return QString::fromUtf16(p.page);
    return {};
}

void openHelp(const QString& page)
{
    TApplication* app = OAPP();
    const QString index = app ? app->cHelpFile : QString();
    const QString file = page.isEmpty() ? index : QFileInfo(index).dir().filePath(page);
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        MSGALERT(QStringLiteral("No se encuentra el fichero de ayuda:\r\n%1").arg(file));
        return;
    }
    if (!kit::openDocument(file))
        MSGALERT(QStringLiteral("No hay ningún programa que pueda mostrar el fichero de ayuda:\r\n%1").arg(file));
}

} // namespace

void HELPINDEX() { openHelp({}); }

// The ribbon opens the index and then its introduction, which is the index
// itself: only a topic with a page of its own opens another page.
void HELPTOPIC(const QString& topic)
{
    const QString page = topicPage(topic);
    if (!page.isEmpty())
        openHelp(page);
}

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
