/*
 * Drives the growing arrays, the hash map, the object lists and the byte array with small inputs,
 * and compares counts, capacities, bucket order and text pointers with exact numbers. Small local
 * types act as listeners and owned objects and count the calls they get. The saving cases send one
 * byte array through a memory stream into a second one, whose contents are then compared with the
 * source. Most cases depend on their order of calls, since each step starts from the state the
 * last one left.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/containers/XxxChain.h"
#include "core/containers/XxxDArray.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/XxxException.h"
#include "core/containers/XxxHashMap.h"
#include "core/objects/XxxMemStream.h"
#include "core/containers/XxxObjectList.h"

namespace {

// A static array of this file: no storage before main.
CXxxDArray<int> g_StaticArray;

// Storage comes with the first Add and grows by 32 places when an element no longer fits: 0, 32,
// then 64 at the 33rd.
TEST(XxxDArrayTest, GrowsByTheStep) {
  EXPECT_EQ(g_StaticArray.GetData(), nullptr);
  CXxxDArray<int> a;
  EXPECT_EQ(a.GetCapacity(), 0);
  a.Add(0);
  EXPECT_EQ(a.GetCapacity(), 32);
  for (int i = 1; i < 32; ++i) a.Add(i);
  EXPECT_EQ(a.GetCapacity(), 32);
  a.Add(32);
  EXPECT_EQ(a.GetCapacity(), 64);
  for (int i = 0; i < 33; ++i) EXPECT_EQ(a[i], i);

  // Reserve takes the exact size asked for. From 64 with step 5, whole steps would give 69 and
  // then 74, not 70. A smaller request leaves the capacity as it is.
  a.SetGrowStep(5);
  a.Reserve(70);
  EXPECT_EQ(a.GetCapacity(), 70);
  a.Reserve(10);
  EXPECT_EQ(a.GetCapacity(), 70);
}

TEST(XxxDArrayTest, AddingItsOwnElementWhileFull) {
  CXxxDArray<int> a;
  for (int i = 0; i < 32; ++i) a.Add(100 + i);
  // The argument refers to the array's own storage, which this Add has to grow. Its value must
  // survive the change of storage, or element 32 would not be 100.
  a.Add(a[0]);
  EXPECT_EQ(a[32], 100);

  CXxxStringArray s;
  for (int i = 0; i < 32; ++i) s.Add(CXxxString(std::to_string(i).c_str()));
  s.Add(s[0]);
  EXPECT_STREQ(s[32].GetText(), "0");
  EXPECT_EQ(s[0].GetText(), s[32].GetText());  // shared
}

TEST(XxxDArrayTest, RemoveAssignAndStringArrays) {
  CXxxDArray<int> a;
  for (int v : {1, 2, 3, 2}) a.Add(v);
  // Only the first match goes, and the later elements keep their order: 1, 2, 3, 2 becomes 1, 3,
  // 2.
  EXPECT_TRUE(a.RemoveValue(2));
  EXPECT_FALSE(a.RemoveValue(7));
  ASSERT_EQ(a.GetCount(), 3);
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(a[1], 3);
  EXPECT_EQ(a[2], 2);

  CXxxDArray<int> copy(a);
  EXPECT_EQ(copy.GetCount(), 3);
  EXPECT_EQ(copy.GetCapacity(), 4);  // other count + 1
  EXPECT_EQ(copy[1], 3);

  CXxxStringArray s;
  s.Add(CXxxString("Alpha"));
  s.Add(CXxxString("beta"));
  // The whole text has to match, ignoring case on request; "bet" is a mere prefix of "beta" and
  // gives -1.
  EXPECT_EQ(s.Find("BETA", 4, false), 1);
  EXPECT_EQ(s.Find("BETA", 4, true), -1);
  EXPECT_EQ(s.Find("bet", 3, true), -1);
  CXxxStringArray t(s);
  EXPECT_EQ(t.GetCapacity(), 2);
  EXPECT_EQ(t[0].GetText(), s[0].GetText());
  t.Free();
  EXPECT_EQ(t.GetCapacity(), 0);
  // Free has dropped the reference held by t, and the temporary passed to Add ended with its
  // statement, so only s is left.
  EXPECT_EQ(s[0].GetRefCount(), 1);
  CXxxStringArray empty;
  CXxxStringArray emptyCopy(empty);
  EXPECT_EQ(emptyCopy.GetData(), nullptr);
}

TEST(XxxDArrayTest, EntityRefsAndPointerArrays) {
  CEntityRefArray refs;
  // AddUnique compares the second and third numbers, not the first, and answers null if such an
  // entry is there already.
  EXPECT_NE(refs.AddUnique({1, 5, 77}), nullptr);
  EXPECT_EQ(refs.AddUnique({2, 5, 77}), nullptr);  // other kind, same target
  EXPECT_NE(refs.AddUnique({1, 5, 78}), nullptr);
  EXPECT_EQ(refs.GetCount(), 2);

  struct Obj {
    bool alive;
    bool IsAlive() const { return alive; }
  };
  CXxxDArray<Obj*> objects;
  for (bool alive : {true, false, true, false}) PtrArrayAppend(objects, new Obj{alive});
  // The living objects stay in the array and still belong to the test, which deletes them below.
  PtrArrayRemoveDead(objects);
  ASSERT_EQ(objects.GetCount(), 2);
  for (Obj* o : objects) {
    EXPECT_TRUE(o->alive);
    delete o;
  }
  CXxxPtrStack stack;
  int value = 0;
  PtrStackPush(stack, &value);
  EXPECT_EQ(stack[0], &value);
}

// Owns the texts "key0", "key1" and so on. The index operator hands out a view of such a text, so
// a view may be used only while this object lives.
struct Keys {
  std::vector<CXxxString> texts;
  explicit Keys(int n) {
    for (int i = 0; i < n; ++i) texts.emplace_back(("key" + std::to_string(i)).c_str());
  }
  CXxxStringView operator[](int i) const { return texts[static_cast<size_t>(i)].GetView(); }
};

TEST(XxxHashMapTest, RehashesWhenElementsOutnumberBuckets) {
  Keys keys(200);
  CXxxTextHashMap map;
  map.Set(keys[0], CXxxString("v"));
  EXPECT_EQ(map.GetBucketCount(), 127);
  // The count is compared before the new element goes in. The 128th finds 127 elements in 127
  // buckets and is simply added; the 129th finds 128 and makes the map grow to 2 * 127 + 1 = 255.
  for (int i = 1; i < 128; ++i) map.Set(keys[i], CXxxString("v"));
  EXPECT_EQ(map.GetCount(), 128);
  EXPECT_EQ(map.GetBucketCount(), 127);  // checked only at the next Set
  map.Set(keys[128], CXxxString("v"));
  EXPECT_EQ(map.GetBucketCount(), 255);
  for (int i = 0; i < 129; ++i) {
    ASSERT_TRUE(map.Find(keys[i])) << i;
    EXPECT_EQ(map.Find(keys[i]).GetBucket(), static_cast<int>(keys[i].GetLength() > 0 ? XxxHashText(keys[i].GetText(), keys[i].GetLength()) % 255u : 0));
  }
  EXPECT_FALSE(map.Find(keys[150]));
}

TEST(XxxHashMapTest, CaseVariantsShareABucketButStayDistinct) {
  CXxxString upper("Name"), lower("name");
  CXxxTextHashMap map;
  // The hash ignores ASCII case but the key comparison does not, so both keys meet in one bucket
  // as two entries.
  map.Set(upper.GetView(), CXxxString("1"));
  auto it = map.Set(lower.GetView(), CXxxString("2"));
  EXPECT_EQ(map.GetCount(), 2);
  EXPECT_EQ(map.Find(upper.GetView()).GetBucket(), it.GetBucket());
  EXPECT_STREQ(map.Find(upper.GetView()).Value().GetText(), "1");
  // Setting an existing key replaces its value.
  CXxxString three("3");
  map.Set(upper.GetView(), three);
  EXPECT_EQ(map.GetCount(), 2);
  EXPECT_EQ(map.Find(upper.GetView()).Value().GetText(), three.GetText());
}

TEST(XxxHashMapTest, RehashPutsLaterMovedNodesFirst) {
  // 1, 128 and 255 share bucket 1 of 127; with 3 buckets 1 and 127 + 1 meet again.
  CXxxHashMap<DWORD, int, CXxxValueKeyTraits<DWORD>> map;
  map.Set(1, 10);
  map.Set(128, 20);
  EXPECT_EQ(map.GetBucketHead(1)->key, 128u);  // newest first
  map.Rehash(3);
  // Bucket 1 of 127 held 128 then 1; moved in that order to the heads of
  // buckets 128 % 3 = 2 and 1 % 3 = 1.
  EXPECT_EQ(map.GetBucketHead(2)->key, 128u);
  EXPECT_EQ(map.GetBucketHead(1)->key, 1u);
  map.Set(4, 40);  // 4 % 3 = 1
  // The walk meets 4, 1, 128 and puts each at the head: 4, then 1 4, then 128 1 4.
  map.Rehash(1);
  // Old bucket 1 (4, 1) then bucket 2 (128): 128 moved last comes first.
  EXPECT_EQ(map.GetBucketHead(0)->key, 128u);
  EXPECT_EQ(map.GetBucketHead(0)->pNext->key, 1u);
  EXPECT_EQ(map.GetBucketHead(0)->pNext->pNext->key, 4u);

  int seen = 0;
  for (auto i = map.Begin(); i; i.Next()) ++seen;
  EXPECT_EQ(seen, 3);
  map.RemoveAll();
  EXPECT_EQ(map.GetCount(), 0);
  EXPECT_FALSE(map.Begin());
}

struct Listener {
  int attached = 0;
  int detached = 0;
  int Attach(void*) { return ++attached; }
  int Detach(void*) { return 100 + ++detached; }
};

TEST(XxxObjectListTest, ListenersAreAddedOnce) {
  int owner = 0;
  CXxxListenerList<Listener, int> list(&owner);
  Listener a, b;
  // Add and Remove pass on the listener's answer. A second Add gives 0, where another Attach would
  // have given 2; a second Remove gives 0, where Detach would have given 102.
  EXPECT_EQ(list.Add(&a), 1);
  EXPECT_EQ(list.Add(&a), 0);
  EXPECT_EQ(list.Add(&b), 1);
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.Remove(&a), 101);
  EXPECT_EQ(a.detached, 1);
  EXPECT_EQ(list.Remove(&a), 0);
  EXPECT_EQ(list.GetCount(), 1);
}

// Release only counts and frees nothing, so these objects can live on the stack.
struct Owned {
  int* released;
  int value;
  int Release() { return ++*released; }
  int Get(int factor) const { return value * factor; }
};

TEST(XxxObjectListTest, DeleteAllReleasesEveryObject) {
  int released = 0;
  Owned a{&released, 1}, b{&released, 2}, c{&released, 3};
  CXxxObjectList<Owned> list;
  list.AddTail(&a);
  list.AddTail(&b);
  list.AddTail(&c);
  // The 10 goes to Get, and the predicate judges the results 10, 20, 30: 20 is found at b, 25
  // nowhere.
  EXPECT_TRUE(ChainFindIf(list, 10, [](int v) { return v == 20; }));
  EXPECT_FALSE(ChainFindIf(list, 10, [](int v) { return v == 25; }));
  EXPECT_EQ(ChainReleaseAll(list), 3);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetFirst(), nullptr);
}

TEST(XxxObjectListTest, ListClearLeavesTheHeadAlone) {
  // An empty ring is a head that points to itself both ways. It belongs to the caller, so
  // ListClear may free the nodes but not the head.
  SXxxListNode head{&head, &head, nullptr};
  int count = 0;
  SXxxListNode* last = &head;
  for (int i = 0; i < 3; ++i) {
    SXxxListNode* node = XxxNewListNode(nullptr, last, XXX_OBJECTLIST_LINE);
    node->pNext = &head;
    head.pPrev = node;
    last = node;
    ++count;
  }
  ListClear(&head, count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(head.pNext, &head);
  EXPECT_EQ(head.pPrev, &head);
}

}  // namespace

namespace {

TEST(XxxHashMapTest, FastModuloMatchesTheRemainder) {
  // The magic number must be made from the same divisor it is used with. The hashes 126, 127 and
  // 128 lie around a multiple: for 127 they give 126, 0 and 1.
  const std::uint32_t divisors[] = {1, 2, 3, 127, 255, 511, 1000003, 0x7FFFFFFFu, 0xFFFFFFFFu};
  const std::uint32_t hashes[] = {0, 1, 126, 127, 128, 583, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu, 0x12345678u};
  for (std::uint32_t d : divisors) {
    for (std::uint32_t h : hashes) EXPECT_EQ(XxxFastMod(h, XxxModMagic(d), d), h % d) << h << " % " << d;
  }
}

}  // namespace

namespace {

TEST(XxxDArrayBaseTest, IsARegisteredObjectClass) {
  CXxxDArrayBase array(4, "saved ids");
  const CXxxObject* object = &array;
  EXPECT_STREQ(object->GetClassType()->className, "CXxxDArrayBase");
  EXPECT_EQ(object->GetClassType()->parent, &CXxxObject::s_ClassType);
  EXPECT_TRUE(object->IsKindOf(&CXxxObject::s_ClassType));
  EXPECT_FALSE(object->IsKindOf(&CXxxChainBase::s_ClassType));
  EXPECT_STREQ(object->name, "saved ids");
  // The descriptor sits in the list of all descriptors, behind the root.
  bool linked = false;
  for (CXxxClassType* t = CXxxClassType::GetFirst(); t != nullptr; t = t->next) {
    linked |= (t == &CXxxDArrayBase::s_ClassType);
  }
  EXPECT_TRUE(linked);
}

TEST(XxxDArrayBaseTest, SaveWritesTheItemsInUse) {
  struct Case {
    DWORD elementSize;
    int count;
  };
  const Case cases[] = {{1, 0}, {1, 5}, {4, 3}, {3, 7}};
  for (const Case& c : cases) {
    CXxxDArrayBase source(c.elementSize);
    if (c.count > 0) {
      // Ten spare elements lie behind the used ones, and Save must leave them out. The storage has
      // to exist before bytes go into items.
      source.SetCapacity(c.count + 10);
      for (int i = 0; i < c.count * static_cast<int>(c.elementSize); ++i) source.items[i] = static_cast<BYTE>(i + 1);
      source.SetCount(c.count);
    }
    // With one byte per element, the target's count is the number of bytes written: 3 * 7 = 21 in
    // the last case.
    CXxxDArrayBase target(1);
    CXxxMemStream stream(CXxxMemStream::kModeWrite, &target);
    static_cast<const CXxxObject&>(source).Save(&stream);
    const int bytes = c.count * static_cast<int>(c.elementSize);
    ASSERT_EQ(target.count, bytes) << c.elementSize << " x " << c.count;
    for (int i = 0; i < bytes; ++i) EXPECT_EQ(target.items[i], static_cast<BYTE>(i + 1));
  }
}

TEST(XxxDArrayBaseTest, SaveWithoutAStream) {
  CXxxDArrayBase empty(1);
  // With nothing to write, a null stream does no harm; with four elements, Save throws and the
  // exception carries the code.
  EXPECT_NO_THROW(empty.Save(nullptr));
  CXxxDArrayBase full(1);
  full.SetCapacity(4);
  full.SetCount(4);
  DWORD code = 0;
  try {
    full.Save(nullptr);
  } catch (CXxxException& e) {
    code = e.GetCode();
  }
  EXPECT_EQ(code, XXX_E_STREAMWRITE);
}

TEST(XxxObjectTest, BaseSaveWritesNothing) {
  CXxxObject object("plain");
  CXxxDArrayBase target(1);
  CXxxMemStream stream(CXxxMemStream::kModeWrite, &target);
  object.Save(&stream);
  EXPECT_EQ(target.count, 0);
}

}  // namespace
