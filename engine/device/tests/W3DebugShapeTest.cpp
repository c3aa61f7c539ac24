// The debug shapes' meshes read back from the recording backend's buffers,
// their draw with its state setup and restore, and the camera-facing quad.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/camera/W3Transform.h"
#include "engine/device/W3DebugShape.h"
#include "engine/device/tests/W3DeviceFixture.h"

namespace {

// Written as a template because vertex and index buffers are unrelated interfaces that share the
// same Lock and Unlock calls. The result is size bytes long in any case: a refused lock records a
// failed expectation and leaves the zeros the vector was made with.
template <class Buffer>
std::vector<BYTE> BytesOf(Buffer* buffer, UINT size) {
  std::vector<BYTE> bytes(size);
  void* data = nullptr;
  EXPECT_EQ(buffer->Lock(0, size, &data, D3DLOCK_READONLY), D3D_OK);
  if (data != nullptr) std::memcpy(bytes.data(), data, size);
  buffer->Unlock();
  return bytes;
}

// Copies the whole buffer, not just the vertices a shape uses. With the 1024 bytes the box test
// expects and 16 bytes per vertex that gives 64 entries, so for a box only the first 8 mean
// anything.
std::vector<SW3LineVertex> VerticesOf(CW3DebugShape* shape) {
  const std::vector<BYTE> bytes = BytesOf(shape->GetVertexBuffer(), CW3DebugShape::kVertexBytes);
  std::vector<SW3LineVertex> vertices(CW3DebugShape::kVertexBytes / sizeof(SW3LineVertex));
  std::memcpy(vertices.data(), bytes.data(), bytes.size());
  return vertices;
}

// Like VerticesOf, this covers the full buffer: 792 bytes of 16-bit indices are 396 entries, of
// which the box uses 36 and the sphere 357.
std::vector<WORD> IndicesOf(CW3DebugShape* shape) {
  const std::vector<BYTE> bytes = BytesOf(shape->GetIndexBuffer(), CW3DebugShape::kIndexBytes);
  std::vector<WORD> indices(CW3DebugShape::kIndexBytes / 2);
  std::memcpy(indices.data(), bytes.data(), bytes.size());
  return indices;
}

class W3DebugShapeTest : public W3DeviceFixture {
 protected:
  void SetUp() override {
    W3DeviceFixture::SetUp();
    OpenAndCreate();
  }
  void TearDown() override {
    // The shapes and the quad go before the base class runs, because it shuts down and deletes the
    // device they were attached to and then fails the test if the backend reported anything.
    for (CW3DebugShape* shape : m_Shapes) delete shape;
    delete m_pQuad;
    W3DeviceFixture::TearDown();
  }
  // The shape is listed before it is attached, so TearDown frees it wherever the test stops. Tests
  // then call RestoreDeviceData themselves to fill the buffers.
  CW3DebugShape* Make(INT kind) {
    CW3DebugShape* shape = new CW3DebugShape;
    m_Shapes.push_back(shape);
    shape->Attach(m_pDevice, kind);
    return shape;
  }

