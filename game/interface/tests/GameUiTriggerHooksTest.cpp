// The trigger values that count selected and grouped units read the
// running game through the interface's hooks: a player's selection as the
// game peer keeps it (or its active list), the local player's control
// groups and its super groups; a unit's visual plays the animation a
// trigger names.
#include <gtest/gtest.h>

#include "game/interface/GameUiTriggerHooks.h"
#include "game/interface/tests/UiCommanderTestSupport.h"
#include "game/session/GameMessageDispatch.h"
#include "triggers/TriggerCountValues.h"
#include "triggers/TriggerPlayers.h"
#include "triggers/TriggerUnitActions.h"
#include "world/visual/W3Entity.h"

namespace {

using namespace uicmd_test;

bool Applied(BYTE sender, BYTE kind, const std::vector<WORD>& slots) {
  const std::vector<BYTE> record = UnitListBytes(kind, slots);
  return g_GameMessageDispatcher.Apply(sender, record.data(), static_cast<DWORD>(record.size()), false) == 0;
}

TEST(GameUiTriggerHooks, TheCountsReadTheSelectionsAndTheLocalGroups) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCommanderGame());
    // Player 0's whole map.
    TriggerLocation map;
    map.mpPos.eidMap = Unit(9)->mpPos.eidMap;
    map.iRadius = 0;
    CHILD_CHECK(Applied(0, kNetMsgSelection, {9, 10}));
    g_UiCommander.SetSelection(Group({5, 6}));
    g_UiCommander.CreateGroup(1);
    g_UiCommander.SetSelection(Group({11}));
    g_UiCommander.CreateGroup(2);
    g_UiCommander.SelectSuperGroup(0);
    g_UiCommander.ToggleGroupInSuperGroup(1);
    // Without the hooks every count reads nothing.
    InstallGameUiTriggerHooks(false);
    CHILD_CHECK(TriggerCountSelected(kTriggerPlayerLocal, 0, map) == 0);
    CHILD_CHECK(TriggerCountInGroup(0, 0, map, 1) == 0);
    InstallGameUiTriggerHooks(true);
    CHILD_CHECK(TriggerCountSelected(kTriggerPlayerLocal, 0, map) == 2);
    CHILD_CHECK(TriggerCountSelected(kTriggerPlayerAll, 0, map) == 2);
    CHILD_CHECK(TriggerCountSelected(1, 0, map) == 0);
    CHILD_CHECK(TriggerCountInGroup(0, 0, map, 1) == 2);
    CHILD_CHECK(TriggerCountInGroup(0, 0, map, 2) == 1);
    CHILD_CHECK(TriggerCountInGroup(0, 0, map, 3) == 0);
    CHILD_CHECK(TriggerCountInGroup(0, 0, map, 12) == 3);
    CHILD_CHECK(TriggerCountInGroup(0, 0, map, -1) == 0);
    CHILD_CHECK(TriggerCountInSuperGroup(0, 0, map) == 2);
    // A super group's active list counts as the player's selection.
    CHILD_CHECK(Applied(0, kNetMsgActiveList, {5, 6, 11}));
    CHILD_CHECK(TriggerCountSelected(kTriggerPlayerLocal, 0, map) == 3);
    InstallGameUiTriggerHooks(false);
    CHILD_CHECK(g_TriggerSelectionHooks.pfnIsSelected == nullptr);
    CHILD_CHECK(g_TriggerSelectionHooks.pfnIsInControlGroup == nullptr);
    CHILD_CHECK(g_TriggerSelectionHooks.pfnIsInSuperGroup == nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST(GameUiTriggerHooks, AUnitsVisualPlaysTheNamedAnimationFromNow) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCommanderGame());
    SEntity* unit = Unit(9);
    CW3Entity visual;
    void* drawn = unit->pVisual;
    unit->pVisual = &visual;
    // Without the interface's hook nothing plays.
    InstallGameUiTriggerHooks(false);
    TriggerPlayUnitAnimation(unit->Id, "Cheer");
    CHILD_CHECK(visual.m_NamedAnimStart == -1);
    InstallGameUiTriggerHooks(true);
    TriggerPlayUnitAnimation(unit->Id, "Cheer");
    CHILD_CHECK(visual.m_NamedAnim == "Cheer");
    CHILD_CHECK(visual.m_NamedAnimStart == static_cast<LONG>(W3GameTime()));
    // A unit nobody draws plays nothing.
    unit->pVisual = nullptr;
    TriggerPlayUnitAnimation(unit->Id, "Wave");
    CHILD_CHECK(visual.m_NamedAnim == "Cheer");
    unit->pVisual = drawn;
    InstallGameUiTriggerHooks(false);
    CHILD_CHECK(g_pfnTriggerPlayUnitAnimation == nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

}  // namespace
