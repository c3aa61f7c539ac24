// The 24 figures of one player's game that the end-game statistics window
// shows and the end-of-game report sends: scores, unit, building and
// research counts and the resource figures, computed once from the game
// server's statistics history of the player.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

struct SPlayerStatSummary {
  static constexpr int kFieldCount = 24;

  LONG UnitScore = 0;
  LONG BuildingScore = 0;
  LONG ResourceScore = 0;
  LONG TotalScore = 0;
  LONG UnitsProduced = 0;
  LONG UnitsKilled = 0;
  LONG UnitsLost = 0;
  LONG MercenariesHired = 0;
  LONG LargestArmy = 0;
  LONG ExperienceGained = 0;
  LONG BuildingsProduced = 0;
  LONG BuildingsDestroyed = 0;
  LONG BuildingsLost = 0;
  LONG NPCBuildingsCaptured = 0;
  LONG ResearchesCompleted = 0;
  LONG GoldHarvested = 0;
  LONG GoldBalance = 0;
  LONG GoldSpent = 0;
  LONG WoodHarvested = 0;
  LONG WoodBalance = 0;
  LONG WoodSpent = 0;
  LONG GemHarvested = 0;
  LONG GemBalance = 0;
  LONG GemSpent = 0;

  SPlayerStatSummary() = default;
  // Computes at once.
  explicit SPlayerStatSummary(int player) { Compute(player); }

  // Every figure of the player 0 to 14 (all 0 for another index or without
  // a game server). Player 0 first has the game server take one more army
  // sample of every player, so a pass over the players in order reads one
  // sample time.
  void Compute(int player);
  // A figure by its place 0 to 23 (0 outside).
  LONG Field(int index) const;
};

// The pages of figures the end-game statistics show (0 scores, 1 units, 2
// buildings, 3 resources; page 4 shows none), up to six columns each.
inline constexpr int kStatisticsPages = 5;
inline constexpr int kStatisticsColumns = 6;
// The columns of a page (0 outside 0 to 4).
int StatisticsPageColumns(int page);
// The summary field a cell shows (-1 outside the page's columns).
int StatisticsCellField(int page, int column);
// The number of the UI text that heads a column (-1 outside the page's
// columns).
int StatisticsHeadingText(int page, int column);
// A cell as the window writes it, its figure counted up to the progress
// (0 to 1, more counts as 1): the number, and behind a harvested resource
// its balance in brackets ("500 (+40)", "500 (-40)", "500 (0)"); empty
// outside the page's columns.
std::string StatisticsCellText(const SPlayerStatSummary& summary, int page, int column, float progress);
// Whether the end-game statistics have a row for the player slot 0 to 11:
// one that started the game and, in a new game, did not only watch it.
bool StatisticsShowsPlayer(int slot);
// The game time line ("Game Time: 00:01:40") of a game time in
// milliseconds.
inline constexpr int kStatisticsGameTimeText = 217;
std::string StatisticsGameTimeText(LONG milliseconds);
