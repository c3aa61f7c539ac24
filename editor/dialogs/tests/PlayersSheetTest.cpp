// The "Player properties" sheet run by the player properties command on a
// headless editor, on a scenario whose player-setup block (made by the data
// layer's writer) holds twelve slots of mixed kinds, two forces and
// hand-made relations: Cancel after edits gives every slot back and records
// nothing, OK without change records nothing, Reset answered No changes
// nothing, OK with changes is one undo step that undo and redo take back
// and apply again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "VornaTestPaths.h"
#include "editor/dialogs/tests/DialogPictures.h"
#include "editor/data/EditorEntityTypes.h"
#include "editor/dialogs/PlayerSlots.h"
#include "editor/dialogs/PlayersPropertySheet.h"
#include "editor/shell/EditorCommands.h"
#include "editor/dialogs/TechTreeData.h"
#include "editor/dialogs/TechTreePage.h"
#include "world/entities/EntityTypeCopy.h"
#include "world/entities/EntityTypes.h"
#include "world/scenario/PlayerSetup.h"
#include "world/scenario/Scenario.h"
#include "engine/tests/GoldenPicture.h"
#include "editor/tests/GameProgramRun.h"
#include "editor/tools/PropertyChanges.h"
#include "editor/tools/tests/ToolSession.h"
#include "game/players/Player.h"
#include "gamedata/tables/GameData.h"
#include "platform/mfc/MfcWnd.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Presenter.h"

namespace edplayerssheet {

std::function<void(CPlayersPropertySheet&, HWND)> g_User;
bool g_UserRan = false;
void PlayUser(void*) {
  HWND dialog = XxxRunningModalDialog();
  if (dialog == nullptr || g_UserRan) return;
  auto* sheet = dynamic_cast<CPlayersPropertySheet*>(CWnd::FromHandlePermanent(dialog));
  if (sheet == nullptr) return;
  g_UserRan = true;
  g_User(*sheet, dialog);
}
std::vector<std::string> g_Boxes;
int g_Answer = IDNO;
int AnswerBox(void*, HWND, LPCSTR text, LPCSTR, UINT) {
  g_Boxes.push_back(text);
  return g_Answer;
}

std::vector<BYTE> FixtureBlock() {
  auto records = std::make_unique<SPlayerRecord[]>(kPlayerSheetSlots);
  SPlayerSetupTable table(records.get());
  // Races as the game data names them.
  if (g_GameData.m_Races.GetCount() > 0) table.pRaces = &g_GameData.m_Races;
  table.forces.assign(2, CScenarioForce());
  table.forces[0].m_strName = "North";
  table.forces[1].m_strName = "South";
  const DWORD kinds[kPlayerSheetShownSlots] = {2, 3, 7, 3, 6, 4, 2, 3, 4, 6, 2, 4};
  for (int slot = 0; slot < kPlayerSheetSlots; ++slot) {
    SPlayerRecord& record = records[slot];
    record.ucSlot = static_cast<BYTE>(slot);
    if (slot >= kPlayerSheetShownSlots) continue;
    SPlayerSetup& setup = record.setup;
    setup.dwType = kinds[slot];
    if (setup.dwType == 4) continue;
    setup.iAIScript = setup.dwType == 3 ? 1 : -1;
    setup.iRace = slot % 3;
    setup.iColor = slot % 4;
    setup.iForce = slot < 6 ? 0 : 1;
    std::snprintf(setup.szName, sizeof setup.szName, "Slot %d", slot + 1);
    for (int other = 0; other < kPlayerSheetShownSlots; ++other) setup.adwSlotValues[other] = (slot + other) % 3;
  }
  return WritePlayerSetup(nullptr, table, 1);
}

class PlayersSheetTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    SetPropertySheets(nullptr);
    XxxSetMessageBoxAnswerer(&AnswerBox, nullptr);
    document->m_PlayerSetup = FixtureBlock();
    document->m_ucPlayerSetupOption = 1;
    document->m_ucUseScenarioSettings = 1;
    ASSERT_EQ(CPlayer::ReadScenarioSetup(document->m_PlayerSetup), XXX_OK);
    before = document->m_PlayerSetup;
    entries = document->undoCount;
  }
  void TearDown() override {
    XxxSetPumpHook(nullptr, nullptr);
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
    g_User = nullptr;
    g_Boxes.clear();
    g_Answer = IDNO;
    ToolSessionTest::TearDown();
  }
  void Play(std::function<void(CPlayersPropertySheet&, HWND)> user) {
    g_User = std::move(user);
    g_UserRan = false;
    XxxSetPumpHook(PlayUser, nullptr);
  }
  void RunCommand() {
    EditorCommandTargets().RunCommand(kPlayerPropertiesCommand);
    XxxSetPumpHook(nullptr, nullptr);
    EXPECT_TRUE(g_UserRan);
  }
  // Slot 2 becomes a hard computer named "%n%s", player 4's race and colour
  // change, two relations change.
  static void Edit(CPlayersPropertySheet& sheet) {
    CPlayerSlotEditor& editor = sheet.m_PlayersPage.m_Editor;
    EXPECT_TRUE(editor.EndListEdit(1, kPlayerColumnType, kPlayerChoiceHardAi));
    EXPECT_TRUE(editor.EndNameEdit(1, "%n%s"));
    EXPECT_TRUE(editor.EndListEdit(3, kPlayerColumnRace, 2));
    EXPECT_TRUE(editor.EndListEdit(3, kPlayerColumnColor, 1));
    EXPECT_TRUE(editor.ClickRelation(0, 3));
    EXPECT_TRUE(editor.ClickRelation(3, 7));
  }
  std::string UndoName() const {
    char label[96];
    document->UndoLabel(label, sizeof label);
    return label;
  }
  std::vector<BYTE> before;
  std::uint32_t entries = 0;
};

