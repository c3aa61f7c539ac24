// The message bridge: the twelve server message kinds the "ServerSide"
// component hears become the computer players' notifications with their
// codes and data, for every computer player or for one slot's; the other
// kinds give none; the broadcast latches on the first existing player.
#include <gtest/gtest.h>

#include "ai/AIComponent.h"
#include "core/errors/ResultCodes.h"
#include "core/objects/XxxMemStream.h"
#include "ai/objects/tests/AITestSupport.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerComponent.h"
#include "gameserver/server/GameServerGlobals.h"
#include "world/tests/TestWorld.h"

namespace {

class AIMessageBridge : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    m_pServer = StartTestGameServer();
    // The players 1 and 3 exist; computer players at 1, 3 and 12.
    g_aPlayerRecords[1].dwFlags = kPlayerFlagActive | kPlayerFlagExisting;
    g_aPlayerRecords[3].dwFlags = kPlayerFlagActive | kPlayerFlagExisting;
    for (int slot : {0, 1, 3, 12}) g_aPlayerRecords[slot].pAIHolder = new CAIPlayerHolder(slot, m_pServer->m_pServerSide);
  }
  void TearDown() override {
    DeleteAIPlayers();
    delete m_pServer;
    NGameServerGlobals::Release();
    AITest::TearDown();
  }
  // The notifications queued at the slot: code, data and entity slot each.
  static std::vector<std::vector<LONG>> Queued(int slot) {
    std::vector<std::vector<LONG>> queued;
    const _VElementChain* queue = g_aPlayerRecords[slot].pAIHolder->GetPlayer()->GetNotifications();
    for (_VElement* element = queue->head; element != nullptr; element = element->next) {
      const auto* notification = dynamic_cast<const CSvMsg_1Entity1Param*>(element);
      queued.push_back({notification->type, notification->m_lValue, static_cast<LONG>(notification->m_dwData),
                        notification->m_eidEntity.wId});
    }
    return queued;
  }
  static void ClearQueues() {
    for (int slot : {0, 1, 3, 12}) g_aPlayerRecords[slot].pAIHolder->GetPlayer()->ProcessNotifications();
  }
  GameServer* m_pServer = nullptr;
};

