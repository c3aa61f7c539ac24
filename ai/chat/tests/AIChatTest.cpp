// The ally chat: which lines of the humans become which orders, what each
// order does and answers, the pending order waiting for a signal, the
// checks of an order's sender, and the saved chat state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/chat/tests/AIChatTestSupport.h"
#include "ai/strategy/AIRaceSkirmish.h"
#include "ai/strategy/AIStrategyCenter.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "world/attributes/combat/AttackController.h"
#include "world/tests/TestWorld.h"

namespace {

using AIChat = AIChatTest;

// Joins the values as little-endian 32-bit fields, four bytes per word, so a row can state a
// payload as the numbers of its layout. Arguments of one byte and the bytes of a name can't go
// through here; the tests append those by hand.
std::vector<BYTE> Words(std::initializer_list<DWORD> words) {
  std::vector<BYTE> out;
  for (DWORD w : words) AIChatPutDword(out, w);
  return out;
}

// Calls EncodeLine directly, so neither the outgoing queue nor a think takes part. The table fixes
// both the wording the encoder accepts and the exact bytes it writes for it.
TEST_F(AIChat, EachLineBecomesItsOrderOrNothing) {
  auto withByte = [](std::vector<BYTE> v, BYTE b) {
    v.push_back(b);
    return v;
  };
  // The length field before the name does not count the closing zero: "Rush" is announced as 4 but
  // takes 5 bytes. Its whole payload is 25 bytes: the 12-byte head, 4 for the kind, 4 for the
  // length and these 5.
  auto withName = [](std::vector<BYTE> v, const std::string& name) {
    v.insert(v.end(), name.begin(), name.end());
    v.push_back(0);
    return v;
  };
  const struct {
    BYTE player;
    const char* text;
    std::vector<BYTE> order;  // after the head; empty: nothing written
  } cases[] = {
      {kChatLeader, ".ai1 Yes master, I attack.", {}},
      {kChatLeader, ".Follow me", {}},
      // Anyone allied may say he leads; the other commands only the leader.
      {kChatAlly, "I'm the leader", Words({1, kChatAlly})},
      {kChatAlly, "Follow me", {}},
      {kChatAlly, "Change strat to Rush", {}},
      {kChatLeader, "I'm the leader", Words({1, kChatLeader})},
      {kChatLeader, "Fly up", withByte(Words({17}), 1)},
      {kChatLeader, "Touch down", withByte(Words({17}), 0)},
      {kChatLeader, "Avoid peacefull targets", Words({15})},
      {kChatLeader, "Attack peacefull targets", Words({16})},
      {kChatLeader, "Attack my signal", Words({9})},
      {kChatLeader, "Defend my signal", Words({10})},
      {kChatLeader, "Attack!", Words({7})},
      {kChatLeader, "Kamikaze!", Words({7})},
      {kChatLeader, "Follow me", Words({2})},
      {kChatLeader, "On your own", Words({3})},
      {kChatLeader, "Defend yourself", Words({3})},
      {kChatLeader, "No siege", withByte(Words({4}), 0)},
      {kChatLeader, "Stop siege", withByte(Words({4}), 0)},
      {kChatLeader, "Do siege", withByte(Words({4}), 1)},
      {kChatLeader, "Your strat?", Words({5, 1})},
      {kChatLeader, "Your AG strat?", Words({5, 1})},
      {kChatLeader, "Strat?", Words({5, 1})},
      {kChatLeader, "Your AA strat?", Words({5, 2})},
      {kChatLeader, "Set DimensionGate enter to army", Words({14})},
      {kChatLeader, "Prepare DimensionGate", Words({12})},
      {kChatLeader, "Is DimensionGate prepared", Words({13})},
      {kChatLeader, "CreateDimensionGate", Words({11})},
      {kChatLeader, "Change strat to Rush", withName(Words({6, 1, 4}), "Rush")},
      {kChatLeader, "Change AA strat to Knight", withName(Words({6, 2, 6}), "Knight")},
      {kChatLeader, "Change drop strat to AllAir", withName(Words({6, 3, 6}), "AllAir")},
      {kChatLeader, "Change strat to ", withName(Words({6, 1, 0}), "")},
      // Whole texts only, case and all.
      {kChatLeader, "follow me", {}},
      {kChatLeader, "Follow me!", {}},
      {kChatLeader, "Signal", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh line per row, with bHasPos left false. That matters for the "Signal" row: the word
    // typed without a map position is expected to write nothing, unlike the line OnAllySignal
    // makes.
    CAIP_Chat::CProChatLine line;
    line.text = c.text;
    line.ucPlayer = c.player;
    std::vector<BYTE> out;
    const bool wrote = chat->EncodeLine(line, out);
    // An empty order marks a row whose line must be refused, so a row can't expect an order of no
    // bytes. For a refused line only the return value is compared, not what is in the output.
    EXPECT_EQ(wrote, !c.order.empty());
    if (!wrote) continue;
    // These two words are only the first 8 bytes of the 12-byte head. The third, the order code,
    // is the first word of the row's own order, which is why a row such as "Follow me" begins with
    // 2.
    std::vector<BYTE> expected = Words({kAITestSlot, c.player});
    expected.insert(expected.end(), c.order.begin(), c.order.end());
    EXPECT_EQ(out, expected);
  }
}

// Follows one signal from the human's machine to the sent message: OnAllySignal queues a line, and
// the next think encodes it and passes it to the send hook. The order's effect is not part of this
// test, since nothing is delivered back.
TEST_F(AIChat, OnlyAnAlliedHumansSignalMakesALineAndItBecomesCodeEight) {
  const MapPos at = Cell(20, 24);
  ASSERT_TRUE(at.IsValid());
  // The computer player's own slot stands beside the enemy and the neutral because a player's
  // signal must not become an order to himself.
  for (BYTE nobody : {kChatEnemy, kChatNeutral, static_cast<BYTE>(kAITestSlot)}) chat->OnAllySignal(nobody, at);
  EXPECT_TRUE(chat->GetOutgoing().empty());
  chat->OnAllySignal(kChatAlly, at);
  ASSERT_EQ(chat->GetOutgoing().size(), 1u);
  EXPECT_EQ(chat->GetOutgoing().front().text, "Signal");
  // The line goes out as the local player's message: code 8 and the
  // position, from a human who does not even lead.
  SetLocal(kChatAlly);
  // Think takes the line out of the queue and sends it in the same call. The ally is made the
  // local player first, because the message goes out in the local player's name.
  ThinkChat(500);
  EXPECT_TRUE(chat->GetOutgoing().empty());
  ASSERT_EQ(SChatCaught::sent.size(), 1u);
  EXPECT_EQ(SChatCaught::sent[0].player, kChatAlly);
  std::vector<BYTE> expected = Words({kAITestSlot, kChatAlly, kAIChatSignal});
  AIChatPutPos(expected, at);
  EXPECT_EQ(SChatCaught::sent[0].payload, expected);
  // A check on the expected bytes themselves: 12 for the head and 28 for the position, 40 in all.
  EXPECT_EQ(expected.size(), kAIChatHeadBytes + kAIChatPosBytes);
  // A chat text of an enemy makes no line; an ally's answer line makes one
  // that sends nothing.
  chat->OnAllyChat(kChatEnemy, "Follow me");
  EXPECT_TRUE(chat->GetOutgoing().empty());
  chat->OnAllyChat(kChatLeader, ".ai4 Yes master, I attack.");
  // The think consumes the answer line without sending. The count of 1 below is still the signal
  // sent at 500, as the caught messages are not cleared in between.
  ThinkChat(600);
  EXPECT_EQ(SChatCaught::sent.size(), 1u);
}

// The attack order has two outcomes, depending on whether a signal is stored when it runs. It does
// not wait for one, unlike code 9.
TEST_F(AIChat, AttackWithoutASignalClearsTheTargetAndWithOneAttacksIt) {
  // An old target is planted so that the check for an invalid position below proves the attack
  // cleared it, and does not merely find a position that was never set.
  team->m_SignalPos = Cell(5, 5);
  Deliver(Order(kChatLeader, kAIChatAttack), kChatLeader, 1000);
  ThinkChat(1000);
  EXPECT_EQ(team->m_bAttackSignal, 1);
  EXPECT_EQ(team->m_bDefendSignal, 0);
  EXPECT_FALSE(team->m_SignalPos.IsValid());
  EXPECT_EQ(SChatCaught::Texts(), std::vector<std::string>{"Yes master, I attack."});
  // A signal, then the attack: the signal is the target and is gone.
  const MapPos at = Cell(30, 12);
  std::vector<BYTE> signal = Order(kChatLeader, kAIChatSignal);
  AIChatPutPos(signal, at);
  // Set by hand so that the attack has something to undo: attacking and defending a signal exclude
  // each other, and the later order wins.
  team->m_bDefendSignal = 1;
  Deliver(signal, kChatLeader, 2000);
  // Signal and attack wait for the same think and run in the order delivered. The other way round,
  // the attack would find no signal and clear the target as in the first half.
  Deliver(Order(kChatLeader, kAIChatAttack), kChatLeader, 2000);
  ThinkChat(2000);
  EXPECT_EQ(team->m_bAttackSignal, 1);
  EXPECT_EQ(team->m_bDefendSignal, 0);
  EXPECT_TRUE(team->m_SignalPos.Equals(at));
  // A signal time of 0 means no signal is stored. The attack uses the signal up, so a second
  // attack order would not go to the same place again.
  EXPECT_EQ(chat->m_dwSignalTime, 0u);
  EXPECT_FALSE(chat->m_SignalPos.IsValid());
  EXPECT_EQ(SChatCaught::said.back().text, "I attack your signal master.");
}

// Fixes the limits of the wait to the millisecond. Both are exceeded only by more than their
// value: an age of exactly 4,000 or 8,000 ms still changes nothing.
TEST_F(AIChat, ASignalOrderWaitsRemindsAndGivesUp) {
  Deliver(Order(kChatLeader, kAIChatAttackSignal), kChatLeader, 10000);
  // A signal order goes straight into the pending queue at delivery, without a think. Code that
  // looks for waiting orders in the incoming queue alone would miss it.
  EXPECT_TRUE(chat->GetIncoming().empty());
  ASSERT_EQ(chat->GetPending().size(), 1u);
  ThinkChat(10000);
  ThinkChat(14000);  // 4,000 ms: not more than that yet
  // 4,001 ms after the first answer, so the reminder is due. The think at 18000 then comes 3,999
  // ms after this one and must not remind again, which keeps the list below at two texts.
  ThinkChat(14001);
  ThinkChat(18000);  // 8,000 ms old: not more
  EXPECT_EQ(SChatCaught::Texts(),
            (std::vector<std::string>{"Waiting for your signal master", "Still waiting for your signal master"}));
  // The order arrived at 10000 and is now 8,001 ms old. It is given up with one last answer and
  // leaves the queue.
  ThinkChat(18001);
  EXPECT_EQ(SChatCaught::said.back().text, "I won't wait for your signal any longer");
  EXPECT_TRUE(chat->GetPending().empty());
  // Giving up must not carry out the order: the attack flag stays as it was before.
  EXPECT_EQ(team->m_bAttackSignal, 0);
  // The answers went to the machine of the human who gave the order only.
  for (const auto& s : SChatCaught::said) EXPECT_EQ(s.machine, kChatLeader);
}

// The age of the signal and the age of the order are separate limits. A stale signal is thrown
// away, but the order that found it goes on waiting for another.
TEST_F(AIChat, ASignalTooOldIsDroppedAndTheOrderKeepsWaiting) {
  std::vector<BYTE> signal = Order(kChatLeader, kAIChatSignal);
  AIChatPutPos(signal, Cell(8, 9));
  Deliver(signal, kChatLeader, 1000);
  ThinkChat(1000);
  EXPECT_EQ(chat->m_dwSignalTime, 1000u);
  // The signal came at 1000, so at 9001 it is 8,001 ms old, one more than allowed. At 9000 it
  // would still have been used.
  Deliver(Order(kChatLeader, kAIChatDefendSignal), kChatLeader, 9001);
  ThinkChat(9001);
  EXPECT_EQ(chat->m_dwSignalTime, 0u);
  EXPECT_EQ(chat->GetPending().size(), 1u);
  EXPECT_EQ(team->m_bDefendSignal, 0);
  EXPECT_EQ(SChatCaught::Texts(), std::vector<std::string>{"Waiting for your signal master"});
  // A fresh signal: the order runs on it.
  signal = Order(kChatLeader, kAIChatSignal);
  AIChatPutPos(signal, Cell(40, 41));
  Deliver(signal, kChatLeader, 9500);
  // One think is enough, because incoming orders run before the pending one: the signal is stored
  // first and the waiting order finds it in the same call.
  ThinkChat(9500);
  EXPECT_TRUE(chat->GetPending().empty());
  EXPECT_EQ(team->m_bDefendSignal, 1);
  EXPECT_TRUE(team->m_SignalPos.Equals(Cell(40, 41)));
  EXPECT_EQ(SChatCaught::said.back().text, "I defend your signal master.");
}

// Runs the orders one after another on the same team, so the order of the rows matters to the
// checks after the loop. The fixture has no race tactic, which is why the strategy change and the
// flight are refused.
TEST_F(AIChat, TheOrdersOfTheTeamAnswerAsTheySay) {
  const struct {
    std::vector<BYTE> order;
    const char* answer;
  } cases[] = {
      {Words({kAITestSlot, kChatLeader, 2}), "Yes master, I follow your lead."},
      {Words({kAITestSlot, kChatLeader, 3}), "Yes master, I'm on my own."},
      {[] {
         // The argument of this order is a single byte. Adding it as another word would write four
         // bytes, a different payload from the one the layout names.
         auto v = Words({kAITestSlot, kChatLeader, 4});
         v.push_back(0);
         return v;
       }(),
       "Yes master, I stop building siege weapons"},
      {[] {
         auto v = Words({kAITestSlot, kChatLeader, 4});
         v.push_back(1);
         return v;
       }(),
       "Yes master, I'will build siege weapons"},
      {Words({kAITestSlot, kChatLeader, 5, 1}), "My strat is Free Master"},
      {Words({kAITestSlot, kChatLeader, 5, 2}), "My AA strat is Free Master"},
      {Words({kAITestSlot, kChatLeader, 13}), "No, I'm not preparing DimensionGate."},
      {Words({kAITestSlot, kChatLeader, 14}), "I'm not preparing a DimensionGate."},
      {[] {
         auto v = Words({kAITestSlot, kChatLeader, 17});
         v.push_back(1);
         return v;
       }(),
       "No master, my warriors can't fly."},
      {StrategyOrder(kChatLeader, 1, "Rush"), "I don't want to change my strat!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // The whole list of texts is compared with one answer, so texts of the row before must be
    // gone. This also proves that each of these orders answers exactly once.
    SChatCaught::said.clear();
    Deliver(c.order, kChatLeader, 3000);
    ThinkChat(3000);
    EXPECT_EQ(SChatCaught::Texts(), std::vector<std::string>{c.answer});
  }
  // These are the values after the last order of each sort: siege was stopped and then started,
  // the role went to 3 with "follow" and back to 0 with "on your own". The fly flag reads 1
  // although the spoken answer was a refusal.
  EXPECT_EQ(team->m_bSiege, 1);
  EXPECT_EQ(team->m_bWarriorsFly, 1);
  EXPECT_EQ(team->m_nRole, 0);
}

// The attack controller of a game server keeps the choice.
TEST_F(AIChat, PeacefulTargetsAreAvoidedInTwoLinesAndThenAttackedAgain) {
  GameServer* server = StartTestGameServer();
  // Asserted, not just expected, since the pointer is used directly below.
  ASSERT_NE(g_pCAAttack, nullptr);
  // The server's start set the records anew.
  for (BYTE human : {kChatLeader, kChatAlly}) Relate(kAITestSlot, human, kRelationAlly);
  // Say writes only where the local player is the one the answer goes to, so the leader has to be
  // local for the texts to be caught.
  SetLocal(kChatLeader);
  Deliver(Words({kAITestSlot, kChatLeader, 15}), kChatLeader, 3100);
  ThinkChat(3100);
  EXPECT_TRUE(g_pCAAttack->IgnoresNonCombatants(kAITestSlot));
  // One order gives two separate texts here, so the list has two entries and the first keeps its
  // trailing space.
  EXPECT_EQ(SChatCaught::Texts(), (std::vector<std::string>{"Yes master, ", "I stop attacking worthless targets"}));
  Deliver(Words({kAITestSlot, kChatLeader, 16}), kChatLeader, 3200);
  ThinkChat(3200);
  EXPECT_FALSE(g_pCAAttack->IgnoresNonCombatants(kAITestSlot));
  EXPECT_EQ(SChatCaught::said.back().text, "Yes master, I kill everything");
  // The server goes before the globals are released, so that its destruction still finds them.
  delete server;
  NGameServerGlobals::Release();
}

// Preparing the gate adds a think node to the computer player, and the later gate orders answer
// according to it. Two prepare orders are given to show that the second one only reports the work
// under way.
TEST_F(AIChat, TheDimensionGateIsPreparedOnceAndCreatedOnlyWhenReady) {
  Deliver(Words({kAITestSlot, kChatLeader, 12}), kChatLeader, 100);
  ThinkChat(100);
  ASSERT_NE(player->FindThinkNode("CAITactics_DimensionGate"), nullptr);
  for (DWORD code : {12u, 13u, 11u, 14u}) Deliver(Words({kAITestSlot, kChatLeader, code}), kChatLeader, 200);
  ThinkChat(200);
  EXPECT_EQ(SChatCaught::Texts(),
            (std::vector<std::string>{"Preparing DimensionGate.", "DimensionGate already preparing.",
                                      "No, DimensionGate not prepared yet.", "I have no army",
                                      "Waiting for your signal master"}));
  // Code 11 is a signal order: it waited, and with a signal the gate, not
  // prepared, says so.
  std::vector<BYTE> signal = Order(kChatLeader, kAIChatSignal);
  AIChatPutPos(signal, Cell(10, 10));
  Deliver(signal, kChatLeader, 300);
  ThinkChat(300);
  EXPECT_EQ(SChatCaught::said.back().text, "DimensionGate not prepared yet.");
  // A pending order counts as done once it has had its signal, even if the gate then turns it
  // down. Otherwise the refusal would come again with another signal.
  EXPECT_TRUE(chat->GetPending().empty());
}

// With a race tactic present the strategy order takes effect. Whatever kind it names, the recipe
// goes to all of the tactic's slots; the kind changes only the wording of the answer.
TEST_F(AIChat, AStrategyChangeGoesToAllThreeKindsOfTheHumanTactic) {
  auto* human = AINew<CAITactics_Human_Multi5>(player, player);
  CAIStrategyCenter* center = AIGetStrategyCenter(player);
  ASSERT_NE(center, nullptr);
  Deliver(StrategyOrder(kChatLeader, 1, "Rush"), kChatLeader, 100);
  ThinkChat(100);
  // The slots are compared by pointer, which works because asking the center for the same recipe
  // again gives the same object.
  CAIStrategy* rush = center->MakeRecipe(eAIHumanAlmaRush, false);
  for (BYTE kind : {1, 2, 3}) EXPECT_EQ(human->GetSlot(kind), rush);
  EXPECT_EQ(team->m_bUnset, 1);
  EXPECT_EQ(SChatCaught::Texts(), std::vector<std::string>{"Change AG strat to Rush"});
  SChatCaught::said.clear();
  Deliver(StrategyOrder(kChatLeader, 2, "AARanger"), kChatLeader, 200);
  Deliver(StrategyOrder(kChatLeader, 3, "Knight"), kChatLeader, 200);
  Deliver(StrategyOrder(kChatLeader, 1, "Horde"), kChatLeader, 200);
  ThinkChat(200);
  // Kind 3 reached slot 1 too, which shows that the kind does not pick the slot. The unknown name
  // "Horde" came after it and left the slot alone. In the answer to kind 3 the word for the kind
  // is empty, hence the two spaces after "Change".
  EXPECT_EQ(human->GetSlot(1), center->MakeRecipe(eAIHumanAlmaKnight, false));
  EXPECT_EQ(SChatCaught::Texts(), (std::vector<std::string>{"Change AA strat to AARanger", "Change  strat to Knight",
                                                            "I don't know the Horde strat."}));
  // An echoed name loses its control bytes and separators and is cut.
  SChatCaught::said.clear();
  // The part before the z's is 11 characters long: a newline, a semicolon, two quotes and a
  // backslash are replaced, the other six stay. With 80 z's the name has 91 characters and is cut
  // to 63, which leaves 63 - 11 = 52 z's.
  Deliver(StrategyOrder(kChatLeader, 1, "x\nExit;\"q\"\\" + std::string(80, 'z')), kChatLeader, 300);
  ThinkChat(300);
  ASSERT_EQ(SChatCaught::said.size(), 1u);
  EXPECT_EQ(SChatCaught::said[0].text, "I don't know the x?Exit??q??" + std::string(63 - 11, 'z') + " strat.");
  human->Delete();
}

// The same order meets other races: a tactic that knows no recipe by that name keeps its slot and
// the team's flag, and answers with the name. The fly order needs a tactic whose warriors can fly.
TEST_F(AIChat, AHordePlayerKnowsNoStrategyAndOnlyDaravezazWarriorsFly) {
  player->m_ucRace = 1;
  auto* horde = AINew<CAITactics_Horde_Multi1>(player, player);
  CAIStrategy* before = horde->GetSlot(1);
  Deliver(StrategyOrder(kChatLeader, 1, "Rush"), kChatLeader, 100);
  ThinkChat(100);
  EXPECT_EQ(horde->GetSlot(1), before);
  EXPECT_EQ(team->m_bUnset, 0);
  EXPECT_EQ(SChatCaught::Texts(), std::vector<std::string>{"I don't know the Rush strat."});
  horde->Delete();
  player->m_ucRace = 2;
  auto* dark = AINew<CAITactics_Daravezaz_Multi1>(player, player);
  SChatCaught::said.clear();
  auto fly = Words({kAITestSlot, kChatLeader, 17});
  fly.push_back(1);
  Deliver(fly, kChatLeader, 200);
  // The last byte is the argument: 1 for up, 0 for landing. One vector is changed and used again,
  // and the three different answers show that each queued order has its own bytes.
  fly.back() = 0;
  Deliver(fly, kChatLeader, 200);
  fly.back() = 1;
  Deliver(fly, kChatLeader, 200);
  ThinkChat(200);
  // All three orders run in one think, in the order given, so the last one decides the flag.
  EXPECT_EQ(dark->m_bFly, 1);
  EXPECT_EQ(SChatCaught::Texts(), (std::vector<std::string>{"Yes master, warriors fly up.",
                                                            "Yes master, warriors will land.",
                                                            "Yes master, warriors fly up."}));
  dark->Delete();
}

// An order has to pass on several counts: it is meant for this computer player, its network sender
// is the player the payload names, he is an ally and, except for code 1, he leads. Each row breaks
// one of these, or more.
TEST_F(AIChat, AnOrderFromTheWrongSenderChangesNothing) {
  const struct {
    const char* what;
    std::vector<BYTE> order;
    BYTE sender;
  } cases[] = {
      {"sent by another than its answer-to player", Order(kChatLeader, kAIChatFollow), kChatAlly},
      {"from an enemy", Order(kChatEnemy, kAIChatFollow), kChatEnemy},
      {"from a neutral", Order(kChatNeutral, kAIChatFollow), kChatNeutral},
      {"from an ally who does not lead", Order(kChatAlly, kAIChatFollow), kChatAlly},
      {"a signal order of one who does not lead", Order(kChatAlly, kAIChatAttackSignal), kChatAlly},
      {"for another computer player", Order(kChatLeader, kAIChatFollow, 4), kChatLeader},
      {"naming itself", Order(kAITestSlot, kAIChatFollow), kAITestSlot},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Deliver(c.order, c.sender, 100);
    ThinkChat(100);
    // Following would set the role to 3, so 0 shows the order did not run. Nothing needs to be
    // reset between rows, as a row that passes has changed nothing.
    EXPECT_EQ(team->m_nRole, 0);
    // The row with the signal order needs this check: such an order skips the incoming queue, so
    // one accepted by mistake would show up here.
    EXPECT_TRUE(chat->GetPending().empty());
    EXPECT_TRUE(SChatCaught::said.empty());
  }
  // An enemy may not even make himself the leader; an ally may, and then
  // lead.
  std::vector<BYTE> lead = Order(kChatEnemy, kAIChatLeader);
  // The leader order carries the new leader as its argument, apart from the answer-to player in
  // the head. Here both name the same player.
  AIChatPutDword(lead, kChatEnemy);
  Deliver(lead, kChatEnemy, 200);
  ThinkChat(200);
  EXPECT_EQ(team->m_nLeader, kChatLeader);
  lead = Order(kChatAlly, kAIChatLeader);
  AIChatPutDword(lead, kChatAlly);
  Deliver(lead, kChatAlly, 300);
  // Given before the think that makes the ally the leader, and obeyed all the same. The leader is
  // therefore checked when the order runs, after the leader order ahead of it in the queue.
  Deliver(Order(kChatAlly, kAIChatFollow), kChatAlly, 300);
  // The answers are written on the ally's machine.
  SetLocal(kChatAlly);
  ThinkChat(300);
  EXPECT_EQ(team->m_nLeader, kChatAlly);
  EXPECT_EQ(team->m_nRole, 3);
  EXPECT_EQ(SChatCaught::Texts(),
            (std::vector<std::string>{"Yes master, you are my leader.", "Yes master, I follow your lead."}));
}

// OnMessage keeps the queue to the number of orders ReadState accepts. Without that bound a game
// saved with a longer queue would be refused when loaded.
TEST_F(AIChat, OrdersPastTheSavedLimitWaitingForAThinkAreDropped) {
  // 65 orders are delivered without a think between them; the last one is dropped and 64 stay.
  for (DWORD i = 0; i < kAIChatSavedOrdersMax + 1; ++i) Deliver(Order(kChatLeader, kAIChatFollow), kChatLeader, 100);
  EXPECT_EQ(chat->GetIncoming().size(), kAIChatSavedOrdersMax);
  // The state saved now loads again.
  CXxxDArrayBase array;
  {
    // The inner block destroys the stream before the array is read, so the bytes are taken only
    // when writing is over.
    CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
    chat->WriteState(stream);
  }
  std::vector<BYTE> bytes(array.GetItems(), array.GetItems() + array.GetCount());
  CAIPlayer& other = NewPlayer(kAITestSlot);
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
  AIGetChat(&other)->ReadState(stream);
  EXPECT_EQ(AIGetChat(&other)->GetIncoming().size(), kAIChatSavedOrdersMax);
  // A single think empties the whole queue, however many orders wait, and each of the 64 answers
  // once.
  ThinkChat(100);
  EXPECT_TRUE(chat->GetIncoming().empty());
  EXPECT_EQ(SChatCaught::said.size(), kAIChatSavedOrdersMax);
}

// The checks at delivery don't look at the arguments, so an order that is too short is found only
// when it runs, and the error leaves Think as an exception.
TEST_F(AIChat, AnOrderCutShortThrowsTheReadErrorAndIsGone) {
  Deliver(Order(kChatLeader, kAIChatLeader), kChatLeader, 100);
  DWORD code = 0;
  try {
    ThinkChat(100);
  } catch (CXxxCException& e) {
    code = e.GetCode();
  }
  EXPECT_EQ(code, XXX_E_STREAMREAD);
  // The order leaves the queue even though it threw. If it stayed, every later think would throw
  // on it again and the orders behind it would never run.
  EXPECT_TRUE(chat->GetIncoming().empty());
  // A name whose length the bytes do not hold.
  std::vector<BYTE> name = StrategyOrder(kChatLeader, 1, "Rush");
  // Byte 16 is the low byte of the name's length, after the 12-byte head and the 4-byte kind. It
  // now claims 40 bytes where only 5 follow.
  name[16] = 40;
  Deliver(name, kChatLeader, 100);
  // Reset so that the second check can't pass on the code caught by the first.
  code = 0;
  try {
    ThinkChat(100);
  } catch (CXxxCException& e) {
    code = e.GetCode();
  }
  EXPECT_EQ(code, XXX_E_STREAMREAD);
}

// ---- The saved chat state.

std::vector<BYTE> WriteChat(const CAIP_Chat& chat) {
  // Gives the bytes WriteState produces, so that saved states can be compared whole.
  CXxxDArrayBase array;
  {
    CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
    chat.WriteState(stream);
  }
  const BYTE* items = array.GetItems();
  // The array may have no storage when nothing was written; a null pointer gives an empty vector
  // here.
  return items != nullptr ? std::vector<BYTE>(items, items + array.GetCount()) : std::vector<BYTE>();
}

// Turns the outcome of ReadState into one code: 0 for success, otherwise that of the exception.
// The bytes are taken by value because the stream wants a buffer it may write to.
DWORD ReadChat(CAIP_Chat& chat, std::vector<BYTE> bytes) {
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
  try {
    chat.ReadState(stream);
  } catch (CXxxCException& e) {
    return e.GetCode();
  }
  // Bytes left over count as a failure too, so a reader that stops short of the end of the state
  // is noticed.
  return stream.GetRemaining() == 0 ? 0 : XXX_E_FAIL;
}

// Builds the saved state by hand, which pins the layout on its own and not only that writer and
// reader agree. The two orders make 119 bytes: 5 for tag and time, 25 for the pending list, 53 for
// the incoming one and 36 for the rest.
TEST_F(AIChat, TheSavedStateIsItsLayoutAndReadsBackToTheSameBytes) {
  EXPECT_FALSE(chat->HasState());
  std::vector<BYTE> signal = Order(kChatLeader, kAIChatSignal);
  const MapPos at = Cell(3, 4);
  AIChatPutPos(signal, at);
  Deliver(signal, kChatLeader, 700);
  // Delivered after the signal but written before it: the attack is a signal order and so stands
  // in the pending list, which comes first.
  Deliver(Order(kChatLeader, kAIChatAttackSignal), kChatLeader, 800);
  SAITestClock::dwTime = 900;
  ASSERT_TRUE(chat->HasState());
  // By hand: tag, game time, the pending order (sender, arrival, size,
  // payload), the incoming signal, signal time, waiting since, position.
  std::vector<BYTE> expected = {kAIChatStateTag};
  AIChatPutDword(expected, 900);
  std::vector<BYTE> attack = Order(kChatLeader, kAIChatAttackSignal);
  // Both lists have the same form, a count followed by their orders. Each holds one order here, so
  // the count is 1 both times.
  for (const auto* order : {&attack, &signal}) {
    AIChatPutDword(expected, 1);
    expected.push_back(kChatLeader);
    AIChatPutDword(expected, order == &attack ? 800 : 700);
    AIChatPutDword(expected, static_cast<DWORD>(order->size()));
    expected.insert(expected.end(), order->begin(), order->end());
  }
  // The signal time and the waiting time are 0 and the position is unset because no think has run:
  // the signal is still only a queued message.
  AIChatPutDword(expected, 0);
  AIChatPutDword(expected, 0);
  AIChatPutPos(expected, MapPos());
  const std::vector<BYTE> written = WriteChat(*chat);
  EXPECT_EQ(written, expected);
  // Read into the chat of another player, written again: the same.
  CAIPlayer& other = NewPlayer(kAITestSlot);
  CAIP_Chat* copy = AIGetChat(&other);
  ASSERT_EQ(ReadChat(*copy, written), 0u);
  // The clock still stands at 900. As the state begins with the game time, a later clock would
  // make these bytes differ.
  EXPECT_EQ(WriteChat(*copy), written);
}

// Saved with an order waiting for a signal and the signal come but not yet
// thought about, the continued chat answers and acts as the uninterrupted
// one at the same time.
TEST_F(AIChat, AGameSavedWithAWaitingOrderAndItsSignalContinuesAlike) {
  Deliver(Order(kChatLeader, kAIChatAttackSignal), kChatLeader, 1000);
  ThinkChat(1000);
  std::vector<BYTE> signal = Order(kChatLeader, kAIChatSignal);
  const MapPos at = Cell(17, 21);
  AIChatPutPos(signal, at);
  Deliver(signal, kChatLeader, 4500);
  const std::vector<BYTE> saved = WriteChat(*chat);
  CAIPlayer& other = NewPlayer(kAITestSlot);
  CAIP_Chat* copy = AIGetChat(&other);
  CAIP_Team* copyTeam = AIGetTeam(&other);
  // The leader belongs to the team's state and is not part of the chat's bytes. Without this line
  // the copy would not take the order as its leader's.
  copyTeam->m_nLeader = kChatLeader;
  ASSERT_EQ(ReadChat(*copy, saved), 0u);
  ASSERT_EQ(copy->GetPending().size(), 1u);
  ASSERT_EQ(copy->GetIncoming().size(), 1u);
  const auto run = [&](CAIP_Chat* c) {
    SChatCaught::said.clear();
    // The later times are chosen to expose a lost signal: the wait began at 1000, so a copy
    // without it would remind at 5100 (4,100 ms) and give up at 9100 (8,100 ms). With the signal
    // both stay silent after 4500.
    for (DWORD time : {4500u, 5100u, 9100u}) {
      SAITestClock::dwTime = time;
      c->Think();
    }
    return SChatCaught::Texts();
  };
  const std::vector<std::string> uninterrupted = run(chat);
  EXPECT_EQ(uninterrupted, std::vector<std::string>{"I attack your signal master."});
  EXPECT_EQ(run(copy), uninterrupted);
  for (const CAIP_Team* t : {team, copyTeam}) {
    EXPECT_EQ(t->m_bAttackSignal, 1);
    EXPECT_TRUE(t->m_SignalPos.Equals(at));
  }
  // Both runs end with the clock at 9100, so the times written into the two states match.
  EXPECT_EQ(WriteChat(*copy), WriteChat(*chat));
}

// A state is refused as a whole. The first row sits on the limits and must load; the others break
// one rule each.
TEST_F(AIChat, ASavedStatePastItsLimitsIsRefusedAndChangesNothing) {
  // Writes a state of the right layout with chosen numbers. Both lists share the payload size and
  // the arrival time, and the payloads are zeros, since loading checks their size and not what
  // they order.
  auto state = [](DWORD now, DWORD pending, DWORD incoming, DWORD payload, DWORD arrival, DWORD signalTime) {
    std::vector<BYTE> out = {kAIChatStateTag};
    AIChatPutDword(out, now);
    for (DWORD count : {pending, incoming}) {
      AIChatPutDword(out, count);
      for (DWORD i = 0; i < count; ++i) {
        out.push_back(kChatLeader);
        AIChatPutDword(out, arrival);
        AIChatPutDword(out, payload);
        out.insert(out.end(), payload, 0);
      }
    }
    AIChatPutDword(out, signalTime);
    AIChatPutDword(out, 0);
    AIChatPutPos(out, MapPos());
    return out;
  };
  const struct {
    const char* what;
    std::vector<BYTE> bytes;
    DWORD code;
  } cases[] = {
      {"at the limits", state(5000, 1, 64, 1100, 5000, 5000), 0},
      {"a payload one past", state(5000, 0, 1, 1101, 5000, 0), XXX_E_BADFORMAT},
      {"one order past", state(5000, 0, 65, 12, 5000, 0), XXX_E_BADFORMAT},
      {"two pending orders", state(5000, 2, 0, 12, 5000, 0), XXX_E_BADFORMAT},
      {"an arrival in the future", state(5000, 0, 1, 12, 5001, 0), XXX_E_BADFORMAT},
      {"a signal in the future", state(5000, 0, 0, 12, 0, 5001), XXX_E_BADFORMAT},
      {"another tag", [&] {
         auto v = state(5000, 0, 0, 0, 0, 0);
         v[0] = 0xA9;
         return v;
       }(), XXX_E_BADFORMAT},
      {"cut short", [&] {
         auto v = state(5000, 0, 1, 12, 5000, 0);
         // The last 36 bytes are signal time, waiting time and position. Cutting 30 leaves 6, so
         // the signal time can still be read and the bytes end inside the waiting time. The old
         // values must survive even that far into reading.
         v.resize(v.size() - 30);
         return v;
       }(), XXX_E_STREAMREAD},
  };
  CAIPlayer& other = NewPlayer(kAITestSlot);
  CAIP_Chat* copy = AIGetChat(&other);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    copy->m_Incoming.clear();
    // A value none of the rows contains. If it is still there after a refusal, the reader stored
    // nothing before it had checked the whole state.
    copy->m_dwSignalTime = 77;
    EXPECT_EQ(ReadChat(*copy, c.bytes), c.code);
    if (c.code != 0) {
      EXPECT_EQ(copy->m_dwSignalTime, 77u);
      EXPECT_TRUE(copy->GetIncoming().empty());
    } else {
      EXPECT_EQ(copy->GetIncoming().size(), 64u);
    }
  }
}

// StartsWith also has to cope with a text shorter than the prefix, here by the one trailing space.
// A text equal to the prefix counts as a match, which is how "Change strat to " becomes an order
// with an empty name.
TEST(AIChatText, StartsWithAndTheEchoedName) {
  EXPECT_TRUE(StartsWith("", ""));
  EXPECT_TRUE(StartsWith(".", ".ai"));
  EXPECT_FALSE(StartsWith("Change strat to ", "Change strat to"));
  EXPECT_TRUE(StartsWith("Change strat to ", "Change strat to "));
  EXPECT_EQ(AIChatEchoName(std::string(63, 'a')), std::string(63, 'a'));
  // The cut is at 63 characters: 63 pass unchanged and the 64th is lost.
  EXPECT_EQ(AIChatEchoName(std::string(64, 'a')), std::string(63, 'a'));
  // The delete character 0x7f is replaced like the control characters below the space.
  EXPECT_EQ(AIChatEchoName("a\tb\x7f;"), "a?b??");
}

}  // namespace

namespace {

// The chat state travels in the holder's record of the "AI" entry.
TEST_F(AIChat, TheEntryCarriesTheChatStateOfAHolderThatHasOne) {
  // The fixture's own player is not a holder's: one of slot 4 is.
  Relate(4, kChatLeader, kRelationAlly);
  // The entry is written from the holders in the player records, so the chat under test has to
  // belong to one of them.
  auto* holder = new CAIPlayerHolder(4, nullptr);
  g_aPlayerRecords[4].pAIHolder = holder;
  AIGetTeam(holder->GetPlayer())->m_nLeader = kChatLeader;
  // Taken while the chat has nothing to save; its length serves as the measure for the size and
  // the offset below.
  const std::vector<BYTE> without = WrittenEntry();
  CAIP_Chat* held = AIGetChat(holder->GetPlayer());
  SAITestClock::dwTime = 400;
  const std::vector<BYTE> order = Order(kChatLeader, kAIChatAttackSignal, 4);
  // Handed straight to the holder's chat, as the order names computer player 4 and the fixture's
  // own chat would drop it.
  held->OnMessage(kChatLeader, order.data(), static_cast<DWORD>(order.size()));
  ASSERT_EQ(held->GetPending().size(), 1u);
  // The pending order adds 70 bytes: 9 for tag, time and count, 21 for the order with its 12-byte
  // payload, 12 for the empty list's count and the two times, and 28 for the position.
  const std::vector<BYTE> with = WrittenEntry();
  // The state's bytes stand before the end marker, after what the entry
  // held without it.
  EXPECT_EQ(with.size(), without.size() + 1 + 4 + 4 + (1 + 4 + 4 + order.size()) + 4 + 4 + 4 + kAIChatPosBytes);
  ASSERT_EQ(ReadEntry(with), XXX_OK);
  // Fetched from the record again, since the holder from before the load may no longer be the one
  // in use.
  CAIPlayerHolder* loaded = g_aPlayerRecords[4].pAIHolder;
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(AIGetChat(loaded->GetPlayer())->GetPending().size(), 1u);
  EXPECT_EQ(AIGetChat(loaded->GetPlayer())->GetPending().front().payload, order);
  EXPECT_EQ(WrittenEntry(), with);
  // A damaged state (an arrival after the saved time) refuses the entry.
  std::vector<BYTE> damaged = with;
  // Steps back over the 4-byte end marker, then past tag (1), time (4), pending count (4) and
  // sender (1).
  const std::size_t at = without.size() - 4 + 1 + 4 + 4 + 1;  // the pending order's arrival
  // The arrival was 400, or 0x190. With its two low bytes at 0xFF it becomes 65535, later than the
  // saved time of 400.
  damaged[at] = 0xFF;
  damaged[at + 1] = 0xFF;
  EXPECT_EQ(ReadEntry(damaged), XXX_E_BADFORMAT);
  // A refused entry leaves no holder behind, not even the one loaded before it.
  EXPECT_EQ(g_aPlayerRecords[4].pAIHolder, nullptr);
}

}  // namespace
