/*
 * Carries out spell elements that pass work on: they run action chains on one unit, on a player's
 * units of one type or over an area, exchange products, morph a target, switch weapons on, test
 * for a trigger, or kill. Operands are read from the context and handles resolved to objects,
 * which then go to RunActionChain or to a global controller; other elements take caster or target
 * straight from the context. Each Execute returns 0 whatever happened, so results show only in the
 * world or in the context's totals, flags and items. Elements that wrap another element own it,
 * cloning it on copy and deleting it at the end.
 */
#include "spells/elements/CallElements.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/CellTests.h"
#include "gameserver/players/PlayerRecords.h"
#include "spells/context/ActionContext.h"
#include "spells/researches/Researches.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/SelfDestruct.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/control/ActionChain.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/production/MorphController.h"
#include "world/attributes/production/ProduceController.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/math/Vectors.h"
#include "world/shapes/GridShape.h"
#include "world/worldgrid/WorldGrid.h"

// The search for a free place goes through this pointer so that it can be replaced. While it is
// null, _TAE_ECall_MorphToType treats every morph that needs a free place as impossible.
PFN_MORPHFREEPLACE g_pfnMorphFreePlace = &FindFreePositionNear;

namespace {

// Both objects do their work in their constructors, during static initialisation, by tying a class
// name to its Create function. Nothing else in the file reads them, yet dropping one would drop
// that link.
const CVirtualClassCreator s_KillEntityCreator("_TAE_KillEntity", &_TAE_KillEntity::Create);
const CVirtualClassCreator s_EradicateEntityCreator("_TAE_EradicateEntity", &_TAE_EradicateEntity::Create);

// The outcome of the read is not checked. Starting from 0 means that an item ReadActionItem leaves
// unwritten counts as handle, index or mode 0. The byte and word readers below work the same way
// and ask for just their own width.
DWORD CallReadDword(SActionContext* context, DWORD item) {
  DWORD value = 0;
  ReadActionItem(context, item, &value, sizeof value);
  return value;
}

BYTE CallReadByte(SActionContext* context, DWORD item) {
  BYTE value = 0;
  ReadActionItem(context, item, &value, sizeof value);
  return value;
}

WORD CallReadWord(SActionContext* context, DWORD item) {
  WORD value = 0;
  ReadActionItem(context, item, &value, sizeof value);
  return value;
}

// Takes the pointer by reference and nulls it, so a second call does nothing. The object is ended
// through its own Delete, not through a delete expression.
template <typename T>
void CallDeleteOwned(T*& object) {
  if (object != nullptr) object->Delete();
  object = nullptr;
}

// The entity whose handle the operand holds.
SEntity* CallEntityAt(SActionContext* context, DWORD operand) {
  return ResolveActionEntity(CallReadDword(context, operand));
}

void KillVictim(SActionContext* context, DWORD victim) {
  SEntity* entity = CallEntityAt(context, victim);
  if (entity != nullptr && g_pCADie != nullptr) g_pCADie->ForceKill(entity, 0);
}

// Writes the class id and then four dwords: three zeros and the victim operand. LoadKillRecord
// relies on this layout, so the two have to change together.
void SaveKillRecord(CXxxMemStream& stream, const _TgActElement& element, DWORD victim) {
  // Nothing happens on a loading stream, because a loaded element gets its victim through Create
  // instead.
  if (!stream.IsSaving()) return;
  element.SaveClassId(stream);
  XxxWriteDword(stream, 0);
  XxxWriteDword(stream, 0);
  XxxWriteDword(stream, 0);
  XxxWriteDword(stream, victim);
}

DWORD LoadKillRecord(CXxxMemStream& stream) {
  stream.EnsureReadable(kKillEntityRecordSize);
  // Steps over the three zero dwords, 3 * 4 = 12 bytes, to reach the victim. The length check
  // stands ahead of it so that the whole record is tested before the position moves.
  stream.Skip(12);
  return XxxReadDword(stream);
}

}  // namespace

// ---- _TAE_ExecAction_ECall

