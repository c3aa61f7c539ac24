/*
 * Carries out a spell that trades a caster for a changed target, and adds two smaller actions: one
 * raises a dead unit, one heals the caster. The goblin action finds the target's type among its
 * form elements, morphs the target, copies the caster's item triggers onto it and kills the
 * caster. It then adds an item whose toggle remembers both old types and the caster's share of hit
 * points. When that toggle switches off, a living goblin is queued to morph back and a new caster
 * is created near it. The builders fill these elements from parameters; each Serialize only
 * writes, and the matching Create reads the same fields back in the same order.
 */
#include "spells/forms/GoblinForm.h"

#include <vector>

#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionFactory.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/pathfinder/PathFinder.h"
#include "gameserver/pathfinder/PathRequest.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "spells/context/SpellBuildHelpers.h"
#include "spells/context/SpellContext.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/production/MorphController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"

namespace {

// These objects pair a class name with the function that reads its saved form. Building from
// parameters goes by element id instead and is set up in XxxRegisterGoblinFormBuilders.
const CVirtualClassCreator s_GoblinFormCreator("CSpellAction_BoroGoblinForm", &CSpellAction_BoroGoblinForm::Create);
const CVirtualClassCreator s_GoblinCreator("CSpellAction_BoroGoblin", &CSpellAction_BoroGoblin::Create);
const CVirtualClassCreator s_GoblinedCreator("CToggleSpellAction_BoroGoblined",
                                             &CToggleSpellAction_BoroGoblined::Create);
const CVirtualClassCreator s_ResurrectCreator("CSpellAction_Resurrect", &CSpellAction_Resurrect::Create);
const CVirtualClassCreator s_ScavengeCreator("CSpellAction_Scavenge", &CSpellAction_Scavenge::Create);

// The trigger kind that a resurrection removes.
constexpr DWORD kGoblinRemovedTriggerKind = 12;
// The immunity of a raised unit lasts the death data's duration, or this.
constexpr DWORD kGoblinDefaultImmunityMs = 2000;
// A raised unit's mana, as a share of its type's.
constexpr float kGoblinRaisedManaShare = 0.66f;
// The statistics event of an entity that counts again.
constexpr int kGoblinCountedAgainEvent = 3;
// How the caster is made again: creation kind and options.
constexpr DWORD kGoblinCasterCreateKind = 5;
constexpr DWORD kGoblinCasterCreateFlags = 16;
// The placement test number of the returning caster.
constexpr int kGoblinPlacementTest = 9;

// Unsigned, so that the difference of two times stays right when the counter wraps. Without a
// server the time is 0.
DWORD GoblinGameTime() { return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iGameTime) : 0; }

// The index is only a quick first guess; the unique id decides. If the type at the index carries
// another id, or the index is 0, the type is looked up by id for the same owner. An id of 0 means
// no type, and an id that is not found also gives null, so callers must test the result.
const SEntityType* GoblinPlayerType(DWORD index, DWORD uniqueId, BYTE owner) {
  if (uniqueId == 0) return nullptr;
  const SEntityType* type = index != 0 ? GetPlayerEntityType(static_cast<int>(index), owner) : nullptr;
  if (type == nullptr || type->etiIndex.dwUniqueId != uniqueId) {
    const WORD found = GetEntityTypeIndexByUniqueId(uniqueId);
    type = found != 0 ? GetPlayerEntityType(found, owner) : nullptr;
  }
  return type;
}

// A unit without mana has a maximum of 0; the ratio is then 0 instead of an infinite or undefined
// number that would spread into SetMana.
float GoblinRatio(float value, float maximum) { return maximum != 0.0f ? value / maximum : 0.0f; }

// Either sign is enough: a time of death already stamped on the entity, or the death controller's
// own answer.
bool GoblinIsDead(const SEntity* entity) {
  return entity->DeadTime != 0 || (g_pCADie != nullptr && g_pCADie->IsDead(entity));
}

