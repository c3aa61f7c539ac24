/*
 * Measures distances between AI objects, map positions and prepared snapshots of either. Each
 * measure starts from the halved cell distance, adds a surcharge when the two ends lie on
 * different worlds, then takes radii off or adds one. Derived classes supply position and radius
 * through GetMapPos, xmGetPos and xmGetRadius; the base versions end the process. The main queries
 * first leave a record in a shared call ring.
 */
#include "ai/objects/AIMassObject.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "core/errors/XxxLog.h"
#include "world/math/FastMath.h"
#include "world/worldgrid/WorldGrid.h"

SAIMassCallRing g_AIMassCallRing;
DWORD g_dwAIMassCallSeq = 0;

namespace {

// The ring stores these pointers, not the text, so a name passed to AITraceMassCall must live as
// long as the program.
const char kAIMassDistFromAnother[] = "AIMass_xmGetDistFromAnother";
const char kAIMassCenterDistFromAnother[] = "AIMass_xmGetCenterDistFromAnother";
const char kAIMassDistFromPos[] = "AIMass_xmGetDistFromPos";
const char kAIMassCenterDistFromPos[] = "AIMass_xmGetCenterDistFromPos";
const char kAIMassFarestDistFromPos[] = "AIMass_xmGetFarestDistFromPos";
const char kAIMassGetWorldOn[] = "AIMass_GetWorldOn";
const char kAIMassGetLandId[] = "AIMass_GetLandId";
const char kAIMassGetPosWorld[] = "AIMass_spGetPos_World";

// Overlapping objects count as touching: distance 3 with radii 2 and 2 gives -1, returned as 0.
float AIMassNotNegative(float value) { return value < 0.0f ? 0.0f : value; }

// The world a map position lies on (its map entity's).
SWorld* AIMassWorldOfPos(const MapPos& pos) { return pos.eidMap.GetWorld(); }

}  // namespace

void AITraceMassCall(const char* name, const void* object, const void* other) {
  SAIMassCallRing& ring = g_AIMassCallRing;
  // The index moves before the write, so dwIndex names the newest record; after the last slot it
  // wraps to 0 and overwrites the oldest.
  ring.dwIndex = ring.dwIndex + 1 >= SAIMassCallRing::kRecords ? 0 : ring.dwIndex + 1;
  SAIMassCallRecord& record = ring.aRecords[ring.dwIndex];
  record.dwSeq = ++g_dwAIMassCallSeq;
  record.pszName = name;
  record.dwArgs = 0;
  record.apArgs[record.dwArgs++] = object;
  // A null second object is left out and its slot keeps an older pointer, so read only the first
  // dwArgs entries.
  if (other != nullptr) record.apArgs[record.dwArgs++] = other;
}

float CellDistanceRaw(const CellPos& a, const CellPos& b) {
  return CellDistanceLookup(static_cast<int>(b.x) - a.x, static_cast<int>(b.y) - a.y);
}

// xmGetPos cells are half the size of world cells, hence the factor: a raw distance of 10 becomes
// 5.
float xmCellDistance(const CellPos& a, const CellPos& b) { return 0.5f * CellDistanceRaw(a, b); }

float GetWorldChangeDistance(const SWorld* world) {
  const CWorldAttribute* attribute = CWorldAttribute::FromWorldRecord(world);
  if (attribute == nullptr) return 0.0f;
  const DWORD sum = static_cast<DWORD>(attribute->GetWidth()) + static_cast<DWORD>(attribute->GetHeight());
  // A flat charge, not a path length, with the fraction dropped: a 128 by 128 world gives 256 / 3
  // = 85.
  return static_cast<float>(sum / 3u);
}

[[noreturn]] void AIInternalError(const char* what, const char* className) {
  XxxLog("AI internal error: %s of %s", what, className != nullptr ? className : "?");
  std::fprintf(stderr, "AI internal error: %s of %s\n", what, className != nullptr ? className : "?");
  std::fflush(stderr);
  // A break-point fault: the fatal-error handler writes the report.
  std::raise(SIGTRAP);
  // Reached if a handler for the trap returns; the callers have no return statement and depend on
  // this function not coming back.
  std::abort();
}

DWORD CAIMassObject::GetLandId(CAIP_Map* landMap) const {
  AITraceMassCall(kAIMassGetLandId, this, landMap);
  // The land map of the map part comes with the land analysis: no land.
  return 0;
}

SWorld* CAIMassObject::GetWorldOn() const {
  AITraceMassCall(kAIMassGetWorldOn, this, nullptr);
  MapPos pos;
  return AIMassWorldOfPos(*GetMapPos(&pos));
}

MapPos* CAIMassObject::GetLeadMapPos(MapPos* out) const { return GetMapPos(out); }

MapPos* CAIMassObject::GetMapPos(MapPos* out) const { AIInternalError("GetMapPos", GetClassName()); }

MapPos* CAIMassObject::GetAltMapPos(MapPos* out) const { return GetMapPos(out); }

CellPos* CAIMassObject::xmGetPos(CellPos* out) const { AIInternalError("xmGetPos", GetClassName()); }

CellPos* CAIMassObject::spGetPos_World(CellPos* out) const {
  AITraceMassCall(kAIMassGetPosWorld, this, nullptr);
  xmGetPos(out);
  // Integer division drops the half cell: 7 becomes 3.
  out->x = static_cast<SHORT>(out->x / 2);
  out->y = static_cast<SHORT>(out->y / 2);
  return out;
}

