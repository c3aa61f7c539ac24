// Wall placement: snapping, runs, posts and segments, piece checks and the
// cost of a piece.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "world/shapes/WallPlacement.h"
#include "world/tests/FakeEntityGrid.h"
#include "world/tests/ShapeTableFixture.h"

namespace {

// The player who is placing walls; owner 2 stands for somebody else in the tests below.
constexpr BYTE kPlayer = 1;

// A world of 64 x 64 cells: wall positions run from 0 to 128. The view's
// ground point is the point itself, and the ground is flat unless a test
// tilts it.
class WallPlacementTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureShapeTable(); }

  // The three calls belong in this order: Init sets the world, player, style and start, SetEnd the
  // other end, and Recompute lays out the pieces. A test may drag several times on the same
  // placement.
  void Drag(float x0, float y0, float x1, float y1, DWORD type = kWallStyle0Type) {
    placement.Init(&grid.world, {x0, y0, 0}, kPlayer, type);
    placement.SetEnd(x1, y1, 0);
    placement.Recompute();
  }
  std::vector<CEntityAreaBox> Pieces() const {
    // Copies the pieces, so the result stays usable after the next drag refills the array.
    return {placement.aSegments.pItems, placement.aSegments.pItems + placement.aSegments.iCount};
  }
  // The kinds of the pieces in order: 'P' post, 'S' segment.
  std::string Kinds() const {
    std::string kinds;
    for (const CEntityAreaBox& p : Pieces()) kinds += p.IsPost() ? 'P' : 'S';
    return kinds;
  }
  std::vector<float> SegmentLengths() const {
    std::vector<float> lengths;
    for (const CEntityAreaBox& p : Pieces()) {
      // Posts are left out, so index i here is the i-th segment and not the i-th piece.
      if (!p.IsPost()) lengths.push_back(p.fLength);
    }
    return lengths;
  }
  // An entity of a player standing on the world cells of a 2 x 2 footprint
  // whose corner is at the wall position (x, y).
  SEntity* AddBuilding(WORD slot, BYTE owner, float x, float y, bool moves) {
    SEntity* e = grid.AddEntity(slot, {x, y, 0});
    grid.Data(e).owner = owner;
    grid.Data(e).moves = moves;
    grid.Data(e).placementShape = GetGridShape(1);
    // Two wall units make one world cell: the wall position (46, 40) lands in cell (23, 20), and
    // the building then covers cells 23 to 24 by 20 to 21.
    const LONG cx = static_cast<LONG>(x * 0.5f);
    const LONG cy = static_cast<LONG>(y * 0.5f);
    for (LONG dy = 0; dy < 2; ++dy) {
      for (LONG dx = 0; dx < 2; ++dx) grid.PutInCell(e, cx + dx, cy + dy);
    }
    return e;
  }
  SEntity* AddPost(WORD slot, BYTE owner, float x, float y) {
    SEntity* e = grid.AddEntity(slot, {x, y, 0});
    grid.Data(e).owner = owner;
    CEntityAreaBox post;
    // A post has no length or angle, so both are 0.
    post.Create(&grid.world, x, y, 0, 0, 0, CEntityAreaBox::KIND_POST, 0, 0);
    grid.Data(e).wall = post;
    // The entity must stand in the cell under its position, because the snapping tests count on it
    // being found through the grid.
    grid.PutInCell(e, static_cast<LONG>(x * 0.5f), static_cast<LONG>(y * 0.5f));
    return e;
  }

  FakeWorld fake;
  FakeEntityGrid grid{fake, 64, 64};
  CShapePlacement placement;
};

}  // namespace

TEST_F(WallPlacementTest, LifecycleAndStyles) {
  CShapePlacement fresh;
  EXPECT_FALSE(fresh.IsActive());
  EXPECT_EQ(fresh.aSegments.iGrowStep, 32);
  EXPECT_EQ(fresh.aSegments.iCount, 0);
  // Before SetEnd is called the end equals the start, as the two checks on fpEnd show.
  fresh.Init(&grid.world, {10, 12, 0}, 3, kWallStyle1Type);
  EXPECT_TRUE(fresh.IsActive());
  EXPECT_EQ(fresh.ucStyle, 1);
  EXPECT_EQ(fresh.ucPlayer, 3);
  EXPECT_EQ(fresh.fpEnd[0], 10.0f);
  EXPECT_EQ(fresh.fpEnd[1], 12.0f);
  fresh.Init(&grid.world, {10, 12, 0}, 3, 12345);  // other types keep the style
  EXPECT_EQ(fresh.ucStyle, 1);
  fresh.Init(&grid.world, {10, 12, 0}, 3, kWallStyle0Type);
  EXPECT_EQ(fresh.ucStyle, 0);
  fresh.Clear();
  EXPECT_FALSE(fresh.IsActive());
  // Clear puts the end at -1, which lies outside the wall positions of the world.
  EXPECT_EQ(fresh.fpEnd[0], -1.0f);
}

