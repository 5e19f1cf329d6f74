// What every catalogue form shares on its dialog side. A form of the four
// catalogues whose items are lent, and the internet addresses' form, is a
// CatalogueForm: data that names its entries, its save sequence, its code
// rule and its dialog as field tables (FieldRow), which FolderForm builds
// (folderform.cpp); catalogueforms.h lists them. The steps every form entry shares are described once
// (dialog.cpp): the form entry (`<prefix>FORM`: the mode, the empty-table
// guard, the editing copy of the record, the new code, the lock of a lent
// item's title and code, the dialog, the save, the loan receipt question and
// the refresh of the grid, the counter and the picture pane), the code check
// entry (`<prefix>CLAVE`) and the picture choice (`<prefix>GETIMAGEN`). The
// record side (the copy, the save sequence, the checks) is record.h; the
// controls are controls.h.
//
// GUI thread only.
#pragma once

#include "catalogues/itemform/controls.h"
#include "catalogues/itemform/record.h"
#include "platform/kit/dialog.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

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

class FolderForm;

// Saves an accepted form's copy: the record written, 0 on failure.
using SaveStep = std::function<std::uint32_t(const RecordCopy& now)>;

// How a radio group shows and writes a field chosen from a fixed list: the
// option (1-based; 0 selects none) the copy's value selects, and what a
// picked option writes into the copy.
struct Choice {
    std::function<int(const RecordCopy& copy)> shown;
    std::function<void(RecordCopy& copy, int option)> picked;
};

// One row of a form's field table: a control of the dialog or of one of its
// pages, made by the form in the table's order and bound to the record copy.
// The rows are made by the functions below.
struct FieldRow {
    enum class Kind {
        Text, // an edit field `id` with `picture`
        Memo, // a multi-line field `id`
        Title, // the item's title `id`, locked while a lent item is edited
        Code, // the item's code `id`, checked on leaving, with its "next code" `button`
        Cited, // a field naming an entry of its list, with its picker `button` (`tooltip`)
        Date, // a date `id` with its calendar `button`
        Spinner, // a number `id` with spin arrows
        Bounded, // a number `id` with `picture` and spin arrows from `low` to `high`
        Action, // an edit field `id` with a `button` (`tooltip`) that acts on its text
        Check, // a check box `id` over a logical field
        Radio, // the radio buttons `ids` over a field chosen from a fixed list
        Collection, // the collection page: collection 100 (picker 103), its size 101, the number 102
        Picture, // the picture page: path 100, box 101, zoom 102, file choice 103
        Purchase, // the purchase page: supplier 100 (picker 103), date 101 (calendar 104), price 102
        Loan, // the loan page: borrower 100 (picker 103), date 102 (calendar 104), give back 101
        Own, // what is one catalogue's own: made by FolderForm::buildOwn
    };

    static FieldRow text(int id, QString field, QString picture = {});
    static FieldRow memo(int id, QString field);
    static FieldRow title(int id, QString field);
    static FieldRow code(int id, int button, QString field);
    static FieldRow cited(int id, int button, QString field, QString tooltip);
    static FieldRow date(int id, int button, QString field);
    static FieldRow spinner(int id, QString field);
    // A number shown through `picture` whose spin arrows run from `low` to
    // `high`; leaving it with a value outside them beeps and keeps the focus.
    static FieldRow bounded(int id, QString field, QString picture, int low, int high);
    // An edit field with a button that runs `action` on the field's text as
    // it is typed.
    static FieldRow action(
        int id, int button, QString field, QString tooltip, std::function<void(const QString& text)> action);
    static FieldRow check(int id, QString field);
    static FieldRow radio(QList<int> ids, Choice choice);
    // The collection `field` (cited), the collection's size and the item's
    // number in it.
    static FieldRow collection(QString field, QString sizeField, QString numberField);
    // The picture path `field`; the zoomed picture is titled with the
    // item's title.
    static FieldRow picture(QString field);
    // The supplier `field` (cited), the purchase date and the price shown
    // through `pricePicture`.
    static FieldRow purchase(QString field, QString dateField, QString priceField, QString pricePicture);
    // The borrower and loan date of the item's loan fields; giving back asks
    // `question` first.
    static FieldRow loan(QString question);
    static FieldRow own(int id);

    // The control is enabled only while the logical `field` of the copy is
    // true (it keeps its value, and is saved with it, while disabled).
    FieldRow enabledWhile(QString field) &&;

