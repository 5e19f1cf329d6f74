// The print-range dialog: range choice and the checked page fields.
#include "reports/printrange.h"

#include "reports/environment.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace reports {

namespace {
enum Ids {
    kAccept = 101,
    kCancel = 102,
    kAll = 103,
    kCurrent = 104,
    kPages = 105,
    kFrom = 106,
    kTo = 107,
};
} // namespace

PrintRangeDialog::PrintRangeDialog(int pages, QWidget* owner)
    : kit::TDialog(kit::languageTemplate(QStringLiteral("RPT_PRINT"), language()), owner)
    , pages_(std::max(1, pages))
{
    if (!isValid())
        return;
    from_ = control<QLineEdit>(kFrom);
    to_ = control<QLineEdit>(kTo);
    auto* all = control<QRadioButton>(kAll);
    auto* current = control<QRadioButton>(kCurrent);
    auto* some = control<QRadioButton>(kPages);
    auto* accept = control<QPushButton>(kAccept);
    auto* cancel = control<QPushButton>(kCancel);

    // Five digits, as the picture "@K 99999" allows; the whole text is
    // selected on entry so the first key replaces it.
    for (QLineEdit* f : { from_, to_ }) {
        f->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), f));
        f->setMaxLength(5);
        f->installEventFilter(this);
    }
    from_->setText(QStringLiteral("1"));
    to_->setText(QString::number(pages_));
    all->setChecked(true);
    for (QRadioButton* r : { all, current, some })
        connect(r, &QRadioButton::toggled, this, [this] { updateFields(); });
    updateFields();

    connect(accept, &QPushButton::clicked, this, &PrintRangeDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &PrintRangeDialog::reject);
    setValid([this] {
        if (range() != Pages)
            return true;
        if (!firstValid()) {
            refuse(from_);
            return false;
        }
        if (!lastValid()) {
            refuse(to_);
            return false;
        }
        return true;
    });
}

PrintRangeDialog::Range PrintRangeDialog::range() const
{
    if (!isValid())
        return All;
    if (control<QRadioButton>(kCurrent)->isChecked())
        return Current;
    if (control<QRadioButton>(kPages)->isChecked())
        return Pages;
    return All;
}

int PrintRangeDialog::firstPage() const { return from_ ? from_->text().toInt() : 1; }
int PrintRangeDialog::lastPage() const { return to_ ? to_->text().toInt() : pages_; }

bool PrintRangeDialog::firstValid() const { return firstPage() >= 1 && firstPage() <= lastPage(); }
bool PrintRangeDialog::lastValid() const { return lastPage() >= firstPage() && lastPage() <= pages_; }

void PrintRangeDialog::refuse(QLineEdit* field)
{
    beep();
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

void PrintRangeDialog::updateFields()
{
    const bool on = range() == Pages;
    from_->setEnabled(on);
    to_->setEnabled(on);
}

bool PrintRangeDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && (watched == from_ || watched == to_)) {
        // The first key typed replaces the whole number; selecting again from
        // the event loop covers a click, which places the cursor after this.
        auto* field = static_cast<QLineEdit*>(watched);
        field->selectAll();
        QTimer::singleShot(0, field, [field] { field->selectAll(); });
    } else if (event->type() == QEvent::FocusOut && (watched == from_ || watched == to_)) {
        // Leaving for "&Cancelar", or the dialog losing focus altogether, is
        // never checked; leaving for another control of the dialog is.
        QWidget* next = QApplication::focusWidget();
        const bool toCancel = next == control(kCancel);
        const bool inside = next && isAncestorOf(next);
        auto* field = static_cast<QLineEdit*>(watched);
        const bool ok = field == from_ ? firstValid() : lastValid();
        // While a refused field takes the focus back, the field it leaves is
        // not checked: two wrong fields would otherwise refuse each other
        // for ever.
        if (!ok && inside && !toCancel && field->isEnabled() && !refocus_) {
            beep();
            refocus_ = field;
            QTimer::singleShot(0, this, [this, field] {
                field->setFocus(Qt::OtherFocusReason);
                field->selectAll();
                refocus_ = nullptr;
            });
        }
    }
    return kit::TDialog::eventFilter(watched, event);
}

} // namespace reports
