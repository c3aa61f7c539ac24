// The saved state of the trigger presentation (the quest list and the
// in-game animation state that trigger conditions read) and the lines the
// headless runner prints for what was shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/interface/GameTriggerPresentation.h"
#include "game/interface/HudNoticeBoard.h"
#include "game/interface/TriggerPresentationState.h"
#include "sound/SoundInterface.h"
#include "triggers/ScenarioTrigger.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/TriggerPresentation.h"
#include "triggers/elements/tests/TriggerTestSupport.h"

namespace {

struct StateBytes {
  std::vector<BYTE> b;
  StateBytes& U32(DWORD v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
    return *this;
  }
  StateBytes& U8(BYTE v) {
    b.push_back(v);
    return *this;
  }
  StateBytes& Text(const std::string& t) {
    U32(static_cast<DWORD>(t.size()));
    b.insert(b.end(), t.begin(), t.end());
    return *this;
  }
};

// An animation playing for 3 s from trigger time 1 s, "INTRO" played, no
// skipping, and one quest "MAIN" (number 2, state 1) with no objectives.
StateBytes StateFixture() {
  StateBytes bytes;
  bytes.U8(1).U32(3000).U32(1000).U8(0).U32(1).Text("INTRO");
  bytes.U32(1).Text("MAIN").Text("Title").Text("Text").U32(2).U32(1).U32(0).Text("").U8(0);
  return bytes;
}

class TriggerPresentationStateTest : public TriggerGameTest {
 protected:
  void SetUp() override {
    TriggerGameTest::SetUp();
    m_pPresentation = &StartGameTriggerPresentation();
    // As the headless runner reads them.
    m_pPresentation->ListenForQuestLines();
    se::g_Interface.ResetScenarioSounds();
  }
  void TearDown() override {
    EndGameTriggerPresentation();
    GameTriggerPresentation::ClearAnimationFrames();
    se::g_Interface.ResetScenarioSounds();
    TriggerGameTest::TearDown();
  }
  std::vector<BYTE> Save() {
    return WriteSection([](CXxxMemStream& s) { SerializeTriggerPresentationState(s); });
  }
  DWORD Load(const std::vector<BYTE>& bytes) {
    return ReadSection(bytes, [](CXxxMemStream& s) { SerializeTriggerPresentationState(s); });
  }
  GameTriggerPresentation* m_pPresentation = nullptr;
};

TEST_F(TriggerPresentationStateTest, AHandMadeSectionReadsAndIsWrittenAgainAlike) {
  ASSERT_EQ(Load(StateFixture().b), 0u);
  EXPECT_EQ(g_pScenarioTriggers->m_bIngameAnimation, 1);
  EXPECT_EQ(m_pServer->m_dwAnimationLength, 3000u);
  EXPECT_EQ(g_pScenarioTriggers->m_dwTriggerTime, 1000u);
  EXPECT_EQ(m_pServer->m_bIngameAnimation, 1);
  EXPECT_TRUE(se::g_Interface.IsIngameAnimationMode());
  EXPECT_FALSE(m_pPresentation->IsSkippable());
  EXPECT_EQ(m_pPresentation->GetPlayedAnimations(), std::vector<std::string>{"INTRO"});
  EXPECT_EQ(TriggerQuestStatus("MAIN", 1), 1);
  EXPECT_EQ(Save(), StateFixture().b);
}

TEST_F(TriggerPresentationStateTest, AGameSavedDuringAnAnimationWithAnOpenQuestGoesOnAlike) {
  GameTriggerPresentation::SetAnimationFrames("INTRO", 60);
  SetTimes(1000, 1000);
  g_pScenarioTriggers->LoadTriggerText(
      "TRIGGER_START \"A\"\nACTION_START\n"
      "CREATEQUEST ID: \"MAIN\" 1 Title: \"T\" Description: \"D\"\n"
      "ADDOBJECTIVE ID: \"GO\" QuestName: \"MAIN\" Description: \"D\"\n"
      "MODIFYOBJECTIVE ObjectiveName: \"GO\" Status: 1 Description: \"D\"\n"
      "PLAYINGAMEANIM INTRO LastAnim: 1\nACTION_END\nTRIGGER_END\n");
  g_pScenarioTriggers->GetRunning()->Run();
  m_pServer->m_iGameTime = 2000;
  g_pScenarioTriggers->Think();
  const std::vector<BYTE> saved = Save();

  // A new game reads the section back.
  StartGameTriggerPresentation();
  g_pScenarioTriggers->m_bIngameAnimation = 0;
  m_pServer->m_dwAnimationLength = 0;
  g_pScenarioTriggers->m_dwTriggerTime = 0;
  m_pServer->EndIngameAnimation();
  se::g_Interface.ResetScenarioSounds();
  m_pPresentation = GetGameTriggerPresentation();
  ASSERT_EQ(Load(saved), 0u);
  EXPECT_EQ(TriggerQuestStatus("MAIN", 1), 1);
  EXPECT_EQ(TriggerObjectiveStatus("GO", 1), 1);
  EXPECT_EQ(g_pScenarioTriggers->m_dwTriggerTime, 1000u);
  m_pServer->m_iGameTime = 3500;
  g_pScenarioTriggers->Think();
  EXPECT_EQ(g_pScenarioTriggers->m_dwTriggerTime, 1000u);
  EXPECT_FALSE(TriggerIsIngameAnimationFinished("INTRO"));
  m_pServer->m_iGameTime = 4001;
  g_pScenarioTriggers->Think();
  EXPECT_TRUE(TriggerIsIngameAnimationFinished("INTRO"));
  EXPECT_FALSE(se::g_Interface.IsIngameAnimationMode());
}

TEST_F(TriggerPresentationStateTest, BadSectionsFailAndChangeNothing) {
  const std::vector<BYTE> whole = StateFixture().b;
  struct Case {
    std::vector<BYTE> bytes;
    DWORD code;
  };
  std::vector<Case> cases;
  for (std::size_t cut : {std::size_t{0}, std::size_t{5}, std::size_t{14}, whole.size() - 1})
    cases.push_back({std::vector<BYTE>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)),
                     XXX_E_STREAMREAD});
  cases.push_back({StateBytes().U8(2).U32(0).U32(0).U8(1).U32(0).b, XXX_E_BADFORMAT});
  cases.push_back({StateBytes().U8(0).U32(0).U32(0).U8(2).U32(0).b, XXX_E_BADFORMAT});
  cases.push_back({StateBytes().U8(0).U32(0).U32(0).U8(1).U32(4096).b, XXX_E_STREAMREAD});
  cases.push_back({StateBytes().U8(0).U32(0).U32(0).U8(1).U32(4097).b, XXX_E_BADFORMAT});
  cases.push_back({StateBytes().U8(0).U32(0).U32(0).U8(1).U32(1).Text(std::string(127, 'a')).b, XXX_E_STREAMREAD});
  cases.push_back({StateBytes().U8(0).U32(0).U32(0).U8(1).U32(1).Text(std::string(128, 'a')).b, XXX_E_BADFORMAT});
  for (const Case& c : cases) {
    m_pPresentation->Quests().CreateQuest("KEPT", "", "", 0);
    g_pScenarioTriggers->m_dwTriggerTime = 777;
    EXPECT_EQ(Load(c.bytes), c.code) << c.bytes.size();
    EXPECT_EQ(m_pPresentation->Quests().GetQuests().size(), 1u);
    EXPECT_EQ(g_pScenarioTriggers->m_dwTriggerTime, 777u);
    EXPECT_EQ(g_pScenarioTriggers->m_bIngameAnimation, 0);
    m_pPresentation->Quests().Clear();
  }
}