TEST_F(WallPlacementTest, SamePointGivesNoRun) {
  // Start and end coincide, so not even a single post is laid.
  Drag(40, 40, 40, 40);
  EXPECT_EQ(placement.aSegments.iCount, 0);
}

TEST_F(WallPlacementTest, RunsOnFreeGround) {
  struct SCase {
    float length;
    DWORD type;
    const char* kinds;
    std::vector<float> segments;
  };
  const SCase cases[] = {
      {12.0f, kWallStyle0Type, "PSP", {12.0f}},
      {13.0f, kWallStyle0Type, "PSPSP", {8.8f, 4.2f}},  // 6.5 raised to 8.0 + 0.8
      {13.0f, kWallStyle1Type, "PSPSP", {7.8f, 5.2f}},
      {30.0f, kWallStyle0Type, "PSPSPSP", {10.0f, 10.0f, 10.0f}},
      {2.0f, kWallStyle0Type, "PP", {}},  // one piece too short for a segment
  };
  for (const SCase& c : cases) {
    // A run of 12 fits one segment and 13 needs two. For 13 the even share of 6.5 is raised to 8.8
    // in style 0 and 7.8 in style 1, and the last segment takes the rest, 4.2 or 5.2. A run of 30
    // divides evenly into three.
    Drag(40, 40, 40 + c.length, 40, c.type);
    EXPECT_EQ(Kinds(), c.kinds) << c.length;
    const std::vector<float> lengths = SegmentLengths();
    // An ASSERT, because the loop below indexes both vectors with the same i.
    ASSERT_EQ(lengths.size(), c.segments.size()) << c.length;
    for (size_t i = 0; i < lengths.size(); ++i) EXPECT_NEAR(lengths[i], c.segments[i], 0.01f) << c.length;
  }
}

TEST_F(WallPlacementTest, PiecesCarryPositionsHeightsAndSlope) {
  grid.groundSlope = 0.1f;  // ground height 0.1 x
  Drag(40, 40, 52, 40);
  const std::vector<CEntityAreaBox> pieces = Pieces();
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].ucKind, CEntityAreaBox::KIND_POST);
  EXPECT_NEAR(pieces[0].fpCenter.x, 40.0f, 1e-3f);
  EXPECT_NEAR(pieces[0].fpCenter.z, 4.0f, 1e-3f);
  EXPECT_EQ(pieces[0].fLength, 0.0f);
  const CEntityAreaBox& wall = pieces[1];
  EXPECT_EQ(wall.ucKind, CEntityAreaBox::KIND_SEGMENT);
  EXPECT_NEAR(wall.fpCenter.x, 46.0f, 1e-3f);
  EXPECT_NEAR(wall.fpCenter.y, 40.0f, 1e-3f);
  EXPECT_NEAR(wall.fpCenter.z, 4.6f, 1e-3f);
  // The divisor is half of the length 12, so fSlope comes out as twice the ground's slope of 0.1.
  EXPECT_NEAR(wall.fSlope, 0.2f, 1e-3f);  // (5.2 - 4.0) / 6
  EXPECT_NEAR(wall.GetEnd(0).x, 40.0f, 1e-3f);
  EXPECT_NEAR(wall.GetEnd(1).x, 52.0f, 1e-3f);
  EXPECT_EQ(wall.pWorld, &grid.world);
  EXPECT_NEAR(pieces[2].fpCenter.x, 52.0f, 1e-3f);
  EXPECT_NEAR(pieces[2].fpCenter.z, 5.2f, 1e-3f);
}

