#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/thinkers/Thinker.h"
#include "core/errors/XxxException.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/commands/CommandServices.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gameserver/grid/WaypointList.h"
#include "gameserver/grid/WorldGrid.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/attributes/harvest/HarvesterSearch.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/attributes/harvest/tests/HarvestRecordSupport.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityInfo.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/WorldStream.h"
#include "world/tests/ByteFixture.h"
#include "world/tests/ShapeTableFixture.h"

namespace {

// The wood and gold bits of an entity's resource flags.
constexpr DWORD kTakesWood = 8u << kResourceKindWood;
constexpr DWORD kTakesGold = 8u << kResourceKindGold;
constexpr DWORD kTakesStone = 8u << 2;

// Workers carry 10 of each kind and take 2 a frame; trees hold 100 wood,
// mines 500 gold; buildings of player 1 take wood and gold. Everything
// stands on the running game's map side.
struct HarvestTest : ::testing::Test {
  static void SetUpTestSuite() { EnsureShapeTable(); }
  void SetUp() override {
    w = std::make_unique<CAttributeTestWorld>();
    InstallGameMapSide();
    w->Main()->MakeCurrent();
    SEntityType& worker = w->World().Type(TT_WORKER);
    worker.MoveShell->fPathUnitPerFrame = 0.5f;
    for (int k = 0; k < kHarvestKindCount; ++k) {
      worker.HarvestShell->CarryableAmount[k] = 10.0f;
      worker.HarvestShell->WorkTime[k] = kHarvestRateFactor / 2.0f;
    }
    w->World().Type(TT_TREE).fP.Hp = 0.0f;
    OnHarvestShell& tree = *w->World().Type(TT_TREE).OnHarvestShell;
    tree.fResourceAmount = 100.0f;
    tree.fHarvestSpeed = 4.0f;
    tree.cResourceType = kResourceKindWood;
    tree.cWorkSpace = 2;
    w->World().Type(TT_GOLDMINE).fP.Hp = 0.0f;
    OnHarvestShell& mine = *w->World().Type(TT_GOLDMINE).OnHarvestShell;
    mine.fResourceAmount = 500.0f;
    mine.fHarvestSpeed = 4.0f;
    mine.cResourceType = kResourceKindGold;
    mine.cWorkSpace = 3;
    w->SetFrame(10);
  }
  void TearDown() override {
    RemoveGameMapSide();
    w.reset();
  }
  SEntity* Make(WORD type, SHORT x, SHORT y, BYTE owner = 1) {
    return w->World().Manager().CreateEntityAt(1, w->World().MapEntity(), CellPos{x, y, 0}, type, owner, nullptr, 0,
                                               nullptr, 0.0f);
  }
  SEntity* Home(SHORT x, SHORT y, BYTE owner = 1, float progress = 100.0f) {
    SEntity* home = Make(TT_BUILDING, x, y, owner);
    home->dwFlags2 |= kTakesWood | kTakesGold;
    if (OnBuildPart* site = g_pCAOnBuild->GetOnBuildPart(home)) site->Progress = progress;
    return home;
  }
  CHarvestPart* Part(const SEntity* e) { return g_pCAHarvest->GetHarvestPart(e); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) w->Server()->Think();
  }

  std::unique_ptr<CAttributeTestWorld> w;
};

TEST_F(HarvestTest, StartHarvestRefusesWhatItCannotStartAndTheSameResource) {
  SEntity* worker = Make(TT_WORKER, 20, 20);
  SEntity* tree = Make(TT_TREE, 22, 20);
  SEntity* soldier = Make(TT_SOLDIER, 24, 24);
  EXPECT_FALSE(g_pCAHarvest->StartHarvest(soldier, tree, 0, 0, 0)) << "no part";
  EXPECT_FALSE(g_pCAHarvest->StartHarvest(worker, nullptr, 0, 0, 0));
  EXPECT_FALSE(g_pCAHarvest->StartHarvest(worker, worker, 0, 0, 0));
  ASSERT_TRUE(g_pCAHarvest->StartHarvest(worker, tree, 3, 0x10, 0x40));
  CHarvestPart* part = Part(worker);
  EXPECT_EQ(part->GetHarvestTarget()->m_dwOrder, 0x42u);
  EXPECT_EQ(part->m_cType, kResourceKindWood);
  EXPECT_EQ(g_pCAHarvest->GetTargetEntity(worker), tree);
  EXPECT_EQ(g_pCAHarvest->GetTargetType(worker), 3);
  const DWORD id = part->m_pTarget->uniqueId;
  const DWORD frame = part->m_dwActionFrame;
  w->SetFrame(20);
  EXPECT_FALSE(g_pCAHarvest->StartHarvest(worker, tree, 5, 0, 0)) << "already its resource";
  EXPECT_EQ(part->m_pTarget->uniqueId, id);
  EXPECT_EQ(part->m_pTarget->type, 3);
  EXPECT_EQ(part->m_dwActionFrame, frame);
  worker->DeadTime = 5;
  SEntity* other = Make(TT_TREE, 26, 20);
  EXPECT_FALSE(g_pCAHarvest->StartHarvest(worker, other, 0, 0, 0)) << "dead";
}

