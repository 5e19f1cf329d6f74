// A start-up over a data folder whose index the engine refuses (damaged):
// the box names the index and sends the user to "Utilidades", and the main
// window must then be there to get to it. (An index a crash left marked as
// being changed is mended by the start-up itself: crash_repair_test.) The re-index from its ribbon mends the folder,
// and the next start says nothing.
#include "datacmd_support.h"

#include "datacmd/areas.h"
#include "datacmd/entries.h"
#include "datacmd/open.h"
#include "platform/kit/ini.h"
#include "platform/kit/mainwindow.h"
#include "platform/kit/responder.h"
#include "platform/kit/ribbonbar.h"
#include "qt_support.h"
#include "shell/aget.h"
#include "shell/app.h"
#include "shell/entrypoints.h"
#include "started_program.h"
#include "test_support.h"

#include <QFile>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::Literals::StringLiterals;
namespace fs = std::filesystem;

namespace {

using Started = testsupport::StartedProgram;

// Overwrites part of a file in place.
void overwrite(const fs::path& file, qint64 offset, const QByteArray& bytes)
{
    QFile f(QString::fromStdString(file.string()));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(offset));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Two books in the books table, written through the engine.
void writeTwoBooks(const fs::path& data)
{
    data::setDataFolder(data);
    ASSERT_TRUE(DB_OPEN(u"Libros"_s, u"LI"_s));
    dbf::Table& books = *data::workAreas().current();
    for (const char* title : { "Niebla", "Marianela" }) {
        ASSERT_TRUE(books.appendBlank().ok());
        ASSERT_TRUE(books.putText("LITITULO", datatest::ansi(title)).ok());
        ASSERT_TRUE(books.commit().ok());
    }
    DBCLOSEALL();
    data::setDataFolder({});
}

struct Damage {
    const char* what;
    const char* named; // the file the box names
    std::function<void(const fs::path& data)> make;
    std::uint32_t books = 0; // in the books table once mended
};

} // namespace

TEST(RefusedIndexAtStart, TheMainWindowStaysAndItsReindexMendsTheFolder)
{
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
    const Damage damages[] = {
        // The first header, which holds the tag directory, overwritten; in a
        // table whose index a re-index does not make from nothing unless
        // it is refused.
        { "damaged header", "autores.cdx",
            [](const fs::path& data) { overwrite(data / "autores.cdx", 0, QByteArray(16, '\xff')); } },
        // A table holding a record its header does not count (another
        // program left it open): its index may lack the record.
        { "record past the count", "libros.dbf",
            [](const fs::path& data) {
                writeTwoBooks(data);
                overwrite(data / "libros.dbf", 4, QByteArray("\1\0\0\0", 4));
            },
            2 },
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        testsupport::TempDir dir;
        const QString folder = QString::fromStdString(dir.str()) + u'/';
        const fs::path data = dir / "datos";
        const QString named = u"\""_s + QString::fromLatin1(damage.named) + u"\""_s;
        kit::ScriptedResponder boxes;
        {
            Started first(folder); // makes the tables and their indexes
            ASSERT_TRUE(first.ok);
        }
        damage.make(data);
        boxes.clear();

        Started second(folder);
        ASSERT_TRUE(second.ok);
        // One box, naming the index and where the re-index is.
        ASSERT_EQ(boxes.texts().size(), 1) << boxes.texts().join(u" | "_s).toStdString();
        EXPECT_TRUE(boxes.texts()[0].contains(named)) << boxes.texts()[0].toStdString();
        EXPECT_TRUE(boxes.texts()[0].contains(u"(Utilidades, Reindexar)"_s)) << boxes.texts()[0].toStdString();
        // The program goes on, with its main window and no table open.
        EXPECT_FALSE(second.app->exiting());
        EXPECT_TRUE(second.app->oWndMain->isVisible());
        EXPECT_EQ(data::workAreas().count(), 0u);

        // "Utilidades", "Reindexar", as the user reaches them.
        auto* ribbon = qobject_cast<kit::TRibbonBar*>(second.app->oRebar.data());
        ASSERT_NE(ribbon, nullptr);
        QTest::mouseClick(ribbon, Qt::LeftButton, {}, ribbon->tabRect(5).center());
        kit::TRibbonButton* reindex = second.button(u"Reindexar"_s);
        ASSERT_NE(reindex, nullptr);
        ASSERT_TRUE(reindex->isVisible());
        boxes.clear();
        QTest::mouseClick(reindex, Qt::LeftButton);
        EXPECT_EQ(boxes.texts(), QStringList { u"La regeneración de índices se realizó correctamente."_s });
        ASSERT_TRUE(DB_OPENALL());
        ASSERT_TRUE(data::workAreas().select("LI").ok());
        EXPECT_EQ(data::workAreas().current()->lastRec(), damage.books);
        DBCLOSEALL();
        second.app->oWndMain->setCloseCheck({});
        second.app->oWndMain->close();

        boxes.clear();
        Started third(folder);
        ASSERT_TRUE(third.ok);
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u" | "_s).toStdString();
        EXPECT_EQ(kit::PrivateProfile(folder + u"kestrova.ini"_s).read(u"Config"_s, u"Version"_s), u"7.5"_s);
    }
}
