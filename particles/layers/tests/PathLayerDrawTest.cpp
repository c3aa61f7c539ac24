// The path band and the ribbon trail on the recording backend: the
// samples of a path and their limit, the window of samples each drawing
// shows with its texture coordinates, the wrap of a looping band, the
// states put back (also after a failed lock), and the ribbon's window on
// the strip, its batches, its turn and its own buffer around a device
// reset.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/errors/XxxLog.h"
#include "engine/device/W3BufferPool.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3LineStrip.h"
#include "particles/effect/EffectCurve.h"
#include "particles/effect/ParticleEffect.h"
#include "particles/effect/tests/ParticleDrawFixture.h"
#include "particles/layers/PathLayer.h"
#include "particles/layers/TrackedPathLayer.h"
#include "particles/layers/tests/StripDrawReader.h"
#include "platform/d3d9/D3D9Null.h"

namespace {

// The curve y = x over 0 to 1.
CCurveList RampCurve() {
  CCurveList curves;
  auto ramp = std::make_unique<CCurve>();
  ramp->SetName("Ramp");
  ramp->SetId(1);
  ramp->SetPoints({{0.0f, 0.0f}, {1.0f, 1.0f}});
  curves.Add(std::move(ramp));
  curves.SetNextId(2);
  return curves;
}

class PathLayerDrawTest : public ParticleDrawFixture {
 protected:
  // A band whose centre runs along x by the ms of path (PathLength 1000).
  CParticleEffect* Band(const std::string& settings) {
    return Effect("GlobalLengthInMS = 0; L = PathLayer(dmBlend); L.PathPosX = Ramp * 1000; L.ColorA = 1; " +
                      settings,
                  RampCurve());
  }
  static CParticleLayer_PathLayer* Layer(CParticleEffect* effect) {
    return static_cast<CParticleLayer_PathLayer*>(effect->GetLayer(0));
  }
  static IDirect3DVertexBuffer9* BufferOf(CParticleEffect* effect) {
    CLayerVertexBuffer* strip = Layer(effect)->GetStripBuffer();
    return strip != nullptr && strip->GetRange() != nullptr ? strip->GetRange()->GetBuffer()->GetBuffer() : nullptr;
  }
  // The samples of a drawing's strips, by their places along x.
  static std::vector<std::vector<int>> SamplesDrawn(const std::vector<SStripDraw>& draws) {
    std::vector<std::vector<int>> samples;
    for (const SStripDraw& draw : draws) {
      std::vector<int> strip;
      for (std::size_t v = 0; v < draw.vertices.size(); v += 2) {
        strip.push_back(static_cast<int>(std::lround(draw.vertices[v].x / 50.0f)));
      }
      samples.push_back(strip);
    }
    return samples;
  }
};

TEST_F(PathLayerDrawTest, ThePathIsSampledOnceAfterCompiling) {
  struct SCase {
    const char* settings;
    UINT count;
    float lastU;
  };
  const SCase cases[] = {
      {"", 21, 1.0f},
      {"L.PathSampleTime = 300;", 5, 1.0f},
      // Below 10 ms counts as 10.
      {"L.PathSampleTime = 0;", 101, 1.0f},
      {"L.PathLength = 5; L.PathSampleTime = 10;", 2, 1.0f},
      {"L.PathLength = 5; L.PathSampleTime = 0 - 3;", 2, 1.0f},
      // 65,536 samples at most; one more fails the layer.
      {"L.PathLength = 655350; L.PathSampleTime = 10;", 65536, 1.0f},
      {"L.PathLength = 655351; L.PathSampleTime = 10;", 0, 0.0f},
      {"L.PathLength = 2000000000; L.PathSampleTime = 10;", 0, 0.0f},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.settings);
    CParticleEffect* effect = Band(c.settings);
    CParticleLayer_PathLayer* layer = Layer(effect);
    ASSERT_EQ(layer->GetSampleCount(), c.count);
    ASSERT_EQ(layer->GetSamples().size(), c.count);
    if (c.count == 0) {
      EXPECT_EQ(layer->GetStripBuffer(), nullptr);
      ClearCalls();
      DrawAt(effect, 500);
      EXPECT_TRUE(XxxD3DNullDraws().empty());
      continue;
    }
    EXPECT_EQ(layer->GetStripBuffer()->GetCapacity(), 2 * c.count);
    EXPECT_FLOAT_EQ(layer->GetSamples().front().u, 0.0f);
    // u grows by dt / L in single precision: the last one of a long path
    // falls a little short of 1.
    EXPECT_NEAR(layer->GetSamples().back().u, c.lastU, 2e-5f);
  }
  // A path that fails is named in the log once, however often it is
  // sampled.
  const std::size_t from = XxxMainLogText().size();
  CParticleEffect* failed = Band("L.PathLength = 655351; L.PathSampleTime = 10;");
  Layer(failed)->BuildPath();
  Layer(failed)->BuildPath();
  const std::string log = XxxMainLogText().substr(from);
  const std::string line = "Particles: layer L draws at most 65536 path samples";
  ASSERT_NE(log.find(line), std::string::npos) << log;
  EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << log;
  // The default band: its half-width is up, its colours clamped.
  CParticleEffect* effect = Band("L.PathColorR = 2; L.PathColorG = 0 - 1;");
  const SPathSample& sample = Layer(effect)->GetSamples()[10];
  EXPECT_FLOAT_EQ(sample.u, 0.5f);
  EXPECT_FLOAT_EQ(sample.position.x, 500.0f);
  EXPECT_FLOAT_EQ(sample.halfWidth.y, 1.0f);
  EXPECT_FLOAT_EQ(sample.colour[1], 1.0f);
  EXPECT_FLOAT_EQ(sample.colour[2], 0.0f);
}

