#include "catalogues/itemsearch.h"

#include "collection/catalogue.h"
#include "data/tags.h"
#include "datacmd/agetreader.h"
#include "datacmd/areas.h"
#include "datacmd/records.h"
#include "platform/dbf/codepage.h"
#include "platform/dbf/dbffile.h"
#include "platform/dbf/table.h"
#include "platform/dbf/xbase.h"
#include "platform/kit/ansi.h"
#include "platform/kit/controls.h"
#include "platform/kit/dialog.h"
#include "platform/kit/errorlog.h"
#include "platform/kit/get.h"
#include "platform/kit/progress.h"
#include "platform/kit/xbrowse.h"
#include "shell/app.h"
#include "shell/brwconfig.h"
#include "shell/entrypoints.h"
#include "shell/guard.h"
#include "shell/msgbox.h"
#include "ui/resultcolumns.h"
#include "ui/tfsdi.h"
#include "ui/tvmenu.h"

#include <QDate>
#include <QDialog>
#include <QElapsedTimer>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace itemsearch {

namespace {

QWidget* ownerWindow()
{
    TApplication* app = OAPP();
    if (app && app->oDlg)
        return app->oDlg;
    return nullptr;
}

// Records read per block while scanning.
constexpr std::uint32_t kBlock = 4096;

const Tab* tabOf(const Search& search, int tab)
{
    const int count = static_cast<int>(search.tabs.size());
    if (tab == 0 && search.noTabIsFirst && count > 0)
        return &search.tabs[0];
    if (tab < 1 || tab > count)
        return nullptr;
    return &search.tabs[static_cast<size_t>(tab - 1)];
}

template <class T> T* objectArg(const QVariantList& args, int i)
{
    return i < args.size() ? qobject_cast<T*>(args[i].value<QObject*>()) : nullptr;
}

} // namespace