DWORD _TAE_ExecAction_ECall::Execute(SActionContext* pContext) {
  if (pContext == nullptr) return 0;
  const DWORD caster = CallReadDword(pContext, dwCaster);
  const DWORD target = CallReadDword(pContext, dwTarget);
  const DWORD kind = CallReadDword(pContext, dwKind);
  // The cast yields null for an object of another kind as well as for a handle that resolves to
  // nothing, so the single test below covers both.
  auto* tree = dynamic_cast<_TgActElement*>(ResolveActionObject(CallReadDword(pContext, dwTree)));
  const DWORD mode = CallReadDword(pContext, dwMode);
  const BYTE killParameter = CallReadByte(pContext, dwKillParameter);
  const BYTE relation = CallReadByte(pContext, dwRelation);
  const BYTE owner = CallReadByte(pContext, dwOwner);
  if (tree == nullptr) return 0;
  // The chain's totals and flags are dropped here; the calling context learns nothing of them.
  SActionChainResult ignored;
  RunActionChainOnHandles(&ignored, caster, target, kind, tree, mode, killParameter, relation, owner, 0, 0, 0);
  return 0;
}

// ---- _TAE_ECall_ERA_OnAPEByT

_TAE_ECall_ERA_OnAPEByT::_TAE_ECall_ERA_OnAPEByT(const _TAE_ECall_ERA_OnAPEByT& other)
    : _TgActElement(other),
      dwReference(other.dwReference),
      dwTypeIndex(other.dwTypeIndex),
      pElement(CloneActionElement(other.pElement)) {}

// The copy constructor clones pElement, so each instance deletes an element of its own. Sharing
// the pointer would delete it twice.
_TAE_ECall_ERA_OnAPEByT::~_TAE_ECall_ERA_OnAPEByT() { CallDeleteOwned(pElement); }

DWORD _TAE_ECall_ERA_OnAPEByT::Execute(SActionContext* pContext) {
  if (pContext == nullptr || pElement == nullptr) return 0;
  SEntity* reference = CallEntityAt(pContext, dwReference);
  if (reference == nullptr) return 0;
  // Copied before the loop, so the selection stays with this player even if a chain changes the
  // owner of the reference. The reference itself is not left out when it has the wanted type.
  const BYTE owner = reference->Owner;
  SEntitySlotIterator slots(nullptr);
  while (SEntity* entity = slots.Next()) {
    if (entity->Owner != owner || entity->wTypeIndex != dwTypeIndex) continue;
    SActionChainResult ignored;
    RunActionChain(&ignored, reference, entity, kActionKindHit, pElement, 1, 5, 0, owner, 0, nullptr, nullptr);
  }
  return 0;
}

// ---- production

DWORD _TAE_ECall_MProduceIx::Execute(SActionContext* pContext) {
  if (pContext == nullptr) return 0;
  SEntity* entity = CallEntityAt(pContext, dwEntity);
  if (entity == nullptr || g_pCAProduce == nullptr) return 0;
  // Changes the products of this one unit; _TAE_ETCall_MProduceShellIx below edits the type's
  // shell instead.
  g_pCAProduce->ReplaceProduct(entity, CallReadWord(pContext, dwOldIndex), CallReadWord(pContext, dwNewIndex));
  return 0;
}

DWORD _TAE_ETCall_MProduceShellIx::Execute(SActionContext* pContext) {
  if (pContext == nullptr) return 0;
  SEntityType* type = ResolveActionEntityType(CallReadDword(pContext, dwType));
  const WORD oldIndex = CallReadWord(pContext, dwOldIndex);
  const WORD newIndex = CallReadWord(pContext, dwNewIndex);
  if (type == nullptr || !type->ProduceShell) return 0;
  // The game data names a shell's products by their unique id alone (their
  // index is 0 until a table sets it): an entry is the old type's by either.
  const SEntityType* replaced = GetEntityType(oldIndex);
  for (SProduceableType& entry : type->ProduceShell->produceableTypes) {
    // A nonzero index decides alone; the unique id counts only while the index is 0. With old
    // index 7, an entry with index 7 matches, and so does one with index 0 and type 7's unique id,
    // but index 9 does not match even with that same id.
    const bool old = entry.eti.index != 0
                         ? entry.eti.index == oldIndex
                         : replaced != nullptr && entry.eti.dwUniqueId == replaced->etiIndex.dwUniqueId;
    if (!old) continue;
    const SEntityType* replacement = GetEntityType(newIndex);
    entry.eti.index = newIndex;
    // Index and unique id are replaced together so that they keep naming one type. If the new
    // index has no type, the id becomes 0 while the index is stored all the same.
    entry.eti.dwUniqueId = replacement != nullptr ? replacement->etiIndex.dwUniqueId : 0;
    // Only the first matching entry is replaced; a second entry for the old type would stay.
    break;
  }
  return 0;
}

