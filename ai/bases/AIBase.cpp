/*
 * Groups buildings into AI bases and answers questions about them: which members they hold, which
 * units and armies are near, where to build, and where their front and rear lie. A building
 * element owns a member object, and that member belongs to at most one base at a time; AddMember
 * and RemoveMember keep the base's element chain and the member's back pointer in step. The common
 * base part does the membership, reach and threat work, while the own, enemy and neutral kinds
 * extend RemoveMember so that the base list is told when the last member goes. World data comes
 * through optional function pointers, tested before use, with a fallback result when one is
 * absent. Costly searches sit behind timers, so their results may be as old as the timer's period.
 */
#include "ai/bases/AIBase.h"

#include <algorithm>
#include <cstdio>

#include "ai/army/AIArmy.h"
#include "ai/army/AIMassCenter.h"
#include "ai/analysis/AIMilitaryBlock.h"
#include "ai/army/AIMilitary.h"
#include "ai/bases/AIBaseList.h"
#include "ai/bases/AIBasePlacement.h"
#include "ai/economy/AIEconomyFacts.h"
#include "ai/economy/AIPlan.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/economy/AIProducer.h"
#include "ai/production/AIProduction.h"
#include "ai/production/AIResMgr.h"
#include "ai/production/AIWorkers.h"
#include "ai/economy/AIHarvesterList.h"
#include "core/errors/ResultCodes.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/EntityType.h"
#include "world/math/FastMath.h"
#include "world/attributes/control/CommandController.h"
#include "world/entities/Entity.h"

// ---- Membership and building elements.

CAIE_BaseMember::CAIE_BaseMember(SAIEntity* record, SEntity* entity) : CAIE(nullptr) {
  m_pRecord = record;
  m_pEntity = entity;
}

// Leaving the base here keeps its element chain from naming a dead member. If the base has already
// let the member go, m_pBase is null and nothing happens.
CAIE_BaseMember::~CAIE_BaseMember() {
  if (m_pBase != nullptr) m_pBase->RemoveMember(this);
}

CAIP* CAIE_BaseMember::GetBase() const { return m_pBase; }

// Creates the member that bases will hold and enters the element in the list. emplace leaves an
// existing entry alone, so if a record is registered twice the lookup keeps naming the first
// building.
CAIE_Building::CAIE_Building(CAIP_BaseList* list, SAIEntity* record, SEntity* entity) : CAIE(nullptr), m_pList(list) {
  m_pRecord = record;
  m_pEntity = entity;
  CAIPlayer* player = list != nullptr ? list->GetAIPlayer() : nullptr;
  m_pMember = AINew<CAIE_BaseMember>(player, record, entity);
  if (list != nullptr) {
    list->AddElement(this);
    if (record != nullptr) list->m_BuildingOfRecord.emplace(record, this);
  }
}

CAIE_Building::~CAIE_Building() {
  // The record's slot never names a deleted element (a record's slot is
  // the only place that read its record here: an element the list keeps
  // alone may outlive the records).
  if (m_bInSlot != 0 && m_pRecord != nullptr && m_pRecord->apElements[eAIElementConstruction] == this)
    m_pRecord->apElements[eAIElementConstruction] = nullptr;
  // The lookup is touched only while the list still owns this element, and the entry goes only if
  // it names this very building. A second element for the same record must not erase the first
  // one's entry.
  if (m_pList != nullptr && m_pPart == m_pList && m_pRecord != nullptr) {
    const auto found = m_pList->m_BuildingOfRecord.find(m_pRecord);
    if (found != m_pList->m_BuildingOfRecord.end() && found->second == this) m_pList->m_BuildingOfRecord.erase(found);
  }
  if (m_pPart != nullptr) m_pPart->RemoveElement(this);
  // The member leaves its base while this element still names it, so that
  // a base founded by this building forgets its founder.
  if (m_pMember != nullptr) {
    // RemoveMember clears the member's back pointer, so the member's own destructor finds no base
    // and does not leave a second time.
    if (CAIP_BaseStd* base = m_pMember->GetBaseStd()) base->RemoveMember(m_pMember);
    CAIE_BaseMember* member = m_pMember;
    m_pMember = nullptr;
    member->Delete();
  }
}

// A building stores no base of its own: the answer comes from its member, so moving the member
// between bases needs no update here.
CAIP* CAIE_Building::GetBase() const { return m_pMember != nullptr ? m_pMember->GetBase() : nullptr; }

// A progress below 0 or from 100 upwards counts as complete: -1 and 100 give true, 99.5 gives
// false. Without an entity or a progress function the building is taken as complete.
bool CAIE_Building::IsComplete() const {
  const SAIEconomyFacts& facts = AIGetEconomyFacts();
  if (m_pEntity == nullptr || facts.pfnConstructionProgress == nullptr) return true;
  const float progress = facts.pfnConstructionProgress(m_pEntity);
  return progress < 0.0f || progress >= 100.0f;
}

void CAIE_Building::Init() {
  if (m_pList != nullptr) m_pList->ClassifyBuilding(this);
}

// ---- The common base part.

void CAIP_BaseStd::Construct(CAIPlayer* player) {
  // Shared by the fresh and the loading constructor, so both start with the same player, reach
  // timer and blank position.
  m_pAIPlayer = player;
  m_ReachTimer.Init(player, kAIBaseReachPeriod);
  m_mpPos = MapPos();
}

CAIP_BaseStd::CAIP_BaseStd(CAIPlayer* player, const char* name, DWORD flags) {
  Construct(player);
  Attach(player, false);
  m_dwFlags = flags;
  if (name != nullptr) m_sName = name;
}

// Can run only while the player's archive is being read; with no archive, or one that is saving,
// it throws before the base is attached. It reads no fields itself: that is the work of SaveLoad.
CAIP_BaseStd::CAIP_BaseStd(SAILoad, CAIPlayer* player) {
  Construct(player);
  CXxxMemStream* stream = player->GetCurrentArchive();
  if (stream == nullptr || stream->IsSaving()) throw CXxxException(XXX_E_BADFORMAT);
  Attach(player, false);
}

