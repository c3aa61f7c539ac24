// The computer player's map part: its path planner (paths for a type, an
// entity or a record, their straightening, the marking of a path's cells),
// land-map look-ups and the labelling of the lands, the place searches, the
// nearest point of a path, and the expansion spots of the three races. The
// slot-12 computer player owns the path work buffer and computes the spots
// into the AI's spot tables (ai/AIComponent.h); every other player reads
// them through a view taken when it asks.
#pragma once

#include <vector>

#include "ai/AIComponent.h"
#include "ai/analysis/AIPlaceSearch.h"
#include "ai/objects/AIP.h"
#include "gameserver/pathfinder/PathRequest.h"
#include "world/math/WorldIds.h"

class CAIFieldExpSpots;
class CXxxMemStream;
class CDebugGfxElement;
class CGridShape;
class WaypointList;
struct WaypointNode;
struct SAIEntity;
struct SEntity;
struct SEntityType;
struct SWorld;

// A path query of the map part: the path finder's request (move class,
// layer, start, target, mover), the two-point flag, the caller's value and
// the mover's footprint shape. Copying one copies all of it.
// A map's world and grid origin (0, 0 without a grid), looked up once for
// many cell distances on it.
struct SAIMapFrame {
  explicit SAIMapFrame(const EntityId& map);
  // The frame is the map's (kind, slot and unique number alike).
  bool IsOf(const EntityId& map) const {
    return map.kind == eidMap.kind && map.wId == eidMap.wId && map.uqId == eidMap.uqId;
  }
  // MapPos::CellDistance of cell a on the map of frame fa and cell b on
  // that of fb.
  static float CellDistance(const SAIMapFrame& fa, const CellPos& a, const SAIMapFrame& fb, const CellPos& b);
  EntityId eidMap;
  SWorld* pWorld = nullptr;
  int originX = 0;
  int originY = 0;
};

struct SAIPathQuery {
  CPathRequest request;
  BYTE bTwoPoint = 0;
  DWORD dwCallerValue = 0;
  CGridShape* pShape = nullptr;
};

// Asked before a straightening pass takes a shortcut from one point to
// another; false refuses it.
using PFN_AISHORTCUTTEST = bool (*)(void* data, const MapPos& from, const MapPos& to);

// One land of the labelling: its number (0 for a land merged into
// another), its cell count and the words the land operations keep.
struct SAILand {
  DWORD dwNumber = 0;
  DWORD dwCellCount = 0;
  DWORD adwFar[2] = {9999, 9999};
  DWORD adwWords[6] = {};
};

// What the spot search asks of the world: the path finder's flood of the
// reachable cells around a position, its placement test, the shaped cell
// distance between an entity and a type placed at a cell, the entities
// around a position (area query), whether one holds an amount of a
// resource kind, and all entities (to know beforehand the fields no gem
// source lies near, whose cells need no area query). An unset entry
// answers none, false or 0.
struct SAIExpansionFacts {
  void (*pfnFlood)(const MapPos& start, LONG radius, LONG step, void (*visit)(const MapPos&, void*),
                   void* context) = nullptr;
  bool (*pfnCanPlace)(const SEntityType* type, const MapPos& pos) = nullptr;
  float (*pfnShapedDistance)(const SEntity* entity, const SEntityType* type, const MapPos& pos) = nullptr;
  void (*pfnForEachNear)(const MapPos& centre, LONG radius, void (*visit)(SEntity*, void*), void* context) = nullptr;
  bool (*pfnHasResourceOfKind)(const SEntity* entity, LONG kind) = nullptr;
  // Every entity of the game; unset, every kept cell asks the area query.
  void (*pfnForEachEntity)(void (*visit)(SEntity*, void*), void* context) = nullptr;
};
// The facts the spot search uses; null restores the world's own.
void AISetExpansionFacts(const SAIExpansionFacts* facts);
const SAIExpansionFacts& AIExpansionFacts();

// A field of resources the spots are searched for: its gold sources, the
// first of them the seed of the flood.
struct SAIExpansionField {
  std::vector<SEntity*> goldSources;
};

// The settings the part's paths are made with, set up with the part: an
// AI path's capacity, the path finder's options, the highest search level
// of a type's path, the cell test of a record's path and the first point
// of its straightening, and the stride of the straightening of every
// tenth point.
struct SAIPathSettings {
  LONG iPathCapacity = 0;
  DWORD dwOptions = 0;
  BYTE ucTypeLevel = 0;
  BYTE ucRecordTest = 0;
  LONG iRecordStraightenFirst = 0;
  LONG iStraightenEvery = 0;
};

