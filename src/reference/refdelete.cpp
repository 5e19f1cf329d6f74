// Delete of every reference list (`AUBORRAR` ... `CCBORRAR`): asks with the
// entry's name, blanks the fields that cite it in every catalogue (journalled,
// under the wait message, cascade.h) and deletes it.
#include "reference/refforms.h"
#include "reference/refshared.h"

#include "data/catalogues.h"
#include "datacmd/areas.h"
#include "platform/dbf/table.h"
#include "reference/cascade.h"
#include "reference/position.h"
#include "shell/msgbox.h"

using namespace Qt::Literals::StringLiterals;

namespace reference {

namespace {

// The loans that cite the entry, one line each ("Libro: El camino"): the
// items lent to it and the loan-book entries naming it. Deleting the entry
// would leave them lent to nobody, so it is refused while there are any.
QStringList loansOf(const RefList& list, const QString& name)
{
    QStringList lines;
    for (const CitingField& citing : list.citing) {
        if (!citing.loan)
            continue;
        dbf::Result<std::vector<std::uint32_t>> records = citingRecordsOf(citing, name);
        if (!records.ok()) {
            reportFailure("citingRecordsOf", records.status());
            continue;
        }
        dbf::Table* t = data::workAreas().find(citing.alias.toStdString());
        KeepPosition keep(*t);
        // A lent item names its catalogue and title; a loan-book entry the
        // catalogue its type names, and the title it keeps.
        const data::CatalogueDef* item = data::catalogueByAlias(citing.alias.toStdString());
        if (item && !item->lends())
            item = nullptr;
        const QString titleField
            = item ? QString::fromLatin1(item->titleField.data(), qsizetype(item->titleField.size())) : u"NOTITULO"_s;
        for (std::uint32_t recno : *records) {
            if (!t->goTo(recno).ok() || t->eof())
                continue;
            const int type = citing.field == u"NOAQUIEN" ? static_cast<int>(t->number("NOTIPO")) : 0;
            const data::CatalogueDef* c = item ? item : data::catalogueByLoanType(type);
            const QString noun = c ? QString::fromUtf16(c->noun) : u"Software"_s;
            const QString line = noun + u": "_s + fieldText(*t, titleField);
            if (!lines.contains(line))
                lines << line;
        }
    }
    return lines;
}

// Refuses the delete of an entry with items on loan, naming them.
bool refusedForLoans(const RefList& list, const QString& name)
{
    constexpr int kShown = 12;
    const QStringList loans = loansOf(list, name);
    if (loans.isEmpty())
        return false;
    QStringList shown = loans.mid(0, kShown);
    if (loans.size() > kShown)
        shown << u"(y %1 más)"_s.arg(loans.size() - kShown);
    MSGSTOP(u"No se puede borrar \"%1\": tiene ejemplares prestados.\r\n\r\n"_s.arg(name) + shown.join(u"\r\n"_s)
        + u"\r\n\r\nRegistre antes su devolución."_s);
    return true;
}

} // namespace

void BORRAR(const RefList& list, const FormContext& context)
{
    dbf::Table* t = listTable(list, u"BORRAR"_s);
    if (!t)
        return;
    if (noCurrentEntry(list, *t)) {
        refreshWindow(list, context);
        return;
    }
    const std::uint32_t recno = t->recno();
    const QString name = fieldText(*t, list.nameField);
    if (refusedForLoans(list, name)) {
        reportFailure("goTo", t->goTo(recno));
        refreshWindow(list, context);
        return;
    }
    if (MSGYESNO(list.deleteQuestion + u"\r\n\r\n"_s + name)) {
        const int order = t->orderNumber();
        reportFailure("selectOrder", t->selectOrder(list.nameTag.toStdString()));
        // The entry after the deleted one becomes current; after the last
        // one, the new last one.
        std::uint32_t next = 0;
        if (t->skip(1).ok() && !t->eof() && t->recno() != recno)
            next = t->recno();
        if (deleteEntry(list, recno)) {
            reportFailure("selectOrder", t->selectOrder(list.nameTag.toStdString()));
            reportFailure("goTo", next ? t->goTo(next) : t->goBottom());
        } else {
            reportFailure("goTo", t->goTo(recno));
        }
        const std::uint32_t now = t->eof() ? 0 : t->recno();
        reportFailure("selectOrder", t->selectOrder(order));
        reportFailure("goTo", t->goTo(now));
        markListChanged(list);
    }
    refreshWindow(list, context);
}

} // namespace reference