// Takes the head member off until the chain is empty, which ends only because each chained member
// has this base as its m_pBase; RemoveMember ignores any other. In a destructor the common
// RemoveMember runs, not that of a derived class, so emptying the chain here does not ask the list
// to remove the base again.
CAIP_BaseStd::~CAIP_BaseStd() {
  while (m_Elements.head != nullptr) {
    auto* member = static_cast<CAIE_BaseMember*>(static_cast<CAIElementLink*>(m_Elements.head)->m_pElement);
    RemoveMember(member);
  }
}

MapPos* CAIP_BaseStd::GetMapPos(MapPos* out) const {
  *out = m_mpPos;
  return out;
}

CellPos* CAIP_BaseStd::xmGetPos(CellPos* out) const {
  *out = m_mpPos.sp;
  return out;
}

// The radius is measured from the position, so changing one without the other would leave distance
// tests with a stale extent.
void CAIP_BaseStd::SetPosition(const MapPos& pos) {
  m_mpPos = pos;
  RefreshRadius();
}

void CAIP_BaseStd::RefreshRadius() {
  // The members are buildings, which never move: the radius changes only
  // with the members and the position, so it is worked out again then.
  float radius = 0.0f;
  CellPos centre;
  xmGetPos(&centre);
  for (_VElement* link = m_Elements.head; link != nullptr; link = link->next) {
    const CAIE* member = static_cast<CAIElementLink*>(link)->m_pElement;
    if (member == nullptr || member->GetEntity() == nullptr) continue;
    CellPos cell;
    member->xmGetPos(&cell);
    // The radius reaches to the far edge of the outermost member, not to its centre. A member 5
    // cells away with radius 2 gives 7 and one 3 cells away with radius 6 gives 9, so the base
    // gets 9. With no members it is 0.
    radius = std::max(radius, xmCellDistance(centre, cell) + member->xmGetRadius());
  }
  m_fRadius = radius;
}

// One function serves saving and loading, so the order of these calls is the archive layout.
// Derived classes call it first and put their own fields after it; a field moved or added on one
// side breaks the reading of existing archives.
void CAIP_BaseStd::SaveLoad(CXxxMemStream& stream) {
  WriteCheckWord(stream);
  SerializeText(stream, m_sName);
  SerializeValue(stream, m_dwFlags);
  AISerializeMapPosition(stream, m_mpPos);
  SerializeValue(stream, m_fRadius);
  SerializeMembers(stream);
}

// Adding a member twice does nothing. A member of another base leaves that one first, so it is
// never in two chains; the old base then does its own follow-up, which may include its removal
// from the list if this was its last member.
void CAIP_BaseStd::AddMember(CAIE_BaseMember* member) {
  if (member == nullptr) return;
  if (member->m_pBase == this) return;
  if (member->m_pBase != nullptr) member->m_pBase->RemoveMember(member);
  AddElement(member);
  member->m_pBase = this;
  // Must follow the chain change, because the radius is computed from the members now in the
  // chain.
  RefreshRadius();
}

void CAIP_BaseStd::RemoveMember(CAIE_BaseMember* member) {
  if (member == nullptr || member->m_pBase != this) return;
  RemoveElement(member);
  member->m_pBase = nullptr;
  // Both cached pointers are plain pointers into the membership, so they are dropped with the
  // member they name.
  if (m_pCentreMember == member) m_pCentreMember = nullptr;
  if (m_pRepresentative == member) m_pRepresentative = nullptr;
  RefreshRadius();
}

// Finds or makes the building element for a record through the list, then adds that building's
// member. A null record or a missing list is ignored, but a record from another player's view
// throws.
void CAIP_BaseStd::AddMember(SAIEntity* record) {
  if (record == nullptr) return;
  CAIP_BaseList* list = AIGetBaseList(m_pAIPlayer);
  if (list == nullptr) return;
  // A base names only buildings of its own player's view.
  if (record->pAIPlayer != m_pAIPlayer) throw CXxxException(XXX_E_BADFORMAT);
  CAIE_Building* building = list->RegisterBuilding(record, false);
  if (building != nullptr) AddMember(building->GetMember());
}

CAIE_BaseMember* CAIP_BaseStd::GetFirstMember() const {
  return m_Elements.head != nullptr
             ? static_cast<CAIE_BaseMember*>(static_cast<CAIElementLink*>(m_Elements.head)->m_pElement)
             : nullptr;
}

// Takes the first member in chain order whose type carries the main building flag, so with several
// such buildings the one that joined the chain ahead of the others is the answer. Returns null if
// none has the flag.
CAIE_BaseMember* CAIP_BaseStd::GetMainBuilding() const {
  for (_VElement* link = m_Elements.head; link != nullptr; link = link->next) {
    auto* member = static_cast<CAIE_BaseMember*>(static_cast<CAIElementLink*>(link)->m_pElement);
    const SEntity* entity = member->GetEntity();
    if (entity != nullptr && entity->pType != nullptr && (entity->pType->dwFlags & kAIMainBuildingFlag) != 0)
      return member;
  }
  return nullptr;
}

// True only while the debug selection names this base's main building. The entity pointer and the
// id must both match; without a main building or a selection function the answer is false.
bool CAIP_BaseStd::IsMainBuildingSpecial() const {
  const CAIE_BaseMember* main = GetMainBuilding();
  const SEntity* entity = main != nullptr ? main->GetEntity() : nullptr;
  if (entity == nullptr || g_pfnDebugSelectedEntity == nullptr) return false;
  const EntityId selected = g_pfnDebugSelectedEntity();
  return selected.GetRecord() == entity && selected.SameEntity(entity->Id);
}

// Returns the cached member nearest to the base position, choosing again when the timer allows it.
// The result can be null: for an empty base, or while a timer without a player prevents any
// choice.
CAIE_BaseMember* CAIP_BaseStd::GetCentreMember() {
  if (m_pCentreMember != nullptr && m_pCentreMember->GetBaseStd() != this) m_pCentreMember = nullptr;
  // With nothing cached, the timer's last time and delay are zeroed before the check, so a base
  // that lost its centre does not sit out the usual period.
  if (m_pCentreMember == nullptr && m_CentreTimer.IsEnabled()) {
    m_CentreTimer.m_dwLast = 0;
    m_CentreTimer.m_dwDelay = 0;
  }
  if (m_CentreTimer.m_pAIPlayer != nullptr && m_CentreTimer.Check()) {
    CAIE_BaseMember* best = nullptr;
    float nearest = 9999.0f;
    for (_VElement* link = m_Elements.head; link != nullptr; link = link->next) {
      auto* member = static_cast<CAIE_BaseMember*>(static_cast<CAIElementLink*>(link)->m_pElement);
      const SEntity* entity = member->GetEntity();
      if (entity == nullptr) continue;
      const float d = xmCellDistance(entity->mpPos.sp, m_mpPos.sp);
      // The strict comparison keeps the earlier member when two are equally near, and a member
      // 9999 or more cells away is never chosen.
      if (d < nearest) {
        nearest = d;
        best = member;
      }
    }
    m_pCentreMember = best;
  }
  return m_pCentreMember;
}

