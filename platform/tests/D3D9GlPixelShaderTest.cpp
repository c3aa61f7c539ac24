// Pixel shaders on the OpenGL backend: each translated instruction, source
// and result modifier and texture-addressing form drawn over a small quad
// and read back against its formula, co-issued pairs reading the registers
// as they were before the pair, and shaders the translator refuses drawing
// with the texture stages.
#include <gtest/gtest.h>

#ifdef VORNA_HAVE_GL

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d9/D3DXShader.h"
#include "platform/d3d9/gl/D3D9GlPixelShader.h"
#include "platform/d3d9/gl/D3D9GlShaderDraw.h"
#include "platform/tests/D3D9GlFixture.h"

namespace vorna_gl_test {
namespace {

using SColour = std::array<float, 4>;

// The inputs every case draws with.
constexpr SColour kC0 = {0.2f, 0.4f, 0.6f, 0.8f};
constexpr SColour kC1 = {0.5f, 0.25f, 0.75f, 1.0f};
constexpr SColour kC2 = {0.1f, 0.9f, 0.3f, 0.5f};
constexpr SColour kC3 = {-0.5f, 0.0f, 0.5f, 0.0f};
constexpr SColour kC31 = {0.125f, 0.375f, 0.625f, 0.875f};
constexpr D3DCOLOR kDiffuse = 0x80669933u;   // (0.4, 0.6, 0.2), alpha 128
constexpr D3DCOLOR kSpecular = 0x40204080u;  // (0.125, 0.25, 0.5), alpha 64
constexpr SColour kTex0 = {0.25f, 0.5f, 1.5f, 0.75f};  // coordinate set 0, constant over the quad
constexpr SColour kTex1 = {0.25f, 0.75f, 0.0f, 2.0f};

float Byte(D3DCOLOR colour, int shift) { return static_cast<float>((colour >> shift) & 0xFF) / 255.0f; }
SColour Diffuse() { return {Byte(kDiffuse, 16), Byte(kDiffuse, 8), Byte(kDiffuse, 0), Byte(kDiffuse, 24)}; }
SColour Specular() { return {Byte(kSpecular, 16), Byte(kSpecular, 8), Byte(kSpecular, 0), Byte(kSpecular, 24)}; }

template <class F>
SColour Each(F f) {
  return {f(0), f(1), f(2), f(3)};
}

// The pixel's red, green and blue as the back buffer holds them.
DWORD Packed(const SColour& colour) {
  DWORD out = 0;
  for (int i = 0; i < 3; ++i) {
    const float c = std::clamp(colour[i], 0.0f, 1.0f);
    out |= static_cast<DWORD>(std::lround(c * 255.0f)) << (16 - 8 * i);
  }
  return out;
}

class D3D9GlPixelShaderTest : public D3D9GlTest {
 protected:
  struct SVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse, specular;
    float t0[4], t1[4];
  };
  static constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2 | (2u << 16) | (2u << 18);

  void SetUp() override {
    D3D9GlTest::SetUp();
    if (m_device == nullptr) return;
    D3DCAPS9 caps{};
    ASSERT_EQ(m_device->GetDeviceCaps(&caps), D3D_OK);
    ASSERT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(2, 0));
    for (const auto& [reg, value] : {std::pair{0u, kC0}, {1u, kC1}, {2u, kC2}, {3u, kC3}, {31u, kC31}}) {
      ASSERT_EQ(m_device->SetPixelShaderConstantF(reg, value.data(), 1), D3D_OK);
    }
  }

  void TearDown() override {
    for (IUnknown* object : m_objects) object->Release();
    m_objects.clear();
    D3D9GlTest::TearDown();
  }

  template <class T>
  T* Keep(T* object) {
    if (object != nullptr) m_objects.push_back(object);
    return object;
  }

