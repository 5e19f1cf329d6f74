// Lending and returning books through the form and the window, and deleting
// them: the loan-book entry written, moved and removed, the receipt offered
// only for a new loan, lent books kept from deletion, the counters lowered.
#include "books_form_support.h"

#include "platform/kit/controls.h"
#include "platform/kit/printer.h"
#include "platform/kit/responder.h"
#include "platform/kit/xbrowse.h"
#include "reports/preview.h"

#include <QAction>
#include <QLineEdit>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kReceipt = u"¿Desea imprimir el justificante de préstamo?"_s;
const QString kSubject = u"Zeta Materia Borrar"_s;

class BooksLoan : public bookstest::BooksFormTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startOnBooks(12));
        ASSERT_NO_FATAL_FAILURE(addEntry("MA", "MATIPO", "L", "MAMATERIA", kSubject, "MANUMLIBR", 2));
        // The borrowers the tests lend to are contacts of the address book:
        // the borrower field lets only those through.
        for (const char* contact : { "Ana", "Ana Prestataria", "Eva", "Luis" }) {
            dbf::Table& agenda = area("AG");
            ASSERT_TRUE(agenda.appendBlank().ok());
            ASSERT_TRUE(agenda.putText("PENOMBRE", contact).ok());
            ASSERT_TRUE(agenda.putLogical("PEPROPIET", false).ok());
            ASSERT_TRUE(agenda.putLogical("PECOMPRAS", false).ok());
            ASSERT_TRUE(agenda.commit().ok());
        }
        dbf::Table& t = books();
        ASSERT_TRUE(t.goTop().ok());
        title = bookText("LITITULO");
        // A book of the test's own: a code no other book has, not lent.
        ASSERT_NO_FATAL_FAILURE(setBook([&](dbf::Table& b) {
            ASSERT_TRUE(b.putText("LICODIGO", "ZZ00000001").ok());
            ASSERT_TRUE(b.putText("LIPRESTAD", "").ok());
            ASSERT_TRUE(b.putDate("LIFECHAPR", {}).ok());
            ASSERT_TRUE(b.putText("LIMATERIA", kit::toAnsi(kSubject)).ok());
        }));
        boxes.clear();
    }

    // This book's loan-book entries (by its title).
    QStringList entries() const
    {
        QStringList mine;
        for (const QString& e : loanEntries())
            if (e.section(u'|', 1, 1) == title)
                mine << e;
        return mine;
    }

    int askedReceipt() const { return static_cast<int>(boxes.texts().count(kReceipt)); }

    QString title;
};

TEST_F(BooksLoan, LendingChangingAndEndingALoanInTheForm)
{
    // Lent now: one entry, and the receipt is offered.
    withForm(u"Modificar"_s, [&](QDialog* dlg) {
        QWidget* loan = page(dlg, 5);
        typeInto(edit(loan, 100), u"Ana Prestataria"_s);
        typeInto(edit(loan, 102), u"01-02-2024"_s);
        click(dlg, nullptr, 1);
    });
    EXPECT_EQ(entries(), QStringList { u"ZZ00000001|"_s + title + u"|Ana Prestataria|20240201"_s });
    EXPECT_EQ(askedReceipt(), 1);
    EXPECT_EQ(bookText("LIPRESTAD"), u"Ana Prestataria"_s);

    // Lent with both filled: title and code cannot be changed; a new
    // borrower updates the one entry and offers nothing.
    boxes.clear();
    withForm(u"Modificar"_s, [&](QDialog* dlg) {
        EXPECT_FALSE(edit(dlg, 100)->isEnabled());
        EXPECT_FALSE(edit(dlg, 101)->isEnabled());
        EXPECT_FALSE(kit::findControl(dlg, 111)->isEnabled());
        typeInto(edit(page(dlg, 5), 100), u"Luis"_s);
        click(dlg, nullptr, 1);
    });
    EXPECT_EQ(entries(), QStringList { u"ZZ00000001|"_s + title + u"|Luis|20240201"_s });
    EXPECT_EQ(askedReceipt(), 0);

    // "de&volver" empties borrower and date; accepting removes the entry.
    boxes.pushAnswer(true);
    withForm(u"Modificar"_s, [&](QDialog* dlg) {
        QWidget* loan = page(dlg, 5);
        click(dlg, loan, 101);
        EXPECT_EQ(edit(loan, 100)->text().trimmed(), QString());
        click(dlg, nullptr, 1);
    });
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_EQ(bookText("LIPRESTAD"), QString());
    EXPECT_FALSE(books().date("LIFECHAPR").valid());
}

