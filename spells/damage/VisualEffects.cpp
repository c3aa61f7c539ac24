/*
 * Shows a visual by hanging a copy of it on the trigger of a built-in effect item, either on an
 * existing entity or on one created to carry it. The public services reject an empty visual,
 * settle the duration and run the work through Guarded, which turns a caught failure into an empty
 * result and one shared flag. An attach answers a pair of ids, and FindVisualEffectTrigger turns
 * that pair back into a trigger through the entity table. The spell class at the end uses the
 * attach service; it is built either from a saved stream or from action parameters.
 */
#include "spells/damage/VisualEffects.h"

#include <memory>
#include <new>

#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionFactory.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "spells/researches/NamedEffects.h"
#include "spells/context/SpellBuildHelpers.h"
#include "spells/context/SpellContext.h"
#include "spells/forms/ShapeShift.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/math/Vectors.h"
#include "world/visual/W3EntityAnimation.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

// A namespace-scope object, so the class name and its reader are paired during static
// initialization, without a call from elsewhere.
const CVirtualClassCreator s_SettleEffectCreator("CSpell_SettleEffect", &CSpell_SettleEffect::Create);

// A later success does not reset this, so a caller who wants to judge a single call has to clear
// it first.
bool s_bEffectServicesFailed = false;

// Callers rely on this before they read items[0] or dereference the visual.
bool HasVisual(const SVisualSet* visual) { return visual != nullptr && visual->GetCount() > 0; }

// The record with that unique id in the player's own table (the global
// table for a player without one, and for 255); null without one.
const SEntityType* EffectTypeOf(BYTE player, DWORD uniqueId) {
  const WORD index = GetEntityTypeIndexByUniqueId(uniqueId);
  // Index 0 stands for an unknown id, so it is not looked up in either table.
  if (index == 0) return nullptr;
  if (player != kGlobalTypeOwnerByte)
    if (const SEntityType* own = GetPlayerEntityType(index, player)) return own;
  return GetEntityType(index);
}

// The trigger takes a copy of the visual.
void KeepVisual(_EntityTriggerElement* trigger, const SVisualSet& visual) {
  trigger->m_pVisual = std::make_unique<SVisualSet>(visual);
}

// Ids are kept instead of pointers, so a holder can ask later whether the effect still exists
// without touching a stale trigger.
SVisualEffectPair PairOf(const _EntityTriggerElement* trigger, const SEntity* carrier) {
  SVisualEffectPair pair;
  pair.dwTriggerId = trigger->m_Handle.id;
  pair.dwCarrierSlot = carrier->Id.wId;
  return pair;
}

SVisualEffectPair Attach(SEntity* entity, const SVisualSet& visual, DWORD duration) {
  SVisualEffectPair none;
  if (entity == nullptr || g_pCAOnTrigger == nullptr) return none;
  const SEntityType* item = EffectTypeOf(entity->Owner, kEffectItemUniqueId);
  if (item == nullptr) return none;
  bool added = false;
  _EntityTriggerElement* trigger = g_pCAOnTrigger->AddItemTrigger(entity, item, entity->Id, &added, nullptr);
  if (trigger == nullptr) return none;
  // A trigger that was already there keeps its visual but takes the new duration: attaching for
  // 500 ms over one set to 2000 leaves 500.
  if (added) KeepVisual(trigger, visual);
  trigger->m_dwDuration = duration;
  return PairOf(trigger, entity);
}

SEntity* CreateEffectEntity(const EntityId& mapEntity, const Vec3& position, const SVisualSet& visual, DWORD duration) {
  if (g_pEntityManager == nullptr || g_pCAOnTrigger == nullptr) return nullptr;
  // Both types are looked up before anything is created, so a missing item type leaves no entity
  // behind.
  const SEntityType* type = EffectTypeOf(kEffectEntityOwner, kEffectEntityUniqueId);
  const SEntityType* item = EffectTypeOf(kEffectEntityOwner, kEffectItemUniqueId);
  if (type == nullptr || item == nullptr) return nullptr;
  CellPos cell;
  cell.x = GridPosFromVector(position.x);
  cell.y = GridPosFromVector(position.y);
  Vec3 place = position;
  SEntity* map = mapEntity.Resolve();
  SEntity* made = g_pEntityManager->CreateEntity(kEffectEntityCreateKind, map, cell, type->etiIndex.index,
                                                 kEffectEntityOwner, &place, 1, nullptr, nullptr, 0.0f);
  if (made == nullptr) return nullptr;
  // The new entity may already carry the effect trigger, so one is added only if the search finds
  // none. Unlike Attach, the visual is replaced in both cases.
  _EntityTriggerElement* trigger = g_pCAOnTrigger->FindEntityTrigger(made, kEffectItemUniqueId);
  if (trigger == nullptr) trigger = g_pCAOnTrigger->AddItemTrigger(made, item, made->Id, nullptr, nullptr);
  if (trigger != nullptr) {
    KeepVisual(trigger, visual);
    trigger->m_dwFlags |= kEffectEntityTriggerFlag;
    trigger->m_dwDuration = duration;
  }
  // The effect entity goes when its effect has been shown.
  if (duration != 0) g_pCAOnTrigger->AddTimedItemTrigger(made, duration);
  return made;
}

