#include "backup/zipbackup.h"

#include "platform/kit/bitmaps.h"
#include "platform/kit/controls.h"
#include "platform/kit/dialog.h"
#include "platform/kit/filedialogs.h"
#include "platform/kit/get.h"
#include "platform/kit/picture.h"
#include "platform/kit/progress.h"
#include "platform/kit/xbrowse.h"
#include "platform/zip/archive.h"
#include "shell/app.h"
#include "shell/brwconfig.h"
#include "shell/causes.h"
#include "shell/entrypoints.h"
#include "shell/guard.h"
#include "shell/language.h"
#include "shell/msgbox.h"
#include "shell/paths.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace {

const QString kBlankItem = QString(30, u' ');

QString titleOf(const QString& what)
{
    TApplication* app = OAPP();
    return (app ? app->cAppName + app->cVersion : TApplication::productTitle()) + what;
}

// The file list's three columns of 100 pixels, the last two right-aligned.
void setUpFileGrid(kit::TXBrowse* grid)
{
    UT_BRWROWCONFIG(grid);
    const char16_t* headers[] = { u"Fichero", u"Tamaño", u"Fecha modificación" };
    for (int i = 0; i < 3; ++i) {
        kit::XbColumn c;
        c.header = QString::fromUtf16(headers[i]);
        c.width = 100;
        c.field = QString::number(i + 1);
        c.alignment = i == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter;
        grid->addColumn(c);
    }
}

// A name as the user is shown it: a control character (a line break in a
// crafted member's name) is shown as "?".
QString shown(const std::string& name)
{
    QString text = QString::fromLocal8Bit(name.c_str(), static_cast<qsizetype>(name.size()));
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u'?';
    return text;
}

QString quoted(const QString& name) { return u'"' + name + u'"'; }

// The folder a restore writes into: the data folder, one given relative
// (".\datos\") hanging from the program folder.
QString restoreFolder(const TApplication& app)
{
    QString folder = nativePath(app.cDbfPath);
    if (folder.startsWith(u'.'))
        folder = joinPath(app.cExePath, folder.mid(1));
    return folder;
}

std::filesystem::path osPath(const QString& path) { return QFile::encodeName(nativePath(path)).toStdString(); }

// What a folder whose restore could not be undone holds, and what comes
// next: the files kept aside go back at the next open of the tables.
QString undoPendingText(const QString& folder, const std::string& keptIn)
{
    return QStringLiteral("la carpeta de datos ") + quoted(nativePath(folder))
        + QStringLiteral(" tiene ficheros de la copia mezclados con los que había antes, porque el disco no ha "
                         "permitido volver a ponerlos. Los que había antes se conservan en su carpeta ")
        + quoted(shown(keptIn))
        + QStringLiteral(" y se volverán a poner en cuanto el disco lo permita: se intentará cada vez que se "
                         "abran los ficheros de datos (al abrir un mantenimiento o al iniciar el programa). Libere "
                         "espacio en ese disco o corrija su fallo.");
}

// What must follow every restore: the structure rebuild and the re-index
// (each says its own failures). The mark records the rebuild once it has
// run, so that a program ended during the re-index leaves only the re-index
// to do, and is cleared once both have run to their end.
// What a restore whose follow-up ran, but whose mark could not be taken
// away, must say: a later start may run the follow-up again.
QString markStaysText(const QString& folder)
{
    return QStringLiteral("Se han actualizado los ficheros de datos y regenerado los índices de la copia "
                          "restaurada, pero no se ha podido quitar de la carpeta de datos ")
        + quoted(nativePath(folder))
        + QStringLiteral(" la marca de que faltaba hacerlo (el disco ha devuelto un error): puede que al iniciar el "
                         "programa se vuelvan a regenerar los índices.");
}

enum class FollowUp { done, markStays, rebuildFailed, reindexFailed };

FollowUp followUpRestore(const QString& folder)
{
    bool rebuilt = kzip::restoreStage(osPath(folder)) == kzip::RestoreStage::rebuilt;
    if (!rebuilt) {
        rebuilt = callEntry(QStringLiteral("UT_ACTUALIZAR"), {}, false).toBool();
        // Not recorded, the rebuild only runs again: nothing is lost.
        if (rebuilt)
            (void)kzip::markRestoreRebuilt(osPath(folder));
    }
    const bool indexed = callEntry(QStringLiteral("UT_INDEXAR"), { false }, false).toBool();
    if (!rebuilt)
        return FollowUp::rebuildFailed;
    if (!indexed)
        return FollowUp::reindexFailed;
    // Both ran; a mark that cannot be taken away (or whose removal cannot
    // be synced) has them run again at a later start, which is told.
    return kzip::clearRestoreMark(osPath(folder)).ok() ? FollowUp::done : FollowUp::markStays;
}

} // namespace

