// The export and import of internet addresses through exchange files.
#include "catalogues/internet_exchange.h"

#include "collection/catalogue.h"
#include "datacmd/areas.h"
#include "datacmd/records.h"
#include "platform/dbf/table.h"
#include "platform/dbf/textfile.h"
#include "platform/kit/ansi.h"
#include "platform/kit/bitmaps.h"
#include "platform/kit/controls.h"
#include "platform/kit/dialog.h"
#include "platform/kit/filedialogs.h"
#include "platform/kit/get.h"
#include "platform/kit/picture.h"
#include "platform/kit/progress.h"
#include "platform/kit/xbrowse.h"
#include "shell/addresslink.h"
#include "shell/app.h"
#include "shell/causes.h"
#include "shell/common.h"
#include "shell/entrypoints.h"
#include "shell/guard.h"
#include "shell/language.h"
#include "shell/msgbox.h"
#include "shell/paths.h"
#include "ui/datepicker.h"
#include "ui/tfsdi.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <filesystem>

using namespace Qt::Literals::StringLiterals;

namespace {

// No exchange file comes near this size (a hundred thousand addresses take
// about a sixth of it); a larger file is not read into memory.
constexpr qint64 kMaxImportBytes = 256LL * 1024 * 1024;

// The width of the export dialog's file name field.
constexpr int kFileNameWidth = 90;

const QString kEmptyMessage = u"No hay ninguna dirección registrada."_s;

dbf::Table* addresses() { return data::workAreas().find("IN"); }
dbf::Table* workTable() { return data::workAreas().find("MD"); }

QString productName()
{
    TApplication* app = OAPP();
    return app ? app->cAppName : TApplication::productTitle();
}

QString exchangeFolder()
{
    TApplication* app = OAPP();
    return app ? nativePath(app->cKvrPath) : QString();
}

QString count(std::size_t n) { return kit::transformNumber(double(n), kit::Picture(u"@E 999,999"_s)).trimmed(); }

std::filesystem::path fsPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QWidget* collectionWindow()
{
    TApplication* app = OAPP();
    return app ? app->oDlg.data() : nullptr;
}

// The empty-table guard of the internet-addresses window: its own when the
// window's description is registered.
bool noAddresses()
{
    if (const catalogue::Catalogue* desc = catalogue::findCatalogue(u"INTERNET"_s))
        return catalogue::emptyGuard(*desc);
    dbf::Table* t = addresses();
    const bool empty = !t || t->eof();
    if (empty)
        MSGSTOP(kEmptyMessage);
    return empty;
}

// Leaves a table's order and current record as they were found.
class KeepPosition {
public:
    explicit KeepPosition(dbf::Table& t)
        : t_(t)
        , order_(t.orderNumber())
        , recno_(t.eof() ? 0 : t.recno())
    {
    }
    ~KeepPosition()
    {
        // goTo and selectOrder fail only on a pending write, which the command met and said first.
        (void)t_.selectOrder(order_);
        (void)t_.goTo(recno_ > 0 ? recno_ : t_.lastRec() + 1);
    }
    KeepPosition(const KeepPosition&) = delete;
    KeepPosition& operator=(const KeepPosition&) = delete;

private:
    dbf::Table& t_;
    int order_;
    std::uint32_t recno_;
};

// Empties the work table (an error when it is not open).
dbf::Status emptyWorkTable()
{
    dbf::Table* md = workTable();
    if (!md)
        return dbf::Status::notFound("the exchange work table is not open");
    return md->zap();
}

dbf::Status appendLine(dbf::Table& md, const std::string& line)
{
    dbf::Status s = md.appendBlank();
    if (s.ok())
        s = md.putRaw(0, line);
    return s;
}

dbf::Date toDbfDate(const QDate& d) { return d.isValid() ? dbf::Date { d.year(), d.month(), d.day() } : dbf::Date {}; }

void focusGrid(kit::TXBrowse* grid)
{
    if (grid) {
        grid->refresh();
        grid->setFocus();
    }
}

void showBitmapAndText(kit::ProgressDialog& progress, const QString& text)
{
    progress.control<QLabel>(111)->setPixmap(kit::bitmap(u"BB_INTERNET"_s));
    progress.setText(99, text);
    progress.setText(100, QString());
}

// A "&Cancelar" button under the bar of a progress dialog (its template has
// none: the long jobs of the program cannot be stopped, but the user may
// stop an export or an import of many addresses). A click sets `cancelled`;
// the work sees it the next time it lets messages through.
void addCancelButton(kit::ProgressDialog& progress, bool& cancelled)
{
    QProgressBar* bar = progress.meter(101);
    auto* button = new QPushButton(u"&Cancelar"_s, &progress);
    button->setObjectName(u"id2"_s);
    button->setAutoDefault(false);
    const QRect under = bar->geometry();
    const QSize size = button->sizeHint();
    button->setGeometry(
        under.right() + 1 - size.width(), under.bottom() + 1 + under.height() / 2, size.width(), size.height());
    progress.setFixedSize(progress.width(), button->geometry().bottom() + 1 + under.height() / 2);
    QObject::connect(button, &QPushButton::clicked, &progress, [&cancelled, button] {
        cancelled = true;
        button->setEnabled(false);
    });
}

// Why an export failed, in the program's own words (the engine's text goes
// to no box): the exchange file itself, which the engine names with its
// ".kvr", by its cause alone; the export's work table, a hidden file of the
// data folder the user never chose, by where it lies; any other file of the
// data as any engine failure is said.
QString exportFailureCause(const dbf::Status& error)
{
    if (QString::fromStdString(error.message()).contains(u".kvr"_s, Qt::CaseInsensitive))
        return u"Causa: "_s + failureCause(error) + u"."_s;
    const dbf::Table* work = workTable();
    const QString named = failedFileName(error);
    if (work && !named.isEmpty()
        && QString::fromStdString(work->path().stem().string())
                .compare(QFileInfo(named).completeBaseName(), Qt::CaseInsensitive)
            == 0)
        return u"Causa: el fichero de trabajo de la exportación, en la carpeta de datos, "_s + failureCause(error)
            + u"."_s;
    return engineFailureMessage(error);
}

// The export dialog; false when it was cancelled.
bool exportDialog(ExportChoice& choice, const QStringList& subjects, QString& path)
{
    kit::TDialog dlg(u"IN_EXPORTAR"_s, collectionWindow(), u"Exportar Direcciones de Internet"_s);
    if (!dlg.isValid())
        return false;
    new kit::TSay(200, &dlg);
    auto* radio = new kit::TRadMenu(&dlg, kit::bind(choice.selection), { 100, 101, 103 });
    radio->setChange([&dlg] { kit::evalWhens(&dlg); });
    auto selectionIs = [&choice](int s) { return [&choice, s] { return choice.selection == s; }; };
    (new kit::TComboBox(102, &dlg, kit::bind(choice.subject), subjects))->setWhen(selectionIs(ExportChoice::Subject));
    new kit::TSay(201, &dlg);
    new kit::TSay(202, &dlg);
    auto* from = new kit::TGet(104, &dlg, kit::bind(choice.from));
    auto* to = new kit::TGet(105, &dlg, kit::bind(choice.to));
    for (auto [button, field] : { std::pair { 108, from }, std::pair { 109, to } }) {
        field->setWhen(selectionIs(ExportChoice::Visited));
        auto* b = new kit::TButton(button, &dlg, [field] {
            ui::SELECFECHA(field->varGet().toDate(), field);
            field->refresh();
            field->setFocus();
        });
        b->setWhen(selectionIs(ExportChoice::Visited));
        b->setToolTip(u"selecc. fecha"_s);
    }
    new kit::TSay(203, &dlg);
    new kit::TSay(204, &dlg);
    new kit::TSay(205, &dlg);
    QString name(kFileNameWidth, u' ');
    auto* nameField = new kit::TGet(106, &dlg, kit::bind(name));
    nameField->setWidth(kFileNameWidth);
    new kit::TMultiGet(107, &dlg, kit::bind(choice.description));
    kit::TButton accept(1, &dlg, [&] {
        from->assign();
        to->assign();
        nameField->assign();
        if (!VALEMPTY(name, nameField->edit()))
            return;
        if (const QString problem = exportNameProblem(name); !problem.isEmpty()) {
            MSGSTOP(problem);
            nameField->setFocus();
            return;
        }
        const QString target = exportPath(exchangeFolder(), name);
        if (QFileInfo::exists(target)
            && !MSGYESNO(u"Ya existe un fichero con ese nombre en la carpeta de intercambio:\r\n\r\n"_s
                + QDir::toNativeSeparators(target) + u"\r\n\r\n¿Desea reemplazarlo?"_s)) {
            nameField->setFocus();
            return;
        }
        path = target;
        choice.fileName = name.trimmed();
        dlg.accept();
    });
    kit::TButton cancel(2, &dlg);
    cancel.setCancel(true);
    return dlg.activate([&dlg] { kit::evalWhens(&dlg); }) == QDialog::Accepted;
}

// The lines of a message that says what an import left out; empty when it
// left nothing out.
QString leftOutText(std::size_t broken, std::size_t empty, std::size_t refused)
{
    if (broken + empty + refused == 0)
        return {};
    QString text = u"No se han incorporado "_s + count(broken + empty + refused)
        + u" de los bloques del fichero de direcciones:"_s;
    if (broken)
        text += u"\r\n   - "_s + count(broken) + u" dañados o incompletos"_s;
    if (empty)
        text += u"\r\n   - "_s + count(empty) + u" sin ningún título, dirección web ni e-mail"_s;
    if (refused)
        text += u"\r\n   - "_s + count(refused) + u" con una dirección web o de e-mail no válida"_s;
    return text;
}

} // namespace

