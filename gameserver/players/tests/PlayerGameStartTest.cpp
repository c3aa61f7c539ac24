#include <gtest/gtest.h>

#include "gamedata/tables/RaceTable.h"
#include "gameserver/players/PlayerGameStart.h"
#include "gameserver/players/PlayerRecords.h"

namespace {

// Two races: the third kind of headroom has none. A new game clears what
// was used and provides the races' defaults; a loaded one keeps both and
// takes only the maximums.
TEST(PlayerGameStart, HeadroomComesFromTheRacesOfANewOrLoadedGame) {
  CRaceTable races;
  SRace first;
  first.dwDefaultSupportedHeadroom = 10;
  first.dwMaxHeadRoom = 200;
  races.Add(first);
  races.Add(SRace{});  // defaults: 0 provided, 150 at most
  struct SCase {
    bool loaded;
    bool withRaces;
    LONG used[3];
    LONG provided[3];
    LONG maximum[3];
  };
  const SCase cases[] = {
      {false, true, {0, 0, 0}, {10, 0, 0}, {200, 150, 0}},
      {true, true, {4, 5, 6}, {7, 8, 9}, {200, 150, 0}},
      {false, false, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
  };
  for (const SCase& c : cases) {
    SPlayerRecord record;
    for (int kind = 0; kind < 3; ++kind) {
      record.aiHeadroomUsed[kind] = 4 + kind;
      record.aiHeadroomProvided[kind] = 7 + kind;
      record.aiHeadroomMax[kind] = 1;
    }
    InitPlayerHeadroom(record, c.withRaces ? &races : nullptr, c.loaded);
    for (int kind = 0; kind < 3; ++kind) {
      EXPECT_EQ(record.aiHeadroomUsed[kind], c.used[kind]) << c.loaded << kind;
      EXPECT_EQ(record.aiHeadroomProvided[kind], c.provided[kind]) << c.loaded << kind;
      EXPECT_EQ(record.aiHeadroomMax[kind], c.maximum[kind]) << c.loaded << kind;
    }
  }
}

}  // namespace
