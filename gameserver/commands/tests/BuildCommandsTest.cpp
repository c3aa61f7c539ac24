// The build, wall, production, cancel and wait commands: placing and
// chaining sites, choosing workers, sending them, ending, producing and
// cancelling.
#include <gtest/gtest.h>

#include <limits>

#include "gamedata/entities/ConstructionShells.h"
#include "gameserver/commands/CmdBuild.h"
#include "gameserver/commands/CmdHarvest.h"
#include "gameserver/commands/WallSegments.h"
#include "gameserver/commands/tests/CommandFamilyFakes.h"
#include "gameserver/players/PlayerRecords.h"

namespace {

// Members are initialised in the order they are declared, so the test world has to stand first:
// the two references bind to its members, and the container is fetched through one of them.
// GoogleTest builds a new fixture for each test, so the records kept by the fakes start afresh
// every time.
class BuildCommands : public ::testing::Test {
 protected:
  CFamilyTestWorld x;
  CCommandTestWorld& t = x.t;
  CFamilyFakeServices& f = x.f;
  CommandContainer* c = t.Container();

  // Sites share the second coordinate, 40, so tests that need several must pass different first
  // ones.
  SEntity* Site(SHORT at) { return t.Spawn(TT_BUILDING, at, 40); }
};

// The idle worker stands first in the ids but is not in the builders, so the command has to drop
// the first entry and keep the second.
TEST_F(BuildCommands, ChainedOrdersPlaceAndLinkSitesAndAnUnchainedOneForgets) {
  SEntity* worker = t.Spawn(TT_WORKER, 10, 10);
  SEntity* idle = t.Spawn(TT_WORKER, 11, 10);
  f.builders = {worker};
  SEntity* s1 = Site(20);
  SEntity* s2 = Site(24);
  SEntity* s3 = Site(28);
  f.sitePool = {s1, s2, s3};
  const CEntityRefArray ids = CCommandTestWorld::Ids({idle, worker});
  // The links pile up over the rounds, so the last row repeats the pair made by the second. The
  // remembered site stays s1 after the second chained order, and the order without the flag adds
  // no link and leaves nothing remembered.
  struct SCase {
    DWORD flags;
    SEntity* site;
    std::vector<std::pair<SEntity*, SEntity*>> links;
    SEntity* remembered;
  } cases[] = {
      {kCmdFlagBuildChain, s1, {}, s1}, {kCmdFlagBuildChain, s2, {{s2, s1}}, s1}, {0, s3, {{s2, s1}}, nullptr}};
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.site->Id.uqId);
    c->IssueBuild(ids, 1, 0, k.flags, t.At(60, 60), TT_BUILDING, 0);
    // The command is fetched before the frame that runs it. The checks below read it afterwards,
    // so it must outlive that frame while its worker builds.
    CmdBuild* build = static_cast<CmdBuild*>(x.Living(eCmdBuild).back());
    t.Frame();
    EXPECT_EQ(f.createdSites.back(), k.site);
    EXPECT_EQ(build->m_Target.GetEntity(), k.site);
    EXPECT_TRUE(build->m_eidPlacedSite.SameEntity(k.site->Id));
    EXPECT_EQ(build->m_ucPlaceFlags, kBuildPlacedNewSite);
    // The worker that cannot build this type is not sent.
    ASSERT_EQ(build->m_Entities.GetCount(), 1);
    EXPECT_EQ(build->m_Entities[0].dwUnique, worker->Id.uqId);
    EXPECT_EQ(f.links, k.links);
    EXPECT_EQ(f.GetLastPlacedSite().Resolve(), k.remembered);
    ASSERT_FALSE(f.given.empty());
    EXPECT_EQ(f.given.back().worker, worker);
    EXPECT_EQ(f.given.back().site, k.site);
    EXPECT_EQ(f.given.back().mode, 0);
    // A newly placed site is given with 2 here. WorkersJoinAnUnfinishedSite shows the other value:
    // 0 when the order carries kCmdFlagAttackMove.
    EXPECT_EQ(f.given.back().arg, 2);
  }
  // Each new site is registered once, in the order of the commands, whether it is chained or not.
  EXPECT_EQ(f.registered, (std::vector<SEntity*>{s1, s2, s3}));
}

