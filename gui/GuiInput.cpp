/*
 * Turns Win32 window messages into GUI key and mouse events and hands them to the object that
 * should get them. GuiHandleWindowMessage builds the events from the message and the last known
 * state, sends the key part through GuiDispatchKeyEvent first, then routes the mouse part to the
 * popup, the capture or the object hit, in that order of preference. Focus, capture, held keys and
 * the last mouse event live in the shared GuiInteraction state. Handlers may change that state
 * during an event, so it is read again after calls to them. The last part finds display names for
 * keys.
 */
#include "gui/GuiInput.h"

#include <cstdlib>
#include <cstring>

#include "core/containers/XxxCharConversion.h"
#include "gui/Gui.h"
#include "gui/GuiCursor.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiObject.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Time.h"
#include "platform/win32/Win32Unicode.h"
#include "platform/win32/Win32Windows.h"

// Made on first use and not deleted, so code that runs during static destruction can still reach
// the list.
CGuiKeyHookList& GuiGetKeyHooks() {
  static auto* list = new CGuiKeyHookList;  // lives until the process ends
  return *list;
}

CGuiDesktopChangedList& GuiGetDesktopChangedHooks() {
  static auto* list = new CGuiDesktopChangedList;
  return *list;
}

CGuiToolTipHookList& GuiGetToolTipHooks() {
  static auto* list = new CGuiToolTipHookList;
  return *list;
}

