/*
 * Builds, runs, saves and loads the item-based spell actions. Registered builders turn a
 * definition's parameters into a chain holding one action, and the class creators rebuild actions
 * from a saved stream. Apply tests its entities first, and the actions that take part in estimates
 * then only count themselves unless the context is carrying out; world changes come after that
 * point. Items are found and removed by unique id through the ItemGiving helpers, while triggers,
 * deaths and resources go through global controllers, several of which are tested for null before
 * use. Serialize writes only when the stream is saving, so its field order must match the reads in
 * Create.
 */
#include "spells/items/ItemSpellActions.h"

#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionFactory.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/commands/CmdBase.h"
#include "gameserver/grid/CellTests.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/players/PlayerResources.h"
#include "spells/elements/CallElements.h"
#include "spells/toggles/GraspedToggle.h"
#include "spells/items/ItemGiving.h"
#include "spells/context/SpellBuildHelpers.h"
#include "spells/context/SpellContext.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/combat/OnDamage.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityQuery.h"
#include "world/entities/EntityTypes.h"

namespace {

// Ties each class name to the function that rebuilds the class from a stream. The string must stay
// equal to what GetClassName of that class returns.
const CVirtualClassCreator s_InfestCreator("CSpellAction_Infest", &CSpellAction_Infest::Create);
const CVirtualClassCreator s_StoneFormCreator("CSpellAction_ToggleStoneForm", &CSpellAction_ToggleStoneForm::Create);
const CVirtualClassCreator s_CorrosiveBreathCreator("CSpellAction_CorrosiveBreath",
                                                    &CSpellAction_CorrosiveBreath::Create);
const CVirtualClassCreator s_ShapeShiftBackCreator("CSpellAction_ClientShapeShiftBack",
                                                   &CSpellAction_ClientShapeShiftBack::Create);
const CVirtualClassCreator s_GraspCreator("CSpellAction_Grasp", &CSpellAction_Grasp::Create);
const CVirtualClassCreator s_SpellStealCreator("CSpellAction_SpellSteal", &CSpellAction_SpellSteal::Create);
const CVirtualClassCreator s_GiveResourceCreator("CSpellAction_GiveResource", &CSpellAction_GiveResource::Create);
const CVirtualClassCreator s_CurseTreeCreator("CSpellAction_CurseTree", &CSpellAction_CurseTree::Create);

// Other relation values exist as far as the tests here are concerned: an infestation treats
// everything but 2 as friendly, while a steal accepts nothing but 0 and 2.
constexpr BYTE kItemRelationAlly = 0;
constexpr BYTE kItemRelationEnemy = 2;
// The layer of fliers.
constexpr BYTE kItemAirLayer = 1;
// The entity kind of units.
constexpr BYTE kItemUnitKind = 1;

// Seen from the first entity's owner towards the second's. Both pointers must be non-null; the
// callers check that beforehand.
BYTE ItemRelation(const SEntity* from, const SEntity* to) { return GetPlayerRelation(from->Owner, to->Owner); }

void ItemWriteDamage(CXxxMemStream& stream, const SDamageTypeRef& damage) {
  XxxWriteDword(stream, damage.dwIndex);
  XxxWriteDword(stream, damage.dwUniqueId);
}

// Mirrors ItemWriteDamage: index first, unique id second.
SDamageTypeRef ItemReadDamage(CXxxMemStream& stream) {
  SDamageTypeRef damage;
  damage.dwIndex = XxxReadDword(stream);
  damage.dwUniqueId = XxxReadDword(stream);
  return damage;
}

// An index past the end gives null, which ItemKeyOfParam turns into an empty key, so a short
// parameter list still builds an action. The pointer refers into the list and must not outlive it.
const SActionParam* ItemParamAt(CActionParamList& params, int i) { return i < params.GetCount() ? &params[i] : nullptr; }
SDamageTypeRef ItemDamageParam(CActionParamList& params, int i) {
  return DamageTypeFromRef(spell_build::RefParam(params, i));
}

// 10208: damage type, friendly item, enemy item.
_TgActionChain* ItemBuildInfest(const SActionElementInfo&, CActionParamList& params) {
  return spell_build::ChainOf<CSpellAction_Infest>(ItemDamageParam(params, 0), ItemKeyOfParam(ItemParamAt(params, 1)),
                                                   ItemKeyOfParam(ItemParamAt(params, 2)));
}

// 10211: the stone-form item.
_TgActionChain* ItemBuildStoneForm(const SActionElementInfo&, CActionParamList& params) {
  return spell_build::ChainOf<CSpellAction_ToggleStoneForm>(ItemKeyOfParam(ItemParamAt(params, 0)));
}

// 10212: damage type, item, stack limit.
_TgActionChain* ItemBuildCorrosiveBreath(const SActionElementInfo&, CActionParamList& params) {
  return spell_build::ChainOf<CSpellAction_CorrosiveBreath>(ItemDamageParam(params, 0),
                                                            ItemKeyOfParam(ItemParamAt(params, 1)),
                                                            static_cast<LONG>(spell_build::IntParam(params, 2)));
}

// 10213: creature type, lifetime, the effect's visual words (the visual set
// stays empty until the text names one the game data knows).
_TgActionChain* ItemBuildCurseTree(const SActionElementInfo&, CActionParamList& params) {
  return spell_build::ChainOf<CSpellAction_CurseTree>(ItemKeyOfParam(ItemParamAt(params, 0)),
                                                      spell_build::FloatParam(params, 1));
}

// 10215: the shape-shift item.
_TgActionChain* ItemBuildShapeShiftBack(const SActionElementInfo&, CActionParamList& params) {
  return spell_build::ChainOf<CSpellAction_ClientShapeShiftBack>(ItemKeyOfParam(ItemParamAt(params, 0)));
}

// 10218: the grasp item; the flags are always 49.
_TgActionChain* ItemBuildGrasp(const SActionElementInfo&, CActionParamList& params) {
  // 49 is 0x01 + 0x10 + 0x20: size class 0, ground targets, strong lock. A grasp built here
  // therefore refuses fliers and the size classes 1 and 2.
  return spell_build::ChainOf<CSpellAction_Grasp>(ItemKeyOfParam(ItemParamAt(params, 0)), kGraspDefaultFlags);
}

// 10221: detach first (not used), radius.
_TgActionChain* ItemBuildSpellSteal(const SActionElementInfo&, CActionParamList& params) {
  return spell_build::ChainOf<CSpellAction_SpellSteal>(static_cast<DWORD>(spell_build::IntParam(params, 0)),
                                                       spell_build::FloatParam(params, 1));
}

// 10224: the first, second and fourth amounts.
_TgActionChain* ItemBuildGiveResource(const SActionElementInfo&, CActionParamList& params) {
  // The third parameter lands in the fourth slot: 5, 10 and 3 become the amounts 5, 10, 0, 3.
  return spell_build::ChainOf<CSpellAction_GiveResource>(
      spell_build::FloatParam(params, 0), spell_build::FloatParam(params, 1), spell_build::FloatParam(params, 2));
}

// Whether the steal may take the trigger from the target for the caster.
bool ItemStealable(const _EntityTriggerElement* trigger, BYTE relation) {
  // The two flags are independent: a trigger with both (0x1800) can be taken from either side, and
  // one with neither can't be taken at all.
  if ((trigger->m_dwFlags & kStealFromFriend) != 0 && relation == kItemRelationAlly) return true;
  return (trigger->m_dwFlags & kStealFromEnemy) != 0 && relation == kItemRelationEnemy;
}

// Returns the stealable trigger with the lowest index in the target's part. CanApply and Apply
// both choose through this function, so they agree on whether there is something to take.
_EntityTriggerElement* ItemFirstStealable(const SEntity* caster, const SEntity* target) {
  const EntityTriggerPart* part = g_pCAOnTrigger != nullptr ? g_pCAOnTrigger->GetTriggerPart(target) : nullptr;
  if (part == nullptr) return nullptr;
  // Depends on the two owners only, so one lookup serves all the target's triggers.
  const BYTE relation = ItemRelation(caster, target);
  for (int i = 0; i < part->GetCount(); ++i) {
    _EntityTriggerElement* trigger = part->GetAt(i);
    if (trigger != nullptr && ItemStealable(trigger, relation)) return trigger;
  }
  return nullptr;
}

bool ItemIsTreeWithWood(const SEntity* target) {
  if (target == nullptr || g_pCAOnGather == nullptr) return false;
  return g_pCAOnGather->GetResourceKind(target) == kCurseTreeResourceKind && g_pCAOnGather->GetAmount(target) != 0.0f;
}

}  // namespace

