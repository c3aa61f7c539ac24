// The statistics history of a player: every 300 frames a sample of its
// economy and army, and the list of what it built with the game time. The
// end-game screens and the players' debug panel read the series.
#pragma once

#include <array>
#include <vector>

#include "platform/win32/Win32Types.h"

class CGSPlayer;
class CXxxMemStream;
struct SPlayerRecord;

// The resources a series sample holds: 0, 1 and 3.
inline constexpr int kStatisticsResources[3] = {0, 1, 3};

struct SArmySample {
  LONG iPeasants = 0;
  LONG iSoldiers = 0;
  float fHp = 0.0f;
  float fMaxHp = 0.0f;
  float afCost[3] = {};
};

struct SBuildOrderEntry {
  DWORD dwType = 0;
  LONG iGameTime = 0;
};

// A growable array that grows by 60 elements at a time.
template <class T>
class CStatisticsSeries {
 public:
  static constexpr size_t kGrowth = 60;
  void Add(const T& item) {
    if (m_Items.size() == m_Items.capacity()) m_Items.reserve(m_Items.capacity() + kGrowth);
    m_Items.push_back(item);
  }
  void Clear() { m_Items.clear(); }
  size_t GetCount() const { return m_Items.size(); }
  const T& operator[](size_t i) const { return m_Items[i]; }
  std::vector<T>& Items() { return m_Items; }
  const std::vector<T>& Items() const { return m_Items; }
  bool operator==(const CStatisticsSeries& other) const = default;

 private:
  std::vector<T> m_Items;
};

using SResourceSample = std::array<float, 3>;
// A category's figures from the player's statistics record: produced
// count and value, killed count and value, lost count and value (the
// values' whole parts).
using SCounterSample = std::array<LONG, 6>;

// Removes an entity of a closed player (installed by the Die controller's
// owner; kind 12).
struct SEntity;
using PFN_STATISTICSENTITYDIE = void (*)(SEntity* entity, int deathKind);
extern PFN_STATISTICSENTITYDIE g_pfnStatisticsEntityDie;

class PlayerStatistics {
 public:
  static constexpr int kResourceSeriesCount = 5;
  static constexpr int kCounterSeriesCount = 3;
  // The categories the counter series sample.
  static constexpr int kCounterSeriesCategories[kCounterSeriesCount] = {1, 2, 8};
  static constexpr int kDeathKindClosed = 12;

  // Owner null: the shared object, which never samples.
  explicit PlayerStatistics(CGSPlayer* owner) : m_pOwner(owner) {}

  // One sample of the player into the resource and counter series.
  void Sample();
  // A last sample, then closed; with removeUnits 1 every entity of the
  // player dies.
  void Close(int removeUnits);
  // Throws CXxxException 0x80048005 when a series count passes the bytes
  // left; the object is unchanged then.
  void Serialize(CXxxMemStream& stream);

  void AddArmySample(const SArmySample& sample) { m_Army.Add(sample); }
  void AddBuildOrder(DWORD type, LONG gameTime) { m_BuildOrder.Add({type, gameTime}); }

  // The further values by what the end-game figures make of them: the
  // first float is the experience gained, the two counts the mercenaries
  // hired and the neutral buildings captured.
  float GetExperienceGained() const { return m_fFurtherA; }
  // The experience its units gained from kills of enemies.
  void AddExperienceGained(float xp) { m_fFurtherA += xp; }
  LONG GetMercenariesHired() const { return m_iCountA; }
  LONG GetBuildingsCaptured() const { return m_iCountB; }

  CGSPlayer* m_pOwner;
  CStatisticsSeries<SResourceSample> m_aResourceSeries[kResourceSeriesCount];
  float m_afReceived[4] = {};
  float m_afTradeBalance[4] = {};
  float m_afTotals[4] = {};
  CStatisticsSeries<SCounterSample> m_aCounterSeries[kCounterSeriesCount];
  CStatisticsSeries<SArmySample> m_Army;
  CStatisticsSeries<SBuildOrderEntry> m_BuildOrder;
  // The values the unit controllers keep for the end-game screens.
  float m_fFurtherA = 0.0f;
  LONG m_iCountA = 0;
  LONG m_iCountB = 0;
  float m_fFurtherB = 0.0f;
  LONG m_iResearchCount = 0;
  BYTE m_bClosed = 0;

 private:
  const SPlayerRecord* Record() const;
};

inline bool operator==(const SArmySample& a, const SArmySample& b) {
  return a.iPeasants == b.iPeasants && a.iSoldiers == b.iSoldiers && a.fHp == b.fHp && a.fMaxHp == b.fMaxHp &&
         a.afCost[0] == b.afCost[0] && a.afCost[1] == b.afCost[1] && a.afCost[2] == b.afCost[2];
}
inline bool operator==(const SBuildOrderEntry& a, const SBuildOrderEntry& b) {
  return a.dwType == b.dwType && a.iGameTime == b.iGameTime;
}

// The shared object of the current player control (null without one).
extern PlayerStatistics* g_pSharedPlayerStatistics;
// The object that takes the updates of a slot 0 to 14: its own while open,
// the shared one once closed; null without a player control or for another
// slot.
PlayerStatistics* GetPlayerStatisticsTarget(int slot);
// The history that shows a slot 0 to 14 in the end-game figures: its own,
// closed or not (a closed one keeps what it had when its game ended, while
// the shared one takes every closed player's later updates together), the
// shared one for a slot without one; null without a player control.
PlayerStatistics* GetPlayerStatisticsHistory(int slot);
// Counts a living entity into its owner's row: a peasant (harvest data),
// or a soldier (attack and movement data) with its hit points and its
// type's production cost of resources 0, 1 and 3.
void AddEntityToArmySample(const SEntity* entity, SArmySample rows[15]);
// The army sample of every player 0 to 14 (the shared object for a closed
// one).
void SampleArmyStatistics();
