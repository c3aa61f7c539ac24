// The building work on sites: progress by the workers' combined rates,
// stages and completion, seen masks, refunds, making room on a new site and
// the fix-ups of a site made again from a save.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/thinkers/MessageControl.h"
#include "gamedata/actions/ActionDefinition.h"
#include "gameserver/players/PlayerRecords.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/pathfinder/PathFinder.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerComponent.h"
#include "world/attributes/building/BuildController.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/attributes/movement/SquareBase.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/attributes/building/tests/BuildTestSupport.h"
#include "world/attributes/control/ActionChain.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/tests/ShapeTableFixture.h"

namespace {

// Towers of 3 seconds hold 8 builder places.
struct OnBuildWorkTest : BuildTestFixture {
  // The base must run first, as it creates the world whose tower type is changed here. Eight
  // places leave room for the seven workers of the largest case.
  void SetUp() override {
    BuildTestFixture::SetUp();
    w->World().Type(TT_TOWER).OnBuildShell->fOnBuildSpace = 8.0f;
  }
  // Null for an entity whose type has no site shell, so the tests call it on towers only.
  OnBuildPart* Part(const SEntity* e) { return g_pCAOnBuild->GetOnBuildPart(e); }
  // Keeps the order of posting, so a skipped, repeated or swapped stage shows up in the
  // comparison.
  static std::vector<LONG> Stages(const std::vector<SBuildPosted>& posted) {
    std::vector<LONG> stages;
    for (const SBuildPosted& p : posted)
      if (p.kind == kOnBuildMsgStage) stages.push_back(p.value2);
    return stages;
  }
  // Each worker adds one frame of work until the site is built (as the
  // build parts do); answers whether the site completed.
  bool Frame(SEntity* site, const std::vector<SEntity*>& workers) {
    // Workers after the one that completes the site add nothing, as the built state is asked again
    // before each. AddProgress stands left of the "or", so it runs even when done is already true.
    bool done = false;
    for (SEntity* worker : workers)
      if (!g_pCAOnBuild->IsBuilt(site)) done = g_pCAOnBuild->AddProgress(worker, site, kOnBuildFrameMs) || done;
    return done;
  }
};

TEST_F(OnBuildWorkTest, WorkersBuildTogetherUpToTwiceAsFastAsOne) {
  // One worker does 30 of 90 frames, 33.333 %. The others are multiples of it: two give 1.5 *
  // 33.333 = 50, three 1.75 * 33.333 = 58.333, and from five on it stays at 66.667.
  struct SCase {
    int workers;
    float after30;  // progress after 30 frames of every worker
  };
  // One worker builds 100 % in 90 frames; two 1.5, three 1.75, four 1.9,
  // five and more 2 times as fast.
  for (const SCase& c : {SCase{1, 33.333f}, SCase{2, 50.0f}, SCase{3, 58.333f}, SCase{4, 63.333f},
                         SCase{5, 66.667f}, SCase{7, 66.667f}}) {
    SCOPED_TRACE(c.workers);
    SEntity* site = Unbuilt(20, 20);
    std::vector<SEntity*> workers;
    for (int i = 0; i < c.workers; ++i) {
      workers.push_back(Make(TT_WORKER, static_cast<SHORT>(10 + 2 * i), 10));
      g_pCAOnBuild->AddWorker(site, workers.back());
    }
    // The sum itself is not capped: seven workers give 7.0, though they build only twice as fast
    // as one. The slowing down is applied when progress is added.
    EXPECT_EQ(g_pCAOnBuild->GetBuildRateSum(site), static_cast<float>(c.workers));
    for (int frame = 0; frame < 30; ++frame) ASSERT_FALSE(Frame(site, workers));
    EXPECT_NEAR(g_pCAOnBuild->GetProgress(site), c.after30, 0.002f);
    // The hit points grow in step, from nothing to the maximum.
    EXPECT_NEAR(site->fHp, site->fMaxHp * c.after30 * 0.01f, 0.05f);
    // The call that completes the site ends the loop without being counted, hence frames + 1
    // below. One worker should need 30 * 100 / 33.333 = 90 frames, five 45. The limit of 200 ends
    // the loop if the site never completes.
    int frames = 30;
    while (!Frame(site, workers) && frames < 200) ++frames;
    // Within a frame of the time (the sum of the frames' work may fall a
    // hair short of 100).
    EXPECT_NEAR(static_cast<float>(frames + 1), 30.0f * 100.0f / c.after30, 1.01f);
    EXPECT_TRUE(g_pCAOnBuild->IsBuilt(site));
  }
}

TEST_F(OnBuildWorkTest, ASiteStartingAtHalfBuildsTheRestInTheWholeBuildTime) {
  // Set before any work is done: the site is made with progress 0, and its first work lifts it to
  // the starting percentage.
  w->World().Type(TT_TOWER).OnBuildShell->fStartPercentage = 50.0f;
  SEntity* site = Unbuilt(20, 20);
  SEntity* worker = Make(TT_WORKER, 10, 10);
  g_pCAOnBuild->AddWorker(site, worker);
  ASSERT_FALSE(Frame(site, {worker}));
  // The remaining 50 % are spread over all 90 frames, so a frame adds 50 / 90 = 0.556 and the
  // first one ends at 50.556.
  EXPECT_NEAR(g_pCAOnBuild->GetProgress(site), 50.0f + 50.0f / 90.0f, 0.001f);
  // Starts at 1 because one frame of work was already done above.
  int frames = 1;
  while (!Frame(site, {worker}) && frames < 200) ++frames;
  EXPECT_NEAR(static_cast<float>(frames + 1), 90.0f, 1.01f);
  // Stages from the first work: 2 (half built), 3, 4.
  EXPECT_EQ(Stages(Posted()), (std::vector<LONG>{2, 3, 4}));
}

TEST_F(OnBuildWorkTest, TheFirstWorkStartsTheSiteAndTheLastCompletesItWithItsBonus) {
  SEntity* site = Unbuilt(20, 20);
  SEntity* worker = Make(TT_WORKER, 10, 10);
  g_pCAOnBuild->AddWorker(site, worker);
  // The bonus is a sum per owner and kind, so the test compares the change and not the total.
  const float before = g_pCAOnBuild->GetOwnerBonus(1, kOnBuildBonusKind);
  int frames = 0;
  while (!Frame(site, {worker}) && frames < 200) ++frames;
  // Posted empties the listener's queue, so all checks on messages share this one result.
  const std::vector<SBuildPosted> posted = Posted();
  // Guards front() and back() and makes sure they are two different messages.
  ASSERT_GE(posted.size(), 2u);
  EXPECT_EQ(posted.front().kind, kOnBuildMsgStarted);
  EXPECT_TRUE(posted.front().first.SameEntity(site->Id));
  EXPECT_TRUE(posted.front().second.SameEntity(worker->Id));
  EXPECT_EQ(posted.back().kind, kOnBuildMsgCompleted);
  EXPECT_TRUE(posted.back().second.SameEntity(worker->Id));
  // Without a stage record: four stages, one message each, after stage 0
  // of the first work.
  EXPECT_EQ(Stages(posted), (std::vector<LONG>{0, 1, 2, 3, 4}));
  const OnBuildPart* part = Part(site);
  EXPECT_EQ(part->Progress, 100.0f);
  // Masked, so that other flags of the site may be set without failing the test.
  EXPECT_EQ(part->Flags & (kOnBuildWorked | kOnBuildCompleted), kOnBuildWorked | kOnBuildCompleted);
  // The fixture sets frame 10, and adding progress directly does not run the server, so the first
  // work falls on that same frame.
  EXPECT_EQ(part->StartFrame, 10u);
  EXPECT_EQ(site->fHp, site->fMaxHp);
  EXPECT_EQ(g_pCASquareBase->GetSquareBasePart(site)->m_ucState, 3);
  // The bonus is noted in the part as well as added to the owner's sum, so that it can be taken
  // back or replaced later.
  EXPECT_EQ(part->BonusKind, kOnBuildBonusKind);
  EXPECT_EQ(part->BonusValue, 1.0f);
  EXPECT_EQ(g_pCAOnBuild->GetOwnerBonus(1, kOnBuildBonusKind), before + 1.0f);
}

// A requirement that a building of the player stands ("at least one of the
// type") is met once the building is finished: not by a placed site, nor by
// a site half built. The counts of the type follow: under way while the site
// waits and is built, standing once it is finished.
TEST_F(OnBuildWorkTest, ARequirementOfAStandingBuildingIsMetOnlyOnceTheSiteIsFinished) {
  // The requirement names the type by a pair of its unique id and its type number, both taken from
  // the running world so that the text matches it.
  const std::string key =
      "{" + std::to_string(TestTypeUniqueId(TT_TOWER)) + "," + std::to_string(static_cast<int>(TT_TOWER)) + "}";
  CActionTreeBuilder builder;
  _TgActElement* requirement = builder.BuildFromText(("#10066 2 " + key + " 1").c_str());
  ASSERT_NE(requirement, nullptr);
  SEntity* worker = Make(TT_WORKER, 10, 10);
  // A reference to the live record of player 1, who owns both worker and site, so each look reads
  // the current counts.
  const SPlayerRecord& player = g_aPlayerRecords[1];
  struct SStep {
    const char* when;
    WORD standing;
    WORD underWay;
    BYTE met;
  };
  std::vector<SStep> seen;
  // Takes the two counts and the requirement's answer at the same moment. The results are gathered
  // and compared at the end, so a failure names its step.
  auto look = [&](const char* when) {
    seen.push_back({when, GetEntityTypeCount(player, TT_TOWER, kTypeCounterAlive),
                    GetEntityTypeCount(player, TT_TOWER, kTypeCounterInProduction),
                    RunActionChainKind2(worker, worker, 1, requirement)});
  };
  look("before");
  // A planned site and not a placed tower: Make gives finished buildings, which would count as
  // standing at once.
  SEntity* site = Planned(20, 20);
  ASSERT_NE(site, nullptr);
  look("placed");
  g_pCAOnBuild->AddWorker(site, worker);
  // 45 of the 90 frames one worker needs, so the site is about half done.
  for (int frame = 0; frame < 45; ++frame) Frame(site, {worker});
  ASSERT_FALSE(g_pCAOnBuild->IsBuilt(site));
  look("half built");
  int frames = 45;
  while (!Frame(site, {worker}) && frames < 200) ++frames;
  ASSERT_TRUE(g_pCAOnBuild->IsBuilt(site));
  look("finished");
  // Deleted only after the last look, since look runs it each time.
  requirement->Delete();
  // Finishing moves the tower from one count to the other, from 0 and 1 to 1 and 0, so it is not
  // counted twice. The requirement changes its answer at that step alone.
  const std::vector<SStep> expected = {
      {"before", 0, 0, 0}, {"placed", 0, 1, 0}, {"half built", 0, 1, 0}, {"finished", 1, 0, 1}};
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].standing, expected[i].standing) << expected[i].when;
    EXPECT_EQ(seen[i].underWay, expected[i].underWay) << expected[i].when;
    EXPECT_EQ(seen[i].met, expected[i].met) << expected[i].when;
  }
}

