/*
 * Keeps the computer player's gatherers at work and asks for new ones. A think first shifts
 * workers if gold or wood has run dry, then gives idle workers a job, and finally plans new
 * workers at the bases. ChooseJob is the centre: it picks a resource kind and site for a base,
 * first from the strategy's worker plan and then by general rules, and serves both idle workers
 * and production. Sites, limits and worker counts come through a replaceable table of functions
 * shared by every player. The plan belongs to the strategy and is reached through the resource
 * manager, so it can be absent.
 */
#include "ai/production/AITacticsResource.h"

#include <algorithm>
#include <cstdio>

#include "ai/AIComponent.h"
#include "ai/analysis/AIRaceTables.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AITacticsArmyDestination.h"
#include "ai/objects/AICachedCast.h"
#include "ai/strategy/AIArmyComposition.h"
#include "ai/bases/AIBaseList.h"
#include "ai/campaign/AICampaignUpkeep.h"
#include "ai/economy/AIHarvesterList.h"
#include "ai/economy/AIResourceElements.h"
#include "ai/economy/AIProducer.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIProduceCheck.h"
#include "ai/production/AIProduction.h"
#include "ai/production/AIWorkerPlan.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"

namespace {
AI_DEFINE_CREATOR(g_AIResourceTacticCreator, CAITactics_Resource1);
AI_DEFINE_CREATOR(g_AIPlainResourceTacticCreator, CAITactics_Resource);


// The race table entry of the race's main building: the worker plan's
// condition 1 waits for one.
constexpr int kAIFirstBuildingEntry = 29;
// A base that sends workers to gold needs this much left at its gold site.
constexpr float kAILeastGoldLeft = 1000.0f;

// ---- The game's answers.

// The nearest source of the kind with some left, among the resource
// manager's sources, within the depot radius of the base.
SEntity* GameHarvestSite(CAIPlayer* player, CAIP_Base* base, LONG kind) {
  const CAIP_ResMgr* manager = AIGetResMgr(player);
  const CAIP* sources = manager != nullptr ? manager->GetResPlanner3() : nullptr;
  if (sources == nullptr || base == nullptr) return nullptr;
  SEntity* best = nullptr;
  // Starting from the depot radius makes the one comparison below do two jobs: it finds the
  // nearest source and rejects those at or beyond the radius. Of two equally near sources the
  // first in the list stays.
  float bestDistance = static_cast<float>(kAIDepotRadius);
  for (const _VElement* node = sources->GetElements().head; node != nullptr; node = node->next) {
    const auto* source = dynamic_cast<const CAIE_Source*>(static_cast<const CAIElementLink*>(node)->m_pElement);
    if (source == nullptr || source->IsGone() || source->GetKind() != kind) continue;
    SEntity* entity = source->GetEntity();
    // An entity already marked dead can still sit in the list, and an exhausted source is no use
    // as a site, so both are passed over.
    if (entity == nullptr || entity->DeadTime != 0 || source->GetAmountOfKind(kind) <= 0.0f) continue;
    const float distance = base->DistanceTo(entity->mpPos, nullptr);
    if (distance < bestDistance) {
      best = entity;
      bestDistance = distance;
    }
  }
  return best;
}

// The base's maximum of workers on the kind, as the scripted order that
// maintains the base gave it (gold, wood, gem); -1 (no limit) for a base no
// such order keeps and for any other kind.
float GameWorkerLimit(CAIPlayer* player, CAIP_Base* base, LONG kind) {
  // The index follows the order of the order's worker array, which need not match the numbers of
  // the resource kinds.
  const int index = kind == CAITactics_Resource1::kGold   ? 0
                    : kind == CAITactics_Resource1::kWood ? 1
                    : kind == CAITactics_Resource1::kGem  ? 2
                                                          : -1;
  if (player == nullptr || base == nullptr || index < 0 || player->GetThinkNodes() == nullptr) return -1.0f;
  for (_VElement* node = player->GetThinkNodes()->head; node != nullptr; node = node->next) {
    const auto* keeper = AICachedCast<const CAITactics_Campaign_MaintainBase>(node);
    // The first order found for the base decides. A stored 0 is a real limit that closes the kind
    // for this base, since 0 workers already reach it.
    if (keeper != nullptr && keeper->GetBase() == base) return static_cast<float>(keeper->m_alWorkers[index]);
  }
  return -1.0f;
}
// The game's answer never holds workers back, so in AssignWorker the search for a location decides
// whether one leaves.
bool GameMaySendWorkers(CAIPlayer*) { return true; }

float GameSupplyHeadroom(CAIPlayer* player) {
  if (player == nullptr || player->GetSlot() >= kPlayerSlotCount) return 0.0f;
  const SPlayerRecord* record = player->GetPlayerRecord();
  const int race = player->GetRace();
  if (record == nullptr || race < 0 || race >= kHeadroomKindCount) return 0.0f;
  LONG capacity = record->aiHeadroomProvided[race];
  // A maximum above 0 caps the provided supply; otherwise it is ignored. With 90 provided, a
  // maximum of 80 and 70 used, the room is 10.
  if (record->aiHeadroomMax[race] > 0 && record->aiHeadroomMax[race] < capacity) capacity = record->aiHeadroomMax[race];
  const LONG room = capacity - record->aiHeadroomUsed[race];
  // Use can exceed the capacity, for instance after supply buildings are lost, and is then
  // reported as 0 and not as a negative room.
  return room > 0 ? static_cast<float>(room) : 0.0f;
}

LONG GameBaseWorkers(CAIPlayer*, CAIP_Base* base, LONG kind) {
  return base != nullptr ? static_cast<LONG>(base->CountGatherers(kind, false)) : 0;
}

// The entries fill the struct by position, so their order must follow its members.
const SAIResourceTacticFacts kAIGameResourceTacticFacts = {
    &GameHarvestSite, &GameWorkerLimit, &GameMaySendWorkers, &GameSupplyHeadroom, &GameBaseWorkers,
};
SAIResourceTacticFacts g_AIResourceTacticFacts = kAIGameResourceTacticFacts;

const CAIP_BaseList* BasesOf(const CAIPlayer* player) { return AIGetBaseList(player); }

SEntity* SiteOf(CAIPlayer* player, CAIP_Base* base, LONG kind) {
  // The table is read at every call, so a replaced function takes effect at once for existing
  // tactics.
  return AIResourceTacticFacts().pfnHarvestSite(player, base, kind);
}

LONG BaseWorkers(CAIPlayer* player, CAIP_Base* base, LONG kind) {
  return AIResourceTacticFacts().pfnBaseWorkers(player, base, kind);
}

}  // namespace

