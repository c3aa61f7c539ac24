// The expansion site searches of a computer player: the candidate spots of
// a main-building type filtered by land, placement, enemies near and
// resources already taken, and scored by the distances to the player's
// bases. They run as operations of the resource manager's third element
// list, which only lends them its player.
#pragma once

#include "ai/expansion/AIExpansionFacts.h"
#include "world/math/WorldIds.h"

class CAIPlayer;
struct SEntity;
struct SEntityType;

// The candidates a caller may ask the base search to keep: at most ten,
// sorted by ascending score at the end.
struct SAISiteCandidates {
  static constexpr DWORD kMax = 10;
  DWORD dwCount = 0;
  float afScore[kMax] = {};
  MapPos amPos[kMax];
};

class CAISiteSearch {
 public:
  explicit CAISiteSearch(CAIPlayer& player) : m_Player(player) {}

  static constexpr float kNoScore = 99999.0f;
  static constexpr float kNoElement = 99999.0f;
  static constexpr float kFarAway = 90000.0f;
  static constexpr float kTakenRadius = 20.0f;
  static constexpr float kHostileRadius = 10.0f;
  // The land class of the large lands the search around a centre keeps.
  static constexpr DWORD kLargeLandClass = 6;

  // True when f1 or f2 is 0, when the base list has no element or f2 is
  // at least 90,000; otherwise when the nearest valid element over the
  // nearest hostile one (table distances) is below f1 / f2.
  bool IsSiteSafe(const CellPos& cell, float f1, float f2) const;
  // An acceptor of the kind (99: any kind) of any player within 20 cells
  // of the resource on its land.
  bool IsResourceTaken(const SEntity* resource, LONG kind) const;
  // No entity within 10 cells that is not removed, not owned by slot 12
  // (nor 13 with the flag) and whose owner is hostile to the slot.
  bool HasNoHostileNear(const MapPos& pos, BYTE slot, bool ignoreSlot13) const;

  // The best spot from the base at base for the type (null: the race's
  // main building): sameLand 1 keeps spots reached over land, 0 the
  // others; mode 2 or 3 scores (see the source). Zeros when none.
  MapPos SearchSiteFromBase(const MapPos& base, const SEntityType* type, BYTE sameLand, LONG mode, float f1, float f2,
                            SAISiteCandidates* candidates, bool ignoreEnemies) const;
  // The best spot around the centre: filter kind 1 keeps lands of class
  // 6, 2 skips the largest base's land, 3 keeps the land given; a
  // reference position keeps only its resource.
  MapPos SearchSiteAround(const MapPos& centre, float f1, float f2, LONG filterKind, const SEntityType* type,
                          DWORD land, const MapPos* reference, LONG mode) const;

 private:
  CAIPlayer& m_Player;
};
