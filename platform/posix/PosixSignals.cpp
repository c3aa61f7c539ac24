/*
 * Adds SIGPIPE to the calling thread's blocked signals, keeping those already blocked.
 */
#include "platform/posix/PosixSignals.h"

#include <pthread.h>
#include <signal.h>

bool XxxBlockBrokenPipeInThisThread() {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  return pthread_sigmask(SIG_BLOCK, &pipe, nullptr) == 0;
}
