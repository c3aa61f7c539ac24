/*
 * Posts and sends messages to a window from its own thread and from a second one. Posted messages
 * wait until PeekMessageA returns them, while notifications sent from the other thread run the
 * window procedure inside PeekMessageA. The second thread is joined before the queue is read, so
 * timing cannot change the results.
 */
#include "platform/win32/Win32Messages.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/win32/Win32Thread.h"

namespace {

std::vector<UINT> g_handled;
LRESULT Handle(HWND, UINT message, WPARAM, LPARAM) {
  g_handled.push_back(message);
  return 1;
}

TEST(Win32MessagesTest, PostedMessagesFromAnotherThreadArriveInOrderAndFiltered) {
  HWND window = XxxCreateMessageWindow(&Handle);
  ASSERT_TRUE(IsWindow(window));
  EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), GetCurrentThreadId());
  std::thread([&] {
    for (UINT m = 1; m <= 3; ++m) EXPECT_TRUE(PostMessageA(window, WM_APP + m, m, -static_cast<LPARAM>(m)));
  }).join();
  MSG msg{};
  // The range skips the first message, and PM_NOREMOVE leaves the second queued, so the loop below
  // still finds all three.
  ASSERT_TRUE(PeekMessageA(&msg, window, WM_APP + 2, WM_APP + 3, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_APP + 2);
  std::vector<UINT> order;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) order.push_back(msg.message);
  EXPECT_EQ(order, (std::vector<UINT>{WM_APP + 1, WM_APP + 2, WM_APP + 3}));
  EXPECT_TRUE(DestroyWindow(window));
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(PostMessageA(window, WM_APP, 0, 0));
}

TEST(Win32MessagesTest, SentNotificationsReachTheProcedureOnTheOwnersThread) {
  // g_handled is shared by the process, so notes left by an earlier test would spoil the exact
  // comparisons.
  g_handled.clear();
  HWND window = XxxCreateMessageWindow(&Handle);
  EXPECT_TRUE(SendNotifyMessageA(window, WM_USER + 1, 0, 0));  // own thread: at once
  EXPECT_EQ(g_handled, (std::vector<UINT>{WM_USER + 1}));
  std::thread([&] { EXPECT_TRUE(SendNotifyMessageA(window, WM_USER + 2, 0, 0)); }).join();
  EXPECT_EQ(g_handled.size(), 1u);  // waits in the queue
  MSG msg{};
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));  // delivered, not handed back
  EXPECT_EQ(g_handled, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
  // Messages queued for a window that goes away are dropped.
  PostMessageA(window, WM_USER + 3, 0, 0);
  DestroyWindow(window);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(XxxCreateMessageWindow(nullptr), nullptr);
}

}  // namespace
