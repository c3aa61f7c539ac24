/*
 * Finds the entities a spell may affect, one per call of Next. Start stores the criteria and opens
 * a source of candidates: the focus alone, a circle query or an entity iterator. Next draws from
 * that source until TestEntity agrees, which checks the box and sector for circles and then asks
 * SpellTargetFilter::Accept. A circle query stays open until End, which Start also calls first, so
 * a search object can be used again.
 */
#include "world/attributes/combat/SpellTargetSearch.h"

#include "gamedata/entities/EntityType.h"
#include "spells/context/ActionContext.h"
#include "world/areas/AreaEntity.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/combat/OnDamage.h"
#include "world/entities/Entity.h"
#include "world/entities/WorldAccess.h"
#include "world/math/FastMath.h"
#include "world/shapes/EntityDistance.h"

SQueryMarkBuffer* g_pSpellTargetExclusion = nullptr;

// Without a relation function everyone is in relation 1, so relation modes 1 and 2 match nobody
// and mode 3 matches all.
LONG SpellTargetRelation(BYTE player, BYTE other) {
  return g_pfnAreaRelation != nullptr ? g_pfnAreaRelation(player, other) : 1;
}

// The order of the tests matters: first come the conditions that reject, then those that accept
// regardless of the relation mode, and last the mode itself.
bool SpellTargetFilter::Accept(const SpellTargetSpec& criteria, SEntity* caster, SEntity* focus, SEntity* entity,
                               ISpellTargetCallback* callback) {
  if (entity == nullptr) return false;
  const DWORD flags = criteria.dwFlags;
  const BYTE terrain = entity->pType != nullptr ? entity->pType->cTerrainIndex : 0;
  if ((flags & kSpellTargetNoExtraBit3) != 0 && (entity->dwFlagsExtra & 0x8) != 0) return false;
  if ((flags & kSpellTargetTerrain0) != 0 && terrain != 0) return false;
  if ((flags & kSpellTargetTerrain1) != 0 && terrain != 1) return false;
  // The marker type is accepted here, ahead of the tests for death, garrison, exclusion, damage
  // and relation. Only the three flag tests above can still refuse it.
  if ((flags & kSpellTargetMarkerType) != 0 && entity->pType != nullptr &&
      entity->pType->etiIndex.dwUniqueId == kSpellTargetMarkerTypeUniqueId)
    return true;
  const bool dead = entity->DeadTime != 0;
  // The flag selects rather than widens: with it only dead entities pass, without it only living
  // ones.
  if (dead != ((flags & kSpellTargetDead) != 0)) return false;
  if ((flags & kSpellTargetGarrisoned) == 0 && g_pCAGarrison != nullptr &&
      g_pCAGarrison->IsGarrisonedIn(entity, nullptr))
    return false;
  if (g_pSpellTargetExclusion != nullptr && g_pSpellTargetExclusion->IsMarked(entity)) return false;
  const int kind = static_cast<int>(criteria.dwDamageKind);
  // The unsigned bound comes first because a larger value would turn negative as an int. A kind
  // outside the valid range simply skips the immunity test.
  if (criteria.dwDamageKind <= 0x7FFFFFFFu && AOnDamage::IsValidIndex(kind)) {
    Vec3 point;
    const SOnDamageRecord* record = AOnDamage::GetRecord(entity);
    const bool exists = flags == kSpellTargetOwnPointOnly ? AOnDamage::GetPoint(&point, record, kind)
                                                          : AOnDamage::GetDamagePoint(&point, record, kind);
    if (exists && point.z <= kSpellImmuneFactor) return false;
  }
  if (callback != nullptr && !callback->Accept(caster, entity)) return false;
  // Relations are measured from the caster, so without one there is nothing left to check.
  if (caster == nullptr) return true;
  if (entity == focus && (flags & kSpellTargetFocusAlways) != 0) return true;
  const LONG relation = SpellTargetRelation(caster->Owner, entity->Owner);
  // These flags add to the relation mode. Mode 2 alone takes relation 0; together with
  // kSpellTargetRelation1 it takes relations 0 and 1.
  if ((flags & kSpellTargetOwner12) != 0 && entity->Owner == 12) return true;
  if ((flags & kSpellTargetOwner13) != 0 && entity->Owner == 13) return true;
  if ((flags & kSpellTargetRelation1) != 0 && relation == 1) return true;
  switch (criteria.bRelationMode) {
    case 1:
      return relation == 2;
    case 2:
      return relation == 0;
    case 3:
      return relation == 1;
    case 4:
      return entity->Owner == caster->Owner;
    default:
      return true;
  }
}