void AISetResourceTacticFacts(const SAIResourceTacticFacts* facts) {
  // Resetting first means a call replaces just the entries it carries; null restores the whole
  // table.
  g_AIResourceTacticFacts = kAIGameResourceTacticFacts;
  if (facts == nullptr) return;
  if (facts->pfnHarvestSite != nullptr) g_AIResourceTacticFacts.pfnHarvestSite = facts->pfnHarvestSite;
  if (facts->pfnWorkerLimit != nullptr) g_AIResourceTacticFacts.pfnWorkerLimit = facts->pfnWorkerLimit;
  if (facts->pfnMaySendWorkers != nullptr) g_AIResourceTacticFacts.pfnMaySendWorkers = facts->pfnMaySendWorkers;
  if (facts->pfnSupplyHeadroom != nullptr) g_AIResourceTacticFacts.pfnSupplyHeadroom = facts->pfnSupplyHeadroom;
  if (facts->pfnBaseWorkers != nullptr) g_AIResourceTacticFacts.pfnBaseWorkers = facts->pfnBaseWorkers;
}

const SAIResourceTacticFacts& AIResourceTacticFacts() { return g_AIResourceTacticFacts; }

// ---- CAITactics_Resource1

CAITactics_Resource1::CAITactics_Resource1(CAIPlayer* player) {
  InitThink(player, kThinkInterval);
  Activate();
  m_BalanceTimer.Init(player, kBalanceInterval);
  // The timer is stamped with the current time so that balancing counts from the tactic's
  // creation. InitThink has to come earlier because it gives the tactic its player.
  m_BalanceTimer.m_dwLast = GetTime();
}