QString defaultBackupName(const QString& backupFolder, const QDate& day)
{
    return joinPath(nativePath(backupFolder), day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".ZIP"));
}

QString backupNameFromDialog(const QString& chosen)
{
    QString name = chosen.trimmed();
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".zip");
    return name;
}

BackupFiles listBackupFiles(const QString& folder)
{
    BackupFiles out;
    const QDir dir(nativePath(folder));
    // Plain files only: a pipe or a device of the folder would hold the
    // backup waiting for ever at its open.
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::NoSort);
    for (const QFileInfo& f : files) {
        // Work files of a replace or a restore in progress are never data.
        if (kzip::isWorkFileName(QFile::encodeName(f.fileName()).toStdString()))
            continue;
        out.paths << f.absoluteFilePath();
        out.totalBytes += f.size();
        out.rows.append({ f.fileName(), f.size(), f.lastModified().date() });
    }
    std::stable_sort(out.rows.begin(), out.rows.end(), [](const QVariantList& a, const QVariantList& b) {
        return a[0].toString().toUpper() < b[0].toString().toUpper();
    });
    return out;
}

bool listArchiveRows(const QString& archive, QList<QVariantList>& rows, int& members)
{
    rows.clear();
    members = 0;
    const auto list = kzip::listArchive(QFile::encodeName(nativePath(archive)).toStdString());
    if (!list.ok() || list->empty())
        return false;
    for (const kzip::Member& m : *list) {
        const QString name = QFileInfo(QString::fromLocal8Bit(m.name.c_str())).fileName();
        const QDate date(m.modified.tm_year + 1900, m.modified.tm_mon + 1, m.modified.tm_mday);
        rows.append({ u' ' + name,
            kit::transform(static_cast<double>(m.size) / 1000.0, QStringLiteral("@E 999,999,999 "))
                + QStringLiteral(" KB"),
            u' ' + kit::transformDate(date, kit::Picture()) });
    }
    members = static_cast<int>(list->size());
    std::stable_sort(rows.begin(), rows.end(), [](const QVariantList& a, const QVariantList& b) {
        return a[0].toString().toUpper() < b[0].toString().toUpper();
    });
    return true;
}

bool DOMAKEZIP(QProgressBar* meter, const QString& archive, const QStringList& files, QLabel* text, QString* failure,
    QStringList* leftOut)
{
    if (meter) {
        meter->setRange(0, static_cast<int>(files.size()));
        meter->setValue(0);
    }
    std::vector<std::filesystem::path> paths;
    for (const QString& f : files)
        paths.emplace_back(QFile::encodeName(nativePath(f)).toStdString());
    const auto result = kzip::createArchive(
        QFile::encodeName(nativePath(archive)).toStdString(), paths, 9, [&](int ordinal, const std::string& name) {
            if (meter)
                meter->setValue(ordinal);
            if (text)
                text->setText(QString::fromLocal8Bit(name.c_str()));
            kit::pumpEvents();
        });
    if (failure)
        *failure = result.status.ok() ? QString() : backupFailureReason(result, archive);
    if (leftOut) {
        leftOut->clear();
        if (result.status.ok())
            for (const std::filesystem::path& file : result.skipped)
                *leftOut << shown(file.filename().string());
    }
    return result.status.ok();
}

