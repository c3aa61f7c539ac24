/*
 * Keeps the buildings one computer player knows and sorts them into chains of own, planned, enemy
 * and neutral bases. A building is registered as an element first, then its membership element is
 * added to a base: own buildings through the initial bases, the loose pass or JoinBase, foreign
 * ones through ClassifyBuilding. An own base that is dropped waits in m_Removed until the next
 * CreateBase or a full clear, while enemy and neutral bases are deleted at once. The site search
 * goes from FindBuildingPlace through SearchAreas to CheckBuildingSite, and the world is asked
 * through function pointers that may be null. SaveLoad writes and reads the counters and four of
 * the chains; the buildings themselves are not part of that record.
 */
#include "ai/bases/AIBaseList.h"

#include <cstdio>
#include <cstdlib>

#include "ai/analysis/AIRaceTables.h"
#include "ai/bases/AIBasePlacement.h"
#include "ai/economy/AIEconomyFacts.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/ResultCodes.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/BuildingPlacement.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/Entity.h"

namespace {

// Each base of a chain takes at least its handle's 12 bytes.
constexpr DWORD kBaseEntryBytes = 12;
constexpr DWORD kBaseChainLimit = 4096;

// Takes the first entry with this address out and keeps the order of the rest. The object is not
// deleted, and an address that is not in the chain changes nothing.
template <typename T>
void EraseFrom(std::vector<T*>& chain, const CAIP* base) {
  for (auto it = chain.begin(); it != chain.end(); ++it)
    if (*it == base) {
      // The erase invalidates the iterator, so the function has to return here instead of going on
      // with the loop.
      chain.erase(it);
      return;
    }
}

// One chain in the stream: check word, count, then handle and state of each base. Writing and
// reading must keep the same order, since nothing in between marks where a base begins.
template <typename T>
void SaveLoadChain(CXxxMemStream& stream, CAIPlayer* player, std::vector<T*>& chain) {
  WriteCheckWord(stream);
  if (stream.IsSaving()) {
    DWORD count = static_cast<DWORD>(chain.size());
    AISerializeCount(stream, count, kBaseChainLimit, kBaseEntryBytes, XXX_E_STREAMREAD);
    for (T* base : chain) {
      // The handle is written apart from the state because on reading the loading constructor
      // takes the handle and SaveLoad then reads the rest.
      base->SerializeHandle(stream);
      base->SaveLoad(stream);
    }
    return;
  }
  const DWORD count = AISerializeCount(stream, 0, kBaseChainLimit, kBaseEntryBytes, XXX_E_STREAMREAD);
  for (DWORD i = 0; i < count; ++i) {
    T* base = AINew<T>(player, kAILoad, player);
    // In the chain first: a refused record goes with the list.
    chain.push_back(base);
    base->SaveLoad(stream);
  }
}

}  // namespace

CAIP_BaseList::CAIP_BaseList(CAIPlayer* player) { m_pAIPlayer = player; }

CAIP_BaseList::~CAIP_BaseList() { DeleteAll(); }

// Bases go before buildings, so that no base is left holding a member whose building has been
// deleted.
void CAIP_BaseList::DeleteAll() {
  DeleteBases();
  // The loop takes the head afresh each time and ends only because a deleted element unlinks
  // itself from m_Elements.
  while (m_Elements.head != nullptr) {
    CAIE* element = static_cast<CAIElementLink*>(m_Elements.head)->m_pElement;
    element->Delete();
  }
}

void CAIP_BaseList::DeleteBases() {
  // Their members leave them; the buildings stay known.
  auto drop = [](auto& chain) {
    // The base is popped before it is deleted. Its members leave during the delete, and the last
    // one may ask the list to remove the base; the list no longer finds it then, so it is neither
    // parked nor deleted twice.
    while (!chain.empty()) {
      auto* base = chain.back();
      chain.pop_back();
      base->Delete();
    }
  };
  drop(m_Bases);
  drop(m_Removed);
  drop(m_Plans);
  drop(m_EnemyBases);
  drop(m_NeutralBases);
}

// ---- Buildings.

CAIE_Building* CAIP_BaseList::FindBuilding(const SAIEntity* record) const {
  if (record == nullptr) return nullptr;
  const auto found = m_BuildingOfRecord.find(record);
  return found != m_BuildingOfRecord.end() ? found->second : nullptr;
}

// Returns the element already known for the record, or makes one. Classification applies to a new
// element alone; asking again for a known building does not sort it again.
CAIE_Building* CAIP_BaseList::RegisterBuilding(SAIEntity* record, bool classify) {
  if (record == nullptr || record->pEntity == nullptr) return nullptr;
  // The construction slot may hold an element of another class or of another list, hence the cast
  // and the comparison of the list before the map is asked.
  if (auto* held = dynamic_cast<CAIE_Building*>(record->apElements[eAIElementConstruction]);
      held != nullptr && held->m_pList == this)
    return held;
  if (CAIE_Building* known = FindBuilding(record)) return known;
  auto* building = AINew<CAIE_Building>(m_pAIPlayer, this, record, record->pEntity);
  if (classify) building->Init();
  return building;
}