TEST_F(OnBuildWorkTest, ASelfBuildingSiteGoesOnAloneAfterTheFirstWork) {
  w->World().Type(TT_TOWER).OnBuildShell->cFlags = kOnBuildSelfBuilding;
  SEntity* site = Unbuilt(20, 20);
  // A second site with the same flags that nobody works on: it shows that the flag alone does not
  // start the building.
  SEntity* other = Unbuilt(30, 20);
  Part(site)->Flags |= kOnBuildSelfBuilding;
  Part(other)->Flags |= kOnBuildSelfBuilding;
  // Not worked on yet: nothing happens.
  Frames(5);
  EXPECT_EQ(g_pCAOnBuild->GetProgress(site), 0.0f);
  // A single frame of work starts the site. It must not complete it, or the frames below would
  // prove nothing.
  ASSERT_FALSE(Frame(site, {Make(TT_WORKER, 10, 10)}));
  // A few more than the 90 frames of the build time, all without a worker.
  Frames(95);
  EXPECT_TRUE(g_pCAOnBuild->IsBuilt(site));
  EXPECT_EQ(Part(site)->Active, 0);
  EXPECT_EQ(g_pCAOnBuild->GetProgress(other), 0.0f);
}

// A building made whole gives the built bonus at once, as a finished site
// does, so its record reads the same after a save and a load (which gives
// every built site its bonus again).
TEST_F(OnBuildWorkTest, ABuildingMadeWholeGivesItsBonusOnceBeforeAndAfterALoad) {
  // Read before the tower exists, as Make already gives the bonus.
  const float before = g_pCAOnBuild->GetOwnerBonus(1, kOnBuildBonusKind);
  SEntity* tower = Make(TT_TOWER, 20, 20, 1);
  EXPECT_EQ(Part(tower)->BonusKind, kOnBuildBonusKind);
  EXPECT_EQ(g_pCAOnBuild->GetOwnerBonus(1, kOnBuildBonusKind), before + 1.0f);
  const std::vector<BYTE> saved = CAttributeTestWorld::Save(w->Main());
  // Loading with 3 runs the fix-ups for a game made again from a save, among them giving the bonus
  // to built sites.
  ASSERT_EQ(CAttributeTestWorld::Load(w->Main(), saved, 3), 0u);
  EXPECT_EQ(Part(tower)->BonusKind, kOnBuildBonusKind);
  EXPECT_EQ(CAttributeTestWorld::Save(w->Main()), saved);
}

