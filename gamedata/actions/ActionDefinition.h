// Action-element definitions: the text form of spells, researches,
// conditions and scripted effects, and the builder that turns a text into a
// tree of action elements.
//
// A definition is a node: "#", a decimal element identifier, whitespace, a
// decimal child count, whitespace, then that many children. A child is a
// further node (it begins with "#") or a word (a run of characters up to
// whitespace, at most 127 of them).
//
//   #1000000 n ...   a chain; its child nodes above 9999 become its elements
//   #id n ...        an element (id above 9999) built by the factory from its
//                    children, which are its parameters
//   #id n ...        id 9999 or below: not built; as a word parameter it reads
//                    as an empty word
//
// A malformed text throws CXxxException 0x80048811 whose text names the
// character position of the fault; nothing of the tree is kept.
#pragma once

#include <cstddef>

#include "core/containers/XxxDArray.h"
#include "platform/win32/Win32Types.h"

class _TgActElement;
class _TgActionChain;

// The identifier of a chain node, and the mark of a built node.
inline constexpr int kActionChainId = 1000000;
inline constexpr int kActionBuiltNodeId = 999;
// Nodes with identifiers above this one are built.
inline constexpr int kActionLastPlainId = 9999;
// The longest word a node holds (its text field keeps the terminating zero).
inline constexpr int kActionWordMax = 127;
// Bounds of a definition: nested nodes and children of one node.
inline constexpr int kActionTreeMaxDepth = 32;
inline constexpr int kActionTreeMaxChildren = 1024;

struct ActionTreeNode {
  ActionTreeNode() = default;
  ActionTreeNode(const ActionTreeNode&) = delete;
  ActionTreeNode& operator=(const ActionTreeNode&) = delete;
  // Frees the child nodes and any built object still held by them.
  ~ActionTreeNode();

  // Destroys every child node (and the objects the children still hold) and
  // sets the count to 0.
  void FreeChildren();
  // Deletes the built object held by this node, if any.
  void DeleteObject();

  int iId = 0;
  // The word of a word child; empty for a node.
  char szText[kActionWordMax + 1] = {};
  // The object built for this node (null before the build, and when the
  // factory gave none). The node owns it until someone takes it.
  _TgActElement* pObject = nullptr;
  // True for a word child, false for a node.
  bool bWord = false;
  // True once BuildActionTree has built this node.
  bool bBuilt = false;
  // Position of the node's first character in the text it was parsed from.
  int iPosition = 0;
  CXxxDArray<ActionTreeNode*> Children;
};

// Parses one node from the text into node (appending its children) and
// returns the number of characters consumed. A text that does not begin
// with "#" consumes nothing and leaves identifier 0 and no children.
// Malformed text throws 0x80048811 and leaves node without children.
int ParseActionTreeText(ActionTreeNode* node, const char* text);
int ParseActionTreeText(ActionTreeNode* node, const char* text, size_t length);

// Builds the object of the node and of its descendants, appends it to the
// parent chain when there is one, and leaves it in node->pObject. The node's
// children are freed, its identifier becomes 999. When the factory refuses
// the parameters it throws 0x80048811; the objects built below the node are
// then deleted and the parent chain is left as it was.
void BuildActionTree(ActionTreeNode* node, _TgActionChain* parent);

class CActionTreeBuilder {
 public:
  CActionTreeBuilder() = default;
  CActionTreeBuilder(const CActionTreeBuilder&) = delete;
  CActionTreeBuilder& operator=(const CActionTreeBuilder&) = delete;
  virtual ~CActionTreeBuilder() = default;

  // Parses the text into the root node and builds it: a _TgActionChain for
  // a chain definition, the factory's result for an element, null when the
  // factory gives none. The caller owns the result. A malformed text throws
  // 0x80048811 and builds nothing; the root is empty again afterwards.
  virtual _TgActElement* BuildFromText(const char* text);

  ActionTreeNode m_Root;
};
