/*
 * Builds trees from chains embedded in their items, and walks them in pre-order. A parent is
 * computed from the address of the chain that holds an item, so membership in a chain is the one
 * record of the tree's shape. The iterator works out its next item ahead of time and attaches
 * itself to that item's chain, so that a removal there lets it choose another.
 */
#include "core/containers/XxxTreeItem.h"

#include <cstddef>

#include "core/errors/ResultCodes.h"
#include "platform/win32/Win32Error.h"

XXX_IMPLEMENT_CLASS_TYPE(CXxxTreeItemBase, &CXxxObject::s_ClassType);

namespace {

// Frees a copy made by CloneChildren, with its subtree.
void DeleteCopy(CXxxTreeItemBase* item) {
  while (CXxxTreeItemBase* child = item->GetFirstChild()) {
    // The child leaves the chain before it is deleted, which also lets the loop find the next one
    // at the head.
    item->children.UnlinkItem(child);
    DeleteCopy(child);
  }
  delete item;
}

}  // namespace

// A child left in the chain would compute its parent from the address of a destroyed item.
CXxxTreeItemBase::~CXxxTreeItemBase() {
  // Children stay alive (their owner frees them) but leave this item.
  while (children.head != nullptr) children.UnlinkItem(children.GetHeadItem());
}

bool CXxxTreeItemBase::IsValid() const { return children.IsValid(); }

void CXxxTreeItemBase::Destroy() {
  // The children go while this item is still in its parent's chain, so an iterator waiting on one
  // of them can climb through this item to its next sibling.
  children.Destroy();
  CXxxChainItemExBase::Destroy();
}

int CXxxTreeItemBase::Compare(const CXxxObject* other, int hint) const {
  if (other == nullptr || !other->IsKindOf(&CXxxTreeItemBase::s_ClassType)) return 1;
  return children.Compare(&static_cast<const CXxxTreeItemBase*>(other)->children, hint);
}

CXxxTreeItemBase* CXxxTreeItemBase::GetParent() const {
  if (chain == nullptr) return nullptr;
  XXX_DEFINE_MEMBER_OFFSET(kChildrenOffset, CXxxTreeItemBase, children);
  // The chain is the children member of the parent, so stepping back by that member's offset gives
  // the parent. This holds only for chains embedded in a tree item, not for a chain standing
  // alone.
  return reinterpret_cast<CXxxTreeItemBase*>(reinterpret_cast<char*>(chain) - kChildrenOffset);
}

CXxxTreeItemBase* CXxxTreeItemBase::GetNextSibling() const {
  return chain != nullptr ? AsTreeItem(chain->GetNextItem(this)) : nullptr;
}

int CXxxTreeItemBase::Depth() const {
  int depth = 0;
  for (const CXxxTreeItemBase* item = GetParent(); item != nullptr; item = item->GetParent()) ++depth;
  return depth;
}

int CXxxTreeItemBase::CountAll() const {
  // The item itself is not counted.
  int total = children.count;
  for (CXxxTreeItemBase* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    total += child->CountAll();
  }
  return total;
}

bool CXxxTreeItemBase::IsAncestorOf(const CXxxTreeItemBase* item) const {
  // The walk starts at item itself, so an item counts as its own ancestor; null gives false.
  for (; item != nullptr; item = item->GetParent()) {
    if (item == this) return true;
  }
  return false;
}

CXxxTreeItemBase* CXxxTreeItemBase::GetRoot() {
  CXxxTreeItemBase* item = this;
  while (CXxxTreeItemBase* parent = item->GetParent()) item = parent;
  return item;
}

CXxxTreeItemBase* CXxxTreeItemBase::FindByName(const char* itemName, CXxxTreeItemBase* start) const {
  // start matters for this level only; the searches inside the children begin at their first
  // child.
  if (CXxxChainItemExBase* hit = children.FindByName(itemName, start)) return AsTreeItem(hit);
  for (CXxxTreeItemBase* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (CXxxTreeItemBase* hit = child->FindByName(itemName, nullptr)) return hit;
  }
  return nullptr;
}

