// The sprite batch: capacity, the index pattern, the vertex ring and its
// locks, the corners, and drawing with and without fog.
#include "engine/device/W3SpriteBatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "engine/W3RotationFogBlend.h"
#include "engine/device/tests/W3DeviceFixture.h"
#include "engine/shaders/W3MaterialStateCache.h"
#include "engine/shaders/W3ShaderLibrary.h"
#include "engine/shaders/W3ShaderManager.h"
#include "engine/shaders/W3ShaderTexts.h"
#include "platform/d3d9/D3DXMath.h"
#include "platform/d3d9/D3DXShader.h"
#include "platform/d3d9/ShaderInterpreter.h"

namespace {

// Exercises a batch that writes sprites as four-vertex quads into a ring-shaped vertex buffer and
// draws them through a prebuilt index buffer. Corners, colours, texture rectangle and fog are set
// first; Lock then grants a run of the ring, AddSprite fills it, and Flush closes the lock and
// draws what was written. The null Direct3D layer records locks, draws and shader constants for
// the tests to read. SetUp begins a frame and clears that record, and TearDown ends the frame
// before the device goes. The W3SpriteShaders tests need no device and work on the shader tokens
// directly.
class W3SpriteBatchTest : public W3DeviceFixture {
 protected:
  void SetUp() override {
    W3DeviceFixture::SetUp();
    OpenAndCreate();
    m_pBatch = m_pDevice->GetSpriteBatch();
    // A failed ASSERT in SetUp makes GoogleTest skip the test body, so the tests can use m_pBatch
    // without checking it.
    ASSERT_NE(m_pBatch, nullptr);
    ASSERT_EQ(m_pDevice->BeginFrame(0, nullptr, nullptr), XXX_OK);
    XxxD3DNullClearCalls();
  }

  // GoogleTest runs TearDown even when SetUp failed, hence the check for a device before the frame
  // is ended.
  void TearDown() override {
    if (m_pDevice != nullptr) {
      EXPECT_EQ(m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr), XXX_OK);
    }
    W3DeviceFixture::TearDown();
  }

  // The flags of the last vertex-buffer lock.
  static DWORD LastLockFlags() {
    const std::vector<SXxxD3DCall> locks = XxxD3DNullCallsOf("IDirect3DVertexBuffer9::Lock");
    // The flags are the fourth argument of Lock, after offset, size and data pointer. Without a
    // recorded lock the answer is all ones, which equals neither flag the tests compare with.
    return locks.empty() ? 0xFFFFFFFFu : locks.back().args[3];
  }

  // Keeps the order of drawing and leaves out draws made by other methods, so the counts in the
  // tests cover indexed draws alone.
  std::vector<SXxxD3DDraw> IndexedDraws() const {
    std::vector<SXxxD3DDraw> draws;
    for (const SXxxD3DDraw& draw : XxxD3DNullDraws()) {
      if (draw.method == "DrawIndexedPrimitive") draws.push_back(draw);
    }
    return draws;
  }

  CW3SpriteBatch* m_pBatch = nullptr;
};

TEST_F(W3SpriteBatchTest, InitMakesTheShaderManagerABatchOfTwoThousandAndTheLibrary) {
  ASSERT_NE(m_pDevice->GetShaderLibrary(), nullptr);
  EXPECT_EQ(m_pDevice->GetShaderLibrary()->GetVariants().size(), 61u);
  EXPECT_TRUE(m_pDevice->GetShaderLibrary()->HasVS20());
  ASSERT_NE(m_pDevice->GetShaderManager(), nullptr);
  // The sprite batch's two, beside those of the material cache's default set.
  CW3MaterialStateCache* materials = m_pDevice->GetMaterialStateCache();
  ASSERT_NE(materials, nullptr);
  // A set, because several handles may share one vertex shader, and the manager's list is expected
  // to hold it once.
  std::set<CW3VertexShader*> defaultSet;
  for (SW3ShaderHandle* handle : materials->GetDefaultEntry()->apShaders) {
    if (handle != nullptr && handle->pShader != nullptr) defaultSet.insert(handle->pShader);
  }
  EXPECT_FALSE(defaultSet.empty());
  EXPECT_EQ(m_pDevice->GetShaderManager()->GetVertexShaders().size(), 2u + defaultSet.size());
  EXPECT_EQ(m_pBatch->GetQuadCapacity(), 2000);
  EXPECT_EQ(m_pBatch->GetVertexCapacity(), 8000);
  ASSERT_NE(m_pBatch->GetDistanceFogShader(), nullptr);
  ASSERT_NE(m_pBatch->GetHeightFogShader(), nullptr);
  EXPECT_EQ(m_pBatch->GetDistanceFogShader()->GetKind(), W3_SHADER_FROMTOKENS);
  EXPECT_EQ(m_pBatch->GetDistanceFogShader()->GetElements(), g_W3SpriteElements);
  EXPECT_EQ(m_pBatch->GetCursor(), 0);
}

