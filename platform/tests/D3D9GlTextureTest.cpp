// Textures of the OpenGL backend: every format the engine uses read back
// texel for texel, levels, locks after first use and the samplers.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "platform/d3d9/D3DXPixels.h"
#include "platform/tests/D3D9GlFixture.h"

namespace {

using vorna_gl_test::D3D9GlTest;
using vorna_gl_test::GlChannelsNear;

class D3D9GlTextureTest : public D3D9GlTest {
 protected:
  // A managed texture whose levels are filled by fill (level, locked rect).
  IDirect3DTexture9* MakeTexture(UINT width, UINT height, UINT levels, D3DFORMAT format,
                                 const std::function<void(UINT, const D3DLOCKED_RECT&)>& fill) {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(m_device->CreateTexture(width, height, levels, 0, format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    if (texture == nullptr) return nullptr;
    for (UINT level = 0; level < levels; ++level) {
      D3DLOCKED_RECT locked{};
      EXPECT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
      if (locked.pBits != nullptr) fill(level, locked);
      EXPECT_EQ(texture->UnlockRect(level), D3D_OK);
    }
    return texture;
  }

  // Stage 0 shows the texture (or its alpha as grey) and nothing else.
  void ShowTexture(IDirect3DTexture9* texture, bool alphaAsGrey) {
    ASSERT_EQ(m_device->SetTexture(0, texture), D3D_OK);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE | (alphaAsGrey ? D3DTA_ALPHAREPLICATE : 0));
    m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  }

  void SetSampler(D3DSAMPLERSTATETYPE type, DWORD value) {
    ASSERT_EQ(m_device->SetSamplerState(0, type, value), D3D_OK);
  }

  void TearDown() override {
    if (m_device != nullptr) m_device->SetTexture(0, nullptr);
    D3D9GlTest::TearDown();
  }
};

void GlTestFillPattern(const D3DLOCKED_RECT& locked, UINT rowBytes, UINT rows, UINT seed) {
  for (UINT y = 0; y < rows; ++y) {
    auto* row = static_cast<BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
    for (UINT i = 0; i < rowBytes; ++i) row[i] = static_cast<BYTE>((y * rowBytes + i) * 73 + seed * 29 + 11);
  }
}

// The texels as the format code reads them: (a, r, g, b) per texel.
SXxxRgbaImage GlTestDecoded(D3DFORMAT format, UINT size, const std::vector<BYTE>& bits, UINT pitch) {
  SXxxPixelRows rows;
  rows.format = format;
  rows.width = rows.height = size;
  rows.pitch = pitch;
  rows.bits = const_cast<BYTE*>(bits.data());
  SXxxRgbaImage image;
  EXPECT_TRUE(XxxD3DXUnpack(rows, RECT{0, 0, static_cast<LONG>(size), static_cast<LONG>(size)}, &image));
  return image;
}

// Every format of the engine's textures, drawn 1:1 with point filtering:
// each pixel shows its texel's colour and alpha as the format code decodes
// the same bytes (the 16-bit and smaller formats within rounding; the
// block formats within the rounding of the S3TC decoder).
TEST_F(D3D9GlTextureTest, EveryFormatSamplesAsItsBytesDecode) {
  struct SFormatCase {
    D3DFORMAT format;
    UINT size;  // texels across and down
    int tolerance;
  };
  const SFormatCase cases[] = {
      {D3DFMT_A8R8G8B8, 4, 0}, {D3DFMT_X8R8G8B8, 4, 0}, {D3DFMT_R8G8B8, 4, 0},   {D3DFMT_R5G6B5, 4, 1},
      {D3DFMT_X1R5G5B5, 4, 1}, {D3DFMT_A1R5G5B5, 4, 1}, {D3DFMT_A4R4G4B4, 4, 1}, {D3DFMT_X4R4G4B4, 4, 1},
      {D3DFMT_R3G3B2, 4, 1},   {D3DFMT_A8R3G3B2, 4, 1}, {D3DFMT_A8, 4, 0},       {D3DFMT_L8, 4, 0},
      {D3DFMT_A8L8, 4, 0},     {D3DFMT_DXT1, 8, 3},     {D3DFMT_DXT3, 8, 3},     {D3DFMT_DXT5, 8, 3},
  };
  for (const SFormatCase& c : cases) {
    SCOPED_TRACE("format " + std::to_string(c.format));
    std::vector<BYTE> bits;
    UINT pitch = 0;
    IDirect3DTexture9* texture = MakeTexture(c.size, c.size, 1, c.format, [&](UINT, const D3DLOCKED_RECT& locked) {
      const bool block = c.format == D3DFMT_DXT1 || c.format == D3DFMT_DXT3 || c.format == D3DFMT_DXT5;
      const UINT rows = block ? c.size / 4 : c.size;
      const UINT rowBytes = static_cast<UINT>(locked.Pitch);
      GlTestFillPattern(locked, rowBytes, rows, c.format);
      pitch = rowBytes;
      bits.assign(static_cast<const BYTE*>(locked.pBits), static_cast<const BYTE*>(locked.pBits) + rowBytes * rows);
    });
    ASSERT_NE(texture, nullptr);
    const SXxxRgbaImage expected = GlTestDecoded(c.format, c.size, bits, pitch);
    for (const bool alpha : {false, true}) {
      ShowTexture(texture, alpha);
      ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
      DrawRhwRectangle(0, 0, static_cast<float>(c.size), static_cast<float>(c.size), 0xFFFFFFFFu);
      const std::vector<DWORD> pixels = Frame();
      ASSERT_EQ(pixels.size(), 64u * 32u);
      for (UINT y = 0; y < c.size; ++y) {
        for (UINT x = 0; x < c.size; ++x) {
          const BYTE* texel = expected.At(x, y);
          const DWORD want =
              alpha ? 0x010101u * texel[3]
                    : (static_cast<DWORD>(texel[0]) << 16) | (static_cast<DWORD>(texel[1]) << 8) | texel[2];
          EXPECT_TRUE(GlChannelsNear(pixels[y * 64 + x], want, c.tolerance))
              << "texel " << x << ", " << y << (alpha ? " alpha" : "");
        }
      }
    }
    m_device->SetTexture(0, nullptr);
    texture->Release();
  }
}

// Texel colours of a 4 x 1 strip.
const DWORD kGlTestStrip[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};

void GlTestFillStrip(UINT, const D3DLOCKED_RECT& locked) {
  std::memcpy(locked.pBits, kGlTestStrip, sizeof kGlTestStrip);
}

// The strip drawn over 16 pixels with u from -1 to 3: pixel x samples
// texel x - 4 of the endless strip, which each address mode folds back.
TEST_F(D3D9GlTextureTest, AddressModesFoldCoordinatesOutsideTheTexture) {
  IDirect3DTexture9* texture = MakeTexture(4, 1, 1, D3DFMT_A8R8G8B8, GlTestFillStrip);
  ASSERT_NE(texture, nullptr);
  ShowTexture(texture, false);
  const DWORD border = 0xFF808080u;
  SetSampler(D3DSAMP_BORDERCOLOR, border);
  struct SModeCase {
    DWORD mode;
    int (*texel)(int);  // -1 for the border
  };
  const SModeCase modes[] = {
      {D3DTADDRESS_WRAP, [](int t) { return ((t % 4) + 4) % 4; }},
      {D3DTADDRESS_MIRROR,
       [](int t) {
         const int m = ((t % 8) + 8) % 8;
         return m < 4 ? m : 7 - m;
       }},
      {D3DTADDRESS_CLAMP, [](int t) { return t < 0   ? 0
                                             : t > 3 ? 3
                                                     : t; }},
      {D3DTADDRESS_BORDER, [](int t) { return t < 0 || t > 3 ? -1 : t; }},
      {D3DTADDRESS_MIRRORONCE,
       [](int t) {
         const int m = t < 0 ? -t - 1 : t;
         return m > 3 ? 3 : m;
       }},
  };
  for (const SModeCase& m : modes) {
    SetSampler(D3DSAMP_ADDRESSU, m.mode);
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
    DrawRhwTextured(0, 0, 16, 1, -1.0f, 0.5f, 3.0f, 0.5f);
    const std::vector<DWORD> pixels = Frame();
    ASSERT_EQ(pixels.size(), 64u * 32u);
    for (int x = 0; x < 16; ++x) {
      const int texel = m.texel(x - 4);
      const DWORD want = (texel < 0 ? border : kGlTestStrip[texel]) & 0xFFFFFFu;
      EXPECT_EQ(pixels[static_cast<size_t>(x)] & 0xFFFFFFu, want) << "mode " << m.mode << ", pixel " << x;
    }
  }
  texture->Release();
}

// Linear filtering of black and white over four pixels: the outer pixels
// clamp to the texels, the inner ones are a quarter and three quarters.
TEST_F(D3D9GlTextureTest, LinearFilterInterpolatesBetweenTexelCentres) {
  const DWORD texels[2] = {0xFF000000u, 0xFFFFFFFFu};
  IDirect3DTexture9* texture = MakeTexture(2, 1, 1, D3DFMT_A8R8G8B8, [&](UINT, const D3DLOCKED_RECT& locked) {
    std::memcpy(locked.pBits, texels, sizeof texels);
  });
  ASSERT_NE(texture, nullptr);
  ShowTexture(texture, false);
  SetSampler(D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  SetSampler(D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  SetSampler(D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  DrawRhwTextured(0, 0, 4, 1, 0.0f, 0.5f, 1.0f, 0.5f);
  const std::vector<DWORD> pixels = Frame();
  ASSERT_EQ(pixels.size(), 64u * 32u);
  const DWORD expected[4] = {0x000000u, 0x404040u, 0xBFBFBFu, 0xFFFFFFu};
  for (UINT x = 0; x < 4; ++x) EXPECT_TRUE(GlChannelsNear(pixels[x], expected[x], 2)) << "pixel " << x;
  texture->Release();
}

// Three levels of one colour each (red, green, blue); the drawn size, the
// mip filter, the bias and the largest level choose which one shows.
TEST_F(D3D9GlTextureTest, MipFilterBiasAndLargestLevelChooseTheLevel) {
  const DWORD colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
  IDirect3DTexture9* texture = MakeTexture(4, 4, 3, D3DFMT_A8R8G8B8, [&](UINT level, const D3DLOCKED_RECT& locked) {
    const UINT size = 4u >> level;
    for (UINT y = 0; y < size; ++y) {
      auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch);
      for (UINT x = 0; x < size; ++x) row[x] = colours[level];
    }
  });
  ASSERT_NE(texture, nullptr);
  ShowTexture(texture, false);
  struct SMipCase {
    float pixels;  // drawn size of the 4 x 4 texture
    DWORD mipFilter;
    float bias;
    DWORD largest;  // D3DSAMP_MAXMIPLEVEL
    int level;
  };
  const SMipCase cases[] = {
      {4, D3DTEXF_POINT, 0.0f, 0, 0}, {2, D3DTEXF_POINT, 0.0f, 0, 1},  {1, D3DTEXF_POINT, 0.0f, 0, 2},
      {1, D3DTEXF_NONE, 0.0f, 0, 0},  {1, D3DTEXF_POINT, -1.0f, 0, 1}, {4, D3DTEXF_POINT, 1.0f, 0, 1},
      {4, D3DTEXF_POINT, 0.0f, 1, 1}, {4, D3DTEXF_POINT, 0.0f, 2, 2},
  };
  for (const SMipCase& c : cases) {
    SetSampler(D3DSAMP_MIPFILTER, c.mipFilter);
    DWORD bias;
    std::memcpy(&bias, &c.bias, sizeof bias);
    SetSampler(D3DSAMP_MIPMAPLODBIAS, bias);
    SetSampler(D3DSAMP_MAXMIPLEVEL, c.largest);
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
    DrawRhwRectangle(0, 0, c.pixels, c.pixels, 0xFFFFFFFFu);
    EXPECT_EQ(PixelAt(0, 0), colours[c.level] & 0xFFFFFFu)
        << c.pixels << " pixels, mip filter " << c.mipFilter << ", bias " << c.bias << ", largest " << c.largest;
  }
  texture->Release();
}

// A texture already drawn is locked again: the next draw shows the new
// texels; a rectangle of an atlas shows only that rectangle.
TEST_F(D3D9GlTextureTest, RelockedLevelAndAtlasRectangle) {
  // An 8 x 8 atlas of four 4 x 4 quarters.
  const DWORD quarters[4] = {0xFF112233u, 0xFF445566u, 0xFF778899u, 0xFFAABBCCu};
  IDirect3DTexture9* texture = MakeTexture(8, 8, 1, D3DFMT_A8R8G8B8, [&](UINT, const D3DLOCKED_RECT& locked) {
    for (UINT y = 0; y < 8; ++y) {
      auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch);
      for (UINT x = 0; x < 8; ++x) row[x] = quarters[(y / 4) * 2 + x / 4];
    }
  });
  ASSERT_NE(texture, nullptr);
  ShowTexture(texture, false);
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
  // The lower right quarter, stretched over 8 x 8 pixels.
  DrawRhwTextured(10, 10, 18, 18, 0.5f, 0.5f, 1.0f, 1.0f);
  std::vector<DWORD> pixels = Frame();
  ASSERT_EQ(pixels.size(), 64u * 32u);
  for (UINT y = 10; y < 18; ++y) {
    for (UINT x = 10; x < 18; ++x) EXPECT_EQ(pixels[y * 64 + x] & 0xFFFFFFu, 0xAABBCCu) << x << ", " << y;
  }
  EXPECT_EQ(pixels[9 * 64 + 10] & 0xFFFFFFu, 0u);
  EXPECT_EQ(pixels[18 * 64 + 17] & 0xFFFFFFu, 0u);

  D3DLOCKED_RECT locked{};
  const RECT texel{7, 7, 8, 8};
  ASSERT_EQ(texture->LockRect(0, &locked, &texel, 0), D3D_OK);
  *static_cast<DWORD*>(locked.pBits) = 0xFFFF00FFu;
  ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
  DrawRhwTextured(10, 10, 18, 18, 0.5f, 0.5f, 1.0f, 1.0f);
  pixels = Frame();
  ASSERT_EQ(pixels.size(), 64u * 32u);
  // Texel (7, 7) covers the last two pixels each way.
  EXPECT_EQ(pixels[17 * 64 + 17] & 0xFFFFFFu, 0xFF00FFu);
  EXPECT_EQ(pixels[16 * 64 + 16] & 0xFFFFFFu, 0xFF00FFu);
  EXPECT_EQ(pixels[15 * 64 + 15] & 0xFFFFFFu, 0xAABBCCu);
  EXPECT_EQ(pixels[16 * 64 + 15] & 0xFFFFFFu, 0xAABBCCu);
  texture->Release();
}

}  // namespace
