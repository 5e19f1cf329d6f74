// The mode every form and name check of the program is given: adding,
// changing or duplicating an entry or an item, and, for a name check run
// from another table's form, "aux". The forms and the checks pass it on as
// its text ("add", "edt", "dup", "aux"), which is written only here.
//
// Thread-safety: any thread (pure functions).
#pragma once

#include <QString>
#include <optional>

enum class FormMode { Add, Edit, Dup, Aux };

// "add", "edt", "dup" or "aux".
QString formModeText(FormMode mode);

// The mode of a text in any case, blanks around it ignored; nothing for
// another text.
std::optional<FormMode> formModeOf(const QString& text);
