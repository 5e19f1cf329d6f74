#include "platform/kit/mainwindow.h"

#include <QCloseEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace kit {

namespace {
QPointer<QWidget> gMainWindow;
}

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
}

TWindow::~TWindow()
{
    if (gMainWindow == this)
        gMainWindow = nullptr;
}

void TWindow::setTopBar(QWidget* bar)
{
    auto* layout = static_cast<QVBoxLayout*>(central_->layout());
    if (top_bar_)
        layout->removeWidget(top_bar_);
    top_bar_ = bar;
    if (bar) {
        bar->setParent(central_);
        layout->insertWidget(0, bar);
    }
}

void TWindow::setBottomBar(QWidget* bar)
{
    auto* layout = static_cast<QVBoxLayout*>(central_->layout());
    if (bottom_bar_)
        layout->removeWidget(bottom_bar_);
    bottom_bar_ = bar;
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
    if (!first_display_pending_)
        return;
    first_display_pending_ = false;
    QTimer::singleShot(0, this, [this] {
        if (on_first_display_)
            on_first_display_();
        first_display_done_ = true;
    });
}

void TWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (on_resize_)
        on_resize_();
}

void TWindow::closeEvent(QCloseEvent* event)
{
    if (close_check_ && !close_check_()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

} // namespace kit
