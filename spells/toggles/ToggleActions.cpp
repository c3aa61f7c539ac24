/*
 * Changes an entity's combat, health, movement and sight data when a toggle is switched on and,
 * for the reversible effects, takes the change back when it is switched off. An effect starts as
 * an action element id: the table at the end maps the id to a builder, which reads the parameter
 * list and returns a chain of filled toggles. Many toggles add an amount or a count to a shared
 * record and later subtract the same one, so the two calls must come in pairs with the toggle's
 * fields unchanged between them. Others act once at one end, such as the kill and the heal. For
 * saved games, the SaveFields and LoadFields of a class must handle the same words in the same
 * order.
 */
#include "spells/toggles/ToggleActions.h"

#include <cstring>
#include <vector>

#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionFactory.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/server/GameServer.h"
#include "spells/damage/StandardHpModify.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/Damage.h"
#include "world/attributes/combat/DamageModifiers.h"
#include "world/attributes/combat/OnDamage.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/sight/SightController.h"
#include "world/attributes/sight/SightPart.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityWorldAccess.h"

namespace {

// These objects bind a class name to its Create function while the program's static objects are
// constructed. A new toggle class needs an entry here as well as its Create.
// CToggleSpellAction_Bonus has none, as it only holds the field and stream code that its derived
// toggles share.
const CVirtualClassCreator s_ToggleCreator("CToggleSpellAction", &CToggleSpellAction::Create);
const CVirtualClassCreator s_DamageModifyCreator("CToggleSpellAction_DamageModify",
                                                 &CToggleSpellAction_DamageModify::Create);
const CVirtualClassCreator s_DamageResistanceCreator("CToggleSpellAction_DamageResistance",
                                                     &CToggleSpellAction_DamageResistance::Create);
const CVirtualClassCreator s_HitPointCreator("CToggleSpellAction_HitPoint", &CToggleSpellAction_HitPoint::Create);
const CVirtualClassCreator s_AttackSpeedCreator("CToggleSpellAction_AttackSpeed",
                                                &CToggleSpellAction_AttackSpeed::Create);
const CVirtualClassCreator s_MoveSpeedCreator("CToggleSpellAction_MoveSpeed", &CToggleSpellAction_MoveSpeed::Create);
const CVirtualClassCreator s_SightRangeCreator("CToggleSpellAction_SightRange",
                                               &CToggleSpellAction_SightRange::Create);
const CVirtualClassCreator s_KillCarrierCreator("CToggleSpellAction_KillCarrier",
                                                &CToggleSpellAction_KillCarrier::Create);
const CVirtualClassCreator s_AttackModifierCreator("CToggleSpellAction_AttackModifier",
                                                   &CToggleSpellAction_AttackModifier::Create);
const CVirtualClassCreator s_ShareVisionCreator("CToggleSpellAction_ShareEntityVision",
                                                &CToggleSpellAction_ShareEntityVision::Create);
const CVirtualClassCreator s_InvisibilityCreator("CToggleSpellAction_Invisibility",
                                                 &CToggleSpellAction_Invisibility::Create);
const CVirtualClassCreator s_DetectorCreator("CToggleSpellAction_Detector", &CToggleSpellAction_Detector::Create);
const CVirtualClassCreator s_MoveTerrainCreator("CToggleSpellAction_MoveTerrain",
                                                &CToggleSpellAction_MoveTerrain::Create);
const CVirtualClassCreator s_AddHpCreator("CToggleSpellAction_AddHp", &CToggleSpellAction_AddHp::Create);
const CVirtualClassCreator s_AddManaCreator("CToggleSpellAction_AddMana", &CToggleSpellAction_AddMana::Create);
const CVirtualClassCreator s_HealCreator("CToggleSpellAction_Heal", &CToggleSpellAction_Heal::Create);

// The sight flags of invisibility, added and removed one call each.
constexpr DWORD kInvisibilityFlags[] = {128, 64, 32, 256};
// A mask, not a bit number: ChangeSightFlags turns the 4 into bit 2.
constexpr DWORD kDetectorFlag = 4;
// The game-server message about a carrier that its effect kills.
constexpr BYTE kKillCarrierMessage = 10;
// The OnWorld protection is overridden by this kill flag.
constexpr DWORD kKillCarrierFlags = 16;
// Result flags of a run that ends its trigger and stops its chain.
constexpr DWORD kEndTriggerResult = 0x2000;

// A flag word of the sight part: each of its bits is counted on its own.
void ChangeSightFlags(SEntity* entity, DWORD flags, bool add) {
  // An entity without a sight part is passed over in silence, both when adding and when removing.
  CSightPart* part = CASight::GetSightPart(entity);
  if (part == nullptr) return;
  // The counters are addressed by bit number, so the mask is taken apart: 128 reaches counter 7,
  // and a mask of 6 would reach counters 1 and 2. Because the bits are counted, two toggles that
  // add the same flag need two removals before it is gone.
  for (int bit = 0; bit < 32; ++bit) {
    if ((flags & (1u << bit)) == 0) continue;
    if (add)
      part->m_Flags.Add(bit);
    else
      part->m_Flags.Remove(bit);
  }
}

// The damage record takes its offsets as a vector; x, y and z carry hit percentage, armour and
// impression. Adding and removing both go through here, so the order cannot differ between them.
Vec3 AsVector(const SDamageValues& values) { return {values.fHitPercentage, values.fArmour, values.fImpression}; }

// Three floats, 12 bytes, in the order that LoadValues reads them. Changing one of the two
// functions alone shifts all that follows in the stream.
void SaveValues(CXxxMemStream& stream, const SDamageValues& values) {
  XxxWriteFloat(stream, values.fHitPercentage);
  XxxWriteFloat(stream, values.fArmour);
  XxxWriteFloat(stream, values.fImpression);
}

// Counterpart of SaveValues, used by both toggles that carry a set of damage values.
void LoadValues(CXxxMemStream& stream, SDamageValues& values) {
  values.fHitPercentage = XxxReadFloat(stream);
  values.fArmour = XxxReadFloat(stream);
  values.fImpression = XxxReadFloat(stream);
}

// An 8-bit field in the first byte of its own 4-byte word.
void SaveByteWord(CXxxMemStream& stream, BYTE value) { XxxWriteDword(stream, value); }
// Takes the whole word from the stream, so that the next field starts in the right place, and
// keeps its lowest 8 bits.
BYTE LoadByteWord(CXxxMemStream& stream) { return static_cast<BYTE>(XxxReadDword(stream) & 0xFF); }

// Gate before a damage type is used as an index. A DWORD above 0x7FFFFFFF becomes negative in the
// cast, and IsValidIndex decides on that value.
bool DamageTypeExists(DWORD index) { return AOnDamage::IsValidIndex(static_cast<int>(index)); }

}  // namespace

