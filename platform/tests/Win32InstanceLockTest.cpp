// The lock that one process of the user holds at a time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/tests/TempFolderEnvironment.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32InstanceLock.h"
#include "platform/win32/Win32ProcessSignals.h"

namespace {

class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Names the variables that the tests change, so it has to come before the first setenv.
    environment_.Start("vorna-lock", {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME"});
    folder_ = environment_.Folder();
    setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    setenv("HOME", folder_.c_str(), 1);
    // Unset so that the fallback is the .cache folder under HOME, which also points into the
    // test's own folder.
    unsetenv("XDG_CACHE_HOME");
  }
  void TearDown() override { environment_.Finish(); }

  // Whether another process could take the lock (it tries and ends).
  static bool OtherProcessTakes(const char* name) {
    // The attempt needs a real second process. The child leaves with _exit, so it runs none of the
    // test program's exit handlers, and its end gives up a lock it took. A child that dies from a
    // signal counts as not having taken it.
    const pid_t child = fork();
    if (child == 0) {
      int handle = -1;
      _exit(XxxTakeInstanceLock(name, &handle) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  CTempFolderEnvironment environment_;
  std::string folder_;
};

TEST_F(InstanceLockTest, OneProcessHoldsTheLock) {
  int handle = -1;
  ASSERT_EQ(XxxTakeInstanceLock("Morventa running", &handle), 0u);
  EXPECT_GE(handle, 0);
  struct stat info{};
  ASSERT_EQ(stat((folder_ + "/Morventa running.lock").c_str(), &info), 0);
  // The mask removes the file type bits; what is left must allow reading and writing to the owner
  // only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_FALSE(OtherProcessTakes("Morventa running"));
  // Another name is another lock.
  EXPECT_TRUE(OtherProcessTakes("Other"));
  XxxReleaseInstanceLock(handle);
  EXPECT_TRUE(OtherProcessTakes("Morventa running"));
}

TEST_F(InstanceLockTest, AKilledHolderLeavesNoLock) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    int handle = -1;
    // The answer is written only after the attempt, so the parent's blocking read is what makes it
    // wait until the lock is held.
    const char answer = XxxTakeInstanceLock("Morventa running", &handle) == 0 ? 'y' : 'n';
    if (write(pipeEnds[1], &answer, 1) != 1) _exit(2);
    // Keeps the process, and with it the lock, alive until the signal arrives.
    pause();
    _exit(0);
  }
  char answer = 0;
  ASSERT_EQ(read(pipeEnds[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'y');
  int handle = -1;
  EXPECT_EQ(XxxTakeInstanceLock("Morventa running", &handle), ERROR_ALREADY_EXISTS);
  // A failed attempt leaves -1 in the handle and no lock to release.
  EXPECT_EQ(handle, -1);
  // SIGKILL cannot be caught, so the holder gets no chance to clean up. Waiting for it makes sure
  // it is gone before the next attempt.
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(XxxTakeInstanceLock("Morventa running", &handle), 0u);
  XxxReleaseInstanceLock(handle);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

TEST_F(InstanceLockTest, WithoutARuntimeFolderTheCacheFolderIsMadeForIt) {
  // Both XDG variables are now unset, so the lock goes to .cache under HOME, a folder that does
  // not exist yet and is created for the owner alone.
  unsetenv("XDG_RUNTIME_DIR");
  int handle = -1;
  ASSERT_EQ(XxxTakeInstanceLock("Morventa running", &handle), 0u);
  struct stat info{};
  ASSERT_EQ(stat((folder_ + "/.cache").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  char path[512];
  EXPECT_GT(XxxInstanceLockPath("Morventa running", path, sizeof(path)), 0u);
  EXPECT_EQ(std::string(path), folder_ + "/.cache/Morventa running.lock");
  XxxReleaseInstanceLock(handle);
}

TEST_F(InstanceLockTest, TheHolderIsNamedInTheLockFileAndAskedToShowItsWindow) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    // Installed before the lock is taken and the answer sent, so that the request cannot arrive
    // while there is no handler for it.
    XxxInstallShowRequestSignal();
    int handle = -1;
    const char answer = XxxTakeInstanceLock("Morventa running", &handle) == 0 ? 'y' : 'n';
    if (write(pipeEnds[1], &answer, 1) != 1) _exit(2);
    // The request arrives as a flag; the holder goes on running.
    for (int i = 0; i < 500; ++i) {
      // Taking the request clears it, so a second take must find nothing. The exit code tells the
      // cases apart: 0 for one request, 4 for one that was not cleared, 3 for none within 500
      // waits of 10 ms, about 5 seconds, and 2 for a failed write.
      if (XxxTakeShowRequest()) _exit(XxxTakeShowRequest() ? 4 : 0);
      usleep(10000);
    }
    _exit(3);
  }
  char answer = 0;
  ASSERT_EQ(read(pipeEnds[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'y');
  EXPECT_EQ(XxxInstanceLockHolder("Morventa running"), static_cast<DWORD>(holder));
  DWORD pid = 0;
  EXPECT_EQ(XxxAskInstanceLockHolderToShow("Morventa running", &pid), 0u);
  EXPECT_EQ(pid, static_cast<DWORD>(holder));
  int status = 0;
  waitpid(holder, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

TEST_F(InstanceLockTest, OnlyAHolderOfTheSameProgramIsAsked) {
  // The reported process is 0 unless the file holds a usable number; 99999999999 does not fit in
  // 32 bits. For "1" the process is reported although it is not asked.
  struct Case {
    const char* what;
    const char* file;  // the lock file's text; null: no file
    DWORD result;
    DWORD pid;
  };
  const Case cases[] = {
      {"no lock file", nullptr, ERROR_FILE_NOT_FOUND, 0},
      {"an empty one", "", ERROR_FILE_NOT_FOUND, 0},
      {"no number", "holder\n", ERROR_FILE_NOT_FOUND, 0},
      {"zero", "0\n", ERROR_FILE_NOT_FOUND, 0},
      {"too large", "99999999999\n", ERROR_FILE_NOT_FOUND, 0},
      // The first process of the system runs another program.
      {"another program", "1\n", ERROR_ACCESS_DENIED, 1},
  };
  const std::string path = folder_ + "/Morventa running.lock";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the previous row's file, so that the row without text really finds none.
    unlink(path.c_str());
    if (c.file != nullptr) {
      FILE* file = std::fopen(path.c_str(), "w");
      ASSERT_NE(file, nullptr);
      std::fputs(c.file, file);
      std::fclose(file);
    }
    // A value that no row expects, which shows that the result is written on failure too.
    DWORD pid = 77;
    EXPECT_EQ(XxxAskInstanceLockHolderToShow("Morventa running", &pid), c.result);
    EXPECT_EQ(pid, c.pid);
  }
}

TEST_F(InstanceLockTest, BadNamesAreRefused) {
  // Starts at 7 to show that a refused name sets the handle to -1 and does not leave it alone. The
  // refused names are those that are no plain file name: empty, null, with a slash, or a dot
  // folder.
  int handle = 7;
  for (const char* name : {"", "a/b", ".", "..", static_cast<const char*>(nullptr)}) {
    EXPECT_EQ(XxxTakeInstanceLock(name, &handle), ERROR_INVALID_PARAMETER) << (name != nullptr ? name : "(null)");
    EXPECT_EQ(handle, -1);
  }
  EXPECT_EQ(XxxTakeInstanceLock("x", nullptr), ERROR_INVALID_PARAMETER);
  // Releasing -1, the value a failed attempt leaves, must do no harm.
  XxxReleaseInstanceLock(-1);
}

}  // namespace
