/*
 * Answers an AI script's calls for one player. Three wrappers, for a composition, a unit and a
 * base, look their object up again on each call, and the server turns type ids into the player's
 * types and passes questions and orders to the player's parts. Calls that lack an object, type or
 * part end quietly with false, 0 or null, and most wrapper calls without an object are also
 * counted and logged once per operation. Loops over units and bases keep a list index in a cursor,
 * so a script opens one and asks for the next item until it gets null.
 */
#include "ai/script/AIClientScript.h"

#include <cstring>

#include "ai/analysis/AISettings.h"
#include "ai/analysis/AITypeInfo.h"
#include "ai/objects/AIWeaponShell.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIMilitary.h"
#include "ai/army/AITacticsArmyDestination.h"
#include "ai/army/AITacticsMilitarySkirmish.h"
#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/economy/AIEconomyFacts.h"
#include "ai/economy/AIHarvesterList.h"
#include "ai/economy/AIResourceElements.h"
#include "ai/expansion/AIExpansionTactic.h"
#include "ai/objects/AIMassObject.h"
#include "ai/objects/AIP.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIProduceCheck.h"
#include "ai/production/AIProduction.h"
#include "ai/production/AIResMgr.h"
#include "ai/production/AITacticsResource.h"
#include "ai/production/AIWorkers.h"
#include "ai/strategy/AIArmyComposition.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"

namespace {

// The empty-wrapper operations: one bit each (composition 0-2, unit 8-11,
// base 16-24) for the log-once rule, and the count of such calls.
DWORD g_dwEmptyWrapperLogged = 0;
DWORD g_dwEmptyWrapperCalls = 0;

// Counts each call but logs only the first per bit. Bit 9 gives mask 0x200: the first Harvest on
// an empty unit is logged, later ones only raise the count. A new operation needs a free bit below
// 32, or its message is lost behind the one it shares with.
void OnEmptyWrapper(int bit, const char* operation) {
  ++g_dwEmptyWrapperCalls;
  const DWORD mask = 1u << bit;
  if ((g_dwEmptyWrapperLogged & mask) != 0) return;
  g_dwEmptyWrapperLogged |= mask;
  XxxLog("AI script: %s called on an empty wrapper", operation);
}

// The type is looked up for the script's own player, so a wrapper without a script finds no type.
const SEntityType* TypeOf(const CAIClientScript* script, DWORD uniqueId) {
  return script != nullptr ? AIScriptEntityType(script->GetAIPlayer(), uniqueId) : nullptr;
}

CAIPlayer* PlayerOf(const CAIClientScript* script) { return script != nullptr ? script->GetAIPlayer() : nullptr; }

// The stages a type's chain is followed in each direction at most.
constexpr int kStageWalk = 8;

// A unit record that still holds its live entity.
SEntity* LiveEntity(const SAIEntity* record) {
  // The record must be current before its entity's fields are read, so this test has to stay ahead
  // of the DeadTime test.
  if (record == nullptr || record->pEntity == nullptr || !record->IsCurrent()) return nullptr;
  return record->pEntity->DeadTime == 0 ? record->pEntity : nullptr;
}

}  // namespace

DWORD AIScriptEmptyWrapperCalls() { return g_dwEmptyWrapperCalls; }
// The logged bits are cleared along with the count, so the next empty call of each operation is
// logged again.
void AIResetScriptEmptyWrapperCalls() {
  g_dwEmptyWrapperCalls = 0;
  g_dwEmptyWrapperLogged = 0;
}

const SEntityType* AIScriptEntityType(const CAIPlayer* player, DWORD uniqueId) {
  if (player == nullptr) return nullptr;
  // Index 0 means that no type has this id. Scripts pass ids freely, so callers treat the null
  // result as an ordinary case.
  const WORD index = GetEntityTypeIndexByUniqueId(uniqueId);
  if (index == 0) return nullptr;
  return GetPlayerEntityType(index, player->GetSlot());
}

// ---- The composition wrapper.

CAIScriptComposition::~CAIScriptComposition() { Release(0); }

// The handle is resolved on each call and no pointer is kept, so callers have to test for null
// every time.
CAIArmyComposition* CAIScriptComposition::Get() const { return CAIHandle<CAIArmyComposition>(m_hComposition).Get(); }

