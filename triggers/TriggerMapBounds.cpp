/*
 * Carries out the trigger elements that change a map's playable rectangle, sight modifier, physics
 * box or lighting. Each element reads its parameters from the trigger line, serialises them, and
 * on execution passes them to a free function that looks the map up by number. Changes to the
 * playable rectangle go through BoundsApplyPlayable, which clips them to the map's full rectangle
 * and then notifies the view callback. Coordinates are stored in half cells, so the element that
 * takes cells doubles them first.
 */
#include "triggers/TriggerMapBounds.h"

#include <algorithm>
#include <cmath>

#include "gameserver/server/GameServer.h"
#include "triggers/TriggerLocation.h"
#include "triggers/elements/ConstantValues.h"
#include "triggers/elements/ParamCursor.h"
#include "world/attributes/control/Controllers.h"
#include "world/entities/Entity.h"
#include "world/map/Map.h"
#include "world/map/MapEnvironment.h"
#include "world/worldgrid/WorldGrid.h"

// May stay null; rectangle changes are then stored without any notification.
PFN_TRIGGERMAPCHANGED g_pfnTriggerMapChanged = nullptr;

namespace {

// Clips to the full rectangle, stores and lets the view follow.
void BoundsApplyPlayable(CMap* map, SPlayableRect rect) {
  const SPlayableRect& full = map->m_PlayRect2;
  rect.x0 = std::max(rect.x0, full.x0);
  rect.y0 = std::max(rect.y0, full.y0);
  rect.x1 = std::min(rect.x1, full.x1);
  rect.y1 = std::min(rect.y1, full.y1);
  map->m_PlayRect = rect;
  // Called after the store, so the callback already finds the new rectangle in the map.
  if (g_pfnTriggerMapChanged != nullptr) g_pfnTriggerMapChanged(map);
}

// The pointer leads into the rectangle passed in. Callers pass a local copy, so the map's own
// rectangle changes only through BoundsApplyPlayable.
LONG* BoundsSideOf(SPlayableRect& rect, LONG direction) {
  switch (direction) {
    case kMapSideTop:
      return &rect.y0;
    case kMapSideBottom:
      return &rect.y1;
    case kMapSideLeft:
      return &rect.x0;
    case kMapSideRight:
      return &rect.x1;
    default:
      return nullptr;
  }
}

}  // namespace

// The world hangs on the map's entity, so an id that no longer resolves gives null just as a null
// map does.
CWorldAttribute* TriggerWorldOfMap(const CMap* map) {
  const SEntity* entity = map != nullptr ? map->m_eidOwn.Resolve() : nullptr;
  return entity != nullptr ? static_cast<CWorldAttribute*>(entity->apData[ED_WORLD]) : nullptr;
}

// Numbering starts at 0 with the head of the chain; in a chain of two maps, number 2 runs off the
// end and gives null.
CMap* TriggerMapByNumber(LONG number) {
  const SMapChainOwner* maps = GetTriggerMaps();
  if (maps == nullptr || number < 0) return nullptr;
  CMap* map = maps->pFirstMap;
  for (LONG i = 0; map != nullptr && i < number; ++i) map = map->m_pNextMap;
  return map;
}

// Clipping is against the full rectangle and not the present one, so a later call can widen what
// an earlier one narrowed.
bool TriggerSetMapBoundaries(LONG number, LONG x0, LONG y0, LONG x1, LONG y1) {
  CMap* map = TriggerMapByNumber(number);
  if (map == nullptr) return false;
  BoundsApplyPlayable(map, {x0, y0, x1, y1});
  return true;
}

bool TriggerExtendMapBoundaries(LONG number) {
  CMap* map = TriggerMapByNumber(number);
  if (map == nullptr) return false;
  // Passing the full rectangle makes the clipping a no-op, and the view is still notified.
  BoundsApplyPlayable(map, map->m_PlayRect2);
  return true;
}

LONG TriggerGetMapBoundary(LONG number, LONG direction) {
  CMap* map = TriggerMapByNumber(number);
  if (map == nullptr) return 0;
  SPlayableRect rect = map->m_PlayRect;
  const LONG* side = BoundsSideOf(rect, direction);
  return side != nullptr ? *side : 0;
}

void TriggerModifyMapBoundary(LONG number, LONG direction, float value) {
  CMap* map = TriggerMapByNumber(number);
  if (map == nullptr) return;
  SPlayableRect rect = map->m_PlayRect;
  LONG* side = BoundsSideOf(rect, direction);
  if (side == nullptr) return;
  // If a script reads the side, adds an amount in cells and assigns the sum, this turns the amount
  // into half cells: side 40 plus 5 assigns 45, and 2 * 45 - 40 = 50, a move of 10. Assigning the
  // value just read leaves the side where it was.
  const float moved = 2.0f * value - static_cast<float>(*side);
  *side = static_cast<LONG>(std::trunc(moved));
  BoundsApplyPlayable(map, rect);
}

void TriggerSetSightRangeModifier(LONG number, float value) {
  CMap* map = TriggerMapByNumber(number);
  if (map == nullptr) return;
  // Overwrites the modifier, so repeated calls do not add up.
  if (CWorldAttribute* world = TriggerWorldOfMap(map)) world->m_fSightBonus = value;
}

