/*
 * Keeps trees of named nodes in which each node stores its parent and a chain of children. Adding
 * and removing go through AddChild and RemoveChild, which change the chain and the parent pointer
 * together. Names are stored as pointers, so their text must outlive the nodes.
 */
#include "core/containers/XxxTreeNode.h"

#include <cstring>

#include "core/containers/XxxFormat.h"

CXxxTreeNode::~CXxxTreeNode() {
  UnlinkChildren();
  DetachFromParent();
  children.UnlinkAll();
}

void CXxxTreeNode::AddChild(CXxxTreeNode* node) {
  if (node == nullptr) return;
  // A node can be in one chain at a time, so it leaves its old parent first. Adding a present
  // child again moves it to the end.
  node->DetachFromParent();
  children.AddTail(node);
  node->parent = this;
}

void CXxxTreeNode::RemoveChild(CXxxTreeNode* node) {
  if (node == nullptr || node->parent != this) return;
  children.Unlink(node);
  node->parent = nullptr;
}

void CXxxTreeNode::DetachFromParent() {
  if (parent != nullptr) parent->RemoveChild(this);
}

void CXxxTreeNode::UnlinkChildren() {
  // The parents are cleared while the next links still lead through the chain.
  for (CXxxLinkItem* item = children.GetHead(); item != nullptr; item = item->next) {
    static_cast<CXxxTreeNode*>(item)->parent = nullptr;
  }
  children.UnlinkAll();
}

void CXxxTreeNode::DeleteChildren() {
  for (CXxxLinkItem* item = children.GetHead(); item != nullptr; item = item->next) {
    auto* child = static_cast<CXxxTreeNode*>(item);
    child->DeleteChildren();
    // With no parent, the child's destructor does not try to unlink itself while DeleteAll is
    // freeing the chain.
    child->parent = nullptr;
  }
  children.DeleteAll();
}

int CXxxTreeNode::GetDepth() const {
  int depth = 0;
  for (const CXxxTreeNode* node = parent; node != nullptr; node = node->parent) ++depth;
  return depth;
}

bool CXxxTreeNode::IsDescendantOf(const CXxxTreeNode* node) const {
  for (const CXxxTreeNode* at = parent; at != nullptr; at = at->parent) {
    if (at == node) return true;
  }
  return false;
}

void CXxxNodeTree::SetRoot(CXxxTreeNode* node) {
  root = node;
  if (node == nullptr) return;
  node->SetName("Root");
  node->SetOpen(true);
}

void CXxxNodeTree::AddNode(CXxxTreeNode* node, CXxxTreeNode* parent) {
  if (parent == nullptr) parent = root;
  if (parent == nullptr || node == nullptr) return;
  parent->AddChild(node);
}

void CXxxNodeTree::RemoveNode(CXxxTreeNode* node) {
  if (node != nullptr) node->DetachFromParent();
}

void CXxxNodeTree::DeleteRoot() {
  // Deletes the root node alone: its destructor unlinks the children and leaves them alive.
  delete root;
  root = nullptr;
}

int CXxxNodeTree::GetPath(const CXxxTreeNode* node, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  // One byte is kept for the terminator: size 10 allows 9 characters.
  const int limit = size - 1 < kPathLimit ? size - 1 : kPathLimit;
  char text[kPathLimit + 1] = "";
  char step[kPathLimit + 1];
  for (const CXxxTreeNode* at = node; at != nullptr; at = at->GetParent()) {
    // Works from the node upwards and puts each name in front: "N/", "P/N/", "Root/P/N/". The
    // result goes to step because text is itself an input.
    XxxSnprintf(step, static_cast<std::size_t>(limit) + 1, "%s/%s",
                at->GetName() != nullptr ? at->GetName() : "", text);
    std::memcpy(text, step, sizeof(step));
  }
  const int length = static_cast<int>(std::strlen(text));
  std::memcpy(buffer, text, static_cast<std::size_t>(length) + 1);
  return length;
}
