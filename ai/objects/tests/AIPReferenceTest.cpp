// The handle lists: nodes in insertion order compared by id, dead nodes
// kept until removed or purged, and the list's record on a computer
// player's stream, pinned by hand, with the exact refusal of each bad
// field and the list as it stood after a refusal.
#include <gtest/gtest.h>

#include "ai/objects/AIPReference.h"
#include "ai/objects/tests/AITestSupport.h"

namespace {


// The class ids of the fixed table that the record names.
constexpr DWORD kAIRefChainId = 204;  // "_VElementChain"
constexpr DWORD kAIRefNodeId = 14;    // "CAIPReference"
constexpr DWORD kAIRefClassId = 7;    // "CAIClass"

std::vector<DWORD> AIRefIds(const _VElementChain& list) {
  std::vector<DWORD> ids;
  for (_VElement* e = list.head; e != nullptr; e = e->next) ids.push_back(static_cast<CAIPReference*>(e)->m_hTarget.id);
  return ids;
}

// Words as little-endian bytes.
std::vector<BYTE> AIRefWords(std::initializer_list<DWORD> words) {
  std::vector<BYTE> bytes;
  for (DWORD w : words)
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(w >> (8 * i)));
  return bytes;
}

// A player with tactics of ids 1 to 4, of which 2 and 4 are deleted.
struct SAIRefWorld {
  explicit SAIRefWorld(CAIPlayer& player) {
    for (int i = 0; i < 4; ++i) objects[i] = AINew<CAITestModule>(&player, &player, 0u);
    objects[1]->Delete();
    objects[3]->Delete();
    objects[1] = objects[3] = nullptr;
  }
  ~SAIRefWorld() {
    for (CAITestModule* object : objects)
      if (object != nullptr) object->Delete();
  }
  CAITestModule* objects[4] = {};
};

// Reads a list from the bytes as the player's load would; the code it
// threw, or 0 when it read every byte.
DWORD AIRefRead(CAIPlayer& player, std::vector<BYTE> bytes, _VElementChain& list) {
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
  AISetStreamPlayer(&stream, &player);
  DWORD code = XXX_OK;
  try {
    CAIPReference::SerializeList(stream, list);
    if (stream.GetRemaining() != 0) code = XXX_E_FAIL;
  } catch (CXxxCException& e) {
    code = e.GetCode();
  }
  AISetStreamPlayer(nullptr, nullptr);
  return code;
}

class AIPReference : public AITest {
 protected:
  static std::vector<BYTE> WriteList(CAIPlayer& player, _VElementChain& list) {
    return Bytes([&](CXxxMemStream& stream) {
      AISetStreamPlayer(&stream, &player);
      CAIPReference::SerializeList(stream, list);
      AISetStreamPlayer(nullptr, nullptr);
    });
  }
};

TEST_F(AIPReference, TheClassIdsOfTheRecordAreTheFixedTables) {
  EXPECT_EQ(g_VirtualClassTypes.FindIndex("_VElementChain"), kAIRefChainId);
  EXPECT_EQ(g_VirtualClassTypes.FindIndex("CAIPReference"), kAIRefNodeId);
  EXPECT_EQ(g_VirtualClassTypes.FindIndex("CAIClass"), kAIRefClassId);
  // Registered in both registries under its name, with a creator.
  EXPECT_NE(g_VirtualClassTypes.Find("CAIPReference")->creator, nullptr);
  CAIPReference node(nullptr);
  EXPECT_STREQ(node.GetAIClassRegistration()->GetClassName(), "CAIPReference");
  EXPECT_EQ(node.GetClassType(), g_VirtualClassTypes.Find("CAIPReference"));
}

TEST_F(AIPReference, AddKeepsEveryNodeAndAddUniqueOnlyTheFirst) {
  CAIPlayer& player = NewPlayer(1);
  auto* a = AINew<CAITestModule>(&player, &player, 0u);
  _VElementChain list;
  CAIPReference* first = CAIPReference::Add(&player, list, a);
  CAIPReference::Add(list, a);
  EXPECT_EQ(list.count, 2);
  EXPECT_EQ(first->GetTarget(), a);
  _VElementChain unique;
  EXPECT_TRUE(CAIPReference::AddUnique(unique, a));
  EXPECT_FALSE(CAIPReference::AddUnique(unique, a));
  EXPECT_EQ(unique.count, 1);
  // Nothing designates a null object.
  EXPECT_FALSE(CAIPReference::Contains(list, nullptr));
  EXPECT_FALSE(CAIPReference::Remove(list, nullptr));
  list.DeleteAll();
  unique.DeleteAll();
  a->Delete();
}

