// The Build controller and the build part: choosing a builder, what a
// builder may build, placing sites, the walk, build and repair steps, the
// automatic build and repair controls and the part's saved record.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/thinkers/MessageControl.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/thinkers/Thinker.h"
#include "gameserver/players/PlayerRecords.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gameserver/commands/CommandServices.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/server/GameServerComponent.h"
#include "world/attributes/control/AutoBehaviour.h"
#include "world/attributes/building/BuildController.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/attributes/building/tests/BuildTestSupport.h"
#include "world/attributes/harvest/tests/HarvestRecordSupport.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityRefs.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/WorldIds.h"
#include "world/math/WorldStream.h"
#include "world/tests/ByteFixture.h"
#include "world/tests/ShapeTableFixture.h"

namespace {

struct BuildControllerTest : BuildTestFixture {
  CBuildPart* Part(const SEntity* e) { return g_pCABuild->GetBuildPart(e); }
  // Turns entities into the references that ChooseBuilder takes, in the order given, so a test can
  // vary which candidate is met first.
  static CEntityRefArray Ids(std::initializer_list<SEntity*> entities) {
    CEntityRefArray ids;
    for (SEntity* e : entities) ids.Add(NEntityRefs::ToRef(e->Id));
    return ids;
  }
  // A building of 1,000 hit points at half, repaired in 100 seconds.
  SEntity* Damaged(SHORT x, SHORT y) {
    // This changes the shared type, so every building of it in the test gets the 100 seconds; the
    // progress and hit points below belong to the one entity.
    w->World().Type(TT_BUILDING).OnBuildShell->fBuildTime = 100.0f;
    SEntity* building = Make(TT_BUILDING, x, y);
    // At 100 IsBuilt answers true, which makes the building a repair target and not a site to
    // build.
    g_pCAOnBuild->GetOnBuildPart(building)->Progress = 100.0f;
    building->fMaxHp = 1000.0f;
    building->fHp = 500.0f;
    return building;
  }
};

// The target cell is (20, 20), so the distances are 1 for busy, 20 for idle and 10 for nearer. Two
// queued commands outweigh the shorter way: busy loses to idle although it is 19 cells closer.
// Between idle and nearer, both without commands, distance decides.
TEST_F(BuildControllerTest, ChooseBuilderTakesTheLeastBusyThenTheNearestAndSkipsTheDead) {
  MapPos at;
  at.FromCell(w->World().MapEntity()->Id, 20, 20);
  SEntity* busy = Make(TT_WORKER, 21, 20);
  SEntity* idle = Make(TT_WORKER, 40, 20);
  g_pACommand->QueueCommand(busy, new CTestCmd(eCmdMove), 0);
  g_pACommand->QueueCommand(busy, new CTestCmd(eCmdStop), 0);
  ASSERT_EQ(g_pACommand->GetQueueLength(busy), 2u);
  EXPECT_EQ(g_pCABuild->ChooseBuilder(Ids({busy, idle}), at), idle);
  SEntity* nearer = Make(TT_WORKER, 30, 20);
  EXPECT_EQ(g_pCABuild->ChooseBuilder(Ids({idle, nearer}), at), nearer);
  // A non-zero DeadTime takes the closest free worker out of the choice; idle then wins again, as
  // busy still has its two commands.
  nearer->DeadTime = 5;
  EXPECT_EQ(g_pCABuild->ChooseBuilder(Ids({nearer, busy, idle}), at), idle);
  EXPECT_EQ(g_pCABuild->ChooseBuilder(CEntityRefArray(), at), nullptr);
  EXPECT_EQ(g_pCABuild->ChooseBuilder(Ids({Make(TT_SOLDIER, 20, 20)}), at), nullptr) << "no build part";
}

// CanBuildType needs a builder with a build part and a target type with an OnBuild shell; the type
// must also be in the builder's list unless it belongs to the open race. The cases break or grant
// these conditions one after the other.
TEST_F(BuildControllerTest, WhatABuilderMayBuild) {
  SEntity* worker = Make(TT_WORKER, 20, 20);
  SEntityType& building = w->World().Type(TT_BUILDING);
  EXPECT_TRUE(g_pCABuild->CanBuildType(worker, &w->World().Type(TT_TOWER)));
  EXPECT_FALSE(g_pCABuild->CanBuildType(worker, &w->World().Type(TT_SOLDIER)));
  EXPECT_FALSE(g_pCABuild->CanBuildType(Make(TT_SOLDIER, 22, 20), &w->World().Type(TT_TOWER)));
  // Listed, but without an OnBuild shell.
  building.OnBuildShell.reset();
  EXPECT_FALSE(g_pCABuild->CanBuildType(worker, &building));
  // Any builder builds a type of the open race.
  SEntityType& soldier = w->World().Type(TT_SOLDIER);
  // The soldier type was refused above. It gets a shell and the open race here but is not added to
  // the worker's list, so its race must be what lets it through.
  soldier.OnBuildShell = std::make_unique<OnBuildShell>();
  soldier.dwRaceUniqueId = kOnBuildOpenRace;
  EXPECT_TRUE(g_pCABuild->CanBuildType(worker, &soldier));
}

// The build list is the builder's buildable types, each keyed by the index
// of its type (the build keys ask it before they press a button).
TEST_F(BuildControllerTest, TheBuildListHoldsTheBuildableTypesByTheirIndex) {
  SEntity* worker = Make(TT_WORKER, 20, 20);
  const auto key = [this](int type) { return static_cast<WORD>(w->World().Type(type).etiIndex.index); };
  // GetBuildItem answers 0 for a position outside the list and HasBuildItem refuses the key 0, so
  // a real type with index 0 would make the checks below meaningless.
  ASSERT_NE(key(TT_TOWER), 0);
  EXPECT_TRUE(g_pCABuild->HasBuildItem(worker, key(TT_TOWER)));
  EXPECT_TRUE(g_pCABuild->HasBuildItem(worker, key(TT_BUILDING)));
  EXPECT_FALSE(g_pCABuild->HasBuildItem(worker, key(TT_SOLDIER)));
  EXPECT_FALSE(g_pCABuild->HasBuildItem(worker, 0));
  EXPECT_FALSE(g_pCABuild->HasBuildItem(Make(TT_SOLDIER, 22, 20), key(TT_TOWER))) << "no build part";
  // The list has a fixed order, tower then building. With two entries, the positions 2 and -1 lie
  // outside it and give 0.
  EXPECT_EQ(g_pCABuild->GetBuildItem(worker, 0), key(TT_TOWER));
  EXPECT_EQ(g_pCABuild->GetBuildItem(worker, 1), key(TT_BUILDING));
  EXPECT_EQ(g_pCABuild->GetBuildItem(worker, 2), 0);
  EXPECT_EQ(g_pCABuild->GetBuildItem(worker, -1), 0);
}

// For a site with a DeadTime, StartBuild depends on the die shell of the site's type: bit 0x08 of
// cFlags lets the work go on, and without it the order is refused.
TEST_F(BuildControllerTest, ADeadBuildingIsWorkedOnOnlyWithTheDieShellFlag) {
  SEntity* worker = Make(TT_WORKER, 20, 20);
  SEntity* site = Unbuilt(24, 20);
  site->DeadTime = 7;
  DieShell& die = *w->World().Type(TT_TOWER).DieShell;
  die.cFlags = 0;
  EXPECT_FALSE(g_pCABuild->StartBuild(worker, site, kBuildTargetBuild, 0, 0));
  die.cFlags = 0x08;
  EXPECT_TRUE(g_pCABuild->StartBuild(worker, site, kBuildTargetBuild, 0, 0));
  EXPECT_EQ(g_pCABuild->GetTargetEntity(worker), nullptr) << "the target answers live entities only";
  // The remaining refusals each lack one thing: a site, a target that can be built, a builder with
  // a build part.
  EXPECT_FALSE(g_pCABuild->StartBuild(worker, nullptr, kBuildTargetBuild, 0, 0));
  EXPECT_FALSE(g_pCABuild->StartBuild(worker, Make(TT_SOLDIER, 26, 20), kBuildTargetBuild, 0, 0));
  EXPECT_FALSE(g_pCABuild->StartBuild(Make(TT_SOLDIER, 28, 20), Unbuilt(30, 24), kBuildTargetBuild, 0, 0));
}

// The fourth argument chooses between testing and making; the fifth sets kOnBuildWorked on the
// made site. A test run answers true but leaves the out pointer null and the unique counter where
// it was, which shows that no entity was made, not even for a moment.
TEST_F(BuildControllerTest, PlacingASiteTestsOrMakesItWithItsFlags) {
  SEntity* worker = Make(TT_WORKER, 20, 20);
  MapPos at;
  at.FromCell(w->World().MapEntity()->Id, 30, 30);
  const SEntityType* tower = &w->World().Type(TT_TOWER);
  const DWORD made = w->World().Manager().GetUniqueCounter();
  SEntity* site = nullptr;
  EXPECT_TRUE(g_pCABuild->PlaceBuildingSite(tower, at, worker, 1, 0, &site));
  EXPECT_EQ(site, nullptr);
  EXPECT_EQ(w->World().Manager().GetUniqueCounter(), made);
  ASSERT_TRUE(g_pCABuild->PlaceBuildingSite(tower, at, worker, 0, 0, &site));
  ASSERT_NE(site, nullptr);
  // Masking with both bits compares just these two, so other flags from the shell cannot upset the
  // check.
  EXPECT_EQ(g_pCAOnBuild->GetOnBuildPart(site)->Flags & (kOnBuildMade | kOnBuildWorked), kOnBuildMade);
  EXPECT_EQ(site->Owner, 1);
  at.FromCell(w->World().MapEntity()->Id, 40, 30);
  ASSERT_TRUE(g_pCABuild->PlaceBuildingSite(tower, at, worker, 0, 1, &site));
  EXPECT_EQ(g_pCAOnBuild->GetOnBuildPart(site)->Flags & (kOnBuildMade | kOnBuildWorked), kOnBuildMade | kOnBuildWorked);
  // The pointer still holds the second site here, so the null below shows that a refused call
  // clears it.
  EXPECT_FALSE(g_pCABuild->PlaceBuildingSite(&w->World().Type(TT_SOLDIER), at, worker, 1, 0, &site));
  EXPECT_EQ(site, nullptr);
}

// The command services place and pay a site only when its owner can pay for
// it: an owner short of a resource gets no site and keeps what it has.
TEST_F(BuildControllerTest, TheServicesPlaceASiteOnlyWhenItsOwnerCanPay) {
  SEntity* worker = Make(TT_WORKER, 20, 20);
  SEntityType& tower = w->World().Type(TT_TOWER);
  tower.OnBuildShell->resources.af[0] = 150.0f;
  tower.OnBuildShell->resources.af[1] = 100.0f;
  MapPos at;
  at.FromCell(w->World().MapEntity()->Id, 30, 30);
  SPlayerRecord& owner = g_aPlayerRecords[worker->Owner];
  // The first resource is exactly enough and the second is 1 short. A service that paid one
  // resource after the other would take the 150 before it noticed, so both amounts are checked to
  // be untouched.
  owner.afResources[0] = 150.0f;
  owner.afResources[1] = 99.0f;
  const DWORD made = w->World().Manager().GetUniqueCounter();
  ICommandServices* services = GetCommandServices();
  EXPECT_EQ(services->CreateSite(&tower, at, worker), nullptr);
  EXPECT_EQ(w->World().Manager().GetUniqueCounter(), made);
  EXPECT_EQ(owner.afResources[0], 150.0f);
  EXPECT_EQ(owner.afResources[1], 99.0f);
  // Just enough: the site is made and both amounts are paid.
  owner.afResources[1] = 100.0f;
  SEntity* site = services->CreateSite(&tower, at, worker);
  ASSERT_NE(site, nullptr);
  EXPECT_TRUE(g_pCAOnBuild->IsSiteNotStarted(site) || !g_pCAOnBuild->IsBuilt(site));
  EXPECT_EQ(owner.afResources[0], 0.0f);
  EXPECT_EQ(owner.afResources[1], 0.0f);
}

TEST_F(BuildControllerTest, AWorkerWalksToAPlannedSitePlacesItAndBuildsIt) {
  SEntity* worker = Make(TT_WORKER, 20, 20);
  SEntity* site = Planned(28, 20);
  ASSERT_NE(site, nullptr);
  ASSERT_TRUE(g_pCAOnBuild->IsSiteNotStarted(site));
  // Two more planned sites of the owner: one overlaps this one, one not.
  SEntity* overlapping = Planned(28, 20);
  SEntity* apart = Planned(40, 20);
  // The owner's list is filled by hand. The test then checks that the site leaves it once it is
  // begun and that the untouched one stays in it.
  for (SEntity* planned : {site, overlapping, apart}) g_pCAOnBuild->GetUnstartedSites(1)->AddUnique(planned);
  ASSERT_TRUE(g_pCABuild->StartBuild(worker, site, kBuildTargetBuild, 0, 0));
  int frames = 0;
  // The limit of 600 frames ends the loop if the site never completes; the check after it then
  // fails instead of the test hanging.
  while (!g_pCAOnBuild->IsBuilt(site) && frames < 600) {
    Frames(1);
    ++frames;
  }
  EXPECT_TRUE(g_pCAOnBuild->IsBuilt(site));
  EXPECT_FALSE(g_pCAOnBuild->IsSiteNotStarted(site));
  // Made real, the site removed the planned site it overlaps.
  EXPECT_TRUE(overlapping->DeadTime != 0 || g_pCADie->IsDead(overlapping) || g_pCADie->IsDying(overlapping));
  // A removal may show as a DeadTime, as dead or as still dying, so the site that must survive has
  // to show none of the three.
  EXPECT_FALSE(apart->DeadTime != 0 || g_pCADie->IsDead(apart) || g_pCADie->IsDying(apart));
  EXPECT_FALSE(g_pCAOnBuild->GetUnstartedSites(1)->Contains(site));
  EXPECT_TRUE(g_pCAOnBuild->GetUnstartedSites(1)->Contains(apart));
  // At 33.33 ms a frame, 90 frames are 3 seconds; a lower count would mean that progress ran
  // faster than a single worker's rate.
  EXPECT_GE(frames, 90) << "one worker needs the whole build time";
  // These frames let the worker's part notice the completion and sign off, which brings the site's
  // worker count and rate sum back to 0.
  Frames(2);
  EXPECT_EQ(Part(worker)->GetState(), CThinker::IDLE);
  EXPECT_EQ(g_pCAOnBuild->GetWorkerCount(site), 0);
  EXPECT_EQ(g_pCAOnBuild->GetBuildRateSum(site), 0.0f);
  EXPECT_GT(g_pCABuild->GetLastWorkFrame(worker), 10u);
}

// The cells of the map grid that hold the entity's footprint.
LONG BuildTestFootprintCells(const SEntity* e) {
  // The -1 tells an entity without OnMap data from one whose footprint is lifted, which counts 0.
  const auto* onMap = static_cast<const SOnMapData*>(e->apData[ED_ONMAP]);
  return onMap != nullptr ? onMap->iCellCount : -1;
}

TEST_F(BuildControllerTest, ABuilderStandsInNoFootprintWhileItBuildsAndInItsOwnAfter) {
  SEntity* worker = Make(TT_WORKER, 20, 20);
  SEntity* site = Unbuilt(23, 20);
  ASSERT_GT(BuildTestFootprintCells(worker), 0);
  ASSERT_TRUE(g_pCABuild->StartBuild(worker, site, kBuildTargetBuild, 0, 0));
  int frames = 0;
  while (Part(worker)->m_ucActionState != eBuild && frames < 200) {
    Frames(1);
    ++frames;
  }
  ASSERT_EQ(Part(worker)->m_ucActionState, eBuild);
  // The state is already eBuild when the loop ends; one more frame lets the step of that state run
  // before the cells are counted.
  Frames(1);
  EXPECT_EQ(BuildTestFootprintCells(worker), 0) << "lifted while it builds";
  // The counter runs on from the walk, so walk and work share the limit of 600 frames.
  while (!g_pCAOnBuild->IsBuilt(site) && frames < 600) {
    Frames(1);
    ++frames;
  }
  ASSERT_TRUE(g_pCAOnBuild->IsBuilt(site));
  Frames(2);
  EXPECT_EQ(Part(worker)->GetState(), CThinker::IDLE);
  EXPECT_GT(BuildTestFootprintCells(worker), 0) << "set down where it stands";
}

// A build that ends before the site is done (the order stopped, the site
// destroyed) puts the builder's footprint back where it stands.
struct SBuildBreakCase {
  const char* name;
  // True ends the work by killing the site, false by calling StopBuild on the worker.
  bool killSite;
};

TEST_F(BuildControllerTest, ABuildBrokenOffMidWorkSetsTheBuilderDownInItsFootprint) {
  const SBuildBreakCase cases[] = {{"order stopped", false}, {"site destroyed", true}};
  SHORT y = 10;
  for (const SBuildBreakCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases use rows 20 and 30, so the second worker and site stand clear of what the first
    // case left behind.
    y = static_cast<SHORT>(y + 10);
    SEntity* worker = Make(TT_WORKER, 20, y);
    SEntity* site = Unbuilt(23, y);
    // Kept as an exact count: the footprint must come back whole, not just with some of its cells.
    const LONG cells = BuildTestFootprintCells(worker);
    ASSERT_GT(cells, 0);
    ASSERT_TRUE(g_pCABuild->StartBuild(worker, site, kBuildTargetBuild, 0, 0));
    for (int frame = 0; frame < 200 && Part(worker)->m_ucActionState != eBuild; ++frame) Frames(1);
    ASSERT_EQ(Part(worker)->m_ucActionState, eBuild);
    Frames(1);
    ASSERT_EQ(BuildTestFootprintCells(worker), 0) << "lifted while it builds";
    // If the site were already built, the footprint would return by the normal end and the case
    // would prove nothing about breaking off.
    ASSERT_FALSE(g_pCAOnBuild->IsBuilt(site));
    if (c.killSite)
      g_pCADie->Kill(site, 0, 0, nullptr, 255);
    else
      g_pCABuild->StopBuild(worker);
    Frames(2);
    EXPECT_EQ(Part(worker)->GetState(), CThinker::IDLE);
    EXPECT_EQ(BuildTestFootprintCells(worker), cells) << "set down where it stands";
    // Once only: a second end changes nothing.
    g_pCABuild->StopBuild(worker);
    EXPECT_EQ(BuildTestFootprintCells(worker), cells);
  }
}

// After a build a builder without orders gathers nearby: of a tree and a
// gold mine it takes the gold, whichever it meets first.
TEST_F(BuildControllerTest, AnIdleBuilderGathersAfterTheBuildPreferringGold) {
  SEntityType& worker = w->World().Type(TT_WORKER);
  // The carry amount and work time are set for every kind, so that the worker rules out neither
  // wood nor gold and the choice rests on the preference.
  for (int k = 0; k < kHarvestKindCount; ++k) {
    worker.HarvestShell->CarryableAmount[k] = 10.0f;
    worker.HarvestShell->WorkTime[k] = 10.0f;
  }
  w->World().Type(TT_TREE).OnHarvestShell->fResourceAmount = 50.0f;
  w->World().Type(TT_TREE).OnHarvestShell->cResourceType = kResourceKindWood;
  w->World().Type(TT_GOLDMINE).OnHarvestShell->fResourceAmount = 50.0f;
  w->World().Type(TT_GOLDMINE).OnHarvestShell->cResourceType = kResourceKindGold;
  struct SCase {
    const char* name;
    SHORT tree;
    SHORT mine;
  };
  // Seen from the builder's starting column 20, the columns 17 and 28 are 3 and 8 away; swapping
  // them lets each resource be the nearer one once.
  const SCase cases[] = {{"the tree nearer", 17, 28}, {"the mine nearer", 28, 17}};
  SHORT y = 10;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    SEntity* builder = Make(TT_WORKER, 20, y);
    SEntity* site = Unbuilt(23, y);
    Make(TT_TREE, c.tree, static_cast<SHORT>(y + 3), 0);
    SEntity* mine = Make(TT_GOLDMINE, c.mine, static_cast<SHORT>(y + 3), 0);
    ASSERT_TRUE(g_pCABuild->StartBuild(builder, site, kBuildTargetBuild, 0, 0));
    int frames = 0;
    while (!g_pCAOnBuild->IsBuilt(site) && frames < 600) {
      Frames(1);
      ++frames;
    }
    ASSERT_TRUE(g_pCAOnBuild->IsBuilt(site));
    Frames(3);
    // The flag marks a harvest that the build part started itself. Together with the target it
    // shows that the mine was chosen without an order.
    EXPECT_NE(Part(builder)->m_ucFlag & kBuildSelfHarvestFlag, 0);
    EXPECT_EQ(g_pCAHarvest->GetTargetEntity(builder), mine);
    // The next case stands beyond the search of this one (15 world cells).
    y = static_cast<SHORT>(y + 40);
  }
}

