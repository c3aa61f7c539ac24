// The production entries of the commands' services: the Produce controller
// answers them (neutrally while it is missing).
#include "gameserver/commands/CommandServices.h"

#include <vector>

#include "gamedata/entities/EntityType.h"
#include "world/attributes/production/ProduceController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityRefs.h"

// The index of a cancel order that means every item.
static constexpr BYTE kCancelEveryProduction = 255;

bool ICommandServices::CanProduce(SEntity* producer, const SEntityType* type) {
  return g_pCAProduce != nullptr && g_pCAProduce->CanProduce(producer, type, kProduceSkipSlot);
}

void ICommandServices::OrderProducers(CEntityRefArray& producers, const SEntityType* type) {
  (void)type;
  std::vector<SEntity*> live;
  std::vector<SXxxEntityRef> gone;
  for (int i = 0; i < producers.GetCount(); ++i) {
    if (SEntity* producer = NEntityRefs::ToId(producers[i]).Resolve())
      live.push_back(producer);
    else
      gone.push_back(producers[i]);
  }
  // The live producers by their remaining work, then the references that
  // name no entity any more.
  std::vector<SEntity*> sorted;
  CAProduce::SortByRemainingTime(sorted, live);
  int at = 0;
  for (SEntity* producer : sorted) producers[at++] = NEntityRefs::ToRef(producer->Id);
  for (const SXxxEntityRef& ref : gone) producers[at++] = ref;
}

bool ICommandServices::IsProducing(SEntity* producer) {
  return g_pCAProduce != nullptr && g_pCAProduce->GetQueuedCount(producer) > 0;
}

void ICommandServices::QueueProduction(SEntity* producer, const SEntityType* type) {
  if (g_pCAProduce != nullptr) g_pCAProduce->Order(producer, type, producer, 0, 0);
}

bool ICommandServices::StartProduction(SEntity* producer, const SEntityType* type) {
  return g_pCAProduce != nullptr && g_pCAProduce->Order(producer, type, producer, 0, 0);
}

void ICommandServices::CancelProduction(SEntity* producer, BYTE index) {
  if (g_pCAProduce == nullptr) return;
  if (index == kCancelEveryProduction)
    g_pCAProduce->CancelAll(producer);
  else
    g_pCAProduce->Cancel(producer, index);
}