// Uses the main building, or the first member if there is none. Zero means that no land could be
// found out.
LONG CAIP_BaseStd::GetMainBuildingLand() const {
  const CAIE_BaseMember* member = GetMainOrFirst();
  const SAIEconomyFacts& facts = AIGetEconomyFacts();
  if (member == nullptr || member->GetEntity() == nullptr || facts.pfnLandId == nullptr) return 0;
  return facts.pfnLandId(member->GetEntity());
}

namespace {

// Types are compared by unique id, not by address. A null type matches nothing, not even another
// null.
bool SameType(const SEntityType* a, const SEntityType* b) {
  return a != nullptr && b != nullptr && a->etiIndex.dwUniqueId == b->etiIndex.dwUniqueId;
}

}  // namespace

// Counts what stands together with what is on its way, so two members of the type and one active
// build plan for it give 3. The plans come from the player's whole chain of think nodes, so a plan
// counts whichever base it is meant for.
DWORD CAIP_BaseStd::CountMembersAndPlansOfType(const SEntityType* type) const {
  if (type == nullptr) return 0;
  DWORD count = 0;
  for (_VElement* link = m_Elements.head; link != nullptr; link = link->next) {
    const SEntity* entity = static_cast<CAIElementLink*>(link)->m_pElement->GetEntity();
    if (entity != nullptr && SameType(entity->pType, type)) ++count;
  }
  const _VElementChain* nodes = m_pAIPlayer != nullptr ? m_pAIPlayer->GetThinkNodes() : nullptr;
  for (_VElement* node = nodes != nullptr ? nodes->head : nullptr; node != nullptr; node = node->next) {
    // The chain also holds nodes that are not plans; the cast gives null for those and they are
    // passed over.
    const auto* plan = dynamic_cast<const CAIPlan*>(node);
    if (plan != nullptr && plan->GetPlanKind() == kAIPlanBuild && plan->IsActive() &&
        SameType(plan->GetGoalType(), type))
      ++count;
  }
  return count;
}

SAIEntity* CAIP_BaseStd::FindMemberOfType(const SEntityType* type) const {
  for (_VElement* link = m_Elements.head; link != nullptr; link = link->next) {
    const CAIE* member = static_cast<CAIElementLink*>(link)->m_pElement;
    const SEntity* entity = member->GetEntity();
    if (entity != nullptr && SameType(entity->pType, type)) return member->GetRecord();
  }
  return nullptr;
}

// Measures to the object's edge by taking off its radius: a distance of 12 with radius 5 gives 7,
// while 3 with radius 5 would be negative and gives 0. A null object also gives 0, the same as one
// that touches.
float CAIP_BaseStd::DistanceToObject(const CAIMassObject* object) const {
  if (object == nullptr) return 0.0f;
  MapPos pos;
  object->GetMapPos(&pos);
  const float distance = DistanceTo(pos, nullptr) - object->xmGetRadius();
  return distance > 0.0f ? distance : 0.0f;
}

// Counts the standing members whose type the pfnIsAdmitted function accepts for this player; no
// plan is looked at. Without that function the count is 0.
DWORD CAIP_BaseStd::CountPlannedMembers() const {
  const SAIBaseFacts& facts = AIGetBaseFacts();
  DWORD count = 0;
  for (_VElement* link = m_Elements.head; link != nullptr; link = link->next) {
    const SEntity* entity = static_cast<CAIElementLink*>(link)->m_pElement->GetEntity();
    if (entity != nullptr && facts.pfnIsAdmitted != nullptr && facts.pfnIsAdmitted(m_pAIPlayer, entity->pType))
      ++count;
  }
  return count;
}

// Compares the type's index, whereas the other type counts compare its unique id.
DWORD CAIP_BaseStd::CountMembersOfIndex(WORD typeIndex) const {
  DWORD count = 0;
  for (_VElement* link = m_Elements.head; link != nullptr; link = link->next) {
    const SEntity* entity = static_cast<CAIElementLink*>(link)->m_pElement->GetEntity();
    if (entity != nullptr && entity->pType != nullptr && entity->pType->etiIndex.index == typeIndex) ++count;
  }
  return count;
}

CAIE_BaseMember* CAIP_BaseStd::GetMainOrFirst() const {
  CAIE_BaseMember* main = GetMainBuilding();
  return main != nullptr ? main : GetFirstMember();
}

// This common version treats every position as reached, so the flag is set to 1 whatever the
// distance is.
float CAIP_BaseStd::DistanceTo(const MapPos& pos, BYTE* reached) const {
  if (reached != nullptr) *reached = 1;
  return xmGetDistFromPos(pos);
}

// ---- The reach lists.

namespace {

// Carries the base and the entities already seen through the query's untyped context pointer. It
// lives on the caller's stack and is valid only during the query.
struct SReachWalk {
  CAIP_BaseStd* pBase;
  std::vector<const SEntity*> Visited;
};

// Sorts one found entity into the reach lists. An entity reported twice is handled once, otherwise
// SumPower would count it double. One without a record or an army element is left out. The result
// is false on every path.
bool VisitReach(SEntity* entity, float, void* context) {
  auto& walk = *static_cast<SReachWalk*>(context);
  if (entity == nullptr) return false;
  for (const SEntity* seen : walk.Visited)
    if (seen == entity) return false;
  walk.Visited.push_back(entity);
  SAIEntity* record = walk.pBase->GetEntityRecord(entity);
  if (record == nullptr || record->GetArmyElement() == nullptr) return false;
  const SAIBaseFacts& facts = AIGetBaseFacts();
  // A unit enters each list for which its power is not zero: powers of 3, 0, 1, 0 put it in lists
  // 0 and 2. If neither power function is set, the zeros stand and the unit enters no list.
  float powers[kAIReachKinds] = {0.0f, 0.0f, 0.0f, 0.0f};
  if (facts.pfnUnitPowers != nullptr)
    facts.pfnUnitPowers(record, powers);
  else if (facts.pfnUnitPower != nullptr)
    for (int kind = 0; kind < kAIReachKinds; ++kind) powers[kind] = facts.pfnUnitPower(record, kind);
  for (int kind = 0; kind < kAIReachKinds; ++kind)
    if (powers[kind] != 0.0f) walk.pBase->m_aReach[kind].push_back(record);
  return false;
}

}  // namespace

