// The byte animator and the value animator over one table of cases, on a
// tick clock the tests set, and the frame animator list they share.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gui/GuiAnimators.h"
#include "platform/win32/Win32Time.h"

namespace {

DWORD g_dwNow = 0;
DWORD Now() { return g_dwNow; }

class GuiAnimatorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_dwNow = 10000;
    XxxSetTickCountSource(Now);
    ASSERT_EQ(GuiGetAnimatorCount(), 0);
  }
  void TearDown() override { XxxSetTickCountSource(nullptr); }
};

// One animator kind driven through the same steps.
struct SByteKind {
  BYTE value = 0;
  CGuiByteAnimator animator;
  void Begin(int from, int to, DWORD duration, DWORD delay, bool loop, bool pingPong) {
    value = static_cast<BYTE>(from);
    animator.Setup(&value, static_cast<BYTE>(to), duration, delay);
    animator.SetLoop(loop);
    animator.SetPingPong(pingPong);
    animator.Activate();
  }
  int Value() const { return value; }
  bool Running() const { return animator.IsActive(); }
  bool Done() const { return animator.IsDone(); }
  void End() { animator.Stop(); }
};

struct SValueKind {
  INT value = 0;
  CValueAnimator animator;
  void Begin(int from, int to, DWORD duration, DWORD delay, bool loop, bool pingPong) {
    value = from;
    animator.Set(&value, static_cast<DWORD>(to), duration, delay);
    animator.SetLoop(loop);
    animator.SetPingPong(pingPong);
    animator.Start();
  }
  int Value() const { return value; }
  bool Running() const { return animator.IsRunning(); }
  bool Done() const { return animator.IsFinished(); }
  void End() { animator.Finish(); }
};

struct SStep {
  DWORD at;  // milliseconds after the start
  int value;
  bool running;
};

struct SCase {
  const char* name;
  int from, to;
  DWORD duration, delay;
  bool loop, pingPong;
  std::vector<SStep> steps;
};

const std::vector<SCase>& Cases() {
  static const std::vector<SCase> cases = {
      {"halfway truncates", 0, 255, 1000, 0, false, false, {{500, 127, true}, {999, 254, true}, {1000, 255, true}}},
      {"past the end stops", 0, 255, 1000, 0, false, false, {{1001, 255, false}}},
      {"downward truncates toward the start", 200, 100, 1000, 0, false, false, {{333, 167, true}}},
      {"nothing before the delay", 10, 110, 100, 50, false, false,
       {{0, 10, true}, {49, 10, true}, {50, 10, true}, {100, 60, true}, {151, 110, false}}},
      {"ping-pong swaps and restarts after the delay", 0, 100, 100, 10, true, true,
       {{110, 100, true}, {111, 100, true}, {115, 100, true}, {171, 50, true}, {222, 0, true}, {282, 50, true}}},
      {"loop alone starts again at the set-up value", 0, 100, 100, 0, true, false,
       {{50, 50, true}, {101, 0, true}, {151, 50, true}, {202, 0, true}}},
  };
  return cases;
}

template <typename Kind>
void RunCases() {
  for (const SCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    g_dwNow = 5000;
    Kind kind;
    kind.Begin(c.from, c.to, c.duration, c.delay, c.loop, c.pingPong);
    EXPECT_EQ(GuiGetAnimatorCount(), 1);
    for (const SStep& step : c.steps) {
      g_dwNow = 5000 + step.at;
      GuiUpdateAnimators(g_dwNow);
      EXPECT_EQ(kind.Value(), step.value) << "at " << step.at;
      EXPECT_EQ(kind.Running(), step.running) << "at " << step.at;
    }
    kind.End();
    EXPECT_EQ(GuiGetAnimatorCount(), 0);
  }
}

TEST_F(GuiAnimatorsTest, ByteAnimatorFollowsTheTable) { RunCases<SByteKind>(); }

TEST_F(GuiAnimatorsTest, ValueAnimatorFollowsTheTable) { RunCases<SValueKind>(); }

template <typename Kind>
void StopWritesTheEndValue() {
  Kind kind;
  kind.Begin(0, 200, 1000, 0, true, false);
  GuiUpdateAnimators(g_dwNow + 100);
  EXPECT_EQ(kind.Value(), 20);
  kind.End();
  EXPECT_EQ(kind.Value(), 200);
  EXPECT_TRUE(kind.Done());
  EXPECT_FALSE(kind.Running());
  EXPECT_EQ(GuiGetAnimatorCount(), 0);
  GuiUpdateAnimators(g_dwNow + 300);
  EXPECT_EQ(kind.Value(), 200);
}