std::optional<QString> askValue(const QString& title, const Prompt& prompt, const QString& preTyped)
{
    QDialog dlg(ownerWindow());
    dlg.setObjectName(u"DLG_BUSCAR"_s);
    dlg.setWindowTitle(title);
    const QFont font = kit::TDialog::programFont();
    dlg.setFont(font);
    dlg.setMinimumSize(kit::dialogUnitsToPixels(QSize(236, 68), font));
    auto* layout = new QVBoxLayout(&dlg);
    auto* line = new QLabel(prompt.line, &dlg);
    line->setObjectName(u"id20"_s);
    layout->addWidget(line);
    auto* row = new QHBoxLayout();
    auto* label = new QLabel(prompt.label, &dlg);
    label->setObjectName(u"id21"_s);
    auto* edit = new QLineEdit(&dlg);
    edit->setObjectName(u"id101"_s);
    label->setBuddy(edit);
    row->addWidget(label);
    row->addWidget(edit, 1);
    layout->addLayout(row);
    auto* etched = new QFrame(&dlg);
    etched->setObjectName(u"id4001"_s);
    etched->setFrameShape(QFrame::HLine);
    etched->setFrameShadow(QFrame::Sunken);
    layout->addWidget(etched);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* ok = new QPushButton(u"&Aceptar"_s, &dlg);
    ok->setObjectName(u"id1"_s);
    ok->setDefault(true);
    auto* cancel = new QPushButton(u"&Cancelar"_s, &dlg);
    cancel->setObjectName(u"id2"_s);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    QString text(prompt.width, u' ');
    QDate date;
    const bool typed = !preTyped.isEmpty() && !prompt.isDate();
    if (typed)
        text = (preTyped.left(1) + QString(prompt.width, u' ')).left(prompt.width);
    kit::TGet* get = prompt.isDate() ? new kit::TGet(edit, kit::bind(date)) : new kit::TGet(edit, kit::bind(text));
    get->setOnGotFocus([typed](kit::TGet& g) {
        g.setColors(Qt::black, QColor(0xFF, 0xFF, 0x7F));
        if (typed)
            g.setCaretPos(1);
    });
    QObject::connect(ok, &QPushButton::clicked, &dlg, [&] {
        if (get->lostFocus())
            dlg.accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
    kit::centreOnMainWindow(&dlg);
    edit->setFocus();
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    if (prompt.isDate())
        return date.isValid() ? date.toString(u"yyyyMMdd"_s) : QString();
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == u' ')
        --n;
    return kit::fromAnsi(dbf::upper(kit::toAnsi(text.left(n))));
}

FieldTest containsTest(const QString& upperText)
{
    if (upperText.isEmpty())
        return [](std::string_view) { return false; };
    std::string needle = kit::toAnsi(upperText);
    return [needle = std::move(needle)](std::string_view field) { return dbf::containsUpper(field, needle); };
}

FieldTest equalsTest(const QString& text)
{
    if (text.isEmpty())
        return [](std::string_view) { return false; };
    std::string wanted = kit::toAnsi(text);
    return [wanted = std::move(wanted)](std::string_view field) { return dbf::trimRight(field) == wanted; };
}

FieldTest numberEqualsTest(const QString& text)
{
    const double wanted = dbf::val(kit::toAnsi(text));
    return [wanted](std::string_view field) { return dbf::val(field) == wanted; };
}

std::optional<std::vector<std::uint32_t>> scan(dbf::Table& table, const QString& field, const FieldTest& test,
    const QString& orderTag, const ScanProgress& progress)
{
    std::vector<std::uint32_t> found;
    const int tested = table.fieldIndex(field.toStdString());
    if (tested < 0)
        return found;
    const dbf::Field& f = table.field(tested);
    const std::uint32_t last = table.lastRec();
    const size_t length = table.record().size();
    // One mark per record: the matches, in file order.
    std::vector<bool> match(static_cast<size_t>(last) + 1, false);
    std::uint32_t matches = 0;
    std::string block;
    for (std::uint32_t first = 1; first <= last; first += kBlock) {
        if (progress && !progress(first - 1, last))
            return std::nullopt;
        const std::uint32_t count = std::min(kBlock, last - first + 1);
        block.resize(static_cast<size_t>(count) * length);
        if (!checkStatus("readRecords", table.readRecords(first, count, block.data())))
            break;
        for (std::uint32_t i = 0; i < count; ++i) {
            const char* record = block.data() + static_cast<size_t>(i) * length;
            if (record[0] == dbf::kDeletedFlag
                || !test(std::string_view(record + f.offset, static_cast<size_t>(f.width))))
                continue;
            match[first + i] = true;
            ++matches;
        }
    }
    if (progress && !progress(last, last))
        return std::nullopt;
    if (matches == 0)
        return found;
    // The tag's keys give the matches in the order of the results.
    auto inOrder = tagRecordsInKeyOrder(table, orderTag.toStdString());
    if (!checkStatus("tagRecordsInKeyOrder", inOrder.status()))
        return found;
    found.reserve(matches);
    for (std::uint32_t recno : *inOrder)
        if (recno <= last && match[recno]) {
            found.push_back(recno);
            match[recno] = false; // once, however the tag lists it
        }
    return found;
}

Row rowOf(dbf::Table& table, std::uint32_t recno, const QStringList& columns)
{
    Row row;
    row.recno = recno;
    std::string record(table.record().size(), ' ');
    if (!checkStatus("readRecords", table.readRecords(recno, 1, record.data())))
        return row;
    QString* texts[3] = { &row.first, &row.second, &row.third };
    for (int i = 0; i < 3 && i < columns.size(); ++i) {
        const int index = table.fieldIndex(columns[i].toStdString());
        if (index < 0)
            continue;
        const dbf::Field& f = table.field(index);
        *texts[i] = kit::fromAnsi(dbf::trimRight(
            std::string_view(record).substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.width))));
    }
    return row;
}

namespace {

// The results list's rows, read from the table as the grid asks for them:
// key n is row n, whose record number is n too (as for an array); one row is
// kept so the columns of a row cost one read.
class FoundRowSource : public kit::RowSource {
public:
    FoundRowSource(std::size_t count, std::function<Row(std::size_t i)> rowAt)
        : count_(static_cast<qint64>(count))
        , rowAt_(std::move(rowAt))
        , current_(count > 0 ? 1 : 0)
    {
    }

