// The form of every reference list (`AUFORM`, `EDFORM`, `CLFORM`, `MAFORM`,
// `UBFORM`, `IDFORM`, `SMFORM`, `CAFORM`, `AGFORM`, `CCFORM`): one dialog
// runner driven by the list's description and its form's field table.
//
// A new entry is told from the other lists of its table by the kind letter
// or, in the address book, by its role flags; the lists of one table
// (languages, disc media) write neither.
//
// A new entry is appended only once its form is accepted, in one commit with
// every field written: cancelling the form, or the program ending while it is
// open, leaves nothing behind in any kind's list. The name check runs again
// when the form is accepted, whichever way it is (the button, Enter on the
// default button), and so do the checks of the fields that cite other lists:
// a picker opened from the form may have renamed or deleted what a field
// shows.
#include "reference/refformfields.h"
#include "reference/refforms.h"
#include "reference/refshared.h"

#include "platform/dbf/date.h"
#include "platform/dbf/table.h"
#include "platform/kit/ansi.h"
#include "platform/kit/controls.h"
#include "platform/kit/dialog.h"
#include "platform/kit/get.h"
#include "platform/kit/picture.h"
#include "platform/kit/trim.h"
#include "reference/cascade.h"
#include "reference/namecheck.h"
#include "reference/position.h"
#include "shell/aget.h"
#include "shell/app.h"
#include "shell/common.h"
#include "ui/datepicker.h"
#include "ui/tautoget.h"
#include "ui/tdateget.h"

#include <QCoreApplication>
#include <QDate>
#include <QPointer>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace reference {

