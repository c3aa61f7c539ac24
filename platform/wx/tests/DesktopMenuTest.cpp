// A top-level record's menu bar shown as the frame's wxMenuBar: made from
// the record's menus, in step with their states, opening sends the
// record's init messages first, choosing posts its command, and the
// shortcut texts install no accelerator.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"
#include "platform/wx/WxDesktop.h"
#include "platform/wx/WxMenus.h"
#include "platform/wx/WxTestInput.h"
#include "platform/wx/WxWindows.h"
#include "platform/wx/tests/DesktopTestSupport.h"

namespace {

constexpr const char* kMenuTestClass = "DesktopMenuTestLog";
constexpr UINT kOpen = 101;
constexpr UINT kGrid = 102;
constexpr UINT kExit = 103;
constexpr UINT kClose = 104;
std::vector<std::string> g_MenuSeen;
bool g_GrayOpenOnInit = false;
bool g_FillOnInit = false;  // the pop-up gains "Recent" and loses Exit as it opens
constexpr UINT kRecent = 105;
constexpr UINT kLater = 106;
constexpr UINT kSwatch = 107;
constexpr ULONG_PTR kSwatchData = 7;
std::vector<UINT> g_DrawnStates;  // the owner-drawn item's states, as drawn

// The owner-drawn item: 16 high, drawn blue, or red while checked.
void DrawOwnerDrawnItem(const DRAWITEMSTRUCT* item) {
  g_DrawnStates.push_back(item->itemState);
  HBRUSH brush = CreateSolidBrush((item->itemState & ODS_CHECKED) != 0 ? RGB(200, 30, 30) : RGB(30, 30, 200));
  FillRect(item->hDC, &item->rcItem, brush);
  DeleteObject(brush);
}

LRESULT DesktopMenuProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITMENU: g_MenuSeen.push_back("initmenu"); break;
    case WM_INITMENUPOPUP:
      g_MenuSeen.push_back("initpopup " + std::to_string(LOWORD(lParam)));
      if (g_GrayOpenOnInit) EnableMenuItem(reinterpret_cast<HMENU>(wParam), kOpen, MF_BYCOMMAND | MF_GRAYED);
      if (g_FillOnInit && GetMenuState(reinterpret_cast<HMENU>(wParam), kRecent, MF_BYCOMMAND) == static_cast<UINT>(-1)) {
        InsertMenuA(reinterpret_cast<HMENU>(wParam), 0, MF_BYPOSITION | MF_STRING, kRecent, "&Recent map");
        DeleteMenu(reinterpret_cast<HMENU>(wParam), kExit, MF_BYCOMMAND);
      }
      break;
    case WM_COMMAND: g_MenuSeen.push_back("command " + std::to_string(LOWORD(wParam))); break;
    case WM_MEASUREITEM: {
      auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      if (measure->CtlType != ODT_MENU || measure->itemData != kSwatchData) break;
      measure->itemWidth = 40;
      measure->itemHeight = 16;
      return TRUE;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item->CtlType != ODT_MENU || item->itemData != kSwatchData || item->itemID != kSwatch) break;
      DrawOwnerDrawnItem(item);
      return TRUE;
    }
    default: break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

