/*
 * Exercises window classes and the windows made from them through the narrow and wide calls:
 * registering, creating, messaging, titles, refusal and unregistering. A test registers a class
 * whose procedure is RecordClassMessages, creates a window and compares the messages gathered in
 * g_ClassSeen, or the state read back, with what it expects. The fixture clears that shared record
 * before a test. Afterwards it destroys the listed windows before it unregisters the classes,
 * because a class with a live window cannot be unregistered. Tests that unregister their classes
 * themselves empty m_classes, so that the fixture does not try again.
 */
#include "platform/win32/Win32WindowClass.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/win32/Win32Error.h"

namespace {

// One message as the procedure received it. createParams stays null for messages other than the
// two creation ones, and userData is copied at that moment because it can no longer be read once
// the window is destroyed.
struct SClassSeen {
  UINT message;
  LPVOID createParams;  // of WM_NCCREATE and WM_CREATE
  LONG_PTR userData;    // the window's user data when the message came
};

// Global because a WNDPROC is a plain function pointer with no room for a context. Entries stand
// in order of arrival and the tests check them by index, so an extra message from the window code
// shifts them.
std::vector<SClassSeen> g_ClassSeen;
// 0 lets creation go on; -1 makes the create call destroy the window and return null.
LRESULT g_CreateAnswer = 0;  // WM_CREATE's answer

// Records a message, then answers it. Wide has to match the call that registered the class, since
// lParam points to a CREATESTRUCTW or a CREATESTRUCTA accordingly. WM_USER answers with wParam +
// lParam so that a caller can tell the procedure's own answer from a default 0: 2 and 3 give 5.
template <bool Wide>
LRESULT RecordClassMessages(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LPVOID params = nullptr;
  if (message == WM_NCCREATE || message == WM_CREATE) {
    params = Wide ? reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams
                  : reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams;
  }
  g_ClassSeen.push_back({message, params, GetWindowLongPtrA(window, GWLP_USERDATA)});
  if (message == WM_CREATE) return g_CreateAnswer;
  if (message == WM_USER) return static_cast<LRESULT>(wParam + lParam);
  // WM_NCCREATE goes through here as well: the default procedure answers it with TRUE, and without
  // that creation would stop before WM_CREATE.
  return Wide ? DefWindowProcW(window, message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
}

// The result keeps the pointer to name, so the name has to live until the class is registered. The
// icon is a marker value to be read back through GetClassInfoA, not a real icon.
WNDCLASSA NarrowClass(const char* name, WNDPROC proc = RecordClassMessages<false>) {
  WNDCLASSA cls{};
  cls.style = CS_DBLCLKS;
  cls.lpfnWndProc = proc;
  cls.hIcon = reinterpret_cast<HICON>(0x1234);
  cls.lpszClassName = name;
  return cls;
}

WNDCLASSW WideClass(const char16_t* name, WNDPROC proc = RecordClassMessages<true>) {
  WNDCLASSW cls{};
  cls.style = CS_DBLCLKS;
  cls.lpfnWndProc = proc;
  cls.lpszClassName = name;
  return cls;
}

class Win32WindowClassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ClassSeen.clear();
    g_CreateAnswer = 0;
  }
  void TearDown() override {
    // First, because the refusal lives outside the fixture: a test that stops at a failed ASSERT
    // while it is on would pass it on to the next test.
    XxxSetWindowClassRefusal(false, 0);
    for (HWND window : m_windows) {
      if (IsWindow(window)) DestroyWindow(window);
    }
    // The result is ignored. The narrow call also removes classes registered through
    // RegisterClassW, since both interfaces share one set of names.
    for (const std::string& name : m_classes) UnregisterClassA(name.c_str(), nullptr);
  }
  // Registers a narrow class that the test unregisters at its end.
  ATOM Register(const char* name, WNDPROC proc = RecordClassMessages<false>) {
    const WNDCLASSA cls = NarrowClass(name, proc);
    const ATOM atom = RegisterClassA(&cls);
    if (atom != 0) m_classes.push_back(name);
    return atom;
  }
  HWND Keep(HWND window) {
    if (window != nullptr) m_windows.push_back(window);
    return window;
  }
  std::vector<std::string> m_classes;
  std::vector<HWND> m_windows;
};

