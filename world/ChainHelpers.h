// Thin helpers over the simple doubly linked lists (head, tail, count; nodes
// with next and previous links) used by the pools and the path and AI code,
// plus the plain blocks these helpers allocate and free.
#pragma once

#include "platform/win32/Win32Types.h"

// Zero-filled block from the default heap; throws CXxxException 0x80048008
// when none can be had.
void* WorldHeapAlloc(DWORD size);
void WorldHeapFree(void* block);

struct SSimpleNode {
  SSimpleNode* pNext;
  SSimpleNode* pPrev;
};

// A node that carries a float key after its links (the sortable form).
struct SKeyedNode {
  SSimpleNode links;
  float key;
};

struct SSimpleList {
  SSimpleNode* pHead;
  SSimpleNode* pTail;
  LONG count;
};

using PFN_NODECALLBACK = void (*)(void* node);

void SimpleListAddTail(SSimpleList* list, SSimpleNode* node);
void SimpleListAddHead(SSimpleList* list, SSimpleNode* node);
void SimpleListRemove(SSimpleList* list, SSimpleNode* node);
void SimpleListInsertBefore(SSimpleList* list, SSimpleNode* position, SSimpleNode* node);
// Hands every node to the callback, or frees it without one; the list is
// left empty.
void SimpleListDeleteAll(SSimpleList* list, PFN_NODECALLBACK callback);

inline void ChainAppendForward(SSimpleList* list, SSimpleNode* node) { SimpleListAddTail(list, node); }
inline void ChainRemoveForward(SSimpleList* list, SSimpleNode* node) { SimpleListRemove(list, node); }
void ChainRemoveAndDelete(SSimpleList* list, SSimpleNode* node, PFN_NODECALLBACK callback);
void DeleteChainWithCallback(SSimpleList** list, bool deleteList, PFN_NODECALLBACK callback);
inline void DeleteAllForward(SSimpleList* list, PFN_NODECALLBACK callback) { SimpleListDeleteAll(list, callback); }
// Frees the block the pointer holds, if any, and sets it to null.
void FreeAndClear(void** pointer);
SSimpleList* NewSimpleList();
void SimpleListInit(SSimpleList* list);
void FreeIfSet(void* block);
// Cursor over an array of pointers: the next item, null at the end.
void* PtrArrayNext(void* const* items, int count, int* cursor);
// Sorts a list of SKeyedNode by key, ascending, keeping the first of equal
// keys first.
void ListSortByKey(SSimpleList* list);