// A failed lookup returns 0, and the actions here read that as a refusal: 0 is below the
// infestation floor, not above the corrosion floor and not greater than 0 for a grasp.
float GetDamageImpression(const SEntity* entity, DWORD damageType) {
  Vec3 values{0.0f, 0.0f, 0.0f};
  if (entity == nullptr ||
      !AOnDamage::GetDamagePoint(&values, AOnDamage::GetRecord(entity), static_cast<int>(damageType)))
    return 0.0f;
  return values.z;
}

// Binds each element number to its builder. The numbers are the ones the definitions use, so a
// builder under the wrong number would read another element's parameters.
void XxxRegisterItemSpellActionBuilders() {
  SetActionElementCreator(10208, &spell_build::KeepingDefinition<&ItemBuildInfest>);
  SetActionElementCreator(10211, &spell_build::KeepingDefinition<&ItemBuildStoneForm>);
  SetActionElementCreator(10212, &spell_build::KeepingDefinition<&ItemBuildCorrosiveBreath>);
  SetActionElementCreator(10213, &spell_build::KeepingDefinition<&ItemBuildCurseTree>);
  SetActionElementCreator(10215, &spell_build::KeepingDefinition<&ItemBuildShapeShiftBack>);
  SetActionElementCreator(10218, &spell_build::KeepingDefinition<&ItemBuildGrasp>);
  SetActionElementCreator(10221, &spell_build::KeepingDefinition<&ItemBuildSpellSteal>);
  SetActionElementCreator(10224, &spell_build::KeepingDefinition<&ItemBuildGiveResource>);
}