// What a threat-aware query leaves in the map part: the crossed-old-path
// flag, the frame stamp of the last query (the server frame plus 1) and the
// profiling timer over the queries (processor cycles; read by the AI
// statistics only). Cleared with the part.
struct SAIPathQueryState {
  BYTE bCrossedOldPath = 0;
  DWORD dwFrameStamp = 0;
  ULONGLONG qwTimerStart = 0;
  DWORD dwTimerCalls = 0;
  ULONGLONG qwTimerTotal = 0;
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
  // A view of the race's tables as a saved game held it.
  void Restore(int race, DWORD count, DWORD typeIndex, DWORD uniqueId);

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
  // Deletes the expansion field object with the part.
  ~CAIP_Map() override;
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
  // How far a source's footprint may reach from its position.
  static constexpr LONG kGemFootprintReach = 16;
  static constexpr float kOtherGroupValue = 999.0f + 150.0f;
  // The path finder's options of the map part's paths, the highest search
  // level of a type's path and the cell test of a record's path.
  static constexpr DWORD kPathOptions = 15;
  static constexpr BYTE kTypePathLevel = 3;
  static constexpr BYTE kRecordPathTest = 15;
  // The straightening of a whole path starts at this point of a record's
  // path; every tenth point is straightened with path flag 2.
  static constexpr LONG kRecordStraightenFirst = 15;
  static constexpr LONG kStraightenEvery = 10;
  // The capacity of an AI path.
  static constexpr LONG kAIPathCapacity = 999;
  // The cell tests of the land labelling and of the expansion places.
  static constexpr int kLandPlaceTest = 5;
  static constexpr int kSpotPlaceTest = 6;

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
  // The same over a path's nodes taken by index (in chain order).
  static LONG NearestPathPointIndex(const std::vector<WaypointNode*>& nodes, const MapPos& target, float step);

  // A path for a mover of the type (its move shell's class, the type's
  // shape) from start to target: the path is emptied and found with the
  // map part's options, the start index as the cell test, search level 3
  // and the length limit (0: none). flags bit 0 straightens it from point
  // 0, bit 1 from every tenth point while below the last. The query is the
  // path finder's last one as well.
  void FindPathForType(WaypointList& path, const SEntityType* type, const MapPos& start, const MapPos& target,
                       DWORD callerValue, DWORD flags, BYTE startIndex, float limit);
  // The same for the entity (its class, layer and shape), no limit and the
  // search level of the path finder's settings; bit 0 straightens from
  // point 1.
  void FindPathForEntity(WaypointList& path, SEntity* entity, const MapPos& start, const MapPos& target,
                         DWORD callerValue, DWORD flags, BYTE startIndex);
  // The same for the record's entity with cell test 15, timed in the map
  // part's measure; bit 0 straightens from point 15.
  void FindPathForRecord(const MapPos& start, const MapPos& target, const SAIEntity* record, WaypointList& path,
                         DWORD flags, DWORD callerValue);
  // The path finder's straightening pass: a shortcut from the point after
  // first (two after for a record) toward the farthest point up to last
  // (-1: the path's last point; a last beyond it is cut) that the grid
  // allows and the test, when given, accepts. Paths below two points stay.
  void StraightenForRecord(const SAIEntity* record, WaypointList& path, BYTE startIndex, PFN_AISHORTCUTTEST test,
                           void* data, LONG first = 1, LONG last = -1);
  void StraightenForType(const SAIPathQuery& query, WaypointList& path, BYTE startIndex, LONG first = 1);
  void StraightenForEntity(SEntity* entity, WaypointList& path, BYTE startIndex, PFN_AISHORTCUTTEST test,
                           void* data, DWORD callerValue, LONG first = 1);
  // Marks the cells of the path's valid points from..min(to, last point)
  // (to < 0: the last point) in the path-cell flags of the layer of each
  // point's map (an entity with shelter data): without clear a bit of the
  // query stack pool is taken into mask and set; with clear the mask's
  // bits are cleared and the bit goes back to the pool (mask 0 after).
  // Each cell marked is drawn on the debug view when one is given.
  void MarkPathCells(DWORD* mask, BYTE layer, const WaypointList& path, LONG from, bool clear, LONG to,
                     CDebugGfxElement* view = nullptr);
  static constexpr DWORD kMarkedCellColour = 0xFF00FF00;
  // The last query the map part ran.
  const SAIPathQuery& GetLastQuery() const { return m_LastQuery; }
  const SAIPathSettings& GetPathSettings() const { return m_PathSettings; }
  // The path emptied and given the settings' capacity.
  void InitPath(WaypointList& path) const;
  SAIPathQueryState& GetPathState() { return m_PathState; }
  const SAIPathQueryState& GetPathState() const { return m_PathState; }

  // Land labelling (slot-12 player). A cell waits in the queue until the
  // next think labels it; a record's footprint queues each of its cells.
  void QueueLandCell(const MapPos& pos);
  void QueueFootprint(const SAIEntity& record);
  void ProcessPendingLandCells();
  // The land of the cell: the lands met by a flood from it (the flood stops
  // at labelled cells) become one, the largest's number (the later of
  // equals), new cells take it; with none met a new land is made.
  void LabelLandFrom(const MapPos& pos);
  DWORD GetLandCount() const { return static_cast<DWORD>(m_Lands.size()); }
  // The land of the number (1..count); null else.
  const SAILand* GetLand(DWORD number) const;
  LONG GetPendingLandCellCount() const { return static_cast<LONG>(m_PendingLandCells.size()); }
  // The land map of the position's map entity (its shelter element's
  // buffer) with its width and depth; null without one.
  DWORD* LandMapOf(const MapPos& pos, LONG* width, LONG* depth) const;