// The full 1000 hit points over 100 seconds are 10 a second, and a frame of 33.33 ms gives 10 x
// 0.03333 = 0.33333.
TEST_F(BuildControllerTest, RepairingGainsATenthOfAPercentOfTheMaximumPerFrameOverTheRepairTime) {
  SEntity* building = Damaged(24, 20);
  SEntity* worker = Make(TT_WORKER, 21, 20);
  ASSERT_TRUE(g_pCABuild->StartBuild(worker, building, kBuildTargetRepair, 0, 0));
  int frames = 0;
  // The walk comes first. Measuring begins only once the worker is at work, or frames without any
  // gain would lower the average.
  while (!g_pCABuild->IsBuildingOrRepairing(worker) && frames < 300) {
    Frames(1);
    ++frames;
  }
  ASSERT_TRUE(g_pCABuild->IsBuildingOrRepairing(worker));
  const float before = building->fHp;
  Frames(3);
  EXPECT_NEAR((building->fHp - before) / 3.0f, 0.33333f, 0.0001f);
}

// Three frames cost 0.05 and leave 0.01 of the 0.06, too little for a fourth at 0.016667. Payment
// is taken frame by frame, and the frame that cannot be paid adds no hit points.
TEST_F(BuildControllerTest, AnOwnerWhoCannotPayStopsTheRepairAndKeepsWhatWasDone) {
  SEntity* building = Damaged(24, 20);
  w->World().Type(TT_BUILDING).OnBuildShell->resources.af[0] = 100.0f;
  // Each frame of repair costs 0.3333 / 1000 x 0.5 x 100 = 0.016667 gold:
  // enough for three frames.
  g_aPlayerRecords[1].afResources[0] = 0.06f;
  SEntity* worker = Make(TT_WORKER, 21, 20);
  ASSERT_TRUE(g_pCABuild->StartBuild(worker, building, kBuildTargetRepair, 0, 0));
  Posted();
  // The 300 frames cover the walk and run far past the three paid frames, so the single message
  // also shows that the worker gave up and did not ask again.
  Frames(300);
  EXPECT_NEAR(building->fHp, 500.0f + 3.0f * 0.33333f, 0.001f);
  EXPECT_NEAR(g_aPlayerRecords[1].afResources[0], 0.06f - 3.0f * 0.0166667f, 0.0001f);
  EXPECT_EQ(CountPosted(Posted(), kBuildMsgCannotPay, worker), 1);
  EXPECT_EQ(Part(worker)->GetState(), CThinker::IDLE);
}

