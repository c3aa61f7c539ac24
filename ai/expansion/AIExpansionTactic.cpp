/*
 * Drives a computer player's expansion as a state machine: Think decides whether to expand, picks
 * a site, creates the base with a resource request, sends a worker army there and finally orders
 * the building, then starts over. The steps share the site and the building type, which
 * ChooseExpansionSite must have set before the later ones run. A site found only by the search
 * beyond the own land goes to a separate island tactic instead. Facts about the game come through
 * the AIGetExpansionWorld table, whose entries may be null. Base, request and army are kept as
 * handles and looked up again at each use, because they can vanish between two thinks.
 */
#include "ai/expansion/AIExpansionTactic.h"

#include <cstdio>
#include <vector>

#include "ai/analysis/AITypeInfo.h"
#include "ai/army/AIArmy.h"
#include "ai/analysis/AIRaceTables.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIMilitary.h"
#include "ai/bases/AIBase.h"
#include "ai/debug/AIDebugView.h"
#include "ai/bases/AIBaseList.h"
#include "ai/economy/AIPlan.h"
#include "ai/production/ResourceRequest.h"
#include "ai/expansion/AIExpansionFacts.h"
#include "ai/expansion/AIIslandExpansion.h"
#include "ai/expansion/AISiteSearch.h"
#include "ai/objects/AIClassRegistration.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"

namespace {

AI_DEFINE_CREATOR(g_AISkirmishExpandCreator, CAITactics_SkirmishExpand1);

// Compared with the summed base power: anything below it is reason enough to expand.
constexpr float kExpLowResource = 1500.0f;
// Gold and wood must both lie above their limits to count as a flood; plenty of one alone does
// not.
constexpr float kExpGoldFlood = 700.0f;
constexpr float kExpWoodFlood = 200.0f;
// Counted after the doubling for the Daravezaz, so four idle harvesters of that race reach it.
constexpr DWORD kExpIdleThreshold = 8;
// The own army may be somewhat weaker than the enemy's and still pass as large.
constexpr float kExpLargeArmyRatio = 0.7f;
// The army the worker walks with and its name.
constexpr char kExpWorkerArmy[] = "ExpWorkerArmy";

}  // namespace

// 120 s plus 1.2 times the type's construction time (its value in seconds
// x 1000), the product truncated.
DWORD AIExpansionConstructionLimit(const SEntityType* type) {
  // A type that is null or has no build shell adds nothing, which leaves the base limit alone. A
  // build time of 50 s gives 50000 ms and so 60000 ms on top of the base.
  const double ms =
      type != nullptr && type->OnBuildShell != nullptr ? static_cast<double>(type->OnBuildShell->fBuildTime) * 1000.0 : 0.0;
  const double extra = ms > 0.0 ? 1.2 * ms : 0.0;
  return CAITactics_SkirmishExpand1::kPlanConstructionBase + static_cast<DWORD>(extra);
}

// The thresholds are drawn once here and saved with the tactic, so each player keeps its own
// temper for the whole game, also across a load. The first draw is skipped when the strategy
// forbids expanding, which shifts the random numbers that the later draws get.
CAITactics_SkirmishExpand1::CAITactics_SkirmishExpand1(CAIPlayer* player) {
  InitThink(player, kInterval);
  Activate();
  const SAIExpansionWorld& world = AIGetExpansionWorld();
  const SAIExpansionStrategy strategy =
      world.pfnStrategy != nullptr ? world.pfnStrategy(*player) : SAIExpansionStrategy();
  // A negative value switches the early expansion off, since DecideExpansion tests for a value
  // above 0. It also lowers the acceptor limit of the large army rule. Having no strategy counts
  // as allowed.
  m_fEarlyStrength = -1.0f;
  if (!strategy.bHas || strategy.bExpansionAllowed) m_fEarlyStrength = player->RandomFloat(400.0f, 800.0f);
  // Drawn in seconds and turned into milliseconds to match the player's clock: 10 to 14 minutes.
  m_fMaxTimeToExpansion = player->RandomFloat(600.0f, 840.0f) * 1000.0f;
  m_fLargeArmyStrength = player->RandomFloat(1500.0f, 2800.0f);
  m_fSuperiorBase = player->RandomFloat(400.0f, 800.0f);
  m_dwState = kDeciding;
}

