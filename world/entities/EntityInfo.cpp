/*
 * Answers questions about an entity for the rest of the game: its relation to the local viewer,
 * whether it can be selected, its garrison state, resources, priorities, triggers and position.
 * The answers are computed on each call from the entity record, its type and the current attribute
 * controllers, which are reached through globals. Those globals may be null, and most queries then
 * fall back to a plain no or 0. Little is stored here: the two selection switches, the land
 * analysis pointer and the timed trigger id, which must be set before they have an effect. Trigger
 * queries share one search helper, while the iterator walks the same list by index.
 */
#include "world/entities/EntityInfo.h"

#include "core/system/FloatRounding.h"
#include "files/IConsole.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/building/OnBuild.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityVisibility.h"
#include "world/map/Map.h"
#include "world/worldgrid/WorldGrid.h"

CEntityInfo g_EntityInfo;
// 0 means no id has been set; GetTimedTriggerSpan then looks only for the built-in id.
DWORD g_dwTimedTriggerDefinitionId = 0;

namespace {

// Borrowed, not deleted here. While it is null, GetLandId answers 0.
IMapLandAnalysis* g_pEntityInfoLands = nullptr;
// The largest cell a map position holds.
constexpr LONG kEntityInfoMaxCell = 32767;

// A unique id of 0 marks a record that holds no entity.
bool EntityInfoIsLive(const SEntity* entity) { return entity != nullptr && entity->Id.uqId != 0; }

// Without a die controller the record's own time of death decides. The entity must not be null.
bool EntityInfoIsDead(const SEntity* entity) {
  return g_pCADie != nullptr ? g_pCADie->IsDead(entity) : entity->DeadTime != 0;
}

// The relation of the local viewer towards the owner.
BYTE ViewerRelationTo(BYTE owner) { return GetPlayerRelation(g_ucLocalVisionSlot, owner); }

// Both limits are exclusive: a difference of exactly kPriorityNearRange is no longer near.
bool PriorityWithin(LONG priority, LONG value) {
  return priority > value - kPriorityNearRange && priority < value + kPriorityNearRange;
}

// The first trigger of the entity for which the test holds.
template <typename Test>
bool FindTriggerInfo(const SEntity* entity, CAOnTrigger::STriggerInfo* found, Test&& test) {
  if (entity == nullptr || g_pCAOnTrigger == nullptr) return false;
  const int count = g_pCAOnTrigger->GetTriggerCount(entity);
  for (int i = 0; i < count; ++i) {
    CAOnTrigger::STriggerInfo info;
    // The first index that cannot be read ends the search, even if the count promised more.
    if (!g_pCAOnTrigger->GetTriggerInfo(entity, i, &info)) break;
    if (test(info)) {
      // Written only on a match, so after a failed search the caller's record is unchanged and can
      // be used for another one.
      if (found != nullptr) *found = info;
      return true;
    }
  }
  return false;
}

}  // namespace

void SetMapLandAnalysis(IMapLandAnalysis* analysis) { g_pEntityInfoLands = analysis; }
IMapLandAnalysis* GetMapLandAnalysis() { return g_pEntityInfoLands; }

// The first test also guards the unsigned subtraction: a death at 4000 with stamp 5000 counts as
// recent, where 4000 - 5000 would wrap to a huge number.
bool IsRecentDeath(DWORD deadTime, DWORD stamp) { return deadTime < stamp || deadTime - stamp < kRecentDeathMs; }

// ---------------------------------------------------------------- visibility

bool CEntityInfo::IsFullyConcealing(const SEntity* entity) const {
  if (g_bSpecialScenario != 0 || entity == nullptr || g_pCASight == nullptr) return false;
  // A reveal fraction of 1.0 or more counts as full. Special scenarios never get this far.
  return g_pCASight->GetRevealFraction(entity) >= 1.0f;
}

// ---------------------------------------------------------------- relations