// Rebuilds all reach lists at once when the timer allows it and otherwise leaves the last ones in
// place. The lists are cleared before the query function is tested, so without one they end up
// empty.
void CAIP_BaseStd::RefreshReachLists() {
  if (!m_ReachTimer.Check()) return;
  ++m_dwReachRefreshes;
  for (std::vector<SAIEntity*>& list : m_aReach) list.clear();
  const SAIBaseFacts& facts = AIGetBaseFacts();
  if (facts.pfnReachQuery == nullptr) return;
  CAIE_BaseMember* main = GetMainBuilding();
  SReachWalk walk{this, {}};
  facts.pfnReachQuery(m_mpPos, main != nullptr ? main->GetEntity() : nullptr, m_pAIPlayer, kAIReachRadius, 2,
                      &VisitReach, &walk);
}

// Finds the listed unit of this kind closest to the main building. Without a main building, or
// with a kind outside the lists, it returns null, though the refresh has run by then.
SAIEntity* CAIP_BaseStd::NearestUnit(int kind) {
  RefreshReachLists();
  CAIE_BaseMember* main = GetMainBuilding();
  if (main == nullptr || kind < 0 || kind >= kAIReachKinds) return nullptr;
  const SAIEconomyFacts& economy = AIGetEconomyFacts();
  SAIEntity* best = nullptr;
  float nearest = 0.0f;
  for (SAIEntity* unit : m_aReach[kind]) {
    // The lists may date from an earlier refresh, so a unit that has since lost its army element
    // or entity is skipped here.
    if (unit->GetArmyElement() == nullptr || unit->pEntity == nullptr) continue;
    const float d = economy.pfnFootprintDistance != nullptr
                        ? economy.pfnFootprintDistance(unit->pEntity, main->GetEntity())
                        : xmCellDistance(unit->pEntity->mpPos.sp, main->GetEntity()->mpPos.sp);
    // The first usable unit is taken whatever its distance, so the starting value of 0 in nearest
    // never takes part in a comparison.
    if (best == nullptr || d < nearest) {
      best = unit;
      nearest = d;
    }
  }
  return best;
}

// Which units count comes from the last refresh, but their power is asked for anew on each call,
// so the sum can change between refreshes.
float CAIP_BaseStd::SumPower(int kind) {
  RefreshReachLists();
  if (kind < 0 || kind >= kAIReachKinds) return 0.0f;
  const SAIBaseFacts& facts = AIGetBaseFacts();
  float sum = 0.0f;
  for (const SAIEntity* unit : m_aReach[kind])
    if (facts.pfnUnitPower != nullptr) sum += facts.pfnUnitPower(unit, kind);
  return sum;
}

// Returns 9999 when the list is empty or the kind is out of range, so callers can compare the
// result with a limit without a separate test for no unit.
float CAIP_BaseStd::MinDistance(const MapPos& pos, int kind) {
  RefreshReachLists();
  float nearest = 9999.0f;
  if (kind < 0 || kind >= kAIReachKinds) return nearest;
  const SAIBaseFacts& facts = AIGetBaseFacts();
  for (const SAIEntity* unit : m_aReach[kind]) {
    const float d = facts.pfnUnitDistance != nullptr ? facts.pfnUnitDistance(unit, pos)
                                                     : xmCellDistance(unit->pEntity->mpPos.sp, pos.sp);
    if (d < nearest) nearest = d;
  }
  return nearest;
}

// ---- The threat list.

PFN_AIThreatCompare g_pfnAIThreatCompare = nullptr;

namespace {

// Gives the strength of the first side against the second; EvaluateThreat reads a value below its
// limit as a threat. The order of the arguments therefore matters. A comparison function, when
// set, replaces the battle estimate completely.
float CompareSides(const CAIMilitaryPower& ours, const CAIMilitaryPower& theirs) {
  if (g_pfnAIThreatCompare != nullptr) return g_pfnAIThreatCompare(ours, theirs);
  return ours.BattleCompare(theirs, nullptr);
}

// The block's strength record itself (2.8 kB: added where it stands, not
// copied first).
const CAIMilitaryPower& SnapshotOf(CAIP_MilitaryEB* army, DWORD view) { return army->GetStrength(view, false); }

}  // namespace

namespace {

// Adds up the blocks within reach of the base and returns how many there were. With a null out it
// only counts. Out is reset first, so the sum never includes what the caller had in it.
DWORD PowerNear(const CAIP_BaseStd& base, CAILinkChain& armies, CAIMilitaryPower* out, DWORD view, float extra) {
  if (out != nullptr) out->Reset();
  MapPos at;
  base.GetMapPos(&at);
  // The reach grows with the base but never falls below kAIPowerNearReach. A base of radius 30
  // with 10 extra looks 40 cells far, unless that minimum is larger. A block exactly at the limit
  // is counted.
  const float reach = std::max(base.xmGetRadius() + extra, kAIPowerNearReach);
  DWORD counted = 0;
  for (_VElement* node = armies.head; node != nullptr; node = node->next) {
    CAIP_MilitaryEB* army = CAIP_MilitaryEB::OfListElement(node);
    if (army == nullptr) break;
    if (army->xmGetDistFromPos(at) > reach) continue;
    if (out != nullptr) out->Add(SnapshotOf(army, view));
    ++counted;
  }
  return counted;
}

}  // namespace

DWORD CAIP_BaseStd::EnemyPowerNear(CAIMilitaryPower* out, DWORD view, float extra) const {
  CAIP_Military* military = AIGetMilitary(m_pAIPlayer);
  if (military == nullptr) {
    // Out is cleared even when there is no military part, so the caller does not read an old sum
    // beside a count of 0.
    if (out != nullptr) out->Reset();
    return 0;
  }
  return PowerNear(*this, military->GetEnemyBlocks(), out, view, extra);
}

