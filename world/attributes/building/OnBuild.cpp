/*
 * Runs construction and repair of building sites: a part per entity holds progress, flags, worker
 * sums and waiting units, and the control CAOnBuild works on those parts and on per-owner bonuses,
 * build factors and lists of unstarted sites. A site is first cleared of units, then occupied, and
 * from then on AddProgress moves it towards kOnBuildComplete, raising HP, stage messages and
 * completion effects on the way. Think repeats that step for sites that build themselves. The
 * global g_pCAOnBuild, set by MakeCurrent, is what the part destructor and the per-frame seen step
 * use to reach the control. Loading a saved part restores the owner's bonus and the unstarted
 * list, which are not in the part's own stream.
 */
#include "world/attributes/building/OnBuild.h"

#include <cstdint>
#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "gamedata/tables/BuildPhaseTable.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/pathfinder/PathFinder.h"
#include "gameserver/players/PlayerResources.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/movement/EntityArea.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityRefs.h"
#include "world/entities/EntityTypes.h"
#include "world/math/WorldIds.h"
#include "world/entities/EntityVisibility.h"
#include "world/math/FastMath.h"
#include "world/math/WorldStream.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/ShapeIterator.h"
#include "world/worldgrid/OnWorld.h"

CAOnBuild* g_pCAOnBuild = nullptr;

// The part keeps a reference to the control's site marks through Site, so the marks must outlive
// it or Site must be released first, as the control's destructor does.
OnBuildPart::OnBuildPart(SEntity* entity, AttributeControl* controller, const OnBuildShell* shell, CSiteMarks& marks)
    : CAttributePart(entity, controller, shell), Site(marks) {
  // A new part has kOnBuildMade set whatever the shell says, and AddProgress refuses to work
  // without that flag. The shell's own flags are merged in, and a null shell adds none.
  Flags = static_cast<BYTE>((shell != nullptr ? shell->cFlags : 0) | kOnBuildMade);
  if (shell != nullptr) {
    ShellValues[0] = shell->adwRunTime[1];
    ShellValues[1] = shell->adwRunTime[2];
  }
  Site.SetEntity(entity);
}

// Without a current control the owner's list and the waiters' orders are left alone and just the
// part's own list is cleared. That is the case while the control itself is being torn down.
OnBuildPart::~OnBuildPart() {
  if (g_pCAOnBuild != nullptr && m_pEntity != nullptr) {
    if (CEntityList* list = g_pCAOnBuild->GetUnstartedSites(m_pEntity->Owner)) list->RemoveEntity(m_pEntity);
    // Waiters go on with their orders: the site they waited for is gone.
    if (g_pACommand != nullptr)
      for (CEntityListNode* node = Waiters.GetHead(); node != nullptr; node = CEntityList::NextOf(node)) {
        SEntity* waiter = node->m_Id.Resolve();
        if (waiter == nullptr) break;
        g_pACommand->FinishWaitForSite(waiter);
      }
  }
  Waiters.Clear();
}

namespace {
const SEntityType* OnBuildOwnerType(const SEntity* entity);

// The build phases a site goes through with the shell: 4 without a phase
// record.
LONG OnBuildStageCount(const OnBuildShell* shell) {
  if (shell == nullptr || shell->pBuildPhase == nullptr) return 4;
  return static_cast<LONG>(shell->pBuildPhase->Phases.GetCount()) - ((shell->pBuildPhase->ucFlags >> 1) & 1);
}
}  // namespace

// Reading and writing share this one sequence of calls, so the order and width of the fields are
// the save format. A field moved, added or resized here changes what older saves mean.
void OnBuildPart::SerializePart(CWorldStream& stream) {
  CAttributePart::SerializePart(stream);
  stream.SerializeU32(StartFrame);
  CheckSavedPastFrame(stream, StartFrame);
  stream.SerializeU8(Flags);
  stream.SerializeFloat(Progress);
  stream.SerializeU8(Active);
  stream.SerializeU32(LastWorkFrame);
  CheckSavedPastFrame(stream, LastWorkFrame);
  stream.SerializeFloat(BuildRateSum);
  stream.SerializeU32(ShellValues[0]);
  stream.SerializeU32(ShellValues[1]);
  stream.SerializeFloat(BonusValue);
  stream.SerializeU32(StageFrame);
  CheckSavedPastFrame(stream, StageFrame);
  stream.SerializeU32(StageStep);
  stream.SerializeFloat(HpBonus);
  // Signed values travel as DWORD: a Stage of -1 is written as 0xFFFFFFFF and the cast back to
  // LONG turns it into -1 again.
  DWORD stage = static_cast<DWORD>(Stage);
  stream.SerializeU32(stage);
  DWORD workers = static_cast<DWORD>(WorkerCount);
  stream.SerializeU32(workers);
  if (!stream.IsWriting()) {
    // A stage from -1 (none yet) to the last phase of the site's shell or
    // its owner's copy; at most one worker per entity slot.
    const SEntityType* ownType = OnBuildOwnerType(m_pEntity);
    LONG stages = OnBuildStageCount(GetShell());
    if (ownType != nullptr && ownType->OnBuildShell != nullptr && OnBuildStageCount(ownType->OnBuildShell.get()) > stages)
      stages = OnBuildStageCount(ownType->OnBuildShell.get());
    const LONG read = static_cast<LONG>(stage);
    // The check stands before the assignments to Stage and WorkerCount, so a bad number never
    // reaches them. workers is unsigned, so a negative count from the stream shows up as a huge
    // one and fails the same limit.
    if (read < -1 || read > stages || workers > kSavedEntityListLimit) throw CXxxException(XXX_E_BADFORMAT);
  }
  Stage = static_cast<LONG>(stage);
  WorkerCount = static_cast<LONG>(workers);
  DWORD second = static_cast<DWORD>(Counters[1]);
  stream.SerializeU32(second);
  Counters[1] = static_cast<LONG>(second);
  stream.SerializeU8(OwnType);
  stream.SerializeU32(BonusKind);
  if (stream.IsWriting()) {
    Waiters.Serialize(stream);
  } else {
    // The list read replaces the waiters the part had.
    CEntityList read("BuildWaiter");
    read.Serialize(stream);
    Waiters.Clear();
    for (const CEntityListNode* node = read.GetHead(); node != nullptr; node = CEntityList::NextOf(node))
      Waiters.AddId(node->m_Id);
  }
  Partner.Serialize(stream);
}

namespace {
// The game server's first step of each frame.
void OnBuildSeenStep() {
  if (g_pCAOnBuild != nullptr) g_pCAOnBuild->UpdateSeenMasks();
}
}  // namespace

CAOnBuild::CAOnBuild(AttributeContainer* container) : AttributeControl("OnBuild", container) {
  // 1.0 is the neutral factor: build times are divided by it, so 2.0 halves an owner's build time.
  m_afBuildFactors.fill(1.0f);
}