struct SDeliverCase {
  BYTE kind;
  float gold;
  float stone;
  bool emptied;
};

TEST_F(HarvestTest, DeliverCarriedGoesByTheCurrentKind) {
  const SDeliverCase cases[] = {{kResourceKindWood, 0.0f, 0.0f, false}, {kResourceKindGold, 5.0f, 2.0f, true}};
  for (const SDeliverCase& c : cases) {
    SEntity* worker = Make(TT_WORKER, 20, 20);
    CHarvestPart* part = Part(worker);
    const float before[2] = {g_aPlayerRecords[1].afResources[0], g_aPlayerRecords[1].afResources[2]};
    part->m_fCarringAmount[0] = 5.0f;
    part->m_fCarringAmount[2] = 2.0f;
    part->m_cCarringType = c.kind;
    EXPECT_EQ(g_pCAHarvest->GetCurrentResource(worker), c.emptied ? LONG{c.kind} : -1);
    g_pCAHarvest->DeliverCarried(worker);
    EXPECT_EQ(g_aPlayerRecords[1].afResources[0] - before[0], c.gold) << int(c.kind);
    EXPECT_EQ(g_aPlayerRecords[1].afResources[2] - before[1], c.stone) << int(c.kind);
    EXPECT_EQ(part->m_fCarringAmount[0], c.emptied ? 0.0f : 5.0f) << int(c.kind);
  }
}

TEST_F(HarvestTest, AWorkerThatCarriesNothingHasNoCurrentResourceWhileItWorks) {
  SEntity* worker = Make(TT_WORKER, 20, 20);
  SEntity* tree = Make(TT_TREE, 21, 20);
  Home(40, 20);
  ASSERT_TRUE(g_pCAHarvest->StartHarvest(worker, tree, 0, 0, 0));
  Part(worker)->SetActionState(eHarvesting);
  Part(worker)->m_fHarvestRate = 0.0f;
  Part(worker)->m_cCarringType = kResourceKindWood;
  EXPECT_TRUE(g_pCAHarvest->IsHarvesting(worker));
  EXPECT_EQ(g_pCAHarvest->GetCurrentResource(worker), -1);
  EXPECT_EQ(g_pCAHarvest->GetCurrentResource(tree), -1) << "no part";
  EXPECT_TRUE(g_pCAHarvest->IsIdle(tree));
}

TEST_F(HarvestTest, DropSitesNearAndTheTripEstimate) {
  // The search counts world-grid cells (two map cells each) around the
  // centre's cell: 25 of them reach 50 map cells.
  SEntity* worker = Make(TT_WORKER, 6, 4);
  SEntity* tree = Make(TT_TREE, 6, 6);
  Home(6, 14, 2);          // another owner
  Home(12, 10, 1, 50.0f);  // unfinished
  Home(58, 58);            // beyond the radius
  EXPECT_EQ(g_pCAHarvest->FindDropSiteNear(worker, tree, kResourceKindWood), nullptr);
  SEntity* home = Home(2, 16);
  home->dwFlags2 = kTakesStone;
  EXPECT_EQ(g_pCAHarvest->FindDropSiteNear(worker, tree, kResourceKindWood), nullptr) << "takes stone only";
  EXPECT_EQ(g_pCAHarvest->FindDropSiteNear(worker, tree, 2), home);
  EXPECT_EQ(g_pCAHarvest->FindDropSiteNear(worker, tree, kAnyResourceKind), nullptr) << "bit 3 not set";
  home->dwFlags2 = kTakesStone | 8u;
  EXPECT_EQ(g_pCAHarvest->FindDropSiteNear(worker, tree, kAnyResourceKind), home);

  const float d = g_pCAHarvest->GetFootprintDistance(home, tree);
  EXPECT_GT(d, 0.0f);
  const float c = 10.0f * 2.0f;
  const float expected = c / (c + (d * 0.5f + 2.0f) * 195.0f * 2.0f * 1.15f + 3333.3333f) * 1.0f;
  EXPECT_EQ(g_pCAHarvest->EstimateRate(worker, home, tree, 10.0f, 2.0f), expected);
  w->World().Type(TT_WORKER).HarvestShell->WorkSpace[1] = 3.0f;
  EXPECT_EQ(g_pCAHarvest->EstimateRate(worker, home, tree, 10.0f, 2.0f), expected * 3.0f);
  EXPECT_EQ(g_pCAHarvest->EstimateRate(nullptr, home, tree, 10.0f, 2.0f), 0.0f);
}

