#include "shell/entrypoints.h"

#include <QHash>

namespace {

QHash<QString, EntryFunction>& entries()
{
    static QHash<QString, EntryFunction> table;
    return table;
}

} // namespace

void defineEntry(const QString& name, EntryFunction function) { entries().insert(name.toUpper(), std::move(function)); }

void undefineEntry(const QString& name) { entries().remove(name.toUpper()); }

bool hasEntry(const QString& name) { return entries().contains(name.toUpper()); }

QVariant callEntry(const QString& name, const QVariantList& args, const QVariant& fallback)
{
    const auto it = entries().constFind(name.toUpper());
    if (it == entries().constEnd() || !*it)
        return fallback;
    // Copy: the entry may redefine itself (or others) while it runs.
    const EntryFunction f = *it;
    return f(args);
}
