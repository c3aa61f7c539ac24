/*
 * Tells whether a virtual key is down by reading the X server's key map. SymbolsOf turns the key
 * into one or two key symbols, XxxWxX11KeyCodes asks the display which key codes carry them, and
 * KeyState tests those codes' bits, or asks the records when there are none. XxxWxUseX11KeyState
 * sets the display pointer they share and installs or removes KeyState as the source.
 */
#include "platform/wx/WxKeyState.h"

// (Compiled alone: Xlib's macros would rename words of the other sources.)
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"

namespace {
namespace x11keys {

// Borrowed, not closed here: null must be passed in before the toolkit closes its connection, or a
// later poll would use a dead display.
Display* g_pDisplay = nullptr;

// The key symbols of a virtual key (the two keys of a pair, or one).
int SymbolsOf(int vk, KeySym symbols[2]) {
  const auto key = static_cast<UINT>(vk);
  if (key >= 'A' && key <= 'Z') {
    symbols[0] = XK_a + (key - 'A');
    return 1;
  }
  if (key >= '0' && key <= '9') {
    symbols[0] = XK_0 + (key - '0');
    return 1;
  }
  // The virtual keys and the symbols both run without gaps, so the offset carries over: VK_F5 is 4
  // past VK_F1 and gives XK_F1 + 4, which is XK_F5.
  if (key >= VK_F1 && key < VK_F1 + 24) {
    symbols[0] = XK_F1 + (key - VK_F1);
    return 1;
  }
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) {
    symbols[0] = XK_KP_0 + (key - VK_NUMPAD0);
    return 1;
  }
  struct SRow {
    UINT vk;
    KeySym first;
    KeySym second;
  };
  static const SRow kRows[] = {
      {VK_BACK, XK_BackSpace, 0},     {VK_TAB, XK_Tab, 0},           {VK_RETURN, XK_Return, XK_KP_Enter},
      {VK_SHIFT, XK_Shift_L, XK_Shift_R}, {VK_CONTROL, XK_Control_L, XK_Control_R},
      {VK_MENU, XK_Alt_L, XK_Alt_R},  {VK_LSHIFT, XK_Shift_L, 0},    {VK_RSHIFT, XK_Shift_R, 0},
      {VK_LCONTROL, XK_Control_L, 0}, {VK_RCONTROL, XK_Control_R, 0}, {VK_LMENU, XK_Alt_L, 0},
      {VK_RMENU, XK_Alt_R, 0},        {VK_PAUSE, XK_Pause, 0},       {VK_CAPITAL, XK_Caps_Lock, 0},
      {VK_ESCAPE, XK_Escape, 0},      {VK_SPACE, XK_space, 0},       {VK_PRIOR, XK_Prior, 0},
      {VK_NEXT, XK_Next, 0},          {VK_END, XK_End, 0},           {VK_HOME, XK_Home, 0},
      {VK_LEFT, XK_Left, 0},          {VK_UP, XK_Up, 0},             {VK_RIGHT, XK_Right, 0},
      {VK_DOWN, XK_Down, 0},          {VK_SNAPSHOT, XK_Print, 0},    {VK_INSERT, XK_Insert, 0},
      {VK_DELETE, XK_Delete, 0},      {VK_LWIN, XK_Super_L, 0},      {VK_RWIN, XK_Super_R, 0},
      {VK_APPS, XK_Menu, 0},          {VK_MULTIPLY, XK_KP_Multiply, 0}, {VK_ADD, XK_KP_Add, 0},
      {VK_SUBTRACT, XK_KP_Subtract, 0}, {VK_DECIMAL, XK_KP_Decimal, 0}, {VK_DIVIDE, XK_KP_Divide, 0},
      {VK_NUMLOCK, XK_Num_Lock, 0},   {0x91, XK_Scroll_Lock, 0},     {0xBA, XK_semicolon, 0},
      {0xBB, XK_equal, 0},            {0xBC, XK_comma, 0},           {0xBD, XK_minus, 0},
      {0xBE, XK_period, 0},           {0xBF, XK_slash, 0},           {0xC0, XK_grave, 0},
      {0xDB, XK_bracketleft, 0},      {0xDC, XK_backslash, 0},       {0xDD, XK_bracketright, 0},
      {0xDE, XK_apostrophe, 0},
  };
  for (const SRow& row : kRows) {
    if (row.vk != key) continue;
    symbols[0] = row.first;
    // Written even when it is 0, so the caller's array needs both places; the count tells whether
    // it is a symbol.
    symbols[1] = row.second;
    return row.second != 0 ? 2 : 1;
  }
  return 0;
}

SHORT KeyState(void*, int virtualKey) {
  unsigned codes[2] = {};
  const int count = XxxWxX11KeyCodes(virtualKey, codes);
  if (count == 0) {
    // (The mouse buttons and keys the server has no key for: the records'.)
    return XxxIsKeyDown(static_cast<UINT>(virtualKey)) ? static_cast<SHORT>(-0x8000) : 0;
  }
  char map[32] = {};
  XQueryKeymap(g_pDisplay, map);
  for (int i = 0; i < count; ++i) {
    // One bit per key code, 256 in 32 bytes: code 38 is byte 4, bit 6 (mask 0x40). Either key of a
    // pair is enough, and only the top bit of the SHORT is set.
    if ((map[codes[i] / 8] & (1 << (codes[i] % 8))) != 0) return static_cast<SHORT>(-0x8000);
  }
  return 0;
}

}  // namespace x11keys
}  // namespace

void XxxWxUseX11KeyState(void* display) {
  x11keys::g_pDisplay = static_cast<Display*>(display);
  XxxSetAsyncKeyStateSource(display != nullptr ? x11keys::KeyState : nullptr, nullptr);
}

int XxxWxX11KeyCodes(int virtualKey, unsigned codes[2]) {
  if (x11keys::g_pDisplay == nullptr) return 0;
  KeySym symbols[2] = {0, 0};
  const int count = x11keys::SymbolsOf(virtualKey, symbols);
  int found = 0;
  for (int i = 0; i < count; ++i) {
    const KeyCode code = XKeysymToKeycode(x11keys::g_pDisplay, symbols[i]);
    // A symbol on no key gives 0 and leaves no gap: if only the second of a pair is mapped, its
    // code lands in codes[0].
    if (code != 0) codes[found++] = code;
  }
  return found;
}
