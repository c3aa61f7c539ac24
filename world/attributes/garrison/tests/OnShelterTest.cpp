/*
 * Checks how an entity type that carries an OnShelterShell gives its entities shelter data, and
 * how that data is copied, linked and released again. The base fixture builds a new world per test
 * and puts a shell on the gold mine type; one derived fixture adds an interior map to that shell,
 * another feeds bridge maps to the loader from strings in memory. The tests then create entities
 * and follow the shell into CShelterData, its m_Layer and the map grid behind it. Shell and map
 * have to be on the type before the entity is created, since the tests read the result straight
 * after creation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gameserver/grid/CellTests.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/server/GameServerComponent.h"
#include "world/areas/WorldArea.h"
#include "world/attributes/garrison/OnShelter.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/EntityManager.h"
#include "world/map/Map.h"
#include "world/shapes/GridShape.h"
#include "world/worldgrid/GameEntityGrid.h"
#include "world/math/DataTextReader.h"
#include "world/tests/ShapeTableFixture.h"

namespace {

struct OnShelterTest : ::testing::Test {
  // Googletest calls this once per suite. The derived fixtures inherit it and form suites of their
  // own, so it runs again for each of them in the same process.
  static void SetUpTestSuite() { EnsureShapeTable(); }
  void SetUp() override {
    // The world comes first because the type table that receives the shell is reached through it.
    w = std::make_unique<CAttributeTestWorld>();
    auto shell = std::make_unique<OnShelterShell>();
    // The three values differ from each other, so a field copied into the wrong member shows up in
    // the comparisons of the first test.
    shell->wType = 0x1234;
    shell->cMode = 2;
    shell->cFlags = 0x81;
    w->World().Type(TT_GOLDMINE).OnShelterShell = std::move(shell);
  }
  void TearDown() override { w.reset(); }
  // Puts the entity under the world's map entity at height 0. That parent is why the interior test
  // later finds the ground's layer in m_pParentLayer.
  SEntity* Make(WORD type, SHORT x, SHORT y) {
    return w->World().Manager().CreateEntityAt(1, w->World().MapEntity(), CellPos{x, y, 0}, type, 12, nullptr, 0,
                                               nullptr, 0.0f);
  }

  std::unique_ptr<CAttributeTestWorld> w;
};

// No interior map is set in this fixture, so the shell's plain fields are copied but both pointers
// of the layer stay null.
TEST_F(OnShelterTest, AShellWithoutAnInteriorMapGivesDataWithoutMapOrLayer) {
  SEntity* mine = Make(TT_GOLDMINE, 20, 20);
  ASSERT_NE(mine, nullptr);
  const CShelterData* data = g_pCAOnShelter->GetShelterData(mine);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->m_wType, 0x1234);
  EXPECT_EQ(data->m_cMode, 2);
  EXPECT_EQ(data->m_cFlags, 0x81);
  // Compares addresses: the entity points at the layer embedded in its shelter data, not at a
  // copy, so the pointer is good only as long as that data lives.
  ASSERT_EQ(mine->GetOnShelter(), &data->m_Layer);
  EXPECT_EQ(mine->GetOnShelter()->pShelterMap, nullptr);
  EXPECT_EQ(mine->GetOnShelter()->pMapGrid, nullptr);
  EXPECT_FALSE(IsMapEntity(mine));
  EXPECT_FALSE(mine->IsShelterWorld());
  // Types without the shell get none; the map entity's record is not a part.
  EXPECT_EQ(g_pCAOnShelter->GetShelterData(Make(TT_TREE, 30, 30)), nullptr);
  EXPECT_NE(w->World().MapEntity()->GetOnShelter(), nullptr);
}

// A shelter whose shell carries an interior map of 8 x 8 cells.
struct OnShelterInteriorTest : OnShelterTest {
  void SetUp() override {
    OnShelterTest::SetUp();
    interior = std::make_unique<CMap>(8, 8, &scenario);
    // Two flags are set so the copy can show both outcomes: one dropped, one kept.
    interior->m_dwFlags = MAP_FLAG_OWNS_SHARED | MAP_FLAG_CAVE;
    // 8 cells need 9 vertices along an axis, hence the inclusive bounds. The height x + 3y differs
    // between neighbours in both directions, so swapped axes would change the averages.
    for (LONG y = 0; y <= 8; ++y)
      for (LONG x = 0; x <= 8; ++x) interior->GetVertex(x, y)->fHeight = static_cast<float>(x + 3 * y);
    // The cell summaries average the vertex heights, so they are computed only after the heights
    // are in place. Cell (7, 7) has corners 28, 29, 31 and 32, which gives 30.
    interior->RecalcCells(nullptr, nullptr);
    // Index 9 holds 63, which the release test reads back. From index 37 on the product no longer
    // fits a byte and wraps: 259 is stored as 3.
    for (DWORD i = 0; i < interior->m_dwCellCount; ++i) interior->m_pCellBytes[i] = static_cast<BYTE>(i * 7);
    CMapGrid* grid = CreateMapGridForMap(interior.get(), 8, 8, kCreateGridFlag, 0);
    for (int layer = 0; layer < grid->m_ucLayerCount; ++layer)
      for (LONG y = 0; y < 16; ++y)
        for (LONG x = 0; x < 16; ++x) {
          SMapGridCell* cell = grid->GetCell(layer, x, y);
          cell->ucTerrainClass = static_cast<BYTE>((x + y + layer) % 4);
          cell->ucObstacle = static_cast<BYTE>((x * y) & 0x0F);
          // The layer enters the value so that mixed-up layers are noticed: layer 1 at (3, 4)
          // gives 3 ^ 5 = 6, layer 0 gives 3 ^ 4 = 7.
          cell->ucLevel = static_cast<BYTE>(x ^ (y + layer));
        }
    shell = w->World().Type(TT_GOLDMINE).OnShelterShell.get();
    SetShelterInteriorMap(shell, interior.get());
  }
  void TearDown() override {
    OnShelterTest::TearDown();
    SetShelterInteriorMap(shell, nullptr);
    interior.reset();
  }
  // Counts the areas that refer to the map by comparing addresses only. The map is never read
  // through the pointer, which matters when the count is taken again after the shelter was
  // released.
  static int AreasOf(const CMap* map) {
    int n = 0;
    for (int i = 0; i < g_pAArea->GetAreas().GetCount(); ++i) n += g_pAArea->GetAreas().GetAt(i)->GetMap() == map;
    return n;
  }

  // The interior map is constructed with this object's address, so it is declared before the map
  // and outlives it.
  SMapChainOwner scenario;
  std::unique_ptr<CMap> interior;
  const OnShelterShell* shell = nullptr;
};

TEST_F(OnShelterInteriorTest, AShelterOwnsAPrivateCopyLinkedToItsParentAndReleasesIt) {
  SEntity* mine = Make(TT_GOLDMINE, 20, 22);
  ASSERT_NE(mine, nullptr);
  const CShelterData* data = g_pCAOnShelter->GetShelterData(mine);
  ASSERT_NE(data, nullptr);
  CMap* copy = data->m_pMap.get();
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, interior.get());
  const SOnShelterData* layer = mine->GetOnShelter();
  ASSERT_EQ(layer, &data->m_Layer);
  EXPECT_EQ(layer->pShelterMap, copy);
  CMapGrid* grid = layer->pMapGrid;
  ASSERT_NE(grid, nullptr);
  // Map and grid refer to each other and the map control finds the grid by its map; all three
  // links must name the copy, not the interior.
  EXPECT_EQ(grid->m_pMap, copy);
  EXPECT_EQ(copy->m_pMapGrid, grid);
  EXPECT_EQ(w->Server()->m_pMapControl->FindGrid(copy), grid);
  EXPECT_TRUE(mine->IsShelterWorld());
  // Its own arrays, with the interior's values.
  EXPECT_NE(copy->m_pVertices, interior->m_pVertices);
  EXPECT_NE(copy->m_pCellSummaries, interior->m_pCellSummaries);
  EXPECT_NE(copy->m_pCellBytes, interior->m_pCellBytes);
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 8; ++x) {
      EXPECT_EQ(copy->GetCellSummary(x, y)->fAvgHeight, interior->GetCellSummary(x, y)->fAvgHeight) << x << "," << y;
      EXPECT_EQ(copy->m_pCellBytes[copy->GetCellIndex(x, y)], interior->m_pCellBytes[interior->GetCellIndex(x, y)]);
      // Cells hold pointers to vertices. A plain memberwise copy would leave them aimed at the
      // interior's array, so they must be redirected to the copy's own.
      EXPECT_EQ(copy->GetCell(x, y)->pVertex, copy->GetVertex(x, y));
    }
  EXPECT_EQ(copy->GetCellSummary(7, 7)->fAvgHeight, (7 + 21 + 8 + 21 + 7 + 24 + 8 + 24) * 0.25f);
  for (int l = 0; l < 2; ++l)
    for (LONG y = 0; y < 16; ++y)
      for (LONG x = 0; x < 16; ++x) {
        const SMapGridCell* a = grid->GetCell(l, x, y);
        const SMapGridCell* b = interior->m_pMapGrid->GetCell(l, x, y);
        ASSERT_EQ(a->ucTerrainClass, b->ucTerrainClass) << l << ":" << x << "," << y;
        ASSERT_EQ(a->ucObstacle, b->ucObstacle) << l << ":" << x << "," << y;
        ASSERT_EQ(a->ucLevel, b->ucLevel) << l << ":" << x << "," << y;
      }
  EXPECT_FALSE(grid->m_bBuilding);
  // The first flag bit is cleared, the others kept.
  EXPECT_EQ(copy->m_dwFlags, MAP_FLAG_CAVE);
  // Linked at its cell into the level of its parent.
  SEntity* ground = w->World().MapEntity();
  EXPECT_EQ(data->m_pParentLayer, ground->GetOnShelter());
  EXPECT_EQ(data->m_eidParent.GetSum(), ground->Id.GetSum());
  EXPECT_EQ(data->m_eidOwn.GetSum(), mine->Id.GetSum());
  EXPECT_EQ(copy->m_eidOwn.GetSum(), mine->Id.GetSum());
  EXPECT_EQ(grid->m_eidMap.GetSum(), mine->Id.GetSum());
  // The origin is the cell passed to Make, (20, 22); the two coordinates differ so that an
  // exchange of x and y is caught.
  EXPECT_EQ(data->m_Origin.x, 20);
  EXPECT_EQ(data->m_Origin.y, 22);
  EXPECT_EQ(grid->m_sOriginX, 20);
  EXPECT_EQ(grid->m_sOriginY, 22);
  EXPECT_EQ(grid->m_sOriginZ, 0);
  EXPECT_GT(AreasOf(copy), 0);
  // A second shelter gets a copy of its own.
  SEntity* other = Make(TT_GOLDMINE, 40, 40);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other->GetOnShelter()->pShelterMap, copy);
  EXPECT_NE(other->GetOnShelter()->pMapGrid, grid);

  // Counted after the second shelter exists, so releasing the first must lower it by exactly one
  // and leave the other's grid registered.
  const int grids = w->Server()->m_pMapControl->GetGridCount();
  w->World().Manager().ReleaseEntitySlot(mine);
  EXPECT_EQ(w->Server()->m_pMapControl->GetGridCount(), grids - 1);
  EXPECT_EQ(w->Server()->m_pMapControl->FindGrid(copy), nullptr);
  EXPECT_EQ(AreasOf(copy), 0);
  // The interior is untouched.
  EXPECT_EQ(interior->GetCellSummary(7, 7)->fAvgHeight, (7 + 21 + 8 + 21 + 7 + 24 + 8 + 24) * 0.25f);
  EXPECT_EQ(interior->m_pCellBytes[9], 63);
  EXPECT_EQ(interior->m_pMapGrid->GetCell(1, 3, 4)->ucLevel, 3 ^ 5);
}

TEST_F(OnShelterTest, AtTheEndEveryShelterIsReleasedOnceWithoutADeath) {
  SEntity* a = Make(TT_GOLDMINE, 20, 20);
  SEntity* b = Make(TT_GOLDMINE, 30, 30);
  SEntity* tree = Make(TT_TREE, 40, 40);
  ASSERT_NE(b, nullptr);
  // Ids are saved before the release because Resolve gives null once the entity is gone, while the
  // raw pointer still refers to its table slot.
  const EntityId ids[2] = {a->Id, b->Id};
  const EntityId treeId = tree->Id;
  const DWORD active = w->World().Manager().GetActiveChain().dwCount;
  g_pCAOnShelter->ReleaseAll();
  EXPECT_EQ(w->World().Manager().GetActiveChain().dwCount, active - 2);
  for (const EntityId& id : ids) EXPECT_EQ(id.Resolve(), nullptr);
  // Reads the slot after its release: the layer pointer must be cleared, as the data it pointed
  // into is gone.
  EXPECT_EQ(a->GetOnShelter(), nullptr);
  EXPECT_FALSE(g_pCADie->IsDying(a));
  EXPECT_NE(treeId.Resolve(), nullptr);
  EXPECT_EQ(tree->DeadTime, 0u);
  EXPECT_NE(w->World().MapEntity()->GetOnShelter(), nullptr);
  // A second call finds no shelter left and must change nothing, so the count stays at two below
  // the start.
  g_pCAOnShelter->ReleaseAll();
  EXPECT_EQ(w->World().Manager().GetActiveChain().dwCount, active - 2);
}

TEST_F(OnShelterTest, KillAllSkipsSheltersAndMapEntities) {
  SEntity* mine = Make(TT_GOLDMINE, 20, 20);
  SEntity* tree = Make(TT_TREE, 40, 40);
  const EntityId mineId = mine->Id;
  const EntityId treeId = tree->Id;
  const EntityId mapId = w->World().MapEntity()->Id;
  g_pCADie->KillAll();
  // The flag must be back at 0 when the call returns.
  EXPECT_EQ(g_pCADie->m_bKillAll, 0);
  EXPECT_EQ(treeId.Resolve(), nullptr);
  EXPECT_NE(mineId.Resolve(), nullptr);
  EXPECT_NE(mapId.Resolve(), nullptr);
}

}  // namespace

namespace {

TEST_F(OnShelterInteriorTest, AtGameEndTheOthersGoFirstThenSheltersAndTheMapEntityEachOnce) {
  SEntity* mine = Make(TT_GOLDMINE, 20, 22);
  SEntity* tree = Make(TT_TREE, 40, 40);
  SEntity* soldier = w->Spawn(TT_SOLDIER, 30, 30);
  SEntity* plain = Make(TT_GOLDMINE, 44, 20);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(soldier, nullptr);
  ASSERT_NE(mine->GetOnShelter()->pShelterMap, nullptr);
  CEntityManager& manager = w->World().Manager();
  // A reference, so the same name shows the chain as it stands after EndGame.
  const SEntityChain& active = manager.GetActiveChain();
  std::vector<EntityId> players;
  // Collected before the end of the game: at this point only the players carry a nonzero DeadTime,
  // as the living entities have 0.
  for (const SEntityLink* link = active.pHead; link != nullptr; link = link->pNext)
    if (link->pEntity->DeadTime != 0) players.push_back(link->pEntity->Id);
  ASSERT_EQ(players.size(), 3u);
  const SEntity* ground = w->World().MapEntity();
  const WORD root = 1;
  w->EndGame();
  // Only the player entities stay (already dead, they are not killed
  // again); they belong to no container any more.
  ASSERT_EQ(active.dwCount, players.size());
  for (const EntityId& id : players) {
    const SEntity* player = manager.Lookup(id);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->pContainer, nullptr);
  }
  // The free chain ends with the slots in the order of their release: the
  // killed ones (root, soldier, tree; in slot order), then the two shelters,
  // then the map entity, each once.
  std::vector<WORD> released;
  // Walks back from the tail and inserts at the front, which restores the order of release. Six
  // entries cover three killed, two shelters and the map entity. The pointer difference to the
  // table start is the slot number.
  for (const SEntityLink* link = manager.GetFreeChain().pTail; link != nullptr && released.size() < 6;
       link = link->pPrev)
    released.insert(released.begin(), static_cast<WORD>(link->pEntity - manager.GetTable()));
  const WORD slots[3] = {static_cast<WORD>(mine - manager.GetTable()), static_cast<WORD>(plain - manager.GetTable()),
                         static_cast<WORD>(ground - manager.GetTable())};
  const WORD killed[3] = {root, static_cast<WORD>(tree - manager.GetTable()),
                          static_cast<WORD>(soldier - manager.GetTable())};
  ASSERT_EQ(released.size(), 6u);
  // Three different slots, each found once among three places, fill that group completely. Order
  // within a group is left open; only the order of the groups is checked.
  for (WORD slot : killed) EXPECT_EQ(std::count(released.begin(), released.begin() + 3, slot), 1) << slot;
  EXPECT_EQ(std::count(released.begin() + 3, released.begin() + 5, slots[0]), 1);
  EXPECT_EQ(std::count(released.begin() + 3, released.begin() + 5, slots[1]), 1);
  EXPECT_EQ(released[5], slots[2]);
}

}  // namespace

namespace {

// The files the data-file reader serves while a bridge test runs.
std::map<std::string, std::string>& BridgeDataFiles() {
  static std::map<std::string, std::string> files;
  return files;
}

// Gets no fixture pointer and therefore looks in the shared map. The key must match exactly,
// letter case and backslashes included; on a miss the output string is left untouched.
bool LoadBridgeDataFile(const char* relativePath, std::string* bytes) {
  const auto found = BridgeDataFiles().find(relativePath);
  if (found == BridgeDataFiles().end()) return false;
  *bytes = found->second;
  return true;
}

struct OnShelterBridgeTest : OnShelterTest {
  void SetUp() override {
    OnShelterTest::SetUp();
    BridgeDataFiles().clear();
    SetDataFileLoader(&LoadBridgeDataFile);
  }
  // The bridge data is released while the world still exists, because the type is reached through
  // w; the base teardown that drops w comes last.
  void TearDown() override {
    ReleaseBridgeData(w->World().Type(TT_BUILDING));
    SetDataFileLoader(nullptr);
    BridgeDataFiles().clear();
    OnShelterTest::TearDown();
  }
};

TEST_F(OnShelterBridgeTest, ATypeWhoseBaseNamesAMapBecomesABridgeOverThatMap) {
  // 16 x 16 grid cells, 8 x 8 map cells: open, a closed cell at (5, 4).
  std::string text = "16,16\n";
  // Row 4 has its 2 at column 5, which is read back below as ucTerrainClass of grid cell (5, 4).
  for (int y = 0; y < 16; ++y) text += y == 4 ? "0000020000000000\n" : "0000000000000000\n";
  BridgeDataFiles()["Game Data\\bridges\\Stone"] = text;
  BridgeDataFiles()["Game Data\\bridgesPlank"] = text;
  SEntityType& type = w->World().Type(TT_BUILDING);
  struct Case {
    const char* name;
    bool loaded;
  };
  // The part from the last backslash on goes under "Game Data\bridges";
  // a name without one is appended with no separator.
  const Case cases[] = {{"maps\\Stone", true}, {"\\Stone", true},  {"a\\b\\Stone", true},  {"Plank", true},
                        {"Stone", false},      {"maps\\Plank", false}, {"..", false},     {"maps\\..", false}};
  // One type goes through the cases in turn, so a failed load must also drop the map of the one
  // before: "Stone" follows the successful "Plank" and has to end with a null map. The shell
  // itself is present and filled in either case.
  for (const Case& c : cases) {
    type.SquareBaseShell->strMapName = c.name;
    EXPECT_EQ(LoadBridgeData(type), c.loaded) << c.name;
    ASSERT_NE(type.OnShelterShell, nullptr);
    EXPECT_EQ(type.OnShelterShell->wType, 8);
    EXPECT_EQ(type.OnShelterShell->cMode, 0);
    EXPECT_EQ(type.OnShelterShell->cFlags, 0x03);
    const CMap* map = GetShelterInteriorMap(type.OnShelterShell.get());
    EXPECT_EQ(map != nullptr, c.loaded) << c.name;
    if (map == nullptr) continue;
    EXPECT_EQ(map->m_iWidth, 8);
    EXPECT_EQ(map->m_pMapGrid->GetCell(0, 5, 4)->ucTerrainClass, 2);
  }
  // A bridge entity gets its own level copied from the bridge map.
  type.SquareBaseShell->strMapName = "maps\\Stone";
  // The last case above failed and left the shell without a map, so the type is loaded again
  // before an entity is made from it.
  ASSERT_TRUE(LoadBridgeData(type));
  const CMap* bridgeMap = GetShelterInteriorMap(type.OnShelterShell.get());
  SEntity* bridge = Make(TT_BUILDING, 30, 30);
  ASSERT_NE(bridge, nullptr);
  const CShelterData* data = g_pCAOnShelter->GetShelterData(bridge);
  ASSERT_NE(data, nullptr);
  ASSERT_NE(data->m_pMap, nullptr);
  EXPECT_NE(data->m_pMap.get(), bridgeMap);
  EXPECT_EQ(data->m_pMap->m_iWidth, 8);
  ASSERT_NE(data->m_Layer.pMapGrid, nullptr);
  EXPECT_EQ(data->m_Layer.pMapGrid->GetCell(0, 5, 4)->ucTerrainClass, 2);
  // Released: the shell forgets its map.
  const OnShelterShell* shell = type.OnShelterShell.get();
  ReleaseBridgeData(type);
  EXPECT_EQ(GetShelterInteriorMap(shell), nullptr);
}

TEST_F(OnShelterBridgeTest, ATypeWithoutAMapNameIsNoBridge) {
  SEntityType& type = w->World().Type(TT_BUILDING);
  // The base fixture gives a shell to the gold mine type only, so this type has none until a load
  // creates it.
  EXPECT_EQ(type.OnShelterShell, nullptr);
  type.SquareBaseShell->strMapName = "";
  EXPECT_FALSE(LoadBridgeData(type));
  EXPECT_EQ(type.OnShelterShell, nullptr);
  SEntityType& world = w->World().Type(TT_WORLD);
  ASSERT_EQ(world.SquareBaseShell, nullptr);
  // Without a SquareBaseShell there is no name to read; the call has to return false instead of
  // following the null pointer.
  EXPECT_FALSE(LoadBridgeData(world));
}

}  // namespace

namespace {

// Mode 3 places only on the base grid of a level: a shelter's own level (a
// bridge) is refused, while other modes check its cells.
TEST_F(OnShelterInteriorTest, ModeThreeRefusesAShelterLevelAndKeepsTheGround) {
  SEntity* mine = Make(TT_GOLDMINE, 20, 20);
  ASSERT_NE(mine, nullptr);
  CMapGrid* bridge = g_pCAOnShelter->GetShelterData(mine)->m_Layer.pMapGrid;
  ASSERT_NE(bridge, nullptr);
  // The bridge's map names this grid as its own, yet the level the mine
  // lies on has the ground as its base map.
  ASSERT_EQ(bridge->m_pMap->m_pMapGrid, bridge);
  CMapGrid* ground = w->World().Map()->m_pMapGrid;
  ASSERT_NE(ground, nullptr);
  // Outside a game no entity has a world: each grid its map's own.
  RemoveGameEntityGrid();
  // The same bridge grid passes here and is refused once the entity grid is installed, so the
  // answer depends on that global state and not on the grid alone.
  EXPECT_TRUE(IsWorldBaseGrid(bridge));
  // A game answers the entities' worlds.
  InstallGameEntityGrid();
  EXPECT_TRUE(IsWorldBaseGrid(ground));
  EXPECT_FALSE(IsWorldBaseGrid(bridge));
  EXPECT_FALSE(IsWorldBaseGrid(nullptr));
  const CGridShape* cell = FindGridShape(0);
  const SEntityType* type = &w->World().Type(TT_SOLDIER);
  // The same cell shape, type and mode succeed on the ground, which shows that the refusals below
  // come from the level.
  EXPECT_TRUE(CanPlaceAt(ground, nullptr, {40, 40, 0}, cell, 0, 3, 2, 1, type));
  // Another mode leaves the level to the cell tests: some cells of the
  // bridge pass them, none in mode 3.
  int passing = 0;
  // Covers x and y from 1 to 14 and so leaves out the outermost cells of the 16 x 16 grid.
  for (SHORT y = 1; y < 15; ++y)
    for (SHORT x = 1; x < 15; ++x) {
      passing += CanPlaceAt(bridge, nullptr, {x, y, 0}, cell, 0, 13, 2, 1, type);
      EXPECT_FALSE(CanPlaceAt(bridge, nullptr, {x, y, 0}, cell, 0, 3, 2, 1, type)) << x << ", " << y;
    }
  // If no cell passed in mode 13, the refusals in mode 3 could stem from the cells themselves and
  // would prove nothing.
  EXPECT_GT(passing, 0);
  // The entity grid is installed by a free function and not held by the fixture, so it is removed
  // here. The checks since its installation are EXPECTs, which do not leave the test early, so
  // this line is reached even when one fails.
  RemoveGameEntityGrid();
}

}  // namespace