TEST_F(Win32WindowClassTest, ANameIsRegisteredOnceWhateverItsCaseOrInterface) {
  ASSERT_NE(Register("vOrna Test"), 0);
  WNDCLASSA info{};
  ASSERT_TRUE(GetClassInfoA(nullptr, "VORNA TEST", &info));
  EXPECT_EQ(info.style, CS_DBLCLKS);
  EXPECT_EQ(info.hIcon, reinterpret_cast<HICON>(0x1234));
  EXPECT_STREQ(info.lpszClassName, "vOrna Test");

  // A null narrow name selects RegisterClassW with the wide one, so the last case, where both are
  // null, registers a wide class without a name.
  struct SCase {
    const char* narrow;
    const char16_t* wide;
    WNDPROC proc;
    DWORD error;
  } cases[] = {
      {"vOrna Test", nullptr, RecordClassMessages<false>, ERROR_CLASS_ALREADY_EXISTS},
      {"VORNA TEST", nullptr, RecordClassMessages<false>, ERROR_CLASS_ALREADY_EXISTS},
      {nullptr, u"vorna test", RecordClassMessages<true>, ERROR_CLASS_ALREADY_EXISTS},
      {"Another", nullptr, nullptr, ERROR_INVALID_PARAMETER},
      {"", nullptr, RecordClassMessages<false>, ERROR_INVALID_PARAMETER},
      {nullptr, nullptr, RecordClassMessages<true>, ERROR_INVALID_PARAMETER},
  };
  for (const SCase& c : cases) {
    SetLastError(0);
    ATOM atom;
    if (c.narrow != nullptr) {
      const WNDCLASSA cls = NarrowClass(c.narrow, c.proc);
      atom = RegisterClassA(&cls);
    } else {
      const WNDCLASSW cls = WideClass(c.wide, c.proc);
      atom = RegisterClassW(&cls);
    }
    EXPECT_EQ(atom, 0) << (c.narrow != nullptr ? c.narrow : "(wide)");
    EXPECT_EQ(GetLastError(), c.error) << (c.narrow != nullptr ? c.narrow : "(wide)");
  }
  // The first registration stands unchanged.
  ASSERT_TRUE(GetClassInfoA(nullptr, "vOrna Test", &info));
  // The wide duplicate came with the wide procedure; finding the narrow one here shows that the
  // failed call replaced nothing.
  EXPECT_EQ(info.lpfnWndProc, RecordClassMessages<false>);
  EXPECT_FALSE(GetClassInfoA(nullptr, "Another", &info));
}

