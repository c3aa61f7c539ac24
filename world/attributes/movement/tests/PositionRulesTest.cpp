// Where entities are found after they moved: a flier's registration follows
// its flight, a teleport takes an entity out of its host and moves its
// footprint and area record with it, and occupants stand where their host
// stands. Each rule is checked through the range queries of the world grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gameserver/grid/WorldGrid.h"
#include "world/areas/AreaEntity.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

using Entities = std::vector<SEntity*>;

// The running game's map side; soldiers enter hosts, buildings take four,
// archers are transports for two.
struct PositionRulesTest : ::testing::Test {
  static void SetUpTestSuite() { EnsureShapeTable(); }
  void SetUp() override {
    w = std::make_unique<CAttributeTestWorld>();
    InstallGameMapSide();
    w->Main()->MakeCurrent();
    SEntityType& soldier = w->World().Type(TT_SOLDIER);
    soldier.GarrisonShell = std::make_unique<GarrisonShell>();
    soldier.GarrisonShell->cOccupiedSpace = 1;
    soldier.MoveShell->fPathUnitPerFrame = 0.5f;
    w->World().Type(TT_FLYER).MoveShell->fPathUnitPerFrame = 0.5f;
    OnGarrisonShell& building = *w->World().Type(TT_BUILDING).OnGarrisonShell;
    building.cEnterTypeFlags = kHostEnterSize0;
    building.cNumMaxGarrisoner = 4;
    SEntityType& archer = w->World().Type(TT_ARCHER);
    archer.OnGarrisonShell = std::make_unique<OnGarrisonShell>();
    archer.OnGarrisonShell->cEnterTypeFlags = kHostEnterSize0;
    archer.OnGarrisonShell->cNumMaxGarrisoner = 2;
    archer.MoveShell->fPathUnitPerFrame = 0.5f;
    w->SetFrame(100);
  }
  void TearDown() override {
    RemoveGameMapSide();
    w.reset();
  }
  SEntity* Make(WORD type, SHORT x, SHORT y, BYTE owner = 1) {
    return w->World().Manager().CreateEntityAt(1, w->World().MapEntity(), CellPos{x, y, 0}, type, owner, nullptr, 0,
                                               nullptr, 0.0f);
  }
  CWorldAttribute* Grid() { return GetEntityWorld(w->World().MapEntity()); }
  // The entities a range query over the world grid's cells [x0, x1) x
  // [y0, y1) finds (world-grid cells, two to a map cell).
  Entities Around(LONG x0, LONG y0, LONG x1, LONG y1) {
    Entities found;
    CShapeQuery* query = CShapeQuery::Begin(Grid(), x0, y0, x1, y1, "PositionRulesTest", __LINE__);
    if (query == nullptr) return found;
    while (SEntity* e = query->Next()) found.push_back(e);
    return found;
  }
  // Found by a query of the few cells around a world position.
  bool FoundAt(const SEntity* e, float x, float y) {
    const LONG cx = static_cast<LONG>(x * 0.5f);
    const LONG cy = static_cast<LONG>(y * 0.5f);
    const Entities found = Around(cx - 1, cy - 1, cx + 2, cy + 2);
    return std::find(found.begin(), found.end(), e) != found.end();
  }
  MapPos CellPosition(SHORT x, SHORT y) {
    MapPos pos;
    pos.FromCell(w->World().MapEntity()->Id, x, y);
    pos.FloatFromCell();
    return pos;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) w->Server()->Think();
  }

  std::unique_ptr<CAttributeTestWorld> w;
};

TEST_F(PositionRulesTest, AFlierIsFoundWhereItFliesNotWhereItStarted) {
  SEntity* flier = Make(TT_FLYER, 10, 10);
  const Vec3 start = flier->fpPos;
  ASSERT_TRUE(FoundAt(flier, start.x, start.y));
  // The flight places it again frame after frame (as the World-move
  // controller and bullets do), each time in the air.
  Vec3 at = start;
  for (int step = 1; step <= 12; ++step) {
    at.x = start.x + 2.5f * static_cast<float>(step);
    at.y = start.y + 1.5f * static_cast<float>(step);
    CAOnWorld::RelocateEntity(flier, at, nullptr);
    ASSERT_TRUE(FoundAt(flier, at.x, at.y)) << step;
  }
  EXPECT_FALSE(FoundAt(flier, start.x, start.y));
  // A step inside the registered cell keeps its place in the cell's chain.
  const CellPos registered = GetOnWorld(flier)->m_spRegistered;
  CAOnWorld::RelocateEntity(flier, {at.x + 0.1f, at.y, at.z}, nullptr);
  EXPECT_EQ(GetOnWorld(flier)->m_spRegistered.x, registered.x);
  EXPECT_TRUE(FoundAt(flier, at.x, at.y));
}

