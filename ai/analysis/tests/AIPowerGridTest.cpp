// The power grids of the computer player's worlds: units adding and taking
// out their power, the area and cell tests, the dirty blocks, the cached
// danger of the powers in range, the power part's 2-second refresh and its
// saved lists, and the settings part.
#include <gtest/gtest.h>

#include <vector>

#include "ai/analysis/AIPowerPart.h"
#include "ai/analysis/AISettings.h"
#include "ai/analysis/AIWorldElement.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/entities/AIWorldUnitElement.h"
#include "ai/analysis/tests/AIPowerUnitSupport.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/player/tests/AIRecordTestSupport.h"
#include "ai/tests/AITestWorld.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/control/Controllers.h"
#include "world/entities/EntityManager.h"
#include "world/entities/AreaQuery.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

// A node whose distance and power the test sets.
class CAITestRangeNode : public CAIE_World::CPowersInRange::CNode {
 public:
  CAITestRangeNode(float distance, float power) : m_fDistance(distance), m_fPower(power) {}
  float GetDistanceFrom(const MapPos&) const override { return m_fDistance; }
  float GetForcePower() const override { return m_fPower; }
  float m_fDistance;
  float m_fPower;
};

class AIPowerGrid : public AITest {
 protected:
  static void SetUpTestSuite() { EnsureShapeTable(); }
  void SetUp() override {
    AITest::SetUp();
    CreateQueryMarkBuffers();
    CShapeQuery::InitPool();
    grid = AWorld::CreateWorld(world.MapEntity(), kTestMapSize, kTestMapSize);
  }
  void TearDown() override {
    AITest::TearDown();
    if (attack != nullptr) {
      SEntitySlotIterator all(nullptr);
      while (SEntity* e = all.Next())
        if (e->apData[ED_ATTACK] == attack.get()) e->apData[ED_ATTACK] = nullptr;
      attack.reset();
    }
    for (SEntity* e : placed) CAOnWorld::DeleteOnWorldData(e);
    CShapeQuery::FreePool();
    AWorld::DeleteWorld(world.MapEntity());
    FreeQueryMarkBuffers();
  }

  // The player of slot 1 with the world element of the test map.
  CAIPlayer& Player(DWORD mode = kAIModeSelfDriven) {
    return AIGiveTestWorldElement(NewPlayer(kAITestSlot), world, mode);
  }
  CAIE_World& World(CAIPlayer& player) { return *AIGetWorldElement(&player, Pos(0, 0)); }
  // The fighters hit the ground within 10 cells and cost 100.
  void ArmFighters() {
    weapon.cBreakMedia = 1;
    weapon.fRange = 10.0f;
    SEntityType& type = world.TypeOf(12);
    type.AttackShell->weapons.resize(1);
    type.AttackShell->weapons[0].pWeapon = &weapon;
    type.OnProduceShell = std::make_unique<OnProduceShell>();
    type.OnProduceShell->resources.af[0] = 100.0f;
  }
  MapPos Pos(SHORT x, SHORT y) {
    MapPos pos;
    pos.FromCell(world.MapEntity()->Id, x, y);
    return pos;
  }
  // A fighter of the owner at the cell with its world-unit element, whose
  // wanted power the test sets: the half cell, ranges and weights.
  CAIE_WorldUnit* Unit(CAIPlayer& player, SHORT x, SHORT y, LONG inner, LONG outer, float ground, float air,
                       BYTE owner = kAITestEnemySlot) {
    return AIPowerTestUnit(player, world, x, y, inner, outer, ground, air, owner);
  }
  // The unit's entity gets its OnWorld data, as a unit in the game has it:
  // the records' set-up of a loaded game gives it its world-unit element.
  void OnWorld(CAIE_WorldUnit* unit) {
    CAOnWorld::CreateOnWorldData(unit->GetEntity(), grid);
    placed.push_back(unit->GetEntity());
  }
  // Reads the power part's state from the bytes: its result code.
  static DWORD ReadState(CAIP_Power& power, std::vector<BYTE> bytes) {
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
    try {
      power.SerializeState(stream);
    } catch (CXxxException& e) {
      return e.GetCode();
    }
    return XXX_OK;
  }
  static std::vector<const CAIE*> Tracked(const CAIP_Power& power) {
    std::vector<const CAIE*> order;
    for (_VElement* at = power.GetTrackedUnits().head; at != nullptr; at = at->next)
      order.push_back(static_cast<CAIElementLink*>(at)->m_pElement);
    return order;
  }
  static bool AllZero(const CAIE_World& w) {
    for (LONG y = 0; y < w.GetGridHeight(); ++y)
      for (LONG x = 0; x < w.GetGridWidth(); ++x) {
        const CAIE_World::SCell& c = *w.CellAt(x, y);
        if (c.llReachGround != 0 || c.llReachAir != 0 || c.llZoneGround != 0 || c.llZoneAir != 0) return false;
      }
    for (LONG y = 0; y < w.GetBlockHeight(); ++y)
      for (LONG x = 0; x < w.GetBlockWidth(); ++x)
        if (w.BlockCountAt(x, y) != 0) return false;
    return true;
  }
  static void InThink(CAIPlayer& player, DWORD clock) {
    player.m_bThinking = 1;
    player.m_dwClock = clock;
    AIGetPowerPart(&player)->ProcessUpdates();
    player.m_bThinking = 0;
  }

