// The edit field: a line edit bound to a variable through a picture. See get.h.
//
// The line edit shows the EditBuffer; the field's event filter turns keys
// into buffer operations and writes the result back, so the line edit never
// edits on its own except through paths the kit cannot see (a paste from its
// context menu, a drop), which are filtered as if typed (textEdited).
#include "platform/kit/get.h"

#include "platform/kit/ansi.h"
#include "platform/kit/responder.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

namespace kit {

// The spinner's arrows, laid over the right end of the line edit. They take
// no focus, so a click on them leaves the keyboard where it is.
class SpinButtons : public QWidget {
public:
    SpinButtons(TGet* owner, QLineEdit* edit)
        : QWidget(edit)
    {
        setObjectName(QStringLiteral("kitSpinner"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto make = [&](Qt::ArrowType arrow, const QString& name, int direction) {
            auto* b = new QToolButton(this);
            b->setObjectName(name);
            b->setArrowType(arrow);
            b->setAutoRepeat(true);
            b->setFocusPolicy(Qt::NoFocus);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            connect(b, &QToolButton::clicked, owner, [owner, direction] { owner->stepFromButton(direction); });
            layout->addWidget(b);
            return b;
        };
        up = make(Qt::UpArrow, QStringLiteral("kitSpinUp"), 1);
        down = make(Qt::DownArrow, QStringLiteral("kitSpinDown"), -1);
    }

    QToolButton* up = nullptr;
    QToolButton* down = nullptr;
};

namespace {

int idFromName(const QWidget* w)
{
    if (!w || !w->objectName().startsWith(u"id"))
        return 0;
    return w->objectName().mid(2).toInt();
}

bool printable(const QString& text)
{
    if (text.isEmpty())
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() != 0x7F; });
}

constexpr int kSpinnerWidth = 14;

// Where typing goes on after what has been typed: just after the last
// character the user entered, the template's separators after it skipped
// over; the first position of an empty field. A date that is blank still
// shows its dashes, which are not typed text.
int typedEnd(const EditBuffer& buffer)
{
    const QString& text = buffer.text();
    int end = int(text.size());
    while (end > 0 && (text[end - 1] == u' ' || !buffer.isEditable(end - 1)))
        --end;
    return buffer.nextEditable(end);
}

// The first character of `text` that the tables' code page cannot hold, or
// a null QChar.
QChar foreignChar(const QString& text)
{
    for (QChar c : text) {
        bool lossless = true;
        toAnsi(QString(c), &lossless);
        if (!lossless)
            return c;
    }
    return QChar();
}

// Says why a character was refused: the tables keep Windows-1252 text, and a
// character outside it would be stored as something else.
void refuseForeign(QChar c)
{
    QApplication::beep();
    ask(MessageKind::Alert,
        QStringLiteral("El carácter «%1» no se puede guardar en los ficheros del programa.\n"
                       "Escríbalo de otra forma o use otro carácter.")
            .arg(c));
}

} // namespace

TGet::TGet(int id, QWidget* container, Binding variable, const QString& picture)
    : TControl(id, locate(container, id, "QLineEdit"), container)
    , var_(std::move(variable))
    , buffer_(ValueKind::Text, Picture())
{
    setUp(picture);
}

TGet::TGet(QLineEdit* edit, Binding variable, const QString& picture)
    : TControl(idFromName(edit), edit, edit)
    , var_(std::move(variable))
    , buffer_(ValueKind::Text, Picture())
{
    setUp(picture);
}

TGet::~TGet() = default;

QLineEdit* TGet::edit() const { return qobject_cast<QLineEdit*>(widget()); }

void TGet::setUp(const QString& picture)
{
    const QVariant initial = var_ ? var_.get() : QVariant(QString());
    const int type = initial.typeId();
    decimals_ = type == QMetaType::Double || type == QMetaType::Float ? 2 : 0;
    buffer_ = EditBuffer(kindOf(initial), Picture(picture), 0, decimals_);
    QLineEdit* e = edit();
    if (!e)
        return;
    e->installEventFilter(this);
    connect(e, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (showing_)
            return;
        QLineEdit* e = edit();
        const int caret = e->cursorPosition();
        if (const QChar bad = foreignChar(text); !bad.isNull()) {
            display(caret);
            refuseForeign(bad);
            return;
        }
        if (!buffer_.absorb(text)) {
            QApplication::beep();
            display(caret);
            return;
        }
        display(caret);
        changed();
    });
    refresh();
}