// The rates are chosen so that the middle worker is the one too many: a worker that does not fit
// is passed over and the search goes on to the next, instead of ending there.
TEST_F(BuildCommands, WorkersAreChosenWithinTheWorkBudget) {
  SEntity* a = t.Spawn(TT_WORKER, 10, 10);
  SEntity* b = t.Spawn(TT_WORKER, 11, 10);
  SEntity* d = t.Spawn(TT_WORKER, 12, 10);
  SEntity* site = Site(20);
  f.builders = {a, b, d};
  f.rates = {{a, 4.0f}, {b, 8.0f}, {d, 6.0f}};
  f.budget = 10.0f;
  f.sitePool = {site};
  // Both rounds order variant 77. It reaches the site when the fake reports variants, and
  // otherwise the site keeps 0.
  struct SCase {
    bool variants;
    DWORD expectedVariant;
  } cases[] = {{true, 77}, {false, 0}};
  for (const SCase& k : cases) {
    f.variants = k.variants;
    f.sitePool = {site};
    c->IssueBuild(CCommandTestWorld::Ids({a, b, d}), 1, 0, 0, t.At(60, 60), TT_BUILDING, 77);
    CmdBuild* build = static_cast<CmdBuild*>(x.Living(eCmdBuild).back());
    t.Frame();
    // 4 fits, 8 is above the 6 left, 6 fits exactly.
    ASSERT_EQ(build->m_Entities.GetCount(), 2);
    EXPECT_EQ(build->m_Entities[0].dwUnique, a->Id.uqId);
    EXPECT_EQ(build->m_Entities[1].dwUnique, d->Id.uqId);
    EXPECT_EQ(f.siteVariant[site], static_cast<LONG>(k.expectedVariant));
    // Ends the build of the two chosen workers, so that the next round starts with free workers
    // and the count of living commands can be 0 at the end.
    g_pACommand->ClearCommands(a);
    g_pACommand->ClearCommands(d);
  }
  // A type that cannot be placed there: nothing is made.
  f.canPlace = false;
  // The pool still offers a site, so the refusal can come just from canPlace. The count of 2 below
  // is what the two rounds above created.
  f.sitePool = {site};
  c->IssueBuild(CCommandTestWorld::Ids({a}), 1, 0, 0, t.At(60, 60), TT_BUILDING, 0);
  t.Frame();
  EXPECT_EQ(f.createdSites.size(), 2u);
  EXPECT_EQ(t.Living(), 0u);
}

TEST_F(BuildCommands, ADyingBuildCommandRemovesAnAbandonedSite) {
  SEntity* worker = t.Spawn(TT_WORKER, 10, 10);
  SEntity* site = Site(20);
  const CEntityRefArray ids = CCommandTestWorld::Ids({worker});
  const Complexid on = CCommandTestWorld::On(site);
  // The end of the build is told whenever the site is alive, but the kill needs all three
  // conditions at once: alive, not started and no worker left. Each later row breaks one of them.
  struct SCase {
    const char* name;
    bool started;
    int workers;
    DWORD deadTime;
    int told;
    size_t kills;
  } cases[] = {{"unstarted and alone", false, 0, 0, 1, 1},
               {"started", true, 0, 0, 1, 0},
               {"a worker left", false, 1, 0, 1, 0},
               {"dying already: no live site", false, 0, 5, 0, 0}};
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.name);
    f.kills.clear();
    f.buildEnded.clear();
    f.started.clear();
    if (k.started) f.started.insert(site);
    f.siteWorkers[site] = k.workers;
    site->DeadTime = k.deadTime;
    // The command is destroyed as soon as it is made and never queued, so whatever the fakes
    // record comes from its constructor and destructor, without a frame.
    delete new CmdBuild(t.Control(), &ids, 1, 0, &on, 0, 0, TT_BUILDING, 0);
    // Indexing reads 0 for a site that was never told, which suits the last row, but it also
    // inserts an entry. The clear before the end-of-game check is needed for that reason.
    EXPECT_EQ(f.buildEnded[site], k.told);
    ASSERT_EQ(f.kills.size(), k.kills);
    if (k.kills != 0) {
      EXPECT_EQ(f.kills[0].entity, site);
      EXPECT_EQ(f.kills[0].kind, kDeathKindUnfinished);
    }
  }
  site->DeadTime = 0;
  // At the end of the game the commands go without touching their sites.
  new CmdBuild(t.Control(), &ids, 1, 0, &on, 0, 0, TT_BUILDING, 0);
  // The state is put back to that of the first row, a live, unstarted site without workers, where
  // a dying command would kill. Nothing recorded after EndGame therefore shows that the end of the
  // game makes the difference.
  f.kills.clear();
  f.buildEnded.clear();
  f.started.clear();
  f.siteWorkers[site] = 0;
  t.w.EndGame();
  EXPECT_TRUE(f.kills.empty());
  EXPECT_TRUE(f.buildEnded.empty());
}