CAITactics_Resource1::CAITactics_Resource1(SAILoad, CXxxMemStream& stream) : CAITactics(kAILoad, stream) {
  m_BalanceTimer.Init(m_pAIPlayer, kBalanceInterval);
  // The values go into locals and reach the members after the record has passed its check. The
  // reading order, wood, gem, timer, must match SerializeState.
  float wood = -1.0f;
  float gem = -1.0f;
  SerializeValue(stream, wood);
  SerializeValue(stream, gem);
  CAITimer timer;
  timer.Init(m_pAIPlayer, kBalanceInterval);
  timer.Serialize(stream);
  // The interval is fixed by the code, so a record with another one is rejected. Just the last
  // time and the delay are taken over from the saved timer.
  if (timer.m_dwInterval != kBalanceInterval) throw CXxxException(XXX_E_BADFORMAT);
  m_fWoodShareLimit = wood;
  m_fGemGoldLimit = gem;
  m_BalanceTimer.m_dwLast = timer.m_dwLast;
  m_BalanceTimer.m_dwDelay = timer.m_dwDelay;
}

void CAITactics_Resource1::SerializeState(CXxxMemStream& stream) {
  // Only saving comes here: the load constructor reads.
  CAITactics::SerializeState(stream);
  // These three writes must stay in step with the load constructor, which reads them in the same
  // order after the base part.
  SerializeValue(stream, m_fWoodShareLimit);
  SerializeValue(stream, m_fGemGoldLimit);
  m_BalanceTimer.Serialize(stream);
}

_VirtualStruct* CAITactics_Resource1::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_Resource1>(stream);
}

SAIWorkerPlan* CAITactics_Resource1::Plan() const {
  const CAIP_ResMgr* manager = AIGetResMgr(m_pAIPlayer);
  // Null both without a manager and when the strategy has set no plan, so callers test it. The
  // pointer is not const because ChooseJob may append to the plan.
  return manager != nullptr ? manager->GetWorkerPlan() : nullptr;
}

float CAITactics_Resource1::GetWoodShareLimit() const {
  const SAIWorkerPlan* plan = Plan();
  // A negative value means unset, and the search goes from the plan to the tactic's own value to
  // the default. A plan at -1 with 40 here gives 40. A plan at 0 gives 0, which shuts off the
  // general wood rule, as no share lies below 0.
  const float limit = plan != nullptr && plan->fWoodShareLimit >= 0.0f ? plan->fWoodShareLimit : m_fWoodShareLimit;
  return limit < 0.0f ? kDefaultWoodShareLimit : limit;
}

float CAITactics_Resource1::GetGemGoldLimit() const {
  const SAIWorkerPlan* plan = Plan();
  // The same three steps as for wood. A limit of 0 is valid and turns off the gem rules that ask
  // for more than 0.01.
  const float limit = plan != nullptr && plan->fGemGoldLimit >= 0.0f ? plan->fGemGoldLimit : m_fGemGoldLimit;
  return limit < 0.0f ? kDefaultGemGoldLimit : limit;
}

float CAITactics_Resource1::FreeStock(LONG resource) const {
  if (const CAIP_ProduceCheck* check = AIGetProduceCheck(m_pAIPlayer)) return check->FreeStock(resource);
  const CAIP_ResMgr* manager = AIGetResMgr(m_pAIPlayer);
  if (manager == nullptr) return 0.0f;
  // Without the produce check the pending requests are subtracted here: 300 in stock with 250
  // reserved leaves 50. The result is negative when more is reserved than there is.
  return manager->GetFreeStock(resource) - manager->GetRequestedAmount(resource);
}

bool CAITactics_Resource1::WantsAnyResource() const {
  const CAIP_BaseList* bases = BasesOf(m_pAIPlayer);
  // One base is enough for a yes. The stock plays no part in the answer.
  return bases != nullptr && bases->GetBaseCount() != 0;
}

bool CAITactics_Resource1::OwnsFirstBuilding() const {
  if (m_pAIPlayer == nullptr) return false;
  const auto* table = dynamic_cast<const CAIP_RaceTable*>(m_pAIPlayer->GetRaceRecord(m_pAIPlayer->GetRace()));
  const SEntityType* type = table != nullptr ? table->GetEntry(kAIFirstBuildingEntry) : nullptr;
  // A missing race table or entry counts as not owned, which keeps the plan entries that wait for
  // this building closed.
  return type != nullptr && m_pAIPlayer->CountOwned(type) != 0;
}