TEST_F(PlayersSheetTest, CancelAfterEditsGivesEverySlotBackAndRecordsNoStep) {
  const SPlayerSetup slot2 = CPlayer::s_aTable[1].ScenarioDefinition();
  Play([](CPlayersPropertySheet& sheet, HWND dialog) {
    Edit(sheet);
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  RunCommand();
  EXPECT_EQ(document->m_PlayerSetup, before);
  EXPECT_EQ(document->m_ucPlayerSetupOption, 1);
  EXPECT_EQ(document->undoCount, entries);
  EXPECT_FALSE(document->IsRecordingUndo());
  const SPlayerSetup& now = CPlayer::s_aTable[1].ScenarioDefinition();
  EXPECT_EQ(now.dwType, slot2.dwType);
  EXPECT_EQ(now.iAIScript, slot2.iAIScript);
  EXPECT_STREQ(now.szName, slot2.szName);
}

TEST_F(PlayersSheetTest, OkWithoutChangeRecordsNothingAndResetAnsweredNoChangesNothing) {
  std::vector<std::string> grid;
  Play([&](CPlayersPropertySheet& sheet, HWND dialog) {
    TLitem* root = sheet.m_PlayersPage.m_Grid.GetRoot();
    for (int i = 0; i < root->GetChildCount(); ++i)
      grid.push_back(std::string(root->GetChild(i)->GetText(0)) + "|" + std::string(root->GetChild(i)->GetText(2)));
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kPlayerSheetResetButton, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, kPlayerSheetResetButton)));
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  RunCommand();
  ASSERT_EQ(g_Boxes.size(), 1u);
  EXPECT_EQ(g_Boxes[0], "Are you sure?");
  ASSERT_EQ(grid.size(), 12u);
  EXPECT_EQ(grid[1], "Slot 2|Medium AI");
  EXPECT_EQ(grid[5], "|None");
  EXPECT_EQ(document->m_PlayerSetup, before);
  EXPECT_EQ(document->undoCount, entries);
}

TEST_F(PlayersSheetTest, ResetAnsweredYesLeavesOneDefaultSetUpForOk) {
  g_Answer = IDYES;
  Play([](CPlayersPropertySheet& sheet, HWND dialog) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kPlayerSheetResetButton, BN_CLICKED), 0);
    EXPECT_EQ(sheet.m_PlayersPage.m_Data.Table().forces.size(), 1u);
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  RunCommand();
  EXPECT_EQ(document->undoCount, entries + 1);
  CPlayerSheetData read;
  ASSERT_EQ(read.Read(document->m_PlayerSetup), XXX_OK);
  EXPECT_EQ(read.Table().forces.size(), 1u);
  EXPECT_EQ(read.Setup(1).dwType, 2u);
  EXPECT_EQ(read.Setup(5).dwType, 4u);
}

