// Digging, traps, rolling boulders and vertical sight in a small world.
#include <gtest/gtest.h>

#include <vector>

#include "core/thinkers/MessageControl.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/commands/CommandServices.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerComponent.h"
#include "spells/forms/Digging.h"
#include "spells/context/SpellFailureRecord.h"
#include "spells/tests/ShiftTestWorld.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/OnDamage.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/movement/WorldMove.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/worldgrid/OnWorld.h"

namespace digging_test {

// The command services with every weapon found and able to aim.
class CArmedServices : public ICommandServices {
 public:
  // The answer is true but the SCmdWeapon is left as the caller made it, so a user of this stub
  // must not read weapon data from it.
  bool FindWeapon(SEntity*, DWORD, SCmdWeapon*) override { return true; }
  bool CanInfluenceTarget(SEntity*, DWORD, const Complexid&) override { return true; }
};

using spell_test::ChainPtr;

// The world is changed in three places for these tests: a digging item type, a playable rectangle
// and a message listener. What lies in the map itself is put back in TearDown, so a test that
// changes more of the map must restore that as well.
class DiggingTest : public spell_test::ShiftWorldTest {
 protected:
  void SetUp() override {
    ShiftWorldTest::SetUp();
    // The type has no action of its own, so a CSpellAction_WormDiging found on a unit's item was
    // put there by the dig.
    MakeItem(TT_TREE, kDiggingItemUid, nullptr);
    // Subscribed before a test digs, so that the messages a dig posts are there for Posted() to
    // count.
    m_Listener.Subscribe(w.Server()->m_pMessageControl, kDigImpossibleMessage);
    // The failure record is a global: a reason left by an earlier test would otherwise pass for
    // one set by this test.
    ClearSpellFailureRecord();
    w.World().Map()->m_PlayRect = SPlayableRect{0, 0, kTestMapSize - 1, kTestMapSize - 1};
  }
  void TearDown() override {
    w.World().Map()->m_PlayRect = SPlayableRect{0, 0, 0, 0};
    // The sight test links the map to itself as its own upper and lower level. Without this a
    // later test would still find other levels and a dig on the spot would no longer have to fail.
    if (SOnShelterData* layer = w.World().MapEntity()->GetOnShelter()) {
      layer->eidMapLink1 = EntityId();
      layer->eidMapLink2 = EntityId();
    }
    ShiftWorldTest::TearDown();
  }
  // Counting uses the messages up, so a second call gives just those posted since the first one.
  // The tests rely on this when they check an estimate and then a run.
  int Posted() {
    int n = 0;
    while (m_Listener.GetNextMessage(w.Server()->m_pMessageControl) != nullptr) ++n;
    return n;
  }
  // A missing item, an item without a chain and a chain without the action all give nullptr, so
  // one ASSERT_NE in the test covers the three cases.
  static CSpellAction_WormDiging* Diging(_EntityTriggerElement* item) {
    if (item == nullptr || item->m_pActionChain == nullptr) return nullptr;
    return dynamic_cast<CSpellAction_WormDiging*>(item->m_pActionChain->FindByName("CSpellAction_WormDiging"));
  }
  // The immunity is held in the z part of a damage type's offset, the same part that the load test
  // takes away with RemoveOffset.
  static float Offset(const SEntity* e, int type) {
    Vec3 offset;
    AOnDamage::GetOffset(&offset, AOnDamage::GetRecord(e), type);
    return offset.z;
  }
  // An entity without OnWorld data counts as not in the cells.
  static bool InCells(const SEntity* e) {
    const COnWorldAttribute* data = GetOnWorld(e);
    return data != nullptr && data->m_bInCells != 0;
  }

