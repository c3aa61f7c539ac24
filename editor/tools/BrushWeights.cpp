#include "editor/tools/BrushWeights.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/memory/MemoryControl.h"
#include "world/math/FastMath.h"

namespace {

constexpr float kRoundBias = 0.00048875855f;
constexpr float kPi = 3.1415927f;
constexpr float kHalfDiagonal = 0.70710677f;

BYTE ProfileAt(const BrushProfile& profile, float t) {
  const int i = std::clamp(RoundBiased(t), 0, 255);
  return profile.weights[i];
}

}  // namespace

void* AllocAligned(std::size_t size) { return XxxGlobalAllocAligned(size == 0 ? 1 : size, kBrushAlignment); }

void FreeAligned(void* block) {
  if (block != nullptr) XxxGlobalFree(block);
}

CAlignedBytes::CAlignedBytes(std::size_t size)
    : data_(size != 0 ? static_cast<BYTE*>(AllocAligned(size)) : nullptr), size_(size) {}

CAlignedBytes::CAlignedBytes(const CAlignedBytes& other) : CAlignedBytes(other.size_) {
  if (size_ != 0) std::memcpy(data_, other.data_, size_);
}

CAlignedBytes::CAlignedBytes(CAlignedBytes&& other) noexcept : data_(other.data_), size_(other.size_) {
  other.data_ = nullptr;
  other.size_ = 0;
}

CAlignedBytes& CAlignedBytes::operator=(CAlignedBytes other) noexcept {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
  return *this;
}

CAlignedBytes::~CAlignedBytes() { FreeAligned(data_); }

int RoundBiased(float v) { return static_cast<int>(std::nearbyint(v + kRoundBias)); }

float BrushDistance(float squared) {
  // The mantissa table is the world's (built at start-up); a program or
  // test that has not built it yet gets it built here, once.
  static const bool built = [] {
    InitFastMathTables();
    return true;
  }();
  (void)built;
  return FastSqrt(squared);
}

void BrushWeightMap::Resize(LONG width, LONG height) {
  width_ = std::max<LONG>(width, 0);
  height_ = std::max<LONG>(height, 0);
  bytes_ = CAlignedBytes(static_cast<std::size_t>((width_ + 1) * (height_ + 1)));
  box_ = {0, 0, -1, -1};
}

void BrushWeightMap::Touch(const SBrushRect& v) {
  if (v.left > v.right || v.top > v.bottom) return;
  if (box_.left > box_.right) {
    box_ = v;
  } else {
    box_.left = std::min(box_.left, v.left);
    box_.top = std::min(box_.top, v.top);
    box_.right = std::max(box_.right, v.right);
    box_.bottom = std::max(box_.bottom, v.bottom);
  }
}

bool BrushWeightMap::WrittenBox(SBrushRect* box) const {
  if (box_.left > box_.right) return false;
  if (box != nullptr) *box = box_;
  return true;
}

void BrushWeightMap::Clear(bool all) {
  lastClearFull_ = false;
  if (bytes_.empty()) return;
  SBrushRect b = box_;
  box_ = {0, 0, -1, -1};
  if (!all) {
    if (b.left > b.right) return;
    if (!ClampBrushRect(&b, width_, height_)) return;
    const std::size_t area = static_cast<std::size_t>((b.right - b.left + 1) * (b.bottom - b.top + 1));
    all = area > bytes_.size() / 4;
  }
  if (all) {
    std::memset(bytes_.data(), 0, bytes_.size());
    lastClearFull_ = true;
    return;
  }
  const std::size_t run = static_cast<std::size_t>(b.right - b.left + 1);
  for (LONG y = b.top; y <= b.bottom; ++y) std::memset(&bytes_[static_cast<std::size_t>(y * Stride() + b.left)], 0, run);
}

bool ClampBrushRect(SBrushRect* r, LONG maxX, LONG maxY) {
  r->left = std::max<LONG>(r->left, 0);
  r->top = std::max<LONG>(r->top, 0);
  r->right = std::min(r->right, maxX);
  r->bottom = std::min(r->bottom, maxY);
  return r->left <= r->right && r->top <= r->bottom;
}

float BrushCurveValue(float t, float pinch, float bubble) {
  const float a = t * kPi;
  float f = std::pow(std::cos(a) * 0.5f + 0.5f, 1.0f - bubble);
  if (t > 0.0f) f += pinch * std::log(t) * std::sin(a);
  return std::clamp(f, 0.0f, 1.0f);
}