// The base class has already read its own part from the stream when the body runs, so
// SerializeState must read only the members of this class.
CAITactics_SkirmishExpand1::CAITactics_SkirmishExpand1(SAILoad, CXxxMemStream& stream) : CAITactics(kAILoad, stream) {
  SerializeState(stream);
}

CAIClassRegistration* CAITactics_SkirmishExpand1::GetAIClassRegistration() const {
  // Looked up by class name on the first call and kept for all instances. GetClassType does the
  // same with its own record.
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration(AIClassName());
  return s_pRegistration;
}

CVirtualClassType* CAITactics_SkirmishExpand1::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType(AIClassName());
  return s_pClassType;
}

// One routine serves saving and loading, so the order and the types of these calls are the save
// format. Moving, adding or dropping one makes existing saves unreadable.
void CAITactics_SkirmishExpand1::SerializeState(CXxxMemStream& stream) {
  const bool loading = !stream.IsSaving();
  // Only saving writes the base class part here; on loading its constructor has consumed it, and a
  // second read would put every later field out of step.
  if (!loading) CAITactics::SerializeState(stream);
  SerializeText(stream, m_strReason);
  // A reason longer than the limit is refused as damaged data.
  if (loading && m_strReason.size() > kReasonLimit) throw CXxxException(XXX_E_BADFORMAT);
  SerializeValue(stream, m_dwTypeIndex);
  SerializeValue(stream, m_dwTypeUniqueId);
  SerializeValue(stream, m_ucTypeRace);
  SerializeValue(stream, m_lPlacementMode);
  SerializeValue(stream, m_dwState);
  SerializeValue(stream, m_bDropExpansion);
  SerializeValue(stream, m_bLowResource);
  SerializeValue(stream, m_dwIdleHarvesters);
  SerializeValue(stream, m_dwIdleSince);
  SerializeValue(stream, m_dwDisabled);
  SerializeValue(stream, m_fEarlyStrength);
  SerializeValue(stream, m_fLargeArmyStrength);
  SerializeValue(stream, m_fSuperiorBase);
  SerializeValue(stream, m_fMaxTimeToExpansion);
  SerializeValue(stream, m_bPaused);
  SerializeValue(stream, m_fEnemyValue);
  SerializeValue(stream, m_fOwnValue);
  SerializeValue(stream, m_fOwnStrength);
  SerializeValue(stream, m_fPowerRatio);
  SerializeValue(stream, m_alUnread[0]);
  SerializeValue(stream, m_alUnread[1]);
  if (loading) {
    // A state outside 1-5, a placement mode other than 0 (none chosen yet),
    // 2 and 3 or a byte above 1 is no saved tactic.
    if (m_dwState < kDeciding || m_dwState > kDropExpansion) throw CXxxException(XXX_E_BADFORMAT);
    if (m_lPlacementMode != 0 && m_lPlacementMode != 2 && m_lPlacementMode != 3) throw CXxxException(XXX_E_BADFORMAT);
    if (m_bDropExpansion > 1 || m_bLowResource > 1 || m_bPaused > 1) throw CXxxException(XXX_E_BADFORMAT);
  }
  // Handles go through the reference form and not as plain values, because the objects they name
  // are saved elsewhere and have to be found again after a load.
  SerializeReference(stream, m_hBase);
  SerializeReference(stream, m_hRequest);
  AISerializeMapPos(stream, m_mpSite);
  SerializeReference(stream, m_hWorkerArmy);
  SerializeValue(stream, m_dwSpare);
  SerializeValue(stream, m_dwWorkersAssigned);
  SerializeValue(stream, m_fArmyDistance);
  SerializeValue(stream, m_fSitePower);
}

_VirtualStruct* CAITactics_SkirmishExpand1::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_SkirmishExpand1>(stream);
}