// A query of the tests: the entities met with their steps, in order; the
// routine may stop it and widen it.
class CListedQuery : public IHarvestQuery {
 public:
  float GetStep() const override { return m_fStep; }
  void SetMaxDistance(float distance) override { m_fMax = distance; }
  void Stop() override { m_bStopped = true; }
  template <typename Search, typename Visit>
  void Run(Search& search, Visit visit, const std::vector<std::pair<SEntity*, float>>& met) {
    for (const auto& [entity, step] : met) {
      if (m_bStopped || step > m_fMax) return;
      m_fStep = step;
      ++m_iVisited;
      visit(search, *this, entity);
    }
  }
  float m_fStep = 0.0f;
  float m_fMax = 99999.0f;
  bool m_bStopped = false;
  int m_iVisited = 0;
};

TEST_F(HarvestTest, TheHomeIsTheNearestFinishedBuildingOfTheOwner) {
  SEntity* site = Home(30, 20, 1, 40.0f);
  SEntity* ally = Home(30, 30, 2);
  SEntity* home = Home(40, 20);
  SHomeSearch search;
  search.ucOwner = 1;
  search.ucKind = kResourceKindWood;
  CListedQuery query;
  query.Run(search, VisitHomeCandidate, {{ally, 8.0f}, {site, 10.0f}, {home, 12.0f}});
  EXPECT_EQ(search.pFound, home);
  EXPECT_EQ(search.fStep, 12.0f);
  EXPECT_TRUE(query.m_bStopped);
  SHomeSearch allyOnly;
  allyOnly.ucOwner = 1;
  CListedQuery second;
  second.Run(allyOnly, VisitHomeCandidate, {{ally, 8.0f}});
  EXPECT_EQ(allyOnly.pFound, nullptr);
}

TEST_F(HarvestTest, AWoodSearchWithAReferencePrefersATreeNearTheOldOne) {
  SEntity* old = Make(TT_TREE, 40, 40);
  SEntity* first = Make(TT_TREE, 20, 40);
  SEntity* close = Make(TT_TREE, 43, 40);
  SEntity* later = Make(TT_TREE, 41, 44);
  SEntity* gold = Make(TT_GOLDMINE, 40, 43);
  struct SCase {
    const char* name;
    std::vector<std::pair<SEntity*, float>> met;
    BYTE far;
    SEntity* found;
    bool stopped;
  };
  const std::vector<SCase> cases = {
      {"the near tree within the spread", {{first, 3.0f}, {gold, 4.0f}, {close, 8.0f}, {later, 14.0f}}, 0, close, true},
      {"nothing met", {}, 0, nullptr, false},
      {"a far best is refused without the far flag", {{first, 3.0f}}, 0, nullptr, false},
      {"a far best is taken with it", {{first, 3.0f}}, 1, first, false},
  };
  for (const SCase& c : cases) {
    SResourceSearch search;
    search.ucKind = kResourceKindWood;
    search.bReference = 1;
    search.pReference = old;
    search.fLimit = 5.0f;
    CListedQuery query;
    query.Run(search, VisitResourceCandidate, c.met);
    FinishResourceSearch(search, c.far);
    EXPECT_EQ(search.pFound, c.found) << c.name;
    EXPECT_EQ(query.m_bStopped, c.stopped) << c.name;
  }
  SResourceSearch plain;
  plain.ucKind = kResourceKindWood;
  CListedQuery query;
  query.Run(plain, VisitResourceCandidate, {{gold, 2.0f}, {first, 3.0f}, {close, 4.0f}});
  EXPECT_EQ(plain.pFound, first);
  EXPECT_EQ(plain.fStep, 3.0f);
  EXPECT_EQ(query.m_iVisited, 2);
}

TEST_F(HarvestTest, TheGoldSearchTakesTheLeastCrowdedMine) {
  SEntity* a = Make(TT_GOLDMINE, 20, 20);
  SEntity* b = Make(TT_GOLDMINE, 30, 20);
  SEntity* c = Make(TT_GOLDMINE, 40, 20);
  SEntity* d = Make(TT_GOLDMINE, 50, 20);
  SEntity* tree = Make(TT_TREE, 25, 25);
  auto spare = [](SEntity* e, BYTE value) { g_pCAOnGather->GetResourcePart(e)->m_ucSpare = value; };
  // Spare byte 0 met first ends the search.
  spare(a, 0);
  SGoldSearch first;
  CListedQuery q1;
  q1.Run(first, VisitGoldCandidate, {{tree, 1.0f}, {a, 5.0f}, {b, 6.0f}});
  EXPECT_EQ(first.pFound, a);
  EXPECT_TRUE(q1.m_bStopped);
  EXPECT_EQ(q1.m_fMax, 17.0f);
  // Otherwise 12 further and the smallest, the first of equals.
  spare(a, 3);
  spare(b, 2);
  spare(c, 2);
  spare(d, 0);
  SGoldSearch second;
  CListedQuery q2;
  q2.Run(second, VisitGoldCandidate, {{a, 5.0f}, {b, 9.0f}, {c, 12.0f}, {d, 18.0f}});
  EXPECT_EQ(second.pFound, b);
  EXPECT_FALSE(q2.m_bStopped);
  EXPECT_EQ(q2.m_iVisited, 3) << "the mine at 18 lies beyond 5 + 12";
}

