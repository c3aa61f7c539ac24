// The quest, animation, portrait, picture and flashing actions, run by a
// scenario's triggers against the game's presentation (its quest list, the
// animation player and the sound engine) or one that records its calls.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/interface/GameTriggerPresentation.h"
#include "game/interface/HudNoticeBoard.h"
#include "sound/SoundInterface.h"
#include "triggers/ScenarioTrigger.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/TriggerShowActions.h"
#include "triggers/elements/tests/TriggerTestSupport.h"
#include "triggers/tests/TriggerPresentationTestSupport.h"

namespace {

using Calls = std::vector<std::string>;

// Each test writes trigger script text, loads it into the scenario's triggers and runs the running
// set, then checks what the actions left behind. The quest fixture starts the game's own
// presentation and reads the quest list, sound engine and notice board; the other one reads the
// call strings gathered by a recording presentation. The times are set before the script runs,
// since animation ends are measured from them. Sounds, animation lengths and player names are
// shared by the whole process, so the quest fixture clears them again after each test.
std::string ShowTrigger(const std::string& name, const std::string& conditions, const std::string& actions) {
  return "TRIGGER_START \"" + name + "\"\n" + conditions + "ACTION_START\n" + actions + "ACTION_END\nTRIGGER_END\n";
}

// Load puts this behind the triggers. The scripts ask for the keys in upper case ("QTITLE" for
// QTitle), and Empty exists with no text, which is a different case from a text that replaces
// another.
constexpr const char* kQuestTexts =
    "<TEXTDATA>\n"
    ">QTitle<N>Find {Player 1}<F>\n"
    ">QText<N>Bring {GOLD} gold.<F>\n"
    ">OText<N>Walk north<F>\n"
    ">ODone<N>Walked north<F>\n"
    ">Empty<N><F>\n";

class TriggerQuestActionTest : public TriggerGameTest {
 protected:
  // The base set-up has to come first, because the variable table is reached through
  // g_pScenarioTriggers.
  void SetUp() override {
    TriggerGameTest::SetUp();
    m_pPresentation = &StartGameTriggerPresentation();
    se::g_Interface.ResetScenarioSounds();
    // Placeholders count players from 1 and records from 0, so {Player 1} reads this record.
    g_aPlayerRecords[0].strDisplayName = "Aldo";
    TriggerVariableTable& variables = *g_pScenarioTriggers->GetVariables();
    variables.SetName(3, "{GOLD}");
    // The fraction shows that values are rounded and not cut off: 99.6 appears as 100 in the quest
    // text.
    variables.afValues[3] = 99.6f;
  }
  // The frame lengths are static and the sound interface is global, so without this clearing a
  // length or a recorded call would reach the next test.
  void TearDown() override {
    EndGameTriggerPresentation();
    GameTriggerPresentation::ClearAnimationFrames();
    se::g_Interface.ResetScenarioSounds();
    g_aPlayerRecords[0].strDisplayName = "";
    TriggerGameTest::TearDown();
  }
  void Load(const std::string& triggers) {
    g_pScenarioTriggers->LoadTriggerText((triggers + kQuestTexts).c_str());
  }
  ScenarioTriggerSet& Running() { return *g_pScenarioTriggers->GetRunning(); }
  QuestControl& Quests() { return m_pPresentation->Quests(); }