TEST_F(PathLayerDrawTest, EachDrawingShowsTheWindowOfSamplesTheTimeReached) {
  struct SCase {
    const char* settings;
    INT ms;
    std::vector<std::vector<int>> samples;
    std::vector<std::vector<float>> us;  // of the first vertex of each sample
  };
  const SCase cases[] = {
      // Head 550, tail 450.
      {"L.PathLoop = 0;", 500, {{9, 10, 11}}, {{0.0f, 0.5f, 1.0f}}},
      // Looping: head 500, tail 400.
      {"L.PathLoop = 1;", 500, {{8, 9, 10}}, {{0.0f, 0.5f, 1.0f}}},
      // Head 50, tail -50: the start, and the wrap from 950.
      {"L.PathLoop = 1;", 50, {{0, 1}, {19, 20}}, {{0.5f, 1.0f}, {0.0f, 0.5f}}},
      // Without the loop the head runs on past the end.
      {"L.PathLoop = 0;", 1000, {}, {}},
      // Head 1100 x 0.95f = 1044 (past the path's end), tail 944.
      {"L.PathLoop = 0;", 950, {{18, 19, 20}}, {{-0.44f, 0.06f, 0.56f}}},
      {"L.PathLoop = 0;", 0, {}, {}},
      // Head 1100 x 0.01f = 10: the first two samples, the texture
      // starting behind them.
      {"L.PathLoop = 0;", 10, {{0, 1}}, {{0.9f, 1.4f}}},
      // Unlimited draws nothing; once is over after the length.
      {"L.PlayMode = pmUnlimited;", 500, {}, {}},
      {"", 1001, {}, {}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.settings << " at " << c.ms);
    CParticleEffect* effect = Band(c.settings);
    ClearCalls();
    DrawAt(effect, c.ms);
    const std::vector<SStripDraw> draws = StripDraws(BufferOf(effect));
    ASSERT_EQ(SamplesDrawn(draws), c.samples);
    for (std::size_t d = 0; d < draws.size(); ++d) {
      EXPECT_EQ(draws[d].triangles, 2 * c.samples[d].size() - 2);
      for (std::size_t s = 0; s < c.samples[d].size(); ++s) {
        const SPathVertex& top = draws[d].vertices[2 * s];
        const SPathVertex& bottom = draws[d].vertices[2 * s + 1];
        EXPECT_NEAR(top.u, c.us[d][s], 1e-4f) << d << " " << s;
        EXPECT_EQ(top.v, 0.0f);
        EXPECT_EQ(bottom.v, 1.0f);
        EXPECT_FLOAT_EQ(top.y - bottom.y, 2.0f);
        // Alpha 1 x 0.5 ... the band colour is white with the default A.
        EXPECT_EQ(top.colour, 0xFFFFFFFFu);
      }
    }
  }
}

