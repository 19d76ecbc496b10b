#include "posix/Signals.h"

#include <csignal>
#include <initializer_list>

namespace mvutil::posix {

namespace {

volatile std::sig_atomic_t g_caughtSignal = 0;

void OnTerminationSignal(int signalNumber) {
    g_caughtSignal = signalNumber;
}

void SetHandler(int signalNumber, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signalNumber, &action, nullptr);
}

}  // namespace

void CatchTerminationSignals() {
    SetHandler(SIGPIPE, SIG_IGN);
    // An ignored SIGCHLD, which a starter can hand on, would reap children unasked and lose
    // their exit statuses.
    SetHandler(SIGCHLD, SIG_DFL);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        SetHandler(signalNumber, &OnTerminationSignal);
    }
}

int CaughtTerminationSignal() {
    return g_caughtSignal;
}

}  // namespace mvutil::posix
