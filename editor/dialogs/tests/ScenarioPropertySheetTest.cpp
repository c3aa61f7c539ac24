// The "Scenario properties" sheet run by the scenario properties command on
// a headless editor with two maps: the labels and moves of the "Maps" page
// as tables, the game type without scenario settings, renamed and moved
// maps with the trigger texts following as one undo step, Cancel, and the
// author warning of the save.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "editor/dialogs/ScenarioPropertySheet.h"
#include "editor/dialogs/tests/DialogTestSupport.h"
#include "editor/shell/EditorCommands.h"
#include "editor/shell/NewScenarioDialog.h"
#include "editor/tools/PropertyChanges.h"
#include "editor/tools/tests/ToolSession.h"
#include "editor/triggers/TriggerReferences.h"
#include "platform/mfc/MfcWnd.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32ListView.h"
#include "world/map/Map.h"

namespace edscenariosheet {

TEST(ScenarioSheetMaps, LabelsAreShortUniqueIgnoringCaseAndNotEmpty) {
  const std::vector<std::string> labels = {"Map", "map", "Ford"};
  struct SCase {
    int item;
    std::string label;
    bool accepted;
  };
  const SCase cases[] = {
      {1, "MAP", false},  // the first item is "Map"
      {0, "MAP", false},  // the second item is "map"
      {2, "FORD", true},  // its own name in another case
      {2, "", false},
      {2, std::string(31, 'x'), true},
      {2, std::string(32, 'x'), false},
      {2, "Shallows", true},
  };
  for (const SCase& c : cases)
    EXPECT_EQ(IsMapLabelAccepted(labels, c.item, c.label), c.accepted) << c.item << " " << c.label;
}

TEST(ScenarioSheetMaps, MovesKeepTheEdgeAndAdjacentSelectionsTogether) {
  struct SCase {
    std::vector<bool> selected;
    bool up;
    std::vector<int> order;
  };
  const SCase cases[] = {
      {{true, false, false}, true, {0, 1, 2}},   // the first map "Up": unchanged
      {{false, false, true}, false, {0, 1, 2}},  // the last map "Down": unchanged
      {{false, true, true, false}, true, {1, 2, 0, 3}},
      {{false, true, true, false}, false, {0, 3, 1, 2}},
      {{true, true, false, true}, true, {0, 1, 3, 2}},
      {{false, false}, true, {0, 1}},
  };
  for (const SCase& c : cases) EXPECT_EQ(MoveSelectedMaps(c.selected, c.up), c.order);
}

class ScenarioPropertySheetTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    SetPropertySheets(nullptr);
    SEditorNewScenario values;
    values.width = values.height = 32;
    ASSERT_EQ(EditorAddMap(*document, values), XXX_OK);
    ASSERT_EQ(document->GetMapCount(), 2);
    first = document->GetMap(0);
    second = document->GetMap(1);
    std::strcpy(first->m_szName, "Map");
    std::strcpy(second->m_szName, "map");
    document->m_strAuthor = "Mira";
    document->m_ucUseScenarioSettings = 1;
    document->m_ucGameType = 2;
    document->m_dwSelectableOptions = 0x11;
    triggers.text = "Go to 'Map', 'map' and 'Mapped'";
    SetTriggerReferences(&triggers);
    entries = document->undoCount;
  }
  void TearDown() override {
    dialogtest::SUserSteps::Remove();
    SetTriggerReferences(nullptr);
    ToolSessionTest::TearDown();
  }
  // The running sheet, or null when another dialog runs.
  static CScenarioPropertySheet* Sheet(HWND dialog) {
    return dynamic_cast<CScenarioPropertySheet*>(CWnd::FromHandlePermanent(dialog));
  }
  void Run(std::vector<std::function<void(HWND)>> steps) {
    user.steps = std::move(steps);
    user.next = 0;
    user.Install();
    EditorCommandTargets().RunCommand(kScenarioPropertiesCommand);
    dialogtest::SUserSteps::Remove();
    EXPECT_EQ(user.next, user.steps.size());
  }
  static void Select(CListCtrl& list, std::initializer_list<int> items) {
    for (int i = 0; i < list.GetItemCount(); ++i) list.SetItemState(i, 0, LVIS_SELECTED);
    for (int i : items) list.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
  }
  dialogtest::SUserSteps user;
  CTriggerTextReferences triggers;
  CMap* first = nullptr;
  CMap* second = nullptr;
  std::uint32_t entries = 0;
};