  CAITestWorld world;
  WeaponShell weapon;
  std::unique_ptr<CAttackPart> attack;
  CWorldAttribute* grid = nullptr;
  std::vector<SEntity*> placed;
};

TEST_F(AIPowerGrid, TheGridsFollowTheWorldsSize) {
  CAIPlayer& player = Player();
  CAIE_World& w = World(player);
  // Units stand on cells of half the World data's: 2 x kTestMapSize of
  // them across, in power cells of 2 x 2 and blocks of 8 x 8.
  EXPECT_EQ(w.GetGridWidth(), kTestMapSize);
  EXPECT_EQ(w.GetGridHeight(), kTestMapSize);
  EXPECT_EQ(w.GetBlockWidth(), kTestMapSize / 4);
  EXPECT_EQ(w.GetPowersInRange().GetWidth(), kTestMapSize / 4);
  EXPECT_TRUE(AllZero(w));
  // The element joined the power part and leaves it with its record.
  EXPECT_EQ(AIGetPowerPart(&player)->GetElements().count, 1);
}

// A unit in the far corner of the map (its cell 2 x kTestMapSize - 6, a
// power cell of kTestMapSize - 3) adds its power there, not at the edge of
// a grid that ends half-way across.
TEST_F(AIPowerGrid, AUnitInTheFarCornerOfTheMapAddsItsPowerWhereItStands) {
  CAIPlayer& player = Player();
  CAIE_World& w = World(player);
  const SHORT far = static_cast<SHORT>(kTestMapSize - 3);
  CAIE_WorldUnit* unit = Unit(player, 2 * far, 2 * far, 2, 4, 3.0f, 0.0f);
  ASSERT_EQ(unit->m_Wanted.sX, far);
  w.AddUnitPower(unit);
  ASSERT_NE(w.CellAt(far, far), nullptr);
  EXPECT_GT(w.CellAt(far, far)->llReachGround, 0);
  const LONG half = kTestMapSize / 2 - 1;
  EXPECT_EQ(w.CellAt(half, half)->llReachGround, 0);
  EXPECT_EQ(w.CellAt(kTestMapSize, far), nullptr);
}

TEST_F(AIPowerGrid, AddingTwiceGivesTheGridOfOnceAndZeroWeightsChangeNothing) {
  CAIPlayer& player = Player();
  CAIE_World& w = World(player);
  const DWORD empty = w.GetGridChecksum();
  CAIE_WorldUnit* idle = Unit(player, 20, 20, 2, 3, 0.0f, 0.0f);
  w.AddUnitPower(idle);
  EXPECT_TRUE(idle->IsRegistered());
  EXPECT_EQ(w.GetRegisteredUnits().count, 1);
  EXPECT_EQ(w.GetGridChecksum(), empty);
  CAIE_WorldUnit* unit = Unit(player, 30, 30, 2, 4, 3.0f, 1.5f);
  w.AddUnitPower(unit);
  const DWORD once = w.GetGridChecksum();
  EXPECT_NE(once, empty);
  w.AddUnitPower(unit);
  EXPECT_EQ(w.GetGridChecksum(), once);
  EXPECT_EQ(w.GetRegisteredUnits().count, 2);
  // The centre is in reach, the outer ring in the zone.
  const CAIE_World::SCell& centre = *w.CellAt(15, 15);
  EXPECT_EQ(centre.llReachGround, 3 * kAIPowerScale);
  EXPECT_EQ(centre.llReachAir, 3 * kAIPowerScale / 2);
  EXPECT_EQ(centre.llZoneGround, 0);
  EXPECT_EQ(w.CellAt(15 + 4, 15)->llZoneGround, 3 * kAIPowerScale);
  EXPECT_EQ(w.CellAt(15 + 5, 15)->llZoneGround, 0);
}

