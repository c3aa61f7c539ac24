// The computer player's map part: land-map look-ups, the nearest point of
// a path, and the expansion spots of the three races. The slot-12 computer
// player owns the path work buffer and computes the spots into the AI's
// spot tables (ai/AIComponent.h); every other player reads them through a
// view taken when it asks.
#pragma once

#include <vector>

#include "ai/AIComponent.h"
#include "ai/objects/AIP.h"
#include "world/math/WorldIds.h"

class WaypointList;
struct SAIEntity;
struct SEntity;
struct SEntityType;

// What the spot search asks of the world: the path finder's flood of the
// reachable cells around a position, its placement test, the shaped cell
// distance between an entity and a type placed at a cell, the entities
// around a position (area query) and whether one holds an amount of a
// resource kind. An unset entry answers none, false or 0.
struct SAIExpansionFacts {
  void (*pfnFlood)(const MapPos& start, LONG radius, LONG step, void (*visit)(const MapPos&, void*),
                   void* context) = nullptr;
  bool (*pfnCanPlace)(const SEntityType* type, const MapPos& pos) = nullptr;
  float (*pfnShapedDistance)(const SEntity* entity, const SEntityType* type, const MapPos& pos) = nullptr;
  void (*pfnForEachNear)(const MapPos& centre, LONG radius, void (*visit)(SEntity*, void*), void* context) = nullptr;
  bool (*pfnHasResourceOfKind)(const SEntity* entity, LONG kind) = nullptr;
};
// The facts the spot search uses; null restores the built-in ones (no
// flood: no spot).
void AISetExpansionFacts(const SAIExpansionFacts* facts);
const SAIExpansionFacts& AIExpansionFacts();

// A field of resources the spots are searched for: its gold sources, the
// first of them the seed of the flood.
struct SAIExpansionField {
  std::vector<SEntity*> goldSources;
};

// A computer player's view of one race's spot table: the count and type as
// they stood when the view was taken; the spots are read from the table
// while it is of the same generation.
class CAISpotView {
 public:
  DWORD GetCount() const;
  DWORD GetTypeIndex() const { return m_dwTypeIndex; }
  DWORD GetUniqueId() const { return m_dwUniqueId; }
  // The spot at the index; null past the count.
  const SAISpot* GetSpot(DWORD index) const;
  void Take(int race);

 private:
  int m_nRace = 0;
  DWORD m_dwGeneration = 0;
  DWORD m_dwCount = 0;
  DWORD m_dwTypeIndex = 0;
  DWORD m_dwUniqueId = 0;
};

class CAIP_Map : public CAIP {
 public:
  // The slot-12 player's part takes its path work buffer.
  explicit CAIP_Map(CAIPlayer* player);
  CAIP_Map(const CAIP_Map&) = delete;
  static const char* AIClassName() { return "CAIP_Map"; }
  DWORD CopyTo(void* destination) const override { return 0; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIP_Map)); }
  const char* GetClassName() const override { return AIClassName(); }
  _VirtualStruct* Clone() const override { return nullptr; }

  static constexpr BYTE kSpotSlot = 12;
  static constexpr DWORD kPathWorkBytes = 1900544;
  // The expansion types' unique ids, by race.
  static constexpr DWORD kExpansionTypeIds[CAISpotTables::kRaceCount] = {98, 50, 63};
  static constexpr LONG kFloodRadius = 50;
  static constexpr LONG kGemRadius = 12;
  static constexpr LONG kGemKind = 3;
  static constexpr float kOtherGroupValue = 999.0f + 150.0f;

  // The land map's word at the position's cell: the word of the land-map
  // buffer of the shelter element of the position's map entity (width x
  // row + column); 0 for an invalid position, a map entity without such a
  // buffer or a cell outside it.
  DWORD GetLandMapWord(const MapPos& pos) const;
  // The index of the first path point nearest the target, visiting every
  // max(1, round(2 x step)) points (halves up) from the first: half the
  // cell distance in the same map group, 999 + 150 in another; a transport
  // waypoint is not a point. 0 for an empty path.
  static LONG NearestPathPointIndex(const WaypointList& path, const MapPos& target, float step);

  // The slot-12 player computes the three races' spots over the fields;
  // any other player takes its views of the tables as they stand.
  void InitExpansionSpots(const std::vector<SAIExpansionField>& fields);
  // The race's table begun with the type, then each field's best spot.
  void ComputeSpots(const SEntityType* type, int race, const std::vector<SAIExpansionField>& fields);
  // The field's best candidate (see the source) appended to the race's
  // table; false when the field has none.
  bool EvaluateSpot(const SEntityType* type, int race, const SAIExpansionField& field);
  // The view of the race whose expansion type has the type's unique id;
  // null for another type.
  const CAISpotView* GetSpotTable(const SEntityType* type) const;
  const CAISpotView& GetSpotView(int race) const { return m_aViews[race]; }
  // The player's record of the spot's resource source while it is bound
  // to the source's entity; null else.
  SAIEntity* GetSpotSource(const SAISpot& spot) const;
  bool HasPathWorkBuffer() const { return !m_PathWork.empty(); }

 private:
  std::vector<BYTE> m_PathWork;
  CAISpotView m_aViews[CAISpotTables::kRaceCount];
};

// The player's map part (made when it has none); null for no player.
CAIP_Map* AIEnsureMapPart(CAIPlayer* player);
CAIP_Map* AIGetMapPart(const CAIPlayer* player);