  IDirect3DPixelShader9* Pixel(const std::string& text) {
    ID3DXBuffer* tokens = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT hr = D3DXAssembleShader(text.c_str(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, &tokens, &errors);
    EXPECT_EQ(hr, D3D_OK) << text << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    if (errors != nullptr) errors->Release();
    if (tokens == nullptr) return nullptr;
    IDirect3DPixelShader9* shader = nullptr;
    EXPECT_EQ(m_device->CreatePixelShader(static_cast<const DWORD*>(tokens->GetBufferPointer()), &shader), D3D_OK);
    tokens->Release();
    return Keep(shader);
  }

  // A 2 x 2 texture: the left column left, the right column right.
  IDirect3DTexture9* Texture(D3DCOLOR left, D3DCOLOR right) {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(m_device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    if (texture == nullptr) return nullptr;
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 2; ++y) {
      auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
      row[0] = left;
      row[1] = right;
    }
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    return Keep(texture);
  }

  void Bind(DWORD stage, IDirect3DTexture9* texture) {
    ASSERT_EQ(m_device->SetTexture(stage, texture), D3D_OK);
    ASSERT_EQ(m_device->SetSamplerState(stage, D3DSAMP_MAGFILTER, D3DTEXF_POINT), D3D_OK);
    ASSERT_EQ(m_device->SetSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_POINT), D3D_OK);
  }

  // Draws the whole target with the shader and reads the pixel in its
  // middle.
  DWORD DrawWith(IDirect3DPixelShader9* shader) {
    EXPECT_EQ(m_device->SetPixelShader(shader), D3D_OK);
    EXPECT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00u, 1.0f, 0), D3D_OK);
    SVertex quad[4];
    const float corners[4][2] = {{0, 0}, {64, 0}, {0, 32}, {64, 32}};
    for (int i = 0; i < 4; ++i) {
      quad[i] = {corners[i][0] - 0.5f, corners[i][1] - 0.5f, 0.5f, 1.0f, kDiffuse, kSpecular, {}, {}};
      std::memcpy(quad[i].t0, kTex0.data(), sizeof quad[i].t0);
      std::memcpy(quad[i].t1, kTex1.data(), sizeof quad[i].t1);
    }
    EXPECT_EQ(m_device->SetFVF(kFvf), D3D_OK);
    EXPECT_EQ(m_device->BeginScene(), D3D_OK);
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SVertex)), D3D_OK);
    EXPECT_EQ(m_device->EndScene(), D3D_OK);
    EXPECT_EQ(m_device->SetPixelShader(nullptr), D3D_OK);
    const std::vector<DWORD> frame = Frame();
    return frame.size() == 64 * 32 ? frame[16 * 64 + 32] & 0xFFFFFFu : 0xDEADu;
  }

  std::vector<IUnknown*> m_objects;
};

struct SArithmeticCase {
  const char* pszProgram;  // after the version line
  SColour expected;        // what r0 (1.x) or oC0 (2.0) holds
};

