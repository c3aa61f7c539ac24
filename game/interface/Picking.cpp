/*
 * Finds which entities lie under the pointer or inside a dragged box and turns them into a
 * selection. PickVolume::Setup must run first: it stores either a ray or six planes in
 * g_PickVolume, against which IPickWorld::Hit tests an entity's spheres unless the world does its
 * own hit tests. PickBox, PickHover and PickAlike combine those hits with the facts the world
 * gives for each entity, and the order of the entities passed in can decide the result. PickCommit
 * then merges the picked entities with the current selection or a control group.
 */
#include "game/interface/Picking.h"

#include <algorithm>
#include <cmath>

#include "engine/world/ModelPickSpheres.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"

PickVolume g_PickVolume;

namespace {

// Unit normals make the plane equation give a true distance, which SphereInVolume compares with
// the radius. A zero normal is returned as it is, to avoid dividing by zero.
D3DXPLANE NormalisedPlane(float a, float b, float c, float d) {
  const float length = std::sqrt(a * a + b * b + c * c);
  if (length == 0.0f) return D3DXPLANE{a, b, c, d};
  const float k = 1.0f / length;
  return D3DXPLANE{a * k, b * k, c * k, d * k};
}

bool ContainsId(const std::vector<EntityId>& ids, const EntityId& id) {
  for (const EntityId& other : ids)
    if (other.SameEntity(id)) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------- volume

float PickFallbackRadius(const SEntityType* type) { return W3PickFallbackRadius(type); }

void PickVolume::Setup(int width, int height, const D3DXMATRIX& projection, const D3DXMATRIX& view, const RECT& rect) {
  m_iViewWidth = width;
  m_iViewHeight = height;
  D3DXMATRIX inverse;
  D3DXMatrixInverse(&inverse, nullptr, &view);
  // The rows of the inverse view matrix are the camera's axes in world space, and the fourth row
  // is its position.
  const D3DXVECTOR3 xAxis(inverse._11, inverse._12, inverse._13);
  const D3DXVECTOR3 yAxis(inverse._21, inverse._22, inverse._23);
  const D3DXVECTOR3 zAxis(inverse._31, inverse._32, inverse._33);
  m_vRayOrigin = D3DXVECTOR3(inverse._41, inverse._42, inverse._43);
  // A view without size counts as one pixel, which keeps the divisions below defined.
  const float w = width > 0 ? static_cast<float>(width) : 1.0f;
  const float h = height > 0 ? static_cast<float>(height) : 1.0f;
  // Turns a pixel into a view-space offset at depth 1. In a view 800 wide, x 200 gives 2 * 200 /
  // 800 - 1 = -0.5, divided by _11; y is negated because pixels count downwards.
  auto sideX = [&](LONG x) { return (2.0f * static_cast<float>(x) / w - 1.0f) / projection._11; };
  auto sideY = [&](LONG y) { return -(2.0f * static_cast<float>(y) / h - 1.0f) / projection._22; };

  // A box needs both width and height. A drag from (100, 50) to (100, 80) has no width and so
  // becomes a ray through its left top corner.
  m_bBoxMode = rect.right != rect.left && rect.bottom != rect.top;
  if (!m_bBoxMode) {
    const D3DXVECTOR3 direction = xAxis * sideX(rect.left) + yAxis * sideY(rect.top) + zAxis;
    // Taken before the direction is doubled; SphereInVolume relies on this pairing of the plain
    // squared length with the doubled vector.
    m_fDirectionLengthSq = D3DXVec3LengthSq(&direction);
    m_vRayDirection = direction * 2.0f;
    return;
  }
  D3DXMATRIX box, m;
  // The near distance of 1 matches the depth for which sideX and sideY give their offsets.
  D3DXMatrixPerspectiveOffCenterLH(&box, sideX(rect.left), sideX(rect.right), sideY(rect.bottom), sideY(rect.top), 1.0f,
                                   1000.0f);
  D3DXMatrixMultiply(&m, &view, &box);
  // Each plane is the matrix's fourth column plus or minus another one, so its normal points into
  // the box and points inside get positive distances.
  m_aPlanes[0] = NormalisedPlane(m._14 + m._11, m._24 + m._21, m._34 + m._31, m._44 + m._41);  // left
  m_aPlanes[1] = NormalisedPlane(m._14 - m._11, m._24 - m._21, m._34 - m._31, m._44 - m._41);  // right
  m_aPlanes[2] = NormalisedPlane(m._14 + m._12, m._24 + m._22, m._34 + m._32, m._44 + m._42);  // bottom
  m_aPlanes[3] = NormalisedPlane(m._14 - m._12, m._24 - m._22, m._34 - m._32, m._44 - m._42);  // top
  m_aPlanes[4] = NormalisedPlane(m._14 + m._13, m._24 + m._23, m._34 + m._33, m._44 + m._43);  // near
  m_aPlanes[5] = NormalisedPlane(m._14 - m._13, m._24 - m._23, m._34 - m._33, m._44 - m._43);  // far
}

namespace {

// The volume's sphere test and an entity's sphere, inline in the pick loops.
inline bool SphereInVolume(const PickVolume& v, const D3DXVECTOR3& centre, float radius) {
  if (v.m_bBoxMode) {
    // A sphere is out once it lies wholly behind one plane: with radius 2, distance -2 is out and
    // -1.9 is still in. Near an edge a sphere can pass every plane without touching the box.
    for (const D3DXPLANE& p : v.m_aPlanes)
      if (p.a * centre.x + p.b * centre.y + p.c * centre.z + p.d <= -radius) return false;
    return true;
  }
  // |o + t d - c|^2 = r^2 with the stored direction 2d: the discriminant is
  // (2d.(o - c))^2 - 4 |d|^2 (|o - c|^2 - r^2).
  const D3DXVECTOR3& o = v.m_vRayOrigin;
  const D3DXVECTOR3& d = v.m_vRayDirection;
  const float ox = o.x - centre.x, oy = o.y - centre.y, oz = o.z - centre.z;
  const float b = d.x * ox + d.y * oy + d.z * oz;
  const float c = ox * ox + oy * oy + oz * oz - radius * radius;
  // With the origin at 0, direction (0, 0, 1) stored as (0, 0, 2) and a centre at (3, 0, 10),
  // radius 3 gives 400 - 400 = 0, a touching hit; radius 2 gives 400 - 420, a miss.
  return b * b - 4.0f * v.m_fDirectionLengthSq * c >= 0.0f;
}

// The hit shape of an entity: the spheres of its shown model, or the
// type's fallback sphere.
inline int EntitySpheres(const SEntity* entity, const SEntityType* type, SPickSphere* out) {
  return W3EntityPickSpheres(entity, type, out);
}

// A ray that meets a sphere of a model with collision triangles must meet
// one of them in front of the camera too: the spheres reach past the
// model's corners and roof, where the ray shows what stands behind.
inline bool EntityInVolume(const PickVolume& v, const SEntity* entity, const SEntityType* type) {
  SPickSphere spheres[kPickMaxSpheres];
  const int count = EntitySpheres(entity, type, spheres);
  for (int i = 0; i < count; ++i) {
    if (!SphereInVolume(v, spheres[i].centre, spheres[i].radius)) continue;
    // The first sphere met settles the answer, because the model ray tests the entity as a whole
    // and not this one sphere. Any result other than Missed counts as a hit.
    return v.m_bBoxMode || W3EntityModelRay(entity, v.m_vRayOrigin, v.m_vRayDirection) != EW3ModelRay::Missed;
  }
  return false;
}

}  // namespace

bool PickVolume::TestSphere(const D3DXVECTOR3& centre, float radius) const { return SphereInVolume(*this, centre, radius); }

int PickEntitySpheres(const SEntity* entity, const SEntityType* type, SPickSphere* out) {
  return EntitySpheres(entity, type, out);
}

bool PickVolume::TestEntity(const SEntity* entity, const SEntityType* type) const {
  return EntityInVolume(*this, entity, type);
}

// ---------------------------------------------------------------- rules

bool IPickWorld::Hit(SEntity* entity) {
  // The entity must not be null, as its type is read here. Unless m_bOwnHits is set, the answer
  // depends on the last Setup of g_PickVolume.
  return m_bOwnHits ? TestHit(entity) : EntityInVolume(g_PickVolume, entity, entity->pType);
}

int PickClass(BYTE localPlayer, BYTE owner, int relation) {
  // The owner is compared first, so the relation has no influence on the local player's own
  // entities.
  if (owner == localPlayer) return 2;
  switch (relation) {
    case 0:
    case 2:
      return 2;
    case 1:
      return 1;
    default:
      return 0;
  }
}

// The band is centred on the best priority and is not a fixed bucket: a difference of exactly
// kPickBandWidth is already outside, and two priorities that each share a band with a third need
// not share one with each other.
bool PickSameBand(LONG priority, LONG best) { return std::labs(priority - best) < kPickBandWidth; }

bool PickHigherBand(LONG priority, LONG best) { return !PickSameBand(priority, best) && priority > best; }

void PickMark(const std::vector<SEntity*>& entities, bool on) {
  for (SEntity* entity : entities) {
    if (entity == nullptr) continue;
    if (on) {
      entity->dwFlags2 |= kEntityPickedMark;
    } else {
      entity->dwFlags2 &= ~kEntityPickedMark;
    }
  }
}

// Keeps one list for the best class and priority band met so far, and starts it afresh when
// something better is hit. Entities of equal rank join in drawing order up to kPickMaxEntities.
std::vector<SEntity*> PickBox(IPickWorld& world, const std::vector<SEntity*>& drawn, const SPickSettings& settings) {
  std::vector<SEntity*> list;
  int bestClass = 0;
  LONG bestPriority = 0;
  std::size_t workers = 0;
  bool nonFriendly = false;
  const bool busyRule = !settings.bSelectBusyWorkers;
  for (SEntity* entity : drawn) {
    const SPickFacts* found = entity != nullptr ? world.GetFacts(entity) : nullptr;
    if (found == nullptr) continue;
    const SPickFacts& facts = *found;
    if (!facts.bSelectableNow || facts.bNoBox || facts.iClass < bestClass) continue;
    const bool higher = PickHigherBand(facts.iPriority, bestPriority);
    // A priority below the current band is rejected even if the class is higher. The band starts
    // around 0 and moves only when the list is restarted below.
    if (!higher && !PickSameBand(facts.iPriority, bestPriority)) continue;
    if (!world.Hit(entity)) continue;
    if (facts.bBridge && settings.bHideBridges) continue;
    if (facts.iClass > bestClass || higher) {
      bestClass = facts.iClass;
      bestPriority = facts.iPriority;
      list.clear();
      nonFriendly = false;
      workers = 0;
    }
    bool allowed = true;
    if (busyRule) {
      if (facts.bBusyWorker) {
        // Equal counts mean that the list is empty or holds only busy workers, and only then may
        // another one join. After two busy workers, a soldier clears the list and stands alone; a
        // third busy worker then finds 0 against 1 and is refused.
        allowed = workers == list.size();
      } else if (workers == list.size()) {
        // Only busy workers so far: the first unit at other work replaces them.
        list.clear();
        nonFriendly = false;
        workers = 0;
      }
    }
    // A unit that is not friendly can only enter an empty list, so the list never holds more than
    // one of them.
    if (list.size() >= kPickMaxEntities || (!list.empty() && !facts.bFriendly) || !allowed) continue;
    // A lone unfriendly entry gives way to the next accepted friendly unit.
    if (list.size() == 1 && nonFriendly) {
      list.clear();
      nonFriendly = false;
    }
    list.push_back(entity);
    if (facts.bBusyWorker) ++workers;
    if (!facts.bFriendly) nonFriendly = true;
  }
  return list;
}

SEntity* PickHover(IPickWorld& world, const std::vector<SEntity*>& drawn, const SPickSettings& settings) {
  SEntity* best = nullptr;
  // Starting below 0 lets an entity of class 0 win when nothing better is hit.
  int bestClass = -1;
  float bestHeight = -999.0f, bestY = -999.0f;
  for (SEntity* entity : drawn) {
    const SPickFacts* found = entity != nullptr ? world.GetFacts(entity) : nullptr;
    if (found == nullptr || !found->bSelectableNow) continue;
    const SPickFacts& facts = *found;
    // The mark is cleared before the hit test, so selectable entities that the pointer misses lose
    // it too.
    if ((entity->dwFlags2 & kEntityPickedMark) != 0) entity->dwFlags2 &= ~kEntityPickedMark;
    if (facts.bBridge && settings.bHideBridges) continue;
    if (!world.Hit(entity)) continue;
    // Class decides first, then height, then fY. At equal class and height 3, fY 12 beats fY 10;
    // on a full tie the entity drawn earlier stays.
    const bool wins = facts.iClass > bestClass ||
                      (facts.iClass == bestClass &&
                       (facts.fHeight > bestHeight || (facts.fHeight == bestHeight && facts.fY > bestY)));
    if (!wins) continue;
    best = entity;
    bestClass = facts.iClass;
    bestHeight = facts.fHeight;
    bestY = facts.fY;
  }
  return best;
}

// Not symmetric: a clicked unit without harvest ability matches everything, whatever the other one
// can do.
bool PickAlikeCompatible(const SPickFacts& clicked, const SPickFacts& other) {
  if (!clicked.bHasHarvest) return true;
  if (clicked.bBusyWorker != other.bBusyWorker) return false;
  if (clicked.bHasBuild && other.bHasBuild && clicked.bBuilding != other.bBuilding) return false;
  if (clicked.bHasHarvestTarget != other.bHasHarvestTarget) return false;
  // Different target kinds only matter if one of them is 1 and either unit carries kind 1. Kinds 1
  // and 2 with nothing carried still match, as do 2 and 3.
  if (clicked.iTargetKind != other.iTargetKind && (clicked.iTargetKind == 1 || other.iTargetKind == 1) &&
      (clicked.bCarriesKind1 || other.bCarriesKind1))
    return false;
  return true;
}

std::vector<SEntity*> PickAlike(IPickWorld& world, SEntity* clicked, const std::vector<SEntity*>& candidates) {
  std::vector<SEntity*> list;
  const SPickFacts* clickedFacts = clicked != nullptr ? world.GetFacts(clicked) : nullptr;
  if (clickedFacts == nullptr) return list;
  // Copied, so that the GetFacts calls in the loop cannot change the facts being compared against.
  const SPickFacts own = *clickedFacts;
  if (!own.bLocalPlayers || own.bActorLinked || own.bWallPiece || own.bBridge) return list;
  for (SEntity* entity : candidates) {
    if (list.size() >= static_cast<std::size_t>(kPickMaxEntities)) break;
    const SPickFacts* found = entity != nullptr ? world.GetFacts(entity) : nullptr;
    if (found == nullptr) continue;
    const SPickFacts& facts = *found;
    if (!facts.bSelectableNow || facts.ucOwner != own.ucOwner || facts.dwGroupKind != own.dwGroupKind) continue;
    // The clicked unit gets no special treatment: it is in the result only if it is among the
    // candidates and passes these tests itself.
    if (!world.Hit(entity) || !PickAlikeCompatible(own, facts)) continue;
    list.push_back(entity);
  }
  return list;
}

// ---------------------------------------------------------------- commit

void PickCommit(IPickWorld& world, IPickSelection& selection, std::vector<SEntity*>& picked,
                const SCommitOptions& options) {
  // An empty pick goes on only to clear the selection, never when adding. This also guarantees
  // that picked.front() below exists.
  if (picked.empty() && (!options.bAllowEmptySelection || options.bAdd)) return;
  std::vector<EntityId> group;
  bool addPicked = true;
  if (options.bAdd) {
    const SPickFacts* firstFacts = world.GetFacts(picked.front());
    if (firstFacts == nullptr) return;
    const SPickFacts first = *firstFacts;
    if (SEntity* current = selection.GetCurrent()) {
      const SPickFacts* facts = world.GetFacts(current);
      // Units can be added only to a friendly selection of the same owner and priority band.
      // Otherwise the call ends with the selection and picked unchanged.
      if (facts == nullptr || !facts->bFriendly || facts->ucOwner != first.ucOwner ||
          !PickSameBand(facts->iPriority, first.iPriority))
        return;
    }
    const int lastGroup = selection.GetLastGroup();
    // Without bAdd the group stays empty, so the picked entities replace the old selection.
    group = options.bToControlGroup && lastGroup != -1 ? selection.GetControlGroup(lastGroup) : selection.GetSelection();
    const bool oneClicked = picked.size() == 1 && !options.bFromDoubleClick;
    if (oneClicked && ContainsId(group, picked.front()->Id)) {
      // A click with Shift on a selected unit takes it out.
      const EntityId id = picked.front()->Id;
      group.erase(std::remove_if(group.begin(), group.end(), [&](const EntityId& other) { return other.SameEntity(id); }),
                  group.end());
      // Keeps the loop below from putting the removed unit straight back.
      addPicked = false;
    } else if (oneClicked && selection.GetActiveSuperGroup() != -1 && selection.IsInActiveList(picked.front()->Id)) {
      // Here only the active list changes; the selection itself is not set again.
      selection.RemoveFromActiveList(picked.front()->Id);
      PickMark(picked, false);
      picked.clear();
      return;
    }
  }
  // The marks must go while picked still holds the entities, as it is emptied below.
  PickMark(picked, false);
  if (addPicked) {
    for (SEntity* entity : picked) {
      // Members already in the group keep their places, and picked entities beyond the limit are
      // dropped.
      if (group.size() >= static_cast<std::size_t>(kPickMaxEntities)) break;
      if (!ContainsId(group, entity->Id)) group.push_back(entity->Id);
    }
  }
  // Read before SetSelection, so that CreateGroup gets the earlier number whatever that call does
  // to it.
  const int noted = selection.GetLastGroup();
  picked.clear();
  selection.SetSelection(group);
  if (options.bToControlGroup) selection.CreateGroup(noted);
}