void TGet::rebuild(int width)
{
    buffer_ = EditBuffer(buffer_.kind(), buffer_.picture(), width, decimals_);
    refresh();
}

void TGet::setValid(std::function<bool()> valid)
{
    if (!valid) {
        valid_ = nullptr;
        return;
    }
    valid_ = [valid = std::move(valid)](TGet&) { return valid(); };
}

void TGet::setSpinner(std::optional<double> min, std::optional<double> max, double step)
{
    spinMin_ = min;
    spinMax_ = max;
    spinStep_ = step;
    QLineEdit* e = edit();
    if (!e || spinner_)
        return;
    spinner_ = new SpinButtons(this, e);
    spinner_->setEnabled(!e->isReadOnly());
    spinner_->show();
    placeSpinner();
}

void TGet::placeSpinner()
{
    QLineEdit* e = edit();
    if (!spinner_ || !e)
        return;
    spinner_->setGeometry(e->width() - kSpinnerWidth - 1, 1, kSpinnerWidth, std::max(e->height() - 2, 2));
    e->setTextMargins(0, 0, kSpinnerWidth, 0);
}

bool TGet::spin(int direction)
{
    QLineEdit* e = edit();
    if (!spinner_ || !e || e->isReadOnly() || !e->isEnabled() || kind() != ValueKind::Number)
        return false;
    bool ok = false;
    double v = buffer_.value(&ok).toDouble();
    if (!ok)
        v = varGet().toDouble();
    v += direction * spinStep_;
    if (spinMin_ && v < *spinMin_)
        v = *spinMin_;
    if (spinMax_ && v > *spinMax_)
        v = *spinMax_;
    const QString before = buffer_.text();
    buffer_.load(v);
    if (!buffer_.isValid()) { // the step went past what the picture can show
        buffer_.setText(before);
        return false;
    }
    assign();
    display(0);
    if (e->hasFocus())
        setSelection(0, int(buffer_.text().size()));
    changed();
    committed();
    return true;
}

void TGet::stepFromButton(int direction)
{
    QLineEdit* e = edit();
    if (!e)
        return;
    // The press on the arrow has already checked the field being left.
    if (!e->hasFocus() && e->window()->isVisible())
        e->setFocus(Qt::OtherFocusReason);
    spin(direction);
}

void TGet::setReadOnly(bool readOnly)
{
    if (QLineEdit* e = edit())
        e->setReadOnly(readOnly);
    if (spinner_)
        spinner_->setEnabled(!readOnly);
}

bool TGet::isReadOnly() const { return edit() && edit()->isReadOnly(); }

void TGet::setCueBanner(const QString& text)
{
    cue_ = text;
    if (QLineEdit* e = edit()) {
        e->setPlaceholderText(text);
        display(e->hasFocus() ? caretPos() : 0);
    }
}

void TGet::setWidth(int width)
{
    if (kind() == ValueKind::Text)
        rebuild(width);
}

void TGet::setColors(const QColor& text, const QColor& background) { setEditorColours(edit(), text, background); }

QVariant TGet::varGet() const { return var_ ? var_.get() : QVariant(); }

void TGet::varPut(const QVariant& value)
{
    if (var_.set)
        var_.set(value);
    refresh();
}

void TGet::assign()
{
    if (!var_.set)
        return;
    bool ok = false;
    const QVariant v = buffer_.value(&ok);
    if (ok)
        var_.set(v);
}

void TGet::refresh()
{
    if (var_)
        buffer_.load(var_.get());
    if (QLineEdit* e = edit()) {
        if (buffer_.width() > 0)
            e->setMaxLength(buffer_.width());
        display(e->hasFocus() ? caretPos() : 0);
    }
    TControl::refresh();
}

void TGet::setText(const QString& text)
{
    buffer_.setText(text);
    display(caretPos());
    assign();
}

void TGet::setBuffer(const QString& text)
{
    buffer_.setText(text);
    display(caretPos());
}

int TGet::caretPos() const { return edit() ? edit()->cursorPosition() : 0; }

void TGet::setCaretPos(int pos)
{
    if (QLineEdit* e = edit())
        e->setCursorPosition(std::clamp(pos, 0, int(e->text().size())));
}