TEST_F(PositionRulesTest, ATeleportedUnitLeavesItsHostAndTakesItsAreaRecordAlong) {
  SEntity* host = Make(TT_BUILDING, 20, 20);
  SEntity* e = Make(TT_SOLDIER, 16, 20);
  ASSERT_TRUE(g_pCAGarrison->EnterHost(e, host, kGarrisonKindOrdinary, kGarrisonFlagAtOnce, 0, nullptr, nullptr,
                                       nullptr, 0, 0));
  ASSERT_TRUE(g_pCAGarrison->IsGarrisonedIn(e, host));
  ASSERT_FALSE(FoundAt(e, e->fpPos.x, e->fpPos.y)) << "inside, out of the cells";
  CAOnWorld::TeleportEntity(e, CellPosition(40, 44));
  EXPECT_FALSE(g_pCAGarrison->IsGarrisonedIn(e, nullptr));
  EXPECT_EQ(g_pCAOnGarrison->GetOccupantCount(host), 0);
  EXPECT_EQ(e->mpPos.sp.x, 40);
  EXPECT_TRUE(FoundAt(e, e->fpPos.x, e->fpPos.y));
  // Its area record stands where it stands.
  const AreaEntity* area = AArea::GetRecord(e);
  ASSERT_NE(area, nullptr);
  EXPECT_NEAR(area->Position[0], e->fpCenterPos.x, 1.5f);
  EXPECT_NEAR(area->Position[1], e->fpCenterPos.y, 1.5f);
  // A unit standing outside: its area record and footprint follow it.
  SEntity* f = Make(TT_SOLDIER, 10, 10);
  ASSERT_NE(AArea::GetRecord(f), nullptr);
  CAOnWorld::TeleportEntity(f, CellPosition(50, 12));
  ASSERT_NE(AArea::GetRecord(f), nullptr);
  EXPECT_NEAR(AArea::GetRecord(f)->Position[0], f->fpCenterPos.x, 1.5f);
  EXPECT_NEAR(AArea::GetRecord(f)->Position[1], f->fpCenterPos.y, 1.5f);
  EXPECT_TRUE(FoundAt(f, f->fpPos.x, f->fpPos.y));
  EXPECT_FALSE(FoundAt(f, 20.0f, 20.0f));
}

TEST_F(PositionRulesTest, ATeleportedBuildingTakesItsFootprintAlong) {
  SEntity* b = Make(TT_BUILDING, 20, 20);
  const auto* onMap = static_cast<const SOnMapData*>(b->apData[ED_ONMAP]);
  ASSERT_NE(onMap, nullptr);
  ASSERT_NE(onMap->iCellCount, 0);
  ASSERT_EQ(onMap->mpStored.sp.x, 20);
  CAOnWorld::TeleportEntity(b, CellPosition(40, 30));
  EXPECT_NE(onMap->iCellCount, 0);
  EXPECT_EQ(onMap->mpStored.sp.x, 40);
  EXPECT_EQ(onMap->mpStored.sp.y, 30);
  EXPECT_TRUE(FoundAt(b, b->fpPos.x, b->fpPos.y));
  EXPECT_FALSE(FoundAt(b, 40.0f, 40.0f));
}

TEST_F(PositionRulesTest, OccupantsStandWhereTheirHostStands) {
  SEntity* transport = Make(TT_ARCHER, 20, 20);
  SEntity* rider = Make(TT_SOLDIER, 22, 20);
  ASSERT_TRUE(g_pCAGarrison->EnterHost(rider, transport, kGarrisonKindOrdinary, kGarrisonFlagAtOnce, 0, nullptr,
                                       nullptr, nullptr, 0, 0));
  ASSERT_TRUE(g_pCAGarrison->IsGarrisonedIn(rider, transport));
  // Placed directly, the host carries the rider along; the rider stays out
  // of the cells (range queries find only the host).
  CAOnWorld::PlaceEntity(transport, {30.0f, 44.0f, 0.0f}, true, nullptr);
  EXPECT_EQ(rider->fpPos.x, transport->fpPos.x);
  EXPECT_EQ(rider->fpPos.y, transport->fpPos.y);
  EXPECT_TRUE(FoundAt(transport, 30.0f, 44.0f));
  EXPECT_FALSE(FoundAt(rider, 30.0f, 44.0f));
  // Walking, it carries the rider every step.
  ASSERT_TRUE(g_pCAMove->MoveTo(transport, w->World().CellTarget(30, 30), eTypeMoveCommand, 0, nullptr, 0.0f, 0.0f));
  Frames(20);
  EXPECT_NE(transport->fpPos.x, 30.0f);
  EXPECT_EQ(rider->fpPos.x, transport->fpPos.x);
  EXPECT_EQ(rider->fpPos.y, transport->fpPos.y);
  EXPECT_TRUE(g_pCAGarrison->IsGarrisonedIn(rider, transport));
  EXPECT_FALSE(FoundAt(rider, rider->fpPos.x, rider->fpPos.y));
}

}  // namespace
