// What the reference lists' form, picker and delete share: the list's table,
// the empty-list guard, and the window's counter and grid after a change.
// GUI thread only.
#pragma once

#include "reference/refforms.h"
#include "reference/reflists.h"

#include <QString>
#include <cstdint>

namespace dbf {
class Table;
}

namespace reference {

// The list's table in the program's work areas; nullptr (reported as an
// unexpected error naming `who`) when it is not open.
dbf::Table* listTable(const RefList& list, const QString& who);

// True when the table's record pointer stands on a live entry of the list
// (of its kind or role).
bool onEntryOfKind(const RefList& list, const dbf::Table& table);

// The empty-list guard: true when there is no current entry of the kind. The
// list's empty message is shown when the kind has no entry at all (a pointer
// merely past the end stops silently).
bool noCurrentEntry(const RefList& list, dbf::Table& table);

// The text of a field of the current record without its trailing blanks.
QString fieldText(const dbf::Table& table, const QString& field);

// After a command: the side menu's counter is rewritten, the grid is
// refreshed and takes the focus.
void refreshWindow(const RefList& list, const FormContext& context);

// Marks the list's completion list stale and reloads it.
void markListChanged(const RefList& list);

// Raises the count of dialogs open over the window while it lives.
class EditCount {
public:
    EditCount();
    ~EditCount();
    EditCount(const EditCount&) = delete;
    EditCount& operator=(const EditCount&) = delete;
};

} // namespace reference
