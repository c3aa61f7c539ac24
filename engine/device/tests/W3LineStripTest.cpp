// Keyed point paths: directions kept as points are appended, sampling at
// keys, and the debug drawing read back from the recording backend.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors/XxxException.h"
#include "engine/device/W3BufferPool.h"
#include "engine/device/W3DebugFont.h"
#include "engine/device/W3LineStrip.h"
#include "engine/device/tests/W3DeviceFixture.h"
#include "engine/texture/W3Texture.h"

namespace {

constexpr float kTolerance = 1e-5f;

void ExpectVector(const D3DXVECTOR3& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, kTolerance);
  EXPECT_NEAR(v.y, y, kTolerance);
  EXPECT_NEAR(v.z, z, kTolerance);
}

D3DXVECTOR3 Row(const D3DXMATRIX& m, int row) { return D3DXVECTOR3(m.m[row][0], m.m[row][1], m.m[row][2]); }

TEST(W3LineStripTest, DirectionsBisectTheSegmentsAroundEachPoint) {
  struct Case {
    const char* name;
    std::vector<D3DXVECTOR3> points;
    std::vector<D3DXVECTOR3> directions;
  };
  const float h = 0.70710677f;
  const std::vector<Case> cases = {
      {"straight", {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}}, {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}},
      {"right angle", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{1, 0, 0}, {h, h, 0}, {0, 1, 0}}},
      {"turning back", {{0, 0, 0}, {0, 0, 2}, {0, 0, 1}}, {{0, 0, 1}, {0, 0, 0}, {0, 0, -1}}},
      // The repeated point gets no direction; the one before keeps its
      // unit direction.
      {"repeated", {{0, 0, 0}, {2, 0, 0}, {2, 0, 0}}, {{1, 0, 0}, {1, 0, 0}, {0, 0, 0}}},
      {"single", {{5, 6, 7}}, {{0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CW3LineStrip path;
    path.Reserve(static_cast<UINT>(c.points.size()));
    for (std::size_t i = 0; i < c.points.size(); ++i) {
      EXPECT_EQ(path.Push(static_cast<INT>(i * 10), c.points[i]), static_cast<INT>(i));
    }
    ASSERT_EQ(path.GetCount(), c.points.size());
    for (std::size_t i = 0; i < c.points.size(); ++i) {
      SCOPED_TRACE(i);
      const D3DXVECTOR3& d = c.directions[i];
      ExpectVector(path.GetPoint(static_cast<UINT>(i)).vDirection, d.x, d.y, d.z);
      EXPECT_EQ(path.GetPoint(static_cast<UINT>(i)).nKey, static_cast<INT>(i * 10));
    }
  }
}

TEST(W3LineStripTest, AFullPathRefusesPointsAndPopAndReserveEmptyIt) {
  CW3LineStrip path;
  EXPECT_EQ(path.Push(0, D3DXVECTOR3(0, 0, 0)), -1);
  path.Reserve(2);
  EXPECT_EQ(path.GetCapacity(), 2u);
  EXPECT_EQ(path.Push(0, D3DXVECTOR3(0, 0, 0)), 0);
  EXPECT_EQ(path.Push(10, D3DXVECTOR3(0, 0, 4)), 1);
  EXPECT_EQ(path.Push(20, D3DXVECTOR3(9, 9, 9)), -1);
  // The refused point changed nothing, not even the last direction.
  EXPECT_EQ(path.GetCount(), 2u);
  ExpectVector(path.GetPoint(1).vDirection, 0, 0, 1);
  ExpectVector(path.GetPoint(1).vPosition, 0, 0, 4);

  EXPECT_EQ(path.Pop(), 1u);
  EXPECT_EQ(path.Push(20, D3DXVECTOR3(3, 0, 0)), 1);
  // Pop leaves the remaining point's direction as the popped segment made
  // it, so the new segment is blended with that one.
  ExpectVector(path.GetPoint(0).vDirection, 0.70710677f, 0, 0.70710677f);
  EXPECT_EQ(path.Pop(), 1u);
  EXPECT_EQ(path.Pop(), 0u);
  EXPECT_EQ(path.Pop(), 0u);

  path.Push(0, D3DXVECTOR3(1, 1, 1));
  path.Reserve(3);
  EXPECT_EQ(path.GetCapacity(), 3u);
  EXPECT_EQ(path.GetCount(), 0u);
  path.Clear();
  EXPECT_EQ(path.GetCapacity(), 0u);
  EXPECT_EQ(path.Push(0, D3DXVECTOR3(0, 0, 0)), -1);

  // A capacity whose bytes do not fit a request is refused before anything
  // is allocated, and leaves the path empty.
  path.Reserve(4);
  path.Push(0, D3DXVECTOR3(0, 0, 0));
  try {
    path.Reserve(0x0FFFFFFFu);
    ADD_FAILURE() << "no exception";
  } catch (CXxxException& e) {
    EXPECT_EQ(e.GetCode(), XXX_E_OUTOFMEMORY);
  }
  EXPECT_EQ(path.GetCapacity(), 0u);
  EXPECT_EQ(path.GetCount(), 0u);
}

TEST(W3LineStripTest, FrameMatrixRowsAreRightUpDirectionAndPosition) {
  D3DXMATRIX m;
  const D3DXVECTOR3 p(1, 2, 3);
  const D3DXVECTOR3 forward(0, 0, 1);
  W3MakeFrameMatrix(&p, &forward, &m);
  const D3DXMATRIX expected(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1);
  EXPECT_TRUE(m == expected);

  const D3DXVECTOR3 along(1, 0, 0);
  W3MakeFrameMatrix(&p, &along, &m);
  ExpectVector(Row(m, 0), 0, 0, -1);
  ExpectVector(Row(m, 1), 0, 1, 0);

  // Straight up: no right axis, so no up axis either.
  const D3DXVECTOR3 up(0, 1, 0);
  W3MakeFrameMatrix(&p, &up, &m);
  ExpectVector(Row(m, 0), 0, 0, 0);
  ExpectVector(Row(m, 1), 0, 0, 0);
  ExpectVector(Row(m, 2), 0, 1, 0);
}

TEST(W3LineStripTest, SamplingPicksOrInterpolatesPointsByKey) {
  CW3LineStrip path;
  path.Reserve(4);
  path.Push(50, D3DXVECTOR3(0, 0, 0));
  path.Push(100, D3DXVECTOR3(10, 0, 0));
  path.Push(200, D3DXVECTOR3(10, 0, 10));
  const float h = 0.70710677f;
  struct Case {
    INT key;
    D3DXVECTOR3 position;
    D3DXVECTOR3 direction;
  };
  // Between two points the direction is the normalised blend of theirs.
  auto blend = [](float ax, float az, float bx, float bz) {
    const float x = (ax + bx) / 2, z = (az + bz) / 2, l = std::sqrt(x * x + z * z);
    return D3DXVECTOR3(x / l, 0, z / l);
  };
  const std::vector<Case> cases = {
      {0, {0, 0, 0}, {1, 0, 0}},     // key 0: the first point, whatever its key
      {100, {10, 0, 0}, {h, 0, h}},  // a key of a point
      {150, {10, 0, 5}, blend(h, h, 0, 1)},
      {75, {5, 0, 0}, blend(1, 0, h, h)},
      {200, {10, 0, 10}, {0, 0, 1}},
      {250, {10, 0, 10}, {0, 0, 1}},  // past the last key: the last point
      {-1, {10, 0, 10}, {0, 0, 1}},   // compared unsigned, -1 lies past every key
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    D3DXMATRIX m;
    path.Sample(c.key, &m);
    ExpectVector(Row(m, 3), c.position.x, c.position.y, c.position.z);
    ExpectVector(Row(m, 2), c.direction.x, c.direction.y, c.direction.z);
    EXPECT_EQ(m.m[3][3], 1.0f);
  }

  // Two points on one key ahead of the sample: no division by their zero
  // span, the first of them is used.
  CW3LineStrip same;
  same.Reserve(2);
  same.Push(100, D3DXVECTOR3(1, 2, 3));
  same.Push(100, D3DXVECTOR3(4, 2, 3));
  D3DXMATRIX m;
  same.Sample(50, &m);
  ExpectVector(Row(m, 3), 1, 2, 3);
  ExpectVector(Row(m, 2), 1, 0, 0);

  CW3LineStrip empty;
  empty.Sample(10, &m);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  EXPECT_TRUE(m == identity);
}

class W3LineStripDrawTest : public W3DeviceFixture {
 protected:
  void SetUp() override {
    W3DeviceFixture::SetUp();
    OpenAndCreate();
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    m_pDevice->SetTransformCached(D3DTS_VIEW, &identity);
    m_pDevice->SetTransformCached(D3DTS_PROJECTION, &identity);
    ASSERT_EQ(m_pDevice->GetDebugFont(&m_pFont), XXX_OK);
    ASSERT_EQ(m_pDevice->BeginFrame(0, nullptr, nullptr), XXX_OK);
  }
  void TearDown() override {
    if (m_pDevice != nullptr) m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
    W3DeviceFixture::TearDown();
  }

  static std::vector<SW3LineVertex> LineVertices(const SXxxD3DDraw& draw) {
    std::vector<SW3LineVertex> vertices(draw.vertices.size() / sizeof(SW3LineVertex));
    std::memcpy(vertices.data(), draw.vertices.data(), vertices.size() * sizeof(SW3LineVertex));
    return vertices;
  }
  CW3DebugFont* m_pFont = nullptr;
};

TEST_F(W3LineStripDrawTest, DrawsTheStripTheAxesAndOneLabelPerPoint) {
  CW3Texture* texture = nullptr;
  ASSERT_EQ(m_pDevice->CreateTexture(&texture, 8, 8, D3DFMT_A8R8G8B8, 1), XXX_OK);
  m_pDevice->SetTexture(0, texture, 0);
  CW3LineStrip path;
  path.Reserve(3);
  path.Push(7, D3DXVECTOR3(0, -1, 0));
  path.Push(-12, D3DXVECTOR3(0.5f, -2, 0));
  path.Push(300, D3DXVECTOR3(0.5f, -2, 0.5f));
  XxxD3DNullClearCalls();
  path.Draw(m_pDevice);

  const std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
  ASSERT_EQ(draws.size(), 5u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(draws[i].method, "DrawPrimitiveUP");
    EXPECT_EQ(draws[i].fvf, 0x42u);
    EXPECT_EQ(draws[i].stride, 16u);
    EXPECT_EQ(draws[i].textures[0], 0u);
    EXPECT_EQ(draws[i].vertexShader, 0u);
    EXPECT_EQ(draws[i].declaration, 0u);
  }
  EXPECT_EQ(draws[0].type, D3DPT_LINESTRIP);
  EXPECT_EQ(draws[0].primitiveCount, 2u);
  const std::vector<SW3LineVertex> strip = LineVertices(draws[0]);
  ASSERT_GE(strip.size(), 3u);
  for (UINT i = 0; i < 3; ++i) {
    EXPECT_EQ(strip[i].colour, 0xFFFFFFFFu);
    EXPECT_EQ(strip[i].x, path.GetPoint(i).vPosition.x);
    EXPECT_EQ(strip[i].y, path.GetPoint(i).vPosition.y);
    EXPECT_EQ(strip[i].z, path.GetPoint(i).vPosition.z);
  }

  EXPECT_EQ(draws[1].type, D3DPT_LINELIST);
  EXPECT_EQ(draws[1].primitiveCount, 9u);
  const std::vector<SW3LineVertex> axes = LineVertices(draws[1]);
  ASSERT_EQ(axes.size(), 18u);
  // The last point runs along z: right is x, up is y.
  const SW3LineVertex* last = &axes[12];
  const float expected[6][3] = {{0.5f, -2, 0.5f}, {1.0f, -2, 0.5f}, {0.5f, -2, 0.5f},
                                {0.5f, -1.5f, 0.5f}, {0.5f, -2, 0.5f}, {0.5f, -2, 1.0f}};
  const D3DCOLOR colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
  for (int v = 0; v < 6; ++v) {
    SCOPED_TRACE(v);
    EXPECT_NEAR(last[v].x, expected[v][0], kTolerance);
    EXPECT_NEAR(last[v].y, expected[v][1], kTolerance);
    EXPECT_NEAR(last[v].z, expected[v][2], kTolerance);
    EXPECT_EQ(last[v].colour, colours[v / 2]);
  }

  // Lighting went off before the lines and is back on in the cache.
  const std::vector<SXxxD3DCall> lighting = XxxD3DNullCallsOf("IDirect3DDevice9::SetRenderState");
  bool off = false;
  for (const SXxxD3DCall& call : lighting) off = off || (call.args[0] == D3DRS_LIGHTING && call.args[1] == 0);
  EXPECT_TRUE(off);
  DWORD value = 0;
  m_pDevice->GetRenderStateCached(D3DRS_LIGHTING, &value);
  EXPECT_EQ(value, 1u);

  // Each label is the key as text, drawn where the point lifted by one
  // lands on the 640 x 480 screen: the same glyphs as text drawn there.
  struct Label {
    const char* text;
    INT x, y;
  };
  const Label labels[3] = {{"7", 320, 240}, {"-12", 480, 480}, {"300", 480, 480}};
  std::vector<std::vector<SW3TextVertex>> drawn;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(draws[2 + i].fvf, W3_TEXT_FVF);
    drawn.push_back(TextVerticesOf(draws[2 + i]));
  }
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(labels[i].text);
    XxxD3DNullClearCalls();
    ASSERT_EQ(m_pDevice->DrawDebugText(m_pFont, 0, labels[i].x, labels[i].y, labels[i].text, 0xFFFFFFFFu, 0, 0,
                                       nullptr),
              XXX_OK);
    const std::vector<SXxxD3DDraw> direct = XxxD3DNullDraws();
    ASSERT_EQ(direct.size(), 1u);
    const std::vector<SW3TextVertex> reference = TextVerticesOf(direct[0]);
    ASSERT_EQ(reference.size(), drawn[i].size());
    EXPECT_EQ(std::memcmp(reference.data(), drawn[i].data(), reference.size() * sizeof(SW3TextVertex)), 0);
  }
  texture->Release();
}

TEST_F(W3LineStripDrawTest, FewerThanTwoPointsOrPointsBehindTheEyeDrawNoLabel) {
  CW3LineStrip path;
  path.Reserve(2);
  path.Push(1, D3DXVECTOR3(0, 0, 0));
  XxxD3DNullClearCalls();
  path.Draw(m_pDevice);
  EXPECT_TRUE(XxxD3DNullDraws().empty());
  EXPECT_TRUE(XxxD3DNullCalls().empty());

  // A projection that puts w = -1 for every point: both lines drawn, no label.
  D3DXMATRIX behind;
  D3DXMatrixIdentity(&behind);
  behind.m[3][3] = -1.0f;
  m_pDevice->SetTransformCached(D3DTS_PROJECTION, &behind);
  path.Push(2, D3DXVECTOR3(1, 0, 0));
  path.Draw(m_pDevice);
  const std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[1].primitiveCount, 6u);
}

}  // namespace