TEST_F(PlayersSheetTest, OkWithChangesIsOneStepThatUndoTakesBackAndRedoAppliesAgain) {
  Play([](CPlayersPropertySheet& sheet, HWND dialog) {
    Edit(sheet);
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  RunCommand();
  EXPECT_EQ(document->undoCount, entries + 1);
  EXPECT_EQ(UndoName(), "&Undo: Player properties editing");
  const std::vector<BYTE> after = document->m_PlayerSetup;
  ASSERT_NE(after, before);
  CPlayerSheetData read;
  ASSERT_EQ(read.Read(after), XXX_OK);
  EXPECT_EQ(read.Setup(1).dwType, 3u);
  EXPECT_EQ(read.Setup(1).iAIScript, 2);
  EXPECT_STREQ(read.Setup(1).szName, "%n%s");
  EXPECT_EQ(read.Setup(3).iColor, 1);
  EXPECT_EQ(read.Setup(0).adwSlotValues[3], NextStartRelation(3 % 3));
  EXPECT_EQ(read.Setup(3).adwSlotValues[7], NextStartRelation(10 % 3));
  EXPECT_EQ(read.Setup(7).adwSlotValues[3], 10u % 3);
  EXPECT_EQ(CPlayer::s_aTable[1].ScenarioDefinition().dwType, 3u);
  EXPECT_STREQ(CPlayer::s_aTable[1].ScenarioDefinition().szName, "%n%s");

  document->Undo();
  EXPECT_EQ(document->m_PlayerSetup, before);
  EXPECT_EQ(CPlayer::s_aTable[1].ScenarioDefinition().dwType, 3u);
  EXPECT_EQ(CPlayer::s_aTable[1].ScenarioDefinition().iAIScript, 1);
  EXPECT_STREQ(CPlayer::s_aTable[1].ScenarioDefinition().szName, "Slot 2");
  document->Redo();
  EXPECT_EQ(document->m_PlayerSetup, after);
  EXPECT_EQ(CPlayer::s_aTable[1].ScenarioDefinition().iAIScript, 2);
}

}  // namespace edplayerssheet

namespace edplayerssheet {

TEST_F(PlayersSheetTest, TheGridsCellsAndTheRelationListReachTheSlotsAsTheUserEditsThem) {
  std::vector<std::string> relations;
  bool closedOpens = true, typeOpens = false, boxAfterNo = false;
  DWORD stepped = 99;
  Play([&](CPlayersPropertySheet& sheet, HWND dialog) {
    CPlayersPage& page = sheet.m_PlayersPage;
    CPlayerSlotGrid& grid = page.m_Grid;
    // Slot 6 is closed: only its type opens.
    closedOpens = grid.CreateEditor(5, kPlayerColumnRace, grid.RowOfSlot(5), 0, 0) != nullptr;
    CWnd* opened = grid.CreateEditor(1, kPlayerColumnType, grid.RowOfSlot(1), 0, 0);
    typeOpens = opened != nullptr;
    // Escape closes the list without a change.
    if (opened != nullptr) SendMessageA(opened->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
    grid.SetCellText(grid.RowOfSlot(1), kPlayerColumnType, "Easy AI:4");
    grid.SelectRow(0, 0, false);
    grid.CheckSelectionChange();
    for (int i = 0; i < page.m_Relations.GetItemCount(); ++i)
      relations.push_back(std::string(page.m_Relations.GetItemText(i, 0).GetString()) + "|" +
                          page.m_Relations.GetItemText(i, 1).GetString());
    // A click on the icon square of slot 4's row.
    CRect cell;
    page.m_Relations.GetSubItemRect(3, 1, LVIR_BOUNDS, cell);
    page.RelationClicked(POINT{cell.left + 3, cell.top + 3});
    stepped = page.m_Data.Setup(0).adwSlotValues[3];
    // Unchecking the custom box, answered No, leaves it checked.
    HWND box = GetDlgItem(page.m_hWnd, kPlayerCustomRelationsBox);
    SendMessageA(box, BM_CLICK, 0, 0);
    boxAfterNo = IsDlgButtonChecked(page.m_hWnd, kPlayerCustomRelationsBox) == BST_CHECKED;
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  RunCommand();
  EXPECT_FALSE(closedOpens);
  EXPECT_TRUE(typeOpens);
  ASSERT_EQ(relations.size(), 12u);
  EXPECT_EQ(relations[0], "Player 1|");
  EXPECT_EQ(relations[1], "Slot 2|" + std::string(StartRelationText(1)));
  EXPECT_EQ(relations[3], "Slot 4|" + std::string(StartRelationText(0)));
  EXPECT_EQ(stepped, 1u);
  EXPECT_TRUE(boxAfterNo);
  EXPECT_EQ(g_Boxes, (std::vector<std::string>{kPlayerRevertQuestion}));
  CPlayerSheetData read;
  ASSERT_EQ(read.Read(document->m_PlayerSetup), XXX_OK);
  EXPECT_EQ(read.Setup(1).iAIScript, 0);
  EXPECT_EQ(read.Setup(0).adwSlotValues[3], 1u);
  EXPECT_EQ(document->m_ucPlayerSetupOption, 1);
  EXPECT_EQ(document->undoCount, entries + 1);
}

}  // namespace edplayerssheet

namespace edplayerssheet {

// The sheet as the records draw it, with slot 1 selected, against the
// reference picture (made once and looked at; remade only with
// VORNA_EDITOR_GOLDEN_REMAKE=1).
TEST_F(PlayersSheetTest, ThePlayersPageLooksAsItsReferencePicture) {
  SGoldenPicture picture;
  Play([&](CPlayersPropertySheet& sheet, HWND dialog) {
    sheet.m_PlayersPage.m_Grid.SelectRow(0, 0, false);
    sheet.m_PlayersPage.m_Grid.CheckSelectionChange();
    UpdateWindow(dialog);
    UpdateWindow(sheet.m_PlayersPage.m_Relations.m_hWnd);
    UpdateWindow(sheet.m_PlayersPage.m_Grid.m_hWnd);
    dialogtest::CaptureDialogPicture(dialog, &picture);
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  RunCommand();
  ASSERT_GT(picture.width, 0);
  dialogtest::ExpectReferencePicture(picture, "PlayersPage");
}

}  // namespace edplayerssheet

namespace edplayerssheet {

// The edited scenario saved through the data layer's writer and read back
// as the game reads a scenario's players: the kinds, names, races, colours
// and relations of the slots arrive as the sheet left them.
TEST_F(PlayersSheetTest, TheSavedScenarioGivesTheGamesPlayerTableTheEditedSlots) {
  Play([](CPlayersPropertySheet& sheet, HWND dialog) {
    Edit(sheet);
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  RunCommand();
  const std::string path = ::testing::TempDir() + "PlayersSheetSaved.scn";
  ASSERT_EQ(document->SaveToFile(path.c_str()), XXX_OK);
  CScenario loaded(false);
  ASSERT_EQ(loaded.LoadFromFile(path.c_str()), XXX_OK);
  EXPECT_EQ(loaded.m_PlayerSetup, document->m_PlayerSetup);
  CPlayerSheetData read;
  ASSERT_EQ(read.Read(loaded.m_PlayerSetup), XXX_OK);
  EXPECT_EQ(read.BlockOption(), 1);
  // The table starts from other slots, then reads the scenario's.
  CPlayer::s_aTable[1].ScenarioDefinition() = SPlayerSetup();
  ASSERT_EQ(CPlayer::ReadScenarioSetup(loaded.m_PlayerSetup), XXX_OK);
  const SPlayerSetup& computer = CPlayer::s_aTable[1].ScenarioDefinition();
  EXPECT_EQ(computer.dwType, 3u);
  EXPECT_EQ(computer.iAIScript, 2);
  EXPECT_STREQ(computer.szName, "%n%s");
  EXPECT_EQ(CPlayer::s_aTable[1].GetType(), 3u);
  const SPlayerSetup& fourth = CPlayer::s_aTable[3].ScenarioDefinition();
  EXPECT_EQ(fourth.iRace, 2);
  EXPECT_EQ(fourth.iColor, 1);
  EXPECT_EQ(CPlayer::s_aTable[0].ScenarioDefinition().adwSlotValues[3], 1u);
  EXPECT_EQ(fourth.adwSlotValues[7], 2u);
  // Untouched slots keep theirs.
  EXPECT_EQ(CPlayer::s_aTable[4].ScenarioDefinition().dwType, 6u);
  EXPECT_EQ(CPlayer::s_aTable[5].ScenarioDefinition().dwType, 4u);
  std::remove(path.c_str());
}

}  // namespace edplayerssheet

namespace edplayerssheet {

// The flag of hand-made relations comes with the block: a document that
// lost it (a load before it was taken) still opens them as hand-made, and
// OK keeps them.
TEST_F(PlayersSheetTest, HandMadeRelationsOfTheBlockAreKeptWhateverTheDocumentsFlagSays) {
  document->m_ucPlayerSetupOption = 0;
  bool custom = false;
  DWORD relation = 99;
  Play([&](CPlayersPropertySheet& sheet, HWND dialog) {
    custom = sheet.m_PlayersPage.m_Data.m_bCustomRelations;
    relation = sheet.m_PlayersPage.m_Data.Setup(2).adwSlotValues[5];
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  RunCommand();
  EXPECT_TRUE(custom);
  EXPECT_EQ(relation, (2u + 5u) % 3u);
  EXPECT_EQ(document->m_PlayerSetup, before);
}

}  // namespace edplayerssheet

namespace edplayerssheet {

// The first type of a kind in the game data's global table from index 3
// on (the types the tech tree's resets cover).
int FirstOfKind(BYTE kind) {
  for (int index = 3; index <= g_wEntityTypeCount; ++index)
    if (g_pEntityTypes[index].cType == kind) return index;
  return -1;
}

TEST_F(PlayersSheetTest, TheTechtreePageFollowsThePlayersPageAndCancelTakesItsEditsBack) {
  ASSERT_GT(g_wEntityTypeCount, 0);
  const int unit = FirstOfKind(kTechKindUnit);
  ASSERT_GT(unit, 0);
  const std::string name = g_pEntityTypes[unit].szShowName.GetText() != nullptr ? g_pEntityTypes[unit].szShowName.GetText() : "";
  int pages = 0;
  std::string caption, renamed;
  Play([&](CPlayersPropertySheet& sheet, HWND dialog) {
    pages = sheet.GetPageCount();
    ASSERT_NE(sheet.m_pTechTreePage, nullptr);
    CTechTreePage& page = *sheet.m_pTechTreePage;
    caption = page.GetRuntimeClass()->m_lpszClassName;
    sheet.SetActivePage(1);
    CTechTreeData& data = *page.m_pData;
    data.SelectAll(true);
    TLitem* row = page.m_Races.RowOfType(unit);
    ASSERT_NE(row, nullptr);
    page.m_Races.CycleRow(row);
    EXPECT_EQ(data.GetAvailabilityOf(0, unit), kTechNotAvailable);
    page.m_Races.SetCellText(row, 0, "Renamed type");
    // A name typed on the players page reaches the tech tree's list.
    EXPECT_TRUE(sheet.m_PlayersPage.m_Editor.EndNameEdit(1, "Lord %s"));
    renamed = page.m_Players.GetItemText(1, 0).GetString();
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  RunCommand();
  EXPECT_EQ(pages, 2);
  EXPECT_EQ(caption, "CTechTreePage");
  EXPECT_EQ(renamed, "Lord %s");
  EXPECT_EQ(document->m_PlayerSetup, before);
  EXPECT_EQ(document->undoCount, entries);
  EXPECT_STREQ(g_pEntityTypes[unit].szShowName.GetText() != nullptr ? g_pEntityTypes[unit].szShowName.GetText() : "",
               name.c_str());
}

TEST_F(PlayersSheetTest, OkAfterAnAvailabilityClickIsOneStepAndAResearchedResearchRunsItsFullCount) {
  ASSERT_GT(g_wEntityTypeCount, 0);
  const int research = FirstOfKind(kTechKindResearch);
  ASSERT_GT(research, 0);
  LONG count = -1, maximum = -2;
  DWORD state = 99;
  Play([&](CPlayersPropertySheet& sheet, HWND dialog) {
    ASSERT_NE(sheet.m_pTechTreePage, nullptr);
    CTechTreePage& page = *sheet.m_pTechTreePage;
    sheet.SetActivePage(1);
    CTechTreeData& data = *page.m_pData;
    // Only the first player is selected on opening.
    EXPECT_TRUE(data.Slot(0).bSelected);
    EXPECT_FALSE(data.Slot(1).bSelected);
    SEntityType* own = data.Slot(0).GetType(research);
    ASSERT_NE(own, nullptr);
    own->iRandomRotate_Delta = 4;
    own->iRandomRotate_RangeMin = 1;
    page.m_Races.CycleRow(page.m_Races.RowOfType(research));
    CTechTreeData* record = &data;
    sheet.m_AfterOk = [own, record, research, &count, &maximum, &state] {
      count = own->iRandomRotate_RangeMin;
      maximum = own->iRandomRotate_Delta;
      state = record->GetAvailabilityOf(0, research);
    };
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  RunCommand();
  EXPECT_EQ(state, kTechResearched);
  EXPECT_EQ(maximum, 4);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(document->undoCount, entries + 1);
  EXPECT_EQ(UndoName(), "&Undo: Player properties editing");
  const std::vector<BYTE> after = document->m_PlayerSetup;
  EXPECT_NE(after, before);
  // The slots read back from the block keep the edit.
  CPlayerSheetData read;
  ASSERT_EQ(read.Read(after), XXX_OK);
  read.OwnTypeTables(g_pEntityTypes, g_wEntityTypeCount);
  EXPECT_EQ(read.Slot(0).adwTypeState[static_cast<size_t>(research)], kTechResearched);
  EXPECT_EQ(read.Slot(1).adwTypeState[static_cast<size_t>(research)], kTechAvailable);
  document->Undo();
  EXPECT_EQ(document->m_PlayerSetup, before);
  document->Redo();
  EXPECT_EQ(document->m_PlayerSetup, after);
}

TEST_F(PlayersSheetTest, TheSheetsResetOnTheTechtreePageAsksAndResetsOnlyOnYes) {
  ASSERT_GT(g_wEntityTypeCount, 0);
  const int unit = FirstOfKind(kTechKindUnit);
  ASSERT_GE(unit, 3);
  std::vector<DWORD> states;
  Play([&](CPlayersPropertySheet& sheet, HWND dialog) {
    ASSERT_NE(sheet.m_pTechTreePage, nullptr);
    CTechTreePage& page = *sheet.m_pTechTreePage;
    sheet.SetActivePage(1);
    CTechTreeData& data = *page.m_pData;
    page.m_Races.CycleRow(page.m_Races.RowOfType(unit));
    const LPARAM button = reinterpret_cast<LPARAM>(GetDlgItem(dialog, kPlayerSheetResetButton));
    g_Answer = IDNO;
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kPlayerSheetResetButton, BN_CLICKED), button);
    states.push_back(data.GetAvailabilityOf(0, unit));
    g_Answer = IDYES;
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kPlayerSheetResetButton, BN_CLICKED), button);
    states.push_back(data.GetAvailabilityOf(0, unit));
    states.push_back(static_cast<DWORD>(page.m_Races.RowOfType(unit)->m_wImage));
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  RunCommand();
  EXPECT_EQ(g_Boxes, (std::vector<std::string>{"Are you sure?", "Are you sure?"}));
  // The players' own tables start from the game data's: the reset is back
  // to available.
  EXPECT_EQ(states, (std::vector<DWORD>{kTechNotAvailable, kTechAvailable, kTechCombinedAvailable}));
  EXPECT_EQ(document->m_PlayerSetup, before);
}

}  // namespace edplayerssheet

namespace edplayerssheet {

// The shared settings of a global type (its name, "Force load dynamic")
// changed on the tech tree page and OK: one undo step although the set-up
// block is as it was; undo gives the old settings back, redo the new.
TEST_F(PlayersSheetTest, TheTechtreePagesSharedSettingsArePartOfTheUndoStep) {
  ASSERT_GT(g_wEntityTypeCount, 0);
  const int unit = FirstOfKind(kTechKindUnit);
  ASSERT_GT(unit, 0);
  SEntityType& global = g_pEntityTypes[unit];
  const std::string name = global.szShowName.GetText() != nullptr ? global.szShowName.GetText() : "";
  const BYTE dynamic = global.bDwFlagsBit25;
  Play([&](CPlayersPropertySheet& sheet, HWND dialog) {
    ASSERT_NE(sheet.m_pTechTreePage, nullptr);
    CTechTreePage& page = *sheet.m_pTechTreePage;
    sheet.SetActivePage(1);
    page.m_pData->SelectAll(true);
    TLitem* row = page.m_Races.RowOfType(unit);
    ASSERT_NE(row, nullptr);
    page.m_Races.SetCellText(row, 0, "Renamed type");
    global.bDwFlagsBit25 = dynamic != 0 ? 0 : 1;
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  RunCommand();
  auto shownName = [&] { return std::string(global.szShowName.GetText() != nullptr ? global.szShowName.GetText() : ""); };
  EXPECT_EQ(document->m_PlayerSetup, before);
  EXPECT_EQ(document->undoCount, entries + 1);
  EXPECT_EQ(UndoName(), "&Undo: Player properties editing");
  EXPECT_EQ(shownName(), "Renamed type");
  document->Undo();
  EXPECT_EQ(shownName(), name);
  EXPECT_EQ(global.bDwFlagsBit25, dynamic);
  document->Redo();
  EXPECT_EQ(shownName(), "Renamed type");
  EXPECT_NE(global.bDwFlagsBit25, dynamic);
  document->Undo();
  EXPECT_EQ(shownName(), name);
}

// A per-player value changed on the tech tree page reaches the players'
// live tables (what placed entities are drawn and checked with) after OK,
// follows undo and redo, and a save of the scenario gives it to the game's
// reader of the set-up for that player alone.
TEST_F(PlayersSheetTest, OkRefreshesThePlayersLiveTypesAndASaveCarriesThem) {
  ASSERT_GT(g_wEntityTypeCount, 0);
  const int unit = FirstOfKind(kTechKindUnit);
  ASSERT_GT(unit, 0);
  const float standard = g_pEntityTypes[unit].fP.MaxHp;
  SEntityType* first = GetEditorPlayerEntityType(0, unit);
  SEntityType* second = GetEditorPlayerEntityType(1, unit);
  ASSERT_TRUE(first != nullptr && second != nullptr);
  ASSERT_EQ(first->fP.MaxHp, standard);
  Play([&](CPlayersPropertySheet& sheet, HWND dialog) {
    ASSERT_NE(sheet.m_pTechTreePage, nullptr);
    sheet.SetActivePage(1);
    CTechTreeData& data = *sheet.m_pTechTreePage->m_pData;
    ASSERT_TRUE(data.Slot(0).bSelected);
    data.SetValueForSelected(kTechMaxHp, unit, standard + 100.0f);
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  RunCommand();
  EXPECT_EQ(document->undoCount, entries + 1);
  EXPECT_EQ(first->fP.MaxHp, standard + 100.0f);
  EXPECT_EQ(second->fP.MaxHp, standard);
  document->Undo();
  EXPECT_EQ(first->fP.MaxHp, standard);
  document->Redo();
  EXPECT_EQ(first->fP.MaxHp, standard + 100.0f);

  const std::string path = ::testing::TempDir() + "PlayersSheetTypes.scn";
  ASSERT_EQ(document->SaveToFile(path.c_str()), XXX_OK);
  CScenario loaded(false);
  ASSERT_EQ(loaded.LoadFromFile(path.c_str()), XXX_OK);
  std::remove(path.c_str());
  // A game start's tables: each slot its own copy of the game's types,
  // then the scenario's changes.
  const WORD count = g_wEntityTypeCount;
  std::vector<std::unique_ptr<SEntityType[]>> tables;
  auto records = std::make_unique<SPlayerRecord[]>(kPlayerSlotCount);
  for (int slot = 0; slot < kPlayerSlotCount; ++slot) {
    tables.emplace_back(new SEntityType[count + 1u]);
    for (WORD i = 1; i <= count; ++i) AssignEntityType(tables.back()[i], g_pEntityTypes[i]);
    records[slot].ucSlot = static_cast<BYTE>(slot);
    records[slot].pEntityTypes = tables.back().get();
    records[slot].wEntityTypeCount = count;
    records[slot].adwTypeState.assign(count + 1u, 0);
    records[slot].dwFlags = kPlayerFlagActive | kPlayerFlagExisting;
  }
  SPlayerSetupTable table(records.get());
  EXPECT_EQ(loaded.ReadPlayerSetupInto(table, kPlayerSetupApplyTypes), XXX_OK);
  const float firstRead = records[0].pEntityTypes[unit].fP.MaxHp;
  const float secondRead = records[1].pEntityTypes[unit].fP.MaxHp;
  for (int slot = 0; slot < kPlayerSlotCount; ++slot)
    for (WORD i = 1; i <= count; ++i) ReleaseCopiedEntityType(tables[static_cast<size_t>(slot)][i]);
  EXPECT_EQ(firstRead, standard + 100.0f);
  EXPECT_EQ(secondRead, standard);

  // A block cut short: its code, and the first slot's change read before
  // the cut is in the live table.
  const std::vector<BYTE> cut(document->m_PlayerSetup.begin(), document->m_PlayerSetup.end() - 3);
  EXPECT_EQ(ApplyEditorPlayerTypeChanges(cut), 0x80048001u);
  EXPECT_EQ(first->fP.MaxHp, standard + 100.0f);
  EXPECT_EQ(second->fP.MaxHp, standard);
  // An empty block: every player has the game's values.
  EXPECT_EQ(ApplyEditorPlayerTypeChanges({}), XXX_OK);
  EXPECT_EQ(first->fP.MaxHp, standard);
}

}  // namespace edplayerssheet

namespace edplayerssheet {

// The game program run headless as a user whose home is home.
std::pair<int, std::string> PlayersSheetGameRun(const std::filesystem::path& home, const std::vector<std::string>& arguments) {
  return editortest::RunGameProgram(home, arguments);
}

// The words of the "-players" line of a slot; empty when absent.
std::vector<std::string> PlayersSheetGameLine(const std::string& output, int slot) {
  const std::string lines = "\n" + output;
  const std::size_t at = lines.find("\nplayer " + std::to_string(slot) + ": ");
  if (at == std::string::npos) return {};
  const std::string line = lines.substr(at + 1, lines.find('\n', at + 1) - at - 1);
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The value after a word of a "-players" line ("race" gives the race); ""
// when absent.
std::string PlayersSheetGameValue(const std::vector<std::string>& words, const std::string& name) {
  for (std::size_t i = 0; i + 1 < words.size(); ++i)
    if (words[i] == name) return words[i + 1];
  return "";
}

// The edited slots saved by the editor start in the game: the headless
// runner's player table shows slot 1 a custom computer, slot 3's new race
// and colour, slot 0's own start location and the two changed relations;
// the untouched slots keep theirs.
TEST_F(PlayersSheetTest, TheGameStartsTheSavedScenarioWithTheEditedSlots) {
  g_Answer = IDNO;  // the start location for slot 0 alone, not its force
  g_User = [](CPlayersPropertySheet& sheet, HWND dialog) {
    CPlayerSlotEditor& editor = sheet.m_PlayersPage.m_Editor;
    // Slot 1 a computer with the custom settings the AI difficulty
    // dialog's OK leaves (that dialog cannot run inside this scripted
    // step; its OK is PlayerSlotEditorTest's).
    EXPECT_TRUE(editor.EndListEdit(1, kPlayerColumnType, kPlayerChoiceHardAi));
    SPlayerSetup& custom = sheet.m_PlayersPage.m_Data.Setup(1);
    custom.iAIScript = kPlayerLevelCustom;
    custom.aucAIParams[0] = 80;
    custom.aucAIParams[1] = 1;
    EXPECT_TRUE(editor.EndListEdit(3, kPlayerColumnRace, 2));
    EXPECT_TRUE(editor.EndListEdit(3, kPlayerColumnColor, 1));
    EXPECT_TRUE(editor.EndListEdit(0, kPlayerColumnStart, 0));
    EXPECT_TRUE(editor.ClickRelation(0, 3));
    EXPECT_TRUE(editor.ClickRelation(3, 7));
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  };
  g_UserRan = false;
  XxxSetPumpHook(PlayUser, nullptr);
  RunCommand();
  ASSERT_EQ(document->undoCount, entries + 1);

  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("vorna-playersgame-" + std::to_string(getpid()));
  std::filesystem::remove_all(home);
  const std::filesystem::path scenarios = home / "Documents" / "Morventa" / "Save" / "Scenario";
  std::filesystem::create_directories(scenarios);
  std::filesystem::create_directories(home / "run");
  std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  ASSERT_EQ(document->SaveToFile((scenarios / "EditedSlots.scn").c_str()), XXX_OK);
  const std::pair<int, std::string> run = PlayersSheetGameRun(
      home, {"-data", std::string(VORNA_BUILD_DIR) + "/data", "-simulate", "EditedSlots.scn", "-frames", "30",
             "-players"});
  const int status = run.first;
  const std::string& output = run.second;
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  ASSERT_EQ(status, 0) << output;

  struct SSlot {
    int slot;
    const char* type;
    const char* race;
    const char* colour;
    const char* ai;
    const char* start;
  };
  // Slot 1 the custom computer, slot 3 race 2 colour 1, slot 0 on its own
  // start location; slots 4 (triggered computer) and 5 (none) as the
  // fixture made them, and slot 2, user only, closed (0) since no user
  // takes it in a run that plays slot 0.
  const SSlot expected[] = {
      {0, "2", "0", "0", "-1", "0"}, {1, "3", "1", "1", "-2", "1"}, {2, "0", "2", "2", "-1", "1"},
      {3, "3", "2", "1", "1", "1"},  {4, "6", "1", "0", "-1", "1"}, {5, "4", nullptr, nullptr, nullptr, nullptr},
  };
  for (const SSlot& e : expected) {
    SCOPED_TRACE(e.slot);
    const std::vector<std::string> words = PlayersSheetGameLine(output, e.slot);
    ASSERT_FALSE(words.empty()) << output;
    EXPECT_EQ(PlayersSheetGameValue(words, "type"), e.type) << output;
    if (e.race == nullptr) continue;
    EXPECT_EQ(PlayersSheetGameValue(words, "race"), e.race);
    EXPECT_EQ(PlayersSheetGameValue(words, "colour"), e.colour);
    EXPECT_EQ(PlayersSheetGameValue(words, "ai"), e.ai);
    EXPECT_EQ(PlayersSheetGameValue(words, "start"), e.start);
  }
  // The relations of slot 0 towards 3 and of 3 towards 7 stepped once from
  // the fixture's (slot + other) mod 3; the others stay.
  auto relation = [&](int slot, int other) {
    const std::vector<std::string> words = PlayersSheetGameLine(output, slot);
    for (std::size_t i = 0; i < words.size(); ++i)
      if (words[i] == "relations" && i + 1 + static_cast<std::size_t>(other) < words.size())
        return words[i + 1 + static_cast<std::size_t>(other)];
    return std::string();
  };
  EXPECT_EQ(relation(0, 3), std::to_string(NextStartRelation(3 % 3)));
  EXPECT_EQ(relation(3, 7), std::to_string(NextStartRelation(10 % 3)));
  EXPECT_EQ(relation(0, 4), std::to_string(4 % 3));
  EXPECT_EQ(relation(6, 2), std::to_string(8 % 3));
}

}  // namespace edplayerssheet
