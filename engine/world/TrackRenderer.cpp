/*
 * Draws the traces that walkers leave on the map: footprints as ground decals, rings on water as
 * decals and dust as camera-facing sprites. The drawing passes walk the pool's buckets under the
 * visible area, age each record, test whether the player can see it and then draw what its kind
 * and the cell beneath call for. Ageing happens during drawing, so these passes also remove
 * expired records from the pool. Animation state is not stored: size, position and opacity are
 * worked out afresh from the record's birth time and a restarted random table. Init supplies the
 * device, the helpers and the shared textures beforehand.
 */
#include "engine/world/TrackRenderer.h"

#include <algorithm>
#include <cmath>

#include "core/errors/ResultCodes.h"
#include "core/system/FloatRounding.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3SpriteBatch.h"
#include "engine/texture/W3Texture.h"
#include "engine/world/GroundDecalRenderer.h"
#include "engine/world/VisibleViewRegion.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/tables/GameData.h"
#include "gameserver/grid/MapGrid.h"
#include "particles/effect/ParticleRandom.h"
#include "world/attributes/tracks/TrackController.h"
#include "world/map/Map.h"
#include "world/map/VisibleArea.h"
#include "world/math/Vectors.h"
#include "world/terrain/Terrain.h"

namespace {

// The texture group of the world's textures.
constexpr int kTrackTextureGroup = 2;
// The kinds of a record, read by meaning: prints on soft ground, rings in
// water, dust on marked ground (which also leaves a print).
constexpr DWORD kTrackFootprintKinds = kFootprintSoft | kFootprintMarked;
// This bit tells the two feet apart and decides to which side of the path a print is moved.
constexpr DWORD kTrackFoot = 0x1;
constexpr BYTE kTrackWaterCell = 0x80;

// A record has two ring emitters, the second starting 60 later. Within a window of 650 and at a
// spacing of 400, an emitter releases rings at 0 and 400, and a ring lives for up to 1200.
constexpr DWORD kRingEmitterDelay = 60;
constexpr DWORD kRingWindow = 650;
constexpr DWORD kRingEvery = 400;
constexpr DWORD kRingMaxAge = 1200;
// Births at 0, 300, 600 and 900 fall within the window, which makes up to four puffs for a record.
constexpr DWORD kDustWindow = 1200;
constexpr DWORD kDustEvery = 300;
constexpr DWORD kDustMaxAge = 1300;

// A game time before the record's birth: the record is left as it is.
bool IsBeforeBirth(DWORD now, const FootprintPool::SRecord& node) {
  // The signed difference keeps working when the clock wraps: a birth at 0xFFFFFFFB and a time of
  // 5 give 10, so the record counts as born.
  return static_cast<LONG>(now - node.dwTime) < 0;
}

// NaN and negative values become 0 through the negated comparison, so the cast sees only values
// that fit a byte.
BYTE ByteOf(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<BYTE>(v);
}

D3DCOLOR WhiteWithAlpha(float alpha255) { return (static_cast<D3DCOLOR>(ByteOf(alpha255)) << 24) | 0xFFFFFFu; }

}  // namespace

// ---------------------------------------------------------------- iterator

TrackNodeIterator::TrackNodeIterator(FootprintPool* pool, LONG x0, LONG y0, LONG x1, LONG y1) : m_pPool(pool) {
  if (pool != nullptr) {
    // A bucket covers 8 by 8 cells, so cell 13 is in bucket 1. The range is clamped to the pool,
    // and it is coarser than the requested rectangle: records just outside it are returned too,
    // and callers have to filter them.
    m_lX0 = std::max<LONG>(x0 >> 3, 0);
    m_lY0 = std::max<LONG>(y0 >> 3, 0);
    m_lX1 = std::min<LONG>(x1 >> 3, pool->GetBucketsPerRow() - 1);
    m_lY1 = std::min<LONG>(y1 >> 3, pool->GetBucketRows() - 1);
  }
  Start();
}

TrackNodeIterator::TrackNodeIterator(FootprintPool* pool) : m_pPool(pool) {
  if (pool != nullptr) {
    m_lX1 = pool->GetBucketsPerRow() - 1;
    m_lY1 = pool->GetBucketRows() - 1;
  }
  Start();
}

// Places the cursor on the first record. The successor is saved at the same time, so that the
// caller may remove the current record from the pool before moving on.
void TrackNodeIterator::Start() {
  m_lColumn = m_lX0;
  m_lRow = m_lY0;
  // An area wholly outside the pool leaves an upper bound below its lower one, and the walk is
  // then empty from the start.
  m_pCurrent = m_pPool != nullptr && m_lX1 >= m_lX0 && m_lY1 >= m_lY0 ? NextFromBucket() : nullptr;
  m_pNextNode = m_pCurrent != nullptr ? m_pCurrent->pNext : nullptr;
}

