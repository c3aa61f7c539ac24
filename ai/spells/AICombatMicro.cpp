#include "ai/spells/AICombatMicro.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ai/AIOrder.h"
#include "ai/analysis/AIPowerPart.h"
#include "ai/analysis/AIRaceTables.h"
#include "ai/analysis/AISettings.h"
#include "ai/analysis/AITypeInfo.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AITacticsHeal.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/entities/AIUnitQueries.h"
#include "ai/objects/AIWeaponShell.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/spells/AISpellType.h"
#include "ai/spells/AIThinkSpell.h"
#include "core/errors/XxxException.h"
#include "ai/objects/AISave.h"
#include "ai/tactics/AIHeadroomTactic.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/pathfinder/PlasmaPos.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/Weapon.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityList.h"
#include "world/entities/EntityQuery.h"
#include "world/entities/EntityRefs.h"
#include "world/entities/EntityVisibility.h"
#include "world/shapes/EntityDistance.h"
#include "world/worldgrid/LevelEntities.h"

namespace {

// The entity kinds of units and buildings.
constexpr signed char kMicroUnitKind = 1;
constexpr signed char kMicroBuildingKind = 2;
// The search of the self-area method (cells) and its limits.
constexpr float kMicroSelfAreaReach = 16.0f;
constexpr int kMicroCrowdOwn = 3;
constexpr int kMicroCrowdEnemies = 8;
// The enemy-target method's radius: the unique type with the short one.
constexpr DWORD kMicroShortSearchType = 65;
constexpr float kMicroShortSearch = 1.0f;
constexpr float kMicroLongSearch = 14.0f;
// The ground-area method: the extra reach, its cap and the bucket size.
constexpr float kMicroGroundExtra = 6.0f;
constexpr float kMicroReachCap = 30.0f;
constexpr int kMicroBucket = 4;
constexpr int kMicroBucketCrowd = 3;
// The self method's special type (race 1, entry 17) and its rating floor.
constexpr int kMicroSelfRatedRace = 1;
constexpr int kMicroSelfRatedEntry = 17;
constexpr float kMicroSelfRatingFloor = 2.5f;
// The retreat: the loss shares and the cover's hit-point share and reach.
constexpr float kMicroFleeShare = 1.1f;
constexpr float kMicroLayerShare = 0.45f;
constexpr float kMicroTempleShare = 0.4f;
constexpr float kMicroPlainShare = 0.33f;
constexpr float kMicroCoverShare = 0.75f;
constexpr float kMicroCoverReach = 2.0f;
constexpr float kMicroUnsafeReach = 10.0f;
constexpr float kMicroFleeMargin = 2.5f;
constexpr float kMicroPlainMargin = 1.5f;
constexpr float kMicroFleePower = 0.1f;

CAIPlayer* PlayerOf(const SAIEntity* record) { return record != nullptr ? record->pAIPlayer : nullptr; }

SEntity* EntityOf(const SAIEntity* record) {
  return record != nullptr && record->pEntity != nullptr && record->pEntity->Id.IsLive() ? record->pEntity : nullptr;
}

float FlatDistance(const Vec3& a, const Vec3& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

int Relation(const SEntity* a, const SEntity* b) { return PlayerRelationIndex(GetPlayerRelation(a->Owner, b->Owner)); }

bool IsUnitOrBuilding(const SEntity* entity) {
  return entity->Id.kind == kMicroUnitKind || entity->Id.kind == kMicroBuildingKind;
}

// The entities already met by one gathering: an entity lies in the chain
// of every world cell it covers, so a gathering meets it once per cell.
// Each entity met is numbered in the order it was first met.
class CMetEntities {
 public:
  static constexpr DWORD kNew = 0xFFFFFFFFu;
  // The entity's number when it was met before; kNew when not (and it
  // takes the next number).
  DWORD Note(const SEntity* entity) {
    if (2 * (m_dwCount + 1) > m_Slots.size()) Grow();
    const std::size_t mask = m_Slots.size() - 1;
    for (std::size_t i = Hash(entity) & mask;; i = (i + 1) & mask) {
      if (m_Slots[i].pEntity == entity) return m_Slots[i].dwNumber;
      if (m_Slots[i].pEntity == nullptr) {
        m_Slots[i] = {entity, m_dwCount};
        ++m_dwCount;
        return kNew;
      }
    }
  }
  void Clear() {
    std::fill(m_Slots.begin(), m_Slots.end(), SSlot{});
    m_dwCount = 0;
  }

 private:
  struct SSlot {
    const SEntity* pEntity = nullptr;
    DWORD dwNumber = 0;
  };
  static std::size_t Hash(const SEntity* entity) {
    const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(entity));
    return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32);
  }
  void Grow() {
    std::vector<SSlot> old(m_Slots.empty() ? 64 : 2 * m_Slots.size());
    old.swap(m_Slots);
    for (const SSlot& slot : old) {
      if (slot.pEntity == nullptr) continue;
      const std::size_t mask = m_Slots.size() - 1;
      for (std::size_t i = Hash(slot.pEntity) & mask;; i = (i + 1) & mask)
        if (m_Slots[i].pEntity == nullptr) {
          m_Slots[i] = slot;
          break;
        }
    }
  }
  std::vector<SSlot> m_Slots;
  DWORD m_dwCount = 0;
};

