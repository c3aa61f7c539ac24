// The visibility cache's refresh over an entity's cells, and the visibility
// answers built on it.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "world/attributes/building/OnBuild.h"
#include "world/entities/tests/EntityVisibilityTestSupport.h"
#include "world/shapes/GridShape.h"
#include "world/worldgrid/OnWorld.h"

namespace {

// Placed entities belong to player 1 or 2, so the viewer never sees one merely by owning it.
constexpr int kViewer = 0;

struct EntityVisibilityTest : ::testing::Test {
  CVisibilityTestWorld v;
  CStandInSight sight;
  CInstalledStandIn<CASight> installSight{g_pCASight, &sight};

  // Dereferences without a check, so call it only for an entity that still has its cache.
  SEntityVisibility& Cache(SEntity* entity) { return *GetEntityVisibilityCache(entity); }
  bool Bit(DWORD mask, int player) const { return (mask & SEntityVisibility::PlayerBit(player)) != 0; }
};

TEST_F(EntityVisibilityTest, EveryRecordGetsACacheThatGoesWithIt) {
  SEntity* worker = v.Place(TT_WORKER, 1, 20, 20);
  ASSERT_NE(worker, nullptr);
  auto* cache = static_cast<SEntityVisibility*>(worker->pVisibility);
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->pEntity, worker);
  EXPECT_NE(cache->pBuffer, nullptr);
  EXPECT_EQ(NewEntityVisibility(worker), cache) << "one cache a record";
  // A record without a cache is answered all the same, and gets none.
  v.ExploreFootprint(kViewer, worker, false);
  DeleteEntityVisibility(worker);
  // The cells were explored but left unlit, so the two answers differ: not unexplored, yet in fog.
  // Both have to be worked out without a cache.
  EXPECT_FALSE(IsEntityUnexploredForPlayer(worker, kViewer));
  EXPECT_TRUE(IsEntityInFogForPlayer(worker, kViewer));
  EXPECT_EQ(worker->pVisibility, nullptr);
  // Gives the record a cache again, so that releasing the slot has one to remove.
  NewEntityVisibility(worker);
  v.W().World().Manager().ReleaseEntitySlot(worker);
  EXPECT_EQ(worker->pVisibility, nullptr);
}

TEST_F(EntityVisibilityTest, TheFootprintCellsDecideExploredVisibleAndDetected) {
  SEntity* worker = v.Place(TT_WORKER, 1, 20, 20);
  ASSERT_NE(worker, nullptr);
  const auto* footprint = static_cast<const SOnMapData*>(worker->apData[ED_ONMAP]);
  ASSERT_NE(footprint, nullptr);
  // Without footprint cells the refresh would walk the OnWorld shape, and this test would check a
  // different path.
  ASSERT_GT(footprint->iCellCount, 0);
  SEntityVisibility& cache = Cache(worker);
  cache.Update(kViewer);
  // The first two masks are negative: a set bit means that no explored, or no lit, cell was found.
  // dwDetected works the other way and is set by a hit.
  EXPECT_TRUE(Bit(cache.dwUnexplored, kViewer));
  EXPECT_TRUE(Bit(cache.dwUnseen, kViewer));
  EXPECT_FALSE(Bit(cache.dwDetected, kViewer));

  v.ExploreFootprint(kViewer, worker, false);
  cache.Update(kViewer);
  EXPECT_FALSE(Bit(cache.dwUnexplored, kViewer));
  EXPECT_TRUE(Bit(cache.dwUnseen, kViewer));
  // Another player's bits are its own.
  cache.Update(1);
  EXPECT_TRUE(Bit(cache.dwUnexplored, 1));
  EXPECT_FALSE(Bit(cache.dwUnexplored, kViewer));

  v.ExploreFootprint(kViewer, worker, true);
  v.DetectFootprint(kViewer, worker, kVisibilityExploredBefore);  // bit 7 alone counts no detector
  cache.Update(kViewer);
  EXPECT_FALSE(Bit(cache.dwUnseen, kViewer));
  EXPECT_FALSE(Bit(cache.dwDetected, kViewer));
  // One detector beside the remembered bit does count. The next call sets the lit count back to 0,
  // which shows that detection needs no sight.
  v.DetectFootprint(kViewer, worker, kVisibilityExploredBefore | 1);
  v.ExploreFootprint(kViewer, worker, false);
  cache.Update(kViewer);
  EXPECT_TRUE(Bit(cache.dwDetected, kViewer));
  EXPECT_TRUE(IsEntityDetectedByPlayer(worker, kViewer));
  EXPECT_FALSE(IsEntityDetectedByPlayer(worker, 1));
}

