/*
 * Sends key, character and activation messages, or finished key records, into the GUI and checks
 * what reaches the key hooks, the focused probes and the shared interaction state. A message goes
 * through the window procedure, which builds a key record from wParam and lParam; the record
 * passes the hooks first and then the focus chain. Modifier flags and held keys stay in
 * GuiInteraction() from one message to the next, so the order of the sends matters and table tests
 * reset what a row leaves behind.
 */
#include <gtest/gtest.h>

#include "gui/tests/GuiInputFixture.h"
#include "platform/win32/Win32Keyboard.h"

namespace gui_test {
namespace {

using GuiKeyInputTest = GuiInputFixture;

// The record's modifier flags as text: C S A, then lc ls la rc rs ra.
std::string Modifiers(const SGuiKeyEvent& e) {
  std::string text;
  // Flags and names are paired by index, so both arrays must keep the same order. A held left
  // Shift sets bShift and bLeftShift and gives "S ls".
  const BYTE flags[9] = {e.bCtrl, e.bShift, e.bAlt, e.bLeftCtrl, e.bLeftShift, e.bLeftAlt, e.bRightCtrl,
                         e.bRightShift, e.bRightAlt};
  const char* names[9] = {"C", "S", "A", "lc", "ls", "la", "rc", "rs", "ra"};
  for (int i = 0; i < 9; ++i) {
    if (flags[i] != 0) text += std::string(text.empty() ? "" : " ") + names[i];
  }
  return text;
}

TEST_F(GuiKeyInputTest, KeyMessagesBecomeKeyRecords) {
  struct Case {
    const char* what;
    int numLock;
    UINT message;
    WPARAM wParam;
    DWORD lParam;
    INT down;
    // The scan code from bits 16 to 23 of lParam, plus 0x100 when the extended bit 24 is set:
    // 0x00470001 gives 0x47 (keypad 7), 0x01470001 gives 0x147 (Home).
    WORD key;
    // Not simply wParam. With Num Lock off keypad 7 arrives as 0x24 and is recorded as 0x67
    // without a character; with Num Lock on it arrives as 0x67 and is recorded as '7' with one.
    // wParam is kept as it is where lParam has no scan code (0x99). Right Alt is recorded as
    // VK_LMENU too, so only wKey and the side flags tell the two Alts apart.
    DWORD virtualKey;
    BYTE character;
    // A key down repeats when bit 30, the previous state, is set: 0x401E0001 gives 1. That bit is
    // set in a normal key up as well, so there the repeat count decides: 0xC01E0001 gives 0,
    // 0xC01E0003 gives 1.
    BYTE repeat;
    const char* modifiers;  // after the message
  };
  const Case cases[] = {
      {"A down", 0, WM_KEYDOWN, 'A', 0x001E0001u, 1, 0x1E, 'A', 0, 0, ""},
      {"A repeated", 0, WM_KEYDOWN, 'A', 0x401E0001u, 1, 0x1E, 'A', 0, 1, ""},
      {"A up once", 0, WM_KEYUP, 'A', 0xC01E0001u, 0, 0x1E, 'A', 0, 0, ""},
      {"A up after repeats", 0, WM_KEYUP, 'A', 0xC01E0003u, 0, 0x1E, 'A', 0, 1, ""},
      {"no layout key: wParam", 0, WM_KEYDOWN, 0x99, 0x00000001u, 1, 0, 0x99, 0, 0, ""},
      {"keypad 7, Num Lock off", 0, WM_KEYDOWN, 0x24, 0x00470001u, 1, 0x47, 0x67, 0, 0, ""},
      {"keypad 7, Num Lock on", 1, WM_KEYDOWN, 0x67, 0x00470001u, 1, 0x47, '7', '7', 0, ""},
      {"keypad 0, Num Lock on", 1, WM_KEYDOWN, 0x60, 0x00520001u, 1, 0x52, '0', '0', 0, ""},
      {"keypad point, Num Lock on", 1, WM_KEYDOWN, 0x6E, 0x00530001u, 1, 0x53, 0xBE, '.', 0, ""},
      {"Home (extended), Num Lock on", 1, WM_KEYDOWN, 0x24, 0x01470001u, 1, 0x147, 0x67, 0, 0, ""},
      {"left Shift", 0, WM_KEYDOWN, VK_SHIFT, 0x002A0001u, 1, 0x2A, VK_LSHIFT, 0, 0, "S ls"},
      {"right Shift", 0, WM_KEYDOWN, VK_SHIFT, 0x00360001u, 1, 0x36, VK_RSHIFT, 0, 0, "S rs"},
      {"left Ctrl", 0, WM_KEYDOWN, VK_CONTROL, 0x001D0001u, 1, 0x1D, VK_LCONTROL, 0, 0, "C lc"},
      {"left Alt", 0, WM_SYSKEYDOWN, VK_MENU, 0x20380001u, 1, 0x38, VK_LMENU, 0, 0, "A la"},
      {"right Alt by the extended bit", 0, WM_SYSKEYDOWN, VK_MENU, 0x21380001u, 1, 0x138, VK_LMENU, 0, 0,
       "A ra"},
      {"right Alt up", 0, WM_KEYUP, VK_MENU, 0xC1380001u, 0, 0x138, VK_LMENU, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Modifiers last beyond the message that set them. Without this reset the right Shift row
    // would still carry the left Shift of the row before and read "S ls rs".
    GuiInteraction().keyState = SGuiKeyEvent{};
    XxxSetHeadlessNumLock(c.numLock);
    m_Hooked.clear();
    // Going through LONG extends the sign when LPARAM has 64 bits, so a key up with bit 31 set
    // arrives as a negative value, as it does from the system.
    Send(c.message, c.wParam, static_cast<LPARAM>(static_cast<LONG>(c.lParam)));
    ASSERT_EQ(m_Hooked.size(), 1u);
    const SGuiKeyEvent& e = m_Hooked[0].event;
    EXPECT_EQ(m_Hooked[0].down, c.down);
    EXPECT_EQ(e.wKey, c.key);
    EXPECT_EQ(e.dwVirtualKey, c.virtualKey);
    EXPECT_EQ(e.chCharacter, c.character);
    // Only character messages fill dwWideChar; other tests use this to tell typed text from key
    // presses.
    EXPECT_EQ(e.dwWideChar, 0u);
    EXPECT_EQ(e.bRepeat, c.repeat);
    EXPECT_EQ(Modifiers(e), c.modifiers);
  }
}

TEST_F(GuiKeyInputTest, ReleasingOneSideKeepsTheModifierWhileTheOtherIsHeld) {
  struct Step {
    UINT message;
    DWORD lParam;
    const char* modifiers;
  };
  const Step steps[] = {
      {WM_KEYDOWN, 0x002A0001u, "S ls"},       {WM_KEYDOWN, 0x00360001u, "S ls rs"},
      {WM_KEYUP, 0xC0360001u, "S ls"},         {WM_KEYUP, 0xC02A0001u, ""},
      {WM_SYSKEYDOWN, 0x20380001u, "A la"},    {WM_SYSKEYDOWN, 0x21380001u, "A la ra"},
      {WM_SYSKEYUP, 0xE0380001u, "A ra"},      {WM_SYSKEYUP, 0xE1380001u, ""},
  };
  // The state is deliberately not reset between steps: each expected text builds on the keys still
  // held. The common flag goes only with the last side, so releasing right Shift leaves "S ls" and
  // releasing left Shift after it leaves nothing.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.lParam);
    // wParam is 0 throughout, so the side can only come from the scan code and the extended bit in
    // lParam.
    Send(step.message, 0, static_cast<LPARAM>(static_cast<LONG>(step.lParam)));
    EXPECT_EQ(Modifiers(GuiInteraction().keyState), step.modifiers);
  }
}

TEST_F(GuiKeyInputTest, CharacterMessagesCarryTheWholeCodePoint) {
  // The code point lies above 0xFFFF, so a 16-bit field on the way would cut it to 0xF600. Bit 30
  // of lParam makes the record a repeat.
  Send(WM_CHAR, 0x1F600, 0x40000001);
  ASSERT_EQ(m_Hooked.size(), 1u);
  EXPECT_EQ(m_Hooked[0].event.dwWideChar, 0x1F600u);
  EXPECT_EQ(m_Hooked[0].event.chCharacter, 0x00);
  EXPECT_EQ(m_Hooked[0].event.dwVirtualKey, 0u);
  EXPECT_EQ(m_Hooked[0].event.wKey, 0);
  EXPECT_EQ(m_Hooked[0].event.bRepeat, 1);
  EXPECT_EQ(m_Hooked[0].down, 1);
}

TEST_F(GuiKeyInputTest, AKeypadDigitGoesOutOfTheHeldKeysWhenItComesUp) {
  CProbe* box = Probe(Desktop(), "Box", SRect{0, 0, 50, 20});
  GuiSetFocus(box);
  XxxSetHeadlessNumLock(true);
  Send(WM_KEYDOWN, 0x67, 0x00470001);  // keypad 7 goes down as the digit
  ASSERT_EQ(GuiInteraction().heldKeys.size(), 1u);
  EXPECT_EQ(GuiInteraction().heldKeys[0].dwVirtualKey, static_cast<DWORD>('7'));
  // The held entry is stored under '7' while this message says 0x67, so the release must still
  // find it. An entry left behind would be released a second time when the application switches.
  Send(WM_KEYUP, 0x67, static_cast<LPARAM>(static_cast<LONG>(0xC0470001u)));
  EXPECT_TRUE(GuiInteraction().heldKeys.empty());
  XxxSetHeadlessNumLock(false);
}

TEST_F(GuiKeyInputTest, HeldKeysAreReleasedInOrderWhenTheApplicationSwitches) {
  CProbe* box = Probe(Desktop(), "Box", SRect{0, 0, 50, 20});
  GuiSetFocus(box);
  Send(WM_KEYDOWN, VK_SHIFT, 0x002A0001);  // Shift
  Send(WM_KEYDOWN, 'A', 0x001E0001);
  Send(WM_KEYDOWN, 'A', 0x401E0001);  // a repeat is not queued again
  Send(WM_KEYUP, 'A', static_cast<LPARAM>(static_cast<LONG>(0xC01E0001u)));
  Send(WM_KEYDOWN, 'Q', 0x00100001);
  // Shift and Q are left; A went out with its own key up.
  ASSERT_EQ(GuiInteraction().heldKeys.size(), 2u);
  // Cleared so that the log below holds nothing but the releases made by the switch.
  m_Keys.clear();
  // wParam 0 means that the application loses activation, 1 that it gets it back.
  EXPECT_EQ(Send(WM_ACTIVATEAPP, 0, 0), 0);
  EXPECT_FALSE(g_pGui->m_bAppActive);
  ASSERT_EQ(m_Keys.size(), 2u);
  EXPECT_EQ(m_Keys[0].event.wKey, 0x2A);
  EXPECT_EQ(m_Keys[0].down, 0);
  EXPECT_EQ(m_Keys[0].event.bShift, 1);  // the record as it went down
  EXPECT_EQ(m_Keys[1].event.wKey, 0x10);
  EXPECT_EQ(m_Keys[1].down, 0);
  EXPECT_TRUE(GuiInteraction().heldKeys.empty());
  // The real Shift up may go to another application, so the switch itself has to clear the
  // modifiers.
  EXPECT_EQ(Modifiers(GuiInteraction().keyState), "");
  // The next key carries no Shift.
  Send(WM_KEYDOWN, 'B', 0x00300001);
  EXPECT_EQ(m_Keys.back().event.bShift, 0);
  EXPECT_EQ(Send(WM_ACTIVATEAPP, 1, 0), 0);
  EXPECT_TRUE(g_pGui->m_bAppActive);
}

TEST_F(GuiKeyInputTest, ATabThatMovesTheFocusDoesNotTypeIntoTheNextBox) {
  CProbe* first = Probe(Desktop(), "First", SRect{0, 0, 50, 20});
  CProbe* second = Probe(Desktop(), "Second", SRect{0, 30, 50, 50});
  // The focus moves during the key down, before the tab character of the same key press arrives.
  // That character would otherwise be the first text in Second.
  first->onKey = [&](const SGuiKeyEvent& e, INT down) {
    if (down != 0 && e.dwVirtualKey == VK_TAB) GuiSetFocus(second);
  };
  first->keyAnswer = 1;
  GuiSetFocus(first);
  const LPARAM tab = 0x000F0001;
  Send(WM_KEYDOWN, VK_TAB, tab);
  Send(WM_CHAR, '\t', tab);
  Send(WM_KEYDOWN, 'B', 0x00300001);
  Send(WM_CHAR, 'b', 0x00300001);
  std::vector<std::string> typed;
  for (const SKeyCall& call : m_Keys) {
    // Key presses have no wide character, so this picks out the text alone.
    if (call.event.dwWideChar != 0) typed.push_back(call.object + ":" + static_cast<char>(call.event.dwWideChar));
  }
  EXPECT_EQ(typed, std::vector<std::string>{"Second:b"});
  // No key is left marked, although Tab never came up: swallowing ends early enough for 'b' to get
  // through.
  EXPECT_EQ(GuiInteraction().swallowedKey, 0);
}

// A key that opens a box and types nothing (F11): text that comes after
// its key went up, with no key press of its own (an input method's, a
// pushed one, carrying the last key's data), is typed into the box.
TEST_F(GuiKeyInputTest, TextAfterTheFocusMovingKeyWentUpReachesTheNewFocus) {
  constexpr DWORD kVkF11 = 0x7A;
  CProbe* menu = Probe(Desktop(), "Menu", SRect{0, 0, 50, 20});
  CProbe* box = Probe(Desktop(), "Box", SRect{0, 30, 50, 50});
  menu->onKey = [&](const SGuiKeyEvent& e, INT down) {
    if (down != 0 && e.dwVirtualKey == kVkF11) GuiSetFocus(box);
  };
  menu->keyAnswer = 1;
  struct SCase {
    const char* name;
    UINT between;  // 0: the text follows the key down directly
    const char* typed;
  };
  const SCase cases[] = {
      {"the key's own character", 0, ""},
      {"after the key went up", WM_KEYUP, "Box:s"},
      {"after a click", WM_LBUTTONDOWN, "Box:s"},
  };
  // The character below carries this same lParam in each case, so its data cannot tell the key's
  // own character from pushed text. Only what happened in between can.
  const LPARAM f11 = 0x00570001;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    GuiSetFocus(menu);
    m_Keys.clear();
    Send(WM_KEYDOWN, kVkF11, f11);
    if (c.between == WM_KEYUP) Send(WM_KEYUP, kVkF11, static_cast<LPARAM>(static_cast<LONG>(0xC0570001u)));
    if (c.between == WM_LBUTTONDOWN) {
      // 0x00280005 is the point (5, 40), inside Box, which already has the focus. F11 stays down
      // here, so it is the click that ends the swallowing.
      Send(WM_LBUTTONDOWN, MK_LBUTTON, 0x00280005);
      Send(WM_LBUTTONUP, 0, 0x00280005);
    }
    Send(WM_CHAR, 's', f11);
    std::string typed;
    for (const SKeyCall& call : m_Keys)
      if (call.event.dwWideChar != 0) typed += call.object + ":" + static_cast<char>(call.event.dwWideChar);
    EXPECT_EQ(typed, c.typed);
    // The first case has not released F11 yet; the next one must start with the key up.
    if (c.between == 0) Send(WM_KEYUP, kVkF11, static_cast<LPARAM>(static_cast<LONG>(0xC0570001u)));
  }
}

TEST_F(GuiKeyInputTest, KeysTheSystemMustNotSeeEndInTheWindowProcedure) {
  struct Case {
    UINT message;
    WPARAM wParam;
    DWORD lParam;
    // The expected return value: true ends the message here, false leaves it to the default
    // handling.
    bool kept;
  };
  // The message counts as well as the key: F10 is kept as WM_SYSKEYDOWN but passed on as
  // WM_KEYDOWN, and Alt+X is passed on although it is a system key.
  const Case cases[] = {
      {WM_KEYUP, VK_SNAPSHOT, 0xC1370001u, true},   {WM_KEYDOWN, VK_LWIN, 0x015B0001u, true},
      {WM_KEYUP, VK_RWIN, 0x015C0001u, true},       {WM_SYSKEYDOWN, VK_F10, 0x00440001u, true},
      {WM_SYSKEYDOWN, VK_MENU, 0x20380001u, true},  {WM_SYSKEYDOWN, VK_MENU, 0x21380001u, true},
      {WM_SYSKEYDOWN, 'X', 0x202D0001u, false},     {WM_KEYDOWN, VK_F10, 0x00440001u, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lParam);
    // Starts at -1 so that the 0 expected below proves the call wrote it, also for messages it
    // does not keep.
    LRESULT result = -1;
    EXPECT_EQ(GuiHandleWindowMessage(g_pGui, Window(), c.message, c.wParam,
                                     static_cast<LPARAM>(static_cast<LONG>(c.lParam)), &result),
              c.kept);
    EXPECT_EQ(result, 0);
  }
  // Painting validates the window; closing it is left to the game (the
  // default handling would destroy the window).
  EXPECT_EQ(Send(WM_PAINT, 0, 0), 0);
  EXPECT_EQ(XxxPaintValidations(Window()), 1);
  EXPECT_EQ(Send(WM_CLOSE, 0, 0), 0);
  EXPECT_TRUE(IsWindow(Window()));
}

TEST_F(GuiKeyInputTest, AWindowWithoutAGuiGetsTheDefaultHandling) {
  HWND window = Window();
  GuiDetachWindow();
  // The fixture's hook is still in the list, so an empty log shows that the key never became a
  // record.
  m_Hooked.clear();
  GuiWindowProc(window, WM_KEYDOWN, 'A', 0x001E0001);
  EXPECT_TRUE(m_Hooked.empty());
  GuiWindowProc(window, WM_CLOSE, 0, 0);  // the default handling destroys it
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(GuiKeyInputTest, DispatchRoutesThroughHooksModalAndTheFocusChain) {
  struct Case {
    const char* what;
    std::function<void(CProbe* outer, CProbe* inner, CProbe* leaf, CProbe* other)> setup;
    INT hookAnswer;
    std::vector<std::string> reached;
    const char* focusAfter;  // "leaf", "desktop", "none", ...
  };
  // Leaf sits in Inner and Inner in Outer; Other stands beside them. A disabled Leaf is passed
  // over and its parents still get the key, but a disabled Inner stops the key before even Leaf
  // sees it, so the ancestors have to be checked before the first handler is called.
  const Case cases[] = {
      {"a hook takes the key", [](CProbe*, CProbe*, CProbe*, CProbe*) {}, 1, {}, "leaf"},
      {"bubbles to the first taker",
       [](CProbe*, CProbe* inner, CProbe*, CProbe*) { inner->keyAnswer = 1; }, 0, {"Leaf", "Inner"}, "leaf"},
      {"a disabled focus object is skipped",
       [](CProbe* outer, CProbe*, CProbe* leaf, CProbe*) {
         leaf->SetDisabled(true);
         outer->keyAnswer = 1;
       },
       0, {"Inner", "Outer"}, "leaf"},
      {"a disabled ancestor drops the key",
       [](CProbe*, CProbe* inner, CProbe*, CProbe*) { inner->SetDisabled(true); }, 0, {}, "leaf"},
      {"an invisible ancestor clears the focus",
       [](CProbe*, CProbe* inner, CProbe*, CProbe*) { inner->SetVisible(false); }, 0, {}, "none"},
      {"no focus: the desktop takes it, the key is dropped",
       [](CProbe*, CProbe*, CProbe*, CProbe*) { GuiSetFocus(nullptr); }, 0, {}, "desktop"},
      {"the modal object gets keys of a focus outside it",
       [](CProbe*, CProbe*, CProbe* leaf, CProbe* other) {
         // The focus is set after the modal object, to an object outside it. It stays on Leaf
         // while the key goes to Other.
         GuiSetModal(other);
         GuiSetFocus(leaf);
       },
       0, {"Other"}, "leaf"},
      {"a handler that moves the focus ends the chain",
       [](CProbe*, CProbe*, CProbe* leaf, CProbe* other) {
         // Leaf answers 0, so the key would normally go on to Inner; the changed focus alone stops
         // it.
         leaf->onKey = [other](const SGuiKeyEvent&, INT) { GuiSetFocus(other); };
       },
       0, {"Leaf"}, "other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each row, because disabling, hiding and answers set by a row stay with its
    // probes.
    CProbe* outer = Probe(Desktop(), "Outer", SRect{0, 0, 100, 100});
    CProbe* inner = Probe(outer, "Inner", SRect{0, 0, 50, 50});
    CProbe* leaf = Probe(inner, "Leaf", SRect{0, 0, 20, 20});
    CProbe* other = Probe(Desktop(), "Other", SRect{200, 0, 300, 100});
    GuiSetFocus(leaf);
    // Runs after the focus is on Leaf, so a row can override it, and before the logs are cleared,
    // so its own effects do not count.
    c.setup(outer, inner, leaf, other);
    m_nHookAnswer = c.hookAnswer;
    m_Keys.clear();
    m_Hooked.clear();
    SGuiKeyEvent key;
    key.wKey = 0x10;
    GuiDispatchKeyEvent(key, 1);
    // Holds for every row: the hook sees the key even when it is dropped afterwards.
    EXPECT_EQ(m_Hooked.size(), 1u);
    EXPECT_EQ(KeyTargets(), c.reached);
    const std::string focus = c.focusAfter;
    CGuiObject* expected = focus == "leaf" ? leaf : focus == "other" ? other
                           : focus == "desktop" ? static_cast<CGuiObject*>(Desktop()) : nullptr;
    EXPECT_EQ(GuiGetFocus(), expected);
    // One row makes Other modal. It is deleted below, and the next row has to start without a
    // modal object.
    GuiSetModal(nullptr);
    delete outer;
    delete other;
    m_nHookAnswer = 0;
  }
}

TEST_F(GuiKeyInputTest, TheFirstHookThatTakesAKeyEndsTheBroadcast) {
  struct SHook {
    INT answer;
    int calls = 0;
    INT On(SGuiKeyEvent, INT) {
      ++calls;
      return answer;
    }
  };
  SHook taker{5};
  SHook later{0};
  CGuiKeyHook first(&taker, &SHook::On);
  CGuiKeyHook second(&later, &SHook::On);
  GuiGetKeyHooks().Add(&first);
  GuiGetKeyHooks().Add(&second);
  CProbe* box = Probe(Desktop(), "Box", SRect{0, 0, 50, 20});
  GuiSetFocus(box);
  // The taker's own answer comes back unchanged, 5 and not just 1.
  EXPECT_EQ(GuiDispatchKeyEvent(SGuiKeyEvent{}, 1), 5);
  EXPECT_EQ(m_Hooked.size(), 1u);  // the fixture's hook came first
  EXPECT_EQ(taker.calls, 1);
  EXPECT_EQ(later.calls, 0);
  EXPECT_TRUE(m_Keys.empty());
}

}  // namespace
}  // namespace gui_test