TEST_F(W3SpriteBatchTest, ACountAboveTheLimitIsHeldTo16383Quads) {
  CW3SpriteBatch batch;
  // 20000 quads would need 80000 vertices, more than a 16-bit index can reach. 16383 quads take
  // 65532 vertices, so the highest index is 65531.
  ASSERT_EQ(batch.Init(m_pDevice, 20000), XXX_OK);
  EXPECT_EQ(batch.GetQuadCapacity(), 16383);
  EXPECT_EQ(batch.GetVertexCapacity(), 65532);
  const std::vector<SXxxD3DCall> buffers = XxxD3DNullCallsOf("IDirect3DDevice9::CreateIndexBuffer");
  ASSERT_FALSE(buffers.empty());
  // Twelve bytes per quad: six indices of two bytes.
  EXPECT_EQ(buffers.back().args[0], 16383u * 12u);

  // The last quad's indices still fit in 16 bits.
  void* data = nullptr;
  ASSERT_EQ(batch.GetIndexBuffer()->Lock(0, 16383u * 12u, &data, D3DLOCK_READONLY), D3D_OK);
  const WORD* indices = static_cast<const WORD*>(data);
  // Quad 16382 starts at vertex 4 * 16382 = 65528. Its slot 1 holds first + 1 and its slot 5 holds
  // first + 2.
  EXPECT_EQ(indices[16382 * 6 + 1], 65529);
  EXPECT_EQ(indices[16382 * 6 + 5], 65530);
  batch.GetIndexBuffer()->Unlock();
}

TEST_F(W3SpriteBatchTest, EveryQuadIsTwoTrianglesOverItsFourCorners) {
  void* data = nullptr;
  ASSERT_EQ(m_pBatch->GetIndexBuffer()->Lock(0, 2000 * 12, &data, D3DLOCK_READONLY), D3D_OK);
  const WORD* indices = static_cast<const WORD*>(data);
  for (int quad : {0, 1, 1234, 1999}) {
    const WORD first = static_cast<WORD>(4 * quad);
    // Corners 0 and 3 are opposite, so the triangles 0, 1, 3 and 0, 3, 2 share that diagonal and
    // wind the same way. Quad 1234, for example, starts at vertex 4936.
    const WORD expected[6] = {first, WORD(first + 1), WORD(first + 3), first, WORD(first + 3), WORD(first + 2)};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(indices[6 * quad + i], expected[i]) << "quad " << quad << " index " << i;
  }
  m_pBatch->GetIndexBuffer()->Unlock();
}

