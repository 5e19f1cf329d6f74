// The start-up with the real data layer: a first start in an empty program
// folder creates every table and index (and says the version changed, then
// that the indexes were made), opens all tables, loads the completion lists
// and stores the version; the next start finds everything in place, says
// nothing and loads the names the tables hold.
#include "datacmd_support.h"

#include "datacmd/areas.h"
#include "datacmd/entries.h"
#include "datacmd/open.h"
#include "platform/kit/ini.h"
#include "platform/kit/mainwindow.h"
#include "platform/kit/responder.h"
#include "qt_support.h"
#include "shell/aget.h"
#include "shell/app.h"
#include "shell/entrypoints.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <memory>

using namespace datatest;
using namespace Qt::Literals::StringLiterals;
namespace fs = std::filesystem;

namespace {

// Runs the program's start-up up to its first display, then lets it go.
void startOnce(const QString& folder, TAGet& cache)
{
    setOAGet(&cache);
    {
        TApplication app(folder);
        setOApp(&app);
        app.Show();
        ASSERT_TRUE(testsupport::waitUntil([&] { return app.oWndMain->firstDisplayDone(); }, 30000));
        app.oWndMain->setCloseCheck({});
        setOApp(nullptr);
    }
    setOAGet(nullptr);
}

} // namespace

TEST(DataStartup, FirstStartMakesTheTablesAndTheNextOneLoadsTheirNames)
{
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.str()) + u'/';
    const fs::path data = dir / "datos";
    kit::ScriptedResponder boxes;
    registerDataLayer();
    // The re-index ends with the integrity pass, wired in by the reference
    // lists and tested with them; here it runs to its end.
    struct PassStandIn {
        PassStandIn()
        {
            defineEntry(u"UT_INTEGRIDAD"_s, [](const QVariantList&) { return QVariant(true); });
        }
        ~PassStandIn() { undefineEntry(u"UT_INTEGRIDAD"_s); }
    } pass;
    DB_SETUP();

    TAGet first;
    startOnce(folder, first);
    EXPECT_EQ(boxes.texts(),
        (QStringList { u"Se ha detectado un cambio de versión.\r\nA continuación se actualizarán "
                       u"los ficheros de la aplicación."_s,
            u"La regeneración de índices se realizó correctamente."_s }));
    size_t dbf = 0, cdx = 0, fpt = 0;
    for (const std::string& name : filesIn(data)) {
        dbf += name.ends_with(".dbf");
        cdx += name.ends_with(".cdx");
        fpt += name.ends_with(".fpt");
    }
    EXPECT_EQ(dbf, 18u);
    EXPECT_EQ(cdx, 17u);
    EXPECT_EQ(fpt, 6u);
    EXPECT_EQ(kit::PrivateProfile(folder + u"kestrova.ini"_s).read(u"Config"_s, u"Version"_s), u"7.5"_s);
    // The completion lists wait for a form to ask for them.
    EXPECT_TRUE(first.TEST_isStale(u"MaLi"_s));
    EXPECT_EQ(data::workAreas().count(), 0u); // the tables are closed again

    // Names written between the two starts, through the open tables.
    data::setDataFolder(data);
    ASSERT_TRUE(DB_OPEN(u"Idiomas"_s, u"ID"_s));
    dbf::Table& languages = *data::workAreas().current();
    for (const char* name : { "Latín", "Euskera", "Árabe" }) {
        ASSERT_TRUE(languages.appendBlank().ok());
        ASSERT_TRUE(languages.putText("IDIOMA", ansi(name)).ok());
    }
    DBCLOSEALL();
    data::setDataFolder({});

    boxes.clear();
    TAGet next;
    startOnce(folder, next);
    EXPECT_TRUE(boxes.requests().empty()) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(data::workAreas().count(), 0u);
    // Asked for with the tables open, as a form asks, the list is complete.
    data::setDataFolder(data);
    ASSERT_TRUE(DB_OPENALL());
    EXPECT_EQ(*next.list(u"Id"_s), (QStringList { u"Árabe"_s, u"Euskera"_s, u"Latín"_s }));
    DBCLOSEALL();
    data::setDataFolder({});
    TAGet::setReader({});
}
