/*
 * Makes the opened name of a cited field pass its check untouched; any other name goes through
 * checkCited, and a name that check rewrites is put back into the edit field, blank-padded or cut
 * to the field's width.
 */
#include "catalogues/itemform_oldnames.h"

#include "platform/kit/get.h"
#include "ui/tautoget.h"

#include <QWidget>

namespace itemform {

namespace {

// Strips trailing blanks only (not tabs or line breaks), as the padded fields hold them.
QString rightTrimmed(const QString& text)
{
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == u' ')
        --n;
    return text.left(n);
}

} // namespace

void passUntouchedName(const CitedControls& controls, const CitedField& cited, int width, const QString& opened)
{
    if (!controls.get)
        return;
    const QString untouched = rightTrimmed(opened);
    // Captures by value, because the check runs long after this call returns.
    controls.get->setValid([cited, width, untouched](kit::TGet& g) {
        QString name = g.varGet().toString();
        if (rightTrimmed(name) == untouched)
            return true;
        if (!checkCited(cited, name, width))
            return false;
        if (name != g.varGet().toString()) {
            g.varPut(name.leftJustified(width, u' ').left(width));
            g.refresh();
        }
        return true;
    });
}

} // namespace itemform