TEST_F(WallPlacementTest, StartSnapsToAnOwnPostWithoutASecondPost) {
  AddPost(10, kPlayer, 40, 40);
  AddPost(11, 2, 52, 40);  // another player's post does not snap
  // The start is about 1.6 units from the own post and moves onto it. The end is half a unit from
  // the other player's post and stays at 51.5, so the segment is 51.5 - 40 = 11.5 long.
  Drag(41.5f, 40.5f, 51.5f, 40);
  // The run begins with the segment, because the post at its start already exists.
  EXPECT_EQ(Kinds(), "SP");
  ASSERT_EQ(SegmentLengths().size(), 1u);
  EXPECT_NEAR(SegmentLengths()[0], 11.5f, 0.01f);
  EXPECT_NEAR(placement.aSegments.pItems[0].GetEnd(0).x, 40.0f, 1e-3f);

  // The distance here is about 2.2, close enough to snap.
  EXPECT_NEAR(placement.Snap({42.0f, 41.0f, 0}).x, 40.0f, 1e-3f);
  EXPECT_NEAR(placement.Snap({43.5f, 40.0f, 0}).x, 43.5f, 1e-3f);  // 3.5 away
}

TEST_F(WallPlacementTest, SnapToAnOwnSegmentEnd) {
  SEntity* e = grid.AddEntity(10, {46, 40, 0});
  grid.Data(e).owner = kPlayer;
  CEntityAreaBox segment;
  // Centre 46 and length 12 put the ends at x 40 and 52; with an angle of 270 degrees the second
  // end is the one at 52.
  segment.Create(&grid.world, 46, 40, 0, 270.0f, 12.0f, CEntityAreaBox::KIND_SEGMENT, 0, 0);
  grid.Data(e).wall = segment;
  // Entered in the cell of the end and not of the centre: the centre is 7 units from the point
  // that is snapped, the end only about 1.4.
  grid.PutInCell(e, 26, 20);  // the cell of its second end, (52, 40)
  // A placement that has not been given its world finds nothing to snap to.
  EXPECT_NEAR(placement.Snap({53.0f, 41.0f, 0}).y, 41.0f, 1e-3f);
  // Set by hand since Init is not called in this test; Snap needs the world for the search and the
  // player to tell own pieces from others.
  placement.pWorld = &grid.world;
  placement.ucPlayer = kPlayer;
  const Vec3 snapped = placement.Snap({53.0f, 41.0f, 0});
  EXPECT_NEAR(snapped.x, segment.GetEnd(1).x, 1e-3f);
  EXPECT_NEAR(snapped.y, 40.0f, 1e-3f);
  // Another player's segment is passed over.
  grid.Data(e).owner = 2;
  EXPECT_NEAR(placement.Snap({53.0f, 41.0f, 0}).x, 53.0f, 1e-3f);
}

TEST_F(WallPlacementTest, SnapMapPos) {
  AddPost(10, kPlayer, 40, 40);
  // Cleared to show that SnapMapPos takes the world from the position and the player from its
  // argument.
  placement.pWorld = nullptr;
  MapPos pos = grid.At(41, 41);
  pos.fp = {41.2f, 41.3f, 0};
  MapPos out;
  placement.SnapMapPos(&out, pos, kPlayer);
  EXPECT_EQ(placement.pWorld, &grid.world);
  EXPECT_EQ(placement.ucPlayer, kPlayer);
  EXPECT_EQ(out.fp.x, 40.0f);
  // The integer position follows the snapped point; both have to name the same place.
  EXPECT_EQ(out.sp.x, 40);
  EXPECT_EQ(out.sp.y, 40);
  MapPos away = grid.At(20, 20);
  placement.SnapMapPos(&out, away, kPlayer);
  // Nothing is near (20, 20), so the position comes back as it went in.
  EXPECT_EQ(out.sp.x, 20);
  EXPECT_EQ(out.fp.x, 20.0f);
}