TEST_F(AIPowerGrid, ACircleOverTheEdgeChangesOnlyCellsInside) {
  CAIPlayer& player = Player();
  CAIE_World& w = World(player);
  CAIE_WorldUnit* corner = Unit(player, 0, 0, 3, 6, 1.0f, 0.0f);
  w.AddUnitPower(corner);
  DWORD cells = 0;
  for (LONG y = 0; y < w.GetGridHeight(); ++y)
    for (LONG x = 0; x < w.GetGridWidth(); ++x)
      if (w.CellAt(x, y)->llReachGround != 0 || w.CellAt(x, y)->llZoneGround != 0) ++cells;
  DWORD counted = 0;
  for (LONG y = 0; y < w.GetBlockHeight(); ++y)
    for (LONG x = 0; x < w.GetBlockWidth(); ++x) counted += w.BlockCountAt(x, y);
  // A quarter of the circle (about pi x 36 / 4 cells), each counted once.
  EXPECT_EQ(counted, cells);
  EXPECT_GT(cells, 20u);
  EXPECT_LT(cells, 50u);
  EXPECT_EQ(w.CellAt(-1, 0), nullptr);
  w.RemoveUnitPower(corner);
  EXPECT_TRUE(AllZero(w));
}

TEST_F(AIPowerGrid, RemovingInAnotherOrderReturnsEveryCellToZeroBitForBit) {
  CAIPlayer& player = Player();
  CAIE_World& w = World(player);
  const DWORD empty = w.GetGridChecksum();
  CAIE_WorldUnit* a = Unit(player, 20, 20, 2, 5, 1.1f, 1.1f);
  CAIE_WorldUnit* b = Unit(player, 21, 20, 1, 3, 2.3f, 0.0f);
  CAIE_WorldUnit* c = Unit(player, 20, 21, 3, 4, 0.7f, 2.3f);
  for (CAIE_WorldUnit* u : {a, b, c}) w.AddUnitPower(u);
  EXPECT_EQ(w.CellAt(10, 10)->llReachGround, AIPowerCount(1.1f) + AIPowerCount(2.3f) + AIPowerCount(0.7f));
  for (CAIE_WorldUnit* u : {b, a, c}) w.RemoveUnitPower(u);
  EXPECT_TRUE(AllZero(w));
  EXPECT_EQ(w.GetGridChecksum(), empty);
  EXPECT_EQ(w.GetRegisteredUnits().count, 0);
  // A second removal changes nothing.
  w.RemoveUnitPower(a);
  EXPECT_EQ(w.GetGridChecksum(), empty);
}