  std::vector<CW3DebugShape*> m_Shapes;
  // Set by the billboard test alone; in the other tests it stays null, and deleting null does
  // nothing.
  CW3BillboardQuad* m_pQuad = nullptr;
};

TEST_F(W3DebugShapeTest, TheBoxHasItsEightCornersAndTwelveTriangles) {
  CW3DebugShape* box = Make(W3_SHAPE_BOX);
  // Drops what creation and attaching recorded, so the two create calls checked below come from
  // RestoreDeviceData.
  XxxD3DNullClearCalls();
  ASSERT_EQ(box->RestoreDeviceData(), XXX_OK);
  EXPECT_EQ(box->GetVertexCount(), 8);
  EXPECT_EQ(box->GetTriangleCount(), 12);
  const std::vector<SXxxD3DCall> vb = XxxD3DNullCallsOf("IDirect3DDevice9::CreateVertexBuffer");
  ASSERT_EQ(vb.size(), 1u);
  // 0x42 is D3DFVF_XYZ (0x02) with D3DFVF_DIFFUSE (0x40): three floats and a colour, 16 bytes per
  // vertex. The buffer has room for 64 of them although a box fills 8.
  EXPECT_EQ(vb[0].args, (std::vector<DWORD>{1024, D3DUSAGE_WRITEONLY, 0x42, D3DPOOL_DEFAULT}));
  const std::vector<SXxxD3DCall> ib = XxxD3DNullCallsOf("IDirect3DDevice9::CreateIndexBuffer");
  ASSERT_EQ(ib.size(), 1u);
  EXPECT_EQ(ib[0].args, (std::vector<DWORD>{792, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT}));

  // The corners run round the top face (y = 1, blue) and then round the bottom (y = -1, red) in
  // the same order, so corner i + 4 lies straight below corner i.
  const SW3LineVertex expected[8] = {
      {-1, 1, 1, 0xFF0000FFu},   {1, 1, 1, 0xFF0000FFu},   {1, 1, -1, 0xFF0000FFu},   {-1, 1, -1, 0xFF0000FFu},
      {-1, -1, 1, 0xFFFF0000u}, {1, -1, 1, 0xFFFF0000u}, {1, -1, -1, 0xFFFF0000u}, {-1, -1, -1, 0xFFFF0000u}};
  const std::vector<SW3LineVertex> vertices = VerticesOf(box);
  for (int i = 0; i < 8; ++i) {
    // A comparison of bytes accepts no rounding, which is possible because the corners are whole
    // numbers. Three floats and a DWORD leave no padding that could differ.
    EXPECT_EQ(std::memcmp(&vertices[i], &expected[i], sizeof(SW3LineVertex)), 0) << i;
  }
  // Two triangles per face, in the order top, z = 1, z = -1, bottom, x = 1, x = -1. The order and
  // the winding are both part of what is checked.
  const std::vector<WORD> triangles = {0, 2, 1, 2, 0, 3, 1, 4, 0, 4, 1, 5, 3, 6, 2, 6, 3, 7,
                                       7, 5, 6, 5, 7, 4, 2, 5, 1, 5, 2, 6, 0, 7, 3, 7, 0, 4};
  const std::vector<WORD> indices = IndicesOf(box);
  EXPECT_EQ(std::vector<WORD>(indices.begin(), indices.begin() + 36), triangles);
}

TEST_F(W3DebugShapeTest, TheSphereHasEightRingsClosedByAFanAtTheTop) {
  CW3DebugShape* sphere = Make(W3_SHAPE_SPHERE);
  ASSERT_EQ(sphere->RestoreDeviceData(), XXX_OK);
  EXPECT_EQ(sphere->GetVertexCount(), 64);
  // Seven bands between the eight rings, with 8 segments of two triangles each, make 112; the fan
  // over ring 0 adds 7, which gives 119.
  EXPECT_EQ(sphere->GetTriangleCount(), 119);
  const std::vector<SW3LineVertex> v = VerticesOf(sphere);
  // One colour per ring. From ring 1 on, red rises by 0x20 per ring while blue falls by as much,
  // from 0x20 and 0xE0 to 0xE0 and 0x20.
  const D3DCOLOR ringColours[8] = {0xFF000100u, 0xFF2000E0u, 0xFF4000C0u, 0xFF6000A0u,
                                   0xFF800080u, 0xFFA00060u, 0xFFC00040u, 0xFFE00020u};
  for (int r = 0; r < 8; ++r) {
    for (int j = 0; j < 8; ++j) EXPECT_EQ(v[r * 8 + j].colour, ringColours[r]) << r << " " << j;
  }
  // Ring 0 lies 20 degrees below the top, ring 7 at 160 degrees.
  const struct {
    // Ring times 8 plus segment. Rings are 20 degrees apart and segments 45, on a unit sphere
    // centred at y = 1. Index 25 is ring 3, segment 1: at 80 degrees y is 1 + cos 80 = 1.1736, and
    // x and z are both sin 80 times sin 45 = 0.6964.
    int index;
    float x, y, z;
  } points[] = {{0, 0.0f, 1.9396926f, 0.34202015f},
                {2, 0.34202015f, 1.9396926f, 0.0f},
                {4, 0.0f, 1.9396926f, -0.34202015f},
                {8 * 3 + 1, 0.69636428f, 1.1736482f, 0.69636428f},
                {8 * 7 + 6, -0.34202015f, 0.06030738f, 0.0f}};
  for (const auto& p : points) {
    EXPECT_NEAR(v[p.index].x, p.x, 1e-5f) << p.index;
    EXPECT_NEAR(v[p.index].y, p.y, 1e-5f) << p.index;
    EXPECT_NEAR(v[p.index].z, p.z, 1e-5f) << p.index;
  }

  const std::vector<WORD> indices = IndicesOf(sphere);
  // The first band: two triangles per segment, the last one wrapping round.
  const std::vector<WORD> firstSegments = {0, 1, 9, 9, 8, 0, 1, 2, 10, 10, 9, 1};
  // Segment j of the first band joins j and j + 1 on ring 0 to j + 8 and j + 9 on ring 1. For j =
  // 1 that is 1, 2, 10 and 10, 9, 1.
  EXPECT_EQ(std::vector<WORD>(indices.begin(), indices.begin() + 12), firstSegments);
  const std::vector<WORD> wrap = {7, 0, 8, 8, 15, 7};
  // Each segment takes 6 indices, so segment 7 starts at 42. Its next column is 0 again, hence
  // vertices 0 and 8 rather than 8 and 16.
  EXPECT_EQ(std::vector<WORD>(indices.begin() + 42, indices.begin() + 48), wrap);
  const std::vector<WORD> lastBandWrap = {55, 48, 56, 56, 63, 55};
  // A band takes 48 indices, so band 6, between rings 6 and 7, ends at 336. Its last segment wraps
  // to 48 and 56, the first vertices of those rings.
  EXPECT_EQ(std::vector<WORD>(indices.begin() + 6 * 48 + 42, indices.begin() + 7 * 48), lastBandWrap);
  // Triangle k is 0, k + 1, k on ring 0. The first one, 0 1 0, has no area; the other six are
  // enough to cover an eight-cornered ring, but the triangle count includes all seven.
  const std::vector<WORD> fan = {0, 1, 0, 0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 5, 4, 0, 6, 5, 0, 7, 6};
  EXPECT_EQ(std::vector<WORD>(indices.begin() + 336, indices.begin() + 357), fan);
  // Nothing follows the 119 triangles.
  for (std::size_t i = 357; i < indices.size(); ++i) EXPECT_EQ(indices[i], 0u) << i;
}

TEST_F(W3DebugShapeTest, TheBellNarrowsItsRingsMoreSlowly) {
  CW3DebugShape* sphere = Make(W3_SHAPE_SPHERE);
  CW3DebugShape* bell = Make(W3_SHAPE_BELL);
  ASSERT_EQ(sphere->RestoreDeviceData(), XXX_OK);
  ASSERT_EQ(bell->RestoreDeviceData(), XXX_OK);
  EXPECT_EQ(bell->GetVertexCount(), 64);
  EXPECT_EQ(bell->GetTriangleCount(), 119);
  // Bell and sphere share the whole index list, so the two shapes differ in vertex positions
  // alone.
  EXPECT_EQ(IndicesOf(bell), IndicesOf(sphere));
  const std::vector<SW3LineVertex> b = VerticesOf(bell);
  const std::vector<SW3LineVertex> s = VerticesOf(sphere);
  for (int r = 0; r < 8; ++r) {
    // The bell's radius advances by 0.18479957 radians per ring, about 10.6 degrees, where the
    // sphere takes 20. It therefore keeps widening down to the last ring instead of closing again.
    const float radius = std::sin(static_cast<float>(r + 1) * 0.18479957f);
    // Segment 2 lies at 90 degrees of azimuth: x is the radius.
    EXPECT_NEAR(b[r * 8 + 2].x, radius, 1e-5f) << r;
    EXPECT_NEAR(b[r * 8].z, radius, 1e-5f) << r;
    // Height and colour are compared exactly, since both shapes take them from the ring number in
    // the same way; a bell with heights of its own would fail here.
    EXPECT_EQ(b[r * 8 + 2].y, s[r * 8 + 2].y) << r;
    EXPECT_EQ(b[r * 8 + 2].colour, s[r * 8 + 2].colour) << r;
  }
  // The last ring's radius is sin 84.7 degrees, where the sphere's is
  // sin 160 degrees.
  EXPECT_NEAR(b[7 * 8 + 2].x, 0.99573416f, 1e-5f);
  EXPECT_NEAR(s[7 * 8 + 2].x, 0.34202015f, 1e-5f);
}

TEST_F(W3DebugShapeTest, AnUnknownKindFailsToRestoreAndDrawsNothing) {
  // 4 is none of the three kinds the other tests use. Make accepts it, and the refusal comes when
  // the mesh is to be built.
  CW3DebugShape* shape = Make(4);
  XxxD3DNullClearCalls();
  EXPECT_EQ(shape->RestoreDeviceData(), W3_E_INVALIDARG);
  EXPECT_EQ(shape->GetVertexBuffer(), nullptr);
  EXPECT_EQ(shape->GetTriangleCount(), 0);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  ASSERT_EQ(m_pDevice->BeginFrame(0, nullptr, nullptr), XXX_OK);
  // BeginFrame records calls of its own, so the log is emptied after it; an empty log then proves
  // that Draw sent nothing.
  XxxD3DNullClearCalls();
  // Drawing a shape without buffers counts as success, so a caller gets no error from a shape that
  // failed to restore.
  EXPECT_EQ(shape->Draw(&identity, 0xFFFFFFFFu), XXX_OK);
  EXPECT_TRUE(XxxD3DNullCalls().empty());
  ASSERT_EQ(m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr), XXX_OK);
}