// ---- CSpellAction_Infest

void CSpellAction_Infest::Apply(SActionContext* pContext) {
  SEntity* caster = GetCaster(pContext);
  SEntity* target = GetTargetEntity(pContext);
  if (!IsLivingEntity(caster) || !IsLivingEntity(target)) return;
  // The floor itself passes here, unlike in CorrosiveBreath, where a value equal to the floor is
  // refused.
  if (GetDamageImpression(target, m_DamageType.dwIndex) < kInfestImpressionFloor) return;
  // Only an enemy gets the enemy item; every other relation gets the friendly one.
  const SEntityTypeKey& chosen = ItemRelation(caster, target) == kItemRelationEnemy ? m_EnemyItem : m_FriendlyItem;
  // Only the item about to be given blocks the action. A target that carries the other one is
  // still infested and has its item exchanged below.
  if (FindCarriedItem(target, chosen.dwUniqueId) != nullptr) return;
  if (!IsCarryingOut(pContext)) {
    CountEstimate(pContext);
    return;
  }
  // Both items are taken off before the new one is given, so an infestation of one side replaces
  // that of the other instead of adding to it.
  RemoveCarriedItem(target, m_FriendlyItem.dwUniqueId);
  RemoveCarriedItem(target, m_EnemyItem.dwUniqueId);
  // Given before the caster is killed, because the caster is passed as the item's source.
  GiveItemOfKey(target, chosen, nullptr, caster);
  if (g_pCADie != nullptr) g_pCADie->ForceKill(caster, 0);
  // Added with OR, so that result bits set by earlier actions of the context survive.
  pContext->dwResultFlags |= kInfestResultFlags;
}

void CSpellAction_Infest::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  spell_build::WriteBaseWords(stream);
  // The image is 36 bytes: 12 of base words, then three pairs of index and unique id at 8 bytes
  // each.
  ItemWriteDamage(stream, m_DamageType);
  WriteItemKey(stream, m_FriendlyItem);
  WriteItemKey(stream, m_EnemyItem);
}

