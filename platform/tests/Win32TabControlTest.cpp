#include "platform/win32/Win32TabControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32Timers.h"
#include "platform/win32/Win32WindowClass.h"

namespace {

std::vector<std::string> g_TabNotes;
LRESULT g_TabRefuse = 0;
DWORD g_TabClock = 0;

DWORD TabClock(void*) { return g_TabClock; }

LRESULT TabParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    const auto* head = reinterpret_cast<const NMHDR*>(lParam);
    const int current = static_cast<int>(SendMessageA(head->hwndFrom, TCM_GETCURSEL, 0, 0));
    if (head->code == TCN_SELCHANGING) {
      g_TabNotes.push_back("changing " + std::to_string(current));
      return g_TabRefuse;
    }
    if (head->code == TCN_SELCHANGE) g_TabNotes.push_back("change " + std::to_string(current));
    if (head->code == NM_RCLICK) g_TabNotes.push_back("rclick");
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

class Win32TabControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_TabNotes.clear();
    g_TabRefuse = 0;
    g_TabClock = 100000;
    XxxSetHeadlessClock(TabClock, nullptr);
    WNDCLASSA cls{};
    cls.lpfnWndProc = TabParentProc;
    cls.lpszClassName = "TabControlTestParent";
    RegisterClassA(&cls);
    m_parent = CreateWindowExA(0, "TabControlTestParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr,
                               nullptr, nullptr);
    m_tabs = CreateWindowExA(0, "SysTabControl32", "", WS_CHILD | WS_VISIBLE | TCS_FIXEDWIDTH | TCS_FOCUSNEVER, 0, 0, 200,
                             100, m_parent, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    DestroyWindow(m_parent);
    XxxTestPumpMessages();
    UnregisterClassA("TabControlTestParent", nullptr);
    XxxSetHeadlessClock(nullptr, nullptr);
  }
  void AddTabs(int count) {
    for (int i = 0; i < count; ++i) {
      const std::string text = "tab " + std::to_string(i);
      TCITEMA item{};
      item.mask = TCIF_TEXT | TCIF_PARAM;
      item.pszText = const_cast<LPSTR>(text.c_str());
      item.lParam = 10 + i;
      SendMessageA(m_tabs, TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
  }
  HWND m_parent = nullptr;
  HWND m_tabs = nullptr;
};

TEST_F(Win32TabControlTest, TheDisplayAreaLiesBelowTheTabRowAndAdjustsBothWays) {
  struct Case {
    LPARAM size;  // 0: the default height
    RECT display;
  };
  const Case cases[] = {{0, {4, 2 + XXX_TAB_HEIGHT + 4, 196, 96}}, {MAKELPARAM(30, 30), {4, 36, 196, 96}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display.top);
    if (c.size != 0) SendMessageA(m_tabs, TCM_SETITEMSIZE, 0, c.size);
    RECT rect{0, 0, 200, 100};
    SendMessageA(m_tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&rect));
    EXPECT_TRUE(EqualRect(&rect, &c.display));
    SendMessageA(m_tabs, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&rect));
    const RECT whole{0, 0, 200, 100};
    EXPECT_TRUE(EqualRect(&rect, &whole));
  }
  // Fixed-width tabs of the item size, one after the other from 2 pixels in.
  AddTabs(3);
  RECT second{};
  ASSERT_TRUE(SendMessageA(m_tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second)));
  const RECT expected{32, 2, 62, 32};
  EXPECT_TRUE(EqualRect(&second, &expected));
  EXPECT_FALSE(SendMessageA(m_tabs, TCM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&second)));
  TCHITTESTINFO hit{POINT{70, 10}, 0};
  EXPECT_EQ(SendMessageA(m_tabs, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 2);
  hit.pt = POINT{150, 10};
  EXPECT_EQ(SendMessageA(m_tabs, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
  EXPECT_EQ(hit.flags, TCHT_NOWHERE);
}

TEST_F(Win32TabControlTest, AClickOnATabAsksTheParentFirstAndAMessageSendsNothing) {
  SendMessageA(m_tabs, TCM_SETITEMSIZE, 0, MAKELPARAM(30, 30));
  AddTabs(3);
  EXPECT_EQ(SendMessageA(m_tabs, TCM_GETCURSEL, 0, 0), 0);
  struct Case {
    LRESULT refuse;
    int x;
    std::vector<std::string> notes;
    LRESULT current;
  };
  const Case cases[] = {{1, 40, {"changing 0"}, 0},
                        {0, 40, {"changing 0", "change 1"}, 1},
                        {0, 40, {}, 1},  // the current tab again
                        {0, 150, {}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    g_TabRefuse = c.refuse;
    g_TabNotes.clear();
    g_TabClock += 1000;
    XxxTestClick(m_tabs, c.x, 10);
    EXPECT_EQ(g_TabNotes, c.notes);
    EXPECT_EQ(SendMessageA(m_tabs, TCM_GETCURSEL, 0, 0), c.current);
  }
  EXPECT_NE(GetFocus(), m_tabs);  // TCS_FOCUSNEVER
  g_TabNotes.clear();
  EXPECT_EQ(SendMessageA(m_tabs, TCM_SETCURSEL, 2, 0), 1);
  EXPECT_EQ(SendMessageA(m_tabs, TCM_SETCURSEL, 3, 0), -1);
  EXPECT_EQ(SendMessageA(m_tabs, TCM_GETCURSEL, 0, 0), 2);
  EXPECT_TRUE(g_TabNotes.empty());
  g_TabClock += 1000;
  XxxTestClick(m_tabs, 40, 10, 0, XXX_INPUT_RIGHT);
  EXPECT_EQ(g_TabNotes, std::vector<std::string>{"rclick"});
  // Deleting the current tab leaves none current.
  EXPECT_TRUE(SendMessageA(m_tabs, TCM_DELETEITEM, 2, 0));
  EXPECT_EQ(SendMessageA(m_tabs, TCM_GETCURSEL, 0, 0), -1);
  EXPECT_FALSE(SendMessageA(m_tabs, TCM_DELETEITEM, 2, 0));
  char text[4] = "";
  TCITEMA item{};
  item.mask = TCIF_TEXT | TCIF_PARAM;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  ASSERT_TRUE(SendMessageA(m_tabs, TCM_GETITEMA, 1, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(std::string(text), "tab");  // cut to the buffer
  EXPECT_EQ(item.lParam, 11);
}

}  // namespace
