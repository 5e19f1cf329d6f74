/*
 * Deletes or returns the current item of a catalogue that a Description defines. deleteCurrent
 * asks the user, undoes the cited counters through the save plan, lets the description remove
 * dependent data, deletes the record and leaves the table on the next one. returnCurrent ends a
 * lendable item's loan and clears its loan fields. registerEntries defines the prefix + "BORRAR"
 * entry and, only for lendable catalogues, prefix + "DEVOLVER". Every table step reports its
 * status through checkStatus.
 */
#include "catalogues/itemdelete.h"

#include "catalogues/itemform/form.h"
#include "catalogues/itemform/record.h"
#include "collection/catalogue.h"
#include "datacmd/areas.h"
#include "datacmd/records.h"
#include "platform/dbf/table.h"
#include "platform/kit/errorlog.h"
#include "platform/kit/xbrowse.h"
#include "shell/entrypoints.h"
#include "shell/msgbox.h"
#include "ui/tvmenu.h"

using namespace Qt::Literals::StringLiterals;

namespace itemdelete {

namespace {

dbf::Table* tableOf(const catalogue::Catalogue& cat) { return data::workAreas().find(cat.alias.toStdString()); }

} // namespace

// The next record is found before deleting. Deleting record 7 of 10 leaves the table on 8;
// deleting the last one (skip reaches eof, next stays 0) ends at goBottom.
void deleteRecordMovingOn(dbf::Table& t, const std::function<void()>& beforeDeleting)
{
    const std::uint32_t doomed = t.recno();
    std::uint32_t next = 0;
    if (checkStatus("skip", t.skip(1)) && !t.eof())
        next = t.recno();
    checkStatus("goTo", t.goTo(doomed));
    if (beforeDeleting) {
        beforeDeleting();
        checkStatus("goTo", t.goTo(doomed)); // where that left the table
    }
    // The commit runs only when the delete succeeded.
    if (checkStatus("deleteRecord", t.deleteRecord()))
        checkStatus("commit", t.commit());
    // The next != doomed test covers a skip that did not move, which would otherwise return to the
    // deleted record.
    if (next && next != doomed)
        checkStatus("goTo", t.goTo(next));
    else
        checkStatus("goBottom", t.goBottom());
}

// For example, a question text and "INNOMBRE" give the question, a blank line, then the item's
// title.
std::function<QString(const itemform::RecordCopy&)> askWithField(const QString& text, const QString& field)
{
    return [text, field](const itemform::RecordCopy& item) { return text + u"\n\n"_s + item.text(field); };
}

void deleteCurrent(const Description& desc, kit::TXBrowse* grid, ui::TVMenu* menu, const QString& label)
{
    const catalogue::Catalogue& cat = desc.catalogue();
    if (catalogue::emptyGuard(cat))
        return;
    dbf::Table* t = tableOf(cat);
    if (!t)
        return;
    // A lent item is refused before any question is asked.
    if (desc.lendable && ISPRESTADO(cat.alias)) {
        MSGSTOP(desc.lentRefusal);
        return;
    }
    // The copy is read before the record goes, so the counters and alsoDelete still see its
    // values.
    const itemform::RecordCopy item = itemform::RecordCopy::read(*t);
    if (MSGYESNO(desc.question(item))) {
        const std::uint32_t doomed = t->recno();
        deleteRecordMovingOn(*t, [&] {
            if (desc.savePlan)
                itemform::countItem(desc.savePlan().cited, item, -1);
            if (desc.alsoDelete)
                desc.alsoDelete(item, doomed);
        });
    }
    // The counter and the grid are refreshed even when the user answered no. The label replaces
    // the catalogue's own only when counterTakesLabel is set and the label is not empty.
    if (menu) {
        REFRESHCONT(menu, cat.alias, desc.counterTakesLabel && !label.isEmpty() ? label : cat.label);
        if (!desc.refreshPicture.isEmpty())
            callEntry(desc.refreshPicture);
    }
    if (grid) {
        grid->refresh();
        grid->setFocus();
    }
}

void returnCurrent(const Description& desc)
{
    if (!desc.lendable || !desc.savePlan)
        return;
    const catalogue::Catalogue& cat = desc.catalogue();
    if (catalogue::emptyGuard(cat))
        return;
    dbf::Table* t = tableOf(cat);
    if (!t)
        return;
    if (!ISPRESTADO(cat.alias)) {
        MSGSTOP(desc.notLent);
        return;
    }
    const itemform::LoanFields& loan = desc.savePlan().loan;
    const itemform::RecordCopy item = itemform::RecordCopy::read(*t);
    if (!MSGYESNO(desc.returnQuestion + u"\n\n"_s + item.text(loan.title)))
        return;
    // The position is kept and restored after endItemLoan, so the loan fields are cleared on this
    // item.
    const std::uint32_t recno = t->recno();
    if (!itemform::endItemLoan(loan, item)) {
        MSGALERT(desc.notInLoanBook);
        return;
    }
    checkStatus("goTo", t->goTo(recno));
    // Borrower and date are written empty; the commit runs only when both writes succeed.
    if (checkStatus("putText", t->putText(loan.borrower.toStdString(), {}))
        && checkStatus("putDate", t->putDate(loan.date.toStdString(), {})))
        checkStatus("commit", t->commit());
    if (catalogue::CatalogueWindow* w = catalogue::CatalogueWindow::open(cat.name)) {
        w->refreshCounter();
        if (w->grid())
            w->grid()->refresh();
    }
}

void registerEntries(const Description& desc)
{
    // The entries keep a pointer, so `desc` must outlive them.
    const Description* d = &desc;
    defineEntry(desc.prefix + u"BORRAR"_s, [d](const QVariantList& args) {
        deleteCurrent(*d, itemform::widgetArg<kit::TXBrowse>(args, 0), itemform::widgetArg<ui::TVMenu>(args, 1),
            args.value(2).toString());
        return QVariant();
    });
    if (!desc.lendable)
        return;
    defineEntry(desc.prefix + u"DEVOLVER"_s, [d](const QVariantList&) {
        returnCurrent(*d);
        return QVariant();
    });
}

} // namespace itemdelete