TEST_F(BuildControllerTest, ABuilderThatCannotReachTheSiteGivesUpAfterThreeApproaches) {
  SEntity* worker = Make(TT_WORKER, 10, 10);
  // Without its move data the worker cannot get closer, so its approaches fail whatever the map
  // looks like.
  g_pCAMove->ReleaseEntityData(worker);
  SEntity* site = Unbuilt(40, 40);
  ASSERT_TRUE(g_pCABuild->StartBuild(worker, site, kBuildTargetBuild, 0, 0));
  Posted();
  Frames(60);
  // One message stands for all the failed approaches. The target is dropped as well, so the worker
  // does not set out again.
  EXPECT_EQ(CountPosted(Posted(), kOnBuildMsgBlocked, worker), 1);
  EXPECT_EQ(Part(worker)->GetState(), CThinker::IDLE);
  EXPECT_EQ(g_pCABuild->GetTargetEntity(worker), nullptr);
}

TEST_F(BuildControllerTest, ASecondBuilderAtAFullSiteGoesToAnotherNearby) {
  // The site must stay unfinished through the whole test: its 100 frames are about 3.3 seconds,
  // far below 30.
  w->World().Type(TT_TOWER).OnBuildShell->fBuildTime = 30.0f;
  SEntity* first = Make(TT_WORKER, 20, 20);
  SEntity* second = Make(TT_WORKER, 20, 23);
  SEntity* site = Unbuilt(23, 21);
  SEntity* other = Unbuilt(30, 21);
  ASSERT_TRUE(g_pCABuild->StartBuild(first, site, kBuildTargetBuild, 0, 0));
  Frames(40);
  // The first worker has to be signed on before the second gets the order, because that one place
  // is what makes the site full.
  ASSERT_EQ(g_pCAOnBuild->GetWorkerCount(site), 1);
  ASSERT_TRUE(g_pCABuild->StartBuild(second, site, kBuildTargetBuild, 0, 0));
  Frames(60);
  EXPECT_EQ(g_pCABuild->GetTargetEntity(second), other);
  EXPECT_EQ(g_pCABuild->GetTargetEntity(first), site);
}

