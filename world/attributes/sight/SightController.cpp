/*
 * Keeps the sight part of each entity in the entity's ED_SIGHT slot and offers the operations that
 * change it. Outside code passes an entity; the static GetSightPart finds its part, and a missing
 * part ends the call quietly. Changes to range or sharing follow one order: withdraw the marks the
 * part has made, change its data, then set action state 0. Changes to the reveal bits end in a
 * common step that brings the revealing flag and the fade up to date. Reveal markers are separate
 * entities, made here together with a repeating trigger whose script later kills them.
 */
#include "world/attributes/sight/SightController.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/system/FloatRounding.h"
#include "core/thinkers/Thinker.h"
#include "gameserver/players/PlayerRecords.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/rules/EntityTriggers.h"
#include "gameserver/server/GameServerComponent.h"
#include "gameserver/server/GameServer.h"
#include "spells/context/ActionContext.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/building/BuildController.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/sight/SightDebugNode.h"
#include "world/attributes/sight/SightExplorationSave.h"
#include "world/attributes/sight/SightPart.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityVisibility.h"
#include "world/worldgrid/WorldGrid.h"

CASight* g_pCASight = nullptr;

CASight::CASight(AttributeContainer* container) : AttributeControl("Sight", container) {
  if (g_pDebugControl != nullptr) m_pDebugNode = new CSightDebugNode(nullptr);
}

CASight::~CASight() {
  delete m_pDebugNode;
  m_pDebugNode = nullptr;
  // A slot is emptied only if it still holds this controller's part, so no entity keeps a pointer
  // to a part whose controller is gone, and a slot filled by something else stays as it is.
  for (CAttributePart* part : CollectParts())
    if (part->m_pEntity != nullptr && part->m_pEntity->apData[ED_SIGHT] == part)
      part->m_pEntity->apData[ED_SIGHT] = nullptr;
  // Another controller may have become the current one through MakeCurrent, and its global must
  // survive this destructor.
  if (g_pCASight == this) g_pCASight = nullptr;
}

void CASight::MakeCurrent() {
  g_pCASight = this;
  // A controller without a node leaves the global debug node as it was.
  if (m_pDebugNode != nullptr) g_pSightDebugNode = m_pDebugNode;
}

void* CASight::GetEntityData(const SEntity* entity) const {
  return entity != nullptr ? entity->apData[ED_SIGHT] : nullptr;
}

// Unlike GetSightPart, this checks that the part belongs to this controller, so it answers null
// for a part made by another CASight.
CAttributePart* CASight::GetPart(const SEntity* entity) const {
  CAttributePart* part = static_cast<CAttributePart*>(GetEntityData(entity));
  return part != nullptr && part->GetControl() == this ? part : nullptr;
}

// Being static, it works without a current controller. The cast relies on the slot holding nothing
// but sight parts, which CreateEntityData ensures by storing only a CSightPart there.
CSightPart* CASight::GetSightPart(const SEntity* entity) {
  return entity != nullptr ? static_cast<CSightPart*>(entity->apData[ED_SIGHT]) : nullptr;
}

void CASight::CreateEntityData(SEntity* entity, const SEntityType* type) {
  // An occupied slot also ends the call: a second part would overwrite the pointer to the first,
  // and ReleaseEntityData could then no longer delete it.
  if (entity == nullptr || type == nullptr || type->SightShell == nullptr || entity->apData[ED_SIGHT] != nullptr)
    return;
  CSightPart* part = new CSightPart(entity, this, type->SightShell.get());
  entity->apData[ED_SIGHT] = part;
  // The fade comes last, once the part can be found through the entity.
  part->UpdateFade();
}

void CASight::ReleaseEntityData(SEntity* entity) {
  CSightPart* part = GetSightPart(entity);
  if (part == nullptr) return;
  // The markers withdraw their marks while the part is still reachable.
  part->ReleaseRecords();
  entity->apData[ED_SIGHT] = nullptr;
  delete part;
}

void CASight::SerializeBlockTail(CWorldStream& stream) {
  SerializeSightExploration(g_pGameServer != nullptr ? g_pGameServer->m_pMapControl : nullptr, stream);
}

void CASight::OnBlocksLoaded() {
  // Oldest first, as the parts were saved.
  for (CAttributePart* part : CollectParts()) static_cast<CSightPart*>(part)->MarkLoadedView();
}

