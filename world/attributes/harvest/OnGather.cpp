/*
 * Tracks what workers take from a resource entity and carries out what follows when it is felled
 * or used up. The controller hangs one part on the entity's ED_ONGATHER slot, and its entry points
 * look that part up and give a neutral answer when there is none. Workers announce an amount
 * through a claim, occupy work space while they work, and draw the stock down through Consume.
 * Consume and FellDown leave the follow-up to Step by setting an action state; Step then makes the
 * resource ready or takes it off the map, and wakes the waiters.
 */
#include "world/attributes/harvest/OnGather.h"

#include <vector>

#include "core/system/Measure.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/Entity.h"
#include "world/math/WorldIds.h"
#include "world/math/WorldStream.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

// Null until MakeCurrent has run, and null again once the current controller is destroyed, so
// readers have to allow for that.
CAOnGather* g_pCAOnGather = nullptr;
CAOnGather* g_pResourceMeasureGroup = nullptr;

namespace {

// Both tables are indexed by EResourceState, so their entries must keep the order of that enum.
const char* const kResourceStateNames[kResourceStateCount] = {"eThinkShaking", "eThinkFallDown", "eThinkRunOut"};
const char* const kResourceMeasureNames[kResourceStateCount] = {"ThinkShaking", "ThinkFallDown", "ThinkRunOut"};

// Without a server this gives 0, the same value that m_dwFirstHarvestFrame uses for "not harvested
// yet".
DWORD ResourceServerFrame() {
  return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iServerFrame) : 0u;
}

DWORD ResourceGameTime() { return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iGameTime) : 0u; }

void ResourcePostMessage(BYTE kind, const SEntity* entity) {
  if (g_pGameServer != nullptr) g_pGameServer->PostMessage(kind, &entity->Id, nullptr, 0, 0, nullptr);
}

// Tells resources that workers enter from those they stand around. Such a host counts places by
// occupants and is not killed when its gold runs out.
bool ResourceHasOnGarrison(const SEntity* entity) {
  return entity != nullptr && entity->apData[ED_ONGARRISON] != nullptr;
}

// A used-up wood resource leaves the ground: its footprint and its area
// data go.
void ResourceLeaveGround(SEntity* entity) {
  if (g_pCASquareBase != nullptr) g_pCASquareBase->RemoveFootprint(entity);
  if (g_pAArea != nullptr) g_pAArea->ReleaseFromAreas(entity);
}

}  // namespace

// ---------------------------------------------------------------- part

ResourcePart::ResourcePart(SEntity* entity, AttributeControl* control, const OnHarvestShell* shell)
    : CAttributePart(entity, control, shell) {
  m_fInitialAmount = shell != nullptr ? shell->fResourceAmount : 0.0f;
  m_fResourceAmount = m_fInitialAmount;
  // An entity created with hit points starts out not ready and has to be felled first; FellDown
  // and then Step set the flag later.
  m_bReadyForHarvest = entity != nullptr && entity->fHp == 0.0f ? 1 : 0;
}

BYTE ResourcePart::GetKind() const { return GetShell() != nullptr ? GetShell()->cResourceType : 0; }

DWORD ResourcePart::GetFallDelay() const {
  const SEntityType* type = m_pEntity != nullptr ? m_pEntity->pType : nullptr;
  return type != nullptr && type->DieShell ? type->DieShell->dwDieDuration : 0u;
}

// The order and widths here are the save layout. Between the base record and the thinker place lie
// 4+4+4+1+4+4+1+4 = 26 bytes, which kResourcePartRecordSize counts on, so a new or moved field
// changes the format and that constant.
void ResourcePart::SerializePart(CWorldStream& stream) {
  CAttributePart::SerializePart(stream);
  stream.SerializeU32(m_dwFirstHarvestFrame);
  CheckSavedPastFrame(stream, m_dwFirstHarvestFrame);
  stream.SerializeFloat(m_fInitialAmount);
  stream.SerializeFloat(m_fResourceAmount);
  stream.SerializeU8(m_bReadyForHarvest);
  stream.SerializeFloat(m_fOnWorkersEfficiency);
  stream.SerializeU32(m_dwFallStamp);
  stream.SerializeU8(m_ucSpare);
  stream.SerializeFloat(m_fNumOnHarvesting);
  SerializeThinkerPlace(stream);
}