// Passes on the index and the unique id without checking them; the index is tested later, when the
// toggle is switched on or off.
SDamageTypeRef DamageTypeFromRef(const SActionRef& ref) {
  // The factory reads the reference of no type (9999) as (0, 0).
  return SDamageTypeRef{ref.dwValue, ref.dwUniqueId};
}

// ---- CToggleSpellAction

void CToggleSpellAction::Serialize(CXxxMemStream& stream) {
  // This method writes and nothing else. On a loading stream it returns without touching it, since
  // reading goes through the static Create functions.
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  // Zero words stand between the class id and the toggle's own fields. Their number is part of the
  // saved layout, so a change of kToggleBaseBytes moves the fields that SaveFields writes next.
  for (DWORD i = 0; i < kToggleBaseBytes / 4; ++i) XxxWriteDword(stream, 0);
  SaveFields(stream);
}

// The Create functions of all classes here have this form: they hand the stream to CreateToggle
// with their own type, which keeps the loading steps in one place.
_VirtualStruct* CToggleSpellAction::Create(CXxxMemStream& stream) { return CreateToggle<CToggleSpellAction>(stream); }

// ---- CToggleSpellAction_DamageModify

_VirtualStruct* CToggleSpellAction_DamageModify::Create(CXxxMemStream& stream) {
  return CreateToggle<CToggleSpellAction_DamageModify>(stream);
}

// Adds the values to the carrier's attack part under the damage type, which makes this the
// attacking side; CToggleSpellAction_DamageResistance works on the record of damage received. An
// entity without an attack part, or a type index that is not valid, leaves everything as it was.
void CToggleSpellAction_DamageModify::SwitchOn(SEntity* pEntity) {
  CAttackPart* part = CAAttack::GetAttackPart(pEntity);
  if (part == nullptr || !DamageTypeExists(m_dwDamageType)) return;
  part->m_DamageModify.Add(m_dwDamageType, m_Values.fHitPercentage, m_Values.fArmour, m_Values.fImpression);
}

// Makes the same two tests as SwitchOn, so that a change which was refused for its type is not
// subtracted either. It must find the values that were added, as nothing else records them.
void CToggleSpellAction_DamageModify::SwitchOff(SEntity* pEntity) {
  CAttackPart* part = CAAttack::GetAttackPart(pEntity);
  if (part == nullptr || !DamageTypeExists(m_dwDamageType)) return;
  part->m_DamageModify.Remove(m_dwDamageType, m_Values.fHitPercentage, m_Values.fArmour, m_Values.fImpression);
}

// The target qualifies when one of its weapons deals damage of this toggle's type. The weapons'
// target action chains are searched for that, and the caster plays no part.
bool CToggleSpellAction_DamageModify::CanApply(SEntity*, SEntity* pTarget) {
  const CAttackPart* part = CAAttack::GetAttackPart(pTarget);
  if (part == nullptr) return false;
  for (const CWeapon* weapon : part->m_apWeapons) {
    if (weapon == nullptr || weapon->m_pShell == nullptr) continue;
    _TgActionChain* tree = weapon->m_pShell->Shot.pTgAC_TargetAction.pChain;
    if (tree == nullptr) continue;
    // A fresh buffer for each weapon, with room for 1024 elements. The list borrows this memory
    // and the chain keeps its elements, so nothing has to be deleted here.
    std::vector<_TgActElement*> elements(1024, nullptr);
    SActionElementList list{elements.data(), 0, static_cast<int>(elements.size())};
    tree->AddToList(&list);
    for (int i = 0; i < list.iCount; ++i) {
      _TgActElement* element = elements[static_cast<std::size_t>(i)];
      // The name test is what permits the static_cast below: without it, elements of other classes
      // would be read as if they had a damage type. An element that reports a different name is
      // skipped even if its class were derived from this one.
      if (element == nullptr || std::strcmp(element->GetClassName(), "_TAE_StandardHpModify") != 0) continue;
      if (static_cast<_TAE_StandardHpModify*>(element)->m_dwDamageType == m_dwDamageType) return true;
    }
  }
  return false;
}

void CToggleSpellAction_DamageModify::SaveFields(CXxxMemStream& stream) const {
  XxxWriteDword(stream, m_dwDamageType);
  XxxWriteDword(stream, m_dwDamageTypeUid);
  SaveValues(stream, m_Values);
}

// The index and the unique id are both read back, in the order in which SaveFields wrote them; the
// damage code is addressed by the index.
void CToggleSpellAction_DamageModify::LoadFields(CXxxMemStream& stream) {
  m_dwDamageType = XxxReadDword(stream);
  m_dwDamageTypeUid = XxxReadDword(stream);
  LoadValues(stream, m_Values);
}

// ---- CToggleSpellAction_DamageResistance

