// The production queue of a producer (a building that trains units, runs
// upgrades and researches, or sells from stock): the Produce controller's
// per-entity data with its waiting and running items, the costs the owner
// pays and gets back, the progress of each item and what its finish makes.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/entities/ShellArchive.h"
#include "world/attributes/control/AttributeTarget.h"

class CWorldStream;
class _TgActionChain;
struct ProduceShell;
struct SEntity;
struct SEntityType;

// The saved size of one item.
inline constexpr std::size_t kProduceItemRecordSize = 68;
// The longest waiting chain.
inline constexpr int kProduceWaitingLimit = 5;
// The work one server frame adds to a running item (game milliseconds).
inline constexpr float kProduceWorkPerFrame = 33.333332f;
// The stage count of a product without a stage record.
inline constexpr DWORD kProduceDefaultStages = 3;
// The shown stage posted when a shown item is cancelled.
inline constexpr LONG kProduceStageCancelled = 65535;
// Product kinds (the type's cType) and the entity class made at the
// producer's own cell.
inline constexpr BYTE kProduceKindUpgrade = 4;
inline constexpr BYTE kProduceKindResearch = 8;
// Server messages of the queue.
inline constexpr BYTE kProduceMsgStarted = 19;
inline constexpr BYTE kProduceMsgFinished = 20;
inline constexpr BYTE kProduceMsgNoHeadroom = 28;
inline constexpr BYTE kProduceMsgStage = 37;
inline constexpr BYTE kProduceMsgStockEmpty = 41;
// Item types of the production triggers the producer carries.
inline constexpr DWORD kProduceTriggerItemId = 260800477;
inline constexpr DWORD kProduceListTriggerItemId = 260800632;
// ProduceShell cFlags bits.
inline constexpr BYTE kProduceShellListOnly = 0x01;
inline constexpr BYTE kProduceShellNoTrigger = 0x02;
inline constexpr BYTE kProduceShellSkipCondition = 0x04;
inline constexpr BYTE kProduceShellStock = 0x08;
// CanProduce flags: the cost, a free running slot and the headroom are not
// tested.
inline constexpr DWORD kProduceSkipCost = 0x1;
inline constexpr DWORD kProduceSkipSlot = 0x2;
inline constexpr DWORD kProduceSkipHeadroom = 0x4;
// The name of the research element that makes a product available.
inline constexpr const char* kStandardFinishElement = "CResearch_StandardFinish";
// The name of the action element that turns the producer into a type.
inline constexpr const char* kMorphToTypeElement = "_TAE_ECall_MorphToType";

// One ordered product.
struct ProduceItem {
  DWORD dwOrderWord = 0;
  BYTE ucOwner = 0;
  SEntityTypeRef product;
  // Milliseconds of work done.
  float fProgress = 0.0f;
  BYTE bDone = 0;
  // The product type's stored level (plus one) and experience.
  DWORD adwLevel[2] = {0, 0};
  WORD wLevel = 0;
  BYTE ucByte = 0;
  // The type the producer turns into when the product morphs it.
  SEntityTypeRef morphTarget;
  DWORD dwShownStage = 0;
  DWORD dwStageCount = kProduceDefaultStages;
  // The producer got the production trigger item for this item.
  BYTE bTrigger = 0;

  // The 68-byte record (see docs/formats-saves.md): the object word, the links
  // and every padding byte are written as zeros and skipped on reading.
  void Serialize(CWorldStream& stream);
  // The product in its owner's table; null when the reference names none.
  SEntityType* GetProductType() const;
};

// One entry of the producible table.
struct SProducible {
  SEntityTypeRef product;
  LONG iMaxStock = 0;
  LONG iStock = 0;
  float fAccumulator = 0.0f;
  float fRate = 1.0f;
};

// Where a finished unit or a sold one is put down next to its producer;
// false when there is no free place. The default walks the rings of cells
// around the producer's footprint for the first cell that is inside the map
// and holds no entity.
using PFN_FindProducePlace = bool (*)(SEntity* producer, const SEntityType* product, CellPos* place);
extern PFN_FindProducePlace g_pfnFindProducePlace;
bool FindProducePlace(SEntity* producer, const SEntityType* product, CellPos* place);