// A shape of the given cells, standing in for the entity's OnWorld shape.
struct SVisibilityShape {
  // The shape points into this vector's buffer, so the list must not change size and must outlive
  // every use of the shape. The cells are offsets: {1, 0, 0} at map position (40, 40) means grid
  // cell (41, 40).
  std::vector<CellPos> cells;
  CGridShape shape{};
  explicit SVisibilityShape(std::vector<CellPos> list) : cells(std::move(list)) {
    shape.iNumCells = static_cast<LONG>(cells.size());
    shape.pCells = cells.data();
  }
};

// The entity without its footprint, so that its OnWorld shape is walked.
struct SWithoutFootprint {
  SEntity* entity;
  void* saved;
  // The pointer is saved in the initialiser list, before the body clears it. The destructor puts
  // it back at the end of the test, ahead of the fixture's teardown.
  explicit SWithoutFootprint(SEntity* e) : entity(e), saved(e->apData[ED_ONMAP]) { e->apData[ED_ONMAP] = nullptr; }
  ~SWithoutFootprint() { entity->apData[ED_ONMAP] = saved; }
};

TEST_F(EntityVisibilityTest, WithoutFootprintCellsTheShapeStandsAtTheMapPositionElseAtTheCentre) {
  SEntity* worker = v.Place(TT_WORKER, 1, 20, 20);
  ASSERT_NE(worker, nullptr);
  COnWorldAttribute* onWorld = GetOnWorld(worker);
  ASSERT_NE(onWorld, nullptr);
  SVisibilityShape shape({{0, 0, 0}, {1, 0, 0}});
  CGridShape* savedShape = onWorld->m_pFootprint;
  // The attribute now points at a local object. Until the saved shape is put back, use only EXPECT
  // checks: a failing ASSERT would return early and leave the pointer dangling.
  onWorld->m_pFootprint = &shape.shape;
  SWithoutFootprint bare(worker);
  SEntityVisibility& cache = Cache(worker);

  worker->mpPos.sp = {40, 40, 0};
  worker->fpCenterPos = {10.5f, 30.5f, 0.0f};
  // Map cells are half as fine as grid cells: (40, 40) and (41, 40) both halve to (20, 20), so one
  // explored and lit map cell covers the whole shape here.
  v.Explore(kViewer, 41, 40);
  v.Cell(kViewer, 41, 40)->ucLitCount = 1;
  // Around the centre, x 10 and 11 both halve to 5 and y 30 to 15. That map cell is explored but
  // not lit, so the unseen bit reveals which of the two positions was used.
  v.Explore(kViewer, 11, 30);  // the centre's cell, (10, 30), and its neighbour
  cache.Update(kViewer);
  EXPECT_FALSE(Bit(cache.dwUnexplored, kViewer)) << "the map position's cells";
  EXPECT_FALSE(Bit(cache.dwUnseen, kViewer));

  worker->mpPos.sp = {-3, 40, 0};  // not on its grid: the centre's cell
  cache.Update(kViewer);
  EXPECT_FALSE(Bit(cache.dwUnexplored, kViewer)) << "the centre's cells";
  // Seen a moment ago at the map position, unseen now: the walk has moved to the unlit cells at
  // the centre.
  EXPECT_TRUE(Bit(cache.dwUnseen, kViewer));
  onWorld->m_pFootprint = savedShape;
}