// Only lengthens the delay and never shortens it. After Wait(180) a Wait(1) changes nothing, and
// Think depends on that when a construction has been aborted.
void CAITactics_SkirmishExpand1::Wait(DWORD seconds) {
  if (!IsActive()) return;
  const DWORD delay = seconds * 1000u;
  if (delay > m_Timer.m_dwDelay) m_Timer.m_dwDelay = delay;
}

CAIP_Base* CAITactics_SkirmishExpand1::GetBase() const { return CAIHandle<CAIP_Base>(m_hBase).Get(); }
CResourceRequest* CAITactics_SkirmishExpand1::GetRequest() const { return CAIHandle<CResourceRequest>(m_hRequest).Get(); }
// Null when no army was made or when it no longer exists. RunExpansionConstruction tells the two
// apart by m_dwWorkersAssigned.
CAIP_Army* CAITactics_SkirmishExpand1::GetWorkerArmy() const { return CAIHandle<CAIP_Army>(m_hWorkerArmy).Get(); }

// The type is remembered by index and unique id instead of by pointer, so that it can be saved.
// Index 0 means no type.
void CAITactics_SkirmishExpand1::SetBuildingType(const SEntityType* type) {
  m_dwTypeIndex = type != nullptr ? static_cast<DWORD>(type->etiIndex.index) : 0;
  m_dwTypeUniqueId = type != nullptr ? type->etiIndex.dwUniqueId : 0;
  m_ucTypeRace = m_pAIPlayer != nullptr ? m_pAIPlayer->GetRace() : 0;
}

const SEntityType* CAITactics_SkirmishExpand1::ResolveBuildingType() const {
  if (m_dwTypeIndex == 0 || m_pAIPlayer == nullptr) return nullptr;
  const SEntityType* type = GetPlayerEntityType(static_cast<int>(m_dwTypeIndex), m_pAIPlayer->GetSlot());
  // The index alone could name another type once the type table differs, so the unique id must
  // match as well; otherwise there is no type.
  return type != nullptr && type->etiIndex.dwUniqueId == m_dwTypeUniqueId ? type : nullptr;
}

// Handles one state per call. A step that succeeds moves on without a wait, and one that fails
// keeps its state and is tried again after a delay. A paused tactic, or one without a player, does
// nothing and keeps its place.
void CAITactics_SkirmishExpand1::Think() {
  if (m_bPaused != 0 || m_pAIPlayer == nullptr) return;
  switch (m_dwState) {
    case kDeciding:
      if (DecideExpansion())
        m_dwState = kChoosing;
      else
        Wait(10);
      break;
    case kChoosing:
      if (ChooseExpansionSite())
        m_dwState = m_bDropExpansion != 0 ? kDropExpansion : kPreparing;
      else
        Wait(20);
      break;
    case kPreparing:
      if (CreateExpansionBase())
        m_dwState = kConstructing;
      else
        Wait(10);
      break;
    case kConstructing:
      // False covers both still under way and aborted. In the second case AbortExpansion has
      // already set the state back and asked for 180 s, so this branch must leave the state alone.
      if (RunExpansionConstruction()) {
        m_dwState = kDeciding;
        Wait(180);
      } else {
        Wait(1);
      }
      break;
    case kDropExpansion: {
      // The new tactic gets the site and the type and carries on by itself. This one does not
      // follow its outcome; it returns to deciding after 240 s.
      auto* island = AINew<CAITactics_IslandExp2>(m_pAIPlayer, m_pAIPlayer);
      island->StartIslandExpansion(m_mpSite, ResolveBuildingType());
      m_bDropExpansion = 0;
      m_dwState = kDeciding;
      Wait(240);
      break;
    }
    default:
      break;
  }
}

