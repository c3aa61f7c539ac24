// The 24 figures of one player's game that the end-game statistics window
// shows and the end-of-game report sends: scores, unit, building and
// research counts and the resource figures, computed once from the game
// server's statistics history of the player.
#pragma once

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
