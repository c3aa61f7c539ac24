/*
 * Turns table rows into area spells, runs their selection hooks and saves and loads them. A Build
 * function reads a row's parameters and wraps a new spell; a saved spell comes back through
 * Create, which rebuilds the base record and then calls LoadFields. During a cast, BeginSelection
 * has to run before AcceptEntity wherever both are overridden, because it resets the pool, count
 * or used size that AcceptEntity draws on. These totals also move in an evaluating run, while hit
 * points, mana, deaths and new entities change only when the context is being carried out.
 */
#include "spells/area/AreaVariants.h"

#include <algorithm>

#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionFactory.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/server/GameServer.h"
#include "spells/forms/GoblinForm.h"
#include "spells/forms/ShapeShift.h"
#include "spells/context/SpellBuildHelpers.h"
#include "spells/context/SpellContext.h"
#include "spells/damage/VisualEffects.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/SelfDestruct.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"

namespace {

// The names here are the same strings the classes give to XXX_DECLARE_VIRTUAL_STRUCT, so renaming
// a class means changing both places.
const CVirtualClassCreator s_ResurrectionCreator("CSpellResurrection", &CSpellResurrection::Create);
const CVirtualClassCreator s_SacrificeCreator("CSpell_Sacrifice", &CSpell_Sacrifice::Create);
const CVirtualClassCreator s_RaiseCreator("CSpellRaiseSkeleton", &CSpellRaiseSkeleton::Create);
const CVirtualClassCreator s_ManaBurnCreator("CSpellManaBurn", &CSpellManaBurn::Create);
const CVirtualClassCreator s_GasFormCreator("CSpellGasForm", &CSpellGasForm::Create);

// Area modes and relations of the selections.
constexpr BYTE kVariantNearestFirst = 2;
constexpr BYTE kVariantTargetAlone = 1;
constexpr BYTE kVariantFriends = 2;
constexpr BYTE kVariantEveryOwner = 5;
// The three flag words are separate bits. Each variant hands its base one of them, except the mana
// burn, which passes 0.
constexpr DWORD kVariantDeadOnly = 0x1;
constexpr DWORD kVariantSacrificeFlags = 0x4;
constexpr DWORD kVariantGroundOnly = 0x8;

// Lets the target filter put the chain's own CanApply to a candidate; without a chain it accepts
// everything. The chain is borrowed and not deleted here, so a test object must not outlive the
// spell that holds it.
class CVariantChainTest : public ISpellTargetCallback {
 public:
  explicit CVariantChainTest(_TgActionChain* chain) : m_pChain(chain) {}
  bool Accept(SEntity* caster, SEntity* entity) override {
    return m_pChain == nullptr || m_pChain->CanApply(caster, entity);
  }