// The building is not listed as unfinished, so the order goes to SetFinishedTarget and must not
// create a site.
TEST_F(BuildCommands, WorkersSentToAFinishedBuilding) {
  SEntity* worker = t.Spawn(TT_WORKER, 10, 10);
  SEntity* hall = Site(20);
  f.builders = {worker};
  f.occupants[hall] = {};
  f.mayEnter = {worker};
  f.attacking = {worker};
  const Complexid on = CCommandTestWorld::On(hall);
  // The mode is 1 for a player's order and 2 for the server's. The real SetFinishedTarget turns 2
  // into automatic repair and 1 into a plain repair. A refusal sends the worker inside just when
  // the order has the garrison flag.
  struct SCase {
    const char* name;
    DWORD flags;
    bool answer;
    BYTE mode;
    size_t garrisons;
  } cases[] = {{"a player's order", 0, true, 1, 0},
               {"the server's order", kCmdFlagGSCommand, true, 2, 0},
               {"refused without bit 10", 0, false, 1, 0},
               {"refused with bit 10: the worker goes in", kCmdFlagGarrison, false, 1, 1}};
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.name);
    f.finishedAnswer = k.answer;
    f.finishedTargets.clear();
    c->IssueBuild(CCommandTestWorld::Ids({worker}), 1, 0, k.flags, on, TT_BUILDING, 0);
    t.Frame();
    ASSERT_EQ(f.finishedTargets.size(), 1u);
    EXPECT_EQ(f.finishedTargets[0].site, hall);
    EXPECT_EQ(f.finishedTargets[0].mode, k.mode);
    EXPECT_TRUE(f.createdSites.empty());
    const std::vector<CmdBase*> garrisons = x.Living(eCmdGarrison);
    ASSERT_EQ(garrisons.size(), k.garrisons);
    if (k.garrisons != 0) {
      EXPECT_EQ(garrisons[0]->m_Target.GetEntity(), hall);
      EXPECT_EQ(garrisons[0]->m_Entities[0].dwUnique, worker->Id.uqId);
      // The worker was attacking at the start of the test; going in has to end that attack.
      EXPECT_EQ(f.attacking.count(worker), 0u);
      delete garrisons[0];
    }
    g_pACommand->ClearCommands(worker);
  }
}