_VirtualStruct* CToggleSpellAction_DamageResistance::Create(CXxxMemStream& stream) {
  return CreateToggle<CToggleSpellAction_DamageResistance>(stream);
}

// Adds the values as an offset to the entity's record of damage received. Offsets from several
// toggles can lie on the same type, so SwitchOff removes exactly this one's vector and does not
// reset the record.
void CToggleSpellAction_DamageResistance::SwitchOn(SEntity* pEntity) {
  SOnDamageRecord* record = AOnDamage::GetRecord(pEntity);
  if (record == nullptr || !DamageTypeExists(m_dwDamageType)) return;
  AOnDamage::AddOffset(record, static_cast<int>(m_dwDamageType), AsVector(m_Values));
}

void CToggleSpellAction_DamageResistance::SwitchOff(SEntity* pEntity) {
  SOnDamageRecord* record = AOnDamage::GetRecord(pEntity);
  if (record == nullptr || !DamageTypeExists(m_dwDamageType)) return;
  AOnDamage::RemoveOffset(record, static_cast<int>(m_dwDamageType), AsVector(m_Values));
}

void CToggleSpellAction_DamageResistance::SaveFields(CXxxMemStream& stream) const {
  XxxWriteDword(stream, m_dwDamageType);
  XxxWriteDword(stream, m_dwDamageTypeUid);
  SaveValues(stream, m_Values);
}

void CToggleSpellAction_DamageResistance::LoadFields(CXxxMemStream& stream) {
  m_dwDamageType = XxxReadDword(stream);
  m_dwDamageTypeUid = XxxReadDword(stream);
  LoadValues(stream, m_Values);
}

// ---- CToggleSpellAction_HitPoint

_VirtualStruct* CToggleSpellAction_HitPoint::Create(CXxxMemStream& stream) {
  return CreateToggle<CToggleSpellAction_HitPoint>(stream);
}

// Raises the maximum and lifts the hit points by the same share they had of the old maximum. With
// a type maximum of 200, an entity at 100 of 200, a fraction of 0.25 and an absolute part of 10,
// the gain is 60 and the entity stands at 130 of 260.
void CToggleSpellAction_HitPoint::SwitchOn(SEntity* pEntity) {
  if (pEntity == nullptr) return;
  const float hp = pEntity->fHp;
  float max = pEntity->fMaxHp;
  // A maximum of zero would divide by zero; such an entity counts as full and receives the whole
  // gain.
  const float ratio = max == 0.0f ? 1.0f : hp / max;
  // The fraction refers to the maximum of the entity type and not to the entity's current one, so
  // a second toggle of this kind does not build on the gain of the first. Without a type, the
  // absolute part is the whole gain.
  const float typeMax = pEntity->pType != nullptr ? pEntity->pType->fP.MaxHp : 0.0f;
  const float gain = typeMax * m_fFraction + m_fAbsolute;
  // Kept for SwitchOff, which subtracts this figure and does not work it out again.
  m_fMaxHpAdded = gain;
  max += gain;
  // The new maximum is stored before SetHp is called, so that the call finds it in place.
  pEntity->fMaxHp = max;
  float base = hp;
  if (max < base) base = max;
  float value = ratio * gain + base;
  if (value < 1.0f) value = 1.0f;
  // Records what was really added, after the lower bound of 1 has been applied. In the example
  // above this is 130 - 100 = 30.
  m_fHpAdded = value - base;
  pEntity->SetHp(value);
}

// Takes back the two recorded gains. The entity from the example returns from 130 of 260 to 100 of
// 200; had it fallen to 20 meanwhile, 20 - 30 is raised to 1, so the loss of the bonus does not
// bring the value to zero.
void CToggleSpellAction_HitPoint::SwitchOff(SEntity* pEntity) {
  if (pEntity == nullptr) return;
  const float h = pEntity->fHp;
  const float max = pEntity->fMaxHp - m_fMaxHpAdded;
  pEntity->fMaxHp = max;
  // The field is cut to the reduced maximum, but h keeps the value from before the cut. An entity
  // at 260 of 260 with gains of 60 and 60 thus ends at 260 - 60 = 200; subtracting from the cut
  // value would take the gain off twice and give 140.
  if (h > max) pEntity->fHp = max;
  float value = h - m_fHpAdded;
  if (value < 1.0f) value = 1.0f;
  pEntity->SetHp(value);
}

// The two recorded gains are saved along with the two settings, because SwitchOff works from them.
void CToggleSpellAction_HitPoint::SaveFields(CXxxMemStream& stream) const {
  XxxWriteFloat(stream, m_fAbsolute);
  XxxWriteFloat(stream, m_fFraction);
  XxxWriteFloat(stream, m_fHpAdded);
  XxxWriteFloat(stream, m_fMaxHpAdded);
}

void CToggleSpellAction_HitPoint::LoadFields(CXxxMemStream& stream) {
  m_fAbsolute = XxxReadFloat(stream);
  m_fFraction = XxxReadFloat(stream);
  m_fHpAdded = XxxReadFloat(stream);
  m_fMaxHpAdded = XxxReadFloat(stream);
}

// ---- The bonus toggles

void CToggleSpellAction_Bonus::SaveFields(CXxxMemStream& stream) const { XxxWriteFloat(stream, m_fBonus); }
// Serves the attack speed, move speed and sight range toggles, whose one saved field is the bonus.
void CToggleSpellAction_Bonus::LoadFields(CXxxMemStream& stream) { m_fBonus = XxxReadFloat(stream); }

_VirtualStruct* CToggleSpellAction_AttackSpeed::Create(CXxxMemStream& stream) {
  return CreateToggle<CToggleSpellAction_AttackSpeed>(stream);
}

