/*
 * Lets a toggle graft its own action onto what a carrier's weapons do on a hit. The builder or
 * Create makes the toggle, which owns its action; SwitchOn then picks the carrier's weapons and
 * appends clones to their hit chains, so toggle and weapons share no action object. Saving goes
 * through Serialize and loading through Create, and the two must agree on the layout word for
 * word. The builder is reachable by its element id once the register function has run.
 */
#include "spells/toggles/AttackAction.h"

#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionFactory.h"
#include "gamedata/entities/WeaponShell.h"
#include "spells/area/AreaRuleSpells.h"
#include "spells/context/SpellBuildHelpers.h"
#include "spells/damage/SpellEntity.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/Weapon.h"
#include "world/entities/Entity.h"

namespace {

const CVirtualClassCreator s_AttackActionCreator("CToggleSpellAction_AddActionToAttack",
                                                 &CToggleSpellAction_AddActionToAttack::Create);

// The words in front of the chain: three base words, the chain pointer and
// the visual set's three words.
constexpr DWORD kAttackActionImageWords = kAttackActionImageBytes / 4;

// The source stays with its owner, and the chain gets a clone of its own. Either pointer may be
// null, which the callers below rely on for chains that don't exist.
void AppendClone(_TgActionChain* chain, const _TgActElement* action) {
  if (chain == nullptr || action == nullptr) return;
  chain->AddElement(static_cast<_TgActElement*>(action->Clone()));
}

// The hit chain of the weapon takes the action: inside its area spell (both
// of its chains that exist) or its ogre blast when it holds one, else the
// chain itself.
void AddToHitChain(CWeapon* weapon, const _TgActElement* action) {
  if (weapon == nullptr || weapon->m_pShell == nullptr || (weapon->m_dwFlags & kWeaponTakesNoAction) != 0) return;
  _TgActionChain* hit = weapon->m_pShell->Shot.pTgAC_TargetAction.pChain;
  if (hit == nullptr) return;
  if (auto* area = dynamic_cast<CSpellEntity*>(hit->FindByName("CSpellEntity"))) {
    AppendClone(area->m_pChain, action);
    AppendClone(area->m_pInnerChain, action);
    return;
  }
  // Reached when the chain holds no area spell; a chain with both gets the action in the area
  // spell alone.
  if (auto* blast = dynamic_cast<CSpellOgreBumm*>(hit->FindByName("CSpellOgreBumm"))) {
    AppendClone(blast->m_pChain, action);
    return;
  }
  AppendClone(hit, action);
}

// 10333: the nested action.
_TgActionChain* BuildAttackAction(const SActionElementInfo&, CActionParamList& params) {
  // Until the toggle exists, the action belongs to this function, hence the delete when the
  // construction throws.
  _TgActElement* action = spell_build::TakeParam(params, 0);
  CToggleSpellAction_AddActionToAttack* toggle = nullptr;
  try {
    toggle = XxxNewStruct<CToggleSpellAction_AddActionToAttack>(0, action);
  } catch (...) {
    if (action != nullptr) action->Delete();
    throw;
  }
  return spell_build::Wrap(toggle);
}

}  // namespace

CToggleSpellAction_AddActionToAttack::CToggleSpellAction_AddActionToAttack(
    const CToggleSpellAction_AddActionToAttack& other)
    : CSpellAction(other), m_vsEffect(other.m_vsEffect) {
  if (other.m_pAction != nullptr) m_pAction = static_cast<_TgActElement*>(other.m_pAction->Clone());
}

CToggleSpellAction_AddActionToAttack::~CToggleSpellAction_AddActionToAttack() {
  if (m_pAction != nullptr) m_pAction->Delete();
}

void CToggleSpellAction_AddActionToAttack::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  for (DWORD i = 0; i < kAttackActionImageWords; ++i) XxxWriteDword(stream, 0);
  SerializeTgActionChainPtr(&m_pAction, stream);
  m_vsEffect.Serialize(stream);
}

_VirtualStruct* CToggleSpellAction_AddActionToAttack::Create(CXxxMemStream& stream) {
  // The class id has been read by now, so the 28 bytes start here. Checking them before the toggle
  // is allocated means a short stream fails with nothing to free.
  stream.EnsureReadable(kAttackActionImageBytes);
  stream.Skip(kAttackActionImageBytes);
  auto* toggle = XxxNewStruct<CToggleSpellAction_AddActionToAttack>(0);
  try {
    SerializeTgActionChainPtr(&toggle->m_pAction, stream);
    toggle->m_vsEffect.Release();
    toggle->m_vsEffect.Serialize(stream);
  } catch (...) {
    // Deleting the toggle also frees an action that was already loaded, through the destructor.
    toggle->Delete();
    throw;
  }
  return toggle;
}

void CToggleSpellAction_AddActionToAttack::SwitchOn(SEntity* pEntity) {
  if (pEntity == nullptr || CAAttack::GetAttackPart(pEntity) == nullptr || m_pAction == nullptr) return;
  CWeapon* forEntities = CAAttack::GetWeaponForKind(pEntity, 1);
  CWeapon* forGround = CAAttack::GetWeaponForKind(pEntity, 0);
  AddToHitChain(forEntities, m_pAction);
  // One weapon can serve both kinds; without this test its hit chain would get two clones.
  if (forGround != forEntities) AddToHitChain(forGround, m_pAction);
}

_TgActElement** CToggleSpellAction_AddActionToAttack::GetElementParam(int index) {
  return index == 0 ? &m_pAction : CSpellAction::GetElementParam(index);
}

SVisualSet* CToggleSpellAction_AddActionToAttack::GetVisualSetParam(int index) {
  return index == 0 ? &m_vsEffect : CSpellAction::GetVisualSetParam(index);
}

void XxxRegisterAttackActionBuilder() { SetActionElementCreator(10333, &BuildAttackAction); }