// A finished research or other product whose chain is still to run.
struct SProduceFinish {
  _TgActionChain* pChain = nullptr;
  const SEntityType* pType = nullptr;
  BYTE ucOwner = 0;
  bool bStandardFinish = false;
};

class ProducePart : public CAttributePart {
 public:
  // The table from the shell; the running limit is the shell's number of
  // parallel productions.
  ProducePart(SEntity* entity, AttributeControl* control, const ProduceShell* shell);
  ~ProducePart() override;

  const ProduceShell* GetShell() const { return static_cast<const ProduceShell*>(m_pShell); }
  BYTE GetShellFlags() const;

  // The checks before an order (kProduceSkip... flags).
  bool CanProduce(const SEntityType* product, DWORD flags);
  // Queues an order; false when it is refused.
  bool Order(const SEntityTypeRef& product, DWORD orderWord, DWORD value, bool first = false);
  // Index within the running chain, then within the waiting chain.
  void Cancel(int index);
  void CancelAll();
  // Takes over the other queue's items of this part's owner that this part
  // can produce, up to its limits (the owner's totals stay as they are);
  // the rest stay with the other queue.
  void AdoptItems(ProducePart& other);
  void SellFromStock(const SEntityTypeRef& product, BYTE owner);
  void ReplaceProduct(int oldTypeIndex, int newTypeIndex);
  void Step() override;

  float GetAverageRemaining() const;
  int GetFreeRunning() const { return GetRunningLimit() - GetRunningCount(); }
  int GetFreeSlots() const {
    return GetRunningLimit() + kProduceWaitingLimit - GetRunningCount() - GetWaitingCount();
  }
  // which: 0 running, 1 waiting, 2 both.
  int CountOf(const SEntityTypeRef& product, int which) const;
  int GetRunningCount() const { return static_cast<int>(m_Running.size()); }
  int GetWaitingCount() const { return static_cast<int>(m_Waiting.size()); }
  int GetRunningLimit() const { return m_ucRunningLimit; }
  ProduceItem* GetRunningItem(int i) const;
  ProduceItem* GetWaitingItem(int i) const;
  SProducible* FindEntry(const SEntityType* product);

  // The running count and records, the waiting count and records, each
  // table entry's stock, then the part's place among the controller's
  // thinkers (SerializeThinkerRank). A count above its chain's limit, a cut
  // record or a product that names no type of its owner fails the load
  // (0x80048005 for the first two, 0x80048811 for the last), with the part
  // as it was.
  void SerializePart(CWorldStream& stream) override;
  void Dump(std::string& text) const override;

  std::vector<SProducible> m_Table;
  BYTE m_bStockMode = 0;
  float m_fCostModifier = 1.0f;
  SEntityTypeRef m_ShownProduct;
  ProduceItem* m_pQueueRecord = nullptr;
  void* m_pHudPointer = nullptr;
  BYTE m_ucHudByte = 0;

 private:
  void StartNext();
  void Run(std::unique_ptr<ProduceItem> item, bool paid, bool silent);
  // True when the item is done with (and removed).
  bool Finish(ProduceItem* item);
  void Remove(ProduceItem* item, bool finished);
  void Unqueue(ProduceItem* item, bool silent);
  void AddQueued(const ProduceItem& item, int sign);
  void AddRunning(const ProduceItem& item, int sign);
  bool MorphAccepted(const SEntityType* product) const;
  // Runs the chains on the producer and makes the standard researches
  // available.
  static void RunFinishChains(SEntity* producer, const std::vector<SProduceFinish>& finishes);

  std::vector<SProduceFinish> m_PendingFinishes;

  std::vector<std::unique_ptr<ProduceItem>> m_Running;
  std::vector<std::unique_ptr<ProduceItem>> m_Waiting;
  BYTE m_ucRunningLimit = 0;
};

// What the production reads of a product type.
// The four amounts it costs (zeros without an OnProduceShell).
const float* GetProductCost(const SEntityType* type);
// The type that the product's chain turns the producer into (its
// "_TAE_ECall_MorphToType" element's target in the owner's table); null when
// the chain holds none.
SEntityType* GetMorphTargetOf(const SEntityType* product, BYTE owner);
// The chain holds an element of the class.
bool ProductChainHolds(const SEntityType* product, const char* elementClass);
