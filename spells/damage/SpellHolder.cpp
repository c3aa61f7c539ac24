/*
 * Creates entities of up to three held types at a spell's target and answers questions about them
 * through the types' own actions. Two game-data rows build the holder, and Create rebuilds it from
 * a saved stream. Carrying out goes from Apply to SpawnHeld, with the target's map entity and
 * level record deciding on which maps the entities appear. Target collection takes another path:
 * it picks one type and passes the query to the action chains of that type's triggers. The list
 * and name searches go through the item actions of the global types.
 */
#include "spells/damage/SpellHolder.h"

#include <cmath>
#include <cstring>

#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionFactory.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/server/GameServer.h"
#include "spells/context/SpellBuildHelpers.h"
#include "spells/context/SpellContext.h"
#include "world/attributes/combat/SelfDestruct.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/math/Vectors.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

// Registered during static initialisation under the class name, so renaming the string would leave
// records saved under it without a creator.
const CVirtualClassCreator s_HolderCreator("CSpellHolder", &CSpellHolder::Create);

// The grid position of a float coordinate: 0.5 less 1/2046 off, rounded to
// nearest.
constexpr float kHolderGridBias = 0.4995112f;

// In effect a floor: 7.3 gives 6.80 and rounds to 7. The bias stays just under 0.5 so that a whole
// number is no tie: 7.0 gives 6.5005 and rounds to 7, while 6.5 would round to the even 6.
SHORT HolderGridPos(float value) { return static_cast<SHORT>(std::lrintf(value - kHolderGridBias)); }

void HolderWriteKey(CXxxMemStream& stream, const SEntityTypeKey& key) {
  XxxWriteDword(stream, key.dwIndex);
  XxxWriteDword(stream, key.dwUniqueId);
}
SEntityTypeKey HolderReadKey(CXxxMemStream& stream) {
  SEntityTypeKey key;
  key.dwIndex = XxxReadDword(stream);
  key.dwUniqueId = XxxReadDword(stream);
  return key;
}
SEntityTypeKey HolderKey(const SActionRef& ref) { return SEntityTypeKey{ref.dwValue, ref.dwUniqueId}; }

// The level record of the entity's level (its map entity's shelter data);
// null without one.
// The map entity of the entity's level: its world's, else the one its map
// position names.
SEntity* HolderMapEntity(const SEntity* entity) {
  if (entity == nullptr) return nullptr;
  const CWorldAttribute* world = GetEntityWorld(entity);
  // The world's map entity comes first; the entity's own map position serves only when there is no
  // world or the world has no map entity.
  SEntity* map = world != nullptr ? world->GetMapEntity() : nullptr;
  return map != nullptr ? map : entity->mpPos.eidMap.Resolve();
}

const SOnShelterData* HolderLevel(const SEntity* entity) {
  if (entity == nullptr) return nullptr;
  CWorldAttribute* world = GetEntityWorld(entity);
  const SOnShelterData* layer = world != nullptr ? GetPlacementMapLayer(world) : nullptr;
  if (layer != nullptr) return layer;
  const SEntity* map = entity->mpPos.eidMap.Resolve();
  return map != nullptr ? map->GetOnShelter() : nullptr;
}

// The item action of the global type of the key; null without one.
_TgActionChain* HolderItemAction(const SEntityTypeKey& key) {
  // Looks up by index in the global table, with index 0 meaning no type. The chain returned still
  // belongs to the type, so callers must not delete it.
  const SEntityType* type = key.dwIndex != 0 ? GetEntityType(static_cast<int>(key.dwIndex)) : nullptr;
  return type != nullptr && type->EntityItemType != nullptr ? type->EntityItemType->pAction.pChain : nullptr;
}

// 10100: own level only; 10110: own level, second-link type, first-link type.
_TgActionChain* BuildHolder(const SActionElementInfo& info, CActionParamList& params) {
  using namespace spell_build;
  const SEntityTypeKey own = HolderKey(RefParam(params, 0));
  // The row gives the second-link type as parameter 1 and the first-link type as parameter 2,
  // while the constructor takes the first link before the second; hence the crossed order.
  if (info.iId == 10110)
    return ChainOf<CSpellHolder>(own, HolderKey(RefParam(params, 2)), HolderKey(RefParam(params, 1)));
  return ChainOf<CSpellHolder>(own, SEntityTypeKey{}, SEntityTypeKey{});
}

}  // namespace