TEST_F(HarvestTest, TheHomeSearchBannerIsFramed) {
  const std::string banner = CalcHomeCrashBanner();
  const std::string stars(85, '*');
  const std::string framed = "*" + std::string(34, ' ') + "CHarvest::CalcHome()  crash" + std::string(22, ' ') + "*";
  ASSERT_EQ(framed.size(), 85u);
  EXPECT_EQ(banner, stars + "\n" + framed + "\n" + stars + "\n");
}

// The states a worker passes through, frame by frame, and the frames of
// each.
struct STripLog {
  std::vector<BYTE> states;
  int Count(BYTE state) const {
    int n = 0;
    for (BYTE s : states) n += s == state ? 1 : 0;
    return n;
  }
};

// One whole trip from a tree beside the worker to a home 14 cells away:
// five frames of work, the walk home, the delivery and the rest.
void HarvestCheckWholeTrip(HarvestTest& t) {
  SEntity* worker = t.Make(TT_WORKER, 20, 20);
  SEntity* tree = t.Make(TT_TREE, 21, 20);
  SEntity* home = t.Home(34, 20);
  ASSERT_TRUE(g_pCAHarvest->StartHarvest(worker, tree, 0, 0, 0));
  const float wood = g_aPlayerRecords[1].afResources[kResourceKindWood];
  STripLog log;
  std::vector<float> loads;
  int deliveredAt = -1;
  for (int frame = 0; frame < 400 && deliveredAt < 0; ++frame) {
    t.Frames(1);
    log.states.push_back(t.Part(worker)->m_ucActionState);
    loads.push_back(t.Part(worker)->m_fCarringAmount[kResourceKindWood]);
    if (g_aPlayerRecords[1].afResources[kResourceKindWood] != wood) deliveredAt = frame;
  }
  ASSERT_GE(deliveredAt, 0) << "never delivered";
  EXPECT_EQ(t.Part(worker)->m_fHarvestRate, 2.0f);
  EXPECT_EQ(g_aPlayerRecords[1].afResources[kResourceKindWood] - wood, 10.0f);
  EXPECT_EQ(g_pCAOnGather->GetAmount(tree), 90.0f);
  // The loads 2, 4, 6, 8, 10 in five frames of work.
  std::vector<float> rising;
  for (float load : loads)
    if (load > 0.0f && (rising.empty() || load != rising.back())) rising.push_back(load);
  EXPECT_EQ(rising, (std::vector<float>{2.0f, 4.0f, 6.0f, 8.0f, 10.0f}));
  EXPECT_EQ(g_pCAHarvest->GetHomeEntity(worker), home);
  EXPECT_EQ(g_pCAOnGather->GetWorkload(tree), 0.0f) << "the place is given back";
  // The worker unpacks in the next frames; then it rests at home 100
  // frames before the next trip begins.
  for (int frame = 0; frame < 3 && t.Part(worker)->m_ucActionState != eHarvestUnGarrisonFromHome; ++frame) t.Frames(1);
  ASSERT_EQ(t.Part(worker)->m_ucActionState, eHarvestUnGarrisonFromHome);
  int rest = 0;
  for (; rest < 200 && t.Part(worker)->m_ucActionState == eHarvestUnGarrisonFromHome; ++rest) t.Frames(1);
  EXPECT_GE(rest, 98);
  EXPECT_LE(rest, 101);
  EXPECT_NE(t.Part(worker)->m_ucActionState, eHarvestUnGarrisonFromHome);
}