TEST_F(AIPowerGrid, TheAreaAndCellTests) {
  CAIPlayer& player = Player();
  CAIE_World& w = World(player);
  // One cell of reach power (range 0) at power cell (10, 10).
  w.AddUnitPower(Unit(player, 20, 20, 1, 0, 2.0f, 0.0f));
  const CellPos at{20, 20, 0};
  const CellPos beside{24, 20, 0};
  float distance = -1.0f;
  EXPECT_FALSE(w.IsAreaBelowPower(&distance, at, 0, 0, kAIPowerGround, false, 0.0f));
  EXPECT_FLOAT_EQ(distance, 0.0f);
  EXPECT_TRUE(w.IsAreaBelowPower(&distance, beside, 0, 2, kAIPowerGround, false, 0.0f));
  // Radius 4 cells reaches two power cells: the unit's.
  EXPECT_FALSE(w.IsAreaBelowPower(&distance, beside, 0, 4, kAIPowerGround, false, 0.0f));
  EXPECT_FLOAT_EQ(distance, 4.0f);
  EXPECT_TRUE(w.IsAreaBelowPower(nullptr, at, 0, 0, kAIPowerAir, true, 0.0f));
  EXPECT_TRUE(w.IsAreaBelowPower(nullptr, at, 0, 0, kAIPowerGround, false, 2.0f));
  EXPECT_FALSE(w.IsAreaBelowPower(nullptr, at, 0, 0, kAIPowerGround, false, 1.99f));
  EXPECT_TRUE(w.IsAreaBelowPower(nullptr, at, 0, 0, 7, true, 0.0f));
  EXPECT_FALSE(w.IsCellBelowPower(at, kAIPowerGround, false, 0.0f));
  EXPECT_TRUE(w.IsCellBelowPower(beside, kAIPowerGround, false, 0.0f));
  EXPECT_TRUE(w.IsCellBelowPower(at, 2, false, 0.0f));
  EXPECT_TRUE(w.IsCellBelowPower({-2, 20, 0}, kAIPowerGround, false, 0.0f));
  EXPECT_TRUE(w.IsCellBelowPower({200, 20, 0}, kAIPowerGround, false, 0.0f));
  // Zone power counts only with alsoZone.
  w.AddUnitPower(Unit(player, 40, 40, 0, 0, 0.0f, 1.0f));
  EXPECT_TRUE(w.IsCellBelowPower({40, 40, 0}, kAIPowerAir, false, 0.0f));
  EXPECT_FALSE(w.IsCellBelowPower({40, 40, 0}, kAIPowerAir, true, 0.0f));
}

TEST_F(AIPowerGrid, TheAreaFreeOfPowerRoundsItsRadiusThenHalvesIt) {
  CAIPlayer& player = Player();
  CAIE_World& w = World(player);
  // Power 4 power cells (8 cells) right of the query's cell.
  w.AddUnitPower(Unit(player, 28, 20, 1, 0, 1.0f, 0.0f));
  const CAIP_Power& power = *AIGetPowerPart(&player);
  const MapPos from = Pos(20, 20);
  const struct {
    float radius;
    bool free;
  } cases[] = {{8.0f, false}, {7.5f, false}, {7.4f, false}, {7.0f, true}, {6.0f, true}, {0.0f, true}};
  for (const auto& k : cases) EXPECT_EQ(power.IsAreaFreeOfPower(from, kAIPowerGround, k.radius, false), k.free) << k.radius;
  EXPECT_TRUE(power.IsAreaFreeOfPower(from, kAIPowerAir, 8.0f, true));
  EXPECT_FALSE(power.IsCellBelowPower(Pos(28, 20), kAIPowerGround, false, 0.0f));
  EXPECT_TRUE(power.IsCellBelowPower(Pos(26, 20), kAIPowerGround, false, 0.0f));
}

TEST_F(AIPowerGrid, DangerIsCachedForOneThinkAndGrowsByDistance) {
  CAIPlayer& player = Player();
  CAIE_World::CPowersInRange& range = World(player).GetPowersInRange();
  const MapPos at = Pos(20, 20);
  // f = min(0.5 x power + 1, 8).
  CAITestRangeNode near(19.9f, 2.0f), edge(20.0f, 2.0f), far(40.0f, 30.0f), big(10.0f, 30.0f);
  range.AddNode(2, 2, &near);
  player.m_dwThinkCount = 5;
  EXPECT_FLOAT_EQ(range.DangerAt(at, &player)->fDanger, 60.0f * 2.0f);
  range.AddNode(2, 2, &edge);
  range.AddNode(2, 2, &far);
  // The same think: the cached value.
  EXPECT_FLOAT_EQ(range.DangerAt(at, &player)->fDanger, 120.0f);
  player.m_dwThinkCount = 6;
  EXPECT_FLOAT_EQ(range.DangerAt(at, &player)->fDanger, 120.0f + 10.0f * 2.0f);
  range.AddNode(2, 2, &big);
  player.m_dwThinkCount = 7;
  EXPECT_FLOAT_EQ(range.DangerAt(at, &player)->fDanger, 140.0f + 60.0f * 8.0f);
  EXPECT_EQ(range.NodesAt(at)->Nodes.count, 4);
  EXPECT_EQ(range.NodesAt(Pos(-1, 20)), nullptr);
  EXPECT_NE(range.DangerAt(Pos(2 * kTestMapSize - 1, 20), &player), nullptr);
  EXPECT_EQ(range.DangerAt(Pos(2 * kTestMapSize, 20), &player), nullptr);
  // A node that goes leaves its entry.
  near.Unlist();
  EXPECT_EQ(range.NodesAt(at)->Nodes.count, 3);
}

