// A GUI on the recording backend with probes: objects of any class that log
// the key and mouse events they get and can act during the call, a key
// hook that logs what reaches it, and the window procedure at hand.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gui/GuiDesktop.h"
#include "gui/GuiInput.h"
#include "gui/GuiInteraction.h"
#include "gui/tests/GuiSystemFixture.h"
#include "platform/win32/Win32Input.h"

namespace gui_test {

// Holds a copy of the event, so an entry still shows the record as it was at the call after the
// shared key state has moved on.
struct SKeyCall {
  std::string object;
  SGuiKeyEvent event;
  INT down;
};

struct SMouseCall {
  std::string object;
  SGuiMouseEvent event;
};

class CProbe : public CGuiObject {
 public:
  // The probe keeps only the addresses of the two logs, so both must outlive it.
  CProbe(const char* name, const SRect& rect, std::vector<SKeyCall>* keys, std::vector<SMouseCall>* mice,
         INT classType = GUI_CLASS_OBJECT)
      : CGuiObject(name, rect), m_pKeys(keys), m_pMice(mice), m_nClassType(classType) {
    m_bTrackMouse = true;
  }
  INT GetClassType() const override { return m_nClassType; }
  // The call is logged before onKey runs, so events that onKey sets off come later in the log.
  // keyAnswer is read after onKey, which may therefore change the answer for the current call but
  // must not delete the probe.
  INT OnKeyEvent(const SGuiKeyEvent& event, INT down) override {
    m_pKeys->push_back({GetName().GetText(), event, down});
    if (onKey) onKey(event, down);
    return keyAnswer;
  }
  INT OnMouseEvent(const SGuiMouseEvent& event) override {
    m_pMice->push_back({GetName().GetText(), event});
    if (onMouse) onMouse(event);
    return 1;
  }
  void SetFocusMode(INT mode) { m_eFocusMode = static_cast<EGuiFocusMode>(mode); }
  void SetTrackMouse(bool track) { m_bTrackMouse = track; }
  void SetCursorShape(INT cursor) { m_eCursor = static_cast<EGuiCursor>(cursor); }

  INT keyAnswer = 0;
  std::function<void(const SGuiKeyEvent&, INT)> onKey;
  std::function<void(const SGuiMouseEvent&)> onMouse;

 private:
  std::vector<SKeyCall>* m_pKeys;
  std::vector<SMouseCall>* m_pMice;
  INT m_nClassType;
};

class GuiInputFixture : public GuiSystemFixture {
 protected:
  void SetUp() override {
    GuiSystemFixture::SetUp();
    XxxSetHeadlessNumLock(0);
    XxxSetKeyboardLanguage(1033);
    XxxSetHeadlessCursorPos(0, 0);
    Init(true);
    // Added before the test body can add hooks of its own, so it still logs a key that one of
    // those takes.
    GuiGetKeyHooks().Add(&m_Hook);
  }
  void TearDown() override {
    // The list holds the address of a member of this fixture, so the hook has to come out before
    // the fixture is destroyed.
    GuiGetKeyHooks().Remove(&m_Hook);
    GuiSystemFixture::TearDown();
    XxxSetHeadlessNumLock(-1);
    XxxSetKeyboardLanguage(0);
  }

  CGuiDesktop* Desktop() { return GuiGetActiveDesktop(); }
  CProbe* Probe(CGuiObject* parent, const char* name, const SRect& rect, INT classType = GUI_CLASS_OBJECT) {
    auto* probe = new CProbe(name, rect, &m_Keys, &m_Mice, classType);
    parent->AddChild(probe);
    return probe;
  }
  // Calls the window procedure directly, with no message queue between, so a test can check the
  // effects as soon as it returns.
  static LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) {
    return GuiWindowProc(Window(), message, wParam, lParam);
  }
  // x goes into the low word and y into the high one: Point(5, 40) is 0x00280005. The WORD casts
  // keep a negative x out of y's half: Point(-1, 2) is 0x0002FFFF.
  static LPARAM Point(INT x, INT y) {
    return static_cast<LPARAM>((static_cast<DWORD>(static_cast<WORD>(y)) << 16) | static_cast<WORD>(x));
  }
  void MoveTo(INT x, INT y) { Send(WM_MOUSEMOVE, 0, Point(x, y)); }
  void Click(INT x, INT y) {
    MoveTo(x, y);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, Point(x, y));
    Send(WM_LBUTTONUP, 0, Point(x, y));
  }
  // The names of the objects the mouse events reached, in order.
  std::vector<std::string> MouseTargets() const {
    std::vector<std::string> names;
    for (const SMouseCall& call : m_Mice) names.push_back(call.object);
    return names;
  }
  std::vector<std::string> KeyTargets() const {
    std::vector<std::string> names;
    for (const SKeyCall& call : m_Keys) names.push_back(call.object);
    return names;
  }

  // Logs what reaches the key hooks; answers hookAnswer.
  INT OnHook(SGuiKeyEvent event, INT down) {
    m_Hooked.push_back({"hook", event, down});
    return m_nHookAnswer;
  }

  std::vector<SKeyCall> m_Keys;
  std::vector<SMouseCall> m_Mice;
  std::vector<SKeyCall> m_Hooked;
  // 0 lets the key go on towards the focus; 1 ends its way at the hook.
  INT m_nHookAnswer = 0;
  CGuiKeyHook m_Hook{this, &GuiInputFixture::OnHook};
};

}  // namespace gui_test
