// The shapes of the computer player's debug graphics read back from its
// drawing element: markers, circles with their inner cross, dotted lines
// and type markers, in drawing units, with the world of the position.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "ai/debug/AIDebugGfx.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/FootprintShells.h"
#include "world/tests/FakeWorld.h"
#include "world/map/Map.h"

namespace {

constexpr DWORD kAIShapeRed = 0xFFFF0000u;
constexpr DWORD kAIShapeGreen = 0xFF00FF00u;
constexpr DWORD kAIShapeBlue = 0xFF0000FFu;

// A debug graphics object whose element takes shapes, on a map grid of
// 40 x 30 cells at the origin (6, 4).
class AIDebugShapes : public ::testing::Test {
 protected:
  AIDebugShapes() {
    FakeEntity& map = m_Fake.AddMap(1, &m_World, 40, 30, 6, 4);
    m_Map = map.id;
    m_Gfx.GetElement().alwaysVisible = 1;
  }
  MapPos At(SHORT x, SHORT y) const {
    MapPos pos;
    pos.eidMap = m_Map;
    pos.sp = {x, y, 0};
    pos.FloatFromCell();
    return pos;
  }
  const std::vector<CDebugDrawable>& Drawn() const { return m_Gfx.GetElement().GetDrawables(); }
  // The stored form of a point of that size at (x, y) on the test's world.
  CDebugDrawable Point(float x, float y, float size, DWORD colour) const {
    return CDebugDrawable::Make(4, &m_World, x, y, 0.0f, size, colour);
  }
  static void ExpectSame(const CDebugDrawable& d, const CDebugDrawable& e, const char* what) {
    EXPECT_EQ(d.kind, e.kind) << what;
    EXPECT_EQ(d.owner, e.owner) << what;
    EXPECT_FLOAT_EQ(d.x, e.x) << what;
    EXPECT_FLOAT_EQ(d.y, e.y) << what;
    EXPECT_FLOAT_EQ(d.height, e.height) << what;
    EXPECT_FLOAT_EQ(d.size, e.size) << what;
    EXPECT_EQ(d.colour, e.colour) << what;
    EXPECT_EQ(d.flag, e.flag) << what;
  }

