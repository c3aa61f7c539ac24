// The palette's windows in the running editor: the tab strip with its six
// image tabs, the sheets made from their templates inside the drag frame,
// each tool's window its group on its sheet, a click on a tool's button,
// a tab click that shows and stores its sheet, and a sheet that refuses
// to be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "EditorSession.h"
#include "PaletteTestSession.h"
#include "core/controlkit/BoundControls.h"
#include "core/controlkit/ButtonEx.h"
#include "editor/terrain/Heightmap.h"
#include "editor/tools/BrushPreview.h"
#include "core/controlkit/ControlKit.h"
#include "core/controlkit/SpinControl.h"
#include "editor/shell/EditorCommands.h"
#include "editor/shell/EditorKeyBindings.h"
#include "editor/shell/EditorSettingsArchive.h"
#include "editor/shell/EditorWindows.h"
#include "editor/shell/ToolPalette.h"
#include "editor/terrain/Weather.h"
#include "editor/tools/EditorTools.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32TabControl.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {

std::string ClassOf(HWND window) {
  char name[64] = "";
  if (window != nullptr) GetClassNameA(window, name, sizeof(name));
  return name;
}

class PaletteWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartPaletteTestSession(&session_);
    if (HasFatalFailure()) return;
    g_pCurrentEditTool = nullptr;
    ResetPlaceholderTools();
  }
  void TearDown() override {
    delete session_;
    g_pCurrentEditTool = nullptr;
    ResetPlaceholderTools();
    SetEditorCommandTargets(nullptr);
    EditorSetKeyBindingTable(nullptr, 0);
  }

  CEditorSession* session_ = nullptr;
};

TEST_F(PaletteWindowsTest, TheTabStripHoldsSixImageTabsAndTheSheetsInTheDragFrame) {
  CPaletteWnd& palette = EditorPalette();
  ASSERT_NE(palette.m_hWnd, nullptr);
  EXPECT_EQ(ClassOf(palette.m_hWnd), "EditWindow");
  ASSERT_NE(palette.m_hTabs, nullptr);
  EXPECT_EQ(ClassOf(palette.m_hTabs), "SysTabControl32");
  EXPECT_EQ(GetParent(palette.m_hTabs), palette.m_hWnd);
  EXPECT_NE(GetWindowLongA(palette.m_hTabs, GWL_STYLE) & TCS_FIXEDWIDTH, 0u);
  EXPECT_NE(GetWindowLongA(palette.m_hTabs, GWL_STYLE) & TCS_FOCUSNEVER, 0u);
  ASSERT_EQ(SendMessageA(palette.m_hTabs, TCM_GETITEMCOUNT, 0, 0), kPaletteSheetCount);
  for (int i = 0; i < kPaletteSheetCount; ++i) {
    SCOPED_TRACE(i);
    TCITEMA item{};
    char text[16] = "x";
    item.mask = TCIF_IMAGE | TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    ASSERT_NE(SendMessageA(palette.m_hTabs, TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)), 0);
    EXPECT_EQ(item.iImage, i);
    EXPECT_STREQ(text, "");
    RECT tab{};
    ASSERT_NE(SendMessageA(palette.m_hTabs, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&tab)), 0);
    EXPECT_EQ(tab.bottom - tab.top, kPaletteTabSize);
  }
  auto images = reinterpret_cast<HIMAGELIST>(SendMessageA(palette.m_hTabs, TCM_GETIMAGELIST, 0, 0));
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(images), kPaletteSheetCount);
  int width = 0, height = 0;
  ASSERT_TRUE(ImageList_GetIconSize(images, &width, &height));
  EXPECT_EQ(width, kPaletteTabImageWidth);
  EXPECT_EQ(height, kPaletteTabImageHeight);

  ASSERT_NE(palette.m_hFrame, nullptr);
  EXPECT_EQ(ClassOf(palette.m_hFrame), "WXDragWndFrame");
  // The frame fills the strip's display area, inset.
  RECT area{};
  GetWindowRect(palette.m_hTabs, &area);
  MapWindowPoints(nullptr, palette.m_hWnd, reinterpret_cast<POINT*>(&area), 2);
  SendMessageA(palette.m_hTabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  RECT frame{};
  GetWindowRect(palette.m_hFrame, &frame);
  MapWindowPoints(nullptr, palette.m_hWnd, reinterpret_cast<POINT*>(&frame), 2);
  EXPECT_EQ(frame.left, area.left - 2);
  EXPECT_EQ(frame.top, area.top + 2);
  EXPECT_EQ(frame.right - frame.left, area.right - area.left - 3);
  EXPECT_EQ(frame.bottom - frame.top, area.bottom - area.top - 5);

  for (int i = 0; i < kPaletteSheetCount; ++i) {
    SCOPED_TRACE(kPaletteSheetIds[i]);
    HWND sheet = palette.m_ahSheets[i];
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(ClassOf(sheet), "EditTabSheet");
    EXPECT_EQ(GetDlgCtrlID(sheet), kPaletteSheetIds[i]);
    EXPECT_EQ(GetParent(sheet), palette.m_hFrame);
    EXPECT_EQ(IsWindowVisible(sheet) != 0, i == palette.m_nSheet);
  }
}

