/*
 * Drives the raising of one building from reserved price to finished shell, through a node that
 * the computer player makes think again and again. Each think either ends the plan through
 * Complete or Fail, or tops up builders: AIChooseBuilders scores the free workers, and
 * SendBuilders gives them orders that name the plan as owner. The result comes back through
 * OnOrderDone, which stores the placed building or lets the builder go. m_hBuilding splits the
 * plan's life in two: it ends the price reservation and decides which loss counter grows. Saving
 * and loading share one routine, so field order is the format.
 */
#include "ai/economy/AIPlan.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/bases/AIBaseList.h"
#include "ai/economy/AIEconomyFacts.h"
#include "ai/economy/AIResourceElements.h"
#include "ai/entities/AIBuilder.h"
#include "ai/objects/AIClassRegistration.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIEntityActivity.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIResMgr.h"
#include "ai/production/AIWorkers.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"
#include "world/entities/WorldAccess.h"

namespace {

AI_DEFINE_CREATOR(g_AIPlanCreator, CAIPlan);
AI_DEFINE_CREATOR(g_AIPlanBuildCreator, CAIPlan_Build);

// The race whose buildings grow without builders.
constexpr BYTE kAIGrowingRace = 2;
constexpr DWORD kAIPlanBuilderPeriod = 1000;

// The site: the map's id (8 bytes), the cell (x, y, level and a zero word)
// and the three floats: 28 bytes.
void AISerializeSite(CXxxMemStream& stream, MapPos& pos) {
  // The cell goes through local words because one code path serves both directions: saving writes
  // them, loading overwrites them, and only loading copies them back. A coordinate of -1 travels
  // as 65535 and returns as -1 through the SHORT cast.
  AISerializeEntityId(stream, pos.eidMap);
  WORD x = static_cast<WORD>(pos.sp.x);
  WORD y = static_cast<WORD>(pos.sp.y);
  WORD level = static_cast<WORD>(pos.sp.level);
  WORD spare = 0;
  SerializeValue(stream, x);
  SerializeValue(stream, y);
  SerializeValue(stream, level);
  SerializeValue(stream, spare);
  SerializeValue(stream, pos.fp.x);
  SerializeValue(stream, pos.fp.y);
  SerializeValue(stream, pos.fp.z);
  if (stream.IsSaving()) return;
  pos.sp.x = static_cast<SHORT>(x);
  pos.sp.y = static_cast<SHORT>(y);
  pos.sp.level = static_cast<SHORT>(level);
  // A loaded map id may differ in the running world, so it is remapped; id 0 means no map and is
  // left alone.
  if (pos.eidMap.wId != 0)
    if (IWorldAccess* access = GetWorldAccess()) access->RemapLoadedId(&pos.eidMap);
}

// Null when the type has no build shell; the plan's cost then stays at its zero defaults and
// nothing is reserved.
const float* AIBuildCostOf(const SEntityType* type) {
  return type != nullptr && type->OnBuildShell != nullptr ? type->OnBuildShell->resources.af : nullptr;
}

// Negative progress counts as complete, the same reading AIProgressOf gives by turning it into
// 100. The two must agree, since IsTimedOut uses both.
bool AIBuildingComplete(const SEntity* building) {
  const float progress = AIGetEconomyFacts().pfnConstructionProgress(building);
  return progress < 0.0f || progress >= 100.0f;
}

float AIProgressOf(const SEntity* building) {
  const float progress = AIGetEconomyFacts().pfnConstructionProgress(building);
  return progress < 0.0f ? 100.0f : progress;
}

}  // namespace

// ---- CAIPlan

CAIPlan::~CAIPlan() {
  // An order still waiting for its command must not call a deleted plan.
  if (m_pAIPlayer == nullptr) return;
  // The whole pool is walked because one plan can have several orders under way.
  const CAIOrderPool& events = m_pAIPlayer->GetEvents();
  for (size_t i = 0; i < events.GetCount(); ++i)
    if (events.GetAt(i)->pOwner == static_cast<IAIOrderOwner*>(this)) events.GetAt(i)->pOwner = nullptr;
}

