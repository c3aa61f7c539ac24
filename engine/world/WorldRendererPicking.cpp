// The world renderer's links between screen pixels and world positions:
// the terrain under a screen point, the pixel of a world position, and
// texts and textures drawn there.
#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/system/FloatRounding.h"
#include "engine/camera/W3Camera.h"
#include "engine/camera/W3Transform.h"
#include "engine/device/W3DebugFont.h"
#include "engine/device/W3Device.h"
#include "engine/objects/W3Object.h"
#include "engine/texture/W3Texture.h"
#include "engine/world/ModelPickSpheres.h"
#include "engine/world/TerrainRenderer.h"
#include "engine/world/WorldRenderer.h"
#include "gui/GuiText.h"
#include "gamedata/entities/EntityType.h"
#include "platform/d3d9/D3DXMath.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/map/Map.h"
#include "world/math/FastMath.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

// The entities a pick looks at, in the order they are met.
std::vector<SEntity*> PickCandidates(CWorldAttribute* level, const RECT* viewRect) {
  std::vector<SEntity*> out;
  // Without a level the walk runs over the entity slots and viewRect is not looked at; PickBridge
  // comes this way.
  if (level == nullptr) {
    SEntitySlotIterator slots(nullptr);
    for (SEntity* e; (e = slots.Next()) != nullptr;) out.push_back(e);
    return out;
  }
  RECT rect{0, 0, 0, 0};
  // Query bounds are in half cells. Without a view rectangle they span the level's whole map: one
  // 64 cells wide and 48 high gives (0, 0, 128, 96). If the level has no placement map either, the
  // rectangle stays at zero size.
  if (viewRect != nullptr) {
    rect = *viewRect;
  } else if (const CMap* map = GetPlacementMap(level); map != nullptr) {
    rect = RECT{0, 0, 2 * map->m_iWidth, 2 * map->m_iHeight};
  }
  CShapeQuery* query = CShapeQuery::Begin(level, rect.left, rect.top, rect.right, rect.bottom, "PickEntity", __LINE__);
  // A query that cannot start gives an empty list, so the pick ends as a miss and not as an error.
  if (query == nullptr) return out;
  for (SEntity* e; (e = query->Next()) != nullptr;) out.push_back(e);
  return out;
}

// The entity's world matrix: the type's offset and scale, turned by its
// angle and tilted.
D3DXMATRIX PickWorldOf(const SEntity* entity) {
  // An entity without a type still gets a matrix: offsets fall back to 0 and the scale to 1.
  const SEntityType* type = entity->pType;
  const float* correct = type != nullptr ? type->VisualObject.afCorrect : nullptr;
  const float* s = type != nullptr ? type->VisualObject.afScale : nullptr;
  const float offsetX = correct != nullptr ? correct[0] : 0.0f;
  const float offsetY = correct != nullptr ? correct[1] : 0.0f;
  const float offsetHeight = correct != nullptr ? correct[2] : 0.0f;
  // Map positions are in half cells with y running down the map; the world has height as its y and
  // the map's y negated as its z. With zero offsets, fpPos (20, 40, 3) becomes (10, 3, -20): the
  // plane is halved, the height is not.
  const D3DXVECTOR3 position((offsetX + entity->fpPos.x) * 0.5f, offsetHeight + entity->fpPos.z,
                             (-entity->fpPos.y - offsetY) * 0.5f);
  // The type stores its scale as x, y, height, so the last two swap places to fit the world's
  // axes.
  const D3DXVECTOR3 scale = s != nullptr ? D3DXVECTOR3(s[0], s[2], s[1]) : D3DXVECTOR3(1.0f, 1.0f, 1.0f);
  const float angle = entity->Dir, tilt = entity->HDir;
  // The half turn is added before the degrees become table steps, and the mask folds the step back
  // into the table, so angles below -180 or past 180 still index inside it.
  const LONG step = XxxFloatToInt((angle + 180.0f) * kAngleStepsPerDegree) & kAngleMask;
  // The tilt is shared between the x and z angles by the cosine and sine of the heading, so the
  // entity leans relative to the way it faces and not along a fixed world axis.
  const D3DXVECTOR3 angles(-g_CosTable[step] * tilt, angle, -g_SinTable[step] * tilt);
  D3DXMATRIX world;
  W3MakeTransform(&world, &angles, &position, &scale);
  return world;
}

}  // namespace

