/*
 * Opens a gate between two places: one gate unit rides a worm to a chosen spot, then it and a
 * second one open the gate. Think first sees to the buildings and to three armies (enter, exit,
 * worm), then takes one step per call, read afresh from the armies rather than from a stored
 * phase. These steps need the go flag and a search centre, both set by callers; opening the gate
 * clears the flag. Questions and orders to the game pass through a replaceable table of functions.
 * The spot search walks around the centre and prefers free cells far from enemy blocks.
 */
#include "ai/tactics/AIDimensionGate.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ai/analysis/AIMilitaryBlock.h"
#include "ai/analysis/AIPlaceSearch.h"
#include "ai/analysis/AIPowerPart.h"
#include "ai/analysis/AIRaceTables.h"
#include "ai/analysis/AIWorldElement.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIMilitary.h"
#include "ai/bases/AIBaseList.h"
#include "ai/debug/AIDebugGfx.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIProduction.h"
#include "ai/production/AIWorkers.h"
#include "ai/strategy/AIArmyComposition.h"
#include "core/containers/XxxDArray.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/pathfinder/PlasmaPos.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/entities/Entity.h"
#include "world/math/WorldStream.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/RangeVector.h"
#include "world/shapes/ShapeIterator.h"
#include "world/entities/WorldAccess.h"

