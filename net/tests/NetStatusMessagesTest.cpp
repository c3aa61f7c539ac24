#include <gtest/gtest.h>

#include "core/thinkers/MessageControl.h"
#include "net/NetStatusMessages.h"
#include "net/NetSystem.h"

namespace {

// The network's start-up makes the hub (also without a console, whose
// variables it then cannot register), a second start-up keeps it, and the
// network's release removes it with its listeners' subscriptions.
TEST(NetStatusMessages, TheNetworkStartUpMakesTheHubAndItsReleaseRemovesIt) {
  NetRelease();  // an earlier start-up's hub goes
  ASSERT_EQ(g_pNetStatusMessages, nullptr);
  NetPostStatus(kNetStatusPause);  // no hub: nothing happens
  EXPECT_NE(NetRegisterConsoleVariables(), 0u);
  CMessageControl* hub = g_pNetStatusMessages;
  ASSERT_NE(hub, nullptr);
  EXPECT_STREQ(hub->GetName(), "NetStatusMessages");
  NetRegisterConsoleVariables();
  EXPECT_EQ(g_pNetStatusMessages, hub);

  CMessageControl listener("StatusListener");
  for (BYTE kind : {kNetStatusPause, kNetStatusResume}) listener.Subscribe(hub, kind);
  NetPostStatus(kNetStatusPause);
  NetPostStatus(7);    // nobody listens to it
  NetPostStatus(255);  // not a message kind: refused before the hub
  NetPostStatus(kNetStatusResume);
  ASSERT_EQ(listener.QueueLength(hub), 2);
  EXPECT_EQ(listener.GetNextMessage(hub)->type, kNetStatusPause);
  EXPECT_EQ(listener.GetNextMessage(hub)->type, kNetStatusResume);
  NetPostStatus(kNetStatusPause);  // left unread in the queue

  NetRelease();
  EXPECT_EQ(g_pNetStatusMessages, nullptr);
  EXPECT_EQ(listener.FindReceiver(hub), nullptr);
  NetPostStatus(kNetStatusResume);
}

}  // namespace
