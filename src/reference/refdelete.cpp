// Delete of every reference list (`AUBORRAR` ... `CCBORRAR`): asks with the
// entry's name, blanks the fields that cite it in every catalogue (journalled,
// under the wait message, cascade.h) and deletes it.
#include "reference/refforms.h"
#include "reference/refshared.h"

#include "platform/dbf/table.h"
#include "reference/cascade.h"
#include "reference/position.h"
#include "shell/msgbox.h"

using namespace Qt::Literals::StringLiterals;

namespace reference {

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