// The price itself is thrown away; only whether one is held matters. The call is virtual, so a
// building plan answers 0 as soon as its building is placed.
DWORD CAIPlan::GetGoalValue() const {
  float cost[4];
  return GetReservedCost(cost) ? 1 : 0;
}

// Meant to run right after the think part is read and before the class's own fields, so that a
// stream of another plan kind is refused before its bytes are misread.
void CAIPlan::CheckKind(WORD kind) const {
  if (m_wReserved != kind) throw CXxxException(XXX_E_BADFORMAT);
}

_VirtualStruct* CAIPlan::Create(CXxxMemStream& stream) { return AICreateFromStream<CAIPlan>(stream); }

// ---- Builder choice

bool CAIBuilderCandidates::Insert(CAIE_Builder* worker, float score) {
  // Finds the first entry with a strictly higher score, which keeps equal scores in order of
  // arrival.
  DWORD at = 0;
  while (at < m_dwCount && !(m_aEntries[at].fScore > score)) ++at;
  if (at == m_dwCount) {
    // A list of capacity 0 always leaves here, so the capacity - 1 below cannot wrap.
    if (m_dwCount >= m_dwCapacity) return false;
    m_aEntries[m_dwCount++] = {worker, score};
    return true;
  }
  // The slot the shift ends in: one past the end while there is room, otherwise the last slot,
  // whose entry is overwritten. With capacity 3 and scores 5, 9, 12, inserting 7 gives at = 1 and
  // last = 2; 9 moves over 12 and the list becomes 5, 7, 9.
  const DWORD last = m_dwCount < m_dwCapacity ? m_dwCount : m_dwCapacity - 1;
  for (DWORD move = last; move > at; --move) m_aEntries[move] = m_aEntries[move - 1];
  m_aEntries[at] = {worker, score};
  if (m_dwCount < m_dwCapacity) ++m_dwCount;
  return true;
}

// The penalty is added to the distance, so it trades walking against disturbing a harvest. With a
// surplus, a kind 0 worker 30 away scores 45 and beats a kind 1 worker 10 away, who scores 50.
// Without it the values swap to 70 and 25. Other kinds cost nothing extra.
float AIBuilderPenalty(LONG harvestingKind, bool surplus, bool fixed) {
  if (harvestingKind == 0 || harvestingKind == 3) return fixed ? 40.0f : (surplus ? 15.0f : 40.0f);
  if (harvestingKind == 1) return fixed ? 15.0f : (surplus ? 40.0f : 15.0f);
  return 0.0f;
}

