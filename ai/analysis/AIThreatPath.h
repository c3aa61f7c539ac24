// The computer player's threat-aware paths: the query of the map part that
// asks the game server's path finder for a path around the enemy's power
// (or out of it), the callbacks it hands the path finder (node costs, the
// level cap of a sector from the cell classes of its blocks), the smoother
// that takes a shortcut only where every step of it is safe, the safety
// checks over the nodes of a path (which node to rejoin an earlier path
// at, whether the path ahead is safe) and the path-finder parameters.
#pragma once

#include <vector>

#include "gameserver/pathfinder/PathFinderParam.h"
#include "world/math/WorldIds.h"

class CAIDebugGfx;
class CAIE_World;
class CAIP;
class CAIP_Map;
class CAIP_Power;
class CGridShape;
class CMapGrid;
class CPathCore;
class CPFQuery;
class WaypointList;
struct CPathNode;
struct SAIEntity;
struct SFootprintRecord2;
struct SAIPathQueryState;

// A path-finder parameter of a kind carrying a pointer.
class CPFParam_pointer : public CPFParam {
 public:
  CPFParam_pointer(DWORD kind, void* pointer) : CPFParam(kind), m_pPointer(pointer) {}
  XXX_DECLARE_VIRTUAL_STRUCT(CPFParam_pointer, "CPFParam_pointer")
  const char* GetClassName() const override { return "CPFParam_pointer"; }

  void* m_pPointer;
};

// A path-finder parameter of a kind carrying a pointer to a float (none is
// allowed).
class CPFParam_float : public CPFParam {
 public:
  CPFParam_float(DWORD kind, float* value) : CPFParam(kind), m_pValue(value) {}
  XXX_DECLARE_VIRTUAL_STRUCT(CPFParam_float, "CPFParam_float")
  const char* GetClassName() const override { return "CPFParam_float"; }

  float* m_pValue;
};

// Query flags of a threat-aware path.
inline constexpr DWORD kAIPathAvoidSecondary = 0x01;
inline constexpr DWORD kAIPathCostPower = 0x02;
inline constexpr DWORD kAIPathPlain = 0x04;
inline constexpr DWORD kAIPathShortcutFirst = 0x10;
inline constexpr DWORD kAIPathShortcutEvery10 = 0x20;
inline constexpr DWORD kAIPathEscape = 0x40;

// The power a node may carry and still count as safe.
inline constexpr float kAISafeNodePower = 0.1f;

// The first node from first through last (both included) whose power of the
// layer (and secondary power with avoidSecondary) is at most 0.1; -1 when
// none is.
LONG FindSafeNodeOnPath(const CAIP_Power& power, const MapPos* nodes, LONG count, LONG first, LONG last, BYTE layer,
                        bool avoidSecondary);
// Every node from first through min(first + ahead, count - 1) passes that
// test.
bool IsPathSafeAhead(const CAIP_Power& power, const MapPos* nodes, LONG count, LONG first, LONG ahead, BYTE layer,
                     bool avoidSecondary);
// The cell class of a coarse cell: 3 when its block counter is 0, else 2.
int PathCellClass(const CAIE_World& world, LONG blockX, LONG blockY);
// May the smoother step onto the cell: with kAIPathCostPower not while any
// reach power lies there; with kAIPathPlain always; else not while the
// layer's reach power (or, with avoidSecondary, its secondary power) does.
// A layer other than 0 and 1 is always safe.
bool PathStepSafe(const CAIE_World* world, const CellPos& cell, DWORD flags, BYTE layer, bool avoidSecondary);

// The same checks over the nodes of a path (a transport waypoint is safe).
LONG FindSafeNodeOnPath(const CAIP_Power& power, const WaypointList& path, LONG first, LONG last, BYTE layer,
                        bool avoidSecondary);
bool IsPathSafeAhead(const CAIP_Power& power, const WaypointList& path, LONG first, LONG ahead, BYTE layer,
                     bool avoidSecondary);

// The walk mode the threat-aware paths run and smooth with.
inline constexpr BYTE kAIPathWalkMode = 15;
// The node costs of a node under fire (primary) and of one under the
// secondary power only, each with and without the request's option bit
// (bit 0 and bit 1).
inline constexpr float kAIPathFireCost = 60.0f;
inline constexpr float kAIPathFireCostOption = 40.0f;
inline constexpr float kAIPathSecondaryCost = 12.0f;
inline constexpr float kAIPathSecondaryCostOption = 9.0f;
// The node cost flags the threat cost sets.
inline constexpr DWORD kAIPathNodeUnderFire = 0x01;
inline constexpr DWORD kAIPathNodeCosted = 0x02;
// The escape's radius in power cells around a node.
inline constexpr LONG kAIPathEscapeRadius = 2;
// The radius of the debug circles on the marked nodes of an earlier path.
inline constexpr float kAIPathMarkRadius = 0.55f;
inline constexpr DWORD kAIPathMarkColour = 0xFFFFFF00u;