TEST_F(BuildCommands, WorkersJoinAnUnfinishedSite) {
  SEntity* worker = t.Spawn(TT_WORKER, 10, 10);
  SEntity* helper = t.Spawn(TT_WORKER, 11, 10);
  SEntity* site = Site(20);
  f.builders = {worker, helper};
  f.unfinished = {site};
  // The helper differs from the worker in that its build target is already the site, which is what
  // keeps its order from becoming a command.
  f.buildTarget = {{helper, site}};
  const Complexid on = CCommandTestWorld::On(site);
  const CEntityRefArray alone = CCommandTestWorld::Ids({worker});
  c->IssueBuild(CCommandTestWorld::Ids({worker}), 1, 0, kCmdFlagAttackMove, on, TT_BUILDING, 0);
  // The helper already builds the site: it restarts and takes no order.
  c->IssueBuild(CCommandTestWorld::Ids({helper}), 1, 0, 0, on, TT_BUILDING, 0);
  // Two orders were issued but one command lives: the worker's.
  EXPECT_EQ(x.Living(eCmdBuild).size(), 1u);
  t.Frame();
  ASSERT_EQ(f.given.size(), 1u);
  EXPECT_EQ(f.given[0].worker, worker);
  EXPECT_EQ(f.given[0].mode, 0);
  EXPECT_EQ(f.given[0].arg, 0);
  // Nobody is resumed so far, since the worker had no build target when its command ran and the
  // helper's order made no command.
  EXPECT_TRUE(f.resumed.empty());
  // A worker whose build target is the site resumes before it is given it.
  g_pACommand->ClearCommands(worker);
  // From here on the worker is in the helper's position, but its command is queued directly
  // instead of through IssueBuild, so it does run and has to resume the worker.
  f.buildTarget[worker] = site;
  t.Container()->Queue(new CmdBuild(t.Control(), &alone, 1, 0, &on, 0, 0, TT_BUILDING, 0));
  t.Frame();
  EXPECT_EQ(f.resumed[worker], 1);
  ASSERT_EQ(f.given.size(), 2u);
  EXPECT_EQ(f.given[1].arg, 2);
  // Parameter 3 only works on the site.
  g_pACommand->ClearCommands(worker);
  t.Container()->Queue(new CmdBuild(t.Control(), &alone, 1, 0, &on, kBuildParamJoinSite, 0, 0, 0));
  t.Frame();
  ASSERT_EQ(f.joined.size(), 1u);
  EXPECT_EQ(f.joined[0], std::make_pair(worker, site));
  // The count has not moved since the last step: joining goes through its own service and does not
  // also give the site.
  EXPECT_EQ(f.given.size(), 2u);
  EXPECT_TRUE(f.createdSites.empty());
}

TEST_F(BuildCommands, BuildersThatCannotJoinASiteAreReported) {
  SEntity* worker = t.Spawn(TT_WORKER, 10, 10);
  SEntity* site = Site(20);
  f.builders = {worker};
  f.unfinished = {site};
  // This changes the type shared by all workers of the test world. It is put back right after the
  // frame, ahead of the first ASSERT, because a failed ASSERT leaves the test at once and would
  // skip the restoring line.
  t.w.World().Type(TT_WORKER).etiIndex.dwUniqueId = kBuildNoJoinTypeUniqueId;
  c->IssueBuild(CCommandTestWorld::Ids({worker}), 1, 0, 0, CCommandTestWorld::On(site), TT_BUILDING, 0);
  t.Frame();
  t.w.World().Type(TT_WORKER).etiIndex.dwUniqueId = TestTypeUniqueId(TT_WORKER);
  const auto posted = x.posted.Take();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].kind, kMsgSiteNotJoinable);
  EXPECT_TRUE(posted[0].first.SameEntity(worker->Id));
  EXPECT_TRUE(posted[0].second.SameEntity(site->Id));
  // The message carries the player number that was passed to IssueBuild.
  EXPECT_EQ(posted[0].value1, 1);
  EXPECT_TRUE(f.given.empty());
  EXPECT_EQ(t.Living(), 0u);
}

TEST_F(BuildCommands, AWallIsPaidPieceByPiece) {
  SEntity* worker = t.Spawn(TT_WORKER, 10, 10);
  SEntity* wall = Site(20);
  SEntityType& type = t.w.World().Type(TT_BUILDING);
  type.OnBuildShell->resources.af[0] = 10.0f;
  type.OnBuildShell->resources.af[2] = 1.5f;
  // The fake fixes the count at 4, whatever length is ordered below. The wall thus costs 4 * 10 =
  // 40 of resource 0 and 4 * 1.5 = 6 of resource 2.
  f.wallPieces = 4;
  f.wallEntity = wall;
  MapPos start;
  t.At(30, 30).GetMapPos(&start);
  // In the first row there is plenty of gold and the stone is short by 0.1. Neither amount may
  // change, so all resources must be checked before the first is taken. The second row ends at
  // exactly 0, which shows that an equal amount is enough.
  struct SCase {
    const char* name;
    float gold;
    float stone;
    bool built;
    float goldAfter;
    float stoneAfter;
  } cases[] = {{"short of one resource", 100.0f, 5.9f, false, 100.0f, 5.9f},
               {"exactly enough", 40.0f, 6.0f, true, 0.0f, 0.0f}};
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.name);
    f.registered.clear();
    g_aPlayerRecords[1].afResources[0] = k.gold;
    g_aPlayerRecords[1].afResources[2] = k.stone;
    c->IssueBuildWall(CCommandTestWorld::Ids({worker}), 1, 0, 0, start, TT_BUILDING, 3.0f, 45.0f, 0.0f);
    CmdBase* build = x.Living(eCmdBuildWall2).back();
    t.Frame();
    EXPECT_FLOAT_EQ(g_aPlayerRecords[1].afResources[0], k.goldAfter);
    EXPECT_FLOAT_EQ(g_aPlayerRecords[1].afResources[2], k.stoneAfter);
    EXPECT_EQ(f.registered.size(), k.built ? 1u : 0u);
    // The command's target is looked at just when the wall was built; for a refused order the
    // pointer may no longer be valid.
    if (k.built) {
      EXPECT_EQ(build->m_Target.GetEntity(), wall);
    }
  }
}