namespace {

AI_DEFINE_CREATOR(g_AIDimensionGateCreator, CAITactics_DimensionGate);

// ---- The game's answers.

const SEntityType* GameGateRaceType(const CAIPlayer* player, int entry) {
  return AIRaceType(player, kAIRaceDaravezaz, entry);
}
DWORD GameGateCount(const CAIPlayer* player, const SEntityType* type) {
  return player != nullptr && type != nullptr ? player->CountOwned(type) : 0;
}
DWORD GameGatePending(const CAIPlayer* player, const SEntityType* type) {
  return player != nullptr && type != nullptr ? player->CountOwnedGoals(type) : 0;
}
// Pending ones are among the owned, so they are taken off. The comparison keeps the unsigned
// difference from wrapping: 3 owned with 1 pending gives 2, 1 owned with 2 pending gives 0.
DWORD GameGateFinished(const CAIPlayer* player, const SEntityType* type) {
  const DWORD all = GameGateCount(player, type);
  const DWORD pending = GameGatePending(player, type);
  return all > pending ? all - pending : 0;
}
void GameGateProduce(CAIPlayer* player, const SEntityType* type) {
  if (CAIP_Production* production = AIGetProduction(player))
    production->PlanProduction(type, nullptr, 0, nullptr, nullptr);
}
void GameGateBuild(CAIPlayer* player, const SEntityType* type) {
  CAIP_Workers* workers = AIGetWorkers(player);
  if (workers == nullptr) return;
  SAIBuildingRequest request;
  request.pType = type;
  request.dwFlags = CAIP_Workers::kFlagIdleBuilder | CAIP_Workers::kFlagRequirements;
  workers->PlanBuilding(request);
}
bool GameGateHasCommands(const SEntity* entity) {
  return entity != nullptr && g_pACommand != nullptr && g_pACommand->GetQueueLength(entity) != 0;
}
// The order slot: the commands the unit was ordered.
bool GameGateHasSlotOrder(const SEntity* entity) {
  return entity != nullptr && g_pACommand != nullptr && g_pACommand->CountOrderCommands(entity) != 0;
}
SEntity* GameGateOrderTarget(const SAIEntity* record) {
  const CAIE_Mover* mover = AIMoverOf(record);
  return mover != nullptr ? mover->GetOrderTarget() : nullptr;
}
bool GameGateTrigger(const SEntity* entity) {
  return entity != nullptr && g_pCAOnTrigger != nullptr &&
         g_pCAOnTrigger->FindEntityTrigger(entity, CAITactics_DimensionGate::kGateTriggerId) != nullptr;
}
void GameGateQueueOrder(CAIPlayer* player, SEntity* unit, const Complexid& target, DWORD first, DWORD second,
                        BYTE flag) {
  if (player != nullptr) player->QueueUnitOrder(unit, target, first, second, flag);
}
DWORD GameGateWeaponId(const SEntity* entity, BYTE number) {
  const CWeapon* weapon = entity != nullptr ? CAAttack::GetWeapon(entity, number) : nullptr;
  return weapon != nullptr && weapon->m_pShell != nullptr ? weapon->m_pShell->dwUniqueId : 0;
}
void GameGateActivate(CAIPlayer* player, const CEntityRefArray& entities, DWORD weaponId) {
  CommandContainer* container = g_pGameServer != nullptr ? g_pGameServer->GetCommandContainer() : nullptr;
  if (container == nullptr || player == nullptr) return;
  container->IssueActivateWeapon(entities, player->GetSlot(), 0, 0, weaponId);
}
// The cache is the CAIGateAreaCache of the running search, passed as void* through the table.
// Radius and test word here must match those inside the cache, or a spot could get different
// answers with and without it.
bool GameGateAreaFree(const CAIPlayer* player, const MapPos& pos, void* cache) {
  if (player == nullptr) return false;
  if (cache != nullptr) return static_cast<CAIGateAreaCache*>(cache)->IsAreaFree(*player, pos);
  return AIIsAreaFree(AIPlaceContextOf(*player), pos, 2.0f, 11);
}
void* GameGateWalkOpen(const MapPos& centre) {
  CPlasmaPos* walk = CPlasmaPos::Init(__FILE__, __LINE__);
  if (walk == nullptr) return nullptr;
  try {
    walk->Start(3, centre, nullptr, nullptr, 0, 0, 15, 2.0f * CAITactics_DimensionGate::kSearchRange, 1, nullptr);
  } catch (...) {
    CPlasmaPos::Release(walk);
    throw;
  }
  return walk;
}
bool GameGateWalkNext(void* walk, MapPos* out) { return static_cast<CPlasmaPos*>(walk)->Next(out); }
void GameGateWalkRelease(void* walk) { CPlasmaPos::Release(static_cast<CPlasmaPos*>(walk)); }

// pfnScore stays null so that ScoreGateSpot works the score out itself. The entries must keep the
// order in which the struct declares its fields, as designated initialisers require.
const SAIGateFacts kGameGateFacts = {
    .pfnRaceType = &GameGateRaceType,
    .pfnCount = &GameGateCount,
    .pfnFinished = &GameGateFinished,
    .pfnPending = &GameGatePending,
    .pfnPlanProduction = &GameGateProduce,
    .pfnPlanBuilding = &GameGateBuild,
    .pfnHasCommands = &GameGateHasCommands,
    .pfnHasSlotOrder = &GameGateHasSlotOrder,
    .pfnOrderTarget = &GameGateOrderTarget,
    .pfnHasGateTrigger = &GameGateTrigger,
    .pfnQueueOrder = &GameGateQueueOrder,
    .pfnWeaponId = &GameGateWeaponId,
    .pfnActivateWeapon = &GameGateActivate,
    .pfnAreaFree = &GameGateAreaFree,
    .pfnWalkOpen = &GameGateWalkOpen,
    .pfnWalkNext = &GameGateWalkNext,
    .pfnWalkRelease = &GameGateWalkRelease,
    .pfnScore = nullptr,
};
const SAIGateFacts* g_pGateFacts = &kGameGateFacts;

float ManaOf(const SEntity* entity) { return entity != nullptr ? entity->fMana : 0.0f; }

SEntity* LeaderEntity(const CAIP_Army* army) {
  const CAIE_Army* leader = army != nullptr ? army->GetLeader() : nullptr;
  return leader != nullptr ? leader->GetEntity() : nullptr;
}
SEntity* FirstEntity(const CAIP_Army* army) {
  const CAIE_Army* first = army != nullptr ? army->FirstMember() : nullptr;
  return first != nullptr ? first->GetEntity() : nullptr;
}
// Types are compared by unique id, not by address. A missing unit or type matches nothing, so a
// failed race lookup never passes for a match.
bool SameTypeAs(const SEntity* entity, const SEntityType* type) {
  return entity != nullptr && type != nullptr && entity->pType != nullptr &&
         entity->pType->etiIndex.dwUniqueId == type->etiIndex.dwUniqueId;
}
SXxxEntityRef RefOf(const SEntity* entity) { return SXxxEntityRef{1, entity->Id.wId, entity->Id.uqId}; }

// The walk of a spot search given back however the search ends.
struct SGateWalkScope {
  const SAIGateFacts& facts;
  void* pWalk;
  SGateWalkScope(const SAIGateFacts& f, void* walk) : facts(f), pWalk(walk) {}
  ~SGateWalkScope() {
    if (pWalk != nullptr && facts.pfnWalkRelease != nullptr) facts.pfnWalkRelease(pWalk);
  }
  SGateWalkScope(const SGateWalkScope&) = delete;
  SGateWalkScope& operator=(const SGateWalkScope&) = delete;
};

}  // namespace

const SAIGateFacts& AIGetGateFacts() { return *g_pGateFacts; }
// Null puts the game's table back, so the pointer always leads to a table. Only the address is
// kept: a table set here must live until it is replaced.
void AISetGateFacts(const SAIGateFacts* facts) { g_pGateFacts = facts != nullptr ? facts : &kGameGateFacts; }

// Writing copies the world stream's bytes as they come, while reading takes exactly 26, so the two
// sides agree only while SerializeMapPos writes that many. The position is read into a local
// first, so a refused record leaves pos as it was.
void AISerializeMapPos26(CXxxMemStream& stream, MapPos& pos) {
  constexpr std::size_t kBytes = 26;
  if (stream.IsSaving()) {
    CWorldStream out(1);
    SerializeMapPos(out, pos);
    stream.Write(out.GetBuffer().data(), static_cast<DWORD>(out.GetBuffer().size()));
    return;
  }
  BYTE bytes[kBytes];
  stream.Read(bytes, kBytes);
  // The kind byte leads the map's id.
  const auto kind = static_cast<signed char>(bytes[0]);
  // The byte is tested as signed, so 9 is refused and so is 200, which reads as -56.
  if (kind < 0 || kind > 8) throw CXxxException(XXX_E_BADFORMAT);
  CWorldStream in(0, bytes, kBytes);
  MapPos read;
  SerializeMapPos(in, read);
  pos = read;
}

