// The game's answers to the expansion's questions. Where the part that
// answers a question is not there, the answer says so in its comment.
#include "ai/expansion/AIExpansionFacts.h"

#include "ai/analysis/AIMapPart.h"
#include "ai/analysis/AIRaceTables.h"
#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/army/AIMilitary.h"
#include "ai/economy/AIEconomyFacts.h"
#include "ai/economy/AIHarvesterList.h"
#include "ai/economy/AIPlan.h"
#include "ai/entities/AIBuilder.h"
#include "ai/expansion/AILandAnalysis.h"
#include "ai/objects/AIE.h"
#include "ai/player/AIEntityActivity.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIResMgr.h"
#include "ai/production/AIWorkers.h"
#include "ai/strategy/AIStrategy.h"
#include "ai/strategy/AIStrategyCenter.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/CellTests.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/math/FastMath.h"

namespace {

// The drop-off bit of a type's flag word: a building that takes every
// kind of delivery.
constexpr DWORD kDropOffTypeFlag = 1u << 3;
// The placement test that only asks whether a building fits.
constexpr int kReducedPlaceTest = 11;

// The list is emptied first, so a player without a map part, or a type without a spot table, gets
// no spots rather than the caller's old ones.
void ExpGameSpots(CAIPlayer& player, const SEntityType* type, std::vector<SAIExpansionSpot>& out) {
  out.clear();
  const CAIP_Map* map = AIGetMapPart(&player);
  const CAISpotView* view = map != nullptr ? map->GetSpotTable(type) : nullptr;
  if (view == nullptr) return;
  for (DWORD i = 0; i < view->GetCount(); ++i) {
    const SAISpot* spot = view->GetSpot(i);
    // A null spot ends the walk instead of being skipped, so whatever follows it in the table is
    // not handed out.
    if (spot == nullptr) break;
    SAIExpansionSpot entry;
    entry.mpPos = spot->mpPos;
    const SAIEntity* source = map->GetSpotSource(*spot);
    entry.pResource = source != nullptr ? source->pEntity : nullptr;
    // With the source gone pResource stays null and mpResource keeps its default, so a reader must
    // test pResource before using the resource's place.
    if (entry.pResource != nullptr) entry.mpResource = entry.pResource->mpPos;
    // Nothing marks a spot as exploited yet: every spot is free.
    out.push_back(entry);
  }
}

// Land 0 stands for no known land. It is also the answer without a map part, and
// ExpGameMapDistance relies on that meaning.
DWORD ExpGameLandAt(CAIPlayer& player, const MapPos& pos) {
  const CAIP_Map* map = AIGetMapPart(&player);
  return map != nullptr ? map->GetLandAt(pos) : 0;
}

float ExpGameMapDistance(CAIPlayer& player, const MapPos& from, const MapPos& to, bool* overLand) {
  // The straight distance of the cells; reached over land when both lie on
  // one land.
  const DWORD a = ExpGameLandAt(player, from);
  // The caller may pass null when only the distance matters. The test against 0 is needed because
  // two places of unknown land would otherwise compare equal and count as connected.
  if (overLand != nullptr) *overLand = a != 0 && a == ExpGameLandAt(player, to);
  return CellDistanceLookup(from.sp.x - to.sp.x, from.sp.y - to.sp.y);
}

// The reduced test asks the grid directly and ignores the player. The full test goes through the
// economy's table, where an unset entry refuses every place.
bool ExpGameCanPlace(CAIPlayer& player, const SEntityType* type, const MapPos& pos, bool reduced) {
  if (reduced) return CanPlaceTypeAt(pos.GetMapGrid(), pos, type, kReducedPlaceTest);
  const SAIEconomyFacts& facts = AIGetEconomyFacts();
  return facts.pfnCanPlace != nullptr && facts.pfnCanPlace(type, pos, player.GetSlot());
}

void ExpGameForEachNear(const MapPos& pos, float radius, void (*visit)(SEntity*, void*), void* context) {
  const SAIExpansionFacts& facts = AIExpansionFacts();
  // The cast cuts the radius to whole cells: 7.9 searches within 7. The context goes to the
  // visitor untouched.
  if (facts.pfnForEachNear != nullptr) facts.pfnForEachNear(pos, static_cast<LONG>(radius), visit, context);
}

bool ExpGameIsAcceptorOf(const SEntity* entity, LONG) {
  // The types keep one drop-off bit for every kind.
  return entity != nullptr && entity->pType != nullptr && (entity->pType->dwFlags & kDropOffTypeFlag) != 0;
}

// Null counts as removed, so a caller can pass an entity pointer it has not tested.
bool ExpGameIsRemoved(const SEntity* entity) { return entity == nullptr || !entity->Id.IsLive(); }

BYTE ExpGameRelation(int from, int to) { return GetPlayerRelation(from, to); }

DWORD ExpGameLandClass(CAIPlayer& player, DWORD land) { return AILandClass(AIGetMapPart(&player), land); }

// Elements without an entity have no cell and are left out. Gone elements that still have one stay
// in the list with bValid false, so a reader has to look at bValid before it counts an element as
// a threat or a friend.
void ExpGameSafetyElements(CAIPlayer& player, std::vector<SAISafetyElement>& out) {
  out.clear();
  const CAIP_BaseList* bases = AIGetBaseList(&player);
  if (bases == nullptr) return;
  for (const _VElement* node = bases->GetElements().head; node != nullptr; node = node->next) {
    const CAIE* element = static_cast<const CAIElementLink*>(node)->m_pElement;
    if (element == nullptr || element->GetEntity() == nullptr) continue;
    SAISafetyElement entry;
    entry.cell = element->GetEntity()->mpPos.sp;
    entry.bValid = !element->IsGone();
    entry.bHostile = element->IsEnemy();
    out.push_back(entry);
  }
}

// The place is written only when the answer is true; on false the caller's value is untouched. The
// same holds for ExpGameLargestBase.
bool ExpGameNearestBase(CAIPlayer& player, const MapPos& pos, bool straight, MapPos* base) {
  const CAIP_BaseList* bases = AIGetBaseList(&player);
  if (bases == nullptr) return false;
  float distance = 0.0f;
  CAIP_Base* nearest = straight ? bases->GetNearestBase(pos, &distance) : bases->GetNearestBaseByGround(pos, &distance, 0);
  if (nearest == nullptr) return false;
  nearest->GetMapPos(base);
  return true;
}

bool ExpGameLargestBase(CAIPlayer& player, MapPos* base) {
  const CAIP_BaseList* bases = AIGetBaseList(&player);
  CAIP_Base* largest = bases != nullptr ? bases->GetLargestBase() : nullptr;
  if (largest == nullptr) return false;
  largest->GetMapPos(base);
  return true;
}

// Without a workers part the answer is cell 0,0, which ChooseExpansionSite takes to mean that
// there is no centre to search from.
CellPos ExpGameElementCentre(CAIPlayer& player) {
  const CAIP_Workers* workers = AIGetWorkers(&player);
  return workers != nullptr ? workers->GetWorkerCentre() : CellPos{};
}

bool ExpGameCanReachOtherLands(CAIPlayer& player) { return CanReachOtherLands(&player); }

// Planned drop-off buildings count like standing ones, so an expansion on its way already weighs
// in the next decision. One living acceptor and one building plan for another give 2, which takes
// DecideExpansion past its tests for fewer than two. An answer of 0 makes it expand at once,
// unless it is disabled or too early.
DWORD ExpGameAcceptorCount(CAIPlayer& player) {
  // The living elements of the resource manager's acceptor list; the
  // building plans of acceptors are counted by their goal types.
  DWORD count = 0;
  const CAIP_ResMgr* manager = AIGetResMgr(&player);
  const CAIP* acceptors = manager != nullptr ? manager->GetResPlanner1() : nullptr;
  if (acceptors != nullptr)
    for (const _VElement* node = acceptors->GetElements().head; node != nullptr; node = node->next) {
      const CAIE* element = static_cast<const CAIElementLink*>(node)->m_pElement;
      // Elements already gone can still be linked in the list, so they are passed over here.
      if (element != nullptr && !element->IsGone()) ++count;
    }
  if (const _VElementChain* nodes = player.GetThinkNodes())
    for (const _VElement* node = nodes->head; node != nullptr; node = node->next) {
      // The think nodes are of several classes. The dynamic cast gives null for those that are not
      // building plans, and they add nothing.
      const auto* plan = dynamic_cast<const CAIPlan_Build*>(static_cast<const CAIP*>(node));
      const SEntityType* type = plan != nullptr ? plan->GetGoalType() : nullptr;
      if (type != nullptr && (type->dwFlags & kDropOffTypeFlag) != 0) ++count;
    }
  return count;
}

// The answer is a clock time, not a duration. 0 means no penalty, since no clock value lies below
// it.
DWORD ExpGameBuildPenaltyUntil(CAIPlayer& player) {
  const CAIP_Workers* workers = AIGetWorkers(&player);
  return workers != nullptr ? workers->GetPenaltyUntil() : 0;
}

void ExpGamePushBuildPenalty(CAIPlayer& player, DWORD until) {
  CAIP_Workers* workers = AIGetWorkers(&player);
  if (workers == nullptr) return;
  const DWORD now = player.GetClock();
  // The workers part takes the penalty in seconds from now, so the remaining time is rounded up:
  // 9500 ms gives 10499 / 1000 = 10. The test keeps a time already past from wrapping the unsigned
  // difference into a huge penalty.
  if (until > now) workers->SetBuildPenalty((until - now + 999) / 1000);
}

bool ExpGameIsPreparing(CAIPlayer& player, const SEntityType* type) {
  // The resource account's preparation is a think node that has the type
  // for its goal (a building plan or a schedule on its way).
  return type != nullptr && player.CountOwnedGoals(type) != 0;
}

// A player without a base list has power 0, which DecideExpansion reads as low resources.
float ExpGameBasePower(CAIPlayer& player) {
  const CAIP_BaseList* bases = AIGetBaseList(&player);
  return bases != nullptr ? bases->SumOverBases(0, true) : 0.0f;
}

float ExpGamePowerRatioAt(CAIPlayer& player, const MapPos& pos, float radius) {
  // Own power over the enemy's near the place; with no enemy there the
  // own side is the stronger whatever it has.
  const CAIP_Military* military = AIGetMilitary(&player);
  // Without a military part the place counts as free of enemies, so a site is not given up for
  // want of figures.
  if (military == nullptr) return kAINoEnemyRatio;
  const float enemy = military->EnemyPowerNear(pos, radius, 0).GetPower();
  const float own = military->AlliedPowerNear(pos, radius, 0).GetPower();
  // The test also keeps the division away from 0. Own 300 against enemy 400 gives 0.75, and a
  // ratio below 1 makes RunExpansionConstruction abort.
  return enemy > 0.0f ? own / enemy : kAINoEnemyRatio;
}

float ExpGameStock(CAIPlayer& player, int kind) {
  const SAIEconomyFacts& facts = AIGetEconomyFacts();
  return facts.pfnStock != nullptr ? facts.pfnStock(player.GetSlot(), kind) : 0.0f;
}

// Idle is what remains after the other cases: a living element of the harvester list whose record
// is neither harvesting nor busy building. DecideExpansion compares the count with its threshold.
DWORD ExpGameIdleHarvesters(CAIPlayer& player) {
  const CAIP_ResMgr* manager = AIGetResMgr(&player);
  const CAIHarvesterList* list = manager != nullptr ? manager->GetHarvesterList() : nullptr;
  if (list == nullptr) return 0;
  DWORD idle = 0;
  for (const _VElement* node = list->GetElements().head; node != nullptr; node = node->next) {
    const CAIE* element = static_cast<const CAIElementLink*>(node)->m_pElement;
    if (element == nullptr || element->IsGone()) continue;
    const SAIEntity* record = element->GetRecord();
    if (!IsWorkerHarvesting(record) && !IsWorkerBusyBuilding(record, nullptr)) ++idle;
  }
  return idle;
}

SAIExpansionStrategy ExpGameStrategy(CAIPlayer& player) {
  SAIExpansionStrategy figures;
  // The active strategy, as the skirmish tactic hands it to the resource
  // manager (the centre's strategy under construction is only the last one
  // a recipe filled, and no part of a saved game).
  const CAIP_ResMgr* resources = AIGetResMgr(&player);
  const auto* strategy = resources != nullptr ? dynamic_cast<const CAIStrategy*>(resources->GetStrategy()) : nullptr;
  // The default figures have bHas false, which the tactic reads as no minimum time and no ban on
  // expanding.
  if (strategy == nullptr) return figures;
  figures.bHas = true;
  figures.bExpansionAllowed = strategy->m_bExpansionAllowed != 0;
  figures.lEarliestExpansion = strategy->m_lEarliestExpansion;
  figures.bExpansionSite = strategy->m_bExpansionSite != 0;
  return figures;
}

// Only whether the sum is 0 matters to ChooseExpansionSite, which passes that on as the choice
// between first and second main building.
DWORD ExpGameHeadquarters(CAIPlayer& player) {
  // The headquarters entries: three for the Human race, one for the Horde,
  // none for the Daravezaz.
  static constexpr int kHumanEntries[] = {29, 30, 31};
  DWORD sum = 0;
  if (player.GetRace() == kAIRaceHuman)
    for (int entry : kHumanEntries) sum += player.CountOwned(AIRaceType(&player, kAIRaceHuman, entry));
  else if (player.GetRace() == kAIRaceHorde)
    sum += player.CountOwned(AIRaceType(&player, kAIRaceHorde, 30));
  return sum;
}

// At most count builders come back, and fewer when fewer were found, so the caller has to compare
// the size with what it asked for.
void ExpGamePickBuilders(CAIPlayer& player, const SEntityType* type, const MapPos& site, DWORD count,
                      std::vector<SAIEntity*>& out) {
  out.clear();
  SAIBuilderRules rules;
  rules.bFixedPenalties = true;
  rules.bSkipGarrisoned = true;
  CAIBuilderCandidates candidates(count);
  AIChooseBuilders(&player, type, site, rules, candidates);
  for (DWORD i = 0; i < candidates.GetCount(); ++i) {
    CAIE_Builder* builder = candidates[i].pWorker;
    // A candidate without a worker is kept as null, so the list has one entry for each candidate.
    // CreateExpWorkerArmy refuses a list that holds a null.
    out.push_back(builder != nullptr ? builder->GetRecord() : nullptr);
  }
}

// The base may be null, but a null type or a missing workers part orders nothing and answers
// false.
bool ExpGameOrderBuilding(CAIPlayer& player, const SEntityType* type, CAIP* base) {
  CAIP_Workers* workers = AIGetWorkers(&player);
  if (workers == nullptr || type == nullptr) return false;
  SAIBuildingRequest request;
  request.pType = type;
  request.dwFlags = 6;
  request.pBase = base;
  return workers->PlanBuilding(request);
}

WORD ExpGameCountOwned(CAIPlayer& player, const SEntityType* type) { return player.CountOwned(type); }

const SEntityType* ExpGameRaceEntry(CAIPlayer& player, int race, int entry) { return AIRaceType(&player, race, entry); }

// The entries are matched by position, so their order must follow the members of
// SAIExpansionWorld; a new member needs its place here too. The two null entries are
// pfnHasUnexploitedSpot and pfnCompareArmies. For them DecideExpansion skips the spot test and
// works with battle figures of 0, so with this table its early, large and superior army reasons do
// not arise.
const SAIExpansionWorld g_ExpansionGameWorld = {
    &ExpGameSpots,          &ExpGameMapDistance,      &ExpGameCanPlace,        &ExpGameForEachNear,     &ExpGameIsAcceptorOf,
    &ExpGameIsRemoved,      &ExpGameRelation,         &ExpGameLandAt,          &ExpGameLandClass,       &ExpGameSafetyElements,
    &ExpGameNearestBase,    &ExpGameLargestBase,      &ExpGameElementCentre,   &ExpGameCanReachOtherLands,
    &ExpGameAcceptorCount,  &ExpGameBuildPenaltyUntil, &ExpGamePushBuildPenalty, nullptr,            &ExpGameIsPreparing,
    &ExpGameBasePower,      nullptr,               &ExpGamePowerRatioAt,              &ExpGameStock,           &ExpGameIdleHarvesters,
    &ExpGameStrategy,       &ExpGameHeadquarters,     &ExpGamePickBuilders,    &ExpGameOrderBuilding,   &ExpGameCountOwned,
    &ExpGameRaceEntry,
};

// Never null: it starts at the game's table and AISetExpansionWorld turns null back into it, which
// is why AIGetExpansionWorld can dereference it without a test.
const SAIExpansionWorld* g_pExpansionWorld = &g_ExpansionGameWorld;

}  // namespace

const SAIExpansionWorld& AIGameExpansionWorld() { return g_ExpansionGameWorld; }
// Only the address is kept, so an installed table must outlive its use. Passing null restores the
// game's answers.
void AISetExpansionWorld(const SAIExpansionWorld* world) { g_pExpansionWorld = world != nullptr ? world : &g_ExpansionGameWorld; }
const SAIExpansionWorld& AIGetExpansionWorld() { return *g_pExpansionWorld; }

const SEntityType* AIExpansionMainBuilding(CAIPlayer& player, bool second) {
  // Both main-building entries name the race's expansion type: the only
  // type whose spots are computed.
  (void)second;
  const int race = player.GetRace();
  // The race indexes the table of expansion types below, so a value outside it has to be turned
  // away first.
  if (race < 0 || race >= kAIRaceCount) return nullptr;
  const WORD index = GetEntityTypeIndexByUniqueId(CAIP_Map::kExpansionTypeIds[race]);
  // Index 0 means that the unique id names no loaded type. The callers get null then, as for an
  // unknown race.
  return index != 0 ? GetPlayerEntityType(index, player.GetSlot()) : nullptr;
}
