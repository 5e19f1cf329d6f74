// Lending, returning and deleting items through the form and the window,
// the same for every catalogue whose items are lent: the loan-book entry
// written, moved and removed, found by the catalogue's item type and the
// item's stored code and never another catalogue's entry of the same code;
// the receipt offered only for a new loan; title and code kept while the
// item is lent; lent items kept from deletion; the counters of the names an
// item cites lowered on delete and the grid left on a neighbour.
#include "item_catalogues.h"
#include "preview_driver.h"

#include "platform/kit/controls.h"
#include "platform/kit/printer.h"
#include "platform/kit/responder.h"
#include "platform/kit/xbrowse.h"
#include "reports/preview.h"
#include "shell/entrypoints.h"

#include <QAction>
#include <QLineEdit>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace cataloguetest;

namespace {

// Numeric, so that the automatic code of a new item still follows it.
const QString kCode = u"0000099999"_s;

class ItemLoan : public ItemCatalogueTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startOnCatalogue());
        for (const Cited& c : cat().cited)
            ASSERT_NO_FATAL_FAILURE(
                addEntry(c.alias, c.kindField, cat().listKind, c.nameField, c.name, c.counterField, c.count));
        // The subject's name in another catalogue's list: never counted by
        // this catalogue's items.
        const Cited& subject = cat().cited.front();
        ASSERT_NO_FATAL_FAILURE(addEntry(subject.alias, subject.kindField, cat().otherListKind, subject.nameField,
            subject.name, subject.counterField, kOtherCount));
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
        if (OAGET())
            OAGET()->markChanged(cat().cacheKeys);
        ASSERT_TRUE(items().goTop().ok());
        itemWindow()->grid()->refresh();
        title = itemText(cat().titleField);
        // An item of the test's own: a code no other item has, not lent,
        // citing the test's names.
        ASSERT_NO_FATAL_FAILURE(setItem([&](dbf::Table& t) {
            ASSERT_TRUE(t.putText(cat().codeField, kit::toAnsi(kCode)).ok());
            ASSERT_TRUE(t.putText(cat().borrowerField, "").ok());
            ASSERT_TRUE(t.putDate(cat().loanDateField, {}).ok());
            for (const Cited& c : cat().cited)
                ASSERT_TRUE(t.putText(c.itemField, kit::toAnsi(c.name)).ok());
        }));
        // Another catalogue's item lent under the same code and title: its
        // entry must stay whatever happens here.
        dbf::Table& notes = area("NO");
        ASSERT_TRUE(notes.appendBlank().ok());
        ASSERT_TRUE(notes.putNumber("NOTIPO", cat().otherLoanType).ok());
        ASSERT_TRUE(notes.putText("NOCODIGO", kit::toAnsi(kCode)).ok());
        ASSERT_TRUE(notes.putText("NOTITULO", kit::toAnsi(title)).ok());
        ASSERT_TRUE(notes.putText("NOAQUIEN", "Luis").ok());
        ASSERT_TRUE(notes.commit().ok());
        othersAtStart = otherEntries();
        ASSERT_FALSE(othersAtStart.isEmpty());
        boxes.clear();
    }

    // This item's loan-book entries (by its title).
    QStringList entries() const
    {
        QStringList mine;
        for (const QString& e : loanEntriesOfType(cat().loanType))
            if (e.section(u'|', 1, 1) == title)
                mine << e;
        return mine;
    }

    // The entries of every other catalogue.
    QStringList otherEntries() const
    {
        QStringList out;
        for (int type = 1; type <= 4; ++type)
            if (type != cat().loanType)
                out << loanEntriesOfType(type);
        return out;
    }

    // Lends the current item through its form; a null date is left alone.
    void lendInForm(const QString& borrower, const QString& date)
    {
        withItemForm(u"Modificar"_s, [&](QDialog* dlg) {
            QWidget* loan = loanPage(dlg);
            typeInto(edit(loan, 100), borrower);
            if (!date.isNull())
                typeInto(edit(loan, 102), date);
            click(dlg, nullptr, 1);
        });
    }

    int askedReceipt() const { return static_cast<int>(boxes.texts().count(kReceiptQuestion)); }

    int counter(const Cited& c, const char* kind) const
    {
        return counterOf(c.alias, c.nameField, c.name, c.counterField, c.kindField, kind);
    }

    static constexpr int kOtherCount = 5;
    QString title;
    QStringList othersAtStart;
};

