/*
 * Decides when an entity's trigger runs its action chain and hands each trigger definition one bit
 * position. The firing step reads the flags, interval, limit and counters held by the trigger
 * element and updates its count and last firing time. The bit table works apart from that: one
 * cursor serves the fixed definitions first and the entity types' item records after them.
 * BeginGame has to come before any assignment, because a new cursor has mask 0 and every request
 * is then refused.
 */
#include "gameserver/rules/EntityTriggers.h"

#include "core/errors/XxxLog.h"
#include "gamedata/actions/ActionElement.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/control/ActionChain.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/entities/Entity.h"
#include "world/shapes/ShapeIterator.h"

namespace {

DWORD EntityTriggerGameTime() {
  return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iGameTime) : 0;
}

}  // namespace

void ApplyEntityTriggerTiming(DWORD flags, LONG* interval, LONG* limit) {
  // With neither bit set, both values stay as the caller passed them.
  if ((flags & kEntityTriggerFixedShort) != 0) {
    *limit = 0;
    *interval = kEntityTriggerFixedInterval;
  } else if ((flags & kEntityTriggerFixedAura) != 0) {
    *limit = kEntityTriggerFixedAuraLimit;
    *interval = kEntityTriggerFixedInterval;
  }
}

// Nothing here keeps the new element, so the caller has to take charge of it.
_EntityTriggerElement* CreateEntityTrigger(const SEntityType* definition, const EntityId& creator) {
  if (definition == nullptr || definition->EntityItemType == nullptr) return nullptr;
  // The element takes the definition's flags, interval, limit and timing.
  return new _EntityTriggerElement(definition, creator);
}

bool CheckEntityTriggerFire(_EntityTriggerElement& trigger, SEntity* entity, bool* first, bool* second,
                            const SEntityTriggerFireContext& context) {
  *first = false;
  *second = false;
  const DWORD flags = trigger.m_dwFlags;
  if ((flags & kEntityTriggerFollowsAttack) != 0) {
    // The attack the trigger goes with is over when the target is gone or
    // the entity now attacks under another number.
    const SEntity* target = CAAttack::GetTargetEntity(entity);
    const DWORD recorded = CAAttack::GetAttackCounter(entity);
    // A recorded number of 0 also counts as over. Both out flags are then set and the walk goes
    // on.
    if (target == nullptr || recorded == 0 || CAAttack::GetAttackCounter(target) != recorded) {
      *first = true;
      *second = true;
      return true;
    }
  }
  if (g_pCADie != nullptr && g_pCADie->IsDying(entity) && (flags & kEntityTriggerWhileDying) == 0) return true;
  if (trigger.m_pActionChain == nullptr) return true;
  const DWORD now = EntityTriggerGameTime();
  // An interval of 0 allows a single firing, and only with the limited flag: once the count is
  // above 0 the trigger stays quiet.
  if (trigger.m_iInterval == 0 && ((flags & kEntityTriggerLimited) == 0 || trigger.m_iFireCount != 0)) return true;
  // The mask 0x30 spans both fixed-timing bits, so either one is enough. Such triggers skip the
  // schedule and the life-time check in the other branch.
  if ((flags & kEntityTriggerEventPass) != 0) {
    if (!context.bEventPass) return true;
  } else {
    // Due times count from the start time, not from the last firing, so a late frame does not
    // shift the later ones. With start 1000, interval 500 and one firing done, a limited trigger
    // is next due at 1500, any other at 2000.
    const DWORD times = static_cast<DWORD>(trigger.m_iFireCount) + ((flags & kEntityTriggerLimited) != 0 ? 0u : 1u);
    const DWORD next = trigger.m_dwStartTime + static_cast<DWORD>(trigger.m_iInterval) * times;
    if ((flags & kEntityTriggerLimited) != 0 && trigger.m_iLimit != 0 &&
        now >= trigger.m_dwCreateTime + static_cast<DWORD>(trigger.m_iLimit))
      return true;
    // The first firing never waits for the schedule.
    if (trigger.m_iFireCount != 0 && next > now) return true;
  }
  // The firing is counted before the cell and building checks, so a trigger they turn away has
  // still used up this turn.
  trigger.m_dwLastFire = now;
  ++trigger.m_iFireCount;
  if ((flags & kEntityTriggerNeedsMarkedCell) != 0) {
    const bool marked = context.pfnTouchesMarkedCell != nullptr
                            ? context.pfnTouchesMarkedCell(entity)
                            : ShapeTouchesFlaggedCell(entity->pType, entity->mpPos, true);
    if (!marked) return true;
  }
  if (g_pCAOnBuild != nullptr && !g_pCAOnBuild->IsBuilt(entity)) return true;
  SEntity* target = entity;
  // The chain aims at what the creator is attacking, else at the creator, and at the entity itself
  // when the creator no longer resolves.
  if (SEntity* source = trigger.m_Creator.Resolve()) {
    SEntity* attacked = CAAttack::GetTargetEntity(source);
    target = attacked != nullptr ? attacked : source;
  }
  SActionChainResult result;
  RunActionChain(&result, target, entity, 1, trigger.m_pActionChain, 1, 0, 0, 0, 0, nullptr, nullptr);
  if ((result.dwFlags & kEntityTriggerResultStop) != 0) return false;
  // The mask holds three bits, and any one of them is enough.
  if ((result.dwFlags & kEntityTriggerResultAct) != 0) *first = true;
  return true;
}

