#include "datacmd/entries.h"

#include "datacmd/agetreader.h"
#include "datacmd/areas.h"
#include "datacmd/importprep.h"
#include "datacmd/open.h"
#include "datacmd/rebuild.h"
#include "datacmd/reindex.h"
#include "datacmd/renumber.h"
#include "datacmd/startrepair.h"
#include "platform/kit/mainwindow.h"
#include "shell/app.h"
#include "shell/common.h"
#include "shell/entrypoints.h"

namespace {

QString text(const QVariantList& args, int i) { return args.value(i).toString(); }

} // namespace

void registerDataLayer()
{
    TAGet::setReader(readCompletionList);

    defineEntry(QStringLiteral("DB_SETUP"), [](const QVariantList&) {
        DB_SETUP();
        return QVariant();
    });
    defineEntry(QStringLiteral("DB_OPEN"),
        [](const QVariantList& args) { return QVariant(DB_OPEN(text(args, 0), text(args, 1))); });
    defineEntry(QStringLiteral("DB_OPENNOINDEX"),
        [](const QVariantList& args) { return QVariant(DB_OPENNOINDEX(text(args, 0), text(args, 1))); });
    defineEntry(QStringLiteral("DB_OPENALL"), [](const QVariantList&) { return QVariant(DB_OPENALL()); });
    defineEntry(QStringLiteral("DBCLOSEALL"), [](const QVariantList&) {
        DBCLOSEALL();
        return QVariant();
    });
    defineEntry(QStringLiteral("DB_PACK"), [](const QVariantList&) {
        DB_PACK();
        return QVariant();
    });
    defineEntry(QStringLiteral("UT_ACTUALIZAR"), [](const QVariantList&) { return QVariant(UT_ACTUALIZAR()); });
    defineEntry(QStringLiteral("UT_INDEXAR"),
        [](const QVariantList& args) { return QVariant(UT_INDEXAR(args.value(0).toBool())); });

    registerImportPreparation();
    defineEntry(QStringLiteral("UT_REPARARINICIO"), [](const QVariantList&) { return QVariant(UT_REPARARINICIO()); });
    defineEntry(QStringLiteral("FINSESION"), [](const QVariantList&) {
        if (TApplication* app = OAPP())
            endSession(app->oWndMain);
        return QVariant();
    });

    defineEntry(QStringLiteral("UTREORDENARCODIGOS"), [](const QVariantList&) {
        UTREORDENARCODIGOS();
        return QVariant();
    });
    defineEntry(
        QStringLiteral("GOWEB"), [](const QVariantList& args) { return QVariant(GOWEB(args.value(0).toString())); });
    defineEntry(
        QStringLiteral("GOMAIL"), [](const QVariantList& args) { return QVariant(GOMAIL(args.value(0).toString())); });
}
