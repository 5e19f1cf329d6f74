/*
 * Shared helpers of the reference lists' form, picker and delete. They look up the list's table
 * among the open work areas, test the record pointer against the list's kind, and, after a
 * command, bring the side menu's counter, the grid and the completion cache up to date. The
 * empty-list guard searches only inside a KeepPosition scope, and EditCount counts an open dialog
 * for as long as it lives.
 */
#include "reference/refshared.h"

#include "datacmd/areas.h"
#include "datacmd/records.h"
#include "platform/dbf/table.h"
#include "platform/kit/ansi.h"
#include "platform/kit/errorlog.h"
#include "platform/kit/xbrowse.h"
#include "reference/namecheck.h"
#include "reference/position.h"
#include "shell/aget.h"
#include "shell/app.h"
#include "shell/msgbox.h"
#include "ui/tvmenu.h"

using namespace Qt::Literals::StringLiterals;

namespace reference {

dbf::Table* listTable(const RefList& list, const QString& who)
{
    dbf::Table* t = data::workAreas().find(list.alias.toStdString());
    if (!t)
        kit::reportUnexpected(list.prefix + who, u"La tabla "_s + list.alias + u" no está abierta."_s);
    return t;
}

bool onEntryOfKind(const RefList& list, const dbf::Table& table)
{
    // What the list's name tag holds: its kind letter, the address book's
    // role flags, or, for the lists of one table, every live entry.
    return isEntryOf(list, table);
}

bool noCurrentEntry(const RefList& list, dbf::Table& table)
{
    if (onEntryOfKind(list, table))
        return false;
    bool anyOfKind = false;
    {
        // The scope closes before the message box opens, so the search for any entry of the kind
        // leaves the order and the pointer as they were.
        KeepPosition keep(table);
        // A failed order switch or a failed move to the top counts as an empty kind.
        if (table.selectOrder(list.nameTag.toStdString()).ok() && table.goTop().ok())
            anyOfKind = !table.eof();
    }
    if (!anyOfKind)
        MSGSTOP(list.emptyMessage);
    return true;
}

QString fieldText(const dbf::Table& table, const QString& field)
{
    std::string_view text = table.text(field.toStdString());
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return kit::fromAnsi(text);
}

void refreshWindow(const RefList& list, const FormContext& context)
{
    if (context.menu)
        REFRESHCONT(context.menu, list.alias, context.label);
    if (context.grid) {
        context.grid->refresh();
        context.grid->setFocus();
    }
}

void markListChanged(const RefList& list)
{
    if (TAGet* cache = OAGET())
        cache->markChanged({ list.cacheKey });
}

EditCount::EditCount()
{
    if (TApplication* app = OAPP())
        ++app->nEdit;
}

EditCount::~EditCount()
{
    if (TApplication* app = OAPP())
        --app->nEdit;
}

} // namespace reference
