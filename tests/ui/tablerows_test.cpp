// The record grid over a table order: rows in key order, deleted records
// hidden, the pointer shared both ways, scopes, and values as the grid shows
// them; its model keeps the item-model contract (QAbstractItemModelTester)
// while it scrolls, changes order and refreshes after writes, so a view that
// trusts it never reads a row that is gone.
#include "model_contract.h"
#include "platform/dbf/bulk.h"
#include "platform/dbf/table.h"
#include "platform/kit/xbrowse.h"
#include "qt_support.h"
#include "test_support.h"
#include "ui/tablerows.h"

#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

class TableRowsTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::unique_ptr<dbf::Table> table;
    std::unique_ptr<kit::TXBrowse> grid;
    std::shared_ptr<TableRowSource> source;

    // Record n holds the title "T<31-n>" so the title order reverses record order.
    TableRowsTest()
    {
        using dbf::FieldType;
        const auto path = dir / "libros.dbf";
        EXPECT_TRUE(dbf::createTable(
            path, { { "LITITULO", FieldType::character, 12, 0 }, { "LIPRECIO", FieldType::numeric, 8, 2 } })
                        .ok());
        auto opened = dbf::Table::open(path);
        EXPECT_TRUE(opened.ok());
        table = std::move(*opened);
        for (int n = 1; n <= 30; ++n) {
            EXPECT_TRUE(table->appendBlank().ok());
            char title[16];
            std::snprintf(title, sizeof title, "T%02d", 31 - n);
            EXPECT_TRUE(table->putText("LITITULO", title).ok());
            EXPECT_TRUE(table->putNumber("LIPRECIO", n * 1.5).ok());
        }
        EXPECT_TRUE(table->goTo(5).ok());
        EXPECT_TRUE(table->deleteRecord().ok()); // T26 hidden
        EXPECT_TRUE(table->commit().ok());
        EXPECT_TRUE(table->createTag({ "TITULO", "upper(LITITULO)", "", false }).ok());
        EXPECT_TRUE(table->selectOrder("titulo").ok());
        EXPECT_TRUE(table->goTop().ok());

        grid = std::make_unique<kit::TXBrowse>();
        kit::XbColumn title;
        title.header = u"Título"_s;
        title.field = u"LITITULO"_s;
        grid->addColumn(title);
        kit::XbColumn price;
        price.header = u"Precio"_s;
        price.field = u"liprecio"_s;
        grid->addColumn(price);
        grid->resize(400, 200);
        source = std::make_shared<TableRowSource>(*table);
        grid->setSource(source);
        grid->show();
        testsupport::waitUntil([&] { return grid->isVisible(); });
    }
    ~TableRowsTest() override
    {
        grid.reset();
        source.reset();
        if (table)
            (void)table->close();
    }

    QString currentTitle() { return source->fieldValue(source->fieldIndex(u"LITITULO"_s)).toString().trimmed(); }
};

TEST_F(TableRowsTest, RowsFollowTheOrderAndHideDeletedRecords)
{
    EXPECT_EQ(grid->keyCount(), 29);
    EXPECT_EQ(currentTitle(), u"T01"_s);
    EXPECT_EQ(table->recno(), 30u);
    grid->goToKey(25);
    EXPECT_EQ(currentTitle(), u"T25"_s);
    grid->skipRows(1); // T26 is deleted
    EXPECT_EQ(currentTitle(), u"T27"_s);
    EXPECT_LE(grid->TEST_rowsHeld(), grid->visibleRows());
}

TEST_F(TableRowsTest, MovingInTheGridMovesTheTableAndASeekMovesTheGrid)
{
    QTest::keyClick(grid->view(), Qt::Key_Down);
    QTest::keyClick(grid->view(), Qt::Key_Down);
    EXPECT_EQ(currentTitle(), u"T03"_s);
    EXPECT_EQ(table->recno(), 28u);
    QTest::keyClick(grid->view(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid->currentKey(), 29);
    EXPECT_EQ(table->recno(), 1u);

    auto found = table->seek("T1");
    ASSERT_TRUE(found.ok());
    EXPECT_TRUE(*found);
    source->notify(kit::RowSource::Event::Moved);
    EXPECT_EQ(grid->currentKey(), 10);
    EXPECT_EQ(table->recno(), 21u);
}

TEST_F(TableRowsTest, ScopeAndWritesAreSeenOnRefresh)
{
    ASSERT_TRUE(table->setScope("T2").ok());
    ASSERT_TRUE(table->goTop().ok());
    grid->refresh(true);
    EXPECT_EQ(grid->keyCount(), 9); // T20..T29 without T26
    EXPECT_EQ(currentTitle(), u"T20"_s);
    grid->goBottom();
    EXPECT_EQ(currentTitle(), u"T29"_s);

    ASSERT_TRUE(table->appendBlank().ok());
    ASSERT_TRUE(table->putText("LITITULO", "T2A").ok());
    ASSERT_TRUE(table->commit().ok());
    grid->refresh();
    EXPECT_EQ(grid->keyCount(), 10);
}

TEST_F(TableRowsTest, NumbersShowInTheirFieldWidth)
{
    const int price = source->fieldIndex(u"LIPRECIO"_s);
    EXPECT_EQ(source->fieldText(price, 45.0), u"   45.00"_s);
    EXPECT_EQ(source->fieldValue(price).toDouble(), 45.0); // record 30 is first
    EXPECT_EQ(source->fieldIndex(u"nada"_s), -1);
}

TEST_F(TableRowsTest, EmptyOrderShowsNoRows)
{
    ASSERT_TRUE(table->setScope("X").ok());
    ASSERT_TRUE(table->goTop().ok());
    grid->refresh(true);
    EXPECT_EQ(grid->keyCount(), 0);
    EXPECT_EQ(source->keyPosition(), 0);
    EXPECT_EQ(source->recordNumber(), 0);
    EXPECT_FALSE(source->goToKey(1));
}

// The model watched by QAbstractItemModelTester from the first row shown.
class TableRowsContractTest : public TableRowsTest {
protected:
    ModelContract contract { grid->view()->model() };

    void TearDown() override { EXPECT_TRUE(ModelContract::said().isEmpty()) << ModelContract::said().toStdString(); }

    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(grid->view(), k, modifiers); }

    QStringList shownTitles() const
    {
        const QAbstractItemModel* m = grid->view()->model();
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->data(m->index(r, 0), Qt::DisplayRole).toString().trimmed();
        return out;
    }
};

