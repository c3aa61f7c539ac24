/*
 * Checks the grid that a world hangs on its map entity: the sizes of its coarse grids, the block
 * lists, the item chains, the heights built from terrain and walls, the order in which levels are
 * found and the saved record. The fixture supplies a grid over flat terrain of height 1, and
 * entities placed at world units land in the cell at half those units. Several tests point entity
 * slots at local variables. They clear those slots before returning, because the fixture's
 * teardown runs after the locals are gone.
 */
#include <gtest/gtest.h>

#include "core/errors/XxxException.h"
#include "world/entities/EntityList.h"
#include "world/math/WorldStream.h"
#include "world/worldgrid/tests/WorldGridFixture.h"

namespace {

class WorldGrid : public WorldGridFixture {};

TEST_F(WorldGrid, SizesOfTheCoarseGridsFollowTheWorld) {
  CWorldAttribute small(world.MapEntity(), 64, 40);
  EXPECT_EQ(small.GetCellCount(), 64 * 40);
  EXPECT_EQ(small.GetWorldWidth(), 128.0f);
  EXPECT_EQ(small.GetWorldHeight(), 80.0f);
  // A block spans 8 cells and a row square 4, so a height of 40 gives 5 block rows and 10 row
  // rows.
  EXPECT_EQ(small.GetBlockColumns(), 8);
  EXPECT_EQ(small.GetBlockRows(), 5);
  EXPECT_EQ(small.GetRowColumns(), 16);
  EXPECT_EQ(small.GetRowRows(), 10);
  // Item and half-cell grids have one column and row more than the plain division: 64 / 4 + 1 = 17
  // here, 64 / 2 + 1 = 33 below.
  EXPECT_EQ(small.GetItemColumns(), 17);
  EXPECT_EQ(small.GetItemRows(), 11);
  EXPECT_EQ(small.GetHalfColumns(), 33);
  EXPECT_EQ(small.GetHalfRows(), 21);
  EXPECT_EQ(small.GetTargetingCache().iCount, 16 * 10);
  EXPECT_TRUE(small.GetMapEntityId().SameEntity(world.MapEntity()->Id));
}

TEST_F(WorldGrid, SizesThatAreNoMultipleOfEightAreRefused) {
  const size_t before = GetWorldAttributes().size();
  const struct {
    LONG width, height;
  } cases[] = {{60, 64}, {64, 36}, {0, 64}, {-8, 64}, {65, 64}};
  for (const auto& c : cases) {
    try {
      CWorldAttribute bad(world.MapEntity(), c.width, c.height);
      ADD_FAILURE() << c.width << " x " << c.height << " was accepted";
    } catch (CXxxException& e) {
      EXPECT_EQ(e.GetCode(), 0x80048811u) << c.width << " x " << c.height;
    }
  }
  // C++ runs no destructor for an object whose constructor throws, so a refused world must not
  // have been left in the list.
  EXPECT_EQ(GetWorldAttributes().size(), before);
  // The map entity keeps the world it had.
  EXPECT_EQ(world.MapEntity()->apData[ED_WORLD], grid);
}

TEST_F(WorldGrid, BlockPositionTruncatesTowardZero) {
  SEntity* e = Place(TT_SOLDIER, 10, 10);
  // Only the map position changes; the cell chains still hold the entity at (5, 5). The block
  // comes from this position: -3 / 8 truncates to 0, where rounding down would give -1.
  e->mpPos.sp = {-3, 5, 0};
  // The block lists do not exist until the first add makes them.
  EXPECT_EQ(grid->GetBlockList(0), nullptr);
  grid->AddToBlockLists(e);
  ASSERT_TRUE(grid->HasBlockLists());
  // Centred on block (0, 0), the disc of radius 2 reaches block (2, 0); a
  // centre of (-1, 0) would not.
  EXPECT_TRUE(grid->GetBlock(0, 0)->Contains(e));
  EXPECT_TRUE(grid->GetBlock(2, 0)->Contains(e));
  EXPECT_FALSE(grid->GetBlock(3, 0)->Contains(e));
  EXPECT_TRUE(GetOnWorld(e)->m_bInBlocks);
  // A second add changes nothing; the removal empties every block.
  grid->AddToBlockLists(e);
  EXPECT_EQ(grid->GetBlock(0, 0)->GetCount(), 1);
  grid->RemoveFromBlockLists(e);
  for (LONG by = 0; by < grid->GetBlockRows(); ++by)
    for (LONG bx = 0; bx < grid->GetBlockColumns(); ++bx) EXPECT_EQ(grid->GetBlock(bx, by)->GetCount(), 0);
  EXPECT_FALSE(GetOnWorld(e)->m_bInBlocks);
}

TEST_F(WorldGrid, ItemsLinkAtTheirQuarterCellAndMoveWhenLinkedAgain) {
  SGridItem item;
  SGridItem other;
  // The cell divided by four picks the chain, 7 / 4 = 1 and 9 / 4 = 2, while the item keeps the
  // undivided cell in sX and sY.
  CWorldAttribute::LinkItem(grid, PackCell(7, 9), 3, &item);
  EXPECT_EQ(grid->GetItemChain(1, 2), &item);
  EXPECT_EQ(item.pWorld, grid);
  EXPECT_EQ(item.sX, 7);
  EXPECT_EQ(item.sY, 9);
  EXPECT_EQ(item.dwValue, 3u);
  // Cell (6, 8) shares the chain of (7, 9), and a new item goes in at the head.
  CWorldAttribute::LinkItem(grid, PackCell(6, 8), 0, &other);
  EXPECT_EQ(grid->GetItemChain(1, 2), &other);
  EXPECT_EQ(other.pNext, &item);
  // Linked again elsewhere: out of the old chain, the other item stays.
  CWorldAttribute::LinkItem(grid, PackCell(20, 3), 1, &item);
  EXPECT_EQ(grid->GetItemChain(5, 0), &item);
  EXPECT_EQ(grid->GetItemChain(1, 2), &other);
  EXPECT_EQ(other.pNext, nullptr);
  // Outside the world nothing happens.
  for (DWORD cell : {PackCell(-1, 0), PackCell(0, 64), PackCell(64, 3)}) {
    // The item is still linked from before, so a refused cell must be detected before the item is
    // taken out of its old chain.
    CWorldAttribute::LinkItem(grid, cell, 9, &item);
    EXPECT_EQ(grid->GetItemChain(5, 0), &item);
    EXPECT_EQ(item.dwValue, 1u);
  }
  // The head leaves: the chain moves on.
  CWorldAttribute::UnlinkItem(&other);
  EXPECT_EQ(grid->GetItemChain(1, 2), nullptr);
  EXPECT_EQ(other.pWorld, nullptr);
  CWorldAttribute::UnlinkItem(&other);
  // At a position: the floor cell, its level as the value.
  CWorldAttribute::LinkItemAtPos(grid, {9.7f, 13.2f, 2.0f}, &other);
  EXPECT_EQ(grid->GetItemChain(2, 3), &other);
  EXPECT_EQ(other.dwValue, 2u);
  // The chains hold pointers to these local items, so both must leave before the test returns.
  CWorldAttribute::UnlinkItem(&item);
  CWorldAttribute::UnlinkItem(&other);
}

TEST_F(WorldGrid, StackHeightIsTheTerrainOrTheTopOfAWall) {
  EXPECT_EQ(CWorldAttribute::GetCellStackHeight(grid, PackCell(12, 12)), 1.0f);
  SEntity* wall = Place(TT_TREE, 24, 24, 3.0f);
  ASSERT_EQ(wall->Id.kind, 3);
  const int square = 0;
  // Without a square base the wall adds no height. The slot points at a local and is cleared at
  // the end.
  wall->apData[ED_SQUAREBASE] = const_cast<int*>(&square);
  EXPECT_EQ(wall->fpCenterPos.z, 3.0f);
  // The top lies 2 above the wall's z of 3.
  EXPECT_EQ(CWorldAttribute::GetCellStackHeight(grid, PackCell(12, 12)), 5.0f);
  EXPECT_EQ(CWorldAttribute::GetStackHeight(grid, {12, 12, 0}, FindGridShape(0), 0), 5.0f);
  // The shape around a neighbour reaches the wall.
  EXPECT_EQ(CWorldAttribute::GetStackHeight(grid, {13, 12, 0}, FindGridShape(0), 0), 1.0f);
  // The last argument is the reach: at 0 only cell (13, 12) counts, at 1 the wall in (12, 12) does
  // too.
  EXPECT_EQ(CWorldAttribute::GetStackHeight(grid, {13, 12, 0}, FindGridShape(0), 1), 5.0f);
  // Things that do not count: movers, other layers, cliffs, no square base.
  struct {
    const char* what;
    void (*spoil)(SEntity*);
  } cases[] = {
      {"mover", [](SEntity* e) { e->apData[ED_MOVE] = e; }},
      {"layer", [](SEntity* e) { e->ucLayer = 1; }},
      {"no square base", [](SEntity* e) { e->apData[ED_SQUAREBASE] = nullptr; }},
      {"area", [](SEntity* e) { e->pEntityArea = e; }},
  };
  for (const auto& c : cases) {
    // Each case spoils one condition only, so the slots are kept here and put back before the next
    // case.
    void* move = wall->apData[ED_MOVE];
    void* base = wall->apData[ED_SQUAREBASE];
    c.spoil(wall);
    EXPECT_EQ(CWorldAttribute::GetCellStackHeight(grid, PackCell(12, 12)), 1.0f) << c.what;
    wall->apData[ED_MOVE] = move;
    wall->apData[ED_SQUAREBASE] = base;
    wall->ucLayer = 0;
    wall->pEntityArea = nullptr;
  }
  // A cell outside the world yields -9999 instead of an exception, so callers must tell it apart
  // from a real height.
  EXPECT_EQ(CWorldAttribute::GetCellStackHeight(grid, PackCell(-1, 12)), -9999.0f);
  wall->apData[ED_SQUAREBASE] = nullptr;
}

TEST_F(WorldGrid, AboveObstaclesComparesWithTheTopsInTheCell) {
  // The terrain is at 1 and the position at 0, yet the answer is true: an empty cell has no top to
  // compare with.
  EXPECT_TRUE(CWorldAttribute::IsAboveObstacles(grid, {24, 24, 0.0f}));
  SEntity* wall = Place(TT_TREE, 24, 24, 3.0f);
  const int square = 0;
  wall->apData[ED_SQUAREBASE] = const_cast<int*>(&square);
  EXPECT_FALSE(CWorldAttribute::IsAboveObstacles(grid, {24, 24, 2.0f}));
  // Being level with the top counts as above. The same wall at z 3 has a stack height of 5, so the
  // two functions do not share one notion of top.
  EXPECT_TRUE(CWorldAttribute::IsAboveObstacles(grid, {24, 24, 3.0f}));
  // An air radius lifts the top by 100.
  world.Type(TT_TREE).SquareBaseShell->fAirRadius = 1.0f;
  EXPECT_FALSE(CWorldAttribute::IsAboveObstacles(grid, {24, 24, 50.0f}));
  world.Type(TT_TREE).SquareBaseShell->fAirRadius = 0.0f;
  // A cliff counts only on a level with flag bit 1, with its cliff hack.
  world.Type(TT_TREE).dwFlags = kTypeFlagCliff;
  auto shell = std::make_unique<OnWorldShell>();
  shell->fYCliffHack = 4.0f;
  world.Type(TT_TREE).OnWorldShell = std::move(shell);
  // Height 2 failed above for the plain wall; as a cliff on an unflagged level the wall is
  // ignored.
  EXPECT_TRUE(CWorldAttribute::IsAboveObstacles(grid, {24, 24, 2.0f}));
  world.Map()->m_dwFlags = kMapFlagBit1;
  // The cliff's top is 3 + 4 = 7, so 6 is below it and 7 is level with it.
  EXPECT_FALSE(CWorldAttribute::IsAboveObstacles(grid, {24, 24, 6.0f}));
  EXPECT_TRUE(CWorldAttribute::IsAboveObstacles(grid, {24, 24, 7.0f}));
  world.Map()->m_dwFlags = 0;
  world.Type(TT_TREE).dwFlags = 0;
  wall->apData[ED_SQUAREBASE] = nullptr;
}

TEST_F(WorldGrid, NextLevelOfOtherKindWalksTheWorldsInOrder) {
  EXPECT_EQ(AWorld::NextLevelOfOtherKind(grid), nullptr);
  // Two further levels carried by entities with maps of their own.
  CMap caveMap(16, 16, nullptr);
  caveMap.m_dwFlags = kMapFlagBit6;
  CMap roofMap(16, 16, nullptr);
  roofMap.m_dwFlags = kMapFlagBit1;
  SOnShelterData caveShelter{&caveMap, nullptr, {}, {}};
  SOnShelterData roofShelter{&roofMap, nullptr, {}, {}};
  SEntity* cave = world.Spawn(TT_TREE, 0, 1, 1);
  SEntity* roof = world.Spawn(TT_TREE, 0, 2, 2);
  cave->apData[ED_ONSHELTER] = &caveShelter;
  roof->apData[ED_ONSHELTER] = &roofShelter;
  CWorldAttribute* caveWorld = AWorld::CreateWorld(cave, 16, 16);
  CWorldAttribute* roofWorld = AWorld::CreateWorld(roof, 16, 16);
  EXPECT_TRUE(CWorldAttribute::IsPlainLevel(grid));
  EXPECT_TRUE(CWorldAttribute::IsMapFlag6(caveWorld));
  EXPECT_TRUE(CWorldAttribute::IsMapFlag1(roofWorld));
  EXPECT_EQ(AWorld::NextLevelOfOtherKind(grid), caveWorld);
  EXPECT_EQ(AWorld::NextLevelOfOtherKind(roofWorld), grid);
  // The roof was created after the cave and is of another kind too, yet the grid is found, so the
  // search does not simply step on from the given world.
  EXPECT_EQ(AWorld::NextLevelOfOtherKind(caveWorld), grid);
  EXPECT_EQ(GetPlacementMap(caveWorld), &caveMap);
  // Both worlds must go before the local maps and shelters they rely on.
  AWorld::DeleteWorld(cave);
  EXPECT_EQ(AWorld::NextLevelOfOtherKind(grid), roofWorld);
  AWorld::DeleteWorld(roof);
  cave->apData[ED_ONSHELTER] = nullptr;
  roof->apData[ED_ONSHELTER] = nullptr;
}

TEST_F(WorldGrid, TheSavedWordIsTheWholeRecord) {
  grid->m_dwSavedWord = 0x01020304u;
  CWorldStream out(1);
  grid->Serialize(out);
  // The word is stored low byte first, with nothing before or after it.
  ASSERT_EQ(out.GetBuffer(), (std::vector<BYTE>{4, 3, 2, 1}));
  const BYTE bytes[4] = {9, 0, 0, 0};
  CWorldStream in(0, bytes, 4);
  grid->Serialize(in);
  EXPECT_EQ(grid->m_dwSavedWord, 9u);
  CWorldStream shortIn(0, bytes, 3);
  try {
    grid->Serialize(shortIn);
    ADD_FAILURE() << "a short record was read";
  } catch (CXxxException& e) {
    EXPECT_EQ(e.GetCode(), 0x80048005u);
  }
}

}  // namespace

