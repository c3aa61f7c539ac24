// The device's screen-space quads: single quads drawn at once (plain, with
// two textures, rotated) and the corner vertices of batched quads.
#include <cmath>

#include "engine/device/W3Device.h"
#include "engine/device/W3QuadBatch.h"
#include "engine/texture/W3Texture.h"

namespace {

// What a texture binds and how its coordinates map into the bound one.
struct SBinding {
  // The texture to hand to SetTexture: the root for a sub-texture, otherwise the texture itself,
  // or null for an untextured quad.
  CW3Texture* bound = nullptr;
  bool sub = false;
  // The sub-texture's bounds inside its root, in pixels; they stay 0 when sub is false, so adding
  // the origin then changes nothing.
  float originX = 0.0f, originY = 0.0f, right = 0.0f, bottom = 0.0f;
  float width = 1.0f, height = 1.0f;  // level 0 of the bound Direct3D texture
};

SBinding BindingOf(CW3Texture* texture) {
  SBinding binding;
  binding.bound = texture;
  if (texture == nullptr) return binding;
  if (texture->GetSourceKind() == W3_TEXTURE_SUB && texture->GetRoot() != nullptr) {
    binding.sub = true;
    binding.bound = texture->GetRoot();
    binding.originX = static_cast<float>(texture->GetRootLeft());
    binding.originY = static_cast<float>(texture->GetRootTop());
    binding.right = static_cast<float>(texture->GetRootRight());
    binding.bottom = static_cast<float>(texture->GetRootBottom());
  }
  // Pixel positions are divided by the size of the real Direct3D surface. If that cannot be read,
  // the size stays 1 x 1, which avoids a division by zero.
  IDirect3DTexture9* d3d = binding.bound->GetD3DTexture(0);
  D3DSURFACE_DESC desc{};
  if (d3d != nullptr && SUCCEEDED(d3d->GetLevelDesc(0, &desc)) && desc.Width > 0 && desc.Height > 0) {
    binding.width = static_cast<float>(desc.Width);
    binding.height = static_cast<float>(desc.Height);
  }
  return binding;
}

// Picks the first description that applies: a source rectangle in pixels, then texRect in
// fractions, then the whole texture. Without a texture the source rectangle is passed over. For a
// sub-texture spanning 64 to 128 in a root 256 wide, source columns 0 to 32 give u from 0.25 to
// 0.375.
SW3TexRect CoordinatesOf(const SBinding& binding, const RECT* source, const SW3TexRect* texRect) {
  if (source != nullptr && binding.bound != nullptr) {
    return {(static_cast<float>(source->left) + binding.originX) / binding.width,
            (static_cast<float>(source->top) + binding.originY) / binding.height,
            (static_cast<float>(source->right) + binding.originX) / binding.width,
            (static_cast<float>(source->bottom) + binding.originY) / binding.height};
  }
  if (texRect != nullptr) {
    if (!binding.sub) return *texRect;
    // The fractions refer to the sub-texture, so they are scaled to its size before the root's
    // origin is added. With the same 64 to 128 span, uL = 0.5 becomes (64 + 32) / 256 = 0.375.
    const float subWidth = binding.right - binding.originX;
    const float subHeight = binding.bottom - binding.originY;
    return {(binding.originX + texRect->uL * subWidth) / binding.width,
            (binding.originY + texRect->vT * subHeight) / binding.height,
            (binding.originX + texRect->uR * subWidth) / binding.width,
            (binding.originY + texRect->vB * subHeight) / binding.height};
  }
  if (binding.sub) {
    return {binding.originX / binding.width, binding.originY / binding.height, binding.right / binding.width,
            binding.bottom / binding.height};
  }
  return {0.0f, 0.0f, 1.0f, 1.0f};
}

void FillCorners(SW3TextVertex* corners, const float (&xy)[4][2], const SW3TexRect& uv, D3DCOLOR diffuse,
                 D3DCOLOR specular) {
  // Corners run clockwise from the top left, matching the order of RectCorners. The vertices are
  // already in screen space, with depth 0 and a reciprocal w of 1.
  const float u[4] = {uv.uL, uv.uR, uv.uR, uv.uL};
  const float v[4] = {uv.vT, uv.vT, uv.vB, uv.vB};
  for (int i = 0; i < 4; ++i) corners[i] = SW3TextVertex{xy[i][0], xy[i][1], 0.0f, 1.0f, diffuse, specular, u[i], v[i]};
}

void RectCorners(const RECT& dest, float (&xy)[4][2]) {
  // Direct3D 9 puts pixel centres at whole coordinates, so the half-pixel shift lines texels up
  // with pixels. A rectangle from 10 to 20 becomes 9.5 to 19.5 and covers pixels 10 to 19.
  const float l = static_cast<float>(dest.left) - 0.5f, t = static_cast<float>(dest.top) - 0.5f;
  const float r = static_cast<float>(dest.right) - 0.5f, b = static_cast<float>(dest.bottom) - 0.5f;
  xy[0][0] = l, xy[0][1] = t;
  xy[1][0] = r, xy[1][1] = t;
  xy[2][0] = r, xy[2][1] = b;
  xy[3][0] = l, xy[3][1] = b;
}

// Draws one screen quad of the text-vertex format through its four corners
// and counts it as a drawn image.
void DrawCornerFan(CW3Device& device, const float (&xy)[4][2], const SW3TexRect& uv, D3DCOLOR diffuse,
                   D3DCOLOR specular, SW3Counter* drawImages) {
  SW3TextVertex corners[4];
  FillCorners(corners, xy, uv, diffuse, specular);
  // The fan makes triangles 0-1-2 and 0-2-3, so the corners must be given in order around the
  // quad.
  device.DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, corners, sizeof(SW3TextVertex));
  if (drawImages != nullptr) ++drawImages->nFrameCount;
}

}  // namespace

