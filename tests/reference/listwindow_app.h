// The running program over a sample data folder, for the tests that drive
// the reference lists' windows as a user does: the settings point at a
// folder written by the sample generator, the main window is shown at
// 1024 × 768, and a list's window opens through its entry with the kind (as
// the ribbon's buttons call it). The forms and delete of the lists, and the
// catalogues' forms, are recorders here. Message boxes go to a scripted
// responder.
#pragma once

#include "catalogues/collections.h"
#include "collection/catalogue.h"
#include "datacmd/areas.h"
#include "datacmd/entries.h"
#include "datacmd/open.h"
#include "kgen/sampledata.h"
#include "platform/dbf/table.h"
#include "platform/kit/ansi.h"
#include "platform/kit/ini.h"
#include "platform/kit/mainwindow.h"
#include "platform/kit/responder.h"
#include "platform/kit/xbrowse.h"
#include "program_fixture.h"
#include "qt_support.h"
#include "reference/listwindows.h"
#include "shell/aget.h"
#include "shell/app.h"
#include "shell/entrypoints.h"
#include "test_support.h"
#include "ui/tvitem.h"
#include "ui/tvmenu.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace reftest {

class ListWindowApp : public testsupport::ProgramTest {
protected:
    std::vector<testsupport::RecordedCall> calls;
    QStringList recorded;

    ListWindowApp()
    {
        registerDataLayer();
        registerCollections();
        reference::registerListWindows(catalogue::registerCatalogue);
        DB_SETUP();
        // The lists' forms and delete, and the catalogues' forms.
        for (const reference::ListWindow& w : reference::listWindows())
            for (const QString& suffix : { QStringLiteral("FORM"), QStringLiteral("BORRAR") })
                if (!recorded.contains(w.list->prefix + suffix))
                    recorded << w.list->prefix + suffix;
        recorded << QStringLiteral("LIFORM") << QStringLiteral("MUFORM") << QStringLiteral("VIFORM")
                 << QStringLiteral("SOFORM") << QStringLiteral("INFORM");
        for (const QString& name : recorded)
            defineEntry(name, [this, name](const QVariantList& args) {
                calls.push_back({ name, args });
                return QVariant();
            });
    }

    ~ListWindowApp() override
    {
        closeApp();
        for (const QString& name : recorded)
            undefineEntry(name);
    }

    // Changes the data folder before the program starts: `change` runs with
    // every table open.
    void editData(const std::function<void()>& change)
    {
        data::setDataFolder(data);
        ASSERT_TRUE(DB_OPENALL());
        change();
        DBCLOSEALL();
        data::setDataFolder({});
    }

    // Opens the window of a list and kind as its ribbon button does (a
    // table of one list with no kind).
    void openList(const QString& module, QChar kind)
    {
        callEntry(module, { kind.isNull() ? QString() : QString(kind) });
        QCoreApplication::processEvents();
    }

    catalogue::CatalogueWindow* window() const { return catalogue::CatalogueWindow::open(); }
    dbf::Table& table(const char* alias) const { return *data::workAreas().find(alias); }

    void closeWindow()
    {
        if (window())
            window()->container()->End();
        testsupport::waitUntil([&] { return app->oDlg.isNull(); });
    }

    void key(Qt::Key k, Qt::KeyboardModifiers mods = {})
    {
        QTest::keyClick(window()->grid()->view(), k, mods);
        QCoreApplication::processEvents();
    }

    QStringList menuCaptions() const
    {
        QStringList captions;
        ui::TVMenu* menu = window()->commandMenu();
        for (int n = 1; n <= menu->itemCount(); ++n)
            if (!menu->item(n)->cCaption.isEmpty())
                captions << menu->item(n)->cCaption;
        return captions;
    }

    void clickItem(const QString& caption)
    {
        ui::TVMenu* menu = window()->commandMenu();
        for (int n = 1; n <= menu->itemCount(); ++n) {
            ui::TVItem* item = menu->item(n);
            if (item->cCaption == caption) {
                QTest::mouseClick(
                    menu, Qt::LeftButton, {}, QPoint(menu->width() / 2, item->nTop() + item->nHeight() / 2));
                QCoreApplication::processEvents();
                return;
            }
        }
        FAIL() << "no item " << caption.toStdString();
    }

    // Whether the current record of `t` is an entry of `list`: its kind
    // letter, its role flags in the address book; every category whatever
    // its kind, and every entry of a table of one list.
    static bool belongs(const reference::RefList& list, const dbf::Table& t)
    {
        if (list.alias == u"CA" || !list.hasKind())
            return true;
        if (list.alias == u"AG") {
            if (list.kind == u'P')
                return t.logical("PEPROPIET");
            if (list.kind == u'O')
                return t.logical("PECOMPRAS");
            return !t.logical("PEPROPIET") && !t.logical("PECOMPRAS");
        }
        return kit::fromAnsi(t.text(list.kindField.toStdString())) == QString(list.kind);
    }

    // The record numbers of the entries of a kind that are not deleted, in
    // record order.
    std::vector<std::uint32_t> entriesOf(const reference::RefList& list)
    {
        std::vector<std::uint32_t> out;
        dbf::Table& t = table(list.alias.toStdString().c_str());
        const int order = t.orderNumber();
        const std::uint32_t recno = t.eof() ? 0 : t.recno();
        EXPECT_TRUE(t.selectOrder(0).ok());
        for (std::uint32_t r = 1; r <= t.lastRec(); ++r) {
            EXPECT_TRUE(t.goTo(r).ok());
            if (!t.deleted() && belongs(list, t))
                out.push_back(r);
        }
        EXPECT_TRUE(t.selectOrder(order).ok());
        EXPECT_TRUE(t.goTo(recno).ok());
        return out;
    }

    // Does `act` on the modal dialog titled `title` once it is on screen,
    // without waiting for it: a timer looks for it, so code that lets
    // pending events through before it opens the dialog is not held up.
    // Gives up after 10 s.
    static void whenModal(const QString& title, std::function<void(QDialog*)> act)
    {
        auto* timer = new QTimer;
        auto* elapsed = new QElapsedTimer;
        elapsed->start();
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, [timer, elapsed, title, act = std::move(act)] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            const bool found = dlg && dlg->isVisible() && dlg->windowTitle() == title;
            if (!found && elapsed->elapsed() < 10000)
                return;
            timer->stop();
            timer->deleteLater();
            delete elapsed;
            if (found)
                act(dlg);
            else
                ADD_FAILURE() << "no dialog " << title.toStdString();
        });
        timer->start();
    }

    // The modal dialog titled `title` once it is on screen (nullptr after 5 s).
    static QDialog* waitForDialog(const QString& title)
    {
        QDialog* found = nullptr;
        testsupport::waitUntil([&] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dlg && dlg->isVisible() && dlg->windowTitle() == title)
                found = dlg;
            return found != nullptr;
        });
        return found;
    }
};

} // namespace reftest
