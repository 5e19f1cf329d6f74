// Lending, returning and deleting programs through the form and the window:
// the loan-book entry (item type 4) written, moved and removed, found by its
// type and the program's stored code, never another kind's entry of the
// same code; lent programs kept from deletion and from a change of name or
// code; the counters lowered on delete.
#include "software_support.h"

#include "platform/kit/responder.h"
#include "shell/entrypoints.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace softwaretest;

namespace {

const QString kReceipt = u"¿Desea imprimir el justificante de préstamo?"_s;

class SoftwareLoan : public SoftwareItemTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SoftwareItemTest::SetUp());
        name = programText("SOTITULO");
        // A book lent under the same code: its entry is type 1 and must stay.
        dbf::Table& notas = area("NO");
        ASSERT_TRUE(notas.appendBlank().ok());
        ASSERT_TRUE(notas.putNumber("NOTIPO", 1).ok());
        ASSERT_TRUE(notas.putText("NOCODIGO", kit::toAnsi(kCode)).ok());
        ASSERT_TRUE(notas.putText("NOTITULO", "Un libro prestado").ok());
        ASSERT_TRUE(notas.putText("NOAQUIEN", "Luis").ok());
        ASSERT_TRUE(notas.commit().ok());
        bookEntry = loanEntries();
        boxes.clear();
    }

    // This program's loan-book entries.
    QStringList entries() const
    {
        QStringList mine;
        for (const QString& e : softwareLoans())
            if (e.section(u'|', 1, 1) == name)
                mine << e;
        return mine;
    }

    void lend(const QString& borrower, const QString& date)
    {
        withSoftwareDialog(u"Modificar"_s, [&](QDialog* dlg) {
            QWidget* loan = formPage(dlg, 5);
            typeInto(edit(loan, 100), borrower);
            if (!date.isNull())
                typeInto(edit(loan, 102), date);
            click(dlg, nullptr, 1);
        });
    }

    QString name;
    QStringList bookEntry; // the books' loan entries, which nothing here may touch
};

TEST_F(SoftwareLoan, LendingChangingAndEndingALoanInTheForm)
{
    ASSERT_NO_FATAL_FAILURE(lend(u"Ana Prestataria"_s, u"01-02-2024"_s));
    EXPECT_EQ(entries(), QStringList { kCode + u'|' + name + u"|Ana Prestataria|20240201"_s });
    EXPECT_EQ(boxes.texts().count(kReceipt), 1);
    EXPECT_EQ(programText("SOPRESTAD"), u"Ana Prestataria"_s);

    // Lent with both borrower and date: name, code and "->" are read-only; a
    // new borrower updates the one entry and offers nothing.
    boxes.clear();
    withSoftwareDialog(u"Modificar"_s, [&](QDialog* dlg) {
        EXPECT_FALSE(edit(dlg, 100)->isEnabled());
        EXPECT_FALSE(edit(dlg, 101)->isEnabled());
        EXPECT_FALSE(kit::findControl(dlg, 109)->isEnabled());
        typeInto(edit(formPage(dlg, 5), 100), u"Luis"_s);
        click(dlg, nullptr, 1);
    });
    EXPECT_EQ(entries(), QStringList { kCode + u'|' + name + u"|Luis|20240201"_s });
    EXPECT_EQ(boxes.texts().count(kReceipt), 0);

    // "de&volver" empties borrower and date; accepting removes the entry.
    boxes.pushAnswer(true);
    withSoftwareDialog(u"Modificar"_s, [&](QDialog* dlg) {
        QWidget* loan = formPage(dlg, 5);
        click(dlg, loan, 101);
        EXPECT_EQ(boxes.texts().value(0), u"¿Desea anotar la devolución del software?"_s);
        EXPECT_EQ(edit(loan, 100)->text().trimmed(), QString());
        click(dlg, nullptr, 1);
    });
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_EQ(programText("SOPRESTAD"), QString());
    EXPECT_FALSE(software().date("SOFECHA").valid());
    // The book's entry of the same code was never taken for the program's.
    EXPECT_EQ(loanEntries(), bookEntry);
}

// With only one of borrower and date filled the program is lent but its
// name and code may still change; a new code moves its entry along.
TEST_F(SoftwareLoan, AProgramLentWithoutADateStaysEditable)
{
    ASSERT_NO_FATAL_FAILURE(lend(u"Luis"_s, QString()));
    ASSERT_EQ(entries().size(), 1);
    withSoftwareDialog(u"Modificar"_s, [&](QDialog* dlg) {
        EXPECT_TRUE(edit(dlg, 100)->isEnabled());
        EXPECT_TRUE(edit(dlg, 101)->isEnabled());
        typeInto(edit(dlg, 101), u"0000099998"_s);
        click(dlg, nullptr, 1);
    });
    EXPECT_EQ(programText("SOCODIGO"), u"0000099998"_s);
    EXPECT_EQ(entries(), QStringList { u"0000099998|"_s + name + u"|Luis|"_s + QString(8, u' ') });
    EXPECT_EQ(loanEntries(), bookEntry);
}

// "Yes" to the receipt's question prints the receipt of the program just
// lent, by name, with the table standing on it.
TEST_F(SoftwareLoan, TheReceiptIsPrintedForTheLentProgram)
{
    QStringList printed;
    defineEntry(u"SOIMPRIMIRJUSTIF"_s, [&](const QVariantList& args) {
        EXPECT_TRUE(args.isEmpty());
        printed << programText("SOTITULO") + u'|' + programText("SOPRESTAD");
        return QVariant();
    });
    boxes.pushAnswer(true);
    ASSERT_NO_FATAL_FAILURE(lend(u"Luis"_s, u"02-03-2024"_s));
    undefineEntry(u"SOIMPRIMIRJUSTIF"_s);
    EXPECT_EQ(printed, QStringList { name + u"|Luis"_s });
}

