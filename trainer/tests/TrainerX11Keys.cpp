/*
 * Sends XTest key presses to an X server, each call over its own connection that it closes before
 * returning; built without XTest, both public functions answer false.
 */
#include "trainer/tests/TrainerX11Keys.h"

#if VORNA_TRAINER_TEST_XTEST
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#endif

#include <chrono>
#include <thread>

#if VORNA_TRAINER_TEST_XTEST
namespace {

// Leaves *xtest alone when the display does not open, so callers start it at false. The caller
// closes the display.
Display* Open(const char* name, bool* xtest) {
  Display* display = XOpenDisplay(name);
  if (display == nullptr) return nullptr;
  int event = 0, error = 0, major = 0, minor = 0;
  *xtest = XTestQueryExtension(display, &event, &error, &major, &minor) == True;
  return display;
}

}  // namespace

bool X11KeyPressesAvailable(const char* name) {
  bool xtest = false;
  Display* display = Open(name, &xtest);
  if (display == nullptr) return false;
  XCloseDisplay(display);
  return xtest;
}

bool PressX11Key(const char* name, const char* keySymbol, int milliseconds) {
  bool xtest = false;
  Display* display = Open(name, &xtest);
  if (display == nullptr) return false;
  const KeySym symbol = XStringToKeysym(keySymbol);
  // 0 covers both an unknown symbol name and a symbol that no key on this keyboard carries.
  const KeyCode code = symbol != NoSymbol ? XKeysymToKeycode(display, symbol) : 0;
  const bool ok = xtest && code != 0;
  if (ok) {
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    // Without this the press could wait in Xlib's buffer and arrive together with the release, so
    // the key would never be seen held.
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
  }
  XCloseDisplay(display);
  return ok;
}
#else
bool X11KeyPressesAvailable(const char*) { return false; }
bool PressX11Key(const char*, const char*, int) { return false; }
#endif
