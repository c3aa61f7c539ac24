#include "editor/triggereditor/TriggerVariables.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr char kVariableLines[] =
    "TRIGGER_START Gold\n"
    "ACTION_START\n"
    "SetVariable (ScenarioVariable[ 3 ] {Gold}) 5\n"
    "SetVariable (CampaignVariable[ 0 ] {Wins}) 1\n"
    "SetVariable (ScenarioVariable[ 3 ] {Gold count}) 7\n"
    "ACTION_END\n"
    "TRIGGER_END Gold\n";

TEST(TriggerVariableTableRebuild, TheLaterLineOfAVariableGivesItsText) {
  auto table = std::make_unique<TriggerVariableTable>();
  table->RebuildVariables(kVariableLines);
  EXPECT_STREQ(table->Slot(3).scenarioText.GetText(), "{Gold count}");
  EXPECT_STREQ(table->Slot(3).scenarioToken.GetText(), "ScenarioVariable[ 3 ]");
  EXPECT_STREQ(table->Slot(0).campaignText.GetText(), "{Wins}");
  EXPECT_STREQ(table->Slot(0).scenarioText.GetText(), "");
  EXPECT_TRUE(table->IsVariableTextDefined("{Gold count}"));
  EXPECT_TRUE(table->IsVariableTextDefined("{Wins}"));
  EXPECT_FALSE(table->IsVariableTextDefined("{Gold}"));
  EXPECT_FALSE(table->IsVariableTextDefined("Gold count"));
  // A rebuild of a text without variables forgets them all.
  table->RebuildVariables("TRIGGER_START Quiet\nTRIGGER_END Quiet\n");
  for (const char* text : {"{Gold count}", "{Wins}", "", "{variabletext}"})
    EXPECT_FALSE(table->IsVariableTextDefined(text)) << text;
}

TEST(TriggerVariableTableRegister, ReplaceGivesTheSlotsTextAndPlaceholderMarksAnUndefinedOne) {
  auto table = std::make_unique<TriggerVariableTable>();
  table->RebuildVariables(kVariableLines);
  CStringBuffer previous;
  CStringBuffer found;
  const CStringBuffer replaced =
      table->RegisterVariableReference("ScenarioVariable[ 3 ] {Other}", true, false, &previous, &found);
  EXPECT_STREQ(replaced.GetText(), "ScenarioVariable[ 3 ] {Gold count}");
  EXPECT_STREQ(previous.GetText(), "{Gold count}");
  EXPECT_STREQ(found.GetText(), "{Other}");
  EXPECT_STREQ(table->Slot(3).scenarioText.GetText(), "{Gold count}");

  const CStringBuffer marked =
      table->RegisterVariableReference("ScenarioVariable[ 4 ] {Fresh}", true, true, &previous, &found);
  EXPECT_STREQ(marked.GetText(), "ScenarioVariable[ 4 ] {variabletext}");
  EXPECT_STREQ(previous.GetText(), "");
  EXPECT_STREQ(table->Slot(4).scenarioText.GetText(), "");

  // Without flags the reference read last wins.
  const CStringBuffer plain = table->RegisterVariableReference("ScenarioVariable[ 3 ] {Other}", false, false);
  EXPECT_STREQ(plain.GetText(), "ScenarioVariable[ 3 ] {Other}");
  EXPECT_STREQ(table->Slot(3).scenarioText.GetText(), "{Other}");
}

TEST(TriggerVariableTableRegister, ATextThatNamesNoSlotTouchesNone) {
  const struct {
    const char* text;
  } cases[] = {
      {"ScenarioVariable[ 255 ] {Past}"},  {"ScenarioVariable[ 999 ] {Past}"}, {"CampaignVariable[ 255 ] {Past}"},
      {"ScenarioVariable[ -1 ] {Past}"},   {"ScenarioVariable[  ] {Past}"},    {"ScenarioVariable 3 {Past}"},
      {"ScenarioVariable] 3 [ {Past}"},    {"Other ScenarioVariable[ 3 ] {Past}"},
      {"ScenarioVariable[ 4294967296 ] {Past}"},
  };
  for (const auto& c : cases) {
    auto table = std::make_unique<TriggerVariableTable>();
    const CStringBuffer result = table->RegisterVariableReference(c.text, true, true);
    EXPECT_STREQ(result.GetText(), c.text);
    EXPECT_FALSE(table->IsVariableTextDefined("{Past}")) << c.text;
    const std::string line = std::string("SetVariable (") + c.text + ") 1\n";
    table->RebuildVariables(line.c_str());
    EXPECT_FALSE(table->IsVariableTextDefined("{Past}")) << c.text;
  }
  // The last slot is there.
  auto table = std::make_unique<TriggerVariableTable>();
  table->RebuildVariables("SetVariable (ScenarioVariable[ 254 ] {Last}) 1\nX (CampaignVariable[ 254 ] {Too}) 2\n");
  EXPECT_STREQ(table->Slot(254).scenarioText.GetText(), "{Last}");
  EXPECT_STREQ(table->Slot(254).campaignText.GetText(), "{Too}");
}

TEST(TriggerVariableTableRegister, ACampaignReferenceWithAnEmptyIndexNamesSlotZero) {
  auto table = std::make_unique<TriggerVariableTable>();
  table->RegisterVariableReference("CampaignVariable[ 5] {Zero}", false, false);
  EXPECT_STREQ(table->Slot(0).campaignText.GetText(), "{Zero}");
  EXPECT_STREQ(table->Slot(5).campaignText.GetText(), "");
  table->RegisterVariableReference("ScenarioVariable[ 5] {Zero}", false, false);
  EXPECT_STREQ(table->Slot(0).scenarioText.GetText(), "");
}

}  // namespace