namespace {

// The Num Lock keypad: key code, character (and virtual key but for '.').
struct SKeypadDigit {
  WORD key;
  char character;
};
constexpr SKeypadDigit kKeypadDigits[] = {
    {0x47, '7'}, {0x48, '8'}, {0x49, '9'}, {0x4B, '4'}, {0x4C, '5'}, {0x4D, '6'},
    {0x4F, '1'}, {0x50, '2'}, {0x51, '3'}, {0x52, '0'}, {0x53, '.'},
};
// The digits '0' to '9' equal their virtual keys, but '.' is 0x2E, which as a virtual key means
// Delete. The point therefore needs a code of its own.
constexpr DWORD kVkDecimalPoint = 0xBE;

// Bits 16 to 23 of lParam hold the scan code and bit 24 the extended flag, so left Ctrl gives 0x1D
// and right Ctrl 0x11D.
WORD KeyCodeOf(LPARAM lParam) { return static_cast<WORD>((static_cast<DWORD>(lParam) >> 16) & 0x1FFu); }
bool Bit(LPARAM lParam, int bit) { return ((static_cast<DWORD>(lParam) >> bit) & 1u) != 0; }

// The virtual key of a key message: the layout's, or wParam.
DWORD VirtualKeyOf(WPARAM wParam, LPARAM lParam) {
  // The scan code tells left Shift (0x2A) from right Shift (0x36), where wParam just says
  // VK_SHIFT. wParam steps in when the layout has no mapping.
  const UINT vk = MapVirtualKeyA(KeyCodeOf(lParam) & 0xFFu, MAPVK_VSC_TO_VK_EX);
  return vk != 0 ? vk : static_cast<DWORD>(wParam);
}

// Sets or clears the modifier of a key; the general flag stays set while
// either side is held.
void ApplyModifier(SGuiKeyEvent& key, LPARAM lParam, BYTE on) {
  switch (key.dwVirtualKey) {
    case VK_SHIFT:
    case VK_LSHIFT: key.bLeftShift = on; break;
    case VK_RSHIFT: key.bRightShift = on; break;
    case VK_CONTROL:
    case VK_LCONTROL: key.bLeftCtrl = on; break;
    case VK_RCONTROL: key.bRightCtrl = on; break;
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
      // Both Alt keys share scan code 0x38, so the extended bit and not the virtual key decides
      // the side.
      if (Bit(lParam, 24)) {
        key.bRightAlt = on;
      } else {
        key.bLeftAlt = on;
      }
      break;
    default: return;
  }
  key.bShift = key.bLeftShift | key.bRightShift;
  key.bCtrl = key.bLeftCtrl | key.bRightCtrl;
  key.bAlt = key.bLeftAlt | key.bRightAlt;
}

bool IsWindowClass(const CGuiObject* object) {
  const INT type = object->GetClassType();
  return type == GUI_CLASS_WINDOW || type == GUI_CLASS_CUSTOMWINDOW;
}

// Disabling a parent disables what is inside it, so the whole chain up from the object is tested.
bool DisabledOrUnder(const CGuiObject* object) {
  for (; object != nullptr; object = object->GetParent()) {
    if (object->IsDisabled()) return true;
  }
  return false;
}

// A point of the desktop relative to an object: less its own corner and,
// for every ancestor, the corners of the ancestor and its client area.
SPoint RelativeTo(const CGuiObject* object, SPoint p) {
  p.x = GuiSub(p.x, object->GetObjectRect().left);
  p.y = GuiSub(p.y, object->GetObjectRect().top);
  // Children are placed in their parent's client area, so its corner counts too. With a window at
  // (100,50), its client area at (4,20) and a button at (10,10), the desktop point (120,90)
  // becomes (6,10) in the button.
  for (const CGuiObject* a = object->GetParent(); a != nullptr; a = a->GetParent()) {
    p.x = GuiSub(p.x, GuiAdd(a->GetObjectRect().left, a->GetClientRect().left));
    p.y = GuiSub(p.y, GuiAdd(a->GetObjectRect().top, a->GetClientRect().top));
  }
  return p;
}

// Where a descendant's own space starts in the root's own space.
SPoint OriginIn(const CGuiObject* object, const CGuiObject* root) {
  if (object == root) return SPoint{0, 0};
  const SPoint p = object->LocalToAncestor(SPoint{0, 0}, root);
  return SPoint{GuiAdd(p.x, root->GetClientRect().left), GuiAdd(p.y, root->GetClientRect().top)};
}

// A mouse position of the window in desktop coordinates.
SPoint ScaledPoint(Gui* gui, HWND window, INT x, INT y) {
  CGuiDesktop* desktop = gui->m_pActiveDesktop;
  RECT client{};
  if (gui->m_bScaleMouse && desktop != nullptr && GetClientRect(window, &client)) {
    // 64-bit widths keep the products below from overflowing. A minimized window has a client size
    // of 0, and the test that follows keeps it from being a divisor.
    const long long width = client.right - client.left;
    const long long height = client.bottom - client.top;
    if (width > 0 && height > 0) {
      const SRect& area = desktop->GetClientRect();
      // The desktop's right edge is inclusive, hence the + 1. With a desktop from 0 to 799 and a
      // client area 1600 wide, x 400 becomes 400 * 800 / 1600 = 200.
      x = GuiClampCoord(x * (static_cast<long long>(area.right) - area.left + 1) / width);
      y = GuiClampCoord(y * (static_cast<long long>(area.bottom) - area.top + 1) / height);
    }
  }
  return SPoint{x, y};
}

// Moves the cursor away from the screen's edges while a capture wraps it;
// true when it was moved, with the event's new position.
bool WrapCursor(Gui* gui, HWND window, SGuiMouseEvent& mouse) {
  const INT sw = GetSystemMetrics(SM_CXSCREEN) - 1;
  const INT sh = GetSystemMetrics(SM_CYSCREEN) - 1;
  const bool windowed = gui->m_Settings.bWindowed != 0;
  POINT at{mouse.x, mouse.y};
  // In a window the event's position is relative to the client area, while the edges tested are
  // the screen's, so the real cursor position is used and converted back further down.
  if (windowed) GetCursorPos(&at);
  POINT to = at;
  // The target lies one pixel inside the far edge, so the new position does not itself count as an
  // edge. On a screen 1920 wide sw is 1919: x 0 goes to 1918, and 1919 goes to 1.
  if (mouse.nDx != 0 && at.x <= 0) to.x = sw - 1;
  if (mouse.nDx != 0 && at.x >= sw) to.x = 1;
  if (mouse.nDy != 0 && at.y <= 0) to.y = sh - 1;
  if (mouse.nDy != 0 && at.y >= sh) to.y = 1;
  if (to.x == at.x && to.y == at.y) return false;
  SetCursorPos(to.x, to.y);
  if (windowed) ScreenToClient(window, &to);
  const SPoint p = ScaledPoint(gui, window, to.x, to.y);
  mouse.x = p.x;
  mouse.y = p.y;
  // The jump is not movement by the user. The caller stores this new position as the last one, so
  // the next delta counts from here.
  mouse.nDx = 0;
  mouse.nDy = 0;
  return true;
}

// The event is taken by value, so shifting it into the popup's coordinates leaves the desktop
// position in lastMouse as it was.
void RouteToPopup(SGuiMouseEvent mouse, bool leftReleased) {
  SGuiInteraction& state = GuiInteraction();
  CGuiObject* popup = state.pPopup;
  const SPoint offset = g_pGui->m_PopupOffset;
  mouse.x = GuiSub(mouse.x, offset.x);
  mouse.y = GuiSub(mouse.y, offset.y);
  bool clicked = mouse.bLeftPressed != 0 || mouse.bRightPressed != 0;
  // A press away from the popup is not delivered to it and goes on to the closing test; moves and
  // releases are delivered wherever they happen.
  if (!clicked || GuiGetObjectUnderMouse() == popup) {
    if (CGuiObject* capture = state.pCapture) {
      state.bPopupEntered = state.bPopupEntered && capture == popup;
      capture->OnMouseEvent(mouse);
    } else {
      popup->OnMouseEvent(mouse);
    }
    // A capture that is set after the handler ran means the press started something, such as a
    // drag, and must not close the popup.
    if (state.pCapture != nullptr) clicked = false;
  }
  // The handler may have closed or replaced the popup, and then the old pointer must not be used
  // again.
  if (state.pPopup != popup) return;
  CGuiObject* under = popup->GetObjectRect().Contains(mouse.x, mouse.y) ? popup : g_pGui->m_pActiveDesktop;
  GuiSetObjectUnderMouse(under);
  // Two gestures close the popup: letting go of the left button after the mouse has been over it,
  // and a press that leaves no capture behind. The entered flag is updated after this test, so
  // arriving over the popup does not count for the same event.
  if ((leftReleased && state.bPopupEntered) || (clicked && state.pCapture != popup)) {
    GuiClosePopup(popup);
  }
  state.bPopupEntered = state.bPopupEntered || under == popup;
}

void RouteToCapture(SGuiMouseEvent mouse) {
  SGuiInteraction& state = GuiInteraction();
  CGuiObject* capture = state.pCapture;
  SPoint p{mouse.x, mouse.y};
  // A capture without a parent has no chain for RelativeTo to walk, so the offset stored by
  // RouteNormally at the last hit is taken off first.
  if (capture->GetParent() == nullptr) {
    p.x = GuiSub(p.x, state.lastHitOffset.x);
    p.y = GuiSub(p.y, state.lastHitOffset.y);
  }
  p = RelativeTo(capture, p);
  const SRect& rect = capture->GetObjectRect();
  GuiSetObjectUnderMouse(p.x <= rect.Width() && p.y <= rect.Height() ? capture : g_pGui->m_pActiveDesktop);
  mouse.x = p.x;
  mouse.y = p.y;
  capture->OnMouseEvent(mouse);
  // The handler may have released, replaced or disabled the capture, so it is read again from the
  // state and not from the local pointer.
  if (state.pCapture != nullptr && state.pCapture->IsDisabled()) GuiSetCapture(nullptr, false);
}

void RouteNormally(SGuiMouseEvent mouse, bool activity) {
  SGuiInteraction& state = GuiInteraction();
  CGuiObject* modal = state.pModal;
  const SPoint desktopPoint{mouse.x, mouse.y};
  // A modal object becomes the root of the hit test, which keeps the mouse from reaching objects
  // outside it.
  CGuiObject* root = modal != nullptr ? modal : static_cast<CGuiObject*>(g_pGui->m_pActiveDesktop);
  if (root == nullptr) return;
  const SPoint inRoot = modal != nullptr ? RelativeTo(modal, desktopPoint) : desktopPoint;
  CGuiObject* hit = root->ChildFromPoint(inRoot);
  // A miss, or a hit outside the root's tree, counts as a hit on the root itself. With a modal
  // open, clicks beside it therefore still go to the modal.
  if (hit == nullptr || (hit != root && !hit->IsDescendantOf(root))) hit = root;
  const SPoint origin = OriginIn(hit, root);
  const SPoint relative{GuiSub(inRoot.x, origin.x), GuiSub(inRoot.y, origin.y)};
  // This is the hit object's corner on the desktop: the point (120,90) with the relative position
  // (6,10) gives (114,80). RouteToCapture uses it later.
  state.lastHitOffset = SPoint{GuiSub(desktopPoint.x, relative.x), GuiSub(desktopPoint.y, relative.y)};

  if (mouse.bLeftPressed != 0 && !hit->IsDisabled()) {
    const INT mode = hit->GetFocusMode();
    if ((mode & GUI_FOCUS_CLICK) != 0) {
      // A click-focus object does not take the focus from a strong holder, while an object with
      // just the strong flag takes it from whoever has it. One with both flags follows this first
      // rule.
      if (state.pFocus == nullptr || (state.pFocus->GetFocusMode() & GUI_FOCUS_STRONG) == 0) state.pFocus = hit;
    } else if ((mode & GUI_FOCUS_STRONG) != 0) {
      state.pFocus = hit;
    }
  }
  // Entering another object restarts the hover time. With a modal open this is skipped, and the
  // object under the mouse is worked out further down.
  if (hit != GuiGetObjectUnderMouse() && modal == nullptr) {
    state.dwHoverStart = GetTickCount();
    state.lastMouse.nDx = 0;
    state.lastMouse.nDy = 0;
    state.nCursorShape = hit->GetCursor();
    state.pUnderMouse = hit;
  }
  state.bUnderMouseStale = false;
  // Remembering the last raised window saves reordering the children on repeated presses. The hit
  // object must itself be a window; a press on a control inside one does not raise it here.
  if (mouse.bLeftPressed != 0 && hit->GetParent() != nullptr && hit != state.pLastRaised && IsWindowClass(hit)) {
    state.pLastRaised = hit;
    hit->GetParent()->BringChildToTop(hit);
  }
  if (modal != nullptr) {
    state.bUnderMouseStale = true;
    state.pUnderMouse = GuiGetObjectUnderMouse();
  }
  mouse.x = relative.x;
  mouse.y = relative.y;
  // Focus, hover and raising are already settled at this point, so a disabled object still takes
  // part in them and misses just the event.
  if (DisabledOrUnder(hit)) return;
  // Plain moves go to objects that track the mouse; presses, held buttons and the wheel go to the
  // others as well.
  if (hit->GetTrackMouse() || activity) hit->OnMouseEvent(mouse);
}

// Keys the system does not get: Print Screen, the Windows keys, F10 and
// Alt alone.
bool KeptFromSystem(UINT message, WPARAM wParam, LPARAM lParam) {
  const auto bits = static_cast<DWORD>(lParam);
  if (message == WM_KEYDOWN || message == WM_KEYUP) {
    // The whole lParam is compared, so the repeat count must be 1 and the scan code must match:
    // 0x015B0001 is count 1, scan code 0x5B and the extended bit. The Print Screen value also has
    // bits 30 and 31 set, which mark a release.
    return (bits == 0xC1370001u && wParam == VK_SNAPSHOT) || (bits == 0x015B0001u && wParam == VK_LWIN) ||
           (bits == 0x015C0001u && wParam == VK_RWIN);
  }
  if (message == WM_SYSKEYDOWN) {
    // The high word 0x2038 is scan code 0x38 with the context bit, and 0x2138 adds the extended
    // bit for right Alt. Repeats set bit 30 and do not match.
    return (bits == 0x00440001u && wParam == VK_F10) || (bits >> 16) == 0x2038u || (bits >> 16) == 0x2138u;
  }
  return false;
}

// The language and code page of the input, cached per language.
WORD g_wCachedLanguage = 0;
// Zero means not looked up yet, which makes GuiGetInputCodePage ask the system even when the
// language matches.
UINT g_nCachedCodePage = 0;

// The low word of a layout handle is its language identifier.
WORD LayoutLanguage() {
  return static_cast<WORD>(reinterpret_cast<std::uintptr_t>(GetKeyboardLayout(0)) & 0xFFFFu);
}

}  // namespace