QString exportNameProblem(const QString& name)
{
    const QString plain = name.trimmed();
    if (plain.isEmpty())
        return u"Es obligatorio rellenar este campo."_s;
    const bool control = std::any_of(plain.begin(), plain.end(),
        [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control; });
    if (plain.contains(u'/') || plain.contains(u'\\') || plain.contains(u".."_s) || plain == u"."_s || control)
        return u"Indique sólo un nombre de fichero, sin carpetas: el nombre no puede contener los separadores "
               u"\"/\" ni \"\\\", \"..\" ni caracteres de control."_s;
    return {};
}

QString exportPath(const QString& folder, const QString& name)
{
    // The name field is blank-padded and the user may type after the
    // blanks: a file named with them would be hard to find and to pass on.
    return joinPath(folder, name.trimmed() + u".kvr"_s);
}

bool exportSelects(const ExportChoice& choice, const exchange::Address& a)
{
    switch (choice.selection) {
    case ExportChoice::Subject: {
        // Both as stored: blank-padded to the field's width.
        std::string wanted = kit::toAnsi(choice.subject);
        wanted.resize(exchange::kSubjectWidth, ' ');
        std::string subject = a.subject;
        subject.resize(exchange::kSubjectWidth, ' ');
        return subject == wanted;
    }
    case ExportChoice::Visited:
        return toDbfDate(choice.from) <= a.visited && a.visited <= toDbfDate(choice.to);
    default:
        return true;
    }
}

