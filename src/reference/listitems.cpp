// The items list of a reference list's current entry.
#include "reference/listitems.h"

#include "data/tags.h"
#include "datacmd/areas.h"
#include "platform/dbf/codepage.h"
#include "platform/dbf/table.h"
#include "platform/kit/ansi.h"
#include "platform/kit/dialog.h"
#include "platform/kit/xbrowse.h"
#include "reference/position.h"
#include "shell/app.h"
#include "shell/brwconfig.h"
#include "shell/entrypoints.h"
#include "shell/guard.h"
#include "shell/settings.h"
#include "ui/resultcolumns.h"
#include "ui/tablerows.h"

#include <QPointer>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace reference {

namespace {

const QString kBrowse = u"Browse"_s;

} // namespace

std::string itemsKey(const QString& name, int width)
{
    std::string key = dbf::upper(kit::toAnsi(name));
    while (!key.empty() && key.back() == ' ')
        key.pop_back();
    if (width > 0) {
        if (static_cast<int>(key.size()) > width)
            key.resize(static_cast<size_t>(width));
        key.append(static_cast<size_t>(width) - key.size(), ' ');
    }
    return key;
}

bool scopeItems(const ListWindow& window, const QString& name)
{
    const ItemsList& items = window.items;
    dbf::Table* t = data::workAreas().find(items.alias.toStdString());
    if (!t)
        return false;
    const int field = t->fieldIndex(items.field.toStdString());
    const int width = field >= 0 ? static_cast<int>(t->field(field).width) : 0;
    const dbf::KeyValue key = dbf::KeyValue::ofText(itemsKey(name, width));
    dbf::Status s = data::selectOrder(*t, items.tag.toStdString());
    if (s.ok())
        s = t->setTopScope(key);
    if (s.ok())
        s = t->setBottomScope(key);
    if (s.ok())
        s = t->goTop();
    reportFailure("EJEMPLARES", s);
    return s.ok();
}

void EJEMPLARES(const ListWindow& window, kit::TXBrowse* gridArg)
{
    const RefList& list = *window.list;
    const ItemsList& items = window.items;
    const QPointer<kit::TXBrowse> windowGrid(gridArg);
    dbf::Table* entries = listTable(list);
    dbf::Table* t = data::workAreas().find(items.alias.toStdString());
    if (!entries || !t)
        return;
    if (emptyListGuard(list))
        return;
    const QString name = currentName(list);
    const EditGuard editing;
    const QString stateKey = items.settingsPrefix + u"State"_s;
    const QString state = GETINI(QString(), kBrowse, stateKey, QString());

    QWidget* owner = nullptr;
    if (TApplication* app = OAPP())
        owner = app->oDlg;
    {
        KeepPosition keep(*t);
        kit::TDialog dlg(u"MA_EJEMPLARES"_s, owner, items.caption + u' ' + name);
        kit::TXBrowse* grid = dlg.isValid() ? kit::redefineBrowse(&dlg, 100) : nullptr;
        if (grid && scopeItems(window, name)) {
            for (const GridColumn& g : items.columns) {
                kit::XbColumn c;
                c.header = g.header;
                c.field = g.field;
                c.width = kit::scaledColumnWidth(g.width, grid->font());
                grid->addColumn(c);
            }
            auto source = std::make_shared<TableRowSource>(*t);
            grid->setSource(source);
            UT_BRWROWCONFIG(grid);
            grid->setHorizontalScrollBar(false);
            if (!state.isEmpty())
                grid->RestoreState(state);
            grid->setRowHeight(20);
            // The list does not scroll sideways: every column must show whole.
            ui::fitColumnsToRoom(grid);
            const QString form = items.form;
            QPointer<kit::TXBrowse> list(grid);
            grid->setOnDoubleClick([form, list, t] {
                if (!list || t->eof())
                    return;
                callEntry(form, { QVariant::fromValue(static_cast<QObject*>(list.data())), u"edt"_s });
                if (list)
                    list->refresh();
            });
            // Enter in the list presses "&Aceptar", as in every other dialog.
            auto* ok = dlg.control<QPushButton>(1);
            ok->setDefault(true);
            QObject::connect(ok, &QPushButton::clicked, &dlg, [&dlg] { dlg.accept(); });
            dlg.activate([list] {
                if (list) {
                    list->refresh();
                    list->setFocus();
                }
            });
            SETINI(QString(), kBrowse, stateKey, grid->SaveState());
            grid->setSource(nullptr);
        }
        t->clearScopes();
    }
    if (windowGrid) {
        windowGrid->refresh();
        windowGrid->setFocus();
    }
}

void registerItemsEntries(const QString& prefix)
{
    defineEntry(prefix + u"EJEMPLARES"_s, [prefix](const QVariantList& args) {
        if (const ListWindow* w = findListWindow(prefix, args.value(1).toString()))
            EJEMPLARES(*w, qobject_cast<kit::TXBrowse*>(args.value(0).value<QObject*>()));
        return QVariant();
    });
}

} // namespace reference
