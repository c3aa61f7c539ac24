// The "Techtree" page in a sheet of its own over the small tech-tree game
// data: the players listed and selected, the races with their groups and
// availability squares, the squares' cycles, the menus, the resets and a
// rename, and the sheet's Reset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "editor/dialogs/tests/DialogPictures.h"
#include "editor/dialogs/tests/DialogTestSupport.h"
#include "editor/dialogs/PlayersPropertySheet.h"
#include "editor/dialogs/TechTreePage.h"
#include "editor/dialogs/tests/TechTreeFixture.h"
#include "platform/mfc/MfcWnd.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Menus.h"
#include "engine/tests/GoldenPicture.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Presenter.h"

namespace techtreepage {

using namespace techtreetest;

// Runs the page in a real modal property sheet and plays the user through hooks. Run stores the
// test's function in g_User, DoModal calls it once the sheet is open, and it works on the live
// page before the sheet is closed. Popup menus are answered by AnswerMenu, which records them in
// g_Menus and returns g_MenuChoice, so a test sets its choice before the call that opens the menu.
// Effects are checked on the rows of the page's lists and in the fixture's records, which the page
// reaches through Data().
dialogtest::SUserOnce g_User;

// The contents of one popup menu, copied out when it opens so that later checks do not depend on
// the menu handle.
struct SMenuSeen {
  std::vector<std::string> texts;
  bool renameGrey = false;
};
std::vector<SMenuSeen> g_Menus;
// Command id returned for a popup menu; 0 chooses nothing. It stays set, so later menus of the
// same test get the same answer until the test changes it.
UINT g_MenuChoice = 0;
UINT AnswerMenu(void*, HMENU menu, HWND, int, int) {
  SMenuSeen seen;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    char text[64] = {};
    GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    seen.texts.emplace_back(text);
  }
  // GetMenuState returns -1 for a command the menu does not hold, which has the grey bit set too.
  // The flag therefore has a meaning only for menus that do have a Rename entry.
  seen.renameGrey = (GetMenuState(menu, kTechTreeRenameCommand, MF_BYCOMMAND) & MF_GRAYED) != 0;
  g_Menus.push_back(seen);
  return g_MenuChoice;
}

std::vector<std::string> g_Boxes;
int g_Answer = IDNO;
int AnswerBox(void*, HWND, LPCSTR text, LPCSTR, UINT) {
  g_Boxes.push_back(text);
  return g_Answer;
}

// Has to equal the id under which the fixture adds the race "Elves", or the tower would not be
// listed below that race.
constexpr DWORD kElves = 0x0CB88AD2u;