// A book added or duplicated already lent gets its entry and the offer of
// the receipt.
TEST_F(BooksLoan, TheLoanIndicatorFollowsTheLoanFieldsAsTheyAreTyped)
{
    withForm(u"Modificar"_s, [&](QDialog* dlg) {
        auto* mark = qobject_cast<kit::TBitmap*>(kit::controlOf(kit::findControl(dlg, 110)));
        ASSERT_NE(mark, nullptr);
        EXPECT_TRUE(testsupport::waitUntil([&] { return !mark->name().isEmpty(); }));
        EXPECT_EQ(mark->name(), u"16_PRES_OFF"_s);
        QWidget* loan = page(dlg, 5);
        QLineEdit* borrower = edit(loan, 100);
        QLineEdit* date = edit(loan, 102);
        typeInto(borrower, u"Ana"_s, false);
        EXPECT_EQ(mark->name(), u"16_PRES_ON"_s); // while still in the field
        QTest::keyClick(borrower, Qt::Key_Home);
        QTest::keyClick(borrower, Qt::Key_End, Qt::ShiftModifier);
        QTest::keyClick(borrower, Qt::Key_Delete);
        EXPECT_EQ(mark->name(), u"16_PRES_OFF"_s);
        typeInto(date, u"01-02-2024"_s, false);
        EXPECT_EQ(mark->name(), u"16_PRES_ON"_s);
        click(dlg, nullptr, 2);
    });
    EXPECT_TRUE(entries().isEmpty());
}

TEST_F(BooksLoan, AfterTheReceiptPreviewTheGridHasTheKeyboardAgain)
{
    kit::PrinterFactory previous = kit::setPrinterFactory([] { return std::unique_ptr<QPrinter>(); });
    boxes.pushAnswer(true); // the receipt is wanted
    bool previewed = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        reports::PreviewWindow* preview = reports::PreviewWindow::current();
        if (!preview || !preview->isVisible())
            return;
        poll.stop();
        previewed = true;
        preview->button(reports::PreviewWindow::Exit)->trigger();
    });
    poll.start();
    withForm(u"Modificar"_s, [&](QDialog* dlg) {
        QWidget* loan = page(dlg, 5);
        typeInto(edit(loan, 100), u"Eva"_s);
        typeInto(edit(loan, 102), u"03-04-2024"_s);
        click(dlg, nullptr, 1);
    });
    EXPECT_TRUE(testsupport::waitUntil([&] { return previewed && !reports::PreviewWindow::current(); }, 30000));
    poll.stop();
    kit::setPrinterFactory(previous);
    EXPECT_EQ(askedReceipt(), 1);
    kit::TXBrowse* grid = window()->grid();
    EXPECT_TRUE(testsupport::waitUntil([&] { return grid->hasFocus(); }, 3000));
    EXPECT_TRUE(grid->window()->isActiveWindow());
}

