#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gameserver/grid/MapGrid.h"
#include "platform/win32/Win32MessageBox.h"
#include "world/attributes/tracks/TrackController.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/Entity.h"
#include "world/map/Map.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/WorldStream.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/TerrainLayers.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

class TrackTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureShapeTable(); }
  // Soldiers carry a track shell; archers do not.
  TrackTest() {
    InstallGameMapSide();
    w.Main()->MakeCurrent();
    auto shell = std::make_unique<TrackShell>();
    shell->fDistLimit = 1.0f;  // 2.0 in the part
    shell->fDirLimit = 30.0f;
    shell->dwTimeLimit = 100;
    shell->dwNumMaxNode = 3;
    shell->dwMaxLifeTime = 1000;
    w.World().Type(TT_SOLDIER).TrackShell = std::move(shell);
  }
  SEntity* Unit(float x, float y, WORD type = TT_SOLDIER) {
    SEntity* e = w.Spawn(type, static_cast<SHORT>(x), static_cast<SHORT>(y));
    e->fpCenterPos = {x, y, 0.0f};
    e->fpPos = e->fpCenterPos;
    return e;
  }
  ~TrackTest() override { RemoveGameMapSide(); }
  // A soldier placed in the world (its level's item grid and map known).
  SEntity* Placed(SHORT x, SHORT y) {
    return w.World().Manager().CreateEntityAt(1, w.World().MapEntity(), CellPos{x, y, 0}, TT_SOLDIER, 1, nullptr, 0,
                                              nullptr, 0.0f);
  }
  CTrackPart* Part(SEntity* e) { return g_pCATrack->GetTrackPart(e); }
  void At(LONG gameTime) { w.Server()->m_iGameTime = gameTime; }
  static std::vector<DWORD> NodeTimes(const CTrackPart* part) {
    std::vector<DWORD> times;
    for (const CTrackNode* n = part->GetFirstNode(); n != nullptr; n = n->m_pNext) times.push_back(n->m_dwTime);
    return times;
  }

  CAttributeTestWorld w;
};

TEST_F(TrackTest, TypesWithATrackShellGetAPartWithTheShellsLimits) {
  SEntity* soldier = Unit(10, 10);
  SEntity* archer = Unit(12, 10, TT_ARCHER);
  CTrackPart* part = Part(soldier);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(Part(archer), nullptr);
  EXPECT_EQ(part->m_fDistLimit, 2.0f);
  EXPECT_EQ(part->m_fDirLimit, 30.0f);
  EXPECT_EQ(part->m_dwTimeLimit, 100u);
  EXPECT_EQ(part->m_dwNodeLimit, 3u);
  EXPECT_EQ(part->m_dwNodeLifetime, 1000u);
  EXPECT_EQ(g_pCATrack->GetStateName(0), std::string("CATrack::NoActionStates!"));
  // Entry points do nothing without a part.
  g_pCATrack->AddNode(archer);
  g_pCATrack->Activate(archer);
  EXPECT_EQ(g_pCATrack->GetNodes(archer), nullptr);
  std::string dump;
  g_pCATrack->Dump(archer, dump);
  EXPECT_TRUE(dump.empty());
  g_pCATrack->Dump(soldier, dump);
  EXPECT_EQ(dump.rfind("\n Track", 0), 0u);
  g_pCATrack->ReleaseEntityData(soldier);
  EXPECT_EQ(soldier->apData[ED_TRACK], nullptr);
}