bool IsSamePlace(const MapPos& a, const MapPos& b) {
  return a.eidMap.kind == b.eidMap.kind && a.eidMap.wId == b.eidMap.wId && a.eidMap.uqId == b.eidMap.uqId &&
         a.sp.x == b.sp.x && a.sp.y == b.sp.y && a.sp.level == b.sp.level &&
         std::memcmp(&a.fp, &b.fp, sizeof(a.fp)) == 0;
}

// The entities around a place, walked once for every reach up to the
// walk's own: the chains' entries with their rings, and each live entity
// met with its distance. Answers for a smaller reach are those a walk of
// that reach gives, in its order: its cells are the walk's cells of the
// rings up to its own, in the same order.
class CNearbyWalk {
 public:
  void Walk(const MapPos& at, float reach) {
    m_At = at;
    m_fReach = reach;
    m_lCells = CellsOf(reach);
    m_dwStamp = 0;
    CollectEntitiesNearPos(at, m_lCells, m_Chain);
    m_Met.Clear();
    m_Entities.clear();
    m_Numbers.resize(m_Chain.size());
    // Whether an entity lives, and its distance, are asked once, when an
    // answer first needs them.
    for (std::size_t i = 0; i < m_Chain.size(); ++i) {
      const SEntity* entity = m_Chain[i].pEntity;
      const DWORD number = m_Met.Note(entity);
      if (number != CMetEntities::kNew) {
        m_Numbers[i] = number;
        continue;
      }
      m_Numbers[i] = static_cast<DWORD>(m_Entities.size());
      m_Entities.push_back({0.0f, const_cast<SEntity*>(entity), 0, false, false});
    }
  }
  bool Serves(const MapPos& at, float reach) const { return m_bWalked && reach <= m_fReach && IsSamePlace(at, m_At); }
  void MarkWalked(bool walked) { m_bWalked = walked; }
  // The live entities within reach, each once, with their distances, in
  // the order a walk of that reach meets them.
  void Within(float reach, std::vector<std::pair<float, SEntity*>>& out) {
    out.clear();
    Visit(reach, [](const SEntity*) { return true; },
          [&](const SMet& met) { out.emplace_back(met.fDistance, met.pEntity); });
  }
  // Those of them that pass the test, in the same order; the test is of
  // the entity alone and is asked first (also of entities that do not
  // live: it may read only what such an entity keeps).
  template <typename Test>
  void WithinWhere(float reach, Test test, std::vector<SEntity*>& out) {
    out.clear();
    Visit(reach, test, [&](const SMet& met) { out.push_back(met.pEntity); });
  }

 private:
  static LONG CellsOf(float reach) { return static_cast<LONG>(reach / 2.0f) + 1; }
  struct SMet {
    float fDistance;
    SEntity* pEntity;
    DWORD dwStamp;
    bool bAsked;
    bool bLive;
  };
  void Ask(SMet& met) const {
    if (met.bAsked) return;
    met.bAsked = true;
    met.bLive = met.pEntity->Id.IsLive();
    met.fDistance = met.bLive ? FlatDistance(met.pEntity->mpPos.fp, m_At.fp) : 0.0f;
  }
  // Each entity of the rings up to the reach once, in the order of its
  // first entry there: those that pass the test, live and lie within
  // reach go to take. When the reach takes every ring of the walk, the
  // entities in the order they were first met are that order.
  template <typename Test, typename Take>
  void Visit(float reach, Test test, Take take) {
    const LONG cells = CellsOf(reach);
    if (cells >= m_lCells) {
      for (SMet& met : m_Entities) {
        if (!test(met.pEntity)) continue;
        Ask(met);
        if (met.bLive && met.fDistance <= reach) take(met);
      }
      return;
    }
    ++m_dwStamp;
    for (std::size_t i = 0; i < m_Chain.size(); ++i) {
      if (m_Chain[i].lRing > cells) continue;
      SMet& met = m_Entities[m_Numbers[i]];
      if (met.dwStamp == m_dwStamp) continue;
      met.dwStamp = m_dwStamp;
      if (!test(met.pEntity)) continue;
      Ask(met);
      if (met.bLive && met.fDistance <= reach) take(met);
    }
  }
  MapPos m_At;
  float m_fReach = 0.0f;
  LONG m_lCells = 0;
  bool m_bWalked = false;
  DWORD m_dwStamp = 0;
  std::vector<SEntityNearPos> m_Chain;
  std::vector<DWORD> m_Numbers;
  std::vector<SMet> m_Entities;
  CMetEntities m_Met;
};

// The walk that one choice of a spell shares among its targeting methods
// (nothing moves while it chooses), when a choice is under way.
thread_local CNearbyWalk t_SharedWalk;
thread_local int t_iSharedWalkDepth = 0;