TEST_F(AIPowerGrid, ADirtyBlockIsPendingOnceAndOutsideBlocksAreIgnored) {
  CAIPlayer& player = Player();
  CAIE_World& w = World(player);
  w.MarkBlockDirty(1, 2);
  w.MarkBlockDirty(1, 2);
  w.MarkBlockDirty(3, 0);
  w.MarkBlockDirty(-1, 0);
  w.MarkBlockDirty(kTestMapSize / 4 - 1, kTestMapSize / 4 - 1);
  w.MarkBlockDirty(kTestMapSize / 4, 0);
  EXPECT_EQ(w.GetPendingCount(), 3u);
  w.ProcessDirtyBlocks();
  EXPECT_EQ(w.GetPendingCount(), 0u);
  w.MarkBlockDirty(1, 2);
  EXPECT_EQ(w.GetPendingCount(), 1u);
}

TEST_F(AIPowerGrid, ARescanTracksOnlyBoundUnitsWithPower) {
  CAIPlayer& player = Player();
  CAIE_World& w = World(player);
  auto place = [&](DWORD typeId, SHORT x, SHORT y, bool bind) {
    SEntity* e = world.SpawnOf(typeId, kAITestEnemySlot, x, y);
    CAOnWorld::CreateOnWorldData(e, grid);
    CAOnWorld::PlaceEntity(e, {2.0f * x + 1, 2.0f * y + 1, 0.0f}, false, grid);
    placed.push_back(e);
    if (!bind) return static_cast<CAIE_WorldUnit*>(nullptr);
    SAIEntity& record = AIBindTestRecord(player, e);
    record.apElements[eAIElementMover] = AICreateMoverElement(player, record, e);
    auto* unit = static_cast<CAIE_WorldUnit*>(AICreateWorldUnitElement(player, record, e));
    record.apElements[eAIElementWorldUnit] = unit;
    return unit;
  };
  // A worker has no Attack data: no power.
  CAIE_WorldUnit* worker = place(15, 9, 9, true);
  place(12, 10, 10, false);
  CAIE_WorldUnit* far = place(12, 30, 30, true);
  w.MarkBlockDirty(1, 1);
  w.ProcessDirtyBlocks();
  EXPECT_FALSE(worker->IsTracked());
  EXPECT_FALSE(far->IsTracked());
  EXPECT_EQ(AIGetPowerPart(&player)->GetTrackedUnits().count, 0);
}

TEST_F(AIPowerGrid, ThePowerPartRefreshesEveryTwoSecondsInsideTheThinkOnly) {
  ArmFighters();
  CAIPlayer& player = Player();
  CAIP_Power& power = *AIGetPowerPart(&player);
  CAIE_World& w = World(player);
  CAIE_WorldUnit* a = Unit(player, 20, 20, 1, 2, 1.0f, 0.0f);
  power.TrackPower(a);
  power.TrackPower(a);
  EXPECT_EQ(power.GetTrackedUnits().count, 1);
  // Outside the think nothing happens.
  player.m_dwClock = 1000;
  power.ProcessUpdates();
  EXPECT_FALSE(a->IsRegistered());
  InThink(player, 1000);
  EXPECT_EQ(power.GetTimer().m_dwLast, 1000u);
  ASSERT_TRUE(a->IsRegistered());
  // The unit's own values (without Attack data its weights are 0), ranges
  // from half its range of 10.
  EXPECT_EQ(a->m_Applied, a->ComputePower());
  EXPECT_TRUE(a->m_Applied.Weights.IsZero());
  EXPECT_EQ(a->m_Applied.lInner, 3);
  EXPECT_EQ(a->m_Applied.lOuter, 4);
  EXPECT_EQ(a->m_Applied.sX, 10);
  const DWORD once = w.GetGridChecksum();
  CAIE_WorldUnit* b = Unit(player, 40, 40, 1, 2, 1.0f, 0.0f);
  power.TrackPower(b);
  InThink(player, 2999);
  EXPECT_FALSE(b->IsRegistered());
  EXPECT_EQ(power.GetTimer().m_dwLast, 1000u);
  InThink(player, 3000);
  EXPECT_TRUE(b->IsRegistered());
  const DWORD both = w.GetGridChecksum();
  EXPECT_EQ(both, once);
  // Standing still: looked at again, no cell changes.
  InThink(player, 5000);
  EXPECT_EQ(power.GetTimer().m_dwLast, 5000u);
  EXPECT_EQ(w.GetGridChecksum(), both);
  // Moved: the power follows at the next refresh.
  a->GetEntity()->mpPos.sp.x = 30;
  InThink(player, 6000);
  EXPECT_EQ(w.GetGridChecksum(), both);
  InThink(player, 7000);
  EXPECT_EQ(a->m_Applied.sX, 15);
  EXPECT_EQ(w.GetRegisteredUnits().count, 2);
}

