// The terrain drawer's passes over the ground: the water with its scrolling
// bump layers and reflection (pixel-shader and fixed-function forms), the
// water under a projected texture, the fog-of-war texture, the coloured fog
// layers, the untextured surfaces for stencil marks and textures projected
// through a matrix.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/errors/ResultCodes.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3DeviceResults.h"
#include "engine/shaders/W3ShaderManager.h"
#include "engine/texture/W3Texture.h"
#include "engine/world/ShadowMap.h"
#include "engine/world/TerrainRenderer.h"
#include "platform/d3d9/D3D9Formats.h"
#include "platform/d3d9/D3DXMath.h"
#include "platform/win32/Win32Time.h"
#include "world/map/Map.h"

namespace {

// Water at or below this opacity is not drawn.
constexpr float kWaterLeastOpacity = 4.0f / 255.0f;
// This is the diagonal of the stage 3 bump matrix in DrawWater, so a bump value of 1 shifts the
// reflection lookup by 0.04 of the texture's width.
constexpr float kWaterBumpScale = 0.04f;
// The projected pass bends its texture by a tenth of the distance used for the reflection.
constexpr float kProjectedWaterBumpScale = 0.004f;

// The water bit alone is not enough: a cell that also carries the A skip bit has its water left
// out. DrawFogOfWar tests the water bit directly and so covers more cells than this does.
bool IsDrawnWater(BYTE flags) { return (flags & kTerrainCellWater) != 0 && (flags & kTerrainCellSkipA) == 0; }

float Clamp1(float v) { return v > 1.0f ? 1.0f : v; }

// Rounding down rather than towards zero keeps the result from 0 up to 1 for layers that scroll
// backwards too: -0.25 becomes 0.75, so the movement stays continuous across zero.
float Fraction(float v) { return v - std::floor(v); }

// Converts an already scaled value to a byte, cutting off the fraction. The negated comparison
// also catches NaN, which would otherwise reach the cast, where an out-of-range value is
// undefined.
BYTE ColourByte(float v) {
  if (!(v > 0.0f)) return 0;
  return v >= 255.0f ? 255 : static_cast<BYTE>(v);
}

// A layer's constants: 1 / tiling (a tiling of 0 stretches the layer
// once), and the scroll fractions at t seconds.
void LayerConstants(const SWaterLayer& layer, float t, float out[4]) {
  // The shader gets a factor to multiply by instead of a divisor: a tiling of 4 gives 0.25.
  out[0] = layer.fScaleX != 0.0f ? 1.0f / layer.fScaleX : 1.0f;
  out[1] = layer.fScaleY != 0.0f ? 1.0f / layer.fScaleY : 1.0f;
  // The whole repeats are dropped because a repeating texture looks the same after each one. With
  // a direction of 0.5 at 30 seconds, 30 * 0.5 * 0.1 is 1.5 and the offset sent is 0.5.
  out[2] = Fraction(t * layer.fDirX * 0.1f);
  out[3] = Fraction(t * layer.fDirY * 0.1f);
}

}  // namespace

// Packs the opacity into alpha and a direction with components from -1 to 1 into red, green and
// blue. The bias maps -1 to 1, 0 to 128 and 1 to 255, the signed encoding that the fixed-function
// dot product stage expands again.
D3DCOLOR TerrainWaterTextureFactor(float opacity, const float direction[3]) {
  return static_cast<D3DCOLOR>(ColourByte(opacity * 255.0f)) << 24 |
         static_cast<D3DCOLOR>(ColourByte(direction[0] * 127.0f + 128.0f)) << 16 |
         static_cast<D3DCOLOR>(ColourByte(direction[1] * 127.0f + 128.0f)) << 8 |
         ColourByte(direction[2] * 127.0f + 128.0f);
}

// Gathers the visible cells that the predicate accepts into m_pBatch and returns their number.
// Each call starts at the first entry again, so a result must be drawn before the next collection.
// Callers check that m_pBatch exists first. The running index of the visible cell is stored with
// the coordinates because it finds the cell's prebuilt vertices later.
template <class F>
DWORD CTerrainRenderer::CollectCells(F&& pick) {
  DWORD count = 0;
  ForEachVisible([&](LONG x, LONG y, LONG index) {
    if (!pick(x, y, m_pMap->GetCell(x, y)->ucFlags)) return;
    m_pBatch[count++] = STerrainBatchEntry{static_cast<DWORD>(index), static_cast<WORD>(x), static_cast<WORD>(y)};
  });
  return count;
}