CAOnBuild::~CAOnBuild() {
  // The parts go with the control's thinkers, after the site marks: their
  // reservations end here, and their entities keep no pointers to them.
  for (CAttributePart* part : CollectParts()) {
    static_cast<OnBuildPart*>(part)->Site.Release();
    // The slot is cleared when it still holds this very part; a part that has since taken its
    // place stays.
    if (part->m_pEntity != nullptr && part->m_pEntity->apData[ED_ONBUILD] == part)
      part->m_pEntity->apData[ED_ONBUILD] = nullptr;
  }
  // With the global gone, part destructors that run later skip the unstarted lists and the
  // waiters, which belong to a control that is already going away. The frame hook is taken back if
  // it is still this file's function.
  if (g_pCAOnBuild == this) {
    g_pCAOnBuild = nullptr;
    if (g_pfnSiteWaiterStep == &OnBuildSeenStep) g_pfnSiteWaiterStep = nullptr;
  }
}

// The hook is a plain function without an object, so it finds the control through g_pCAOnBuild;
// the two are set together here.
void CAOnBuild::MakeCurrent() {
  g_pCAOnBuild = this;
  g_pfnSiteWaiterStep = &OnBuildSeenStep;
}

// An entity whose type has no OnBuildShell gets no part, and the queries below then treat it as
// finished. A second call for the same entity keeps the part it has.
void CAOnBuild::CreateEntityData(SEntity* entity, const SEntityType* type) {
  if (entity == nullptr || type == nullptr || type->OnBuildShell == nullptr || entity->apData[ED_ONBUILD] != nullptr)
    return;
  entity->apData[ED_ONBUILD] = new OnBuildPart(entity, this, type->OnBuildShell.get(), m_SiteMarks);
}

void CAOnBuild::ReleaseEntityData(SEntity* entity) {
  OnBuildPart* part = GetOnBuildPart(entity);
  if (part == nullptr) return;
  // The part's destructor does the rest of the work: it takes the entity off the owner's unstarted
  // list and lets waiting units go on.
  delete part;
  entity->apData[ED_ONBUILD] = nullptr;
}

void* CAOnBuild::GetEntityData(const SEntity* entity) const {
  return entity != nullptr ? entity->apData[ED_ONBUILD] : nullptr;
}

// Returns the part when it belongs to this control, and null when the slot holds one made by
// another control.
CAttributePart* CAOnBuild::GetPart(const SEntity* entity) const {
  CAttributePart* part = static_cast<CAttributePart*>(GetEntityData(entity));
  return part != nullptr && part->GetControl() == this ? part : nullptr;
}

// An entity without a part counts as built, so callers can ask this of units and other entities
// that never were sites. GetProgress answers in the same way with kOnBuildComplete.
bool CAOnBuild::IsBuilt(const SEntity* entity) const {
  const OnBuildPart* part = GetOnBuildPart(entity);
  return part == nullptr || part->Progress >= kOnBuildComplete;
}

float CAOnBuild::GetProgress(const SEntity* entity) const {
  const OnBuildPart* part = GetOnBuildPart(entity);
  return part != nullptr ? part->Progress : kOnBuildComplete;
}

// Two things must hold: progress is exactly 0, and the entity has map data that covers no cells. A
// site whose footprint is already on the map counts as started even before the first work, which
// lowers the refund in Cancel.
bool CAOnBuild::IsSiteNotStarted(const SEntity* entity) const {
  const OnBuildPart* part = GetOnBuildPart(entity);
  if (part == nullptr || part->Progress != 0.0f) return false;
  const auto* footprint = static_cast<const SOnMapData*>(entity->apData[ED_ONMAP]);
  return footprint != nullptr && footprint->iCellCount == 0;
}

// Looks the world up without creating an entry, so asking about a world that has no marks yet
// costs no memory and gives 0. Masks lie row by row: in a world 128 cells wide, cell (3, 2) is at
// index 3 + 2 * 128 = 259.
DWORD CAOnBuild::GetSiteMask(const CWorldAttribute* world, LONG x, LONG y) const {
  const auto found = m_Masks.find(world);
  if (found == m_Masks.end() || world == nullptr || !world->IsInside(x, y)) return 0;
  return found->second[static_cast<std::size_t>(x + y * world->GetWidth())];
}

BYTE CAOnBuild::GetOwner(const SEntity* site) { return site->Owner; }

bool CAOnBuild::HasOnBuildData(const SEntity* site) { return GetOnBuildPart(site) != nullptr; }

bool CAOnBuild::HasOnWorldData(const SEntity* site) { return GetOnWorld(site) != nullptr; }

float CAOnBuild::GetRadius(const SEntity* site) {
  const OnBuildPart* part = GetOnBuildPart(site);
  const OnBuildShell* shell = part != nullptr ? static_cast<const OnBuildShell*>(part->m_pShell) : nullptr;
  return shell != nullptr ? shell->fOnBuildSpace : 0.0f;
}

// Calls visit on the mask of each cell within r of the site, by reference, so the visitor can set
// or clear bits in place.
void CAOnBuild::WalkMasks(const SEntity* site, int r, const std::function<void(DWORD& mask)>& visit) {
  const COnWorldAttribute* onWorld = GetOnWorld(site);
  CWorldAttribute* world = onWorld != nullptr && onWorld->m_pWorld != nullptr ? onWorld->m_pWorld : GetEntityWorld(site);
  if (world == nullptr) return;
  std::vector<DWORD>& masks = m_Masks[world];
  // The first walk in a world creates its masks, all 0. Later walks find the size unchanged, and
  // resize then leaves the bits as they are.
  masks.resize(static_cast<std::size_t>(world->GetCellCount()), 0);
  CellPos centre;
  // A registered site is walked around the cell it is registered in, even if its position has
  // changed since. Otherwise the cell comes from the position and is halved to get from position
  // cells to the coarser cells of the world grid.
  if (onWorld != nullptr && onWorld->m_bInCells != 0) {
    centre = onWorld->m_spRegistered;
  } else {
    CellPosFromVec3(&centre, site->fpPos);
    centre.Halve();
  }
  const LONG clip[4] = {0, 0, world->GetWidth(), world->GetHeight()};
  CShapeIterator walk;
  walk.Init(nullptr, centre.x, centre.y, 0, FindGridShape(0), r, clip);
  CellPos cell;
  while (walk.Next(&cell))
    if (world->IsInside(cell.x, cell.y)) visit(masks[static_cast<std::size_t>(cell.x + cell.y * world->GetWidth())]);
}

// ---------------------------------------------------------------- building work

namespace {

// Without a game server the frame is 0, so the part code can run with no game in progress.
DWORD OnBuildFrame() { return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iServerFrame) : 0u; }