QString backupFailureReason(const kzip::CreateResult& result, const QString& archive)
{
    if (result.status.code() == kzip::Code::InUse) {
        const dbf::Status held = dbf::Status::locked(result.status.message());
        return QStringLiteral("El fichero ") + quoted(shown(result.culprit.filename().string())) + u' '
            + failureCause(held) + QStringLiteral(".\r\n\r\n") + failureRemedy(held);
    }
    const int err = result.systemError != 0 ? result.systemError : EIO;
    // A data file that could not be read whole: the archive is not at fault.
    if (!result.culprit.empty())
        return QStringLiteral("No se ha podido leer el fichero ") + quoted(shown(result.culprit.filename().string()))
            + QStringLiteral(" de la carpeta de datos: el sistema ha devuelto un error al leerlo.");
    const QString folder = quoted(QFileInfo(archive).absolutePath());
    const QString cannotWrite = QStringLiteral("No se ha podido escribir el fichero ") + quoted(archive);
    // The system knows why the archive could not be written: the user is
    // told that, not a list of what it might have been.
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("La carpeta ") + folder + QStringLiteral(" no existe.");
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return cannotWrite + QStringLiteral(": no queda espacio suficiente en el disco.\r\n\r\n")
            + QStringLiteral("Libere espacio en ese disco o haga la copia en otro.");
    case EROFS:
        return cannotWrite + QStringLiteral(": la carpeta ") + folder
            + QStringLiteral(" está en un disco de solo lectura.\r\n\r\nHaga la copia en otra carpeta.");
    case EACCES:
    case EPERM:
        return cannotWrite + QStringLiteral(": no tiene permiso para escribir en la carpeta ") + folder
            + QStringLiteral(".\r\n\r\nHaga la copia en otra carpeta.");
    default:
        return cannotWrite + QStringLiteral(": el sistema ha devuelto un error al escribir en el disco.");
    }
}

QString restoreFailureReason(const kzip::ExtractResult& result, const QString& archive, const QString& folder)
{
    const QString member = quoted(shown(result.culprit));
    switch (result.status.code()) {
    case kzip::Code::Ok:
        return {};
    case kzip::Code::CannotOpen:
        return QStringLiteral("No se ha podido abrir el fichero ZIP ") + quoted(archive) + u'.';
    case kzip::Code::NotZip:
    case kzip::Code::Damaged:
        return QStringLiteral("El fichero ") + quoted(archive)
            + QStringLiteral(" no es un fichero ZIP válido o parece estar dañado")
            + (result.culprit.empty() ? QString() : QStringLiteral(": no se puede leer su fichero ") + member) + u'.';
    case kzip::Code::Unsupported:
        return QStringLiteral("El fichero ZIP ") + quoted(archive)
            + QStringLiteral(" está cifrado o usa un formato que el programa no admite")
            + (result.culprit.empty() ? QString() : QStringLiteral(" (en su fichero ") + member + u')') + u'.';
    case kzip::Code::UnsafeName:
        return QStringLiteral("El fichero ZIP contiene un nombre de fichero no válido o repetido: ") + member + u'.';
    case kzip::Code::NotAFile:
        return QStringLiteral("El fichero ZIP contiene enlaces, carpetas u otros elementos que no son ficheros: ")
            + member + u'.';
    case kzip::Code::NameTaken:
        return QStringLiteral("En la carpeta de datos hay una carpeta, un enlace u otro elemento que no es un fichero "
                              "con el nombre de un fichero de la copia: ")
            + member + u'.';
    case kzip::Code::InUse:
        return QStringLiteral("El fichero ") + member + u' '
            + failureCause(dbf::Status::locked(result.status.message())) + u'.';
    case kzip::Code::TooLarge:
        return QStringLiteral("El fichero ") + member + QStringLiteral(" del fichero ZIP ") + quoted(archive)
            + QStringLiteral(" dice ocupar más de lo que puede ocupar un fichero de datos (4 GB): la copia está "
                             "dañada o no es una copia de los datos del programa.");
    case kzip::Code::TooManyFiles:
        return QStringLiteral("No se puede restaurar el fichero ZIP ") + quoted(archive)
            + QStringLiteral(": tiene más ficheros de los que el sistema permite tener abiertos a la vez.");
    case kzip::Code::NoSpace:
        return QStringLiteral("No hay espacio suficiente en el disco de la carpeta de datos ") + quoted(folder) + u'.';
    case kzip::Code::WriteFailed:
    case kzip::Code::InvalidArgument:
        return QStringLiteral("No se ha podido escribir en la carpeta de datos ") + quoted(folder) + u'.';
    }
    return {};
}

