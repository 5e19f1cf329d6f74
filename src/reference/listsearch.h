// The search of a reference list (`AUBUSCAR`, `EDBUSCAR` ...): the search
// dialog `DLG_BUSCAR` asks for a text, the scan (`..WILDSEEK`) collects the
// entries of the kind whose name contains it, and the results list
// (`..ENCONTRADOS`, dialog `MA_ENCONTRADOS`) shows them: moving in it moves
// the list's table (and so the window's grid), Enter or a double click opens
// the list's form on the entry, "&Aceptar" keeps the entry last selected and
// "&Cancelar" goes back to the entry current before the search.
//
// One code path for every list and kind; what differs (texts, the values
// shown beside the name, the headers) is in the list's ListWindow.
// GUI thread only.
#pragma once

#include "reference/listwindows.h"

#include <QList>
#include <QString>
#include <QVariantList>

class QPushButton;
class QWidget;
namespace kit {
class TXBrowse;
}
namespace ui {
class TVMenu;
}

namespace reference {

// One row of a scan: the name (without trailing blanks), the list's other
// values (ListWindow::scanFields) and, last, the record number.
using FoundRows = QList<QVariantList>;

// `..WILDSEEK`: every entry of the list's kind whose upper-cased name
// contains `text` (compared as the tables store text: Windows-1252,
// upper-cased as the indexes do; trailing blanks of `text` are ignored), in
// the order of the kind's name tag, which sorts them by upper-cased name. An
// empty text matches every entry. The table's order and record are kept.
FoundRows WILDSEEK(const ListWindow& window, const QString& text);

// `..BUSCAR`: the search of the list of `window` started from `grid` (the
// window's or a picker's), with the window's command menu (none from a
// picker) whose counter `label` heads, pre-typed with `letter` when one was
// typed. An empty text finds nothing. Not found: the kind's message and the
// entry current before the search is current again.
void BUSCAR(
    const ListWindow& window, kit::TXBrowse* grid, ui::TVMenu* menu, const QString& letter, const QString& label = {});

// `..ENCONTRADOS`: the results list of `rows` owned by `owner`; `follow`,
// when given, is the grid that shows the list's table and follows each move.
void ENCONTRADOS(const ListWindow& window, const FoundRows& rows, QWidget* owner, kit::TXBrowse* follow = nullptr);

// Defines <prefix>BUSCAR, <prefix>WILDSEEK and <prefix>ENCONTRADOS.
void registerSearchEntries(const QString& prefix);

} // namespace reference
