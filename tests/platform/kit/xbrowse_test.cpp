// The record grid: reading only the rows on screen, following the pointer
// both ways, keys reaching the window's handler, saved state, pictures.
#include "platform/kit/xbrowse.h"
#include "qt_support.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace kit;

namespace {

// A row source of n synthetic records that counts what the grid reads.
// Record numbers run backwards from the key order, as a table's do under an
// index, so a mix-up of key and record number shows.
class CountingSource : public RowSource {
public:
    explicit CountingSource(qint64 n)
        : n_(n)
        , key_(n > 0 ? 1 : 0)
    {
    }

    qint64 keyCount() override { return n_; }
    qint64 keyPosition() override { return key_; }
    bool goToKey(qint64 k) override
    {
        ++positions;
        if (k < 1 || k > n_)
            return false;
        key_ = k;
        return true;
    }
    qint64 skip(qint64 s) override
    {
        const qint64 t = std::clamp<qint64>(key_ + s, 1, n_);
        const qint64 moved = t - key_;
        key_ = t;
        return moved;
    }
    qint64 recordNumber() override { return key_ == 0 ? 0 : n_ + 1 - key_; }
    bool goToRecord(qint64 r) override
    {
        if (r < 0 || r > n_)
            return false;
        key_ = r == 0 ? 0 : n_ + 1 - r;
        return true;
    }
    int fieldIndex(const QString& name) override
    {
        if (name.compare(QStringLiteral("TITULO"), Qt::CaseInsensitive) == 0)
            return 0;
        if (name.compare(QStringLiteral("PRECIO"), Qt::CaseInsensitive) == 0)
            return 1;
        return -1;
    }
    QVariant fieldValue(int i) override
    {
        ++reads;
        if (key_ == 0)
            return {};
        return i == 0 ? QVariant(QStringLiteral("Título %1").arg(key_, 7, 10, QLatin1Char('0')))
                      : QVariant(double(key_) / 4);
    }

    // Moves the pointer as a seek elsewhere in the program would.
    void seek(qint64 k)
    {
        key_ = k;
        notify(Event::Moved);
    }
    void resize(qint64 n)
    {
        n_ = n;
        key_ = std::min(key_, n);
    }

    qint64 reads = 0;
    qint64 positions = 0;

private:
    qint64 n_;
    qint64 key_;
};

struct GridFixture : ::testing::Test {
    void SetUp() override
    {
        grid = std::make_unique<TXBrowse>();
        grid->resize(500, 24 + 20 * 10 + 2); // header and ten rows
        XbColumn title;
        title.header = QStringLiteral("Título");
        title.field = QStringLiteral("TITULO");
        title.width = 200;
        grid->addColumn(title);
        XbColumn price;
        price.header = QStringLiteral("Precio");
        price.field = QStringLiteral("PRECIO");
        price.width = 60;
        grid->addColumn(price);
        XbColumn lent;
        lent.header = QStringLiteral("Prestado");
        lent.width = 28;
        lent.bitmap = [this] {
            return source->recordNumber() % 2 ? QStringLiteral("16_PRES_ON") : QStringLiteral("16_PRES_OFF");
        };
        grid->addColumn(lent);
        source = std::make_shared<CountingSource>(1000);
        grid->setSource(source);
        grid->show();
        QApplication::processEvents();
    }
    void TearDown() override { grid.reset(); }

    QString cell(int row, int column) const { return grid->view()->model()->index(row, column - 1).data().toString(); }

    std::unique_ptr<TXBrowse> grid;
    std::shared_ptr<CountingSource> source;
};

} // namespace

TEST_F(GridFixture, HoldsOnlyTheRowsOnScreenAndReadsOnlyThose)
{
    const int vis = grid->visibleRows();
    ASSERT_GE(vis, 5);
    ASSERT_LE(vis, 12);
    EXPECT_EQ(grid->TEST_rowsHeld(), vis);
    EXPECT_EQ(grid->view()->model()->rowCount(), vis);
    EXPECT_EQ(cell(0, 1), QStringLiteral("Título 0000001"));

    source->reads = 0;
    grid->goBottom();
    EXPECT_EQ(grid->currentKey(), 1000);
    EXPECT_EQ(grid->topKey(), 1000 - vis + 1);
    EXPECT_EQ(grid->TEST_rowsHeld(), vis);
    // Two field columns per row; the bitmap column reads no field here.
    EXPECT_LE(source->reads, 2 * vis);
    EXPECT_EQ(cell(vis - 1, 1), QStringLiteral("Título 0001000"));
    // The pointer stays on the current record after the grid read its rows.
    EXPECT_EQ(source->keyPosition(), 1000);
    EXPECT_EQ(source->recordNumber(), 1);
}