void CAIScriptComposition::SetType(DWORD type, float weight, bool lowResource, LONG minimum, LONG maximum) {
  CAIArmyComposition* composition = Get();
  if (composition == nullptr) {
    OnEmptyWrapper(0, "SetType");
    return;
  }
  // An id without a type is ignored silently; only a missing composition is counted and logged.
  const SEntityType* entityType = TypeOf(m_pScript, type);
  if (entityType == nullptr) return;
  // The low-resource choice is passed on as the value 2, not as 1.
  composition->m_Queue.SetEntry(entityType, weight, lowResource ? 2 : 0, 0.0f, minimum, maximum);
}

void CAIScriptComposition::Create() {
  // The old composition goes first, whatever follows. Without a player, or when the construction
  // throws, the wrapper is left empty and does not fall back to the old one.
  Release(0);
  CAIPlayer* player = PlayerOf(m_pScript);
  if (player == nullptr) return;
  CAIArmyComposition* composition = nullptr;
  try {
    composition = AINew<CAIArmyComposition>(player, player, 0.0f, 0.0f, nullptr, BYTE{0}, kAIScriptCompositionChoice);
  } catch (const std::exception&) {
    // Both kinds of exception end here, so a failed construction reaches the script only as an
    // empty wrapper.
    return;
  } catch (const CXxxCException&) {
    return;
  }
  // The handle is stored before registering, so the wrapper already refers to the composition
  // while Register runs.
  m_hComposition = composition->GetHandle();
  composition->Register();
}

void CAIScriptComposition::Release(DWORD word) {
  (void)word;
  // The pointer is fetched before the handle is cleared, and the handle is cleared before the
  // deletion. The wrapper is thus already empty while Delete runs, and a second Release finds
  // nothing to delete.
  CAIArmyComposition* composition = Get();
  m_hComposition = CXxxObjectHandle();
  if (composition != nullptr) composition->Delete();
}

// ---- The unit wrapper.

void CAIScriptUnit::Set(SAIEntity* record) {
  m_pRecord = record;
  // The entity id is noted beside the record so that Get can tell later whether the record still
  // stands for the same entity.
  m_eid = record != nullptr ? record->eid : EntityId();
}

SAIEntity* CAIScriptUnit::Get() const {
  // A live entity is not enough: the id noted by Set must match too. Otherwise a record that has
  // passed to another unit would take orders meant for the first.
  if (m_pRecord == nullptr || LiveEntity(m_pRecord) == nullptr || !m_pRecord->Matches(m_eid)) return nullptr;
  return m_pRecord;
}

bool CAIScriptUnit::IsFree() {
  SAIEntity* record = Get();
  if (record == nullptr) {
    OnEmptyWrapper(8, "IsFree");
    return false;
  }
  // A record with references is not free, even if its own IsFree would say so.
  if (record->References.dwCount != 0) return false;
  // A member of an army or tactic is not free, busy or not.
  if (const CAIE* mover = record->GetArmyElement(); mover != nullptr && mover->GetUnitArmy() != nullptr) return false;
  return record->IsFree();
}

bool CAIScriptUnit::Harvest(SAIEntity* target) {
  SAIEntity* record = Get();
  if (record == nullptr) {
    OnEmptyWrapper(9, "Harvest");
    return false;
  }
  CAIPlayer* player = PlayerOf(m_pScript);
  SEntity* source = LiveEntity(target);
  if (player == nullptr || source == nullptr) return false;
  const SAIEconomyFacts& facts = AIGetEconomyFacts();
  // Without the lookup the kind is -1, which the range test below refuses.
  const LONG kind = facts.pfnResourceKind != nullptr ? facts.pfnResourceKind(source) : -1;
  // The kind is narrowed to a byte for the order. Unchecked, 256 would turn into kind 0.
  if (kind < 0 || kind > 255) return false;
  // Written as "not greater than zero" so that an amount that is not a number is refused as well
  // as an empty source.
  if (facts.pfnResourceAmount == nullptr || !(facts.pfnResourceAmount(source) > 0.0f)) return false;
  // Wood sends 0, and each other kind sends 1.
  const BYTE flag = kind == kAIScriptWood ? 0 : 1;
  return player->OrderHarvest(record->pEntity, source, static_cast<BYTE>(kind), flag) != nullptr;
}