TEST_F(EntityVisibilityTest, CellsOutsideTheGridAreSkippedAndTheWalkStopsOnceExploredAndVisible) {
  SEntity* worker = v.Place(TT_WORKER, 1, 20, 20);
  ASSERT_NE(worker, nullptr);
  COnWorldAttribute* onWorld = GetOnWorld(worker);
  CGridShape* savedShape = onWorld->m_pFootprint;
  SWithoutFootprint bare(worker);
  SEntityVisibility& cache = Cache(worker);
  // With this position the offsets -1 and 4 give the grid cells (-1, 10) and (4, 10).
  worker->mpPos.sp = {0, 10, 0};
  // (-1, 10) lies outside the grid although halving it would give map
  // cell (0, 5), which is explored and lit; (4, 10) is the entity's own.
  v.Explore(kViewer, 0, 10);
  v.Cell(kViewer, 0, 10)->ucLitCount = 1;
  SVisibilityShape outside({{-1, 0, 0}, {4, 0, 0}});
  onWorld->m_pFootprint = &outside.shape;
  cache.Update(kViewer);
  // Both bits are set: the first cell was skipped, and the second, map cell (2, 5), has not been
  // explored yet.
  EXPECT_TRUE(Bit(cache.dwUnexplored, kViewer));
  EXPECT_TRUE(Bit(cache.dwUnseen, kViewer));

  // Explored and visible at the first cell: the detector of the second is
  // never looked at; in the other order it is.
  v.Explore(kViewer, 4, 10);
  v.Cell(kViewer, 4, 10)->ucLitCount = 1;
  // Puts one detector on map cell (4, 5) and leaves it unexplored, so a walk that starts there has
  // to go on to the next cell.
  v.Cell(kViewer, 8, 10)->ucFlags = 1;
  SVisibilityShape stops({{4, 0, 0}, {8, 0, 0}});
  onWorld->m_pFootprint = &stops.shape;
  cache.Update(kViewer);
  EXPECT_FALSE(Bit(cache.dwUnseen, kViewer));
  EXPECT_FALSE(Bit(cache.dwDetected, kViewer));
  SVisibilityShape reversed({{8, 0, 0}, {4, 0, 0}});
  onWorld->m_pFootprint = &reversed.shape;
  cache.Update(kViewer);
  EXPECT_TRUE(Bit(cache.dwDetected, kViewer));
  onWorld->m_pFootprint = savedShape;
}

TEST_F(EntityVisibilityTest, AnEntityWithoutOnWorldDataIsUnexploredAndUnseenForEveryPlayer) {
  SEntity loose;
  loose.Clear();
  SEntityVisibility cache;
  cache.pEntity = &loose;
  // A marker value: the refresh for player 3 fills the other two masks for all players at once but
  // must leave this one as it was.
  cache.dwDetected = 0x5;
  cache.Update(3);
  EXPECT_EQ(cache.dwUnexplored, 0xFFFFFFFFu);
  EXPECT_EQ(cache.dwUnseen, 0xFFFFFFFFu);
  EXPECT_EQ(cache.dwDetected, 0x5u);
  // Player 33 shares player 1's bit.
  EXPECT_EQ(SEntityVisibility::PlayerBit(33), SEntityVisibility::PlayerBit(1));
}

// One row of the visibility rule: what the world holds, and the answer.
struct SVisibleCase {
  const char* name;
  std::function<void(EntityVisibilityTest&, SEntity*)> setUp;
  bool visible;
};

class VisibleToPlayerSteps : public EntityVisibilityTest, public ::testing::WithParamInterface<int> {};

