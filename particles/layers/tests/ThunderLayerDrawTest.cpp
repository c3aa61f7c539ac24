// Lightning on the recording backend: the bolt's points, vertices and
// triangles, its shake that holds for a BoreTime interval, its side across
// the path, its texture column, the segment limit and the world transform
// after a failed lock; the tracked bolt's pieces along each strip stretch,
// its batches sharing their seam, its texture v, its colour by age and its
// limits.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/errors/XxxLog.h"
#include "engine/device/W3BufferPool.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3LineStrip.h"
#include "particles/effect/EffectCurve.h"
#include "particles/effect/ParticleEffect.h"
#include "particles/effect/tests/ParticleDrawFixture.h"
#include "particles/layers/ThunderLayer.h"
#include "particles/layers/tests/StripDrawReader.h"
#include "platform/d3d9/D3D9Null.h"

namespace {

// The curves y = x and y = 1 - x over 0 to 1.
CCurveList ThunderCurves() {
  // Both curves end at x = 1, so a test that draws past that point relies on the value there being
  // held.
  CCurveList curves;
  auto ramp = std::make_unique<CCurve>();
  ramp->SetName("Ramp");
  ramp->SetId(1);
  ramp->SetPoints({{0.0f, 0.0f}, {1.0f, 1.0f}});
  curves.Add(std::move(ramp));
  auto down = std::make_unique<CCurve>();
  down->SetName("Down");
  down->SetId(2);
  down->SetPoints({{0.0f, 1.0f}, {1.0f, 0.0f}});
  curves.Add(std::move(down));
  // Ids 1 and 2 are given by hand above, so 3 is the first one left free.
  curves.SetNextId(3);
  return curves;
}

// Bolts and tracked bolts are built here from a settings string, drawn at a chosen time and read
// back as strips. The tracked ones follow m_Strip, which a test fills before it draws.
class ThunderDrawTest : public ParticleDrawFixture {
 protected:
  // The path runs from x = 0 to x = 10, so 5 segments put a point every 2 units. The test's
  // settings come last in the string, after the path they build on.
  CParticleEffect* Bolt(const std::string& settings) {
    return Effect("GlobalLengthInMS = 0; L = ThunderLayer(dmBlend); L.PathX = Ramp * 10; " + settings,
                  ThunderCurves());
  }
  CParticleEffect* Tracked(const std::string& settings) {
    CParticleEffect* effect =
        Effect("GlobalLengthInMS = 0; L = TrackedThunderLayer(dmAdd); " + settings, ThunderCurves());
    // The effect is handed the address of m_Strip, so a test may fill the strip before or after
    // this call, as long as it does so before drawing. SetUseTrack is on by default here; a test
    // that wants it off calls it again afterwards.
    effect->SetTargetObject(&m_Strip);
    effect->SetUseTrack(true);
    return effect;
  }
  // The cast is unchecked: Layer must be the type that layer 0 was built with. A layer without a
  // buffer or range gives null, which StripDraws turns into an empty list.
  template <class Layer>
  static IDirect3DVertexBuffer9* BufferOf(CParticleEffect* effect) {
    CLayerVertexBuffer* buffer = static_cast<Layer*>(effect->GetLayer(0))->GetVertexBuffer();
    return buffer != nullptr && buffer->GetRange() != nullptr ? buffer->GetRange()->GetBuffer()->GetBuffer()
                                                              : nullptr;
  }
  // The calls are cleared first, so that the strips read back belong to this draw alone. The
  // vertices are copied out of the buffer, which lets a test keep one result and compare it with a
  // later draw.
  std::vector<SStripDraw> BoltAt(CParticleEffect* effect, INT ms, float opacity = 1.0f) {
    ClearCalls();
    DrawAt(effect, ms, 0xFFFFFFFFu, 1.0f, opacity);
    return StripDraws(BufferOf<CParticleLayer_ThunderLayer>(effect));
  }
  std::vector<SStripDraw> TrackedAt(CParticleEffect* effect, INT ms, float opacity = 1.0f) {
    ClearCalls();
    DrawAt(effect, ms, 0xFFFFFFFFu, 1.0f, opacity);
    return StripDraws(BufferOf<CParticleLayer_TrackedThunderLayer>(effect));
  }
  // Points are only added here, so a test that refills the strip calls Clear first. With the
  // default keyStep of 0 each point gets key 0; otherwise point i gets i * keyStep.
  void StripOf(std::initializer_list<D3DXVECTOR3> points, INT keyStep = 0) {
    m_Strip.Reserve(static_cast<UINT>(points.size()));
    INT key = 0;
    for (const D3DXVECTOR3& p : points) {
      m_Strip.Push(key, p);
      key += keyStep;
    }
  }

