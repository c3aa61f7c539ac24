// The program on a real display (Xvfb with Mesa in CI): the main menu's
// "Skirmish" starts the sample skirmish, whose server frames run under the
// in-game loop; closing the window shows the exit box, and its first
// button ends the program with status 0. Skipped without a display or
// without the X libraries.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "VornaTestPaths.h"

namespace {

// The X calls the test needs, looked up at run time.
class CDisplay {
 public:
  CDisplay() {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == 0) return;
    m_pX11 = dlopen("libX11.so.6", RTLD_NOW);
    m_pXtst = dlopen("libXtst.so.6", RTLD_NOW);
    if (m_pX11 == nullptr || m_pXtst == nullptr) return;
    Get(m_pX11, "XOpenDisplay", m_Open);
    Get(m_pX11, "XCloseDisplay", m_Close);
    Get(m_pX11, "XDefaultRootWindow", m_Root);
    Get(m_pX11, "XGetImage", m_GetImage);
    Get(m_pX11, "XGetPixel", m_GetPixel);
    Get(m_pX11, "XDestroyImage", m_DestroyImage);
    Get(m_pX11, "XFlush", m_Flush);
    Get(m_pX11, "XQueryTree", m_QueryTree);
    Get(m_pX11, "XFree", m_Free);
    Get(m_pX11, "XInternAtom", m_InternAtom);
    Get(m_pX11, "XSendEvent", m_SendEvent);
    Get(m_pX11, "XDisplayWidth", m_Width);
    Get(m_pX11, "XDisplayHeight", m_Height);
    Get(m_pXtst, "XTestFakeMotionEvent", m_Motion);
    Get(m_pXtst, "XTestFakeButtonEvent", m_Button);
    if (m_Open != nullptr && m_Motion != nullptr && m_SendEvent != nullptr && m_Width != nullptr) {
      m_pDisplay = m_Open(nullptr);
    }
  }
  ~CDisplay() {
    if (m_pDisplay != nullptr) m_Close(m_pDisplay);
    if (m_pXtst != nullptr) dlclose(m_pXtst);
    if (m_pX11 != nullptr) dlclose(m_pX11);
  }
  CDisplay(const CDisplay&) = delete;
  CDisplay& operator=(const CDisplay&) = delete;

  bool Ready() const { return m_pDisplay != nullptr; }
  int Width() const { return m_Width(m_pDisplay, 0); }
  int Height() const { return m_Height(m_pDisplay, 0); }

