// The scenario info command counts supply and resources over the entities
// of the editor's world: the counting rule of one entity as a table, and
// the menu command on a real session whose sheet shows the counts.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "editor/data/EditorEntityList.h"
#include "editor/data/EntityRecords.h"
#include "editor/dialogs/ScenarioInfo.h"
#include "editor/shell/EditorCommands.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorWindows.h"
#include "editor/tools/tests/UnitToolSession.h"
#include "game/players/Player.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/FootprintShells.h"
#include "platform/mfc/MfcWnd.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Presenter.h"

namespace edscenarioinfo {

// Checks the scenario totals at two levels. The first tests feed hand-made entity types to
// CountScenarioEntity, which adds supply per owner and resources per kind into one
// SScenarioTotals. The later ones place entities in an editor session and read the totals, once
// from the rows of the modal info sheet and once straight from ComputeScenarioTotals. For the
// sheet, a pump hook plays the user: it must be installed before the command is sent, because the
// command returns only after the sheet is closed.
struct SCountCase {
  DWORD uniqueId;
  signed char room[3];
  int owner;
  bool researched;
  std::int64_t supply;
  std::int64_t used;
};

TEST(ScenarioInfoCount, SupplyValuesSplitByTheirSignAndTheBonusTypeGrowsWithItsResearch) {
  // Each of the three values is sorted by its own sign, not by their sum: {2, -2, 6} provides 8
  // and uses 2. Used supply is kept as a positive number, so {-3, -1, 0} gives 4. With the
  // research, {2, 0, 1} gains the bonus twice, since the zero earns none, and a negative value
  // gains nothing.
  const SCountCase cases[] = {
      {500, {4, 0, 0}, 2, false, 4, 0},
      {500, {-3, -1, 0}, 2, true, 0, 4},
      {500, {2, -2, 6}, 0, false, 8, 2},
      // The bonus type: every positive value gains the bonus, only with the research.
      {kScenarioSupplyBonusType, {2, 0, 1}, 3, true, 2 + 1 + 2 * kScenarioSupplyBonus, 0},
      {kScenarioSupplyBonusType, {2, 0, 1}, 3, false, 3, 0},
      {kScenarioSupplyBonusType, {-2, 0, 0}, 3, true, 0, 2},
      // The last slot counts, an owner past the 16 slots does not.
      {500, {7, -1, 0}, 15, false, 7, 1},
      {500, {7, -1, 0}, 16, false, 0, 0},
  };
  for (const SCountCase& c : cases) {
    SEntityType type;
    type.etiIndex.dwUniqueId = c.uniqueId;
    type.SquareBaseShell = std::make_unique<SquareBaseShell>();
    std::memcpy(type.SquareBaseShell->HeadRoom, c.room, 3);
    SScenarioTotals totals;
    CountScenarioEntity(type, c.owner, c.researched, &totals);
    // Owner 16 has no entry in the totals, so slot 0 is read instead and must still be 0.
    const int at = c.owner < 16 ? c.owner : 0;
    EXPECT_EQ(totals.supplyProvided[at], c.supply) << c.uniqueId << " owner " << c.owner;
    EXPECT_EQ(totals.supplyUsed[at], c.used) << c.uniqueId << " owner " << c.owner;
  }
}

TEST(ScenarioInfoCount, AResourceAddsItsTruncatedAmountAndOneToItsKindOnly) {
  // Kinds 0, 1 and 3 are counted; 2 and 4 leave every total at 0.
  for (int kind : {0, 1, 2, 3, 4}) {
    SEntityType type;
    type.OnHarvestShell = std::make_unique<OnHarvestShell>();
    type.OnHarvestShell->cResourceType = static_cast<BYTE>(kind);
    type.OnHarvestShell->fResourceAmount = 250.9f;
    SScenarioTotals totals;
    CountScenarioEntity(type, 1, false, &totals);
    // The second call adds to the same totals. Each amount is truncated before it is added, so
    // twice 250.9 gives 500 and not 501.
    CountScenarioEntity(type, 1, false, &totals);
    const bool counted = kind == 0 || kind == 1 || kind == 3;
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(totals.resourceAmount[k], counted && k == kind ? 500 : 0) << kind << " " << k;
      EXPECT_EQ(totals.resourceCount[k], counted && k == kind ? 2 : 0) << kind << " " << k;
    }
    // A resource has no supply.
    EXPECT_EQ(totals.supplyProvided[1], 0);
  }
}

