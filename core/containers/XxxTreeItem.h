// Trees made of item chains: a tree item sits in its parent's child chain
// and owns a child chain of its own. The parent of an item is the item that
// embeds the chain holding it, so no parent pointer is stored.
#pragma once

#include "core/containers/XxxChain.h"

class CXxxTreeItemBase : public CXxxChainItemExBase {
  XXX_DECLARE_CLASS_TYPE()

 public:
  CXxxTreeItemBase() = default;
  explicit CXxxTreeItemBase(const char* itemName) : CXxxChainItemExBase(itemName) {}
  ~CXxxTreeItemBase() override;

  bool IsValid() const override;
  // Destroys the children, then leaves the parent's chain.
  void Destroy() override;
  // 1 when other is not a tree item, else the comparison of the child chains.
  int Compare(const CXxxObject* other, int hint) const override;

  void AddChild(CXxxTreeItemBase* child) { children.AddItem(child); }
  CXxxTreeItemBase* GetParent() const;
  CXxxTreeItemBase* GetFirstChild() const { return AsTreeItem(children.GetHeadItem()); }
  CXxxTreeItemBase* GetNextSibling() const;

  int Depth() const;
  int CountAll() const;
  bool IsAncestorOf(const CXxxTreeItemBase* item) const;
  CXxxTreeItemBase* GetRoot();
  bool IsOpen() const { return openCount > 0; }
  // Depth-first: first the children (from the one after start), then inside
  // each child in order.
  CXxxTreeItemBase* FindByName(const char* itemName, CXxxTreeItemBase* start) const;
  void SortAll();
  // Deep copies of source's children appended to this item's children,
  // through the descriptors' clone functions. 0x80048008 (also the thread's
  // last error) when a copy cannot be made, with nothing added.
  DWORD CloneChildren(const CXxxTreeItemBase* source);

  static CXxxTreeItemBase* AsTreeItem(CXxxChainItemExBase* item) {
    return static_cast<CXxxTreeItemBase*>(item);
  }

  CXxxChainExBase children;
  int openCount = 0;
};

// Pre-order walk of the subtree below root (root itself is never given);
// with openOnly set the children of closed items are skipped. The walk stays
// correct when the item it would give next leaves its chain.
class CXxxTreeIterator : private CXxxChainIterator {
 public:
  CXxxTreeIterator(CXxxTreeItemBase* rootItem, bool openOnlyFlag);

  void SetCurrent(CXxxTreeItemBase* item);
  CXxxTreeItemBase* Next();
  CXxxTreeItemBase* GetCurrent() const { return currentItem; }
  CXxxTreeItemBase* GetNext() const { return nextItem; }

 private:
  void OnRemove(SXxxLink* link) override;
  CXxxTreeItemBase* StepFrom(const CXxxTreeItemBase* from, bool skipChildren) const;
  void SetNext(CXxxTreeItemBase* item);

  CXxxTreeItemBase* root;
  bool openOnly;
  CXxxTreeItemBase* currentItem = nullptr;
  CXxxTreeItemBase* nextItem = nullptr;
};
