// The computer player's producer register: the chain of its producer
// elements in the order they were made, and the producer choice the
// production plans ask for (the first producer of the type with room; the
// full choice by distance and time until free comes with the production
// checks).
#pragma once

#include "ai/objects/AIP.h"
#include "ai/objects/AITimer.h"

class CAIE_Producer;
class CAIPlan_Produce;
struct MapPos;
struct SEntityType;

class CAIP_Production : public CAIP {
 public:
  // Never saved: it takes no handle.
  explicit CAIP_Production(CAIPlayer* player) {
    m_pAIPlayer = player;
    m_StepTimer.Init(player, kStepInterval);
  }
  CAIP_Production(const CAIP_Production&) = delete;
  static const char* AIClassName() { return "CAIP_Production"; }
  DWORD CopyTo(void* destination) const override { return 0; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIP_Production)); }
  const char* GetClassName() const override { return AIClassName(); }
  _VirtualStruct* Clone() const override { return nullptr; }

  // The first own producer element of the chain that can make the type
  // (cost and headroom not asked) with at most 2 entries and, unless
  // allowBusy, room; null.
  CAIE_Producer* FindProducer(const SEntityType* type, const MapPos& near, bool allowBusy,
                              const CAIPlan_Produce* plan) const;

  // Plans the training of the type (false without a type or a producer of
  // it, and, with kPlanAfford, when its price is not affordable): at the
  // given producer element, else at the producer FindProducer of the
  // production checks chooses near the player's busiest own drop-off (the
  // map's origin without one), with kPlanShortQueue a second time
  // preferring short queues when none was found. The production plan made
  // is relaxed with kPlanShortQueue, reserves its unit with kPlanReserve
  // and is bound with a given producer; army is its owner. Its handle goes
  // to out.
  bool PlanProduction(const SEntityType* type, CAIE_Producer* producer, DWORD flags, CAIP* army,
                      CXxxObjectHandle* out);

  // Inside the player's think, when the step timer is due: every producer
  // element of the chain is updated, in chain order.
  void Step();
  const CAITimer& GetStepTimer() const { return m_StepTimer; }
  // The step timer, saved after the worker part's state: interval, last
  // firing, delay. A player without the part saves a new part's timer and
  // reads one back without making the part; any other timer read makes
  // it. An interval other than the step interval throws 0x80048811, and
  // the part keeps its timer.
  static void SerializeTail(CXxxMemStream& stream, CAIPlayer* player);

  static constexpr DWORD kStepInterval = 2000;
  static constexpr DWORD kMostEntries = 2;
  static constexpr DWORD kPlanAfford = 1;
  static constexpr DWORD kPlanShortQueue = 2;
  static constexpr DWORD kPlanReserve = 4;

 private:
  CAITimer m_StepTimer;
};

CAIP_Production* AIEnsureProduction(CAIPlayer* player);
CAIP_Production* AIGetProduction(const CAIPlayer* player);
