// The reference lists' form, picker, delete, name check and cascades as named
// entry points (the contract is in refforms.h), one set per list prefix; the
// kind comes with the call or, when the caller has none to give, from the
// table's current order (never for the address book's roles). The lists of a
// table of one list take no kind argument at all.
#include "reference/refformfields.h"
#include "reference/refforms.h"
#include "reference/refshared.h"

#include "datacmd/areas.h"
#include "platform/dbf/table.h"
#include "platform/kit/get.h"
#include "platform/kit/progress.h"
#include "platform/kit/xbrowse.h"
#include "reference/cascade.h"
#include "reference/namecheck.h"
#include "reference/position.h"
#include "shell/app.h"
#include "shell/entrypoints.h"
#include "ui/tvmenu.h"

#include <QLineEdit>
#include <QSet>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace reference {

namespace {

QObject* objectAt(const QVariantList& args, qsizetype i)
{
    return i < args.size() && args[i].typeId() == QMetaType::QObjectStar ? args[i].value<QObject*>() : nullptr;
}

bool isObjectAt(const QVariantList& args, qsizetype i)
{
    return i < args.size() && args[i].typeId() == QMetaType::QObjectStar;
}

QString textAt(const QVariantList& args, qsizetype i) { return i < args.size() ? args[i].toString() : QString(); }

// A kind letter given as the argument `i`: a text of one letter.
QChar kindAt(const QVariantList& args, qsizetype i)
{
    const QString text = textAt(args, i).trimmed();
    return text.size() == 1 && text[0].isLetter() ? text[0].toUpper() : QChar();
}

// The list of `prefix` and `kind`. A table of one list (languages, disc
// media) takes no kind: its list is the answer whatever is given. Without a
// kind, the list whose name tag is the table's current order (the open
// window's or picker's), else the first one; but the address book's owners
// and contacts are never guessed: they share one table and may share names,
// so a call without its role is refused rather than read as the other's.
const RefList* listOf(const QString& prefix, QChar kind)
{
    std::vector<const RefList*> lists;
    for (const RefList& l : refLists())
        if (l.prefix.compare(prefix, Qt::CaseInsensitive) == 0)
            lists.push_back(&l);
    if (lists.empty())
        return nullptr;
    if (!lists.front()->hasKind())
        return lists.front();
    if (!kind.isNull()) {
        for (const RefList* l : lists)
            if (l->kind.toUpper() == kind)
                return l;
        return nullptr;
    }
    if (lists.size() > 1 && !lists.front()->roleFlags.empty())
        return nullptr;
    for (const RefList* l : lists)
        if (dbf::Table* t = data::workAreas().find(l->alias.toStdString()))
            if (QString::fromStdString(t->orderName()).compare(l->nameTag.left(10), Qt::CaseInsensitive) == 0)
                return l;
    return lists.front();
}

// Whether the lists of `prefix` take a kind (or role) argument: every list
// but those of a table of one list.
bool takesKind(const QString& prefix)
{
    for (const RefList& r : refLists())
        if (r.prefix.compare(prefix, Qt::CaseInsensitive) == 0 && r.hasKind())
            return true;
    return false;
}

// Shows a picked or added value in the calling field: a kit edit field
// through its variable, a plain line edit as it is.
void showIn(QObject* field, const QVariant& value)
{
    auto* widget = qobject_cast<QWidget*>(field);
    if (!widget)
        return;
    if (auto* get = qobject_cast<kit::TGet*>(kit::controlOf(widget))) {
        get->varPut(value);
        get->refresh();
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(value.toString());
    }
}

QVariant optionalBool(std::optional<bool> value) { return value ? QVariant(*value) : QVariant(); }

// The wait message of a named cascade and its title: the list's own, else
// the common one, titled with the product name (an address-book rename with
// the version text).
QString waitText(const RefList& list, bool remove)
{
    const QString& own = remove ? list.deleteWaitText : list.renameWaitText;
    return own.isEmpty() ? u"Revisando ficheros relacionados. Espere un momento..."_s : own;
}

QString waitTitle(const RefList& list, bool remove)
{
    const TApplication* app = OAPP();
    if (!app)
        return QString();
    if (!remove && list.renameWaitTitledWithVersion && !app->cVersion.isEmpty())
        return app->cVersion;
    return app->cAppName;
}

// `..R` and `..DELR` by name: the cascade alone, journalled so that a crash
// half-way is finished at the next start, under the wait message.
bool cascadeByName(const RefList& list, const QString& oldName, const QString& newName, bool remove)
{
    const PendingCascade pending { list.alias, list.kind, remove, 0, oldName, remove ? QString() : newName };
    if (dbf::Status s = writeJournal(pending); !s.ok()) {
        reportFailure("writeJournal", s);
        return false;
    }
    dbf::Status failure;
    kit::MSGRUN(waitText(list, remove), waitTitle(list, remove), [&] {
        dbf::Result<std::uint64_t> done = applyCascade(list, oldName, newName, remove);
        if (!done.ok())
            failure = done.status();
    });
    reportFailure((list.prefix + (remove ? u"DELR"_s : u"R"_s)).toLatin1().constData(), failure);
    if (!failure.ok())
        return false;
    const dbf::Status cleared = clearJournal();
    reportFailure("clearJournal", cleared);
    markListChanged(list);
    return cleared.ok();
}

void defineFor(const QString& prefix)
{
    const FormDescription* desc = formFor(prefix);
    // The lists of a table of one list take no kind: each argument after
    // the place of the kind comes one place earlier.
    const bool kinded = takesKind(prefix);
    const qsizetype shift = kinded ? 0 : 1;

    defineEntry(prefix + u"FORM"_s, [prefix, kinded](const QVariantList& args) -> QVariant {
        FormContext context;
        context.grid = qobject_cast<kit::TXBrowse*>(objectAt(args, 0));
        const QString mode = textAt(args, 1);
        QChar kind;
        QString name;
        if (!kinded) { // grid, mode, menu, name, label
            context.menu = qobject_cast<ui::TVMenu*>(objectAt(args, 2));
            name = textAt(args, 3);
            context.label = textAt(args, 4);
            // The collection window passes grid, mode, menu and its counter
            // label: that label is no name to start a new entry with.
            if (const RefList* only = listOf(prefix, QChar());
                only && args.size() == 4 && name == only->label + u": "_s) {
                context.label = name;
                name.clear();
            }
        } else if (isObjectAt(args, 2)) { // the collection window's order: grid, mode, menu [, label]
            context.menu = qobject_cast<ui::TVMenu*>(objectAt(args, 2));
            context.label = textAt(args, 3);
        } else { // grid, mode, kind, menu, name, label
            kind = kindAt(args, 2);
            context.menu = qobject_cast<ui::TVMenu*>(objectAt(args, 3));
            name = textAt(args, 4);
            context.label = textAt(args, 5);
        }
        const RefList* list = listOf(prefix, kind);
        if (!list)
            return {};
        if (!name.isEmpty())
            context.name = &name;
        return optionalBool(FORM(*list, mode, context));
    });
    defineEntry(prefix + u"BORRAR"_s, [prefix, kinded](const QVariantList& args) -> QVariant {
        FormContext context;
        context.grid = qobject_cast<kit::TXBrowse*>(objectAt(args, 0));
        context.menu = qobject_cast<ui::TVMenu*>(objectAt(args, 1));
        const QChar kind = kinded ? kindAt(args, 2) : QChar();
        context.label = textAt(args, kinded && !kind.isNull() ? 3 : 2);
        if (const RefList* list = listOf(prefix, kind))
            BORRAR(*list, context);
        return {};
    });
    defineEntry(prefix + u"TABAUX"_s, [prefix, desc](const QVariantList& args) -> QVariant {
        const RefList* list = listOf(prefix, kindAt(args, 2));
        if (!list)
            return {};
        QObject* field = objectAt(args, 1);
        const std::optional<Picked> picked = TABAUX(*list, textAt(args, 0), qobject_cast<QWidget*>(field));
        if (!picked)
            return {};
        showIn(field, picked->name);
        if (desc && !desc->pickedNumber.isEmpty()) {
            showIn(objectAt(args, 4), picked->volumes);
            return QVariantList { picked->name, picked->volumes };
        }
        return picked->name;
    });
    defineEntry(prefix + u"CLAVE"_s, [prefix, shift](const QVariantList& args) -> QVariant {
        const RefList* list = listOf(prefix, kindAt(args, 3));
        if (!list)
            return false;
        QString name = textAt(args, 0);
        const QString before = name;
        const qsizetype widthAt = 4 - shift;
        const bool ok = CLAVE(*list, name, textAt(args, 2), args.size() > widthAt ? args[widthAt].toInt() : 0);
        if (ok && name != before)
            showIn(objectAt(args, 1), name);
        return ok;
    });
    // The cascades: (new, old[, kind]) and (name[, kind]), or with the kind
    // first: (kind, new, old) and (kind, name).
    const bool kindFirst = desc && desc->kindFirst;
    const qsizetype first = kindFirst ? 1 : 0;
    defineEntry(prefix + (desc ? desc->renameEntry : u"R"_s), [prefix, kindFirst, first](const QVariantList& args) {
        const RefList* list = listOf(prefix, kindAt(args, kindFirst ? 0 : 2));
        return QVariant(list ? cascadeByName(*list, textAt(args, first + 1), textAt(args, first), false) : false);
    });
    defineEntry(prefix + (desc ? desc->deleteEntry : u"DELR"_s), [prefix, kindFirst, first](const QVariantList& args) {
        const RefList* list = listOf(prefix, kindAt(args, kindFirst ? 0 : 1));
        return QVariant(list ? cascadeByName(*list, textAt(args, first), QString(), true) : false);
    });
}

} // namespace

void registerReferenceForms()
{
    QSet<QString> done;
    for (const RefList& l : refLists()) {
        if (!formFor(l) || done.contains(l.prefix))
            continue;
        done.insert(l.prefix);
        defineFor(l.prefix);
    }
    setAddNowForm([](const RefList& list, QString& name) {
        FormContext context;
        context.name = &name;
        return FORM(list, u"add"_s, context).value_or(false);
    });
}

} // namespace reference
