// The water's pixel shaders (both versions of both pairs, as the build
// assembled them) on the OpenGL backend: a quad over textures of one
// colour each, read back at its middle against the pair's formula worked
// out here. Skipped without the OpenGL backend or a display.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/world/FogShader.h"
#include "engine/world/TerrainRenderer.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/tests/D3D9GlFixture.h"

namespace {

using SVec = std::array<float, 4>;

SVec Unpack(D3DCOLOR c) {
  return {static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
          static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>(c >> 24) / 255.0f};
}

DWORD Pack(const SVec& v) {
  DWORD out = 0;
  for (int i = 0; i < 3; ++i) {
    out |= static_cast<DWORD>(std::lround(std::clamp(v[i], 0.0f, 1.0f) * 255.0f)) << (16 - 8 * i);
  }
  return out;
}

class TerrainWaterGlTest : public vorna_gl_test::D3D9GlTest {
 protected:
  void TearDown() override {
    for (IUnknown* object : m_objects) object->Release();
    m_objects.clear();
    vorna_gl_test::D3D9GlTest::TearDown();
  }

  void Solid(DWORD stage, D3DCOLOR colour) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(m_device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    m_objects.push_back(texture);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 2; ++y) {
      auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
      row[0] = row[1] = colour;
    }
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    ASSERT_EQ(m_device->SetTexture(stage, texture), D3D_OK);
  }

  // The quad through the pair's shader; the pixel at its middle.
  DWORD Draw(const DWORD* tokens, D3DCOLOR diffuse, D3DCOLOR specular, D3DCOLOR clear = 0) {
    IDirect3DPixelShader9* shader = nullptr;
    EXPECT_EQ(m_device->CreatePixelShader(tokens, &shader), D3D_OK);
    if (shader == nullptr) return 0xDEADu;
    m_objects.push_back(shader);
    EXPECT_EQ(m_device->SetPixelShader(shader), D3D_OK);
    EXPECT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f, 0), D3D_OK);
    struct SVertex {
      float x, y, z, rhw;
      D3DCOLOR diffuse, specular;
      float t[4][4];
    } quad[4] = {};
    const float corners[4][2] = {{0, 0}, {64, 0}, {0, 32}, {64, 32}};
    for (int i = 0; i < 4; ++i) {
      quad[i].x = corners[i][0] - 0.5f;
      quad[i].y = corners[i][1] - 0.5f;
      quad[i].z = 0.5f;
      quad[i].rhw = 1.0f;
      quad[i].diffuse = diffuse;
      quad[i].specular = specular;
      for (auto& set : quad[i].t) set[3] = 1.0f;
    }
    const DWORD fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX4 | (2u << 16) | (2u << 18) |
                      (2u << 20) | (2u << 22);
    EXPECT_EQ(m_device->SetFVF(fvf), D3D_OK);
    EXPECT_EQ(m_device->BeginScene(), D3D_OK);
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SVertex)), D3D_OK);
    EXPECT_EQ(m_device->EndScene(), D3D_OK);
    const std::vector<DWORD> frame = Frame();
    return frame.size() == 64 * 32 ? frame[16 * 64 + 32] & 0xFFFFFFu : 0xDEADu;
  }

  std::vector<IUnknown*> m_objects;
};