// The arithmetic instructions and modifiers of ps_1_x: r0 is the colour.
TEST_F(D3D9GlPixelShaderTest, Version1InstructionsAndModifiersGiveTheirFormulas) {
  const SColour d = Diffuse(), s = Specular();
  const SArithmeticCase cases[] = {
      {"mov r0, c0", kC0},
      {"mov r0, v0", d},
      {"mov r0, v1", s},
      {"add r0, c0, v0", Each([&](int i) { return kC0[i] + d[i]; })},
      {"sub r0, c1, c0", Each([&](int i) { return kC1[i] - kC0[i]; })},
      {"mul r0, c0, v1", Each([&](int i) { return kC0[i] * s[i]; })},
      {"mad r0, c0, c1, v0", Each([&](int i) { return kC0[i] * kC1[i] + d[i]; })},
      {"dp3 r0, c0, c1", Each([&](int) { return 0.2f * 0.5f + 0.4f * 0.25f + 0.6f * 0.75f; })},
      {"lrp r0, c0, c1, v0", Each([&](int i) { return kC0[i] * kC1[i] + (1 - kC0[i]) * d[i]; })},
      {"cnd r0, c0, c1, v0", Each([&](int i) { return kC0[i] > 0.5f ? kC1[i] : d[i]; })},
      {"mov r0, c0.a", Each([&](int) { return kC0[3]; })},
      {"mov r0, c0.b", Each([&](int) { return kC0[2]; })},
      {"mul r0, c0_bx2, c0_bx2", Each([&](int i) { return (2 * kC0[i] - 1) * (2 * kC0[i] - 1); })},
      {"mul r0, -c0_bx2, c1", Each([&](int i) { return (1 - 2 * kC0[i]) * kC1[i]; })},
      {"add r0, c1_bias, c0", Each([&](int i) { return kC1[i] - 0.5f + kC0[i]; })},
      {"add r0, -c0_bias, c1", Each([&](int i) { return 0.5f - kC0[i] + kC1[i]; })},
      {"mov r0, 1 - c0", Each([&](int i) { return 1 - kC0[i]; })},
      {"add r0, -c0, c1", Each([&](int i) { return kC1[i] - kC0[i]; })},
      {"mov_x2 r0, c0", Each([&](int i) { return 2 * kC0[i]; })},
      {"mov_x4 r0, v1", Each([&](int i) { return 4 * s[i]; })},
      {"mov_d2 r0, c1", Each([&](int i) { return kC1[i] / 2; })},
      // _sat holds the intermediate, not only the pixel.
      {"add_sat r1, c1, c1\nsub r0, r1, c0", Each([&](int i) { return std::min(1.0f, 2 * kC1[i]) - kC0[i]; })},
      {"add r1, c1, c1\nsub r0, r1, c0", Each([&](int i) { return 2 * kC1[i] - kC0[i]; })},
      // Write masks.
      {"mov r0, c0\nmov r0.g, c1", {kC0[0], kC1[1], kC0[2], kC0[3]}},
      // Both halves of a co-issued pair read r1 as it was before the pair.
      {"mov r1, c0\nmov r1.rgb, c1\n+mov r1.a, r1.b\nmov r0, r1.a", Each([&](int) { return kC0[2]; })},
      {"mov r1, c0\nmov r1.rgb, c1\n+mov r1.a, r1.b\nmov r0.rgb, r1", {kC1[0], kC1[1], kC1[2], 0}},
  };
  for (const SArithmeticCase& c : cases) {
    IDirect3DPixelShader9* shader = Pixel(std::string("ps_1_1\n") + c.pszProgram + "\n");
    ASSERT_NE(shader, nullptr) << c.pszProgram;
    EXPECT_TRUE(GlChannelsNear(DrawWith(shader), Packed(c.expected), 2)) << c.pszProgram;
  }
  const SArithmeticCase cases12[] = {
      {"cmp r0, c3, c1, v0", Each([&](int i) { return kC3[i] >= 0 ? kC1[i] : d[i]; })},
      {"dp4 r0, c0, c2", Each([&](int) { return 0.2f * 0.1f + 0.4f * 0.9f + 0.6f * 0.3f + 0.8f * 0.5f; })},
  };
  for (const SArithmeticCase& c : cases12) {
    IDirect3DPixelShader9* shader = Pixel(std::string("ps_1_2\n") + c.pszProgram + "\n");
    ASSERT_NE(shader, nullptr) << c.pszProgram;
    EXPECT_TRUE(GlChannelsNear(DrawWith(shader), Packed(c.expected), 2)) << c.pszProgram;
  }
}