// The world hit goes through a local, so pointOut may be null and keeps its old value on a miss.
// The terrain gets cellOut directly, so what happens to it on a miss is up to the terrain's own
// pick.
bool CWorldRenderer::PickTerrain(LONG screenX, LONG screenY, POINT* cellOut, D3DVECTOR* pointOut,
                                 const RECT* viewport, bool roundToVertex, float heightOffset) {
  if (m_pTerrain == nullptr) return false;
  D3DXVECTOR3 hit;
  if (!m_pTerrain->Pick(screenX, screenY, cellOut, &hit, viewport, roundToVertex, heightOffset)) return false;
  if (pointOut != nullptr) *pointOut = hit;
  return true;
}

// Works like PickTerrain, but against the terrain of the given map. PickNearest calls it for a
// bridge's shelter map, without asking for the cell.
bool CWorldRenderer::PickTerrainOfMap(CMap* map, LONG screenX, LONG screenY, POINT* cellOut, D3DVECTOR* pointOut,
                                      const RECT* viewport, bool roundToVertex, float heightOffset) {
  if (m_pTerrain == nullptr) return false;
  D3DXVECTOR3 hit;
  if (!m_pTerrain->PickMap(map, screenX, screenY, cellOut, &hit, viewport, roundToVertex, heightOffset)) return false;
  if (pointOut != nullptr) *pointOut = hit;
  return true;
}

// Stores view x projection x viewport in m_WorldToScreen, which ProjectToScreen reads. It has to
// run again after the camera or viewport changes and before the next projection, or texts and
// textures land where the old view had them.
void CWorldRenderer::UpdateWorldToScreen() {
  D3DMATRIX view, projection;
  if (XxxFailed(m_pDevice->GetTransformCached(D3DTS_VIEW, &view))) D3DXMatrixIdentity(static_cast<D3DXMATRIX*>(&view));
  if (XxxFailed(m_pDevice->GetTransformCached(D3DTS_PROJECTION, &projection))) {
    D3DXMatrixIdentity(static_cast<D3DXMATRIX*>(&projection));
  }
  const D3DVIEWPORT9& port = m_pDevice->GetD3DViewport();
  // Both halves are whole numbers, so an odd width of 1025 gives 512 and the centre lies on a
  // whole pixel.
  const DWORD halfWidth = port.Width >> 1;
  const DWORD halfHeight = port.Height / 2;
  D3DXMATRIX viewport;
  viewport._11 = static_cast<float>(halfWidth);
  // Clip space has y up and the screen has y down, hence the minus. In a port 600 high at Y 0,
  // clip y 1 gives -300 + 300 = 0, the top row.
  viewport._22 = -static_cast<float>(halfHeight);
  viewport._33 = port.MaxZ - port.MinZ;
  viewport._41 = static_cast<float>(port.X + halfWidth);
  viewport._42 = static_cast<float>(port.Y + halfHeight);
  viewport._43 = port.MinZ;
  viewport._44 = 1.0f;
  D3DXMATRIX viewProjection, product;
  // Points are row vectors here, so the matrices apply from left to right and the viewport has to
  // come last.
  D3DXMatrixMultiply(&viewProjection, &view, &projection);
  D3DXMatrixMultiply(&product, &viewProjection, &viewport);
  m_WorldToScreen = product;
}

// Multiplies the point as a row vector with w = 1 and then divides by the resulting w. The depth
// column is left out because only the pixel is wanted. Either output may be null.
void CWorldRenderer::ProjectToScreen(const D3DVECTOR& p, LONG* xOut, LONG* yOut) const {
  const D3DMATRIX& m = m_WorldToScreen;
  const float x = p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41;
  const float y = p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42;
  const float w = p.x * m._14 + p.y * m._24 + p.z * m._34 + m._44;
  if (xOut != nullptr) *xOut = XxxFloatToInt(x / w);
  if (yOut != nullptr) *yOut = XxxFloatToInt(y / w);
}

DWORD CWorldRenderer::DrawTextAtWorldPos(const D3DVECTOR& position, const char* text, DWORD colour, bool shadow,
                                         bool useGuiFont) {
  // A colour with zero alpha would show nothing, so it returns before projecting or fetching a
  // font.
  if ((colour & 0xFF000000u) == 0) return 0;
  LONG x = 0, y = 0;
  ProjectToScreen(position, &x, &y);
  if (useGuiFont) {
    // The shadow goes first, two pixels right and down, so the text covers it. Keeping only the
    // alpha byte makes it black and as transparent as the text: 0x80FF0000 gives 0x80000000.
    if (shadow) GuiDrawText(x + 2, y + 2, colour & 0xFF000000u, text, m_pTextFont, -5);
    GuiDrawText(x, y, colour, text, m_pTextFont, -5);
    return XXX_OK;
  }
  CW3DebugFont* font = nullptr;
  const DWORD result = m_pDevice->GetDebugFont(&font);
  if (XxxFailed(result)) return result;
  // In the debug font the shadow is opaque black whatever the text's alpha. Its result is dropped;
  // the caller gets the result of the text itself.
  if (shadow) m_pDevice->DrawDebugText(font, 0, x + 2, y + 2, text, 0xFF000000u, 0, 0, nullptr);
  return m_pDevice->DrawDebugText(font, 0, x, y, text, colour, 0, 0, nullptr);
}