TEST_F(OnBuildWorkTest, TheBonusOfAnUnbuiltSiteWaitsAndAChangedKindReplacesTheOld) {
  SEntity* site = Unbuilt(20, 20);
  OnBuildPart* part = Part(site);
  // This kind is held back while the site is unbuilt: neither the part nor the owner's sum
  // changes.
  g_pCAOnBuild->SetBonus(part, kOnBuildBonusKind, 1.0f);
  EXPECT_EQ(part->BonusKind, 0u);
  EXPECT_EQ(g_pCAOnBuild->GetOwnerBonus(1, kOnBuildBonusKind), 0.0f);
  // Other kinds count at once, even on an unbuilt site. Setting the same kind again replaces its
  // value: 2.0 and then 3.5 leave 3.5, not 5.5.
  g_pCAOnBuild->SetBonus(part, 5, 2.0f);
  g_pCAOnBuild->SetBonus(part, 5, 3.5f);
  EXPECT_EQ(g_pCAOnBuild->GetOwnerBonus(1, 5), 3.5f);
  // A new kind first takes the old one off the owner's sum, so kind 5 falls back to 0 and only
  // kind 6 remains.
  g_pCAOnBuild->SetBonus(part, 6, 1.0f);
  EXPECT_EQ(g_pCAOnBuild->GetOwnerBonus(1, 5), 0.0f);
  EXPECT_EQ(g_pCAOnBuild->GetOwnerBonus(1, 6), 1.0f);
  // Kind 0 means no bonus and just takes the present one back. The fixture's Unbuilt uses the same
  // call.
  g_pCAOnBuild->SetBonus(part, 0, 0.0f);
  EXPECT_EQ(g_pCAOnBuild->GetOwnerBonus(1, 6), 0.0f);
  EXPECT_EQ(part->BonusKind, 0u);
}