  // ---- The land analysis of the first think (ai/expansion/).
  // The slot-12 player numbers every map's lands from scratch; any other
  // player reads the slot-12 player's table and land maps from then on.
  void AnalyseLands();
  // The first land number other than 0 of the 16 ring cells around the
  // position's cell; 0 (no land) when none carries one.
  DWORD GetLandAt(const MapPos& pos) const;
  // The land of the record's entity: of its first footprint cell that has
  // one, else GetLandAt of its position; 0 for none.
  DWORD GetLandOfEntity(const SAIEntity* record) const;
  const SAILand* GetLandRecordOfEntity(const SAIEntity* record) const;
  // The map mark grids: 1 where the cell's land is land (never for 0).
  void MarkLand(DWORD land) const;
  // The part whose lands this one reads (the slot-12 player's once this
  // player has analysed; itself for the slot-12 player); null before.
  const CAIP_Map* GetLandSource() const;
  // A land number's record of the shared table; null for 0 or past it.
  const SAILand* GetSharedLand(DWORD number) const;
  static constexpr DWORD kLandTableSize = 16384;

  // The place searches, for the player's basic unit type and slot.
  float FreeRadius(const MapPos& pos, float maxRadius, int mode = 9) const;
  bool FreeRadius(const MapPos& pos, float maxRadius, float* out) const;
  bool IsAreaFree(const MapPos& pos, float radius, int mode) const;
  MapPos& FindStandPoint(MapPos& out, const MapPos& pos, const SAIEntity* unit, float minDistance, float searchRadius,
                         float wantedFree, const MapPos* preferred, float preferredRadius) const;
  MapPos& FindSideSpot(MapPos& out, const MapPos* nodes, LONG count, LONG k, float span, float wantedFree,
                       float reach) const;
  MapPos& FindPointPastLine(MapPos& out, const SAIEntity* unit, const MapPos* start, const float linePoint[3],
                            const float direction[3], float side, float margin, float radius) const;

  // The slot-12 player makes its expansion field object (once), groups
  // the map's sources into fields and computes the three races' spots over
  // them; any other player takes its views of the tables as they stand.
  void InitExpansionSpots();
  // The same over the given fields (no field object made).
  void InitExpansionSpots(const std::vector<SAIExpansionField>& fields);
  // The expansion field object; null until the slot-12 player computed
  // its spots.
  CAIFieldExpSpots* GetFieldExpSpots() const { return m_pFieldExpSpots; }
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

  // The part's state after the player's other parts, both directions: the
  // path state's crossed-old-path flag and frame stamp, the lands, the pending cells, the land maps of the labelled maps and, for
  // the slot-12 player, the three spot tables (see docs/ai-formats.md). A
  // player without the part writes empty lists and makes one to read
  // into when the bytes hold any state. Read, a count the bytes left
  // cannot hold throws 0x80048005 before anything is made; a count past
  // its limit, a land whose number is neither 0 nor its own, a word past
  // the land count, a map without a land map of the saved size or a spot
  // out of order throws 0x80048811. A refused read leaves the part as it
  // was.
  static void SerializeTail(CXxxMemStream& stream, CAIPlayer* player);
  static constexpr DWORD kSavedLandLimit = 1u << 20;
  static constexpr DWORD kSavedPendingLimit = 1u << 20;
  static constexpr DWORD kSavedLandMapLimit = 64;
  static constexpr DWORD kLandRecordBytes = 40;

  // A gem source's global cell and world, as the spot search keeps them
  // while it computes a race's spots.
  struct SGemAt {
    const SWorld* pWorld;
    LONG x;
    LONG y;
  };

 private:
  SAIPlaceContext PlaceContext() const;
  void StraightenPass(CPathRequest& request, WaypointList& path, BYTE startIndex, LONG from, LONG last,
                      PFN_AISHORTCUTTEST test, void* data);
  void StraightenEveryTenth(CPathRequest& request, WaypointList& path, BYTE startIndex);

  std::vector<BYTE> m_PathWork;
  CAIFieldExpSpots* m_pFieldExpSpots = nullptr;
  CAISpotView m_aViews[CAISpotTables::kRaceCount];
  bool m_bGemsKnown = false;
  std::vector<SGemAt> m_Gems;
  SAIPathQuery m_LastQuery;
  SAIPathSettings m_PathSettings;
  SAIPathQueryState m_PathState;
  // Lands by number - 1, and the cells waiting to be labelled.
  std::vector<SAILand> m_Lands;
  std::vector<MapPos> m_PendingLandCells;
  // The maps whose land maps carry numbers.
  std::vector<EntityId> m_LandMapIds;
};

// The player's map part (made when it has none); null for no player.
CAIP_Map* AIEnsureMapPart(CAIPlayer* player);
CAIP_Map* AIGetMapPart(const CAIPlayer* player);
