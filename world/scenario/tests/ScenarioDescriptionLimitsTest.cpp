// The scenario builder of scenariotool refuses what the game's loader
// refuses: heights beyond +-2,147,483 and more than 32 maps. (Its area
// limit is the loader's constant; the loader's tests make the large maps.)
#include <gtest/gtest.h>

#include <string>

#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioDescription.h"

namespace {

// Tables of short description texts go through BuildScenarioFromDescription, and both its result
// and its exact error text are compared, so a changed wording fails here as well as a changed
// limit. The first test covers heights, the number of maps and the cells of units, the second the
// identifier line. Each case builds into a CScenario and an error string of its own, so nothing
// carries over from one to the next.
struct SCase {
  const char* what;
  std::string text;
  bool built;
  const char* error;
};

TEST(ScenarioDescriptionLimits, RefusesWhatTheGameCannotLoad) {
  std::string maps32, maps33;
  for (int i = 0; i < 33; ++i) (i < 32 ? maps32 : maps33) += "map 8 8 " + std::to_string(i) + " M\n";
  maps33 = maps32 + maps33;
  // The height limit holds for the summed ground, not for one line: 2,000,000 + 200,000 =
  // 2,200,000 passes 2,147,483 though neither hill does. A cell of -0.5 has to be refused as a
  // fraction, since cutting it to an integer first would give the valid cell 0.
  const SCase cases[] = {
      {"hill at the height limit", "map 64 64 1 V\nhill 20 20 12 2147483\n", true, ""},
      {"hill at the depth limit", "map 64 64 1 V\nhill 20 20 12 -2147483\n", true, ""},
      {"hill one past the limit", "map 64 64 1 V\nhill 20 20 12 2147484\n", false,
       "map \"V\": a height beyond +-2147483"},
      {"hill of 3,000,000", "map 64 64 1 V\nhill 20 20 12 3000000\n", false, "map \"V\": a height beyond +-2147483"},
      {"two hills adding up past the limit", "map 64 64 1 V\nhill 20 20 12 2000000\nhill 20 20 12 200000\n", false,
       "map \"V\": a height beyond +-2147483"},
      {"32 maps", maps32, true, ""},
      {"33 maps", maps33, false, "line 33: a scenario holds at most 32 maps"},
      {"a unit within the last cell", "map 8 8 1 V\nunit 12 0 7.5 7.9\n", true, ""},
      {"a unit on the map's edge", "map 8 8 1 V\nunit 12 0 8 7.5\n", false,
       "line 2: unit needs a type id, an owner 0..14 and a cell of the map"},
      {"a unit just left of the map", "map 8 8 1 V\nunit 12 0 -0.5 1\n", false,
       "line 2: unit needs a type id, an owner 0..14 and a cell of the map"},
  };
  for (const SCase& c : cases) {
    CScenario scenario(false);
    std::string error;
    EXPECT_EQ(BuildScenarioFromDescription(c.text.c_str(), scenario, &error), c.built) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
}

}  // namespace

// A "uuid" line gives the scenario its identifier; without one it stays
// zero. The identifier is one word of 36 characters.
TEST(ScenarioDescriptionLimits, UuidLineSetsTheScenarioIdentifier) {
  struct SUuidCase {
    const char* what;
    std::string line;
    bool built;
    DWORD data1;
    WORD data2;
  };
  const SUuidCase cases[] = {
      {"none", "", true, 0, 0},
      {"lower case", "uuid cb3c047a-e2cc-4ef5-88c4-9e9df3d58532\n", true, 0xcb3c047au, 0xe2cc},
      {"upper case", "uuid E312DCAE-371B-456A-8519-D03F6611735D\n", true, 0xe312dcaeu, 0x371b},
      {"a character short", "uuid cb3c047a-e2cc-4ef5-88c4-9e9df3d5853\n", false, 0, 0},
      {"not hex", "uuid cb3c047a-e2cc-4ef5-88c4-9e9df3d5853g\n", false, 0, 0},
      {"two words", "uuid cb3c047a-e2cc-4ef5-88c4-9e9df3d58532 x\n", false, 0, 0},
      {"no value", "uuid\n", false, 0, 0},
  };
  for (const SUuidCase& c : cases) {
    CScenario scenario(false);
    std::string error;
    const std::string text = c.line + "map 8 8 1 M\n";
    EXPECT_EQ(BuildScenarioFromDescription(text.c_str(), scenario, &error), c.built) << c.what;
    // A refused line has no identifier to compare; the zeros in its table row are fillers.
    if (!c.built) {
      EXPECT_EQ(error, "line 1: uuid needs one identifier of the form xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx") << c.what;
      continue;
    }
    EXPECT_EQ(scenario.m_ScenarioId.Data1, c.data1) << c.what;
    EXPECT_EQ(scenario.m_ScenarioId.Data2, c.data2) << c.what;
  }
}
