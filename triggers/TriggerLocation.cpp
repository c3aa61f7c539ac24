/*
 * Turns place names from trigger lines into map positions and walks the entities an element acts
 * on there. SetTriggerMaps stores the map chain and the scenario in two shared pointers that the
 * lookups read, so it has to run before names are parsed. ParseStartLocation fills a
 * TriggerLocation whose size steers the rest: a non-zero size makes ForEachEntityInLocation run an
 * area query, while zero makes it walk the owner's entities or the whole chain and lets
 * RandomPointInTriggerLocation pick a point. Candidates must pass the selection's filters before
 * the caller's step sees them.
 */
#include "triggers/TriggerLocation.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "gamedata/entities/EntityType.h"
#include "spells/forms/ShapeShift.h"
#include "triggers/TriggerPlayers.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/EntityManager.h"
#include "world/map/Map.h"
#include "world/math/Vectors.h"
#include "world/scenario/Scenario.h"
#include "world/shapes/GridShape.h"
#include "world/worldgrid/OnWorld.h"

namespace {

constexpr const char kShiftBackClass[] = "CSpellAction_ShapeShiftBack";

// Borrowed pointers: nothing here frees them, so both objects must outlive their use or be
// replaced through SetTriggerMaps.
const SMapChainOwner* g_pTriggerMapChain = nullptr;
const CScenario* g_pTriggerScenarioOfGame = nullptr;

// Sets the map and the float position only; the caller still has to derive the cell position from
// it, as ParseStartLocation does at its end.
void PlaceOnMap(TriggerLocation& location, const CMap* map, float x, float y) {
  location.mpPos.eidMap = map->m_eidOwn;
  location.mpPos.fp = {x, y, 0.0f};
}

// Ignores case; when two maps share a name, the one earlier in the chain wins.
const CMap* FindMapByName(const char* name) {
  if (g_pTriggerMapChain == nullptr) return nullptr;
  for (const CMap* map = g_pTriggerMapChain->pFirstMap; map != nullptr; map = map->m_pNextMap)
    if (strcasecmp(map->m_szName, name) == 0) return map;
  return nullptr;
}

const CMap* FindMapOfEntity(const EntityId& mapEntity) {
  if (g_pTriggerMapChain == nullptr) return nullptr;
  for (const CMap* map = g_pTriggerMapChain->pFirstMap; map != nullptr; map = map->m_pNextMap)
    if (map->m_eidOwn.SameEntity(mapEntity)) return map;
  return nullptr;
}

// Without a synchronised stream the draw is 0, which puts a random point on the x0, y0 corner of
// the playable rectangle.
float DrawUnit() {
  if (g_pSyncRand == nullptr) return 0.0f;
  return static_cast<float>(g_pSyncRand->Next()) * g_pSyncRand->GetScale();
}

bool IsAnyOwner(BYTE owner) { return owner == kTriggerPlayerAll || owner == kTriggerPlayerPlaying; }

// The old form of the first shape-shift item the entity carries.
const SShiftTypeKey* ShiftedBackForm(const SEntity* entity) {
  if (g_pCAOnTrigger == nullptr || entity->apData[ED_ONTRIGGER] == nullptr) return nullptr;
  const int count = g_pCAOnTrigger->GetTriggerCount(entity);
  for (int i = 0; i < count; ++i) {
    CAOnTrigger::STriggerInfo info;
    // A failed read ends the search, while an item without a trigger or an action chain is merely
    // skipped.
    if (!g_pCAOnTrigger->GetTriggerInfo(entity, i, &info)) break;
    if (info.pTrigger == nullptr || info.pTrigger->m_pActionChain == nullptr) continue;
    // The chain is searched by class name, and the cast then confirms the type before m_OldForm is
    // read. The result points into that action, so callers should read it at once and not keep it.
    if (const auto* back =
            dynamic_cast<const CSpellAction_ShapeShiftBack*>(info.pTrigger->m_pActionChain->FindByName(kShiftBackClass)))
      return &back->m_OldForm;
  }
  return nullptr;
}

}  // namespace

void SetTriggerMaps(const SMapChainOwner* maps, const CScenario* scenario) {
  g_pTriggerMapChain = maps;
  g_pTriggerScenarioOfGame = scenario;
}
const SMapChainOwner* GetTriggerMaps() { return g_pTriggerMapChain; }
const CScenario* GetTriggerScenario() { return g_pTriggerScenarioOfGame; }

