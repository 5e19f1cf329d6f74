// The preview's print-range dialog ("RPT_PRINT_ES", caption "Impresión"):
// all pages, the current page, or the pages from one number to another.
//
// The two page fields are enabled only while "&Indicar páginas" is chosen.
// Leaving a field with a number outside the report (the first below 1 or
// above the last; the last below the first or above the number of pages) is
// refused with a beep and the focus stays in the field; "&Aceptar" checks
// both again, so a refused range can never be printed. "&Cancelar" closes
// without checking.
#pragma once

#include "platform/kit/dialog.h"

class QLineEdit;

namespace reports {

class PrintRangeDialog : public kit::TDialog {
    Q_OBJECT
public:
    enum Range { All = 1, Current = 2, Pages = 3 };

    // `pages` is the number of pages of the report (at least 1).
    explicit PrintRangeDialog(int pages, QWidget* owner = nullptr);

    Range range() const;
    int firstPage() const;
    int lastPage() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool firstValid() const;
    bool lastValid() const;
    void refuse(QLineEdit* field);
    void updateFields();

    int pages_;
    QLineEdit* from_ = nullptr;
    QLineEdit* to_ = nullptr;
    QLineEdit* refocus_ = nullptr; // a refused field taking the focus back
};

} // namespace reports