bool DOMAKEUNZIP(QProgressBar* meter, const QString& archive, const QString& folder, int members, QLabel* text,
    kzip::ExtractResult* outcome)
{
    // A name typed in rather than chosen was never listed: its members are
    // counted here, so that the bar moves with them.
    if (members < 1 && !archive.trimmed().isEmpty())
        if (const auto list = kzip::listArchive(QFile::encodeName(nativePath(archive.trimmed())).toStdString());
            list.ok())
            members = static_cast<int>(list->size());
    if (meter) {
        meter->setRange(0, std::max(members, 1));
        meter->setValue(0);
    }
    if (outcome) {
        *outcome = kzip::ExtractResult();
        outcome->status = kzip::Status::failure(kzip::Code::CannotOpen, "no archive");
    }
    if (archive.trimmed().isEmpty())
        return false;
    auto result = kzip::extractArchive(QFile::encodeName(nativePath(archive.trimmed())).toStdString(),
        QFile::encodeName(nativePath(folder)).toStdString(), [&](int ordinal, const std::string& name) {
            if (meter)
                meter->setValue(ordinal);
            if (text)
                text->setText(QString::fromLocal8Bit(name.c_str()));
            kit::pumpEvents();
        });
    const bool ok = result.status.ok();
    if (outcome)
        *outcome = std::move(result);
    return ok;
}

void ZIPBACKUP()
{
    TApplication* app = OAPP();
    if (!app)
        return;
    // A restore killed half way is undone before its files could be packed;
    // one that cannot be undone yet leaves files of two backups, which no
    // copy may pass off as the data.
    std::string kept;
    if (kzip::removeRestoreLeftovers(QFile::encodeName(nativePath(app->cDbfPath)).toStdString(), &kept)
        == kzip::Undo::unfinished) {
        MSGSTOP(QStringLiteral("No se puede hacer la copia de seguridad: ") + undoPendingText(app->cDbfPath, kept));
        return;
    }
    BackupFiles files = listBackupFiles(app->cDbfPath);
    if (windowGuard(GuardRefusal::Backup))
        return;

    kit::TDialog dlg(kit::languageTemplate(QStringLiteral("ZipBackup"), languageCode()), nullptr,
        titleOf(QStringLiteral(" - hacer copia de seguridad")));
    if (!dlg.isValid())
        return;
    QString dataFolder = app->cDbfPath;
    kit::TGet folderField(101, &dlg, kit::bind(dataFolder));
    folderField.setReadOnly(true);
    folderField.setColors(Qt::black, Qt::white);
    kit::TXBrowse* grid = kit::redefineBrowse(&dlg, 102);
    setUpFileGrid(grid);
    grid->setArray(files.rows);
    // Paths keep their case on this system: the name is not upper-cased.
    QString archive = defaultBackupName(app->cZipPath, QDate::currentDate()) + QString(20, u' ');
    kit::TGet nameField(104, &dlg, kit::bind(archive));
    nameField.setWidth(static_cast<int>(archive.size()));
    kit::TButton choose(105, &dlg, [&] {
        const QString chosen
            = kit::chooseSaveFile(QStringLiteral("Nombre de archivo de copia de seguridad en Disco Duro"),
                nativePath(app->cZipPath), QStringLiteral("ZipFile | *.zip"), &dlg);
        if (chosen.trimmed().isEmpty())
            return;
        archive = backupNameFromDialog(chosen);
        nameField.refresh();
    });
    choose.setToolTip(QStringLiteral("seleccionar fichero de destino"));
    kit::TButton accept(1, &dlg, [&] {
        nameField.assign();
        const QString target = nativePath(archive.trimmed());
        if (QFileInfo::exists(target)
            && !MSGYESNO(QStringLiteral("El fichero de destino especificado ya existe.\r\n\r\n¿Desea reemplazarlo?"))) {
            nameField.setFocus();
            return;
        }
        dlg.accept();
    });
    kit::TButton cancel(2, &dlg);
    cancel.setCancel(true);
    if (dlg.activate() != QDialog::Accepted)
        return;

    const QString target = nativePath(archive.trimmed());
    bool ok = false;
    QString failure;
    QStringList leftOut;
    // The backup claims each file as a table's open does: this program's own
    // tables must not stand in its way.
    callEntry(QStringLiteral("DBCLOSEALL"));
    kit::ProgressDialog progress(kit::languageTemplate(QStringLiteral("UT_PROGRESS"), languageCode()));
    progress.control<QLabel>(111)->setPixmap(kit::bitmap(QStringLiteral("APP")));
    progress.setText(99, QStringLiteral("Realizando copia de seguridad..."));
    progress.setText(100, kBlankItem);
    progress.run([&] {
        ok = DOMAKEZIP(progress.meter(101), target, files.paths, progress.control<QLabel>(100), &failure, &leftOut);
    });
    if (!ok) {
        MSGSTOP(QStringLiteral("La creación del fichero de copia de seguridad falló.\r\n\r\n") + failure);
        return;
    }
    MSGINFO(QStringLiteral("La creación del fichero de copia de seguridad se realizó correctamente."));
    // A file that could not be read is left out; a copy that lacks it must
    // not pass for a whole one.
    if (!leftOut.isEmpty()) {
        QStringList names;
        for (const QString& name : leftOut)
            names << quoted(name);
        MSGALERT(QStringLiteral("La copia de seguridad no incluye ")
            + (names.size() == 1 ? QStringLiteral("este fichero de la carpeta de datos, que no se ha podido leer: ")
                                 : QStringLiteral("estos ficheros de la carpeta de datos, que no se han podido leer: "))
            + names.join(QStringLiteral(", ")) + u'.');
    }
}

