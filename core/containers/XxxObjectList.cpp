#include "core/containers/XxxObjectList.h"

SXxxListNode* XxxNewListNode(void* object, SXxxListNode* last, int line) {
  auto* node = static_cast<SXxxListNode*>(
      XxxContainerAllocNoGuard(sizeof(SXxxListNode), XXX_ALLOC_ZEROFILL, line, true));
  node->pObject = object;
  node->pPrev = last;
  node->pNext = nullptr;
  if (last != nullptr) last->pNext = node;
  return node;
}

void XxxFreeListNode(SXxxListNode*& first, SXxxListNode*& last, SXxxListNode* node) {
  SXxxListNode* next = XxxIsDeadLink(node->pNext) ? nullptr : node->pNext;
  SXxxListNode* prev = node->pPrev;
  if (prev != nullptr) prev->pNext = next; else first = next;
  if (next != nullptr) next->pPrev = prev; else last = prev;
  XxxFree(node, FALSE);
}

void ListClear(SXxxListNode* head, int& count) {
  if (head == nullptr) return;
  SXxxListNode* node = head->pNext;
  while (node != head && !XxxIsDeadLink(node)) {
    SXxxListNode* next = node->pNext;
    XxxFree(node, FALSE);
    --count;
    node = next;
  }
  head->pNext = head;
  head->pPrev = head;
}