LONG CAITactics_Resource1::CountWorkers(LONG resource) const {
  const CAIP_BaseList* bases = BasesOf(m_pAIPlayer);
  if (bases == nullptr) return 0;
  LONG count = 0;
  // The player's total is the sum over the bases, so a worker that no base counts is missing from
  // it.
  for (CAIP_Base* base : bases->GetBases()) count += BaseWorkers(m_pAIPlayer, base, resource);
  return count;
}

// Picks the kind and site for one more worker at the base. The strategy's plan is tried first, and
// the general rules follow when it has no open entry. The result is true only with a site; on
// false the kind may still be set, so callers must not read it as a job.
bool CAITactics_Resource1::ChooseJob(CAIP_Base* base, SEntity** site, LONG* resource) {
  *site = nullptr;
  *resource = -1;
  if (base == nullptr || m_pAIPlayer == nullptr) return false;
  // Taking a kind is final: without a site the whole choice fails and no later rule is tried. That
  // is why the plan's rules test for a site before they call this, while most general rules do
  // not.
  auto take = [&](LONG kind) {
    *resource = kind;
    *site = SiteOf(m_pAIPlayer, base, kind);
    return *site != nullptr;
  };
  const float freeGold = FreeStock(kGold);
  const float freeWood = FreeStock(kWood);

  // The plan's part.
  SAIWorkerPlan* plan = Plan();
  if (plan != nullptr && plan->lCount > 0) {
    // With 900 free gold and 300 free wood, 800 is below 900 and one wood entry joins the plan.
    // lAdded is kept in the plan and rises only when Append succeeds, so the entry is not added
    // again at the next call.
    if (plan->lAdded == 0 && freeWood + 500.0f < freeGold && plan->Append(static_cast<BYTE>(kWood), 0))
      ++plan->lAdded;
    const LONG gold = BaseWorkers(m_pAIPlayer, base, kGold);
    const LONG wood = BaseWorkers(m_pAIPlayer, base, kWood);
    const LONG gem = BaseWorkers(m_pAIPlayer, base, kGem);
    const LONG any = BaseWorkers(m_pAIPlayer, base, kAIAnyKind);
    (void)any;
    // This goes ahead of the entries: a base that has gold workers but none on wood gets its first
    // wood worker when free wood is under 50, whatever the plan's order says.
    if (gold > 0 && wood == 0 && freeWood < 50.0f && SiteOf(m_pAIPlayer, base, kWood) != nullptr) return take(kWood);
    for (LONG i = 0; i < plan->lCount && i < SAIWorkerPlan::kMostEntries; ++i) {
      const BYTE condition = plan->aucCondition[i];
      if (condition == SAIWorkerPlan::kConditionStop) break;
      // An unmet condition ends the walk instead of skipping the entry, so the entries behind it
      // wait as well.
      if (condition == SAIWorkerPlan::kConditionFirstBuilding && !OwnsFirstBuilding()) break;
      const LONG kind = plan->aucResource[i];
      const LONG have = kind == kGold ? gold : kind == kWood ? wood : kind == kGem ? gem : 0;
      // The plan is a sequence, and the count covers the entries up to this one. For gold, gold,
      // wood, gold and a base with two gold workers, the first two entries are filled (2 against 1
      // and 2) and wood is next (0 against 1). With one on wood, the last entry asks for a third
      // gold worker. A kind without a site is passed over.
      if (have < plan->CountResource(static_cast<BYTE>(kind), i + 1) && SiteOf(m_pAIPlayer, base, kind) != nullptr)
        return take(kind);
    }
  }

  // The general rules.
  const float shareLimit = GetWoodShareLimit();
  const float gemGoldLimit = GetGemGoldLimit();
  bool enabled[kAIResourceKinds];
  float limit[kAIResourceKinds];
  for (LONG kind = 0; kind < kAIResourceKinds; ++kind) {
    limit[kind] = AIResourceTacticFacts().pfnWorkerLimit(m_pAIPlayer, base, kind);
    // A negative limit means none. With a limit of 4 the kind is open at 3 workers and closed at
    // 4.
    enabled[kind] = !(limit[kind] >= 0.0f && static_cast<float>(BaseWorkers(m_pAIPlayer, base, kind)) >= limit[kind]);
  }
  const BYTE race = m_pAIPlayer->GetRace();
  LONG leastGold = 0;
  LONG leastGem = 0;
  // Both numbers are compared with the player's gold workers: leastGold must be reached before the
  // wood rule applies, leastGem before gem is started. A gem limit above 100 lowers them for races
  // other than Daravezaz, for example gem from 5 gold workers instead of 8 for the Horde.
  if (gemGoldLimit <= 100.0f) {
    leastGold = race == kAIRaceDaravezaz ? 3 : 7;
    leastGem = race == kAIRaceDaravezaz ? 4 : 8;
  } else {
    leastGold = race == kAIRaceDaravezaz ? 3 : 5;
    leastGem = race == kAIRaceDaravezaz ? 4 : race == kAIRaceHorde ? 5 : 7;
  }
  const CAIP_ResMgr* manager = AIGetResMgr(m_pAIPlayer);
  const LONG playerGold = CountWorkers(kGold);
  const LONG playerGem = CountWorkers(kGem);
  // Without a manager the share is 9999, above ordinary limits, so wood is not chosen by share.
  // The manager gives the same figure when it counts no workers.
  const float woodShare = manager != nullptr ? manager->WorkerShareOfKind(kWood) : CAIP_ResMgr::kNoWorkersShare;
  // With a high gem limit, a base that already has 8 gold workers sends the next one to gem. The
  // site is tested here so that a base without gem goes on to the rules below.
  if (gemGoldLimit > 100.0f && BaseWorkers(m_pAIPlayer, base, kGold) >= 8 && SiteOf(m_pAIPlayer, base, kGem) != nullptr &&
      playerGold >= leastGem && enabled[kGem])
    return take(kGem);
  // Either low wood or plentiful gold opens this rule. A Horde player with 350 free wood and 7
  // gold workers gets a wood worker as long as the wood share is under its limit; with 6 gold
  // workers the rule stays closed.
  if ((freeWood < 400.0f || freeGold > 500.0f) && playerGold >= leastGold && woodShare < shareLimit && enabled[kWood])
    return take(kWood);
  // This places the player's first gem worker. Once one is counted, gem has to come through
  // another rule.
  if (gemGoldLimit > 0.01f && playerGem == 0 && playerGold >= leastGem && enabled[kGem]) return take(kGem);
  // Gold is the normal answer. The rules below are reached only when the base's gold limit is
  // full, not when gold has no site, because take ends the choice.
  if (enabled[kGold]) return take(kGold);
  if (gemGoldLimit > 0.01f && enabled[kGem]) return take(kGem);
  if (enabled[kGold] && limit[kGold] >= 0.0f) return take(kGold);
  // A limit of 0 or more exists here only if one was given for this base. Such a base may use its
  // open gem places even when the gem gold limit has closed the rule above.
  if (enabled[kGem] && limit[kGem] >= 0.0f) return take(kGem);
  if (enabled[kWood] && limit[kWood] >= 0.0f) return take(kWood);
  return false;
}

