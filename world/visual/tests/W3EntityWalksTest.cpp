#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "core/system/Measure.h"
#include "world/attributes/control/Controllers.h"
#include "world/visual/tests/W3TestGame.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

// Every cell of the test map.
SW3ViewRegion W3wtWholeMap() { return SW3ViewRegion::Rect(0, 0, kTestMapSize - 1, kTestMapSize - 1); }

EntityId W3wtMap(CW3TestGame& game) { return game.World().MapEntity()->Id; }

bool W3wtDrawn(CW3Entity* visual) {
  const std::vector<CW3Entity*>& list = g_W3EntityControl.GetDrawList();
  return std::find(list.begin(), list.end(), visual) != list.end();
}

// One paint: the walk and the drawing order.
void W3wtPaint(const SW3ViewRegion& region, const EntityId& map, int fog) {
  g_W3EntityControl.WalkVisible(region, map, fog);
  g_W3EntityControl.Sort();
}

// Every cell is lit now for every viewer.
int W3wtLit(int, const SW3EntityView&) { return 0; }

// Puts a remembered entity at a centre (cells) with a radius, in the grid.
void W3wtPlace(CW3Entity* visual, float x, float y, float radius) {
  W3StaticGrid* grid = g_W3EntityControl.m_pStaticGrid;
  grid->Remove(visual);
  visual->m_Flags &= static_cast<WORD>(~kW3TypeFootprintExtent);
  visual->m_Centre = {x, 0.0f, -y};
  visual->m_Pos = {x, y, 0.0f};
  visual->m_fRadius = radius;
  grid->Add(visual);
}

// Puts spawned entities on the map's world grid (the cell query finds
// them there) and takes them off again before the game ends.
class W3wtGridPlacer {
 public:
  explicit W3wtGridPlacer(CW3TestGame& game) {
    for (CWorldAttribute* world : GetWorldAttributes()) {
      if (world->GetMapEntity() == game.World().MapEntity()) m_pWorld = world;
    }
  }
  ~W3wtGridPlacer() {
    for (SEntity* e : m_Placed) CAOnWorld::DeleteOnWorldData(e);
  }
  W3wtGridPlacer(const W3wtGridPlacer&) = delete;
  W3wtGridPlacer& operator=(const W3wtGridPlacer&) = delete;
  CW3Entity* Place(CW3Entity* visual) {
    SEntity* e = visual->GetServerEntity();
    EXPECT_NE(m_pWorld, nullptr);
    CAOnWorld::CreateOnWorldData(e, m_pWorld);
    CAOnWorld::PlaceEntity(e, e->fpPos, false, m_pWorld);
    m_Placed.push_back(e);
    return visual;
  }

 private:
  CWorldAttribute* m_pWorld = nullptr;
  std::vector<SEntity*> m_Placed;
};

}  // namespace

TEST(W3StaticGrid, ExtentOverTwoBlocksIsLinkedTwiceAndWalkedOnce) {
  CW3TestGame game;
  CW3Entity* building = game.SpawnVisual(TT_BUILDING, 1, 20, 20);
  ASSERT_TRUE(building->IsRemembered());
  // A 64-cell map has 3 blocks a row; cells 30..34 of row 40 touch blocks
  // 3 and 4.
  W3wtPlace(building, 32.0f, 40.0f, 2.0f);
  EXPECT_EQ(g_W3EntityControl.m_pStaticGrid->BlocksOf(building), (std::vector<LONG>{3, 4}));
  int yielded = 0;
  W3StaticGrid::Walk walk(*g_W3EntityControl.m_pStaticGrid, W3wtMap(game), {0, 32, 63, 63});
  while (CW3Entity* found = walk.Next()) yielded += found == building ? 1 : 0;
  EXPECT_EQ(yielded, 1);
  // A walk over block 0 alone does not find it; one over block 4 does.
  W3StaticGrid::Walk corner(*g_W3EntityControl.m_pStaticGrid, W3wtMap(game), {0, 0, 31, 31});
  EXPECT_EQ(corner.Next(), nullptr);
  W3StaticGrid::Walk right(*g_W3EntityControl.m_pStaticGrid, W3wtMap(game), {40, 40, 40, 40});
  EXPECT_EQ(right.Next(), building);
  EXPECT_EQ(right.Next(), nullptr);
}

