/*
 * Drives an event sink list through adding, removing, moving and broadcasting, above all when a
 * sink's callback changes the list that is calling it. The fixture makes targets and counting
 * sinks, a test attaches them to a list of its own, and a broadcast reaches STarget::On, which
 * writes to the shared log and then runs the action the test planted. The log therefore shows
 * which sinks were reached, in what order, and where a change took hold. Lists are locals of the
 * test bodies, so they end before the fixture's sinks do.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/GuiEventSinks.h"

namespace {

using CIntList = CEventSinkList<INT, INT>;
using CIntSink = CEventSink<INT, INT>;

// A sink target that records its calls by name and runs an action during
// the call.
struct STarget {
  std::string name;
  // Must be set before the first call: On writes through it without a check.
  std::vector<std::string>* log = nullptr;
  INT answer = 0;
  std::function<void()> during;
  INT On(INT value) {
    // Logged before the action runs, so a call that removes its sink or destroys the list still
    // leaves its entry.
    log->push_back(name + ":" + std::to_string(value));
    if (during) during();
    // Read after the action, so an action may drop sinks or the list but not this target.
    return answer;
  }
};

// A sink that counts its connections.
class CCountingSink : public CIntSink {
 public:
  explicit CCountingSink(STarget* target) : CIntSink(target, &STarget::On) {}
  INT OnConnect(List* list) override {
    // Counted before the base class acts, so the count holds whatever the base answers.
    ++nConnects;
    return CIntSink::OnConnect(list);
  }
  INT OnDisconnect() override {
    ++nDisconnects;
    return CIntSink::OnDisconnect();
  }
  int nConnects = 0;
  int nDisconnects = 0;
};

class EventSinkListTest : public ::testing::Test {
 protected:
  // n sinks named A, B, C... answering the given values.
  void Make(std::vector<INT> answers) {
    for (std::size_t i = 0; i < answers.size(); ++i) {
      auto target = std::make_unique<STarget>();
      // Names restart at 'A' on each call: Make({0, -4, 5}) gives A, B and C those answers in
      // turn.
      target->name = std::string(1, static_cast<char>('A' + i));
      target->log = &m_Log;
      target->answer = answers[i];
      // The sink takes the target's address before the pointer moves into the vector; the move
      // leaves the object where it is.
      m_Sinks.push_back(std::make_unique<CCountingSink>(target.get()));
      m_Targets.push_back(std::move(target));
    }
  }
  void AddAll(CIntList& list) {
    for (auto& sink : m_Sinks) list.Add(sink.get());
  }

  std::vector<std::string> m_Log;
  std::vector<std::unique_ptr<STarget>> m_Targets;
  // Declared after the targets and so destroyed before them, since the sinks point at the targets.
  std::vector<std::unique_ptr<CCountingSink>> m_Sinks;
};

TEST_F(EventSinkListTest, AddingASinkTwiceKeepsOneNodeAndConnectsOnce) {
  Make({0});
  CIntList list;
  EXPECT_EQ(list.Add(m_Sinks[0].get()), 1);
  // The answer tells a new sink from one already there, and a repeat does not reach OnConnect.
  EXPECT_EQ(list.Add(m_Sinks[0].get()), 0);
  EXPECT_EQ(list.GetNodeCount(), 1);
  EXPECT_EQ(m_Sinks[0]->nConnects, 1);
  EXPECT_EQ(m_Sinks[0]->GetList(), &list);
  list.Broadcast<CCollectAll<INT>>(7);
  EXPECT_EQ(m_Log, std::vector<std::string>{"A:7"});
}

TEST_F(EventSinkListTest, RemoveDropsEveryNodeOfTheSinkAndAnswersItsDisconnect) {
  Make({0, 0});
  CIntList list;
  AddAll(list);
  EXPECT_EQ(list.Remove(m_Sinks[0].get()), 1);
  EXPECT_EQ(list.Remove(m_Sinks[0].get()), 0);  // no longer there
  EXPECT_EQ(m_Sinks[0]->nDisconnects, 1);
  EXPECT_EQ(m_Sinks[0]->GetList(), nullptr);
  EXPECT_EQ(list.GetNodeCount(), 1);
  // Clearing disconnects the sinks still attached, which gives B its one disconnect.
  list.Clear();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(m_Sinks[1]->nDisconnects, 1);
}

TEST_F(EventSinkListTest, CollectorsAnswerAndStopAsTheirKindSays) {
  struct Case {
    const char* kind;
    std::vector<INT> answers;
    INT result;
    std::vector<std::string> called;
  };
  // "last" takes the final sink's answer even when it is zero, so {4, 3, 0} gives 0. The two
  // "first" kinds stop at the answer they take: {7, 0, 0} never gets past A.
  const Case cases[] = {
      {"all", {0, 3, 5}, 0, {"A:1", "B:1", "C:1"}},
      {"last", {4, 3, 0}, 0, {"A:1", "B:1", "C:1"}},
      {"last", {0, 0, 9}, 9, {"A:1", "B:1", "C:1"}},
      {"first true", {0, 2, 5}, 2, {"A:1", "B:1"}},
      {"first true", {0, 0, 0}, 0, {"A:1", "B:1", "C:1"}},
      {"first non-zero", {0, -4, 5}, -4, {"A:1", "B:1"}},
      {"first non-zero", {7, 0, 0}, 7, {"A:1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    m_Log.clear();
    // Sinks go before the targets they point at; the previous case's list has already left scope.
    m_Sinks.clear();
    m_Targets.clear();
    Make(c.answers);
    CIntList list;
    AddAll(list);
    const std::string kind = c.kind;
    // No row expects -1000, so a kind that matches no branch below fails.
    INT result = -1000;
    if (kind == "all") result = list.Broadcast<CCollectAll<INT>>(1);
    if (kind == "last") result = list.Broadcast<CCollectLast<INT>>(1);
    if (kind == "first true") result = list.Broadcast<CCollectFirstTrue<INT>>(1);
    if (kind == "first non-zero") result = list.Broadcast<CCollectFirstNonZero<INT>>(1);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(m_Log, c.called);
  }
}

TEST_F(EventSinkListTest, ASinkRemovingItselfLetsTheBroadcastGoOn) {
  Make({0, 0, 0});
  CIntList list;
  AddAll(list);
  m_Targets[1]->during = [&] { list.Remove(m_Sinks[1].get()); };
  list.Broadcast<CCollectAll<INT>>(1);
  EXPECT_EQ(m_Log, (std::vector<std::string>{"A:1", "B:1", "C:1"}));
  // The node went when the broadcast ended.
  EXPECT_EQ(list.GetNodeCount(), 2);
  m_Log.clear();
  list.Broadcast<CCollectAll<INT>>(2);
  EXPECT_EQ(m_Log, (std::vector<std::string>{"A:2", "C:2"}));
}

TEST_F(EventSinkListTest, ASinkRemovingOrDestroyingTheNextSinkSkipsIt) {
  Make({0, 0, 0});
  CIntList list;
  AddAll(list);
  m_Targets[0]->during = [&] { m_Sinks[1].reset(); };  // the sink's destruction disconnects it
  list.Broadcast<CCollectAll<INT>>(1);
  EXPECT_EQ(m_Log, (std::vector<std::string>{"A:1", "C:1"}));
  EXPECT_EQ(list.GetNodeCount(), 2);
}

TEST_F(EventSinkListTest, ClearingDuringABroadcastEndsItWithoutReadingFreedNodes) {
  Make({0, 0, 0});
  CIntList list;
  AddAll(list);
  m_Targets[0]->during = [&] { list.Clear(); };
  list.Broadcast<CCollectAll<INT>>(1);
  EXPECT_EQ(m_Log, std::vector<std::string>{"A:1"});
  EXPECT_EQ(list.GetNodeCount(), 0);
  // C was never called, yet clearing disconnected it too.
  EXPECT_EQ(m_Sinks[2]->nDisconnects, 1);
  // Sinks can come back afterwards.
  list.Add(m_Sinks[2].get());
  m_Log.clear();
  list.Broadcast<CCollectAll<INT>>(2);
  EXPECT_EQ(m_Log, std::vector<std::string>{"C:2"});
}

TEST_F(EventSinkListTest, DestroyingTheListDuringABroadcastEndsIt) {
  Make({0, 5, 0});
  auto list = std::make_unique<CIntList>();
  AddAll(*list);
  // The action empties the unique_ptr in the middle of the call, so the call starts through a
  // plain pointer that is not used again.
  CIntList* raw = list.get();
  m_Targets[0]->during = [&] { list.reset(); };
  // B would answer 5 if it were reached, so 0 shows that the broadcast stopped after A.
  EXPECT_EQ(raw->Broadcast<CCollectFirstNonZero<INT>>(1), 0);
  EXPECT_EQ(m_Log, std::vector<std::string>{"A:1"});
  EXPECT_EQ(m_Sinks[1]->GetList(), nullptr);
}

TEST_F(EventSinkListTest, ANestedBroadcastKeepsRemovedNodesForTheOuterOne) {
  Make({0, 0, 0});
  CIntList list;
  AddAll(list);
  bool nested = false;
  m_Targets[0]->during = [&] {
    // A is called again by the inner broadcast; without the flag it would start another one
    // without end.
    if (nested) return;
    nested = true;
    m_Targets[1]->during = [&] { list.Remove(m_Sinks[2].get()); };
    list.Broadcast<CCollectAll<INT>>(9);
  };
  list.Broadcast<CCollectAll<INT>>(1);
  // The inner broadcast logs A:9 and B:9, where B removes C. The outer one then goes on to B:1,
  // whose second removal finds nothing, and skips C.
  EXPECT_EQ(m_Log, (std::vector<std::string>{"A:1", "A:9", "B:9", "B:1"}));
  EXPECT_EQ(list.GetNodeCount(), 2);
}

TEST_F(EventSinkListTest, ReconnectMovesTheSinkAndAPlainFunctionAnswersZero) {
  Make({3});
  CIntList first;
  CIntList second;
  first.Add(m_Sinks[0].get());
  m_Sinks[0]->Reconnect(&second);
  EXPECT_TRUE(first.IsEmpty());
  EXPECT_EQ(m_Sinks[0]->GetList(), &second);
  EXPECT_EQ(second.GetCount(), 1);
  EXPECT_EQ(m_Sinks[0]->nConnects, 2);
  m_Log.clear();
  second.Broadcast<CCollectAll<INT>>(4);
  EXPECT_EQ(m_Log, std::vector<std::string>{"A:4"});

  static int s_nCalls = 0;
  // A lambda without captures can only count in a static, which keeps its value when the test is
  // repeated in one process.
  s_nCalls = 0;
  CIntSink plain([](INT) { ++s_nCalls; });
  first.Add(&plain);
  EXPECT_EQ(first.Broadcast<CCollectLast<INT>>(1), 0);
  EXPECT_EQ(s_nCalls, 1);
}

TEST_F(EventSinkListTest, AMovedSinkForgetsItsNewListWhenThatListEnds) {
  Make({0});
  {
    CIntList moved;
    m_Sinks[0]->Reconnect(&moved);
  }
  // The sink's own end then touches no list.
  EXPECT_EQ(m_Sinks[0]->GetList(), nullptr);
  // Reconnecting to no list is allowed for a sink that is already detached.
  m_Sinks[0]->Reconnect(nullptr);
  EXPECT_EQ(m_Sinks[0]->GetList(), nullptr);
}

}  // namespace