// Shares the walks around a place among the gatherings of one choice, from
// its start to its end (however it ends).
class CSharedNearbyWalk {
 public:
  CSharedNearbyWalk() {
    if (t_iSharedWalkDepth++ == 0) t_SharedWalk.MarkWalked(false);
  }
  CSharedNearbyWalk(const CSharedNearbyWalk&) = delete;
  CSharedNearbyWalk& operator=(const CSharedNearbyWalk&) = delete;
  ~CSharedNearbyWalk() { End(); }
  // The world may change from here on: no walk is shared any more.
  void End() {
    if (m_bEnded) return;
    m_bEnded = true;
    if (--t_iSharedWalkDepth == 0) t_SharedWalk.MarkWalked(false);
  }

 private:
  bool m_bEnded = false;
};

// The same answers as the walks give, from a plain walk of the world's
// chains of that reach (for the comparisons of the full marking).
std::vector<std::pair<float, SEntity*>> PlainNearbyMet(const MapPos& at, float reach) {
  std::vector<std::pair<float, SEntity*>> found;
  std::vector<const SEntity*> met;
  ForEachEntityNearPos(at, static_cast<LONG>(reach / 2.0f) + 1, [&](const SEntity* entity) {
    if (std::find(met.begin(), met.end(), entity) != met.end()) return true;
    met.push_back(entity);
    if (!entity->Id.IsLive()) return true;
    const float distance = FlatDistance(entity->mpPos.fp, at.fp);
    if (distance <= reach) found.emplace_back(distance, const_cast<SEntity*>(entity));
    return true;
  });
  return found;
}

// The live entities within reach (cells) of the position, each once, with
// their distances, in the order the cells' chains give them.
std::vector<std::pair<float, SEntity*>> NearbyMet(const MapPos& at, float reach) {
  if (CAICombatMicro::s_bMarkAll) return PlainNearbyMet(at, reach);
  std::vector<std::pair<float, SEntity*>> found;
  if (t_iSharedWalkDepth > 0) {
    if (!t_SharedWalk.Serves(at, reach)) {
      t_SharedWalk.Walk(at, reach);
      t_SharedWalk.MarkWalked(true);
    }
    t_SharedWalk.Within(reach, found);
    return found;
  }
  thread_local CNearbyWalk t_Walk;
  t_Walk.Walk(at, reach);
  t_Walk.Within(reach, found);
  return found;
}

// The same entities for a caller that does not care for their order.
std::vector<SEntity*> NearbyUnordered(const MapPos& at, float reach) {
  const std::vector<std::pair<float, SEntity*>> found = NearbyMet(at, reach);
  std::vector<SEntity*> out;
  out.reserve(found.size());
  for (const auto& entry : found) out.push_back(entry.second);
  return out;
}

// Those of them that pass the test (of the entity alone, asked before
// whether it lives: it may read only what an entity that does not live
// keeps), in the same order.
template <typename Test>
std::vector<SEntity*> NearbyUnorderedWhere(const MapPos& at, float reach, Test test) {
  std::vector<SEntity*> out;
  if (t_iSharedWalkDepth > 0) {
    if (!t_SharedWalk.Serves(at, reach)) {
      t_SharedWalk.Walk(at, reach);
      t_SharedWalk.MarkWalked(true);
    }
    t_SharedWalk.WithinWhere(reach, test, out);
    return out;
  }
  thread_local CNearbyWalk t_WalkWhere;
  t_WalkWhere.Walk(at, reach);
  t_WalkWhere.WithinWhere(reach, test, out);
  return out;
}

// The same entities nearest first (ties by slot), of those that pass the
// test (a test of the entity alone, so that leaving the others out before
// the sort keeps the order of those that pass).
template <typename Test>
std::vector<SEntity*> NearbyWhere(const MapPos& at, float reach, Test test) {
  std::vector<std::pair<float, SEntity*>> found = NearbyMet(at, reach);
  found.erase(std::remove_if(found.begin(), found.end(), [&](const auto& entry) { return !test(entry.second); }),
              found.end());
  std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) {
    return x.first != y.first ? x.first < y.first : x.second->Id.wId < y.second->Id.wId;
  });
  std::vector<SEntity*> out;
  out.reserve(found.size());
  for (const auto& entry : found) out.push_back(entry.second);
  return out;
}

// The same entities nearest first (ties by slot).
std::vector<SEntity*> Nearby(const MapPos& at, float reach) {
  return NearbyWhere(at, reach, [](const SEntity*) { return true; });
}

// The temporary mark of the entities already watched for one spell: its
// bit comes from the entity mark buffers and every mark is cleared when
// the holder goes, however the method ends.
class CMicroMarks {
 public:
  CMicroMarks() : m_pBuffer(AcquireQueryMarkBuffer(kAIMicroMarkTag, __LINE__)) {}
  CMicroMarks(const CMicroMarks&) = delete;
  CMicroMarks& operator=(const CMicroMarks&) = delete;
  ~CMicroMarks() {
    if (m_pBuffer == nullptr) return;
    m_pBuffer->ClearMarks();
    ReleaseQueryMarkBuffer(m_pBuffer);
  }
  void Mark(SEntity* entity) {
    if (m_pBuffer != nullptr) (void)m_pBuffer->Mark(entity);
  }
  bool IsMarked(SEntity* entity) const { return m_pBuffer != nullptr && m_pBuffer->IsMarked(entity); }
  // Whether marks can be set at all (a buffer was free).
  bool CanMark() const { return m_pBuffer != nullptr; }

