// The debug component's 3-D marks: the occupancy of the map grid under the
// mouse on its canvas, and the grids of bridge-like entities near it in
// its switch "DebugGfxBridge".
#include <gtest/gtest.h>

#include <vector>

#include "files/DebugGfxElement.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/server/GameServerDebug.h"
#include "world/attributes/combat/tests/AttackTestSupport.h"
#include "world/attributes/control/tests/ShapePageDoubles.h"

namespace {

class DebugDrawingView : public IGameServerDebugView {
 public:
  bool GetCurrentSelection(EntityId*) override { return false; }
  bool GetMouseMapPos(MapPos* out) override {
    *out = mouse;
    return true;
  }
  int GetLandId(const MapPos&) override { return 0; }
  bool GetMapCellValues(const MapPos&, SCellValues*) override { return false; }
  MapPos mouse;
};

class DebugDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameServerDebug::SetView(&view);
    GameServerDebug::SetCanvas(&canvas);
    ASSERT_EQ(CreateDebugCenter(), 0);
    debug = std::make_unique<GameServerDebug>(g.w.Server());
    view.mouse.FromCell(g.w.World().MapEntity()->Id, 20, 20);
    grid = g.w.World().MapEntity()->GetOnShelter()->pMapGrid;
  }
  void TearDown() override {
    debug.reset();
    ReleaseDebugCenter();
    GameServerDebug::SetCanvas(nullptr);
    GameServerDebug::SetView(nullptr);
  }
  void RunFrame(LONG frame) {
    g.w.SetFrame(frame);
    debug->Think();
  }

  CAttackTestGame g;
  DebugDrawingView view;
  ShapePageCanvasRecorder canvas;
  std::unique_ptr<GameServerDebug> debug;
  CMapGrid* grid = nullptr;
};

TEST_F(DebugDrawingTest, OccupancyMarksTheOccupiedCellsOfTheSwitchedOnLayer) {
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(debug->GetMouseMapGrid(), grid);
  SEntity* soldier = g.Place(TT_SOLDIER, 12, 14, 1);
  ASSERT_NE(soldier, nullptr);
  int occupied = 0;
  for (LONG row = 0; row < LONG(grid->m_dwRows); ++row)
    for (LONG column = 0; column < LONG(grid->m_dwColumns); ++column)
      occupied += grid->GetCell(0, column, row)->pOccupant != nullptr;
  ASSERT_GT(occupied, 0);
  // Switched off: the drawing is prepared (both elements cleared) once.
  RunFrame(3);
  RunFrame(6);
  EXPECT_EQ(canvas.Count('C', GameServerDebug::kCanvasGroundOcc), 1);
  EXPECT_EQ(canvas.Count('C', GameServerDebug::kCanvasAirOcc), 1);
  EXPECT_EQ(canvas.Count('M', GameServerDebug::kCanvasGroundOcc), 0);
  debug->GetSwitch("GroundOcc")->enabled = 1;
  RunFrame(7);  // not a drawing frame
  EXPECT_EQ(canvas.Count('M', GameServerDebug::kCanvasGroundOcc), 0);
  RunFrame(9);
  EXPECT_EQ(canvas.Count('M', GameServerDebug::kCanvasGroundOcc), occupied);
  EXPECT_EQ(canvas.Count('M', GameServerDebug::kCanvasAirOcc), 0);
  for (const auto& call : canvas.Of(GameServerDebug::kCanvasGroundOcc)) {
    if (call.what != 'M') continue;
    const SMapGridCell* cell = grid->GetCell(0, LONG(call.a.x), LONG(call.a.y));
    ASSERT_NE(cell, nullptr);
    EXPECT_NE(cell->pOccupant, nullptr);
    EXPECT_EQ(call.a.x - float(LONG(call.a.x)), 0.5f);
  }
  // Each drawing resets the preparation: the next frame clears again.
  const int clears = canvas.Count('C', GameServerDebug::kCanvasAirOcc);
  RunFrame(12);
  EXPECT_EQ(canvas.Count('C', GameServerDebug::kCanvasAirOcc), clears + 1);
}