TEST_F(BuildControllerTest, FindBuildSitePrefersAnEmptySiteAndReplacesOnlyWithTwoBuildersFewer) {
  // The wider space keeps a site from counting as full with the up to 3 workers of the cases, so
  // that only the rule of choice decides.
  w->World().Type(TT_TOWER).OnBuildShell->fOnBuildSpace = 8.0f;
  SEntity* builder = Make(TT_WORKER, 20, 20);
  SEntity* nearSite = Unbuilt(21, 20);
  SEntity* farSite = Unbuilt(23, 20);
  struct SCase {
    LONG nearWorkers;
    LONG farWorkers;
    bool farChosen;
  };
  // With 2 against 1 the far site is just one builder better and the near one stays; with 3
  // against 1 the gap is two and the choice changes. An empty site beats an occupied one even by a
  // single builder (1 against 0), and of two empty ones the nearer is taken (0 against 0).
  for (const SCase& c : {SCase{2, 1, false}, SCase{3, 1, true}, SCase{1, 0, true}, SCase{0, 0, false}}) {
    // The trace number joins both counts: 31 is 3 workers near and 1 far.
    SCOPED_TRACE(c.nearWorkers * 10 + c.farWorkers);
    // The counts are written straight into the parts. The test runs no frames, so no thinker
    // corrects them.
    g_pCAOnBuild->GetOnBuildPart(nearSite)->WorkerCount = c.nearWorkers;
    g_pCAOnBuild->GetOnBuildPart(farSite)->WorkerCount = c.farWorkers;
    EXPECT_EQ(FindBuildSite(builder, kAutoBuildRadius), c.farChosen ? farSite : nearSite);
  }
  g_pCAOnBuild->GetOnBuildPart(nearSite)->Progress = 100.0f;
  g_pCAOnBuild->GetOnBuildPart(farSite)->Progress = 100.0f;
  EXPECT_EQ(FindBuildSite(builder, kAutoBuildRadius), nullptr) << "built";
}