// A null entity is sent as a default EntityId, and without a game server the message is dropped.
void OnBuildPost(BYTE kind, const SEntity* a, const SEntity* b, LONG value1, LONG value2) {
  if (g_pGameServer == nullptr) return;
  const EntityId first = a != nullptr ? a->Id : EntityId();
  const EntityId second = b != nullptr ? b->Id : EntityId();
  g_pGameServer->PostMessage(kind, &first, &second, value1, value2, nullptr);
}

// Two sources can report a death: the entity's own DeadTime and the g_pCADie control. Either is
// enough to make the entity count as dead.
bool OnBuildAlive(const SEntity* entity) {
  return entity != nullptr && entity->DeadTime == 0 && (g_pCADie == nullptr || !g_pCADie->IsDead(entity));
}

DWORD OnBuildRace(const SEntity* entity) {
  return entity != nullptr && entity->pType != nullptr ? entity->pType->dwRaceUniqueId : 0u;
}

// The owner's copy of the entity's type (the entity's own type when the
// owner has no table of his own).
const SEntityType* OnBuildOwnerType(const SEntity* entity) {
  if (entity == nullptr || entity->pType == nullptr) return nullptr;
  const SEntityType* own = GetPlayerEntityType(entity->pType->etiIndex.index, entity->Owner);
  return own != nullptr ? own : entity->pType;
}

const BuildShell* OnBuildWorkerShell(const SEntity* worker) {
  return worker != nullptr && worker->pType != nullptr ? worker->pType->BuildShell.get() : nullptr;
}

// Gives null for a player number beyond the table, such as the 255 used for "no owner"; callers
// test for null instead of checking the range.
SPlayerRecord* OnBuildPlayer(BYTE player) { return player < kPlayerSlotCount ? &g_aPlayerRecords[player] : nullptr; }

// The count of the cells within the radius around the cell where the unit
// can stand.
int OnBuildFreePlaces(const SEntity* unit, const MapPos& at, int radius) {
  // No path finder means no free places, which ClearSite reads as a lack of room.
  if (g_pPathFinder == nullptr) return 0;
  int count = 0;
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      // Keeps the cells of a disc, not of the whole square: with radius 6 that is 113 of 169
      // cells, and the path finder is asked once for each.
      if (dx * dx + dy * dy > radius * radius) continue;
      MapPos cell;
      cell.FromCell(at.eidMap, static_cast<SHORT>(at.sp.x + dx), static_cast<SHORT>(at.sp.y + dy));
      cell.FloatFromCell();
      if (g_pPathFinder->CanStandAt(unit, cell)) ++count;
    }
  return count;
}

MapPos OnBuildMapPosOf(const SEntity* entity) {
  MapPos pos = entity->mpPos;
  return pos;
}

// Cell distance between the centres of two map positions.
float OnBuildCellDistance(const MapPos& a, const MapPos& b) {
  const float dx = static_cast<float>(a.sp.x - b.sp.x);
  const float dy = static_cast<float>(a.sp.y - b.sp.y);
  return FastSqrt(dx * dx + dy * dy);
}

// A unit has room when at least 5 cells within 6 cells of it can be stood on. ClearSite applies
// this both to where a unit stands and to where it might be sent.
constexpr int kOnBuildFreeRadius = 6;
constexpr int kOnBuildFreePlacesNeeded = 5;
// Farthest a unit is sent away from its present cell, in cells.
constexpr int kOnBuildCellSearchRadius = 15;
constexpr float kOnBuildPushRange = 5.0f;

}  // namespace

void OnBuildAddHp(SEntity* entity, float amount) {
  if (entity != nullptr && amount != 0.0f) entity->SetHp(entity->fHp + amount);
}

// A higher maximum leaves the HP as it is, while a lower one caps it: 80 of 100 HP with an amount
// of -30 becomes 70 of 70.
void OnBuildAddMaxHp(SEntity* entity, float amount) {
  if (entity == nullptr) return;
  entity->fMaxHp += amount;
  if (entity->fHp > entity->fMaxHp) entity->fHp = entity->fMaxHp;
}

float CAOnBuild::GetBuildFactor(BYTE owner) const {
  return owner < kOnBuildPlayerCount ? m_afBuildFactors[owner] : 1.0f;
}

void CAOnBuild::SetBuildFactor(BYTE owner, float factor) {
  if (owner < kOnBuildPlayerCount) m_afBuildFactors[owner] = factor;
}

// Uses find and not the index operator, so asking about a kind the owner never had adds no entry.
float CAOnBuild::GetOwnerBonus(BYTE owner, DWORD kind) const {
  if (owner >= kOnBuildPlayerCount) return 0.0f;
  const auto found = m_Bonus[owner].find(kind);
  return found != m_Bonus[owner].end() ? found->second : 0.0f;
}

// Bonuses are running sums over all the owner's sites. A negative value takes a site's share back,
// which is how SetBonus uses it.
void CAOnBuild::AddOwnerBonus(BYTE owner, DWORD kind, float value) {
  if (owner < kOnBuildPlayerCount) m_Bonus[owner][kind] += value;
}

// Points into the control's own array: callers change the list in place and must not delete it. An
// owner out of range gives null.
CEntityList* CAOnBuild::GetUnstartedSites(BYTE owner) {
  return owner < kOnBuildPlayerCount ? &m_Unstarted[owner] : nullptr;
}

float CAOnBuild::GetBuildRateSum(const SEntity* entity) const {
  const OnBuildPart* part = GetOnBuildPart(entity);
  return part != nullptr ? part->BuildRateSum : 0.0f;
}

float CAOnBuild::GetRepairRateSum(const SEntity* entity) const {
  const OnBuildPart* part = GetOnBuildPart(entity);
  return part != nullptr ? part->RepairRateSum : 0.0f;
}

// Frames passed since StageFrame, measured in units of StageStep: with StageFrame 100, StageStep
// 20 and the frame at 150 the result is 2.5. A StageStep of 0 gives 0 and avoids the division.
float CAOnBuild::GetProgressPerFrame(const SEntity* entity) const {
  const OnBuildPart* part = GetOnBuildPart(entity);
  if (part == nullptr || part->StageStep == 0) return 0.0f;
  return static_cast<float>(OnBuildFrame() - part->StageFrame) / static_cast<float>(part->StageStep);
}

DWORD CAOnBuild::GetSeenMask(const SEntity* entity) const {
  const OnBuildPart* part = GetOnBuildPart(entity);
  return part != nullptr ? part->SeenMask : 0u;
}

LONG CAOnBuild::GetCounter(const SEntity* entity, int index) const {
  const OnBuildPart* part = GetOnBuildPart(entity);
  return part != nullptr && index >= 0 && index < 2 ? part->Counters[index] : 0;
}

SEntity* CAOnBuild::GetPartner(const SEntity* entity) const {
  const OnBuildPart* part = GetOnBuildPart(entity);
  return part != nullptr ? part->Partner.Resolve() : nullptr;
}

LONG CAOnBuild::GetWorkerCount(const SEntity* entity) const {
  const OnBuildPart* part = GetOnBuildPart(entity);
  return part != nullptr ? part->WorkerCount : 0;
}

