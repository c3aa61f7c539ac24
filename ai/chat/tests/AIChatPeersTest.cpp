// The ally chat between two peers: each machine runs its own copy of the
// computer player of slot 1; machine A plays the leading human (slot 0),
// machine B the allied human of slot 2. A fake game peer carries the AI
// chat messages the machines send: it reads each record with the game
// messages' reader and hands an accepted one to the copy on every machine,
// in the order sent, before the machines think.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/chat/tests/AIChatTestSupport.h"
#include "ai/strategy/AIRaceSkirmish.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/objects/XxxMemStream.h"
#include "net/NetGameMessages.h"

namespace {

class AIChatPeers : public AIChatTest {
 protected:
  struct SMachine {
    BYTE ucLocal;
    CAIPlayer* pPlayer;
  };
  struct SQueued {
    BYTE ucSender;
    std::vector<BYTE> record;
  };

  void SetUp() override {
    AIChatTest::SetUp();
    s_pPeers = this;
    AISetChatHooks(&kHooks);
    CAIPlayer& second = NewPlayer(kAITestSlot);
    AIGetTeam(&second)->m_nLeader = kChatLeader;
    machines = {{kChatLeader, player}, {kChatAlly, &second}};
  }
  void TearDown() override {
    s_pPeers = nullptr;
    AIChatTest::TearDown();
  }

  static void Send(BYTE player, const BYTE* payload, DWORD size) {
    SNetMsgAIChat message;
    message.payload.assign(payload, payload + size);
    s_pPeers->queue.push_back({player, NetEncode(message)});
  }
  static void Say(int ai, const char* text) { SChatCaught::said.push_back({g_ucLocalPlayerSlot, ai, text}); }
  static inline const SAIChatHooks kHooks = {.pfnSendMessage = &Send, .pfnSay = &Say};
  static inline AIChatPeers* s_pPeers = nullptr;

  // The records sent so far, read and handed to every machine's copy.
  void Carry(DWORD time) {
    SAITestClock::dwTime = time;
    for (const SQueued& q : queue) {
      SNetMsgAIChat message;
      const DWORD code = NetDecode(q.record.data(), static_cast<DWORD>(q.record.size()), message);
      refusals.push_back(code);
      if (code != 0) continue;
      for (const SMachine& m : machines) {
        SetLocal(m.ucLocal);
        AIGetChat(m.pPlayer)->OnMessage(q.ucSender, message.payload.data(), static_cast<DWORD>(message.payload.size()));
      }
    }
    queue.clear();
  }
  // One chat think on every machine, then the records they sent carried.
  void Frame(DWORD time) {
    SAITestClock::dwTime = time;
    for (const SMachine& m : machines) {
      SetLocal(m.ucLocal);
      AIGetChat(m.pPlayer)->Think();
    }
    Carry(time);
  }
  // What one machine's human types (it reaches that machine's copy only).
  void Type(int machine, const char* text) {
    SetLocal(machines[machine].ucLocal);
    AIGetChat(machines[machine].pPlayer)->OnAllyChat(machines[machine].ucLocal, text);
  }
  // The copy's state: the team part, then the chat's.
  std::vector<BYTE> State(CAIPlayer* copy) {
    CXxxDArrayBase array;
    {
      CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
      AIResetCheckWords(stream);
      AISetStreamPlayer(&stream, copy);
      copy->m_pCurrentArchive = &stream;
      AIGetTeam(copy)->SerializeState(stream);
      AIGetChat(copy)->WriteState(stream);
      copy->m_pCurrentArchive = nullptr;
      AISetStreamPlayer(nullptr, nullptr);
    }
    return std::vector<BYTE>(array.GetItems(), array.GetItems() + array.GetCount());
  }
  void ExpectSameState() { EXPECT_EQ(State(machines[0].pPlayer), State(machines[1].pPlayer)); }