TEST_F(WallPlacementTest, ObstaclesSplitTheLineIntoRuns) {
  struct SCase {
    BYTE owner;
    bool moves;
    bool splits;
  };
  // Other players' things always stand in the way; the player's own units
  // do not, the player's own buildings do.
  const SCase cases[] = {{2, false, true}, {2, true, true}, {kPlayer, true, false}, {kPlayer, false, true}};
  WORD slot = 10;
  for (const SCase& c : cases) {
    // A fresh world for each case, so the obstacle of the case before cannot affect the result.
    FakeWorld localFake;
    FakeEntityGrid localGrid(localFake, 64, 64);
    SEntity* e = localGrid.AddEntity(slot, {46, 40, 0});
    localGrid.Data(e).owner = c.owner;
    localGrid.Data(e).moves = c.moves;
    localGrid.Data(e).placementShape = GetGridShape(1);
    for (LONG dy = 0; dy < 2; ++dy) {
      // Cells 23 to 24 by 20 to 21 are wall units 46 to 50 by 40 to 44, so the line at y 40 runs
      // along the obstacle.
      for (LONG dx = 0; dx < 2; ++dx) localGrid.PutInCell(e, 23 + dx, 20 + dy);
    }
    CShapePlacement local;
    local.Init(&localGrid.world, {30, 40, 0}, kPlayer, kWallStyle0Type);
    local.SetEnd(62, 40, 0);
    local.Recompute();
    int posts = 0;
    bool crossesBuilding = false;
    for (int i = 0; i < local.aSegments.iCount; ++i) {
      const CEntityAreaBox& p = local.aSegments.pItems[i];
      if (p.IsPost()) {
        ++posts;
        // The building's extent from 46 to 50 with half a unit of margin on both sides.
        crossesBuilding = crossesBuilding || (p.fpCenter.x > 45.5f && p.fpCenter.x < 50.5f);
        continue;
      }
      const float a = std::min(p.GetEnd(0).x, p.GetEnd(1).x);
      const float b = std::max(p.GetEnd(0).x, p.GetEnd(1).x);
      // A segment crosses if its ends lie on different sides of x 48, the middle of the building.
      // The ends are ordered first because either one can be the left one.
      crossesBuilding = crossesBuilding || (a < 48.0f && b > 48.0f);
    }
    EXPECT_EQ(crossesBuilding, !c.splits) << int(c.owner) << c.moves;
    if (c.splits) {
      // Two runs, each with its own posts at both ends, around a gap.
      const CEntityAreaBox& first = local.aSegments.pItems[0];
      const CEntityAreaBox& last = local.aSegments.pItems[local.aSegments.iCount - 1];
      EXPECT_NEAR(first.fpCenter.x, 30.0f, 1e-3f);
      EXPECT_NEAR(last.fpCenter.x, 62.0f, 1e-3f);
      EXPECT_GE(posts, 4);
    } else {
      // 32 units need three segments, which with the four posts around them makes seven pieces.
      EXPECT_EQ(local.aSegments.iCount, 7);  // 32 units: three pieces
    }
    ++slot;
  }
}

TEST_F(WallPlacementTest, SteepGroundAndMapEdgeRefusePieces) {
  // A steep band of cells across the line at world x 24..25.
  for (LONG y = 0; y < 64; ++y) {
    // The key is x + y * 64, the cell index in a world 64 cells wide.
    grid.slopes[24 + y * 64] = 40;
    grid.slopes[25 + y * 64] = 40;
  }
  Drag(30, 40, 70, 40);
  bool onSteep = false;
  for (const CEntityAreaBox& p : Pieces()) {
    if (p.IsPost()) continue;
    const float a = std::min(p.GetEnd(0).x, p.GetEnd(1).x);
    const float b = std::max(p.GetEnd(0).x, p.GetEnd(1).x);
    // Cells 24 and 25 span the wall units 48 to 52, so a segment with 49 strictly between its ends
    // would stand on the band.
    onSteep = onSteep || (a < 49.0f && b > 49.0f);
  }
  EXPECT_FALSE(onSteep);
  // The band must split the line and not empty it; without this check the test would also pass on
  // a layout with no pieces.
  EXPECT_GT(placement.aSegments.iCount, 0);

  // A slope of exactly 35 degrees is still allowed.
  for (auto& entry : grid.slopes) entry.second = 35;
  Drag(30, 40, 70, 40);
  // 40 units make four segments of 10 with five posts.
  EXPECT_EQ(Kinds(), "PSPSPSPSP");

  // Along the map's edge (cells below 3) nothing stands.
  Drag(10, 2, 40, 2);
  EXPECT_EQ(placement.aSegments.iCount, 0);
}

