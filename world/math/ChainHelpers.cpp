/*
 * Wraps list, allocation and close calls in free functions, and adds a cursor over pointer arrays
 * and a key sort that relinks nodes in place.
 */
#include "world/math/ChainHelpers.h"

#include "core/memory/MemoryControl.h"
#include "core/memory/XxxContainerAlloc.h"
#include "core/objects/XxxDataFile.h"
#include "world/math/DataTextReader.h"

void DeleteChainWithCallback(CXxxSimpleList** list, bool deleteList, PFN_NODECALLBACK callback) {
  if (!list || !*list) return;
  (*list)->DeleteAll(callback);
  if (deleteList) {
    // The record goes last, because the nodes are reached through it.
    XxxFree(*list);
    *list = nullptr;
  }
}

void FreeAndClear(void** pointer) {
  XxxFree(*pointer);
  *pointer = nullptr;
}

CXxxSimpleList* NewSimpleList() {
  void* block = XxxContainerAlloc(sizeof(CXxxSimpleList), XXX_ALLOC_ZEROFILL, __LINE__, false);
  return new (block) CXxxSimpleList();
}

void SimpleListInit(CXxxSimpleList* list) {
  list->count = 0;
  list->head = nullptr;
  list->tail = nullptr;
}

void FreeIfSet(void* block) { XxxFree(block); }

void DataFileCloseForward(CXxxDataFile* file) { file->Close(); }

void TextFileCloseForward(CDataTextReader* reader) { reader->Close(); }

void* PtrArrayNext(void* const* items, int count, int* cursor) {
  // A cursor starts at 0 and stops at count, so further calls keep giving null; a null entry
  // inside the array looks the same as the end.
  if (!items || *cursor < 0 || *cursor >= count) return nullptr;
  return items[(*cursor)++];
}

void ListSortByKey(CXxxSimpleList* list) {
  SXxxSimpleNode* current = list->head;
  while (current && current != list->tail) {
    SXxxSimpleNode* smallest = nullptr;
    float best = 99999.0f;
    for (SXxxSimpleNode* node = current; node; node = node->next) {
      const float key = reinterpret_cast<SKeyedNode*>(node)->key;
      if (key < best) {
        best = key;
        smallest = node;
      }
    }
    // Keys of 99,999 and above are never picked: they stay where they are
    // and the walk moves on.
    if (!smallest || smallest == current) {
      current = current->next;
    } else {
      list->Remove(smallest);
      // Current stays put while smaller nodes move ahead of it: keys 3, 1, 2 become 1, 3, 2, then
      // 1, 2, 3, where 3 is the tail and the walk ends.
      list->InsertBefore(current, smallest);
    }
  }
}
