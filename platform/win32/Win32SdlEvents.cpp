/*
 * Turns SDL's window, keyboard and mouse events into messages for the window records attached to
 * SDL windows. XxxAttachSdlWindow fills a table from SDL window id to record and owner thread;
 * XxxPumpSdlWindowEvents takes events off SDL's queue, finds each one's record there and lets a
 * helper for that kind of event append messages to a list. The helpers run with the state's lock
 * held and only collect; the pump delivers the list after letting the lock go, so that window
 * procedures can call back into these functions. Held buttons, modifiers, focus and the last
 * key-down are kept between pumps, because later events need them.
 */
#include "platform/win32/Win32SdlEvents.h"

#include <SDL.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/Win32Clipboard.h"
#include "platform/win32/Win32Desktop.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Thread.h"
#include "platform/win32/Win32Unicode.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {

constexpr UINT kSdlVkF10 = 0x79;

// The owner is looked up once, when the window is attached; the pump compares it with the calling
// thread to decide whether that thread has anything to do.
struct SSdlWindow {
  HWND window;
  DWORD owner;  // the thread that owns the record
};

// One state for all threads. The helpers that take it as a parameter expect the caller to hold the
// lock, and since a std::mutex is not recursive, nothing they call may take it again.
struct SSdlEventState {
  std::mutex lock;
  std::map<Uint32, SSdlWindow> windows;  // by SDL window id
  Uint32 focused = 0;                    // the attached window with the focus, 0 for none
  bool active = false;                   // as the last WM_ACTIVATEAPP told
  WPARAM buttons = 0;                    // MK_ flags of the held mouse buttons
  WPARAM keys = 0;                       // MK_SHIFT and MK_CONTROL as the last key event left them
  LPARAM lastKeyDown = 1;                // lParam of the last key-down, for the characters it types
  Uint32 lastKeyDownWindow = 0;
  POINT mouse{0, 0};                     // the cursor in the client area of the last mouse event
};

SSdlEventState& SdlEvents() {
  static auto* state = new SSdlEventState;  // lives until the process ends
  return *state;
}

// PC scan codes (set 1; 0xE0 in the high byte for the extended keys) of
// SDL's scan codes, which follow the USB keyboard usage table.
struct SSdlScanRow {
  SDL_Scancode sdl;
  UINT pc;
};
// Keys that share a low byte differ in the 0xE0 prefix: Home is 0xE047 and keypad 7 is 0x47, and
// just the first gets the extended flag in SdlKeyMessage. Two SDL keys may share a code (backslash
// and the non-US hash, both 0x2B), as the search goes from SDL to PC only. A key left out of the
// table gets 0 and so makes no key message.
constexpr SSdlScanRow kSdlScanRows[] = {
    {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_C, 0x2E}, {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_F, 0x21}, {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_I, 0x17}, {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25}, {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_M, 0x32}, {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_O, 0x18}, {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_R, 0x13}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_V, 0x2F}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04}, {SDL_SCANCODE_4, 0x05}, {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08}, {SDL_SCANCODE_8, 0x09}, {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F}, {SDL_SCANCODE_SPACE, 0x39}, {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_LEFTBRACKET, 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_NONUSHASH, 0x2B}, {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28}, {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D}, {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40}, {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43}, {SDL_SCANCODE_F10, 0x44}, {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_PRINTSCREEN, 0xE037}, {SDL_SCANCODE_SCROLLLOCK, 0x46}, {SDL_SCANCODE_PAUSE, 0x45},
    {SDL_SCANCODE_INSERT, 0xE052}, {SDL_SCANCODE_HOME, 0xE047}, {SDL_SCANCODE_PAGEUP, 0xE049},
    {SDL_SCANCODE_DELETE, 0xE053}, {SDL_SCANCODE_END, 0xE04F}, {SDL_SCANCODE_PAGEDOWN, 0xE051},
    {SDL_SCANCODE_RIGHT, 0xE04D}, {SDL_SCANCODE_LEFT, 0xE04B}, {SDL_SCANCODE_DOWN, 0xE050},
    {SDL_SCANCODE_UP, 0xE048}, {SDL_SCANCODE_NUMLOCKCLEAR, 0xE045}, {SDL_SCANCODE_KP_DIVIDE, 0xE035},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_KP_MINUS, 0x4A}, {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_ENTER, 0xE01C}, {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51}, {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49}, {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53}, {SDL_SCANCODE_NONUSBACKSLASH, 0x56}, {SDL_SCANCODE_APPLICATION, 0xE05D},
    {SDL_SCANCODE_LCTRL, 0x1D}, {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_LGUI, 0xE05B}, {SDL_SCANCODE_RCTRL, 0xE01D}, {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_RALT, 0xE038}, {SDL_SCANCODE_RGUI, 0xE05C},
};