// Sends the unit by way of an army: it joins a destination tactic that already fits its position
// and goal, or a new one made for it. No result is returned, so a script can't see whether the
// order was taken.
void CAIScriptUnit::GoToBase(CAIScriptBase* base) {
  SAIEntity* record = Get();
  if (record == nullptr) {
    OnEmptyWrapper(10, "GoToBase");
    return;
  }
  CAIPlayer* player = PlayerOf(m_pScript);
  CAIP_Base* target = base != nullptr ? base->Get() : nullptr;
  // The army element is required before a tactic is looked for or made, so that no new tactic is
  // left without a unit.
  if (player == nullptr || target == nullptr || record->GetArmyElement() == nullptr) return;
  // A base that can't be reached from the unit's position asks for transport, and the tactic
  // searched for is matched with the same choice.
  const bool transport = !CanReachBase(base);
  const MapPos from = record->pEntity->mpPos;
  MapPos to;
  target->GetMapPos(&to);
  CAITactics_ArmyDestination* tactic = CAITactics_ArmyDestination::FindJoinable(
      player, from, kAIScriptJoinCircle, to, kAIScriptJoinDestination, transport);
  if (tactic == nullptr) {
    try {
      tactic = AINew<CAITactics_ArmyDestination>(player, player);
    } catch (const std::exception&) {
      return;
    } catch (const CXxxCException&) {
      return;
    }
    // Only a new tactic gets its destination here. One that was found keeps its own, which may
    // differ slightly from this base's position.
    tactic->SetDestination(to, kAIScriptArrivalRadius, transport);
  }
  if (CAIE_Army* unit = AIArmyElementOf(record, true)) unit->JoinArmy(tactic->GetArmy());
  // Harvest refuses kinds below 0, so -1 stands for no assigned kind: a gatherer under way to a
  // base is no longer tied to a resource.
  if (auto* gatherer = dynamic_cast<CAIE_Gatherer*>(record->apElements[eAIElementHarvester]))
    gatherer->SetAssignedKind(-1);
}

// Only the reached byte of the distance query matters; the distance is dropped. A missing base
// gives false without being logged, as the empty-wrapper rule here concerns the unit.
bool CAIScriptUnit::CanReachBase(CAIScriptBase* base) {
  SAIEntity* record = Get();
  if (record == nullptr) {
    OnEmptyWrapper(11, "CanReachBase");
    return false;
  }
  CAIP_Base* target = base != nullptr ? base->Get() : nullptr;
  if (target == nullptr) return false;
  BYTE reached = 0;
  target->DistanceTo(record->pEntity->mpPos, &reached);
  return reached != 0;
}

// ---- The base wrapper.

void CAIScriptBase::Set(CAIP_Base* base) { m_hBase = base != nullptr ? base->GetHandle() : CXxxObjectHandle(); }

// Besides resolving, the base must belong to the script's player and still be in that player's
// list. A base that was taken off the list reads as empty even if its object still exists.
CAIP_Base* CAIScriptBase::Get() const {
  CAIP_Base* base = CAIHandle<CAIP_Base>(m_hBase).Get();
  CAIPlayer* player = PlayerOf(m_pScript);
  const CAIP_BaseList* list = AIGetBaseList(player);
  if (base == nullptr || list == nullptr || base->GetAIPlayer() != player || !list->HasBase(base)) return nullptr;
  return base;
}

bool CAIScriptBase::ProduceAt(DWORD type, bool anyCost) {
  CAIP_Base* base = Get();
  if (base == nullptr) {
    OnEmptyWrapper(16, "ProduceAt");
    return false;
  }
  const SEntityType* entityType = TypeOf(m_pScript, type);
  CAIP_Production* production = AIGetProduction(PlayerOf(m_pScript));
  if (entityType == nullptr || production == nullptr) return false;
  // The producer is searched for from the base's position, and finding none ends the call before
  // any plan is made.
  CAIE_Producer* producer = production->FindProducer(entityType, base->m_mpPos, false, nullptr);
  if (producer == nullptr) return false;
  // Any cost drops the affordability check, so the plan may be made before the stock covers it.
  return production->PlanProduction(entityType, producer, anyCost ? 0 : CAIP_Production::kPlanAfford, nullptr,
                                    nullptr);
}