LONG CEntityInfo::GetRelationToViewer(const SEntity* entity) const {
  if (!EntityInfoIsLive(entity)) return 0;
  if (entity->Owner == g_ucLocalVisionSlot) return kRelationEnemy;
  switch (ViewerRelationTo(entity->Owner)) {
    case kRelationAlly:
      return kRelationEnemy;
    case kRelationNeutral:
      return kRelationNeutral;
    case kRelationEnemy:
      return kRelationEnemy;
    default:
      return 0;
  }
}

bool CEntityInfo::IsEnemyOfViewer(const SEntity* entity) const {
  return entity != nullptr && ViewerRelationTo(entity->Owner) == kRelationEnemy;
}

bool CEntityInfo::IsFriendOfViewer(const BYTE* owner) const {
  // A null owner and the viewer's own slot both count as friendly, before any relation is looked
  // up.
  if (owner == nullptr || *owner == g_ucLocalVisionSlot) return true;
  return ViewerRelationTo(*owner) == kRelationAlly;
}

// ---------------------------------------------------------------- selection

void CEntityInfo::BindSelectionSwitches(int firstVariable, int secondVariable) {
  m_iFirstSwitch = firstVariable;
  m_iSecondSwitch = secondVariable;
}

bool CEntityInfo::SelectionSwitchSet(int variable) const {
  // Variable numbers of 0 or less mean the switch is not bound, and it then reads as off.
  if (variable <= 0) return false;
  IGameConsole* console = GetGameConsole();
  return console != nullptr && console->GetVariableFloat(variable) != 0.0f;
}

// Tests run from the record itself to its surroundings: live, selectable type and class, not dead,
// not hidden in a host, not on its way into one. Only then do the owner marks and the switches
// matter.
bool CEntityInfo::IsSelectable(SEntity* entity) const {
  if (!EntityInfoIsLive(entity) || entity->pType == nullptr || !entity->pType->SelectShell ||
      static_cast<BYTE>(entity->Id.kind) >= kFirstUnselectableClass)
    return false;
  // An entity that carries its own map level stays selectable after death.
  if (EntityInfoIsDead(entity) && !entity->IsShelterWorld()) return false;
  if (IsGarrisoned(entity)) {
    const SEntity* host = g_pCAGarrison != nullptr ? g_pCAGarrison->GetHost(entity) : nullptr;
    // Garrisoned entities can be selected only inside a host of one particular resource kind.
    // Without a gather controller the kind is -1.
    const LONG kind = g_pCAOnGather != nullptr ? g_pCAOnGather->GetResourceKind(host) : -1;
    if (kind != kSelectableHostResourceKind) return false;
  }
  if (IsEnteringGarrison(entity)) return false;
  const BYTE local = g_ucLocalPlayerSlot;
  // Both slots are checked first because they index the player records and their mark arrays.
  const bool marked = local < kPlayerSlotCount && entity->Owner < kPlayerSlotCount &&
                      g_aPlayerRecords[local].abOwnerMarks[entity->Owner] != 0;
  // For a marked owner, visibility decides only while the first switch is off and the second is
  // on. In the other combinations the entity is selectable.
  if (marked && !SelectionSwitchSet(m_iFirstSwitch) && SelectionSwitchSet(m_iSecondSwitch))
    return IsEntityVisibleToPlayer(entity, local);
  return true;
}

bool CEntityInfo::IsSelectableOnLayer(SEntity* entity, const CWorldAttribute* layer) const {
  if (!IsSelectable(entity) || layer == nullptr) return false;
  const CWorldAttribute* world = GetEntityWorld(entity);
  // Worlds are compared by the identity of their map entities, not by pointer.
  return world != nullptr && world->GetMapEntityId().SameEntity(layer->GetMapEntityId());
}

bool CEntityInfo::IsGarrisoned(const SEntity* entity) const {
  return g_pCAGarrison != nullptr && g_pCAGarrison->IsGarrisonedIn(entity, nullptr);
}

