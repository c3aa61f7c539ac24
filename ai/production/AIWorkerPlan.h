// The gathering plan a build strategy gives the resource tactic: up to 30
// entries in order, each a resource (0 gold, 1 wood, 3 gem) and a
// condition (0 none, 1 wait for the race's first building, 2 stop here),
// the number of entries the tactic added while the game ran, and the two
// limits that replace the tactic's own while the plan is set.
#pragma once

#include "platform/win32/Win32Types.h"

class CXxxMemStream;

struct SAIWorkerPlan {
  static constexpr LONG kMostEntries = 30;
  static constexpr BYTE kConditionNone = 0;
  static constexpr BYTE kConditionFirstBuilding = 1;
  static constexpr BYTE kConditionStop = 2;

  LONG lCount = 0;
  LONG lAdded = 0;
  BYTE aucResource[kMostEntries] = {};
  BYTE aucCondition[kMostEntries] = {};
  // Negative: the tactic's own limit holds.
  float fWoodShareLimit = -1.0f;
  float fGemGoldLimit = -1.0f;

  // false when the plan is full.
  bool Append(BYTE resource, BYTE condition);
  // The entries of the resource among the first `limit` entries.
  LONG CountResource(BYTE resource, LONG limit) const;
  // Some entry is a stop entry.
  bool IsClosed() const;
  // The index of the first stop entry; the count without one.
  LONG StopIndex() const;
  // Count, added count, the resources, the conditions and the two limits
  // (76 bytes). Read, a count outside 0 to 30, an added count outside 0
  // to the count or a condition above 2 throws 0x80048811 with the plan
  // unchanged.
  void Serialize(CXxxMemStream& stream);
};
