/*
 * Pushes events onto SDL's own queue and checks what the GUI's objects receive from them. SetUp
 * ties the id of a hidden SDL window to the GUI's window handle, gives that window the focus and
 * puts two probes on the desktop. A test then pushes events made for that id, pumps, and reads
 * m_Keys and m_Mice, where the probes' input is recorded. Nothing reaches a probe before Pump
 * runs.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "gui/tests/GuiInputFixture.h"
#include "platform/tests/SdlTestEvents.h"
#include "platform/win32/Win32SdlEvents.h"

namespace gui_test {
namespace {

// The GUI's window shown by a hidden SDL window: events pushed onto SDL's
// queue reach the GUI's objects through the message pump.
class GuiSdlInputTest : public GuiInputFixture {
 protected:
  void SetUp() override {
    const std::string missing = SdlDisplayMissing();
    // The skip returns before the base SetUp has run, so TearDown has to cope with a GUI and an
    // SDL window that were never made.
    if (!missing.empty()) GTEST_SKIP() << missing;
    GuiInputFixture::SetUp();
    m_pSdl = SDL_CreateWindow("", 0, 0, 320, 240, SDL_WINDOW_HIDDEN);
    ASSERT_NE(m_pSdl, nullptr);
    m_nId = SDL_GetWindowID(m_pSdl);
    XxxAttachSdlWindow(m_nId, Window());
    Pump();
    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    Pump();
    box = Probe(Desktop(), "Box", SRect{0, 0, 100, 30});
    child = Probe(Desktop(), "Child", SRect{50, 50, 90, 90});
    GuiSetFocus(box);
    // Forgets the input recorded during the setup, so that the tests can count from zero.
    m_Keys.clear();
    m_Mice.clear();
  }
  void TearDown() override {
    // The id is untied before the SDL window is destroyed, while the GUI's window still exists.
    if (m_nId != 0) XxxAttachSdlWindow(m_nId, nullptr);
    if (m_pSdl != nullptr) SDL_DestroyWindow(m_pSdl);
    if (g_pGui != nullptr) GuiInputFixture::TearDown();
  }

  // SDL_PushEvent answers 1 only when the event was queued; 0 means that an event filter dropped
  // it.
  static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }
  static void Pump() { GuiPumpMessages(); }
  SDL_Event Key(Uint32 type, SDL_Scancode code, Uint16 mod = KMOD_NONE) const {
    return SdlKeyEvent(m_nId, type, code, mod);
  }
  SDL_Event Text(const char* text) const { return SdlTextEvent(m_nId, text); }
  SDL_Event WindowEvent(Uint8 what) const { return SdlWindowEvent(m_nId, what); }

  SDL_Window* m_pSdl = nullptr;
  Uint32 m_nId = 0;
  CProbe* box = nullptr;
  CProbe* child = nullptr;
};

TEST_F(GuiSdlInputTest, AKeyPressWithTextGivesTheKeyThenItsCharacter) {
  Push(Key(SDL_KEYDOWN, SDL_SCANCODE_A));
  Push(Text("a"));
  Pump();
  ASSERT_EQ(m_Keys.size(), 2u);
  EXPECT_EQ(m_Keys[0].object, "Box");
  EXPECT_EQ(m_Keys[0].event.wKey, 0x1E);
  EXPECT_EQ(m_Keys[0].event.dwVirtualKey, static_cast<DWORD>('A'));
  // The two events share nothing: the press has a key and no character, the text a character and
  // no key.
  EXPECT_EQ(m_Keys[0].event.dwWideChar, 0u);
  EXPECT_EQ(m_Keys[1].event.dwWideChar, static_cast<DWORD>('a'));
  EXPECT_EQ(m_Keys[1].event.wKey, 0);
}

TEST_F(GuiSdlInputTest, TextArrivesAsWholeCodePoints) {
  Push(Text("\xC3\xA9"));
  // U+1F600 lies above 0xFFFF and would take two UTF-16 units, yet it has to arrive as one event.
  Push(Text("\xF0\x9F\x98\x80"));
  Pump();
  ASSERT_EQ(m_Keys.size(), 2u);
  EXPECT_EQ(m_Keys[0].event.dwWideChar, 0xE9u);
  EXPECT_EQ(m_Keys[1].event.dwWideChar, 0x1F600u);
}

TEST_F(GuiSdlInputTest, AButtonPressOnAChildIsRoutedToIt) {
  Push(SdlMotionEvent(m_nId, 60, 70));
  Push(SdlButtonEvent(m_nId, SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 60, 70));
  Pump();
  ASSERT_FALSE(m_Mice.empty());
  EXPECT_EQ(m_Mice.back().object, "Child");
  EXPECT_EQ(m_Mice.back().event.bLeftPressed, 1);
  // The position is relative to the child, whose corner is at (50, 50): 60 - 50 = 10 and 70 - 50 =
  // 20.
  EXPECT_EQ(m_Mice.back().event.x, 10);
  EXPECT_EQ(m_Mice.back().event.y, 20);
}

TEST_F(GuiSdlInputTest, LosingTheWindowsFocusReleasesTheHeldKeys) {
  Push(Key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT));
  Pump();
  ASSERT_EQ(GuiInteraction().heldKeys.size(), 1u);
  m_Keys.clear();
  // No key-up is pushed for the shift key. The release seen below is made by the focus loss
  // itself, which also empties heldKeys.
  Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  Pump();
  ASSERT_EQ(m_Keys.size(), 1u);
  EXPECT_EQ(m_Keys[0].event.wKey, 0x2A);
  EXPECT_EQ(m_Keys[0].down, 0);
  EXPECT_TRUE(GuiInteraction().heldKeys.empty());
  EXPECT_FALSE(g_pGui->m_bAppActive);
}

}  // namespace
}  // namespace gui_test
