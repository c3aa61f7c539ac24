// The build entries of the commands' services: the Build and OnBuild
// controllers answer them (neutrally while a controller is missing).
#include "gameserver/commands/CommandServices.h"

#include "gamedata/entities/EntityType.h"
#include "world/attributes/building/BuildController.h"
#include "world/attributes/building/OnBuild.h"
#include "world/entities/Entity.h"

namespace {

// A worker's order on a building finishes its build command when the work
// ends.
bool ServicesStartWork(SEntity* worker, SEntity* building, BYTE type) {
  // Shared by WorkOnSite, GiveSite and SetFinishedTarget, which differ in the target type they
  // pass. A false answer covers both a missing controller and an order that StartBuild refused, so
  // callers can't tell the two apart.
  return g_pCABuild != nullptr && g_pCABuild->StartBuild(worker, building, type, kBuildTargetFinishCommands, 0);
}

}  // namespace

// The on-build part is looked up first, so IsBuilt is asked just for an entity that has one. An
// entity without the part, such as one that was never a building site, therefore answers false,
// not "unfinished".
bool ICommandServices::IsUnfinishedBuilding(SEntity* entity) {
  return g_pCAOnBuild != nullptr && g_pCAOnBuild->GetOnBuildPart(entity) != nullptr && !g_pCAOnBuild->IsBuilt(entity);
}

void ICommandServices::StopBuild(SEntity* entity) {
  if (g_pCABuild != nullptr) g_pCABuild->StopBuild(entity);
}

void ICommandServices::SetAutoRepair(SEntity* entity, bool on) {
  if (g_pCABuild != nullptr) g_pCABuild->SetAutoRepair(entity, on ? 1 : 0);
}

SEntity* ICommandServices::GetBuildTarget(SEntity* entity) {
  return g_pCABuild != nullptr ? g_pCABuild->GetTargetEntity(entity) : nullptr;
}

bool ICommandServices::CanBuildType(SEntity* entity, const SEntityType* type) {
  return g_pCABuild != nullptr && g_pCABuild->CanBuildType(entity, type);
}

SEntity* ICommandServices::ChooseBuilder(const CEntityRefArray& candidates, const MapPos& at) {
  return g_pCABuild != nullptr ? g_pCABuild->ChooseBuilder(candidates, at) : nullptr;
}

// Runs the same PlaceBuildingSite as CreateSite, but with 1 where that passes 0 and with no
// pointer to receive a site. Cost plays no part in this call: a true answer can still be followed
// by a CreateSite that returns null because CanAfford failed.
bool ICommandServices::CanPlaceSite(const SEntityType* type, SEntity* worker, const MapPos& at) {
  return g_pCABuild != nullptr && g_pCABuild->PlaceBuildingSite(type, at, worker, 1, 0, nullptr);
}

float ICommandServices::GetWorkBudget(const SEntityType* type) {
  return type != nullptr && type->OnBuildShell != nullptr ? type->OnBuildShell->fOnBuildSpace : 0.0f;
}

float ICommandServices::GetWorkRate(SEntity* worker) {
  return g_pCABuild != nullptr ? g_pCABuild->GetBuildSpace(worker) : 0.0f;
}

SEntity* ICommandServices::CreateSite(const SEntityType* type, const MapPos& at, SEntity* worker) {
  SEntity* site = nullptr;
  // The site is paid when it is placed: an owner who cannot pay for it gets
  // none (and is not left owing).
  if (g_pCABuild == nullptr || worker == nullptr || !g_pCABuild->CanAfford(worker->Owner, type)) return nullptr;
  // Success needs both a true result and a site written through the pointer, since the payment
  // below dereferences it.
  if (!g_pCABuild->PlaceBuildingSite(type, at, worker, 0, 0, &site) || site == nullptr) return nullptr;
  // CanAfford was asked about the worker's owner, while the payment names the site's owner. The
  // check covers the payment as long as both are the same player.
  if (g_pCAOnBuild != nullptr) g_pCAOnBuild->PaySite(site, site->Owner);
  return site;
}

void ICommandServices::RegisterSite(SEntity* site, BYTE owner) {
  // A list that is not null proves the OnBuild controller exists, which is why the next line calls
  // it without another test. A site already started is left out, and AddUnique keeps a second
  // registration from listing it twice.
  CEntityList* planned = g_pCAOnBuild != nullptr ? g_pCAOnBuild->GetUnstartedSites(owner) : nullptr;
  if (planned != nullptr && site != nullptr && g_pCAOnBuild->IsSiteNotStarted(site)) planned->AddUnique(site);
}

void ICommandServices::LinkSites(SEntity* site, SEntity* previous) {
  if (g_pCAOnBuild != nullptr) g_pCAOnBuild->LinkPartners(site, previous);
}

bool ICommandServices::WorkOnSite(SEntity* worker, SEntity* site) {
  return ServicesStartWork(worker, site, kBuildTargetBuild);
}

bool ICommandServices::SetFinishedTarget(SEntity* worker, SEntity* site, BYTE mode) {
  // Mode 2 asks for automatic repair and every other value for a plain repair. A worker that
  // cannot repair is turned away before StartBuild sees the order.
  if (g_pCABuild == nullptr || !g_pCABuild->CanRepair(worker)) return false;
  return ServicesStartWork(worker, site, mode == 2 ? kBuildTargetAutoRepair : kBuildTargetRepair);
}

void ICommandServices::ResumeBuild(SEntity* worker) {
  if (g_pCABuild != nullptr) g_pCABuild->Touch(worker);
}

// The two unnamed bytes are ignored, so the order given is the same as WorkOnSite's.
bool ICommandServices::GiveSite(SEntity* worker, SEntity* site, BYTE, BYTE) {
  return ServicesStartWork(worker, site, kBuildTargetBuild);
}

// Without the controller a site counts as started, unlike the false answers of most entries here:
// a caller that looks for unstarted sites finds none.
bool ICommandServices::IsSiteStarted(SEntity* site) {
  return g_pCAOnBuild == nullptr || !g_pCAOnBuild->IsSiteNotStarted(site);
}

int ICommandServices::GetSiteWorkerCount(SEntity* site) {
  return g_pCAOnBuild != nullptr ? static_cast<int>(g_pCAOnBuild->GetWorkerCount(site)) : 0;
}

// An entity with no on-build part counts as done, so nobody has to wait for it. That test must
// stay ahead of GetProgress, which is then asked just for real sites.
bool ICommandServices::IsSiteDone(SEntity* site) {
  return g_pCAOnBuild == nullptr || g_pCAOnBuild->GetOnBuildPart(site) == nullptr || g_pCAOnBuild->GetProgress(site) > 0.0f;
}

void ICommandServices::AddWaitingWorker(SEntity* site, SEntity* worker) {
  if (g_pCAOnBuild != nullptr) g_pCAOnBuild->AddWaiter(site, worker);
}
