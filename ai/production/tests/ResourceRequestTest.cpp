// The resource requests: their ranking by priority and handle id against
// the player's stock, their withdrawal, and their saved record, which the
// resource manager's chain lists again on reading.
#include <gtest/gtest.h>

#include <cstring>

#include "ai/economy/tests/AIEconomyTestSupport.h"
#include "ai/production/AIResMgr.h"
#include "ai/production/ResourceRequest.h"
#include "core/errors/ResultCodes.h"
#include "core/objects/VirtualClassType.h"

namespace {

class ResourceRequest : public AIEconomy {
 protected:
  CResourceRequest* Request(float gold, float wood, float priority) {
    const float amounts[4] = {gold, wood, 0.0f, 0.0f};
    return AINew<CResourceRequest>(player, player, amounts, priority);
  }
  CAIP_ResMgr* Manager() const { return AIGetResMgr(player); }
};

TEST_F(ResourceRequest, RanksByPriorityThenByTheSmallerHandleId) {
  const struct {
    float stock;
    float firstAmount, firstPriority;
    float secondAmount, secondPriority;
    bool firstServed, secondServed;
  } cases[] = {
      // A later request of higher priority is served first.
      {100, 80, 1, 80, 5, false, true},
      // A lower one never reduces what a higher one sees, even made first.
      {100, 80, 5, 80, 1, true, false},
      // Equal priorities: the smaller handle id (the one made first) wins.
      {100, 80, 3, 80, 3, true, false},
      // What is left exactly covers the amount.
      {160, 80, 3, 80, 3, true, true},
      // Reservations ahead leave a negative stock: no positive amount fits.
      {50, 80, 9, 1, 1, false, false},
      // Even nothing asked: what is left must not fall below it.
      {50, 80, 9, 0, 1, false, false},
  };
  for (const auto& c : cases) {
    SAITestEconomy::stock[0] = c.stock;
    CResourceRequest* first = Request(c.firstAmount, 0, c.firstPriority);
    CResourceRequest* second = Request(c.secondAmount, 0, c.secondPriority);
    ASSERT_LT(first->GetHandleId(), second->GetHandleId());
    EXPECT_EQ(first->CanBeServed(), c.firstServed) << c.stock << " " << c.firstPriority << " " << c.secondPriority;
    EXPECT_EQ(second->CanBeServed(), c.secondServed) << c.stock << " " << c.firstPriority << " " << c.secondPriority;
    first->Delete();
    second->Delete();
    EXPECT_EQ(Manager()->GetRequests().count, 0);
  }
}

TEST_F(ResourceRequest, EveryResourceMustBeCoveredAndDeletingWithdraws) {
  SAITestEconomy::stock[0] = 100;
  SAITestEconomy::stock[1] = 50;
  CResourceRequest* big = Request(60, 40, 5);
  CResourceRequest* small = Request(40, 20, 1);
  // Gold is covered (40 of 40), wood is not (10 of 20).
  EXPECT_FALSE(small->CanBeServed());
  EXPECT_FLOAT_EQ(Manager()->GetRequestedAmount(1), 60.0f);
  big->Delete();
  EXPECT_TRUE(small->CanBeServed());
  EXPECT_FLOAT_EQ(Manager()->GetRequestedAmount(1), 20.0f);
  ASSERT_EQ(Manager()->GetRequests().count, 1);
  EXPECT_EQ(Manager()->GetRequests().head, small);
  small->Delete();
}

TEST_F(ResourceRequest, TheRecordIsPinnedAndReadBackIntoTheManagersChain) {
  CResourceRequest* request = Request(12.5f, 0, 2.0f);
  request->m_afAmount[3] = 7.0f;
  request->m_nReserved = 0x01020304;
  const std::vector<BYTE> bytes = Save(request);
  // Class id, check, handle id, check, four floats, the reserved word and
  // the priority.
  ASSERT_EQ(bytes.size(), CAIP_ResMgr::kRequestRecordBytes);
  DWORD id = 0;
  std::memcpy(&id, bytes.data(), 4);
  EXPECT_EQ(id, XxxFindVirtualClassType("CResourceRequest")->GetIndex());
  DWORD handle = 0;
  std::memcpy(&handle, bytes.data() + 8, 4);
  EXPECT_EQ(handle, request->GetHandleId());
  float amounts[4];
  std::memcpy(amounts, bytes.data() + 16, 16);
  EXPECT_EQ(amounts[0], 12.5f);
  EXPECT_EQ(amounts[3], 7.0f);
  LONG reserved = 0;
  std::memcpy(&reserved, bytes.data() + 32, 4);
  EXPECT_EQ(reserved, 0x01020304);
  float priority = 0;
  std::memcpy(&priority, bytes.data() + 36, 4);
  EXPECT_EQ(priority, 2.0f);
}

}  // namespace

namespace {

// The manager's chain saved and read again: the requests are listed in
// their saved order with their saved ids, and rank as before.
TEST_F(ResourceRequest, TheManagersChainReadsBackTheSameRequestsInTheSameRanks) {
  SAITestEconomy::stock[0] = 100;
  CResourceRequest* first = Request(80, 0, 3);
  CResourceRequest* second = Request(80, 0, 3);
  CResourceRequest* third = Request(10, 0, 5);
  const DWORD ids[3] = {first->GetHandleId(), second->GetHandleId(), third->GetHandleId()};
  const bool served[3] = {first->CanBeServed(), second->CanBeServed(), third->CanBeServed()};
  // The last made ranks first by its priority; of the equal two the
  // smaller id.
  EXPECT_TRUE(served[0]);
  EXPECT_FALSE(served[1]);
  EXPECT_TRUE(served[2]);
  const std::vector<BYTE> bytes = Bytes([&](CXxxMemStream& stream) {
    AISetStreamPlayer(&stream, player);
    player->m_pCurrentArchive = &stream;
    Manager()->SerializeRequests(stream);
    player->m_pCurrentArchive = nullptr;
    AISetStreamPlayer(nullptr, nullptr);
  });
  for (CResourceRequest* request : {first, second, third}) request->Delete();
  ASSERT_EQ(Manager()->GetRequests().count, 0);
  CXxxMemStream stream;
  std::vector<BYTE> copy = bytes;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(copy.size()), copy.data());
  AIResetCheckWords(stream);
  AISetStreamPlayer(&stream, player);
  player->m_pCurrentArchive = &stream;
  Manager()->SerializeRequests(stream);
  player->m_pCurrentArchive = nullptr;
  AISetStreamPlayer(nullptr, nullptr);
  ASSERT_EQ(Manager()->GetRequests().count, 3);
  int i = 0;
  for (const _VElement* node = Manager()->GetRequests().head; node != nullptr; node = node->next, ++i) {
    const auto* request = dynamic_cast<const CResourceRequest*>(node);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->GetHandleId(), ids[i]);
    EXPECT_EQ(request->CanBeServed(), served[i]) << i;
  }
  while (_VElement* node = Manager()->GetRequests().head) node->Delete();
}

}  // namespace
