// Paths for a whole group sent to one place: straight lines where they are
// free, one reverse flood from the target per movement class whose tree
// gives every remaining unit its path, units near a planned unit sharing
// its path, and single searches for the rest.
#pragma once

#include <vector>

#include "gameserver/pathfinder/PathCore.h"

class WaypointList;
struct SQueryMarkBuffer;

inline constexpr DWORD kGroupStraight = 0x1;
inline constexpr DWORD kGroupComplete = 0x2;
inline constexpr float kGroupShareDistance = 20.0f;
inline constexpr int kGroupPlannedClasses = 3;
inline constexpr size_t kTargetMarkLimit = 65536;

class CGroupPath {
 public:
  // Plans the paths of the entities into paths (one list per entity, owned by
  // the caller) with their result flags (bit 0 straight, bit 1 complete).
  // ownTargets may be null: then every unit goes to the shared target's
  // position.
  void Run(const EntityId* entities, LONG count, const MapPos* ownTargets, WaypointList* const* paths,
           LONG* resultFlags, const MapPos& groupTarget, BYTE cellTestPolicy, SEntity* sharedTarget,
           bool forceSingle);

  // Statistics of the last run.
  LONG m_iNotReached = 0;
  LONG m_iClassesPlanned = 0;
  LONG m_iFloods = 0;
  LONG m_iSingleSearches = 0;
  LONG m_iShared = 0;

 private:
  void PlanClass(BYTE moveClass);
  void PlanSingly();
  MapPos TargetOf(LONG i) const;
  void Flood();
  void ShareOrSearch();
  void Unmark(LONG i);
  // The flood reports the units on every cell it tests and on every cell its
  // nodes cover (blocks and regions are not tested cell by cell).
  static bool GroupOccupantCallback(void* self, const SFootprintRecord2* record);
  static void GroupNodeCellCallback(void* self, CMapGrid* grid, LONG x, LONG y);
  static void ReportOccupants(CGroupPath* g, const SMapGridCell* cell);
  // The legs from the group target on to the units' own targets.
  void LastLegs(CPathCore* core);
  static void TargetCellCallback(void* self, CMapGrid* grid, LONG x, LONG y);

  const EntityId* m_pIds = nullptr;
  LONG m_iCount = 0;
  std::vector<SEntity*> m_Entities;
  WaypointList* const* m_ppPaths = nullptr;
  LONG* m_pFlags = nullptr;
  MapPos m_mpGroupTarget;
  BYTE m_ucPolicy = 0;
  SEntity* m_pSharedTarget = nullptr;
  const MapPos* m_pOwnTargets = nullptr;
  SQueryMarkBuffer* m_pPending = nullptr;
  LONG m_iPending = 0;
  std::vector<CPathNode*> m_Nodes;
  std::vector<BYTE> m_Pending;
  std::vector<LONG> m_LastLeg;
  DWORD m_dwTargetMark = 0;
  LONG m_iLastLegCells = 0;
  CPathCore* m_pCore = nullptr;
  BYTE m_ucClass = 0;
  BYTE m_ucLayer = 0;
};
extern CGroupPath g_GroupPath;