// The tests run in a fixed order and the first that applies settles the answer. Those that forbid
// come first, apart from the missing acceptor, and the grounds for expanding follow. The reason
// text starts with + for yes and - for no, and GetDebugText shows it.
bool CAITactics_SkirmishExpand1::DecideExpansion() {
  CAIPlayer& player = *m_pAIPlayer;
  const SAIExpansionWorld& world = AIGetExpansionWorld();
  const DWORD now = player.GetClock();
  m_alUnread[0] = m_alUnread[1] = -1;
  if (m_dwDisabled != 0) {
    SetReason("-Disabled");
    return false;
  }
  const SAIExpansionStrategy strategy = world.pfnStrategy != nullptr ? world.pfnStrategy(player) : SAIExpansionStrategy();
  if (strategy.bHas && static_cast<LONG>(now) < strategy.lEarliestExpansion) {
    SetReason("-MinTimeToExp");
    return false;
  }
  const DWORD acceptors = world.pfnAcceptorCount != nullptr ? world.pfnAcceptorCount(player) : 0;
  // Without any drop-off, standing or planned, the player must expand, so this comes before the
  // penalty and the other blocks. Only the disabling and the strategy's earliest time can still
  // hold it back.
  if (acceptors == 0) {
    SetReason("+NoAcceptor");
    return true;
  }
  const DWORD penaltyUntil = world.pfnBuildPenaltyUntil != nullptr ? world.pfnBuildPenaltyUntil(player) : 0;
  if (now < penaltyUntil) {
    SetReason("-BuildPenalty");
    return false;
  }
  if (world.pfnHasUnexploitedSpot != nullptr && world.pfnHasUnexploitedSpot(player)) {
    SetReason("-UnexploitedHarvestSpot");
    return false;
  }
  // Keeps a second expansion from starting while a main building is already planned.
  if (world.pfnIsPreparing != nullptr && (world.pfnIsPreparing(player, AIExpansionMainBuilding(player, false)) ||
                                          world.pfnIsPreparing(player, AIExpansionMainBuilding(player, true)))) {
    SetReason("-InPrepareState");
    return false;
  }
  // Set before the outcome is known, so yes or no, the next 10 s of decisions stop at the penalty
  // test above unless the player has no acceptor left.
  if (world.pfnPushBuildPenalty != nullptr) world.pfnPushBuildPenalty(player, now + 10000u);
  const float r = world.pfnBasePower != nullptr ? world.pfnBasePower(player) : 0.0f;
  m_bLowResource = r < kExpLowResource ? 1 : 0;
  if (m_bLowResource != 0) {
    SetReason("+LowResource");
    return true;
  }
  const SAIBattleFigures battle = world.pfnCompareArmies != nullptr ? world.pfnCompareArmies(player) : SAIBattleFigures();
  m_fOwnStrength = battle.fOwnStrength;
  m_fPowerRatio = battle.fRatio;
  // Exactly one acceptor here, since 0 has returned above. The first expansion comes at the latest
  // when the drawn time has passed, or sooner if the army is strong enough.
  if (acceptors < 2) {
    if (static_cast<float>(now) > m_fMaxTimeToExpansion) {
      SetReason("+MaxTimeToExp");
      return true;
    }
    if (m_fEarlyStrength > 0.0f && battle.fOwnStrength > m_fEarlyStrength) {
      SetReason("+EarlyExp");
      return true;
    }
  }
  // With early expansion on, a large army may expand from one or two acceptors; with it off, only
  // from one.
  const DWORD largeLimit = m_fEarlyStrength > 0.0f ? 3 : 2;
  if (m_fLargeArmyStrength > 0.0f && battle.fOwnStrength > m_fLargeArmyStrength && battle.fRatio > kExpLargeArmyRatio &&
      acceptors < largeLimit) {
    SetReason("+LargeArmy");
    return true;
  }
  // Each acceptor raises the bar by 100. Two of them with a drawn base of 500 give 700, and the
  // enemy figure must exceed that.
  m_fOwnValue = static_cast<float>(acceptors) * 100.0f + m_fSuperiorBase;
  // A positive second enemy figure makes the value negative. As the own value is above 0, the
  // superior army test below then fails.
  m_fEnemyValue = battle.fEnemy2 > 0.0f ? -battle.fEnemy2 : battle.fEnemy1;
  if (m_fOwnValue < m_fEnemyValue) {
    SetReason("+SuperiorArmy");
    return true;
  }
  const float gold = world.pfnStock != nullptr ? world.pfnStock(player, 0) : 0.0f;
  const float wood = world.pfnStock != nullptr ? world.pfnStock(player, 1) : 0.0f;
  if (gold > kExpGoldFlood && wood > kExpWoodFlood) {
    SetReason("+ResourceFlood");
    return true;
  }
  DWORD idle = world.pfnIdleHarvesters != nullptr ? world.pfnIdleHarvesters(player) : 0;
  // Stored before the doubling, so the debug text shows the true count.
  m_dwIdleHarvesters = idle;
  if (player.GetRace() == kAIRaceDaravezaz) idle *= 2;
  if (idle < kExpIdleThreshold) {
    m_dwIdleSince = 0;
  } else {
    // 0 means that no idle spell is running. The first think at or above the threshold starts it,
    // and dropping below clears it, so only an unbroken spell longer than kIdleLimitMs counts.
    if (m_dwIdleSince == 0) m_dwIdleSince = now;
    if (now - m_dwIdleSince > kIdleLimitMs) {
      SetReason("+ToManyIdleHarvester(10sec)");
      return true;
    }
  }
  SetReason("-Default");
  return false;
}