bool CEntityInfo::IsGarrisonedInHost(const SEntity* entity, const SEntity* host) const {
  // A null host asks whether the entity is garrisoned anywhere.
  if (host == nullptr) return IsGarrisoned(entity);
  return g_pCAGarrison != nullptr && g_pCAGarrison->GetHost(entity) == host && IsGarrisoned(entity);
}

bool CEntityInfo::IsEnteringGarrison(const SEntity* entity) const {
  return g_pCAGarrison != nullptr && g_pCAGarrison->IsEntering(entity);
}

bool CEntityInfo::IsGoingToHost(const SEntity* entity, const SEntity* host) const {
  if (g_pCAGarrison == nullptr) return false;
  const SEntity* target = g_pCAGarrison->GetHost(entity);
  // With a null host any target will do, but there must be one.
  if (target == nullptr || (host != nullptr && target != host)) return false;
  return g_pCAGarrison->IsGoingToHost(entity);
}

bool CEntityInfo::IsGarrisonIdle(const SEntity* entity) const {
  // Leaving and ungarrisoning count as idle too, so this is not the opposite of being garrisoned.
  return g_pCAGarrison != nullptr && (g_pCAGarrison->IsIdle(entity) || g_pCAGarrison->IsLeaving(entity) ||
                                      g_pCAGarrison->IsUnGarrisoning(entity));
}

bool CEntityInfo::GetGarrisonedFlag(const SEntity* entity) const {
  return g_pCAGarrison != nullptr && g_pCAGarrison->GetGarrisonedFlag(entity);
}

// ---------------------------------------------------------------- resources

bool CEntityInfo::TypeHasFlag(const SEntityType* type, LONG kind) const {
  if (type == nullptr) return false;
  if (kind == kAnyResourceKind) return (type->dwFlags & kTypeResourceFlags) != 0;
  // Kind k is bit k + 3: kind 0 tests 8 and kind 28 tests the top bit of the 32. A higher kind
  // would shift the bit out, so it is refused.
  if (kind < 0 || kind > 28) return false;
  return (type->dwFlags & (8u << kind)) != 0;
}

bool CEntityInfo::HasFlag(const SEntity* entity, LONG kind) const {
  if (entity == nullptr) return false;
  // For an entity, the question about any kind looks at one bit, the same one that kind 0 uses;
  // TypeHasFlag uses a mask of several flags instead.
  if (kind == kAnyResourceKind) return (entity->dwFlags2 & 8u) != 0;
  if (kind < 0 || kind > 28) return false;
  return (entity->dwFlags2 & (8u << kind)) != 0;
}

bool CanReceiveResource(const SEntity* entity, LONG kind) {
  // An unfinished building receives nothing. Without a build controller progress is not tested and
  // the flag alone decides.
  if (g_pCAOnBuild != nullptr && g_pCAOnBuild->GetProgress(entity) < kOnBuildComplete) return false;
  return g_EntityInfo.HasFlag(entity, kind);
}

bool HasResourceOfKind(const SEntity* entity, LONG kind) {
  if (entity == nullptr || g_pCAOnGather == nullptr) return false;
  // Written as a negated comparison so that an amount that is not a number is refused along with 0
  // and less.
  if (!g_pCAOnGather->IsHarvestable(entity) || !(g_pCAOnGather->GetAmount(entity) > 0.0f)) return false;
  return kind == kAnyResourceKind || kind == g_pCAOnGather->GetResourceKind(entity);
}

// ---------------------------------------------------------------- priorities

bool CEntityInfo::HasSpecialTrigger(const SEntity* entity) const {
  // The type test comes first and is cheap, so the triggers are searched only for the one type
  // that can qualify.
  if (entity == nullptr || entity->pType == nullptr ||
      entity->pType->etiIndex.dwUniqueId != kSpecialTriggerTypeUniqueId)
    return false;
  return FindTriggerInfo(entity, nullptr, [](const CAOnTrigger::STriggerInfo& info) {
    return info.dwObjectTypeUniqueId == kSpecialTriggerObjectUniqueId;
  });
}

