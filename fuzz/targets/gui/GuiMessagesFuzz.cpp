// Window messages of the GUI's render window: what the user and the desktop
// send. Each input is a sequence of (message, wParam, lParam) records run
// through the window procedure over a small tree: two windows with
// children, an owner with a popup, a strong-focus object, hooks that add
// and remove each other, and objects that move the focus, take the
// capture, open and close the popup, become modal or end it, hide, disable
// or destroy themselves while they handle an event. Some records call the
// interaction functions directly. After every record the focus, capture,
// modal stack, popup and the object under the mouse name only live objects.
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInput.h"
#include "gui/GuiInteraction.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/D3D9Null.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"

namespace {

std::set<const CGuiObject*>& Live() {
  static std::set<const CGuiObject*> live;
  return live;
}

class CFuzzObject;
std::vector<CFuzzObject*>& Objects() {
  static std::vector<CFuzzObject*> objects;
  return objects;
}

// What an object does while it handles an event.
enum : BYTE {
  kNothing,
  kFocusNext,
  kCapture,
  kCaptureWrapping,
  kShowPopup,
  kClosePopup,
  kModal,
  kEndModal,
  kHide,
  kDisable,
  kDestroy,
  kActionCount
};

class CFuzzObject : public CGuiObject {
 public:
  CFuzzObject(const char* name, const SRect& rect, INT classType, BYTE action, bool destroyable)
      : CGuiObject(name, rect), m_nClassType(classType), m_byAction(action), m_bDestroyable(destroyable) {
    Live().insert(this);
    m_bTrackMouse = (action & 1) != 0;
    m_eFocusMode = static_cast<EGuiFocusMode>((action >> 4) & 0x1F);
    Objects().push_back(this);
  }
  ~CFuzzObject() override {
    Live().erase(this);
    for (auto& object : Objects()) {
      if (object == this) object = nullptr;
    }
  }
  INT GetClassType() const override { return m_nClassType; }
  INT OnKeyEvent(const SGuiKeyEvent& event, INT) override { return Act(event.wKey) ? 1 : 0; }
  INT OnMouseEvent(const SGuiMouseEvent& event) override {
    Act(static_cast<DWORD>(event.x + event.y));
    return 1;
  }

 private:
  // Acts by the action byte; true when this object may no longer exist.
  bool Act(DWORD seed) {
    const BYTE action = static_cast<BYTE>((m_byAction + seed) % kActionCount);
    switch (action) {
      case kFocusNext:
        for (CFuzzObject* object : Objects()) {
          if (object != nullptr && object != this) {
            GuiSetFocus(object);
            break;
          }
        }
        return false;
      case kCapture: GuiSetCapture(this, false); return false;
      case kCaptureWrapping: GuiSetCapture(this, true); return false;
      case kShowPopup:
        if (GetPopupObject() != nullptr) GuiShowPopup(static_cast<INT>(seed % 64), 3, GetPopupObject());
        return false;
      case kClosePopup: GuiClosePopup(GuiGetPopup()); return false;
      case kModal: GuiSetModal(this); return false;
      case kEndModal: GuiEndModal(this); return false;
      case kHide: SetVisible(false); return false;
      case kDisable: SetDisabled(true); return false;
      case kDestroy:
        if (!m_bDestroyable) return false;
        delete this;
        return true;
      default: return false;
    }
  }