TEST_F(BuildControllerTest, AnIdleBuilderHelpsOnANearbySiteButABusyOneDoesNot) {
  SEntity* site = Unbuilt(24, 20);
  w->World().Type(TT_TOWER).OnBuildShell->fOnBuildSpace = 8.0f;
  // All three workers stand 2 columns and 2 rows from the site, so distance cannot explain why one
  // helps and the others do not.
  SEntity* idle = Make(TT_WORKER, 22, 18);
  SEntity* queued = Make(TT_WORKER, 22, 22);
  SEntity* ordered = Make(TT_WORKER, 26, 22);
  CTestCmd* waiting = new CTestCmd(eCmdPause);
  // This worker has a command under way and the next one carries the moving flag; each of the two
  // is enough by itself to keep the worker from taking a site.
  waiting->m_bUnderWay = true;
  g_pACommand->QueueCommand(queued, waiting, 0);
  ordered->dwFlags2 |= kAutoMovingUnderOrder;
  // The second thinker of a new worker runs from the start; nothing in this test switches it on.
  ASSERT_TRUE(g_pCABuild->IsSecondThinkerActive(idle));
  Frames(45);
  EXPECT_EQ(g_pCABuild->GetTargetEntity(idle), site);
  EXPECT_EQ(g_pCABuild->GetTargetEntity(queued), nullptr);
  EXPECT_EQ(g_pCABuild->GetTargetEntity(ordered), nullptr);
}

