/*
 * Checks how message controls subscribe to a hub, queue its messages and share ownership of them.
 * Each test broadcasts counted messages through the fixture's hub and reads them from local
 * listeners, which are destroyed before the hub. The counter g_deleted shows when a message dies,
 * which matters because a message outlives its last read until that reader asks again. The
 * remaining tests cover queue capacity, refused types and the order in which hubs and listeners
 * are destroyed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/thinkers/MessageControl.h"
#include "core/errors/XxxException.h"

namespace {

// Raised by every CTestMessage destructor and reset in SetUp, so the figures in a test are running
// totals for that test alone.
int g_deleted = 0;

class CTestMessage : public CMessage {
 public:
  explicit CTestMessage(BYTE t, int v = 0) : CMessage(t), value(v) {}
  ~CTestMessage() override { ++g_deleted; }
  int value;
};

class MessageControlTest : public ::testing::Test {
 protected:
  void SetUp() override { g_deleted = 0; }
  CMessageControl hub{"GSMessageControl"};

  static std::vector<int> ReadAll(CMessageControl& listener, CMessageControl& from) {
    // Copies the value at once, because the next GetNextMessage may delete the message. The final
    // call, which returns null, is also what releases the last message read.
    std::vector<int> values;
    while (CMessage* m = listener.GetNextMessage(&from)) values.push_back(static_cast<CTestMessage*>(m)->value);
    return values;
  }
};

TEST_F(MessageControlTest, BroadcastIsSharedAndDeletedAfterTheLastRead) {
  CMessageControl a("A"), b("B"), c("C");
  for (CMessageControl* listener : {&a, &b, &c}) listener->Subscribe(&hub, 12);
  auto* message = new CTestMessage(12, 5);
  hub.Broadcast(message);
  // One holder per listener; each read takes one away, yet the message stays alive at 0 until the
  // last reader reads again.
  EXPECT_EQ(message->holders, 3);
  EXPECT_EQ(a.GetNextMessage(&hub), message);
  EXPECT_EQ(b.GetNextMessage(&hub), message);
  EXPECT_EQ(c.GetNextMessage(&hub), message);
  EXPECT_EQ(message->holders, 0);
  EXPECT_EQ(g_deleted, 0);  // still valid for the third reader
  EXPECT_EQ(a.GetNextMessage(&hub), nullptr);
  EXPECT_EQ(b.GetNextMessage(&hub), nullptr);
  EXPECT_EQ(g_deleted, 0);
  EXPECT_EQ(c.GetNextMessage(&hub), nullptr);
  EXPECT_EQ(g_deleted, 1);
}

TEST_F(MessageControlTest, MessagesComeOutInOrderPerQueue) {
  CMessageControl listener("L");
  listener.Subscribe(&hub, 1);
  listener.Subscribe(&hub, 2);
  EXPECT_EQ(listener.GetReceivers().GetCount(), 1);  // one queue per hub
  // Types alternate 1, 2, 1, 2, 1 while the values run 0 to 4, so the expected order proves that
  // both types share one queue.
  for (int i = 0; i < 5; ++i) hub.Broadcast(new CTestMessage(static_cast<BYTE>(1 + i % 2), i));
  hub.Broadcast(new CTestMessage(3, 99));  // nobody listens to type 3
  EXPECT_EQ(g_deleted, 1);
  EXPECT_EQ(listener.QueueLength(&hub), 5);
  EXPECT_EQ(ReadAll(listener, hub), (std::vector<int>{0, 1, 2, 3, 4}));
  // One message nobody took plus the five that ReadAll went through.
  EXPECT_EQ(g_deleted, 6);
  EXPECT_EQ(listener.QueueLength(&hub), 0);
}

TEST_F(MessageControlTest, SuspendedReceiverTakesNothing) {
  CMessageControl a("A"), b("B");
  a.Subscribe(&hub, 7);
  b.Subscribe(&hub, 7);
  hub.Broadcast(new CTestMessage(7, 1));
  a.Suspend(&hub);  // flushes what was queued
  EXPECT_EQ(a.QueueLength(&hub), 0);
  auto* m = new CTestMessage(7, 2);
  hub.Broadcast(m);
  // Only b holds it. The pointer may be read after the broadcast just because b has not read the
  // message yet.
  EXPECT_EQ(m->holders, 1);
  EXPECT_EQ(a.GetNextMessage(&hub), nullptr);
  b.Suspend(nullptr);  // both suspended: a broadcast nobody takes is deleted
  // Taken after the suspension, so messages deleted by that flush are not mistaken for the
  // broadcast below.
  const int before = g_deleted;
  hub.Broadcast(new CTestMessage(7, 3));
  EXPECT_EQ(g_deleted, before + 1);
  a.Resume(&hub);
  hub.Broadcast(new CTestMessage(7, 4));
  EXPECT_EQ(ReadAll(a, hub), std::vector<int>{4});
  EXPECT_EQ(b.QueueLength(&hub), 0);
}

TEST_F(MessageControlTest, LastUnsubscriptionDeletesTheReceiver) {
  CMessageControl listener("L");
  listener.Subscribe(&hub, 4);
  listener.Subscribe(&hub, 5);
  listener.Subscribe(&hub, 5);  // already subscribed: nothing
  EXPECT_EQ(hub.GetTypeChain(5)->GetCount(), 1);
  hub.Broadcast(new CTestMessage(4, 1));
  hub.Broadcast(new CTestMessage(5, 2));
  // Type 5 still holds the receiver, so only the type-4 message goes and the queue for the hub
  // survives.
  listener.Unsubscribe(&hub, 4);  // drops the unread type-4 message
  EXPECT_EQ(g_deleted, 1);
  EXPECT_EQ(hub.GetTypeChain(4), nullptr);
  EXPECT_NE(listener.FindReceiver(&hub), nullptr);
  // The second subscription to type 5 was not counted: had it been, this single call would leave
  // the receiver in place.
  listener.Unsubscribe(&hub, 5);
  EXPECT_EQ(g_deleted, 2);
  EXPECT_EQ(listener.FindReceiver(&hub), nullptr);
  EXPECT_FALSE(listener.IsSubscribed(&hub, 5));
  listener.Subscribe(&hub, 5);
  ASSERT_NE(listener.FindReceiver(&hub), nullptr);
  EXPECT_EQ(listener.QueueLength(&hub), 0);
  EXPECT_EQ(listener.FindReceiver(&hub)->subscriptions, 1);
}

TEST_F(MessageControlTest, UnsubscribingATypeNeverSubscribedKeepsTheReceiver) {
  CMessageControl a("A"), b("B");
  a.Subscribe(&hub, 1);
  b.Subscribe(&hub, 2);
  // Type 2 has a chain at the hub, but only b is in it. The call must neither lower a's
  // subscription count nor disturb b.
  a.Unsubscribe(&hub, 2);
  ASSERT_NE(a.FindReceiver(&hub), nullptr);
  EXPECT_TRUE(a.IsSubscribed(&hub, 1));
  EXPECT_TRUE(b.IsSubscribed(&hub, 2));
  hub.Broadcast(new CTestMessage(1, 8));
  EXPECT_EQ(ReadAll(a, hub), std::vector<int>{8});
}

TEST_F(MessageControlTest, QueueGrowsBy50AndExhaustedQueueIsFreed) {
  CMessageControl listener("L");
  listener.Subscribe(&hub, 0);
  hub.Broadcast(new CTestMessage(0));
  CMessageReceiver* receiver = listener.FindReceiver(&hub);
  EXPECT_EQ(receiver->capacity, 50);
  for (int i = 1; i < 49; ++i) hub.Broadcast(new CTestMessage(0));
  EXPECT_EQ(receiver->capacity, 50);
  // The queue grows when the 50th message fills it, not when a 51st needs room, so 49 messages fit
  // in a capacity of 50 and 50 bring it to 100.
  hub.Broadcast(new CTestMessage(0));  // the 50th
  EXPECT_EQ(receiver->capacity, 100);
  listener.Flush(&hub);
  EXPECT_EQ(g_deleted, 50);
  EXPECT_EQ(receiver->capacity, 0);
  EXPECT_EQ(receiver->items, nullptr);
}

TEST_F(MessageControlTest, DropTypeRemovesUnreadAndShrinks) {
  CMessageControl listener("L");
  listener.Subscribe(&hub, 1);
  listener.Subscribe(&hub, 2);
  // Values 0 to 99 are type 1 and 100 to 119 are type 2. Capacity steps up at 50 and again at 100
  // messages, giving 150.
  for (int i = 0; i < 120; ++i) hub.Broadcast(new CTestMessage(i < 100 ? 1 : 2, i));
  CMessageReceiver* receiver = listener.FindReceiver(&hub);
  EXPECT_EQ(receiver->capacity, 150);
  listener.GetNextMessage(&hub);  // message 0 is read and stays
  listener.DropType(&hub, 1);
  // Of 120 messages 99 unread ones of type 1 go. The 21 left are message 0, already read but still
  // held, and the 20 of type 2.
  EXPECT_EQ(listener.QueueLength(&hub), 21);
  // Shrinks one step whenever two steps lie unused: 150 -> 100 at count 50.
  EXPECT_EQ(receiver->capacity, 100);
  std::vector<int> rest = ReadAll(listener, hub);
  ASSERT_EQ(rest.size(), 20u);
  for (int v : rest) EXPECT_GE(v, 100);
  EXPECT_EQ(g_deleted, 120);
}

TEST_F(MessageControlTest, PostNeedsAQueueForTheHub) {
  CMessageControl listener("L");
  EXPECT_THROW(listener.Post(new CTestMessage(3), &hub), CXxxException);
  // The refused message is deleted by Post, so the caller must not use or delete it after the
  // throw.
  EXPECT_EQ(g_deleted, 1);
  listener.Subscribe(&hub, 9);
  // Post needs the queue but not a matching subscription: type 3 arrives although the listener
  // subscribed only to type 9.
  listener.Post(new CTestMessage(3, 6), &hub);
  EXPECT_EQ(ReadAll(listener, hub), std::vector<int>{6});
}

TEST_F(MessageControlTest, Type255IsNotAType) {
  CMessageControl listener("L");
  EXPECT_THROW(listener.Subscribe(&hub, 255), CXxxException);
  EXPECT_THROW(listener.Subscribe(nullptr, 1), CXxxException);
  EXPECT_THROW(hub.Broadcast(new CTestMessage(255)), CXxxException);
  // The two refused subscriptions involve no message; the one deletion is the refused broadcast,
  // which deletes its message before the throw reaches the caller.
  EXPECT_EQ(g_deleted, 1);
  listener.Subscribe(&hub, 254);
  EXPECT_TRUE(listener.IsSubscribed(&hub, 254));
  EXPECT_FALSE(listener.IsSubscribed(&hub, 255));
}

TEST_F(MessageControlTest, ListenerAndHubMayGoInEitherOrder) {
  {
    auto* listener = new CMessageControl("Gone");
    listener->Subscribe(&hub, 3);
    hub.Broadcast(new CTestMessage(3));
    delete listener;  // leaves the hub and releases its queue
    EXPECT_EQ(g_deleted, 1);
    // The only subscriber of type 3 took the chain with it, so the next broadcast finds no taker
    // and is deleted at once.
    EXPECT_EQ(hub.GetTypeChain(3), nullptr);
    hub.Broadcast(new CTestMessage(3));
    EXPECT_EQ(g_deleted, 2);
  }
  CMessageControl listener("Stays");
  auto* shortHub = new CMessageControl("Short");
  listener.Subscribe(shortHub, 3);
  listener.Subscribe(&hub, 3);
  shortHub->Broadcast(new CTestMessage(3));
  delete shortHub;  // the listener's queue for it goes too
  EXPECT_EQ(g_deleted, 3);
  // Only the queue for the dead hub is gone; the one for the fixture's hub stays and still points
  // at it.
  EXPECT_EQ(listener.GetReceivers().GetCount(), 1);
  EXPECT_EQ(listener.FindReceiver(&hub)->hub, &hub);
}

TEST_F(MessageControlTest, ClearReleasesQueuedAndPendingMessages) {
  CMessageControl a("A"), b("B");
  a.Subscribe(&hub, 1);
  b.Subscribe(&hub, 1);
  hub.Broadcast(new CTestMessage(1));
  hub.Broadcast(new CTestMessage(1));
  a.GetNextMessage(&hub);
  b.GetNextMessage(&hub);  // the first message now waits for b's next read
  hub.Clear();
  // One message was read by both and pending, the other still queued for both; each is deleted
  // once although two receivers held it.
  EXPECT_EQ(g_deleted, 2);
  EXPECT_EQ(a.FindReceiver(&hub), nullptr);
  EXPECT_EQ(b.FindReceiver(&hub), nullptr);
}

}  // namespace