DWORD CWorldRenderer::DrawTextureAtWorldPos(const D3DVECTOR& position, CW3Texture* texture, DWORD colour) {
  LONG x = 0, y = 0;
  ProjectToScreen(position, &x, &y);
  INT width = 0;
  // The width is read only after a successful load. With no texture or a failed load it stays 0
  // and the quad call is still made.
  if (texture != nullptr && XxxSucceeded(texture->EnsureLoaded())) width = texture->GetWidth();
  return m_pDevice->DrawQuad2DRotated(texture, POINT{x, y}, 180.0f, static_cast<float>(width) / 2.0f, nullptr, nullptr,
                                      colour, 0, 0, 0);
}

bool CWorldRenderer::PickEntity(LONG screenX, LONG screenY, CWorldAttribute* level, const RECT* viewRect,
                                const RECT* viewport, SEntity** entityOut, D3DVECTOR* pointOut) {
  return PickNearest(screenX, screenY, level, viewRect, viewport, false, entityOut, pointOut);
}

// Passing no level makes the candidates come from the entity slots, with no view rectangle to
// narrow them.
bool CWorldRenderer::PickBridge(LONG screenX, LONG screenY, const RECT* viewport, SEntity** bridgeOut,
                                D3DVECTOR* pointOut) {
  return PickNearest(screenX, screenY, nullptr, nullptr, viewport, true, bridgeOut, pointOut);
}

// Tests each candidate against the ray through the pixel and keeps the nearest hit. On a miss
// entityOut is null, while pointOut keeps what the caller had in it.
bool CWorldRenderer::PickNearest(LONG screenX, LONG screenY, CWorldAttribute* level, const RECT* viewRect,
                                 const RECT* viewport, bool bridgesOnly, SEntity** entityOut, D3DVECTOR* pointOut) {
  if (entityOut != nullptr) *entityOut = nullptr;
  D3DXMATRIX view, projection;
  // The camera's own matrices are preferred, with a projection fitted to the viewport. Without a
  // camera the device's cached transforms serve, or identity where one cannot be read.
  if (m_pCamera != nullptr) {
    view = m_pCamera->GetViewMatrix();
    projection = m_pCamera->GetProjectionMatrix(viewport);
  } else {
    if (XxxFailed(m_pDevice->GetTransformCached(D3DTS_VIEW, &view))) D3DXMatrixIdentity(&view);
    if (XxxFailed(m_pDevice->GetTransformCached(D3DTS_PROJECTION, &projection))) D3DXMatrixIdentity(&projection);
  }
  float width = 0.0f, height = 0.0f;
  if (viewport != nullptr) {
    width = static_cast<float>(viewport->right - viewport->left);
    height = static_cast<float>(viewport->bottom - viewport->top);
  } else {
    width = static_cast<float>(m_pDevice->GetPresentParameters().BackBufferWidth);
    height = static_cast<float>(m_pDevice->GetPresentParameters().BackBufferHeight);
  }
  // Width, height and both projection scales are divisors below, so a zero in any of them ends the
  // pick as a miss.
  if (!(width > 0.0f && height > 0.0f) || projection._11 == 0.0f || projection._22 == 0.0f) return false;
  // Turns the pixel into the slope of a camera-space ray (u, v, 1). At width 800, screenX 600
  // gives 2 * 600 / 800 - 1 = 0.5, which is then divided by the projection's x scale. The y slope
  // is negated because pixels count downwards.
  const float u = (2.0f * static_cast<float>(screenX) / width - 1.0f) / projection._11;
  const float v = -((2.0f * static_cast<float>(screenY) / height - 1.0f) / projection._22);
  D3DXMATRIX viewInverse;
  const bool hasEye = D3DXMatrixInverse(&viewInverse, nullptr, &view) != nullptr;
  // The last row of the inverse view is the camera's world position. It serves to measure the
  // distance to terrain hits; the model test derives its own origin.
  const D3DXVECTOR3 eye = hasEye ? D3DXVECTOR3(viewInverse._41, viewInverse._42, viewInverse._43)
                                 : D3DXVECTOR3(0.0f, 0.0f, 0.0f);

  bool kept = false;
  float best = -1.0f;
  for (SEntity* entity : PickCandidates(level, viewRect)) {
    CW3Object* model = W3EntityShownModel(entity);
    if (model == nullptr) continue;
    // A structure with a map level of its own (a bridge, not itself inside
    // another level) is picked through that map's terrain, or through its
    // model where the level has no terrain of its own.
    const SOnShelterData* shelter = entity->apData[ED_WORLD] == nullptr ? entity->GetOnShelter() : nullptr;
    const bool bridge = shelter != nullptr && shelter->pShelterMap != nullptr;
    if (bridgesOnly && !bridge) continue;
    const D3DXMATRIX world = PickWorldOf(entity);
    float distance = -1.0f;
    D3DXVECTOR3 hit(0.0f, 0.0f, 0.0f);
    D3DVECTOR terrainHit{};
    // A bridge whose terrain is missed by the ray falls through to the test of its model.
    if (bridge &&
        PickTerrainOfMap(shelter->pShelterMap, screenX, screenY, nullptr, &terrainHit, viewport, false, 0.0f)) {
      hit = D3DXVECTOR3(terrainHit.x, terrainHit.y, terrainHit.z);
      const D3DXVECTOR3 along = hit - eye;
      distance = D3DXVec3Length(&along);
    } else {
      D3DXMATRIX worldView, inverse;
      D3DXMatrixMultiply(&worldView, &world, &view);
      // Inverting world x view takes the camera-space ray into the model's space, where RayHit
      // works. A matrix without an inverse, such as one with a zero scale, leaves the entity out.
      if (D3DXMatrixInverse(&inverse, nullptr, &worldView) == nullptr) continue;
      const D3DXVECTOR3 origin(inverse._41, inverse._42, inverse._43);
      D3DXVECTOR3 direction(u * inverse._11 + v * inverse._21 + inverse._31,
                            u * inverse._12 + v * inverse._22 + inverse._32,
                            u * inverse._13 + v * inverse._23 + inverse._33);
      D3DXVec3Normalize(&direction, &direction);
      D3DXVECTOR3 local;
      distance = model->RayHit(origin, direction, &local);
      // The hit is moved back to world space even on a miss; the distance test below keeps that
      // value from being used.
      D3DXVec3TransformCoord(&hit, &local, &world);
    }
    // Zero and negative distances count as misses. The strict comparison lets the entity met first
    // win a tie.
    if (distance > 0.0f && (!kept || distance < best)) {
      kept = true;
      best = distance;
      if (pointOut != nullptr) *pointOut = hit;
      if (entityOut != nullptr) *entityOut = entity;
    }
  }
  return kept;
}

