// The grids' standard look, the column dialog and ROUNDBOX.
#include "platform/kit/ini.h"
#include "platform/kit/mainwindow.h"
#include "platform/kit/responder.h"
#include "platform/kit/xbrowse.h"
#include "qt_support.h"
#include "shell/aget.h"
#include "shell/app.h"
#include "shell/brwconfig.h"
#include "test_support.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

class ColumnDialogTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    QString folder = QString::fromStdString(dir.str()) + u'/';
    kit::ScriptedResponder responder;
    TAGet cache;
    std::unique_ptr<TApplication> app;
    std::unique_ptr<kit::TXBrowse> grid;
    std::shared_ptr<kit::ArrayRowSource> rows;

    ColumnDialogTest()
    {
        setOAGet(&cache);
        app = std::make_unique<TApplication>(folder);
        setOApp(app.get());
    }

    ~ColumnDialogTest() override
    {
        grid.reset();
        app->oWndMain->setCloseCheck({});
        setOApp(nullptr);
        app.reset();
        setOAGet(nullptr);
    }

    // A grid of `n` columns "C1".."Cn", widths 50, 60, 70 ...
    void makeGrid(int n)
    {
        grid = std::make_unique<kit::TXBrowse>();
        grid->resize(600, 200);
        QStringList fields;
        for (int i = 1; i <= n; ++i) {
            kit::XbColumn c;
            c.header = u"C%1"_s.arg(i);
            c.field = QString::number(i);
            c.width = 40 + 10 * i;
            grid->addColumn(c);
        }
        QList<QVariantList> data;
        for (int r = 0; r < 3; ++r) {
            QVariantList row;
            for (int i = 1; i <= n; ++i)
                row.append(u"r%1c%2"_s.arg(r).arg(i));
            data.append(row);
        }
        rows = grid->setArray(data);
        UT_BRWROWCONFIG(grid.get());
        grid->show();
    }

    // Opens the column dialog and runs `script` on it once it is on screen;
    // the script ends it by clicking one of its buttons.
    void runDialog(const std::function<void(QDialog*)>& script)
    {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(testsupport::waitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            ran = true;
            script(dlg);
            if (dlg->isVisible())
                dlg->reject(); // a failed script must not leave the test hanging
        });
        UT_BRWCOLCONFIG(grid.get(), u"LiAbm-State"_s);
        EXPECT_TRUE(ran);
    }

    static void click(QDialog* dlg, int id)
    {
        auto* b = dlg->findChild<QPushButton*>(u"id%1"_s.arg(id));
        ASSERT_NE(b, nullptr) << id;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    static kit::TXBrowse* list(QDialog* dlg) { return dlg->findChild<kit::TXBrowse*>(u"list"_s); }
    static QSpinBox* widthField(QDialog* dlg) { return dlg->findChild<QSpinBox*>(u"id101"_s); }

    QString ini() const { return app->cIniFile; }
};

} // namespace

TEST_F(ColumnDialogTest, MovingTheThirdColumnUpTwiceThenCancelRestoresTheLayout)
{
    makeGrid(4);
    grid->setColumnWidth(2, 99);
    const QString before = grid->SaveState();
    runDialog([&](QDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), u"Configuración de columnas de la rejilla"_s);
        list(dlg)->goToKey(3);
        click(dlg, 404);
        click(dlg, 404);
        // The grid follows live.
        EXPECT_EQ(grid->columnOrder(), (QList<int> { 3, 1, 2, 4 }));
        EXPECT_EQ(list(dlg)->currentKey(), 1);
        widthField(dlg)->setValue(33);
        emit widthField(dlg)->editingFinished();
        EXPECT_EQ(grid->columnWidth(3), 33);
        click(dlg, 401);
    });
    EXPECT_EQ(grid->SaveState(), before);
    EXPECT_EQ(grid->columnOrder(), (QList<int> { 1, 2, 3, 4 }));
    EXPECT_EQ(grid->columnWidth(3), 70);
    EXPECT_EQ(grid->columnWidth(2), 99);
    // The layout the grid had was written under the window's key first.
    EXPECT_EQ(kit::PrivateProfile(ini()).read(u"Browse"_s, u"LiAbm-State"_s).value_or(QString()), before);
    EXPECT_TRUE(responder.texts().isEmpty());
}

