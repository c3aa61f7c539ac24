/*
 * Keeps the building sites: a part per entity with its progress and flags, and per world a grid of
 * masks in which sites reserve ground. Parts live in the ED_ONBUILD slot and are found through
 * GetPart, which rejects parts of other controllers. Each part's site record works on the
 * controller's shared m_SiteMarks, which calls back into the private ground methods at the end for
 * owner, radius and cells. The parts' reservations must therefore end while the controller's marks
 * and masks still exist.
 */
#include "world/attributes/OnBuild.h"

#include "gamedata/EntityType.h"
#include "gameserver/grid/WorldGrid.h"
#include "world/entities/Entity.h"
#include "world/math/WorldStream.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/ShapeIterator.h"
#include "world/worldgrid/OnWorld.h"

CAOnBuild* g_pCAOnBuild = nullptr;

OnBuildPart::OnBuildPart(SEntity* entity, AttributeControl* controller, const OnBuildShell* shell, CSiteMarks& marks)
    : CAttributePart(entity, controller, shell), Site(marks) {
  // The made bit is added to whatever the shell asks for: a shell byte of 0x01 gives 0x05, and no
  // shell gives 0x04.
  Flags = static_cast<BYTE>((shell != nullptr ? shell->cFlags : 0) | kOnBuildMade);
  if (shell != nullptr) {
    ShellValues[0] = shell->adwRunTime[1];
    ShellValues[1] = shell->adwRunTime[2];
  }
  Site.SetEntity(entity);
}

// Reads and writes with the same calls, so their order is the save layout and must not change.
void OnBuildPart::SerializePart(CWorldStream& stream) {
  CAttributePart::SerializePart(stream);
  stream.SerializeU32(StartFrame);
  stream.SerializeU8(Flags);
  stream.SerializeFloat(Progress);
  stream.SerializeU8(Active);
  stream.SerializeU32(LastWorkFrame);
  stream.SerializeFloat(BuildRateSum);
  stream.SerializeU32(ShellValues[0]);
  stream.SerializeU32(ShellValues[1]);
  stream.SerializeFloat(BonusValue);
  stream.SerializeU32(StageFrame);
  stream.SerializeU32(StageStep);
  stream.SerializeFloat(HpBonus);
  // The stream has no signed call in use here, so the value travels as a DWORD. The initial stage
  // -1 is stored as 0xFFFFFFFF and comes back as -1.
  DWORD stage = static_cast<DWORD>(Stage);
  stream.SerializeU32(stage);
  Stage = static_cast<LONG>(stage);
  DWORD workers = static_cast<DWORD>(WorkerCount);
  stream.SerializeU32(workers);
  WorkerCount = static_cast<LONG>(workers);
  // Only the second counter is in the record; the first keeps its present value over a load.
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
    // Emptied after the read and before the copy, so waiters from before the load do not mix with
    // the saved ones.
    Waiters.Clear();
    for (const CEntityListNode* node = read.GetHead(); node != nullptr; node = CEntityList::NextOf(node))
      Waiters.AddId(node->m_Id);
  }
  Partner.Serialize(stream);
}

CAOnBuild::CAOnBuild(AttributeContainer* container) : AttributeControl("OnBuild", container) {}

CAOnBuild::~CAOnBuild() {
  // The parts go with the control's thinkers, after the site marks: their
  // reservations end here, and their entities keep no pointers to them.
  for (CAttributePart* part : CollectParts()) {
    // Released by hand because m_SiteMarks and m_Masks are members and are destroyed before the
    // base class; a release left to the parts' own destruction would come too late.
    static_cast<OnBuildPart*>(part)->Site.Release();
    if (part->m_pEntity != nullptr && part->m_pEntity->apData[ED_ONBUILD] == part)
      part->m_pEntity->apData[ED_ONBUILD] = nullptr;
  }
  // Cleared only if it still points here, so destroying an old controller does not unset one made
  // current since.
  if (g_pCAOnBuild == this) g_pCAOnBuild = nullptr;
}

void CAOnBuild::MakeCurrent() { g_pCAOnBuild = this; }