TEST_F(PathLayerDrawTest, TheBandColourAndTransformApply) {
  CParticleEffect* effect =
      Band("L.PathLoop = 0; L.ColorA = 0.5; L.ColorR = 0.5; L.PathColorG = 0.5; L.TransPosY = 3; L.TransScaleX = 2;");
  ClearCalls();
  DrawAt(effect, 500, 0xFFFFFFFFu, 0.5f, 0.5f);
  const std::vector<SStripDraw> draws = StripDraws(BufferOf(effect));
  ASSERT_EQ(draws.size(), 1u);
  // 0.5 x 0.5 opacity; red 0.5 x 0.5; green 0.5 x 0.5; blue 0.5.
  EXPECT_EQ(draws[0].vertices[0].colour, 0x3F3F3F7Fu);
  // The world transform the band drew with, and the one put back.
  std::vector<SXxxD3DCall> transforms = XxxD3DNullCallsOf("IDirect3DDevice9::SetTransform");
  ASSERT_FALSE(transforms.empty());
  D3DMATRIX world;
  m_pDevice->GetTransformCached(D3DTS_WORLD, &world);
  EXPECT_FLOAT_EQ(world._42, 0.0f);
  EXPECT_FLOAT_EQ(world._11, 1.0f);
}

TEST_F(PathLayerDrawTest, StatesComeBackAlsoAfterAFailedLock) {
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail);
    CParticleEffect* effect = Band("L.PathLoop = 0; L.TransPosX = 5;");
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 0.0f, 7.0f, 0.0f);
    effect->SetTime(0, 500);
    effect->SetTransform(&m_Identity);
    m_pDevice->SetTransformCached(D3DTS_WORLD, &world);
    m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
    m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
    m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW);
    ClearCalls();
    if (fail) XxxD3DNullFailCall("IDirect3DVertexBuffer9::Lock", 1, D3DERR_INVALIDCALL);
    effect->GetLayer(0)->Render(500, false, 0xFFFFFFFFu, 1.0f, 1.0f);
    EXPECT_EQ(XxxD3DNullDraws().size(), fail ? 0u : 1u);
    DWORD value = 0;
    m_pDevice->GetRenderStateCached(D3DRS_LIGHTING, &value);
    EXPECT_EQ(value, static_cast<DWORD>(TRUE));
    m_pDevice->GetRenderStateCached(D3DRS_ZWRITEENABLE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(TRUE));
    m_pDevice->GetRenderStateCached(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_CW));
    for (D3DSAMPLERSTATETYPE state : {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV}) {
      m_pDevice->GetSamplerStateCached(0, state, &value);
      EXPECT_EQ(value, static_cast<DWORD>(D3DTADDRESS_WRAP));
    }
    D3DMATRIX after;
    m_pDevice->GetTransformCached(D3DTS_WORLD, &after);
    EXPECT_FLOAT_EQ(after._41, 0.0f);
    EXPECT_FLOAT_EQ(after._42, 7.0f);
  }
}

TEST_F(PathLayerDrawTest, ThePathIsDrawnWholeAsAWireframeInItsSampleColours) {
  CParticleEffect* effect = Band("L.PathColorR = 0.5; L.ColorA = 0.1; L.TransPosY = 2; L.Texture = \"Textures\\Spark.tga\";");
  effect->SetTransform(&m_Identity);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CCW);
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
  ClearCalls();
  effect->GetLayer(0)->DrawPath(false, 500.0f);
  const std::vector<SStripDraw> draws = StripDraws(BufferOf(effect));
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].triangles, 40u);
  EXPECT_EQ(draws[0].vertices.front().colour, 0xFF7FFFFFu);
  const std::vector<SXxxD3DDraw> recorded = XxxD3DNullDraws();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].textures[0], 0u);
  std::vector<DWORD> fills;
  for (const SXxxD3DCall& call : XxxD3DNullCallsOf("IDirect3DDevice9::SetRenderState")) {
    if (call.args[0] == D3DRS_FILLMODE) fills.push_back(call.args[1]);
  }
  // Drawn in wireframe; solid again afterwards.
  EXPECT_EQ(fills, (std::vector<DWORD>{D3DFILL_WIREFRAME}));
  DWORD value = 0;
  m_pDevice->GetRenderStateCached(D3DRS_FILLMODE, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DFILL_SOLID));
  m_pDevice->GetRenderStateCached(D3DRS_CULLMODE, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_CCW));
  m_pDevice->GetRenderStateCached(D3DRS_LIGHTING, &value);
  EXPECT_EQ(value, static_cast<DWORD>(TRUE));
  D3DMATRIX world;
  m_pDevice->GetTransformCached(D3DTS_WORLD, &world);
  EXPECT_FLOAT_EQ(world._42, 0.0f);
}

