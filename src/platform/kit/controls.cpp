// Redefined controls and the focus guard that runs the leaving checks.
//
// How the guard works: it filters the application's events. A Tab, Shift+Tab
// (or Ctrl+Tab / Ctrl+PgUp / Ctrl+PgDn inside a folder) pressed in a field
// that validates runs the field's check before Qt moves the focus; a refusal
// eats the key. A mouse press moves the focus before any filter sees the
// press, so the guard notes the field that lost the focus to the mouse and
// runs its check when the press itself arrives; a refusal eats the press and
// its release and takes the focus back. A press on a button or tab that takes
// no focus, and a shortcut (a button's or label's accelerator), check the
// field holding the focus first. Cancel buttons pass without checks.
//
// The guard also gives Enter one meaning in every window: in a field it is
// the leaving check and then a move to the next field (buttons skipped), and
// in the last field a press of the default button, so a dialog of one field
// (every search) runs on one Enter. A focused button is pressed by Enter, and
// a multi-line text, a grid or a calendar keeps Enter for itself.
#include "platform/kit/controls.h"

#include "platform/kit/bitmaps.h"
#include "platform/kit/dialog.h"
#include "platform/kit/errorlog.h"
#include "platform/kit/picture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QFocusEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

namespace kit {

namespace {

// Dynamic properties the kit sets on widgets.
constexpr char kPageProperty[] = "kitPage"; // a folder page: its ids are its own
constexpr char kControlProperty[] = "kitControl"; // the TControl redefining the widget
constexpr char kCancelProperty[] = "kitCancel"; // a button that cancels its dialog
constexpr char kSkipsChecksProperty[] = "kitSkipsChecks"; // a button that acts on the field it leaves

quint64 nextOrder()
{
    static quint64 n = 0;
    return ++n;
}

bool inside(const QWidget* w, const QWidget* field) { return w && field && (w == field || field->isAncestorOf(w)); }

// The field that validates when left and holds `w` (a field or a part of it).
TControl* fieldOf(QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        if (TControl* c = controlOf(w); c && c->validatesOnLeave())
            return c;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

bool isCancel(QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        if (qobject_cast<QAbstractButton*>(w)) {
            if (w->property(kSkipsChecksProperty).toBool())
                return true;
            const QVariant marked = w->property(kCancelProperty);
            if (marked.isValid())
                return marked.toBool();
            return w->objectName() == u"id2";
        }
        if (w->isWindow())
            break;
    }
    return false;
}

// A press here leaves the field that holds the focus.
bool activates(QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        if (!w->isEnabled())
            return false;
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QTabBar*>(w))
            return true;
        if (w->focusPolicy() & Qt::ClickFocus)
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

bool inFolder(QWidget* w)
{
    for (; w && !w->isWindow(); w = w->parentWidget())
        if (qobject_cast<QTabWidget*>(w))
            return true;
    return false;
}

bool movesFocus(QWidget* w, const QKeyEvent* ke)
{
    const Qt::KeyboardModifiers mods = ke->modifiers();
    if (mods & Qt::AltModifier)
        return false;
    switch (ke->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return !(mods & Qt::ControlModifier) || inFolder(w);
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return (mods & Qt::ControlModifier) && inFolder(w);
    default:
        return false;
    }
}

bool isEnter(const QKeyEvent* ke)
{
    return (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)
        && !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

bool isPushButton(const QWidget* w)
{
    return qobject_cast<const QPushButton*>(w) || qobject_cast<const QToolButton*>(w);
}

// The field Enter moves on from: an edit field, a check box, radio buttons or
// a drop-down list redefined by the kit, holding `w`.
TControl* enterField(QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        if (TControl* c = controlOf(w)) {
            if (c->validatesOnLeave() || qobject_cast<TCheckBox*>(c) || qobject_cast<TRadMenu*>(c)
                || qobject_cast<TComboBox*>(c))
                return c;
            return nullptr;
        }
        if (w->isWindow())
            break;
    }
    return nullptr;
}

// The control after `from` that Tab would reach, buttons and folder tabs
// skipped when `fieldsOnly`; nullptr when the focus chain comes back to the
// window first (`from` is the last one).
QWidget* nextInTabOrder(QWidget* from, bool fieldsOnly)
{
    QWidget* window = from->window();
    int steps = 0;
    for (QWidget* w = from->nextInFocusChain(); w && w != from && steps < 100000; w = w->nextInFocusChain(), ++steps) {
        if (w == window)
            return nullptr;
        // As Tab does, a widget that hands its focus on (a folder to its tabs)
        // is passed: what it hands it to has its own place in the chain.
        if (w->window() != window || inside(w, from) || !(w->focusPolicy() & Qt::TabFocus) || !w->isVisible()
            || !w->isEnabled() || w->focusProxy())
            continue;
        if (fieldsOnly && (isPushButton(w) || qobject_cast<QTabBar*>(w)))
            continue;
        return w;
    }
    return nullptr;
}

QPushButton* defaultButton(QWidget* window)
{
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->isDefault() && b->window() == window && b->isVisible())
            return b;
    return nullptr;
}

// Enter in `field`, whose widget `from` has the focus.
void enterFrom(TControl* field, QWidget* from)
{
    const QPointer<QWidget> origin(from);
    if (!field->lostFocus() || !origin)
        return;
    QWidget* window = origin->window();
    if (QWidget* next = nextInTabOrder(origin, true)) {
        next->setFocus(Qt::TabFocusReason);
        return;
    }
    if (QPushButton* b = defaultButton(window)) {
        if (b->isEnabled())
            b->click();
        return;
    }
    if (QWidget* next = nextInTabOrder(origin, false))
        next->setFocus(Qt::TabFocusReason);
}

class FocusGuard : public QObject {
public:
    static FocusGuard& instance()
    {
        static QPointer<FocusGuard> guard;
        if (!guard) {
            guard = new FocusGuard(qApp);
            qApp->installEventFilter(guard);
        }
        return *guard;
    }

