// Small routines that the windows, forms and tools of every part of the
// program share: the required-field check, the re-check of a form's fields,
// centring and placing pop-ups, moving elements of a list up and down,
// counting in a list, the font list, the folder picker, the report-column
// blocks, the window counter's number format, the arithmetic of the next item
// code, opening web and mail addresses with the desktop's handlers, and the
// wait cursor.
//
// The routines that read the tables (next item code, loan test, counter,
// record look-ups) live with the data commands (datacmd/records.h).
//
// Thread-safety: GUI thread only.
#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <algorithm>
#include <functional>
#include <utility>

class QLineEdit;
class QWidget;
namespace kit {
class TControl;
class TDialog;
class TFolder;
class TGet;
} // namespace kit

// The wait cursor over every window of the program while the object lives;
// nested ones stack, and the cursor comes back when the last one goes (also
// when the work in between throws).
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// `VALEMPTY`: true when `value` is not empty. When it is (blank text, zero,
// an empty date, false, nothing), the error box says "Es obligatorio rellenar
// este campo.", `field` (when given) gets the focus, and the result is false.
bool VALEMPTY(const QVariant& value, QWidget* field);
// Whether a value counts as empty the way the tables' fields do.
bool isEmptyValue(const QVariant& value);

// Runs again, in order, the VALID of every edit field of `controls` that
// `which` picks and that has one. At the first that fails the page of
// `folder` holding it comes to the front (when it lies on one), the field gets
// the focus, and the result is false. True when none fails.
bool recheckFields(
    const QList<kit::TControl*>& controls, kit::TFolder* folder, const std::function<bool(kit::TGet&)>& which);

// `CHECKGETS`: runs again, in order, the VALID of every plain edit field of
// `controls` that has one (auto-completing fields are checked when left, not
// here). At the first that fails the page of `folder` holding it comes to the
// front (when it lies on one), the field gets the focus, and the result is
// false. True when none fails. The forms call it from their OK button.
bool CHECKGETS(const QList<kit::TControl*>& controls, kit::TFolder* folder = nullptr);

// `DLGCENTER`: centres `dialog` over `window` (over the screen when no window
// is given).
void DLGCENTER(QWidget* dialog, QWidget* window);

// `SWAPUPARRAY`: exchanges the element at 1-based `position` with the one
// before it, when 1 < position <= size; otherwise nothing changes. Position 0
// (the default) means the last element.
template <class List> void SWAPUPARRAY(List& list, qsizetype position = 0)
{
    const qsizetype size = static_cast<qsizetype>(list.size());
    if (position == 0)
        position = size;
    if (position > 1 && position <= size)
        std::swap(list[position - 1], list[position - 2]);
}

// `SWAPDWARRAY`: exchanges the element at 1-based `position` with the one
// after it, when 0 < position < size; otherwise nothing changes. Position 0
// (the default) means the last element, which has nothing after it.
template <class List> void SWAPDWARRAY(List& list, qsizetype position = 0)
{
    const qsizetype size = static_cast<qsizetype>(list.size());
    if (position == 0)
        position = size;
    if (position > 0 && position < size)
        std::swap(list[position - 1], list[position]);
}

// `ASCANN`: how many elements are exactly equal to `value`.
template <class List, class Value> qsizetype ASCANN(const List& list, const Value& value)
{
    return static_cast<qsizetype>(std::count(list.begin(), list.end(), value));
}

// `AGETFONT`: the names of the installed fonts, sorted case-insensitively.
// Without a window the warning box says the window cannot be used and that
// only the predefined fonts are available, and the list is empty; a font list
// that is still empty after five reads brings the same kind of warning. The
// fonts are read from `source` when given (tests), from the system otherwise.
using FontSource = std::function<QStringList()>;
QStringList AGETFONT(QWidget* window, const FontSource& source = {});

