// The production plan: gets one unit made for an owner. It finds a
// producing building of the player, waits in that building's queue until
// there is room and the player can pay and house the unit, gives the
// production order, and hands the new unit to its owner when the building
// reports it.
#pragma once

#include "ai/economy/AIPlan.h"
#include "ai/objects/AIEventLink.h"

class CAIE_Producer;

// The race record's morph chain of the growing race: the type asked for,
// the unit made first and the one it turns into (none until the race
// records name it; a test may set it).
struct SAIMorphChain {
  const SEntityType* pFirst = nullptr;
  const SEntityType* pSecond = nullptr;
  const SEntityType* pThird = nullptr;
};
void AISetMorphChain(const SAIMorphChain* chain);
const SAIMorphChain& AIGetMorphChain();

// The order of the player's production plans that a product finished at the
// producer answers: the oldest order (the lowest identifier) of a plan that
// has ordered the type there; 0 when no plan waits for it.
DWORD AIProductionOrderOf(const CAIPlayer& player, const EntityId& producer, DWORD typeUniqueId);

class CAIPlan_Produce : public CAIPlan {
 public:
  static constexpr DWORD kFlagRelaxed = 0x1;
  static constexpr DWORD kFlagBound = 0x2;
  static constexpr DWORD kFlagReserve = 0x4;
  // The listener chain of the cancelled productions.
  static constexpr int kCancelChain = 6;

  // With a given producer the plan waits in its queue; it joins the
  // player's think nodes.
  CAIPlan_Produce(CAIPlayer* player, const SEntityType* type, CXxxObjectHandle owner, DWORD flags,
                  SAIEntity* producer);
  // The end of the creation: a bound plan whose producer is gone deletes
  // itself (false: the plan is gone); otherwise it orders at once when the
  // search finds a producer.
  bool Start();
  // See Serialize; bad fields throw as it says.
  CAIPlan_Produce(SAILoad, CXxxMemStream& stream);
  CAIPlan_Produce(const CAIPlan_Produce&) = delete;
  ~CAIPlan_Produce() override;

  static const char* AIClassName() { return "CAIPlan_Produce"; }
  DWORD CopyTo(void* destination) const override { return 0; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIPlan_Produce)); }
  const char* GetClassName() const override { return AIClassName(); }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;
  // The think part (saving); order, flags, the three status bytes and the
  // morph byte, queue link, producer, owner and type; after them the
  // produced entity. An order identifier the player never gave throws
  // 0x80048811. Read, the listener links and the queue are made again.
  void SerializeState(CXxxMemStream& stream) override;

  void Think() override;
  bool GetReservedCost(float cost[4]) const override;
  const SEntityType* GetGoalType() const override;
  bool IsGoalType(const SEntityType* type) const override;
  // "name, (id,order)Producer,b Start,b Res,b Cap,b Head,b  Time,s".
  int GetDebugText(char* buffer, int size) const override;
  // The new entity of the plan's order.
  void OnAIMessage5(SAIEntity* record, DWORD order) override;
  // The plan's order was cancelled: search again.
  void OnAIMessage10(DWORD a, DWORD b, DWORD order) override;

  // The producer search (true: a producer is known).
  bool SearchProducer();
  // Whether the order went out.
  bool Order();
  // Whether the player's stock pays the type once the other plans'
  // reservations and the resource manager's open requests are taken off
  // (each amount of what is left counted from 0); a price exactly met is
  // paid. The plan's own reservation is the price itself, so it is not
  // taken off.
  bool CanPayWithReservations() const;
  // The producer element of the queue is deleted.
  void OnQueueGone(const CAIE_Producer* producer);

  const SEntityType* GetProducedType() const { return m_pType; }
  DWORD GetOrder() const { return m_dwOrder; }
  DWORD GetFlags() const { return m_dwFlags; }
  bool LacksResources() const { return m_bNoResources != 0; }
  bool LacksProducer() const { return m_bNoProducer != 0; }
  bool LacksHeadroom() const { return m_bNoHeadroom != 0; }
  bool IsMorph() const { return m_bMorph != 0; }
  SAIEntity* GetProducer() const { return m_hProducer.Resolve(); }
  SAIEntity* GetQueue() const { return m_hQueue.Resolve(); }
  const EntityId& GetProduced() const { return m_eidProduced; }
  const CXxxObjectHandle& GetOwner() const { return m_hOwner; }

  static _VirtualStruct* Create(CXxxMemStream& stream);

 private:
  void EnterQueue(SAIEntity* producer);
  void LeaveQueue();
  void Subscribe();
  bool ProducerGone() const { return (m_dwFlags & kFlagBound) != 0 && GetProducer() == nullptr; }

  CAIEntityHandle m_hQueue;
  CAIEntityHandle m_hProducer;
  CXxxObjectHandle m_hOwner;
  const SEntityType* m_pType = nullptr;
  DWORD m_dwOrder = 0;
  DWORD m_dwFlags = 0;
  CAIEventLink m_ReportLink;
  CAIEventLink m_CancelLink;
  BYTE m_bNoResources = 0;
  BYTE m_bNoProducer = 0;
  BYTE m_bNoHeadroom = 0;
  BYTE m_bMorph = 0;
  EntityId m_eidProduced;
};