void ResourcePart::WorkerJoined(SEntity* worker) {
  if (g_pCAHarvest == nullptr || g_pCAHarvest->GetHarvestPart(worker) == nullptr) return;
  // The workload is a sum of work spaces, not a head count, since the space depends on the worker
  // and on the resource's kind.
  m_fNumOnHarvesting += g_pCAHarvest->GetWorkSpace(worker, GetKind());
}

// Takes off the space the worker has now, so the sum only balances if that equals what
// WorkerJoined added. The waiters are released after the subtraction, so one that reacts at once
// already finds the place free in HasRoomFor.
void ResourcePart::WorkerLeft(SEntity* worker) {
  if (g_pCAHarvest != nullptr) m_fNumOnHarvesting -= g_pCAHarvest->GetWorkSpace(worker, GetKind());
  ReleaseWaiters(kResourceWorkerLeft);
}

void ResourcePart::Consume(float amount) {
  // Stamped before the check for an empty stock, so work on a used-up resource counts as a first
  // harvest too.
  if (m_dwFirstHarvestFrame == 0) m_dwFirstHarvestFrame = ResourceServerFrame();
  if (m_fResourceAmount == 0.0f) return;
  // The comparison has to come before the subtraction, while an untouched stock still equals the
  // initial amount.
  if (m_fResourceAmount == m_fInitialAmount) ResourcePostMessage(kResourceFirstHarvestMessage, m_pEntity);
  const float before = m_fResourceAmount;
  m_fResourceAmount -= amount;
  const float low = m_fInitialAmount * kResourceLowShare;
  // Posted by the take that crosses the mark. With 100 at the start the mark is 20: going from 25
  // to 15 posts it, going on from 15 to 5 does not. A single take from 25 down to nothing posts
  // this message and then the empty one.
  if (before > low && m_fResourceAmount < low) ResourcePostMessage(kResourceLowMessage, m_pEntity);
  if (m_fResourceAmount <= 0.0f) {
    // A take may exceed what is left. The stock is set to exactly 0 because the emptiness checks
    // elsewhere compare with 0.0f, and a negative rest would pass as stock.
    m_fResourceAmount = 0.0f;
    ResourcePostMessage(kResourceEmptyMessage, m_pEntity);
    SetActionState(eResourceRunOut);
  }
}

void ResourcePart::FellDown() {
  // Step measures the fall from this stamp, so it has to be renewed whenever the fall state is
  // set.
  m_dwFallStamp = ResourceGameTime();
  SetActionState(eResourceFallDown);
}

// Unlike Consume, this posts no message and sets no run-out state, so Step removes nothing on its
// account. Gold and mana also leave the world's block lists; for other kinds just the amount
// changes.
void ResourcePart::Empty() {
  m_fResourceAmount = 0.0f;
  const BYTE kind = GetKind();
  if (kind != kResourceKindGold && kind != kResourceKindMana) return;
  if (CWorldAttribute* world = GetEntityWorld(m_pEntity)) world->RemoveFromBlockLists(m_pEntity);
}

// m_fOnWorkersEfficiency sums the claimed amounts and m_ucSpare counts the claims. Claims of 6 and
// 10 give 16 and 2. The count stops at 255 instead of wrapping round to 0.
void ResourcePart::AddClaim(float amount) {
  m_fOnWorkersEfficiency += amount;
  if (m_ucSpare != 0xFF) ++m_ucSpare;
}

// The amount must be the one given to AddClaim, since single claims are not stored: with 16
// claimed by two workers, releasing 6 leaves 10 and one claim.
void ResourcePart::ReleaseClaim(float amount) {
  m_fOnWorkersEfficiency -= amount;
  // Claims made before a save and released after a load of other data
  // never drive the counts below empty.
  if (m_fOnWorkersEfficiency < 0.0f) m_fOnWorkersEfficiency = 0.0f;
  // At 0 a further decrement would wrap the byte to 255 and make the resource look crowded.
  if (m_ucSpare != 0) --m_ucSpare;
}

