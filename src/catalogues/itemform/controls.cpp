#include "catalogues/itemform/controls.h"

#include "datacmd/records.h"
#include "platform/kit/get.h"
#include "platform/kit/trim.h"
#include "reference/namecheck.h"
#include "reference/reflists.h"
#include "shell/app.h"
#include "shell/common.h"
#include "shell/entrypoints.h"
#include "shell/msgbox.h"
#include "ui/datepicker.h"
#include "ui/tautoget.h"
#include "ui/tdateget.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;
namespace itemform {

kit::TGet* makeCodeField(QWidget* dlg, int fieldId, int buttonId, RecordCopy& copy, const QString& field,
    const QString& alias, const QString& counter, std::function<bool(QString& code, kit::TGet& g)> check,
    std::function<bool()> when, std::function<void()> passed)
{
    auto* code = new kit::TGet(fieldId, dlg, copy.binding(field));
    if (when)
        code->setWhen(when);
    code->setValid([check = std::move(check), passed = std::move(passed)](kit::TGet& g) {
        QString text = g.varGet().toString();
        if (!check(text, g))
            return false;
        if (text != g.varGet().toString()) {
            g.varPut(text);
            g.refresh();
        }
        if (passed)
            passed();
        return true;
    });
    auto* next = new kit::TButton(buttonId, dlg, [&copy, code, field, alias, counter] {
        QString text = copy.value(field).toString();
        GETNEWCOD(true, alias, counter, text);
        copy.set(field, text);
        code->refresh();
        code->setFocus();
    });
    next->setToolTip(u"generar código autonumérico"_s);
    // The button is what a user reaches for when the code he typed is
    // refused: leaving the field for it runs no check, and the next code
    // takes the place of the refused one.
    next->setSkipsChecks(true);
    if (when)
        next->setWhen(std::move(when));
    return code;
}

void makeLoanPage(QWidget* page, RecordCopy& copy, const LoanFields& loan, const CitedField& borrowerField,
    const QString& question, kit::TBitmap* bitmap, QWidget* dlg)
{
    ui::TAutoGet* borrower = makeCitedField(page, 100, 103, copy, borrowerField, u"selecc. prestatario"_s).get;
    kit::TGet* date = makeDateField(page, 102, 104, copy, loan.date);
    // The indicator and the give back button follow the loan as it is
    // typed, picked or given back, whether or not the field has been left
    // (a refused borrower keeps the focus, and his name): a borrower or a
    // loan date makes the item lent.
    const auto lentAsTyped = [borrower, date] {
        const bool named = borrower && borrower->edit() && !borrower->edit()->text().trimmed().isEmpty();
        const bool dated = date && date->edit()
            && std::any_of(
                date->edit()->text().cbegin(), date->edit()->text().cend(), [](QChar c) { return c.isDigit(); });
        return named || dated;
    };
    auto* giveBack = new kit::TButton(101, page);
    giveBack->setWhen(lentAsTyped);
    // It acts on the loan fields themselves: leaving one for it (even with
    // a borrower the list refused) runs no check.
    giveBack->setSkipsChecks(true);
    const auto follow = [lentAsTyped, bitmap, giveBack] {
        const bool lent = lentAsTyped();
        bitmap->setBitmap(lent ? u"16_PRES_ON"_s : u"16_PRES_OFF"_s);
        giveBack->evalWhen();
    };
    for (kit::TGet* field : { static_cast<kit::TGet*>(borrower), date })
        if (field && field->edit())
            QObject::connect(field->edit(), &QLineEdit::textChanged, bitmap, follow);
    giveBack->setAction([&copy, loan, borrower, date, question, bitmap, dlg] {
        if (MSGYESNO(question)) {
            copy.set(loan.borrower, QString());
            copy.set(loan.date, QDate());
            if (borrower)
                borrower->refresh();
            if (date)
                date->refresh();
            bitmap->setBitmap(u"16_PRES_OFF"_s);
            kit::evalWhens(dlg);
        }
        if (borrower)
            borrower->setFocus();
    });
}

void makePurchasePage(QWidget* page, RecordCopy& copy, const CitedField& supplier, const QString& dateField,
    const QString& priceField, const QString& pricePicture)
{
    makeCitedField(page, 100, 103, copy, supplier, u"selecc. centro de compra"_s);
    makeDateField(page, 101, 104, copy, dateField);
    new kit::TGet(102, page, copy.binding(priceField), pricePicture);
}

void makeCollectionPage(
    QWidget* page, RecordCopy& copy, const CitedField& collection, const QString& sizeField, const QString& numberField)
{
    auto* size = new kit::TGet(101, page, copy.binding(sizeField), u"@E 999,999"_s);
    makeCitedField(
        page, 100, 103, copy, collection, u"selecc. colección"_s, [&copy, size, sizeField](const QVariant& answer) {
            if (answer.typeId() != QMetaType::QVariantList || answer.toList().size() < 2)
                return;
            copy.set(sizeField, answer.toList()[1].toDouble());
            size->refresh();
        });
    new kit::TGet(102, page, copy.binding(numberField), u"@E 999,999"_s);
}

void makeAcceptButtons(QDialog* dlg, kit::TFolder* folder, std::function<bool()> save)
{
    auto* ok = new kit::TButton(1, dlg, [dlg, folder, save = std::move(save)] {
        const QList<kit::TControl*> controls = kit::controlsOf(dlg);
        if (!CHECKGETS(controls, folder) || !recheckCitedFields(controls, folder))
            return;
        if (save && !save())
            return;
        dlg->accept();
    });
    ok->setDefault(true);
    auto* cancel = new kit::TButton(2, dlg);
    cancel->setCancel(true);
}

bool checkCited(const CitedField& cited, QString& name, int width)
{
    if (kit::withoutPadding(name).isEmpty())
        return true;
    const reference::RefList* list = listOf(cited);
    if (!list)
        return true;
    return reference::CLAVE(*list, name, u"aux"_s, width);
}

bool recheckCitedFields(const QList<kit::TControl*>& controls, kit::TFolder* folder)
{
    return recheckFields(controls, folder, [](kit::TGet& get) { return qobject_cast<ui::TAutoGet*>(&get) != nullptr; });
}

namespace {

// What a form runs when one of its pickers returns (onPickerReturn): kept
// by the dialog while it lives. Every open form's hooks run after any
// picker, whichever form opened it: a picker opened from a form over
// another may rename or delete an entry the form beneath cites.
class PickerReturn : public QObject {
public:
    PickerReturn(QDialog* dlg, std::function<void()> action)
        : QObject(dlg)
        , action_(std::move(action))
    {
        all().push_back(this);
    }
    ~PickerReturn() override { std::erase(all(), this); }
    PickerReturn(const PickerReturn&) = delete;
    PickerReturn& operator=(const PickerReturn&) = delete;

