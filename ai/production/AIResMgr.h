// The computer player's resource manager, as far as the economy's elements
// and plans need it now: its three element lists (depots, gatherers,
// sources) and its payment question, answered from the player's stock as
// the game server counts it (reservations of the plans come with the
// production checks).
#pragma once

#include "ai/objects/AIP.h"
#include "ai/objects/AITimer.h"

class CAIElementList;
class CAIP_DropOffRegister;
class CAIHarvesterList;
class CAIThirdList;
struct SEntityType;
// The gathering entries the strategy sets for the resource tactic.
struct SAIWorkerPlan;

// What the resource tactic answers the manager: whether it wants any
// resource gathered now.
class IAIResourceWant {
 public:
  virtual bool WantsAnyResource() const = 0;

 protected:
  ~IAIResourceWant() = default;
};

class CAIP_ResMgr : public CAIP {
 public:
  explicit CAIP_ResMgr(CAIPlayer* player);
  // The handle; the lists are made and take the depot, gatherer and source
  // elements of the player's records (the element set-up of a load runs
  // before the manager is read, and makes no manager).
  CAIP_ResMgr(SAILoad, CXxxMemStream& stream);
  CAIP_ResMgr(const CAIP_ResMgr&) = delete;
  ~CAIP_ResMgr() override;

  static const char* AIClassName() { return "CAIP_ResMgr"; }
  DWORD CopyTo(void* destination) const override { return 0; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIP_ResMgr)); }
  const char* GetClassName() const override { return AIClassName(); }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;
  // The handle (the lists are made again from the elements).
  void SerializeState(CXxxMemStream& stream) override;

  // The depot, gatherer and source lists.
  CAIP* GetResPlanner1() const override;
  CAIP* GetResPlanner2() const override;
  CAIP* GetResPlanner3() const override;
  CAIHarvesterList* GetHarvesterList() const { return m_pHarvesters; }
  CAIP_DropOffRegister* GetDropOffRegister() const { return m_pDepots; }

  // The player can pay the type now (its build price, or its production
  // price when production), from the game's stock.
  bool CanPayNow(const SEntityType* type, bool production) const;
  // The free stock of a resource kind (0 outside 0 to 3).
  float GetFreeStock(int kind) const;

  // ---- The step and the resource questions.
  // Nothing while paused or outside the player's think; when the step
  // timer is due the drop-off register updates, then the harvest
  // statistics.
  void Step();
  void SetPaused(bool paused) { m_bPaused = paused ? 1 : 0; }
  bool IsPaused() const { return m_bPaused != 0; }
  void SetWorkerPlan(const SAIWorkerPlan* plan, BYTE kind) {
    m_pWorkerPlan = plan;
    m_ucPlanKind = kind;
  }
  // The resource tactic's answer when the player has one (whatever the
  // kind); else true only with a worker plan, a kind other than 99 and 3,
  // and the kind the plan asks for (kind 1 also for plan kind 0).
  bool WantsResourceKind(LONG kind) const;
  // Valid workers of the harvester list gathering the kind.
  DWORD CountWorkersOnKind(LONG kind) const;
  // The workers of the kind in percent of those of kinds 0, 1 and 3; 9999
  // when there are none.
  float WorkerShareOfKind(LONG kind) const;
  // The sum of the four amounts of the type's first cost record (0 without).
  static float GetTypeTotalCost(const SEntityType* type);

  static constexpr const char* kResourceTacticName = "CAITactics_Resource1";
  static constexpr DWORD kStepInterval = 1000;
  static constexpr float kNoWorkersShare = 9999.0f;

  static _VirtualStruct* Create(CXxxMemStream& stream);

 private:
  void MakeLists();
  // The elements of the player's bound records join their lists.
  void GatherElements();

  CAIP_DropOffRegister* m_pDepots = nullptr;
  CAIHarvesterList* m_pHarvesters = nullptr;
  CAIThirdList* m_pSources = nullptr;
  const SAIWorkerPlan* m_pWorkerPlan = nullptr;
  BYTE m_ucPlanKind = 0;
  BYTE m_bPaused = 0;
  CAITimer m_StepTimer;
};

// The player's resource manager, made when the player has none yet (not
// while a load runs: the load makes it); null for no player.
CAIP_ResMgr* AIEnsureResMgr(CAIPlayer* player);
CAIP_ResMgr* AIGetResMgr(const CAIPlayer* player);
