// The element lists of the resource manager: the depot list (its first
// list), the harvester list with its harvest statistics (how many workers
// harvest each kind and what they bring in per second) and the third list
// (the source elements, where the expansion's site searches will run).
#pragma once

#include "ai/economy/AIEconomyFacts.h"
#include "ai/objects/AIP.h"

// An element list of the resource manager: its elements are the part's
// element chain (not owned). It is never saved and takes no handle (it is
// made again, also while a load runs, with its manager).
class CAIElementList : public CAIP {
 public:
  explicit CAIElementList(CAIPlayer* player) { m_pAIPlayer = player; }
  AI_DECLARE_UNREGISTERED_CLASS(CAIElementList, "CAIElementList")
  CAIElementList(const CAIElementList& other) = default;
};

class CAIThirdList : public CAIElementList {
 public:
  explicit CAIThirdList(CAIPlayer* player) : CAIElementList(player) {}
  CAIThirdList(const CAIThirdList& other) = default;
  AI_DECLARE_UNREGISTERED_CLASS(CAIThirdList, "CAIThirdList")
};

// One entry of the statistics: workers and their income per second.
struct SAIHarvestEntry {
  WORD wCount = 0;
  float fRate = 0.0f;
};
// Per kind: phase 0, phase 1 and their sum.
struct SAIHarvestStats {
  SAIHarvestEntry aEntries[kAIResourceKinds][3];
};

class CAIHarvesterList : public CAIElementList {
 public:
  explicit CAIHarvesterList(CAIPlayer* player);
  CAIHarvesterList(const CAIHarvesterList& other);
  ~CAIHarvesterList() override;
  AI_DECLARE_UNREGISTERED_CLASS(CAIHarvesterList, "CAIHarvesterList")

  // Zero the block, add every element's harvest job, then the sums.
  void RecomputeHarvestStats();
  void ClearHarvestStats();
  const SAIHarvestStats& GetHarvestStats() const { return *m_pStats; }
  // The statistics as a load gives them back (until the next recompute).
  void SetHarvestStats(const SAIHarvestStats& stats) { *m_pStats = stats; }

 private:
  SAIHarvestStats* m_pStats = nullptr;
};

// The income of one worker: 1000 over its work time for the kind, times its
// harvest amount; 0 when the work time is not above 0.
float AIHarvestRate(float workTime, float amount);