_VirtualStruct* CSpellAction_Infest::Create(CXxxMemStream& stream) {
  spell_build::ReadBaseWords(stream, kImageBytes);
  // Each read is its own statement because C++ leaves the evaluation order of call arguments open;
  // reading inside the constructor call could swap the items.
  const SDamageTypeRef damage = ItemReadDamage(stream);
  const SEntityTypeKey friendly = ReadItemKey(stream);
  const SEntityTypeKey enemy = ReadItemKey(stream);
  return XxxNewStruct<CSpellAction_Infest>(0, damage, friendly, enemy);
}

// ---- CSpellAction_ToggleStoneForm

_VirtualStruct* CSpellAction_ToggleStoneForm::Create(CXxxMemStream& stream) {
  return CreateToggle<CSpellAction_ToggleStoneForm>(stream);
}

void CSpellAction_ToggleStoneForm::Apply(SActionContext* pContext) {
  // Nothing is counted for an estimate: outside of carrying out, the toggle has no effect.
  if (!IsCarryingOut(pContext)) return;
  SEntity* target = GetTargetEntity(pContext);
  if (!IsLivingEntity(target)) return;
  // The removal doubles as the test of the current state: it returns false when the target carries
  // no such item, and only then is one given. The first use switches the form on, the next one
  // off.
  if (!RemoveCarriedItem(target, m_StoneItem.dwUniqueId)) GiveItemOfKey(target, m_StoneItem, nullptr, target);
}

// Index and unique id, the 8 bytes of kFieldBytes; LoadFields reads them back in the same order.
void CSpellAction_ToggleStoneForm::SaveFields(CXxxMemStream& stream) const { WriteItemKey(stream, m_StoneItem); }

void CSpellAction_ToggleStoneForm::LoadFields(CXxxMemStream& stream) { m_StoneItem = ReadItemKey(stream); }

// ---- CSpellAction_CorrosiveBreath

void CSpellAction_CorrosiveBreath::Apply(SActionContext* pContext) {
  SEntity* target = GetTargetEntity(pContext);
  if (target == nullptr || g_pCAOnTrigger == nullptr) return;
  if (GetDamageImpression(target, m_DamageType.dwIndex) <= kCorrosionImpressionFloor) return;
  if (!IsCarryingOut(pContext)) {
    CountEstimate(pContext);
    return;
  }
  // At the limit the new item replaces one old item: with a limit of 3 and 3 carried, one goes and
  // one comes, so 3 remain. One is removed at most, so a target above the limit keeps its count. A
  // limit of 0 still leaves one item on the target.
  if (g_pCAOnTrigger->CountEntityTriggers(target, m_Item.dwUniqueId) >= m_iStackLimit) {
    // The first of the item in the order of attachment is the oldest.
    RemoveCarriedItem(target, m_Item.dwUniqueId);
  }
  // The target is passed as the source, so the item isn't credited to the caster.
  GiveItemOfKey(target, m_Item, nullptr, target);
}

void CSpellAction_CorrosiveBreath::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  spell_build::WriteBaseWords(stream);
  ItemWriteDamage(stream, m_DamageType);
  WriteItemKey(stream, m_Item);
  // Closes the 32-byte image: 12 of base words, 8 for the damage type, 8 for the item, 4 for the
  // limit. Create casts the word back to LONG, which keeps a negative limit intact.
  XxxWriteDword(stream, static_cast<DWORD>(m_iStackLimit));
}

_VirtualStruct* CSpellAction_CorrosiveBreath::Create(CXxxMemStream& stream) {
  spell_build::ReadBaseWords(stream, kImageBytes);
  const SDamageTypeRef damage = ItemReadDamage(stream);
  const SEntityTypeKey item = ReadItemKey(stream);
  return XxxNewStruct<CSpellAction_CorrosiveBreath>(0, damage, item, static_cast<LONG>(XxxReadDword(stream)));
}

// ---- CSpellAction_ClientShapeShiftBack