TEST_F(ColumnDialogTest, EscapeCancelsLikeCancel)
{
    makeGrid(3);
    const QString before = grid->SaveState();
    runDialog([&](QDialog* dlg) {
        list(dlg)->goToKey(2);
        click(dlg, 403);
        EXPECT_TRUE(grid->isColumnHidden(2));
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    EXPECT_EQ(grid->SaveState(), before);
}

TEST_F(ColumnDialogTest, AcceptKeepsEveryChange)
{
    makeGrid(3);
    runDialog([&](QDialog* dlg) {
        testsupport::saveScreenshot(dlg->grab().toImage(), u"column_dialog.png"_s);
        list(dlg)->goToKey(1);
        click(dlg, 405); // C1 down: C2 C1 C3
        click(dlg, 403); // hide C1, still current
        click(dlg, 400);
    });
    EXPECT_EQ(grid->columnOrder(), (QList<int> { 2, 1, 3 }));
    EXPECT_TRUE(grid->isColumnHidden(1));
    EXPECT_EQ(grid->visibleColumns(), (QList<int> { 2, 3 }));
}

TEST_F(ColumnDialogTest, HidingStopsAtTheLastShownColumn)
{
    makeGrid(3);
    runDialog([&](QDialog* dlg) {
        auto* l = list(dlg);
        for (int row = 1; row <= 2; ++row) {
            l->goToKey(row);
            click(dlg, 403);
        }
        EXPECT_EQ(grid->visibleColumns(), (QList<int> { 3 }));
        EXPECT_TRUE(responder.texts().isEmpty());
        l->goToKey(3);
        click(dlg, 403);
        EXPECT_EQ(responder.texts(), QStringList { u"No se puede ocultar la columna."_s });
        EXPECT_EQ(responder.requests().back().kind, kit::MessageKind::Alert);
        EXPECT_FALSE(grid->isColumnHidden(3));
        // Showing a hidden one again, then the last column may go.
        l->goToKey(1);
        click(dlg, 402);
        EXPECT_FALSE(grid->isColumnHidden(1));
        l->goToKey(3);
        click(dlg, 403);
        EXPECT_TRUE(grid->isColumnHidden(3));
        click(dlg, 400);
    });
    EXPECT_EQ(grid->visibleColumns(), (QList<int> { 1 }));
}

TEST_F(ColumnDialogTest, ASingleColumnGridCannotHideIt)
{
    makeGrid(1);
    runDialog([&](QDialog* dlg) {
        click(dlg, 403);
        click(dlg, 400);
    });
    EXPECT_EQ(responder.texts(), QStringList { u"No se puede ocultar la columna."_s });
    EXPECT_FALSE(grid->isColumnHidden(1));
}

TEST_F(ColumnDialogTest, UpOnTheFirstRowAndDownOnTheLastChangeNothing)
{
    makeGrid(3);
    const QString before = grid->SaveState();
    runDialog([&](QDialog* dlg) {
        list(dlg)->goToKey(1);
        click(dlg, 404);
        list(dlg)->goToKey(3);
        click(dlg, 405);
        EXPECT_EQ(grid->SaveState(), before);
        EXPECT_EQ(list(dlg)->currentKey(), 3);
        click(dlg, 400);
    });
    EXPECT_EQ(responder.texts(),
        (QStringList { u"No se puede desplazar la columna."_s, u"No se puede desplazar la columna."_s }));
    EXPECT_EQ(responder.requests().front().kind, kit::MessageKind::Stop);
    EXPECT_EQ(grid->SaveState(), before);
}

TEST_F(ColumnDialogTest, AfterUpTheWidthFieldFollowsTheMovedColumn)
{
    makeGrid(3);
    runDialog([&](QDialog* dlg) {
        list(dlg)->goToKey(3);
        EXPECT_EQ(widthField(dlg)->value(), 70);
        click(dlg, 404);
        EXPECT_EQ(widthField(dlg)->value(), 70);
        // Typed into the field and left with Tab: the moved column takes it.
        QSpinBox* w = widthField(dlg);
        QApplication::setActiveWindow(dlg);
        w->setFocus();
        ASSERT_TRUE(testsupport::waitUntil([w] { return w->hasFocus(); }));
        w->selectAll();
        QTest::keyClicks(w, u"125"_s);
        QTest::keyClick(w, Qt::Key_Tab);
        EXPECT_EQ(grid->columnWidth(3), 125);
        EXPECT_EQ(grid->view()->horizontalHeader()->sectionSize(2), 125);
        EXPECT_EQ(grid->columnWidth(2), 60);
        click(dlg, 400);
    });
    EXPECT_EQ(grid->columnWidth(3), 125);
}

TEST_F(ColumnDialogTest, DoubleClickTogglesTheRowAndTheListShowsTheCheck)
{
    makeGrid(3);
    runDialog([&](QDialog* dlg) {
        auto* view = list(dlg)->view();
        auto* model = view->model();
        EXPECT_EQ(model->index(1, 0).data(Qt::UserRole + 2).toString(), u"16_CHECK"_s);
        EXPECT_EQ(model->index(1, 1).data().toString(), u"C2"_s);
        const QPoint at = view->visualRect(model->index(1, 1)).center();
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        EXPECT_TRUE(grid->isColumnHidden(2));
        EXPECT_EQ(model->index(1, 0).data(Qt::UserRole + 2).toString(), QString());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        EXPECT_FALSE(grid->isColumnHidden(2));
        click(dlg, 400);
    });
}

TEST(GridLook, StandardLook)
{
    kit::TXBrowse grid;
    kit::XbColumn c;
    c.header = u"A"_s;
    grid.addColumn(c);
    grid.addColumn(c);
    grid.setSelectedColumn(2);
    UT_BRWROWCONFIG(&grid);
    const kit::XbLook& l = grid.look();
    EXPECT_EQ(l.headerHeight, 24);
    EXPECT_EQ(l.rowHeight, 20);
    EXPECT_EQ(l.marquee, kit::XbLook::RowMarquee);
    EXPECT_TRUE(l.recordSelector);
    EXPECT_TRUE(l.dividersFullHeight);
    EXPECT_EQ(l.rowDividers, kit::XbLook::NoLine);
    EXPECT_EQ(l.stretchColumn, -1);
    EXPECT_EQ(l.frozenColumns, 0);
    EXPECT_FALSE(l.multiSelect);
    EXPECT_EQ(l.text, QColor(Qt::black));
    EXPECT_EQ(l.background, QColor(Qt::white));
    EXPECT_EQ(grid.selectedColumn(), 1);
}

TEST(RoundBox, OutlineOnlyWithThePenWidthGivenAndThePainterPutBack)
{
    struct Case {
        std::optional<int> pen;
        int thickness;
    };
    for (const Case& c : { Case { std::nullopt, 1 }, Case { 3, 3 } }) {
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        const QPen pen(Qt::green);
        const QBrush brush(Qt::yellow);
        p.setPen(pen);
        p.setBrush(brush);
        // Colour 0x00BBGGRR: blue 0x10, green 0x20, red 0xC0.
        ASSERT_TRUE(ROUNDBOX(&p, 5, 5, 35, 25, 4, 4, 0x1020C0, c.pen));
        EXPECT_EQ(p.pen(), pen);
        EXPECT_EQ(p.brush(), brush);
        p.end();
        const QColor edge = img.pixelColor(20, 5);
        EXPECT_EQ(edge, QColor(0xC0, 0x20, 0x10));
        // Inside the outline nothing is filled; the pen is as thick as asked.
        EXPECT_EQ(img.pixelColor(20, 15), QColor(Qt::white));
        EXPECT_EQ(img.pixelColor(20, 5 + c.thickness + 1), QColor(Qt::white));
        if (c.thickness == 1) {
            EXPECT_EQ(img.pixelColor(20, 6), QColor(Qt::white));
            // Right and bottom edges are excluded: the outline ends one pixel before.
            EXPECT_EQ(img.pixelColor(34, 15), QColor(0xC0, 0x20, 0x10));
            EXPECT_EQ(img.pixelColor(35, 15), QColor(Qt::white));
            EXPECT_EQ(img.pixelColor(20, 24), QColor(0xC0, 0x20, 0x10));
        }
    }
    EXPECT_FALSE(ROUNDBOX(nullptr, 0, 0, 10, 10, 2, 2, 0));
    QPainter idle;
    EXPECT_FALSE(ROUNDBOX(&idle, 0, 0, 10, 10, 2, 2, 0));
}