// Draws the collected cells in as many rounds as the vertex buffer needs, since a lock may grant
// fewer vertices than requested. For 100 cells it asks for 400 vertices; a grant of 256 draws 64
// quads, and the next round asks for the remaining 144. The callback must fill the four vertices
// of one quad.
template <class F>
DWORD CTerrainRenderer::DrawCollected(DWORD count, F&& fill) {
  DWORD done = 0;
  while (done < count) {
    STerrainVertex* out = nullptr;
    DWORD granted = 0;
    const DWORD locked = LockVertices(4 * (count - done), &out, &granted);
    if (XxxFailed(locked)) return locked;
    // Only whole quads are used; a grant that is not a multiple of four leaves its last vertices
    // unfilled.
    const DWORD quads = granted / 4;
    for (DWORD q = 0; q < quads; ++q) fill(m_pBatch[done + q], out + 4 * q);
    const DWORD drawn = DrawQuads(quads);
    if (XxxFailed(drawn)) return drawn;
    // A grant too small for one quad would leave the counter where it is, so the loop ends here
    // instead of running forever.
    if (quads == 0) break;
    done += quads;
  }
  return XXX_OK;
}

// A time set in m_WaterTime takes precedence over the system tick count, which lets the scroll be
// held or driven from outside. Both are in milliseconds.
float CTerrainRenderer::WaterSeconds() const {
  const DWORD ms = m_WaterTime.has_value() ? *m_WaterTime : GetTickCount();
  return static_cast<float>(ms) / 1000.0f;
}

// Uploads the matrices, the lighting, the camera and the scroll offsets that the water shaders
// read, then the texture factor for the fixed-function stages. The current view matrix, light
// block and water material must be set before this runs.
void CTerrainRenderer::SetWaterConstants(bool pixel) {
  IDirect3DDevice9* d3d = m_pDevice->GetD3DDevice();
  SetMatrixConstants(true);
  const SWorldLightBlock& e = m_Light;
  const SWaterMaterial& w = m_WaterMaterial;
  // Row i of the array lands in register i + 4, so the light direction in row 3 is c7 and the four
  // layers in rows 7 to 10 are c11 to c14. Moving a row means changing the shaders as well.
  float c[13][4] = {};  // c4 .. c16
  const float ambient[3] = {w.ambient.fRed, w.ambient.fGreen, w.ambient.fBlue};
  const float addition[3] = {w.emissive.fRed, w.emissive.fGreen, w.emissive.fBlue};
  const float colour[3] = {w.diffuse.fRed, w.diffuse.fGreen, w.diffuse.fBlue};
  const float specular[3] = {w.specular.fRed, w.specular.fGreen, w.specular.fBlue};
  for (int i = 0; i < 3; ++i) {
    // Ambient light and the material's own glow are summed here once, and the sum is held at 1.
    // The diffuse and specular products below are passed on without a limit.
    c[0][i] = Clamp1(e.ambient[i] * ambient[i] + addition[i]);
    c[1][i] = e.diffuse[i] * colour[i];
    c[2][i] = e.specular[i] * specular[i];
  }
  // The water's opacity travels in the fourth component of the diffuse colour.
  c[1][3] = w.diffuse.fAlpha;
  // The light's direction is reversed before it is normalised. A zero vector skips the normalising
  // and goes up as zero, so no division by its length takes place.
  D3DXVECTOR3 direction(-e.direction[0], -e.direction[1], -e.direction[2]);
  D3DXVECTOR3 normal = direction;
  if (direction.x != 0.0f || direction.y != 0.0f || direction.z != 0.0f) D3DXVec3Normalize(&normal, &direction);
  c[3][0] = normal.x;
  c[3][1] = normal.y;
  c[3][2] = normal.z;
  c[3][3] = w.fSpecularSharpness;
  c[4][0] = 2.0f;
  c[4][1] = 1.0f;
  c[4][2] = 0.5f;
  D3DXMATRIX inverse;
  // D3DXMatrixInverse returns null for a matrix that cannot be inverted, and the identity then
  // stands in so that the rows read below hold defined values.
  if (D3DXMatrixInverse(&inverse, nullptr, &m_View) == nullptr) D3DXMatrixIdentity(&inverse);
  // In the inverse of a view matrix the fourth row is the camera's position in the world and the
  // third row is the direction it looks in.
  c[5][0] = inverse._41;
  c[5][1] = inverse._42;
  c[5][2] = inverse._43;
  c[6][0] = inverse._31;
  c[6][1] = inverse._32;
  c[6][2] = inverse._33;
  // The time is read once for the four layers, so they scroll from the same instant within a draw.
  const float t = WaterSeconds();
  for (int layer = 0; layer < 4; ++layer) LayerConstants(w.aLayers[layer], t, c[7 + layer]);
  c[11][0] = 2.0f;
  c[11][1] = 0.1f;
  // The scroll offsets of the last layer are repeated here, because this row is also handed to the
  // pixel shader, which does not receive the layer rows.
  c[11][2] = c[10][2];
  c[11][3] = c[10][3];
  c[12][0] = m_afFogBlock[4];
  c[12][1] = m_afFogBlock[5];
  c[12][2] = 1.0f;
  d3d->SetVertexShaderConstantF(4, &c[0][0], 13);
  // The pixel shader's values are copied from the array just uploaded, so both shaders light the
  // water with the same numbers, though under different registers.
  if (pixel) {
    // c0 the light direction, c1-c3 the colours, c4 = c15, c5 the view
    // direction.
    const float p[6][4] = {{c[3][0], c[3][1], c[3][2], 0.0f},
                           {c[0][0], c[0][1], c[0][2], c[0][3]},
                           {c[1][0], c[1][1], c[1][2], c[1][3]},
                           {c[2][0], c[2][1], c[2][2], c[2][3]},
                           {c[11][0], c[11][1], c[11][2], c[11][3]},
                           {c[6][0], c[6][1], c[6][2], c[6][3]}};
    d3d->SetPixelShaderConstantF(0, &p[0][0], 6);
  }
  // The factor carries the same normalised direction as c7, because the fixed-function dot product
  // can read it only from a colour.
  const float packed[3] = {normal.x, normal.y, normal.z};
  m_pDevice->SetRenderStateCached(D3DRS_TEXTUREFACTOR, TerrainWaterTextureFactor(w.diffuse.fAlpha, packed));
}

