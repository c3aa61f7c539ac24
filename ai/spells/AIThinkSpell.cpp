/*
 * Follows one cast spell from its order until its effect is gone, keeping track of the entities it
 * touches. At each interval the think drops its old watch links, gathers the affected entities
 * again and hangs a new link on each one's world unit element. Events that carry the order number
 * tell it of a cancelled order or of the effects created, and the removal of the matching effect
 * ends it. The two functions at the end read those links, so other code can ask which spells
 * already cover an entity.
 */
#include "ai/spells/AIThinkSpell.h"

#include "ai/entities/AIWorldUnitElement.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/spells/AISpellType.h"
#include "world/entities/Entity.h"

namespace {

// The event lists the think hears: cancelled orders, confirmed effects,
// holder effects and removed entities.
constexpr int kSpellEventLists[4] = {2, 3, 4, 5};

// The first word packs two values, the kind in the low byte and the slot in the upper 16 bits:
// 0x00120003 gives kind 3 and slot 18.
SAIEffectId EffectIdOf(DWORD a, DWORD b) {
  SAIEffectId id;
  id.ucKind = static_cast<BYTE>(a & 0xFFu);
  id.wSlot = static_cast<WORD>(a >> 16);
  id.dwUnique = b;
  return id;
}

// The kind is left out of the comparison; slot and unique number decide.
bool SameEffect(const SAIEffectId& id, DWORD a, DWORD b) {
  return id.wSlot == static_cast<WORD>(a >> 16) && id.dwUnique == b;
}

}  // namespace

CAIThink_Spell::CAIThink_Spell(CAIPlayer* player, CAISpellType* spellType, SEntity* caster, const Complexid& target,
                               _TgActElement* spell, DWORD thinkValue, DWORD order, DWORD mode,
                               const DWORD orderWords[2], const MapPos* positionObject, const Vec3* castPoint,
                               DWORD interval)
    : m_Affected("CAIThink_Spell") {
  InitThink(player, interval);
  if (player != nullptr) player->AddThinkNode(this);
  // Target and caster are kept as ids, not pointers, and resolved at each use, so one that has
  // gone is noticed.
  if (SEntity* entity = target.GetEntity()) m_Target = entity->Id;
  if (caster != nullptr) m_Caster = caster->Id;
  if (target.kind == Complexid::KIND_MAPPOS || target.kind == Complexid::KIND_ENTITY) (void)target.GetMapPos(&m_TargetPos);
  m_dwTimeout = kTimeout;
  m_dwOrder = order;
  m_pSpellType = spellType;
  m_pSpell = spell;
  m_dwThinkValue = thinkValue;
  m_dwMode = mode;
  if (orderWords != nullptr) {
    m_adwOrderWords[0] = orderWords[0];
    m_adwOrderWords[1] = orderWords[1];
  }
  if (positionObject != nullptr) {
    m_PositionObject = *positionObject;
    m_bHasPositionObject = 1;
  }
  if (castPoint != nullptr) {
    m_CastPoint = *castPoint;
    m_bHasCastPoint = 1;
  }
  // Entry 2, the list of holder effects, is subscribed to in holder mode alone. The mode therefore
  // has to be set before this loop.
  for (int i = 0; i < 4; ++i)
    if (i != 2 || m_dwMode == kModeHolder) m_aLinks[i].Subscribe(kSpellEventLists[i], this, nullptr);
  // The first gathering runs at once, so the entities are marked as watched without waiting for
  // the first interval.
  Gather();
  Register();
}

CAIThink_Spell::~CAIThink_Spell() {
  // The elements' chains point to links owned by this think, so the links must leave them before
  // they are freed.
  Unregister();
  for (CAIEventLink& link : m_aLinks) link.Unsubscribe();
  m_Affected.Clear();
}

bool CAIThink_Spell::IsOver() const {
  // Losing the caster matters just until the effect is confirmed. After that the effect stands on
  // its own, and its removal or the timeout ends the think.
  if (m_Caster.Resolve() == nullptr && m_bConfirmed == 0) return true;
  const CAIPlayer* player = GetAIPlayer();
  const DWORD now = player != nullptr ? player->GetClock() : 0;
  // Unsigned differences: the clock may wrap.
  return now - m_dwCreateTime > m_dwTimeout;
}

void CAIThink_Spell::End() { Delete(); }

void CAIThink_Spell::Think() {
  if (IsOver()) {
    End();
    return;
  }
  // Register adds to the links already held, so without this step an entity would gain one more
  // link at each interval.
  Unregister();
  Gather();
  Register();
}