void CAIP_BaseList::ForgetBuilding(CAIE_Building* building) {
  if (building != nullptr) building->Delete();
}

// ---- Own bases.

CAIP_Base* CAIP_BaseList::CreateBase(const char* name, const MapPos& pos, DWORD flags) {
  // The bases taken out earlier go now (never while one of them runs).
  while (!m_Removed.empty()) {
    CAIP_Base* removed = m_Removed.back();
    m_Removed.pop_back();
    removed->Delete();
  }
  auto* base = AINew<CAIP_Base>(m_pAIPlayer, m_pAIPlayer, name, flags);
  base->SetPosition(pos);
  m_Bases.push_back(base);
  return base;
}

// Founds a base at each own main building, then lets the other own buildings join. The two passes
// cannot be merged: a building met before the last main building could otherwise join a base that
// is not its nearest.
void CAIP_BaseList::CreateInitialBases() {
  const BYTE own = m_pAIPlayer->GetSlot();
  for (_VElement* link = m_Elements.head; link != nullptr; link = link->next) {
    auto* building = static_cast<CAIE_Building*>(static_cast<CAIElementLink*>(link)->m_pElement);
    const SEntity* entity = building->GetEntity();
    if (entity == nullptr || entity->Owner != own || entity->pType == nullptr) continue;
    if ((entity->pType->dwFlags & kAIMainBuildingFlag) == 0) continue;
    char name[300];
    std::snprintf(name, sizeof(name), " %s %u.Base", m_pAIPlayer->GetPlayerName(), GetBaseCount() + 1);
    CAIP_Base* base = CreateBase(name, entity->mpPos, 0);
    // The founding building becomes the first member, which also keeps the second pass from
    // handling it again.
    base->AddMember(building->GetMember());
    base->m_pFounder = building;
  }
  for (_VElement* link = m_Elements.head; link != nullptr; link = link->next) {
    auto* building = static_cast<CAIE_Building*>(static_cast<CAIElementLink*>(link)->m_pElement);
    const SEntity* entity = building->GetEntity();
    if (entity == nullptr || entity->Owner != own || building->GetBase() != nullptr) continue;
    float distance = 0.0f;
    CAIP_Base* base = GetNearestBase(entity->mpPos, &distance);
    // Buildings beyond the reach stay without a base here; AttachLooseBuildings takes them without
    // a limit.
    if (base != nullptr && distance <= kAIInitialBaseReach) base->AddMember(building->GetMember());
  }
}

// Puts every own building that has no base into the nearest one, however far away it is, up to the
// 99999 at which GetNearestBase stops looking.
void CAIP_BaseList::AttachLooseBuildings() {
  if (m_Bases.empty()) return;
  const BYTE own = m_pAIPlayer->GetSlot();
  for (_VElement* link = m_Elements.head; link != nullptr; link = link->next) {
    auto* building = static_cast<CAIE_Building*>(static_cast<CAIElementLink*>(link)->m_pElement);
    const SEntity* entity = building->GetEntity();
    if (entity == nullptr || entity->Owner != own || building->GetBase() != nullptr) continue;
    if (CAIP_Base* base = GetNearestBase(entity->mpPos, nullptr)) base->AddMember(building->GetMember());
  }
}

// The base with the most members; on a tie the earlier one stays, so counts of 3, 5 and 5 give the
// second base. Without bases both the result and the main building are null, and a base without a
// main building also answers null for the latter.
CAIP_Base* CAIP_BaseList::GetLargestBase(CAIE_BaseMember** mainBuilding) const {
  CAIP_Base* best = nullptr;
  for (CAIP_Base* base : m_Bases)
    if (best == nullptr || base->GetMemberCount() > best->GetMemberCount()) best = base;
  if (mainBuilding != nullptr) *mainBuilding = best != nullptr ? best->GetMainBuilding() : nullptr;
  return best;
}

// On equal distances the earlier base wins. Without a result the distance is set to 99999, so a
// caller that compares it with a reach needs no separate test for an empty chain.
CAIP_Base* CAIP_BaseList::GetNearestBase(const MapPos& pos, float* distance) const {
  CAIP_Base* best = nullptr;
  float nearest = 99999.0f;
  for (CAIP_Base* base : m_Bases) {
    const float d = base->xmGetDistFromPos(pos);
    if (d < nearest) {
      nearest = d;
      best = base;
    }
  }
  if (distance != nullptr) *distance = nearest;
  return best;
}

CAIP_BaseEnemy* CAIP_BaseList::GetNearestEnemyBase(const MapPos& pos, float* distance) const {
  CAIP_BaseEnemy* best = nullptr;
  float nearest = 99999.0f;
  for (CAIP_BaseEnemy* base : m_EnemyBases) {
    const float d = base->xmGetDistFromPos(pos);
    if (d < nearest) {
      nearest = d;
      best = base;
    }
  }
  if (distance != nullptr) *distance = nearest;
  return best;
}

