/*
 * Turns each user input into the window messages a Windows program expects, and keeps the
 * callbacks and display settings that a presenter registers. XxxDeliverInput counts an input, then
 * hands it by kind to the mouse, key, text or menu path; the mouse and key paths update the
 * held-key state before they pick a window and post to it. Callbacks, work area and surface
 * classes share one process-wide record behind a mutex, and a callback is copied out under that
 * mutex but called after its release. The pump hook and the pump wait share a per-thread flag, so
 * neither runs inside the other.
 */
#include "platform/win32/Win32Presenter.h"

#include <cctype>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32ScrollBar.h"
#include "platform/win32/Win32Timers.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {
namespace presenter {

// Each callback is written and read together with its context under the lock, so that a caller
// never pairs one callback with another's context.
struct SPresenterState {
  std::mutex lock;
  PFNXXXRECORDWATCHER watcher = nullptr;
  void* watcherContext = nullptr;
  PFNXXXPUMPHOOK pump = nullptr;
  void* pumpContext = nullptr;
  PFNXXXPUMPWAIT wait = nullptr;
  void* waitContext = nullptr;
  // While this is false, area is ignored and the whole screen is reported instead.
  bool workArea = false;
  RECT area{};
  std::set<std::string> glClasses;  // lower case
};

std::string Lower(const char* text) {
  std::string lower = text != nullptr ? text : "";
  // The cast to unsigned char is needed because tolower is undefined for the negative values a
  // plain char can hold above 0x7F.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The record is never deleted, so code that still runs during static destruction can use it.
SPresenterState& State() {
  static auto* state = new SPresenterState;  // lives until the process ends
  return *state;
}

// Raised around both the pump hook and the pump wait, on the calling thread only.
thread_local bool t_bPumping = false;

// The pump hook or wait and its context, read under the lock; false when
// there is none or the thread is inside one already.
template <typename Hook>
bool TakeHook(Hook SPresenterState::*member, void* SPresenterState::*contextMember, Hook* hook, void** context) {
  {
    SPresenterState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    *hook = state.*member;
    *context = state.*contextMember;
  }
  // The flag belongs to the thread and needs no lock. The outputs are filled even when the answer
  // is false, so callers must go by the result.
  return *hook != nullptr && !t_bPumping;
}

// The last press, for double clicks.
struct SLastPress {
  // The null window and button -1 match no real press, so a fresh or cleared record cannot make a
  // double click.
  HWND window = nullptr;
  int button = -1;
  DWORD time = 0;
  POINT point{};
  bool nonClient = false;
};
thread_local SLastPress t_LastPress;

// Any number other than right or middle counts as the left button, which agrees with the fallback
// in DeliverMouse.
UINT ButtonKey(int button) { return button == XXX_INPUT_RIGHT ? VK_RBUTTON : button == XXX_INPUT_MIDDLE ? VK_MBUTTON : VK_LBUTTON; }

// The MK_ flags of the buttons and keys held.
WPARAM MouseKeys() {
  // Read after DeliverMouse has updated the key state: a press includes its own button here, a
  // release no longer does.
  WPARAM keys = 0;
  if (XxxIsKeyDown(VK_LBUTTON)) keys |= MK_LBUTTON;
  if (XxxIsKeyDown(VK_RBUTTON)) keys |= MK_RBUTTON;
  if (XxxIsKeyDown(VK_MBUTTON)) keys |= MK_MBUTTON;
  if (XxxIsKeyDown(VK_SHIFT)) keys |= MK_SHIFT;
  if (XxxIsKeyDown(VK_CONTROL)) keys |= MK_CONTROL;
  return keys;
}

// Sets each key up as well as down, so modifiers of 0x3 hold Shift and Ctrl and also let go of an
// Alt held before.
void HoldModifiers(UINT modifiers) {
  XxxSetKeyDown(VK_SHIFT, (modifiers & XXX_INPUT_SHIFT) != 0);
  XxxSetKeyDown(VK_CONTROL, (modifiers & XXX_INPUT_CONTROL) != 0);
  XxxSetKeyDown(VK_MENU, (modifiers & XXX_INPUT_ALT) != 0);
}

// Keeps the low 16 bits of each coordinate, so negative ones survive: -5 travels as 0xFFFB and
// reads back as -5 when taken as a signed 16-bit value.
LPARAM PointParam(LONG x, LONG y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

// Whether the window and every window above it are enabled.
bool Reachable(HWND window) {
  // The walk goes up only from windows with WS_CHILD. GetParent can give the owner of a top-level
  // window, and a disabled owner must not block the dialog it owns.
  for (HWND at = window; at != nullptr; at = (GetWindowLongA(at, GWL_STYLE) & static_cast<LONG>(WS_CHILD)) != 0 ? GetParent(at) : nullptr) {
    if (!IsWindowEnabled(at)) return false;
  }
  return true;
}

// The window under the point that takes the pointer, and its hit code.
HWND Target(POINT point, LRESULT* hit) {
  HWND skip[16];
  int skipped = 0;
  for (;;) {
    HWND window = XxxWindowFromPointSkipping(point, skip, skipped);
    if (window == nullptr) return nullptr;
    *hit = SendMessageA(window, WM_NCHITTEST, 0, PointParam(point.x, point.y));
    // A transparent window joins the skip list and the search runs again for what lies beneath.
    // With 16 skipped, the next window is returned whatever it answers, which bounds both the loop
    // and the array.
    if (*hit != HTTRANSPARENT || skipped == 16) return window;
    skip[skipped++] = window;
  }
}

bool DeliverMouse(const SXxxInput& input) {
  XxxSetHeadlessCursorPos(input.screen.x, input.screen.y);
  POINT point{};
  GetCursorPos(&point);  // clipped
  HoldModifiers(input.modifiers);
  const bool press = input.kind == EXxxInputKind::ButtonDown;
  const bool release = input.kind == EXxxInputKind::ButtonUp;
  // The button state changes before any message is built, because MouseKeys reads it for wParam.
  if (press) XxxSetKeyDown(ButtonKey(input.button), true);
  if (release) XxxSetKeyDown(ButtonKey(input.button), false);

  if (input.kind == EXxxInputKind::Wheel) {
    // The wheel is settled before the capture is looked at, so a capture does not redirect it. The
    // hit test runs only when nothing has the focus.
    HWND target = GetFocus();
    LRESULT hit = HTCLIENT;
    if (target == nullptr) target = Target(point, &hit);
    if (target == nullptr || !Reachable(target)) return false;
    // The turn sits in the high word as a signed 16-bit value: -120 is carried as 0xFF88.
    const WPARAM wParam = MAKEWPARAM(static_cast<WORD>(MouseKeys()), static_cast<WORD>(input.wheel));
    return XxxPostInputMessage(target, WM_MOUSEWHEEL, wParam, PointParam(point.x, point.y), point) != FALSE;
  }

  HWND capture = GetCapture();
  // A press on a window's own scroll bar takes the moves and the release.
  if (capture != nullptr && XxxOwnScrollBarTracks(capture) && !press) {
    // Moves and the left release drive the scroll bar. A right or middle release is swallowed, yet
    // still reported as taken.
    if (input.kind == EXxxInputKind::MouseMove || (release && input.button == XXX_INPUT_LEFT)) {
      XxxTrackOwnScrollBar(capture, point, release);
    }
    return true;
  }
  HWND window = nullptr;
  LRESULT hit = HTCLIENT;
  // A capture skips the hit test and leaves hit at HTCLIENT, so its holder gets client messages
  // even for points outside it. The enabled test, WM_SETCURSOR and activation are skipped as well.
  if (capture != nullptr) {
    window = capture;
  } else {
    window = Target(point, &hit);
  }
  // Comes before the null test so that a pointer over no window is noted too.
  XxxNoteCursorOver(window, hit);
  if (window == nullptr) return false;
  if (capture == nullptr && !Reachable(window)) return false;

  UINT base = WM_MOUSEMOVE;
  if (press || release) {
    const UINT downs[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    // Each button's up message is its down message plus one: a right release is 0x204 + 1 = 0x205,
    // WM_RBUTTONUP.
    base = downs[input.button < 0 || input.button > 2 ? 0 : input.button] + (release ? 1 : 0);
  }
  if (capture == nullptr) {
    SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                 MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(base)));
  }
  if (press && capture == nullptr) {
    HWND root = GetAncestor(window, GA_ROOT);
    if (root != nullptr && root != GetActiveWindow()) {
      const LRESULT answer = SendMessageA(window, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(root),
                                          MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(base)));
      if (answer != MA_NOACTIVATE && answer != MA_NOACTIVATEANDEAT) SetActiveWindow(root);
      // An eaten press activates or not as answered, but is not posted. It also returns before
      // t_LastPress is written, so it cannot be the first half of a double click.
      if (answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT) return true;
      // The handlers run by the activation may have destroyed the window.
      if (!IsWindow(window)) return true;
    }
  }
  const bool client = hit == HTCLIENT;
  UINT message = base;
  if (press) {
    const DWORD now = XxxHeadlessTime();
    const SLastPress& last = t_LastPress;
    // Unsigned subtraction holds across a wrap of the clock: from 0xFFFFFFF0 to 0x10 is 32 ms. The
    // distance is inclusive on each axis, so a press at x 100 pairs with one at 102 but not at
    // 103.
    const bool again = last.window == window && last.button == input.button && last.nonClient == !client &&
                       now - last.time <= GetDoubleClickTime() && std::abs(point.x - last.point.x) <= 2 &&
                       std::abs(point.y - last.point.y) <= 2;
    // Outside the client area a double click needs no CS_DBLCLKS.
    const bool takes = !client || (XxxWindowClassStyle(window) & CS_DBLCLKS) != 0;
    if (again && takes) {
      message = base + 2;  // the double-click message follows the button's up
      // Cleared so that a third quick press starts a new pair instead of making a second double
      // click.
      t_LastPress = SLastPress{};
    } else {
      t_LastPress = SLastPress{window, input.button, now, point, !client};
    }
  }
  if (client) {
    POINT local = point;
    ScreenToClient(window, &local);
    return XxxPostInputMessage(window, message, MouseKeys(), PointParam(local.x, local.y), point) != FALSE;
  }
  // WM_MOUSEMOVE 0x200 -> WM_NCMOUSEMOVE 0xA0, the buttons likewise.
  const UINT nonClient = message - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
  // The non-client form carries the hit code where the client form has the held keys, and the
  // point stays in screen coordinates.
  return XxxPostInputMessage(window, nonClient, static_cast<WPARAM>(hit), PointParam(point.x, point.y), point) != FALSE;
}

// Used only when the input brings no scan code, since the code's high byte otherwise tells.
bool ExtendedKey(UINT key) {
  switch (key) {
    case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME: case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN:
    case VK_INSERT: case VK_DELETE: case VK_RCONTROL: case VK_RMENU: case VK_DIVIDE: case VK_LWIN: case VK_RWIN:
    case VK_APPS:
      return true;
    default: return false;
  }
}

// The left- or right-hand key of Shift, Ctrl and Alt from the scan code
// (right Shift 0x36, right Ctrl and Alt extended); 0 for other keys.
UINT SideKey(UINT key, UINT scan) {
  // Shift is told apart by the code itself, Ctrl and Alt by the high byte: VK_CONTROL with 0xE01D
  // is VK_RCONTROL, with 0x1D VK_LCONTROL.
  const bool right = key == VK_SHIFT ? (scan & 0xFF) == 0x36 : (scan & 0xFF00) != 0;
  if (key == VK_SHIFT) return right ? VK_RSHIFT : VK_LSHIFT;
  if (key == VK_CONTROL) return right ? VK_RCONTROL : VK_LCONTROL;
  if (key == VK_MENU) return right ? VK_RMENU : VK_LMENU;
  return 0;
}

bool DeliverKey(const SXxxInput& input) {
  const bool down = input.kind == EXxxInputKind::KeyDown;
  // Must be read before the state is changed, because bit 30 of lParam reports whether the key was
  // already down.
  const bool wasDown = XxxIsKeyDown(input.key);
  XxxSetKeyDown(input.key, down);
  if (input.scan != 0) {
    // Which of the two keys of a pair it was.
    const UINT side = SideKey(input.key, input.scan);
    if (side != 0) XxxSetKeyDown(side, down);
  }
  // The key state has changed by now, even if no window is found and the answer is false.
  HWND target = GetFocus();
  if (target == nullptr) target = GetActiveWindow();
  if (target == nullptr) return false;
  const UINT scan = input.scan != 0 ? (input.scan & 0xFF) : (MapVirtualKeyA(input.key, MAPVK_VK_TO_VSC) & 0xFF);
  const bool extended = input.scan != 0 ? (input.scan & 0xFF00) != 0 : ExtendedKey(input.key);
  const bool alt = XxxIsKeyDown(VK_MENU);
  const bool control = XxxIsKeyDown(VK_CONTROL);
  // Repeat count 1 in the low word, scan code from bit 16. Without Alt, a first press of scan code
  // 0x1E gives 0x001E0001 and its release 0xC01E0001.
  DWORD data = 1 | (scan << 16);
  if (extended) data |= 1u << 24;
  if (alt) data |= 1u << 29;
  if (down ? wasDown : true) data |= 1u << 30;
  if (!down) data |= 1u << 31;
  // Alt with Ctrl is left out because together they act as AltGr. VK_MENU is tested by itself
  // since, on its own release, the Alt state read above is already up.
  const bool system = (alt && !control) || input.key == VK_F10 || input.key == VK_MENU;
  const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  POINT cursor{};
  GetCursorPos(&cursor);
  // Going through LONG extends bit 31 as the sign where LPARAM is wider, so a release has a
  // negative lParam.
  const LPARAM lParam = static_cast<LPARAM>(static_cast<LONG>(data));
  if (!XxxPostInputMessage(target, message, input.key, lParam, cursor)) return false;
  // Only these four keys type by themselves; other characters come as Text input. Sending one of
  // the four as Text too would type it twice.
  if (down && !alt) {
    char typed = 0;
    if (input.key == VK_BACK) typed = 8;
    if (input.key == VK_TAB) typed = 9;
    if (input.key == VK_RETURN) typed = 13;
    if (input.key == VK_ESCAPE) typed = 27;
    if (typed != 0) XxxPostInputMessage(target, WM_CHAR, static_cast<WPARAM>(typed), lParam, cursor);
  }
  return true;
}

bool DeliverText(const SXxxInput& input) {
  HWND target = GetFocus();
  if (target == nullptr) target = GetActiveWindow();
  // Null text is refused, while an empty string with a window to take it succeeds and posts
  // nothing.
  if (target == nullptr || input.text == nullptr) return false;
  POINT cursor{};
  GetCursorPos(&cursor);
  // Typed with Alt (and not Ctrl, which with Alt types as AltGr): the
  // system's character.
  const bool system = (input.modifiers & XXX_INPUT_ALT) != 0 && (input.modifiers & XXX_INPUT_CONTROL) == 0;
  for (const char* at = input.text; *at != '\0'; ++at) {
    // Keeps characters above 0x7F positive in wParam: 0xE9 goes out as 233.
    const auto byte = static_cast<unsigned char>(*at);
    // This is the virtual key, from the low byte of VkKeyScanA; the next line maps it to the scan
    // code.
    const UINT scan = static_cast<UINT>(VkKeyScanA(*at)) & 0xFF;
    DWORD data = 1 | ((MapVirtualKeyA(scan, MAPVK_VK_TO_VSC) & 0xFF) << 16);
    if (system) data |= 1u << 29;
    const auto lParam = static_cast<LPARAM>(static_cast<LONG>(data));
    // A failure stops the text midway, and the characters already posted stay in the queue.
    if (!XxxPostInputMessage(target, system ? WM_SYSCHAR : WM_CHAR, byte, lParam, cursor)) return false;
  }
  return true;
}

}  // namespace presenter
}  // namespace

