// The garrison entries of the commands' services: the Garrison and
// OnGarrison controllers answer them (neutrally while a controller is
// missing).
#include "gameserver/commands/CommandServices.h"

#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/entities/Entity.h"

bool ICommandServices::GetGarrisonedFlag(SEntity* entity) {
  return g_pCAGarrison != nullptr && g_pCAGarrison->GetGarrisonedFlag(entity);
}

bool ICommandServices::IsGarrisonedIn(SEntity* entity) {
  return g_pCAGarrison != nullptr && g_pCAGarrison->IsGarrisonedIn(entity, nullptr);
}

void ICommandServices::CancelGarrisonEntry(SEntity* entity) {
  if (g_pCAGarrison != nullptr) g_pCAGarrison->CancelOrder(entity);
}

// The host part alone decides: an empty host is still a host.
bool ICommandServices::IsGarrisonHost(SEntity* entity) {
  return g_pCAOnGarrison != nullptr && g_pCAOnGarrison->GetHostPart(entity) != nullptr;
}

int ICommandServices::GetOccupantCount(SEntity* host) {
  return g_pCAOnGarrison != nullptr ? static_cast<int>(g_pCAOnGarrison->GetOccupantCount(host)) : 0;
}

SEntity* ICommandServices::GetOccupant(SEntity* host, int index) {
  return g_pCAOnGarrison != nullptr ? g_pCAOnGarrison->GetOccupant(host, index) : nullptr;
}

void ICommandServices::CancelHostGarrison(SEntity* entity) {
  // A null part stands for both a missing controller and an entity that is no host. A host already
  // in the general state has nothing to cancel and returns early, so it is not set idle again. In
  // any other state m_pTarget must be set, as it is used without a test.
  GarrisonHostPart* part = g_pCAOnGarrison != nullptr ? g_pCAOnGarrison->GetHostPart(entity) : nullptr;
  if (part == nullptr || part->m_ucActionState == eHostGeneral) return;
  part->m_pTarget->ClearTarget();
  part->m_ucActionState = eHostGeneral;
  part->SetIdle();
}

bool ICommandServices::OccupantCanShoot(SEntity* host, SEntity* occupant) {
  return g_pCAOnGarrison != nullptr && g_pCAOnGarrison->OccupantCanShoot(host, occupant);
}

// Gives the same answer as CanAccept below: both put the host first and ask the same controller
// method, so a changed rule for one has to be considered for the other.
bool ICommandServices::CanEnter(SEntity* host, SEntity* entity) {
  return g_pCAOnGarrison != nullptr && g_pCAOnGarrison->CanAccept(host, entity);
}

LONG ICommandServices::GetOccupiedRoom(SEntity* entity) {
  return g_pCAOnGarrison != nullptr ? g_pCAOnGarrison->GetOccupiedSpace(entity) : 0;
}

LONG ICommandServices::GetIncomingRoom(SEntity* entity) {
  return g_pCAOnGarrison != nullptr ? g_pCAOnGarrison->GetComingSpace(entity) : 0;
}

bool ICommandServices::CanAccept(SEntity* host, SEntity* entity) {
  return g_pCAOnGarrison != nullptr && g_pCAOnGarrison->CanAccept(host, entity);
}

// The entry pointer arrives untyped and is cast without a check, so the caller must pass a
// CAttackPath or null. Anything else would be read as a path it is not.
bool ICommandServices::EnterHost(SEntity* entity, SEntity* host, BYTE queue, void* entry) {
  return g_pCAGarrison != nullptr &&
         g_pCAGarrison->EnterHost(entity, host, kGarrisonKindOrdinary, kGarrisonFlagReport, queue, nullptr,
                                  static_cast<const CAttackPath*>(entry), nullptr, 0, 0);
}

bool ICommandServices::ReleaseOccupants(SEntity* host, const Complexid& toward) {
  if (g_pCAOnGarrison == nullptr || host == nullptr) return false;
  // Works on a copy because the given target is const. An invalid target is replaced by the host
  // itself, so an unload order without a destination still names one.
  Complexid target = toward;
  if (!target.IsValid()) target.AssignEntity(host);
  return g_pCAOnGarrison->SetHostOrder(host, target, kHostOrderUnload, kGarrisonFlagReport);
}

// Asks the Garrison controller about the one entity that leaves, where ReleaseOccupants gives its
// order to the host through OnGarrison. Both pass the report flag, as EnterHost does.
bool ICommandServices::LeaveHost(SEntity* entity) {
  return g_pCAGarrison != nullptr && g_pCAGarrison->LeaveHost(entity, kGarrisonFlagReport);
}

void ICommandServices::SetRallyPoint(SEntity* entity, const Complexid& point, bool add) {
  if (g_pCAOnGarrison != nullptr) g_pCAOnGarrison->SetRally(entity, point, add ? 1 : 0);
}
