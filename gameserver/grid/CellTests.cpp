/*
 * Decides whether a footprint of grid cells may be entered, stood on or built on. A search fills a
 * CellTestContext and calls TestStep for one candidate cell at a time, and the step expands the
 * footprint into records and runs the context's test over them. Placement goes through CanPlaceAt
 * to CheckFootprint, which expands the same way and takes its test by number from CellTestTableB.
 * The tests read a cell's movement class, occupant and entity chain, and ask the installed
 * ICellTestQueries about motion, state and ownership. FindFreePositionNear joins surface snapping,
 * the type test and the clear-area test into a search outward from a point.
 */
#include "gameserver/grid/CellTests.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/system/FloatRounding.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/FootprintShells.h"
#include "gameserver/grid/MoveClasses.h"
#include "gameserver/grid/BuildingPlacement.h"
#include "gameserver/grid/WorldGrid.h"
#include "world/entities/Entity.h"
#include "world/entities/WorldAccess.h"
#include "world/map/Map.h"
#include "world/shapes/EntityDistance.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/ShapeIterator.h"
#include "world/worldgrid/LevelEntities.h"

// One buffer shared by StepFootprint and CheckFootprint. A cell test or callback that started
// another step or placement check from inside their loops would overwrite records still being
// read.
SFootprintRecord2 g_FootprintBuffer[kFootprintBufferSize];
// Raised by IsClearOfEntities when it catches an exception, because its false result alone looks
// like an ordinary refusal.
bool g_bPlacementCheckFailed = false;
// The same signal for FindFreePositionNear: its false can mean no free cell or a caught exception,
// and this flag tells the second.
bool g_bFreePositionSearchFailed = false;

// Defaults: what the entity records say, nothing of motion or actions.
bool ICellTestQueries::IsMoving(const SEntity*) { return false; }
float ICellTestQueries::GetSpeed(const SEntity*) { return 0.0f; }
float ICellTestQueries::GetFullSpeed(const SEntity*) { return 0.0f; }
float ICellTestQueries::GetHeading(const SEntity* e) { return e->Dir; }
LONG ICellTestQueries::GetResourceKind(const SEntity*) { return 0; }
LONG ICellTestQueries::GetGatherAmount(const SEntity*) { return 0; }
bool ICellTestQueries::GatherRefuses(const SEntity*, const SEntity*) { return false; }
LONG ICellTestQueries::GetState(const SEntity*) { return 0; }
// 0 for the same player, 2 for any other. IsInCellChain compares with 0 to find entities on the
// searcher's side.
LONG ICellTestQueries::GetRelation(BYTE player, BYTE other) { return player == other ? 0 : 2; }
bool ICellTestQueries::IsEnemyOf(BYTE player, BYTE other) { return player != other; }
bool ICellTestQueries::IsAllied(int player, BYTE owner) { return player == owner; }
bool ICellTestQueries::IsYieldingTo(const SEntity*, const SEntity*) { return false; }
bool ICellTestQueries::IsBusy(const SEntity*) { return false; }
// True by default, so A9Rule does not let an occupant pass on the ground that it has left its
// stand state.
bool ICellTestQueries::IsInStandState(const SEntity*) { return true; }
bool ICellTestQueries::IsFighting(const SEntity*) { return false; }
bool ICellTestQueries::PassesMovementQuery(const SEntity*) { return true; }
LONG ICellTestQueries::PlacementQuery(const SEntity*) { return 0; }
bool ICellTestQueries::IsVisibleToPlayer(const SEntity*, int) { return true; }
BYTE ICellTestQueries::GetPlayerType(int) { return 0; }
DWORD ICellTestQueries::GetPlayerFlags(int) { return 0; }
bool ICellTestQueries::GetPlayerMask(const SEntity*, DWORD*) { return false; }
bool ICellTestQueries::TypePlacementRuleAllows(const SEntityType* type, const MapPos& pos, int player, bool flag) {
  // A caller without a player (a negative one or beyond a byte) asks for no
  // player's towers and sites.
  const BYTE who = player >= 0 && player < 256 ? static_cast<BYTE>(player) : 255;
  // 255 lies above kPlacementNoPlayer (28), so player -1 or 300 leaves out the tower and site
  // tests. The flag chooses the type's own shapes over the one-cell shape.
  return CanPlaceEntityType(type, pos, who, flag);
}
int ICellTestQueries::GetLocalPlayer() { return 0; }

// The entities of the position's level: its world grid's cell chains around
// the position's cell, reaching as far as the range query does (the radius
// rounded, plus two world cells). An entity without a type, or standing more
// than 1 above or below the position, does not count; any other whose
// distance from the cell is at most the radius does.
bool ICellTestQueries::IsAreaClear(const MapPos& pos, float radius, const SEntityType*) {
  IWorldAccess* access = GetWorldAccess();
  // Without world access no entity can be looked up, and the area counts as clear.
  if (access == nullptr) return true;
  const Vec3 centre = pos.GetCell().ToFloat();
  const float height = pos.GetWorldPos().z;
  const LONG reach = XxxFloatToInt(radius + kXxxRoundDownBias) + 2;
  return ForEachEntityNearPos(pos, reach, [&](const SEntity* e) {
    if (e->pType == nullptr || std::fabs(access->GetPos(e).z - height) > 1.0f) return true;
    // The comparison is strict, so an entity at exactly the radius blocks. With radius 0 an entity
    // at distance 0 still does.
    return EntityDistanceToPoint(e, centre.x, centre.y) > radius;
  });
}

