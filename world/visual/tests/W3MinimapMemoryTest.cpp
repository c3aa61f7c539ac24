// The minimap under the fog draws what the local player remembers: the
// images of the static grid with the state of the local view, and leaves
// out what a hidden host holds.
#include <gtest/gtest.h>

#include <vector>

#include "platform/d3d9/D3D9Types.h"
#include "engine/world/PackedPixels.h"
#include "gamedata/entities/EconomyShells.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/map/W3Minimap.h"
#include "world/terrain/Terrain.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/visual/tests/W3TestGame.h"
#include "world/attributes/control/Controllers.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

constexpr DWORD kBuildingColor = 0x00102030u;
constexpr DWORD kOwnerColor = 0x00C08040u;

// Entities in the table are held by their host without being garrisoned.
class CHoldingGarrison : public CAGarrison {
 public:
  CHoldingGarrison() : CAGarrison(nullptr), m_pSaved(g_pCAGarrison) { g_pCAGarrison = this; }
  ~CHoldingGarrison() override { g_pCAGarrison = m_pSaved; }
  CHoldingGarrison(const CHoldingGarrison&) = delete;
  CHoldingGarrison& operator=(const CHoldingGarrison&) = delete;
  SEntity* GetHost(const SEntity* entity) const override {
    for (const auto& [held, host] : hosts)
      if (held == entity) return host;
    return nullptr;
  }
  bool IsGarrisonedIn(const SEntity*, const SEntity*) const override { return false; }
  std::vector<std::pair<const SEntity*, SEntity*>> hosts;

 private:
  CAGarrison* m_pSaved;
};

class W3MinimapMemory : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureShapeTable(); }
  void SetUp() override {
    m_SavedVisibility = g_TerrainGameState.iVisibility;
    m_SavedColor = g_aPlayerRecords[2].dwDisplayColor;
    g_aPlayerRecords[2].dwDisplayColor = kOwnerColor;
    ASSERT_EQ(m_Minimap.Create(game.World().Map(), kTestMapSize, kTestMapSize, 1), XXX_OK);
  }
  void TearDown() override {
    g_TerrainGameState.iVisibility = m_SavedVisibility;
    g_aPlayerRecords[2].dwDisplayColor = m_SavedColor;
  }
  SEntityType& Type(WORD index) { return game.World().Type(index); }
  void ShowOnMinimap(WORD index, DWORD color) {
    SEntityType& type = Type(index);
    type.dwFlags2 |= 1;
    type.dwMinimapColor = color;
    type.iMinimapImage = 0;
    type.SquareBaseShell.reset();
  }
  // A remembered building of player 2 whose local view last saw it at
  // cell (x, y), with the view's visibility flags.
  CW3Entity* Remember(float x, float y, BYTE vis) {
    CW3Entity* visual = game.SpawnVisual(TT_BUILDING, 2, 20, 20);
    if (visual == nullptr || !visual->IsRemembered()) return nullptr;
    W3StaticGrid* grid = g_W3EntityControl.m_pStaticGrid;
    grid->Remove(visual);
    visual->m_Flags &= static_cast<WORD>(~kW3TypeFootprintExtent);
    visual->m_Centre = {x, 0.0f, -y};
    visual->m_fRadius = 2.0f;
    grid->Add(visual);
    SW3EntityView* view = LocalView(visual);
    view->pType = &Type(TT_BUILDING);
    view->Pos.fp = {2.0f * x, 2.0f * y, 0.0f};
    view->Owner = 2;
    view->Vis = vis;
    return visual;
  }
  static SW3EntityView* LocalView(CW3Entity* visual) {
    BYTE player = 0, index = 0;
    g_W3EntityControl.SelectLocalView(&player, &index);
    return visual->GetView(index);
  }
  const DWORD* Update(DWORD flags) {
    m_Out.assign(static_cast<std::size_t>(kTestMapSize * kTestMapSize), 0);
    EXPECT_EQ(m_Minimap.Update(m_Out.data(), kTestMapSize, kTestMapSize, kTestMapSize * 4, D3DFMT_A8R8G8B8, flags,
                               nullptr),
              XXX_OK);
    return m_Minimap.GetMarkersLayer();
  }
  DWORD PixelAt(const DWORD* layer, float x, float y) {
    const SMinimapRect r = MinimapEntityRect(m_Minimap.GetProjection(), 0, 0, x, y, false);
    return layer[r.y0 * kTestMapSize + r.x0];
  }
  static DWORD Times(DWORD color, DWORD factor) {
    DWORD out = 0;
    MmxMulColor(color, factor, &out);
    return out;
  }

  CW3TestGame game;
  W3Minimap m_Minimap;
  std::vector<DWORD> m_Out;
  int m_SavedVisibility = 1;
  DWORD m_SavedColor = 0;
};