void XxxSetRecordWatcher(PFNXXXRECORDWATCHER watcher, void* context) {
  presenter::SPresenterState& state = presenter::State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.watcher = watcher;
  state.watcherContext = context;
}

void XxxNotifyRecordChange(HWND window, EXxxRecordChange change) {
  PFNXXXRECORDWATCHER watcher = nullptr;
  void* context = nullptr;
  {
    presenter::SPresenterState& state = presenter::State();
    std::lock_guard<std::mutex> guard(state.lock);
    watcher = state.watcher;
    context = state.watcherContext;
  }
  // Called with the lock released, so the watcher may itself call functions here that take the
  // same non-recursive mutex.
  if (watcher != nullptr) watcher(context, window, change);
}

void XxxSetPumpHook(PFNXXXPUMPHOOK hook, void* context) {
  presenter::SPresenterState& state = presenter::State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.pump = hook;
  state.pumpContext = context;
}

bool XxxRunPumpHook() {
  PFNXXXPUMPHOOK hook = nullptr;
  void* context = nullptr;
  using presenter::SPresenterState;
  if (!presenter::TakeHook(&SPresenterState::pump, &SPresenterState::pumpContext, &hook, &context)) {
    return false;
  }
  // Stays raised for the whole call, so a message loop run by the hook gets false from
  // XxxRunPumpHook and XxxRunPumpWait instead of entering either again.
  presenter::t_bPumping = true;
  hook(context);
  presenter::t_bPumping = false;
  return true;
}