dbf::Status INEXPORT2(QProgressBar* bar, int& count, const ExportChoice& choice, const QString& path,
    const std::function<bool()>& cancelled)
{
    dbf::Table* in = addresses();
    dbf::Table* md = workTable();
    if (!in || !md)
        return dbf::Status::notFound("the address table or the exchange work table is not open");
    KeepPosition keep(*in);
    if (bar) {
        bar->setRange(0, static_cast<int>(std::min<std::uint32_t>(in->lastRec(), INT_MAX)));
        bar->setValue(0);
    }
    dbf::Status s = md->zap();
    if (s.ok())
        s = appendLine(*md, exchange::headerLine(kit::toAnsi(choice.description)));
    if (s.ok())
        s = md->commit();
    if (s.ok())
        s = in->goTop();
    kit::FramePump pump;
    std::vector<std::string> lines;
    // The blocks are committed in batches, each synced once, as the import
    // stores its addresses (see exchange::AddressBatches).
    std::size_t batched = 0;
    QElapsedTimer batchAge;
    while (s.ok() && !in->eof()) {
        if (cancelled && cancelled()) {
            s = md->abandonBatch();
            if (s.ok())
                s = dbf::Status::invalidArgument("the export was cancelled");
            break;
        }
        auto address = exchange::addressFromRecord(*in);
        if (!address.ok()) {
            s = address.status();
            break;
        }
        if (exportSelects(choice, *address)) {
            if (!md->inBatch()) {
                s = md->beginBatch();
                batched = 0;
                batchAge.start();
            }
            lines.clear();
            exchange::appendBlock(lines, *address);
            for (const std::string& line : lines)
                if (s.ok())
                    s = appendLine(*md, line);
            if (s.ok()
                && (++batched >= exchange::AddressBatches::kBatchAddresses
                    || batchAge.elapsed() >= exchange::AddressBatches::kBatchTime.count()))
                s = md->commit();
        }
        if (bar)
            bar->setValue(std::min(count, bar->maximum()));
        ++count;
        pump.pump();
        if (s.ok())
            s = in->skip(1);
    }
    if (s.ok())
        s = md->commit();
    if (s.ok()) {
        auto written = dbf::copyToText(*md, fsPath(path));
        if (!written.ok())
            s = written.status();
    }
    // A batch left open is gone from the table in any case; s is the failure said.
    (void)md->abandonBatch();
    if (dbf::Status emptied = md->zap(); s.ok())
        s = emptied;
    return s;
}