TEST_F(BooksLoan, AddingOrDuplicatingALentBookLendsIt)
{
    for (const QString& item : { u"Nuevo"_s, u"Duplicar"_s }) {
        SCOPED_TRACE(item.toStdString());
        boxes.clear();
        const QString newTitle = u"Prestado al nacer "_s + item;
        withForm(item, [&](QDialog* dlg) {
            typeInto(edit(dlg, 100), newTitle);
            QWidget* loan = page(dlg, 5);
            typeInto(edit(loan, 100), u"Eva"_s);
            typeInto(edit(loan, 102), u"09-10-2024"_s);
            click(dlg, nullptr, 1);
        });
        EXPECT_EQ(bookText("LITITULO"), newTitle);
        QStringList found;
        for (const QString& e : loanEntries())
            if (e.section(u'|', 1, 1) == newTitle)
                found << e.section(u'|', 2);
        EXPECT_EQ(found, QStringList { u"Eva|20241009"_s });
        EXPECT_EQ(askedReceipt(), 1);
    }
}

// A book lent with only a borrower stays editable: a new code moves its one
// entry along instead of leaving it behind.
TEST_F(BooksLoan, ChangingTheCodeOfALentBookMovesItsEntry)
{
    withForm(u"Modificar"_s, [&](QDialog* dlg) {
        typeInto(edit(page(dlg, 5), 100), u"Luis"_s);
        click(dlg, nullptr, 1);
    });
    ASSERT_EQ(entries().size(), 1);
    withForm(u"Modificar"_s, [&](QDialog* dlg) {
        EXPECT_TRUE(edit(dlg, 101)->isEnabled());
        typeInto(edit(dlg, 101), u"ZZ00000002"_s);
        click(dlg, nullptr, 1);
    });
    EXPECT_EQ(bookText("LICODIGO"), u"ZZ00000002"_s);
    EXPECT_EQ(entries(), QStringList { u"ZZ00000002|"_s + title + u"|Luis|"_s + QString(8, u' ') });
}

TEST_F(BooksLoan, ALentBookIsNotDeletedAndAReturnEndsTheLoan)
{
    withForm(u"Modificar"_s, [&](QDialog* dlg) {
        QWidget* loan = page(dlg, 5);
        typeInto(edit(loan, 100), u"Ana"_s);
        typeInto(edit(loan, 102), u"03-04-2024"_s);
        click(dlg, nullptr, 1);
    });
    const int before = bookCount();
    boxes.clear();
    clickItem(u"Borrar"_s);
    EXPECT_EQ(boxes.texts(), QStringList { u"No se pueden eliminar libros prestados."_s });
    EXPECT_EQ(bookCount(), before);

    // Not answered: the book stays lent.
    boxes.clear();
    clickItem(u"Devolver"_s);
    EXPECT_EQ(boxes.texts(), QStringList { u"¿Desea anotar la devolución de este libro?\n\n"_s + title });
    EXPECT_EQ(entries().size(), 1);

    boxes.pushAnswer(true);
    clickItem(u"Devolver"_s);
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_EQ(bookText("LIPRESTAD"), QString());

    boxes.clear();
    clickItem(u"Devolver"_s);
    EXPECT_EQ(boxes.texts(), QStringList { u"El libro seleccionado no está prestado."_s });
}

TEST_F(BooksLoan, DeleteLowersTheCountersAndMovesOn)
{
    const int before = bookCount();
    const std::uint32_t doomed = books().recno();
    // No: nothing happens.
    clickItem(u"Borrar"_s);
    EXPECT_EQ(bookCount(), before);
    EXPECT_EQ(counterOf("MA", "MAMATERIA", kSubject, "MANUMLIBR", "MATIPO", "L"), 2);

    boxes.pushAnswer(true);
    clickItem(u"Borrar"_s);
    EXPECT_EQ(boxes.texts().last(), u"¿Está seguro de querer borrar este Libro?\n\n"_s + title);
    EXPECT_EQ(bookCount(), before - 1);
    EXPECT_EQ(counterOf("MA", "MAMATERIA", kSubject, "MANUMLIBR", "MATIPO", "L"), 1);
    EXPECT_NE(books().recno(), doomed);
    EXPECT_FALSE(books().eof());
}

} // namespace