void AIChooseBuilders(CAIPlayer* player, const SEntityType* type, const MapPos& site, const SAIBuilderRules& rules,
                      CAIBuilderCandidates& out) {
  const CAIP_Workers* workers = AIGetWorkers(player);
  if (player == nullptr || workers == nullptr || type == nullptr) return;
  const SAIEconomyFacts& facts = AIGetEconomyFacts();
  const SAIEntityActivity& activity = AIGetEntityActivity();
  const CAIP_ResMgr* manager = AIGetResMgr(player);
  // Strictly more than 100 ahead: 350 against 250 is no surplus, 351 is. Without a resource
  // manager there is none either.
  const bool surplus = manager != nullptr && manager->GetFreeStock(0) > manager->GetFreeStock(1) + 100.0f;
  // Looked up once for the whole walk; the 0 is never compared, because the land check below runs
  // under the same rule.
  const LONG siteLand = rules.bLandTest ? facts.pfnLandAt(site) : 0;
  const BYTE slot = player->GetSlot();
  for (const _VElement* node = workers->GetElements().head; node != nullptr; node = node->next) {
    // The register holds builder elements only.
    auto* builder = static_cast<CAIE_Builder*>(static_cast<const CAIElementLink*>(node)->m_pElement);
    SAIEntity* record = builder->GetRecord();
    SEntity* entity = builder->GetEntity();
    // The register can still list a worker whose record is stale or whose entity has changed
    // hands; neither may be ordered.
    if (record == nullptr || entity == nullptr || entity->Owner != slot || !record->IsCurrent()) continue;
    // A builder with an owner already works for some plan, and taking it would leave that plan
    // short.
    if (builder->GetOwner() != nullptr) continue;
    // Penalties are not negative: a worker whose distance a full list's
    // last score does not exceed can never be taken.
    const float distance = builder->GetCenterDistanceFromPos(site);
    // If the last score of a full list is 20, a worker at distance 20 is skipped before the dearer
    // tests. One at distance 12 goes on, yet Insert still refuses it if a penalty of 15 lifts it
    // to 27.
    if (out.IsFull() && !(out.GetLastScore() > distance)) continue;
    if (rules.bLandTest && facts.pfnLandId(entity) != siteLand) continue;
    if (record->ucState != 0 || activity.pfnHasAttackTarget(entity)) continue;
    // A worker without a harvester element passes; only an existing gatherer that is reserved
    // rules it out.
    const auto* gatherer = dynamic_cast<const CAIE_Gatherer*>(record->apElements[eAIElementHarvester]);
    if (gatherer != nullptr && gatherer->IsReserved()) continue;
    if (!builder->CanBuild(type) || !IsWorkerFreeForBuilding(record)) continue;
    if (record->GetUnitArmy() != nullptr) continue;
    if (rules.bSkipGarrisoned && activity.pfnGarrisonedFlag(entity)) continue;
    out.Insert(builder, distance + AIBuilderPenalty(facts.pfnHarvestingKind(entity), surplus, rules.bFixedPenalties));
  }
}

// ---- CAIPlan_Build

CAIPlan_Build::CAIPlan_Build(CAIPlayer* player, BYTE attribute, BYTE placementMode, const MapPos& site,
                             const SEntityType* type, CAIP* base, DWORD limitBefore, DWORD limitConstruction,
                             DWORD lossLimitBefore, DWORD lossLimitAfter, DWORD flags, CAIP* owner) {
  // The player must not be null: its think time is read at the end of this constructor.
  InitThink(player, 0);
  m_wReserved = kAIPlanBuild;
  // Owner and base are held as handles, not pointers, and the base is looked up again only when
  // the building is placed.
  m_hOwner = ::GetHandle(owner);
  m_hBase = ::GetHandle(base);
  m_mpSite = site;
  m_pType = type;
  // A copy taken now, so the reserved amount stays fixed for the plan and can be zeroed without
  // touching the type.
  if (const float* cost = AIBuildCostOf(type)) std::memcpy(m_afCost, cost, sizeof(m_afCost));
  m_ucAttribute = attribute;
  m_ucPlacementMode = placementMode;
  m_dwFlags = flags;
  m_dwLimitBefore = limitBefore;
  m_dwLimitConstruction = limitConstruction;
  m_dwLossLimitBefore = lossLimitBefore;
  m_dwLossLimitAfter = lossLimitAfter;
  m_bHiring = 1;
  // The limit before construction counts from here, not from the first builder sent.
  m_dwStart = player->GetThinkTime();
}

// The base constructor has already consumed the think part, which is why SerializeState skips it
// when loading. The kind is checked between the two.
CAIPlan_Build::CAIPlan_Build(SAILoad, CXxxMemStream& stream) : CAIPlan(kAILoad, stream) {
  CheckKind(kAIPlanBuild);
  SerializeState(stream);
}

CAIPlan_Build::~CAIPlan_Build() {
  // The plan's own list is handled first and needs no player. ReleaseBuilders then sweeps the
  // player's register for builders that still name this plan as owner, so none is left pointing at
  // a deleted plan.
  for (const CAIEntityHandle& handle : m_Builders) {
    CAIE_Builder* builder = BuilderOf(handle);
    if (builder != nullptr && builder->GetOwner() == this) builder->Release(true);
  }
  ReleaseBuilders();
}