TEST(W3StaticGrid, EdgeCellsOfTheMapClampToTheLastBlocks) {
  CW3TestGame game;
  CW3Entity* building = game.SpawnVisual(TT_BUILDING, 1, 20, 20);
  // Extent 62..66 x 62..66 on a 64-cell map: block (1, 1) and the extra
  // column and row of blocks the map's size leaves.
  W3wtPlace(building, 64.0f, 64.0f, 2.0f);
  EXPECT_EQ(g_W3EntityControl.m_pStaticGrid->BlocksOf(building), (std::vector<LONG>{4, 5, 7, 8}));
  // Removal unlinks every block; the entity stays remembered.
  g_W3EntityControl.m_pStaticGrid->Remove(building);
  EXPECT_TRUE(g_W3EntityControl.m_pStaticGrid->BlocksOf(building).empty());
}

TEST(W3StaticGrid, RemovedVisualLeavesEveryBlock) {
  CW3TestGame game;
  CW3Entity* building = game.SpawnVisual(TT_BUILDING, 1, 20, 20);
  W3wtPlace(building, 32.0f, 40.0f, 2.0f);
  g_W3EntityControl.RemoveVisual(building);
  W3StaticGrid::Walk walk(*g_W3EntityControl.m_pStaticGrid, W3wtMap(game), {0, 0, 63, 63});
  EXPECT_EQ(walk.Next(), nullptr);
}

TEST(W3EntitySorter, KeysSortByRowThenColumn) {
  W3EntitySorter sorter;
  CW3Entity a;
  CW3Entity b;
  sorter.Add(131073u, &b);  // row 2, column 1
  sorter.Add(65541u, &a);   // row 1, column 5
  sorter.RadixSort();
  ASSERT_EQ(sorter.GetCount(), 2u);
  EXPECT_EQ(sorter.Pairs()[0].visual, &a);
  EXPECT_EQ(sorter.Pairs()[1].visual, &b);
  // The key of a position rounds each coordinate to the nearest cell.
  a.m_Pos = {5.4f, 1.6f, 0.0f};
  EXPECT_EQ(W3EntitySorter::KeyOf(&a), 131077u);
}

