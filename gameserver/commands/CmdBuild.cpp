/*
 * Carries out the orders that raise buildings and walls, run production and make workers wait for
 * a site; the world itself is changed through ICommandServices. A group step runs first: for a new
 * building or wall it checks the order, creates the site and turns m_Target from a place into that
 * site, then returns false so that the entities take up the work one by one. A group step that
 * returns true ends the order there, whether it was fulfilled or refused. The per-entity steps
 * return true while the command must stay with the entity. Saving and loading share the record
 * methods, so their field order is the save format.
 */
#include "gameserver/commands/CmdBuild.h"

#include "gamedata/entities/EntityType.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/commands/CommandServices.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/players/PlayerResources.h"
#include "gameserver/server/GameServer.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityRefs.h"
#include "world/entities/EntityTypes.h"
#include "world/math/WorldStream.h"

namespace {

// Map flags under which a site without variants of its own shows variant 1.
constexpr DWORD kBuildVariantMapFlags = 0x2 | 0x40;

// Null has two meanings here: the target is a place rather than an entity, or its entity no longer
// resolves.
SEntity* BuildTargetEntity(const Complexid& target) {
  return target.kind == Complexid::KIND_ENTITY ? target.eid.Resolve() : nullptr;
}

// Walks from the back so that a removal does not disturb the entries still to be checked; an
// entity listed twice is removed entirely by one call.
void BuildRemoveRef(CEntityRefArray& array, const SEntity* entity) {
  for (int i = array.GetCount() - 1; i >= 0; --i)
    if (NEntityRefs::ToId(array[i]).SameEntity(entity->Id)) array.RemoveAt(i);
}

}  // namespace

// --- build ------------------------------------------------------------------

CmdBuild::~CmdBuild() {
  // A site lives only as long as someone means to build it: when the command ends and the site is
  // alive, not started and without workers, it is killed as unfinished. A started site stays.
  // While the control is closing nothing is touched, as the entities are being torn down with the
  // game.
  SEntity* site = BuildTargetEntity(m_Target);
  if (site == nullptr || IsControlClosing()) return;
  ICommandServices* services = GetCommandServices();
  services->OnBuildCommandEnded(site);
  if (site->DeadTime == 0 && !services->IsSiteStarted(site) && services->GetSiteWorkerCount(site) == 0)
    services->Kill(site, nullptr, 255, kDeathKindUnfinished);
}

// The type is looked up for the owner of the first live entity, or for 255 when none is left.
const SEntityType* CmdBuild::LookUpType() const {
  const SEntity* first = FirstValidEntity();
  return GetPlayerEntityType(m_wEntityType, first != nullptr ? first->Owner : 255);
}

// With the BuildChain flag, a site placed while no remembered one resolves becomes the remembered
// site, and a different site is linked to the remembered one. An order without the flag clears the
// memory, so a later chain starts afresh. The inequality test keeps a site from being linked to
// itself when it is ordered again.
void CmdBuild::ChainSite(SEntity* site) {
  ICommandServices* services = GetCommandServices();
  if (!HasFlag(kCmdFlagBuildChain)) {
    services->SetLastPlacedSite(EntityId());
    return;
  }
  SEntity* last = services->GetLastPlacedSite().Resolve();
  if (last == nullptr)
    services->SetLastPlacedSite(site->Id);
  else if (last != site)
    services->LinkSites(site, last);
}

