/*
 * Checks the linked chain and the node tree by building small structures and reading back their
 * order, counts and parent links. The chain cases cover the limit, deletion during a walk, and
 * relinking of items; the tree cases cover paths, removal and teardown. Chain items can note their
 * value in a log when they are destroyed, which shows what the chain itself has deleted. Heap
 * items are handed to a chain or tree, while the nodes on the stack must never be deleted by one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/containers/XxxTreeNode.h"

namespace {

// The log is optional, but it must outlive the item because the destructor writes to it. The base
// destructor is virtual, so a delete through the base pointer gets here too.
struct Item : CXxxLinkItem {
  Item(int v, std::vector<int>* deletedLog = nullptr) : value(v), deleted(deletedLog) {}
  ~Item() override {
    if (deleted != nullptr) deleted->push_back(value);
  }
  int value;
  std::vector<int>* deleted;
};

// The cast holds only for chains that contain nothing but Item objects.
std::vector<int> Values(const CXxxLinkChain& chain) {
  std::vector<int> values;
  for (CXxxLinkItem* i = chain.GetHead(); i != nullptr; i = i->next) values.push_back(static_cast<Item*>(i)->value);
  return values;
}

TEST(XxxLinkChainTest, LimitDropsTheOldestOrTheNewest) {
  std::vector<int> deleted;
  CXxxLinkChain tail;
  tail.SetLimit(3);
  for (int v = 1; v <= 4; ++v) tail.AddTail(new Item(v, &deleted));
  EXPECT_EQ(Values(tail), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(deleted, (std::vector<int>{1}));

  deleted.clear();
  CXxxLinkChain head;
  head.SetLimit(3);
  for (int v = 3; v >= 1; --v) head.AddHead(new Item(v, &deleted));
  // A full chain drops from the tail when adding there would push out the head, but here it
  // deletes the new item 9 and keeps 1, 2, 3. The caller must not use a pointer after passing it
  // to AddHead on a limited chain.
  head.AddHead(new Item(9, &deleted));
  EXPECT_EQ(Values(head), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(deleted, (std::vector<int>{9}));
  EXPECT_TRUE(head.IsValid());
}

TEST(XxxLinkChainTest, DeletingTheCurrentItemDuringAWalk) {
  CXxxLinkChain chain;
  for (int v = 1; v <= 5; ++v) chain.AddTail(new Item(v));
  std::vector<int> walked;
  chain.StartIteration();
  while (CXxxLinkItem* i = chain.Next()) {
    walked.push_back(static_cast<Item*>(i)->value);
    // After this call i is gone, so the chain has to have its next position ready without reading
    // the deleted item.
    if (static_cast<Item*>(i)->value % 2 == 0) chain.Delete(i);
  }
  EXPECT_EQ(walked, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Values(chain), (std::vector<int>{1, 3, 5}));

  // Deleting the item that comes next also keeps the walk on its feet.
  chain.StartIteration();
  walked.clear();
  // At 1 the item 3 is deleted, so the walk must go on to 5 and not to the place it had noted.
  while (CXxxLinkItem* i = chain.Next()) {
    walked.push_back(static_cast<Item*>(i)->value);
    if (i->next != nullptr) chain.Delete(i->next);
  }
  EXPECT_EQ(walked, (std::vector<int>{1, 5}));
  EXPECT_EQ(Values(chain), (std::vector<int>{1, 5}));
  EXPECT_TRUE(chain.IsValid());

  // Backward from an item.
  for (int v = 7; v <= 8; ++v) chain.AddTail(new Item(v));
  chain.StartIteration(chain.GetTail());
  // The start item itself is not returned: from 8 at the tail, Prev gives 7.
  EXPECT_EQ(static_cast<Item*>(chain.Prev())->value, 7);
}

TEST(XxxLinkChainTest, GetAtSwapAndMove) {
  CXxxLinkChain chain;
  EXPECT_EQ(chain.GetAt(0), nullptr);
  EXPECT_TRUE(chain.IsValid());
  Item* a = new Item(1);
  Item* b = new Item(2);
  chain.AddTail(a);
  chain.AddTail(b);
  // The two are neighbours, where a plain exchange of links would make an item point to itself.
  // Swap moves the items, not their values, so b is now the head.
  chain.Swap(a, b);
  EXPECT_EQ(chain.GetHead(), b);
  EXPECT_EQ(chain.GetTail(), a);
  EXPECT_EQ(chain.GetAt(1), a);
  EXPECT_EQ(chain.GetAt(2), nullptr);
  chain.InsertAfter(b, new Item(3));
  chain.InsertBefore(b, new Item(0));
  EXPECT_EQ(Values(chain), (std::vector<int>{0, 2, 3, 1}));
  chain.Swap(chain.GetAt(0), chain.GetAt(3));
  EXPECT_EQ(Values(chain), (std::vector<int>{1, 2, 3, 0}));

  CXxxLinkChain other;
  other.AddTail(new Item(5));
  chain.MoveAllFrom(other);
  EXPECT_EQ(other.GetCount(), 0);
  EXPECT_EQ(Values(chain), (std::vector<int>{1, 2, 3, 0, 5}));

  CXxxString dump;
  chain.Dump(dump);
  EXPECT_STREQ(dump.GetText(), "Num: 5  VALID");

  // An item of another chain is not taken out of this one.
  Item stray(9);
  chain.Unlink(&stray);
  EXPECT_EQ(chain.GetCount(), 5);
}

TEST(XxxTreeNodeTest, DepthPathsAndTeardown) {
  CXxxNodeTree tree("Tree");
  CXxxTreeNode lost("lost");
  tree.AddNode(&lost);  // no root yet: nothing happens
  EXPECT_EQ(lost.GetParent(), nullptr);
  tree.SetRoot(new CXxxTreeNode());
  auto* p = new CXxxTreeNode("P");
  auto* n = new CXxxTreeNode("N");
  // Without a parent argument the node goes under the root, which puts n at depth 2.
  tree.AddNode(p);
  tree.AddNode(n, p);
  EXPECT_STREQ(tree.GetRoot()->GetName(), "Root");
  EXPECT_TRUE(tree.GetRoot()->IsOpen());
  EXPECT_EQ(n->GetDepth(), 2);
  EXPECT_TRUE(n->IsDescendantOf(tree.GetRoot()));
  EXPECT_FALSE(p->IsDescendantOf(n));
  char path[512];
  EXPECT_EQ(CXxxNodeTree::GetPath(n, path, sizeof(path)), 9);
  EXPECT_STREQ(path, "Root/P/N/");
  // Five places hold four characters and the terminator, so the path is cut to "Root".
  char small[5];
  CXxxNodeTree::GetPath(n, small, sizeof(small));
  EXPECT_STREQ(small, "Root");

  // RemoveNode only detaches: n stays alive and is added again below.
  tree.RemoveNode(n);
  EXPECT_EQ(n->GetParent(), nullptr);
  EXPECT_EQ(p->GetChildren().GetCount(), 0);
  p->AddChild(n);
  tree.GetRoot()->DeleteChildren();
  EXPECT_EQ(tree.GetRoot()->GetChildren().GetCount(), 0);
  tree.DeleteRoot();
  EXPECT_EQ(tree.GetRoot(), nullptr);
}

TEST(XxxTreeNodeTest, DestroyingANodeKeepsItsChildrenAlive) {
  CXxxTreeNode parent("parent");
  CXxxTreeNode child("child");
  {
    CXxxTreeNode middle("middle");
    parent.AddChild(&middle);
    // When middle ends, it leaves its parent's list and clears the child's parent link. The child
    // is not passed up to the grandparent.
    middle.AddChild(&child);
  }
  EXPECT_EQ(parent.GetChildren().GetCount(), 0);
  EXPECT_EQ(child.GetParent(), nullptr);
}

}  // namespace