// A zero in the shell's first run-time value means there is no bonus; the function then returns
// false and leaves *value as it was.
bool CAOnBuild::GetShellBonus(const SEntity* entity, float* value) const {
  const OnBuildPart* part = GetOnBuildPart(entity);
  if (part == nullptr || part->GetShell() == nullptr || part->GetShell()->adwRunTime[0] == 0) return false;
  if (value != nullptr) *value = static_cast<float>(part->GetShell()->adwRunTime[0]);
  return true;
}

// Build time after the owner's factor: 30 with a factor of 1.5 gives 20. A factor of 0 gives 0
// instead of a division by zero.
float CAOnBuild::GetCostRatio(const SEntityType* type, BYTE owner) const {
  if (type == nullptr || type->OnBuildShell == nullptr) return 0.0f;
  const float factor = GetBuildFactor(owner);
  return factor != 0.0f ? type->OnBuildShell->fBuildTime / factor : 0.0f;
}

bool CAOnBuild::CanAfford(const SEntityType* type, BYTE player) const {
  const SPlayerRecord* record = OnBuildPlayer(player);
  if (type == nullptr || type->OnBuildShell == nullptr || record == nullptr) return false;
  BYTE index = 0;
  return CPlayerResources::CanAfford(*record, type->OnBuildShell->resources.af, &index);
}

// For a site of kOnBuildOpenRace both tests fall away: the worker need not know the type and may
// belong to another player. For other sites the worker must be able to build the type and have the
// same owner.
bool CAOnBuild::CanBuild(const SEntity* site, const SEntity* worker) const {
  const OnBuildPart* part = GetOnBuildPart(site);
  if (part == nullptr || worker == nullptr) return false;
  const bool builds = (g_pCABuild != nullptr && g_pCABuild->CanBuildType(worker, site->pType)) ||
                      OnBuildRace(site) == kOnBuildOpenRace;
  if (!builds) return false;
  if (site->Owner != worker->Owner && OnBuildRace(site) != kOnBuildOpenRace) return false;
  return part->Progress < kOnBuildComplete;
}

// Takes over where CanBuild ends: the site must be complete and below its maximum HP, so the two
// are never both true for one site. A worker or site of kOnBuildNoRepairRace rules repair out.
bool CAOnBuild::CanRepair(const SEntity* site, const SEntity* worker) const {
  const OnBuildPart* part = GetOnBuildPart(site);
  if (part == nullptr || worker == nullptr) return false;
  if (OnBuildRace(worker) == kOnBuildNoRepairRace || OnBuildRace(site) == kOnBuildNoRepairRace) return false;
  if (site->Owner != worker->Owner && OnBuildRace(site) != kOnBuildOpenRace) return false;
  return part->Progress >= kOnBuildComplete && site->fHp < site->fMaxHp;
}

// The sum is compared before the new worker's rate is added, so the last one admitted may go over
// the limit. With a limit of 4.0 and workers of 1.5 each, the sums 0, 1.5 and 3.0 let a worker in,
// and the fourth is turned away at 4.5.
bool CAOnBuild::NeedsWorker(const SEntity* site, const SEntity* worker) const {
  const OnBuildPart* part = GetOnBuildPart(site);
  if (part == nullptr || part->GetShell() == nullptr) return false;
  if (part->Progress >= kOnBuildComplete)
    return CanRepair(site, worker) && part->RepairRateSum < part->GetShell()->fOnRepairSpace;
  return CanBuild(site, worker) && part->BuildRateSum < part->GetShell()->fOnBuildSpace;
}

// WorkerCount goes up even for a worker whose type has no BuildShell; such a worker adds nothing
// to the rate sums. The count drives the build speed in AddProgress, the sums drive NeedsWorker.
void CAOnBuild::AddWorker(SEntity* site, const SEntity* worker) {
  OnBuildPart* part = GetOnBuildPart(site);
  if (part == nullptr) return;
  ++part->WorkerCount;
  const BuildShell* shell = OnBuildWorkerShell(worker);
  if (shell == nullptr) return;
  if (part->Progress >= kOnBuildComplete)
    part->RepairRateSum += shell->fRepairSpace;
  else
    part->BuildRateSum += shell->fBuildSpace;
}

void CAOnBuild::RemoveWorker(SEntity* site, const SEntity* worker) {
  OnBuildPart* part = GetOnBuildPart(site);
  if (part == nullptr) return;
  --part->WorkerCount;
  const BuildShell* shell = OnBuildWorkerShell(worker);
  if (shell == nullptr) return;
  if (part->BuildRateSum >= shell->fBuildSpace)
    part->BuildRateSum -= shell->fBuildSpace;
  else
    part->RepairRateSum -= shell->fRepairSpace;
}

void CAOnBuild::RaiseCounter(SEntity* site, int index) {
  OnBuildPart* part = GetOnBuildPart(site);
  if (part != nullptr && index >= 0 && index < 2) ++part->Counters[index];
}

void CAOnBuild::LowerCounter(SEntity* site, int index) {
  OnBuildPart* part = GetOnBuildPart(site);
  if (part != nullptr && index >= 0 && index < 2) --part->Counters[index];
}

void CAOnBuild::AddWaiter(SEntity* site, const SEntity* unit) {
  if (OnBuildPart* part = GetOnBuildPart(site)) part->Waiters.AddEntity(unit);
}

void CAOnBuild::RemoveWaiter(SEntity* site, const SEntity* unit) {
  if (OnBuildPart* part = GetOnBuildPart(site)) part->Waiters.RemoveEntity(unit);
}

void CAOnBuild::ReleaseWaiters(SEntity* site) {
  OnBuildPart* part = GetOnBuildPart(site);
  if (part == nullptr) return;
  std::vector<SEntity*> waiting;
  for (CEntityListNode* node = part->Waiters.GetHead(); node != nullptr; node = CEntityList::NextOf(node)) {
    SEntity* waiter = node->m_Id.Resolve();
    if (waiter == nullptr) break;
    waiting.push_back(waiter);
  }
  // The units are copied out and the list emptied before any order is finished, so whatever
  // FinishWaitForSite does to this site's list cannot disturb the loop.
  part->Waiters.Clear();
  if (g_pACommand == nullptr) return;
  for (SEntity* waiter : waiting) g_pACommand->FinishWaitForSite(waiter);
}

void CAOnBuild::ResetProgress(SEntity* site) {
  if (OnBuildPart* part = GetOnBuildPart(site)) part->Progress = 0.0f;
}

// Both entities need a part, or neither is linked. The link is kept as ids in both directions, so
// a partner that is gone has to be resolved and tested; Cancel kills the partner that is still
// alive.
void CAOnBuild::LinkPartners(SEntity* site, SEntity* other) {
  OnBuildPart* a = GetOnBuildPart(site);
  OnBuildPart* b = GetOnBuildPart(other);
  if (a == nullptr || b == nullptr) return;
  a->Partner = other->Id;
  b->Partner = site->Id;
}