void ResourcePart::Step() {
  switch (m_ucActionState) {
    case eResourceFallDown:
      // Time is in game milliseconds: with a stamp of 5000 and a delay of 300, the part keeps
      // waiting at 5299 and goes on at 5300. The unsigned difference also holds when the clock
      // wraps.
      if (ResourceGameTime() - m_dwFallStamp < GetFallDelay()) return;
      // Readiness is set and the death time cleared before the waiters are released, so a worker
      // woken here finds a resource that is ready and no longer marked as dying.
      m_bReadyForHarvest = 1;
      m_pEntity->DeadTime = 0;
      ReleaseWaiters(kResourceReady);
      m_ucActionState = eResourceShaking;
      SetIdle();
      return;
    case eResourceRunOut: {
      // The part goes idle before anything is removed, because the Kill below may end in this part
      // being released. For the same reason entity and kind are held in locals, and no member is
      // touched after the removal calls.
      m_ucActionState = eResourceShaking;
      SetIdle();
      ReleaseWaiters(kResourceRanOut);
      SEntity* entity = m_pEntity;
      const BYTE kind = GetKind();
      // Used-up wood leaves the cells and the ground but is not killed here. Gold without
      // OnGarrison data is killed. Gold with such data and the other kinds stay where they are,
      // and just their waiters are told.
      if (kind == kResourceKindWood) {
        CAOnWorld::RemoveFromCells(entity);
        ResourceLeaveGround(entity);
      } else if (kind == kResourceKindGold && !ResourceHasOnGarrison(entity)) {
        if (g_pCADie != nullptr) g_pCADie->Kill(entity, 0, 0, nullptr, 255);
      }
      return;
    }
    // The shaking state has no work of its own, so the part goes back to idle until a fall or a
    // run-out gives it some.
    default:
      m_ucActionState = eResourceShaking;
      SetIdle();
      return;
  }
}

void ResourcePart::Dump(std::string& text) const {
  CAttributePart::Dump(text);
  text += "\n    ActionState:  ";
  text += GetStateName();
  text += "\n    m_fResourceAmount: ";
  AppendDumpFloat(text, m_fResourceAmount);
  text += " m_bReadyForHarvest ";
  text += m_bReadyForHarvest != 0 ? "1" : "0";
  text += "\n    m_fOnWorkersEfficiency: ";
  AppendDumpFloat(text, m_fOnWorkersEfficiency);
  text += " m_fNumOnHarvesting";
  AppendDumpFloat(text, m_fNumOnHarvesting);
}

// ---------------------------------------------------------------- controller

CAOnGather::CAOnGather(AttributeContainer* container) : AttributeControl("OnGather", container) {
  for (int i = 0; i < kResourceStateCount; ++i) m_apMeasures[i] = new CMeasure(kResourceMeasureNames[i], measureNode, 0);
}

CAOnGather::~CAOnGather() {
  // Entities can outlive the controller, so their slots are cleared here. The comparison leaves a
  // slot alone when it holds some other part.
  for (CAttributePart* part : CollectParts())
    if (part->m_pEntity != nullptr && part->m_pEntity->apData[ED_ONGATHER] == part)
      part->m_pEntity->apData[ED_ONGATHER] = nullptr;
  // Another controller may have become current in the meantime; its globals must not be cleared by
  // the end of this one.
  if (g_pCAOnGather == this) g_pCAOnGather = nullptr;
  if (g_pResourceMeasureGroup == this) g_pResourceMeasureGroup = nullptr;
  for (int i = kResourceStateCount - 1; i >= 0; --i) {
    delete m_apMeasures[i];
    m_apMeasures[i] = nullptr;
  }
}

void CAOnGather::MakeCurrent() {
  g_pCAOnGather = this;
  g_pResourceMeasureGroup = this;
}

const char* CAOnGather::GetStateName(BYTE actionState) const {
  return StateNameFrom(kResourceStateNames, kResourceStateCount, actionState);
}