TEST_F(TriggerPresentationStateTest, ShownNoticesAndQuestChangesBecomeLines) {
  ShowTriggerText("Two\nlines", 3, false);
  ShowTriggerCounter("");
  ShowTriggerCounter("5 left");
  // A text that leaves nothing to read has no line.
  ShowTriggerText("\bFFFFFFFF\n", 3, false);
  TriggerCreateQuest("MAIN", "T", "D", 1);
  TriggerModifyQuest("MAIN", 2);
  EXPECT_EQ(TakeTriggerPresentationLines(120),
            (std::vector<std::string>{"notice 120 5: Two / lines", "notice 120 3: 5 left", "quest 120 created MAIN 0",
                                      "quest 120 state MAIN 2"}));
  EXPECT_TRUE(TakeTriggerPresentationLines(150).empty());
}

// A shown text as the player reads it: the marks of the interface's text
// drawing gone, its lines on one line, the font pictures by name.
TEST(ShownTextAsRead, MarksGoLinesJoinAndPicturesAreNamed) {
  const std::string gold = "\xEE\x80\x80";
  const std::string quest = "\xEE\x80\x8E";
  struct SCase {
    std::string text;
    std::string read;
  };
  const SCase cases[] = {
      {"plain", "plain"},
      {"\bFFFEFEFE" + quest + "NOTE\n\bFFE6D084Casters spend mana", "[quest]NOTE / Casters spend mana"},
      {"\bFFE6D084Swordsman\n\bFFFFFFFFRiders at the ford!", "Swordsman / Riders at the ford!"},
      // Every picture by what it shows: three of each resource and of
      // supply, then time, mana and a quest.
      {"\xEE\x80\x81\xEE\x80\x85\xEE\x80\x88\xEE\x80\x89\xEE\x80\x8C\xEE\x80\x8D",
       "[gold][wood][gem][supply][time][mana]"},
      {gold + " 150", "[gold] 150"},
      // Past the pictures a private character stays as it is.
      {"\xEE\x80\x8F", "\xEE\x80\x8F"},
      // Half lines and empty lines; a tab and a right-align mark read as a
      // blank, a line start mark as nothing.
      {"a\v\vb\n\nc", "a / b / c"},
      {"Cost\t12\f9\rx", "Cost 12 9x"},
      {"\n\bFFFFFFFF\n", ""},
      {"", ""},
      // A colour mark without its eight digits is the mark alone, as the
      // interface draws it.
      {"end\bFF", "endFF"},
  };
  for (const SCase& c : cases) EXPECT_EQ(ShownTextAsRead(c.text), c.read) << c.text;
}

}  // namespace
