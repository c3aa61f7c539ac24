/*
 * Counts the workers harvesting each resource kind in each trip phase and adds up their income per
 * second. A recompute walks the element chain, asks each current gatherer for its job and rates it
 * from the installed economy facts. Each list owns its statistics block, made in the constructors
 * and freed in the destructor.
 */
#include "ai/economy/AIHarvesterList.h"

#include <new>

#include "ai/economy/AIResourceElements.h"
#include "ai/objects/AIE.h"
#include "ai/objects/AIPartCast.h"
#include "ai/player/AIEntityRecord.h"

namespace {

SAIHarvestStats* AINewHarvestStats(CAIPlayer* player) {
  void* block = AIAllocObject(player, sizeof(SAIHarvestStats), "CAIHarvesterList");
  return new (block) SAIHarvestStats();
}

}  // namespace

float AIHarvestRate(float workTime, float amount) {
  // Written as a negated comparison so that a NaN work time also gives 0.
  if (!(workTime > 0.0f)) return 0.0f;
  // A work time of 2000 and an amount of 10 give 1000 / 2000 * 10 = 5 per second.
  return 1000.0f / workTime * amount;
}

CAIHarvesterList::CAIHarvesterList(CAIPlayer* player) : CAIElementList(player) {
  m_pStats = AINewHarvestStats(player);
}

CAIHarvesterList::CAIHarvesterList(const CAIHarvesterList& other) : CAIElementList(other) {
  // The copy needs its own block, since both destructors free theirs.
  m_pStats = AINewHarvestStats(GetAIPlayer());
  *m_pStats = *other.m_pStats;
}

CAIHarvesterList::~CAIHarvesterList() { AIFreeObject(m_pStats); }

void CAIHarvesterList::ClearHarvestStats() { *m_pStats = SAIHarvestStats(); }

void CAIHarvesterList::RecomputeHarvestStats() {
  ClearHarvestStats();
  const SAIEconomyFacts& facts = AIGetEconomyFacts();
  for (const _VElement* node = GetElements().head; node != nullptr; node = node->next) {
    const CAIE* element = static_cast<const CAIElementLink*>(node)->m_pElement;
    const auto* gatherer = AIPartCast<const CAIE_Gatherer>(element);
    if (gatherer == nullptr || gatherer->GetRecord() == nullptr || !gatherer->GetRecord()->IsCurrent()) continue;
    LONG kind = -1;
    int phase = -1;
    if (!gatherer->GetHarvestJob(&kind, &phase)) continue;
    // A kind not known yet is asked once more.
    if (kind == 255 && !gatherer->GetHarvestJob(&kind, &phase)) continue;
    // Guards the array index below; column 2 is reserved for the sum, and a kind still 255 after
    // the second question is dropped here.
    if (kind < 0 || kind >= kAIResourceKinds || phase < 0 || phase > 1) continue;
    const SEntity* entity = gatherer->GetEntity();
    // A worker without harvest data is still counted, with a rate of 0.
    const bool data = facts.pfnHasHarvestData(entity);
    const float rate =
        data ? AIHarvestRate(facts.pfnHarvestWorkTime(entity, kind), facts.pfnHarvestAmount(entity)) : 0.0f;
    SAIHarvestEntry& entry = m_pStats->aEntries[kind][phase];
    ++entry.wCount;
    entry.fRate += rate;
  }
  for (auto& kind : m_pStats->aEntries) {
    kind[2].wCount = static_cast<WORD>(kind[2].wCount + kind[0].wCount + kind[1].wCount);
    kind[2].fRate += kind[0].fRate + kind[1].fRate;
  }
}
