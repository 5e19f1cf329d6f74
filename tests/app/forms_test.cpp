// Every form the windows' "Nuevo" opens, and every window's search, used as
// a user does over a sample folder. Enter: one Enter in a search runs it; in
// a form Enter walks the fields of the page it opens on in their order
// (never onto a button) until a memo or a grid, which keep Enter, or the
// last field, from which it presses "&Aceptar". Size: each form fits the screen
// with every page tab whole, and the disc form's track grid grows with it.
#include "app/modules.h"
#include "collection/catalogue.h"
#include "platform/kit/controls.h"
#include "platform/kit/ribbonbar.h"
#include "platform/kit/xbrowse.h"
#include "program_fixture.h"
#include "qt_support.h"
#include "shell/entrypoints.h"
#include "ui/tvitem.h"
#include "ui/tvmenu.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Clicks the item of that caption of a side menu; false when it has none.
bool clickItem(ui::TVMenu* menu, const QString& caption)
{
    for (int n = 1; menu && n <= menu->itemCount(); ++n) {
        ui::TVItem* item = menu->item(n);
        if (item->cCaption == caption && item->bAction) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(menu->width() / 2, item->nTop() + item->nHeight() / 2));
            return true;
        }
    }
    return false;
}

bool isButton(const QWidget* w)
{
    return qobject_cast<const QPushButton*>(w) || qobject_cast<const QToolButton*>(w)
        || qobject_cast<const QTabBar*>(w);
}

// The widgets Tab reaches in `dlg` now, in their order, buttons left out.
QList<QWidget*> fieldsInTabOrder(QDialog* dlg)
{
    QList<QWidget*> fields;
    for (QWidget* w = dlg->nextInFocusChain(); w && w != dlg; w = w->nextInFocusChain())
        if (w->window() == dlg && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)
            && !w->focusProxy() && !isButton(w))
            fields << w;
    return fields;
}

QString describe(const QWidget* w)
{
    if (!w)
        return u"nothing"_s;
    return QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName();
}

// Runs `command` and acts on the first modal dialog it shows, from a timer
// (the command may open it later, from the event loop); returns once nothing
// modal is left or after 20 s, at once when `command` says it did nothing.
void onModal(const std::function<bool()>& command, const std::function<void(QDialog*)>& act)
{
    bool done = false;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible())
            return;
        timer.stop();
        done = true;
        act(d);
    });
    timer.start();
    if (!command())
        return;
    testsupport::waitUntil([&] { return done && !QApplication::activeModalWidget(); }, 20000);
    timer.stop();
    // A dialog left open by a failure is closed so the next window can open.
    while (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        ADD_FAILURE() << "left open: " << d->objectName().toStdString();
        d->reject();
        QCoreApplication::processEvents();
    }
}

// The dialog is active and `w` (any field of it when null) has the focus.
bool takesFocus(QDialog* dlg, QWidget* w = nullptr)
{
    QApplication::setActiveWindow(dlg);
    return testsupport::waitUntil([&] {
        QWidget* f = QApplication::focusWidget();
        return f && (w ? f == w : f->window() == dlg && !isButton(f));
    });
}

class FormsTest : public testsupport::ProgramTest {
protected:
    FormsTest() { registerModules(); }