float CAIMassObject::xmGetRadius() const { AIInternalError("xmGetRadius", GetClassName()); }

float CAIMassObject::DistanceTo(const CAIMassObject& other) const {
  CellPos a;
  CellPos b;
  xmGetPos(&a);
  other.xmGetPos(&b);
  float distance = xmCellDistance(a, b);
  SWorld* world = GetWorldOn();
  // The surcharge comes from this object's world, so between worlds of different size a to b and b
  // to a can differ.
  if (other.GetWorldOn() != world) distance += GetWorldChangeDistance(world);
  return distance;
}

float CAIMassObject::DistanceToPos(const MapPos& pos) const {
  CellPos a;
  xmGetPos(&a);
  float distance = xmCellDistance(a, pos.GetCell());
  SWorld* world = GetWorldOn();
  if (AIMassWorldOfPos(pos) != world) distance += GetWorldChangeDistance(world);
  return distance;
}

// Resolves cell and world once, so that many objects can be measured against one position; pPos
// serves the call trace.
SAIMassTarget::SAIMassTarget(const MapPos& pos) : pPos(&pos), cell(pos.GetCell()), pWorld(AIMassWorldOfPos(pos)) {}

float CAIMassObject::DistanceToTarget(const SAIMassTarget& target) const {
  CellPos a;
  xmGetPos(&a);
  float distance = xmCellDistance(a, target.cell);
  SWorld* world = GetWorldOn();
  if (target.pWorld != world) distance += GetWorldChangeDistance(world);
  return distance;
}

float CAIMassObject::xmGetDistFromAnother(const CAIMassObject& other) const {
  AITraceMassCall(kAIMassDistFromAnother, this, &other);
  return AIMassNotNegative(DistanceTo(other) - xmGetRadius() - other.xmGetRadius());
}

// The world must be the one this object is on. The caller passes it in so that a loop over many
// places need not look it up each time.
float CAIMassObject::xmGetDistFromPlace(const SAIMassPlace& place, SWorld* world) const {
  AITraceMassCall(kAIMassDistFromAnother, this, place.pObject);
  CellPos a;
  xmGetPos(&a);
  float distance = xmCellDistance(a, place.cell);
  if (place.pWorld != world) distance += GetWorldChangeDistance(world);
  return AIMassNotNegative(distance - xmGetRadius() - place.fRadius);
}

// A snapshot: once the object moves or changes world, build a new one.
SAIMassPlace::SAIMassPlace(const CAIMassObject& object)
    : pObject(&object), pWorld(object.GetWorldOn()), fRadius(object.xmGetRadius()) {
  object.xmGetPos(&cell);
}

float SAIMassPlace::xmGetDistFromPos(const SAIMassTarget& target) const {
  AITraceMassCall(kAIMassDistFromPos, pObject, target.pPos);
  float distance = xmCellDistance(cell, target.cell);
  if (target.pWorld != pWorld) distance += GetWorldChangeDistance(pWorld);
  return AIMassNotNegative(distance - fRadius);
}

float SAIMassPlace::xmGetDistFromPlace(const SAIMassPlace& other) const {
  AITraceMassCall(kAIMassDistFromAnother, pObject, other.pObject);
  float distance = xmCellDistance(cell, other.cell);
  if (other.pWorld != pWorld) distance += GetWorldChangeDistance(pWorld);
  return AIMassNotNegative(distance - fRadius - other.fRadius);
}

float CAIMassObject::xmGetCenterDistFromAnother(const CAIMassObject& other) const {
  AITraceMassCall(kAIMassCenterDistFromAnother, this, &other);
  // Takes off both radii, exactly as xmGetDistFromAnother does; only the trace name differs.
  // GetCenterDistance is the measure that leaves the radii in.
  return AIMassNotNegative(DistanceTo(other) - xmGetRadius() - other.xmGetRadius());
}

float CAIMassObject::xmGetDistFromPos(const MapPos& pos) const {
  AITraceMassCall(kAIMassDistFromPos, this, &pos);
  return AIMassNotNegative(DistanceToPos(pos) - xmGetRadius());
}

float CAIMassObject::xmGetDistFromPos(const SAIMassTarget& target) const {
  AITraceMassCall(kAIMassDistFromPos, this, target.pPos);
  return AIMassNotNegative(DistanceToTarget(target) - xmGetRadius());
}

float CAIMassObject::xmGetCenterDistFromPos(const MapPos& pos) const {
  AITraceMassCall(kAIMassCenterDistFromPos, this, &pos);
  return AIMassNotNegative(DistanceToPos(pos) - xmGetRadius());
}

float CAIMassObject::xmGetFarestDistFromPos(const MapPos& pos) const {
  AITraceMassCall(kAIMassFarestDistFromPos, this, &pos);
  // Reaches to the far edge: distance 10 and radius 2 give 12, where xmGetDistFromPos gives 8.
  return DistanceToPos(pos) + xmGetRadius();
}

float CAIMassObject::GetCenterDistance(const CAIMassObject& other) const {
  return AIMassNotNegative(DistanceTo(other));
}

float CAIMassObject::GetCenterDistanceFromPos(const MapPos& pos) const {
  return AIMassNotNegative(DistanceToPos(pos));
}
