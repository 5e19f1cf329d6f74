// The start-up and a reference change that a crash cut short: the change is
// finished on the tables as they stand, before the structure upgrade and the
// re-index rewrite them; with a data file missing, after the rebuild. The
// start-up runs for real over a small folder; the upgrade, the re-index and
// the tip of the day are recorders.
#include "reference/cascade.h"
#include "reference_support.h"

#include "platform/kit/mainwindow.h"
#include "platform/kit/responder.h"
#include "qt_support.h"
#include "shell/aget.h"
#include "shell/app.h"
#include "shell/entrypoints.h"

#include <QFile>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(StartupOrder, APendingCascadeIsFinishedBeforeTheTablesAreRewritten)
{
    struct Case {
        const char* what;
        const char* storedVersion; // "7.4": a version change, so an upgrade and a re-index
        bool pending;
        bool fileMissing;
        QStringList calls;
        bool journalAtUpgrade; // whether the journal still waits when the upgrade starts
    };
    const Case cases[] = {
        { "version change with a change pending", "7.4", true, false,
            { u"REFPENDIENTE"_s, u"DB_OPENALL"_s, u"REFCASCADAS"_s, u"DBCLOSEALL"_s, u"UT_ACTUALIZAR"_s,
                u"UT_INDEXAR"_s, u"DB_OPENALL"_s, u"REFCASCADAS"_s, u"DBCLOSEALL"_s, u"TIPOFDAY"_s },
            false },
        { "version change, nothing pending", "7.4", false, false,
            { u"REFPENDIENTE"_s, u"UT_ACTUALIZAR"_s, u"UT_INDEXAR"_s, u"DB_OPENALL"_s, u"REFCASCADAS"_s,
                u"DBCLOSEALL"_s, u"TIPOFDAY"_s },
            false },
        { "same version with a change pending", "7.5", true, false,
            { u"REFPENDIENTE"_s, u"DB_OPENALL"_s, u"REFCASCADAS"_s, u"DBCLOSEALL"_s, u"DB_OPENALL"_s, u"REFCASCADAS"_s,
                u"DBCLOSEALL"_s, u"TIPOFDAY"_s },
            false },
        // Asked first so that the change the re-index finishes can be told,
        // and again after it to see whether it did (here a recorder, which
        // leaves the change to be finished after it).
        { "a file missing: the rebuild comes first", "7.5", true, true,
            { u"REFPENDIENTE"_s, u"UT_ACTUALIZAR"_s, u"UT_INDEXAR"_s, u"REFPENDIENTE"_s, u"DB_OPENALL"_s,
                u"REFCASCADAS"_s, u"DBCLOSEALL"_s, u"TIPOFDAY"_s },
            true },
    };
    // The start-up's own repair is another test's subject (it asks for a
    // pending change too); left defined by a test run before, it is taken
    // out here.
    undefineEntry(u"UT_REPARARINICIO"_s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reftest::DataFolder data;
        const std::uint32_t writer = reftest::add("AU", { { "AUCATEGOR", u"E"_s }, { "AUNOMBRE", u"Ana"_s } });
        const std::uint32_t book = reftest::add("LI", { { "LITITULO", u"Uno"_s }, { "LIAUTOR", u"Ana"_s } });
        if (c.pending) {
            ASSERT_TRUE(reference::writeJournal({ u"AU"_s, u'E', false, writer, u"Ana"_s, u"Ana Belén"_s }).ok());
        }
        DBCLOSEALL();
        const QString folder = QString::fromStdString(data.path().string()) + u'/';
        const QString hidden = folder + u"notas.cdx.aparte"_s;
        if (c.fileMissing) {
            ASSERT_TRUE(QFile::rename(folder + u"notas.cdx"_s, hidden));
        }

        testsupport::TempDir programDir;
        const QString program = QString::fromStdString(programDir.str()) + u'/';
        {
            QFile ini(program + u"kestrova.ini"_s);
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write(
                (u"[Config]\r\nVersion="_s + QString::fromLatin1(c.storedVersion) + u"\r\nDbf="_s + folder + u"\r\n"_s)
                    .toUtf8());
        }

        QStringList calls;
        bool journalAtUpgrade = false;
        auto record = [&](const QString& name, std::function<QVariant()> run) {
            defineEntry(name, [&calls, name, run](const QVariantList&) {
                calls << name;
                return run();
            });
        };
        record(u"UT_ACTUALIZAR"_s, [&] {
            journalAtUpgrade = std::filesystem::exists(reference::journalPath());
            if (c.fileMissing)
                QFile::rename(hidden, folder + u"notas.cdx"_s); // what the rebuild makes again
            return QVariant(true);
        });
        record(u"UT_INDEXAR"_s, [] { return QVariant(true); });
        record(u"TIPOFDAY"_s, [] { return QVariant(true); });
        record(u"DB_OPENALL"_s, [] { return QVariant(DB_OPENALL()); });
        record(u"DBCLOSEALL"_s, [] {
            DBCLOSEALL();
            return QVariant();
        });
        record(u"REFPENDIENTE"_s, [] { return QVariant(reference::cascadePending()); });
        record(u"REFCASCADAS"_s, [] { return QVariant(reference::finishPendingCascade()); });
        // As the program defines it, whatever an earlier test left.
        defineEntry(
            u"REFPENDIENTETEXTO"_s, [](const QVariantList&) { return QVariant(reference::pendingDescription()); });

        kit::ScriptedResponder boxes;
        TAGet cache;
        setOAGet(&cache);
        auto app = std::make_unique<TApplication>(program);
        setOApp(app.get());
        app->Show();
        ASSERT_TRUE(testsupport::waitUntil([&] { return app->oWndMain->firstDisplayDone(); }));
        app->oWndMain->setCloseCheck({});
        setOApp(nullptr);
        app.reset();
        setOAGet(nullptr);
        for (const QString& name : { u"UT_ACTUALIZAR"_s, u"UT_INDEXAR"_s, u"TIPOFDAY"_s, u"DB_OPENALL"_s,
                 u"DBCLOSEALL"_s, u"REFPENDIENTE"_s, u"REFCASCADAS"_s, u"REFPENDIENTETEXTO"_s })
            undefineEntry(name);

        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(journalAtUpgrade, c.journalAtUpgrade);
        EXPECT_FALSE(std::filesystem::exists(reference::journalPath()));
        data.open();
        EXPECT_EQ(reftest::read("LI", book, "LIAUTOR"), c.pending ? u"Ana Belén"_s : u"Ana"_s);
        EXPECT_EQ(reftest::read("AU", writer, "AUNOMBRE"), c.pending ? u"Ana Belén"_s : u"Ana"_s);
    }
}

} // namespace
