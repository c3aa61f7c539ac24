// The small entity answers: relations to the viewer, selection, garrisons,
// resource flags, priorities, triggers and positions.
#include <gtest/gtest.h>

#include "files/Console.h"
#include "gamedata/entities/MovementShells.h"
#include "world/attributes/building/OnBuild.h"
#include "world/entities/tests/EntityVisibilityTestSupport.h"
#include "world/worldgrid/OnWorld.h"

namespace {

struct EntityInfoTest : ::testing::Test {
  // Each test gets a new world, as gtest builds a separate fixture object for every one. Changes
  // to global tables are not covered by that.
  CVisibilityTestWorld v;
};

TEST_F(EntityInfoTest, TheRelationToTheViewerIsHostileForFriendsFoesAndOwnEntities) {
  // The viewer's slot selects the row of relations that is read, so the relations below are all
  // set in record 0.
  g_ucLocalVisionSlot = 0;
  g_aPlayerRecords[0].aucRelations[1] = kRelationAlly;
  g_aPlayerRecords[0].aucRelations[2] = kRelationNeutral;
  g_aPlayerRecords[0].aucRelations[12] = kRelationEnemy;
  // Matches none of the three relations used above and must come out as relation 0, neither enemy
  // nor friend.
  g_aPlayerRecords[0].aucRelations[13] = 7;
  struct SCase {
    BYTE owner;
    LONG relation;
    bool enemy;
    bool friendly;
  };
  // Relation 2 is shared by the viewer's own entities, allies and enemies, while neutral gives 1.
  // Callers that must tell friend from foe need the two separate checks.
  const SCase cases[] = {
      {0, 2, false, true}, {1, 2, false, true}, {2, 1, false, false}, {12, 2, true, false}, {13, 0, false, false},
  };
  for (const SCase& c : cases) {
    SEntity e;
    e.Clear();
    // The id has to be filled in, since an entity with a cleared id gets relation 0 whatever its
    // owner, as the stale one below shows.
    e.Id = {1, 40, 77};
    e.Owner = c.owner;
    EXPECT_EQ(g_EntityInfo.GetRelationToViewer(&e), c.relation) << int(c.owner);
    EXPECT_EQ(g_EntityInfo.IsEnemyOfViewer(&e), c.enemy) << int(c.owner);
    EXPECT_EQ(g_EntityInfo.IsFriendOfViewer(&c.owner), c.friendly) << int(c.owner);
  }
  EXPECT_EQ(g_EntityInfo.GetRelationToViewer(nullptr), 0);
  EXPECT_FALSE(g_EntityInfo.IsEnemyOfViewer(nullptr));
  // Null is treated differently here: no owner counts as a friend, although a null entity has
  // relation 0.
  EXPECT_TRUE(g_EntityInfo.IsFriendOfViewer(nullptr));
  SEntity stale;
  stale.Clear();
  stale.Owner = 12;
  EXPECT_EQ(g_EntityInfo.GetRelationToViewer(&stale), 0);
  // Ids past the relation table read as friendly.
  EXPECT_EQ(GetPlayerRelation(5, 27), kRelationAlly);
  EXPECT_EQ(GetPlayerRelation(27, 5), kRelationAlly);
}

TEST_F(EntityInfoTest, ResourceFlagsOfTypesTestBitsThreeToSixAndOfEntitiesBitThreeForAny) {
  SEntityType type;
  SEntity e;
  e.Clear();
  struct SCase {
    DWORD flags;
    LONG kind;
    bool type;
    bool entity;
  };
  // Kinds 0 to 3 test the bit 3 + kind, so 0x40 fits kind 3 and fails kind 2, which asks for 0x20.
  // Kind 99 asks for any resource: a type then accepts bits 3 to 6, an entity bit 3 alone. A
  // negative kind is refused even with all bits set.
  const SCase cases[] = {
      {0x08, 99, true, true},  {0x10, 99, true, false}, {0x40, 99, true, false}, {0x80, 99, false, false},
      {0x08, 0, true, true},   {0x10, 1, true, true},   {0x40, 3, true, true},   {0x40, 2, false, false},
      {0x00, 0, false, false}, {0xFFFFFFFF, -1, false, false},
  };
  for (const SCase& c : cases) {
    type.dwFlags = c.flags;
    e.dwFlags2 = c.flags;
    EXPECT_EQ(g_EntityInfo.TypeHasFlag(&type, c.kind), c.type) << std::hex << c.flags << " kind " << c.kind;
    EXPECT_EQ(g_EntityInfo.HasFlag(&e, c.kind), c.entity) << std::hex << c.flags << " kind " << c.kind;
  }
}

TEST_F(EntityInfoTest, ASiteReceivesResourcesOnlyWhenBuilt) {
  SEntity* site = v.W().Spawn(TT_BUILDING, 4, 4);
  SEntity* soldier = v.W().Spawn(TT_SOLDIER, 5, 4);
  ASSERT_NE(g_pCAOnBuild->GetOnBuildPart(site), nullptr);
  // Bit 4 stands for kind 1, so a question about kind 0 fails even on the finished building.
  site->dwFlags2 = soldier->dwFlags2 = 0x10;
  // Just below 100 still counts as unbuilt; there is no rounding up to a complete site.
  g_pCAOnBuild->GetOnBuildPart(site)->Progress = 99.99f;
  EXPECT_FALSE(CanReceiveResource(site, 1));
  g_pCAOnBuild->GetOnBuildPart(site)->Progress = 100.0f;
  EXPECT_TRUE(CanReceiveResource(site, 1));
  EXPECT_FALSE(CanReceiveResource(site, 0));
  EXPECT_TRUE(CanReceiveResource(soldier, 1)) << "no site: the flag decides";
}

TEST_F(EntityInfoTest, AResourceOfAKindIsHarvestableWithAmountLeft) {
  CStandInGather gather;
  // Declared after the object it installs, so it is destroyed first and the global pointer does
  // not outlast its target.
  CInstalledStandIn<CAOnGather> install(g_pCAOnGather, &gather);
  SEntity* mine = v.W().Spawn(TT_GOLDMINE, 4, 4);
  EXPECT_FALSE(HasResourceOfKind(mine, 99)) << "no gather data";
  // Three things must hold together: the kind matches or is 99, the second field is true and the
  // amount is above 0. The checks below break them one at a time.
  gather.data[mine] = {0, true, 50.0f};
  EXPECT_TRUE(HasResourceOfKind(mine, 99));
  EXPECT_TRUE(HasResourceOfKind(mine, 0));
  EXPECT_FALSE(HasResourceOfKind(mine, 1));
  gather.data[mine].amount = 0.0f;
  EXPECT_FALSE(HasResourceOfKind(mine, 99));
  gather.data[mine] = {0, false, 50.0f};
  EXPECT_FALSE(HasResourceOfKind(mine, 0));
}

// A type with a select shell of the given priority.
void GivePriority(SEntityType& type, LONG priority) {
  // Replaces the whole shell, so nothing of an earlier one carries over. The tests reset it when
  // they are done with the type.
  type.SelectShell = std::make_unique<SelectShell>();
  type.SelectShell->iPrecedence = priority;
}

TEST_F(EntityInfoTest, TheSpecialTriggerLowersThePriorityBySixHundred) {
  CStandInTriggers triggers;
  CInstalledStandIn<CAOnTrigger> install(g_pCAOnTrigger, &triggers);
  SEntityType& type = v.W().World().Type(TT_SOLDIER);
  SEntity* e = v.W().Spawn(TT_SOLDIER, 4, 4);
  GivePriority(type, 500);
  CAOnTrigger::STriggerInfo special;
  special.dwObjectTypeUniqueId = kSpecialTriggerObjectUniqueId;
  // The special trigger is put second, so looking at the first trigger alone would miss it.
  triggers.data[e] = {CAOnTrigger::STriggerInfo{}, special};
  EXPECT_EQ(g_EntityInfo.GetSelectPriority(e), 500) << "another type holds no special trigger";
  type.etiIndex.dwUniqueId = kSpecialTriggerTypeUniqueId;
  EXPECT_TRUE(g_EntityInfo.HasSpecialTrigger(e));
  // 500 - 600 would be -100; the result stops at 0. With a precedence of 700 the same reduction
  // leaves 100.
  EXPECT_EQ(g_EntityInfo.GetSelectPriority(e), 0);
  type.SelectShell->iPrecedence = 700;
  EXPECT_EQ(g_EntityInfo.GetSelectPriority(e), 100);
  // Takes the special trigger away while the type keeps its special id. Both are needed, so the
  // full 700 returns.
  triggers.data[e].pop_back();
  EXPECT_FALSE(g_EntityInfo.HasSpecialTrigger(e));
  EXPECT_EQ(g_EntityInfo.GetSelectPriority(e), 700);
  type.SelectShell.reset();
  EXPECT_EQ(g_EntityInfo.GetSelectPriority(e), 0);
  type.etiIndex.dwUniqueId = TestTypeUniqueId(TT_SOLDIER);
}

TEST_F(EntityInfoTest, NearAndAboveAreStrictWithinThreeHundred) {
  SEntityType& soldierType = v.W().World().Type(TT_SOLDIER);
  SEntityType& archerType = v.W().World().Type(TT_ARCHER);
  GivePriority(soldierType, 1000);
  SEntity* soldier = v.W().Spawn(TT_SOLDIER, 4, 4);
  SEntity* archer = v.W().Spawn(TT_ARCHER, 5, 4);
  struct SCase {
    LONG value;
    bool near;
    bool above;
  };
  // The soldier's own priority is 1000. Near means a difference below 300, so 701 to 1299 pass and
  // both 700 and 1300 fail. Above means at least 300 higher than the value, so 700 and 400 pass.
  const SCase cases[] = {{700, false, true}, {701, true, false}, {1000, true, false},
                         {1299, true, false}, {1300, false, false}, {400, false, true}};
  for (const SCase& c : cases) {
    EXPECT_EQ(g_EntityInfo.IsPriorityNear(soldier, c.value), c.near) << c.value;
    EXPECT_EQ(g_EntityInfo.IsPriorityAbove(soldier, c.value), c.above) << c.value;
    // Gives the archer the same number, so comparing two entities must agree with comparing the
    // soldier against a plain value.
    GivePriority(archerType, c.value);
    EXPECT_EQ(g_EntityInfo.HaveSimilarPriority(soldier, archer), c.near) << c.value;
  }
  soldierType.SelectShell.reset();
  archerType.SelectShell.reset();
}

TEST_F(EntityInfoTest, TriggersAreWalkedFoundAndTimed) {
  CStandInTriggers triggers;
  CInstalledStandIn<CAOnTrigger> install(g_pCAOnTrigger, &triggers);
  SEntity* e = v.W().Spawn(TT_SOLDIER, 4, 4);
  // With no triggers the answers are 0, null, false and an empty name, so callers can print the
  // name without a null check.
  EXPECT_EQ(g_EntityInfo.GetFirstTriggerValue(e), 0);
  EXPECT_EQ(g_EntityInfo.FindEntityTrigger(e, 5), nullptr);
  DWORD start = 1;
  DWORD end = 1;
  EXPECT_FALSE(g_EntityInfo.GetTimedTriggerSpan(e, &start, &end));
  SEntityTriggerIterator empty(e);
  EXPECT_FALSE(empty.First(nullptr, nullptr));
  EXPECT_STREQ(empty.GetName(), "");

  // Bare addresses that are compared and never followed.
  auto* first = reinterpret_cast<_EntityTriggerElement*>(0x10);
  auto* timed = reinterpret_cast<_EntityTriggerElement*>(0x20);
  CAOnTrigger::STriggerInfo a{first, 5, 42, 0, 0, 0, "Aura"};
  // Starts at 1000 and lasts 250, so the span reported below ends at 1250. The first trigger has a
  // duration of 0 and therefore no span.
  CAOnTrigger::STriggerInfo b{timed, kTimedTriggerDefinitionId, 7, 0, 1000, 250, "Timed"};
  triggers.data[e] = {a, b};
  EXPECT_EQ(g_EntityInfo.GetFirstTriggerValue(e), 42);
  EXPECT_EQ(g_EntityInfo.FindEntityTrigger(e, 5), first);
  EXPECT_EQ(g_EntityInfo.FindEntityTrigger(e, kTimedTriggerDefinitionId), timed);
  EXPECT_EQ(g_EntityInfo.FindEntityTrigger(e, 6), nullptr);
  ASSERT_TRUE(g_EntityInfo.GetTimedTriggerSpan(e, &start, &end));
  EXPECT_EQ(start, 1000u);
  EXPECT_EQ(end, 1250u);
  // The game's own timed definition is looked for first.
  g_dwTimedTriggerDefinitionId = 5;
  EXPECT_FALSE(g_EntityInfo.GetTimedTriggerSpan(e, &start, &end)) << "the game's timed trigger has no duration";
  g_dwTimedTriggerDefinitionId = 0;
  // The constant id is in use again here, so the refusal now comes from the duration alone.
  triggers.data[e][1].dwDuration = 0;
  EXPECT_FALSE(g_EntityInfo.GetTimedTriggerSpan(e, &start, &end));

  SEntityTriggerIterator it(e);
  DWORD id = 0;
  LONG value = 0;
  ASSERT_TRUE(it.First(&id, &value));
  EXPECT_EQ(id, 5u);
  EXPECT_EQ(value, 42);
  EXPECT_STREQ(it.GetName(), "Aura");
  ASSERT_TRUE(it.Next(&id, &value));
  EXPECT_EQ(id, kTimedTriggerDefinitionId);
  EXPECT_STREQ(it.GetName(), "Timed");
  // Past the end the name turns empty and a further Next still answers false, so an extra call
  // does no harm.
  EXPECT_FALSE(it.Next(&id, &value));
  EXPECT_STREQ(it.GetName(), "");
  EXPECT_FALSE(it.Next(&id, &value));
}

TEST_F(EntityInfoTest, ADeathIsRecentBeforeTheStampAndUpToAHundredMillisecondsAfter) {
  struct SCase {
    DWORD dead;
    DWORD stamp;
    bool recent;
  };
  // Recent means the death time lies before stamp + 100: with the stamp 1000, 1099 passes and 1100
  // does not. There is no lower bound, so a death at 900 passes as well.
  const SCase cases[] = {{900, 1000, true}, {1000, 1000, true}, {1099, 1000, true}, {1100, 1000, false}, {5000, 1000, false}};
  for (const SCase& c : cases) EXPECT_EQ(IsRecentDeath(c.dead, c.stamp), c.recent) << c.dead;

  CStandInDie die;
  CInstalledStandIn<CADie> install(g_pCADie, &die);
  SEntity* e = v.W().Spawn(TT_SOLDIER, 4, 4);
  e->DeadTime = 1050;
  EXPECT_FALSE(g_EntityInfo.DiedRecently(e)) << "no Die data";
  die.stamps[e] = 1000;
  EXPECT_TRUE(g_EntityInfo.DiedRecently(e));
  e->DeadTime = 1100;
  EXPECT_FALSE(g_EntityInfo.DiedRecently(e));
  // A death time of 0 would pass the plain comparison with the stamp, so living entities have to
  // be sorted out before it.
  e->DeadTime = 0;
  EXPECT_FALSE(g_EntityInfo.DiedRecently(e)) << "alive";
  EXPECT_FALSE(g_EntityInfo.DiedRecently(nullptr));
}

// A map analysis with a fixed land per slot.
class CTestLands : public IMapLandAnalysis {
 public:
  int lands = 1;
  int GetLandCount() const override { return lands; }
  // Makes the land depend on the slot, so the expected value can be worked out from the entity's
  // id.
  int GetLandOfSlot(WORD slot) const override { return slot % 7; }
};

TEST_F(EntityInfoTest, TheLandIdComesFromTheAnalysisOnlyWithSeveralLands) {
  SEntity* e = v.W().Spawn(TT_SOLDIER, 4, 4);
  const int expected = e->Id.wId % 7;
  // A land of 0 could not be told from the default answer, and the checks below would prove
  // nothing.
  ASSERT_NE(expected, 0);
  EXPECT_EQ(g_EntityInfo.GetLandId(e), 0) << "no analysis";
  CTestLands lands;
  SetMapLandAnalysis(&lands);
  // An analysis with a single land is treated like none, although it would return a nonzero land
  // for this slot.
  EXPECT_EQ(g_EntityInfo.GetLandId(e), 0) << "one land";
  lands.lands = 2;
  EXPECT_EQ(g_EntityInfo.GetLandId(e), expected);
  std::string dump;
  e->Dump(dump);
  EXPECT_NE(dump.find(" land id: " + std::to_string(expected) + " \n"), std::string::npos);
  // The analysis is a local object, so it is uninstalled before it goes out of scope.
  SetMapLandAnalysis(nullptr);
}

TEST_F(EntityInfoTest, PositionsFromPointsNeverGoBelowCellZero) {
  SEntityType& type = v.W().World().Type(TT_BUILDING);
  type.OnWorldShell = std::make_unique<OnWorldShell>();
  // The X offset shifts the cell's x and the Z offset its y. They move the cell alone; the
  // returned position keeps the unshifted point.
  type.OnWorldShell->fpCenterOffsetX = 2.0f;
  type.OnWorldShell->fpCenterOffsetZ = 3.0f;
  CWorldAttribute* world = GetEntityWorld(v.W().World().MapEntity());
  ASSERT_NE(world, nullptr);
  MapPos pos;
  Vec2 half{0.0f, 0.0f};
  // The point is in grid cells and the half position is in map cells: 10.4 and 1 become 5.2 and
  // 0.5. For the cell, 10.4 - 2 gives 8, and 1 - 3 would give -2 but is held at 0.
  g_EntityInfo.MapPosFromPoint(10.4f, 1.0f, 7.0f, world, &type, &pos, &half);
  EXPECT_EQ(half.x, 5.2f);
  EXPECT_EQ(half.y, 0.5f);
  EXPECT_TRUE(pos.eidMap.SameEntity(v.W().World().MapEntity()->Id));
  EXPECT_EQ(pos.sp.x, 8);
  EXPECT_EQ(pos.sp.y, 0) << "1 - 3 stops at 0";
  EXPECT_EQ(pos.fp.x, 5.2f);
  EXPECT_EQ(pos.fp.z, 7.0f);
  // Without a type no offset is taken off, and a null half position is accepted. Here 9.6 becomes
  // cell 10, so the cell is rounded and not cut off.
  g_EntityInfo.MapPosFromPoint(-50.0f, 9.6f, 0.0f, world, nullptr, &pos, nullptr);
  EXPECT_EQ(pos.sp.x, 0);
  EXPECT_EQ(pos.sp.y, 10);
  type.OnWorldShell.reset();
}

TEST_F(EntityInfoTest, TheTerrainHeightIsZeroForNegativeCells) {
  CMap* map = v.W().World().Map();
  ASSERT_NE(map->m_pCellSummaries, nullptr);
  // Grid cell (6, 8) reads map cell (3, 4), half of each coordinate.
  map->GetCellSummary(3, 4)->fAvgHeight = 6.5f;
  MapPos pos;
  pos.FromCell(v.W().World().MapEntity()->Id, 6, 8);
  EXPECT_EQ(g_EntityInfo.GetTerrainHeightAt(pos), 6.5f);
  // Integer division would turn -1 / 2 into 0 and land in the first column, so negative cells need
  // a check of their own.
  pos.sp.x = -1;
  EXPECT_EQ(g_EntityInfo.GetTerrainHeightAt(pos), 0.0f);
  pos.sp = {6, -2, 0};
  EXPECT_EQ(g_EntityInfo.GetTerrainHeightAt(pos), 0.0f);
  // The first column beyond the grid, which has two cells for each map cell.
  pos.sp = {2 * kTestMapSize, 8, 0};
  EXPECT_EQ(g_EntityInfo.GetTerrainHeightAt(pos), 0.0f) << "past the map";
}

// The local player 0 selects; the soldiers of player 1 have a select shell.
struct EntitySelectTest : EntityInfoTest {
  CStandInGarrison garrison;
  CStandInGather gather;
  // The installers follow the two objects they point to. Members are destroyed in reverse order,
  // so the global pointers are released first.
  CInstalledStandIn<CAGarrison> installGarrison{g_pCAGarrison, &garrison};
  CInstalledStandIn<CAOnGather> installGather{g_pCAOnGather, &gather};
  SEntity* soldier = nullptr;

