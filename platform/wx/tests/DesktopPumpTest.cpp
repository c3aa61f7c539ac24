#include "platform/wx/WxDesktop.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/timer.h>

#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/wx/tests/DesktopTestSupport.h"

namespace {

constexpr UINT kPumpTestMessage = WM_USER + 77;

class DesktopPumpTest : public testing::Test {
 protected:
  void SetUp() override {
    XXX_SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE(XxxStartDesktop(0, nullptr));
    MSG drop{};
    while (PeekMessageA(&drop, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  void TearDown() override { XxxStopDesktop(); }
};

TEST_F(DesktopPumpTest, LookingAtAnEmptyQueueTakesTheToolkitsWaitingEvents) {
  int ran = 0;
  wxTheApp->CallAfter([&ran] {
    ++ran;
    PostMessageA(nullptr, kPumpTestMessage, 5, 0);
  });
  EXPECT_EQ(ran, 0);
  // The records' queue is empty: the hook runs the queued call, whose
  // message PeekMessageA then finds.
  MSG message{};
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(message.message, kPumpTestMessage);
  EXPECT_EQ(message.wParam, 5u);
  EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(ran, 1);
}

TEST_F(DesktopPumpTest, GetMessageWaitsOnTheToolkitAndTakesItsTimer) {
  // Nothing waits anywhere when GetMessageA starts: only the toolkit's
  // timer, which fires while GetMessageA waits, gives it a message.
  int fired = 0;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&fired](wxTimerEvent&) {
    ++fired;
    PostMessageA(nullptr, kPumpTestMessage, 9, 0);
  });
  ASSERT_TRUE(timer.StartOnce(30));
  MSG message{};
  ASSERT_EQ(GetMessageA(&message, nullptr, 0, 0), TRUE);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(message.message, kPumpTestMessage);
  EXPECT_EQ(message.wParam, 9u);
}

TEST_F(DesktopPumpTest, TheWaitHandlesTheToolkitsEventsAsTheyCome) {
  int fired = 0;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&fired](wxTimerEvent&) { ++fired; });
  ASSERT_TRUE(timer.StartOnce(20));
  // Each wait comes back within its time; the timer fires in one of them.
  for (int round = 0; round < 100 && fired == 0; ++round) ASSERT_TRUE(XxxRunPumpWait(10));
  EXPECT_EQ(fired, 1);
  XxxStopDesktop();
  EXPECT_FALSE(XxxRunPumpWait(10));
}

TEST_F(DesktopPumpTest, TheWaitIsNotEnteredFromInsideThePump) {
  // A handler of the toolkit's that waits for a message (a modal loop of
  // the records) does not wait on the toolkit again inside itself: the
  // nested GetMessageA is woken by the records' own queue.
  bool nestedRan = false;
  wxTheApp->CallAfter([&nestedRan] {
    EXPECT_TRUE(XxxPumpHookRunning());
    EXPECT_FALSE(XxxRunPumpWait(10));
    PostMessageA(nullptr, kPumpTestMessage, 1, 0);
    MSG nested{};
    EXPECT_EQ(GetMessageA(&nested, nullptr, 0, 0), TRUE);
    EXPECT_EQ(nested.wParam, 1u);
    nestedRan = true;
    PostMessageA(nullptr, kPumpTestMessage, 2, 0);
  });
  MSG message{};
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_TRUE(nestedRan);
  EXPECT_EQ(message.wParam, 2u);
  EXPECT_FALSE(XxxPumpHookRunning());
}

}  // namespace