// Counts the player's live harvesters that gather this resource and have this base as their
// nearest. Going by the nearest base counts a worker for one base only, so the bases' results can
// be added up.
LONG CAIScriptBase::CountWorkers(BYTE resource, bool busyOnly) {
  CAIP_Base* base = Get();
  if (base == nullptr) {
    OnEmptyWrapper(17, "CountWorkers");
    return 0;
  }
  CAIPlayer* player = PlayerOf(m_pScript);
  const CAIP_ResMgr* manager = AIGetResMgr(player);
  const CAIHarvesterList* harvesters = manager != nullptr ? manager->GetHarvesterList() : nullptr;
  const CAIP_BaseList* list = AIGetBaseList(player);
  if (harvesters == nullptr || list == nullptr) return 0;
  const SAIEconomyFacts& facts = AIGetEconomyFacts();
  if (facts.pfnHarvestingKind == nullptr) return 0;
  LONG count = 0;
  for (const _VElement* node = harvesters->GetElements().head; node != nullptr; node = node->next) {
    const CAIE* gatherer = static_cast<const CAIElementLink*>(node)->m_pElement;
    const SEntity* entity = gatherer != nullptr ? gatherer->GetEntity() : nullptr;
    if (entity == nullptr || entity->DeadTime != 0 || entity->Owner != player->GetSlot()) continue;
    if (facts.pfnHarvestingKind(entity) != static_cast<LONG>(resource)) continue;
    // Only a record that says free is skipped; a gatherer without a record counts as busy.
    if (busyOnly && gatherer->GetRecord() != nullptr && gatherer->GetRecord()->IsFree()) continue;
    if (list->GetNearestBase(entity->mpPos, nullptr) == base) ++count;
  }
  return count;
}

// The room argument has no effect. The site comes from the harvest-site lookup and is returned as
// the player's record of it, or null when there is no site.
SAIEntity* CAIScriptBase::GetHarvestSite(BYTE resource, BYTE withRoom) {
  (void)withRoom;
  CAIP_Base* base = Get();
  if (base == nullptr) {
    OnEmptyWrapper(18, "GetHarvestSite");
    return nullptr;
  }
  CAIPlayer* player = PlayerOf(m_pScript);
  const SAIResourceTacticFacts& facts = AIResourceTacticFacts();
  if (facts.pfnHarvestSite == nullptr) return nullptr;
  SEntity* site = facts.pfnHarvestSite(player, base, resource);
  return site != nullptr ? player->GetEntityRecord(site) : nullptr;
}

// An unset cursor makes the first NextUnit return null, so a script's loop needs no test of its
// own for an empty base.
SAIScriptCursor CAIScriptBase::FirstUnit() {
  SAIScriptCursor cursor;
  CAIPlayer* player = PlayerOf(m_pScript);
  const CAIP_ResMgr* manager = AIGetResMgr(player);
  if (Get() == nullptr) {
    OnEmptyWrapper(19, "FirstUnit");
    return cursor;
  }
  if (manager == nullptr || manager->GetHarvesterList() == nullptr) return cursor;
  cursor.bSet = 1;
  return cursor;
}

SAIEntity* CAIScriptBase::NextUnit(SAIScriptCursor* cursor) {
  CAIP_Base* base = Get();
  if (base == nullptr) {
    OnEmptyWrapper(20, "NextUnit");
    return nullptr;
  }
  CAIPlayer* player = PlayerOf(m_pScript);
  const CAIP_ResMgr* manager = AIGetResMgr(player);
  const CAIHarvesterList* harvesters = manager != nullptr ? manager->GetHarvesterList() : nullptr;
  const CAIP_BaseList* list = AIGetBaseList(player);
  if (cursor == nullptr || cursor->bSet == 0 || harvesters == nullptr || list == nullptr) return nullptr;
  const _VElement* node = harvesters->GetElements().head;
  // The cursor holds a position, not a node, so a node deleted between two calls leaves no stale
  // pointer. The price is a walk from the head each time, and harvesters added or removed in
  // between shift the positions.
  for (DWORD skip = 0; node != nullptr && skip < cursor->dwNext; ++skip) node = node->next;
  for (; node != nullptr; node = node->next) {
    // Counted before the tests, so skipped elements are not looked at again. If element 0 is
    // refused and element 1 fits, the call returns 1 and leaves the position at 2.
    ++cursor->dwNext;
    const CAIE* element = static_cast<const CAIElementLink*>(node)->m_pElement;
    SAIEntity* record = element != nullptr ? element->GetRecord() : nullptr;
    const SEntity* entity = LiveEntity(record);
    if (entity == nullptr || entity->Owner != player->GetSlot()) continue;
    // The nearest base is measured by ground here, while CountWorkers uses the other query. The
    // units listed and the workers counted for a base may therefore differ.
    if (list->GetNearestBaseByGround(entity->mpPos, nullptr, 2) == base) return record;
  }
  // Closes the cursor at the end of the list, so further calls return null even if harvesters are
  // added later.
  cursor->bSet = 0;
  return nullptr;
}

