/*
 * Holds one separate X connection and one window in two file-wide variables, so that tests can
 * move the input focus away from the program's own windows and send keys there. Opening connects,
 * checks for XTest, maps the window and takes the focus; the key and focus calls return false
 * while there is no connection. Closing resets both variables, so the client can be opened again.
 */
#include "platform/wx/tests/OutsideX11Client.h"

// (Compiled alone: Xlib's macros would rename words of the other sources.)
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

Display* g_pOutsideDisplay = nullptr;
Window g_OutsideWindow = 0;

}  // namespace

bool XxxOutsideClientOpen() {
  // A second call keeps the open client and does not take the focus back.
  if (g_pOutsideDisplay != nullptr) return true;
  g_pOutsideDisplay = XOpenDisplay(nullptr);
  if (g_pOutsideDisplay == nullptr) return false;
  int event = 0;
  int error = 0;
  int major = 0;
  int minor = 0;
  if (!XTestQueryExtension(g_pOutsideDisplay, &event, &error, &major, &minor)) {
    XxxOutsideClientClose();
    return false;
  }
  const int screen = DefaultScreen(g_pOutsideDisplay);
  g_OutsideWindow = XCreateSimpleWindow(g_pOutsideDisplay, RootWindow(g_pOutsideDisplay, screen), 1100, 900, 60, 40,
                                        0, BlackPixel(g_pOutsideDisplay, screen), WhitePixel(g_pOutsideDisplay, screen));
  // The mask is selected before the mapping: without StructureNotifyMask no MapNotify would arrive
  // and the loop below would wait forever.
  XSelectInput(g_pOutsideDisplay, g_OutsideWindow, StructureNotifyMask | KeyPressMask | KeyReleaseMask);
  XMapRaised(g_pOutsideDisplay, g_OutsideWindow);
  // Waits until it is mapped, then takes the focus.
  for (;;) {
    XEvent next;
    XNextEvent(g_pOutsideDisplay, &next);
    if (next.type == MapNotify) break;
  }
  XSetInputFocus(g_pOutsideDisplay, g_OutsideWindow, RevertToPointerRoot, CurrentTime);
  XSync(g_pOutsideDisplay, False);
  return true;
}

bool XxxOutsideClientKey(const char* keySymbol, bool down) {
  if (g_pOutsideDisplay == nullptr) return false;
  const KeySym symbol = XStringToKeysym(keySymbol);
  // Zero is no valid key code, so it stands for both an unknown name and a symbol without a key.
  // Only the key itself is pressed: Shift for a capital needs its own call.
  const KeyCode code = symbol != NoSymbol ? XKeysymToKeycode(g_pOutsideDisplay, symbol) : 0;
  if (code == 0) return false;
  XTestFakeKeyEvent(g_pOutsideDisplay, code, down ? True : False, CurrentTime);
  XSync(g_pOutsideDisplay, False);
  return true;
}

bool XxxOutsideClientHasFocus() {
  if (g_pOutsideDisplay == nullptr) return false;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(g_pOutsideDisplay, &focus, &revert);
  return focus == g_OutsideWindow;
}

void XxxOutsideClientClose() {
  if (g_pOutsideDisplay == nullptr) return;
  if (g_OutsideWindow != 0) XDestroyWindow(g_pOutsideDisplay, g_OutsideWindow);
  g_OutsideWindow = 0;
  XCloseDisplay(g_pOutsideDisplay);
  g_pOutsideDisplay = nullptr;
}