// The walk towards a far resource is made once: when it ends still outside
// the range (the move measures otherwise than the range test), the worker
// goes on to the resource instead of ordering the same walk again for ever.
TEST_F(HarvestTest, AWalkTowardsAFarResourceIsNotOrderedAgainWhenItEndsShort) {
  SEntity* worker = Make(TT_WORKER, 10, 20);
  SEntity* tree = Make(TT_TREE, 45, 20);
  Home(8, 20);
  ASSERT_TRUE(g_pCAHarvest->StartHarvest(worker, tree, 0, 0, 0));
  int frame = 0;
  for (; frame < 5 && Part(worker)->m_ucActionState != eHarvestGoingToResourceNear; ++frame) Frames(1);
  ASSERT_EQ(Part(worker)->m_ucActionState, eHarvestGoingToResourceNear);
  ASSERT_TRUE(g_pCAMove->IsMoving(worker));
  Frames(3);
  // The walk ends where the worker stands, 35 cells from the tree.
  g_pCAMove->Stop(worker);
  for (frame = 0; frame < 5 && Part(worker)->m_ucActionState == eHarvestGoingToResourceNear; ++frame) Frames(1);
  EXPECT_EQ(Part(worker)->m_ucActionState, eHarvestGoingToResource);
  EXPECT_EQ(g_pCAHarvest->GetTargetEntity(worker), tree);
  // The walk to the resource itself follows, and a later trip may walk
  // near again.
  EXPECT_EQ(Part(worker)->GetHarvestTarget()->flags & kHarvestTargetWalkedNear, 0u);
}

// A loaded worker whose wait on its walk the load took up again goes on
// as soon as that wait ends, as the worker of the uninterrupted game does:
// it does not wait a second time for a move that has begun since.
TEST_F(HarvestTest, AWaitTheLoadTookUpAgainEndsOnceAndTheTripGoesOn) {
  for (const bool loaded : {false, true}) {
    SCOPED_TRACE(loaded ? "loaded" : "uninterrupted");
    const SHORT y = loaded ? 40 : 20;
    SEntity* worker = Make(TT_WORKER, 10, y);
    SEntity* tree = Make(TT_TREE, 45, y);
    SEntity* far = Make(TT_BUILDING, 10, static_cast<SHORT>(y + 12), 2);
    Home(8, y);
    ASSERT_TRUE(g_pCAHarvest->StartHarvest(worker, tree, 0, 0, 0));
    for (int frame = 0; frame < 5 && Part(worker)->m_ucActionState != eHarvestGoingToResourceNear; ++frame) Frames(1);
    ASSERT_EQ(Part(worker)->m_ucActionState, eHarvestGoingToResourceNear);
    ASSERT_EQ(Part(worker)->GetState(), CThinker::WAITING);
    // As a load leaves it: active when saved, its wait on the walk taken
    // up again by the move's own load.
    if (loaded) Part(worker)->m_bResumeWait = 1;
    Frames(3);
    // The walk ends, and before the worker's next step another one begins.
    g_pCAMove->Stop(worker);
    ASSERT_TRUE(g_pCAMove->MoveTo(worker, CommandContainer::TargetOf(far), eTypeHarvest, 0, nullptr, 0.0f, 1.0f));
    Frames(1);
    EXPECT_EQ(Part(worker)->m_bResumeWait, 0);
    EXPECT_EQ(Part(worker)->m_ucActionState, eHarvestGoingToResource);
    EXPECT_EQ(g_pCAHarvest->GetTargetEntity(worker), tree);
  }
}

TEST_F(HarvestTest, ATripFillsInFiveFramesWalksHomeDeliversAndRests) { HarvestCheckWholeTrip(*this); }

// A started game's map grid is complete: the home's footprint closes the
// cells it stands on, so the worker stops beside it, not at its centre.
TEST_F(HarvestTest, ATripEndsAtAHomeWhoseFootprintClosesItsCells) {
  CMap* map = w->World().Map();
  ASSERT_NE(CreateMapGridForMap(map, map->m_iWidth, map->m_iHeight, 0, 0), nullptr);
  HarvestCheckWholeTrip(*this);
}

// The reachable-area query leaves its own aim (cell -1, -1 of no map) after
// the last cell of the path it found; a worker sent along it walked on past
// its home or mine towards the map's corner.
struct SHandOverCase {
  const char* name;
  std::vector<std::pair<SHORT, SHORT>> cells;
  bool transport;  // a transport waypoint after the cells
  bool aim;        // the query's aim at the end
  LONG points;
  BYTE success;
};