TEST_F(ScenarioPropertySheetTest, WithoutScenarioSettingsTheGameTypeIsZeroAndTheSeasonStays) {
  const DWORD season = document->m_dwSeason;
  Run({[](HWND dialog) {
    CScenarioPropertySheet* sheet = Sheet(dialog);
    ASSERT_NE(sheet, nullptr);
    HWND page = sheet->m_GeneralPage.m_hWnd;
    EXPECT_FALSE(dialogtest::Enabled(page, kScenarioSeasonCombo));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, kScenarioDeveloperOnlyBox)));
    EXPECT_TRUE(dialogtest::Enabled(page, kScenarioTypeCombo));
    EXPECT_EQ(IsDlgButtonChecked(page, kScenarioOptionBoxes[0]), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(page, kScenarioOptionBoxes[4]), BST_CHECKED);
    CheckDlgButton(page, kScenarioUseSettingsBox, BST_UNCHECKED);
    dialogtest::Command(page, kScenarioUseSettingsBox);
    EXPECT_FALSE(dialogtest::Enabled(page, kScenarioTypeCombo));
    EXPECT_FALSE(dialogtest::Enabled(page, kScenarioOptionBoxes[6]));
    dialogtest::Command(dialog, IDOK);
  }});
  EXPECT_EQ(document->m_ucUseScenarioSettings, 0);
  EXPECT_EQ(document->m_ucGameType, 0);
  EXPECT_EQ(document->m_dwSelectableOptions, 0x11u);
  EXPECT_EQ(document->m_dwSeason, season);
  EXPECT_EQ(document->undoCount, entries + 1);
}

TEST_F(ScenarioPropertySheetTest, OkWithoutChangesAndCancelRecordNothing) {
  Run({[](HWND dialog) { dialogtest::Command(dialog, IDOK); }});
  EXPECT_EQ(document->undoCount, entries);
  Run({[](HWND dialog) {
    CScenarioPropertySheet* sheet = Sheet(dialog);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->SetActivePage(1));
    EXPECT_TRUE(sheet->m_MapsPage.EndLabelEdit(0, "Renamed"));
    ASSERT_TRUE(sheet->SetActivePage(2));
    SetDlgItemTextA(sheet->m_InfoPage.m_hWnd, kScenarioAuthorEdit, "Other");
    dialogtest::Command(dialog, IDCANCEL);
  }});
  EXPECT_EQ(document->undoCount, entries);
  EXPECT_STREQ(first->m_szName, "Map");
  EXPECT_STREQ(static_cast<const char*>(document->m_strAuthor), "Mira");
  EXPECT_EQ(triggers.text, "Go to 'Map', 'map' and 'Mapped'");
}

TEST_F(ScenarioPropertySheetTest, RenamedAndMovedMapsAreOneStepAndTheTriggersFollow) {
  Run({[](HWND dialog) {
    CScenarioPropertySheet* sheet = Sheet(dialog);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->SetActivePage(1));
    CScenarioMapsPage& maps = sheet->m_MapsPage;
    ASSERT_EQ(maps.m_List.GetItemCount(), 2);
    EXPECT_FALSE(maps.EndLabelEdit(1, "MAP"));  // the other map is "Map"
    EXPECT_TRUE(maps.EndLabelEdit(1, "MAP2"));
    EXPECT_TRUE(maps.EndLabelEdit(0, "MAP"));  // its own name in another case
    Select(maps.m_List, {0});
    dialogtest::Command(maps.m_hWnd, kScenarioMapUp);  // at the top: nothing
    EXPECT_EQ(std::string(maps.m_List.GetItemText(0, 0).GetString()), "MAP");
    dialogtest::Command(maps.m_hWnd, kScenarioMapDown);
    EXPECT_EQ(std::string(maps.m_List.GetItemText(0, 0).GetString()), "MAP2");
    ASSERT_TRUE(sheet->SetActivePage(2));
    EXPECT_EQ(dialogtest::Text(sheet->m_InfoPage.m_hWnd, kScenarioAuthorEdit), "Mira");
    SetDlgItemTextA(sheet->m_InfoPage.m_hWnd, kScenarioAuthorEdit, "Otto");
    dialogtest::Command(dialog, IDOK);
  }});
  EXPECT_EQ(document->GetMap(0), second);
  EXPECT_EQ(document->GetMap(1), first);
  EXPECT_STREQ(first->m_szName, "MAP");
  EXPECT_STREQ(second->m_szName, "MAP2");
  EXPECT_STREQ(static_cast<const char*>(document->m_strAuthor), "Otto");
  EXPECT_EQ(triggers.text, "Go to 'MAP', 'MAP2' and 'Mapped'");
  EXPECT_EQ(document->undoCount, entries + 1);
  document->Undo();
  EXPECT_EQ(document->GetMap(0), first);
  EXPECT_STREQ(first->m_szName, "Map");
  EXPECT_STREQ(second->m_szName, "map");
  EXPECT_STREQ(static_cast<const char*>(document->m_strAuthor), "Mira");
  EXPECT_EQ(triggers.text, "Go to 'Map', 'map' and 'Mapped'");
}