 private:
  SQueryMarkBuffer* m_pBuffer;
};

// Marks the entities near the position that a think already watches for
// the spell type.
void MarkWatched(CMicroMarks& marks, const CAIPlayer* player, const MapPos& at, float reach,
                 const CAISpellType* spellType) {
  for (SEntity* entity : NearbyUnordered(at, reach))
    if (AIFindSpellWatch(player, entity, spellType) != nullptr) marks.Mark(entity);
}

CWeapon* SpellWeapon(const SEntity* caster, const CAISpellType& spellType) {
  return spellType.IsValid() ? CAAttack::GetWeapon(caster, spellType.m_ucSpellIndex) : nullptr;
}

bool IsReady(const CWeapon* weapon) { return weapon != nullptr && weapon->CanFire(); }
bool AffectsEnemies(const CWeapon* weapon) { return weapon != nullptr && !weapon->IsFriendly(); }
bool AffectsOwnSide(const CWeapon* weapon) { return weapon != nullptr && weapon->IsFriendly(); }

bool HasMovingMelee(const SEntity* entity) {
  const CWeapon* weapon = CAAttack::GetPrimaryWeapon(entity);
  return weapon != nullptr && weapon->IsMovingMelee();
}

bool IsFleeingType(const CAIPlayer* player, const SEntity* entity) {
  CAIP_TypeInfo* info = AIGetTypeInfoPart(player);
  const SAITypeInfo* record = info != nullptr ? info->GetTypeRecord(entity->pType, false) : nullptr;
  return record != nullptr && record->ucTypeFlag1 != 0;
}

}  // namespace

SAIAttackSums AIAttackSums(const SEntity* entity) {
  SAIAttackSums sums;
  if (entity == nullptr) return sums;
  for (SEntity* other : Nearby(entity->mpPos, kMicroLongSearch)) {
    if (other == entity || !AreEntitiesEnemies(other, entity) || CAAttack::GetTargetEntity(other) != entity) continue;
    const CWeapon* weapon = CAAttack::GetPrimaryWeapon(other);
    if (weapon == nullptr) continue;
    float perSecond = 0.0f;
    if (!weapon->GetDamageValues(nullptr, nullptr, nullptr, nullptr, &perSecond, nullptr)) perSecond = 0.0f;
    if (perSecond < 0.0f) perSecond = -perSecond;
    if (perSecond == 0.0f) perSecond = 1.0f;
    (weapon->IsMovingMelee() ? sums.a : sums.b) += perSecond;
  }
  return sums;
}

SAISpellList* CAICombatMicro::GetSpellList() const {
  const SEntity* entity = EntityOf(m_pRecord);
  CAIP_TypeInfo* info = AIGetTypeInfoPart(PlayerOf(m_pRecord));
  const SAITypeInfo* record = info != nullptr && entity != nullptr ? info->GetTypeRecord(entity->pType, false) : nullptr;
  return record != nullptr ? record->pSpellList : nullptr;
}

bool CAICombatMicro::IsBusyElsewhere(const SAISpellList& list) const {
  const LONG current = CAAttack::GetCurrentWeaponShellId(EntityOf(m_pRecord));
  return current != -1 && static_cast<DWORD>(current) != list.dwHead;
}

void CAICombatMicro::MicroThink(CAIP_Army* army) {
  CAIPlayer* player = PlayerOf(m_pRecord);
  if (m_dwDisabled != 0 || player == nullptr || EntityOf(m_pRecord) == nullptr) return;
  if (static_cast<LONG>(player->GetClock() - m_dwNextThink) < 0) return;
  if (const SAISpellList* list = GetSpellList(); list != nullptr && IsBusyElsewhere(*list)) return;
  const CAIP_Settings* settings = AIGetSettings(player);
  if (settings != nullptr && settings->m_bRetreatWounded != 0) RetreatWounded(army);
  (void)ChooseAndCast();
}

bool CAICombatMicro::ChooseAndCast() {
  SAISpellList* list = GetSpellList();
  CAIPlayer* player = PlayerOf(m_pRecord);
  SEntity* caster = EntityOf(m_pRecord);
  if (list == nullptr || player == nullptr || caster == nullptr || IsBusyElsewhere(*list)) return false;
  try {
    CSharedNearbyWalk shared;
    for (_VElement* element = list->Entries.head; element != nullptr; element = element->next) {
      auto* node = static_cast<CAIWeaponShell*>(element);
      auto* spellType = dynamic_cast<CAISpellType*>(node->m_pSpellType);
      if (spellType == nullptr || !spellType->IsValid()) continue;
      if (player->GetMode() != 1 && !IsReady(SpellWeapon(caster, *spellType))) continue;
      float score = 0.0f;
      Complexid target;
      if (!EvaluateSpellTarget(*node, &score, &target) || score < kAIMicroCastScore) continue;
      shared.End();
      CAIThink* think = spellType->Cast(*m_pRecord, target);
      m_hThink = think != nullptr ? think->GetHandle() : CXxxObjectHandle();
      const CAIP_Settings* settings = AIGetSettings(player);
      if (settings != nullptr && settings->m_bRotateSpells != 0 && node != list->Entries.tail) {
        list->Entries.Remove(node);
        list->Entries.AddTail(node);
      }
      return true;
    }
  } catch (const CXxxException&) {
    return false;
  }
  return false;
}

