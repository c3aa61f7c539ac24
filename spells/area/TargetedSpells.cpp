/*
 * Runs four spells on the single target of their context, each as an action element that the row
 * builders make from table parameters and that Create rebuilds from a saved stream. Apply does the
 * work at cast time; where it asks IsCarryingOut, an estimating run changes nothing of the spell's
 * own state. The shield remembers between runs whether it is on and whom it covers, so both values
 * are saved with it. The aura owns a further action chain, which it clones, saves and deletes
 * itself. Each Serialize and its Create must keep the same field order, since the stream holds no
 * field names.
 */
#include "spells/area/TargetedSpells.h"

#include <cmath>

#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionFactory.h"
#include "gameserver/grid/BuildingPlacement.h"
#include "spells/area/AreaVariants.h"
#include "spells/toggles/EntityLocks.h"
#include "spells/forms/ShapeShift.h"
#include "spells/context/SpellBuildHelpers.h"
#include "spells/context/SpellContext.h"
#include "spells/damage/StandardHpModify.h"
#include "spells/damage/VisualEffects.h"
#include "world/attributes/building/BuildController.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/combat/Damage.h"
#include "world/attributes/combat/OnDamage.h"
#include "world/attributes/combat/SpellTargetSearch.h"
#include "world/attributes/control/ActionChain.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityVisibility.h"

namespace {

// These objects tie each class name to its Create function. The names equal those given in the
// class declarations, so a rename has to change both places.
const CVirtualClassCreator s_ShieldCreator("CSpell_ProtectionShield_Action", &CSpell_ProtectionShield_Action::Create);
const CVirtualClassCreator s_AuraCreator("CSpell_SpellAura", &CSpell_SpellAura::Create);
const CVirtualClassCreator s_DrainCreator("CSpellDarkElfCurseAttack", &CSpellDarkElfCurseAttack::Create);
const CVirtualClassCreator s_GateCreator("CSpellDimensionGate", &CSpellDimensionGate::Create);

// The result flag of the run that takes the shield off.
constexpr DWORD kShieldOffResult = 0x800;
// The damage operation of the drain.
constexpr BYTE kDrainDamage = 1;

void TargetWriteKey(CXxxMemStream& stream, const SEntityTypeKey& key) {
  XxxWriteDword(stream, key.dwIndex);
  XxxWriteDword(stream, key.dwUniqueId);
}
// Reads the index first and then the unique id, as TargetWriteKey writes them. The callers ask for
// the 8 bytes beforehand, so there is no length check here.
SEntityTypeKey TargetReadKey(CXxxMemStream& stream) {
  SEntityTypeKey key;
  key.dwIndex = XxxReadDword(stream);
  key.dwUniqueId = XxxReadDword(stream);
  return key;
}
SEntityTypeKey TargetKey(const SActionRef& ref) { return SEntityTypeKey{ref.dwValue, ref.dwUniqueId}; }

// Packs the three bonuses in one fixed order for both adding and removing. A shield built with
// armour 50 and impression 20 gives (100, 50, 20), because the constructor leaves the hit bonus at
// its default.
Vec3 ShieldVector(const CSpell_ProtectionShield_Action& shield) {
  return Vec3{shield.m_fHitBonus, shield.m_fArmour, shield.m_fImpression};
}

// Adds or removes the same vector on damage types 0, 1 and 2. The offsets accumulate in the unit's
// record, so each add needs one remove with equal values; a change to the shield's fields in
// between would leave a remainder on the unit. A unit without a record is passed over silently.
void ShieldChange(SEntity* unit, const Vec3& bonus, bool add) {
  SOnDamageRecord* record = AOnDamage::GetRecord(unit);
  if (record == nullptr) return;
  for (int type = 0; type < CSpell_ProtectionShield_Action::kShieldedTypes; ++type) {
    if (!AOnDamage::IsValidIndex(type)) continue;
    if (add)
      AOnDamage::AddOffset(record, type, bonus);
    else
      AOnDamage::RemoveOffset(record, type, bonus);
  }
}

// ---- the rows

// 10097: A, Armour, Impression, damage type.
_TgActionChain* BuildShield(const SActionElementInfo&, CActionParamList& params) {
  using namespace spell_build;
  return ChainOf<CSpell_ProtectionShield_Action>(FloatParam(params, 0), FloatParam(params, 1), FloatParam(params, 2),
                                                 TargetKey(RefParam(params, 3)));
}

// 10103: item, chain.
_TgActionChain* BuildAura(const SActionElementInfo&, CActionParamList& params) {
  using namespace spell_build;
  // TakeParam hands the chain over to this function, which has to delete it until the aura owns
  // it.
  _TgActElement* chain = TakeParam(params, 1);
  CSpell_SpellAura* spell = nullptr;
  try {
    spell = XxxNewStruct<CSpell_SpellAura>(0, TargetKey(RefParam(params, 0)), chain);
  } catch (...) {
    // When building the aura fails, no destructor will run for it, so the chain is deleted here.
    // Once the constructor has returned, the aura's destructor does this, which is why Wrap stands
    // outside the try block.
    if (chain != nullptr) chain->Delete();
    throw;
  }
  return Wrap(spell);
}

// 12000: damage type, damage, drain, T1, T2, source visual (p5), target
// visual (p6).
_TgActionChain* BuildDrain(const SActionElementInfo&, CActionParamList& params) {
  using namespace spell_build;
  // The two visuals are optional trailing parameters. A row with six parameters has a source
  // visual and a null target visual; one with five has neither.
  const SActionTextParam* source = params.GetCount() > 5 ? &params[5].text : nullptr;
  const SActionTextParam* target = params.GetCount() > 6 ? &params[6].text : nullptr;
  return Wrap(XxxNewStruct<CSpellDarkElfCurseAttack>(0, TargetKey(RefParam(params, 0)), FloatParam(params, 1),
                                                     FloatParam(params, 2), TargetKey(RefParam(params, 3)),
                                                     TargetKey(RefParam(params, 4)), source, target));
}

// 12002: gate, exit.
_TgActionChain* BuildGate(const SActionElementInfo&, CActionParamList& params) {
  using namespace spell_build;
  return ChainOf<CSpellDimensionGate>(TargetKey(RefParam(params, 0)), TargetKey(RefParam(params, 1)));
}

}  // namespace

