// The re-index as the user runs it, "Utilidades", "Reindexar", in the whole
// program (every module registered as main() registers them): it must end
// with the integrity pass, so usage counters come out recounted and names
// cited by an item but missing from their list come out added.
#include "app/modules.h"
#include "data/schema.h"
#include "datacmd/areas.h"
#include "datacmd/open.h"
#include "platform/dbf/codepage.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_index.h"
#include "platform/dbf/xbase.h"
#include "platform/kit/ribbonbar.h"
#include "program_fixture.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <string>

using namespace Qt::StringLiterals;

namespace {

class ReindexAppTest : public testsupport::ProgramTest {
protected:
    ReindexAppTest()
    {
        registerModules();
        DB_SETUP();
    }

    // The writers' entries of autores.dbf (kind E) named `name` (upper-cased,
    // trailing blanks dropped): how many there are and the counter of the
    // last one.
    struct Writer {
        int entries = 0;
        int counter = -1;
    };
    Writer writer(const std::string& name)
    {
        Writer w;
        auto t = dbf::Table::open(data / "autores.dbf");
        EXPECT_TRUE(t.ok()) << t.status().toString();
        if (!t.ok())
            return w;
        for (std::uint32_t r = 1; r <= (*t)->lastRec(); ++r) {
            EXPECT_TRUE((*t)->goTo(r).ok());
            if ((*t)->deleted() || dbf::trimRight((*t)->text("AUCATEGOR")) != "E"
                || dbf::upper(dbf::trimRight((*t)->text("AUNOMBRE"))) != name)
                continue;
            ++w.entries;
            w.counter = static_cast<int>((*t)->number("AUNUMEJEM"));
        }
        EXPECT_TRUE((*t)->close().ok());
        return w;
    }

    // Sets the counter of every writer's entry named `name` to `value`.
    void setWriterCounter(const std::string& name, int value)
    {
        auto t = dbf::Table::open(data / "autores.dbf");
        ASSERT_TRUE(t.ok()) << t.status().toString();
        for (std::uint32_t r = 1; r <= (*t)->lastRec(); ++r) {
            ASSERT_TRUE((*t)->goTo(r).ok());
            if (dbf::trimRight((*t)->text("AUCATEGOR")) == "E"
                && dbf::upper(dbf::trimRight((*t)->text("AUNOMBRE"))) == name) {
                ASSERT_TRUE((*t)->putNumber("AUNUMEJEM", value).ok());
            }
        }
        ASSERT_TRUE((*t)->commit().ok());
        ASSERT_TRUE((*t)->close().ok());
    }

    // "Utilidades", then "Reindexar", clicked as the user clicks them.
    void pressReindex()
    {
        auto* ribbon = qobject_cast<kit::TRibbonBar*>(app->oRebar.data());
        ASSERT_NE(ribbon, nullptr);
        QTest::mouseClick(ribbon, Qt::LeftButton, {}, ribbon->tabRect(5).center());
        kit::TRibbonButton* reindex = nullptr;
        for (auto* b : app->oWndMain->findChildren<kit::TRibbonButton*>())
            if (b->text() == u"Reindexar"_s)
                reindex = b;
        ASSERT_NE(reindex, nullptr);
        ASSERT_TRUE(reindex->isVisible());
        boxes.clear();
        QTest::mouseClick(reindex, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
};

TEST_F(ReindexAppTest, RibbonReindexRecountsCountersAndAddsMissingNames)
{
    makeData(300);

    // The first book's author: how many books cite it, with its counter made
    // wrong; the second book's author replaced by a name no list holds.
    std::string author;
    int citing = 0;
    const std::string newcomer = "AUTORA NUEVA DE LA PRUEBA";
    {
        auto books = dbf::Table::open(data / "libros.dbf");
        ASSERT_TRUE(books.ok()) << books.status().toString();
        dbf::Table& t = **books;
        ASSERT_GE(t.lastRec(), 2u);
        ASSERT_TRUE(t.goTo(2).ok());
        ASSERT_TRUE(t.putText("LIAUTOR", newcomer).ok());
        ASSERT_TRUE(t.commit().ok());
        ASSERT_TRUE(t.goTo(1).ok());
        author = dbf::upper(dbf::trimRight(t.text("LIAUTOR")));
        ASSERT_FALSE(author.empty());
        for (std::uint32_t r = 1; r <= t.lastRec(); ++r) {
            ASSERT_TRUE(t.goTo(r).ok());
            if (!t.deleted() && dbf::upper(dbf::trimRight(t.text("LIAUTOR"))) == author)
                ++citing;
        }
        ASSERT_TRUE(t.close().ok());
    }
    ASSERT_EQ(writer(author).entries, 1);
    ASSERT_EQ(writer(newcomer).entries, 0);
    setWriterCounter(author, citing + 500);
    ASSERT_EQ(writer(author).counter, citing + 500);

    start();
    pressReindex();
    EXPECT_EQ(boxes.texts(), QStringList { u"La regeneración de índices se realizó correctamente."_s });
    closeApp();

    const Writer recounted = writer(author);
    EXPECT_EQ(recounted.entries, 1);
    EXPECT_EQ(recounted.counter, citing);
    const Writer added = writer(newcomer);
    EXPECT_EQ(added.entries, 1);
    EXPECT_EQ(added.counter, 1);
}

// Tables are built two at a time, the largest first, the largest with its
// keys made and its trees written on helper threads: afterwards every tag
// of every table holds exactly the keys of its records.
TEST_F(ReindexAppTest, RibbonReindexLeavesEveryTagExact)
{
    makeData(2000);
    start();
    pressReindex();
    EXPECT_EQ(boxes.texts(), QStringList { u"La regeneración de índices se realizó correctamente."_s });
    closeApp();

    for (const data::ReindexStep& step : data::reindexSteps()) {
        SCOPED_TRACE(step.table->dbfName());
        auto t = dbf::Table::open(data / step.table->dbfName());
        ASSERT_TRUE(t.ok()) << t.status().toString();
        ASSERT_NE((*t)->index(), nullptr);
        EXPECT_EQ(static_cast<std::size_t>((*t)->index()->orderCount()), step.table->tags.size());
        std::vector<std::string> report;
        const dbf::Status s = (*t)->index()->check(report);
        EXPECT_TRUE(s.ok()) << s.toString();
        EXPECT_EQ(report.size(), step.table->tags.size());
        for (const std::string& line : report)
            EXPECT_NE(line.find(" ok "), std::string::npos) << line;
        EXPECT_TRUE((*t)->close().ok());
    }
}

} // namespace
