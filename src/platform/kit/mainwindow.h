// The program's top-level window (`TWindow`'s role): a frame with a client
// area, an optional bar on top (the ribbon) and a message bar at the bottom,
// plus the three hooks the application hangs on it: an action run once when
// the window is first displayed, an action run on every resize, and a close
// check that can refuse the close.
#pragma once

#include <QMainWindow>
#include <functional>

namespace kit {

class TWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit TWindow(QWidget* parent = nullptr);
    ~TWindow() override;

    // Runs once, from the event loop, after the window is first shown and
    // before the first user input.
    void setOnFirstDisplay(std::function<void()> action) { onFirstDisplay_ = std::move(action); }
    void setOnResize(std::function<void()> action) { onResize_ = std::move(action); }
    // Returns true when the window may close.
    void setCloseCheck(std::function<bool()> check) { closeCheck_ = std::move(check); }

    // The bar above the client area (the ribbon); the window does not own it
    // beyond Qt's parent ownership.
    void setTopBar(QWidget* bar);
    QWidget* topBar() const { return topBar_; }

    // The bar along the bottom (the message bar).
    void setBottomBar(QWidget* bar);
    QWidget* bottomBar() const { return bottomBar_; }

    // The area between the top bar and the message bar, where a collection
    // window lives.
    QWidget* client() const { return client_; }

    // Background colour of the client area.
    void setBackground(const QColor& colour);

    bool firstDisplayDone() const { return firstDisplayDone_; }

    // The user asked the window system to close the window (its close box).
    // Qt lets such a request through only while no modal dialog blocks the
    // window, so a request made over a dialog would otherwise vanish with
    // nothing said. The close check runs as for any close: when it refuses
    // (it says why) nothing more happens; when it allows the close, the
    // dialogs over the window are closed as their close boxes close them,
    // and then the window.
    void closeRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* central_ = nullptr;
    QWidget* topBar_ = nullptr;
    QWidget* client_ = nullptr;
    QWidget* bottomBar_ = nullptr;
    bool firstDisplayPending_ = true;
    bool firstDisplayDone_ = false;
    std::function<void()> onFirstDisplay_;
    std::function<void()> onResize_;
    std::function<bool()> closeCheck_;
};

// The program's main window, which dialogs are owned by and centred over.
void setMainWindow(QWidget* window);
QWidget* mainWindow();

} // namespace kit