// The ray reaches the object unchanged, so it has to be in the model's space already. Without an
// object the result is -1 and hitOut is left alone; otherwise hitOut is written even when the ray
// misses.
float CWorldRenderer::IntersectModelRay(const CW3ObjectInstance* model, const D3DXVECTOR3& origin,
                                        const D3DXVECTOR3& direction, D3DXVECTOR3* hitOut, DWORD /*flags*/) {
  if (model == nullptr || model->pObject == nullptr) return -1.0f;
  D3DXVECTOR3 hit;
  const float distance = model->pObject->RayHit(origin, direction, &hit);
  if (hitOut != nullptr) *hitOut = hit;
  return distance;
}

// Copies the first usable value grid of the model. A null gridOut just asks whether there is one.
bool CWorldRenderer::ModelHeightGrid(const CW3ObjectInstance* model, SModelHeightGrid* gridOut) {
  if (model == nullptr || model->pObject == nullptr) return false;
  CW3Object* object = model->pObject;
  // The grids belong to the loaded model data, so the load has to succeed before they are walked.
  if (XxxFailed(object->EnsureLoaded())) return false;
  object->SetAnimFrame(model->lUserValue, 0, 0);
  for (const SW3ValueGrid& grid : object->GetModel().m_Grids) {
    if (grid.iWidth <= 0 || grid.iHeight <= 0) continue;
    // Both sides are widened before multiplying, so large dimensions do not overflow an int. A
    // grid with fewer values than cells is passed over, which keeps the copy below inside its
    // source.
    const std::size_t cells = static_cast<std::size_t>(grid.iWidth) * static_cast<std::size_t>(grid.iHeight);
    if (grid.Values.size() < cells) continue;
    if (gridOut != nullptr) {
      gridOut->width = grid.iWidth;
      gridOut->height = grid.iHeight;
      gridOut->heights.resize(cells);
      std::memcpy(gridOut->heights.data(), grid.Values.data(), cells * sizeof(float));
    }
    return true;
  }
  return false;
}