// ---- the area run

bool IsInFrontOfCaster(const SEntity* caster, const SEntity* entity, float centreX, float centreY) {
  // With no caster there is no facing to test against, so the entity passes. The area run relies
  // on this when no shooter was found.
  if (caster == nullptr || entity == nullptr) return true;
  const float facingX = SinDeg(caster->Dir);
  const float facingY = CosDeg(caster->Dir);
  // Signed distance along the facing, measured from the given centre and not from the caster. At
  // Dir 0 the facing is (0, 1): with centre (10.5, 10.5), an entity at (12, 9.5) gives 1.5 * 0 +
  // (-1) * 1 = -1, one unit behind.
  const float along = (entity->fpPos.x - centreX) * facingX + (entity->fpPos.y - centreY) * facingY;
  if (along >= 0.0f) return true;
  const float radius = entity->pType != nullptr && entity->pType->OnWorldShell ? entity->pType->OnWorldShell->fRadius : 0.0f;
  // An entity behind the line still counts while it is nearer than a share of its own radius.
  // Without a world shell the radius is 0 and nothing behind the line passes.
  return -along < kAreaFrontTolerance * radius;
}

_TAE_MPCall_ExecECallActionInArea::_TAE_MPCall_ExecECallActionInArea(const _TAE_MPCall_ExecECallActionInArea& other)
    : _TgActElement(other),
      pElement(CloneActionElement(other.pElement)),
      fMinDistance(other.fMinDistance),
      fMaxDistance(other.fMaxDistance),
      dwFilter(other.dwFilter),
      bLayerMask(other.bLayerMask),
      bFrontOnly(other.bFrontOnly) {}

_TAE_MPCall_ExecECallActionInArea::~_TAE_MPCall_ExecECallActionInArea() { CallDeleteOwned(pElement); }

void _TAE_MPCall_ExecECallActionInArea::Describe(CStringBuffer* pText, DWORD dwFlags, SEntity* pEntity) {
  if (pElement != nullptr) pElement->Describe(pText, dwFlags, pEntity);
}

// Answers for the wrapped element alone; the distances and filters of the area play no part.
DWORD _TAE_MPCall_ExecECallActionInArea::ModifyValues(float* pValues) {
  return pElement != nullptr ? pElement->ModifyValues(pValues) : 0;
}

