#include "world/attributes/production/MorphController.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/errors/XxxException.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/commands/CmdBase.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/players/PlayerResources.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/control/CommandChain.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/garrison/GarrisonTarget.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/production/ProduceController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityList.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/math/WorldStream.h"
#include "world/shapes/GridShape.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

CAMorph* g_pCAMorph = nullptr;

namespace {

// The command types that the morph re-applies in their own way.
constexpr BYTE kMorphCmdNothingA = 1;
constexpr BYTE kMorphCmdNothingB = 2;
constexpr BYTE kMorphCmdStop = 3;
constexpr BYTE kMorphCmdMove = 6;
// The rate at which the Move controller brings the morphed entity to its
// height.
constexpr float kMorphHeightRate = 0.1f;
// The statistics event of a lost entity.
constexpr int kMorphCountLost = kTypeEventDestroyed;

void MorphQueueStep() {
  if (g_pCAMorph != nullptr) g_pCAMorph->Step();
}

const CGridShape* MorphFootprint(const SEntityType* type) {
  return type != nullptr && type->SquareBaseShell ? type->SquareBaseShell->GetFootprintShape(0.0f) : nullptr;
}

// The headroom a type uses of each kind (its negative values turned
// positive); a provider type reports true.
bool MorphUsedSpace(const SEntityType* type, LONG used[kHeadroomKindCount]) {
  bool provides = false;
  for (int k = 0; k < kHeadroomKindCount; ++k) {
    const signed char value = type != nullptr && type->SquareBaseShell ? type->SquareBaseShell->HeadRoom[k] : 0;
    used[k] = value < 0 ? -static_cast<LONG>(value) : 0;
    provides = provides || value > 0;
  }
  return provides;
}

}  // namespace

bool MorphTypeFitsAt(const SEntityType* type, SEntity* mapEntity, const CellPos& cell) {
  if (type == nullptr || (!type->SquareBaseShell && !type->OnWorldShell) || mapEntity == nullptr) return false;
  CWorldAttribute* world = static_cast<CWorldAttribute*>(mapEntity->apData[ED_WORLD]);
  if (world == nullptr) world = GetEntityWorld(mapEntity);
  if (world == nullptr) return false;
  LONG columns = 2 * world->GetWidth();
  LONG rows = 2 * world->GetHeight();
  const CGridShape* shape = nullptr;
  if (type->SquareBaseShell) {
    const SOnShelterData* layer = GetPlacementMapLayer(world);
    if (layer == nullptr || layer->pMapGrid == nullptr) return false;
    columns = static_cast<LONG>(layer->pMapGrid->m_dwColumns);
    rows = static_cast<LONG>(layer->pMapGrid->m_dwRows);
    shape = MorphFootprint(type);
  } else {
    shape = type->OnWorldShell->GetFootprintShape(0.0f);
  }
  const LONG cells = shape != nullptr ? shape->iNumCells : 1;
  for (LONG i = 0; i < cells; ++i) {
    const LONG x = cell.x + (shape != nullptr ? shape->pCells[i].x : 0);
    const LONG y = cell.y + (shape != nullptr ? shape->pCells[i].y : 0);
    if (x < 0 || y < 0 || x + 1 >= columns || y + 1 >= rows) return false;
  }
  return true;
}

// ---- the controller ---------------------------------------------------------------

CAMorph::CAMorph(AttributeContainer* container) : AttributeControl("Morph", container) { SetIdle(); }

CAMorph::~CAMorph() {
  Step();
  if (g_pCAMorph == this) {
    g_pCAMorph = nullptr;
    if (g_pfnMorphQueueStep == &MorphQueueStep) g_pfnMorphQueueStep = nullptr;
  }
}

void CAMorph::MakeCurrent() {
  g_pCAMorph = this;
  g_pfnMorphQueueStep = &MorphQueueStep;
}

void CAMorph::Think() {
  // Landings whose entity is gone are dropped with their markers; the
  // others run their landing action once a frame until the flier is down.
  for (SMorphLanding& landing : m_Landings)
    if (landing.id.Resolve() == nullptr) landing.action->RemoveMarker();
  std::erase_if(m_Landings, [](const SMorphLanding& landing) { return landing.id.Resolve() == nullptr; });
  for (SMorphLanding& landing : m_Landings) landing.action->Run(landing.id.Resolve());
}