void TriggerSetPhysicsMapBoundaries(LONG number, float x0, float y0, float x1, float y1) {
  // The number only gates the call: the box belongs to no single map, so any existing map number
  // has the same effect.
  if (TriggerMapByNumber(number) == nullptr) return;
  ClearPhysicsBounds();
  SetPhysicsBounds(x0, y0, x1, y1);
}

// A negative first set returns before any lookup, and a map without a scenario or environment is
// left alone.
void TriggerStartLightSet(LONG number, LONG first, LONG second, bool blend) {
  if (first < 0) return;
  CMap* map = TriggerMapByNumber(number);
  if (map == nullptr || map->m_pScenario == nullptr || map->m_pScenario->pEnvironment == nullptr) return;
  // The cycle is given the current game time as its start, or 0 when there is no game server.
  const DWORD now = g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iGameTime) : 0;
  // Without blending the second set is passed as -1, whatever the trigger line held.
  map->m_pScenario->pEnvironment->StartPlaying(first, blend ? second : -1, now);
}

// ---- Elements ----------------------------------------------------------------------

void TrigActionStartLightSet::ParseParams(ParamCursor& cursor) {
  cursor.Expect("on").ReadInt(m_iMap).Expect("Light1").ReadIntSigned(m_iFirst);
  cursor.Expect("Light2").ReadIntSigned(m_iSecond).ReadInt(m_iBlend);
}
void TrigActionStartLightSet::Execute() { TriggerStartLightSet(m_iMap, m_iFirst, m_iSecond, m_iBlend != 0); }
void TrigActionStartLightSet::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  // The order of the fields is the layout of the stream; reordering them would make data written
  // earlier load into the wrong fields. The four LONGs make up the 16 bytes the class declares as
  // its own size.
  for (LONG* field : {&m_iMap, &m_iFirst, &m_iSecond, &m_iBlend}) SerializeTriggerLong(stream, *field);
}

void TrigValueModifyMapBoundaries::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Map:").ReadInt(m_iMap).Expect("Direction:").ReadIntSigned(m_iDirection);
}
void TrigValueModifyMapBoundaries::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  SerializeTriggerLong(stream, m_iMap);
  SerializeTriggerLong(stream, m_iDirection);
}
// Writes are dropped while TriggerWriteAllowed answers false; Evaluate has no such gate.
void TrigValueModifyMapBoundaries::Assign(float x) {
  if (TriggerWriteAllowed()) TriggerModifyMapBoundary(m_iMap, m_iDirection, x);
}
// Gives the side in half cells, and 0 also for an unknown map or direction, so a result of 0 does
// not prove that the side lies at 0.
float TrigValueModifyMapBoundaries::Evaluate() {
  return static_cast<float>(TriggerGetMapBoundary(m_iMap, m_iDirection));
}

void TrigActionSetMapBoundaries::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Map:").ReadInt(m_iMap).Expect("From").Expect("X:").ReadIntSigned(m_iX0);
  cursor.Expect("Y:").ReadIntSigned(m_iY0).Expect("To").Expect("X:").ReadIntSigned(m_iX1);
  cursor.Expect("Y:").ReadIntSigned(m_iY1);
}
void TrigActionSetMapBoundaries::Execute() {
  // The line gives cells and the rectangle holds half cells: From X 10 To X 60 becomes 20 to 120
  // before clipping.
  TriggerSetMapBoundaries(m_iMap, m_iX0 * 2, m_iY0 * 2, m_iX1 * 2, m_iY1 * 2);
}
void TrigActionSetMapBoundaries::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  for (LONG* field : {&m_iMap, &m_iX0, &m_iY0, &m_iX1, &m_iY1}) SerializeTriggerLong(stream, *field);
}

void TrigActionExtendMapBoundariesToMax::ParseParams(ParamCursor& cursor) { cursor.Expect("Map:").ReadInt(m_iMap); }
void TrigActionExtendMapBoundariesToMax::Execute() { TriggerExtendMapBoundaries(m_iMap); }
void TrigActionExtendMapBoundariesToMax::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerLong(stream, m_iMap);
}

void TrigActionSightRangeModifier::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Map:").ReadInt(m_iMap).Expect("Value:").ReadFloat(m_fValue);
}
void TrigActionSightRangeModifier::Execute() { TriggerSetSightRangeModifier(m_iMap, m_fValue); }
// The base class's fields go first, then the map number and the value; loading depends on the same
// order.
void TrigActionSightRangeModifier::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerLong(stream, m_iMap);
  SerializeTriggerFloat(stream, m_fValue);
}

void TrigActionSetPhysicsMapBoundaries::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Map:").ReadInt(m_iMap).Expect("From").Expect("X:").ReadFloat(m_fX0);
  cursor.Expect("Y:").ReadFloat(m_fY0).Expect("To").Expect("X:").ReadFloat(m_fX1);
  cursor.Expect("Y:").ReadFloat(m_fY1);
}
void TrigActionSetPhysicsMapBoundaries::Execute() {
  // Unlike the playable rectangle, these floats are passed on without doubling or clipping.
  TriggerSetPhysicsMapBoundaries(m_iMap, m_fX0, m_fY0, m_fX1, m_fY1);
}
void TrigActionSetPhysicsMapBoundaries::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerLong(stream, m_iMap);
  // The corners follow the map number in the order x0, y0, x1, y1, the same order in which the
  // line is parsed.
  for (float* field : {&m_fX0, &m_fY0, &m_fX1, &m_fY1}) SerializeTriggerFloat(stream, *field);
}