// The keypad's keys while Num Lock is off: the keys printed under the digits.
struct SSdlKeypadRow {
  SDL_Scancode sdl;
  UINT vk;
};
constexpr SSdlKeypadRow kSdlKeypadRows[] = {
    {SDL_SCANCODE_KP_0, VK_INSERT}, {SDL_SCANCODE_KP_1, VK_END},   {SDL_SCANCODE_KP_2, VK_DOWN},
    {SDL_SCANCODE_KP_3, VK_NEXT},   {SDL_SCANCODE_KP_4, VK_LEFT},  {SDL_SCANCODE_KP_5, 0x0C},
    {SDL_SCANCODE_KP_6, VK_RIGHT},  {SDL_SCANCODE_KP_7, VK_HOME},  {SDL_SCANCODE_KP_8, VK_UP},
    {SDL_SCANCODE_KP_9, VK_PRIOR},  {SDL_SCANCODE_KP_PERIOD, VK_DELETE},
};

UINT SdlPcScanCode(SDL_Scancode code) {
  for (const SSdlScanRow& row : kSdlScanRows) {
    if (row.sdl == code) return row.pc;
  }
  return 0;
}

// Packs x into the low word and y into the high word. The casts to WORD keep the low 16 bits, so a
// negative coordinate survives as its two's complement and must be read back as a signed short:
// (-5, 10) gives 0x000AFFFB.
LPARAM SdlPointParam(LONG x, LONG y) {
  return static_cast<LPARAM>((static_cast<DWORD>(static_cast<WORD>(y)) << 16) | static_cast<WORD>(x));
}

// One message to deliver once the state's lock is let go.
struct SSdlMessage {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  // True for SendNotifyMessageA, false for PostMessageA.
  bool sent;
};

// Appends one posted message for a press, a repeat or a release, and leaves the modifiers and the
// lParam in the state for the mouse and text messages that follow. Without Alt, pressing A (scan
// code 0x1E) gives lParam 0x001E0001 and releasing it 0xC01E0001; pressing the right arrow
// (0xE04D) gives 0x014D0001.
void SdlKeyMessage(SSdlEventState& state, const SSdlWindow& target, Uint32 id, const SDL_KeyboardEvent& key,
                   std::vector<SSdlMessage>* out) {
  const bool down = key.type == SDL_KEYDOWN;
  const UINT pc = SdlPcScanCode(key.keysym.scancode);
  UINT vk = pc != 0 ? MapVirtualKeyA(pc, MAPVK_VSC_TO_VK) : 0;
  // Set by hand, because the table's code for Pause has the same low byte as Num Lock's (0x45 and
  // 0xE045).
  if (key.keysym.scancode == SDL_SCANCODE_PAUSE) vk = VK_PAUSE;
  const Uint16 mod = key.keysym.mod;
  // Only the keypad rows are replaced here; with Num Lock on, the key mapped from the scan code
  // stands.
  if ((mod & KMOD_NUM) == 0) {
    for (const SSdlKeypadRow& row : kSdlKeypadRows) {
      if (row.sdl == key.keysym.scancode) vk = row.vk;
    }
  }
  // Done before the return below, so that even a key without a scan code refreshes the modifiers
  // that mouse messages carry.
  state.keys = ((mod & KMOD_SHIFT) ? MK_SHIFT : 0) | ((mod & KMOD_CTRL) ? MK_CONTROL : 0);
  // A key Windows has no code for makes no message; what it types still comes.
  if (pc == 0) return;
  const bool altKey = vk == VK_MENU;
  // The press of Alt itself counts as Alt held, whatever the event's modifiers say; its release
  // counts only if another Alt is still down.
  const bool alt = (mod & KMOD_ALT) != 0 || (altKey && down);
  // Ctrl together with Alt makes ordinary key messages, which keeps AltGr combinations out of the
  // system keys. F10 and Alt itself are system keys whatever else is held.
  const bool system = (alt && (mod & KMOD_CTRL) == 0) || vk == kSdlVkF10 || altKey;
  DWORD bits = 1u | ((pc & 0xFFu) << 16);
  if ((pc & 0xFF00u) != 0) bits |= 1u << 24;
  if (alt) bits |= 1u << 29;
  // Bit 30 says that the key was down before: true for each release, and for a press only when it
  // is an automatic repeat.
  if (!down || key.repeat != 0) bits |= 1u << 30;
  if (!down) bits |= 1u << 31;
  // Going through LONG keeps bit 31 as the sign, so a release gives a negative lParam also where
  // LPARAM is wider than 32 bits.
  const auto lParam = static_cast<LPARAM>(static_cast<LONG>(bits));
  const UINT message = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
  out->push_back({target.window, message, vk, lParam, false});
  if (down) {
    state.lastKeyDown = lParam;
    state.lastKeyDownWindow = id;
  }
}