// Mode 1 measures with xmGetDistFromPos, any other mode with DistanceTo. The search starts at 9999
// here, not at 99999 as in GetNearestBase, so a base at 12000 is not found and the distance reads
// 9999.
CAIP_Base* CAIP_BaseList::GetNearestBaseByGround(const MapPos& pos, float* distance, int mode) const {
  CAIP_Base* best = nullptr;
  float nearest = 9999.0f;
  for (CAIP_Base* base : m_Bases) {
    const float d = mode == 1 ? base->xmGetDistFromPos(pos) : base->DistanceTo(pos, nullptr);
    if (d < nearest) {
      nearest = d;
      best = base;
    }
  }
  if (distance != nullptr) *distance = nearest;
  return best;
}

CAIP_Base* CAIP_BaseList::GetNearestBaseWithin(const MapPos& pos, float radius) const {
  float distance = 0.0f;
  CAIP_Base* base = GetNearestBase(pos, &distance);
  // The radius is inclusive. Testing the nearest base is enough, as no other can lie within when
  // it does not.
  return base != nullptr && distance <= radius ? base : nullptr;
}

float CAIP_BaseList::SumOverBases(WORD typeIndex, bool includePlans) const {
  float sum = 0.0f;
  for (const CAIP_Base* base : m_Bases) sum += static_cast<float>(base->CountMembersOfIndex(typeIndex));
  if (includePlans)
    for (const CAIP_BasePlan* plan : m_Plans) sum += static_cast<float>(plan->CountMembersOfIndex(typeIndex));
  return sum;
}

// Compares addresses without touching the object. Callers rely on this before they cast a CAIP to
// CAIP_Base, since only members of m_Bases pass.
bool CAIP_BaseList::HasBase(const CAIP* base) const {
  for (const CAIP_Base* own : m_Bases)
    if (own == base) return true;
  return false;
}

// Moves the base to m_Removed instead of deleting it, because the call can come from the base's
// own RemoveMember, which still has to return into a living object. The test before it keeps a
// base from being parked twice and so deleted twice.
void CAIP_BaseList::RemoveBase(CAIP_Base* base) {
  if (!HasBase(base)) return;
  EraseFrom(m_Bases, base);
  m_Removed.push_back(base);
}

// Whether the largest own base reaches some enemy base. Without own bases the answer is true; with
// own bases but no known enemy base it is false.
bool CAIP_BaseList::IsEnemyBaseReachable() const {
  if (m_Bases.empty()) return true;
  const CAIP_Base* largest = GetLargestBase();
  for (const CAIP_BaseEnemy* enemy : m_EnemyBases) {
    BYTE reached = 0;
    MapPos pos;
    (void)largest->DistanceTo(*enemy->GetMapPos(&pos), &reached);
    if (reached != 0) return true;
  }
  return false;
}

CAIP_BasePlan* CAIP_BaseList::CreatePlan(const MapPos& pos, const SEntityType* type) {
  auto* plan = AINew<CAIP_BasePlan>(m_pAIPlayer, m_pAIPlayer, pos, type);
  m_Plans.push_back(plan);
  // Its reach lists at once.
  plan->RefreshReachLists();
  return plan;
}

// ---- Enemy and neutral bases.

CAIP_BaseEnemy* CAIP_BaseList::CreateEnemyBase(const char* name, const MapPos& pos) {
  auto* base = AINew<CAIP_BaseEnemy>(m_pAIPlayer, m_pAIPlayer, name, 0);
  base->SetPosition(pos);
  m_EnemyBases.push_back(base);
  return base;
}

void CAIP_BaseList::RemoveEnemyBase(CAIP_BaseEnemy* base) {
  for (CAIP_BaseEnemy* known : m_EnemyBases)
    if (known == base) {
      // Out of the chain before the delete, so that a further request during the destruction finds
      // nothing. The return after it is needed too, as the erase invalidates the surrounding loop.
      EraseFrom(m_EnemyBases, base);
      base->Delete();
      return;
    }
}

CAIP_BasePNeutral* CAIP_BaseList::CreateNeutralBase(const char* name, const MapPos& pos) {
  auto* base = AINew<CAIP_BasePNeutral>(m_pAIPlayer, m_pAIPlayer, name, 0);
  base->SetPosition(pos);
  m_NeutralBases.push_back(base);
  return base;
}

void CAIP_BaseList::RemoveNeutralBase(CAIP_BasePNeutral* base) {
  for (CAIP_BasePNeutral* known : m_NeutralBases)
    if (known == base) {
      EraseFrom(m_NeutralBases, base);
      base->Delete();
      return;
    }
}

namespace {

// State of one reach query: the player's list and the relation wanted go in, the base found and
// the query's value for it come out. pFound stays null when no entity matched.
struct SKnownBaseWalk {
  const CAIP_BaseList* pList;
  BYTE ucRelation;
  // Each entity is looked at once per search (the list grows as needed
  // and goes with the search however it ends).
  std::vector<const SEntity*> Visited;
  CAIP_BaseStd* pFound = nullptr;
  float fValue = 0.0f;
};

// Answers true for the first entity that has the wanted relation and whose known building sits in
// a base, and false for those to be passed over.
bool VisitKnownBase(SEntity* entity, float value, void* context) {
  auto& walk = *static_cast<SKnownBaseWalk*>(context);
  if (entity == nullptr) return false;
  for (const SEntity* seen : walk.Visited)
    if (seen == entity) return false;
  // Noted before the tests below, so that an entity turned down once is not tested again when the
  // query reports it a second time.
  walk.Visited.push_back(entity);
  const BYTE own = walk.pList->GetAIPlayer()->GetSlot();
  if (GetPlayerRelation(own, entity->Owner) != walk.ucRelation) return false;
  const SAIEntity* record = walk.pList->GetEntityRecord(entity);
  const CAIE_Building* building = record != nullptr ? walk.pList->FindBuilding(record) : nullptr;
  CAIP_BaseStd* base = building != nullptr ? building->GetMember()->GetBaseStd() : nullptr;
  if (base == nullptr) return false;
  walk.pFound = base;
  walk.fValue = value;
  return true;
}

}  // namespace