// Offers a key to the hooks, then to the focused object, then to its parents, until one returns
// nonzero, which is also the result. A modal object takes keys directly when the focus lies
// outside it.
INT GuiDispatchKeyEvent(const SGuiKeyEvent& event, INT down) {
  SGuiInteraction& state = GuiInteraction();
  // Stored before the hooks run, so they and the handlers find the current modifiers in the shared
  // state.
  state.keyState = event;
  const INT hooked = GuiGetKeyHooks().Broadcast<CCollectFirstNonZero<INT>>(event, down);
  if (hooked != 0) return hooked;
  CGuiObject* focus = state.pFocus;
  if (CGuiObject* modal = state.pModal) {
    if (focus == nullptr || (focus != modal && !focus->IsDescendantOf(modal))) return modal->OnKeyEvent(event, down);
  }
  if (focus == nullptr) {
    // The desktop takes an empty focus for the keys to come; the present one is dropped.
    state.pFocus = GuiGetActiveDesktop();
    return 0;
  }
  CGuiObject* start = focus;
  for (CGuiObject* o = focus; o != nullptr; o = o->GetParent()) {
    // A hidden object anywhere up the chain means the focus cannot be seen, so it is given up and
    // the key is dropped.
    if (!o->IsVisible()) {
      state.pFocus = nullptr;
      return 0;
    }
    if (o->IsDisabled()) start = o;
  }
  // After the loop start is the outermost disabled object, or the focus if there is none. A
  // disabled ancestor blocks the key, while a focus that is the outermost disabled object is
  // skipped and its parents still get it.
  if (start != focus) return 0;
  // The parent is fetched before the handler runs, because the handler may destroy the focused
  // object.
  CGuiObject* parent = focus->GetParent();
  if (!focus->IsDisabled()) {
    const INT handled = focus->OnKeyEvent(event, down);
    if (handled != 0 || state.pFocus != focus) return handled;
  }
  // Up the chain; a handler that changes the focus (or destroys the chain)
  // ends it.
  for (CGuiObject* a = parent; a != nullptr;) {
    CGuiObject* next = a->GetParent();
    if (!a->IsDisabled()) {
      const INT handled = a->OnKeyEvent(event, down);
      if (handled != 0) return handled;
      if (state.pFocus != focus) return 0;
    }
    a = next;
  }
  return 0;
}

