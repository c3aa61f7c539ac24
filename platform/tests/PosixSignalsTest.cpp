// A thread that blocked the broken-pipe signal writes to a socket whose
// peer is gone and gets EPIPE; without the block the same write ends the
// process. Each case runs in a child process of its own with the signal's
// default handling (a test program of the suite may have ignored it).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/posix/PosixSignals.h"

namespace {

// The child's end: 0 when the write answered EPIPE, 1 for another answer,
// 2 when the socket pair could not be made; killed by the signal otherwise.
int WriteToAGonePeer(bool block) {
  signal(SIGPIPE, SIG_DFL);
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return 2;
  close(pair[1]);
  int answer = 1;
  std::thread writer([&] {
    if (block && !XxxBlockBrokenPipeInThisThread()) return;
    const char byte = 'x';
    if (write(pair[0], &byte, 1) < 0 && errno == EPIPE) answer = 0;
  });
  writer.join();
  close(pair[0]);
  return answer;
}

TEST(PosixSignals, AWriteToAGonePeerAnswersEpipeOnlyInAThreadThatBlockedTheSignal) {
  for (const bool block : {true, false}) {
    SCOPED_TRACE(block ? "blocked" : "not blocked");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(WriteToAGonePeer(block));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (block) {
      ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
      EXPECT_EQ(WEXITSTATUS(status), 0);
    } else {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), SIGPIPE);
    }
  }
}

}  // namespace
