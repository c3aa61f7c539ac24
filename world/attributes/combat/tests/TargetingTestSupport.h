// Doubles of the automatic-targeting and damage tests: a garrison controller
// that answers from a table, command services that start the ordered
// attacks on the Attack controller and count them, and a damage-reaction
// action that counts its calls.
#pragma once

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "gameserver/commands/CommandServices.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/combat/Damage.h"
#include "world/attributes/combat/Weapon.h"
#include "world/entities/Entity.h"

// Installed while it lives: entities in the table sit in their host.
class CTargetingGarrison : public CAGarrison {
 public:
  CTargetingGarrison() : CAGarrison(nullptr), m_pSaved(g_pCAGarrison) { g_pCAGarrison = this; }
  ~CTargetingGarrison() override { g_pCAGarrison = m_pSaved; }
  CTargetingGarrison(const CTargetingGarrison&) = delete;
  CTargetingGarrison& operator=(const CTargetingGarrison&) = delete;
  SEntity* GetHost(const SEntity* entity) const override {
    const auto found = hosts.find(entity);
    return found != hosts.end() ? found->second : nullptr;
  }
  bool IsGarrisonedIn(const SEntity* entity, const SEntity* host) const override {
    const auto found = hosts.find(entity);
    return found != hosts.end() && (host == nullptr || host == found->second);
  }
  std::map<const SEntity*, SEntity*> hosts;

 private:
  CAGarrison* m_pSaved;
};

// The occupants of hosts and who may shoot from inside, installed while it
// lives.
class CTargetingOccupants {
 public:
  CTargetingOccupants() : m_Saved(g_GarrisonShootAnswers) {
    s_pCurrent = this;
    g_GarrisonShootAnswers.pfnOccupantCount = [](const SEntity* host) {
      const auto found = s_pCurrent->occupants.find(host);
      return found != s_pCurrent->occupants.end() ? static_cast<int>(found->second.size()) : 0;
    };
    g_GarrisonShootAnswers.pfnOccupant = [](const SEntity* host, int index) -> SEntity* {
      return s_pCurrent->occupants.at(host).at(static_cast<std::size_t>(index));
    };
    g_GarrisonShootAnswers.pfnOccupantCanShoot = [](const SEntity*, const SEntity* occupant) {
      return s_pCurrent->shooters.count(occupant) != 0;
    };
  }
  ~CTargetingOccupants() {
    g_GarrisonShootAnswers = m_Saved;
    s_pCurrent = nullptr;
  }
  CTargetingOccupants(const CTargetingOccupants&) = delete;
  CTargetingOccupants& operator=(const CTargetingOccupants&) = delete;
  std::map<const SEntity*, std::vector<SEntity*>> occupants;
  std::set<const SEntity*> shooters;

 private:
  inline static CTargetingOccupants* s_pCurrent = nullptr;
  SGarrisonShootAnswers m_Saved;
};

// The attack commands start attacks of the command's mode on the Attack
// controller; every start is counted by entity.
class CTargetingServices : public ICommandServices {
 public:
  CTargetingServices() : m_pSaved(SetCommandServices(this)) {}
  ~CTargetingServices() override { SetCommandServices(m_pSaved); }
  CTargetingServices(const CTargetingServices&) = delete;
  CTargetingServices& operator=(const CTargetingServices&) = delete;
  bool FindWeapon(SEntity* entity, DWORD weaponId, SCmdWeapon* out) override {
    CWeapon* weapon = CAAttack::FindWeapon(entity, weaponId);
    if (weapon == nullptr) return false;
    out->dwId = weaponId;
    out->bCanFire = weapon->CanFire();
    out->fRange = weapon->GetRange();
    return true;
  }
  bool StartAttack(SEntity* entity, const Complexid& target, DWORD weaponId, BYTE, BYTE mode, BYTE, DWORD,
                   void*) override {
    starts.push_back({entity, target.GetEntity()});
    return g_pCAAttack != nullptr &&
           g_pCAAttack->StartAttack(entity, target, CAAttack::FindWeapon(entity, weaponId), mode, 0, nullptr, nullptr);
  }
  std::vector<std::pair<SEntity*, SEntity*>> starts;

 private:
  ICommandServices* m_pSaved;
};

// Counts the reactions and what they were given.
class CTestDamageReaction : public CDamageReactionAction {
 public:
  void OnDamageReaction(SEntity* victim, SEntity* source, float amount) override {
    ++calls;
    lastVictim = victim;
    lastSource = source;
    lastAmount = amount;
  }
  int calls = 0;
  SEntity* lastVictim = nullptr;
  SEntity* lastSource = nullptr;
  float lastAmount = 0.0f;
};