void* CAOnGather::GetEntityData(const SEntity* entity) const {
  return entity != nullptr ? entity->apData[ED_ONGATHER] : nullptr;
}

// A part made by another controller counts as no part. The entry points rely on this through
// GetResourcePart, which casts the result to ResourcePart without a further check.
CAttributePart* CAOnGather::GetPart(const SEntity* entity) const {
  CAttributePart* part = static_cast<CAttributePart*>(GetEntityData(entity));
  return part != nullptr && part->GetControl() == this ? part : nullptr;
}

void CAOnGather::CreateEntityData(SEntity* entity, const SEntityType* type) {
  // A filled slot is left as it is, so calling this twice neither leaks the first part nor resets
  // its amounts.
  if (entity == nullptr || type == nullptr || !type->OnHarvestShell || entity->apData[ED_ONGATHER] != nullptr) return;
  entity->apData[ED_ONGATHER] = new ResourcePart(entity, this, type->OnHarvestShell.get());
}

void CAOnGather::ReleaseEntityData(SEntity* entity) {
  ResourcePart* part = GetResourcePart(entity);
  if (part == nullptr) return;
  // The slot is emptied before the delete, so a lookup made while the part is being destroyed
  // finds nothing instead of a half-destroyed object.
  entity->apData[ED_ONGATHER] = nullptr;
  delete part;
}

void CAOnGather::SerializeEntityData(SEntity* entity, CWorldStream& stream) {
  ResourcePart* part = GetResourcePart(entity);
  if (part == nullptr) return;
  part->SerializePart(stream);
  // Checked after SerializePart, because a load has only then filled in the amount. The removal
  // that Step did in the earlier game has to be repeated here, as the saved part is already idle
  // and will not run out again.
  if (stream.GetMode() != 3 || part->m_fResourceAmount != 0.0f || part->GetKind() != kResourceKindWood) return;
  ResourceLeaveGround(entity);
  // The stumps standing in the resource's shape go with it.
  const COnWorldAttribute* onWorld = GetOnWorld(entity);
  CWorldAttribute* world = GetEntityWorld(entity);
  // The search below uses the registered position and the footprint, which serve as its centre and
  // shape only while the resource is in the cells.
  if (onWorld == nullptr || world == nullptr || onWorld->m_bInCells == 0) return;
  // The stumps are gathered first and killed after the query has ended, so no entity is removed
  // while the query is still walking over the area.
  std::vector<SEntity*> stumps;
  CAreaQuery* query = CAreaQuery::Begin(world, onWorld->m_spRegistered.x, onWorld->m_spRegistered.y, onWorld->m_pFootprint, 2,
                                        nullptr, true, 1, "ResourceStumps", __LINE__);
  if (query == nullptr) return;
  while (SEntity* other = query->Next()) {
    if (other != entity && other->pType != nullptr && other->pType->etiIndex.dwUniqueId == kResourceStumpTypeUniqueId)
      stumps.push_back(other);
  }
  query->End();
  for (SEntity* stump : stumps)
    if (g_pCADie != nullptr) g_pCADie->Kill(stump, 0, 0, nullptr, 255);
}

LONG CAOnGather::GetResourceKind(const SEntity* entity) const {
  const ResourcePart* part = GetResourcePart(entity);
  return part != nullptr ? static_cast<LONG>(part->GetKind()) : -1;
}

bool CAOnGather::IsHarvestable(const SEntity* entity) const {
  const ResourcePart* part = GetResourcePart(entity);
  if (part == nullptr) return false;
  // An empty resource stays harvestable when its shell gives a depleted speed above 0.
  return part->m_fResourceAmount != 0.0f || (part->GetShell() != nullptr && part->GetShell()->fDepletedHarvestSpeed > 0.0f);
}

float CAOnGather::GetAmount(const SEntity* entity) const {
  const ResourcePart* part = GetResourcePart(entity);
  return part != nullptr ? part->m_fResourceAmount : 0.0f;
}

LONG CAOnGather::GetWorkerPlaces(const SEntity* entity) const {
  const ResourcePart* part = GetResourcePart(entity);
  return part != nullptr && part->GetShell() != nullptr ? part->GetShell()->cWorkSpace : 0;
}

