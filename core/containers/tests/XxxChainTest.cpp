/*
 * Exercises the chains, the tree items built on them and the block pools through their public
 * state. Most chain tests use links and items on the stack, and compare the resulting order as a
 * string or a list of indexes. IsValid is called after many of the changes to check the links as a
 * whole. The pool tests follow one pool through a sequence of steps, so the counts they expect
 * depend on the earlier allocations and frees.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory/MemoryControl.h"
#include "core/errors/ResultCodes.h"
#include "core/containers/XxxBlockChain.h"
#include "core/containers/XxxChain.h"
#include "core/containers/XxxTreeItem.h"
#include "platform/win32/Win32Error.h"

namespace {

// An item ordered by a key, with a label to tell equal keys apart.
class KeyItem : public CXxxChainItemExBase {
 public:
  KeyItem(int k, const char* label) : CXxxChainItemExBase(label), key(k) {}
  int Compare(const CXxxObject* other, int) const override {
    // The cast is unchecked, so a chain ordered by this comparison may hold only KeyItems.
    const int o = static_cast<const KeyItem*>(other)->key;
    return key < o ? -1 : (key > o ? 1 : 0);
  }
  int key;
};

// With labels of one letter, a single string shows the order of the whole chain.
std::string Labels(const CXxxChainExBase& chain) {
  std::string text;
  for (auto* i = chain.GetHeadItem(); i != nullptr; i = chain.GetNextItem(i)) text += i->name;
  return text;
}

TEST(XxxObjectTest, ClassTypesAndKindOf) {
  CXxxBlockChainBase pool(8, 4, 0, XXX_BLOCKCHAIN_HEADERS);
  // A new pool already has a block; the test accepts it in either list.
  CXxxBlockBase* block = pool.partlyList != nullptr ? pool.partlyList : pool.emptyList;
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(block->IsKindOf(&CXxxChainItemExBase::s_ClassType));
  EXPECT_FALSE(block->IsKindOf(&CXxxChainBase::s_ClassType));
  EXPECT_TRUE(block->IsKindOf(&CXxxObject::s_ClassType));
  EXPECT_STREQ(block->GetClassType()->className, "CXxxBlockBase");
  EXPECT_EQ(block->GetClassType()->version.dwHigh, 0x01000000u);

  // Every descriptor follows its parent in the list.
  int seen = 0;
  for (CXxxClassType* t = CXxxClassType::GetFirst(); t != nullptr; t = t->next, ++seen) {
    if (t->parent == nullptr) continue;
    bool parentEarlier = false;
    // Looks back from the descriptor for its parent, which must have been listed earlier.
    for (CXxxClassType* p = t->prev; p != nullptr; p = p->prev) parentEarlier |= (p == t->parent);
    EXPECT_TRUE(parentEarlier) << t->className;
  }
  EXPECT_GE(seen, 8);
  EXPECT_EQ(CXxxChainExBase::s_ClassType.CreateObject(), nullptr);

  // A prefix sorts before the longer name. 0xE4 sorts after 'a', so bytes compare as unsigned
  // here, and a null name equals an empty one.
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {{"same", "same", 0}, {"ab", "abc", -1}, {"b", "a", 1}, {"\xe4", "a", 1}, {nullptr, "", 0}};
  for (const Case& c : cases) {
    const CXxxObject other(c.b);
    EXPECT_EQ(CXxxObject(c.a).Compare(&other, 0), c.expected) << c.b;
  }
}

TEST(XxxChainTest, PlainLinksAddRemoveIndex) {
  CXxxChainBase chain;
  SXxxLink l[4];
  EXPECT_EQ(chain.IndexOf(&l[0]), -1);
  for (SXxxLink& link : l) chain.Add(&link);
  EXPECT_EQ(chain.IndexOf(&l[0]), 0);
  EXPECT_EQ(chain.IndexOf(&l[3]), 3);
  EXPECT_EQ(chain.IndexOf(nullptr), -1);
  EXPECT_TRUE(chain.IsValid());
  // Takes out l[1] and l[2] and returns the link that followed them.
  EXPECT_EQ(chain.RemoveCount(&l[1], 2), &l[3]);
  EXPECT_EQ(chain.count, 2);
  // Remove returns the number of links left.
  EXPECT_EQ(chain.Remove(&l[0]), 1);
  EXPECT_EQ(chain.Remove(&l[3]), 0);
  EXPECT_EQ(chain.head, nullptr);
  EXPECT_EQ(chain.tail, nullptr);
  EXPECT_TRUE(chain.IsValid());
  EXPECT_EQ(l[3].prev, nullptr);
}

TEST(XxxChainTest, IteratorMovesOnWhenItsNextLinkGoes) {
  CXxxChainBase chain;
  SXxxLink l[5];
  for (SXxxLink& link : l) chain.Add(&link);
  CXxxChainIterator it(&chain, true);
  EXPECT_EQ(it.GetCurrent(), &l[0]);
  // At link 0 the coming link 1 is removed, so the iterator goes on to 2. Removing 2 while it is
  // current does no harm, as 3 is already the next one.
  std::vector<int> seen;
  for (SXxxLink* link = it.GetCurrent(); link != nullptr; link = it.Step()) {
    seen.push_back(static_cast<int>(link - l));
    if (link == &l[0]) chain.Remove(&l[1]);  // the iterator's next
    if (link == &l[2]) chain.Remove(link);   // the current one
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 2, 3, 4}));
  {
    CXxxChainBase shortLived;
    SXxxLink only;
    shortLived.Add(&only);
    it.Set(&shortLived, &only, true);
  }
  EXPECT_EQ(it.GetChain(), nullptr);  // the chain cleared it on teardown
}

TEST(XxxChainTest, CircularChainsAndSwap) {
  CXxxChainBase ring;
  SXxxLink a, b, c;
  ring.Add(&a, true);
  ring.Add(&b, true);
  // In circular form the head's prev is the tail and the tail's next is the head.
  EXPECT_EQ(a.prev, &b);
  EXPECT_EQ(b.next, &a);
  // In a ring of two, each link is the other's neighbour on both sides, so the swap shows only in
  // head and tail.
  ring.Swap(&a, &b);
  EXPECT_EQ(ring.head, &b);
  EXPECT_EQ(ring.tail, &a);
  EXPECT_EQ(a.next, &b);  // the ring itself is unchanged
  ring.AddHead(&c, false);  // keeps the circular form
  EXPECT_EQ(c.prev, &a);
  EXPECT_TRUE(ring.IsValid());

  CXxxChainIterator it(&ring, true);
  // Three steps in a ring of three lead back to the head, c.
  it.SkipWrap(3);
  EXPECT_EQ(it.GetCurrent(), &c);

  CXxxChainBase line;
  SXxxLink l[4];
  for (SXxxLink& link : l) line.Add(&link);
  // Two cases of relinking: 0123 becomes 1023 by swapping neighbours, then 1320 by swapping links
  // that have another between them.
  line.Swap(&l[0], &l[1]);   // neighbours
  line.Swap(&l[3], &l[0]);   // far apart, reversed order
  std::vector<int> order;
  for (SXxxLink* p = line.head; p != nullptr; p = p->next) order.push_back(static_cast<int>(p - l));
  EXPECT_EQ(order, (std::vector<int>{1, 3, 2, 0}));
  EXPECT_TRUE(line.IsValid());
}

TEST(XxxChainTest, MoveCutsAndInserts) {
  CXxxChainBase from, to;
  SXxxLink l[5], m[2];
  for (SXxxLink& link : l) from.Add(&link);
  for (SXxxLink& link : m) to.Add(&link);
  // Moves l[1] to l[3] behind m[0], so the target reads m0, l1, l2, l3, m1 and l[3] has index 3.
  to.MoveCount(&from, &l[1], 3, &m[0]);
  EXPECT_EQ(from.count, 2);
  EXPECT_EQ(to.count, 5);
  EXPECT_EQ(to.IndexOf(&l[3]), 3);
  EXPECT_EQ(to.tail, &m[1]);
  EXPECT_TRUE(from.IsValid());
  EXPECT_TRUE(to.IsValid());
  // With no position given, the remaining l[0] and l[4] go to the end.
  to.MoveAll(&from, nullptr);
  EXPECT_EQ(to.tail, &l[4]);
  EXPECT_EQ(from.count, 0);
  EXPECT_EQ(to.CloneCount(to.head, 2), nullptr);  // no descriptor can create a chain
}

TEST(XxxChainTest, InsertSortedIsStableAndSortOrders) {
  CXxxChainExBase chain;
  KeyItem a(1, "a"), b(2, "b"), c(2, "c"), d(1, "d"), e(0, "e");
  // Equal keys keep the order of insertion: a before d for key 1, b before c for key 2.
  for (KeyItem* item : {&b, &a, &c, &d, &e}) chain.InsertSorted(item);
  EXPECT_EQ(Labels(chain), "eadbc");

  CXxxChainExBase unsorted;
  KeyItem p(3, "p"), q(1, "q"), r(2, "r"), s(1, "s");
  for (KeyItem* item : {&p, &q, &r, &s}) unsorted.AddItem(item);
  unsorted.Sort();
  std::string keys;
  // Collects keys and not labels, so the order of q and s, which share key 1, is not tested here.
  for (auto* i = unsorted.GetHeadItem(); i; i = unsorted.GetNextItem(i)) keys += std::to_string(static_cast<KeyItem*>(i)->key);
  EXPECT_EQ(keys, "1123");
  EXPECT_TRUE(unsorted.IsValid());

  EXPECT_EQ(unsorted.FindByName("r", nullptr), &r);
  // The search begins after the start item, so the only "q" is not found a second time.
  EXPECT_EQ(unsorted.FindByName("q", unsorted.FindByName("q", nullptr)), nullptr);
  EXPECT_EQ(chain.Compare(&unsorted, 0), 1);  // more items
  EXPECT_EQ(chain.Compare(&a, 0), 1);         // not a chain
}

TEST(XxxChainTest, ItemsKnowTheirChain) {
  CXxxChainExBase one, two;
  KeyItem a(1, "a"), b(2, "b"), c(3, "c"), x(9, "x"), y(8, "y");
  for (KeyItem* item : {&a, &b, &c}) one.AddItem(item);
  two.AddItem(&x);
  two.AddItem(&y);
  one.SwapItems(&a, &y);  // across chains: each takes the other's place
  EXPECT_EQ(Labels(one), "ybc");
  EXPECT_EQ(Labels(two), "xa");
  EXPECT_EQ(a.chain, &two);
  // The range b to c includes both ends and is appended, as no position is given.
  two.MoveItems(&one, &b, &c, nullptr);
  EXPECT_EQ(Labels(two), "xabc");
  EXPECT_EQ(c.chain, &two);
  one.RemoveItem(&y);
  EXPECT_EQ(y.chain, nullptr);
  EXPECT_EQ(one.count, 0);
  // A failed clone must also set the last error and leave the four items as they were.
  EXPECT_EQ(two.CloneItems(&two, &x, 2, nullptr), XXX_E_OUTOFMEMORY);
  EXPECT_EQ(GetLastError(), XXX_E_OUTOFMEMORY);
  EXPECT_EQ(two.count, 4);
  // Both ends are included. The items live on the stack, so destroying them may only take them out
  // of the chain.
  two.DestroyItems(&a, &b);
  EXPECT_EQ(Labels(two), "xc");
}

class Node : public CXxxTreeItemBase {
 public:
  explicit Node(const char* label, int open = 0) : CXxxTreeItemBase(label) { openCount = open; }
};

std::string Walk(CXxxTreeItemBase* root, bool openOnly) {
  std::string text;
  CXxxTreeIterator it(root, openOnly);
  while (CXxxTreeItemBase* item = it.Next()) text += item->name;
  return text;
}

TEST(XxxTreeItemTest, DepthCountsAndWalks) {
  // Below R are a, open, with children 1 and 2, and b, closed, with child 3.
  Node root("R", 1), a("a", 1), b("b", 0), a1("1"), a2("2"), b1("3");
  root.AddChild(&a);
  root.AddChild(&b);
  a.AddChild(&a1);
  a.AddChild(&a2);
  b.AddChild(&b1);
  EXPECT_EQ(root.Depth(), 0);
  EXPECT_EQ(a.Depth(), 1);
  EXPECT_EQ(b1.Depth(), 2);
  EXPECT_EQ(a1.GetParent(), &a);
  EXPECT_EQ(b1.GetRoot(), &root);
  EXPECT_EQ(root.CountAll(), 5);
  EXPECT_EQ(a1.CountAll(), 0);
  EXPECT_TRUE(a.IsAncestorOf(&a));
  EXPECT_TRUE(root.IsAncestorOf(&b1));
  EXPECT_FALSE(a.IsAncestorOf(&b1));
  EXPECT_EQ(root.FindByName("3", nullptr), &b1);
  EXPECT_EQ(Walk(&root, false), "a12b3");
  // A closed item is still given itself; only its child 3 is skipped.
  EXPECT_EQ(Walk(&root, true), "a12b");
  // The walk ends with the subtree of a and does not go on to b.
  EXPECT_EQ(Walk(&a, false), "12");

  // Removing the item the walk gives next skips it and its subtree.
  CXxxTreeIterator it(&root, false);
  EXPECT_EQ(it.Next(), &a);
  // The iterator waits on item 1. As 1 and then 2 leave, it moves to 2, then climbs through a to
  // b.
  a.Destroy();  // takes a and its children out
  EXPECT_EQ(it.Next(), &b);
  EXPECT_EQ(root.CountAll(), 2);
  // Source and target are the same item, and the failed copy must add nothing: b and 3 remain.
  EXPECT_EQ(root.CloneChildren(&root), XXX_E_OUTOFMEMORY);
  EXPECT_EQ(root.CountAll(), 2);
}

TEST(XxxBlockChainTest, ThirtyThirdAllocationOpensASecondBlock) {
  CXxxBlockChainBase pool(12, 32, 7, 3);
  EXPECT_EQ(pool.perBlock, 32);
  EXPECT_EQ(pool.elementStride, 12 + XXX_BLOCK_ELEMENT_HEADER_SIZE);
  EXPECT_EQ(pool.blockCount, 1);
  EXPECT_EQ(pool.emptyBlocks, 1);
  std::vector<void*> elements;
  int index = -1;
  // 32 elements fill the first block, and the 33rd opens a second one whose indexes begin at 32.
  for (int i = 0; i < 33; ++i) {
    elements.push_back(pool.Alloc(0, &index));
    ASSERT_NE(elements.back(), nullptr);
    EXPECT_EQ(index, i);
  }
  EXPECT_EQ(pool.blockCount, 2);
  EXPECT_EQ(pool.usedCount, 33);
  EXPECT_NE(pool.fullList, nullptr);
  EXPECT_EQ(pool.GetByIndex(32), elements[32]);

  // Freeing from the full block makes it partly used again.
  CXxxBlockBase* first = pool.fullList;
  pool.Free(elements[5]);
  EXPECT_EQ(pool.fullList, nullptr);
  // Both blocks are now partly used, and the test accepts the first one at either of the two
  // leading places.
  EXPECT_TRUE(pool.partlyList == first || pool.partlyList->listNode.next == first);
  pool.Free(elements[5]);  // twice: ignored
  EXPECT_EQ(pool.usedCount, 32);

  // The only element of the second block: the block becomes empty and is reused.
  pool.FreeIndex(32);
  EXPECT_EQ(pool.emptyBlocks, 1);
  // Fills the element with a pattern, so that the later zero-fill has something to clear.
  std::memset(elements[6], 0xAB, 12);
  pool.Free(elements[6]);
  // Slots 5 and 6 are free, and the lower one is given first. The next call must then return the
  // address of element 6.
  pool.Alloc(0, &index);  // slot 5 of the first block
  void* again = pool.Alloc(XXX_ALLOC_ZEROFILL, &index);
  EXPECT_EQ(again, elements[6]);
  const std::vector<unsigned char> zero(12, 0);
  EXPECT_EQ(std::memcmp(again, zero.data(), 12), 0);
  // The first block is full again, so this element comes from the empty second block and no third
  // is opened.
  void* next = pool.Alloc(0, &index);
  EXPECT_EQ(index, 32);  // the empty block is reused
  EXPECT_EQ(pool.blockCount, 2);
  EXPECT_EQ(pool.emptyBlocks, 0);
  EXPECT_EQ(next, elements[32]);

  // Created with another element size and block size; the move must bring the geometry along with
  // the blocks.
  CXxxBlockChainBase other(4, 2, 0, 0);
  pool.MoveTo(other);
  EXPECT_EQ(pool.blockCount, 0);
  EXPECT_EQ(other.usedCount, 33);
  EXPECT_EQ(other.elementStride, 12 + XXX_BLOCK_ELEMENT_HEADER_SIZE);
  // This was the only element of its block, so the block becomes empty.
  other.Free(next);
  EXPECT_EQ(other.usedCount, 32);
  EXPECT_EQ(other.emptyBlocks, 1);
}

TEST(XxxBlockChainTest, GeometryAndBitSets) {
  // The wanted count is rounded up to a power of two, so 3 gives 4 and 33 gives 64. It is held
  // between 1 and 65536.
  struct Case {
    int wanted, perBlock;
  } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {32, 32}, {33, 64}, {1 << 20, 1 << 16}};
  for (const Case& c : cases) EXPECT_EQ(CXxxBlockChainBase(4, c.wanted, 0, 0).perBlock, c.perBlock) << c.wanted;

  // With one element per block, a block goes straight from empty to full and back.
  CXxxBlockChainBase single(4, 1, 0, 0);
  void* only = single.Alloc(0, nullptr);
  EXPECT_EQ(single.emptyBlocks, 0);
  EXPECT_NE(single.fullList, nullptr);
  single.Free(only);
  EXPECT_EQ(single.emptyBlocks, 1);

  EXPECT_EQ(CXxxBitSet::LowestZeroBit(0x0000000Fu), 4);
  EXPECT_EQ(CXxxBitSet::Log2(0), 0);
  // Log2 rounds down, as 32 is 2^5, while NextPowerOf2 rounds up.
  EXPECT_EQ(CXxxBitSet::Log2(33), 5);
  EXPECT_EQ(CXxxBitSet::NextPowerOf2(33), 64u);
  EXPECT_FALSE(CXxxBitSet::IsPowerOf2(0));
  // 48 bits take the first word and the low half of the second. The zeros above them lie outside
  // the set, so FirstZero must neither report nor change them.
  DWORD words[2] = {0xFFFFFFFFu, 0x0000FFFFu};
  CXxxBitSet bits;
  bits.Attach(words, 48);
  EXPECT_EQ(bits.FirstZero(), -1);
  EXPECT_EQ(words[1], 0x0000FFFFu);
  // Bit 40 is bit 8 of the second word, so the search has to pass the full first word.
  bits.Clear(40);
  EXPECT_EQ(bits.FirstZero(), 40);
}

}  // namespace