namespace {

LONG SightRoundDown(float value) { return XxxFloatToIntDown(value); }

// Adds the world's sight bonus to a range, stops at 0 and drops the fraction. A range of 8 with a
// bonus of 1.5 gives 9.5 and so 9; a range of 2 with a bonus of -3 gives 0. An entity without a
// world gets no bonus.
LONG SightRangeWithBonus(const SEntity* entity, LONG range) {
  const CWorldAttribute* world = GetEntityWorld(entity);
  float sum = static_cast<float>(range) + (world != nullptr ? world->m_fSightBonus : 0.0f);
  if (sum < 0.0f) sum = 0.0f;
  return SightRoundDown(sum);
}

}  // namespace

// The bonus is added at each query and not stored in the part, so a changed world bonus shows in
// the next answer.
LONG CASight::GetSightRange(const SEntity* entity) const {
  const CSightPart* part = GetSightPart(entity);
  return part != nullptr ? SightRangeWithBonus(entity, part->m_lSightRange) : 0;
}

LONG CASight::GetSecondRange(const SEntity* entity) const {
  const CSightPart* part = GetSightPart(entity);
  return part != nullptr ? SightRangeWithBonus(entity, part->m_lLevelRange) : 0;
}

void CASight::UpdateSight(SEntity* entity) {
  CSightPart* part = GetSightPart(entity);
  if (part == nullptr) return;
  part->RemarkView();
}

void CASight::ClearMarks(SEntity* entity) {
  if (CSightPart* part = GetSightPart(entity)) part->ClearMarks();
}

void CASight::SetRange(SEntity* entity, LONG range) {
  CSightPart* part = GetSightPart(entity);
  if (part == nullptr) return;
  // The old marks go while the part still holds the range they were made with; after the change
  // they could no longer be matched to it.
  part->ClearMarks();
  part->SetSightRange(range);
  part->SetActionState(0);
}

void CASight::AddRange(SEntity* entity, LONG delta) {
  CSightPart* part = GetSightPart(entity);
  if (part == nullptr) return;
  part->ClearMarks();
  part->AddRange(delta);
  part->SetActionState(0);
}

// Goes back to the range of the type, which drops what AddRange gave this one entity but keeps
// what AddTypeRange added to the shell. The added constant is just under one half, so whole radii
// stay and nearly every fraction goes up: 8.0 becomes 8.4995 and rounds to 8, while 8.25 becomes
// 8.7495 and rounds to 9.
void CASight::ResetRange(SEntity* entity) {
  const CSightPart* part = GetSightPart(entity);
  if (part == nullptr || entity->pType == nullptr || entity->pType->SightShell == nullptr) return;
  SetRange(entity, static_cast<LONG>(std::lrintf(entity->pType->SightShell->fRadius + 0.49951124f)));
}

void CASight::AddTypeRange(SEntityType* type, float delta) {
  if (type == nullptr || type->SightShell == nullptr) return;
  // The shell changes for good, so a later ResetRange on an entity of this type starts from the
  // new radius.
  type->SightShell->fRadius += delta;
  // A level radius of 0 stays 0, so a type without one does not gain one through the change.
  if (type->SightShell->fLevelRadius != 0.0f) type->SightShell->fLevelRadius += delta;
  // Parts hold whole ranges, so they get the delta as an integer, while the shell above keeps its
  // fraction.
  const LONG cells = XxxFloatToInt(delta);
  for (CAttributePart* part : CollectParts()) {
    SEntity* entity = part->m_pEntity;
    if (entity != nullptr && entity->pType == type) AddRange(entity, cells);
  }
}

void CASight::ShareWith(SEntity* entity, BYTE player) {
  CSightPart* part = GetSightPart(entity);
  // A player already in the list ends the call here, which keeps the list free of duplicates and
  // spares the part a needless clearing of its marks.
  if (part == nullptr || part->HasSightGroup(player)) return;
  part->ClearMarks();
  part->AddSightGroup(player);
  part->SetActionState(0);
}

void CASight::UnshareWith(SEntity* entity, BYTE player) {
  CSightPart* part = GetSightPart(entity);
  if (part == nullptr) return;
  part->ClearMarks();
  part->RemoveSightGroup(player);
  part->SetActionState(0);
}