// The fixture's data is built anew for each test, but the globals above outlive it, so TearDown
// has to put them back to their defaults.
class TechTreePageTest : public TechTreeFixture {
 protected:
  // The base goes first because it fills the table and records changed here. The players' own
  // copies of the types are made by then, so the race and hero changes reach only m_Global.
  void SetUp() override {
    TechTreeFixture::SetUp();
    // The tower belongs to the elves, the veteran is a hero.
    m_Global[kTower].dwRaceUniqueId = kElves;
    m_Global[kVeteran].dwFlagsExtra |= kTypeFlagExtraHero;
    // Slots 12 and 13 are numbered as the world's own players.
    for (int i = 0; i < kTechTreeSlotCount; ++i) std::snprintf(m_Records[i].setup.szName, 16, "Player %d", i + 1);
    XxxSetMenuAnswerer(AnswerMenu, nullptr);
    XxxSetMessageBoxAnswerer(AnswerBox, nullptr);
  }
  // The hook, the answerers and g_User are global and may still refer to this test, so they are
  // cleared before the base releases the game data.
  void TearDown() override {
    XxxSetPumpHook(nullptr, nullptr);
    XxxSetMenuAnswerer(nullptr, nullptr);
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
    g_User.user = nullptr;
    g_Menus.clear();
    g_Boxes.clear();
    g_MenuChoice = 0;
    g_Answer = IDNO;
    XxxMfcFreeTemporaryObjects();
    TechTreeFixture::TearDown();
  }
  // Runs a sheet holding the page; the user acts on the open page, then
  // the sheet closes with `close`.
  INT_PTR Run(const std::function<void(CTechTreePage&, HWND)>& user, UINT close = IDOK) {
    CPropertySheet sheet("Player properties", nullptr, 0);
    CTechTreePage page(&Data());
    sheet.AddPage(&page);
    // The flag is global, so it is cleared before the run; otherwise the check after DoModal could
    // pass on an earlier run's value.
    g_User.ran = false;
    // The closing command follows the user's function even when an ASSERT in it fails, since that
    // returns only from the inner function. The captures refer to locals of Run and are valid only
    // until Run returns.
    g_User.user = [&](HWND dialog) {
      user(page, dialog);
      SendMessageA(dialog, WM_COMMAND, close, 0);
    };
    g_User.Install();
    // Blocks until the closing command ends the sheet, so all of the user's work happens inside
    // this call.
    const INT_PTR result = sheet.DoModal();
    XxxSetPumpHook(nullptr, nullptr);
    EXPECT_TRUE(g_User.ran);
    return result;
  }
  static TLitem* Root(CRaceUnitList& list, const char* race) { return list.FindChildByText(list.GetRoot(), race, 0); }
  // A null row gives an empty vector, so a group that was not found shows up as a failed
  // comparison instead of a null dereference.
  static std::vector<std::string> Children(TLitem* row) {
    std::vector<std::string> texts;
    for (int i = 0; row != nullptr && i < row->GetChildCount(); ++i) texts.emplace_back(row->GetChild(i)->GetText(0).GetString());
    return texts;
  }
  // Asks the list for the cell's text instead of reading the row's own, so the check covers what
  // the list supplies for display.
  static std::string Cell(CRaceUnitList& list, TLitem* row) {
    CString text;
    list.GetCellText(text, row, 0);
    return text.GetString();
  }
  // Writes straight into the player's record. An open page is not told, so a test that does this
  // while the page is up has to call UpdateChecks before it looks at the squares.
  void SetState(int slot, int index, DWORD state) { m_Records[slot].adwTypeState[static_cast<size_t>(index)] = state; }
  DWORD State(int slot, int index) const { return m_Records[slot].adwTypeState[static_cast<size_t>(index)]; }
};

TEST_F(TechTreePageTest, OpeningSelectsTheFirstPlayerListsTwelveAndLeavesThePropertiesEmpty) {
  // The two players differ on the keep. If slot 1 were counted as well, the square checked below
  // would be the mixed one instead of not available.
  SetState(0, kKeep, kTechNotAvailable);
  SetState(1, kKeep, kTechAvailable);
  Data().Select(4, true);  // a selection from before does not survive the opening
  Run([&](CTechTreePage& page, HWND) {
    CTechTreePlayerList& players = page.m_Players;
    ASSERT_EQ(players.GetItemCount(), 12);
    // The item data carries the slot number, here equal to the item's position for slots 0 to 11.
    for (int item = 0; item < 12; ++item) EXPECT_EQ(static_cast<int>(players.GetItemData(item)), item);
    EXPECT_EQ(std::string(players.GetItemText(2, 0).GetString()), "Player 3");
    EXPECT_EQ(players.ItemOfSlot(12), -1);
    EXPECT_EQ(players.ItemOfSlot(13), -1);
    EXPECT_EQ(players.GetItemState(0, LVIS_SELECTED | LVIS_FOCUSED), static_cast<UINT>(LVIS_SELECTED | LVIS_FOCUSED));
    for (int slot = 0; slot < kTechTreeSlotCount; ++slot) EXPECT_EQ(Data().Slot(slot).bSelected, slot == 0) << slot;
    CRaceUnitList& races = page.m_Races;
    // The four squares of bitmap 311 and the one column.
    EXPECT_EQ(races.GetImageList().GetImageCount(), 4);
    EXPECT_EQ(races.GetNumColumns(), 1);
    EXPECT_EQ(races.RowOfType(kKeep)->m_wImage, kTechCombinedNotAvailable);
    EXPECT_EQ(races.RowOfType(kPeasant)->m_wImage, kTechCombinedAvailable);
    EXPECT_EQ(page.m_Properties.GetShownType(), -1);
    EXPECT_EQ(page.m_Properties.GetRoot()->GetChildCount(), 0);
    // Selecting a type row fills the property list.
    races.EnsureItemVisible(races.RowOfType(kSwordsman), true);
    // The row was selected from code; this call makes the list pass the new selection on to the
    // property list.
    races.CheckSelectionChange();
    EXPECT_EQ(page.m_Properties.GetShownType(), kSwordsman);
    EXPECT_GT(page.m_Properties.GetRoot()->GetChildCount(), 0);
  });
}