// The same waiting command that holds back automatic building does not hold back automatic repair,
// which works once SetAutoRepair has turned it on.
TEST_F(BuildControllerTest, ARepairerWithQueuedCommandsStillRepairs) {
  SEntity* building = Damaged(24, 20);
  SEntity* repairer = Make(TT_WORKER, 21, 20);
  CTestCmd* waiting = new CTestCmd(eCmdPause);
  waiting->m_bUnderWay = true;
  g_pACommand->QueueCommand(repairer, waiting, 0);
  g_pCABuild->SetAutoRepair(repairer, 1);
  Frames(45);
  EXPECT_EQ(g_pCABuild->GetTargetEntity(repairer), building);
  g_pCABuild->SetAutoRepair(repairer, 0);
  EXPECT_EQ(g_pCABuild->GetTargetEntity(repairer), nullptr) << "its own repair is dropped";
}

// The hand-made record of a worker's part: thinker (sleep 0, IDLE), the
// target's base record (58 zero bytes: no target), action frame 12, state
// 6, then the fields and the two thinker records.
std::vector<BYTE> BuildRecordFixture() {
  // The bytes add up to 141: 2 for the thinker, 58 for the target, 5 for action frame and state,
  // 68 for the fields, 4 for the two inner thinkers and 4 for the place. The tests below patch
  // values by offset, so a field added or moved here shifts those offsets too.
  std::vector<BYTE> bytes = {0, 0};
  bytes.resize(bytes.size() + kAttributeTargetRecordSize, 0);
  PutU32(bytes, 12);
  bytes.push_back(6);
  PutU32(bytes, 0x42C80000u);  // work time 100
  PutU32(bytes, 345);          // last work frame
  PutU32(bytes, 300);          // state frame
  bytes.push_back(0x21);       // shell byte
  bytes.push_back(1);          // counted at its building
  PutU32(bytes, 0x6);          // order word
  bytes.resize(bytes.size() + 8, 0);           // tunnel end: no map
  // The coordinates are 16-bit values, low byte first, so each small number is followed by a zero
  // byte.
  for (int v : {7, 9, 0}) {                    // its cell
    bytes.push_back(static_cast<BYTE>(v));
    bytes.push_back(0);
  }
  for (DWORD f : {0x41000000u, 0x41200000u, 0u}) PutU32(bytes, f);  // 8, 10, 0
  PutU32(bytes, 40);           // travel time
  PutU32(bytes, 77);           // entered frame
  bytes.resize(bytes.size() + 8, 0);  // no tunnel building
  bytes.resize(bytes.size() + 8, 0);  // no building
  bytes.push_back(0);                 // repair thinker: idle
  bytes.push_back(0);
  // This state differs from the repair thinker's, so a reader that swapped the two records would
  // be noticed.
  bytes.push_back(0);                 // build thinker: action
  bytes.push_back(1);
  PutU32(bytes, 0xFFFFFFFFu);         // no place among the thinkers: resting
  return bytes;
}