// Bit 1 selects linear filtering, bit 2 mipmapping, bit 4 the depth test with depth writes, and
// bit 8 additive blending weighted by source alpha. A non-zero mask lets through just the pixels
// whose alpha is exactly 0. Call it after Set2DStates, and pair it with UndoQuadFlags using the
// same arguments.
void CW3Device::ApplyQuadFlags(DWORD sampler, BYTE mask, DWORD flags) {
  if (flags & 1) {
    SetSamplerStateCached(sampler, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    SetSamplerStateCached(sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  }
  // Mipmaps are blended when bit 1 is set too; with bit 2 alone the nearest level is taken.
  if (flags & 2) SetSamplerStateCached(sampler, D3DSAMP_MIPFILTER, (flags & 1) ? D3DTEXF_LINEAR : D3DTEXF_POINT);
  if (flags & 4) {
    SetRenderStateCached(D3DRS_ZENABLE, TRUE);
    SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
  }
  if (flags & 8) {
    SetRenderStateCached(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    SetRenderStateCached(D3DRS_DESTBLEND, D3DBLEND_ONE);
  }
  if (mask) {
    SetRenderStateCached(D3DRS_ALPHATESTENABLE, TRUE);
    SetRenderStateCached(D3DRS_ALPHAREF, 0);
    SetRenderStateCached(D3DRS_ALPHAFUNC, D3DCMP_EQUAL);
  }
}

// Puts back fixed 2D defaults instead of values saved beforehand, so a state the caller had set
// differently is not recovered.
void CW3Device::UndoQuadFlags(DWORD sampler, BYTE mask, DWORD flags) {
  if (flags & 1) {
    SetSamplerStateCached(sampler, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    SetSamplerStateCached(sampler, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  }
  if (flags & 2) SetSamplerStateCached(sampler, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
  if (flags & 4) {
    SetRenderStateCached(D3DRS_ZENABLE, FALSE);
    // Leaving depth writes on has no effect while the depth test is disabled, as Direct3D then
    // writes no depth.
    SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
  }
  if (flags & 8) {
    SetRenderStateCached(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    SetRenderStateCached(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  }
  if (mask) SetRenderStateCached(D3DRS_ALPHAREF, 8);
}

DWORD CW3Device::BeginQuad2D(CW3Texture* texture, const RECT& dest, const RECT* source, const SW3TexRect* texRect,
                             BYTE mask, DWORD flags, float (&xy)[4][2], SW3TexRect& uv) {
  const SBinding binding = BindingOf(texture);
  // Bound before any other state is touched, so a failure returns with nothing for the caller to
  // undo.
  const DWORD bound = SetTexture(0, binding.bound, 0);
  if (XxxFailed(bound)) return bound;
  Set2DStates();
  ApplyQuadFlags(0, mask, flags);
  SetFvfNoShader(W3_TEXT_FVF);
  RectCorners(dest, xy);
  uv = CoordinatesOf(binding, source, texRect);
  return XXX_OK;
}

DWORD CW3Device::DrawQuad2D(CW3Texture* texture, const RECT* dest, const RECT* source, const SW3TexRect* texRect,
                            D3DCOLOR diffuse, D3DCOLOR specular, BYTE mask, DWORD flags) {
  // A colour of 0 counts as nothing to draw and succeeds even when dest is null. A colour with
  // zero alpha but some red, green or blue still goes on, since the blend mode or mask may make it
  // matter.
  if (diffuse == 0) return XXX_OK;
  if (m_pD3DDevice == nullptr || dest == nullptr) return W3_E_INVALIDARG;
  float xy[4][2];
  SW3TexRect uv;
  const DWORD begun = BeginQuad2D(texture, *dest, source, texRect, mask, flags, xy, uv);
  if (XxxFailed(begun)) return begun;
  DrawCornerFan(*this, xy, uv, diffuse, specular, m_pDrawImageCounter);
  UndoQuadFlags(0, mask, flags);
  return XXX_OK;
}

DWORD CW3Device::DrawQuad2DCorners(CW3Texture* texture, const RECT* dest, const RECT* source,
                                   const SW3TexRect* texRect, const D3DCOLOR (&corners)[4], D3DCOLOR specular,
                                   BYTE mask, DWORD flags) {
  // The combined value is 0 only if all four colours are, so a gradient fading out to 0 at some
  // corners is still drawn.
  if ((corners[0] | corners[1] | corners[2] | corners[3]) == 0) return XXX_OK;
  if (m_pD3DDevice == nullptr || dest == nullptr) return W3_E_INVALIDARG;
  float xy[4][2];
  SW3TexRect uv;
  const DWORD begun = BeginQuad2D(texture, *dest, source, texRect, mask, flags, xy, uv);
  if (XxxFailed(begun)) return begun;
  SW3TextVertex vertices[4];
  // The diffuse colour passed here is a placeholder; the loop below gives each corner its own.
  FillCorners(vertices, xy, uv, 0, specular);
  for (int i = 0; i < 4; ++i) vertices[i].diffuse = corners[i];
  DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, vertices, sizeof(SW3TextVertex));
  if (m_pDrawImageCounter != nullptr) ++m_pDrawImageCounter->nFrameCount;
  UndoQuadFlags(0, mask, flags);
  return XXX_OK;
}

DWORD CW3Device::DrawQuad2DShaded(CW3Texture* texture, const RECT* dest, const RECT* source,
                                  const SW3TexRect* texRect, D3DCOLOR diffuse, D3DCOLOR specular, BYTE mask,
                                  DWORD flags, CW3PixelShader* shader, DWORD shaderValue) {
  (void)specular;
  // Without a shader, or on a device that has no pixel shaders, the quad is drawn plainly and the
  // specular colour applies. The shaded path ignores specular, because shaderValue takes its slot
  // in the vertex.
  if (shader == nullptr || !HasPixelShaders()) {
    return DrawQuad2D(texture, dest, source, texRect, diffuse, specular, mask, flags);
  }
  if (diffuse == 0) return XXX_OK;
  if (m_pD3DDevice == nullptr || dest == nullptr) return W3_E_INVALIDARG;
  float xy[4][2];
  SW3TexRect uv;
  DWORD result = BeginQuad2D(texture, *dest, source, texRect, mask, flags, xy, uv);
  if (XxxFailed(result)) return result;
  result = SetPixelShader(shader);
  if (XxxFailed(result)) {
    // BeginQuad2D has already applied the flags, so they are taken back before the error is
    // returned.
    UndoQuadFlags(0, mask, flags);
    return result;
  }
  // The shader reads its value as the second vertex colour.
  DrawCornerFan(*this, xy, uv, diffuse, shaderValue, m_pDrawImageCounter);
  // Unset so that later fixed-function quads do not run through this shader.
  SetPixelShader(nullptr);
  UndoQuadFlags(0, mask, flags);
  return XXX_OK;
}

DWORD CW3Device::DrawQuad2DTwoTextures(CW3Texture* texture, const RECT* dest, const RECT* source,
                                       const SW3TexRect* texRect, D3DCOLOR diffuse, D3DCOLOR specular, BYTE mask,
                                       DWORD flags, CW3Texture* second, D3DCOLOR textureFactor) {
  if (diffuse == 0) return XXX_OK;
  // The lighting needs a second texture and hardware support for the dot product; otherwise only
  // the first texture is drawn.
  if (second == nullptr || !(m_Caps.TextureOpCaps & D3DTEXOPCAPS_DOTPRODUCT3)) {
    return DrawQuad2D(texture, dest, source, texRect, diffuse, specular, mask, flags);
  }
  if (m_pD3DDevice == nullptr || dest == nullptr) return W3_E_INVALIDARG;
  Set2DStates();
  const SBinding binding = BindingOf(texture);
  // The base texture goes to stage 3 and the second one to stage 0, because the light must be
  // worked out before it is multiplied with the base colour.
  DWORD result = SetTexture(3, binding.bound, 0);
  if (XxxFailed(result)) return result;
  result = SetTexture(0, second, 0);
  if (XxxFailed(result)) return result;
  // Stage 0 takes the dot product of the second texture and the texture factor, both read as
  // signed vectors: a texel (128, 128, 255) with factor 0xFF8080FF gives nearly full brightness.
  // Stage 1 multiplies by the diffuse colour, stage 2 adds the specular colour and stage 3
  // multiplies by the base texture. The final alpha is the base texture's own.
  struct SStage {
    DWORD colourOp, colourArg1, colourArg2, alphaOp, alphaArg1, alphaArg2;
  } stages[4] = {
      {D3DTOP_DOTPRODUCT3, D3DTA_TEXTURE, D3DTA_TFACTOR, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE},
      {D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_CURRENT, D3DTA_DIFFUSE},
      {D3DTOP_ADD, D3DTA_CURRENT, D3DTA_SPECULAR, D3DTOP_SELECTARG2, D3DTA_CURRENT, D3DTA_DIFFUSE},
      {D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_TEXTURE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE},
  };
  for (DWORD stage = 0; stage < 4; ++stage) {
    const SStage& s = stages[stage];
    SetTextureStageStateCached(stage, D3DTSS_COLOROP, s.colourOp);
    SetTextureStageStateCached(stage, D3DTSS_COLORARG1, s.colourArg1);
    SetTextureStageStateCached(stage, D3DTSS_COLORARG2, s.colourArg2);
    SetTextureStageStateCached(stage, D3DTSS_ALPHAOP, s.alphaOp);
    SetTextureStageStateCached(stage, D3DTSS_ALPHAARG1, s.alphaArg1);
    SetTextureStageStateCached(stage, D3DTSS_ALPHAARG2, s.alphaArg2);
  }
  SetRenderStateCached(D3DRS_TEXTUREFACTOR, textureFactor);
  // Stage 2 has already added the specular colour; leaving this on would add it again after the
  // last stage.
  SetRenderStateCached(D3DRS_SPECULARENABLE, FALSE);
  // The vertices carry one set of coordinates, so stage 3 is pointed at set 0 instead of set 3.
  // The second texture is therefore read at the same coordinates as the base.
  SetTextureStageStateCached(3, D3DTSS_TEXCOORDINDEX, 0);
  ApplyQuadFlags(3, mask, flags);
  SetFvfNoShader(W3_TEXT_FVF);
  float xy[4][2];
  RectCorners(*dest, xy);
  DrawCornerFan(*this, xy, CoordinatesOf(binding, source, texRect), diffuse, specular, m_pDrawImageCounter);
  UndoQuadFlags(3, mask, flags);
  SetRenderStateCached(D3DRS_SPECULARENABLE, TRUE);
  SetTextureStageStateCached(3, D3DTSS_TEXCOORDINDEX, 3);
  // Returns stage 0 to texture times diffuse and switches the later stages off, so that quads
  // drawn next do not inherit the lighting setup.
  SetTextureStageStateCached(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  SetTextureStageStateCached(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  SetTextureStageStateCached(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  SetTextureStageStateCached(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  SetTextureStageStateCached(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  SetTextureStageStateCached(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  for (DWORD stage = 1; stage < 4; ++stage) {
    SetTextureStageStateCached(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
    SetTextureStageStateCached(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  }
  return XXX_OK;
}

DWORD CW3Device::DrawQuad2DRotated(CW3Texture* texture, POINT centre, float angle, float halfSize,
                                   const RECT* source, const SW3TexRect* texRect, D3DCOLOR diffuse,
                                   D3DCOLOR specular, BYTE mask, DWORD flags) {
  if (diffuse == 0) return XXX_OK;
  if (m_pD3DDevice == nullptr) return W3_E_INVALIDARG;
  Set2DStates();
  const SBinding binding = BindingOf(texture);
  const DWORD bound = SetTexture(0, binding.bound, 0);
  if (XxxFailed(bound)) return bound;
  ApplyQuadFlags(0, mask, flags);
  SetFvfNoShader(W3_TEXT_FVF);
  const double radians = static_cast<double>(angle) * 3.14159265358979323846 / 180.0;
  const float c = static_cast<float>(std::cos(radians)), s = static_cast<float>(std::sin(radians));
  const float cx = static_cast<float>(centre.x) - 0.5f, cy = static_cast<float>(centre.y) - 0.5f;
  const float b = halfSize;
  // The corners lie on a circle of radius halfSize x 1.414 around the centre, a quarter turn
  // apart. At angle 0 the first corner, which takes the texture's top left, is at the bottom
  // right: centre (100, 100) and halfSize 10 put it at (109.5, 109.5). Growing angles turn the
  // quad counterclockwise on the screen, and 180 shows the texture upright.
  const float xy[4][2] = {{cx + b * (c + s), cy + b * (c - s)},
                          {cx + b * (s - c), cy + b * (c + s)},
                          {cx - b * (c + s), cy - b * (c - s)},
                          {cx + b * (c - s), cy - b * (c + s)}};
  DrawCornerFan(*this, xy, CoordinatesOf(binding, source, texRect), diffuse, specular, m_pDrawImageCounter);
  UndoQuadFlags(0, mask, flags);
  return XXX_OK;
}

void CW3Device::BeginQuadBatch(INT quads, bool depth) {
  // With no batch the request is dropped silently; AddBatchQuad and FlushQuadBatch are the calls
  // that report it.
  if (m_pQuadBatch != nullptr) m_pQuadBatch->Begin(quads, depth);
}

DWORD CW3Device::AddBatchQuad(CW3Texture* texture, const RECT* dest, const RECT* source, D3DCOLOR colour) {
  // Skips every colour whose alpha byte is 0, such as 0x00FFFFFF, which is stricter than the test
  // for 0 in DrawQuad2D.
  if (colour < 0x01000000u) return XXX_OK;
  if (m_pQuadBatch == nullptr || dest == nullptr) return W3_E_INVALIDARG;
  const SBinding binding = BindingOf(texture);
  float xy[4][2];
  RectCorners(*dest, xy);
  // The corners are shared templates that AddQuad copies into the vertex range, so they must be
  // filled anew before each call.
  FillCorners(m_pQuadBatch->m_Corners, xy, CoordinatesOf(binding, source, nullptr), colour, 0);
  // Passing the bound texture lets sub-textures of one root follow each other without ending the
  // run.
  return m_pQuadBatch->AddQuad(binding.bound);
}

DWORD CW3Device::FlushQuadBatch() {
  if (m_pQuadBatch == nullptr) return W3_E_INVALIDARG;
  return m_pQuadBatch->Flush();
}