void CSpellTargetSearch::Start(const SpellTargetSpec& criteria, ISpellTargetCallback* callback, SWorld* world,
                               void* worldPlace, const Vec3& centre, SEntity* caster, SEntity* focus,
                               float minAngle, float maxAngle, float refAngle, float boxA, float boxB) {
  End();
  m_bDone = 0;
  m_Criteria = criteria;
  m_pCallback = callback;
  m_pCaster = caster;
  m_pFocus = focus;
  m_fMinAngle = minAngle;
  m_fMaxAngle = maxAngle;
  m_fRefAngle = refAngle;
  m_fBoxA = boxA;
  m_fBoxB = boxB;
  switch (criteria.bAreaKind) {
    case kSpellAreaCircle:
      if (world != nullptr) {
        m_Query.Start(world, centre, criteria.fRadius);
      } else if (focus != nullptr && GetWorldAccess() != nullptr) {
        m_Query.StartAtEntity(focus, criteria.fRadius, false);
      } else {
        // Nothing to search around.
        m_bDone = 1;
        // Leaves before m_bQueryOpen is set, so End will not close a query that was never started.
        return;
      }
      m_bQueryOpen = 1;
      break;
    case kSpellAreaWorld:
      m_Iterator = SEntityIterator(worldPlace != nullptr ? worldPlace
                                                         : (focus != nullptr ? focus->pWorldPlace : nullptr));
      // kSpellAreaAll uses an iterator with a null place to walk everything. Without this mark, a
      // world search lacking both place and focus would do the same.
      if (worldPlace == nullptr && focus == nullptr) m_bDone = 1;
      break;
    case kSpellAreaAll:
      m_Iterator = SEntityIterator(nullptr);
      break;
    default:
      break;
  }
}

// No world or place is passed on, so the context's target decides where to search. If it is
// missing, circle and world searches are finished at once.
void CSpellTargetSearch::StartFromContext(const SpellTargetSpec& criteria, ISpellTargetCallback* callback,
                                          const SActionContext* context, float minAngle, float maxAngle,
                                          float refAngle, float boxA, float boxB) {
  SEntity* target = GetContextTarget(context);
  SEntity* source = GetContextCaster(context);
  const Vec3 centre = target != nullptr ? target->fpCenterPos : Vec3{0.0f, 0.0f, 0.0f};
  Start(criteria, callback, nullptr, nullptr, centre, source, target, minAngle, maxAngle, refAngle, boxA, boxB);
}

SEntity* CSpellTargetSearch::Next() {
  if (m_bDone != 0) return nullptr;
  switch (m_Criteria.bAreaKind) {
    case kSpellAreaFocus:
      // Marked done before the test, so the focus is offered once, whether or not it passes.
      m_bDone = 1;
      return TestEntity(m_pFocus) ? m_pFocus : nullptr;
    case kSpellAreaCircle:
      while (SEntity* entity = m_Query.Next()) {
        if (TestEntity(entity)) return entity;
      }
      return nullptr;
    case kSpellAreaWorld:
    case kSpellAreaAll:
      while (SEntity* entity = m_Iterator.Next()) {
        if (TestEntity(entity)) return entity;
      }
      return nullptr;
    default:
      return nullptr;
  }
}

void CSpellTargetSearch::End() {
  if (m_bQueryOpen != 0) {
    m_Query.End();
    m_bQueryOpen = 0;
  }
}