// What the path finder's callbacks of one threat-aware query or check read,
// built on the stack for it.
struct SAIPathContext {
  // The map part, or the calling AI object.
  void* pOwner = nullptr;
  // The request the search runs on (its option bits; where it is told to
  // end).
  CPFQuery* pRequest = nullptr;
  DWORD dwFlags = 0;
  CGridShape* pShape = nullptr;
  BYTE ucLayer = 0;
  BYTE bAvoidSecondary = 0;
  BYTE bReuseOldPath = 0;
  BYTE bReachedOldPath = 0;
  // The flag bit of the earlier path's cells.
  DWORD dwOldPathMask = 0;
  // The power grid of the group's world (none: no power anywhere).
  const CAIE_World* pWorld = nullptr;
  // Set by a callback that failed: the callbacks after it add nothing.
  BYTE bFailed = 0;
  // The level caps of the world's sectors, worked out at the first step
  // that asks (every step asks one).
  std::vector<BYTE> SectorCaps;
  LONG lSectorColumns = 0;
  LONG lSectorRows = 0;
  BYTE bCapsKnown = 0;
  // Which powers each power cell of the world carries (the kAIPathBit...
  // bits), a row taken from the grid when the first node of that row asks:
  // a node reads one byte of a small table instead of the cell's four
  // counters in the large grid.
  std::vector<BYTE> PowerBits;
  std::vector<BYTE> PowerRowsKnown;
  LONG lPowerColumns = 0;
  LONG lPowerRows = 0;
  BYTE bPowerKnown = 0;
};
// The bits of a power cell in the context's table: reach power of layer 0
// and of layer 1, secondary (zone) power of layer 0 and of layer 1.
inline constexpr BYTE kAIPathBitReachGround = 0x01;
inline constexpr BYTE kAIPathBitReachAir = 0x02;
inline constexpr BYTE kAIPathBitZoneGround = 0x04;
inline constexpr BYTE kAIPathBitZoneAir = 0x08;

// The node cost callback (the path finder hands each node it opens): ends
// the search where it meets the marked earlier path, adds the fire and
// secondary costs on the levels that are costed, and, escaping, ends it at
// the first node with no power around it. The node cost and its cost flags
// are the core's step penalty and step flags of the node.
void PathCostThreat(SAIPathContext& context, CPathCore* core, CPathNode* node);
// The power cost callback: the reach power of the context's layer at the
// node's power cell is added to the node's cost.
void PathCostPower(SAIPathContext& context, CPathCore* core, CPathNode* node);
// Runs one node callback under the failure guard: nothing while the
// context has failed; an exception sets the failure and leaves the node's
// cost and cost flags as they were.
using AIPathNodeCost = void (*)(SAIPathContext& context, CPathCore* core, CPathNode* node);
void AIGuardPathNode(SAIPathContext& context, CPathCore* core, CPathNode* node, AIPathNodeCost evaluate);
// The callbacks as the path finder takes them (data: the context): the
// node costs of the flags, the level cap of a sector from the cell classes
// of its blocks, and the smoother's cell test.
void AIPathNodeCallback(void* data, CPathCore* core, CPathNode* node);
BYTE AIPathLevelCap(void* data, CMapGrid* grid, LONG sectorX, LONG sectorY);
bool AIPathStepCallback(void* data, const SFootprintRecord2* record);

// The query state the map part keeps (ai/analysis/AIMapPart.h).
SAIPathQueryState& AIPathQueryStateOf(CAIP_Map& map);

// A path from start to the destination (or, without one, an escape from
// the start) that avoids the enemy power of the lead unit's layer, as the
// flags say; with an earlier path, the search ends where it meets the
// earlier path's safe rest (from the current index plus the look-ahead).
// Debug marks go to the debug channel when one is given. Answers the
// crossed-old-path flag it leaves in the map part.
bool FindThreatAwarePath(CAIP_Map& map, const MapPos& start, const MapPos* destination, SAIEntity* lead,
                         WaypointList* path, DWORD flags, WaypointList* earlier, LONG earlierIndex, LONG lookAhead,
                         CAIDebugGfx* debug);
// The same for the calling AI object: the map part of its player.
bool FindThreatAwarePath(CAIP& caller, const MapPos& start, const MapPos* destination, SAIEntity* lead,
                         WaypointList* path, DWORD flags, WaypointList* earlier, LONG earlierIndex, LONG lookAhead,
                         CAIDebugGfx* debug);
// The path smoother over the path from the first node (-1: node 1) to the
// last (-1 or past the end: the path's last node), taking a shortcut only
// where every cell of it passes PathStepSafe for the lead unit's layer.
void SmoothPathSafely(SAIEntity* lead, WaypointList* path, BYTE walkMode, DWORD flags, LONG first, LONG last);
