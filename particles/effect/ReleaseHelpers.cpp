/*
 * Both helpers accept null and then do nothing; clearing a tree works depth first, so
 * grandchildren go before the children that point at them.
 */
#include "particles/effect/ReleaseHelpers.h"

#include "gamedata/actions/ActionDefinition.h"
#include "gamedata/entities/ShellArchive.h"

int ReleaseActionChainHolder(SActionTreeRef* pHolder) {
  if (pHolder == nullptr) return 0;
  pHolder->ReleaseChain();
  pHolder->iIndex = 0;
  return 0;
}

void ClearActionTree(ActionTreeNode* pNode) {
  if (pNode == nullptr) return;
  for (ActionTreeNode* child : pNode->Children) ClearActionTree(child);
  pNode->FreeChildren();
}