class TrackedPathDrawTest : public ParticleDrawFixture {
 protected:
  CParticleEffect* Ribbon(const std::string& settings) {
    CParticleEffect* effect = Effect("GlobalLengthInMS = 0; R = TrackedPathLayer(dmAdd); " + settings);
    effect->SetTargetObject(&m_Strip);
    return effect;
  }
  static CParticleLayer_TrackedPathLayer* Layer(CParticleEffect* effect) {
    return static_cast<CParticleLayer_TrackedPathLayer*>(effect->GetLayer(0));
  }
  static IDirect3DVertexBuffer9* BufferOf(CParticleEffect* effect) {
    CW3VertexRange* range = Layer(effect)->GetVertexBuffer();
    return range != nullptr ? range->GetBuffer()->GetBuffer() : nullptr;
  }
  // Points every step ms from 0 to last along x (one unit per 100 ms).
  void Points(INT step, INT last) {
    m_Strip.Reserve(static_cast<UINT>(last / step + 1));
    for (INT t = 0; t <= last; t += step) m_Strip.Push(t, D3DXVECTOR3(static_cast<float>(t) / 100.0f, 0.0f, 0.0f));
  }
  CW3LineStrip m_Strip;
};

TEST_F(TrackedPathDrawTest, TheWindowTakesThePointsOfTheLastMapLength) {
  struct SCase {
    const char* settings;
    INT ms;
    std::vector<float> xs;  // of the points drawn
    std::vector<float> us;  // 1 - F
  };
  const SCase cases[] = {
      // Start 350, end 600: from the point before the start.
      {"R.MapLength = 250;", 600, {3, 4, 5, 6}, {-0.2f, 0.2f, 0.6f, 1.0f}},
      // Past the length: the end is the length.
      {"R.MapLength = 250; R.PlayMode = pmOnceWithLastFrame;", 1200, {9, 10}, {-0.2f, 0.2f}},
      {"R.MapLength = 250; R.PlayMode = pmOnce;", 1200, {}, {}},
      {"R.MapLength = 250; R.PlayMode = pmUnlimited;", 600, {}, {}},
      // A window below 10 ms is 10 ms.
      {"R.MapLength = 0;", 600, {5, 6}, {-9.0f, 1.0f}},
  };
  Points(100, 1000);
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.settings << " at " << c.ms);
    CParticleEffect* effect = Ribbon(c.settings);
    ClearCalls();
    DrawAt(effect, c.ms);
    const std::vector<SStripDraw> draws = StripDraws(BufferOf(effect));
    if (c.xs.empty()) {
      EXPECT_TRUE(draws.empty());
      continue;
    }
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0].vertices.size(), 2 * c.xs.size());
    EXPECT_EQ(draws[0].triangles, 2 * c.xs.size() - 2);
    for (std::size_t p = 0; p < c.xs.size(); ++p) {
      EXPECT_NEAR(draws[0].vertices[2 * p].x, c.xs[p], 1e-5f) << p;
      EXPECT_NEAR(draws[0].vertices[2 * p].u, c.us[p], 1e-5f) << p;
      EXPECT_EQ(draws[0].vertices[2 * p].v, 0.0f);
      EXPECT_EQ(draws[0].vertices[2 * p + 1].v, 1.0f);
    }
  }
}

TEST_F(TrackedPathDrawTest, AStripOfOnePointDrawsNothing) {
  m_Strip.Reserve(1);
  m_Strip.Push(0, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  CParticleEffect* effect = Ribbon("");
  ClearCalls();
  DrawAt(effect, 50);
  EXPECT_TRUE(XxxD3DNullDraws().empty());
}

TEST_F(TrackedPathDrawTest, TheAngleTurnsTheRibbonAboutTheStrip) {
  Points(100, 1000);
  struct SCase {
    const char* settings;
    D3DXVECTOR3 offset;  // of the first vertex from its point
  };
  const SCase cases[] = {
      // Along x the ribbon stands upright.
      {"", D3DXVECTOR3(0.0f, 1.0f, 0.0f)},
      {"R.Angle = 1.5707964;", D3DXVECTOR3(0.0f, 0.0f, -1.0f)},
      {"R.EAngle = 1.5707964;", D3DXVECTOR3(0.0f, 0.0f, -1.0f)},
      {"R.Scale = 2; R.EScale = 1.5;", D3DXVECTOR3(0.0f, 3.0f, 0.0f)},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.settings);
    CParticleEffect* effect = Ribbon(c.settings);
    ClearCalls();
    DrawAt(effect, 500);
    const std::vector<SStripDraw> draws = StripDraws(BufferOf(effect));
    ASSERT_EQ(draws.size(), 1u);
    const SPathVertex& v = draws[0].vertices[0];
    EXPECT_NEAR(v.y, c.offset.y, 1e-5f);
    EXPECT_NEAR(v.z, c.offset.z, 1e-5f);
    const SPathVertex& w = draws[0].vertices[1];
    EXPECT_NEAR(w.y, -c.offset.y, 1e-5f);
    EXPECT_NEAR(w.z, -c.offset.z, 1e-5f);
  }
}

