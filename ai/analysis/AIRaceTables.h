// The three race tables of a computer player: the entity types the AI
// names by a fixed place (workers, main buildings and their stages,
// casters, expansion buildings), one table per race. Every player owns all
// three, whatever its own race; each entry holds the player's own type of
// a fixed unique type id, or null when the game data has no such type.
#pragma once

#include "ai/objects/AIP.h"
#include "platform/win32/Win32Types.h"

struct SEntityType;

// The races the tables belong to.
inline constexpr int kAIRaceHuman = 0;
inline constexpr int kAIRaceHorde = 1;
inline constexpr int kAIRaceDaravezaz = 2;
inline constexpr int kAIRaceCount = 3;

class CAIP_RaceTable : public CAIP {
 public:
  // The entries are numbered from 13 to 66.
  static constexpr int kFirstEntry = 13;
  static constexpr int kLastEntry = 66;
  static constexpr int kEntryCount = kLastEntry - kFirstEntry + 1;

  AI_DECLARE_UNREGISTERED_CLASS(CAIP_RaceTable, "CAIP_RaceTable")

  // Entry K; null for an empty entry or a number outside 13-66.
  const SEntityType* GetEntry(int entry) const;
  int GetRace() const { return m_nRace; }
  // The unique id the race's table names at the entry; 0 for an entry the
  // table leaves empty or does not set.
  static DWORD GetEntryId(int race, int entry);

  // A table of the player (it takes no id) filled, entry by entry of the race's
  // column with the player's own type of that id.
  CAIP_RaceTable(CAIPlayer* player, int race);
  CAIP_RaceTable(const CAIP_RaceTable& other) = default;

 private:
  int m_nRace;
  const SEntityType* m_apEntries[kEntryCount] = {};
};

class CAIP_RaceTableHuman : public CAIP_RaceTable {
 public:
  explicit CAIP_RaceTableHuman(CAIPlayer* player) : CAIP_RaceTable(player, kAIRaceHuman) {}
  CAIP_RaceTableHuman(const CAIP_RaceTableHuman& other) = default;
  AI_DECLARE_UNREGISTERED_CLASS(CAIP_RaceTableHuman, "CAIP_RaceTableHuman")
};

class CAIP_RaceTableHorde : public CAIP_RaceTable {
 public:
  explicit CAIP_RaceTableHorde(CAIPlayer* player) : CAIP_RaceTable(player, kAIRaceHorde) {}
  CAIP_RaceTableHorde(const CAIP_RaceTableHorde& other) = default;
  AI_DECLARE_UNREGISTERED_CLASS(CAIP_RaceTableHorde, "CAIP_RaceTableHorde")
};

class CAIP_RaceTableDaravezaz : public CAIP_RaceTable {
 public:
  explicit CAIP_RaceTableDaravezaz(CAIPlayer* player) : CAIP_RaceTable(player, kAIRaceDaravezaz) {}
  CAIP_RaceTableDaravezaz(const CAIP_RaceTableDaravezaz& other) = default;
  AI_DECLARE_UNREGISTERED_CLASS(CAIP_RaceTableDaravezaz, "CAIP_RaceTableDaravezaz")
};

// The three tables of a new player, in race order (each attached to it).
void AICreateRaceTables(CAIPlayer* player, CAIP* (&tables)[kAIRaceCount]);
// Entry K of the player's race-N table; null without the table or entry.
const SEntityType* AIRaceType(const CAIPlayer* player, int race, int entry);
