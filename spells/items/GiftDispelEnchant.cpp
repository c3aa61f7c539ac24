#include "spells/items/GiftDispelEnchant.h"

#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionFactory.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/players/PlayerResources.h"
#include "spells/toggles/EntityLocks.h"
#include "spells/forms/ShapeShift.h"
#include "spells/context/SpellBuildHelpers.h"
#include "spells/context/SpellContext.h"
#include "spells/damage/VisualEffects.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/SelfDestruct.h"
#include "world/attributes/control/ActionChain.h"
#include "world/attributes/control/AttributeControl.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityWorldAccess.h"

namespace {

const CVirtualClassCreator s_AddResourceCreator("CSpellAction_AddResource", &CSpellAction_AddResource::Create);
const CVirtualClassCreator s_AntiMagicCreator("CSpellAction_AntiMagic", &CSpellAction_AntiMagic::Create);
const CVirtualClassCreator s_EnchantCreator("CSpellAction_Enchant", &CSpellAction_Enchant::Create);

bool GiftDispellable(const _EntityTriggerElement* trigger) {
  return trigger != nullptr && trigger->m_pDefinition != nullptr && (trigger->m_dwFlags & kTriggerDispellable) != 0;
}

// The attack-target number of the entity; 0 without Attack data.
DWORD GiftAttackTarget(const SEntity* entity) {
  return entity != nullptr && g_pCAAttack != nullptr ? g_pCAAttack->GetTargetUniqueId(entity) : 0;
}

// The target number of the source's SelfDestruct data; 0 without it.
DWORD GiftSourceTarget(const SEntity* source) {
  return source != nullptr && g_pCASelfDestruct != nullptr ? g_pCASelfDestruct->GetTargetUniqueId(source) : 0;
}

// 10204: the amounts of resources 0, 1 and 3.
_TgActionChain* BuildAddResource(const SActionElementInfo&, CActionParamList& params) {
  return spell_build::ChainOf<CSpellAction_AddResource>(
      spell_build::FloatParam(params, 0), spell_build::FloatParam(params, 1), spell_build::FloatParam(params, 2));
}

// 10206: the dispel visual.
_TgActionChain* BuildAntiMagic(const SActionElementInfo&, CActionParamList& params) {
  auto* action = XxxNewStruct<CSpellAction_AntiMagic>(0);
  try {
    if (params.GetCount() > 0 && params[0].cKind == kActionParamText) ShiftVisualFromText(action->m_vsDispel, &params[0].text);
  } catch (...) {
    action->Delete();
    throw;
  }
  return spell_build::Wrap(action);
}

// 10207: no parameters.
_TgActionChain* BuildEnchant(const SActionElementInfo&, CActionParamList&) {
  return spell_build::ChainOf<CSpellAction_Enchant>();
}

}  // namespace

void XxxRegisterGiftDispelEnchantBuilders() {
  SetActionElementCreator(10204, &spell_build::KeepingDefinition<&BuildAddResource>);
  SetActionElementCreator(10206, &spell_build::KeepingDefinition<&BuildAntiMagic>);
  SetActionElementCreator(10207, &spell_build::KeepingDefinition<&BuildEnchant>);
}

// ---- CSpellAction_AddResource

void CSpellAction_AddResource::Apply(SActionContext* pContext) {
  SEntity* target = GetTargetEntity(pContext);
  if (target == nullptr || target->Owner >= kPlayerSlotCount) return;
  CPlayerResources::Add(g_aPlayerRecords[target->Owner], m_afAmounts, kAddResourceDisplayFlags, target);
}

void CSpellAction_AddResource::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  spell_build::WriteBaseWords(stream);
  for (float amount : m_afAmounts) XxxWriteFloat(stream, amount);
}

_VirtualStruct* CSpellAction_AddResource::Create(CXxxMemStream& stream) {
  spell_build::ReadBaseWords(stream, kAddResourceImageBytes);
  auto* action = XxxNewStruct<CSpellAction_AddResource>(0);
  for (float& amount : action->m_afAmounts) amount = XxxReadFloat(stream);
  return action;
}

// ---- CSpellAction_AntiMagic

CSpellAction_AntiMagic::CSpellAction_AntiMagic(const CSpellAction_AntiMagic& other)
    : CSpellAction(other), m_pParam(spell_build::CloneChain(other.m_pParam)), m_vsDispel(other.m_vsDispel) {}

CSpellAction_AntiMagic::~CSpellAction_AntiMagic() { DeleteActionChain(&m_pParam); }

bool CSpellAction_AntiMagic::CanApply(SEntity*, SEntity* pTarget) {
  const EntityTriggerPart* part =
      pTarget != nullptr && g_pCAOnTrigger != nullptr ? g_pCAOnTrigger->GetTriggerPart(pTarget) : nullptr;
  if (part == nullptr) return false;
  for (int i = 0; i < part->GetCount(); ++i)
    if (GiftDispellable(part->GetAt(i))) return true;
  return false;
}