bool CAITactics_Resource1::Order(CAIE_Gatherer* worker, SEntity* site, LONG resource) {
  if (worker == nullptr || site == nullptr || m_pAIPlayer == nullptr) return false;
  // The flag comes from what the site really yields, not from the kind asked for.
  const BYTE flag = AIGetEconomyFacts().pfnResourceKind(site) == kWood ? 0 : 1;
  if (m_pAIPlayer->OrderHarvest(worker->GetEntity(), site, static_cast<BYTE>(resource), flag) == nullptr) return false;
  // The kind is remembered only once the order was accepted, so a refused order leaves the
  // worker's earlier assignment in place.
  worker->SetAssignedKind(resource);
  return true;
}

bool CAITactics_Resource1::AssignWorker(CAIE_Gatherer* worker) {
  const CAIP_BaseList* bases = BasesOf(m_pAIPlayer);
  SEntity* entity = worker != nullptr ? worker->GetEntity() : nullptr;
  if (bases == nullptr || entity == nullptr) return false;
  float distance = 0.0f;
  CAIP_Base* base = bases->GetNearestBase(entity->mpPos, &distance);
  if (base == nullptr) return false;
  SEntity* site = nullptr;
  LONG resource = worker->GetAssignedKind();
  // A worker keeps its earlier kind while the nearest base still has a site for it. ChooseJob is
  // asked only when there is no earlier kind or no site left, so a change in the plan does not
  // pull such workers off their resource.
  if (resource != -1) site = SiteOf(m_pAIPlayer, base, resource);
  if (site == nullptr && !ChooseJob(base, &site, &resource)) {
    if (!AIResourceTacticFacts().pfnMaySendWorkers(m_pAIPlayer)) return false;
    SAIHarvestLocation location;
    // A base that can be reached on foot is tried first; the second search drops the land test and
    // asks for transport.
    if (FindHarvestLocation(entity, 1, &location))
      SendAway(worker, location, false);
    else if (FindHarvestLocation(entity, 0, &location))
      SendAway(worker, location, true);
    // Sending a worker away still returns false, as no harvest order was given. Think then simply
    // goes on to the next idle worker.
    return false;
  }
  return Order(worker, site, resource);
}

