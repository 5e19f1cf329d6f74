// The grid's model keeps Qt's item-model contract (QAbstractItemModelTester)
// while the grid over a table order scrolls, changes order and refreshes
// after an append, a deletion and an edit of the current record: a view or
// proxy that trusts the contract (row counts announced before they change,
// valid ranges in every signal) never reads a row that is gone.
#include "platform/dbf/bulk.h"
#include "platform/dbf/table.h"
#include "platform/kit/xbrowse.h"
#include "qt_support.h"
#include "test_support.h"
#include "ui/tablerows.h"

#include <QAbstractItemModelTester>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// What the tester complains of while a test runs, as test failures.
QStringList& complaints()
{
    static QStringList list;
    return list;
}

QtMessageHandler previousHandler = nullptr;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (context.category && qstrcmp(context.category, "qt.modeltest") == 0 && type != QtDebugMsg) {
        complaints().append(message);
        return;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

class GridModelTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::unique_ptr<dbf::Table> table;
    std::unique_ptr<kit::TXBrowse> grid;
    std::shared_ptr<TableRowSource> source;
    std::unique_ptr<QAbstractItemModelTester> tester;

    // 60 records: record n has the title "T<60-n>" (the title order reverses
    // record order) and the price n.
    GridModelTest()
    {
        using dbf::FieldType;
        const auto path = dir / "libros.dbf";
        EXPECT_TRUE(dbf::createTable(
            path, { { "LITITULO", FieldType::character, 12, 0 }, { "LIPRECIO", FieldType::numeric, 8, 2 } })
                        .ok());
        auto opened = dbf::Table::open(path);
        EXPECT_TRUE(opened.ok());
        table = std::move(*opened);
        for (int n = 1; n <= 60; ++n) {
            EXPECT_TRUE(table->appendBlank().ok());
            EXPECT_TRUE(table->putText("LITITULO", "T" + std::to_string(100 - n)).ok());
            EXPECT_TRUE(table->putNumber("LIPRECIO", n).ok());
        }
        EXPECT_TRUE(table->commit().ok());
        EXPECT_TRUE(table->createTag({ "TITULO", "upper(LITITULO)", "", false }).ok());
        EXPECT_TRUE(table->createTag({ "PRECIO", "LIPRECIO", "", false }).ok());
        EXPECT_TRUE(table->selectOrder("titulo").ok());
        EXPECT_TRUE(table->goTop().ok());

        grid = std::make_unique<kit::TXBrowse>();
        kit::XbColumn title;
        title.header = u"Título"_s;
        title.field = u"LITITULO"_s;
        grid->addColumn(title);
        kit::XbColumn price;
        price.header = u"Precio"_s;
        price.field = u"LIPRECIO"_s;
        grid->addColumn(price);
        grid->resize(300, 220);
        complaints().clear();
        previousHandler = qInstallMessageHandler(collect);
        tester = std::make_unique<QAbstractItemModelTester>(
            grid->view()->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
        source = std::make_shared<TableRowSource>(*table);
        grid->setSource(source);
        grid->show();
        testsupport::waitUntil([&] { return grid->isVisible(); });
    }
    ~GridModelTest() override
    {
        tester.reset();
        qInstallMessageHandler(previousHandler);
        grid.reset();
        source.reset();
        if (table)
            (void)table->close();
    }

    void TearDown() override { EXPECT_TRUE(complaints().isEmpty()) << complaints().join(u'\n').toStdString(); }

    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(grid->view(), k, modifiers); }

    // The rows the model holds, as the view reads them.
    QStringList shownTitles() const
    {
        const QAbstractItemModel* m = grid->view()->model();
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->data(m->index(r, 0), Qt::DisplayRole).toString().trimmed();
        return out;
    }

    QString currentTitle() { return source->fieldValue(source->fieldIndex(u"LITITULO"_s)).toString().trimmed(); }
};

