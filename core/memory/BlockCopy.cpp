#include "core/memory/BlockCopy.h"

#include <cstring>

#include "core/system/CpuId.h"

namespace {

// The bytes below a whole step: 4-byte words, then single bytes.
void CopyTail(BYTE* d, const BYTE* s, std::size_t count) {
  while (count >= 4) {
    std::memcpy(d, s, 4);
    d += 4;
    s += 4;
    count -= 4;
  }
  while (count-- > 0) *d++ = *s++;
}

#if defined(__x86_64__) || defined(__i386__)

// Whole 32-bit words with a string move, then the 0-3 remaining bytes.
void CopyCpuV1(void* destination, const void* source, std::size_t count) {
  void* d = destination;
  const void* s = source;
  std::size_t words = count / 4;
  asm volatile("rep movsl" : "+D"(d), "+S"(s), "+c"(words) : : "memory");
  std::size_t rest = count % 4;
  asm volatile("rep movsb" : "+D"(d), "+S"(s), "+c"(rest) : : "memory");
}

// 64 bytes per step through eight 64-bit integer loads and stores on the
// floating-point unit (exact for every bit pattern).
void CopyFpuV1(void* destination, const void* source, std::size_t count) {
  BYTE* d = static_cast<BYTE*>(destination);
  const BYTE* s = static_cast<const BYTE*>(source);
  for (; count >= 64; count -= 64, d += 64, s += 64) {
    asm volatile(
        "fildq 0(%1)\n\tfildq 8(%1)\n\tfildq 16(%1)\n\tfildq 24(%1)\n\t"
        "fildq 32(%1)\n\tfildq 40(%1)\n\tfildq 48(%1)\n\tfildq 56(%1)\n\t"
        "fistpq 56(%0)\n\tfistpq 48(%0)\n\tfistpq 40(%0)\n\tfistpq 32(%0)\n\t"
        "fistpq 24(%0)\n\tfistpq 16(%0)\n\tfistpq 8(%0)\n\tfistpq 0(%0)"
        :
        : "r"(d), "r"(s)
        : "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
  }
  CopyTail(d, s, count);
}

// One 64-byte step through the eight MMX registers with non-temporal stores.
inline void MmxStep(BYTE* d, const BYTE* s) {
  asm volatile(
      "movq 0(%1), %%mm0\n\tmovq 8(%1), %%mm1\n\tmovq 16(%1), %%mm2\n\tmovq 24(%1), %%mm3\n\t"
      "movq 32(%1), %%mm4\n\tmovq 40(%1), %%mm5\n\tmovq 48(%1), %%mm6\n\tmovq 56(%1), %%mm7\n\t"
      "movntq %%mm0, 0(%0)\n\tmovntq %%mm1, 8(%0)\n\tmovntq %%mm2, 16(%0)\n\tmovntq %%mm3, 24(%0)\n\t"
      "movntq %%mm4, 32(%0)\n\tmovntq %%mm5, 40(%0)\n\tmovntq %%mm6, 48(%0)\n\tmovntq %%mm7, 56(%0)"
      :
      : "r"(d), "r"(s)
      : "memory", "mm0", "mm1", "mm2", "mm3", "mm4", "mm5", "mm6", "mm7");
}

inline void MmxFinish() { asm volatile("sfence\n\temms" ::: "memory"); }

// 64-byte steps with a non-temporal prefetch 512 bytes ahead; the rest with
// word and byte moves. Ends with SFENCE and EMMS.
void CopyMmxSteps(BYTE* d, const BYTE* s, std::size_t count) {
  for (; count >= 64; count -= 64, d += 64, s += 64) {
    asm volatile("prefetchnta 512(%0)" : : "r"(s));
    MmxStep(d, s);
  }
  MmxFinish();
  CopyTail(d, s, count);
}

void CopyMmxV1(void* destination, const void* source, std::size_t count) {
  CopyMmxSteps(static_cast<BYTE*>(destination), static_cast<const BYTE*>(source), count);
}

// Blocks of 4 KB: each block is first touched once per 64 bytes to bring it
// into the cache, then copied with non-temporal stores; the rest as in
// "mmx v1".
void CopyMmxV2(void* destination, const void* source, std::size_t count) {
  constexpr std::size_t kBlock = 4096;
  BYTE* d = static_cast<BYTE*>(destination);
  const BYTE* s = static_cast<const BYTE*>(source);
  for (; count >= kBlock; count -= kBlock, d += kBlock, s += kBlock) {
    for (std::size_t i = 0; i < kBlock; i += 64) {
      asm volatile("movl (%0), %%eax" : : "r"(s + i) : "eax");
    }
    for (std::size_t i = 0; i < kBlock; i += 64) MmxStep(d + i, s + i);
  }
  CopyMmxSteps(d, s, count);
}

bool HasMmxAvailable() { return XxxHasMmx(); }

#else

// Other processors have none of these instructions: every entry copies with
// the library's copy.
void CopyPortable(void* destination, const void* source, std::size_t count) {
  if (count != 0) std::memcpy(destination, source, count);
}
void CopyCpuV1(void* d, const void* s, std::size_t n) { CopyPortable(d, s, n); }
void CopyFpuV1(void* d, const void* s, std::size_t n) { CopyPortable(d, s, n); }
void CopyMmxV1(void* d, const void* s, std::size_t n) { CopyPortable(d, s, n); }
void CopyMmxV2(void* d, const void* s, std::size_t n) { CopyPortable(d, s, n); }
bool HasMmxAvailable() { return false; }

#endif

}  // namespace

const SXxxCopyRoutine g_XxxCopyRoutines[XXX_COPY_ROUTINE_COUNT] = {
    {"cpu v1", CopyCpuV1, nullptr},
    {"fpu v1", CopyFpuV1, nullptr},
    {"mmx v1", CopyMmxV1, HasMmxAvailable},
    {"mmx v2", CopyMmxV2, HasMmxAvailable},
};

PFNXXXCOPY g_pfnXxxCopy = CopyCpuV1;

bool XxxHasMmx() {
  SXxxCpuId record;
  XxxReadCpuId(&record);
  return (record.features & XXX_CPUID_FEATURE_MMX) != 0;
}

void XxxSelectCopyRoutine(bool hasMmx) { g_pfnXxxCopy = hasMmx ? CopyMmxV1 : CopyCpuV1; }
