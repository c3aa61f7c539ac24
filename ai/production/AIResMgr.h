// The computer player's resource manager: its three element lists (the
// drop-off register, the gatherers with their harvest statistics, the
// sources), its once-a-second step, the chain of pending resource requests
// saved with it, and the resource questions of the economy and the
// tactics.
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

// What a pending request of the chain reserves: its four amounts, in the
// order of the player's stock.
class IAIResourceReservation {
 public:
  virtual const float* GetReservedAmounts() const = 0;

 protected:
  ~IAIResourceReservation() = default;
};

class CAIP_ResMgr : public CAIP {
 public:
  explicit CAIP_ResMgr(CAIPlayer* player);
  // The handle, the request chain and the manager's state; the lists are
  // made and take the depot, gatherer and source elements of the player's
  // records (the element set-up of a load runs before the manager is read,
  // and makes no manager), then take their saved order. A bad record
  // throws (see SerializeState) and leaves nothing behind.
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
  // Saving: the handle, the request chain (SerializeRequests), then the
  // manager's own state: the pause byte (0/1), the plan kind, the step
  // timer (its interval must be kStepInterval), the harvest statistics and
  // the order of the three lists' members by entity id, each depot with
  // its statistics. Reading is the load constructor's.
  void SerializeState(CXxxMemStream& stream) override;
  // The chain of pending requests: the chain's class id, the count and each
  // request (its class id and record). Read, a class id other than the
  // chain's, or a request's of a class that cannot be made, throws
  // XXX_E_BADFORMAT; a count the bytes left cannot hold XXX_E_STREAMREAD,
  // before anything is made.
  void SerializeRequests(CXxxMemStream& stream);
  const _VElementChain& GetRequests() const { return m_Requests; }
  // A request joins (at the end) or leaves the chain; the manager deletes
  // the requests still in it with itself.
  void AddRequest(CAIP* request) { m_Requests.AddTail(request); }
  void RemoveRequest(CAIP* request) { m_Requests.Remove(request); }
  // The amount of the resource kind (0 to 3) that the pending requests
  // reserve; 0 for another kind.
  float GetRequestedAmount(int kind) const;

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
  SAIWorkerPlan* GetWorkerPlan() const { return m_pWorkerPlan; }
  // The strategy's plan (not owned; the resource tactic appends to it).
  void SetWorkerPlan(SAIWorkerPlan* plan, BYTE kind) {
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

  // The player's current build strategy, whose options the army
  // production, the expansion and the army tactics read (not saved: the
  // skirmish tactic that set it sets it again after a load).
  void SetStrategy(CAIP* strategy) { m_hStrategy = strategy != nullptr ? strategy->GetHandle() : CXxxObjectHandle(); }
  CAIP* GetStrategy() const { return CAIHandle<CAIP>(m_hStrategy).Get(); }

  static constexpr const char* kResourceTacticName = "CAITactics_Resource1";
  static constexpr DWORD kStepInterval = 1000;
  static constexpr float kNoWorkersShare = 9999.0f;
  // The least bytes of one saved request: its class id, its handle (check,
  // id, check), four amounts, the reserved word and the priority.
  static constexpr DWORD kRequestRecordBytes = 4 + 12 + 16 + 4 + 4;

  static _VirtualStruct* Create(CXxxMemStream& stream);

 private:
  void MakeLists();
  // The elements of the player's bound records join their lists.
  void GatherElements();
  // The lists go (their members stay with their records).
  void ReleaseLists();
  // The fields after the request chain (SerializeState), both directions.
  void SerializeManagerState(CXxxMemStream& stream);

  CAIP_DropOffRegister* m_pDepots = nullptr;
  CAIHarvesterList* m_pHarvesters = nullptr;
  CAIThirdList* m_pSources = nullptr;
  SAIWorkerPlan* m_pWorkerPlan = nullptr;
  BYTE m_ucPlanKind = 0;
  BYTE m_bPaused = 0;
  _VElementChain m_Requests;
  CAITimer m_StepTimer;
  CXxxObjectHandle m_hStrategy;
};

// The player's resource manager, made when the player has none yet (not
// while a load runs: the load makes it); null for no player.
CAIP_ResMgr* AIEnsureResMgr(CAIPlayer* player);
CAIP_ResMgr* AIGetResMgr(const CAIPlayer* player);
