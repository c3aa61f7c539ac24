#include <gtest/gtest.h>

#include <cstring>

#include "core/errors/XxxException.h"
#include "core/thinkers/Thinker.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/WorldStream.h"
#include "world/worldgrid/tests/WorldGridFixture.h"

namespace {

class OnWorldPlacement : public WorldGridFixture {};

using Entities = std::vector<SEntity*>;

TEST_F(OnWorldPlacement, AMoveInsideTheCellLeavesTheChainsAlone) {
  SEntity* a = Place(TT_SOLDIER, 10, 10);
  SEntity* b = Place(TT_ARCHER, 11, 11);
  ASSERT_EQ(CellEntities(5, 5), (Entities{a, b}));
  // Re-registering would put a behind b.
  CAOnWorld::PlaceEntity(a, {11.4f, 10.2f, 0.0f}, false, nullptr);
  EXPECT_EQ(CellEntities(5, 5), (Entities{a, b}));
  EXPECT_EQ(a->fpPos.x, 11.4f);
  EXPECT_EQ(a->fpCenterPos.x, 12.4f);  // plus the centre offset of one cell
  // To another cell: the nodes move.
  CAOnWorld::PlaceEntity(a, {14.0f, 10.0f, 0.0f}, false, nullptr);
  EXPECT_EQ(CellEntities(5, 5), (Entities{b}));
  EXPECT_EQ(CellEntities(7, 5), (Entities{a}));
  EXPECT_EQ(GetOnWorld(a)->m_spRegistered.x, 7);
  // Back into b's cell: appended behind it.
  CAOnWorld::PlaceEntity(a, {10.0f, 10.0f, 0.0f}, false, nullptr);
  EXPECT_EQ(CellEntities(5, 5), (Entities{b, a}));
  EXPECT_TRUE(CellEntities(7, 5).empty());
}

TEST_F(OnWorldPlacement, FootprintCellsAndRowNodes) {
  const struct {
    float x, y;
    std::vector<std::pair<LONG, LONG>> cells;
    LONG rowNodes;
  } cases[] = {
      // 2 x 2 inside one row square.
      {8, 8, {{4, 4}, {5, 4}, {4, 5}, {5, 5}}, 1},
      // Across four row squares.
      {6, 6, {{3, 3}, {4, 3}, {3, 4}, {4, 4}}, 4},
      // Out of the left edge: inside cells only, no row nodes at all.
      {-2, 20, {{0, 10}, {0, 11}}, 0},
      // Out of the bottom right corner.
      {126, 126, {{63, 63}}, 0},
  };
  for (const auto& c : cases) {
    SEntity* e = Place(TT_BUILDING, c.x, c.y);
    const COnWorldAttribute* data = GetOnWorld(e);
    EXPECT_EQ(data->m_lRowNodeCount, c.rowNodes) << c.x << ", " << c.y;
    for (const auto& [x, y] : c.cells) EXPECT_EQ(CellEntities(x, y), (Entities{e})) << x << ", " << y;
    LONG rowChains = 0;
    for (LONG ry = 0; ry < grid->GetRowRows(); ++ry)
      for (LONG rx = 0; rx < grid->GetRowColumns(); ++rx)
        for (SCellNode* n = grid->RowChain(rx, ry).pHead; n; n = n->pNext) rowChains += n->pEntity == e;
    EXPECT_EQ(rowChains, c.rowNodes);
    CAOnWorld::RemoveFromCells(e);
    for (const auto& [x, y] : c.cells) EXPECT_TRUE(CellEntities(x, y).empty());
    EXPECT_EQ(data->m_lRowNodeCount, 0);
  }
}

TEST_F(OnWorldPlacement, ACellWalkSurvivesTheRemovalOfItsNode) {
  SEntity* a = Place(TT_SOLDIER, 20, 20);
  SEntity* b = Place(TT_SOLDIER, 20, 20);
  SEntity* c = Place(TT_SOLDIER, 20, 20);
  CCellQuery query;
  ASSERT_TRUE(query.Begin(grid, 10, 10));
  EXPECT_EQ(CountCellWalkers(), 1);
  EXPECT_EQ(query.Next(), a);
  CAOnWorld::RemoveFromCells(a);
  EXPECT_EQ(query.Next(), b);
  // Removing the last node while the walk stands on the one before it.
  CAOnWorld::RemoveFromCells(c);
  CAOnWorld::RemoveFromCells(b);
  EXPECT_EQ(query.Next(), nullptr);
  EXPECT_FALSE(query.IsRegistered());
  EXPECT_EQ(CountCellWalkers(), 0);
  // Outside the world: false and nothing registered.
  EXPECT_FALSE(query.Begin(grid, 64, 0));
  EXPECT_FALSE(query.Begin(grid, static_cast<DWORD>(0xFFFF0003u)));
  EXPECT_EQ(CountCellWalkers(), 0);
}

TEST_F(OnWorldPlacement, AFlierOnAFlyHeightMapStandsAtItsFlyHeight) {
  world.Map()->m_dwFlags = kMapFlagFlyHeightOnly;
  SEntity* flier = Place(TT_FLYER, 30, 30);
  flier->ucLayer = 1;
  flier->fFlyHeight = 4.0f;
  CAOnWorld::PlaceEntity(flier, {31.0f, 30.0f, 77.0f}, true, nullptr);
  EXPECT_EQ(flier->fpPos.z, 4.0f);
  EXPECT_EQ(flier->fpCenterPos.z, 4.0f);
  world.Map()->m_dwFlags = 0;
}

TEST_F(OnWorldPlacement, AFlierWeighsEightSamplesAhead) {
  // Heights along +y from the flier's halved centre (10.5, 10.5); the
  // flier stands 4 above.
  const struct {
    float heights[8];
    float expected;
  } cases[] = {
      // A peak below: first height less half the fly height wins.
      {{8, 0, 0, 0, 0, 0, 0, 0}, 8.0f - 2.0f + 4.0f},
      // A wall ahead: the weighted mean 8 x 84 / 100 wins.
      {{0, 8, 8, 8, 8, 8, 8, 8}, 8.0f * 84.0f / 100.0f + 4.0f},
      {{1, 1, 1, 1, 1, 1, 1, 1}, 1.0f + 4.0f},
  };
  SEntity* flier = Place(TT_FLYER, 20, 20);
  flier->ucLayer = 1;
  flier->fFlyHeight = 4.0f;
  flier->Dir = 0.0f;
  for (const auto& c : cases) {
    for (int i = 0; i < 8; ++i) world.Map()->GetVertex(10, 10 + i)->fHeight = c.heights[i];
    EXPECT_FLOAT_EQ(CAOnWorld::GetGroundHeight(flier), c.expected) << c.heights[0] << ", " << c.heights[1];
  }
  // Near the edge only two samples lie inside: weights 16 and 15.
  world.Map()->GetVertex(10, 62)->fHeight = 0.0f;
  world.Map()->GetVertex(10, 63)->fHeight = 31.0f;
  CAOnWorld::SetPosition(flier, {20.0f, 124.0f, 0.0f}, nullptr, false);
  EXPECT_FLOAT_EQ(CAOnWorld::GetGroundHeight(flier), 31.0f * 15.0f / 31.0f + 4.0f);
  // Outside the map: no samples, the first height counts as 0.
  CAOnWorld::SetPosition(flier, {20.0f, 140.0f, 0.0f}, nullptr, false);
  EXPECT_EQ(CAOnWorld::GetGroundHeight(flier), 2.0f);
}

TEST_F(OnWorldPlacement, AGroundEntityStandsOnTheTerrainUnderItsCentre) {
  for (LONG y = 0; y <= kTestMapSize; ++y)
    for (LONG x = 0; x <= kTestMapSize; ++x) world.Map()->GetVertex(x, y)->fHeight = static_cast<float>(x);
  world.Map()->RecalcCells(nullptr, nullptr);
  SEntity* e = Place(TT_SOLDIER, 10, 10);
  CAOnWorld::PlaceEntity(e, {20.0f, 10.0f, 0.0f}, true, nullptr);
  // Centre (21, 11) in world units is vertex column 10.5.
  EXPECT_FLOAT_EQ(e->fpPos.z, 10.5f);
  EXPECT_EQ(e->fpCenterPos.z, e->fpPos.z);
}

TEST_F(OnWorldPlacement, SetEntityPosAndTeleportRegisterAtTheMapPosition) {
  SEntity* e = Place(TT_SOLDIER, 10, 10);
  MapPos pos;
  pos.FromCell(world.MapEntity()->Id, 12, 7);
  pos.FloatFromCell();
  CAOnWorld::SetEntityPos(e, pos);
  EXPECT_EQ(e->mpPos.sp.x, 12);
  EXPECT_EQ(e->spPos.y, 7);
  EXPECT_TRUE(CellEntities(5, 5).empty());
  const CellPos cell = GetOnWorld(e)->m_spRegistered;
  EXPECT_EQ(CellEntities(cell.x, cell.y), (Entities{e}));
  pos.FromCell(world.MapEntity()->Id, 40, 30);
  pos.fp = {80.0f, 60.0f, 0.0f};
  CAOnWorld::TeleportEntity(e, pos);
  EXPECT_EQ(e->pWorldPlace, grid);
  EXPECT_EQ(CellEntities(40, 30), (Entities{e}));
  EXPECT_TRUE(CellEntities(cell.x, cell.y).empty());
  EXPECT_TRUE(IsMapPosValid(pos));
  pos.sp.x = 64;
  EXPECT_FALSE(IsMapPosValid(pos));
}

TEST_F(OnWorldPlacement, ReleasingTheWorldFirstLeavesNoDanglingRegistration) {
  SEntity* e = Place(TT_BUILDING, 10, 10);
  AWorld::DeleteWorld(world.MapEntity());
  EXPECT_FALSE(GetOnWorld(e)->m_bInCells);
  EXPECT_EQ(e->pWorldPlace, nullptr);
  CAOnWorld::DeleteOnWorldData(e);
  EXPECT_EQ(GetOnWorld(e), nullptr);
  placed.clear();
}

// The record by hand: shell value 2.5, bytes 1..6, start 0x11223344, then
// the five words 7, 8, 9, 10, 11.
const BYTE kRecord[kOnWorldRecordSize] = {
    0x00, 0x00, 0x20, 0x40, 1, 2, 3, 4, 5, 6, 0x44, 0x33, 0x22, 0x11, 7, 0, 0, 0, 8, 0, 0, 0,
    9,    0,    0,    0,    10, 0, 0, 0, 11, 0, 0, 0};

TEST_F(OnWorldPlacement, TheRecordIsThirtyFourBytes) {
  SEntity* e = Place(TT_BUILDING, 10, 10);
  COnWorldAttribute* data = GetOnWorld(e);
  EXPECT_EQ(data->m_fShellValue, 2.5f);
  for (int i = 0; i < 6; ++i) data->m_aAnimBytes[i] = static_cast<BYTE>(i + 1);
  data->m_dwSpecialAnimStart = 0x11223344u;
  data->m_dwNoTargetCount = 7;
  data->m_dwNoDrawCount = 8;
  data->m_dwProtection = 9;
  data->m_dwLastDamageFrame = 10;
  data->m_dwLastHitTime = 11;
  CWorldStream out(1);
  data->Serialize(out);
  ASSERT_EQ(out.GetBuffer().size(), kOnWorldRecordSize);
  EXPECT_EQ(std::memcmp(out.GetBuffer().data(), kRecord, kOnWorldRecordSize), 0);

  SEntity* f = Place(TT_SOLDIER, 20, 20);
  COnWorldAttribute* read = GetOnWorld(f);
  CWorldStream in(0, kRecord, kOnWorldRecordSize);
  read->Serialize(in);
  EXPECT_EQ(read->m_fShellValue, 2.5f);
  EXPECT_EQ(read->m_aAnimBytes[5], 6);
  EXPECT_EQ(read->m_dwSpecialAnimStart, 0x11223344u);
  EXPECT_EQ(read->m_dwProtection, 9u);
  EXPECT_EQ(read->m_dwLastHitTime, 11u);
  EXPECT_EQ(in.GetRemaining(), 0u);
}

TEST_F(OnWorldPlacement, ATruncatedRecordIsRefused) {
  SEntity* e = Place(TT_SOLDIER, 20, 20);
  for (size_t size : {size_t{0}, size_t{4}, size_t{13}, kOnWorldRecordSize - 1}) {
    CWorldStream in(0, kRecord, size);
    try {
      GetOnWorld(e)->Serialize(in);
      ADD_FAILURE() << size << " bytes were read as a record";
    } catch (CXxxException& ex) {
      EXPECT_EQ(ex.GetCode(), 0x80048005u) << size;
    }
  }
}

// The record's last damage frame (offset 26, 10 in kRecord) is a frame of
// the saved game: loaded into a game (mode 3, a server and the load's remap
// in place) a frame after the save's is refused; at the save's frame it is
// read, and outside a game's load any frame is.
DWORD g_dwOnWorldTestFrame = 0;
DWORD OnWorldTestFrame() { return g_dwOnWorldTestFrame; }

TEST_F(OnWorldPlacement, ALastDamageFrameAfterTheSavesFrameIsRefused) {
  SEntity* e = Place(TT_SOLDIER, 20, 20);
  COnWorldAttribute* data = GetOnWorld(e);
  DWORD remap[4] = {};
  const PFN_XXXGAMESERVERFRAME keptFrame = g_pfnGameServerFrame;
  DWORD* const keptRemap = g_pLoadRemap;
  struct SCase {
    int mode;
    bool server;
    bool loading;
    DWORD saveFrame;
    DWORD code;
  } const cases[] = {
      {3, true, true, 10, 0},
      {3, true, true, 9, 0x80048811u},
      {0, true, true, 9, 0},
      {3, false, true, 9, 0},
      {3, true, false, 9, 0},
  };
  for (const SCase& c : cases) {
    g_dwOnWorldTestFrame = c.saveFrame;
    g_pfnGameServerFrame = c.server ? &OnWorldTestFrame : nullptr;
    g_pLoadRemap = c.loading ? remap : nullptr;
    data->m_dwLastDamageFrame = 3;
    CWorldStream in(c.mode, kRecord, kOnWorldRecordSize);
    DWORD code = 0;
    try {
      data->Serialize(in);
    } catch (CXxxException& ex) {
      code = ex.GetCode();
    }
    EXPECT_EQ(code, c.code) << c.mode << " " << c.saveFrame;
    if (c.code == 0) {
      EXPECT_EQ(data->m_dwLastDamageFrame, 10u);
    }
  }
  g_pfnGameServerFrame = keptFrame;
  g_pLoadRemap = keptRemap;
}

TEST_F(OnWorldPlacement, CellDistanceUsesTheTableWithinAMapGroup) {
  MapPos a;
  MapPos b;
  a.FromCell(world.MapEntity()->Id, 3, 4);
  b.FromCell(world.MapEntity()->Id, 10, 28);
  EXPECT_EQ(MapPos::CellDistance(a, b), CellDistanceLookup(7, 24));
  EXPECT_EQ(MapPos::CellDistance(b, a), MapPos::CellDistance(a, b));
}

}  // namespace

namespace {

TEST(MapCellDistance, Is999AcrossMapGroupsAndTheTableOtherwise) {
  FakeWorld fake;
  SWorld one{};
  SWorld two{};
  const EntityId a = fake.AddMap(1, &one, 16, 16).id;
  const EntityId b = fake.AddMap(2, &one, 16, 16, 100, 50).id;
  const EntityId c = fake.AddMap(3, &two, 16, 16).id;
  MapPos pa;
  MapPos pb;
  MapPos pc;
  pa.FromCell(a, 3, 4);
  pb.FromCell(b, 1, 2);
  pc.FromCell(c, 3, 4);
  EXPECT_EQ(MapPos::CellDistance(pa, pc), 999.0f);
  EXPECT_EQ(MapPos::CellDistance(pc, pa), 999.0f);
  // Global cells (3, 4) and (101, 52).
  EXPECT_EQ(MapPos::CellDistance(pa, pb), CellDistanceLookup(98, 48));
  EXPECT_GT(MapPos::CellDistance(pa, pb), 100.0f);
}

}  // namespace