  std::vector<SMachine> machines;
  std::vector<SQueued> queue;
  std::vector<DWORD> refusals;
};

TEST_F(AIChatPeers, AnOrderActsOnEveryCopyAndIsAnsweredOnceByItsGiversMachine) {
  Type(0, "Follow me");
  Type(1, "Do siege");  // not the leader: nothing leaves machine B
  Frame(300);
  EXPECT_EQ(refusals, std::vector<DWORD>{0});
  Frame(400);
  for (const SMachine& m : machines) EXPECT_EQ(AIGetTeam(m.pPlayer)->m_nRole, 3);
  ASSERT_EQ(SChatCaught::said.size(), 1u);
  EXPECT_EQ(SChatCaught::said[0].machine, kChatLeader);
  EXPECT_EQ(SChatCaught::said[0].ai, kAITestSlot);
  EXPECT_EQ(SChatCaught::said[0].text, "Yes master, I follow your lead.");
  ExpectSameState();
  // B's human takes the lead and orders: B's machine answers.
  SChatCaught::said.clear();
  Type(1, "I'm the leader");
  Frame(500);
  Frame(600);
  // Machine B's copy knows its leader now: the order leaves it.
  Type(1, "On your own");
  Frame(700);
  Frame(800);
  for (const SMachine& m : machines) {
    EXPECT_EQ(AIGetTeam(m.pPlayer)->m_nLeader, kChatAlly);
    EXPECT_EQ(AIGetTeam(m.pPlayer)->m_nRole, 0);
  }
  ASSERT_EQ(SChatCaught::said.size(), 2u);
  for (const auto& s : SChatCaught::said) EXPECT_EQ(s.machine, kChatAlly);
  ExpectSameState();
}

TEST_F(AIChatPeers, AForgedOrBadMessageChangesNothingOnAnyMachine) {
  // The state as of the time the messages come (the chat's record holds
  // the game time).
  SAITestClock::dwTime = 100;
  const std::vector<BYTE> before = State(machines[0].pPlayer);
  auto send = [&](BYTE sender, std::vector<BYTE> payload) { Send(sender, payload.data(), static_cast<DWORD>(payload.size())); };
  // B sends in A's name; B, not leading, orders; an enemy orders in his
  // own name; a record cut short.
  send(kChatAlly, Order(kChatLeader, kAIChatFollow));
  std::vector<BYTE> siege = Order(kChatAlly, kAIChatSiege);
  siege.push_back(0);
  send(kChatAlly, siege);
  send(kChatEnemy, Order(kChatEnemy, kAIChatFollow));
  std::vector<BYTE> cut = Order(kChatLeader, kAIChatLeader);
  send(kChatLeader, cut);
  Carry(100);
  Frame(100);
  // Only the cut record is the reader's; the copies drop the others.
  EXPECT_EQ(refusals, (std::vector<DWORD>{0, 0, 0, kNetRecordCut}));
  for (const SMachine& m : machines) EXPECT_TRUE(AIGetChat(m.pPlayer)->GetIncoming().empty());
  EXPECT_EQ(State(machines[0].pPlayer), before);
  ExpectSameState();
  EXPECT_TRUE(SChatCaught::said.empty());
}

TEST_F(AIChatPeers, ANameWithANewlineIsEchoedWithoutItAndBothCopiesAgree) {
  Type(0, "Change strat to Rush\nExit");
  Frame(100);
  Frame(200);
  ASSERT_EQ(SChatCaught::said.size(), 1u);
  // No race tactic in the fixture: the copies refuse alike.
  EXPECT_EQ(SChatCaught::said[0].text, "I don't want to change my strat!");
  for (const SMachine& m : machines) (void)AINew<CAITactics_Human_Multi5>(m.pPlayer, m.pPlayer);
  SChatCaught::said.clear();
  Type(0, "Change strat to Rush\nExit");
  Frame(300);
  Frame(400);
  ASSERT_EQ(SChatCaught::said.size(), 1u);
  EXPECT_EQ(SChatCaught::said[0].text, "I don't know the Rush?Exit strat.");
}

TEST_F(AIChatPeers, ASavedPendingOrderAndSignalContinueWithTheSameAnswerAtTheSameTime) {
  Type(0, "Attack my signal");
  Frame(1000);
  Frame(1100);
  // Saved now, continued on a third copy that takes machine B's place.
  const std::vector<BYTE> saved = [&] {
    CXxxDArrayBase array;
    {
      CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
      AIGetChat(machines[0].pPlayer)->WriteState(stream);
    }
    return std::vector<BYTE>(array.GetItems(), array.GetItems() + array.GetCount());
  }();
  CAIPlayer& continued = NewPlayer(kAITestSlot);
  AIGetTeam(&continued)->m_nLeader = kChatLeader;
  {
    std::vector<BYTE> bytes = saved;
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
    AIGetChat(&continued)->ReadState(stream);
  }
  // The continued copy plays on machine A's side, beside the original.
  machines = {{kChatLeader, machines[0].pPlayer}, {kChatLeader, &continued}};
  SChatCaught::said.clear();
  Frame(5200);
  SetLocal(kChatLeader);
  AIGetChat(machines[0].pPlayer)->OnAllySignal(kChatLeader, Cell(12, 13));
  Frame(5300);
  Frame(5400);
  // Each copy: the reminder at 5200, the attack on the signal at 5400.
  ASSERT_EQ(SChatCaught::said.size(), 4u);
  EXPECT_EQ(SChatCaught::said[0].text, "Still waiting for your signal master");
  EXPECT_EQ(SChatCaught::said[1].text, SChatCaught::said[0].text);
  EXPECT_EQ(SChatCaught::said[2].text, "I attack your signal master.");
  EXPECT_EQ(SChatCaught::said[3].text, SChatCaught::said[2].text);
  ExpectSameState();
  EXPECT_TRUE(AIGetTeam(&continued)->m_SignalPos.Equals(Cell(12, 13)));
}

}  // namespace