CAIGateAreaCache::CAIGateAreaCache(const MapPos& centre) : m_Centre(centre) {}

// Neighbouring spots share cells, so the verdict on each cell is kept in a window around the
// search centre: 0 is untested, 1 passed, 2 blocked. This holds as long as a cell's answer does
// not depend on which spot asks and the world stands still, which is why the verdicts serve one
// search, one player and one map level.
bool CAIGateAreaCache::IsAreaFree(const CAIPlayer& player, const MapPos& pos) {
  // Another player has another place context, so the old verdicts are dropped; the empty vector
  // also makes the set-up below run again.
  if (m_pPlayer != &player) {
    m_pPlayer = &player;
    m_Context = AIPlaceContextOf(player);
    m_Verdicts.clear();
  }
  const bool sameMap = pos.eidMap.SameEntity(m_Centre.eidMap) && pos.sp.level == m_Centre.sp.level;
  if (!sameMap) return AIIsAreaFree(m_Context, pos, 2.0f, 11);
  if (m_Verdicts.empty()) {
    m_Verdicts.assign(static_cast<std::size_t>(kSide) * kSide, 0);
    // The cells of the area, as the shape iterator walks them at range 4
    // (int of twice the radius), clipped to the grid as it clips them.
    const CGridShape* shape = GetGridShape(0);
    const RangeVector* rv = shape != nullptr ? shape->pRangeVector : nullptr;
    m_pCells = rv != nullptr ? rv->pRangeCells : nullptr;
    m_lCount = rv != nullptr ? rv->aiCount[std::min(4, static_cast<int>(rv->iRange))] : 0;
    SMapGridInfo info;
    IWorldAccess* access = GetWorldAccess();
    CMapGrid* grid = m_Centre.GetMapGrid();
    m_lWidth = access != nullptr && grid != nullptr && access->GetMapGridInfo(grid, &info) ? info.width : 0;
    m_lHeight = m_lWidth != 0 ? info.height : 0;
    m_Offsets.resize(static_cast<std::size_t>(m_lCount));
    m_lExtent = 0;
    for (LONG i = 0; i < m_lCount; ++i) {
      const LONG dx = m_pCells[i].dx;
      const LONG dy = m_pCells[i].dy;
      // The step from the spot's own window entry to that of the cell: dx -1 and dy 2 give 2 *
      // kSide - 1. The extent becomes the largest step along either axis, so the square of that
      // half-width encloses every cell.
      m_Offsets[static_cast<std::size_t>(i)] = dy * kSide + dx;
      m_lExtent = std::max({m_lExtent, dx < 0 ? -dx : dx, dy < 0 ? -dy : dy});
    }
  }
  const LONG x = pos.sp.x;
  const LONG y = pos.sp.y;
  const LONG wx = x - m_Centre.sp.x + kReach;
  const LONG wy = y - m_Centre.sp.y + kReach;
  const LONG e = m_lExtent;
  // Testing the enclosing square once replaces the bounds tests of the single cells. With an
  // extent of 3, a spot at x 1 reaches x -2 and takes the slower walk below.
  if (x - e >= 0 && x + e < m_lWidth && y - e >= 0 && y + e < m_lHeight && wx - e >= 0 && wx + e < kSide &&
      wy - e >= 0 && wy + e < kSide) {
    // Every cell of the area lies in the grid and in the window: the same
    // walk in the same order, without the bounds of each cell.
    BYTE* const base = m_Verdicts.data() + static_cast<std::ptrdiff_t>(wy) * kSide + wx;
    const LONG* const offsets = m_Offsets.data();
    const RangeCell* const cells = m_pCells;
    const LONG count = m_lCount;
    for (LONG i = 0; i < count; ++i) {
      BYTE& verdict = base[offsets[i]];
      if (verdict == 1) continue;
      // One blocked cell settles the spot. Untested cells after it stay 0 and are tested when
      // another spot needs them.
      if (verdict == 2) return false;
      const CellPos cell{static_cast<SHORT>(x + cells[i].dx), static_cast<SHORT>(y + cells[i].dy), pos.sp.level};
      const bool passes = AIPlaceTest(m_Context, pos, cell, 11);
      verdict = passes ? 1 : 2;
      if (!passes) return false;
    }
    return true;
  }
  // Near an edge each cell is checked by itself. A cell off the grid is skipped and does not block
  // the spot; one on the grid but outside the window is tested each time, as there is no entry to
  // keep its verdict.
  for (LONG i = 0; i < m_lCount; ++i) {
    CellPos cell;
    cell.x = static_cast<SHORT>(pos.sp.x + m_pCells[i].dx);
    cell.y = static_cast<SHORT>(pos.sp.y + m_pCells[i].dy);
    cell.level = pos.sp.level;
    if (cell.x < 0 || cell.x >= m_lWidth || cell.y < 0 || cell.y >= m_lHeight) continue;
    const LONG dx = cell.x - m_Centre.sp.x + kReach;
    const LONG dy = cell.y - m_Centre.sp.y + kReach;
    BYTE* verdict = dx >= 0 && dy >= 0 && dx < kSide && dy < kSide
                        ? &m_Verdicts[static_cast<std::size_t>(dy) * kSide + static_cast<std::size_t>(dx)]
                        : nullptr;
    if (verdict != nullptr && *verdict != 0) {
      if (*verdict == 2) return false;
      continue;
    }
    const bool passes = AIPlaceTest(m_Context, pos, cell, 11);
    if (verdict != nullptr) *verdict = passes ? 1 : 2;
    if (!passes) return false;
  }
  return true;
}

