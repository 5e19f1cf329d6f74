#include "shell/importversion.h"

#include "platform/kit/bitmaps.h"
#include "platform/kit/controls.h"
#include "platform/kit/dialog.h"
#include "platform/kit/filedialogs.h"
#include "platform/kit/get.h"
#include "platform/kit/progress.h"
#include "shell/app.h"
#include "shell/common.h"
#include "shell/entrypoints.h"
#include "shell/guard.h"
#include "shell/msgbox.h"
#include "shell/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The files of a folder whose extension is `ext` in any case.
QFileInfoList filesWith(const QDir& dir, const QString& ext)
{
    QFileInfoList out;
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
        if (f.suffix().compare(ext, Qt::CaseInsensitive) == 0)
            out << f;
    return out;
}

bool syncFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

ImportOutcome importOldData(
    const QString& oldFolder, const QString& dataFolder, QProgressBar* meter, QLabel* text, QString* error)
{
    const QDir from(nativePath(oldFolder));
    const QDir to(nativePath(dataFolder));
    if (QFileInfo(from.path()).canonicalFilePath() == QFileInfo(to.path()).canonicalFilePath())
        return ImportOutcome::SameFolder;
    if (filesWith(from, QStringLiteral("dbf")).isEmpty())
        return ImportOutcome::NoTables;
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return ImportOutcome::Failed;
    };
    if (meter) {
        meter->setRange(0, 4);
        meter->setValue(0);
    }

    // Every old file is first copied whole into a folder beside the data.
    QDir staging(to.filePath(QStringLiteral(".importacion")));
    staging.removeRecursively();
    if (!to.mkpath(QStringLiteral(".importacion")))
        return fail(QStringLiteral("No se puede escribir en %1").arg(to.path()));
    QStringList staged;
    int step = 0;
    for (const char16_t* ext : { u"dbf", u"dbt", u"fpt" }) {
        for (const QFileInfo& f : filesWith(from, QString::fromUtf16(ext))) {
            if (text)
                text->setText(f.fileName());
            kit::pumpEvents();
            const QString name = f.fileName().toLower();
            const QString target = staging.filePath(name);
            if (!QFile::copy(f.absoluteFilePath(), target) || !syncFile(target)) {
                staging.removeRecursively();
                return fail(QStringLiteral("No se ha podido copiar %1").arg(f.fileName()));
            }
            staged << name;
        }
        if (meter)
            meter->setValue(++step);
    }

    // Then the present files step aside (moved, not deleted, so that a
    // failure can put them back) and the copies take their place. Only once
    // every copy is in place are the old files removed.
    if (text)
        text->setText(QStringLiteral("borrando ficheros actuales"));
    kit::pumpEvents();
    QDir aside(to.filePath(QStringLiteral(".anteriores")));
    aside.removeRecursively();
    if (!to.mkpath(QStringLiteral(".anteriores"))) {
        staging.removeRecursively();
        return fail(QStringLiteral("No se puede escribir en %1").arg(to.path()));
    }
    QStringList setAside;
    QStringList movedIn;
    // Puts the data folder back as it was; false when a file could not be
    // put back (it is then still in the folder set aside).
    const auto undo = [&] {
        bool whole = true;
        for (const QString& name : movedIn)
            whole = QFile::remove(to.filePath(name)) && whole;
        for (const QString& name : setAside)
            whole = QFile::rename(aside.filePath(name), to.filePath(name)) && whole;
        staging.removeRecursively();
        if (whole)
            aside.removeRecursively();
        return whole;
    };
    const auto failMoving = [&](const QString& why) {
        if (error)
            *error = why;
        if (undo())
            return ImportOutcome::Failed;
        if (error)
            *error += QStringLiteral("\r\n") + aside.path();
        return ImportOutcome::FailedNotRestored;
    };
    for (const QFileInfo& f : to.entryInfoList(QDir::Files | QDir::Hidden)) {
        if (!QFile::rename(f.absoluteFilePath(), aside.filePath(f.fileName())))
            return failMoving(QStringLiteral("No se ha podido apartar %1").arg(f.fileName()));
        setAside << f.fileName();
    }
    for (const QString& name : staged) {
        if (!QFile::rename(staging.filePath(name), to.filePath(name)))
            return failMoving(QStringLiteral("No se ha podido mover %1 a %2").arg(name, to.path()));
        movedIn << name;
    }
    syncFile(to.path());
    staging.removeRecursively();
    aside.removeRecursively();
    if (meter)
        meter->setValue(4);
    return ImportOutcome::Done;
}

