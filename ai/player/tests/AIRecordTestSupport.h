// What the tests of the entity records, the worker tests and the events
// share: records bound by hand to entities of the test world, an element
// that answers the tactics' questions as the test sets them, and activity
// answers that the test sets entity by entity.
#pragma once

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "ai/AIOrder.h"
#include "ai/objects/AIE.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/player/AIEntityActivity.h"
#include "ai/player/AIEntityRecord.h"
#include "world/entities/Entity.h"

// An element whose answers the test sets; it counts what it is handed.
class CAITestRoleElement : public CAIE {
 public:
  explicit CAITestRoleElement(CAIElementOwner* owner = nullptr) : CAIE(owner) {}
  CAIP* GetUnitArmy() const override { return m_pArmy; }
  bool IsArmyBusy() const override { return m_bArmyBusy; }
  bool HasValidJob() const override { return m_bJob; }
  bool IsBuildLocked() const override { return m_bLocked; }
  DWORD GetJobKind() const override { return m_dwJobKind; }
  CAIE* GetBaseElement() const override { return m_pBaseElement; }
  CAIE* GetUnitSecondAnswer() const override { return m_pLink; }
  void PrepareEvent(BYTE kind, DWORD value) override { m_Prepared.push_back({kind, value}); }
  void OnEventDone(const CAIOrder& event) override { m_Delivered.push_back(event.dwId); }
  bool HasSourceChanged() const override { return m_bSourceChanged; }
  void Update() override { ++m_iUpdates; }
  bool IsFightingUnit() const override { return m_bFighting; }

  CAIP* m_pArmy = nullptr;
  bool m_bArmyBusy = false;
  bool m_bJob = false;
  bool m_bLocked = false;
  DWORD m_dwJobKind = 0;
  CAIE* m_pBaseElement = nullptr;
  CAIE* m_pLink = nullptr;
  std::vector<std::pair<BYTE, DWORD>> m_Prepared;
  std::vector<DWORD> m_Delivered;
  bool m_bSourceChanged = false;
  bool m_bFighting = false;
  int m_iUpdates = 0;
};

// Activity answers by entity: the sets name the entities for which an
// answer is yes.
struct SAITestActivity {
  static inline std::set<const SEntity*> dead, harvestTarget, building, repairing, attackTarget, garrisonFlag,
      inHost, harvestWork;
  static inline std::map<const SEntity*, SEntity*> buildTarget;
  // Queued commands: entity -> (command type, target entity or null).
  static inline std::multimap<const SEntity*, std::pair<BYTE, const SEntity*>> queued;

  static void Clear() {
    for (auto* set :
         {&dead, &harvestTarget, &building, &repairing, &attackTarget, &garrisonFlag, &inHost, &harvestWork})
      set->clear();
    buildTarget.clear();
    queued.clear();
  }
  static const SAIEntityActivity& Answers() {
    static const SAIEntityActivity s_Answers = {
        [](const SEntity* e) { return dead.count(e) != 0; },
        [](const SEntity* e) { return harvestTarget.count(e) != 0; },
        [](const SEntity* e) -> SEntity* {
          auto it = buildTarget.find(e);
          return it != buildTarget.end() ? it->second : nullptr;
        },
        [](const SEntity* e) { return building.count(e) != 0; },
        [](const SEntity* e) { return repairing.count(e) != 0; },
        [](const SEntity* e) { return attackTarget.count(e) != 0; },
        [](const SEntity* e) { return garrisonFlag.count(e) != 0; },
        [](const SEntity* e, const SEntity*) { return inHost.count(e) != 0; },
        [](const SEntity* e) { return harvestWork.count(e) != 0; },
        [](const SEntity* e, BYTE type, const SEntity* target) {
          auto [from, to] = queued.equal_range(e);
          for (auto it = from; it != to; ++it)
            if (it->second.first == type && (target == nullptr || it->second.second == target)) return true;
          return false;
        }};
    return s_Answers;
  }
};

// Binds the player's record of the entity's slot to it, as the element
// set-up does.
inline SAIEntity& AIBindTestRecord(CAIPlayer& player, SEntity* entity) {
  SAIEntity& record = *player.GetEntityRecord(entity);
  record.pEntity = entity;
  record.eid = entity->Id;
  record.ucOwner = entity->Owner;
  record.hSelf = {&record, entity->Id.uqId};
  record.pAIPlayer = &player;
  return record;
}

// A role element of the player in the record's slot of that role.
inline CAITestRoleElement* AIGiveTestElement(CAIPlayer& player, SAIEntity& record, int role,
                                            CAIElementOwner* owner = nullptr) {
  auto* element = AINew<CAITestRoleElement>(&player, owner);
  element->m_pRecord = &record;
  element->m_pEntity = record.pEntity;
  record.apElements[role] = element;
  return element;
}
