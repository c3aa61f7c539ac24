// Tagged blocks of the tree list's family: every object and array of the
// controls is taken from the default memory control under a tag named for
// what it holds, zero-filled, and given back with TreeListFree.
#pragma once

#include <cstddef>
#include <cstring>

#include "core/memory/XxxContainerAlloc.h"

inline void* TreeListAlloc(std::size_t size, const char* tagName) {
  if (size > XXX_MAX_ALLOC_SIZE) throw CXxxException(XXX_E_OUTOFMEMORY);
  CMemoryTag* tag = g_pfnGetMemoryTag != nullptr ? g_pfnGetMemoryTag(tagName, nullptr, false) : nullptr;
  void* block = XxxAlloc(static_cast<DWORD>(size == 0 ? 1 : size), XXX_ALLOC_ZEROFILL, __FILE__, __LINE__,
                         g_pMemoryControl, tag);
  if (block == nullptr) throw CXxxException(XXX_E_OUTOFMEMORY);
  return block;
}

inline void TreeListFree(void* block) {
  if (block != nullptr) XxxFree(block, TRUE);
}

// A copy of a zero-terminated text in a block of its own ("char[...]").
inline char* TreeListCopyText(const char* text) {
  const std::size_t length = text != nullptr ? std::strlen(text) : 0;
  auto* copy = static_cast<char*>(TreeListAlloc(length + 1, "char[strlen(pszName)+1]"));
  if (length > 0) std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}