// Finds the type by unique id, then creates the entity for the caster's owner at the target's
// centre. The steps after creation fill in the new entity, so they run only once it exists. A
// missing caster, type or entity manager gives null before anything is made.
SEntity* CSpellHolder::SpawnHeld(SActionContext* pContext, const SEntityTypeKey& key, SEntity* mapEntity) {
  SEntity* caster = GetCaster(pContext);
  const SEntityType* type = GetEntityTypeByUniqueId(key.dwUniqueId);
  if (caster == nullptr || type == nullptr || g_pEntityManager == nullptr) return nullptr;
  Vec3 position = GetTargetCenter(pContext);
  CellPos cell;
  cell.x = HolderGridPos(position.x);
  cell.y = HolderGridPos(position.y);
  SEntity* made = g_pEntityManager->CreateEntity(kHeldCreateKind, mapEntity, cell, type->etiIndex.index, caster->Owner,
                                                 &position, 1, nullptr, nullptr, 0.0f);
  if (made == nullptr) return nullptr;
  // The vector runs from the new entity to the caster, so the entity faces back to where the spell
  // came from. It needs the centre the entity received at creation.
  Vec2 towards{caster->fpCenterPos.x - made->fpCenterPos.x, caster->fpCenterPos.y - made->fpCenterPos.y};
  made->Dir = Vec2Angle(&towards);
  // The origin of a chain of spawned entities stays the first caster.
  made->LastId = caster->LastId;
  // The attack value is copied at this moment, for an entity that has a self-destruct part.
  if (g_pCASelfDestruct != nullptr)
    if (SelfDestructPart* part = g_pCASelfDestruct->GetSelfDestructPart(made))
      part->ShooterValue = GetCasterAttackValue(pContext);
  // The target's linked pair goes with it; a pair whose second word is set
  // is announced with its first.
  if (const SEntity* target = GetTargetEntity(pContext)) {
    // Both words are copied before the test, so the message goes out under the new entity's id
    // with the pair already in place.
    made->adwLinkedPair[0] = target->adwLinkedPair[0];
    made->adwLinkedPair[1] = target->adwLinkedPair[1];
    if (made->adwLinkedPair[1] != 0 && g_pGameServer != nullptr)
      g_pGameServer->PostEntityMessage(kLinkedPairMessage, &made->Id, static_cast<LONG>(made->adwLinkedPair[0]),
                                       nullptr);
  }
  return made;
}

// Only a carrying-out run with a target creates anything, but both totals grow by 1 in every run,
// so an estimate counts as well. The context is written at the end without a test and must not be
// null.
void CSpellHolder::Apply(SActionContext* pContext) {
  if (IsCarryingOut(pContext)) {
    SEntity* target = GetTargetEntity(pContext);
    if (target != nullptr) {
      // The level record is needed for the links only; without one the own-level entity is still
      // made. A link whose map entity no longer resolves is skipped, and the others go on.
      const SOnShelterData* level = HolderLevel(target);
      if (m_Own.dwUniqueId != 0) SpawnHeld(pContext, m_Own, HolderMapEntity(target));
      if (m_FirstLink.dwUniqueId != 0 && level != nullptr)
        if (SEntity* linked = level->eidMapLink1.Resolve()) SpawnHeld(pContext, m_FirstLink, linked);
      if (m_SecondLink.dwUniqueId != 0 && level != nullptr)
        if (SEntity* linked = level->eidMapLink2.Resolve()) SpawnHeld(pContext, m_SecondLink, linked);
    }
  }
  pContext->fTotalA += 1.0f;
  pContext->fTotalB += 1.0f;
}