 private:
  _TgActionChain* m_pChain;
};

SActionRef VariantRef(const SEntityTypeKey& key) { return SActionRef{key.dwIndex, key.dwUniqueId}; }
SEntityTypeKey VariantKey(const SActionRef& ref) { return SEntityTypeKey{ref.dwValue, ref.dwUniqueId}; }

// Eight bytes, index before unique id. VariantReadKey reads in the same order, so the two must
// change together.
void VariantWriteKey(CXxxMemStream& stream, const SEntityTypeKey& key) {
  XxxWriteDword(stream, key.dwIndex);
  XxxWriteDword(stream, key.dwUniqueId);
}
// Does no length check of its own: callers reserve the eight bytes with EnsureReadable first.
SEntityTypeKey VariantReadKey(CXxxMemStream& stream) {
  SEntityTypeKey key;
  key.dwIndex = XxxReadDword(stream);
  key.dwUniqueId = XxxReadDword(stream);
  return key;
}

// Without a die controller nothing counts as dead.
bool VariantDead(const SEntity* entity) { return g_pCADie != nullptr && g_pCADie->IsDead(entity); }

// Gives the holder an item in the caster's name. A unique id of 0 means no item is configured, and
// the call then does nothing. The duration is written only when timed is true; otherwise the
// trigger keeps what AddItemTrigger gave it.
void VariantSettle(SEntity* holder, const SEntityTypeKey& item, const SEntity* caster, DWORD duration, bool timed) {
  if (holder == nullptr || caster == nullptr || g_pCAOnTrigger == nullptr || item.dwUniqueId == 0) return;
  const SEntityType* type = GetSettledItemType(item.dwUniqueId, caster);
  if (type == nullptr) return;
  _EntityTriggerElement* trigger = g_pCAOnTrigger->AddItemTrigger(holder, type, caster->Id, nullptr, nullptr);
  if (trigger != nullptr && timed) trigger->m_dwDuration = duration;
}

// ---- the rows

// 10047: float (ignored), A, B, Raise, Count.
_TgActionChain* BuildResurrection(const SActionElementInfo&, CActionParamList& params) {
  using namespace spell_build;
  return Wrap(XxxNewStruct<CSpellResurrection>(0, FloatParam(params, 1), FloatParam(params, 2), RefParam(params, 3),
                                               static_cast<DWORD>(IntParam(params, 4))));
}

// 10101: damage type, radius, chain, factor, item.
_TgActionChain* BuildSacrifice(const SActionElementInfo&, CActionParamList& params) {
  using namespace spell_build;
  // TakeParam hands the chain over to this function, so if reading a later parameter throws, it
  // has to be deleted here. Wrap stays outside the try block because by then the spell holds the
  // chain, and deleting it in the handler would free it twice.
  _TgActElement* chain = TakeParam(params, 2);
  CSpell_Sacrifice* spell = nullptr;
  try {
    spell = XxxNewStruct<CSpell_Sacrifice>(0, RefParam(params, 0), FloatParam(params, 1), chain,
                                           FloatParam(params, 3), VariantKey(RefParam(params, 4)));
  } catch (...) {
    if (chain != nullptr) chain->Delete();
    throw;
  }
  return Wrap(spell);
}

// 10105: damage type, First, Second, lifetime.
_TgActionChain* BuildRaise(const SActionElementInfo&, CActionParamList& params) {
  using namespace spell_build;
  return Wrap(XxxNewStruct<CSpellRaiseSkeleton>(0, RefParam(params, 0), VariantKey(RefParam(params, 1)),
                                                VariantKey(RefParam(params, 2)), FloatParam(params, 3)));
}

// 12001: damage type, MaxBurn, DamagePerMana, source visual (p3), burnt
// visual (p4).
_TgActionChain* BuildManaBurn(const SActionElementInfo&, CActionParamList& params) {
  using namespace spell_build;
  // The count is tested before indexing, so a short row yields null instead of a read past the
  // end. With four parameters, for example, the source text is set and the burnt text is null.
  const SActionTextParam* source = params.GetCount() > 3 ? &params[3].text : nullptr;
  const SActionTextParam* burnt = params.GetCount() > 4 ? &params[4].text : nullptr;
  return Wrap(XxxNewStruct<CSpellManaBurn>(0, RefParam(params, 0), FloatParam(params, 1), FloatParam(params, 2),
                                           source, burnt));
}

// 10111: radius, damage type, chain, capacity.
_TgActionChain* BuildGasForm(const SActionElementInfo&, CActionParamList& params) {
  using namespace spell_build;
  // Same ownership rule as in BuildSacrifice: the chain is this function's to delete until the
  // spell has been built.
  _TgActElement* chain = TakeParam(params, 2);
  CSpellGasForm* spell = nullptr;
  try {
    spell = XxxNewStruct<CSpellGasForm>(0, FloatParam(params, 0), RefParam(params, 1), chain,
                                        static_cast<DWORD>(IntParam(params, 3)));
  } catch (...) {
    if (chain != nullptr) chain->Delete();
    throw;
  }
  return Wrap(spell);
}

// Builds the chain that does the actual resurrecting; the spell itself only chooses corpses. The
// first number becomes the hit point factor and the second the hit point limit.
_TgActElement* ResurrectChain(float a, float b, const SActionRef& raise) {
  auto* resurrect = XxxNewStruct<CSpellAction_Resurrect>(0);
  resurrect->m_dwItemTypeIndex = raise.dwValue;
  resurrect->m_dwItemTypeUid = raise.dwUniqueId;
  resurrect->m_fHpFactor = a;
  resurrect->m_fHpLimit = b;
  return spell_build::Wrap(resurrect);
}

}  // namespace