TEST_F(TrackTest, ANodeLimitOfThreeKeepsFourNodesAndNodesExpire) {
  SEntity* unit = Unit(10, 10);
  CTrackPart* part = Part(unit);
  // Only the lifetime may drop nodes here.
  part->m_dwTimeLimit = 0;
  part->m_fDirLimit = part->m_fDistLimit = 0.0f;
  for (LONG t = 0; t < 6; ++t) {
    At(t * 10);
    part->AddNode();
    EXPECT_EQ(part->GetNodeCount(), static_cast<DWORD>(std::min<LONG>(t + 1, 4))) << t;
  }
  EXPECT_EQ(NodeTimes(part), (std::vector<DWORD>{20, 30, 40, 50}));
  // The oldest goes once game time reaches its time plus the lifetime, one
  // a step.
  unit->Dir = 0.0f;
  At(1019);
  part->Step();
  EXPECT_EQ(NodeTimes(part).front(), 20u);
  At(1020);
  part->Step();
  EXPECT_EQ(NodeTimes(part), (std::vector<DWORD>{30, 40, 50}));
}

TEST_F(TrackTest, ANewNodeIsDueByTimeTurnOrDistance) {
  struct Case {
    const char* what;
    LONG elapsed;
    float dir, dx, dz;
    bool due;
  } const cases[] = {
      {"nothing changed", 99, 0.0f, 0.0f, 0.0f, false},
      {"time limit reached", 100, 0.0f, 0.0f, 0.0f, true},
      {"turn at the limit", 10, 30.0f, 0.0f, 0.0f, false},
      {"turn past the limit", 10, 30.5f, 0.0f, 0.0f, true},
      {"turn across 180", 10, -170.0f, 0.0f, 0.0f, false},  // node at 170: 20 degrees
      {"distance at twice the shell's", 10, 0.0f, 2.0f, 0.0f, false},
      {"distance past it", 10, 0.0f, 2.01f, 0.0f, true},
      {"height counts", 10, 0.0f, 1.5f, 1.5f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SEntity* unit = Unit(20, 20);
    CTrackPart* part = Part(unit);
    unit->Dir = std::string(c.what) == "turn across 180" ? 170.0f : 0.0f;
    At(1000);
    part->AddNode();
    At(1000 + c.elapsed);
    unit->Dir = c.dir;
    unit->fpCenterPos.x += c.dx;
    unit->fpCenterPos.z += c.dz;
    part->Step();
    EXPECT_EQ(part->GetNodeCount(), c.due ? 2u : 1u);
  }
  // With all three limits 0 a moving entity adds no node after the first.
  SEntity* unit = Unit(30, 30);
  CTrackPart* part = Part(unit);
  part->m_fDistLimit = part->m_fDirLimit = 0.0f;
  part->m_dwTimeLimit = 0;
  part->m_dwNodeLifetime = 1000000;
  At(0);
  part->AddNode();
  for (LONG t = 1; t < 50; ++t) {
    At(t * 500);
    unit->fpCenterPos.x += 3.0f;
    unit->Dir = static_cast<float>(t * 40 % 360 - 180);
    part->Step();
  }
  EXPECT_EQ(part->GetNodeCount(), 1u);
}

TEST_F(TrackTest, WithoutNodesAnIdleEntityRestsUnlessItKeepsItsChain) {
  for (DWORD flags : {0u, kTrackKeepWhileStanding}) {
    SCOPED_TRACE(flags);
    SEntity* unit = Unit(10, 10);
    CTrackPart* part = Part(unit);
    part->m_dwFlags = flags;
    part->SetActionState(1);
    part->Step();
    EXPECT_EQ(part->GetNodeCount(), flags != 0 ? 1u : 0u);
    EXPECT_EQ(part->GetState(), flags != 0 ? CThinker::ACTION : CThinker::IDLE);
  }
}

TEST_F(TrackTest, StopOrKeepMarkActivateAndTheEmptyNode) {
  struct Case {
    DWORD flags;
    DWORD stopNodes, markNodes;
    BYTE stateAfter;
  } const cases[] = {{0, 0, 1, CThinker::IDLE}, {kTrackKeepWhileStanding, 1, 2, CThinker::ACTION}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    SEntity* unit = Unit(10, 10);
    CTrackPart* part = Part(unit);
    part->m_dwFlags = c.flags;
    part->m_dwNodeLimit = 10;
    g_pCATrack->Activate(unit);  // the first node of an empty chain
    EXPECT_EQ(part->GetNodeCount(), 1u);
    EXPECT_EQ(part->GetState(), CThinker::ACTION);
    g_pCATrack->Activate(unit);
    EXPECT_EQ(part->GetNodeCount(), 1u);
    part->StopOrKeep();
    EXPECT_EQ(part->GetNodeCount(), 1u + c.stopNodes);
    EXPECT_EQ(part->GetState(), c.stateAfter);
    g_pCATrack->Cancel(unit);
    EXPECT_EQ(part->GetNodeCount(), 1u + c.stopNodes + c.markNodes);
    EXPECT_EQ(part->GetState(), c.stateAfter);
    EXPECT_EQ(part->m_ucActionState, c.flags != 0 ? 1 : 0);
  }
  SEntity* unit = Unit(10, 10);
  unit->Dir = 45.0f;
  unit->HDir = 10.0f;
  At(777);
  g_pCATrack->AddEmptyNode(unit);
  const CTrackNode* node = g_pCATrack->GetNodes(unit);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->m_fX, -1.0f);
  EXPECT_EQ(node->m_fY, -1.0f);
  EXPECT_EQ(node->m_fHeight, -1.0f);
  EXPECT_EQ(node->m_fDir, 45.0f);
  EXPECT_EQ(node->m_fHeadDir, 10.0f);
  EXPECT_EQ(node->m_dwTime, 777u);
  EXPECT_EQ(node->m_wSlot, unit->Id.wId);
  EXPECT_EQ(node->m_dwUniqueId, unit->Id.uqId);
  EXPECT_EQ(node->m_dwOwner, unit->Owner);
}