namespace {

ICellTestQueries g_DefaultQueries;
// Kept non-null by SetCellTestQueries, so Q() dereferences it unchecked. IsInCellChain also
// compares it with the default object's address to choose a shorter way.
ICellTestQueries* g_pQueries = &g_DefaultQueries;

ICellTestQueries& Q() { return *g_pQueries; }

constexpr DWORD kTypeFlagNoYield = 0x2000;
constexpr DWORD kTypeFlagPushes = 0x8000;
constexpr BYTE kNeutralOwner = 12;
constexpr signed char kResourceSiteKind = 3;
// A searcher's own footprint cells are compared one by one up to this many;
// a larger footprint walks the chain.
constexpr LONG kCellChainOwnCellsLimit = 64;

// A null entity or one without a type has no flags, which lets the tests ask about a missing
// searcher without a check of their own.
DWORD TypeFlags(const SEntity* e) { return e != nullptr && e->pType != nullptr ? e->pType->dwFlags : 0; }
// Having move data means the entity is of a kind that can move, not that it moves now; IsMoving
// answers that. The entity must not be null.
bool HasMove(const SEntity* e) { return e->apData[ED_MOVE] != nullptr; }
bool IsResourceSite(const SEntity* e) { return e->Id.kind == kResourceSiteKind; }
// A missing movement class passes no cell, so a test run without one refuses even empty ground.
bool Passes(const SMapGridCell* cell, const SMoveClass* c) { return c != nullptr && CellPassesClass(cell, c); }

// Tells the search who stands on a cell. Several tests call it before they refuse, so being
// reported does not mean being passed.
void Callback(CellTestContext* ctx, SEntity* e) {
  if (ctx->pOccupantCallback != nullptr) ctx->pOccupantCallback(ctx->pUserData, e);
}

// The moving-along rule: fast enough and heading the same way.
bool MovesAlong(const SEntity* occupant, const SEntity* searcher) {
  if (searcher == nullptr) return false;
  // With a full speed of 2.0 the occupant must go faster than 1.62. Under the default queries both
  // speeds are 0 and 0 > 0 fails, so nobody counts as moving along.
  return Q().GetSpeed(occupant) > 0.81f * Q().GetFullSpeed(occupant) && HeadingsAlike(occupant, searcher);
}

// Common start of most tests: passes, in the chain, no occupant (or the
// searcher). Returns 1 true, 0 false, -1 go on.
int Lead(const SMapGridCell* cell, const SEntity* searcher, const SMoveClass* c, bool searcherFree) {
  // The class comes before the occupant: ground closed to the class refuses even a searcher
  // already standing on it.
  if (!Passes(cell, c)) return 0;
  // Both lead to true: the cell's own occupant field before the chain.
  if (cell->pOccupant == nullptr || (searcherFree && cell->pOccupant == searcher)) return 1;
  // With searcherFree false, a searcher named in the occupant field passes only when this chain
  // test finds it too.
  if (IsInCellChain(searcher, cell)) return 1;
  // Reached only with an occupant on the cell, so callers that get -1 read cell->pOccupant without
  // a null check.
  return -1;
}

// The order of the questions is the rule: class, empty cell, searcher itself, state 1, foreign or
// fighting occupant, then yielding and busy ones. allowNullSearcher matters only halfway: without
// a searcher A9 refuses there, while A10 goes on to the later questions.
bool A9Rule(CellTestContext* ctx, SMapGridCell* cell, bool allowNullSearcher) {
  const SEntity* s = ctx->pSearcher;
  if (!Passes(cell, ctx->pMovementClass)) return false;
  SEntity* o = cell->pOccupant;
  if (o == nullptr) return true;
  // Only an occupant callback needs the occupant's move data this early: a
  // stranger of another owner is decided from its owner alone.
  if (ctx->pOccupantCallback != nullptr && HasMove(o)) ctx->pOccupantCallback(ctx->pUserData, o);
  // The searcher on the cell passes before its chain is walked (the walk
  // would pass it too).
  if (o == s || IsInCellChain(s, cell)) return true;
  // Comes before the owner is asked, so an occupant in state 1 lets the searcher through whoever
  // owns it.
  if (Q().GetState(o) == 1) return true;
  if (s == nullptr && !allowNullSearcher) return false;
  // An occupant of owner 12 is not treated as a stranger, and a searcher with the push flag skips
  // this rule and meets the enemy test further down instead.
  const bool otherOwner = s != nullptr && (TypeFlags(s) & kTypeFlagPushes) == 0 && o->Owner != s->Owner &&
                          o->Owner != kNeutralOwner;
  // A foreign occupant is caught with or without move data, a fighting one only when it has move
  // data.
  if (otherOwner || (Q().IsFighting(o) && HasMove(o))) {
    if (ctx->bStrict != 0) return false;
    // The step is allowed but made dearer, and flag and penalty stay in the context for the search
    // to read. StepFootprint does not reset either. A strict context refuses instead of paying.
    ctx->dwStepFlags |= kStepPassedUnit;
    ctx->fStepPenalty = kStepPenaltyPassedUnit;
    return true;
  }
  // Only pushing searchers need this line, since for the others a foreign occupant was settled
  // above.
  if (s != nullptr && (TypeFlags(s) & kTypeFlagPushes) != 0 && Q().IsEnemyOf(s->Owner, o->Owner)) return false;
  if (!HasMove(o)) return false;
  // An occupant with the no-yield flag blocks while it stands still and is not giving way, unless
  // the searcher carries the same flag. For a null searcher the flags read as 0, so the occupant
  // blocks.
  if ((TypeFlags(o) & kTypeFlagNoYield) != 0 && !Q().IsMoving(o) && !Q().IsYieldingTo(o, s) &&
      (TypeFlags(s) & kTypeFlagNoYield) == 0)
    return false;
  if (Q().IsBusy(o)) return false;
  if (!Q().IsInStandState(o)) return true;
  // The last way through: a pushing searcher passes a standing occupant that is not fighting, and
  // any other searcher is refused.
  if (s != nullptr && (TypeFlags(s) & kTypeFlagPushes) != 0 && !Q().IsFighting(o)) return true;
  return false;
}

// Only a resource site of a kind other than 0 blocks. The callback runs before the verdict, so a
// blocking site is reported too, and the searcher plays no part.
bool A0(CellTestContext* ctx, SMapGridCell* cell, LONG) {
  if (!Passes(cell, ctx->pMovementClass)) return false;
  SEntity* o = cell->pOccupant;
  if (o == nullptr) return true;
  Callback(ctx, o);
  return !(IsResourceSite(o) && Q().GetResourceKind(o) != 0);
}
// Like A2, but an occupant that is moving at the moment does not block.
bool A1(CellTestContext* ctx, SMapGridCell* cell, LONG) {
  const int r = Lead(cell, ctx->pSearcher, ctx->pMovementClass, true);
  return r >= 0 ? r == 1 : Q().IsMoving(cell->pOccupant);
}
// The plain strict test: the undecided -1 from Lead counts as a refusal, so a foreign occupant
// blocks whatever it is doing.
bool A2(CellTestContext* ctx, SMapGridCell* cell, LONG) {
  return Lead(cell, ctx->pSearcher, ctx->pMovementClass, true) == 1;
}
// Like A1, but a moving occupant must be near its full speed and headed roughly the searcher's
// way.
bool A3(CellTestContext* ctx, SMapGridCell* cell, LONG) {
  if (!Passes(cell, ctx->pMovementClass)) return false;
  const SEntity* o = cell->pOccupant;
  if (o == nullptr) return true;
  if (o == ctx->pSearcher || IsInCellChain(ctx->pSearcher, cell)) return true;
  return MovesAlong(o, ctx->pSearcher);
}
// Passes through occupants other than resource sites and reports those it passed. A site refuses
// without a report.
bool A4(CellTestContext* ctx, SMapGridCell* cell, LONG) {
  const int r = Lead(cell, ctx->pSearcher, ctx->pMovementClass, false);
  if (r >= 0) return r == 1;
  if (IsResourceSite(cell->pOccupant)) return false;
  Callback(ctx, cell->pOccupant);
  return true;
}
// Gives the verdict of A4 but reports differently: only occupants with gather data are named, and
// a refusing site with such data is among them.
bool A5(CellTestContext* ctx, SMapGridCell* cell, LONG) {
  const int r = Lead(cell, ctx->pSearcher, ctx->pMovementClass, false);
  if (r >= 0) return r == 1;
  SEntity* o = cell->pOccupant;
  if (o->apData[ED_ONGATHER] != nullptr) Callback(ctx, o);
  return !IsResourceSite(o);
}
// Refuses like A2, yet names the occupant that stood in the way unless it is a resource site.
bool A6(CellTestContext* ctx, SMapGridCell* cell, LONG) {
  const int r = Lead(cell, ctx->pSearcher, ctx->pMovementClass, true);
  if (r >= 0) return r == 1;
  if (!IsResourceSite(cell->pOccupant)) Callback(ctx, cell->pOccupant);
  return false;
}
// Reports the occupant in either case, then passes it only if it has move data.
bool A7(CellTestContext* ctx, SMapGridCell* cell, LONG) {
  const int r = Lead(cell, ctx->pSearcher, ctx->pMovementClass, true);
  if (r >= 0) return r == 1;
  Callback(ctx, cell->pOccupant);
  return HasMove(cell->pOccupant);
}
// A2 with one more condition: the blocked flag closes the cell even to a searcher already on it.
bool A8(CellTestContext* ctx, SMapGridCell* cell, LONG) {
  if ((cell->dwFlags & kCellBlocked) != 0) return false;
  return Lead(cell, ctx->pSearcher, ctx->pMovementClass, true) == 1;
}
bool A9(CellTestContext* ctx, SMapGridCell* cell, LONG) { return A9Rule(ctx, cell, false); }
bool A10(CellTestContext* ctx, SMapGridCell* cell, LONG) { return A9Rule(ctx, cell, true); }
// An occupant that refuses the gatherer blocks only when it has no move data. Reporting depends on
// its gather amount alone, not on the verdict.
bool A11(CellTestContext* ctx, SMapGridCell* cell, LONG) {
  if (!Passes(cell, ctx->pMovementClass)) return false;
  SEntity* o = cell->pOccupant;
  if (o == nullptr) return true;
  if (Q().GetGatherAmount(o) != 0) Callback(ctx, o);
  return !(Q().GatherRefuses(o, ctx->pSearcher) && !HasMove(o));
}
// Ignores class and occupants, so only the grid's edge, the marks, the cell callback and the
// map-crossing rule can still stop a step.
bool A12(CellTestContext*, SMapGridCell*, LONG) { return true; }
// Passes only occupants of the searcher's own owner that have move data and are in the stand
// state. Without a searcher there is no owner to compare and an occupied cell refuses.
bool A13(CellTestContext* ctx, SMapGridCell* cell, LONG) {
  const int r = Lead(cell, ctx->pSearcher, ctx->pMovementClass, false);
  if (r >= 0) return r == 1;
  SEntity* o = cell->pOccupant;
  if (!IsResourceSite(o)) Callback(ctx, o);
  if (!HasMove(o)) return false;
  if (ctx->pSearcher == nullptr || o->Owner != ctx->pSearcher->Owner) return false;
  return Q().IsInStandState(o);
}
// The verdict of A0 without the report.
bool A14(CellTestContext* ctx, SMapGridCell* cell, LONG) {
  if (!Passes(cell, ctx->pMovementClass)) return false;
  const SEntity* o = cell->pOccupant;
  return !(o != nullptr && IsResourceSite(o) && Q().GetResourceKind(o) != 0);
}
// Occupants with move data are reported and passed; for the others the placement query decides,
// and 0 means no objection.
bool A15(CellTestContext* ctx, SMapGridCell* cell, LONG) {
  const int r = Lead(cell, ctx->pSearcher, ctx->pMovementClass, false);
  if (r >= 0) return r == 1;
  SEntity* o = cell->pOccupant;
  if (HasMove(o)) {
    Callback(ctx, o);
    return true;
  }
  return Q().PlacementQuery(o) == 0;
}
// Unlike A15, an occupant without move data refuses at once, unreported and without a query.
bool A16(CellTestContext* ctx, SMapGridCell* cell, LONG) {
  const int r = Lead(cell, ctx->pSearcher, ctx->pMovementClass, false);
  if (r >= 0) return r == 1;
  if (!HasMove(cell->pOccupant)) return false;
  Callback(ctx, cell->pOccupant);
  return true;
}

// The B tests take a class index and have no context, so they can neither report an occupant nor
// set a step penalty. This one answers as A2 does.
bool B0(SMapGridCell* cell, const SEntity* s, int c, LONG) { return Lead(cell, s, GetMoveClass(c), true) == 1; }
bool B1(SMapGridCell*, const SEntity*, int, LONG) { return false; }
bool B2(SMapGridCell*, const SEntity*, int, LONG) { return true; }
bool B3(SMapGridCell* cell, const SEntity* s, int c, LONG player) {
  const BYTE type = Q().GetPlayerType(player);
  // For such a player an occupant without an allied mover's pass refuses at once: neither
  // visibility nor the player mask is asked.
  const bool scripted = (type == 6 || type == 3) && (Q().GetPlayerFlags(player) & 0x4) != 0;
  if (!Passes(cell, GetMoveClass(c))) return false;
  const SEntity* o = cell->pOccupant;
  if (o == nullptr || o == s) return true;
  // Allied units are passed over because they can move off; an allied occupant without move data
  // still falls through to the rules below.
  if (HasMove(o) && Q().IsAllied(player, o->Owner)) return true;
  if (scripted) return false;
  // A unit the player cannot see does not refuse the place, so the answer does not give its
  // presence away.
  if (HasMove(o) && !Q().IsVisibleToPlayer(o, player)) return true;
  DWORD mask = 0;
  // Player 5 is refused when bit 0x20 is set. A player outside 0 to 31 has no bit and is allowed;
  // checking the range first keeps the shift defined.
  if (o->Id.kind == 2 && Q().GetPlayerMask(o, &mask)) return player < 0 || player >= 32 || (mask & (1u << player)) == 0;
  return false;
}
bool B4(SMapGridCell* cell, const SEntity* s, int c, LONG a) {
  return (cell->dwFlags & kCellBlocked) == 0 && B0(cell, s, c, a);
}
// The searcher is not looked at: an occupant blocks only if it is a resource site.
bool B5(SMapGridCell* cell, const SEntity*, int c, LONG) {
  if (!Passes(cell, GetMoveClass(c))) return false;
  return cell->pOccupant == nullptr || !IsResourceSite(cell->pOccupant);
}
// Adds to B5 that the class must carry code factors, so a missing class or one without them
// refuses.
bool B6(SMapGridCell* cell, const SEntity* s, int c, LONG a) {
  const SMoveClass* mc = GetMoveClass(c);
  return mc != nullptr && mc->pCodeFactors != nullptr && B5(cell, s, c, a);
}
bool B7(SMapGridCell* cell, const SEntity* s, int c, LONG) {
  const int r = Lead(cell, s, GetMoveClass(c), true);
  return r >= 0 ? r == 1 : MovesAlong(cell->pOccupant, s);
}
// Close to A9Rule but blind to owners: no foreign, enemy or push rule applies, and an occupant
// without move data blocks unless it is in state 1.
bool B8(SMapGridCell* cell, const SEntity* s, int c, LONG) {
  const int r = Lead(cell, s, GetMoveClass(c), true);
  if (r >= 0) return r == 1;
  const SEntity* o = cell->pOccupant;
  if (Q().GetState(o) == 1) return true;
  if (!HasMove(o)) return false;
  if ((TypeFlags(o) & kTypeFlagNoYield) != 0 && !Q().IsMoving(o) && !Q().IsYieldingTo(o, s)) return false;
  // Here an occupant that neither stands nor fights blocks, the reverse of A9Rule, which lets one
  // out of its stand state pass.
  if (!Q().IsInStandState(o) && !Q().IsFighting(o)) return false;
  return !Q().IsBusy(o);
}
// Walks the whole chain where the other tests look at the occupant field, so one entity without
// move data, or failing the movement query, refuses the cell. An empty chain passes.
bool B10(SMapGridCell* cell, const SEntity* s, int c, LONG) {
  if (!Passes(cell, GetMoveClass(c))) return false;
  if (IsInCellChain(s, cell)) return true;
  for (const SGridEntityLink* l = static_cast<const SGridEntityLink*>(cell->pEntities); l != nullptr; l = l->pNext)
    if (l->pEntity == nullptr || !HasMove(l->pEntity) || !Q().PassesMovementQuery(l->pEntity)) return false;
  return true;
}
bool B11(SMapGridCell* cell, const SEntity*, int c, LONG) {
  if (!Passes(cell, GetMoveClass(c))) return false;
  return cell->pOccupant == nullptr || HasMove(cell->pOccupant);
}

// The record names the grid as well as the cell, since a footprint walked over a bridge may lie on
// two grids. Callers check beforehand that (x, y) lies in the grid.
[[gnu::always_inline]] inline void FillRecord(SFootprintRecord2* r, CMapGrid* grid, LONG x, LONG y, int layer) {
  r->mapKind = grid->m_eidMap.kind;
  r->mapSlot = grid->m_eidMap.wId;
  r->mapUnique = grid->m_eidMap.uqId;
  r->x = static_cast<SHORT>(x);
  r->y = static_cast<SHORT>(y);
  r->level = 0;
  r->cell = grid->GetCell(layer, x, y);
  r->grid = grid;
}

// For these numbers ExpandFootprint leaves out listed cells that IsOwnCellInside rejects, so a
// footprint can have fewer records than iNumCells.
bool IsGeneratedRound(const CGridShape* shape) { return shape->iNumber >= 3 && shape->iNumber <= 23; }

}  // namespace