float CAOnGather::GetShellAmount(const SEntity* entity) const {
  const ResourcePart* part = GetResourcePart(entity);
  return part != nullptr && part->GetShell() != nullptr ? part->GetShell()->fResourceAmount : 0.0f;
}

float CAOnGather::GetShellValue2(const SEntity* entity) const {
  const ResourcePart* part = GetResourcePart(entity);
  return part != nullptr && part->GetShell() != nullptr ? part->GetShell()->fHarvestSpeed : 0.0f;
}

float CAOnGather::GetAmountRatio(const SEntity* entity) const {
  const ResourcePart* part = GetResourcePart(entity);
  // An initial amount of 0 would divide by zero. The result can exceed 1, since SetAmount may put
  // the stock above the initial amount.
  if (part == nullptr || part->m_fInitialAmount == 0.0f) return 0.0f;
  return part->m_fResourceAmount / part->m_fInitialAmount;
}

bool CAOnGather::IsUntouched(const SEntity* entity) const {
  const ResourcePart* part = GetResourcePart(entity);
  // Compares amounts rather than looking at the first harvest frame, so a resource set back to its
  // initial amount counts as untouched again.
  return part != nullptr && part->m_fResourceAmount == part->m_fInitialAmount;
}

bool CAOnGather::IsEmpty(const SEntity* entity) const {
  const ResourcePart* part = GetResourcePart(entity);
  return part == nullptr || part->m_fResourceAmount == 0.0f;
}

// The factor for work on a used-up resource: with a harvest speed of 4 and a depleted speed of 1
// it is 0.25.
float CAOnGather::GetEmptyRatio(const SEntity* entity) const {
  const ResourcePart* part = GetResourcePart(entity);
  if (part == nullptr || part->m_fResourceAmount != 0.0f || part->GetShell() == nullptr) return 1.0f;
  // A shell without a second value would divide by zero: the load stays.
  if (part->GetShell()->fHarvestSpeed == 0.0f) return 1.0f;
  return part->GetShell()->fDepletedHarvestSpeed / part->GetShell()->fHarvestSpeed;
}

bool CAOnGather::HasThirdValue(const SEntity* entity) const {
  const ResourcePart* part = GetResourcePart(entity);
  return part != nullptr && part->GetShell() != nullptr && part->GetShell()->fDepletedHarvestSpeed > 0.0f;
}

bool CAOnGather::IsReady(const SEntity* entity) const {
  const ResourcePart* part = GetResourcePart(entity);
  return part != nullptr && part->m_bReadyForHarvest != 0;
}

bool CAOnGather::IsFalling(const SEntity* entity) const {
  const ResourcePart* part = GetResourcePart(entity);
  // The state alone would not do: Step sets the ready flag and wakes the waiters while the state
  // is still the fall, and they must not see it as falling.
  return part != nullptr && part->m_bReadyForHarvest == 0 && part->m_ucActionState == eResourceFallDown;
}

float CAOnGather::GetEfficiency(const SEntity* entity) const {
  const ResourcePart* part = GetResourcePart(entity);
  return part != nullptr ? part->m_fOnWorkersEfficiency : 0.0f;
}

BYTE CAOnGather::GetSpareByte(const SEntity* entity) const {
  const ResourcePart* part = GetResourcePart(entity);
  // The number of open claims, which can include workers that are still on their way; GetWorkload
  // covers those that have joined.
  return part != nullptr ? part->m_ucSpare : 0;
}

float CAOnGather::GetWorkload(const SEntity* entity) const {
  const ResourcePart* part = GetResourcePart(entity);
  return part != nullptr ? part->m_fNumOnHarvesting : 0.0f;
}

DWORD CAOnGather::GetFirstHarvestFrame(const SEntity* entity) const {
  const ResourcePart* part = GetResourcePart(entity);
  return part != nullptr ? part->m_dwFirstHarvestFrame : 0u;
}

DWORD CAOnGather::GetFallStamp(const SEntity* entity) const {
  const ResourcePart* part = GetResourcePart(entity);
  return part != nullptr ? part->m_dwFallStamp : 0u;
}

