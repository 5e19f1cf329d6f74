#include "shell/language.h"

#include "shell/app.h"

QString languageCode()
{
    const TApplication* app = OAPP();
    return app && !app->cLanguage.isEmpty() ? app->cLanguage : QStringLiteral("ES");
}