TEST_F(HarvestTest, AHandedOverSearchPathDropsTheQueryAimAndLeadsToTheFind) {
  const EntityId map = w->World().MapEntity()->Id;
  const EntityId carrier = Make(TT_BUILDING, 40, 40)->Id;
  const SHandOverCase cases[] = {
      {"cells then the aim", {{46, 25}, {45, 25}, {0, 0}}, false, true, 3, 1},
      {"cells alone", {{46, 25}, {45, 25}}, false, false, 2, 1},
      {"the aim alone", {}, false, true, 0, 0},
      {"nothing", {}, false, false, 0, 0},
      {"a transport before the aim", {{10, 12}}, true, true, 2, 1},
  };
  for (const SHandOverCase& c : cases) {
    SCOPED_TRACE(c.name);
    WaypointList path;
    path.Init(kAttackPathLimit);
    for (const auto& [x, y] : c.cells) {
      MapPos pos;
      pos.eidMap = map;
      pos.sp = {x, y, 0};
      path.AppendPos(pos);
    }
    if (c.transport) path.AppendTransport(map, carrier);
    if (c.aim) {
      MapPos aim;
      aim.sp = {-1, -1, 0};
      path.AppendPos(aim);
    }
    CAttackPath record(nullptr);
    record.AppendPoint(SPathPoint{map, 3, 3});
    HandOverSearchPath(&record, path);
    ASSERT_EQ(record.GetPointCount(), c.points);
    EXPECT_EQ(record.m_bSuccess, c.success);
    for (LONG i = 0; i < static_cast<LONG>(c.cells.size()); ++i) {
      EXPECT_EQ(record.GetPoints()[i].x, c.cells[i].first);
      EXPECT_EQ(record.GetPoints()[i].y, c.cells[i].second);
      EXPECT_TRUE(record.GetPoints()[i].id.SameEntity(map));
    }
    if (c.transport) {
      EXPECT_TRUE(record.GetPoints().back().IsBlocker());
      EXPECT_TRUE(record.GetPoints().back().id.SameEntity(carrier));
    }
  }
}

TEST_F(HarvestTest, ATreeOfTheWoodAndManaTypeFillsThreeKinds) {
  SEntityType& type = w->World().Type(TT_GOLDMINE);
  type.etiIndex.dwUniqueId = kHarvestWoodManaBonusTypeId;
  SEntity* worker = Make(TT_WORKER, 20, 20);
  SEntity* mine = Make(TT_GOLDMINE, 21, 20);
  Home(34, 20);
  ASSERT_TRUE(g_pCAHarvest->StartHarvest(worker, mine, 0, 0, 0));
  for (int frame = 0; frame < 100 && !g_pCAHarvest->IsHarvesting(worker); ++frame) Frames(1);
  ASSERT_TRUE(g_pCAHarvest->IsHarvesting(worker));
  const float* load = Part(worker)->m_fCarringAmount;
  const float gold = load[0];
  ASSERT_GT(gold, 0.0f);
  EXPECT_EQ(load[1], 0.6f * gold);
  EXPECT_EQ(load[3], 0.3f * gold);
  EXPECT_EQ(load[2], 0.0f);
}

TEST_F(HarvestTest, AWorkerWithoutAResourceFinishesItsTripAndStops) {
  SEntity* worker = Make(TT_WORKER, 20, 20);
  SEntity* tree = Make(TT_TREE, 21, 20);
  Home(34, 20);
  g_pCAOnGather->SetAmount(tree, 0.0f);
  ASSERT_TRUE(g_pCAHarvest->StartHarvest(worker, tree, 0, kHarvestTargetFinishCommand, 0));
  Part(worker)->m_fCarringAmount[kResourceKindWood] = 4.0f;
  Part(worker)->m_cCarringType = kResourceKindWood;
  const float wood = g_aPlayerRecords[1].afResources[kResourceKindWood];
  int frame = 0;
  for (; frame < 400 && !g_pCAHarvest->IsIdle(worker); ++frame) Frames(1);
  EXPECT_TRUE(g_pCAHarvest->IsIdle(worker)) << "after " << frame << " frames";
  EXPECT_EQ(g_aPlayerRecords[1].afResources[kResourceKindWood] - wood, 4.0f);
  EXPECT_EQ(Part(worker)->m_bOutOfWork, 1);
  EXPECT_EQ(g_pCAHarvest->GetTargetEntity(worker), nullptr);
}

TEST_F(HarvestTest, TheCommandsReachTheControllersThroughTheirServices) {
  ICommandServices services;
  SEntity* worker = Make(TT_WORKER, 20, 20);
  SEntity* tree = Make(TT_TREE, 22, 20);
  SEntity* mine = Make(TT_GOLDMINE, 26, 20);
  SEntity* soldier = Make(TT_SOLDIER, 30, 20);
  EXPECT_TRUE(services.HasHarvestData(worker));
  EXPECT_FALSE(services.HasHarvestData(soldier));
  EXPECT_TRUE(services.HasGatherData(tree));
  EXPECT_FALSE(services.HasGatherData(worker));
  EXPECT_EQ(services.GetResourceKind(tree), kResourceKindWood);
  EXPECT_EQ(services.GetResourceKind(soldier), 0);
  EXPECT_EQ(services.GetHarvestLoad(worker, kResourceKindWood), 1.0f);
  EXPECT_EQ(services.GetFreeCapacity(tree), 2.0f);
  EXPECT_EQ(services.GetHarvestResource(worker), nullptr);
  ASSERT_TRUE(services.StartHarvest(worker, tree, kResourceKindWood, 3, 2));
  EXPECT_EQ(services.GetHarvestResource(worker), tree);
  EXPECT_EQ(g_pCAHarvest->GetTargetType(worker), 3);
  EXPECT_FALSE(services.StartHarvest(worker, tree, kResourceKindWood, 3, 2)) << "the same resource";
  std::vector<SEntity*> found;
  services.FindAround(tree, 3, found);
  EXPECT_NE(std::find(found.begin(), found.end(), mine), found.end());
  EXPECT_EQ(std::find(found.begin(), found.end(), soldier), found.end()) << "4 grid cells away";
  Frames(1);
  services.StopHarvest(worker);
  EXPECT_TRUE(g_pCAHarvest->IsIdle(worker));
  EXPECT_EQ(g_pCAHarvest->GetTargetEntity(worker), nullptr);
}

