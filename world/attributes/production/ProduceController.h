// The Produce controller: every entity whose type has a ProduceShell gets a
// production queue (ProductionQueue.h). The controller steps the queues,
// keeps the per-player production tables and is the door through which the
// commands, the interface, the AI and the triggers order, cancel and ask.
#pragma once

#include <list>
#include <vector>

#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/control/AttributeControl.h"
#include "world/attributes/production/ProductionQueue.h"

// Set while the game runs under its simulation guard: nothing is produced.
extern bool g_bProduceSimulationGuard;

// Unique ids of the products whose production counts as special.
inline constexpr DWORD kProduceSpecialIds[3] = {16463536, 124745728, 15684192};
// Race ids of the headroom kinds 1 and 2; race 2 takes the owner's race.
inline constexpr DWORD kProduceOwnRace = 2;
inline constexpr DWORD kProduceRaceKind1 = 213420754;
inline constexpr DWORD kProduceRaceKind2 = 213420755;
// The answer of GetAverageRemaining without a queue.
inline constexpr float kProduceNoRemaining = 99999.0f;

class CAProduce : public AttributeControl {
 public:
  static constexpr int kPlayerTableValues = 9;

  explicit CAProduce(AttributeContainer* container);
  ~CAProduce() override;
  void MakeCurrent() override;
  void ContainerHook() override {}
  const char* GetStateName(BYTE) const override { return "CAProduce::NoActionStates!"; }
  void CreateEntityData(SEntity* entity, const SEntityType* type) override;
  void ReleaseEntityData(SEntity* entity) override;
  void* GetEntityData(const SEntity* entity) const override;
  CAttributePart* GetPart(const SEntity* entity) const override;
  ProducePart* GetProducePart(const SEntity* entity) const { return static_cast<ProducePart*>(GetPart(entity)); }
  // The block with the parts' places among the controller's thinkers: a
  // loaded game steps its producers in the saved order (which decides whose
  // product takes the next entity slot).
  void SerializeBlock(CWorldStream& stream, bool allEntities) override {
    SerializeBlockInSavedOrder(stream, allEntities);
  }

  // ---- orders
  bool Order(SEntity* producer, const SEntityType* product, SEntity* source, DWORD orderWord, DWORD value);
  bool CanProduce(SEntity* producer, const SEntityType* product, DWORD flags);
  // The checks of CanProduce with the type taken from the owner's table;
  // the product's table slot is written out (-1 when it is not listed).
  bool CanOrder(SEntity* producer, int typeIndex, int* slot, DWORD flags);
  void Cancel(SEntity* producer, int index);
  // The last waiting item, else the last running one.
  void CancelLast(SEntity* producer);
  void CancelAll(SEntity* producer);
  void SellFromStock(SEntity* producer, const SEntityType* product, BYTE owner, DWORD value);
  void ReplaceProduct(SEntity* producer, int oldTypeIndex, int newTypeIndex);

  // ---- checks of a product
  bool ProductionAllowed(SEntity* producer, const SEntityType* product) const;
  static bool HasHeadroom(BYTE player, const SEntityType* product);
  static bool CanAfford(BYTE player, const SEntityType* product);
  bool IsProducingSpecial(const SEntity* producer) const;
  LONG GetHeadroomCost(const SEntity* producer, const SEntityType* product) const;
  bool CheckMorphOrHeadroom(const SEntity* producer, const SEntityType* product) const;
  bool CanProduceType(SEntity* producer, const SEntityType* type) const;

