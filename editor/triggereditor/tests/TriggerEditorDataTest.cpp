/*
 * Checks the life of the trigger editor's one shared data object, the loading of its trigger
 * libraries and the opening of the editor. The library texts are converted word by word through a
 * step that can be replaced, and the dialog is run through a replaceable function too, so the
 * tests put recorders in both places. These hooks and the shared object are global: each test that
 * sets one takes it back, or the next test would meet it.
 */
#include "editor/triggereditor/TriggerEditorData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Creating answers 0 for a new object and 1 when there is one already, whose contents then stay.
// The global pointer to the text store points into that object, so both must be set and cleared
// together.
TEST(TriggerEditorDataLife, CreatingTwiceKeepsTheFirstAndDestroyingLetsAFreshOneBeMade) {
  ASSERT_EQ(g_pTriggerEditorData, nullptr);
  EXPECT_EQ(CreateTriggerEditorData(), 0);
  TriggerEditorData* first = g_pTriggerEditorData;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(g_pLanguageTextStore, &first->GetLanguageTexts());
  first->SetImportText("kept");
  EXPECT_EQ(CreateTriggerEditorData(), 1);
  EXPECT_EQ(g_pTriggerEditorData, first);
  EXPECT_STREQ(g_pTriggerEditorData->GetImportText().GetText(), "kept");
  DestroyTriggerEditorData();
  EXPECT_EQ(g_pTriggerEditorData, nullptr);
  EXPECT_EQ(g_pLanguageTextStore, nullptr);
  EXPECT_EQ(CreateTriggerEditorData(), 0);
  ASSERT_NE(g_pTriggerEditorData, nullptr);
  EXPECT_STREQ(g_pTriggerEditorData->GetImportText().GetText(), "");
  EXPECT_EQ(g_pLanguageTextStore->GetCount(), 0);
  DestroyTriggerEditorData();
  // Destroying without an object must do nothing.
  DestroyTriggerEditorData();
  EXPECT_EQ(g_pTriggerEditorData, nullptr);
}

// Each conversion step it is handed: the mode and the word.
std::vector<std::string> g_TriggerConvertSteps;

// Notes the step and then hands it on, so the converted text is still built while the order of the
// steps can be checked.
int TriggerConvertRecorded(CXxxString& output, const NamedText& catalogue, const NamedText& reader,
                           const NamedText& word, int& position, int mode) {
  g_TriggerConvertSteps.push_back(std::to_string(mode) + ":" + word.text.GetText() + ":" + catalogue.text.GetText());
  return TriggerConvertWordAsWritten(output, catalogue, reader, word, position, mode);
}

// The list of steps outlives a test, so it is emptied before each one.
class TriggerEditorLibraries : public testing::Test {
 protected:
  void SetUp() override {
    g_TriggerConvertSteps.clear();
    SetTriggerConvertWord(&TriggerConvertRecorded);
  }
  void TearDown() override { SetTriggerConvertWord(nullptr); }

  TriggerEditorData data;
};

// The catalogue is set first because it is handed to each step. Only the block words reach the
// step: A, M and AND are not recorded, and the bracket before CONDITION_START is taken off. The
// melee and campaign loads take no mode, yet their steps show the same 2 as the check mode passed
// to the user defined load.
TEST_F(TriggerEditorLibraries, LibraryFilesLoseTheirCarriageReturnsAndConvertInCheckMode) {
  EXPECT_EQ(data.SetCommandCatalogueText("Commands"), 0);
  EXPECT_STREQ(data.GetDialog()->catalogue.GetText(), "Commands");
  EXPECT_EQ(data.LoadUserDefinedTriggers("TRIGGER_START A\r\nTRIGGER_END A\r\n", kTriggerConvertCheck), 0);
  EXPECT_STREQ(data.GetDialog()->userDefined.GetText(), "TRIGGER_START A\nTRIGGER_END A\n");
  EXPECT_EQ(data.LoadMeleeTriggers("TRIGGER_START M\r\nTRIGGER_END M\r\n"), 0);
  EXPECT_STREQ(data.GetDialog()->melee.GetText(), "TRIGGER_START M\nTRIGGER_END M\n");
  EXPECT_STREQ(data.GetMeleeFileText().GetText(), "TRIGGER_START M\nTRIGGER_END M\n");
  EXPECT_EQ(data.LoadCampaignTriggers("(CONDITION_START AND\r\n"), 0);
  EXPECT_STREQ(data.GetDialog()->campaign.GetText(), "(CONDITION_START AND\n");
  const std::vector<std::string> expected = {
      "2:TRIGGER_START:Commands", "2:TRIGGER_END:Commands", "2:TRIGGER_START:Commands", "2:TRIGGER_END:Commands",
      "2:CONDITION_START:Commands"};
  EXPECT_EQ(g_TriggerConvertSteps, expected);
}