// The bonus is added and not multiplied, so toggles can overlap and end in any order. A negative
// bonus slows the attack.
void CToggleSpellAction_AttackSpeed::SwitchOn(SEntity* pEntity) {
  if (CAttackPart* part = CAAttack::GetAttackPart(pEntity)) part->m_fAttackSpeed += m_fBonus;
}

void CToggleSpellAction_AttackSpeed::SwitchOff(SEntity* pEntity) {
  if (CAttackPart* part = CAAttack::GetAttackPart(pEntity)) part->m_fAttackSpeed -= m_fBonus;
}

bool CToggleSpellAction_AttackSpeed::CanApply(SEntity*, SEntity* pTarget) {
  return CAAttack::GetAttackPart(pTarget) != nullptr;
}

_VirtualStruct* CToggleSpellAction_MoveSpeed::Create(CXxxMemStream& stream) {
  return CreateToggle<CToggleSpellAction_MoveSpeed>(stream);
}

void CToggleSpellAction_MoveSpeed::SwitchOn(SEntity* pEntity) {
  // A loaded game attaches its triggers again, and the move record it
  // loaded keeps the speed with this bonus in it.
  if (g_bLoadingGameState) return;
  // AddSpeed changes the move record, which is why the call has to be left out when that record
  // has just been loaded with the bonus inside.
  if (g_pCAMove != nullptr && pEntity != nullptr) g_pCAMove->AddSpeed(pEntity, m_fBonus);
}

// There is no test for loading here: a bonus that came back with the loaded record has to be taken
// off like one that was added in play.
void CToggleSpellAction_MoveSpeed::SwitchOff(SEntity* pEntity) {
  if (g_pCAMove != nullptr && pEntity != nullptr) g_pCAMove->SubSpeed(pEntity, m_fBonus);
}

_VirtualStruct* CToggleSpellAction_SightRange::Create(CXxxMemStream& stream) {
  return CreateToggle<CToggleSpellAction_SightRange>(stream);
}

// The bonus has to be in the sight part before UpdateSight runs, otherwise the update would still
// work with the old range. SwitchOff keeps the same order.
void CToggleSpellAction_SightRange::SwitchOn(SEntity* pEntity) {
  CSightPart* part = CASight::GetSightPart(pEntity);
  if (part == nullptr) return;
  part->m_fRangeBonus += m_fBonus;
  if (g_pCASight != nullptr) g_pCASight->UpdateSight(pEntity);
}

void CToggleSpellAction_SightRange::SwitchOff(SEntity* pEntity) {
  CSightPart* part = CASight::GetSightPart(pEntity);
  if (part == nullptr) return;
  part->m_fRangeBonus -= m_fBonus;
  if (g_pCASight != nullptr) g_pCASight->UpdateSight(pEntity);
}

// ---- CToggleSpellAction_KillCarrier

_VirtualStruct* CToggleSpellAction_KillCarrier::Create(CXxxMemStream& stream) {
  return CreateToggle<CToggleSpellAction_KillCarrier>(stream);
}

// The carrier dies at the moment the toggle ends. The message goes out first, while the entity and
// the Id it points to are still untouched by the kill; a missing game server leaves out the
// message but not the kill.
void CToggleSpellAction_KillCarrier::SwitchOff(SEntity* pEntity) {
  if (pEntity == nullptr) return;
  if (g_pGameServer != nullptr)
    g_pGameServer->PostMessage(kKillCarrierMessage, &pEntity->Id, nullptr, 0, 0, nullptr);
  if (g_pCADie != nullptr) g_pCADie->Kill(pEntity, 0, kKillCarrierFlags, nullptr, kDieNoPlayer);
}

// ---- CToggleSpellAction_AttackModifier

_VirtualStruct* CToggleSpellAction_AttackModifier::Create(CXxxMemStream& stream) {
  return CreateToggle<CToggleSpellAction_AttackModifier>(stream);
}

// A counter and not a switch: with two such toggles on one carrier, the end of the first lowers it
// from 2 to 1 and the block stays.
void CToggleSpellAction_AttackModifier::SwitchOn(SEntity* pEntity) {
  if (CAttackPart* part = CAAttack::GetAttackPart(pEntity)) ++part->m_iRangedFireBlock;
}

void CToggleSpellAction_AttackModifier::SwitchOff(SEntity* pEntity) {
  if (CAttackPart* part = CAAttack::GetAttackPart(pEntity)) --part->m_iRangedFireBlock;
}

// The toggle makes sense for a target with at least one weapon that is not a moving melee weapon.
// Empty weapon slots are skipped, and a target with no attack part is refused.
bool CToggleSpellAction_AttackModifier::CanApply(SEntity*, SEntity* pTarget) {
  const CAttackPart* part = CAAttack::GetAttackPart(pTarget);
  if (part == nullptr) return false;
  for (const CWeapon* weapon : part->m_apWeapons)
    if (weapon != nullptr && !weapon->IsMovingMelee()) return true;
  return false;
}

void CToggleSpellAction_AttackModifier::SaveFields(CXxxMemStream& stream) const { XxxWriteDword(stream, m_dwValue); }
void CToggleSpellAction_AttackModifier::LoadFields(CXxxMemStream& stream) { m_dwValue = XxxReadDword(stream); }

// ---- CToggleSpellAction_ShareEntityVision

_VirtualStruct* CToggleSpellAction_ShareEntityVision::Create(CXxxMemStream& stream) {
  return CreateToggle<CToggleSpellAction_ShareEntityVision>(stream);
}

