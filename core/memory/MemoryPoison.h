// How the memory controls tell AddressSanitizer what is theirs: control
// headers, guard words and freed or never-used bytes are poisoned, and the
// controls read their own headers through the unchecked helpers below.
#pragma once

#include <cstddef>

#include "core/memory/MemoryControl.h"

#if defined(VORNA_ASAN)
#include <sanitizer/asan_interface.h>
#define XXX_NO_ASAN __attribute__((no_sanitize("address")))
inline void XxxPoisonBytes(const void* p, std::size_t n) { ASAN_POISON_MEMORY_REGION(p, n); }
inline void XxxUnpoisonBytes(const void* p, std::size_t n) { ASAN_UNPOISON_MEMORY_REGION(p, n); }
#else
#define XXX_NO_ASAN
inline void XxxPoisonBytes(const void*, std::size_t) {}
inline void XxxUnpoisonBytes(const void*, std::size_t) {}
#endif

XXX_NO_ASAN inline DWORD XxxPeekDword(const void* p) { return *static_cast<const DWORD*>(p); }
XXX_NO_ASAN inline CMemoryControl* XxxPeekOwner(const SXxxBlockHeader* h) { return h->pOwner; }
XXX_NO_ASAN inline std::uintptr_t XxxPeekOwnerWord(const SXxxBlockHeader* h) { return h->uOwnerWord; }
XXX_NO_ASAN inline void XxxPokeHeader(SXxxBlockHeader* h, CMemoryControl* owner, std::uintptr_t word) {
  h->pOwner = owner;
  h->uOwnerWord = word;
}
XXX_NO_ASAN inline void XxxPokeOwnerWord(SXxxBlockHeader* h, std::uintptr_t word) { h->uOwnerWord = word; }