// The bounds are tested before the cast to BYTE, because 256 would turn into player 0 and -1 into
// 255. The upper bound also keeps the value of a free list entry from counting as a player.
bool CASight::IsSharedWith(const SEntity* entity, int player) const {
  const CSightPart* part = GetSightPart(entity);
  return part != nullptr && player >= 0 && player < kSightGroupFree &&
         part->HasSightGroup(static_cast<BYTE>(player));
}

void CASight::RebuildShares(SEntity* entity) {
  CSightPart* part = GetSightPart(entity);
  if (part == nullptr) return;
  part->ClearMarks();
  part->SetActionState(0);
  part->RebuildSightGroups();
}

namespace {

// The game runs once its server has stepped: a started game stands at frame
// 1 until its first frame, a loaded one past it.
bool SightGameRuns() { return g_pGameServer != nullptr && g_pGameServer->m_iServerFrame > 1; }

}  // namespace

// Works in one direction: only entities owned by a are changed, and sharing b's sight with a takes
// a call with the two swapped. Nothing happens before the game runs or when both players are the
// same.
void CASight::OnRelationChanged(BYTE a, BYTE b, LONG mode) {
  if (!SightGameRuns() || a == b || g_pEntityManager == nullptr) return;
  for (CAttributePart* part : CollectParts()) {
    SEntity* entity = part->m_pEntity;
    if (entity == nullptr || entity->Owner != a) continue;
    // A mode other than 0, 1 or 2 leaves the shares alone, and the test after the loop then ends
    // the call.
    if (mode == 0)
      ShareWith(entity, b);
    else if (mode == 1 || mode == 2)
      UnshareWith(entity, b);
  }
  if (mode != 0) return;
  // b receives a's exploration on every map level.
  std::set<CMapGrid*> done;
  for (CWorldAttribute* world : GetWorldAttributes()) {
    const SOnShelterData* shelter = GetPlacementMapLayer(world);
    CMapGrid* grid = shelter != nullptr ? shelter->pMapGrid : nullptr;
    // Several worlds may lead to the same grid; the set lets each grid be merged once.
    if (grid == nullptr || !done.insert(grid).second) continue;
    grid->MergePlayerView(b, a);
  }
}

void CASight::Enable(SEntity* entity) {
  CSightPart* part = GetSightPart(entity);
  if (part == nullptr) return;
  part->m_ucDisabled = 0;
  part->SetActionState(0);
}

void CASight::Disable(SEntity* entity) {
  CSightPart* part = GetSightPart(entity);
  if (part == nullptr) return;
  // The marks are withdrawn while the part still counts as enabled, and the flag follows.
  part->ClearMarks();
  part->m_ucDisabled = 1;
}

// The two fields serve as a pair of switches here, not as frame numbers: one is 1 and the other 0.
// Any value of the argument except 0 selects the fade in.
void CASight::SetFadeIn(SEntity* entity, float on) {
  CSightPart* part = GetSightPart(entity);
  if (part == nullptr) return;
  part->m_dwFadeInStart = on != 0.0f ? 1 : 0;
  part->m_dwFadeOutEnd = on != 0.0f ? 0 : 1;
}

void CASight::Restart(SEntity* entity) {
  if (CSightPart* part = GetSightPart(entity)) part->SetActionState(0);
}

void CASight::Touch(SEntity* entity) {
  CSightPart* part = GetSightPart(entity);
  if (part == nullptr) return;
  part->m_dwTouchFrame = XxxGetGameServerFrame();
  // Sets the state the part already has, so the touch does not move it to another state.
  part->SetActionState(part->m_ucActionState);
}

void CASight::UpdateReveal(SEntity* entity) {
  if (CSightPart* part = GetSightPart(entity)) part->UpdateFade();
}

float CASight::GetRevealFraction(const SEntity* entity) const {
  const CSightPart* part = GetSightPart(entity);
  return part != nullptr ? part->GetFade() : 0.0f;
}

bool CASight::IsRevealing(const SEntity* entity) const {
  const CSightPart* part = GetSightPart(entity);
  return part != nullptr && part->m_ucRevealing != 0;
}

bool CASight::HasRevealBits(const SEntity* entity, DWORD mask) const {
  const CSightPart* part = GetSightPart(entity);
  return part != nullptr && (part->m_Flags.dwBits & mask) != 0;
}