TEST_F(GridFixture, ScrollingOneRowReadsOneRow)
{
    const int vis = grid->visibleRows();
    grid->goToKey(vis); // last row on screen
    source->reads = 0;
    QTest::keyClick(grid->view(), Qt::Key_Down);
    EXPECT_EQ(grid->currentKey(), vis + 1);
    EXPECT_EQ(grid->topKey(), 2);
    EXPECT_EQ(source->reads, 2); // one new row of two field columns
}

// The space under the last whole row shows the next record cut off, as a
// row of the list and not a blank one; past the last record it stays
// empty. Clicking it moves the grid on to show that record whole, and a
// double click there opens it.
TEST_F(GridFixture, ThePartRowAtTheBottomShowsTheNextRecordCutOff)
{
    grid->resize(500, grid->height() + 11);
    QApplication::processEvents();
    const int vis = grid->visibleRows();
    const int rowHeight = grid->look().rowHeight;
    ASSERT_GT(grid->view()->viewport()->height() - vis * rowHeight, 8);
    // Dark (text) pixels in the first column of the strip under the rows.
    auto inkInStrip = [&] {
        const QImage shot = grid->view()->viewport()->grab().toImage();
        int ink = 0;
        for (int y = vis * rowHeight; y < shot.height(); ++y)
            for (int x = 0; x < 200; ++x)
                ink += qGray(shot.pixel(x, y)) < 100;
        return ink;
    };
    EXPECT_GT(inkInStrip(), 0);
    EXPECT_EQ(grid->TEST_rowsHeld(), vis);

    QTest::keyClick(grid->view(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid->currentKey(), 1000);
    EXPECT_EQ(inkInStrip(), 0);

    QTest::keyClick(grid->view(), Qt::Key_Home, Qt::ControlModifier);
    int opened = 0;
    grid->setOnDoubleClick([&] { ++opened; });
    const QPoint strip(50, vis * rowHeight + 4);
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, strip);
    EXPECT_EQ(grid->currentKey(), vis + 1);
    EXPECT_EQ(grid->topKey(), 2);
    EXPECT_EQ(cell(vis - 1, 1), QStringLiteral("Título %1").arg(vis + 1, 7, 10, QLatin1Char('0')));
    // A double click as the system gives it: a press, then the double click.
    QTest::mousePress(grid->view()->viewport(), Qt::LeftButton, {}, strip);
    QTest::mouseRelease(grid->view()->viewport(), Qt::LeftButton, {}, strip);
    QTest::mouseDClick(grid->view()->viewport(), Qt::LeftButton, {}, strip);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(grid->currentKey(), vis + 2);
}

TEST_F(GridFixture, ThumbMovesTheCurrentRecordAnywhere)
{
    QScrollBar* bar = grid->scrollBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), 999);
    bar->setValue(499);
    EXPECT_EQ(grid->currentKey(), 500);
    EXPECT_EQ(source->keyPosition(), 500);
    bar->setValue(bar->maximum());
    EXPECT_EQ(grid->currentKey(), 1000);
    EXPECT_EQ(grid->TEST_rowsHeld(), grid->visibleRows());
    EXPECT_EQ(cell(grid->TEST_rowsHeld() - 1, 1), QStringLiteral("Título 0001000"));
}

