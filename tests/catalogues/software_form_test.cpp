// The software form driven through the software window as a user does:
// "Nuevo", "Modificar", "Duplicar" with real clicks and keys; the table,
// the counters of subject, location and company, and the loan book read
// back afterwards.
#include "software_support.h"

#include "platform/kit/responder.h"
#include "shell/entrypoints.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using SoftwareForm = softwaretest::SoftwareItemTest;
using namespace softwaretest;

TEST_F(SoftwareForm, AddAcceptedWritesTheProgramOnWindowsAndRaisesItsCounters)
{
    const int before = programCount();
    withSoftwareDialog(u"Nuevo"_s, [&](QDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), u"Añadir un Software"_s);
        EXPECT_EQ(programCount(), before);
        EXPECT_EQ(checkedEnvironment(dlg), 2);
        typeInto(edit(dlg, 100), u"Un programa nuevo"_s);
        typeInto(edit(dlg, 102), kSubject);
        typeInto(edit(dlg, 105), kLocationA);
        typeInto(edit(formPage(dlg, 0), 100), kCompany);
        typeInto(edit(formPage(dlg, 0), 101), u"SN-1234"_s);
        click(dlg, nullptr, 1);
    });
    EXPECT_EQ(programCount(), before + 1);
    EXPECT_EQ(programText("SOTITULO"), u"Un programa nuevo"_s);
    EXPECT_EQ(programText("SONUMSER"), u"SN-1234"_s);
    EXPECT_EQ(software().number("SOENTORNO6"), 2);
    // The legacy number is the re-index's: the form leaves it alone.
    EXPECT_EQ(software().number("SOENTORNO"), 0);
    // The highest code plus one (automatic codes are on).
    EXPECT_EQ(programText("SOCODIGO"), u"0000100000"_s);
    EXPECT_EQ(subjectCount(), 4);
    EXPECT_EQ(subjectCount("L"), 5);
    EXPECT_EQ(locationCount(kLocationA), 3);
    EXPECT_EQ(companyCount(), 2);
    EXPECT_TRUE(softwareLoans().isEmpty() || !softwareLoans().join(u'\n').contains(u"Un programa nuevo"_s));
}

TEST_F(SoftwareForm, CancelOfEveryModeChangesNothing)
{
    for (const QString& item : { u"Nuevo"_s, u"Modificar"_s, u"Duplicar"_s }) {
        SCOPED_TRACE(item.toStdString());
        const int before = programCount();
        const std::uint32_t current = software().recno();
        const QString name = programText("SOTITULO");
        withSoftwareDialog(item, [&](QDialog* dlg) {
            typeInto(edit(dlg, 102), kSubject);
            typeInto(edit(dlg, 100), u"Cambiado"_s);
            click(dlg, nullptr, 2);
        });
        EXPECT_EQ(programCount(), before);
        EXPECT_EQ(software().recno(), current);
        EXPECT_EQ(programText("SOTITULO"), name);
        EXPECT_EQ(subjectCount(), 3);
    }
}

TEST_F(SoftwareForm, DuplicateAppendsACopyAndCountsIt)
{
    ASSERT_NO_FATAL_FAILURE(setProgram([&](dbf::Table& t) {
        ASSERT_TRUE(t.putText("SOMATERIA", kit::toAnsi(kSubject)).ok());
        ASSERT_TRUE(t.putText("SOEDITOR", kit::toAnsi(kCompany)).ok());
    }));
    const int before = programCount();
    const QString name = programText("SOTITULO");
    withSoftwareDialog(u"Duplicar"_s, [&](QDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), u"Duplicar un Software"_s);
        EXPECT_NE(edit(dlg, 101)->text().trimmed(), kCode);
        // A copy keeps its original's environment.
        EXPECT_EQ(checkedEnvironment(dlg), 3);
        click(dlg, nullptr, 1);
        if (dlg->isVisible())
            click(dlg, nullptr, 2);
    });
    EXPECT_EQ(programCount(), before + 1);
    EXPECT_EQ(programText("SOTITULO"), name);
    EXPECT_NE(programText("SOCODIGO"), kCode);
    EXPECT_EQ(software().number("SOENTORNO6"), 3);
    EXPECT_EQ(subjectCount(), 4);
    EXPECT_EQ(companyCount(), 2);
}

