/*
 * Turns test calls into SXxxInput records, hands them to XxxDeliverInput and then lets the calling
 * thread's queue run dry, so a test sees the effects of an action when its call returns. Mouse
 * calls give client coordinates, which become screen coordinates before delivery; keys and text
 * name no window. The result tells whether the input was delivered, not what the dispatched
 * messages did.
 */
#include "platform/win32/Win32TestInput.h"

#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Windows.h"

namespace {
namespace testinput {

// Pumps unless a loop of its own will take the messages.
bool Pump(bool delivered) {
  // The argument is evaluated before this body runs, so the input is already delivered here. A
  // failed delivery pumps as well.
  if (!XxxPumpHookRunning() && XxxRunningModalDialog() == nullptr) XxxTestPumpMessages();
  return delivered;
}

POINT OnScreen(HWND window, int x, int y) {
  POINT point{x, y};
  ClientToScreen(window, &point);
  return point;
}

bool Mouse(EXxxInputKind kind, HWND window, int x, int y, UINT modifiers, int button, int wheel = 0) {
  if (!IsWindow(window)) return false;
  SXxxInput input;
  input.kind = kind;
  input.screen = OnScreen(window, x, y);
  input.button = button;
  input.modifiers = modifiers;
  input.wheel = wheel;
  return XxxDeliverInput(input);
}

bool Key(EXxxInputKind kind, UINT key) {
  SXxxInput input;
  input.kind = kind;
  input.key = key;
  return XxxDeliverInput(input);
}

}  // namespace testinput
}  // namespace

bool XxxTestMouseDown(HWND window, int x, int y, UINT modifiers, int button) {
  return testinput::Pump(testinput::Mouse(EXxxInputKind::ButtonDown, window, x, y, modifiers, button));
}

bool XxxTestMouseUp(HWND window, int x, int y, UINT modifiers, int button) {
  return testinput::Pump(testinput::Mouse(EXxxInputKind::ButtonUp, window, x, y, modifiers, button));
}

bool XxxTestMouseMove(HWND window, int x, int y, UINT modifiers) {
  return testinput::Pump(testinput::Mouse(EXxxInputKind::MouseMove, window, x, y, modifiers, XXX_INPUT_LEFT));
}

bool XxxTestWheel(HWND window, int x, int y, int delta, UINT modifiers) {
  return testinput::Pump(testinput::Mouse(EXxxInputKind::Wheel, window, x, y, modifiers, XXX_INPUT_LEFT, delta));
}

bool XxxTestClick(HWND window, int x, int y, UINT modifiers, int button) {
  // The release goes where the press went (the window may have moved away
  // or taken the capture).
  POINT screen{x, y};
  // Worked out before the press: with the client area at (100, 50), a click at (10, 5) releases at
  // (110, 55) even if the press moves the window.
  ClientToScreen(window, &screen);
  const bool down = testinput::Mouse(EXxxInputKind::ButtonDown, window, x, y, modifiers, button);
  SXxxInput up;
  up.kind = EXxxInputKind::ButtonUp;
  up.screen = screen;
  up.button = button;
  up.modifiers = modifiers;
  const bool released = XxxDeliverInput(up);
  // Nothing is pumped between press and release, so messages the press posted wait until both are
  // delivered. The release is sent even when the press failed.
  return testinput::Pump(down && released);
}

bool XxxTestDoubleClick(HWND window, int x, int y, UINT modifiers) {
  const bool first = XxxTestClick(window, x, y, modifiers);
  // The second click stands left of && so that a failed first one cannot skip it. Its screen point
  // is worked out anew.
  return XxxTestClick(window, x, y, modifiers) && first;
}

bool XxxTestKeyDown(UINT virtualKey) { return testinput::Pump(testinput::Key(EXxxInputKind::KeyDown, virtualKey)); }

bool XxxTestKeyUp(UINT virtualKey) { return testinput::Pump(testinput::Key(EXxxInputKind::KeyUp, virtualKey)); }

bool XxxTestKey(UINT virtualKey, UINT modifiers) {
  // Each key is taken before the next one changes the keys held, so that a
  // window reading GetKeyState sees the modifiers around the key.
  const UINT held[3][2] = {{XXX_INPUT_SHIFT, VK_SHIFT}, {XXX_INPUT_CONTROL, VK_CONTROL}, {XXX_INPUT_ALT, VK_MENU}};
  for (const auto& each : held) {
    if ((modifiers & each[0]) != 0) testinput::Pump(testinput::Key(EXxxInputKind::KeyDown, each[1]));
  }
  bool delivered = testinput::Pump(testinput::Key(EXxxInputKind::KeyDown, virtualKey));
  // The release comes first in the expression, so a refused press cannot leave the key held.
  delivered = testinput::Pump(testinput::Key(EXxxInputKind::KeyUp, virtualKey)) && delivered;
  for (const auto& each : held) {
    if ((modifiers & each[0]) != 0) testinput::Pump(testinput::Key(EXxxInputKind::KeyUp, each[1]));
  }
  return delivered;
}

bool XxxTestType(const char* text) {
  SXxxInput input;
  input.kind = EXxxInputKind::Text;
  input.text = text;
  return testinput::Pump(XxxDeliverInput(input));
}

bool XxxTestChooseMenu(HWND window, UINT command) {
  SXxxInput input;
  input.kind = EXxxInputKind::MenuCommand;
  input.window = window;
  input.key = command;
  return testinput::Pump(XxxDeliverInput(input));
}

void XxxTestPumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // PM_REMOVE has taken the quit message, so it is posted again for the program's own loop;
      // without the return this loop would fetch it again.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    HWND root = msg.hwnd != nullptr ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    // A message the dialog has handled must not be dispatched a second time.
    if (root != nullptr && XxxIsDialogWindow(root) && IsDialogMessageA(root, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}
