/*
 * Checks which map cells a camera sees and the two tools behind that, the convex clipper and the
 * point test. Most tests build a flat map and a free camera, let ComputeVisibleArea fill a
 * CVisibleArea and then inspect its row spans, totals and bounds. ExpectConsistent holds the rules
 * shared by the filled areas, and one test walks the spans with the cell cursor. The point test
 * uses the camera vectors, slopes and far distance stored in the area, so ComputeVisibleArea has
 * to run before it.
 */
#include "world/map/VisibleArea.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <utility>

#include "engine/camera/W3Camera.h"
#include "world/map/Map.h"

namespace {

// Left, top, right and bottom, in that order.
constexpr LONG kAreaViewport[4] = {0, 0, 1280, 1024};

// A map of one ground height (the lowest and highest heights as given).
struct SFlatMap {
  SFlatMap(LONG width, LONG height, float ground) : map(width, height, &owner) {
    for (LONG y = 0; y < height; ++y)
      for (LONG x = 0; x < width; ++x) map.GetCellSummary(x, y)->fAvgHeight = ground;
    // The map's height limits are set by hand beside the cell heights. A test that changes cells
    // afterwards has to change the limits itself where they matter.
    map.m_fLowestHeight = ground;
    map.m_fHighestHeight = ground;
  }
  // Declared before the map, which is given its address, so it is constructed first and destroyed
  // last.
  SMapChainOwner owner;
  CMap map;
};

// A camera aimed at a map cell (target x, map y) without the game's limits.
std::unique_ptr<CW3Camera> CameraAt(float x, float y, float pitch, float yaw, float distance, float fov) {
  auto camera = std::make_unique<CW3Camera>();
  // Switched off before the setters run, so that positions off the map and upward angles reach the
  // camera as given.
  camera->m_bLimitsEnabled = 0;
  // Map y is passed with its own sign here, while points in the world have z = -y.
  camera->SetPosition(x, 0.0f, y);
  camera->SetAngles(pitch, yaw);
  camera->SetDistance(distance);
  camera->SetFieldOfView(fov);
  return camera;
}

// Spans include both ends, so the pair 0, 0 would read as column 0 alone; these tests take it as a
// row without cells.
bool IsEmptySpan(const LONG* span) { return span[0] == 0 && span[1] == 0; }

// What every filled area keeps: spans inside the map and the totals, and
// no visible cell of a row (between the outermost columns) left outside
// its row's span.
void ExpectConsistent(const CVisibleArea& area, const CMap& map, const char* name) {
  EXPECT_LE(area.dwCellTotal, kVisibleAreaMaxCells) << name;
  if (area.dwCellTotal == 0) return;
  DWORD sum = 0;
  for (LONG row = area.iFirstRow; row <= area.iLastRow; ++row) {
    // Spans are stored from the first visible row on, not by map row: with iFirstRow 12, row 15 is
    // in entry 3.
    const LONG* span = area.aiSpans[row - area.iFirstRow];
    if (IsEmptySpan(span)) continue;
    EXPECT_LE(span[0], span[1]) << name << " row " << row;
    EXPECT_GE(span[0], area.iFirstX) << name << " row " << row;
    EXPECT_LE(span[1], area.iLastX) << name << " row " << row;
    sum += static_cast<DWORD>(span[1] - span[0] + 1);
    // Two kinds of row may leave out visible cells: those of an area cut at the cell limit, and
    // the last row, which can be a copy of the one above instead of a scan.
    if (area.dwCellTotal == kVisibleAreaMaxCells || row == area.iLastRow) continue;
    for (LONG x = area.iFirstX + 1; x < area.iLastX; ++x) {
      // The middle of the cell at its own height: column 3 of row 5 on ground 0 is (3.5, 0, -5.5).
      const Vec3 centre{x + 0.5f, map.GetCellSummary(x, row)->fAvgHeight, -(row + 0.5f)};
      // False asks for the wide slopes.
      if (area.IsPointInView(centre, false)) {
        EXPECT_TRUE(x >= span[0] && x <= span[1]) << name << " cell " << x << "," << row;
      }
    }
  }
  // The total must equal the sum of the span widths; empty rows add nothing.
  EXPECT_EQ(sum, area.dwCellTotal) << name;
  EXPECT_GE(area.iFirstX, 0) << name;
  EXPECT_LE(area.iLastX, map.m_iWidth - 1) << name;
  EXPECT_LE(area.iLastRow, map.m_iHeight - 1) << name;
}

TEST(VisibleArea, ViewsOfAFlatMap) {
  struct SCase {
    const char* name;
    float x, y, pitch, yaw, distance, fov;
    bool empty;
  };
  // A positive pitch looks down and a negative one up. The two empty cases stand off the map, so
  // no cell comes into view.
  const SCase cases[] = {
      {"the middle at the game's angle", 32, 32, 45, 0, 32, 22, false},
      {"turned", 32, 32, 45, 70, 32, 22, false},
      {"the corner", 0, 0, 45, 0, 32, 22, false},
      {"from high above", 32, 32, 89, 0, 150, 60, false},
      {"looking up into the sky from far away", -400, -400, -30, 0, 32, 22, true},
      {"far off the map looking away", -300, 32, 45, 90, 32, 22, true},
  };
  for (const SCase& c : cases) {
    SFlatMap flat(64, 64, 0.0f);
    auto camera = CameraAt(c.x, c.y, c.pitch, c.yaw, c.distance, c.fov);
    CVisibleArea area;
    ComputeVisibleArea(&area, &flat.map, camera.get(), kAreaViewport);
    EXPECT_EQ(area.dwCellTotal == 0, c.empty) << c.name;
    ExpectConsistent(area, flat.map, c.name);
    // In an empty area the first and last row are both 0, which looks like one row. The cell total
    // and the row count of the cell list tell the two apart.
    if (c.empty) {
      EXPECT_EQ(area.iFirstRow, 0) << c.name;
      EXPECT_EQ(area.iLastRow, 0) << c.name;
      EXPECT_EQ(area.iFirstX, 0) << c.name;
      EXPECT_EQ(area.iLastX, 0) << c.name;
      EXPECT_EQ(area.GetCellList().iRowCount, 0) << c.name;
    }
  }
}

TEST(VisibleArea, TheWholeMapSeenFromAboveGetsTheExtraLastRow) {
  SFlatMap flat(32, 32, 0.0f);
  // Nearly straight down from a distance of 200, so the view reaches well past all four sides of
  // the 32 x 32 map.
  auto camera = CameraAt(16, 16, 89, 0, 200, 60);
  CVisibleArea area;
  ComputeVisibleArea(&area, &flat.map, camera.get(), kAreaViewport);
  // The scan stops before the rectangle's last row; the extra row copies
  // the row above it.
  EXPECT_EQ(area.iFirstRow, 0);
  EXPECT_EQ(area.iLastRow, 31);
  // Rows 0 to 30 give 31 * 32 = 992 cells, and the copied row 31 brings them to 1024.
  EXPECT_EQ(area.dwCellTotal, 32u * 32u);
  EXPECT_EQ(area.aiSpans[31][0], area.aiSpans[30][0]);
  EXPECT_EQ(area.aiSpans[31][1], area.aiSpans[30][1]);
  EXPECT_EQ(area.iFirstX, 0);
  EXPECT_EQ(area.iLastX, 31);
}

TEST(VisibleArea, ABigViewIsCutAtTheBatchLimit) {
  // Rows of 250 cells: the 37th passes the limit by 34 cells.
  SFlatMap flat(250, 250, 0.0f);
  auto camera = CameraAt(125, 125, 89, 0, 400, 60);
  CVisibleArea area;
  ComputeVisibleArea(&area, &flat.map, camera.get(), kAreaViewport);
  // Ends the test on another total, since the lines below index the last row and its neighbours by
  // the cut.
  ASSERT_EQ(area.dwCellTotal, kVisibleAreaMaxCells);
  ExpectConsistent(area, flat.map, "big view");
  // The last row is shortened by the excess, and no extra row follows it.
  const LONG* last = area.aiSpans[area.iLastRow - area.iFirstRow];
  const LONG* before = area.aiSpans[area.iLastRow - area.iFirstRow - 1];
  EXPECT_EQ(before[1] - before[0] + 1, 250);
  // 36 full rows make 9000 cells and leave 216 for the 37th, which is 250 - 34.
  EXPECT_EQ(last[1] - last[0] + 1, 250 - 34);
  EXPECT_EQ(area.iLastRow - area.iFirstRow + 1, 37);
  // The entry after the last row must still be clear.
  EXPECT_TRUE(IsEmptySpan(area.aiSpans[area.iLastRow - area.iFirstRow + 1]));
}

TEST(VisibleArea, ARowWithoutAVisibleCellKeepsAnEmptySpanThatTheCursorPassesOver) {
  SFlatMap flat(64, 64, 0.0f);
  // No centre of row 30 passes the point test.
  for (LONG x = 0; x < 64; ++x) flat.map.GetCellSummary(x, 30)->fAvgHeight = std::numeric_limits<float>::quiet_NaN();
  auto camera = CameraAt(32, 32, 60, 0, 40, 40);
  CVisibleArea area;
  ComputeVisibleArea(&area, &flat.map, camera.get(), kAreaViewport);
  // Row 30 has to lie strictly inside the area; otherwise the entries for rows 29 to 31 would be
  // outside the filled part.
  ASSERT_LT(area.iFirstRow, 30);
  ASSERT_GT(area.iLastRow, 30);
  EXPECT_TRUE(IsEmptySpan(area.aiSpans[30 - area.iFirstRow]));
  EXPECT_FALSE(IsEmptySpan(area.aiSpans[29 - area.iFirstRow]));
  EXPECT_FALSE(IsEmptySpan(area.aiSpans[31 - area.iFirstRow]));
  ExpectConsistent(area, flat.map, "gap");
  const SVisibleCellList list = area.GetCellList();
  std::set<std::pair<LONG, LONG>> walked;
  CVisibleCellCursor cursor;
  for (cursor.Start(&list); !cursor.AtEnd(); cursor.Step()) {
    EXPECT_NE(cursor.Row(), 30);
    // The insert reports false for a cell already in the set, so a cell visited twice fails here.
    EXPECT_TRUE(walked.insert({cursor.Column(), cursor.Row()}).second);
  }
  // With no cell repeated, an equal count together with the loop below proves that the cursor
  // visits exactly the cells of the spans.
  EXPECT_EQ(walked.size(), area.dwCellTotal);
  for (LONG row = area.iFirstRow; row <= area.iLastRow; ++row) {
    const LONG* span = area.aiSpans[row - area.iFirstRow];
    if (IsEmptySpan(span)) continue;
    for (LONG x = span[0]; x <= span[1]; ++x) EXPECT_EQ(walked.count({x, row}), 1u) << x << "," << row;
  }
}

TEST(VisibleArea, ACameraBelowTheGroundSeesOnlyAroundItsOwnCell) {
  // The camera is aimed at height 0 from a distance of 32, so it cannot reach the ground at height
  // 100.
  SFlatMap flat(64, 64, 100.0f);
  auto camera = CameraAt(20, 24, 45, 0, 32, 22);
  CVisibleArea area;
  ComputeVisibleArea(&area, &flat.map, camera.get(), kAreaViewport);
  ASSERT_LT(area.vCamera.y, 100.0f);
  const LONG cellX = static_cast<LONG>(std::lround(area.vCamera.x));
  // World z is negative map y, so the sign is turned back to get a row.
  const LONG cellY = static_cast<LONG>(std::lround(-area.vCamera.z));
  // At most the 3 x 3 block around the camera's cell.
  EXPECT_LE(area.dwCellTotal, 9u);
  // The total is tested as well because an empty area still reports row 0, which would fail the
  // distance check.
  for (LONG row = area.iFirstRow; area.dwCellTotal > 0 && row <= area.iLastRow; ++row) {
    EXPECT_LE(std::abs(row - cellY), 1);
    const LONG* span = area.aiSpans[row - area.iFirstRow];
    if (IsEmptySpan(span)) continue;
    EXPECT_GE(span[0], cellX - 1);
    EXPECT_LE(span[1], cellX + 1);
  }
}

TEST(VisibleArea, BadInputGivesTheEmptyArea) {
  SFlatMap flat(16, 16, 0.0f);
  auto camera = CameraAt(8, 8, 60, 0, 30, 40);
  // Top and bottom are both 100, so the viewport has no height.
  const LONG flatViewport[4] = {0, 100, 640, 100};
  CVisibleArea area;
  // Leftovers from an earlier use: a refused call must clear the area, not just leave it unfilled.
  area.dwCellTotal = 77;
  area.aiSpans[0][1] = 5;
  ComputeVisibleArea(&area, &flat.map, camera.get(), flatViewport);
  EXPECT_EQ(area.dwCellTotal, 0u);
  EXPECT_EQ(area.aiSpans[0][1], 0);
  ComputeVisibleArea(&area, nullptr, camera.get(), kAreaViewport);
  EXPECT_EQ(area.dwCellTotal, 0u);
  ComputeVisibleArea(&area, &flat.map, nullptr, kAreaViewport);
  EXPECT_EQ(area.dwCellTotal, 0u);
  // Without an area there is nothing to inspect; the call has to return without writing.
  ComputeVisibleArea(nullptr, &flat.map, camera.get(), kAreaViewport);
  // Heights that are no numbers: nothing passes, nothing is read outside.
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 16; ++x) flat.map.GetCellSummary(x, y)->fAvgHeight = std::numeric_limits<float>::infinity();
  flat.map.m_fHighestHeight = std::numeric_limits<float>::infinity();
  ComputeVisibleArea(&area, &flat.map, camera.get(), kAreaViewport);
  // No particular result is expected for infinite heights, just a total within the limit.
  EXPECT_LE(area.dwCellTotal, kVisibleAreaMaxCells);
}