TEST_F(AIPowerGrid, UntrackingAUnitNeverRegisteredLeavesTheGridsAlone) {
  CAIPlayer& player = Player();
  CAIP_Power& power = *AIGetPowerPart(&player);
  CAIE_World& w = World(player);
  CAIE_WorldUnit* a = Unit(player, 20, 20, 1, 2, 1.0f, 0.0f);
  CAIE_WorldUnit* b = Unit(player, 24, 20, 1, 2, 2.0f, 0.0f);
  w.AddUnitPower(a);
  const DWORD before = w.GetGridChecksum();
  power.TrackPower(b);
  power.UntrackPower(b);
  EXPECT_FALSE(b->IsTracked());
  EXPECT_EQ(power.GetTrackedUnits().count, 0);
  EXPECT_EQ(w.GetGridChecksum(), before);
  // A registered one takes its power with it.
  power.TrackPower(a);
  power.UntrackPower(a);
  EXPECT_TRUE(AllZero(w));
}

TEST_F(AIPowerGrid, WatchingWorksOnlyWhileThePlayerRuns) {
  CAIPlayer& player = Player(kAIModeScenarioDriven);
  CAIP_Power& power = *AIGetPowerPart(&player);
  CAIE_WorldUnit* a = Unit(player, 20, 20, 1, 2, 1.0f, 0.0f, kAITestSlot);
  power.Watch(a);
  EXPECT_FALSE(a->IsWatched());
  EXPECT_EQ(power.GetWatchList().count, 0);
  player.SetMode(kAIModeSelfDriven);
  power.Watch(a);
  power.Watch(a);
  EXPECT_TRUE(a->IsWatched());
  EXPECT_EQ(power.GetWatchList().count, 1);
  power.Unwatch(a);
  EXPECT_EQ(power.GetWatchList().count, 0);
  EXPECT_FALSE(a->IsWatched());
}