TEST_F(GridFixture, NavigationKeys)
{
    const int vis = grid->visibleRows();
    QTest::keyClick(grid->view(), Qt::Key_PageDown);
    EXPECT_EQ(grid->currentKey(), 1 + vis);
    QTest::keyClick(grid->view(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid->currentKey(), 1000);
    QTest::keyClick(grid->view(), Qt::Key_Down);
    EXPECT_EQ(grid->currentKey(), 1000);
    QTest::keyClick(grid->view(), Qt::Key_Up);
    EXPECT_EQ(grid->currentKey(), 999);
    QTest::keyClick(grid->view(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(grid->currentKey(), 1);
    QTest::keyClick(grid->view(), Qt::Key_Up);
    EXPECT_EQ(grid->currentKey(), 1);
    QTest::keyClick(grid->view(), Qt::Key_Right);
    EXPECT_EQ(grid->selectedColumn(), 2);
}

TEST_F(GridFixture, ClickMovesThePointerAndRunsTheChangeAction)
{
    int changes = 0;
    grid->setOnChange([&] { ++changes; });
    const QRect r = grid->view()->visualRect(grid->view()->model()->index(3, 0));
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(grid->currentKey(), 4);
    EXPECT_EQ(source->keyPosition(), 4);
    EXPECT_EQ(changes, 1);
}

TEST_F(GridFixture, FollowsAPointerMovedElsewhere)
{
    const int vis = grid->visibleRows();
    grid->goToKey(3); // third row on screen
    source->seek(5); // still on screen: the grid only moves its mark
    EXPECT_EQ(grid->currentKey(), 5);
    EXPECT_EQ(grid->topKey(), 1);
    source->seek(700); // off screen: the row keeps its place on screen
    EXPECT_EQ(grid->currentKey(), 700);
    EXPECT_EQ(grid->currentRowOnScreen(), 4);
    EXPECT_EQ(grid->scrollBar()->value(), 699);
    EXPECT_EQ(cell(grid->currentRowOnScreen(), 1), QStringLiteral("Título 0000700"));
    // A seek near the end cannot keep the row: the last page is full.
    source->seek(999);
    EXPECT_EQ(grid->topKey(), 1000 - vis + 1);
}

TEST_F(GridFixture, RefreshAfterWritesRereadsCountAndValues)
{
    grid->goToKey(10);
    source->resize(5); // records removed under the grid; pointer now on the last
    grid->refresh();
    EXPECT_EQ(grid->keyCount(), 5);
    EXPECT_EQ(grid->currentKey(), 5);
    EXPECT_EQ(grid->TEST_rowsHeld(), 5);
    EXPECT_FALSE(grid->scrollBar()->isVisible());
    source->resize(0);
    grid->refresh();
    EXPECT_EQ(grid->TEST_rowsHeld(), 0);
    EXPECT_EQ(grid->currentKey(), 0);
}

TEST_F(GridFixture, BlankGridReadsNothing)
{
    grid->blank();
    source->reads = 0;
    source->seek(300);
    QTest::keyClick(grid->view(), Qt::Key_Down);
    grid->repaint();
    EXPECT_EQ(source->reads, 0);
    EXPECT_EQ(grid->TEST_rowsHeld(), 0);
}

TEST_F(GridFixture, KeysReachTheWindowsHandlerAsVirtualKeyCodes)
{
    std::vector<int> got;
    grid->setOnKey([&](int vk) { got.push_back(vk); });
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int vk;
    };
    const Case cases[] = {
        { Qt::Key_Insert, {}, 45 },
        { Qt::Key_Return, {}, 13 },
        { Qt::Key_Enter, Qt::KeypadModifier, 13 },
        { Qt::Key_Delete, {}, 46 },
        { Qt::Key_Escape, {}, 27 },
        { Qt::Key_K, {}, 75 },
        { Qt::Key_K, Qt::ShiftModifier, 75 },
        { Qt::Key_7, Qt::KeypadModifier, 103 },
        { Qt::Key_7, {}, 55 },
        { Qt::Key_F5, {}, 116 },
    };
    for (const Case& c : cases) {
        got.clear();
        QTest::keyClick(grid->view(), c.key, c.mods);
        // Shift reaches the handler as a key of its own first (16), as it
        // does on Windows; the handlers ignore it.
        const size_t expected = (c.mods & Qt::ShiftModifier) ? 2u : 1u;
        ASSERT_EQ(got.size(), expected) << "key " << c.key;
        if (expected == 2u) {
            EXPECT_EQ(got.front(), 16);
        }
        EXPECT_EQ(got.back(), c.vk) << "key " << c.key;
    }
    // Navigation, Tab and F1 stay with the grid and the focus chain.
    got.clear();
    for (Qt::Key k : { Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_Tab, Qt::Key_F1 })
        QTest::keyClick(grid->view(), k);
    EXPECT_TRUE(got.empty());
}

TEST_F(GridFixture, KeysWithoutHandlerGoToTheParent)
{
    // A picker's dialog must still see Esc and Enter when the grid has no handler.
    QWidget parent;
    bool parentGotEsc = false;
    struct Catch : QObject {
        bool* flag;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
                *flag = true;
            return false;
        }
    } filter;
    filter.flag = &parentGotEsc;
    grid->setParent(&parent);
    parent.installEventFilter(&filter);
    parent.show();
    QTest::keyClick(grid->view(), Qt::Key_Escape);
    EXPECT_TRUE(parentGotEsc);
    grid->setParent(nullptr);
}

TEST_F(GridFixture, DoubleClickRunsTheColumnsActionOrTheGrids)
{
    int columnAction = 0, gridAction = 0;
    XbColumn c;
    c.header = QStringLiteral("Extra");
    c.value = [] { return QVariant(QStringLiteral("x")); };
    c.onDoubleClick = [&] { ++columnAction; };
    const int extra = grid->addColumn(c);
    grid->setOnDoubleClick([&] { ++gridAction; });
    auto* view = grid->view();
    const QRect first = view->visualRect(view->model()->index(2, 0));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(gridAction, 1);
    EXPECT_EQ(grid->currentKey(), 3);
    view->horizontalHeader()->resizeSection(extra - 1, 60);
    view->scrollTo(view->model()->index(2, extra - 1));
    const QRect last = view->visualRect(view->model()->index(2, extra - 1));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, last.center());
    EXPECT_EQ(columnAction, 1);
    EXPECT_EQ(gridAction, 1);
}

