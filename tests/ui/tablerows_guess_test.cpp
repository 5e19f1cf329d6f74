// A large order before it is counted: the grid shows the right rows at
// guessed numbers, counts while idle, and keeps the current record's row;
// its model keeps the item-model contract throughout.
#include "model_contract.h"
#include "platform/dbf/bulk.h"
#include "platform/dbf/table.h"
#include "platform/kit/xbrowse.h"
#include "qt_support.h"
#include "test_support.h"
#include "ui/tablerows.h"

#include <QTableView>
#include <QTest>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

class GuessedGridTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::unique_ptr<dbf::Table> table;
    std::unique_ptr<kit::TXBrowse> grid;
    std::shared_ptr<TableRowSource> source;
    std::unique_ptr<ModelContract> contract;
    static constexpr int kRecords = 120000;

    // Record n has the name "N<n, six digits>", in a tag of its own.
    GuessedGridTest()
    {
        const auto path = dir / "big.dbf";
        EXPECT_TRUE(dbf::createTable(path, { { "NOMBRE", dbf::FieldType::character, 8, 0 } }).ok());
        {
            auto t = dbf::Table::open(path);
            EXPECT_TRUE(t.ok());
            for (int r = 1; r <= kRecords; ++r) {
                EXPECT_TRUE((*t)->appendBlank().ok());
                EXPECT_TRUE((*t)->putText("NOMBRE", name(r)).ok());
            }
            EXPECT_TRUE((*t)->commit().ok());
            EXPECT_TRUE((*t)->createTag({ "NOMBRE", "NOMBRE", "!DELETED()", false }).ok());
            EXPECT_TRUE((*t)->close().ok());
        }
        auto opened = dbf::Table::open(path); // nothing counted yet
        EXPECT_TRUE(opened.ok());
        table = std::move(*opened);
        EXPECT_TRUE(table->selectOrder("NOMBRE").ok());
        grid = std::make_unique<kit::TXBrowse>();
        kit::XbColumn column;
        column.header = u"Nombre"_s;
        column.field = u"NOMBRE"_s;
        grid->addColumn(column);
        grid->resize(300, 220);
        contract = std::make_unique<ModelContract>(grid->view()->model());
        source = std::make_shared<TableRowSource>(*table);
    }
    ~GuessedGridTest() override
    {
        contract.reset();
        grid.reset();
        source.reset();
        if (table)
            (void)table->close();
    }

    void TearDown() override { EXPECT_TRUE(ModelContract::said().isEmpty()) << ModelContract::said().toStdString(); }

    static std::string name(int r)
    {
        char text[16];
        std::snprintf(text, sizeof text, "N%06d", r);
        return text;
    }

    // Shows the grid on record `recno` (not counted yet).
    void showOn(std::uint32_t recno)
    {
        ASSERT_TRUE(table->goTo(recno).ok());
        grid->setSource(source);
        grid->show();
        ASSERT_TRUE(grid->isGuessing());
    }

    QStringList shownNames() const
    {
        const QAbstractItemModel* m = grid->view()->model();
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->data(m->index(r, 0), Qt::DisplayRole).toString().trimmed();
        return out;
    }

    // The rows shown are consecutive records of the order and the current
    // one is on its row.
    void expectRowsAround(int recno)
    {
        const QStringList names = shownNames();
        ASSERT_EQ(names.size(), grid->visibleRows());
        const int first = names.first().mid(1).toInt();
        for (int i = 0; i < names.size(); ++i)
            EXPECT_EQ(names[i], QString::fromStdString(name(first + i)));
        ASSERT_GE(grid->currentRowOnScreen(), 0);
        EXPECT_EQ(names[grid->currentRowOnScreen()], QString::fromStdString(name(recno)));
        EXPECT_EQ(table->recno(), static_cast<std::uint32_t>(recno));
    }

    QString currentName() { return source->fieldValue(source->fieldIndex(u"NOMBRE"_s)).toString().trimmed(); }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(grid->view(), k, modifiers); }
};

TEST_F(GuessedGridTest, TheRightRowsAtOnceAndExactNumbersAfterCountingWhileIdle)
{
    showOn(100000);
    expectRowsAround(100000);
    const QStringList before = shownNames();
    const int row = grid->currentRowOnScreen();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !grid->isGuessing(); }));
    EXPECT_EQ(grid->keyCount(), kRecords);
    EXPECT_EQ(grid->currentKey(), 100000);
    EXPECT_EQ(shownNames(), before);
    EXPECT_EQ(grid->currentRowOnScreen(), row);
    key(Qt::Key_Down);
    EXPECT_EQ(currentName(), QString::fromStdString(name(100001)));
}

TEST_F(GuessedGridTest, MovesWhileGuessingLandOnTheRightRecord)
{
    showOn(100000);
    key(Qt::Key_Down);
    EXPECT_FALSE(grid->isGuessing());
    EXPECT_EQ(currentName(), QString::fromStdString(name(100001)));
    EXPECT_EQ(grid->currentKey(), 100001);

    ASSERT_TRUE(table->goTo(50000).ok());
    source->notify(kit::RowSource::Event::Moved);
    ASSERT_FALSE(grid->isGuessing()); // counted now: exact at once
    expectRowsAround(50000);
}

TEST_F(GuessedGridTest, TheLastRecordWhileGuessing)
{
    showOn(100000);
    key(Qt::Key_End, Qt::ControlModifier);
    expectRowsAround(kRecords);
    EXPECT_EQ(shownNames().last(), QString::fromStdString(name(kRecords)));
    EXPECT_EQ(grid->currentKey(), kRecords);
}

TEST_F(GuessedGridTest, AClickWhileGuessing)
{
    showOn(3);
    expectRowsAround(3);
    EXPECT_EQ(shownNames().first(), QString::fromStdString(name(3))); // a first showing puts it on top
    // A click on the fifth row shown.
    const QRect cell = grid->view()->visualRect(grid->view()->model()->index(4, 0));
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_FALSE(grid->isGuessing());
    EXPECT_EQ(currentName(), QString::fromStdString(name(7)));
    EXPECT_EQ(grid->currentKey(), 7);
    expectRowsAround(7);
}

} // namespace