TEST(W3EntitySorter, RadixSortEqualsAStableSortOfTheSameKeys) {
  std::mt19937 random(11);
  std::vector<CW3Entity> visuals(3000);
  W3EntitySorter sorter;
  std::vector<std::pair<DWORD, CW3Entity*>> expected;
  for (CW3Entity& visual : visuals) {
    // Few distinct keys, every byte in use: stability matters.
    const DWORD key = (random() % 8u) * 0x01010101u + (random() % 3u) * 0x00FF0000u;
    sorter.Add(key, &visual);
    expected.emplace_back(key, &visual);
  }
  std::stable_sort(expected.begin(), expected.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  sorter.RadixSort();
  ASSERT_EQ(sorter.GetCount(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(sorter.Pairs()[i].key, expected[i].first) << i;
    ASSERT_EQ(sorter.Pairs()[i].visual, expected[i].second) << i;
  }
}

TEST(W3EntityWalks, DrawListIsSortedOnlyWhenAResortWasAsked) {
  CW3TestGame game;
  W3wtGridPlacer grid(game);
  CW3Entity* far = grid.Place(game.SpawnVisual(TT_SOLDIER, 1, 40, 40));
  CW3Entity* near = grid.Place(game.SpawnVisual(TT_SOLDIER, 1, 4, 4));
  W3wtPaint(W3wtWholeMap(), W3wtMap(game), 0);
  ASSERT_TRUE(W3wtDrawn(far));
  ASSERT_TRUE(W3wtDrawn(near));
  // No resort: the walk's order, which visits rows from the top.
  W3EntitySorter& sorter = g_W3EntityControl.GetSorter();
  sorter.Clear();
  sorter.Add(far);
  sorter.Add(near);
  g_W3EntityControl.m_bResort = 0;
  g_W3EntityControl.Sort();
  EXPECT_EQ(g_W3EntityControl.GetDrawList(), (std::vector<CW3Entity*>{far, near}));
  g_W3EntityControl.m_bResort = 1;
  g_W3EntityControl.Sort();
  EXPECT_EQ(g_W3EntityControl.GetDrawList(), (std::vector<CW3Entity*>{near, far}));
}

TEST(W3EntityWalks, SecondPaintOfAFrameOnlyCopiesColours) {
  CW3TestGame game;
  W3wtGridPlacer grid(game);
  CW3Entity* soldier = grid.Place(game.SpawnVisual(TT_SOLDIER, 1, 10, 10));
  SEntity* e = soldier->GetServerEntity();
  game.SetFrame(5);
  W3wtPaint(W3wtWholeMap(), W3wtMap(game), 0);
  ASSERT_TRUE(W3wtDrawn(soldier));
  const Vec3 first = soldier->m_Pos;
  // The server entity moves; a paint in the same frame keeps the place.
  e->fpPos.x += 6.0f;
  e->fpCenterPos.x += 6.0f;
  W3wtPaint(W3wtWholeMap(), W3wtMap(game), 0);
  EXPECT_EQ(soldier->m_Pos.x, first.x);
  EXPECT_TRUE(W3wtDrawn(soldier));
  // The next frame takes it.
  game.SetFrame(6);
  W3wtPaint(W3wtWholeMap(), W3wtMap(game), 0);
  EXPECT_EQ(soldier->m_Pos.x, first.x + 3.0f);
  EXPECT_EQ(g_W3EntityControl.m_iLastWalkFrame, 6);
}

TEST(W3EntityWalks, WithoutFogRememberedEntitiesGoThroughTheFirstWalk) {
  CW3TestGame game;
  g_W3FogHooks.pfnCellTest = &W3wtLit;
  W3wtGridPlacer grid(game);
  CW3Entity* building = grid.Place(game.SpawnVisual(TT_BUILDING, 0, 12, 12));
  ASSERT_TRUE(building->IsRemembered());
  W3wtPlace(building, 6.0f, 6.0f, 1.0f);
  game.SetFrame(3);
  W3wtPaint(W3wtWholeMap(), W3wtMap(game), 0);
  EXPECT_TRUE(W3wtDrawn(building));
  EXPECT_EQ(g_W3EntityControl.m_bResort, 0);
  EXPECT_EQ(building->m_ViewIndex, kW3SharedView);
  // With the fog the static walk finds it through the grid and asks for a
  // resort.
  game.SetFrame(4);
  W3wtPaint(W3wtWholeMap(), W3wtMap(game), 1);
  EXPECT_TRUE(W3wtDrawn(building));
  EXPECT_EQ(g_W3EntityControl.m_bResort, 1);
  EXPECT_NE(building->m_ViewIndex, kW3SharedView);
}

TEST(W3EntityWalks, GoneDyingVisualIsDeletedOnceItMayBe) {
  CW3TestGame game;
  CW3Entity* soldier = game.SpawnVisual(TT_SOLDIER, 1, 10, 10);
  CW3Entity* other = game.SpawnVisual(TT_SOLDIER, 1, 12, 12);
  const EntityId id = soldier->m_Id;
  g_W3EntityControl.MoveToDying(soldier);
  g_W3EntityControl.MoveToDying(other);
  ASSERT_EQ(g_W3EntityControl.GetDyingList().count, 2);
  soldier->m_Views[0].bGone = 1;
  W3wtPaint(W3wtWholeMap(), W3wtMap(game), 0);
  EXPECT_EQ(g_W3EntityControl.GetDyingList().count, 1);
  EXPECT_EQ(g_W3EntityControl.GetDyingList().head, other);
  EXPECT_EQ(g_W3EntityControl.FindVisual(id), nullptr);
  // The one still showing is drawn where the view region holds it.
  EXPECT_TRUE(W3wtDrawn(other));
  W3wtPaint(SW3ViewRegion::Rect(40, 40, 50, 50), W3wtMap(game), 0);
  EXPECT_FALSE(W3wtDrawn(other));
}

TEST(W3EntityWalks, TemporaryVisualIsDrawnForOnePaint) {
  CW3TestGame game;
  SW3TestObject preview(9);
  W3wtPaint(W3wtWholeMap(), W3wtMap(game), 0);
  g_W3EntityControl.m_bResort = 0;
  CW3Entity* first = g_W3EntityControl.AddTemporaryVisual(&preview.instance, 0.25f, 700, D3DXVECTOR3(3, 0, 4),
                                                          D3DXVECTOR3(1, 1, 1), D3DXVECTOR3(0, 0, 0),
                                                          0xFF102030u, 0.5f, true, false);
  CW3Entity* second = g_W3EntityControl.AddTemporaryVisual(&preview.instance, 0.25f, 700, D3DXVECTOR3(5, 0, 6),
                                                           D3DXVECTOR3(1, 1, 1), D3DXVECTOR3(0, 0, 0),
                                                           0xFF102030u, 0.5f, false, true);
  EXPECT_EQ(first->m_Flags, 0x1C04);
  EXPECT_EQ(second->m_Flags, 0x1404);
  EXPECT_EQ(first->m_pView->DrawFlags, 1);
  EXPECT_EQ(second->m_pView->DrawFlags, 5);
  EXPECT_EQ(first->m_pView->Age, 700u);
  EXPECT_EQ(first->m_Colour, 0xFF102030u);
  // The self values count; they are not the addresses.
  EXPECT_NE(first->m_Self, static_cast<const void*>(first));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second->m_Self), reinterpret_cast<std::uintptr_t>(first->m_Self) + 1);
  EXPECT_EQ(g_W3EntityControl.m_bResort, 1);
  g_W3EntityControl.Sort();
  EXPECT_TRUE(W3wtDrawn(first));
  EXPECT_TRUE(W3wtDrawn(second));
  EXPECT_EQ(g_W3EntityControl.GetTemporaryList().count, 2);
  W3wtPaint(W3wtWholeMap(), W3wtMap(game), 0);
  EXPECT_EQ(g_W3EntityControl.GetTemporaryList().count, 0);
  g_W3EntityControl.Sort();
  EXPECT_TRUE(g_W3EntityControl.GetDrawList().empty());
}