TEST_F(TrackedPathDrawTest, ALongWindowIsDrawnInBatchesSharingTheirSeam) {
  struct SCase {
    INT points;
    std::vector<UINT> batches;  // points in each batch
  };
  const SCase cases[] = {
      {256, {256}},
      {257, {256, 2}},
      {600, {256, 256, 90}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.points);
    m_Strip.Clear();
    Points(1, c.points - 1);
    CParticleEffect* effect = Ribbon("R.Length = 100000; R.MapLength = 100000;");
    ClearCalls();
    DrawAt(effect, c.points - 1);
    const std::vector<SStripDraw> draws = StripDraws(BufferOf(effect));
    ASSERT_EQ(draws.size(), c.batches.size());
    float seam = 0.0f;
    for (std::size_t b = 0; b < draws.size(); ++b) {
      EXPECT_EQ(draws[b].vertices.size(), 2 * c.batches[b]) << b;
      // Each batch starts with the last point of the one before.
      if (b > 0) {
        EXPECT_FLOAT_EQ(draws[b].vertices[0].x, seam) << b;
      }
      seam = draws[b].vertices[draws[b].vertices.size() - 2].x;
    }
    EXPECT_FLOAT_EQ(seam, static_cast<float>(c.points - 1) / 100.0f);
  }
}

TEST_F(TrackedPathDrawTest, ADeviceResetDropsAndMakesTheBufferAgain) {
  CParticleEffect* effect = Ribbon("");
  CParticleLayer_TrackedPathLayer* layer = Layer(effect);
  ASSERT_NE(layer->GetVertexBuffer(), nullptr);
  EXPECT_EQ(layer->GetAttachResult(), XXX_OK);
  EXPECT_EQ(layer->GetVertexBuffer()->GetSize(), kTrackedPathBufferBytes);
  ClearCalls();
  ASSERT_EQ(m_pDevice->ResetDevice(nullptr), XXX_OK);
  ASSERT_NE(layer->GetVertexBuffer(), nullptr);
  // Which of the reset's buffers is the ribbon's.
  const std::vector<SXxxD3DCall> made = XxxD3DNullCallsOf("IDirect3DDevice9::CreateVertexBuffer");
  int ours = 0;
  for (std::size_t i = 0; i < made.size(); ++i) {
    if (made[i].args[0] == kTrackedPathBufferBytes && made[i].args[1] == kTrackedPathUsage) {
      ours = static_cast<int>(i) + 1;
    }
  }
  ASSERT_GT(ours, 0);
  // A failed creation stops the reset with its code; the ribbon then
  // draws nothing.
  XxxD3DNullFailCall("IDirect3DDevice9::CreateVertexBuffer", ours, E_OUTOFMEMORY);
  EXPECT_EQ(m_pDevice->ResetDevice(nullptr), static_cast<DWORD>(E_OUTOFMEMORY));
  EXPECT_EQ(layer->GetVertexBuffer(), nullptr);
  Points(100, 1000);
  ClearCalls();
  DrawAt(effect, 500);
  EXPECT_TRUE(XxxD3DNullDraws().empty());
  // The next reset makes it again.
  ASSERT_EQ(m_pDevice->ResetDevice(nullptr), XXX_OK);
  ASSERT_NE(layer->GetVertexBuffer(), nullptr);
  ASSERT_EQ(m_pDevice->BeginFrame(0, nullptr, nullptr), XXX_OK);
  ClearCalls();
  DrawAt(effect, 500);
  EXPECT_EQ(StripDraws(BufferOf(effect)).size(), 1u);
}

}  // namespace