float CAIScriptBase::GetDistanceToUnit(SAIEntity* unit, bool lessRadius) {
  CAIP_Base* base = Get();
  const SEntity* entity = LiveEntity(unit);
  // An empty base or dead unit gives 0 and no log entry, the same value as a unit standing inside
  // the radius.
  if (base == nullptr || entity == nullptr) return 0.0f;
  BYTE reached = 0;
  float distance = base->DistanceTo(entity->mpPos, &reached);
  // The radius comes off only a distance that was reached; any other is returned as measured. A
  // reached distance of 12 with a radius of 15 gives 0, not -3.
  if (lessRadius && reached != 0) {
    distance -= base->xmGetRadius();
    if (distance < 0.0f) distance = 0.0f;
  }
  return distance;
}

float CAIScriptBase::GetDistanceToObject(CAIMassObject* object, bool lessRadius) {
  CAIP_Base* base = Get();
  if (base == nullptr || object == nullptr) return 0.0f;
  MapPos at;
  object->GetMapPos(&at);
  BYTE reached = 0;
  float distance = base->DistanceTo(at, &reached);
  // The base's radius depends on the argument and on reaching the object, but the object's own
  // radius comes off in each case. With distance 30, base radius 8 and object radius 5, the result
  // is 17 with both and 25 without the base's.
  if (lessRadius && reached != 0) distance -= base->xmGetRadius();
  distance -= object->xmGetRadius();
  return distance > 0.0f ? distance : 0.0f;
}

LONG CAIScriptBase::CountUnits(LONG type) {
  CAIP_Base* base = Get();
  if (base == nullptr) {
    OnEmptyWrapper(23, "CountUnits");
    return 0;
  }
  // For all types only members are counted; plans come in only when a type is named.
  if (type == kAIScriptAllTypes) return static_cast<LONG>(base->CountMembers(nullptr));
  const SEntityType* entityType = TypeOf(m_pScript, static_cast<DWORD>(type));
  if (entityType == nullptr) return 0;
  // Plans count for the named type alone. Its other stages, added below, bring only their members.
  LONG count = static_cast<LONG>(base->CountMembersAndPlansOfType(entityType));
  // The members of the type's other stages, each once (the walks are
  // bounded: a chain read from data may loop).
  CAIP_TypeInfo* info = AIGetTypeInfoPart(PlayerOf(m_pScript));
  if (info == nullptr) return count;
  // Room for the type itself and eight stages each way, 17 in all. The array can't overflow while
  // both walks stay within kStageWalk.
  const SEntityType* seen[kStageWalk * 2 + 1] = {entityType};
  std::size_t seenCount = 1;
  // False means the chain ended or came back to a stage already counted, and stops the walk in
  // that direction. If A leads to B and B to A, B is counted once and the walk stops at A.
  const auto countStage = [&](const SEntityType* stage) {
    if (stage == nullptr) return false;
    for (std::size_t i = 0; i < seenCount; ++i)
      if (seen[i] == stage) return false;
    seen[seenCount++] = stage;
    count += static_cast<LONG>(base->CountMembers(stage));
    return true;
  };
  // Direction 0 follows the next stages and 1 the previous ones, both starting from the named
  // type. The seen list is shared, so a stage reachable both ways is counted once.
  for (int direction = 0; direction < 2; ++direction) {
    const SEntityType* at = entityType;
    for (int step = 0; step < kStageWalk; ++step) {
      const SAITypeInfo* record = info->GetTypeRecord(at, false);
      const SEntityType* next =
          record == nullptr ? nullptr : (direction == 0 ? record->pNextStage : record->pPreviousStage);
      if (!countStage(next)) break;
      at = next;
    }
  }
  return count;
}

float CAIScriptBase::GetResourceLeft(BYTE resource) {
  CAIP_Base* base = Get();
  if (base == nullptr) {
    OnEmptyWrapper(24, "GetResourceLeft");
    return 0.0f;
  }
  const SAIResourceTacticFacts& facts = AIResourceTacticFacts();
  const SAIEconomyFacts& economy = AIGetEconomyFacts();
  if (facts.pfnHarvestSite == nullptr || economy.pfnResourceAmount == nullptr) return 0.0f;
  // Only the one site chosen for this base and resource is measured, not all deposits around it.
  // No site reads as 0, like an exhausted one.
  const SEntity* site = facts.pfnHarvestSite(PlayerOf(m_pScript), base, resource);
  return site != nullptr ? economy.pfnResourceAmount(site) : 0.0f;
}