// The unit's own amount replaces its type's, also when it is 0 or above it;
// only a resource counts it.
TEST(ScenarioInfoCount, AUnitsOwnResourceAmountIsCountedInPlaceOfItsTypes) {
  SEntityType type;
  type.OnHarvestShell = std::make_unique<OnHarvestShell>();
  type.OnHarvestShell->cResourceType = 0;
  type.OnHarvestShell->fResourceAmount = 2000.0f;
  // Zero is a real amount and not a sign for "use the type's"; 999999 shows that the type's 2000
  // is no upper limit.
  const float own[] = {0.0f, 1500.7f, 999999.0f};
  SScenarioTotals totals;
  for (const float& amount : own) CountScenarioEntity(type, 1, false, &totals, &amount);
  // Without the pointer the type's own 2000 is used, which makes the fourth entity in the count.
  CountScenarioEntity(type, 1, false, &totals);
  EXPECT_EQ(totals.resourceAmount[0], 0 + 1500 + 999999 + 2000);
  EXPECT_EQ(totals.resourceCount[0], 4);
  // This type has no harvest shell, so the amount passed with it must be ignored.
  SEntityType plain;
  const float ignored = 50.0f;
  SScenarioTotals none;
  CountScenarioEntity(plain, 1, false, &none, &ignored);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(none.resourceAmount[k], 0) << k;
}

// The hook is a plain function, so the test's steps, which capture its locals, reach it through
// this global.
std::function<void(HWND)> g_InfoUser;
bool g_InfoUserRan = false;
void PlayInfoUser(void*) {
  HWND dialog = XxxRunningModalDialog();
  // The pump can call this many times for one sheet, but the steps may run only once. The flag is
  // set before they start, so a call made from inside them returns here.
  if (dialog == nullptr || g_InfoUserRan) return;
  // Any other modal dialog is left alone, and the hook waits for the next call.
  if (dynamic_cast<CScenarioInfoPropertySheet*>(CWnd::FromHandlePermanent(dialog)) == nullptr) return;
  g_InfoUserRan = true;
  g_InfoUser(dialog);
}

class ScenarioInfoCommandTest : public UnitToolSessionTest {
 protected:
  // Also cleans up after a test that stopped early. The callback is dropped because it refers to
  // locals of the finished test, and the supply values are restored before the session goes, while
  // the kept shell pointers are still good.
  void TearDown() override {
    XxxSetPumpHook(nullptr, nullptr);
    g_InfoUser = nullptr;
    for (auto& kept : rooms_) std::memcpy(kept.first->HeadRoom, kept.second.data(), 3);
    rooms_.clear();
    UnitToolSessionTest::TearDown();
  }
  // The supply values of a type for the test (put back in the tear-down).
  bool SetRoom(WORD index, signed char a, signed char b, signed char c) {
    // Player 1's table decides whether the type can be changed at all; on false nothing has been
    // written.
    SEntityType* type = GetEditorPlayerEntityType(1, index);
    if (type == nullptr || type->SquareBaseShell == nullptr) return false;
    // Each player has a type table of its own, so the values are written for every owner that has
    // the type, and the old ones are kept first.
    for (int owner = 0; owner < kEditorPlayerTableCount; ++owner) {
      SEntityType* own = GetEditorPlayerEntityType(owner, index);
      if (own == nullptr || own->SquareBaseShell == nullptr) continue;
      const signed char* room = own->SquareBaseShell->HeadRoom;
      rooms_.emplace_back(own->SquareBaseShell.get(), std::vector<signed char>(room, room + 3));
      own->SquareBaseShell->HeadRoom[0] = a;
      own->SquareBaseShell->HeadRoom[1] = b;
      own->SquareBaseShell->HeadRoom[2] = c;
    }
    return true;
  }
  // Borrowed shell pointers, each with the three values it had before the test.
  std::vector<std::pair<SquareBaseShell*, std::vector<signed char>>> rooms_;
};