DWORD CAIP_BaseStd::AlliedPowerNear(CAIMilitaryPower* out, DWORD view, float extra) const {
  CAIP_Military* military = AIGetMilitary(m_pAIPlayer);
  if (military == nullptr) {
    if (out != nullptr) out->Reset();
    return 0;
  }
  return PowerNear(*this, military->GetAlliedBlocks(), out, view, extra);
}

// Lists the blocks of both sides in the order in which they could arrive at the base. With swap
// the allied blocks take the enemy role, which asks the same question from the other side. The
// entries borrow the block pointers and own nothing.
std::vector<SAIThreatEntry> CAIP_BaseStd::BuildThreatTable(bool swap) const {
  std::vector<SAIThreatEntry> table;
  CAIP_Military* military = AIGetMilitary(m_pAIPlayer);
  if (military == nullptr) return table;
  CAILinkChain& first = swap ? military->GetAlliedBlocks() : military->GetEnemyBlocks();
  CAILinkChain& second = swap ? military->GetEnemyBlocks() : military->GetAlliedBlocks();
  for (int side = 0; side < 2; ++side) {
    for (_VElement* node = (side == 0 ? first : second).head; node != nullptr; node = node->next) {
      CAIP_MilitaryEB* army = CAIP_MilitaryEB::OfListElement(node);
      if (army == nullptr) break;
      table.push_back({army, 0.0f, static_cast<BYTE>(side == 0 ? 1 : 0)});
    }
  }
  for (SAIThreatEntry& entry : table) {
    MapPos pos;
    const float d = DistanceTo(*entry.pArmy->GetMapPos(&pos), nullptr);
    // An empty block has no slowest member to ask, so it takes kAIBlockNoSpeed as its speed
    // instead.
    const float speed = entry.pArmy->GetMemberCount() == 0 ? kAIBlockNoSpeed : entry.pArmy->GetMinimumHalfSpeed();
    // The way to go ends at the block's edge. At distance 50 with radius 10 the gap is 40, and at
    // speed 2 the entry's value is 20. A block whose radius already covers the base has a gap of
    // 0.
    const float gap = std::max(0.0f, d - entry.pArmy->xmGetRadius());
    // A block that cannot move (towers, buildings) counts at once when it
    // stands at the base and never arrives from anywhere else.
    entry.fValue = speed > 0.0f ? gap / speed : (gap > 0.0f ? kAIBlockNoSpeed : 0.0f);
  }
  // The stable sort matters for equal arrival times: side 0 was pushed first, so an enemy block
  // stays ahead of an allied one with the same value, and the threat is tested before that help is
  // counted.
  std::stable_sort(table.begin(), table.end(),
                   [](const SAIThreatEntry& a, const SAIThreatEntry& b) { return a.fValue < b.fValue; });
  return table;
}

// Walks the arrivals in order, adding each block to its side, and reports a threat at the first
// enemy block that brings the ratio under the limit. With limit 1, an enemy at 0 giving 0.5 sets
// time 0 and ratio 0.5; an ally at 12 that lifts the ratio to 1.2 sets regain to 12. Regain stays
// -1 if control is not won back. Without a threat, the outputs are left untouched.
bool CAIP_BaseStd::EvaluateThreat(float ratioLimit, float* outTime, float* outRatio, float* outRegain,
                                  bool swap) const {
  const std::vector<SAIThreatEntry> table = BuildThreatTable(swap);
  CAIMilitaryPower ours;
  CAIMilitaryPower theirs;
  ours.Reset();
  theirs.Reset();
  bool threatened = false;
  // The running ratio decides only at an enemy block before the threat and
  // at an allied block after it; the battle estimate is left out elsewhere
  // (a comparison put in for a test still sees every step).
  const bool everyStep = g_pfnAIThreatCompare != nullptr;
  for (const SAIThreatEntry& entry : table) {
    if (entry.bEnemy != 0)
      theirs.Add(SnapshotOf(entry.pArmy, kAIThreatViewEnemy));
    else
      ours.Add(SnapshotOf(entry.pArmy, swap ? kAIThreatViewAlliedSwapped : kAIThreatViewAllied));
    const bool decides = threatened ? entry.bEnemy == 0 : entry.bEnemy != 0;
    // Skips the comparison only. The block's strength has already been added above, and later
    // ratios depend on it.
    if (!decides && !everyStep) continue;
    const float ratio = CompareSides(ours, theirs);
    if (!threatened) {
      if (entry.bEnemy != 0 && ratio < ratioLimit) {
        threatened = true;
        if (outTime != nullptr) *outTime = entry.fValue;
        if (outRatio != nullptr) *outRatio = ratio;
        // A caller that does not ask for the regain time is finished here. The branch further down
        // can therefore write through outRegain without a test: it is reached only with a pointer
        // given.
        if (outRegain == nullptr) break;
        *outRegain = -1.0f;
      }
    } else if (entry.bEnemy == 0 && ratio >= ratioLimit) {
      *outRegain = entry.fValue;
      break;
    }
  }
  return threatened;
}

// Writes the threat table as text, one line per block with the ratio reached so far. When disabled
// it leaves the buffer as it was; otherwise the old content is replaced.
void CAIP_BaseStd::DescribeThreats(std::string& buffer, bool enable) const {
  if (!enable) return;
  const std::vector<SAIThreatEntry> table = BuildThreatTable(false);
  std::string text;
  char line[256];
  std::snprintf(line, sizeof(line), "ThreatList %d \n", static_cast<int>(table.size()));
  text += line;
  float time = 0.0f;
  float ratio = 0.0f;
  if (EvaluateThreat(kAIThreatDebugLimit, &time, &ratio, nullptr, false)) {
    std::snprintf(line, sizeof(line), "Threated %.0f %.2f\n", static_cast<double>(time), static_cast<double>(ratio));
    text += line;
  } else {
    text += "Allied Control\n";
  }
  CAIMilitaryPower ours;
  CAIMilitaryPower theirs;
  ours.Reset();
  theirs.Reset();
  for (const SAIThreatEntry& entry : table) {
    // Copied here, unlike in EvaluateThreat, because the same figures are both added to a side and
    // printed below.
    const CAIMilitaryPower snapshot =
        SnapshotOf(entry.pArmy, entry.bEnemy != 0 ? kAIThreatViewEnemy : kAIThreatViewAllied);
    (entry.bEnemy != 0 ? theirs : ours).Add(snapshot);
    const float running = CompareSides(ours, theirs);
    std::snprintf(line, sizeof(line), "%s, Dist,%3.0f Num,%2d Pow,%2.1f (Rat,%.2f)\n", entry.bEnemy != 0 ? "E" : "A",
                  static_cast<double>(entry.fValue), static_cast<int>(entry.pArmy->GetMemberCount()),
                  static_cast<double>(snapshot.GetPower()), static_cast<double>(running));
    text += line;
  }
  buffer = text;
}