// ---- Construction.

CAITactics_DimensionGate::CAITactics_DimensionGate(CAIPlayer* player) {
  InitThink(player, kThinkInterval);
  // The tactic owns the three compositions and deletes them in its destructor. Their unit types
  // and armies are set later, in CreateForces.
  m_pWormComposition = AINew<CAIArmyComposition>(player, player, 0.0f, 0.0f, nullptr, 0, kCompositionChoice);
  m_pEnterComposition = AINew<CAIArmyComposition>(player, player, 0.0f, 0.0f, nullptr, 0, kCompositionChoice);
  m_pExitComposition = AINew<CAIArmyComposition>(player, player, 0.0f, 0.0f, nullptr, 0, kCompositionChoice);
  Activate();
  m_bGo = 0;
  m_SearchTimer.Init(player, kSearchInterval);
}

CAITactics_DimensionGate::CAITactics_DimensionGate(SAILoad, CXxxMemStream& stream) : CAITactics(kAILoad, stream) {
  CAIPlayer* player = AIRequireStreamPlayer(stream);
  try {
    m_pWormComposition = AINew<CAIArmyComposition>(player, kAILoad, stream);
    m_pEnterComposition = AINew<CAIArmyComposition>(player, kAILoad, stream);
    m_pExitComposition = AINew<CAIArmyComposition>(player, kAILoad, stream);
    m_SearchTimer.Init(player, kSearchInterval);
    SaveLoad(stream);
  } catch (...) {
    // When a constructor throws, the object's own destructor does not run, so the compositions
    // already made are deleted here.
    for (CAIArmyComposition** c : {&m_pExitComposition, &m_pEnterComposition, &m_pWormComposition})
      if (*c != nullptr) {
        (*c)->Delete();
        *c = nullptr;
      }
    throw;
  }
}

CAITactics_DimensionGate::~CAITactics_DimensionGate() {
  for (CAIArmyComposition** c : {&m_pExitComposition, &m_pEnterComposition, &m_pWormComposition})
    if (*c != nullptr) {
      (*c)->Delete();
      *c = nullptr;
    }
}

// The lookup by name happens on the first call and its answer is kept for good, a null one too, so
// the class has to be registered before anyone asks.
CAIClassRegistration* CAITactics_DimensionGate::GetAIClassRegistration() const {
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration(AIClassName());
  return s_pRegistration;
}

CVirtualClassType* CAITactics_DimensionGate::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType(AIClassName());
  return s_pClassType;
}

_VirtualStruct* CAITactics_DimensionGate::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_DimensionGate>(stream);
}

// ---- Accessors.

CAIP_Army* CAITactics_DimensionGate::GetWormArmy() const { return CAIHandle<CAIP_Army>(m_hWorm).Get(); }
CAIP_Army* CAITactics_DimensionGate::GetEnterArmy() const { return CAIHandle<CAIP_Army>(m_hEnter).Get(); }
CAIP_Army* CAITactics_DimensionGate::GetExitArmy() const { return CAIHandle<CAIP_Army>(m_hExit).Get(); }

bool CAITactics_DimensionGate::IsManned(const CAIP_Army* army) { return army != nullptr && army->GetMemberCount() != 0; }

const SEntityType* CAITactics_DimensionGate::RaceType(int entry) const {
  const SAIGateFacts& facts = AIGetGateFacts();
  return facts.pfnRaceType != nullptr ? facts.pfnRaceType(m_pAIPlayer, entry) : nullptr;
}

// ---- The player's questions.

bool CAITactics_DimensionGate::IsPrepared() const {
  const SEntity* enter = LeaderEntity(GetEnterArmy());
  const SEntity* exit = LeaderEntity(GetExitArmy());
  if (enter == nullptr || exit == nullptr) return false;
  const float a = ManaOf(enter);
  const float b = ManaOf(exit);
  return (a > kLowMana && b > kHighMana) || (a > kHighMana && b > kLowMana);
}

// Unlike IsPrepared, which accepts either unit as the stronger one, this asks for the exit unit to
// be above kHighMana, so the roles must already be right.
bool CAITactics_DimensionGate::IsReadyToBoard() const {
  const SEntity* enter = LeaderEntity(GetEnterArmy());
  const SEntity* exit = LeaderEntity(GetExitArmy());
  return enter != nullptr && exit != nullptr && ManaOf(enter) > kLowMana && ManaOf(exit) > kHighMana;
}

