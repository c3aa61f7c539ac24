// The quest list: the state rules of quests and objectives, the queries the
// trigger conditions make, and the saved form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/containers/XxxDArrayBase.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "game/interface/QuestControl.h"

namespace {

std::vector<BYTE> SaveQuests(QuestControl& quests) {
  CXxxDArrayBase array;
  CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
  quests.Serialize(stream);
  return std::vector<BYTE>(array.items, array.items + array.count);
}

// The code the read throws; 0 when it reads cleanly.
DWORD LoadQuests(QuestControl& quests, std::vector<BYTE> bytes) {
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeRead, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
  try {
    quests.Serialize(stream);
  } catch (CXxxCException& error) {
    return error.GetCode();
  }
  return 0;
}

// Little-endian bytes made by hand.
struct QuestBytes {
  std::vector<BYTE> b;
  QuestBytes& U32(DWORD v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
    return *this;
  }
  QuestBytes& Text(const std::string& t) {
    U32(static_cast<DWORD>(t.size()));
    b.insert(b.end(), t.begin(), t.end());
    return *this;
  }
  QuestBytes& U8(BYTE v) {
    b.push_back(v);
    return *this;
  }
};

class QuestControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    quests.CreateQuest("Q1", "Title", "Text", 3);
    quests.AddObjective("O1", "Q1", "first");
    quests.AddObjective("O2", "Q1", "second");
  }
  LONG QuestState(const char* key) { return quests.FindQuest(key)->state; }
  LONG ObjectiveState(const char* key) { return quests.FindObjective(key)->state; }
  QuestControl quests;
};

TEST_F(QuestControlTest, AQuestStateOnlyRisesAndACompletedQuestNeverFails) {
  struct Step {
    LONG state;
    LONG expected;
  };
  const Step steps[] = {{1, 1}, {1, 1}, {0, 1}, {2, 2}, {3, 2}, {4, 4}, {1, 4}};
  for (const Step& step : steps) {
    quests.SetQuestStatus("Q1", step.state);
    EXPECT_EQ(QuestState("Q1"), step.expected) << step.state;
    EXPECT_EQ(ObjectiveState("O1"), step.expected) << step.state;
  }
}

TEST_F(QuestControlTest, UnknownKeysChangeNothing) {
  quests.SetQuestStatus("Q9", 2);
  quests.AddObjective("O9", "Q9", "lost");
  quests.ModifyObjective("O9", 2, "lost");
  EXPECT_EQ(quests.GetQuests().size(), 1u);
  EXPECT_EQ(quests.GetQuests()[0].objectives.size(), 2u);
  EXPECT_EQ(quests.FindObjective("O9"), nullptr);
}

TEST_F(QuestControlTest, ObjectivesKeepTheirTextWhenTheNewOneIsEmpty) {
  quests.ModifyObjective("O1", 1, "");
  EXPECT_EQ(quests.FindObjective("O1")->text, "first");
  quests.ModifyObjective("O1", 1, "renamed");
  EXPECT_EQ(quests.FindObjective("O1")->text, "renamed");
  quests.ModifyObjective("O1", 0, "lower");
  EXPECT_EQ(quests.FindObjective("O1")->text, "renamed");
  EXPECT_EQ(ObjectiveState("O1"), 1);
}

TEST_F(QuestControlTest, ObjectivesCarryTheirQuestAlong) {
  quests.ModifyObjective("O1", 1, "");
  EXPECT_EQ(QuestState("Q1"), 1);
  quests.ModifyObjective("O1", 2, "");
  EXPECT_EQ(QuestState("Q1"), 1);
  quests.ModifyObjective("O2", 2, "");
  EXPECT_EQ(QuestState("Q1"), 2);
  // A completed objective does not fail.
  quests.ModifyObjective("O2", 3, "");
  EXPECT_EQ(ObjectiveState("O2"), 2);
  quests.ModifyObjective("O1", 4, "");
  EXPECT_EQ(QuestState("Q1"), 2);
}

TEST_F(QuestControlTest, QueriesAndTheUnknownQuestFlag) {
  quests.SetQuestStatus("Q1", 1);
  EXPECT_TRUE(quests.IsQuestStatus("Q1", 1));
  EXPECT_FALSE(quests.IsQuestStatus("Q1", 2));
  EXPECT_FALSE(quests.WasUnknownQuestQueried());
  EXPECT_FALSE(quests.IsQuestStatus("Q9", 0));
  EXPECT_TRUE(quests.WasUnknownQuestQueried());
  EXPECT_TRUE(quests.IsObjectiveStatus("O9", 0));
  EXPECT_FALSE(quests.IsObjectiveStatus("O9", 1));
  EXPECT_TRUE(quests.IsObjectiveStatus("O1", 1));
}