// The position in the table is the test's number. WorkOutQuickAnswer also searches it, so a test
// function not listed here never gets the quick answer.
CellTestFn CellTestTableA[kCellTestCountA] = {A0, A1, A2, A3, A4, A5, A6, A7, A8,
                                              A9, A10, A11, A12, A13, A14, A15, A16};
// Some numbers share a test: 8 and 9, 11 and 12, and 3 and 13. Callers below pass fixed numbers, 3
// for standing and 6 for a clear place, so the order must stay.
CellTestBFn CellTestTableB[kCellTestCountB] = {B0, B1, B2, B3, B4, B5, B6, B7, B8, B8, B10, B11, B11, B3};

// The object is borrowed, not owned: it must live until another is set. Null brings the defaults
// back.
void SetCellTestQueries(ICellTestQueries* queries) { g_pQueries = queries != nullptr ? queries : &g_DefaultQueries; }
ICellTestQueries* GetCellTestQueries() { return g_pQueries; }

// The class mask is one bit, so class bit 3 gives 0x08. Without a class it is 0, and
// ExpandFootprintForClass then never takes the way across bridges. pCellTest and pOccupantCallback
// start null and are filled in afterwards; a step without a test asks nothing about occupants.
CellTestContext::CellTestContext(void* owner, int layer, CGridShape* footprint, const SEntity* searcher,
                                 const SMoveClass* movementClass, void* list, DWORD mark, bool crossMaps, LONG extra,
                                 CellCallbackFn cellCallback, void* userData, LONG option)
    : dwStepFlags(0),
      fStepPenalty(0.0f),
      pOwner(owner),
      pCell(nullptr),
      pLastCell(nullptr),
      pSearcher(searcher),
      pMovementClass(movementClass),
      pFootprint(footprint),
      iLayer(layer),
      iHits(0),
      iExtra(extra),
      pList(list),
      dwMark(mark),
      bCrossMaps(crossMaps ? 1 : 0),
      ucSpare(0),
      ucClassMask(movementClass != nullptr ? static_cast<BYTE>(1u << (movementClass->ucClassBit & 7)) : 0),
      iOption(option),
      bStrict(0),
      pUserData(userData),
      pOccupantCallback(nullptr),
      pCellTest(nullptr),
      pCellCallback(cellCallback),
      spStepOrigin{},
      pQuickTest(nullptr),
      pQuickFootprint(nullptr),
      pQuickClass(nullptr),
      iQuickLayer(0),
      bQuickKnown(0),
      bQuickHolds(0) {}