  CW3LineStrip m_Strip;
};

// ---------------------------------------------------------------------------
// Thunder layer

TEST_F(ThunderDrawTest, TheSegmentCountSizesTheRibbon) {
  struct SCase {
    const char* settings;
    UINT points;
  };
  // There is one point more than there are segments: 20 by default gives 21. Fractions are cut off
  // (1.9 counts as 1), and 0 or less is raised to one segment, hence 2 points.
  const SCase cases[] = {
      {"", 21},
      {"L.SegmentNum = 0;", 2},
      {"L.SegmentNum = 0 - 3;", 2},
      {"L.SegmentNum = 1.9;", 2},
      {"L.SegmentNum = 8191;", 8192},
      // Past the limit the layer fails and draws nothing.
      {"L.SegmentNum = 8192;", 0},
      {"L.SegmentNum = 1000000000;", 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.settings);
    CParticleEffect* effect = Bolt(c.settings);
    auto* layer = static_cast<CParticleLayer_ThunderLayer*>(effect->GetLayer(0));
    ASSERT_EQ(layer->GetPointCount(), c.points);
    const std::vector<SStripDraw> draws = BoltAt(effect, 100);
    // Without a vertex buffer the list from BoltAt is empty whatever was recorded, so the
    // backend's own draw list is checked as well.
    if (c.points == 0) {
      EXPECT_EQ(layer->GetVertexBuffer(), nullptr);
      EXPECT_TRUE(XxxD3DNullDraws().empty());
      continue;
    }
    // Each point has a vertex on either side, and a strip of n vertices makes n - 2 triangles: 21
    // points give 42 vertices and 40 triangles.
    EXPECT_EQ(layer->GetVertexBuffer()->GetCapacity(), 2 * c.points);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].triangles, 2 * c.points - 2);
    EXPECT_EQ(draws[0].vertices.size(), 2 * c.points);
  }
  // The failure is logged once for the layer.
  const std::size_t from = XxxMainLogText().size();
  CParticleEffect* failed = Bolt("L.SegmentNum = 9000;");
  // Two further calls on the same layer must not add to the log.
  failed->GetLayer(0)->OnCompiled();
  failed->GetLayer(0)->OnCompiled();
  // Only the text added since the bolt was built counts; the table above has already logged the
  // same failure for its own layers.
  const std::string log = XxxMainLogText().substr(from);
  const std::string line = "Particles: layer L draws at most 8191 segments";
  // This has to stop the test: npos + 1 wraps to 0, so the search below would find nothing and
  // pass on a log that lacks the line altogether.
  ASSERT_NE(log.find(line), std::string::npos);
  EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos);
}