void GuiProcessKeyQueue() {
  SGuiInteraction& state = GuiInteraction();
  // Runs when the application gains or loses activation, since the release of a key may go to
  // another program and leave it stuck. The list is copied because handlers may change it while
  // the releases are sent.
  const std::vector<SGuiKeyEvent> held = state.heldKeys;
  for (const SGuiKeyEvent& key : held) GuiDispatchKeyEvent(key, 0);
  state.heldKeys.clear();
  // Dispatching writes each released key with its old modifiers into keyState, so the reset has to
  // come last.
  state.keyState = SGuiKeyEvent{};
}

CGuiObject* GuiGetWindowUnderMouse() {
  for (CGuiObject* o = GuiGetObjectUnderMouse(); o != nullptr; o = o->GetParent()) {
    if (IsWindowClass(o)) return o;
  }
  return GuiGetActiveDesktop();
}

// Returns true for messages to be kept from the system's default handling, with 0 as their result.
bool GuiHandleWindowMessage(Gui* gui, HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  *result = 0;
  switch (message) {
    case WM_PAINT:
      // Windows keeps sending WM_PAINT until the update region is validated.
      ValidateRect(window, nullptr);
      return true;
    case WM_ACTIVATEAPP:
      gui->m_bAppActive = wParam != 0;
      GuiProcessKeyQueue();
      // A hardware cursor hands its picture to the device again on return.
      if (gui->m_bAppActive && gui->m_pCursor != nullptr) gui->m_pCursor->DeviceChanged();
      return true;
    case WM_SETCURSOR:
    case WM_SIZE:
    // Claiming WM_CLOSE matters, because the default handling would destroy the window.
    case WM_CLOSE:
    case WM_DESTROY:
    case WM_QUIT:
      return true;
    default:
      break;
  }
  const bool keyMessage = message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_KEYUP ||
                          message == WM_SYSKEYUP || message == WM_CHAR;
  const bool xButton = message == WM_XBUTTONDOWN || message == WM_XBUTTONUP || message == WM_XBUTTONDBLCLK;
  // The range ends at the wheel, so X button messages lie outside it. They act as keys and are not
  // routed as mouse events.
  const bool mouseMessage = message == WM_MOUSEMOVE || (message >= WM_LBUTTONDOWN && message <= WM_MOUSEWHEEL);
  if (!keyMessage && !xButton && !mouseMessage) return false;

  SGuiInteraction& state = GuiInteraction();
  // The character a focus-moving key press types comes before anything
  // else of that press: once its key comes up (or the mouse is pressed),
  // a character with the same key data is typed text of its own (an input
  // method's, a pushed one) and reaches the new focus.
  if (message != WM_CHAR && message != WM_KEYDOWN && message != WM_SYSKEYDOWN && message != WM_MOUSEMOVE)
    state.swallowedKey = 0;
  // Starting from the last key state carries the modifiers over into messages that do not report
  // them.
  SGuiKeyEvent key = state.keyState;
  key.dwWideChar = 0;
  SGuiMouseEvent mouse;
  // Position and held buttons carry over. Presses, wheel and movement belong to a single message
  // and are not copied.
  mouse.x = state.lastMouse.x;
  mouse.y = state.lastMouse.y;
  mouse.bLeftHeld = state.lastMouse.bLeftHeld;
  mouse.bMiddleHeld = state.lastMouse.bMiddleHeld;
  mouse.bRightHeld = state.lastMouse.bRightHeld;
  bool dispatch = false;
  INT down = 0;

  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      state.swallowedKey = 0;
      key.bRepeat = Bit(lParam, 30) ? 1 : 0;
      key.wKey = KeyCodeOf(lParam);
      key.dwVirtualKey = VirtualKeyOf(wParam, lParam);
      key.chCharacter = 0;
      // The low bit of the key state is the Num Lock toggle. Without the extended bit, 0x47 is
      // keypad 7 and becomes '7'; the separate Home key is 0x147 and stays as it is.
      if ((GetKeyState(static_cast<int>(VK_NUMLOCK)) & 1) != 0 && (key.wKey & 0x100u) == 0) {
        for (const SKeypadDigit& digit : kKeypadDigits) {
          if (digit.key != key.wKey) continue;
          key.chCharacter = static_cast<BYTE>(digit.character);
          key.dwVirtualKey = digit.character == '.' ? kVkDecimalPoint : static_cast<DWORD>(digit.character);
        }
      }
      ApplyModifier(key, lParam, 1);
      // Auto-repeat must not add the key again, since the release removes one entry.
      if (key.bRepeat == 0) state.heldKeys.push_back(key);
      dispatch = true;
      down = 1;
      break;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      key.bRepeat = (static_cast<DWORD>(lParam) & 0xFu) > 1 ? 1 : 0;
      key.wKey = KeyCodeOf(lParam);
      key.dwVirtualKey = VirtualKeyOf(wParam, lParam);
      key.chCharacter = 0;
      ApplyModifier(key, lParam, 0);
      // A physical key is held once: its key code finds it, whatever the
      // Num Lock keypad made of its virtual key and character going down.
      for (auto it = state.heldKeys.begin(); it != state.heldKeys.end(); ++it) {
        if (it->wKey == key.wKey) {
          state.heldKeys.erase(it);
          break;
        }
      }
      dispatch = true;
      break;
    }
    case WM_CHAR:
      // WM_CHAR carries the lParam of the key press it came from, so equal values mean this
      // character belongs to the press that moved the focus.
      if (state.swallowedKey != 0 && lParam == state.swallowedKey) {
        state.swallowedKey = 0;
        break;
      }
      key.chCharacter = static_cast<BYTE>(wParam);
      key.dwWideChar = GuiCharToWide(static_cast<DWORD>(wParam));
      key.dwVirtualKey = 0;
      key.wKey = 0;
      key.bRepeat = Bit(lParam, 30) ? 1 : 0;
      dispatch = true;
      down = 1;
      break;
    case WM_MOUSEMOVE: {
      // The coordinates are signed: with the mouse captured outside the window they can be
      // negative, and without the cast -1 would read as 65535.
      const SPoint p = ScaledPoint(gui, window, static_cast<SHORT>(lParam & 0xFFFF),
                                   static_cast<SHORT>((static_cast<DWORD>(lParam) >> 16) & 0xFFFF));
      mouse.x = p.x;
      mouse.y = p.y;
      mouse.nDx = GuiSub(p.x, state.lastMouse.x);
      mouse.nDy = GuiSub(p.y, state.lastMouse.y);
      if (state.bCaptureWrapsMouse && state.pCapture != nullptr) WrapCursor(gui, window, mouse);
      break;
    }
    case WM_LBUTTONDOWN: mouse.bLeftHeld = mouse.bLeftPressed = 1; break;
    case WM_LBUTTONUP: mouse.bLeftHeld = 0; break;
    case WM_LBUTTONDBLCLK: mouse.bLeftPressed = mouse.bDoubleClick = 1; break;
    case WM_MBUTTONDOWN: mouse.bMiddleHeld = mouse.bMiddlePressed = 1; break;
    case WM_MBUTTONUP: mouse.bMiddleHeld = 0; break;
    case WM_MBUTTONDBLCLK: mouse.bMiddlePressed = mouse.bDoubleClick = 1; break;
    case WM_RBUTTONDOWN: mouse.bRightHeld = mouse.bRightPressed = 1; break;
    case WM_RBUTTONUP: mouse.bRightHeld = 0; break;
    case WM_RBUTTONDBLCLK: mouse.bRightPressed = mouse.bDoubleClick = 1; break;
    case WM_MOUSEWHEEL: {
      // The high word is a signed distance, such as 120 or -120. A turn goes out twice, as a key
      // press without a release and as a mouse event.
      const bool up = static_cast<SHORT>((static_cast<DWORD>(wParam) >> 16) & 0xFFFF) >= 0;
      (up ? mouse.bWheelUp : mouse.bWheelDown) = 1;
      key.wKey = static_cast<WORD>(up ? GUI_KEY_WHEEL_UP : GUI_KEY_WHEEL_DOWN);
      key.dwVirtualKey = 0;
      key.chCharacter = 0;
      key.bRepeat = 0;
      dispatch = true;
      down = 1;
      break;
    }
    default: {  // the X buttons: the button in the high word, else the held flags
      const WORD which = static_cast<WORD>((static_cast<DWORD>(wParam) >> 16) & 0xFFFF);
      WORD code = 0;
      if (which == XBUTTON1 || (which != XBUTTON2 && (wParam & MK_XBUTTON1) != 0)) {
        code = static_cast<WORD>(GUI_KEY_XBUTTON1);
      } else if (which == XBUTTON2 || (wParam & MK_XBUTTON2) != 0) {
        code = static_cast<WORD>(GUI_KEY_XBUTTON2);
      }
      key.wKey = code;
      key.dwVirtualKey = 0;
      key.chCharacter = 0;
      key.bRepeat = 0;
      dispatch = true;
      down = message == WM_XBUTTONUP ? 0 : 1;
      break;
    }
  }

  // Receivers get these by position: either side of Ctrl, Shift and Alt first, then the left keys,
  // then the right ones. The order must stay.
  const BYTE modifiers[9] = {key.bCtrl,      key.bShift,      key.bAlt,       key.bLeftCtrl, key.bLeftShift,
                             key.bLeftAlt,   key.bRightCtrl,  key.bRightShift, key.bRightAlt};
  std::memcpy(mouse.abModifiers, modifiers, sizeof modifiers);
  CGuiObject* focusBefore = state.pFocus;
  if (dispatch) GuiDispatchKeyEvent(key, down);
  // The press that moved the focus, say to a text field, is followed by its own WM_CHAR.
  // Remembering the press keeps that character from being typed there.
  if (message == WM_KEYDOWN && state.pFocus != focusBefore) state.swallowedKey = lParam;
  const bool activity = mouse.bLeftHeld != 0 || mouse.bMiddleHeld != 0 || mouse.bRightHeld != 0 ||
                        mouse.bLeftPressed != 0 || mouse.bMiddlePressed != 0 || mouse.bRightPressed != 0 ||
                        mouse.bWheelUp != 0 || mouse.bWheelDown != 0;
  // This needs the previous event, so it must be worked out before lastMouse is overwritten.
  const bool leftReleased = state.lastMouse.bLeftHeld != 0 && mouse.bLeftHeld == 0;
  state.lastMouse = mouse;
  if (state.pCapture != nullptr && state.pCapture->IsDisabled()) GuiSetCapture(nullptr, false);
  if (mouseMessage) {
    if (state.pPopup != nullptr) {
      RouteToPopup(mouse, leftReleased);
    } else if (state.pCapture != nullptr) {
      RouteToCapture(mouse);
    } else {
      RouteNormally(mouse, activity);
    }
  }
  return KeptFromSystem(message, wParam, lParam);
}