TEST_F(QuestControlTest, ASecondQuestOfTheSameKeyIsFoundSecond) {
  quests.CreateQuest("Q1", "Again", "", 4);
  ASSERT_EQ(quests.GetQuests().size(), 2u);
  EXPECT_EQ(quests.FindQuest("Q1")->title, "Title");
}

TEST_F(QuestControlTest, EventsTellWhatChanged) {
  quests.SetQuestStatus("Q1", 1);
  quests.SetQuestStatus("Q1", 0);
  const std::vector<QuestControl::Event> events = quests.TakeEvents();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].kind, QuestControl::kQuestCreated);
  EXPECT_EQ(events[2].kind, QuestControl::kObjectiveAdded);
  EXPECT_EQ(events[3].kind, QuestControl::kQuestState);
  EXPECT_EQ(events[3].state, 1);
  EXPECT_TRUE(quests.TakeEvents().empty());
}

// ---- Saved form ----------------------------------------------------------------

QuestBytes OneQuestFixture() {
  QuestBytes bytes;
  bytes.U32(1).Text("Q1").Text("Title").Text("Text").U32(3).U32(1).U32(1);
  bytes.Text("O1").Text("first").U32(2);
  bytes.Text("Q1").U8(1);
  return bytes;
}

TEST(QuestListSave, AHandMadeListReads) {
  QuestControl quests;
  ASSERT_EQ(LoadQuests(quests, OneQuestFixture().b), 0u);
  const QuestControl::Quest* quest = quests.FindQuest("Q1");
  ASSERT_NE(quest, nullptr);
  EXPECT_EQ(quest->title, "Title");
  EXPECT_EQ(quest->description, "Text");
  EXPECT_EQ(quest->number, 3);
  EXPECT_EQ(quest->state, 1);
  ASSERT_EQ(quest->objectives.size(), 1u);
  EXPECT_EQ(quest->objectives[0].text, "first");
  EXPECT_EQ(quest->objectives[0].state, 2);
  EXPECT_EQ(quests.GetShownQuest(), "Q1");
  EXPECT_TRUE(quests.WasUnknownQuestQueried());
  EXPECT_EQ(SaveQuests(quests), OneQuestFixture().b);
}

TEST(QuestListSave, BadListsFailAndKeepTheListAsItWas) {
  const std::vector<BYTE> whole = OneQuestFixture().b;
  struct Case {
    std::vector<BYTE> bytes;
    DWORD code;
  };
  std::vector<Case> cases;
  for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{10}, whole.size() - 1})
    cases.push_back({std::vector<BYTE>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)),
                     XXX_E_STREAMREAD});
  // Counts at their bound read on (and run out of bytes); one past is bad.
  cases.push_back({QuestBytes().U32(QuestControl::kMaxQuests).b, XXX_E_STREAMREAD});
  cases.push_back({QuestBytes().U32(QuestControl::kMaxQuests + 1).b, XXX_E_BADFORMAT});
  cases.push_back({QuestBytes().U32(1).U32(QuestControl::kMaxTextSize).b, XXX_E_STREAMREAD});
  cases.push_back({QuestBytes().U32(1).U32(QuestControl::kMaxTextSize + 1).b, XXX_E_BADFORMAT});
  cases.push_back({QuestBytes().U32(1).Text("Q").Text("").Text("").U32(0).U32(0).U32(QuestControl::kMaxObjectives + 1).b,
                   XXX_E_BADFORMAT});
  cases.push_back({QuestBytes().U32(0xFFFFFFFFu).b, XXX_E_BADFORMAT});
  for (const Case& c : cases) {
    QuestControl quests;
    quests.CreateQuest("Kept", "T", "D", 1);
    EXPECT_EQ(LoadQuests(quests, c.bytes), c.code) << c.bytes.size();
    ASSERT_EQ(quests.GetQuests().size(), 1u);
    EXPECT_EQ(quests.GetQuests()[0].key, "Kept");
  }
}

TEST(QuestListSave, TheLongestTextGoesAndComesBack) {
  QuestControl quests;
  quests.CreateQuest("Q", std::string(QuestControl::kMaxTextSize, 't'), "", 0);
  QuestControl back;
  ASSERT_EQ(LoadQuests(back, SaveQuests(quests)), 0u);
  EXPECT_EQ(back.FindQuest("Q")->title.size(), QuestControl::kMaxTextSize);
}

}  // namespace