// Draws the visible water cells with two methods that share the vertex data: a pixel shader with a
// reflection, or five texture stages without one. The early returns come before the first state
// change, so a call with nothing to draw leaves the device as it was. No visible cells is an error
// result, while no water or nearly transparent water counts as success.
DWORD CTerrainRenderer::DrawWater(DWORD, bool) {
  if (m_dwVisibleCells == 0) return E_FAIL;
  if (m_bAnyWater == 0 || m_WaterMaterial.diffuse.fAlpha <= kWaterLeastOpacity) return XXX_OK;
  if (m_pVertexBuffer == nullptr || m_pBatch == nullptr) return W3_E_NODEVICEOBJECT;
  const DWORD count = CollectCells([](LONG, LONG, BYTE flags) { return IsDrawnWater(flags); });
  if (count == 0) return XXX_OK;
  // Both the setting and a created shader are required; without either, the fixed-function path
  // draws the water.
  const bool pixel = m_bPixelShaderWater && m_apWaterPixelShaders[0] != nullptr;
  m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, FALSE);
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, FALSE);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CCW);
  BindBuffers();
  if (pixel) {
    m_pDevice->SetVertexShaderPair(m_apPrograms[kTerrainProgramWater1]);
    m_pDevice->SetPixelShader(m_apWaterPixelShaders[0]);
    SetWaterConstants(true);
    for (DWORD sampler : {2u, 3u}) {
      m_pDevice->SetSamplerStateCached(sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
      m_pDevice->SetSamplerStateCached(sampler, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    }
    // The matrix has equal values on its diagonal and zeros elsewhere, so the bump offset is
    // scaled but not turned. These states take a DWORD, so the floats are passed as their bit
    // patterns.
    m_pDevice->SetTextureStageStateCached(3, D3DTSS_BUMPENVMAT00, XxxD3DFloatBits(kWaterBumpScale));
    m_pDevice->SetTextureStageStateCached(3, D3DTSS_BUMPENVMAT01, XxxD3DFloatBits(0.0f));
    m_pDevice->SetTextureStageStateCached(3, D3DTSS_BUMPENVMAT10, XxxD3DFloatBits(0.0f));
    m_pDevice->SetTextureStageStateCached(3, D3DTSS_BUMPENVMAT11, XxxD3DFloatBits(kWaterBumpScale));
    m_pDevice->SetTextureStageStateCached(3, D3DTSS_BUMPENVLSCALE, XxxD3DFloatBits(1.0f));
    m_pDevice->SetTextureStageStateCached(3, D3DTSS_BUMPENVLOFFSET, XxxD3DFloatBits(0.0f));
    // One bump texture feeds three stages, and the layers differ only by their tiling and scroll
    // constants. Stage 3 holds the reflection that they distort.
    for (DWORD stage = 0; stage < 3; ++stage) m_pDevice->SetTexture(stage, m_pWaterBump, 0);
    m_pDevice->SetTexture(3, m_pWaterReflection, 0);
  } else {
    m_pDevice->SetVertexShaderPair(m_apPrograms[kTerrainProgramWater2]);
    SetWaterConstants(false);
    m_pDevice->SetTexture(0, m_pWaterBump, 0);
    m_pDevice->SetTexture(1, m_pWaterBump, 0);
    // Stage: colour operation and arguments, alpha operation and argument.
    const struct {
      // The rows form a chain: take the first bump sample, add the second one around a middle of
      // 0.5 (0.6 and 0.7 give 0.8), take the dot product with the light direction in the texture
      // factor, then multiply by the vertex colour. Alpha comes from the vertex shader's diffuse
      // output throughout, and the last row ends the chain.
      DWORD colourOp, colourArg1, colourArg2, alphaOp, alphaArg1;
    } stages[5] = {
        {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_DIFFUSE},
        {D3DTOP_ADDSIGNED, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_DIFFUSE},
        {D3DTOP_DOTPRODUCT3, D3DTA_TFACTOR, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_DIFFUSE},
        {D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_CURRENT},
        {D3DTOP_DISABLE, D3DTA_CURRENT, D3DTA_CURRENT, D3DTOP_DISABLE, D3DTA_CURRENT},
    };
    for (DWORD stage = 0; stage < 5; ++stage) {
      m_pDevice->SetTextureStageStateCached(stage, D3DTSS_COLOROP, stages[stage].colourOp);
      m_pDevice->SetTextureStageStateCached(stage, D3DTSS_ALPHAOP, stages[stage].alphaOp);
      // A disabled stage reads no arguments, so its remaining states are left alone.
      if (stages[stage].colourOp == D3DTOP_DISABLE) continue;
      m_pDevice->SetTextureStageStateCached(stage, D3DTSS_COLORARG1, stages[stage].colourArg1);
      m_pDevice->SetTextureStageStateCached(stage, D3DTSS_COLORARG2, stages[stage].colourArg2);
      m_pDevice->SetTextureStageStateCached(stage, D3DTSS_ALPHAARG1, stages[stage].alphaArg1);
    }
  }
  // Positions come from the flat water surface, while the colours and the normal come from the
  // prebuilt terrain vertices of the same cell.
  const DWORD drawn = DrawCollected(count, [this](const STerrainBatchEntry& entry, STerrainVertex* out) {
    FlatWaterQuad(entry.x, entry.y, out);
    // Prebuilt vertices lie four to a visible cell, in visiting order. The stored visible index
    // must be used here, as the position in the batch differs once cells have been skipped.
    const STerrainPrebuilt* in = m_pPrebuilt + 4 * entry.visibleIndex;
    for (int k = 0; k < 4; ++k) {
      // Vertex alpha is forced to opaque, as the material's opacity is supplied separately through
      // the constants and the texture factor.
      out[k].colour = in[k].colour | 0xFF000000u;
      out[k].colour2 = in[k].colour2;
      out[k].normal = in[k].normal;
    }
  });
  if (XxxFailed(drawn)) return drawn;
  m_pDevice->SetPixelShader(nullptr);
  // The counter is unsigned, so the loop has to stop at 1; a condition of at least 0 would always
  // hold. Stage 0 keeps its texture.
  for (DWORD stage = 3; stage >= 1; --stage) m_pDevice->SetTexture(stage, nullptr, 0);
  if (!pixel) {
    // The stages past the first go back off, so that the draws after this
    // one read one stage again.
    m_pDevice->SetTextureStageStateCached(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    m_pDevice->SetTextureStageStateCached(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  }
  m_pDevice->Set3DBlendStates();
  m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
  return XXX_OK;
}

// Darkens or tints the water by a texture projected from above it. The caller binds that texture
// beforehand, on stage 1 for the pixel shader path and on stage 0 for the fixed-function one. The
// matrix is expected untransposed, unlike in DrawProjectedTextureRect, because it is transposed
// here.
DWORD CTerrainRenderer::DrawWaterProjected(const D3DMATRIX& textureMatrix, DWORD, D3DCOLOR colour) {
  if (m_dwVisibleCells == 0) return E_FAIL;
  if (m_bAnyWater == 0 || m_WaterMaterial.diffuse.fAlpha <= kWaterLeastOpacity) return XXX_OK;
  if (m_pVertexBuffer == nullptr || m_pBatch == nullptr) return W3_E_NODEVICEOBJECT;
  const DWORD count = CollectCells([](LONG, LONG, BYTE flags) { return IsDrawnWater(flags); });
  if (count == 0) return XXX_OK;
  // ApplyShadowToWater repeats this condition to choose the stage for its texture, so the two must
  // change together.
  const bool pixel = m_bPixelShaderWater && m_apWaterPixelShaders[1] != nullptr;
  IDirect3DDevice9* d3d = m_pDevice->GetD3DDevice();
  m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, FALSE);
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, FALSE);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CCW);
  // The frame is multiplied by what is drawn: white leaves it unchanged, and a source of 0.5 over
  // 0.8 gives 0.4.
  m_pDevice->SetRenderStateCached(D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR);
  m_pDevice->SetRenderStateCached(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  BindBuffers();
  if (pixel) {
    m_pDevice->SetVertexShaderPair(m_apPrograms[kTerrainProgramProjectedWater1]);
    m_pDevice->SetPixelShader(m_apWaterPixelShaders[1]);
    for (DWORD sampler : {1u, 2u}) {
      m_pDevice->SetSamplerStateCached(sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
      m_pDevice->SetSamplerStateCached(sampler, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    }
    m_pDevice->SetTextureStageStateCached(1, D3DTSS_BUMPENVMAT00, XxxD3DFloatBits(kProjectedWaterBumpScale));
    m_pDevice->SetTextureStageStateCached(1, D3DTSS_BUMPENVMAT01, XxxD3DFloatBits(0.0f));
    m_pDevice->SetTextureStageStateCached(1, D3DTSS_BUMPENVMAT10, XxxD3DFloatBits(0.0f));
    m_pDevice->SetTextureStageStateCached(1, D3DTSS_BUMPENVMAT11, XxxD3DFloatBits(kProjectedWaterBumpScale));
    m_pDevice->SetTextureStageStateCached(1, D3DTSS_BUMPENVLSCALE, XxxD3DFloatBits(1.0f));
    m_pDevice->SetTextureStageStateCached(1, D3DTSS_BUMPENVLOFFSET, XxxD3DFloatBits(0.0f));
    // The bump texture goes on the stages either side of stage 1, which is left as it is because
    // it holds the caller's projected texture.
    m_pDevice->SetTexture(0, m_pWaterBump, 0);
    m_pDevice->SetTexture(2, m_pWaterBump, 0);
  } else {
    m_pDevice->SetVertexShaderPair(m_apPrograms[kTerrainProgramProjectedWater2]);
    // One stage multiplies the projected texture by the vertex colour, and switching off stage 1
    // ends the chain there.
    m_pDevice->SetTextureStageStateCached(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_pDevice->SetTextureStageStateCached(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_pDevice->SetTextureStageStateCached(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    m_pDevice->SetTextureStageStateCached(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    m_pDevice->SetTextureStageStateCached(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    m_pDevice->SetTextureStageStateCached(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    m_pDevice->SetTextureStageStateCached(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    m_pDevice->SetTextureStageStateCached(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  }
  SetMatrixConstants(true);
  D3DXMATRIX transposed;
  // Transposing puts each column of the matrix into one register, so a shader can get each output
  // coordinate with a single dot product.
  D3DXMatrixTranspose(&transposed, static_cast<const D3DXMATRIX*>(&textureMatrix));
  float c[9][4] = {};  // c4 .. c12
  // The matrix fills rows 0 to 3, which are c4 to c7. The first two bump layers follow in c8 and
  // c9, and the fog-of-war mapping in c10.
  std::memcpy(&c[0][0], &transposed.m[0][0], sizeof(float) * 16);
  const float t = WaterSeconds();
  LayerConstants(m_WaterMaterial.aLayers[0], t, c[4]);
  LayerConstants(m_WaterMaterial.aLayers[1], t, c[5]);
  const CFogOfWarTexture& fog = m_FogOfWar;
  // These are the scale and offset that DrawFogOfWar applies on the CPU. The V scale is element
  // _32 because V is derived from the world's Z axis.
  c[6][0] = fog.GetScale();
  c[6][1] = fog.GetTextureMatrix()._32;
  c[6][2] = fog.GetOffsetU();
  c[6][3] = fog.GetOffsetV();
  c[7][0] = m_afFogBlock[4];
  c[7][1] = m_afFogBlock[5];
  c[7][2] = 1.0f;
  for (int i = 0; i < 4; ++i) c[8][i] = m_afFogBlock[i];
  d3d->SetVertexShaderConstantF(4, &c[0][0], 9);
  const DWORD drawn = DrawCollected(count, [this, colour](const STerrainBatchEntry& entry, STerrainVertex* out) {
    FlatWaterQuad(entry.x, entry.y, out);
    for (int k = 0; k < 4; ++k) {
      out[k].colour = colour;
      // The ground position itself serves as the texture coordinate, with Z negated, so
      // neighbouring quads join without a seam. Tiling and scroll are left to the constants above.
      out[k].u = out[k].x;
      out[k].v = -out[k].z;
    }
  });
  if (XxxFailed(drawn)) return drawn;
  m_pDevice->SetPixelShader(nullptr);
  if (pixel) m_pDevice->SetTexture(2, nullptr, 0);
  m_pDevice->SetTexture(1, nullptr, 0);
  m_pDevice->Set3DBlendStates();
  m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
  return XXX_OK;
}

// Multiplies the ground or the water by the fog-of-war texture. Having no visible cells is a
// success here, where most of the neighbouring passes report an error.
DWORD CTerrainRenderer::DrawFogOfWar(DWORD, bool useFog, bool onWater) {
  if (m_dwVisibleCells == 0) return XXX_OK;
  if (m_pVertexBuffer == nullptr || m_pBatch == nullptr) return W3_E_NODEVICEOBJECT;
  IDirect3DDevice9* d3d = m_pDevice->GetD3DDevice();
  m_FogOfWar.BindTexture(0);
  m_pDevice->SetTexture(1, nullptr, 0);
  m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, FALSE);
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, FALSE);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CCW);
  m_pDevice->SetRenderStateCached(D3DRS_ALPHAREF, 0);
  m_pDevice->SetRenderStateCached(D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR);
  m_pDevice->SetRenderStateCached(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  m_pDevice->SetRenderStateCached(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  BindBuffers();
  // The choice of program only decides how distance fog is treated; the vertices and the texture
  // mapping are the same for both.
  m_pDevice->SetVertexShaderPair(m_apPrograms[useFog ? kTerrainProgramFogged : kTerrainProgramUnfogged]);
  SetMatrixConstants(true);
  const float c[2][4] = {{m_afFogBlock[4], m_afFogBlock[5], 1.0f, 0.0f},
                         {m_afFogBlock[0], m_afFogBlock[1], m_afFogBlock[2], m_afFogBlock[3]}};
  d3d->SetVertexShaderConstantF(8, &c[0][0], 2);
  const float scaleU = m_FogOfWar.GetScale();
  const float scaleV = m_FogOfWar.GetTextureMatrix()._32;
  const float offsetU = m_FogOfWar.GetOffsetU();
  const float offsetV = m_FogOfWar.GetOffsetV();
  // The water pass takes cells with the water bit even when their A skip bit is set. The land pass
  // looks only at the B skip bit, so the ground beneath water is covered as well.
  const DWORD count = onWater ? CollectCells([](LONG, LONG, BYTE flags) { return (flags & kTerrainCellWater) != 0; })
                              : CollectCells([](LONG, LONG, BYTE flags) { return (flags & kTerrainCellSkipB) == 0; });
  const DWORD drawn = DrawCollected(count, [&](const STerrainBatchEntry& entry, STerrainVertex* out) {
    if (onWater) {
      FlatWaterQuad(entry.x, entry.y, out);
    } else {
      const STerrainPrebuilt* in = m_pPrebuilt + 4 * entry.visibleIndex;
      // Only the positions are taken from the prebuilt vertices; colour and texture coordinates
      // are zero for the moment and are filled in below for both surfaces.
      for (int k = 0; k < 4; ++k) out[k] = STerrainVertex{in[k].x, in[k].y, in[k].z, 0, 0, 0, 0.0f, 0.0f};
    }
    for (int k = 0; k < 4; ++k) {
      out[k].colour = 0xFFFFFFFFu;
      // World position maps linearly to the texture: with a scale of 1/64 and an offset of 0.01,
      // an X of 32 gives 0.51.
      out[k].u = out[k].x * scaleU + offsetU;
      out[k].v = out[k].z * scaleV + offsetV;
    }
  });
  if (XxxFailed(drawn)) return drawn;
  m_pDevice->SetSamplerStateCached(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  m_pDevice->SetSamplerStateCached(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  m_pDevice->SetTexture(0, nullptr, 0);
  m_pDevice->SetRenderStateCached(D3DRS_ALPHAREF, 8);
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW);
  m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
  m_pDevice->SetRenderStateCached(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  m_pDevice->SetRenderStateCached(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  m_pDevice->SetRenderStateCached(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  return XXX_OK;
}

// Lays one coloured fog layer over the ground or the water. A colour of zero means that the layer
// is off, and this is tested before the depth range, so an unused layer with equal start and end
// is not an error.
DWORD CTerrainRenderer::DrawFogLayer(const SWorldFogRecord& layer, bool onWater) {
  if (m_dwVisibleCells == 0) return E_FAIL;
  if (layer.colour == 0 || (onWater && m_bAnyWater == 0)) return XXX_OK;
  // A layer without depth would divide by zero: nothing to draw.
  if (!(layer.end != layer.start) || !std::isfinite(1.0f / (layer.end - layer.start))) return W3_E_INVALIDARG;
  if (m_pVertexBuffer == nullptr || m_pBatch == nullptr) return W3_E_NODEVICEOBJECT;
  IDirect3DDevice9* d3d = m_pDevice->GetD3DDevice();
  m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, FALSE);
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, FALSE);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CCW);
  m_pDevice->SetRenderStateCached(D3DRS_ALPHAREF, 0);
  BindBuffers();
  m_pDevice->SetVertexShaderPair(
      m_apPrograms[layer.heightFog != 0 ? kTerrainProgramHeightFogLayer : kTerrainProgramDepthFogLayer]);
  SetMatrixConstants(true);
  // The end and the reciprocal of the depth allow linear fog without a division per vertex: for 10
  // to 30 the factor is 0.05, and (30 - 20) * 0.05 gives 0.5 halfway. The colour's alpha byte is
  // not passed on.
  const float c[2][4] = {{layer.end, 1.0f / (layer.end - layer.start), 1.0f, 0.0f},
                         {static_cast<float>((layer.colour >> 16) & 0xFF) / 255.0f,
                          static_cast<float>((layer.colour >> 8) & 0xFF) / 255.0f,
                          static_cast<float>(layer.colour & 0xFF) / 255.0f, 0.0f}};
  d3d->SetVertexShaderConstantF(11, &c[0][0], 2);
  // Ground under water still takes part in the land pass, since only the two skip bits exclude a
  // cell there.
  const DWORD count =
      onWater ? CollectCells([](LONG, LONG, BYTE flags) { return IsDrawnWater(flags); })
              : CollectCells([](LONG, LONG, BYTE flags) { return (flags & (kTerrainCellSkipA | kTerrainCellSkipB)) == 0; });
  const DWORD drawn = DrawCollected(count, [this, onWater](const STerrainBatchEntry& entry, STerrainVertex* out) {
    if (onWater) {
      FlatWaterQuad(entry.x, entry.y, out);
    } else {
      TerrainQuad(entry.x, entry.y, out);
    }
  });
  if (XxxFailed(drawn)) return drawn;
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW);
  m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
  m_pDevice->SetRenderStateCached(D3DRS_ALPHAREF, 8);
  return XXX_OK;
}

// Draws the bare surface in white without a texture, so that its shape is all it contributes.
DWORD CTerrainRenderer::DrawSurfaceMask(bool water) {
  if (m_dwVisibleCells == 0) return E_FAIL;
  if (m_pVertexBuffer == nullptr || m_pBatch == nullptr) return W3_E_NODEVICEOBJECT;
  m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, FALSE);
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, FALSE);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CCW);
  m_pDevice->SetTexture(0, nullptr, 0);
  BindBuffers();
  m_pDevice->SetVertexShaderPair(m_apPrograms[kTerrainProgramPlain]);
  SetMatrixConstants(true);
  // These are the bits that rule a cell out: land needs all three clear. Since water needs the
  // water bit set, no cell belongs to both masks.
  constexpr BYTE kLand = kTerrainCellSkipA | kTerrainCellSkipB | kTerrainCellWater;
  const DWORD count = water ? CollectCells([](LONG, LONG, BYTE flags) { return IsDrawnWater(flags); })
                            : CollectCells([](LONG, LONG, BYTE flags) { return (flags & kLand) == 0; });
  const DWORD drawn = DrawCollected(count, [this, water](const STerrainBatchEntry& entry, STerrainVertex* out) {
    if (water) {
      FlatWaterQuad(entry.x, entry.y, out);
    } else {
      TerrainQuad(entry.x, entry.y, out);
    }
    for (int k = 0; k < 4; ++k) out[k].colour = 0xFFFFFFFFu;
  });
  if (XxxFailed(drawn)) return drawn;
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW);
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
  m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
  return XXX_OK;
}

// Draws the ground cells of a rectangle with a texture projected through the matrix. The matrix
// must already be transposed, as it is copied straight into the registers, and the caller sets up
// the texture and the blending.
DWORD CTerrainRenderer::DrawProjectedTextureRect(const RECT& rect, const D3DMATRIX& matrix, D3DCOLOR colour) {
  if (m_dwVisibleCells == 0) return E_FAIL;
  const LONG left = std::max(rect.left, m_alRect[0]);
  const LONG top = std::max(rect.top, m_alRect[1]);
  const LONG right = std::min(rect.right, m_alRect[2]);
  const LONG bottom = std::min(rect.bottom, m_alRect[3]);
  // Both edges belong to the rectangle, so left equal to right is one column and 10 to 12 is
  // three. It is empty only when an edge passes its opposite after clipping.
  if (left > right || top > bottom) return XXX_OK;
  if (m_pVertexBuffer == nullptr || m_pBatch == nullptr) return W3_E_NODEVICEOBJECT;
  IDirect3DDevice9* d3d = m_pDevice->GetD3DDevice();
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, FALSE);
  m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, FALSE);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CCW);
  BindBuffers();
  m_pDevice->SetVertexShaderPair(m_apPrograms[kTerrainProgramProjected]);
  SetMatrixConstants(true);
  float c[5][4] = {};  // c4 .. c8
  std::memcpy(&c[0][0], &matrix.m[0][0], sizeof(float) * 16);
  // The packed colour is spread into red, green, blue and alpha from 0 to 1, in register c8 behind
  // the matrix.
  c[4][0] = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
  c[4][1] = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
  c[4][2] = static_cast<float>(colour & 0xFF) / 255.0f;
  c[4][3] = static_cast<float>((colour >> 24) & 0xFF) / 255.0f;
  d3d->SetVertexShaderConstantF(4, &c[0][0], 5);
  const DWORD count = CollectCells([&](LONG x, LONG y, BYTE flags) {
    return x >= left && x <= right && y >= top && y <= bottom && (flags & kTerrainCellSkipB) == 0;
  });
  const DWORD drawn = DrawCollected(
      count, [this](const STerrainBatchEntry& entry, STerrainVertex* out) { TerrainQuad(entry.x, entry.y, out); });
  if (XxxFailed(drawn)) return drawn;
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
  m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW);
  return XXX_OK;
}

// The visible rectangle is passed on as it stands, because its edges are inclusive in the same
// way.
DWORD CTerrainRenderer::DrawProjectedTexture(const D3DMATRIX& matrix, D3DCOLOR colour) {
  const RECT whole{m_alRect[0], m_alRect[1], m_alRect[2], m_alRect[3]};
  return DrawProjectedTextureRect(whole, matrix, colour);
}

// Without a shadow map or a target there is nothing to apply, which counts as success. The map is
// released from the device before the draw's result is returned, so this also happens after a
// failed draw.
DWORD CTerrainRenderer::ApplyShadowToTerrain() {
  if (m_pShadowMap == nullptr || !m_pShadowMap->HasTarget()) return XXX_OK;
  m_pShadowMap->Apply(0);
  D3DXMATRIX transposed;
  // DrawProjectedTextureRect uploads the matrix unchanged, so the transposing has to be done here.
  D3DXMatrixTranspose(&transposed, static_cast<const D3DXMATRIX*>(&m_pShadowMap->GetTextureMatrix()));
  const DWORD drawn = DrawProjectedTexture(transposed, 0xFFFFFFFFu);
  m_pShadowMap->Unapply();
  return drawn;
}

DWORD CTerrainRenderer::ApplyShadowToWater(bool) {
  if (m_pShadowMap == nullptr || !m_pShadowMap->HasTarget()) return XXX_OK;
  const bool fixedWater = !m_bPixelShaderWater || m_apWaterPixelShaders[1] == nullptr;
  // Fixed-function water reads the shadow from stage 0, whereas the pixel shader path needs that
  // stage for its bump texture.
  m_pShadowMap->Apply(m_pDevice->m_bReducedStages != 0 || fixedWater ? 0 : 1);
  // The matrix goes in as it is, because DrawWaterProjected transposes it itself.
  const DWORD drawn = DrawWaterProjected(m_pShadowMap->GetTextureMatrix(), 0, 0xFFFFFFFFu);
  m_pShadowMap->Unapply();
  return drawn;
}