  // 0xRRGGBB at (x, y) of the screen.
  unsigned long Pixel(int x, int y) {
    void* image = m_GetImage(m_pDisplay, m_Root(m_pDisplay), x, y, 1, 1, ~0ul, 2);
    if (image == nullptr) return ~0ul;
    const unsigned long pixel = m_GetPixel(image, 0, 0) & 0xFFFFFFul;
    m_DestroyImage(image);
    return pixel;
  }
  void Click(int x, int y) {
    m_Motion(m_pDisplay, -1, x, y, 0);
    m_Flush(m_pDisplay);
    m_Button(m_pDisplay, 1, 1, 30);
    m_Button(m_pDisplay, 1, 0, 60);
    m_Flush(m_pDisplay);
  }
  // Asks every top-level window to close, as a window manager does.
  int CloseWindows() {
    const unsigned long protocols = m_InternAtom(m_pDisplay, "WM_PROTOCOLS", 0);
    const unsigned long remove = m_InternAtom(m_pDisplay, "WM_DELETE_WINDOW", 0);
    unsigned long root = 0, parent = 0;
    unsigned long* children = nullptr;
    unsigned int count = 0;
    m_QueryTree(m_pDisplay, m_Root(m_pDisplay), &root, &parent, &children, &count);
    for (unsigned int i = 0; i < count; ++i) {
      SClientMessage event{};
      event.type = 33;  // ClientMessage
      event.window = children[i];
      event.messageType = protocols;
      event.format = 32;
      event.data[0] = static_cast<long>(remove);
      m_SendEvent(m_pDisplay, children[i], 0, 0, &event);
    }
    if (children != nullptr) m_Free(children);
    m_Flush(m_pDisplay);
    return static_cast<int>(count);
  }
  // Waits until (x, y) shows the colour; false after the seconds.
  bool WaitFor(int x, int y, unsigned long colour, int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
      if (Pixel(x, y) == colour) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

 private:
  // The client message of the X protocol, padded to the size of an event.
  struct SClientMessage {
    int type;
    unsigned long serial;
    int sendEvent;
    void* display;
    unsigned long window;
    unsigned long messageType;
    int format;
    long data[5];
    long pad[12];
  };
  template <class F>
  static void Get(void* library, const char* name, F& out) {
    out = reinterpret_cast<F>(dlsym(library, name));
  }
  void* m_pX11 = nullptr;
  void* m_pXtst = nullptr;
  void* m_pDisplay = nullptr;
  void* (*m_Open)(const char*) = nullptr;
  int (*m_Close)(void*) = nullptr;
  unsigned long (*m_Root)(void*) = nullptr;
  void* (*m_GetImage)(void*, unsigned long, int, int, unsigned int, unsigned int, unsigned long, int) = nullptr;
  unsigned long (*m_GetPixel)(void*, int, int) = nullptr;
  int (*m_DestroyImage)(void*) = nullptr;
  int (*m_Flush)(void*) = nullptr;
  int (*m_QueryTree)(void*, unsigned long, unsigned long*, unsigned long*, unsigned long**, unsigned int*) = nullptr;
  int (*m_Free)(void*) = nullptr;
  unsigned long (*m_InternAtom)(void*, const char*, int) = nullptr;
  int (*m_SendEvent)(void*, unsigned long, int, long, void*) = nullptr;
  int (*m_Width)(void*, int) = nullptr;
  int (*m_Height)(void*, int) = nullptr;
  int (*m_Motion)(void*, int, int, int, unsigned long) = nullptr;
  int (*m_Button)(void*, unsigned int, int, unsigned long) = nullptr;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The menu's screen colour and its "Skirmish" button (data/gui/Menus).
constexpr unsigned long kScreenColour = 0x182838;

TEST(GameUiWindow, SkirmishFromTheMenuRunsUntilTheExitBoxEndsTheProgram) {
  CDisplay x;
  if (!x.Ready()) GTEST_SKIP() << "no display or no X libraries";
  if (x.Width() < 1280 || x.Height() < 1024) GTEST_SKIP() << "the screen is smaller than 1280 x 1024";
  const std::string work = ::testing::TempDir() + "gameui_window_" + std::to_string(getpid());
  std::filesystem::remove_all(work);
  std::filesystem::create_directories(work);
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(work.c_str()) != 0) _exit(120);
    const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    unsetenv("VORNA_TEST_CRASH");
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    std::string program = VORNA_BUILD_DIR "/Vorna", data = VORNA_BUILD_DIR "/data", mi = "-mi", d = "-data";
    char* argv[] = {program.data(), d.data(), data.data(), mi.data(), nullptr};
    execv(program.c_str(), argv);
    _exit(122);
  }
  ASSERT_GT(child, 0);
  const auto finish = [&]() {
    for (int i = 0; i < 300; ++i) {
      int raw = 0;
      if (waitpid(child, &raw, WNOHANG) == child) return WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
  };
  // The menu, then its first button's top edge (the picture may sit a
  // little lower than its layout on some servers).
  const bool menu = x.WaitFor(640, 330, kScreenColour, 120);
  int shift = -1;
  for (int y = 380; menu && y < 460 && shift < 0; ++y) {
    if (x.Pixel(640, y) != kScreenColour) shift = y - 400;
  }
  if (!menu || shift < 0) {
    x.CloseWindows();
    finish();
    FAIL() << "no main menu";
  }
  x.Click(640, shift + 420);
  // The game runs a while; the close request then shows the exit box over
  // the screen: its buttons are the first pixels below the box's text that
  // are neither the screen nor the box.
  std::this_thread::sleep_for(std::chrono::seconds(6));
  ASSERT_GE(x.CloseWindows(), 1);
  int buttonY = -1;
  for (int i = 0; i < 100 && buttonY < 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int y = shift + 560; y < shift + 640 && buttonY < 0; ++y) {
      const unsigned long p = x.Pixel(575, y);
      const unsigned long r = p >> 16 & 0xFF, g = p >> 8 & 0xFF;
      if (g > 0x60 && g > r + 0x20) buttonY = y;
    }
  }
  EXPECT_GE(buttonY, 0) << "no exit box";
  if (buttonY >= 0) x.Click(575, buttonY + 6);
  const int status = finish();
  EXPECT_EQ(status, 0);
  const std::string log = ReadFile(work + "/Debug.log");
  EXPECT_NE(log.find("Step: ui::globals::EnterGameUi"), std::string::npos) << log.substr(0, 3000);
  std::smatch match;
  const std::regex end("GameUI::EndGameUi: end code 6 after ([0-9]+) passes, server frame ([0-9]+)");
  ASSERT_TRUE(std::regex_search(log, match, end)) << log.substr(0, 3000);
  EXPECT_GT(std::stol(match[1]), 10);
  EXPECT_GT(std::stol(match[2]), 10);
  EXPECT_EQ(log.find("Main exception"), std::string::npos) << log;
  std::error_code ignored;
  std::filesystem::remove_all(work, ignored);
}

}  // namespace