TEST_F(W3DebugShapeTest, AResetRebuildsEveryShapeByteForByte) {
  std::vector<CW3DebugShape*> shapes = {Make(W3_SHAPE_SPHERE), Make(W3_SHAPE_BELL), Make(W3_SHAPE_BOX)};
  std::vector<std::vector<BYTE>> vertexBytes, indexBytes;
  std::vector<DWORD> ids;
  for (CW3DebugShape* shape : shapes) {
    ASSERT_EQ(shape->RestoreDeviceData(), XXX_OK);
    vertexBytes.push_back(BytesOf(shape->GetVertexBuffer(), CW3DebugShape::kVertexBytes));
    indexBytes.push_back(BytesOf(shape->GetIndexBuffer(), CW3DebugShape::kIndexBytes));
    // The object id tells a new buffer from the old one, which the contents alone could not, as
    // they are meant to be equal.
    ids.push_back(XxxD3DNullObjectId(shape->GetVertexBuffer()));
  }
  // The default-pool buffers are given up before the reset, or it would be
  // refused.
  ASSERT_EQ(m_pDevice->ResizeWindowed(0, 320, 240), XXX_OK);
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(shapes[i]->GetVertexBuffer(), nullptr);
    EXPECT_NE(XxxD3DNullObjectId(shapes[i]->GetVertexBuffer()), ids[i]);
    // The comparison runs over the full buffer, so the part behind the used vertices has to come
    // out the same after each rebuild too.
    EXPECT_EQ(BytesOf(shapes[i]->GetVertexBuffer(), CW3DebugShape::kVertexBytes), vertexBytes[i]);
    EXPECT_EQ(BytesOf(shapes[i]->GetIndexBuffer(), CW3DebugShape::kIndexBytes), indexBytes[i]);
  }
}

