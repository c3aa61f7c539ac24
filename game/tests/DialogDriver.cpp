/*
 * Turns scripted clicks, keys and text into queued GUI input, then pumps and draws frames so the
 * GUI reacts. The base class finds objects and builds clicks and key presses from the virtual Push
 * methods; one derived class posts window messages, the other pushes SDL events. A Push call only
 * queues, so a script must run a frame before it checks the result.
 */
#include "game/tests/DialogDriver.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiObject.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32SdlEvents.h"

namespace {

struct SKeyCodes {
  EDialogKey key;
  DWORD virtualKey;
  DWORD scanCode;
  SDL_Scancode sdl;
};
// One row per key, so both forms press the same key: the window messages take the virtual key and
// scan code, the SDL events the SDL scancode. A key without a row falls back to Enter, the first
// one.
constexpr SKeyCodes kKeys[] = {
    {EDialogKey::Enter, 13, 0x1C, SDL_SCANCODE_RETURN},   {EDialogKey::Escape, 27, 0x01, SDL_SCANCODE_ESCAPE},
    {EDialogKey::Space, 32, 0x39, SDL_SCANCODE_SPACE},    {EDialogKey::Tab, 9, 0x0F, SDL_SCANCODE_TAB},
    {EDialogKey::Backspace, 8, 0x0E, SDL_SCANCODE_BACKSPACE},
};

const SKeyCodes& CodesOf(EDialogKey key) {
  for (const SKeyCodes& codes : kKeys) {
    if (codes.key == key) return codes;
  }
  return kKeys[0];
}

HWND GuiWindow() { return g_pGui != nullptr ? g_pGui->m_hWindow : nullptr; }

// Packs y into the high word and x into the low one: (320, 240) gives 0x00F00140. The WORD casts
// keep a negative x from spreading its sign bits over y.
LPARAM PointParam(INT x, INT y) {
  return static_cast<LPARAM>((static_cast<DWORD>(static_cast<WORD>(y)) << 16) | static_cast<WORD>(x));
}

bool AllVisible(const CGuiObject* object) {
  for (; object != nullptr; object = object->GetParent()) {
    if (!object->IsVisible()) return false;
  }
  return true;
}

// Depth first: with duplicate names, a match inside an earlier sibling wins over a later sibling.
// A hidden child is passed over with everything below it.
CGuiObject* FindVisible(CGuiObject* parent, const char* name) {
  for (INT i = 0; i < parent->GetChildCount(); ++i) {
    CGuiObject* child = parent->GetChildAt(i);
    if (child == nullptr || !child->IsVisible()) continue;
    if (std::strcmp(child->GetName().GetText(), name) == 0) return child;
    if (CGuiObject* found = FindVisible(child, name)) return found;
  }
  return nullptr;
}

}  // namespace

CGuiObject* CDialogDriver::Find(const char* name) {
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  if (desktop == nullptr || name == nullptr) return nullptr;
  CGuiObject* found = FindVisible(desktop, name);
  // The search tests only objects below the desktop; this walk up the parents also rejects a match
  // when the desktop itself is hidden.
  return found != nullptr && AllVisible(found) ? found : nullptr;
}

SPoint CDialogDriver::CentreOf(const CGuiObject& object) {
  const SRect& rect = object.GetObjectRect();
  const SPoint local{rect.Width() / 2, rect.Height() / 2};
  return object.LocalToAncestor(local, nullptr);
}

bool CDialogDriver::Click(const char* name) {
  CGuiObject* object = Find(name);
  if (object == nullptr) return false;
  const SPoint centre = CentreOf(*object);
  ClickAt(centre.x, centre.y);
  return true;
}

void CDialogDriver::ClickAt(INT x, INT y) {
  PushMouseMove(x, y);
  PushButton(true, x, y);
  PushButton(false, x, y);
}

void CDialogDriver::PressKey(EDialogKey key) {
  PushKey(key, true);
  PushKey(key, false);
}

void CDialogDriver::RunFrame() {
  GuiPumpMessages();
  GuiRenderFrame();
  ++m_nFrames;
}

void CDialogDriver::RunFrames(int count) {
  for (int i = 0; i < count; ++i) RunFrame();
}

// The last check sees the effect of the final frame: with maxFrames 20 there are up to 20 frames
// and 21 checks; with 0, one check and no frame.
bool CDialogDriver::RunUntil(const std::function<bool()>& condition, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    if (condition()) return true;
    RunFrame();
  }
  return condition();
}

// ---- window messages ------------------------------------------------------------

void CHeadlessDialogDriver::PushMouseMove(INT x, INT y) { PostMessageA(GuiWindow(), WM_MOUSEMOVE, 0, PointParam(x, y)); }

void CHeadlessDialogDriver::PushButton(bool down, INT x, INT y) {
  PostMessageA(GuiWindow(), down ? WM_LBUTTONDOWN : WM_LBUTTONUP, down ? MK_LBUTTON : 0, PointParam(x, y));
}

void CHeadlessDialogDriver::PushKey(EDialogKey key, bool down) {
  const SKeyCodes& codes = CodesOf(key);
  // Repeat count 1 in the low word, scan code from bit 16: Enter down is 0x001C0001. Key up also
  // sets bits 30 and 31 (was down, now released), giving 0xC01C0001.
  LPARAM param = static_cast<LPARAM>(1 | codes.scanCode << 16);
  if (!down) param |= static_cast<LPARAM>(0xC0000000u);
  PostMessageA(GuiWindow(), down ? WM_KEYDOWN : WM_KEYUP, codes.virtualKey, param);
}

void CHeadlessDialogDriver::PushText(const char* text) {
  for (const char* p = text != nullptr ? text : ""; *p != 0; ++p) {
    // The unsigned cast keeps bytes above 127 positive: 0xE4 is sent as 228, not as a
    // sign-extended value.
    PostMessageA(GuiWindow(), WM_CHAR, static_cast<unsigned char>(*p), 1);
  }
}

// ---- SDL events ------------------------------------------------------------------

CSdlDialogDriver::CSdlDialogDriver() {
  m_nWindowId = XxxAttachedSdlWindowId(GuiWindow());
  if (m_nWindowId == 0) return;
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.windowID = m_nWindowId;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  SDL_PushEvent(&focus);
  // Pumped at once, so the focus event is handled before any scripted input; this does not count
  // as a frame.
  GuiPumpMessages();
}

void CSdlDialogDriver::PushMouseMove(INT x, INT y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = m_nWindowId;
  e.motion.x = x;
  e.motion.y = y;
  SDL_PushEvent(&e);
}

void CSdlDialogDriver::PushButton(bool down, INT x, INT y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = m_nWindowId;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

void CSdlDialogDriver::PushKey(EDialogKey key, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = m_nWindowId;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = CodesOf(key).sdl;
  SDL_PushEvent(&e);
}

void CSdlDialogDriver::PushText(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = m_nWindowId;
  // The whole text travels in one event, cut to the buffer size less one; the zeroed last byte
  // stays as terminator.
  std::strncpy(e.text.text, text != nullptr ? text : "", sizeof e.text.text - 1);
  SDL_PushEvent(&e);
}

std::string SdlDialogDriverMissing() {
  if (!XxxD3DBackendBuilt(EXxxD3DBackend::OpenGL)) return "the OpenGL backend is not in this build (libepoxy was not found)";
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    return "no display: DISPLAY is not set (scripts/test.sh starts Xvfb when it is installed)";
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::string("no display: ") + SDL_GetError();
  // The final 0 keeps a value the caller has already set. Mesa reads this variable when OpenGL
  // starts, so it has to be set before the GUI creates its context.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  return {};
}