namespace {

QString formTitle(const RefList& list, CheckMode mode)
{
    switch (mode) {
    case CheckMode::Edit:
        return list.titleEdit;
    case CheckMode::Dup:
        return list.titleDup;
    default:
        return list.titleAdd;
    }
}

int fieldWidth(const dbf::Table& t, const QString& name)
{
    const int i = t.fieldIndex(name.toStdString());
    return i < 0 ? 0 : t.field(i).width;
}

bool isNumeric(FormFieldKind kind) { return kind == FormFieldKind::Number || kind == FormFieldKind::Usage; }

QDate toQDate(const dbf::Date& d) { return d.empty() ? QDate() : QDate(d.year, d.month, d.day); }

dbf::Date fromQDate(const QDate& d) { return d.isValid() ? dbf::makeDate(d.year(), d.month(), d.day()) : dbf::Date(); }

bool isMemoField(const dbf::Table& t, const QString& name)
{
    const int i = t.fieldIndex(name.toStdString());
    return i >= 0 && t.field(i).type == dbf::FieldType::memo;
}

// The value a field starts with: the current record's, or an empty one.
// Nothing, after reporting, when a memo's text cannot be read: the form
// would otherwise write the damaged memo over with what it showed.
std::optional<QVariant> startValue(const dbf::Table& t, const FormField& f, bool fromRecord)
{
    if (isNumeric(f.kind))
        return fromRecord ? t.number(f.field.toStdString()) : 0.0;
    if (f.kind == FormFieldKind::Date)
        return fromRecord ? toQDate(t.date(f.field.toStdString())) : QDate();
    if (!fromRecord)
        return f.kind == FormFieldKind::Memo ? QString() : QString(fieldWidth(t, f.field), u' ');
    QString text;
    if (isMemoField(t, f.field)) {
        // A memo field's record bytes point into the memo file; the text is
        // read from there.
        dbf::Result<std::string> memo = t.memo(f.field.toStdString());
        if (!memo.ok()) {
            reportFailure("memo", memo.status().withContext(f.field.toStdString()));
            return std::nullopt;
        }
        text = kit::fromAnsi(*memo);
    } else {
        text = kit::fromAnsi(t.text(f.field.toStdString()));
    }
    if (f.kind == FormFieldKind::Memo) {
        while (text.endsWith(u' '))
            text.chop(1);
    }
    return text;
}

dbf::Status writeFields(dbf::Table& t, const FormDescription& desc, const std::vector<QVariant>& values, bool name)
{
    for (size_t i = 0; i < desc.fields.size(); ++i) {
        const FormField& f = desc.fields[i];
        if (f.kind == FormFieldKind::Usage || (f.kind == FormFieldKind::Name && !name))
            continue;
        const std::string field = f.field.toStdString();
        dbf::Status s;
        if (f.kind == FormFieldKind::Number)
            s = t.putNumber(field, values[i].toDouble());
        else if (f.kind == FormFieldKind::Date)
            s = t.putDate(field, fromQDate(values[i].toDate()));
        else
            s = t.putText(field, kit::toAnsi(values[i].toString()));
        if (!s.ok())
            return s.withContext(field);
    }
    return {};
}

// What tells a new entry's list from the others of its table: the kind
// letter, or the address book's role flags. A duplicate keeps its source's
// flags (an owner who is a purchase centre too stays both); an added entry
// takes the list's own.
struct ListMarks {
    std::vector<std::pair<std::string, bool>> flags;
};

ListMarks marksFor(const RefList& list, const dbf::Table& t, bool fromRecord)
{
    ListMarks marks;
    for (const RoleFlag& flag : list.roleFlags) {
        const std::string field = flag.field.toStdString();
        marks.flags.emplace_back(field, fromRecord ? t.logical(field) : flag.value);
    }
    return marks;
}

dbf::Status writeMarks(dbf::Table& t, const RefList& list, const ListMarks& marks)
{
    if (!list.kindField.isEmpty()) {
        const dbf::Status s
            = t.putText(list.kindField.toStdString(), std::string(1, static_cast<char>(list.kind.toLatin1())));
        if (!s.ok())
            return s.withContext(list.kindField.toStdString());
    }
    for (const auto& [field, value] : marks.flags)
        if (const dbf::Status s = t.putLogical(field, value); !s.ok())
            return s.withContext(field);
    return {};
}

// One form while it is open: the entry it started from and a value per
// field of its description.
struct FormState {
    const RefList& list;
    const FormDescription& desc;
    dbf::Table& table;
    CheckMode mode;
    std::uint32_t startRecno = 0; // current when the form opened (0: none)
    std::uint32_t edited = 0; // the entry changed in mode "edt"
    ListMarks marks;
    std::vector<QVariant> values;
    size_t nameIndex = 0;
};

// The values the form starts with: the current entry's (changing or
// duplicating it) or empty ones, the name given for a new entry. Nothing,
// after reporting, when a memo cannot be read.
std::optional<FormState> loadForm(
    const RefList& list, const FormDescription& desc, dbf::Table& t, CheckMode mode, const FormContext& context)
{
    FormState state { list, desc, t, mode, 0, 0, {}, {}, 0 };
    state.startRecno = t.eof() ? 0 : t.recno();
    state.edited = mode == CheckMode::Edit ? state.startRecno : 0;
    state.marks = marksFor(list, t, mode == CheckMode::Dup);
    state.values.resize(desc.fields.size());
    for (size_t i = 0; i < desc.fields.size(); ++i) {
        const FormField& f = desc.fields[i];
        std::optional<QVariant> start = startValue(t, f, mode != CheckMode::Add);
        if (!start)
            return std::nullopt;
        state.values[i] = *start;
        if (f.kind == FormFieldKind::Usage && mode == CheckMode::Dup)
            state.values[i] = 0.0;
        if (f.kind == FormFieldKind::Name) {
            state.nameIndex = i;
            if (mode == CheckMode::Add && context.name && !context.name->isEmpty())
                state.values[i] = *context.name;
        }
    }
    return state;
}

// Makes the control of field `i` on the form, bound to its value. Returns
// the field whose check runs when it is left and again on acceptance, or
// nullptr for a field without one.
kit::TGet* buildField(kit::TDialog& dlg, FormState& state, size_t i)
{
    const FormField& f = state.desc.fields[i];
    QVariant* value = &state.values[i];
    const kit::Binding binding = kit::bind([value] { return *value; }, [value](const QVariant& v) { *value = v; });
    dbf::Table* t = &state.table;
    switch (f.kind) {
    case FormFieldKind::Name: {
        auto* get = new kit::TGet(f.id, &dlg, binding);
        get->setWidth(state.list.nameWidth);
        get->setValid([&list = state.list, t, mode = state.mode, edited = state.edited, value] {
            // The edited entry is current while its name is checked, so
            // the check tells it from another entry of the same name.
            if (mode == CheckMode::Edit)
                reportFailure("goTo", t->goTo(edited));
            QString name = value->toString();
            return CLAVE(list, name, formModeText(mode));
        });
        return get;
    }
    case FormFieldKind::Cited: {
        const RefList* cited = findRefList(f.citedAlias, citedKind(f, state.list.kind));
        TAGet::List names;
        if (cited && OAGET())
            names = OAGET()->list(cited->cacheKey);
        auto* get = new ui::TAutoGet(f.id, &dlg, binding, names);
        const int width = fieldWidth(*t, f.field);
        get->setWidth(width);
        QPointer<kit::TGet> target(get);
        auto* button = new kit::TButton(f.pickerId, &dlg, [cited, target] {
            if (!cited || !target)
                return;
            target->assign();
            QString name = target->varGet().toString();
            if (pick(*cited, name, target->widget()))
                target->setText(name);
            target->setFocus();
            QCoreApplication::processEvents();
        });
        button->setToolTip(f.pickerTip);
        if (!cited)
            return nullptr;
        get->setValid([cited, width](kit::TGet& field) {
            QString name = field.varGet().toString();
            const QString before = name;
            const bool ok = checkCited(*cited, name, width);
            if (ok && name != before)
                field.setText(name);
            return ok;
        });
        return get;
    }
    case FormFieldKind::Memo:
        new kit::TMultiGet(f.id, &dlg, binding);
        return nullptr;
    case FormFieldKind::Number:
        new kit::TGet(f.id, &dlg, binding, f.picture);
        return nullptr;
    case FormFieldKind::Date: {
        auto* get = new ui::TDateGet(f.id, &dlg, binding);
        QPointer<kit::TGet> target(get);
        auto* button = new kit::TButton(f.pickerId, &dlg, [target] {
            if (!target)
                return;
            target->assign();
            // The picker writes the chosen day into the field.
            ui::SELECFECHA(target->varGet().toDate(), target);
            target->refresh();
            target->setFocus();
        });
        button->setToolTip(f.pickerTip);
        return nullptr;
    }
    case FormFieldKind::Usage:
        (new kit::TSay(f.id, &dlg))->setText(kit::transform(value->toDouble(), u"@E 999,999"_s).trimmed());
        return nullptr;
    case FormFieldKind::Text: {
        auto* get = new kit::TGet(f.id, &dlg, binding);
        get->setWidth(fieldWidth(*t, f.field));
        if (f.linkId) {
            QPointer<kit::TGet> target(get);
            const bool mail = f.mail;
            auto* button = new kit::TButton(f.linkId, &dlg, [target, mail] {
                if (!target)
                    return;
                target->assign();
                const QString address = target->varGet().toString().trimmed();
                if (mail)
                    GOMAIL(address);
                else
                    GOWEB(address);
            });
            button->setToolTip(mail ? u"enviar e-mail"_s : u"visitar web"_s);
        }
        return nullptr;
    }
    }
    return nullptr;
}

// Writes an accepted form: the changed entry (its name last, carried into
// the citing items) or a new one appended. True when written; `current` is
// then the entry written.
bool saveForm(const FormState& state, std::uint32_t& current)
{
    dbf::Table& t = state.table;
    const QString name = state.values[state.nameIndex].toString();
    if (state.mode == CheckMode::Edit) {
        dbf::Status s = t.goTo(state.edited);
        if (s.ok())
            s = writeFields(t, state.desc, state.values, false);
        if (s.ok())
            s = t.commit();
        reportFailure("FORM", s);
        current = state.edited;
        // The name last: a rename carries it into the citing items,
        // journalled, under the wait message.
        return s.ok() && renameEntry(state.list, state.edited, name);
    }
    dbf::Status s = t.appendBlank();
    if (s.ok())
        s = writeMarks(t, state.list, state.marks);
    if (s.ok())
        s = writeFields(t, state.desc, state.values, true);
    if (s.ok())
        s = t.commit();
    reportFailure("FORM", s);
    if (s.ok())
        current = t.recno();
    return s.ok();
}

} // namespace