CAIClassRegistration* CAIPlan_Build::GetAIClassRegistration() const {
  // The lookup by name runs once, on the first call; later calls reuse its result.
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration(AIClassName());
  return s_pRegistration;
}

CVirtualClassType* CAIPlan_Build::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType(AIClassName());
  return s_pClassType;
}

_VirtualStruct* CAIPlan_Build::Create(CXxxMemStream& stream) { return AICreateFromStream<CAIPlan_Build>(stream); }

void CAIPlan_Build::SerializeState(CXxxMemStream& stream) {
  const bool saving = stream.IsSaving();
  // Only saving writes the think part here; on loading the base constructor has read it, and a
  // second read would shift every field after it.
  if (saving) CAIThink::SerializeState(stream);
  SerializeEntityType(stream, m_pType);
  m_hBuilding.Serialize(stream);
  SerializeReference(stream, m_hBase);
  SerializeReference(stream, m_hFetcher);
  SerializeReference(stream, m_hOwner);
  SerializeReference(stream, m_hFourth);
  AISerializeSite(stream, m_mpSite);
  for (float& value : m_afCost) SerializeValue(stream, value);
  SerializeValue(stream, m_ucAttribute);
  SerializeValue(stream, m_ucPlacementMode);
  SerializeValue(stream, m_dwFlags);
  SerializeValue(stream, m_bDone);
  SerializeValue(stream, m_wWanted);
  SerializeValue(stream, m_bHiring);
  SerializeValue(stream, m_dwSent);
  SerializeValue(stream, m_dwLimitBefore);
  SerializeValue(stream, m_dwLimitConstruction);
  SerializeValue(stream, m_dwLossLimitBefore);
  SerializeValue(stream, m_dwLossLimitAfter);
  SerializeValue(stream, m_dwStart);
  SerializeValue(stream, m_dwLostBefore);
  SerializeValue(stream, m_dwLostAfter);
  // What the later thinks read beside: the building's stamp and the
  // builders sent, by their entity ids.
  SerializeValue(stream, m_dwPlacedAt);
  DWORD count = static_cast<DWORD>(m_Builders.size());
  SerializeValue(stream, count);
  // The count comes from the stream, so it is held against the bytes left before the loop trusts
  // it; a damaged count would otherwise drive a huge run of reads.
  if (!saving && count > stream.GetRemaining() / kAIEntityIdBytes) throw CXxxException(XXX_E_BADFORMAT);
  if (saving) {
    // Every handle is written, even one no longer valid, so that the number of ids matches the
    // count already written.
    for (CAIEntityHandle& handle : m_Builders) handle.Serialize(stream);
    return;
  }
  m_Builders.clear();
  for (DWORD i = 0; i < count; ++i) {
    CAIEntityHandle handle;
    handle.Serialize(stream);
    // A builder gone before the save is no builder any more.
    if (handle.IsValid()) m_Builders.push_back(handle);
  }
}

// HasBuilding only asks whether a building was ever stored, so a building destroyed later does not
// bring the reservation back. An all-zero price also answers false, though the buffer has been
// filled by then.
bool CAIPlan_Build::GetReservedCost(float cost[4]) const {
  if (HasBuilding() || m_pType == nullptr) return false;
  std::memcpy(cost, m_afCost, sizeof(m_afCost));
  return cost[0] != 0.0f || cost[1] != 0.0f || cost[2] != 0.0f || cost[3] != 0.0f;
}

// Null for an invalid handle, a record that is no longer current, or an entity without a builder
// element; callers need no check of their own before this.
CAIE_Builder* CAIPlan_Build::BuilderOf(const CAIEntityHandle& handle) const {
  SAIEntity* record = handle.IsValid() ? handle.GetRecord() : nullptr;
  if (record == nullptr || !record->IsCurrent()) return nullptr;
  return dynamic_cast<CAIE_Builder*>(record->apElements[eAIElementBuilder]);
}

