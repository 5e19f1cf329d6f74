// Driving the software window and its form inside the running program over
// a small sample folder: the ribbon's "Software" button, the window's menu
// items, the form's fields found by id and typed into with real keys, and
// the tables read back. The program, the scripted boxes and the typing
// helpers are the books tests' own (books_form_support.h).
#pragma once

#include "books_form_support.h"
#include "catalogues/software.h"
#include "platform/kit/ribbonbar.h"

#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

namespace softwaretest {

using namespace Qt::Literals::StringLiterals;

class SoftwareAppTest : public bookstest::BooksFormTest {
protected:
    SoftwareAppTest() { registerSoftwareEntries(); }

    // The ribbon's "Software" button, on its own ribbon tab.
    void pressSoftwareButton()
    {
        auto* ribbon = app->oWndMain->findChild<kit::TRibbonBar*>();
        ASSERT_NE(ribbon, nullptr);
        int tab = -1;
        for (int i = 0; i < ribbon->tabCount(); ++i)
            if (ribbon->tabCaption(i).startsWith(QStringLiteral("Software")))
                tab = i;
        ASSERT_GE(tab, 0);
        QTest::mouseClick(ribbon, Qt::LeftButton, {}, ribbon->tabRect(tab).center());
        QCoreApplication::processEvents();
        kit::TRibbonButton* button = nullptr;
        for (auto* b : ribbon->page(tab)->findChildren<kit::TRibbonButton*>())
            if (b->text() == QStringLiteral("Software"))
                button = b;
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    // A sample folder, the program started and the software window open.
    void startOnSoftware(std::uint32_t books)
    {
        startOn(
            books, [this] { pressSoftwareButton(); }, QStringLiteral("SOFTWARE"));
    }

    catalogue::CatalogueWindow* softwareWindow() const
    {
        return catalogue::CatalogueWindow::open(QStringLiteral("SOFTWARE"));
    }
    dbf::Table& software() const { return area("SO"); }
    QString programText(const char* field) const { return textOf(software(), field); }

    // Clicks the software window's menu item of that caption.
    void clickSoftwareItem(const QString& caption) { clickMenuItem(softwareWindow()->menu(), caption); }

    // Runs the window command `caption` and acts on the dialog it opens.
    void withSoftwareDialog(const QString& caption, const std::function<void(QDialog*)>& act)
    {
        withDialogFrom(softwareWindow()->menu(), caption, act);
    }

    // The number of visible programs.
    int programCount() const { return liveCount(software()); }

    // Goes to the first program of the current order and shows it.
    void goToFirstProgram()
    {
        ASSERT_TRUE(software().goTop().ok());
        softwareWindow()->grid()->refresh();
    }

    // Sets fields of the current program directly (a fixture, not the form).
    void setProgram(const std::function<void(dbf::Table&)>& change)
    {
        setCurrent(software(), softwareWindow(), change);
    }

    // The current program with no loan and none of the cited names, so
    // each test starts from a known record.
    void clearProgram()
    {
        ASSERT_NO_FATAL_FAILURE(setProgram([](dbf::Table& t) {
            for (const char* f : { "SOPRESTAD", "SOMATERIA", "SOGUARDADO", "SOEDITOR", "SOIMAGEN" })
                ASSERT_TRUE(t.putText(f, {}).ok());
            ASSERT_TRUE(t.putDate("SOFECHA", {}).ok());
        }));
    }

    // Loan-book entries of software: code | title | borrower | date.
    QStringList softwareLoans() const { return loanEntriesOfType(4); }

    // The form's page `index` brought to the front.
    static QWidget* formPage(QDialog* dlg, int index) { return folderPage(dlg, "id106", index); }
};

inline const QString kSubject = u"Zeta Materia Soft"_s;
inline const QString kLocationA = u"Zeta Cajon Uno"_s;
inline const QString kLocationB = u"Zeta Cajon Dos"_s;
inline const QString kCompany = u"Zeta Compania"_s;
inline const QString kCode = u"0000099999"_s;

// The software window over a small sample folder, with a subject, two
// locations and a company of the software lists, two contacts to lend to,
// and a first program of known code that cites nothing and is not lent.
class SoftwareItemTest : public SoftwareAppTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startOnSoftware(40));
        ASSERT_NO_FATAL_FAILURE(addEntry("MA", "MATIPO", "S", "MAMATERIA", kSubject, "MANUMLIBR", 3));
        // A book subject of the same name: never counted by a program.
        ASSERT_NO_FATAL_FAILURE(addEntry("MA", "MATIPO", "L", "MAMATERIA", kSubject, "MANUMLIBR", 5));
        ASSERT_NO_FATAL_FAILURE(addEntry("UB", "UBTIPO", "S", "UBUBICACI", kLocationA, "UBITEMS", 2));
        ASSERT_NO_FATAL_FAILURE(addEntry("UB", "UBTIPO", "S", "UBUBICACI", kLocationB, "UBITEMS", 0));
        ASSERT_NO_FATAL_FAILURE(addEntry("ED", "EDTIPO", "S", "EDNOMBRE", kCompany, "EDNUMEJEM", 1));
        for (const char* contact : { "Ana Prestataria", "Luis" }) {
            dbf::Table& agenda = area("AG");
            ASSERT_TRUE(agenda.appendBlank().ok());
            ASSERT_TRUE(agenda.putText("PENOMBRE", contact).ok());
            ASSERT_TRUE(agenda.commit().ok());
        }
        if (OAGET())
            OAGET()->markChanged({ u"MaSo"_s, u"UbSo"_s, u"EdSo"_s, u"AgTo"_s });
        ASSERT_NO_FATAL_FAILURE(goToFirstProgram());
        ASSERT_NO_FATAL_FAILURE(clearProgram());
        ASSERT_NO_FATAL_FAILURE(setProgram([](dbf::Table& t) {
            ASSERT_TRUE(t.putText("SOCODIGO", kit::toAnsi(kCode)).ok());
            ASSERT_TRUE(t.putNumber("SOENTORNO6", 3).ok());
        }));
        boxes.clear();
    }

    int subjectCount(const char* kind = "S") const
    {
        return counterOf("MA", "MAMATERIA", kSubject, "MANUMLIBR", "MATIPO", kind);
    }
    int locationCount(const QString& name) const { return counterOf("UB", "UBUBICACI", name, "UBITEMS"); }
    int companyCount() const { return counterOf("ED", "EDNOMBRE", kCompany, "EDNUMEJEM"); }

    // The environment radio checked on the form's first page (1 to 5), 0
    // for none.
    static int checkedEnvironment(QDialog* dlg)
    {
        QWidget* edition = formPage(dlg, 0);
        int checked = 0;
        for (int option = 1; option <= 5; ++option) {
            auto* b = qobject_cast<QRadioButton*>(kit::findControl(edition, 101 + option));
            if (b && b->isChecked())
                checked = checked ? -1 : option;
        }
        return checked;
    }
};

} // namespace softwaretest