    // Presses Enter from the form's first field on, over the page the form
    // opens on (the other pages' fields are not visited): each press must
    // move to the next field, and the one in the last field press
    // "&Aceptar". The walk ends at a multi-line text (where Enter is a new
    // line) or a grid, which keep Enter.
    void walkWithEnter(QDialog* dlg, int unique)
    {
        auto* ok = dlg->findChild<QPushButton*>(u"id1"_s);
        ASSERT_NE(ok, nullptr);
        ASSERT_TRUE(takesFocus(dlg));
        QSignalSpy pressed(ok, &QAbstractButton::clicked);
        QWidget* w = QApplication::focusWidget();
        // A name nobody has, so that the name checks let it pass.
        if (auto* edit = qobject_cast<QLineEdit*>(w); edit && !edit->isReadOnly())
            QTest::keyClicks(edit, u"Zq Enter %1"_s.arg(unique));
        for (int step = 0; step < 60; ++step) {
            if (qobject_cast<QPlainTextEdit*>(w)) {
                // A memo takes Enter as a new line.
                QTest::keyClick(w, Qt::Key_Return);
                EXPECT_EQ(QApplication::focusWidget(), w);
                EXPECT_EQ(pressed.count(), 0);
                EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(w)->toPlainText().contains(u'\n'));
                return;
            }
            if (qobject_cast<QAbstractItemView*>(w))
                return;
            const QList<QWidget*> fields = fieldsInTabOrder(dlg);
            const qsizetype at = fields.indexOf(w);
            ASSERT_GE(at, 0) << describe(w).toStdString();
            QTest::keyClick(w, Qt::Key_Return);
            if (at + 1 == fields.size()) {
                EXPECT_EQ(pressed.count(), 1) << "Enter in the last field " << describe(w).toStdString();
                return;
            }
            ASSERT_EQ(pressed.count(), 0);
            QWidget* now = QApplication::focusWidget();
            ASSERT_EQ(now, fields[at + 1]) << describe(w).toStdString() << " -> " << describe(now).toStdString() << " "
                                           << boxes.texts().join(u'|').toStdString();
            w = now;
        }
    }

    // Opens the form of each window's first side-menu item ("Nuevo",
    // "Nueva"), runs `act` on it and cancels it if still open; returns the
    // number of forms opened.
    int forEachForm(const std::function<void(QDialog*)>& act)
    {
        int forms = 0;
        forEachWindow([&](const QString& where, catalogue::CatalogueWindow* window) {
            onModal(
                [&] {
                    if (clickItem(window->commandMenu(), u"Nuevo"_s) || clickItem(window->commandMenu(), u"Nueva"_s))
                        return true;
                    // Only the loan book adds nothing itself.
                    EXPECT_TRUE(where.endsWith(u"Préstamos"_s)) << where.toStdString();
                    return false;
                },
                [&](QDialog* dlg) {
                    ++forms;
                    SCOPED_TRACE(dlg->objectName().toStdString());
                    act(dlg);
                    if (dlg->isVisible())
                        testsupport::pressButton(dlg, 2);
                });
        });
        return forms;
    }

    // Each window a ribbon button of the collection tabs opens, with its caption.
    void forEachWindow(const std::function<void(const QString&, catalogue::CatalogueWindow*)>& act)
    {
        auto* ribbon = app->oWndMain->findChild<kit::TRibbonBar*>();
        ASSERT_NE(ribbon, nullptr);
        for (int tab = 1; tab <= 4; ++tab) {
            for (kit::TRibbonGroup* group : ribbon->groups(tab)) {
                for (kit::TRibbonButton* button : group->buttons()) {
                    ribbon->setSelectedTab(tab);
                    QCoreApplication::processEvents();
                    QTest::mouseClick(button, Qt::LeftButton);
                    QCoreApplication::processEvents();
                    catalogue::CatalogueWindow* window = catalogue::CatalogueWindow::open();
                    if (!window)
                        continue;
                    const QString where = group->caption() + u" / "_s + button->text();
                    SCOPED_TRACE(where.toStdString());
                    act(where, window);
                    boxes.clear();
                }
            }
        }
    }
};

