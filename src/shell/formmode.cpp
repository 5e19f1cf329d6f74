#include "shell/formmode.h"

using namespace Qt::Literals::StringLiterals;

QString formModeText(FormMode mode)
{
    switch (mode) {
    case FormMode::Add:
        return u"add"_s;
    case FormMode::Edit:
        return u"edt"_s;
    case FormMode::Dup:
        return u"dup"_s;
    case FormMode::Aux:
        break;
    }
    return u"aux"_s;
}

std::optional<FormMode> formModeOf(const QString& text)
{
    const QString mode = text.trimmed().toLower();
    for (FormMode m : { FormMode::Add, FormMode::Edit, FormMode::Dup, FormMode::Aux })
        if (mode == formModeText(m))
            return m;
    return std::nullopt;
}