    bool bouncing = false;

    void dropPending() { pending_ = nullptr; }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress: {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w || w != QApplication::focusWidget())
                break;
            if (isEnter(static_cast<QKeyEvent*>(e))) {
                if (isPushButton(w) && qobject_cast<QDialog*>(w->window())) {
                    if (auto* b = static_cast<QAbstractButton*>(w); b->isEnabled())
                        b->click();
                    return true;
                }
                if (TControl* f = enterField(w)) {
                    enterFrom(f, w);
                    return true;
                }
                break;
            }
            if (!movesFocus(w, static_cast<QKeyEvent*>(e)))
                break;
            if (TControl* f = fieldOf(w); f && !f->lostFocus())
                return true;
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w)
                break;
            swallowRelease_ = nullptr;
            TControl* leaving = pending_.data();
            pending_ = nullptr;
            if (!leaving) {
                QWidget* holder = w->window()->focusWidget();
                TControl* f = holder ? fieldOf(holder) : nullptr;
                if (f && !inside(w, f->widget()) && activates(w))
                    leaving = f;
            }
            if (!leaving || inside(w, leaving->widget()) || isCancel(w))
                break;
            blocked_ = false;
            const bool passed = leaving->lostFocus();
            // A check that ran a modal dialog (a question, a form) outlived
            // the click: its release went nowhere, so the press is dropped
            // too rather than leave a button held down. The user clicks again.
            const bool stale = blocked_;
            if (passed && !stale)
                break;
            if (!stale)
                swallowRelease_ = w;
            if (!passed)
                leaving->refocus();
            return true;
        }
        case QEvent::WindowBlocked:
            blocked_ = true;
            break;
        case QEvent::MouseButtonRelease:
            if (swallowRelease_ && o == swallowRelease_) {
                swallowRelease_ = nullptr;
                return true;
            }
            break;
        case QEvent::Shortcut: {
            auto* w = qobject_cast<QWidget*>(o);
            QWidget* holder = QApplication::focusWidget();
            TControl* f = holder ? fieldOf(holder) : nullptr;
            if (!w || !f || inside(w, f->widget()) || isCancel(w))
                break;
            if (auto* label = qobject_cast<QLabel*>(w); label && inside(label->buddy(), f->widget()))
                break;
            if (!f->lostFocus())
                return true;
            break;
        }
        case QEvent::FocusOut: {
            if (bouncing || static_cast<QFocusEvent*>(e)->reason() != Qt::MouseFocusReason)
                break;
            auto* w = qobject_cast<QWidget*>(o);
            if (TControl* f = w ? fieldOf(w) : nullptr; f && f->widget() == w) {
                pending_ = f;
                // The press that moved the focus arrives at once; a note that
                // outlives this event loop pass would be stale.
                QTimer::singleShot(0, this, [this] { pending_ = nullptr; });
            }
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    explicit FocusGuard(QObject* parent)
        : QObject(parent)
    {
    }

    QPointer<TControl> pending_;
    QPointer<QObject> swallowRelease_;
    bool blocked_ = false; // a modal window opened while a check ran
};

