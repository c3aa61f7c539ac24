// The computer player's worker manager: every 3 seconds each idle worker
// gets a harvesting job at its nearest base (gold, wood or gem, as the
// strategy's worker plan and the general rules choose), workers that find
// no job there are sent to another harvest place as a small army, workers
// are shifted between gold and wood every 15 seconds when a stock runs dry,
// and the producer is asked for new workers where a base has work.
#pragma once

#include <vector>

#include "ai/objects/AIThink.h"
#include "ai/production/AIResMgr.h"
#include "world/math/WorldIds.h"

class CAIE_Gatherer;
class CAIP_Base;
struct SAIWorkerPlan;
struct SEntity;

// What the manager asks of the bases and the player; an unset entry takes
// the game's answer (see the source).
struct SAIResourceTacticFacts {
  // The base's harvest site for the resource kind; null when it has none.
  SEntity* (*pfnHarvestSite)(CAIPlayer* player, CAIP_Base* base, LONG kind) = nullptr;
  // The base's worker limit for the kind; negative for none.
  float (*pfnWorkerLimit)(CAIPlayer* player, CAIP_Base* base, LONG kind) = nullptr;
  // Whether the player may send workers that find no job away.
  bool (*pfnMaySendWorkers)(CAIPlayer* player) = nullptr;
  // The player's supply headroom (capacity less use, not below 0).
  float (*pfnSupplyHeadroom)(CAIPlayer* player) = nullptr;
  // The workers whose nearest base is the base and that gather the kind
  // (99: any).
  LONG (*pfnBaseWorkers)(CAIPlayer* player, CAIP_Base* base, LONG kind) = nullptr;
};
// The facts the manager uses; null restores the game's own.
void AISetResourceTacticFacts(const SAIResourceTacticFacts* facts);
const SAIResourceTacticFacts& AIResourceTacticFacts();

// A place to send workers to: a base of the player, its position.
struct SAIHarvestLocation {
  CAIP_Base* pBase = nullptr;
  MapPos mpPos;
};

class CAITactics_Resource1 : public CAITactics, public IAIResourceWant {
 public:
  static constexpr DWORD kThinkInterval = 3000;
  static constexpr DWORD kBalanceInterval = 15000;
  static constexpr float kDefaultWoodShareLimit = 25.0f;
  static constexpr float kDefaultGemGoldLimit = 100.0f;
  // The race's worker type among the player's entity types.
  static constexpr int kWorkerTypeNumber = 3;
  // Workers are sent away no nearer than this; the armies that take them
  // are looked for in this circle and must lead within this of the place.
  static constexpr float kNearestSendAway = 20.0f;
  static constexpr float kJoinCircle = 12.0f;
  static constexpr float kJoinDestination = 10.0f;
  static constexpr float kArrivalRadius = 12.0f;
  static constexpr LONG kGold = 0;
  static constexpr LONG kWood = 1;
  static constexpr LONG kGem = 3;

  CAITactics_Resource1() = default;
  // Thinks every 3 s, active at once; both limits unset, the balance
  // timer started.
  explicit CAITactics_Resource1(CAIPlayer* player);
  CAITactics_Resource1(const CAITactics_Resource1& other) = default;
  CAITactics_Resource1(SAILoad, CXxxMemStream& stream);

  AI_DECLARE_CLASS(CAITactics_Resource1, "CAITactics_Resource1")
  // Saving: the tactic base; both ways: the wood-share limit, the
  // gem-gold limit (4 bytes each) and the balance timer (interval, last
  // firing, delay). Read, a timer interval other than 15000 throws
  // 0x80048811.
  void SerializeState(CXxxMemStream& stream) override;

  void Think() override;
  // "Gold %.1f Wood %.1f Gem %.1f": per resource the sum over the bases
  // of their staffing (their workers on it in percent of the plan's
  // entries for it, at most 100; 100 without a closed plan or with no
  // entry for it).
  int GetDebugText(char* buffer, int size) const override;
  // The tactic wants resources gathered while the player has a base.
  bool WantsAnyResource() const override;

  // A site of the base for the job the base needs: the plan's part, then
  // the general rules. True with a site (site and resource set).
  bool ChooseJob(CAIP_Base* base, SEntity** site, LONG* resource);
  // The harvest order at the worker's nearest base; false when there was
  // none (the worker may have been sent away).
  bool AssignWorker(CAIE_Gatherer* worker);
  // The nearest harvest place (kind 1: on foot, 0: any) at least 20 from
  // the worker; false for none.
  bool FindHarvestLocation(const SEntity* worker, int kind, SAIHarvestLocation* out) const;
  // The bases' workers on the resource.
  LONG CountWorkers(LONG resource) const;
  // Moves workers to gold or wood when the timer is due and a stock ran
  // dry (see the source).
  void BalanceWorkers();

  float GetWoodShareLimit() const;
  float GetGemGoldLimit() const;
  // The free stock of the resource: the player's stock less what running
  // tactics and pending requests hold.
  float FreeStock(LONG resource) const;

  static _VirtualStruct* Create(CXxxMemStream& stream);

  float m_fWoodShareLimit = -1.0f;
  float m_fGemGoldLimit = -1.0f;
  CAITimer m_BalanceTimer;

 private:
  // The idle workers of the harvester list that may take a job.
  std::vector<CAIE_Gatherer*> IdleWorkers() const;
  bool Order(CAIE_Gatherer* worker, SEntity* site, LONG resource);
  void SendAway(CAIE_Gatherer* worker, const SAIHarvestLocation& location, bool useTransport);
  void ProduceWorkers();
  SAIWorkerPlan* Plan() const;
  bool OwnsFirstBuilding() const;
};

// The plain tactic of the same family that older saved games hold: it
// does nothing.
class CAITactics_Resource : public CAITactics {
 public:
  CAITactics_Resource() = default;
  explicit CAITactics_Resource(CAIPlayer* player) { Init(player); }
  CAITactics_Resource(const CAITactics_Resource& other) = default;
  CAITactics_Resource(SAILoad, CXxxMemStream& stream) : CAITactics(kAILoad, stream) {}
  AI_DECLARE_CLASS(CAITactics_Resource, "CAITactics_Resource")
  static _VirtualStruct* Create(CXxxMemStream& stream);
};
