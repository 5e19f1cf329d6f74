// Folders whose pages are templates of their own: pages built and captioned,
// ids found page by page, accelerators, the page-change action, and the
// leaving check of a field on a page.
#include "platform/kit/controls.h"
#include "platform/kit/dialog.h"
#include "platform/kit/folder.h"
#include "platform/kit/get.h"
#include "platform/kit/responder.h"

#include "qt_support.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>

namespace {

// Fixture for the folder tests: each test gets a fresh dialog from the "TEST_FOLDER" template with
// a two-page folder on its control 100, the pages taken from "TEST_FOLDER_A" and "test_folder_b".
// TearDown fails the test if the responder still holds any request, and prints their texts joined
// by '|'.
class FolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dlg = std::make_unique<kit::TDialog>(QStringLiteral("TEST_FOLDER"));
        // The folder is built only once the template has loaded; the ASSERT ends SetUp before that
        // when it has not.
        ASSERT_TRUE(dlg->isValid());
        // The second page's template is named in lower case; PagesAreBuiltFromTheirTemplates
        // expects it to load all the same.
        folder = new kit::TFolder(100, dlg.get(), { QStringLiteral("&Edición"), QStringLiteral("Co&lección") },
            { QStringLiteral("TEST_FOLDER_A"), QStringLiteral("test_folder_b") });
    }

    void TearDown() override
    {
        EXPECT_TRUE(responder.requests().empty()) << responder.texts().join(u'|').toStdString();
    }

    // Shows and activates the dialog and waits for it, so that key and mouse events sent
    // afterwards reach it.
    void show()
    {
        dlg->show();
        QApplication::setActiveWindow(dlg.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    }

    kit::ScriptedResponder responder;
    std::unique_ptr<kit::TDialog> dlg;
    kit::TFolder* folder = nullptr;
};

TEST_F(FolderTest, PagesAreBuiltFromTheirTemplates)
{
    ASSERT_EQ(folder->count(), 2); // the template's own page is replaced
    EXPECT_EQ(folder->tabs()->tabText(0), QStringLiteral("&Edición"));
    EXPECT_EQ(folder->tabs()->tabText(1), QStringLiteral("Co&lección"));
    EXPECT_TRUE(folder->TEST_pageLoaded(0));
    EXPECT_TRUE(folder->TEST_pageLoaded(1));
    EXPECT_EQ(folder->page(0)->objectName(), QStringLiteral("TEST_FOLDER_A"));

    // Page templates in dialog units are converted as dialogs are.
    const QRect expected = kit::dialogUnitsToPixels(QRect(8, 8, 120, 12), kit::TDialog::programFont());
    EXPECT_EQ(folder->control<QLineEdit>(0, 100)->geometry(), expected);
}

// Ids 100 and 101 exist on more than one page and on the dialog itself, so each lookup here names
// the scope it searches.
TEST_F(FolderTest, IdsAreFoundPageByPage)
{
    QLineEdit* mainField = dlg->control<QLineEdit>(101);
    QWidget* onA = folder->control(0, 101);
    ASSERT_NE(onA, nullptr);
    EXPECT_NE(onA, folder->control(1, 100));
    EXPECT_NE(folder->control(0, 100), folder->control(1, 100));

    // From the dialog, an id names the dialog's own control, never a page's.
    EXPECT_EQ(kit::findControl(dlg.get(), 101), mainField);
    // 102 exists only on a page, so a search of the dialog alone finds nothing.
    EXPECT_EQ(kit::findControl(dlg.get(), 102), nullptr);
    // Through the folder, the first page that has it.
    EXPECT_EQ(folder->control(101), onA);
    // The typed lookup by id alone lands on page 1's combo box, the same widget that the
    // page-scoped lookup returns.
    EXPECT_EQ(folder->control<QComboBox>(103), folder->control(1, 103));
    EXPECT_EQ(folder->control(999), nullptr);
    // pageOf gives the index of the page holding a control, and -1 for the dialog's own controls.
    EXPECT_EQ(folder->pageOf(folder->control(1, 103)), 1);
    EXPECT_EQ(folder->pageOf(mainField), -1);
}