bool CAICombatMicro::EvaluateSpellTarget(CAIWeaponShell& node, float* score, Complexid* target) {
  if (auto* last = dynamic_cast<CAIThink_Spell*>(AIObjectOf(m_hThink)); last != nullptr && !last->IsConfirmed()) {
    last->Delete();
    m_hThink = CXxxObjectHandle();
  }
  *score = 0.0f;
  target->Clear();
  try {
    if ((node.m_dwFlags & kAIMicroSelf) != 0) return TargetSelf(node, score, target);
    if ((node.m_dwFlags & kAIMicroSelfArea) != 0) return TargetSelfArea(node, score, target);
    if ((node.m_dwFlags & kAIMicroEnemy) != 0) return TargetEnemy(node, score, target);
    if ((node.m_dwFlags & kAIMicroGround) != 0) return TargetGround(node, score, target);
    if ((node.m_dwFlags & kAIMicroSingle) != 0) return TargetSingle(node, score, target);
  } catch (...) {
    ++g_dwAIExceptionCount;
    throw;
  }
  return false;
}

bool CAICombatMicro::TargetSelf(CAIWeaponShell& node, float* score, Complexid* target) {
  auto* spellType = dynamic_cast<CAISpellType*>(node.m_pSpellType);
  SEntity* caster = EntityOf(m_pRecord);
  CAIPlayer* player = PlayerOf(m_pRecord);
  if (spellType == nullptr || caster == nullptr) return false;
  if (AIFindSpellWatch(player, caster, spellType) != nullptr) return false;
  if (!IsReady(SpellWeapon(caster, *spellType))) return false;
  const CAIE_Mover* mover = AIMoverOf(m_pRecord);
  if (mover == nullptr || !mover->IsEngaged()) return false;
  const SEntityType* rated = AIRaceType(player, kMicroSelfRatedRace, kMicroSelfRatedEntry);
  if (rated != nullptr && caster->pType != nullptr && rated->etiIndex.dwUniqueId == caster->pType->etiIndex.dwUniqueId) {
    // The weapon's worth at the unit's place: the enemies it would reach.
    float rating = 0.0f;
    for (SEntity* other : Nearby(caster->mpPos, 1.0f))
      if (other != caster && AreEntitiesEnemies(caster, other)) rating += 1.0f;
    if (rating < kMicroSelfRatingFloor) return false;
  }
  *score = 100.0f;
  target->AssignEntity(caster);
  return true;
}

bool CAICombatMicro::TargetSelfArea(CAIWeaponShell& node, float* score, Complexid* target) {
  auto* spellType = dynamic_cast<CAISpellType*>(node.m_pSpellType);
  SEntity* caster = EntityOf(m_pRecord);
  if (spellType == nullptr || caster == nullptr || !IsReady(SpellWeapon(caster, *spellType))) return false;
  int counts[3] = {0, 0, 0};
  const SEntity* firstEnemy = nullptr;
  for (SEntity* other : Nearby(caster->mpPos, kMicroSelfAreaReach)) {
    if (!IsUnitOrBuilding(other) || !IsEntityVisibleToPlayer(other, caster->Owner)) continue;
    const int relation = Relation(caster, other);
    ++counts[relation];
    if (relation == 2 && firstEnemy == nullptr) firstEnemy = other;
  }
  if (counts[2] == 0) return false;
  const MapPos at = firstEnemy != nullptr && m_bAlwaysSelf == 0 ? firstEnemy->mpPos : caster->mpPos;
  m_LastTarget = at;
  if (m_bAlwaysSelf == 0 && counts[0] >= kMicroCrowdOwn && counts[0] >= counts[2] && counts[2] <= kMicroCrowdEnemies)
    return false;
  target->AssignMapPos(at);
  *score = 100.0f;
  return true;
}