// The player who gains the sight is the owner of the creator of the trigger now running. When no
// trigger is running or its creator does not resolve, the entity's own owner takes that place.
void CToggleSpellAction_ShareEntityVision::SwitchOn(SEntity* pEntity) {
  if (pEntity == nullptr) return;
  const SEntity* source = nullptr;
  if (g_pCAOnTrigger != nullptr && g_pCAOnTrigger->m_pCurrentTrigger != nullptr)
    source = g_pCAOnTrigger->m_pCurrentTrigger->m_Creator.Resolve();
  if (source == nullptr) source = pEntity;
  // Held in the toggle because the running trigger, and the owners, may be different ones by the
  // time of SwitchOff; UnshareWith must name the player that ShareWith was given.
  m_bPlayer = source->Owner;
  if (g_pCASight != nullptr) g_pCASight->ShareWith(pEntity, m_bPlayer);
}

void CToggleSpellAction_ShareEntityVision::SwitchOff(SEntity* pEntity) {
  if (pEntity != nullptr && g_pCASight != nullptr) g_pCASight->UnshareWith(pEntity, m_bPlayer);
}

void CToggleSpellAction_ShareEntityVision::SaveFields(CXxxMemStream& stream) const { SaveByteWord(stream, m_bPlayer); }
void CToggleSpellAction_ShareEntityVision::LoadFields(CXxxMemStream& stream) { m_bPlayer = LoadByteWord(stream); }

// ---- CToggleSpellAction_Invisibility

_VirtualStruct* CToggleSpellAction_Invisibility::Create(CXxxMemStream& stream) {
  return CreateToggle<CToggleSpellAction_Invisibility>(stream);
}

// Remembers whom the carrier is attacking at this moment, with 0 for nobody, and then adds the
// sight flags. Apply compares later targets with this id.
void CToggleSpellAction_Invisibility::SwitchOn(SEntity* pEntity) {
  if (pEntity == nullptr) return;
  const SEntity* target = CAAttack::GetTargetEntity(pEntity);
  m_dwTargetUid = target != nullptr ? target->Id.uqId : 0;
  for (DWORD flag : kInvisibilityFlags) ChangeSightFlags(pEntity, flag, true);
}

void CToggleSpellAction_Invisibility::SwitchOff(SEntity* pEntity) {
  if (pEntity == nullptr) return;
  for (DWORD flag : kInvisibilityFlags) ChangeSightFlags(pEntity, flag, false);
}

// Ends the invisibility once the carrier attacks, if the toggle was built to do so. It relies on
// being run from a trigger, as the carrier is taken from the trigger's owner; outside of one it
// does nothing.
void CToggleSpellAction_Invisibility::Apply(SActionContext* pContext) {
  if (m_bBreakOnAttack == 0 || pContext == nullptr || g_pCAOnTrigger == nullptr) return;
  const _EntityTriggerElement* running = g_pCAOnTrigger->m_pCurrentTrigger;
  SEntity* carrier = running != nullptr ? running->m_pOwner : nullptr;
  if (carrier == nullptr) return;
  // Attacking: the carrier has an attack target.
  const SEntity* target = CAAttack::GetTargetEntity(carrier);
  if (target == nullptr) return;
  // A caster who made itself invisible during a fight may go on with that fight. If the target at
  // switch-on had the id 57, target 57 is let through and target 58 ends the trigger. For a
  // carrier other than the caster, having a target is enough to end it.
  if (carrier == GetContextCaster(pContext) && target->Id.uqId == m_dwTargetUid) return;
  // The controller removes the trigger once the run is over; nothing after
  // this element runs.
  pContext->dwResultFlags |= kEndTriggerResult | kActionResultStop;
}

void CToggleSpellAction_Invisibility::SaveFields(CXxxMemStream& stream) const {
  SaveByteWord(stream, m_bBreakOnAttack);
  XxxWriteDword(stream, m_dwTargetUid);
}

void CToggleSpellAction_Invisibility::LoadFields(CXxxMemStream& stream) {
  m_bBreakOnAttack = LoadByteWord(stream);
  m_dwTargetUid = XxxReadDword(stream);
}

// ---- CToggleSpellAction_Detector

_VirtualStruct* CToggleSpellAction_Detector::Create(CXxxMemStream& stream) {
  return CreateToggle<CToggleSpellAction_Detector>(stream);
}

// Uses the counted sight flags as well, so several detector toggles on one entity do not switch
// each other off.
void CToggleSpellAction_Detector::SwitchOn(SEntity* pEntity) { ChangeSightFlags(pEntity, kDetectorFlag, true); }
void CToggleSpellAction_Detector::SwitchOff(SEntity* pEntity) { ChangeSightFlags(pEntity, kDetectorFlag, false); }

// ---- CToggleSpellAction_MoveTerrain

_VirtualStruct* CToggleSpellAction_MoveTerrain::Create(CXxxMemStream& stream) {
  return CreateToggle<CToggleSpellAction_MoveTerrain>(stream);
}

// Nothing is done when the entity is on the wanted layer already. The former layer is not stored
// here; SwitchOff leaves the way back to ResetLayer.
void CToggleSpellAction_MoveTerrain::SwitchOn(SEntity* pEntity) {
  if (pEntity == nullptr || g_pCAMove == nullptr || pEntity->ucLayer == m_bLayer) return;
  g_pCAMove->ChangeLayer(pEntity, m_bLayer);
}

void CToggleSpellAction_MoveTerrain::SwitchOff(SEntity* pEntity) {
  if (pEntity != nullptr && g_pCAMove != nullptr) g_pCAMove->ResetLayer(pEntity);
}

void CToggleSpellAction_MoveTerrain::SaveFields(CXxxMemStream& stream) const { SaveByteWord(stream, m_bLayer); }
void CToggleSpellAction_MoveTerrain::LoadFields(CXxxMemStream& stream) { m_bLayer = LoadByteWord(stream); }

// ---- CToggleSpellAction_AddHp and _AddMana

_VirtualStruct* CToggleSpellAction_AddHp::Create(CXxxMemStream& stream) {
  return CreateToggle<CToggleSpellAction_AddHp>(stream);
}