// Fixes the placement mode, the building type, the site and the drop flag that the later states
// read. False leaves the state as it is, and Think tries again after 20 s.
bool CAITactics_SkirmishExpand1::ChooseExpansionSite() {
  // Timed for the developers' record (read by no decision).
  CAITimingScope timing(kAITimedExpansionSite);
  CAIPlayer& player = *m_pAIPlayer;
  const SAIExpansionWorld& world = AIGetExpansionWorld();
  m_lPlacementMode = 3;
  // Mode 3 is the rule. A player in mode 1 gets mode 2 for about half of the draws; in other modes
  // no random number is used up.
  if (player.GetMode() == 1 && player.RandomFloat(0.0f, 100.0f) <= 50.0f) m_lPlacementMode = 2;
  const DWORD headquarters = world.pfnHeadquarters != nullptr ? world.pfnHeadquarters(player) : 0;
  SetBuildingType(AIExpansionMainBuilding(player, headquarters != 0));
  const SEntityType* type = ResolveBuildingType();
  m_mpSite = MapPos();
  const CellPos centre = world.pfnElementCentre != nullptr ? world.pfnElementCentre(player) : CellPos{};
  // Cell 0,0 is the answer for no living elements. The search is given up then, even if the player
  // still has a base.
  if (centre.x == 0 && centre.y == 0) return false;
  MapPos reference;
  const bool hasBase = world.pfnLargestBase != nullptr && world.pfnLargestBase(player, &reference);
  // Cleared before each search, so that a flag from an earlier site cannot send this one to the
  // island tactic.
  m_bDropExpansion = 0;
  CAISiteSearch search(player);
  // The searches' time goes to the AI's scratch measure as one call (a
  // measure only: nothing decides by it).
  CAIMeasureScope measure(eAIMeasureTemp);
  // With no base left the search runs around the average cell of the living elements instead.
  if (!hasBase) {
    MapPos around = reference;
    around.sp = centre;
    m_mpSite = search.SearchSiteAround(around, kSiteFactor1, kSiteFactor2, 1, type, 0, nullptr, m_lPlacementMode);
  } else {
    m_mpSite = search.SearchSiteFromBase(reference, type, 1, m_lPlacementMode, kSiteFactor1, kSiteFactor2, nullptr, false);
    // The wider search runs only after the first has found nothing and if the player can reach
    // other lands. Only a site found by it sets the drop flag, so a site from the first search is
    // preferred.
    if (!m_mpSite.IsValid() && world.pfnCanReachOtherLands != nullptr && world.pfnCanReachOtherLands(player)) {
      m_mpSite =
          search.SearchSiteFromBase(reference, type, 0, m_lPlacementMode, kSiteFactor1, kSiteFactor2, nullptr, false);
      if (m_mpSite.IsValid()) m_bDropExpansion = 1;
    }
  }
  return m_mpSite.IsOnGrid();
}