TEST_F(W3SpriteBatchTest, ALockNearTheEndTakesTheRestAndThenTheRingWraps) {
  INT granted = -1;
  // 8000 - 7992 leaves 8 vertices, room for two quads, so a request for ten is cut to two. Callers
  // must go by the granted count and lock again for the rest.
  m_pBatch->SetCursor(7992);
  ASSERT_FALSE(XxxFailed(m_pBatch->Lock(10, &granted, false)));
  EXPECT_EQ(granted, 2);
  EXPECT_EQ(m_pBatch->GetLockFirstVertex(), 7992);
  EXPECT_EQ(LastLockFlags(), D3DLOCK_NOOVERWRITE);
  // The cursor moves by the granted room at Lock, not by the sprites written: nothing was added
  // here, yet it stands at the end.
  EXPECT_EQ(m_pBatch->GetCursor(), 8000);
  ASSERT_EQ(m_pBatch->Flush(), XXX_OK);

  // Only one quad's room is left now, and the request is not cut to one: it starts over at vertex
  // 0. The discard flag asks the driver for fresh memory, so draws still using the old contents
  // are not disturbed.
  m_pBatch->SetCursor(7996);
  ASSERT_FALSE(XxxFailed(m_pBatch->Lock(10, &granted, false)));
  EXPECT_EQ(granted, 10);
  EXPECT_EQ(m_pBatch->GetLockFirstVertex(), 0);
  EXPECT_EQ(LastLockFlags(), D3DLOCK_DISCARD);
  EXPECT_EQ(m_pBatch->GetCursor(), 40);
  ASSERT_EQ(m_pBatch->Flush(), XXX_OK);

  // The next lock appends; a reset request starts over with a discard.
  ASSERT_FALSE(XxxFailed(m_pBatch->Lock(1, &granted, false)));
  EXPECT_EQ(m_pBatch->GetLockFirstVertex(), 40);
  EXPECT_EQ(LastLockFlags(), D3DLOCK_NOOVERWRITE);
  ASSERT_EQ(m_pBatch->Flush(), XXX_OK);
  m_pBatch->ResetRing();
  ASSERT_FALSE(XxxFailed(m_pBatch->Lock(1, &granted, false)));
  EXPECT_EQ(m_pBatch->GetLockFirstVertex(), 0);
  EXPECT_EQ(LastLockFlags(), D3DLOCK_DISCARD);
  ASSERT_EQ(m_pBatch->Flush(), XXX_OK);
}

TEST_F(W3SpriteBatchTest, AFailedLockGrantsNothingAndLeavesTheRingWhereItWas) {
  m_pBatch->SetCursor(120);
  // The fault is used up by one lock; the same request further down succeeds.
  XxxD3DNullFailCall("IDirect3DVertexBuffer9::Lock", 1, D3DERR_INVALIDCALL);
  // Starts at -1 so that the 0 checked below must have been written by the failing Lock.
  INT granted = -1;
  EXPECT_EQ(m_pBatch->Lock(10, &granted, false), W3_E_D3DCALL);
  EXPECT_EQ(granted, 0);
  EXPECT_EQ(m_pBatch->GetCursor(), 120);
  EXPECT_EQ(m_pBatch->GetOpenLocks(), 0);
  // No lock is open, so there is nowhere to write and the sprite is refused. Flush in the same
  // state is not an error and simply draws nothing.
  EXPECT_EQ(m_pBatch->AddSprite(D3DVECTOR{0, 0, 0}), W3_E_INVALIDARG);
  EXPECT_EQ(m_pBatch->Flush(), XXX_OK);
  EXPECT_TRUE(IndexedDraws().empty());

  // The same lock goes through afterwards, from the same place.
  ASSERT_FALSE(XxxFailed(m_pBatch->Lock(10, &granted, false)));
  EXPECT_EQ(granted, 10);
  EXPECT_EQ(m_pBatch->GetLockFirstVertex(), 120);
  ASSERT_EQ(m_pBatch->Flush(), XXX_OK);
}

TEST_F(W3SpriteBatchTest, ARequestAboveTheCapacityIsCutToIt) {
  INT granted = -1;
  ASSERT_FALSE(XxxFailed(m_pBatch->Lock(2000, &granted, false)));
  EXPECT_EQ(granted, 2000);
  ASSERT_EQ(m_pBatch->Flush(), XXX_OK);
  // The lock before took the whole ring, so this one begins again at vertex 0; its 2001 quads are
  // cut to the capacity.
  ASSERT_FALSE(XxxFailed(m_pBatch->Lock(2001, &granted, false)));
  EXPECT_EQ(granted, 2000);
  EXPECT_EQ(m_pBatch->GetLockFirstVertex(), 0);
  // Writing past the granted count is refused.
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(m_pBatch->AddSprite(D3DVECTOR{0, 0, 0}), XXX_OK);
  EXPECT_EQ(m_pBatch->AddSprite(D3DVECTOR{0, 0, 0}), W3_E_INVALIDARG);
  ASSERT_EQ(m_pBatch->Flush(), XXX_OK);
  const std::vector<SXxxD3DDraw> draws = IndexedDraws();
  ASSERT_EQ(draws.size(), 1u);
  // 2000 quads give 4 * 2000 vertices and 2 * 2000 triangles. The refused sprite adds nothing, and
  // the first, empty flush made no draw.
  EXPECT_EQ(draws[0].numVertices, 8000u);
  EXPECT_EQ(draws[0].primitiveCount, 4000u);
}

