// The reference lists' form, picker, delete, name check and cascades as named
// entry points (the contract is in refforms.h), one set per list prefix; the
// kind comes with the call or, when the caller has none to give, from the
// table's current order.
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

// The list of `prefix` and `kind`; without a kind, the one whose name tag is
// the table's current order (the open window's or picker's), else the first.
const RefList* listOf(const QString& prefix, QChar kind)
{
    const RefList* first = nullptr;
    const RefList* ordered = nullptr;
    for (const RefList& l : refLists()) {
        if (l.prefix.compare(prefix, Qt::CaseInsensitive) != 0)
            continue;
        if (!kind.isNull())
            if (l.kind.toUpper() == kind)
                return &l;
        if (!first)
            first = &l;
        if (!ordered && kind.isNull()) {
            if (dbf::Table* t = data::workAreas().find(l.alias.toStdString()))
                if (QString::fromStdString(t->orderName()).compare(l.nameTag.left(10), Qt::CaseInsensitive) == 0)
                    ordered = &l;
        }
    }
    if (!kind.isNull())
        return nullptr;
    return ordered ? ordered : first;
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
    kit::MSGRUN(u"Revisando ficheros relacionados. Espere un momento..."_s, OAPP() ? OAPP()->cAppName : QString(), [&] {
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
    defineEntry(prefix + u"FORM"_s, [prefix](const QVariantList& args) -> QVariant {
        FormContext context;
        context.grid = qobject_cast<kit::TXBrowse*>(objectAt(args, 0));
        const QString mode = textAt(args, 1);
        QChar kind;
        QString name;
        if (isObjectAt(args, 2)) { // the collection window's order: grid, mode, menu [, label]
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
    defineEntry(prefix + u"BORRAR"_s, [prefix](const QVariantList& args) -> QVariant {
        FormContext context;
        context.grid = qobject_cast<kit::TXBrowse*>(objectAt(args, 0));
        context.menu = qobject_cast<ui::TVMenu*>(objectAt(args, 1));
        QChar kind = kindAt(args, 2);
        context.label = textAt(args, kind.isNull() ? 2 : 3);
        if (const RefList* list = listOf(prefix, kind))
            BORRAR(*list, context);
        return {};
    });
    defineEntry(prefix + u"TABAUX"_s, [prefix](const QVariantList& args) -> QVariant {
        const RefList* list = listOf(prefix, kindAt(args, 2));
        if (!list)
            return {};
        QObject* field = objectAt(args, 1);
        const std::optional<Picked> picked = TABAUX(*list, textAt(args, 0), qobject_cast<QWidget*>(field));
        if (!picked)
            return {};
        showIn(field, picked->name);
        const FormDescription* desc = formFor(list->alias);
        if (desc && !desc->pickedNumber.isEmpty()) {
            showIn(objectAt(args, 4), picked->volumes);
            return QVariantList { picked->name, picked->volumes };
        }
        return picked->name;
    });
    defineEntry(prefix + u"CLAVE"_s, [prefix](const QVariantList& args) -> QVariant {
        const RefList* list = listOf(prefix, kindAt(args, 3));
        if (!list)
            return false;
        QString name = textAt(args, 0);
        const QString before = name;
        const bool ok = CLAVE(*list, name, textAt(args, 2), args.size() > 4 ? args[4].toInt() : 0);
        if (ok && name != before)
            showIn(objectAt(args, 1), name);
        return ok;
    });
    defineEntry(prefix + u"R"_s, [prefix](const QVariantList& args) -> QVariant {
        const RefList* list = listOf(prefix, kindAt(args, 2));
        return list ? cascadeByName(*list, textAt(args, 1), textAt(args, 0), false) : false;
    });
    defineEntry(prefix + u"DELR"_s, [prefix](const QVariantList& args) -> QVariant {
        const RefList* list = listOf(prefix, kindAt(args, 1));
        return list ? cascadeByName(*list, textAt(args, 0), QString(), true) : false;
    });
}

} // namespace

void registerReferenceForms()
{
    QSet<QString> done;
    for (const RefList& l : refLists()) {
        if (!formFor(l.alias) || done.contains(l.prefix))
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