TEST_F(W3DebugShapeTest, DrawUsesTheColourAsTextureFactorAndPutsTheStatesBack) {
  CW3DebugShape* sphere = Make(W3_SHAPE_SPHERE);
  ASSERT_EQ(sphere->RestoreDeviceData(), XXX_OK);
  D3DXMATRIX kept;
  // A world matrix unlike the one DrawAt builds, so that the end of the test can tell a restored
  // transform from one left behind by the draw.
  D3DXMatrixTranslation(&kept, 5, 6, 7);
  m_pDevice->SetTransformCached(D3DTS_WORLD, &kept);
  ASSERT_EQ(m_pDevice->BeginFrame(0, nullptr, nullptr), XXX_OK);
  XxxD3DNullClearCalls();
  const D3DXVECTOR3 position(10, 0, -4), scale(2, 3, 2), rotation(0, 90, 0);
  ASSERT_EQ(sphere->DrawAt(&position, &scale, &rotation, 0x80336699u), XXX_OK);

  const std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].method, "DrawIndexedPrimitive");
  EXPECT_EQ(draws[0].type, D3DPT_TRIANGLELIST);
  EXPECT_EQ(draws[0].numVertices, 64u);
  EXPECT_EQ(draws[0].primitiveCount, 119u);
  EXPECT_EQ(draws[0].startIndex, 0u);
  EXPECT_EQ(draws[0].stride, 16u);
  EXPECT_EQ(draws[0].fvf, 0x42u);
  EXPECT_EQ(draws[0].stream0, XxxD3DNullObjectId(sphere->GetVertexBuffer()));
  EXPECT_EQ(draws[0].indices, XxxD3DNullObjectId(sphere->GetIndexBuffer()));
  // The backend gives 0 where nothing is bound: the draw goes through the fixed pipeline without a
  // texture, coloured by the texture factor.
  EXPECT_EQ(draws[0].textures[0], 0u);
  EXPECT_EQ(draws[0].vertexShader, 0u);

  // What the device drew with...
  EXPECT_EQ(m_pDevice->GetAppliedRenderState(D3DRS_LIGHTING), 0u);
  // The applied values still show the draw's own settings although the cache already holds the
  // former ones below. The restore changes the cache and has not yet been sent to the device.
  EXPECT_EQ(m_pDevice->GetAppliedRenderState(D3DRS_TEXTUREFACTOR), 0x80336699u);
  EXPECT_EQ(m_pDevice->GetAppliedStageState(0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_SELECTARG1));
  EXPECT_EQ(m_pDevice->GetAppliedStageState(0, D3DTSS_COLORARG1), D3DTA_TFACTOR);
  EXPECT_EQ(m_pDevice->GetAppliedStageState(0, D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_SELECTARG1));
  EXPECT_EQ(m_pDevice->GetAppliedStageState(0, D3DTSS_ALPHAARG1), D3DTA_TFACTOR);
  D3DXMATRIX drawn, world;
  m_pDevice->GetD3DDevice()->GetTransform(D3DTS_WORLD, &drawn);
  W3MakeTransform(&world, &rotation, &position, &scale);
  // Compared without tolerance, so DrawAt has to arrive at the very matrix W3MakeTransform gives
  // for the same rotation, position and scale.
  EXPECT_TRUE(drawn == world);
  // ... and what the cache holds afterwards.
  const SW3StateFrame& frame = m_pDevice->GetStateFrame();
  EXPECT_EQ(frame.renderStates[D3DRS_LIGHTING], 1u);
  EXPECT_EQ(frame.renderStates[D3DRS_TEXTUREFACTOR], 0u);
  EXPECT_EQ(frame.stageStates[0][D3DTSS_COLOROP], static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_EQ(frame.stageStates[0][D3DTSS_COLORARG1], D3DTA_TEXTURE);
  EXPECT_EQ(frame.stageStates[0][D3DTSS_ALPHAOP], static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_EQ(frame.stageStates[0][D3DTSS_ALPHAARG1], D3DTA_TEXTURE);
  D3DXMATRIX cached;
  m_pDevice->GetTransformCached(D3DTS_WORLD, &cached);
  EXPECT_TRUE(cached == kept);
  ASSERT_EQ(m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr), XXX_OK);
}

