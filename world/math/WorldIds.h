// The identifiers through which gameplay code names things on the battlefield:
// EntityId (a handle of an entity-table slot), CellPos (a grid cell), MapPos
// (a place on one map) and Complexid (a target: an entity or a map position).
// Plain values: copied, compared, checksummed, saved and dumped; they own
// nothing and resolve through the entity table (see WorldAccess.h).
#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>

#include "world/math/Vectors.h"

struct SEntity;
struct SWorld;
struct SMapCellInfo;
class CMapGrid;
class CMap;
class CWorldStream;

// 64-bit checksum accumulator of the out-of-sync check.
struct SSum64 {
  ULONGLONG value = 0;

  void AddInt8(signed char term) { value += static_cast<ULONGLONG>(static_cast<LONGLONG>(term)); }
  void AddInt32(LONG term) { value += static_cast<ULONGLONG>(static_cast<LONGLONG>(term)); }
  void AddUInt32(DWORD term) { value += term; }
  void SetInt32(LONG term) { value = static_cast<ULONGLONG>(static_cast<LONGLONG>(term)); }
  ULONGLONG Get() const { return value; }
};
inline void Sum64Add(SSum64& sum, ULONGLONG term) { sum.value += term; }

struct EntityId {
  signed char kind = 0;
  WORD wId = 0;
  DWORD uqId = 0;

  // The slot's entity when this id designates a live one, else null.
  SEntity* Resolve() const;
  bool IsLive() const { return Resolve() != nullptr; }
  // The slot's record when it holds this unique number, dead or alive.
  SEntity* GetRecord() const;
  bool IsValid() const { return GetRecord() != nullptr; }
  // wId and uqId equal; the kind is never compared.
  bool SameEntity(const EntityId& other) const { return wId == other.wId && uqId == other.uqId; }
  ULONGLONG GetSum() const;
  SWorld* GetWorld() const;
  // Saved form of 8 bytes: zeros for an id that is not valid; a read id is
  // mapped through the load remap table.
  void Serialize(CWorldStream& stream);
  // " wId:" slot " uqId:" number " - " and the name of a live entity.
  void Print(std::string& text) const;
};

// The raw 8-byte form: kind, one padding byte, wId, uqId; nothing remapped.
void SerializeEntityIdRaw(CWorldStream& stream, EntityId& id);

// The most entries a saved list of entities may hold: one per slot of the
// entity table.
inline constexpr DWORD kSavedEntityListLimit = 16000;

// Reads the count of a saved list whose entries take entryBytes each: a
// count above limit is refused first (0x80048811), then one the bytes left
// cannot hold (0x80048005).
DWORD ReadSavedCount(CWorldStream& stream, std::size_t entryBytes, DWORD limit);

// Reads the count of a saved list of 8-byte ids: above the entity table's
// kSavedEntityListLimit refused with 0x80048811, then one the stream holds
// fewer ids for with 0x80048005.
DWORD ReadSavedIdCount(CWorldStream& stream);

// A frame a record read from a game's save names as one on which something
// already happened (a last shot, a last contact, ...): refused with
// 0x80048811 when it lies after the frame of the save, which the server's
// header gave. Checked in mode 3 while a game server runs and the load's
// remap is in place; other reads (a record put back as it stood) take it
// as it is.
void CheckSavedPastFrame(const CWorldStream& stream, DWORD frame);
// A frame a record read from a game's save names as one on which something
// is due (the end of a fade, ...): refused with 0x80048811 when it lies more
// than span frames after the frame of the save. Checked in the same reads
// as CheckSavedPastFrame.
void CheckSavedFrameAhead(const CWorldStream& stream, DWORD frame, DWORD span);
// The largest frame count or span a save may give: the server's header
// holds its frames and times to the same range, so that sums of two of
// them stay within 32 bits.
inline constexpr DWORD kSavedFrameSpanLimit = 0x3FFFFFFF;

// The entities a saved list read so far has named: naming one twice
// (same wId and uqId; wId 0 names none) is refused with 0x80048811.
class CSavedIdSet {
 public:
  void Add(const EntityId& id);

 private:
  std::unordered_set<ULONGLONG> m_Seen;
};

struct CellPos {
  SHORT x = 0;
  SHORT y = 0;
  SHORT level = 0;

