// Requests that reach the program from outside as signals: a stop asked of
// it by the system or the user's terminal (SIGTERM, SIGINT), and a request
// of a second start to bring the running copy's window to the front
// (SIGUSR1, sent by XxxAskInstanceLockHolderToShow). The handlers only set
// a flag; the program's own loops read it. SDL's own handlers for SIGTERM
// and SIGINT, which would turn a stop into the quit event a closed window
// also gives, are switched off.
#pragma once

#include <signal.h>

// The signal a second start sends to the running copy.
inline constexpr int kXxxShowRequestSignal = SIGUSR1;

// Installs the stop handler for SIGTERM and SIGINT (before SDL starts):
// the first signal is kept for XxxGetStopSignal; a second one, while the
// program is still ending, ends the process at once as the signal would
// without a handler.
void XxxInstallStopSignals();
// The stop signal that arrived (SIGTERM or SIGINT), 0 while none did.
int XxxGetStopSignal();
// Forgets the stop signal (tests).
void XxxClearStopSignal();
// For tests: the flag as a signal would set it.
void XxxNoteStopSignal(int signal);

// Installs the handler of kXxxShowRequestSignal; a process that installed it
// is never ended by the request.
void XxxInstallShowRequestSignal();
// True once per request that arrived since the last call.
bool XxxTakeShowRequest();