QString containerName(const QWidget* container)
{
    for (const QWidget* w = container; w; w = w->parentWidget())
        if (!w->objectName().isEmpty())
            return w->objectName();
    return QStringLiteral("?");
}

} // namespace

// --- Bindings ------------------------------------------------------------------

Binding bind(QString& variable)
{
    return { [&variable] { return QVariant(variable); }, [&variable](const QVariant& v) { variable = v.toString(); } };
}

Binding bind(int& variable)
{
    return { [&variable] { return QVariant(variable); },
        [&variable](const QVariant& v) { variable = int(qRound64(v.toDouble())); } };
}

Binding bind(double& variable)
{
    return { [&variable] { return QVariant(variable); }, [&variable](const QVariant& v) { variable = v.toDouble(); } };
}

Binding bind(QDate& variable)
{
    return { [&variable] { return QVariant(variable); }, [&variable](const QVariant& v) { variable = v.toDate(); } };
}

Binding bind(bool& variable)
{
    return { [&variable] { return QVariant(variable); }, [&variable](const QVariant& v) { variable = v.toBool(); } };
}

Binding bind(std::function<QVariant()> get, std::function<void(const QVariant&)> set)
{
    return { std::move(get), std::move(set) };
}

// --- Finding controls ------------------------------------------------------------

QWidget* findControl(QWidget* container, int id)
{
    if (!container)
        return nullptr;
    const QString name = QStringLiteral("id%1").arg(id);
    QList<QWidget*> queue { container };
    while (!queue.isEmpty()) {
        QWidget* w = queue.takeFirst();
        for (QObject* child : w->children()) {
            auto* cw = qobject_cast<QWidget*>(child);
            if (!cw || cw->isWindow())
                continue;
            if (cw->objectName() == name)
                return cw;
            if (!cw->property(kPageProperty).toBool())
                queue.append(cw);
        }
    }
    return nullptr;
}

namespace {

// The name of the template that `container` belongs to: the nearest widget
// up from it whose name is a template's (dialogs and folder pages carry their
// template's root name).
QString templateOf(const QWidget* container)
{
    for (const QWidget* w = container; w; w = w->parentWidget())
        if (!w->objectName().isEmpty() && !findTemplate(w->objectName()).isEmpty())
            return w->objectName();
    return containerName(container);
}

struct LookupLedger {
    QList<ControlLookup> list;
    QHash<QString, qsizetype> index;
};

LookupLedger& ledger()
{
    static LookupLedger l;
    return l;
}

void note(const QWidget* container, int id, const char* className, bool found)
{
    const QString dialog = templateOf(container);
    const QString type = QString::fromLatin1(className);
    const QString key = dialog.toLower() + u'\x1f' + QString::number(id) + u'\x1f' + type;
    LookupLedger& l = ledger();
    if (auto it = l.index.constFind(key); it != l.index.constEnd()) {
        l.list[*it].found = l.list[*it].found && found;
        return;
    }
    l.index.insert(key, l.list.size());
    l.list.append({ dialog, id, type, found });
}

} // namespace

