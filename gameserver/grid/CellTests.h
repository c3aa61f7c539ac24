// May this unit step onto that grid cell, may this type stand or be built
// here: the two numbered tables of cell tests, the context a path search
// embeds, the step test that lays a footprint over the map grid, and the
// placement checks of commands, triggers and the AI.
#pragma once

#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/MoveClasses.h"
#include "world/math/WorldIds.h"

class CGridShape;
struct SEntityType;
struct SMoveClass;

// What the cell tests ask about entities and players. The game installs its
// answers; without them the defaults below answer from the entity records
// (no motion, no actions, players related only to themselves).
class ICellTestQueries {
 public:
  virtual ~ICellTestQueries() = default;
  virtual bool IsMoving(const SEntity* e);
  virtual float GetSpeed(const SEntity* e);
  virtual float GetFullSpeed(const SEntity* e);
  // Heading in degrees.
  virtual float GetHeading(const SEntity* e);
  virtual LONG GetResourceKind(const SEntity* e);
  virtual LONG GetGatherAmount(const SEntity* e);
  // The gather query refuses the occupant to the searcher.
  virtual bool GatherRefuses(const SEntity* occupant, const SEntity* searcher);
  // The value of the entity's state record.
  virtual LONG GetState(const SEntity* e);
  // Relation of a player towards another: 0 allied.
  virtual LONG GetRelation(BYTE player, BYTE other);
  virtual bool IsEnemyOf(BYTE player, BYTE other);
  // Either of the two alliance checks of the player-aware test.
  virtual bool IsAllied(int player, BYTE owner);
  virtual bool IsYieldingTo(const SEntity* occupant, const SEntity* searcher);
  virtual bool IsBusy(const SEntity* e);
  virtual bool IsInStandState(const SEntity* e);
  virtual bool IsFighting(const SEntity* e);
  virtual bool PassesMovementQuery(const SEntity* e);
  virtual LONG PlacementQuery(const SEntity* e);
  virtual bool IsVisibleToPlayer(const SEntity* e, int player);
  virtual BYTE GetPlayerType(int player);
  virtual DWORD GetPlayerFlags(int player);
  // Placement data and its player mask.
  virtual bool GetPlayerMask(const SEntity* e, DWORD* mask);
  // The building placement test (CanPlaceEntityType) of the type at the
  // position for the player; flag: the type's own shapes are laid.
  virtual bool TypePlacementRuleAllows(const SEntityType* type, const MapPos& pos, int player, bool flag);
  // No entity of the position's level within the radius of the position's
  // cell (the cell chains of the level's world grid); true without one.
  virtual bool IsAreaClear(const MapPos& pos, float radius, const SEntityType* type);
  // The player at this machine, whose view placement previews respect
  // (player 0 until the game installs its answer).
  virtual int GetLocalPlayer();
};
void SetCellTestQueries(ICellTestQueries* queries);
ICellTestQueries* GetCellTestQueries();

// One footprint cell laid on a grid.
struct SFootprintRecord2 {
  signed char mapKind;
  WORD mapSlot;
  DWORD mapUnique;
  SHORT x;
  SHORT y;
  SHORT level;
  SMapGridCell* cell;
  CMapGrid* grid;
};
inline constexpr int kFootprintBufferSize = 2048;
// The shared footprint buffer of the game server.
extern SFootprintRecord2 g_FootprintBuffer[kFootprintBufferSize];

struct CellTestContext;
using OccupantCallback = void (*)(void* userData, SEntity* entity);
using CellTestFn = bool (*)(CellTestContext* context, SMapGridCell* cell, LONG argument);
using CellCallbackFn = bool (*)(void* userData, const SFootprintRecord2* record);
using CellTestBFn = bool (*)(SMapGridCell* cell, const SEntity* searcher, int moveClass, LONG argument);

inline constexpr DWORD kStepPassedUnit = 0x80;
inline constexpr float kStepPenaltyPassedUnit = 24.0f;

