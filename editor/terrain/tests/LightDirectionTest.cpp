// Turning the Light set's terrain and object light directions with the
// mouse: the turn itself, the corner gizmo's screen points, and the drag
// in a headless editor as one weather value change.
#include "editor/terrain/LightDirection.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "editor/data/EditorMap.h"
#include "editor/shell/tests/RefusingMemoryControl.h"
#include "editor/terrain/Weather.h"
#include "editor/tools/tests/DrawnCellQuads.h"
#include "editor/tools/tests/ToolSession.h"
#include "world/map/MapEnvironment.h"

namespace {

TEST(LightDirectionTurn, DraggingUpwardsFarDrivesYToItsTopAndKeepsIt) {
  float direction[3] = {0.457f, -0.515f, 0.271f};
  for (int i = 0; i < 40; ++i) TurnLightDirection(direction, 0, -60);
  EXPECT_FLOAT_EQ(direction[1], -0.1f);
  // Further moves up leave it there.
  TurnLightDirection(direction, 0, -60);
  EXPECT_FLOAT_EQ(direction[1], -0.1f);
  // Turning about z and x in every way keeps each part in its range.
  const int moves[][2] = {{37, -11}, {-250, 90}, {500, 500}, {3, -700}, {-1000, 0}, {0, 420}};
  for (int round = 0; round < 20; ++round)
    for (const auto& move : moves) {
      TurnLightDirection(direction, move[0], move[1]);
      ASSERT_GE(direction[0], -1.0f);
      ASSERT_LE(direction[0], 1.0f);
      ASSERT_GE(direction[1], -1.0f);
      ASSERT_LE(direction[1], -0.1f);
      ASSERT_GE(direction[2], -1.0f);
      ASSERT_LE(direction[2], 1.0f);
    }
}

TEST(LightDirectionTurn, AJumpOf500PixelsTurnsBy179DegreesNot200) {
  // About z by -179 degrees: x' = 0.5 cos a + 0.5 sin a = -0.50865; a turn
  // by -200 degrees would give -0.29884.
  float direction[3] = {0.5f, -0.5f, 0.3f};
  EXPECT_TRUE(TurnLightDirection(direction, 500, 0));
  EXPECT_NEAR(direction[0], -0.50865f, 1e-4f);
  // y' = 0.49118 points upwards and is held at -0.1; z is not turned.
  EXPECT_FLOAT_EQ(direction[1], -0.1f);
  EXPECT_FLOAT_EQ(direction[2], 0.3f);
  // Down by 500 pixels: about x by -179 degrees (y -0.5, z 0.3 give
  // y' = 0.5052, held, and z' = -0.2913).
  float down[3] = {0.0f, -0.5f, 0.3f};
  TurnLightDirection(down, 0, 500);
  EXPECT_FLOAT_EQ(down[0], 0.0f);
  EXPECT_NEAR(down[2], -0.29122f, 1e-4f);
  // No movement, no change.
  float still[3] = {0.2f, -0.7f, 0.1f};
  EXPECT_FALSE(TurnLightDirection(still, 0, 0));
}

// A camera looking straight along z with a 90 degree view, a 600 by 600
// view and back buffer, near 1 and far 100.
SDirectionGizmoCamera SquareCamera() {
  SDirectionGizmoCamera camera;
  camera.perspective = 90.0f;
  D3DXMatrixIdentity(&camera.projection);
  camera.projection.m[2][2] = 100.0f / 99.0f;
  camera.projection.m[2][3] = 1.0f;
  camera.projection.m[3][2] = -100.0f / 99.0f;
  camera.projection.m[3][3] = 0.0f;
  camera.backWidth = camera.backHeight = 600.0f;
  camera.view = RECT{0, 0, 600, 600};
  return camera;
}

TEST(LightDirectionGizmo, TheCornerGizmoLiesWhereTheNumbersPutIt) {
  // Placement: f = 90 / 32 = 2.8125, t = 1, offsets 10 and 10; a point
  // (x, y, z) goes to (2.8125 x + 10, 2.8125 y - 10, 2.8125 z + 15) and on
  // the screen to (1 + X / Z) 300, (1 - Y / Z) 300.
  struct Point {
    int vertex;
    float x, y;
    D3DCOLOR colour;
  };
  // Straight down: d = (0, 1, 0), the pyramid turned up by 90 degrees.
  const float down[3] = {0.0f, -1.0f, 0.0f};
  std::array<SViewScreenVertex, 11> v{};
  ASSERT_TRUE(BuildDirectionGizmo(down, SquareCamera(), &v));
  const Point straight[] = {{0, 500.0f, 500.0f, 0xFFFF0000u},   {1, 500.0f, 443.75f, 0xFFFFFF00u},
                            {2, 500.0f, 500.0f, 0xFFFFFF00u},   {3, 499.244f, 490.176f, 0xFFFF0000u},
                            {8, 502.736f, 494.529f, 0xFFCCCCCCu}};
  for (const Point& p : straight) {
    EXPECT_NEAR(v[p.vertex].x, p.x, 0.01f) << p.vertex;
    EXPECT_NEAR(v[p.vertex].y, p.y, 0.01f) << p.vertex;
    EXPECT_EQ(v[p.vertex].diffuse, p.colour) << p.vertex;
    EXPECT_EQ(v[p.vertex].specular, 0xFF000000u) << p.vertex;
    EXPECT_EQ(v[p.vertex].rhw, 1.0f) << p.vertex;
  }
  // Towards -z: d = (0, 0.7071, -0.7071); the heading becomes 180 degrees,
  // so the grey square's corner (0.15, 0, 0.15) lies at (-0.15, 0, -0.15).
  const float back[3] = {0.0f, -1.0f, 1.0f};
  ASSERT_TRUE(BuildDirectionGizmo(back, SquareCamera(), &v));
  EXPECT_NEAR(v[1].x, 530.567f, 0.01f);
  EXPECT_NEAR(v[1].y, 484.715f, 0.01f);
  EXPECT_NEAR(v[8].x, 497.106f, 0.01f);
  EXPECT_NEAR(v[8].y, 505.788f, 0.01f);
  // A direction of no length draws nothing.
  const float none[3] = {0.0f, 0.0f, 0.0f};
  EXPECT_FALSE(BuildDirectionGizmo(none, SquareCamera(), &v));
  // Fifteen lines over the eleven points.
  for (std::uint16_t index : kDirectionGizmoLines) EXPECT_LT(index, 11);
}

class LightDirectionTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    ResetWeatherPanel();
    action = &WeatherEditAction();
    action->OnViewActivated(view, nullptr);
    action->currentSet = 0;
    action->SelectParameter(view, kWeatherLight);
    ASSERT_NE(action->weather, nullptr);
    SelectEditTool(kLightTerrainDirectionButton);
    ASSERT_EQ(g_pCurrentEditTool, &tool);
    XxxSetKeyDown(VK_LBUTTON, true);
  }
  void TearDown() override {
    XxxSetKeyDown(VK_LBUTTON, false);
    tool.leftBusy = 0;
    ResetWeatherPanel();
    ToolSessionTest::TearDown();
  }
  SEnvLightSetKey& Set(int index = 0) { return view->GetMap()->m_Tracks.m_LightSet[static_cast<DWORD>(index)]; }
  std::string Label() {
    char label[96];
    document->UndoLabel(label, sizeof(label));
    return label;
  }
  void Move(int dx, int dy) { tool.OnMouseMove(view, 320, 240, dx, dy, kEditKeyLeftButton, true); }

  CTerrainLightDirectionTool& tool = TerrainLightDirectionTool();
  CWeatherEditAction* action = nullptr;
};