// Tells whether a hook is registered, and so stays true while it runs, when XxxRunPumpHook answers
// false.
bool XxxPumpHookIsSet() {
  presenter::SPresenterState& state = presenter::State();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.pump != nullptr;
}

// Also true inside the pump wait, which raises the same flag.
bool XxxPumpHookRunning() { return presenter::t_bPumping; }

void XxxSetPumpWait(PFNXXXPUMPWAIT wait, void* context) {
  presenter::SPresenterState& state = presenter::State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.wait = wait;
  state.waitContext = context;
}

bool XxxRunPumpWait(DWORD milliseconds) {
  PFNXXXPUMPWAIT wait = nullptr;
  void* context = nullptr;
  using presenter::SPresenterState;
  // False means that no waiting took place, so the caller has to wait in its own way.
  if (!presenter::TakeHook(&SPresenterState::wait, &SPresenterState::waitContext, &wait, &context)) {
    return false;
  }
  presenter::t_bPumping = true;
  wait(context, milliseconds);
  presenter::t_bPumping = false;
  return true;
}

void XxxMarkGlSurfaceClass(const char* className, bool surface) {
  if (className == nullptr || className[0] == '\0') return;
  presenter::SPresenterState& state = presenter::State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (surface) {
    state.glClasses.insert(presenter::Lower(className));
  } else {
    state.glClasses.erase(presenter::Lower(className));
  }
}