FootprintPool::SRecord* TrackNodeIterator::NextFromBucket() {
  while (m_lRow <= m_lY1) {
    FootprintPool::SRecord* head = m_pPool->GetBucket(m_lRow * m_pPool->GetBucketsPerRow() + m_lColumn);
    // The cursor moves on before the bucket is returned, so the next call continues with the
    // following one. Buckets are visited row by row and empty ones are passed over.
    if (++m_lColumn > m_lX1) {
      m_lColumn = m_lX0;
      ++m_lRow;
    }
    if (head != nullptr) return head;
  }
  return nullptr;
}

void TrackNodeIterator::Next() {
  if (m_pCurrent == nullptr) return;
  // Only the saved pointer is used, since the current record may be gone by now. Removing the
  // record after the current one would leave that pointer stale.
  m_pCurrent = m_pNextNode != nullptr ? m_pNextNode : NextFromBucket();
  m_pNextNode = m_pCurrent != nullptr ? m_pCurrent->pNext : nullptr;
}

// ---------------------------------------------------------------- renderer

CTrackRenderer::~CTrackRenderer() {
  for (CW3Texture*& texture : m_apTextures) {
    if (texture != nullptr) texture->Release();
    texture = nullptr;
  }
  // Entries can be null, because failed loads are remembered as well.
  for (auto& entry : m_FootprintTextures) {
    if (entry.second != nullptr) entry.second->Release();
  }
}

// A resolver, when set, decides alone and its answer is not cached. Otherwise textures are loaded
// on first use and kept by image number.
CW3Texture* CTrackRenderer::FootprintTexture(const SEntityType* type) {
  if (m_Resolver) return m_Resolver(type);
  if (type == nullptr || type->iFootstepImage <= 0 || m_pDevice == nullptr) return nullptr;
  const auto found = m_FootprintTextures.find(type->iFootstepImage);
  if (found != m_FootprintTextures.end()) return found->second;
  CW3Texture* loaded = nullptr;
  const char* path = g_GameData.GetTexturePath(static_cast<int>(type->iFootstepImage));
  if (path == nullptr || *path == '\0' ||
      XxxFailed(m_pDevice->LoadTexture(&loaded, m_pSource, path, kTrackTextureGroup, 0, false))) {
    if (loaded != nullptr) loaded->Release();
    loaded = nullptr;
  }
  // A failed load is stored as null too, so a missing image is not requested again for each print
  // in each frame.
  m_FootprintTextures[type->iFootstepImage] = loaded;
  return loaded;
}

// The order of the names fixes the meaning of m_apTextures: 0 for rings, 1 for dust, 2 for the
// node display. Without a device the pointers are still stored and nothing is loaded, and a
// repeated call skips textures already present.
DWORD CTrackRenderer::Init(CW3Device* device, CGroundDecalRenderer* decals, CW3SpriteBatch* sprites,
                           CResourceSource* source) {
  m_pDevice = device;
  m_pDecals = decals;
  m_pSprites = sprites;
  m_pSource = source;
  static const char* const kNames[3] = {kTrackWaterRingTexture, kTrackDustTexture, kTrackNodeTexture};
  if (device == nullptr) return XXX_OK;
  for (int i = 0; i < 3; ++i) {
    if (m_apTextures[i] != nullptr) continue;
    const DWORD result = device->LoadTexture(&m_apTextures[i], source, kNames[i], kTrackTextureGroup, 0, true);
    if (XxxFailed(result)) return result;
  }
  return XXX_OK;
}

float CTrackRenderer::RandomTableValue(LONG seed) { return g_ParticleRandomTable.Get(seed, true); }

// Opacity stays at 0.7 until an age of 4499 and then falls to zero over 1500: at 5250 it is 0.35,
// at 6000 it is 0.
float CTrackRenderer::FootprintAlpha(DWORD age) {
  if (age <= 4499) return 0.7f;
  float a = (1.0f - static_cast<float>(age - 4500) * 0.00066666666f) * 0.7f;
  if (a < 0.0f) a = 0.0f;
  if (a > 1.0f) a = 1.0f;
  return a;
}

FootprintPool* CTrackRenderer::PoolOf(CMap* map) {
  return map != nullptr && map->m_pTerrain != nullptr ? map->m_pTerrain->FindFootprints() : nullptr;
}

