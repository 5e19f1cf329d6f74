// The program's four message boxes, which also answer for every message the
// GUI kit raises: information, error, warning and the yes/no question. Each
// is a modal box built from the templates "UT_INFO" and "UT_YESNO", titled
// with the product name and version unless a title is given, centred on the
// main window.
#pragma once

#include "platform/kit/responder.h"

#include <QString>

void MSGINFO(const QString& text, const QString& title = {});
void MSGSTOP(const QString& text, const QString& title = {});
void MSGALERT(const QString& text, const QString& title = {});
// True for "&Aceptar"; "&Cancelar", Esc and the close box answer false.
bool MSGYESNO(const QString& text, const QString& title = {});
// The same question on the taller box.
bool Z8YESNOBIG(const QString& text, const QString& title = {});

// Shows the real boxes. MAIN installs one as the kit's responder; tests
// install a kit::ScriptedResponder in its place.
class MessageBoxResponder : public kit::Responder {
public:
    bool answer(const kit::MessageRequest& request) override;
};

// The default title: the product name and version ("Kestrova 7.5").
QString defaultMessageTitle();
