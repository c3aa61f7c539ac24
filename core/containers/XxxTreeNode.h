// Named trees of link-chain items, and the tree object that gives a tree its
// "Root" node and the path names of its nodes.
#pragma once

#include "core/containers/XxxLinkChain.h"

class CXxxTreeNode : public CXxxLinkItem {
 public:
  CXxxTreeNode() = default;
  explicit CXxxTreeNode(const char* nodeName) : name(nodeName) {}
  // Unlinks its children (they stay alive, without parent) and leaves its
  // parent's children.
  ~CXxxTreeNode() override;

  void SetName(const char* text) { name = text; }
  const char* GetName() const { return name; }
  CXxxTreeNode* GetParent() const { return parent; }
  CXxxLinkChain& GetChildren() { return children; }
  bool IsOpen() const { return open != 0; }
  void SetOpen(bool value) { open = value ? 1 : 0; }

  void AddChild(CXxxTreeNode* node);
  void RemoveChild(CXxxTreeNode* node);
  void DetachFromParent();
  void UnlinkChildren();
  // Deletes the whole subtree below this node.
  void DeleteChildren();
  void SwapChildren(CXxxTreeNode* a, CXxxTreeNode* b) { children.Swap(a, b); }
  int GetDepth() const;
  bool IsDescendantOf(const CXxxTreeNode* node) const;

 private:
  const char* name = nullptr;
  CXxxTreeNode* parent = nullptr;
  CXxxLinkChain children;
  BYTE open = 0;
};

class CXxxNodeTree {
 public:
  static constexpr int kPathLimit = 511;

  explicit CXxxNodeTree(const char* treeName = nullptr) : name(treeName) {}
  CXxxNodeTree(const CXxxNodeTree&) = delete;
  CXxxNodeTree& operator=(const CXxxNodeTree&) = delete;

  CXxxTreeNode* GetRoot() const { return root; }
  const char* GetName() const { return name; }
  // The node becomes the root, named "Root" and open.
  void SetRoot(CXxxTreeNode* node);
  // Under parent, or under the root when none is given (nothing without one).
  void AddNode(CXxxTreeNode* node, CXxxTreeNode* parent = nullptr);
  void RemoveNode(CXxxTreeNode* node);
  void DeleteRoot();
  // "Root/P/N/" for N under P under the root, at most 511 characters (and
  // size - 1) into buffer. Answers the length.
  static int GetPath(const CXxxTreeNode* node, char* buffer, int size);

 private:
  const char* name;
  CXxxTreeNode* root = nullptr;
};
