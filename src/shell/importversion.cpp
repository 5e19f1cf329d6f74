#include "shell/importversion.h"

#include "platform/dbf/fileio.h"
#include "platform/kit/bitmaps.h"
#include "platform/kit/controls.h"
#include "platform/kit/dialog.h"
#include "platform/kit/filedialogs.h"
#include "platform/kit/get.h"
#include "platform/kit/progress.h"
#include "shell/aget.h"
#include "shell/app.h"
#include "shell/causes.h"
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
#include <QPushButton>
#include <QVariantMap>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kStaging = QStringLiteral(".importacion");
const QString kAside = QStringLiteral(".anteriores");
// In the folder set aside while its files are being replaced: the present
// and the incoming names, one a line, the two lists parted by an empty line.
// While it stands, the data folder may be half swapped, and the next start
// puts the present files back.
const QString kSwapMark = QStringLiteral(".cambiando");

// The files of a folder whose extension is `ext` in any case.
QFileInfoList filesWith(const QDir& dir, const QString& ext)
{
    QFileInfoList out;
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
        if (f.suffix().compare(ext, Qt::CaseInsensitive) == 0)
            out << f;
    return out;
}

QStringList fileNames(const QDir& dir) { return dir.entryList(QDir::Files | QDir::Hidden, QDir::Name); }

QByteArray osPath(const QString& path) { return QFile::encodeName(path); }

// Syncs a file or a folder (its names) to the disk.
bool syncPath(const QString& path)
{
    const int fd = ::open(osPath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// rename(2): replaces `to` at once, unlike QFile::rename, which refuses an
// existing target.
bool renameOver(const QString& from, const QString& to)
{
    return std::rename(osPath(from).constData(), osPath(to).constData()) == 0;
}

bool removeFile(const QString& path) { return ::unlink(osPath(path).constData()) == 0; }

// A second name for a present file in the folder set aside: the file itself,
// not a copy, so what comes back is what was there. A copy where the folder's
// file system has no links.
bool keepAside(const QString& file, const QString& kept)
{
    if (::link(osPath(file).constData(), osPath(kept).constData()) == 0)
        return true;
    return QFile::copy(file, kept) && syncPath(kept);
}

// A folder beside the data that does not exist yet: one left by an import
// that a crash interrupted may hold the only copy of the data of then, and
// is never removed here.
QString freshAsideFolder(const QDir& data)
{
    QString name = kAside;
    for (int n = 2; QFileInfo::exists(data.filePath(name)); ++n)
        name = kAside + u'-' + QString::number(n);
    return data.filePath(name);
}

bool writeSwapMark(const QString& asidePath, const QStringList& present, const QStringList& incoming)
{
    const QString mark = QDir(asidePath).filePath(kSwapMark);
    QFile f(mark);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray text = (present.join(u'\n') + u"\n\n"_s + incoming.join(u'\n') + u'\n').toUtf8();
    const bool written = f.write(text) == text.size() && f.flush();
    f.close();
    return written && syncPath(mark) && syncPath(asidePath);
}

bool clearSwapMark(const QString& asidePath)
{
    return removeFile(QDir(asidePath).filePath(kSwapMark)) && syncPath(asidePath);
}

} // namespace

QString importStagingFolder(const QString& dataFolder) { return QDir(nativePath(dataFolder)).filePath(kStaging); }

void dropStagedData(const QString& dataFolder) { QDir(importStagingFolder(dataFolder)).removeRecursively(); }

ImportOutcome stageOldData(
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
        dropStagedData(dataFolder);
        return ImportOutcome::Failed;
    };
    if (meter) {
        meter->setRange(0, 3);
        meter->setValue(0);
    }
    dropStagedData(dataFolder); // only copies: what an earlier run left
    if (!to.mkpath(kStaging))
        return fail(QStringLiteral("No se puede escribir en %1").arg(to.path()));
    const QDir staging(importStagingFolder(dataFolder));
    int step = 0;
    for (const char16_t* ext : { u"dbf", u"dbt", u"fpt" }) {
        for (const QFileInfo& f : filesWith(from, QString::fromUtf16(ext))) {
            if (text)
                text->setText(f.fileName());
            kit::pumpEvents();
            const QString target = staging.filePath(f.fileName().toLower());
            QFile::remove(target); // "LIBROS.DBF" and "libros.dbf" in one folder: the last one
            if (!QFile::copy(f.absoluteFilePath(), target) || !syncPath(target))
                return fail(QStringLiteral("No se ha podido copiar %1").arg(f.fileName()));
        }
        if (meter)
            meter->setValue(++step);
    }
    return ImportOutcome::Done;
}