// Coordinates that are not finite or are very large are refused before the conversion to integers.
// After that the cell must be lit for this player and lie inside the visible area.
bool CTrackRenderer::IsNodeShown(CMap* map, const CVisibleArea& view, LONG player,
                                 const FootprintPool::SRecord& node) {
  if (!std::isfinite(node.x) || !std::isfinite(node.y) || std::fabs(node.x) > 1e6f || std::fabs(node.y) > 1e6f)
    return false;
  const LONG x = XxxFloatToInt(node.x);
  const LONG y = XxxFloatToInt(node.y);
  if (map->m_pMapGrid == nullptr) return false;
  const CPlayerVisibilityLayer* layer = map->m_pMapGrid->GetPlayerView(player);
  if (layer == nullptr || x < 0 || y < 0) return false;
  const SVisibilityCell* cell = layer->GetCell(static_cast<DWORD>(x), static_cast<DWORD>(y));
  if (cell == nullptr || cell->ucLitCount == 0) return false;
  return IsCellInVisibleArea(view, x, y);
}

// A position off the map counts as not being water. Callers run IsNodeShown first, which keeps the
// conversion to integers within range.
bool CTrackRenderer::IsWaterCell(CMap* map, const FootprintPool::SRecord& node) {
  const LONG x = XxxFloatToInt(node.x);
  const LONG y = XxxFloatToInt(node.y);
  if (map->m_pCells == nullptr || x < 0 || y < 0 || x >= map->m_iWidth || y >= map->m_iHeight) return false;
  return (map->GetCell(x, y)->ucFlags & kTrackWaterCell) != 0;
}

// Clears each kind once its own lifetime has passed, so a record can lose its dust and keep its
// print. When no kind is left the record is removed from the pool and false is returned; the
// caller must not touch it after that.
bool CTrackRenderer::AgeTrackNode(DWORD now, CMap* map, FootprintPool::SRecord* node) {
  if (IsBeforeBirth(now, *node)) return true;
  const DWORD age = now - node->dwTime;
  if (age > kTrackFootprintLife && (node->dwFlags & kFootprintSoft) != 0) node->dwFlags &= ~kFootprintSoft;
  if (age > kTrackDustLife && (node->dwFlags & kFootprintMarked) != 0) node->dwFlags &= ~kFootprintMarked;
  if (age > kTrackRingLife && (node->dwFlags & kFootprintWater) != 0) node->dwFlags &= ~kFootprintWater;
  if ((node->dwFlags & (kFootprintWater | kFootprintSoft | kFootprintMarked)) != 0) return true;
  if (FootprintPool* pool = PoolOf(map)) pool->Remove(node);
  return false;
}

void CTrackRenderer::DrawFootprints(DWORD now, CMap* map, const CVisibleArea* view, LONG player) {
  FootprintPool* pool = PoolOf(map);
  if (pool == nullptr || view == nullptr || m_pDecals == nullptr) return;
  for (TrackNodeIterator it(pool, view->iFirstX, view->iFirstRow, view->iLastX, view->iLastRow); it.Get() != nullptr;
       it.Next()) {
    FootprintPool::SRecord* node = it.Get();
    // The order matters: after a false result the second test is skipped, so a removed record is
    // not read.
    if (!AgeTrackNode(now, map, node) || IsBeforeBirth(now, *node)) continue;
    if (!IsNodeShown(map, *view, player, *node)) continue;
    if ((node->dwFlags & kTrackFootprintKinds) == 0 || IsWaterCell(map, *node)) continue;
    const float alpha = FootprintAlpha(now - node->dwTime);
    // Gives the direction at right angles to the walk, on the side of the foot. For an angle of
    // 135 with the foot bit set, 180 - 135 - 90 is -45, which is brought to 315.
    const float direction = 180.0f - node->fAngle + ((node->dwFlags & kTrackFoot) != 0 ? -90.0f : 90.0f);
    const Vec3 unit = Vec3::FromAngle(direction < 0.0f ? direction + 360.0f : direction);
    const float side = node->pType != nullptr ? node->pType->fFootstepDistance : 0.0f;
    const float size = node->pType != nullptr ? node->pType->fFootstepSize : 1.0f;
    // The texture depends on the walker's type, so it is bound for each print rather than once for
    // the pass.
    if (m_pDevice != nullptr) m_pDevice->SetTexture(0, FootprintTexture(node->pType), 0);
    m_pDecals->DrawDecal(node->x + unit.x * side, 0.0f, node->y + unit.y * side, size, size, 0,
                         WhiteWithAlpha(alpha * 255.0f), node->fAngle, nullptr);
  }
}

