// xBase pictures: how a value is shown ("@E 999,999", "9999", "@!") and the
// editing rules an edit field follows while the user types into it.
//
// A picture is an optional function part, "@" and letters up to the first
// blank, followed by a template. Functions: E (European: "." groups thousands
// and "," marks decimals; the template is still written "999,999.99"), !
// (upper case), Z (blank when zero), K (the first key typed clears the
// field), R (template literals are shown but not kept in a text value).
// Template characters: 9 and # digit positions, "." the decimal point and ","
// a thousands separator in numbers; ! upper-cases, A letters only, N letters
// and digits, X anything, L and Y logical positions; any other character is a
// literal shown as it stands.
//
// Numbers are always formatted here, never through QLocale (Qt 6.4 groups
// Spanish thousands wrongly). A number that does not fit its template shows
// as asterisks. Upper-casing follows the program's Windows-1252 rule: a to z
// and á à ä ç é è ë í ì ï ñ ó ò ö ú ù ü, nothing else, as the tables do.
//
// Everything here is plain functions and value classes without widgets;
// thread-safety: none needed (no shared state).
#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

namespace kit {

// The kind of value a field edits, as xBase types it.
enum class ValueKind { Text, Number, Date, Logical };

// The kind of a QVariant's value: strings are Text, every integer and
// floating type is Number, QDate is Date, bool is Logical; anything else Text.
ValueKind kindOf(const QVariant& value);

// Upper-casing of the program's code page (see above).
QChar upperChar(QChar c);
QString upperText(const QString& text);

// Dates are written "dd-mm-yyyy"; an empty date is "  -  -    ".
QString dateToText(const QDate& date);
// Reads "dd-mm-yyyy" (blanks around the numbers allowed). A year of one or two
// digits falls in the hundred years that begin twenty years before today's
// year. Blank text gives an empty (null) date with ok = true; an impossible
// date gives a null date with ok = false.
QDate textToDate(const QString& text, bool* ok = nullptr);

class Picture {
public:
    Picture() = default;
    explicit Picture(const QString& picture);

    const QString& source() const { return source_; }
    const QString& mask() const { return mask_; } // the template part, maybe empty
    bool hasMask() const { return !mask_.isEmpty(); }

    bool european() const { return european_; } // @E
    bool upper() const { return upper_; } // @!
    bool blankZero() const { return blankZero_; } // @Z
    bool clearOnFirstKey() const { return clearKey_; } // @K
    bool literalsApart() const { return literalsApart_; } // @R

    // Numeric reading of the template: digit positions before and after the
    // decimal point (the first "."). Without a template both are 0.
    int integerPositions() const { return intPositions_; }
    int decimalPositions() const { return decPositions_; }

    // The characters a number shows for its decimal point and for grouping.
    QChar decimalSeparator() const { return european_ ? u',' : u'.'; }
    QChar thousandsSeparator() const { return european_ ? u'.' : u','; }

    // True when template position `pos` of a text is a literal.
    bool isLiteral(int pos) const;

private:
    QString source_;
    QString mask_;
    bool european_ = false;
    bool upper_ = false;
    bool blankZero_ = false;
    bool clearKey_ = false;
    bool literalsApart_ = false;
    int intPositions_ = 0;
    int decPositions_ = 0;
};

// The template a number without one is shown with: ten digit positions, and
// `decimals` more after a point.
QString defaultNumberMask(int decimals);

// Formats a number through a picture. Rounding is half away from zero to the
// template's decimals. A negative number takes a position for its sign, left
// of its first digit; a number whose digits (and sign) do not fit shows every
// numeric position as "*". Without a template the number is shown as by
// defaultNumberMask(decimals).
QString transformNumber(double value, const Picture& picture, int decimals = 0);
// Formats a text: each template position takes the next character (a literal
// takes its place, or with @R is inserted before it); "!" positions and @!
// upper-case. The result is as long as the template, the text padded with
// blanks; without a template the text itself (upper-cased with @!).
QString transformText(const QString& text, const Picture& picture);
QString transformDate(const QDate& date, const Picture& picture);
// "T"/"F", or "Y"/"N" for a template beginning with Y.
QString transformLogical(bool value, const Picture& picture);

// xBase TRANSFORM: formats any value by its kind. A double with a fractional
// part and no template shows two decimals.
QString transform(const QVariant& value, const QString& picture);

// Reads a number written with a picture's separators: blanks around it and
// the thousands separators are ignored, the picture's decimal separator marks
// the decimals. Blank text is 0. Nothing when the text is not a number.
std::optional<double> parseNumber(const QString& text, const Picture& picture);

// The edit buffer of a field: the text of fixed width the user edits, and the
// picture's rules for each key. Positions are 0-based. A width of 0 means a
// text without limit (no padding, no cutting).
//
// Every editing call works on a copy and changes nothing when the picture
// refuses the key; it returns whether the key was taken.
class EditBuffer {
public:
    struct Cursor {
        int pos = 0; // caret position
        int selStart = 0; // selection, when selLength > 0
        int selLength = 0;
    };

    // `width` 0 takes the template's length (text), or the first loaded
    // value's length; numbers take the template's length. `decimals` is used
    // by numbers without a template.
    EditBuffer(ValueKind kind, const Picture& picture, int width = 0, int decimals = 0);

    ValueKind kind() const { return kind_; }
    const Picture& picture() const { return picture_; }
    int width() const { return width_; }
    const QString& text() const { return text_; }

    // Shows a value: the buffer becomes its formatted text, of the width.
    void load(const QVariant& value);
    // Replaces the buffer with a text as it stands (cut or padded to the
    // width), for completion and for code that sets the text directly.
    void setText(const QString& text);
    // Takes a text that the widget changed by its own means (a paste from a
    // menu, a drop): characters are filtered position by position as if
    // typed. Returns false and keeps the buffer when the result is not
    // acceptable (a number that is not one).
    bool absorb(const QString& edited);

    // The buffer read back as a value of its kind; `ok` is false for a date
    // that does not exist or a number that cannot be read.
    QVariant value(bool* ok = nullptr) const;
    bool isValid() const;
    bool isBlank() const;

    // Layout: literal positions are skipped by the caret and never typed over.
    bool fixedLayout() const; // dates and templates with literals: always overwrite
    bool isEditable(int pos) const;
    int firstEditable() const;
    int nextEditable(int pos) const; // pos itself when editable, else the next; width when none
    int prevEditable(int pos) const; // the last editable position before pos, or -1
    int endPosition() const; // just after the last non-blank character

    // Editing keys.
    bool typeChar(QChar c, Cursor& cursor, bool overwrite);
    bool backspace(Cursor& cursor);
    bool deleteChar(Cursor& cursor);
    // Empties the buffer (blanks, literals kept); the caret goes to the start.
    void clear(Cursor& cursor);

    // The character a position takes for a typed character, or nothing when
    // the picture refuses it there.
    std::optional<QChar> acceptChar(QChar c, int pos) const;

private:
    QString pad(QString s) const;
    bool removeSelection(QString& s, Cursor& c) const;
    bool typeNumber(QChar c, Cursor& cursor, bool overwrite);
    bool numberTextValid(const QString& s) const;
    QChar maskChar(int pos) const;

    ValueKind kind_;
    Picture picture_;
    QString mask_; // the template used for editing (dates get "99-99-9999")
    int width_ = 0;
    bool widthFixed_ = false;
    int decimals_ = 0;
    QString text_;
};

} // namespace kit