TEST_F(TableRowsContractTest, Scrolling)
{
    ASSERT_GT(grid->keyCount(), grid->visibleRows());
    key(Qt::Key_Down);
    key(Qt::Key_PageDown);
    key(Qt::Key_PageDown);
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(shownTitles().last(), u"T30"_s);
    key(Qt::Key_Up);
    key(Qt::Key_PageUp);
    grid->scrollBar()->setValue(20);
    EXPECT_EQ(grid->currentKey(), 21);
    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(shownTitles().first(), u"T01"_s);
    // Fewer and more rows on screen.
    grid->resize(400, 90);
    testsupport::waitUntil([&] { return grid->TEST_rowsHeld() == grid->visibleRows(); });
    grid->resize(400, 400);
    testsupport::waitUntil([&] { return grid->TEST_rowsHeld() == grid->visibleRows(); });
    EXPECT_EQ(grid->TEST_rowsHeld(), grid->visibleRows());
}

TEST_F(TableRowsContractTest, ChangingOrderAndSource)
{
    ASSERT_TRUE(table->createTag({ "PRECIO", "LIPRECIO", "", false }).ok());
    ASSERT_TRUE(table->selectOrder("titulo").ok());
    grid->goToKey(20); // T20, record 11
    ASSERT_TRUE(table->selectOrder("precio").ok());
    grid->refresh();
    EXPECT_EQ(grid->currentKey(), 10); // records 1-4 and 6-11
    EXPECT_EQ(currentTitle(), u"T20"_s);
    ASSERT_TRUE(table->selectOrder("titulo").ok());
    ASSERT_TRUE(table->setScope("X").ok()); // an empty order: no rows at all
    ASSERT_TRUE(table->goTop().ok());
    grid->refresh(true);
    EXPECT_EQ(grid->TEST_rowsHeld(), 0);
    table->clearScopes();
    ASSERT_TRUE(table->goTop().ok());
    grid->refresh(true);
    EXPECT_EQ(shownTitles().first(), u"T01"_s);
    grid->blank();
    grid->refresh();
    EXPECT_EQ(grid->TEST_rowsHeld(), grid->visibleRows());
    grid->setArray({ { u"uno"_s }, { u"dos"_s } }, { u"LITITULO"_s });
    EXPECT_EQ(shownTitles(), QStringList({ u"uno"_s, u"dos"_s }));
}

TEST_F(TableRowsContractTest, RefreshesAfterAppendDeletionAndEdit)
{
    key(Qt::Key_End, Qt::ControlModifier);
    // An append at the end of the order.
    ASSERT_TRUE(table->appendBlank().ok());
    ASSERT_TRUE(table->putText("LITITULO", "TA").ok());
    ASSERT_TRUE(table->commit().ok());
    grid->refresh();
    EXPECT_EQ(grid->keyCount(), 30);
    EXPECT_EQ(currentTitle(), u"TA"_s);
    // The current record deleted: it leaves the order.
    ASSERT_TRUE(table->deleteRecord().ok());
    ASSERT_TRUE(table->commit().ok());
    ASSERT_TRUE(table->goBottom().ok());
    grid->refresh();
    EXPECT_EQ(grid->keyCount(), 29);
    EXPECT_EQ(shownTitles().last(), u"T30"_s);
    // The current record's key edited so that it moves to the top.
    ASSERT_TRUE(table->putText("LITITULO", "T0").ok());
    ASSERT_TRUE(table->commit().ok());
    grid->refresh();
    EXPECT_EQ(grid->currentKey(), 1);
    EXPECT_EQ(shownTitles().first(), u"T0"_s);
    // Down to three records: fewer rows than the screen holds.
    for (std::uint32_t r = 2; r <= 28; ++r) {
        ASSERT_TRUE(table->goTo(r).ok());
        ASSERT_TRUE(table->deleteRecord().ok());
    }
    ASSERT_TRUE(table->commit().ok());
    ASSERT_TRUE(table->goTop().ok());
    grid->refresh();
    EXPECT_EQ(grid->keyCount(), 3);
    EXPECT_EQ(grid->TEST_rowsHeld(), 3);
}

} // namespace
