#include "ai/analysis/AIThreatPath.h"

#include <algorithm>

#include "ai/analysis/AIPowerPart.h"
#include "ai/analysis/AIWorldElement.h"

LONG FindSafeNodeOnPath(const CAIP_Power& power, const MapPos* nodes, LONG count, LONG first, LONG last, BYTE layer,
                        bool avoidSecondary) {
  if (nodes == nullptr) return -1;
  first = std::max<LONG>(first, 0);
  last = std::min<LONG>(last, count - 1);
  for (LONG i = first; i <= last; ++i)
    if (power.IsCellBelowPower(nodes[i], layer, avoidSecondary, kAISafeNodePower)) return i;
  return -1;
}

bool IsPathSafeAhead(const CAIP_Power& power, const MapPos* nodes, LONG count, LONG first, LONG ahead, BYTE layer,
                     bool avoidSecondary) {
  if (nodes == nullptr) return true;
  const LONG last = std::min<LONG>(first + ahead, count - 1);
  for (LONG i = std::max<LONG>(first, 0); i <= last; ++i)
    if (!power.IsCellBelowPower(nodes[i], layer, avoidSecondary, kAISafeNodePower)) return false;
  return true;
}

int PathCellClass(const CAIE_World& world, LONG blockX, LONG blockY) {
  return world.BlockCountAt(blockX, blockY) == 0 ? 3 : 2;
}

bool PathStepSafe(const CAIE_World* world, const CellPos& cell, DWORD flags, BYTE layer, bool avoidSecondary) {
  if (world == nullptr) return true;
  if ((flags & kAIPathCostPower) != 0 && (!world->IsCellBelowPower(cell, kAIPowerGround, false, 0.0f) ||
                                          !world->IsCellBelowPower(cell, kAIPowerAir, false, 0.0f)))
    return false;
  if ((flags & kAIPathPlain) != 0) return true;
  if (layer != kAIPowerGround && layer != kAIPowerAir) return true;
  return world->IsCellBelowPower(cell, layer, avoidSecondary, 0.0f);
}
