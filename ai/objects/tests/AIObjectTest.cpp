// The AI object protocol: handles that die with their object (also when a
// new object takes the table's entry), pointers saved as ids, the chain of
// live objects, the guard against overwritten objects, abstract bodies
// that stop the program with the class name, and copies made through copy
// constructors in the owner's memory.
#include <gtest/gtest.h>

#include "ai/objects/tests/AITestSupport.h"
#include "core/memory/BlockMemoryControl.h"
#include "core/memory/MemoryControl.h"
#include "core/memory/MemoryPoison.h"

namespace {

using AIObject = AITest;
using AIObjectDeathTest = AITest;

// A handle pairs a table entry with an id, and it resolves only while that entry still carries the
// id. The check matters most after reuse: the entry alone would then lead the old handle to the
// new object.
TEST_F(AIObject, AHandleDiesWithItsObjectAlsoWhenTheEntryIsTakenAgain) {
  CAIPlayer& player = NewPlayer(1);
  auto* first = AINew<CAITestModule>(&player, &player, 0u);
  const CAIHandle<CAITestModule> handle(first);
  ASSERT_EQ(handle.Get(), first);
  SXxxObjectIdEntry* entry = handle.GetRaw().entry;
  first->Delete();
  // At this point the entry is vacant; the last check on this handle repeats the question with the
  // entry occupied, which is the harder case.
  EXPECT_EQ(handle.Get(), nullptr);
  // The next object takes the entry given back, with another id.
  auto* second = AINew<CAITestModule>(&player, &player, 0u);
  // Reuse of the entry has to be shown first. If the second object had taken another entry, the
  // null from the old handle would prove nothing about ids.
  EXPECT_EQ(second->GetHandle().entry, entry);
  EXPECT_NE(second->GetHandle().id, handle.GetRaw().id);
  EXPECT_EQ(handle.Get(), nullptr);
  // A handle of another class designates nothing.
  EXPECT_EQ(CAIHandle<CAIChain>(second->GetHandle()).IsValid(), false);
  // The typed handle accepts a base class of the object as well as its own class, so code may hold
  // modules as CAIThink.
  EXPECT_EQ(CAIHandle<CAIThink>(second->GetHandle()).Get(), second);
  second->Delete();
}

TEST_F(AIObject, APointerToADeletedObjectIsSavedAsNoneAndLoadsAsNull) {
  CAIPlayer& player = NewPlayer(1);
  auto* kept = AINew<CAITestModule>(&player, &player, 0u);
  auto* gone = AINew<CAITestModule>(&player, &player, 0u);
  CAIThink* pointers[2] = {kept, gone};
  gone->Delete();
  const std::vector<BYTE> bytes = Bytes([&](CXxxMemStream& stream) {
    // Pointers travel as ids of one player's table, so the stream is tied to that player before
    // the first pointer and released after the last.
    AISetStreamPlayer(&stream, &player);
    for (CAIThink* pointer : pointers) SerializeObjectPointer(stream, pointer);
    AISetStreamPlayer(nullptr, nullptr);
  });
  const DWORD id = kept->GetHandle().id;
  // Each pointer takes four bytes, low byte first. With an id of 1 the record is 1 0 0 0 for the
  // live object and 0 0 0 0 for the deleted one. Only the low byte of the id is compared, so this
  // holds for ids below 256.
  EXPECT_EQ(bytes, (std::vector<BYTE>{static_cast<BYTE>(id), 0, 0, 0, 0, 0, 0, 0}));
  // Read back: the live object's id gives it, the 0 gives null.
  std::vector<BYTE> copy = bytes;
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(copy.size()), copy.data());
  AISetStreamPlayer(&stream, &player);
  // The start values are the reverse of the expected results, so a reader that left its argument
  // untouched would fail both checks.
  CAIThink* read[2] = {nullptr, kept};
  for (CAIThink*& pointer : read) SerializeObjectPointer(stream, pointer);
  AISetStreamPlayer(nullptr, nullptr);
  EXPECT_EQ(read[0], kept);
  EXPECT_EQ(read[1], nullptr);
  kept->Delete();
}

