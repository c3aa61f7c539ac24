// Allocation of the core's strings, containers and chains: every block goes
// through the default memory control with the tag that the look-up hook
// gives for an unnamed request, as the core's allocation sites do.
#pragma once

#include <cstddef>

#include "core/memory/MemoryControl.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"

// The tag of an unnamed request with no parent; typeName tells the hook
// whether the (empty) name is a type name.
inline CMemoryTag* XxxContainerTag(bool typeName) {
  return g_pfnGetMemoryTag != nullptr ? g_pfnGetMemoryTag("", nullptr, typeName) : nullptr;
}

// A guarded block of size bytes from g_pMemoryControl; a size that no control
// can serve, or a refused request, raises CXxxException 0x80048008.
inline void* XxxContainerAlloc(std::size_t size, DWORD flags, int line, bool typeName) {
  if (size > XXX_MAX_ALLOC_SIZE) throw CXxxException(XXX_E_OUTOFMEMORY);
  CMemoryTag* tag = XxxContainerTag(typeName);
  void* block = XxxAlloc(static_cast<DWORD>(size), flags, "", line, g_pMemoryControl, tag);
  if (block == nullptr) throw CXxxException(XXX_E_OUTOFMEMORY);
  return block;
}

// The same without guard words (nodes of lists and maps); given back with
// XxxFree (block, FALSE).
inline void* XxxContainerAllocNoGuard(std::size_t size, DWORD flags, int line, bool typeName) {
  if (size > XXX_MAX_ALLOC_SIZE) throw CXxxException(XXX_E_OUTOFMEMORY);
  CMemoryTag* tag = XxxContainerTag(typeName);
  void* block = XxxAllocNoGuard(static_cast<DWORD>(size), flags, "", line, g_pMemoryControl, tag);
  if (block == nullptr) throw CXxxException(XXX_E_OUTOFMEMORY);
  return block;
}

// Links of freed objects hold the freed-memory fill; list walks stop there.
inline bool XxxIsDeadLink(const void* link) {
  const auto value = reinterpret_cast<std::uintptr_t>(link);
  return value == 0 || value == 0xFEEEFEEEu ||
         value == static_cast<std::uintptr_t>(0xFEEEFEEEFEEEFEEEull);
}
