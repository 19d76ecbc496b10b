#include "posix/Signals.h"

#include <csignal>
#include <iterator>

namespace mvutil::posix {

namespace {

constexpr int kCaughtSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t g_caughtSignal = 0;
// One flag for each caught signal, each written only by its own handler.
volatile std::sig_atomic_t g_caught[std::size(kCaughtSignals)] = {};

void OnTerminationSignal(int signalNumber) {
    g_caughtSignal = signalNumber;
    for (std::size_t i = 0; i < std::size(kCaughtSignals); ++i) {
        if (kCaughtSignals[i] == signalNumber) {
            g_caught[i] = 1;
        }
    }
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
    for (const int signalNumber : kCaughtSignals) {
        SetHandler(signalNumber, &OnTerminationSignal);
    }
}

int CaughtTerminationSignal() {
    return g_caughtSignal;
}

bool WasSignalCaught(int signalNumber) {
    for (std::size_t i = 0; i < std::size(kCaughtSignals); ++i) {
        if (kCaughtSignals[i] == signalNumber) {
            return g_caught[i] != 0;
        }
    }
    return false;
}

}  // namespace mvutil::posix
