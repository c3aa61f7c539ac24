// The quest list: the state rules of quests and objectives, the queries the
// trigger conditions make, and the saved form.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/XxxDArrayBase.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "game/interface/QuestControl.h"

namespace {

// Serialize serves both directions, and the stream's mode decides which. The array is declared
// before the stream, so it is destroyed after it and the stream never outlives its target. The
// result is a copy of the bytes, independent of both.
std::vector<BYTE> SaveQuests(QuestControl& quests) {
  CXxxDArrayBase array;
  CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
  quests.Serialize(stream);
  return std::vector<BYTE>(array.items, array.items + array.count);
}

// The code the read throws; 0 when it reads cleanly.
DWORD LoadQuests(QuestControl& quests, std::vector<BYTE> bytes) {
  // The bytes come in by value, so the buffer handed to the stream stays alive until the read is
  // over. An empty vector is passed as a null pointer with size 0, since data() of an empty vector
  // promises no particular pointer.
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeRead, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
  // Just this exception type becomes a return value; anything else thrown escapes and fails the
  // test.
  try {
    quests.Serialize(stream);
  } catch (CXxxCException& error) {
    return error.GetCode();
  }
  return 0;
}

// Little-endian bytes made by hand.
struct QuestBytes {
  // Each call appends and returns the builder itself, so a saved list can be written as one chain
  // in the order of its fields.
  std::vector<BYTE> b;
  QuestBytes& U32(DWORD v) {
    // The lowest byte goes first and the cast drops the higher bits: 258 (0x102) becomes 02 01 00
    // 00.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
    return *this;
  }
  QuestBytes& Text(const std::string& t) {
    // A text is its byte count followed by its bytes, with no terminator: "Q1" takes six bytes, 02
    // 00 00 00 and the two letters.
    U32(static_cast<DWORD>(t.size()));
    b.insert(b.end(), t.begin(), t.end());
    return *this;
  }
  QuestBytes& U8(BYTE v) {
    b.push_back(v);
    return *this;
  }
};

// Every test starts with quest Q1 and its objectives O1 and O2, all at state 0.
class QuestControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    quests.CreateQuest("Q1", "Title", "Text", 3);
    quests.AddObjective("O1", "Q1", "first");
    quests.AddObjective("O2", "Q1", "second");
  }
  // Both helpers dereference the lookup directly, so ask only for keys that exist; an unknown one
  // gives a null pointer.
  LONG QuestState(const char* key) { return quests.FindQuest(key)->state; }
  LONG ObjectiveState(const char* key) { return quests.FindObjective(key)->state; }
  QuestControl quests;
};

TEST_F(QuestControlTest, AQuestStateOnlyRisesAndACompletedQuestNeverFails) {
  struct Step {
    LONG state;
    LONG expected;
  };
  // The steps act on one quest in turn, so each expected value depends on the steps before it. A
  // lower state is refused (0 after 1), and so is 3 after 2, yet 4 is still reached from 2.
  // Reordering the rows changes the results.
  const Step steps[] = {{1, 1}, {1, 1}, {0, 1}, {2, 2}, {3, 2}, {4, 4}, {1, 4}};
  for (const Step& step : steps) {
    quests.SetQuestStatus("Q1", step.state);
    EXPECT_EQ(QuestState("Q1"), step.expected) << step.state;
    // Setting the quest's state takes its objective along, so O1 shows the same value after each
    // step.
    EXPECT_EQ(ObjectiveState("O1"), step.expected) << step.state;
  }
}

TEST_F(QuestControlTest, UnknownKeysChangeNothing) {
  quests.SetQuestStatus("Q9", 2);
  // No quest Q9 exists to hold the objective, so O9 is never stored and the next call meets an
  // unknown key too.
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
  // A lower state refuses the whole change, the text included. The call before it repeated state 1
  // and still renamed the objective, so an equal state is enough for a new text.
  quests.ModifyObjective("O1", 0, "lower");
  EXPECT_EQ(quests.FindObjective("O1")->text, "renamed");
  EXPECT_EQ(ObjectiveState("O1"), 1);
}

TEST_F(QuestControlTest, ObjectivesCarryTheirQuestAlong) {
  quests.ModifyObjective("O1", 1, "");
  EXPECT_EQ(QuestState("Q1"), 1);
  // The first objective raised the quest from 0 to 1. Completing O1 is not enough for 2 while O2
  // is open; the quest completes with the last one.
  quests.ModifyObjective("O1", 2, "");
  EXPECT_EQ(QuestState("Q1"), 1);
  quests.ModifyObjective("O2", 2, "");
  EXPECT_EQ(QuestState("Q1"), 2);
  // A completed objective does not fail.
  quests.ModifyObjective("O2", 3, "");
  EXPECT_EQ(ObjectiveState("O2"), 2);
  // Once completed, the quest stays at 2 although one of its objectives is told to go on to 4.
  quests.ModifyObjective("O1", 4, "");
  EXPECT_EQ(QuestState("Q1"), 2);
}