class DesktopMenuTest : public testing::Test {
 protected:
  void SetUp() override {
    XXX_SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE(XxxStartDesktop(0, nullptr));
    WNDCLASSA cls{};
    cls.lpfnWndProc = DesktopMenuProc;
    cls.lpszClassName = kMenuTestClass;
    RegisterClassA(&cls);  // (already there when another test made it)
    g_MenuSeen.clear();
    g_GrayOpenOnInit = false;
    g_FillOnInit = false;
    m_hWindow = CreateWindowExA(0, kMenuTestClass, "Menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 80, 60, 320, 200,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(m_hWindow, nullptr);
    m_hFile = CreatePopupMenu();
    AppendMenuA(m_hFile, MF_STRING, kOpen, "&Open\tCtrl+O");
    AppendMenuA(m_hFile, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(m_hFile, MF_STRING | MF_CHECKED, kGrid, "&Grid");
    AppendMenuA(m_hFile, MF_STRING | MF_GRAYED, kExit, "E&xit");
    m_hBar = CreateMenu();
    AppendMenuA(m_hBar, MF_POPUP, reinterpret_cast<UINT_PTR>(m_hFile), "&File");
    ASSERT_TRUE(SetMenu(m_hWindow, m_hBar));
  }
  void TearDown() override {
    if (m_hWindow != nullptr) DestroyWindow(m_hWindow);
    if (m_hBar != nullptr) DestroyMenu(m_hBar);
    XxxTestPumpMessages();
    XxxStopDesktop();
  }

  wxFrame* Frame() const { return dynamic_cast<wxFrame*>(XxxWxWindowOf(m_hWindow)); }
  wxMenuItem* Item(UINT command) const { return XxxWxMenusOf(m_hWindow)->ItemOf(command); }

  HWND m_hWindow = nullptr;
  HMENU m_hBar = nullptr;
  HMENU m_hFile = nullptr;
};

TEST_F(DesktopMenuTest, TheBarIsMadeFromTheRecordsMenusAndFollowsTheirStates) {
  wxMenuBar* bar = Frame()->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->GetMenuCount(), 1u);
  EXPECT_EQ(bar->GetMenuLabelText(0).utf8_string(), "File");
  ASSERT_NE(Item(kOpen), nullptr);
  EXPECT_EQ(Item(kOpen)->GetItemLabel().utf8_string(), "&Open\tCtrl+O");
  EXPECT_EQ(bar->GetMenu(0)->GetMenuItemCount(), 4u);
  EXPECT_TRUE(bar->GetMenu(0)->FindItemByPosition(1)->IsSeparator());
  EXPECT_TRUE(Item(kGrid)->IsChecked());
  EXPECT_FALSE(Item(kExit)->IsEnabled());
  // The record's changes show at once.
  CheckMenuItem(m_hFile, kGrid, MF_BYCOMMAND | MF_UNCHECKED);
  EXPECT_FALSE(Item(kGrid)->IsChecked());
  EnableMenuItem(m_hFile, kExit, MF_BYCOMMAND | MF_ENABLED);
  EXPECT_TRUE(Item(kExit)->IsEnabled());
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STRING;
  info.dwTypeData = const_cast<LPSTR>("&Open map\tCtrl+O");
  SetMenuItemInfoA(m_hFile, kOpen, FALSE, &info);
  EXPECT_EQ(Item(kOpen)->GetItemLabel().utf8_string(), "&Open map\tCtrl+O");
  // A new item shows once the bar is drawn again.
  AppendMenuA(m_hFile, MF_STRING, kClose, "&Close");
  DrawMenuBar(m_hWindow);
  ASSERT_NE(Item(kClose), nullptr);
  EXPECT_EQ(Frame()->GetMenuBar()->GetMenu(0)->GetMenuItemCount(), 5u);
  // No bar: none in the frame.
  SetMenu(m_hWindow, nullptr);
  EXPECT_EQ(Frame()->GetMenuBar(), nullptr);
}

// GTK has no owner-drawn items: the item is a native one with its text as
// the label and, as its picture, what the window draws for it in a square
// of the item's height, drawn again when its state changes.
TEST_F(DesktopMenuTest, AnOwnerDrawnItemShowsTheWindowsPictureBesideItsText) {
  g_DrawnStates.clear();
  AppendMenuA(m_hFile, MF_STRING, kSwatch, "&Swatch\tCtrl+W");
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE | MIIM_DATA;
  info.fType = MFT_OWNERDRAW;
  info.dwItemData = kSwatchData;
  ASSERT_TRUE(SetMenuItemInfoA(m_hFile, kSwatch, FALSE, &info));
  DrawMenuBar(m_hWindow);
  const auto colourAt = [&](int x, int y) {
    wxMenuItem* item = Item(kSwatch);
    if (item == nullptr || !item->GetBitmap().IsOk()) return std::string("none");
    const wxImage image = item->GetBitmap().ConvertToImage();
    if (image.GetWidth() != 16 || image.GetHeight() != 16) return std::string("not 16 x 16");
    return std::to_string(image.GetRed(x, y)) + " " + std::to_string(image.GetGreen(x, y)) + " " +
           std::to_string(image.GetBlue(x, y));
  };
  ASSERT_NE(Item(kSwatch), nullptr);
  EXPECT_EQ(Item(kSwatch)->GetItemLabel().utf8_string(), "&Swatch\tCtrl+W");
  EXPECT_FALSE(Item(kSwatch)->IsCheckable());
  EXPECT_EQ(colourAt(0, 0), "30 30 200");
  EXPECT_EQ(colourAt(15, 15), "30 30 200");
  ASSERT_FALSE(g_DrawnStates.empty());
  EXPECT_EQ(g_DrawnStates.back(), 0u);
  // Checked, then grayed: drawn again in that state.
  CheckMenuItem(m_hFile, kSwatch, MF_BYCOMMAND | MF_CHECKED);
  DrawMenuBar(m_hWindow);
  EXPECT_EQ(colourAt(8, 8), "200 30 30");
  EXPECT_EQ(g_DrawnStates.back(), ODS_CHECKED);
  EnableMenuItem(m_hFile, kSwatch, MF_BYCOMMAND | MF_GRAYED);
  DrawMenuBar(m_hWindow);
  EXPECT_EQ(g_DrawnStates.back(), ODS_CHECKED | ODS_GRAYED);
  EXPECT_FALSE(Item(kSwatch)->IsEnabled());
  // Chosen while enabled: the record hears its command.
  EnableMenuItem(m_hFile, kSwatch, MF_BYCOMMAND | MF_ENABLED);
  DrawMenuBar(m_hWindow);
  g_MenuSeen.clear();
  wxCommandEvent choose(wxEVT_MENU, Item(kSwatch)->GetId());
  Frame()->ProcessWindowEvent(choose);
  XxxTestPumpMessages();
  EXPECT_EQ(g_MenuSeen, std::vector<std::string>{"command " + std::to_string(kSwatch)});
}

TEST_F(DesktopMenuTest, OpeningSendsTheInitMessagesFirstAndChoosingPostsTheCommand) {
  g_GrayOpenOnInit = true;
  wxMenu* file = Frame()->GetMenuBar()->GetMenu(0);
  wxMenuEvent open(wxEVT_MENU_OPEN, 0, file);
  Frame()->ProcessWindowEvent(open);
  EXPECT_EQ(g_MenuSeen, (std::vector<std::string>{"initmenu", "initpopup 0"}));
  // The item the record grayed while it opened shows grayed.
  EXPECT_FALSE(Item(kOpen)->IsEnabled());
  // Choosing: a grayed item posts nothing, an enabled one its command (a
  // check item keeps the record's state, not GTK's tick).
  g_MenuSeen.clear();
  for (UINT command : {kOpen, kGrid}) {
    wxCommandEvent choose(wxEVT_MENU, Item(command)->GetId());
    Frame()->ProcessWindowEvent(choose);
  }
  wxMenuEvent close(wxEVT_MENU_CLOSE, 0, file);
  Frame()->ProcessWindowEvent(close);
  XxxTestPumpMessages();
  EXPECT_EQ(g_MenuSeen, (std::vector<std::string>{"command 102"}));
  EXPECT_TRUE(Item(kGrid)->IsChecked());
  EXPECT_FALSE(XxxWxMenusOf(m_hWindow)->IsOpen());
}

int MenuGroupsOnTheWindow(wxFrame* frame);

// Whether GTK shows the wx item's widget now (looked up at run time: the
// tests build with wx's headers only).
bool ItemMapped(wxMenuItem* item) {
  using PFNMAPPED = int (*)(void* widget);
  static auto mapped = reinterpret_cast<PFNMAPPED>(dlsym(RTLD_DEFAULT, "gtk_widget_get_mapped"));
  return item != nullptr && mapped != nullptr && item->GetMenuItem() != nullptr && mapped(item->GetMenuItem()) != 0;
}

bool PumpUntil(const std::function<bool()>& done) {
  for (int round = 0; round < 200; ++round) {
    XxxTestPumpMessages();
    XxxRunPumpWait(5);
    if (done()) return true;
  }
  return false;
}

TEST_F(DesktopMenuTest, ItemsAddedRemovedOrGreyedWhileThePopUpIsOpenShowAtOnce) {
  g_FillOnInit = true;
  wxFrame* frame = Frame();
  ASSERT_TRUE(PumpUntil([&] { return frame->GetMenuBar()->IsShownOnScreen(); }));
  XxxDesktopSettle(10);
  // A real click on "File" opens it: the record adds "Recent map" and
  // takes Exit away as it opens, and the open pop-up shows that.
  wxUIActionSimulator simulator;
  const wxRect bar = frame->GetMenuBar()->GetScreenRect();
  simulator.MouseMove(bar.GetLeftTop() + wxPoint(15, bar.GetHeight() / 2));
  XxxDesktopSettle(2);
  simulator.MouseClick();
  ASSERT_TRUE(PumpUntil([&] { return XxxWxMenusOf(m_hWindow)->IsOpen() && ItemMapped(Item(kRecent)); }));
  wxMenu* file = frame->GetMenuBar()->GetMenu(0);
  EXPECT_EQ(file->GetMenuItemCount(), 4u);  // Recent, Open, the separator, Grid
  EXPECT_EQ(Item(kExit), nullptr);
  EXPECT_EQ(Item(kRecent)->GetItemLabel().utf8_string(), "&Recent map");
  // While it stays open: an item added at the end, one greyed, one ticked.
  AppendMenuA(m_hFile, MF_STRING, kLater, "&Later");
  EnableMenuItem(m_hFile, kOpen, MF_BYCOMMAND | MF_GRAYED);
  CheckMenuItem(m_hFile, kGrid, MF_BYCOMMAND | MF_UNCHECKED);
  ASSERT_TRUE(PumpUntil([&] { return ItemMapped(Item(kLater)); }));
  EXPECT_TRUE(XxxWxMenusOf(m_hWindow)->IsOpen());
  EXPECT_EQ(file->GetMenuItemCount(), 5u);
  EXPECT_FALSE(Item(kOpen)->IsEnabled());
  EXPECT_FALSE(Item(kGrid)->IsChecked());
  EXPECT_EQ(MenuGroupsOnTheWindow(frame), 0);  // (the new labels installed no accelerator)
  // The first item, added as the pop-up opened, is chosen by the keys.
  g_MenuSeen.clear();
  simulator.Char(WXK_DOWN);
  XxxDesktopSettle(2);
  simulator.Char(WXK_RETURN);
  ASSERT_TRUE(PumpUntil([] { return !g_MenuSeen.empty() && g_MenuSeen.back() == "command 105"; }));
  EXPECT_TRUE(PumpUntil([&] { return !XxxWxMenusOf(m_hWindow)->IsOpen(); }));
}

// GTK's accelerator groups attached to the frame's window that belong to
// its menus (a key would choose their items).
int MenuGroupsOnTheWindow(wxFrame* frame) {
  struct SGList {
    void* data;
    SGList* next;
  };
  using PFNGROUPSOF = SGList* (*)(void* object);
  auto groupsOf = reinterpret_cast<PFNGROUPSOF>(dlsym(RTLD_DEFAULT, "gtk_accel_groups_from_object"));
  if (groupsOf == nullptr || frame->GetMenuBar() == nullptr) return -1;
  int count = 0;
  for (SGList* at = groupsOf(frame->m_widget); at != nullptr; at = at->next) {
    for (size_t i = 0; i < frame->GetMenuBar()->GetMenuCount(); ++i) {
      if (at->data == frame->GetMenuBar()->GetMenu(i)->m_accel) ++count;
    }
  }
  return count;
}

TEST_F(DesktopMenuTest, AShortcutTextInstallsNoAccelerator) {
  // "&Open\tCtrl+O" shows its shortcut, but the keys stay the program's:
  // no menu's accelerators are attached to the window, also after a label
  // changed.
  EXPECT_EQ(MenuGroupsOnTheWindow(Frame()), 0);
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STRING;
  info.dwTypeData = const_cast<LPSTR>("&Open map\tCtrl+M");
  SetMenuItemInfoA(m_hFile, kOpen, FALSE, &info);
  EXPECT_EQ(MenuGroupsOnTheWindow(Frame()), 0);
}

}  // namespace