// `GETDIR`: the folder picker. When a folder is chosen, `field` receives it
// followed by a separator; when the picker is cancelled the field keeps its
// text. `picker` (tests) replaces the system's dialog; it returns the folder
// or an empty text for a cancel.
using FolderPicker = std::function<QString(QWidget* parent, const QString& start)>;
void GETDIR(QLineEdit* field, const FolderPicker& picker = {});

// `ADJUSTWND`: where a pop-up of `width` x `height` pixels opens below
// `control`, in screen coordinates (x the column, y the row): just under the
// control's left edge, moved left or up so the whole pop-up stays on the
// control's screen.
QPoint ADJUSTWND(QWidget* control, int width, int height);

// Shows a pick list (the dialog `DLG_TABLA_AUX`) modally: below
// `callingField` (by ADJUSTWND) when there is one, over the main window
// otherwise, with the focus on `focus`. Returns the code the dialog ended
// with.
int showPickList(kit::TDialog& dlg, QWidget* callingField, QWidget* focus);

// `GETFREESYSTEMRESOURCES`: the free share of the system's resources, which
// this system does not ration: always 0, whatever it is given. The message
// bar's statistics show it in the main window's title.
int GETFREESYSTEMRESOURCES(int kind);

// Report-column blocks: `BTITULO` gives a block that yields the title at
// 1-based `position` of `titles` (an empty text past the end), `BPICTURE` the
// picture at that position. The blocks keep their own copy of what they need.
std::function<QVariant()> BTITULO(const QStringList& titles, int position);
QString BPICTURE(const QStringList& pictures, int position);

namespace dbf {
class Table;
}

// The read-and-write block of one field of a table's current record, as a
// report column reads its data: `get` gives text (trailing blanks kept), a
// number as double, a date as QDate (invalid when empty), a logical as bool,
// a memo's text; `set` writes such a value back into the current record and
// says whether the table took it. A field the table does not have reads as
// nothing and refuses every write.
struct FieldBlock {
    std::function<QVariant()> get;
    std::function<bool(const QVariant&)> set;
};
// `BCAMPO`: the block of the field named at 1-based `position` of `fields`
// (in any case) in `table`, the work area the report reads. The table must
// outlive the block; the field is looked up once.
FieldBlock BCAMPO(const QStringList& fields, int position, dbf::Table& table);

// The window counter's numbers with the picture "@E 999,999": seven
// characters, right-aligned with blanks, "." between thousands; a number that
// does not fit shows as seven asterisks.
QString counterText(qint64 value);

// The arithmetic of the next item code, from the code that sorts last in the
// code order (trailing blanks allowed).
struct NextCode {
    enum Outcome {
        Proposed, // `code` holds the proposal
        NotNumeric, // the last code does not begin with a number: warn
        Exhausted, // the next number would not fit the code's ten digits: warn
    };
    Outcome outcome;
    QString code;
};
// The numeric value of the leading digits plus one, as ten zero-padded
// digits ("12AB" gives "0000000013"); "0000000001" for an empty or all-zero
// last code; NotNumeric when the value of the leading digits is 0 otherwise.
NextCode nextItemCode(const QString& lastCode);
// The warning for a code that cannot be proposed; `fromButton` leaves out the
// hint about switching the automatic codes off.
QString nextCodeWarning(NextCode::Outcome outcome, bool fromButton);

// Addresses are opened through kit::openUrl (platform/kit/desktop.h), whose
// opener tests replace, by the one rule of shell/addresslink.h.
// `GOWEB`: hands the address of a web-address field to the desktop's
// handler (links::webLink: a web page, or a "mailto:" address to the mail
// program); any other address is refused with a warning and nothing is
// opened. Returns whether the handler took it.
bool GOWEB(const QString& address);
// `GOMAIL`: opens a new message to the address of an e-mail field in the
// user's mail program (links::mailLink); an address that is not one plain
// mail address is refused with a warning.
// Returns whether the handler took it.
bool GOMAIL(const QString& address);