void TGet::setSelection(int start, int length)
{
    QLineEdit* e = edit();
    if (!e)
        return;
    const int size = int(e->text().size());
    start = std::clamp(start, 0, size);
    length = std::clamp(length, 0, size - start);
    e->setSelection(start + length, -length);
}

void TGet::display(int caret)
{
    QLineEdit* e = edit();
    if (!e)
        return;
    const bool cue = !cue_.isEmpty() && !e->hasFocus() && buffer_.isBlank();
    const QString shown = cue ? QString() : buffer_.text();
    showing_ = true;
    if (e->text() != shown)
        e->setText(shown);
    e->setCursorPosition(std::clamp(caret, 0, int(shown.size())));
    showing_ = false;
}

void TGet::changed()
{
    if (change_)
        change_(*this);
}

EditBuffer::Cursor TGet::cursor() const
{
    EditBuffer::Cursor c;
    QLineEdit* e = edit();
    c.pos = e->cursorPosition();
    c.selStart = c.pos;
    if (e->hasSelectedText()) {
        c.selStart = e->selectionStart();
        c.selLength = e->selectionLength();
    }
    return c;
}

void TGet::apply(bool (EditBuffer::*op)(EditBuffer::Cursor&))
{
    firstKey_ = false;
    EditBuffer::Cursor c = cursor();
    if ((buffer_.*op)(c)) {
        display(c.pos);
        changed();
    }
}

void TGet::keyChar(QChar c)
{
    if (!foreignChar(QString(c)).isNull()) {
        refuseForeign(c);
        return;
    }
    EditBuffer::Cursor cur = cursor();
    bool cleared = false;
    if (firstKey_ && picture().clearOnFirstKey()) {
        buffer_.clear(cur);
        cleared = true;
    }
    firstKey_ = false;
    if (!buffer_.typeChar(c, cur, overwrite_)) {
        if (cleared) {
            display(cur.pos);
            changed();
        }
        return;
    }
    display(cur.pos);
    changed();
    afterChar();
}

void TGet::paste(const QString& text)
{
    const QString line = text.section(u'\n', 0, 0).section(u'\r', 0, 0);
    if (const QChar bad = foreignChar(line); !bad.isNull()) {
        refuseForeign(bad);
        return;
    }
    firstKey_ = false;
    EditBuffer::Cursor cur = cursor();
    bool any = false;
    for (QChar c : text) {
        if (c == u'\r' || c == u'\n')
            break;
        any = buffer_.typeChar(c, cur, overwrite_) || any;
    }
    if (any) {
        display(cur.pos);
        changed();
    }
}

bool TGet::handleKey(QKeyEvent* ke)
{
    QLineEdit* e = edit();
    const int key = ke->key();
    const Qt::KeyboardModifiers mods = ke->modifiers() & ~Qt::KeypadModifier;
    lastKey_ = key;
    if (spinner_ && (key == Qt::Key_Up || key == Qt::Key_Down) && mods == Qt::NoModifier) {
        spin(key == Qt::Key_Up ? 1 : -1);
        return true;
    }
    if (e->isReadOnly())
        return false;
    if (ke->matches(QKeySequence::Paste)) {
        paste(QGuiApplication::clipboard()->text());
        return true;
    }
    if (ke->matches(QKeySequence::Cut)) {
        if (e->hasSelectedText()) {
            QGuiApplication::clipboard()->setText(e->selectedText());
            apply(&EditBuffer::deleteChar);
        }
        return true;
    }
    if (ke->matches(QKeySequence::Undo) || ke->matches(QKeySequence::Redo)) {
        // Undo brings back the variable's value, as the field had it.
        if (var_)
            buffer_.load(var_.get());
        display(0);
        changed();
        return true;
    }
    switch (key) {
    case Qt::Key_Backspace:
        if (!(mods & Qt::ControlModifier)) {
            apply(&EditBuffer::backspace);
            return true;
        }
        break;
    case Qt::Key_Delete:
        if (mods == Qt::NoModifier) {
            apply(&EditBuffer::deleteChar);
            return true;
        }
        break;
    case Qt::Key_Insert:
        if (mods == Qt::NoModifier) {
            overwrite_ = !overwrite_;
            return true;
        }
        break;
    case Qt::Key_End:
        if (mods == Qt::NoModifier) {
            firstKey_ = false;
            e->setCursorPosition(typedEnd(buffer_));
            return true;
        }
        break;
    default:
        break;
    }
    if (!(mods & Qt::ControlModifier) || (mods & Qt::AltModifier)) {
        const QString text = ke->text();
        if (printable(text)) {
            for (QChar c : text)
                keyChar(c);
            return true;
        }
    }
    // Cursor movement is the line edit's; it ends the "first key" of @K.
    if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End)
        firstKey_ = false;
    return false;
}