// For sites flagged kOnBuildFollowsHp, progress is the share of HP left: 45 of 60 HP gives 75. At
// full HP the progress is left alone, and a maximum of 0 gives 0 instead of a division by zero.
void CAOnBuild::SyncProgressToHp(SEntity* site) {
  OnBuildPart* part = GetOnBuildPart(site);
  if (part == nullptr || site->fHp == site->fMaxHp || (part->Flags & kOnBuildFollowsHp) == 0) return;
  part->Progress = site->fMaxHp != 0.0f ? site->fHp / site->fMaxHp * 100.0f : 0.0f;
}

// Keeps the owner's sum in step with what this part contributes, which BonusKind and BonusValue
// remember. Kind 0 stands for no contribution.
void CAOnBuild::SetBonus(OnBuildPart* part, DWORD kind, float value) {
  if (part == nullptr) return;
  // 255 lies beyond the player range, so AddOwnerBonus ignores it.
  const BYTE owner = part->m_pEntity != nullptr ? part->m_pEntity->Owner : 255;
  if (part->Progress < kOnBuildComplete && kind == kOnBuildBonusKind) return;
  // With the kind unchanged just the difference is added: going from 1.0 to 3.0 adds 2.0, and
  // setting 1.0 twice adds nothing the second time. With a new kind the old value is taken back in
  // full first.
  if (kind == part->BonusKind) {
    if (kind != 0) AddOwnerBonus(owner, kind, value - part->BonusValue);
  } else {
    if (part->BonusKind != 0) AddOwnerBonus(owner, part->BonusKind, -part->BonusValue);
    if (kind != 0) AddOwnerBonus(owner, kind, value);
  }
  part->BonusKind = kind;
  part->BonusValue = value;
}

void CAOnBuild::Cancel(SEntity* site, BYTE kind, DWORD value, SEntity* other) {
  OnBuildPart* part = GetOnBuildPart(site);
  if (part == nullptr) return;
  // Refunds are for unfinished sites, and not when another entity is named as the cause.
  if ((other == nullptr || other == site) && part->Progress < kOnBuildComplete) {
    const OnBuildShell* shell = site->pType != nullptr ? site->pType->OnBuildShell.get() : nullptr;
    SPlayerRecord* record = OnBuildPlayer(site->Owner);
    if (shell != nullptr && record != nullptr) {
      // Full price back before the start, 80 percent after it: a resource that cost 200 returns
      // 160 once the site is on the map or has progress.
      const float share = IsSiteNotStarted(site) ? 1.0f : 0.8f;
      float amounts[kPlayerResourceCount] = {};
      for (int i = 0; i < kPlayerResourceCount && i < 4; ++i) amounts[i] = shell->resources.af[i] * share;
      CPlayerResources::Add(*record, amounts, 0, site);
    }
  }
  // The partner is tested for being alive before the kill, which keeps a partner that is already
  // dead from being killed again.
  SEntity* partner = part->Partner.Resolve();
  if (partner != nullptr && OnBuildAlive(partner) && g_pCADie != nullptr)
    g_pCADie->Kill(partner, kind, value, nullptr, 255);
  StopSite(part);
}

// Charges the prices of the site type's shell, the same ones Cancel works its refund out from.
void CAOnBuild::PaySite(SEntity* site, BYTE player) {
  SPlayerRecord* record = OnBuildPlayer(player);
  if (site == nullptr || site->pType == nullptr || site->pType->OnBuildShell == nullptr || record == nullptr) return;
  CPlayerResources::Spend(*record, site->pType->OnBuildShell->resources.af, site);
}

// Think steps parts that are in the ACTION state, so a site set idle here no longer builds itself.
void CAOnBuild::StopSite(OnBuildPart* part) {
  if (part == nullptr) return;
  part->m_ucActionState = 0;
  part->SetIdle();
}

void CAOnBuild::UpdateSeenMasks() {
  // Visibility is tested for every site and player, so this runs on one frame in
  // kOnBuildSeenInterval.
  if (g_pGameServer == nullptr || g_pGameServer->m_iServerFrame % kOnBuildSeenInterval != 0) return;
  for (CAttributePart* p : CollectParts()) {
    auto* part = static_cast<OnBuildPart*>(p);
    SEntity* site = part->m_pEntity;
    if (site == nullptr || (g_pCADie != nullptr && g_pCADie->GetPart(site) != nullptr && g_pCADie->IsDead(site)))
      continue;
    for (int i = 0; i < kOnBuildSeenPlayers; ++i) {
      if (!g_aPlayerRecords[i].IsActive()) continue;
      // Bits are added and never cleared here: the mask tells who has seen the site at some time,
      // not who sees it now. Player 3 sets the value 8.
      if (IsEntityVisibleToPlayer(site, i)) part->SeenMask |= 1u << i;
    }
  }
}