TEST_F(OnBuildWorkTest, SeenMasksChangeOnlyEvery30thFrameAndNeverLoseABit) {
  // The mode is a global that outlives the test, so it is kept here and put back below.
  const LONG mode = g_lVisibilityMode;
  g_lVisibilityMode = kVisibilityModeAllVisible;
  SEntity* site = Unbuilt(20, 20);
  // 31 is not a multiple of 30, so this update must leave the mask empty; 60 and 90 below are.
  w->SetFrame(31);
  g_pCAOnBuild->UpdateSeenMasks();
  EXPECT_EQ(g_pCAOnBuild->GetSeenMask(site), 0u);
  w->SetFrame(60);
  g_pCAOnBuild->UpdateSeenMasks();
  // The active players 0 to 2 see everything.
  EXPECT_EQ(g_pCAOnBuild->GetSeenMask(site), 0x7u);
  g_lVisibilityMode = mode;
  // Player 2 is no longer active and the all-visible mode is off, yet the update at frame 90 keeps
  // the bits of players 0 to 2: seen masks are only added to.
  g_aPlayerRecords[2].dwFlags &= ~kPlayerFlagActive;
  w->SetFrame(90);
  g_pCAOnBuild->UpdateSeenMasks();
  EXPECT_EQ(g_pCAOnBuild->GetSeenMask(site), 0x7u);
  // A soldier has no site part, and its mask reads as 0.
  EXPECT_EQ(g_pCAOnBuild->GetSeenMask(Make(TT_SOLDIER, 30, 30)), 0u);
}