// A hand-made way: no points, or one point (no entity, cell 5, 7) with
// its break point at it; final, successful, size 1, asked at frame 300,
// range 2, no target, start and break position zero.
void PutHarvestPath(std::vector<BYTE>& bytes, bool onePoint) {
  PutU32(bytes, onePoint ? 1u : 0u);
  if (onePoint) {
    bytes.resize(bytes.size() + 8, 0);
    for (BYTE b : {5, 0, 7, 0}) bytes.push_back(b);
  }
  PutU32(bytes, onePoint ? 0u : 0xFFFFFFFFu);  // break-point index (-1 none)
  for (BYTE b : {BYTE{onePoint}, BYTE{onePoint}, BYTE{0}, BYTE{0}}) bytes.push_back(b);
  PutU32(bytes, 0x3F800000u);  // size 1
  PutU32(bytes, 300);          // request frame
  PutU32(bytes, 0x40000000u);  // range 2
  bytes.resize(bytes.size() + 37 + 26 + 26, 0);
}

// The hand-made record of a worker's part: thinker (sleep 0, IDLE), the
// target's base record (58 zero bytes: no target), order word 0x42, no
// resource, action frame 9, state 7, then the fields: the walk ordered, the
// last find 12 steps away, a way of one point to the resource, none home.
std::vector<BYTE> HarvestRecordFixture() {
  std::vector<BYTE> bytes = {0, 0};
  bytes.resize(bytes.size() + kAttributeTargetRecordSize, 0);
  PutU32(bytes, 0x42);
  bytes.resize(bytes.size() + 8, 0);
  PutU32(bytes, 9);
  bytes.push_back(7);
  bytes.push_back(1);                                  // carrying kind
  for (DWORD f : {0u, 0x40C00000u, 0u, 0x3F800000u})  // loads 0, 6, 0, 1
    PutU32(bytes, f);
  PutU32(bytes, 0xABCD);       // saved word
  bytes.push_back(1);          // resource kind
  PutU32(bytes, 0x40000000u);  // rate 2
  PutU32(bytes, 0x3F400000u);  // empty ratio 0.75
  PutU32(bytes, 0x3E800000u);  // estimate 0.25
  bytes.push_back(0);          // reservation flag
  bytes.resize(bytes.size() + 8, 0);
  bytes.resize(bytes.size() + 8, 0);  // home
  PutU32(bytes, 321);          // last step
  bytes.push_back(1);          // out of work
  bytes.push_back(1);          // claim flag
  PutU32(bytes, 0x40800000u);  // claim 4
  bytes.resize(bytes.size() + 8, 0);
  bytes.push_back(1);          // walk ordered
  PutU32(bytes, 0x41400000u);  // found 12 steps away
  PutHarvestPath(bytes, true);
  PutHarvestPath(bytes, false);
  PutU32(bytes, 0xFFFFFFFFu);  // no place among the thinkers: resting
  return bytes;
}

// Where the byte of the walk ordered stands in the fixture.
constexpr std::size_t kHarvestFixtureMoveOrderedFromEnd = 4 + (kHarvestEmptyPathSize + 12) + kHarvestEmptyPathSize + 4 + 1;