DWORD CAIPlan_Build::GetCurrentBuilders() const {
  DWORD count = 0;
  // The building's own count of builders comes with its building element;
  // until then the builders sent that are still at work are counted,
  // before the building stands as well (so that a walk to the site is not
  // taken for a missing builder).
  for (const CAIEntityHandle& handle : m_Builders) {
    const CAIE_Builder* builder = BuilderOf(handle);
    // The owner test drops a builder that has since been released or taken by another plan. Such
    // entries stay in the list and are only left out of the count.
    if (builder != nullptr && builder->GetOwner() == this && !AIRecordIsDead(builder->GetRecord())) ++count;
  }
  return count;
}

// Not a plain getter: once the building is built it sets the stored number to 0, which stops
// further hiring.
DWORD CAIPlan_Build::GetWantedBuilders() {
  if (SAIEntity* building = GetBuilding())
    if (AIGetEconomyFacts().pfnIsBuilt(building->pEntity)) m_wWanted = 0;
  return m_wWanted;
}

// Can be negative: 0 wanted with 2 at work gives -2. That is why the numbers are made signed
// before subtracting and why callers test for less than 1.
LONG CAIPlan_Build::GetMissingBuilders() {
  SAIEntity* building = GetBuilding();
  if (GetRace() == kAIGrowingRace && building != nullptr &&
      AIGetEconomyFacts().pfnConstructionProgress(building->pEntity) > 0.0f)
    return 0;
  return static_cast<LONG>(GetWantedBuilders()) - static_cast<LONG>(GetCurrentBuilders());
}

// The two counters feed separate limits in IsTimedOut, so a loss on the way to the site does not
// use up the allowance for the construction.
void CAIPlan_Build::OnBuilderLost() {
  if (HasBuilding())
    ++m_dwLostAfter;
  else
    ++m_dwLostBefore;
}

void CAIPlan_Build::ReleaseBuilders() {
  if (m_pAIPlayer == nullptr) return;
  const BYTE slot = GetPlayerSlot();
  // The player's builder register, in its order.
  if (const CAIP_Workers* workers = AIGetWorkers(m_pAIPlayer)) {
    for (const _VElement* node = workers->GetElements().head; node != nullptr;) {
      auto* builder = dynamic_cast<CAIE_Builder*>(static_cast<const CAIElementLink*>(node)->m_pElement);
      // The next node is fetched before Release, so the walk does not depend on what releasing
      // does to the current one.
      node = node->next;
      const SAIEntity* record = builder != nullptr ? builder->GetRecord() : nullptr;
      if (record == nullptr || builder->GetOwner() != this || record->pEntity == nullptr ||
          record->pEntity->Owner != slot)
        continue;
      builder->Release(true);
    }
  }
  // Clears the list even for entries the sweep passed over, such as dead builders.
  m_Builders.clear();
}

// The order of the steps matters. Completion is tested before the time-outs, so a building that
// finishes late still ends as complete. Fail and Complete both delete the plan, so each is
// followed by a return and nothing of the plan is touched afterwards.
void CAIPlan_Build::Think() {
  const SAIEconomyFacts& facts = AIGetEconomyFacts();
  SAIEntity* building = GetBuilding();
  // 1. The growing race's buildings go on without builders.
  if (!m_Builders.empty() && GetRace() == kAIGrowingRace && building != nullptr &&
      facts.pfnConstructionProgress(building->pEntity) > 0.0f)
    ReleaseBuilders();
  // 2. A placed building that is gone.
  if (HasBuilding() && building == nullptr) {
    Fail();
    return;
  }
  // 3. Nobody at work and nobody may be hired.
  if (m_Builders.empty() && m_bHiring == 0) {
    Fail();
    return;
  }
  // 4. Complete.
  if (building != nullptr && AIBuildingComplete(building->pEntity)) {
    Complete();
    return;
  }
  // 5. Time-outs.
  if (IsTimedOut(building)) {
    Fail();
    return;
  }
  // 6. Builders.
  m_wWanted = 1;
  // Reached on every think that does not end the plan, so a lost builder is replaced on a later
  // think.
  if (building != nullptr)
    SendToBuilding(building);
  else
    PlaceBuilding();
}

