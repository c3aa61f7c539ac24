#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "gui/tests/GuiInputFixture.h"
#include "platform/win32/Win32SdlEvents.h"

namespace gui_test {
namespace {

// The GUI's window shown by a hidden SDL window: events pushed onto SDL's
// queue reach the GUI's objects through the message pump.
class GuiSdlInputTest : public GuiInputFixture {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
      GTEST_SKIP() << "no display: DISPLAY is not set (scripts/test.sh starts Xvfb when it is installed)";
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no display: " << SDL_GetError();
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
    m_Keys.clear();
    m_Mice.clear();
  }
  void TearDown() override {
    if (m_nId != 0) XxxAttachSdlWindow(m_nId, nullptr);
    if (m_pSdl != nullptr) SDL_DestroyWindow(m_pSdl);
    if (g_pGui != nullptr) GuiInputFixture::TearDown();
  }

  static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }
  static void Pump() { GuiPumpMessages(); }
  SDL_Event Key(Uint32 type, SDL_Scancode code, Uint16 mod = KMOD_NONE) const {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = m_nId;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.mod = mod;
    return e;
  }
  SDL_Event Text(const char* text) const {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = m_nId;
    std::strncpy(e.text.text, text, sizeof e.text.text - 1);
    return e;
  }
  SDL_Event WindowEvent(Uint8 what) const {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = m_nId;
    e.window.event = what;
    return e;
  }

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
  EXPECT_EQ(m_Keys[0].event.dwWideChar, 0u);
  EXPECT_EQ(m_Keys[1].event.dwWideChar, static_cast<DWORD>('a'));
  EXPECT_EQ(m_Keys[1].event.wKey, 0);
}

TEST_F(GuiSdlInputTest, TextArrivesAsWholeCodePoints) {
  Push(Text("\xC3\xA9"));
  Push(Text("\xF0\x9F\x98\x80"));
  Pump();
  ASSERT_EQ(m_Keys.size(), 2u);
  EXPECT_EQ(m_Keys[0].event.dwWideChar, 0xE9u);
  EXPECT_EQ(m_Keys[1].event.dwWideChar, 0x1F600u);
}

TEST_F(GuiSdlInputTest, AButtonPressOnAChildIsRoutedToIt) {
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.windowID = m_nId;
  move.motion.x = 60;
  move.motion.y = 70;
  Push(move);
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.windowID = m_nId;
  press.button.button = SDL_BUTTON_LEFT;
  press.button.state = SDL_PRESSED;
  press.button.clicks = 1;
  press.button.x = 60;
  press.button.y = 70;
  Push(press);
  Pump();
  ASSERT_FALSE(m_Mice.empty());
  EXPECT_EQ(m_Mice.back().object, "Child");
  EXPECT_EQ(m_Mice.back().event.bLeftPressed, 1);
  EXPECT_EQ(m_Mice.back().event.x, 10);
  EXPECT_EQ(m_Mice.back().event.y, 20);
}

TEST_F(GuiSdlInputTest, LosingTheWindowsFocusReleasesTheHeldKeys) {
  Push(Key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT));
  Pump();
  ASSERT_EQ(GuiInteraction().heldKeys.size(), 1u);
  m_Keys.clear();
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