TEST_F(TrackTest, NodesLiveInTheItemGridAtTheirHalfCell) {
  SEntity* unit = Placed(21, 13);
  ASSERT_NE(unit, nullptr);
  unit->fpCenterPos = {21.6f, 13.2f, 2.5f};
  CTrackPart* part = Part(unit);
  part->AddNode();
  CTrackNode* node = part->GetLastNode();
  EXPECT_EQ(node->GetClassName(), std::string("CTrackNode()"));
  EXPECT_EQ(node->GetVersion(), 1001u);
  EXPECT_EQ(node->m_fHalfX, 10.8f);
  EXPECT_EQ(node->m_fHalfY, 6.6f);
  CWorldAttribute* world = node->m_Item.m_Link.pWorld;
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(node->m_Item.m_Link.sX, 10);
  EXPECT_EQ(node->m_Item.m_Link.sY, 6);
  const LONG column = 10 / kItemGridCellSize, row = 6 / kItemGridCellSize;
  EXPECT_EQ(world->GetItemChain(column, row), &node->m_Item.m_Link);
  // A copy is neither chained nor in the grid.
  CTrackNode* copy = static_cast<CTrackNode*>(node->Clone());
  EXPECT_EQ(copy->m_Item.m_Link.pWorld, nullptr);
  EXPECT_EQ(copy->m_pPrev, nullptr);
  copy->Delete();
  EXPECT_EQ(world->GetItemChain(column, row), &node->m_Item.m_Link);
  // Dropping the node takes it out of the grid.
  g_pCATrack->ReleaseEntityData(unit);
  EXPECT_EQ(world->GetItemChain(column, row), nullptr);
}