// Does one step of elapsedMs for one builder and returns true on the step that completes the site.
// It is called by StepSelfBuild with the site as its own builder.
bool CAOnBuild::AddProgress(SEntity* builder, SEntity* site, float elapsedMs) {
  OnBuildPart* part = GetOnBuildPart(site);
  if (part == nullptr) return false;
  // Work on the site means the wait is over. This comes before the kOnBuildMade test, so the
  // waiting units are let go even if the step itself then does nothing.
  if (part->Waiters.GetCount() != 0) ReleaseWaiters(site);
  if ((part->Flags & kOnBuildMade) == 0) return false;
  const DWORD now = OnBuildFrame();
  const SEntityType* ownType = OnBuildOwnerType(site);
  // The owner's copy of the type comes first, and the shell the part was made with is the
  // fallback.
  const OnBuildShell* shell = ownType != nullptr && ownType->OnBuildShell != nullptr ? ownType->OnBuildShell.get()
                                                                                     : part->GetShell();
  const float initial = shell != nullptr ? shell->fStartPercentage : 0.0f;
  // Progress of exactly 0 marks the first work. HP is set to the same percentage as the progress:
  // a start of 10 percent and 500 maximum HP give 50 HP.
  if (part->Progress == 0.0f) {
    part->StartFrame = now;
    part->Active = 1;
    // Remembers whether the first builder was of the type kOnBuildOwnTypeId; StepSelfBuild then
    // carries the site on by itself.
    part->OwnType = builder != nullptr && builder->pType != nullptr &&
                            builder->pType->etiIndex.dwUniqueId == kOnBuildOwnTypeId
                        ? 1
                        : 0;
    part->m_ucActionState = 0;
    OnBuildPost(kOnBuildMsgStarted, site, builder, 0, 0);
    part->Progress = initial;
    site->fHp = initial * site->fMaxHp * 0.01f;
  }
  part->Flags |= kOnBuildWorked;
  part->LastWorkFrame = now;
  const float buildTime = shell != nullptr ? shell->fBuildTime : 0.0f;
  const float factor = GetBuildFactor(site->Owner);
  // b is the time in seconds this builder would need for 0 to 100 percent. A factor of 0 leaves
  // the build time unscaled.
  float b = factor != 0.0f ? buildTime / factor : buildTime;
  // A site that starts part way has less to do, so b is stretched until the rest takes the full
  // build time. With 45 seconds and a start of 10 percent, b is 50, which is 2 percent a second,
  // and the other 90 percent take 45 seconds.
  if (initial != 0.0f) b = b / (1.0f - 0.01f * initial);
  const LONG n = part->WorkerCount;
  // Each worker is slowed so that together they take the share in the table. With 2 workers b
  // grows by 2 * 0.6667 = 1.333; if both make their steps, the site takes two thirds of the time.
  // From 5 workers on the share stays at one half, so more of them bring no further gain.
  if (n > 1) {
    static const float kShares[4] = {0.6666667f, 0.5714286f, 0.5263158f, 0.5f};
    b = b * static_cast<float>(n) * kShares[n >= 5 ? 3 : n - 2];
  }
  if (b > 0.0f) {
    // With b at 50 and a step of 100 ms, progress rises by 0.2 and a maximum of 500 HP adds 1 HP.
    // HP is added to what is there, so damage taken during the work is not made good by it.
    part->Progress += elapsedMs * 100.0f * 0.001f / b;
    const float maxHp = ownType != nullptr ? ownType->fP.MaxHp : site->fMaxHp;
    OnBuildAddHp(site, elapsedMs * 0.001f * maxHp / b);
  } else {
    // No build time at all: the site is complete in this step.
    part->Progress = kOnBuildComplete;
  }
  const LONG stages = OnBuildStageCount(shell);
  // Capped at 1, so an overshoot in the last step cannot give a stage beyond the stage count,
  // which is also the limit SerializePart accepts on load.
  const float done = part->Progress * 0.01f < 1.0f ? part->Progress * 0.01f : 1.0f;
  const LONG m = static_cast<LONG>(XxxFloatToInt(done * static_cast<float>(stages) - 0.4995112f));
  // A message goes out when the stage rises, once per new value; steps within a stage send
  // nothing.
  if (m > part->Stage) {
    // The phase goes in the message's number, the game time in its object
    // field, where the visual entities read them.
    if (g_pGameServer != nullptr) {
      const EntityId none;
      g_pGameServer->PostMessage(kOnBuildMsgStage, &site->Id, &none, 0, m,
                                 reinterpret_cast<void*>(static_cast<std::uintptr_t>(g_pGameServer->m_iGameTime)));
    }
    part->Stage = m;
  }
  if (part->Progress < kOnBuildComplete) return false;
  // Removes the overshoot of the last step. It must come before SetBonus below, which ignores
  // kOnBuildBonusKind while progress is under kOnBuildComplete.
  part->Progress = kOnBuildComplete;
  // HP summed from many small float steps can end a fraction away from the maximum. If its whole
  // number equals the maximum it is set to it exactly; a site damaged while it was built keeps its
  // lower HP.
  if (site->fMaxHp == static_cast<float>(XxxFloatToInt(site->fHp))) site->fHp = site->fMaxHp;
  part->Flags |= kOnBuildCompleted;
  // The owner's production count and resource headroom change on completion, not when the site is
  // placed or paid for.
  if (SPlayerRecord* record = OnBuildPlayer(site->Owner)) {
    const int typeIndex = site->pType != nullptr ? static_cast<int>(site->pType->etiIndex.index) : 0;
    CountPlayerEntityEvent(*record, typeIndex, kTypeEventProduced);
    CPlayerResources::AddHeadroom(*record, site);
  }
  if (g_pCASquareBase != nullptr)
    if (CSquareBasePart* base = g_pCASquareBase->GetSquareBasePart(site)) base->m_ucState = kSquareBaseBuilt;
  OnBuildPost(kOnBuildMsgCompleted, site, builder, 0, 0);
  if (g_pCASight != nullptr) g_pCASight->UpdateSight(site);
  SetBonus(part, kOnBuildBonusKind, 1.0f);
  return true;
}

// kOnBuildWorked is set by AddProgress alone in this code, so a self-building site waits for a
// first step from elsewhere. Clearing Active at the end takes the finished site out of Think's
// walk.
bool CAOnBuild::StepSelfBuild(SEntity* site) {
  OnBuildPart* part = GetOnBuildPart(site);
  if (part == nullptr) return false;
  const bool selfBuilding = (part->Flags & kOnBuildSelfBuilding) != 0 || part->OwnType != 0;
  if (!selfBuilding || (part->Flags & kOnBuildWorked) == 0) return false;
  const bool done = AddProgress(site, site, kOnBuildFrameMs);
  if (done) part->Active = 0;
  return done;
}

void CAOnBuild::Think() {
  // The part's thinkers carry no steps of their own: the active chain is
  // walked for the self-building sites.
  std::vector<SEntity*> sites;
  for (CAttributePart* p : CollectParts()) {
    auto* part = static_cast<OnBuildPart*>(p);
    if (part->GetState() == CThinker::ACTION && part->Active != 0 && part->m_pEntity != nullptr)
      sites.push_back(part->m_pEntity);
  }
  // The sites are collected first and stepped afterwards, because a step can complete a site and
  // change the parts that are being walked.
  for (SEntity* site : sites) StepSelfBuild(site);
}

// Returns true on the one call that turns the site into a made one. A site already made gets
// kOnBuildOccupied and the answer false, so a caller cannot read false as "blocked".
bool CAOnBuild::TryOccupySite(SEntity* site) {
  OnBuildPart* part = GetOnBuildPart(site);
  if (part == nullptr) return false;
  if ((part->Flags & kOnBuildMade) != 0) {
    part->Flags |= kOnBuildOccupied;
    return false;
  }
  if ((part->Flags & kOnBuildOccupied) == 0) {
    const COnWorldAttribute* onWorld = GetOnWorld(site);
    CWorldAttribute* world = GetEntityWorld(site);
    if (onWorld == nullptr || world == nullptr) return false;
    // Searches as far as the site's own marks reach; without a shell a space of 1.0 is assumed.
    // The site may be made when some entity in that range has it as its build target.
    const int range = CSiteMarks::MarkRange(part->GetShell() != nullptr ? part->GetShell()->fOnBuildSpace : 1.0f);
    CAreaQuery* query = CAreaQuery::Begin(world, onWorld->m_spRegistered.x, onWorld->m_spRegistered.y,
                                          FindGridShape(0), range, nullptr, true, 1, "OnBuildOccupy", __LINE__);
    bool found = false;
    if (query != nullptr) {
      while (SEntity* other = query->Next())
        if (g_pCABuild != nullptr && g_pCABuild->GetTargetEntity(other) == site) {
          found = true;
          break;
        }
      // Reached after a hit as well, since the loop is left with break and not with return: a
      // query that was begun has to be ended.
      query->End();
    }
    if (!found) return false;
  }
  // Something still stands in the way: the units are told to leave and the site stays unmade, so a
  // later call has to try again.
  if (g_pPathFinder != nullptr && !g_pPathFinder->CanPlaceEntity(site, site->mpPos, false)) {
    PushUnitsOff(site);
    return false;
  }
  part->Flags |= kOnBuildMade;
  if (g_pCASquareBase != nullptr) g_pCASquareBase->PlaceFootprint(site, site->mpPos);
  // A site that depends on builders has no need of Think, so it leaves that walk at once.
  if ((part->Flags & kOnBuildSelfBuilding) == 0 && part->OwnType == 0) part->Active = 0;
  return true;
}