bool CAICombatMicro::TargetEnemy(CAIWeaponShell& node, float* score, Complexid* target) {
  auto* spellType = dynamic_cast<CAISpellType*>(node.m_pSpellType);
  SEntity* caster = EntityOf(m_pRecord);
  CAIPlayer* player = PlayerOf(m_pRecord);
  CWeapon* weapon = spellType != nullptr && caster != nullptr ? SpellWeapon(caster, *spellType) : nullptr;
  if (!IsReady(weapon)) return false;
  const bool shortSearch = spellType->m_pCaster != nullptr &&
                           spellType->m_pCaster->etiIndex.dwUniqueId == kMicroShortSearchType;
  const float radius = shortSearch ? kMicroShortSearch : kMicroLongSearch;
  CMicroMarks marks;
  // A unit is asked whether it is watched only when it would be a
  // candidate otherwise (the marks of the others are never read); without
  // a free mark buffer nothing is left out.
  if (s_bMarkAll) MarkWatched(marks, player, caster->mpPos, radius + 2.0f, spellType);
  const bool leaveOut = marks.CanMark();
  const bool moving = AIGetGroundFacts().pfnIsMoving != nullptr && AIGetGroundFacts().pfnIsMoving(caster);
  CEntityList affected("spelleffectEntities");
  float best = 0.0f;
  SEntity* bestTarget = nullptr;
  const auto candidate = [&](SEntity* other) {
    if (other->Id.kind != kMicroUnitKind || Relation(caster, other) != 2) return false;
    if (s_bMarkAll) return !marks.IsMarked(other);
    return !leaveOut || AIFindSpellWatch(player, other, spellType) == nullptr;
  };
  auto* area = dynamic_cast<CAISpellType_Area*>(spellType);
  for (SEntity* other : NearbyWhere(caster->mpPos, radius, candidate)) {
    if (moving && !weapon->IsTargetInRange(other)) continue;
    Complexid candidate;
    candidate.AssignEntity(other);
    if (!CAAttack::CanAttackTarget(caster, candidate, weapon)) continue;
    Vec3 point = other->mpPos.fp;
    if (area != nullptr && (area->m_dwOptions & kAISpellBurst) != 0) point = area->CastPoint(caster, candidate);
    AIGatherSpellTargets(spellType->m_pSpell, affected, other->mpPos, point, spellType->m_fRadius, caster, other);
    const SAISpellRating rating = spellType->Evaluate(affected, &candidate, caster);
    if (bestTarget == nullptr || rating.fScore > best) {
      best = rating.fScore;
      bestTarget = other;
    }
  }
  if (bestTarget == nullptr) return false;
  target->AssignEntity(bestTarget);
  *score = best;
  return true;
}

bool CAICombatMicro::s_bMarkAll = false;

bool CAICombatMicro::TargetGround(CAIWeaponShell& node, float* score, Complexid* target) {
  auto* spellType = dynamic_cast<CAISpellType*>(node.m_pSpellType);
  SEntity* caster = EntityOf(m_pRecord);
  CAIPlayer* player = PlayerOf(m_pRecord);
  CWeapon* weapon = spellType != nullptr && caster != nullptr ? SpellWeapon(caster, *spellType) : nullptr;
  if (!IsReady(weapon)) return false;
  const float reach = std::min(weapon->GetRange() + kMicroGroundExtra, kMicroReachCap);
  const int buckets = static_cast<int>(reach / kMicroBucket);
  const bool enemies = AffectsEnemies(weapon);
  const bool own = AffectsOwnSide(weapon);
  const float markReach = static_cast<float>((buckets + 2) * kMicroBucket);
  const CellPos home = caster->mpPos.sp;
  const int homeX = home.x / kMicroBucket;
  const int homeY = home.y / kMicroBucket;
  // The rated units of each bucket around the caster's, counted in one
  // pass over the entities around.
  const int side = buckets >= 0 ? 2 * buckets + 1 : 0;
  std::vector<int> counts(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0);
  if (s_bMarkAll) {
    // Marking and counting do not depend on the entities' order.
    const std::vector<SEntity*> around = NearbyUnordered(caster->mpPos, markReach);
    CMicroMarks marks;
    for (SEntity* other : around) {
      if ((own && !CAAttack::IsAttackingEnemy(other)) || AIFindSpellWatch(player, other, spellType) != nullptr)
        marks.Mark(other);
    }
    for (SEntity* other : around) {
      if (!IsUnitOrBuilding(other) || marks.IsMarked(other)) continue;
      const int dx = other->mpPos.sp.x / kMicroBucket - (homeX - buckets);
      const int dy = other->mpPos.sp.y / kMicroBucket - (homeY - buckets);
      if (dx < 0 || dx >= side || dy < 0 || dy >= side) continue;
      const int relation = Relation(caster, other);
      if ((relation == 2 && enemies) || (relation == 0 && own)) ++counts[static_cast<std::size_t>(dy * side + dx)];
    }
  } else {
    // The walk meets each entity once, and the watched ones count only by
    // being left out: an entity is asked whether it is watched (or, for a
    // spell on the own side, whether it attacks an enemy) only when it
    // would be counted otherwise, in its bucket and of the side the spell
    // affects. Without a free mark buffer nothing is left out, as a mark
    // that cannot be set leaves nothing out.
    // Only the units and buildings of the buckets' square are asked
    // whether they live and how far they are (the walk asks the square
    // first); counting does not depend on their order.
    CMicroMarks marks;
    const bool leaveOut = marks.CanMark();
    const auto inSquare = [&](const SEntity* other) {
      if (!IsUnitOrBuilding(other)) return false;
      const int dx = other->mpPos.sp.x / kMicroBucket - (homeX - buckets);
      const int dy = other->mpPos.sp.y / kMicroBucket - (homeY - buckets);
      return dx >= 0 && dx < side && dy >= 0 && dy < side;
    };
    for (SEntity* other : NearbyUnorderedWhere(caster->mpPos, markReach, inSquare)) {
      const int dx = other->mpPos.sp.x / kMicroBucket - (homeX - buckets);
      const int dy = other->mpPos.sp.y / kMicroBucket - (homeY - buckets);
      const int relation = Relation(caster, other);
      if (!((relation == 2 && enemies) || (relation == 0 && own))) continue;
      if (leaveOut &&
          ((own && !CAAttack::IsAttackingEnemy(other)) || AIFindSpellWatch(player, other, spellType) != nullptr))
        continue;
      ++counts[static_cast<std::size_t>(dy * side + dx)];
    }
  }
  CEntityList affected("GetTargetForWeapon_AreaGround");
  // Every cell rated lies on the caster's map.
  CMap* const map = caster->mpPos.GetMap();
  float best = 0.0f;
  bool found = false;
  MapPos bestAt;
  for (int by = homeY - buckets; by <= homeY + buckets; ++by) {
    for (int bx = homeX - buckets; bx <= homeX + buckets; ++bx) {
      const int count = counts[static_cast<std::size_t>((by - homeY + buckets) * side + (bx - homeX + buckets))];
      if (count < kMicroBucketCrowd) continue;
      for (int cy = 0; cy < kMicroBucket; ++cy) {
        for (int cx = 0; cx < kMicroBucket; ++cx) {
          MapPos at = caster->mpPos;
          at.sp.x = static_cast<SHORT>(bx * kMicroBucket + cx);
          at.sp.y = static_cast<SHORT>(by * kMicroBucket + cy);
          at.FloatFromCell();
          Complexid candidate;
          candidate.AssignMapPos(at);
          AIGatherSpellTargetsOnMap(spellType->m_pSpell, affected, map, at.fp, spellType->m_fRadius, caster, nullptr);
          const SAISpellRating rating = spellType->Evaluate(affected, &candidate, caster);
          if (!found || rating.fScore > best) {
            found = true;
            best = rating.fScore;
            bestAt = at;
          }
        }
      }
    }
  }
  if (!found || best <= kAIMicroCastScore) return false;
  target->AssignMapPos(bestAt);
  *score = best;
  return true;
}

