/*
 * Posts notices to kinds with and without subscribers and checks both what the post returns and
 * what the subscribers recorded. The callback finds its record through the user pointer given at
 * subscription, so each record stays in scope until its handle is unsubscribed. Each test removes
 * its own subscriptions, because the posts that expect false need a kind nobody listens to.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/NetNotices.h"

namespace {

struct SReceived {
  std::vector<SNetNotice> notices;
};

void Receive(const SNetNotice& notice, void* user) { static_cast<SReceived*>(user)->notices.push_back(notice); }

TEST(NetNoticesTest, NothingIsPostedToAKindWithoutSubscribers) {
  EXPECT_FALSE(NetPostNotice(kNetNoticeRelation, 1, 2, 0, "x"));
  SReceived received;
  const DWORD handle = NetSubscribeNotices(kNetNoticeVision, Receive, &received);
  ASSERT_NE(handle, 0u);
  EXPECT_FALSE(NetPostNotice(kNetNoticeRelation, 1, 2, 0, "x"));
  EXPECT_TRUE(received.notices.empty());
  NetUnsubscribeNotices(handle);
  EXPECT_FALSE(NetPostNotice(kNetNoticeVision, 1, 2, 0, nullptr));
  // A subscription without a callback is refused with handle 0, which is why a real handle is
  // checked against 0.
  EXPECT_EQ(NetSubscribeNotices(kNetNoticeVision, nullptr, nullptr), 0u);
}

TEST(NetNoticesTest, SubscribersOfTheKindReceiveTheNoticeInOrder) {
  SReceived first;
  SReceived second;
  const DWORD a = NetSubscribeNotices(kNetNoticeControl, Receive, &first);
  const DWORD b = NetSubscribeNotices(kNetNoticeControl, Receive, &second);
  ASSERT_NE(a, b);
  ASSERT_TRUE(NetPostNotice(kNetNoticeControl, 4, 9, 1, "given"));
  ASSERT_EQ(first.notices.size(), 1u);
  ASSERT_EQ(second.notices.size(), 1u);
  EXPECT_EQ(first.notices[0].dwKind, kNetNoticeControl);
  EXPECT_EQ(first.notices[0].adwValues[0], 4u);
  EXPECT_EQ(first.notices[0].adwValues[1], 9u);
  EXPECT_EQ(first.notices[0].adwValues[2], 1u);
  EXPECT_EQ(first.notices[0].strText, "given");
  NetUnsubscribeNotices(a);
  // After the first handle is removed only the second subscriber's count grows, from 1 to 2, and a
  // null text reaches it as an empty string.
  ASSERT_TRUE(NetPostNotice(kNetNoticeControl, 0, 0, 0, nullptr));
  EXPECT_EQ(first.notices.size(), 1u);
  EXPECT_EQ(second.notices.size(), 2u);
  EXPECT_EQ(second.notices[1].strText, "");
  NetUnsubscribeNotices(b);
  NetUnsubscribeNotices(b);  // a second time changes nothing
  EXPECT_FALSE(NetPostNotice(kNetNoticeControl, 0, 0, 0, nullptr));
}

}  // namespace