    // Runs every hook alive, the oldest form's first.
    static void runAll()
    {
        std::vector<QPointer<PickerReturn>> hooks(all().begin(), all().end());
        for (const QPointer<PickerReturn>& hook : hooks)
            if (hook && hook->action_)
                hook->action_();
    }

private:
    static std::vector<PickerReturn*>& all()
    {
        static std::vector<PickerReturn*> hooks;
        return hooks;
    }

    std::function<void()> action_;
};

// The fields of every open form that name records of a list (the cited
// fields, and those registered with followRenamesIn), each with its width
// and where its names are found: a rename made in any picker reaches those
// that still name the old record.
struct WatchedField {
    QPointer<kit::TGet> get;
    int width = 0;
    NamedRecords records;
};

std::vector<WatchedField>& watchedFields()
{
    static std::vector<WatchedField> fields;
    return fields;
}

void watchCitedField(kit::TGet* get, const CitedField& cited, int width)
{
    followRenamesIn(get, width,
        { [cited, width](const QString& name) {
             const reference::RefList* list = listOf(cited);
             return list ? reference::matchingEntries(*list, name, width) : std::vector<std::uint32_t>();
         },
            [cited](std::uint32_t recno) {
                const reference::RefList* list = listOf(cited);
                return list ? liveEntryName(*list, recno) : QString();
            } });
}

// What one watched field named as a picker opened: its text and the
// records that text matched, with their names then.
struct NamedBefore {
    QPointer<kit::TGet> get;
    int width = 0;
    NamedRecords records;
    QString text;
    std::vector<std::pair<std::uint32_t, QString>> entries;
};

std::vector<NamedBefore> namesBeforePicker()
{
    std::vector<NamedBefore> before;
    for (const WatchedField& w : watchedFields()) {
        if (w.get.isNull() || !w.records.matching || !w.records.nameAt)
            continue;
        const QString text = w.get->varGet().toString();
        if (kit::withoutPadding(text).isEmpty())
            continue;
        NamedBefore named { w.get, w.width, w.records, text, {} };
        for (const std::uint32_t recno : w.records.matching(text))
            named.entries.emplace_back(recno, w.records.nameAt(recno));
        if (!named.entries.empty())
            before.push_back(std::move(named));
    }
    return before;
}

// A field that still names what it named before the picker opened (the
// user and the picker left it alone, or it holds that very name) takes the
// new name of an entry the picker renamed, cut to the field's width as the
// rename's cascade writes it into the stored items. A deleted entry leaves
// the field as it is: its name check then says the list lacks it.
void followRenames(const std::vector<NamedBefore>& before)
{
    for (const NamedBefore& named : before) {
        if (named.get.isNull())
            continue;
        const std::string key = reference::matchKey(named.text, named.width);
        if (reference::matchKey(named.get->varGet().toString(), named.width) != key)
            continue;
        for (const auto& [recno, oldName] : named.entries) {
            const QString now = named.records.nameAt(recno);
            if (now.isEmpty() || reference::matchKey(oldName, named.width) != key
                || reference::matchKey(now, named.width) == key)
                continue;
            named.get->varPut(now.leftJustified(named.width, u' ').left(named.width));
            named.get->refresh();
            break;
        }
    }
}

// Leaving a cited field runs the list's name check; a name added on the spot
// comes back into the field. The name the field held when the form opened
// passes as it is: old data may cite a name its list lacks (the re-index
// adds it), and that name is the user's to correct when he edits it, not a
// reason to hold him in the field or refuse "&Aceptar".
void setCitedValid(kit::TGet* get, const CitedField& cited, int width, const QString& opened)
{
    get->setValid([cited, width, opened](kit::TGet& g) {
        QString name = g.varGet().toString();
        if (kit::withoutPadding(name) == opened)
            return true;
        if (!checkCited(cited, name, width))
            return false;
        if (name != g.varGet().toString()) {
            g.varPut(name.leftJustified(width, u' ').left(width));
            g.refresh();
        }
        return true;
    });
}

// The "..." button of a cited field: the list's picker.
void setPickerAction(kit::TButton* button, kit::TGet* get, const CitedField& cited, int width,
    std::function<void(const QVariant&)> picked)
{
    button->setAction([cited, width, get, picked = std::move(picked)] {
        const reference::RefList* l = listOf(cited);
        if (!l)
            return;
        // The picker's entry: (name, calling field[, kind]); a list of one
        // kind per table takes no kind. It answers the picked name, a
        // collection's [name, volumes], or null when cancelled.
        QVariantList args { get->varGet().toString(), QVariant::fromValue(static_cast<QObject*>(get->widget())) };
        if (!cited.kind.isNull())
            args.append(QString(cited.kind));
        const std::vector<NamedBefore> before = namesBeforePicker();
        const QVariant answer = callEntry(l->prefix + u"TABAUX"_s, args);
        QString name;
        if (answer.typeId() == QMetaType::QVariantList)
            name = answer.toList().value(0).toString();
        else if (!answer.isNull())
            name = answer.toString();
        // A picked name is checked like a typed one before it is written.
        if (!answer.isNull() && checkCited(cited, name, width)) {
            get->varPut(name.leftJustified(width, u' ').left(width));
            get->refresh();
            if (picked)
                picked(answer);
        }
        followRenames(before);
        PickerReturn::runAll();
        get->setFocus();
        QCoreApplication::processEvents();
    });
}

} // namespace

CitedControls makeCitedField(QWidget* page, int fieldId, int buttonId, RecordCopy& copy, const CitedField& cited,
    const QString& tooltip, std::function<void(const QVariant&)> picked)
{
    CitedControls out;
    const reference::RefList* list = listOf(cited);
    TAGet::List items;
    if (list && OAGET())
        items = OAGET()->list(list->cacheKey);
    const int width = copy.width(cited.field);
    out.get = new ui::TAutoGet(fieldId, page, copy.binding(cited.field), items);
    setCitedValid(out.get, cited, width, copy.text(cited.field));
    watchCitedField(out.get, cited, width);
    out.button = new kit::TButton(buttonId, page);
    out.button->setToolTip(tooltip);
    setPickerAction(out.button, out.get, cited, width, std::move(picked));
    return out;
}

kit::TGet* makePlainCitedField(
    QWidget* page, int fieldId, int buttonId, RecordCopy& copy, const CitedField& cited, const QString& tooltip)
{
    const int width = copy.width(cited.field);
    auto* get = new kit::TGet(fieldId, page, copy.binding(cited.field));
    setCitedValid(get, cited, width, copy.text(cited.field));
    watchCitedField(get, cited, width);
    auto* button = new kit::TButton(buttonId, page);
    button->setToolTip(tooltip);
    setPickerAction(button, get, cited, width, {});
    return get;
}

void onPickerReturn(QDialog* dlg, std::function<void()> action)
{
    if (dlg)
        new PickerReturn(dlg, std::move(action));
}

void followRenamesIn(kit::TGet* get, int width, NamedRecords records)
{
    if (!get)
        return;
    std::vector<WatchedField>& fields = watchedFields();
    std::erase_if(fields, [](const WatchedField& w) { return w.get.isNull(); });
    fields.push_back({ get, width, std::move(records) });
}

QVariant runPicker(const std::function<QVariant()>& pick)
{
    const std::vector<NamedBefore> before = namesBeforePicker();
    const QVariant answer = pick ? pick() : QVariant();
    followRenames(before);
    PickerReturn::runAll();
    return answer;
}

kit::TGet* makeDateField(QWidget* page, int fieldId, int buttonId, RecordCopy& copy, const QString& field)
{
    auto* get = new ui::TDateGet(fieldId, page, copy.binding(field));
    auto* button = new kit::TButton(buttonId, page);
    button->setToolTip(u"selecc. fecha"_s);
    button->setAction([get] {
        const std::optional<QDate> chosen = ui::SELECFECHA(get->varGet().toDate(), get);
        if (chosen)
            get->varPut(*chosen), get->refresh();
        get->setFocus();
    });
    return get;
}

} // namespace itemform