TEST_F(AIObject, OnlyAttachedObjectsSitInTheChainOfLiveObjects) {
  CAIPlayer& player = NewPlayer(1);
  // The chain is global and not tied to this player, so the test compares with a starting count
  // and does not assume 0.
  const int before = g_AIObjectChain.count;
  // Never attached: its destruction leaves the chain as it was.
  auto* plain = AINew<CAITactics>(&player);
  EXPECT_FALSE(plain->IsAttached());
  EXPECT_FALSE(plain->GetHandle().IsValid());
  EXPECT_EQ(g_AIObjectChain.count, before);
  plain->Delete();
  EXPECT_EQ(g_AIObjectChain.count, before);
  // The first argument of AINew names the memory owner and the rest go to the constructor. This
  // object is given its player there and is attached at once, while the plain one above only lives
  // in the player's memory.
  auto* attached = AINew<CAITestModule>(&player, &player, 0u);
  EXPECT_EQ(g_AIObjectChain.count, before + 1);
  // New elements go to the tail. The chain links embedded elements and not the objects themselves,
  // so the way back to the object is the owner field.
  EXPECT_EQ(static_cast<const _InternalVCE*>(g_AIObjectChain.tail)->owner, attached);
  attached->Delete();
  EXPECT_EQ(g_AIObjectChain.count, before);
}

TEST_F(AIObject, ObjectsComeZeroFilledFromTheirPlayersMemory) {
  CAIPlayer& player = NewPlayer(1);
  auto* module = AINew<CAITestModule>(&player, &player, 1000u);
  // The cast to void* yields the start of the complete object. A pointer to a base class could lie
  // further inside the block, where the header would not be found.
  SXxxBlockHeader* header = XxxFindBlockHeader(dynamic_cast<void*>(module));
  ASSERT_NE(header, nullptr);
  // The block is the player's: its control or one of that control's pages.
  const CMemoryControl* owner = XxxPeekOwner(header);
  const auto* page = dynamic_cast<const _BAS_Block*>(owner);
  // A block taken straight from the control passes the first test; one cut from a page passes
  // through the page's m_pControl. The null test turns any other owner into a failed check, not a
  // crash.
  EXPECT_TRUE(owner == player.GetMemory() || (page != nullptr && page->m_pControl == player.GetMemory()));
  EXPECT_EQ(module->GetSize(), sizeof(CAITestModule));
  EXPECT_FALSE(module->IsCorrupt());
  module->Delete();
}

TEST_F(AIObject, ACloneIsACopyWithAHandleOfItsOwnOutsideTheThinkList) {
  CAIPlayer& player = NewPlayer(1);
  auto* module = AINew<CAITestModule>(&player, &player, 1000u);
  module->m_dwValue = 7;
  // The source must be active before it is cloned, otherwise an inactive copy would not show that
  // the list membership is left out of the copying.
  module->Activate();
  auto* copy = dynamic_cast<CAITestModule*>(module->Clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->m_dwValue, 7u);
  EXPECT_EQ(copy->GetAIPlayer(), &player);
  EXPECT_TRUE(copy->GetHandle().IsValid());
  EXPECT_NE(copy->GetHandle().id, module->GetHandle().id);
  EXPECT_FALSE(copy->IsActive());
  EXPECT_FALSE(copy->m_Link.IsLinked());
  EXPECT_FALSE(copy->IsCorrupt());
  ASSERT_NE(player.GetThinkNodes(), nullptr);
  // The one node belongs to the original; a clone that joined the list would make it 2.
  EXPECT_EQ(player.GetThinkNodes()->count, 1);
  copy->Delete();
  module->Delete();
  // Deleting an active module also takes it out of the think list, with no deactivation
  // beforehand.
  EXPECT_EQ(player.GetThinkNodes()->count, 0);
}

TEST_F(AIObjectDeathTest, AnOverwrittenGuardStopsTheProgramWithTheClassName) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CAIPlayer& player = NewPlayer(1);
  auto* module = AINew<CAITestModule>(&player, &player, 0u);
  ASSERT_FALSE(module->IsCorrupt());
  // The statement runs in a child process, so the overwrite never reaches this one. The second
  // death test therefore starts from intact guards and tests the copy alone.
  EXPECT_DEATH(
      {
        module->m_dwGuard = 0x12345678u;
        (void)module->IsCorrupt();
      },
      "IsCorrupt.*CAITactics");
  EXPECT_DEATH(
      {
        module->m_uGuardCopy2 ^= 1;
        (void)module->IsCorrupt();
      },
      "IsCorrupt.*CAITactics");
  // Untouched in this process.
  EXPECT_FALSE(module->IsCorrupt());
  module->Delete();
}