void CAITactics_DimensionGate::SetGateArea(const MapPos& pos) {
  // A new centre makes the found spot worthless, so it is cleared and Think searches again.
  // Zeroing the timer makes it due at once instead of after the rest of kSearchInterval.
  m_SearchCentre = pos;
  m_GateTarget = MapPos();
  if (m_SearchTimer.IsEnabled()) {
    m_SearchTimer.m_dwLast = 0;
    m_SearchTimer.m_dwDelay = 0;
  }
}

void CAITactics_DimensionGate::SetGo(bool go) {
  const BYTE flag = go ? 1 : 0;
  // A repeated call with the same value leaves the timer alone; otherwise a caller setting it on
  // each think would make the search due each time.
  if (flag == m_bGo) return;
  if (m_SearchTimer.IsEnabled()) {
    m_SearchTimer.m_dwLast = 0;
    m_SearchTimer.m_dwDelay = 0;
  }
  m_bGo = flag;
}

void CAITactics_DimensionGate::SetArmyTargets(const MapPos& pos) {
  m_RallyPos = pos;
  if (!pos.IsValid()) return;
  for (CAIP_Army* army : {GetEnterArmy(), GetExitArmy(), GetWormArmy()})
    if (army != nullptr) army->SetTarget(pos);
}

void CAITactics_DimensionGate::SetEnterTarget(const MapPos& pos) {
  CAIP_Army* enter = GetEnterArmy();
  if (pos.IsValid() && enter != nullptr) enter->SetTarget(pos);
}

bool CAITactics_DimensionGate::IsGateOpen() const {
  const SEntity* exit = FirstEntity(GetExitArmy());
  const SEntity* enter = FirstEntity(GetEnterArmy());
  if (exit == nullptr || enter == nullptr) return false;
  const SAIGateFacts& facts = AIGetGateFacts();
  if (facts.pfnHasGateTrigger == nullptr) return false;
  // One of the two units carrying the trigger is enough, which keeps Think from firing the gate
  // weapon again while a gate stands.
  return facts.pfnHasGateTrigger(exit) || facts.pfnHasGateTrigger(enter);
}

// ---- The think.

void CAITactics_DimensionGate::Think() {
  // Asked on each think, so when the gate building is lost the tactic goes back to building and
  // the steps below rest.
  if (!PrepareBuildings()) return;
  if (m_bForcesMade == 0) CreateForces();
  // Runs before the test of the go flag, so the armies are filled in advance and lost units
  // replaced while no gate is wanted.
  UpdateCompositions();
  CAIP_Army* worm = GetWormArmy();
  CAIP_Army* enter = GetEnterArmy();
  CAIP_Army* exit = GetExitArmy();
  if (m_bGo == 0 || !IsManned(worm) || !IsManned(enter) || !IsManned(exit)) return;
  if (m_GateTarget.IsValid()) {
    // The steps are tested from the last back to the first. At the target a worm is unloaded, and
    // a gate unit opens the gate once both units are above kLowMana. A worm heading the exit army
    // means that the ride is on. Otherwise the exit unit still has to board, which waits for
    // IsReadyToBoard, with the roles swapped meanwhile if needed.
    if (IsExitAtTarget()) {
      if (!SameTypeAs(FirstEntity(exit), RaceType(kGateUnitEntry))) {
        UnloadWorm();
      } else if (!IsGateOpen() && ManaOf(LeaderEntity(enter)) > kLowMana && ManaOf(LeaderEntity(exit)) > kLowMana) {
        OpenGate();
      }
    } else if (SameTypeAs(FirstEntity(exit), RaceType(kWormEntry))) {
      if (!IsWormBusy()) SendWorm(m_GateTarget);
    } else if (!IsExitBoundForWorm()) {
      if (IsReadyToBoard())
        BoardWorm();
      else
        AssignRoles();
    }
    return;
  }
  // Reached only while there is no spot yet; a valid spot stays until SetGateArea clears it.
  if (m_SearchCentre.IsValid()) SearchGateTarget();
}