// ---- The script server.

CAIClientScript::CAIClientScript(CAIPlayer* player)
    : m_Composition(this), m_Unit(this), m_Base(this), m_pPlayer(player) {}

// Destroying the members runs the composition wrapper's destructor, which deletes the composition
// the script still holds.
CAIClientScript::~CAIClientScript() = default;

bool CAIClientScript::TimePast(float minutes, float seconds) {
  if (m_pPlayer == nullptr) return false;
  // Truncated toward zero; values past the 32-bit range count as its end.
  auto whole = [](float value, float scale) -> double {
    // The cap of 1e9 comes before the conversion because a float too large for the integer type
    // has no defined result. Negative values and values that are not numbers become 0.
    const double truncated = value >= 0.0f ? static_cast<double>(static_cast<long long>(value < 1e9f ? value : 1e9f))
                                           : 0.0;
    return truncated * scale;
  };
  // Each part is cut before it is scaled, so 1.5 minutes and 30.9 seconds make 60000 + 30000 =
  // 90000 ms. Half a minute has to be passed as seconds.
  double milliseconds = whole(minutes, 60000.0) + whole(seconds, 1000.0);
  // The cap must come before the narrowing: 71583 minutes are 4294980000 ms, already more than a
  // DWORD holds.
  if (milliseconds > 4294967295.0) milliseconds = 4294967295.0;
  const DWORD time = static_cast<DWORD>(milliseconds);
  const CAIP_Settings* settings = AIGetSettings(m_pPlayer);
  const DWORD scaled = settings != nullptr ? static_cast<DWORD>(settings->ScaleTime(time)) : time;
  // Strictly greater, so the time is not yet past at the exact millisecond.
  return m_pPlayer->GetPassStamp() > scaled;
}

bool CAIClientScript::BuildEntity(DWORD type) {
  CAIP_Workers* workers = AIGetWorkers(m_pPlayer);
  const SEntityType* entityType = AIScriptEntityType(m_pPlayer, type);
  if (workers == nullptr || entityType == nullptr) return false;
  // Only the type and the checks are filled in; the script can't choose a position.
  SAIBuildingRequest request;
  request.pType = entityType;
  request.dwFlags = kAIScriptBuildChecks;
  return workers->PlanBuilding(request);
}

bool CAIClientScript::ProduceEntity(DWORD type, bool canWait, bool wideSearch) {
  CAIP_Production* production = AIGetProduction(m_pPlayer);
  const SEntityType* entityType = AIScriptEntityType(m_pPlayer, type);
  if (production == nullptr || entityType == nullptr) return false;
  // The two choices work independently: not waiting demands that the price is covered now, and the
  // wide search adds the short-queue option. False and true together set both bits.
  const DWORD options =
      (canWait ? 0 : CAIP_Production::kPlanAfford) | (wideSearch ? CAIP_Production::kPlanShortQueue : 0);
  return production->PlanProduction(entityType, nullptr, options, nullptr, nullptr);
}

CAIThink* CAIClientScript::SetResourceHarvestRatio(DWORD unused, float gemGoldLimit, float woodShareLimit) {
  (void)unused;
  if (m_pPlayer == nullptr) return nullptr;
  CAITactics_Resource1* tactic = nullptr;
  try {
    tactic = AINew<CAITactics_Resource1>(m_pPlayer, m_pPlayer);
  } catch (const std::exception&) {
    return nullptr;
  } catch (const CXxxCException&) {
    return nullptr;
  }
  if (tactic == nullptr) return nullptr;
  // The limits are set after construction, so the tactic's constructor doesn't see them. They are
  // stored as the script gave them, without a range check.
  tactic->m_fGemGoldLimit = gemGoldLimit;
  tactic->m_fWoodShareLimit = woodShareLimit;
  return tactic;
}

CAIThink* CAIClientScript::SetMilitary1Tactics() {
  if (m_pPlayer == nullptr) return nullptr;
  try {
    // A failed construction becomes null, so the script has to test the result.
    return AINew<CAITactics_Military_Skirmish2>(m_pPlayer, m_pPlayer);
  } catch (const std::exception&) {
    return nullptr;
  } catch (const CXxxCException&) {
    return nullptr;
  }
}

