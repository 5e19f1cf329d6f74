#include "platform/kit/termination.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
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
    (void)!::write(wakeFds[0], &byte, 1);
    errno = saved;
}

void deliver(int signal)
{
    if (holds > 0) {
        deferredSignal = signal;
        return;
    }
    signalPending = 0;
    if (const auto& handler = handlerSlot())
        handler(signal);
    else
        endAsSignalled(signal);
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