TEST_F(ThunderDrawTest, TheShapeHoldsForABoreTime) {
  CParticleEffect* effect = Bolt("L.BoreTime = 20; L.WidthDiff = 0.5; L.HeightDiff = 0.5;");
  const std::vector<SStripDraw> first = BoltAt(effect, 100);
  ASSERT_EQ(first.size(), 1u);
  // With a BoreTime of 20 the interval that starts at 100 covers 100 to 119, so 119 is its last
  // moment and 120 opens the next.
  for (INT ms : {105, 119}) {
    SCOPED_TRACE(ms);
    const std::vector<SStripDraw> same = BoltAt(effect, ms);
    ASSERT_EQ(same.size(), 1u);
    // Compared exactly, not nearly: the same interval has to give the very same offsets.
    for (std::size_t v = 0; v < first[0].vertices.size(); ++v) {
      EXPECT_EQ(same[0].vertices[v].x, first[0].vertices[v].x) << v;
      EXPECT_EQ(same[0].vertices[v].y, first[0].vertices[v].y) << v;
    }
  }
  const std::vector<SStripDraw> next = BoltAt(effect, 120);
  ASSERT_EQ(next.size(), 1u);
  // The default bolt has 42 vertices. More than 20 of them must differ, which leaves room for some
  // that stay where they were.
  int moved = 0;
  for (std::size_t v = 0; v < first[0].vertices.size(); ++v) {
    if (next[0].vertices[v].x != first[0].vertices[v].x || next[0].vertices[v].y != first[0].vertices[v].y) ++moved;
  }
  EXPECT_GT(moved, 20);
  // The time is rounded down to a multiple of the interval: 119 - 119 % 20 = 100. An interval of 0
  // or less leaves the time as it is, so 37 stays 37.
  EXPECT_EQ(ThunderShakeTime(119, 20), 100);
  EXPECT_EQ(ThunderShakeTime(120, 20), 120);
  EXPECT_EQ(ThunderShakeTime(37, 0), 37);
  EXPECT_EQ(ThunderShakeTime(37, -4), 37);
}

TEST_F(ThunderDrawTest, TheRibbonLiesAcrossThePathOrFacesTheCamera) {
  struct SCase {
    const char* settings;
    D3DXVECTOR3 side;  // of the first point, from vertex 1 to vertex 0
  };
  const SCase cases[] = {
      // A straight path along x: the side is (0, -1, 0) (steps of 2, whose
      // quick length is exact).
      {"L.TurnToCamera = 0;", {0.0f, -1.0f, 0.0f}},
      // The camera's right axis (the view is the identity).
      {"", {1.0f, 0.0f, 0.0f}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.settings);
    // With both Diff settings at 0 the shake is gone and the points lie exactly on the path. A
    // Width of 0.5 reaches out to both sides, so the two vertices of a pair are 1 apart.
    CParticleEffect* effect =
        Bolt(std::string("L.WidthDiff = 0; L.HeightDiff = 0; L.SegmentNum = 5; L.Width = 0.5; ") + c.settings);
    const std::vector<SStripDraw> draws = BoltAt(effect, 100);
    ASSERT_EQ(draws.size(), 1u);
    for (std::size_t i = 0; i < 6; ++i) {
      const SPathVertex& a = draws[0].vertices[2 * i];
      const SPathVertex& b = draws[0].vertices[2 * i + 1];
      // The middle of a pair is the path point itself: pair 3 lies around x = 6.
      EXPECT_FLOAT_EQ((a.x + b.x) / 2.0f, 2.0f * static_cast<float>(i)) << i;
      EXPECT_FLOAT_EQ(a.x - b.x, c.side.x) << i;
      EXPECT_FLOAT_EQ(a.y - b.y, c.side.y) << i;
      EXPECT_FLOAT_EQ(a.z - b.z, c.side.z) << i;
      // v runs by MapLength along the ribbon.
      EXPECT_NEAR(a.v, 5.0f * 0.2f * static_cast<float>(i), 1e-5f) << i;
      EXPECT_EQ(a.colour, 0xFFFFFFFFu);
    }
  }
}

