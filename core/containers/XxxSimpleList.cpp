#include "core/containers/XxxSimpleList.h"

#include "core/memory/MemoryControl.h"

void CXxxSimpleList::AddTail(void* node) {
  auto* item = static_cast<SXxxSimpleNode*>(node);
  item->next = nullptr;
  item->prev = tail;
  if (tail != nullptr) {
    tail->next = item;
  } else {
    head = item;
  }
  tail = item;
  ++count;
}

void CXxxSimpleList::AddHead(void* node) {
  auto* item = static_cast<SXxxSimpleNode*>(node);
  item->prev = nullptr;
  item->next = head;
  if (head != nullptr) {
    head->prev = item;
  } else {
    tail = item;
  }
  head = item;
  ++count;
}

void CXxxSimpleList::Remove(void* node) {
  auto* item = static_cast<SXxxSimpleNode*>(node);
  if (item->prev != nullptr) {
    item->prev->next = item->next;
  } else {
    head = item->next;
  }
  if (item->next != nullptr) {
    item->next->prev = item->prev;
  } else {
    tail = item->prev;
  }
  item->next = nullptr;
  item->prev = nullptr;
  --count;
}

void CXxxSimpleList::InsertAfter(void* position, void* node) {
  auto* after = static_cast<SXxxSimpleNode*>(position);
  if (after == nullptr) {
    AddHead(node);
    return;
  }
  if (after == tail) {
    AddTail(node);
    return;
  }
  auto* item = static_cast<SXxxSimpleNode*>(node);
  item->prev = after;
  item->next = after->next;
  after->next->prev = item;
  after->next = item;
  ++count;
}

void CXxxSimpleList::InsertBefore(void* position, void* node) {
  auto* before = static_cast<SXxxSimpleNode*>(position);
  if (before == nullptr || before->prev == nullptr) {
    AddHead(node);
  } else {
    InsertAfter(before->prev, node);
  }
}

void CXxxSimpleList::Delete(void* node, PFN_XXXNODEDELETER deleter) {
  Remove(node);
  if (deleter != nullptr) {
    deleter(node);
  } else {
    XxxFree(node, FALSE);
  }
}

void CXxxSimpleList::DeleteCount(void* first, int n, PFN_XXXNODEDELETER deleter) {
  auto* item = static_cast<SXxxSimpleNode*>(first);
  for (int i = 0; i < n && item != nullptr; ++i) {
    SXxxSimpleNode* next = item->next;
    Delete(item, deleter);
    item = next;
  }
}

void CXxxSimpleList::DeleteAll(PFN_XXXNODEDELETER deleter) {
  while (head != nullptr) Delete(head, deleter);
  count = 0;
  tail = nullptr;
}

void* CXxxSimpleList::GetAt(int n) const {
  if (n < 0) return nullptr;
  SXxxSimpleNode* item = head;
  for (int i = 0; i < n && item != nullptr; ++i) item = item->next;
  return item;
}
