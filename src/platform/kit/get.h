// The edit field (`TGet`): a line edit of a template bound to a program
// variable through an xBase picture.
//
// The field edits a buffer of fixed width (see EditBuffer in picture.h): a
// text variable is shown blank-padded to its width, a number through its
// picture, a date as "dd-mm-yyyy". The kit does the typing itself, so the
// picture's rules hold for every key: "@!" and "!" upper-case as the user
// types (ñ becomes Ñ), "9" takes digits only, the width is the limit, Insert
// switches between inserting and typing over. Enter moves on to the next
// field, and presses the default button from the last one (controls.h).
//
// Leaving the field (Tab, Shift+Tab, Enter, a click elsewhere, an accelerator
// key) writes the buffer back to the variable and runs the VALID; a VALID
// that returns false keeps the focus in the field. A date that does not exist
// or a number that cannot be read is refused with a beep before the VALID.
// Cancelling the dialog (Esc, the close box, a cancel button) leaves without
// writing or checking. See controls.h for how the leaving checks work.
//
// A spinner adds up and down arrows to a number field; the arrow keys and the
// mouse wheel step it too. Each step writes the variable at once.
//
// Classes deriving from TGet (the auto-completing field) hook in through the
// protected virtuals: keyChar() takes each printable character, afterChar()
// runs after one has been taken into the text, lostFocus() is the leaving
// check and gotFocus() the entry.
//
// Thread-safety: GUI thread only.
#pragma once

#include "platform/kit/controls.h"
#include "platform/kit/picture.h"

#include <QColor>
#include <optional>

class QKeyEvent;
class QLineEdit;

namespace kit {

class SpinButtons;

class TGet : public TControl {
    Q_OBJECT
public:
    // Redefines the line edit "id<N>" of a dialog or folder page.
    TGet(int id, QWidget* container, Binding variable, const QString& picture = {});
    // Binds a line edit made by code.
    TGet(QLineEdit* edit, Binding variable, const QString& picture = {});
    ~TGet() override;

    QLineEdit* edit() const;
    ValueKind kind() const { return buffer_.kind(); }
    const Picture& picture() const { return buffer_.picture(); }

    // The check run when the user leaves the field (and by runValid()).
    void setValid(std::function<bool(TGet&)> valid) { valid_ = std::move(valid); }
    void setValid(std::function<bool()> valid);
    bool hasValid() const { return bool(valid_); }
    // Runs after every change the user makes to the text (typing, deleting,
    // pasting, a spinner step). The variable is written by then only for a
    // spinner step; bufferValue() reads what is typed.
    void setChange(std::function<void(TGet&)> action) { change_ = std::move(action); }
    // Runs each time the field takes the focus, after the kit's own entry.
    void setOnGotFocus(std::function<void(TGet&)> action) { gotFocus_ = std::move(action); }

    // A spinner for a number field; without bounds it steps freely.
    void setSpinner(std::optional<double> min = {}, std::optional<double> max = {}, double step = 1);
    bool hasSpinner() const { return spinner_ != nullptr; }
    // One step up (+1) or down (-1) within the bounds; false when the field
    // has no spinner or cannot change.
    bool spin(int direction);

    void setReadOnly(bool readOnly);
    bool isReadOnly() const;
    // A hint shown while the field is empty and not focused.
    void setCueBanner(const QString& text);
    // The width of a text field's buffer (by default the template's, or the
    // first value's length); the buffer is read again from the variable.
    void setWidth(int width);
    // Text and background colours; an invalid colour keeps the style's.
    void setColors(const QColor& text, const QColor& background = QColor());

    // The variable.
    QVariant varGet() const;
    void varPut(const QVariant& value);
    // Writes the buffer to the variable (nothing when it does not read as a
    // value of its kind).
    void assign();
    // Reads the variable into the buffer and re-evaluates the WHEN.
    void refresh() override;

    // The buffer as shown, blank-padded to the width.
    QString text() const { return buffer_.text(); }
    // Sets the buffer and writes it to the variable.
    void setText(const QString& text);
    // Sets the buffer only (what completion does while the user types).
    void setBuffer(const QString& text);
    QVariant bufferValue(bool* ok = nullptr) const { return buffer_.value(ok); }

    int caretPos() const;
    void setCaretPos(int pos);
    // Selects `length` characters from `start`; the caret stays at `start`.
    void setSelection(int start, int length);
    // The last key pressed in the field (a Qt::Key value), 0 before any.
    int lastKey() const { return lastKey_; }
    bool overwrite() const { return overwrite_; }

    // Writes the buffer and runs the VALID, without moving the focus; true
    // when there is none. For the re-check of a form's fields on acceptance.
    bool runValid();
    // True for the plain field; the auto-completing field says false (its
    // check runs when it is left, not again on acceptance).
    virtual bool isPlainGet() const { return true; }

    bool validatesOnLeave() const override { return true; }
    // The leaving check: buffer readable, variable written, VALID passed.
    bool lostFocus() override;

protected:
    // Takes one printable character typed by the user.
    virtual void keyChar(QChar c);
    // Runs after a typed character has been taken into the text.
    virtual void afterChar() { }
    // The field has taken the focus.
    virtual void gotFocus(Qt::FocusReason reason);

    EditBuffer& buffer() { return buffer_; }
    // Shows the buffer (or the cue banner) with the caret at `caret`.
    void display(int caret);
    // Runs the change action.
    void changed();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUp(const QString& picture);
    void rebuild(int width);
    EditBuffer::Cursor cursor() const;
    void apply(bool (EditBuffer::*op)(EditBuffer::Cursor&));
    bool handleKey(QKeyEvent* event);
    void paste(const QString& text);
    bool runValidOnly();
    void placeSpinner();
    void stepFromButton(int direction);
    friend class SpinButtons;

    Binding var_;
    EditBuffer buffer_;
    int decimals_ = 0;
    std::function<bool(TGet&)> valid_;
    std::function<void(TGet&)> change_;
    std::function<void(TGet&)> gotFocus_;
    SpinButtons* spinner_ = nullptr;
    std::optional<double> spinMin_;
    std::optional<double> spinMax_;
    double spinStep_ = 1;
    QString cue_;
    int lastKey_ = 0;
    bool overwrite_ = false;
    bool firstKey_ = false;
    bool showing_ = false; // the kit is setting the line edit's text
};

} // namespace kit