CAIThink* CAIClientScript::SetExp1Tactics() {
  if (m_pPlayer == nullptr) return nullptr;
  try {
    return AINew<CAITactics_SkirmishExpand1>(m_pPlayer, m_pPlayer);
  } catch (const std::exception&) {
    return nullptr;
  } catch (const CXxxCException&) {
    return nullptr;
  }
}

WORD CAIClientScript::GetNumEntity(DWORD type) {
  const SEntityType* entityType = AIScriptEntityType(m_pPlayer, type);
  return entityType != nullptr ? m_pPlayer->CountOwned(entityType) : 0;
}

WORD CAIClientScript::GetNumEntityCompleted(DWORD type) {
  // Works on the understanding that the owned count includes those still to come: 5 owned with 2
  // on the way gives 3. The subtraction runs in int, hence the cast back to WORD.
  return static_cast<WORD>(GetNumEntity(type) - GetNumEntityComeToBorn(type));
}

WORD CAIClientScript::GetNumEntityComeToBorn(DWORD type) {
  const SEntityType* entityType = AIScriptEntityType(m_pPlayer, type);
  return entityType != nullptr ? m_pPlayer->CountOwnedGoals(entityType) : 0;
}

// Research is looked up by type id like a unit or building, and any nonzero owned count is a yes.
bool CAIClientScript::IsResearched(DWORD type) {
  const SEntityType* entityType = AIScriptEntityType(m_pPlayer, type);
  return entityType != nullptr && m_pPlayer->CountOwned(entityType) != 0;
}

bool CAIClientScript::IsUnderResearch(DWORD type) {
  const SEntityType* entityType = AIScriptEntityType(m_pPlayer, type);
  return entityType != nullptr && m_pPlayer->CountOwnedGoals(entityType) != 0;
}

bool CAIClientScript::CanProduceByTechTree(DWORD type) {
  const CAIP_ProduceCheck* check = AIGetProduceCheck(m_pPlayer);
  const SEntityType* entityType = AIScriptEntityType(m_pPlayer, type);
  return check != nullptr && entityType != nullptr && check->MeetsProduceRequirements(entityType);
}

bool CAIClientScript::HasProducer(DWORD type) {
  const CAIP_ProduceCheck* check = AIGetProduceCheck(m_pPlayer);
  const SEntityType* entityType = AIScriptEntityType(m_pPlayer, type);
  // The tech requirements are tested first, so false may mean a missing requirement as well as a
  // missing producer. CanProduceByTechTree tells the two apart.
  return check != nullptr && entityType != nullptr && check->MeetsProduceRequirements(entityType) &&
         check->HasProducer(entityType);
}

bool CAIClientScript::HasFreeProducer(DWORD type) {
  const CAIP_ProduceCheck* check = AIGetProduceCheck(m_pPlayer);
  const SEntityType* entityType = AIScriptEntityType(m_pPlayer, type);
  return check != nullptr && entityType != nullptr && check->MeetsProduceRequirements(entityType) &&
         check->HasFreeProducer(entityType, 0, false, false);
}

bool CAIClientScript::HasEnoughtResourceToProduce(DWORD type) {
  const CAIP_ProduceCheck* check = AIGetProduceCheck(m_pPlayer);
  const SEntityType* entityType = AIScriptEntityType(m_pPlayer, type);
  return check != nullptr && entityType != nullptr && check->CanAffordProduce(entityType, false);
}

bool CAIClientScript::HasEnoughtResourceToBuild(DWORD type) {
  const CAIP_ProduceCheck* check = AIGetProduceCheck(m_pPlayer);
  const SEntityType* entityType = AIScriptEntityType(m_pPlayer, type);
  return check != nullptr && entityType != nullptr && check->CanAffordBuild(entityType, false);
}

LONG CAIClientScript::GetNumFreeHeadroom() {
  if (m_pPlayer == nullptr) return 0;
  const LONG free = m_pPlayer->GetCapacity(true) - m_pPlayer->GetUsedCapacity();
  // Use can exceed capacity, for instance 45 used with room for 40. The script then gets 0, not
  // -5.
  return free > 0 ? free : 0;
}

LONG CAIClientScript::GetSupportedHeadroom() { return m_pPlayer != nullptr ? m_pPlayer->GetCapacity(true) : 0; }

LONG CAIClientScript::GetNumUsedHeadroom() { return m_pPlayer != nullptr ? m_pPlayer->GetUsedCapacity() : 0; }

LONG CAIClientScript::GetNumMaxHeadroom() { return kAIScriptMaxHeadroom; }