bool CmdBuild::ExecuteGroup() {
  // Joining needs no placement or type checks; the work is left to ExecuteOnEntity.
  if (m_cParam == kBuildParamJoinSite) return false;
  SEntity* site = BuildTargetEntity(m_Target);
  MapPos at;
  if (!m_Target.GetMapPos(&at)) return true;
  m_eidPlacedSite = EntityId();
  m_ucPlaceFlags = 0;
  if (!HasValidEntity()) return false;
  const SEntityType* type = LookUpType();
  if (type == nullptr) return true;
  ICommandServices* services = GetCommandServices();
  // Only a new or unfinished site needs workers able to build the type. For a finished building
  // the whole group is kept, since ExecuteOnEntity may still use it as a target or garrison host.
  // Entries are zeroed first and compacted after the loop, so the indexes stay valid during it.
  if (site == nullptr || services->IsUnfinishedBuilding(site)) {
    for (int i = 0; i < m_Entities.GetCount(); ++i) {
      SEntity* entity = NEntityRefs::ToId(m_Entities[i]).Resolve();
      if (entity == nullptr || !services->CanBuildType(entity, type)) m_Entities[i] = SXxxEntityRef{0, 0, 0};
    }
    CompactEntities();
  }
  SEntity* first = services->ChooseBuilder(m_Entities, at);
  if (first == nullptr) return true;
  if (site != nullptr) {
    // One worker of this type in the group refuses the whole order, and the site's owner is told.
    m_iCursor = 0;
    while (SEntity* entity = NextValidEntity())
      if (entity->pType != nullptr && entity->pType->etiIndex.dwUniqueId == kBuildNoJoinTypeUniqueId) {
        if (g_pGameServer != nullptr)
          g_pGameServer->PostMessage(kMsgSiteNotJoinable, &entity->Id, &site->Id, site->Owner, 0, nullptr);
        return true;
      }
    ChainSite(site);
    return false;
  }
  if (!services->CanPlaceSite(type, first, at)) return true;
  float budget = services->GetWorkBudget(type);
  // Workers are taken in ChooseBuilder's order while their rates fit the budget. With a budget of
  // 3 and rates 2, 2 and 1, the first leaves 1, the second is passed over and the third leaves 0.
  // Working on a copy keeps m_Entities whole if the site cannot be created.
  CEntityRefArray candidates = m_Entities;
  CEntityRefArray chosen;
  chosen.SetGrowStep(32);
  while (SEntity* worker = services->ChooseBuilder(candidates, at)) {
    // Removed before the rate test, so a worker that does not fit is not offered again and the
    // loop moves on.
    BuildRemoveRef(candidates, worker);
    const float rate = services->GetWorkRate(worker);
    if (rate <= budget) {
      budget -= rate;
      chosen.Add(NEntityRefs::ToRef(worker->Id));
    }
  }
  SEntity* firstChosen = chosen.GetCount() > 0 ? NEntityRefs::ToId(chosen[0]).Resolve() : nullptr;
  site = services->CreateSite(type, at, firstChosen);
  if (site == nullptr) return true;
  LONG variant = 0;
  if (services->TypeAllowsVariants(type))
    variant = m_iRandomObj;
  else if ((services->GetMapFlags(at) & kBuildVariantMapFlags) != 0)
    variant = 1;
  services->SetSiteVariant(site, variant);
  // From here on the target is the site, which is what ExecuteOnEntity and the destructor look up.
  m_Target.AssignEntity(site);
  services->RegisterSite(site, site->Owner);
  m_ucPlaceFlags = kBuildPlacedNewSite;
  m_eidPlacedSite = site->Id;
  // Workers outside the budget drop out of the order here and are not given the site.
  m_Entities = chosen;
  ChainSite(site);
  return false;
}

// Returns true while the entity is occupied with the site, and false when it is refused, the site
// is gone or no work was taken up.
bool CmdBuild::ExecuteOnEntity(SEntity* entity) {
  if (CmdBase::ExecuteOnEntity(entity)) return false;
  ICommandServices* services = GetCommandServices();
  SEntity* site = BuildTargetEntity(m_Target);
  if (m_cParam == kBuildParamJoinSite) return site != nullptr && services->WorkOnSite(entity, site);
  if (site == nullptr) return false;
  if (!services->IsUnfinishedBuilding(site)) {
    const bool taken = services->SetFinishedTarget(entity, site, HasFlag(kCmdFlagGSCommand) ? 2 : 1);
    // A finished building that the entity could not take as a target may still be entered. A
    // separate garrison order is issued for this entity alone, and this command then ends for it
    // because taken is false.
    if (!taken && HasFlag(kCmdFlagGarrison) && services->IsGarrisonHost(site)) {
      if (CommandContainer* container = GetRunningCommandContainer()) {
        CEntityRefArray alone = CommandContainer::Alone(entity);
        container->IssueGarrison(alone, entity->Owner, 0, 0, CommandContainer::TargetOf(site));
      }
      services->ClearAttackTarget(entity);
    }
    return taken;
  }
  if (services->GetBuildTarget(entity) == site) services->ResumeBuild(entity);
  return services->GiveSite(entity, site, 0, HasFlag(kCmdFlagAttackMove) ? 0 : 2);
}