// A limit of 0 switches its test off. The first pair applies until progress passes 1, even if a
// site already stands; the second pair applies after that.
bool CAIPlan_Build::IsTimedOut(SAIEntity* building) const {
  const DWORD now = m_pAIPlayer->GetThinkTime();
  const SEntity* entity = building != nullptr ? building->pEntity : nullptr;
  if (entity == nullptr || AIProgressOf(entity) <= 1.0f) {
    // With a start of 1000 and a limit of 120000, time 121000 is still in time and 121001 is not.
    // The loss limit is inclusive: a limit of 2 fails the plan at the second loss.
    if (m_dwLimitBefore != 0 && m_dwStart + m_dwLimitBefore < now) return true;
    return m_dwLossLimitBefore != 0 && m_dwLostBefore >= m_dwLossLimitBefore;
  }
  // The threat estimate of the attackers around the building comes with
  // the military parts: none is counted yet.
  if (m_dwLimitConstruction != 0 && !AIGetEconomyFacts().pfnIsBuilt(entity) && !AIBuildingComplete(entity) &&
      m_dwPlacedAt + m_dwLimitConstruction < now)
    return true;
  // The growing race is exempt because its buildings go on without builders, so losing them does
  // not endanger the work.
  return GetRace() != kAIGrowingRace && m_dwLossLimitAfter != 0 && m_dwLostAfter >= m_dwLossLimitAfter;
}

void CAIPlan_Build::PlaceBuilding() {
  const SAIEconomyFacts& facts = AIGetEconomyFacts();
  // Lack of money only makes the plan wait for a later think; a blocked site ends it. The site is
  // not looked at until the price can be paid.
  if (m_pType == nullptr || !facts.pfnCanAfford(GetPlayerSlot(), m_pType, false)) return;
  if (!facts.pfnCanPlace(m_pType, m_mpSite, GetPlayerSlot())) {
    Fail();
    return;
  }
  // In this mode the plan checks price and site but sends nobody.
  if (m_ucPlacementMode == 1) return;
  const LONG missing = GetMissingBuilders();
  if (missing < 1) return;
  SendBuilders(static_cast<DWORD>(missing), m_mpSite, nullptr);
  // m_dwSent adds up over the plan's whole life, so the shortage is noted only while no builder
  // has ever been sent.
  if (m_dwSent != 0) return;
  if (CAIP_BaseList* bases = AIGetBaseList(m_pAIPlayer)) bases->SetLastMissingBuilderTime(m_pAIPlayer->GetClock());
  // The worker-fetching tactic of the island expansion comes with it
  // (flag bit 2): nothing is fetched yet.
}

void CAIPlan_Build::SendToBuilding(SAIEntity* building) {
  const LONG missing = GetMissingBuilders();
  if (missing < 1 || building == nullptr || building->pEntity == nullptr) return;
  // Aims at where the building stands, not at m_mpSite, and passes the entity so that the order
  // concerns this building and not a new site.
  SendBuilders(static_cast<DWORD>(missing), building->pEntity->mpPos, building->pEntity);
}

void CAIPlan_Build::SendBuilders(DWORD count, const MapPos& at, SEntity* building) {
  if (m_bHiring == 0) return;
  // The list caps itself at kAIMaxBuildersPerThink, so asking for 20 yields at most 12.
  CAIBuilderCandidates chosen(count);
  AIChooseBuilders(m_pAIPlayer, m_pType, at, SAIBuilderRules(), chosen);
  for (DWORD i = 0; i < chosen.GetCount(); ++i) {
    CAIE_Builder* builder = chosen[i].pWorker;
    // Leaving an army comes with the army elements.
    ++m_dwSent;
    // Passing the plan as the order's owner is what brings the result back to OnOrderDone. m_pType
    // cannot be null here, since the choice yields no candidates without a type.
    m_pAIPlayer->OrderBuild(builder->GetEntity(), m_pType->etiIndex.index, at, building, 0, this);
    // From now on other choices skip this builder and GetCurrentBuilders counts it; without the
    // owner the next think would send another.
    builder->SetOwner(this);
    m_Builders.push_back(CAIEntityHandle(builder->GetRecord()));
    // Raises a short think interval and never shortens a long one: 200 becomes 1000, 3000 stays.
    if (m_Timer.m_dwInterval < kAIPlanBuilderPeriod) m_Timer.m_dwInterval = kAIPlanBuilderPeriod;
  }
}