QWidget* requireControl(QWidget* container, int id, const char* className, bool intoPages)
{
    QWidget* w = nullptr;
    if (container)
        w = intoPages ? container->findChild<QWidget*>(QStringLiteral("id%1").arg(id)) : findControl(container, id);
    if (!w) {
        note(container, id, className, false);
        reportUnexpected(QStringLiteral("REDEFINE"),
            QStringLiteral("El diálogo %1 no tiene el control %2.").arg(containerName(container)).arg(id));
        return nullptr;
    }
    if (!w->inherits(className)) {
        note(container, id, className, false);
        reportUnexpected(QStringLiteral("REDEFINE"),
            QStringLiteral("El control %1 de %2 es un %3, no un %4.")
                .arg(id)
                .arg(containerName(container), QString::fromLatin1(w->metaObject()->className()),
                    QString::fromLatin1(className)));
        return nullptr;
    }
    note(container, id, className, true);
    return w;
}

QWidget* requirePlaceholder(QWidget* container, int id)
{
    if (QWidget* w = requireControl(container, id, "QWidget", true))
        return w;
    auto* frame = new QWidget(container);
    frame->setObjectName(QStringLiteral("standIn"));
    frame->setAttribute(Qt::WA_DontShowOnScreen);
    frame->hide();
    return new QWidget(frame);
}

QList<ControlLookup> TEST_controlLookups() { return ledger().list; }

QList<TControl*> controlsOf(QWidget* root)
{
    QList<TControl*> list;
    if (!root)
        return list;
    list = root->findChildren<TControl*>();
    std::sort(list.begin(), list.end(), [](TControl* a, TControl* b) { return a->order() < b->order(); });
    return list;
}

void evalWhens(QWidget* root)
{
    for (TControl* c : controlsOf(root))
        c->evalWhen();
}

TControl* controlOf(const QWidget* widget)
{
    if (!widget)
        return nullptr;
    return qobject_cast<TControl*>(widget->property(kControlProperty).value<QObject*>());
}

// --- TControl ------------------------------------------------------------------

TControl::TControl(int id, QWidget* widget, QObject* parent)
    : QObject(widget ? static_cast<QObject*>(widget) : parent)
    , id_(id)
    , widget_(widget)
    , order_(nextOrder())
{
    FocusGuard::instance();
    if (widget)
        widget->setProperty(kControlProperty, QVariant::fromValue(static_cast<QObject*>(this)));
}

TControl::~TControl()
{
    if (widget_ && controlOf(widget_) == this)
        widget_->setProperty(kControlProperty, QVariant());
}

QWidget* TControl::locate(QWidget* container, int id, const char* className)
{
    return requireControl(container, id, className);
}

void TControl::setWhen(std::function<bool()> when)
{
    when_ = std::move(when);
    evalWhen();
}

bool TControl::evalWhen()
{
    if (!when_)
        return true;
    const bool on = when_();
    if (widget_)
        widget_->setEnabled(on);
    return on;
}

void TControl::refresh() { evalWhen(); }

void TControl::setEnabled(bool enabled)
{
    if (widget_)
        widget_->setEnabled(enabled);
}

void TControl::setToolTip(const QString& text)
{
    if (widget_)
        widget_->setToolTip(text);
}

void TControl::setFocus()
{
    if (!widget_ || !widget_->window()->isVisible())
        return;
    FocusGuard::instance().dropPending();
    widget_->setFocus(Qt::OtherFocusReason);
}

void TControl::refocus()
{
    if (!widget_)
        return;
    FocusGuard& guard = FocusGuard::instance();
    guard.bouncing = true;
    widget_->setFocus(Qt::OtherFocusReason);
    guard.bouncing = false;
}