// The cell must lie on the grid of its level before the placement test is asked. Without a path
// finder, being on the grid is enough.
bool GoblinTypeFits(const SEntityType* type, const MapPos& pos, BYTE owner) {
  CMapGrid* grid = GridOfPos(pos);
  if (grid == nullptr || !IPathFinder::IsCellOnGrid(grid, pos)) return false;
  if (g_pPathFinder == nullptr) return true;
  return g_pPathFinder->PlacementTest(grid, nullptr, pos.sp, GetEntityTypeShape(type), type->cTerrainIndex != 0 ? 2 : 0,
                                      0, kGoblinPlacementTest, owner, type);
}

// The carrier of the running item: the current trigger's, else the
// context's caster.
SEntity* GoblinCarrier(const SActionContext* context) {
  if (g_pCAOnTrigger != nullptr && g_pCAOnTrigger->m_pCurrentTrigger != nullptr &&
      g_pCAOnTrigger->m_pCurrentTrigger->m_pOwner != nullptr)
    return g_pCAOnTrigger->m_pCurrentTrigger->m_pOwner;
  return GetCaster(context);
}

// Takes the base words off the stream first, so the caller can read its own fields straight after.
// It fits only elements whose Serialize writes base words; CSpellAction_BoroGoblin writes its
// chain in that place and therefore has a Create of its own.
template <typename T>
T* GoblinImageStart(CXxxMemStream& stream, DWORD bytes) {
  spell_build::ReadBaseWords(stream, bytes);
  return XxxNewStruct<T>(0);
}

// ---- Builders

// 10228: the forms node, the goblin item.
_TgActionChain* BuildGoblin(const SActionElementInfo&, CActionParamList& params) {
  _TgActElement* forms = spell_build::TakeParam(params, 0);
  CSpellAction_BoroGoblin* goblin = nullptr;
  // The forms node has been taken out of the parameters by now, so if making the goblin throws, it
  // must be deleted here or nobody would.
  try {
    goblin = XxxNewStruct<CSpellAction_BoroGoblin>(0);
  } catch (...) {
    if (forms != nullptr) forms->Delete();
    throw;
  }
  // From here the goblin owns the forms and deletes them in its destructor. With no forms,
  // FindForm finds nothing and the spell fits no target.
  goblin->m_pForms = forms != nullptr ? spell_build::AsChain(forms) : nullptr;
  const SActionRef item = spell_build::RefParam(params, 1);
  goblin->m_dwItemTypeIndex = item.dwValue;
  goblin->m_dwItemTypeUid = item.dwUniqueId;
  return spell_build::Wrap(goblin);
}

// 10229: from-type, to-type. The factory's creators answer chains, so the
// elements that stand alone come in a chain of their own.
_TgActionChain* BuildGoblinForm(const SActionElementInfo&, CActionParamList& params) {
  // One row of the form table: a target of the from-type turns into the to-type. Matching and
  // morphing go by the unique ids; the indexes are kept and saved beside them.
  auto* form = XxxNewStruct<CSpellAction_BoroGoblinForm>(0);
  const SActionRef from = spell_build::RefParam(params, 0);
  const SActionRef to = spell_build::RefParam(params, 1);
  form->m_dwFromTypeIndex = from.dwValue;
  form->m_dwFromTypeUid = from.dwUniqueId;
  form->m_dwToTypeIndex = to.dwValue;
  form->m_dwToTypeUid = to.dwUniqueId;
  return spell_build::Wrap(form);
}

// 10330: the toggle, filled in by the goblin form.
_TgActionChain* BuildGoblined(const SActionElementInfo&, CActionParamList&) {
  return spell_build::Wrap(XxxNewStruct<CToggleSpellAction_BoroGoblined>(0));
}

// 10200: item, limit, factor.
_TgActionChain* BuildResurrect(const SActionElementInfo&, CActionParamList& params) {
  auto* resurrect = XxxNewStruct<CSpellAction_Resurrect>(0);
  const SActionRef item = spell_build::RefParam(params, 0);
  resurrect->m_dwItemTypeIndex = item.dwValue;
  resurrect->m_dwItemTypeUid = item.dwUniqueId;
  // The parameters give the limit before the factor, while the saved form holds the factor before
  // the limit. Keep the two orders apart when changing either.
  resurrect->m_fHpLimit = spell_build::FloatParam(params, 1);
  resurrect->m_fHpFactor = spell_build::FloatParam(params, 2);
  return spell_build::Wrap(resurrect);
}