TEST_F(AIPowerGrid, TheSavedListsRebuildTheGridsExactly) {
  CAIPlayer& player = Player();
  CAIP_Power& power = *AIGetPowerPart(&player);
  CAIE_World& w = World(player);
  CAIE_WorldUnit* a = Unit(player, 20, 20, 2, 5, 1.1f, 0.7f);
  CAIE_WorldUnit* b = Unit(player, 22, 22, 1, 3, 2.3f, 0.0f);
  CAIE_WorldUnit* c = Unit(player, 50, 50, 1, 3, 0.7f, 0.0f, kAITestSlot);
  for (CAIE_WorldUnit* u : {a, b, c}) OnWorld(u);
  power.TrackPower(b);
  power.TrackPower(a);
  power.TrackPower(c);
  for (CAIE_WorldUnit* u : {a, b, c}) w.AddUnitPower(u);
  power.UntrackPower(c);
  power.TrackPower(c);
  power.Watch(c);
  const DWORD grids = w.GetGridChecksum();
  const std::vector<BYTE> saved = Bytes([&](CXxxMemStream& stream) { power.SerializeState(stream); });
  // Timer 12, two counts 8, three entries of 46, one watched id 8.
  EXPECT_EQ(saved.size(), 12u + 8u + 3u * 46u + 8u);
  auto read = [&](std::vector<BYTE> bytes) {
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
    try {
      power.SerializeState(stream);
    } catch (CXxxException& e) {
      return e.GetCode();
    }
    return XXX_OK;
  };
  EXPECT_EQ(read(saved), XXX_OK);
  EXPECT_EQ(w.GetGridChecksum(), grids);
  std::vector<const CAIE*> order;
  for (_VElement* at = power.GetTrackedUnits().head; at != nullptr; at = at->next)
    order.push_back(static_cast<CAIElementLink*>(at)->m_pElement);
  EXPECT_EQ(order, (std::vector<const CAIE*>{b, a, c}));
  EXPECT_TRUE(c->IsWatched());
  EXPECT_FALSE(c->IsRegistered());
  EXPECT_NE(grids, CAIE_World(nullptr, world.MapEntity()).GetGridChecksum());
  // An id whose slot holds no world-unit element (the map's record has
  // none), a count past the bytes, a flag above 1.
  std::vector<BYTE> noUnit = saved;
  const WORD mapSlot = world.MapEntity()->Id.wId;
  noUnit[20 + 2] = static_cast<BYTE>(mapSlot);
  noUnit[20 + 3] = static_cast<BYTE>(mapSlot >> 8);
  const DWORD mapUnique = world.MapEntity()->Id.uqId;
  for (int i = 0; i < 4; ++i) noUnit[20 + 4 + i] = static_cast<BYTE>(mapUnique >> (8 * i));
  EXPECT_EQ(read(noUnit), XXX_E_BADFORMAT);
  std::vector<BYTE> tooMany = saved;
  tooMany[12] = 4;
  EXPECT_EQ(read(tooMany), XXX_E_STREAMREAD);
  std::vector<BYTE> exact(saved.begin(), saved.begin() + 12);
  for (BYTE byte : {1, 0, 0, 0}) exact.push_back(byte);
  exact.insert(exact.end(), saved.begin() + 16, saved.begin() + 16 + 46);
  for (int i = 0; i < 4; ++i) exact.push_back(0);
  EXPECT_EQ(read(exact), XXX_OK);
  std::vector<BYTE> badFlag = saved;
  badFlag[16 + 8] = 2;
  EXPECT_EQ(read(badFlag), XXX_E_BADFORMAT);
  // An applied copy far outside the grid is clipped to its edge.
  std::vector<BYTE> outside = exact;
  outside[16 + 9] = 0x30;
  outside[16 + 10] = 0x75;
  EXPECT_EQ(read(outside), XXX_OK);
  const SAIUnitPower& clipped = static_cast<CAIE_WorldUnit*>(
      static_cast<CAIElementLink*>(power.GetTrackedUnits().head)->m_pElement)->m_Applied;
  EXPECT_EQ(clipped.sX, 30000);
  const CAIE_World::SCell& edge = *w.CellAt(w.GetGridWidth() - 1, clipped.sY);
  EXPECT_NE(edge.llReachGround + edge.llZoneGround, 0);
}

