// The constant and clock values and the write guard.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "triggers/elements/ConstantValues.h"
#include "triggers/elements/TriggerLineParser.h"
#include "triggers/elements/tests/TriggerTestSupport.h"

namespace {

// These tests set clocks on the fixture's game server and trigger component, then read and write
// them through value elements. SetTimes puts down the game time and the trigger time in
// milliseconds, Evaluate turns a clock into seconds, and Assign tries to write back. A write takes
// effect when the game time is not 0 and the loading flag is clear, so tests that expect an
// assignment to count set a time such as 33 first. The countdown deadlines and the recorded splits
// are globals outside the server, which is why tests set or clear them themselves.
class ConstantValues : public TriggerGameTest {};

// Feeds the text straight to ParseParams, without the keyword lookup or the line parser. The
// cursor ends with this call, while the element goes to the caller, who owns it.
template <class T>
std::unique_ptr<T> Parsed(const char* parameters) {
  auto element = std::make_unique<T>();
  ParamCursor cursor(parameters);
  element->ParseParams(cursor);
  return element;
}

TEST_F(ConstantValues, GameTimeReadsWholeSecondsOfTriggerTime) {
  TrigValueGameTime value;
  // Milliseconds are cut to whole seconds, not rounded: 119999 gives 119. The last case lies above
  // 2147483647, so a signed reading of the trigger time would come out negative.
  const struct {
    DWORD triggerMs;
    float seconds;
  } cases[] = {{0, 0}, {999, 0}, {1000, 1}, {119999, 119}, {120000, 120}, {4000000000u, 4000000}};
  for (const auto& c : cases) {
    SetTimes(1, c.triggerMs);
    EXPECT_EQ(value.Evaluate(), c.seconds) << c.triggerMs;
  }
}

TEST_F(ConstantValues, GameTimeAssignmentNeedsARunningGame) {
  TrigValueGameTime value;
  // A game time of 0 counts as not running, so the assignment is dropped although the trigger time
  // is already 5000.
  SetTimes(0, 5000);
  value.Assign(60.0f);
  EXPECT_EQ(g_pScenarioTriggers->m_dwTriggerTime, 5000u);
  SetTimes(33, 5000);
  // The game time is now 33, so the loading flag alone has to stop this write.
  g_pScenarioTriggers->m_bLoading = 1;
  value.Assign(60.0f);
  EXPECT_EQ(g_pScenarioTriggers->m_dwTriggerTime, 5000u);
  g_pScenarioTriggers->m_bLoading = 0;
  // 60.0009 seconds are 60000.9 ms; the fraction is dropped and 60000 stored, where rounding would
  // give 60001.
  value.Assign(60.0009f);
  EXPECT_EQ(g_pScenarioTriggers->m_dwTriggerTime, 60000u);
}

TEST_F(ConstantValues, ExactClocks) {
  SetTimes(12345, 999);
  // Three different numbers are set up so that a clock reading the wrong counter shows: the game
  // clock must give 12.345, the real one 54.321, and neither the trigger time of 999.
  m_pServer->m_iTotalGameTime = 54321;
  TrigValueGameTimeExact game;
  TrigValueRealTimeExact real;
  EXPECT_FLOAT_EQ(game.Evaluate(), 12.345f);
  EXPECT_FLOAT_EQ(real.Evaluate(), 54.321f);
  // The game is running here, so it is not the write guard that stops these: the exact clocks
  // ignore assignment altogether.
  game.Assign(1.0f);
  real.Assign(1.0f);
  EXPECT_FLOAT_EQ(game.Evaluate(), 12.345f);
  EXPECT_FLOAT_EQ(real.Evaluate(), 54.321f);
  // The counters are compared as integers too, because the float comparison above tolerates tiny
  // differences.
  EXPECT_EQ(m_pServer->m_iGameTime, 12345);
  EXPECT_EQ(m_pServer->m_iTotalGameTime, 54321);
}

TEST_F(ConstantValues, LiteralsAndChecks) {
  EXPECT_EQ(Parsed<TrigValueNumber>("-5")->Evaluate(), -5.0f);
  EXPECT_EQ(Parsed<TrigValueNumber>("3.5")->Evaluate(), 3.5f);
  EXPECT_EQ(Parsed<TrigValueCheck>("2.5")->Evaluate(), 2.5f);
  EXPECT_EQ(Parsed<TrigValueCheck>("")->Evaluate(), 0.0f);
  // With the game running, the literals must refuse the assignments below by themselves rather
  // than through the write guard.
  SetTimes(33, 0);
  auto number = Parsed<TrigValueNumber>("7");
  auto check = Parsed<TrigValueCheck>("8");
  number->Assign(1.0f);
  check->Assign(1.0f);
  EXPECT_EQ(number->Evaluate(), 7.0f);
  EXPECT_EQ(check->Evaluate(), 8.0f);
}

TEST_F(ConstantValues, RandomNumbersCoverTheirRange) {
  auto dice = Parsed<TrigValueRndNumber>("MIN: 1 MAX: 6");
  EXPECT_EQ(dice->m_iMin, 1);
  EXPECT_EQ(dice->m_iMax, 6);
  std::set<float> drawn;
  // The fixture's generator steps through tenths: draw n gives the fraction n / 10. With six
  // possible numbers the ten draws reach all of them, for example 0.4 * 6 = 2.4, cut to 2, plus
  // the minimum 1 gives 3.
  for (int i = 0; i < 10; ++i) {
    const float value = dice->Evaluate();
    EXPECT_EQ(value, static_cast<float>(dice->m_iLast));
    drawn.insert(value);
  }
  EXPECT_EQ(drawn, (std::set<float>{1, 2, 3, 4, 5, 6}));
  // One Evaluate takes exactly one number from the generator, so evaluating more often would shift
  // every later draw.
  EXPECT_EQ(m_Rand.m_dwNext, 10u);
  dice->Assign(100.0f);
  EXPECT_EQ(dice->m_iMin, 1);
  EXPECT_EQ(dice->m_iMax, 6);
}

TEST_F(ConstantValues, RandomNumberWithMaxBelowMin) {
  auto value = Parsed<TrigValueRndNumber>("MIN: 6 MAX: 1");
  // With the bounds reversed the draws run downwards from MIN. MIN itself, 6, is reached, but the
  // written MAX of 1 is not.
  std::set<float> drawn;
  for (int i = 0; i < 10; ++i) drawn.insert(value->Evaluate());
  EXPECT_EQ(drawn, (std::set<float>{2, 3, 4, 5, 6}));
  auto same = Parsed<TrigValueRndNumber>("MIN: 4 MAX: 4");
  for (int i = 0; i < 10; ++i) EXPECT_EQ(same->Evaluate(), 4.0f);
}

TEST_F(ConstantValues, CountdownTimer) {
  g_ucLocalPlayerSlot = 2;
  TrigValueCountdownTimer countdown;
  SetTimes(33, 8000);
  // A deadline of 0 means that no countdown is set: at 8 seconds the result is 0, not -8.
  EXPECT_EQ(countdown.Evaluate(), 0.0f);
  g_fTriggerCountdown[2] = 10.0f;
  // The result is the deadline minus the trigger time, rounded down. At 8800 ms 1.2 seconds are
  // left and 1 is read; at 11200 ms it is -1.2, which gives -2 and not -1.
  const struct {
    DWORD triggerMs;
    float left;
  } cases[] = {{9500, 0}, {8800, 1}, {5000, 5}, {10000, 0}, {11200, -2}, {12000, -2}};
  for (const auto& c : cases) {
    g_pScenarioTriggers->m_dwTriggerTime = c.triggerMs;
    EXPECT_EQ(countdown.Evaluate(), c.left) << c.triggerMs;
  }
  g_pScenarioTriggers->m_dwTriggerTime = 4000;
  // What gets stored is a deadline, not a duration: 4 seconds of trigger time plus 300 gives 304.
  // Only the local player's slot changes.
  countdown.Assign(300.0f);
  EXPECT_EQ(g_fTriggerCountdown[2], 304.0f);
  EXPECT_EQ(countdown.Evaluate(), 300.0f);
  EXPECT_EQ(g_fTriggerCountdown[0], 0.0f);
}

TEST_F(ConstantValues, CountdownAssignmentNeedsARunningGame) {
  g_ucLocalPlayerSlot = 0;
  TrigValueCountdownTimer countdown;
  SetTimes(0, 4000);
  countdown.Assign(300.0f);
  EXPECT_EQ(g_fTriggerCountdown[0], 0.0f);
  SetTimes(33, 4000);
  g_pScenarioTriggers->m_bLoading = 1;
  // Restoring during a load is refused just like a plain assignment, so the deadline stays 0.
  RestoreValueElement(&countdown, 50.0f);
  EXPECT_EQ(g_fTriggerCountdown[0], 0.0f);
  g_pScenarioTriggers->m_bLoading = 0;
  // Without a slot of its own the local player's countdown is a scratch
  // float: no player's deadline changes.
  g_ucLocalPlayerSlot = kNoPlayerSlot;
  TrigValueCountdownTimer observer;
  observer.Assign(300.0f);
  for (float deadline : g_fTriggerCountdown) EXPECT_EQ(deadline, 0.0f);
}

// A trigger copy restores its values outside a load: the clocks keep
// their fractions of a second.
TEST_F(ConstantValues, RestoringOutsideALoadChangesNoClock) {
  g_ucLocalPlayerSlot = 0;
  SetTimes(33, 5500);
  g_fTriggerCountdown[0] = 10.0f;
  TrigValueGameTime time;
  TrigValueCountdownTimer countdown;
  // Evaluate gives 5 for 5500 ms, and a plain Assign of 5 would set the clock back to 5000. For
  // the countdown, 10 - 5.5 reads as 4, which would move the deadline to 9.5. Restoring must
  // therefore skip both writes.
  RestoreValueElement(&time, time.Evaluate());
  RestoreValueElement(&countdown, countdown.Evaluate());
  EXPECT_EQ(g_pScenarioTriggers->m_dwTriggerTime, 5500u);
  EXPECT_EQ(g_fTriggerCountdown[0], 10.0f);
  EXPECT_FALSE(IsRestoringTriggerValue());
  // Once the restore is over, ordinary assignments count again. The order matters for the second:
  // the trigger time is 7 seconds by then, so the deadline becomes 7 + 4 = 11.
  time.Assign(7.0f);
  countdown.Assign(4.0f);
  EXPECT_EQ(g_pScenarioTriggers->m_dwTriggerTime, 7000u);
  EXPECT_EQ(g_fTriggerCountdown[0], 11.0f);
}

TEST_F(ConstantValues, ComponentZeroesTheCountdowns) {
  g_fTriggerCountdown[5] = 3.0f;
  // The deadlines live in a global array and would outlast the server, so a new game must not
  // start with those of the previous one.
  delete m_pServer;
  m_pServer = new GameServer("GameServerMain", nullptr, 0, nullptr);
  EXPECT_EQ(g_fTriggerCountdown[5], 0.0f);
}

std::vector<LONG> g_Splits;
// Amounts in seconds are stored negated, so a split reported in the wrong unit fails the
// comparison: 500 seconds would be recorded as -500.
void RecordSplit(ActionLine*, LONG amount, bool seconds) {
  g_Splits.push_back(seconds ? -amount : amount);
}

TEST_F(ConstantValues, DelaymsSplitsOnlyInARunningGame) {
  g_Splits.clear();
  g_pfnTriggerDelaySplit = &RecordSplit;
  TrigValueDelayms delay;
  SetTimes(0, 0);
  delay.Assign(500.0f);
  SetTimes(33, 0);
  // These three give no split: zero, a negative delay, and 0.5 ms, which is cut to 0.
  delay.Assign(0.0f);
  delay.Assign(-20.0f);
  delay.Assign(0.5f);
  g_pScenarioTriggers->m_bLoading = 1;
  delay.Assign(700.0f);
  g_pScenarioTriggers->m_bLoading = 0;
  // The one assignment that is recorded; 500.9 is cut to 500 ms.
  delay.Assign(500.9f);
  // With no split function set, an assignment in a running game must simply do nothing.
  g_pfnTriggerDelaySplit = nullptr;
  delay.Assign(600.0f);
  EXPECT_EQ(g_Splits, (std::vector<LONG>{500}));
  EXPECT_EQ(delay.Evaluate(), 0.0f);
}

// Without a game server and trigger component nothing is written and the
// clocks read 0.
TEST(ConstantValuesOutsideAGame, ClocksReadZero) {
  // The test has no fixture and depends on there being no server. Should an earlier test leave one
  // behind, it stops here instead of reading that server's clocks.
  ASSERT_EQ(g_pGameServer, nullptr);
  TrigValueGameTime time;
  TrigValueGameTimeExact exact;
  TrigValueRealTimeExact real;
  time.Assign(5.0f);
  EXPECT_EQ(time.Evaluate(), 0.0f);
  EXPECT_EQ(exact.Evaluate(), 0.0f);
  EXPECT_EQ(real.Evaluate(), 0.0f);
  EXPECT_FALSE(TriggerWriteAllowed());
}

}  // namespace