bool CAITactics_DimensionGate::PrepareBuildings() {
  const SAIGateFacts& facts = AIGetGateFacts();
  const auto count = [&](int entry) {
    return facts.pfnCount != nullptr ? facts.pfnCount(m_pAIPlayer, RaceType(entry)) : 0u;
  };
  const auto finished = [&](int entry) {
    return facts.pfnFinished != nullptr ? facts.pfnFinished(m_pAIPlayer, RaceType(entry)) : 0u;
  };
  // Once the gate building is finished the earlier ones are no longer asked for. From then on one
  // support entry is kept in the making: whenever none is pending the next is planned, with no
  // limit on their number.
  if (finished(kGateBuildingEntry) != 0) {
    const SEntityType* support = RaceType(kGateSupportEntry);
    const DWORD pending = facts.pfnPending != nullptr ? facts.pfnPending(m_pAIPlayer, support) : 0;
    if (pending == 0 && facts.pfnPlanProduction != nullptr) facts.pfnPlanProduction(m_pAIPlayer, support);
    return true;
  }
  int build = 0;
  // A building is planned only when the one before it is finished and none of it is owned yet.
  // With the first finished and the second owned but still pending, no branch holds, build stays 0
  // and the think just waits. If the first is lost later, it comes first again.
  if (count(kFirstBuildingEntry) == 0)
    build = kFirstBuildingEntry;
  else if (finished(kFirstBuildingEntry) != 0 && count(kSecondBuildingEntry) == 0)
    build = kSecondBuildingEntry;
  else if (finished(kSecondBuildingEntry) != 0 && count(kThirdBuildingEntry) == 0)
    build = kThirdBuildingEntry;
  else if (finished(kThirdBuildingEntry) != 0 && count(kGateBuildingEntry) == 0)
    build = kGateBuildingEntry;
  if (build != 0 && facts.pfnPlanBuilding != nullptr) facts.pfnPlanBuilding(m_pAIPlayer, RaceType(build));
  return false;
}

void CAITactics_DimensionGate::CreateForces() {
  // Set before the work, and saved with the tactic, so the armies are requested a single time,
  // also across a load.
  m_bForcesMade = 1;
  CAIP_Military* military = AIGetMilitary(m_pAIPlayer);
  if (military == nullptr) return;
  struct SForce {
    const char* name;
    CXxxObjectHandle* handle;
    CAIArmyComposition* composition;
    int entry;
  };
  const SForce forces[] = {{"Enter", &m_hEnter, m_pEnterComposition, kGateUnitEntry},
                           {"Exit", &m_hExit, m_pExitComposition, kGateUnitEntry},
                           {"Worm", &m_hWorm, m_pWormComposition, kWormEntry}};
  for (const SForce& force : forces) {
    CAIP_Army* army = military->CreateTacticArmy(force.name);
    if (army == nullptr) continue;
    *force.handle = army->GetHandle();
    // Set directly: the army's order object before is not deleted.
    army->m_hOrder = GetHandle();
    if (force.composition != nullptr) {
      if (const SEntityType* type = RaceType(force.entry)) force.composition->AddUnitType(type, 1, 0.0f);
      force.composition->SetArmy(army);
    }
  }
  const CAIP_BaseList* bases = AIGetBaseList(m_pAIPlayer);
  const CAIP* base = bases != nullptr ? bases->GetMainBase() : nullptr;
  if (base == nullptr) return;
  for (CAIP_Army* army : {GetWormArmy(), GetEnterArmy(), GetExitArmy()})
    if (army != nullptr) CAIP_Army::FollowObject(army->m_Target, base, kAIRefEntityAlt);
}

void CAITactics_DimensionGate::UpdateCompositions() {
  const std::pair<CAIP_Army*, CAIArmyComposition*> pairs[] = {
      {GetEnterArmy(), m_pEnterComposition}, {GetExitArmy(), m_pExitComposition}, {GetWormArmy(), m_pWormComposition}};
  for (const auto& [army, composition] : pairs) {
    if (composition == nullptr) continue;
    // A composition is registered only while its army is missing or empty, and is registered again
    // by itself after a loss.
    if (IsManned(army))
      composition->Unregister();
    else
      composition->Register();
  }
}

bool CAITactics_DimensionGate::IsExitAtTarget() const {
  const CAIP_Army* exit = GetExitArmy();
  if (exit == nullptr || exit->xmGetDistFromPos(m_GateTarget) >= kAtTargetDistance) return false;
  const SAIGateFacts& facts = AIGetGateFacts();
  const SEntity* leader = LeaderEntity(exit);
  // Being near is not enough: the leader must have no commands left, so a worm still driving up
  // has not arrived.
  return leader != nullptr && (facts.pfnHasCommands == nullptr || !facts.pfnHasCommands(leader));
}

bool CAITactics_DimensionGate::IsExitBoundForWorm() const {
  const CAIE_Army* first = GetExitArmy() != nullptr ? GetExitArmy()->FirstMember() : nullptr;
  const SEntity* worm = FirstEntity(GetWormArmy());
  const SAIGateFacts& facts = AIGetGateFacts();
  if (first == nullptr || worm == nullptr || facts.pfnOrderTarget == nullptr) return false;
  // Tells that the boarding order is already under way, so Think does not give it again on each
  // call.
  return facts.pfnOrderTarget(first->GetRecord()) == worm;
}

void CAITactics_DimensionGate::AssignRoles() {
  CAIP_Army* enterArmy = GetEnterArmy();
  CAIP_Army* exitArmy = GetExitArmy();
  CAIE_Army* enter = enterArmy != nullptr ? enterArmy->FirstMember() : nullptr;
  CAIE_Army* exit = exitArmy != nullptr ? exitArmy->FirstMember() : nullptr;
  if (enter == nullptr || exit == nullptr) return;
  // The unit with more mana belongs in the exit army, because IsReadyToBoard asks more of it.
  // Enter 120 and exit 80 are swapped; at equal mana nothing happens, so the two do not change
  // places back and forth.
  if (ManaOf(enter->GetEntity()) <= ManaOf(exit->GetEntity())) return;
  // Both members were fetched before the first join; after it the exit army holds both units and
  // FirstMember could name either.
  enter->JoinArmy(exitArmy);
  exit->JoinArmy(enterArmy);
}