// ---- key names ------------------------------------------------------------

WORD GuiGetKeyboardLanguage() {
  const WORD language = LayoutLanguage();
  // A change of layout refreshes the cached code page along with the language.
  if (language != g_wCachedLanguage) GuiGetInputCodePage();
  return language;
}

UINT GuiGetInputCodePage() {
  const WORD language = LayoutLanguage();
  if (language == 0) {
    g_wCachedLanguage = 0;
    g_nCachedCodePage = 0;
    return GetACP();
  }
  if (language == g_wCachedLanguage && g_nCachedCodePage != 0) return g_nCachedCodePage;
  g_wCachedLanguage = language;
  char text[8] = "";
  UINT page = 0;
  // The locale answers with digits as text, such as "1252". Languages without an ANSI code page
  // give 0, and the system's own page is used then.
  if (GetLocaleInfoA(language, LOCALE_IDEFAULTANSICODEPAGE, text, static_cast<int>(sizeof text)) > 0) {
    page = static_cast<UINT>(std::atoi(text));
  }
  if (page == 0) page = GetACP();
  g_nCachedCodePage = page;
  return page;
}

DWORD GuiCharToWide(DWORD character) {
  if (g_pGui != nullptr && g_pGui->m_bUnicode) return character;
  char bytes[2];
  int length = 1;
  if (character >= 256) {
    // A double-byte character holds its lead byte in the high half: 0x82A0 becomes the bytes 0x82
    // and 0xA0, which code page 932 turns into U+3042.
    bytes[0] = static_cast<char>((character >> 8) & 0xFF);
    bytes[1] = static_cast<char>(character & 0xFF);
    length = 2;
  } else {
    bytes[0] = static_cast<char>(character);
  }
  char16_t wide[2] = {};
  const int units = MultiByteToWideChar(GuiGetInputCodePage(), MB_PRECOMPOSED, bytes, length, wide, 2);
  // A failed conversion, or one that needs two units, returns the character unchanged.
  return units == 1 ? wide[0] : character;
}

