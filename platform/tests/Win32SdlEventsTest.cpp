#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/tests/SdlTestEvents.h"
#include "platform/win32/Win32SdlEvents.h"
#include "platform/win32/Win32Windows.h"

namespace {

struct SSdlSeen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool sent;
};

std::vector<SSdlSeen>* g_pSdlSentLog = nullptr;

LRESULT SdlEventsRecordSent(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_pSdlSentLog != nullptr) g_pSdlSentLog->push_back({message, wParam, lParam, true});
  return 0;
}

// A record of 320 x 240 at (100, 50) without a frame, attached to a hidden
// SDL window; events are pushed onto SDL's queue as the video driver would.
class Win32SdlEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = SdlDisplayMissing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    m_record = XxxCreateHeadlessWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, RECT{100, 50, 420, 290},
                                       SdlEventsRecordSent);
    ASSERT_NE(m_record, nullptr);
    m_sdl = SDL_CreateWindow("", 0, 0, 320, 240, SDL_WINDOW_HIDDEN);
    ASSERT_NE(m_sdl, nullptr);
    m_id = SDL_GetWindowID(m_sdl);
    XxxAttachSdlWindow(m_id, m_record);
    Messages();  // whatever the new window brought
    g_pSdlSentLog = &m_sent;
  }

  void TearDown() override {
    g_pSdlSentLog = nullptr;
    if (m_id != 0) XxxAttachSdlWindow(m_id, nullptr);
    if (m_sdl != nullptr) SDL_DestroyWindow(m_sdl);
    if (m_record != nullptr) DestroyWindow(m_record);
  }

  // The messages made since the last call: those sent to the procedure,
  // then those posted, in order.
  std::vector<SSdlSeen> Messages() {
    std::vector<SSdlSeen> posted;
    MSG msg;
    while (PeekMessageA(&msg, m_record, 0, 0, PM_REMOVE)) posted.push_back({msg.message, msg.wParam, msg.lParam, false});
    std::vector<SSdlSeen> all = m_sent;
    m_sent.clear();
    all.insert(all.end(), posted.begin(), posted.end());
    return all;
  }

  SDL_Event Key(Uint32 type, SDL_Scancode code, Uint16 mod, Uint8 repeat = 0) const {
    return SdlKeyEvent(m_id, type, code, mod, repeat);
  }
  SDL_Event Text(const char* text) const { return SdlTextEvent(m_id, text); }
  SDL_Event Window(Uint8 what, Sint32 data1 = 0, Sint32 data2 = 0, Uint32 id = 0) const {
    return SdlWindowEvent(id != 0 ? id : m_id, what, data1, data2);
  }
  SDL_Event Motion(Sint32 x, Sint32 y) const { return SdlMotionEvent(m_id, x, y); }
  SDL_Event Button(Uint32 type, Uint8 button, Uint8 clicks, Sint32 x, Sint32 y) const {
    return SdlButtonEvent(m_id, type, button, clicks, x, y);
  }
  SDL_Event Wheel(Sint32 y) const { return SdlWheelEvent(m_id, y); }

  struct SEventCase {
    const char* what;
    SDL_Event event;
    std::vector<SSdlSeen> expected;
  };

  void RunCases(const std::vector<SEventCase>& cases) {
    for (const SEventCase& c : cases) {
      SDL_Event event = c.event;
      ASSERT_EQ(SDL_PushEvent(&event), 1) << c.what;
      const std::vector<SSdlSeen> seen = Messages();
      ASSERT_EQ(seen.size(), c.expected.size()) << c.what;
      for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].message, c.expected[i].message) << c.what << " #" << i;
        EXPECT_EQ(seen[i].wParam, c.expected[i].wParam) << c.what << " #" << i;
        EXPECT_EQ(static_cast<DWORD>(seen[i].lParam), static_cast<DWORD>(c.expected[i].lParam))
            << c.what << " #" << i;
        EXPECT_EQ(seen[i].sent, c.expected[i].sent) << c.what << " #" << i;
      }
    }
  }

  static LPARAM Bits(DWORD bits) { return static_cast<LPARAM>(static_cast<LONG>(bits)); }

  HWND m_record = nullptr;
  SDL_Window* m_sdl = nullptr;
  Uint32 m_id = 0;
  std::vector<SSdlSeen> m_sent;
};

