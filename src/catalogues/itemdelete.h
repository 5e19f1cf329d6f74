// Deleting the current item of a catalogue window (`<prefix>BORRAR`) and
// recording the return of a lent one (`<prefix>DEVOLVER`), driven by a small
// description of the catalogue: its texts, what a delete counts down, its
// loan fields and what else goes with the item.
//
// A delete asks first, refuses a lent item, lowers the usage counters of the
// entries the item cites, runs the catalogue's own step (its tracks, say),
// deletes the record and makes the next one of the order current (the new
// last one when the last was deleted). A return asks first, removes the
// item's loan-book entry and empties its borrower and loan date.
//
// GUI thread only.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace dbf {
class Table;
}
namespace catalogue {
struct Catalogue;
}
namespace itemform {
class RecordCopy;
struct SaveSpec;
} // namespace itemform
namespace kit {
class TXBrowse;
}
namespace ui {
class TVMenu;
}

namespace itemdelete {

struct Description {
    // "LI": the commands are <prefix>BORRAR and <prefix>DEVOLVER.
    QString prefix;
    // The catalogue: its table's alias, its window's name and its counter's
    // label. Asked for only when a command runs, since the catalogue
    // registers these commands while its own description is being made.
    const catalogue::Catalogue& (*catalogue)() = nullptr;
    // The save plan whose counted fields go down by one and, for a lendable
    // item, whose loan fields are used (nullptr: nothing counted).
    const itemform::SaveSpec& (*savePlan)() = nullptr;
    // The item can be lent: a lent one is refused, and a return command is
    // defined. Needs `savePlan`.
    bool lendable = false;
    // The question before a delete, given the item.
    std::function<QString(const itemform::RecordCopy& item)> question;
    // Run after the counters and before the record goes, with the item and
    // its record number (nullptr: nothing).
    std::function<void(const itemform::RecordCopy& item, std::uint32_t recno)> alsoDelete;
    // The counter is written with the label the command was given, when
    // one was (otherwise always with the catalogue's own).
    bool counterTakesLabel = false;
    // The entry that refreshes the window's picture after a delete (empty: none).
    QString refreshPicture;

    // The texts of a lendable item.
    QString lentRefusal; // "No se pueden eliminar libros prestados."
    QString notLent; // "El libro seleccionado no está prestado."
    QString returnQuestion; // "¿Desea anotar la devolución de este libro?"
    QString notInLoanBook; // "No se encontró el libro seleccionado en ..."
};

// A question followed by a blank line and the item's `field`.
std::function<QString(const itemform::RecordCopy&)> askWithField(const QString& text, const QString& field);

// `<prefix>BORRAR`: deletes the current item after confirmation; `grid` is
// refreshed and focused afterwards, and with the window's `menu` the counter
// (with `label` where the description takes it) and the picture are
// refreshed too.
void deleteCurrent(const Description& desc, kit::TXBrowse* grid, ui::TVMenu* menu, const QString& label = {});

// `<prefix>DEVOLVER`: records the return of the current item after
// confirmation; the open window's counter and grid follow.
void returnCurrent(const Description& desc);

// Deletes the current record of `t` and makes the next one of the current
// order current (the new last one when the last was deleted);
// `beforeDeleting` runs on the doomed record just before. Engine errors are
// reported as unexpected.
void deleteRecordMovingOn(dbf::Table& t, const std::function<void()>& beforeDeleting = {});

// Defines "<prefix>BORRAR" (grid, menu[, label]) and, for a lendable item,
// "<prefix>DEVOLVER". `desc` must live for the whole program.
void registerEntries(const Description& desc);

} // namespace itemdelete