TEST_F(AIPReference, RemoveDeletesOnlyTheFirstNodeOfTheId) {
  CAIPlayer& player = NewPlayer(1);
  auto* a = AINew<CAITestModule>(&player, &player, 0u);
  auto* b = AINew<CAITestModule>(&player, &player, 0u);
  _VElementChain list;
  for (CAITestModule* object : {a, b, a}) CAIPReference::Add(list, object);
  const DWORD ia = a->GetHandle().id;
  const DWORD ib = b->GetHandle().id;
  EXPECT_TRUE(CAIPReference::Remove(list, a));
  EXPECT_EQ(AIRefIds(list), (std::vector<DWORD>{ib, ia}));
  EXPECT_TRUE(CAIPReference::Remove(list, a));
  EXPECT_EQ(AIRefIds(list), (std::vector<DWORD>{ib}));
  EXPECT_FALSE(CAIPReference::Remove(list, a));
  EXPECT_EQ(AIRefIds(list), (std::vector<DWORD>{ib}));
  list.DeleteAll();
  a->Delete();
  b->Delete();
}

TEST_F(AIPReference, ADeadNodeStaysFoundUntilThePurge) {
  CAIPlayer& player = NewPlayer(1);
  CAITestModule* o[4];
  for (CAITestModule*& object : o) object = AINew<CAITestModule>(&player, &player, 0u);
  _VElementChain list;
  for (CAITestModule* object : o) CAIPReference::Add(list, object);
  const std::vector<DWORD> all = AIRefIds(list);
  // B and D die; another object takes B's entry with an id of its own.
  const CXxxObjectHandle b = o[1]->GetHandle();
  o[1]->Delete();
  o[3]->Delete();
  auto* successor = AINew<CAITestModule>(&player, &player, 0u);
  EXPECT_EQ(successor->GetHandle().entry, b.entry);
  EXPECT_TRUE(CAIPReference::Contains(list, b));
  EXPECT_FALSE(CAIPReference::Contains(list, successor));
  EXPECT_FALSE(CAIPReference::Contains(list, CXxxObjectHandle()));
  EXPECT_EQ(static_cast<CAIPReference*>(list.GetAt(1))->GetTarget(), nullptr);
  EXPECT_TRUE(static_cast<CAIPReference*>(list.GetAt(1))->IsDead());
  // A dead node is removed by its handle, once; put back for the purge.
  EXPECT_TRUE(CAIPReference::Remove(list, b));
  EXPECT_FALSE(CAIPReference::Remove(list, b));
  auto* dead = AINew<CAIPReference>(&player, nullptr);
  dead->m_hTarget = b;
  list.Insert(dead, list.GetAt(1));
  EXPECT_EQ(AIRefIds(list), all);
  CAIPReference::Purge(list);
  EXPECT_EQ(AIRefIds(list), (std::vector<DWORD>{all[0], all[2]}));

  EXPECT_FALSE(CAIPReference::Contains(list, b));
  EXPECT_EQ(static_cast<CAIPReference*>(list.head)->GetTarget(), o[0]);
  list.DeleteAll();
  for (CAITestModule* object : {o[0], o[2], successor}) object->Delete();
}

TEST_F(AIPReference, AListSavesItsIdsAndLoadsIntoAPlayerWithTheSameObjects) {
  CAIPlayer& first = NewPlayer(1);
  _VElementChain list;
  {
    auto* a = AINew<CAITestModule>(&first, &first, 0u);
    auto* b = AINew<CAITestModule>(&first, &first, 0u);
    auto* c = AINew<CAITestModule>(&first, &first, 0u);
    for (CAITestModule* object : {a, b, c}) CAIPReference::Add(list, object);
    b->Delete();
    const std::vector<BYTE> bytes = WriteList(first, list);
    // By hand: the chain's class id, the count, each node's class id and
    // id, 0 for the dead one.
    const std::vector<BYTE> expected =
        AIRefWords({kAIRefChainId, 3, kAIRefNodeId, 1, kAIRefNodeId, 0, kAIRefNodeId, 3});
    EXPECT_EQ(bytes, expected);
    list.DeleteAll();
    a->Delete();
    c->Delete();
  }
  // A fresh player whose objects took the same ids.
  CAIPlayer& second = NewPlayer(2);
  SAIRefWorld world(second);
  _VElementChain loaded;
  const std::vector<BYTE> fixture = AIRefWords({kAIRefChainId, 3, kAIRefNodeId, 1, kAIRefNodeId, 0, kAIRefNodeId, 3});
  ASSERT_EQ(AIRefRead(second, fixture, loaded), XXX_OK);
  ASSERT_EQ(loaded.count, 3);
  EXPECT_EQ(static_cast<CAIPReference*>(loaded.GetAt(0))->GetTarget(), world.objects[0]);
  EXPECT_TRUE(static_cast<CAIPReference*>(loaded.GetAt(1))->IsDead());
  EXPECT_EQ(static_cast<CAIPReference*>(loaded.GetAt(2))->GetTarget(), world.objects[2]);
  EXPECT_EQ(WriteList(second, loaded), fixture);
  loaded.DeleteAll();
}