DWORD _TAE_MPCall_ExecECallActionInArea::Execute(SActionContext* pContext) {
  if (pContext == nullptr || pElement == nullptr) return 0;
  SEntity* target = GetContextTarget(pContext);
  if (target == nullptr) return 0;
  SEntity* caster = GetContextCaster(pContext);
  if (pContext->dwKind == 4) {
    // For kind 4 the context's caster is replaced by the shooter recorded for the target. It may
    // be null, in which case relations are judged from kGlobalTypeOwnerByte.
    caster = g_pCASelfDestruct != nullptr ? g_pCASelfDestruct->GetShooter(target) : nullptr;
  } else if (pContext->dwKind != kActionKindHit) {
    return 0;
  }
  CWorldAttribute* world = GetEntityWorld(target);
  if (world == nullptr) return 0;
  // The target's cell in world units; the world grid's cells are twice as
  // large.
  CellPos cell;
  CellPosFromVec3(&cell, target->fpPos);
  const float centreX = static_cast<float>(cell.x) + 0.5f;
  const float centreY = static_cast<float>(cell.y) + 0.5f;
  // Halve changes cell in place, so the centre has to be computed before it. Cell (20, 30) gives
  // the centre (20.5, 30.5) and then the grid cell (10, 15).
  cell.Halve();
  // Rounded up so that the query covers the whole radius: a maximum of 2.3 gives reach 3, and the
  // exact limit is applied to each entity below. The clamp keeps the reach within what the shapes
  // offer.
  const int reach = std::clamp(static_cast<int>(std::ceil(fMaxDistance)), 0, kMaxShapeRange);
  CAreaQuery* query = CAreaQuery::Begin(world, cell.x, cell.y, FindGridShape(0), reach, nullptr, true, 1,
                                        "ExecECallActionInArea", __LINE__);
  if (query == nullptr) return 0;
  const DWORD mode = pContext->dwMode;
  const BYTE casterOwner = caster != nullptr ? caster->Owner : kGlobalTypeOwnerByte;
  for (;;) {
    // An acting run may change the world between two steps, because the chain runs inside the
    // loop, so it takes the rescanning step. The loop is left only by break, which keeps the End
    // call after it certain.
    SEntity* entity = mode == 2 ? query->Next() : query->NextRescan();
    if (entity == nullptr) break;
    if (entity->Id.kind >= 3 || entity->DeadTime != 0) continue;
    float distance = 0.0f;
    // The dword holds the bits of a float, so they are copied and not converted: 0x40000000 has to
    // read as 2.0, where a cast would give 1073741824.
    std::memcpy(&distance, &query->m_dwOffsetValue, sizeof distance);
    // The range includes the minimum and excludes the maximum: with 1 and 3, a distance of 1.0
    // stays and 3.0 is dropped. The negated comparison also drops a NaN.
    if (distance < fMinDistance || !(distance < fMaxDistance)) continue;
    if (IsGarrisonedEntity(entity)) continue;
    // The layer plus one is itself the mask to test: layer 0 needs bit 1 and layer 1 needs bit 2.
    if ((bLayerMask & static_cast<BYTE>(entity->ucLayer + 1)) == 0) continue;
    const BYTE relation = GetPlayerRelation(casterOwner, entity->Owner);
    // The filter bits name the relations to leave out, so a filter of 0 lets all of them through.
    if ((relation == kRelationEnemy && (dwFilter & kAreaSkipHostile) != 0) ||
        (relation == kRelationNeutral && (dwFilter & kAreaSkipNeutral) != 0) ||
        (relation == kRelationAlly && (dwFilter & kAreaSkipFriendly) != 0))
      continue;
    if (bFrontOnly != 0 && !IsInFrontOfCaster(caster, entity, centreX, centreY)) continue;
    SActionChainResult outcome;
    RunActionChain(&outcome, caster, entity, kActionKindHit, pElement, mode, pContext->bPlayerByte, relation,
                   casterOwner, 0, nullptr, nullptr);
    // Gathered over all entities, but only an estimate hands the flags on; the other modes clear
    // them after the loop.
    pContext->dwResultFlags |= outcome.dwFlags;
    // Effects on enemies raise the totals and effects on anyone else lower them: 30 on an enemy
    // and 10 on an ally leave 20. The result byte is likewise set by enemies alone.
    if (relation == kRelationEnemy) {
      pContext->fTotalA += outcome.fA;
      pContext->fTotalB += outcome.fB;
      if (outcome.bByte != 0) pContext->bResultByte = 1;
    } else {
      pContext->fTotalA -= outcome.fA;
      pContext->fTotalB -= outcome.fB;
    }
  }
  query->End();
  // The kills of the area are not the kill of the element's own target.
  if (mode != 2) pContext->dwResultFlags = 0;
  return 0;
}

// ---- _TAE_ECall_MorphToType

DWORD _TAE_ECall_MorphToType::Execute(SActionContext* pContext) {
  if (pContext == nullptr) return 0;
  SEntity* target = GetContextTarget(pContext);
  // The id has to lead back to this very object; otherwise the entity is no longer the one
  // registered under it.
  if (target == nullptr || target->Id.Resolve() != target) return 0;
  const SEntityType* newType = GetPlayerEntityType(static_cast<int>(dwIndex), target->Owner);
  if (target->ucLayer == 1 && newType != nullptr && newType->cTerrainIndex == 0) {
    // The search works on a copy of the position. Only whether a place exists matters here, as the
    // place found is not passed to QueueMorph.
    MapPos place = target->mpPos;
    if (g_pfnMorphFreePlace == nullptr ||
        !g_pfnMorphFreePlace(target->mpPos.GetMapGrid(), &place, newType, kMorphFreePlaceRadius))
      return 0;
  }
  // Placed after the search, so a morph without room counts nothing, and before the exchange, so
  // an estimate leaves the player's types unchanged.
  if (pContext->dwMode == 2) {
    pContext->fTotalA += 1.0f;
    pContext->fTotalB += 1.0f;
    return 0;
  }
  // The present type and the new one exchange their morph partners when
  // both name one (never type 64's).
  SEntityType* present =
      target->pType != nullptr ? GetPlayerEntityType(static_cast<int>(target->pType->etiIndex.index), target->Owner)
                               : nullptr;
  SEntityType* partner = GetPlayerEntityType(static_cast<int>(dwIndex), target->Owner);
  // If the present type names X and the new one Y, they name Y and X afterwards. This edits the
  // owner's type records and so concerns more than this one unit.
  if (present != nullptr && partner != nullptr && present != partner && !present->etiExchanged.IsNone() &&
      !partner->etiExchanged.IsNone() && present->etiIndex.dwUniqueId != kMorphSwapExemptType)
    std::swap(present->etiExchanged, partner->etiExchanged);
  // The lookups above go by dwIndex and the morph by dwUniqueId, so both fields have to describe
  // the same type.
  if (g_pCAMorph != nullptr) g_pCAMorph->QueueMorph(target, dwUniqueId, 0);
  return 0;
}

