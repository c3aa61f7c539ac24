/*
 * Links and unlinks nodes in doubly linked lists, keeping head, tail and count in step, and hands
 * out plain heap blocks. Adding and removing never allocate or free: the caller brings the node
 * and still has it after removal. The delete calls pass each node to a callback, or to
 * WorldHeapFree without one, so in that case nodes must come from WorldHeapAlloc. Sorting only
 * relinks nodes through the same remove and insert calls.
 */
#include "world/ChainHelpers.h"

#include "core/XxxException.h"
#include "platform/win32/Win32Memory.h"

void* WorldHeapAlloc(DWORD size) {
  // GPTR memory is fixed, so the handle is itself the pointer and GlobalFree can take it back.
  void* block = GlobalAlloc(GPTR, size);
  if (!block) throw CXxxException(XXX_E_OUTOFMEMORY);
  return block;
}

void WorldHeapFree(void* block) {
  if (block) GlobalFree(block);
}

void SimpleListAddTail(SSimpleList* list, SSimpleNode* node) {
  node->pNext = nullptr;
  node->pPrev = list->pTail;
  if (list->pTail) {
    list->pTail->pNext = node;
  } else {
    list->pHead = node;
  }
  list->pTail = node;
  ++list->count;
}

void SimpleListAddHead(SSimpleList* list, SSimpleNode* node) {
  node->pPrev = nullptr;
  node->pNext = list->pHead;
  if (list->pHead) {
    list->pHead->pPrev = node;
  } else {
    list->pTail = node;
  }
  list->pHead = node;
  ++list->count;
}

// The node must be in this list, as nothing checks it: null links are read as being first or last.
void SimpleListRemove(SSimpleList* list, SSimpleNode* node) {
  if (node->pPrev) {
    node->pPrev->pNext = node->pNext;
  } else {
    list->pHead = node->pNext;
  }
  if (node->pNext) {
    node->pNext->pPrev = node->pPrev;
  } else {
    list->pTail = node->pPrev;
  }
  node->pNext = node->pPrev = nullptr;
  --list->count;
}

void SimpleListInsertBefore(SSimpleList* list, SSimpleNode* position, SSimpleNode* node) {
  if (!position) {
    SimpleListAddTail(list, node);
    return;
  }
  node->pNext = position;
  node->pPrev = position->pPrev;
  if (position->pPrev) {
    position->pPrev->pNext = node;
  } else {
    list->pHead = node;
  }
  position->pPrev = node;
  ++list->count;
}

void SimpleListDeleteAll(SSimpleList* list, PFN_NODECALLBACK callback) {
  SSimpleNode* node = list->pHead;
  // Emptied before the walk, so a callback that looks at the list finds no dying nodes.
  SimpleListInit(list);
  while (node) {
    // Read first, since the node may be gone after the call.
    SSimpleNode* next = node->pNext;
    if (callback) {
      callback(node);
    } else {
      WorldHeapFree(node);
    }
    node = next;
  }
}

void ChainRemoveAndDelete(SSimpleList* list, SSimpleNode* node, PFN_NODECALLBACK callback) {
  SimpleListRemove(list, node);
  if (callback) {
    callback(node);
  } else {
    WorldHeapFree(node);
  }
}

void DeleteChainWithCallback(SSimpleList** list, bool deleteList, PFN_NODECALLBACK callback) {
  if (!list || !*list) return;
  SimpleListDeleteAll(*list, callback);
  if (deleteList) {
    WorldHeapFree(*list);
    *list = nullptr;
  }
}

void FreeAndClear(void** pointer) {
  if (*pointer) WorldHeapFree(*pointer);
  *pointer = nullptr;
}

// The zero-filled block already is an empty list, so SimpleListInit is not needed.
SSimpleList* NewSimpleList() { return static_cast<SSimpleList*>(WorldHeapAlloc(sizeof(SSimpleList))); }

void SimpleListInit(SSimpleList* list) {
  list->pHead = nullptr;
  list->pTail = nullptr;
  list->count = 0;
}

void FreeIfSet(void* block) {
  if (block) WorldHeapFree(block);
}

// Start the cursor at 0; at the end it stays at count, so further calls keep giving null.
void* PtrArrayNext(void* const* items, int count, int* cursor) {
  if (!items || *cursor < 0 || *cursor >= count) return nullptr;
  return items[(*cursor)++];
}

// Selection sort in place: keys 3, 1, 2 become 1, 3, 2 with current still on 3, then 1, 2, 3,
// where current is the tail and the loop ends.
void ListSortByKey(SSimpleList* list) {
  SSimpleNode* current = list->pHead;
  while (current && current != list->pTail) {
    SSimpleNode* smallest = nullptr;
    float best = 99999.0f;
    for (SSimpleNode* node = current; node; node = node->pNext) {
      const float key = reinterpret_cast<SKeyedNode*>(node)->key;
      if (key < best) {
        best = key;
        smallest = node;
      }
    }
    // Keys of 99,999 and above are never picked: they stay where they are
    // and the walk moves on.
    if (!smallest || smallest == current) {
      current = current->pNext;
    } else {
      SimpleListRemove(list, smallest);
      SimpleListInsertBefore(list, current, smallest);
    }
  }
}
