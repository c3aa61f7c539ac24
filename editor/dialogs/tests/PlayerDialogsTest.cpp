// The AI difficulty dialog and the "Scenario Info" sheet on the headless
// records, played by a user in the modal loop: Cancel after the track bar
// moved, the bar and its text at micro 0, the disabled tactics; the info
// list's rows, types and sort, and the resource page's texts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/dialogs/DlgAiDifficulty.h"
#include "editor/dialogs/ScenarioInfo.h"
#include "editor/dialogs/tests/DialogTestSupport.h"
#include "editor/shell/EditorCommands.h"
#include "platform/mfc/MfcWnd.h"
#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32Windows.h"

namespace edplayerdialogs {

dialogtest::SUserOnce g_User;

class PlayerDialogsTest : public ::testing::Test {
 protected:
  // The scripts capture locals of the test body by reference, and those are gone by now. The hook
  // and the stored function are therefore dropped before another test can pump messages.
  void TearDown() override {
    XxxSetPumpHook(nullptr, nullptr);
    g_User.user = nullptr;
    XxxMfcFreeTemporaryObjects();
  }
  // Has to be called before DoModal, which does not return until the script has closed the dialog.
  // Clearing ran makes a later check of it speak for this script and not for an earlier one.
  void Play(std::function<void(HWND)> user) {
    g_User.user = std::move(user);
    g_User.ran = false;
    g_User.Install();
  }
  // The buffer starts empty, so a control without text gives "". Texts are cut at 63 characters,
  // which is ample for the short labels compared here.
  static std::string Text(HWND dialog, int id) {
    char text[64] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
  }
};

TEST_F(PlayerDialogsTest, CancelLeavesTheThreeSettingsAfterTheTrackBarMoved) {
  SPlayerSetup setup;
  setup.aucAIParams[0] = 30;
  setup.aucAIParams[1] = 1;
  setup.aucAIParams[2] = 0;
  std::string shown;
  Play([&](HWND dialog) {
    HWND bar = GetDlgItem(dialog, kAiMicroTrackBar);
    // TBM_SETPOS moves the thumb without telling the parent, so the script sends the WM_HSCROLL
    // that the end of a drag would send, with the bar's handle in lParam.
    SendMessageA(bar, TBM_SETPOS, TRUE, 90);
    SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(bar));
    // Read while the dialog is still open; once DoModal has returned there is no control left to
    // ask.
    shown = Text(dialog, kAiMicroText);
    CheckDlgButton(dialog, kAiHideTacticsBox, BST_CHECKED);
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  CDlgAiDifficulty dialog(setup, nullptr);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(g_User.ran);
  // Proves that the dialog took in the move. Without this, the unchanged 30, 1, 0 below could also
  // mean that the input never arrived.
  EXPECT_EQ(shown, "90%");
  EXPECT_EQ(setup.aucAIParams[0], 30);
  EXPECT_EQ(setup.aucAIParams[1], 1);
  EXPECT_EQ(setup.aucAIParams[2], 0);
}

TEST_F(PlayerDialogsTest, MicroZeroOpensAtTheLeftEndTheTacticsAreShownDisabledAndOkWritesTheSettings) {
  SPlayerSetup setup;
  setup.aucAIParams[0] = 0;
  // The expected position and minimum are 0, so -1 as the start value shows a script that never
  // filled them in.
  LRESULT position = -1, minimum = -1, maximum = -1;
  std::string text, tactic;
  BOOL comboEnabled = TRUE;
  int advanced = -1;
  Play([&](HWND dialog) {
    HWND bar = GetDlgItem(dialog, kAiMicroTrackBar);
    position = SendMessageA(bar, TBM_GETPOS, 0, 0);
    minimum = SendMessageA(bar, TBM_GETRANGEMIN, 0, 0);
    maximum = SendMessageA(bar, TBM_GETRANGEMAX, 0, 0);
    text = Text(dialog, kAiMicroText);
    tactic = Text(dialog, kAiTacticsCombo);
    comboEnabled = IsWindowEnabled(GetDlgItem(dialog, kAiTacticsCombo));
    advanced = IsDlgButtonChecked(dialog, kAiAdvancedStrategyBox);
    // The script sends no scroll message after this move, yet OK must still store 100. The box
    // checked next becomes the 1 in the second setting.
    SendMessageA(bar, TBM_SETPOS, TRUE, 100);
    CheckDlgButton(dialog, kAiAdvancedStrategyBox, BST_CHECKED);
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  CDlgAiDifficulty dialog(setup, nullptr);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(minimum, 0);
  EXPECT_EQ(maximum, 100);
  EXPECT_EQ(text, "0%");
  EXPECT_EQ(tactic, "Race balanced");
  EXPECT_FALSE(comboEnabled);
  EXPECT_EQ(advanced, BST_UNCHECKED);
  EXPECT_EQ(setup.aucAIParams[0], 100);
  EXPECT_EQ(setup.aucAIParams[1], 1);
  EXPECT_EQ(setup.aucAIParams[2], 0);
}

TEST(ScenarioInfoTexts, TheTypeColumnFollowsKindAndDifficulty) {
  struct SCase {
    DWORD kind;
    LONG difficulty;
    const char* text;
  };
  // The difficulty counts for kind 3 alone: 0 to 3 name a level, -2 is custom, and -1 or 4 fall
  // back to "Selectable AI". Kind 2 with difficulty 5 stays "Selectable".
  const SCase cases[] = {{2, 5, "Selectable"},    {3, 0, "Easy AI"},       {3, 1, "Medium AI"},
                         {3, 2, "Hard AI"},       {3, 3, "Very hard AI"},  {3, -2, "Custom AI"},
                         {3, -1, "Selectable AI"}, {3, 4, "Selectable AI"}, {6, 1, "Triggered AI"},
                         {7, 0, "User only"},     {4, 0, "None"},          {0, 0, "None"}};
  for (const SCase& c : cases) EXPECT_STREQ(PlayerInfoTypeText(c.kind, c.difficulty), c.text) << c.kind;
  CScenarioInfoData data;
  data.races = {"Humans", "Orcs", "Elves"};
  // Of the negative values -1 and -2 have texts of their own. With three races the last valid
  // index is 2, so 3 and -3 both give an empty text instead of reading outside the list.
  EXPECT_EQ(PlayerInfoRaceText(data, -1), "Selectable");
  EXPECT_EQ(PlayerInfoRaceText(data, -2), "Random");
  EXPECT_EQ(PlayerInfoRaceText(data, 2), "Elves");
  EXPECT_EQ(PlayerInfoRaceText(data, 3), "");
  EXPECT_EQ(PlayerInfoRaceText(data, -3), "");
}

CScenarioInfoData InfoFixture() {
  CScenarioInfoData data;
  data.races = {"Humans", "Orcs", "Elves"};
  // Slots 12 and 13 get kind 6 and a supply of 50 on purpose: by kind alone they would be listed
  // like slot 4, so leaving them out has to go by their number.
  const DWORD kinds[kScenarioInfoSlots] = {2, 3, 4, 3, 6, 7, 4, 4, 4, 4, 4, 4, 6, 6};
  const LONG difficulties[kScenarioInfoSlots] = {-1, -2, -1, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  // Chosen so that the two ways of sorting differ: as text the listed supplies would run 0, 10,
  // 100, 2, 9, as numbers 0, 2, 9, 10, 100.
  const LONG supplies[kScenarioInfoSlots] = {9, 10, 0, 100, 2, 0, 0, 0, 0, 0, 0, 0, 50, 50};
  for (int slot = 0; slot < kScenarioInfoSlots; ++slot) {
    SScenarioInfoSlot& entry = data.slots[slot];
    entry.number = static_cast<BYTE>(slot);
    entry.name = "P" + std::to_string(slot + 1);
    entry.kind = kinds[slot];
    entry.difficulty = difficulties[slot];
    entry.race = slot == 0 ? -2 : slot % 3;
    entry.supply = supplies[slot];
    entry.usedSupply = slot;
    entry.colour = 0x102030u * static_cast<DWORD>(slot);
  }
  return data;
}

TEST(ScenarioInfoRows, AClosedSlotAndTheNeutralSlotsAreNotListed) {
  const CScenarioInfoData data = InfoFixture();
  EXPECT_EQ(ListedInfoSlots(data), (std::vector<int>{0, 1, 3, 4, 5}));
}

TEST_F(PlayerDialogsTest, TheInfoSheetListsTheRowsSortsSupplyByNumberAndShowsNoResourcesAsZeros) {
  const CScenarioInfoData data = InfoFixture();
  std::vector<std::string> rows, sorted, resources;
  std::string caption;
  Play([&](HWND dialog) {
    auto* sheet = dynamic_cast<CScenarioInfoPropertySheet*>(CWnd::FromHandlePermanent(dialog));
    ASSERT_NE(sheet, nullptr);
    char title[64] = "";
    GetWindowTextA(dialog, title, sizeof title);
    caption = title;
    CPlayerInfoList& list = sheet->m_PlayerPage.m_List;
    // Joins the cells of each row with "|" in the order in which the rows hang under the root. The
    // same walk before and after the sort therefore shows both the content and the new order.
    auto collect = [&](std::vector<std::string>& out) {
      TLitem* root = list.GetRoot();
      for (int i = 0; i < root->GetChildCount(); ++i) {
        const TLitem* row = root->GetChild(i);
        std::string line;
        for (int column = 0; column < kPlayerInfoColumnCount; ++column)
          line += (column > 0 ? "|" : "") + std::string(row->GetText(column));
        out.push_back(line);
      }
    };
    collect(rows);
    // Columns count from 0, so 3 is the supply, the fourth part of a collected row; false sorts
    // upwards.
    list.Sort(3, false);
    collect(sorted);
    // A property page gets its window when it is first activated, so the page has to be switched
    // before its handle is read.
    sheet->SetActivePage(1);
    HWND page = sheet->m_ResourcePage.m_hWnd;
    for (int id : {kResourceInfoGold, kResourceInfoGem, kResourceInfoWood, kResourceInfoGoldFields,
                   kResourceInfoGemMines, kResourceInfoTrees})
      resources.push_back(Text(page, id));
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  CScenarioInfoPropertySheet sheet(&data, kScenarioInfoCaption, nullptr, 0);
  sheet.DoModal();
  // Stops here when the script did not run, since the vectors would be empty and the comparisons
  // below would say nothing about the sheet.
  ASSERT_TRUE(g_User.ran);
  EXPECT_EQ(caption, "Scenario Info");
  // Slot 2 is closed, hence no P3. P2 shows how a row is made: slot 1 has race 1 % 3 = 1 (Orcs),
  // kind 3 with difficulty -2 (Custom AI), supply 10 and used supply 1.
  EXPECT_EQ(rows, (std::vector<std::string>{"P1|Random|Selectable|9|0", "P2|Orcs|Custom AI|10|1",
                                            "P4|Humans|Medium AI|100|3", "P5|Orcs|Triggered AI|2|4",
                                            "P6|Elves|User only|0|5"}));
  ASSERT_EQ(sorted.size(), 5u);
  EXPECT_EQ(sorted[0].substr(0, 2), "P6");
  EXPECT_EQ(sorted[1].substr(0, 2), "P5");
  EXPECT_EQ(sorted[2].substr(0, 2), "P1");
  EXPECT_EQ(sorted[3].substr(0, 2), "P2");
  EXPECT_EQ(sorted[4].substr(0, 2), "P4");
  // The fixture sets no resources, and the six fields must then read "0" and not stay blank.
  EXPECT_EQ(resources, (std::vector<std::string>(6, "0")));
}

TEST(ScenarioInfoRecord, TheTotalsGoIntoTheirFieldsClampedTo32Bits) {
  SScenarioTotals totals;
  // The indices of the totals do not follow the order of the fields: 0 is gold, 1 is wood and 3 is
  // gem.
  totals.resourceAmount[0] = 1500;
  totals.resourceCount[0] = 3;
  // Above the 32-bit limit of 2147483647. Plain truncation would give 705032704, a believable but
  // wrong amount, where clamping gives the limit.
  totals.resourceAmount[1] = 5000000000LL;
  totals.resourceCount[1] = 40;
  totals.resourceAmount[3] = 250;
  totals.resourceCount[3] = 1;
  totals.supplyProvided[2] = 12;
  totals.supplyUsed[2] = -5000000000LL;
  CScenarioInfoData data;
  FillScenarioInfoData(data, totals);
  EXPECT_EQ(data.gold, 1500);
  EXPECT_EQ(data.goldFields, 3);
  EXPECT_EQ(data.wood, 2147483647);
  EXPECT_EQ(data.trees, 40);
  EXPECT_EQ(data.gem, 250);
  EXPECT_EQ(data.gemMines, 1);
  EXPECT_EQ(data.slots[2].supply, 12);
  // Written as a subtraction because 2147483648 does not fit an int, so the lowest value cannot be
  // written as one negated int literal.
  EXPECT_EQ(data.slots[2].usedSupply, -2147483647 - 1);
}

}  // namespace edplayerdialogs