ImportOutcome swapInStagedData(const QString& dataFolder, QString* error)
{
    const QDir to(nativePath(dataFolder));
    const QDir staging(importStagingFolder(dataFolder));
    const QString asidePath = freshAsideFolder(to);
    QDir aside(asidePath);
    const QStringList present = fileNames(to);
    const QStringList incoming = fileNames(staging);
    const auto failed = [&](const QString& why) {
        if (error)
            *error = why;
        aside.removeRecursively();
        dropStagedData(dataFolder);
        return ImportOutcome::Failed;
    };
    if (incoming.isEmpty())
        return failed(QStringLiteral("No hay ficheros que importar en %1").arg(staging.path()));

    // Every present file is claimed as a table's open claims it, and so is
    // every new file (a rename keeps the claim), and held until the end: a
    // table another copy of the program or another program has open would
    // go on being written after the import, into a file no longer in the
    // folder, and those changes would be lost; nor may anyone open a new
    // file that a later failure would take out again.
    std::vector<dbf::File> claims;
    const auto claim = [&](const QString& path) {
        const std::filesystem::path file = osPath(path).toStdString();
        auto held = dbf::File::open(file, dbf::Access::readWrite);
        // A file this program may not write is still replaced (the folder
        // allows it): a shared claim then tells whether another holds it.
        if (!held.ok() && held.status().code() != dbf::Status::Code::locked)
            held = dbf::File::open(file, dbf::Access::readOnly);
        if (held.ok())
            claims.push_back(std::move(*held));
        // Any other failure to open it leaves nobody a way to hold it
        // through the table engine either.
        return held.ok() || held.status().code() != dbf::Status::Code::locked;
    };
    for (const QString& name : present) {
        if (!claim(to.filePath(name))) {
            const dbf::Status inUse = dbf::Status::locked({});
            return failed(QStringLiteral("El fichero \"") + name + QStringLiteral("\" ") + failureCause(inUse)
                + QStringLiteral(".\r\n\r\n") + failureRemedy(inUse));
        }
    }
    for (const QString& name : incoming)
        // A staged copy is this import's own: nobody else has it open, the claim only keeps it so.
        (void)claim(staging.filePath(name));

    // Every present file keeps a second name aside first, so that whatever
    // happens next it can be put back as it is.
    if (!QDir().mkpath(asidePath))
        return failed(QStringLiteral("No se puede escribir en %1").arg(to.path()));
    for (const QString& name : present)
        if (!keepAside(to.filePath(name), aside.filePath(name)))
            return failed(QStringLiteral("No se ha podido apartar %1").arg(name));
    if (!syncPath(asidePath) || !writeSwapMark(asidePath, present, incoming))
        return failed(QStringLiteral("No se puede escribir en %1").arg(to.path()));

    // Then each new file is renamed over its present one (or made), and the
    // present files the import has none for are removed.
    QStringList movedIn, removed;
    // Puts the data folder back as it was; false when a file could not be
    // put back (it is then still in the folder set aside).
    const auto undo = [&] {
        bool whole = true;
        for (const QString& name : movedIn)
            whole = (present.contains(name) ? renameOver(aside.filePath(name), to.filePath(name))
                                            : removeFile(to.filePath(name)))
                && whole;
        for (const QString& name : removed)
            whole = renameOver(aside.filePath(name), to.filePath(name)) && whole;
        // A rename is on the disk once both its folders are.
        whole = syncPath(to.path()) && syncPath(asidePath) && whole;
        dropStagedData(dataFolder);
        if (whole && clearSwapMark(asidePath))
            aside.removeRecursively();
        return whole;
    };
    const auto failMoving = [&](const QString& why) {
        if (error)
            *error = why;
        if (undo())
            return ImportOutcome::Failed;
        if (error)
            *error += QStringLiteral("\r\n") + asidePath;
        return ImportOutcome::FailedNotRestored;
    };
    for (const QString& name : incoming) {
        if (!renameOver(staging.filePath(name), to.filePath(name)))
            return failMoving(QStringLiteral("No se ha podido mover %1 a %2").arg(name, to.path()));
        movedIn << name;
    }
    for (const QString& name : present) {
        if (incoming.contains(name))
            continue;
        if (!removeFile(to.filePath(name)))
            return failMoving(QStringLiteral("No se ha podido borrar %1").arg(name));
        removed << name;
    }
    // A rename is on the disk once both its folders are: the data folder and
    // the staging folder the files came from.
    if (!syncPath(to.path()) || !syncPath(staging.path()))
        return failMoving(QStringLiteral("No se puede escribir en %1").arg(to.path()));
    // The import stands: what was set aside goes.
    dropStagedData(dataFolder);
    if (clearSwapMark(asidePath))
        aside.removeRecursively();
    return ImportOutcome::Done;
}