TEST_F(LightDirectionTest, ADragIsOneWeatherChangeThatUndoRestoresExactly) {
  float before[3];
  std::memcpy(before, Set().Light1.afDirection, sizeof(before));
  const float object[3] = {Set().Light2.afDirection[0], Set().Light2.afDirection[1], Set().Light2.afDirection[2]};
  const std::uint32_t entries = document->undoCount;
  ASSERT_TRUE(tool.OnLButtonDown(view, 320, 240, kEditKeyLeftButton));
  EXPECT_EQ(tool.leftBusy, 1);
  Move(25, 0);
  Move(0, 40);
  float turned[3];
  std::memcpy(turned, Set().Light1.afDirection, sizeof(turned));
  EXPECT_NE(std::memcmp(turned, before, sizeof(before)), 0);
  // The object light is another tool's.
  EXPECT_EQ(std::memcmp(Set().Light2.afDirection, object, sizeof(object)), 0);
  tool.OnLButtonUp(view, 320, 240, 0, true);
  EXPECT_EQ(tool.leftBusy, 0);
  EXPECT_EQ(document->undoCount, entries + 1);
  EXPECT_EQ(Label(), "&Undo: Weather: Light changing");
  document->Undo();
  EXPECT_EQ(std::memcmp(Set().Light1.afDirection, before, sizeof(before)), 0);
  document->Redo();
  EXPECT_EQ(std::memcmp(Set().Light1.afDirection, turned, sizeof(turned)), 0);
}