void TGet::gotFocus(Qt::FocusReason reason)
{
    QLineEdit* e = edit();
    firstKey_ = true;
    if (e->text() != buffer_.text()) {
        // The cue banner was showing: the field shows its buffer while focused.
        display(0);
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
            setSelection(0, int(buffer_.text().size()));
    }
    const bool allSelected = e->hasSelectedText() && e->selectionLength() == e->text().size();
    // A number is entered whole, so what is typed replaces it; a selection
    // of everything keeps the caret at the start, where the text begins.
    if (kind() == ValueKind::Number || allSelected)
        setSelection(0, int(e->text().size()));
    if (gotFocus_)
        gotFocus_(*this);
    if (hasWhen())
        QTimer::singleShot(0, this, [this] { evalWhen(); });
}

bool TGet::lostFocus()
{
    QLineEdit* e = edit();
    if (!e || !e->isVisible() || !e->isEnabled() || e->isReadOnly())
        return true;
    if (!buffer_.isValid()) {
        QApplication::beep();
        return false;
    }
    assign();
    if (!runValidOnly())
        return false;
    if (var_)
        buffer_.load(var_.get());
    display(caretPos());
    committed();
    return true;
}

bool TGet::runValidOnly()
{
    if (!valid_)
        return true;
    const QVariant before = varGet();
    const bool ok = valid_(*this);
    if (var_ && varGet() != before) {
        // The check changed the value (a code padded with zeros, a name
        // taken from the list): the field shows it.
        buffer_.load(varGet());
        display(caretPos());
    }
    return ok;
}

bool TGet::runValid()
{
    if (!edit())
        return true;
    if (!buffer_.isValid())
        return false;
    assign();
    return runValidOnly();
}

bool TGet::eventFilter(QObject* watched, QEvent* event)
{
    QLineEdit* e = edit();
    if (watched != e || !e)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        return handleKey(static_cast<QKeyEvent*>(event));
    case QEvent::MouseButtonRelease:
        // The field shows its value blank-padded to its width: a click in
        // the blanks after the text puts the caret just after the text, so
        // what is typed next is not stored behind a run of blanks. An empty
        // date ("  -  -    ") or template starts at its first position.
        if (const int end = typedEnd(buffer_); !e->hasSelectedText() && e->cursorPosition() > end)
            e->setCursorPosition(end);
        return false;
    case QEvent::ShortcutOverride: {
        // Keys the field uses itself are not shortcuts while it has the focus.
        auto* ke = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = ke->modifiers() & ~Qt::KeypadModifier;
        const int key = ke->key();
        const bool mine = (mods == Qt::NoModifier
            && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Insert
                || (spinner_ && (key == Qt::Key_Up || key == Qt::Key_Down))));
        if (mine) {
            ke->accept();
            return true;
        }
        return false;
    }
    case QEvent::InputMethod: {
        auto* ie = static_cast<QInputMethodEvent*>(event);
        if (ie->commitString().isEmpty())
            return false;
        if (!e->isReadOnly())
            for (QChar c : ie->commitString())
                keyChar(c);
        return true;
    }
    case QEvent::FocusIn: {
        // The line edit takes the focus first (its own selection on Tab),
        // then the field makes its entry.
        e->removeEventFilter(this);
        QCoreApplication::sendEvent(e, event);
        e->installEventFilter(this);
        gotFocus(static_cast<QFocusEvent*>(event)->reason());
        return true;
    }
    case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // Shown from its start again (long texts scroll back), or the
            // cue banner when empty; the focus is already elsewhere.
            display(0);
        }
        return false;
    }
    case QEvent::Resize:
        placeSpinner();
        return false;
    case QEvent::Wheel:
        if (spinner_ && e->hasFocus()) {
            const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
            if (dy != 0)
                spin(dy > 0 ? 1 : -1);
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace kit
