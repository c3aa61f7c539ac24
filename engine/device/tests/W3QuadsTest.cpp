// Screen-space quads drawn at once and through the quad batch, read from
// the recording backend's draws, locks and the state cache.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/device/W3BufferPool.h"
#include "engine/device/W3QuadBatch.h"
#include "engine/device/tests/W3DeviceFixture.h"
#include "engine/texture/W3Texture.h"

namespace {

// Checks screen-space quads by what reaches the recording backend. A quad drawn at once goes out
// as a triangle fan through DrawPrimitiveUP, while batched quads are written into a vertex buffer
// and drawn in runs that share a texture. Every test starts inside an open frame with two textures
// and a cleared log, so the log holds only what the test itself caused. State is read from two
// places: the applied values are what the last draw saw, and the state frame holds what is
// recorded for the next commit, which is where the restores show.
class W3QuadsTest : public W3DeviceFixture {
 protected:
  // The log is cleared last, so that creating the textures and beginning the frame do not show up
  // in the tests' counts.
  void SetUp() override {
    W3DeviceFixture::SetUp();
    OpenAndCreate();
    ASSERT_EQ(m_pDevice->CreateTexture(&m_pTexture, 64, 64, D3DFMT_A8R8G8B8, 1), XXX_OK);
    ASSERT_EQ(m_pDevice->CreateTexture(&m_pOther, 16, 16, D3DFMT_A8R8G8B8, 1), XXX_OK);
    ASSERT_EQ(m_pDevice->BeginFrame(0, nullptr, nullptr), XXX_OK);
    XxxD3DNullClearCalls();
  }
  // The device can be null here: one test deletes it and builds another, and a failed assertion in
  // between ends that test early.
  void TearDown() override {
    if (m_pDevice != nullptr) m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
    W3DeviceFixture::TearDown();
  }

  // Recorded draws name their textures by object id, with 0 for an unbound stage, so pointers have
  // to be turned into ids before comparing.
  static DWORD IdOf(CW3Texture* texture) { return XxxD3DNullObjectId(texture->PeekD3DTexture()); }

  // The four vertices of the only draw since the log was cleared.
  static std::vector<SW3TextVertex> FanVertices() {
    const std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
    EXPECT_EQ(draws.size(), 1u);
    // The early return avoids indexing an empty list. Callers assert a size of 4 before they touch
    // a vertex, so this ends their test too.
    if (draws.size() != 1) return {};
    EXPECT_EQ(draws[0].method, "DrawPrimitiveUP");
    EXPECT_EQ(draws[0].type, D3DPT_TRIANGLEFAN);
    EXPECT_EQ(draws[0].primitiveCount, 2u);
    EXPECT_EQ(draws[0].stride, 32u);
    EXPECT_EQ(draws[0].fvf, W3_TEXT_FVF);
    std::vector<SW3TextVertex> vertices(4);
    EXPECT_EQ(draws[0].vertices.size(), 4u * sizeof(SW3TextVertex));
    // Four vertices of 32 bytes are 128. The limit keeps the copy inside both buffers even when
    // the size check above has failed, as that check does not stop the function.
    std::memcpy(vertices.data(), draws[0].vertices.data(), std::min<std::size_t>(draws[0].vertices.size(), 128));
    return vertices;
  }