bool CAICombatMicro::TargetSingle(CAIWeaponShell& node, float* score, Complexid* target) {
  auto* spellType = dynamic_cast<CAISpellType*>(node.m_pSpellType);
  SEntity* caster = EntityOf(m_pRecord);
  CAIPlayer* player = PlayerOf(m_pRecord);
  CWeapon* weapon = spellType != nullptr && caster != nullptr ? SpellWeapon(caster, *spellType) : nullptr;
  if (!IsReady(weapon)) return false;
  const float reach = std::min(weapon->GetRange(), kMicroReachCap);
  CMicroMarks marks;
  MarkWatched(marks, player, caster->mpPos, reach, spellType);
  const bool corpses = (spellType->m_dwOptions & kAISpellRateSingle) != 0;
  const bool enemies = AffectsEnemies(weapon);
  const bool own = AffectsOwnSide(weapon);
  CEntityList affected("combat micro speel effectentities");
  float bestIn = 0.0f;
  float bestOut = 0.0f;
  SEntity* in = nullptr;
  SEntity* out = nullptr;
  std::vector<SEntity*> candidates;
  if (corpses) {
    ForEachEntityNearPos(caster->mpPos, static_cast<LONG>(reach / 2.0f) + 1, [&](const SEntity* entity) {
      if (entity != nullptr && entity->Id.kind == kMicroUnitKind && entity->fHp <= 0.0f &&
          std::find(candidates.begin(), candidates.end(), entity) == candidates.end() &&
          FlatDistance(entity->mpPos.fp, caster->mpPos.fp) <= reach)
        candidates.push_back(const_cast<SEntity*>(entity));
      return true;
    });
  } else {
    for (SEntity* other : Nearby(caster->mpPos, reach)) {
      if (!IsUnitOrBuilding(other) || marks.IsMarked(other)) continue;
      const int relation = Relation(caster, other);
      if (relation == 0 && enemies) continue;
      if (relation == 2 && own) continue;
      if (own && !CAAttack::IsAttackingEnemy(other)) continue;
      candidates.push_back(other);
    }
  }
  for (SEntity* other : candidates) {
    Complexid candidate;
    candidate.AssignEntity(other);
    if (!corpses && !CAAttack::CanAttackTarget(caster, candidate, weapon)) continue;
    AIGatherSpellTargets(spellType->m_pSpell, affected, other->mpPos, other->mpPos.fp, spellType->m_fRadius, caster,
                         other);
    const SAISpellRating rating = spellType->Evaluate(affected, &candidate, caster);
    if (weapon->IsTargetInRange(other)) {
      if (in == nullptr || rating.fScore > bestIn) {
        bestIn = rating.fScore;
        in = other;
      }
    } else if (out == nullptr || rating.fScore > bestOut) {
      bestOut = rating.fScore;
      out = other;
    }
  }
  if (in != nullptr && bestIn > kAIMicroCastScore) {
    target->AssignEntity(in);
    *score = bestIn;
    return true;
  }
  if (out == nullptr) return false;
  target->AssignEntity(out);
  *score = bestOut;
  return true;
}