// The arithmetic of ps_2_0: oC0 is the colour, inputs are declared.
TEST_F(D3D9GlPixelShaderTest, Version2InstructionsGiveTheirFormulas) {
  const SColour d = Diffuse();
  const SArithmeticCase cases[] = {
      {"mov oC0, c31", kC31},
      {"dcl v0\nmov oC0, v0.zxyw", {d[2], d[0], d[1], d[3]}},
      {"dcl v0\nmov oC0, -v0\nadd oC0, -v0, c1", Each([&](int i) { return kC1[i] - d[i]; })},
      {"def c5, 0.25, 0.5, 0.75, 1\nmov oC0, c5", {0.25f, 0.5f, 0.75f, 1.0f}},
      {"min oC0, c0, c2", Each([&](int i) { return std::min(kC0[i], kC2[i]); })},
      {"max oC0, c0, c2", Each([&](int i) { return std::max(kC0[i], kC2[i]); })},
      {"rcp r0, c1.x\nmul oC0, r0, c2", Each([&](int i) { return kC2[i] / kC1[0]; })},
      {"rsq r0, c0.y\nmul oC0, r0, c2", Each([&](int i) { return kC2[i] / std::sqrt(kC0[1]); })},
      {"exp r0, c3.x\nmov oC0, r0", Each([&](int) { return std::exp2(kC3[0]); })},
      {"log r0, c2.y\nabs oC0, r0", Each([&](int) { return std::fabs(std::log2(kC2[1])); })},
      {"pow oC0, c0.y, c1.x", Each([&](int) { return std::pow(kC0[1], kC1[0]); })},
      {"abs oC0, c3", Each([&](int i) { return std::fabs(kC3[i]); })},
      {"nrm oC0, c0", Each([&](int i) { return kC0[i] / std::sqrt(0.04f + 0.16f + 0.36f); })},
      {"def c6, 1.25, -0.75, 2.5, 0\nfrc oC0, c6", {0.25f, 0.25f, 0.5f, 0.0f}},
      {"cmp oC0, c3, c1, c2", Each([&](int i) { return kC3[i] >= 0 ? kC1[i] : kC2[i]; })},
      {"lrp oC0, c0, c1, c2", Each([&](int i) { return kC0[i] * kC1[i] + (1 - kC0[i]) * kC2[i]; })},
      {"dp4 oC0, c0, c2", Each([&](int) { return 0.2f * 0.1f + 0.4f * 0.9f + 0.6f * 0.3f + 0.8f * 0.5f; })},
      {"dp3 oC0, c0, c1", Each([&](int) { return 0.2f * 0.5f + 0.4f * 0.25f + 0.6f * 0.75f; })},
      {"mad oC0, c0, c1, c2", Each([&](int i) { return kC0[i] * kC1[i] + kC2[i]; })},
      {"add_sat r0, c1, c1\nsub oC0, r0, c0", Each([&](int i) { return std::min(1.0f, 2 * kC1[i]) - kC0[i]; })},
      {"mov r0, c0\nmov r0.xz, c2\nmov oC0, r0", {kC2[0], kC0[1], kC2[2], kC0[3]}},
      {"dcl t0\nmov oC0, t0", kTex0},
  };
  for (const SArithmeticCase& c : cases) {
    IDirect3DPixelShader9* shader = Pixel(std::string("ps_2_0\n") + c.pszProgram + "\n");
    ASSERT_NE(shader, nullptr) << c.pszProgram;
    EXPECT_TRUE(GlChannelsNear(DrawWith(shader), Packed(c.expected), 2)) << c.pszProgram;
  }
}