// ---- CSpell_ProtectionShield_Action

void CSpell_ProtectionShield_Action::Apply(SActionContext* pContext) {
  SEntity* target = GetTargetEntity(pContext);
  SEntity* caster = GetCaster(pContext);
  // These checks come before the on/off choice, so the run that takes the bonus off also needs a
  // friendly target of kind 1. Without one the shield keeps its state.
  if (target == nullptr || caster == nullptr || target->Id.kind != 1 || !AreEntitiesFriends(caster, target)) return;
  // An estimate is only counted. If it went further it would flip m_bOn, and the real cast after
  // it would do the opposite of what is wanted.
  if (!IsCarryingOut(pContext)) {
    CountEstimate(pContext);
    return;
  }
  if (m_bOn != 0) {
    // The state is cleared even when the shielded unit is gone, so the next carrying-out run
    // starts with a fresh target instead of trying to remove again.
    m_bOn = 0;
    // The bonus comes off the unit that got it, when it is still there.
    if (SEntity* shielded = m_Shielded.Resolve()) ShieldChange(shielded, ShieldVector(*this), false);
    m_Shielded = EntityId();
    pContext->dwResultFlags |= kShieldOffResult;
    return;
  }
  m_bOn = 1;
  // The unit is kept by id and not by pointer, because it may die or be removed before the next
  // run; Resolve then gives null. Cast on unit X and later on unit Y, the second run takes the
  // bonus off X and gives Y nothing.
  m_Shielded = target->Id;
  ShieldChange(target, ShieldVector(*this), true);
}

