#include "world/math/NodePool.h"

#include "core/memory/XxxContainerAlloc.h"
#include "world/math/ChainHelpers.h"

NodePool g_NodePool;

void NodePool::Init() {
  count = 0;
  pHead = pTail = pCursor = nullptr;
  ownsNodes = 1;
}

void NodePool::Grow() {
  void* block = XxxContainerAlloc(sizeof(SPoolNode), XXX_ALLOC_ZEROFILL, __LINE__, false);
  SPoolNode* node = static_cast<SPoolNode*>(block);
  node->pNext = nullptr;
  if (pTail) {
    pTail->pNext = node;
  } else {
    pHead = node;
  }
  pTail = node;
  if (!pCursor) pCursor = node;
}

SPoolNode* NodePool::Alloc(const DWORD* record) {
  if (!pCursor) Grow();
  SPoolNode* node = pCursor;
  node->value = record[1];
  node->pChain = nullptr;
  ++count;
  pCursor = node->pNext;
  return node;
}

SPoolNode* NodePool::Take(SPoolNode* node) {
  if (SPoolNode* first = node->pChain) {
    node->pChain = first->pChain;
    first->pChain = nullptr;
    return first;
  }
  GiveBack(node);
  return nullptr;
}

void NodePool::GiveBack(SPoolNode* node) {
  if (node == pCursor) return;
  // Keep every node from the cursor on free: the node moves out of the used
  // part of the list to just before the cursor. Setting the cursor to it in
  // place would hand the used nodes behind it out a second time.
  SPoolNode* before = nullptr;
  SPoolNode* beforeCursor = nullptr;
  bool found = false;
  for (SPoolNode* walk = pHead, *previous = nullptr; walk; previous = walk, walk = walk->pNext) {
    if (walk == node) {
      before = previous;
      found = true;
    }
    if (walk == pCursor) break;
    beforeCursor = walk;
  }
  if (!found) return;  // not handed out by this pool, or already free
  if (beforeCursor != node) {
    // Unlink ...
    if (before) {
      before->pNext = node->pNext;
    } else {
      pHead = node->pNext;
    }
    if (pTail == node) pTail = before;
    // ... and link in front of the cursor.
    node->pNext = pCursor;
    beforeCursor->pNext = node;
    if (!pCursor) pTail = node;
  }
  pCursor = node;
  if (count > 0) --count;
}

void NodePool::Clear() {
  pHead = pTail = pCursor = nullptr;
  count = 0;
}

void NodePool::Release() {
  if (!ownsNodes) return;
  ownsNodes = 0;
  SPoolNode* node = pHead;
  while (node) {
    SPoolNode* next = node->pNext;
    FreeIfSet(node);
    node = next;
  }
  Clear();
}
