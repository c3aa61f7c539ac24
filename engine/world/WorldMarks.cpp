/*
 * Draws target marks, debug lines, silhouettes, siege sectors and the cells and ghosts of a
 * building placement, and clears the placement's cell bits. Only the target marks keep state:
 * their setters leave at most one of the two marks shown, for a later draw to pick up. The other
 * functions work from their arguments and share the device's cached render states, so what one
 * pass leaves set is what the next one starts from. Map positions are halved into world units, and
 * y becomes negative z where a world matrix is built.
 */
#include "engine/world/WorldMarks.h"

#include <cmath>

#include "core/errors/ResultCodes.h"
#include "engine/camera/W3Transform.h"
#include "engine/device/W3DebugFont.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3DeviceResults.h"
#include "engine/objects/W3Object.h"
#include "engine/world/GroundDecalRenderer.h"
#include "platform/d3d9/D3DXMath.h"
#include "world/map/Map.h"

namespace {

// A mark without a map, a scenario or a first map counts as standing on the first map, so
// DrawTargetMark leaves its decal unlit; only a map known to be another one gets lighting.
bool IsFirstMapOfItsWorld(const CMap* map) {
  return map == nullptr || map->m_pScenario == nullptr || map->m_pScenario->pFirstMap == nullptr ||
         map->m_pScenario->pFirstMap == map;
}

}  // namespace

void CWorldTargetMarks::SetTargetTexture(const SWorldMarkPosition& position, CW3Texture* texture, float size,
                                         D3DCOLOR colour) {
  m_B.Clear();
  m_A.object = nullptr;
  // With object and texture both null the mark is not shown, so a negative size hides it although
  // position and colour are still stored.
  m_A.texture = size < 0.0f ? nullptr : texture;
  m_A.map = position.map;
  m_A.x = position.x / 2.0f;
  m_A.height = position.height;
  m_A.y = position.y / 2.0f;
  m_A.size = size;
  m_A.colour = colour;
}

void CWorldTargetMarks::SetTargetObject(const SWorldMarkPosition& position, CW3Object* object, DWORD time, float size,
                                        D3DCOLOR colour, D3DCOLOR colour2) {
  m_B.Clear();
  m_A.texture = nullptr;
  m_A.object = size < 0.0f ? nullptr : object;
  m_A.map = position.map;
  float x = position.x;
  float y = position.y;
  if (position.borderWidth != 0 || position.borderHeight != 0) {
    // The half border is a whole number of map units: x = 10 with a border of 5 becomes 10 + 2 =
    // 12, then 6 in world units. Texture marks are not shifted.
    x += static_cast<float>(position.borderWidth / 2);
    y += static_cast<float>(position.borderHeight / 2);
  }
  m_A.x = x / 2.0f;
  m_A.height = position.height;
  m_A.y = y / 2.0f;
  m_A.size = size;
  m_A.time = time;
  m_A.colour = colour;
  m_A.colour2 = colour2;
}

void CWorldTargetMarks::SetTargetTextureB(const SWorldMarkPosition& position, CW3Texture* texture, float size,
                                          D3DCOLOR colour) {
  if (size < 0.0f) {
    m_A.Clear();
    m_B.Clear();
    return;
  }
  // Mark A must go, because DrawTargetMarks tries it first and would never reach mark B.
  m_A.Clear();
  m_B.texture = texture;
  m_B.object = nullptr;
  m_B.map = position.map;
  m_B.x = position.x / 2.0f;
  m_B.height = position.height;
  m_B.y = position.y / 2.0f;
  m_B.size = size;
  m_B.colour = colour;
}

DWORD CWorldTargetMarks::DrawTargetMarks(CW3Device* device, CGroundDecalRenderer* decals) {
  if (m_A.IsShown()) return DrawTargetMark(device, decals, m_A);
  if (m_B.IsShown()) return DrawTargetMark(device, decals, m_B);
  return XXX_OK;
}