LONG CEntityInfo::GetSelectPriority(const SEntity* entity) const {
  if (entity == nullptr || entity->pType == nullptr || !entity->pType->SelectShell) return 0;
  LONG priority = entity->pType->SelectShell->iPrecedence;
  if (HasSpecialTrigger(entity)) {
    priority -= kSpecialTriggerPriorityDrop;
    // The drop stops at 0, so a low precedence never turns negative: 3 less a drop of 5 would give
    // 0.
    if (priority <= 0) priority = 0;
  }
  return priority;
}

bool CEntityInfo::IsPriorityNear(const SEntity* entity, LONG value) const {
  return PriorityWithin(GetSelectPriority(entity), value);
}

bool CEntityInfo::HaveSimilarPriority(const SEntity* a, const SEntity* b) const {
  return PriorityWithin(GetSelectPriority(a), GetSelectPriority(b));
}

bool CEntityInfo::IsPriorityAbove(const SEntity* entity, LONG value) const {
  const LONG priority = GetSelectPriority(entity);
  // Above means clearly above: a higher priority that still counts as near gives false, so this
  // and IsPriorityNear never both hold for the same value.
  if (PriorityWithin(priority, value)) return false;
  return value < priority;
}

// ---------------------------------------------------------------- triggers

LONG CEntityInfo::GetFirstTriggerValue(const SEntity* entity) const {
  CAOnTrigger::STriggerInfo info;
  // A trigger value of 0 looks the same as having no trigger.
  if (entity == nullptr || g_pCAOnTrigger == nullptr || !g_pCAOnTrigger->GetTriggerInfo(entity, 0, &info)) return 0;
  return info.lDefinitionValue;
}

_EntityTriggerElement* CEntityInfo::FindEntityTrigger(const SEntity* entity, DWORD definitionId) const {
  CAOnTrigger::STriggerInfo found;
  if (!FindTriggerInfo(entity, &found,
                       [definitionId](const CAOnTrigger::STriggerInfo& info) { return info.dwDefinitionId == definitionId; }))
    return nullptr;
  return found.pTrigger;
}

bool CEntityInfo::GetTimedTriggerSpan(const SEntity* entity, DWORD* start, DWORD* end) const {
  CAOnTrigger::STriggerInfo found;
  auto withId = [](DWORD id) {
    return [id](const CAOnTrigger::STriggerInfo& info) { return info.dwDefinitionId == id; };
  };
  // The id set at run time is tried first and the built-in one only if that finds nothing.
  const bool any = (g_dwTimedTriggerDefinitionId != 0 &&
                    FindTriggerInfo(entity, &found, withId(g_dwTimedTriggerDefinitionId))) ||
                   FindTriggerInfo(entity, &found, withId(kTimedTriggerDefinitionId));
  // A trigger without a duration has no end to report, so it counts as no span and the outputs
  // stay untouched.
  if (!any || found.dwDuration == 0) return false;
  if (start != nullptr) *start = found.dwStart;
  if (end != nullptr) *end = found.dwStart + found.dwDuration;
  return true;
}

bool CEntityInfo::DiedRecently(const SEntity* entity) const {
  DWORD stamp = 0;
  // Both a recorded time of death and a time stamp from the die controller are needed; missing
  // either means no.
  if (entity == nullptr || entity->DeadTime == 0 || g_pCADie == nullptr || !g_pCADie->GetTimeStamp(entity, &stamp))
    return false;
  return IsRecentDeath(entity->DeadTime, stamp);
}

bool SEntityTriggerIterator::Fetch(DWORD* definitionId, LONG* value) {
  // Validity is recorded on every read, because Next and GetName rely on it.
  m_bValid = m_pEntity != nullptr && g_pCAOnTrigger != nullptr &&
             g_pCAOnTrigger->GetTriggerInfo(m_pEntity, m_iIndex, &m_Current);
  if (!m_bValid) return false;
  if (definitionId != nullptr) *definitionId = m_Current.dwDefinitionId;
  if (value != nullptr) *value = m_Current.lDefinitionValue;
  return true;
}