// Changing only the location moves one location counter and leaves subject
// and company alone.
TEST_F(SoftwareForm, ChangingTheLocationMovesOnlyItsCounter)
{
    ASSERT_NO_FATAL_FAILURE(setProgram([&](dbf::Table& t) {
        ASSERT_TRUE(t.putText("SOMATERIA", kit::toAnsi(kSubject)).ok());
        ASSERT_TRUE(t.putText("SOGUARDADO", kit::toAnsi(kLocationA)).ok());
        ASSERT_TRUE(t.putText("SOEDITOR", kit::toAnsi(kCompany)).ok());
    }));
    withSoftwareDialog(u"Modificar"_s, [&](QDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), u"Modificar un Software"_s);
        typeInto(edit(dlg, 105), kLocationB);
        click(dlg, nullptr, 1);
    });
    EXPECT_EQ(programText("SOGUARDADO"), kLocationB);
    EXPECT_EQ(locationCount(kLocationA), 1);
    EXPECT_EQ(locationCount(kLocationB), 1);
    EXPECT_EQ(subjectCount(), 3);
    EXPECT_EQ(companyCount(), 1);
}

// Unticking a medium disables its fields but keeps and saves what they hold.
TEST_F(SoftwareForm, UntickedMediaKeepTheirValues)
{
    ASSERT_NO_FATAL_FAILURE(setProgram([&](dbf::Table& t) {
        ASSERT_TRUE(t.putLogical("SOCD", true).ok());
        ASSERT_TRUE(t.putText("SOUBICACI", kit::toAnsi(u"Disco de instalación"_s)).ok());
        ASSERT_TRUE(t.putText("SONOMDIR", "\\setup").ok());
        ASSERT_TRUE(t.putLogical("SODISCOS", false).ok());
        ASSERT_TRUE(t.putNumber("SONUMDISK", 3).ok());
    }));
    withSoftwareDialog(u"Modificar"_s, [&](QDialog* dlg) {
        QWidget* media = formPage(dlg, 1);
        EXPECT_FALSE(edit(media, 101)->isEnabled());
        EXPECT_TRUE(edit(media, 103)->isEnabled());
        auto* cd = qobject_cast<QCheckBox*>(kit::findControl(media, 102));
        ASSERT_NE(cd, nullptr);
        QTest::mouseClick(cd, Qt::LeftButton, {}, QPoint(4, cd->height() / 2));
        EXPECT_FALSE(cd->isChecked());
        EXPECT_FALSE(edit(media, 103)->isEnabled());
        EXPECT_FALSE(edit(media, 104)->isEnabled());
        auto* disks = qobject_cast<QCheckBox*>(kit::findControl(media, 100));
        ASSERT_NE(disks, nullptr);
        QTest::mouseClick(disks, Qt::LeftButton, {}, QPoint(4, disks->height() / 2));
        EXPECT_TRUE(edit(media, 101)->isEnabled());
        testsupport::saveScreenshot(dlg->grab().toImage(), u"software-form-media.png"_s);
        click(dlg, nullptr, 1);
    });
    EXPECT_FALSE(software().logical("SOCD"));
    EXPECT_TRUE(software().logical("SODISCOS"));
    EXPECT_EQ(programText("SOUBICACI"), u"Disco de instalación"_s);
    EXPECT_EQ(programText("SONOMDIR"), u"\\setup"_s);
    EXPECT_EQ(software().number("SONUMDISK"), 3);
}

// Stored environment numbers, in and out of the list: what the form selects,
// and what "Aceptar" saves with and without a choice of the user. A number
// the list does not hold is never refused and is kept unless one is chosen.
TEST_F(SoftwareForm, EnvironmentNumbersInAndOutOfTheList)
{
    struct Case {
        const char* name;
        int stored;
        int shown; // the radio checked, 0 for none
        int picked; // the radio the user clicks, 0 for none
        int saved;
    };
    const Case cases[] = {
        { "in the list", 4, 4, 0, 4 },
        { "changed by the user", 4, 4, 3, 3 },
        { "zero reads as the first", 0, 1, 0, 0 },
        { "zero, then chosen", 0, 1, 5, 5 },
        { "above the list", 7, 0, 0, 7 },
        { "above the list, then chosen", 9, 0, 2, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(
            setProgram([&](dbf::Table& t) { ASSERT_TRUE(t.putNumber("SOENTORNO6", c.stored).ok()); }));
        boxes.clear();
        bool closed = false;
        withSoftwareDialog(u"Modificar"_s, [&](QDialog* dlg) {
            EXPECT_EQ(checkedEnvironment(dlg), c.shown);
            if (c.picked) {
                auto* b = qobject_cast<QRadioButton*>(kit::findControl(formPage(dlg, 0), 101 + c.picked));
                ASSERT_NE(b, nullptr);
                QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
            }
            click(dlg, nullptr, 1);
            closed = !dlg->isVisible();
            if (!closed)
                click(dlg, nullptr, 2);
        });
        EXPECT_TRUE(closed);
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u" | "_s).toStdString();
        EXPECT_EQ(software().number("SOENTORNO6"), c.saved);
    }
}