void CSpellAction_ClientShapeShiftBack::Apply(SActionContext* pContext) {
  SEntity* target = GetTargetEntity(pContext);
  if (target == nullptr || target->pType == nullptr) return;
  // Only a target in the air layer needs a free place; any other goes straight on to the removal.
  if (target->ucLayer == kItemAirLayer) {
    // The owner's own copy of the type comes first, since it can differ from the shared one;
    // without a copy the target's type is used.
    const SEntityType* own = GetPlayerEntityType(static_cast<int>(target->pType->etiIndex.index), target->Owner);
    const SEntityType* current = own != nullptr ? own : target->pType;
    if (current->cTerrainIndex == 0) {
      // Receives the place that the search finds. Only the yes or no of the search matters here:
      // the target isn't moved to it.
      MapPos place = target->mpPos;
      // A search function that isn't set counts as no free place. The refusal comes before the
      // estimate, so a flier that can't land isn't counted either.
      if (g_pfnMorphFreePlace == nullptr ||
          !g_pfnMorphFreePlace(target->mpPos.GetMapGrid(), &place, current, kShapeShiftBackFreeDistance))
        return;
    }
  }
  if (!IsCarryingOut(pContext)) {
    CountEstimate(pContext);
    return;
  }
  // Removing the item is all that this action does itself; it neither changes the type nor the
  // layer.
  RemoveCarriedItem(target, m_ShiftItem.dwUniqueId);
}

void CSpellAction_ClientShapeShiftBack::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  spell_build::WriteBaseWords(stream);
  WriteItemKey(stream, m_ShiftItem);
}

_VirtualStruct* CSpellAction_ClientShapeShiftBack::Create(CXxxMemStream& stream) {
  spell_build::ReadBaseWords(stream, kImageBytes);
  return XxxNewStruct<CSpellAction_ClientShapeShiftBack>(0, ReadItemKey(stream));
}

// ---- CSpellAction_Grasp

bool CSpellAction_Grasp::CanApply(SEntity* pCaster, SEntity* pTarget) {
  if (pCaster == nullptr || pTarget == nullptr || pTarget->apData[ED_MOVE] == nullptr) return false;
  // Written as a negated comparison, so a value that is not a number is refused as well.
  if (!(GetDamageImpression(pTarget, 0) > 0.0f) || !IsLivingEntity(pTarget)) return false;
  const DWORD layer = pTarget->ucLayer == kItemAirLayer ? kGraspAir : kGraspGround;
  if ((m_dwGraspFlags & layer) == 0) return false;
  // A target without a type counts as size class 0.
  const BYTE sizeClass = pTarget->pType != nullptr ? pTarget->pType->cSizeType : BYTE{0};
  // The shift maps size class 0, 1 and 2 to the bits 0x01, 0x02 and 0x04. The range test has to
  // come first: class 3 would give 0x08, which is the air flag.
  if (sizeClass > 2 || (m_dwGraspFlags & (kGraspSizeClass0 << sizeClass)) == 0) return false;
  // Looked up in the caster's table, the same one from which Apply gives the item. A key that
  // names no type leaves nothing to find, and the test passes.
  const SEntityType* item = GetItemTypeOfKey(m_GraspItem, pCaster);
  return item == nullptr || FindCarriedItem(pTarget, item->etiIndex.dwUniqueId) == nullptr;
}