TEST(W3EntityWalks, CoveredRemnantDisappearsForThatViewOnly) {
  CW3TestGame game;
  CW3Entity* remnant = game.SpawnVisual(TT_BUILDING, 1, 20, 20);
  CW3Entity* apart = game.SpawnVisual(TT_BUILDING, 1, 20, 20);
  const EntityId remnantId = remnant->m_Id;
  const EntityId apartId = apart->m_Id;
  for (const EntityId& id : {remnantId, apartId}) {
    game.Server()->PostMessage(3, &id, nullptr, 0, 0, nullptr);
    game.World().Manager().ReleaseEntitySlot(id.GetRecord());
  }
  g_W3EntityControl.Think();
  ASSERT_EQ(remnant->GetServerEntity(), nullptr);
  CW3Entity* building = game.SpawnVisual(TT_BUILDING, 2, 20, 20);
  W3wtPlace(remnant, 10.0f, 10.0f, 1.5f);
  W3wtPlace(apart, 14.0f, 10.0f, 1.5f);
  W3wtPlace(building, 11.0f, 10.0f, 1.5f);
  // Every viewer saw both images.
  for (CW3Entity* visual : {remnant, apart, building}) {
    for (SW3EntityView& view : visual->m_Views) {
      view.Layer = 1;
      view.bSeen = 1;
      view.bGone = 0;
    }
  }
  // The remnant lies 1 cell from the building (radii 3 cover it); the other
  // one 3 cells away (not below 3). A remnant on another layer stays.
  remnant->m_Views[1].Layer = 2;
  g_W3EntityControl.HideCoveredRemnants(building, 0);
  EXPECT_EQ(remnant->m_Views[0].bGone, 1);
  EXPECT_EQ(remnant->m_Views[2].bGone, 0);
  EXPECT_EQ(apart->m_Views[0].bGone, 0);
  g_W3EntityControl.HideCoveredRemnants(building, 1);
  EXPECT_EQ(remnant->m_Views[1].bGone, 0);
  // A live building is never hidden.
  EXPECT_EQ(building->m_Views[0].bGone, 0);
}

