// The controls the catalogue forms are made of, over the record side of
// catalogues/itemform/record.h: reference fields that check and pick their
// names, date fields with their calendar button, the code field, the picture
// boxes, page and view, the pages every folder form has (collection,
// picture, purchase, loan), the accept buttons and the fit of a folder form
// to the screen.
//
// GUI thread only.
#pragma once

#include "catalogues/itemform/record.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <vector>

class QDialog;
class QWidget;
namespace kit {
class TBitmap;
class TButton;
class TControl;
class TFolder;
class TGet;
} // namespace kit
namespace ui {
class TAutoGet;
class TZoomImage;
} // namespace ui

namespace itemform {

// Loads `path` into each box (when the file exists; otherwise the boxes are
// cleared).
void showPicture(const QString& path, const std::vector<ui::TZoomImage*>& boxes);
// The system's open-file dialog for a picture: the full name chosen, or an
// empty text.
QString choosePictureFile(QWidget* parent);

// Messages of the picture view of one catalogue.
struct PictureTexts {
    QString none; // "El libro no tiene asociada ninguna imagen."
    QString missing; // "No existe el fichero de imagen asociado al libro."
};
// The picture view (`DLG_IMGZOOM`-like): alerts for an empty path or a
// missing file, otherwise a modal dialog with the picture, titled `title`,
// while `nEdit` is raised.
void zoomPicture(const QString& path, const QString& title, const PictureTexts& texts);

// A reference field of a form: the auto-completing field `fieldId` and its
// "..." button `buttonId` on `page`, bound to `copy`. Leaving the field runs
// the list's name check in mode "aux" at the field's width, except for the
// name `copy` holds when the field is made (old data may cite a name its
// list lacks: it passes until the user changes it). The button runs
// the list's picker ("<prefix>TABAUX" with the name, the field and the
// kind); a picked name is checked like a typed one before it is written. An
// optional `picked` action receives the picker's whole answer (a
// collection's volumes, for example).
struct CitedControls {
    ui::TAutoGet* get = nullptr;
    kit::TButton* button = nullptr;
};
CitedControls makeCitedField(QWidget* page, int fieldId, int buttonId, RecordCopy& copy, const CitedField& cited,
    const QString& tooltip, std::function<void(const QVariant& answer)> picked = {});

// The same reference field without completion: a plain edit field `fieldId`
// (a form whose fields "complete from no list") with the same check on
// leaving and the same picker behind `buttonId`.
kit::TGet* makePlainCitedField(
    QWidget* page, int fieldId, int buttonId, RecordCopy& copy, const CitedField& cited, const QString& tooltip);

// The name check of a cited field: passes for an empty name or when the list
// has no description yet. `name` may come back changed (an entry added on
// the spot).
bool checkCited(const CitedField& cited, QString& name, int width);

// The accept step's check of the cited fields among `controls`: a field the
// user refused to leave can still lose the focus to a mouse click on
// "&Aceptar", so every auto-completing field runs its check once more. At
// the first refusal its page (of `folder`) comes to the front, it takes the
// focus and the result is false.
bool recheckCitedFields(const QList<kit::TControl*>& controls, kit::TFolder* folder);

// Fits an item form to the screen and lets it be resized: the form is made
// wide enough for every page tab of `folder` to show whole, and from then on
// the folder follows the form's size, the buttons below it keep to its
// bottom-right corner and, when given, `growing` (a control of one of the
// folder's pages, such as a grid's frame) grows with the page while the
// controls right of it keep to the page's right edge. `rowsWanted` makes
// the form open taller, when the screen has the room, so a grid in
// `growing` shows that many rows.
void fitFolderForm(QDialog* dlg, kit::TFolder* folder, QWidget* growing = nullptr, int rowsWanted = 0);

// A date field with its calendar button: the button opens the date picker
// under the field, then the field takes the focus.
kit::TGet* makeDateField(QWidget* page, int fieldId, int buttonId, RecordCopy& copy, const QString& field);

// The picture choice: the open-file dialog; a chosen file whose path the
// table can store goes into `path`, both boxes show it and the zoom button
// is repainted.
void choosePictureInto(ui::TZoomImage* formBox, ui::TZoomImage* pageBox, kit::TGet* path, QWidget* zoomButton);

// The item's code field `fieldId` and its "next code" button `buttonId` on
// the dialog `dlg`, bound to `field` of `copy`. Leaving the field runs
// `check` on its text; a code the check changes (zero-padded) is shown, and
// then `passed` runs (when given). The button takes the next code kept under
// `counter` of the table `alias`. Both follow `when` (when given).
kit::TGet* makeCodeField(QWidget* dlg, int fieldId, int buttonId, RecordCopy& copy, const QString& field,
    const QString& alias, const QString& counter, std::function<bool(QString& code, kit::TGet& g)> check,
    std::function<bool()> when = {}, std::function<void()> passed = {});

// The picture page of a form: the path field 100 bound to `pathField` of
// `copy` (a path that fits shows in `formBox` and the page's box), the
// white-backed box 101, the zoom button 102 (runs `zoom` with the path and
// the text of `titleField`) and the file choice button 103.
struct PicturePage {
    kit::TGet* path = nullptr;
    ui::TZoomImage* box = nullptr;
    kit::TButton* zoom = nullptr;
};
PicturePage makePicturePage(QWidget* page, RecordCopy& copy, const QString& pathField, const QString& titleField,
    ui::TZoomImage* formBox, std::function<void(const QString& path, const QString& title)> zoom);

// The picture view of a catalogue whose refusals are information boxes
// (zoomPicture shows them as alerts): an empty path or a missing file is
// answered here. Trailing spaces are cut from the path, and with
// `trimAllBlanks` tabs and line ends too.
void viewPictureInforming(const QString& path, const QString& title, const PictureTexts& texts, bool trimAllBlanks);

// The loan page: the borrower 100 citing `borrower` with its picker 103,
// the loan date 102 with its calendar 104 and the "give back" button 101,
// shown while the item is lent. Giving back, once `question` is answered
// yes, clears borrower and date, turns `bitmap` to the not-lent picture and
// re-evaluates the whens of `dlg`; the borrower field takes the focus either
// way.
void makeLoanPage(QWidget* page, RecordCopy& copy, const LoanFields& loan, const CitedField& borrower,
    const QString& question, kit::TBitmap* bitmap, QWidget* dlg);

// The purchase page: the supplier 100 citing `supplier` with its picker
// 103, the purchase date 101 with its calendar 104 and the price 102 shown
// through `pricePicture`.
void makePurchasePage(QWidget* page, RecordCopy& copy, const CitedField& supplier, const QString& dateField,
    const QString& priceField, const QString& pricePicture);

// The collection page: the collection 100 citing `collection` with its
// picker 103 (which also hands back the collection's size, written into
// `sizeField`, shown by 101) and the item's number in it, 102.
void makeCollectionPage(QWidget* page, RecordCopy& copy, const CitedField& collection, const QString& sizeField,
    const QString& numberField);

// The dialog's "&Aceptar" (1, default: the edit fields' checks, then the
// cited fields' once more, then `save` when given, then the dialog is
// accepted) and its cancel (2). A `save` that fails (false) keeps the dialog
// open as the user left it.
void makeAcceptButtons(QDialog* dlg, kit::TFolder* folder, std::function<bool()> save = {});

// Runs `action` each time a picker returns (runPicker), whatever its answer
// and whichever open form it was opened from, while `dlg` lives: a picker
// may have renamed or deleted list entries, whose cascades rewrite the
// record the form edits, and a form opened over this one may run it.
void onPickerReturn(QDialog* dlg, std::function<void()> action);

// Where the names a field holds are found: the records whose name matches
// a text (as the rename's cascade matches it, at the field's width), and
// the name a record holds now (empty once it is no longer a live record of
// the list).
struct NamedRecords {
    std::function<std::vector<std::uint32_t>(const QString& name)> matching;
    std::function<QString(std::uint32_t recno)> nameAt;
};
// Makes `get`, a field `width` wide naming records found through
// `records`, follow their renames as the cited fields do (runPicker) for
// as long as it lives: a field whose picker lists another table than a
// reference list (a track's song).
void followRenamesIn(kit::TGet* get, int width, NamedRecords records);

// Runs a picker (`pick`, which answers what the picker hands back) opened
// from a form. Every cited field of every open form (makeCitedField,
// makePlainCitedField) that still names a list entry the picker renamed
// (and every field given to followRenamesIn) takes the new name, whatever
// the form's mode, as the rename's cascade
// rewrites the stored items; then the hooks of onPickerReturn run. The
// cited fields' "..." buttons run their pickers through it.
QVariant runPicker(const std::function<QVariant()>& pick);

} // namespace itemform