TEST_F(W3SpriteBatchTest, AFlushWithNothingWrittenDrawsNothing) {
  INT granted = 0;
  ASSERT_FALSE(XxxFailed(m_pBatch->Lock(5, &granted, false)));
  // An empty flush still closes the lock, as the open-lock count below shows.
  EXPECT_EQ(m_pBatch->Flush(), XXX_OK);
  EXPECT_TRUE(IndexedDraws().empty());
  EXPECT_EQ(m_pBatch->GetOpenLocks(), 0);
}

TEST_F(W3SpriteBatchTest, ASpriteFacingTheCameraHasItsCornersInViewSpace) {
  // A view turned 90 degrees about y and moved: the corners, taken into view
  // space, lie in the view plane around the centre.
  D3DXMATRIX view;
  D3DXMatrixRotationYawPitchRoll(&view, 1.5707964f, 0.0f, 0.0f);
  view._41 = 5.0f;
  view._42 = -3.0f;
  view._43 = 7.0f;
  m_pDevice->SetTransformCached(D3DTS_VIEW, &view);
  // The orientation comes from the cached view matrix, so the view has to be set before this call.
  m_pBatch->BeginFacingCamera();
  m_pBatch->SetHalfSize(2.0f, 1.0f);
  // The corner order used throughout: odd corners lie at +x, and corners 2 and 3 at +y.
  const float expected[4][2] = {{-2, -1}, {2, -1}, {-2, 1}, {2, 1}};
  for (int k = 0; k < 4; ++k) {
    D3DXVECTOR3 inView;
    const D3DXVECTOR3 corner(m_pBatch->GetCorner(k));
    // Transforms as a direction, which ignores the view's translation; corners are offsets from
    // the sprite's centre, not positions.
    D3DXVec3TransformNormal(&inView, &corner, &view);
    EXPECT_NEAR(inView.x, expected[k][0], 1e-5f) << "corner " << k;
    EXPECT_NEAR(inView.y, expected[k][1], 1e-5f) << "corner " << k;
    EXPECT_NEAR(inView.z, 0.0f, 1e-5f) << "corner " << k;
  }

  // The vertices carry the corners, colours and texture rectangle.
  m_pBatch->SetCornerColors(1, 2, 3, 4);
  m_pBatch->SetTexRect(0.25f, 0.5f, 0.75f, 1.0f);
  // The world matrix is deliberately not identity here, so that the reset by the next Lock can be
  // seen.
  m_pDevice->SetTransformCached(D3DTS_WORLD, &view);
  INT granted = 0;
  // Passing true makes Lock set the world matrix to identity. The vertices are already centre plus
  // corner in world space, and another world transform would move them twice.
  ASSERT_FALSE(XxxFailed(m_pBatch->Lock(1, &granted, true)));
  D3DMATRIX world;
  ASSERT_EQ(m_pDevice->GetTransformCached(D3DTS_WORLD, &world), XXX_OK);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  EXPECT_EQ(std::memcmp(&world, &identity, sizeof world), 0);
  ASSERT_EQ(m_pBatch->AddSprite(D3DVECTOR{10, 20, 30}), XXX_OK);
  ASSERT_EQ(m_pBatch->Flush(), XXX_OK);
  void* data = nullptr;
  ASSERT_EQ(m_pBatch->GetVertexBuffer()->Lock(0, 4 * sizeof(SW3SpriteVertex), &data, D3DLOCK_READONLY), D3D_OK);
  const SW3SpriteVertex* vertices = static_cast<const SW3SpriteVertex*>(data);
  // u changes between even and odd corners, v between the first pair and the second, matching the
  // corner order above.
  const float u[4] = {0.25f, 0.75f, 0.25f, 0.75f}, v[4] = {0.5f, 0.5f, 1.0f, 1.0f};
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(vertices[k].x, 10 + m_pBatch->GetCorner(k).x);
    EXPECT_FLOAT_EQ(vertices[k].y, 20 + m_pBatch->GetCorner(k).y);
    EXPECT_FLOAT_EQ(vertices[k].z, 30 + m_pBatch->GetCorner(k).z);
    EXPECT_EQ(vertices[k].colour, static_cast<D3DCOLOR>(k + 1));
    EXPECT_FLOAT_EQ(vertices[k].u, u[k]);
    EXPECT_FLOAT_EQ(vertices[k].v, v[k]);
  }
  m_pBatch->GetVertexBuffer()->Unlock();
  const std::vector<SXxxD3DDraw> draws = IndexedDraws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].fvf, W3_SPRITE_FVF);
  // Without fog no vertex shader is bound, and the vertex layout is given by the FVF code.
  EXPECT_EQ(draws[0].vertexShader, 0u);
  // Three position floats, a four-byte colour and two texture floats: 12 + 4 + 8 = 24.
  EXPECT_EQ(draws[0].stride, 24u);
  EXPECT_EQ(draws[0].numVertices, 4u);
  EXPECT_EQ(draws[0].primitiveCount, 2u);
}