bool CAOnGather::IsIdle(const SEntity* entity) const {
  const ResourcePart* part = GetResourcePart(entity);
  return part != nullptr && part->GetState() == CThinker::IDLE;
}

bool CAOnGather::IsPlainKind0(const SEntity* entity) const {
  const ResourcePart* part = GetResourcePart(entity);
  return part != nullptr && !ResourceHasOnGarrison(entity) && part->GetKind() == kResourceKindGold;
}

bool CAOnGather::IsHostKind3(const SEntity* entity) const {
  const ResourcePart* part = GetResourcePart(entity);
  return part != nullptr && ResourceHasOnGarrison(entity) && part->GetKind() == kResourceKindMana;
}

bool CAOnGather::HasRoomFor(const SEntity* resource, const SEntity* worker) const {
  const ResourcePart* part = GetResourcePart(resource);
  if (part == nullptr || g_pCAHarvest == nullptr || g_pCAHarvest->GetHarvestPart(worker) == nullptr) return false;
  const LONG places = GetWorkerPlaces(resource);
  // A host that workers enter counts its occupants.
  if (ResourceHasOnGarrison(resource))
    return (g_pCAOnGarrison != nullptr ? g_pCAOnGarrison->GetOccupantCount(resource) : 0) < places;
  // With 2 places and workers of space 1, a second worker fits because 1 <= 2 - 1, and a third
  // does not because 1 <= 2 - 2 fails. The worker must not have joined yet, or its own space would
  // count against it.
  return g_pCAHarvest->GetWorkSpace(worker, part->GetKind()) <= static_cast<float>(places) - part->m_fNumOnHarvesting;
}

void CAOnGather::WorkerJoined(SEntity* resource, SEntity* worker) {
  if (ResourcePart* part = GetResourcePart(resource)) part->WorkerJoined(worker);
}

SEntity* CAOnGather::WorkerLeft(SEntity* resource, SEntity* worker) {
  ResourcePart* part = GetResourcePart(resource);
  if (part == nullptr) return resource;
  // Mirrors the check in ResourcePart::WorkerJoined: a worker without Harvest data added no space,
  // so none is taken off and no waiter is woken.
  if (g_pCAHarvest != nullptr && g_pCAHarvest->GetHarvestPart(worker) != nullptr) part->WorkerLeft(worker);
  return worker;
}

void CAOnGather::Consume(SEntity* entity, float amount) {
  if (ResourcePart* part = GetResourcePart(entity)) part->Consume(amount);
}

void CAOnGather::SetAmount(SEntity* entity, float amount) {
  // A bare write: no messages, no run-out state and no change to the initial amount. Setting 0
  // therefore leaves the entity on the map, where Consume would have started its removal.
  if (ResourcePart* part = GetResourcePart(entity)) part->m_fResourceAmount = amount;
}

void CAOnGather::FellDown(SEntity* entity) {
  if (ResourcePart* part = GetResourcePart(entity)) part->FellDown();
}

void CAOnGather::Empty(SEntity* entity) {
  if (ResourcePart* part = GetResourcePart(entity)) part->Empty();
}

bool CAOnGather::HasGathererToHandOn(const SEntity* entity) const {
  const ResourcePart* part = GetResourcePart(entity);
  // False from the moment FellDown sets the fall state, and still false afterwards because the
  // resource is then ready, so one felling hands it on once.
  return part != nullptr && part->m_bReadyForHarvest == 0 && part->m_ucActionState != eResourceFallDown &&
         part->m_fResourceAmount > 0.0f;
}

void CAOnGather::HandOn(SEntity* entity, SEntity*) {
  if (ResourcePart* part = GetResourcePart(entity)) part->FellDown();
}

void CAOnGather::AddClaim(SEntity* entity, float amount) {
  if (ResourcePart* part = GetResourcePart(entity)) part->AddClaim(amount);
}

void CAOnGather::ReleaseClaim(SEntity* entity, float amount) {
  if (ResourcePart* part = GetResourcePart(entity)) part->ReleaseClaim(amount);
}