  INT m_nClassType;
  BYTE m_byAction;
  bool m_bDestroyable;
};

// Three hooks; each answers and changes the list by its byte.
struct SHooks {
  BYTE abAction[3] = {};
  CGuiKeyHook* apHooks[3] = {};
  INT On0(SGuiKeyEvent event, INT down) { return Act(0, event, down); }
  INT On1(SGuiKeyEvent event, INT down) { return Act(1, event, down); }
  INT On2(SGuiKeyEvent event, INT down) { return Act(2, event, down); }
  INT Act(int self, const SGuiKeyEvent& event, INT down) {
    const BYTE action = static_cast<BYTE>(abAction[self] + event.wKey + down);
    CGuiKeyHookList& hooks = GuiGetKeyHooks();
    switch (action % 8) {
      case 1: hooks.Remove(apHooks[self]); break;
      case 2: hooks.Remove(apHooks[(self + 1) % 3]); break;
      case 3: hooks.Add(apHooks[(self + 2) % 3]); break;
      case 4: hooks.Clear(); break;
      case 5: return static_cast<INT>(event.wKey % 3);
      default: break;
    }
    return 0;
  }
};

bool Named(const CGuiObject* object) {
  return object == nullptr || object == GuiGetActiveDesktop() || Live().count(object) != 0;
}

void CheckState() {
  const SGuiInteraction& state = GuiInteraction();
  if (!Named(state.pFocus) || !Named(state.pCapture) || !Named(state.pModal) || !Named(state.pPopup) ||
      !Named(state.pLastRaised) || (!state.bUnderMouseStale && !Named(state.pUnderMouse))) {
    std::abort();
  }
  for (const CGuiObject* object : state.modalStack) {
    if (!Named(object)) std::abort();
  }
}

constexpr UINT kMessages[] = {
    WM_KEYDOWN,     WM_KEYUP,       WM_SYSKEYDOWN,    WM_SYSKEYUP,      WM_CHAR,          WM_MOUSEMOVE,
    WM_LBUTTONDOWN, WM_LBUTTONUP,   WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,   WM_RBUTTONUP,     WM_RBUTTONDBLCLK,
    WM_MBUTTONDOWN, WM_MBUTTONUP,   WM_MBUTTONDBLCLK, WM_MOUSEWHEEL,    WM_XBUTTONDOWN,   WM_XBUTTONUP,
    WM_XBUTTONDBLCLK, WM_ACTIVATEAPP, WM_PAINT,       WM_SIZE,          WM_CLOSE,         WM_SETCURSOR,
};
constexpr std::size_t kMessageCount = sizeof kMessages / sizeof kMessages[0];
constexpr std::size_t kHeader = 12;
constexpr std::size_t kRecord = 9;

DWORD Word(const std::uint8_t* p) {
  return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
         static_cast<DWORD>(p[3]) << 24;
}

// A direct call of the interaction functions on object n.
void Call(BYTE selector, CFuzzObject* object, DWORD value) {
  switch (selector % 8) {
    case 0: GuiSetModal(object); break;
    case 1: GuiEndModal(object); break;
    case 2: GuiSetCapture(object, (value & 1) != 0); break;
    case 3: GuiSetFocus(object); break;
    case 4:
      if (object != nullptr) GuiShowPopup(static_cast<SHORT>(value), static_cast<SHORT>(value >> 16), object);
      break;
    case 5: GuiClosePopup(object); break;
    case 6:
      if (object != nullptr) object->SetVisible((value & 1) != 0);
      break;
    default:
      if (object != nullptr) object->SetDisabled((value & 1) != 0);
      break;
  }
}

bool Run(const std::uint8_t* data, std::size_t size) {
  if (size < kHeader) return false;
  XxxSetD3DBackend(EXxxD3DBackend::Null);
  SXxxD3DNullConfig config = XxxD3DNullGetConfig();
  config.lockableBackBufferRequired = false;
  XxxD3DNullConfigure(config);
  XxxSetHeadlessNumLock(data[11] & 1);
  XxxSetKeyboardLanguage(1033);
  // Alone in its program the GUI serves every input (making one is slow);
  // each input starts from an empty desktop and a clear record.
  if (g_pGui == nullptr && GuiInit(true, nullptr, nullptr, nullptr, "F", 1, nullptr) != GUI_OK) std::abort();
  GuiResetInteraction();
  GuiInteraction().bUnderMouseStale = true;
  g_pGui->m_PopupOffset = SPoint{};
  g_pGui->m_bAppActive = true;
  Objects().clear();
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  while (desktop->GetChildCount() > 0) delete desktop->GetChildAt(0);
  g_pGui->m_bScaleMouse = (data[11] & 2) != 0;
  g_pGui->m_Settings.bWindowed = (data[11] & 4) != 0 ? 1 : 0;
  auto* first = new CFuzzObject("First", SRect{100, 100, 300, 300}, GUI_CLASS_WINDOW, data[0], true);
  desktop->AddChild(first);
  first->SetClientRect(SRect{5, 20, 195, 195});
  first->AddChild(new CFuzzObject("Button", SRect{10, 10, 50, 50}, GUI_CLASS_BUTTON, data[1], true));
  first->AddChild(new CFuzzObject("Box", SRect{10, 60, 150, 80}, GUI_CLASS_TEXTBOX, data[2], true));
  auto* owner = new CFuzzObject("Owner", SRect{60, 10, 100, 50}, GUI_CLASS_OBJECT, data[3], true);
  first->AddChild(owner);
  auto* popup = new CFuzzObject("Popup", SRect{0, 0, 80, 60}, GUI_CLASS_POPUPMENU, data[4], false);
  owner->SetPopup(popup);
  popup->SetVisible(false);
  auto* second = new CFuzzObject("Second", SRect{400, 100, 600, 300}, GUI_CLASS_CUSTOMWINDOW, data[5], true);
  desktop->AddChild(second);
  second->AddChild(new CFuzzObject("Inner", SRect{0, 0, 40, 40}, GUI_CLASS_WINDOW, data[6], true));
  desktop->AddChild(new CFuzzObject("Strong", SRect{700, 100, 750, 150}, GUI_CLASS_OBJECT, data[7], true));

  SHooks hooks;
  CGuiKeyHook hook0(&hooks, &SHooks::On0);
  CGuiKeyHook hook1(&hooks, &SHooks::On1);
  CGuiKeyHook hook2(&hooks, &SHooks::On2);
  hooks.apHooks[0] = &hook0;
  hooks.apHooks[1] = &hook1;
  hooks.apHooks[2] = &hook2;
  for (int i = 0; i < 3; ++i) {
    hooks.abAction[i] = data[8 + i];
    if ((data[8 + i] & 0x80) != 0) GuiGetKeyHooks().Add(hooks.apHooks[i]);
  }

  HWND window = g_pGui->m_hWindow;
  for (std::size_t at = kHeader; at + kRecord <= size && at < kHeader + kRecord * 512; at += kRecord) {
    const BYTE selector = data[at];
    const DWORD wParam = Word(data + at + 1);
    const DWORD lParam = Word(data + at + 5);
    if (selector < 0xE0) {
      GuiWindowProc(window, kMessages[selector % kMessageCount], wParam,
                    static_cast<LPARAM>(static_cast<LONG>(lParam)));
    } else {
      std::vector<CFuzzObject*>& objects = Objects();
      CFuzzObject* object = objects.empty() ? nullptr : objects[wParam % objects.size()];
      Call(selector, object, lParam);
    }
    CheckState();
  }
  GuiGetKeyHooks().Clear();
  if (FuzzRunsAlone()) {
    while (desktop->GetChildCount() > 0) delete desktop->GetChildAt(0);
  } else {
    GuiDone();
  }
  Objects().clear();
  if (!Live().empty()) std::abort();
  XxxSetHeadlessNumLock(-1);
  XxxSetKeyboardLanguage(0);
  return true;
}

FuzzBytes Record(BYTE selector, DWORD wParam, DWORD lParam) {
  FuzzBytes bytes{selector};
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(wParam >> (8 * i)));
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(lParam >> (8 * i)));
  return bytes;
}