TEST_P(ItemLoan, LendingChangingAndEndingALoanInTheForm)
{
    // Lent now: one entry, and the receipt is offered.
    ASSERT_NO_FATAL_FAILURE(lendInForm(u"Ana Prestataria"_s, u"01-02-2024"_s));
    EXPECT_EQ(entries(), QStringList { kCode + u'|' + title + u"|Ana Prestataria|20240201"_s });
    EXPECT_EQ(askedReceipt(), 1);
    EXPECT_EQ(itemText(cat().borrowerField), u"Ana Prestataria"_s);

    // Lent with both borrower and date: title, code and the code's button
    // are closed; a new borrower updates the one entry and offers nothing.
    boxes.clear();
    withItemForm(u"Modificar"_s, [&](QDialog* dlg) {
        EXPECT_FALSE(edit(dlg, 100)->isEnabled());
        EXPECT_FALSE(edit(dlg, 101)->isEnabled());
        EXPECT_FALSE(kit::findControl(dlg, cat().codeButton)->isEnabled());
        typeInto(edit(loanPage(dlg), 100), u"Luis"_s);
        click(dlg, nullptr, 1);
    });
    EXPECT_EQ(entries(), QStringList { kCode + u'|' + title + u"|Luis|20240201"_s });
    EXPECT_EQ(askedReceipt(), 0);

    // "de&volver" asks, then empties borrower and date; accepting removes
    // the entry.
    boxes.clear();
    boxes.pushAnswer(true);
    withItemForm(u"Modificar"_s, [&](QDialog* dlg) {
        QWidget* loan = loanPage(dlg);
        click(dlg, loan, 101);
        EXPECT_EQ(boxes.texts().value(0), cat().formReturnQuestion);
        EXPECT_EQ(edit(loan, 100)->text().trimmed(), QString());
        click(dlg, nullptr, 1);
    });
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_EQ(itemText(cat().borrowerField), QString());
    EXPECT_FALSE(items().date(cat().loanDateField).valid());
    EXPECT_EQ(otherEntries(), othersAtStart);
}

// Title and code stay open while only one of borrower and loan date is
// stored.
TEST_P(ItemLoan, TitleAndCodeCloseOnlyWhenBorrowerAndDateAreBothStored)
{
    const struct {
        const char* borrower;
        bool dated;
        bool open;
    } cases[] = { { "", false, true }, { "Luis", false, true }, { "", true, true }, { "Luis", true, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.borrower) + (c.dated ? " dated" : ""));
        ASSERT_NO_FATAL_FAILURE(setItem([&](dbf::Table& t) {
            ASSERT_TRUE(t.putText(cat().borrowerField, c.borrower).ok());
            ASSERT_TRUE(t.putDate(cat().loanDateField, c.dated ? dbf::makeDate(2024, 3, 4) : dbf::Date {}).ok());
        }));
        withItemForm(u"Modificar"_s, [&](QDialog* dlg) {
            EXPECT_EQ(edit(dlg, 100)->isEnabled(), c.open);
            EXPECT_EQ(edit(dlg, 101)->isEnabled(), c.open);
            click(dlg, nullptr, 2);
        });
    }
}