namespace {

// Compares the cells in their listed order, so the same set listed differently counts as
// different. That costs only the quick answer, never a wrong one.
bool SameCells(const CGridShape* a, const CGridShape* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr || a->iKind != b->iKind || a->iNumCells != b->iNumCells) return false;
  if (a->iNumCells == 0) return true;
  if (a->pCells == nullptr || b->pCells == nullptr) return false;
  for (int i = 0; i < a->iNumCells; ++i)
    if (a->pCells[i].x != b->pCells[i].x || a->pCells[i].y != b->pCells[i].y) return false;
  return true;
}

}  // namespace

// Works out once whether the quick answer holds for this test, footprint, class and layer, and
// keeps all four beside the result to show what it belongs to. The early returns leave it known
// but not holding, so steps take the full way.
void WorkOutQuickAnswer(CellTestContext* ctx) {
  ctx->pQuickTest = ctx->pCellTest;
  ctx->pQuickFootprint = ctx->pFootprint;
  ctx->pQuickClass = ctx->pMovementClass;
  ctx->iQuickLayer = ctx->iLayer;
  ctx->bQuickKnown = 1;
  ctx->bQuickHolds = 0;
  const SMoveClass* c = ctx->pMovementClass;
  if (c == nullptr || ctx->pCellTest == nullptr || ctx->iLayer != static_cast<LONG>(c->ucLayer)) return;
  if (std::find(std::begin(CellTestTableA), std::end(CellTestTableA), ctx->pCellTest) == std::end(CellTestTableA))
    return;
  // Shapes are compared by their cells, not by pointer alone, so a copy of the class's shape
  // qualifies too.
  if (!SameCells(ctx->pFootprint, FindGridShape(c->ucShape))) return;
  ctx->bQuickHolds = 1;
}

// Tells whether the searcher may treat the cell as its own. With installed queries that reaches
// beyond the searcher itself, as the last loop shows.
bool IsInCellChain(const SEntity* searcher, const SMapGridCell* cell) {
  const SGridEntityLink* head = static_cast<const SGridEntityLink*>(cell->pEntities);
  if (searcher == nullptr || head == nullptr) return false;
  if (g_pQueries == &g_DefaultQueries) {
    // The default queries give every entity state 0: only the searcher's
    // own links count, and no entity of the chain is asked anything. The
    // grid links a registered entity into exactly the cells its footprint
    // lists (and takes every link out when it empties the list), so those
    // few cells of the searcher's own record answer without reading the
    // links of the others standing here.
    const auto* onMap = static_cast<const SOnMapData*>(searcher->apData[ED_ONMAP]);
    // A count of 64 is still compared cell by cell; 65, or a searcher with no cells on record,
    // falls through to the chain walk.
    if (onMap != nullptr && onMap->iCellCount > 0 && onMap->iCellCount <= kCellChainOwnCellsLimit) {
      SMapGridCell* const* own = onMap->ppCells;
      for (LONG i = 0; i < onMap->iCellCount; ++i)
        if (own[i] == cell) return true;
      return false;
    }
    for (const SGridEntityLink* l = head; l != nullptr; l = l->pNext)
      if (l->pEntity == searcher) return true;
    return false;
  }
  for (const SGridEntityLink* l = head; l != nullptr; l = l->pNext) {
    if (l->pEntity == searcher) return true;
    // An entity in state 3 on the searcher's side opens the cell as if the searcher stood there.
    // This is why the shorter way above is limited to the default queries, which never report
    // state 3.
    if (l->pEntity != nullptr && Q().GetState(l->pEntity) == 3 && Q().GetRelation(l->pEntity->Owner, searcher->Owner) == 0)
      return true;
  }
  return false;
}

bool HeadingsAlike(const SEntity* a, const SEntity* b) {
  float d = Q().GetHeading(a) - Q().GetHeading(b);
  while (d > 180.0f) d -= 360.0f;
  while (d <= -180.0f) d += 360.0f;
  // Headings 350 and 10 differ by 340, which the loops turn into -20, so they count as alike. The
  // limit is exclusive: a difference of exactly 99 degrees does not.
  return std::fabs(d) < 99.0f;
}

bool IsNearlyEqual(float a, float b) { return std::fabs(a - b) < 0.001f; }