TEST(VisibleArea, TheClipperKeepsThePositiveSideOfEachPlane) {
  CConvexClipper clipper;
  // Without planes the input is the result.
  clipper.AddVertex({-2, 0, -2});
  clipper.AddVertex({6, 0, -2});
  clipper.AddVertex({6, 0, 6});
  clipper.AddVertex({-2, 0, 6});
  EXPECT_EQ(clipper.Clip().size(), 4u);
  // Each plane is a point and a normal, and the side the normal points to is kept. The four
  // together leave the square from 0 to 4 in x and z.
  clipper.AddPlaneThrough({0, 0, 0}, {0, 0, 1});
  clipper.AddPlaneThrough({4, 0, 4}, {0, 0, -1});
  clipper.AddPlaneThrough({0, 0, 0}, {1, 0, 0});
  clipper.AddPlaneThrough({4, 0, 4}, {-1, 0, 0});
  const std::vector<Vec3>& square = clipper.Clip();
  // Collected in a set, because the clipper may begin the polygon at any corner.
  std::set<std::pair<float, float>> corners;
  for (const Vec3& p : square) corners.insert({p.x, p.z});
  EXPECT_EQ(corners, (std::set<std::pair<float, float>>{{0, 0}, {4, 0}, {4, 4}, {0, 4}}));
  // A polygon wholly outside leaves nothing.
  clipper.ClearVertices();
  clipper.AddVertex({-5, 0, -5});
  clipper.AddVertex({-1, 0, -5});
  clipper.AddVertex({-1, 0, -1});
  EXPECT_TRUE(clipper.Clip().empty());
  // A degenerate polygon, all its points on one plane (the edge x = 0): an
  // empty result, no crossing computed.
  clipper.ClearVertices();
  // All three points have x = 0, at distance 0 from that plane, and their z values are within the
  // other planes, so this plane alone decides.
  clipper.AddVertex({0, 0, 1});
  clipper.AddVertex({0, 0, 3});
  clipper.AddVertex({0, 2, 2});
  EXPECT_TRUE(clipper.Clip().empty());
  // A point that is no number is dropped and makes no crossing point.
  clipper.ClearVertices();
  clipper.AddVertex({1, 0, 1});
  clipper.AddVertex({std::numeric_limits<float>::quiet_NaN(), 0, 2});
  clipper.AddVertex({3, 0, 3});
  clipper.AddVertex({1, 0, 3});
  for (const Vec3& p : clipper.Clip()) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
  // Many points, a circle reaching past the four edges: the work lists grow
  // to hold every crossing.
  clipper.ClearVertices();
  for (int i = 0; i < 200; ++i) {
    // Radius 2.5 around (2, 2) passes each edge by 0.5 but misses the square's corners, which are
    // about 2.83 away. Each edge therefore cuts off its own arc.
    const float a = static_cast<float>(i) * 6.2831853f / 200.0f;
    clipper.AddVertex({2 + 2.5f * std::cos(a), 0, 2 + 2.5f * std::sin(a)});
  }
  const std::vector<Vec3>& clipped = clipper.Clip();
  EXPECT_GT(clipped.size(), 4u);
  for (const Vec3& p : clipped) {
    // Crossing points are computed in floats and may miss the edge by a rounding error.
    EXPECT_GE(p.x, -1e-4f);
    EXPECT_LE(p.x, 4 + 1e-4f);
    EXPECT_GE(p.z, -1e-4f);
    EXPECT_LE(p.z, 4 + 1e-4f);
  }
}

