// The bare intrusive doubly linked list of the core's registries. A node
// begins with its next and its previous link; the rest is the user's.
#pragma once

#include "platform/win32/Win32Types.h"

struct SXxxSimpleNode {
  SXxxSimpleNode* next;
  SXxxSimpleNode* prev;
};

// Frees one node that the list has already unlinked.
using PFN_XXXNODEDELETER = void (*)(void* node);

class CXxxSimpleList {
 public:
  constexpr CXxxSimpleList() = default;

  void AddTail(void* node);
  void AddHead(void* node);
  // Unlinks the node (head and tail follow) and clears its links.
  void Remove(void* node);
  // No position: at the head; the tail: at the end; else right after it.
  void InsertAfter(void* position, void* node);
  // At the head when the position has no previous node, else after that one.
  void InsertBefore(void* position, void* node);
  // Remove, then the deleter, or XxxFree when there is none.
  void Delete(void* node, PFN_XXXNODEDELETER deleter = nullptr);
  // Deletes up to n nodes from first on.
  void DeleteCount(void* first, int n, PFN_XXXNODEDELETER deleter = nullptr);
  // Deletes from the head until the list is empty.
  void DeleteAll(PFN_XXXNODEDELETER deleter = nullptr);
  // Node n from the head (0 = head); null for a negative n or past the end.
  void* GetAt(int n) const;

  int count = 0;
  SXxxSimpleNode* head = nullptr;
  SXxxSimpleNode* tail = nullptr;
};
