// The producer element of every producing building of a computer player:
// the production plans waiting for the building, and how busy it is (room,
// entries, time until free, what it is producing), which the producer
// choice reads; and the rally point it keeps at its base's front.
#pragma once

#include <string>
#include <vector>

#include "ai/economy/AIEconomyFacts.h"
#include "ai/objects/AIE.h"
#include "core/objects/XxxObjectIdTable.h"

class CAIPlan_Produce;
struct SEntityType;

class CAIE_Producer : public CAIE {
 public:
  // Joins the player's producer register.
  CAIE_Producer(CAIPlayer* player, SAIEntity* record, SEntity* entity);
  // The waiting plans forget it.
  ~CAIE_Producer() override;
  static const char* AIClassName() { return "CAIE_Producer"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIE_Producer)); }
  const char* GetClassName() const override { return AIClassName(); }

  // Free places of the queue, less the orders still pending for the
  // building and the other plans waiting here (up to the first one that is
  // gone); room when above 0.
  bool HasRoom(const CAIPlan_Produce* plan) const { return HasRoom(plan, CountPendingOrders()); }
  // The same with the pending orders counted already.
  bool HasRoom(const CAIPlan_Produce* plan, DWORD pending) const {
    const LONG room = AIGetEconomyFacts().pfnFreeProducePlaces(m_pEntity) - static_cast<LONG>(pending);
    return m_Waiting.empty() ? room > 0 : HasRoomBeside(plan, room);
  }
  bool CanProduce(const SEntityType* type, bool allowBusy, bool ignoreCost, bool ignoreHeadroom,
                  const CAIPlan_Produce* plan) const;
  // Queued productions, pending orders and waiting plans.
  DWORD GetEntries() const { return GetEntries(CountPendingOrders()); }
  DWORD GetEntries(DWORD pending) const {
    return static_cast<DWORD>(AIGetEconomyFacts().pfnQueuedProductions(m_pEntity)) + pending +
           static_cast<DWORD>(m_Waiting.size());
  }
  // 0 with room or without production data; else the queue's remaining
  // time, 60000 for each pending order and the build time of each waiting
  // plan's type.
  float GetTimeUntilFree() const { return GetTimeUntilFree(CountPendingOrders()); }
  // The same with the pending orders counted already.
  float GetTimeUntilFree(DWORD pending) const;
  bool IsProducing(const SEntityType* type) const;
  void SetRallyPoint();

  // The queue of waiting plans, in the order they came.
  void Enqueue(const CAIPlan_Produce* plan);
  void Dequeue(const CAIPlan_Produce* plan);
  const std::vector<CXxxObjectHandle>& GetWaiting() const { return m_Waiting; }
  void SetDedicatedType(DWORD uniqueId) { m_dwDedicated = uniqueId; }
  DWORD GetDedicatedType() const { return m_dwDedicated; }
  // The produce orders of the player's event list for this building that
  // have not run yet.
  DWORD CountPendingOrders() const;
  // The debug view's text: the dedicated type and the plans waiting.
  std::string GetDebugText() const;

  static constexpr float kPendingOrderTime = 60000.0f;

 private:
  // Room less the other plans waiting (up to the first one that is gone).
  bool HasRoomBeside(const CAIPlan_Produce* plan, LONG room) const;

  CAIPlayer* m_pPlayer;
  DWORD m_dwDedicated = 0;
  std::vector<CXxxObjectHandle> m_Waiting;
  DWORD m_adwSpare[2] = {0, 0};
};

CAIE* AICreateProducerElement(CAIPlayer& player, SAIEntity& record, SEntity* entity);
// The producer element of a record; null.
CAIE_Producer* AIProducerOf(const SAIEntity* record);