TEST_F(HarvestTest, TheRecordReadsFromItsBytesAndEveryCutIsRefused) {
  SEntity* worker = Make(TT_WORKER, 20, 20);
  const std::vector<BYTE> bytes = HarvestRecordFixture();
  ASSERT_EQ(bytes.size(), 2 + kAttributeTargetRecordSize + kHarvestTargetExtraSize + 5 + kHarvestPartFieldsSize + 12);
  CWorldStream in(0, bytes.data(), bytes.size());
  g_pCAHarvest->SerializeEntityData(worker, in);
  EXPECT_EQ(in.GetRemaining(), 0u);
  const CHarvestPart* part = Part(worker);
  EXPECT_EQ(part->GetHarvestTarget()->m_dwOrder, 0x42u);
  EXPECT_EQ(part->m_ucActionState, eHarvesting);
  EXPECT_EQ(part->m_cCarringType, 1);
  EXPECT_EQ(part->m_fCarringAmount[1], 6.0f);
  EXPECT_EQ(part->m_fCarringAmount[3], 1.0f);
  EXPECT_EQ(part->m_dwSaved, 0xABCDu);
  EXPECT_EQ(part->m_fHarvestRate, 2.0f);
  EXPECT_EQ(part->m_fEmptyRatio, 0.75f);
  EXPECT_EQ(part->m_fTripEstimate, 0.25f);
  EXPECT_EQ(part->m_dwLastStepFrame, 321u);
  EXPECT_EQ(part->m_bOutOfWork, 1);
  EXPECT_EQ(part->m_bClaim, 1);
  EXPECT_EQ(part->m_fClaimAmount, 4.0f);
  EXPECT_EQ(part->m_bMoveOrdered, 1);
  EXPECT_EQ(part->m_fFoundStep, 12.0f);
  ASSERT_EQ(part->m_pResourcePath->GetPointCount(), 1);
  EXPECT_EQ(part->m_pResourcePath->GetPoints()[0].x, 5);
  EXPECT_EQ(part->m_pResourcePath->GetPoints()[0].y, 7);
  EXPECT_EQ(part->m_pResourcePath->m_iBreakpointIndex, 0);
  EXPECT_EQ(part->m_pResourcePath->m_bFinalBreakpoint, 1);
  EXPECT_EQ(part->m_pResourcePath->m_dwPathAskTime, 300u);
  EXPECT_EQ(part->m_pResourcePath->m_fMaxRange, 2.0f);
  EXPECT_EQ(part->m_pHomePath->GetPointCount(), 0);
  EXPECT_EQ(part->m_pHomePath->m_iBreakpointIndex, -1);
  ExpectHarvestRecordBytes(g_pCAHarvest, worker, Make(TT_WORKER, 30, 30), bytes);
}

// The byte of the walk ordered is 0 or 1; a way's point count at its limit
// reads (the stream then ends early), one past it is refused.
TEST_F(HarvestTest, ARecordWithABadWalkByteOrWayCountIsRefused) {
  const std::vector<BYTE> fixture = HarvestRecordFixture();
  const std::size_t at = fixture.size() - kHarvestFixtureMoveOrderedFromEnd;
  ASSERT_EQ(fixture[at], 1);
  std::vector<BYTE> walk = fixture;
  walk[at] = 2;
  EXPECT_EQ(HarvestRecordReadCode(g_pCAHarvest, Make(TT_WORKER, 20, 20), walk.data(), walk.size()), XXX_E_BADFORMAT);
  const std::size_t count = at + 1 + 4;
  for (const auto& [points, code] : {std::pair{DWORD{kAttackPathLimit}, XXX_E_STREAMREAD},
                                     std::pair{DWORD{kAttackPathLimit + 1}, XXX_E_BADFORMAT}}) {
    std::vector<BYTE> bytes = fixture;
    for (int i = 0; i < 4; ++i) bytes[count + static_cast<std::size_t>(i)] = static_cast<BYTE>(points >> (8 * i));
    EXPECT_EQ(HarvestRecordReadCode(g_pCAHarvest, Make(TT_WORKER, 30, 20), bytes.data(), bytes.size()), code) << points;
  }
}

// Read from a game's save, the frame of the last step may not lie after the
// save's frame: at it the record is read, one after it is refused.
TEST_F(HarvestTest, TheLastStepOfALoadedRecordIsNotAfterTheSave) {
  w->SetFrame(400);
  const DWORD now = XxxGetGameServerFrame();
  const std::vector<BYTE> fixture = HarvestRecordFixture();
  const std::size_t at = fixture.size() - kHarvestFixtureMoveOrderedFromEnd - 8 - 4 - 1 - 1 - 4;
  ASSERT_EQ(fixture[at], 321 & 0xFF);
  std::vector<DWORD> remap(kLoadRemapSize, 0);
  DWORD* const before = g_pLoadRemap;
  g_pLoadRemap = remap.data();
  SHORT x = 20;
  for (const auto& [frame, code] : {std::pair{now, 0u}, std::pair{now + 1, XXX_E_BADFORMAT}}) {
    std::vector<BYTE> bytes = fixture;
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<BYTE>(frame >> (8 * i));
    CWorldStream in(3, bytes.data(), bytes.size());
    DWORD got = 0;
    try {
      g_pCAHarvest->SerializeEntityData(Make(TT_WORKER, x, 20), in);
    } catch (CXxxException& e) {
      got = e.GetCode();
    }
    EXPECT_EQ(got, code) << frame - now;
    x = static_cast<SHORT>(x + 10);
  }
  g_pLoadRemap = before;
}

}  // namespace