DWORD CWorldTargetMarks::DrawTargetMark(CW3Device* device, CGroundDecalRenderer* decals, const TargetMark& mark) {
  if (device == nullptr) return W3_E_INVALIDARG;
  // Lighting is switched for this one mark and goes back off at the end on both the object and the
  // texture path; the only early return stands before the switch.
  if (decals != nullptr) decals->SetLit(!IsFirstMapOfItsWorld(mark.map));
  DWORD result = XXX_OK;
  if (mark.object != nullptr) {
    const LONG frames = mark.object->GetAnimCount() > 0 ? mark.object->GetAnimFrameCount(0) : 0;
    // One frame per 33 ms, looping: time 1000 is step 30, which in a 20-frame animation is frame
    // 10. An object without animations or frames stays at frame 0, which also avoids a modulo by
    // zero.
    const LONG frame = frames > 0 ? static_cast<LONG>((mark.time / 33) % static_cast<DWORD>(frames)) : 0;
    mark.object->SetAnimFrame(0, frame, static_cast<LONG>(mark.time));
    D3DXMATRIX scale, move, world;
    D3DXMatrixScaling(&scale, mark.size, mark.size, mark.size);
    D3DXMatrixTranslation(&move, mark.x, mark.height, -mark.y);
    // Scale first, then move; the other order would multiply the mark's position by its size as
    // well.
    D3DXMatrixMultiply(&world, &scale, &move);
    result = mark.object->Draw(world, mark.colour, 1.0f, 1.0f);
  } else if (mark.texture != nullptr && decals != nullptr) {
    device->SetRenderStateCached(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    // Adds the mark's light to the ground instead of covering it. The destination factor is put
    // back after the decal, so later alpha-blended draws do not turn additive.
    device->SetRenderStateCached(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->SetTexture(0, mark.texture, 0);
    result = decals->DrawDecal(mark.x, mark.height, mark.y, mark.size, mark.size, 0, mark.colour, 0.0f, nullptr);
    device->SetRenderStateCached(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  }
  if (decals != nullptr) decals->SetLit(false);
  return result;
}

namespace {

DWORD DrawLines(CW3Device* device, const SLine3DVertex* vertices, UINT lines, bool depthTest) {
  if (device == nullptr || device->GetD3DDevice() == nullptr) return W3_E_INVALIDARG;
  device->SetTexture(0, nullptr, 0);
  device->SetFvfNoShader(kLine3DFvf);
  device->SetRenderStateCached(D3DRS_LIGHTING, FALSE);
  // Without the depth test the line shows through whatever stands before it. Afterwards lighting
  // is on in every case, and the depth test is on again if it was switched off here, even when the
  // draw fails.
  if (!depthTest) device->SetRenderStateCached(D3DRS_ZENABLE, FALSE);
  device->CommitRenderStates();
  const DWORD result = device->DrawPrimitiveUP(D3DPT_LINELIST, lines, vertices, sizeof(SLine3DVertex));
  device->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
  if (!depthTest) device->SetRenderStateCached(D3DRS_ZENABLE, TRUE);
  return result;
}

}  // namespace

DWORD DrawLine3D(CW3Device* device, const D3DVECTOR& from, const D3DVECTOR& to, D3DCOLOR colour, bool depthTest) {
  const SLine3DVertex line[2] = {{from.x, from.y, from.z, colour, 0xFF000000u}, {to.x, to.y, to.z, colour, 0xFF000000u}};
  return DrawLines(device, line, 1, depthTest);
}

DWORD DrawCircle3D(CW3Device* device, const D3DVECTOR& centre, float radius, LONG segments, D3DCOLOR colour,
                   bool depthTest) {
  // Zero segments would divide by zero in the angle step; an empty circle counts as success.
  if (segments <= 0) return XXX_OK;
  // Each segment its own line-list pair, as the lines are drawn one by one.
  const float theta = 3.14159265358979f / (static_cast<float>(segments) * 0.5f);
  // The step is 2 pi / segments, so 4 segments give the points +z, +x, -z and -x of the centre.
  // The modulo brings the last end point back to index 0, which closes the circle on exactly the
  // same coordinates.
  const auto point = [&](LONG i) {
    const float a = static_cast<float>(i % segments) * theta;
    return SLine3DVertex{centre.x + radius * std::sin(a), centre.y, centre.z + radius * std::cos(a), colour,
                         0xFF000000u};
  };
  DWORD result = XXX_OK;
  for (LONG i = 0; i < segments; ++i) {
    const SLine3DVertex line[2] = {point(i), point(i + 1)};
    result = DrawLines(device, line, 1, depthTest);
    if (XxxFailed(result)) return result;
  }
  return result;
}

DWORD FillSilhouettes(CW3Device* device, const D3DCOLOR colours[kSilhouettePlayers],
                      const BYTE stencilNumbers[kSilhouettePlayers], DWORD playerMask) {
  if (device == nullptr || device->GetD3DDevice() == nullptr) return W3_E_INVALIDARG;
  if ((playerMask & 0xFFFu) == 0) return XXX_OK;
  // The depth function and the cull mode are read first so they can be put back at the end; the
  // initial values stand in if the read leaves them untouched.
  DWORD depthFunction = D3DCMP_LESSEQUAL;
  device->GetRenderStateCached(D3DRS_ZFUNC, &depthFunction);
  // The stencil alone decides which pixels are filled: the depth test passes everywhere, and with
  // depth writes off the quads leave the depth buffer as it was.
  device->SetRenderStateCached(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  device->SetRenderStateCached(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderStateCached(D3DRS_STENCILENABLE, TRUE);
  device->SetRenderStateCached(D3DRS_STENCILMASK, 0x7E);
  device->SetRenderStateCached(D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu);
  device->SetRenderStateCached(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
  device->SetRenderStateCached(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
  device->SetRenderStateCached(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  device->SetRenderStateCached(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
  device->SetRenderStateCached(D3DRS_SRCBLEND, D3DBLEND_INVSRCALPHA);
  device->SetRenderStateCached(D3DRS_DESTBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderStateCached(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  device->SetRenderStateCached(D3DRS_ALPHABLENDENABLE, TRUE);
  // Screen quads as the 2-D quads draw them: both faces.
  DWORD cull = D3DCULL_CW;
  device->GetRenderStateCached(D3DRS_CULLMODE, &cull);
  device->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
  // The quad's colour alone.
  device->SetTexture(0, nullptr, 0);
  device->SetTextureStageStateCached(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageStateCached(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device->SetTextureStageStateCached(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device->SetTextureStageStateCached(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  const D3DVIEWPORT9& port = device->GetD3DViewport();
  // Direct3D 9 puts pixel centres at whole coordinates, so the quad is moved by half a pixel to
  // cover the viewport exactly: 800 pixels from 0 run from -0.5 to 799.5.
  const float l = static_cast<float>(port.X) - 0.5f;
  const float t = static_cast<float>(port.Y) - 0.5f;
  const float r = static_cast<float>(port.X + port.Width) - 0.5f;
  const float b = static_cast<float>(port.Y + port.Height) - 0.5f;
  DWORD result = XXX_OK;
  // A failed quad ends the loop but not the function, so the render states below are still put
  // back.
  for (int i = 0; i < kSilhouettePlayers && !XxxFailed(result); ++i) {
    if ((playerMask & (1u << i)) == 0) continue;
    device->SetRenderStateCached(D3DRS_STENCILMASK, 0x3E);
    // Stencil number 3 gives 3 * 2 + 2 = 8, and with the hidden mark 0x28. The mask 0x3E compares
    // bits 1 to 5 only, so the other stencil bits may hold anything. Numbers 0 to 14 stay below
    // the hidden mark's bit and so give distinct references.
    device->SetRenderStateCached(D3DRS_STENCILREF, (static_cast<DWORD>(stencilNumbers[i]) * 2 + 2) | 0x20);
    // The blend is inverted, so alpha 0x5F is the share of the picture that stays: 95 / 255, about
    // 37 %. The alpha in the caller's colour is ignored.
    const D3DCOLOR colour = (colours[i] & 0x00FFFFFFu) | 0x5F000000u;
    const SW3TextVertex quad[4] = {{l, t, 0.0f, 1.0f, colour, 0, 0.0f, 0.0f},
                                   {r, t, 0.0f, 1.0f, colour, 0, 1.0f, 0.0f},
                                   {r, b, 0.0f, 1.0f, colour, 0, 1.0f, 1.0f},
                                   {l, b, 0.0f, 1.0f, colour, 0, 0.0f, 1.0f}};
    device->SetFvfNoShader(W3_TEXT_FVF);
    result = device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(SW3TextVertex));
  }
  device->SetRenderStateCached(D3DRS_STENCILENABLE, FALSE);
  device->SetRenderStateCached(D3DRS_CULLMODE, cull);
  device->SetRenderStateCached(D3DRS_ZFUNC, depthFunction);
  device->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
  device->Set3DBlendStates();
  return result;
}

DWORD DrawSiegeSectors(CW3Device* device, CGroundDecalRenderer* decals, CW3Texture* sectorTexture, CMap* level,
                       const std::vector<SSiegeSectorUnit>& selection) {
  if (device == nullptr || decals == nullptr) return W3_E_INVALIDARG;
  DWORD result = XXX_OK;
  for (const SSiegeSectorUnit& unit : selection) {
    // Units that fail a condition are skipped without an error; a selection with no fitting unit
    // returns success.
    if (!unit.valid || !unit.hasPrimaryWeapon || (unit.buildFlags & 1) == 0 || !unit.complete) continue;
    if (unit.level != level || unit.relation == 2) continue;
    device->SetTexture(0, sectorTexture, 0);
    // The angle is turned from degrees into radians, while the arc's factor is twice as large: an
    // arc value of 45 opens a sector of 90 degrees, 1.57 radians. Position and both ranges are
    // halved from map to world units.
    const DWORD drawn = decals->DrawSector(unit.x / 2.0f, unit.y / 2.0f, unit.angle * 0.017453292f,
                                           unit.arc * 0.034906585f, unit.minRange / 2.0f, unit.range / 2.0f,
                                           kSiegeSectorColour);
    // A failure does not stop the other sectors, and the last failing code is the one returned.
    if (XxxFailed(drawn)) result = drawn;
  }
  return result;
}

DWORD DrawGroundDecalRecords(CW3Device* device, CGroundDecalRenderer* decals, CW3Texture* texture,
                             const std::vector<SGroundDecalRecord>& records) {
  // Tested before the pointers, so a frame without records succeeds even without a device or decal
  // drawer.
  if (records.empty()) return XXX_OK;
  if (device == nullptr || decals == nullptr) return W3_E_INVALIDARG;
  // The picture in the record's colour, blended over the ground by its
  // alpha, whatever the pass before left.
  device->SetRenderStateCached(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderStateCached(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderStateCached(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetRenderStateCached(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  device->SetTextureStageStateCached(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageStateCached(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageStateCached(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageStateCached(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  // Switches off a second texture stage that an earlier pass may have left on, which would
  // otherwise mix into the decals.
  device->SetTextureStageStateCached(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  device->SetTextureStageStateCached(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  DWORD result = XXX_OK;
  for (const SGroundDecalRecord& r : records) {
    device->SetTexture(0, texture, 0);
    const DWORD drawn = decals->DrawDecal(r.x, r.height, r.y, r.width, r.depth, 0, r.colour, r.angle, nullptr);
    if (XxxFailed(drawn) && !XxxFailed(result)) result = drawn;
  }
  return result;
}

void PlacementMatrix(const SPlacementRecord& record, D3DMATRIX* out) {
  // The number k lifts the ghost by less than 0.01 units (255 x 0.0000390625 = 0.00996), enough to
  // keep overlapping surfaces of neighbouring records from lying at the same depth.
  const D3DXVECTOR3 position(record.x / 2.0f,
                             record.height - record.baseOffset + static_cast<float>(record.k) * 0.0000390625f,
                             -(record.y / 2.0f));
  const D3DXVECTOR3 rotation(0.0f, -record.angle, 0.0f);
  const D3DXVECTOR3 scale(record.typeScale[0], record.typeScale[1], record.heightFactor * record.typeScale[2]);
  D3DXMATRIX m;
  W3MakeTransform(&m, &rotation, &position, &scale);
  // Set after the transform is built, which would overwrite it. With row vectors this element adds
  // skew times the model's z to its height, so the ghost leans along its z axis.
  m._32 = record.skew;
  *out = m;
}

void PlacementGhostTint(D3DCOLOR colour, SW3ObjectColors* out) {
  // Splits the colour into parts of 0 to 1 and drops its alpha. For 0xFF8000 the lit parts are
  // 1.0, 0.5 and 0, and the glow about 0.35, 0.18 and 0.
  const float rgb[3] = {static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
                        static_cast<float>((colour >> 8) & 0xFF) / 255.0f, static_cast<float>(colour & 0xFF) / 255.0f};
  SW3ObjectColors tint{};
  for (int i = 0; i < 3; ++i) {
    tint.afDiffuse[i] = rgb[i] * kGhostLit;
    tint.afAmbient[i] = rgb[i] * kGhostLit;
    tint.afEmissive[i] = rgb[i] * kGhostGlow;
  }
  tint.afDiffuse[3] = tint.afAmbient[3] = tint.afSpecular[3] = 1.0f;
  tint.fPower = 10.0f;
  *out = tint;
}

DWORD DrawPlacementGhosts(const std::vector<SPlacementRecord>& records, D3DCOLOR colour, DWORD tick) {
  DWORD result = XXX_OK;
  SW3ObjectColors tint{};
  PlacementGhostTint(colour, &tint);
  for (const SPlacementRecord& record : records) {
    // Ends the whole loop, so records after this one are not drawn either; the codes gathered so
    // far are still returned.
    if (record.model == nullptr) break;
    D3DMATRIX world;
    PlacementMatrix(record, &world);
    const LONG frames = record.model->GetAnimFrameCount(0);
    record.model->SetAnimFrame(0, frames > 0 ? static_cast<LONG>((tick / 33) % static_cast<DWORD>(frames)) : 0,
                               static_cast<LONG>(tick));
    // The model is the type's own, shared with the buildings that stand:
    // its colours are lent for the ghost's draw only.
    const SW3ObjectColors* own = record.model->GetColors();
    const float factor = record.model->GetColorFactor();
    record.model->SetColors(&tint, factor);
    const DWORD drawn = record.model->Draw(world, colour, 1.0f, kGhostOpacity);
    // Given back before the result is looked at, so that a failed draw does not leave standing
    // buildings in the ghost's tint.
    record.model->SetColors(own, factor);
    if (XxxFailed(drawn)) result = drawn;
  }
  return result;
}

DWORD DrawPlacement(CW3Device* device, CGroundDecalRenderer* decals, CW3Texture* cellTexture,
                    const std::vector<SGroundDecalRecord>& cells, bool ghostsShown,
                    const std::vector<SPlacementRecord>& ghosts, D3DCOLOR colour, DWORD tick) {
  const DWORD drawn = DrawGroundDecalRecords(device, decals, cellTexture, cells);
  // The ghosts are drawn even when the cells failed. If both fail, the cells' code is returned.
  const DWORD ghost = ghostsShown ? DrawPlacementGhosts(ghosts, colour, tick) : XXX_OK;
  return XxxFailed(drawn) ? drawn : ghost;
}

void ClearCellMarks(SCellMarkGrid* grid, BYTE mask) {
  if (grid == nullptr || grid->width <= 0 || grid->height <= 0) return;
  // Both sides are widened before the multiplication, so a large grid does not overflow LONG. A 4
  // x 3 grid with only 10 bytes is cleared up to byte 10, not 12.
  const std::size_t count = static_cast<std::size_t>(grid->width) * static_cast<std::size_t>(grid->height);
  std::vector<BYTE>& cells = grid->Bytes();
  const std::size_t n = count < cells.size() ? count : cells.size();
  // Mask 1 keeps 0xFE, so a cell of 0x07 becomes 0x06 and its other marks survive.
  const BYTE keep = static_cast<BYTE>(~mask);
  for (std::size_t i = 0; i < n; ++i) cells[i] &= keep;
}

void SetCellMarkState(SCellMarkGrid*, DWORD) {}

void SetPlacementMarks(SCellMarkGrid* grid, bool on) {
  if (grid == nullptr) return;
  if (on) {
    SetCellMarkState(grid, 1);
    return;
  }
  // Reset here and not in ClearCellMarks, which returns early for a grid without cells; the state
  // word is cleared for such a grid too.
  grid->adwState[1] = 0;
  ClearCellMarks(grid, 1);
}