TEST_F(QuestControlTest, QueriesAndTheUnknownQuestFlag) {
  quests.SetQuestStatus("Q1", 1);
  EXPECT_TRUE(quests.IsQuestStatus("Q1", 1));
  EXPECT_FALSE(quests.IsQuestStatus("Q1", 2));
  // This has to come before the query for Q9, which sets the flag. Asking for a quest that exists
  // leaves it clear, whether the answer is yes or no.
  EXPECT_FALSE(quests.WasUnknownQuestQueried());
  EXPECT_FALSE(quests.IsQuestStatus("Q9", 0));
  EXPECT_TRUE(quests.WasUnknownQuestQueried());
  // Unknown keys are answered differently: a missing objective counts as state 0, while a missing
  // quest matches no state, not even 0.
  EXPECT_TRUE(quests.IsObjectiveStatus("O9", 0));
  EXPECT_FALSE(quests.IsObjectiveStatus("O9", 1));
  EXPECT_TRUE(quests.IsObjectiveStatus("O1", 1));
}

// A key that is already taken is neither refused nor merged. Both quests stay in the list, and a
// lookup by key stops at the older one.
TEST_F(QuestControlTest, ASecondQuestOfTheSameKeyIsFoundSecond) {
  quests.CreateQuest("Q1", "Again", "", 4);
  ASSERT_EQ(quests.GetQuests().size(), 2u);
  EXPECT_EQ(quests.FindQuest("Q1")->title, "Title");
}

// What each change posts, as a reader of the hub sees it, and the quest's
// state after it.
TEST_F(QuestControlTest, EachChangePostsItsMessagesAndAChangeThatIsRefusedNone) {
  using Event = QuestControl::Event;
  // Subscribed after the set-up, so the messages about Q1 are not in its queue and the first step
  // sees its own alone.
  QuestControl::Reader reader(quests);
  struct Step {
    const char* what;
    std::function<void()> change;
    std::vector<Event> posted;
    LONG questState;
  };
  // An event starts with its kind: 0 quest created, 1 quest state, 2 objective added, 3 objective
  // state. When the last objective completes, its message precedes the quest's. Objective D moves
  // the completed quest back to 1 and then to 3, and both times only the objective's message is
  // posted.
  const Step steps[] = {
      {"create", [&] { quests.CreateQuest("Q2", "Second", "About", 7); }, {{0, "Q2", 0, "About", "Second", 7}}, 0},
      {"add A", [&] { quests.AddObjective("A", "Q2", "a"); }, {{2, "A", 0, "a", "", 0}}, 0},
      {"add B", [&] { quests.AddObjective("B", "Q2", "b"); }, {{2, "B", 0, "b", "", 0}}, 0},
      {"add C", [&] { quests.AddObjective("C", "Q2", "c"); }, {{2, "C", 0, "c", "", 0}}, 0},
      {"active", [&] { quests.SetQuestStatus("Q2", 1); }, {{1, "Q2", 1}}, 1},
      {"active again", [&] { quests.SetQuestStatus("Q2", 1); }, {}, 1},
      {"lower", [&] { quests.SetQuestStatus("Q2", 0); }, {}, 1},
      {"own state, new text", [&] { quests.ModifyObjective("A", 1, "a again"); }, {{3, "A", 1}}, 1},
      {"first of three done", [&] { quests.ModifyObjective("A", 2, ""); }, {{3, "A", 2}}, 1},
      {"second of three done", [&] { quests.ModifyObjective("B", 2, ""); }, {{3, "B", 2}}, 1},
      {"last of three done", [&] { quests.ModifyObjective("C", 2, ""); }, {{3, "C", 2}, {1, "Q2", 2}}, 2},
      {"completed objective fails", [&] { quests.ModifyObjective("C", 3, ""); }, {}, 2},
      {"completed quest fails", [&] { quests.SetQuestStatus("Q2", 3); }, {}, 2},
      {"add D", [&] { quests.AddObjective("D", "Q2", "d"); }, {{2, "D", 0, "d", "", 0}}, 2},
      {"D active", [&] { quests.ModifyObjective("D", 1, ""); }, {{3, "D", 1}}, 1},
      {"D fails", [&] { quests.ModifyObjective("D", 3, ""); }, {{3, "D", 3}}, 3},
      {"failed disappears", [&] { quests.SetQuestStatus("Q2", 4); }, {{1, "Q2", 4}}, 4},
      {"unknown objective", [&] { quests.ModifyObjective("E", 1, "e"); }, {}, 4},
      {"unknown quest", [&] { quests.AddObjective("E", "Q9", "e"); }, {}, 4},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    // Take also empties the queue, so each comparison covers this step's messages and none left
    // from earlier ones.
    EXPECT_EQ(reader.Take(), step.posted);
    EXPECT_EQ(QuestState("Q2"), step.questState);
  }
  EXPECT_EQ(quests.FindObjective("A")->text, "a again");
}

