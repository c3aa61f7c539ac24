// A scenario made from its readable description carries its trigger text
// into a started game: the trigger component reads it at the start and its
// triggers run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioDescription.h"
#include "world/scenario/ScenarioPackage.h"
#include "triggers/tests/ScenarioTriggersTestSupport.h"

namespace {

// A map deleted while a game server runs leaves its shared parts to the
// game: the scenarios outlive the server.
class TriggersOfAStartedGame : public ScenarioTriggerTest {
 protected:
  CScenario m_Built{false};
  CScenario m_Scenario{false};
};

// After two seconds of game time the triggers are called every frame; a
// template waits in the library; a disabled trigger never runs.
constexpr const char* kDescription =
    "name Trigger start\n"
    "map 8 8 1 Field\n"
    "triggers\n"
    "TRIGGER_START \"Faster\" Timing\n"
    "CONDITION_START AND CONDITION\n"
    "AND (GAMETIME) >= 2   # seconds\n"
    "CONDITION_END AND CONDITION\n"
    "ACTION_START\n"
    "SETSCENARIOTRIGGERSCALLINGRATE Every: 1\n"
    "ACTION_END\n"
    "TRIGGER_END\n"
    "TRIGGER_START \"Later\" *Templates\n"
    "TRIGGER_END\n"
    "DISABLEDTRIGGER_START \"Off\" Timing\n"
    "ACTION_START\n"
    "SETSCENARIOTRIGGERSCALLINGRATE Every: 7\n"
    "ACTION_END\n"
    "DISABLEDTRIGGER_END\n"
    "endtriggers\n";

TEST_F(TriggersOfAStartedGame, RunTheTriggersOfTheScenarioDescription) {
  std::string error;
  ASSERT_TRUE(BuildScenarioFromDescription(kDescription, m_Built, &error)) << error;
  const std::vector<BYTE> package = BuildScenarioPackage(m_Built);
  ASSERT_EQ(m_Scenario.LoadFromMemory(package.data(), static_cast<DWORD>(package.size()), nullptr, 0), XXX_OK);

  m_pServer->PostInit(&m_Scenario);
  EXPECT_EQ(Names(Library()), (std::vector<std::string>{"FASTER", "LATER", "OFF"}));
  ASSERT_EQ(Names(Running()), std::vector<std::string>{"FASTER"});
  EXPECT_STREQ(Running().GetTriggers()[0]->GetGroup(), "TIMING");

  SetGameTime(1999);
  m_pTriggers->Think();
  EXPECT_EQ(m_pTriggers->m_iCallingRate, ScenarioTriggers::kDefaultCallingRate);
  EXPECT_EQ(Running().GetCount(), 1);
  SetGameTime(2000);
  m_pTriggers->Think();
  EXPECT_EQ(m_pTriggers->m_iCallingRate, 1);
  EXPECT_EQ(Running().GetCount(), 0);
}

TEST_F(TriggersOfAStartedGame, AScenarioWithoutTriggerTextStartsNone) {
  std::string error;
  ASSERT_TRUE(BuildScenarioFromDescription("map 8 8 1 Field\n", m_Scenario, &error)) << error;
  m_pServer->PostInit(&m_Scenario);
  EXPECT_EQ(Library().GetCount(), 0);
  EXPECT_EQ(Running().GetCount(), 0);
}

}  // namespace