void TControl::committed()
{
    if (widget_)
        evalWhens(widget_->window());
}

void TControl::setEditorColours(QWidget* editor, const QColor& text, const QColor& background)
{
    if (!editor)
        return;
    QPalette pal = editor->palette();
    if (text.isValid())
        pal.setColor(QPalette::Text, text);
    if (background.isValid())
        pal.setColor(QPalette::Base, background);
    editor->setPalette(pal);
}

// --- TSay ----------------------------------------------------------------------

TSay::TSay(int id, QWidget* container)
    : TControl(id, locate(container, id, "QLabel"), container)
{
}

TSay::TSay(int id, QWidget* container, std::function<QString()> text)
    : TControl(id, locate(container, id, "QLabel"), container)
    , textFn_(std::move(text))
{
    refresh();
}

QLabel* TSay::label() const { return qobject_cast<QLabel*>(widget()); }

QString TSay::text() const { return label() ? label()->text() : QString(); }

void TSay::setText(const QString& text)
{
    if (QLabel* l = label())
        l->setText(text);
}

void TSay::setColors(const QColor& text, const QColor& background)
{
    QLabel* l = label();
    if (!l)
        return;
    QPalette pal = l->palette();
    if (text.isValid())
        pal.setColor(QPalette::WindowText, text);
    if (background.isValid()) {
        pal.setColor(QPalette::Window, background);
        l->setAutoFillBackground(true);
    }
    l->setPalette(pal);
}

void TSay::refresh()
{
    if (textFn_)
        setText(textFn_());
    TControl::refresh();
}

// --- TBitmap ---------------------------------------------------------------------

TBitmap::TBitmap(int id, QWidget* container, const QString& name)
    : TControl(id, locate(container, id, "QLabel"), container)
{
    if (!name.isEmpty())
        setBitmap(name);
}

QLabel* TBitmap::label() const { return qobject_cast<QLabel*>(widget()); }

bool TBitmap::setBitmap(const QString& name)
{
    name_ = name;
    QLabel* l = label();
    const QPixmap pixmap = bitmap(name);
    if (l)
        l->setPixmap(pixmap);
    return !pixmap.isNull();
}

// --- TButton ---------------------------------------------------------------------

TButton::TButton(int id, QWidget* container, std::function<void()> action)
    : TControl(id, locate(container, id, "QAbstractButton"), container)
    , action_(std::move(action))
{
    if (QAbstractButton* b = button())
        connect(b, &QAbstractButton::clicked, this, [this] { run(); });
}

QAbstractButton* TButton::button() const { return qobject_cast<QAbstractButton*>(widget()); }

void TButton::setDefault(bool isDefault)
{
    if (auto* b = qobject_cast<QPushButton*>(widget()))
        b->setDefault(isDefault);
}

void TButton::setCancel(bool isCancel)
{
    QAbstractButton* b = button();
    if (!b)
        return;
    b->setProperty(kCancelProperty, isCancel);
    auto* esc = b->findChild<QShortcut*>(QStringLiteral("kitEscape"));
    if (isCancel && !esc) {
        // Esc presses the cancel button, so its action runs as for a click.
        esc = new QShortcut(QKeySequence(Qt::Key_Escape), b);
        esc->setObjectName(QStringLiteral("kitEscape"));
        esc->setContext(Qt::WindowShortcut);
        connect(esc, &QShortcut::activated, this, [this] {
            if (QAbstractButton* btn = button(); btn && btn->isEnabled())
                btn->click();
        });
    } else if (!isCancel && esc) {
        delete esc;
    }
}

void TButton::setSkipsChecks(bool skips)
{
    if (QAbstractButton* b = button())
        b->setProperty(kSkipsChecksProperty, skips);
}

bool TButton::isCancel() const { return button() && button()->property(kCancelProperty).toBool(); }

void TButton::click()
{
    if (QAbstractButton* b = button())
        b->click();
}

