/*
 * Checks the scratch stack with its marks and bit arrays, the node pool, the simple-list helpers
 * and the calls that close data files. The fixtures give each stack or pool test a fresh object,
 * and the expected values are mostly exact offsets and counters, so a change in block size,
 * alignment or counting shows up here. Several checks depend on memory being handed out again at
 * the same address, which makes the order of calls within a test significant.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory/MemoryControl.h"
#include "core/memory/XxxContainerAlloc.h"
#include "core/objects/XxxDataFile.h"
#include "core/errors/XxxException.h"
#include "world/math/ChainHelpers.h"
#include "world/math/DataTextReader.h"
#include "world/math/NodePool.h"
#include "world/math/ScratchBitArray.h"
#include "world/math/ScratchStack.h"

namespace {

class ScratchStackTest : public ::testing::Test {
 protected:
  void SetUp() override { stack.Create(4096); }
  CScratchStack stack;
};

// Two blocks of 100 and 28 bytes lie back to back, which gives the 128 in highWater and
// bytesAllocated. When the mark goes out of scope the top returns in one step but outstanding
// falls only from 2 to 1: a release counts once, however many blocks it covers. The peak and the
// totals are not rewound.
TEST_F(ScratchStackTest, MarkReleaseRestoresTopAndCountsOnce) {
  BYTE* before = stack.top;
  {
    CScratchMark mark(true, &stack);
    void* a = mark.Alloc(100);
    void* b = mark.Alloc(28);
    EXPECT_EQ(static_cast<BYTE*>(b), static_cast<BYTE*>(a) + 100);
    EXPECT_EQ(stack.allocations, 2u);
    EXPECT_EQ(stack.outstanding, 2u);
  }
  EXPECT_EQ(stack.top, before);
  EXPECT_EQ(stack.allocations, 2u);
  EXPECT_EQ(stack.outstanding, 1u);
  EXPECT_EQ(stack.outstandingPeak, 2u);
  EXPECT_EQ(stack.highWater, 128u);
  EXPECT_EQ(stack.bytesAllocated, 128u);
}

// With false as its first argument the mark's destructor leaves the top alone, so the 64 bytes
// outlive the scope.
TEST_F(ScratchStackTest, MarkWithoutReleaseFlagKeepsItsBlocks) {
  BYTE* before = stack.top;
  {
    CScratchMark keep(false, &stack);
    keep.Alloc(64);
  }
  EXPECT_EQ(stack.top, before + 64);
}

TEST_F(ScratchStackTest, ExplicitReleaseThenDestructorGivesBackOnce) {
  CScratchMark outer(true, &stack);
  outer.Alloc(16);
  {
    CScratchMark inner(true, &stack);
    inner.Alloc(32);
    inner.Release();
    EXPECT_EQ(stack.top, stack.start + 16);
    outer.Alloc(8);  // above the inner mark, after its release
  }
  // 16 + 8 bytes remain. Had the inner destructor rewound again after the explicit Release, the
  // top would be back at 16 and the outer mark's 8-byte block would be lost.
  EXPECT_EQ(stack.top, stack.start + 24);
}

TEST_F(ScratchStackTest, AllocationPastTheEndIsRefused) {
  CScratchMark mark(true, &stack);
  mark.Alloc(4000);
  BYTE* top = stack.top;
  try {
    // 4096 - 4000 leaves 96 bytes, so 97 is one too many. The refusal must leave the top unmoved,
    // which is what lets the request for 96 succeed afterwards.
    mark.Alloc(97);
    FAIL() << "no exception";
  } catch (CXxxException& e) {
    EXPECT_EQ(e.GetCode(), XXX_E_OUTOFMEMORY);
  }
  EXPECT_EQ(stack.top, top);
  EXPECT_NE(mark.Alloc(96), nullptr);  // exactly up to the end is fine
  // A stack on which Create was never called has no room, so even one byte throws.
  CScratchStack none;
  EXPECT_THROW(none.Alloc(1), CXxxException);
}

TEST_F(ScratchStackTest, AllocZeroedClearsOldContents) {
  {
    CScratchMark mark(true, &stack);
    std::memset(mark.Alloc(64), 0xAB, 64);
  }
  BYTE* raw = static_cast<BYTE*>(stack.Alloc(64));
  // Plain Alloc does not clear: the block reuses the released bytes and still shows the old fill.
  // FreeTop then gives them back so that AllocZeroed is tested on the same dirty memory.
  EXPECT_EQ(raw[10], 0xAB);
  stack.FreeTop(64, 1);
  BYTE* zeroed = static_cast<BYTE*>(stack.AllocZeroed(64));
  EXPECT_EQ(zeroed[10], 0);
}

// Lock hands out the current top without moving it and records the mark as owner. AllocUnlocked
// then claims the 200 bytes from that same address and ends the ownership, while Unlock ends it
// without claiming anything.
TEST_F(ScratchStackTest, LockAndUnlock) {
  CScratchMark mark(true, &stack);
  BYTE* buffer = static_cast<BYTE*>(mark.Lock());
  EXPECT_EQ(stack.owner, &mark);
  EXPECT_EQ(buffer, stack.top);
  mark.AllocUnlocked(200);
  EXPECT_EQ(stack.owner, nullptr);
  EXPECT_EQ(stack.top, buffer + 200);
  mark.Lock();
  mark.Unlock();
  EXPECT_EQ(stack.owner, nullptr);
}

TEST_F(ScratchStackTest, BitArrayWordCountsAndBits) {
  struct Case {
    LONG bits;
    LONG words;
  };
  // Bits are rounded up to whole 32-bit words, with the cases on both sides of each boundary.
  for (const Case c : {Case{1, 1}, Case{32, 1}, Case{33, 2}, Case{64, 2}, Case{65, 3}}) {
    EXPECT_EQ(CScratchBitArray::WordCount(c.bits), c.words) << c.bits;
  }
  CScratchMark mark(true, &stack);
  BYTE* before = stack.top;
  CScratchBitArray bits;
  bits.Init(33, &mark);
  // 33 bits need two words, hence 8 bytes. Bit 32 is the lowest bit of the second word, so
  // words[1] becomes 1.
  EXPECT_EQ(stack.top, before + 8);
  EXPECT_EQ(bits.fromScratch, 1);
  bits.Set(32);
  EXPECT_TRUE(bits.Test(32));
  EXPECT_FALSE(bits.Test(31));
  EXPECT_EQ(bits.words[1], 1u);

  CScratchBitArray* grid = CScratchBitArray::Create2D(10, 7, &mark);
  EXPECT_EQ(grid->bitCount, 70);
  // Cells are numbered row by row: (3, 4) in a grid 10 wide is 4 * 10 + 3 = 43, while the swapped
  // pair (4, 3) is 34 and must stay clear.
  grid->Set2D(3, 4);
  EXPECT_TRUE(grid->Test(43));
  EXPECT_TRUE(grid->Test2D(3, 4));
  EXPECT_FALSE(grid->Test2D(4, 3));

  CScratchBitArray heap;
  // Without a mark the words come from the heap, and this array is given back with Free, which
  // also nulls the pointer.
  heap.Init(100, nullptr);
  EXPECT_EQ(heap.fromScratch, 0);
  // Heap words come zero-filled from the memory control.
  EXPECT_NE(XxxFindBlockHeader(heap.words), nullptr);
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(heap.Test(i)) << i;
  heap.Set(99);
  EXPECT_TRUE(heap.Test(99));
  heap.Free();
  EXPECT_EQ(heap.words, nullptr);

  CScratchBitArray empty;
  empty.Init(0, &mark);
  EXPECT_EQ(empty.words, nullptr);
  empty.Init2D(0, 5, &mark);
  EXPECT_EQ(empty.width, 0);
}

class NodePoolTest : public ::testing::Test {
 protected:
  void SetUp() override { pool.Init(); }
  void TearDown() override { pool.Release(); }
  NodePool pool;
  const DWORD record[2] = {0, 0};
  // The value goes into the second DWORD of the record, the one the tests read back as the node's
  // value.
  SPoolNode* Alloc(DWORD value) {
    const DWORD r[2] = {0, value};
    return pool.Alloc(r);
  }
};

// A node without a chain yields null from Take and goes back to the pool itself, so the count
// drops and the very next Alloc returns it.
TEST_F(NodePoolTest, TakeWithEmptyChainMakesNodeNextOut) {
  SPoolNode* a = Alloc(1);
  SPoolNode* b = Alloc(2);
  EXPECT_NE(XxxFindBlockHeader(a), nullptr);  // nodes come from the memory control
  EXPECT_EQ(pool.count, 2);
  EXPECT_EQ(b->value, 2u);
  EXPECT_EQ(pool.Take(b), nullptr);
  EXPECT_EQ(pool.count, 1);
  EXPECT_EQ(Alloc(3), b);
  EXPECT_NE(a, b);
}

// Each Take unlinks the first chained node and moves the head's link on, giving x and then y. Only
// the third call, on the empty chain, lowers the count from 3 to 2.
TEST_F(NodePoolTest, TakePopsTheChain) {
  SPoolNode* head = Alloc(1);
  SPoolNode* x = Alloc(2);
  SPoolNode* y = Alloc(3);
  head->pChain = x;
  x->pChain = y;
  EXPECT_EQ(pool.Take(head), x);
  EXPECT_EQ(pool.Take(head), y);
  EXPECT_EQ(pool.Take(head), nullptr);
  EXPECT_EQ(pool.count, 2);
}

// The node allocated first is returned while two later ones are still held. It may be reused once;
// the following Alloc must find a new node, not b or c. The count runs 3, 2, 3, 4.
TEST_F(NodePoolTest, GiveBackOutOfOrderNeverHandsOutANodeTwice) {
  SPoolNode* a = Alloc(1);
  SPoolNode* b = Alloc(2);
  SPoolNode* c = Alloc(3);
  pool.GiveBack(a);
  SPoolNode* again = Alloc(4);
  EXPECT_EQ(again, a);
  SPoolNode* fresh = Alloc(5);
  EXPECT_NE(fresh, b);
  EXPECT_NE(fresh, c);
  EXPECT_EQ(pool.count, 4);
  // The nodes still held keep their values.
  EXPECT_EQ(b->value, 2u);
  EXPECT_EQ(c->value, 3u);
}

TEST_F(NodePoolTest, ReleaseOnlyWhenOwning) {
  Alloc(1);
  Alloc(2);
  pool.Release();
  EXPECT_EQ(pool.pHead, nullptr);
  pool.Release();  // a second release does nothing
  // Initialised again so that TearDown has a pool to release.
  pool.Init();
}

// The node must stay the first member, because the sort test casts link pointers straight back to
// SKeyed.
struct SKeyed {
  SKeyedNode node;
  int id;
};

TEST(ChainHelpersTest, ListSortByKeyIsStable) {
  CXxxSimpleList list;
  SimpleListInit(&list);
  std::vector<SKeyed> nodes = {{{{}, 5.0f}, 0}, {{{}, 1.0f}, 1}, {{{}, 3.0f}, 2}, {{{}, 1.0f}, 3}, {{{}, -2.0f}, 4}};
  for (SKeyed& n : nodes) ChainAppendForward(&list, &n.node.links);
  ListSortByKey(&list);
  std::vector<int> order;
  for (SXxxSimpleNode* n = list.head; n; n = n->next) order.push_back(reinterpret_cast<SKeyed*>(n)->id);
  // The keys 5, 1, 3, 1, -2 sort to ids 4, 1, 3, 2, 0; ids 1 and 3 share the key 1 and keep the
  // order in which they were appended. The tail must also be moved to the new last node.
  EXPECT_EQ(order, (std::vector<int>{4, 1, 3, 2, 0}));
  EXPECT_EQ(list.count, 5);
  EXPECT_EQ(reinterpret_cast<SKeyed*>(list.tail)->id, 0);
}

int g_Deleted = 0;
// Only counts and frees nothing, which lets the test pass nodes that live on its own stack.
void CountDelete(void*) { ++g_Deleted; }

TEST(ChainHelpersTest, DeleteWithCallbackAndFreeList) {
  g_Deleted = 0;
  CXxxSimpleList* list = NewSimpleList();
  EXPECT_NE(XxxFindBlockHeader(list), nullptr);  // a block of the memory control
  EXPECT_EQ(list->count, 0);
  SXxxSimpleNode a{}, b{}, c{};
  ChainAppendForward(list, &a);
  ChainAppendForward(list, &b);
  ChainAppendForward(list, &c);
  // Plain removal runs no callback, so c is not counted. Removing a makes the count 1, and
  // deleting the chain adds only b, the one node left.
  ChainRemoveForward(list, &c);
  EXPECT_EQ(list->tail, &b);
  ChainRemoveAndDelete(list, &a, CountDelete);
  EXPECT_EQ(g_Deleted, 1);
  EXPECT_EQ(list->head, &b);
  DeleteChainWithCallback(&list, true, CountDelete);
  EXPECT_EQ(g_Deleted, 2);
  EXPECT_EQ(list, nullptr);
  DeleteChainWithCallback(&list, true, CountDelete);  // no list: nothing

  // Without a callback the nodes go back to the memory control.
  CXxxSimpleList owned;
  for (int i = 0; i < 3; ++i) {
    // These nodes must be blocks of the memory control, since DeleteAllForward frees them there
    // when given no callback.
    ChainAppendForward(&owned, XxxContainerAlloc(sizeof(SXxxSimpleNode), XXX_ALLOC_ZEROFILL, __LINE__, false));
  }
  DeleteAllForward(&owned, nullptr);
  EXPECT_EQ(owned.count, 0);
  EXPECT_EQ(owned.head, nullptr);

  void* block = XxxContainerAlloc(16, XXX_ALLOC_ZEROFILL, __LINE__, false);
  FreeAndClear(&block);
  EXPECT_EQ(block, nullptr);
  // The pointer is null by now, so a repeated call is harmless.
  FreeAndClear(&block);
  FreeIfSet(nullptr);

  int x = 1, y = 2;
  void* items[] = {&x, &y};
  int cursor = 0;
  EXPECT_EQ(PtrArrayNext(items, 2, &cursor), &x);
  EXPECT_EQ(PtrArrayNext(items, 2, &cursor), &y);
  // The caller's cursor carries the position between calls; past the last entry the answer is
  // null.
  EXPECT_EQ(PtrArrayNext(items, 2, &cursor), nullptr);
}

// Stands in for the file loader and ignores the name, so the reader can open a path without a file
// on disk.
bool LoadTwoLines(const char*, std::string* bytes) {
  *bytes = "a\nb\n";
  return true;
}

TEST(ChainHelpersTest, CloseForwardsCloseTheFiles) {
  CXxxDataFile file;
  const BYTE data[4] = {1, 2, 3, 4};
  file.OpenReadBuffer(data, sizeof(data));
  DataFileCloseForward(&file);
  EXPECT_EQ(file.bufferStart, nullptr);
  BYTE byte = 0;
  EXPECT_FALSE(file.Read(&byte, 1));

  SetDataFileLoader(LoadTwoLines);
  CDataTextReader reader;
  ASSERT_TRUE(reader.Open("defines\\any.txt"));
  SetDataFileLoader(nullptr);
  TextFileCloseForward(&reader);
  EXPECT_FALSE(reader.IsOpen());
  std::string line;
  EXPECT_FALSE(reader.ReadLine(&line));
}

}  // namespace