namespace {

// The units standing within the cells around the site's registered cell.
template <class Visit>
void OnBuildWalkAround(SEntity* site, int range, const char* tag, Visit visit) {
  // The visitor returns false to stop the walk early.
  const COnWorldAttribute* onWorld = GetOnWorld(site);
  CWorldAttribute* world = GetEntityWorld(site);
  if (onWorld == nullptr || world == nullptr) return;
  CAreaQuery* query = CAreaQuery::Begin(world, onWorld->m_spRegistered.x, onWorld->m_spRegistered.y, FindGridShape(0),
                                        range, nullptr, true, 1, tag, __LINE__);
  if (query == nullptr) return;
  std::vector<SEntity*> found;
  while (SEntity* other = query->Next()) found.push_back(other);
  // The query is ended before the visits, because visitors kill entities and give move orders,
  // which may change the area being searched.
  query->End();
  for (SEntity* other : found)
    if (!visit(other)) return;
}

int OnBuildSiteRange(const SEntity* site, float extra) {
  // Without a square base the site counts as half a cell to each side. The factor 0.5 below turns
  // position cells into the coarser grid cells, so an extra of 4.0 widens the range by 2 of those.
  const float half = g_pCASquareBase != nullptr ? g_pCASquareBase->GetHalfSizeX(site) : 0.5f;
  return static_cast<int>(XxxFloatToInt((half + extra) * 0.5f + 0.4995f));
}

// Such a unit is on its way and not held up, so ClearSite gives it no order to leave.
bool OnBuildPassing(const SEntity* unit) {
  return g_pCAMove != nullptr && g_pCAMove->IsAreaDone(unit) && g_pCAMove->GetAreaBlockedFrames(unit) == 0;
}

}  // namespace

// Gives direct move orders through g_pCAMove and waits for nothing. Units on layer 1 and entities
// without a move part are left alone. The last argument grows with the unit's radius: a radius of
// 1.0 gives 6.0.
void CAOnBuild::PushUnitsOff(SEntity* site) {
  if (g_pCAMove == nullptr) return;
  OnBuildWalkAround(site, OnBuildSiteRange(site, 0.0f), "OnBuildPush", [site](SEntity* unit) {
    if (unit != site && g_pCAMove->GetMovePart(unit) != nullptr && unit->ucLayer != 1) {
      const float radius = g_pAArea != nullptr ? g_pAArea->GetRadius(unit) : 0.0f;
      g_pCAMove->MoveTo(unit, CommandContainer::TargetOf(site), eTypeBuildClearSite, 0, nullptr, 0.0f,
                        radius + kOnBuildPushRange);
    }
    return true;
  });
}

