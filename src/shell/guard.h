// The window guard: commands that need the main window's client area or the
// data files first close the open collection window, and are refused while a
// dialog (form, search, picture view, report dialog) is open over it.
#pragma once

enum class GuardRefusal {
    General, // "No puede cambiar de mantenimiento ..."
    Backup, // "No puede hacer copias de seguridad ..."
    Restore, // "No puede restaurar copias de seguridad ..."
    Silent, // the command simply does not run
};

// `MODALSOBREFSDI`: true when the command must not go on (refused), false
// when it may (the collection window, if one was open, is closed).
bool MODALSOBREFSDI();
bool windowGuard(GuardRefusal refusal);

// Counts one dialog open over the collection window (`nEdit`) for its
// lifetime, so no path out of a dialog leaves the count raised.
class EditGuard {
public:
    EditGuard();
    ~EditGuard();
    EditGuard(const EditGuard&) = delete;
    EditGuard& operator=(const EditGuard&) = delete;
};