// ---- weapons and triggers

DWORD _ECall_ActivateWeapon::Execute(SActionContext* pContext) {
  SEntity* target = GetContextTarget(pContext);
  if (target == nullptr) return 0;
  // Clears one bit on this unit's own weapon and leaves its other flags alone; a weapon already on
  // stays as it is.
  if (CWeapon* weapon = CAAttack::GetWeapon(target, bWeapon)) weapon->m_dwFlags &= ~kWeaponSwitchedOff;
  return 0;
}

DWORD _ETCall_ActivateWeapon::Execute(SActionContext* pContext) {
  if (pContext == nullptr) return 0;
  // Here the context's target is read as the handle of a type, not of a unit, and the flag is
  // cleared in the type's weapon shell.
  SEntityType* type = ResolveActionEntityType(pContext->dwTarget);
  if (type == nullptr || !type->AttackShell || dwWeapon >= type->AttackShell->weapons.size()) return 0;
  if (WeaponShell* shell = type->AttackShell->weapons[dwWeapon].pWeapon) shell->dwFlags &= ~kWeaponSwitchedOff;
  return 0;
}

DWORD _TAE_EntityTriggerNumByTypePresentOnEntity::Execute(SActionContext* pContext) {
  if (pContext == nullptr) return 0;
  SEntity* caster = GetContextCaster(pContext);
  const BYTE present =
      caster != nullptr && g_pCAOnTrigger != nullptr && g_pCAOnTrigger->FindEntityTriggerByKind(caster, dwKind) != nullptr
          ? 1
          : 0;
  // Written even without a caster or controller, so a later reader finds a definite 0. The value
  // is a presence flag and not a count: several triggers of the kind still give 1.
  WriteActionItem(pContext, dwResult, &present, sizeof present);
  return 0;
}

// ---- the killing elements

DWORD _TAE_KillEntity::Execute(SActionContext* pContext) {
  if (pContext != nullptr) KillVictim(pContext, dwVictim);
  return 0;
}

void _TAE_KillEntity::Serialize(CXxxMemStream& stream) { SaveKillRecord(stream, *this, dwVictim); }

_VirtualStruct* _TAE_KillEntity::Create(CXxxMemStream& stream) {
  // The record is read before the object is made, so a read that throws leaves nothing to free.
  const DWORD victim = LoadKillRecord(stream);
  return XxxNewStruct<_TAE_KillEntity>(0, victim);
}

DWORD _TAE_EradicateEntity::Execute(SActionContext* pContext) {
  if (pContext != nullptr) KillVictim(pContext, dwVictim);
  return 0;
}

// Applies to any pair of entities, null included, as neither argument is looked at.
bool _TAE_EradicateEntity::CanApply(SEntity*, SEntity*) { return true; }

void _TAE_EradicateEntity::Serialize(CXxxMemStream& stream) { SaveKillRecord(stream, *this, dwVictim); }

// Shares the record layout with _TAE_KillEntity but needs its own Create, since the class built
// here is what tells the two apart after loading.
_VirtualStruct* _TAE_EradicateEntity::Create(CXxxMemStream& stream) {
  const DWORD victim = LoadKillRecord(stream);
  return XxxNewStruct<_TAE_EradicateEntity>(0, victim);
}