const SVisibleCase kVisibleCases[] = {
    {"nothing explored", [](EntityVisibilityTest&, SEntity*) {}, false},
    {"special scenario", [](EntityVisibilityTest&, SEntity*) { g_bSpecialScenario = 1; }, true},
    {"owner shares vision while alive",
     [](EntityVisibilityTest&, SEntity* e) { g_aPlayerRecords[e->Owner].abVisionGives[kViewer] = 1; }, true},
    {"owner shares vision but the entity is dead",
     [](EntityVisibilityTest&, SEntity* e) {
       g_aPlayerRecords[e->Owner].abVisionGives[kViewer] = 1;
       // A non-zero DeadTime makes the entity count as dead. The owner's shared vision then no
       // longer helps, and as nothing is explored, no other rule shows the entity.
       e->DeadTime = 66;
     },
     false},
    {"reveal bit 8", [](EntityVisibilityTest& t, SEntity* e) { t.sight.data[e].reveal = 0x8; }, true},
    {"other reveal bits", [](EntityVisibilityTest& t, SEntity* e) { t.sight.data[e].reveal = 0x7F7; }, false},
    {"fully concealing, in sight, undetected",
     [](EntityVisibilityTest& t, SEntity* e) {
       // The cells are explored and lit, so only the fraction of 1 can hide the entity. The row
       // with 0.99 has the same cells and is visible.
       t.v.ExploreFootprint(kViewer, e, true);
       t.sight.data[e].fraction = 1.0f;
     },
     false},
    {"fully concealing and detected",
     [](EntityVisibilityTest& t, SEntity* e) {
       // No cell is explored in this row: the detector alone makes a fully concealing entity
       // visible.
       t.sight.data[e].fraction = 1.0f;
       t.v.DetectFootprint(kViewer, e, 1);
     },
     true},
    {"almost concealing, in sight",
     [](EntityVisibilityTest& t, SEntity* e) {
       t.v.ExploreFootprint(kViewer, e, true);
       t.sight.data[e].fraction = 0.99f;
     },
     true},
    {"visibility mode 2", [](EntityVisibilityTest&, SEntity*) { g_lVisibilityMode = kVisibilityModeAllVisible; }, true},
    {"explored, out of sight",
     [](EntityVisibilityTest& t, SEntity* e) { t.v.ExploreFootprint(kViewer, e, false); }, false},
    {"explored and in sight", [](EntityVisibilityTest& t, SEntity* e) { t.v.ExploreFootprint(kViewer, e, true); },
     true},
    {"sight shared with the player, in fog",
     [](EntityVisibilityTest& t, SEntity* e) { t.sight.data[e].shared.insert(kViewer); }, true},
};

TEST_P(VisibleToPlayerSteps, AnswerAsTheRuleSays) {
  const SVisibleCase& c = kVisibleCases[GetParam()];
  SEntity* worker = v.Place(TT_WORKER, 1, 20, 20);
  ASSERT_NE(worker, nullptr);
  c.setUp(*this, worker);
  // The row's name is printed on failure, as the test itself is known only by its index.
  EXPECT_EQ(IsEntityVisibleToPlayer(worker, kViewer), c.visible) << c.name;
  // Without a visual entity the viewer answer is the player answer.
  EXPECT_EQ(IsEntityVisibleToViewer(worker, kViewer), c.visible) << c.name;
  // Takes back the dead time that one row sets, so that the world is torn down with a living
  // entity.
  worker->DeadTime = 0;
}

INSTANTIATE_TEST_SUITE_P(Rows, VisibleToPlayerSteps,
                         ::testing::Range(0, static_cast<int>(sizeof kVisibleCases / sizeof kVisibleCases[0])));