TEST_F(WallPlacementTest, ArrayKeepsItsCapacityAndGrowsByItsStep) {
  SAreaBoxArray array;
  CEntityAreaBox box;
  // One more than the grow step of 32, so the last Append has to enlarge the array once, from 32
  // to 64. The checks below show that the earlier items survive that.
  for (int i = 0; i < 33; ++i) {
    box.fLength = static_cast<float>(i);
    array.Append(box);
  }
  EXPECT_EQ(array.iCapacity, 64);
  EXPECT_EQ(array.pItems[32].fLength, 32.0f);
  EXPECT_EQ(array.pItems[5].fLength, 5.0f);
  // Clear resets the count and keeps the memory for the next layout.
  array.Clear();
  EXPECT_EQ(array.iCount, 0);
  EXPECT_EQ(array.iCapacity, 64);
  array.Reserve(10);
  EXPECT_EQ(array.iCapacity, 64);
  // Reserve takes the asked size as it is and does not round 100 up to a multiple of the step; a
  // smaller request, as above, changes nothing.
  array.Reserve(100);
  EXPECT_EQ(array.iCapacity, 100);
}

TEST_F(WallPlacementTest, SegmentCost) {
  struct SCase {
    BYTE kind;
    float length;
    int cost;
  };
  const SCase cases[] = {{CEntityAreaBox::KIND_POST, 0.0f, 1}, {CEntityAreaBox::KIND_POST, 30.0f, 1},
                         {CEntityAreaBox::KIND_SEGMENT, 12.0f, 3}, {CEntityAreaBox::KIND_SEGMENT, 12.5f, 4},
                         {CEntityAreaBox::KIND_SEGMENT, 0.1f, 1}, {CEntityAreaBox::KIND_SEGMENT, 4.0f, 1},
                         {CEntityAreaBox::KIND_SEGMENT, 8.8f, 3}};
  // A post costs 1 whatever its length. A segment costs one unit for each started 4 units of
  // length: 12 / 4 = 3, while 12.5 / 4 = 3.125 is rounded up to 4.
  for (const SCase& c : cases) {
    CEntityAreaBox piece;
    piece.Create(nullptr, 0, 0, 0, 0, c.length, c.kind, 0, 0);
    EXPECT_EQ(SegmentCost(piece), c.cost) << int(c.kind) << " " << c.length;
  }
}

namespace {

// One call of the site fitting, with the arguments that must be the same for all pieces of a drag.
struct SWallFitCall {
  SWorld* world;
  DWORD type;
  BYTE owner;
};
std::vector<SWallFitCall> g_WallFitCalls;

// Moves every piece one cell down the map.
void WallFitShiftDown(SWorld* world, Vec3* point, DWORD typeId, BYTE owner) {
  // The function is installed as a plain pointer and has no state of its own, so the calls are
  // collected in a global.
  g_WallFitCalls.push_back({world, typeId, owner});
  point->y += 1.0f;
  point->z = -99.0f;  // the height is the layout's own
}

TEST_F(WallPlacementTest, AnInstalledSiteFittingPlacesEveryPiece) {
  g_WallFitCalls.clear();
  // The pointer is global and would reach the other tests too, so it is reset straight after the
  // drag, before an ASSERT can leave the test early.
  g_pfnWallSiteFit = &WallFitShiftDown;
  Drag(40, 40, 52, 40);
  g_pfnWallSiteFit = nullptr;
  const std::vector<CEntityAreaBox> pieces = Pieces();
  ASSERT_EQ(Kinds(), "PSP");
  EXPECT_NEAR(pieces[0].fpCenter.y, 41.0f, 1e-3f);
  EXPECT_NEAR(pieces[1].fpCenter.y, 41.0f, 1e-3f);
  EXPECT_NEAR(pieces[2].fpCenter.y, 41.0f, 1e-3f);
  // The ground is flat at 0, so the -99 written by the fitting must not show up in the piece.
  EXPECT_NEAR(pieces[0].fpCenter.z, 0.0f, 1e-3f);
  ASSERT_FALSE(g_WallFitCalls.empty());
  for (const SWallFitCall& call : g_WallFitCalls) {
    EXPECT_EQ(call.world, &grid.world);
    EXPECT_EQ(call.type, kWallStyle0Type);
    EXPECT_EQ(call.owner, kPlayer);
  }
  // Without a fitting the pieces stand where the layout puts them.
  g_WallFitCalls.clear();
  // The same drag again shows that the shift came from the fitting and left nothing behind in the
  // placement.
  Drag(40, 40, 52, 40);
  EXPECT_TRUE(g_WallFitCalls.empty());
  EXPECT_NEAR(Pieces()[0].fpCenter.y, 40.0f, 1e-3f);
}

}  // namespace
