// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/StopSignals.h"

#include <csignal>

namespace qb {
namespace {

// Turns SIGINT and SIGTERM into a flag that StopSignalled lets the run poll; the handler only
// stores to a sig_atomic_t, because a signal handler may do very little else.
volatile std::sig_atomic_t g_stopSignalled = 0;

extern "C" void OnStopSignal(int) { g_stopSignalled = 1; }

void Handle(int signal, void (*handler)(int)) {
#ifdef _WIN32
    std::signal(signal, handler);
#else
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: the default action is back for a second signal.
    action.sa_flags = handler == SIG_DFL ? 0 : SA_RESETHAND | SA_RESTART;
    sigaction(signal, &action, nullptr);
#endif
}

}  // namespace

void InstallStopSignals() {
    // Cleared before the handlers are in place, so that a signal arriving right after is kept.
    g_stopSignalled = 0;
    Handle(SIGINT, OnStopSignal);
    Handle(SIGTERM, OnStopSignal);
}

void RestoreStopSignals() {
    Handle(SIGINT, SIG_DFL);
    Handle(SIGTERM, SIG_DFL);
}

bool StopSignalled() { return g_stopSignalled != 0; }

}  // namespace qb