// A tracked and watched unit whose entity died since the last think is
// left out of the save (the loaded game's set-up gives a dead entity no
// element, so its id would refuse the save), and the next think drops it
// from both lists with its power: the saved lists read back into the lists
// and grids the think left. So is a unit whose record holds another entity
// now, and one whose entity lost its OnWorld data.
TEST_F(AIPowerGrid, AUnitWhoseEntityDiedOrLeftIsNeitherSavedNorKept) {
  CAIPlayer& player = Player();
  CAIP_Power& power = *AIGetPowerPart(&player);
  CAIE_World& w = World(player);
  CAIE_WorldUnit* a = Unit(player, 20, 20, 2, 5, 1.1f, 0.7f);
  CAIE_WorldUnit* b = Unit(player, 22, 22, 1, 3, 2.3f, 0.0f);
  CAIE_WorldUnit* c = Unit(player, 24, 20, 1, 3, 0.7f, 0.0f, kAITestSlot);
  for (CAIE_WorldUnit* u : {a, b, c}) {
    OnWorld(u);
    power.TrackPower(u);
    w.AddUnitPower(u);
  }
  power.Watch(b);
  power.Watch(c);
  w.RemoveUnitPower(b);
  const DWORD withoutB = w.GetGridChecksum();
  w.AddUnitPower(b);
  ASSERT_NE(w.GetGridChecksum(), withoutB);
  b->GetEntity()->DeadTime = 1;
  const std::vector<BYTE> saved = Bytes([&](CXxxMemStream& stream) { power.SerializeState(stream); });
  // Timer 12, two counts 8, two entries of 46, one watched id 8.
  EXPECT_EQ(saved.size(), 12u + 8u + 2u * 46u + 8u);
  power.DropLeftUnits();
  EXPECT_EQ(Tracked(power), (std::vector<const CAIE*>{a, c}));
  EXPECT_FALSE(b->IsTracked());
  EXPECT_FALSE(b->IsWatched());
  EXPECT_FALSE(b->IsRegistered());
  EXPECT_TRUE(c->IsWatched());
  EXPECT_EQ(w.GetGridChecksum(), withoutB);
  // Saved before or after the drop, the same bytes.
  EXPECT_EQ(Bytes([&](CXxxMemStream& stream) { power.SerializeState(stream); }), saved);
  ASSERT_EQ(ReadState(power, saved), XXX_OK);
  EXPECT_EQ(Tracked(power), (std::vector<const CAIE*>{a, c}));
  EXPECT_TRUE(c->IsWatched());
  EXPECT_EQ(w.GetGridChecksum(), withoutB);
  // c's record holds another entity of the slot now; a's entity lost its
  // OnWorld data: both leave, and the grids are empty again.
  c->GetRecord()->eid.uqId += 1;
  CAOnWorld::DeleteOnWorldData(a->GetEntity());
  EXPECT_EQ(Bytes([&](CXxxMemStream& stream) { power.SerializeState(stream); }).size(), 12u + 8u);
  power.DropLeftUnits();
  EXPECT_TRUE(Tracked(power).empty());
  EXPECT_EQ(power.GetWatchList().count, 0);
  EXPECT_TRUE(AllZero(w));
  c->GetRecord()->eid.uqId -= 1;
}

TEST_F(AIPowerGrid, TheSettingsFollowTheHandicap) {
  static LONG s_handicap = 0;
  static const SAIPlayerFacts facts = [] {
    SAIPlayerFacts f;
    f.pfnDifficulty = [](int) { return s_handicap; };
    return f;
  }();
  AISetPlayerFacts(&facts);
  CAIPlayer& player = Player();
  CAIP_Settings& settings = *AIGetSettings(&player);
  const struct {
    LONG handicap;
    LONG scaled;
  } cases[] = {{0, 90000}, {1, 72000}, {2, 60000}, {5, 60000}, {-1, 60000}};
  for (const auto& k : cases) {
    s_handicap = k.handicap;
    settings.Init();
    EXPECT_EQ(settings.ScaleTime(60000), k.scaled) << k.handicap;
  }
  s_handicap = 0;
  settings.Init();
  EXPECT_EQ(settings.ScaleTime(1001), 1501);
  EXPECT_EQ(player.GetTimeValue(1, 0), 90000);
  s_handicap = 5;
  settings.Init();
  EXPECT_FLOAT_EQ(settings.m_fTimeFactor, 1.0f);
  for (BYTE flag : {settings.m_bAggressiveOthers, settings.m_bAggressiveFighters, settings.m_bRetreatWounded,
                    settings.m_bRotateSpells})
    EXPECT_EQ(flag, 1);
  CAIPlayer& neutral = NewPlayer(kSpecialPlayerKindA);
  neutral.SetMode(kAIModeSelfDriven);
  CAIP_Settings& slot12 = *AIGetSettings(&neutral);
  slot12.Init();
  EXPECT_FLOAT_EQ(slot12.m_fTimeFactor, 1.0f);
  EXPECT_EQ(slot12.m_bAggressiveOthers + slot12.m_bAggressiveFighters + slot12.m_bRetreatWounded, 0);
  EXPECT_EQ(slot12.m_bRotateSpells, 1);
  // Not running: only the rotation.
  player.SetMode(kAIModeScenarioDriven);
  settings.Init();
  EXPECT_EQ(settings.m_bAggressiveFighters, 0);
}

}  // namespace