void BuildBrushProfile(BrushProfile* profile, bool curved, float pinch, float bubble) {
  for (int i = 0; i < 256; ++i) {
    if (!curved) {
      profile->weights[i] = static_cast<BYTE>(255 - i);
      continue;
    }
    const float t = static_cast<float>(i) * 0.003921569f;
    profile->weights[i] = static_cast<BYTE>(std::clamp(RoundBiased(BrushCurveValue(t, pinch, bubble) * 255.0f), 0, 255));
  }
}

namespace {

// The bytes one footprint writes, row by row over its bounds before they
// are clipped to the map, for a stamp (the larger of the byte and the
// weight, at least 2) and for an erase (the weight and the 2 taken off,
// down to 0); 0 outside the footprint, which leaves a byte as it is. They
// depend only on the size, the mode, the type and the profile, so a stroke
// computes them once. Both tables end in 16 zero bytes, so a row may be
// read 16 bytes at a time past its end.
struct SFootprint {
  int size = 0;
  bool vertexMode = false;
  int type = -1;
  BrushProfile profile{};
  LONG side = 0;
  std::vector<BYTE> stamp;
  std::vector<BYTE> erase;
};

constexpr std::size_t kLane = 16;

const SFootprint& Footprint(int r, bool vertexMode, int type, const BrushProfile& profile) {
  static SFootprint cache;
  if (cache.size == r && cache.vertexMode == vertexMode && cache.type == type &&
      std::memcmp(cache.profile.weights, profile.weights, sizeof(profile.weights)) == 0)
    return cache;
  cache.size = r;
  cache.vertexMode = vertexMode;
  cache.type = type;
  cache.profile = profile;
  cache.side = 2 * r - 1 + (vertexMode ? 0 : 1);
  const std::size_t cells = static_cast<std::size_t>(cache.side * cache.side);
  cache.stamp.assign(cells + kLane, 0);
  cache.erase.assign(cells + kLane, 0);
  // Offsets from the brush position x, y = 0: the bounds start at 1 - r.
  const LONG first = 1 - r;
  for (LONG j = 0; j < cache.side; ++j)
    for (LONG i = 0; i < cache.side; ++i) {
      const LONG vx = first + i, vy = first + j;
      int w = -1;
      if (type == kBrushCircle) {
        const float radius = static_cast<float>(std::max(r - 1, 1));
        const float limit = static_cast<float>(r) - 0.7f;
        const float c = vertexMode ? 0.0f : 0.5f;
        const float offset = vertexMode ? 0.0f : kHalfDiagonal;
        const float ex = static_cast<float>(vx) - c, ey = static_cast<float>(vy) - c;
        const float d = BrushDistance(ex * ex + ey * ey) - offset;
        if (d <= limit) w = ProfileAt(profile, std::min(d, radius) * (255.0f / radius));
      } else if (r == 1) {
        w = 255;
      } else {
        const float offset = vertexMode ? 0.0f : 0.5f;
        const float d = std::max(std::fabs(static_cast<float>(-vx) + offset), std::fabs(static_cast<float>(-vy) + offset)) - offset;
        w = ProfileAt(profile, d * 255.0f / static_cast<float>(r - 1));
      }
      if (w < 0) continue;
      const std::size_t at = static_cast<std::size_t>(j * cache.side + i);
      // The rim was painted with at least 2, so erasing takes that much off
      // too: an erase of the same stamp leaves zeros. Taking off 255 or
      // more leaves 0 either way.
      cache.stamp[at] = static_cast<BYTE>(std::max(w, 2));
      cache.erase[at] = static_cast<BYTE>(std::min(w + 2, 255));
    }
  return cache;
}

#if defined(__SSE2__)
// Lanes 0..n-1 (n at most 16) all ones, the others zero.
__m128i LeadingLanes(std::size_t n) {
  alignas(16) static const BYTE ones[2 * kLane] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(ones + kLane - n));
}

__m128i Load16(const BYTE* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void Store16(BYTE* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
#endif

// row[0..n) against one row of footprint bytes: the larger of the two, or
// for an erase the byte less the footprint's, down to 0. A group of 16 that
// runs past n writes the bytes past n back unchanged; end is the end of the
// map's bytes, which no access passes.
void ApplyFootprintRow(BYTE* row, const BYTE* bytes, std::size_t n, bool erase, const BYTE* end) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i < n && row + i + kLane <= end; i += kLane) {
    __m128i w = Load16(bytes + i);
    if (n - i < kLane) w = _mm_and_si128(w, LeadingLanes(n - i));
    const __m128i v = Load16(row + i);
    Store16(row + i, erase ? _mm_subs_epu8(v, w) : _mm_max_epu8(v, w));
  }
#endif
  for (; i < n; ++i) row[i] = erase ? static_cast<BYTE>(std::max(row[i] - bytes[i], 0)) : std::max(row[i], bytes[i]);
}

}  // namespace

