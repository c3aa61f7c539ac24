#include "platform/win32/Win32ProcessSignals.h"

#include <SDL.h>

#include <atomic>

namespace {

volatile sig_atomic_t g_stopSignal = 0;
std::atomic<int> g_showRequests{0};

void OnStopSignal(int signal) {
  if (g_stopSignal != 0) {
    // The program did not end after the first one: the signal's own end.
    struct sigaction plain{};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal, &plain, nullptr);
    raise(signal);
    return;
  }
  g_stopSignal = signal;
}

void OnShowRequest(int) { g_showRequests.fetch_add(1, std::memory_order_relaxed); }

void Install(int signal, void (*handler)(int)) {
  struct sigaction action{};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void XxxInstallStopSignals() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  Install(SIGTERM, OnStopSignal);
  Install(SIGINT, OnStopSignal);
}

int XxxGetStopSignal() { return g_stopSignal; }

void XxxClearStopSignal() { g_stopSignal = 0; }

void XxxNoteStopSignal(int signal) { g_stopSignal = signal; }

void XxxInstallShowRequestSignal() { Install(kXxxShowRequestSignal, OnShowRequest); }

bool XxxTakeShowRequest() { return g_showRequests.exchange(0, std::memory_order_relaxed) != 0; }