void CSpellAction_AntiMagic::Apply(SActionContext* pContext) {
  SEntity* target = GetTargetEntity(pContext);
  if (target == nullptr || target->DeadTime != 0 || g_pCAOnTrigger == nullptr) return;
  EntityTriggerPart* part = g_pCAOnTrigger->GetTriggerPart(target);
  if (part == nullptr) return;
  const EntityId id = target->Id;
  auto* trigger = static_cast<_EntityTriggerElement*>(part->m_Chain.GetHead());
  while (trigger != nullptr) {
    auto* next = static_cast<_EntityTriggerElement*>(trigger->next);
    if (GiftDispellable(trigger)) {
      g_pCAOnTrigger->RemoveEntityTrigger(target, trigger);
      target = id.Resolve();
      if (target == nullptr) return;
      AttachVisualEffect(target, &m_vsDispel, kEffectAnimationLength);
    }
    trigger = next;
  }
}

_TgActElement** CSpellAction_AntiMagic::GetElementParam(int index) {
  if (index == 0) return reinterpret_cast<_TgActElement**>(&m_pParam);
  return CSpellAction::GetElementParam(index);
}

SVisualSet* CSpellAction_AntiMagic::GetVisualSetParam(int index) {
  return index == 0 ? &m_vsDispel : CSpellAction::GetVisualSetParam(index);
}

void CSpellAction_AntiMagic::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  for (DWORD i = 0; i < kAntiMagicImageBytes / 4; ++i) XxxWriteDword(stream, 0);
  SerializeTgActionChainPtr(reinterpret_cast<_TgActElement**>(&m_pParam), stream);
  m_vsDispel.Serialize(stream);
}

_VirtualStruct* CSpellAction_AntiMagic::Create(CXxxMemStream& stream) {
  stream.EnsureReadable(kAntiMagicImageBytes);
  stream.Skip(kAntiMagicImageBytes);
  auto* action = XxxNewStruct<CSpellAction_AntiMagic>(0);
  try {
    SerializeTgActionChainPtr(reinterpret_cast<_TgActElement**>(&action->m_pParam), stream);
    action->m_vsDispel.Release();
    action->m_vsDispel.Serialize(stream);
  } catch (...) {
    action->Delete();
    throw;
  }
  return action;
}

// ---- CSpellAction_Enchant

_VirtualStruct* CSpellAction_Enchant::Create(CXxxMemStream& stream) {
  stream.EnsureReadable(kToggleBaseBytes + 4 + 8);
  stream.Skip(kToggleBaseBytes);
  auto* action = XxxNewStruct<CSpellAction_Enchant>(0);
  try {
    action->LoadFields(stream);
  } catch (...) {
    action->Delete();
    throw;
  }
  return action;
}

void CSpellAction_Enchant::SwitchOn(SEntity*) {
  // A loaded game attaches its triggers again: the saved target and
  // carrier stand (no hit is settling the enchantment now).
  if (g_bLoadingGameState) return;
  const SActionContext* context = GetRunningActionContext();
  SEntity* carrier = context != nullptr ? ResolveActionEntity(context->dwEntity4) : nullptr;
  SEntity* source = context != nullptr ? ResolveActionEntity(context->dwEntity3) : nullptr;
  if (carrier != nullptr && carrier->DeadTime == 0 &&
      (source == nullptr || GiftAttackTarget(carrier) == GiftSourceTarget(source))) {
    m_dwTarget = GiftAttackTarget(carrier);
    m_Carrier = carrier->Id;
    return;
  }
  m_dwTarget = 0;
}

SEntity* CSpellAction_Enchant::CarrierOnTarget() const {
  SEntity* carrier = m_Carrier.Resolve();
  return carrier != nullptr && GiftAttackTarget(carrier) == m_dwTarget ? carrier : nullptr;
}

void CSpellAction_Enchant::Apply(SActionContext* pContext) {
  if (CarrierOnTarget() != nullptr || pContext == nullptr) return;
  pContext->dwResultFlags |= kActionResultEndTrigger | kActionResultEndTriggerToo;
}

void CSpellAction_Enchant::Delete() {
  // The saved image a load reads and copies goes while the game is
  // loaded: the enchantment lives on in its copy.
  if (!g_bLoadingGameState) {
    if (SEntity* carrier = CarrierOnTarget()) CAAttack::StopAttack(carrier);
  }
  CToggleSpellAction::Delete();
}

void CSpellAction_Enchant::SaveFields(CXxxMemStream& stream) const {
  XxxWriteDword(stream, m_dwTarget);
  SaveImageEntityId(stream, m_Carrier);
}

void CSpellAction_Enchant::LoadFields(CXxxMemStream& stream) {
  m_dwTarget = XxxReadDword(stream);
  m_Carrier = LoadImageEntityId(stream);
}