// The debug drawing's tests of a node's cell in a player's view: its first
// byte zero, refused (no view, or outside), or set.
TEST_F(TrackTest, TheDebugDrawingsCellTestsReadThePlayersView) {
  SEntity* unit = Placed(21, 13);
  ASSERT_NE(unit, nullptr);
  CMapGrid* grid = w.World().Map()->m_pMapGrid;
  ASSERT_NE(grid, nullptr);
  // Player 0 has a view of its own; player 1 reads the default view, whose
  // cells stay clear.
  grid->InitPlayerViews(0x1);
  CTrackPart* part = Part(unit);
  unit->fpCenterPos = {21.6f, 13.2f, 0.0f};  // half cell (10.8, 6.6): cell (11, 7)
  part->AddNode();
  unit->fpCenterPos = {-30.0f, 13.2f, 0.0f};  // outside the view
  part->AddNode();
  const CTrackNode* inside = part->GetFirstNode();
  const CTrackNode* outside = part->GetLastNode();
  struct Case {
    const CTrackNode* node;
    int player;
    BYTE firstByte;
    bool zero, fails, set;
  } const cases[] = {{inside, 0, 0, true, false, false},  {inside, 0, 2, false, false, true},
                     {inside, 1, 2, true, false, false},  {outside, 0, 2, false, true, false},
                     {inside, -1, 2, false, true, false}, {inside, 99, 2, false, true, false}};
  for (const Case& c : cases) {
    reinterpret_cast<BYTE*>(grid->GetPlayerView(0)->GetCell(11, 7))[0] = c.firstByte;
    EXPECT_EQ(c.node->CellByteIsZero(c.player), c.zero) << c.player << " " << int(c.firstByte);
    EXPECT_EQ(c.node->CellTestFails(c.player), c.fails) << c.player << " " << int(c.firstByte);
    EXPECT_EQ(c.node->IsCellSet(c.player), c.set) << c.player << " " << int(c.firstByte);
  }
}

TEST_F(TrackTest, DestroyingAChainedNodeIsAssertedAndLeavesTheChainSound) {
  static std::string s_box;
  XxxSetMessageBoxAnswerer(
      [](void*, HWND, LPCSTR text, LPCSTR, UINT) {
        s_box = text != nullptr ? text : "";
        return IDYES;
      },
      nullptr);
  SEntity* unit = Unit(10, 10);
  CTrackPart* part = Part(unit);
  part->AddNode();
  part->AddNode();
  part->AddNode();
  CTrackNode* middle = part->GetFirstNode()->m_pNext;
  middle->Delete();
  XxxSetMessageBoxAnswerer(nullptr, nullptr);
  EXPECT_NE(s_box.find("still chained"), std::string::npos);
  EXPECT_EQ(part->GetFirstNode()->m_pNext, part->GetLastNode());
  EXPECT_EQ(part->GetLastNode()->m_pPrev, part->GetFirstNode());
}