  // The program's world access, put back after the fake world.
  struct SKeepAccess {
    IWorldAccess* pKept = GetWorldAccess();
    ~SKeepAccess() { SetWorldAccess(pKept); }
  } m_Keep;
  FakeWorld m_Fake;
  SWorld m_World;
  EntityId m_Map;
  CAIDebugGfx m_Gfx;
};

TEST_F(AIDebugShapes, AMarkerIsOnePointBesideTheCell) {
  // Cell (10, 12) of the grid is the absolute cell (16, 16).
  const struct {
    float radius;
    bool markerOnly;
    float size;
  } cases[] = {
      {3.9f, false, 7.8f},
      {0.3f, false, 1.0f},
      {0.5f, false, 1.0f},
      {10.0f, true, 20.0f},
      {std::numeric_limits<float>::quiet_NaN(), false, 1.0f},
  };
  for (const auto& k : cases) {
    m_Gfx.GetElement().Clear();
    m_Gfx.DrawCircle(At(10, 12), k.radius, kAIShapeRed, k.markerOnly);
    ASSERT_EQ(Drawn().size(), 1u) << k.radius;
    ExpectSame(Drawn()[0], Point(17.0f, 17.0f, k.size, kAIShapeRed), "marker");
  }
}

TEST_F(AIDebugShapes, ACircleOfRadiusFourHasTwentySevenPointsAndACross) {
  m_Gfx.DrawCircle(At(10, 12), 4.0f, kAIShapeRed, false);
  const std::vector<CDebugDrawable>& d = Drawn();
  ASSERT_EQ(d.size(), 41u);
  // n = 26 steps from -180 up to 180: the last point closes on the first.
  for (int i = 0; i < 27; ++i) {
    EXPECT_FLOAT_EQ(d[i].size, Point(0, 0, 1.0f, 0).size) << i;
    EXPECT_EQ(d[i].colour, kAIShapeRed) << i;
    const float dx = 2.0f * d[i].x - 16.0f;
    const float dy = 2.0f * d[i].y - 16.0f;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 8.0f, 0.01f) << i;
  }
  EXPECT_NEAR(2.0f * d[0].x, 16.0f, 1e-3f);
  EXPECT_NEAR(2.0f * d[0].y, 8.0f, 1e-3f);
  EXPECT_NEAR(2.0f * d[26].x, 16.0f, 1e-3f);
  EXPECT_NEAR(2.0f * d[26].y, 8.0f, 1e-3f);
  EXPECT_NEAR(2.0f * d[13].y, 24.0f, 1e-3f);
  // The two dotted lines: a start point of size 1 at the centre, then
  // three dots of size 0.5 on each side, two units apart on the diagonals.
  for (int line = 0; line < 2; ++line) {
    const int first = 27 + 7 * line;
    ExpectSame(d[first], Point(16.0f, 16.0f, 1.0f, kAIShapeRed), "start");
    for (int i = 1; i <= 3; ++i) {
      const CDebugDrawable& plus = d[first + 2 * i - 1];
      const CDebugDrawable& minus = d[first + 2 * i];
      EXPECT_FLOAT_EQ(plus.size, Point(0, 0, 0.5f, 0).size);
      EXPECT_FLOAT_EQ(minus.size, Point(0, 0, 0.5f, 0).size);
      EXPECT_EQ(plus.colour, i == 3 ? kAIShapeGreen : kAIShapeRed) << line << " " << i;
      EXPECT_EQ(minus.colour, kAIShapeRed) << line << " " << i;
      const float px = 2.0f * plus.x - 16.0f;
      const float py = 2.0f * plus.y - 16.0f;
      EXPECT_NEAR(std::sqrt(px * px + py * py), 2.0f * i, 1e-3f);
      EXPECT_NEAR(std::fabs(px), std::fabs(py), 1e-3f);
      EXPECT_NEAR(2.0f * minus.x - 16.0f, -px, 1e-3f);
      EXPECT_NEAR(2.0f * minus.y - 16.0f, -py, 1e-3f);
    }
  }
  // The first line runs across -45 degrees, along the 45-degree diagonal
  // toward -x, -y; the second across 45, toward -x, +y.
  EXPECT_LT(d[28].x, 8.0f);
  EXPECT_LT(d[28].y, 8.0f);
  EXPECT_LT(d[35].x, 8.0f);
  EXPECT_GT(d[35].y, 8.0f);
  for (const CDebugDrawable& each : d) {
    EXPECT_EQ(each.kind, 4);
    EXPECT_EQ(each.flag, 0);
    EXPECT_EQ(each.owner, &m_World);
    EXPECT_EQ(each.height, 0.0f);
  }
}

TEST_F(AIDebugShapes, ACirclesPointCountFollowsItsCircumference) {
  // n = round(2 pi r + 0.4995), and the closing point.
  const struct {
    float radius;
    std::size_t points;
  } cases[] = {{5.0f, 32u + 1u}, {10.0f, 63u + 1u}};
  for (const auto& k : cases) {
    m_Gfx.GetElement().Clear();
    m_Gfx.DrawCircle(At(10, 12), k.radius, kAIShapeRed, false);
    const std::size_t dots = 2 * (1 + 2 * static_cast<std::size_t>(k.radius - 1.0f));
    EXPECT_EQ(Drawn().size(), k.points + dots) << k.radius;
  }
}

TEST_F(AIDebugShapes, APositionOffItsGridDrawsNothing) {
  MapPos stale = At(10, 12);
  stale.eidMap.uqId += 100;
  for (const MapPos& pos : {At(40, 12), At(10, 30), At(-1, 0), MapPos(), stale}) {
    m_Gfx.DrawCircle(pos, 4.0f, kAIShapeRed, false);
    m_Gfx.DrawCircle(pos, 1.0f, kAIShapeRed, true);
  }
  EXPECT_TRUE(Drawn().empty());
  // The last cell of the grid still draws.
  m_Gfx.DrawCircle(At(39, 29), 1.0f, kAIShapeRed, true);
  EXPECT_EQ(Drawn().size(), 1u);
}