// 10203: the amount.
_TgActionChain* BuildScavenge(const SActionElementInfo&, CActionParamList& params) {
  auto* scavenge = XxxNewStruct<CSpellAction_Scavenge>(0);
  scavenge->m_fAmount = spell_build::FloatParam(params, 0);
  return spell_build::Wrap(scavenge);
}

}  // namespace

// ---- TransferItemTriggers

void TransferItemTriggers(SEntity* to, SEntity* from) {
  // Copies rather than moves: the old triggers stay on the entity they came from.
  if (to == nullptr || from == nullptr || g_pCAOnTrigger == nullptr) return;
  const EntityTriggerPart* part = g_pCAOnTrigger->GetTriggerPart(from);
  if (part == nullptr) return;
  // The triggers are gathered before the first one is added, so the walk over the linked chain is
  // finished by the time AddItemTrigger starts changing triggers.
  std::vector<_EntityTriggerElement*> items;
  for (CXxxLinkItem* item = part->m_Chain.GetHead(); item != nullptr; item = item->next) {
    auto* trigger = static_cast<_EntityTriggerElement*>(item);
    if ((trigger->m_dwFlags & kGoblinKeptItemFlags) != 0) continue;
    // Only triggers that come from an item type are passed on; other effects on the entity stay
    // behind.
    if (trigger->m_pDefinition == nullptr || trigger->m_pDefinition->EntityItemType == nullptr) continue;
    items.push_back(trigger);
  }
  for (_EntityTriggerElement* old : items) {
    // Index 0 forces the lookup by unique id, and the type is taken for the receiver's owner,
    // which may differ from the giver's. An item with no type there is left out.
    const SEntityType* type = GoblinPlayerType(0, old->GetItemTypeUniqueId(), to->Owner);
    if (type == nullptr) continue;
    // An item the giver made for itself counts as made by the receiver. If A passes on an item
    // made by A, its creator becomes B; an item made by C keeps C.
    const EntityId source = old->m_Creator.SameEntity(from->Id) ? to->Id : old->m_Creator;
    _EntityTriggerElement* copy = g_pCAOnTrigger->AddItemTrigger(to, type, source, nullptr, nullptr);
    if (copy == nullptr) continue;
    // The copy goes on where the old trigger stood instead of starting afresh: an item begun at
    // 10000 and passed on at 15000 is still 5000 ms old, and its earlier firings still count.
    copy->m_dwStartTime = old->m_dwStartTime;
    copy->m_dwStamp1 = old->m_dwStamp1;
    copy->m_dwStamp2 = old->m_dwStamp2;
    copy->m_dwLastFire = old->m_dwLastFire;
    copy->m_iFireCount = old->m_iFireCount;
  }
}

// ---- CSpellAction_BoroGoblinForm

void CSpellAction_BoroGoblinForm::Serialize(CXxxMemStream& stream) {
  // Loading does not come through here but through Create, which expects the class id to be
  // consumed already and starts at the base words.
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  spell_build::WriteBaseWords(stream);
  XxxWriteDword(stream, m_dwFromTypeIndex);
  XxxWriteDword(stream, m_dwFromTypeUid);
  XxxWriteDword(stream, m_dwToTypeIndex);
  XxxWriteDword(stream, m_dwToTypeUid);
}

_VirtualStruct* CSpellAction_BoroGoblinForm::Create(CXxxMemStream& stream) {
  auto* form = GoblinImageStart<CSpellAction_BoroGoblinForm>(stream, kImageBytes);
  form->m_dwFromTypeIndex = XxxReadDword(stream);
  form->m_dwFromTypeUid = XxxReadDword(stream);
  form->m_dwToTypeIndex = XxxReadDword(stream);
  form->m_dwToTypeUid = XxxReadDword(stream);
  return form;
}

// ---- CSpellAction_BoroGoblin

CSpellAction_BoroGoblin::CSpellAction_BoroGoblin(const CSpellAction_BoroGoblin& other)
    : CSpellAction(other),
      m_pForms(spell_build::CloneChain(other.m_pForms)),
      m_dwItemTypeIndex(other.m_dwItemTypeIndex),
      m_dwItemTypeUid(other.m_dwItemTypeUid) {}

