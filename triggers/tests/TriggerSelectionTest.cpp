/*
 * Checks which entities a trigger selection finds by owner, type, amount and place. The fixture
 * puts a fixed group of units on a small world, and Select gathers what ForEachEntityInLocation
 * hands to its step. The expected counts all build on that group: five soldiers, an archer and an
 * enemy soldier near (20, 20), and one soldier far off. Tests that add units or change type data,
 * map flags or player hooks start from the same group, so moving or adding a unit in the fixture
 * shifts the numbers throughout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "triggers/TriggerLocation.h"
#include "triggers/TriggerPlayers.h"
#include "triggers/tests/TriggerWorldSupport.h"
#include "core/objects/VirtualStruct.h"
#include "gamedata/actions/ActionElement.h"
#include "gamedata/entities/EconomyShells.h"
#include "spells/forms/ShapeShift.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/garrison/GarrisonTarget.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/entities/AreaQuery.h"
#include "world/map/Map.h"

namespace {

class TriggerSelectionTest : public TriggerWorldTest {
 protected:
  // Five soldiers of player 1 around (20, 20), an archer of player 1 and a
  // soldier of player 2 beside them, and a soldier of player 1 far away.
  void SetUp() override {
    TriggerWorldTest::SetUp();
    // All of these, and the archer and enemy below, fall inside the place of size 14 around (20,
    // 20) that most tests use; (50, 50) does not.
    const SHORT cells[5][2] = {{20, 20}, {22, 20}, {20, 22}, {18, 20}, {20, 18}};
    for (const auto& c : cells) {
      m_Near.push_back(Place(TT_SOLDIER, 1, c[0], c[1]));
      ASSERT_NE(m_Near.back(), nullptr);
    }
    m_pArcher = Place(TT_ARCHER, 1, 22, 22);
    m_pEnemy = Place(TT_SOLDIER, 2, 18, 18);
    m_pFar = Place(TT_SOLDIER, 1, 50, 50);
    ASSERT_NE(m_pArcher, nullptr);
    ASSERT_NE(m_pEnemy, nullptr);
    ASSERT_NE(m_pFar, nullptr);
  }
  std::vector<SEntity*> Select(STriggerSelection selection, const TriggerLocation& location) {
    std::vector<SEntity*> seen;
    // Returning true makes the entity count towards the selection's amount, which is what lets a
    // limit end the walk.
    ForEachEntityInLocation(selection, location, [&](SEntity* e) {
      seen.push_back(e);
      return true;
    });
    return seen;
  }
  // Type 0 stands for any type and amount 0 for no limit.
  static STriggerSelection Of(BYTE owner, LONG type, LONG amount = 0) {
    STriggerSelection s;
    s.ucOwner = owner;
    s.iTypeIndex = type;
    s.iAmount = amount;
    return s;
  }

  std::vector<SEntity*> m_Near;
  SEntity* m_pArcher = nullptr;
  SEntity* m_pEnemy = nullptr;
  SEntity* m_pFar = nullptr;
};

TEST_F(TriggerSelectionTest, OwnerTypeAndPlaceSelect) {
  struct Case {
    const char* what;
    BYTE owner;
    LONG type;
    LONG size;
    size_t count;
  };
  // Size 0 means the whole map. Several cases expect 6 for different reasons: five soldiers and
  // the archer, five and the enemy, or five and the far one.
  const Case cases[] = {
      {"soldiers of 1 in the place", 1, TT_SOLDIER, 14, 5},
      {"anything of 1 in the place", 1, 0, 14, 6},
      {"type 1 is any type too", 1, 1, 14, 6},
      {"archers of 1 in the place", 1, TT_ARCHER, 14, 1},
      {"any owner's soldiers in the place", kTriggerPlayerAll, TT_SOLDIER, 14, 6},
      {"every player's soldiers, the other code", kTriggerPlayerPlaying, TT_SOLDIER, 14, 6},
      {"soldiers of 1 on the whole map", 1, TT_SOLDIER, 0, 6},
      {"soldiers of 2 on the whole map", 2, TT_SOLDIER, 0, 1},
      {"nobody of 0", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Select(Of(c.owner, c.type), At(20, 20, c.size)).size(), c.count);
  }
}

TEST_F(TriggerSelectionTest, AnAmountLimitsTheSelectionInAPlaceAndOnAWholeMap) {
  for (LONG size : {14, 0}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(Select(Of(1, TT_SOLDIER, 3), At(20, 20, size)).size(), 3u);
    EXPECT_EQ(Select(Of(1, TT_SOLDIER, 0), At(20, 20, size)).size(), size == 0 ? 6u : 5u);
  }
  // Only the entities the step counts count.
  int calls = 0;
  // The step refuses every entity, so the limit of 2 is never reached: all five soldiers are
  // visited and the returned count is 0.
  const LONG counted = ForEachEntityInLocation(Of(1, TT_SOLDIER, 2), At(20, 20, 14), [&](SEntity*) {
    ++calls;
    return false;
  });
  EXPECT_EQ(counted, 0);
  EXPECT_EQ(calls, 5);
}

TEST_F(TriggerSelectionTest, AQueryLeftEarlyGoesBackToThePool) {
  // A limit of 1 ends the walk with four soldiers still unvisited. The open count must be back at
  // its earlier value, or each limited selection would keep a query open.
  const int open = CAreaQuery::GetOpenCount();
  EXPECT_EQ(Select(Of(1, TT_SOLDIER, 1), At(20, 20, 14)).size(), 1u);
  EXPECT_EQ(CAreaQuery::GetOpenCount(), open);
}

TEST_F(TriggerSelectionTest, AnywhereSkipsTheMapsLeftOutOfIt) {
  TriggerLocation anywhere = WholeMap();
  anywhere.bAnywhere = 1;
  // All eight units of the fixture: five soldiers, the archer, the enemy and the far soldier.
  EXPECT_EQ(Select(Of(kTriggerPlayerAll, 0), anywhere).size(), 8u);
  Map()->m_dwFlags |= kTriggerMapNotAnywhere;
  // The entities' map no longer takes part, and it is still the location's
  // own map: the map test falls back to it.
  EXPECT_EQ(Select(Of(kTriggerPlayerAll, 0), anywhere).size(), 8u);
  // Without a map of its own, the location has nothing to fall back to, and the flag now leaves
  // out all eight.
  anywhere.mpPos.eidMap = EntityId{};
  EXPECT_EQ(Select(Of(kTriggerPlayerAll, 0), anywhere).size(), 0u);
  Map()->m_dwFlags &= ~kTriggerMapNotAnywhere;
  EXPECT_EQ(Select(Of(kTriggerPlayerAll, 0), anywhere).size(), 8u);
}

TEST_F(TriggerSelectionTest, RemovedEntitiesAndAnUnmatchableTypeAreLeftOut) {
  // A nonzero DeadTime marks the soldier as removed, which leaves four of the five. Turning
  // bRemovedTest off brings it back.
  m_Near[0]->DeadTime = 5;
  EXPECT_EQ(Select(Of(1, TT_SOLDIER), At(20, 20, 14)).size(), 4u);
  STriggerSelection keepRemoved = Of(1, TT_SOLDIER);
  keepRemoved.bRemovedTest = false;
  EXPECT_EQ(Select(keepRemoved, At(20, 20, 14)).size(), 5u);
  m_Near[0]->DeadTime = 0;

  // This changes the type's record, not the unit, so asking for archers by type finds none.
  w->World().Type(TT_ARCHER).etiIndex.dwUniqueId = kTriggerNeverMatchingTypeId;
  EXPECT_EQ(Select(Of(1, TT_ARCHER), At(20, 20, 14)).size(), 0u);
  EXPECT_EQ(Select(Of(1, 0), At(20, 20, 14)).size(), 6u);  // any type still takes it
}

// A unit shifted into another shape is selected by the form it will shift
// back to, unless its flags word has it show its real type; a form of the
// never-matching type matches nothing.
TEST_F(TriggerSelectionTest, AShiftedUnitIsSelectedByTheFormItShiftsBackTo) {
  const SEntityTypeRef soldier = w->World().Type(TT_SOLDIER).etiIndex;
  auto* trigger = new _EntityTriggerElement(nullptr, EntityId());
  // The form to shift back to is found through the unit's trigger: its action chain holds a
  // shift-back action whose m_OldForm names the type, here the soldier.
  trigger->m_pActionChain = XxxNewStruct<_TgActionChain>(0);
  auto* back = XxxNewStruct<CSpellAction_ShapeShiftBack>(
      0, SShiftTypeKey{static_cast<DWORD>(soldier.index), soldier.dwUniqueId});
  trigger->m_pActionChain->AddElement(back);
  ASSERT_TRUE(g_pCAOnTrigger->AddEntityTrigger(m_pArcher, trigger, false));
  const DWORD flags = m_pArcher->dwFlags2;
  struct Case {
    DWORD flags;
    DWORD formUniqueId;
    size_t soldiers;
    size_t archers;
  };
  // With five real soldiers near, the shifted archer makes six soldiers and no archer. With the
  // real-type flag it is five and one. With a form that never matches it is five and none, as the
  // unit does not fall back to being an archer.
  for (const Case& c : {Case{0, soldier.dwUniqueId, 6, 0}, Case{kTriggerRealTypeShownFlag, soldier.dwUniqueId, 5, 1},
                        Case{0, kTriggerNeverMatchingTypeId, 5, 0}}) {
    m_pArcher->dwFlags2 = flags | c.flags;
    // The action already sits in the unit's trigger, so changing its form here takes effect
    // without adding another trigger.
    back->m_OldForm.dwUniqueId = c.formUniqueId;
    const std::vector<SEntity*> soldiers = Select(Of(1, TT_SOLDIER), At(20, 20, 14));
    EXPECT_EQ(soldiers.size(), c.soldiers) << c.flags << " " << c.formUniqueId;
    EXPECT_EQ(std::find(soldiers.begin(), soldiers.end(), m_pArcher) != soldiers.end(), c.soldiers == 6);
    EXPECT_EQ(Select(Of(1, TT_ARCHER), At(20, 20, 14)).size(), c.archers) << c.flags << " " << c.formUniqueId;
  }
  m_pArcher->dwFlags2 = flags;
}

TEST_F(TriggerSelectionTest, AUnitGarrisonedInAHostThereIsSelected) {
  // Entering needs data on both types: the soldier takes up one space, and the building admits its
  // size and holds up to four.
  w->World().Type(TT_SOLDIER).GarrisonShell = std::make_unique<GarrisonShell>();
  w->World().Type(TT_SOLDIER).GarrisonShell->cOccupiedSpace = 1;
  w->World().Type(TT_BUILDING).OnGarrisonShell->cEnterTypeFlags = kHostEnterSize0;
  w->World().Type(TT_BUILDING).OnGarrisonShell->cNumMaxGarrisoner = 4;
  SEntity* host = Place(TT_BUILDING, 1, 24, 24);
  // Starts outside the place of size 14, so it can be the sixth soldier found there only because
  // it entered the host at (24, 24).
  SEntity* inside = Place(TT_SOLDIER, 1, 40, 40);
  ASSERT_NE(host, nullptr);
  ASSERT_NE(inside, nullptr);
  ASSERT_TRUE(g_pCAGarrison->EnterHost(inside, host, kGarrisonKindOrdinary, kGarrisonFlagAtOnce, 0, nullptr, nullptr,
                                       nullptr, 0, 0));
  ASSERT_EQ(g_pCAOnGarrison->GetOccupantCount(host), 1);
  const std::vector<SEntity*> seen = Select(Of(1, TT_SOLDIER), At(20, 20, 14));
  EXPECT_EQ(seen.size(), 6u);
  EXPECT_NE(std::find(seen.begin(), seen.end(), inside), seen.end());
  // Far from the place, it is not.
  EXPECT_EQ(Select(Of(1, TT_SOLDIER), At(50, 10, 6)).size(), 0u);
}

TEST_F(TriggerSelectionTest, TheLocalPlayerIsThePlayerItsSlotPlays) {
  const BYTE local = g_ucLocalPlayerSlot;
  g_ucLocalPlayerSlot = 0;
  EXPECT_EQ(Select(Of(kTriggerPlayerLocal, TT_SOLDIER), At(20, 20, 0)).size(), 0u);
  // Slot 0 now plays player 1, so the local code finds that player's six soldiers, where before it
  // found none for player 0. The hook is global and is set back to null afterwards.
  g_TriggerPlayerHooks.pfnImpersonated = [](int player) -> BYTE { return player == 0 ? 1 : static_cast<BYTE>(player); };
  EXPECT_EQ(Select(Of(kTriggerPlayerLocal, TT_SOLDIER), At(20, 20, 0)).size(), 6u);
  g_TriggerPlayerHooks.pfnImpersonated = nullptr;
  g_ucLocalPlayerSlot = local;
}

}  // namespace