// Finds a base through its buildings, not through its centre. With a reach query the first match
// the query reports is taken; without one the building nearest in a straight line decides. The
// distance is 99999 when nothing is found.
CAIP_BaseStd* CAIP_BaseList::KnownBaseNear(BYTE relation, const MapPos& pos, float radius, float* distance) const {
  const SAIBaseFacts& facts = AIGetBaseFacts();
  if (facts.pfnReachQuery != nullptr) {
    SKnownBaseWalk walk{this, relation, {}};
    // The query works on a doubled scale: a radius of 30 is asked as 60, and an answer of 40 is
    // given back as 20.
    facts.pfnReachQuery(pos, nullptr, m_pAIPlayer, 2.0f * radius, radius < kAIKnownBaseNearMode ? 2 : 3,
                        &VisitKnownBase, &walk);
    if (distance != nullptr) *distance = walk.pFound != nullptr ? 0.5f * walk.fValue : 99999.0f;
    return walk.pFound;
  }
  // Without the path-finder's answers: the straight distance.
  const BYTE own = m_pAIPlayer->GetSlot();
  CAIP_BaseStd* best = nullptr;
  float nearest = radius;
  for (const _VElement* link = m_Elements.head; link != nullptr; link = link->next) {
    auto* building = static_cast<CAIE_Building*>(static_cast<const CAIElementLink*>(link)->m_pElement);
    const SEntity* entity = building->GetEntity();
    CAIP_BaseStd* base = building->GetMember() != nullptr ? building->GetMember()->GetBaseStd() : nullptr;
    if (entity == nullptr || base == nullptr || GetPlayerRelation(own, entity->Owner) != relation) continue;
    const float d = building->xmGetDistFromPos(pos);
    // The first building may lie exactly on the radius, later ones must be strictly nearer. With a
    // radius of 40, a building at 40 is taken, a second at 40 is not, and one at 39 replaces the
    // first.
    if (d <= nearest && (best == nullptr || d < nearest)) {
      nearest = d;
      best = base;
    }
  }
  if (distance != nullptr) *distance = best != nullptr ? nearest : 99999.0f;
  return best;
}

// Sorts a foreign building into a base. Enemy buildings join a near enemy base or found one, and
// each building of the passive neutral slot that is no garrison host founds its own. Own buildings
// and those of other players are left alone, unless they belong to that neutral slot.
void CAIP_BaseList::ClassifyBuilding(CAIE_Building* building) {
  // While the player reads its record the saved bases bring their members themselves; sorting here
  // would put the same building into a second base.
  if (building == nullptr || m_pAIPlayer->GetCurrentArchive() != nullptr) return;
  SEntity* entity = building->GetEntity();
  if (entity == nullptr) return;
  const BYTE own = m_pAIPlayer->GetSlot();
  CAIE_BaseMember* member = building->GetMember();
  if (entity->Owner != own && GetPlayerRelation(own, entity->Owner) == kRelationEnemy) {
    // Without this a building sorted earlier would be added to a second base or found another one.
    if (member->GetBase() != nullptr) return;
    CAIP_BaseStd* known = KnownBaseNear(kRelationEnemy, entity->mpPos, kAIEnemyBaseSearch, nullptr);
    // Two measures apply: the search reaches the base through some building of it, but joining
    // also needs the base's own position to be near enough. A building at the far edge of a wide
    // base can therefore found a new one.
    if (known != nullptr && known->xmGetDistFromPos(entity->mpPos) < kAIEnemyBaseJoin) {
      known->AddMember(member);
      return;
    }
    char name[300];
    std::snprintf(name, sizeof(name), " %s %u.EnemyBase", m_pAIPlayer->GetPlayerName(), m_dwEnemyCounter);
    // The counter goes up with each base founded here and is kept in the record, so the number
    // does not fall back when a base is dropped, as one taken from the chain's size would.
    ++m_dwEnemyCounter;
    CreateEnemyBase(name, entity->mpPos)->AddMember(member);
    return;
  }
  if (entity->Owner == kAIPassiveNeutralSlot) {
    const SAIEconomyFacts& facts = AIGetEconomyFacts();
    if (facts.pfnIsGarrisonHost != nullptr && facts.pfnIsGarrisonHost(entity)) return;
    char name[300];
    std::snprintf(name, sizeof(name), " %s %u.PNeutralBase", m_pAIPlayer->GetPlayerName(), m_dwNeutralCounter);
    ++m_dwNeutralCounter;
    CAIP_BasePNeutral* base = CreateNeutralBase(name, entity->mpPos);
    base->AddMember(member);
    if (own == 0) {
      CAIMilitaryPower power;
      power.Reset();
      base->TakePower(power);
    }
  }
}

