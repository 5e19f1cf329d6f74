// The dialog side of every catalogue form, over the record side of
// itemform.h: the controls the forms are made of (reference fields that
// check and pick their names, date fields with their calendar button, the
// picture boxes and view, the pages every folder form has, field tables),
// the folder forms' common class, their fit to the screen, and the steps
// every form entry shares, described once per catalogue: the form entry
// (`<prefix>FORM`: the mode, the empty-table guard, the editing copy of the
// record, the new code, the lock of a lent item's title and code, the
// dialog, the save, the loan receipt question and the refresh of the grid,
// the counter and the picture pane), the code check entry (`<prefix>CLAVE`)
// and the picture choice (`<prefix>GETIMAGEN`).
//
// GUI thread only.
#pragma once

#include "catalogues/itemform.h"
#include "platform/kit/dialog.h"

#include <QString>
#include <QVariantList>

#include <cstdint>
#include <functional>

namespace catalogue {
struct Catalogue;
}
namespace kit {
class TBitmap;
class TButton;
class TFolder;
class TGet;
class TXBrowse;
} // namespace kit
namespace ui {
class TAutoGet;
class TVMenu;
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

// "add", "edt" or "dup": the mode as the entries take it.
QString modeName(Mode mode);

// The dialog's title: "Añadir un Libro", "Modificar una Canción", ...;
// `item` is the noun with its article ("un Libro").
QString modeTitle(Mode mode, const QString& item);

// Argument `i` of an entry's call as a widget of type T (nullptr when
// missing or of another type).
template <class T> T* widgetArg(const QVariantList& args, int i)
{
    return i < args.size() ? qobject_cast<T*>(args[i].value<QObject*>()) : nullptr;
}

// The entry of `field` among `all` (an empty one when it is not there).
CitedField citedOf(const std::vector<CitedField>& all, const QString& field);

// Every field of an item that names a list entry: the counted ones of
// `save`, then the item's language, owner, purchase centre and borrower
// (`prefix` + "IDIOMA", "PROPIET", "PROVEED", "PRESTAD"), then `more`.
std::vector<CitedField> citedFieldsOf(
    const SaveSpec& save, const QString& prefix, std::initializer_list<CitedField> more = {});

// The code check entry: the mode text ("add", "edt", "dup"; anything else
// counts as add), then checkItemCode; `field`, when given, takes the focus
// after a refusal.
bool checkCodeEntry(
    const CodeCheck& rule, QString& code, kit::TGet* field, const QString& modeText, const QString& storedCode);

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
// cited fields' once more, then the dialog is accepted) and its cancel (2).
void makeAcceptButtons(QDialog* dlg, kit::TFolder* folder);

// One row of a form's field table: the control `id` of a page bound to
// `field` of the record copy. Plain text takes `extra` as its picture; a
// cited field has its picker `button` and `extra` as the picker's tooltip; a
// date has its calendar `button`.
struct FormFieldRow {
    enum class Kind { Text, Cited, Date };
    FormFieldRow(Kind kind, int id, int button, QString field, QString extra = {})
        : kind(kind)
        , id(id)
        , button(button)
        , field(std::move(field))
        , extra(std::move(extra))
    {
    }
    Kind kind = Kind::Text;
    int id = 0;
    int button = 0;
    QString field;
    QString extra;
};

// What the books', discs', videos' and software forms have in common: the
// dialog of their template over the copy of the record they edit (owned
// by the main window's open window), the folder, the code field, the loan
// bitmap and the two picture boxes; the pages each of them has (picture,
// purchase, loan) and the last steps of building. Each form makes its own
// controls in build(), which run() calls once the dialog is valid.
class FolderForm {
public:
    // `dialog` is the template ("LI_FORM"), `item` what the title names ("un
    // Libro"), `loan` the item's loan fields (they outlive the form).
    // `cited` names every field of the item that cites a list (it outlives
    // the form).
    FolderForm(Mode mode, RecordCopy copy, const RecordCopy& stored, bool editable, const QString& dialog,
        const QString& item, const LoanFields& loan, const std::vector<CitedField>& cited);
    virtual ~FolderForm();
    FolderForm(const FolderForm&) = delete;
    FolderForm& operator=(const FolderForm&) = delete;

    // Shows the form; true when it was accepted.
    bool run();
    const RecordCopy& copy() const { return copy_; }

protected:
    virtual void build() = 0;