// The view's point test against the camera: depth along the look axis up
// to the far distance, sideways within the slopes (the wide ones unless the
// narrow are asked for).
TEST(VisibleArea, PointTestsAgainstTheCamera) {
  SFlatMap flat(64, 64, 0.0f);
  auto camera = CameraAt(32, 32, 45, 30, 32, 22);
  CVisibleArea area;
  ComputeVisibleArea(&area, &flat.map, camera.get(), kAreaViewport);
  // The points below are placed at depth 20, which must be nearer than the far distance for the
  // sideways slopes to decide.
  ASSERT_GT(area.fFarDistance, 20.0f);
  const SFrustumSlopes& wide = area.wideSlopes;
  const SFrustumSlopes& narrow = area.slopes;
  // The wide slopes must be truly larger, or no point could lie between the two sets.
  ASSERT_GT(wide.right, narrow.right);
  ASSERT_GT(wide.top, narrow.top);
  const float d = 20.0f;
  // A point at depth d, then right and up by the given amounts.
  auto at = [&](float depth, float right, float up) {
    const Vec3& c = area.vCamera;
    const Vec3& l = area.vLook;
    const Vec3& r = area.vRight;
    const Vec3& u = area.vUp;
    return Vec3{c.x + l.x * depth + r.x * right + u.x * up, c.y + l.y * depth + r.y * right + u.y * up,
                c.z + l.z * depth + r.z * right + u.z * up};
  };
  // A slope is the sideways distance allowed per unit of depth: at depth 20 a slope of 0.25 would
  // allow 5. The mean of both slopes falls outside the narrow one and inside the wide one.
  const float between = (narrow.right + wide.right) / 2.0f;
  const float betweenUp = (narrow.top + wide.top) / 2.0f;
  struct SCase {
    const char* name;
    Vec3 point;
    bool wideIn;
    bool narrowIn;
  };
  const SCase cases[] = {
      {"ahead on the axis", at(d, 0, 0), true, true},
      {"behind the camera", at(-d, 0, 0), false, false},
      {"past the far distance", at(area.fFarDistance + 1.0f, 0, 0), false, false},
      {"just within the far distance", at(area.fFarDistance - 0.5f, 0, 0), true, true},
      {"right inside the narrow slope", at(d, d * narrow.right * 0.9f, 0), true, true},
      {"right between the slopes", at(d, d * between, 0), true, false},
      {"right past the wide slope", at(d, d * wide.right * 1.1f, 0), false, false},
      {"left between the slopes", at(d, d * (narrow.left + wide.left) / 2.0f, 0), true, false},
      {"left past the wide slope", at(d, d * wide.left * 1.1f, 0), false, false},
      {"above between the slopes", at(d, 0, d * betweenUp), true, false},
      {"above past the wide slope", at(d, 0, d * wide.top * 1.1f), false, false},
      {"below past the wide slope", at(d, 0, d * wide.bottom * 1.1f), false, false},
  };
  for (const SCase& c : cases) {
    EXPECT_EQ(area.IsPointInView(c.point, false), c.wideIn) << c.name;
    // True asks for the narrow slopes. Depth limits are the same for both, so points behind the
    // camera or too far away fail either way.
    EXPECT_EQ(area.IsPointInView(c.point, true), c.narrowIn) << c.name;
  }
}

}  // namespace