TEST_F(TrackTest, TheTrackRecordRoundTripsAndACutOneChangesNothing) {
  SEntity* unit = Unit(10, 10);
  CTrackPart* part = Part(unit);
  part->m_fDistLimit = 5.0f;
  part->m_fDirLimit = 12.5f;
  part->m_dwTimeLimit = 0x11223344;
  part->m_dwNodeLimit = 7;
  part->m_dwNodeLifetime = 0x01020304;
  part->m_ucFoot = 1;
  part->m_dwFlags = 0x80000001;
  part->AddNode();
  CWorldStream out(1);
  part->SerializePart(out);
  const std::vector<BYTE> bytes = out.GetBuffer();
  // The part's own 29 bytes after the common part record, as laid out.
  const std::vector<BYTE> tail = {0x00, 0x00, 0xA0, 0x40,  // 5.0
                                  0x00, 0x00, 0x48, 0x41,  // 12.5
                                  0x44, 0x33, 0x22, 0x11, 0x07, 0x00, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01,
                                  0x01,                    // foot
                                  0x01, 0x00, 0x00, 0x80,
                                  0x00, 0x00, 0x00, 0x00};  // awake: first of the active chain
  ASSERT_GT(bytes.size(), tail.size());
  EXPECT_EQ(std::vector<BYTE>(bytes.end() - static_cast<std::ptrdiff_t>(tail.size()), bytes.end()), tail);

  SEntity* other = Unit(12, 12);
  CTrackPart* back = Part(other);
  CWorldStream in(0, bytes.data(), bytes.size());
  back->SerializePart(in);
  EXPECT_EQ(in.GetRemaining(), 0u);
  EXPECT_EQ(back->m_fDistLimit, 5.0f);
  EXPECT_EQ(back->m_fDirLimit, 12.5f);
  EXPECT_EQ(back->m_dwTimeLimit, 0x11223344u);
  EXPECT_EQ(back->m_dwNodeLimit, 7u);
  EXPECT_EQ(back->m_dwNodeLifetime, 0x01020304u);
  EXPECT_EQ(back->m_ucFoot, 1);
  EXPECT_EQ(back->m_dwFlags, 0x80000001u);
  EXPECT_EQ(back->GetNodeCount(), 0u);  // the nodes are not in the record

  // Every cut inside the part's own fields fails with the read code and
  // leaves them as they were.
  for (std::size_t n = bytes.size() - tail.size(); n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    SEntity* fresh = Unit(14, 14);
    CTrackPart* target = Part(fresh);
    CWorldStream cut(0, bytes.data(), n);
    try {
      target->SerializePart(cut);
      ADD_FAILURE() << "no failure";
    } catch (CXxxException& e) {
      EXPECT_EQ(e.GetCode(), 0x80048005u);
    }
    EXPECT_EQ(target->m_fDistLimit, 2.0f);
    EXPECT_EQ(target->m_dwNodeLimit, 3u);
    EXPECT_EQ(target->m_ucFoot, 0);
    EXPECT_EQ(target->m_dwFlags, 0u);
  }
}

TEST(FootprintPool, BucketsFollowTheFloorRuleAndStayInsideTheLevel) {
  FootprintPool pool(64, 32, 16);  // 8 x 4 buckets
  struct Case {
    float x, y;
    LONG bucket;
  } const cases[] = {{0.0f, 0.0f, 0},       {7.99f, 7.99f, 0},    {8.0f, 0.0f, 1},      {7.9996f, 0.0f, 1},
                     {63.9f, 31.9f, 31},    {64.0f, 0.0f, -1},    {0.0f, 32.0f, -1},    {-0.1f, 5.0f, -1},
                     {-20.0f, 5.0f, -1},    {5.0f, 1e9f, -1}};
  for (const Case& c : cases) EXPECT_EQ(pool.BucketOf(c.x, c.y), c.bucket) << c.x << " " << c.y;
  // A footprint outside makes no record.
  EXPECT_EQ(pool.Add(1, 0, nullptr, 70.0f, 0.0f, 3.0f, 0.0f), nullptr);
  EXPECT_EQ(pool.GetCount(), 0u);
  // Newest first in its bucket.
  const FootprintPool::SRecord* a = pool.Add(1, 5, nullptr, 9.0f, 1.0f, 1.0f, 90.0f);
  const FootprintPool::SRecord* b = pool.Add(0, 6, nullptr, 10.0f, 1.0f, 2.0f, 90.0f);
  EXPECT_EQ(pool.GetBucket(1), b);
  EXPECT_EQ(b->pNext, a);
  EXPECT_EQ(a->pPrev, b);
}

TEST(FootprintPool, AnExhaustedPoolMakesNoRecordAndSaysSoOnce) {
  g_bFootprintPoolExhausted = 0;
  FootprintPool pool(64, 64, 3);
  for (int i = 0; i < 3; ++i) EXPECT_NE(pool.Add(0, 0, nullptr, 1.0f, 0.0f, 1.0f, 0.0f), nullptr) << i;
  EXPECT_EQ(g_bFootprintPoolExhausted, 0);
  EXPECT_EQ(pool.Add(0, 0, nullptr, 1.0f, 0.0f, 1.0f, 0.0f), nullptr);
  EXPECT_EQ(g_bFootprintPoolExhausted, 1);
  EXPECT_EQ(pool.GetCount(), 3u);
  EXPECT_EQ(pool.GetHighestCount(), 3u);
  g_bFootprintPoolExhausted = 0;
}