  CMessageControl m_Listener{"DigTestListener"};
};

// With a cell time of 200 and 500 added at the end, 10 cells take 10 * 200 / 2 + 500 = 1500. At
// 10.005 cells the half is 1000.5 and the fraction is dropped, so the time stays 1500; at 10.01 it
// is 1001 and the time becomes 1501. The 900 plays no part in these results.
TEST_F(DiggingTest, TheTravelTimeDropsTheFractionOfHalfTheCellTimes) {
  CSpellAction_WormDig dig(200, 900, 500);
  struct Case {
    float distance;
    LONG time;
  } cases[] = {{10.0f, 1500}, {0.0f, 500}, {10.004f, 1500}, {10.005f, 1500}, {10.01f, 1501}};
  for (const Case& c : cases) EXPECT_EQ(dig.TravelTime(c.distance), c.time) << c.distance;
}

// The caster is its own target, so start and destination are the same place, and the map has no
// links to another level that could make the dig worthwhile.
TEST_F(DiggingTest, DiggingOnTheSpotWithoutAnotherLevelFailsWithReasonTwo) {
  SEntity* caster = At(10.0f, 10.0f, 1, TT_SOLDIER);
  CSpellAction_WormDig dig(200, 900, 500);
  SActionContext estimate = Context(caster, caster, 2);
  // The result byte starts at 7 so that the 0 expected below must have been written by Apply and
  // cannot be a leftover default.
  estimate.bResultByte = 7;
  dig.Apply(&estimate);
  EXPECT_EQ(estimate.bResultByte, 0);
  EXPECT_EQ(estimate.fTotalA, 0.0f);
  EXPECT_EQ(g_SpellFailureRecord.dwReason, kSpellFailureNoLevel);
  // An estimate records the reason but posts no message; the real run below does both.
  EXPECT_EQ(Posted(), 0);
  // Cleared between the two calls, so that the second check proves that the run sets the reason
  // itself.
  ClearSpellFailureRecord();
  SActionContext run = Context(caster, caster);
  dig.Apply(&run);
  EXPECT_EQ(g_SpellFailureRecord.dwReason, kSpellFailureNoLevel);
  EXPECT_EQ(Posted(), 1);
  EXPECT_EQ(Item(caster, kDiggingItemUid), nullptr);
}

TEST_F(DiggingTest, ADestinationWithoutAFreeCellFailsWithReasonThree) {
  SEntity* caster = At(10.0f, 10.0f, 1, TT_SOLDIER);
  SEntity* target = At(20.0f, 10.0f, 2, TT_SOLDIER);
  // A destination off every map: no cell fits.
  target->mpPos.eidMap = EntityId();
  CSpellAction_WormDig dig(200, 900, 500);
  SActionContext run = Context(caster, target);
  dig.Apply(&run);
  EXPECT_EQ(g_SpellFailureRecord.dwReason, kSpellFailureNoDestination);
  EXPECT_EQ(Posted(), 1);
  EXPECT_EQ(Item(caster, kDiggingItemUid), nullptr);
}

// The possible dig answers with result byte 1 and adds 1 to the total, against 0 and 0 for the
// impossible one above. No digging item may appear on the caster in an estimate.
TEST_F(DiggingTest, AnEstimateOfAPossibleDigCountsAndDigsNothing) {
  SEntity* caster = At(10.0f, 10.0f, 1, TT_SOLDIER);
  SEntity* target = At(20.0f, 10.0f, 2, TT_SOLDIER);
  CSpellAction_WormDig dig(200, 900, 500);
  SActionContext estimate = Context(caster, target, 2);
  dig.Apply(&estimate);
  EXPECT_EQ(estimate.bResultByte, 1);
  EXPECT_EQ(estimate.fTotalA, 1.0f);
  EXPECT_EQ(Item(caster, kDiggingItemUid), nullptr);
}

TEST_F(DiggingTest, ABurrowedUnitIsLockedImmuneAndOffTheMapUntilItComesUpAtTheDestination) {
  // The second item stands for one that has to outlast the dig: the dig adds its travel time to
  // the 5000 ms. It must be on the caster before Apply, or there is nothing to lengthen.
  MakeItem(TT_GOLDMINE, kDigReservedItemUid, nullptr, 0, 5000);
  SEntity* caster = At(10.0f, 10.0f, 1, TT_SOLDIER);
  SEntity* target = At(20.0f, 10.0f, 2, TT_SOLDIER);
  _EntityTriggerElement* reserved = g_pCAOnTrigger->AddItemTriggerFor(caster, kDigReservedItemUid, caster);
  ASSERT_NE(reserved, nullptr);
  ASSERT_EQ(reserved->m_dwDuration, 5000u);
  // Copied, because the unit's own position changes when it comes up and the travel time is
  // reckoned from the old one.
  const MapPos start = caster->mpPos;
  CSpellAction_WormDig dig(200, 900, 500);
  SActionContext run = Context(caster, target);
  dig.Apply(&run);
  _EntityTriggerElement* item = Item(caster, kDiggingItemUid);
  CSpellAction_WormDiging* diging = Diging(item);
  ASSERT_NE(diging, nullptr);
  // Bound for a free cell next to the target on the same level.
  const MapPos destination = diging->m_Destination;
  EXPECT_TRUE(destination.eidMap.SameEntity(start.eidMap));
  // The target stands on its own cell, so the search settles on a cell near it. The test allows
  // two cells each way and does not fix which one is chosen.
  EXPECT_LE(std::abs(destination.sp.x - 20), 2);
  EXPECT_LE(std::abs(destination.sp.y - 10), 2);
  // Measured to the cell really chosen, since the distance to the target itself may give another
  // time.
  const LONG travel = dig.TravelTime(MapPos::CellDistance(start, destination));
  // The switch-on's 50 ms and the travel time.
  EXPECT_EQ(item->m_dwDuration, static_cast<DWORD>(kDigDefaultShowMs + travel));
  EXPECT_EQ(reserved->m_dwDuration, static_cast<DWORD>(5000 + travel));
  // Going under.
  EXPECT_EQ(diging->m_Lock.m_dwFlags, kDigLockFlags);
  EXPECT_TRUE(diging->m_Lock.m_Entity.SameEntity(caster->Id));
  // Three damage types are checked, and the same three must be back at zero once the unit is up.
  for (int type = 0; type < 3; ++type) EXPECT_EQ(Offset(caster, type), kDigImmunity) << type;
  // The item's run keeps it off the map.
  g_pCAOnTrigger->StepTriggers(caster);
  EXPECT_FALSE(InCells(caster));
  // The first run of the item also sets its interval to 0.
  EXPECT_EQ(item->m_iInterval, 0);
  // The end of the item brings it up.
  SetTime(static_cast<LONG>(item->m_dwStartTime + item->m_dwDuration));
  // The clock stands exactly at start plus duration, so the item has to end at that very moment
  // and not one step later.
  g_pCAOnTrigger->StepTriggers(caster);
  EXPECT_EQ(Item(caster, kDiggingItemUid), nullptr);
  EXPECT_EQ(caster->mpPos.sp.x, destination.sp.x);
  EXPECT_EQ(caster->mpPos.sp.y, destination.sp.y);
  for (int type = 0; type < 3; ++type) EXPECT_EQ(Offset(caster, type), 0.0f) << type;
  // Item gone and position changed are not enough: a unit that finds no cell is killed at the same
  // point, so the test also makes sure that this one lives.
  EXPECT_EQ(caster->DeadTime, 0u);
  EXPECT_FALSE(Dying(caster));
}

// A loaded game switches the burrowed state on again: the digging item's
// lifetime and interval are as saved (the switch-on's show time is in them
// already), the pause count is as loaded, and the unit stays locked and
// immune until it comes up.
TEST_F(DiggingTest, ABurrowedStateSwitchedOnAgainByALoadKeepsTheItemsTimes) {
  SEntity* caster = At(10.0f, 10.0f, 1, TT_SOLDIER);
  SEntity* target = At(20.0f, 10.0f, 2, TT_SOLDIER);
  CSpellAction_WormDig dig(200, 900, 500);
  SActionContext run = Context(caster, target);
  dig.Apply(&run);
  _EntityTriggerElement* item = Item(caster, kDiggingItemUid);
  CSpellAction_WormDiging* diging = Diging(item);
  ASSERT_NE(diging, nullptr);
  // These values are read after the dig's own switch-on and so hold the show time already. If the
  // second switch-on added it again, the duration would come out larger than this.
  const DWORD duration = item->m_dwDuration;
  const LONG interval = item->m_iInterval;
  const LONG pauses = caster->PauseCount;
  // The offsets are not kept in the save: the loaded entity has none.
  for (int type = 0; AOnDamage::IsValidIndex(type); ++type)
    AOnDamage::RemoveOffset(AOnDamage::GetRecord(caster), type, Vec3{0.0f, 0.0f, kDigImmunity});
  // SwitchOn is called here outside a trigger step, so the test itself has to name the item that
  // is being run.
  g_pCAOnTrigger->m_pCurrentTrigger = item;
  {
    // The loading state lasts as long as this object, and the inner block ends it right after the
    // switch-on.
    const CGameStateLoadingScope loading;
    diging->SwitchOn(caster);
  }
  // Cleared again, so that nothing run later takes this item for the current one.
  g_pCAOnTrigger->m_pCurrentTrigger = nullptr;
  EXPECT_EQ(item->m_dwDuration, duration);
  EXPECT_EQ(item->m_iInterval, interval);
  EXPECT_EQ(caster->PauseCount, pauses);
  // The offsets were removed above, so finding them here shows that the switch-on during a load
  // restores the immunity although it leaves the times alone.
  for (int type = 0; type < 3; ++type) EXPECT_EQ(Offset(caster, type), kDigImmunity) << type;
}

// The action is driven directly, without a dig or an item. Its destination has no map, so
// SwitchOff finds no cell and kills the unit instead of leaving it under the ground.
TEST_F(DiggingTest, AUnitThatFindsNoCellToComeUpDies) {
  SEntity* caster = At(10.0f, 10.0f, 1, TT_SOLDIER);
  CSpellAction_WormDiging diging;
  diging.m_Destination = caster->mpPos;
  diging.m_Destination.eidMap = EntityId();
  diging.SwitchOn(caster);
  diging.SwitchOff(caster);
  EXPECT_TRUE(Dying(caster));
}

// ---- Traps

TEST_F(DiggingTest, AFiringTrapOrdersItsArmedUnitsAndStopsAtTheFirstGoneEntry) {
  SEntity* holder = At(10.0f, 10.0f, 1, TT_SOLDIER);
  WeaponShell shell;
  shell.dwUniqueId = 81;
  std::vector<SEntity*> units;
  for (int i = 0; i < 4; ++i) units.push_back(At(14.0f + 2.0f * i, 10.0f, 1, TT_SOLDIER));
  for (SEntity* unit : units) CAAttack::AddWeapon(unit, &shell);
  // The list is filled while all four units exist, so it goes on holding the id of the third after
  // its slot is released.
  CEntityList list;
  for (SEntity* unit : units) list.AddEntity(unit);
  // The third entry's entity leaves the table.
  const EntityId gone = units[2]->Id;
  w.World().Manager().ReleaseEntitySlot(units[2]);
  ASSERT_EQ(gone.Resolve(), nullptr);
  CSpellAction_StartTrap trap(CSpellAction_StartTrap::kModeFire, holder->Id, &list);
  // The trap takes over the gone entry too; it is met when the trap fires, not sorted out
  // beforehand.
  ASSERT_EQ(trap.m_Entities.GetCount(), 4);
  SActionContext estimate = Context(holder, holder, 2);
  trap.Apply(&estimate);
  EXPECT_EQ(estimate.fTotalA, 1.0f);
  ASSERT_NE(w.Commands(), nullptr);
  // With these services each unit finds a weapon and may aim, so the number of orders depends on
  // the list alone.
  CArmedServices armed;
  // The former services are kept and put back right after the run, before the check, so that a
  // failing check cannot leave a pointer to this local object behind.
  ICommandServices* saved = SetCommandServices(&armed);
  const DWORD before = w.Commands()->GetCommandCounter();
  SActionContext run = Context(holder, holder);
  trap.Apply(&run);
  SetCommandServices(saved);
  // Units 0 and 1 get their orders, entry 2 is gone and ends the walk, and unit 3 gets none
  // although it is alive. Skipping the gone entry would give 3.
  EXPECT_EQ(w.Commands()->GetCommandCounter() - before, 2u);
}

TEST_F(DiggingTest, ALaunchingTrapSendsItsUnitsThatAreNotInFlightToTheCaster) {
  MakeItem(TT_TREE, 5570001, nullptr);
  // The shell belongs to the type and is shared by its units, so it is set before the archers are
  // made and removed again at the end of the test.
  w.World().Type(TT_ARCHER).WorldMoveShell = std::make_unique<WorldMoveShell>();
  SEntity* holder = At(10.0f, 10.0f, 1, TT_SOLDIER);
  std::vector<SEntity*> units;
  for (int i = 0; i < 3; ++i) units.push_back(At(20.0f + 2.0f * i, 20.0f, 1, TT_ARCHER));
  // The item is there just to give the unit OnTrigger data; the archer without such data is not
  // launched.
  for (SEntity* unit : units) g_pCAOnTrigger->AddItemTriggerFor(unit, 5570001, unit);
  SEntity* plain = At(30.0f, 20.0f, 1, TT_ARCHER);  // no OnTrigger data
  CEntityList list;
  for (SEntity* unit : units) list.AddEntity(unit);
  list.AddEntity(plain);
  // One unit is in flight before the trap runs, which puts the case that the launch passes over
  // into the same list as the others.
  g_pCAWorldMove->GetWorldMovePart(units[1])->Activate();
  ASSERT_TRUE(g_pCAWorldMove->IsFlying(units[1]));
  CSpellAction_StartTrap trap(CSpellAction_StartTrap::kModeLaunch, holder->Id, &list);
  SActionContext run = Context(holder, holder);
  trap.Apply(&run);
  EXPECT_TRUE(g_pCAWorldMove->IsFlying(units[0]));
  EXPECT_TRUE(g_pCAWorldMove->IsFlying(units[2]));
  EXPECT_FALSE(g_pCAWorldMove->IsFlying(plain));
  // The flights are stopped before the type loses the shell they belong to.
  for (SEntity* unit : units) g_pCAWorldMove->StopFlight(unit);
  w.World().Type(TT_ARCHER).WorldMoveShell.reset();
}

// ---- Boulders

TEST_F(DiggingTest, ABoulderDiesOnTheHitThatReachesItsLimitAndHitsNoUnitTwice) {
  SEntity* boulder = At(30.0f, 30.0f, 3, TT_SOLDIER);
  std::vector<SEntity*> victims;
  for (int i = 0; i < 5; ++i) victims.push_back(At(30.0f + 0.1f * i, 30.2f, 2, TT_SOLDIER));
  // With a limit of 100 and 30 a hit, three hits make 90 and the boulder rolls on; the fourth
  // makes 120, which reaches the limit and kills it. The fifth unit is in reach but is not hit any
  // more.
  CSpellAction_BoulderRoll roll(100.0f, 30.0f);
  SActionContext run = Context(boulder, boulder);
  roll.Apply(&run);
  EXPECT_EQ(roll.m_Hit.GetCount(), 4);
  // The last hit counts in full, so the sum may end above the limit.
  EXPECT_EQ(roll.m_fDealt, 120.0f);
  EXPECT_TRUE(Dying(boulder));
  int untouched = 0;
  for (SEntity* v : victims) untouched += roll.m_Hit.Contains(v) ? 0 : 1;
  EXPECT_EQ(untouched, 1);
  // A boulder with room left hits each unit once however often it runs.
  SEntity* second = At(40.0f, 40.0f, 3, TT_SOLDIER);
  SEntity* a = At(40.2f, 40.0f, 2, TT_SOLDIER);
  SEntity* b = At(40.0f, 40.3f, 2, TT_SOLDIER);
  // The high limit keeps the boulder alive through three runs. Two units at 30 each make 60;
  // without the list of units already hit the sum would be 180.
  CSpellAction_BoulderRoll big(1000.0f, 30.0f);
  SActionContext again = Context(second, second);
  for (int i = 0; i < 3; ++i) big.Apply(&again);
  EXPECT_EQ(big.m_Hit.GetCount(), 2);
  EXPECT_EQ(big.m_fDealt, 60.0f);
  EXPECT_TRUE(big.m_Hit.Contains(a));
  EXPECT_TRUE(big.m_Hit.Contains(b));
  EXPECT_FALSE(Dying(second));
}

TEST_F(DiggingTest, ABoulderThatTouchesABuildingDiesAndLeavesItWhole) {
  SEntity* boulder = At(30.0f, 30.0f, 3, TT_SOLDIER);
  SEntity* building = At(30.5f, 30.0f, 2, TT_BUILDING);
  const float hp = building->fHp;
  CSpellAction_BoulderRoll roll(100.0f, 30.0f);
  SActionContext run = Context(boulder, boulder);
  roll.Apply(&run);
  EXPECT_TRUE(Dying(boulder));
  EXPECT_EQ(building->fHp, hp);
  // The building ends the roll without being entered in the hit list or losing hit points.
  EXPECT_EQ(roll.m_Hit.GetCount(), 0);
}

// Near the right edge the heading decides: at x 63.2 direction 90 leads out of the rectangle and
// kills the boulder, while 270 leads back in. The same heading of 90 from the middle at x 30 is
// harmless.
TEST_F(DiggingTest, ABoulderWhoseNextStepLeavesThePlayableRectangleDies) {
  struct Case {
    float x, dir;
    bool dies;
  } cases[] = {{63.2f, 90.0f, true}, {63.2f, 270.0f, false}, {30.0f, 90.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    // Each case gets a new boulder, because one that died cannot serve the next case.
    SEntity* boulder = At(c.x, 30.0f, 3, TT_SOLDIER);
    boulder->Dir = c.dir;
    CSpellAction_BoulderRoll roll(100.0f, 30.0f);
    SActionContext run = Context(boulder, boulder);
    roll.Apply(&run);
    EXPECT_EQ(Dying(boulder), c.dies);
  }
}

// ---- Vertical sight

TEST_F(DiggingTest, AStandingUnitKeepsOneSightEntityAboveAndOneBelow) {
  SEntity* map = w.World().MapEntity();
  SOnShelterData* layer = map->GetOnShelter();
  ASSERT_NE(layer, nullptr);
  // The level stands in for its own upper and lower level.
  layer->eidMapLink1 = map->Id;
  layer->eidMapLink2 = map->Id;
  SEntity* unit = At(20.0f, 20.0f, 1, TT_SOLDIER);
  // The two types differ, so a mix-up of the upper and the lower level would show in the type
  // checks.
  CSpellAction_VerticalSight sight(SActionRef{TT_FLYER, 0}, SActionRef{TT_ARCHER, 0});
  SActionContext run = Context(unit, unit);
  sight.Apply(&run);
  SEntity* upper = sight.m_UpperSight.Resolve();
  SEntity* lower = sight.m_LowerSight.Resolve();
  ASSERT_NE(upper, nullptr);
  ASSERT_NE(lower, nullptr);
  EXPECT_EQ(upper->wTypeIndex, TT_FLYER);
  EXPECT_EQ(lower->wTypeIndex, TT_ARCHER);
  EXPECT_EQ(upper->Owner, 1);
  sight.Apply(&run);
  // The same pointer after a second run shows that an existing sight entity is kept and not
  // replaced.
  EXPECT_EQ(sight.m_UpperSight.Resolve(), upper) << "no second one";
  EXPECT_EQ(sight.m_LowerSight.Resolve(), lower);
  // Moving takes both away; standing again makes them anew.
  g_pCAMove->GetMovePart(unit)->Activate();
  ASSERT_TRUE(g_pCAMove->IsMoving(unit));
  sight.Apply(&run);
  EXPECT_EQ(sight.m_UpperSight.Resolve(), nullptr);
  EXPECT_EQ(sight.m_LowerSight.Resolve(), nullptr);
  // The old pointer is used on purpose: it shows that the entity itself was sent to die, not just
  // that the action dropped its id.
  EXPECT_TRUE(Dying(upper));
  g_pCAMove->GetMovePart(unit)->SetIdle();
  sight.Apply(&run);
  EXPECT_NE(sight.m_UpperSight.Resolve(), nullptr);
  EXPECT_NE(sight.m_LowerSight.Resolve(), nullptr);
}

// This needs a map without links, which is why TearDown clears the ones set by the test above.
TEST_F(DiggingTest, WithoutOtherLevelsNoSightEntityIsMade) {
  SEntity* unit = At(20.0f, 20.0f, 1, TT_SOLDIER);
  CSpellAction_VerticalSight sight(SActionRef{TT_TREE, 0}, SActionRef{TT_GOLDMINE, 0});
  SActionContext run = Context(unit, unit);
  sight.Apply(&run);
  EXPECT_EQ(sight.m_UpperSight.Resolve(), nullptr);
  EXPECT_EQ(sight.m_LowerSight.Resolve(), nullptr);
}

}  // namespace digging_test