TEST_F(OnBuildWorkTest, CancellingRefundsAllBeforeTheFirstWorkAndFourFifthsAfter) {
  OnBuildShell& tower = *w->World().Type(TT_TOWER).OnBuildShell;
  tower.resources.af[0] = 100.0f;
  tower.resources.af[1] = 50.0f;
  struct SCase {
    int frames;  // of work before the cancel
    float gold;
    float wood;
  };
  // With costs of 100 and 50, one frame of work leaves 0.8 * 100 = 80 and 0.8 * 50 = 40. A
  // finished building gives nothing back; 200 is only an upper bound, as the work stops once the
  // site is built.
  for (const SCase& c : {SCase{0, 100.0f, 50.0f}, SCase{1, 80.0f, 40.0f}, SCase{200, 0.0f, 0.0f}}) {
    SCOPED_TRACE(c.frames);
    SEntity* site = Planned(20, 20);
    ASSERT_NE(site, nullptr);
    SEntity* worker = Make(TT_WORKER, 10, 10);
    ASSERT_EQ(g_pCAOnBuild->IsSiteNotStarted(site), true);
    for (int i = 0; i < c.frames && !g_pCAOnBuild->IsBuilt(site); ++i) Frame(site, {worker});
    // Read after the work and right before the cancel, so the difference holds the refund and no
    // other change.
    const float gold = g_aPlayerRecords[1].afResources[0];
    const float wood = g_aPlayerRecords[1].afResources[1];
    g_pCAOnBuild->Cancel(site, 0, 0, nullptr);
    EXPECT_NEAR(g_aPlayerRecords[1].afResources[0] - gold, c.gold, 0.001f);
    EXPECT_NEAR(g_aPlayerRecords[1].afResources[1] - wood, c.wood, 0.001f);
    // The part can still be reached after the cancel, but its thinker has stopped.
    EXPECT_EQ(Part(site)->GetState(), CThinker::IDLE);
  }
}

TEST_F(OnBuildWorkTest, ClearingASiteAnswersWhatStandsOnIt) {
  // Makes player 2 an enemy of the builder's player, so the unit in the second case is a foreign
  // one standing in the way.
  g_aPlayerRecords[1].aucRelations[2] = kRelationEnemy;
  SEntity* builder = Make(TT_WORKER, 10, 10);
  struct SCase {
    const char* what;
    WORD type;
    BYTE owner;
    bool anchored;
    int answer;
    size_t blockedMessages;
  };
  // The anchored soldier belongs to the builder's own player, so being anchored is the only reason
  // left for it to block.
  const SCase cases[] = {
      {"nothing", 0, 0, false, eClearSiteFree, 0},
      {"an enemy unit", TT_SOLDIER, 2, false, eClearSiteBlocked, 1},
      {"an anchored unit", TT_SOLDIER, 1, true, eClearSiteBlocked, 1},
  };
  // Each case gets its own ground, at x 20, 32 and 44, so units and sites of earlier cases do not
  // count.
  SHORT x = 20;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    SEntity* site = Planned(x, 30);
    ASSERT_NE(site, nullptr);
    // Type 0 stands for an empty site.
    if (c.type != 0) {
      SEntity* unit = Make(c.type, x, 30, c.owner);
      ASSERT_NE(unit, nullptr);
      if (c.anchored) g_pCAMove->SetAnchored(unit, true);
    }
    // Throws away the messages of the placing, so that only those of ClearSite are counted.
    Posted();
    EXPECT_EQ(g_pCAOnBuild->ClearSite(site, builder), c.answer);
    std::size_t blocked = 0;
    // The message must name the builder first and the site second; one about another pair does not
    // count.
    for (const SBuildPosted& p : Posted())
      if (p.kind == kOnBuildMsgBlocked && p.first.SameEntity(builder->Id) && p.second.SameEntity(site->Id)) ++blocked;
    EXPECT_EQ(blocked, c.blockedMessages);
    // In none of these cases was a unit sent away, so the site has nothing to wait for.
    EXPECT_EQ(Part(site)->Clearing, 0u);
    x = static_cast<SHORT>(x + 12);
  }
}