#include "world/worldgrid/WorldItems.h"

namespace {

TEST_F(WorldGrid, AnEntryPointLinksAtItsHalfCellAndLeavesWithIt) {
  SEntity* host = Place(TT_BUILDING, 40, 40);
  {
    // The inner scope ends the entry's life before the test does, so the last check can see that
    // its destruction unlinks the item.
    EntryPointItem entry;
    EXPECT_EQ(entry.GetVersion(), 1003u);
    EXPECT_EQ(entry.m_Item.GetVersion(), 1002u);
    SEntryPointInit init;
    init.eidHost = host->Id;
    // Cell (27, 19) halves to (13, 9), which is what the link stores; a further division by four
    // picks the chain.
    init.mpEntry.FromCell(world.MapEntity()->Id, 27, 19);
    init.ucSector = 4;
    entry.Init(init);
    // Half cell (13, 9) is item cell (3, 2).
    EXPECT_EQ(grid->GetItemChain(3, 2), &entry.m_Item.m_Link);
    EXPECT_EQ(entry.m_Item.m_Link.sX, 13);
    EXPECT_EQ(entry.m_Item.m_Link.sY, 9);
    EXPECT_TRUE(entry.m_eidHost.SameEntity(host->Id));
    EXPECT_EQ(entry.m_ucSector, 4);
    // A copy stands nowhere.
    EntryPointItem copy(entry);
    // Copied link pointers would make two nodes claim one place in the chain, and destroying the
    // copy would then disturb the original's link.
    EXPECT_EQ(copy.m_Item.m_Link.pWorld, nullptr);
    EXPECT_EQ(grid->GetItemChain(3, 2)->pNext, nullptr);
  }
  EXPECT_EQ(grid->GetItemChain(3, 2), nullptr);
}

}  // namespace