struct CellTestContext {
  DWORD dwStepFlags;
  float fStepPenalty;
  void* pOwner;
  SMapGridCell* pCell;
  SMapGridCell* pLastCell;
  const SEntity* pSearcher;
  const SMoveClass* pMovementClass;
  CGridShape* pFootprint;
  LONG iLayer;
  LONG iHits;
  LONG iExtra;
  void* pList;
  DWORD dwMark;
  BYTE bCrossMaps;
  BYTE ucSpare;
  BYTE ucClassMask;
  LONG iOption;
  BYTE bStrict;
  void* pUserData;
  OccupantCallback pOccupantCallback;
  CellTestFn pCellTest;
  CellCallbackFn pCellCallback;
  // The grid position of the last step's first footprint cell, with the
  // grid's origin.
  CellPos spStepOrigin;
  // Whether the quick answer holds for the test, footprint, class and layer
  // it was last worked out for (see TestStepQuick).
  CellTestFn pQuickTest;
  const CGridShape* pQuickFootprint;
  const SMoveClass* pQuickClass;
  LONG iQuickLayer;
  BYTE bQuickKnown;
  BYTE bQuickHolds;

  CellTestContext(void* owner, int layer, CGridShape* footprint, const SEntity* searcher,
                  const SMoveClass* movementClass, void* list, DWORD mark, bool crossMaps, LONG extra,
                  CellCallbackFn cellCallback, void* userData, LONG option);
};

inline constexpr int kCellTestCountA = 17;
inline constexpr int kCellTestCountB = 14;
extern CellTestFn CellTestTableA[kCellTestCountA];
extern CellTestBFn CellTestTableB[kCellTestCountB];

bool IsInCellChain(const SEntity* searcher, const SMapGridCell* cell);
bool HeadingsAlike(const SEntity* a, const SEntity* b);
bool IsNearlyEqual(float a, float b);

bool TestStep(CellTestContext* context, CMapGrid* grid, LONG x, LONG y, MapPos* outPosition, LONG argument,
              bool* outCrossed);
// Works out whether a free footprint counter answers for the context's
// step: only when the chosen test is one of table A (each of them passes a
// cell its class passes that holds nothing and is not blocked), the
// footprint is the class's own shape (the shape the counters were laid
// with) and the step's layer is the class's layer (the counter index is
// shared between layers). A test of its own, another footprint or another
// layer lays the footprint and runs the test on every step.
void WorkOutQuickAnswer(CellTestContext* ctx);
inline bool QuickAnswerHolds(CellTestContext* ctx) {
  if (ctx->bQuickKnown == 0 || ctx->pQuickTest != ctx->pCellTest || ctx->pQuickFootprint != ctx->pFootprint ||
      ctx->pQuickClass != ctx->pMovementClass || ctx->iQuickLayer != ctx->iLayer)
    WorkOutQuickAnswer(ctx);
  return ctx->bQuickHolds != 0;
}
// The first part of TestStep for the candidate cell (not null): without a
// cell callback, on a cell that no bridge class bit concerns, the mark and
// the class's footprint counter decide alone where QuickAnswerHolds. 1
// passed (the cell is marked), 0 refused, -1 when TestStep must lay the
// footprint. The searches ask it inline for every step before they call
// TestStep.
inline int TestStepQuick(CellTestContext* ctx, SMapGridCell* candidate) {
  if (ctx->pCellCallback != nullptr || (candidate->ucClassBits & ctx->ucClassMask) != 0) return -1;
  if (!QuickAnswerHolds(ctx)) return -1;
  ctx->pCell = ctx->pLastCell = candidate;
  if ((candidate->dwFlags & ctx->dwMark) != 0) {
    ++ctx->iHits;
    return 0;
  }
  const LONG counter = ctx->pMovementClass != nullptr ? ctx->pMovementClass->iLayerC : -1;
  if (counter >= 0 && counter < 3 && candidate->aFootprintBlocked[counter] == 0) {
    candidate->dwFlags |= ctx->dwMark;
    return 1;
  }
  return -1;
}
// TestStep for a candidate (the grid's cell of the context's layer at x, y)
// whose TestStepQuick has just answered -1: the same result and changes as
// TestStep, which asks the quick answer again first (it stays -1).
bool TestStepAfterQuick(CellTestContext* context, CMapGrid* grid, SMapGridCell* candidate, LONG x, LONG y,
                        MapPos* outPosition, LONG argument, bool* outCrossed);