// Water pair 1: colour = c1 + c2 d + c3 d a + reflection x second colour,
// d = N . c0, N the sum of the two unpacked bump normals (normalised in
// the 2.0 form), a the colour's alpha.
TEST_F(TerrainWaterGlTest, TheWaterPairGivesItsFormulaAtTheProbedPixel) {
  const D3DCOLOR bump0 = 0xFF8CE680u, bump1 = 0xFF73F06Au, bump2 = 0xFF80FF80u, reflection = 0xFF4080C0u;
  const D3DCOLOR diffuse = 0x80FFFFFFu, specular = 0x00806040u;
  const float c[4][4] = {{0.0f, 0.6f, -0.8f, 0.0f}, {0.1f, 0.15f, 0.2f, 0.0f}, {0.2f, 0.3f, 0.4f, 0.6f},
                         {0.5f, 0.25f, 0.75f, 0.0f}};
  ASSERT_EQ(m_device->SetPixelShaderConstantF(0, &c[0][0], 4), D3D_OK);
  Solid(0, bump0);
  Solid(1, bump1);
  Solid(2, bump2);
  Solid(3, reflection);
  const SVec n0 = Unpack(bump0), n1 = Unpack(bump1), r = Unpack(reflection), s = Unpack(specular);
  const float a = Unpack(diffuse)[3];
  for (const bool version2 : {false, true}) {
    float n[3];
    for (int i = 0; i < 3; ++i) n[i] = (2.0f * n0[i] - 1.0f) + (2.0f * n1[i] - 1.0f);
    if (version2) {
      const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      for (float& v : n) v /= length;
    }
    const float d = n[0] * c[0][0] + n[1] * c[0][1] + n[2] * c[0][2];
    SVec expected{};
    for (int i = 0; i < 3; ++i) expected[i] = c[1][i] + c[2][i] * d + c[3][i] * d * a + r[i] * s[i];
    const DWORD* tokens = g_apTerrainWaterPixelTokens[version2 ? kTerrainWaterPixel20 : kTerrainWaterPixel11];
    EXPECT_EQ(tokens[0], version2 ? 0xFFFF0200u : 0xFFFF0101u);
    EXPECT_TRUE(vorna_gl_test::GlChannelsNear(Draw(tokens, diffuse, specular), Pack(expected), 3))
        << (version2 ? "2.0" : "1.1") << " d = " << d;
  }
}

// Water pair 2: the projected texture (stage 1) times the colour.
TEST_F(TerrainWaterGlTest, TheProjectedWaterPairMultipliesTheProjectedTextureByTheColour) {
  const D3DCOLOR projected = 0xFFC08040u, diffuse = 0xFF80FFC0u;
  Solid(0, 0xFF80FF80u);
  Solid(1, projected);
  Solid(2, 0xFF80FF80u);
  const SVec p = Unpack(projected), v = Unpack(diffuse);
  const SVec expected{p[0] * v[0], p[1] * v[1], p[2] * v[2], 1.0f};
  for (const int first : {kTerrainWaterPixel11, kTerrainWaterPixel20}) {
    EXPECT_TRUE(vorna_gl_test::GlChannelsNear(Draw(g_apTerrainWaterPixelTokens[first + 1], diffuse, 0), Pack(expected), 2))
        << first;
  }
}

// The fog shader's pixel shader: colour c3, alpha 1 - vertex alpha where
// the texture's alpha is above 0.998, else 0; blended over white by alpha.
TEST_F(TerrainWaterGlTest, TheFogShadersPixelShaderBlendsItsColourWhereTheTextureIsOpaque) {
  const float c3[4] = {0.2f, 0.4f, 0.6f, 0.0f};
  ASSERT_EQ(m_device->SetPixelShaderConstantF(3, c3, 1), D3D_OK);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), D3D_OK);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), D3D_OK);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA), D3D_OK);
  const D3DCOLOR diffuse = 0x40FFFFFFu;  // vertex alpha 64
  const float a = 1.0f - 64.0f / 255.0f;
  const struct {
    D3DCOLOR texel;
    float alpha;
  } cases[] = {{0xFF808080u, a}, {0xFE808080u, 0.0f}, {0x80808080u, 0.0f}};
  for (const auto& c : cases) {
    Solid(0, c.texel);
    const SVec expected{c3[0] * c.alpha + (1.0f - c.alpha), c3[1] * c.alpha + (1.0f - c.alpha),
                        c3[2] * c.alpha + (1.0f - c.alpha), 1.0f};
    EXPECT_TRUE(vorna_gl_test::GlChannelsNear(Draw(g_apFogShaderPixelTokens[0], diffuse, 0, 0xFFFFFFFFu), Pack(expected), 2))
        << std::hex << c.texel;
  }
}

}  // namespace
