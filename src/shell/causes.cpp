#include "shell/causes.h"

#include "platform/kit/errorlog.h"
#include "platform/kit/spanish.h"
#include "shell/msgbox.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <cerrno>

using Code = dbf::Status::Code;

QString failureCause(const dbf::Status& error)
{
    switch (error.code()) {
    case Code::corruption:
        return QStringLiteral("está dañado");
    case Code::locked:
        return QStringLiteral("lo tiene abierto otro programa u otra copia de Kestrova");
    case Code::notFound:
        return QStringLiteral("falta el fichero o su fichero de notas");
    case Code::ioError:
        // A predicate of the file named before it ("El fichero X no se ha
        // podido…"), which also reads after a colon; the system's own error,
        // where it came with one, says which cause it is.
        if (const QString reason = kit::systemErrorReason(error.sysError()); !reason.isEmpty()) {
            const int err = error.sysError();
            const bool opening = err == EMFILE || err == ENFILE;
            const bool writing
                = err == ENOSPC || err == EDQUOT || err == EROFS || err == EACCES || err == EPERM || err == EFBIG;
            return (opening          ? QStringLiteral("no se ha podido abrir: ")
                           : writing ? QStringLiteral("no se ha podido escribir: ")
                                     : QStringLiteral("no se ha podido leer o escribir: "))
                + reason;
        }
        return QStringLiteral("no se ha podido leer o escribir (el fichero o la carpeta son de solo lectura, o el "
                              "disco está lleno)");
    case Code::notSupported:
        return QStringLiteral("tiene un formato que el programa puede leer pero no modificar");
    case Code::invalidArgument:
        return QStringLiteral("contiene un valor que no cabe en su campo");
    case Code::ok:
        break;
    }
    return QStringLiteral("ha fallado por una causa desconocida");
}

QString failureRemedy(const dbf::Status& error)
{
    switch (error.code()) {
    case Code::corruption:
        return QStringLiteral("Restaure una copia de seguridad reciente (Utilidades, Restaurar) o repare el fichero "
                              "con otra herramienta xBase.");
    case Code::locked:
        return QStringLiteral("Cierre el otro programa y vuelva a intentarlo.");
    case Code::notFound:
        return QStringLiteral("Regenere los índices (Utilidades, Reindexar) o restaure una copia de seguridad.");
    case Code::ioError:
        switch (error.sysError()) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return QStringLiteral("Libere espacio en el disco, o elija otra carpeta de datos (Utilidades, "
                                  "Configuración).");
        case EROFS:
        case EACCES:
        case EPERM:
            return QStringLiteral("Compruebe que se puede escribir en la carpeta de datos, o elija otra carpeta de "
                                  "datos (Utilidades, Configuración).");
        case EMFILE:
        case ENFILE:
            return QStringLiteral("Cierre otros programas y ventanas y vuelva a intentarlo.");
        case EIO:
            return QStringLiteral("Compruebe el disco con las herramientas del sistema y restaure una copia de "
                                  "seguridad si algún fichero no se puede leer.");
        default:
            break;
        }
        return QStringLiteral("Compruebe que se puede escribir en la carpeta de datos y que queda espacio en el "
                              "disco, o elija otra carpeta de datos (Utilidades, Configuración).");
    case Code::notSupported:
        return QStringLiteral("Guarde el fichero en formato FoxPro con el programa que lo creó, o restaure una copia "
                              "de seguridad.");
    case Code::invalidArgument:
    case Code::ok:
        break;
    }
    return QStringLiteral("Restaure una copia de seguridad reciente (Utilidades, Restaurar).");
}

QString damagedTableMessage(const QString& file, bool inRecordOrder)
{
    return QStringLiteral("El fichero \"") + file
        + QStringLiteral("\" está dañado: le faltan registros o notas que su cabecera dice tener.\r\n"
                         "Se ha abierto solo para consulta; los cambios en él no se podrán guardar.")
        + (inRecordOrder ? QStringLiteral(" Se muestran sus fichas completas, en el orden en que se guardaron.")
                         : QString())
        + QStringLiteral("\r\n\r\n") + failureRemedy(dbf::Status::corruption({}));
}

QString readOnlyRefusal(const QString& file, const dbf::Status& error)
{
    const QString why = error.code() == Code::corruption ? QStringLiteral("está dañado")
        : error.code() == Code::ioError || error.code() == Code::ok
        ? QStringLiteral("el sistema no permite escribir en él")
        : failureCause(error);
    return QStringLiteral("El fichero \"") + file + QStringLiteral("\" está abierto solo para consulta (") + why
        + QStringLiteral("): no se puede añadir, modificar ni borrar nada en él.\r\n\r\n")
        + failureRemedy(error.ok() ? dbf::Status::ioError({}) : error);
}