TEST_F(GridFixture, BitmapColumnShowsTheRowsBitmapAndComputedValuesSeeTheirRow)
{
    auto* model = grid->view()->model();
    // Key 1 is record 1000 (even), key 2 record 999 (odd).
    EXPECT_EQ(model->index(0, 2).data(Qt::UserRole + 2).toString(), QStringLiteral("16_PRES_OFF"));
    EXPECT_EQ(model->index(1, 2).data(Qt::UserRole + 2).toString(), QStringLiteral("16_PRES_ON"));
}

TEST_F(GridFixture, StateRoundTripWithHiddenAndMovedColumns)
{
    grid->swapVisual(1, 3); // Prestado, Precio, Título
    grid->setColumnHidden(2, true); // Precio hidden
    grid->setColumnWidth(1, 250);
    const QString state = grid->SaveState();

    TXBrowse other;
    for (int n = 1; n <= 3; ++n)
        other.addColumn(grid->column(n));
    ASSERT_TRUE(other.RestoreState(state));
    EXPECT_EQ(other.columnOrder(), (QList<int> { 3, 2, 1 }));
    EXPECT_TRUE(other.isColumnHidden(2));
    EXPECT_FALSE(other.isColumnHidden(1));
    EXPECT_EQ(other.columnWidth(1), 250);
    EXPECT_EQ(other.columnWidth(2), 60); // a hidden column keeps its width
    EXPECT_EQ(other.visibleColumns(), (QList<int> { 3, 1 }));
    EXPECT_EQ(other.SaveState(), state);
    other.setColumnHidden(2, false);
    EXPECT_EQ(other.view()->horizontalHeader()->sectionSize(1), 60);
}

TEST_F(GridFixture, MalformedOrForeignStateIsIgnored)
{
    grid->swapVisual(1, 2);
    const QString good = grid->SaveState();
    const QString before = grid->SaveState();
    QString sig = good.section(u';', 1, 1);
    const QStringList bad = {
        QString(),
        QStringLiteral("garbage"),
        QStringLiteral("XB1;;"),
        QStringLiteral("XB1;%1;1:70:1,2:60:1").arg(sig), // too few columns
        QStringLiteral("XB1;%1;1:70:1,1:60:1,3:28:1").arg(sig), // a column twice
        QStringLiteral("XB1;%1;1:70:1,2:60:1,4:28:1").arg(sig), // no such column
        QStringLiteral("XB1;%1;1:0:1,2:60:1,3:28:1").arg(sig), // zero width
        QStringLiteral("XB1;%1;1:99999:1,2:60:1,3:28:1").arg(sig), // absurd width
        QStringLiteral("XB1;%1;1:70:0,2:60:0,3:28:0").arg(sig), // nothing shown
        QStringLiteral("XB1;%1;1:70:2,2:60:1,3:28:1").arg(sig), // bad flag
        QStringLiteral("XB1;%1;1:x:1,2:60:1,3:28:1").arg(sig),
        QStringLiteral("XB9;%1;1:70:1,2:60:1,3:28:1").arg(sig), // another version
        QStringLiteral("XB1;deadbeef;1:70:1,2:60:1,3:28:1"), // another grid's columns
        good + QStringLiteral(";extra"),
    };
    for (const QString& s : bad) {
        EXPECT_FALSE(grid->RestoreState(s)) << s.toStdString();
        EXPECT_EQ(grid->SaveState(), before) << s.toStdString();
    }
    // A state written for the same columns under other captions is foreign too.
    TXBrowse renamed;
    for (int n = 1; n <= 3; ++n) {
        XbColumn c = grid->column(n);
        c.header += QStringLiteral("x");
        renamed.addColumn(c);
    }
    EXPECT_FALSE(renamed.RestoreState(good));
}