LONG CmdBuild::Release(SEntity* entity) {
  // Stops the work before the base call, which may destroy this command; no member may be used
  // after it.
  if (entity != nullptr) GetCommandServices()->StopBuild(entity);
  return CmdBase::Release(entity);
}

void CmdBuild::SerializeBuildFields(CWorldStream& stream) {
  stream.SerializeU16(m_wEntityType);
  stream.SerializeU32(m_dwBuildFlags);
}

// Kept apart from SerializeBuildFields because the wall's record puts its length, direction and
// height difference between the two parts.
void CmdBuild::SerializeBuildExtras(CWorldStream& stream) {
  // The signed value travels as a DWORD, so -1 is stored as 0xFFFFFFFF and comes back as -1. The
  // assignment after the call matters only when reading.
  DWORD random = static_cast<DWORD>(m_iRandomObj);
  stream.SerializeU32(random);
  m_iRandomObj = static_cast<LONG>(random);
  m_eidPlacedSite.Serialize(stream);
  stream.SerializeU8(m_ucPlaceFlags);
}

void CmdBuild::SerializeRecord(CWorldStream& stream) {
  CmdBase::SerializeRecord(stream);
  SerializeBuildFields(stream);
  SerializeBuildExtras(stream);
}

void CmdBuild::DumpBuildFields(std::string& text) const {
  text += " m_wEntityType: ";
  text += std::to_string(m_wEntityType);
  text += " m_dwBuildFlags:";
  text += std::to_string(m_dwBuildFlags);
  text += " m_iRandomObj";
  text += std::to_string(m_iRandomObj);
}

void CmdBuild::Dump(std::string& text) const {
  CmdBase::Dump(text);
  DumpBuildFields(text);
}

// The variant number is sign-extended before it is added, so -1 lowers the sum by one instead of
// adding 4294967295.
ULONGLONG CmdBuild::GetCrc() const {
  return CmdBase::GetCrc() + m_wEntityType + m_dwBuildFlags +
         static_cast<ULONGLONG>(static_cast<LONGLONG>(m_iRandomObj));
}

// --- wall -------------------------------------------------------------------

bool CmdBuildWall::ExecuteGroup() {
  ICommandServices* services = GetCommandServices();
  MapPos start;
  if (!m_Target.GetMapPos(&start)) return true;
  SEntity* worker = services->ChooseBuilder(m_Entities, start);
  if (worker == nullptr) return true;
  const SEntityType* type = GetPlayerEntityType(m_wEntityType, worker->Owner);
  // The owner indexes g_aPlayerRecords below, so one outside the player slots ends the order.
  if (type == nullptr || worker->Owner >= kPlayerSlotCount) return true;
  const int pieces = services->GetWallPieceCount(start, m_length, m_dir, m_ydiff);
  // The price is per piece: a resource cost of 5 over 12 pieces comes to 60. A type without a cost
  // table leaves every entry at 0. The chosen worker's owner pays, not m_cPlayer.
  float cost[kPlayerResourceCount] = {};
  if (const float* each = GetEntityTypeCost(type))
    for (int i = 0; i < kPlayerResourceCount; ++i) cost[i] = each[i] * static_cast<float>(pieces);
  SPlayerRecord& payer = g_aPlayerRecords[worker->Owner];
  BYTE short_ = 0;
  if (!CPlayerResources::CanAfford(payer, cost, &short_)) return true;
  // The wall comes first: a wall that cannot be put up costs nothing.
  SEntity* wall = services->CreateWall(type, start, m_length, m_dir, m_ydiff, worker->Owner);
  if (wall == nullptr) return true;
  CPlayerResources::Spend(payer, cost, wall);
  m_Target.AssignEntity(wall);
  services->RegisterWallSite(wall, worker->Owner);
  return false;
}

void CmdBuildWall::SerializeRecord(CWorldStream& stream) {
  CmdBase::SerializeRecord(stream);
  SerializeBuildFields(stream);
  stream.SerializeFloat(m_length);
  stream.SerializeFloat(m_dir);
  stream.SerializeFloat(m_ydiff);
  SerializeBuildExtras(stream);
}

void CmdBuildWall::Dump(std::string& text) const {
  CmdBuild::Dump(text);
  text += " m_dir: ";
  AppendDumpFloat(text, m_dir);
  text += " m_length:";
  AppendDumpFloat(text, m_length);
  text += " m_ydiff:";
  AppendDumpFloat(text, m_ydiff);
}