    Kind kind = Kind::Text;
    int id = 0;
    int button = 0;
    QString field;
    QStringList more; // the page rows' further fields, in the order their functions take them
    QString extra; // the picture, the tooltip or the question
    QList<int> ids;
    Choice choice;
    int low = 0;
    int high = 0;
    std::function<void(const QString& text)> act;
    QString enabledBy;
};
using FieldTable = std::vector<FieldRow>;

// How one catalogue's picture view answers a path it cannot show: with
// `texts` as alerts, or (`informs`) as information boxes, cutting trailing
// spaces, and with `trimAllBlanks` tabs and line ends too, from the path.
struct PictureView {
    PictureTexts texts;
    bool informs = false;
    bool trimAllBlanks = false;
};

// The form of one catalogue (books, discs, videos, software, internet
// addresses), as data: its entries, its save sequence, its code, its picture
// view, the steps its form entry takes, and its dialog: the template
// `dialog` with `head` above a folder `folder` whose pages (`dialog` + "_A",
// "_B", ...) hold `pages`, the item's picture in `formBox` and whether it
// is lent in `loanBitmap`. A form whose items are never lent names no
// borrower in its loan fields; a form without a folder (`folder` 0) has no
// pages, and one without `formBox` no picture pane to refresh.
struct CatalogueForm {
    QString prefix; // "LI": the entries "LIFORM", "LICLAVE", "LIZOOMIMAGEN", "LIGETIMAGEN"
    // The window's description (its guard, alias and counter label), asked
    // for only when an entry runs: describing the catalogue defines these
    // entries.
    const catalogue::Catalogue& (*catalogue)() = nullptr;
    SaveSpec save; // its alias is the item table's, its loan fields name the code and the title
    // The save sequence of an edit when it writes the fields in another
    // order than an addition or a duplicate (saveFor).
    std::optional<SaveSpec> editSave;
    std::vector<CitedField> cited; // every field that cites a list (citedFieldsOf)
    QString codeCounter; // "LiCodigo": the name the next code is kept under
    QString duplicateCode; // "Código de libro ya registrado."
    PictureView pictures;
    // Sets the values a form opens with beyond the record's (optional).
    std::function<void(Mode, RecordCopy&)> prepare;
    // The question after a new loan; empty: "¿Desea imprimir el justificante
    // de préstamo?".
    std::function<QString(Mode)> receiptQuestion;

    QString dialog; // "LI_FORM"
    QString item; // "un Libro": what the dialog's title names
    FieldTable head;
    int formBox = 0;
    int loanBitmap = 0;
    int folder = 0;
    QStringList tabs;
    std::vector<FieldTable> pages;
    // A control (`growingId` of page `growingPage`; 0: none) that grows with
    // the form, which opens tall enough for `rowsWanted` rows of its grid.
    int growingPage = 0;
    int growingId = 0;
    int rowsWanted = 0;

    // The form's dialog for one opening; empty: a plain FolderForm.
    std::function<std::unique_ptr<FolderForm>(
        const CatalogueForm& form, Mode mode, RecordCopy copy, const RecordCopy& stored, bool editable)>
        make;
};

// The start of the description of a catalogue form: its `prefix`, which is
// also the alias of its table and names its dialog ("<prefix>_FORM"), the
// description of its window and `item`, what the dialog's title names.
CatalogueForm catalogueFormOf(const QString& prefix, const catalogue::Catalogue& (*window)(), const QString& item);

// The save sequence of `form` in `mode`.
const SaveSpec& saveFor(const CatalogueForm& form, Mode mode);

// The field of `form`'s code: its loan code, or for a form whose items are
// never lent, the field of the Code row of its head.
QString codeFieldOf(const CatalogueForm& form);

// The dialog of a catalogue form over the copy of the record it edits
// (owned by the main window's open window): the controls of its tables, in
// their order, the loan bitmap, the picture boxes, the accept buttons and
// its fit to the screen. A catalogue with controls or steps of its own
// derives from it.
class FolderForm {
public:
    FolderForm(const CatalogueForm& form, Mode mode, RecordCopy copy, const RecordCopy& stored, bool editable);
    virtual ~FolderForm();
    FolderForm(const FolderForm&) = delete;
    FolderForm& operator=(const FolderForm&) = delete;