// One cell outside the grid or beyond the buffer fails the whole footprint. Records written before
// that stay in out and are counted, so only the return value tells whether they are complete.
bool ExpandFootprint(CMapGrid* grid, const CellPos& position, const CGridShape* shape, int layer,
                     SFootprintRecord2* out, int* outCount) {
  *outCount = 0;
  if (shape == nullptr || shape->pCells == nullptr) return false;
  const bool round = IsGeneratedRound(shape);
  for (int i = 0; i < shape->iNumCells; ++i) {
    if (round && !shape->IsOwnCellInside(i)) continue;
    const LONG x = position.x + shape->pCells[i].x;
    const LONG y = position.y + shape->pCells[i].y;
    if (!grid->IsInside(x, y) || *outCount >= kFootprintBufferSize) return false;
    FillRecord(&out[(*outCount)++], grid, x, y, layer);
  }
  return true;
}

// Follows the step codes instead of the listed offsets, stays on one grid and does not cut round
// shapes. From anchor (10, 10) with first cell (-1, -1) it starts at (9, 9), and a direction of
// (1, 0) leads to (10, 9).
bool ExpandFootprintWalk(CMapGrid* grid, const CellPos& anchor, const CGridShape* walk, int layer,
                         SFootprintRecord2* out, int* outCount) {
  *outCount = 0;
  if (walk == nullptr || walk->pCells == nullptr || walk->pStepCodes == nullptr || g_GridDirections == nullptr)
    return false;
  LONG x = anchor.x + walk->pCells[0].x;
  LONG y = anchor.y + walk->pCells[0].y;
  for (int i = 0; i < walk->iNumCells; ++i) {
    if (i > 0) {
      const BYTE code = walk->pStepCodes[i];
      // The code indexes the direction table, so one beyond its count ends the walk before the
      // read.
      if (code >= g_GridDirectionCount) return false;
      x += g_GridDirections[code].x;
      y += g_GridDirections[code].y;
    }
    if (!grid->IsInside(x, y) || *outCount >= kFootprintBufferSize) return false;
    FillRecord(&out[(*outCount)++], grid, x, y, layer);
  }
  return true;
}

namespace {

// The grid that a bridge grid lies on: the grid of the map where the
// bridge's own map entity is placed; null for a grid that stands on none.
CMapGrid* ParentGrid(const CMapGrid* grid) {
  SEntity* bridge = grid->m_eidMap.Resolve();
  IWorldAccess* access = GetWorldAccess();
  if (bridge == nullptr || access == nullptr) return nullptr;
  CMapGrid* parent = access->GetMapPos(bridge).GetMapGrid();
  // A map entity placed on its own grid would give that grid back; null stops GroundGrid from
  // climbing in place.
  return parent != grid ? parent : nullptr;
}

// Moves the position from one grid onto another at the same global cell.
bool MoveOnto(CMapGrid** grid, CMapGrid* target, CellPos* position) {
  // Goes through global cells: x 5 on a grid with origin 100 is global 105, which on a grid with
  // origin 103 becomes 2. When that lies outside the target, grid and position stay untouched.
  const LONG x = (*grid)->m_sOriginX + position->x - target->m_sOriginX;
  const LONG y = (*grid)->m_sOriginY + position->y - target->m_sOriginY;
  if (!target->IsInside(x, y)) return false;
  *grid = target;
  position->x = static_cast<SHORT>(x);
  position->y = static_cast<SHORT>(y);
  return true;
}

}  // namespace

// The cell is the one being left, while the position already holds the step's target on the old
// grid. On true both grid and position name the new place; on false neither has changed.
bool CrossToBridge(const SMapGridCell* cell, CMapGrid** grid, CellPos* position, int stepCode) {
  if ((cell->dwFlags & kCellBlocked) != 0 && IsMapEntity(cell->pOccupant)) {
    CMapGrid* bridge = cell->pOccupant->GetOnShelter()->pMapGrid;
    // The code is used as a bit number below, so only directions 0 to 7 can lead onto a bridge.
    if (bridge == *grid || stepCode < 0 || stepCode > 7) return false;
    const LONG bx = (*grid)->m_sOriginX + position->x - bridge->m_sOriginX;
    const LONG by = (*grid)->m_sOriginY + position->y - bridge->m_sOriginY;
    const SMapGridCell* target = bridge->GetCell(0, bx, by);
    // Each bit of ucObstacle stands for one step direction and opens it here: code 2 needs bit
    // 0x04 set on the bridge cell, otherwise the bridge cannot be entered that way.
    if (target == nullptr || (target->ucObstacle & (1u << stepCode)) == 0) return false;
    return MoveOnto(grid, bridge, position);
  }
  // Off a bridge's closed edge: back onto the grid the bridge stands on.
  if (cell->ucTerrainClass == 2) {
    CMapGrid* parent = ParentGrid(*grid);
    return parent != nullptr && MoveOnto(grid, parent, position);
  }
  return false;
}

bool ExpandFootprintAcrossBridges(CMapGrid* grid, const CellPos& position, const CGridShape* shape, int layer,
                                  SFootprintRecord2* out, int* outCount) {
  *outCount = 0;
  if (shape == nullptr || shape->pCells == nullptr) return false;
  bool walk = false;
  if (IsGeneratedRound(shape)) {
    for (int i = 0; i < shape->iNumCells; ++i) {
      if (!shape->IsOwnCellInside(i)) continue;
      const SMapGridCell* cell =
          grid->GetCell(layer, position.x + shape->pCells[i].x, position.y + shape->pCells[i].y);
      if (cell == nullptr) return false;
      // Only the round shapes 3 and 4 switch to the walk, when a cell of theirs is blocked. Larger
      // ones keep the plain expansion even beside a bridge.
      if ((cell->dwFlags & kCellBlocked) != 0 && shape->iNumber < 5) walk = true;
    }
    if (!walk) return ExpandFootprint(grid, position, shape, layer, out, outCount);
  }
  // What remains for the walk are shapes up to number 23 with step codes. A round shape walked
  // here gives all its listed cells, without the cut that ExpandFootprint makes.
  if (shape->iNumber > 23 || shape->pStepCodes == nullptr) return ExpandFootprint(grid, position, shape, layer, out, outCount);
  CMapGrid* current = grid;
  CellPos at{static_cast<SHORT>(position.x + shape->pCells[0].x), static_cast<SHORT>(position.y + shape->pCells[0].y), 0};
  for (int i = 0; i < shape->iNumCells; ++i) {
    if (i > 0) {
      const BYTE code = shape->pStepCodes[i];
      if (code >= g_GridDirectionCount) return false;
      // Read before the step moves on, because the crossing depends on the cell being left.
      const SMapGridCell* here = current->GetCell(layer, at.x, at.y);
      at.x = static_cast<SHORT>(at.x + g_GridDirections[code].x);
      at.y = static_cast<SHORT>(at.y + g_GridDirections[code].y);
      if (here != nullptr) {
        CellPos crossed = at;
        CMapGrid* next = current;
        // Works on copies, so when no crossing happens the plain step on the current grid stands.
        // After a crossing the following steps go on from the new grid.
        if (CrossToBridge(here, &next, &crossed, code)) {
          current = next;
          at = crossed;
        }
      }
    }
    if (!current->IsInside(at.x, at.y) || *outCount >= kFootprintBufferSize) return false;
    FillRecord(&out[(*outCount)++], current, at.x, at.y, layer);
  }
  return true;
}

bool ExpandFootprintForClass(const CellTestContext* context, CMapGrid* grid, const CellPos& position,
                             const CGridShape* shape, int layer, SFootprintRecord2* out, int* outCount) {
  const SMapGridCell* anchor = grid->GetCell(layer, position.x, position.y);
  // Only an anchor cell carrying the searcher's class bit takes the way across bridges; the rest
  // are expanded on this grid alone.
  if (anchor != nullptr && (anchor->ucClassBits & context->ucClassMask) != 0)
    return ExpandFootprintAcrossBridges(grid, position, shape, layer, out, outCount);
  return ExpandFootprint(grid, position, shape, layer, out, outCount);
}