void CSpellHolder::CollectTargets(void* pQuery, float* pRange, CMap* pMap, const float* pPosition, SEntity* pCaster,
                                  SEntity* pTarget) {
  // The branches exclude each other, so one query collects for a single type, whereas Apply may
  // create entities of all three.
  const SOnShelterData* level = HolderLevel(pTarget);
  if (m_SecondLink.dwIndex != 0 && level != nullptr && level->eidMapLink1.Resolve() != nullptr)
    CollectTypeTriggers(pQuery, pRange, pMap, pPosition, pCaster, pTarget, m_SecondLink);
  else if (m_FirstLink.dwIndex != 0 && level != nullptr && level->eidMapLink2.Resolve() != nullptr)
    CollectTypeTriggers(pQuery, pRange, pMap, pPosition, pCaster, pTarget, m_FirstLink);
  else if (m_Own.dwUniqueId != 0)
    CollectTypeTriggers(pQuery, pRange, pMap, pPosition, pCaster, pTarget, m_Own);
}

void CSpellHolder::CollectTypeTriggers(void* pQuery, float* pRange, CMap* pMap, const float* pPosition,
                                       SEntity* pCaster, SEntity* pTarget, const SEntityTypeKey& key) {
  // Without a caster the global owner byte stands in, which selects the global type table.
  const BYTE owner = pCaster != nullptr ? pCaster->Owner : kGlobalTypeOwnerByte;
  const SEntityType* type = owner != kGlobalTypeOwnerByte ? GetPlayerEntityType(static_cast<int>(key.dwIndex), owner)
                                                          : GetEntityType(static_cast<int>(key.dwIndex));
  // An owner without a type of its own at this index falls back to the global definition.
  if (type == nullptr) type = GetEntityType(static_cast<int>(key.dwIndex));
  const std::vector<_EntityTriggerElement*>* triggers = CAOnTrigger::GetTypeTriggers(type);
  if (triggers == nullptr) return;
  for (_EntityTriggerElement* trigger : *triggers)
    if (trigger != nullptr && trigger->m_pActionChain != nullptr)
      trigger->m_pActionChain->CollectTargets(pQuery, pRange, pMap, pPosition, pCaster, pTarget);
}

SActionElementList* CSpellHolder::AddToList(SActionElementList* pList) {
  // The qualified call adds the holder itself through the base class; a virtual call would come
  // straight back here. The item actions follow in the order own, second link, first link, and
  // types without an action add nothing.
  _TgActElement::AddToList(pList);
  for (const SEntityTypeKey* key : {&m_Own, &m_SecondLink, &m_FirstLink})
    if (_TgActionChain* action = HolderItemAction(*key)) action->AddToList(pList);
  return pList;
}

_TgActElement* CSpellHolder::FindByName(const char* pszName) {
  // The null test guards strcmp. The two link types take no part in the search.
  if (pszName != nullptr && std::strcmp(pszName, GetClassName()) == 0) return this;
  _TgActionChain* action = HolderItemAction(m_Own);
  return action != nullptr ? action->FindByName(pszName) : nullptr;
}

// Writes only; loading goes through Create. The image is three base words and three keys of two
// words, 12 + 3 x 8 = 36 bytes, so a new field must change kImageBytes and Create along with this
// method.
void CSpellHolder::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  spell_build::WriteBaseWords(stream);
  HolderWriteKey(stream, m_Own);
  HolderWriteKey(stream, m_FirstLink);
  HolderWriteKey(stream, m_SecondLink);
}

_VirtualStruct* CSpellHolder::Create(CXxxMemStream& stream) {
  spell_build::ReadBaseWords(stream, kImageBytes);
  auto* holder = XxxNewStruct<CSpellHolder>(0);
  // The keys carry no tags in the stream, so this order has to stay the one Serialize writes.
  holder->m_Own = HolderReadKey(stream);
  holder->m_FirstLink = HolderReadKey(stream);
  holder->m_SecondLink = HolderReadKey(stream);
  return holder;
}

void XxxRegisterSpellHolderBuilders() {
  // Both rows share one builder, which tells them apart by the row id.
  SetActionElementCreator(10100, &BuildHolder);
  SetActionElementCreator(10110, &BuildHolder);
}