void StampBrushWeights(BrushWeightMap& map, LONG x, LONG y, int size, DWORD mode, int type,
                       const BrushProfile& profile, bool erase) {
  if (map.Empty() || size < 1) return;
  const bool vertexMode = (mode & 0x7000u) == kBrushVertexMode;
  const LONG r = size;
  SBrushRect bounds{x - r + 1, y - r + 1, x + r - 1, y + r - 1};
  if (!vertexMode) {
    ++bounds.right;
    ++bounds.bottom;
  }
  const LONG originX = bounds.left, originY = bounds.top;
  if (!ClampBrushRect(&bounds, map.Width(), map.Height())) return;
  const SFootprint& footprint = Footprint(r, vertexMode, type == kBrushCircle ? kBrushCircle : kBrushSquare, profile);
  const std::vector<BYTE>& table = erase ? footprint.erase : footprint.stamp;
  BYTE* bytes = map.Data();
  const BYTE* end = bytes + map.VertexCount();
  const LONG stride = map.Stride();
  const std::size_t n = static_cast<std::size_t>(bounds.right - bounds.left + 1);
  for (LONG vy = bounds.top; vy <= bounds.bottom; ++vy)
    ApplyFootprintRow(bytes + vy * stride + bounds.left,
                      &table[static_cast<std::size_t>((vy - originY) * footprint.side + (bounds.left - originX))], n, erase,
                      end);
  map.Touch(bounds);
  UpdateBorderRing(map, bounds, 2);
}

namespace {

// Bit j of word k of a row of bits stands for column 64k + j. The word k of
// the row moved s columns up (bit j taken from column j - s) or down (from
// j + s); columns outside the row count as clear.
std::uint64_t MovedUp(const std::uint64_t* bits, std::size_t k, std::size_t s) {
  const std::size_t q = s / 64, b = s % 64;
  if (k < q) return 0;
  std::uint64_t w = bits[k - q] << b;
  if (b != 0 && k > q) w |= bits[k - q - 1] >> (64 - b);
  return w;
}

std::uint64_t MovedDown(const std::uint64_t* bits, std::size_t words, std::size_t k, std::size_t s) {
  const std::size_t q = s / 64, b = s % 64;
  if (k + q >= words) return 0;
  std::uint64_t w = bits[k + q] >> b;
  if (b != 0 && k + q + 1 < words) w |= bits[k + q + 1] << (64 - b);
  return w;
}

// Into words[0..): bit i set where row[i] (i < n) is 2 or more.
void StrongBits(const BYTE* row, std::size_t n, std::uint64_t* words, const BYTE* end) {
  std::size_t i = 0;
  std::uint64_t word = 0;
#if defined(__SSE2__)
  const __m128i one = _mm_set1_epi8(1);
  for (; i + kLane <= n && row + i + kLane <= end; i += kLane) {
    const __m128i weak = _mm_cmpeq_epi8(_mm_subs_epu8(Load16(row + i), one), _mm_setzero_si128());
    word |= static_cast<std::uint64_t>(~_mm_movemask_epi8(weak) & 0xFFFF) << (i % 64);
    if (i % 64 == 64 - kLane) {
      words[i / 64] = word;
      word = 0;
    }
  }
  if (i < n && row + i + kLane <= end) {
    // The last group, its lanes past n left out.
    const __m128i weak = _mm_cmpeq_epi8(_mm_subs_epu8(Load16(row + i), one), _mm_setzero_si128());
    word |= (static_cast<std::uint64_t>(~_mm_movemask_epi8(weak) & 0xFFFF) & ((std::uint64_t{1} << (n - i)) - 1)) << (i % 64);
    i = n;
  }
#endif
  for (; i < n; ++i) {
    if (row[i] >= 2) word |= std::uint64_t{1} << (i % 64);
    if (i % 64 == 63) {
      words[i / 64] = word;
      word = 0;
    }
  }
  if (n % 64 != 0) words[n / 64] = word;
}

// row[0..n): a 0 whose bit is set becomes 1, a 1 whose bit is clear becomes
// 0; bytes of 2 or more stay.
void MarkRing(BYTE* row, std::size_t n, const std::uint64_t* words, const BYTE* end) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i one = _mm_set1_epi8(1);
  const __m128i lanes = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
  for (; i < n && row + i + kLane <= end; i += kLane) {
    const int group = static_cast<int>((words[i / 64] >> (i % 64)) & 0xFFFF);
    // The 16 bits spread over the lanes: lanes 0-7 hold the low byte,
    // lanes 8-15 the high one, and each lane keeps its own bit.
    __m128i spread = _mm_cvtsi32_si128(group);
    spread = _mm_unpacklo_epi8(spread, spread);
    spread = _mm_unpacklo_epi16(spread, spread);
    spread = _mm_unpacklo_epi32(spread, spread);
    const __m128i near = _mm_and_si128(_mm_cmpeq_epi8(_mm_and_si128(spread, lanes), lanes), one);
    const __m128i v = Load16(row + i);
    __m128i weak = _mm_cmpeq_epi8(_mm_min_epu8(v, one), v);
    if (n - i < kLane) weak = _mm_and_si128(weak, LeadingLanes(n - i));
    Store16(row + i, _mm_or_si128(_mm_andnot_si128(weak, v), _mm_and_si128(weak, near)));
  }
#endif
  for (; i < n; ++i)
    if (row[i] <= 1) row[i] = static_cast<BYTE>((words[i / 64] >> (i % 64)) & 1);
}

}  // namespace

