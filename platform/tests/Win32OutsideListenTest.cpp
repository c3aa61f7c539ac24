// The listening side of the outside windows: this process as the tool of a
// class, answering the records that FindWindowA and XxxSendOutsideCopyData
// of another start send, in a runtime folder of the test's own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/tests/TempFolderEnvironment.h"
#include "platform/win32/Win32OutsideWindows.h"

namespace {

constexpr char kClass[] = "ListenTestWnd";

class Win32OutsideListenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    environment_.Start("vorna-listen", {"XDG_RUNTIME_DIR"});
    // The listener refuses a folder that others may enter, as the last test shows with 0755, so
    // the mode must be 0700 before any listen call.
    chmod(environment_.Folder().c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", environment_.Folder().c_str(), 1);
  }
  void TearDown() override { environment_.Finish(); }

  struct SReceived {
    std::vector<std::string> records;
    std::vector<DWORD> tags;
    std::vector<int> refusals;
  };
  static LRESULT Receive(void* context, DWORD tag, const BYTE* bytes, DWORD size) {
    auto* received = static_cast<SReceived*>(context);
    received->tags.push_back(tag);
    // The size is passed along because a record may hold zero bytes; without it the three bytes a,
    // zero, b would end after the a.
    received->records.emplace_back(reinterpret_cast<const char*>(bytes), size);
    return 42;
  }
  static void Refuse(void* context, int reason) { static_cast<SReceived*>(context)->refusals.push_back(reason); }

  // Polls the listener while the sender runs.
  void PollWhile(int listener, std::thread& sender, SReceived* received) {
    // 300 rounds of at least 5 ms give the sender some 1.5 seconds. There is no early end, and a
    // sender still waiting for an answer after the last round would no longer be served before the
    // join.
    for (int i = 0; i < 300; ++i) {
      XxxPollOutsideWindow(listener, Receive, received, Refuse);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    sender.join();
  }

  CTempFolderEnvironment environment_;
};

TEST_F(Win32OutsideListenTest, ASentRecordReachesTheListenerAndItsAnswerComesBack) {
  int listener = -1;
  ASSERT_EQ(XxxListenAsOutsideWindow(kClass, &listener), 0u);
  struct stat info;
  const std::string path = XxxOutsideWindowPath(kClass);
  ASSERT_EQ(lstat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  SReceived received;
  LRESULT answer = 0;
  std::thread sender([&] {
    HWND window = FindWindowA(kClass, nullptr);
    const char text[] = "a\0b";
    // Size 3 takes in the zero in the middle but not the one that ends the literal.
    COPYDATASTRUCT data{0x1234, 3, const_cast<char*>(text)};
    // -1 marks a window that was not found, apart from the 0 of a send that was turned away.
    answer = window != nullptr ? XxxSendOutsideCopyData(window, 0, &data) : -1;
  });
  PollWhile(listener, sender, &received);
  EXPECT_EQ(answer, 42);
  // The finder's probe is no record and no refusal.
  ASSERT_EQ(received.records.size(), 1u);
  EXPECT_EQ(received.records[0], std::string("a\0b", 3));
  EXPECT_EQ(received.tags[0], 0x1234u);
  EXPECT_TRUE(received.refusals.empty());
  XxxStopOutsideWindow(listener, kClass);
  EXPECT_NE(lstat(path.c_str(), &info), 0);
}

TEST_F(Win32OutsideListenTest, AnotherUsersPeerIsTurnedAwayUnanswered) {
  int listener = -1;
  ASSERT_EQ(XxxListenAsOutsideWindow(kClass, &listener), 0u);
  // Our own uid plus 7 cannot equal our own. The setting outlasts the test, so it is set back to
  // -1 below before any check that could end the test early.
  XxxSetOutsidePeerUidForTests(static_cast<long>(geteuid()) + 7);
  SReceived received;
  LRESULT answer = -1;
  std::thread sender([&] {
    HWND window = FindWindowA(kClass, nullptr);
    COPYDATASTRUCT data{1, 1, const_cast<char*>("x")};
    answer = window != nullptr ? XxxSendOutsideCopyData(window, 0, &data) : -1;
  });
  PollWhile(listener, sender, &received);
  XxxSetOutsidePeerUidForTests(-1);
  EXPECT_EQ(answer, 0);
  EXPECT_TRUE(received.records.empty());
  ASSERT_FALSE(received.refusals.empty());
  EXPECT_EQ(received.refusals[0], 1);
  XxxStopOutsideWindow(listener, kClass);
}

TEST_F(Win32OutsideListenTest, OnlyAPrivateFolderAndASocketPathAreListenedOn) {
  const std::string path = XxxOutsideWindowPath(kClass);
  // A stale socket of an earlier run is replaced.
  int first = -1;
  ASSERT_EQ(XxxListenAsOutsideWindow(kClass, &first), 0u);
  // Closing a Unix socket does not remove its path, which leaves the stale socket file for the
  // second call to meet.
  close(first);
  int second = -1;
  EXPECT_EQ(XxxListenAsOutsideWindow(kClass, &second), 0u);
  XxxStopOutsideWindow(second, kClass);
  // A file that is no socket stays, and nothing listens.
  std::ofstream(path) << "mine";
  // Starting from 7 shows that a failed call itself sets the listener to -1.
  int listener = 7;
  EXPECT_EQ(XxxListenAsOutsideWindow(kClass, &listener), 5u);
  EXPECT_EQ(listener, -1);
  unlink(path.c_str());
  // A folder open to others is refused.
  chmod(environment_.Folder().c_str(), 0755);
  EXPECT_EQ(XxxListenAsOutsideWindow(kClass, &listener), 2u);
  // The mode is put back first, so that the next refusal is due to the slash in the class name and
  // not to the folder.
  chmod(environment_.Folder().c_str(), 0700);
  EXPECT_EQ(XxxListenAsOutsideWindow("a/b", &listener), 2u);
  EXPECT_EQ(XxxListenAsOutsideWindow(kClass, nullptr), 87u);
}

}  // namespace