TEST_F(DebugDrawingTest, BridgeGridsMarkEveryCellByItsTerrainClass) {
  ASSERT_NE(grid, nullptr);
  // A unit near the mouse that carries the map's grid as its own, as a
  // bridge carries its deck.
  SEntity* bridge = g.Place(TT_SOLDIER, 21, 20, 1);
  ASSERT_NE(bridge, nullptr);
  SOnShelterData deck{nullptr, grid, EntityId(), EntityId()};
  void* saved = bridge->apData[ED_ONSHELTER];
  bridge->apData[ED_ONSHELTER] = &deck;
  grid->GetCell(0, 0, 0)->ucTerrainClass = 0;
  grid->GetCell(0, 1, 0)->ucTerrainClass = 1;
  grid->GetCell(0, 0, 1)->ucTerrainClass = 2;
  grid->GetCell(0, 1, 1)->ucTerrainClass = 7;
  // The marks are the switch's own drawings, taken while its page is shown.
  CDebugGfxElement* marks = debug->GetBridgeMarks();
  ASSERT_NE(marks, nullptr);
  marks->enabled = 1;
  g_pDebugControl->SwitchOn();
  g_pDebugControl->SetCurrentPage(marks->owner);
  RunFrame(3);
  const std::vector<CDebugDrawable> drawn = marks->GetDrawables();
  ASSERT_EQ(drawn.size(), size_t(grid->m_dwRows) * grid->m_dwColumns);
  const Vec3 p = bridge->fpPos;
  struct SCase {
    size_t index;
    float dx, dy;
    DWORD colour;
  };
  const SCase cases[] = {{0, 0.5f, 0.5f, 0xFF00FFFFu},
                         {1, 1.5f, 0.5f, 0xFF00FF00u},
                         {grid->m_dwColumns, 0.5f, 1.5f, 0xFFFF0000u},
                         {1 + grid->m_dwColumns, 1.5f, 1.5f, 0xFF000000u}};
  for (const SCase& c : cases) {
    const CDebugDrawable& mark = drawn[c.index];
    EXPECT_EQ(mark.kind, 0) << c.index;
    // Stored as the graphics elements keep it: half x and y, a quarter of
    // the size.
    EXPECT_FLOAT_EQ(mark.x, (p.x + c.dx) / 2.0f) << c.index;
    EXPECT_FLOAT_EQ(mark.y, (p.y + c.dy) / 2.0f) << c.index;
    EXPECT_FLOAT_EQ(mark.height, p.z + 1.5f) << c.index;
    EXPECT_FLOAT_EQ(mark.size, 0.3f * 0.25f);
    EXPECT_EQ(mark.colour, c.colour) << c.index;
    EXPECT_EQ(mark.owner, nullptr);
  }
  // The next drawing frame draws them afresh, not twice.
  RunFrame(6);
  EXPECT_EQ(marks->GetDrawables().size(), drawn.size());
  // Switched off, nothing is drawn or cleared.
  marks->enabled = 0;
  RunFrame(9);
  EXPECT_EQ(marks->GetDrawables().size(), drawn.size());
  // On while another page is shown: cleared, and nothing is drawn.
  marks->enabled = 1;
  g_pDebugControl->SetCurrentPage(g_pDebugControl->GetRoot());
  RunFrame(12);
  EXPECT_TRUE(marks->GetDrawables().empty());
  bridge->apData[ED_ONSHELTER] = saved;
  g_pDebugControl->SetCurrentPage(nullptr);
  g_pDebugControl->SwitchOff();
}

TEST_F(DebugDrawingTest, ABridgeFarFromTheMouseIsNotDrawn) {
  ASSERT_NE(grid, nullptr);
  SEntity* bridge = g.Place(TT_SOLDIER, 110, 110, 1);
  ASSERT_NE(bridge, nullptr);
  SOnShelterData deck{nullptr, grid, EntityId(), EntityId()};
  void* saved = bridge->apData[ED_ONSHELTER];
  bridge->apData[ED_ONSHELTER] = &deck;
  CDebugGfxElement* marks = debug->GetBridgeMarks();
  marks->enabled = 1;
  g_pDebugControl->SwitchOn();
  g_pDebugControl->SetCurrentPage(marks->owner);
  RunFrame(3);
  bridge->apData[ED_ONSHELTER] = saved;
  EXPECT_TRUE(marks->GetDrawables().empty());
  g_pDebugControl->SetCurrentPage(nullptr);
  g_pDebugControl->SwitchOff();
}

// In the game no canvas is set: the occupancy marks are the shapes of the
// switches "GroundOcc" and "AirOcc", graphics elements of the page "Misc"
// that take them only while that page is shown.
TEST_F(DebugDrawingTest, WithoutACanvasTheOccupancyIsTheMiscPagesGraphicsElements) {
  ASSERT_NE(grid, nullptr);
  SEntity* soldier = g.Place(TT_SOLDIER, 12, 14, 1);
  ASSERT_NE(soldier, nullptr);
  RunFrame(3);
  debug->GetSwitch("GroundOcc")->enabled = 1;
  RunFrame(6);
  GameServerDebug::SetCanvas(nullptr);
  auto* ground = dynamic_cast<CDebugGfxElement*>(debug->GetSwitch("GroundOcc"));
  auto* air = dynamic_cast<CDebugGfxElement*>(debug->GetSwitch("AirOcc"));
  ASSERT_NE(ground, nullptr);
  ASSERT_NE(air, nullptr);
  ASSERT_NE(ground->owner, nullptr);
  EXPECT_STREQ(ground->owner->GetName(), "Misc");
  EXPECT_EQ(air->owner, ground->owner);
  // Switched on while the page is not shown: nothing is taken.
  RunFrame(9);
  EXPECT_TRUE(ground->GetDrawables().empty());
  g_pDebugControl->SwitchOn();
  g_pDebugControl->SetCurrentPage(ground->owner);
  RunFrame(12);
  EXPECT_EQ(CompareDrawnShapes(canvas, GameServerDebug::kCanvasGroundOcc, *ground), "");
  EXPECT_FALSE(ground->GetDrawables().empty());
  EXPECT_TRUE(air->GetDrawables().empty());
  for (const CDebugDrawable& mark : ground->GetDrawables()) {
    EXPECT_EQ(mark.kind, 0);
    EXPECT_EQ(mark.colour, 0xFFFFFF00u);
    EXPECT_FLOAT_EQ(mark.size, GameServerDebug::kOccupancyMarkSize * 0.25f);
  }
  // The next drawing frame draws them afresh, not twice; switched off, the
  // first drawing frame after clears them.
  const std::size_t marks = ground->GetDrawables().size();
  RunFrame(15);
  EXPECT_EQ(ground->GetDrawables().size(), marks);
  ground->enabled = 0;
  RunFrame(18);
  EXPECT_TRUE(ground->GetDrawables().empty());
  g_pDebugControl->SetCurrentPage(nullptr);
  g_pDebugControl->SwitchOff();
}

}  // namespace
