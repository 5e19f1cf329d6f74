// Controls of dialog templates given behaviour by id, as the program's dialogs
// expect: a template (resources/dialogs/NAME.ui) lays the controls out, and
// code "redefines" each one it needs by its id ("id101"), binding it to a
// variable of the program and hanging actions on it.
//
// Every control class derives from TControl, a QObject that lives as a child
// of the widget it redefines (so it goes when the dialog goes). A redefine
// whose id the template lacks reports the mismatch as an unexpected error and
// leaves an inert control (widget() is null, every call does nothing), so a
// faulty template never crashes a dialog.
//
// Variables are bound through a Binding: a getter and a setter of QVariant,
// made from a reference (bind(x)) or from two functions. A control reads its
// variable when made and on refresh(), and writes it when the user changes
// the control (edit fields: when the user leaves them, see get.h).
//
// WHEN conditions: a control with one is enabled only while it holds. It is
// evaluated when set, on refresh(), and for every control of a window after
// the user commits a change in any of them (leaves an edit field, ticks a
// box, picks a radio button or a list item); evalWhens() does it on demand.
//
// Leaving checks: the kit runs an edit field's VALID when the user leaves it
// by Tab, Shift+Tab, Enter, a click on another control or an accelerator key,
// before the focus moves; a refusal keeps the focus where it is and the click
// or key is dropped. Closing without accepting never runs it: Esc, the close
// box, and a click on a cancel button (TButton::setCancel, or any button whose
// object name is "id2", the Windows cancel id) pass without checks.
//
// Enter, the same in every window: in a field (an edit field, a check box,
// radio buttons, a drop-down list) it runs the leaving check and moves to the
// next field, skipping buttons; in the last field it presses the default
// button instead, so a dialog of one field (every search) runs on one Enter.
// In a dialog, a focused button is pressed by Enter. A multi-line text keeps
// Enter as a new line, and grids and calendars keep their own Enter.
//
// Thread-safety: GUI thread only.
#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDate;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QRadioButton;

namespace kit {

// A program variable as a control sees it.
struct Binding {
    std::function<QVariant()> get;
    std::function<void(const QVariant&)> set;
    explicit operator bool() const { return bool(get); }
};

// Bindings to variables that outlive the control.
Binding bind(QString& variable);
Binding bind(int& variable); // numbers written back are rounded
Binding bind(double& variable);
Binding bind(QDate& variable);
Binding bind(bool& variable);
Binding bind(std::function<QVariant()> get, std::function<void(const QVariant&)> set);

// The widget named "id<N>" inside `container`, or nullptr. The search does not
// enter the pages of a folder inside the container (each page has ids of its
// own); pass the page to find a control on it. A probe: code that needs the
// control uses requireControl.
QWidget* findControl(QWidget* container, int id);

// The control `id` of `container` as a `className` widget. A template that
// lacks the id, or holds another kind of control under it, is a fault of the
// program: it is reported as an unexpected error (error log and error dialog)
// and nullptr is returned. `intoPages` searches the pages of folders inside
// the container as well. Every lookup is noted for TEST_controlLookups.
QWidget* requireControl(QWidget* container, int id, const char* className, bool intoPages = false);

// The control `id` of `container` (pages of folders included) that a control
// built in code takes the place of: a menu, a tab strip, a picture box, a
// calendar. A template that lacks it is reported as requireControl reports
// it, and a stand-in answers: a plain widget inside a hidden frame of the
// container (a parentless one when there is no container), so the control
// built in its place exists but is never seen, and the code never meets
// nullptr.
QWidget* requirePlaceholder(QWidget* container, int id);

// One lookup requireControl made: the template holding the container (the
// name of the nearest window or page loaded from a template), the id, the
// class asked for, and whether the template had it.
struct ControlLookup {
    QString dialog;
    int id = 0;
    QString type;
    bool found = false;
};
// Every distinct lookup made since the program started, in the order first
// made: the test that presses every command checks each against a fresh copy
// of its template.
QList<ControlLookup> TEST_controlLookups();

class TControl : public QObject {
    Q_OBJECT
public:
    ~TControl() override;

    int id() const { return id_; }
    QWidget* widget() const { return widget_; }
    bool isValid() const { return widget_ != nullptr; }

    // The enabling condition; nothing (the default) means always enabled.
    void setWhen(std::function<bool()> when);
    // Enables or disables the control by its condition; returns the result.
    bool evalWhen();
    // Re-reads the bound variable and re-evaluates the condition.
    virtual void refresh();

    void setEnabled(bool enabled);
    void setToolTip(const QString& text);

    // Gives the control the focus from code. Nothing happens while its window
    // is not on screen (a dialog being closed or cancelled), and the field
    // being left is not checked: code that moves the focus is in charge.
    virtual void setFocus();

    // For the leaving checks: a control that validates when left, and its
    // check (true lets the focus go).
    virtual bool validatesOnLeave() const { return false; }
    virtual bool lostFocus() { return true; }
    // Takes the focus back after a refused leave, without checks.
    void refocus();

    // Creation order, which is the order of the dialog's controls.
    quint64 order() const { return order_; }

protected:
    // Finds the control `id` of `container` as a `className` widget; reports
    // a missing or mistyped control.
    static QWidget* locate(QWidget* container, int id, const char* className);
    TControl(int id, QWidget* widget, QObject* parent);