// ---- Building placement.

namespace {

// The open area searches of one placement, given back in the reverse
// order of opening however the search ends.
struct SPlaceSearch {
  void* pSearch = nullptr;
  CAIP_Base* pBase = nullptr;
  std::vector<const SEntity*> Buildings;
  LONG lTaken = 0;
  bool bDone = false;
};

// Owns the search handles. Copying is ruled out because two copies would release the same handle
// twice.
class CPlaceSearches {
 public:
  CPlaceSearches() = default;
  CPlaceSearches(const CPlaceSearches&) = delete;
  CPlaceSearches& operator=(const CPlaceSearches&) = delete;
  ~CPlaceSearches() {
    const SAIBaseFacts& facts = AIGetBaseFacts();
    for (auto it = m_Searches.rbegin(); it != m_Searches.rend(); ++it)
      if (it->pSearch != nullptr && facts.pfnSearchRelease != nullptr) facts.pfnSearchRelease(it->pSearch);
  }
  std::vector<SPlaceSearch> m_Searches;
};

// Without the footprint function the distance runs from cell to cell and takes no account of the
// size of either building.
float SiteDistance(const SEntityType* type, const MapPos& pos, const SEntity* building) {
  const SAIBaseFacts& facts = AIGetBaseFacts();
  if (facts.pfnFootprintDistance != nullptr) return facts.pfnFootprintDistance(type, pos, building);
  return xmCellDistance(pos.sp, building->mpPos.sp);
}

struct SSiteCheck {
  BYTE ucOwn;
  bool bIgnoreSurroundings;
  bool bFailed;
};

// How near an entity must be to fail the site: an enemy within the around
// reach, a resource of kind 1 or of kind 0 or 3 within its own; nothing
// once the site has failed.
float AroundReach(const SEntity* entity, void* context) {
  const auto& check = *static_cast<const SSiteCheck*>(context);
  // A negative reach means that the entity does not matter for the site.
  if (check.bFailed || entity == nullptr || entity->DeadTime != 0) return -1.0f;
  if (!check.bIgnoreSurroundings && entity->Owner != check.ucOwn &&
      GetPlayerRelation(check.ucOwn, entity->Owner) == kRelationEnemy)
    return kAISiteAroundReach;
  const SAIEconomyFacts& economy = AIGetEconomyFacts();
  const LONG kind = economy.pfnResourceKind != nullptr ? economy.pfnResourceKind(entity) : -1;
  if (kind == 1) return kAISiteResourceKind1Reach;
  if (kind == 0 || kind == 3) return kAISiteResourceKind03Reach;
  return -1.0f;
}

// The enemy branch tests no distance and relies on AroundReach having limited how far enemies are
// reported. The resource branches compare with their own reach again.
void VisitAround(SEntity* entity, float distance, void* context) {
  auto& check = *static_cast<SSiteCheck*>(context);
  if (check.bFailed || entity == nullptr || entity->DeadTime != 0) return;
  if (!check.bIgnoreSurroundings && entity->Owner != check.ucOwn &&
      GetPlayerRelation(check.ucOwn, entity->Owner) == kRelationEnemy) {
    check.bFailed = true;
    return;
  }
  const SAIEconomyFacts& economy = AIGetEconomyFacts();
  const LONG kind = economy.pfnResourceKind != nullptr ? economy.pfnResourceKind(entity) : -1;
  if (distance < kAISiteResourceKind1Reach && kind == 1) check.bFailed = true;
  if (distance < kAISiteResourceKind03Reach && (kind == 0 || kind == 3)) check.bFailed = true;
}

}  // namespace

bool CAIP_BaseList::IsFrontStructure(const SEntityType* type) const {
  if (type == nullptr) return false;
  // The tables' own ids: the type the table holds at the place has it.
  for (int race : {kAIRaceHuman, kAIRaceHorde}) {
    // An id of 0 is passed over, so that a type whose own id is 0 does not count as a front
    // structure.
    const DWORD front = CAIP_RaceTable::GetEntryId(race, kAIFrontStructureEntry);
    if (front != 0 && front == type->etiIndex.dwUniqueId) return true;
  }
  return false;
}