SEntity* GetCasterOrigin(SEntity* caster) { return caster != nullptr ? caster->LastId.Resolve() : nullptr; }

// Returns the value before the increment, so the first call of a game yields 0. Without a game
// server it yields 0 every time, which the raise reads as even.
DWORD NextRaiseCount() {
  if (g_pGameServer == nullptr) return 0;
  return g_pGameServer->m_dwRaiseCounter++;
}

// ---- CSpellAreaVariant

void CSpellAreaVariant::AdoptLoaded(CSpellEntity* loaded) {
  m_Filter = loaded->m_Filter;
  m_dwReserved = loaded->m_dwReserved;
  m_dwCountLimit = loaded->m_dwCountLimit;
  m_fInnerRadius = loaded->m_fInnerRadius;
  m_fRectA = loaded->m_fRectA;
  m_fRectB = loaded->m_fRectB;
  // The chains move rather than being copied: the loaded entity's pointers are cleared so that
  // deleting it below does not take them along.
  m_pChain = loaded->m_pChain;
  loaded->m_pChain = nullptr;
  m_pInnerChain = loaded->m_pInnerChain;
  loaded->m_pInnerChain = nullptr;
  // The id must be read before the delete, and it is taken over only once its former holder is
  // gone.
  const DWORD id = loaded->GetHandle().id;
  loaded->Delete();
  TakeHandle(id);
}

// ---- CSpellResurrection

CSpellResurrection::CSpellResurrection(float a, float b, const SActionRef& raise, DWORD count)
    : CSpellAreaVariant(kVariantNearestFirst, kVariantFriends, 4.0f, SActionRef{}, ResurrectChain(a, b, raise),
                        kVariantDeadOnly, count) {}

void CSpellResurrection::Serialize(CXxxMemStream& stream) {
  // Loading does not pass through here but through Create and LoadFields. What is written after
  // SaveBase must therefore match LoadFields in order and size; the same holds for the other
  // variants.
  if (!stream.IsSaving()) return;
  SaveBase(stream);
  XxxWriteFloat(stream, m_fSpare);
}

_VirtualStruct* CSpellResurrection::Create(CXxxMemStream& stream) { return LoadAreaVariant<CSpellResurrection>(stream); }

void CSpellResurrection::LoadFields(CXxxMemStream& stream) {
  stream.EnsureReadable(4);
  m_fSpare = XxxReadFloat(stream);
}

// Tests only whether the type can be resurrected. That the candidate is a corpse is left to the
// dead-only flag given to the base.
bool CSpellResurrection::AcceptEntity(SActionContext*, SEntity* pEntity) {
  return pEntity != nullptr && CADie::IsResurrectable(pEntity->pType);
}

// ---- CSpell_Sacrifice

CSpell_Sacrifice::CSpell_Sacrifice(const SActionRef& damageType, float radius, _TgActElement* chain, float factor,
                                   const SEntityTypeKey& item)
    : CSpellAreaVariant(kVariantNearestFirst, kVariantFriends, radius, damageType, chain, kVariantSacrificeFlags, 0),
      m_Item(item),
      m_fFactor(factor) {}