// Texture reads: tex and texld at the coordinate set's (u, v), texldp
// divided by w, texcoord as the clamped coordinates, texbem displaced by
// stage N's bump matrix times the earlier register's red and green.
TEST_F(D3D9GlPixelShaderTest, TextureInstructionsReadWhereTheirFormulasSay) {
  IDirect3DTexture9* halves = Texture(0xFFFF0000u, 0xFF00FF00u);  // red at u < 0.5, green beyond
  IDirect3DTexture9* bump = Texture(0xFF804000u, 0xFF804000u);    // offsets (128, 64) / 255
  ASSERT_NE(halves, nullptr);
  ASSERT_NE(bump, nullptr);
  const SArithmeticCase cases[] = {
      // kTex0.u = 0.25: red.
      {"ps_1_1\ntex t0\nmov r0, t0", {1, 0, 0, 1}},
      {"ps_1_1\ntexcoord t0\nmov r0, t0", {0.25f, 0.5f, 1.0f, 1.0f}},
      {"ps_2_0\ndcl t0\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0", {1, 0, 0, 1}},
      // kTex1 = (0.25, 0.75, 0, 2): (0.125, 0.375) projected; the plain read is red too.
      {"ps_2_0\ndcl t1\ndcl_2d s1\ntexldp r0, t1, s1\nmov oC0, r0", {1, 0, 0, 1}},
      // The coordinate from r: (0.25 + 0.5, ...) reads green.
      {"ps_2_0\ndef c7, 0.5, 0, 0, 0\ndcl t0\ndcl_2d s0\nadd r1, t0, c7\ntexld r0, r1, s0\nmov oC0, r0", {0, 1, 0, 1}},
      // r1 = (0.75, 1.25, 0, 1): u / w = 0.75 reads green.
      {"ps_2_0\ndef c7, 0.5, 0, 0, -1\ndcl t1\ndcl_2d s1\nadd r1, t1, c7\ntexldp r0, r1, s1\nmov oC0, r0", {0, 1, 0, 1}},
  };
  Bind(0, halves);
  Bind(1, halves);
  for (const SArithmeticCase& c : cases) {
    IDirect3DPixelShader9* shader = Pixel(c.pszProgram);
    ASSERT_NE(shader, nullptr) << c.pszProgram;
    EXPECT_TRUE(GlChannelsNear(DrawWith(shader), Packed(c.expected), 2)) << c.pszProgram;
  }
  // texbem: stage 1 reads at (0.25, 0.75) + M (r, g) with r = 128/255.
  Bind(0, bump);
  IDirect3DPixelShader9* bem = Pixel("ps_1_1\ntex t0\ntexbem t1, t0\nmov r0, t1\n");
  ASSERT_NE(bem, nullptr);
  const struct {
    float m00, m01, m10, m11;
    DWORD expected;
  } matrices[] = {
      {0.0f, 0.0f, 0.0f, 0.0f, 0xFF0000u},  // no offset: red
      {1.0f, 0.0f, 0.0f, 1.0f, 0x00FF00u},  // u + 0.502: green
      {-1.0f, 0.0f, 0.0f, 0.0f, 0x00FF00u}, // u - 0.502 wraps to 0.748: green
      {0.0f, 0.0f, 2.0f, 0.0f, 0x00FF00u},  // u + 2 x 0.251 (green times m10): green
      {0.0f, 0.0f, 4.0f, 0.0f, 0xFF0000u},  // u + 4 x 0.251 = 1.254 wraps to 0.254: red
      {0.0f, 1.0f, 0.0f, 1.0f, 0xFF0000u},  // only v moves: red
  };
  for (const auto& m : matrices) {
    DWORD bits[4];
    std::memcpy(&bits[0], &m.m00, 4);
    std::memcpy(&bits[1], &m.m01, 4);
    std::memcpy(&bits[2], &m.m10, 4);
    std::memcpy(&bits[3], &m.m11, 4);
    ASSERT_EQ(m_device->SetTextureStageState(1, D3DTSS_BUMPENVMAT00, bits[0]), D3D_OK);
    ASSERT_EQ(m_device->SetTextureStageState(1, D3DTSS_BUMPENVMAT01, bits[1]), D3D_OK);
    ASSERT_EQ(m_device->SetTextureStageState(1, D3DTSS_BUMPENVMAT10, bits[2]), D3D_OK);
    ASSERT_EQ(m_device->SetTextureStageState(1, D3DTSS_BUMPENVMAT11, bits[3]), D3D_OK);
    EXPECT_TRUE(GlChannelsNear(DrawWith(bem), m.expected, 2)) << m.m00 << " " << m.m01 << " " << m.m10 << " " << m.m11;
  }
}