TEST_F(Win32WindowClassTest, AWindowOfAnUnknownClassIsNotMade) {
  ASSERT_NE(Register("Known Class"), 0);
  SetLastError(0);
  EXPECT_EQ(CreateWindowExA(0, "Unknown Class", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
  SetLastError(0);
  EXPECT_EQ(CreateWindowExW(0, u"Unknown Class", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
  // After unregistering, the name is unknown too.
  ASSERT_TRUE(UnregisterClassA("known class", nullptr));
  m_classes.clear();
  EXPECT_EQ(CreateWindowExA(0, "Known Class", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
  EXPECT_FALSE(UnregisterClassA("Known Class", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
}

// The procedure sees the window's life: creation with the caller's
// parameter, sent and dispatched messages, destruction; the user data is
// the window's own.
TEST_F(Win32WindowClassTest, TheClassProcedureSeesTheWholeLifeOfItsWindow) {
  const WNDCLASSW wideClass = WideClass(u"Wide Life");
  ASSERT_NE(RegisterClassW(&wideClass), 0);
  m_classes.push_back("Wide Life");
  ASSERT_NE(Register("Narrow Life"), 0);
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "wide" : "narrow");
    g_ClassSeen.clear();
    int parameter = 0;
    HWND window = Keep(wide ? CreateWindowExW(0, u"Wide Life", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                                              &parameter)
                            : CreateWindowExA(0, "Narrow Life", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                                              &parameter));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(IsWindowUnicode(window), wide ? TRUE : FALSE);
    // Exactly two messages: desktop Windows sends others during creation, such as WM_NCCALCSIZE,
    // but the windows here do not, and the indices below rely on it.
    ASSERT_EQ(g_ClassSeen.size(), 2u);
    EXPECT_EQ(g_ClassSeen[0].message, WM_NCCREATE);
    EXPECT_EQ(g_ClassSeen[0].createParams, &parameter);
    EXPECT_EQ(g_ClassSeen[1].message, WM_CREATE);
    EXPECT_EQ(g_ClassSeen[1].createParams, &parameter);

    EXPECT_EQ(SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&parameter)), 0);
    EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&parameter));
    EXPECT_EQ(SendMessageA(window, WM_USER, 2, 3), 5);
    ASSERT_TRUE(PostMessageA(window, WM_USER, 4, 5));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(DispatchMessageA(&msg), 9);

    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_FALSE(IsWindow(window));
    // Two creation messages, the sent WM_USER at index 2, the dispatched one at 3, then WM_DESTROY
    // and WM_NCDESTROY at 4 and 5.
    ASSERT_EQ(g_ClassSeen.size(), 6u);
    EXPECT_EQ(g_ClassSeen[2].message, WM_USER);
    EXPECT_EQ(g_ClassSeen[2].userData, reinterpret_cast<LONG_PTR>(&parameter));
    EXPECT_EQ(g_ClassSeen[4].message, WM_DESTROY);
    EXPECT_EQ(g_ClassSeen[4].userData, reinterpret_cast<LONG_PTR>(&parameter));
    EXPECT_EQ(g_ClassSeen[5].message, WM_NCDESTROY);
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  // Without windows the classes can go.
  EXPECT_TRUE(UnregisterClassW(u"Wide Life", nullptr));
  EXPECT_TRUE(UnregisterClassA("Narrow Life", nullptr));
  m_classes.clear();
}

TEST_F(Win32WindowClassTest, AClassWithLiveWindowsStays) {
  ASSERT_NE(Register("Busy Class"), 0);
  HWND window = Keep(CreateWindowExA(0, "Busy Class", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr));
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(UnregisterClassA("Busy Class", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
  // WM_CLOSE left to the default procedure destroys the window.
  EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(UnregisterClassA("Busy Class", nullptr));
  m_classes.clear();
}

TEST_F(Win32WindowClassTest, AWindowWhoseProcedureRefusesCreationIsDestroyedAgain) {
  ASSERT_NE(Register("Refusing Class"), 0);
  g_CreateAnswer = -1;
  EXPECT_EQ(CreateWindowExA(0, "Refusing Class", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  // WM_NCCREATE and WM_CREATE arrive as usual; the -1 then brings the two destruction messages
  // before CreateWindowExA returns null.
  ASSERT_EQ(g_ClassSeen.size(), 4u);
  EXPECT_EQ(g_ClassSeen[2].message, WM_DESTROY);
  EXPECT_EQ(g_ClassSeen[3].message, WM_NCDESTROY);
  // Nothing of it is left: the class has no windows.
  EXPECT_TRUE(UnregisterClassA("Refusing Class", nullptr));
  m_classes.clear();
}

// The test hook makes the class table refuse with any error, 0 included;
// nothing is registered or made meanwhile.
TEST_F(Win32WindowClassTest, TheRefusingTableFailsWithTheGivenError) {
  ASSERT_NE(Register("Existing Class"), 0);
  for (const DWORD error : {DWORD{0}, ERROR_NOT_ENOUGH_MEMORY, DWORD{0x80070057u}}) {
    XxxSetWindowClassRefusal(true, error);
    // A value that none of the three errors equals. In the case of error 0 it shows that the last
    // error was really set to 0 and not just left alone.
    SetLastError(12345);
    const WNDCLASSA cls = NarrowClass("Refused Class");
    EXPECT_EQ(RegisterClassA(&cls), 0);
    EXPECT_EQ(GetLastError(), error);
    SetLastError(12345);
    EXPECT_EQ(CreateWindowExA(0, "Existing Class", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), error);
    // The refusal comes before the window exists, so the class procedure is not even sent
    // WM_NCCREATE.
    EXPECT_TRUE(g_ClassSeen.empty());
  }
  XxxSetWindowClassRefusal(false, 0);
  WNDCLASSA info{};
  EXPECT_FALSE(GetClassInfoA(nullptr, "Refused Class", &info));
  EXPECT_NE(Keep(CreateWindowExA(0, "Existing Class", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr)),
            nullptr);
}

TEST_F(Win32WindowClassTest, AClassWindowIsAHeadlessRecordWithItsStyleAndRectangle) {
  ASSERT_NE(Register("Record Class"), 0);
  HWND window = Keep(CreateWindowExA(0, "Record Class", "", WS_POPUP | WS_CAPTION, 10, 20, 300, 200, nullptr,
                                     nullptr, nullptr, nullptr));
  ASSERT_NE(window, nullptr);
  RECT rect{};
  ASSERT_TRUE(GetWindowRect(window, &rect));
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, 20);
  EXPECT_EQ(rect.right, 310);
  EXPECT_EQ(rect.bottom, 220);
  // WS_POPUP is the top bit, so the style is negative as a LONG and is sign-extended in the
  // returned LONG_PTR. Without the cast the unsigned constant would compare unequal on a 64-bit
  // build.
  EXPECT_EQ(GetWindowLongPtrA(window, GWL_STYLE), static_cast<LONG>(WS_POPUP | WS_CAPTION));
  EXPECT_EQ(SetWindowLongPtrA(window, GWL_STYLE, static_cast<LONG>(WS_CAPTION | WS_SYSMENU)),
            static_cast<LONG>(WS_POPUP | WS_CAPTION));
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), WS_CAPTION | WS_SYSMENU);
  EXPECT_EQ(GetWindowLongPtrA(window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(RecordClassMessages<false>));
  SetLastError(0);
  EXPECT_EQ(GetWindowLongPtrA(window, 12345), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(IsIconic(window), FALSE);
  EXPECT_EQ(ShowWindow(window, SW_SHOW), FALSE);
  EXPECT_EQ(GetWindowLongA(window, GWL_STYLE) & static_cast<LONG>(WS_VISIBLE), static_cast<LONG>(WS_VISIBLE));
}

// Titles are kept as UTF-16; narrow texts are UTF-8, and what does not
// decode becomes U+FFFD.
TEST_F(Win32WindowClassTest, TitlesKeepTheirCharactersThroughBothInterfaces) {
  ASSERT_NE(Register("Title Class"), 0);
  HWND window = Keep(CreateWindowExW(0, u"Title Class", u"V\u00f6rna", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                     nullptr, nullptr));
  ASSERT_NE(window, nullptr);
  char narrow[64];
  char16_t wide[64];
  // The title has five UTF-16 units but six UTF-8 bytes, as ö takes two. Both counts leave out the
  // terminator.
  EXPECT_EQ(GetWindowTextA(window, narrow, 64), 6);
  EXPECT_STREQ(narrow, "V\xC3\xB6rna");
  EXPECT_EQ(GetWindowTextLengthW(window), 5);

  struct SCase {
    const char* narrowIn;    // set with SetWindowTextA when not null
    const char16_t* wideIn;  // else with SetWindowTextW
    std::u16string wideOut;
    std::string narrowOut;
  } cases[] = {
      {"V\xC3\xB6rna", nullptr, u"V\u00f6rna", "V\xC3\xB6rna"},
      {nullptr, u"V\u00f6rna", u"V\u00f6rna", "V\xC3\xB6rna"},
      {"", nullptr, u"", ""},
      {nullptr, nullptr, u"", ""},
      {"a\xFF" "b", nullptr, u"a\uFFFDb", "a\xEF\xBF\xBD" "b"},
      {nullptr, u"a\xD800" "b", u"a\uFFFDb", "a\xEF\xBF\xBD" "b"},
      {nullptr, u"\U0001F600", u"\U0001F600", "\xF0\x9F\x98\x80"},
  };
  for (const SCase& c : cases) {
    const std::string trace = c.narrowIn != nullptr ? c.narrowIn : std::string("(wide) ") + c.narrowOut;
    ASSERT_TRUE(c.narrowIn != nullptr ? SetWindowTextA(window, c.narrowIn) : SetWindowTextW(window, c.wideIn))
        << trace;
    EXPECT_EQ(GetWindowTextW(window, wide, 64), static_cast<int>(c.wideOut.size())) << trace;
    EXPECT_EQ(std::u16string(wide), c.wideOut) << trace;
    EXPECT_EQ(GetWindowTextA(window, narrow, 64), static_cast<int>(c.narrowOut.size())) << trace;
    EXPECT_EQ(std::string(narrow), c.narrowOut) << trace;
    std::string utf8;
    ASSERT_TRUE(XxxGetWindowTextUtf8(window, &utf8));
    EXPECT_EQ(utf8, c.narrowOut) << trace;
  }
}

TEST_F(Win32WindowClassTest, AShortBufferTakesWholeCharactersOnly) {
  ASSERT_NE(Register("Short Class"), 0);
  HWND window = Keep(CreateWindowExA(0, "Short Class", "V\xC3\xB6rna \xF0\x9F\x98\x80", WS_POPUP, 0, 0, 0, 0, nullptr,
                                     nullptr, nullptr, nullptr));
  ASSERT_NE(window, nullptr);
  // room counts the terminator, copied does not. A null text means that the buffer must stay as it
  // was.
  struct SCase {
    int room;
    int copied;
    const char* text;
  } narrowCases[] = {{0, 0, nullptr}, {1, 0, ""}, {2, 1, "V"}, {3, 1, "V"}, {4, 3, "V\xC3\xB6"},
                     {11, 7, "V\xC3\xB6rna "}, {12, 11, "V\xC3\xB6rna \xF0\x9F\x98\x80"}};
  // The title takes 7 bytes up to the space and 4 for the last character. Room 3 leaves 2 bytes,
  // which hold V but only half of ö, so 1 is copied; room 11 leaves 10, one short of the full 11,
  // so the copy stops at 7.
  for (const SCase& c : narrowCases) {
    char buffer[16] = "untouched";
    EXPECT_EQ(GetWindowTextA(window, buffer, c.room), c.copied) << c.room;
    EXPECT_STREQ(buffer, c.text != nullptr ? c.text : "untouched") << c.room;
  }
  char16_t wide[8];
  EXPECT_EQ(GetWindowTextW(window, wide, 8), 6);  // the pair does not fit beside "Vörna "
  EXPECT_EQ(std::u16string(wide), u"V\u00f6rna ");
  // The default procedure sets and reads the text as messages too.
  EXPECT_EQ(SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("new")), TRUE);
  char buffer[16];
  EXPECT_EQ(SendMessageA(window, WM_GETTEXT, 16, reinterpret_cast<LPARAM>(buffer)), 3);
  EXPECT_STREQ(buffer, "new");
}

TEST_F(Win32WindowClassTest, AMessageSentFromAnotherThreadWaitsForTheOwner) {
  ASSERT_NE(Register("Thread Class"), 0);
  HWND window = Keep(CreateWindowExA(0, "Thread Class", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr));
  ASSERT_NE(window, nullptr);
  g_ClassSeen.clear();
  LRESULT answer = -1;
  // The send returns 0 at once and leaves the message for the owning thread. On desktop Windows it
  // would block until that thread handled the message, and join() would then never return, because
  // the owner is waiting here instead of reading messages.
  std::thread([&] { answer = SendMessageA(window, WM_USER, 1, 1); }).join();
  // Had the procedure run already, the answer would be 1 + 1 = 2.
  EXPECT_EQ(answer, 0);
  EXPECT_TRUE(g_ClassSeen.empty());
  MSG msg;
  // PeekMessageA runs the procedure for waiting sent messages inside the call. Those are not
  // returned, and nothing was posted, so the result is FALSE.
  EXPECT_FALSE(PeekMessageA(&msg, window, 0, 0, PM_REMOVE));  // delivers it
  ASSERT_EQ(g_ClassSeen.size(), 1u);
  EXPECT_EQ(g_ClassSeen[0].message, WM_USER);
  SetLastError(0);
  EXPECT_EQ(SendMessageA(nullptr, WM_USER, 0, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