void CAIThink_Spell::Gather() {
  SEntity* target = m_Target.Resolve();
  // The position follows the target while it exists; once it is gone, the last known place stays
  // in use.
  if (target != nullptr) m_TargetPos = target->mpPos;
  MapPos where = m_TargetPos;
  Vec3 point = m_TargetPos.fp;
  if (m_bHasPositionObject != 0) {
    where = m_PositionObject;
    // The cast point replaces the coordinates of the position object, so the cell has to be worked
    // out again to match them.
    if (m_bHasCastPoint != 0) {
      where.fp = m_CastPoint;
      where.CellFromFloatFloor();
    }
  }
  if (m_bHasCastPoint != 0) point = m_CastPoint;
  const float radius = m_pSpellType != nullptr ? m_pSpellType->m_fRadius : 0.0f;
  AIGatherSpellTargets(m_pSpell, m_Affected, where, point, radius, m_Caster.Resolve(), target);
}

void CAIThink_Spell::Register() {
  CAIPlayer* player = GetAIPlayer();
  if (player == nullptr) return;
  for (const CEntityListNode* node = m_Affected.GetHead(); node != nullptr; node = CEntityList::NextOf(node)) {
    SEntity* entity = node->m_Id.Resolve();
    if (entity == nullptr) break;
    SAIEntity* record = player->GetEntityRecord(entity);
    // The record found may belong to a different entity; it is then passed over so that the watch
    // is not hung on the wrong unit.
    if (record == nullptr || record->pEntity != entity) continue;
    CAIE_WorldUnit* element = AIWorldUnitOf(record);
    // An entity without a world unit element gets one here, as the watch chain lives in that
    // element. If none can be made, the entity goes unwatched.
    if (element == nullptr) {
      record->apElements[eAIElementWorldUnit] = AICreateWorldUnitElement(*player, *record, entity);
      element = AIWorldUnitOf(record);
      if (element == nullptr) continue;
    }
    // The link is owned by m_WatchLinks and merely threaded into the element's chain. m_pChain
    // records where it hangs, so Unregister can take it out.
    auto link = std::make_unique<CAISpellWatchLink>(this);
    element->m_SpellWatches.AddTail(link.get());
    link->m_pChain = &element->m_SpellWatches;
    m_WatchLinks.push_back(std::move(link));
  }
}

void CAIThink_Spell::Unregister() {
  // A link with a null m_pChain hangs in no chain and is simply freed with the rest.
  for (auto& link : m_WatchLinks)
    if (link->m_pChain != nullptr) {
      link->m_pChain->Remove(link.get());
      link->m_pChain = nullptr;
    }
  m_WatchLinks.clear();
}

bool CAIThink_Spell::Watches(const SEntity* entity) const {
  return AIFindSpellWatch(GetAIPlayer(), entity, m_pSpellType) == this;
}

void CAIThink_Spell::OnAIMessage6(DWORD, DWORD, DWORD c) {
  if (c == m_dwOrder) End();
}

void CAIThink_Spell::OnAIMessage7(DWORD a, DWORD b, DWORD c) {
  // Confirmations of other orders arrive here too and are passed over. The stored effect id is
  // what the removal event is compared with later.
  if (c != m_dwOrder) return;
  m_bConfirmed = 1;
  m_FirstEffect = EffectIdOf(a, b);
}

void CAIThink_Spell::OnAIMessage8(DWORD a, DWORD b, DWORD c) {
  if (c == m_dwOrder) m_SecondEffect = EffectIdOf(a, b);
}

void CAIThink_Spell::OnAIMessage9(DWORD a, DWORD b, DWORD) {
  // In its own mode the think ends when the first effect goes; in holder mode it waits for the
  // second and outlives the first.
  if ((m_dwMode == kModeOwn && SameEffect(m_FirstEffect, a, b)) ||
      (m_dwMode == kModeHolder && SameEffect(m_SecondEffect, a, b)))
    End();
}

CAIThink_Spell* AIFindSpellWatch(const CAIPlayer* player, const SEntity* entity, const CAISpellType* spellType) {
  if (player == nullptr || entity == nullptr) return nullptr;
  const SAIEntity* record = player->GetEntityRecord(entity);
  const CAIE_WorldUnit* element = record != nullptr && record->pEntity == entity ? AIWorldUnitOf(record) : nullptr;
  if (element == nullptr) return nullptr;
  for (const _VElement* node = element->m_SpellWatches.head; node != nullptr; node = node->next) {
    auto* think = static_cast<CAIThink_Spell*>(static_cast<const CAISpellWatchLink*>(node)->m_pThink);
    // A null spell type matches any watch; otherwise the first think of exactly that spell type
    // object is returned.
    if (think != nullptr && (spellType == nullptr || think->GetSpellType() == spellType)) return think;
  }
  return nullptr;
}

int AICountSpellWatches(const CAIPlayer* player, const SEntity* entity) {
  if (player == nullptr || entity == nullptr) return 0;
  const SAIEntity* record = player->GetEntityRecord(entity);
  const CAIE_WorldUnit* element = record != nullptr && record->pEntity == entity ? AIWorldUnitOf(record) : nullptr;
  // Counts links of all spell types, and gives 0 when the entity has no matching record or no
  // element.
  return element != nullptr ? element->m_SpellWatches.count : 0;
}