bool SEntityTriggerIterator::First(DWORD* definitionId, LONG* value) {
  m_iIndex = 0;
  return Fetch(definitionId, value);
}

bool SEntityTriggerIterator::Next(DWORD* definitionId, LONG* value) {
  // Once a read has failed the iterator stays finished until First is called again, and the index
  // no longer advances.
  if (!m_bValid) return false;
  ++m_iIndex;
  return Fetch(definitionId, value);
}

const char* SEntityTriggerIterator::GetName() const {
  return m_bValid && m_Current.pszName != nullptr ? m_Current.pszName : "";
}

// ---------------------------------------------------------------- positions

int CEntityInfo::GetLandId(const SEntity* entity) const {
  // With one land or none there is nothing to tell apart, so the answer is 0 without asking for
  // the slot.
  if (entity == nullptr || g_pEntityInfoLands == nullptr || g_pEntityInfoLands->GetLandCount() <= 1) return 0;
  return g_pEntityInfoLands->GetLandOfSlot(entity->Id.wId);
}

float CEntityInfo::GetTerrainHeightAt(const MapPos& pos) const {
  // Must come before the halving below: -1 / 2 is 0 in C++, so a negative cell would otherwise
  // read the first row or column.
  if (pos.sp.x < 0 || pos.sp.y < 0) return 0.0f;
  const SEntity* mapEntity = pos.eidMap.Resolve();
  const SOnShelterData* layer = mapEntity != nullptr ? mapEntity->GetOnShelter() : nullptr;
  const CMap* map = layer != nullptr ? layer->pShelterMap : nullptr;
  if (map == nullptr || map->m_pCellSummaries == nullptr) return 0.0f;
  // A map position's cell is a grid cell, two to a map cell.
  const LONG x = pos.sp.x / 2;
  const LONG y = pos.sp.y / 2;
  if (x >= map->m_iWidth || y >= map->m_iHeight) return 0.0f;
  return map->GetCellSummary(x, y)->fAvgHeight;
}

// Fills a map position from a point in grid units. The cell is in grid cells, less the type's
// centre offset, while the float position holds the halved point. With x = 40.0 and an offset of
// 2.0, the cell is 38 and fp.x is 20.0. Either output may be null, and a null world gives an empty
// map id.
void CEntityInfo::MapPosFromPoint(float x, float y, float value, const CWorldAttribute* world,
                                  const SEntityType* type, MapPos* pos, Vec2* half) const {
  const Vec2 point{x / 2.0f, y / 2.0f};
  if (half != nullptr) *half = point;
  if (pos == nullptr) return;
  const OnWorldShell* shell = type != nullptr ? type->OnWorldShell.get() : nullptr;
  const LONG offsetX = shell != nullptr ? XxxFloatToInt(shell->fpCenterOffsetX) : 0;
  const LONG offsetY = shell != nullptr ? XxxFloatToInt(shell->fpCenterOffsetZ) : 0;
  LONG cellX = XxxFloatToInt(x) - offsetX;
  LONG cellY = XxxFloatToInt(y) - offsetY;
  // Limited to 0 .. 32767 before the cast to SHORT, which would otherwise turn 32768 into a
  // negative cell.
  cellX = cellX < 0 ? 0 : (cellX > kEntityInfoMaxCell ? kEntityInfoMaxCell : cellX);
  cellY = cellY < 0 ? 0 : (cellY > kEntityInfoMaxCell ? kEntityInfoMaxCell : cellY);
  pos->eidMap = world != nullptr ? world->GetMapEntityId() : EntityId();
  pos->fp = Vec3{point.x, point.y, value};
  pos->sp = CellPos{static_cast<SHORT>(cellX), static_cast<SHORT>(cellY), 0};
}