    // The rows may have changed (an item was edited).
    void forget() { cachedAt_ = 0; }

    qint64 keyCount() override { return count_; }
    qint64 keyPosition() override { return current_; }
    bool goToKey(qint64 n) override
    {
        if (n < 1 || n > count_)
            return false;
        current_ = n;
        return true;
    }
    qint64 skip(qint64 n) override
    {
        const qint64 from = current_;
        current_ = std::clamp<qint64>(current_ + n, count_ > 0 ? 1 : 0, count_);
        return current_ - from;
    }
    qint64 recordNumber() override { return current_; }
    bool goToRecord(qint64 recno) override
    {
        if (recno < 0 || recno > count_)
            return false;
        current_ = recno;
        return true;
    }
    int fieldIndex(const QString& name) override
    {
        bool ok = false;
        const int n = name.toInt(&ok);
        return ok && n >= 1 && n <= 4 ? n - 1 : -1;
    }
    QVariant fieldValue(int index) override
    {
        if (current_ < 1 || index < 0 || index > 3)
            return {};
        if (cachedAt_ != current_) {
            cached_ = rowAt_(static_cast<std::size_t>(current_ - 1));
            cachedAt_ = current_;
        }
        switch (index) {
        case 0:
            return cached_.first;
        case 1:
            return cached_.second;
        case 2:
            return cached_.third;
        default:
            return static_cast<qlonglong>(cached_.recno);
        }
    }

private:
    qint64 count_;
    std::function<Row(std::size_t i)> rowAt_;
    qint64 current_;
    qint64 cachedAt_ = 0;
    Row cached_;
};

} // namespace

bool showResults(const std::vector<std::uint32_t>& recnos, const std::function<Row(std::size_t i)>& rowAt,
    const ResultsColumns& columns, dbf::Table& table, const QString& tag,
    const std::function<void(kit::TXBrowse* grid)>& edit)
{
    const std::uint32_t start = table.recno();
    const bool startAtEnd = table.eof();
    QDialog dlg(ownerWindow());
    dlg.setObjectName(u"MA_ENCONTRADOS"_s);
    dlg.setWindowTitle(u"Resultado de la búsqueda"_s);
    const QFont font = kit::TDialog::programFont();
    dlg.setFont(font);
    dlg.resize(kit::dialogUnitsToPixels(QSize(400, 304), font));
    auto* layout = new QVBoxLayout(&dlg);
    auto* grid = new kit::TXBrowse(&dlg);
    grid->setObjectName(u"id100"_s);
    layout->addWidget(grid, 1);
    auto* note = new QLabel(u"* haga doble click para editar el ejemplar seleccionado"_s, &dlg);
    note->setObjectName(u"id101"_s);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(note, 1);
    auto* ok = new QPushButton(u"&Aceptar"_s, &dlg);
    ok->setObjectName(u"id1"_s);
    auto* cancel = new QPushButton(u"&Cancelar"_s, &dlg);
    cancel->setObjectName(u"id2"_s);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    for (int i = 0; i < 3; ++i) {
        kit::XbColumn c;
        c.header = columns.headers.value(i);
        c.width = columns.widths.value(i, 120);
        c.field = QString::number(i + 1);
        grid->addColumn(c);
    }
    kit::XbColumn hidden;
    hidden.header = u"Registro"_s;
    hidden.field = u"4"_s;
    const int recnoColumn = grid->addColumn(hidden);
    grid->setColumnHidden(recnoColumn, true);
    const auto source = std::make_shared<FoundRowSource>(recnos.size(), rowAt);
    grid->setSource(source);
    UT_BRWROWCONFIG(grid);
    grid->setRowHeight(20);
    ui::fitResultsColumns(grid);

    checkStatus("selectOrder", data::selectOrder(table, tag.toStdString()));
    const auto follow = [&] {
        const qint64 row = source->recordNumber();
        if (row >= 1 && row <= static_cast<qint64>(recnos.size()))
            checkStatus("goTo", table.goTo(recnos[static_cast<size_t>(row - 1)]));
    };
    const auto openForm = [&] {
        follow();
        if (edit)
            edit(grid);
        source->forget();
        grid->refresh();
        grid->setFocus();
    };
    follow();
    QObject::connect(grid, &kit::TXBrowse::currentChanged, &dlg, follow);
    grid->setOnDoubleClick(openForm);
    grid->setOnKey([&](int vk) {
        if (vk == 13)
            openForm();
        else if (vk == 27)
            dlg.reject();
    });
    QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
    kit::centreOnMainWindow(&dlg);
    grid->setFocus();
    const bool accepted = dlg.exec() == QDialog::Accepted;
    if (accepted) {
        follow();
    } else if (startAtEnd) {
        checkStatus("goBottom", table.goBottom());
        checkStatus("skip", table.skip(1));
    } else {
        checkStatus("goTo", table.goTo(start));
    }
    return accepted;
}

