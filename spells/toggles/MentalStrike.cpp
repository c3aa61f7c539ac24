/*
 * Strikes back when the carrier of the toggle is hurt, either at the attacker or at the enemies
 * around the carrier. SwitchOn stores a pointer to the toggle in the carrier's world attribute,
 * GetMentalStrike finds it there, and Strike deals the damage. That raw pointer is shared state:
 * SwitchOff and the destructor clear it, so it does not outlive the toggle. Strike uses the amount
 * it is given and does not read m_fValue.
 */
#include "spells/toggles/MentalStrike.h"

#include <vector>

#include "core/objects/VirtualClassType.h"
#include "gamedata/actions/ActionFactory.h"
#include "spells/context/SpellBuildHelpers.h"
#include "spells/damage/VisualEffects.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/Damage.h"
#include "world/attributes/combat/SpellTargetSearch.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/death/DieController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityQuery.h"
#include "world/worldgrid/OnWorld.h"

namespace {

const CVirtualClassCreator s_MentalStrikeCreator("CToggleSpellAction_MentalStrike",
                                                 &CToggleSpellAction_MentalStrike::Create);

// Four fields of 4 bytes: mode, value, damage type and its unique id. The visual sets that follow
// are not covered by this size.
constexpr DWORD kStrikeFieldBytes = 16;
constexpr LONG kStrikeEnemy = 2;
constexpr DWORD kStrikeVisualLength = static_cast<DWORD>(-1);

// Without a death controller any entity that is not null counts as alive.
bool StrikeIsAlive(const SEntity* entity) {
  return entity != nullptr && (g_pCADie == nullptr || !g_pCADie->IsDead(entity));
}

void StrikeShow(SEntity* entity, const SVisualSet& attached, const SVisualSet& placed) {
  AttachVisualEffect(entity, &attached, static_cast<LONG>(kStrikeVisualLength));
  CreateVisualEffectAt(entity, &placed, static_cast<LONG>(kStrikeVisualLength));
}

// Leaves the set unchanged when the parameter is no text, the tables are absent or the text is
// empty.
void StrikeSetText(SVisualSet& set, const SActionParam& param) {
  IShellTables* tables = GetVisualSetTables();
  if (param.cKind != kActionParamText || tables == nullptr) return;
  const char* text = param.text.strFirst.GetText();
  if (text == nullptr || text[0] == 0) return;
  set.SetSingle(*tables, text, param.text.iNumber, param.text.strSecond.GetText());
}

// 10332: mode, value, damage type, then the four visual texts in field
// order.
_TgActionChain* BuildMentalStrike(const SActionElementInfo&, CActionParamList& params) {
  auto* strike = XxxNewStruct<CToggleSpellAction_MentalStrike>(0, static_cast<DWORD>(spell_build::IntParam(params, 0)),
                                                               spell_build::FloatParam(params, 1),
                                                               spell_build::RefParam(params, 2));
  try {
    SVisualSet* sets[] = {&strike->m_vsCarrierPlaced, &strike->m_vsCarrierAttached, &strike->m_vsStruckPlaced,
                          &strike->m_vsStruckAttached};
    // The texts start at parameter 3, so parameter 5 fills m_vsStruckPlaced. A shorter list leaves
    // the remaining sets as constructed.
    for (int i = 0; i < 4; ++i)
      if (params.GetCount() > 3 + i) StrikeSetText(*sets[i], params[3 + i]);
  } catch (...) {
    strike->Delete();
    throw;
  }
  return spell_build::Wrap(strike);
}

}  // namespace

CToggleSpellAction_MentalStrike::CToggleSpellAction_MentalStrike(DWORD mode, float value, const SActionRef& damage)
    : m_dwMode(mode), m_fValue(value) {
  const SDamageTypeRef type = DamageTypeFromRef(damage);
  m_dwDamageType = type.dwIndex;
  m_dwDamageTypeUid = type.dwUniqueId;
}

// m_Carrier is left out on purpose: the carrier's world attribute points to the original, and a
// copy has no carrier until it is switched on itself.
CToggleSpellAction_MentalStrike::CToggleSpellAction_MentalStrike(const CToggleSpellAction_MentalStrike& other)
    : CToggleSpellAction(other),
      CDamageReactionAction(other),
      m_vsCarrierPlaced(other.m_vsCarrierPlaced),
      m_vsCarrierAttached(other.m_vsCarrierAttached),
      m_vsStruckPlaced(other.m_vsStruckPlaced),
      m_vsStruckAttached(other.m_vsStruckAttached),
      m_dwDamageType(other.m_dwDamageType),
      m_dwDamageTypeUid(other.m_dwDamageTypeUid),
      m_dwMode(other.m_dwMode),
      m_fValue(other.m_fValue) {}

CToggleSpellAction_MentalStrike::~CToggleSpellAction_MentalStrike() { ReleasePointer(m_Carrier.Resolve()); }

void CToggleSpellAction_MentalStrike::ReleasePointer(const SEntity* entity) {
  COnWorldAttribute* onWorld = GetOnWorld(entity);
  // Compared first because another toggle may have taken the place since; its pointer must stay.
  // The cast gives the address of the base part, the same one SwitchOn stores.
  if (onWorld != nullptr && onWorld->m_pDamageReaction == static_cast<CDamageReactionAction*>(this))
    onWorld->m_pDamageReaction = nullptr;
}

CToggleSpellAction_MentalStrike* GetMentalStrike(const SEntity* entity) {
  const COnWorldAttribute* onWorld = GetOnWorld(entity);
  if (onWorld == nullptr || onWorld->m_pDamageReaction == nullptr) return nullptr;
  // Read back as the type it was stored as, then cast dynamically, so a reaction of another class
  // gives null.
  return dynamic_cast<CToggleSpellAction_MentalStrike*>(static_cast<CDamageReactionAction*>(onWorld->m_pDamageReaction));
}

