#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/win32/Win32Desktop.h"
#include "platform/tests/SdlTestEvents.h"
#include "platform/win32/Win32SdlEvents.h"
#include "platform/win32/Win32WindowClass.h"

namespace {

LRESULT DisplayClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

// A window of a registered class shown in an SDL window, as the OpenGL
// backend shows its device window.
class Win32DesktopDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = SdlDisplayMissing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    WNDCLASSW cls{};
    cls.lpfnWndProc = DisplayClassProc;
    cls.lpszClassName = u"Display Test Class";
    RegisterClassW(&cls);  // may be left from an earlier run of the test
    m_record = CreateWindowExW(0, u"Display Test Class", u"V\u00f6rna", WS_POPUP | WS_VISIBLE, 0, 0, 320, 240,
                               nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(m_record, nullptr);
    m_sdl = SDL_CreateWindow("", 0, 0, 320, 240, SDL_WINDOW_SHOWN);
    ASSERT_NE(m_sdl, nullptr);
    m_id = SDL_GetWindowID(m_sdl);
  }
  void TearDown() override {
    if (m_id != 0) XxxAttachSdlWindow(m_id, nullptr);
    if (m_sdl != nullptr) SDL_DestroyWindow(m_sdl);
    if (m_record != nullptr) DestroyWindow(m_record);
    UnregisterClassW(u"Display Test Class", nullptr);
  }
  HWND m_record = nullptr;
  SDL_Window* m_sdl = nullptr;
  Uint32 m_id = 0;
};

TEST_F(Win32DesktopDisplayTest, TheTitleReachesTheSdlWindowAsUtf8) {
  // The title given at creation arrives when the SDL window is attached.
  EXPECT_STREQ(SDL_GetWindowTitle(m_sdl), "");
  XxxAttachSdlWindow(m_id, m_record);
  EXPECT_EQ(XxxAttachedSdlWindowId(m_record), m_id);
  EXPECT_EQ(XxxSdlWindowRecord(m_id), m_record);
  EXPECT_STREQ(SDL_GetWindowTitle(m_sdl), "V\xC3\xB6rna");
  // Later titles follow at once; what does not decode arrives replaced.
  ASSERT_TRUE(SetWindowTextW(m_record, u"Gr\u00fc\u00dfe \u2713"));
  EXPECT_STREQ(SDL_GetWindowTitle(m_sdl), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93");
  ASSERT_TRUE(SetWindowTextA(m_record, "x\xFF"));
  EXPECT_STREQ(SDL_GetWindowTitle(m_sdl), "x\xEF\xBF\xBD");
  // A detached SDL window keeps its title; the record's changes no longer
  // reach it.
  XxxAttachSdlWindow(m_id, nullptr);
  ASSERT_TRUE(SetWindowTextA(m_record, "gone"));
  EXPECT_STREQ(SDL_GetWindowTitle(m_sdl), "x\xEF\xBF\xBD");
}

TEST_F(Win32DesktopDisplayTest, TheScreenSaverSwitchIsSdls) {
  XxxAttachSdlWindow(m_id, m_record);
  BOOL active = -1;
  ASSERT_TRUE(SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, 0));
  EXPECT_EQ(SDL_IsScreenSaverEnabled(), SDL_FALSE);
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
  EXPECT_EQ(active, FALSE);
  ASSERT_TRUE(SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0));
  EXPECT_EQ(SDL_IsScreenSaverEnabled(), SDL_TRUE);
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
  EXPECT_EQ(active, TRUE);
  SDL_DisableScreenSaver();  // as SDL starts
}

TEST_F(Win32DesktopDisplayTest, TheForegroundWindowIsTheOneWithSdlsFocus) {
  XxxAttachSdlWindow(m_id, m_record);
  SDL_RaiseWindow(m_sdl);
  SDL_SetWindowInputFocus(m_sdl);
  // Focus arrives as an event from the display server.
  for (int i = 0; i < 100 && SDL_GetKeyboardFocus() != m_sdl; ++i) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    SDL_Delay(10);
  }
  if (SDL_GetKeyboardFocus() != m_sdl) GTEST_SKIP() << "the display server gave the SDL window no focus";
  EXPECT_EQ(GetForegroundWindow(), m_record);
  FLASHWINFO info{sizeof(FLASHWINFO), m_record, FLASHW_TRAY | FLASHW_TIMERNOFG, 3, 500};
  EXPECT_TRUE(FlashWindowEx(&info));
  // Detached, the program's own state answers again.
  XxxAttachSdlWindow(m_id, nullptr);
  ASSERT_TRUE(SetForegroundWindow(m_record));
  EXPECT_EQ(GetForegroundWindow(), m_record);
}

TEST_F(Win32DesktopDisplayTest, AWindowShownBeforeItsFocusArrivesIsInFrontUntilItLosesTheFocus) {
  XxxAttachSdlWindow(m_id, m_record);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  if (SDL_GetKeyboardFocus() == m_sdl) GTEST_SKIP() << "the display server gave the SDL window its focus at once";
  // Shown by the program (as the GUI shows its window before it goes full
  // screen): in front at once, as on Windows.
  ShowWindow(m_record, SW_HIDE);
  ShowWindow(m_record, SW_SHOW);
  EXPECT_EQ(GetForegroundWindow(), m_record);
  // The window system takes the focus away: nothing of ours is in front.
  SDL_Event lost = SdlWindowEvent(m_id, SDL_WINDOWEVENT_FOCUS_LOST);
  ASSERT_EQ(SDL_PushEvent(&lost), 1);
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  EXPECT_EQ(GetForegroundWindow(), nullptr);
}

}  // namespace
