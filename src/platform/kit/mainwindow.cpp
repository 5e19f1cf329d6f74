#include "platform/kit/mainwindow.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#ifdef KESTROVA_HAVE_XCB
#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
#endif

namespace kit {

namespace {
QPointer<QWidget> gMainWindow;

#ifdef KESTROVA_HAVE_XCB
// Picks the window manager's "close" message addressed to a TWindow that a
// modal dialog blocks, before Qt drops it, and hands it to the window.
class BlockedCloseFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t" || !QApplication::activeModalWidget())
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->format != 32 || client->data.data32[0] != deleteAtom() || client->data.data32[0] == 0)
            return false;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<TWindow*>(w);
            if (!window || window->internalWinId() != client->window)
                continue;
            QPointer<TWindow> target(window);
            QTimer::singleShot(0, window, [target] {
                if (target)
                    target->closeRequested();
            });
            return true;
        }
        return false;
    }

private:
    static xcb_atom_t deleteAtom()
    {
        static const xcb_atom_t atom = [] {
            auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
            xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
            if (!connection)
                return xcb_atom_t(0);
            static const char kName[] = "WM_DELETE_WINDOW";
            const xcb_intern_atom_cookie_t cookie
                = xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(kName)), kName);
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
            const xcb_atom_t value = reply ? reply->atom : 0;
            std::free(reply);
            return value;
        }();
        return atom;
    }
};

void watchBlockedCloses()
{
    static bool installed = false;
    if (installed || !qApp || !qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        return;
    installed = true;
    qApp->installNativeEventFilter(new BlockedCloseFilter);
}
#else
void watchBlockedCloses() { }
#endif
} // namespace

void setMainWindow(QWidget* window) { gMainWindow = window; }
QWidget* mainWindow() { return gMainWindow.data(); }

TWindow::TWindow(QWidget* parent)
    : QMainWindow(parent)
{
    central_ = new QWidget(this);
    auto* layout = new QVBoxLayout(central_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    client_ = new QWidget(central_);
    client_->setObjectName(QStringLiteral("client"));
    client_->setAutoFillBackground(true);
    layout->addWidget(client_, 1);
    setCentralWidget(central_);
    watchBlockedCloses();
}

TWindow::~TWindow()
{
    if (gMainWindow == this)
        gMainWindow = nullptr;
}

void TWindow::setTopBar(QWidget* bar)
{
    auto* layout = static_cast<QVBoxLayout*>(central_->layout());
    if (topBar_)
        layout->removeWidget(topBar_);
    topBar_ = bar;
    if (bar) {
        bar->setParent(central_);
        layout->insertWidget(0, bar);
    }
}

void TWindow::setBottomBar(QWidget* bar)
{
    auto* layout = static_cast<QVBoxLayout*>(central_->layout());
    if (bottomBar_)
        layout->removeWidget(bottomBar_);
    bottomBar_ = bar;
    if (bar) {
        bar->setParent(central_);
        layout->addWidget(bar);
    }
}

void TWindow::setBackground(const QColor& colour)
{
    QPalette p = client_->palette();
    p.setColor(QPalette::Window, colour);
    client_->setPalette(p);
}

void TWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!firstDisplayPending_)
        return;
    firstDisplayPending_ = false;
    QTimer::singleShot(0, this, [this] {
        if (onFirstDisplay_)
            onFirstDisplay_();
        firstDisplayDone_ = true;
    });
}

void TWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (onResize_)
        onResize_();
}

void TWindow::closeRequested()
{
    if (!QApplication::activeModalWidget()) {
        close();
        return;
    }
    if (closeCheck_ && !closeCheck_())
        return;
    // Top down, as the user would close them: a dialog closed by its close
    // box is cancelled. One that will not close stops the whole request.
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal)
            return;
    }
    // Once the dialogs' own loops have ended.
    QPointer<TWindow> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->close();
    });
}

void TWindow::closeEvent(QCloseEvent* event)
{
    if (closeCheck_ && !closeCheck_()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

} // namespace kit