// Finds the nearest base with a gold site that is worth the trip. The result is written only when
// true is returned, and the worker's own surroundings are ruled out by the distance test at the
// end.
bool CAITactics_Resource1::FindHarvestLocation(const SEntity* worker, int kind, SAIHarvestLocation* out) const {
  const CAIP_BaseList* bases = BasesOf(m_pAIPlayer);
  if (bases == nullptr || worker == nullptr) return false;
  const SAIEconomyFacts& economy = AIGetEconomyFacts();
  const LONG land = economy.pfnLandId(worker);
  CAIP_Base* best = nullptr;
  float bestDistance = 0.0f;
  for (CAIP_Base* base : bases->GetBases()) {
    // On foot only to a base on the worker's land.
    if (kind == 1 && economy.pfnLandAt(base->m_mpPos) != land) continue;
    SEntity* gold = SiteOf(m_pAIPlayer, base, kGold);
    // The site must hold at least 1000 gold, so that a worker is not sent across the map to a
    // source that is about to run out.
    if (gold == nullptr || economy.pfnResourceAmount(gold) < kAILeastGoldLeft) continue;
    const float distance = base->DistanceTo(worker->mpPos, nullptr);
    if (best == nullptr || distance < bestDistance) {
      best = base;
      bestDistance = distance;
    }
  }
  // The distance test applies to the nearest base alone. If the worker is already close to it, the
  // search fails, and farther bases are not offered in its place.
  if (best == nullptr || bestDistance < kNearestSendAway) return false;
  out->pBase = best;
  out->mpPos = best->m_mpPos;
  return true;
}

void CAITactics_Resource1::SendAway(CAIE_Gatherer* worker, const SAIHarvestLocation& location, bool useTransport) {
  SAIEntity* record = worker->GetRecord();
  CAIE_Army* unit = record != nullptr ? AIArmyElementOf(record, true) : nullptr;
  if (unit == nullptr) return;
  // An army on its way near the worker that goes the same way takes it.
  CAITactics_ArmyDestination* joined =
      CAITactics_ArmyDestination::FindJoinable(m_pAIPlayer, worker->GetEntity()->mpPos, kJoinCircle, location.mpPos,
                                               kJoinDestination, useTransport);
  if (joined == nullptr) {
    joined = AINew<CAITactics_ArmyDestination>(m_pAIPlayer, m_pAIPlayer);
    // A new tactic needs its destination before the worker joins, since that is where its army is
    // to go.
    joined->SetDestination(location.mpPos, kArrivalRadius, useTransport);
  }
  // Without an army the worker simply stays where it is. Once it is in one, IdleWorkers leaves it
  // out.
  if (CAIP_Army* army = joined->GetArmy()) unit->JoinArmy(army);
}

