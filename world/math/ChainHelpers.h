// Thin helpers over the core's simple lists (nodes that begin with their next
// and previous links) used by the pools and the path and AI code, the frees
// they share, and the close forwards of the loaders.
#pragma once

#include "core/containers/XxxSimpleList.h"
#include "platform/win32/Win32Types.h"

class CXxxDataFile;
class CDataTextReader;

// A node that carries a float key after its links (the sortable form).
struct SKeyedNode {
  SXxxSimpleNode links;
  float key;
};

using PFN_NODECALLBACK = PFN_XXXNODEDELETER;

inline void ChainAppendForward(CXxxSimpleList* list, void* node) { list->AddTail(node); }
inline void ChainRemoveForward(CXxxSimpleList* list, void* node) { list->Remove(node); }
// Removes the node, then hands it to the callback, or frees it without one.
inline void ChainRemoveAndDelete(CXxxSimpleList* list, void* node, PFN_NODECALLBACK callback) {
  list->Delete(node, callback);
}
// Deletes every node (through the callback when one is given); with
// deleteList set also frees the list record and sets the pointer to null.
void DeleteChainWithCallback(CXxxSimpleList** list, bool deleteList, PFN_NODECALLBACK callback);
inline void DeleteAllForward(CXxxSimpleList* list, PFN_NODECALLBACK callback) { list->DeleteAll(callback); }
// Frees the block the pointer holds, if any, and sets it to null.
void FreeAndClear(void** pointer);
// An empty list record from the default memory control; throws
// CXxxException 0x80048008 when none can be had.
CXxxSimpleList* NewSimpleList();
void SimpleListInit(CXxxSimpleList* list);
// Frees a block that is not null (the node callback of the pools).
void FreeIfSet(void* block);
void DataFileCloseForward(CXxxDataFile* file);
void TextFileCloseForward(CDataTextReader* reader);
// Cursor over an array of pointers: the next item, null at the end.
void* PtrArrayNext(void* const* items, int count, int* cursor);
// Sorts a list of SKeyedNode by key, ascending, keeping the first of equal
// keys first.
void ListSortByKey(CXxxSimpleList* list);