namespace {

int g_iW3wtLightsTold = 0;
void W3wtStaticLights(int what, const CW3Entity*, bool) {
  if (what == 2) ++g_iW3wtLightsTold;
}

}  // namespace

TEST(W3EntityWalks, ExtentOverlapAndViewRegionOfARadius) {
  CW3Entity visual;
  visual.m_Centre = {10.5f, 0.0f, -20.2f};
  visual.m_fRadius = 1.2f;
  const SW3CellRect r = visual.GetExtent();
  EXPECT_EQ(r.left, 9);
  EXPECT_EQ(r.top, 19);
  EXPECT_EQ(r.right, 12);
  EXPECT_EQ(r.bottom, 22);
  // Whole values stay whole on both sides.
  visual.m_Centre = {10.0f, 0.0f, -10.0f};
  visual.m_fRadius = 2.0f;
  const SW3CellRect whole = visual.GetExtent();
  EXPECT_EQ(whole.left, 8);
  EXPECT_EQ(whole.right, 12);
  // Overlap and view region with r = ceil(1.2) = 2 around (10, 10).
  visual.m_fRadius = 1.2f;
  struct Case {
    LONG left, top, right, bottom;
    bool overlaps;
  };
  const Case cases[] = {{12, 5, 20, 20, true},  {13, 5, 20, 20, false}, {0, 0, 8, 8, true},
                        {0, 0, 7, 20, false},   {0, 12, 20, 30, true},  {0, 13, 20, 30, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(visual.OverlapsRect(c.left, c.top, c.right, c.bottom), c.overlaps) << c.left << "," << c.top;
    EXPECT_EQ(visual.IsInViewRegion(SW3ViewRegion::Rect(c.left, c.top, c.right, c.bottom)), c.overlaps)
        << c.left << "," << c.top;
  }
  // A region whose rows skip the box's corners does not hold it.
  SW3ViewRegion region = SW3ViewRegion::Rect(0, 8, 20, 12);
  region.firstColumn[0] = region.firstColumn[4] = 9;
  region.lastColumn[0] = region.lastColumn[4] = 11;
  EXPECT_FALSE(visual.IsInViewRegion(region));
}

// A building of player 0 standing over the remembered remnant of a building
// of player 1 that every player has seen (the lights' hook installed).
void W3wtRemnantUnderBuilding(CW3TestGame& game, CW3Entity*& remnant, CW3Entity*& building) {
  g_W3ServerHooks.pfnStaticLights = &W3wtStaticLights;
  remnant = game.SpawnVisual(TT_BUILDING, 1, 20, 20);
  const EntityId remnantId = remnant->m_Id;
  game.Server()->PostMessage(3, &remnantId, nullptr, 0, 0, nullptr);
  game.World().Manager().ReleaseEntitySlot(remnantId.GetRecord());
  g_W3EntityControl.Think();
  building = game.SpawnVisual(TT_BUILDING, 0, 20, 20);
  W3wtPlace(remnant, 10.0f, 10.0f, 1.5f);
  W3wtPlace(building, 10.5f, 10.0f, 1.5f);
  for (SW3EntityView& view : remnant->m_Views) {
    view.bSeen = 1;
    view.bGone = 0;
    view.Layer = building->GetServerEntity()->ucLayer;
  }
}

TEST(W3EntityWalks, NewlySeenBuildingTellsTheLightsOnceAndHidesTheRemnantItCovers) {
  CW3TestGame game;
  CW3Entity* remnant = nullptr;
  CW3Entity* building = nullptr;
  W3wtRemnantUnderBuilding(game, remnant, building);
  // Player 0 has not seen its building yet.
  building->m_Views[0].SeenTime = 0;
  building->m_Views[0].Vis = 0;
  g_iW3wtLightsTold = 0;
  g_W3EntityControl.UpdateStatic(building);
  EXPECT_EQ(g_iW3wtLightsTold, 1);
  EXPECT_EQ(remnant->m_Views[0].bGone, 1);
  EXPECT_EQ(remnant->m_Views[1].bGone, 0);
  // Seen already: nothing more.
  g_W3EntityControl.UpdateStatic(building);
  EXPECT_EQ(g_iW3wtLightsTold, 1);
}

TEST(W3EntityWalks, RefreshVisualUpdatesAMobileEntityForTheLocalView) {
  CW3TestGame game;
  // The local player's own soldier: seen through its fog.
  CW3Entity* soldier = game.SpawnVisual(TT_SOLDIER, 0, 10, 10);
  SEntity* e = soldier->GetServerEntity();
  e->fpPos.x += 4.0f;
  e->fpCenterPos.x += 4.0f;
  const float before = soldier->m_Pos.x;
  g_W3EntityControl.RefreshVisual(soldier);
  EXPECT_EQ(soldier->m_Pos.x, before + 2.0f);
  // Without a local player nothing is updated.
  e->fpPos.x += 4.0f;
  g_ucLocalVisionSlot = kNoPlayerSlot;
  g_W3EntityControl.RefreshVisual(soldier);
  EXPECT_EQ(soldier->m_Pos.x, before + 2.0f);
}

TEST(W3EntityWalks, MeasuresAreMadeAgainUnderEachParent) {
  CW3TestGame game;
  CMeasure first("MapView", nullptr, 0);
  CMeasure second("MapView2", nullptr, 0);
  g_W3EntityControl.CreateMeasures(&first);
  ASSERT_EQ(g_W3EntityControl.GetMeasures().size(), 3u);
  const char* names[3] = {"FirstWalk", "SightDepWalk", "Sort"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(g_W3EntityControl.GetMeasures()[static_cast<std::size_t>(i)]->GetName(), names[i]);
    EXPECT_EQ(g_W3EntityControl.GetMeasures()[static_cast<std::size_t>(i)]->GetParent(), &first);
  }
  g_W3EntityControl.CreateMeasures(&second);
  ASSERT_EQ(g_W3EntityControl.GetMeasures().size(), 3u);
  EXPECT_EQ(g_W3EntityControl.GetMeasures()[0]->GetParent(), &second);
  EXPECT_EQ(first.GetChildren().GetHead(), nullptr);
  // A paint runs under them.
  W3wtPaint(W3wtWholeMap(), W3wtMap(game), 0);
  g_W3EntityControl.EndGame();
  EXPECT_TRUE(g_W3EntityControl.GetMeasures().empty());
}

TEST(W3EntityWalks, RefreshAroundHidesRemnantsOfNewlySeenImagesAndKeepsTheSelection) {
  CW3TestGame game;
  CW3Entity* remnant = nullptr;
  CW3Entity* building = nullptr;
  W3wtRemnantUnderBuilding(game, remnant, building);
  building->m_Views[0].SeenTime = 0;
  building->m_Views[0].Vis = 0;
  building->SelectView(2, 2);
  g_iW3wtLightsTold = 0;
  g_W3EntityControl.RefreshAround(W3wtMap(game));
  EXPECT_EQ(g_iW3wtLightsTold, 1);
  EXPECT_EQ(remnant->m_Views[0].bGone, 1);
  EXPECT_EQ(remnant->m_Views[1].bGone, 0);
  EXPECT_EQ(building->m_ViewIndex, 2);
  EXPECT_EQ(building->m_ViewPlayer, 2);
}