TEST_F(GridFixture, StandardLookValuesApply)
{
    grid->goToKey(3);
    grid->setFocus();
    testsupport::saveScreenshot(grid->grab().toImage(), QStringLiteral("grid.png"));

    XbLook look;
    look.rowHeight = 21;
    look.headerHeight = 30;
    look.recordSelector = false;
    grid->setLook(look);
    EXPECT_EQ(grid->view()->horizontalHeader()->height(), 30);
    EXPECT_EQ(grid->view()->verticalHeader()->defaultSectionSize(), 21);
    EXPECT_FALSE(grid->view()->verticalHeader()->isVisible());
    EXPECT_EQ(grid->TEST_rowsHeld(), grid->visibleRows());
}

// A grid given a flat colour for its focused current row paints that row so
// while it has the focus, and the standard highlight once it loses it.
TEST(GridArray, FocusedRowTakesTheLooksFlatColour)
{
    QWidget window;
    window.resize(320, 220);
    auto* grid = new TXBrowse(&window);
    grid->setGeometry(0, 0, 300, 200);
    auto* other = new QLineEdit(&window);
    other->setGeometry(0, 200, 100, 20);
    XbColumn name;
    name.header = QStringLiteral("Columna");
    name.field = QStringLiteral("1");
    name.width = 200;
    grid->addColumn(name);
    grid->setArray({ { QStringLiteral("Título") }, { QStringLiteral("Autor") } });
    XbLook look = grid->look();
    look.focusedRowBackground = QColor(202, 224, 252);
    grid->setLook(look);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto currentRowPixel = [&] {
        const QRect cell = grid->view()->visualRect(grid->view()->model()->index(0, 0));
        return grid->view()->viewport()->grab().toImage().pixelColor(cell.right() - 3, cell.center().y());
    };
    grid->view()->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(grid->view()->hasFocus());
    EXPECT_EQ(currentRowPixel(), QColor(202, 224, 252));
    other->setFocus();
    QApplication::processEvents();
    EXPECT_NE(currentRowPixel(), QColor(202, 224, 252));
}

TEST(GridArray, ArrayGridForResultsLists)
{
    TXBrowse grid;
    grid.resize(300, 200);
    XbColumn name;
    name.header = QStringLiteral("Nombre");
    name.field = QStringLiteral("1");
    grid.addColumn(name);
    XbColumn when;
    when.header = QStringLiteral("Fecha");
    when.field = QStringLiteral("2");
    grid.addColumn(when);
    auto rows = grid.setArray({ { QStringLiteral("Peña"), QDate(2024, 3, 9) }, { QStringLiteral("Ñu"), QDate() } });
    grid.show();
    QApplication::processEvents();
    auto* m = grid.view()->model();
    EXPECT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->index(0, 0).data().toString(), QStringLiteral("Peña"));
    EXPECT_EQ(m->index(0, 1).data().toString(), QStringLiteral("09-03-2024"));
    EXPECT_EQ(m->index(1, 1).data().toString(), QStringLiteral("  -  -    "));
    rows->moveTo(2);
    EXPECT_EQ(grid.currentKey(), 2);
    rows->setRows({});
    EXPECT_EQ(m->rowCount(), 0);
}

TEST(GridPicture, NumbersThroughPicturesNeverThroughTheLocale)
{
    struct Case {
        QVariant value;
        const char16_t* picture;
        const char16_t* text;
    };
    const Case cases[] = {
        { 1234567.0, u"@E 999,999,999", u"  1.234.567" },
        { 1234, u"@E 999,999", u"  1.234" },
        { 0, u"@E 999,999", u"      0" },
        { 12.5, u"9999.99", u"  12.50" },
        { 12.5, u"@E 9,999.99", u"   12,50" },
        { -42, u"9999", u" -42" },
        { 123456, u"9999", u"****" },
        { -1234, u"9999", u"****" },
        { QStringLiteral("peña"), u"@!", u"PEÑA" },
        { 7, u"", u"7" },
        { 2.25, u"", u"2.25" },
        { true, u"", u".T." },
    };
    for (const Case& c : cases)
        EXPECT_EQ(pictureText(c.value, QString::fromUtf16(c.picture)), QString::fromUtf16(c.text))
            << QString::fromUtf16(c.picture).toStdString() << " " << c.value.toString().toStdString();
}