// The hub keeps a message only for the readers subscribed when it was
// posted, each in its own queue; a reader outlives the quests it read.
TEST_F(QuestControlTest, MessagesGoOnlyToTheReadersThatListenedWhenTheyWerePosted) {
  // The set-up's quest and objectives went out to nobody.
  QuestControl::Reader late(quests);
  EXPECT_TRUE(late.Take().empty());
  QuestControl::Reader second(quests);
  quests.SetQuestStatus("Q1", 1);
  const std::vector<QuestControl::Event> posted = {{1, "Q1", 1}};
  EXPECT_EQ(late.Take(), posted);
  // Reading through one reader leaves the other's queue untouched, so the same message is still
  // here.
  EXPECT_EQ(second.Take(), posted);
  EXPECT_TRUE(late.Take().empty());

  // Held by pointer so that the quests can be destroyed before their reader, with a message still
  // unread. The reader then returns nothing, and its own destruction must also work without them.
  auto gone = std::make_unique<QuestControl>();
  QuestControl::Reader outliving(*gone);
  gone->CreateQuest("Q", "", "", 0);
  gone.reset();
  EXPECT_TRUE(outliving.Take().empty());
}

// ---- Saved form ----------------------------------------------------------------

QuestBytes OneQuestFixture() {
  // The order is the quest count, then key, title, description, number, state and objective count,
  // then each objective's key, text and state. The key of the shown quest and the one-byte
  // unknown-quest flag close the list.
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
  // States are taken as stored: the quest stays at 1 although its only objective is at 2, which
  // would have completed it during play.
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
  // The cuts fall before the count, inside it, right after the first key (4 + 4 + 2 = 10 bytes)
  // and just before the last byte. The last one shows that even a nearly complete read must not
  // replace the list.
  for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{10}, whole.size() - 1})
    cases.push_back({std::vector<BYTE>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)),
                     XXX_E_STREAMREAD});
  // Counts at their bound read on (and run out of bytes); one past is bad.
  cases.push_back({QuestBytes().U32(QuestControl::kMaxQuests).b, XXX_E_STREAMREAD});
  // No bytes follow the count, so this code proves that the bound is checked before reading on.
  cases.push_back({QuestBytes().U32(QuestControl::kMaxQuests + 1).b, XXX_E_BADFORMAT});
  cases.push_back({QuestBytes().U32(1).U32(QuestControl::kMaxTextSize).b, XXX_E_STREAMREAD});
  cases.push_back({QuestBytes().U32(1).U32(QuestControl::kMaxTextSize + 1).b, XXX_E_BADFORMAT});
  cases.push_back({QuestBytes().U32(1).Text("Q").Text("").Text("").U32(0).U32(0).U32(QuestControl::kMaxObjectives + 1).b,
                   XXX_E_BADFORMAT});
  // As a signed number this is -1, which would slip under a signed upper bound.
  cases.push_back({QuestBytes().U32(0xFFFFFFFFu).b, XXX_E_BADFORMAT});
  for (const Case& c : cases) {
    QuestControl quests;
    // A list that already holds a quest shows whether a failed read cleared or partly replaced it.
    quests.CreateQuest("Kept", "T", "D", 1);
    EXPECT_EQ(LoadQuests(quests, c.bytes), c.code) << c.bytes.size();
    ASSERT_EQ(quests.GetQuests().size(), 1u);
    EXPECT_EQ(quests.GetQuests()[0].key, "Kept");
  }
}

TEST(QuestListSave, TheLongestTextGoesAndComesBack) {
  QuestControl quests;
  // The bound itself is allowed, so a title of exactly this size must survive both writing and
  // reading.
  quests.CreateQuest("Q", std::string(QuestControl::kMaxTextSize, 't'), "", 0);
  QuestControl back;
  ASSERT_EQ(LoadQuests(back, SaveQuests(quests)), 0u);
  EXPECT_EQ(back.FindQuest("Q")->title.size(), QuestControl::kMaxTextSize);
}

}  // namespace