void ZIPRESTORE()
{
    TApplication* app = OAPP();
    if (!app)
        return;
    QString destination = restoreFolder(*app);
    if (windowGuard(GuardRefusal::Restore))
        return;

    kit::TDialog dlg(kit::languageTemplate(QStringLiteral("ZipRestore"), languageCode()), nullptr,
        titleOf(QStringLiteral(" - restaurar copia de seguridad")));
    if (!dlg.isValid())
        return;
    QString archive;
    kit::TGet nameField(101, &dlg, kit::bind(archive));
    kit::TGet folderField(104, &dlg, kit::bind(destination));
    folderField.setReadOnly(true);
    folderField.setColors(Qt::black, Qt::white);
    kit::TXBrowse* grid = kit::redefineBrowse(&dlg, 102);
    setUpFileGrid(grid);
    grid->setArray({ QVariantList { QString(), QString(), QString() } });
    int members = 0;
    kit::TButton choose(105, &dlg, [&] {
        const QString chosen
            = kit::chooseOpenFile(QStringLiteral("Nombre de archivo de copia de seguridad a restaurar"),
                nativePath(app->cZipPath), QStringLiteral("ZipFile   | *.zip"), &dlg);
        if (chosen.isEmpty())
            return;
        archive = chosen;
        nameField.setWidth(static_cast<int>(std::max<qsizetype>(archive.size(), 60)));
        nameField.refresh();
        QList<QVariantList> rows;
        if (!listArchiveRows(archive, rows, members)) {
            MSGSTOP(QStringLiteral("El fichero no es un fichero ZIP válido o parece estar dañado."));
            return;
        }
        grid->setArray(rows);
    });
    choose.setToolTip(QStringLiteral("seleccionar fichero con la copia de seguridad"));
    kit::TButton accept(1, &dlg, [&] {
        nameField.assign();
        dlg.accept();
    });
    kit::TButton cancel(2, &dlg);
    cancel.setCancel(true);
    if (dlg.activate() != QDialog::Accepted)
        return;

    bool ok = false;
    kzip::ExtractResult outcome;
    // The restore claims every file it replaces as a table's open does, and
    // refuses one held elsewhere: this program's own tables are closed first
    // (they are rebuilt and re-indexed afterwards in any case).
    callEntry(QStringLiteral("DBCLOSEALL"));
    kit::ProgressDialog progress(kit::languageTemplate(QStringLiteral("UT_PROGRESS"), languageCode()));
    progress.control<QLabel>(111)->setPixmap(kit::bitmap(QStringLiteral("APP")));
    progress.setText(99, QStringLiteral("Restaurando copia de seguridad..."));
    progress.setText(100, kBlankItem);
    progress.run([&] {
        ok = DOMAKEUNZIP(progress.meter(101), archive, destination, members, progress.control<QLabel>(100), &outcome);
    });
    if (!ok) {
        // A restore replaces every file or none: say which failure, and that
        // the data are as they were.
        QString text = QStringLiteral("La restauración del fichero de copia de seguridad ha fallado.");
        if (outcome.undoPending) {
            // The disk refused the undo as well: the truth is a mixed folder.
            text += QStringLiteral("\r\n\r\n")
                + restoreFailureReason(outcome, nativePath(archive.trimmed()), destination) + QStringLiteral("\r\n")
                + undoPendingText(destination, outcome.keptIn);
        } else if (!archive.trimmed().isEmpty()) {
            text += QStringLiteral("\r\n\r\n")
                + restoreFailureReason(outcome, nativePath(archive.trimmed()), destination)
                + QStringLiteral("\r\nNo se ha cambiado ningún fichero de la carpeta de datos.");
            if (outcome.status.code() == kzip::Code::InUse)
                text += QStringLiteral("\r\n\r\n") + failureRemedy(dbf::Status::locked({}));
        }
        MSGSTOP(text);
        return;
    }
    MSGINFO(QStringLiteral("La restauración del fichero de copia de seguridad se realizó correctamente."));
    // The files are in place and marked so: a program ended from here on
    // finishes the rebuild and the re-index at its next start.
    switch (followUpRestore(destination)) {
    case FollowUp::done:
        break;
    case FollowUp::markStays:
        MSGALERT(markStaysText(destination));
        break;
    case FollowUp::rebuildFailed:
        MSGALERT(QStringLiteral("Tras restaurar la copia de seguridad no se han podido actualizar los ficheros de "
                                "datos por los motivos indicados antes; se intentará de nuevo, con la regeneración "
                                "de los índices, al iniciar el programa."));
        break;
    case FollowUp::reindexFailed:
        MSGALERT(QStringLiteral("Tras restaurar la copia de seguridad y actualizar los ficheros de datos no se han "
                                "podido regenerar los índices por los motivos indicados antes; se intentará de nuevo "
                                "al iniciar el programa."));
        break;
    }
}