TEST_F(PaletteWindowsTest, EveryHostedToolsWindowIsItsGroupOnItsSheetHoldingItsButton) {
  CPaletteWnd& palette = EditorPalette();
  BindToolRegistry();
  int groups = 0;
  for (const SToolRegistryEntry* row = EditorToolRegistry(); row->button != 0; ++row) {
    if (row->host < kToolHostSheet26) continue;
    SCOPED_TRACE(row->button);
    HWND sheet = palette.m_ahSheets[row->host - kToolHostSheet26];
    ASSERT_NE(sheet, nullptr);
    if (row->group == 0) {
      EXPECT_EQ(row->tool->window, sheet);
      continue;
    }
    HWND group = GetDlgItem(sheet, row->group);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(row->tool->window, group);
    // The group's header made it a rollup panel.
    EXPECT_EQ(ClassOf(group), "WXRollupWnd");
    ++groups;
    // The map camera settings have no button of their own.
    if (row->button != row->group && row->button != 1432) {
      EXPECT_NE(GetDlgItem(group, row->button), nullptr);
    }
  }
  EXPECT_EQ(groups, 38);
}

// Each group's header is a text button of the kit (no image of the button
// strip) with its caption centred; what it draws is its caption: the shown
// sheet's headers lose their ink when their text goes.
TEST_F(PaletteWindowsTest, EveryGroupHeaderIsACentredTextButtonDrawingItsCaption) {
  CPaletteWnd& palette = EditorPalette();
  std::vector<int> groups;
  for (const SToolRegistryEntry* row = EditorToolRegistry(); row->button != 0; ++row) {
    if (row->host >= kToolHostSheet26 && row->group != 0 &&
        std::find(groups.begin(), groups.end(), row->group) == groups.end())
      groups.push_back(row->group);
  }
  // The brush groups of the textures and entities pages hold no tool
  // button; their pages make their headers.
  groups.push_back(kTextureBrushGroup);
  groups.push_back(kEntityBrushGroup);
  const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
  const DWORD ink = (DWORD{GetRValue(text)} << 16) | (DWORD{GetGValue(text)} << 8) | GetBValue(text);
  // The caption's ink inside the header, right of the rollup's minus and
  // inside the border.
  auto captionInk = [&](HWND title) {
    InvalidateRect(title, nullptr, TRUE);
    XxxTestPumpMessages();
    std::vector<DWORD> pixels;
    int width = 0, height = 0;
    EXPECT_TRUE(XxxCaptureWindowPicture(title, &pixels, &width, &height));
    int count = 0;
    for (int y = 2; y < height - 2; ++y)
      for (int x = 14; x < width - 2; ++x)
        if ((pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] & 0xFFFFFFu) == ink)
          ++count;
    return count;
  };
  int headers = 0;
  for (int i = 0; i < kPaletteSheetCount; ++i) {
    HWND sheet = palette.m_ahSheets[i];
    ASSERT_NE(sheet, nullptr);
    for (HWND rollup = GetWindow(sheet, GW_CHILD); rollup != nullptr; rollup = GetWindow(rollup, GW_HWNDNEXT)) {
      if (ClassOf(rollup) != "WXRollupWnd") continue;
      const int id = GetDlgCtrlID(rollup);
      SCOPED_TRACE(id);
      HWND title = GetDlgItem(rollup, id);
      ASSERT_NE(title, nullptr);
      EXPECT_EQ(ClassOf(title), "WXButtonEx");
      const auto* row = reinterpret_cast<const SWXControlBinding*>(GetWindowLongPtrA(title, GWLP_USERDATA));
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->decimals, 0xFFFFu);
      EXPECT_EQ(row->valueType & (WX_BUTTON_ROLLUP | WX_BUTTON_CENTRED), WX_BUTTON_ROLLUP | WX_BUTTON_CENTRED);
      EXPECT_NE(std::find(groups.begin(), groups.end(), id), groups.end());
      ++headers;
      if (i != palette.m_nSheet) continue;
      char caption[64] = "";
      GetWindowTextA(title, caption, sizeof(caption));
      ASSERT_STRNE(caption, "");
      EXPECT_GT(captionInk(title), 0);
      SetWindowTextA(title, "");
      EXPECT_EQ(captionInk(title), 0);
      SetWindowTextA(title, caption);
    }
  }
  EXPECT_EQ(headers, static_cast<int>(groups.size()));
}

