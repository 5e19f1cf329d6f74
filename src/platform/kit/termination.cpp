#include "platform/kit/termination.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace kit {

namespace {

constexpr std::array<int, 3> kSignals = { SIGTERM, SIGHUP, SIGINT };

// The self-pipe: the signal handler writes the signal's number into one
// end, the GUI thread reads it from the other.
int wakeFds[2] = { -1, -1 };
// Set by the handler; a second signal while set ends the process at once.
volatile std::sig_atomic_t signalPending = 0;

std::function<void(int)>& handlerSlot()
{
    static std::function<void(int)> slot;
    return slot;
}

int holds = 0;
int deferredSignal = 0;

extern "C" void onSignal(int signal)
{
    if (signalPending) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    signalPending = 1;
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    // Nothing can be reported from a signal handler; a full socket already holds a wake-up.
    (void)!::write(wakeFds[0], &byte, 1);
    errno = saved;
}

// How long the program is given to leave its open dialogs before the
// handler runs all the same. A cancelled form puts back what it moved and
// syncs it; on a busy disk that takes seconds, and a log-out waits far
// longer than this before it kills.
constexpr int kWindUpLimitMs = 15000;

void runHandler(int signal)
{
    signalPending = 0;
    if (const auto& handler = handlerSlot())
        handler(signal);
    else
        endAsSignalled(signal);
}

// Cancels the modal dialogs on screen, the top one first, as their Cancel
// button would (a dialog that is no QDialog is closed). Each is asked once:
// one that refuses stays. True when any was on screen.
bool cancelModals(QList<QPointer<QWidget>>& asked)
{
    bool any = false;
    while (QWidget* top = QApplication::activeModalWidget()) {
        if (asked.contains(QPointer<QWidget>(top)))
            break;
        asked << QPointer<QWidget>(top);
        any = true;
        if (auto* dialog = qobject_cast<QDialog*>(top))
            dialog->reject();
        else
            top->close();
    }
    return any;
}

// The handler runs once the dialogs open at the signal are cancelled and the
// code waiting on them has run its course, so that what a cancellation puts
// back is written before the handler closes the tables: when every dialog
// cancelled is gone (a form's dialog goes with the form, after its
// cancellation), or when the event loop is back below the loops those
// dialogs ran in (a dialog kept for later), or after a few seconds.
void windUpThenRun(int signal)
{
    auto asked = std::make_shared<QList<QPointer<QWidget>>>();
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || !cancelModals(*asked)) {
        runHandler(signal);
        return;
    }
    const int below = QThread::currentThread()->loopLevel() - int(asked->size());
    auto* timer = new QTimer(QCoreApplication::instance());
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        if (holds > 0)
            return; // a long job first, as for the signal itself
        cancelModals(*asked); // a box shown while a form was leaving
        const bool allGone
            = std::all_of(asked->begin(), asked->end(), [](const QPointer<QWidget>& w) { return w.isNull(); });
        const bool returned = QThread::currentThread()->loopLevel() <= below;
        if (!allGone && !returned && waited->elapsed() < kWindUpLimitMs)
            return;
        timer->stop();
        timer->deleteLater();
        runHandler(signal);
    });
    timer->start(10);
}

void deliver(int signal)
{
    if (holds > 0) {
        deferredSignal = signal;
        return;
    }
    windUpThenRun(signal);
}

void readWake()
{
    char byte = 0;
    while (::read(wakeFds[1], &byte, 1) == 1)
        deliver(static_cast<unsigned char>(byte));
}

} // namespace

void onTermination(std::function<void(int signal)> handler)
{
    handlerSlot() = std::move(handler);
    if (wakeFds[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, wakeFds) != 0)
        return;
    // F_SETFL fails only on a bad descriptor, and these two were just made.
    (void)::fcntl(wakeFds[0], F_SETFL, O_NONBLOCK);
    (void)::fcntl(wakeFds[1], F_SETFL, O_NONBLOCK);
    auto* notifier = new QSocketNotifier(wakeFds[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { readWake(); });
    struct sigaction action { };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

void endAsSignalled(int signal)
{
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal);
}

bool terminationHeld() { return deferredSignal != 0; }

TerminationHold::TerminationHold() { ++holds; }

TerminationHold::~TerminationHold()
{
    if (--holds == 0 && deferredSignal != 0) {
        const int signal = deferredSignal;
        deferredSignal = 0;
        deliver(signal);
    }
}

} // namespace kit
