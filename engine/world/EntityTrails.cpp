/*
 * Draws the trails that moving entities leave on the ground, and a debug pass that boxes the
 * entities themselves. A draw call turns the map into its level, walks the grid buckets under the
 * visible rectangle, drops entities the player may not see and gives each remaining one to the
 * drawing step. That step asks the track source for a track and strip, adds link points and the
 * present position, then sends the attachments' objects and the entity's own object along the
 * strip. Tracks, links, visibility tests and the final draw can each be replaced, and Init must
 * supply the device, decal renderer and debug drawer beforehand for the parts that use them.
 */
#include "engine/world/EntityTrails.h"

#include <algorithm>

#include "core/errors/ResultCodes.h"
#include "core/system/FloatRounding.h"
#include "engine/camera/W3Transform.h"
#include "engine/device/W3LineStrip.h"
#include "engine/objects/W3EffectLink.h"
#include "engine/objects/W3Object.h"
#include "engine/world/W3Config.h"
#include "engine/world/WorldDebugDraw.h"
#include "gamedata/entities/EntityType.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/movement/RotateController.h"
#include "world/attributes/tracks/TrackController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityQuery.h"
#include "world/entities/EntityVisibility.h"
#include "world/map/VisibleArea.h"
#include "world/math/FastMath.h"
#include "world/visual/W3Entity.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

bool TrailUnseenBySimulation(SEntity* entity, int player) { return !IsEntityVisibleToPlayer(entity, player); }

// Integer times a single-precision constant, taken in double and truncated.
INT TrailFrames(DWORD milliseconds) {
  // 0.03f lies slightly below 0.03, and the double product keeps that difference, so 1000 ms gives
  // 29.9999993 and truncates to 29, not 30. Rounding or a double constant would shift such frames
  // by one.
  return static_cast<INT>(static_cast<double>(milliseconds) * static_cast<double>(0.03f));
}

// The type's visual offsets: x, map y and height.
void TrailOffsets(const SEntity* entity, float* x, float* y, float* height) {
  const float* correct = entity->pType != nullptr ? entity->pType->VisualObject.afCorrect : nullptr;
  *x = correct != nullptr ? correct[0] : 0.0f;
  *y = correct != nullptr ? correct[1] : 0.0f;
  *height = correct != nullptr ? correct[2] : 0.0f;
}

// A unit's point of a link strip: its ground centre raised once more by its
// visual's height offset (the entity record carries no height factor, so
// the offset counts alone).
D3DXVECTOR3 TrailLinkPoint(const SEntity* unit) {
  // GetGroundCentre has already added the height offset, so it counts twice here: a unit at height
  // 2 with offset 0.5 gives a point at 3. The x and y offsets are not added again.
  D3DXVECTOR3 point = GetGroundCentre(unit);
  float x = 0.0f, y = 0.0f, height = 0.0f;
  TrailOffsets(unit, &x, &y, &height);
  point.y += height;
  return point;
}