void CSpell_ProtectionShield_Action::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  spell_build::WriteBaseWords(stream);
  XxxWriteFloat(stream, m_fA);
  XxxWriteFloat(stream, m_fHitBonus);
  XxxWriteFloat(stream, m_fArmour);
  XxxWriteFloat(stream, m_fImpression);
  TargetWriteKey(stream, m_DamageType);
  // The byte is saved as a full word, which keeps the image at 40 bytes: 12 for the base words, 16
  // for four floats, 8 for the key and 4 for this flag.
  XxxWriteDword(stream, m_bOn);
  SaveImageEntityId(stream, m_Shielded);
}

_VirtualStruct* CSpell_ProtectionShield_Action::Create(CXxxMemStream& stream) {
  // The length covers the 40-byte image and the 8 bytes of the entity id after it, 48 in all.
  spell_build::ReadBaseWords(stream, kImageBytes + 8);
  auto* shield = XxxNewStruct<CSpell_ProtectionShield_Action>(0);
  shield->m_fA = XxxReadFloat(stream);
  shield->m_fHitBonus = XxxReadFloat(stream);
  shield->m_fArmour = XxxReadFloat(stream);
  shield->m_fImpression = XxxReadFloat(stream);
  shield->m_DamageType = TargetReadKey(stream);
  shield->m_bOn = static_cast<BYTE>(XxxReadDword(stream) & 0xFF);
  shield->m_Shielded = LoadImageEntityId(stream);
  return shield;
}

// ---- CSpell_SpellAura

CSpell_SpellAura::CSpell_SpellAura(const SEntityTypeKey& item, _TgActElement* chain)
    : m_Item(item), m_pChain(chain != nullptr ? spell_build::AsChain(chain) : nullptr) {}

// The chain is cloned because each aura deletes its own in the destructor; a shared pointer would
// be deleted twice.
CSpell_SpellAura::CSpell_SpellAura(const CSpell_SpellAura& other)
    : CSpell(other), m_Item(other.m_Item), m_pChain(spell_build::CloneChain(other.m_pChain)) {}

CSpell_SpellAura::~CSpell_SpellAura() {
  if (m_pChain != nullptr) m_pChain->Delete();
}

// Index 0 gives the address of the chain member itself, so whatever a caller stores through it
// becomes the chain this aura runs and later deletes. Other indices go to the base class.
_TgActElement** CSpell_SpellAura::GetElementParam(int index) {
  return index == 0 ? reinterpret_cast<_TgActElement**>(&m_pChain) : CSpell::GetElementParam(index);
}

void CSpell_SpellAura::Apply(SActionContext* pContext) {
  // Unlike the shield and the drain, the aura adds nothing to an estimate.
  if (!IsCarryingOut(pContext)) return;
  SEntity* caster = GetCaster(pContext);
  SEntity* target = GetTargetEntity(pContext);
  if (caster == nullptr || target == nullptr || g_pCAOnTrigger == nullptr) return;
  const SEntityType* item = GetSettledItemType(m_Item.dwUniqueId, caster);
  if (item == nullptr) return;
  // An aura of the same item from another caster blocks the whole spell, the chain included. One
  // from this caster does not, so a repeated cast adds the item again and runs the chain again.
  if (const _EntityTriggerElement* held = g_pCAOnTrigger->FindEntityTrigger(target, m_Item.dwUniqueId))
    if (!held->m_Creator.SameEntity(caster->Id)) return;
  g_pCAOnTrigger->AddItemTrigger(target, item, caster->Id, nullptr, nullptr);
  // The chain is optional. It runs after the item has been added, with the caster's owner and the
  // relation between the two owners worked out for this target.
  if (m_pChain != nullptr) {
    SActionChainResult result;
    RunActionChain(&result, caster, target, kActionKindHit, m_pChain, 1, 0,
                   static_cast<BYTE>(SpellTargetRelation(caster->Owner, target->Owner)), caster->Owner, 0, nullptr,
                   nullptr);
  }
}

void CSpell_SpellAura::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  TargetWriteKey(stream, m_Item);
  SerializeTgActionChainPtr(reinterpret_cast<_TgActElement**>(&m_pChain), stream);
}

