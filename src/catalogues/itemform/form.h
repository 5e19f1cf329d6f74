// What every catalogue form shares on its dialog side, described once per
// catalogue: the field tables the forms are made of, the folder forms'
// common class, and the steps every form entry shares: the form entry
// (`<prefix>FORM`: the mode, the empty-table guard, the editing copy of the
// record, the new code, the lock of a lent item's title and code, the
// dialog, the save, the loan receipt question and the refresh of the grid,
// the counter and the picture pane), the code check entry (`<prefix>CLAVE`)
// and the picture choice (`<prefix>GETIMAGEN`). The record side (the copy,
// the save sequence, the checks) is record.h; the controls are controls.h.
//
// GUI thread only.
#pragma once

#include "catalogues/itemform/controls.h"
#include "catalogues/itemform/record.h"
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
class TFolder;
class TGet;
class TXBrowse;
} // namespace kit
namespace ui {
class TVMenu;
class TZoomImage;
} // namespace ui

namespace itemform {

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
