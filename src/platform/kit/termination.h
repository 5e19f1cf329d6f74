// Ending the program cleanly when the system asks it to: SIGTERM (the
// desktop session logging out, a shutdown, `kill`), SIGHUP (its terminal
// gone) and SIGINT (Ctrl+C in a terminal).
//
// The signal itself only wakes the GUI thread: the handler given here runs
// from the event loop, never inside a signal handler and never while a long
// job (a progress dialog's work, a wait message's action) is under way —
// those finish first, so their tables are left whole. Modal dialogs open at
// the signal are cancelled first, as their Cancel button would, the top one
// first, and the handler runs once the code that waited on them has gone on
// (what a form's cancellation puts back is written before the tables are
// closed); a dialog that will not go is given a few seconds. A second signal
// that arrives before the handler could run ends the program at once, as the
// signal would without a handler.
//
// GUI thread only (the signals may arrive on any thread).
#pragma once

#include <functional>

namespace kit {

// Installs the handlers of SIGTERM, SIGHUP and SIGINT; `handler` receives
// the signal's number. Calling it again replaces the handler.
void onTermination(std::function<void(int signal)> handler);

// Ends the process as `signal` would have ended it without a handler, so
// the parent sees the signal as the cause.
[[noreturn]] void endAsSignalled(int signal);

// Whether a signal has reached the GUI thread and waits on a hold.
bool terminationHeld();

// While one exists, a termination waits: the handler runs when the last
// hold is released.
class TerminationHold {
public:
    TerminationHold();
    ~TerminationHold();
    TerminationHold(const TerminationHold&) = delete;
    TerminationHold& operator=(const TerminationHold&) = delete;
};

} // namespace kit