TEST_F(LightDirectionTest, AnUnchangedDragLeavesNoEntryAndMovesWithoutTheButtonDoNothing) {
  float before[3];
  std::memcpy(before, Set().Light1.afDirection, sizeof(before));
  const std::uint32_t entries = document->undoCount;
  ASSERT_TRUE(tool.OnLButtonDown(view, 320, 240, kEditKeyLeftButton));
  Move(0, 0);
  // The button was let go outside the view: the moves turn nothing.
  XxxSetKeyDown(VK_LBUTTON, false);
  Move(30, 30);
  EXPECT_EQ(std::memcmp(Set().Light1.afDirection, before, sizeof(before)), 0);
  tool.OnLButtonUp(view, 320, 240, 0, true);
  EXPECT_EQ(document->undoCount, entries);
  EXPECT_EQ(tool.leftBusy, 0);
}

TEST_F(LightDirectionTest, ARightPressRestoresTheDirectionAndReleasesTheCapture) {
  float before[3];
  std::memcpy(before, Set().Light1.afDirection, sizeof(before));
  const std::uint32_t entries = document->undoCount;
  ASSERT_TRUE(tool.OnLButtonDown(view, 320, 240, kEditKeyLeftButton));
  Move(-80, 15);
  EXPECT_NE(std::memcmp(Set().Light1.afDirection, before, sizeof(before)), 0);
  EXPECT_EQ(tool.OnRButtonDown(view, 320, 240, kEditKeyLeftButton, true), kEditRightReleaseLeft);
  EXPECT_EQ(tool.leftBusy, 0);
  EXPECT_EQ(std::memcmp(Set().Light1.afDirection, before, sizeof(before)), 0);
  EXPECT_EQ(document->undoCount, entries);
  // Not turning: the view selects its default tool.
  EXPECT_EQ(tool.OnRButtonDown(view, 320, 240, 0, true), kEditRightNotHandled);
}

TEST_F(LightDirectionTest, TheObjectToolTurnsTheObjectLight) {
  CObjectLightDirectionTool& object = ObjectLightDirectionTool();
  SelectEditTool(kLightObjectDirectionButton);
  ASSERT_EQ(g_pCurrentEditTool, &object);
  float terrain[3];
  std::memcpy(terrain, Set().Light1.afDirection, sizeof(terrain));
  const float before = Set().Light2.afDirection[0];
  ASSERT_TRUE(object.OnLButtonDown(view, 320, 240, kEditKeyLeftButton));
  object.OnMouseMove(view, 320, 240, 40, 0, kEditKeyLeftButton, true);
  object.OnLButtonUp(view, 320, 240, 0, true);
  EXPECT_NE(Set().Light2.afDirection[0], before);
  EXPECT_EQ(std::memcmp(Set().Light1.afDirection, terrain, sizeof(terrain)), 0);
  EXPECT_EQ(object.GetDirection(), Set().Light2.afDirection);
}

TEST_F(LightDirectionTest, AnotherParameterOrARefusedRecordingChangesNothing) {
  float before[3];
  std::memcpy(before, Set().Light1.afDirection, sizeof(before));
  const std::uint32_t entries = document->undoCount;
  action->SelectParameter(view, kWeatherFog);
  EXPECT_FALSE(tool.OnLButtonDown(view, 320, 240, kEditKeyLeftButton));
  EXPECT_EQ(tool.leftBusy, 0);
  EXPECT_EQ(tool.ShownDirection(view), nullptr);
  action->SelectParameter(view, kWeatherLight);
  {
    CRefusingMemoryScope scope;
    scope.Control().failing = true;
    EXPECT_FALSE(tool.OnLButtonDown(view, 320, 240, kEditKeyLeftButton));
    Move(50, 50);
  }
  EXPECT_EQ(tool.leftBusy, 0);
  EXPECT_EQ(std::memcmp(Set().Light1.afDirection, before, sizeof(before)), 0);
  EXPECT_EQ(document->undoCount, entries);
}

