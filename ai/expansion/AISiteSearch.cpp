/*
 * Picks the spot for an expansion building by filtering the candidate spots and keeping the one
 * with the lowest score. Both searches take the spots from the expansion world's function table,
 * drop those that fail the land, placement, taken-resource or safety tests, and score the rest by
 * their distances to the player's bases. The entity scans run through two visitor functions, which
 * get a query struct from the caller's stack as context and report back by setting its flag.
 * Nothing is kept between calls, and a null function pointer in the table gets a fixed default
 * where it is used.
 */
#include "ai/expansion/AISiteSearch.h"

#include <utility>
#include <vector>

#include "ai/player/AIPlayer.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/Entity.h"
#include "world/math/FastMath.h"

namespace {

constexpr BYTE kSiteLandOwnerSlot = 12;
constexpr BYTE kSiteNeutralSlot13 = 13;

float SiteTableDistance(const CellPos& a, const CellPos& b) { return CellDistanceLookup(a.x - b.x, a.y - b.y); }

struct STakenQuery {
  const SAIExpansionWorld* world;
  CAIPlayer* player;
  DWORD land;
  LONG kind;
  bool taken;
};

void VisitSiteTaken(SEntity* entity, void* context) {
  auto& query = *static_cast<STakenQuery*>(context);
  if (query.taken || entity == nullptr) return;
  if (query.world->pfnIsAcceptorOf == nullptr || !query.world->pfnIsAcceptorOf(entity, query.kind)) return;
  // Without a land lookup both this land and the query's are 0, so they match and the radius alone
  // decides.
  const DWORD land = query.world->pfnLandAt != nullptr ? query.world->pfnLandAt(*query.player, entity->mpPos) : 0;
  if (land == query.land) query.taken = true;
}

struct SHostileQuery {
  const SAIExpansionWorld* world;
  BYTE slot;
  bool ignore13;
  bool found;
};

void VisitSiteHostile(SEntity* entity, void* context) {
  auto& query = *static_cast<SHostileQuery*>(context);
  // The visitor returns nothing and so cannot end the scan; once an enemy is found, the remaining
  // entities are passed over here.
  if (query.found || entity == nullptr) return;
  if (query.world->pfnIsRemoved != nullptr && query.world->pfnIsRemoved(entity)) return;
  const int owner = entity->Owner;
  if (owner == kSiteLandOwnerSlot || (query.ignore13 && owner == kSiteNeutralSlot13)) return;
  // The relation is asked from the entity's owner towards the slot, in that order.
  const BYTE relation = query.world->pfnRelation != nullptr ? query.world->pfnRelation(owner, query.slot) : 0;
  if (relation == kRelationEnemy) query.found = true;
}

}  // namespace

bool CAISiteSearch::IsSiteSafe(const CellPos& cell, float f1, float f2) const {
  if (f1 == 0.0f || f2 == 0.0f) return true;
  const SAIExpansionWorld& world = AIGetExpansionWorld();
  std::vector<SAISafetyElement> elements;
  if (world.pfnSafetyElements != nullptr) world.pfnSafetyElements(m_Player, elements);
  float nearest = kNoElement;
  float nearestHostile = kNoElement;
  for (const SAISafetyElement& element : elements) {
    const float d = SiteTableDistance(cell, element.cell);
    if (element.bValid && d < nearest) nearest = d;
    if (element.bHostile && d < nearestHostile) nearestHostile = d;
  }
  // With no valid element, nearest is still 99999, which is over the 90000 limit, and the site
  // passes. With no hostile element the division below uses 99999: a valid one at 30 gives about
  // 0.0003, below any usual f1 / f2. With f1 1 and f2 2, valid at 10 and hostile at 30 gives 0.33
  // < 0.5 and passes; hostile at 15 gives 0.67 and fails.
  if (nearest >= kFarAway || f2 >= kFarAway) return true;
  return nearest / nearestHostile < f1 / f2;
}

bool CAISiteSearch::IsResourceTaken(const SEntity* resource, LONG kind) const {
  if (resource == nullptr) return false;
  const SAIExpansionWorld& world = AIGetExpansionWorld();
  if (world.pfnForEachNear == nullptr) return false;
  STakenQuery query{&world, &m_Player, world.pfnLandAt != nullptr ? world.pfnLandAt(m_Player, resource->mpPos) : 0,
                    kind, false};
  world.pfnForEachNear(resource->mpPos, kTakenRadius, &VisitSiteTaken, &query);
  return query.taken;
}