TEST_F(AIPReference, BadListRecordsAreRefusedAndLeaveTheListAsItWas) {
  CAIPlayer& player = NewPlayer(1);
  SAIRefWorld world(player);
  const std::vector<BYTE> good = AIRefWords({kAIRefChainId, 2, kAIRefNodeId, 1, kAIRefNodeId, 3});
  std::vector<BYTE> cutInNode = good;
  cutInNode.resize(good.size() - 2);
  std::vector<BYTE> cutInCount = good;
  cutInCount.resize(6);
  const struct {
    const char* name;
    std::vector<BYTE> bytes;
    DWORD code;
  } cases[] = {
      {"a node of another class", AIRefWords({kAIRefChainId, 2, kAIRefNodeId, 1, kAIRefClassId, 3}), XXX_E_BADFORMAT},
      {"a chain of another class", AIRefWords({kAIRefNodeId, 2, kAIRefNodeId, 1, kAIRefNodeId, 3}), XXX_E_BADFORMAT},
      {"cut inside the last node", cutInNode, XXX_E_STREAMREAD},
      {"cut inside the count", cutInCount, XXX_E_STREAMREAD},
      {"a count past the nodes", AIRefWords({kAIRefChainId, 3, kAIRefNodeId, 1, kAIRefNodeId, 3}), XXX_E_STREAMREAD},
      {"a count of 2^32 - 1", AIRefWords({kAIRefChainId, 0xFFFFFFFFu, kAIRefNodeId, 1}), XXX_E_STREAMREAD},
  };
  for (const auto& k : cases) {
    _VElementChain list;
    CAIPReference::Add(list, world.objects[2]);
    EXPECT_EQ(AIRefRead(player, k.bytes, list), k.code) << k.name;
    EXPECT_EQ(AIRefIds(list), (std::vector<DWORD>{3})) << k.name;
    list.DeleteAll();
  }
  // Outside a player's load the list is refused before anything is read.
  _VElementChain list;
  std::vector<BYTE> bytes = good;
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
  DWORD code = XXX_OK;
  try {
    CAIPReference::SerializeList(stream, list);
  } catch (CXxxCException& e) {
    code = e.GetCode();
  }
  EXPECT_EQ(code, XXX_E_BADFORMAT);
  EXPECT_EQ(list.count, 0);
}

TEST_F(AIPReference, AnIdTheTableDoesNotHoldLoadsAsADeadHandle) {
  CAIPlayer& player = NewPlayer(1);
  SAIRefWorld world(player);
  const DWORD next = player.GetObjectIdTable().nextId;
  ASSERT_EQ(next, 5u);
  // Id 2 was given and is gone; 5 and 0xFFFFFFFF were never given.
  _VElementChain list;
  ASSERT_EQ(AIRefRead(player, AIRefWords({kAIRefChainId, 4, kAIRefNodeId, 2, kAIRefNodeId, 5, kAIRefNodeId, 0xFFFFFFFFu,
                                    kAIRefNodeId, 1}),
                     list),
            XXX_OK);
  ASSERT_EQ(list.count, 4);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(static_cast<CAIPReference*>(list.GetAt(i))->IsDead()) << i;
  EXPECT_EQ(static_cast<CAIPReference*>(list.GetAt(3))->GetTarget(), world.objects[0]);
  // The table gives no id twice: the next object takes 5.
  EXPECT_EQ(player.GetObjectIdTable().nextId, next);
  auto* later = AINew<CAITestModule>(&player, &player, 0u);
  EXPECT_EQ(later->GetHandle().id, 5u);
  EXPECT_TRUE(static_cast<CAIPReference*>(list.GetAt(1))->IsDead());
  // Saved again, the dead nodes say 0.
  EXPECT_EQ(WriteList(player, list), AIRefWords({kAIRefChainId, 4, kAIRefNodeId, 0, kAIRefNodeId, 0, kAIRefNodeId, 0,
                                            kAIRefNodeId, 1}));
  list.DeleteAll();
  later->Delete();
}

TEST_F(AIPReference, TheRegistryReadsANodeOnlyInAPlayersLoad) {
  CAIPlayer& player = NewPlayer(1);
  SAIRefWorld world(player);
  std::vector<BYTE> bytes = AIRefWords({kAIRefNodeId, 3});
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
  AISetStreamPlayer(&stream, &player);
  _VirtualStruct* object = CVirtualClassType::LoadObjectStrict(stream);
  AISetStreamPlayer(nullptr, nullptr);
  auto* node = dynamic_cast<CAIPReference*>(object);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetTarget(), world.objects[2]);
  node->Delete();
  CXxxMemStream outside;
  outside.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
  DWORD code = XXX_OK;
  try {
    CVirtualClassType::LoadObjectStrict(outside);
  } catch (CXxxCException& e) {
    code = e.GetCode();
  }
  EXPECT_EQ(code, XXX_E_BADFORMAT);
}

}  // namespace