void CSpellAction_Grasp::Apply(SActionContext* pContext) {
  SEntity* caster = GetCaster(pContext);
  SEntity* target = GetTargetEntity(pContext);
  // Repeats the full test, which also covers null entities, so the code below may use both
  // pointers freely.
  if (!CanApply(caster, target)) return;
  if (!IsCarryingOut(pContext)) {
    CountEstimate(pContext);
    return;
  }
  StopEntityActivities(target);
  // The caster serves twice: as the owner of the type table and as the item's source. Without a
  // trigger or its chain there is no toggle to hold the grip, so the caster stays unlocked.
  _EntityTriggerElement* trigger = GiveItemOfKey(target, m_GraspItem, caster, caster);
  if (trigger == nullptr || trigger->m_pActionChain == nullptr) return;
  // A type that takes no damage in a grip: the grip lasts until it ends by
  // itself and its first hit-point change goes.
  if (target->pType != nullptr && (target->pType->ucGraspFlags & kGraspTypeNoDamage) != 0) {
    trigger->m_iLimit = 0;
    // FindByName reports through this global which chain holds the element. It is cleared first so
    // that the result of an earlier search can't be mistaken for this one.
    g_pLastSearchedChain = nullptr;
    _TgActElement* hit = trigger->m_pActionChain->FindByName("_TAE_StandardHpModify");
    if (hit != nullptr && g_pLastSearchedChain != nullptr) {
      // Unlinked before it is deleted; otherwise the chain would keep a pointer to a freed
      // element.
      g_pLastSearchedChain->m_Elements.Remove(hit);
      hit->Delete();
    }
  }
  // The grip: the holder is locked and holds the target until the grasped
  // toggle of the item is switched off. Without one nothing would ever
  // release the holder, so it is not locked.
  auto* grasped = static_cast<CToggleSpellAction_Grasped*>(trigger->m_pActionChain->FindByName(kGraspedElementName));
  if (grasped == nullptr) return;
  // The lock belongs to the toggle element, not to this action. The default flags of 49 contain
  // 0x20 and so choose the strong lock.
  grasped->m_HolderLock.Lock(caster, (m_dwGraspFlags & kGraspStrongLock) != 0 ? kGraspHolderStrongLock
                                                                             : kGraspHolderLock);
  if (CAttackPart* part = CAAttack::GetAttackPart(caster)) part->m_HeldEntity = target->Id;
  // The holder is kept as an id, and its type as index and unique id, so the toggle stores no
  // pointer to an entity or type that may go away.
  grasped->m_Holder = caster->Id;
  grasped->m_dwHolderTypeIndex = caster->pType != nullptr ? static_cast<DWORD>(caster->pType->etiIndex.index) : 0;
  grasped->m_dwHolderTypeUid = caster->pType != nullptr ? caster->pType->etiIndex.dwUniqueId : 0;
  if (g_pCAAttack != nullptr) {
    // The caster's id is stored only when the counter was raised, so the element shows whether it
    // has a share in the count.
    ++g_pCAAttack->m_iGraspCount;
    grasped->m_GraspCount = caster->Id;
  }
}

void CSpellAction_Grasp::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  spell_build::WriteBaseWords(stream);
  WriteItemKey(stream, m_GraspItem);
  XxxWriteDword(stream, m_dwGraspFlags);
}

_VirtualStruct* CSpellAction_Grasp::Create(CXxxMemStream& stream) {
  spell_build::ReadBaseWords(stream, kImageBytes);
  const SEntityTypeKey item = ReadItemKey(stream);
  return XxxNewStruct<CSpellAction_Grasp>(0, item, XxxReadDword(stream));
}

// ---- CSpellAction_SpellSteal

bool CSpellAction_SpellSteal::CanApply(SEntity* pCaster, SEntity* pTarget) {
  // Asks only whether something can be taken. Whether anyone nearby can receive it is not tested,
  // and Apply removes the effect in either case.
  return pCaster != nullptr && pTarget != nullptr && ItemFirstStealable(pCaster, pTarget) != nullptr;
}