// Each goblin owns its chain alone. The copy constructor clones the forms for this reason; sharing
// the pointer would delete the chain twice.
CSpellAction_BoroGoblin::~CSpellAction_BoroGoblin() {
  if (m_pForms != nullptr) m_pForms->Delete();
}

void CSpellAction_BoroGoblin::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  SerializeTgActionChainPtr(&m_pForms, stream);
  XxxWriteDword(stream, m_dwItemTypeIndex);
  XxxWriteDword(stream, m_dwItemTypeUid);
}

_VirtualStruct* CSpellAction_BoroGoblin::Create(CXxxMemStream& stream) {
  auto* goblin = XxxNewStruct<CSpellAction_BoroGoblin>(0);
  // A throw while reading must not leave the half-filled element behind. Delete also frees the
  // forms if they were already read.
  try {
    SerializeTgActionChainPtr(&goblin->m_pForms, stream);
    // The chain before this has no fixed length, so the 8 bytes of the two item words can only be
    // checked once it has been read.
    stream.EnsureReadable(8);
    goblin->m_dwItemTypeIndex = XxxReadDword(stream);
    goblin->m_dwItemTypeUid = XxxReadDword(stream);
  } catch (...) {
    goblin->Delete();
    throw;
  }
  return goblin;
}

_TgActElement** CSpellAction_BoroGoblin::GetElementParam(int index) {
  // Hands out the address of the chain pointer, so a caller can replace the forms as well as read
  // them. The cast adjusts nothing and relies on the chain's _TgActElement part starting at the
  // chain's own address.
  return index == 0 ? reinterpret_cast<_TgActElement**>(&m_pForms) : CSpellAction::GetElementParam(index);
}

// BuildGoblinForm wraps each form in a chain of its own, so every entry is searched by name
// instead of being cast directly. The first entry with the wanted from-type wins. The result still
// belongs to m_pForms and must not be deleted.
const CSpellAction_BoroGoblinForm* CSpellAction_BoroGoblin::FindForm(DWORD typeUid) const {
  if (m_pForms == nullptr) return nullptr;
  for (int i = 0; i < m_pForms->GetCount(); ++i) {
    _TgActElement* element = m_pForms->GetElementAt(i);
    if (element == nullptr) continue;
    _TgActElement* found = element->FindByName("CSpellAction_BoroGoblinForm");
    const auto* form = dynamic_cast<const CSpellAction_BoroGoblinForm*>(found);
    if (form != nullptr && form->m_dwFromTypeUid == typeUid) return form;
  }
  return nullptr;
}

// A caster cannot pick itself, and a form without a to-type counts as no form.
bool CSpellAction_BoroGoblin::CanApply(SEntity* pCaster, SEntity* pTarget) {
  if (pTarget == nullptr || pTarget->pType == nullptr || pTarget == pCaster) return false;
  const CSpellAction_BoroGoblinForm* form = FindForm(pTarget->pType->etiIndex.dwUniqueId);
  return form != nullptr && form->m_dwToTypeUid != 0;
}