TEST_F(BuildControllerTest, TheRecordReadsFromItsBytesAndEveryCutIsRefused) {
  SEntity* worker = Make(TT_WORKER, 20, 20);
  const std::vector<BYTE> bytes = BuildRecordFixture();
  ASSERT_EQ(bytes.size(), 2 + kAttributeTargetRecordSize + 5 + kBuildPartFieldsSize + 4 + 4);
  CWorldStream in(0, bytes.data(), bytes.size());
  g_pCABuild->SerializeEntityData(worker, in);
  // Nothing may be left over: a reader that took too few bytes would make the next record in a
  // save start in the middle of this one.
  EXPECT_EQ(in.GetRemaining(), 0u);
  const CBuildPart* part = Part(worker);
  EXPECT_EQ(part->m_ucActionState, eBuildRepair);
  EXPECT_EQ(part->m_fWorkTime, 100.0f);
  EXPECT_EQ(part->m_dwLastWorkFrame, 345u);
  EXPECT_EQ(part->m_dwStateFrame, 300u);
  EXPECT_EQ(part->m_ucShellByte, 0x21);
  EXPECT_EQ(part->m_ucSaved, 1);
  EXPECT_EQ(part->GetBuildTarget()->m_dwOrder, 6u);
  EXPECT_EQ(part->m_TunnelEnd.sp.x, 7);
  EXPECT_EQ(part->m_TunnelEnd.sp.y, 9);
  EXPECT_EQ(part->m_TunnelEnd.fp.y, 10.0f);
  EXPECT_EQ(part->m_dwTravelTime, 40u);
  EXPECT_EQ(part->m_dwTunnelEntered, 77u);
  EXPECT_EQ(part->GetRepairThinker()->GetState(), CThinker::IDLE);
  EXPECT_EQ(part->GetBuildThinker()->GetState(), CThinker::ACTION);
  ExpectHarvestRecordBytes(g_pCABuild, worker, Make(TT_WORKER, 30, 30), bytes);
  // A thinker record with a state above 3 (the build thinker's, before
  // the part's place).
  std::vector<BYTE> badThinker = bytes;
  // The last 4 bytes are the place and the 2 before them the build thinker's sleep and state, so
  // size - 5 is the state: offset 136 of the 141 bytes.
  badThinker[badThinker.size() - 5] = 4;
  EXPECT_EQ(HarvestRecordReadCode(g_pCABuild, worker, badThinker.data(), badThinker.size()), XXX_E_BADFORMAT);
}