TEST_F(BuildCommands, AWallCostsItsTypesCostForEveryFourUnitsBegun) {
  SEntity* worker = t.Spawn(TT_WORKER, 10, 10);
  SEntity* wall = Site(20);
  SEntityType& type = t.w.World().Type(TT_BUILDING);
  type.OnBuildShell->resources.af[0] = 10.0f;
  type.OnBuildShell->resources.af[2] = 1.5f;
  f.wallEntity = wall;
  MapPos start;
  t.At(30, 30).GetMapPos(&start);
  // A length of 10 gives 10 * 0.25 = 2.5, so 3 segments, and leaves 100 - 30 = 70 and 100 - 4.5 =
  // 95.5. At 4 the product is exactly 1, while 4.01 begins a second segment. Zero and negative
  // lengths are posts and still cost one segment.
  const struct {
    float length;
    int segments;
  } cases[] = {{10.0f, 3}, {4.0f, 1}, {4.01f, 2}, {0.0f, 1}, {-2.0f, 1}, {0.5f, 1}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.length);
    EXPECT_EQ(WallSegmentCount(k.length), k.segments);
    // Both resources are refilled in each round, so every check measures the cost of one wall and
    // not a running total.
    g_aPlayerRecords[1].afResources[0] = 100.0f;
    g_aPlayerRecords[1].afResources[2] = 100.0f;
    c->IssueBuildWall(CCommandTestWorld::Ids({worker}), 1, 0, 0, start, TT_BUILDING, k.length, 90.0f, 0.0f);
    t.Frame();
    EXPECT_FLOAT_EQ(g_aPlayerRecords[1].afResources[0], 100.0f - 10.0f * static_cast<float>(k.segments));
    EXPECT_FLOAT_EQ(g_aPlayerRecords[1].afResources[2], 100.0f - 1.5f * static_cast<float>(k.segments));
  }
}

// Infinity and 1.0e30 fail the comparison with the limit before any conversion to int.
// Not-a-number fails the earlier test for a length above 0, since every ordered comparison with it
// is false, and so counts as a post.
TEST(WallSegments, ALengthNoConversionCanHoldIsCappedAndNotANumberIsAPost) {
  EXPECT_EQ(WallSegmentCount(1.0e30f), 1 << 30);
  EXPECT_EQ(WallSegmentCount(std::numeric_limits<float>::infinity()), 1 << 30);
  EXPECT_EQ(WallSegmentCount(std::numeric_limits<float>::quiet_NaN()), 1);
  // The last count below the cap is exact.
  EXPECT_EQ(WallSegmentCount(4.0f * 1048576.0f), 1048576);
}

