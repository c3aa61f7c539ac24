// The corner-colour and pixel-shader forms of the device's 2-D quad on the
// recording backend.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/device/W3DebugFont.h"
#include "engine/device/tests/W3DeviceFixture.h"
#include "engine/shaders/W3ShaderManager.h"
#include "engine/texture/W3Texture.h"

namespace {

// Checks what the device's 2-D quad calls send to Direct3D, by reading back the recorded draws and
// pixel shader calls. Start opens a device with a chosen pixel shader version, makes a texture and
// begins a frame, so it must run before a test draws; TearDown ends that frame. The tests then
// look at the four vertices of the single draw for colours, positions and the specular value that
// carries the shader's parameter.
constexpr DWORD kQuadShaderTokens[] = {0xFFFF0101u, 0x0000FFFFu};

class W3QuadFormsTest : public W3DeviceFixture {
 protected:
  void Start(DWORD pixelShaderVersion) {
    SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
    config.caps.PixelShaderVersion = pixelShaderVersion;
    XxxD3DNullConfigure(config);
    OpenAndCreate();
    ASSERT_EQ(m_pDevice->CreateTexture(&m_pTexture, 16, 16, D3DFMT_A8R8G8B8, 1), XXX_OK);
    ASSERT_EQ(m_pDevice->BeginFrame(0, nullptr, nullptr), XXX_OK);
    // Forgets the calls made by the setup, so a test sees only its own.
    XxxD3DNullClearCalls();
  }
  void TearDown() override {
    // The frame must end while the device still exists, so this precedes the base teardown. The
    // device is null if opening it failed.
    if (m_pDevice != nullptr) m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
    W3DeviceFixture::TearDown();
  }
  // Gives an empty list unless exactly one draw of four vertices was recorded, so a size of 4 also
  // proves that there was a single quad.
  static std::vector<SW3TextVertex> Vertices() {
    std::vector<SW3TextVertex> vertices;
    const std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
    if (draws.size() != 1 || draws[0].vertices.size() != 4 * sizeof(SW3TextVertex)) return vertices;
    vertices.resize(4);
    std::memcpy(vertices.data(), draws[0].vertices.data(), 4 * sizeof(SW3TextVertex));
    return vertices;
  }

  CW3Texture* m_pTexture = nullptr;
  // Left, top, right, bottom: a square of 20 by 20 pixels.
  const RECT m_Dest{10, 20, 30, 40};
};

TEST_F(W3QuadFormsTest, EachCornerGetsItsColour) {
  Start(D3DPS_VERSION(0, 0));
  const D3DCOLOR corners[4] = {0xFF112233u, 0x80445566u, 0x01778899u, 0xFFAABBCCu};
  ASSERT_EQ(m_pDevice->DrawQuad2DCorners(m_pTexture, &m_Dest, nullptr, nullptr, corners, 0, 0, 1), XXX_OK);
  const std::vector<SW3TextVertex> v = Vertices();
  ASSERT_EQ(v.size(), 4u);
  // The corner colours go to the vertices in array order, each with its own alpha.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(v[static_cast<std::size_t>(i)].diffuse, corners[i]) << i;
  // Positions are moved by half a pixel, which lines texels up with pixels in Direct3D 9: left 10
  // becomes 9.5, and bottom 40 becomes 39.5 at vertex 2.
  EXPECT_FLOAT_EQ(v[0].x, 9.5f);
  EXPECT_FLOAT_EQ(v[2].y, 39.5f);
  // Four clear corners draw nothing; no destination is refused.
  XxxD3DNullClearCalls();
  const D3DCOLOR clear[4] = {0, 0, 0, 0};
  // Fully clear corners count as success, not as an error, although nothing is drawn.
  EXPECT_EQ(m_pDevice->DrawQuad2DCorners(m_pTexture, &m_Dest, nullptr, nullptr, clear, 0, 0, 1), XXX_OK);
  EXPECT_EQ(m_pDevice->DrawQuad2DCorners(m_pTexture, nullptr, nullptr, nullptr, corners, 0, 0, 1), W3_E_INVALIDARG);
  EXPECT_TRUE(XxxD3DNullDraws().empty());
}

TEST_F(W3QuadFormsTest, TheShaderIsBoundAroundTheQuadWithItsValue) {
  Start(D3DPS_VERSION(1, 4));
  CW3PixelShader* shader = nullptr;
  ASSERT_EQ(m_pDevice->CreatePixelShaderFromTokens(&shader, kQuadShaderTokens), XXX_OK);
  XxxD3DNullClearCalls();
  ASSERT_EQ(m_pDevice->DrawQuad2DShaded(m_pTexture, &m_Dest, nullptr, nullptr, 0xFF808080u, 0, 0, 1, shader,
                                        0x11223344u),
            XXX_OK);
  const std::vector<SXxxD3DCall> sets = XxxD3DNullCallsOf("IDirect3DDevice9::SetPixelShader");
  // The first call binds the shader and the second sets null again, so later draws do not inherit
  // it.
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_NE(sets[0].args[0], 0u);
  EXPECT_EQ(sets[1].args[0], 0u);
  const std::vector<SW3TextVertex> v = Vertices();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0].diffuse, 0xFF808080u);
  // The shader's value travels in the vertices' specular colour, replacing the 0 passed as the
  // ordinary specular argument.
  EXPECT_EQ(v[0].specular, 0x11223344u);
  // Without a shader: the plain quad, no shader calls.
  XxxD3DNullClearCalls();
  ASSERT_EQ(m_pDevice->DrawQuad2DShaded(m_pTexture, &m_Dest, nullptr, nullptr, 0xFF808080u, 0x05060708u, 0, 1,
                                        nullptr, 0x11223344u),
            XXX_OK);
  EXPECT_TRUE(XxxD3DNullCallsOf("IDirect3DDevice9::SetPixelShader").empty());
  // With no shader the ordinary specular argument is used and 0x11223344 is dropped.
  EXPECT_EQ(Vertices().at(0).specular, 0x05060708u);
}

TEST_F(W3QuadFormsTest, WithoutPixelShadersTheShadedFormIsThePlainQuad) {
  Start(D3DPS_VERSION(0, 0));
  ASSERT_FALSE(m_pDevice->HasPixelShaders());
  CW3PixelShader* shader = nullptr;
  // The device makes no pixel shaders; any pointer stands for one, untouched.
  alignas(16) static BYTE stand[64];
  // The bytes are no real shader object. This works only because the call must not follow the
  // pointer when the device has no pixel shaders.
  shader = reinterpret_cast<CW3PixelShader*>(stand);
  ASSERT_EQ(m_pDevice->DrawQuad2DShaded(m_pTexture, &m_Dest, nullptr, nullptr, 0xFF808080u, 0x05060708u, 0, 1,
                                        shader, 0x11223344u),
            XXX_OK);
  EXPECT_TRUE(XxxD3DNullCallsOf("IDirect3DDevice9::SetPixelShader").empty());
  ASSERT_EQ(Vertices().size(), 4u);
  // The ordinary specular colour again, as if no shader had been passed.
  EXPECT_EQ(Vertices()[0].specular, 0x05060708u);
}

}  // namespace