TEST_F(OnBuildWorkTest, AUnitOnTheSiteThatFindsNoRoomBlocksIt) {
  SEntity* builder = Make(TT_WORKER, 10, 10);
  SEntity* site = Planned(20, 30);
  SEntity* unit = Make(TT_SOLDIER, 20, 30);
  ASSERT_NE(unit, nullptr);
  // Without the path finder no cell has room for the unit.
  IPathFinder* finder = g_pPathFinder;
  // Taken away only after the units are made and put back right after the call, as the finder is
  // shared by the whole game side.
  g_pPathFinder = nullptr;
  Posted();
  EXPECT_EQ(g_pCAOnBuild->ClearSite(site, builder), eClearSiteNoRoom);
  g_pPathFinder = finder;
  // Having no room has its own answer, but the builder is told with the same message as for a
  // blocked site.
  EXPECT_EQ(CountPosted(Posted(), kOnBuildMsgBlocked, builder), 1);
  EXPECT_EQ(g_pACommand->GetQueueLength(unit), 0u) << "no orders for a unit with nowhere to go";
}

TEST_F(OnBuildWorkTest, AResourceOnANewSiteIsRemoved) {
  SEntity* builder = Make(TT_WORKER, 10, 10);
  SEntity* site = Planned(20, 30);
  SEntity* tree = Make(TT_TREE, 20, 30, 0);
  ASSERT_NE(tree, nullptr);
  // The gather part is what marks the tree as a resource; without it the test would not reach the
  // case it is about.
  ASSERT_NE(g_pCAOnGather->GetPart(tree), nullptr);
  // The site is free in this same call: unlike a unit, a resource is not waited for.
  EXPECT_EQ(g_pCAOnBuild->ClearSite(site, builder), eClearSiteFree);
  // Either state will do, since the tree may still be dying when the call returns.
  EXPECT_TRUE(g_pCADie->IsDead(tree) || g_pCADie->IsDying(tree));
}

TEST_F(OnBuildWorkTest, ASiteMadeAgainFromASaveKeepsItsHitPointRatioAndBonus) {
  SEntity* built = Unbuilt(20, 20);
  SEntity* planned = Planned(30, 20);
  ASSERT_NE(planned, nullptr);
  OnBuildPart* part = Part(built);
  // Set by hand without any work, and before SetBonus, which would hold this kind back on an
  // unbuilt site.
  part->Progress = 100.0f;
  g_pCAOnBuild->SetBonus(part, kOnBuildBonusKind, 1.0f);
  // The load takes the bonus of 100 out of the maximum, 500 - 100 = 400, and keeps the ratio of
  // 250 / 500, so the hit points become 0.5 * 400 = 200.
  part->HpBonus = 100.0f;
  built->fMaxHp = 500.0f;
  built->fHp = 250.0f;
  // Emptied before the save, so finding the planned site in it afterwards proves that the load
  // fills the list from the sites themselves.
  g_pCAOnBuild->GetUnstartedSites(1)->Clear();
  const float bonus = g_pCAOnBuild->GetOwnerBonus(1, kOnBuildBonusKind);
  const std::vector<BYTE> saved = CAttributeTestWorld::Save(w->Main());
  ASSERT_EQ(CAttributeTestWorld::Load(w->Main(), saved, 3), 0u);
  EXPECT_EQ(built->fMaxHp, 400.0f);
  EXPECT_EQ(built->fHp, 200.0f);
  EXPECT_EQ(part->BonusKind, kOnBuildBonusKind);
  EXPECT_EQ(part->BonusValue, 1.0f);
  // The loaded controller gives the bonus again (this one already had it).
  EXPECT_EQ(g_pCAOnBuild->GetOwnerBonus(1, kOnBuildBonusKind), bonus + 1.0f);
  EXPECT_TRUE(g_pCAOnBuild->GetUnstartedSites(1)->Contains(planned));
  // Its progress is 100, so it does not belong among the sites still waiting for their first work.
  EXPECT_FALSE(g_pCAOnBuild->GetUnstartedSites(1)->Contains(built));
}

TEST_F(OnBuildWorkTest, WaitersGoOnWhenTheFirstWorkIsDone) {
  SEntity* site = Unbuilt(20, 20);
  SEntity* worker = Make(TT_WORKER, 10, 10);
  SEntity* waiter = Make(TT_SOLDIER, 12, 10);
  g_pCAOnBuild->AddWaiter(site, waiter);
  // The worker is added and taken off again, which must leave the other waiter in place.
  g_pCAOnBuild->AddWaiter(site, worker);
  g_pCAOnBuild->RemoveWaiter(site, worker);
  EXPECT_EQ(Part(site)->Waiters.GetCount(), 1);
  // One frame is enough: the first work empties the list, long before the site is finished.
  Frame(site, {worker});
  EXPECT_EQ(Part(site)->Waiters.GetCount(), 0);
}