// Each character of the UTF-8 text: its whole code point for a window made
// with the wide class, else its Windows-1252 byte.
void SdlTextMessages(SSdlEventState& state, const SSdlWindow& target, Uint32 id, const char* text,
                     std::vector<SSdlMessage>* out) {
  // Text for a window other than the one that got the last key-down has no key to refer to, so it
  // carries just a repeat count of 1.
  const LPARAM lParam = state.lastKeyDownWindow == id ? state.lastKeyDown : 1;
  if (IsWindowUnicode(target.window)) {
    const std::u16string units = XxxUtf8ToUtf16Replacing(text);
    for (std::size_t i = 0; i < units.size(); ++i) {
      char32_t code = units[i];
      if (code >= 0xD800 && code < 0xDC00 && i + 1 < units.size()) {  // a pair: the replacing reader made it whole
        // For example, the units 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The
        // extra step of i skips the second unit, which would otherwise become a character of its
        // own.
        code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00);
        ++i;
      }
      out->push_back({target.window, WM_CHAR, static_cast<WPARAM>(code), lParam, false});
    }
    return;
  }
  for (const char c : XxxUtf8ToWindows1252(text)) {
    out->push_back({target.window, WM_CHAR, static_cast<BYTE>(c), lParam, false});
  }
}

// Appends at most one posted message for a move, a wheel turn or a button, and records the cursor
// and the held buttons. A wheel turn without a vertical part and a button outside the five known
// ones make no message and change nothing.
void SdlMouseMessages(SSdlEventState& state, const SSdlWindow& target, const SDL_Event& event,
                      std::vector<SSdlMessage>* out) {
  if (event.type == SDL_MOUSEMOTION) {
    state.mouse = POINT{event.motion.x, event.motion.y};
    out->push_back({target.window, WM_MOUSEMOVE, state.buttons | state.keys,
                    SdlPointParam(event.motion.x, event.motion.y), false});
    return;
  }
  if (event.type == SDL_MOUSEWHEEL) {
    // SDL reports a flipped wheel with its sign reversed, so it is turned back here and the same
    // physical direction scrolls the same way.
    const int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
    if (notches == 0) return;
    // The position comes from the last move or button event and is in client coordinates, while
    // WM_MOUSEWHEEL carries screen coordinates.
    POINT screen = state.mouse;
    ClientToScreen(target.window, &screen);
    // The signed distance sits in the high word of wParam: one notch up is 120 (0x0078), one notch
    // down is -120 (0xFF88). Going through WORD keeps the sign bits from spreading above that
    // word.
    const auto delta = static_cast<WORD>(static_cast<short>(notches * WHEEL_DELTA));
    out->push_back({target.window, WM_MOUSEWHEEL, (static_cast<WPARAM>(delta) << 16) | state.buttons | state.keys,
                    SdlPointParam(screen.x, screen.y), false});
    return;
  }
  const SDL_MouseButtonEvent& button = event.button;
  const bool down = event.type == SDL_MOUSEBUTTONDOWN;
  // SDL counts quick clicks on without limit, so every even press is the double click: presses 1,
  // 2, 3, 4 give down, double, down, double. A release is never a double click.
  const bool twice = down && button.clicks >= 2 && button.clicks % 2 == 0;
  UINT message = 0;
  WPARAM flag = 0;
  WPARAM high = 0;
  switch (button.button) {
    case SDL_BUTTON_LEFT:
      message = twice ? WM_LBUTTONDBLCLK : down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
      flag = MK_LBUTTON;
      break;
    case SDL_BUTTON_RIGHT:
      message = twice ? WM_RBUTTONDBLCLK : down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
      flag = MK_RBUTTON;
      break;
    case SDL_BUTTON_MIDDLE:
      message = twice ? WM_MBUTTONDBLCLK : down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
      flag = MK_MBUTTON;
      break;
    case SDL_BUTTON_X1:
    case SDL_BUTTON_X2:
      message = twice ? WM_XBUTTONDBLCLK : down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
      flag = button.button == SDL_BUTTON_X1 ? MK_XBUTTON1 : MK_XBUTTON2;
      // The X buttons share their messages; the high word of wParam tells which of the two it was.
      high = static_cast<WPARAM>(button.button == SDL_BUTTON_X1 ? XBUTTON1 : XBUTTON2) << 16;
      break;
    default:
      return;
  }
  // Updated before the message is built, so a press carries its own MK_ flag and a release no
  // longer does.
  state.buttons = down ? (state.buttons | flag) : (state.buttons & ~flag);
  state.mouse = POINT{button.x, button.y};
  out->push_back({target.window, message, high | state.buttons | state.keys, SdlPointParam(button.x, button.y),
                  false});
}