void TButton::run()
{
    if (action_) {
        action_();
        return;
    }
    if (isCancel())
        if (auto* dialog = qobject_cast<QDialog*>(widget()->window()))
            dialog->reject();
}

// --- TCheckBox -------------------------------------------------------------------

TCheckBox::TCheckBox(int id, QWidget* container, Binding variable)
    : TControl(id, locate(container, id, "QAbstractButton"), container)
    , var_(std::move(variable))
{
    QAbstractButton* b = qobject_cast<QAbstractButton*>(widget());
    if (!b)
        return;
    b->setCheckable(true);
    refresh();
    connect(b, &QAbstractButton::toggled, this, [this](bool on) {
        if (loading_)
            return;
        if (var_.set)
            var_.set(on);
        if (change_)
            change_();
        committed();
    });
}

QCheckBox* TCheckBox::box() const { return qobject_cast<QCheckBox*>(widget()); }

bool TCheckBox::isChecked() const
{
    auto* b = qobject_cast<QAbstractButton*>(widget());
    return b && b->isChecked();
}

void TCheckBox::refresh()
{
    if (auto* b = qobject_cast<QAbstractButton*>(widget()); b && var_) {
        loading_ = true;
        b->setChecked(var_.get().toBool());
        loading_ = false;
    }
    TControl::refresh();
}

// --- TRadMenu --------------------------------------------------------------------

TRadMenu::TRadMenu(QWidget* container, Binding variable, const QList<int>& ids)
    : TControl(ids.isEmpty() ? 0 : ids.first(),
        ids.isEmpty() ? nullptr : locate(container, ids.first(), "QRadioButton"), container)
    , var_(std::move(variable))
{
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    int option = 0;
    for (int id : ids) {
        ++option;
        auto* b = qobject_cast<QRadioButton*>(option == 1 ? widget() : locate(container, id, "QRadioButton"));
        buttons_.append(b);
        if (!b)
            continue;
        group_->addButton(b, option);
        if (option > 1)
            b->setProperty(kControlProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    }
    refresh();
    connect(group_, &QButtonGroup::idToggled, this, [this](int option, bool checked) {
        if (loading_ || !checked)
            return;
        if (var_.set)
            var_.set(option);
        if (change_)
            change_();
        committed();
    });
}

QRadioButton* TRadMenu::button(int option) const
{
    if (option < 1 || option > buttons_.size())
        return nullptr;
    return buttons_[option - 1].data();
}

int TRadMenu::option() const
{
    const int id = group_->checkedId();
    return id < 0 ? 0 : id;
}

void TRadMenu::show(int option)
{
    loading_ = true;
    if (QRadioButton* b = button(option)) {
        b->setChecked(true);
    } else {
        // No option: an exclusive group cannot clear itself.
        group_->setExclusive(false);
        for (const auto& b : buttons_)
            if (b)
                b->setChecked(false);
        group_->setExclusive(true);
    }
    loading_ = false;
}

void TRadMenu::setOption(int option)
{
    show(option);
    if (var_.set)
        var_.set(this->option());
}

void TRadMenu::enableOption(int option, bool enabled)
{
    if (QRadioButton* b = button(option))
        b->setEnabled(enabled);
}

void TRadMenu::refresh()
{
    if (var_)
        show(var_.get().toInt());
    TControl::refresh();
}

// --- TComboBox -------------------------------------------------------------------

TComboBox::TComboBox(int id, QWidget* container, Binding variable, const QStringList& items)
    : TControl(id, locate(container, id, "QComboBox"), container)
    , var_(std::move(variable))
{
    QComboBox* c = combo();
    if (!c)
        return;
    byPosition_ = var_ && kindOf(var_.get()) == ValueKind::Number;
    if (!items.isEmpty())
        setItems(items);
    else
        refresh();
    connect(c, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!loading_)
            chosen(index);
    });
}

QComboBox* TComboBox::combo() const { return qobject_cast<QComboBox*>(widget()); }