TEST_F(OnBuildWorkTest, WorkersCountOnTheBuildSumWhileBuildingAndOnTheRepairSumAfter) {
  SEntity* site = Unbuilt(20, 20);
  SEntity* worker = Make(TT_WORKER, 10, 10);
  g_pCAOnBuild->AddWorker(site, worker);
  EXPECT_EQ(g_pCAOnBuild->GetBuildRateSum(site), 1.0f);
  // One of the eight builder places is taken, so there is room for more.
  EXPECT_TRUE(g_pCAOnBuild->NeedsWorker(site, worker));
  // From here on the site counts as built, and AddWorker chooses the repair sum. The hit points
  // are halved so that there is something to repair.
  Part(site)->Progress = 100.0f;
  site->fHp = site->fMaxHp * 0.5f;
  g_pCAOnBuild->AddWorker(site, worker);
  EXPECT_EQ(g_pCAOnBuild->GetRepairRateSum(site), 1.0f);
  // The same worker was added twice, once on each sum, and the count covers both.
  EXPECT_EQ(g_pCAOnBuild->GetWorkerCount(site), 2);
  // The repair limit of 1.0 is reached.
  EXPECT_FALSE(g_pCAOnBuild->NeedsWorker(site, worker));
  // Two calls undo the two entries, and both sums must return to exactly 0, although the site is
  // already built at the first call.
  g_pCAOnBuild->RemoveWorker(site, worker);
  g_pCAOnBuild->RemoveWorker(site, worker);
  EXPECT_EQ(g_pCAOnBuild->GetBuildRateSum(site), 0.0f);
  EXPECT_EQ(g_pCAOnBuild->GetRepairRateSum(site), 0.0f);
  EXPECT_EQ(g_pCAOnBuild->GetWorkerCount(site), 0);
  // Another player's worker may not repair it.
  EXPECT_FALSE(g_pCAOnBuild->CanRepair(site, Make(TT_WORKER, 14, 10, 2)));
}

}  // namespace

namespace {

// A unit walking across a new site under way is passing through: the site
// leaves it alone; the same unit standing there is sent away.
TEST_F(OnBuildWorkTest, AUnitPassingOverTheSiteIsLeftAlone) {
  // The fixture gives a walking speed to workers only, so the soldier needs one here.
  w->World().Type(TT_SOLDIER).MoveShell->fPathUnitPerFrame = 0.35f;
  SEntity* builder = Make(TT_WORKER, 10, 10);
  struct SCase {
    const char* name;
    bool walking;
    int answer;
  };
  // The soldier belongs to the builder's player and is not anchored, so when standing it can be
  // sent away and does not block.
  const SCase cases[] = {{"walking", true, eClearSiteFree}, {"standing", false, eClearSiteSent}};
  SHORT y = 30;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    SEntity* site = Planned(20, y);
    SEntity* unit = Make(TT_SOLDIER, 20, y);
    ASSERT_NE(unit, nullptr);
    if (c.walking) {
      // The target lies in the same row far beyond the site, so the unit starts on the site and
      // has to walk off it.
      ASSERT_TRUE(g_pCAMove->MoveTo(unit, w->World().CellTarget(60, y), eTypeMoveCommand, 0, nullptr, 0.0f, 0.0f));
      // The unit counts as passing once its way is worked out and nothing has held it up. That may
      // take some frames, so the loop below gives it up to 10.
      const auto passing = [unit] { return g_pCAMove->IsAreaDone(unit) && g_pCAMove->GetAreaBlockedFrames(unit) == 0; };
      for (int frame = 0; frame < 10 && !passing(); ++frame) Frames(1);
      ASSERT_TRUE(passing());
      // If it had already left the site, the answer "free" would say nothing about passing units.
      ASSERT_LT(unit->spPos.x, 24) << "still over the site";
    }
    EXPECT_EQ(g_pCAOnBuild->ClearSite(site, builder), c.answer);
    if (c.walking) {
      // It walks on where it was going.
      EXPECT_EQ(g_pCAMove->GetMoveType(unit), eTypeMoveCommand);
      EXPECT_FALSE(g_pCAMove->IsIdle(unit));
    }
    // The next case gets its own row, 44 after 30, away from the first site and its unit.
    y = static_cast<SHORT>(y + 14);
  }
}

}  // namespace
