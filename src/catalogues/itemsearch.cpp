#include "catalogues/itemsearch.h"

#include "catalogues/catalogue.h"
#include "data/tags.h"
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
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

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

std::vector<Row> scan(dbf::Table& table, const QString& field, const FieldTest& test, const QStringList& columns)
{
    std::vector<Row> rows;
    const int tested = table.fieldIndex(field.toStdString());
    if (tested < 0)
        return rows;
    int shown[3] = { -1, -1, -1 };
    for (int i = 0; i < 3 && i < columns.size(); ++i)
        shown[i] = table.fieldIndex(columns[i].toStdString());
    const auto slice = [&](std::string_view record, int index) -> std::string_view {
        if (index < 0)
            return {};
        const dbf::Field& f = table.field(index);
        return record.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.width));
    };
    const std::uint32_t last = table.lastRec();
    const size_t length = table.record().size();
    std::string block;
    for (std::uint32_t first = 1; first <= last; first += kBlock) {
        const std::uint32_t count = std::min(kBlock, last - first + 1);
        block.resize(static_cast<size_t>(count) * length);
        if (!checkStatus("readRecords", table.readRecords(first, count, block.data())))
            break;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::string_view record(block.data() + static_cast<size_t>(i) * length, length);
            if (record[0] == dbf::kDeletedFlag || !test(slice(record, tested)))
                continue;
            rows.push_back({ kit::fromAnsi(dbf::trimRight(slice(record, shown[0]))),
                kit::fromAnsi(dbf::trimRight(slice(record, shown[1]))),
                kit::fromAnsi(dbf::trimRight(slice(record, shown[2]))), first + i });
        }
    }
    std::stable_sort(
        rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.first.toUpper() < b.first.toUpper(); });
    return rows;
}

bool showResults(const std::vector<Row>& rows, const ResultsColumns& columns, dbf::Table& table, const QString& tag,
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

    QList<QVariantList> data;
    for (const Row& r : rows)
        data.append(QVariantList { r.first, r.second, r.third, static_cast<qlonglong>(r.recno) });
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
    const auto source = grid->setArray(data);
    UT_BRWROWCONFIG(grid);
    grid->setRowHeight(20);
    ui::fitResultsColumns(grid);

    checkStatus("selectOrder", data::selectOrder(table, tag.toStdString()));
    const auto follow = [&] {
        const qint64 row = source->recordNumber();
        if (row >= 1 && row <= static_cast<qint64>(rows.size()))
            checkStatus("goTo", table.goTo(rows[static_cast<size_t>(row - 1)].recno));
    };
    const auto openForm = [&] {
        follow();
        if (edit)
            edit(grid);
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

std::vector<Row> wildSeek(const Search& search, int tab, const QString& text)
{
    dbf::Table* table = data::workAreas().find(search.area);
    const Tab* t = tabOf(search, tab);
    if (!table || !t)
        return {};
    QStringList columns = search.columns;
    if (t->firstColumn && !columns.isEmpty())
        columns[0] = QString::fromLatin1(t->firstColumn);
    std::vector<Row> rows = scan(*table, QString::fromLatin1(t->field), t->test(text), columns);
    if (search.completeRows)
        search.completeRows(*table, rows);
    return rows;
}

bool showFound(const Search& search, const std::vector<Row>& rows)
{
    dbf::Table* table = data::workAreas().find(search.area);
    if (!table)
        return false;
    return showResults(rows, search.results, *table, u"TITULO"_s, search.edit);
}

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
            std::vector<Row> rows;
            TApplication* app = OAPP();
            kit::MSGRUN(u"Realizando la búsqueda..."_s, app ? app->cVersion : QString(),
                [&] { rows = wildSeek(search, tab, *text); });
            if (rows.empty()) {
                MSGSTOP(search.notFound);
                (void)table->goTo(start);
            } else {
                showFound(search, rows);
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