// Controls made with a page as their container find their ids on that page. Each one shows its
// variable as soon as it is made: "@!" upper-cases the text, the check box takes the bool, and the
// combo selects the item that matches "dos" (index 1).
TEST_F(FolderTest, ControlsOnPagesAreRedefinedOnThePage)
{
    QString publisher = QStringLiteral("Alfaguara ");
    bool disk = true;
    QString item = QStringLiteral("dos");
    auto* get = new kit::TGet(100, folder->page(0), kit::bind(publisher), QStringLiteral("@!"));
    auto* box = new kit::TCheckBox(102, folder->page(0), kit::bind(disk));
    auto* combo
        = new kit::TComboBox(103, folder->page(1), kit::bind(item), { QStringLiteral("uno"), QStringLiteral("dos") });
    EXPECT_EQ(get->edit()->text(), QStringLiteral("ALFAGUARA "));
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(combo->combo()->currentIndex(), 1);
    // The form's controls include the pages', in the order they were made.
    const QList<kit::TControl*> all = kit::controlsOf(dlg.get());
    // One folder plus the three controls made here; all[2] is the check box.
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all[0], folder);
    EXPECT_EQ(all[1], get);
    EXPECT_EQ(all[3], combo);
}

// The change action receives (now, before). Alt+L is the accelerator of "Co&lección", so it
// switches to page 1 while the focus stays on a dialog field that has no check.
TEST_F(FolderTest, AcceleratorsAndClicksChangeThePage)
{
    std::vector<std::pair<int, int>> changes;
    folder->setChange([&](int now, int before) { changes.emplace_back(now, before); });
    QString title(10, u' ');
    new kit::TGet(101, dlg.get(), kit::bind(title));
    show();
    dlg->control(101)->setFocus();
    QTest::keyClick(dlg->control(101), Qt::Key_L, Qt::AltModifier);
    EXPECT_EQ(folder->current(), 1);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], std::make_pair(1, 0));

    QTabBar* bar = folder->tabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    EXPECT_EQ(folder->current(), 0);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1], std::make_pair(0, 1));

    // showPageOf brings forward the page holding the control and returns true; it returns false
    // for a control that is not on any page.
    EXPECT_TRUE(folder->showPageOf(folder->control(1, 100)));
    EXPECT_EQ(folder->current(), 1);
    EXPECT_FALSE(folder->showPageOf(dlg->control(101)));
}

// The page's field refuses while volumes is 0. Both a tab click and an accelerator run the check
// once each and leave page 0 in front, with the focus still on the field; once "3" is typed, the
// third check passes and the click goes on to page 1.
TEST_F(FolderTest, AFieldThatRefusesKeepsItsPageInFront)
{
    int volumes = 0;
    int checks = 0;
    auto* get = new kit::TGet(101, folder->page(0), kit::bind(volumes), QStringLiteral("@E 999,999"));
    get->setValid([&] {
        ++checks;
        return volumes > 0;
    });
    show();
    get->setFocus();
    QTabBar* bar = folder->tabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(folder->current(), 0);
    QTest::keyClick(get->edit(), Qt::Key_L, Qt::AltModifier);
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(folder->current(), 0);
    EXPECT_EQ(QApplication::focusWidget(), get->edit());

    QTest::keyClicks(get->edit(), QStringLiteral("3"));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(checks, 3);
    EXPECT_EQ(volumes, 3);
    EXPECT_EQ(folder->current(), 1);
}

// Builds the folder on the template's existing tab widget instead of by id. The missing page
// template yields exactly one message naming it, the page still counts but is not loaded, and id()
// reports the widget's id, 100.
TEST(FolderPages, AMissingPageTemplateIsReportedAndLeftEmpty)
{
    kit::ScriptedResponder responder;
    kit::TDialog dlg(QStringLiteral("TEST_FOLDER"));
    kit::TFolder folder(static_cast<QTabWidget*>(dlg.control(100)), { QStringLiteral("A"), QStringLiteral("B") },
        { QStringLiteral("TEST_FOLDER_A"), QStringLiteral("NO_SUCH_PAGE") });
    EXPECT_EQ(folder.count(), 2);
    EXPECT_TRUE(folder.TEST_pageLoaded(0));
    EXPECT_FALSE(folder.TEST_pageLoaded(1));
    EXPECT_EQ(folder.id(), 100);
    ASSERT_EQ(responder.requests().size(), 1u);
    EXPECT_TRUE(responder.requests()[0].text.contains(QStringLiteral("NO_SUCH_PAGE")));
}

} // namespace
