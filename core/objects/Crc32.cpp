/*
 * Computes the CRC register by two routes that agree on the result. On x86-64 with the needed
 * instructions, a buffer of at least 64 bytes first goes through carry-less folding in whole
 * 16-byte blocks; the remainder, or the whole buffer otherwise, goes through the lookup tables.
 * The register passes between the two routes without inversion, so the buffer can be split between
 * them. Only the entry point applies the initial value and the final inversion, and only when the
 * caller gives no running register.
 */
#include "core/objects/Crc32.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr DWORD kPolynomial = 0xEDB88320u;
constexpr int kSlices = 16;

// table[0] is the classic byte table; table[k][b] is the CRC of byte b
// followed by k zero bytes, so that 16 bytes are folded per step.
struct SCrcTables {
  DWORD table[kSlices][256];
  constexpr SCrcTables() : table() {
    for (DWORD b = 0; b < 256; ++b) {
      DWORD crc = b;
      // The low bit leaves first because the CRC is reflected. For b = 0x80 seven plain shifts
      // give 1, and the eighth gives table[0][0x80] = 0xEDB88320.
      for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1u) ? kPolynomial : 0u);
      table[0][b] = crc;
    }
    for (int k = 1; k < kSlices; ++k) {
      // One more zero byte is the ordinary byte step with data 0, so row k needs row k - 1 to be
      // complete.
      for (DWORD b = 0; b < 256; ++b) table[k][b] = (table[k - 1][b] >> 8) ^ table[0][table[k - 1][b] & 0xFFu];
    }
  }
};

constexpr SCrcTables kTables;

inline DWORD LoadLittle32(const BYTE* p) {
  DWORD value;
  // Copied because p may have any alignment; the first byte must land in the low bits on either
  // byte order.
  std::memcpy(&value, p, 4);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  value = __builtin_bswap32(value);
#endif
  return value;
}

DWORD Update(DWORD crc, const BYTE* p, std::size_t size) {
  const auto& t = kTables.table;
  while (size >= kSlices) {
    DWORD a = LoadLittle32(p) ^ crc;
    DWORD b = LoadLittle32(p + 4);
    DWORD c = LoadLittle32(p + 8);
    DWORD d = LoadLittle32(p + 12);
    // The register is 32 bits wide and so touches only the first word. The first byte has 15 bytes
    // behind it in the block and uses t[15], the last has none and uses t[0].
    crc = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
          t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
          t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^
          t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
    p += kSlices;
    size -= kSlices;
  }
  while (size-- > 0) crc = t[0][(crc ^ *p++) & 0xFFu] ^ (crc >> 8);
  return crc;
}

#if defined(__x86_64__)

// Folding with carry-less multiplication: four 128-bit lanes are folded
// forward 64 bytes at a time, then into one lane, which is reduced to 32
// bits (Barrett reduction). The constants are powers of x modulo the
// polynomial, bit-reflected. Needs at least 64 bytes.
#define XXX_FOLDING_TARGET __attribute__((target("pclmul,sse4.1")))

XXX_FOLDING_TARGET inline __m128i Load128(const BYTE* q) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
}

// x * k (both halves, carry-less) added to next.
XXX_FOLDING_TARGET inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
  __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
  __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

// Consumes whole 16-byte blocks and reports them in *used; the caller must process the rest. With
// size 100, the first 64 bytes fill the lanes, two 16-byte folds follow, *used is 96 and 4 bytes
// remain.
XXX_FOLDING_TARGET DWORD UpdateFolding(DWORD crc, const BYTE* p, std::size_t size,
                                                               std::size_t* used) {
  const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596ll, 0x0154442bd4ll);
  const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009ell, 0x01751997d0ll);
  const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124ll);
  const __m128i polyMu = _mm_set_epi64x(0x01f7011641ll, 0x01db710641ll);
  const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
  const BYTE* start = p;
  __m128i x0 = _mm_xor_si128(Load128(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x1 = Load128(p + 16), x2 = Load128(p + 32), x3 = Load128(p + 48);
  p += 64;
  size -= 64;
  while (size >= 64) {
    x0 = Fold(x0, k1k2, Load128(p));
    x1 = Fold(x1, k1k2, Load128(p + 16));
    x2 = Fold(x2, k1k2, Load128(p + 32));
    x3 = Fold(x3, k1k2, Load128(p + 48));
    p += 64;
    size -= 64;
  }
  __m128i x = Fold(x0, k3k4, x1);
  x = Fold(x, k3k4, x2);
  x = Fold(x, k3k4, x3);
  while (size >= 16) {
    x = Fold(x, k3k4, Load128(p));
    p += 16;
    size -= 16;
  }
  // 128 to 64 bits, 64 to 32 bits, then the Barrett reduction.
  __m128i t = _mm_clmulepi64_si128(x, k3k4, 0x10);
  x = _mm_xor_si128(_mm_srli_si128(x, 8), t);
  t = _mm_srli_si128(x, 4);
  x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), k5, 0x00), t);
  t = _mm_clmulepi64_si128(_mm_and_si128(x, low32), polyMu, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), polyMu, 0x00);
  x = _mm_xor_si128(x, t);
  *used = static_cast<std::size_t>(p - start);
  return static_cast<DWORD>(_mm_extract_epi32(x, 1));
}

bool HasFolding() {
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return has;
}

#endif

DWORD UpdateFast(DWORD crc, const BYTE* p, std::size_t size) {
#if defined(__x86_64__)
  // The size test guards the four loads made unconditionally on entry; the processor test keeps
  // unsupported instructions from running.
  if (size >= 64 && HasFolding()) {
    std::size_t used = 0;
    crc = UpdateFolding(crc, p, size, &used);
    p += used;
    size -= used;
  }
#endif
  return Update(crc, p, size);
}

}  // namespace

DWORD XxxCrc32(const void* data, std::size_t size, const DWORD* running) {
  const BYTE* bytes = static_cast<const BYTE*>(data);
  // To chain pieces, start with a register of 0xFFFFFFFF, pass each result on and invert the last
  // one; this equals one call over all the bytes.
  if (running != nullptr) return size == 0 ? *running : UpdateFast(*running, bytes, size);
  if (size == 0) return 0;
  return ~UpdateFast(0xFFFFFFFFu, bytes, size);
}