TEST_F(TechTreePageTest, RacesHoldTheirGroupsInOrderAndNeutralComesLast) {
  // The race table holds just Humans and Elves, so the "Neutral" row has to come from the id
  // alone. The change is made before Run because the page fills its list while opening.
  m_Global[kMage].dwRaceUniqueId = kNeutralRaceId;
  Run([&](CTechTreePage& page, HWND) {
    CRaceUnitList& races = page.m_Races;
    EXPECT_EQ(Children(races.GetRoot()), (std::vector<std::string>{"Humans", "Elves", "Neutral"}));
    // The hero group comes before the buildings although the veteran is
    // the last human type of the table.
    TLitem* humans = Root(races, "Humans");
    EXPECT_EQ(Children(humans), (std::vector<std::string>{"Units", "Heroes", "Buildings", "Researches"}));
    // Types keep their table order, 1 before 3. The veteran is of the unit kind too, but its hero
    // flag takes it out of this group.
    EXPECT_EQ(Children(races.FindChildByText(humans, "Units", 0)), (std::vector<std::string>{"Peasant", "Swordsman"}));
    EXPECT_EQ(Children(races.FindChildByText(humans, "Heroes", 0)), (std::vector<std::string>{"Veteran"}));
    // The tower is the one elven type, and groups without a type get no row.
    EXPECT_EQ(Children(Root(races, "Elves")), (std::vector<std::string>{"Buildings"}));
    EXPECT_EQ(Children(races.FindChildByText(Root(races, "Neutral"), "Units", 0)), (std::vector<std::string>{"Mage"}));
    EXPECT_EQ(humans->m_wImage, 0);
    // Rows that stand for no type carry -1 where a type index would be.
    EXPECT_EQ(humans->m_nUserData, -1);
  });
}

TEST_F(TechTreePageTest, TwoPlayersThatDifferShowAQuestionMarkAndOneClickMakesItAvailableForBoth) {
  // Slot 2 starts like slot 0 but is never selected, so it shows whether a click reaches players
  // outside the selection.
  SetState(0, kTower, kTechNotAvailable);
  SetState(1, kTower, kTechAvailable);
  SetState(2, kTower, kTechNotAvailable);
  Run([&](CTechTreePage& page, HWND) {
    // The list's own selection notes reach the record.
    page.m_Players.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_TRUE(Data().Slot(1).bSelected);
    TLitem* tower = page.m_Races.RowOfType(kTower);
    EXPECT_EQ(tower->m_wImage, kTechCombinedMixed);
    // False means the row had a square to turn; a group row gives true. From mixed, the first step
    // is available for both players, not a flip of each one's state.
    EXPECT_FALSE(page.m_Races.CycleRow(tower));
    EXPECT_EQ(tower->m_wImage, kTechCombinedAvailable);
    EXPECT_EQ(State(0, kTower), kTechAvailable);
    EXPECT_EQ(State(1, kTower), kTechAvailable);
    // A player not selected keeps his.
    EXPECT_EQ(State(2, kTower), kTechNotAvailable);
    // Unselecting the first leaves the second's availability.
    page.m_Players.SetItemState(0, 0, LVIS_SELECTED);
    EXPECT_FALSE(Data().Slot(0).bSelected);
    // The row pointer fetched before the clicks is used again, so the test relies on the list
    // updating its rows in place when the selected players change.
    EXPECT_EQ(tower->m_wImage, kTechCombinedAvailable);
  });
}

