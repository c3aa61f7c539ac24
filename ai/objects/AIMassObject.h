// The AI object that has a place in the world: its map position, its xm
// position (the cell units g_DistanceTable is read in: distances in xm units
// are half the table's value) and its radius, the world (map level group)
// and land it stands on, and the distances between such objects and to
// positions, taken from the distance table without a square root. The
// geometry helpers record each call in a small ring for crash reports.
#pragma once

#include "ai/objects/AIChainElement.h"
#include "core/objects/XxxObjectIdTable.h"
#include "world/math/WorldIds.h"

class CAIP_Map;
struct SWorld;

// One traced call: its sequence number, the helper's name and the objects
// (or positions) it was called with.
struct SAIMassCallRecord {
  static constexpr DWORD kMaxArgs = 25;
  DWORD dwSeq = 0;
  const char* pszName = nullptr;
  DWORD dwArgs = 0;
  const void* apArgs[kMaxArgs] = {};
};
// The last ten traced calls: each call advances the index (9 wraps to 0)
// and fills the record there. Nothing reads it while the program runs; a
// crash dump shows it.
struct SAIMassCallRing {
  static constexpr DWORD kRecords = 10;
  SAIMassCallRecord aRecords[kRecords];
  DWORD dwIndex = 0;
};
extern SAIMassCallRing g_AIMassCallRing;
extern DWORD g_dwAIMassCallSeq;
// Records a call of the helper named name on object, with other (null:
// none).
void AITraceMassCall(const char* name, const void* object, const void* other);

// The table distance of two xm positions: g_DistanceTable at row |dy|,
// column |dx| (beyond the table: the same root computed), and half of it.
float CellDistanceRaw(const CellPos& a, const CellPos& b);
float xmCellDistance(const CellPos& a, const CellPos& b);
// What changing worlds adds to a distance: the sum of the world's two size
// words (its width and height in cells) divided by 3 as unsigned integers;
// 0 for no world.
float GetWorldChangeDistance(const SWorld* world);

// A position's absolute cell and world, worked out once for the distances
// of many objects to it (the same answers as the position itself gives).
struct SAIMassTarget {
  explicit SAIMassTarget(const MapPos& pos);
  const MapPos* pPos;
  CellPos cell;
  SWorld* pWorld;
};

class CAIMassObject;

// An object's place taken once (its cell, world and radius), for many
// distances to it while it stays: each answers as the object's own call.
struct SAIMassPlace {
  explicit SAIMassPlace(const CAIMassObject& object);
  // object.xmGetDistFromPos(target).
  float xmGetDistFromPos(const SAIMassTarget& target) const;
  // object.xmGetDistFromPlace(other, object.GetWorldOn()): the distance
  // between two places taken while neither object moves.
  float xmGetDistFromPlace(const SAIMassPlace& other) const;
  const CAIMassObject* pObject;
  CellPos cell;
  SWorld* pWorld;
  float fRadius;
};

class CAIMassObject : public CAIChainElement {
 public:
  CAIMassObject() = default;
  CAIMassObject(const CAIMassObject& other) = default;

  AI_DECLARE_CLASS(CAIMassObject, "CAIMassObject")

  // ---- The geometry operations, in their slot order.
  // The land number of the object's map position on the land map (traced);
  // 0 without the map part's land map or off the map's grid.
  virtual DWORD GetLandId(CAIP_Map* landMap) const;
  // The world of the object's map position (traced).
  virtual SWorld* GetWorldOn() const;
  // For a group, the position of the member nearest its centre.
  virtual MapPos* GetLeadMapPos(MapPos* out) const;
  // Abstract: a class asked for its position answers it; the base stops
  // the program with the class's name.
  virtual MapPos* GetMapPos(MapPos* out) const;
  virtual MapPos* GetAltMapPos(MapPos* out) const;
  virtual CellPos* xmGetPos(CellPos* out) const;
  // xmGetPos with x and y halved toward zero, level kept (traced).
  virtual CellPos* spGetPos_World(CellPos* out) const;
  virtual float xmGetRadius() const;
  // The null handle; an object of a computer player answers its own.
  virtual CXxxObjectHandle GetHandle() const { return CXxxObjectHandle(); }

  // ---- Distances in xm units (traced but for the last two). D is the
  // table distance, W what changing worlds adds (the world of this object's
  // size words).
  // D + W - both radii, 0 when negative.
  float xmGetDistFromAnother(const CAIMassObject& other) const;
  // xmGetDistFromAnother(*place.pObject), this object's world given (its
  // GetWorldOn()).
  float xmGetDistFromPlace(const SAIMassPlace& place, SWorld* world) const;
  float xmGetCenterDistFromAnother(const CAIMassObject& other) const;
  // D + W - this radius, 0 when negative (the position's absolute cell).
  float xmGetDistFromPos(const MapPos& pos) const;
  float xmGetDistFromPos(const SAIMassTarget& target) const;
  float xmGetCenterDistFromPos(const MapPos& pos) const;
  // D + W + this radius.
  float xmGetFarestDistFromPos(const MapPos& pos) const;
  // D + W, 0 when negative.
  float GetCenterDistance(const CAIMassObject& other) const;
  float GetCenterDistanceFromPos(const MapPos& pos) const;

 private:
  float DistanceTo(const CAIMassObject& other) const;
  float DistanceToPos(const MapPos& pos) const;
  float DistanceToTarget(const SAIMassTarget& target) const;
};

// Stops the program through the fatal-error path: an internal error of an
// AI object (an abstract body reached, a guard word overwritten), with the
// object's class name.
[[noreturn]] void AIInternalError(const char* what, const char* className);