bool ZIPRESTOREPENDIENTE()
{
    TApplication* app = OAPP();
    if (!app)
        return false;
    const QString folder = restoreFolder(*app);
    // A swap killed or failed half way is undone first (taking its mark with
    // it), and told: only a mark whose restored files all stand is followed
    // up. One that still cannot be undone is told, and nothing follows it.
    std::string kept;
    switch (kzip::removeRestoreLeftovers(osPath(folder), &kept)) {
    case kzip::Undo::none:
        break;
    case kzip::Undo::done:
        MSGINFO(QStringLiteral("La última restauración de una copia de seguridad no llegó a poner todos sus ficheros "
                               "en la carpeta de datos (se interrumpió, o falló y no se pudo deshacer entonces). "
                               "Antes de empezar se han vuelto a poner los ficheros que había antes de ella: los "
                               "datos son los de antes de la restauración, y la copia no se ha restaurado."));
        break;
    case kzip::Undo::unfinished:
        MSGALERT(QStringLiteral("La última restauración de una copia de seguridad no llegó a poner todos sus "
                                "ficheros en la carpeta de datos, y tampoco ahora se ha podido deshacer: ")
            + undoPendingText(folder, kept));
        return false;
    }
    // The mark says how far the restore got: its files are in place in
    // either case, and the rebuild may have run already.
    const kzip::RestoreStage stage = kzip::restoreStage(osPath(folder));
    if (stage == kzip::RestoreStage::none)
        return false;
    const QString unfinished = stage == kzip::RestoreStage::rebuilt
        ? QStringLiteral("La última restauración de una copia de seguridad quedó sin terminar: sus ficheros ya "
                         "se habían puesto en la carpeta de datos y se habían actualizado, pero no se habían "
                         "terminado de regenerar los índices")
        : QStringLiteral("La última restauración de una copia de seguridad quedó sin terminar: sus ficheros ya "
                         "se habían puesto en la carpeta de datos, pero no se habían terminado de actualizar los "
                         "ficheros de datos ni de regenerar los índices");
    switch (followUpRestore(folder)) {
    case FollowUp::done:
        MSGINFO(unfinished + QStringLiteral("; ahora se ha terminado."));
        return true;
    case FollowUp::markStays:
        MSGALERT(unfinished + QStringLiteral("; ahora se ha terminado. ") + markStaysText(folder));
        return true;
    case FollowUp::rebuildFailed:
    case FollowUp::reindexFailed:
        break;
    }
    MSGALERT(unfinished
        + QStringLiteral(", y tampoco ahora se ha podido terminar por los motivos indicados antes; se intentará de "
                         "nuevo al iniciar el programa."));
    return false;
}

void registerBackupEntries()
{
    defineEntry(QStringLiteral("ZIPBACKUP"), [](const QVariantList&) {
        ZIPBACKUP();
        return QVariant();
    });
    defineEntry(QStringLiteral("ZIPRESTORE"), [](const QVariantList&) {
        ZIPRESTORE();
        return QVariant();
    });
    defineEntry(
        QStringLiteral("ZIPRESTOREPENDIENTE"), [](const QVariantList&) { return QVariant(ZIPRESTOREPENDIENTE()); });
}