void TComboBox::setItems(const QStringList& items)
{
    QComboBox* c = combo();
    if (!c)
        return;
    loading_ = true;
    c->clear();
    c->addItems(items);
    loading_ = false;
    refresh();
}

QStringList TComboBox::items() const
{
    QStringList list;
    if (QComboBox* c = combo())
        for (int i = 0; i < c->count(); ++i)
            list.append(c->itemText(i));
    return list;
}

void TComboBox::refresh()
{
    QComboBox* c = combo();
    if (c && var_) {
        int index = -1;
        const QVariant v = var_.get();
        if (byPosition_) {
            const int n = v.toInt();
            index = n >= 1 && n <= c->count() ? n - 1 : -1;
        } else {
            const QString text = v.toString();
            index = c->findText(text, Qt::MatchExactly);
            if (index < 0) {
                auto rtrim = [](QString s) {
                    while (s.endsWith(u' '))
                        s.chop(1);
                    return s;
                };
                const QString wanted = rtrim(text);
                for (int i = 0; i < c->count() && index < 0; ++i)
                    if (rtrim(c->itemText(i)) == wanted)
                        index = i;
            }
        }
        loading_ = true;
        c->setCurrentIndex(index);
        loading_ = false;
    }
    TControl::refresh();
}

void TComboBox::chosen(int index)
{
    QComboBox* c = combo();
    if (!c || index < 0)
        return;
    if (var_.set)
        var_.set(byPosition_ ? QVariant(index + 1) : QVariant(c->itemText(index)));
    if (change_)
        change_();
    committed();
}

// --- TMultiGet -------------------------------------------------------------------

TMultiGet::TMultiGet(int id, QWidget* container, Binding variable)
    : TControl(id, locate(container, id, "QPlainTextEdit"), container)
    , var_(std::move(variable))
{
    QPlainTextEdit* e = editor();
    if (!e)
        return;
    // In a dialog Tab moves on, as in every other field.
    e->setTabChangesFocus(true);
    refresh();
    connect(e, &QPlainTextEdit::textChanged, this, [this] {
        if (loading_)
            return;
        if (var_.set)
            var_.set(text());
        if (change_)
            change_();
    });
}

QPlainTextEdit* TMultiGet::editor() const { return qobject_cast<QPlainTextEdit*>(widget()); }

void TMultiGet::setReadOnly(bool readOnly)
{
    if (QPlainTextEdit* e = editor())
        e->setReadOnly(readOnly);
}

void TMultiGet::setColors(const QColor& text, const QColor& background)
{
    setEditorColours(editor(), text, background);
}

QString TMultiGet::text() const
{
    QPlainTextEdit* e = editor();
    if (!e)
        return {};
    QString t = e->toPlainText();
    t.replace(u'\n', QStringLiteral("\r\n"));
    return t;
}

void TMultiGet::refresh()
{
    if (QPlainTextEdit* e = editor(); e && var_) {
        QString t = var_.get().toString();
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        loading_ = true;
        if (e->toPlainText() != t)
            e->setPlainText(t);
        loading_ = false;
    }
    TControl::refresh();
}

// --- TMeter ----------------------------------------------------------------------

TMeter::TMeter(int id, QWidget* container, int total)
    : TControl(id, locate(container, id, "QProgressBar"), container)
{
    setTotal(total);
}

QProgressBar* TMeter::bar() const { return qobject_cast<QProgressBar*>(widget()); }

void TMeter::setTotal(int total)
{
    if (QProgressBar* b = bar()) {
        b->setRange(0, std::max(total, 0));
        b->setValue(0);
    }
}

int TMeter::total() const { return bar() ? bar()->maximum() : 0; }

void TMeter::set(int position)
{
    if (QProgressBar* b = bar())
        b->setValue(std::clamp(position, b->minimum(), b->maximum()));
}

void TMeter::step(int by) { set(position() + by); }

int TMeter::position() const { return bar() ? std::max(bar()->value(), 0) : 0; }

} // namespace kit