void CSpellAction_BoroGoblin::Apply(SActionContext* pContext) {
  SEntity* caster = GetCaster(pContext);
  SEntity* target = GetTargetEntity(pContext);
  // CanApply has already shown that the target, its type and a matching form exist, so the next
  // lines use them without further tests.
  if (caster == nullptr || !CanApply(caster, target)) return;
  const CSpellAction_BoroGoblinForm* form = FindForm(target->pType->etiIndex.dwUniqueId);
  // When the spell is only being weighed, the target is counted and nothing in the world changes.
  if (!IsCarryingOut(pContext)) {
    CountEstimate(pContext);
    return;
  }
  // The caster's shares and experience, and both types, are read before the morph and the kill
  // change them. A caster with 150 of 600 hit points is remembered as 0.25.
  const float hpRatio = GoblinRatio(caster->fHp, caster->fMaxHp);
  const float manaRatio = GoblinRatio(caster->fMana, caster->fMaxMana);
  const float experience = CAAttack::GetExperience(caster);
  const SEntityType* shape = target->pType;
  const SEntityType* casterType = caster->pType;
  const DWORD toUid = form->m_dwToTypeUid;
  SEntity* goblin = MorphEntity(target, toUid, nullptr, nullptr);
  // The items are copied while the caster is still alive, since the next step kills it.
  if (goblin != nullptr) TransferItemTriggers(goblin, caster);
  if (g_pCADie != nullptr) g_pCADie->ForceKill(caster, 0);
  if (goblin == nullptr || g_pCAOnTrigger == nullptr) return;
  if (const SEntityType* item = GoblinPlayerType(m_dwItemTypeIndex, m_dwItemTypeUid, goblin->Owner)) {
    _EntityTriggerElement* trigger = g_pCAOnTrigger->AddItemTrigger(goblin, item, goblin->Id, nullptr, nullptr);
    // The share is carried over, not the amount: a caster with 50 of 200 mana leaves a goblin with
    // a maximum of 100 at 25.
    goblin->SetMana(manaRatio * goblin->fMaxMana);
    _TgActElement* found = trigger != nullptr && trigger->m_pActionChain != nullptr
                               ? trigger->m_pActionChain->FindByName("CToggleSpellAction_BoroGoblined")
                               : nullptr;
    // The toggle holds what SwitchOff needs for the way back: the shape to morph into, the
    // caster's type and its share of hit points. Mana and experience are not stored, because
    // SwitchOff reads them from the goblin as they are then.
    if (auto* goblined = dynamic_cast<CToggleSpellAction_BoroGoblined*>(found)) {
      goblined->m_dwShapeTypeIndex = shape != nullptr ? static_cast<DWORD>(shape->etiIndex.index) : 0;
      goblined->m_dwShapeTypeUid = shape != nullptr ? shape->etiIndex.dwUniqueId : 0;
      goblined->m_dwCasterTypeIndex = casterType != nullptr ? static_cast<DWORD>(casterType->etiIndex.index) : 0;
      goblined->m_dwCasterTypeUid = casterType != nullptr ? casterType->etiIndex.dwUniqueId : 0;
      goblined->m_fCasterHpRatio = hpRatio;
    }
  }
  // Only the difference is added, so the goblin is topped up to the caster's experience. With 500
  // against 200 it gains 300; with 500 against 700 it keeps what it has.
  const float gained = experience - CAAttack::GetExperience(goblin);
  if (gained > 0.0f) CAAttack::AddExperience(goblin, gained);
}

// ---- CToggleSpellAction_BoroGoblined

_VirtualStruct* CToggleSpellAction_BoroGoblined::Create(CXxxMemStream& stream) {
  return CreateToggle<CToggleSpellAction_BoroGoblined>(stream);
}

// Four words and a float, 20 bytes; LoadFields must read them in exactly this order.
void CToggleSpellAction_BoroGoblined::SaveFields(CXxxMemStream& stream) const {
  XxxWriteDword(stream, m_dwShapeTypeIndex);
  XxxWriteDword(stream, m_dwShapeTypeUid);
  XxxWriteDword(stream, m_dwCasterTypeIndex);
  XxxWriteDword(stream, m_dwCasterTypeUid);
  stream.Write(&m_fCasterHpRatio, 4);
}

void CToggleSpellAction_BoroGoblined::LoadFields(CXxxMemStream& stream) {
  m_dwShapeTypeIndex = XxxReadDword(stream);
  m_dwShapeTypeUid = XxxReadDword(stream);
  m_dwCasterTypeIndex = XxxReadDword(stream);
  m_dwCasterTypeUid = XxxReadDword(stream);
  stream.Read(&m_fCasterHpRatio, 4);
}

// Nothing happens while the carrier lives. Once it has been dead for longer than kGoblinDeadEndMs,
// the result flags ask for the trigger to end.
void CToggleSpellAction_BoroGoblined::Apply(SActionContext* pContext) {
  if (!IsCarryingOut(pContext)) return;
  const SEntity* carrier = GoblinCarrier(pContext);
  if (carrier == nullptr || carrier->DeadTime == 0) return;
  if (GoblinGameTime() - carrier->DeadTime > kGoblinDeadEndMs)
    pContext->dwResultFlags |= kActionResultEndTrigger | kActionResultEndTriggerToo;
}

