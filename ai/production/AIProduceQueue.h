// The production queue of a computer player: a list of entity types, each
// with its weight (its share of the force), a share limit, a minimum and a
// maximum count and flags, the army whose units it counts and the producer
// modules already working for it. Its choice gives the next type to
// produce: every type up to its minimum first, then the type whose share
// lags furthest behind its weight's share.
#pragma once

#include <vector>

#include "ai/entities/AIEntityIdHeap.h"
#include "ai/objects/AIChainElement.h"
#include "ai/objects/AIP.h"

class CAIP_Army;
class CAIThink;
struct SEntityType;

class CAIProduceQueue : public CAIP {
 public:
  // The choice flags.
  static constexpr DWORD kLargestCosts = 0x01;
  static constexpr DWORD kCheckRequirements = 0x02;
  static constexpr DWORD kCheckFreeProducer = 0x04;
  static constexpr DWORD kCheckProducer = 0x08;
  static constexpr DWORD kCheckAfford = 0x10;
  static constexpr DWORD kWaitForProducePlan = 0x20;
  // The item flags.
  static constexpr DWORD kItemFreeProducerNow = 0x01;
  static constexpr DWORD kItemNotWhileLow = 0x02;
  // A share limit above this is no limit; 0 is stored as kNoShareLimit.
  static constexpr float kFullShare = 100.0f;
  static constexpr float kNoShareLimit = 101.0f;
  // The score of a type of which nothing exists yet.
  static constexpr float kEmptyScore = 99999.0f;
  // The class name of the production plan that flag 0x20 waits for.
  static constexpr const char* kProducePlanClass = "CAIPlan_Produce";
  // The most items and producers a saved queue may hold.
  static constexpr DWORD kMostItems = 4096;

  // One item of the queue.
  class CNode : public CAIChainElement {
   public:
    CNode() = default;
    CNode(const CNode& other) = default;
    // The type (by its unique id: 0 for none, an id the game data does not
    // hold throws 0x80048811), then the fields.
    CNode(SAILoad, CXxxMemStream& stream);

    AI_DECLARE_CLASS(CNode, "CAIProduceQueue::CNode")
    // Type id (u32), weight, share limit (f32), item flags (u32), enabled
    // (u8), minimum, maximum (u32 each).
    void SerializeState(CXxxMemStream& stream) override;

    const SEntityType* m_pType = nullptr;
    float m_fWeight = 0.0f;
    float m_fShareLimit = kNoShareLimit;
    DWORD m_dwFlags = 0;
    BYTE m_bEnabled = 1;
    LONG m_lMinimum = 0;
    LONG m_lMaximum = 0;
  };

  CAIProduceQueue(CAIPlayer* player, DWORD flags, CAIP_Army* army, float strengthLimit);
  // A queue of its own with the other's items, flags, army and limit (no
  // producers).
  CAIProduceQueue(const CAIProduceQueue& other);
  // The handle, then the fields in the order of Serialize.
  CAIProduceQueue(SAILoad, CXxxMemStream& stream);
  ~CAIProduceQueue() override;

  AI_DECLARE_CLASS(CAIProduceQueue, "CAIProduceQueue")
  // Saving: the handle; both ways: the entity-id heap, the army, the
  // flags, the limit, the low-resource byte, the four largest costs, the
  // items and the producers (each a chain: class id, count, elements).
  // An item count the bytes left cannot hold throws 0x80048005.
  void SerializeState(CXxxMemStream& stream) override;

  // ---- Items.
  // Weight, minimum and maximum all 0 remove the item (nothing without
  // one); else the item is made when missing (at the end) and given the
  // values, enabled, a share limit of 0 stored as 101.0.
  void SetItem(const SEntityType* type, float weight, DWORD itemFlags, float shareLimit, LONG minimum,
               LONG maximum);
  void SetMinimum(const SEntityType* type, LONG minimum);
  // 0 removes the item; else minimum = maximum = n (a new item: weight 0).
  void SetCount(const SEntityType* type, LONG count);
  // The minimum of the unit's type goes up by one.
  void IncrementMinimum(const SAIEntity* unit);
  LONG GetMinimum(const SEntityType* type) const;
  void EnableType(const SEntityType* type);
  void DisableType(const SEntityType* type);
  DWORD GetItemCount() const { return static_cast<DWORD>(m_Items.count); }
  CNode* FindItem(const SEntityType* type) const;
  CNode* FirstItem() const { return static_cast<CNode*>(m_Items.head); }

  // ---- Producers (modules producing for the queue; not owned).
  void AddProducer(CAIThink* module);
  void RemoveProducer(CAIThink* module);
  // The live producers whose goal is the type.
  DWORD CountPending(const SEntityType* type) const;

  // ---- Counts and choice.
  // Units of the type (in the army when there is one, else the player's
  // live count), plus the producers' goals of it unless excludePending.
  // Without a type: all units of the army, or the player's fighting units
  // (type class 1 with an attack and no harvest shell).
  DWORD CountType(const SEntityType* type, bool excludePending = false) const;
  float GetSharePercent(const SEntityType* type, DWORD extra) const;
  float GetStrength() const;
  // The next type to produce, or none; with clear the afford check goes
  // from the flags after this choice.
  const SEntityType* ChooseNextType(bool clear);

  CAIEntityIdHeap& GetHeap() { return m_Heap; }
  CAIP_Army* GetArmy() const;
  DWORD GetFlags() const { return m_dwFlags; }
  bool IsLowOnResource() const { return m_bLowResource != 0; }

  static _VirtualStruct* Create(CXxxMemStream& stream);

  CAIEntityIdHeap m_Heap;
  CAIHandle<CAIP_Army> m_Army;
  DWORD m_dwFlags = 0;
  float m_fStrengthLimit = 0.0f;
  BYTE m_bLowResource = 0;
  float m_afLargestCost[4] = {0, 0, 0, 0};
  CAIChain m_Items;
  CAIChain m_Producers;

 private:
  // GetSharePercent with the count of all the force types given.
  float SharePercent(const SEntityType* type, DWORD extra, DWORD all) const;
  // The same with the type's own count given.
  static float SharePercentOfCount(DWORD count, DWORD extra, DWORD all);
  void RemoveItem(CNode* node);
  CNode* AddItem(const SEntityType* type);
  // The choice's scratch lists (they keep their room): the items that
  // passed, and per item the answers of the checks asked once (-1: not
  // asked yet), and the item's count, taken once (nothing the choice asks
  // changes a count).
  struct SAnswers {
    signed char cFreeNow = -1;
    signed char cRequirements = -1;
    signed char cProducer = -1;
    bool bCounted = false;
    DWORD dwCount = 0;
  };
  // The items that passed, with their answers' index.
  struct SChosen {
    CNode* pNode;
    DWORD dwItem;
  };
  std::vector<SChosen> m_Chosen;
  std::vector<SAnswers> m_Answers;
};

// A queue owned by another object's record: a presence byte (1 and the
// queue's class id and record, else 0). Read, a presence byte above 1, or
// an object of another class, throws 0x80048811.
void AISerializeOwnedQueue(CXxxMemStream& stream, CAIProduceQueue*& queue);