// Works in three steps: look at what is on the site, look at cramped units around it, then send
// the collected units away. eClearSiteSent means orders are out and the caller has to ask again
// later; eClearSiteFree means nothing needs to move.
int CAOnBuild::ClearSite(SEntity* site, SEntity* builder) {
  OnBuildPart* part = GetOnBuildPart(site);
  if (part == nullptr || builder == nullptr) return eClearSiteFree;
  // Set for the length of this call. The returns inside the visitors leave just the visitor, so
  // the reset near the end is reached on every path.
  part->Clearing = 1;
  CEntityList leaving("ThinkWaitingForFreeSite");
  // -1 means undecided. Each later step runs while the answer is negative, so the first verdict
  // stands.
  int answer = -1;
  // The units on the site's cells.
  OnBuildWalkAround(site, OnBuildSiteRange(site, 0.0f), "OnBuildClear", [&](SEntity* e) {
    // The builder stands beside the site to build it.
    if (e == site || e == builder || g_pCASquareBase == nullptr || g_pCASquareBase->GetSquareBasePart(e) == nullptr)
      return true;
    // Sites without a start have no cells on the map, and dead entities no longer count as
    // obstacles.
    if (IsSiteNotStarted(e) || !OnBuildAlive(e)) return true;
    const bool mover = g_pCAMove != nullptr && g_pCAMove->GetMovePart(e) != nullptr;
    const bool resource = g_pCAOnGather != nullptr && g_pCAOnGather->GetPart(e) != nullptr;
    // A resource that cannot move is killed to make room, and the walk goes on. This happens even
    // if an entity found later blocks the site.
    if (resource && !mover) {
      if (g_pCADie != nullptr) g_pCADie->Kill(e, 0, 4, nullptr, 255);
      return true;
    }
    // Something that neither moves nor can be gathered, such as another building, blocks the site
    // unless the site has a pAreaEntity.
    if (!resource && !mover && site->pAreaEntity == nullptr) {
      answer = eClearSiteBlocked;
      return false;
    }
    if (GetPlayerRelation(builder->Owner, e->Owner) == 2) {
      answer = eClearSiteBlocked;
      return false;
    }
    // This test and the one for the owner's relation come before the test for passing units, so an
    // anchored unit blocks the site even if it would count as passing.
    if (g_pCAMove != nullptr && g_pCAMove->IsAnchored(e)) {
      answer = eClearSiteBlocked;
      return false;
    }
    if (mover && !OnBuildPassing(e)) leaving.AddEntity(e);
    return true;
  });
  if (answer < 0) {
    // The units around the site that have too little room.
    OnBuildWalkAround(site, OnBuildSiteRange(site, 4.0f), "OnBuildClearAround", [&](SEntity* e) {
      if (e == site || e == builder || g_pCAMove == nullptr || g_pCAMove->GetMovePart(e) == nullptr ||
          leaving.Contains(e))
        return true;
      if (OnBuildPassing(e)) return true;
      if (e->ucLayer == 1) {
        // Units on layer 1 matter just for a site with an air radius, and then only if they cannot
        // stand where they are.
        const bool air = g_pAArea != nullptr && g_pAArea->GetAirRadius(site) != 0.0f;
        if (!air || (g_pPathFinder != nullptr && g_pPathFinder->CanStandAt(e, e->mpPos))) return true;
        leaving.AddEntity(e);
        return true;
      }
      if (OnBuildFreePlaces(e, e->mpPos, kOnBuildFreeRadius) < kOnBuildFreePlacesNeeded) leaving.AddEntity(e);
      return true;
    });
  }
  if (answer < 0 && leaving.GetCount() == 0) answer = eClearSiteFree;
  if (answer < 0) {
    // The ids are resolved into a plain list before any order goes out; units that no longer exist
    // drop out here.
    std::vector<SEntity*> units;
    for (CEntityListNode* node = leaving.GetHead(); node != nullptr; node = CEntityList::NextOf(node))
      if (SEntity* unit = node->m_Id.Resolve()) units.push_back(unit);
    for (SEntity* unit : units) {
      // A unit on its way into another host gets a cell that suits that trip. For a unit without a
      // host, or whose host is this site, the first fitting cell will do.
      SEntity* host = g_pCAGarrison != nullptr ? g_pCAGarrison->GetTargetEntity(unit) : nullptr;
      const MapPos from = OnBuildMapPosOf(unit);
      MapPos chosen;
      bool found = false;
      float best = 999.0f;
      // Searches ring by ring from the unit's own cell, so the first hit lies on the nearest ring.
      // For a unit with another host the loop runs through all rings to compare them.
      for (int r = 0; r <= kOnBuildCellSearchRadius && !(found && (host == nullptr || host == site)); ++r)
        for (int dy = -r; dy <= r; ++dy)
          for (int dx = -r; dx <= r; ++dx) {
            // Skips the inside of the square, which smaller rings have covered, and cells more
            // than 15 away. Ring 2 leaves 16 of its 25 cells; on ring 15 the corner (15, 15) is
            // dropped, as 450 is more than 225.
            if ((dx > -r && dx < r && dy > -r && dy < r) || dx * dx + dy * dy > kOnBuildCellSearchRadius * kOnBuildCellSearchRadius)
              continue;
            if (found && (host == nullptr || host == site)) continue;
            MapPos cell;
            cell.FromCell(from.eidMap, static_cast<SHORT>(from.sp.x + dx), static_cast<SHORT>(from.sp.y + dy));
            cell.FloatFromCell();
            // The single test comes before the count of free places, which asks the path finder up
            // to 113 times.
            if (g_pPathFinder == nullptr || !g_pPathFinder->CanStandAt(unit, cell)) continue;
            if (OnBuildFreePlaces(unit, cell, kOnBuildFreeRadius) < kOnBuildFreePlacesNeeded) continue;
            if (host == nullptr || host == site) {
              chosen = cell;
              found = true;
              continue;
            }
            // The length of the detour: from the unit to the cell and on to its host. The cell
            // with the smallest sum wins, and on a tie the one found first.
            const float sum = OnBuildCellDistance(cell, host->mpPos) + OnBuildCellDistance(cell, from);
            if (sum < best) {
              best = sum;
              chosen = cell;
              found = true;
            }
          }
      // One unit without a place to go ends the loop; units handled before it keep the orders they
      // were given.
      if (!found) {
        answer = eClearSiteNoRoom;
        break;
      }
      if (g_pACommand != nullptr) g_pACommand->RemoveGSCommands(unit);
      CommandContainer* commands = g_pGameServer != nullptr ? g_pGameServer->GetCommandContainer() : nullptr;
      if (commands == nullptr) continue;
      CEntityRefArray alone = CommandContainer::Alone(unit);
      // A unit heading elsewhere is also told to wait for the site, and AddProgress or the end of
      // the part lets its waiters go on. A unit whose host is this site gets the move alone.
      if (host != site) {
        if (g_pACommand == nullptr || g_pACommand->GetCurrentCommand(unit) == nullptr)
          commands->IssuePassiveMove(alone, unit->Owner, 0, kCmdFlagGSCommand);
        commands->IssueWaitForBuildingSite(alone, unit->Owner, 0, kCmdFlagGSCommand, CommandContainer::TargetOf(site));
      }
      Complexid there;
      there.AssignMapPos(chosen);
      commands->IssueMove(alone, unit->Owner, there, 0, kCmdFlagGSCommand, 0, 0.0f, 0.0f);
    }
    if (answer < 0) answer = eClearSiteSent;
  }
  part->Clearing = 0;
  // Both failures send the same message, with the builder as the first entity; the return value
  // tells them apart.
  if (answer == eClearSiteBlocked || answer == eClearSiteNoRoom) OnBuildPost(kOnBuildMsgBlocked, builder, site, 0, 0);
  return answer;
}

void CAOnBuild::SendBuilder(SEntity* builder, SEntity* site) {
  // The builder enters its site as a pass-through host at once, without
  // approach flags, rally point or paths.
  if (g_pCAGarrison == nullptr || builder == nullptr || site == nullptr) return;
  g_pCAGarrison->EnterHost(builder, site, kGarrisonKindPassThrough, kGarrisonFlagAtOnce, 0, nullptr, nullptr, nullptr, 0,
                           0);
}

void CAOnBuild::SerializeEntityData(SEntity* entity, CWorldStream& stream) {
  OnBuildPart* part = GetOnBuildPart(entity);
  if (part == nullptr) return;
  part->SerializePart(stream);
  if (stream.GetMode() != 3) return;
  // The saved bonus is forgotten first, because the owner's sum does not come from this stream. If
  // the old kind and value stayed, SetBonus would see no difference and add nothing for the
  // finished building.
  part->BonusValue = 0.0f;
  part->BonusKind = 0;
  // The ratio is taken before the maximum changes, so the site keeps its share of HP: 90 of 120
  // with an HpBonus of 20 becomes 75 of 100.
  const float ratio = entity->fMaxHp != 0.0f ? entity->fHp / entity->fMaxHp : 1.0f;
  entity->fMaxHp -= part->HpBonus;
  if (entity->fHp > entity->fMaxHp) entity->fHp = entity->fMaxHp;
  entity->SetHp(ratio * entity->fMaxHp);
  // Sites with progress end here, and finished ones put their bonus back into the owner's sum. The
  // rest of the function is for sites without any work done.
  if (part->Progress > 0.0f) {
    if (part->Progress >= kOnBuildComplete) SetBonus(part, kOnBuildBonusKind, 1.0f);
    return;
  }
  if (g_pCASight != nullptr) g_pCASight->ClearMarks(entity);
  // The site keeps the obstacles its placing gave it in the world areas, as
  // in the game that was saved: walkers (its builder first) go round them.
  // A wall's site left the areas when its command put it up, and its
  // re-creation placed its wall record there again: it leaves them again.
  if (GetEntityArea(entity) != nullptr && g_pAArea != nullptr) g_pAArea->ReleaseEntityData(entity);
  // IsSiteNotStarted asks for a footprint without cells, so an unstarted site must not keep the
  // one it got when it was created again. AddUnique then lists it once for its owner, even if it
  // is already there.
  if (g_pCASquareBase != nullptr) g_pCASquareBase->RemoveFootprint(entity);
  if (CEntityList* list = GetUnstartedSites(entity->Owner)) list->AddUnique(entity);
}