  // ---- queries
  // which: 0 running, 1 waiting, 2 both.
  DWORD CountOf(const SEntity* producer, const SEntityType* product, int which) const;
  DWORD GetQueuedCount(const SEntity* producer) const;
  DWORD GetRunningCount(const SEntity* producer) const;
  DWORD GetRunningLimit(const SEntity* producer) const;
  DWORD GetWaitingLimit(const SEntity* producer) const;
  ProduceItem* GetRunningItem(const SEntity* producer, int index) const;
  ProduceItem* GetWaitingItem(const SEntity* producer, int index) const;
  DWORD GetFreeWaiting(const SEntity* producer) const;
  float GetAverageRemaining(const SEntity* producer) const;
  bool IsProducingType(const SEntity* producer, const SEntityType* type) const;
  bool HasItemKey(const SEntity* producer, DWORD key) const;
  BYTE GetProducibleCount(const SEntity* producer) const;
  // The entry at index mod count; zeros without a part or a table.
  SEntityTypeRef GetProducible(const SEntity* producer, int index) const;
  bool FindProducible(const SEntity* producer, const SEntityTypeRef& product, int* index) const;
  bool FindProducibleKey(const SEntity* producer, WORD key, int* index) const;
  bool ProducesMobileUnits(const SEntity* producer) const;
  // The producer resurrects (its produce shell's flag 1).
  bool IsResurrector(const SEntity* producer) const;
  // Its list is limited to what the entries hold (the stock mode), and the
  // two counters of the entry of a type (its stock and its maximum); 0 when
  // the list is not limited or has no entry for the type.
  bool IsLimited(const SEntity* producer) const;
  LONG GetEntryFirstCounter(const SEntity* producer, const SEntityTypeRef& product) const;
  LONG GetEntrySecondCounter(const SEntity* producer, const SEntityTypeRef& product) const;
  // A production in progress that may be given up (not finished yet).
  bool IsCurrentCancellable(const SEntity* producer) const;
  // The owner has supply headroom for the type.
  bool HasHeadroomFor(const SEntity* producer, const SEntityType* product) const;
  // The waiting items and the first running one (null: none).
  DWORD GetQueueLength(const SEntity* producer) const;
  ProduceItem* GetCurrentItem(const SEntity* producer) const;
  bool IsProducerReady(const SEntity* producer) const;
  bool HasShellFlag0(const SEntity* producer) const;
  // The four values times the part's cost modifier, in the scratch buffer
  // (valid until the next call); a modifier of 1.0 answers the values given.
  const float* ScaleCost(const SEntity* producer, const float* cost);
  void* GetHudPointer(const SEntity* producer) const;
  BYTE GetHudByte(const SEntity* producer) const;
  bool HasProduceData(const SEntity* entity) const { return GetPart(entity) != nullptr; }
  LONG GetStockMax(const SEntity* producer, const SEntityType* product) const;
  LONG GetStockCount(const SEntity* producer, const SEntityType* product) const;
  float GetStockAccumulator(const SEntity* producer, const SEntityType* product) const;
  SProducible* FindStockEntry(const SEntity* producer, const SEntityType* product) const;
  // The producers sorted by their average remaining time, shortest first
  // (stable; producers without a queue count as 99999.0).
  static void SortByRemainingTime(std::vector<SEntity*>& out, const std::vector<SEntity*>& producers);

  // ---- the per-player tables
  void AddWaitingCount(BYTE player, LONG typeIndex, int change);
  DWORD GetWaitingCount(BYTE player, LONG typeIndex) const;
  // A finished product counts by its kind and its movement layer.
  void CountFinished(BYTE player, const SEntityType* product);
  DWORD GetFinishedByKind(BYTE player, int kind) const;
  // The price of a unit sold from stock, and one more purchase.
  const float* GetStockPrice(BYTE player, const SEntityType* product) const;
  void CountPurchase(BYTE player);

 private:
  float m_afCostScratch[kPlayerResourceCount] = {};
  DWORD m_aadwKindTable[kPlayerSlotCount][kPlayerTableValues] = {};
  DWORD m_aadwLayerTable[kPlayerSlotCount][kPlayerTableValues] = {};
  DWORD m_aadwPurchaseTable[kPlayerSlotCount][kPlayerTableValues] = {};
  std::vector<DWORD> m_aWaitingCounts[kPlayerSlotCount];
};
extern CAProduce* g_pCAProduce;