  Vec3 ToFloat() const {
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(level)};
  }
  // Direction 0..7 clockwise from +y; any other number keeps x and y.
  void FromDirection(int direction);
  CellPos Subtract(const CellPos& other) const;
  CellPos AddScalar(int s) const;
  CellPos SubtractScalar(int s) const;
  CellPos Scale(int s) const;
  static CellPos FromPair(SHORT px, SHORT py);
  // x and y halved, truncating toward zero.
  void Halve();
  CellPos Halved() const;
  CellPos Doubled() const;
};

// x, y, level from a position, each with 1/2046 added and rounded to nearest.
void CellPosFromVec3(CellPos* cell, const Vec3& position);
// The same with 0.5 - 1/2046 subtracted (the floor conversion).
void CellPosFromVec3Floor(CellPos* cell, const Vec3& position);

struct MapPos {
  EntityId eidMap;
  CellPos sp;
  Vec3 fp{0.0f, 0.0f, 0.0f};

  void Assign(const MapPos& other) { *this = other; }
  void FromCell(const EntityId& map, SHORT x, SHORT y);
  // Same map (wId, uqId) and the same cell x, y; level and fp not compared.
  bool Equals(const MapPos& other) const;
  bool IsValid() const;
  // The position lies on its map's grid: the map entity is live and the
  // cell is inside the grid's width and height (the test of IsValid).
  bool IsOnGrid() const;
  bool IsInPlayableArea(int margin) const;
  bool IsWithinCells(WORD r, const MapPos& other) const;
  CMapGrid* GetMapGrid() const;
  SWorld* GetWorld() const;
  CMap* GetMap() const;
  SMapCellInfo* GetMapCellInfo() const;
  CellPos GetCell() const;
  CellPos GetHalfCell() const;
  CellPos GetCellFromMapEntity() const;
  Vec3 GetWorldPos() const;
  void AddMapOrigin();
  void FloatFromCell() { fp = sp.ToFloat(); }
  void CellFromFloatFloor();
  void CellFromFloatRound();
  float Distance(const MapPos& other) const;
  // The table distance between the two cells in global cells; 999 when the
  // positions lie in different map groups (worlds).
  static float CellDistance(const MapPos& a, const MapPos& b);
  MapPos ToWorldMap() const;
  ULONGLONG GetSum() const;
  void Dump(std::string& text) const;
};

// The 26-byte saved form; the read map id is mapped through the load remap
// table.
void SerializeMapPos(CWorldStream& stream, MapPos& pos);

struct Complexid {
  enum : BYTE { KIND_NONE = 0, KIND_ENTITY = 1, KIND_MAPPOS = 2 };

  BYTE kind = KIND_NONE;
  EntityId eid;
  MapPos mpPos;

  Complexid() = default;
  Complexid(BYTE k, const EntityId& id, const MapPos& pos) : kind(k), eid(id), mpPos(pos) {}

  void Clear() { *this = Complexid(); }
  void Assign(const Complexid& other) { *this = other; }
  void AssignEntity(const SEntity* entity);
  void AssignEntityId(const EntityId& id);
  void AssignMapPos(const MapPos& pos);
  void SetMapPos(const MapPos& pos) { AssignMapPos(pos); }
  bool IsValid() const;
  bool IsLiveEntity() const;
  bool Equals(const Complexid& other) const;
  SEntity* GetEntity() const;
  // The entity's mpPos for a live entity, the own mpPos for kind 2, else
  // false.
  bool GetMapPos(MapPos* out) const;
  Vec3 GetWorldPos() const;
  MapPos GetCenterMapPos() const;
  void ToWorldMap();
  ULONGLONG GetSum() const;
  // The 37-byte saved form.
  void Serialize(CWorldStream& stream);
  void Dump(std::string& text) const;
};

// The entry at n when it designates a live entity, else null.
SEntity* EntityRefArrayGetEntity(const EntityId* entries, int count, int n);
// The first index holding the same wId and uqId, -1 when absent.
int EntityRefArrayIndexOf(const EntityId* entries, int count, const EntityId& id);

// Debug text appenders of the dumps.
std::string& AppendDumpString(std::string& text, const char* value);
std::string& AppendDumpInt(std::string& text, int value);
std::string& AppendDumpFloat(std::string& text, float value);
// " (" x "," z "," y ")": z before y.
std::string& AppendDumpVector(std::string& text, const Vec3& v);
// " (" x "," y ")": the level is not printed.
std::string& AppendDumpCellPair(std::string& text, const CellPos& cell);