namespace {

bool& unfinishedSession()
{
    static bool unfinished = false;
    return unfinished;
}

QHash<QString, quint32>& headersLeftBehind()
{
    static QHash<QString, quint32> tables;
    return tables;
}

// Who left records past a header's count: this program, when its last
// session in the folder never ended, or when it ended unable to write the
// header of a table that still holds the records it held then; otherwise
// another program.
QString pastTheCountCause(const QString& file, const dbf::DbfFile::CountFinding& finding)
{
    if (unfinishedSession())
        return QStringLiteral("Kestrova se detuvo la última vez mientras los guardaba, antes de contarlos en ella");
    const auto left = headersLeftBehind().constFind(file.toLower());
    if (left != headersLeftBehind().cend() && *left == finding.wholeRecords)
        return QStringLiteral("Kestrova no pudo anotarlos en su cabecera la última vez que se guardaron");
    return QStringLiteral("otro programa lo dejó abierto sin cerrarlo");
}

} // namespace

void setLastSessionUnfinished(bool unfinished) { unfinishedSession() = unfinished; }

void setHeadersLeftBehind(const QHash<QString, quint32>& wholeRecords)
{
    headersLeftBehind().clear();
    for (auto it = wholeRecords.cbegin(); it != wholeRecords.cend(); ++it)
        headersLeftBehind().insert(it.key().toLower(), it.value());
}

bool lastSessionUnfinished() { return unfinishedSession(); }

QString countFindingMessage(const QString& file, const dbf::DbfFile::CountFinding& finding)
{
    const QString named = QStringLiteral("El fichero \"") + file + QStringLiteral("\" ");
    if (finding.wholeRecords > finding.headerCount)
        return named
            + QStringLiteral("tiene %1 registros más de los que cuenta su cabecera: ")
                  .arg(finding.wholeRecords - finding.headerCount)
            + pastTheCountCause(file, finding)
            + QStringLiteral(". Se han leído todos, y su cabecera se corrige para que los cuente.\r\n\r\nSi "
                             "alguno de ellos no aparece en los listados, ")
            + QStringLiteral("regenere los índices (Utilidades, Reindexar).");
    if (finding.wholeRecords + 1 == finding.headerCount)
        return named
            + QStringLiteral("tiene cortado o le falta su último registro: se estaba añadiendo cuando el "
                             "programa o el equipo se detuvo, y no llegó a guardarse. Se ha descartado; "
                             "los %1 registros anteriores están completos.\r\n\r\nCompruebe el último "
                             "registro que añadió y, si algún listado se ve incompleto, ")
                  .arg(finding.wholeRecords)
            + QStringLiteral("regenere los índices (Utilidades, Reindexar).");
    if (finding.strayBytes > 0)
        return named
            + QStringLiteral("termina con %1 bytes que no forman un registro completo, restos de una "
                             "escritura interrumpida. Se han descartado; los %2 registros están "
                             "completos.\r\n\r\nCompruebe el último registro que añadió.")
                  .arg(finding.strayBytes)
                  .arg(finding.wholeRecords);
    return {};
}

QString leftOpenIndexMessage(const QString& table, const QString& index, const dbf::DbfFile::CountFinding& finding)
{
    return QStringLiteral("El fichero \"") + table
        + QStringLiteral("\" tiene %1 registros más de los que cuenta su cabecera: ")
              .arg(finding.wholeRecords - finding.headerCount)
        + pastTheCountCause(table, finding) + QStringLiteral(". Su fichero de índices \"") + index
        + QStringLiteral("\" puede no incluirlos, y entonces no aparecerían en los listados ni se podrían "
                         "modificar, así que no se usa.\r\n\r\n")
        + QStringLiteral("Regenere los índices (Utilidades, Reindexar): así se verán todos los registros.");
}

namespace {

// The last file of ours the engine's text names ("/datos/libros.cdx").
QString namedFile(const dbf::Status& error)
{
    static const QRegularExpression file(
        QStringLiteral("([^\\s/\\\\\"'()]+\\.(dbf|cdx|fpt))\\b"), QRegularExpression::CaseInsensitiveOption);
    QString found;
    for (auto it = file.globalMatch(QString::fromStdString(error.message())); it.hasNext();)
        found = it.next().captured(1);
    return found;
}

// The texts said since the user's last key or mouse press: the follow-on
// errors of one command, which need not be said again.
QSet<QString>& saidInCommand()
{
    static QSet<QString> texts;
    return texts;
}

// The texts said once while the tables stay open: what displays meet, and
// damaged or missing files.
QSet<QString>& saidByDisplays()
{
    static QSet<QString> texts;
    return texts;
}

// True while one of our boxes is up: what fails meanwhile is only logged,
// and the presses that answer the box start no command.
bool& showing()
{
    static bool up = false;
    return up;
}

// A key or mouse press of the user outside our boxes starts a new command,
// which hears of its own failures whatever the last one heard.
class CommandStart : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (!showing())
                saidInCommand().clear();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

void watchCommandStarts()
{
    static QPointer<CommandStart> watch;
    QCoreApplication* app = QCoreApplication::instance();
    if (watch || !app)
        return;
    watch = new CommandStart(app);
    app->installEventFilter(watch);
}

void say(const QString& text)
{
    watchCommandStarts();
    saidInCommand().insert(text);
    showing() = true;
    MSGSTOP(text);
    showing() = false;
}

void logFailure(const QString& where, const dbf::Status& error)
{
    const QString log = kit::errorLogFile();
    if (log.isEmpty())
        return;
    QFile f(log);
    if (!f.open(QIODevice::Append | QIODevice::Text))
        return;
    QTextStream(&f) << QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy hh:mm:ss")) << u'\t' << where
                    << u'\t' << QString::fromStdString(error.toString()) << u'\n';
}

} // namespace

