// What the commands ask of the entity controllers. The commands reach the
// controllers only through this table, so that a controller whose
// operation is not there yet answers the neutral value here in one place.
#pragma once

#include "core/XxxDArray.h"
#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

struct SEntity;

class ICommandServices {
 public:
  virtual ~ICommandServices() = default;

  // OnBuild: an entity that is a building and not finished.
  virtual bool IsUnfinishedBuilding(SEntity* entity) { return false; }
  // Garrison.
  virtual bool GetGarrisonedFlag(SEntity* entity) { return false; }
  virtual bool IsGarrisonedIn(SEntity* entity) { return false; }
  virtual void CancelGarrisonEntry(SEntity* entity) {}
  // OnGarrison: a host has OnGarrison data; its occupants one by one.
  virtual bool IsGarrisonHost(SEntity* entity) { return false; }
  virtual int GetOccupantCount(SEntity* host) { return 0; }
  virtual SEntity* GetOccupant(SEntity* host, int index) { return nullptr; }
  virtual void CancelHostGarrison(SEntity* entity) {}
  // Attack.
  virtual bool HasAttackTarget(SEntity* entity) { return false; }
  virtual void ClearAttackTarget(SEntity* entity) {}
  // Move.
  virtual bool HasMoveData(SEntity* entity);
  virtual void StopCurrentMove(SEntity* entity) {}
  virtual void Stop(SEntity* entity) {}
  virtual bool IsAnchored(SEntity* entity);
  virtual void SetAnchored(SEntity* entity, bool anchored);
  virtual bool MoveTo(SEntity* entity, const Complexid& target, BYTE kind, DWORD flags, float minRange,
                      float maxRange) {
    return false;
  }
  virtual void StartPassiveMove(SEntity* entity) {}
  // A formation for the entities at the target; null when none was built.
  virtual void* BuildFormation(const CEntityRefArray& entities, const Complexid& target, BYTE kind, bool keepOrder,
                               bool hasFacing, float facing) {
    return nullptr;
  }
  virtual void ReleaseFormation(void* formation) {}
  virtual void ClearFormationSlot(SEntity* entity) {}
  virtual bool GotoFormationTarget(SEntity* entity, void* formation) { return false; }
  // Harvest, Build, OnTrigger.
  virtual void StopHarvest(SEntity* entity) {}
  virtual void StopBuild(SEntity* entity) {}
  virtual void CancelItemTrigger(SEntity* entity) {}
  virtual void OnTriggerStop(SEntity* entity) {}
  virtual void PickupItem(SEntity* entity, SEntity* item) {}
  // The half-outline distance between two entities.
  virtual float OutlineDistance(SEntity* entity, SEntity* other);
  // The AI object of the player learns that its order ran; nothing for a
  // player without one.
  virtual void NotifyExecuted(BYTE player, DWORD playerUid) {}
};

// The installed services (never null: a neutral table stands in).
ICommandServices* GetCommandServices();
// Installs a table (null puts the neutral one back); answers the old one.
ICommandServices* SetCommandServices(ICommandServices* services);