TEST_F(BuildCommands, ProductionStartsOrQueuesAndAFailedAIOrderIsReported) {
  SEntity* barracks = t.Spawn(TT_BUILDING, 20, 20);
  SEntity* busy = t.Spawn(TT_BUILDING, 24, 20);
  f.producers = {barracks, busy};
  // One producer is idle and the other already at work, so each order has to start production at
  // the first and queue it at the second.
  f.producing = {busy};
  const DWORD soldier = TestTypeUniqueId(TT_SOLDIER);
  struct SCase {
    const char* name;
    DWORD uid;
    DWORD flags;
    bool starts;
    size_t posted;
  } cases[] = {{"a player's order that starts", 0, 0, true, 0},
               {"a player's order that cannot start", 0, 0, false, 0},
               {"an AI order that cannot start", 7, kCmdFlagAICommand, false, 1},
               {"an AI order that starts", 8, kCmdFlagAICommand, true, 0}};
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.name);
    f.startAnswer = k.starts;
    f.productionStarts.clear();
    f.productionQueued.clear();
    const CEntityRefArray both = CCommandTestWorld::Ids({barracks, busy});
    // The command is built by hand because the test sets its uid, which a failure message must
    // carry back in value2.
    c->Queue(new CmdProduce(t.Control(), &both, 1, k.uid, nullptr, 0, k.flags, soldier));
    t.Frame();
    EXPECT_EQ(f.productionStarts[barracks], 1);
    EXPECT_EQ(f.productionQueued[busy], 1);
    EXPECT_EQ(f.productionStarts[busy], 0);
    EXPECT_EQ(t.Living(), 0u);
    const auto posted = x.posted.Take();
    // A failed start is reported just for the AI's order; the player's order in the second row
    // fails without a message.
    ASSERT_EQ(posted.size(), k.posted);
    if (k.posted != 0) {
      EXPECT_EQ(posted[0].kind, kMsgProduceFailed);
      EXPECT_TRUE(posted[0].first.SameEntity(barracks->Id));
      EXPECT_EQ(posted[0].value1, 1);
      EXPECT_EQ(posted[0].value2, static_cast<LONG>(k.uid));
    }
  }
}

TEST_F(BuildCommands, CancelProductionReachesALockedProducer) {
  SEntity* barracks = t.Spawn(TT_BUILDING, 20, 20);
  const CEntityRefArray ids = CCommandTestWorld::Ids({barracks});
  // A lock stops the cancel when the producer is idle but not when it is producing. A building
  // under construction is refused even though it is listed as producing. Index 255 is the one
  // CancelProduction takes as every item.
  struct SCase {
    const char* name;
    bool producing;
    bool locked;
    bool unfinished;
    BYTE index;
    size_t cancels;
  } cases[] = {{"everything, locked and producing", true, true, false, 255, 1},
               {"one entry", true, false, false, 2, 1},
               {"idle and unlocked", false, false, false, 255, 1},
               {"idle and locked", false, true, false, 255, 0},
               {"under construction", true, false, true, 255, 0}};
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.name);
    f.cancels.clear();
    f.producing.clear();
    f.unfinished.clear();
    if (k.producing) f.producing.insert(barracks);
    if (k.unfinished) f.unfinished.insert(barracks);
    if (k.locked) g_pACommand->LockCommands(barracks);
    c->IssueCancelProduction(ids, 1, 0, 0, k.index);
    t.Frame();
    // Unlocked before the ASSERT below, so that a lock never carries over into the next row.
    if (k.locked) g_pACommand->UnlockCommands(barracks);
    ASSERT_EQ(f.cancels.size(), k.cancels);
    if (k.cancels != 0) {
      // The index reaches the service unchanged, 255 included.
      EXPECT_EQ(f.cancels[0], std::make_pair(barracks, k.index));
    }
    EXPECT_EQ(t.Living(), 0u);
  }
}

TEST_F(BuildCommands, WorkersWaitAtASiteThatIsNotDone) {
  SEntity* worker = t.Spawn(TT_WORKER, 10, 10);
  SEntity* site = Site(20);
  // Even a worker under construction may wait.
  f.unfinished = {worker};
  const Complexid on = CCommandTestWorld::On(site);
  c->IssueWaitForBuildingSite(CCommandTestWorld::Ids({worker}), 1, 0, 0, on);
  t.Frame();
  ASSERT_EQ(f.waiting.size(), 1u);
  EXPECT_EQ(f.waiting[0], std::make_pair(site, worker));
  // The wait command stays in the worker's queue after its frame, because the site is not done.
  EXPECT_EQ(t.Queue(worker).size(), 1u);
  g_pACommand->ClearCommands(worker);
  f.doneSites = {site};
  c->IssueWaitForBuildingSite(CCommandTestWorld::Ids({worker}), 1, 0, 0, on);
  t.Frame();
  // Still the single entry from the first order: at a finished site the worker is not added as a
  // waiter, and the command leaves the queue in the same frame.
  EXPECT_EQ(f.waiting.size(), 1u);
  EXPECT_TRUE(t.Queue(worker).empty());
}

}  // namespace
