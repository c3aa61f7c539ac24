#include <cstring>
#include <vector>

#include "platform/d3d9/gl/D3D9GlPrograms.h"
#include "platform/tests/D3D9GlFixture.h"

namespace {

using vorna_gl_test::D3D9GlTest;

struct STexGenVertex {
  float x, y, z;
  float nx, ny, nz;
};

D3DMATRIX TexGenDiagonal(float x, float y, float z) {
  D3DMATRIX m{};
  m._11 = x;
  m._22 = y;
  m._33 = z;
  m._44 = 1.0f;
  return m;
}

// The colour of texel (column, row) of the 4 x 4 test texture.
DWORD TexGenTexel(int column, int row) {
  return 0xFF000000u | static_cast<DWORD>(column * 64 + 32) << 16 | static_cast<DWORD>(row * 64 + 32) << 8 | 0x80u;
}

// Generated coordinates read the 4 x 4 texture with point sampling. The
// view scales x by 2 (so normals scale x by 1/2), the projection is the
// identity (camera x and y are the target's -1 to 1, z 0.5) and the texture
// transform takes (x, y) to u = x / 2 + 1/2, v = 1/2 - y / 2. Pixel (i, j)
// of the 64 x 32 target lies at camera x = i / 32 - 1, y = 1 - j / 16.
class D3D9GlTexGenTest : public D3D9GlTest {
 protected:
  void SetUp() override {
    D3D9GlTest::SetUp();
    if (IsSkipped() || m_device == nullptr) return;
    ASSERT_EQ(m_device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &m_texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(m_texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int row = 0; row < 4; ++row) {
      for (int column = 0; column < 4; ++column) {
        const DWORD texel = TexGenTexel(column, row);
        std::memcpy(static_cast<BYTE*>(locked.pBits) + row * locked.Pitch + column * 4, &texel, 4);
      }
    }
    ASSERT_EQ(m_texture->UnlockRect(0), D3D_OK);
    ASSERT_EQ(m_device->SetTexture(0, m_texture), D3D_OK);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    m_device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    m_device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    m_device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    D3DMATRIX texture = TexGenDiagonal(0.5f, -0.5f, 1.0f);
    texture._41 = texture._42 = 0.5f;
    m_device->SetTransform(D3DTS_TEXTURE0, &texture);
    const D3DMATRIX identity = TexGenDiagonal(1.0f, 1.0f, 1.0f);
    const D3DMATRIX view = TexGenDiagonal(2.0f, 1.0f, 1.0f);
    m_device->SetTransform(D3DTS_WORLD, &identity);
    m_device->SetTransform(D3DTS_VIEW, &view);
    m_device->SetTransform(D3DTS_PROJECTION, &identity);
  }

  void TearDown() override {
    if (m_device != nullptr) m_device->SetTexture(0, nullptr);
    if (m_texture != nullptr) m_texture->Release();
    D3D9GlTest::TearDown();
  }

  // The whole target covered with one normal (object space).
  std::vector<DWORD> Draw(DWORD mode, float nx, float ny, float nz) {
    m_device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, mode);
    const STexGenVertex quad[4] = {
        {-0.5f, 1.0f, 0.5f, nx, ny, nz},
        {0.5f, 1.0f, 0.5f, nx, ny, nz},
        {-0.5f, -1.0f, 0.5f, nx, ny, nz},
        {0.5f, -1.0f, 0.5f, nx, ny, nz},
    };
    EXPECT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0), D3D_OK);
    EXPECT_EQ(m_device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL), D3D_OK);
    EXPECT_EQ(m_device->BeginScene(), D3D_OK);
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(STexGenVertex)), D3D_OK);
    EXPECT_EQ(m_device->EndScene(), D3D_OK);
    return Frame();
  }

  IDirect3DTexture9* m_texture = nullptr;
};

struct STexGenPixel {
  int x, y;
  int column, row;  // the texel it shows
};