void CAITactics_DimensionGate::BoardWorm() {
  SEntity* unit = FirstEntity(GetExitArmy());
  SEntity* worm = FirstEntity(GetWormArmy());
  const SAIGateFacts& facts = AIGetGateFacts();
  if (unit == nullptr || worm == nullptr || facts.pfnQueueOrder == nullptr) return;
  Complexid target;
  target.AssignEntity(worm);
  facts.pfnQueueOrder(m_pAIPlayer, unit, target, 3, 0, 0);
}

bool CAITactics_DimensionGate::IsWormBusy() const {
  // A fresh order counts as running for kWormOrderInterval, whatever the queues say, so the next
  // thinks do not repeat it. Afterwards a member with ordered commands left still means busy; a
  // worm that stopped short of the spot is sent again.
  if (GetTime() < m_dwLastOrderTime + kWormOrderInterval) return true;
  const CAIP_Army* exit = GetExitArmy();
  const SAIGateFacts& facts = AIGetGateFacts();
  if (exit == nullptr || facts.pfnHasSlotOrder == nullptr) return false;
  for (const _VElement* node = exit->GetElements().head; node != nullptr; node = node->next) {
    const CAIE_Army* member = CAIP_Army::MemberOf(node);
    if (member != nullptr && facts.pfnHasSlotOrder(member->GetEntity())) return true;
  }
  return false;
}

void CAITactics_DimensionGate::SendWorm(const MapPos& target) {
  if (!target.IsValid()) return;
  CAIP_Army* exit = GetExitArmy();
  if (exit == nullptr) return;
  exit->m_bRole = 1;
  const SEntityType* wormType = RaceType(kWormEntry);
  const SAIGateFacts& facts = AIGetGateFacts();
  for (const _VElement* node = exit->GetElements().head; node != nullptr; node = node->next) {
    const CAIE_Army* member = CAIP_Army::MemberOf(node);
    SEntity* unit = member != nullptr ? member->GetEntity() : nullptr;
    if (!SameTypeAs(unit, wormType)) continue;
    MapPos at = target;
    at.FloatFromCell();
    Complexid where;
    where.AssignMapPos(at);
    if (facts.pfnQueueOrder != nullptr) facts.pfnQueueOrder(m_pAIPlayer, unit, where, 1, 0, 0);
    m_dwLastOrderTime = GetTime();
  }
}

void CAITactics_DimensionGate::UnloadWorm() {
  SEntity* leader = LeaderEntity(GetExitArmy());
  const SAIGateFacts& facts = AIGetGateFacts();
  if (!SameTypeAs(leader, RaceType(kWormEntry)) || facts.pfnQueueOrder == nullptr) return;
  Complexid self;
  self.AssignEntity(leader);
  // The worm is its own target here. While it has commands queued IsExitAtTarget answers false, so
  // the unloading is not ordered again.
  facts.pfnQueueOrder(m_pAIPlayer, leader, self, 2, 0, 1);
}

void CAITactics_DimensionGate::OpenGate() {
  CAIP_Army* exitArmy = GetExitArmy();
  if (exitArmy != nullptr) exitArmy->m_bRole = 3;
  CEntityRefArray list;
  const SEntity* first = nullptr;
  // Both units go into the list, the exit unit first. The first living one supplies the weapon id
  // for both, as the two armies are made for the same unit type.
  for (const SEntity* entity : {static_cast<const SEntity*>(FirstEntity(exitArmy)),
                                static_cast<const SEntity*>(FirstEntity(GetEnterArmy()))}) {
    if (entity == nullptr) continue;
    list.AddUnique(RefOf(entity));
    if (first == nullptr && entity->DeadTime == 0) first = entity;
  }
  // Without a gate unit left the gate stays wanted: the next think tries
  // again.
  if (first == nullptr) return;
  const SAIGateFacts& facts = AIGetGateFacts();
  const DWORD weapon = facts.pfnWeaponId != nullptr ? facts.pfnWeaponId(first, kGateWeapon) : 0;
  if (facts.pfnActivateWeapon != nullptr) facts.pfnActivateWeapon(m_pAIPlayer, list, weapon);
  m_bGo = 0;
}

void CAITactics_DimensionGate::SearchGateTarget() {
  if (!m_SearchTimer.Check()) return;
  // A search without result stores an invalid position, so Think tries again when the timer is
  // next due.
  m_GateTarget = FindGateSpot(m_SearchCentre);
}