void UpdateBorderRing(BrushWeightMap& map, SBrushRect bounds, int radius) {
  if (map.Empty() || radius < 0) return;
  const LONG maxX = map.Width(), maxY = map.Height();
  SBrushRect area{bounds.left - radius, bounds.top - radius, bounds.right + radius, bounds.bottom + radius};
  if (!ClampBrushRect(&area, maxX, maxY)) return;
  // The vertices the area's vertices look at.
  SBrushRect look{area.left - radius, area.top - radius, area.right + radius, area.bottom + radius};
  ClampBrushRect(&look, maxX, maxY);
  const std::size_t lookWidth = static_cast<std::size_t>(look.right - look.left + 1);
  const std::size_t areaWidth = static_cast<std::size_t>(area.right - area.left + 1);
  const std::size_t lookWords = (lookWidth + 63) / 64, areaWords = (areaWidth + 63) / 64;
  const std::size_t reach = std::min(static_cast<std::size_t>(radius), lookWidth);
  const std::size_t shift = static_cast<std::size_t>(area.left - look.left);
  // Per row of the look box, a bit per column of the area: a byte of 2 or
  // more lies in that row within radius of the column.
  static std::vector<std::uint64_t> strong, near, rows;
  strong.resize(lookWords);
  near.resize(lookWords);
  rows.resize(static_cast<std::size_t>(look.bottom - look.top + 1) * areaWords);
  BYTE* bytes = map.Data();
  const BYTE* end = bytes + map.VertexCount();
  const LONG stride = map.Stride();
  for (LONG y = look.top; y <= look.bottom; ++y) {
    StrongBits(bytes + y * stride + look.left, lookWidth, strong.data(), end);
    if (lookWords == 1) {
      // One word (the usual brush): the moves are plain shifts.
      const std::uint64_t w = strong[0];
      std::uint64_t spread = w;
      for (std::size_t s = 1; s <= reach && s < 64; ++s) spread |= (w << s) | (w >> s);
      near[0] = spread;
    } else {
      for (std::size_t k = 0; k < lookWords; ++k) {
        std::uint64_t w = strong[k];
        for (std::size_t s = 1; s <= reach; ++s)
          w |= MovedUp(strong.data(), k, s) | MovedDown(strong.data(), lookWords, k, s);
        near[k] = w;
      }
    }
    std::uint64_t* row = &rows[static_cast<std::size_t>(y - look.top) * areaWords];
    for (std::size_t k = 0; k < areaWords; ++k) row[k] = MovedDown(near.data(), lookWords, k, shift);
  }
  // Then per row of the area the rows within radius together, and the ring
  // marked from them.
  static std::vector<std::uint64_t> ring;
  ring.resize(areaWords);
  for (LONG y = area.top; y <= area.bottom; ++y) {
    const LONG from = std::max(y - radius, look.top), to = std::min(y + radius, look.bottom);
    const std::uint64_t* first = &rows[static_cast<std::size_t>(from - look.top) * areaWords];
    for (std::size_t k = 0; k < areaWords; ++k) {
      std::uint64_t w = 0;
      for (LONG v = 0; v <= to - from; ++v) w |= first[static_cast<std::size_t>(v) * areaWords + k];
      ring[k] = w;
    }
    MarkRing(bytes + y * stride + area.left, areaWidth, ring.data(), end);
  }
  map.Touch(area);
}