TEST_F(Win32SdlEventsTest, KeysBecomeKeyMessagesWithScanCodesAndCharacters) {
  const Uint16 alt = KMOD_LALT;
  const std::vector<SEventCase> cases = {
      {"A down", Key(SDL_KEYDOWN, SDL_SCANCODE_A, 0), {{WM_KEYDOWN, 'A', Bits(0x001E0001), false}}},
      {"a typed", Text("a"), {{WM_CHAR, 'a', Bits(0x001E0001), false}}},
      {"A held", Key(SDL_KEYDOWN, SDL_SCANCODE_A, 0, 1), {{WM_KEYDOWN, 'A', Bits(0x401E0001), false}}},
      {"A up", Key(SDL_KEYUP, SDL_SCANCODE_A, 0), {{WM_KEYUP, 'A', Bits(0xC01E0001), false}}},
      {"Up", Key(SDL_KEYDOWN, SDL_SCANCODE_UP, 0), {{WM_KEYDOWN, VK_UP, Bits(0x01480001), false}}},
      {"Print up", Key(SDL_KEYUP, SDL_SCANCODE_PRINTSCREEN, 0),
       {{WM_KEYUP, VK_SNAPSHOT, Bits(0xC1370001), false}}},
      {"right Ctrl", Key(SDL_KEYDOWN, SDL_SCANCODE_RCTRL, KMOD_RCTRL),
       {{WM_KEYDOWN, VK_CONTROL, Bits(0x011D0001), false}}},
      {"Alt down", Key(SDL_KEYDOWN, SDL_SCANCODE_LALT, alt), {{WM_SYSKEYDOWN, VK_MENU, Bits(0x20380001), false}}},
      {"Alt+F4", Key(SDL_KEYDOWN, SDL_SCANCODE_F4, alt), {{WM_SYSKEYDOWN, VK_F1 + 3, Bits(0x203E0001), false}}},
      {"Alt up", Key(SDL_KEYUP, SDL_SCANCODE_LALT, 0), {{WM_SYSKEYUP, VK_MENU, Bits(0xC0380001), false}}},
      {"F10", Key(SDL_KEYDOWN, SDL_SCANCODE_F10, 0), {{WM_SYSKEYDOWN, VK_F1 + 9, Bits(0x00440001), false}}},
      {"Ctrl+Alt+Q", Key(SDL_KEYDOWN, SDL_SCANCODE_Q, KMOD_LCTRL | alt),
       {{WM_KEYDOWN, 'Q', Bits(0x20100001), false}}},
      // The keypad's virtual keys follow Num Lock.
      {"keypad 7", Key(SDL_KEYDOWN, SDL_SCANCODE_KP_7, KMOD_NUM), {{WM_KEYDOWN, 0x67, Bits(0x00470001), false}}},
      {"keypad period", Key(SDL_KEYDOWN, SDL_SCANCODE_KP_PERIOD, KMOD_NUM),
       {{WM_KEYDOWN, 0x6E, Bits(0x00530001), false}}},
      {"keypad 5 without Num Lock", Key(SDL_KEYDOWN, SDL_SCANCODE_KP_5, 0),
       {{WM_KEYDOWN, 0x0C, Bits(0x004C0001), false}}},
      {"keypad 7 without Num Lock", Key(SDL_KEYDOWN, SDL_SCANCODE_KP_7, 0),
       {{WM_KEYDOWN, VK_HOME, Bits(0x00470001), false}}},
      // Characters in Windows-1252, with the last key-down's parameter.
      {"e acute", Text("\xC3\xA9"), {{WM_CHAR, 0xE9, Bits(0x00470001), false}}},
      {"euro and cyrillic", Text("\xE2\x82\xAC\xD0\x96"),
       {{WM_CHAR, 0x80, Bits(0x00470001), false}, {WM_CHAR, '?', Bits(0x00470001), false}}},
      {"key without a scan code", Key(SDL_KEYDOWN, SDL_SCANCODE_KP_HEXADECIMAL, 0), {}},
  };
  RunCases(cases);
}

