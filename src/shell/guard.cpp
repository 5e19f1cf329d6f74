#include "shell/guard.h"

#include "platform/kit/progress.h"
#include "shell/app.h"
#include "shell/msgbox.h"

bool windowGuard(GuardRefusal refusal)
{
    TApplication* app = OAPP();
    if (!app || !app->oDlg)
        return false;
    if (app->nEdit > 0) {
        switch (refusal) {
        case GuardRefusal::General:
            MSGSTOP(QStringLiteral("No puede cambiar de mantenimiento hasta que no cierre las ventanas abiertas "
                                   "sobre el que está manejando."));
            break;
        case GuardRefusal::Backup:
            MSGSTOP(QStringLiteral("No puede hacer copias de seguridad hasta que no cierre las ventanas abiertas "
                                   "sobre el mantenimiento que está manejando."));
            break;
        case GuardRefusal::Restore:
            MSGSTOP(QStringLiteral("No puede restaurar copias de seguridad hasta que no cierre las ventanas "
                                   "abiertas sobre el mantenimiento que está manejando."));
            break;
        case GuardRefusal::Silent:
            break;
        }
        return true;
    }
    // The window's own close stores its state, closes the tables and empties
    // the application object's window members.
    app->oDlg->close();
    kit::pumpEvents();
    return false;
}

bool MODALSOBREFSDI() { return windowGuard(GuardRefusal::General); }

EditGuard::EditGuard()
{
    if (TApplication* app = OAPP())
        ++app->nEdit;
}

EditGuard::~EditGuard()
{
    if (TApplication* app = OAPP())
        if (app->nEdit > 0)
            --app->nEdit;
}