// Needs a caster and an open circle query, which TestEntity ensures. The values a and b are half
// sizes: 2 and 5 make a box of 4 by 10 around the query's centre.
bool CSpellTargetSearch::TestBox(const SEntity* entity) const {
  const Vec3& centre = m_Query.fpCentre;
  float heading;
  // When the caster is its own focus there is no direction from one to the other, so its facing
  // turns the box instead.
  if (m_pFocus != nullptr && m_pFocus == m_pCaster) {
    heading = m_pCaster->Dir;
  } else {
    const Vec2 toCaster{m_pCaster->fpCenterPos.x - centre.x, m_pCaster->fpCenterPos.y - centre.y};
    heading = toCaster.x == 0.0f && toCaster.y == 0.0f ? 0.0f : Vec2Angle(&toCaster);
  }
  const float a = m_fBoxA;
  const float b = m_fBoxB;
  const Vec2 corners[4] = {{a, b}, {-a, b}, {-a, -b}, {a, -b}};
  Vec3 turned[4];
  for (int i = 0; i < 4; ++i) {
    const float length = FastSqrt(corners[i].x * corners[i].x + corners[i].y * corners[i].y);
    const float angle = Vec2Angle(&corners[i]) + heading;
    turned[i] = {centre.x + SinDeg(angle) * length, centre.y + CosDeg(angle) * length, centre.z};
  }
  // The box is widened for large entities: with a half size of 1.5 the centre may lie up to 3
  // units beyond an edge.
  const float reach = 2.0f * GetEntityHalfSize(entity);
  for (int i = 0; i < 4; ++i) {
    const Vec3& from = turned[i];
    // The corners are listed going round the box, and the mask leads from corner 3 back to 0 to
    // close it. Being too far outside one edge is enough to fail.
    const Vec3& to = turned[(i + 1) & 3];
    const Vec3 direction{to.x - from.x, to.y - from.y, 0.0f};
    const float s = LineSide2D(entity->fpCenterPos, from, direction) *
                    DistancePointToLine2D(from, entity->fpCenterPos, direction);
    if (-s > reach) return false;
  }
  return true;
}

bool CSpellTargetSearch::TestSector(const SEntity* entity) const {
  const Vec3& centre = m_Query.fpCentre;
  // Half the angle the entity covers as seen from the centre: a half size of 1 at distance 10
  // gives about 5.7 degrees. The distance is read from the query, so the test belongs right after
  // the query has returned this entity.
  const float spread = FastAtanDegrees(GetEntityHalfSize(entity) / m_Query.fDistance);
  const Vec2 toEntity{entity->fpCenterPos.x - centre.x, entity->fpCenterPos.y - centre.y};
  const float angle = toEntity.x == 0.0f && toEntity.y == 0.0f ? 0.0f : Vec2Angle(&toEntity);
  // Both edges of the entity must lie in the sector. With limits of -45 and 45 around 0, an entity
  // at 42 degrees with a spread of 5.7 reaches 47.7 and fails, while one at 30 passes.
  if (AngleDelta(angle - spread, m_fRefAngle) < m_fMinAngle) return false;
  if (AngleDelta(angle + spread, m_fRefAngle) > m_fMaxAngle) return false;
  return true;
}

bool CSpellTargetSearch::TestEntity(SEntity* entity) {
  if (entity == nullptr) return false;
  if (m_Criteria.bAreaKind == kSpellAreaCircle) {
    // A zero in either box size turns the box off, and equal angles turn the sector off. Both
    // tests run before the filter, so the callback is asked only about entities inside the shape.
    if (m_fBoxA != 0.0f && m_fBoxB != 0.0f && m_pCaster != nullptr && !TestBox(entity)) return false;
    if (m_fMinAngle != m_fMaxAngle && m_pCaster != nullptr && !TestSector(entity)) return false;
  }
  if ((m_Criteria.dwFlags & kSpellTargetNotFocus) != 0 && entity == m_pFocus) return false;
  return SpellTargetFilter::Accept(m_Criteria, m_pCaster, m_pFocus, entity, m_pCallback);
}