void CToggleSpellAction_BoroGoblined::SwitchOff(SEntity* pEntity) {
  if (pEntity == nullptr) return;
  // A morph may switch items off without the effect being over. Without this test, the caster
  // would be made again in the middle of a morph.
  if (g_pCAOnTrigger != nullptr && g_pCAOnTrigger->m_bMorphing != 0) return;
  const float experience = CAAttack::GetExperience(pEntity);
  MapPos pos = pEntity->mpPos;
  const BYTE player = pEntity->Owner;
  const float manaRatio = GoblinRatio(pEntity->fMana, pEntity->fMaxMana);
  // A dead goblin is not morphed back, but its caster still returns below. The morph is queued,
  // and pEntity is used again for the items at the end.
  if (!GoblinIsDead(pEntity) && g_pCAMorph != nullptr) g_pCAMorph->QueueMorph(pEntity, m_dwShapeTypeUid, 0);
  const SEntityType* casterType = GoblinPlayerType(m_dwCasterTypeIndex, m_dwCasterTypeUid, player);
  if (casterType == nullptr || g_pEntityManager == nullptr) return;
  // The search starts two cells before the goblin on both axes and steps towards it, first along
  // x, then along y. For a goblin at (50, 40) it tests (48, 38), (49, 38), (50, 38) and (50, 39).
  // If none fits, it ends on (50, 40), the goblin's own cell, which is taken without a test.
  pos.sp.x = static_cast<SHORT>(pos.sp.x - 2);
  pos.sp.y = static_cast<SHORT>(pos.sp.y - 2);
  for (int i = 0; i < 2 && !GoblinTypeFits(casterType, pos, player); ++i) pos.sp.x = static_cast<SHORT>(pos.sp.x + 1);
  for (int i = 0; i < 2 && !GoblinTypeFits(casterType, pos, player); ++i) pos.sp.y = static_cast<SHORT>(pos.sp.y + 1);
  // Only the cell was moved above, so the float position has to be brought in line before the
  // entity is created from it.
  pos.FloatFromCell();
  SEntityCreateParams params;
  params.createKind = kGoblinCasterCreateKind;
  params.pos = pos;
  params.typeIndex = static_cast<DWORD>(casterType->etiIndex.index);
  params.owner = player;
  params.flags = kGoblinCasterCreateFlags;
  SEntity* caster = g_pEntityManager->CreateEntityFromParams(params);
  if (caster == nullptr) return;
  // Experience comes first, so that hit points and mana are shares of the maximum the caster has
  // with it. A stored 0.25 with a maximum of 800 gives 200.
  CAAttack::AddExperience(caster, experience);
  caster->SetHp(caster->fMaxHp * m_fCasterHpRatio);
  caster->SetMana(manaRatio * caster->fMaxMana);
  TransferItemTriggers(caster, pEntity);
}

// ---- CSpellAction_Resurrect

void CSpellAction_Resurrect::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  spell_build::WriteBaseWords(stream);
  XxxWriteDword(stream, m_dwItemTypeIndex);
  XxxWriteDword(stream, m_dwItemTypeUid);
  stream.Write(&m_fHpFactor, 4);
  stream.Write(&m_fHpLimit, 4);
}

_VirtualStruct* CSpellAction_Resurrect::Create(CXxxMemStream& stream) {
  auto* resurrect = GoblinImageStart<CSpellAction_Resurrect>(stream, kImageBytes);
  resurrect->m_dwItemTypeIndex = XxxReadDword(stream);
  resurrect->m_dwItemTypeUid = XxxReadDword(stream);
  stream.Read(&resurrect->m_fHpFactor, 4);
  stream.Read(&resurrect->m_fHpLimit, 4);
  return resurrect;
}

bool CSpellAction_Resurrect::CanApply(SEntity*, SEntity* pTarget) {
  return g_pCADie != nullptr && g_pCADie->CanBeResurrected(pTarget);
}