void CAOnBuild::CreateEntityData(SEntity* entity, const SEntityType* type) {
  if (entity == nullptr || type == nullptr || type->OnBuildShell == nullptr || entity->apData[ED_ONBUILD] != nullptr)
    return;
  entity->apData[ED_ONBUILD] = new OnBuildPart(entity, this, type->OnBuildShell.get(), m_SiteMarks);
}

void CAOnBuild::ReleaseEntityData(SEntity* entity) {
  OnBuildPart* part = GetOnBuildPart(entity);
  if (part == nullptr) return;
  // The slot is emptied after the delete, so ground queries such as GetRadius can still find the
  // part through the entity while its site record is released.
  delete part;
  entity->apData[ED_ONBUILD] = nullptr;
}

void* CAOnBuild::GetEntityData(const SEntity* entity) const {
  return entity != nullptr ? entity->apData[ED_ONBUILD] : nullptr;
}

CAttributePart* CAOnBuild::GetPart(const SEntity* entity) const {
  CAttributePart* part = static_cast<CAttributePart*>(GetEntityData(entity));
  return part != nullptr && part->GetControl() == this ? part : nullptr;
}

bool CAOnBuild::IsBuilt(const SEntity* entity) const {
  const OnBuildPart* part = GetOnBuildPart(entity);
  // An entity without a part counts as built, matching GetProgress, which answers 100 for it.
  // Progress 99.9 is still unfinished.
  return part == nullptr || part->Progress >= kOnBuildComplete;
}

float CAOnBuild::GetProgress(const SEntity* entity) const {
  const OnBuildPart* part = GetOnBuildPart(entity);
  return part != nullptr ? part->Progress : kOnBuildComplete;
}

bool CAOnBuild::IsSiteNotStarted(const SEntity* entity) const {
  const OnBuildPart* part = GetOnBuildPart(entity);
  // The exact comparison is meant for the untouched initial value: any progress at all, even 0.5,
  // means the building has begun.
  if (part == nullptr || part->Progress != 0.0f) return false;
  const auto* footprint = static_cast<const SOnMapData*>(entity->apData[ED_ONMAP]);
  return footprint != nullptr && footprint->iCellCount == 0;
}

DWORD CAOnBuild::GetSiteMask(const CWorldAttribute* world, LONG x, LONG y) const {
  // A world that no site has marked has no entry, and find, unlike the index operator, does not
  // create one.
  const auto found = m_Masks.find(world);
  if (found == m_Masks.end() || world == nullptr || !world->IsInside(x, y)) return 0;
  // Masks lie row by row: in a world 100 cells wide, cell (5, 2) is at index 205.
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

// Calls visit with a reference to the stored mask of each cell within r of the site, so the
// visitor can set or clear bits in place. Without a world nothing is visited.
void CAOnBuild::WalkMasks(const SEntity* site, int r, const std::function<void(DWORD& mask)>& visit) {
  const COnWorldAttribute* onWorld = GetOnWorld(site);
  // The world the site is registered in wins over the entity's current world, so the masks chosen
  // fit the registered cell used below.
  CWorldAttribute* world = onWorld != nullptr && onWorld->m_pWorld != nullptr ? onWorld->m_pWorld : GetEntityWorld(site);
  if (world == nullptr) return;
  std::vector<DWORD>& masks = m_Masks[world];
  // Makes a zero mask per cell on first use; at an unchanged size this keeps the bits already set.
  masks.resize(static_cast<std::size_t>(world->GetCellCount()), 0);
  CellPos centre;
  if (onWorld != nullptr && onWorld->m_bInCells != 0) {
    // With a registered cell the centre does not depend on the present position, so marking and
    // unmarking cover the same cells while the registration stands.
    centre = onWorld->m_spRegistered;
  } else {
    CellPosFromVec3(&centre, site->fpPos);
    centre.Halve();
  }
  // Lower bounds, then upper bounds of the world's cells; the IsInside test in the loop guards the
  // index as well.
  const LONG clip[4] = {0, 0, world->GetWidth(), world->GetHeight()};
  CShapeIterator walk;
  walk.Init(nullptr, centre.x, centre.y, 0, FindGridShape(0), r, clip);
  CellPos cell;
  while (walk.Next(&cell))
    if (world->IsInside(cell.x, cell.y)) visit(masks[static_cast<std::size_t>(cell.x + cell.y * world->GetWidth())]);
}