namespace {

// A loaded game attaches its triggers again: the entity's values came back
// as their shares of its type's maxima, and the saved values held this
// gain already. The maximum takes the gain again and the value keeps its
// share, which gives the value the entity was saved with.
void RaiseLoadedMaximum(float& value, float& max, float amount) {
  // Example: an entity saved at 120 of 150 with a gain of 50 comes back as 80 of 100. The maximum
  // becomes 150 and the value 80 * 150 / 100 = 120. The old maximum has to be kept for this, as
  // max is overwritten before the division.
  const float old = max;
  max += amount;
  // With an old maximum of zero there is no share to keep, so the value stays as it is and is
  // merely held to the new maximum.
  if (old != 0.0f) value = value * max / old;
  if (value > max) value = max;
}

}  // namespace

// In play the amount is added to both the value and the maximum; while a saved game loads, the
// value is scaled instead, since adding the amount again would count it twice.
void CToggleSpellAction_AddHp::SwitchOn(SEntity* pEntity) {
  if (pEntity == nullptr) return;
  if (g_bLoadingGameState) {
    RaiseLoadedMaximum(pEntity->fHp, pEntity->fMaxHp, m_fAmount);
    return;
  }
  // The hit points rise within the old maximum first.
  pEntity->SetHp(pEntity->fHp + m_fAmount);
  // Comes after SetHp on purpose: raised earlier, the new maximum would already apply to that
  // call.
  pEntity->fMaxHp += m_fAmount;
  if (pEntity->fMaxHp < pEntity->fHp) pEntity->fHp = pEntity->fMaxHp;
}

void CToggleSpellAction_AddHp::SaveFields(CXxxMemStream& stream) const { XxxWriteFloat(stream, m_fAmount); }
void CToggleSpellAction_AddHp::LoadFields(CXxxMemStream& stream) { m_fAmount = XxxReadFloat(stream); }

_VirtualStruct* CToggleSpellAction_AddMana::Create(CXxxMemStream& stream) {
  return CreateToggle<CToggleSpellAction_AddMana>(stream);
}

void CToggleSpellAction_AddMana::SwitchOn(SEntity* pEntity) {
  // An entity with a maximum of zero has no mana, and the toggle must not give it any. The other
  // steps are those of the hit point version.
  if (pEntity == nullptr || pEntity->fMaxMana == 0.0f) return;
  if (g_bLoadingGameState) {
    RaiseLoadedMaximum(pEntity->fMana, pEntity->fMaxMana, m_fAmount);
    return;
  }
  pEntity->SetMana(pEntity->fMana + m_fAmount);
  pEntity->fMaxMana += m_fAmount;
  if (pEntity->fMaxMana < pEntity->fMana) pEntity->fMana = pEntity->fMaxMana;
}

void CToggleSpellAction_AddMana::SaveFields(CXxxMemStream& stream) const { XxxWriteFloat(stream, m_fAmount); }
void CToggleSpellAction_AddMana::LoadFields(CXxxMemStream& stream) { m_fAmount = XxxReadFloat(stream); }

// ---- CToggleSpellAction_Heal

_VirtualStruct* CToggleSpellAction_Heal::Create(CXxxMemStream& stream) {
  return CreateToggle<CToggleSpellAction_Heal>(stream);
}

namespace {

// The entity stands as both source and victim of the damage call. m_bHeal selects whether the
// amount heals or hurts, and an invalid damage type ends the call before anything is dealt.
void HealOnce(const CToggleSpellAction_Heal& heal, SEntity* entity) {
  if (entity == nullptr || !DamageTypeExists(heal.m_dwDamageType)) return;
  DealDamage(entity, entity, heal.m_dwDamageType, heal.m_fAmount, heal.m_bHeal != 0 ? kDamageHeal : kDamageHurt,
             nullptr, 0, 0, 1);
}

}  // namespace

// The amount is dealt once per toggle, at one of its two ends: here when m_bOnSwitchOn is set, in
// SwitchOff when it is zero. The two conditions exclude each other.
void CToggleSpellAction_Heal::SwitchOn(SEntity* pEntity) {
  if (m_bOnSwitchOn != 0) HealOnce(*this, pEntity);
}

void CToggleSpellAction_Heal::SwitchOff(SEntity* pEntity) {
  if (m_bOnSwitchOn == 0) HealOnce(*this, pEntity);
}

bool CToggleSpellAction_Heal::CanApply(SEntity*, SEntity* pTarget) {
  return AOnDamage::IsPointRaised(pTarget, static_cast<int>(m_dwDamageType));
}

void CToggleSpellAction_Heal::SaveFields(CXxxMemStream& stream) const {
  XxxWriteDword(stream, m_dwDamageType);
  XxxWriteDword(stream, m_dwDamageTypeUid);
  XxxWriteFloat(stream, m_fAmount);
  // Two flags share one word, with m_bOnSwitchOn in the first byte. On a little-endian machine, on
  // = 1 and heal = 0 gives the value 1, while on = 0 and heal = 1 gives 256.
  const BYTE word[4] = {m_bOnSwitchOn, m_bHeal, 0, 0};
  DWORD value = 0;
  std::memcpy(&value, word, sizeof value);
  XxxWriteDword(stream, value);
}

void CToggleSpellAction_Heal::LoadFields(CXxxMemStream& stream) {
  m_dwDamageType = XxxReadDword(stream);
  m_dwDamageTypeUid = XxxReadDword(stream);
  m_fAmount = XxxReadFloat(stream);
  const DWORD value = XxxReadDword(stream);
  // Unpacks the bytes by shifting, which agrees with the memcpy in SaveFields on little-endian
  // machines: 257 sets both flags.
  m_bOnSwitchOn = static_cast<BYTE>(value & 0xFF);
  m_bHeal = static_cast<BYTE>((value >> 8) & 0xFF);
}