void CAMorph::QueueMorph(SEntity* entity, DWORD typeId, DWORD word) {
  if (entity == nullptr) return;
  m_Retry.push_back(SMorphRequest{entity->Id, typeId, word});
  Activate();
}

SEntity* CAMorph::MorphNow(SEntity* entity, DWORD typeId, const BYTE* newOwner) {
  return MorphEntity(entity, typeId, nullptr, newOwner);
}

void CAMorph::Step() {
  if (g_pEntityManager == nullptr) return;
  for (auto it = m_Retry.begin(); it != m_Retry.end();) {
    SEntity* entity = it->id.Resolve();
    BYTE retry = 0;
    if (entity != nullptr) MorphEntity(entity, it->dwTypeId, &retry, nullptr);
    if (entity != nullptr && retry != 0)
      ++it;
    else
      it = m_Retry.erase(it);
  }
  std::list<SMorphRequest> immediate;
  immediate.swap(m_Immediate);
  for (const SMorphRequest& request : immediate)
    if (SEntity* entity = request.id.Resolve()) MorphEntity(entity, request.dwTypeId, nullptr, nullptr);
  if (m_Retry.empty() && m_Landings.empty()) SetIdle();
}

namespace {

// The tag of the saved lists: no entity id starts so (its kind would be -1
// and its spare byte not 0).
constexpr BYTE kMorphListsTag[4] = {0xFF, 0xFF, 0x4D, 0x4F};
// Bytes of a saved request and of a saved landing.
constexpr std::size_t kMorphRequestBytes = 16;
constexpr std::size_t kMorphLandingBytes = 50;

void MorphSerializeRequests(CWorldStream& stream, std::list<SMorphRequest>& requests) {
  if (stream.IsWriting()) {
    DWORD count = static_cast<DWORD>(requests.size());
    stream.SerializeU32(count);
  } else {
    requests.resize(ReadSavedCount(stream, kMorphRequestBytes, kSavedEntityListLimit));
  }
  for (SMorphRequest& request : requests) {
    request.id.Serialize(stream);
    stream.SerializeU32(request.dwTypeId);
    stream.SerializeU32(request.dwWord);
  }
}

}  // namespace

void CAMorph::SerializeBlockTail(CWorldStream& stream) {
  if (stream.IsWriting()) {
    if (m_Immediate.empty() && m_Retry.empty() && m_Landings.empty()) return;
    stream.Write(kMorphListsTag, sizeof kMorphListsTag);
    MorphSerializeRequests(stream, m_Immediate);
    MorphSerializeRequests(stream, m_Retry);
    DWORD count = static_cast<DWORD>(m_Landings.size());
    stream.SerializeU32(count);
    for (SMorphLanding& landing : m_Landings) {
      landing.id.Serialize(stream);
      landing.action->SerializeState(stream);
    }
    return;
  }
  if (!stream.TakeTag(kMorphListsTag, sizeof kMorphListsTag)) return;
  std::list<SMorphRequest> immediate;
  std::list<SMorphRequest> retry;
  MorphSerializeRequests(stream, immediate);
  MorphSerializeRequests(stream, retry);
  std::vector<SMorphLanding> landings(ReadSavedCount(stream, kMorphLandingBytes, kSavedEntityListLimit));
  CSavedIdSet named;
  for (SMorphLanding& landing : landings) {
    landing.id.Serialize(stream);
    named.Add(landing.id);
    landing.action = std::make_unique<CSpellAction_Landing>();
    landing.action->SerializeState(stream);
  }
  // Read whole: the lists are the saved ones. The landings the game held
  // before (a load starts from the scenario: none) give up their markers.
  for (SMorphLanding& landing : m_Landings) landing.action->RemoveMarker();
  m_Immediate.swap(immediate);
  m_Retry.swap(retry);
  m_Landings.swap(landings);
  if (!m_Retry.empty() || !m_Landings.empty()) Activate();
}