TEST_F(AIDebugShapes, ADottedLineRunsAcrossItsDirection) {
  // Direction +x: the dots run along y, two units apart.
  const SAIDebugLine line{{4.0f, 6.0f, 1.0f}, {3.0f, 0.0f, 0.0f}};
  const struct {
    float count;
    std::size_t drawn;
  } cases[] = {{0.7f, 1u}, {0.0f, 1u}, {-3.0f, 1u}, {1.0f, 3u}, {2.9f, 5u}};
  for (const auto& k : cases) {
    m_Gfx.GetElement().Clear();
    m_Gfx.DrawDotLine(line, &m_World, k.count, kAIShapeRed, kAIShapeBlue);
    ASSERT_EQ(Drawn().size(), k.drawn) << k.count;
    ExpectSame(Drawn()[0], CDebugDrawable::Make(4, &m_World, 4.0f, 6.0f, 1.0f, 1.0f, kAIShapeRed), "start");
  }
  // Count 2.9: (4, 8) and (4, 4), then (4, 10) in the end colour and (4, 2).
  const CDebugDrawable expected[] = {
      CDebugDrawable::Make(4, &m_World, 4.0f, 8.0f, 1.0f, 0.5f, kAIShapeRed),
      CDebugDrawable::Make(4, &m_World, 4.0f, 4.0f, 1.0f, 0.5f, kAIShapeRed),
      CDebugDrawable::Make(4, &m_World, 4.0f, 10.0f, 1.0f, 0.5f, kAIShapeBlue),
      CDebugDrawable::Make(4, &m_World, 4.0f, 2.0f, 1.0f, 0.5f, kAIShapeRed),
  };
  for (int i = 0; i < 4; ++i) ExpectSame(Drawn()[1 + i], expected[i], "dot");
}

TEST_F(AIDebugShapes, NothingIsAddedWhileTheElementIsHidden) {
  m_Gfx.GetElement().alwaysVisible = 0;
  m_Gfx.DrawCircle(At(10, 12), 4.0f, kAIShapeRed, false);
  EXPECT_TRUE(Drawn().empty());
  EXPECT_STREQ(m_Gfx.GetElement().name, "AIDebugGfx");
}

TEST_F(AIDebugShapes, ATypeMarkerIsTheTypesModelAtItsCentreOnTheGround) {
  // A map of 32 x 32 map cells behind the grid, its ground rising by one
  // per map vertex along x.
  SMapChainOwner owner;
  CMap ground(32, 32, &owner);
  for (LONG y = 0; y <= ground.m_iHeight; ++y)
    for (LONG x = 0; x <= ground.m_iWidth; ++x) ground.GetVertex(x, y)->fHeight = static_cast<float>(x);
  ground.RecalcCells(nullptr, nullptr);
  FakeEntity& mapEntity = m_Fake.AddMap(2, &m_World, 40, 40);
  reinterpret_cast<FakeGrid*>(mapEntity.grid)->info.pMap = &ground;
  SEntityType type;
  type.etiIndex.index = 7;
  type.OnWorldShell = std::make_unique<OnWorldShell>();
  type.OnWorldShell->fpCenterOffsetX = 1.5f;
  type.OnWorldShell->fpCenterOffsetZ = -0.5f;
  MapPos pos;
  pos.eidMap = mapEntity.id;
  pos.sp = {20, 24, 0};
  m_Gfx.DrawTypeMarker(pos, type);
  const std::vector<CDebugDrawable>& d = Drawn();
  ASSERT_EQ(d.size(), 1u);
  const CellPos cell = pos.GetCell();
  const float x = cell.x + 1.5f;
  const float y = cell.y - 0.5f;
  EXPECT_EQ(d[0].kind, 5);
  EXPECT_EQ(d[0].value, 7);
  EXPECT_EQ(d[0].owner, &m_World);
  EXPECT_FLOAT_EQ(d[0].x, x / 2.0f);
  EXPECT_FLOAT_EQ(d[0].y, y / 2.0f);
  // Half a grid cell per map vertex: the height at x / 2.
  EXPECT_FLOAT_EQ(d[0].height, x / 2.0f);
  EXPECT_EQ(d[0].colour, 0xFFFFFFFFu);
  // A type without world data stands at the cell itself.
  SEntityType plain;
  plain.etiIndex.index = 3;
  m_Gfx.GetElement().Clear();
  m_Gfx.DrawTypeMarker(pos, plain);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_FLOAT_EQ(d[0].x, cell.x / 2.0f);
  EXPECT_FLOAT_EQ(d[0].height, cell.x / 2.0f);
  EXPECT_EQ(d[0].value, 3);
}

}  // namespace