TEST_F(EntityVisibilityTest, ASiteNotStartedWithoutShelterDataTakesTheOwnersVisionByte) {
  SEntity* site = v.Place(TT_BUILDING, 1, 30, 30);
  ASSERT_NE(site, nullptr);
  // Explored and lit from the start, so a refusal further down cannot come from the fog test.
  v.ExploreFootprint(kViewer, site, true);
  // The building's footprint goes and its work has not begun; its cells
  // stay explored and lit.
  RemoveEntityFromGrid(site);
  // Zero progress is what makes the site count as not started. The two checks below confirm the
  // conditions for the branch under test: not started, and no shelter data.
  g_pCAOnBuild->GetOnBuildPart(site)->Progress = 0.0f;
  ASSERT_TRUE(g_pCAOnBuild->IsSiteNotStarted(site));
  ASSERT_EQ(site->apData[ED_ONSHELTER], nullptr);
  // In sight, but the owner gives no vision.
  EXPECT_FALSE(IsEntityVisibleToPlayer(site, kViewer));
  // A dead site's owner giving vision: the byte decides.
  site->DeadTime = 99;
  // While the owner is alive, shared vision would show the site by the general rule. With the site
  // dead that rule is out, so a true answer can only come from the not-started branch reading this
  // byte.
  g_aPlayerRecords[1].abVisionGives[kViewer] = 1;
  EXPECT_TRUE(IsEntityVisibleToPlayer(site, kViewer));
  site->DeadTime = 0;
  // A started site goes through the fog test.
  g_aPlayerRecords[1].abVisionGives[kViewer] = 0;
  // Any progress above zero would do for a started site; the vision byte is cleared first so that
  // it cannot supply the answer.
  g_pCAOnBuild->GetOnBuildPart(site)->Progress = 5.0f;
  EXPECT_FALSE(g_pCAOnBuild->IsSiteNotStarted(site));
  // Without its footprint its shape at its map position is looked at.
  for (LONG y = 20; y < 44; ++y)
    for (LONG x = 20; x < 44; ++x) {
      // The square from 20 to 43 on both axes surrounds the site at (30, 30), so its exact shape
      // does not matter. Each map cell is written four times with the same values, which does no
      // harm.
      v.Explore(kViewer, x, y);
      v.Cell(kViewer, x, y)->ucLitCount = 1;
    }
  EXPECT_TRUE(IsEntityVisibleToPlayer(site, kViewer));
}

TEST_F(EntityVisibilityTest, TheSpecialScenarioShowsEverythingAndFogsAndConcealsNothing) {
  SEntity* worker = v.Place(TT_WORKER, 2, 20, 20);
  ASSERT_NE(worker, nullptr);
  sight.data[worker].revealing = true;
  sight.data[worker].fraction = 0.5f;
  // All three answers are true before the flag is set, so the flag alone has to account for the
  // changes below.
  EXPECT_TRUE(IsEntityUnexploredForPlayer(worker, kViewer));
  EXPECT_TRUE(IsEntityInFogForPlayer(worker, kViewer));
  EXPECT_TRUE(IsEntityConcealedFromPlayer(worker, kViewer));
  g_bSpecialScenario = 1;
  bool visible = false;
  // Each output starts as the opposite of what is expected, so one that is never written fails the
  // test.
  bool unexplored = true;
  bool fog = true;
  GetEntityVisibility(worker, kViewer, &visible, &unexplored, &fog);
  EXPECT_TRUE(visible);
  EXPECT_FALSE(unexplored);
  EXPECT_FALSE(fog);
  EXPECT_FALSE(IsEntityConcealedFromPlayer(worker, kViewer));
  EXPECT_FALSE(g_EntityInfo.IsFullyConcealing(worker));
}

// One row of the concealment rule.
struct SConcealCase {
  const char* name;
  bool vision;
  bool dead;
  bool revealing;
  // Below 1 the entity stays concealed even when detected; at exactly 1 a detector ends the
  // concealment. The last three rows fix this boundary with 0.99 and 1.
  float fraction;
  bool detected;
  bool concealed;
};