void UTIMPORTARVERSION()
{
    if (MODALSOBREFSDI())
        return;
    TApplication* app = OAPP();
    if (!app)
        return;
    kit::TDialog dlg(
        QStringLiteral("UT_IMPORTAR_VERSION"), nullptr, QStringLiteral("Importar datos de versión antigua"));
    if (!dlg.isValid())
        return;
    if (auto* memo = dlg.control<QPlainTextEdit>(100))
        memo->setPlainText(QStringLiteral(
            "Para incorporar los datos de su Kestrova antiguo seleccione el directorio donde se encuentran dichos "
            "datos. Para versiones anteriores a la 6.00 este directorio es el mismo en el que está instalado el "
            "programa.\n\nLos datos que tenga introducidos en la versión actual serán reemplazados por los que va a "
            "incorporar."));
    QString oldFolder;
    kit::TGet field(101, &dlg, kit::bind(oldFolder));
    field.setWidth(255);
    field.setReadOnly(true);
    kit::TButton choose(102, &dlg, [&] {
        const QString chosen = kit::chooseFolder(QString(), oldFolder.trimmed(), &dlg);
        if (!chosen.isEmpty()) {
            oldFolder = chosen;
            field.refresh();
        }
    });
    choose.setToolTip(QStringLiteral("seleccionar directorio"));
    kit::TButton ok(1, &dlg, [&] {
        if (VALEMPTY(oldFolder.trimmed(), field.edit()))
            dlg.accept();
    });
    kit::TButton cancel(2, &dlg);
    cancel.setCancel(true);
    if (dlg.activate() != QDialog::Accepted)
        return;

    ImportOutcome outcome = ImportOutcome::Failed;
    QString error;
    kit::ProgressDialog progress(
        kit::languageTemplate(QStringLiteral("UT_PROGRESS"), app->cLanguage), nullptr, app->cAppName);
    if (auto* bmp = progress.control<QLabel>(111))
        bmp->setPixmap(kit::bitmap(QStringLiteral("app")));
    progress.setText(99, QStringLiteral("Importando ficheros..."));
    progress.setText(100, QString());
    progress.run([&] {
        outcome = importOldData(
            oldFolder.trimmed(), app->cDbfPath, progress.meter(101), progress.control<QLabel>(100), &error);
    });
    switch (outcome) {
    case ImportOutcome::NoTables:
        MSGSTOP(QStringLiteral("El directorio indicado no contiene datos del programa."));
        return;
    case ImportOutcome::SameFolder:
        MSGSTOP(QStringLiteral("El directorio indicado es el de los datos actuales: elija el directorio de la "
                               "versión antigua."));
        return;
    case ImportOutcome::Failed:
        MSGSTOP(QStringLiteral("La importación no se ha podido completar; los datos actuales no se han modificado.")
            + QStringLiteral("\r\n") + error);
        return;
    case ImportOutcome::FailedNotRestored:
        MSGSTOP(
            QStringLiteral("La importación no se ha podido completar y algunos de los ficheros de datos actuales no "
                           "se han podido devolver a su sitio: están en la carpeta que se indica. No borre esa "
                           "carpeta; copie sus ficheros a la carpeta de datos antes de seguir.")
            + QStringLiteral("\r\n") + error);
        return;
    case ImportOutcome::Done:
        break;
    }
    // The old tables become the present ones only through the structure
    // rebuild and the re-index with its integrity pass, which converts their
    // old fields and rebuilds counters and loan book: success is said once
    // both have run to their end. Each says its own failures.
    const bool rebuilt = callEntry(QStringLiteral("UT_ACTUALIZAR"), {}, false).toBool();
    const bool indexed = callEntry(QStringLiteral("UT_INDEXAR"), { false }, false).toBool();
    if (rebuilt && indexed)
        MSGINFO(QStringLiteral("La importación se realizó correctamente."));
}

void registerImportEntries()
{
    defineEntry(QStringLiteral("UTIMPORTARVERSION"), [](const QVariantList&) {
        UTIMPORTARVERSION();
        return QVariant();
    });
}