TEST_F(TechTreePageTest, SquaresCycleUnitsThroughTwoStatesAndResearchesThroughThree) {
  Run([&](CTechTreePage& page, HWND) {
    CRaceUnitList& races = page.m_Races;
    TLitem* unit = races.RowOfType(kPeasant);
    std::vector<int> seen{unit->m_wImage};
    for (int i = 0; i < 2; ++i) {
      races.CycleRow(unit);
      seen.push_back(unit->m_wImage);
    }
    // Image 1 is available and 3 not available: two clicks take a unit from 1 to 3 and back to 1,
    // never through 2, the researched square.
    EXPECT_EQ(seen, (std::vector<int>{1, 3, 1}));
    TLitem* research = races.RowOfType(kForging);
    seen = {research->m_wImage};
    for (int i = 0; i < 3; ++i) {
      races.CycleRow(research);
      seen.push_back(research->m_wImage);
      if (i == 0) EXPECT_EQ(State(0, kForging), kTechResearched);
    }
    // A research passes through one state more: 1, then 2 (researched), then 3 (not available),
    // and the third click returns it to 1.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 1}));
    // The Space key cycles the focused row.
    races.EnsureItemVisible(unit, true);
    // The peasant was back at available after its two clicks, so a single Space has to leave it at
    // not available.
    SendMessageA(races.GetSafeHwnd(), WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(unit->m_wImage, kTechCombinedNotAvailable);
    // A group row has no square: the click does nothing more.
    TLitem* group = unit->m_pParent;
    EXPECT_TRUE(races.CycleRow(group));
    EXPECT_EQ(group->m_wImage, 0);
  });
}

TEST_F(TechTreePageTest, RenameIsGreyUntilEveryPlayerIsSelectedResetIsAlwaysOffered) {
  Run([&](CTechTreePage& page, HWND) {
    CRaceUnitList& races = page.m_Races;
    TLitem* keep = races.RowOfType(kKeep);
    g_MenuChoice = kTechTreeRenameCommand;
    // Only the first player is selected here, so Rename is grey. The answerer returns its command
    // all the same, and the list must not act on it.
    races.OnContextMenu(keep, 0, 0);
    // The grey entry could not be chosen: no editor opened.
    EXPECT_FALSE(races.IsEditing());
    Data().SelectAll(true);
    // Rename is enabled from now on, so the choice goes back to none; otherwise the next menu
    // would open an editor.
    g_MenuChoice = 0;
    races.OnContextMenu(keep, 0, 0);
    races.OnContextMenu(keep->m_pParent, 0, 0);
    ASSERT_EQ(g_Menus.size(), 3u);
    EXPECT_EQ(g_Menus[0].texts, (std::vector<std::string>{"Rename", "Reset"}));
    EXPECT_TRUE(g_Menus[0].renameGrey);
    EXPECT_FALSE(g_Menus[1].renameGrey);
    // A group row cannot be renamed, so its menu has no Rename entry and renameGrey is not checked
    // for it.
    EXPECT_EQ(g_Menus[2].texts, (std::vector<std::string>{"Reset"}));
  });
}

TEST_F(TechTreePageTest, ResetOnARaceResetsItsTypesForTheSelectedPlayersOnly) {
  Run([&](CTechTreePage& page, HWND) {
    // Each value differs from the default of 50, so what the reset touched can be told apart: 77
    // belongs to a selected player's human type, 66 to an unselected player, 55 to an elven type.
    Data().SetTypeValue(0, kPeasant, kTechMaxHp, 77.0f);
    Data().SetTypeValue(1, kPeasant, kTechMaxHp, 66.0f);
    Data().SetTypeValue(0, kTower, kTechMaxHp, 55.0f);
    SetState(0, kSwordsman, kTechNotAvailable);
    CRaceUnitList& races = page.m_Races;
    // SetState went past the page, so the squares are brought up to date by hand.
    races.UpdateChecks();
    EXPECT_EQ(races.RowOfType(kSwordsman)->m_wImage, kTechCombinedNotAvailable);
    g_MenuChoice = kTechTreeResetCommand;
    races.OnContextMenu(Root(races, "Humans"), 0, 0);
    EXPECT_EQ(Data().GetTypeValue(0, kPeasant, kTechMaxHp), 50.0f);
    // The reset covers the availability as well as the values, and the square follows without
    // another UpdateChecks.
    EXPECT_EQ(State(0, kSwordsman), kTechAvailable);
    EXPECT_EQ(races.RowOfType(kSwordsman)->m_wImage, kTechCombinedAvailable);
    // Player 2 is not selected; the tower is an elven building.
    EXPECT_EQ(Data().GetTypeValue(1, kPeasant, kTechMaxHp), 66.0f);
    EXPECT_EQ(Data().GetTypeValue(0, kTower, kTechMaxHp), 55.0f);
  });
}

TEST_F(TechTreePageTest, APlayerListResetAndTheSheetsResetReachTheirPlayers) {
  Data().SetTypeValue(0, kMage, kTechMaxHp, 77.0f);
  Data().SetTypeValue(3, kMage, kTechMaxHp, 66.0f);
  Run([&](CTechTreePage& page, HWND) {
    g_MenuChoice = kTechTreeResetCommand;
    // Sent as a window message, so the list's own handler opens the menu. Slot 0 is the selected
    // player, as after each opening.
    SendMessageA(page.m_Players.GetSafeHwnd(), WM_RBUTTONDOWN, 0, MAKELPARAM(5, 5));
    ASSERT_EQ(g_Menus.size(), 1u);
    EXPECT_EQ(g_Menus[0].texts, (std::vector<std::string>{"Reset"}));
    EXPECT_EQ(Data().GetTypeValue(0, kMage, kTechMaxHp), 50.0f);
    EXPECT_EQ(Data().GetTypeValue(3, kMage, kTechMaxHp), 66.0f);
    // Unlike the menu's Reset, this one does not look at the selection: slot 3 was never selected
    // and still goes from 66 back to 50.
    page.ResetTechTree();
    EXPECT_EQ(Data().GetTypeValue(3, kMage, kTechMaxHp), 50.0f);
  });
}

TEST_F(TechTreePageTest, ARenameShowsAtOnceInTheListAndTheNameRow) {
  Run([&](CTechTreePage& page, HWND) {
    // Renaming is for all players at once, so they are all selected first; the new name is then
    // looked for in m_Global.
    Data().SelectAll(true);
    CRaceUnitList& races = page.m_Races;
    TLitem* sword = races.RowOfType(kSwordsman);
    races.EnsureItemVisible(sword, true);
    races.CheckSelectionChange();
    // Hands the new text to the list directly, with no editor window in between.
    races.SetCellText(sword, 0, "Knight");
    EXPECT_STREQ(m_Global[kSwordsman].szShowName.GetText(), "Knight");
    EXPECT_EQ(Cell(races, sword), "Knight");
    TLitem* name = page.m_Properties.FindChildByKind(page.m_Properties.GetRoot(), kTypeRowName);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name->GetText(1).GetString(), "Knight");
    // A name changed on the players page, typed with format signs.
    page.SetPlayerName(2, "%n%s");
    // The name must come back character for character. Used as a printf format, %s and %n would
    // read and write through arguments that were never passed.
    EXPECT_STREQ(page.m_Players.GetItemText(2, 0).GetString(), "%n%s");
  });
}

