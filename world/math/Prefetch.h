// Loading a cache line ahead of its use. The compiler's own prefetch
// builtin may be dropped by its dead-code passes (it produces no value),
// so on x86 the instruction is written out and always kept. A null address
// loads nothing.
#pragma once

inline void PrefetchForRead(const void* address) {
  if (address == nullptr) return;
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(address)));
#else
  __builtin_prefetch(address);
#endif
}