// The tests run in order: placement, surroundings, passable ring. Without a placement function no
// site is accepted, whereas the other two tests are left out when their function is null.
bool CAIP_BaseList::CheckBuildingSite(const MapPos& pos, const SEntityType* type, const std::vector<MapPos>* excluded,
                                      bool ignoreSurroundings) const {
  const SAIBaseFacts& facts = AIGetBaseFacts();
  if (type == nullptr || facts.pfnCanPlace == nullptr || !facts.pfnCanPlace(type, pos, m_pAIPlayer->GetSlot()))
    return false;
  // Front structures need nothing but the placement test; enemies, resources and the ring do not
  // count for them.
  if (IsFrontStructure(type)) return true;
  if (facts.pfnForEachAround != nullptr) {
    SSiteCheck check{m_pAIPlayer->GetSlot(), ignoreSurroundings, false};
    // The reach of a check that has not failed answers by the player and
    // the flag alone.
    const std::uint64_t reachKey =
        1u + (static_cast<std::uint64_t>(check.ucOwn) << 1) + (ignoreSurroundings ? 1u << 9 : 0u);
    // The key packs the slot into bits 1 to 8 and the flag into bit 9, and the added 1 keeps it
    // from being 0. Slot 3 with the flag gives 1 + 6 + 512 = 519, so no two pairs of slot and flag
    // share a key.
    facts.pfnForEachAround(type, pos, &AroundReach, &VisitAround, &check, reachKey);
    if (check.bFailed) return false;
  }
  if (facts.pfnRingPassable != nullptr && !facts.pfnRingPassable(type, pos, kAISiteRingReach, excluded)) return false;
  return true;
}

bool CAIP_BaseList::FindBuildingPlace(MapPos* out, CAIP_Base** outBase, const SEntityType* type, DWORD baseNumber,
                                      CAIP_Base* preferred) {
  *out = MapPos();
  if (outBase != nullptr) *outBase = nullptr;
  m_dwLastCandidates = 0;
  if (type == nullptr) return false;
  // Nothing moves or changes while the sites are tested: the placement
  // test keeps what it learns of the world's cells for the whole search.
  CPlacementSearch placementSearch;
  const SAIBaseFacts& facts = AIGetBaseFacts();
  const bool eyeTower = type->OnBuildShell != nullptr && type->OnBuildShell->fEyeTowerRange != 0.0f &&
                        !type->OnBuildShell->bNeedEyeTower;
  const bool admitted = facts.pfnIsAdmitted != nullptr && facts.pfnIsAdmitted(m_pAIPlayer, type);
  const bool excluded = facts.pfnIsExcluded != nullptr && facts.pfnIsExcluded(m_pAIPlayer, type);
  // The quick way first: a place beside a building of the same foundation kind. It needs outBase
  // to hand the base back, and is left out for eye towers and for admitted or excluded types.
  if (!eyeTower && !admitted && outBase != nullptr && !excluded) {
    DWORD number = 0;
    for (CAIP_Base* base : m_Bases) {
      ++number;
      // A preferred base is the only one tried and needs no main building. Otherwise bases without
      // a main building are passed over, and a number other than 0 picks one base, counted from 1
      // along the chain.
      if (preferred != nullptr ? base != preferred : (!base->HasMainBuilding() || (baseNumber != 0 && number != baseNumber)))
        continue;
      if (base->FindPlacement(out, type)) {
        *outBase = base;
        return true;
      }
    }
  }
  if (SearchAreas(out, outBase, type, baseNumber, preferred, eyeTower, admitted)) return true;
  // When the preferred base has no site the other bases get a turn, still bound by baseNumber. For
  // admitted types the search ends with the preferred base.
  if (preferred != nullptr && !admitted) {
    // SearchAreas sets the counter back to 0, so the first count is kept and added later: 120 and
    // then 35 candidates give 155.
    const DWORD first = m_dwLastCandidates;
    const bool found = SearchAreas(out, outBase, type, baseNumber, nullptr, eyeTower, admitted);
    m_dwLastCandidates += first;
    return found;
  }
  return false;
}