// The qualified name bypasses virtual dispatch, so a derived class that overrides HasRevealBits
// does not change this answer.
bool CASight::HasRevealBit2(const SEntity* entity) const { return CASight::HasRevealBits(entity, kSightRevealBit2); }

namespace {

// The shared end of each change to the reveal bits. The revealing flag is worked out from the new
// bits first, then the fade flag and the fade are updated.
void SightAfterRevealChange(CSightPart* part) {
  part->m_ucRevealing = (part->m_Flags.dwBits & kSightFadeFlags) != 0 ? 1 : 0;
  part->UpdateFadeFlag();
  part->UpdateFade();
}

}  // namespace

void CASight::AddRevealBits(SEntity* entity, DWORD bits) {
  CSightPart* part = GetSightPart(entity);
  if (part == nullptr) return;
  // The bits go in one at a time, from the highest down: 0x44 adds bit 6 and then bit 2.
  for (int bit = 31; bit >= 0; --bit)
    if ((bits & (1u << bit)) != 0) part->m_Flags.Add(bit);
  SightAfterRevealChange(part);
}

// Takes away one bit per call, the highest one set in the argument. With 0x44 bit 6 goes and bit 2
// stays, so a caller that wants both gone calls once for each.
void CASight::RemoveRevealBit(SEntity* entity, DWORD bits) {
  CSightPart* part = GetSightPart(entity);
  if (part == nullptr) return;
  for (int bit = 31; bit >= 0; --bit)
    if ((bits & (1u << bit)) != 0) {
      part->m_Flags.Remove(bit);
      break;
    }
  SightAfterRevealChange(part);
}

void CASight::DropRevealBit2(SEntity* entity) {
  CSightPart* part = GetSightPart(entity);
  if (part == nullptr || (part->m_Flags.dwBits & kSightRevealBit2) == 0) return;
  // The marks are withdrawn while the bit is still set, and the view is updated once it is gone.
  // Without the bit the method has already returned, so repeated calls cost nothing.
  part->ClearMarks();
  RemoveRevealBit(entity, kSightRevealBit2);
  part->UpdateView();
}

// Picks the one activity bit that fits what the entity does now and asks whether its part has that
// bit. Work comes before movement, and movement before standing. An entity still under
// construction is revealed before its sight part is even looked up; a dead one is not.
bool CASight::IsActivityRevealed(const SEntity* entity) const {
  if (entity == nullptr || g_bSpecialScenario != 0) return false;
  if (g_pCAOnBuild != nullptr && g_pCAOnBuild->GetPart(entity) != nullptr && !g_pCAOnBuild->IsBuilt(entity))
    return true;
  const CSightPart* part = GetSightPart(entity);
  if (part == nullptr || entity->DeadTime != 0 || (g_pCADie != nullptr && g_pCADie->IsDead(entity))) return false;
  // The later of the frames at which building and harvesting last worked
  // for the entity; frame 0 is "never worked" (a new part starts with it).
  DWORD worked = 0;
  if (g_pCABuild != nullptr) worked = g_pCABuild->GetLastWorkFrame(entity);
  if (g_pCAHarvest != nullptr) worked = std::max(worked, g_pCAHarvest->GetLastWorkFrame(entity));
  DWORD bit = kSightRevealStanding;
  // Work counts only in the very frame in which it happened: with a last work frame of 500 the
  // test holds in frame 500, and in 501 movement decides.
  if (worked != 0 && worked == XxxGetGameServerFrame())
    bit = kSightRevealWorked;
  else if (g_pCAMove != nullptr && g_pCAMove->IsMoving(entity))
    bit = CAAttack::IsShowingAttack(entity) ? kSightRevealAttacking : kSightRevealMoving;
  return (part->m_Flags.dwBits & bit) != 0;
}

namespace {

// The one-element chain of a reveal marker's trigger: its script.
_TgActionChain* SightRevealScriptChain() {
  auto* chain = XxxNewStruct<_TgActionChain>(__LINE__);
  chain->AddElement(XxxNewStruct<CRevealMarkerScript>(__LINE__));
  return chain;
}

}  // namespace