bool CSpell_Sacrifice::BeginSelection(SActionContext* pContext) {
  // Cleared before any refusal, so a cast that fails below cannot heal from an earlier cast's
  // pool.
  m_fPool = 0.0f;
  SEntity* target = m_pCurrentTarget;
  SEntity* caster = m_pCurrentCaster;
  if (target == nullptr || caster == nullptr || VariantDead(target) || (target->dwFlags2 & kSacrificeRefusedFlag) != 0)
    return false;
  SEntity* sacrifice = target;
  // A target with a self-destruct part is swapped for the entity it is attacking. That may be
  // null, and it has not passed the checks above, so the next line tests it afresh.
  if (target->Id.kind != 1 && g_pCASelfDestruct != nullptr && g_pCASelfDestruct->GetSelfDestructPart(target) != nullptr)
    sacrifice = CAAttack::GetTargetEntity(target);
  // The owner must be the caster's own; a friend under another owner is refused.
  if (sacrifice == nullptr || sacrifice->DeadTime != 0 || sacrifice->Owner != caster->Owner) return false;
  CVariantChainTest test(m_pChain);
  if (!SpellTargetFilter::Accept(m_Filter, caster, sacrifice, sacrifice, &test)) return false;
  MarkSelected(sacrifice);
  // Read before the kill, while the hit points still stand. A factor of 0.5 and 300 hit points
  // give a pool of 150. An evaluating run fills it as well, so that AcceptEntity chooses the way a
  // real cast would.
  m_fPool = m_fFactor * sacrifice->fHp;
  if (pContext != nullptr && IsCarryingOut(pContext)) {
    if (g_pCADie != nullptr) g_pCADie->Kill(sacrifice, 0, kSacrificeDeathFlags, caster, kDieNoPlayer);
    // The item goes on after the kill; the 0 is unused because timed is false.
    VariantSettle(sacrifice, m_Item, caster, 0, false);
  }
  return true;
}

bool CSpell_Sacrifice::AcceptEntity(SActionContext* pContext, SEntity* pEntity) {
  // Written as a negated comparison so that a pool that is not a number is refused too.
  if (pEntity == nullptr || !(m_fPool > 0.0f) || !(pEntity->fHp < pEntity->fMaxHp)) return false;
  // Nobody is healed past the maximum, and the remainder passes on. With a pool of 150, a friend
  // missing 100 gets 100, the next one missing 80 gets the last 50, and a third is refused.
  const float heal = std::min(m_fPool, pEntity->fMaxHp - pEntity->fHp);
  m_fPool -= heal;
  if (pContext != nullptr && IsCarryingOut(pContext) && heal != 0.0f) pEntity->SetHp(pEntity->fHp + heal);
  return true;
}

void CSpell_Sacrifice::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveBase(stream);
  XxxWriteFloat(stream, m_fFactor);
  VariantWriteKey(stream, m_Item);
}

_VirtualStruct* CSpell_Sacrifice::Create(CXxxMemStream& stream) { return LoadAreaVariant<CSpell_Sacrifice>(stream); }

void CSpell_Sacrifice::LoadFields(CXxxMemStream& stream) {
  // 12 bytes: the factor (4) and the item key (8).
  stream.EnsureReadable(12);
  m_fFactor = XxxReadFloat(stream);
  m_Item = VariantReadKey(stream);
}

// ---- CSpellRaiseSkeleton

CSpellRaiseSkeleton::CSpellRaiseSkeleton(const SActionRef& damageType, const SEntityTypeKey& first,
                                         const SEntityTypeKey& second, float lifetime)
    : CSpellAreaVariant(kVariantNearestFirst, kVariantEveryOwner, 1.0f, damageType, nullptr, kVariantDeadOnly, 0),
      m_fLifetime(lifetime),
      m_First(first),
      m_Second(second) {}

bool CSpellRaiseSkeleton::BeginSelection(SActionContext*) {
  // Without this reset a spell that had raised once would refuse every later corpse.
  m_dwRaised = 0;
  return true;
}