  void SetUp() override {
    // Without this shell no soldier is selectable, and each refusal below would pass for the wrong
    // reason.
    GivePriority(v.W().World().Type(TT_SOLDIER), 10);
    g_ucLocalPlayerSlot = 0;
    soldier = v.Place(TT_SOLDIER, 1, 20, 20);
    ASSERT_NE(soldier, nullptr);
  }
  void TearDown() override { v.W().World().Type(TT_SOLDIER).SelectShell.reset(); }
};

TEST_F(EntitySelectTest, ClassShellDeathAndGarrisonDecide) {
  EXPECT_TRUE(g_EntityInfo.IsSelectable(soldier));
  EXPECT_FALSE(g_EntityInfo.IsSelectable(nullptr));
  SEntity* archer = v.Place(TT_ARCHER, 1, 30, 20);
  EXPECT_FALSE(g_EntityInfo.IsSelectable(archer)) << "no select shell";
  soldier->Id.kind = 4;
  EXPECT_FALSE(g_EntityInfo.IsSelectable(soldier)) << "class 4";
  soldier->Id.kind = 3;
  EXPECT_TRUE(g_EntityInfo.IsSelectable(soldier));
  soldier->Id.kind = 1;
  soldier->DeadTime = 33;
  EXPECT_FALSE(g_EntityInfo.IsSelectable(soldier)) << "dead, not a shelter world";
  // A dead entity carrying a map level of its own stays selectable.
  SOnShelterData level{nullptr, v.Grid(), EntityId(), EntityId()};
  soldier->apData[ED_ONSHELTER] = &level;
  ASSERT_TRUE(soldier->IsShelterWorld());
  EXPECT_TRUE(g_EntityInfo.IsSelectable(soldier)) << "dead shelter world";
  soldier->apData[ED_ONSHELTER] = nullptr;
  soldier->DeadTime = 0;

  SEntity* host = v.Place(TT_BUILDING, 1, 40, 40);
  // The soldier is inside this host. Being garrisoned blocks the selection unless the host holds a
  // resource of kind 3, which the gather data below switches on and off.
  garrison.data[soldier] = {host, true, -1};
  EXPECT_TRUE(g_EntityInfo.IsGarrisoned(soldier));
  EXPECT_TRUE(g_EntityInfo.IsGarrisonedInHost(soldier, host));
  EXPECT_FALSE(g_EntityInfo.IsGarrisonedInHost(soldier, archer));
  EXPECT_TRUE(g_EntityInfo.GetGarrisonedFlag(soldier));
  EXPECT_FALSE(g_EntityInfo.IsSelectable(soldier)) << "in a host without resources";
  gather.data[host] = {3, true, 1.0f};
  EXPECT_TRUE(g_EntityInfo.IsSelectable(soldier)) << "in a host of resource kind 3";
  gather.data[host].kind = 0;
  EXPECT_FALSE(g_EntityInfo.IsSelectable(soldier));

  // Not inside yet, but state 2 counts as entering and blocks the selection too. State 0 is merely
  // on the way, and the soldier can still be selected.
  garrison.data[soldier] = {host, false, 2};
  EXPECT_TRUE(g_EntityInfo.IsEnteringGarrison(soldier));
  EXPECT_FALSE(g_EntityInfo.IsSelectable(soldier)) << "entering";
  garrison.data[soldier].state = 0;
  EXPECT_TRUE(g_EntityInfo.IsSelectable(soldier));
  // A null host asks about any host; a given one must be the soldier's actual target.
  EXPECT_TRUE(g_EntityInfo.IsGoingToHost(soldier, nullptr));
  EXPECT_TRUE(g_EntityInfo.IsGoingToHost(soldier, host));
  EXPECT_FALSE(g_EntityInfo.IsGoingToHost(soldier, archer));
  EXPECT_FALSE(g_EntityInfo.IsGarrisonIdle(soldier));
  for (int state : {-1, 5, 6}) {
    garrison.data[soldier].state = state;
    EXPECT_TRUE(g_EntityInfo.IsGarrisonIdle(soldier)) << state;
  }
}

TEST_F(EntitySelectTest, AMarkedOwnersEntitiesMustBeSeenWhileTheSwitchesAsk) {
  // Must come before the variables are registered, as they live in the console.
  ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
  int first = 0;
  int second = 0;
  ASSERT_FALSE(XxxFailed(g_pConsole->RegisterVariable("test_SelectFirst", "0", 0, nullptr, nullptr, &first)));
  ASSERT_FALSE(XxxFailed(g_pConsole->RegisterVariable("test_SelectSecond", "1", 0, nullptr, nullptr, &second)));
  // Id 0 is what unbinds a switch at the end of the test, so a real variable needs an id above it.
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  g_EntityInfo.BindSelectionSwitches(first, second);
  struct SCase {
    bool marked;
    const char* first;
    const char* second;
    bool selectable;
  };
  // Selection is refused in one combination alone: the owner is marked, the first switch is off
  // and the second is on. Changing any one of the three lets the unseen soldier be selected again.
  const SCase cases[] = {{false, "0", "1", true}, {true, "0", "1", false}, {true, "1", "1", true},
                         {true, "0", "0", true}};
  for (const SCase& c : cases) {
    g_aPlayerRecords[0].abOwnerMarks[1] = c.marked ? 1 : 0;
    g_pConsole->SetVariable(first, "%s", c.first);
    g_pConsole->SetVariable(second, "%s", c.second);
    EXPECT_EQ(g_EntityInfo.IsSelectable(soldier), c.selectable) << c.marked << c.first << c.second;
  }
  // Seen by the local player, a marked owner's soldier is selectable.
  g_aPlayerRecords[0].abOwnerMarks[1] = 1;
  // Sets up the refusing combination once more, so that being seen is what makes the soldier
  // selectable.
  g_pConsole->SetVariable(first, "0");
  g_pConsole->SetVariable(second, "1");
  v.ExploreFootprint(0, soldier, true);
  EXPECT_TRUE(g_EntityInfo.IsSelectable(soldier));
  EXPECT_TRUE(g_EntityInfo.IsSelectableOnLayer(soldier, GetEntityWorld(v.W().World().MapEntity())));
  EXPECT_FALSE(g_EntityInfo.IsSelectableOnLayer(soldier, nullptr));
  // Unbinds the switches while the console still exists, so the global entity info keeps no ids of
  // variables that are gone.
  g_EntityInfo.BindSelectionSwitches(0, 0);
  g_pConsole->Shutdown();
}

}  // namespace