TEST_F(GridModelTest, ScrollingKeepsTheContract)
{
    ASSERT_GT(grid->keyCount(), grid->visibleRows());
    key(Qt::Key_Down);
    key(Qt::Key_PageDown);
    key(Qt::Key_PageDown);
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(shownTitles().last(), u"T99"_s);
    key(Qt::Key_Up);
    key(Qt::Key_PageUp);
    grid->scrollBar()->setValue(30);
    EXPECT_EQ(grid->currentKey(), 31);
    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(shownTitles().first(), u"T40"_s);
    // Fewer and more rows on screen.
    grid->resize(300, 90);
    testsupport::waitUntil([&] { return grid->rowsHeld() == grid->visibleRows(); });
    grid->resize(300, 400);
    testsupport::waitUntil([&] { return grid->rowsHeld() == grid->visibleRows(); });
    EXPECT_EQ(grid->rowsHeld(), grid->visibleRows());
}

TEST_F(GridModelTest, ChangingOrderKeepsTheContract)
{
    grid->goToKey(20); // T59, record 41
    ASSERT_TRUE(table->selectOrder("precio").ok());
    grid->refresh();
    EXPECT_EQ(grid->currentKey(), 41);
    EXPECT_EQ(currentTitle(), u"T59"_s);
    ASSERT_TRUE(table->selectOrder("titulo").ok());
    ASSERT_TRUE(table->setScope("X").ok()); // an empty order: no rows at all
    ASSERT_TRUE(table->goTop().ok());
    grid->refresh(true);
    EXPECT_EQ(grid->rowsHeld(), 0);
    table->clearScopes();
    ASSERT_TRUE(table->goTop().ok());
    grid->refresh(true);
    EXPECT_EQ(shownTitles().first(), u"T40"_s);
    grid->blank();
    grid->refresh();
    EXPECT_EQ(grid->rowsHeld(), grid->visibleRows());
}

TEST_F(GridModelTest, WritesSeenOnRefreshKeepTheContract)
{
    key(Qt::Key_End, Qt::ControlModifier);
    // An append at the end of the order.
    ASSERT_TRUE(table->appendBlank().ok());
    ASSERT_TRUE(table->putText("LITITULO", "TA").ok());
    ASSERT_TRUE(table->commit().ok());
    grid->refresh();
    EXPECT_EQ(grid->keyCount(), 61);
    EXPECT_EQ(currentTitle(), u"TA"_s);
    // The current record deleted: it leaves the order.
    ASSERT_TRUE(table->deleteRecord().ok());
    ASSERT_TRUE(table->commit().ok());
    ASSERT_TRUE(table->goBottom().ok());
    grid->refresh();
    EXPECT_EQ(grid->keyCount(), 60);
    EXPECT_EQ(shownTitles().last(), u"T99"_s);
    // The current record's key edited so that it moves to the top.
    ASSERT_TRUE(table->putText("LITITULO", "T0").ok());
    ASSERT_TRUE(table->commit().ok());
    grid->refresh();
    EXPECT_EQ(grid->currentKey(), 1);
    EXPECT_EQ(shownTitles().first(), u"T0"_s);
    // Down to a few records: fewer rows than the screen holds.
    for (std::uint32_t r = 1; r <= 57; ++r) {
        ASSERT_TRUE(table->goTo(r).ok());
        ASSERT_TRUE(table->deleteRecord().ok());
    }
    ASSERT_TRUE(table->commit().ok());
    ASSERT_TRUE(table->goTop().ok());
    grid->refresh();
    EXPECT_EQ(grid->keyCount(), 3);
    EXPECT_EQ(grid->rowsHeld(), 3);
}

// A large order before it is counted: the grid shows the right rows at
// guessed numbers, counts while idle, and keeps the current record's row.
class GuessedGridTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::unique_ptr<dbf::Table> table;
    std::unique_ptr<kit::TXBrowse> grid;
    std::shared_ptr<TableRowSource> source;
    std::unique_ptr<QAbstractItemModelTester> tester;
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
        complaints().clear();
        previousHandler = qInstallMessageHandler(collect);
        tester = std::make_unique<QAbstractItemModelTester>(
            grid->view()->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
        source = std::make_shared<TableRowSource>(*table);
    }
    ~GuessedGridTest() override
    {
        tester.reset();
        qInstallMessageHandler(previousHandler);
        grid.reset();
        source.reset();
        if (table)
            (void)table->close();
    }

    void TearDown() override { EXPECT_TRUE(complaints().isEmpty()) << complaints().join(u'\n').toStdString(); }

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