TEST_F(ThunderDrawTest, FaintBoltsAreNotDrawn) {
  struct SCase {
    const char* settings;
    float opacity;
    bool drawn;
  };
  // The limit is 4/255 = 0.015686275, and a value right on it is still drawn, while 0.0156 falls
  // just short. It holds for the opacity passed to the draw and for EColorA alike.
  const SCase cases[] = {
      {"", 0.01f, false},
      {"", 0.015686275f, true},
      {"", 0.0156f, false},
      {"L.EColorA = 0;", 1.0f, false},
      {"L.EColorA = 0.015686275;", 1.0f, true},
      {"L.EColorA = 0.5; L.ColorR = 0.5;", 1.0f, true},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.settings);
    const std::vector<SStripDraw> draws = BoltAt(Bolt(c.settings), 100, c.opacity);
    EXPECT_EQ(draws.size(), c.drawn ? 1u : 0u);
  }
  const std::vector<SStripDraw> half = BoltAt(Bolt("L.EColorA = 0.5; L.ColorR = 0.5;"), 100);
  ASSERT_EQ(half.size(), 1u);
  // 0.5 * 255 = 127.5 is cut to 127 (0x7F) for alpha and red, the two top bytes; green and blue
  // stay at 0xFF.
  EXPECT_EQ(half[0].vertices[0].colour, 0x7F7FFFFFu);
}

TEST_F(ThunderDrawTest, TheTextureColumnFollowsTheRenderTime) {
  CParticleEffect* effect = Bolt("L.MapHDiv = 4;");
  std::set<float> columns;
  // 43 moments are sampled. The column is picked by time, so the test asks only that it is a valid
  // quarter and that at least two different ones turn up.
  for (INT ms = 100; ms < 400; ms += 7) {
    const std::vector<SStripDraw> draws = BoltAt(effect, ms);
    ASSERT_EQ(draws.size(), 1u);
    const float u0 = draws[0].vertices[0].u;
    const float u1 = draws[0].vertices[1].u;
    EXPECT_TRUE(u0 == 0.0f || u0 == 0.25f || u0 == 0.5f || u0 == 0.75f) << u0;
    EXPECT_FLOAT_EQ(u1 - u0, 0.25f);
    columns.insert(u0);
  }
  EXPECT_GE(columns.size(), 2u);
  // Starting at -1, a value no column has, shows that both outputs are really written. A single
  // column spans the whole texture.
  float u0 = -1.0f;
  float u1 = -1.0f;
  ThunderColumn(1, 100, &u0, &u1);
  EXPECT_EQ(u0, 0.0f);
  EXPECT_EQ(u1, 1.0f);
}

TEST_F(ThunderDrawTest, AFailedLockLeavesTheWorldTransform) {
  // The successful run is checked too, since the layer has to put the device's state back on
  // either way out.
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail);
    CParticleEffect* effect = Bolt("L.TransPosX = 5;");
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 0.0f, 7.0f, 0.0f);
    // The layer is rendered directly, without DrawAt, so time and transform are set by hand. The
    // device's world matrix is set last, to be sure what it holds when Render starts.
    effect->SetTime(0, 100);
    effect->SetTransform(&m_Identity);
    m_pDevice->SetTransformCached(D3DTS_WORLD, &world);
    m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
    ClearCalls();
    if (fail) XxxD3DNullFailCall("IDirect3DVertexBuffer9::Lock", 1, D3DERR_INVALIDCALL);
    effect->GetLayer(0)->Render(100, false, 0xFFFFFFFFu, 1.0f, 1.0f);
    EXPECT_EQ(XxxD3DNullDraws().size(), fail ? 0u : 1u);
    D3DMATRIX after;
    m_pDevice->GetTransformCached(D3DTS_WORLD, &after);
    // _41 and _42 are the x and y of the translation. A layer transform left behind would show up
    // as the 5 of TransPosX in _41 or the loss of the 7 in _42.
    EXPECT_FLOAT_EQ(after._41, 0.0f);
    EXPECT_FLOAT_EQ(after._42, 7.0f);
    DWORD lighting = 0;
    m_pDevice->GetRenderStateCached(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, static_cast<DWORD>(TRUE));
  }
}