// ---- The builders of the element ids

namespace {

// Returns null both for a parameter that is not there and for one of another kind. The readers
// below turn that into a default, so a short or mistyped list still builds an element, with zeros
// in it. The index must not be negative.
const SActionParam* Param(CActionParamList& params, int i, char kind) {
  return i < params.GetCount() && params[i].cKind == kind ? &params[i] : nullptr;
}
float FloatAt(CActionParamList& params, int i) {
  const SActionParam* p = Param(params, i, kActionParamFloat);
  return p != nullptr ? p->fValue : 0.0f;
}
int IntAt(CActionParamList& params, int i) {
  const SActionParam* p = Param(params, i, kActionParamInteger);
  return p != nullptr ? p->iValue : 0;
}
// A missing reference gives a default SDamageTypeRef, so callers need no test of their own.
SDamageTypeRef TypeAt(CActionParamList& params, int i) {
  const SActionParam* p = Param(params, i, kActionParamReference);
  return p != nullptr ? DamageTypeFromRef(p->ref) : SDamageTypeRef();
}

// A new chain that takes over the elements (all deleted when one fails).
_TgActionChain* NewChain() { return XxxNewStruct<_TgActionChain>(0); }

// The element joins the chain before the caller fills its fields. From then on the chain owns it,
// and the returned pointer is for filling in and not for deleting.
template <typename T>
T* AddNew(_TgActionChain* chain) {
  T* element = XxxNewStruct<T>(0);
  chain->AddElement(element);
  return element;
}

// Runs the fill function on a new chain and gives the chain to the caller, who owns it from then
// on.
template <typename F>
_TgActionChain* BuildChain(F fill) {
  _TgActionChain* chain = NewChain();
  // If fill throws halfway, the chain is deleted with the elements added so far, and the exception
  // goes on to the caller. Without this, a failure at the third of four elements would leak the
  // first two and the chain.
  try {
    fill(chain);
  } catch (...) {
    chain->Delete();
    throw;
  }
  return chain;
}

// For the two classes that have a damage type and a value set; T must provide all three fields.
template <typename T>
void AddTyped(_TgActionChain* chain, DWORD index, DWORD uid, const SDamageValues& values) {
  T* element = AddNew<T>(chain);
  element->m_dwDamageType = index;
  element->m_dwDamageTypeUid = uid;
  element->m_Values = values;
}

// Parameter 0 is the damage type, so the values start at 1. The hit percentage is not a parameter:
// modifiers get 0 here and resistances 100.
_TgActionChain* BuildDamageModify(const SActionElementInfo&, CActionParamList& params) {
  const SDamageTypeRef type = TypeAt(params, 0);
  const SDamageValues values{0.0f, FloatAt(params, 1), FloatAt(params, 2)};
  return BuildChain([&](_TgActionChain* c) {
    AddTyped<CToggleSpellAction_DamageModify>(c, type.dwIndex, type.dwUniqueId, values);
  });
}

_TgActionChain* BuildDamageResistance(const SActionElementInfo&, CActionParamList& params) {
  const SDamageTypeRef type = TypeAt(params, 0);
  const SDamageValues values{100.0f, FloatAt(params, 1), FloatAt(params, 2)};
  return BuildChain([&](_TgActionChain* c) {
    AddTyped<CToggleSpellAction_DamageResistance>(c, type.dwIndex, type.dwUniqueId, values);
  });
}

// 10300: modifiers of types 0 to 3 with the same values.
_TgActionChain* BuildDamageModifyFour(const SActionElementInfo&, CActionParamList& params) {
  // No type is passed for this id, so the values start at parameter 0, unlike in
  // BuildDamageModify.
  const SDamageValues values{0.0f, FloatAt(params, 0), FloatAt(params, 1)};
  return BuildChain([&](_TgActionChain* c) {
    for (DWORD k = 0; k < 4; ++k) AddTyped<CToggleSpellAction_DamageModify>(c, k, 0, values);
  });
}

// 10301 and 10326: resistances of four fixed types.
_TgActionChain* BuildResistanceFour(const SActionElementInfo& info, CActionParamList& params) {
  static constexpr DWORD kFirstFour[] = {0, 1, 2, 3};
  static constexpr DWORD kOtherFour[] = {4, 5, 6, 11};
  // One builder serves both ids and tells them apart here. An id other than 10326 gets the types 0
  // to 3, which matters if the builder is registered for a further id.
  const DWORD* types = info.iId == 10326 ? kOtherFour : kFirstFour;
  const SDamageValues values{100.0f, FloatAt(params, 0), FloatAt(params, 1)};
  return BuildChain([&](_TgActionChain* c) {
    for (int i = 0; i < 4; ++i) AddTyped<CToggleSpellAction_DamageResistance>(c, types[i], 0, values);
  });
}

// 10324: one resistance for every damage type of the game data.
_TgActionChain* BuildResistanceEvery(const SActionElementInfo&, CActionParamList& params) {
  const SDamageValues values{100.0f, FloatAt(params, 0), FloatAt(params, 1)};
  return BuildChain([&](_TgActionChain* c) {
    // The count is taken when the chain is built, so the damage types have to be loaded by then. A
    // count of zero gives an empty chain.
    const int count = GetDamagePointCount();
    for (int k = 0; k < count; ++k)
      AddTyped<CToggleSpellAction_DamageResistance>(c, static_cast<DWORD>(k), 0, values);
  });
}

// The values of an immunity: A = 0, B = -100.
constexpr SDamageValues kImmunity{100.0f, 0.0f, -100.0f};

// 10319: immunity to every damage type.
_TgActionChain* BuildImmunityEvery(const SActionElementInfo&, CActionParamList&) {
  const SDamageValues values = kImmunity;
  return BuildChain([&](_TgActionChain* c) {
    const int count = GetDamagePointCount();
    for (int k = 0; k < count; ++k)
      AddTyped<CToggleSpellAction_DamageResistance>(c, static_cast<DWORD>(k), 0, values);
  });
}

// 10318: immunity to the referenced type.
_TgActionChain* BuildImmunityOne(const SActionElementInfo&, CActionParamList& params) {
  const SDamageTypeRef type = TypeAt(params, 0);
  const SDamageValues values = kImmunity;
  return BuildChain([&](_TgActionChain* c) {
    AddTyped<CToggleSpellAction_DamageResistance>(c, type.dwIndex, type.dwUniqueId, values);
  });
}

// Fills in the two settings alone; the two recorded gains are worked out by SwitchOn.
_TgActionChain* BuildHitPoint(const SActionElementInfo&, CActionParamList& params) {
  return BuildChain([&](_TgActionChain* c) {
    auto* t = AddNew<CToggleSpellAction_HitPoint>(c);
    t->m_fAbsolute = FloatAt(params, 0);
    t->m_fFraction = FloatAt(params, 1);
  });
}

// For toggles with an m_fBonus field. A missing parameter gives a bonus of 0, which builds a
// toggle without effect.
template <typename T>
_TgActionChain* BuildBonus(const SActionElementInfo&, CActionParamList& params) {
  return BuildChain([&](_TgActionChain* c) { AddNew<T>(c)->m_fBonus = FloatAt(params, 0); });
}

// For toggles that take no parameters: the fields keep the defaults of their class.
template <typename T>
_TgActionChain* BuildPlain(const SActionElementInfo&, CActionParamList&) {
  return BuildChain([&](_TgActionChain* c) { AddNew<T>(c); });
}

_TgActionChain* BuildMoveTerrain(const SActionElementInfo&, CActionParamList& params) {
  return BuildChain([&](_TgActionChain* c) {
    // Cuts the number to its low byte, so 257 would select layer 1.
    AddNew<CToggleSpellAction_MoveTerrain>(c)->m_bLayer = static_cast<BYTE>(IntAt(params, 0) & 0xFF);
  });
}

_TgActionChain* BuildInvisibility(const SActionElementInfo&, CActionParamList& params) {
  return BuildChain([&](_TgActionChain* c) {
    // Any number other than zero becomes 1. A missing parameter gives 0, and then attacking does
    // not end the invisibility.
    AddNew<CToggleSpellAction_Invisibility>(c)->m_bBreakOnAttack = IntAt(params, 0) != 0 ? 1 : 0;
  });
}

template <typename T>
_TgActionChain* BuildAmount(const SActionElementInfo&, CActionParamList& params) {
  return BuildChain([&](_TgActionChain* c) { AddNew<T>(c)->m_fAmount = FloatAt(params, 0); });
}

// 10320: type, heal, amount, on-switch-on.
_TgActionChain* BuildHeal(const SActionElementInfo&, CActionParamList& params) {
  const SDamageTypeRef type = TypeAt(params, 0);
  return BuildChain([&](_TgActionChain* c) {
    auto* t = AddNew<CToggleSpellAction_Heal>(c);
    t->m_dwDamageType = type.dwIndex;
    t->m_dwDamageTypeUid = type.dwUniqueId;
    // The parameter order differs from the saved order: heal is parameter 1, before the amount,
    // and on-switch-on is parameter 3.
    t->m_bHeal = IntAt(params, 1) != 0 ? 1 : 0;
    t->m_fAmount = FloatAt(params, 2);
    t->m_bOnSwitchOn = IntAt(params, 3) != 0 ? 1 : 0;
  });
}

// Its one object registers the builders during static initialisation, so SetActionElementCreator
// has to be usable at that time, before main starts.
struct SToggleBuilders {
  SToggleBuilders() { XxxRegisterToggleBuilders(); }
};
const SToggleBuilders s_ToggleBuilders;

}  // namespace