bool CAISiteSearch::HasNoHostileNear(const MapPos& pos, BYTE slot, bool ignoreSlot13) const {
  const SAIExpansionWorld& world = AIGetExpansionWorld();
  if (world.pfnForEachNear == nullptr) return true;
  SHostileQuery query{&world, slot, ignoreSlot13, false};
  world.pfnForEachNear(pos, kHostileRadius, &VisitSiteHostile, &query);
  return !query.found;
}

MapPos CAISiteSearch::SearchSiteFromBase(const MapPos& base, const SEntityType* type, BYTE sameLand, LONG mode,
                                         float f1, float f2, SAISiteCandidates* candidates,
                                         bool ignoreEnemies) const {
  const SAIExpansionWorld& world = AIGetExpansionWorld();
  if (type == nullptr) type = AIExpansionMainBuilding(m_Player, false);
  std::vector<SAIExpansionSpot> spots;
  if (world.pfnSpots != nullptr) world.pfnSpots(m_Player, type, spots);
  float best = kNoScore;
  const SAIExpansionSpot* bestSpot = nullptr;
  if (candidates != nullptr) candidates->dwCount = 0;
  // The safety of the base's centre is the same for every spot.
  int safe = -1;
  const bool otherLand = sameLand == 0;
  MapPos largest;
  const bool hasLargest = world.pfnLargestBase != nullptr && world.pfnLargestBase(m_Player, &largest);
  for (const SAIExpansionSpot& spot : spots) {
    if (spot.pResource == nullptr) continue;
    bool overLand = false;
    // The call is made for overLand alone; its distance is dropped. Without the function overLand
    // stays false, so sameLand 0 lets the spots through and sameLand 1 keeps none.
    if (world.pfnMapDistance != nullptr) (void)world.pfnMapDistance(m_Player, base, spot.mpResource, &overLand);
    if ((overLand ? 1 : 0) != (sameLand != 0 ? 1 : 0)) continue;
    if (ignoreEnemies) {
      if (world.pfnCanPlace == nullptr || !world.pfnCanPlace(m_Player, type, spot.mpPos, true)) continue;
    } else {
      if (!HasNoHostileNear(spot.mpPos, m_Player.GetSlot(), false)) continue;
      if (world.pfnCanPlace == nullptr || !world.pfnCanPlace(m_Player, type, spot.mpPos, false)) continue;
    }
    if (IsResourceTaken(spot.pResource, 0)) continue;
    // Worked out once, when the first spot gets this far, because the element list is fetched anew
    // in each call. -1 means not asked yet.
    if (safe < 0) safe = IsSiteSafe(base.sp, f1, f2) ? 1 : 0;
    if (safe == 0) continue;
    float dNear = 0.0f;
    MapPos nearest;
    if (world.pfnNearestBase != nullptr && world.pfnNearestBase(m_Player, spot.mpPos, otherLand, &nearest) &&
        world.pfnMapDistance != nullptr)
      dNear = world.pfnMapDistance(m_Player, nearest, spot.mpPos, nullptr);
    float dMain = 0.0f;
    if (hasLargest)
      dMain = otherLand ? CellDistanceLookup(largest.sp.x - spot.mpPos.sp.x, largest.sp.y - spot.mpPos.sp.y)
                        : (world.pfnMapDistance != nullptr ? world.pfnMapDistance(m_Player, largest, spot.mpPos, nullptr)
                                                           : 0.0f);
    const bool exploited = spot.bExploited;
    float score;
    // The lowest score wins, so a negative distance favours far spots and a positive one near
    // spots. With dNear 40 and dMain 60, mode 2 gives -40 exploited and -20 not; mode 3 gives 60 -
    // 20 = 40 and 120 - 10 = 110; other modes give 60 and 120. At equal distances the exploited
    // spot comes out ahead in all three.
    if (mode == 2) {
      score = -((exploited ? 1.0f : 0.5f) * dNear);
    } else if (mode == 3) {
      score = (exploited ? 1.0f : 2.0f) * dMain - 0.5f * (exploited ? 1.0f : 0.5f) * dNear;
    } else {
      score = (exploited ? 1.0f : 2.0f) * dMain;
    }
    // The list fills in spot order and stops at ten, while the best spot is still sought among the
    // later ones, so the returned position need not be in the list.
    if (candidates != nullptr && candidates->dwCount < SAISiteCandidates::kMax) {
      candidates->afScore[candidates->dwCount] = score;
      candidates->amPos[candidates->dwCount] = spot.mpPos;
      ++candidates->dwCount;
    }
    // A later spot wins a tie.
    if (score <= best) {
      best = score;
      bestSpot = &spot;
    }
  }
  if (candidates != nullptr)
    for (DWORD i = 0; i + 1 < candidates->dwCount; ++i) {
      // A selection sort that swaps score and position together, so that the two arrays keep
      // matching by index.
      DWORD low = i;
      for (DWORD j = i + 1; j < candidates->dwCount; ++j)
        if (candidates->afScore[j] < candidates->afScore[low]) low = j;
      if (low != i) {
        std::swap(candidates->afScore[i], candidates->afScore[low]);
        std::swap(candidates->amPos[i], candidates->amPos[low]);
      }
    }
  return bestSpot != nullptr ? bestSpot->mpPos : MapPos();
}