bool CAITactics_SkirmishExpand1::CreateExpansionBase() {
  CAIPlayer& player = *m_pAIPlayer;
  const SEntityType* type = ResolveBuildingType();
  if (CAIP_BaseList* bases = AIGetBaseList(&player)) {
    char name[300];
    // The name carries the next number: a player with two bases gets 3.Base.
    std::snprintf(name, sizeof(name), " %s %u.Base", player.GetPlayerName(), bases->GetBaseCount() + 1);
    CAIP_Base* base = bases->CreateBase(name, m_mpSite, 0);
    m_hBase = base != nullptr ? base->GetHandle() : CXxxObjectHandle();
  }
  // Must be 0 before construction starts, because a count above 0 without an army is read as a
  // lost army.
  m_dwWorkersAssigned = 0;
  float cost[4] = {};
  // A type without a cost record leaves the four amounts at 0, and the request is made all the
  // same.
  if (const SResourceValues* price = CAIP_TypeInfo::GetTypeCostRecord(type))
    for (int kind = 0; kind < 4; ++kind) cost[kind] = price->af[kind];
  auto* request = AINew<CResourceRequest>(&player, &player, cost, 0.0f);
  m_hRequest = request->GetHandle();
  return true;
}

// Takes back what CreateExpansionBase set up, each part only if it still exists, and starts over
// with a pause of 180 s. The handles are cleared so that nothing later finds the old base or
// request.
void CAITactics_SkirmishExpand1::AbortExpansion() {
  if (CAIP_Base* base = GetBase())
    if (CAIP_BaseList* bases = AIGetBaseList(m_pAIPlayer)) bases->RemoveBase(base);
  m_hBase = CXxxObjectHandle();
  if (CResourceRequest* request = GetRequest()) request->Delete();
  m_hRequest = CXxxObjectHandle();
  m_dwState = kDeciding;
  Wait(180);
}

// All the tests that can fail come before the army is created, so a false leaves nothing behind
// and the next think can simply try again.
bool CAITactics_SkirmishExpand1::CreateExpWorkerArmy() {
  CAIPlayer& player = *m_pAIPlayer;
  const SAIExpansionWorld& world = AIGetExpansionWorld();
  const DWORD count = 1;
  std::vector<SAIEntity*> workers;
  if (world.pfnPickBuilders != nullptr) world.pfnPickBuilders(player, ResolveBuildingType(), m_mpSite, count, workers);
  // The picker may return fewer builders than asked for, or null entries; either way no army is
  // made.
  if (workers.size() < count) return false;
  for (SAIEntity* worker : workers)
    if (worker == nullptr) return false;
  CAIP_Military* military = AIGetMilitary(&player);
  if (military == nullptr) return false;
  CAIP_Army* army = military->CreateArmy(kExpWorkerArmy);
  if (army == nullptr) return false;
  // The army's destination is the site; its other option values belong to
  // the army's own settings.
  army->SetTarget(m_mpSite);
  m_hWorkerArmy = army->GetHandle();
  for (SAIEntity* worker : workers)
    if (CAIE_Army* element = AIArmyElementOf(worker, true)) {
      element->JoinArmy(army);
      // Counts only workers that really joined. If none did, the army stays empty and the caller
      // aborts on its member count.
      ++m_dwWorkersAssigned;
    }
  return true;
}