_VirtualStruct* CSpell_SpellAura::Create(CXxxMemStream& stream) {
  stream.EnsureReadable(8);
  // The key is read before the aura is allocated, so a failure up to here leaves no object to
  // free.
  const SEntityTypeKey item = TargetReadKey(stream);
  auto* aura = XxxNewStruct<CSpell_SpellAura>(0);
  aura->m_Item = item;
  try {
    SerializeTgActionChainPtr(reinterpret_cast<_TgActElement**>(&aura->m_pChain), stream);
  } catch (...) {
    // The chain may fail to load halfway. Deleting the aura also runs its destructor, which frees
    // a chain already stored in it; m_pChain starts as null, so an early failure is covered too.
    aura->Delete();
    throw;
  }
  return aura;
}

// ---- CSpellDarkElfCurseAttack

CSpellDarkElfCurseAttack::CSpellDarkElfCurseAttack(const SEntityTypeKey& damageType, float damage, float drain,
                                                   const SEntityTypeKey& t1, const SEntityTypeKey& t2,
                                                   const SActionTextParam* sourceVisual,
                                                   const SActionTextParam* targetVisual)
    : m_DamageType(damageType), m_fDamage(damage), m_fDrain(drain), m_T1(t1), m_T2(t2) {
  ShiftVisualFromText(m_vsSource, sourceVisual);
  ShiftVisualFromText(m_vsTarget, targetVisual);
}

void CSpellDarkElfCurseAttack::Apply(SActionContext* pContext) {
  SEntity* target = GetTargetEntity(pContext);
  if (target == nullptr) return;
  SEntity* caster = GetCaster(pContext);
  // Without a caster the source is null: the damage is still dealt, but the heal and the source
  // visual are left out.
  SEntity* source = caster != nullptr ? GetCasterOrigin(caster) : nullptr;
  // What was dealt (also the context's totals; nothing for a target that
  // is not live).
  const float dealt =
      std::fabs(DealDamage(source, target, m_DamageType.dwIndex, m_fDamage, kDrainDamage, pContext, 0, 0, 1));
  // Damage is worked out before the carrying-out test, since an estimate needs the amount as well.
  // A zero result ends both kinds of run, so it is neither counted nor shown.
  if (dealt == 0.0f) return;
  if (!IsCarryingOut(pContext)) {
    CountEstimate(pContext);
    return;
  }
  AttachVisualEffect(target, &m_vsTarget, kEffectAnimationLength);
  if (source != nullptr) {
    AttachVisualEffect(source, &m_vsSource, kEffectAnimationLength);
    // The heal follows the damage really dealt, not m_fDamage, and stops at the maximum. With 40
    // dealt, a drain of 0.5 and 90 of 100 hit points, 110 is cut to 100.
    const float healed = dealt * m_fDrain + source->fHp;
    source->SetHp(healed < source->fMaxHp ? healed : source->fMaxHp);
  }
}

// Reports the damage for display without dealing it. Only an entity with an attack part gets a
// line.
void CSpellDarkElfCurseAttack::CollectInfo(void* pInfo) {
  auto* record = static_cast<SDamageInfoRecord*>(pInfo);
  if (record == nullptr || record->pList == nullptr) return;
  const CAttackPart* part = CAAttack::GetAttackPart(record->pEntity);
  if (part == nullptr) return;
  float modified = m_fDamage;
  part->m_DamageModify.Apply(m_DamageType.dwIndex, modified);
  // The base damage goes in twice, followed by the bonus alone. A damage of 50 that the entity's
  // modifiers raise to 60 gives 50, 50, 10 and the type index.
  record->pList->push_back({m_fDamage, m_fDamage, modified - m_fDamage, m_DamageType.dwIndex});
}

void CSpellDarkElfCurseAttack::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  TargetWriteKey(stream, m_DamageType);
  XxxWriteFloat(stream, m_fDamage);
  XxxWriteFloat(stream, m_fDrain);
  m_vsSource.Serialize(stream);
  m_vsTarget.Serialize(stream);
  TargetWriteKey(stream, m_T1);
  TargetWriteKey(stream, m_T2);
}