// Runs a service: a failure inside answers the empty result and sets the
// failure flag.
template <typename R, typename F>
R Guarded(R empty, F&& service) {
  // Just these two kinds of exception are turned into the empty result; any other kind passes on
  // to the caller.
  try {
    return service();
  } catch (const CXxxException&) {
  } catch (const std::bad_alloc&) {
  }
  s_bEffectServicesFailed = true;
  return empty;
}

// 10114: a text parameter as a one-item set.
_TgActionChain* BuildSettleEffect(const SActionElementInfo&, CActionParamList& params) {
  auto* spell = XxxNewStruct<CSpell_SettleEffect>(0);
  try {
    // Without a first parameter of the text kind the visual stays empty, and the finished spell
    // then attaches nothing.
    const SActionParam* text = params.GetCount() > 0 ? &params[0] : nullptr;
    if (text != nullptr && text->cKind == kActionParamText) ShiftVisualFromText(spell->m_Visual, &text->text);
  } catch (...) {
    // The spell is not wrapped yet, so it has to be released here before the failure travels on.
    spell->Delete();
    throw;
  }
  return spell_build::Wrap(spell);
}

}  // namespace

DWORD VisualEffectDuration(const SVisualSet* visual, LONG durationMs) {
  if (!HasVisual(visual)) return 0;
  // The value -1 picks the animation's length, while 1500 stays 1500. Other negatives have no
  // meaning here: the cast would turn -2 into 4294967294.
  if (durationMs == kEffectAnimationLength) return GetAnimLengthMs(visual->items[0].pObject);
  return static_cast<DWORD>(durationMs);
}

SVisualEffectPair AttachVisualEffect(SEntity* entity, const SVisualSet* visual, LONG durationMs) {
  if (!HasVisual(visual)) return {};
  const DWORD duration = VisualEffectDuration(visual, durationMs);
  return Guarded(SVisualEffectPair{}, [&] { return Attach(entity, *visual, duration); });
}

_EntityTriggerElement* FindVisualEffectTrigger(const SVisualEffectPair& pair) {
  if (pair.IsEmpty() || g_pEntityManager == nullptr || g_pCAOnTrigger == nullptr) return nullptr;
  // The slot indexes the table below, so it is checked first. A pair with trigger id 7 and slot 0
  // is not IsEmpty, yet it is turned away here.
  if (pair.dwCarrierSlot == 0 || pair.dwCarrierSlot > g_pEntityManager->GetHighestSlot()) return nullptr;
  const SEntity* carrier = &g_pEntityManager->GetTable()[pair.dwCarrierSlot];
  return g_pCAOnTrigger->FindTriggerByUid(carrier, pair.dwTriggerId);
}

SEntity* CreateVisualEffectEntity(const EntityId& mapEntity, const Vec3& position, const SVisualSet* visual,
                                  LONG durationMs) {
  if (!HasVisual(visual)) return nullptr;
  const DWORD duration = VisualEffectDuration(visual, durationMs);
  return Guarded(static_cast<SEntity*>(nullptr),
                 [&] { return CreateEffectEntity(mapEntity, position, *visual, duration); });
}

SEntity* CreateVisualEffectAt(const SEntity* entity, const SVisualSet* visual, LONG durationMs) {
  if (entity == nullptr) return nullptr;
  const CWorldAttribute* world = GetEntityWorld(entity);
  // An entity without a world falls back to the map id stored in its own position.
  const EntityId map = world != nullptr ? world->GetMapEntityId() : entity->mpPos.eidMap;
  return CreateVisualEffectEntity(map, entity->fpPos, visual, durationMs);
}

bool VisualEffectServicesFailed() { return s_bEffectServicesFailed; }
void ClearVisualEffectFailure() { s_bEffectServicesFailed = false; }

// ---- CSpell_SettleEffect

void CSpell_SettleEffect::Apply(SActionContext* pContext) {
  SEntity* target = GetTargetEntity(pContext);
  if (target == nullptr) return;
  // The pair that the attach answers is dropped, so the spell keeps no hold on the effect it has
  // shown.
  if (IsCarryingOut(pContext))
    AttachVisualEffect(target, &m_Visual, kEffectAnimationLength);
  else
    CountEstimate(pContext);
}

void CSpell_SettleEffect::Serialize(CXxxMemStream& stream) {
  // Reading does not pass through here: Create does it, and reads just the visual, so the class id
  // must have been consumed by then.
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  m_Visual.Serialize(stream);
}

_VirtualStruct* CSpell_SettleEffect::Create(CXxxMemStream& stream) {
  auto* spell = XxxNewStruct<CSpell_SettleEffect>(0);
  try {
    spell->m_Visual.Serialize(stream);
  } catch (...) {
    spell->Delete();
    throw;
  }
  return spell;
}

void XxxRegisterVisualEffectBuilders() { SetActionElementCreator(10114, &BuildSettleEffect); }