namespace {

// The footprint part of a step (TestStep after the quick answer), inlined
// into both entries: a step costs no second call.
[[gnu::always_inline]] inline bool StepFootprint(CellTestContext* ctx, CMapGrid* grid, SMapGridCell* candidate,
                                                 LONG x, LONG y, MapPos* outPosition, LONG argument,
                                                 bool* outCrossed) {
  int count = 0;
  const CellPos at{static_cast<SHORT>(x), static_cast<SHORT>(y), 0};
  const CGridShape* shape = ctx->pFootprint;
  if (shape != nullptr && shape->iNumCells == 1 && shape->pCells != nullptr && shape->pCells[0].x == 0 &&
      shape->pCells[0].y == 0 && !IsGeneratedRound(shape)) {
    if (ctx->pCellCallback == nullptr) {
      // Without a cell callback nothing reads the record: the candidate
      // alone is tested, on this grid.
      ctx->pCell = ctx->pLastCell = candidate;
      // A marked cell was already passed under this mark. It is counted as a hit and refused
      // without asking the test again.
      if ((candidate->dwFlags & ctx->dwMark) != 0) {
        ++ctx->iHits;
        return false;
      }
      // Set in global cells before the test runs, since the test receives the context and may read
      // it.
      ctx->spStepOrigin = {static_cast<SHORT>(grid->m_sOriginX + at.x), static_cast<SHORT>(grid->m_sOriginY + at.y),
                           0};
      if (ctx->pCellTest != nullptr && !ctx->pCellTest(ctx, candidate, argument)) return false;
      // Only a cell that passed is marked, so a refused one is tested afresh if the search comes
      // back to it.
      candidate->dwFlags |= ctx->dwMark;
      return true;
    }
    // A footprint of the anchor cell alone, not cut to a disc: either
    // expansion gives the one record of the candidate (a walk across
    // bridges takes no step), which lies inside the grid.
    FillRecord(&g_FootprintBuffer[0], grid, at.x, at.y, ctx->iLayer);
    count = 1;
  } else if (!ExpandFootprintForClass(ctx, grid, at, shape, ctx->iLayer, g_FootprintBuffer, &count) || count == 0) {
    // An empty footprint refuses here, which lets the code below read the first record unchecked.
    return false;
  }
  const SFootprintRecord2& first = g_FootprintBuffer[0];
  ctx->pCell = ctx->pLastCell = first.cell;
  if ((first.cell->dwFlags & ctx->dwMark) != 0) {
    ++ctx->iHits;
    return false;
  }
  if (first.grid != grid) {
    // A first cell on another grid needs a context that may cross maps. The out values are written
    // before the tests run, so they can be set although the step ends in a refusal.
    if (ctx->bCrossMaps == 0) return false;
    if (outPosition != nullptr) {
      outPosition->eidMap = first.grid->m_eidMap;
      outPosition->sp = {first.x, first.y, first.level};
    }
    if (outCrossed != nullptr) *outCrossed = true;
  }
  ctx->spStepOrigin = {static_cast<SHORT>(first.grid->m_sOriginX + first.x),
                       static_cast<SHORT>(first.grid->m_sOriginY + first.y), 0};
  bool ok = true;
  for (int i = 0; i < count; ++i) {
    const SFootprintRecord2& r = g_FootprintBuffer[i];
    if (ctx->pCellCallback != nullptr) ok = ctx->pCellCallback(ctx->pUserData, &r) && ok;
    // The call stands left of ok, so it is still made after an earlier cell has refused; swapping
    // the two would skip the later cells' reports.
    if (ctx->pCellTest != nullptr) ok = ctx->pCellTest(ctx, r.cell, argument) && ok;
    // The first refusal ends the loop unless an occupant callback is set; then the remaining cells
    // are visited so that their occupants are reported too.
    if (!ok && ctx->pOccupantCallback == nullptr) return false;
  }
  if (!ok) return false;
  // The first record's cell stands for the whole footprint: it alone is checked for the mark and
  // marked.
  first.cell->dwFlags |= ctx->dwMark;
  return true;
}

}  // namespace

bool TestStep(CellTestContext* ctx, CMapGrid* grid, LONG x, LONG y, MapPos* outPosition, LONG argument,
              bool* outCrossed) {
  SMapGridCell* candidate = grid->GetCell(ctx->iLayer, x, y);
  if (candidate == nullptr) return false;
  // A negative value means there is no quick answer and the footprint must be tested. Otherwise 0
  // refuses and anything else passes, and neither outPosition nor outCrossed is written.
  const int quick = TestStepQuick(ctx, candidate);
  if (quick >= 0) return quick != 0;
  return StepFootprint(ctx, grid, candidate, x, y, outPosition, argument, outCrossed);
}

// For callers that have already asked TestStepQuick and got no answer. The candidate must be the
// non-null cell at (x, y) in the context's layer, as it is not looked up again.
bool TestStepAfterQuick(CellTestContext* ctx, CMapGrid* grid, SMapGridCell* candidate, LONG x, LONG y,
                        MapPos* outPosition, LONG argument, bool* outCrossed) {
  return StepFootprint(ctx, grid, candidate, x, y, outPosition, argument, outCrossed);
}

bool IsWorldBaseGrid(const CMapGrid* grid) {
  if (grid == nullptr) return false;
  // The world record of the grid's map entity names the map entity of its
  // base map: a bridge's grid belongs to the bridge entity, whose world is
  // the ground's.
  IWorldAccess* access = GetWorldAccess();
  SEntity* owner = access != nullptr ? grid->m_eidMap.Resolve() : nullptr;
  const SWorld* world = owner != nullptr ? access->GetWorld(owner) : nullptr;
  SEntity* base = world != nullptr ? world->eidBaseMap.Resolve() : nullptr;
  // A base entity can only have been found through access, so access is not null here.
  if (base != nullptr) return access->GetShelterMapGrid(base) == grid;
  // A grid of no world (made outside a game): its map's own grid.
  return grid->m_pMap == nullptr || grid->m_pMap->m_pMapGrid == grid;
}

bool CheckFootprint(CMapGrid* grid, int testNumber, const SEntity* searcher, const CellPos& position,
                    const CGridShape* shape, int layer, int mode, int player) {
  if (testNumber < 0 || testNumber >= kCellTestCountB) return false;
  // Mode 3 admits only the world's base grid and turns down a bridge's; the other modes go
  // straight to the cells.
  if (mode == 3 && !IsWorldBaseGrid(grid)) return false;
  int count = 0;
  if (!ExpandFootprintAcrossBridges(grid, position, shape, layer, g_FootprintBuffer, &count)) return false;
  const SMoveClass* c = searcher != nullptr && searcher->pType != nullptr ? GetMoveClass(searcher->pType->cTerrainIndex)
                                                                          : nullptr;
  // The B tests want an index, taken here as the distance from the start of the class array.
  // Without a searcher's class, layer 1 uses class 2 and any other layer class 0.
  const int classIndex = c != nullptr ? static_cast<int>(c - g_MoveClasses.pClasses) : (layer == 1 ? 2 : 0);
  for (int i = 0; i < count; ++i)
    if (!CellTestTableB[testNumber](g_FootprintBuffer[i].cell, searcher, classIndex, player)) return false;
  return true;
}