TEST_F(AIObjectDeathTest, AnAbstractBodyStopsTheProgramWithTheClassName) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CAIPlayer& player = NewPlayer(1);
  auto* object = AINew<CAIP>(&player);
  object->Init(&player);
  MapPos pos;
  CellPos cell;
  // The class name itself ends in parentheses, so the pattern escapes them; unescaped they would
  // be an empty group and match no text.
  EXPECT_DEATH((void)object->xmGetRadius(), "xmGetRadius of CAIP\\(\\)");
  EXPECT_DEATH((void)object->GetMapPos(&pos), "GetMapPos of CAIP\\(\\)");
  EXPECT_DEATH((void)object->xmGetPos(&cell), "xmGetPos of CAIP\\(\\)");
  object->Delete();
}

TEST_F(AIObject, TheBaseClassesAnswerTheirNamesVersionsAndRecords) {
  CAIPlayer& player = NewPlayer(1);
  auto* think = AINew<CAIThink>(&player);
  auto* tactic = AINew<CAITactics>(&player);
  think->Init(&player);
  tactic->Init(&player);
  EXPECT_STREQ(think->GetClassName(), "CAIThink");
  EXPECT_STREQ(tactic->GetClassName(), "CAITactics");
  EXPECT_EQ(think->GetVersion(), 0u);
  EXPECT_EQ(think->m_Timer.m_dwInterval, 0u);
  EXPECT_EQ(tactic->m_Timer.m_dwInterval, 1000u);
  EXPECT_STREQ(tactic->GetAIClassRegistration()->GetClassName(), "CAITactics");
  EXPECT_EQ(tactic->GetClassType(), XxxFindVirtualClassType("CAITactics"));
  auto* object = AINew<CAIP>(&player);
  EXPECT_STREQ(object->GetClassName(), "CAIP()");
  // The name an object answers and the name its record is registered under can differ: this one
  // says "CAIP()" but is found as CAIMassObject. Looking up a record by GetClassName would miss
  // it.
  EXPECT_EQ(object->GetClassType(), XxxFindVirtualClassType("CAIMassObject"));
  EXPECT_EQ(object->GetVersion(), 0u);
  auto* element = AINew<CAIChainElement>(&player);
  EXPECT_EQ(element->GetVersion(), 1000u);
  EXPECT_FALSE(element->IsCorrupt());
  // Deletion goes through the common base class, and works for the last two although Init was
  // never called on them.
  for (CAIChainElement* made : std::initializer_list<CAIChainElement*>{think, tactic, object, element}) made->Delete();
}

TEST_F(AIObject, AChainOwnsItsElementsAndSavesThemAfterItsClassId) {
  CAIPlayer& player = NewPlayer(1);
  auto* chain = AINew<CAIChain>(&player);
  // The chain takes the elements over, so they are not deleted here one by one; deleting the chain
  // at the end releases them.
  chain->AddTail(AINew<CAIChainElement>(&player));
  chain->AddTail(AINew<CAIClass>(&player));
  std::vector<BYTE> bytes = Bytes([&](CXxxMemStream& stream) { chain->Serialize(stream); });
  const DWORD chainId = XxxFindVirtualClassType("CAIChain")->GetIndex();
  const DWORD elementId = XxxFindVirtualClassType("CAIChainElement")->GetIndex();
  const DWORD classId = XxxFindVirtualClassType("CAIClass")->GetIndex();
  std::vector<BYTE> expected;
  // The record is the chain's class id, the count 2, then one class id for each element in order.
  // These elements add no data of their own, which makes sixteen bytes.
  for (DWORD word : {chainId, 2u, elementId, classId})
    for (int i = 0; i < 4; ++i) expected.push_back(static_cast<BYTE>(word >> (8 * i)));
  EXPECT_EQ(bytes, expected);
  // Read back by the registry in the player's load.
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
  AISetStreamPlayer(&stream, &player);
  _VirtualStruct* loaded = CVirtualClassType::LoadObjectStrict(stream);
  // The player is released before the assertion below, because a failed ASSERT leaves the function
  // at once and would keep the stream tied.
  AISetStreamPlayer(nullptr, nullptr);
  auto* again = dynamic_cast<CAIChain*>(loaded);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->count, 2);
  EXPECT_NE(dynamic_cast<CAIClass*>(again->tail), nullptr);
  again->Delete();
  chain->Delete();
}

}  // namespace