InterruptedImport settleInterruptedImport(const QString& dataFolder)
{
    const QDir to(nativePath(dataFolder));
    InterruptedImport settled = InterruptedImport::None;
    const QStringList asideFolders
        = to.entryList({ kAside, kAside + u"-*"_s }, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : asideFolders) {
        const QDir aside(to.filePath(name));
        QFile mark(aside.filePath(kSwapMark));
        if (!mark.open(QIODevice::ReadOnly))
            continue; // not being swapped: kept as it is
        const QString text = QString::fromUtf8(mark.readAll());
        mark.close();
        const qsizetype gap = text.indexOf(u"\n\n"_s);
        if (gap < 0) {
            // A mark cut short: the swap never began, and the folder holds
            // only second names of files the data folder still has.
            if (clearSwapMark(aside.path()))
                QDir(aside.path()).removeRecursively();
            continue;
        }
        const QStringList present = text.left(gap).split(u'\n', Qt::SkipEmptyParts);
        const QStringList incoming = text.mid(gap + 2).split(u'\n', Qt::SkipEmptyParts);
        // Every step can be taken again: a present file still aside goes
        // back, an incoming one the folder had not is removed.
        bool whole = true;
        for (const QString& file : present)
            if (QFileInfo::exists(aside.filePath(file)))
                whole = renameOver(aside.filePath(file), to.filePath(file)) && whole;
        for (const QString& file : incoming)
            if (!present.contains(file) && QFileInfo::exists(to.filePath(file)))
                whole = removeFile(to.filePath(file)) && whole;
        whole = syncPath(to.path()) && syncPath(aside.path()) && whole;
        if (whole && clearSwapMark(aside.path()))
            QDir(aside.path()).removeRecursively();
        if (!whole)
            settled = InterruptedImport::NotRestored;
        else if (settled == InterruptedImport::None)
            settled = InterruptedImport::Restored;
    }
    // No import runs at the start: staged copies are only what one left.
    dropStagedData(dataFolder);
    return settled;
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
    dlg.control<QPlainTextEdit>(100)->setPlainText(QStringLiteral(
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
            // Chosen: Enter now accepts rather than opening the picker again.
            dlg.control<QPushButton>(1)->setFocus(Qt::OtherFocusReason);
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

    const QString failedText = QStringLiteral("La importación no se ha podido completar; los datos actuales no se "
                                              "han modificado.");
    ImportOutcome outcome = ImportOutcome::Failed;
    QString error;
    {
        kit::ProgressDialog progress(
            kit::languageTemplate(QStringLiteral("UT_PROGRESS"), app->cLanguage), nullptr, app->cAppName);
        progress.control<QLabel>(111)->setPixmap(kit::bitmap(QStringLiteral("app")));
        progress.setText(99, QStringLiteral("Importando ficheros..."));
        progress.setText(100, QString());
        progress.run([&] {
            outcome = stageOldData(
                oldFolder.trimmed(), app->cDbfPath, progress.meter(101), progress.control<QLabel>(100), &error);
        });
    }
    switch (outcome) {
    case ImportOutcome::NoTables:
        MSGSTOP(QStringLiteral("El directorio indicado no contiene datos del programa."));
        return;
    case ImportOutcome::SameFolder:
        MSGSTOP(QStringLiteral("El directorio indicado es el de los datos actuales: elija el directorio de la "
                               "versión antigua."));
        return;
    case ImportOutcome::Done:
        break;
    default:
        MSGSTOP(failedText + QStringLiteral("\r\n") + error);
        return;
    }

    // The old tables are brought to the present structure and indexed, with
    // the integrity pass that converts their old fields and rebuilds counters
    // and loan book, where they are: a table that cannot be read stops the
    // import while the present files are still untouched.
    const QVariantMap check
        = callEntry(QStringLiteral("UT_PREPARARIMPORTACION"), { importStagingFolder(app->cDbfPath) }, QVariantMap())
              .toMap();
    if (!check.value(QStringLiteral("ok")).toBool()) {
        dropStagedData(app->cDbfPath);
        const QString why = check.value(QStringLiteral("error")).toString();
        MSGSTOP(why.isEmpty() ? failedText : failedText + QStringLiteral("\r\n") + why);
        return;
    }

    {
        WaitCursor wait;
        outcome = swapInStagedData(app->cDbfPath, &error);
    }
    switch (outcome) {
    case ImportOutcome::Done:
        break;
    case ImportOutcome::FailedNotRestored:
        MSGSTOP(
            QStringLiteral("La importación no se ha podido completar y algunos de los ficheros de datos actuales no "
                           "se han podido devolver a su sitio: están en la carpeta que se indica. No borre esa "
                           "carpeta; copie sus ficheros a la carpeta de datos antes de seguir.")
            + QStringLiteral("\r\n") + error);
        return;
    default:
        MSGSTOP(failedText + QStringLiteral("\r\n") + error);
        return;
    }
    // The completion lists hold the names of the data replaced.
    if (TAGet* cache = OAGET()) {
        for (const AGetSource& source : TAGet::sources())
            cache->setStale(QString::fromUtf16(source.key));
        cache->LoadOnDemand();
    }
    MSGINFO(QStringLiteral("La importación se realizó correctamente."));
    if (const QString warning = check.value(QStringLiteral("warning")).toString(); !warning.isEmpty())
        MSGALERT(warning);
}

void registerImportEntries()
{
    defineEntry(QStringLiteral("UTIMPORTARVERSION"), [](const QVariantList&) {
        UTIMPORTARVERSION();
        return QVariant();
    });
}