TEST_F(W3SpriteBatchTest, RollExtraMatrixAndHeldAxesTurnTheCorners) {
  // Identity view: the corners are in world space as they stand.
  m_pBatch->BeginFacingCamera();
  // Takes full sizes and an angle in degrees, unlike SetHalfSize. The half sizes are 2 and 1, and
  // a turn of 90 degrees sends (x, y) to (-y, x): corner 3 goes from (2, 1) to (-1, 2), corner 1
  // from (2, -1) to (1, 2).
  m_pBatch->SetSizeAndRotation(4.0f, 2.0f, 90.0f, 0.0f, 0.0f);
  EXPECT_NEAR(m_pBatch->GetCorner(3).x, -1.0f, 1e-6f);
  EXPECT_NEAR(m_pBatch->GetCorner(3).y, 2.0f, 1e-6f);
  EXPECT_NEAR(m_pBatch->GetCorner(1).x, 1.0f, 1e-6f);
  EXPECT_NEAR(m_pBatch->GetCorner(1).y, 2.0f, 1e-6f);

  m_pBatch->BeginFacingCamera();
  D3DXMATRIX stretch;
  D3DXMatrixIdentity(&stretch);
  stretch._11 = 2.0f;
  stretch._22 = 3.0f;
  // Set between the Begin call and the size, so that the corners computed by SetHalfSize take it
  // in: (1, 1) becomes (2, 3).
  m_pBatch->SetExtraMatrix(&stretch, true);
  m_pBatch->SetHalfSize(1.0f, 1.0f);
  EXPECT_FLOAT_EQ(m_pBatch->GetCorner(3).x, 2.0f);
  EXPECT_FLOAT_EQ(m_pBatch->GetCorner(3).y, 3.0f);
  EXPECT_FLOAT_EQ(m_pBatch->GetCorner(0).x, -2.0f);
  EXPECT_FLOAT_EQ(m_pBatch->GetCorner(0).y, -3.0f);

  // A view pitched down: facing the camera tilts the sprite; holding the y
  // axis keeps it upright in the world.
  D3DXMATRIX view;
  // The pitch is 30 degrees, so a half height of 1 leans about sin 30 = 0.5 out of the plane, well
  // over the 0.1 tested. The sign is not checked.
  D3DXMatrixRotationYawPitchRoll(&view, 0.0f, 0.5235988f, 0.0f);
  m_pDevice->SetTransformCached(D3DTS_VIEW, &view);
  m_pBatch->BeginFacingCamera();
  m_pBatch->SetHalfSize(2.0f, 1.0f);
  EXPECT_GT(std::fabs(m_pBatch->GetCorner(3).z), 0.1f);
  // Works the corners out again from the half sizes already set, without another SetHalfSize. The
  // stretch matrix from before no longer applies, so corner 3 is back at (2, 1, 0).
  m_pBatch->BeginOriented(false, true, false);
  EXPECT_NEAR(m_pBatch->GetCorner(3).x, 2.0f, 1e-6f);
  EXPECT_NEAR(m_pBatch->GetCorner(3).y, 1.0f, 1e-6f);
  EXPECT_NEAR(m_pBatch->GetCorner(3).z, 0.0f, 1e-6f);
}