// Connects the element ids with their builders; an effect cannot be built from its id through this
// table until it has a line here. Running the function again sets the same pairs. The ids appear
// in game data as numbers, so an entry must keep the parameter order that its builder reads.
void XxxRegisterToggleBuilders() {
  SetActionElementCreator(10300, &BuildDamageModifyFour);
  SetActionElementCreator(10301, &BuildResistanceFour);
  SetActionElementCreator(10302, &BuildDamageModify);
  SetActionElementCreator(10303, &BuildDamageResistance);
  SetActionElementCreator(10304, &BuildHitPoint);
  SetActionElementCreator(10305, &BuildBonus<CToggleSpellAction_AttackSpeed>);
  SetActionElementCreator(10306, &BuildBonus<CToggleSpellAction_MoveSpeed>);
  SetActionElementCreator(10307, &BuildBonus<CToggleSpellAction_SightRange>);
  SetActionElementCreator(10308, &BuildPlain<CToggleSpellAction_KillCarrier>);
  SetActionElementCreator(10309, &BuildMoveTerrain);
  SetActionElementCreator(10313, &BuildPlain<CToggleSpellAction_AttackModifier>);
  SetActionElementCreator(10316, &BuildPlain<CToggleSpellAction_ShareEntityVision>);
  SetActionElementCreator(10318, &BuildImmunityOne);
  SetActionElementCreator(10319, &BuildImmunityEvery);
  SetActionElementCreator(10320, &BuildHeal);
  SetActionElementCreator(10322, &BuildInvisibility);
  SetActionElementCreator(10323, &BuildPlain<CToggleSpellAction_Detector>);
  SetActionElementCreator(10324, &BuildResistanceEvery);
  SetActionElementCreator(10326, &BuildResistanceFour);
  SetActionElementCreator(10335, &BuildAmount<CToggleSpellAction_AddHp>);
  SetActionElementCreator(10336, &BuildAmount<CToggleSpellAction_AddMana>);
}