bool CSpellRaiseSkeleton::AcceptEntity(SActionContext* pContext, SEntity* pEntity) {
  // An entity that was itself created with the raised kind is refused, so a raised skeleton's
  // corpse cannot be raised again.
  if (pEntity == nullptr || pEntity->ucLayer != 0 || pEntity->ucCreateKind == kRaisedCreateKind ||
      !CADie::IsResurrectable(pEntity->pType) || m_dwRaised != 0)
    return false;
  if (pContext != nullptr && IsCarryingOut(pContext)) {
    // The counter advances only when carrying out, so evaluating runs do not disturb the
    // alternation. It is shared by the whole game, not kept per caster: values 0, 1, 2 pick First,
    // Second, First.
    const SEntityTypeKey& picked = NextRaiseCount() % 2 == 0 ? m_First : m_Second;
    // An index of 0 means this turn raises nothing: the corpse is used up and still counts as
    // accepted.
    if (picked.dwIndex == 0) {
      if (g_pCADie != nullptr) g_pCADie->ForceKill(pEntity, 0);
      return true;
    }
    SEntity* caster = m_pCurrentCaster;
    SEntity* raised = nullptr;
    if (g_pEntityManager != nullptr && caster != nullptr) {
      SEntityCreateParams params;
      params.createKind = kRaisedCreateKind;
      params.pos = pEntity->mpPos;
      params.typeIndex = picked.dwIndex;
      params.owner = caster->Owner;
      raised = g_pEntityManager->CreateEntityFromParams(params);
    }
    // When creation fails the corpse is left alone and the raised count stays 0, so another
    // candidate may still be tried. The counter has already moved on, so that one would get the
    // other type.
    if (raised == nullptr) return false;
    if (g_pCADie != nullptr) g_pCADie->ForceKill(pEntity, 0);
    const SEntityType* type = raised->pType;
    // The rise item is given only when the new entity's type has a death visual, since its
    // duration is taken from that visual. The caster needs no null test here, because nothing is
    // created without one.
    if (type != nullptr && type->DieShell != nullptr && type->DieShell->VisualShell.GetCount() > 0 &&
        type->DieShell->VisualShell.GetFirst() != nullptr && g_pCAOnTrigger != nullptr) {
      const SEntityType* rise = GetEntityTypeByUniqueId(kRiseItemUniqueId);
      if (rise != nullptr)
        if (_EntityTriggerElement* trigger = g_pCAOnTrigger->AddItemTrigger(raised, rise, caster->Id, nullptr, nullptr))
          trigger->m_dwDuration = VisualEffectDuration(&type->DieShell->VisualShell, kEffectAnimationLength);
    }
    // Seconds become milliseconds, so 30.5 gives 30500. A lifetime of 0 sets no timer.
    if (m_fLifetime != 0.0f && g_pCAOnTrigger != nullptr)
      g_pCAOnTrigger->AddTimedItemTrigger(raised, static_cast<DWORD>(m_fLifetime * 1000.0f));
  }
  // Counted in evaluating runs too, so these also settle on a single corpse.
  ++m_dwRaised;
  return true;
}

void CSpellRaiseSkeleton::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveBase(stream);
  VariantWriteKey(stream, m_First);
  VariantWriteKey(stream, m_Second);
  XxxWriteFloat(stream, m_fLifetime);
}

_VirtualStruct* CSpellRaiseSkeleton::Create(CXxxMemStream& stream) {
  return LoadAreaVariant<CSpellRaiseSkeleton>(stream);
}

void CSpellRaiseSkeleton::LoadFields(CXxxMemStream& stream) {
  // 20 bytes: two keys of 8 and the lifetime (4).
  stream.EnsureReadable(20);
  m_First = VariantReadKey(stream);
  m_Second = VariantReadKey(stream);
  m_fLifetime = XxxReadFloat(stream);
}

// ---- CSpellManaBurn

CSpellManaBurn::CSpellManaBurn(const SActionRef& damageType, float maxBurn, float damagePerMana,
                               const SActionTextParam* source, const SActionTextParam* burnt)
    : CSpellAreaVariant(kVariantTargetAlone, kVariantEveryOwner, 1.0f, damageType, nullptr, 0, 0),
      m_DamageType(VariantKey(damageType)),
      m_fMaxBurn(maxBurn),
      m_fDamagePerMana(damagePerMana) {
  ShiftVisualFromText(m_vsSource, source);
  ShiftVisualFromText(m_vsBurnt, burnt);
}