// ---------------------------------------------------------------------------
// Tracked thunder layer

TEST_F(ThunderDrawTest, EachStretchIsCutIntoPieces) {
  StripOf({{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f}});
  CParticleEffect* effect = Tracked("L.WidthDiff = 0; L.HeightDiff = 0;");
  const std::vector<SStripDraw> draws = TrackedAt(effect, 100);
  ASSERT_EQ(draws.size(), 1u);
  // A stretch of 2 in pieces of 0.5 makes 4 pieces, so 5 pairs, 10 vertices and 8 triangles.
  ASSERT_EQ(draws[0].triangles, 8u);  // 5 pairs
  for (std::size_t i = 0; i < 5; ++i) {
    const SPathVertex& a = draws[0].vertices[2 * i];
    const SPathVertex& b = draws[0].vertices[2 * i + 1];
    EXPECT_FLOAT_EQ((a.z + b.z) / 2.0f, 0.5f * static_cast<float>(i)) << i;
    // Across the stretch, facing the camera: right x along = (0, -1, 0),
    // the first vertex on the far side of it.
    EXPECT_FLOAT_EQ(a.y - b.y, 2.0f) << i;
    // v by SegmentMapLength / SegmentDist a piece.
    EXPECT_FLOAT_EQ(a.v, static_cast<float>(i)) << i;
  }
  // Vertex 8 opens the fifth and last pair, which must sit right on the stretch's end.
  EXPECT_FLOAT_EQ(draws[0].vertices[8].z, 2.0f);
}

TEST_F(ThunderDrawTest, ALongStretchIsDrawnInBatchesSharingTheirSeam) {
  StripOf({{0.0f, 0.0f, 0.0f}, {30.0f, 0.0f, 0.0f}});
  CParticleEffect* effect = Tracked("L.WidthDiff = 0; L.HeightDiff = 0;");
  const std::vector<SStripDraw> draws = TrackedAt(effect, 100);
  // 30 / 0.5 = 60 pieces need 61 pairs. The first batch takes 40, the second 22, because the pair
  // at the seam is written in both.
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].triangles, 78u);  // 40 pairs
  EXPECT_EQ(draws[1].triangles, 42u);  // 22 pairs
  // Vertex 78 opens pair 39, the last of the first batch, at 39 * 0.5 = 19.5. From there 21 more
  // pieces reach 30. Starting one pair later would leave a gap in the bolt.
  EXPECT_FLOAT_EQ(draws[1].vertices[0].x, draws[0].vertices[78].x);
  EXPECT_FLOAT_EQ(draws[1].vertices[0].x, 19.5f);
  EXPECT_FLOAT_EQ(draws[1].vertices.back().x, 30.0f);
}

TEST_F(ThunderDrawTest, TheTrackedBoltDrawsOnlyWithAStrip) {
  struct SCase {
    int points;
    bool useTrack;
    const char* settings;
    std::vector<UINT> triangles;
  };
  const SCase cases[] = {
      {2, true, "", {3 * 2 + 2}},
      {2, false, "", {}},
      {1, true, "", {}},
      {0, true, "", {}},
      // A piece of no length would never end a stretch.
      {2, true, "L.SegmentDist = 0;", {}},
      {2, true, "L.SegmentDist = 0 - 1;", {}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.points << c.useTrack << c.settings);
    // The strip outlives a single case, so the points of the one before must go first; the case of
    // 0 points depends on it.
    m_Strip.Clear();
    if (c.points == 2) StripOf({{0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}});
    if (c.points == 1) StripOf({{0.0f, 0.0f, 0.0f}});
    CParticleEffect* effect = Tracked(c.settings);
    // Overrides the true that Tracked has set.
    effect->SetUseTrack(c.useTrack);
    std::vector<UINT> triangles;
    for (const SStripDraw& d : TrackedAt(effect, 100)) triangles.push_back(d.triangles);
    EXPECT_EQ(triangles, c.triangles);
  }
  // A stretch of no length: one pair, no triangle.
  m_Strip.Clear();
  // One pair is two vertices, too few for a triangle, so no draw is expected at all.
  StripOf({{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}});
  EXPECT_TRUE(TrackedAt(Tracked(""), 100).empty());
}

