#include "data/entries.h"

#include "shell/common.h"
#include "shell/entrypoints.h"

void registerDataLayer()
{
    defineEntry(QStringLiteral("GOWEB"), [](const QVariantList& args) {
        return QVariant(GOWEB(args.value(0).toString()));
    });
    defineEntry(QStringLiteral("GOMAIL"), [](const QVariantList& args) {
        return QVariant(GOMAIL(args.value(0).toString()));
    });
    defineEntry(QStringLiteral("GETFREESYSTEMRESOURCES"), [](const QVariantList& args) {
        return QVariant(GETFREESYSTEMRESOURCES(args.value(0).toInt()));
    });
}
