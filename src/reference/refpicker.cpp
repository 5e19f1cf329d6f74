// The picker of every reference list (`AUTABAUX` ... `CCTABAUX`): a grid of
// the kind's names opened below the field that cites the list, with its own
// add, change, delete and search, handing back the chosen entry's name (and,
// for collections, its number of volumes).
#include "reference/refformfields.h"
#include "reference/refforms.h"
#include "reference/refshared.h"

#include "platform/dbf/table.h"
#include "platform/kit/controls.h"
#include "platform/kit/dialog.h"
#include "platform/kit/xbrowse.h"
#include "platform/kit/xbrowse_columns.h"
#include "reference/namecheck.h"
#include "reference/position.h"
#include "shell/brwconfig.h"
#include "shell/common.h"
#include "shell/entrypoints.h"
#include "shell/settings.h"
#include "ui/tablerows.h"

#include <QAbstractButton>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace reference {

namespace {

// Windows virtual-key codes the picker's grid answers.
constexpr int kVkEnter = 13;
constexpr int kVkEscape = 27;
constexpr int kVkInsert = 45;
constexpr int kVkDelete = 46;
constexpr int kVkA = 65;
constexpr int kVkZ = 90;

const QString kBrowse = u"Browse"_s;

// The search of the list, reached by name: the grid, no side menu, the letter
// typed (or none), the kind (for the lists that have one) and no counter
// label.
void search(const RefList& list, kit::TXBrowse* grid, const QVariant& letter)
{
    QVariantList args { QVariant::fromValue(static_cast<QObject*>(grid)),
        QVariant::fromValue(static_cast<QObject*>(nullptr)), letter };
    if (list.hasKind())
        args << QString(list.kind);
    args << QString();
    callEntry(list.prefix + u"BUSCAR"_s, args);
    if (grid) {
        grid->refresh();
        grid->setFocus();
    }
}

} // namespace

std::optional<Picked> TABAUX(const RefList& list, const QString& current, QWidget* callingField)
{
    const FormDescription* desc = formFor(list);
    dbf::Table* t = listTable(list, u"TABAUX"_s);
    if (!t)
        return std::nullopt;

    const int startOrder = t->orderNumber();
    reportFailure("selectOrder", t->selectOrder(list.nameTag.toStdString()));
    const QString state = GETINI(QString(), kBrowse, list.pickerPrefix + u"State"_s, QString());
    // The grid starts on the entry the field names, when the list holds it;
    // otherwise on the first entry.
    const std::vector<std::uint32_t> named = matchingEntries(list, current);
    reportFailure("goTo", named.empty() ? t->goTop() : t->goTo(named.front()));

    kit::TDialog dlg(u"DLG_TABLA_AUX"_s, nullptr, list.pickerTitle);
    if (!dlg.isValid()) {
        reportFailure("selectOrder", t->selectOrder(startOrder));
        return std::nullopt;
    }
    kit::TXBrowse* grid = kit::redefineBrowse(&dlg, 110);
    UT_BRWROWCONFIG(grid);
    kit::XbColumn name;
    name.header = desc ? desc->pickerHeader : u"Nombre"_s;
    name.field = list.nameField;
    name.width = kit::scaledColumnWidth(250, grid->font());
    grid->addColumn(name);
    grid->setHorizontalScrollBar(false);
    if (!state.isEmpty())
        grid->RestoreState(state);
    grid->setRowHeight(20);
    grid->setSource(std::make_shared<TableRowSource>(*t));

    const FormContext here { grid, nullptr, QString(), nullptr };
    auto add = [&list, here] { FORM(list, u"add"_s, here); };
    auto edit = [&list, here] { FORM(list, u"edt"_s, here); };
    auto remove = [&list, here] { BORRAR(list, here); };
    auto* first = new kit::TButton(410, &dlg, add);
    if (desc && first->button())
        first->button()->setText(desc->pickerNew);
    new kit::TButton(411, &dlg, edit);
    new kit::TButton(412, &dlg, remove);
    new kit::TButton(413, &dlg, [&list, grid] { search(list, grid, QVariant()); });
    auto* ok = new kit::TButton(1, &dlg, [&dlg] { dlg.accept(); });
    ok->setDefault(true);
    (new kit::TButton(2, &dlg))->setCancel(true);

    grid->setOnDoubleClick([&dlg] { dlg.accept(); });
    grid->setOnKey([&, grid](int vk) {
        if (vk == kVkInsert)
            add();
        else if (vk == kVkEnter)
            edit();
        else if (vk == kVkDelete)
            remove();
        else if (vk == kVkEscape)
            dlg.reject();
        else if (vk >= kVkA && vk <= kVkZ)
            search(list, grid, QString(QChar(vk)));
    });

    const int rc = showPickList(dlg, callingField, grid);

    std::optional<Picked> picked;
    if (rc == QDialog::Accepted && onEntryOfKind(list, *t)) {
        Picked p;
        p.name = fieldText(*t, list.nameField);
        if (desc && !desc->pickedNumber.isEmpty())
            p.volumes = static_cast<int>(t->number(desc->pickedNumber.toStdString()));
        picked = p;
    }
    SETINI(QString(), kBrowse, list.pickerPrefix + u"State"_s, grid->SaveState());
    grid->setSource(nullptr);
    // The record pointer stays on the entry last current in the picker.
    const std::uint32_t recno = t->eof() ? 0 : t->recno();
    reportFailure("selectOrder", t->selectOrder(startOrder));
    reportFailure("goTo", t->goTo(recno));
    return picked;
}

bool pick(const RefList& list, QString& name, QWidget* callingField, int* volumes)
{
    const std::optional<Picked> picked = TABAUX(list, name, callingField);
    if (!picked)
        return false;
    name = picked->name;
    if (volumes)
        *volumes = picked->volumes;
    return true;
}

bool checkCited(const RefList& list, QString& name, int width) { return CLAVE(list, name, u"aux"_s, width); }

} // namespace reference