std::vector<CAIE_Gatherer*> CAITactics_Resource1::IdleWorkers() const {
  std::vector<CAIE_Gatherer*> idle;
  const CAIP_ResMgr* manager = AIGetResMgr(m_pAIPlayer);
  const CAIHarvesterList* list = manager != nullptr ? manager->GetHarvesterList() : nullptr;
  if (list == nullptr) return idle;
  // The list is walked afresh at each call, so the answer reflects orders given a moment ago. The
  // pointers are borrowed from the harvester list and are meant for immediate use.
  for (const _VElement* node = list->GetElements().head; node != nullptr; node = node->next) {
    auto* worker = dynamic_cast<CAIE_Gatherer*>(static_cast<const CAIElementLink*>(node)->m_pElement);
    if (worker == nullptr || worker->IsGone()) continue;
    const SEntity* entity = worker->GetEntity();
    // The owner is compared as well, so an entity that now belongs to another player gets no
    // orders from this one.
    if (entity == nullptr || entity->DeadTime != 0 || entity->Owner != GetPlayerSlot()) continue;
    // Standing still is not enough: a worker that has a harvest order for some kind already counts
    // as employed.
    if (!worker->IsIdle(false) || worker->HasHarvestOrder(kAIAnyKind)) continue;
    // A worker of an army goes where its army goes.
    const SAIEntity* record = worker->GetRecord();
    const auto* unit = record != nullptr ? AIArmyElementOf(const_cast<SAIEntity*>(record), false) : nullptr;
    if (unit != nullptr && unit->GetArmy() != nullptr) continue;
    idle.push_back(worker);
  }
  return idle;
}

void CAITactics_Resource1::Think() {
  const CAIP_BaseList* bases = BasesOf(m_pAIPlayer);
  if (bases == nullptr || bases->GetBaseCount() == 0) return;
  // Balancing comes before the idle workers are handed out, so an urgent lack of gold or wood is
  // served first.
  BalanceWorkers();
  // Remembers who had a turn in this think. A worker that cannot be placed stays idle and would
  // otherwise come up again in every pass.
  std::vector<CAIE_Gatherer*> tried;
  for (;;) {
    bool assigned = false;
    for (CAIE_Gatherer* worker : IdleWorkers()) {
      if (std::find(tried.begin(), tried.end(), worker) != tried.end()) continue;
      tried.push_back(worker);
      if (AssignWorker(worker)) {
        assigned = true;
        // One assignment changes the worker counts ChooseJob looks at, so the idle list is built
        // again before the next worker. The loop ends because a pass that assigns someone also
        // adds that worker to the tried list.
        break;
      }
    }
    if (!assigned) break;
  }
  // New workers are considered last, after the idle ones have had their chance at the open jobs.
  ProduceWorkers();
}

void CAITactics_Resource1::ProduceWorkers() {
  const CAIP_BaseList* bases = BasesOf(m_pAIPlayer);
  // The worker type has one number for whatever race is played; the player's slot selects the
  // table it is read from.
  const SEntityType* type = GetPlayerEntityType(kWorkerTypeNumber, GetPlayerSlot());
  const CAIP_ProduceCheck* check = AIGetProduceCheck(m_pAIPlayer);
  CAIP_Production* production = AIGetProduction(m_pAIPlayer);
  if (bases == nullptr || type == nullptr || check == nullptr || production == nullptr || !check->HasProducer(type))
    return;
  for (CAIP_Base* base : bases->GetBases()) {
    SEntity* producer = check->FindProducer(type, base->m_mpPos, 0, 0, false);
    SAIEntity* record = producer != nullptr ? m_pAIPlayer->GetBoundRecord(producer) : nullptr;
    // The producer must have a record of this player with a producer element. A base without one
    // is skipped and the others still get their turn.
    auto* element = record != nullptr ? dynamic_cast<CAIE_Producer*>(record->apElements[eAIElementProducer]) : nullptr;
    if (element == nullptr) continue;
    SEntity* site = nullptr;
    LONG resource = -1;
    // ChooseJob serves here as a test of whether the base has work for one more. The job itself is
    // dropped, and the new worker gets its own when it turns up idle. At most one worker per base
    // is planned in a think.
    if (ChooseJob(base, &site, &resource)) (void)production->PlanProduction(type, element, 0, nullptr, nullptr);
  }
}