bool CSpellManaBurn::AcceptEntity(SActionContext* pContext, SEntity* pEntity) {
  if (pEntity == nullptr || pEntity->fMana == 0.0f) return false;
  // Without a context the answer is yes for anything with mana, and nothing is changed.
  if (pContext == nullptr) return true;
  if (!IsCarryingOut(pContext)) {
    CountEstimate(pContext);
    return true;
  }
  // The origin, not the caster, is named as killer and shows the source visual, so a missile's
  // burn goes to its shooter. It may be null once that entity is gone.
  SEntity* source = GetCasterOrigin(m_pCurrentCaster);
  // Fixed before SetMana, because the damage depends on the mana actually burnt. With a maximum of
  // 50, 30 mana and 2 damage a point, 30 is burnt and 60 hit points are lost.
  const float burn = std::min(m_fMaxBurn, pEntity->fMana);
  pEntity->SetMana(pEntity->fMana - burn);
  pEntity->SetHp(pEntity->fHp - burn * m_fDamagePerMana);
  // A fraction below one hit point counts as dead: 0.4 left still leads to the kill.
  if (pEntity->fHp < 1.0f && g_pCADie != nullptr) g_pCADie->Kill(pEntity, 0, 0, source, kDieNoPlayer);
  AttachVisualEffect(pEntity, &m_vsBurnt, kEffectAnimationLength);
  if (source != nullptr) AttachVisualEffect(source, &m_vsSource, kEffectAnimationLength);
  return true;
}

void CSpellManaBurn::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveBase(stream);
  VariantWriteKey(stream, m_DamageType);
  XxxWriteFloat(stream, m_fMaxBurn);
  XxxWriteFloat(stream, m_fDamagePerMana);
}

_VirtualStruct* CSpellManaBurn::Create(CXxxMemStream& stream) { return LoadAreaVariant<CSpellManaBurn>(stream); }

void CSpellManaBurn::LoadFields(CXxxMemStream& stream) {
  // 16 bytes: the damage type key (8) and two floats.
  stream.EnsureReadable(16);
  m_DamageType = VariantReadKey(stream);
  m_fMaxBurn = XxxReadFloat(stream);
  m_fDamagePerMana = XxxReadFloat(stream);
}

// ---- CSpellGasForm

CSpellGasForm::CSpellGasForm(float radius, const SActionRef& damageType, _TgActElement* chain, DWORD capacity)
    : CSpellAreaVariant(kVariantNearestFirst, kVariantFriends, radius, damageType, chain, kVariantGroundOnly, 0),
      m_dwCapacity(capacity) {}

bool CSpellGasForm::BeginSelection(SActionContext*) {
  // Capacity is counted afresh for each cast.
  m_dwUsed = 0;
  return true;
}

bool CSpellGasForm::AcceptEntity(SActionContext*, SEntity* pEntity) {
  const DWORD size = g_pCAGarrison != nullptr && pEntity != nullptr ? g_pCAGarrison->GetShellValue(pEntity) : 0;
  // A candidate that does not fit is refused without using up room, so a smaller one can still get
  // in. With capacity 10, sizes 4 and 5 make 9, a 3 is refused, and a 1 then fills it.
  if (m_dwUsed + size > m_dwCapacity) return false;
  m_dwUsed += size;
  return true;
}

void CSpellGasForm::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveBase(stream);
  XxxWriteDword(stream, m_dwCapacity);
}

_VirtualStruct* CSpellGasForm::Create(CXxxMemStream& stream) { return LoadAreaVariant<CSpellGasForm>(stream); }

void CSpellGasForm::LoadFields(CXxxMemStream& stream) {
  stream.EnsureReadable(4);
  m_dwCapacity = XxxReadDword(stream);
}

// Each row number is tied to the function that knows that row's parameter order, so changing a
// row's layout means changing its Build function too.
void XxxRegisterAreaVariantBuilders() {
  SetActionElementCreator(10047, &BuildResurrection);
  SetActionElementCreator(10101, &BuildSacrifice);
  SetActionElementCreator(10105, &BuildRaise);
  SetActionElementCreator(10111, &BuildGasForm);
  SetActionElementCreator(12001, &BuildManaBurn);
}