// ---- Own bases.

CAIP_Base::CAIP_Base(CAIPlayer* player, const char* name, DWORD flags) : CAIP_BaseStd(player, name, flags) {
  m_PointTimer.Init(player, kAIBasePointPeriod);
  m_CentreTimer.Init(player, kAIBaseCentrePeriod);
  m_bNew = 1;
  ++m_dwArmyCounter;
  if (CAIP_Military* military = AIGetMilitary(player)) {
    char armyName[300];
    std::snprintf(armyName, sizeof(armyName), "%s  %u.LobbyArmy", m_sName.c_str(), m_dwArmyCounter);
    if (CAIP_Army* army = military->CreateArmy(armyName)) {
      m_hLobbyArmy = army->GetHandle();
      // Its two behaviour words and its lobby mark.
      army->m_dwArmyFlags = kAILobbyArmyMode;
      army->m_dwMoveFlags = kAILobbyArmyMode;
      army->m_bMoveSaved = 1;
    }
  }
  player->OnNewBase(GetHandle());
}

// Makes no lobby army and does not announce the base: the handle of the existing army comes back
// through SaveLoad.
CAIP_Base::CAIP_Base(SAILoad, CAIPlayer* player) : CAIP_BaseStd(kAILoad, player) {
  m_PointTimer.Init(player, kAIBasePointPeriod);
  m_CentreTimer.Init(player, kAIBaseCentrePeriod);
}

void CAIP_Base::SaveLoad(CXxxMemStream& stream) {
  CAIP_BaseStd::SaveLoad(stream);
  AISerializeMapPosition(stream, m_mpFront);
  AISerializeMapPosition(stream, m_mpRear);
  SerializeValue(stream, m_dwArmyCounter);
  SerializeValue(stream, m_dwArmyWord);
  SerializeValue(stream, m_bNew);
  for (DWORD& word : m_adwWords) SerializeValue(stream, word);
  SerializeReference(stream, m_hLobbyArmy);
  SerializeReference(stream, m_hArmy2);
  SerializeReference(stream, m_hArmy3);
}

// Extends the common removal with what losing a building means for an own base. A member of
// another base is turned away first, so none of these effects can be set off by it.
void CAIP_Base::RemoveMember(CAIE_BaseMember* member) {
  if (member == nullptr || member->m_pBase != this) return;
  // Has to be asked before the removal, since afterwards the member is no longer in the chain and
  // could not be found as the main building.
  const bool wasMain = GetMainBuilding() == member;
  CAIP_BaseStd::RemoveMember(member);
  // Without its main building the workers wait at least 20 s before they
  // plan again.
  if (wasMain)
    if (CAIP_Workers* workers = AIGetWorkers(m_pAIPlayer)) workers->SetBuildPenalty(kAIBaseLostMainWait);
  if (m_pFounder != nullptr && m_pFounder->GetBaseElement() == member) m_pFounder = nullptr;
  // An empty base leaves the list unless its flags say to keep it. This stays the last step, so
  // that nothing here uses the base after the list has been told to remove it.
  if (GetMemberCount() == 0 && (m_dwFlags & kAIBaseKeepEmpty) == 0)
    if (CAIP_BaseList* list = AIGetBaseList(m_pAIPlayer)) list->RemoveBase(this);
}

// Looks the army up from its handle on each call; callers must be ready for null.
CAIP* CAIP_Base::GetLobbyArmy() const { return AIObjectOf(m_hLobbyArmy); }

// A null type means no filter and gives the number of all members.
DWORD CAIP_Base::CountMembers(const SEntityType* type) const {
  if (type == nullptr) return GetMemberCount();
  DWORD count = 0;
  for (_VElement* link = m_Elements.head; link != nullptr; link = link->next) {
    const SEntity* entity = static_cast<CAIElementLink*>(link)->m_pElement->GetEntity();
    if (entity != nullptr && entity->pType != nullptr &&
        entity->pType->etiIndex.dwUniqueId == type->etiIndex.dwUniqueId)
      ++count;
  }
  return count;
}

// Looks for a site beside a member whose foundation kind equals that of the new type. The first
// candidate that passes the list's site check wins, in chain order and then side order, not the
// best one. Out is written only on success.
bool CAIP_Base::FindPlacement(MapPos* out, const SEntityType* type) const {
  const SAIBaseFacts& facts = AIGetBaseFacts();
  const CAIP_BaseList* list = AIGetBaseList(m_pAIPlayer);
  if (list == nullptr || type == nullptr || facts.pfnMemberSide == nullptr || facts.pfnFoundationKind == nullptr)
    return false;
  const LONG kind = facts.pfnFoundationKind(type);
  MapPos candidates[kAIPlaceSideCandidates];
  for (_VElement* link = m_Elements.head; link != nullptr; link = link->next) {
    const SEntity* entity = static_cast<CAIElementLink*>(link)->m_pElement->GetEntity();
    if (entity == nullptr || entity->pType == nullptr || facts.pfnFoundationKind(entity->pType) != kind) continue;
    if (facts.pfnIsExcluded != nullptr && facts.pfnIsExcluded(m_pAIPlayer, entity->pType)) continue;
    int count = 0;
    // A refused side does not advance count, so its slot is used again: if sides 0 and 2 are
    // accepted, they fill slots 0 and 1 and count is 2.
    for (int side = 0; side < 4 && count < kAIPlaceSideCandidates; ++side)
      if (facts.pfnMemberSide(entity, type, side, &candidates[count])) ++count;
    for (int i = 0; i < count; ++i)
      if (list->CheckBuildingSite(candidates[i], type, nullptr, false)) {
        *out = candidates[i];
        return true;
      }
  }
  return false;
}