std::optional<bool> FORM(const RefList& list, const QString& modeName, const FormContext& context)
{
    const FormDescription* desc = formFor(list);
    const std::optional<CheckMode> parsed = checkMode(modeName);
    if (!desc || !parsed || *parsed == CheckMode::Aux)
        return std::nullopt;
    const CheckMode mode = *parsed;
    dbf::Table* t = listTable(list, u"FORM"_s);
    if (!t)
        return std::nullopt;
    if (mode != CheckMode::Add && noCurrentEntry(list, *t))
        return std::nullopt;

    const EditCount editing;
    std::optional<FormState> state = loadForm(list, *desc, *t, mode, context);
    if (!state)
        return std::nullopt;

    kit::TDialog dlg(desc->dialog, nullptr, formTitle(list, mode));
    if (!dlg.isValid())
        return std::nullopt;
    for (const KindLabel& label : desc->labels)
        (new kit::TSay(label.id, &dlg))->setText(kindLabel(label, list.kind));

    // The checks that run when a field is left and again on acceptance, in
    // the order of the form.
    std::vector<kit::TGet*> checked;
    kit::TGet* nameGet = nullptr;
    for (size_t i = 0; i < desc->fields.size(); ++i) {
        kit::TGet* get = buildField(dlg, *state, i);
        if (get)
            checked.push_back(get);
        if (desc->fields[i].kind == FormFieldKind::Name)
            nameGet = get;
    }

    auto* ok = new kit::TButton(1, &dlg, [&dlg] { dlg.accept(); });
    ok->setDefault(true);
    (new kit::TButton(2, &dlg))->setCancel(true);

    // Acceptance takes what every field shows and checks every name again,
    // whatever way it comes (a field not left by the user included).
    dlg.setValid([&dlg, &checked] {
        for (kit::TControl* control : kit::controlsOf(&dlg))
            if (auto* get = qobject_cast<kit::TGet*>(control))
                get->assign();
        for (kit::TGet* get : checked) {
            if (!get->runValid()) {
                get->setFocus();
                return false;
            }
        }
        return true;
    });

    const bool accepted = dlg.activate([nameGet] {
        if (nameGet)
            nameGet->setFocus();
    }) == QDialog::Accepted;

    std::uint32_t current = state->startRecno;
    bool done = false;
    if (accepted) {
        done = saveForm(*state, current);
        if (done && context.name)
            *context.name = kit::withoutPadding(state->values[state->nameIndex].toString());
        if (mode != CheckMode::Edit) // the rename has marked it already
            markListChanged(list);
    }
    reportFailure("goTo", t->goTo(current));
    refreshWindow(list, context);
    return done;
}

} // namespace reference