// Leaves the name untouched when there is no entry, which GuiGetKeyName relies on. Key codes are
// decimal with 256 added for extended keys, so 331 is 0x14B, the left arrow. The texts are UTF-8.
bool GuiGetBuiltInKeyName(INT key, CXxxString& name) {
  struct SName {
    WORD language;  // 0: any
    INT key;
    const char* text;
  };
  static constexpr SName kNames[] = {
      {1036, 325, "VERR. NUM"},
      {1036, 58, "VERR. MAJ"},
      {1036, 14, "RET. ARRIERE"},
      {1029, 13, "\xC2\xB4"},
      {1040, 69, "PAUSA"},
      {1040, 14, "INDIETRO"},
      {1045, 331, "W lewo"},
      {1045, 333, "W prawo"},
      {1045, 328, "W g\xC3\xB3r\xC4\x99"},
      {1045, 336, "W d\xC3\xB3\xC5\x82"},
      {0, 515, "XButton 1"},
      {0, 516, "XButton 2"},
      {0, 520, "Wheel Up"},
      {0, 521, "Wheel Down"},
      // The other mouse keys keep the names the console has always shown.
      {0, 512, "Left Button"},
      {0, 513, "Right Button"},
      {0, 514, "Middle Button"},
      {0, 517, "Button 6"},
      {0, 518, "Button 7"},
      {0, 519, "Button 8"},
      {0, 522, "Wheel Left"},
      {0, 523, "Wheel Right"},
  };
  const WORD language = GuiGetKeyboardLanguage();
  for (const SName& entry : kNames) {
    if (entry.key == key && (entry.language == 0 || entry.language == language)) {
      name = entry.text;
      return true;
    }
  }
  return false;
}