void SdlActivateApp(const SSdlEventState& state, DWORD self, bool active, std::vector<SSdlMessage>* out) {
  for (const auto& entry : state.windows) {
    if (entry.second.owner == self) {
      out->push_back({entry.second.window, WM_ACTIVATEAPP, static_cast<WPARAM>(active ? TRUE : FALSE), 0, true});
    }
  }
}

// Collects the messages of a window event and keeps the focus fields up to date. Losing the focus
// never tells WM_ACTIVATEAPP here: the pump decides that after its last event, so that a move of
// the focus between two attached windows does not look like leaving the application.
void SdlWindowMessages(SSdlEventState& state, DWORD self, const SSdlWindow& target, Uint32 id,
                       const SDL_WindowEvent& event, std::vector<SSdlMessage>* out) {
  const auto size = [&](WPARAM kind) {
    RECT client{};
    // A minimized window is told a size of 0 by 0; for the other kinds the record's own client
    // area is read.
    if (kind != SIZE_MINIMIZED) GetClientRect(target.window, &client);
    out->push_back({target.window, WM_SIZE, kind, SdlPointParam(client.right, client.bottom), true});
  };
  switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      out->push_back({target.window, WM_SIZE, SIZE_RESTORED, SdlPointParam(event.data1, event.data2), true});
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      size(SIZE_MINIMIZED);
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:
      size(SIZE_MAXIMIZED);
      break;
    case SDL_WINDOWEVENT_RESTORED:
      size(SIZE_RESTORED);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      XxxNoteWindowActivated(target.window);
      // WM_ACTIVATEAPP goes into the list before WM_ACTIVATE, and only when the application was
      // inactive.
      if (!state.active) SdlActivateApp(state, self, true, out);
      state.active = true;
      state.focused = id;
      out->push_back({target.window, WM_ACTIVATE, WA_ACTIVE, 0, true});
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      XxxNoteWindowDeactivated(target.window);
      // The check keeps the focus of another window whose gain was handled before this loss.
      if (state.focused == id) state.focused = 0;
      out->push_back({target.window, WM_ACTIVATE, WA_INACTIVE, 0, true});
      break;
    case SDL_WINDOWEVENT_CLOSE:
      out->push_back({target.window, WM_CLOSE, 0, 0, true});
      break;
    default:
      break;
  }
}

// The SDL window id an event belongs to; 0 for none.
Uint32 SdlEventWindow(const SDL_Event& event) {
  // An event without a window gets 0, which the pump then looks up like any other id and drops
  // when nothing is attached under it.
  switch (event.type) {
    case SDL_WINDOWEVENT: return event.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return event.key.windowID;
    case SDL_TEXTINPUT: return event.text.windowID;
    case SDL_TEXTEDITING: return event.edit.windowID;
    case SDL_MOUSEMOTION: return event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return event.button.windowID;
    case SDL_MOUSEWHEEL: return event.wheel.windowID;
    default: return 0;
  }
}

// Kept per thread, so that a delivery in progress on one thread does not stop another thread from
// pumping.
thread_local bool t_bSdlPumping = false;

}  // namespace

void XxxAttachSdlWindow(unsigned sdlWindowId, HWND window) {
  SSdlEventState& state = SdlEvents();
  std::lock_guard<std::mutex> guard(state.lock);
  if (window == nullptr) {
    state.windows.erase(sdlWindowId);
    // Its going is no change of focus to tell: the next focus activates the
    // application again.
    if (state.focused == sdlWindowId) {
      state.focused = 0;
      state.active = false;
    }
    return;
  }
  // Attaching an id again replaces its earlier record and owner.
  state.windows[sdlWindowId] = SSdlWindow{window, GetWindowThreadProcessId(window, nullptr)};
  // The SDL window shows the record's title from now on.
  std::string title;
  // The check of the video subsystem keeps runs without a display from touching SDL.
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && XxxGetWindowTextUtf8(window, &title)) {
    if (SDL_Window* sdl = SDL_GetWindowFromID(sdlWindowId)) SDL_SetWindowTitle(sdl, title.c_str());
  }
}