TEST_P(ItemLoan, TheLoanIndicatorFollowsTheLoanFieldsAsTheyAreTyped)
{
    withItemForm(u"Modificar"_s, [&](QDialog* dlg) {
        auto* mark = qobject_cast<kit::TBitmap*>(kit::controlOf(kit::findControl(dlg, cat().loanMark)));
        ASSERT_NE(mark, nullptr);
        EXPECT_TRUE(testsupport::waitUntil([&] { return !mark->name().isEmpty(); }));
        EXPECT_EQ(mark->name(), u"16_PRES_OFF"_s);
        QWidget* loan = loanPage(dlg);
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

// "Yes" to the receipt's question prints the receipt of the item just lent,
// with the table standing on it.
TEST_P(ItemLoan, TheReceiptIsPrintedForTheLentItem)
{
    QStringList printed;
    defineEntry(cat().receiptEntry, [&](const QVariantList& args) {
        EXPECT_TRUE(args.isEmpty());
        printed << itemText(cat().titleField) + u'|' + itemText(cat().borrowerField);
        return QVariant();
    });
    boxes.pushAnswer(true);
    ASSERT_NO_FATAL_FAILURE(lendInForm(u"Luis"_s, u"02-03-2024"_s));
    undefineEntry(cat().receiptEntry);
    EXPECT_EQ(printed, QStringList { title + u"|Luis"_s });
}

TEST_P(ItemLoan, AfterTheReceiptPreviewTheGridHasTheKeyboardAgain)
{
    kit::PrinterFactory previous = kit::setPrinterFactory([] { return std::unique_ptr<QPrinter>(); });
    boxes.pushAnswer(true); // the receipt is wanted
    const testsupport::OnPreviewShown receipt(
        [](reports::PreviewWindow* preview) { preview->button(reports::PreviewWindow::Exit)->trigger(); });
    lendInForm(u"Eva"_s, u"03-04-2024"_s);
    EXPECT_TRUE(testsupport::waitUntil([&] { return receipt.shown() && !reports::PreviewWindow::current(); }, 30000));
    kit::setPrinterFactory(previous);
    EXPECT_EQ(askedReceipt(), 1);
    kit::TXBrowse* grid = itemWindow()->grid();
    EXPECT_TRUE(testsupport::waitUntil([&] { return grid->hasFocus(); }, 3000));
    EXPECT_TRUE(grid->window()->isActiveWindow());
}

// An item added or duplicated already lent gets its entry and the offer of
// the receipt.
TEST_P(ItemLoan, AddingOrDuplicatingALentItemLendsIt)
{
    for (const QString& command : { u"Nuevo"_s, u"Duplicar"_s }) {
        SCOPED_TRACE(command.toStdString());
        boxes.clear();
        const QString newTitle = u"Prestado al nacer "_s + command;
        withItemForm(command, [&](QDialog* dlg) {
            typeInto(edit(dlg, 100), newTitle);
            QWidget* loan = loanPage(dlg);
            typeInto(edit(loan, 100), u"Eva"_s);
            typeInto(edit(loan, 102), u"09-10-2024"_s);
            click(dlg, nullptr, 1);
        });
        EXPECT_EQ(itemText(cat().titleField), newTitle);
        QStringList found;
        for (const QString& e : loanEntriesOfType(cat().loanType))
            if (e.section(u'|', 1, 1) == newTitle)
                found << e.section(u'|', 2);
        EXPECT_EQ(found, QStringList { u"Eva|20241009"_s });
        EXPECT_EQ(boxes.texts(), QStringList { cat().receiptQuestionOnAdd });
    }
}

// An item lent with only a borrower stays editable: a new code moves its
// one entry along instead of leaving it behind.
TEST_P(ItemLoan, ChangingTheCodeOfALentItemMovesItsEntry)
{
    ASSERT_NO_FATAL_FAILURE(lendInForm(u"Luis"_s, QString()));
    ASSERT_EQ(entries().size(), 1);
    withItemForm(u"Modificar"_s, [&](QDialog* dlg) {
        EXPECT_TRUE(edit(dlg, 100)->isEnabled());
        EXPECT_TRUE(edit(dlg, 101)->isEnabled());
        typeInto(edit(dlg, 101), u"0000099998"_s);
        click(dlg, nullptr, 1);
    });
    EXPECT_EQ(itemText(cat().codeField), u"0000099998"_s);
    EXPECT_EQ(entries(), QStringList { u"0000099998|"_s + title + u"|Luis|"_s + QString(8, u' ') });
    EXPECT_EQ(otherEntries(), othersAtStart);
}

// The return from the window finds the item's own entry: another
// catalogue's entry of the same code and title stays.
TEST_P(ItemLoan, ALentItemIsNotDeletedAndAReturnEndsTheLoan)
{
    ASSERT_NO_FATAL_FAILURE(lendInForm(u"Ana"_s, u"03-04-2024"_s));
    const int before = itemCount();
    boxes.clear();
    clickCatalogueItem(u"Borrar"_s);
    EXPECT_EQ(boxes.texts(), QStringList { cat().lentRefusal });
    EXPECT_EQ(itemCount(), before);

    // Not answered: the item stays lent.
    boxes.clear();
    clickCatalogueItem(u"Devolver"_s);
    EXPECT_EQ(boxes.texts(), QStringList { cat().returnQuestion + u"\n\n"_s + title });
    EXPECT_EQ(entries().size(), 1);

    boxes.pushAnswer(true);
    clickCatalogueItem(u"Devolver"_s);
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_EQ(itemText(cat().borrowerField), QString());
    EXPECT_FALSE(items().date(cat().loanDateField).valid());
    EXPECT_EQ(otherEntries(), othersAtStart);

    boxes.clear();
    clickCatalogueItem(u"Devolver"_s);
    EXPECT_EQ(boxes.texts(), QStringList { cat().notLent });
}

// A borrower alone makes the item lent for the delete.
TEST_P(ItemLoan, DeleteRefusesAnItemLentWithoutADate)
{
    ASSERT_NO_FATAL_FAILURE(setItem([&](dbf::Table& t) { ASSERT_TRUE(t.putText(cat().borrowerField, "Luis").ok()); }));
    const int before = itemCount();
    clickCatalogueItem(u"Borrar"_s);
    EXPECT_EQ(boxes.texts(), QStringList { cat().lentRefusal });
    EXPECT_EQ(itemCount(), before);
}

// A lent item whose entry is missing from the loan book: the return is
// refused and the item stays lent; the other catalogue's entry of the same
// code is not taken for it.
TEST_P(ItemLoan, AReturnWithoutItsEntryIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(setItem([&](dbf::Table& t) {
        ASSERT_TRUE(t.putText(cat().borrowerField, "Luis").ok());
        ASSERT_TRUE(t.putDate(cat().loanDateField, dbf::makeDate(2024, 5, 6)).ok());
    }));
    boxes.pushAnswer(true);
    clickCatalogueItem(u"Devolver"_s);
    EXPECT_EQ(boxes.texts().value(boxes.texts().size() - 1), cat().notInLoanBook);
    EXPECT_EQ(itemText(cat().borrowerField), u"Luis"_s);
    EXPECT_EQ(otherEntries(), othersAtStart);
}

TEST_P(ItemLoan, DeleteLowersTheCountersAndMovesOn)
{
    const int before = itemCount();
    dbf::Table& t = items();
    const std::uint32_t doomed = t.recno();
    ASSERT_TRUE(t.skip(1).ok());
    const std::uint32_t following = t.recno();
    ASSERT_TRUE(t.goTo(doomed).ok());

    // Answered no: nothing goes.
    boxes.pushAnswer(false);
    clickCatalogueItem(u"Borrar"_s);
    EXPECT_EQ(boxes.texts(), QStringList { cat().deleteQuestion + u"\n\n"_s + title });
    EXPECT_EQ(itemCount(), before);
    for (const Cited& c : cat().cited)
        EXPECT_EQ(counter(c, cat().listKind), c.count) << c.itemField;

    // Answered yes: the item goes, the counter of every name it cited goes
    // down (the same name in another catalogue's list is not touched), and
    // the grid stands on the item that followed it.
    boxes.pushAnswer(true);
    clickCatalogueItem(u"Borrar"_s);
    EXPECT_EQ(itemCount(), before - 1);
    for (const Cited& c : cat().cited)
        EXPECT_EQ(counter(c, cat().listKind), c.count - 1) << c.itemField;
    EXPECT_EQ(counter(cat().cited.front(), cat().otherListKind), kOtherCount);
    EXPECT_EQ(t.recno(), following);
    EXPECT_FALSE(t.eof());
    EXPECT_TRUE(itemWindow()->menu()->cTitle.startsWith(cat().label)) << itemWindow()->menu()->cTitle.toStdString();
}

// Deleting the last item of the order leaves the grid on the new last.
TEST_P(ItemLoan, DeletingTheLastItemGoesToTheNewLast)
{
    dbf::Table& t = items();
    ASSERT_TRUE(t.goBottom().ok());
    ASSERT_NO_FATAL_FAILURE(setItem([&](dbf::Table& item) {
        ASSERT_TRUE(item.putText(cat().borrowerField, "").ok());
        ASSERT_TRUE(item.putDate(cat().loanDateField, {}).ok());
    }));
    const std::uint32_t doomed = t.recno();
    ASSERT_TRUE(t.skip(-1).ok());
    const std::uint32_t newLast = t.recno();
    ASSERT_TRUE(t.goTo(doomed).ok());
    boxes.pushAnswer(true);
    clickCatalogueItem(u"Borrar"_s);
    EXPECT_EQ(t.recno(), newLast);
    EXPECT_FALSE(t.eof());
}

INSTANTIATE_TEST_SUITE_P(Catalogues, ItemLoan, ::testing::ValuesIn(lendableCatalogues()), catalogueName);

} // namespace
