// The drop-off register: the resource manager's first list. It holds the
// depot element of every finished drop-off building the computer player
// knows (its own and other players'), keeps a summary of the player's own
// gathering situation per resource kind, and answers which drop-off is the
// busiest or the nearest and where a building fits next to a source.
#pragma once

#include "ai/economy/AIHarvesterList.h"

struct MapPos;
struct SAIEntity;
struct SEntity;
struct SEntityType;

// One slot of a summary row: the sums over the player's own drop-offs.
struct SAIDropOffSlotSum {
  WORD wSources = 0;
  WORD wGatherers = 0;
  float fOccupation = 0.0f;
};
// The best source of one slot over the player's own drop-offs.
struct SAIDropOffBest {
  SEntity* pSource = nullptr;
  SEntity* pDropOff = nullptr;
  float fValue = 0.0f;
};
struct SAIDropOffSummaryRow {
  SAIDropOffSlotSum aSlots[kAIGatherGroups];
  SAIDropOffBest aBest[kAIGatherGroups];
};
struct SAIDropOffSummary {
  SAIDropOffSummaryRow aRows[kAIResourceKinds];
};

// The radius around a drop-off in which a source place is searched, and
// the type id of the entities that mark one.
inline constexpr LONG kAISourcePlaceRadius = 20;
inline constexpr DWORD kAISourcePlaceTypeId = 3;

class CAIP_DropOffRegister : public CAIElementList {
 public:
  explicit CAIP_DropOffRegister(CAIPlayer* player) : CAIElementList(player) {}
  CAIP_DropOffRegister(const CAIP_DropOffRegister& other) = default;
  AI_DECLARE_UNREGISTERED_CLASS(CAIP_DropOffRegister, "CAIP()")

  // Every member counts its sources again, then the summary is rebuilt.
  void Update();
  // The table zeroed, then the sums and the best sources of the player's
  // own members (ties keep the earlier member).
  void RebuildSummary();
  const SAIDropOffSummary& GetSummary() const { return m_Summary; }

  // The player's own members plus its building plans of a drop-off type.
  WORD CountDropOffs() const;
  // The member of that player with the most gatherers (ties to the later
  // member); null when the player has none.
  SEntity* FindBusiestDropOff(BYTE player) const;
  // The member of that player on the position's land nearest to it (ties
  // to the earlier member); null when none.
  SAIEntity* FindNearestDropOff(const MapPos& pos, BYTE player) const;
  // The first marker entity near one of the player's own drop-offs where
  // the type may be placed; its position goes to out when given.
  bool FindSourcePlace(const SEntityType* type, MapPos* out) const;

 private:
  SAIDropOffSummary m_Summary;
};

// The drop-off bit of resource kind 0 in a type's flag word.
inline constexpr DWORD kAIDropOffTypeFlag = 1u << 3;
// The total gatherers of a depot's statistics, summed in 16 bits.
struct SAIDepotStats;
WORD AIDepotGatherers(const SAIDepotStats& stats);