// Opens an area search for the preferred base, or for the bases in chain order, and takes
// candidates from them in turn until one passes every test. The result is the first site that
// fits, not the best of all.
bool CAIP_BaseList::SearchAreas(MapPos* out, CAIP_Base** outBase, const SEntityType* type, DWORD baseNumber,
                                CAIP_Base* preferred, bool eyeTower, bool admitted) {
  const SAIBaseFacts& facts = AIGetBaseFacts();
  m_dwLastCandidates = 0;
  if (facts.pfnSearchOpen == nullptr || facts.pfnSearchNext == nullptr) return false;
  const LONG margin = IsFrontStructure(type) || admitted ? 0 : kAIPlaceMargin;
  CPlaceSearches searches;
  auto open = [&](CAIP_Base* base, const MapPos& centre, SEntity* building) {
    SPlaceSearch search;
    search.pBase = base;
    // The buildings are gathered once per search, as the spacing tests below go through them for
    // each candidate.
    for (_VElement* link = base->m_Elements.head; link != nullptr; link = link->next)
      if (const SEntity* entity = static_cast<CAIElementLink*>(link)->m_pElement->GetEntity())
        search.Buildings.push_back(entity);
    search.pSearch = facts.pfnSearchOpen(centre, building, m_pAIPlayer, margin);
    // A search that could not be opened is kept but counts as finished, so it is never asked for a
    // candidate.
    search.bDone = search.pSearch == nullptr;
    searches.m_Searches.push_back(std::move(search));
  };
  if (preferred != nullptr) {
    CAIE_BaseMember* main = preferred->GetMainBuilding();
    MapPos centre;
    preferred->GetMapPos(&centre);
    SEntity* building = main != nullptr ? main->GetEntity() : nullptr;
    // In the largest base admitted types are searched from the front point towards the enemy, not
    // around the main building.
    if (preferred == GetLargestBase() && admitted) {
      centre = GetFrontPoint(main != nullptr ? main->GetRecord() : nullptr);
      // Without a main building GetFrontPoint was given null and answered a default position, so
      // the centre is set back to the base's own.
      if (main == nullptr) preferred->GetMapPos(&centre);
      building = nullptr;
    } else if (building != nullptr) {
      centre = building->mpPos;
    }
    open(preferred, centre, building);
  } else {
    DWORD number = 0;
    for (CAIP_Base* base : m_Bases) {
      ++number;
      if (baseNumber != 0 && number != baseNumber) continue;
      if (searches.m_Searches.size() >= static_cast<size_t>(kAIPlaceMaxSearches)) break;
      CAIE_BaseMember* main = base->GetMainBuilding();
      MapPos centre;
      base->GetMapPos(&centre);
      if (main != nullptr && main->GetEntity() != nullptr) centre = main->GetEntity()->mpPos;
      open(base, centre, main != nullptr ? main->GetEntity() : nullptr);
    }
  }
  // Each round takes one candidate per search, so two bases are tried as A1, B1, A2, B2 and a
  // crowded first base does not hold up the second. The loop ends with a round in which no search
  // gave a candidate.
  for (;;) {
    bool any = false;
    for (SPlaceSearch& search : searches.m_Searches) {
      if (search.bDone) continue;
      MapPos candidate;
      // The limit is tested first, so a search that has used it up is not advanced any more.
      // Candidates turned down below count towards it as well.
      if (search.lTaken >= kAIPlaceSearchLimit || !facts.pfnSearchNext(search.pSearch, &candidate)) {
        search.bDone = true;
        continue;
      }
      // Set before the filters: a round whose candidates all fail must still lead to the next one.
      any = true;
      ++search.lTaken;
      ++m_dwLastCandidates;
      // Only cells with both coordinates even are tested: (10, 12) goes on, (11, 12) does not.
      if ((candidate.sp.x & 1) != 0 || (candidate.sp.y & 1) != 0) continue;
      if (admitted) {
        bool tooNear = false;
        for (const SEntity* building : search.Buildings)
          if (SiteDistance(type, candidate, building) < kAIPlaceSpacing) {
            tooNear = true;
            break;
          }
        if (tooNear) continue;
      }
      if (eyeTower) {
        if (facts.pfnTouchesFlagged != nullptr && facts.pfnTouchesFlagged(type, candidate)) continue;
        bool tooNear = false;
        if (facts.pfnBuildingGroup != nullptr)
          for (const SEntity* building : search.Buildings) {
            const int group = facts.pfnBuildingGroup(building);
            if ((group == 0 || group == 3) && SiteDistance(type, candidate, building) < kAIPlaceEyeTowerSpacing) {
              tooNear = true;
              break;
            }
          }
        if (tooNear) continue;
      }
      // Admitted types pass the flag that leaves enemies out of the surroundings test; the
      // resource reaches still hold for them.
      if (!CheckBuildingSite(candidate, type, nullptr, admitted)) continue;
      *out = candidate;
      if (outBase != nullptr) *outBase = search.pBase;
      return true;
    }
    if (!any) break;
  }
  return false;
}

// ---- Eye towers and build times.

void CAIP_BaseList::RequestEyeTower() { m_adwValues[3] = m_pAIPlayer->GetThinkTime(); }

// A request is open when no earlier completion is noted, or when it came more than the margin
// after it. With 5000 noted, a request at exactly 5000 plus the margin is not wanted yet, one unit
// later it is. A time of 0 stands for none in both values.
bool CAIP_BaseList::IsEyeTowerWanted() const {
  const DWORD request = m_adwValues[3];
  const DWORD done = m_adwValues[4];
  if (request == 0) return false;
  return done == 0 || done + kAIEyeTowerMargin < request;
}

// Seconds to milliseconds, with the fraction cut off: 12.5 becomes 12500. A type without build
// data answers 0.
DWORD CAIP_BaseList::GetBuildTimeMs(const SEntityType* type) {
  if (type == nullptr || type->OnBuildShell == nullptr) return 0;
  return static_cast<DWORD>(type->OnBuildShell->fBuildTime * 1000.0f);
}

// ---- The record.

void CAIP_BaseList::SaveLoad(CXxxMemStream& stream) {
  // A list read holds the saved bases only; its buildings stay known.
  if (!stream.IsSaving()) DeleteBases();
  WriteCheckWord(stream);
  // The order 0, 1, 2, 4, 3 belongs to the record's layout; sorting it would exchange the last two
  // values of records already written.
  for (int i : {0, 1, 2, 4, 3}) SerializeValue(stream, m_adwValues[i]);
  SerializeValue(stream, m_dwEnemyCounter);
  SerializeValue(stream, m_dwNeutralCounter);
  try {
    SaveLoadChain(stream, m_pAIPlayer, m_Bases);
    SaveLoadChain(stream, m_pAIPlayer, m_Plans);
    // A plan read builds its reach lists again.
    if (!stream.IsSaving())
      for (CAIP_BasePlan* plan : m_Plans) plan->RefreshReachLists();
    SaveLoadChain(stream, m_pAIPlayer, m_EnemyBases);
    SaveLoadChain(stream, m_pAIPlayer, m_NeutralBases);
  } catch (...) {
    // A read that fails halfway leaves no partly filled chains behind. A failed write keeps the
    // bases, since they are still in use.
    if (!stream.IsSaving()) DeleteBases();
    throw;
  }
  WriteCheckWord(stream);
}