// The forms are tried in a fixed order: "AnyWhere", a map name, a start location, then a named
// location. A map name therefore hides a named location spelled the same.
void ParseStartLocation(const char* name, TriggerLocation& location) {
  // Cleared first so that a reused location does not stay "AnyWhere" after being given another
  // name.
  location.bAnywhere = 0;
  if (name == nullptr) name = "";
  const CMap* first = g_pTriggerMapChain != nullptr ? g_pTriggerMapChain->pFirstMap : nullptr;
  const CMap* named = nullptr;
  if (strcasecmp(name, "AnyWhere") == 0) {
    if (first != nullptr) {
      // "AnyWhere" still needs a concrete map and position, so it records the first map; bAnywhere
      // is what widens the later map test.
      PlaceOnMap(location, first, static_cast<float>(first->m_iWidth + 1), static_cast<float>(first->m_iHeight + 1));
      location.iRadius = 0;
      location.bAnywhere = 1;
    }
  } else if ((named = FindMapByName(name)) != nullptr) {
    PlaceOnMap(location, named, static_cast<float>(named->m_iWidth + 1), static_cast<float>(named->m_iHeight + 1));
    location.iRadius = 0;
  } else if (strcasestr(name, "STARTLOCATION") != nullptr) {
    const CScenario* scenario = g_pTriggerScenarioOfGame;
    // 13 is the length of "STARTLOCATION": "STARTLOCATION3" gives index 3, and the bare word gives
    // index 0.
    const long index = std::strlen(name) > 13 ? std::strtol(name + 13, nullptr, 10) : 0;
    if (scenario != nullptr && index >= 0 && index < kScenarioPlayerSlots) {
      const SStartLocation& start = scenario->m_aStartLocations[index];
      // A negative x marks a start location as not usable, and the location then keeps its
      // position and size.
      const CMap* map = start.iX >= 0 ? scenario->FindMapById(start.dwMapId) : nullptr;
      if (map != nullptr) {
        PlaceOnMap(location, map, static_cast<float>(start.iX), static_cast<float>(start.iY));
        location.iRadius = kTriggerStartLocationSize;
      }
    }
  } else if (const CScenario* scenario = g_pTriggerScenarioOfGame; scenario != nullptr) {
    const int index = scenario->FindLocationByName(name);
    if (index >= 0) {
      const SMapLocation& place = scenario->m_Locations[static_cast<std::size_t>(index)];
      // A place stored with map id 0 is looked up on the map with id 2.
      const CMap* map = scenario->FindMapById(place.dwMapId != 0 ? place.dwMapId : 2);
      if (map != nullptr) {
        // Cells become half cells, and the + 1 selects the middle of the cell: cell 10 gives 21.
        // The radius is doubled for the same reason, so 5 becomes size 10, which TriggerQueryRange
        // turns into range 4.
        PlaceOnMap(location, map, static_cast<float>(2 * place.iX + 1), static_cast<float>(2 * place.iY + 1));
        location.iRadius = 2 * static_cast<LONG>(place.ucRange);
      }
    }
  }
  // Runs for names that matched nothing too, so the cell position agrees with whatever float
  // position the location holds.
  location.mpPos.CellFromFloatFloor();
}

// Both early exits come before the draws, so a call that moves nothing takes no numbers from the
// synchronised stream.
bool RandomPointInTriggerLocation(TriggerLocation& location) {
  if (location.iRadius != 0) return false;
  const CMap* map = FindMapOfEntity(location.mpPos.eidMap);
  if (map == nullptr) return false;
  // x is drawn before y in separate statements; swapping or merging them could change the order of
  // the draws and so the resulting point.
  const float u = DrawUnit();
  const float v = DrawUnit();
  const SPlayableRect& r = map->m_PlayRect;
  location.mpPos.sp.x = static_cast<SHORT>(static_cast<float>(r.x0) + u * static_cast<float>(r.x1 - r.x0));
  location.mpPos.sp.y = static_cast<SHORT>(static_cast<float>(r.y0) + v * static_cast<float>(r.y1 - r.y0));
  // Here the cell is the source and the float position follows, the reverse of ParseStartLocation.
  location.mpPos.FloatFromCell();
  return true;
}

// Leaves the position untouched when there is neither a current map nor a first map. A width of
// 130 gives x = (130 - 2) / 2 = 64.
void SetToMapCentre(MapPos& position) {
  const CMap* map = nullptr;
  if (g_pTriggerScenarioOfGame != nullptr) map = g_pTriggerScenarioOfGame->GetCurrentMap();
  if (map == nullptr && g_pTriggerMapChain != nullptr) map = g_pTriggerMapChain->pFirstMap;
  if (map == nullptr) return;
  const DWORD w = static_cast<DWORD>(map->m_iWidth) - 2u;
  const DWORD h = static_cast<DWORD>(map->m_iHeight) - 2u;
  position.FromCell(map->m_eidOwn, static_cast<SHORT>(w / 2u), static_cast<SHORT>(h / 2u));
  position.FloatFromCell();
  position.fp.z = 0.0f;
}

// A start location of size 14 gives 14 / 2 - 1 = 6; size 2 gives 0.
LONG TriggerQueryRange(const TriggerLocation& location) {
  if (location.iRadius == 0) return 0;
  const LONG range = location.iRadius / 2 - 1;
  return range < 0 ? 0 : range;
}

