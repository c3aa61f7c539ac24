#include "core/containers/XxxLinkChain.h"

#include <initializer_list>

void CXxxLinkChain::Init() {
  name = nullptr;
  count = limit = 0;
  head = tail = iterNext = iterPrev = iterCurrent = nullptr;
}

bool CXxxLinkChain::Contains(const CXxxLinkItem* item) const {
  return item != nullptr && (item->prev != nullptr || head == item);
}

void CXxxLinkChain::Link(CXxxLinkItem* item, CXxxLinkItem* after) {
  item->prev = after;
  item->next = after != nullptr ? after->next : head;
  if (item->next != nullptr) item->next->prev = item;
  else tail = item;
  if (after != nullptr) after->next = item;
  else head = item;
  ++count;
}

void CXxxLinkChain::AddTail(CXxxLinkItem* item) {
  Link(item, tail);
  if (limit != 0 && count > limit) Delete(head);
}

void CXxxLinkChain::AddHead(CXxxLinkItem* item) {
  Link(item, nullptr);
  if (limit != 0 && count > limit) Delete(item);
}

void CXxxLinkChain::InsertAfter(CXxxLinkItem* position, CXxxLinkItem* item) {
  if (position == nullptr) AddHead(item);
  else if (position == tail) AddTail(item);
  else Link(item, position);
}

void CXxxLinkChain::InsertBefore(CXxxLinkItem* position, CXxxLinkItem* item) {
  if (position == nullptr || position->prev == nullptr) AddHead(item);
  else Link(item, position->prev);
}

void CXxxLinkChain::Unlink(CXxxLinkItem* item) {
  if (!Contains(item)) return;
  if (iterNext == item) iterNext = item->next;
  if (iterPrev == item) iterPrev = item->prev;
  if (iterCurrent == item) iterCurrent = nullptr;
  if (item->prev != nullptr) item->prev->next = item->next;
  else head = item->next;
  if (item->next != nullptr) item->next->prev = item->prev;
  else tail = item->prev;
  item->next = item->prev = nullptr;
  --count;
}

void CXxxLinkChain::Delete(CXxxLinkItem* item) {
  if (!Contains(item)) return;
  Unlink(item);
  delete item;
}

void CXxxLinkChain::DeleteAll() {
  while (head != nullptr) Delete(head);
}

void CXxxLinkChain::UnlinkAll() {
  while (head != nullptr) Unlink(head);
}

void CXxxLinkChain::StartIteration(CXxxLinkItem* item) {
  iterCurrent = nullptr;
  if (item == nullptr) {
    iterNext = head;
    iterPrev = tail;
  } else {
    iterNext = item->next;
    iterPrev = item->prev;
  }
}

CXxxLinkItem* CXxxLinkChain::Next() {
  iterCurrent = iterNext;
  if (iterCurrent != nullptr) iterNext = iterCurrent->next;
  return iterCurrent;
}

CXxxLinkItem* CXxxLinkChain::Prev() {
  iterCurrent = iterPrev;
  if (iterCurrent != nullptr) iterPrev = iterCurrent->prev;
  return iterCurrent;
}

CXxxLinkItem* CXxxLinkChain::GetAt(int n) {
  if (n < 0) return nullptr;
  StartIteration(nullptr);
  CXxxLinkItem* item = Next();
  for (; item != nullptr && n > 0; --n) item = Next();
  return item;
}

void CXxxLinkChain::Swap(CXxxLinkItem* a, CXxxLinkItem* b) {
  if (a == b || !Contains(a) || !Contains(b)) return;
  XxxSwapNodes(head, tail, a, b);
  // The iterator's pointers keep their places in the chain.
  for (CXxxLinkItem** p : {&iterNext, &iterPrev, &iterCurrent}) {
    if (*p == a) *p = b; else if (*p == b) *p = a;
  }
}

void CXxxLinkChain::MoveAllFrom(CXxxLinkChain& other) {
  if (&other == this) return;
  while (other.head != nullptr) {
    CXxxLinkItem* item = other.head;
    other.Unlink(item);
    Link(item, tail);
  }
}

bool CXxxLinkChain::IsValid() const {
  int counted = 0;
  for (const CXxxLinkItem* item = head; item != nullptr; item = item->next) {
    if (item != head && item->prev == nullptr) return false;
    if (item != tail && item->next == nullptr) return false;
    if (++counted > count) return false;
  }
  return counted == count;
}

void CXxxLinkChain::Dump(CXxxString& sink) const {
  sink.Append("Num: ", 5);
  sink.AppendInt(count);
  if (IsValid()) sink.Append("  VALID", 7);
  else sink.Append("  INVALID!!!!", 13);
}