bool XxxIsGlSurfaceWindow(HWND window) {
  char name[256] = "";
  // The class name is fetched before the lock is taken, so no window call is made while holding
  // it.
  if (window == nullptr || GetClassNameA(window, name, sizeof name) <= 0) return false;
  presenter::SPresenterState& state = presenter::State();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.glClasses.count(presenter::Lower(name)) != 0;
}

void XxxSetDisplayWorkArea(const RECT* area) {
  presenter::SPresenterState& state = presenter::State();
  std::lock_guard<std::mutex> guard(state.lock);
  // Null only clears the flag; the old rectangle stays behind unread.
  state.workArea = area != nullptr;
  if (area != nullptr) state.area = *area;
}

void XxxGetDisplayWorkArea(RECT* area) {
  const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  presenter::SPresenterState& state = presenter::State();
  std::lock_guard<std::mutex> guard(state.lock);
  *area = state.workArea ? state.area : screen;
}

namespace {
namespace presenter {

struct SDeliveredInputs {
  std::mutex lock;
  // Indexed by the kind's value, so MenuCommand must remain the last enumerator. The range checks
  // in NoteDeliveredInput and XxxLastDeliveredInput rest on the same assumption.
  SXxxDeliveredInput kinds[static_cast<int>(EXxxInputKind::MenuCommand) + 1];
};

SDeliveredInputs& DeliveredInputs() {
  static auto* inputs = new SDeliveredInputs;  // lives until the process ends
  return *inputs;
}

void NoteDeliveredInput(const SXxxInput& input) {
  const int kind = static_cast<int>(input.kind);
  SDeliveredInputs& inputs = DeliveredInputs();
  if (kind < 0 || kind > static_cast<int>(EXxxInputKind::MenuCommand)) return;
  std::lock_guard<std::mutex> guard(inputs.lock);
  ++inputs.kinds[kind].count;
  // The point is stored as given, before DeliverMouse has it clipped.
  inputs.kinds[kind].screen = input.screen;
}

}  // namespace presenter
}  // namespace