// The frames of a loaded record on which something happened may not lie
// after the save's frame, and the tunnel's travel time stays within the
// frame range: each at its limit and one past.
TEST_F(BuildControllerTest, FramesAndTheTravelTimeOfALoadedRecordAreInRange) {
  SEntity* worker = Make(TT_WORKER, 20, 20);
  const std::vector<BYTE> fixture = BuildRecordFixture();
  const DWORD now = XxxGetGameServerFrame();
  // The case offsets count from the end of the thinker bytes and the target record, so base is 60.
  // The last work frame lies at base + 9, behind 4 bytes of action frame, 1 of state and 4 of work
  // time; the travel time lies at base + 49 and the tunnel's entered frame 4 bytes further.
  const std::size_t base = 2 + kAttributeTargetRecordSize;
  const struct {
    const char* name;
    std::size_t at;
    DWORD value;
    DWORD code;
  } cases[] = {
      {"action-state frame at the save's frame", base, now, 0},
      {"action-state frame one after it", base, now + 1, XXX_E_BADFORMAT},
      {"last work frame at the save's frame", base + 9, now, 0},
      {"last work frame one after it", base + 9, now + 1, XXX_E_BADFORMAT},
      {"state frame at the save's frame", base + 13, now, 0},
      {"state frame one after it", base + 13, now + 1, XXX_E_BADFORMAT},
      {"travel time at the limit", base + 49, kSavedFrameSpanLimit, 0},
      {"travel time one past", base + 49, kSavedFrameSpanLimit + 1, XXX_E_BADFORMAT},
      {"tunnel entered at the save's frame", base + 53, now, 0},
      {"tunnel entered one after it", base + 53, now + 1, XXX_E_BADFORMAT},
  };
  std::vector<DWORD> remap(kLoadRemapSize, 0);
  DWORD* const before = g_pLoadRemap;
  // The global points at the local table for the loop and gets its old value back at the end. Left
  // as it is here, it would point at freed memory once the test returns.
  g_pLoadRemap = remap.data();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> bytes = fixture;
    // The fixture's own frames (12, 345, 300, 77) may lie after this
    // world's frame: frame 0 for each, then the case's value.
    for (const std::size_t frame : {base, base + 9, base + 13, base + 53})
      for (int i = 0; i < 4; ++i) bytes[frame + i] = 0;
    // The value goes in low byte first: 300 would become the bytes 2C 01 00 00.
    for (int i = 0; i < 4; ++i) bytes[c.at + i] = static_cast<BYTE>(c.value >> (8 * i));
    CWorldStream in(3, bytes.data(), bytes.size());
    // This stays 0 when the record is accepted, which is what the cases at the limit expect; a
    // refusal replaces it with the code of the exception.
    DWORD code = 0;
    try {
      g_pCABuild->SerializeEntityData(worker, in);
    } catch (CXxxException& e) {
      code = e.GetCode();
    }
    EXPECT_EQ(code, c.code);
  }
  g_pLoadRemap = before;
}

TEST_F(BuildControllerTest, ASiteRecordWithItsWaitersIsRefusedWhenCut) {
  SEntity* site = Unbuilt(20, 20);
  OnBuildPart* part = g_pCAOnBuild->GetOnBuildPart(site);
  // Two waiters and a partner give the record list entries and a reference to be cut through, not
  // just plain numbers.
  part->Waiters.AddEntity(Make(TT_SOLDIER, 22, 20));
  part->Waiters.AddEntity(Make(TT_SOLDIER, 24, 20));
  part->Partner = Unbuilt(30, 20)->Id;
  CWorldStream out(1);
  g_pCAOnBuild->SerializeEntityData(site, out);
  const std::vector<BYTE> bytes = out.GetBuffer();
  SEntity* other = Unbuilt(40, 20);
  // Every length from 0 to one byte short of the whole has to fail as a failed read, and the same
  // entity takes all of these broken records in turn.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut)
    EXPECT_EQ(HarvestRecordReadCode(g_pCAOnBuild, other, bytes.data(), cut), XXX_E_STREAMREAD) << cut;
  EXPECT_EQ(HarvestRecordReadCode(g_pCAOnBuild, other, bytes.data(), bytes.size()), 0u);
  // Two and not more: the cut records read before must not leave waiters behind that add to those
  // of the whole one.
  EXPECT_EQ(g_pCAOnBuild->GetOnBuildPart(other)->Waiters.GetCount(), 2);
}

}  // namespace