Prompt promptOf(const Search& search, int tab)
{
    const Tab* t = tabOf(search, tab);
    if (!t)
        return {};
    return { QString::fromUtf16(t->line), QString::fromUtf16(t->label), t->width };
}

namespace {

// The columns of a row of tab `t`.
QStringList columnsOf(const Search& search, const Tab& t)
{
    QStringList columns = search.columns;
    if (t.firstColumn && !columns.isEmpty())
        columns[0] = QString::fromLatin1(t.firstColumn);
    return columns;
}

// The tag that sorts the results of tab `tab`: the titles, or the tab's own
// tag when the tab shows its own field first.
QString orderTagOf(const Search& search, const Tab& t)
{
    if (t.firstColumn) {
        const catalogue::Catalogue& desc = search.catalogue();
        const size_t i = static_cast<size_t>(&t - search.tabs.data());
        if (i < desc.tabs.size())
            return desc.tabs[i].tag;
    }
    return u"TITULO"_s;
}

// The row of record `recno` with the columns given, completed as the
// search completes its rows.
Row completedRow(const Search& search, dbf::Table& table, std::uint32_t recno, const QStringList& columns)
{
    std::vector<Row> one { rowOf(table, recno, columns) };
    if (search.completeRows)
        search.completeRows(table, one);
    return one.front();
}

} // namespace

std::optional<std::vector<std::uint32_t>> findRecords(
    const Search& search, int tab, const QString& text, const ScanProgress& progress)
{
    dbf::Table* table = data::workAreas().find(search.area);
    const Tab* t = tabOf(search, tab);
    if (!table || !t)
        return std::vector<std::uint32_t>();
    return scan(*table, QString::fromLatin1(t->field), t->test(text), orderTagOf(search, *t), progress);
}

std::vector<Row> wildSeek(const Search& search, int tab, const QString& text)
{
    std::vector<Row> rows;
    dbf::Table* table = data::workAreas().find(search.area);
    const Tab* t = tabOf(search, tab);
    if (!table || !t)
        return rows;
    const std::optional<std::vector<std::uint32_t>> recnos = findRecords(search, tab, text);
    if (!recnos)
        return rows;
    const QStringList columns = columnsOf(search, *t);
    rows.reserve(recnos->size());
    for (std::uint32_t recno : *recnos)
        rows.push_back(rowOf(*table, recno, columns));
    if (search.completeRows)
        search.completeRows(*table, rows);
    return rows;
}

bool showFound(const Search& search, const std::vector<Row>& rows)
{
    dbf::Table* table = data::workAreas().find(search.area);
    if (!table)
        return false;
    std::vector<std::uint32_t> recnos;
    recnos.reserve(rows.size());
    for (const Row& r : rows)
        recnos.push_back(r.recno);
    return showResults(
        recnos, [&rows](std::size_t i) { return rows[i]; }, search.results, *table, u"TITULO"_s, search.edit);
}