CXxxString GuiGetKeyName(INT key) {
  CXxxString name;
  // Puts the code where a key message has it: 0x11D becomes 0x011D0000, with scan code 0x1D and
  // the extended bit.
  const LONG lParam = static_cast<LONG>(static_cast<DWORD>(key) << 16);
  if (g_pGui != nullptr && g_pGui->m_bUnicode) {
    char16_t wide[256] = {};
    const int units = GetKeyNameTextW(lParam, wide, 255);
    name = XxxUtf16ToUtf8Replacing(wide, static_cast<std::size_t>(units > 0 ? units : 0)).c_str();
  } else {
    char narrow[256] = "";
    const int length = GetKeyNameTextA(lParam, narrow, 255);
    char16_t wide[256] = {};
    const int units =
        length > 0 ? MultiByteToWideChar(GuiGetInputCodePage(), MB_PRECOMPOSED, narrow, length, wide, 255) : 0;
    name = XxxUtf16ToUtf8Replacing(wide, static_cast<std::size_t>(units > 0 ? units : 0)).c_str();
  }
  // Called last so that a built-in name replaces the system's; without one the system's name
  // stays.
  GuiGetBuiltInKeyName(key, name);
  return name;
}

CXxxString GuiGetKeyComboName(INT key, bool ctrl, bool alt, bool shift) {
  CXxxString text;
  const auto add = [&text](INT modifier) {
    const CXxxString name = GuiGetKeyName(modifier);
    text.Append(name.GetText(), name.GetLength());
    text.Append("+", 1);
  };
  // A modifier is not put in front of itself: left or right Ctrl with ctrl set gives one name, not
  // the same name twice. Prefixes come in the order Ctrl, Alt, Shift, named by their left keys.
  if (ctrl && key != 0x1D && key != 0x11D) add(0x1D);
  if (alt && key != 0x38 && key != 0x138) add(0x38);
  if (shift && key != 0x2A && key != 0x36) add(0x2A);
  const CXxxString name = GuiGetKeyName(key);
  text.Append(name.GetText(), name.GetLength());
  return text;
}