TEST_F(PaletteWindowsTest, AClickOnAToolsButtonSelectsItAndASecondClickActivatesItAgain) {
  CPaletteWnd& palette = EditorPalette();
  HWND sheet = palette.m_ahSheets[0];
  ASSERT_NE(sheet, nullptr);
  ShowWindow(palette.m_hWnd, SW_SHOW);
  palette.SelectSheet(1);
  palette.SelectSheet(0);
  palette.Enable(true);
  // The rows' stand-ins record the calls (the height tools go back after).
  SetRegisteredTool(162, nullptr);
  SetRegisteredTool(172, nullptr);
  PlaceholderTool(162)->calls.clear();
  const auto click = [](HWND control) {
    RECT rect{};
    GetClientRect(control, &rect);
    return XxxTestClick(control, rect.right / 2, rect.bottom / 2);
  };
  HWND button = GetDlgItem(GetDlgItem(sheet, 20), 162);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(ClassOf(button), "WXButtonEx");
  ASSERT_TRUE(click(button));
  EXPECT_EQ(g_pCurrentEditTool, FindTool(162));
  EXPECT_EQ(SendMessageA(button, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_TRUE(IsToolActive());
  // The smooth tool of the next group takes over.
  HWND other = GetDlgItem(GetDlgItem(sheet, 19), 172);
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(click(other));
  EXPECT_EQ(g_pCurrentEditTool, FindTool(172));
  EXPECT_EQ(SendMessageA(button, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageA(other, BM_GETCHECK, 0, 0), BST_CHECKED);
  const std::vector<std::string> first{"can select", "activate", "deactivate"};
  EXPECT_EQ(PlaceholderTool(162)->calls, first);
  PlaceholderTool(172)->calls.clear();
  ASSERT_TRUE(click(other));
  const std::vector<std::string> again{"can select", "activate"};
  EXPECT_EQ(PlaceholderTool(172)->calls, again);
  SelectEditTool(161);
  SetRegisteredTool(162, &TerrainRaiseTool());
  SetRegisteredTool(172, &TerrainSmoothTool());
}

// A tool that records the sheet messages it hears and takes the notices.
class CListeningTool : public CEditTool {
 public:
  CListeningTool() { flags = kEditToolPalette; }
  bool OnCommand(UINT message, WPARAM wParam, LPARAM /*lParam*/, CEditorView* /*view*/, LRESULT* result) override {
    heard.push_back({message, static_cast<int>(LOWORD(wParam))});
    if (message != WM_NOTIFY) return false;
    *result = 7;
    return true;
  }
  std::vector<std::pair<UINT, int>> heard;
};

TEST_F(PaletteWindowsTest, TheToolsOfAGroupHearTheNoticesOfItsControlsOnly) {
  HWND sheet = EditorPalette().m_ahSheets[1];
  HWND levels = GetDlgItem(sheet, 1203);
  ASSERT_NE(levels, nullptr);
  HWND tree = GetDlgItem(levels, 1210);
  ASSERT_NE(tree, nullptr);
  CListeningTool inGroup, elsewhere;
  SetRegisteredTool(1278, &inGroup);
  SetRegisteredTool(1371, &elsewhere);
  NMHDR header{tree, 1210, static_cast<UINT>(NM_RCLICK)};
  // The level tree's notice reaches the tools of its group: the first that
  // takes it answers.
  EXPECT_EQ(SendMessageA(sheet, WM_NOTIFY, 1210, reinterpret_cast<LPARAM>(&header)), 7);
  ASSERT_EQ(inGroup.heard.size(), 1u);
  EXPECT_EQ(inGroup.heard[0].first, static_cast<UINT>(WM_NOTIFY));
  EXPECT_TRUE(elsewhere.heard.empty());
  // A click on the passability group's button goes to that group's tools.
  HWND button = GetDlgItem(GetDlgItem(sheet, 1209), 1371);
  ASSERT_NE(button, nullptr);
  SendMessageA(sheet, WM_COMMAND, MAKEWPARAM(1371, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  ASSERT_EQ(elsewhere.heard.size(), 1u);
  EXPECT_EQ(elsewhere.heard[0].second, 1371);
  EXPECT_EQ(inGroup.heard.size(), 1u);
  EXPECT_EQ(g_pCurrentEditTool, &elsewhere);
  g_pCurrentEditTool = nullptr;
  SetRegisteredTool(1278, nullptr);
  SetRegisteredTool(1371, nullptr);
}

TEST_F(PaletteWindowsTest, ASpinnerBoundToAVariableKeepsItsNoticesFromTheTools) {
  HWND sheet = EditorPalette().m_ahSheets[4];
  HWND group = GetDlgItem(sheet, 1150);
  ASSERT_NE(group, nullptr);
  CListeningTool listener;
  SetRegisteredTool(1432, &listener);
  struct SPutBack {
    ~SPutBack() {
      SetRegisteredTool(1432, nullptr);
      InstallEditorTools();
    }
  } putBack;
  // The kit's notices the tool heard (the buddy edits' own commands aside).
  const auto kitNotices = [&listener] {
    std::vector<std::pair<UINT, int>> notices;
    for (const auto& heard : listener.heard)
      if (heard.first >= WX_MESSAGE_FIRST && heard.first <= WX_MESSAGE_LAST) notices.push_back(heard);
    return notices;
  };
  // A spinner of the group whose value the kit stores in a variable.
  HWND edit = CreateWindowExA(0, "Edit", "", WS_CHILD, 0, 0, 30, 12, group, reinterpret_cast<HMENU>(1776), nullptr,
                              nullptr);
  HWND spin = CreateWindowExA(0, "WXUpDownEx", "", WS_CHILD, 30, 0, 9, 12, group, reinterpret_cast<HMENU>(1777),
                              nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(spin, nullptr);
  float stored = 2.0f;
  SWXControlBinding rows[2];
  rows[0].id = 1777;
  rows[0].minimum = 0.0f;
  rows[0].maximum = 10.0f;
  rows[0].step = 1.0f;
  rows[0].valueType = WX_VALUE_FLOAT;
  rows[0].variable = &stored;
  ASSERT_TRUE(WXBindControls(group, rows));
  float value = 5.0f;
  SendMessageA(spin, WX_SPIN_SETVALUE, 3, reinterpret_cast<LPARAM>(&value));
  EXPECT_TRUE(kitNotices().empty());
  // The map camera spinners have no variable: their notices reach the tool.
  SendMessageA(GetDlgItem(group, 1081), WX_SPIN_SETVALUE, 3, reinterpret_cast<LPARAM>(&value));
  const auto notices = kitNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].first, WX_SPIN_VALUESET);
  EXPECT_EQ(notices[0].second, 1081);
  DestroyWindow(spin);
  DestroyWindow(edit);
}

TEST_F(PaletteWindowsTest, ATabClickShowsItsSheetAndStoresItForTheNextStart) {
  CPaletteWnd& palette = EditorPalette();
  palette.SelectSheet(0);
  ASSERT_EQ(SendMessageA(palette.m_hTabs, TCM_GETCURSEL, 0, 0), 0);
  RECT tab{};
  ASSERT_NE(SendMessageA(palette.m_hTabs, TCM_GETITEMRECT, 4, reinterpret_cast<LPARAM>(&tab)), 0);
  ShowWindow(palette.m_hWnd, SW_SHOW);
  ASSERT_TRUE(XxxTestClick(palette.m_hTabs, (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2));
  EXPECT_EQ(SendMessageA(palette.m_hTabs, TCM_GETCURSEL, 0, 0), 4);
  EXPECT_EQ(palette.m_nSheet, 4);
  EXPECT_TRUE(IsWindowVisible(palette.m_ahSheets[4]));
  EXPECT_FALSE(IsWindowVisible(palette.m_ahSheets[0]));
  ASSERT_NE(EditorSetting(10, 50), nullptr);
  EXPECT_EQ(EditorSetting(10, 50)->number, 4u);

  // A start shows the stored tab on the strip.
  SendMessageA(palette.m_hTabs, TCM_SETCURSEL, 0, 0);
  palette.ShowStoredSheet();
  EXPECT_EQ(SendMessageA(palette.m_hTabs, TCM_GETCURSEL, 0, 0), 4);
  EXPECT_TRUE(IsWindowVisible(palette.m_ahSheets[4]));
  EditorPalette().SelectSheet(0);
}

LRESULT RefusingSheet(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return -1;
  return DefWindowProcA(sheet, message, wParam, lParam);
}

TEST(PaletteSheetRefusal, ASheetThatRefusesItsCreationStopsTheStart) {
  ResetPlaceholderTools();
  g_pCurrentEditTool = nullptr;
  RegisterEditorKeyBindings();
  // (Every sheet has a procedure of its own: the weather sheet's is
  // replaced once the tools have put theirs in place.)
  g_pfnPaletteToolsInstalled = [] { SetPaletteSheetProc(275, RefusingSheet); };
  {
    CEditorSession session;
    EXPECT_FALSE(session.Start());
    EXPECT_EQ(session.failures.size(), 1u);
  }
  g_pfnPaletteToolsInstalled = nullptr;
  InstallWeatherPanel();
  g_pCurrentEditTool = nullptr;
  ResetPlaceholderTools();
  SetEditorCommandTargets(nullptr);
  EditorSetKeyBindingTable(nullptr, 0);
}

}  // namespace