// Takes the object of the first entry in the type's default visual set. Callers must expect null
// for a missing type, an empty set or an entry without an object.
CW3Object* TrailVisualObject(const SEntity* entity) {
  if (entity == nullptr || entity->pType == nullptr) return nullptr;
  CW3ObjectInstance* first = entity->pType->vsDefault.GetFirst();
  return first != nullptr ? first->pObject : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- placement

D3DXVECTOR3 GetGroundCentre(const SEntity* entity) {
  float x = 0.0f, y = 0.0f, height = 0.0f;
  TrailOffsets(entity, &x, &y, &height);
  // The plane offsets are halved together with the position, while the height keeps its scale.
  // Position (10, 6) at height 2 with offsets (1, 0, 0.5) becomes (5.5, 2.5, -3).
  return D3DXVECTOR3((entity->fpPos.x + x) / 2.0f, entity->fpPos.z + height, -(entity->fpPos.y + y) / 2.0f);
}

D3DXMATRIX BuildEntityMatrix(const SEntity* entity) {
  const D3DXVECTOR3 position = GetGroundCentre(entity);
  D3DXMATRIX out;
  D3DXMatrixIdentity(&out);
  const SEntityType* type = entity->pType;
  if (type == nullptr) {
    // Without a type there is no scale or axis flag to read, so the matrix only moves; the fourth
    // row holds the translation.
    out._41 = position.x, out._42 = position.y, out._43 = position.z;
    return out;
  }
  const float* s = type->VisualObject.afScale;
  // The second and third scale values trade places because the matrix has height on its y axis.
  const D3DXVECTOR3 scale(s[0], s[2], s[1]);
  if ((type->dwFlags & kTrailExplicitAxes) != 0) {
    Vec3 f{}, u{};
    W3EntityForward(entity, &f, &u);
    const D3DXVECTOR3 forward(f.x, f.z, f.y), up(u.x, u.z, u.y);
    W3MakeAxesTransform(&out, &forward, &up, &scale, &position);
    return out;
  }
  // The half turn added here is cancelled by negating the table values, as sin(a + 180) = -sin(a),
  // and likewise for cosine. For Dir 90 the lookup is at 270, which gives sine 1 and cosine 0
  // after negation. The mask folds the index back into the table for angles beyond a full turn.
  const LONG i = XxxFloatToInt((entity->Dir + 180.0f) * kAngleStepsPerDegree) & kAngleMask;
  const float sine = -g_SinTable[i];
  const float cosine = -g_CosTable[i];
  D3DXVECTOR3 angles(0.0f, -entity->Dir, 0.0f);
  // A tilt in HDir takes precedence over the rotation controller's bend and roll. It is split over
  // x and z by heading: Dir 0 puts it all on x, Dir 90 all on z.
  if (entity->HDir != 0.0f) {
    angles.x = cosine * entity->HDir;
    angles.z = sine * entity->HDir;
  } else {
    const float bend = g_pCARotate != nullptr ? g_pCARotate->GetBend(entity) : 0.0f;
    const float roll = g_pCARotate != nullptr ? g_pCARotate->GetRoll(entity) : 0.0f;
    // Turns the (bend, roll) pair by the heading. At Dir 0 bend stays on x and roll on z; at Dir
    // 90 x gets -roll and z gets bend.
    angles.x = bend * cosine - roll * sine;
    angles.z = bend * sine + roll * cosine;
  }
  W3MakeTransform(&out, &angles, &position, &scale);
  return out;
}

STrailCellRect TrailRectOfView(const CVisibleArea* view) {
  STrailCellRect rect;
  // The default right and bottom of -1 make WalkBuckets visit no bucket.
  if (view == nullptr) return rect;
  rect.left = view->iFirstX;
  rect.top = view->iFirstRow;
  rect.right = view->iLastX;
  rect.bottom = view->iLastRow;
  return rect;
}

CWorldAttribute* TrailWorldOfMap(CMap* map) {
  // Tested first because a null map would otherwise match a level that has no placement map.
  if (map == nullptr) return nullptr;
  for (CWorldAttribute* world : GetWorldAttributes()) {
    if (GetPlacementMap(world) == map) return world;
  }
  return nullptr;
}

// ---------------------------------------------------------------- landed tracks

SEntityTrack* CLandedTrailTracks::FindTrack(CW3Entity* visual, SEntity* entity) {
  if (g_pCATrack == nullptr || g_pCATrack->GetTrackPart(entity) == nullptr) return nullptr;
  // One record serves every entity, so the returned pointer holds good only until the next
  // FindTrack call. The reset also empties the attachment list, so with this source only the
  // entity's own visual object draws.
  m_Track = SEntityTrack();
  m_Track.bOn = true;
  m_Track.dwStartTime = visual->m_BoreTime;
  m_Track.dwColour = W3EntityColour(entity);
  return &m_Track;
}

bool CLandedTrailTracks::Accepts(SEntity*, const SEntityTrack&, bool) { return true; }

CW3LineStrip* CLandedTrailTracks::GetStrip(CW3Entity* visual, SEntity*, SEntityTrack&, CWorldAttribute* world) {
  return visual->GetTrackStrip(world);
}

// ---------------------------------------------------------------- renderer

CEntityTrailRenderer::CEntityTrailRenderer() { SetVisibility(STrailVisibility()); }

void CEntityTrailRenderer::Init(CW3Device* device, CGroundDecalRenderer* decals, IWorldDebugDraw* debug) {
  m_pDevice = device;
  m_pDecals = decals;
  m_pDebug = debug;
}

void CEntityTrailRenderer::SetVisibility(const STrailVisibility& visibility) {
  m_Visibility = visibility;
  // Null tests are filled in here, and the constructor calls this too, so the walks can call both
  // pointers without checking them.
  if (m_Visibility.pfnUnexplored == nullptr) m_Visibility.pfnUnexplored = IsEntityUnexploredForPlayer;
  if (m_Visibility.pfnUnseen == nullptr) m_Visibility.pfnUnseen = TrailUnseenBySimulation;
}

template <typename F>
void CEntityTrailRenderer::WalkBuckets(CWorldAttribute* world, const STrailCellRect& rect, F&& fn) {
  // An entity may be met in more than one bucket; the marks let fn run for it just once. Without a
  // buffer nothing is walked. A return inside fn leaves only fn, so the clear and release below
  // still run.
  SQueryMarkBuffer* marks = AcquireQueryMarkBuffer("EntityTrails", __LINE__);
  if (marks == nullptr) return;
  const LONG x0 = std::max<LONG>(rect.left, 0) / kRowGridCellSize;
  const LONG y0 = std::max<LONG>(rect.top, 0) / kRowGridCellSize;
  // Turns inclusive cells into a half-open bucket range: with 4-cell buckets, cells 5 to 11 give
  // buckets 1 and 2. The negative case needs its own test, since -1 / 4 truncates to 0 and adding
  // 1 would let bucket 0 through.
  const LONG x1 = rect.right < 0 ? 0 : std::min<LONG>(rect.right / kRowGridCellSize + 1, world->GetRowColumns());
  const LONG y1 = rect.bottom < 0 ? 0 : std::min<LONG>(rect.bottom / kRowGridCellSize + 1, world->GetRowRows());
  for (LONG by = y0; by < y1; ++by) {
    for (LONG bx = x0; bx < x1; ++bx) {
      // The next pointer is read after fn has run, so fn must not unlink or free the node.
      for (SCellNode* node = world->RowChain(bx, by).pHead; node != nullptr; node = node->pNext) {
        SEntity* entity = node->pEntity;
        if (entity == nullptr || entity->pVisual == nullptr) continue;
        CW3Entity* visual = static_cast<CW3Entity*>(entity->pVisual);
        // The visual must still name this record by slot and unique number.
        if (visual->GetServerEntity() != entity) continue;
        if (!marks->Mark(entity)) continue;
        fn(visual, entity);
      }
    }
  }
  marks->ClearMarks();
  ReleaseQueryMarkBuffer(marks);
}

void CEntityTrailRenderer::DrawEntityTrails(DWORD now, CMap* map, const STrailCellRect& rect, int player,
                                            bool showAll) {
  CWorldAttribute* world = TrailWorldOfMap(map);
  if (world == nullptr) return;
  WalkBuckets(world, rect, [&](CW3Entity* visual, SEntity* entity) {
    // Show all skips both tests; otherwise one positive answer is enough to hide the trail.
    if (!showAll && (m_Visibility.pfnUnexplored(entity, player) || m_Visibility.pfnUnseen(entity, player))) return;
    DrawEntity(now, visual, entity, world, showAll);
  });
}

void CEntityTrailRenderer::DrawEntity(DWORD now, CW3Entity* visual, SEntity* entity, CWorldAttribute* world,
                                      bool showAll) {
  SEntityTrack* track = m_pTracks->FindTrack(visual, entity);
  // The track must pass these tests before GetStrip is called, so a refused or switched-off track
  // costs no strip.
  if (track == nullptr || !m_pTracks->Accepts(entity, *track, showAll) || !track->bOn) return;
  CW3LineStrip* strip = m_pTracks->GetStrip(visual, entity, *track, world);
  if (strip == nullptr) return;
  // The unsigned difference stays right when the millisecond clock wraps past zero.
  const DWORD age = now - entity->BoreTime;
  const INT ageStamp = TrailFrames(age);
  const DWORD colour = W3EntityColour(entity);
  const SEntityType* type = entity->pType;
  if (type != nullptr && std::find(std::begin(kTrailLinkTypeIds), std::end(kTrailLinkTypeIds),
                                   type->VisualObject.dwType) != std::end(kTrailLinkTypeIds)) {
    BuildLinkStrip(entity, strip);
  }
  const bool garrisoned = g_pCAGarrison != nullptr && g_pCAGarrison->IsGarrisonedIn(entity, nullptr);
  // A garrisoned entity, or one positioned on another level's map, adds no present point, but its
  // existing strip still goes on to the effects.
  if (!garrisoned && entity->mpPos.eidMap.SameEntity(world->GetMapEntityId())) {
    strip->Push(static_cast<INT>(age), GetGroundCentre(entity));
  }
  // A line needs two points, so shorter strips are left out of this debug drawing.
  if (g_W3Config.Value(kW3cDrawTrackNodes) > 0.0f && m_pDevice != nullptr && strip->GetCount() >= 2) {
    strip->Draw(m_pDevice);
  }
  for (const STrailAttachment& a : track->Attachments) {
    const STrailAttachmentType* t = a.pType;
    if ((a.dwFlags & (kTrailAttachmentActive | kTrailAttachmentActiveAlso)) == 0 || t == nullptr) continue;
    // The no-trails bit wins when a type carries both bits.
    if ((t->dwFlags & kTrailTypeHasTrails) == 0 || (t->dwFlags & kTrailTypeNoTrails) != 0) continue;
    // The bound keeps the shift within the mask's 32 bits. Layer 3 passes with a mask of 0x8 and
    // fails with 0x4.
    if (a.ucLayer >= 32 || ((a.dwLayerMask >> a.ucLayer) & 1u) == 0) continue;
    // Whether the object loads as an effect is the drawing's test.
    if (a.pObject == nullptr) continue;
    SParticleDrawSettings parameters;
    parameters.fEffectScale = 1.0f;
    if ((t->dwFlags & kTrailTypeFades) != 0) {
      // A count of 75 gives 0.75 and 300 gives 0; larger counts are held at 0 because the formula
      // would turn negative.
      parameters.fFade = t->dwFadeCount > kTrailFadeCountMax
                             ? 0.0f
                             : 1.0f - static_cast<float>(t->dwFadeCount) / static_cast<float>(kTrailFadeCountMax);
      parameters.iStopTime = static_cast<INT>(a.dwEnd - a.dwStart);
    }
    // Attachments run on the track's clock and colour, whereas the entity's own object below uses
    // the entity's birth time and colour.
    Draw(a.pObject, strip, static_cast<INT>(t->fTime), static_cast<INT>(now - track->dwStartTime), track->dwColour,
         entity, parameters);
  }
  if (CW3Object* object = TrailVisualObject(entity)) {
    SParticleDrawSettings parameters;
    parameters.fEffectScale = 1.0f;
    parameters.fFade = 1.0f;
    parameters.iStopTime = -1;
    parameters.dwInstanceColour = 0xFFFFFFFFu;
    if (track->bOwnSettings) {
      parameters.fFade = track->fOwnFactor;
      parameters.iStopTime = track->iOwnColourValue;
    }
    Draw(object, strip, ageStamp, static_cast<INT>(age), colour, entity, parameters);
  }
}

void CEntityTrailRenderer::Draw(CW3Object* object, CW3LineStrip* strip, INT time, INT age, DWORD colour,
                                SEntity* entity, const SParticleDrawSettings& parameters) {
  // A sink replaces the drawing entirely; it does not run beside it.
  if (m_pSink != nullptr) {
    m_pSink->DrawTrailEffect(object, strip, time, age, colour, entity, parameters);
  } else {
    DrawTrailEffect(object, strip, time, age, colour, entity, parameters);
  }
}

void CEntityTrailRenderer::BuildLinkStrip(SEntity* entity, CW3LineStrip* strip) {
  SEntity* linked = m_pLinks->GetLinkedUnit(entity);
  // No linked unit leaves the strip untouched.
  if (linked == nullptr) return;
  D3DXVECTOR3 start = GetGroundCentre(linked);
  // The ground centre remains the start unless the linked unit's visual has a first point group
  // with points. That point is in model space, so the unit's matrix carries it into the world.
  if (CW3Object* object = TrailVisualObject(linked); object != nullptr && object->GetPointGroupCount() > 0) {
    const CW3PointGroup* group = object->GetPointGroup(0);
    if (group != nullptr && !group->GetModelPoints().empty()) {
      const D3DXMATRIX matrix = BuildEntityMatrix(linked);
      D3DXVec3TransformCoord(&start, &group->GetModelPoints()[0], &matrix);
    }
  }
  const INT key = static_cast<INT>(entity->BoreTime);
  std::vector<SEntity*> chain;
  if (m_pLinks->GetChain(entity, &chain)) {
    // Room for the chain plus start and target: three units reserve five points. Null units are
    // skipped, so fewer may be pushed.
    strip->Reserve(static_cast<UINT>(chain.size() + 2));
    strip->Push(key, start);
    for (SEntity* unit : chain) {
      if (unit != nullptr) strip->Push(key, TrailLinkPoint(unit));
    }
  } else {
    strip->Reserve(2);
    strip->Push(key, start);
  }
  if (SEntity* target = m_pLinks->GetTarget(entity)) strip->Push(key, TrailLinkPoint(target));
}

void CEntityTrailRenderer::DrawTrailEffect(CW3Object* object, CW3LineStrip* strip, INT time, INT age, DWORD colour,
                                           SEntity* /*entity*/, const SParticleDrawSettings& parameters) {
  // Loading must succeed before the effect link is asked for.
  if (object == nullptr || XxxFailed(object->EnsureLoaded())) return;
  CW3EffectLink* link = object->GetEffectLink();
  CParticleEffect* effect = link != nullptr ? link->GetEffect() : nullptr;
  // Only an effect whose layers follow its track has trail layers.
  if (effect == nullptr || !effect->GetUseTrack()) return;
  effect->GetDrawSettings() = parameters;
  // The decal renderer is shared by all effect links, so the previous one is kept and put back
  // after the draw. A return added in between would leave this renderer's decals installed.
  CGroundDecalRenderer* before = CW3EffectLink::GetGroundDecals();
  CW3EffectLink::SetGroundDecals(m_pDecals);
  effect->SetTargetObject(strip);
  effect->SetTime(time, age);
  // Strip points are already in world space, so the effect draws with an identity matrix.
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  link->Draw(&identity, colour, 1.0f, 1.0f);
  // The strip belongs to the entity, which may go before the effect does.
  effect->SetTargetObject(nullptr);
  CW3EffectLink::SetGroundDecals(before);
}

void CEntityTrailRenderer::DrawEntityTrailNodes(CMap* map, const STrailCellRect& rect, int player) {
  CWorldAttribute* world = TrailWorldOfMap(map);
  if (world == nullptr || m_pDebug == nullptr) return;
  WalkBuckets(world, rect, [&](CW3Entity*, SEntity* entity) {
    if (m_Visibility.pfnUnexplored(entity, player)) return;
    const bool unseen = m_Visibility.pfnUnseen(entity, player);
    // Entities out of sight are boxed only for their owner, in the unseen colour.
    if (unseen && entity->Owner != player) return;
    // Same axis change as GetGroundCentre, but without the visual offsets.
    const SWorldPoint at{entity->fpPos.x * 0.5f, entity->fpPos.z, -entity->fpPos.y * 0.5f};
    m_pDebug->Box(at, kTrailNodeBoxHalfSize, unseen ? kTrailNodeUnseenColour : kTrailNodeSeenColour);
  });
}
