/*
 * Runs thinkers through their states and checks chains, wake-up frames, saved bytes and dump text.
 * CSteppingControl supplies a Think that merely records what it steps, CProbe records destruction
 * and released waits, and the fixture replaces the game server's frame with a settable number. A
 * control deletes the thinkers still in its list, so a test declares its control before its local
 * thinkers: they are then destroyed first and leave the list in time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/thinkers/ThinkerControl.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "core/system/Measure.h"

namespace {

DWORD g_testFrame = 0;
DWORD TestFrame() { return g_testFrame; }

// A control that steps every thinker of its active chain once per frame.
class CSteppingControl : public ThinkerControl {
 public:
  explicit CSteppingControl(const char* controlName = "Test", ThinkerControl* parent = nullptr)
      : ThinkerControl(controlName, parent, nullptr) {}
  // The iterator walks what Run left in the active chain. The vector is not cleared, so it adds up
  // over several runs.
  void Think() override {
    ActiveChain.StartIteration();
    while (CXxxLinkItem* item = ActiveChain.Next()) stepped.push_back(static_cast<CThinker*>(item));
  }
  std::vector<CThinker*> stepped;
};

// Records its destruction and the wait ends it is told of.
class CProbe : public CThinker {
 public:
  CProbe(ThinkerControl* c, std::vector<int>* log = nullptr, int id = 0) : CThinker(c), log(log), id(id) {}
  ~CProbe() override {
    // Runs before the base destructor, so the id is logged while the thinker is still in its
    // control's list.
    if (log != nullptr) log->push_back(id);
  }
  void OnWaitEnd(CThinker* other, DWORD_PTR argument) override {
    endedBy = other;
    endArgument = argument;
    // Leaves the wait chain in the middle of ReleaseWaiters, the case that walk has to survive.
    if (activateOnEnd) Activate();
  }
  std::vector<int>* log;
  int id;
  CThinker* endedBy = nullptr;
  DWORD_PTR endArgument = 0;
  bool activateOnEnd = false;
};

class ThinkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Not 0, so a stamp made by a state change differs from the 0 a new thinker has.
    g_testFrame = 100;
    g_pfnGameServerFrame = TestFrame;
  }
  void TearDown() override { g_pfnGameServerFrame = nullptr; }

  // Frames the control runs until t is active again (0 when it never wakes
  // within 40 frames).
  static int FramesUntilAwake(CSteppingControl& control, CThinker& t) {
    // 40 exceeds the longest sleep of 30, so a result of 0 means the wake-up was missed and not
    // merely late.
    for (int frame = 1; frame <= 40; ++frame) {
      control.Run();
      if (t.GetState() == CThinker::ACTION) return frame;
    }
    return 0;
  }

  static std::vector<CThinker*> Items(CXxxLinkChain& chain) {
    std::vector<CThinker*> out;
    for (CXxxLinkItem* item = chain.GetHead(); item != nullptr; item = item->next) out.push_back(static_cast<CThinker*>(item));
    return out;
  }
};

TEST_F(ThinkerTest, StartsActiveAndMovesBetweenChains) {
  CSteppingControl control;
  CProbe a(&control), b(&control);
  EXPECT_EQ(Items(control.GetActiveChain()), (std::vector<CThinker*>{&a, &b}));
  EXPECT_EQ(control.GetThinkerCount(), 2u);
  EXPECT_EQ(control.GetFirstThinker(), &b);  // the newest is first in the list of all
  EXPECT_LT(a.GetSerial(), b.GetSerial());

  a.SetIdle();
  EXPECT_EQ(Items(control.GetIdleChain()), std::vector<CThinker*>{&a});
  EXPECT_EQ(Items(control.GetActiveChain()), std::vector<CThinker*>{&b});
  a.Activate();
  // Coming back joins the tail: a was first and now stands behind b.
  EXPECT_EQ(Items(control.GetActiveChain()), (std::vector<CThinker*>{&b, &a}));
  EXPECT_EQ(control.GetIdleChain().GetCount(), 0);
  CProbe head(&control);
  // Despite its name this thinker leaves atHead at its default, so it goes to the tail.
  EXPECT_EQ(control.GetActiveChain().GetTail(), &head);
}

TEST_F(ThinkerTest, ConstructedAtHeadWhenAsked) {
  CSteppingControl control;
  CProbe a(&control);
  CThinker b(&control, true);
  EXPECT_EQ(control.GetActiveChain().GetHead(), &b);
}

TEST_F(ThinkerTest, WheelAt28SleepThreeLandsInSlotOne) {
  CSteppingControl control;
  // Starts near the end of the wheel so that the sleep wraps: 28 + 3 = 31, slot 1, reached after
  // positions 29, 0 and 1.
  for (int i = 0; i < 28; ++i) control.Run();
  ASSERT_EQ(control.GetWheelPos(), 28u);
  CProbe t(&control);
  t.Sleep(3);
  EXPECT_EQ(control.GetSleepSlot(1).GetHead(), &t);
  EXPECT_EQ(control.CountSleeping(), 1u);
  EXPECT_EQ(FramesUntilAwake(control, t), 3);
  EXPECT_EQ(control.GetActiveChain().GetTail(), &t);
  EXPECT_EQ(control.CountSleeping(), 0u);
}

TEST_F(ThinkerTest, SleepCountsAreCutToTheWheel) {
  struct Case {
    DWORD frames;
    int wakesAfter;
    BYTE stored;
  };
  // The count is cut to 8 bits before it is limited: 256 becomes 0 and sleeps a full turn, 257
  // becomes 1, while 45 is limited to 30. A count of 0 is stored as 0 though it wakes after 30.
  const Case cases[] = {{1, 1, 1}, {3, 3, 3}, {29, 29, 29}, {30, 30, 30}, {0, 30, 0}, {256, 30, 0}, {45, 30, 30}, {257, 1, 1}};
  for (const Case& c : cases) {
    CSteppingControl control;
    for (int i = 0; i < 7; ++i) control.Run();
    CProbe t(&control);
    t.Sleep(c.frames);
    EXPECT_EQ(t.GetSleepFrames(), c.stored) << c.frames;
    EXPECT_EQ(FramesUntilAwake(control, t), c.wakesAfter) << c.frames;
  }
}

TEST_F(ThinkerTest, SleepingAgainLeavesTheOldSlot) {
  CSteppingControl control;
  CProbe t(&control);
  t.Sleep(10);
  control.Run();
  control.Run();
  // The wheel is at 2, so the new slot is 7. The old one, 10, can only be found from the position
  // where the first sleep began.
  t.Sleep(5);
  EXPECT_EQ(control.CountSleeping(), 1u);
  EXPECT_EQ(control.GetSleepSlot(10).GetCount(), 0);
  EXPECT_EQ(FramesUntilAwake(control, t), 5);
}

TEST_F(ThinkerTest, WokenSleepersKeepTheirStateFrame) {
  CSteppingControl control;
  CProbe t(&control);
  t.Sleep(2);
  g_testFrame = 150;
  control.Run();
  control.Run();
  ASSERT_EQ(t.GetState(), CThinker::ACTION);
  // Run wakes a sleeper without a new stamp, so FramesInState still counts from the start of the
  // sleep: 150 - 100 = 50.
  EXPECT_EQ(t.GetStateFrame(), 100u);
  EXPECT_EQ(t.FramesInState(), 50u);
}

TEST_F(ThinkerTest, DestroyedThinkerWakesItsWaitersInOrder) {
  CSteppingControl first("First"), second("Second");
  CProbe w1(&first), w2(&second), w3(&first), other(&first);
  auto* awaited = new CProbe(&second);
  // The waiters come from two controls but share one wait chain, which belongs to the awaited
  // thinker.
  w1.WaitFor(awaited);
  w2.WaitFor(awaited);
  w3.WaitFor(awaited);
  EXPECT_EQ(awaited->GetWaitChain().GetCount(), 3);
  EXPECT_EQ(Items(first.GetActiveChain()), std::vector<CThinker*>{&other});
  delete awaited;
  for (CThinker* w : {&w1, &w2, &w3}) {
    EXPECT_EQ(w->GetState(), CThinker::ACTION);
    EXPECT_EQ(w->GetAwaited(), nullptr);
  }
  // Each waiter returns to its own control's active chain, behind what was there, in the order it
  // began to wait.
  EXPECT_EQ(Items(first.GetActiveChain()), (std::vector<CThinker*>{&other, &w1, &w3}));
  EXPECT_EQ(Items(second.GetActiveChain()), std::vector<CThinker*>{&w2});
}

TEST_F(ThinkerTest, WaitingTwiceKeepsTheFirstAwaited) {
  CSteppingControl control;
  CProbe a(&control), b(&control), waiter(&control);
  waiter.WaitFor(&a);
  waiter.WaitFor(&b);
  EXPECT_EQ(waiter.GetAwaited(), &a);
  EXPECT_EQ(b.GetWaitChain().GetCount(), 0);
  EXPECT_EQ(a.GetWaitChain().GetHead(), &waiter);
  // A waiter is in its awaited thinker's chain and not in its control's, so SetIdle has to take it
  // out of there.
  waiter.SetIdle();  // leaving WAITING leaves the wait chain
  EXPECT_EQ(a.GetWaitChain().GetCount(), 0);
  EXPECT_EQ(waiter.GetAwaited(), nullptr);
}

TEST_F(ThinkerTest, ReleaseWaitersCallsEachInChainOrder) {
  CSteppingControl control;
  CProbe awaited(&control), w1(&control), w2(&control);
  w1.WaitFor(&awaited);
  w2.WaitFor(&awaited);
  w1.activateOnEnd = true;  // leaves the chain during the walk
  awaited.ReleaseWaiters(77);
  EXPECT_EQ(w1.endedBy, &awaited);
  EXPECT_EQ(w2.endedBy, &awaited);
  EXPECT_EQ(w2.endArgument, 77u);
  EXPECT_EQ(w1.GetState(), CThinker::ACTION);
  // ReleaseWaiters only notifies. A waiter whose OnWaitEnd does nothing about its state goes on
  // waiting.
  EXPECT_EQ(w2.GetState(), CThinker::WAITING);
}

TEST_F(ThinkerTest, SetIdleOnIdleKeepsTheStateFrame) {
  CSteppingControl control;
  CProbe t(&control);
  t.SetIdle();
  g_testFrame = 140;
  // Already idle, so no move and no stamp: 100 stays although the frame is now 140.
  t.SetIdle();
  EXPECT_EQ(t.GetStateFrame(), 100u);
  t.Activate();
  EXPECT_EQ(t.GetStateFrame(), 140u);
}

TEST_F(ThinkerTest, BadStatesAreRefused) {
  CSteppingControl control;
  CProbe t(&control);
  EXPECT_THROW(t.WaitFor(nullptr), CXxxException);
  EXPECT_THROW(t.WaitFor(&t), CXxxException);
  EXPECT_THROW(t.SetState(4), CXxxException);
  // The thinker is active and has nobody awaited, so there is no chain to join.
  EXPECT_THROW(t.SetState(CThinker::WAITING), CXxxException);
  EXPECT_EQ(t.GetState(), CThinker::ACTION);
  // Still in its chain: the checks come before anything is unlinked.
  EXPECT_EQ(control.GetActiveChain().GetHead(), &t);
  // No count was ever given, so the stored 0 is used, which means a full turn of 30.
  t.SetState(CThinker::SLEEP);
  EXPECT_EQ(control.CountSleeping(), 1u);
}

TEST_F(ThinkerTest, SavedWaitingThinkerLoadsAsAction) {
  CSteppingControl control;
  CProbe awaited(&control), t(&control), loaded(&control);
  t.Sleep(7);
  // Waiting keeps the stored sleep count, which is why 7 is still saved below.
  t.WaitFor(&awaited);
  CXxxDArrayBase bytes;
  {
    CXxxMemStream out(CXxxMemStream::kModeWrite, &bytes);
    t.Serialize(out);
  }
  ASSERT_EQ(bytes.GetCount(), 2);
  // The count is written first and the state second. The count is turned into frames left only for
  // a sleeper, so here it is the plain 7.
  EXPECT_EQ(bytes.GetItems()[0], 7);
  EXPECT_EQ(bytes.GetItems()[1], CThinker::WAITING);
  // Made idle first, so that ending as ACTION proves the load moved it between chains.
  loaded.SetIdle();
  CXxxMemStream in(CXxxMemStream::kModeRead, &bytes);
  loaded.Serialize(in);
  EXPECT_EQ(loaded.GetState(), CThinker::ACTION);
  EXPECT_EQ(loaded.GetSleepFrames(), 7);
  EXPECT_EQ(control.GetIdleChain().GetCount(), 0);
}

TEST_F(ThinkerTest, LoadedSleeperJoinsTheWheelAndBadStateIsRefused) {
  CSteppingControl control;
  CProbe t(&control);
  BYTE sleeping[2] = {4, CThinker::SLEEP};
  CXxxMemStream in;
  // Four frames asleep, in the order Serialize reads them: count, then state.
  in.Open(CXxxMemStream::kModeRead, 2, sleeping);
  t.Serialize(in);
  EXPECT_EQ(FramesUntilAwake(control, t), 4);

  BYTE bad[2] = {0, 9};
  CXxxMemStream badIn;
  badIn.Open(CXxxMemStream::kModeRead, 2, bad);
  // State 9 lies above WAITING. The throw comes before the move, so t stays in the active chain.
  EXPECT_THROW(t.Serialize(badIn), CXxxException);
  EXPECT_EQ(t.GetState(), CThinker::ACTION);
  EXPECT_EQ(control.GetActiveChain().GetHead(), &t);
}

// The sleep count is at most the wheel's 30 slots: 30 loads, 31 is
// refused and the thinker stays as it was.
TEST_F(ThinkerTest, LoadedSleepCountPastTheWheelIsRefused) {
  CSteppingControl control;
  CProbe t(&control);
  BYTE longest[2] = {CThinker::kMaxSleepFrames, CThinker::SLEEP};
  CXxxMemStream in;
  in.Open(CXxxMemStream::kModeRead, 2, longest);
  t.Serialize(in);
  EXPECT_EQ(FramesUntilAwake(control, t), 30);
  CProbe other(&control);
  BYTE past[2] = {CThinker::kMaxSleepFrames + 1, CThinker::SLEEP};
  CXxxMemStream pastIn;
  pastIn.Open(CXxxMemStream::kModeRead, 2, past);
  // A try block instead of EXPECT_THROW, because the code inside the exception is checked as well.
  try {
    other.Serialize(pastIn);
    ADD_FAILURE() << "a sleep count of 31 was read";
  } catch (CXxxException& e) {
    EXPECT_EQ(e.GetCode(), XXX_E_BADFORMAT);
  }
  EXPECT_EQ(other.GetState(), CThinker::ACTION);
  EXPECT_EQ(control.CountSleeping(), 0u);
}

// A sleeper saved part-way through its sleep saves the frames it has left
// (across the wheel's wrap too), and loaded into another control wakes on
// the frame the saved one wakes on; one saved before any frame ran keeps
// its count.
TEST_F(ThinkerTest, SavedSleeperKeepsTheFramesItHasLeft) {
  struct SCase {
    int wheelStart;
    BYTE sleep;
    int ranBeforeSave;
    BYTE saved;
  };
  // Example {25, 10, 7, 3}: asleep from position 25 the thinker is in slot 5; after 7 frames the
  // wheel is at 2, so 3 are left. {5, 0, 10, 20} counts the 0 as a full turn, 30 - 10 = 20, and
  // {0, 30, 29, 1} is saved one frame before waking.
  const SCase cases[] = {{0, 20, 0, 20}, {0, 20, 8, 12}, {0, 30, 29, 1}, {25, 10, 7, 3}, {28, 30, 1, 29}, {5, 0, 10, 20}};
  for (const SCase& c : cases) {
    CSteppingControl control;
    for (int i = 0; i < c.wheelStart; ++i) control.Run();
    CProbe t(&control);
    t.Sleep(c.sleep);
    for (int i = 0; i < c.ranBeforeSave; ++i) control.Run();
    CXxxDArrayBase bytes;
    {
      CXxxMemStream out(CXxxMemStream::kModeWrite, &bytes);
      t.Serialize(out);
    }
    ASSERT_EQ(bytes.GetCount(), 2);
    EXPECT_EQ(bytes.GetItems()[0], c.saved) << c.wheelStart << " " << static_cast<int>(c.sleep);
    EXPECT_EQ(bytes.GetItems()[1], CThinker::SLEEP);
    CSteppingControl other;
    // Puts the second wheel at its own position, so the loaded sleeper wakes on time only if the
    // saved count is relative and not a slot number.
    for (int i = 0; i < 13; ++i) other.Run();
    CProbe loaded(&other);
    CXxxMemStream in(CXxxMemStream::kModeRead, &bytes);
    loaded.Serialize(in);
    // The saved thinker runs on undisturbed, giving the frame count the loaded one must match.
    const int left = FramesUntilAwake(control, t);
    EXPECT_EQ(left, c.saved);
    EXPECT_EQ(FramesUntilAwake(other, loaded), left);
  }
}

TEST_F(ThinkerTest, ControlStepsOnlyWhatIsAwake) {
  CSteppingControl parent("Parent");
  CSteppingControl control("Child", &parent);
  std::vector<CProbe*> all;
  for (int i = 0; i < 10; ++i) all.push_back(new CProbe(&control));
  all[0]->SetIdle();
  all[1]->SetIdle();
  all[2]->Sleep(5);
  all[3]->Sleep(30);
  all[4]->WaitFor(all[5]);
  control.Run();
  // Ten less two idle, two asleep and one waiting. One frame is too short to wake even the sleep
  // of 5.
  EXPECT_EQ(control.stepped.size(), 5u);
  for (CThinker* stepped : control.stepped) EXPECT_EQ(stepped->GetState(), CThinker::ACTION);
  ASSERT_NE(control.GetMeasureNode(), nullptr);
  // The parent is a root without a measure, so both sides are null.
  EXPECT_EQ(control.GetMeasureNode()->GetParent(), parent.GetMeasureNode());
  // Run hands the number of active thinkers to Stop, so the figure is thinkers and not frames.
  EXPECT_EQ(control.GetMeasureNode()->GetTotalCalls(), 5.0f);
  EXPECT_EQ(Items(parent.GetActiveChain()), std::vector<CThinker*>{&control});
  // Newest first, so the awaited all[5] dies before its waiter all[4], which is made active again
  // and then deleted in its turn.
  control.DeleteAll();
  EXPECT_EQ(control.GetThinkerCount(), 0u);
}

TEST_F(ThinkerTest, DeleteAllGoesFromNewestToOldest) {
  std::vector<int> log;
  auto* control = new CSteppingControl;
  // The control owns these thinkers through its list; deleting it is what destroys them, and the
  // log must outlive it.
  for (int id = 1; id <= 4; ++id) new CProbe(control, &log, id);
  delete control;
  EXPECT_EQ(log, (std::vector<int>{4, 3, 2, 1}));
}

TEST_F(ThinkerTest, DumpsStatesAndChains) {
  CSteppingControl control("Units");
  CProbe a(&control), b(&control), c(&control), d(&control);
  b.SetIdle();
  c.Sleep(12);
  d.WaitFor(&a);
  const std::pair<CThinker*, std::string> states[] = {
      {&a, "  State: ACTION  at 0"},  // never moved since construction
      {&b, "  State: IDLE  at 100"},
      {&c, "  State: SLEEP FOR 12 FRAME  at 100"},
      {&d, "  State: WAITING FOR Units  at 100"},
  };
  for (const auto& [thinker, expected] : states) {
    CXxxString sink;
    thinker->DumpState(sink);
    EXPECT_STREQ(sink.GetText(), expected.c_str());
  }
  CXxxString sink;
  control.Dump(sink);
  // Four thinkers but only three in the chains shown, since d stands in the wait chain of a. No
  // single slot is listed because all are valid, so c appears only in the closing total.
  EXPECT_STREQ(sink.GetText(),
               " ThinkerControl name: Units\n  Total thinker: 4 in the following chains:"
               "\n    ActiveChain: Num: 1  VALID\n    IdleChain: Num: 1  VALID\n    SleepChain: Num: 1");
}

}  // namespace