// The answer is 1 for an empty text, and for the user defined library also for null. The first
// loads give each library something that a failed load could wipe.
TEST_F(TriggerEditorLibraries, AnEmptyLibraryTextLeavesTheLibraryAsItWas) {
  ASSERT_EQ(data.LoadUserDefinedTriggers("TRIGGER_START U\n", kTriggerConvertCheck), 0);
  ASSERT_EQ(data.LoadMeleeTriggers("TRIGGER_START M\n"), 0);
  ASSERT_EQ(data.LoadCampaignTriggers("TRIGGER_START C\n"), 0);
  EXPECT_EQ(data.LoadUserDefinedTriggers("", kTriggerConvertCheck), 1);
  EXPECT_EQ(data.LoadUserDefinedTriggers(nullptr, kTriggerConvertCheck), 1);
  EXPECT_EQ(data.LoadMeleeTriggers(""), 1);
  EXPECT_EQ(data.LoadCampaignTriggers(""), 1);
  EXPECT_STREQ(data.GetDialog()->userDefined.GetText(), "TRIGGER_START U\n");
  EXPECT_STREQ(data.GetDialog()->melee.GetText(), "TRIGGER_START M\n");
  EXPECT_STREQ(data.GetMeleeFileText().GetText(), "TRIGGER_START M\n");
  EXPECT_STREQ(data.GetDialog()->campaign.GetText(), "TRIGGER_START C\n");
}

TEST_F(TriggerEditorLibraries, TheUserDefinedLoadStopsAtTheTextSections) {
  ASSERT_EQ(data.LoadUserDefinedTriggers("TRIGGER_START U\nTRIGGER_END U\n<TEXTDATA><TEMPEX_VERSION>A<N>b<F><B>"
                                         "<ENDTEXTDATA>\n<TEXTEDITORTREEDATA>A\n",
                                         kTriggerConvertCheck),
            0);
  EXPECT_STREQ(data.GetDialog()->userDefined.GetText(), "TRIGGER_START U\nTRIGGER_END U\n");
  // The melee library has no sections: every word is converted.
  ASSERT_EQ(data.LoadMeleeTriggers("TRIGGER_START M\n<TEXTDATA>\n"), 0);
  EXPECT_STREQ(data.GetDialog()->melee.GetText(), "TRIGGER_START M\n<TEXTDATA>\n");
}

// What the dialog saw of the variables when it ran.
std::string g_TriggerDialogSaw;

// The 1 comes back as the answer of OpenTriggerEditor, which shows that the runner's result is
// passed through.
int TriggerDialogRecorded(TriggerEditorData& data) {
  g_TriggerDialogSaw = data.GetVariables().Slot(7).scenarioText.GetText();
  return 1;
}

TEST(TriggerEditorOpen, RebuildsTheVariablesFromTheScenarioBeforeTheDialogRuns) {
  TriggerEditorData data;
  // A variable that no trigger of the scenario names; the rebuilding must drop it.
  data.GetVariables().RegisterVariableReference("ScenarioVariable[ 9 ] {Stale}", false, false);
  ASSERT_EQ(data.TriggerLoadText("SetVariable (ScenarioVariable[ 7 ] {Lives}) 3\n"), 0);
  // Without a runner the answer is -1, but the variables have been rebuilt by then.
  EXPECT_EQ(data.OpenTriggerEditor(), -1);
  EXPECT_STREQ(data.GetVariables().Slot(7).scenarioText.GetText(), "{Lives}");
  EXPECT_FALSE(data.GetVariables().IsVariableTextDefined("{Stale}"));
  SetTriggerEditorDialogRunner(&TriggerDialogRecorded);
  g_TriggerDialogSaw.clear();
  EXPECT_EQ(data.OpenTriggerEditor(), 1);
  SetTriggerEditorDialogRunner(nullptr);
  EXPECT_EQ(g_TriggerDialogSaw, "{Lives}");
}

}  // namespace