TEST_F(TechTreePageTest, CancelledRenameEditorAndAClosedSheetKeepTheName) {
  const INT_PTR result = Run(
      [&](CTechTreePage& page, HWND) {
        Data().SelectAll(true);
        CRaceUnitList& races = page.m_Races;
        races.RenameRow(races.RowOfType(kKeep));
        EXPECT_TRUE(races.IsEditing());
        HWND editor = ::GetDlgItem(races.GetSafeHwnd(), kTreeListEditorId);
        ASSERT_NE(editor, nullptr);
        ::SendMessageA(editor, WM_KEYDOWN, VK_ESCAPE, 0);
        // Escape may already have destroyed the editor, so the handle is tested first. The editing
        // state is then cleared so that no edit is pending when the sheet closes.
        if (::IsWindow(editor)) ::DestroyWindow(editor);
        races.SetEditing(false);
      },
      IDCANCEL);
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_STREQ(m_Global[kKeep].szShowName.GetText(), "Keep");
}

// Two players selected that differ in the keep and the forging, the
// swordsman shown: the picture of the page as a person looked at it.
TEST_F(TechTreePageTest, ThePageWithTwoPlayersSelectedLooksAsItsReferencePicture) {
  // Slot 0 still has the keep available and slot 1 the forging, so with both selected each of the
  // two rows shows the mixed square.
  SetState(1, kKeep, kTechNotAvailable);
  SetState(0, kForging, kTechResearched);
  // Declared outside the user's function because the comparison runs after the sheet has closed.
  SGoldenPicture picture;
  Run([&](CTechTreePage& page, HWND dialog) {
    page.m_Players.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    CRaceUnitList& races = page.m_Races;
    races.SetSubtreeExpanded(races.GetRoot()->GetChild(0));
    races.EnsureItemVisible(races.RowOfType(kSwordsman), true);
    races.CheckSelectionChange();
    UpdateWindow(dialog);
    // UpdateWindow paints only the window it is given, so each list needs its own call, or the
    // capture could miss changes not yet drawn.
    for (HWND list : {page.m_Players.m_hWnd, races.m_hWnd, page.m_Properties.m_hWnd}) UpdateWindow(list);
    dialogtest::CaptureDialogPicture(dialog, &picture);
  }, IDCANCEL);
  // Makes sure that the capture took place before the picture is compared.
  ASSERT_GT(picture.width, 0);
  dialogtest::ExpectReferencePicture(picture, "TechTreePage");
}

}  // namespace techtreepage