void CAIPlan_Build::OnOrderDone(const CAIOrder& order) {
  // Only the first placed building is taken; once one is stored, the end of any later order
  // changes nothing.
  if (order.ucKind != eAIOrderBuild || HasBuilding() || m_pAIPlayer == nullptr) return;
  // Both bits of the mask must be set; flags of 0x10 alone count as no site, as does a placed id
  // that no longer resolves.
  SEntity* entity = (order.ucPlaceFlags & kAIBuildPlacedFlags) == kAIBuildPlacedFlags
                        ? order.eidPlacedSite.Resolve()
                        : nullptr;
  SAIEntity* view = entity != nullptr ? m_pAIPlayer->GetEntityRecord(entity) : nullptr;
  if (view == nullptr) {
    OnOrderWithoutSite(order);
    return;
  }
  // The record may not yet describe this entity. It has to be bound and given its elements before
  // the plan stores a handle to it and a base takes it in.
  if (!view->Matches(entity->Id)) {
    view->Bind(m_pAIPlayer, entity);
    view->SetUpElements();
  }
  OnBuildingPlaced(view);
  std::memset(m_afCost, 0, sizeof(m_afCost));
}

void CAIPlan_Build::OnOrderWithoutSite(const CAIOrder& order) {
  // A builder that died on the way was counted when its element went.
  SAIEntity* record = AIReceiverRecord(order.Receiver);
  CAIE_Builder* builder =
      record != nullptr ? dynamic_cast<CAIE_Builder*>(record->apElements[eAIElementBuilder]) : nullptr;
  // The builder may have been given to another owner since the order went out, and must then be
  // left alone.
  if (builder == nullptr || builder->GetOwner() != this) return;
  for (auto at = m_Builders.begin(); at != m_Builders.end(); ++at)
    if (BuilderOf(*at) == builder) {
      // erase invalidates the iterator, so the loop has to stop right here.
      m_Builders.erase(at);
      break;
    }
  // Nobody works for the site any more: the builder goes back to the free
  // workers, and the order counts as a builder lost before placing, so
  // that the next think fails the plan at its loss limit or chooses
  // builders again.
  builder->Release(true);
  ++m_dwLostBefore;
}

void CAIPlan_Build::OnBuildingPlaced(SAIEntity* building) {
  if (building == nullptr) return;
  m_hBuilding.SetFrom(building);
  // The construction limit counts from this stamp.
  m_dwPlacedAt = m_pAIPlayer->GetThinkTime();
  CAIP_BaseList* bases = AIGetBaseList(m_pAIPlayer);
  CAIP* base = AIObjectOf(m_hBase);
  // With this flag the base passed at creation is replaced by the nearest one within kBaseRange of
  // the site, or by a newly founded one. A player with 2 bases gets a name ending in "3.Base".
  if ((m_dwFlags & kFlagJoinBase) != 0 && bases != nullptr) {
    float distance = 0.0f;
    base = bases->GetNearestBase(m_mpSite, kBaseRange, &distance);
    if (base == nullptr) {
      char name[96];
      std::snprintf(name, sizeof(name), " %s %u.Base", GetPlayerName(), bases->GetBaseCount() + 1);
      base = bases->FoundBase(name, m_mpSite);
    }
    m_hBase = ::GetHandle(base);
  }
  // Joining needs its own flag as well as the base list's consent; the base chosen above is stored
  // either way.
  if ((m_dwFlags & kFlagRegister) != 0 && bases != nullptr && bases->AcceptsBase(base)) bases->JoinBase(base, building);
  m_bDone = 1;
}

