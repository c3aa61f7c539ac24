#include "editor/tools/BrushWeights.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
  bytes_.assign(static_cast<std::size_t>((width_ + 1) * (height_ + 1)), 0);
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

// The weights of one footprint, row by row over its bounds before they are
// clipped to the map (-1: outside the footprint). They depend only on the
// size, the mode, the type and the profile, so a stroke computes them once.
struct SFootprint {
  int size = 0;
  bool vertexMode = false;
  int type = -1;
  BrushProfile profile{};
  LONG side = 0;
  std::vector<std::int16_t> weights;
};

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
  cache.weights.assign(static_cast<std::size_t>(cache.side * cache.side), -1);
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
      cache.weights[static_cast<std::size_t>(j * cache.side + i)] = static_cast<std::int16_t>(w);
    }
  return cache;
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
  BYTE* bytes = map.Data();
  const LONG stride = map.Stride();
  const bool square1 = type != kBrushCircle && r == 1;
  for (LONG vy = bounds.top; vy <= bounds.bottom; ++vy) {
    BYTE* row = bytes + vy * stride;
    const std::int16_t* weights = &footprint.weights[static_cast<std::size_t>((vy - originY) * footprint.side)];
    for (LONG vx = bounds.left; vx <= bounds.right; ++vx) {
      const int w = weights[vx - originX];
      if (w < 0) continue;
      BYTE& b = row[vx];
      if (square1)
        b = erase ? 0 : 255;
      // The rim was painted with at least 2, so erasing takes that much
      // off too: an erase of the same stamp leaves zeros.
      else if (erase)
        b = static_cast<BYTE>(std::max(b - w - 2, 0));
      else
        b = static_cast<BYTE>(std::max<int>(b, std::max(w, 2)));
    }
  }
  map.Touch(bounds);
  UpdateBorderRing(map, bounds, 2);
}

void UpdateBorderRing(BrushWeightMap& map, SBrushRect bounds, int radius) {
  if (map.Empty() || radius < 0) return;
  const LONG maxX = map.Width(), maxY = map.Height();
  SBrushRect area{bounds.left - radius, bounds.top - radius, bounds.right + radius, bounds.bottom + radius};
  if (!ClampBrushRect(&area, maxX, maxY)) return;
  // The columns a vertex of the area looks at, and per column the number
  // of strong bytes in the rows within radius of the current row.
  SBrushRect look{area.left - radius, area.top - radius, area.right + radius, area.bottom + radius};
  ClampBrushRect(&look, maxX, maxY);
  static std::vector<int> counts;
  counts.assign(static_cast<std::size_t>(look.right - look.left + 1), 0);
  BYTE* bytes = map.Data();
  const LONG stride = map.Stride();
  auto addRow = [&](LONG row, int delta) {
    if (row < look.top || row > look.bottom) return;
    const BYTE* line = bytes + row * stride;
    for (LONG c = look.left; c <= look.right; ++c)
      if (line[c] >= 2) counts[static_cast<std::size_t>(c - look.left)] += delta;
  };
  for (LONG row = area.top - radius; row < area.top + radius; ++row) addRow(row, 1);
  for (LONG y = area.top; y <= area.bottom; ++y) {
    addRow(y + radius, 1);
    BYTE* line = bytes + y * stride;
    // The running sum of the counts of columns x - radius .. x + radius.
    int sum = 0;
    for (LONG c = std::max(area.left - radius - 1, look.left); c <= std::min(area.left + radius - 1, look.right); ++c)
      sum += counts[static_cast<std::size_t>(c - look.left)];
    for (LONG x = area.left; x <= area.right; ++x) {
      const LONG enter = x + radius, leave = x - radius - 1;
      if (enter <= look.right) sum += counts[static_cast<std::size_t>(enter - look.left)];
      if (leave >= look.left) sum -= counts[static_cast<std::size_t>(leave - look.left)];
      BYTE& b = line[x];
      if (b == 0 && sum > 0)
        b = 1;
      else if (b == 1 && sum == 0)
        b = 0;
    }
    addRow(y - radius, -1);
  }
  map.Touch(area);
}