  CW3Texture* m_pTexture = nullptr;
  CW3Texture* m_pOther = nullptr;
  // A 20 x 20 square. Right and bottom are exclusive, as usual for a RECT.
  const RECT m_Dest{10, 20, 30, 40};
};

TEST_F(W3QuadsTest, ColourZeroIsSkippedButAlphaZeroIsDrawn) {
  // The counter is compared with its value at the start, not with 0.
  SW3Counter* counter = m_pDevice->GetDrawImageCounter();
  const INT before = counter->nFrameCount;
  // Here the whole colour value decides, not its alpha: 0 returns XXX_OK without a single backend
  // call, not even a state change, and is not counted. 0x00FFFFFF has alpha 0 too but is drawn.
  EXPECT_EQ(m_pDevice->DrawQuad2D(m_pTexture, &m_Dest, nullptr, nullptr, 0, 0, 0, 0), XXX_OK);
  EXPECT_EQ(m_pDevice->DrawQuad2DRotated(m_pTexture, POINT{5, 5}, 0.0f, 4.0f, nullptr, nullptr, 0, 0, 0, 0), XXX_OK);
  EXPECT_EQ(m_pDevice->DrawQuad2DTwoTextures(m_pTexture, &m_Dest, nullptr, nullptr, 0, 0, 0, 0, m_pOther, 0), XXX_OK);
  EXPECT_TRUE(XxxD3DNullCalls().empty());
  EXPECT_EQ(counter->nFrameCount, before);

  EXPECT_EQ(m_pDevice->DrawQuad2D(m_pTexture, &m_Dest, nullptr, nullptr, 0x00FFFFFFu, 0, 0, 0), XXX_OK);
  const std::vector<SW3TextVertex> vertices = FanVertices();
  ASSERT_EQ(vertices.size(), 4u);
  EXPECT_EQ(vertices[0].diffuse, 0x00FFFFFFu);
  EXPECT_EQ(XxxD3DNullDraws()[0].textures[0], IdOf(m_pTexture));
  EXPECT_EQ(counter->nFrameCount, before + 1);
  // Every kind of quad counts.
  EXPECT_EQ(m_pDevice->DrawQuad2DRotated(m_pTexture, POINT{5, 5}, 0.0f, 4.0f, nullptr, nullptr, 1, 0, 0, 0), XXX_OK);
  // Colour 1 is the smallest value that is not skipped.
  EXPECT_EQ(m_pDevice->DrawQuad2DTwoTextures(m_pTexture, &m_Dest, nullptr, nullptr, 1, 0, 0, 0, m_pOther, 0), XXX_OK);
  EXPECT_EQ(counter->nFrameCount, before + 3);
}

TEST_F(W3QuadsTest, CornersLieHalfAPixelUpAndLeft) {
  // The second colour is the specular one and must reach all four vertices unchanged.
  ASSERT_EQ(m_pDevice->DrawQuad2D(nullptr, &m_Dest, nullptr, nullptr, 0xFF00FF00u, 0x00000010u, 0, 0), XXX_OK);
  const std::vector<SW3TextVertex> v = FanVertices();
  ASSERT_EQ(v.size(), 4u);
  // Clockwise from the top left. Direct3D 9 puts pixel centres on whole coordinates, so the half
  // pixel shift lines texels up with pixels: left 10 becomes 9.5 and right 30 becomes 29.5.
  const float expected[4][4] = {{9.5f, 19.5f, 0, 0}, {29.5f, 19.5f, 1, 0}, {29.5f, 39.5f, 1, 1}, {9.5f, 39.5f, 0, 1}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(v[i].x, expected[i][0]);
    EXPECT_EQ(v[i].y, expected[i][1]);
    EXPECT_EQ(v[i].u, expected[i][2]);
    EXPECT_EQ(v[i].v, expected[i][3]);
    EXPECT_EQ(v[i].z, 0.0f);
    EXPECT_EQ(v[i].rhw, 1.0f);
    EXPECT_EQ(v[i].specular, 0x10u);
  }
  EXPECT_EQ(XxxD3DNullDraws()[0].textures[0], 0u);  // no texture: stage 0 unbound
}

TEST_F(W3QuadsTest, TextureCoordinatesFollowTheSourceAndTheSubTexture) {
  CW3Texture* sub = nullptr;
  // The right half of the 64 x 64 texture, which spans u 0.5 to 1 and the full height of the root.
  ASSERT_EQ(m_pTexture->GetSubTexture(RECT{32, 0, 64, 64}, &sub), XXX_OK);
  const RECT source{0, 0, 32, 32};
  const SW3TexRect half{0.0f, 0.0f, 0.5f, 0.5f};
  // Source rectangles are in texels relative to the sub-texture: 0 to 32 on the right half are
  // texels 32 to 64 of the root, so u runs from 0.5 to 1. Coordinates are fractions of the
  // sub-texture: 0 to 0.5 of its half width gives u 0.5 to 0.75. With neither given, the whole
  // texture or sub-texture is shown.
  struct SCase {
    const char* name;
    CW3Texture* texture;
    const RECT* source;
    const SW3TexRect* texRect;
    SW3TexRect expected;
  } cases[] = {
      {"source", m_pTexture, &source, nullptr, {0.0f, 0.0f, 0.5f, 0.5f}},
      {"source on sub", sub, &source, nullptr, {0.5f, 0.0f, 1.0f, 0.5f}},
      {"coordinates", m_pTexture, nullptr, &half, {0.0f, 0.0f, 0.5f, 0.5f}},
      {"coordinates on sub", sub, nullptr, &half, {0.5f, 0.0f, 0.75f, 0.5f}},
      {"neither", m_pTexture, nullptr, nullptr, {0.0f, 0.0f, 1.0f, 1.0f}},
      {"neither on sub", sub, nullptr, nullptr, {0.5f, 0.0f, 1.0f, 1.0f}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    XxxD3DNullClearCalls();
    ASSERT_EQ(m_pDevice->DrawQuad2D(c.texture, &m_Dest, c.source, c.texRect, 0xFFFFFFFFu, 0, 0, 0), XXX_OK);
    const std::vector<SW3TextVertex> v = FanVertices();
    ASSERT_EQ(v.size(), 4u);
    // Vertices 0 and 2 are opposite corners, so these four values fix the whole rectangle.
    EXPECT_FLOAT_EQ(v[0].u, c.expected.uL);
    EXPECT_FLOAT_EQ(v[0].v, c.expected.vT);
    EXPECT_FLOAT_EQ(v[2].u, c.expected.uR);
    EXPECT_FLOAT_EQ(v[2].v, c.expected.vB);
    EXPECT_EQ(XxxD3DNullDraws()[0].textures[0], IdOf(m_pTexture));  // the root is bound
  }
  sub->Release();
}

TEST_F(W3QuadsTest, FlagsAndMaskHoldDuringTheDrawAndAreUndoneAfter) {
  // Flag 1 makes min and mag filters linear. Flag 2 turns on mip filtering of the same kind as the
  // min filter, so 3 gives linear throughout. Flag 4 turns on the depth test, and 8 adds to the
  // target by using ONE as the destination blend. Mask 1 replaces the test for alpha of at least 8
  // by one for alpha equal to 0.
  struct SCase {
    DWORD flags;
    BYTE mask;
    DWORD minFilter, magFilter, mipFilter, zEnable, srcBlend, destBlend, alphaTest, alphaRef, alphaFunc;
  } cases[] = {
      {0, 0, D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_NONE, FALSE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, TRUE, 8,
       D3DCMP_GREATEREQUAL},
      {1, 0, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_NONE, FALSE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, TRUE, 8,
       D3DCMP_GREATEREQUAL},
      {2, 0, D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_POINT, FALSE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, TRUE, 8,
       D3DCMP_GREATEREQUAL},
      {3, 0, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_LINEAR, FALSE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, TRUE, 8,
       D3DCMP_GREATEREQUAL},
      {4, 0, D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_NONE, TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, TRUE, 8,
       D3DCMP_GREATEREQUAL},
      {8, 0, D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_NONE, FALSE, D3DBLEND_SRCALPHA, D3DBLEND_ONE, TRUE, 8,
       D3DCMP_GREATEREQUAL},
      {0, 1, D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_NONE, FALSE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, TRUE, 0,
       D3DCMP_EQUAL},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " mask " << int(c.mask));
    // The cases run one after another on the same device, so a state that leaks from one shows in
    // the next: after flag 4, the case with flag 8 expects the depth test off again.
    ASSERT_EQ(m_pDevice->DrawQuad2D(m_pTexture, &m_Dest, nullptr, nullptr, 0xFFFFFFFFu, 0, c.mask, c.flags), XXX_OK);
    // What was applied is what the draw saw.
    EXPECT_EQ(m_pDevice->GetAppliedSamplerState(0, D3DSAMP_MINFILTER), c.minFilter);
    EXPECT_EQ(m_pDevice->GetAppliedSamplerState(0, D3DSAMP_MAGFILTER), c.magFilter);
    EXPECT_EQ(m_pDevice->GetAppliedSamplerState(0, D3DSAMP_MIPFILTER), c.mipFilter);
    EXPECT_EQ(m_pDevice->GetAppliedRenderState(D3DRS_ZENABLE), c.zEnable);
    EXPECT_EQ(m_pDevice->GetAppliedRenderState(D3DRS_SRCBLEND), c.srcBlend);
    EXPECT_EQ(m_pDevice->GetAppliedRenderState(D3DRS_DESTBLEND), c.destBlend);
    EXPECT_EQ(m_pDevice->GetAppliedRenderState(D3DRS_ALPHATESTENABLE), c.alphaTest);
    EXPECT_EQ(m_pDevice->GetAppliedRenderState(D3DRS_ALPHAREF), c.alphaRef);
    EXPECT_EQ(m_pDevice->GetAppliedRenderState(D3DRS_ALPHAFUNC), c.alphaFunc);
    // Recorded for the next commit: the restores.
    const SW3StateFrame& frame = m_pDevice->GetStateFrame();
    // These recorded values do not depend on the case, whereas the applied ones above still hold
    // what the flags asked for, because the restores have not been committed yet.
    EXPECT_EQ(frame.samplerStates[0][D3DSAMP_MINFILTER], static_cast<DWORD>(D3DTEXF_POINT));
    EXPECT_EQ(frame.samplerStates[0][D3DSAMP_MIPFILTER], static_cast<DWORD>(D3DTEXF_NONE));
    EXPECT_EQ(frame.renderStates[D3DRS_ZENABLE], static_cast<DWORD>(FALSE));
    EXPECT_EQ(frame.renderStates[D3DRS_ZWRITEENABLE], static_cast<DWORD>(TRUE));
    EXPECT_EQ(frame.renderStates[D3DRS_DESTBLEND], static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(frame.renderStates[D3DRS_ALPHAREF], 8u);
    EXPECT_EQ(frame.renderStates[D3DRS_ALPHAFUNC], c.alphaFunc);  // stays until the next preset
  }
}

TEST_F(W3QuadsTest, TwoTexturesNeedTheDotProductStage) {
  ASSERT_EQ(m_pDevice->DrawQuad2DTwoTextures(m_pTexture, &m_Dest, nullptr, nullptr, 0xFFFFFFFFu, 0, 0, 1, m_pOther,
                                             0x80808080u),
            XXX_OK);
  std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
  ASSERT_EQ(draws.size(), 1u);
  // With dot product support the textures trade places: the extra one goes to stage 0 and the main
  // one moves to stage 3.
  EXPECT_EQ(draws[0].textures[0], IdOf(m_pOther));
  EXPECT_EQ(draws[0].textures[3], IdOf(m_pTexture));
  EXPECT_EQ(m_pDevice->GetAppliedStageState(0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_DOTPRODUCT3));
  // The vertices carry a single pair of coordinates, so stage 3 has to read set 0 instead of its
  // own set 3, which is recorded again afterwards.
  EXPECT_EQ(m_pDevice->GetAppliedStageState(3, D3DTSS_TEXCOORDINDEX), 0u);
  // Flag 1 must reach the sampler of stage 3 as well, since the main texture is sampled there.
  EXPECT_EQ(m_pDevice->GetAppliedSamplerState(3, D3DSAMP_MINFILTER), static_cast<DWORD>(D3DTEXF_LINEAR));
  EXPECT_EQ(m_pDevice->GetAppliedRenderState(D3DRS_TEXTUREFACTOR), 0x80808080u);
  const SW3StateFrame& frame = m_pDevice->GetStateFrame();
  // Both stages are recorded back to their usual setup; otherwise later quads would inherit the
  // dot product and a live stage 3.
  EXPECT_EQ(frame.stageStates[0][D3DTSS_COLOROP], static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_EQ(frame.stageStates[3][D3DTSS_COLOROP], static_cast<DWORD>(D3DTOP_DISABLE));
  EXPECT_EQ(frame.stageStates[3][D3DTSS_TEXCOORDINDEX], 3u);
  EXPECT_EQ(frame.renderStates[D3DRS_SPECULARENABLE], static_cast<DWORD>(TRUE));

  // Without the capability: the first texture alone on stage 0.
  m_pDevice->Shutdown();
  delete m_pDevice;
  m_pDevice = nullptr;
  // The textures belonged to the deleted device. The steps of SetUp are repeated below on a new
  // one.
  m_pTexture = m_pOther = nullptr;
  m_Display.Release();
  SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
  // Only the dot product bit is taken away, and the configuration is set before the new device is
  // created.
  config.caps.TextureOpCaps &= ~D3DTEXOPCAPS_DOTPRODUCT3;
  XxxD3DNullConfigure(config);
  OpenAndCreate();
  ASSERT_EQ(m_pDevice->CreateTexture(&m_pTexture, 64, 64, D3DFMT_A8R8G8B8, 1), XXX_OK);
  ASSERT_EQ(m_pDevice->CreateTexture(&m_pOther, 16, 16, D3DFMT_A8R8G8B8, 1), XXX_OK);
  ASSERT_EQ(m_pDevice->BeginFrame(0, nullptr, nullptr), XXX_OK);
  XxxD3DNullClearCalls();
  ASSERT_EQ(m_pDevice->DrawQuad2DTwoTextures(m_pTexture, &m_Dest, nullptr, nullptr, 0xFFFFFFFFu, 0, 0, 0, m_pOther,
                                             0x80808080u),
            XXX_OK);
  draws = XxxD3DNullDraws();
  ASSERT_EQ(draws.size(), 1u);
  // In the fallback the main texture is back on stage 0 and the extra one is not bound to either
  // stage.
  EXPECT_EQ(draws[0].textures[0], IdOf(m_pTexture));
  EXPECT_EQ(draws[0].textures[3], 0u);
  EXPECT_EQ(m_pDevice->GetAppliedStageState(0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
}

TEST_F(W3QuadsTest, TheRotatedQuadTurnsAboutItsCentre) {
  // Angles are in degrees and the size is half a side. At 0 degrees vertex 0 is the lower right
  // corner, (99.5 + 8, 49.5 + 8) = (107.5, 57.5), although it carries u = 0. At 90 it has moved to
  // the upper right, (107.5, 41.5).
  struct SCase {
    float angle;
    float x0, y0;  // vertex 0 relative to the shifted centre, in half sizes
  } cases[] = {{0.0f, 1.0f, 1.0f}, {90.0f, 1.0f, -1.0f}, {180.0f, -1.0f, -1.0f}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.angle);
    XxxD3DNullClearCalls();
    ASSERT_EQ(m_pDevice->DrawQuad2DRotated(m_pTexture, POINT{100, 50}, c.angle, 8.0f, nullptr, nullptr, 0xFFFFFFFFu,
                                           0, 0, 0),
              XXX_OK);
    const std::vector<SW3TextVertex> v = FanVertices();
    ASSERT_EQ(v.size(), 4u);
    // Compared with a tolerance because the sine and cosine of these angles are not exact in
    // floating point.
    EXPECT_NEAR(v[0].x, 99.5f + 8.0f * c.x0, 1e-4);
    EXPECT_NEAR(v[0].y, 49.5f + 8.0f * c.y0, 1e-4);
    // The opposite corner mirrors it through the centre.
    EXPECT_NEAR(v[2].x, 99.5f - 8.0f * c.x0, 1e-4);
    EXPECT_NEAR(v[2].y, 49.5f - 8.0f * c.y0, 1e-4);
    // The texture coordinates stay with their vertices whatever the angle, so the image turns
    // along with the quad.
    EXPECT_EQ(v[0].u, 0.0f);
    EXPECT_EQ(v[2].u, 1.0f);
  }
}

TEST_F(W3QuadsTest, TheBatchDrawsRunsOfOneTextureInOneCall) {
  CW3QuadBatch* batch = m_pDevice->GetQuadBatch();
  ASSERT_NE(batch, nullptr);
  // A quad is two separate triangles, six vertices of 32 bytes or 192 bytes, so the range holds
  // 256 quads.
  EXPECT_EQ(batch->GetRange()->GetSize(), 256u * 192u);
  // More quads than the range holds, so the batch has to lock again partway through.
  m_pDevice->BeginQuadBatch(300, false);
  for (int i = 0; i < 300; ++i) {
    const RECT dest{i, 0, i + 8, 8};
    ASSERT_EQ(m_pDevice->AddBatchQuad(m_pTexture, &dest, nullptr, 0xFFFFFFFFu), XXX_OK) << i;
  }
  EXPECT_EQ(m_pDevice->FlushQuadBatch(), XXX_OK);
  std::vector<DWORD> lockSizes;
  for (const SXxxD3DCall& call : XxxD3DNullCallsOf("IDirect3DVertexBuffer9::Lock")) lockSizes.push_back(call.args[2]);
  // The first lock takes room for 256 quads. The other 44 need two locks of 32 quads each, and the
  // second is locked at full size though only 12 quads go into it.
  EXPECT_THAT(lockSizes, ::testing::ElementsAre(256u * 192u, 32u * 192u, 32u * 192u));
  std::vector<UINT> primitives, starts;
  for (const SXxxD3DDraw& draw : XxxD3DNullDraws()) {
    EXPECT_EQ(draw.method, "DrawPrimitive");
    EXPECT_EQ(draw.textures[0], IdOf(m_pTexture));
    primitives.push_back(draw.primitiveCount);
    starts.push_back(draw.startVertex);
  }
  // Draws count the quads written, not the room locked: 256, 32 and 12 quads make 512, 64 and 24
  // triangles.
  EXPECT_THAT(primitives, ::testing::ElementsAre(512u, 64u, 24u));
  // In vertices, six per quad: 256 * 6 = 1536, then 1536 + 32 * 6 = 1728. Each run starts where
  // the one before it ended.
  EXPECT_THAT(starts, ::testing::ElementsAre(0u, 1536u, 1728u));

  // The last quad's corners: half a pixel up and left, in the order 0 1 2 2 3 0.
  IDirect3DVertexBuffer9* buffer = batch->GetRange()->GetBuffer()->GetBuffer();
  void* data = nullptr;
  // Size 0 locks the whole buffer. This comes after the lock sizes were collected, so it does not
  // appear among them.
  ASSERT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
  // The last run begins with quad 288, so quad 299 is at index 11 in it and its first vertex is
  // 1728 + 66 = 1794.
  const SW3TextVertex* last = static_cast<const SW3TextVertex*>(data) + 1728 + 11 * 6;
  // Quad 299 spans x 299 to 307, shifted by half a pixel. Vertices 2 and 3 coincide, as do 0 and
  // 5: the two triangles share a diagonal.
  const float xs[6] = {298.5f, 306.5f, 306.5f, 306.5f, 298.5f, 298.5f};
  const float ys[6] = {-0.5f, -0.5f, 7.5f, 7.5f, 7.5f, -0.5f};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(last[i].x, xs[i]) << i;
    EXPECT_EQ(last[i].y, ys[i]) << i;
  }
  buffer->Unlock();
}

TEST_F(W3QuadsTest, TheBatchSplitsAtTextureChangesAndSkipsTransparentQuads) {
  m_pDevice->BeginQuadBatch(10, false);
  const RECT dest{0, 0, 4, 4};
  // Unlike DrawQuad2D, the batch skips a quad when its alpha is 0, even if the rest of the colour
  // is not. The skip comes before any lock or state change.
  EXPECT_EQ(m_pDevice->AddBatchQuad(m_pTexture, &dest, nullptr, 0x00FF0000u), XXX_OK);
  EXPECT_TRUE(XxxD3DNullCalls().empty());
  // Alpha 1 is the lowest that is drawn. Alternating textures makes each quad a run of its own:
  // the batch keeps the order of the calls and does not sort by texture.
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(m_pDevice->AddBatchQuad(i % 2 == 0 ? m_pTexture : m_pOther, &dest, nullptr, 0x01000000u), XXX_OK);
  }
  EXPECT_EQ(m_pDevice->FlushQuadBatch(), XXX_OK);
  const std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
  ASSERT_EQ(draws.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(draws[i].primitiveCount, 2u);
    EXPECT_EQ(draws[i].textures[0], IdOf(i % 2 == 0 ? m_pTexture : m_pOther));
  }

  // Nothing written: the flush draws nothing.
  XxxD3DNullClearCalls();
  m_pDevice->BeginQuadBatch(10, false);
  EXPECT_EQ(m_pDevice->FlushQuadBatch(), XXX_OK);
  EXPECT_TRUE(XxxD3DNullDraws().empty());
}

TEST_F(W3QuadsTest, AFailedLockDropsTheQuadAndTheBatchGoesOn) {
  m_pDevice->BeginQuadBatch(4, true);
  const RECT dest{0, 0, 4, 4};
  // The failure is armed after BeginQuadBatch and meets the lock made for the first quad.
  XxxD3DNullFailCall("IDirect3DVertexBuffer9::Lock", 1, D3DERR_INVALIDCALL);
  EXPECT_EQ(m_pDevice->AddBatchQuad(m_pTexture, &dest, nullptr, 0xFFFFFFFFu), W3_E_D3DCALL);
  // The next quad locks again and succeeds, so one failure does not spoil the batch.
  EXPECT_EQ(m_pDevice->AddBatchQuad(m_pTexture, &dest, nullptr, 0xFFFFFFFFu), XXX_OK);
  EXPECT_EQ(m_pDevice->FlushQuadBatch(), XXX_OK);
  const std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
  ASSERT_EQ(draws.size(), 1u);
  // Two triangles are one quad: the dropped one leaves nothing behind in the run.
  EXPECT_EQ(draws[0].primitiveCount, 2u);
  // The depth flag drew with depth test and write.
  EXPECT_EQ(m_pDevice->GetAppliedRenderState(D3DRS_ZENABLE), static_cast<DWORD>(TRUE));
  EXPECT_EQ(m_pDevice->GetAppliedRenderState(D3DRS_ZWRITEENABLE), static_cast<DWORD>(TRUE));
}

}  // namespace