bool ExpandFootprint(CMapGrid* grid, const CellPos& position, const CGridShape* shape, int layer,
                     SFootprintRecord2* out, int* outCount);
bool ExpandFootprintWalk(CMapGrid* grid, const CellPos& anchor, const CGridShape* walk, int layer,
                         SFootprintRecord2* out, int* outCount);
bool ExpandFootprintAcrossBridges(CMapGrid* grid, const CellPos& position, const CGridShape* shape, int layer,
                                  SFootprintRecord2* out, int* outCount);
bool ExpandFootprintForClass(const CellTestContext* context, CMapGrid* grid, const CellPos& position,
                             const CGridShape* shape, int layer, SFootprintRecord2* out, int* outCount);
// A step of a footprint walk that leaves the cell: onto a bridge grid when
// the cell is under a bridge whose cell there opens the step's direction, or
// from a closed cell of a bridge grid back onto the grid the bridge stands
// on. The position (after the step) is moved onto the new grid at the same
// global cell; false, with nothing changed, when the walk stays.
bool CrossToBridge(const SMapGridCell* cell, CMapGrid** grid, CellPos* position, int stepCode);

// The grid is the base grid of its world: the grid of the base map that the
// world record of the grid's map entity names (never a bridge's grid); for
// a grid of no world, its map's own grid.
bool IsWorldBaseGrid(const CMapGrid* grid);

bool CheckFootprint(CMapGrid* grid, int testNumber, const SEntity* searcher, const CellPos& position,
                    const CGridShape* shape, int layer, int mode, int player);
bool CanPlaceAt(CMapGrid* grid, const SEntity* entity, const CellPos& position, const CGridShape* shape, int layer,
                int mode, int testNumber, int player, const SEntityType* type);
// The type's placement shape at the position on the layer of its movement
// class, with the given cell test.
bool CanPlaceTypeAt(CMapGrid* grid, const MapPos& pos, const SEntityType* type, int testNumber);
// May the type be placed for the player at the position of the grid's map
// (not a bridge grid). With checkExplored every cell of the type's shape
// must lie in the grid and in map cells the local player has seen; the
// footprint is the type's own shape with useTypeShape, else the single cell.
bool CanPlaceType(CMapGrid* grid, const MapPos& pos, const SEntityType* type, int player, int testNumber,
                  bool checkExplored, bool useTypeShape);
// The same on any grid, bridges included.
bool CanPlaceTypeAnyMap(CMapGrid* grid, const MapPos& pos, const SEntityType* type, int player, int testNumber,
                        bool checkExplored, bool useTypeShape);
// May the entity stand at the position: its movement class's footprint on
// the class's layer, with the player-aware test for its owner.
bool CanEntityStandAt(CMapGrid* grid, const MapPos& pos, const SEntity* entity);
// No entity within the type's clearance radius around the position (moved
// by the type's placement offset with useOffset), where the type may be
// placed with cell test 6.
bool IsClearOfEntities(CMapGrid* grid, const MapPos& pos, const SEntityType* type, bool useOffset);
// The position moved by the type's placement offset: the float position by
// the offset, the cell by the offset rounded.
MapPos MovedByPlacementOffset(const MapPos& pos, const SEntityType* type);
// Half the type's size value: the radius IsClearOfEntities keeps free.
float ClearanceRadius(const SEntityType* type);
// Walks the square of side FreePositionSearchSize(radius) around the
// position, nearest cells first; each cell is moved onto its highest surface
// and the first one clear of entities (with the offset) goes to pos.
bool FindFreePositionNear(CMapGrid* grid, MapPos* pos, const SEntityType* type, float radius);
// 2 x radius + 0.5 rounded to the nearest whole number, at least 1.
int FreePositionSearchSize(float radius);
// The position moved onto the highest surface at or below it: the ground
// grid, or a bridge-like entity's grid listed in the ground cell. The result
// names the winner's map, its cell relative to the winner's origin and the
// surface's height; a position without a grid stays as it is.
MapPos SnapToSurface(const MapPos& pos);
// Failure flags of the two placement searches (set when an exception ended
// them).
extern bool g_bPlacementCheckFailed;
extern bool g_bFreePositionSearchFailed;
