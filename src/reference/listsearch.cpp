// The search of a reference list, its scan and its results list.
#include "reference/listsearch.h"

#include "datacmd/areas.h"
#include "datacmd/records.h"
#include "platform/dbf/codepage.h"
#include "platform/dbf/table.h"
#include "platform/kit/ansi.h"
#include "platform/kit/controls.h"
#include "platform/kit/dialog.h"
#include "platform/kit/get.h"
#include "platform/kit/progress.h"
#include "platform/kit/trim.h"
#include "platform/kit/xbrowse.h"
#include "reference/position.h"
#include "shell/app.h"
#include "shell/brwconfig.h"
#include "shell/entrypoints.h"
#include "shell/guard.h"
#include "shell/msgbox.h"
#include "ui/resultcolumns.h"
#include "ui/tvmenu.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace reference {

namespace {

// The colours of a search field that starts with a typed letter: black on
// pale yellow (0x7FFFFF as the program writes colours, blue-green-red).
const QColor kTypedBackground(0xFF, 0xFF, 0x7F);

std::string_view trimRight(std::string_view s)
{
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

QVariant fieldValue(const dbf::Table& t, int index)
{
    const dbf::Field& f = t.field(index);
    if (f.type == dbf::FieldType::numeric || f.type == dbf::FieldType::floating)
        return t.number(index);
    if (f.type == dbf::FieldType::memo) {
        auto memo = t.memo(index);
        reportFailure("memo", memo.status());
        return memo.ok() ? QVariant(kit::fromAnsi(*memo).trimmed()) : QVariant(QString());
    }
    return kit::fromAnsi(trimRight(t.text(index)));
}

QString versionTitle()
{
    TApplication* app = OAPP();
    return app ? app->cVersion : QString();
}

void refreshAfter(const ListWindow& window, const QPointer<kit::TXBrowse>& grid, const QPointer<ui::TVMenu>& menu,
    const QString& label)
{
    if (menu)
        REFRESHCONT(menu.data(), window.list->alias, label.isEmpty() ? window.counterLabel() : label);
    if (grid) {
        grid->refresh();
        grid->setFocus();
    }
}

QObject* objectArg(const QVariantList& args, int i) { return i < args.size() ? args[i].value<QObject*>() : nullptr; }

// Whether the lists of `prefix` take a kind argument: all but those of a
// table of one list.
bool takesKind(const QString& prefix)
{
    for (const ListWindow& w : listWindows())
        if (w.list->prefix.compare(prefix, Qt::CaseInsensitive) == 0 && w.list->hasKind())
            return true;
    return false;
}

// The search that only positions: the first entry of the current order
// whose name begins with `wanted` becomes current; otherwise the alert, and
// the entry of the start stays current.
void seekName(const RefList& list, dbf::Table& t, const QString& wanted, std::uint32_t start)
{
    const std::string key = dbf::upper(trimRight(kit::toAnsi(wanted)));
    auto found = t.seek(key);
    reportFailure("seek", found.status());
    if (found.ok() && *found)
        return;
    MSGALERT(list.notFound);
    reportFailure("goTo", t.goTo(start));
}

} // namespace

FoundRows WILDSEEK(const ListWindow& window, const QString& text)
{
    FoundRows rows;
    const RefList& list = *window.list;
    dbf::Table* t = listTable(list);
    if (!t)
        return rows;
    KeepPosition keep(*t);
    if (dbf::Status s = t->selectOrder(list.nameTag.toStdString()); !s.ok()) {
        reportFailure("selectOrder", s);
        return rows;
    }
    const std::string wanted = dbf::upper(trimRight(kit::toAnsi(text)));
    const int name = t->fieldIndex(list.nameField.toStdString());
    std::vector<int> others;
    for (const QString& f : window.scanFields)
        others.push_back(t->fieldIndex(f.toStdString()));
    if (name < 0)
        return rows;
    dbf::Status s = t->goTop();
    // The name tag holds the kind's entries sorted by upper-cased name, so
    // the rows come out sorted as the results list shows them.
    while (s.ok() && !t->eof()) {
        const std::string_view stored = t->text(name);
        if (wanted.empty() || dbf::upper(stored).find(wanted) != std::string::npos) {
            QVariantList row { kit::fromAnsi(trimRight(stored)) };
            for (int f : others)
                row << (f >= 0 ? fieldValue(*t, f) : QVariant(QString()));
            row << static_cast<qint64>(t->recno());
            rows << row;
        }
        s = t->skip(1);
    }
    reportFailure("skip", s);
    return rows;
}

void BUSCAR(
    const ListWindow& window, kit::TXBrowse* gridArg, ui::TVMenu* menuArg, const QString& letter, const QString& label)
{
    const RefList& list = *window.list;
    dbf::Table* t = listTable(list);
    if (!t)
        return;
    const std::uint32_t start = t->eof() ? 0 : t->recno();
    if (emptyListGuard(list))
        return;
    const EditGuard editing;
    const QPointer<kit::TXBrowse> grid(gridArg);
    const QPointer<ui::TVMenu> menu(menuArg);

    const QString typed = letter.left(1).toUpper();
    QString text = (typed + QString(list.nameWidth, u' ')).left(std::max(list.nameWidth, 1));

    QCoreApplication::processEvents();
    bool accepted = false;
    {
        kit::TDialog dlg(u"DLG_BUSCAR"_s, nullptr, list.searchTitle);
        if (!dlg.isValid()) {
            refreshAfter(window, grid, menu, label);
            return;
        }
        new kit::TSay(20, &dlg, [prompt = list.searchPrompt] { return prompt; });
        new kit::TSay(21, &dlg, [label = window.searchLabel] { return label; });
        auto* get = new kit::TGet(101, &dlg, kit::bind(text));
        if (!typed.isEmpty()) {
            get->setColors(Qt::black, kTypedBackground);
            // The cursor goes after the typed letter whenever the field is entered.
            get->setOnGotFocus([](kit::TGet& g) { g.setCaretPos(1); });
        }
        QObject::connect(dlg.control<QPushButton>(1), &QPushButton::clicked, &dlg, [&dlg] { dlg.accept(); });
        QObject::connect(dlg.control<QPushButton>(2), &QPushButton::clicked, &dlg, [&dlg] { dlg.reject(); });
        accepted = dlg.activate([get] { get->setFocus(); }) == QDialog::Accepted;
        // What stands in the field is the search, whether or not it was left.
        if (accepted)
            text = get->text();
    }
    if (accepted && window.seekSearch) {
        if (dbf::Table* tt = listTable(list))
            seekName(list, *tt, kit::withoutPadding(text.toUpper()), start);
    } else if (accepted) {
        const QString wanted = kit::withoutPadding(text.toUpper());
        FoundRows rows;
        // An empty text finds nothing: containing nothing is no match.
        if (!wanted.isEmpty())
            kit::MSGRUN(u"Realizando la búsqueda..."_s, versionTitle(), [&] { rows = WILDSEEK(window, wanted); });
        if (rows.isEmpty()) {
            MSGSTOP(list.notFound);
            if (dbf::Table* tt = listTable(list))
                reportFailure("goTo", tt->goTo(start));
        } else {
            // Over the window, or over the picker the search was started from.
            QWidget* owner = grid ? grid->window() : nullptr;
            if (TApplication* app = OAPP(); !owner && app)
                owner = app->oDlg;
            ENCONTRADOS(window, rows, owner, grid);
        }
    }
    refreshAfter(window, grid, menu, label);
}

void ENCONTRADOS(const ListWindow& window, const FoundRows& rowsIn, QWidget* owner, kit::TXBrowse* followArg)
{
    const RefList& list = *window.list;
    dbf::Table* t = listTable(list);
    if (!t || rowsIn.isEmpty())
        return;
    const std::uint32_t start = t->eof() ? 0 : t->recno();
    const QPointer<kit::TXBrowse> follow(followArg);
    const int recnoField = static_cast<int>(rowsIn.first().size()); // 1-based field number of the record number

    kit::TDialog dlg(u"MA_ENCONTRADOS"_s, owner, u"Resultado de la búsqueda"_s);
    if (!dlg.isValid())
        return;
    kit::TXBrowse* grid = kit::redefineBrowse(&dlg, 100);
    for (int i = 0; i < window.resultHeaders.size() && i < recnoField - 1; ++i) {
        kit::XbColumn c;
        c.header = window.resultHeaders.at(i);
        c.width = kit::scaledColumnWidth(window.resultWidths.value(i, 160), grid->font());
        c.field = QString::number(i + 1);
        grid->addColumn(c);
    }
    auto source = grid->setArray(rowsIn);
    UT_BRWROWCONFIG(grid);
    grid->setRowHeight(20);
    ui::fitResultsColumns(grid);

    // The list's table stands on the selected row's entry.
    auto placeTable = [source, t, recnoField, follow] {
        const qint64 row = source->keyPosition();
        if (row < 1)
            return;
        const qint64 recno = source->rows().value(row - 1).value(recnoField - 1).toLongLong();
        if (recno > 0)
            reportFailure("goTo", t->goTo(static_cast<std::uint32_t>(recno)));
        if (follow)
            follow->refresh();
    };
    placeTable();
    grid->setOnChange(placeTable);

    // Editing the selected entry: the form refreshes the results grid, and
    // the row shows what the form wrote; the list's own grid behind the
    // results shows it too, in its new place.
    auto edit = [&window, &list, source, grid, t, recnoField, placeTable, follow] {
        placeTable();
        if (t->eof())
            return;
        QVariantList args { QVariant::fromValue(static_cast<QObject*>(grid)), u"edt"_s };
        if (list.hasKind())
            args << QString(list.kind);
        args << QVariant() << QVariant() << window.counterLabel();
        callEntry(list.prefix + u"FORM"_s, args);
        if (follow)
            follow->refresh();
        const qint64 row = source->keyPosition();
        if (row < 1 || t->eof())
            return;
        QVariantList values { kit::fromAnsi(trimRight(t->text(list.nameField.toStdString()))) };
        for (const QString& f : window.scanFields) {
            const int index = t->fieldIndex(f.toStdString());
            values << (index >= 0 ? fieldValue(*t, index) : QVariant(QString()));
        }
        for (int i = 0; i < values.size() && i < recnoField - 1; ++i)
            source->setValue(row, i, values.at(i));
        grid->refresh();
    };
    grid->setOnDoubleClick(edit);
    grid->setOnKey([edit, &dlg](int vk) {
        if (vk == 13)
            edit();
        else if (vk == 27)
            dlg.reject();
    });
    QObject::connect(dlg.control<QPushButton>(1), &QPushButton::clicked, &dlg, [&dlg] { dlg.accept(); });
    QObject::connect(dlg.control<QPushButton>(2), &QPushButton::clicked, &dlg, [&dlg] { dlg.reject(); });

    const int result = dlg.activate([grid] { grid->setFocus(); });
    if (result != QDialog::Accepted) {
        // Cancelled (also Esc and the close box): the entry of the start.
        reportFailure("goTo", t->goTo(start));
    }
    if (follow)
        follow->refresh();
}

void registerSearchEntries(const QString& prefix)
{
    // Without a kind every argument after its place comes one place earlier.
    const int k = takesKind(prefix) ? 1 : 0;
    defineEntry(prefix + u"BUSCAR"_s, [prefix, k](const QVariantList& args) {
        if (const ListWindow* w = findListWindow(prefix, k ? args.value(3).toString() : QString()))
            BUSCAR(*w, qobject_cast<kit::TXBrowse*>(objectArg(args, 0)), qobject_cast<ui::TVMenu*>(objectArg(args, 1)),
                args.value(2).toString(), args.value(3 + k).toString());
        return QVariant();
    });
    defineEntry(prefix + u"WILDSEEK"_s, [prefix, k](const QVariantList& args) {
        QVariantList out;
        if (const ListWindow* w = findListWindow(prefix, k ? args.value(0).toString() : QString()))
            for (const QVariantList& row : WILDSEEK(*w, args.value(k).toString()))
                out << QVariant(row);
        return QVariant(out);
    });
    defineEntry(prefix + u"ENCONTRADOS"_s, [prefix, k](const QVariantList& args) {
        if (const ListWindow* w = findListWindow(prefix, k ? args.value(2).toString() : QString())) {
            FoundRows rows;
            for (const QVariant& row : args.value(0).toList())
                rows << row.toList();
            ENCONTRADOS(*w, rows, qobject_cast<QWidget*>(objectArg(args, 1)));
        }
        return QVariant();
    });
}

} // namespace reference