QString failedFileName(const dbf::Status& error) { return namedFile(error); }

QString namedFailureCause(const dbf::Status& error)
{
    const QString file = namedFile(error);
    return file.isEmpty() ? failureCause(error)
                          : QStringLiteral("el fichero \"") + file + QStringLiteral("\" ") + failureCause(error);
}

QString engineFailureMessage(const dbf::Status& error)
{
    QString file = namedFile(error);
    // An order the index lacks: the index file is at fault, whatever file
    // the engine names.
    const bool tagMissing = error.code() == Code::notFound && error.message().rfind("no tag ", 0) == 0;
    if (tagMissing && file.endsWith(QStringLiteral(".dbf"), Qt::CaseInsensitive))
        file = file.left(file.size() - 4) + QStringLiteral(".cdx");
    const bool index = file.endsWith(QStringLiteral(".cdx"), Qt::CaseInsensitive);
    const QString subject = file.isEmpty()
        ? QStringLiteral("Ha fallado el trabajo con los ficheros de datos: uno de ellos ")
        : index ? QStringLiteral("El fichero de índices \"") + file + QStringLiteral("\" ")
                : QStringLiteral("El fichero \"") + file + QStringLiteral("\" ");
    if (tagMissing)
        return subject
            + QStringLiteral("no tiene uno de los órdenes que usa el programa.\r\n\r\nRegenere los índices "
                             "(Utilidades, Reindexar); sus datos no se pierden.");
    if (index && error.code() == Code::corruption)
        return subject
            + QStringLiteral("está dañado: el orden de la lista y sus contadores no son fiables hasta que se "
                             "regenere.\r\n\r\nRegenere los índices (Utilidades, Reindexar); sus datos no se "
                             "pierden.");
    return subject + failureCause(error) + QStringLiteral(".\r\n\r\n") + failureRemedy(error);
}

QString failureMessage(const QString& failed, const dbf::Status& error)
{
    return failed + QStringLiteral("\r\n\r\n") + engineFailureMessage(error);
}

void reportEngineFailure(const QString& where, const dbf::Status& error)
{
    if (error.ok())
        return;
    logFailure(where, error);
    const QString text = engineFailureMessage(error);
    if (showing() || saidInCommand().contains(text))
        return;
    // A damaged or missing file stays so until the user mends it: every
    // move through a damaged order would meet it again.
    const bool lasting = error.code() == Code::corruption || error.code() == Code::notFound;
    if (lasting && saidByDisplays().contains(text))
        return;
    if (lasting)
        saidByDisplays().insert(text);
    say(text);
}

void reportCommandFailure(const QString& failed, const QString& where, const dbf::Status& error)
{
    if (error.ok())
        return;
    logFailure(where, error);
    const QString text = failureMessage(failed, error);
    if (showing() || saidInCommand().contains(text))
        return;
    say(text);
}

void reportDisplayFailure(const QString& where, const dbf::Status& error)
{
    if (error.ok())
        return;
    logFailure(where, error);
    const QString text = engineFailureMessage(error);
    if (showing() || saidInCommand().contains(text) || saidByDisplays().contains(text))
        return;
    saidByDisplays().insert(text);
    say(text);
}

void logEngineFailure(const QString& where, const dbf::Status& error)
{
    if (!error.ok())
        logFailure(where, error);
}

void forgetEngineFailures()
{
    saidInCommand().clear();
    saidByDisplays().clear();
}

QString startRepairMessage(const QStringList& mended)
{
    return QStringLiteral("Kestrova se detuvo la última vez mientras modificaba los datos (un cierre forzado, un "
                          "corte de luz...). Antes de empezar se ha reparado lo que quedó a medias:\r\n\r\n- ")
        + mended.join(QStringLiteral(";\r\n- ")) + u'.';
}