// Searches by value, as the table is keyed by id; if several ids lead to the same record, the
// lowest one is answered.
unsigned XxxAttachedSdlWindowId(HWND window) {
  if (window == nullptr) return 0;
  SSdlEventState& state = SdlEvents();
  std::lock_guard<std::mutex> guard(state.lock);
  for (const auto& entry : state.windows) {
    if (entry.second.window == window) return entry.first;
  }
  return 0;
}

HWND XxxSdlWindowRecord(unsigned sdlWindowId) {
  SSdlEventState& state = SdlEvents();
  std::lock_guard<std::mutex> guard(state.lock);
  auto it = state.windows.find(sdlWindowId);
  return it != state.windows.end() ? it->second.window : nullptr;
}

bool XxxAnySdlWindowAttached() {
  SSdlEventState& state = SdlEvents();
  std::lock_guard<std::mutex> guard(state.lock);
  return !state.windows.empty();
}

// Works in two stages: with the lock held it drains SDL's queue into a list of messages, then
// without the lock it delivers them in the order they were made. A thread that owns no attached
// window returns before it touches SDL.
void XxxPumpSdlWindowEvents() {
  // A window procedure that peeks again while its message is delivered
  // sees the messages already made.
  if (t_bSdlPumping) return;
  SSdlEventState& state = SdlEvents();
  const DWORD self = GetCurrentThreadId();
  {
    std::lock_guard<std::mutex> guard(state.lock);
    bool owner = false;
    for (const auto& entry : state.windows) owner = owner || entry.second.owner == self;
    if (!owner) return;
  }
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  t_bSdlPumping = true;
  // SDL_PeepEvents only reads what is already queued, so the system's input has to be gathered
  // first.
  SDL_PumpEvents();
  std::vector<SSdlMessage> messages;
  bool quitting = false;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    // Taken in batches of up to 64 until a read brings none, so longer bursts are still handled in
    // one pump.
    SDL_Event events[64];
    int count = 0;
    // The window, keyboard and mouse events; the rest stay for others.
    while ((count = SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_MOUSEWHEEL)) > 0) {
      for (int i = 0; i < count; ++i) {
        const SDL_Event& event = events[i];
        const Uint32 id = SdlEventWindow(event);
        const auto found = state.windows.find(id);
        // The event has already left the queue, so skipping it here drops it.
        if (found == state.windows.end()) continue;
        const SSdlWindow target = found->second;
        switch (event.type) {
          case SDL_WINDOWEVENT:
            SdlWindowMessages(state, self, target, id, event.window, &messages);
            break;
          case SDL_KEYDOWN:
          case SDL_KEYUP:
            SdlKeyMessage(state, target, id, event.key, &messages);
            break;
          case SDL_TEXTINPUT:
            SdlTextMessages(state, target, id, event.text.text, &messages);
            break;
          case SDL_MOUSEMOTION:
          case SDL_MOUSEBUTTONDOWN:
          case SDL_MOUSEBUTTONUP:
          case SDL_MOUSEWHEEL:
            SdlMouseMessages(state, target, event, &messages);
            break;
          default:
            break;
        }
      }
    }
    // Looked at only once the queue is drained: a loss followed by a gain in the same pump leaves
    // focused set, and no deactivation is told.
    if (state.active && state.focused == 0) {
      SdlActivateApp(state, self, false, &messages);
      state.active = false;
    }
    // SDL turns SIGTERM and SIGINT into a quit event: the thread that owns
    // the windows ends its message loop as a session end would.
    SDL_Event quit;
    // Takes one quit event at most; a further one waits for the next pump.
    quitting = SDL_PeepEvents(&quit, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT) > 0;
  }
  // The lock is free by now, because a window procedure may attach or detach windows or ask for an
  // id. Sent messages reach it during this loop, posted ones wait in the queue.
  for (const SSdlMessage& m : messages) {
    if (m.sent) {
      SendNotifyMessageA(m.window, m.message, m.wParam, m.lParam);
    } else {
      PostMessageA(m.window, m.message, m.wParam, m.lParam);
    }
  }
  if (quitting) PostQuitMessage(0);
  // Cleared only after the delivery, as the flag is what makes a nested pump return at once.
  t_bSdlPumping = false;
}
