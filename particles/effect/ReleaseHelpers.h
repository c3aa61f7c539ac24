// Two release helpers the weather shares with the game data and the spells:
// the built action chain of an action-tree reference, and the nodes of a
// parsed action-tree definition.
#pragma once

struct ActionTreeNode;
struct SActionTreeRef;

// Deletes the reference's chain with its elements when it has one; chain
// none and text index 0 afterwards. Answers 0.
int ReleaseActionChainHolder(SActionTreeRef* pHolder);
// Clears every child's subtree, then deletes every child node (with any
// built object it still holds) and empties the node's child array. The
// node itself and its words stay.
void ClearActionTree(ActionTreeNode* pNode);