// Called on every think until the building is ordered. Its waits come in order: the army exists,
// it has arrived, the cost can be met, and the site is not held by a stronger enemy.
bool CAITactics_SkirmishExpand1::RunExpansionConstruction() {
  CAIPlayer& player = *m_pAIPlayer;
  const SAIExpansionWorld& world = AIGetExpansionWorld();
  if (GetWorkerArmy() == nullptr) {
    // Workers were assigned but their army is gone, so the party was lost and the expansion is
    // dropped. With a count of 0 this is the first call, and the army is still to be made.
    if (m_dwWorkersAssigned != 0) {
      AbortExpansion();
      return false;
    }
    if (!CreateExpWorkerArmy()) return false;
  }
  m_fSitePower = world.pfnPowerRatioAt != nullptr ? world.pfnPowerRatioAt(player, m_mpSite, kSitePowerRadius)
                                                  : kAINoEnemyRatio;
  // Looked up again because the army may have been created just above.
  CAIP_Army* army = GetWorkerArmy();
  if (army == nullptr || army->GetMemberCount() == 0) {
    AbortExpansion();
    return false;
  }
  m_fArmyDistance = army->xmGetDistFromPos(m_mpSite);
  if (m_fArmyDistance > kArrivedDistance) return false;
  CResourceRequest* request = GetRequest();
  // The worker stays at the site until the request can be served. Without a request there is
  // nothing to wait for.
  if (request != nullptr && !request->CanBeServed()) return false;
  // Judged only now, with the worker in place and the cost covered, so an enemy who leaves in the
  // meantime does no harm. Own 300 against 400 gives 0.75 and ends the attempt.
  if (m_fSitePower < 1.0f) {
    AbortExpansion();
    return false;
  }
  // Request and army have served their purpose and are given up before the plan is made. Clearing
  // the army's handle lets the next expansion create its own. The base is kept, since the plan is
  // made for it.
  if (request != nullptr) request->Delete();
  m_hRequest = CXxxObjectHandle();
  if (CAIP_Military* military = AIGetMilitary(&player)) military->DeleteArmy(army);
  m_hWorkerArmy = CXxxObjectHandle();
  const SEntityType* type = ResolveBuildingType();
  player.NewBuildPlan(1, 0, m_mpSite, type, nullptr, kPlanLimitBefore, AIExpansionConstructionLimit(type), 2, 2, 3,
                      GetBase());
  return true;
}

// Returns the number of characters written, without the closing zero. A null buffer or a size of 0
// or less writes nothing and returns 0.
int CAITactics_SkirmishExpand1::GetDebugText(char* buffer, int size) const {
  if (buffer == nullptr || size <= 0) return 0;
  const DWORD now = m_Timer.GetNow();
  const DWORD due = m_Timer.m_dwLast + m_Timer.m_dwInterval + m_Timer.m_dwDelay;
  // The times are unsigned, so a think already due must be caught here or the difference would
  // wrap to a huge number.
  const int secondsToNext = due > now ? static_cast<int>((due - now) / 1000) : 0;
  const int idleSeconds = m_dwIdleSince != 0 ? static_cast<int>((now - m_dwIdleSince) / 1000) : 0;
  std::string text;
  char line[512];
  std::snprintf(line, sizeof(line),
                "(%d dis,%d)(SR,%.0f POW,%.2f) E,%.0f L,%.0f S,%.0f/%.0f T,%.1fm AllRes(%.0f) Place, %d Idle %d (%d)",
                secondsToNext, static_cast<int>(m_dwDisabled), m_fOwnStrength, m_fPowerRatio, m_fEarlyStrength,
                m_fLargeArmyStrength, m_fOwnValue, m_fEnemyValue, m_fMaxTimeToExpansion * (1.0f / 60000.0f), 0.0,
                static_cast<int>(m_lPlacementMode), static_cast<int>(m_dwIdleHarvesters), idleSeconds);
  text = line;
  if (m_dwState == kConstructing) {
    const CAIP_Army* army = GetWorkerArmy();
    const CAIE_Army* first = army != nullptr ? army->FirstMember() : nullptr;
    const SEntity* entity = first != nullptr ? first->GetEntity() : nullptr;
    std::snprintf(line, sizeof(line), "\n  Construct(Num %d Uid,%d pos %d %d Dist %.0f Pow %.2f) %d %d",
                  army != nullptr ? static_cast<int>(army->GetMemberCount()) : 0,
                  entity != nullptr ? static_cast<int>(entity->Id.uqId) : 0, entity != nullptr ? entity->mpPos.sp.x : 0,
                  entity != nullptr ? entity->mpPos.sp.y : 0, m_fArmyDistance, m_fSitePower, m_mpSite.sp.x,
                  m_mpSite.sp.y);
    text += line;
  }
  if (m_strReason.size() > 1) text += "\n" + m_strReason;
  // Leaves room for the closing zero: a size of 10 takes at most 9 characters of a longer text.
  const int length = static_cast<int>(text.size()) < size - 1 ? static_cast<int>(text.size()) : size - 1;
  text.copy(buffer, static_cast<std::size_t>(length));
  buffer[length] = '\0';
  return length;
}
