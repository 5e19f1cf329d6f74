#include "shell/entrypoints.h"

#include "platform/kit/errorlog.h"

#include <QHash>

namespace {

QHash<QString, EntryFunction>& entries()
{
    static QHash<QString, EntryFunction> table;
    return table;
}

UndefinedEntryHandler& undefinedHandler()
{
    static UndefinedEntryHandler handler;
    return handler;
}

void reportUndefined(const QString& name)
{
    if (const UndefinedEntryHandler& handler = undefinedHandler())
        handler(name);
}

} // namespace

void reportUndefinedEntries()
{
    setUndefinedEntryHandler([](const QString& name) {
        kit::reportUnexpected(QStringLiteral("callEntry"), QStringLiteral("Nadie define la orden \"%1\".").arg(name));
    });
}

UndefinedEntryHandler setUndefinedEntryHandler(UndefinedEntryHandler handler)
{
    UndefinedEntryHandler previous = std::move(undefinedHandler());
    undefinedHandler() = std::move(handler);
    return previous;
}

void defineEntry(const QString& name, EntryFunction function) { entries().insert(name.toUpper(), std::move(function)); }

void undefineEntry(const QString& name) { entries().remove(name.toUpper()); }

bool hasEntry(const QString& name) { return entries().contains(name.toUpper()); }

QVariant callEntry(const QString& name, const QVariantList& args, const QVariant& fallback)
{
    const auto it = entries().constFind(name.toUpper());
    if (it == entries().constEnd() || !*it) {
        reportUndefined(name);
        return fallback;
    }
    // Copy: the entry may redefine itself (or others) while it runs.
    const EntryFunction f = *it;
    return f(args);
}