namespace {

// A point or reference that names a map (the position queries hand out
// positions on their grid only).
bool PointIsSet(const MapPos& pos) { return pos.eidMap.wId != 0; }

}  // namespace

// Besides joining the member, gives the lobby army its home and target once. If the army already
// has a home, or its m_dwClearedWord is not 0, later members leave both alone.
void CAIP_Base::AddMember(CAIE_BaseMember* member) {
  CAIP_BaseStd::AddMember(member);
  if (member == nullptr || member->m_pBase != this) return;
  auto* army = dynamic_cast<CAIP_Army*>(GetLobbyArmy());
  if (army == nullptr || army->m_dwClearedWord != 0 || PointIsSet(army->m_Home.mpPos)) return;
  // Runs after the member has joined, because the point search starts from the main or first
  // member and would find no centre in an empty base. If no rear point comes out, the building's
  // own position serves as home.
  UpdatePoints();
  if (PointIsSet(m_mpRear))
    army->m_Home.mpPos = m_mpRear;
  else if (const SEntity* entity = member->GetEntity())
    army->m_Home.mpPos = entity->mpPos;
  army->m_Home.ucKind = kAIRefPosition;
  UpdatePoints();
  army->m_Target.mpPos = m_mpRear;
  army->m_Target.ucKind = kAIRefPosition;
}

// Compares the centres of the blocks with the base position, without their radii. The first of two
// equally near blocks wins; null means there is no enemy block or no military part.
CAIP_MilitaryEB* CAIP_Base::GetNearestEnemyBlock() const {
  CAIP_Military* military = AIGetMilitary(m_pAIPlayer);
  if (military == nullptr) return nullptr;
  CAIP_MilitaryEB* best = nullptr;
  float nearest = 0.0f;
  for (_VElement* node = military->GetEnemyBlocks().head; node != nullptr; node = node->next) {
    CAIP_MilitaryEB* block = CAIP_MilitaryEB::OfListElement(node);
    if (block == nullptr) break;
    CellPos at;
    block->xmGetPos(&at);
    const float d = CellDistanceLookup(at.x - m_mpPos.sp.x, at.y - m_mpPos.sp.y);
    if (best == nullptr || d < nearest) {
      best = block;
      nearest = d;
    }
  }
  return best;
}

// Searches for the front and rear points, the front drawn to the nearest enemy block and the rear
// away from it. When the timer holds it back, or the search yields no usable candidate, the old
// points stay.
void CAIP_Base::UpdatePoints() {
  if (!m_PointTimer.Check()) return;
  CAIMeasureScope measure(eAIMeasureEye3);
  const SAIBaseFacts& facts = AIGetBaseFacts();
  bool hasReference = false;
  CellPos reference;
  if (CAIP_MilitaryEB* enemy = GetNearestEnemyBlock()) {
    MapPos pos;
    enemy->GetMapPos(&pos);
    if (PointIsSet(pos)) {
      hasReference = true;
      reference = pos.sp;
    }
  }
  CAIE_BaseMember* centre = GetMainOrFirst();
  if (centre == nullptr || centre->GetEntity() == nullptr || facts.pfnPointSearchOpen == nullptr ||
      facts.pfnSearchNext == nullptr)
    return;
  void* search = facts.pfnPointSearchOpen(centre->GetEntity(), m_pAIPlayer);
  if (search == nullptr) return;
  float bestFront = 99999.0f;
  float bestRear = 99999.0f;
  MapPos front;
  MapPos rear;
  bool found = false;
  try {
    MapPos candidate;
    while (facts.pfnSearchNext(search, &candidate)) {
      const LONG cx = candidate.sp.x / 2;
      const LONG cy = candidate.sp.y / 2;
      // Thins the candidates to those whose halved coordinates are both even: an x of 8 or 9
      // halves to 4 and passes, 10 or 11 halves to 5 and is dropped.
      if ((cx & 1) != 0 || (cy & 1) != 0) continue;
      const float g = hasReference ? CellDistanceLookup(static_cast<int>(cx - reference.x),
                                                        static_cast<int>(cy - reference.y))
                                   : 0.0f;
      // The two distances lie between 0 and 6: a candidate that scores no
      // lower than both points' best even with nothing near is passed over
      // without asking them (it could not win: the first found stays).
      const float frontLeast = 2.0f * g - 10.0f * kAIPointNothingNear - 20.0f * kAIPointNothingNear;
      const float rearLeast = -2.0f * g - 10.0f * kAIPointNothingNear - 20.0f * kAIPointNothingNear;
      if (found && frontLeast >= bestFront && rearLeast >= bestRear) continue;
      const float d1 = facts.pfnNearestResource != nullptr ? facts.pfnNearestResource(candidate, kAIPointNearCells)
                                                           : kAIPointNothingNear;
      const float d2 = facts.pfnNearestImmobile != nullptr ? facts.pfnNearestImmobile(candidate, kAIPointNearCells)
                                                           : kAIPointNothingNear;
      // The lowest score wins, and being far from resources weighs twice as much as being far from
      // immobile things. With d1 = 2 and d2 = 3, a candidate at g = 10 scores -50 for the front
      // and -90 for the rear; one at g = 20 scores -30 and -110. The nearer becomes the front, the
      // farther the rear. Without an enemy g is 0, both scores are equal and both points fall on
      // the same candidate.
      const float frontScore = 2.0f * g - 10.0f * d2 - 20.0f * d1;
      const float rearScore = -2.0f * g - 10.0f * d2 - 20.0f * d1;
      if (frontScore < bestFront) {
        bestFront = frontScore;
        front = candidate;
        found = true;
      }
      if (rearScore < bestRear) {
        bestRear = rearScore;
        rear = candidate;
      }
    }
  } catch (...) {
    // The search is a raw handle that nothing else frees, so it is released here before the
    // exception goes on, and once more on the normal path below.
    if (facts.pfnSearchRelease != nullptr) facts.pfnSearchRelease(search);
    throw;
  }
  if (facts.pfnSearchRelease != nullptr) facts.pfnSearchRelease(search);
  if (!found) return;
  // An unset point takes the new place at once. A set one moves only if the new place is far
  // enough away, which keeps it from jumping between candidates of similar score. The distance
  // needed depends on whether the new place is close to the enemy; with no enemy known, the
  // near-enemy distance applies.
  auto move = [&](MapPos& point, const MapPos& best) {
    if (!PointIsSet(point)) {
      point = best;
      return;
    }
    const float moved = CellDistanceLookup(best.sp.x - point.sp.x, best.sp.y - point.sp.y);
    const bool nearEnemy =
        !hasReference ||
        CellDistanceLookup(best.sp.x - reference.x, best.sp.y - reference.y) < kAIPointEnemyNear;
    if (moved >= (nearEnemy ? kAIPointMoveNearEnemy : kAIPointMove)) point = best;
  };
  move(m_mpFront, front);
  move(m_mpRear, rear);
}

