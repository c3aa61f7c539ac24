// The signals the program answers itself: a stop asked by the system or
// the terminal (the first one is kept for the program's loops, a second
// one ends the process at once) and a second start's request to show the
// window. Each case runs in a child process, whose handlers stay its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

#include <cstring>

#include "platform/win32/Win32ProcessSignals.h"

namespace {

// Runs body in a child; its wait status.
template <typename Body>
int InChild(Body body) {
  const pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

TEST(ProcessSignals, TheFirstStopIsKeptAndASecondOneEndsTheProcess) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    const int status = InChild([signal] {
      XxxInstallStopSignals();
      const char* hint = SDL_GetHint(SDL_HINT_NO_SIGNAL_HANDLERS);
      if (hint == nullptr || std::strcmp(hint, "1") != 0) return 10;
      if (XxxGetStopSignal() != 0) return 11;
      raise(signal);
      if (XxxGetStopSignal() != signal) return 12;
      raise(signal);  // the process ends here
      return 13;
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    EXPECT_EQ(WTERMSIG(status), signal);
  }
}

TEST(ProcessSignals, ShowRequestsAreTakenOnceAndNeverEndTheProcess) {
  const int status = InChild([] {
    XxxInstallShowRequestSignal();
    if (XxxTakeShowRequest()) return 10;
    raise(kXxxShowRequestSignal);
    raise(kXxxShowRequestSignal);
    if (!XxxTakeShowRequest()) return 11;
    if (XxxTakeShowRequest()) return 12;
    // Stops are not shows.
    XxxNoteStopSignal(SIGTERM);
    if (XxxTakeShowRequest() || XxxGetStopSignal() != SIGTERM) return 13;
    XxxClearStopSignal();
    return XxxGetStopSignal() == 0 ? 0 : 14;
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