MapPos CAISiteSearch::SearchSiteAround(const MapPos& centre, float f1, float f2, LONG filterKind,
                                       const SEntityType* type, DWORD land, const MapPos* reference,
                                       LONG mode) const {
  const SAIExpansionWorld& world = AIGetExpansionWorld();
  if (type == nullptr) type = AIExpansionMainBuilding(m_Player, false);
  std::vector<SAIExpansionSpot> spots;
  if (world.pfnSpots != nullptr) world.pfnSpots(m_Player, type, spots);
  MapPos largest;
  const bool hasLargest = world.pfnLargestBase != nullptr && world.pfnLargestBase(m_Player, &largest);
  const DWORD largestLand = hasLargest && world.pfnLandAt != nullptr ? world.pfnLandAt(m_Player, largest) : 0;
  int safe = -1;
  float best = kNoScore;
  const SAIExpansionSpot* bestSpot = nullptr;
  for (const SAIExpansionSpot& spot : spots) {
    if (spot.pResource == nullptr) continue;
    // A spot is matched by its resource's cell, not by the building position beside it.
    if (reference != nullptr && (spot.mpResource.sp.x != reference->sp.x || spot.mpResource.sp.y != reference->sp.y))
      continue;
    const DWORD spotLand = world.pfnLandAt != nullptr ? world.pfnLandAt(m_Player, spot.mpResource) : 0;
    if (filterKind == 1) {
      const DWORD cls = world.pfnLandClass != nullptr ? world.pfnLandClass(m_Player, spotLand) : 0;
      if (cls != kLargeLandClass) continue;
    } else if (filterKind == 2) {
      // Without a largest base there is no land to skip and the spot stays. Filter kinds other
      // than 1, 2 and 3 let any land through.
      if (hasLargest && spotLand == largestLand) continue;
    } else if (filterKind == 3) {
      if (spotLand != land) continue;
    }
    if (world.pfnCanPlace == nullptr || !world.pfnCanPlace(m_Player, type, spot.mpPos, false)) continue;
    if (IsResourceTaken(spot.pResource, 0)) continue;
    // The centre serves this test alone; the scores below do not measure from it.
    if (safe < 0) safe = IsSiteSafe(centre.sp, f1, f2) ? 1 : 0;
    if (safe == 0) continue;
    float dNear = 0.0f;
    MapPos nearest;
    if (world.pfnNearestBase != nullptr && world.pfnNearestBase(m_Player, spot.mpPos, true, &nearest))
      dNear = CellDistanceLookup(nearest.sp.x - spot.mpPos.sp.x, nearest.sp.y - spot.mpPos.sp.y);
    const float dMain =
        hasLargest ? CellDistanceLookup(largest.sp.x - spot.mpPos.sp.x, largest.sp.y - spot.mpPos.sp.y) : 0.0f;
    float score = mode == 2 ? -dNear : (mode == 3 ? dMain - dNear : dMain);
    // The doubling works on the size of the score, whatever its sign. With dMain 30 the score goes
    // from 30 to 60 and loses to an exploited spot at 50; in mode 2 with dNear 25 it goes from -25
    // to -50 and beats an exploited spot at -40.
    if (!spot.bExploited) score *= 2.0f;
    if (score <= best) {
      best = score;
      bestSpot = &spot;
    }
  }
  return bestSpot != nullptr ? bestSpot->mpPos : MapPos();
}
