// The hyperlink label (`TSayRef`): a static text that behaves as a link.
// The pointer turns into a hand over it, and releasing the left button on
// it opens its web address, or its mail address in the mail program.
//
// Addresses go through the program's address rules (GOWEB and GOMAIL in
// shell/common.h): only http, https and ftp web addresses and plain mail
// addresses are handed to the desktop; anything else (a local program, a
// path, another scheme) is refused with a warning and nothing is opened.
//
// Thread-safety: GUI thread only.
#pragma once

#include "platform/kit/controls.h"

#include <functional>

namespace ui {

class TSayRef : public kit::TSay {
    Q_OBJECT
public:
    using MouseAction = std::function<void(int nRow, int nCol, Qt::KeyboardModifiers nFlags)>;

    // `ReDefine`: the label "id<N>" of a dialog or page.
    TSayRef(int id, QWidget* container, const QString& cHRef = {}, bool lMailTo = false);
    // `New`: a label made by code at (nRow, nCol) of oWnd, in pixels.
    static TSayRef* New(int nRow, int nCol, const QString& text, QWidget* oWnd, const QString& cHRef = {},
        bool lMailTo = false, int nWidth = 0, int nHeight = 0);

    QString cHRef;
    bool lMailTo = false;
    static constexpr bool lWantClick = false;
    // The text the message bar shows while the pointer is over the label.
    QString cMsg;

    // The label's own actions; each replaces the default (the hand cursor).
    MouseAction bLClicked; // left button down
    MouseAction bLButtonUp; // left button up: replaces opening the link
    MouseAction bLDblClick;
    MouseAction bRClicked;
    MouseAction bRButtonUp;
    MouseAction bMMoved;

    // Opens the address: GOMAIL for a mail address, else GOWEB. Returns
    // whether the desktop took it.
    bool open() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpLabel();
    void hand();
};

} // namespace ui