    // The reference `field` cites.
    CitedField cited(const QString& field) const;
    // Makes the controls of a field table on `page`, in its order.
    void buildFields(QWidget* page, const std::vector<FormFieldRow>& rows);
    // The loan bitmap shows whether the copy is lent.
    void showLoanBitmap();
    void buildPicturePage(QWidget* page, const QString& pathField, const QString& titleField,
        std::function<void(const QString& path, const QString& title)> zoom);
    void buildPurchasePage(QWidget* page, const CitedField& supplier, const QString& dateField,
        const QString& priceField, const QString& pricePicture);
    void buildLoanPage(QWidget* page, const CitedField& borrower, const QString& returnQuestion);
    // "&Aceptar" and "&Cancelar", the form's size (`growing` and `rowsWanted`
    // as fitFolderForm takes them) and the picture of `pathField`.
    void finishBuild(const QString& pathField, QWidget* growing = nullptr, int rowsWanted = 0);

    Mode mode_;
    RecordCopy copy_;
    const RecordCopy& stored_;
    bool editable_;
    const LoanFields& loan_;
    const std::vector<CitedField>& cited_;
    kit::TDialog dlg_;
    kit::TFolder* folder_ = nullptr;
    kit::TGet* code_ = nullptr;
    kit::TBitmap* loanBitmap_ = nullptr;
    ui::TZoomImage* formBox_ = nullptr;
    ui::TZoomImage* pageBox_ = nullptr;
};

// The entries of one catalogue's form, defined under its prefix:
// "<prefix>FORM" (grid, mode, menu, label), "<prefix>CLAVE" (code, field,
// mode, stored code; returns [accepted, code]) and, when given,
// "<prefix>ZOOMIMAGEN" (path, title) and "<prefix>GETIMAGEN" (two boxes in
// the order the function takes them, the path field, the zoom button).
struct FormEntries {
    QString prefix; // "LI"
    std::function<void(kit::TXBrowse* grid, const QString& mode, ui::TVMenu* menu, const QString& label)> form;
    std::function<bool(QString& code, kit::TGet* field, const QString& mode, const QString& storedCode)> check;
    std::function<void(const QString& path, const QString& title)> zoom;
    std::function<void(ui::TZoomImage*, ui::TZoomImage*, kit::TGet* path, QWidget* zoomButton)> choose;
};
void registerFormEntries(const FormEntries& entries);

// What one catalogue's form entry does differently.
struct FormRun {
    const catalogue::Catalogue* desc = nullptr; // its guard, alias and counter label
    QString codeField; // "LICODIGO"
    QString codeCounter; // "LiCodigo": the name the next code is kept under
    // The fields whose filling (both) marks a stored item as lent: title and
    // code then stay as they are in edit mode. Empty: always editable.
    QString borrowerField;
    QString loanDateField;
    // The save sequence for the mode.
    std::function<const SaveSpec&(Mode)> saveSpec;
    // Sets the values a form opens with beyond the record's (optional).
    std::function<void(Mode, RecordCopy&)> prepare;
    // The question after a new loan for the mode; empty: none is asked.
    std::function<QString(Mode)> receiptQuestion;
    QString receiptEntry; // "LIIMPRIMIRJUSTIF"
    QString pictureRefreshEntry; // "REFRESHLIIMAGE"; empty: no picture pane
};

// Saves an accepted form's copy: the record written, 0 on failure.
using SaveStep = std::function<std::uint32_t(const RecordCopy& now)>;

// Runs the dialog over `copy` and, when it is accepted, calls `save` with the
// copy as the form leaves it (a catalogue with more to keep in step does it
// there, while the dialog's own state is still at hand).
using FormDialog
    = std::function<void(Mode mode, RecordCopy copy, const RecordCopy& stored, bool editable, const SaveStep& save)>;

// The form entry: does nothing for an unknown mode, or when the table is
// empty (but for an addition) or stands on no record. Afterwards the table
// stands on the record written (or where it stood), the counter shows
// `label` (empty: the catalogue's own) and `grid` is refreshed and focused.
void runForm(const FormRun& run, kit::TXBrowse* grid, const QString& modeText, ui::TVMenu* menu, const QString& label,
    const FormDialog& dialog);

// The dialog step of a form class made from (mode, copy, stored copy,
// editable) alone: it runs, and an accepted copy is saved.
template <class Form> FormDialog formDialog()
{
    return [](Mode mode, RecordCopy copy, const RecordCopy& stored, bool editable, const SaveStep& save) {
        Form form(mode, std::move(copy), stored, editable);
        if (form.run())
            save(form.copy());
    };
}

} // namespace itemform
