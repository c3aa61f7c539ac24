// Effects drawn on the recording Direct3D backend: a device with its sprite
// batch inside a frame, effects bound to it and read from scripts, a small
// texture on the fallback provider, and what the backend recorded: the
// indexed draws with the render states set by then, and the sprites'
// vertices read back from the batch's ring.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/device/W3SpriteBatch.h"
#include "engine/objects/tests/W3ObjectFixture.h"
#include "particles/effect/EffectCurve.h"
#include "particles/effect/EffectFileWriter.h"
#include "particles/effect/ParticleEffect.h"
#include "particles/effect/PmsCompiler.h"
#include "platform/d3d9/D3D9Null.h"

// What the device held when one indexed draw ran.
struct SParticleDraw {
  UINT triangles = 0;
  UINT baseVertex = 0;
  UINT vertices = 0;
  DWORD texture = 0;
  std::map<DWORD, DWORD> states;
  DWORD State(DWORD state) const {
    const auto found = states.find(state);
    return found == states.end() ? 0xDEADu : found->second;
  }
};

// A sprite as drawn: the centre of its four corners, its colour and the
// texture rectangle.
struct SParticleSprite {
  D3DXVECTOR3 centre;
  D3DXVECTOR3 corner0;  // the first corner, less the centre
  D3DCOLOR colour;
  float u0, v0, u1, v1;
};

// A 2 x 2 white picture with full alpha, as a TGA file (type 2, 32 bits,
// top-left origin).
inline std::vector<BYTE> ParticleTestTga() {
  std::vector<BYTE> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 0x28};
  for (int i = 0; i < 16; ++i) bytes.push_back(0xFF);
  return bytes;
}

inline constexpr const char* kParticleTestTexture = "Textures\\Spark.tga";

class ParticleDrawFixture : public W3ObjectFixture {
 protected:
  void SetUp() override {
    W3ObjectFixture::SetUp();
    m_Fallback.Put(kParticleTestTexture, ParticleTestTga());
    ASSERT_EQ(m_pDevice->BeginFrame(0, nullptr, nullptr), XXX_OK);
    D3DXMatrixIdentity(&m_Identity);
    ClearCalls();
  }

  void TearDown() override {
    m_Effects.clear();
    if (m_pDevice != nullptr) {
      EXPECT_EQ(m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr), XXX_OK);
    }
    W3ObjectFixture::TearDown();
  }

  // An effect bound to the device and read from the script; the fixture
  // keeps it.
  CParticleEffect* Effect(const std::string& script, const CCurveList& curves = CCurveList()) {
    auto effect = std::make_unique<CParticleEffect>();
    effect->Bind(m_pDevice, m_pDevice->GetSpriteBatch(), &m_Fallback, &m_Main, 1);
    const std::vector<BYTE> file = WriteEffectFile(script, curves);
    EXPECT_EQ(effect->Load(file.data(), static_cast<UINT>(file.size()), "test.efx"), 0u);
    EXPECT_STREQ(g_PmsCompiler.GetErrorText(), "") << script;
    m_Effects.push_back(std::move(effect));
    return m_Effects.back().get();
  }

  // The effect's clock at ms (the scripts run their clock on milliseconds,
  // "GlobalLengthInMS = 0"), updated and drawn at the origin.
  void DrawAt(CParticleEffect* effect, INT ms, D3DCOLOR colour = 0xFFFFFFFFu, float brightness = 1.0f,
              float opacity = 1.0f) {
    effect->SetTime(0, ms);
    effect->Update(&m_Identity, 0);
    effect->Render(&m_Identity, colour, brightness, opacity);
  }

  // Empties the log and takes the render states as they are now.
  void ClearCalls() {
    m_Baseline.clear();
    IDirect3DDevice9* d3d = m_pDevice->GetD3DDevice();
    for (DWORD state = 0; state < 256; ++state) {
      DWORD value = 0;
      if (d3d->GetRenderState(static_cast<D3DRENDERSTATETYPE>(state), &value) == D3D_OK) m_Baseline[state] = value;
    }
    XxxD3DNullClearCalls();
  }

  std::vector<SParticleDraw> Draws() const {
    std::vector<SParticleDraw> draws;
    std::map<DWORD, DWORD> states = m_Baseline;
    const std::vector<SXxxD3DDraw> recorded = XxxD3DNullDraws();
    std::size_t next = 0;
    for (const SXxxD3DCall& call : XxxD3DNullCalls()) {
      if (call.method == "IDirect3DDevice9::SetRenderState" && call.args.size() == 2) states[call.args[0]] = call.args[1];
      if (call.method != "IDirect3DDevice9::DrawIndexedPrimitive") continue;
      while (next < recorded.size() && recorded[next].method != "DrawIndexedPrimitive") ++next;
      if (next == recorded.size()) break;
      const SXxxD3DDraw& d = recorded[next++];
      SParticleDraw draw;
      draw.triangles = d.primitiveCount;
      draw.baseVertex = static_cast<UINT>(d.baseVertexIndex);
      draw.vertices = d.numVertices;
      draw.texture = d.textures[0];
      draw.states = states;
      draws.push_back(draw);
    }
    return draws;
  }

  UINT Quads() const {
    UINT quads = 0;
    for (const SParticleDraw& draw : Draws()) quads += draw.triangles / 2;
    return quads;
  }

  // The sprites of every draw since the log was emptied, in drawing order.
  std::vector<SParticleSprite> Sprites() const {
    std::vector<SParticleSprite> sprites;
    IDirect3DVertexBuffer9* buffer = m_pDevice->GetSpriteBatch()->GetVertexBuffer();
    void* data = nullptr;
    EXPECT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    const SW3SpriteVertex* vertices = static_cast<const SW3SpriteVertex*>(data);
    for (const SParticleDraw& draw : Draws()) {
      for (UINT q = 0; q < draw.vertices / 4; ++q) {
        const SW3SpriteVertex* v = vertices + draw.baseVertex + 4 * q;
        SParticleSprite sprite;
        sprite.centre = D3DXVECTOR3((v[0].x + v[1].x + v[2].x + v[3].x) / 4.0f, (v[0].y + v[1].y + v[2].y + v[3].y) / 4.0f,
                                    (v[0].z + v[1].z + v[2].z + v[3].z) / 4.0f);
        sprite.corner0 = D3DXVECTOR3(v[0].x, v[0].y, v[0].z) - sprite.centre;
        sprite.colour = v[0].colour;
        sprite.u0 = v[0].u;
        sprite.v0 = v[0].v;
        sprite.u1 = v[3].u;
        sprite.v1 = v[3].v;
        sprites.push_back(sprite);
      }
    }
    buffer->Unlock();
    return sprites;
  }

  D3DXMATRIX m_Identity;
  std::map<DWORD, DWORD> m_Baseline;
  std::vector<std::unique_ptr<CParticleEffect>> m_Effects;
};
