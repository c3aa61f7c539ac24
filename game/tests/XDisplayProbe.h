// What the window tests do on a real display (Xvfb with Mesa in CI): read
// the screen's pixels, find a top-level window, count the pictures a
// window shows (the X server's DAMAGE extension), move and click the mouse
// through the X test extension and ask the windows to close. The X
// libraries are looked up at run time, so that the tests build and skip
// where there is no display or no X libraries.
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class CXDisplayProbe {
 public:
  CXDisplayProbe() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == 0) return;
    m_pX11 = dlopen("libX11.so.6", RTLD_NOW);
    m_pXtst = dlopen("libXtst.so.6", RTLD_NOW);
    if (m_pX11 == nullptr || m_pXtst == nullptr) return;
    Get(m_pX11, "XOpenDisplay", m_OpenDisplay);
    Get(m_pX11, "XCloseDisplay", m_CloseDisplay);
    Get(m_pX11, "XDefaultRootWindow", m_RootWindow);
    Get(m_pX11, "XGetImage", m_GetImage);
    Get(m_pX11, "XGetPixel", m_GetPixel);
    Get(m_pX11, "XDestroyImage", m_DestroyImage);
    Get(m_pX11, "XFree", m_Free);
    Get(m_pX11, "XFlush", m_Flush);
    Get(m_pX11, "XQueryTree", m_QueryTree);
    Get(m_pX11, "XGetWindowAttributes", m_GetAttributes);
    Get(m_pX11, "XInternAtom", m_InternAtom);
    Get(m_pX11, "XSendEvent", m_SendEvent);
    Get(m_pX11, "XDisplayWidth", m_DisplayWidth);
    Get(m_pX11, "XDisplayHeight", m_DisplayHeight);
    Get(m_pXtst, "XTestFakeMotionEvent", m_Motion);
    Get(m_pXtst, "XTestFakeButtonEvent", m_Button);
    Get(m_pX11, "XSetErrorHandler", m_SetErrorHandler);
    Get(m_pX11, "XPending", m_Pending);
    Get(m_pX11, "XNextEvent", m_NextEvent);
    // Every call is needed: without one the probe is not ready.
    const bool all = m_OpenDisplay != nullptr && m_CloseDisplay != nullptr && m_RootWindow != nullptr &&
                     m_GetImage != nullptr && m_GetPixel != nullptr && m_DestroyImage != nullptr &&
                     m_Free != nullptr && m_Flush != nullptr && m_QueryTree != nullptr &&
                     m_GetAttributes != nullptr && m_InternAtom != nullptr && m_SendEvent != nullptr &&
                     m_DisplayWidth != nullptr && m_DisplayHeight != nullptr && m_Motion != nullptr &&
                     m_Button != nullptr && m_SetErrorHandler != nullptr;
    if (all) m_pDisplay = m_OpenDisplay(nullptr);
    // Other programs' windows come and go on the same display: a window
    // that went between listing the windows and asking about one is an X
    // error, which by default ends the process. The probe's calls answer
    // their failure instead.
    if (m_pDisplay != nullptr) m_PreviousHandler = m_SetErrorHandler(&IgnoreXError);
    // The pictures' count needs the DAMAGE extension; the rest does without.
    m_pXdamage = m_pDisplay != nullptr ? dlopen("libXdamage.so.1", RTLD_NOW) : nullptr;
    if (m_pXdamage != nullptr) {
      Get(m_pXdamage, "XDamageQueryExtension", m_DamageQuery);
      Get(m_pXdamage, "XDamageCreate", m_DamageCreate);
      Get(m_pXdamage, "XDamageSubtract", m_DamageSubtract);
      Get(m_pXdamage, "XDamageDestroy", m_DamageDestroy);
      int errorBase = 0;
      m_bDamage = m_Pending != nullptr && m_NextEvent != nullptr && m_DamageQuery != nullptr &&
                  m_DamageCreate != nullptr && m_DamageSubtract != nullptr && m_DamageDestroy != nullptr &&
                  m_DamageQuery(m_pDisplay, &m_iDamageEvent, &errorBase) != 0;
    }
  }
  ~CXDisplayProbe() {
    if (m_pDisplay != nullptr) {
      m_CloseDisplay(m_pDisplay);
      m_SetErrorHandler(m_PreviousHandler);
    }
    if (m_pXdamage != nullptr) dlclose(m_pXdamage);
    if (m_pXtst != nullptr) dlclose(m_pXtst);
    if (m_pX11 != nullptr) dlclose(m_pX11);
  }
  CXDisplayProbe(const CXDisplayProbe&) = delete;
  CXDisplayProbe& operator=(const CXDisplayProbe&) = delete;

  bool Ready() const { return m_pDisplay != nullptr; }
  int ScreenWidth() const { return m_DisplayWidth(m_pDisplay, 0); }
  int ScreenHeight() const { return m_DisplayHeight(m_pDisplay, 0); }

  // The screen's colour at (x, y) as 0xRRGGBB; ~0 where it cannot be read.
  unsigned long Pixel(int x, int y) {
    void* image = m_GetImage(m_pDisplay, m_RootWindow(m_pDisplay), x, y, 1, 1, ~0ul, 2);  // ZPixmap
    if (image == nullptr) return ~0ul;
    const unsigned long pixel = m_GetPixel(image, 0, 0) & 0xFFFFFFul;
    m_DestroyImage(image);
    return pixel;
  }
  // Waits up to the seconds for (x, y) to show the colour.
  bool WaitFor(int x, int y, unsigned long colour, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (Pixel(x, y) == colour) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // The top-left corner of the first top-level window of that size; false
  // while there is none.
  bool FindWindow(int width, int height, int& left, int& top) { return FindWindowId(width, height, left, top) != 0; }
  // Whether the display reports what a program draws (CountPictures).
  bool CanCountPictures() const { return m_bDamage; }
  // Waits until the first top-level window of that size has shown `wanted`
  // new pictures, for at most the seconds; the pictures seen. Each time the
  // X server reports that the window's contents were drawn counts one
  // (pictures drawn between two looks count once), so the count is never
  // more than the pictures the program presented. -1 without such a window
  // or without the DAMAGE extension.
  int CountPictures(int width, int height, int wanted, int seconds) {
    int left = 0, top = 0;
    const unsigned long window = m_bDamage ? FindWindowId(width, height, left, top) : 0;
    if (window == 0) return -1;
    const unsigned long damage = m_DamageCreate(m_pDisplay, window, 3);  // XDamageReportNonEmpty
    if (damage == 0) return -1;
    m_Flush(m_pDisplay);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int seen = 0;
    while (seen < wanted && std::chrono::steady_clock::now() < end) {
      while (seen < wanted && m_Pending(m_pDisplay) > 0) {
        alignas(8) long event[24] = {};  // XEvent, which starts with its type
        m_NextEvent(m_pDisplay, event);
        int type = 0;
        std::memcpy(&type, event, sizeof(type));
        if (type != m_iDamageEvent) continue;  // XDamageNotify
        ++seen;
        // Emptied: the next drawing reports again.
        m_DamageSubtract(m_pDisplay, damage, 0, 0);
        m_Flush(m_pDisplay);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    m_DamageDestroy(m_pDisplay, damage);
    m_Flush(m_pDisplay);
    return seen;
  }
  // A left click at (x, y), with pauses for the program to see the pointer
  // arrive, the button go down and come up.
  void Click(int x, int y) {
    m_Motion(m_pDisplay, -1, x, y, 0);
    m_Flush(m_pDisplay);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    m_Button(m_pDisplay, 1, 1, 0);
    m_Flush(m_pDisplay);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    m_Button(m_pDisplay, 1, 0, 0);
    m_Flush(m_pDisplay);
  }
  // Asks every top-level window to close, as a window manager does; the
  // number of windows asked.
  int CloseWindows() {
    const unsigned long protocols = m_InternAtom(m_pDisplay, "WM_PROTOCOLS", 0);
    const unsigned long remove = m_InternAtom(m_pDisplay, "WM_DELETE_WINDOW", 0);
    unsigned long root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (m_QueryTree(m_pDisplay, m_RootWindow(m_pDisplay), &root, &parent, &children, &count) == 0) return 0;
    for (unsigned i = 0; i < count; ++i) {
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

 private:
  // The first top-level window of that size (0 while there is none) and its
  // top-left corner.
  unsigned long FindWindowId(int width, int height, int& left, int& top) {
    unsigned long root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (m_QueryTree(m_pDisplay, m_RootWindow(m_pDisplay), &root, &parent, &children, &count) == 0) return 0;
    unsigned long found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
      // The attributes record starts with x, y, width and height; the
      // rest is room enough for the whole record.
      alignas(8) int attributes[64] = {};
      if (m_GetAttributes(m_pDisplay, children[i], attributes) == 0) continue;
      if (attributes[2] == width && attributes[3] == height) {
        left = attributes[0];
        top = attributes[1];
        found = children[i];
      }
    }
    if (children != nullptr) m_Free(children);
    return found;
  }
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
  using XErrorHandler = int (*)(void*, void*);
  static int IgnoreXError(void*, void*) { return 0; }
  template <class F>
  static void Get(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(library, name));
  }

  void* m_pX11 = nullptr;
  void* m_pXtst = nullptr;
  void* m_pXdamage = nullptr;
  void* m_pDisplay = nullptr;
  XErrorHandler (*m_SetErrorHandler)(XErrorHandler) = nullptr;
  XErrorHandler m_PreviousHandler = nullptr;
  void* (*m_OpenDisplay)(const char*) = nullptr;
  int (*m_CloseDisplay)(void*) = nullptr;
  unsigned long (*m_RootWindow)(void*) = nullptr;
  void* (*m_GetImage)(void*, unsigned long, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
  unsigned long (*m_GetPixel)(void*, int, int) = nullptr;
  int (*m_DestroyImage)(void*) = nullptr;
  int (*m_Free)(void*) = nullptr;
  int (*m_Flush)(void*) = nullptr;
  int (*m_QueryTree)(void*, unsigned long, unsigned long*, unsigned long*, unsigned long**, unsigned*) = nullptr;
  int (*m_GetAttributes)(void*, unsigned long, void*) = nullptr;
  unsigned long (*m_InternAtom)(void*, const char*, int) = nullptr;
  int (*m_SendEvent)(void*, unsigned long, int, long, void*) = nullptr;
  int (*m_DisplayWidth)(void*, int) = nullptr;
  int (*m_DisplayHeight)(void*, int) = nullptr;
  int (*m_Motion)(void*, int, int, int, unsigned long) = nullptr;
  int (*m_Button)(void*, unsigned, int, unsigned long) = nullptr;
  int (*m_Pending)(void*) = nullptr;
  int (*m_NextEvent)(void*, void*) = nullptr;
  int (*m_DamageQuery)(void*, int*, int*) = nullptr;
  unsigned long (*m_DamageCreate)(void*, unsigned long, int) = nullptr;
  void (*m_DamageSubtract)(void*, unsigned long, unsigned long, unsigned long) = nullptr;
  void (*m_DamageDestroy)(void*, unsigned long) = nullptr;
  bool m_bDamage = false;
  int m_iDamageEvent = 0;
};

// A UDP port no socket of this machine holds at the moment (0 when none
// can be had): a game port of its own for a program a test starts.
inline int VornaFreeUdpPort() {
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  if (s < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  socklen_t length = sizeof(address);
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(s);
  return port;
}

// The log of a program started by StartVornaInFolder in work.
inline std::string VornaLogIn(const std::string& work) { return work + "/vorna/Debug.log"; }

// Starts the game built in buildDir on the sample data built there, in a
// process of its own, working in the folder work (its output in stdout.txt and stderr.txt
// there), beside any other copy, on the software renderer and without sound
// (SDL_AUDIODRIVER=dummy unless the environment's pairs say). The child's
// id (0 or less when it could not be made). The environment's pairs are
// set in the child. Without besideOthers it takes part in the single-instance
// lock as a player's start does. The user's state folder is work, so that
// the program's log is VornaLogIn(work). The arguments follow the data
// folder's (and "-mi").

inline pid_t StartVornaInFolder(const std::string& work, const std::string& buildDir,
                                const std::vector<std::pair<std::string, std::string>>& environment = {},
                                bool besideOthers = true, std::vector<std::string> arguments = {}) {
  const pid_t child = fork();
  if (child != 0) return child;
  if (chdir(work.c_str()) != 0) _exit(120);
  const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  unsetenv("VORNA_TEST_CRASH");
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  // Silent unless the test asks for a sound device: SDL's dummy driver
  // gives the game its null device.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("XDG_STATE_HOME", work.c_str(), 1);
  for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
  std::string program = buildDir + "/Vorna", data = buildDir + "/data", mi = "-mi", d = "-data";
  std::vector<char*> argv = {program.data(), d.data(), data.data()};
  if (besideOthers) argv.push_back(mi.data());
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(122);
}