// The entity's own type wins over the type argument, which serves placements with no entity yet.
// Modes below 100 test the footprint, mode 101 asks which entities stand on the one cell, and
// other modes refuse.
bool CanPlaceAt(CMapGrid* grid, const SEntity* entity, const CellPos& position, const CGridShape* shape, int layer,
                int mode, int testNumber, int player, const SEntityType* type) {
  if (grid == nullptr || shape == nullptr) return false;
  MapPos pos;
  pos.eidMap = grid->m_eidMap;
  pos.sp = position;
  const SEntityType* t = entity != nullptr && entity->pType != nullptr ? entity->pType : type;
  if (!Q().TypePlacementRuleAllows(t, pos, player, shape->iNumber != 0)) return false;
  if (mode < 100) return CheckFootprint(grid, testNumber, entity, position, shape, layer, mode, player);
  if (mode != 101) return false;
  const SMapGridCell* cell = grid->GetCell(layer, position.x, position.y);
  if (cell == nullptr) return false;
  bool allowed = false;
  bool refused = false;
  for (const SGridEntityLink* l = static_cast<const SGridEntityLink*>(cell->pEntities); l != nullptr; l = l->pNext) {
    const SEntity* e = l->pEntity;
    if (e == nullptr || e == entity || e->pType == nullptr) continue;
    const DWORD id = e->pType->etiIndex.dwUniqueId;
    // One refusing entity outweighs an allowing one, so the walk continues to the end of the chain
    // instead of stopping at the first match.
    if (id == 10021 || id == 0xCB887FAu) refused = true;
    // With shape 0 it is enough that the entity's link is on the cell. A larger shape needs the
    // entity placed at exactly this cell of this map.
    if (id == 3 && (shape->iNumber == 0 || (e->mpPos.sp.x == position.x && e->mpPos.sp.y == position.y &&
                                            e->mpPos.eidMap.SameEntity(grid->m_eidMap))))
      allowed = true;
  }
  return !refused && allowed;
}

// Asks for no player (-1), so tower and site rules do not apply, and in mode 3, so only the
// world's base grid can pass.
bool CanPlaceTypeAt(CMapGrid* grid, const MapPos& pos, const SEntityType* type, int testNumber) {
  const int layer = type != nullptr && GetMoveClass(type->cTerrainIndex) != nullptr
                        ? GetMoveClass(type->cTerrainIndex)->ucLayer
                        : 0;
  return CanPlaceAt(grid, nullptr, pos.sp, GetEntityTypeShape(type), layer, 3, testNumber, -1, type);
}

namespace {

int TypeLayer(const SEntityType* type) {
  const SMoveClass* c = type != nullptr ? GetMoveClass(type->cTerrainIndex) : nullptr;
  return c != nullptr ? c->ucLayer : 0;
}

// Every cell of the shape at the position lies in the grid and in a map cell
// that the local player's view has seen.
bool ShapeIsExplored(CMapGrid* grid, const CellPos& position, const CGridShape* shape) {
  const CPlayerVisibilityLayer* view = grid->GetPlayerView(Q().GetLocalPlayer());
  if (view == nullptr || shape == nullptr || shape->pCells == nullptr) return false;
  for (int i = 0; i < shape->iNumCells; ++i) {
    const LONG x = position.x + shape->pCells[i].x;
    const LONG y = position.y + shape->pCells[i].y;
    if (!grid->IsInside(x, y)) return false;
    // The view holds one entry for each 2 by 2 block of cells: cells 6 and 7 both read entry 3.
    // The bounds test before it keeps a negative coordinate out of the unsigned cast.
    if (!view->IsExplored(static_cast<DWORD>(x) / 2, static_cast<DWORD>(y) / 2)) return false;
  }
  return true;
}

bool CanPlaceTypeInMode(CMapGrid* grid, const MapPos& pos, const SEntityType* type, int player, int testNumber,
                        bool checkExplored, bool useTypeShape, int mode) {
  if (grid == nullptr || type == nullptr) return false;
  const CGridShape* typeShape = GetEntityTypeShape(type);
  // Exploration is judged on the type's full shape even when the placement itself is tested with
  // the one-cell shape.
  if (checkExplored && !ShapeIsExplored(grid, pos.sp, typeShape)) return false;
  const CGridShape* shape = useTypeShape ? typeShape : FindGridShape(0);
  if (shape == nullptr) return false;
  // Sees the caller's whole position. CanPlaceAt asks the rule again with a position built from
  // the grid's map and the cell alone.
  if (!Q().TypePlacementRuleAllows(type, pos, player, shape->iNumber != 0)) return false;
  return CanPlaceAt(grid, nullptr, pos.sp, shape, TypeLayer(type), mode, testNumber, player, type);
}

}  // namespace

// Mode 3 keeps the type on the world's base grid.
bool CanPlaceType(CMapGrid* grid, const MapPos& pos, const SEntityType* type, int player, int testNumber,
                  bool checkExplored, bool useTypeShape) {
  return CanPlaceTypeInMode(grid, pos, type, player, testNumber, checkExplored, useTypeShape, 3);
}

// Mode 13 skips the base-grid condition of CheckFootprint, so a bridge's grid will do as well.
bool CanPlaceTypeAnyMap(CMapGrid* grid, const MapPos& pos, const SEntityType* type, int player, int testNumber,
                        bool checkExplored, bool useTypeShape) {
  return CanPlaceTypeInMode(grid, pos, type, player, testNumber, checkExplored, useTypeShape, 13);
}

// Uses the movement class's shape, not the type's building shape. Test 3 lets the entity's own
// occupancy and allied units pass, so an entity can be tested on the spot where it already stands.
bool CanEntityStandAt(CMapGrid* grid, const MapPos& pos, const SEntity* entity) {
  if (grid == nullptr || entity == nullptr || entity->pType == nullptr) return false;
  const SMoveClass* c = GetMoveClass(entity->pType->cTerrainIndex);
  if (c == nullptr) return false;
  const CGridShape* shape = FindGridShape(c->ucShape);
  if (shape == nullptr) return false;
  if (!Q().TypePlacementRuleAllows(entity->pType, pos, entity->Owner, true)) return false;
  return CanPlaceAt(grid, entity, pos.sp, shape, c->ucLayer, 13, 3, entity->Owner, entity->pType);
}

namespace {

// The type's placement offset in cells (x, y, height); zero without one.
Vec3 PlacementOffset(const SEntityType* type) {
  if (type == nullptr || !type->OnWorldShell) return Vec3{0.0f, 0.0f, 0.0f};
  const OnWorldShell& shell = *type->OnWorldShell;
  // The shell's Z offset is the second ground axis and becomes y here; the height comes from the
  // third value.
  return Vec3{shell.fpCenterOffsetX, shell.fpCenterOffsetZ, shell.fpCenterOffsetThird};
}

// Halves go up, also below zero: 1.5 gives 2 and -1.5 gives -1.
SHORT RoundToCell(float value) { return static_cast<SHORT>(std::floor(value + 0.5f)); }

}  // namespace

MapPos MovedByPlacementOffset(const MapPos& pos, const SEntityType* type) {
  const Vec3 offset = PlacementOffset(type);
  MapPos moved = pos;
  moved.fp.x += offset.x;
  moved.fp.y += offset.y;
  moved.sp.x = static_cast<SHORT>(pos.sp.x + RoundToCell(offset.x));
  moved.sp.y = static_cast<SHORT>(pos.sp.y + RoundToCell(offset.y));
  return moved;
}

// Half the size type, so 3 gives a radius of 1.5; a missing type gives 0.
float ClearanceRadius(const SEntityType* type) {
  return type != nullptr ? static_cast<float>(type->cSizeType) * 0.5f : 0.0f;
}