TEST_F(LightDirectionTest, WhileTheDissolveTestRunsTheGizmoShowsTheBlendedDirection) {
  CWeatherParameter* light = WeatherParameter(kWeatherLight);
  Set().dwDuration = 1000;
  light->InsertDefaultSet(view->GetMap()->m_Tracks, -1, 1000);
  const float first[3] = {0.2f, -0.6f, 0.4f};
  const float second[3] = {-0.4f, -0.2f, 0.0f};
  std::memcpy(Set(0).Light1.afDirection, first, sizeof(first));
  std::memcpy(Set(1).Light1.afDirection, second, sizeof(second));
  action->currentSet = 0;
  action->SelectParameter(view, kWeatherLight);
  CMapEnvironment* environment = view->GetMap()->m_pScenario->pEnvironment;
  ASSERT_NE(environment, nullptr);
  environment->SetupAfterLoad(document->GetFirstMap());
  // Without the test the gizmo shows the selected set.
  EXPECT_EQ(tool.ShownDirection(view), Set().Light1.afDirection);
  action->testRunning = true;
  action->currentPreviewTime = 500;
  const float* shown = tool.ShownDirection(view);
  ASSERT_NE(shown, nullptr);
  EXPECT_FLOAT_EQ(shown[0], -0.1f);
  EXPECT_FLOAT_EQ(shown[1], -0.4f);
  EXPECT_FLOAT_EQ(shown[2], 0.2f);
  action->currentPreviewTime = 750;
  shown = tool.ShownDirection(view);
  EXPECT_FLOAT_EQ(shown[0], -0.25f);
  // The fields keep the set's own values.
  EXPECT_EQ(std::memcmp(Set(0).Light1.afDirection, first, sizeof(first)), 0);
  EXPECT_EQ(tool.GetDirection(), Set(0).Light1.afDirection);
  action->testRunning = false;
}

TEST_F(LightDirectionTest, TheGizmoIsFifteenScreenLinesInTheViewsLowerRightCorner) {
  auto gizmoDraws = [this] {
    std::vector<SXxxD3DDraw> lines;
    for (const SXxxD3DDraw& draw : DrawsInFrame([this] { tool.GetStatusText(view, 320, 240); }))
      if (draw.method == "DrawPrimitiveUP" && draw.type == D3DPT_LINELIST) lines.push_back(draw);
    return lines;
  };
  const std::vector<SXxxD3DDraw> drawn = gizmoDraws();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].primitiveCount, 15u);
  EXPECT_EQ(drawn[0].stride, 24u);
  EXPECT_EQ(drawn[0].fvf, static_cast<DWORD>(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR));
  ASSERT_EQ(drawn[0].vertices.size(), 30u * 24u);
  const RECT port = view->Viewport();
  const float midX = 0.5f * static_cast<float>(port.left + port.right);
  const float midY = 0.5f * static_cast<float>(port.top + port.bottom);
  for (int i = 0; i < 30; ++i) {
    SViewScreenVertex v;
    std::memcpy(&v, drawn[0].vertices.data() + i * 24, sizeof(v));
    EXPECT_GT(v.x, midX) << i;
    EXPECT_LT(v.x, static_cast<float>(port.right)) << i;
    EXPECT_GT(v.y, midY) << i;
    EXPECT_LT(v.y, static_cast<float>(port.bottom)) << i;
  }
  // The line from red to yellow: the direction itself.
  SViewScreenVertex from, to;
  std::memcpy(&from, drawn[0].vertices.data() + 8 * 24, sizeof(from));
  std::memcpy(&to, drawn[0].vertices.data() + 9 * 24, sizeof(to));
  EXPECT_EQ(from.diffuse, 0xFFFF0000u);
  EXPECT_EQ(to.diffuse, 0xFFFFFF00u);
  // Another parameter: no gizmo.
  action->SelectParameter(view, kWeatherFog);
  EXPECT_TRUE(gizmoDraws().empty());
}

}  // namespace