TEST_F(EntityVisibilityTest, ConcealmentFollowsVisionRevealFractionAndDetectors) {
  const SConcealCase cases[] = {
      {"not revealing", false, false, false, 0.5f, false, false},
      {"owner shares vision", true, false, true, 0.5f, false, false},
      {"owner shares vision, dead", true, true, true, 0.5f, false, true},
      {"fraction below 1", false, false, true, 0.99f, true, true},
      {"whole fraction, undetected", false, false, true, 1.0f, false, true},
      {"whole fraction, detected", false, false, true, 1.0f, true, false},
  };
  SEntity* worker = v.Place(TT_WORKER, 2, 20, 20);
  ASSERT_NE(worker, nullptr);
  // One worker serves all the rows, so each row has to set all five inputs; one left out would
  // keep its value from the row before.
  for (const SConcealCase& c : cases) {
    g_aPlayerRecords[2].abVisionGives[kViewer] = c.vision ? 1 : 0;
    worker->DeadTime = c.dead ? 33 : 0;
    sight.data[worker].revealing = c.revealing;
    sight.data[worker].fraction = c.fraction;
    // The helper overwrites the flag byte, so 0 also removes a detector placed by an earlier row.
    v.DetectFootprint(kViewer, worker, c.detected ? 1 : 0);
    EXPECT_EQ(IsEntityConcealedFromPlayer(worker, kViewer), c.concealed) << c.name;
  }
  worker->DeadTime = 0;
}

TEST_F(EntityVisibilityTest, ARememberingVisualAnswersForTheViewer) {
  SEntity* worker = v.Place(TT_WORKER, 2, 20, 20);
  ASSERT_NE(worker, nullptr);
  // A plain int plays the visual entity. The hook receives its address through pVisual and reads
  // the mode from it, so changing the int changes the hook's answer.
  int visual = 0;
  worker->pVisual = &visual;
  SetVisualSeenByAnyViewer([](const void* visualEntity, int player) {
    const int mode = *static_cast<const int*>(visualEntity);
    // A result of -1 means that the visual remembers nothing and the player answer applies; 1 and
    // 0 are answers of its own, seen and not seen.
    return mode == 0 ? -1 : (player == 0 ? 1 : 0);
  });
  EXPECT_FALSE(IsEntityVisibleToViewer(worker, 0)) << "not remembering: the player answer";
  visual = 1;
  // Nothing is explored and the player answer was false above, so this true can only come from the
  // hook.
  EXPECT_TRUE(IsEntityVisibleToViewer(worker, 0));
  EXPECT_FALSE(IsEntityVisibleToViewer(worker, 1));
  // The hook is global and the int is local: both links are cut before the test returns, so later
  // tests do not meet them.
  SetVisualSeenByAnyViewer(nullptr);
  worker->pVisual = nullptr;
}

TEST_F(EntityVisibilityTest, EnemiesAndFriendsFollowTheOwnersRelation) {
  SEntity* a = v.Place(TT_WORKER, 1, 20, 20);
  SEntity* b = v.Place(TT_WORKER, 2, 30, 20);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Relations have a direction: row 1, column 2 is how player 1 regards player 2. The two entries
  // are set apart to show that the owner of the first entity asked about decides.
  g_aPlayerRecords[1].aucRelations[2] = kRelationEnemy;
  g_aPlayerRecords[2].aucRelations[1] = kRelationNeutral;
  EXPECT_TRUE(AreEntitiesEnemies(a, b));
  // Entity b's owner is neutral towards a's, and neutral is neither enemy nor friend, whatever the
  // other direction says.
  EXPECT_FALSE(AreEntitiesEnemies(b, a));
  EXPECT_FALSE(AreEntitiesFriends(b, a));
  g_aPlayerRecords[2].aucRelations[1] = kRelationAlly;
  EXPECT_TRUE(AreEntitiesFriends(b, a));
  // A missing second entity is answered with false.
  EXPECT_FALSE(AreEntitiesEnemies(a, nullptr));
}

}  // namespace