  // Not owned by the fixture: it points at what StartGameTriggerPresentation returned, and
  // TearDown ends that presentation.
  GameTriggerPresentation* m_pPresentation = nullptr;
};

// The objective LOST names a quest that was never created, so it is dropped: neither a second
// quest nor a second objective may appear.
TEST_F(TriggerQuestActionTest, AQuestIsCreatedWithItsNumberAndExpandedTexts) {
  SetTimes(1000, 1000);
  Load(ShowTrigger("Q", "",
               "CREATEQUEST ID: \"MAIN\" 2 Title: \"QTITLE\" Description: \"QTEXT\"\n"
               "ADDOBJECTIVE ID: \"NORTH\" QuestName: \"MAIN\" Description: \"OTEXT\"\n"
               "ADDOBJECTIVE ID: \"LOST\" QuestName: \"NONE\" Description: \"OTEXT\"\n"));
  Running().Run();
  // ASSERT and not EXPECT, because the next line indexes the first quest and must not run on an
  // empty list.
  ASSERT_EQ(Quests().GetQuests().size(), 1u);
  const QuestControl::Quest& quest = Quests().GetQuests()[0];
  EXPECT_EQ(quest.key, "MAIN");
  EXPECT_EQ(quest.number, 2);
  EXPECT_EQ(quest.title, "Find Aldo");
  EXPECT_EQ(quest.description, "Bring 100 gold.");
  ASSERT_EQ(quest.objectives.size(), 1u);
  EXPECT_EQ(quest.objectives[0].key, "NORTH");
  EXPECT_EQ(quest.objectives[0].text, "Walk north");
}

// Once the quest has state 2, the later requests for 1 and 3 leave it there. The objective's new
// description looks up to an empty text, which keeps "Walk north" while the state still changes.
TEST_F(TriggerQuestActionTest, StatusChangesFollowTheQuestListsRules) {
  SetTimes(1000, 1000);
  Load(ShowTrigger("Q", "",
               "CREATEQUEST ID: \"MAIN\" 1 Title: \"QTITLE\" Description: \"QTEXT\"\n"
               "ADDOBJECTIVE ID: \"NORTH\" QuestName: \"MAIN\" Description: \"OTEXT\"\n"
               "MODIFYQUEST QuestName: \"MAIN\" Status: 2\n"
               "MODIFYQUEST QuestName: \"MAIN\" Status: 1\n"
               "MODIFYQUEST QuestName: \"MAIN\" Status: 3\n"
               "MODIFYOBJECTIVE ObjectiveName: \"NORTH\" Status: 2 Description: \"EMPTY\"\n"
               "SHOWQUEST QuestName: \"MAIN\"\n"));
  Running().Run();
  const QuestControl::Quest* quest = Quests().FindQuest("MAIN");
  ASSERT_NE(quest, nullptr);
  EXPECT_EQ(quest->state, 2);
  EXPECT_EQ(quest->objectives[0].state, 2);
  EXPECT_EQ(quest->objectives[0].text, "Walk north");
  EXPECT_EQ(Quests().GetShownQuest(), "MAIN");
  // The status queries answer 1 when the state is the one asked for; they don't return the state
  // itself.
  EXPECT_EQ(TriggerQuestStatus("MAIN", 2), 1);
  EXPECT_EQ(TriggerObjectiveStatus("NORTH", 2), 1);
}

// The answer is 0 even though status 0 is asked for, so an unknown quest doesn't count as one in
// state 0. The query also leaves a mark in the quest list.
TEST_F(TriggerQuestActionTest, AnUnknownQuestReadsZeroAndIsNoted) {
  EXPECT_EQ(TriggerQuestStatus("NOWHERE", 0), 0);
  EXPECT_TRUE(Quests().WasUnknownQuestQueried());
}

TEST_F(TriggerQuestActionTest, AnObjectiveGetsANewDescriptionWhenOneIsGiven) {
  SetTimes(1000, 1000);
  Load(ShowTrigger("Q", "",
               "CREATEQUEST ID: \"MAIN\" 1 Title: \"QTITLE\" Description: \"QTEXT\"\n"
               "ADDOBJECTIVE ID: \"NORTH\" QuestName: \"MAIN\" Description: \"OTEXT\"\n"
               "MODIFYOBJECTIVE ObjectiveName: \"NORTH\" Status: 1 Description: \"ODONE\"\n"));
  Running().Run();
  EXPECT_EQ(Quests().FindObjective("NORTH")->text, "Walked north");
  EXPECT_EQ(Quests().FindObjective("NORTH")->state, 1);
}

// Lengths are kept in frames at 30 a second: 90 frames give 3000 ms and 45 give 1500 ms, and the
// two lines add up on the server. Only the first line may switch the sound mode, so exactly one
// "animation 1" call is expected.
TEST_F(TriggerQuestActionTest, TwoAnimationLinesSwitchTheSoundModeOnOnce) {
  GameTriggerPresentation::SetAnimationFrames("INTRO", 90);
  GameTriggerPresentation::SetAnimationFrames("OUTRO", 45);
  SetTimes(1000, 1000);
  Load(ShowTrigger("A", "", "PLAYINGAMEANIM INTRO LastAnim: 0\nPLAYINGAMEANIM OUTRO LastAnim: 1\nINGAMEANIMSKIP 0\n"));
  Running().Run();
  EXPECT_EQ(g_pScenarioTriggers->m_bIngameAnimation, 1);
  EXPECT_EQ(m_pServer->m_dwAnimationLength, 3000u + 1500u);
  EXPECT_EQ(m_pServer->m_bIngameAnimation, 1);
  EXPECT_TRUE(se::g_Interface.IsIngameAnimationMode());
  int switches = 0;
  for (const std::string& call : se::g_Interface.GetRecordedCalls()) switches += call == "animation 1" ? 1 : 0;
  EXPECT_EQ(switches, 1);
  EXPECT_FALSE(m_pPresentation->IsSkippable());
  EXPECT_FALSE(TriggerIsIngameAnimationFinished("INTRO"));
}

// 60 frames last 2000 ms, so from 1000 the animation runs to 3000 and its extra second to 4000. At
// 2500 the trigger time must still be 1000; 4001 is the first millisecond past the end.
TEST_F(TriggerQuestActionTest, TheTriggerTimeStandsStillWhileTheAnimationPlays) {
  GameTriggerPresentation::SetAnimationFrames("INTRO", 60);
  SetTimes(1000, 1000);
  Load(ShowTrigger("A", "", "PLAYINGAMEANIM INTRO LastAnim: 1\n"));
  Running().Run();
  m_pServer->m_iGameTime = 2500;
  g_pScenarioTriggers->Think();
  EXPECT_EQ(g_pScenarioTriggers->m_dwTriggerTime, 1000u);
  EXPECT_EQ(g_pScenarioTriggers->m_bIngameAnimation, 1);
  // Over once the length and a second more have passed.
  m_pServer->m_iGameTime = 4001;
  g_pScenarioTriggers->Think();
  EXPECT_EQ(g_pScenarioTriggers->m_bIngameAnimation, 0);
  EXPECT_FALSE(se::g_Interface.IsIngameAnimationMode());
  // The end of the asked name is compared with the played name, with case.
  EXPECT_TRUE(TriggerIsIngameAnimationFinished("INTRO"));
  // A path in front of the name does no harm, since only the end of the asked name has to match.
  // "INTRO2" fails because it doesn't end in the played name.
  EXPECT_TRUE(TriggerIsIngameAnimationFinished("MOVIES\\INTRO"));
  EXPECT_FALSE(TriggerIsIngameAnimationFinished("intro"));
  EXPECT_FALSE(TriggerIsIngameAnimationFinished("INTRO2"));
  EXPECT_FALSE(TriggerIsIngameAnimationFinished("OTHER"));
}

// Only the low byte of the category is kept: 258 is 0x102, which leaves 2.
TEST_F(TriggerQuestActionTest, QuestWindowIconsKeepTheirValues) {
  SetTimes(1000, 1000);
  Load(ShowTrigger("I", "", "QUESTWINDOWICONS Type: 0 Category: 258 Priority: 4 Action: 2 State: 1\n"));
  Running().Run();
  ASSERT_EQ(m_pPresentation->GetQuestIcons().size(), 1u);
  const auto& icon = m_pPresentation->GetQuestIcons().begin()->second;
  EXPECT_EQ(icon.category, 2);
  EXPECT_EQ(icon.priority, 4);
  EXPECT_EQ(icon.action, 2);
}

TEST_F(TriggerQuestActionTest, NoticesReachTheBoard) {
  SetTimes(1000, 1000);
  Load(ShowTrigger("N", "", "WRITESIMPLETEXT \"HELLO\"\n"));
  Running().Run();
  const HudNoticeBoard::Slot& slot = HudNoticeBoard::Get().GetSlot(5);
  EXPECT_EQ(slot.text, "HELLO");
  EXPECT_EQ(slot.durationMs, 5000u);
  EXPECT_EQ(slot.fadeMs, 2000u);
  EXPECT_EQ(HudNoticeBoard::Get().TakeShown(), (std::vector<std::pair<int, std::string>>{{5, "HELLO"}}));
}

// ---- Against a recording presentation ---------------------------------------

class TriggerShowActionTest : public TriggerGameTest {
 protected:
  // Loads a single trigger without text data, so actions run through here must not depend on
  // looked-up texts.
  void Run(const std::string& actions) {
    SetTimes(1000, 1000);
    g_pScenarioTriggers->LoadTriggerText(ShowTrigger("S", "", actions).c_str());
    g_pScenarioTriggers->GetRunning()->Run();
  }
  // As a member it is built before SetUp and destroyed after TearDown, so it is there for every
  // call a test causes.
  RecordingPresentation shown;
};

// Positions 7 and 13 lead to a named control, while position 1 has none and records no call. The
// keyword's odd spelling is the one the scripts have to use.
TEST_F(TriggerShowActionTest, HighlightFlashesTheNamedControl) {
  Run("HIGHLIGHTICONPOSITON at 0 Position: 7\nHIGHLIGHTICONPOSITON at 3 Position: 13\n"
      "HIGHLIGHTICONPOSITON at 5 Position: 1\n");
  EXPECT_EQ(shown.m_Calls, (Calls{"flash Quest 3200", "flash Spec2 1200"}));
}

TEST_F(TriggerShowActionTest, PicturesChangeNothing) {
  Run("SHOWINGAMEPICTURE SUNSET FadeIn Duration: 500 ms FromColor Red: 1 Green: 2 Blue: 3\n"
      "HIDEINGAMEPICTURE FadeOut Duration: 500 ms ToColor Red: 1 Green: 2 Blue: 3\n");
  EXPECT_TRUE(shown.m_Calls.empty());
}

// Seconds reach the presentation as milliseconds, 4 becoming 4000. The last line is for animations
// only, and as none is running it records nothing.
TEST_F(TriggerShowActionTest, PortraitsShowAndAnimate) {
  Run("SHOWUNITPORTRAIT \"NONE\" Duration: 4 sec Portrait Position: 260 Face: 0 bIdleAnim: 1 OnlyInGameAnim: 0\n"
      "AMIMATEUNITPORTRAIT Position: 1 Duration: 700 ms\n"
      "SHOWUNITPORTRAIT \"NONE\" Duration: 4 sec Portrait Position: 2 Face: 0 bIdleAnim: 0 OnlyInGameAnim: 1\n");
  // Position 260 is kind 4 (its low byte): the HUD portrait.
  EXPECT_EQ(shown.m_Calls, (Calls{"portrait 0 4000", "animateportrait 700"}));
}

TEST_F(TriggerShowActionTest, ThePictureLineIsReadWhole) {
  // The cast isn't checked, so the number must stay the one registered for this class.
  std::unique_ptr<TrigActionShowIngamePicture> picture(
      static_cast<TrigActionShowIngamePicture*>(CreateTriggerAction(196)));
  // The cursor starts behind the keyword and the text is already in upper case, as the loader
  // hands it over. Reading the fields directly is needed here because running the action records
  // no call that would show them.
  ParamCursor cursor("SUNSET FADEIN DURATION: 500 MS FROMCOLOR RED: 1 GREEN: 2 BLUE: 3");
  picture->ParseParams(cursor);
  EXPECT_STREQ(picture->m_szPicture, "SUNSET");
  EXPECT_EQ(picture->m_iDuration, 500);
  EXPECT_EQ(picture->m_iRed, 1);
  EXPECT_EQ(picture->m_iGreen, 2);
  EXPECT_EQ(picture->m_iBlue, 3);
}

}  // namespace
