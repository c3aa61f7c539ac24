// Helpers shared by the section readers and writers of "Game.orc".
#pragma once

#include <new>

#include "core/containers/XxxDArray.h"
#include "files/PropertyArchive.h"

struct SGameDataArchiveContext;

// Replaces the array's records by n default-constructed ones (none for 0).
template <class T, int kLine, DWORD kFlags>
void GameOrcResize(CXxxDArray<T, kLine, kFlags>& array, int n) {
  array.DestroyAndFree();
  if (n <= 0) return;
  array.Reserve(n);
  for (int i = 0; i < n; ++i) array.Add(T());
}

// The index of the record whose dwUniqueId is dwUniqueId, or -1.
template <class Array>
int GameOrcIndexOfUniqueId(const Array& array, DWORD dwUniqueId) {
  for (int i = 0; i < array.GetCount(); ++i) {
    if (array[i].dwUniqueId == dwUniqueId) return i;
  }
  return -1;
}

// Reads a section's item blocks: pfnCount is called for the count
// identifier and answers the number of records now available; each item
// block with identifier dwItemId fills the next record through pfnItem while
// records are left, surplus item blocks are skipped; other identifiers are
// skipped. Runs until the section block ends.
template <class CountFn, class ItemFn>
void GameOrcReadItems(IPropertyArchive* pArchive, DWORD dwCountId, DWORD dwItemId, CountFn pfnCount,
                      ItemFn pfnItem) {
  int available = 0;
  int filled = 0;
  for (DWORD id = pArchive->ReadNextId(); id != 0; id = pArchive->ReadNextId()) {
    if (id == dwCountId) {
      available = pfnCount();
      filled = 0;
    } else if (id == dwItemId && filled < available) {
      pfnItem(filled++);
    } else {
      pArchive->Skip();
    }
  }
}

// Reads a text value into a fixed field of iSize bytes; longer texts are
// cut to iSize - 1 characters.
inline void GameOrcReadFixedText(IPropertyArchive* pArchive, char* pField, int iSize) {
  pArchive->ReadText(pField, iSize);
}

// Copies a text into a fixed field, cut to fit, zero-terminated.
void GameOrcCopyFixedText(char* pField, int iSize, const char* pszText);
