// The "triggers" ... "endtriggers" block of a scenario description: its
// lines become the scenario's trigger text as written, and the text travels
// in the scenario package.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioDescription.h"
#include "world/scenario/ScenarioPackage.h"

namespace {

constexpr const char* kMap = "map 8 8 1 Field\n";

TEST(ScenarioDescriptionTriggers, TheBlockIsTheTriggerTextAsWritten) {
  struct SCase {
    const char* what;
    std::string text;
    const char* script;  // nullptr: the scenario has no trigger text
  };
  // No block and an empty block are different answers: nullptr against "". Inside the block
  // nothing is interpreted, so a "#", an empty line, indentation and even a line that reads like a
  // unit stay text. The end keyword may have blanks around it, but with another word after it the
  // line is text too.
  const SCase cases[] = {
      {"no block", kMap, nullptr},
      {"an empty block", std::string(kMap) + "triggers\nendtriggers\n", ""},
      {"lines kept as written, comment signs and blanks included",
       std::string(kMap) + "triggers\nTRIGGER_START \"A #1\" G\n  ACTION_START\n\nunit 1 0 0 0\nTRIGGER_END\nendtriggers\n",
       "TRIGGER_START \"A #1\" G\n  ACTION_START\n\nunit 1 0 0 0\nTRIGGER_END\n"},
      {"carriage returns of a DOS file dropped, the end keyword indented",
       std::string(kMap) + "triggers\r\nTRIGGER_START \"B\"\r\n  endtriggers  \r\n", "TRIGGER_START \"B\"\n"},
      {"the block before the map", std::string("triggers\nX\nendtriggers\n") + kMap, "X\n"},
      {"the end the last line, without a line feed", std::string(kMap) + "triggers\nX\nendtriggers", "X\n"},
      {"endtriggers followed by more words is a line of the text",
       std::string(kMap) + "triggers\nendtriggers now\nendtriggers\n", "endtriggers now\n"},
  };
  for (const SCase& c : cases) {
    CScenario scenario(false);
    std::string error;
    // Stops the test at the first text that does not build, as its script would say nothing.
    ASSERT_TRUE(BuildScenarioFromDescription(c.text.c_str(), scenario, &error)) << c.what << ": " << error;
    if (c.script == nullptr)
      EXPECT_EQ(scenario.GetTriggerScript(), nullptr) << c.what;
    else
      EXPECT_STREQ(scenario.GetTriggerScript(), c.script) << c.what;
  }
}

TEST(ScenarioDescriptionTriggers, AFaultyBlockIsRefusedWithItsLine) {
  struct SCase {
    const char* what;
    std::string text;
    const char* error;
  };
  const SCase cases[] = {
      {"no end", std::string(kMap) + "triggers\nTRIGGER_START \"A\"\nTRIGGER_END\n",
       "line 2: triggers without endtriggers"},
      {"an end alone", std::string(kMap) + "endtriggers\n", "line 2: endtriggers without triggers"},
      {"a second block", std::string(kMap) + "triggers\nA\nendtriggers\ntriggers\nendtriggers\n",
       "line 5: a second triggers block"},
      {"words after the keyword", std::string(kMap) + "triggers now\nendtriggers\n",
       "line 2: triggers stands alone on its line"},
  };
  for (const SCase& c : cases) {
    CScenario scenario(false);
    std::string error;
    EXPECT_FALSE(BuildScenarioFromDescription(c.text.c_str(), scenario, &error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
}

TEST(ScenarioDescriptionTriggers, TheTextTravelsInThePackage) {
  CScenario scenario(false);
  std::string error;
  const std::string text = std::string(kMap) + "triggers\nTRIGGER_START \"A\" G\nTRIGGER_END\nendtriggers\n";
  ASSERT_TRUE(BuildScenarioFromDescription(text.c_str(), scenario, &error)) << error;
  // The package is built and loaded in memory, so no file is needed.
  const std::vector<BYTE> package = BuildScenarioPackage(scenario);
  CScenario loaded(false);
  ASSERT_EQ(loaded.LoadFromMemory(package.data(), static_cast<DWORD>(package.size()), nullptr, 0), XXX_OK);
  // The two keyword lines are not part of the text; the line feed of its last line is.
  EXPECT_STREQ(loaded.GetTriggerScript(), "TRIGGER_START \"A\" G\nTRIGGER_END\n");
}

}  // namespace