SXxxDeliveredInput XxxLastDeliveredInput(EXxxInputKind kind) {
  const int index = static_cast<int>(kind);
  if (index < 0 || index > static_cast<int>(EXxxInputKind::MenuCommand)) return {};
  presenter::SDeliveredInputs& inputs = presenter::DeliveredInputs();
  std::lock_guard<std::mutex> guard(inputs.lock);
  // Copied under the lock, so the count and the point belong to the same input.
  return inputs.kinds[index];
}

bool XxxDeliverInput(const SXxxInput& input) {
  // Counted before delivery: a higher count shows that the input arrived, not that its messages
  // are posted or that a window took it.
  presenter::NoteDeliveredInput(input);
  switch (input.kind) {
    case EXxxInputKind::MouseMove:
    case EXxxInputKind::ButtonDown:
    case EXxxInputKind::ButtonUp:
    case EXxxInputKind::Wheel:
      return presenter::DeliverMouse(input);
    case EXxxInputKind::KeyDown:
    case EXxxInputKind::KeyUp:
      return presenter::DeliverKey(input);
    case EXxxInputKind::Text: return presenter::DeliverText(input);
    // For this kind, key holds the command rather than a virtual key.
    case EXxxInputKind::MenuCommand: return XxxChooseMenuBarCommand(input.window, input.key);
  }
  return false;
}

bool XxxDeliverSizing(HWND window, WPARAM edge, RECT* proposed) {
  if (proposed == nullptr || IsWindow(window) == FALSE || GetParent(window) != nullptr || edge < WMSZ_LEFT ||
      edge > WMSZ_BOTTOMRIGHT) {
    return false;
  }
  SendMessageA(window, WM_ENTERSIZEMOVE, 0, 0);
  // The handler works on a copy, so the caller's rectangle stays untouched if the window does not
  // survive WM_SIZING.
  RECT rect = *proposed;
  SendMessageA(window, WM_SIZING, edge, reinterpret_cast<LPARAM>(&rect));
  // The handler may have destroyed the window; nothing more is sent then.
  if (IsWindow(window) == FALSE) return false;
  SetWindowPos(window, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  // Read back rather than copied from rect, because the window can still alter its size while
  // being placed.
  GetWindowRect(window, proposed);
  SendMessageA(window, WM_EXITSIZEMOVE, 0, 0);
  return true;
}
