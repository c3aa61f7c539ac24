/*
 * Counts destructor calls to check that link items, action chains and action trees are freed
 * completely, whether deleted through a base pointer, by their container or by a release helper.
 * The counters are global, so a test resets its counter before creating objects.
 */
#include <gtest/gtest.h>

#include "core/containers/XxxLinkChain.h"
#include "gamedata/actions/ActionDefinition.h"
#include "gamedata/actions/ActionElement.h"
#include "gamedata/entities/ShellArchive.h"
#include "particles/effect/ReleaseHelpers.h"

namespace {

int g_iDestroyedItems = 0;

class CCountedItem : public CXxxLinkItem {
 public:
  ~CCountedItem() override { ++g_iDestroyedItems; }
  int payload[8] = {};
};

TEST(SharedPieces, DeletingThroughTheLinkItemRunsTheDerivedDestructor) {
  g_iDestroyedItems = 0;
  CXxxLinkItem* item = new CCountedItem;
  EXPECT_EQ(item->next, nullptr);
  EXPECT_EQ(item->prev, nullptr);
  delete item;
  EXPECT_EQ(g_iDestroyedItems, 1);
  // A chain deletes its items the same way.
  {
    CXxxLinkChain chain;
    chain.AddTail(new CCountedItem);
    chain.AddTail(new CCountedItem);
  }
  // One from the direct delete and two from the chain leaving its scope.
  EXPECT_EQ(g_iDestroyedItems, 3);
}

int g_iDestroyedChains = 0;

class CCountedChain : public _TgActionChain {
 public:
  ~CCountedChain() override { ++g_iDestroyedChains; }
};

TEST(SharedPieces, ReleaseActionChainHolderFreesTheChainAndClearsTheHolder) {
  g_iDestroyedChains = 0;
  SActionTreeRef holder;
  auto* chain = new CCountedChain;
  auto* inner = new CCountedChain;
  inner->AddElement(new CCountedChain);
  chain->AddElement(inner);
  chain->AddElement(new CCountedChain);
  holder.pChain = chain;
  holder.iIndex = 5;
  EXPECT_EQ(ReleaseActionChainHolder(&holder), 0);
  // The four are the outer chain, inner, the chain inside inner and the last element. The holder
  // itself lives on the stack and is only reset.
  EXPECT_EQ(g_iDestroyedChains, 4);
  EXPECT_EQ(holder.pChain, nullptr);
  EXPECT_EQ(holder.iIndex, 0);
  // An empty holder and none at all.
  EXPECT_EQ(ReleaseActionChainHolder(&holder), 0);
  EXPECT_EQ(ReleaseActionChainHolder(nullptr), 0);
  EXPECT_EQ(g_iDestroyedChains, 4);
}

TEST(SharedPieces, ClearActionTreeFreesEveryNodeBelow) {
  ActionTreeNode node;
  // A root chain over two nodes, the first with a nested chain of its own.
  ASSERT_GT(ParseActionTreeText(&node, "#1000000 2 #1000000 1 #10050 0 #10001 0"), 0);
  // The text is read depth first: a number after each id gives its child count, so #10050 belongs
  // to the first child and #10001 is the second. Stopping here on failure protects the indexing
  // below.
  ASSERT_EQ(node.Children.GetCount(), 2);
  ASSERT_EQ(node.Children[0]->Children.GetCount(), 1);
  ClearActionTree(&node);
  EXPECT_EQ(node.Children.GetCount(), 0);
  // Clearing removes what lies below the node and leaves its own id.
  EXPECT_EQ(node.iId, 1000000);
  // Again on the emptied node: nothing to do.
  ClearActionTree(&node);
  EXPECT_EQ(node.Children.GetCount(), 0);
}

}  // namespace