_VirtualStruct* CSpellDarkElfCurseAttack::Create(CXxxMemStream& stream) {
  // Covers the damage type key and the two floats, 8 + 4 + 4 bytes. The visual sets read
  // themselves next, so the two keys behind them need a check of their own further down.
  stream.EnsureReadable(16);
  auto* drain = XxxNewStruct<CSpellDarkElfCurseAttack>(0);
  try {
    drain->m_DamageType = TargetReadKey(stream);
    drain->m_fDamage = XxxReadFloat(stream);
    drain->m_fDrain = XxxReadFloat(stream);
    drain->m_vsSource.Serialize(stream);
    drain->m_vsTarget.Serialize(stream);
    stream.EnsureReadable(16);
    drain->m_T1 = TargetReadKey(stream);
    drain->m_T2 = TargetReadKey(stream);
  } catch (...) {
    drain->Delete();
    throw;
  }
  return drain;
}

// ---- CSpellDimensionGate

void CSpellDimensionGate::Apply(SActionContext* pContext) {
  SEntity* caster = GetCaster(pContext);
  SEntity* origin = caster != nullptr ? GetCasterOrigin(caster) : nullptr;
  if (origin == nullptr || g_pCABuild == nullptr) return;
  const MapPos from = GetEntityMapPos(origin);
  const MapPos to = GetTargetMapPos(pContext);
  // Both types must be found before any site is tried, so an unknown exit never leaves a single
  // gate behind.
  const SEntityType* gate = GetSettledItemType(m_Gate.dwUniqueId, origin);
  const SEntityType* exit = GetSettledItemType(m_Exit.dwUniqueId, origin);
  if (gate == nullptr || exit == nullptr) return;
  // The origin gives way to the gate at its own place: standing there, it
  // would keep its own site off.
  const CPlacementGivesWay givesWay(origin);
  // A trial of both sites that returns no entity. Only when both pass does the second pair of
  // calls place them; givesWay lives until the end of Apply and so holds for the trial and the
  // placing alike.
  if (!g_pCABuild->PlaceBuildingSite(gate, from, origin, 1, 0, nullptr) ||
      !g_pCABuild->PlaceBuildingSite(exit, to, origin, 1, 0, nullptr))
    return;
  SEntity* first = nullptr;
  SEntity* second = nullptr;
  g_pCABuild->PlaceBuildingSite(gate, from, origin, 0, 1, &first);
  g_pCABuild->PlaceBuildingSite(exit, to, origin, 0, 1, &second);
  if (first != nullptr && second != nullptr) {
    if (g_pCAOnGarrison != nullptr) {
      // Each call links one direction only, so a passage both ways takes two.
      g_pCAOnGarrison->LinkPartner(first, second->Id, 0);
      g_pCAOnGarrison->LinkPartner(second, first->Id, 0);
    }
    return;
  }
  // The trial tested each site before the other gate stood, so the placing can still fail for one
  // of them. The gate left alone is then killed, which keeps the rule of both or neither. When
  // neither was made there is nothing to undo.
  SEntity* alone = first != nullptr ? first : second;
  if (alone != nullptr && g_pCADie != nullptr) g_pCADie->ForceKill(alone, 0);
}

void CSpellDimensionGate::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  spell_build::WriteBaseWords(stream);
  TargetWriteKey(stream, m_Gate);
  TargetWriteKey(stream, m_Exit);
}

_VirtualStruct* CSpellDimensionGate::Create(CXxxMemStream& stream) {
  // 28 bytes: 12 for the base words and 8 for each of the two keys.
  spell_build::ReadBaseWords(stream, kImageBytes);
  auto* gate = XxxNewStruct<CSpellDimensionGate>(0);
  gate->m_Gate = TargetReadKey(stream);
  gate->m_Exit = TargetReadKey(stream);
  return gate;
}

// The row number picks the builder for spells that come from the action table; saved spells come
// back through the class creators at the top instead.
void XxxRegisterTargetedSpellBuilders() {
  SetActionElementCreator(10097, &BuildShield);
  SetActionElementCreator(10103, &BuildAura);
  SetActionElementCreator(12000, &BuildDrain);
  SetActionElementCreator(12002, &BuildGate);
}