bool TriggerEntityMatchesType(const SEntity* entity, LONG typeIndex) {
  if (typeIndex == 0 || typeIndex == 1) return entity->Id.kind == 1 || entity->Id.kind == 2;
  const SEntityType* type = entity->pType;
  if (type == nullptr) return false;
  DWORD uniqueId = type->etiIndex.dwUniqueId;
  LONG shown = static_cast<LONG>(entity->wTypeIndex);
  // The unique id and the index are replaced together, so the never-matching test below judges the
  // old form and not the present one.
  if ((entity->dwFlags2 & kTriggerRealTypeShownFlag) == 0)
    if (const SShiftTypeKey* back = ShiftedBackForm(entity)) {
      uniqueId = back->dwUniqueId;
      shown = static_cast<LONG>(back->dwIndex);
    }
  if (uniqueId == kTriggerNeverMatchingTypeId) return false;
  return shown == typeIndex;
}

// For "AnyWhere", an entity on a map flagged out still reaches the plain comparison with the
// recorded map.
bool TriggerEntityOnLocationMap(const SEntity* entity, const TriggerLocation& location) {
  if (location.bAnywhere != 0) {
    const CMap* map = FindMapOfEntity(entity->mpPos.eidMap);
    if (map != nullptr && (map->m_dwFlags & kTriggerMapNotAnywhere) == 0) return true;
  }
  return entity->mpPos.eidMap.SameEntity(location.mpPos.eidMap);
}

LONG ForEachEntityInLocation(const STriggerSelection& selection, const TriggerLocation& location,
                             const TriggerEntityStep& step) {
  // Resolved once, so the whole walk uses the same owner even if a step changes the game state.
  const BYTE owner = ResolveTriggerOwner(selection.ucOwner);
  const bool anyOwner = IsAnyOwner(owner);
  LONG count = 0;
  auto passes = [&](SEntity* c) {
    if (!anyOwner && c->Owner != owner) return false;
    if (selection.bTypeTest && !TriggerEntityMatchesType(c, selection.iTypeIndex)) return false;
    if (selection.bMapTest && !TriggerEntityOnLocationMap(c, location)) return false;
    if (selection.bRemovedTest && c->DeadTime != 0) return false;
    if (selection.bCategoryTest && (c->Id.kind == 0 || c->Id.kind == 4)) return false;
    return true;
  };
  // An amount of 0 never stops the walk. Only entities for which the step answers true move the
  // count towards the limit.
  auto reached = [&] { return selection.iAmount != 0 && count >= selection.iAmount; };

  if (location.iRadius != 0) {
    CWorldAttribute* world = GetMapPosWorld(location.mpPos);
    if (world == nullptr) return 0;
    // The area query works from the half-cell position of the centre.
    const CellPos centre = location.mpPos.GetHalfCell();
    CAreaQuery* query = CAreaQuery::Begin(world, centre.x, centre.y, FindGridShape(0), TriggerQueryRange(location),
                                          nullptr, true, 1, "TriggerLocation", __LINE__);
    if (query == nullptr) return 0;
    // A garrison host hands over its occupants first, then itself.
    bool full = false;
    while (SEntity* c = query->Next()) {
      // The number of occupants is read before any step runs; the null test below covers a place
      // that no longer yields an entity.
      const LONG occupants =
          g_pCAOnGarrison != nullptr && c->apData[ED_ONGARRISON] != nullptr ? g_pCAOnGarrison->GetOccupantCount(c) : 0;
      for (LONG i = 0; i < occupants && !full; ++i) {
        SEntity* occupant = g_pCAOnGarrison->GetOccupant(c, static_cast<int>(i));
        if (occupant != nullptr && passes(occupant) && step(occupant)) ++count;
        full = reached();
      }
      // When the occupants fill the amount, the host itself is not handed to the step.
      if (full) break;
      if (passes(c) && step(c)) ++count;
      if (reached()) break;
    }
    // Both breaks lead here, so a query that began is ended on every path out of the loop.
    query->End();
    return count;
  }

  // With one concrete slot only that owner's entities are walked; bRemovedTest alone decides here
  // whether removed ones count.
  if (owner < kTriggerRecordSlots) {
    SEntityOwnerIterator entities(owner);
    while (SEntity* c = entities.Next()) {
      if (passes(c) && step(c)) ++count;
      if (reached()) break;
    }
    return count;
  }
  // Every owner: the chain of all entities in use, the removed ones passed
  // over.
  if (g_pEntityManager == nullptr) return 0;
  for (SEntityLink* link = g_pEntityManager->GetActiveChain().pHead; link != nullptr;) {
    SEntity* c = link->pEntity;
    // The next link is taken before the step runs, because the step may remove the entity and with
    // it the current link.
    link = link->pNext;
    if (c->DeadTime != 0) continue;
    if (passes(c) && step(c)) ++count;
    if (reached()) break;
  }
  return count;
}