void CSpellAction_SpellSteal::Apply(SActionContext* pContext) {
  SEntity* caster = GetCaster(pContext);
  SEntity* target = GetTargetEntity(pContext);
  if (caster == nullptr || target == nullptr) return;
  _EntityTriggerElement* trigger = ItemFirstStealable(caster, target);
  if (trigger == nullptr) return;
  if (!IsCarryingOut(pContext)) {
    CountEstimate(pContext);
    return;
  }
  // Taken from an enemy it goes to a friend of the caster, taken from a
  // friend to an enemy.
  const bool toFriend = ItemRelation(caster, target) == kItemRelationEnemy;
  // Type and unique id are copied out before the detaching, because the trigger may no longer be
  // usable when the receiver gets its item.
  const SEntityType* itemType = trigger->m_pDefinition;
  const DWORD uniqueId = trigger->GetItemTypeUniqueId();
  // The controller needs no null test here: ItemFirstStealable finds no trigger without it.
  g_pCAOnTrigger->DetachEntityTrigger(target, trigger);
  SEntity* receiver = nullptr;
  CEntityRangeQuery query;
  // The search is centred on the target, not on the caster.
  query.StartAtEntity(target, m_fRadius, false);
  while (SEntity* entity = query.Next()) {
    if (!IsLivingEntity(entity) || entity->pType == nullptr || entity->pType->cType != kItemUnitKind) continue;
    // An entity that already has the item is passed over, so the steal never gives it a second
    // one.
    if (FindCarriedItem(entity, uniqueId) != nullptr) continue;
    const BYTE relation = ItemRelation(caster, entity);
    // The relation is taken from the caster: an effect stolen from an enemy needs a receiver with
    // relation 0, one stolen from a friend needs relation 2. The target itself therefore never
    // qualifies.
    if (toFriend ? relation != kItemRelationAlly : relation != kItemRelationEnemy) continue;
    // The first match in the order of the query wins; distances are not compared.
    receiver = entity;
    break;
  }
  query.End();
  // The old trigger goes in every case (it is no longer attached).
  if (trigger->m_bAttached == 0) g_pCAOnTrigger->RemoveEntityTrigger(target, trigger);
  // The receiver gets a new trigger built from the type, with itself as the source, rather than
  // the old object. Without a receiver the effect is simply lost.
  if (receiver != nullptr && itemType != nullptr)
    g_pCAOnTrigger->AddItemTrigger(receiver, itemType, receiver->Id, nullptr, nullptr);
}

void CSpellAction_SpellSteal::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  spell_build::WriteBaseWords(stream);
  XxxWriteDword(stream, m_dwDetachFirst);
  XxxWriteFloat(stream, m_fRadius);
}

_VirtualStruct* CSpellAction_SpellSteal::Create(CXxxMemStream& stream) {
  spell_build::ReadBaseWords(stream, kImageBytes);
  const DWORD detach = XxxReadDword(stream);
  auto* action = XxxNewStruct<CSpellAction_SpellSteal>(0, detach, XxxReadFloat(stream));
  // The constructor ignores its first argument and leaves the field at 1, so the saved value has
  // to be set afterwards to survive a round trip.
  action->m_dwDetachFirst = detach;
  return action;
}

// ---- CSpellAction_GiveResource

void CSpellAction_GiveResource::Apply(SActionContext* pContext) {
  if (!IsCarryingOut(pContext)) return;
  SEntity* caster = GetCaster(pContext);
  // The owner is used as an index into the player records, so an owner outside the player slots
  // gets nothing.
  if (caster == nullptr || caster->Owner >= kPlayerSlotCount) return;
  CPlayerResources::Add(g_aPlayerRecords[caster->Owner], m_afAmounts, kGiveResourceReason, GetTargetEntity(pContext));
}

void CSpellAction_GiveResource::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  spell_build::WriteBaseWords(stream);
  // All four slots are written, the third included: 12 bytes of base words and 16 of amounts make
  // the 28-byte image.
  for (float amount : m_afAmounts) XxxWriteFloat(stream, amount);
}

_VirtualStruct* CSpellAction_GiveResource::Create(CXxxMemStream& stream) {
  spell_build::ReadBaseWords(stream, kImageBytes);
  auto* action = XxxNewStruct<CSpellAction_GiveResource>(0);
  for (float& amount : action->m_afAmounts) amount = XxxReadFloat(stream);
  return action;
}

// ---- CSpellAction_CurseTree

CSpellAction_CurseTree::CSpellAction_CurseTree(const CSpellAction_CurseTree& other)
    : CSpellAction(other),
      m_pChain(spell_build::CloneChain(other.m_pChain)),
      m_vsEffect(other.m_vsEffect),
      m_Creature(other.m_Creature),
      m_fLifetime(other.m_fLifetime) {}