void CAITactics_Resource1::BalanceWorkers() {
  if (!m_BalanceTimer.Check() || m_pAIPlayer == nullptr) return;
  const BYTE race = m_pAIPlayer->GetRace();
  const LONG toMove = race == kAIRaceDaravezaz ? 2 : 3;
  const float headroom = AIResourceTacticFacts().pfnSupplyHeadroom(m_pAIPlayer);
  const float freeGold = FreeStock(kGold);
  const LONG goldWorkers = CountWorkers(kGold);
  // Nothing is moved while there is supply for new workers and gold is either in stock or being
  // gathered by enough hands. A Horde player with 5 headroom, 40 gold and no gold workers passes
  // on to the choice below; with 3 gold workers the method ends here.
  if (headroom > (race == kAIRaceDaravezaz ? 2.0f : 1.0f) && (freeGold > 100.0f || goldWorkers >= toMove)) return;
  LONG target = -1;
  // Gold goes before wood: while gold is under 100, wood is not considered, even if gold already
  // has workers and nothing is moved. With more than 100 gold the wood case is reached only if the
  // headroom is used up.
  if (freeGold < 100.0f) {
    if (goldWorkers == 0) target = kGold;
  } else if (FreeStock(kWood) < 50.0f && CountWorkers(kWood) == 0) {
    target = kWood;
  }
  if (target < 0) return;
  const CAIP_ResMgr* manager = AIGetResMgr(m_pAIPlayer);
  const CAIHarvesterList* list = manager != nullptr ? manager->GetHarvesterList() : nullptr;
  const CAIP_BaseList* bases = BasesOf(m_pAIPlayer);
  if (list == nullptr || bases == nullptr) return;
  const int group = AIGroupOfKind(target);
  std::vector<const CAIE_Gatherer*> moved;
  LONG count = 0;
  // The count rises with accepted orders alone, so workers without a site or with a refused order
  // do not use up the quota. The loop also ends when no candidate is left.
  while (count < toMove) {
    CAIE_Gatherer* next = nullptr;
    for (const _VElement* node = list->GetElements().head; node != nullptr && next == nullptr; node = node->next) {
      auto* worker = dynamic_cast<CAIE_Gatherer*>(static_cast<const CAIElementLink*>(node)->m_pElement);
      if (worker == nullptr || worker->IsGone() || worker->GetEntity() == nullptr) continue;
      // There is no test for idleness: busy workers are taken off their present resource, which is
      // the point of balancing.
      if (worker->GetEntity()->Owner != GetPlayerSlot() || !worker->CanGather(group)) continue;
      if (std::find(moved.begin(), moved.end(), worker) != moved.end()) continue;
      next = worker;
    }
    if (next == nullptr) break;
    // The worker is noted before its order is tried. Otherwise one without a site would be found
    // again from the head of the list and the loop would not end.
    moved.push_back(next);
    CAIP_Base* base = bases->GetNearestBase(next->GetEntity()->mpPos, nullptr);
    SEntity* site = base != nullptr ? SiteOf(m_pAIPlayer, base, target) : nullptr;
    if (site == nullptr) continue;
    if (Order(next, site, target)) ++count;
  }
}

int CAITactics_Resource1::GetDebugText(char* buffer, int size) const {
  if (buffer == nullptr || size <= 0) return 0;
  const CAIP_BaseList* bases = BasesOf(m_pAIPlayer);
  const SAIWorkerPlan* plan = Plan();
  const bool closed = plan != nullptr && plan->IsClosed();
  float staffing[3] = {0.0f, 0.0f, 0.0f};
  const LONG kinds[3] = {kGold, kWood, kGem};
  if (bases != nullptr)
    for (CAIP_Base* base : bases->GetBases())
      for (int i = 0; i < 3; ++i) {
        // The wanted number is the plan's entries of the kind before its stop, and it counts only
        // for a closed plan. Without one the kind has no target.
        const LONG entries = closed ? plan->CountResource(static_cast<BYTE>(kinds[i]), plan->StopIndex()) : 0;
        if (entries == 0) {
          // No target counts as fully staffed, which also avoids a division by zero.
          staffing[i] += 100.0f;
          continue;
        }
        const float share = 100.0f * static_cast<float>(BaseWorkers(m_pAIPlayer, base, kinds[i])) /
                            static_cast<float>(entries);
        // The shares are added over the bases, not averaged. With 4 gold entries and two bases of
        // 3 and 5 gold workers, 75 and 100 give 175, as a surplus at one base is cut to 100.
        staffing[i] += share < 100.0f ? share : 100.0f;
      }
  const int written =
      std::snprintf(buffer, static_cast<std::size_t>(size), "Gold %.1f Wood %.1f Gem %.1f", staffing[0], staffing[1],
                    staffing[2]);
  // snprintf returns the length the full text would have had. When the buffer was too small, size
  // - 1 is the number of characters really stored before the terminator.
  return written < size ? written : size - 1;
}

// ---- CAITactics_Resource

_VirtualStruct* CAITactics_Resource::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_Resource>(stream);
}