// ---- What the building plans and the worker part ask.

CAIP* CAIP_BaseList::GetNearestBase(const MapPos& pos, float range, float* distance) const {
  // The distance is that of the nearest base even when it lies out of range: with a base at 70 and
  // a range of 50 the result is null and the distance 70.
  if (distance != nullptr) (void)GetNearestBase(pos, distance);
  return GetNearestBaseWithin(pos, range);
}

// Flags of 0 mean that the base is not kept when its last member leaves.
CAIP* CAIP_BaseList::FoundBase(const char* name, const MapPos& site) { return CreateBase(name, site, 0); }

// Registers without classification, because the building's base is already settled by the caller.
// A base that is not in m_Bases is turned down before the cast.
void CAIP_BaseList::JoinBase(CAIP* base, SAIEntity* building) {
  if (!HasBase(base) || building == nullptr) return;
  if (CAIE_Building* element = RegisterBuilding(building, false))
    static_cast<CAIP_Base*>(base)->AddMember(element->GetMember());
}

bool CAIP_BaseList::FindBuildingPlace(const SEntityType* type, CAIP* base, DWORD landWord, MapPos* out) {
  (void)landWord;
  // Not handed on, but it must be passed: a null outBase would switch off the placement beside
  // buildings of the same kind.
  CAIP_Base* found = nullptr;
  CAIP_Base* preferred = HasBase(base) ? static_cast<CAIP_Base*>(base) : nullptr;
  return FindBuildingPlace(out, &found, type, 0, preferred);
}

CAIP* CAIP_BaseList::GetBaseAt(const MapPos& pos) const { return GetNearestBase(pos, nullptr); }

// Falls back in steps: a default position without a building in the world, the building's own
// position when it sits in no own base, otherwise the front point of its base.
MapPos CAIP_BaseList::GetFrontPoint(const SAIEntity* building) const {
  if (building == nullptr || building->pEntity == nullptr) return MapPos();
  const CAIE_Building* element = FindBuilding(building);
  CAIP* base = element != nullptr ? element->GetBase() : nullptr;
  if (!HasBase(base)) return building->pEntity->mpPos;
  MapPos front;
  GetFrontPoint(&front, static_cast<const CAIP_Base*>(base));
  return front;
}

void CAIP_BaseList::GetFrontPoint(MapPos* out, const CAIP_Base* base) const {
  // The base's position is written first, so that each early return below leaves a usable answer.
  base->GetMapPos(out);
  MapPos from = *out;
  const CAIP_BaseEnemy* enemy = GetNearestEnemyBase(from, nullptr);
  const SAIBaseFacts& facts = AIGetBaseFacts();
  if (enemy == nullptr || facts.pfnPathNodes == nullptr) return;
  CAIE_BaseMember* target = enemy->GetMainOrFirst();
  MapPos to;
  enemy->GetMapPos(&to);
  std::vector<MapPos> nodes;
  if (!facts.pfnPathNodes(from, to, target != nullptr ? target->GetEntity() : nullptr, m_pAIPlayer, &nodes) ||
      nodes.empty())
    return;
  const CAIE_BaseMember* main = base->GetMainOrFirst();
  const CellPos centre = main != nullptr && main->GetEntity() != nullptr ? main->GetEntity()->mpPos.sp : from.sp;
  // Stops at the first node farther from the centre than the reach, or at the last one. Were the
  // reach 20, nodes at 0, 8, 19 and 30 would give the one at 30, and a path that ends at 19 would
  // give its last node.
  size_t at = 0;
  while (at + 1 < nodes.size() && xmCellDistance(nodes[at].sp, centre) <= kAIFrontPointReach) ++at;
  *out = nodes[at];
}

std::vector<CAIP_BaseList::SFounded> CAIP_BaseList::GetFounded() const {
  std::vector<SFounded> founded;
  for (const CAIP_Base* base : m_Bases) {
    MapPos pos;
    founded.push_back({base->GetName(), *base->GetMapPos(&pos)});
  }
  return founded;
}

CAIE* AICreateBuildingElement(CAIPlayer& player, SAIEntity& record, SEntity* entity) {
  CAIP_BaseList* list = AIGetBaseList(&player);
  // The record has to point at this very entity already, since registration takes the entity from
  // the record and not from the argument.
  if (list == nullptr || entity == nullptr || record.pEntity != entity) return nullptr;
  // Classified at once, except while the player reads its record (the
  // saved bases hold the buildings then).
  CAIE_Building* building = list->RegisterBuilding(&record, true);
  // Set for a building known before as well, since the construction slot holds the element from
  // now on.
  if (building != nullptr) building->m_bInSlot = 1;
  return building;
}

CAIP_BaseList* AIGetBaseList(const CAIPlayer* player) {
  return player != nullptr ? dynamic_cast<CAIP_BaseList*>(player->GetBaseList()) : nullptr;
}