void CAIPlan_Build::Complete() {
  // A type with a non-zero eye tower range leaves its finishing time with the base list before the
  // plan goes.
  if (m_pType != nullptr && m_pType->OnBuildShell != nullptr && m_pType->OnBuildShell->fEyeTowerRange != 0.0f)
    if (CAIP_BaseList* bases = AIGetBaseList(m_pAIPlayer)) bases->SetLastEyeTowerTime(m_pAIPlayer->GetThinkTime());
  Delete();
}

void CAIPlan_Build::Fail() {
  // GetBuilding yields only a building that still resolves, so a plan that never placed one, or
  // lost it, reports nothing.
  if (SAIEntity* building = GetBuilding()) AIOnAbandonedBuilding(m_pAIPlayer, building);
  Delete();
}

int CAIPlan_Build::GetDebugText(char* buffer, int size) const {
  if (buffer == nullptr || size <= 0) return 0;
  const char* name = m_pType != nullptr && m_pType->szName.GetText() != nullptr ? m_pType->szName.GetText() : "nothing";
  const DWORD now = m_pAIPlayer != nullptr ? m_pAIPlayer->GetThinkTime() : 0;
  LONG before = 0;
  LONG after = 0;
  // Seconds left, negative once overdue: the unsigned difference wraps and the signed cast
  // restores the sign. A start of 1000, a limit of 120000 and a time of 125000 give -4000, shown
  // as -4.
  if (m_dwLimitBefore != 0 && !HasBuilding())
    before = static_cast<LONG>(m_dwStart + m_dwLimitBefore - now) / 1000;
  if (HasBuilding() && m_dwLimitConstruction != 0)
    after = static_cast<LONG>(m_dwPlacedAt + m_dwLimitConstruction - now) / 1000;
  // The cast is needed because GetWantedBuilders may set the wanted number to 0, so asking for
  // this text can change the plan.
  auto* self = const_cast<CAIPlan_Build*>(this);
  const int length = std::snprintf(buffer, static_cast<std::size_t>(size), "(%d) %s, (%d %d %d) %d/%d /%d (%d %d)",
                                   static_cast<int>(m_hSelf.id), name, static_cast<int>(m_mpSite.eidMap.wId),
                                   static_cast<int>(m_mpSite.sp.x), static_cast<int>(m_mpSite.sp.y),
                                   static_cast<int>(GetCurrentBuilders()), static_cast<int>(self->GetWantedBuilders()),
                                   static_cast<int>(m_dwSent), static_cast<int>(before), static_cast<int>(after));
  // snprintf returns the length the full text would have had. With a size of 20 and a text of 35
  // the answer is 19, the characters really stored before the terminator.
  return length < 0 ? 0 : (length >= size ? size - 1 : length);
}

// ---- The links and the player's handling

void AIOnAbandonedBuilding(CAIPlayer* player, SAIEntity* building) {
  if (player != nullptr) player->OnAbandonedBuilding(building);
}

namespace {

// An owner that is not a building plan is passed over by the failed cast.
void AIPlanLostBuilder(CAIP& owner, bool clearBusy) {
  if (auto* plan = dynamic_cast<CAIPlan_Build*>(&owner)) plan->OnBuilderLost();
}

// A builder let go with give-back rejoins the player's idle workers.
void AIPlanGiveBackWorker(CAIPlayer& player, SAIEntity& worker) { player.ReturnToIdlePool(worker.pEntity); }

const SAIBuilderLinks kAIPlanBuilderLinks = {nullptr, &AIPlanLostBuilder, nullptr, &AIPlanGiveBackWorker};

}  // namespace

// Must run before builders are lost, since this table is the route from a deleted builder to
// OnBuilderLost. The table is static, so the stored pointer stays valid.
void AIInstallPlanBuilderLinks() { AISetBuilderLinks(&kAIPlanBuilderLinks); }