// The action owns its chain. The copy constructor clones it, so that each copy deletes a chain of
// its own.
CSpellAction_CurseTree::~CSpellAction_CurseTree() { DeleteActionChain(&m_pChain); }

bool CSpellAction_CurseTree::CanApply(SEntity*, SEntity* pTarget) { return ItemIsTreeWithWood(pTarget); }

void CSpellAction_CurseTree::Apply(SActionContext* pContext) {
  SEntity* caster = GetCaster(pContext);
  SEntity* tree = GetTargetEntity(pContext);
  if (!ItemIsTreeWithWood(tree)) return;
  if (!IsCarryingOut(pContext)) {
    CountEstimate(pContext);
    return;
  }
  // Tested only after the estimate: an estimate needs just the tree, while carrying out needs an
  // owner for the creature.
  if (caster == nullptr) return;
  // Place, position and map are taken before the tree is killed, as the creature is created from
  // them afterwards.
  const MapPos place = tree->mpPos;
  Vec3 position = tree->fpPos;
  SEntity* map = place.eidMap.Resolve();
  if (g_pCADie != nullptr) g_pCADie->ForceKill(tree, 0);
  // The index is passed on as a WORD. 65535 still fits; 65536 would be cut to 0 and name a
  // different type.
  if (g_pEntityManager == nullptr || m_Creature.dwIndex > 0xFFFFu) return;
  SEntity* creature = g_pEntityManager->CreateEntity(kCurseTreeCreateKind, map, place.GetCell(),
                                                     static_cast<WORD>(m_Creature.dwIndex), caster->Owner, &position, 1,
                                                     nullptr, &place, 0.0f);
  if (creature == nullptr) return;
  // A lifetime of 0 adds no timed trigger. Otherwise seconds become milliseconds: 2.5 gives 2500.
  if (m_fLifetime != 0.0f && g_pCAOnTrigger != nullptr)
    g_pCAOnTrigger->AddTimedItemTrigger(creature, static_cast<DWORD>(m_fLifetime * 1000.0f));
}

_TgActElement** CSpellAction_CurseTree::GetElementParam(int index) {
  // Hands out the address of the chain pointer, not the chain, so a caller can fill or replace it.
  // The cast only fits the slot to the base class's signature; what it holds is still a chain.
  if (index == 0) return reinterpret_cast<_TgActElement**>(&m_pChain);
  return CSpellAction::GetElementParam(index);
}

SVisualSet* CSpellAction_CurseTree::GetVisualSetParam(int index) {
  return index == 0 ? &m_vsEffect : CSpellAction::GetVisualSetParam(index);
}

void CSpellAction_CurseTree::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  // Base words, the chain pointer and the visual set's words.
  for (DWORD i = 0; i < (kCurseTreeImageBytes - 12) / 4; ++i) XxxWriteDword(stream, 0);
  // Nine zero words (36 bytes) precede this, so the key and the lifetime fill the last 12 of the
  // 48 bytes. The chain and the visual set follow behind the image.
  WriteItemKey(stream, m_Creature);
  XxxWriteFloat(stream, m_fLifetime);
  SerializeTgActionChainPtr(&m_pChain, stream);
  m_vsEffect.Serialize(stream);
}

_VirtualStruct* CSpellAction_CurseTree::Create(CXxxMemStream& stream) {
  // The whole image is checked before the skip. The 36 skipped bytes are placeholders: the chain
  // and the visual set are read from their own data further on.
  stream.EnsureReadable(kCurseTreeImageBytes);
  stream.Skip(kCurseTreeImageBytes - 12);
  const SEntityTypeKey creature = ReadItemKey(stream);
  const float lifetime = XxxReadFloat(stream);
  auto* action = XxxNewStruct<CSpellAction_CurseTree>(0, creature, lifetime);
  // Reading the chain or the visual set can throw. Nobody else knows the new action yet, so it is
  // deleted here before the exception goes on.
  try {
    SerializeTgActionChainPtr(&action->m_pChain, stream);
    action->m_vsEffect.Release();
    action->m_vsEffect.Serialize(stream);
  } catch (...) {
    action->Delete();
    throw;
  }
  return action;
}