void CAICombatMicro::RetreatWounded(CAIP_Army* army) {
  CAIPlayer* player = PlayerOf(m_pRecord);
  SEntity* unit = EntityOf(m_pRecord);
  if (player == nullptr || unit == nullptr || unit->fMaxHp <= 0.0f) return;
  const SAIAttackSums sums = AIAttackSums(unit);
  auto* temple = army != nullptr ? dynamic_cast<CAITactics_Army_Heal*>(AIObjectOf(army->m_hHealTemple)) : nullptr;
  if (temple != nullptr && unit->fHp < unit->fMaxHp * 0.25f && (sums.a != 0.0f || sums.b != 0.0f) &&
      temple->CanTakeUnit(m_pRecord)) {
    (void)temple->TakeUnit(m_pRecord);
    return;
  }
  const bool fleeing = IsFleeingType(player, unit);
  float share = unit->ucLayer == 1 ? kMicroLayerShare : temple != nullptr ? kMicroTempleShare : kMicroPlainShare;
  if (fleeing) share = kMicroFleeShare;
  const DWORD now = player->GetClock();
  if (static_cast<LONG>(now - m_dwNextRetreat) < 0) return;
  if (fleeing) {
    const CAIP_Power* power = AIGetPowerPart(player);
    if (power == nullptr || power->IsCellBelowPower(unit->mpPos, unit->ucLayer, true, kMicroFleePower)) return;
  } else {
    const float s = sums.a + sums.b;
    const float hp = unit->fHp;
    if (s == 0.0f || hp - s - sums.d < 0.0f || hp - s > share * unit->fMaxHp) return;
    if (HasMovingMelee(unit) && sums.a == 0.0f) return;
    if (hp - sums.c - sums.d - sums.b < 0.0f) return;
    bool covered = false;
    for (SEntity* other : Nearby(unit->mpPos, kMicroCoverReach + 4.0f)) {
      if (other == unit || !AreEntitiesFriends(unit, other) || other->fHp <= kMicroCoverShare * other->fMaxHp) continue;
      if (EntityOutlineDistanceHalf(unit, other, true) < kMicroCoverReach) {
        covered = true;
        break;
      }
    }
    if (!covered) return;
  }
  // The nearest safe place within reach.
  const bool meleeOnly = HasMovingMelee(unit);
  const float margin = fleeing ? kMicroFleeMargin : kMicroPlainMargin;
  const std::vector<SEntity*> threats = Nearby(unit->mpPos, kAIMicroRetreatReach + kMicroUnsafeReach + 1.0f);
  CPlasmaPos* search = nullptr;
  try {
    search = CPlasmaPos::Init(__FILE__, __LINE__);
  } catch (const CXxxException&) {
    return;
  }
  if (search == nullptr) return;
  struct SRelease {
    CPlasmaPos* p;
    ~SRelease() { CPlasmaPos::Release(p); }
  } release{search};
  search->Start(0, unit->mpPos, unit, nullptr, GetMoveClass(AIMoverOf(m_pRecord)), unit->ucLayer, 0,
                kAIMicroRetreatReach, 0, nullptr);
  float nearest = kAIMicroRetreatReach;
  bool found = false;
  MapPos best;
  MapPos q;
  while (search->Next(&q)) {
    const float away = FlatDistance(q.fp, unit->mpPos.fp);
    if (away >= nearest) continue;
    bool unsafe = false;
    for (SEntity* enemy : threats) {
      if (!AreEntitiesEnemies(unit, enemy)) continue;
      const CWeapon* weapon = CAAttack::GetPrimaryWeapon(enemy);
      if (weapon == nullptr || (meleeOnly && !weapon->IsMovingMelee())) continue;
      const float distance = FlatDistance(enemy->mpPos.fp, q.fp);
      if (distance > GetRadius(m_pRecord) + kMicroUnsafeReach) continue;
      if (weapon->GetRange() * 0.5f + margin > distance) {
        unsafe = true;
        break;
      }
    }
    if (unsafe) continue;
    nearest = away;
    best = q;
    found = true;
  }
  if (!found) return;
  CEntityRefArray units;
  units.Add(NEntityRefs::ToRef(unit->Id));
  Complexid to;
  to.AssignMapPos(best);
  (void)player->OrderMove(units, to, false, kAINoFacing, 0, nullptr);
  m_dwLastRetreat = now;
  m_dwNextThink = now + kAIMicroRetreatPause;
  m_dwNextRetreat = now + (fleeing ? kAIMicroFleeDelay : kAIMicroRetreatDelay);
}

void CAICombatMicro::Serialize(CXxxMemStream& stream) {
  SerializeValue(stream, m_dwNextThink);
  SerializeValue(stream, m_dwNextRetreat);
  SerializeValue(stream, m_dwLastRetreat);
}