TEST_F(W3MinimapMemory, RememberedImagesByTheStateOfTheLocalView) {
  ShowOnMinimap(TT_BUILDING, kBuildingColor);
  // Drawn at the place the view stored, away from the live entity.
  CW3Entity* visual = Remember(40.0f, 30.0f, 0);
  ASSERT_NE(visual, nullptr);
  const DWORD plain = kBuildingColor | 0xFF000000u;
  struct SCase {
    const char* name;
    int visibility;
    BYTE vis;
    BYTE typeClass;
    DWORD expected;
  };
  const SCase cases[] = {
      {"known", 0, 0, 2, plain},
      {"remembered", 0, kW3VisFogged, 2, Times(plain, 0xFFA0A0A0u) | 0xFF000000u},
      {"remembered unit", 0, kW3VisFogged, 1, 0},
      {"out of sight, terrain hidden", 0, kW3VisUnexplored, 2, 0},
      {"out of sight, explored map", 1, kW3VisUnexplored, 2, Times(plain, 0xFF808080u) | 0xFF000000u},
      {"out of sight unit, explored map", 1, kW3VisUnexplored, 1, 0},
      {"seen now by the server", 0, kW3VisLive | kW3VisNow, 2, 0},
  };
  SEntityType& type = Type(TT_BUILDING);
  const BYTE savedClass = type.cType;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    g_TerrainGameState.iVisibility = c.visibility;
    LocalView(visual)->Vis = c.vis;
    type.cType = c.typeClass;
    const DWORD flags = MINIMAP_UNITS1 | MINIMAP_UNITS2 | MINIMAP_FOG;
    EXPECT_EQ(PixelAt(Update(flags), 40.0f, 30.0f), c.expected);
    // Without the fog flag only the server's entities are drawn.
    EXPECT_EQ(PixelAt(Update(MINIMAP_UNITS1 | MINIMAP_UNITS2), 40.0f, 30.0f), 0u);
  }
  type.cType = savedClass;
  // In the owner's colour when the type asks for it.
  type.dwFlags2 |= 2;
  g_TerrainGameState.iVisibility = 0;
  LocalView(visual)->Vis = 0;
  EXPECT_EQ(PixelAt(Update(MINIMAP_UNITS2 | MINIMAP_FOG), 40.0f, 30.0f), kOwnerColor | 0xFF000000u);
}

TEST_F(W3MinimapMemory, AnImageOverTwoBlocksIsCollectedOnce) {
  ShowOnMinimap(TT_BUILDING, kBuildingColor);
  // Cells 30..34 of row 40 touch two 32-cell blocks.
  CW3Entity* visual = Remember(32.0f, 40.0f, kW3VisFogged);
  ASSERT_NE(visual, nullptr);
  IMinimapMemorySource* source = SetMinimapMemorySource(nullptr);
  SetMinimapMemorySource(source);
  ASSERT_NE(source, nullptr);
  std::vector<SMinimapRemembered> found;
  source->Collect(*game.World().Map(), SMinimapRect{0, 0, kTestMapSize - 1, kTestMapSize - 1}, 0, &found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].pType, &Type(TT_BUILDING));
  EXPECT_FLOAT_EQ(found[0].x, 32.0f);
  EXPECT_FLOAT_EQ(found[0].y, 40.0f);
  EXPECT_TRUE(found[0].bRemembered);
  EXPECT_FALSE(found[0].bOutOfSight);
  // A rectangle it does not overlap, and a view that names no type.
  found.clear();
  source->Collect(*game.World().Map(), SMinimapRect{0, 0, 20, 20}, 0, &found);
  EXPECT_TRUE(found.empty());
  LocalView(visual)->pType = nullptr;
  source->Collect(*game.World().Map(), SMinimapRect{0, 0, kTestMapSize - 1, kTestMapSize - 1}, 0, &found);
  EXPECT_TRUE(found.empty());
}

TEST_F(W3MinimapMemory, WhatAHiddenHostHoldsIsLeftOut) {
  // A class-3 entity of slot 12 held by a building of player 2: with the
  // explored map shown the local player sees slot 12's entities, greyed
  // where the cell is not seen now.
  ShowOnMinimap(TT_TREE, 0x00506070u);
  Type(TT_TREE).OnHarvestShell.reset();
  CW3Entity* host = game.SpawnVisual(TT_BUILDING, 2, 20, 20);
  SEntity* held = game.Spawn(TT_TREE, 12, 40, 30);
  ASSERT_TRUE(host != nullptr && held != nullptr);
  // On the map's world grid, where the markers' query finds it.
  CWorldAttribute* world = nullptr;
  for (CWorldAttribute* w : GetWorldAttributes())
    if (w->GetMapEntity() == game.World().MapEntity()) world = w;
  ASSERT_NE(world, nullptr);
  CAOnWorld::CreateOnWorldData(held, world);
  CAOnWorld::PlaceEntity(held, held->fpPos, false, world);
  struct SOffTheGrid {
    SEntity* e;
    ~SOffTheGrid() { CAOnWorld::DeleteOnWorldData(e); }
  } offTheGrid{held};
  CHoldingGarrison garrison;
  garrison.hosts.push_back({held, host->GetServerEntity()});
  g_TerrainGameState.iVisibility = 1;
  float x = 0.0f, y = 0.0f;
  MinimapMarkerPosition(held, &x, &y);
  SW3EntityView* view = LocalView(host);
  ASSERT_NE(view, nullptr);
  const DWORD flags = MINIMAP_UNITS3 | MINIMAP_FOG;
  view->bVisible = 1;
  const DWORD shown = PixelAt(Update(flags), x, y);
  EXPECT_EQ(shown, Times(0xFF506070u, 0xFFA0A0A0u) | 0xFF000000u);
  view->bVisible = 0;
  EXPECT_EQ(PixelAt(Update(flags), x, y), 0u);
  // Not held: drawn whatever the building's view says.
  garrison.hosts.clear();
  EXPECT_EQ(PixelAt(Update(flags), x, y), shown);
}

}  // namespace