TEST_F(Win32SdlEventsTest, MouseEventsBecomeMouseMessages) {
  const std::vector<SEventCase> cases = {
      {"move", Motion(10, 20), {{WM_MOUSEMOVE, 0, Bits(0x0014000A), false}}},
      {"left down", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 10, 20),
       {{WM_LBUTTONDOWN, MK_LBUTTON, Bits(0x0014000A), false}}},
      {"right twice", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 2, 11, 21),
       {{WM_RBUTTONDBLCLK, MK_LBUTTON | MK_RBUTTON, Bits(0x0015000B), false}}},
      {"left up", Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 11, 21),
       {{WM_LBUTTONUP, MK_RBUTTON, Bits(0x0015000B), false}}},
      {"shift", Key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT), {{WM_KEYDOWN, VK_SHIFT, Bits(0x002A0001), false}}},
      {"move with shift", Motion(-3, 5), {{WM_MOUSEMOVE, MK_RBUTTON | MK_SHIFT, Bits(0x0005FFFD), false}}},
      {"shift up", Key(SDL_KEYUP, SDL_SCANCODE_LSHIFT, 0), {{WM_KEYUP, VK_SHIFT, Bits(0xC02A0001), false}}},
      {"x1 down", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 1, 4, 6),
       {{WM_XBUTTONDOWN, (WPARAM{XBUTTON1} << 16) | MK_RBUTTON | MK_XBUTTON1, Bits(0x00060004), false}}},
      {"middle third click", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 3, 4, 6),
       {{WM_MBUTTONDOWN, MK_RBUTTON | MK_MBUTTON | MK_XBUTTON1, Bits(0x00060004), false}}},
      // The wheel gives the cursor on the screen: the client area is at (100, 50).
      {"wheel towards the user", Wheel(-1),
       {{WM_MOUSEWHEEL, (WPARAM{0xFF88} << 16) | MK_RBUTTON | MK_MBUTTON | MK_XBUTTON1, Bits(0x00380068), false}}},
      {"wheel two notches away", Wheel(2),
       {{WM_MOUSEWHEEL, (WPARAM{240} << 16) | MK_RBUTTON | MK_MBUTTON | MK_XBUTTON1, Bits(0x00380068), false}}},
      {"x1 up", Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_X1, 1, 4, 6),
       {{WM_XBUTTONUP, (WPARAM{XBUTTON1} << 16) | MK_RBUTTON | MK_MBUTTON, Bits(0x00060004), false}}},
      {"middle up", Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 1, 4, 6),
       {{WM_MBUTTONUP, MK_RBUTTON, Bits(0x00060004), false}}},
      {"right up", Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 1, 4, 6), {{WM_RBUTTONUP, 0, Bits(0x00060004), false}}},
  };
  RunCases(cases);
}

TEST_F(Win32SdlEventsTest, WindowEventsAreSentToTheProcedure) {
  const std::vector<SEventCase> cases = {
      {"resized", Window(SDL_WINDOWEVENT_SIZE_CHANGED, 320, 200),
       {{WM_SIZE, SIZE_RESTORED, Bits(0x00C80140), true}}},
      {"focus", Window(SDL_WINDOWEVENT_FOCUS_GAINED),
       {{WM_ACTIVATEAPP, TRUE, 0, true}, {WM_ACTIVATE, WA_ACTIVE, 0, true}}},
      {"focus again", Window(SDL_WINDOWEVENT_FOCUS_GAINED), {{WM_ACTIVATE, WA_ACTIVE, 0, true}}},
      {"minimised", Window(SDL_WINDOWEVENT_MINIMIZED), {{WM_SIZE, SIZE_MINIMIZED, 0, true}}},
      // The record's client area: 320 x 240.
      {"restored", Window(SDL_WINDOWEVENT_RESTORED), {{WM_SIZE, SIZE_RESTORED, Bits(0x00F00140), true}}},
      {"maximised", Window(SDL_WINDOWEVENT_MAXIMIZED), {{WM_SIZE, SIZE_MAXIMIZED, Bits(0x00F00140), true}}},
      {"focus lost", Window(SDL_WINDOWEVENT_FOCUS_LOST),
       {{WM_ACTIVATE, WA_INACTIVE, 0, true}, {WM_ACTIVATEAPP, FALSE, 0, true}}},
      {"close", Window(SDL_WINDOWEVENT_CLOSE), {{WM_CLOSE, 0, 0, true}}},
      {"moved", Window(SDL_WINDOWEVENT_MOVED, 5, 5), {}},
  };
  RunCases(cases);
}

// Focus passing between two windows of the program in one pump is no
// change of the active application.
TEST_F(Win32SdlEventsTest, FocusMovingBetweenOwnWindowsKeepsTheApplicationActive) {
  HWND other = XxxCreateHeadlessWindow(nullptr, WS_POPUP, 0, RECT{0, 0, 10, 10}, SdlEventsRecordSent);
  ASSERT_NE(other, nullptr);
  const Uint32 otherId = m_id + 1000;  // no SDL window needs to exist for the id
  XxxAttachSdlWindow(otherId, other);
  SDL_Event events[] = {Window(SDL_WINDOWEVENT_FOCUS_GAINED), Window(SDL_WINDOWEVENT_FOCUS_LOST),
                        Window(SDL_WINDOWEVENT_FOCUS_GAINED, 0, 0, otherId)};
  for (SDL_Event& e : events) ASSERT_EQ(SDL_PushEvent(&e), 1);
  const std::vector<SSdlSeen> seen = Messages();
  // ACTIVATEAPP to both windows, then the two activations and the one
  // deactivation; no ACTIVATEAPP FALSE.
  std::vector<UINT> messages;
  for (const SSdlSeen& s : seen) messages.push_back(s.message);
  EXPECT_EQ(messages, (std::vector<UINT>{WM_ACTIVATEAPP, WM_ACTIVATEAPP, WM_ACTIVATE, WM_ACTIVATE, WM_ACTIVATE}));
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].wParam, WPARAM{TRUE});
  EXPECT_EQ(seen[1].wParam, WPARAM{TRUE});
  EXPECT_EQ(seen[3].wParam, WA_INACTIVE);
  EXPECT_EQ(seen[4].wParam, WA_ACTIVE);
  // The focused window going away leaves the application inactive: the
  // next focus activates it again.
  XxxAttachSdlWindow(otherId, nullptr);
  DestroyWindow(other);
  SDL_Event focus = Window(SDL_WINDOWEVENT_FOCUS_GAINED);
  ASSERT_EQ(SDL_PushEvent(&focus), 1);
  const std::vector<SSdlSeen> again = Messages();
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[0].message, WM_ACTIVATEAPP);
  EXPECT_EQ(again[1].message, WM_ACTIVATE);
}