TEST_F(ThunderDrawTest, TheTextureVStartsAgainAtEveryPoint) {
  // Three points make two stretches, 1 and 1.5 long, which is 2 and 3 pieces of 0.5.
  StripOf({{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 1.5f}});
  CParticleEffect* effect = Tracked("L.MapOffset = 2.25; L.WidthDiff = 0; L.HeightDiff = 0;");
  const std::vector<SStripDraw> draws = TrackedAt(effect, 100);
  ASSERT_EQ(draws.size(), 2u);
  // Only the fraction of MapOffset is kept, so 2.25 starts at 0.25. The second stretch starts
  // there again and does not carry on from the 2.25 at which the first one ends.
  EXPECT_FLOAT_EQ(draws[0].vertices[0].v, 0.25f);
  EXPECT_FLOAT_EQ(draws[1].vertices[0].v, 0.25f);
  // The end of a stretch: v per piece times the pieces of its length.
  EXPECT_FLOAT_EQ(draws[0].vertices.back().v, 0.25f + 2.0f);
  EXPECT_FLOAT_EQ(draws[1].vertices.back().v, 0.25f + 3.0f);
}

TEST_F(ThunderDrawTest, TheStretchColourFollowsTheAgeOfItsStartInSeconds) {
  struct SCase {
    INT now;
    DWORD alpha;
  };
  // The start point's key is 0; EColorA = 1 - age.
  const SCase cases[] = {{250, 191}, {500, 127}, {2000, 0}, {0, 255}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.now);
    m_Strip.Clear();
    // Both keys are 0, so the age is simply the draw time: 250 ms is 0.25 s, and 0.75 * 255 =
    // 191.25 is cut to 191.
    StripOf({{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, 0);
    const std::vector<SStripDraw> draws = TrackedAt(Tracked("L.EColorA = Down; L.ColorR = 0.5;"), c.now);
    // At 2000 the alpha is 0 and the stretch is drawn all the same, unlike the untracked bolt,
    // which drops out when EColorA is 0.
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertices[0].colour >> 24, c.alpha);
    EXPECT_EQ((draws[0].vertices[0].colour >> 16) & 0xFF, 127u);
  }
}

TEST_F(ThunderDrawTest, TheTrackedPiecesAreHeldToTheParticleCap) {
  // 262,144 pairs: 131,071.5 long with pieces of 0.5; one more is cut.
  struct SCase {
    float length;
    long long pairs;
  };
  // 131071.5 / 0.5 = 262,143 pieces, one fewer than the pairs, so this length just fits. 131072
  // would need 262,145 pairs.
  const SCase cases[] = {{131071.5f, 262144}, {131072.0f, 262144}, {1.0e9f, 262144}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.length);
    m_Strip.Clear();
    StripOf({{0.0f, 0.0f, 0.0f}, {c.length, 0.0f, 0.0f}});
    const std::vector<SStripDraw> draws = TrackedAt(Tracked("L.WidthDiff = 0; L.HeightDiff = 0;"), 100);
    long long pairs = 0;
    // Turns 2 * pairs - 2 triangles back into pairs: 78 triangles are 40 pairs.
    for (const SStripDraw& d : draws) pairs += d.triangles / 2 + 1;
    // Each batch after the first repeats the last pair of the one before, so one pair per seam is
    // taken off the sum.
    pairs -= static_cast<long long>(draws.size()) - 1;  // the seams
    EXPECT_EQ(pairs, c.pairs);
    // The whole of the shorter stretch reaches its end.
    if (c.length == 131071.5f) {
      EXPECT_FLOAT_EQ(draws.back().vertices.back().x, c.length);
    }
  }
}

}  // namespace
