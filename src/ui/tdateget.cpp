/*
 * A date field that, when it is about to lose the focus, checks whether its text reads as a date.
 * When it does not, it warns the user with the field's caption and the typed text and refuses the
 * focus change. Otherwise the kit's own focus handling decides. captionOf finds the caption as the
 * text of the nearest label to the left on the same row.
 */
#include "ui/tdateget.h"

#include "shell/msgbox.h"

#include <QLabel>
#include <QLineEdit>

using namespace Qt::Literals::StringLiterals;

namespace ui {

TDateGet::TDateGet(int id, QWidget* container, kit::Binding variable)
    : kit::TGet(id, container, std::move(variable))
{
}

bool TDateGet::lostFocus()
{
    QLineEdit* e = edit();
    // Only a field the user could have typed into is checked: visible, enabled and not read-only.
    if (e && e->isVisible() && e->isEnabled() && !e->isReadOnly()) {
        // Starts true so the date counts as readable unless bufferValue clears the flag.
        bool readable = true;
        bufferValue(&readable);
        if (!readable) {
            const QString caption = captionOf(e);
            const QString typed = e->text().trimmed();
            MSGSTOP(caption.isEmpty()
                    ? u"La fecha %1 no existe.\r\nCorríjala o déjela en blanco."_s.arg(typed)
                    : u"La fecha de \"%1\" no existe: %2.\r\nCorríjala o déjela en blanco."_s.arg(caption, typed));
            // Refuses the focus change without calling the base class.
            return false;
        }
    }
    return kit::TGet::lostFocus();
}

QString captionOf(const QWidget* field)
{
    const QWidget* parent = field ? field->parentWidget() : nullptr;
    if (!parent)
        return {};
    const QRect f = field->geometry();
    const QLabel* best = nullptr;
    for (const QLabel* label : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        const QRect r = label->geometry();
        // A label is on the field's row when its vertical centre lies within the field's top and
        // bottom. For example, a field spanning y 40..59 matches a label centred at y 50.
        const bool sameRow = r.center().y() >= f.top() && r.center().y() <= f.bottom();
        if (!sameRow || r.right() > f.left() || label->text().trimmed().isEmpty())
            continue;
        // Of the labels to the left, the one whose right edge is furthest right, and so closest to
        // the field, wins. For example, "&Fecha:" gives "Fecha".
        if (!best || r.right() > best->geometry().right())
            best = label;
    }
    if (!best)
        return {};
    QString text = best->text().trimmed();
    text.remove(u'&');
    if (text.endsWith(u':'))
        text.chop(1);
    return text.trimmed();
}

} // namespace ui