TEST_F(GuiAnimatorsTest, StoppingWritesTheEndValueAndLeavesTheList) {
  StopWritesTheEndValue<SByteKind>();
  StopWritesTheEndValue<SValueKind>();
}

TEST_F(GuiAnimatorsTest, WithoutATargetNothingStarts) {
  CGuiByteAnimator bytes;
  bytes.Activate();
  CValueAnimator values;
  values.Start();
  EXPECT_FALSE(bytes.IsActive());
  EXPECT_FALSE(values.IsRunning());
  EXPECT_EQ(GuiGetAnimatorCount(), 0);
}

template <typename Kind>
void ListHoldsAThousand() {
  std::vector<std::unique_ptr<Kind>> kinds;
  for (int i = 0; i < GUI_MAX_ANIMATORS + 1; ++i) {
    kinds.push_back(std::make_unique<Kind>());
    kinds.back()->Begin(0, 100, 100, 0, false, false);
  }
  EXPECT_EQ(GuiGetAnimatorCount(), GUI_MAX_ANIMATORS);
  Kind& last = *kinds.back();
  EXPECT_TRUE(last.Running());
  GuiUpdateAnimators(g_dwNow + 50);
  EXPECT_EQ(kinds[GUI_MAX_ANIMATORS - 1]->Value(), 50);
  EXPECT_EQ(last.Value(), 0);
  // A place freed later does not take the one that found the list full.
  kinds.front().reset();
  EXPECT_EQ(GuiGetAnimatorCount(), GUI_MAX_ANIMATORS - 1);
  GuiUpdateAnimators(g_dwNow + 60);
  EXPECT_EQ(last.Value(), 0);
  kinds.clear();
  EXPECT_EQ(GuiGetAnimatorCount(), 0);
}

TEST_F(GuiAnimatorsTest, TheThousandAndFirstIsNotAppendedAndNeverUpdated) {
  ListHoldsAThousand<SByteKind>();
  ListHoldsAThousand<SValueKind>();
}

TEST_F(GuiAnimatorsTest, RemovalMovesTheLastEntryIntoTheFreedPlace) {
  SByteKind a, b, c, d;
  for (SByteKind* kind : {&a, &b, &c, &d}) kind->Begin(0, 100, 100, 0, false, false);
  ASSERT_EQ(GuiGetAnimatorCount(), 4);
  b.End();
  ASSERT_EQ(GuiGetAnimatorCount(), 3);
  EXPECT_EQ(GuiGetAnimator(0), &a.animator);
  EXPECT_EQ(GuiGetAnimator(1), &d.animator);
  EXPECT_EQ(GuiGetAnimator(2), &c.animator);
  for (SByteKind* kind : {&a, &c, &d}) kind->End();
}

TEST_F(GuiAnimatorsTest, AnimatorsFinishingInOneWalkAllGetTheirUpdate) {
  SByteKind first, second, third;
  first.Begin(0, 10, 100, 0, false, false);
  second.Begin(0, 20, 300, 0, false, false);
  third.Begin(0, 30, 100, 0, false, false);
  GuiUpdateAnimators(g_dwNow + 150);
  EXPECT_EQ(first.Value(), 10);
  EXPECT_EQ(second.Value(), 10);
  EXPECT_EQ(third.Value(), 30);
  EXPECT_EQ(GuiGetAnimatorCount(), 1);
  second.End();
}

TEST_F(GuiAnimatorsTest, ValueAnimatorPausesAndResumes) {
  SValueKind kind;
  kind.Begin(0, 100, 100, 0, false, false);
  g_dwNow += 40;
  GuiUpdateAnimators(g_dwNow);
  EXPECT_EQ(kind.Value(), 40);
  kind.animator.Pause();
  g_dwNow += 500;
  GuiUpdateAnimators(g_dwNow);
  EXPECT_EQ(kind.Value(), 40);
  kind.animator.Resume();
  g_dwNow += 10;
  GuiUpdateAnimators(g_dwNow);
  EXPECT_EQ(kind.Value(), 50);
  // Stop leaves the counter where it is.
  kind.animator.Stop();
  EXPECT_EQ(kind.Value(), 50);
  EXPECT_FALSE(kind.Running());
  EXPECT_EQ(GuiGetAnimatorCount(), 0);
}

}  // namespace
