// The check shared by the tests that open the program's templates: every
// control the code asked of a template by its id is there, of the kind
// asked. The kit notes each lookup it makes (whether it found the control or
// reported it missing); each found one is tried again on a fresh copy of its
// template, so a control the code built itself under that id does not count.
#pragma once

#include "platform/kit/controls.h"
#include "platform/kit/dialog.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace testsupport {

inline QStringList lookupFailures(const QList<kit::ControlLookup>& lookups)
{
    QStringList failures;
    for (const kit::ControlLookup& l : lookups) {
        const QString what = l.dialog + QStringLiteral(" id") + QString::number(l.id) + QStringLiteral(" (") + l.type
            + QLatin1Char(')');
        if (!l.found) {
            failures << QStringLiteral("the code asks for ") + what + QStringLiteral(", which the template lacks");
            continue;
        }
        if (kit::findTemplate(l.dialog).isEmpty())
            continue; // a window built in code: it had the control
        QWidget fresh;
        if (!kit::loadTemplate(l.dialog, &fresh, kit::TDialog::programFont())) {
            failures << what + QStringLiteral(": its template does not open");
            continue;
        }
        QWidget* w = fresh.findChild<QWidget*>(QStringLiteral("id") + QString::number(l.id));
        if (!w || !w->inherits(l.type.toLatin1().constData()))
            failures << what + QStringLiteral(": not in a fresh copy of the template");
    }
    return failures;
}

// The templates the program opens only from inside another dialog or from a
// path no command of the sweep takes (boxes, pickers, progress dialogs ...):
// every_template_test.cpp opens each of them, and the sweep of every command
// must open every other template the program uses. Lower case.
inline const QStringList& templatesOpenedFromInside()
{
    static const QStringList names { QStringLiteral("ca_form"), QStringLiteral("cd_form"),
        QStringLiteral("dlg_tabla_aux"), QStringLiteral("id_form"), QStringLiteral("informe1ca"),
        QStringLiteral("informe1id"), QStringLiteral("m5yesnobig"), QStringLiteral("ma_encontrados"),
        QStringLiteral("rpt_prev_proc_es"), QStringLiteral("rpt_prin_proc_es"), QStringLiteral("rpt_print_es"),
        QStringLiteral("ut_calendario"), QStringLiteral("ut_info"), QStringLiteral("ut_integridad_es"),
        QStringLiteral("ut_pedircodigo"), QStringLiteral("ut_yesno") };
    return names;
}

// The templates only the tests open (the kit's own test dialogs).
inline bool testOnlyTemplate(const QString& name) { return name.startsWith(QStringLiteral("test_")); }

// True when the code asked `templateName` (any case) for at least one control.
inline bool askedOf(const QList<kit::ControlLookup>& lookups, const QString& templateName)
{
    for (const kit::ControlLookup& l : lookups)
        if (l.dialog.compare(templateName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace testsupport