SMorphLanding* CAMorph::FindLanding(const SEntity* entity) {
  if (entity == nullptr) return nullptr;
  for (SMorphLanding& landing : m_Landings)
    if (landing.id.SameEntity(entity->Id)) return &landing;
  return nullptr;
}

bool CAMorph::IsLanding(const SEntity* entity) const {
  if (entity == nullptr) return false;
  if (std::any_of(m_Landings.begin(), m_Landings.end(), [entity](const SMorphLanding& l) { return l.id.SameEntity(entity->Id); }))
    return true;
  return g_pCAOnTrigger != nullptr && g_pCAOnTrigger->FindEntityTrigger(entity, kLandingTriggerItemId) != nullptr;
}

bool CAMorph::StartLanding(SEntity* entity, const SEntityType* newType) {
  if (entity == nullptr || newType == nullptr || GetEntityWorld(entity) == nullptr) return false;
  // The place nearest below the flier where the new type fits.
  MapPos place = entity->mpPos;
  place.eidMap = GetEntityWorld(entity)->GetMapEntity()->Id;
  place.fp = entity->fpPos;
  place.CellFromFloatFloor();
  if (!CSpellAction_Landing::FindLandingPlace(&place, newType)) return false;
  SMorphLanding landing;
  landing.id = entity->Id;
  landing.action = std::make_unique<CSpellAction_Landing>();
  landing.action->SetLandingPlace(place);
  m_Landings.push_back(std::move(landing));
  if (g_pCAOnTrigger != nullptr)
    if (const SEntityType* item = GetEntityTypeByUniqueId(kLandingTriggerItemId))
      g_pCAOnTrigger->AddItemTrigger(entity, item, entity->Id, nullptr, nullptr);
  Activate();
  return true;
}

void CAMorph::EndLanding(const SEntity* entity) {
  if (SMorphLanding* landing = FindLanding(entity)) landing->action->RemoveMarker();
  std::erase_if(m_Landings, [entity](const SMorphLanding& l) { return l.id.SameEntity(entity->Id); });
  if (g_pCAOnTrigger != nullptr)
    g_pCAOnTrigger->RemoveTriggerOfId(const_cast<SEntity*>(entity), kLandingTriggerItemId);
}

bool CAMorph::CanAffordMorph(const SEntityType* from, const SEntityType* to, BYTE player, int count) {
  LONG fromUsed[kHeadroomKindCount];
  LONG toUsed[kHeadroomKindCount];
  const bool fromProvides = MorphUsedSpace(from, fromUsed);
  const bool toProvides = MorphUsedSpace(to, toUsed);
  if (fromProvides || toProvides) return true;
  if (player >= kPlayerSlotCount) return true;
  const SPlayerRecord& record = g_aPlayerRecords[player];
  for (int k = 0; k < kHeadroomKindCount; ++k) {
    const LONG need = count * toUsed[k] - fromUsed[k];
    if (need <= 0) continue;
    if (record.aiHeadroomUsed[k] + need > record.aiHeadroomProvided[k] ||
        record.aiHeadroomUsed[k] + need > record.aiHeadroomMax[k])
      return false;
  }
  return true;
}

void CAMorph::GetMorphSpace(const SEntityType* from, const SEntityType* to, BYTE player, int count, LONG out[3]) {
  (void)player;
  LONG fromUsed[kHeadroomKindCount];
  LONG toUsed[kHeadroomKindCount];
  MorphUsedSpace(from, fromUsed);
  MorphUsedSpace(to, toUsed);
  for (int k = 0; k < kHeadroomKindCount; ++k) out[k] = std::max<LONG>(0, count * toUsed[k] - fromUsed[k]);
}

// ---- morphing ------------------------------------------------------------------------

