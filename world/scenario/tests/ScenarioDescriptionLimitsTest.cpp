// The scenario builder of scenariotool refuses what the game's loader
// refuses: heights beyond +-2,147,483 and more than 32 maps. (Its area
// limit is the loader's constant; the loader's tests make the large maps.)
#include <gtest/gtest.h>

#include <string>

#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioDescription.h"

namespace {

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
  };
  for (const SCase& c : cases) {
    CScenario scenario(false);
    std::string error;
    EXPECT_EQ(BuildScenarioFromDescription(c.text.c_str(), scenario, &error), c.built) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
}

}  // namespace