float CAITactics_DimensionGate::ScoreGateSpot(const MapPos& pos) const {
  const SAIGateFacts& facts = AIGetGateFacts();
  if (facts.pfnScore != nullptr) return facts.pfnScore(m_pAIPlayer, pos);
  // The score is the distance to the edge of the nearest block that has strength, so larger is
  // better: a block centre 30 away with a half range of 8 gives 22. Without such a block
  // kNoBlockScore stays, which is also the upper limit. Inside a block's range the score is
  // negative.
  float score = kNoBlockScore;
  const CAIP_Power* power = AIGetPowerPart(m_pAIPlayer);
  CAIE_World::CPowersInRange::SEntry* entry = power != nullptr ? power->NodesAt(pos) : nullptr;
  if (entry == nullptr) return score;
  for (_VElement* link = entry->Nodes.head; link != nullptr; link = link->next) {
    auto* node = static_cast<CAIE_World::CPowersInRange::CNode*>(link);
    auto* block = dynamic_cast<CAIP_MilitaryEB*>(node->m_pBlock);
    if (block == nullptr) break;
    if (block->GetStrengthCount(1, false) < 1) continue;
    const float d = block->xmGetCenterDistFromPos(pos) - block->GetLargestHalfRange();
    if (d < score) score = d;
  }
  return score;
}

MapPos CAITactics_DimensionGate::FindGateSpot(const MapPos& centre) const {
  if (!centre.IsValid()) return MapPos();
  const SAIGateFacts& facts = AIGetGateFacts();
  if (facts.pfnWalkOpen == nullptr || facts.pfnWalkNext == nullptr) return MapPos();
  MapPos best;
  float bestScore = 0.0f;
  {
    // The cache lives for this one search, so no verdict is carried over to a later one, when the
    // world has changed.
    CAIGateAreaCache cache(centre);
    SGateWalkScope walk(facts, facts.pfnWalkOpen(centre));
    if (walk.pWalk == nullptr) return MapPos();
    MapPos at;
    while (facts.pfnWalkNext(walk.pWalk, &at)) {
      if ((at.sp.x & 1) != 0 || (at.sp.y & 1) != 0) continue;
      const float score = ScoreGateSpot(at);
      // The score is tested first because the area test looks at many cells. With scores 12, 9 and
      // 15 on free spots, 9 is dropped without an area test and 15 replaces 12.
      if (score > bestScore && facts.pfnAreaFree != nullptr && facts.pfnAreaFree(m_pAIPlayer, at, &cache)) {
        best = at;
        bestScore = score;
      }
      if (bestScore >= kEnoughClearance) break;
    }
  }
  // A score has to exceed 0 to be taken, so a spot inside a counted block's range is never the
  // answer; when nothing else is found the position is invalid.
  return bestScore > 0.0f ? best : MapPos();
}

// ---- Save, debug.

void CAITactics_DimensionGate::SerializeState(CXxxMemStream& stream) {
  if (stream.IsSaving()) {
    CAITactics::SerializeState(stream);
    // The load constructor reads the compositions in this order, ahead of the fields, so it must
    // not change on one side alone.
    for (CAIArmyComposition* composition : {m_pWormComposition, m_pEnterComposition, m_pExitComposition})
      if (composition != nullptr) composition->SerializeState(stream);
  }
  SaveLoad(stream);
}

void CAITactics_DimensionGate::SaveLoad(CXxxMemStream& stream) {
  SerializeReference(stream, m_hWorm);
  SerializeReference(stream, m_hEnter);
  SerializeReference(stream, m_hExit);
  AISerializeMapPos26(stream, m_SearchCentre);
  AISerializeMapPos26(stream, m_GateTarget);
  AISerializeMapPos26(stream, m_RallyPos);
  m_SearchTimer.Serialize(stream);
  SerializeValue(stream, m_dwLastOrderTime);
  SerializeValue(stream, m_bForcesMade);
  SerializeValue(stream, m_bGo);
}

int CAITactics_DimensionGate::GetDebugText(char* buffer, int size) const {
  if (buffer == nullptr || size <= 0) return 0;
  // In the text the pair after tgt is the search centre and the pair after Attack is the spot
  // found.
  int n = std::snprintf(buffer, static_cast<std::size_t>(size), "%s  (tgt,%d %d) Attack %d %d\n", AIClassName(),
                        m_SearchCentre.sp.x, m_SearchCentre.sp.y, m_GateTarget.sp.x, m_GateTarget.sp.y);
  if (n < 0) n = 0;
  // snprintf answers the length the whole text would need: 80 characters for a size of 64 means it
  // was cut, and 63 are in the buffer.
  if (n >= size) return size - 1;
  const CAIP_Army* exit = GetExitArmy();
  if (IsManned(exit)) {
    std::string line;
    exit->GetDebugText(line, true);
    const int room = size - 1 - n;
    const int take = static_cast<int>(line.size()) < room ? static_cast<int>(line.size()) : room;
    std::memcpy(buffer + n, line.data(), static_cast<std::size_t>(take));
    n += take;
    buffer[n] = '\0';
  }
  return n;
}

void CAITactics_DimensionGate::DebugDraw(CAIDebugGfx* view) {
  if (view != nullptr && m_GateTarget.IsValid()) view->DrawCircle(m_GateTarget, 1.5f, kDebugColour, false);
}