void INEXPORT()
{
    dbf::Table* in = addresses();
    if (noAddresses() || !in)
        return;
    KeepPosition keep(*in);
    EditGuard editing;

    ExportChoice choice;
    QStringList subjects;
    kit::MSGRUN(u"Preparando la exportación. Espere un momento..."_s, productName(),
        [&] { FILLCMB(u"MA"_s, u"IMATERIA"_s, subjects, u"MAMATERIA"_s, {}, {}, choice.subject); });
    // addresses() found it open above: selecting it cannot fail.
    (void)data::workAreas().select("IN");
    QString path;
    if (!exportDialog(choice, subjects, path))
        return;

    dbf::Status written = dbf::Status::ioError("not run");
    kit::ProgressDialog progress(
        kit::languageTemplate(u"UT_PROGRESS"_s, languageCode()), collectionWindow(), productName());
    showBitmapAndText(progress, u"Exportando direcciones..."_s);
    bool cancelled = false;
    addCancelButton(progress, cancelled);
    int counter = 1;
    progress.run(
        [&] { written = INEXPORT2(progress.meter(101), counter, choice, path, [&cancelled] { return cancelled; }); });
    if (cancelled && !written.ok()) {
        MSGINFO(u"Se ha cancelado la exportación: no se ha creado el fichero de direcciones."_s);
        return;
    }
    if (!written.ok()) {
        MSGSTOP(u"No se ha podido crear el fichero de direcciones:\r\n\r\n"_s + QDir::toNativeSeparators(path)
            + u"\r\n\r\n"_s + exportFailureCause(written));
        return;
    }
    MSGINFO(u"La exportación se realizó correctamente.\r\n\r\nEl fichero generado es:\r\n\r\n"_s
        + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

bool importAllowed(const exchange::Address& a)
{
    const QString web = kit::fromAnsi(a.address);
    const QString mail = kit::fromAnsi(a.email);
    const bool webOk = web.trimmed().isEmpty() || links::webLink(web).ok();
    const bool mailOk = mail.trimmed().isEmpty() || links::mailLink(mail).ok();
    return webOk && mailOk;
}

ImportOutcome INIMPORT2(
    QProgressBar* bar, int& count, const std::vector<exchange::Address>& list, const std::function<bool()>& cancelled)
{
    ImportOutcome outcome;
    dbf::Table* in = addresses();
    if (!in) {
        outcome.error = dbf::Status::notFound("the address table is not open");
        return outcome;
    }
    if (bar) {
        bar->setRange(0, static_cast<int>(std::min<std::size_t>(list.size(), INT_MAX)));
        bar->setValue(0);
    }
    kit::FramePump pump;
    exchange::AddressBatches batches(*in);
    // The addresses whose batch was committed whole: a failed commit may
    // still leave its batch in the table, not known to be on the disk.
    std::size_t confirmed = 0;
    for (const exchange::Address& a : list) {
        if (cancelled && cancelled()) {
            outcome.cancelled = true;
            break;
        }
        outcome.error = batches.append(a);
        if (!outcome.error.ok())
            break;
        confirmed = batches.stored();
        if (bar)
            bar->setValue(std::min(count, bar->maximum()));
        ++count;
        pump.pump();
    }
    // What was appended is kept, also when the user stopped the import.
    if (outcome.error.ok())
        outcome.error = batches.commit();
    outcome.stored = batches.stored();
    if (!outcome.error.ok() && outcome.stored > confirmed)
        outcome.unsure = outcome.stored - confirmed;
    return outcome;
}

void INIMPORT(QWidget* window, kit::TXBrowse* grid)
{
    QPointer<kit::TXBrowse> gridPtr(grid);
    const QString chosen = kit::chooseOpenFile(
        u"Indica la ubicación del archivo de direcciones"_s, exchangeFolder(), u"*.kvr"_s, window);
    if (chosen.isEmpty()) {
        focusGrid(gridPtr);
        return;
    }
    ImportOutcome outcome;
    exchange::ReadResult read;
    {
        EditGuard editing;
        // A scratch table the import never reads (addresses go from memory); each use empties it.
        (void)emptyWorkTable();
        QFile file(chosen);
        if (file.size() > kMaxImportBytes) {
            MSGSTOP(u"El fichero es demasiado grande para ser un fichero de direcciones:\r\n\r\n"_s
                + QDir::toNativeSeparators(chosen));
            focusGrid(gridPtr);
            return;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            MSGSTOP(u"No se ha podido leer el fichero:\r\n\r\n"_s + QDir::toNativeSeparators(chosen));
            focusGrid(gridPtr);
            return;
        }
        const QByteArray bytes = file.readAll();
        read = exchange::readFile(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        if (read.outcome != exchange::ReadResult::Ok) {
            MSGSTOP(u"El fichero no es un fichero de direcciones de internet (.kvr) válido:\r\n\r\n"_s
                + QDir::toNativeSeparators(chosen));
            focusGrid(gridPtr);
            return;
        }
        std::vector<exchange::Address> allowed;
        for (exchange::Address& a : read.addresses)
            if (importAllowed(a))
                allowed.push_back(std::move(a));
            else
                ++outcome.refused;
        if (allowed.empty()) {
            QString text = u"El fichero no contiene ninguna dirección que se pueda incorporar."_s;
            if (const QString left = leftOutText(read.broken, read.empty, outcome.refused); !left.isEmpty())
                text += u"\r\n\r\n"_s + left;
            MSGSTOP(text);
            focusGrid(gridPtr);
            return;
        }
        if (!MSGYESNO(u"¿Desea incorporar estas direcciones?\r\n\r\n"_s + kit::fromAnsi(read.description))) {
            // A scratch table the import never reads (addresses go from memory); each use empties it.
            (void)emptyWorkTable();
            focusGrid(gridPtr);
            return;
        }
        kit::ProgressDialog progress(
            kit::languageTemplate(u"UT_PROGRESS"_s, languageCode()), collectionWindow(), productName());
        showBitmapAndText(progress, u"Importando direcciones..."_s);
        bool cancelled = false;
        addCancelButton(progress, cancelled);
        int counter = 1;
        const std::size_t refusedBefore = outcome.refused;
        progress.run(
            [&] { outcome = INIMPORT2(progress.meter(101), counter, allowed, [&cancelled] { return cancelled; }); });
        outcome.refused += refusedBefore;
        // A scratch table the import never reads (addresses go from memory); each use empties it.
        (void)emptyWorkTable();
        const QString left = leftOutText(read.broken, read.empty, outcome.refused);
        if (!outcome.error.ok() && outcome.unsure > 0) {
            // The last batch is in the table, but its write was not seen
            // through to the disk: said as such, not as addresses left out.
            const QString written = outcome.stored == allowed.size()
                ? u"se han escrito las "_s + count(outcome.stored) + u" direcciones"_s
                : u"se han escrito "_s + count(outcome.stored) + u" de las "_s + count(allowed.size())
                    + u" direcciones"_s;
            const QString which = outcome.unsure == outcome.stored
                ? u"que hayan quedado guardadas"_s
                : u"que las "_s + count(outcome.unsure) + u" últimas hayan quedado guardadas"_s;
            MSGSTOP(u"La importación no se ha completado: "_s + written + u" en el fichero \""_s
                + QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(addresses()->path().string())))
                + u"\", pero no se ha podido comprobar "_s + which + u" en el disco.\r\n\r\n"_s
                + engineFailureMessage(outcome.error));
        } else if (!outcome.error.ok()) {
            MSGSTOP(u"La importación no se ha completado: sólo se han incorporado "_s + count(outcome.stored)
                + u" de las "_s + count(allowed.size()) + u" direcciones.\r\n\r\n"_s
                + engineFailureMessage(outcome.error));
        } else if (outcome.cancelled) {
            MSGINFO(u"Se ha cancelado la importación: se han incorporado "_s + count(outcome.stored) + u" de las "_s
                + count(allowed.size()) + u" direcciones."_s);
        } else {
            if (!left.isEmpty())
                MSGALERT(left);
            MSGINFO(u"La importación se realizó correctamente."_s);
        }
    }
    if (outcome.stored == 0) {
        focusGrid(gridPtr);
        return;
    }
    // The window is closed (storing its state and closing the tables), the
    // data re-indexed, and the window opened again on them. That waits until
    // the command that called the import has returned: the window it closes
    // is the one whose menu is still running that command.
    QTimer::singleShot(0, qApp, [] {
        if (windowGuard(GuardRefusal::Silent))
            return;
        callEntry(u"UT_INDEXAR"_s, { false });
        callEntry(u"INTERNET"_s);
    });
}

void registerInternetExchangeEntries()
{
    defineEntry(u"INEXPORT"_s, [](const QVariantList&) {
        INEXPORT();
        return QVariant();
    });
    defineEntry(u"INEXPORT2"_s, [](const QVariantList& args) {
        // progress bar, first count, selection, subject, start, end, description, file name
        int first = args.value(1).toInt();
        ExportChoice choice;
        choice.selection = args.value(2).toInt();
        choice.subject = args.value(3).toString();
        choice.from = args.value(4).toDate();
        choice.to = args.value(5).toDate();
        choice.description = args.value(6).toString();
        choice.fileName = args.value(7).toString();
        if (!exportNameProblem(choice.fileName).isEmpty())
            return QVariant(false);
        const dbf::Status s = INEXPORT2(qobject_cast<QProgressBar*>(args.value(0).value<QObject*>()), first, choice,
            exportPath(exchangeFolder(), choice.fileName));
        return QVariant(s.ok());
    });
    defineEntry(u"INIMPORT"_s, [](const QVariantList& args) {
        // The window and the grid, in whichever order the caller gives them
        // (the window's menu passes the grid and the menu).
        QWidget* window = nullptr;
        kit::TXBrowse* grid = nullptr;
        for (const QVariant& a : args) {
            QObject* o = a.value<QObject*>();
            if (auto* g = qobject_cast<kit::TXBrowse*>(o); g && !grid)
                grid = g;
            else if (auto* w = qobject_cast<ui::TFsdi*>(o); w && !window)
                window = w;
        }
        INIMPORT(window ? window : collectionWindow(), grid);
        return QVariant();
    });
}