namespace {

// What goes over from the old entity to the new one.
struct SMorphKept {
  BYTE ucCreateKind = 0;
  BYTE ucOwner = 0;
  EntityId id;
  MapPos pos;
  Vec3 world{0.0f, 0.0f, 0.0f};
  float fCentreHeight = 0.0f;
  DWORD dwBoreTime = 0;
  float fDir = 0.0f;
  DWORD dwScenarioId = 0;
  void* pVisual = nullptr;
  DWORD dwKeptWord = 0;
  DWORD dwFlags2 = 0;
  float fExperience = 0.0f;
  float fHpRatio = 1.0f;
  float fManaRatio = 0.5f;
  bool bPlainMana = false;
  float fMana = 0.0f;
  WORD wOldTypeId = 0;
  ProducePart* pProduce = nullptr;
  CommandChainList* pCommands = nullptr;
  std::vector<_EntityTriggerElement*> triggers;
  bool bAnchored = false;
  CXxxLinkChain attached;
  // A host's occupants and the units on their way in, with the room they
  // take; the host the entity itself sat in.
  bool bHostLists = false;
  std::vector<EntityId> occupants;
  std::vector<EntityId> coming;
  float fOccupiedSpace = 0.0f;
  EntityId host;
};

// The kind a morphed entity re-enters its host with: taken by any host,
// a resource too, without the acceptance test of an ordinary entry.
constexpr BYTE kMorphReentryKind = kGarrisonKindResource;
// Leaving at once and stopping there.
constexpr DWORD kMorphLeaveFlags = kGarrisonFlagAtOnce | kGarrisonFlagStopAfter;

std::vector<EntityId> MorphTakeList(CEntityList& list) {
  std::vector<EntityId> ids;
  for (CEntityListNode* node = list.GetHead(); node != nullptr; node = CEntityList::NextOf(node))
    ids.push_back(node->m_Id);
  list.Clear();
  return ids;
}

// A host hands its lists over to its new form, which keeps the same id, so
// the occupants' own records still name their host. A new form that is no
// host holds nobody: they are put out first.
void MorphTakeHostLists(SEntity* entity, const SEntityType* newType, SMorphKept& kept) {
  GarrisonHostPart* part = g_pCAOnGarrison != nullptr ? g_pCAOnGarrison->GetHostPart(entity) : nullptr;
  if (part == nullptr) return;
  if (!newType->OnGarrisonShell) {
    part->EjectEveryone();
    return;
  }
  kept.bHostLists = true;
  kept.occupants = MorphTakeList(part->m_Garrisoner);
  kept.coming = MorphTakeList(part->m_Coming);
  kept.fOccupiedSpace = part->m_fOccupiedSpace;
  part->m_fOccupiedSpace = 0.0f;
}

void MorphRestoreHostLists(SEntity* made, SMorphKept& kept) {
  if (!kept.bHostLists) return;
  GarrisonHostPart* part = g_pCAOnGarrison != nullptr ? g_pCAOnGarrison->GetHostPart(made) : nullptr;
  if (part == nullptr) return;
  part->m_Garrisoner.Clear();
  for (const EntityId& id : kept.occupants) part->m_Garrisoner.AddId(id);
  part->m_Coming.Clear();
  for (const EntityId& id : kept.coming) part->m_Coming.AddId(id);
  part->m_fOccupiedSpace = kept.fOccupiedSpace;
}

// An entity sitting in a host leaves it at once; its new form goes back in.
void MorphLeaveHost(SEntity* entity, SMorphKept& kept) {
  if (g_pCAGarrison == nullptr || !g_pCAGarrison->GetGarrisonedFlag(entity)) return;
  SEntity* host = g_pCAGarrison->GetHost(entity);
  if (host == nullptr) return;
  kept.host = host->Id;
  g_pCAGarrison->LeaveHost(entity, kMorphLeaveFlags);
}

void MorphReenterHost(SEntity* made, const SMorphKept& kept) {
  SEntity* host = kept.host.Resolve();
  if (host == nullptr || g_pCAGarrison == nullptr) return;
  g_pCAGarrison->EnterHost(made, host, kMorphReentryKind, kGarrisonFlagAtOnce, 0, nullptr, nullptr, nullptr, 0, 0);
}

// The entity's triggers that go over, detached while the trigger
// controller knows the entity morphs.
void MorphTakeTriggers(SEntity* entity, SMorphKept& kept) {
  if (g_pCAOnTrigger == nullptr) return;
  std::vector<_EntityTriggerElement*> all;
  CAOnTrigger::STriggerInfo info;
  for (int i = 0; g_pCAOnTrigger->GetTriggerInfo(entity, i, &info); ++i) all.push_back(info.pTrigger);
  const BYTE wasMorphing = g_pCAOnTrigger->m_bMorphing;
  g_pCAOnTrigger->m_bMorphing = 1;
  for (_EntityTriggerElement* trigger : all) {
    if (trigger == nullptr || (trigger->m_dwFlags & kMorphDroppedTriggerFlags) != 0) continue;
    g_pCAOnTrigger->DetachEntityTrigger(entity, trigger);
    kept.triggers.push_back(trigger);
  }
  g_pCAOnTrigger->m_bMorphing = wasMorphing;
}

// The command re-applied on the new entity.
void MorphReapplyCommand(SEntity* entity, const SEntityType* newType) {
  CmdBase* command = g_pACommand != nullptr ? g_pACommand->GetCurrentCommand(entity) : nullptr;
  if (command == nullptr) return;
  const BYTE type = command->GetType();
  if (type == kMorphCmdNothingA || type == kMorphCmdNothingB) return;
  if (type == kMorphCmdStop) {
    StopEntityActivities(entity);
    return;
  }
  if (type == kMorphCmdMove) {
    if (newType->etiIndex.dwUniqueId != kMorphSpecialTypeId) command->ExecuteGroup();
    return;
  }
  command->ExecuteOnEntity(entity);
}

// The production queue goes over to the new producer: the items it can make,
// up to its limits; the others are cancelled (refunded).
void MorphRestoreProduction(SEntity* entity, ProducePart* old) {
  ProducePart* part = g_pCAProduce != nullptr ? g_pCAProduce->GetProducePart(entity) : nullptr;
  if (part != nullptr) part->AdoptItems(*old);
  old->m_pEntity = entity;
  old->CancelAll();
  delete old;
}

}  // namespace