TEST_F(AIMessageBridge, EachKindGivesItsCodeAndDataToItsPlayers) {
  const struct {
    BYTE kind;
    LONG code;
    LONG data;
    bool toAll;
  } cases[] = {{0, 1, 0, true},  {2, 9, 0, true},   {3, 2, 0, true},   {7, 4, 0, true},
               {13, 4, 0, true}, {8, 11, 0, true},  {15, 3, 0, true},  {18, 7, 77, false},
               {22, 8, 3, false},  {23, 6, 77, false}, {24, 10, 77, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    EntityId entity;
    entity.wId = 321;
    entity.uqId = 9;
    // The first value names the slot of a targeted message.
    m_pServer->PostMessage(c.kind, &entity, nullptr, 3, 77, nullptr);
    ProcessAIMessages(m_pServer->m_pServerSide);
    const std::vector<LONG> expected = {1, c.code, c.data, 321};
    // The latch is set at slot 1, the first existing player: slot 0's
    // computer player hears no broadcast.
    EXPECT_TRUE(Queued(0).empty());
    EXPECT_EQ(Queued(3), (std::vector<std::vector<LONG>>{expected}));
    EXPECT_EQ(Queued(1).size(), c.toAll ? 1u : 0u);
    EXPECT_EQ(Queued(12).size(), c.toAll ? 1u : 0u);
    ClearQueues();
  }
}

// A finished product (the production queue's producer, new entity, type id
// and owner) goes to the owner's computer player as an entity report of
// the new entity; a product that makes no entity reports the producer. No
// production plan of slot 3 ordered it: the order word is 0.
TEST_F(AIMessageBridge, AFinishedProductReachesItsOwnerAsTheNewEntity) {
  EntityId producer;
  producer.wId = 40;
  producer.uqId = 4;
  EntityId unit;
  unit.wId = 52;
  unit.uqId = 5;
  const struct {
    const char* what;
    const EntityId* made;
    LONG owner;
    std::vector<std::vector<LONG>> atSlot3;
  } cases[] = {
      {"a unit", &unit, 3, {{1, 5, 0, 52}}},
      {"a research", nullptr, 3, {{1, 5, 0, 40}}},
      {"an owner without computer player", &unit, 7, {}},
      {"an owner past the slots", &unit, 15, {}},
      {"a negative owner", &unit, -1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The first value is the type id 1002, never a slot.
    m_pServer->PostMessage(20, &producer, c.made, 1002, c.owner, nullptr);
    ProcessAIMessages(m_pServer->m_pServerSide);
    EXPECT_EQ(Queued(3), c.atSlot3);
    for (int slot : {0, 1, 12}) EXPECT_TRUE(Queued(slot).empty()) << slot;
    ClearQueues();
  }
}

TEST_F(AIMessageBridge, OtherKindsGiveNoneAndATargetWithoutHolderLosesIt) {
  EntityId entity;
  entity.wId = 5;
  for (BYTE kind : {1, 4, 5, 6, 9, 10, 11, 12, 14, 16, 17, 19, 21, 25}) {
    m_pServer->PostMessage(kind, &entity, nullptr, 1, 2, nullptr);
    m_pServer->PostEntityMessage(kind, &entity, 1, nullptr);
  }
  ProcessAIMessages(m_pServer->m_pServerSide);
  for (int slot : {0, 1, 3, 12}) EXPECT_TRUE(Queued(slot).empty()) << slot;
  EXPECT_EQ(AIFindMessageRoute(1), nullptr);
  // Slot 7 has no computer player: the notification is deleted.
  m_pServer->PostMessage(20, &entity, nullptr, 1002, 7, nullptr);
  m_pServer->PostMessage(22, &entity, nullptr, 15, 2, nullptr);
  g_AIMessageControl.Step();
  for (int slot : {0, 1, 3, 12}) EXPECT_TRUE(Queued(slot).empty()) << slot;
  // The entity message of a heard kind takes its one value as the first.
  m_pServer->PostEntityMessage(22, &entity, 1, nullptr);
  ProcessAIMessages(m_pServer->m_pServerSide);
  EXPECT_EQ(Queued(1), (std::vector<std::vector<LONG>>{{1, 8, 1, 5}}));
}

TEST_F(AIMessageBridge, TheQueuedNotificationsAreClonesTheCallerKeeps) {
  CSvMsg_1Entity1Param message(1);
  message.m_eidEntity.wId = 44;
  message.m_lValue = 5;
  message.m_dwData = 6;
  g_aPlayerRecords[1].pAIHolder->Notify(&message);
  g_aPlayerRecords[1].pAIHolder->Notify(nullptr);
  EXPECT_EQ(Queued(1), (std::vector<std::vector<LONG>>{{1, 5, 6, 44}}));
  EXPECT_EQ(g_aPlayerRecords[1].pAIHolder->m_dwNotifications, 1u);
  EXPECT_EQ(message.m_lValue, 5);
}

}  // namespace

// A loaded game makes its saved entities again, which queues their
// "created" messages; the players read from the entry hold those entities
// already, so the messages are dropped once the entry is read. A message
// posted after the read arrives as ever.
TEST_F(AIMessageBridge, ReadingTheEntryDropsTheMessagesTheLoadQueued) {
  const std::vector<BYTE> entry = WrittenEntry();
  EntityId entity;
  entity.wId = 321;
  entity.uqId = 9;
  for (BYTE kind : {0, 0, 2}) m_pServer->PostMessage(kind, &entity, nullptr, 3, 77, nullptr);
  CXxxMemStream stream;
  std::vector<BYTE> bytes = entry;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
  ASSERT_EQ(ReadAIPlayers(stream, nullptr, m_pServer->m_pServerSide), XXX_OK);
  ProcessAIMessages(m_pServer->m_pServerSide);
  for (int slot : {0, 1, 3, 12}) EXPECT_TRUE(Queued(slot).empty()) << slot;
  m_pServer->PostMessage(0, &entity, nullptr, 3, 77, nullptr);
  ProcessAIMessages(m_pServer->m_pServerSide);
  EXPECT_EQ(Queued(3), (std::vector<std::vector<LONG>>{{1, 1, 0, 321}}));
  // A refused entry leaves the queue as it was (the session ends there).
  m_pServer->PostMessage(0, &entity, nullptr, 3, 77, nullptr);
  std::vector<BYTE> cut(entry.begin(), entry.begin() + 2);
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(cut.size()), cut.data());
  EXPECT_EQ(ReadAIPlayers(stream, nullptr, m_pServer->m_pServerSide), XXX_E_STREAMREAD);
  EXPECT_EQ(DropQueuedAIMessages(m_pServer->m_pServerSide), 1u);
}