void CTrackRenderer::DrawWaterRings(DWORD now, CMap* map, const CVisibleArea* view, LONG player) {
  FootprintPool* pool = PoolOf(map);
  if (pool == nullptr || view == nullptr || m_pDecals == nullptr) return;
  if (m_pDevice != nullptr) m_pDevice->SetTexture(0, m_apTextures[0], 0);
  for (TrackNodeIterator it(pool, view->iFirstX, view->iFirstRow, view->iLastX, view->iLastRow); it.Get() != nullptr;
       it.Next()) {
    FootprintPool::SRecord* node = it.Get();
    if (!AgeTrackNode(now, map, node) || IsBeforeBirth(now, *node)) continue;
    if (!IsNodeShown(map, *view, player, *node)) continue;
    if ((node->dwFlags & kFootprintWater) == 0 || !IsWaterCell(map, *node)) continue;
    // The factor is 1/650, so the record's strength sinks from 0.45 to 0.36 over the emitter
    // window and then stays there.
    float u = static_cast<float>(now - node->dwTime) * 0.0015384615f;
    if (u > 1.0f) u = 1.0f;
    const float g = (1.0f - u * 0.2f) * 0.45f;
    for (DWORD emitter = 0; emitter < 2; ++emitter) {
      const DWORD start = node->dwTime + emitter * kRingEmitterDelay;
      // Restarting the table and seeding it with the emitter's start time gives the same centre in
      // each frame; otherwise the rings would jump about.
      g_ParticleRandomTable.Restart();
      const float cx = node->x + RandomTableValue(static_cast<LONG>(start)) * 0.2f;
      const float cy = node->y + RandomTableValue(static_cast<LONG>(start)) * 0.2f;
      const DWORD end = std::min<DWORD>(now, start + kRingWindow);
      // The signed comparison yields no rings while the second emitter has not started yet, when
      // the end lies before its first birth.
      for (DWORD birth = start; static_cast<LONG>(end - birth) > 0; birth += kRingEvery) {
        const DWORD age = now - birth;
        if (age > kRingMaxAge) continue;
        const float t = static_cast<float>(age) * 0.00083333335f;
        // A ring fades in over the first fifth of its life and out over the rest: 0.1 gives 0.5,
        // 0.2 gives 1 and 0.6 gives 0.5 again. Meanwhile its size grows from 0.3 to 0.9.
        const float f = t < 0.2f ? t * 5.0f : 1.0f - (t - 0.2f) * 1.25f;
        const float size = t * 0.6f + 0.3f;
        g_ParticleRandomTable.Restart();
        const float angle = RandomTableValue(static_cast<LONG>(birth)) * 360.0f + node->fAngle;
        m_pDecals->DrawDecal(cx, 0.0f, cy, size, size, 2, WhiteWithAlpha(f * g * 255.0f), angle, nullptr);
      }
    }
  }
  if (m_pDevice != nullptr) {
    m_pDevice->SetRenderStateCached(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_pDevice->SetRenderStateCached(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    m_pDevice->SetRenderStateCached(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  }
}

// Works out one puff from its age alone. The random values are drawn in a fixed order after the
// restart, so adding or swapping a draw changes the look of the puffs.
CTrackRenderer::SDustPuff CTrackRenderer::MakeDustPuff(const FootprintPool::SRecord& node, DWORD now, DWORD birth,
                                                       float jx, float jz) {
  g_ParticleRandomTable.Restart();
  const LONG seed = static_cast<LONG>(birth);
  const float t = static_cast<float>(now - birth) * 0.00076923077f;
  SDustPuff puff{};
  puff.x = RandomTableValue(seed) * t * 0.3f + node.x + jx;
  puff.y = t * 0.9f + node.height;
  // The map's Y axis runs against the world's Z axis, hence the minus sign.
  puff.z = RandomTableValue(seed) * t * 0.3f + jz - node.y;
  // This draw has its own statement because C++ does not fix the order of two calls within one
  // expression.
  const float turn = RandomTableValue(seed) * t * 30.0f;
  puff.rotation = turn + RandomTableValue(seed) * 360.0f;
  puff.size = RandomTableValue(seed) + t + 1.0f;
  // Opacity follows half a sine wave: nothing at birth and at the end, and 76 of 255 in the
  // middle.
  puff.alpha = ByteOf(std::sin(t * 3.1415927f) * 0.3f * 255.0f);
  return puff;
}

void CTrackRenderer::DrawDustPuffs(DWORD now, CMap* map, const CVisibleArea* view, LONG player) {
  FootprintPool* pool = PoolOf(map);
  if (pool == nullptr || view == nullptr || m_pSprites == nullptr || m_pDevice == nullptr) return;
  CW3Device* d = m_pDevice;
  d->SetRenderStateCached(D3DRS_LIGHTING, FALSE);
  d->SetRenderStateCached(D3DRS_ZWRITEENABLE, FALSE);
  d->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
  D3DMATRIX identity = {};
  // The puffs are already placed in world coordinates, so the world transform must be the
  // identity.
  identity.m[0][0] = identity.m[1][1] = identity.m[2][2] = identity.m[3][3] = 1.0f;
  d->SetTransformCached(D3DTS_WORLD, &identity);
  d->SetTexture(0, m_apTextures[1], 0);
  m_pSprites->BeginFacingCamera();
  for (TrackNodeIterator it(pool, view->iFirstX, view->iFirstRow, view->iLastX, view->iLastRow); it.Get() != nullptr;
       it.Next()) {
    FootprintPool::SRecord* node = it.Get();
    if (!AgeTrackNode(now, map, node) || IsBeforeBirth(now, *node)) continue;
    if (!IsNodeShown(map, *view, player, *node)) continue;
    if ((node->dwFlags & kFootprintMarked) == 0 || IsWaterCell(map, *node)) continue;
    g_ParticleRandomTable.Restart();
    const float jx = RandomTableValue(static_cast<LONG>(node->dwTime)) * 0.2f;
    const float jz = RandomTableValue(static_cast<LONG>(node->dwTime)) * 0.2f;
    // The request grows with the record's age: at 600 it is (10 + 1) * 5, or 55. Its minimum of 5
    // already exceeds the four puffs that a record can have.
    const INT reservation = static_cast<INT>(((now - node->dwTime) / 60 + 1) * 5);
    INT granted = 0;
    if (XxxFailed(m_pSprites->Lock(reservation, &granted, false))) continue;
    INT used = 0;
    const DWORD end = std::min<DWORD>(now, node->dwTime + kDustWindow);
    bool failed = false;
    for (DWORD birth = node->dwTime; static_cast<LONG>(end - birth) > 0 && !failed; birth += kDustEvery) {
      if (now - birth > kDustMaxAge) continue;
      const SDustPuff puff = MakeDustPuff(*node, now, birth, jx, jz);
      // If fewer sprites were granted than are needed, the full batch is drawn and a new lock
      // taken. Should that fail, the flag ends this record and skips the closing flush, while the
      // pass goes on with the next one.
      if (used >= granted) {
        m_pSprites->Flush();
        used = 0;
        if (XxxFailed(m_pSprites->Lock(reservation, &granted, false)) || granted <= 0) {
          failed = true;
          break;
        }
      }
      m_pSprites->SetHalfSize(puff.size, puff.size);
      m_pSprites->SetRoll(puff.rotation);
      m_pSprites->SetColor((static_cast<D3DCOLOR>(puff.alpha) << 24) | 0xFFFFFFu);
      m_pSprites->AddSprite(D3DVECTOR{puff.x, puff.y, puff.z});
      ++used;
    }
    if (!failed) m_pSprites->Flush();
  }
  d->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
  d->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
  d->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW);
  d->SetRenderStateCached(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderStateCached(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetRenderStateCached(D3DRS_BLENDOP, D3DBLENDOP_ADD);
}

// Marks each record the player can see, whatever its kind, with a small additive decal. It does
// not age the records, so looking at them this way removes none.
void CTrackRenderer::DrawNodeDebug(DWORD, CMap* map, const CVisibleArea* view, LONG player) {
  FootprintPool* pool = PoolOf(map);
  if (pool == nullptr || view == nullptr || m_pDecals == nullptr) return;
  if (m_pDevice != nullptr) {
    m_pDevice->SetRenderStateCached(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_pDevice->SetRenderStateCached(D3DRS_DESTBLEND, D3DBLEND_ONE);
    m_pDevice->SetRenderStateCached(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    m_pDevice->SetTexture(0, m_apTextures[2], 0);
  }
  for (TrackNodeIterator it(pool, view->iFirstX, view->iFirstRow, view->iLastX, view->iLastRow); it.Get() != nullptr;
       it.Next()) {
    const FootprintPool::SRecord* node = it.Get();
    if (!IsNodeShown(map, *view, player, *node)) continue;
    m_pDecals->DrawDecal(node->x, 0.0f, node->y, 0.4f, 0.4f, 0, 0xFFFFFFFFu, node->fAngle + 180.0f, nullptr);
  }
  if (m_pDevice != nullptr) {
    m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
    m_pDevice->SetRenderStateCached(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_pDevice->SetRenderStateCached(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    m_pDevice->SetRenderStateCached(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  }
}