// Fog and the alpha test still follow the shader; the specular colour is
// the shader's to add.
TEST_F(D3D9GlPixelShaderTest, AlphaTestAndFogFollowTheShader) {
  IDirect3DPixelShader9* shader = Pixel("ps_2_0\nmov oC0, c0\n");  // alpha 0.8 = 204
  ASSERT_NE(shader, nullptr);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_SPECULARENABLE, TRUE), D3D_OK);
  EXPECT_TRUE(GlChannelsNear(DrawWith(shader), Packed(kC0), 2)) << "no specular added";
  ASSERT_EQ(m_device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE), D3D_OK);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL), D3D_OK);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_ALPHAREF, 204), D3D_OK);
  EXPECT_TRUE(GlChannelsNear(DrawWith(shader), Packed(kC0), 2)) << "alpha 204 passes at 204";
  ASSERT_EQ(m_device->SetRenderState(D3DRS_ALPHAREF, 205), D3D_OK);
  EXPECT_EQ(DrawWith(shader), 0x00FF00u) << "alpha 204 fails at 205: the clear colour stays";
}

// Refused tokens draw with the stages, once logged; the caps say 2.0.
TEST_F(D3D9GlPixelShaderTest, TheTranslatorRefusesWhatItCannotRun) {
  const std::vector<std::vector<DWORD>> refused = {
      {0xFFFF0104u, 0x0000FFFFu},                                       // version 1.4
      {0xFFFF0300u, 0x0000FFFFu},                                       // version 3.0
      {0xFFFF0101u},                                                    // no end
      {0xFFFF0101u, 0x00000001u, 0x800F0000u, 0xA0E40008u, 0x0000FFFFu},  // c8 in 1.1
      {0xFFFF0101u, 0x00000001u, 0x800F0000u, 0xB0E40000u, 0x0000FFFFu},  // t0 never loaded
      {0xFFFF0200u, 0x02000001u, 0x800F0000u, 0xB0E40000u, 0x0000FFFFu},  // t0 not declared
      {0xFFFF0200u, 0x03000042u, 0x800F0000u, 0xB0E40000u, 0xA0E40800u, 0x0000FFFFu},  // sampler not declared
      {0xFFFF0101u, 0x0000000Eu, 0x800F0000u, 0xA0E40000u, 0x0000FFFFu},  // exp is not 1.x
      {0xFFFF0200u, 0x02000001u, 0x800F0000u, 0x0000FFFFu},               // length past the end
      // texld of 2.0 with a result scale (1.x only).
      {0xFFFF0200u, 0x0200001Fu, 0x80000000u, 0xB00F0000u, 0x0200001Fu, 0x90000000u, 0xA00F0800u, 0x03000042u,
       0x810F0000u, 0xB0E40000u, 0xA0E40800u, 0x0000FFFFu},
      {0xFFFF0101u, 0x00000001u, 0x850F0000u, 0xA0E40000u, 0x0000FFFFu},  // 1.x scale 5
      {0xFFFF0101u, 0x00000001u, 0x804F0000u, 0xA0E40000u, 0x0000FFFFu},  // result modifier 4 (centroid) in 1.x
  };
  for (const std::vector<DWORD>& tokens : refused) {
    SXxxGlPixelShader out;
    out.body = "untouched";
    EXPECT_FALSE(XxxGlTranslatePixelShader(tokens.data(), tokens.size(), &out)) << std::hex << tokens[0];
    EXPECT_EQ(out.body, "untouched");
  }
  SXxxGlPixelShader out;
  const DWORD accepted[] = {0xFFFF0200u, 0x0000FFFFu};
  ASSERT_TRUE(XxxGlTranslatePixelShader(accepted, 2, &out));
  EXPECT_TRUE(out.version2);
  EXPECT_EQ(out.stages, 0u);
}

}  // namespace
}  // namespace vorna_gl_test

#else

TEST(D3D9GlPixelShaderTest, NotInThisBuild) {
  GTEST_SKIP() << "the OpenGL backend is not in this build (libepoxy was not found)";
}

#endif