// Returns a copy after a refresh that the timer may skip. The point can still be unset if no
// search has succeeded yet.
MapPos CAIP_Base::GetFrontPoint() {
  UpdatePoints();
  return m_mpFront;
}

MapPos CAIP_Base::GetRearPoint() {
  UpdatePoints();
  return m_mpRear;
}

// Plans production only if the producer chosen for this base's position belongs to this base. If
// the production part picks one from another base, the call fails and does not look for a second
// choice.
bool CAIP_Base::ProduceHere(const SEntityType* type, bool strict) {
  CAIP_Production* production = AIGetProduction(m_pAIPlayer);
  const CAIP_BaseList* list = AIGetBaseList(m_pAIPlayer);
  if (production == nullptr || list == nullptr || type == nullptr) return false;
  CAIE_Producer* producer = production->FindProducer(type, m_mpPos, false, nullptr);
  if (producer == nullptr) return false;
  const CAIE_Building* building = list->FindBuilding(producer->GetRecord());
  if (building == nullptr || building->GetBase() != this) return false;
  // Strict passes no option bits; otherwise the short queue option is handed on.
  return production->PlanProduction(type, producer, strict ? 0 : CAIP_Production::kPlanShortQueue, nullptr, nullptr);
}

// Counts the player's own gatherers whose nearest base is this one, so a gatherer is credited to
// one base by position, not by an assignment.
DWORD CAIP_Base::CountGatherers(LONG kind, bool skipInside) const {
  const CAIP_ResMgr* manager = AIGetResMgr(m_pAIPlayer);
  const CAIHarvesterList* harvesters = manager != nullptr ? manager->GetHarvesterList() : nullptr;
  const CAIP_BaseList* list = AIGetBaseList(m_pAIPlayer);
  if (harvesters == nullptr || list == nullptr) return 0;
  const SAIEconomyFacts& facts = AIGetEconomyFacts();
  DWORD count = 0;
  for (const _VElement* node = harvesters->GetElements().head; node != nullptr; node = node->next) {
    const CAIE* gatherer = static_cast<const CAIElementLink*>(node)->m_pElement;
    const SEntity* entity = gatherer != nullptr ? gatherer->GetEntity() : nullptr;
    if (entity == nullptr || entity->Owner != m_pAIPlayer->GetSlot()) continue;
    // When a certain kind is asked for but the kind of a gatherer cannot be found out, it is not
    // counted. The test for being inside a building works the other way: without its function
    // nobody is skipped.
    if (kind != kAIAnyKind && (facts.pfnHarvestingKind == nullptr || facts.pfnHarvestingKind(entity) != kind))
      continue;
    if (skipInside && facts.pfnIsInsideBuilding != nullptr && facts.pfnIsInsideBuilding(entity)) continue;
    if (list->GetNearestBase(entity->mpPos, nullptr) == this) ++count;
  }
  return count;
}

float CAIP_Base::GetGathererSaturation(LONG kind) const {
  // The resource manager keeps no current gatherer list yet: saturated.
  (void)kind;
  return 100.0f;
}

// ---- Base plans.

CAIP_BasePlan::CAIP_BasePlan(CAIPlayer* player, const MapPos& pos, const SEntityType* type)
    : CAIP_BaseStd(player, "BasePlan", 0), m_pType(type) {
  // Set directly, since a new plan has no members and its radius has nothing to be measured from
  // yet.
  m_mpPos = pos;
}

CAIP_BasePlan::CAIP_BasePlan(SAILoad, CAIPlayer* player) : CAIP_BaseStd(kAILoad, player) {}

// The type follows the common fields, and loading depends on that order.
void CAIP_BasePlan::SaveLoad(CXxxMemStream& stream) {
  CAIP_BaseStd::SaveLoad(stream);
  SerializeEntityType(stream, m_pType);
}

// ---- Enemy bases.

void CAIP_BaseEnemy::RemoveMember(CAIE_BaseMember* member) {
  if (member == nullptr || member->m_pBase != this) return;
  // The common removal comes first, so that the member count below no longer includes this member.
  // An empty enemy base is always taken from the list; there is no flag to keep it.
  CAIP_BaseStd::RemoveMember(member);
  if (GetMemberCount() != 0) return;
  if (CAIP_BaseList* list = AIGetBaseList(m_pAIPlayer)) list->RemoveEnemyBase(this);
}

// ---- Neutral bases.

CAIP_BasePNeutral::CAIP_BasePNeutral(CAIPlayer* player, const char* name, DWORD flags)
    : CAIP_BaseStd(player, name, flags) {
  m_Power.Reset();
}

CAIP_BasePNeutral::CAIP_BasePNeutral(SAILoad, CAIPlayer* player) : CAIP_BaseStd(kAILoad, player) { m_Power.Reset(); }

// Works as for enemy bases but reports to the neutral part of the list. A member that belongs
// elsewhere is ignored, so it cannot cause an empty base to be removed.
void CAIP_BasePNeutral::RemoveMember(CAIE_BaseMember* member) {
  if (member == nullptr || member->m_pBase != this) return;
  CAIP_BaseStd::RemoveMember(member);
  if (GetMemberCount() != 0) return;
  if (CAIP_BaseList* list = AIGetBaseList(m_pAIPlayer)) list->RemoveNeutralBase(this);
}

// Keeps its own copy of the strength, so later changes to the caller's record do not show here.
// The mark tells a strength that was handed over from the reset one set at construction.
void CAIP_BasePNeutral::TakePower(const CAIMilitaryPower& power) {
  m_Power = power;
  m_bHasPower = 1;
}