// Makes a marker only for a player who cannot see the entity, and not too often for the same
// entity. The limit is kept in the part, so it is shared by all players.
SEntity* CASight::RevealMarker(SEntity* entity, BYTE player) {
  CSightPart* part = GetSightPart(entity);
  if (part == nullptr || entity->apData[ED_SQUAREBASE] == nullptr || g_pEntityManager == nullptr) return nullptr;
  if (IsEntityVisibleToPlayer(entity, player)) return nullptr;
  const DWORD now = XxxGetGameServerFrame();
  // The flag lets the first marker through whatever the frame number. After a marker in frame 100,
  // frame 159 is refused (59 frames) and frame 160 is accepted.
  if (part->m_bMarkerMade && now - part->m_dwLastMarkerFrame < kRevealMarkerMinFrames) return nullptr;
  part->m_bMarkerMade = true;
  part->m_dwLastMarkerFrame = now;
  const WORD type = GetEntityTypeIndexByUniqueId(kRevealMarkerTypeUniqueId);
  if (type == 0) return nullptr;
  // The marker is placed under the entity of the map, or under the revealed entity itself if the
  // map does not resolve.
  SEntity* parent = entity->mpPos.eidMap.Resolve();
  CellPos cell;
  CellPosFromVec3Floor(&cell, entity->fpCenterPos);
  // The copy keeps the map, while cell and exact position are both replaced from the centre so
  // that they agree.
  MapPos pos = entity->mpPos;
  pos.sp = cell;
  pos.fp = entity->fpCenterPos;
  Vec3 centre = entity->fpCenterPos;
  SEntity* marker = g_pEntityManager->CreateEntity(5, parent != nullptr ? parent : entity, cell, type, player,
                                                   &centre, 0, nullptr, &pos, 0.0f);
  // Without the OnTrigger controller the marker is still made and returned, but it has no trigger
  // to remove it.
  if (marker != nullptr && g_pCAOnTrigger != nullptr) {
    auto* trigger = new _EntityTriggerElement(nullptr, marker->Id);
    // Counted firings: the firing step then schedules firing n at the start
    // plus n periods (at once, after 4,900 ms, ...).
    trigger->m_dwFlags = kEntityTriggerLimited;
    trigger->m_iInterval = static_cast<LONG>(kRevealMarkerTriggerPeriod);
    trigger->m_pActionChain = SightRevealScriptChain();
    g_pCAOnTrigger->AddEntityTrigger(marker, trigger, false);
  }
  return marker;
}

// Recognises the trigger by the marker's type and by its own fields. A trigger that already has a
// chain is refused, so a second call cannot replace the script.
bool CASight::RestoreRevealScript(const SEntity* marker, _EntityTriggerElement* trigger) {
  if (marker == nullptr || trigger == nullptr || marker->pType == nullptr ||
      marker->pType->etiIndex.dwUniqueId != kRevealMarkerTypeUniqueId)
    return false;
  // Only the marker's own trigger: no definition, no script, the marker's
  // period.
  if (trigger->m_pDefinition != nullptr || trigger->m_pActionChain != nullptr ||
      trigger->m_iInterval != static_cast<LONG>(kRevealMarkerTriggerPeriod))
    return false;
  trigger->m_pActionChain = SightRevealScriptChain();
  return true;
}

void CASight::SetKeepAfterDeath(SEntity* entity, DWORD word) {
  if (CSightPart* part = GetSightPart(entity)) part->m_dwKeepAfterDeath = word;
}

// Takes the running trigger from the OnTrigger controller, since the marker to kill is that
// trigger's owner. It returns 0 whether or not it kills.
DWORD CRevealMarkerScript::Execute(SActionContext* context) {
  if (context == nullptr || context->dwMode != 1 || g_pCAOnTrigger == nullptr || g_pCADie == nullptr) return 0;
  const _EntityTriggerElement* trigger = g_pCAOnTrigger->m_pCurrentTrigger;
  if (trigger == nullptr || trigger->m_pOwner == nullptr) return 0;
  const DWORD now = g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iGameTime) : 0;
  // The first run comes at once and must spare the marker. With a start at 10,000 ms, the run at
  // 10,000 sees 0 ms and does nothing; the one at 14,900 sees 4,900 ms and kills.
  if (now - trigger->m_dwStartTime >= kRevealMarkerTriggerPeriod) g_pCADie->ForceKill(trigger->m_pOwner, 0);
  return 0;
}