bool IsClearOfEntities(CMapGrid* grid, const MapPos& pos, const SEntityType* type, bool useOffset) {
  try {
    if (!CanPlaceTypeAt(grid, pos, type, 6)) return false;
    // The offset moves only the centre of the clear-area test. The type test above has already
    // been made at the position as given.
    const MapPos centre = useOffset ? MovedByPlacementOffset(pos, type) : pos;
    return Q().IsAreaClear(centre, ClearanceRadius(type), type);
  } catch (...) {
    g_bPlacementCheckFailed = true;
    return false;
  }
}

namespace {

// The height of a grid's surface at a position of the grid (grid cells),
// counted from the grid's height origin.
float SurfaceHeight(const CMapGrid* grid, float x, float y) {
  // The map's height is counted from the grid's origin, so the origin is added to make surfaces of
  // different grids comparable. A grid without a map is flat at its origin.
  const float base = static_cast<float>(grid->m_sOriginZ);
  if (grid->m_pMap == nullptr) return base;
  return base + grid->m_pMap->GetHeightAtVec(Vec3{x, y, 0.0f}, 0);
}

// The grid the position's grid stands on, up to the world's own grid.
CMapGrid* GroundGrid(CMapGrid* grid) {
  // ParentGrid only rules out a grid standing on itself; the limit of 8 ends the climb if grids
  // should stand on each other in a ring.
  for (int depth = 0; depth < 8; ++depth) {
    CMapGrid* parent = ParentGrid(grid);
    if (parent == nullptr) return grid;
    grid = parent;
  }
  return grid;
}

}  // namespace

// Puts the position on the ground or on a bridge at the same global cell, and rewrites map, cell
// and coordinates to match the chosen grid. A position without a grid comes back unchanged.
MapPos SnapToSurface(const MapPos& pos) {
  CMapGrid* own = pos.GetMapGrid();
  if (own == nullptr) return pos;
  CMapGrid* ground = GroundGrid(own);
  const float dx = static_cast<float>(own->m_sOriginX - ground->m_sOriginX);
  const float dy = static_cast<float>(own->m_sOriginY - ground->m_sOriginY);
  const LONG gx = own->m_sOriginX + pos.sp.x - ground->m_sOriginX;
  const LONG gy = own->m_sOriginY + pos.sp.y - ground->m_sOriginY;
  const float height = pos.fp.z + static_cast<float>(own->m_sOriginZ);
  // The ground is the surface of last resort; a bridge wins when its
  // surface is at or below the position and above every other one found.
  CMapGrid* best = ground;
  float bestHeight = SurfaceHeight(ground, pos.fp.x + dx, pos.fp.y + dy);
  const SMapGridCell* cell = ground->GetCell(0, gx, gy);
  if (cell != nullptr) {
    auto consider = [&](const SEntity* e) {
      if (!IsMapEntity(e)) return;
      CMapGrid* bridge = e->GetOnShelter()->pMapGrid;
      if (bridge == ground || !bridge->IsInside(gx + ground->m_sOriginX - bridge->m_sOriginX,
                                                gy + ground->m_sOriginY - bridge->m_sOriginY))
        return;
      const float bx = pos.fp.x + static_cast<float>(own->m_sOriginX - bridge->m_sOriginX);
      const float by = pos.fp.y + static_cast<float>(own->m_sOriginY - bridge->m_sOriginY);
      const float surface = SurfaceHeight(bridge, bx, by);
      // With height 5, ground 0 and bridges at 3 and 6, the bridge at 3 wins and the one at 6 is
      // above the position. If the ground lies at 7, the second half of the test still lets the
      // bridge at 3 replace it.
      if (surface <= height && (surface > bestHeight || bestHeight > height)) {
        best = bridge;
        bestHeight = surface;
      }
    };
    consider(cell->pOccupant);
    // A bridge met both as occupant and in the chain changes nothing the second time, because its
    // surface is no longer above the best height.
    for (const SGridEntityLink* l = static_cast<const SGridEntityLink*>(cell->pEntities); l != nullptr; l = l->pNext)
      consider(l->pEntity);
  }
  MapPos out = pos;
  out.eidMap = best->m_eidMap;
  out.sp.x = static_cast<SHORT>(own->m_sOriginX + pos.sp.x - best->m_sOriginX);
  out.sp.y = static_cast<SHORT>(own->m_sOriginY + pos.sp.y - best->m_sOriginY);
  out.fp.x = pos.fp.x + static_cast<float>(own->m_sOriginX - best->m_sOriginX);
  out.fp.y = pos.fp.y + static_cast<float>(own->m_sOriginY - best->m_sOriginY);
  // Stored relative to the chosen grid's origin, as height was read from pos above. The position
  // is set onto the surface even if it hovered over it.
  out.fp.z = bestHeight - static_cast<float>(best->m_sOriginZ);
  return out;
}

int FreePositionSearchSize(float radius) {
  const int size = static_cast<int>(std::floor(2.0f * radius + 0.5f + 0.5f));
  // Radius 0 gives 1, 1.5 gives 4 and 2 gives 5; a negative radius still leaves the position's own
  // cell.
  return size < 1 ? 1 : size;
}

bool FindFreePositionNear(CMapGrid* grid, MapPos* pos, const SEntityType* type, float radius) {
  try {
    if (grid == nullptr || pos == nullptr) return false;
    // The square of the size around the position (the lower half the larger
    // for an even size, as the square shapes lie), walked nearest first
    // along the one-cell shape's range vector. The vector reaches 30 cells,
    // so a square wider than 43 cells loses the corners beyond that.
    const int size = FreePositionSearchSize(radius);
    // Size 5 spans -2 to 2. Size 4 spans -1 to 2, with the extra cell on the higher side.
    const int low = -((size - 1) / 2);
    const int high = low + size - 1;
    const int reach = std::max(-low, high);
    // The factor is just above the square root of 2, so the corners of the square fall within
    // range: reach 2 gives 3, plus 1 makes 4.
    const int range = std::min(static_cast<int>(std::ceil(static_cast<float>(reach) * 1.4143f)) + 1, kMaxShapeRange);
    CGridShape* single = FindGridShape(0);
    if (single == nullptr || single->pRangeVector == nullptr) return false;
    const MapPos start = *pos;
    const LONG clip[4] = {0, 0, static_cast<LONG>(grid->m_dwColumns), static_cast<LONG>(grid->m_dwRows)};
    CShapeIterator cells;
    cells.Init(start.GetWorld(), start.sp.x, start.sp.y, start.sp.level, single, range, clip);
    CellPos cell;
    while (cells.Next(&cell)) {
      const int dx = cell.x - start.sp.x;
      const int dy = cell.y - start.sp.y;
      // The range vector reaches cells beyond the square's sides as well, and those are dropped
      // here.
      if (dx < low || dx > high || dy < low || dy > high) continue;
      MapPos candidate = start;
      candidate.sp.x = cell.x;
      candidate.sp.y = cell.y;
      // Whole cells are added, so the fraction is kept: a start of 10.3 with dx 2 gives 12.3.
      candidate.fp.x = start.fp.x + static_cast<float>(dx);
      candidate.fp.y = start.fp.y + static_cast<float>(dy);
      candidate = SnapToSurface(candidate);
      // A cell moved onto a bridge is checked on the bridge's grid.
      CMapGrid* surface = candidate.GetMapGrid();
      // Snapping may have changed the map, so *pos can come back on another grid than the one
      // passed in. It is written only on success and otherwise keeps the caller's value.
      if (IsClearOfEntities(surface != nullptr ? surface : grid, candidate, type, true)) {
        *pos = candidate;
        return true;
      }
    }
    return false;
  } catch (...) {
    g_bFreePositionSearchFailed = true;
    return false;
  }
}