// Events of windows nobody attached are dropped; other events stay on
// SDL's queue; a detached window's events make no messages.
TEST_F(Win32SdlEventsTest, OnlyAttachedWindowsEventsAreTaken) {
  SDL_FlushEvent(SDL_USEREVENT);
  SDL_Event stranger = Key(SDL_KEYDOWN, SDL_SCANCODE_A, 0);
  stranger.key.windowID = m_id + 2000;
  SDL_Event unowned{};  // an event of no window stays for whoever reads it
  unowned.type = SDL_USEREVENT;
  ASSERT_EQ(SDL_PushEvent(&stranger), 1);
  ASSERT_EQ(SDL_PushEvent(&unowned), 1);
  EXPECT_TRUE(Messages().empty());
  SDL_Event left[4];
  EXPECT_EQ(SDL_PeepEvents(left, 4, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYUP), 0);
  EXPECT_EQ(SDL_PeepEvents(left, 4, SDL_GETEVENT, SDL_USEREVENT, SDL_USEREVENT), 1);

  // Another attached window keeps the thread pumping.
  HWND other = XxxCreateHeadlessWindow(nullptr, WS_POPUP, 0, RECT{0, 0, 10, 10}, SdlEventsRecordSent);
  ASSERT_NE(other, nullptr);
  XxxAttachSdlWindow(m_id + 1000, other);
  XxxAttachSdlWindow(m_id, nullptr);
  SDL_Event key = Key(SDL_KEYDOWN, SDL_SCANCODE_A, 0);
  ASSERT_EQ(SDL_PushEvent(&key), 1);
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_TRUE(Messages().empty());
  XxxAttachSdlWindow(m_id + 1000, nullptr);
  DestroyWindow(other);
  // Attached again, the next key is the record's.
  XxxAttachSdlWindow(m_id, m_record);
  ASSERT_EQ(SDL_PushEvent(&key), 1);
  const std::vector<SSdlSeen> seen = Messages();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, WM_KEYDOWN);
}

// GetMessageA through the message loop of a thread: what other threads
// post, then WM_QUIT.
TEST(Win32MessageLoopTest, GetMessageWaitsForPostsAndStopsAtQuit) {
  HWND window = XxxCreateMessageWindow(SdlEventsRecordSent);
  ASSERT_NE(window, nullptr);
  MSG msg{};
  EXPECT_EQ(GetMessageA(nullptr, nullptr, 0, 0), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  std::thread poster([window] {
    PostMessageA(window, WM_USER + 7, 1, 2);
    PostMessageA(window, WM_USER + 8, 3, 4);
  });
  EXPECT_EQ(GetMessageA(&msg, window, WM_USER + 8, WM_USER + 8), TRUE);
  EXPECT_EQ(msg.message, WM_USER + 8);
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
  EXPECT_EQ(msg.message, WM_USER + 7);
  EXPECT_EQ(msg.lParam, 2);
  poster.join();
  PostQuitMessage(5);
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 5u);
  EXPECT_EQ(msg.hwnd, nullptr);
  // The key-down messages are the ones TranslateMessage looks at.
  MSG key{window, WM_KEYDOWN, 'A', 0x001E0001, 0, {0, 0}};
  EXPECT_EQ(TranslateMessage(&key), TRUE);
  key.message = WM_KEYUP;
  EXPECT_EQ(TranslateMessage(&key), FALSE);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  DestroyWindow(window);
}

TEST_F(Win32SdlEventsTest, AQuitRequestEndsTheMessageLoop) {
  // What SDL makes of SIGTERM or SIGINT.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  SDL_Event left;
  EXPECT_EQ(SDL_PeepEvents(&left, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT), 0);
}

}  // namespace