TEST_F(W3SpriteBatchTest, BufferFailuresAreReturnedByInit) {
  // One step of Init fails per pass. The index buffer's Lock comes last, when both buffers exist,
  // so that pass shows that they are released again.
  for (const char* method : {"IDirect3DDevice9::CreateVertexBuffer", "IDirect3DDevice9::CreateIndexBuffer",
                             "IDirect3DIndexBuffer9::Lock"}) {
    SCOPED_TRACE(method);
    XxxD3DNullFailCall(method, 1, D3DERR_OUTOFVIDEOMEMORY);
    CW3SpriteBatch batch;
    EXPECT_EQ(batch.Init(m_pDevice, 10), W3_E_D3DCALL);
    // No buffer is left half made.
    EXPECT_EQ(batch.GetVertexBuffer(), nullptr);
    EXPECT_EQ(batch.GetIndexBuffer(), nullptr);
    INT granted = -1;
    // Without buffers Lock has an error code of its own, and it still sets the granted count to 0.
    EXPECT_EQ(batch.Lock(1, &granted, false), W3_E_NODEVICEOBJECT);
    EXPECT_EQ(granted, 0);
    // A restore after the failure makes the buffers.
    EXPECT_EQ(batch.RestoreDeviceData(), XXX_OK);
    ASSERT_NE(batch.GetVertexBuffer(), nullptr);
    ASSERT_NE(batch.GetIndexBuffer(), nullptr);
  }
  XxxD3DNullFailCall("IDirect3DDevice9::CreateVertexShader", 1, D3DERR_OUTOFVIDEOMEMORY);
  CW3SpriteBatch batch;
  EXPECT_EQ(batch.Init(m_pDevice, 10), W3_E_D3DCALL);
  EXPECT_EQ(batch.GetDistanceFogShader(), nullptr);
}

TEST_F(W3SpriteBatchTest, ADeviceWhoseBatchCannotBeMadeAnswersTheFailure) {
  // A second device, made while the sprite batch's index buffer fails; the
  // fixture's device keeps running.
  CW3Device* device = nullptr;
  XxxD3DNullFailCall("IDirect3DDevice9::CreateIndexBuffer", 1, D3DERR_OUTOFVIDEOMEMORY);
  // The call fails yet still hands out a device, which the caller then has to shut down and
  // delete, as done below.
  EXPECT_EQ(m_Display.CreateDevice(&m_Settings, &device), W3_E_D3DCALL);
  ASSERT_NE(device, nullptr);
  EXPECT_NE(device->GetShaderManager(), nullptr);
  EXPECT_NE(device->GetSpriteBatch(), nullptr);
  // The shader manager and the batch object exist, but the library was not made: setup stops at
  // the failed batch.
  EXPECT_EQ(device->GetShaderLibrary(), nullptr);
  device->Shutdown();
  delete device;
}

TEST_F(W3SpriteBatchTest, FogWithStartEqualToEndIsConstant) {
  // Start and end are both 5, so a slope of 1 / (end - start) would divide by zero. The constant
  // 0.25 is used in its place.
  const SW3FogParams fog{5.0f, 5.0f, 1, 0.25f, false};
  m_pBatch->SetFog(&fog);
  INT granted = 0;
  ASSERT_FALSE(XxxFailed(m_pBatch->Lock(1, &granted, true)));
  ASSERT_EQ(m_pBatch->AddSprite(D3DVECTOR{0, 0, 0}), XXX_OK);
  ASSERT_EQ(m_pBatch->Flush(), XXX_OK);
  float c4[4] = {-1, -1, -1, -1};
  ASSERT_EQ(m_pDevice->GetD3DDevice()->GetVertexShaderConstantF(4, c4, 1), D3D_OK);
  // The distance shader computes c4.x - z * c4.y. With (0.25, 0) the depth drops out and the fog
  // is 0.25 everywhere.
  EXPECT_FLOAT_EQ(c4[0], 0.25f);
  EXPECT_FLOAT_EQ(c4[1], 0.0f);
  const std::vector<SXxxD3DDraw> draws = IndexedDraws();
  ASSERT_EQ(draws.size(), 1u);
  CW3VertexShader* shader = m_pBatch->GetDistanceFogShader();
  EXPECT_EQ(draws[0].vertexShader, XxxD3DNullObjectId(shader->GetShader()));
  EXPECT_EQ(draws[0].declaration, XxxD3DNullObjectId(shader->GetDeclaration()));
  // The fog state is off again after the draw.
  DWORD fogState = 1;
  m_pDevice->GetRenderStateCached(D3DRS_FOGENABLE, &fogState);
  EXPECT_EQ(fogState, 0u);

  m_pBatch->SetFog(nullptr);
  EXPECT_EQ(m_pBatch->GetFog().iEnabled, 0);
}