// ---- Bit positions.

void TriggerBitCursor::Advance() {
  if (ucMask == 0x80) {
    ++ucByteIndex;
    ucMask = 1;
  } else {
    ucMask = static_cast<BYTE>(ucMask << 1);
  }
}

bool CTriggerDefinitionTable::AssignTriggerBit(STriggerBitAssignment* definition, const SEntityType* owner) {
  definition->pOwner = owner;
  // After 1,024 assignments the cursor stands at byte 128, mask 1, and stays there, so every later
  // request is refused too.
  if (m_Cursor.ucByteIndex >= kTriggerBitBytes || m_Cursor.ucMask == 0) {
    XxxLog("AssignTriggerBit: no bit left for the trigger definition of %s (byte %u, mask 0x%02X)",
           owner != nullptr ? owner->szName.GetText() : "the trigger table", static_cast<unsigned>(m_Cursor.ucByteIndex),
           static_cast<unsigned>(m_Cursor.ucMask));
    definition->Position = TriggerBitCursor();
    definition->bAssigned = false;
    return false;
  }
  definition->Position = m_Cursor;
  definition->bAssigned = true;
  m_Cursor.Advance();
  return true;
}

void CTriggerDefinitionTable::BeginGame(int fixedDefinitions) {
  m_Cursor = TriggerBitCursor{0, 1};
  m_Fixed.assign(fixedDefinitions > 0 ? static_cast<std::size_t>(fixedDefinitions) : 0u, STriggerBitAssignment());
  // Ten fixed definitions fill byte 0 and masks 1 and 2 of byte 1; the first item record then gets
  // byte 1, mask 4.
  for (STriggerBitAssignment& definition : m_Fixed) AssignTriggerBit(&definition, nullptr);
  m_Types.clear();
}

void CTriggerDefinitionTable::StartGame(int fixedDefinitions, const SEntityType* types, WORD typeCount) {
  BeginGame(fixedDefinitions);
  if (types == nullptr) return;
  // Entry 0 is passed over and typeCount itself is read, so the array needs typeCount + 1 entries.
  for (WORD i = 1; i <= typeCount; ++i) {
    const SEntityType& type = types[i];
    if (type.EntityItemType == nullptr) continue;
    AssignItemBit(type.EntityItemType.get(), &type);
  }
}

const STriggerBitAssignment* CTriggerDefinitionTable::AssignItemBit(const EntityItemType* record,
                                                                  const SEntityType* owner) {
  if (record == nullptr) return nullptr;
  // A refused record stays listed, so asking again gives null without a second log line. Types
  // that share a record share its bit, and the first one remains the owner.
  for (const STriggerBitAssignment& definition : m_Types)
    if (definition.pRecord == record) return definition.bAssigned ? &definition : nullptr;
  // Growing the vector can move its elements, so pointers returned earlier hold only until the
  // next new record.
  STriggerBitAssignment& definition = m_Types.emplace_back();
  definition.pRecord = record;
  return AssignTriggerBit(&definition, owner) ? &definition : nullptr;
}

const STriggerBitAssignment* CTriggerDefinitionTable::FindItemBit(const EntityItemType* record) const {
  if (record == nullptr) return nullptr;
  for (const STriggerBitAssignment& definition : m_Types)
    if (definition.pRecord == record) return definition.bAssigned ? &definition : nullptr;
  return nullptr;
}

WORD CTriggerDefinitionTable::GetItemKey(const EntityItemType* record) const {
  const STriggerBitAssignment* definition = FindItemBit(record);
  if (definition == nullptr) return 0;
  // Byte 1 with mask 4 gives 0x0401. An assigned mask is never 0, which keeps key 0 free to mean
  // none.
  return static_cast<WORD>(definition->Position.ucByteIndex | (static_cast<WORD>(definition->Position.ucMask) << 8));
}

const STriggerBitAssignment* CTriggerDefinitionTable::FindTypeBit(const SEntityType* type) const {
  for (const STriggerBitAssignment& definition : m_Types)
    if (definition.pOwner == type) return &definition;
  return nullptr;
}

CTriggerDefinitionTable& GetTriggerDefinitionTable() {
  static CTriggerDefinitionTable table;
  return table;
}