void CSpellAction_Resurrect::Apply(SActionContext* pContext) {
  SEntity* target = GetTargetEntity(pContext);
  SEntity* caster = GetCaster(pContext);
  if (!CanApply(caster, target)) return;
  // CanApply has already tested g_pCADie, so it is used directly here.
  g_pCADie->Resurrect(target);
  // Starts from the hit points the resurrection gave, applies the factor, then the limit. With 400
  // hit points, a factor of 0.5 and a limit of 150, the 200 is cut to 150. No value stands for "no
  // limit": 0 would leave no hit points.
  float hp = target->fHp;
  if (m_fHpFactor != 1.0f) hp *= m_fHpFactor;
  if (hp > m_fHpLimit) hp = m_fHpLimit;
  target->SetHp(hp);
  const SEntityType* type = target->pType;
  // Measured by the type's mana, not the unit's own maximum: a type with 200 gives 132. Units
  // without mana are passed over.
  if (target->fMaxMana != 0.0f && type != nullptr) target->SetMana(type->fP.Mana * kGoblinRaisedManaShare);
  if (g_pCAOnTrigger != nullptr) {
    if (_EntityTriggerElement* old = g_pCAOnTrigger->FindEntityTriggerByKind(target, kGoblinRemovedTriggerKind))
      g_pCAOnTrigger->RemoveEntityTrigger(target, old);
    const DieShell* death = type != nullptr ? type->DieShell.get() : nullptr;
    // The immunity is given only to types whose death data has visuals. A death duration of 3500
    // makes it last 3500 ms; a duration of 0 falls back to 2000 ms.
    if (death != nullptr && death->VisualShell.GetCount() != 0) {
      CActionParamList none;
      _TgActionChain* immunity = BuildActionElementFromParams(10319, none);
      auto* trigger = new _EntityTriggerElement(nullptr, caster != nullptr ? caster->Id : EntityId());
      trigger->m_pActionChain = immunity;
      trigger->m_dwDuration = death->dwDieDuration != 0 ? death->dwDieDuration : kGoblinDefaultImmunityMs;
      g_pCAOnTrigger->AddEntityTrigger(target, trigger, false);
    }
    const SEntityType* item = GoblinPlayerType(m_dwItemTypeIndex, m_dwItemTypeUid, target->Owner);
    if (item == nullptr || item->EntityItemType == nullptr) return;
    g_pCAOnTrigger->AddItemTrigger(target, item, caster != nullptr ? caster->Id : target->Id, nullptr, nullptr);
  }
  // The owner is an index into the player records, so owners beyond the player slots must be kept
  // out.
  if (target->Owner < kPlayerSlotCount)
    CountPlayerEntityEvent(g_aPlayerRecords[target->Owner], target->wTypeIndex, kGoblinCountedAgainEvent);
}

// ---- CSpellAction_Scavenge

void CSpellAction_Scavenge::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  spell_build::WriteBaseWords(stream);
  stream.Write(&m_fAmount, 4);
}

_VirtualStruct* CSpellAction_Scavenge::Create(CXxxMemStream& stream) {
  auto* scavenge = GoblinImageStart<CSpellAction_Scavenge>(stream, kImageBytes);
  stream.Read(&scavenge->m_fAmount, 4);
  return scavenge;
}

void CSpellAction_Scavenge::Apply(SActionContext* pContext) {
  SEntity* caster = GetCaster(pContext);
  if (caster == nullptr) return;
  const float sum = caster->fHp + m_fAmount;
  // Healing stops at the maximum, and a caster that is full gives up its attack. With a maximum of
  // 100 and an amount of 25, a caster at 50 goes to 75 and carries on, while one at 90 goes to 100
  // and stops.
  caster->SetHp(sum < caster->fMaxHp ? sum : caster->fMaxHp);
  if (caster->fHp >= caster->fMaxHp) CAAttack::StopAndClearAttack(caster);
}

// Has to run before elements with these ids are built from parameters.
void XxxRegisterGoblinFormBuilders() {
  SetActionElementCreator(10228, &spell_build::KeepingDefinition<&BuildGoblin>);
  SetActionElementCreator(10229, &spell_build::KeepingDefinition<&BuildGoblinForm>);
  SetActionElementCreator(10330, &spell_build::KeepingDefinition<&BuildGoblined>);
  SetActionElementCreator(10200, &spell_build::KeepingDefinition<&BuildResurrect>);
  SetActionElementCreator(10203, &spell_build::KeepingDefinition<&BuildScavenge>);
}