TEST_F(FormsTest, OneEnterRunsEverySearch)
{
    ASSERT_NO_FATAL_FAILURE(makeData(30));
    ASSERT_NO_FATAL_FAILURE(start());
    int searches = 0;
    forEachWindow([&](const QString& where, catalogue::CatalogueWindow* window) {
        bool opened = false;
        bool stillAsking = true;
        onModal(
            [&] {
                if (clickItem(window->commandMenu(), u"Buscar"_s))
                    return true;
                // Only the loan book has no search.
                EXPECT_TRUE(where.endsWith(u"Préstamos"_s)) << where.toStdString();
                stillAsking = false;
                return false;
            },
            [&](QDialog* dlg) {
                opened = true;
                EXPECT_EQ(dlg->objectName(), u"DLG_BUSCAR"_s);
                auto* edit = dlg->findChild<QLineEdit*>(u"id101"_s);
                if (edit && takesFocus(dlg, edit)) {
                    QTest::keyClicks(edit, u"qzxqzq"_s);
                    QTest::keyClick(edit, Qt::Key_Return);
                } else {
                    ADD_FAILURE() << "the search field has not the focus";
                }
                stillAsking = dlg->isVisible();
                if (stillAsking)
                    testsupport::pressButton(dlg, 2);
            });
        QCoreApplication::processEvents();
        if (!opened)
            return;
        ++searches;
        EXPECT_FALSE(stillAsking) << "Enter only left the field";
        // Nothing holds that text: the search ran and said so.
        EXPECT_EQ(boxes.texts().size(), 1) << boxes.texts().join(u'|').toStdString();
    });
    EXPECT_GT(searches, 30);
}

TEST_F(FormsTest, EnterWalksEachFormsOpeningPageUntilAMemoAGridOrAceptar)
{
    ASSERT_NO_FATAL_FAILURE(makeData(30));
    ASSERT_NO_FATAL_FAILURE(start());
    int unique = 0;
    const int forms = forEachForm([&](QDialog* dlg) { walkWithEnter(dlg, ++unique); });
    EXPECT_GT(forms, 30);
}

TEST_F(FormsTest, EveryFormFitsTheScreenWithItsTabsWhole)
{
    ASSERT_NO_FATAL_FAILURE(makeData(30));
    ASSERT_NO_FATAL_FAILURE(start());
    bool sawTracks = false;
    const int forms = forEachForm([&](QDialog* dlg) {
        QCoreApplication::processEvents();
        const QRect room = dlg->screen()->availableGeometry();
        EXPECT_LE(dlg->frameGeometry().width(), room.width());
        EXPECT_LE(dlg->frameGeometry().height(), room.height());
        // And it can shrink to the smallest screen the program supports,
        // 1024 x 768 less a title bar and a panel.
        EXPECT_LE(dlg->minimumWidth(), 1024);
        EXPECT_LE(dlg->minimumHeight(), 768 - 48);
        for (QTabWidget* folder : dlg->findChildren<QTabWidget*>()) {
            QTabBar* bar = folder->tabBar();
            for (int i = 0; i < bar->count(); ++i) {
                SCOPED_TRACE(bar->tabText(i).toStdString());
                EXPECT_TRUE(bar->rect().contains(bar->tabRect(i)));
                // Room for the whole caption (an accelerator's "&" shows no width).
                const QString caption = QString(bar->tabText(i)).remove(u'&');
                EXPECT_GT(bar->tabRect(i).width(), bar->fontMetrics().horizontalAdvance(caption));
            }
            for (QToolButton* scroll : bar->findChildren<QToolButton*>())
                EXPECT_FALSE(scroll->isVisible());
        }
        if (dlg->objectName() != u"MU_FORM"_s)
            return;
        // The track grid, on its page, follows the form's height.
        auto* folder = dlg->findChild<QTabWidget*>();
        ASSERT_NE(folder, nullptr);
        QWidget* tracks = nullptr;
        for (int i = 0; i < folder->count(); ++i)
            if (folder->tabText(i).remove(u'&') == u"Canciones"_s)
                tracks = folder->widget(i);
        ASSERT_NE(tracks, nullptr);
        QTest::mouseClick(
            folder->tabBar(), Qt::LeftButton, {}, folder->tabBar()->tabRect(folder->indexOf(tracks)).center());
        QCoreApplication::processEvents();
        auto* grid = tracks->findChild<kit::TXBrowse*>();
        ASSERT_NE(grid, nullptr);
        sawTracks = true;
        const int before = grid->height();
        dlg->resize(dlg->width(), dlg->height() + 120);
        QCoreApplication::processEvents();
        EXPECT_EQ(grid->height(), before + 120);
    });
    EXPECT_GT(forms, 30);
    EXPECT_TRUE(sawTracks);
}

} // namespace