    // Runs after the user committed a change: the window's conditions follow.
    void committed();
    bool hasWhen() const { return bool(when_); }
    // Gives an editor's text and background these colours; an invalid colour
    // leaves that one as it is.
    static void setEditorColours(QWidget* editor, const QColor& text, const QColor& background);

private:
    int id_;
    QPointer<QWidget> widget_;
    std::function<bool()> when_;
    quint64 order_;
};

// The controls redefined in a window or page (folder pages included), in the
// order they were made.
QList<TControl*> controlsOf(QWidget* root);
// Re-evaluates every condition in a window or page.
void evalWhens(QWidget* root);
// The control that redefines a widget (or the widget holding it), or nullptr.
TControl* controlOf(const QWidget* widget);

// Static text.
class TSay : public TControl {
    Q_OBJECT
public:
    TSay(int id, QWidget* container);
    // A text computed again on every refresh().
    TSay(int id, QWidget* container, std::function<QString()> text);

    QLabel* label() const;
    QString text() const;
    void setText(const QString& text);
    // Text and background colours; an invalid colour keeps the style's.
    void setColors(const QColor& text, const QColor& background = QColor());
    void refresh() override;

private:
    std::function<QString()> textFn_;
};

// A bitmap of the program's resources shown in a static control.
class TBitmap : public TControl {
    Q_OBJECT
public:
    TBitmap(int id, QWidget* container, const QString& name = {});

    QLabel* label() const;
    const QString& name() const { return name_; }
    // Shows the bitmap of that name; false (and an empty control) when the
    // program has no bitmap of that name.
    bool setBitmap(const QString& name);

private:
    QString name_;
};

// A push button with its action. A default button is pressed by Enter in a
// window's last field (see above); a cancel button is pressed by Esc, and a
// click on it (or Esc) never runs the VALID of the field being left.
class TButton : public TControl {
    Q_OBJECT
public:
    TButton(int id, QWidget* container, std::function<void()> action = {});

    QAbstractButton* button() const;
    void setAction(std::function<void()> action) { action_ = std::move(action); }
    void setDefault(bool isDefault);
    // A cancel button without an action rejects its dialog.
    void setCancel(bool isCancel);
    bool isCancel() const;
    // A click on it leaves the field being edited without the field's
    // check, as a cancel button does: the button acts on that field itself.
    void setSkipsChecks(bool skips);
    void click();

private:
    void run();
    std::function<void()> action_;
};

// A check box bound to a logical variable; the change action runs after the
// variable has been written.
class TCheckBox : public TControl {
    Q_OBJECT
public:
    TCheckBox(int id, QWidget* container, Binding variable);

    QCheckBox* box() const;
    void setChange(std::function<void()> action) { change_ = std::move(action); }
    bool isChecked() const;
    void refresh() override;

private:
    Binding var_;
    std::function<void()> change_;
    bool loading_ = false;
};

// Radio buttons bound to a number: the first id is 1, the second 2 ... and 0
// selects none. Made from the ids of the buttons in their order.
class TRadMenu : public TControl {
    Q_OBJECT
public:
    TRadMenu(QWidget* container, Binding variable, const QList<int>& ids);

    int count() const { return int(buttons_.size()); }
    QRadioButton* button(int option) const; // 1-based
    int option() const; // 0 when none is selected
    void setOption(int option); // writes the variable too
    void enableOption(int option, bool enabled);
    void setChange(std::function<void()> action) { change_ = std::move(action); }
    void refresh() override;

private:
    void show(int option);
    Binding var_;
    QList<QPointer<QRadioButton>> buttons_;
    QButtonGroup* group_ = nullptr;
    std::function<void()> change_;
    bool loading_ = false;
};

// A drop-down list bound to the chosen item's text (a text variable) or to
// its position (a number variable, 1-based, 0 for none). A text that no item
// holds shows no item and is kept until the user picks one; items compare as
// given, then without trailing blanks.
class TComboBox : public TControl {
    Q_OBJECT
public:
    TComboBox(int id, QWidget* container, Binding variable, const QStringList& items = {});

    QComboBox* combo() const;
    void setItems(const QStringList& items);
    QStringList items() const;
    void setChange(std::function<void()> action) { change_ = std::move(action); }
    void refresh() override;

private:
    void chosen(int index);
    Binding var_;
    bool byPosition_ = false;
    std::function<void()> change_;
    bool loading_ = false;
};

// A multi-line text bound to a text variable (memos keep CR LF line ends;
// the control shows plain line breaks). The variable follows every change.
class TMultiGet : public TControl {
    Q_OBJECT
public:
    TMultiGet(int id, QWidget* container, Binding variable);

    QPlainTextEdit* editor() const;
    void setReadOnly(bool readOnly);
    void setColors(const QColor& text, const QColor& background);
    void setChange(std::function<void()> action) { change_ = std::move(action); }
    QString text() const; // as the variable gets it
    void refresh() override;

private:
    Binding var_;
    bool loading_ = false;
    std::function<void()> change_;
};

// A progress bar: a total, a position, and steps.
class TMeter : public TControl {
    Q_OBJECT
public:
    TMeter(int id, QWidget* container, int total = 100);

    QProgressBar* bar() const;
    void setTotal(int total);
    int total() const;
    void set(int position);
    void step(int by = 1);
    int position() const;
};

} // namespace kit