// A program added or duplicated already lent gets its entry; the receipt's
// question on adding has no closing mark, unlike the one on a change.
TEST_F(SoftwareLoan, AddingOrDuplicatingALentProgramLendsIt)
{
    for (const QString& item : { u"Nuevo"_s, u"Duplicar"_s }) {
        SCOPED_TRACE(item.toStdString());
        boxes.clear();
        const QString newName = u"Prestado al nacer "_s + item;
        withSoftwareDialog(item, [&](QDialog* dlg) {
            typeInto(edit(dlg, 100), newName);
            QWidget* loan = formPage(dlg, 5);
            typeInto(edit(loan, 100), u"Luis"_s);
            typeInto(edit(loan, 102), u"09-10-2024"_s);
            click(dlg, nullptr, 1);
        });
        EXPECT_EQ(programText("SOTITULO"), newName);
        QStringList found;
        for (const QString& e : softwareLoans())
            if (e.section(u'|', 1, 1) == newName)
                found << e.section(u'|', 2);
        EXPECT_EQ(found, QStringList { u"Luis|20241009"_s });
        EXPECT_EQ(boxes.texts(), QStringList { u"¿Desea imprimir el justificante de préstamo"_s });
    }
}

TEST_F(SoftwareLoan, ALentProgramIsNotDeletedAndAReturnEndsTheLoan)
{
    ASSERT_NO_FATAL_FAILURE(lend(u"Ana Prestataria"_s, u"03-04-2024"_s));
    const int before = programCount();
    boxes.clear();
    clickSoftwareItem(u"Borrar"_s);
    EXPECT_EQ(boxes.texts(), QStringList { u"No se puede eliminar software prestado."_s });
    EXPECT_EQ(programCount(), before);

    // Not answered: the program stays lent.
    boxes.clear();
    clickSoftwareItem(u"Devolver"_s);
    EXPECT_EQ(boxes.texts(), QStringList { u"¿Desea anotar la devolución de este software?\n\n"_s + name });
    EXPECT_EQ(entries().size(), 1);

    boxes.pushAnswer(true);
    clickSoftwareItem(u"Devolver"_s);
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_EQ(programText("SOPRESTAD"), QString());
    EXPECT_EQ(loanEntries(), bookEntry);

    boxes.clear();
    clickSoftwareItem(u"Devolver"_s);
    EXPECT_EQ(boxes.texts(), QStringList { u"El software seleccionado no está prestado."_s });
}

// A lent program whose entry is missing from the loan book: the return is
// refused and the program stays lent; the book's entry of the same code is
// not taken for it.
TEST_F(SoftwareLoan, AReturnWithoutItsEntryIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(setProgram([](dbf::Table& t) {
        ASSERT_TRUE(t.putText("SOPRESTAD", "Luis").ok());
        ASSERT_TRUE(t.putDate("SOFECHA", dbf::makeDate(2024, 5, 6)).ok());
    }));
    boxes.pushAnswer(true);
    clickSoftwareItem(u"Devolver"_s);
    EXPECT_EQ(boxes.texts().last(),
        u"No se encontró el software seleccionado en el fichero de préstamos. Por favor reindexe los ficheros."_s);
    EXPECT_EQ(programText("SOPRESTAD"), u"Luis"_s);
    EXPECT_EQ(loanEntries(), bookEntry);
}

TEST_F(SoftwareLoan, DeleteLowersTheCountersAndMovesOn)
{
    ASSERT_NO_FATAL_FAILURE(setProgram([&](dbf::Table& t) {
        ASSERT_TRUE(t.putText("SOMATERIA", kit::toAnsi(kSubject)).ok());
        ASSERT_TRUE(t.putText("SOGUARDADO", kit::toAnsi(kLocationA)).ok());
        ASSERT_TRUE(t.putText("SOEDITOR", kit::toAnsi(kCompany)).ok());
    }));
    const int before = programCount();
    const std::uint32_t doomed = software().recno();
    // No: nothing happens.
    clickSoftwareItem(u"Borrar"_s);
    EXPECT_EQ(programCount(), before);
    EXPECT_EQ(subjectCount(), 3);

    boxes.pushAnswer(true);
    clickSoftwareItem(u"Borrar"_s);
    EXPECT_EQ(boxes.texts().last(), u"¿Está seguro de querer borrar este software?\n\n"_s + name);
    EXPECT_EQ(programCount(), before - 1);
    EXPECT_EQ(subjectCount(), 2);
    EXPECT_EQ(subjectCount("L"), 5);
    EXPECT_EQ(locationCount(kLocationA), 1);
    EXPECT_EQ(companyCount(), 0);
    EXPECT_NE(software().recno(), doomed);
    EXPECT_FALSE(software().eof());
}

// Deleting the last program of the order leaves the grid on the new last.
TEST_F(SoftwareLoan, DeletingTheLastProgramGoesToTheNewLast)
{
    ASSERT_TRUE(software().goBottom().ok());
    softwareWindow()->grid()->refresh();
    ASSERT_NO_FATAL_FAILURE(clearProgram());
    const std::uint32_t doomed = software().recno();
    ASSERT_TRUE(software().skip(-1).ok());
    const std::uint32_t previous = software().recno();
    ASSERT_TRUE(software().goTo(doomed).ok());
    boxes.pushAnswer(true);
    clickSoftwareItem(u"Borrar"_s);
    EXPECT_EQ(software().recno(), previous);
}

} // namespace