void CXxxTreeItemBase::SortAll() {
  children.Sort();
  for (CXxxTreeItemBase* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    child->SortAll();
  }
}

DWORD CXxxTreeItemBase::CloneChildren(const CXxxTreeItemBase* source) {
  if (source == nullptr) return XXX_OK;
  // Copies gather in a local chain, so a failure leaves this item untouched. It also lets source
  // be this item, since the loop then meets no copies.
  CXxxChainExBase copies;
  for (CXxxTreeItemBase* child = source->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    CXxxObject* object = child->GetClassType()->CloneObject(child);
    const bool usable = object != nullptr && object->IsKindOf(&CXxxTreeItemBase::s_ClassType);
    auto* copy = usable ? static_cast<CXxxTreeItemBase*>(object) : nullptr;
    // The copy joins the chain before its own children are cloned, so the clean-up below frees it
    // too if that step fails.
    if (copy != nullptr) copies.AddItem(copy);
    if (copy == nullptr || XxxFailed(copy->CloneChildren(child))) {
      // An object that is not a tree item was never put into copies and has to be deleted
      // separately.
      if (!usable) delete object;
      while (CXxxTreeItemBase* done = AsTreeItem(copies.GetHeadItem())) {
        copies.UnlinkItem(done);
        DeleteCopy(done);
      }
      // Set after the clean-up, so that nothing done by the destructors can replace the code.
      SetLastError(XXX_E_OUTOFMEMORY);
      return XXX_E_OUTOFMEMORY;
    }
  }
  if (copies.head != nullptr) {
    children.MoveItems(&copies, copies.GetHeadItem(), copies.count, children.GetTailItem());
  }
  return XXX_OK;
}

// ---- tree iterator ---------------------------------------------------------

CXxxTreeIterator::CXxxTreeIterator(CXxxTreeItemBase* rootItem, bool openOnlyFlag)
    : root(rootItem), openOnly(openOnlyFlag) {
  SetNext(rootItem != nullptr ? rootItem->GetFirstChild() : nullptr);
}

CXxxTreeItemBase* CXxxTreeIterator::StepFrom(const CXxxTreeItemBase* from, bool skipChildren) const {
  if (from == nullptr) return nullptr;
  if (!skipChildren && from->children.head != nullptr && (!openOnly || from->IsOpen())) {
    return from->GetFirstChild();
  }
  // Climbs until an item has a next sibling. Stopping at root keeps the walk from going on to the
  // siblings of root.
  for (const CXxxTreeItemBase* item = from; item != nullptr && item != root; item = item->GetParent()) {
    if (CXxxTreeItemBase* sibling = item->GetNextSibling()) return sibling;
  }
  return nullptr;
}

void CXxxTreeIterator::SetNext(CXxxTreeItemBase* item) {
  nextItem = item;
  if (item == nullptr || item->chain == nullptr) {
    Detach();
    next = nullptr;
    return;
  }
  // The iterator moves to the chain that holds the coming item, which may be on another level than
  // the last one.
  Attach(item->chain);
  next = &item->link;
}

void CXxxTreeIterator::SetCurrent(CXxxTreeItemBase* item) {
  currentItem = item;
  SetNext(StepFrom(item, false));
}

CXxxTreeItemBase* CXxxTreeIterator::Next() {
  // The successor is computed before the item is handed out, so Next returns what was prepared by
  // the previous call.
  currentItem = nextItem;
  SetNext(StepFrom(currentItem, false));
  return currentItem;
}

void CXxxTreeIterator::OnRemove(SXxxLink* link) {
  // The item leaves with its subtree: go on after it.
  const auto* removed = CXxxTreeItemBase::AsTreeItem(CXxxChainItemExBase::FromLink(link));
  // Needs the item still linked, because StepFrom reads its sibling and parent through the chain.
  SetNext(StepFrom(removed, true));
}
