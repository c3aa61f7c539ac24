/*
 * Runs the game's side of the editor link against a real Unix-domain socket in a temporary
 * XDG_RUNTIME_DIR. The fixture points that variable at its own folder and swaps the message box
 * for a recorder, so a test sees either a record arriving at the listener's thread or a box being
 * shown. A listener has to exist before the send that should reach it. The later tests cover when
 * a socket is used at all: its mode, the folder's mode, the class name, an absolute folder and the
 * size limit.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

#include "game/periphery/GameEditorLink.h"
#include "game/periphery/tests/PeripheryTestSupport.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32OutsideWindows.h"

namespace {

// One record as read from the socket: two 4-byte words in host byte order, then count bytes.
struct SEditorRecord {
  DWORD tag = 0;
  DWORD count = 0;
  std::vector<unsigned char> bytes;
};

// A stand-in for the editor tool: listens on its class's socket, answers
// every record with the answer word, and ignores connections that send
// nothing (the finder's probe). answer < 0: closes without answering.
class CToolListener {
 public:
  // Bind and listen are done before the thread starts, so a client may connect as soon as the
  // constructor returns; it waits in the backlog until Serve accepts it.
  CToolListener(const std::string& path, long answer, mode_t mode = 0600) : m_lAnswer(answer) {
    m_iSocket = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
    // The umask keeps group and others out from the moment bind creates the file; chmod then sets
    // the exact mode the test wants. The umask belongs to the whole process, so it is put back at
    // once.
    const mode_t old = umask(0077);
    bind(m_iSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    umask(old);
    chmod(path.c_str(), mode);
    listen(m_iSocket, 8);
    m_Thread = std::thread([this] { Serve(); });
  }
  // Joins before closing, so Serve never polls a closed descriptor. The socket file stays in the
  // folder.
  ~CToolListener() {
    m_bStop = true;
    m_Thread.join();
    close(m_iSocket);
  }
  std::vector<SEditorRecord> Received() {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Received;
  }

 private:
  void Serve() {
    while (!m_bStop) {
      pollfd waiting = {m_iSocket, POLLIN, 0};
      // The 20 ms timeout lets an idle thread notice m_bStop, which bounds the wait in the
      // destructor.
      if (poll(&waiting, 1, 20) <= 0) continue;
      const int client = accept(m_iSocket, nullptr, nullptr);
      if (client < 0) continue;
      unsigned char head[8];
      // A probe that closes without sending makes recv return 0 here, so it leaves no record.
      // MSG_WAITALL gathers the 8 bytes even if they arrive in pieces.
      if (recv(client, head, 8, MSG_WAITALL) == 8) {
        SEditorRecord record;
        std::memcpy(&record.tag, head, 4);
        std::memcpy(&record.count, head + 4, 4);
        record.bytes.resize(record.count);
        if (record.count == 0 || recv(client, record.bytes.data(), record.count, MSG_WAITALL) ==
                                     static_cast<ssize_t>(record.count)) {
          {
            // Stored before the answer goes out or the connection closes, so a test whose send has
            // returned finds the record without waiting.
            std::lock_guard<std::mutex> guard(m_Lock);
            m_Received.push_back(record);
          }
          if (m_lAnswer >= 0) {
            const unsigned answer = static_cast<unsigned>(m_lAnswer);
            send(client, &answer, 4, MSG_NOSIGNAL);
          }
        }
      }
      close(client);
    }
  }
  int m_iSocket = -1;
  long m_lAnswer;
  std::atomic<bool> m_bStop{false};
  std::mutex m_Lock;
  std::vector<SEditorRecord> m_Received;
  std::thread m_Thread;
};

struct SEditorBox {
  std::string text, caption;
  UINT type;
};
// Global because the answerer is a plain function; SetUp empties it for each test.
std::vector<SEditorBox> g_EditorBoxes;
int RecordEditorBox(void*, HWND, LPCSTR text, LPCSTR caption, UINT type) {
  g_EditorBoxes.push_back({text, caption, type});
  return IDOK;
}

class GameEditorLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old value is copied, since setenv may invalidate the pointer. The flag tells an unset
    // variable from an empty one.
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    m_strOldRuntime = old != nullptr ? old : "";
    m_bHadRuntime = old != nullptr;
    chmod(m_Folder.Path().c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", m_Folder.Path().c_str(), 1);
    g_EditorBoxes.clear();
    XxxSetMessageBoxAnswerer(&RecordEditorBox, nullptr);
    XxxSetMessageBoxLogger([](void*, LPCSTR) {}, nullptr);
    // Gives 1, 4, 7 and so on, wrapping at 256. No two of the 100 bytes are equal, so a shifted or
    // cut record cannot compare equal.
    for (int i = 0; i < 100; ++i) m_Record[i] = static_cast<unsigned char>(i * 3 + 1);
  }
  void TearDown() override {
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
    XxxSetMessageBoxLogger(nullptr, nullptr);
    if (m_bHadRuntime) {
      setenv("XDG_RUNTIME_DIR", m_strOldRuntime.c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }
  // The window class name doubles as the socket's file name.
  std::string SocketPath() const { return m_Folder.File(kGameEditorWindowClass); }

  CPeripheryTempFolder m_Folder;
  std::string m_strOldRuntime;
  bool m_bHadRuntime = false;
  unsigned char m_Record[100];
};

}  // namespace

TEST_F(GameEditorLinkTest, RecordReachesTheToolAndItsAnswerComesBack) {
  CToolListener tool(SocketPath(), 0x2468);
  EXPECT_EQ(SendSoundRecordToGameEditor(m_Record), 0x2468);
  const std::vector<SEditorRecord> received = tool.Received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].tag, 12332u);
  EXPECT_EQ(received[0].count, 100u);
  EXPECT_EQ(received[0].bytes, std::vector<unsigned char>(m_Record, m_Record + 100));
  EXPECT_TRUE(g_EditorBoxes.empty());
}

TEST_F(GameEditorLinkTest, WithoutTheToolEachRecordShowsTheBoxAndNothingIsQueued) {
  EXPECT_EQ(SendSoundRecordToGameEditor(m_Record), IDOK);
  EXPECT_EQ(SendSoundRecordToGameEditor(m_Record), IDOK);
  ASSERT_EQ(g_EditorBoxes.size(), 2u);
  EXPECT_EQ(g_EditorBoxes[0].text, "Start Game Editor!");
  EXPECT_EQ(g_EditorBoxes[0].caption, "Game Editor is not running");
  EXPECT_EQ(g_EditorBoxes[0].type, MB_ICONERROR);
  // A tool started afterwards receives only what is sent from then on.
  CToolListener tool(SocketPath(), 1);
  EXPECT_EQ(SendSoundRecordToGameEditor(m_Record), 1);
  EXPECT_EQ(tool.Received().size(), 1u);
}

TEST_F(GameEditorLinkTest, ToolThatClosesWithoutAnsweringGivesZero) {
  // With -1 the listener reads the record and closes, so the sender meets the end of the stream.
  // The tool was found, hence no box.
  CToolListener tool(SocketPath(), -1);
  EXPECT_EQ(SendSoundRecordToGameEditor(m_Record), 0);
  EXPECT_TRUE(g_EditorBoxes.empty());
}

TEST_F(GameEditorLinkTest, SocketsOpenToOthersAreNotUsed) {
  struct Case {
    const char* what;
    mode_t socketMode;
    mode_t folderMode;
  };
  // Each case spoils one mode and leaves the other strict, so the refusal can be put down to that
  // mode alone.
  for (const Case c : {Case{"socket open to the group", 0660, 0700}, Case{"socket open to all", 0666, 0700},
                       Case{"runtime folder open to all", 0600, 0777}}) {
    chmod(m_Folder.Path().c_str(), c.folderMode);
    {
      CToolListener tool(SocketPath(), 5, c.socketMode);
      g_EditorBoxes.clear();
      EXPECT_EQ(SendSoundRecordToGameEditor(m_Record), IDOK) << c.what;
      EXPECT_EQ(g_EditorBoxes.size(), 1u) << c.what;
      EXPECT_TRUE(tool.Received().empty()) << c.what;
    }
    // The listener leaves its file behind, and bind fails on a path that already exists.
    unlink(SocketPath().c_str());
  }
  chmod(m_Folder.Path().c_str(), 0700);
}

TEST_F(GameEditorLinkTest, ClassNamesArePlainNamesAndTheFolderAbsolute) {
  const std::string folder = m_Folder.Path().string();
  EXPECT_EQ(XxxOutsideWindowPath("GameEditorWindowClass"), folder + "/GameEditorWindowClass");
  // The cast gives the null entry the same type as the decayed literals, so that the list has one
  // element type.
  for (const char* name : {"../GameEditorWindowClass", "a/b", "", "..", "with space", static_cast<const char*>(nullptr)}) {
    EXPECT_EQ(XxxOutsideWindowPath(name), "") << (name != nullptr ? name : "null");
  }
  EXPECT_EQ(FindWindowA("../x", nullptr), nullptr);
  setenv("XDG_RUNTIME_DIR", "relative/folder", 1);
  EXPECT_EQ(XxxOutsideWindowPath("GameEditorWindowClass"), "");
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(XxxOutsideWindowPath("GameEditorWindowClass"), "");
}

TEST_F(GameEditorLinkTest, RecordOverTheLimitIsNotSent) {
  CToolListener tool(SocketPath(), 9);
  HWND window = FindWindowA(kGameEditorWindowClass, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(XxxIsOutsideWindow(window));
  // One byte more than the limit; the same buffer serves both sends, which differ only in the
  // stated size.
  std::vector<unsigned char> big(kXxxOutsideCopyDataLimit + 1, 7);
  COPYDATASTRUCT over = {1, kXxxOutsideCopyDataLimit + 1, big.data()};
  EXPECT_EQ(XxxSendOutsideCopyData(window, 0, &over), 0);
  COPYDATASTRUCT limit = {1, kXxxOutsideCopyDataLimit, big.data()};
  EXPECT_EQ(XxxSendOutsideCopyData(window, 0, &limit), 9);
  ASSERT_EQ(tool.Received().size(), 1u);
  EXPECT_EQ(tool.Received()[0].count, kXxxOutsideCopyDataLimit);
}