void ExpectTexGenPixels(const std::vector<DWORD>& frame, const std::vector<STexGenPixel>& pixels, const char* what) {
  ASSERT_EQ(frame.size(), 64u * 32u) << what;
  for (const STexGenPixel& p : pixels) {
    EXPECT_EQ(frame[static_cast<size_t>(p.y) * 64 + static_cast<size_t>(p.x)] & 0xFFFFFFu,
              TexGenTexel(p.column, p.row) & 0xFFFFFFu)
        << what << ": pixel " << p.x << ", " << p.y;
  }
}

// The camera-space position: the texel under each pixel follows the
// pixel, across the object's half-width quad that the view widens.
TEST_F(D3D9GlTexGenTest, CameraSpacePositionFollowsThePixel) {
  ExpectTexGenPixels(Draw(XXX_GL_TCI_CAMERASPACEPOSITION, 0.0f, 0.0f, -1.0f),
                     {{8, 4, 0, 0}, {24, 12, 1, 1}, {40, 20, 2, 2}, {56, 28, 3, 3}, {56, 4, 3, 0}, {8, 28, 0, 3}},
                     "position");
}

// The camera-space normal, through the inverse transpose of the view:
// (-0.6, 0.4, 0) becomes (-0.3, 0.4, 0), or (-0.6, 0.8, 0) normalised.
TEST_F(D3D9GlTexGenTest, CameraSpaceNormalIsNormalisedOnlyWhenAsked) {
  struct SNormalCase {
    BOOL normalize;
    int column, row;
  };
  for (const SNormalCase& c : {SNormalCase{FALSE, 1, 1}, SNormalCase{TRUE, 0, 0}}) {
    m_device->SetRenderState(D3DRS_NORMALIZENORMALS, c.normalize);
    ExpectTexGenPixels(Draw(XXX_GL_TCI_CAMERASPACENORMAL, -0.6f, 0.4f, 0.0f),
                       {{2, 2, c.column, c.row}, {33, 17, c.column, c.row}, {61, 29, c.column, c.row}},
                       c.normalize ? "normalised" : "as transformed");
  }
}

// The reflection vector 2 (E . N) N - E. Without a local viewer E is
// (0, 0, -1): the camera normal (0.36, 0.48, -0.8) reflects to
// (0.576, 0.768, -0.28) everywhere. With one, E points from each vertex to
// the eye: a normal facing the camera reflects to the vertex's own
// direction, (x, y) / 1.5 at the quad's corners (-1 or 1, -1 or 1, 0.5).
TEST_F(D3D9GlTexGenTest, ReflectionVectorWithAndWithoutLocalViewer) {
  m_device->SetRenderState(D3DRS_LOCALVIEWER, FALSE);
  ExpectTexGenPixels(Draw(XXX_GL_TCI_CAMERASPACEREFLECTIONVECTOR, 0.72f, 0.48f, -0.8f),
                     {{2, 2, 3, 0}, {33, 17, 3, 0}, {61, 29, 3, 0}}, "distant viewer");
  m_device->SetRenderState(D3DRS_LOCALVIEWER, TRUE);
  ExpectTexGenPixels(Draw(XXX_GL_TCI_CAMERASPACEREFLECTIONVECTOR, 0.0f, 0.0f, -1.0f),
                     {{4, 2, 0, 0}, {28, 12, 1, 1}, {40, 20, 2, 2}, {60, 30, 3, 3}, {60, 2, 3, 0}, {4, 30, 0, 3}},
                     "local viewer");
  // Pretransformed vertices take their coordinate set as it is.
  const D3DMATRIX identity = TexGenDiagonal(1.0f, 1.0f, 1.0f);
  m_device->SetTransform(D3DTS_TEXTURE0, &identity);
  m_device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  m_device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, XXX_GL_TCI_CAMERASPACEREFLECTIONVECTOR);
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
  DrawRhwTextured(0.0f, 0.0f, 64.0f, 32.0f, 0.625f, 0.375f, 0.625f, 0.375f);
  EXPECT_EQ(PixelAt(10, 10), TexGenTexel(2, 1) & 0xFFFFFFu);
}

}  // namespace
