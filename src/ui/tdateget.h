// A date field that says why it keeps the focus. The kit refuses to leave a
// field holding a date that does not exist (31-02-2020) with only a beep,
// which leaves the user guessing why "&Aceptar" does nothing; this field
// names itself (by the caption beside it) and the date it cannot read.
//
// Thread-safety: GUI thread only.
#pragma once

#include "platform/kit/get.h"

namespace ui {

class TDateGet : public kit::TGet {
    Q_OBJECT
public:
    // Redefines the line edit "id<N>" of a dialog or folder page.
    TDateGet(int id, QWidget* container, kit::Binding variable);

    bool lostFocus() override;
};

// The caption of a template's field: the text of the label on its row, just
// left of it (without accelerator marks or a closing colon); empty when there
// is none.
QString captionOf(const QWidget* field);

} // namespace ui