// "Up" and "Down" are owner-drawn buttons showing the arrows 378 and 377:
// each arrow's point row has one dark texel in the middle, its base row is
// dark throughout, and its white is left out when the button is drawn.
TEST_F(ScenarioPropertySheetTest, UpAndDownShowTheirArrowsWithoutTheWhite) {
  Run({[](HWND dialog) {
    CScenarioPropertySheet* sheet = Sheet(dialog);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->SetActivePage(1));
    CScenarioMapsPage& maps = sheet->m_MapsPage;
    struct SCase {
      CBitmapPushButton* button;
      int id;
      bool pointsUp;
    };
    const SCase cases[] = {{&maps.m_Up, kScenarioMapUp, true}, {&maps.m_Down, kScenarioMapDown, false}};
    for (const SCase& c : cases) {
      SCOPED_TRACE(c.id);
      HWND button = GetDlgItem(maps.m_hWnd, c.id);
      ASSERT_EQ(c.button->GetSafeHwnd(), button);
      EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(button, GWL_STYLE)) & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW));
      EXPECT_EQ(c.button->GetTransparentColor(), kScenarioMapArrowTransparent);
      SXxxGdiPixels pixels;
      ASSERT_TRUE(XxxGdiBitmapPixels(static_cast<HBITMAP>(c.button->GetBitmap()), &pixels));
      ASSERT_EQ(pixels.width, 9);
      ASSERT_EQ(pixels.height, 5);
      auto white = [&](LONG x, LONG y) {
        const BYTE* texel = pixels.Pixel(x, y);
        return texel[0] == 0xFF && texel[1] == 0xFF && texel[2] == 0xFF;
      };
      const LONG point = c.pointsUp ? 0 : 4;
      const LONG base = 4 - point;
      EXPECT_FALSE(white(4, point));
      EXPECT_TRUE(white(3, point));
      EXPECT_TRUE(white(0, point));
      for (LONG x = 0; x < 9; ++x) EXPECT_FALSE(white(x, base)) << x;

      // Drawn: the arrow's point texel shows, the white beside it leaves the
      // button's face.
      RECT item{};
      GetClientRect(button, &item);
      HDC screen = GetDC(button);
      HDC target = CreateCompatibleDC(screen);
      HBITMAP surface = CreateCompatibleBitmap(screen, item.right, item.bottom);
      HGDIOBJ old = SelectObject(target, surface);
      DRAWITEMSTRUCT draw{};
      draw.CtlType = ODT_BUTTON;
      draw.hwndItem = button;
      draw.hDC = target;
      draw.rcItem = item;
      c.button->DrawItem(&draw);
      const int left = (item.left + item.right) / 2 - 9 / 2;
      const int top = (item.top + item.bottom) / 2 - 5 / 2;
      EXPECT_EQ(GetPixel(target, left + 4, top + point), RGB(0x20, 0x20, 0x20));
      EXPECT_NE(GetPixel(target, left, top + point), RGB(0xFF, 0xFF, 0xFF));
      SelectObject(target, old);
      DeleteObject(surface);
      DeleteDC(target);
      ReleaseDC(button, screen);
    }
    dialogtest::Command(dialog, IDCANCEL);
  }});
}

TEST_F(ScenarioPropertySheetTest, OnlyTheVeryWordUnknownWarnsAndChangeNowOpensTheInfoPage) {
  document->m_strAuthor = "unknown";
  dialogtest::SUserSteps none;
  none.steps = {[](HWND dialog) { dialogtest::Command(dialog, IDCANCEL); }};
  none.Install();
  EXPECT_FALSE(WarnUnknownAuthor(*document));
  EXPECT_EQ(none.next, 0u);  // no dialog ran

  document->m_strAuthor = "Unknown";
  none.next = 0;
  std::string text;
  none.steps = {[&](HWND dialog) {
    text = dialogtest::Text(dialog, kAuthorWarningText);
    dialogtest::Command(dialog, IDCANCEL);  // "&Change &later"
  }};
  EXPECT_FALSE(WarnUnknownAuthor(*document));
  EXPECT_EQ(text, "Author is set to \"Unknown\".");

  int shownPage = -1;
  none.next = 0;
  none.steps = {[](HWND dialog) { dialogtest::Command(dialog, IDOK); },  // "&Change now"
                [&](HWND dialog) {
                  CScenarioPropertySheet* sheet = Sheet(dialog);
                  ASSERT_NE(sheet, nullptr);
                  shownPage = sheet->GetActiveIndex();
                  SetDlgItemTextA(sheet->m_InfoPage.m_hWnd, kScenarioAuthorEdit, "Mira");
                  dialogtest::Command(dialog, IDOK);
                }};
  EXPECT_TRUE(WarnUnknownAuthor(*document));
  dialogtest::SUserSteps::Remove();
  EXPECT_EQ(shownPage, 2);
  EXPECT_STREQ(static_cast<const char*>(document->m_strAuthor), "Mira");
  EXPECT_EQ(document->undoCount, entries + 1);
}

}  // namespace edscenariosheet
