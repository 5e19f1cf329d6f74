#include "platform/kit/spanish.h"

#include <cerrno>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kit {

namespace {

// Texts of Qt's file dialogs that its Spanish translation does not carry
// (they moved to another context in Qt 6).
class MissingTexts : public QTranslator {
public:
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* /*disambiguation*/, int /*n*/) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        static const struct {
            const char* english;
            const char* spanish;
        } texts[] = {
            { "Folder", "Carpeta" },
            { "Drive", "Unidad" },
            { "File", "Archivo" },
            { "Shortcut", "Acceso directo" },
            { "%1 File", "Archivo %1" },
            { "Unknown", "Desconocido" },
        };
        for (const auto& t : texts)
            if (qstrcmp(source, t.english) == 0)
                return QString::fromUtf8(t.spanish);
        return {};
    }
};

} // namespace

void useSpanishSystemDates()
{
    // LC_ALL would hide LC_TIME: its value moves to LANG, where it still
    // rules every category but the dates.
    const QByteArray all = qgetenv("LC_ALL");
    if (!all.isEmpty()) {
        qputenv("LANG", all);
        qunsetenv("LC_ALL");
    }
    qputenv("LC_TIME", "es_ES.UTF-8");
}

void installSpanishTexts(QCoreApplication& app)
{
    if (app.property("kestrovaSpanish").toBool())
        return;
    app.setProperty("kestrovaSpanish", true);
    auto* qtSpanish = new QTranslator(&app);
    if (qtSpanish->load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtSpanish);
    QCoreApplication::installTranslator(new MissingTexts);
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
}

QString systemErrorReason(int err)
{
    switch (err) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("el disco está lleno");
    case EROFS:
    case EACCES:
    case EPERM:
        return QStringLiteral("el fichero o la carpeta son de solo lectura");
    case EFBIG:
        return QStringLiteral("el fichero ha llegado al mayor tamaño que el sistema permite");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("el programa tiene abiertos demasiados ficheros a la vez");
    case EIO:
        return QStringLiteral("el disco ha dado un error de lectura o escritura");
    default:
        return {};
    }
}

} // namespace kit