DWORD CAIClientScript::GetFrameNum() { return m_pPlayer != nullptr ? m_pPlayer->GetFrameNumber() : 0; }

LONG CAIClientScript::GetPlayerId() { return m_pPlayer != nullptr ? m_pPlayer->GetSlot() : 0; }

LONG CAIClientScript::GetNationId() { return m_pPlayer != nullptr ? m_pPlayer->GetRace() : 0; }

// Returns the player slot of the enemy with the greatest noted power, whereas GetNationId returns
// a race. Slot 0 is also the answer when there is no enemy or no military part.
LONG CAIClientScript::GetEnemyNationId() {
  const CAIP_Military* military = AIGetMilitary(m_pPlayer);
  if (military == nullptr) return 0;
  LONG best = 0;
  bool found = false;
  float strongest = 0.0f;
  for (int slot = 0; slot < kAIMilitarySlots; ++slot) {
    if (GetPlayerRelation(m_pPlayer->GetSlot(), slot) != kRelationEnemy) continue;
    const float power = military->m_PlayerPower[slot].Power.m_fValue;
    // The found flag lets the first enemy in even with a power of 0. The strict comparison keeps
    // the lower slot on a tie: slots 2 and 5 with 30 each give 2.
    if (!found || power > strongest) {
      found = true;
      best = slot;
      strongest = power;
    }
  }
  return best;
}

float CAIClientScript::GetRandom(float low, float high) {
  // Without a player the low bound is returned and no random number is drawn.
  return m_pPlayer != nullptr ? m_pPlayer->RandomFloat(low, high) : low;
}

float CAIClientScript::GetResourceAmount(BYTE resource) {
  const CAIP_ProduceCheck* check = AIGetProduceCheck(m_pPlayer);
  return check != nullptr ? check->FreeStock(resource) : 0.0f;
}

// Accepts the call and does nothing, so scripts that use it keep running.
void CAIClientScript::AIDebugMessage(DWORD word) { (void)word; }

SAIScriptCursor CAIClientScript::BaseQuery_Ini() {
  SAIScriptCursor cursor;
  if (AIGetBaseList(m_pPlayer) != nullptr) cursor.bSet = 1;
  return cursor;
}

CAIP_Base* CAIClientScript::BaseQuery_GetNext(SAIScriptCursor* cursor) {
  const CAIP_BaseList* list = AIGetBaseList(m_pPlayer);
  if (cursor == nullptr || cursor->bSet == 0 || list == nullptr) return nullptr;
  const auto& bases = list->GetBases();
  // The size is read afresh on each call, so the index stays in range even if the list has shrunk
  // since the last one. Reaching the end closes the cursor for good.
  if (cursor->dwNext >= bases.size()) {
    cursor->bSet = 0;
    return nullptr;
  }
  return bases[cursor->dwNext++];
}

// ---- The include step's text view and folder rule.

bool CAIScriptText::Contains(const char* pattern) const {
  // Tested before the text, so an empty or null pattern matches even when there is no text.
  if (pattern == nullptr || pattern[0] == '\0') return true;
  if (m_pszText == nullptr) return false;
  return std::strstr(m_pszText, pattern) != nullptr;
}

// Turns a bare script name into a path below the data folder. The output string is written only on
// success.
DWORD AIScriptIncludePath(const char* dataFolder, const char* name, std::string* out) {
  if (name == nullptr || out == nullptr) return XXX_E_BADFORMAT;
  const std::size_t length = std::strlen(name);
  // Names of 1 to 63 characters pass; the 64th is refused.
  if (length == 0 || length > 63) return XXX_E_BADFORMAT;
  // A name may hold no separator, colon or double dot, so it can't lead out of the folder chosen
  // below. This also refuses harmless names such as "a..b".
  if (std::strpbrk(name, "\\/:") != nullptr || std::strstr(name, "..") != nullptr) return XXX_E_BADFORMAT;
  const CAIScriptText text(name);
  // The marker counts anywhere in the name and in this exact case, so "a.ailib.txt" goes to the
  // library folder but "a.AILIB" to Temp. Nothing is put between the data folder and "Ai", so the
  // folder has to end in its own separator.
  const bool library = text.Contains(".ailib") || text.Contains(".aiscript");
  *out = std::string(dataFolder != nullptr ? dataFolder : "") + (library ? "Ai\\" : "Ai\\Temp\\") + name;
  return XXX_OK;
}