SEntity* MorphEntity(SEntity* entity, DWORD typeId, BYTE* retry, const BYTE* newOwner) {
  if (retry != nullptr) *retry = 0;
  if (entity == nullptr || g_pEntityManager == nullptr || g_pEntityManager->Lookup(entity->Id) != entity) return nullptr;
  const WORD newIndex = GetEntityTypeIndexByUniqueId(typeId);
  SEntityType* newType = newIndex != 0 ? GetPlayerEntityType(newIndex, entity->Owner) : nullptr;
  if (newType == nullptr) return nullptr;
  CAMorph* morph = g_pCAMorph;
  Vec3 landedAt = entity->fpPos;
  bool landed = false;

  // A flier that becomes a ground form lands first.
  if (entity->ucLayer == 1 && newType->cTerrainIndex == 0 && morph != nullptr) {
    SMorphLanding* landing = morph->FindLanding(entity);
    if (landing == nullptr) {
      if (!morph->StartLanding(entity, newType)) return nullptr;
      if (retry != nullptr) *retry = 1;
      return nullptr;
    }
    if (landing->action->GetState() < CSpellAction_Landing::kStateLanded) {
      if (retry != nullptr) *retry = 1;
      return nullptr;
    }
    landedAt = landing->action->GetPlace().fp;
    landed = true;
  }

  // A wall piece changes its type in place.
  if (entity->pEntityArea != nullptr) {
    if (landed) morph->EndLanding(entity);
    if (g_pAArea != nullptr) g_pAArea->RemoveFromAreas(entity);
    entity->pType = newType;
    entity->wTypeIndex = newIndex;
    if (g_pCAProduce != nullptr) {
      g_pCAProduce->CancelAll(entity);
      g_pCAProduce->ReleaseEntityData(entity);
    }
    return entity;
  }

  // The new place: the cell of the exact position, moved so that the new
  // footprint stays centred on the old one.
  SMorphKept kept;
  kept.pos = entity->mpPos;
  kept.world = landed ? landedAt : entity->fpPos;
  kept.pos.fp = kept.world;
  kept.pos.CellFromFloatRound();
  const CGridShape* oldShape = MorphFootprint(entity->pType);
  const CGridShape* newShape = MorphFootprint(newType);
  if (oldShape != nullptr && newShape != nullptr) {
    const SHORT dx = static_cast<SHORT>((static_cast<int>(oldShape->ucSizeX) - newShape->ucSizeX) / 2);
    const SHORT dy = static_cast<SHORT>((static_cast<int>(oldShape->ucSizeY) - newShape->ucSizeY) / 2);
    kept.pos.sp.x = static_cast<SHORT>(kept.pos.sp.x + dx);
    kept.pos.sp.y = static_cast<SHORT>(kept.pos.sp.y + dy);
    kept.world.x += static_cast<float>(dx);
    kept.world.y += static_cast<float>(dy);
    kept.pos.fp = kept.world;
  }
  // Nothing changes unless the new type can stand there.
  SEntity* mapEntity = kept.pos.eidMap.Resolve();
  if (landed) morph->EndLanding(entity);
  if (!MorphTypeFitsAt(newType, mapEntity, kept.pos.sp)) return nullptr;

  kept.ucCreateKind = entity->ucCreateKind;
  kept.ucOwner = newOwner != nullptr ? *newOwner : entity->Owner;
  kept.id = entity->Id;
  kept.fCentreHeight = landed ? landedAt.z : entity->fpCenterPos.z;
  kept.dwBoreTime = entity->BoreTime;
  kept.fDir = entity->Dir;
  kept.dwScenarioId = entity->dwScenarioId;
  kept.pVisual = entity->pVisual;
  kept.dwKeptWord = entity->dwKeptWord;
  kept.dwFlags2 = entity->dwFlags2 & 0x801u;
  kept.fExperience = CAAttack::GetExperience(entity);
  kept.fHpRatio = entity->fMaxHp != 0.0f ? entity->fHp / entity->fMaxHp : 1.0f;
  kept.bPlainMana = entity->fMaxMana == 0.0f;
  kept.fMana = entity->fMana;
  kept.fManaRatio = kept.bPlainMana ? 0.5f : entity->fMana / entity->fMaxMana;
  kept.wOldTypeId = entity->wTypeIndex;
  const BYTE oldOwner = entity->Owner;
  const SEntityType* oldType = entity->pType;
  const DWORD oldTypeUid = oldType != nullptr ? oldType->etiIndex.dwUniqueId : 0;

  // Taken off the old entity.
  if (g_pCAProduce != nullptr && newType->ProduceShell) {
    kept.pProduce = g_pCAProduce->GetProducePart(entity);
    if (kept.pProduce != nullptr) entity->apData[ED_PRODUCE] = nullptr;
  }
  MorphTakeTriggers(entity, kept);
  if (g_pACommand != nullptr && g_pACommand->IsCommandBlocked(entity, 0)) g_pACommand->UnlockCommands(entity);
  if (g_pACommand != nullptr && oldTypeUid != kMorphSpecialTypeId) {
    kept.pCommands = g_pACommand->GetQueue(entity);
    if (kept.pCommands != nullptr) entity->apData[ED_COMMAND] = nullptr;
  }
  MorphTakeHostLists(entity, newType, kept);
  MorphLeaveHost(entity, kept);
  kept.bAnchored = g_pCAMove != nullptr && g_pCAMove->IsAnchored(entity);
  while (CXxxLinkItem* target = entity->AttachChain.GetHead()) {
    entity->AttachChain.Unlink(target);
    kept.attached.AddTail(target);
  }

  // What the old entity was doing ends; its type counts as lost, and the
  // headroom it took or gave is its owner's no longer (the new entity takes
  // its own when it is made).
  if (auto* container = static_cast<AttributeContainer*>(entity->pContainer)) {
    const BYTE wasMorphing = g_pCAOnTrigger != nullptr ? g_pCAOnTrigger->m_bMorphing : 0;
    if (g_pCAOnTrigger != nullptr) g_pCAOnTrigger->m_bMorphing = 1;
    container->CancelAll(entity, 4, 0, nullptr);
    if (g_pCAOnTrigger != nullptr) g_pCAOnTrigger->m_bMorphing = wasMorphing;
  }
  if ((g_pCAOnBuild == nullptr || g_pCAOnBuild->IsBuilt(entity)) && oldOwner < kPlayerSlotCount) {
    CountEntityType(g_aPlayerRecords[oldOwner], kept.wOldTypeId, kMorphCountLost);
    CPlayerResources::RemoveHeadroom(g_aPlayerRecords[oldOwner], entity);
  }

  // The slot is released and taken again under the same id.
  g_pEntityManager->ReleaseEntitySlot(entity);
  g_pEntityManager->SetReservedId(kept.id);
  SEntityCreateParams params;
  params.createKind = kept.ucCreateKind;
  params.pos = kept.pos;
  params.typeIndex = newIndex;
  params.owner = kept.ucOwner;
  params.worldPos = &kept.world;
  SEntity* made = nullptr;
  {
    const CTypeRowsOnlyScope sameEntity;
    made = g_pEntityManager->CreateEntityFromParams(params);
  }
  g_pEntityManager->SetReservedId(EntityId());
  if (made == nullptr) {
    // Checked above; should the creation fail all the same, what was kept
    // goes with the entity.
    kept.attached.UnlinkAll();
    for (_EntityTriggerElement* trigger : kept.triggers) delete trigger;
    delete kept.pCommands;
    delete kept.pProduce;
    return nullptr;
  }
  if (kept.ucOwner != oldOwner && g_pGameServer != nullptr)
    g_pGameServer->PostMessage(kMorphMsgOwnerChanged, &made->Id, nullptr, kept.ucOwner, 0, nullptr);

  // Restored on the new entity.
  made->BoreTime = kept.dwBoreTime;
  while (CXxxLinkItem* target = kept.attached.GetHead()) {
    kept.attached.Unlink(target);
    made->AttachChain.AddTail(target);
  }
  if (kept.fExperience > 0.0f) CAAttack::AddExperience(made, kept.fExperience);
  made->Dir = kept.fDir;
  made->SetHp(std::max(1.0f, made->fMaxHp * kept.fHpRatio));
  const bool manaKept = !(oldTypeUid == kMorphManaSourceTypeId && newType->etiIndex.dwUniqueId == kMorphSpecialTypeId);
  if (manaKept && kept.bPlainMana && made->fMaxMana == 0.0f)
    made->fMana = kept.fMana;  // no maximum on either side: the plain value
  else if (manaKept)
    made->SetMana(kept.bPlainMana ? kept.fMana : made->fMaxMana * kept.fManaRatio);
  if (OnBuildPart* site = g_pCAOnBuild != nullptr ? g_pCAOnBuild->GetOnBuildPart(made) : nullptr)
    g_pCAOnBuild->SetBonus(site, kOnBuildBonusKind, 1.0f);
  made->dwFlags2 |= kept.dwFlags2;
  made->pVisual = kept.pVisual;
  if (kept.pCommands != nullptr) {
    if (CommandChainList* fresh = g_pACommand->GetQueue(made)) {
      made->apData[ED_COMMAND] = nullptr;
      delete fresh;
    }
    kept.pCommands->m_pEntity = made;
    made->apData[ED_COMMAND] = kept.pCommands;
    MorphReapplyCommand(made, newType);
  }
  if (kept.pProduce != nullptr) MorphRestoreProduction(made, kept.pProduce);
  if (g_pCAOnTrigger != nullptr)
    for (_EntityTriggerElement* trigger : kept.triggers) g_pCAOnTrigger->AddEntityTrigger(made, trigger, true);
  if (kept.bAnchored && g_pCAMove != nullptr) g_pCAMove->SetAnchored(made, true);
  MorphRestoreHostLists(made, kept);
  MorphReenterHost(made, kept);
  made->fpCenterPos.z = kept.fCentreHeight;
  made->fpPos.z = kept.fCentreHeight;
  if (g_pCAMove != nullptr) g_pCAMove->SetFlightHeight(made, kept.fCentreHeight, kMorphHeightRate);
  if (g_pGameServer != nullptr) g_pGameServer->PostMessage(kMorphMsgMorphed, &made->Id, nullptr, 0, 0, nullptr);
  made->dwScenarioId = kept.dwScenarioId;
  made->dwKeptWord = kept.dwKeptWord;
  return made;
}