TEST_F(SoftwareForm, TheFormShowsTheCurrentProgram)
{
    ASSERT_NO_FATAL_FAILURE(setProgram([&](dbf::Table& t) {
        ASSERT_TRUE(t.putText("SOMATERIA", kit::toAnsi(kSubject)).ok());
        ASSERT_TRUE(t.putText("SOEDITOR", kit::toAnsi(kCompany)).ok());
        ASSERT_TRUE(t.putText("SONUMSER", "ABC-123").ok());
        ASSERT_TRUE(t.putMemo("SODESCRI", "Procesador de textos").ok());
    }));
    const QString name = programText("SOTITULO");
    withSoftwareDialog(u"Modificar"_s, [&](QDialog* dlg) {
        EXPECT_EQ(edit(dlg, 100)->text().trimmed(), name);
        EXPECT_EQ(edit(dlg, 101)->text().trimmed(), kCode);
        EXPECT_EQ(edit(dlg, 102)->text().trimmed(), kSubject);
        QWidget* edition = formPage(dlg, 0);
        EXPECT_EQ(edit(edition, 100)->text().trimmed(), kCompany);
        EXPECT_EQ(edit(edition, 101)->text().trimmed(), u"ABC-123"_s);
        // The loan mark is set once the form is on screen: not lent.
        auto* mark = qobject_cast<kit::TBitmap*>(kit::controlOf(kit::findControl(dlg, 108)));
        ASSERT_NE(mark, nullptr);
        EXPECT_TRUE(testsupport::waitUntil([&] { return !mark->name().isEmpty(); }));
        EXPECT_EQ(mark->name(), u"16_PRES_OFF"_s);
        testsupport::saveScreenshot(dlg->grab().toImage(), u"software-form.png"_s);
        click(dlg, nullptr, 2);
    });
}

TEST_F(SoftwareForm, CodeCheckRefusesACodeAnotherProgramHolds)
{
    ASSERT_TRUE(software().skip(1).ok());
    const QString other = programText("SOCODIGO");
    ASSERT_FALSE(other.isEmpty());
    ASSERT_TRUE(software().skip(-1).ok());
    struct Case {
        const char* name;
        QString code, mode;
        bool accepted;
    };
    const Case cases[] = {
        { "another's code, add", other, u"add"_s, false },
        { "another's code, edit", other, u"edt"_s, false },
        { "a free code", u"ZZ99"_s, u"add"_s, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        const QVariantList r = callEntry(u"SOCLAVE"_s, { c.code, QVariant(), c.mode }).toList();
        EXPECT_EQ(r.value(0).toBool(), c.accepted);
        EXPECT_EQ(boxes.texts(), c.accepted ? QStringList() : QStringList { u"Código de software ya registrado."_s });
    }
}

} // namespace

// A name that old data holds and its list lacks: neither leaving the field
// nor "Aceptar" asks about it while the user leaves it as it was; a name he
// types is still asked about.
TEST_F(SoftwareForm, AnOldNameOutsideItsListIsKeptUntilTheUserChangesIt)
{
    const QString old = u"Zeta Materia Antigua"_s;
    ASSERT_NO_FATAL_FAILURE(
        setProgram([&](dbf::Table& t) { ASSERT_TRUE(t.putText("SOMATERIA", kit::toAnsi(old)).ok()); }));
    for (const QString& item : { u"Modificar"_s, u"Duplicar"_s }) {
        SCOPED_TRACE(item.toStdString());
        boxes.clear();
        withSoftwareDialog(item, [&](QDialog* dlg) {
            // Passing through the field without changing it asks nothing.
            QLineEdit* subject = edit(dlg, 102);
            QTest::mouseClick(subject, Qt::LeftButton, {}, QPoint(4, subject->height() / 2));
            QTest::keyClick(subject, Qt::Key_Tab);
            EXPECT_FALSE(subject->hasFocus());
            typeInto(edit(formPage(dlg, 0), 101), u"SN-77"_s);
            click(dlg, nullptr, 1);
            EXPECT_FALSE(dlg->isVisible());
            if (dlg->isVisible())
                click(dlg, nullptr, 2);
        });
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u" | "_s).toStdString();
        EXPECT_EQ(programText("SOMATERIA"), old);
        EXPECT_EQ(programText("SONUMSER"), u"SN-77"_s);
    }

    // Typed by the user, a name the list lacks is asked about and refused.
    boxes.clear();
    withSoftwareDialog(u"Modificar"_s, [&](QDialog* dlg) {
        typeInto(edit(dlg, 102), u"Zeta Materia Tecleada"_s);
        click(dlg, nullptr, 1);
        EXPECT_TRUE(dlg->isVisible());
        click(dlg, nullptr, 2);
    });
    EXPECT_FALSE(boxes.texts().isEmpty());
    EXPECT_NE(programText("SOMATERIA"), u"Zeta Materia Tecleada"_s);
}