TEST_F(ScenarioInfoCommandTest, TheMenuCommandShowsTheSupplyOfThePlacedEntities) {
  // Two listed slots: a selectable one and a computer.
  const SPlayerSetup kept[2] = {CPlayer::s_aTable[1].ScenarioDefinition(), CPlayer::s_aTable[2].ScenarioDefinition()};
  CPlayer::s_aTable[1].ScenarioDefinition().dwType = kPlayerTypeHuman;
  CPlayer::s_aTable[2].ScenarioDefinition().dwType = kPlayerTypeSkirmishAI;
  // Expected sums: slot 1 has one building and two units, so 9 provided and 4 used; slot 2 has a
  // single unit, so 0 and 2.
  ASSERT_TRUE(SetRoom(building, 9, 0, 0));
  ASSERT_TRUE(SetRoom(unit, -2, 0, 0));
  ASSERT_NE(Place(building, 10.5f, 10.5f, 1), nullptr);
  ASSERT_NE(Place(unit, 20.5f, 20.5f, 1), nullptr);
  ASSERT_NE(Place(unit, 22.5f, 20.5f, 1), nullptr);
  ASSERT_NE(Place(unit, 30.5f, 30.5f, 2), nullptr);
  std::vector<std::string> supplies;
  g_InfoUser = [&](HWND dialog) {
    auto* sheet = dynamic_cast<CScenarioInfoPropertySheet*>(CWnd::FromHandlePermanent(dialog));
    TLitem* root = sheet->m_PlayerPage.m_List.GetRoot();
    for (int i = 0; i < root->GetChildCount(); ++i) {
      const TLitem* row = root->GetChild(i);
      // Each row becomes "slot:provided/used", for example "1:9/4".
      supplies.push_back(std::to_string(row->m_nUserData) + ":" + std::string(row->GetText(3)) + "/" + std::string(row->GetText(4)));
    }
    // Closes the sheet; until then OnCommand below does not return.
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  };
  // Cleared so that the hook acts on this sheet even if an earlier one was already handled.
  g_InfoUserRan = false;
  XxxSetPumpHook(PlayInfoUser, nullptr);
  bool notHandled = false;
  EditorMainWndObject().OnCommand(40110, &notHandled);
  XxxSetPumpHook(nullptr, nullptr);
  // The global setups are put back before the assertion that can end the test.
  CPlayer::s_aTable[1].ScenarioDefinition() = kept[0];
  CPlayer::s_aTable[2].ScenarioDefinition() = kept[1];
  EXPECT_FALSE(notHandled);
  ASSERT_TRUE(g_InfoUserRan);
  // Owners 1 and 2 (the rows' data words are their slots).
  bool first = false, second = false;
  for (const std::string& line : supplies) {
    // Rows are found by their slot prefix, so their order and any further rows do not matter. The
    // colon keeps slot 1 apart from slots 10 to 15.
    if (line.rfind("1:", 0) == 0) first = line == "1:9/4";
    if (line.rfind("2:", 0) == 0) second = line == "2:0/2";
  }
  EXPECT_TRUE(first && second) << ::testing::PrintToString(supplies);
}

// Two placed resources of one type, one with an amount of its own: the
// world's totals add the edited amount and the other's type amount.
TEST_F(ScenarioInfoCommandTest, TheTotalsAddEachResourcesOwnAmount) {
  // Stays 0 until a type fits, which also ends the search. Only kind 0 is accepted, as the totals
  // are read at index 0 below.
  WORD resource = 0;
  for (WORD i = 3; i <= g_wEntityTypeCount && resource == 0; ++i) {
    const SEntityType* type = GetEditorPlayerEntityType(0, i);
    if (type != nullptr && type->OnHarvestShell != nullptr && type->OnHarvestShell->cResourceType == 0 &&
        (type->dwFlags & kTypeFlagNotEdited) == 0)
      resource = i;
  }
  ASSERT_NE(resource, 0);
  // Read from owner 0's table, the owner both resources are placed for.
  const float typeAmount = GetEditorPlayerEntityType(0, resource)->OnHarvestShell->fResourceAmount;
  SEntity* edited = Place(resource, 12.5f, 12.5f, 0);
  ASSERT_NE(edited, nullptr);
  ASSERT_NE(Place(resource, 40.5f, 40.5f, 0), nullptr);
  ASSERT_NE(g_pActiveDocument->entityList, nullptr);
  // Changes the amount of this one entity; the second resource keeps its type's value.
  g_pActiveDocument->entityList->GetProps(*edited).fResourceAmount = 1234.0f;
  SScenarioTotals totals;
  EditorCommandTargets().ComputeScenarioTotals(&totals);
  EXPECT_EQ(totals.resourceCount[0], 2);
  // The type's amount is cut to a whole number here just as the counting does it, so a fraction in
  // the data cannot upset the sum.
  EXPECT_EQ(totals.resourceAmount[0], 1234 + static_cast<std::int64_t>(typeAmount));
}

}  // namespace edscenarioinfo