TEST_F(W3DebugShapeTest, TheBillboardQuadKeepsItsBufferAndFacesTheCamera) {
  m_pQuad = new CW3BillboardQuad;
  XxxD3DNullClearCalls();
  ASSERT_EQ(m_pQuad->Attach(m_pDevice), XXX_OK);
  const std::vector<SXxxD3DCall> vb = XxxD3DNullCallsOf("IDirect3DDevice9::CreateVertexBuffer");
  ASSERT_EQ(vb.size(), 1u);
  // 0x142 is position, diffuse colour and one texture coordinate pair: 12 + 4 + 8 = 24 bytes, so
  // 960 bytes hold 40 vertices.
  EXPECT_EQ(vb[0].args,
            (std::vector<DWORD>{960, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0x142, D3DPOOL_DEFAULT}));
  EXPECT_EQ(m_pQuad->GetCursor(), 0);
  EXPECT_TRUE(m_pQuad->GetDepthTest());
  // Each row is x, y, z, u, v. The v coordinate runs against y: the bottom corners have v = 1 and
  // the top ones v = 0.
  const float corners[4][5] = {{-1, -1, 0, 0, 1}, {1, -1, 0, 1, 1}, {1, 1, 0, 1, 0}, {-1, 1, 0, 0, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(m_pQuad->GetCorner(i) == D3DXVECTOR3(corners[i][0], corners[i][1], corners[i][2])) << i;
    EXPECT_EQ(m_pQuad->GetU(i), corners[i][3]);
    EXPECT_EQ(m_pQuad->GetV(i), corners[i][4]);
  }

  D3DXMATRIX yaw, pitch, move, view;
  D3DXMatrixRotationY(&yaw, 0.7f);
  D3DXMatrixRotationX(&pitch, -0.3f);
  D3DXMatrixTranslation(&move, 4, -2, 9);
  view = yaw * pitch * move;
  // FaceCamera takes no argument and works from the cached view, so the view must be set before it
  // is called.
  m_pDevice->SetTransformCached(D3DTS_VIEW, &view);
  m_pQuad->FaceCamera();
  const D3DXMATRIX& o = m_pQuad->GetOrientation();
  // The quad's axes become the camera's: orientation times view has no
  // rotation left.
  const D3DXMATRIX facing = o * view;
  // Only the upper 3 x 3 part is compared, because the product still carries the view's
  // translation in its last row.
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(facing.m[r][c], r == c ? 1.0f : 0.0f, 1e-6f) << r << c;
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(o.m[3][i], 0.0f);
    EXPECT_EQ(o.m[i][3], 0.0f);
  }
  EXPECT_EQ(o.m[3][3], 1.0f);

  const DWORD before = XxxD3DNullObjectId(m_pQuad->GetVertexBuffer());
  ASSERT_EQ(m_pDevice->ResizeWindowed(0, 320, 240), XXX_OK);
  ASSERT_NE(m_pQuad->GetVertexBuffer(), nullptr);
  EXPECT_NE(XxxD3DNullObjectId(m_pQuad->GetVertexBuffer()), before);
  // The new buffer is empty, so the write position has to start from 0 again after a reset.
  EXPECT_EQ(m_pQuad->GetCursor(), 0);
}

}  // namespace