BYTE Index(UINT message) {
  for (std::size_t i = 0; i < kMessageCount; ++i) {
    if (kMessages[i] == message) return static_cast<BYTE>(i);
  }
  return 0;
}

DWORD Point(int x, int y) { return static_cast<DWORD>(static_cast<WORD>(y)) << 16 | static_cast<WORD>(x); }

FuzzBytes Seed(std::vector<std::uint8_t> header, const std::vector<FuzzBytes>& records) {
  header.resize(kHeader, 0);
  for (const FuzzBytes& record : records) header.insert(header.end(), record.begin(), record.end());
  return header;
}

}  // namespace

VORNA_FUZZ_TARGET(gui_messages) {
  FuzzRunReader([&] { return Run(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(gui_messages) {
  const BYTE down = Index(WM_LBUTTONDOWN);
  const BYTE up = Index(WM_LBUTTONUP);
  const BYTE move = Index(WM_MOUSEMOVE);
  const BYTE key = Index(WM_KEYDOWN);
  const BYTE keyUp = Index(WM_KEYUP);
  const BYTE character = Index(WM_CHAR);
  return {
      // Clicks on the button and the owner (which opens the popup), a drag
      // into the popup and a release.
      Seed({1, 0x21, 0x21, 4, 5, 1, 1, 0x10, 0, 0, 0, 0},
           {Record(move, 0, Point(120, 135)), Record(down, 1, Point(120, 135)), Record(up, 0, Point(120, 135)),
            Record(move, 0, Point(170, 135)), Record(down, 1, Point(170, 135)), Record(move, 1, Point(190, 150)),
            Record(up, 0, Point(190, 150)), Record(down, 1, Point(900, 900))}),
      // Keys through hooks that remove and add each other, a Tab and its
      // character, held keys and a switch of applications.
      Seed({0, 1, 1, 0, 0, 0, 0, 0, 0x81, 0x82, 0x83, 1},
           {Record(key, 0x10, 0x002A0001), Record(key, 9, 0x000F0001), Record(character, 9, 0x000F0001),
            Record(key, 'A', 0x401E0001), Record(keyUp, 0x10, 0xC0360001), Record(Index(WM_ACTIVATEAPP), 0, 0),
            Record(key, 0x67, 0x00470001), Record(Index(WM_MOUSEWHEEL), 0xFF880000, 0),
            Record(Index(WM_XBUTTONDOWN), 0x10020, 0)}),
      // Modal dialogs nested and ended, a wrapping capture and objects that
      // destroy themselves.
      Seed({10, 10, 6, 3, 5, 6, 7, 9, 0x84, 0, 0x85, 6},
           {Record(0xE0, 4, 0), Record(0xE0, 5, 0), Record(move, 0, Point(450, 150)),
            Record(down, 1, Point(450, 150)), Record(0xE2, 1, 1), Record(move, 1, Point(0, 0)),
            Record(move, 1, Point(2000, 2000)), Record(0xE1, 4, 0), Record(key, 'Q', 0x00100001),
            Record(0xE4, 3, Point(10, 10)), Record(down, 1, Point(500, 500)), Record(0xE6, 0, 0)}),
  };
}
