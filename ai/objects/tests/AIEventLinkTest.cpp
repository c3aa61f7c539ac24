// Event links: a module's subscription to one of its player's event
// lists, linked once, left on request or with its module, and linked again
// on loading to the list its loader names.
#include <gtest/gtest.h>

#include "ai/objects/tests/AITestSupport.h"

namespace {

using AIEventLinkTest = AITest;

// The callback of a list-7 link: the data it was called with.
std::vector<void*> g_AIEventLinkCalls;
void AIEventLinkCallback(CAIEventLink*, void* data, DWORD value) {
  EXPECT_EQ(value, 0u);
  g_AIEventLinkCalls.push_back(data);
}

TEST_F(AIEventLinkTest, ALinkJoinsOnceAndLeavesWithItsModule) {
  CAIPlayer& player = NewPlayer(1);
  auto* module = AINew<CAITestModule>(&player, &player, 0u);
  module->m_Link.Subscribe(3, module, nullptr);
  // Linked already: the second subscription changes nothing.
  module->m_Link.Subscribe(4, module, nullptr);
  EXPECT_EQ(module->m_Link.m_nList, 3);
  EXPECT_EQ(player.GetListeners(3).count, 1);
  EXPECT_EQ(player.GetListeners(4).count, 0);
  module->m_Link.Unsubscribe();
  module->m_Link.Unsubscribe();
  EXPECT_FALSE(module->m_Link.IsLinked());
  EXPECT_EQ(player.GetListeners(3).count, 0);
  // Without an owner only the linked byte goes.
  CAIEventLink loose;
  loose.m_bLinked = 1;
  loose.Unsubscribe();
  EXPECT_FALSE(loose.IsLinked());
  // A list outside 0 to 7 links nowhere.
  module->m_Link.Subscribe(8, module, nullptr);
  EXPECT_FALSE(module->m_Link.IsLinked());
  module->m_Link.Subscribe(2, module, nullptr);
  EXPECT_EQ(player.GetListeners(2).count, 1);
  module->Delete();
  EXPECT_EQ(player.GetListeners(2).count, 0);
}

TEST_F(AIEventLinkTest, ALoadedLinkJoinsTheListItsLoaderNames) {
  CAIPlayer& player = NewPlayer(1);
  auto* module = AINew<CAITestModule>(&player, &player, 0u);
  module->m_Link.Subscribe(2, module, nullptr);
  const std::vector<BYTE> bytes =
      Bytes([&](CXxxMemStream& s) { module->m_Link.Serialize(s, 2, module, nullptr); });
  EXPECT_EQ(bytes, (std::vector<BYTE>{1}));
  auto* other = AINew<CAITestModule>(&player, &player, 0u);
  std::vector<BYTE> copy = bytes;
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeReadCreate, 1, copy.data());
  other->m_Link.Serialize(stream, 6, other, nullptr);
  EXPECT_TRUE(other->m_Link.IsLinked());
  EXPECT_EQ(other->m_Link.m_nList, 6);
  EXPECT_EQ(player.GetListeners(6).head, &other->m_Link);
  // A linked byte above 1 is refused.
  std::vector<BYTE> bad = {2};
  CXxxMemStream badStream;
  badStream.Open(CXxxMemStream::kModeReadCreate, 1, bad.data());
  auto* third = AINew<CAITestModule>(&player, &player, 0u);
  EXPECT_THROW(third->m_Link.Serialize(badStream, 6, third, nullptr), CXxxException);
  for (CAITestModule* m : {module, other, third}) m->Delete();
}

TEST_F(AIEventLinkTest, TheListsCarryTheirEventsToTheLinkedModules) {
  CAIPlayer& player = NewPlayer(1);
  auto* baseListener = AINew<CAITestModule>(&player, &player, 0u);
  auto* reporter = AINew<CAITestModule>(&player, &player, 0u);
  auto* caller = AINew<CAITestModule>(&player, &player, 0u);
  baseListener->Listen(1);
  reporter->Listen(0);
  caller->m_Link.Subscribe(7, caller, &AIEventLinkCallback);
  const CXxxObjectHandle base(nullptr, 77);
  player.OnNewBase(base);
  player.OnNewArmy(base);
  int data = 0;
  g_AIEventLinkCalls.clear();
  player.CallListeners(&data);
  ASSERT_EQ(baseListener->m_Heard.size(), 2u);
  EXPECT_EQ(baseListener->m_Heard[0].event, 1);
  EXPECT_EQ(baseListener->m_Heard[0].a, 77u);
  EXPECT_EQ(baseListener->m_Heard[1].event, -1);
  EXPECT_TRUE(reporter->m_Heard.empty());
  EXPECT_EQ(g_AIEventLinkCalls, (std::vector<void*>{&data}));
  // A module deleted while its list is walked is passed over.
  class CDeleting : public CAITestModule {
   public:
    using CAITestModule::CAITestModule;
    void OnNewBase(CXxxObjectHandle handle) override {
      CAITestModule::OnNewBase(handle);
      if (m_pVictim != nullptr) m_pVictim->Delete();
      m_pVictim = nullptr;
    }
    CAITestModule* m_pVictim = nullptr;
  };
  auto* deleting = AINew<CDeleting>(&player, &player, 0u);
  deleting->m_pVictim = baseListener;
  // The deleting module comes after the listener in the list: move the
  // listener behind it.
  baseListener->m_Link.Unsubscribe();
  deleting->Listen(1);
  baseListener->Listen(1);
  player.OnNewBase(base);
  EXPECT_EQ(deleting->m_Heard.size(), 1u);
  EXPECT_EQ(player.GetListeners(1).count, 1);
  for (CAITestModule* m : {static_cast<CAITestModule*>(deleting), reporter, caller}) m->Delete();
}

}  // namespace