TEST(FootprintThinning, LargeFormationsPrintOnEveryKthStep) {
  struct Case {
    LONG members, every;
  } const cases[] = {{1, 1}, {4, 1}, {5, 1}, {7, 2}, {10, 2}, {12, 3}, {13, 3}, {20, 4}};
  for (const Case& c : cases) EXPECT_EQ(FootprintStepEvery(c.members), c.every) << c.members;
}

TEST_F(TrackTest, TracksStepInTheirSavedOrderAfterALoad) {
  std::vector<CAttributePart*> parts;
  for (int i = 0; i < 4; ++i) parts.push_back(Part(Unit(10.0f + 4.0f * i, 10)));
  ExpectPartsStepInTheirSavedOrderAfterALoad(w.Main(), *g_pCATrack, parts);
}

TEST_F(TrackTest, FootprintsAlternateFeetOnWaterSoftAndMarkedCells) {
  SEntity* unit = Placed(20, 20);
  ASSERT_NE(unit, nullptr);
  unit->fpCenterPos = {20.5f, 20.5f, 1.25f};
  unit->Dir = 30.0f;
  At(4000);
  CTrackPart* part = Part(unit);
  CMap* map = w.World().Map();
  ASSERT_NE(map->m_pTerrain, nullptr);
  FootprintPool& pool = map->m_pTerrain->GetFootprints();
  const CellPos cell = unit->mpPos.GetHalfCell();
  // Plain ground: no footprint, the foot stays.
  part->LeaveFootprint();
  EXPECT_EQ(pool.GetCount(), 0u);
  EXPECT_EQ(part->m_ucFoot, 0);

  map->GetCell(cell.x, cell.y)->ucFlags |= kTerrainCellWater;
  part->LeaveFootprint();
  part->LeaveFootprint();
  ASSERT_EQ(pool.GetCount(), 2u);
  const FootprintPool::SRecord* newest = pool.GetBucket(pool.BucketOf(10.25f, 10.25f));
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(newest->dwFlags, kFootprintWater);           // foot 0 again
  EXPECT_EQ(newest->pNext->dwFlags, kFootprintWater | 1);  // the first took foot 1
  EXPECT_EQ(newest->dwTime, 4000u);
  EXPECT_EQ(newest->pType, unit->pType);
  EXPECT_EQ(newest->x, 10.25f);
  EXPECT_EQ(newest->y, 10.25f);
  EXPECT_EQ(newest->height, 1.25f);
  EXPECT_EQ(newest->fAngle, 150.0f);
  map->GetCell(cell.x, cell.y)->ucFlags &= static_cast<BYTE>(~kTerrainCellWater);

  // Soft ground and marked cells come from the ground hooks; a marked cell
  // counts only for types that mark them.
  g_pfnFootprintSoftCell = [](const CMap*, LONG, LONG) { return true; };
  part->LeaveFootprint();
  EXPECT_EQ(pool.GetBucket(pool.BucketOf(10.25f, 10.25f))->dwFlags, kFootprintSoft | 1);
  g_pfnFootprintSoftCell = nullptr;
  g_pfnFootprintMarkedCell = [](const CMap*, LONG, LONG) { return true; };
  part->LeaveFootprint();
  EXPECT_EQ(pool.GetCount(), 3u);
  const_cast<SEntityType*>(unit->pType)->dwFlags |= kTypeFootprintsOnMarkedCells;
  part->LeaveFootprint();
  EXPECT_EQ(pool.GetBucket(pool.BucketOf(10.25f, 10.25f))->dwFlags, kFootprintMarked);
  g_pfnFootprintMarkedCell = nullptr;
  EXPECT_EQ(pool.GetCount(), 4u);
}

}  // namespace