    // Shows the form; "&Aceptar" runs `save` on the copy as the form
    // leaves it while the form is still open, and closes it only when the
    // save succeeds (a failed save keeps the user's text on screen). Then
    // closed() runs, whatever the answer, and saved() after a save.
    void runAndSave(const SaveStep& save);

protected:
    // The code check of the code field: the catalogue's, in the form's mode
    // against the stored code.
    virtual bool checkCode(QString& code, kit::TGet& field);
    // Runs after the checks of "&Aceptar", before the save: false keeps
    // the form open without saving (whoever refuses says why).
    virtual bool readyToSave();
    // Makes the controls of an Own row.
    virtual void buildOwn(QWidget* page, const FieldRow& row);
    // The dialog has closed, accepted or not.
    virtual void closed(bool accepted);
    // The accepted copy was written as record `written`.
    virtual void saved(std::uint32_t written);

    const CatalogueForm& form_;
    Mode mode_;
    RecordCopy copy_;
    const RecordCopy& stored_;
    bool editable_;
    kit::TDialog dlg_;
    kit::TFolder* folder_ = nullptr;

private:
    void build(const std::function<bool()>& save);
    void buildRows(QWidget* page, const FieldTable& rows);
    // The names the user has not changed take those the stored record now
    // holds (a picker's rename or delete cascade rewrote them), on screen
    // too (takeStoredNames).
    void takeStoredNames();
    kit::TControl* buildRow(QWidget* page, const FieldRow& row);
    CitedField cited(const QString& field) const;
    // Keeps the control of `field`, the cited field 100 of a page.
    void keepCitedGet(QWidget* page, const QString& field);
    void viewPicture(const QString& path, const QString& title) const;
    // The loan bitmap shows whether the copy is lent.
    void showLoanBitmap();

    RecordCopy shown_; // the stored names the cited fields last showed
    QMap<QString, kit::TGet*> citedGets_; // the cited fields' controls by field
    kit::TBitmap* loanBitmap_ = nullptr;
    ui::TZoomImage* formBox_ = nullptr;
    ui::TZoomImage* pageBox_ = nullptr;
    QString pictureField_;
};

// The entries of one catalogue's form, defined under its prefix:
// "<prefix>FORM" (grid, mode, menu, label), "<prefix>CLAVE" (code, field,
// mode, stored code; returns [accepted, code]) and, when given,
// "<prefix>ZOOMIMAGEN" (path, title) and "<prefix>GETIMAGEN" (the two
// boxes that show the chosen picture, the path field, the zoom button).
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
    // The table of a form opened from another form rather than from a
    // catalogue window (`desc` null): no empty-table guard, no counter.
    QString alias;
    QString codeField; // "LICODIGO"; empty: no code is proposed or cleared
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

// Runs the dialog over `copy` and, when it is accepted, calls `save` with the
// copy as the form leaves it (a catalogue with more to keep in step does it
// there, while the dialog's own state is still at hand).
using FormDialog
    = std::function<void(Mode mode, RecordCopy copy, const RecordCopy& stored, bool editable, const SaveStep& save)>;

// The form entry: does nothing for an unknown mode, or when the table is
// empty (but for an addition; a catalogue's window says so) or stands on no
// record. Afterwards the table stands on the record written (or where it
// stood), the counter of a catalogue's window shows `label` (empty: the
// catalogue's own) and `grid` is refreshed and focused. Returns the record
// written, 0 when nothing was. A catalogue without codes names no
// `codeField`.
std::uint32_t runForm(const FormRun& run, kit::TXBrowse* grid, const QString& modeText, ui::TVMenu* menu,
    const QString& label, const FormDialog& dialog);

// The form entry of a catalogue form (runForm with the dialog its
// description makes; `label` as runForm takes it).
void openForm(const CatalogueForm& form, kit::TXBrowse* grid, const QString& modeText, ui::TVMenu* menu,
    const QString& label = {});

// The code check entry of a catalogue form (checkCodeEntry with its rule).
bool checkFormCode(
    const CatalogueForm& form, QString& code, kit::TGet* field, const QString& modeText, const QString& storedCode);

// The picture view entry of a catalogue form: nothing while its table is
// empty; otherwise the picture `path` titled `title` as its picture view
// shows it.
void zoomFormPicture(const CatalogueForm& form, const QString& path, const QString& title);

// Defines the entries of a catalogue form: "<prefix>FORM",
// "<prefix>CLAVE", "<prefix>ZOOMIMAGEN" and "<prefix>GETIMAGEN" (the two
// boxes in either order, the path field, the zoom button).
void registerFormEntries(const CatalogueForm& form);

} // namespace itemform