// --- produce ----------------------------------------------------------------

bool CmdProduce::ProduceOn(SEntity* producer) {
  ICommandServices* services = GetCommandServices();
  const SEntityType* type = GetPlayerEntityType(GetEntityTypeIndexByUniqueId(m_dwTypeUniqueId), producer->Owner);
  if (type == nullptr || !services->CanProduce(producer, type)) return false;
  if (services->IsProducing(producer)) {
    services->QueueProduction(producer, type);
  } else if (!services->StartProduction(producer, type) && PlayerUid != 0 && g_pGameServer != nullptr) {
    g_pGameServer->PostMessage(kMsgProduceFailed, &producer->Id, nullptr, m_cPlayer, static_cast<LONG>(PlayerUid),
                               nullptr);
  }
  return true;
}

bool CmdProduce::ExecuteGroup() {
  // The order of the producers matters, because the loop stops at the first one that ProduceOn
  // refuses. The cursor is reset since NextValidEntity continues from wherever it last stood.
  GetCommandServices()->OrderProducers(m_Entities, GetEntityTypeByUniqueId(m_dwTypeUniqueId));
  m_iCursor = 0;
  while (SEntity* producer = NextValidEntity())
    if (!ProduceOn(producer)) break;
  return true;
}

bool CmdProduce::ExecuteOnEntity(SEntity* entity) {
  if (CmdBase::ExecuteOnEntity(entity)) return false;
  ProduceOn(entity);
  return false;
}

void CmdProduce::SerializeRecord(CWorldStream& stream) {
  CmdBase::SerializeRecord(stream);
  stream.SerializeU32(m_dwTypeUniqueId);
}

void CmdProduce::Dump(std::string& text) const {
  CmdBase::Dump(text);
  text += " m_dwTypeUniqueId: ";
  text += std::to_string(m_dwTypeUniqueId);
}

// --- cancel production ------------------------------------------------------

bool CmdCancelProduction::CanApplyTo(SEntity* entity) const {
  ICommandServices* services = GetCommandServices();
  if (services->IsUnfinishedBuilding(entity)) return false;
  if (services->IsProducing(entity)) return true;
  return CmdBase::CanApplyTo(entity);
}

bool CmdCancelProduction::ExecuteOnEntity(SEntity* entity) {
  // Skips the base step, so PrepareEntity does not end the entity's other activities just because
  // one production entry is cancelled.
  GetCommandServices()->CancelProduction(entity, m_cIndex);
  return false;
}

void CmdCancelProduction::SerializeRecord(CWorldStream& stream) {
  CmdBase::SerializeRecord(stream);
  stream.SerializeU8(m_cIndex);
}

void CmdCancelProduction::Dump(std::string& text) const {
  CmdBase::Dump(text);
  text += " m_cIndex: ";
  text += std::to_string(m_cIndex);
}

// --- wait for a site ----------------------------------------------------------

bool CmdWaitForBuildingSite::ExecuteOnEntity(SEntity* entity) {
  if (CmdBase::ExecuteOnEntity(entity)) return false;
  ICommandServices* services = GetCommandServices();
  SEntity* site = BuildTargetEntity(m_Target);
  // With the site gone or done there is nothing to wait for and the command ends at once.
  // Otherwise the worker is entered with the site, and true keeps the command running on it.
  if (site == nullptr || services->IsSiteDone(site)) return false;
  services->AddWaitingWorker(site, entity);
  return true;
}

// --- loading ----------------------------------------------------------------

namespace {
// Uses the loading constructor, which leaves the command's fields to be filled by SerializeRecord.
template <class T>
CmdBase* MakeBuildFamily(CommandControl* control) {
  return new T(control);
}
}  // namespace

// Must run before a saved command list is read, since loading throws on a type that has no
// registered class.
void RegisterBuildCommands() {
  RegisterCommandClass(eCmdBuild, &MakeBuildFamily<CmdBuild>);
  RegisterCommandClass(eCmdBuildWall2, &MakeBuildFamily<CmdBuildWall>);
  RegisterCommandClass(eCmdProduce, &MakeBuildFamily<CmdProduce>);
  RegisterCommandClass(eCmdCancelProduction, &MakeBuildFamily<CmdCancelProduction>);
  RegisterCommandClass(eCmdWaitForBuildingSite, &MakeBuildFamily<CmdWaitForBuildingSite>);
}