TEST_F(W3SpriteBatchTest, HeightFogUsesTheHeightShader) {
  // The last field selects the height shader in place of the distance one.
  const SW3FogParams fog{0.0f, 10.0f, 1, 0.0f, true};
  m_pBatch->SetFog(&fog);
  INT granted = 0;
  ASSERT_FALSE(XxxFailed(m_pBatch->Lock(1, &granted, true)));
  ASSERT_EQ(m_pBatch->AddSprite(D3DVECTOR{0, 0, 0}), XXX_OK);
  ASSERT_EQ(m_pBatch->Flush(), XXX_OK);
  const std::vector<SXxxD3DDraw> draws = IndexedDraws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].vertexShader, XxxD3DNullObjectId(m_pBatch->GetHeightFogShader()->GetShader()));
  float c4[4] = {};
  ASSERT_EQ(m_pDevice->GetD3DDevice()->GetVertexShaderConstantF(4, c4, 1), D3D_OK);
  // Identity transforms: the height runs from 0 to 10.
  EXPECT_FLOAT_EQ(c4[0], 1.0f);
  // The scale is 1 / (10 - 0).
  EXPECT_FLOAT_EQ(c4[1], 0.1f);
}

TEST(W3SpriteShaders, TheBuiltTokensAreAFreshAssemblyOfTheirTexts) {
  const std::pair<const char*, const DWORD*> shaders[] = {
      {g_W3SpriteDistanceFogSource, g_W3SpriteDistanceFogTokens},
      {g_W3SpriteHeightFogSource, g_W3SpriteHeightFogTokens}};
  for (const auto& [source, tokens] : shaders) {
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* messages = nullptr;
    ASSERT_EQ(D3DXAssembleShader(source, static_cast<UINT>(std::strlen(source)), nullptr, nullptr, 0, &code, &messages),
              S_OK);
    // No message buffer means the text assembled without errors or warnings.
    EXPECT_EQ(messages, nullptr);
    const UINT count = W3ShaderTokenCount(tokens);
    // Sizes are compared first, so that memcmp never runs past the shorter of the two. An edit to
    // a shader's text without new tokens makes this test fail.
    ASSERT_EQ(code->GetBufferSize(), count * sizeof(DWORD));
    EXPECT_EQ(std::memcmp(code->GetBufferPointer(), tokens, count * sizeof(DWORD)), 0);
    code->Release();
  }
}

TEST(W3SpriteShaders, TheShadersComputeTheirFog) {
  SShaderConstants constants;
  // Identity in registers 0 to 3 lets the position through unchanged, so the fog can be worked out
  // by hand from the input.
  for (int i = 0; i < 4; ++i) constants.f[i][i] = 1.0f;
  constants.f[4][0] = 3.0f;
  constants.f[4][1] = 0.5f;
  // The position has y = 2 and z = 4, different on purpose: the result tells which axis a shader
  // used.
  const std::vector<SShaderVertexInput> inputs = {{D3DDECLUSAGE_POSITION, 0, {1, 2, 4, 1}},
                                                  {D3DDECLUSAGE_COLOR, 0, {0.5f, 0.25f, 1, 1}},
                                                  {D3DDECLUSAGE_TEXCOORD, 0, {0.125f, 0.75f, 0, 1}}};
  SShaderVertexOutput out;
  ASSERT_EQ(ShaderRunVertex(g_W3SpriteDistanceFogTokens, W3ShaderTokenCount(g_W3SpriteDistanceFogTokens), inputs,
                            constants, out),
            D3D_OK);
  EXPECT_FLOAT_EQ(out.oPos[0], 1);
  EXPECT_FLOAT_EQ(out.oPos[2], 4);
  // Distance fog falls with depth: 3 - 4 * 0.5 = 1.
  EXPECT_FLOAT_EQ(out.oFog, 3.0f - 4.0f * 0.5f);
  EXPECT_FLOAT_EQ(out.oD[0][1], 0.25f);
  EXPECT_FLOAT_EQ(out.oT[0][1], 0.75f);
  ASSERT_EQ(ShaderRunVertex(g_W3SpriteHeightFogTokens, W3ShaderTokenCount(g_W3SpriteHeightFogTokens), inputs,
                            constants, out),
            D3D_OK);
  // Height fog takes y and adds: 2 * 0.5 + 3 = 4, from the same inputs and constants.
  EXPECT_FLOAT_EQ(out.oFog, 2.0f * 0.5f + 3.0f);
}

}  // namespace