void CToggleSpellAction_MentalStrike::SwitchOn(SEntity* pEntity) {
  COnWorldAttribute* onWorld = GetOnWorld(pEntity);
  if (onWorld == nullptr) return;
  // The attribute has room for one reaction. A later toggle replaces an earlier one, and switching
  // the later one off does not bring the earlier one back.
  onWorld->m_pDamageReaction = static_cast<CDamageReactionAction*>(this);
  m_Carrier = pEntity->Id;
}

void CToggleSpellAction_MentalStrike::SwitchOff(SEntity* pEntity) {
  ReleasePointer(pEntity);
  if (pEntity != nullptr && m_Carrier.SameEntity(pEntity->Id)) m_Carrier = EntityId();
}

void CToggleSpellAction_MentalStrike::Serialize(CXxxMemStream& stream) {
  // Loading goes through Create, which must read the fields in the order written here. The carrier
  // is not saved; SwitchOn sets it.
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  XxxWriteDword(stream, m_dwMode);
  XxxWriteFloat(stream, m_fValue);
  XxxWriteDword(stream, m_dwDamageType);
  XxxWriteDword(stream, m_dwDamageTypeUid);
  m_vsCarrierPlaced.Serialize(stream);
  m_vsCarrierAttached.Serialize(stream);
  m_vsStruckPlaced.Serialize(stream);
  m_vsStruckAttached.Serialize(stream);
}

_VirtualStruct* CToggleSpellAction_MentalStrike::Create(CXxxMemStream& stream) {
  stream.EnsureReadable(kStrikeFieldBytes);
  auto* strike = XxxNewStruct<CToggleSpellAction_MentalStrike>(0);
  try {
    strike->m_dwMode = XxxReadDword(stream);
    strike->m_fValue = XxxReadFloat(stream);
    strike->m_dwDamageType = XxxReadDword(stream);
    strike->m_dwDamageTypeUid = XxxReadDword(stream);
    strike->m_vsCarrierPlaced.Serialize(stream);
    strike->m_vsCarrierAttached.Serialize(stream);
    strike->m_vsStruckPlaced.Serialize(stream);
    strike->m_vsStruckAttached.Serialize(stream);
  } catch (...) {
    // A visual set that fails to load would otherwise leave the half-read toggle without an owner.
    strike->Delete();
    throw;
  }
  return strike;
}

SVisualSet* CToggleSpellAction_MentalStrike::GetVisualSetParam(int index) {
  switch (index) {
    case 0:
      return &m_vsCarrierPlaced;
    case 1:
      return &m_vsCarrierAttached;
    case 2:
      return &m_vsStruckPlaced;
    case 3:
      return &m_vsStruckAttached;
    default:
      return CToggleSpellAction::GetVisualSetParam(index);
  }
}

void CToggleSpellAction_MentalStrike::Strike(SEntity* pCarrier, SEntity* pAttacker, float amount) {
  if (!StrikeIsAlive(pCarrier) || pAttacker == nullptr) return;
  if (SpellTargetRelation(pCarrier->Owner, pAttacker->Owner) != kStrikeEnemy) return;
  if (m_dwMode == 1) {
    // Mode 1 answers only a moving melee weapon; with any other weapon, or none, not even the
    // visuals appear.
    const CWeapon* weapon = CAAttack::GetCurrentWeapon(pAttacker);
    if (weapon == nullptr || !weapon->IsMovingMelee()) return;
    StrikeShow(pCarrier, m_vsCarrierAttached, m_vsCarrierPlaced);
    StrikeShow(pAttacker, m_vsStruckAttached, m_vsStruckPlaced);
    DealDamage(pCarrier, pAttacker, m_dwDamageType, amount, kDamageHurt, nullptr, 0, 0, 0);
    return;
  }
  if (m_dwMode != 2) return;
  StrikeShow(pCarrier, m_vsCarrierAttached, m_vsCarrierPlaced);
  std::vector<SEntity*> struck;
  // The dry run asks what the full amount would do to a candidate without dealing it. Entities
  // that would take nothing are left out, so they do not reduce the share of the others.
  SActionContext dryRun{};
  dryRun.dwMode = 2;
  CEntityRangeQuery query;
  query.StartAtEntity(pCarrier, kMentalStrikeReach, true);
  while (SEntity* entity = query.Next()) {
    if (entity == pCarrier || SpellTargetRelation(pCarrier->Owner, entity->Owner) != kStrikeEnemy) continue;
    if (DealDamage(pCarrier, entity, m_dwDamageType, amount, kDamageHurt, &dryRun, 0, 0, 0) != 0.0f)
      struck.push_back(entity);
  }
  // The search ends before damage is dealt, so the blows cannot disturb a walk still in progress.
  query.End();
  // Prevents a division by zero below; the carrier's visuals have already been shown by then.
  if (struck.empty()) return;
  // Twice the amount is split evenly: 30 against three enemies gives 30 / 3 * 2 = 20 each, against
  // a single one 60.
  const float share = amount / static_cast<float>(struck.size()) * 2.0f;
  for (SEntity* entity : struck) {
    StrikeShow(entity, m_vsStruckAttached, m_vsStruckPlaced);
    DealDamage(pCarrier, entity, m_dwDamageType, share, kDamageHurt, nullptr, 0, 0, 0);
  }
}

void XxxRegisterMentalStrikeBuilder() { SetActionElementCreator(10332, &BuildMentalStrike); }