namespace {

// How long a scan runs before its progress shows, with "&Cancelar".
qint64 quietScanMs = 500;

// Runs the scan of tab `tab`; past half a second it shows its progress with
// "&Cancelar". Nothing when the user cancelled.
std::optional<std::vector<std::uint32_t>> scanWithProgress(const Search& search, int tab, const QString& text)
{
    QElapsedTimer since;
    since.start();
    std::unique_ptr<QProgressDialog> shown;
    kit::FramePump pump;
    const auto progress = [&](std::uint32_t done, std::uint32_t total) {
        if (!shown && since.elapsed() >= quietScanMs && done < total) {
            TApplication* app = OAPP();
            shown = std::make_unique<QProgressDialog>(
                u"Realizando la búsqueda..."_s, u"&Cancelar"_s, 0, 1000, ownerWindow());
            shown->setObjectName(u"BUSCANDO"_s);
            shown->setWindowTitle(app ? app->cVersion : QString());
            shown->setWindowModality(Qt::ApplicationModal);
            shown->setMinimumDuration(0);
            shown->setAutoClose(false);
            shown->setAutoReset(false);
            kit::centreOnMainWindow(shown.get());
            shown->show();
            pump.flush();
        }
        if (!shown)
            return true;
        shown->setValue(total > 0 ? static_cast<int>(static_cast<double>(done) * 1000.0 / total) : 0);
        pump.pump();
        return !shown->wasCanceled();
    };
    return findRecords(search, tab, text, progress);
}

} // namespace

void setProgressDelay(int ms) { quietScanMs = std::max(0, ms); }

void run(
    const Search& search, kit::TXBrowse* grid, ui::TVMenu* menu, int tab, const QString& preTyped, const QString& label)
{
    // A letter typed with Ctrl or Alt held is a shortcut, not the start of a
    // search.
    if (!preTyped.isEmpty() && (QGuiApplication::keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return;
    const catalogue::Catalogue& desc = search.catalogue();
    if (catalogue::emptyGuard(desc))
        return;
    dbf::Table* table = data::workAreas().find(search.area);
    if (!table)
        return;
    const std::uint32_t start = table->recno();
    const EditGuard editing;

    const Prompt prompt = promptOf(search, tab);
    if (!prompt.line.isEmpty()) {
        // The dialog leaves a date prompt without the pre-typed key.
        const std::optional<QString> text = askValue(search.title, prompt, preTyped);
        if (text) {
            const std::optional<std::vector<std::uint32_t>> found = scanWithProgress(search, tab, *text);
            if (!found) {
                // Cancelled: the item of the start.
                // A search only reads: goTo has nothing to write and cannot fail.
                (void)table->goTo(start);
            } else if (found->empty()) {
                MSGSTOP(search.notFound);
                // A search only reads: goTo has nothing to write and cannot fail.
                (void)table->goTo(start);
            } else {
                const QStringList columns = columnsOf(search, *tabOf(search, tab));
                showResults(
                    *found, [&](std::size_t i) { return completedRow(search, *table, (*found)[i], columns); },
                    search.results, *table, u"TITULO"_s, search.edit);
            }
        }
    }

    // The order of the tab again (no tab keeps the order there is); the
    // counter and the picture pane only for the window's own menu.
    catalogue::selectTab(desc, grid, tab, nullptr);
    if (menu) {
        REFRESHCONT(menu, desc.alias, search.counterTakesLabel && !label.isEmpty() ? label : desc.label);
        if (!search.imageEntry.isEmpty())
            callEntry(search.imageEntry);
    }
    if (grid) {
        grid->refresh();
        grid->setFocus();
    }
}

void defineSearchEntry(const QString& name, const Search& (*search)())
{
    defineEntry(name, [search](const QVariantList& args) {
        run(search(), objectArg<kit::TXBrowse>(args, 0), objectArg<ui::TVMenu>(args, 1), args.value(2).toInt(),
            args.value(3).toString(), args.value(4).toString());
        return QVariant();
    });
}

} // namespace itemsearch
