#include "engine/world/PackedPixels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Every channel (alpha included) holding the same byte.
constexpr DWORD Splat(DWORD v) { return v * 0x01010101u; }
// Four channels from the low one up (memory order B, G, R, A).
constexpr DWORD Px(DWORD c0, DWORD c1, DWORD c2, DWORD c3) { return c0 | (c1 << 8) | (c2 << 16) | (c3 << 24); }

enum class EOp { kAdd, kMul, kLerp, kAverage, kSample };

struct SPixelCase {
  const char* name;
  EOp op;
  DWORD args[6];
  DWORD expected;
};

DWORD RunPixelCase(const SPixelCase& c) {
  DWORD out = 0xDEADBEEFu;
  const DWORD* a = c.args;
  switch (c.op) {
    case EOp::kAdd: MmxAddColorSat(a[0], a[1], &out); break;
    case EOp::kMul: MmxMulColor(a[0], a[1], &out); break;
    case EOp::kLerp: MmxLerpColor(a[0], a[1], a[2], &out); break;
    case EOp::kAverage: MmxAverage4Colors(a[0], a[1], a[2], a[3], &out); break;
    case EOp::kSample: MmxBilinearSample(a[0], a[1], a[2], a[3], a[4], a[5], &out); break;
  }
  return out;
}

// Results worked out by hand from the per-channel rules; each case gives
// the four channels different values where that can show a mixed-up lane.
const SPixelCase kPixelCases[] = {
    {"add saturates every channel", EOp::kAdd, {Splat(0x80), Splat(0x90)}, Splat(0xFF)},
    {"add stays per channel", EOp::kAdd, {Px(1, 0x7F, 0xF0, 0x00), Px(2, 0x80, 0x20, 0xFF)}, Px(3, 0xFF, 0xFF, 0xFF)},
    {"add of nothing", EOp::kAdd, {Px(9, 8, 7, 6), 0}, Px(9, 8, 7, 6)},
    {"white times white loses one", EOp::kMul, {Splat(0xFF), Splat(0xFF)}, Splat(0xFE)},
    {"times white is not the input", EOp::kMul, {Px(0x80, 0x01, 0x40, 0xC0), Splat(0xFF)}, Px(0x7F, 0x00, 0x3F, 0xBF)},
    {"mul per channel", EOp::kMul, {Px(0x10, 0x20, 0x40, 0x80), Px(0x80, 0x40, 0x20, 0x10)}, Splat(0x08)},
    // (a x 255) >> 8 per channel at w = 255, (b x 255) >> 8 at w = 0.
    {"lerp all of a", EOp::kLerp, {Px(0xFF, 0x80, 0x02, 0x01), Px(0x11, 0x22, 0x33, 0x44), 255},
     Px(0xFE, 0x7F, 0x01, 0x00)},
    {"lerp all of b", EOp::kLerp, {Px(0x11, 0x22, 0x33, 0x44), Px(0xFF, 0x80, 0x02, 0x01), 0},
     Px(0xFE, 0x7F, 0x01, 0x00)},
    {"lerp uses the low byte of w", EOp::kLerp, {Splat(0xFF), 0, 0x1FF}, Splat(0xFE)},
    // 200 x 100 + 100 x 155 = 35500 -> 138; 0 x 100 + 255 x 155 = 39525 -> 154.
    {"lerp halfway", EOp::kLerp, {Px(200, 0, 200, 0), Px(100, 255, 100, 255), 100}, Px(138, 154, 138, 154)},
    {"average truncates", EOp::kAverage, {Splat(1), Splat(1), Splat(1), 0}, 0},
    {"average of whites", EOp::kAverage, {Splat(0xFF), Splat(0xFF), Splat(0xFF), Splat(0xFF)}, Splat(0xFF)},
    {"average per channel", EOp::kAverage, {Px(4, 0, 255, 3), Px(4, 0, 255, 2), Px(4, 8, 0, 1), Px(4, 0, 0, 0)},
     Px(4, 2, 127, 1)},
    // Weights (0, 0): p00 through both 256-based halves unchanged.
    {"sample at the top left", EOp::kSample, {Px(10, 200, 255, 0), Splat(0x55), Splat(0x66), Splat(0x77), 0, 0},
     Px(10, 200, 255, 0)},
    // (256, 0): all of p01.
    {"sample at the top right", EOp::kSample, {Splat(0x55), Px(10, 200, 255, 7), Splat(0x66), Splat(0x77), 256, 0},
     Px(10, 200, 255, 7)},
    // (0, 256): all of p10.
    {"sample at the bottom left", EOp::kSample, {Splat(0x55), Splat(0x11), Px(1, 2, 3, 4), Splat(0x77), 0, 256},
     Px(1, 2, 3, 4)},
    // (128, 128): top = (0 + 255 x 128) >> 8 = 127, bottom = (100 x 128 +
    // 200 x 128) >> 8 = 150; out = (127 x 128 >> 8) + (150 x 128 >> 8) = 63 + 75.
    {"sample in the middle", EOp::kSample, {Splat(0), Splat(255), Splat(100), Splat(200), 128, 128}, Splat(138)},
    // White at (128, 128): 255 + 255 halves give 255 per row; 127 + 127.
    {"sample of white in the middle", EOp::kSample, {Splat(255), Splat(255), Splat(255), Splat(255), 128, 128},
     Splat(254)},
    // (64, 192): top = (40 x 192 + 80 x 64) >> 8 = 50; bottom = (0 + 255 x
    // 64) >> 8 = 63; out = (50 x 64 >> 8) + (63 x 192 >> 8) = 12 + 47.
    {"sample off centre", EOp::kSample, {Px(40, 0, 40, 0), Px(80, 0, 80, 0), Px(0, 0, 0, 0), Px(255, 0, 255, 0), 64, 192},
     Px(59, 0, 59, 0)},
};

TEST(PackedPixels, OperationsGiveTheRulesBitForBit) {
  for (const SPixelCase& c : kPixelCases) EXPECT_EQ(RunPixelCase(c), c.expected) << c.name;
}

TEST(PackedPixels, SampleKeepsItsLastWeights) {
  DWORD out = 0;
  MmxBilinearSample(0, 0, 0, 0, 40, 200, &out);
  const SMmxSampleWeights& w = MmxGetLastSampleWeights();
  EXPECT_EQ(w.w[0], 216);
  EXPECT_EQ(w.w[1], 40);
  EXPECT_EQ(w.w[2], 56);
  EXPECT_EQ(w.w[3], 200);
}

// The scaler's steps written out plainly: ints, no lanes, the neighbour
// clamped to the last column and row.
std::vector<DWORD> ScaleByTheSteps(const std::vector<DWORD>& src, int sw, int sh, int dw, int dh) {
  std::vector<DWORD> out(static_cast<size_t>(dw) * dh);
  const int stepX = sw * 256 / dw;
  const int stepY = sh * 256 / dh;
  for (int r = 0, Y = 0; r < dh; ++r, Y += stepY) {
    const int y0 = Y >> 8;
    const int y1 = y0 + 1 < sh ? y0 + 1 : sh - 1;
    const int fy = Y & 255;
    for (int c = 0, X = 0; c < dw; ++c, X += stepX) {
      const int x0 = X >> 8;
      const int x1 = x0 + 1 < sw ? x0 + 1 : sw - 1;
      const int fx = X & 255;
      DWORD pixel = 0;
      for (int i = 0; i < 32; i += 8) {
        auto at = [&](int x, int y) { return static_cast<int>((src[static_cast<size_t>(y) * sw + x] >> i) & 255); };
        const int top = (at(x0, y0) * (255 - fx) + at(x1, y0) * fx) >> 8;
        const int bottom = (at(x0, y1) * (255 - fx) + at(x1, y1) * fx) >> 8;
        int v = std::min(255, (top * (255 - fy)) >> 8) + std::min(255, (bottom * fy) >> 8);
        v = std::min(255, v);
        pixel |= static_cast<DWORD>(v) << i;
      }
      out[static_cast<size_t>(r) * dw + c] = pixel;
    }
  }
  return out;
}

TEST(PackedPixels, ScaleDoublingStepsByHalfAPixel) {
  std::vector<DWORD> src(96 * 96, Splat(0x40));
  std::vector<DWORD> dst(192 * 192);
  MmxScaleImage(src.data(), 96, 96, 96 * 4, dst.data(), 192, 192, 192 * 4);
  EXPECT_EQ(MmxGetLastScaleSteps().stepX, 128u);
  EXPECT_EQ(MmxGetLastScaleSteps().stepY, 128u);
  EXPECT_EQ(MmxGetLastScaleSteps().dstSkip, 0);
}

TEST(PackedPixels, ScaleOfWhiteLosesTwoOrThree) {
  const int sw = 5, sh = 3, dw = 11, dh = 7;
  std::vector<DWORD> src(sw * sh, Splat(0xFF));
  std::vector<DWORD> dst(dw * dh);
  MmxScaleImage(src.data(), sw, sh, sw * 4, dst.data(), dw, dh, dw * 4);
  const int stepY = sh * 256 / dh;
  for (int r = 0; r < dh; ++r) {
    const bool onRow = ((r * stepY) & 255) == 0;
    for (int c = 0; c < dw; ++c) {
      const DWORD pixel = dst[r * dw + c];
      if (onRow) {
        EXPECT_EQ(pixel, Splat(253)) << r << "," << c;
      } else {
        EXPECT_TRUE(pixel == Splat(252) || pixel == Splat(253)) << r << "," << c << ": " << std::hex << pixel;
      }
    }
  }
}

TEST(PackedPixels, ScaleMatchesTheStepsPixelForPixel) {
  struct SSize {
    int sw, sh, dw, dh;
  };
  const SSize sizes[] = {{4, 4, 7, 5}, {4, 4, 2, 3}, {3, 5, 3, 5}, {1, 1, 3, 2}, {6, 2, 13, 9}};
  for (const SSize& s : sizes) {
    // A gradient with different slopes per channel and the alpha varying too.
    std::vector<DWORD> src(static_cast<size_t>(s.sw) * s.sh);
    for (int y = 0; y < s.sh; ++y)
      for (int x = 0; x < s.sw; ++x)
        src[y * s.sw + x] = Px(x * 60 + 15, y * 50 + 40, 255 - x * 30 - y * 20, (x * 37 + y * 71) & 255);
    // The source exactly its size: a read past it fails under ASan.
    std::unique_ptr<DWORD[]> exact(new DWORD[src.size()]);
    std::memcpy(exact.get(), src.data(), src.size() * 4);
    std::vector<DWORD> dst(static_cast<size_t>(s.dw) * s.dh, 0xDEADBEEFu);
    MmxScaleImage(exact.get(), s.sw, s.sh, s.sw * 4, dst.data(), s.dw, s.dh, s.dw * 4);
    EXPECT_EQ(dst, ScaleByTheSteps(src, s.sw, s.sh, s.dw, s.dh)) << s.sw << "x" << s.sh << " to " << s.dw << "x" << s.dh;
  }
  // Two pixels worked out by hand for 4 x 4 to 7 x 5 (stepX = 146, stepY =
  // 204): pixel (1, 1) samples x 0 / 1 at fx 146 and y 0 / 1 at fy 204.
  // Channel 0 is 15 and 75 along x: top = (15 x 109 + 75 x 146) >> 8 = 49,
  // the same below; out = (49 x 51 >> 8) + (49 x 204 >> 8) = 9 + 39.
  std::vector<DWORD> src(16);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) src[y * 4 + x] = Px(x * 60 + 15, 0, 0, 0);
  std::vector<DWORD> dst(35);
  MmxScaleImage(src.data(), 4, 4, 16, dst.data(), 7, 5, 28);
  EXPECT_EQ(dst[1 * 7 + 1] & 255, 48u);
  // The last column (x 3 at fx 108) takes its clamped neighbour, itself:
  // top = (195 x 147 + 195 x 108) >> 8 = 194, and fy 0 on row 0: 193.
  EXPECT_EQ(dst[6] & 255, 193u);
}

TEST(PackedPixels, ScaleSkipsTheRestOfAWidePitch) {
  const int dw = 3, dh = 2, pitchPixels = 5;
  std::vector<DWORD> src(4, Splat(0x80));
  std::vector<DWORD> dst(pitchPixels * dh, 0xDEADBEEFu);
  MmxScaleImage(src.data(), 2, 2, 8, dst.data(), dw, dh, pitchPixels * 4);
  EXPECT_EQ(MmxGetLastScaleSteps().dstSkip, 8);
  for (int r = 0; r < dh; ++r)
    for (int c = 0; c < pitchPixels; ++c) {
      if (c < dw) {
        EXPECT_NE(dst[r * pitchPixels + c], 0xDEADBEEFu) << r << "," << c;
      } else {
        EXPECT_EQ(dst[r * pitchPixels + c], 0xDEADBEEFu) << r << "," << c;
      }
    }
  // A source pitch wider than its row: the pixel after each row is padding,
  // and the last column's neighbour (at fx 84) is the column itself. A
  // uniform 10 gives (10 x 255) >> 8 = 9, then (9 x 255) >> 8 = 8 on fy 0.
  std::vector<DWORD> padded = {Splat(10), Splat(10), 0xFFFFFFFFu, Splat(10), Splat(10), 0xFFFFFFFFu};
  std::vector<DWORD> out(6);
  MmxScaleImage(padded.data(), 2, 2, 12, out.data(), 3, 2, 12);
  for (DWORD pixel : out) EXPECT_EQ(pixel, Splat(8));
}

TEST(PackedPixels, ScaleRefusesBadSizesWithoutWriting) {
  struct SBad {
    const char* name;
    LONG sw, sh, sp, dw, dh, dp;
  };
  const SBad bad[] = {
      {"source width 0", 0, 2, 8, 2, 2, 8},      {"source height -1", 2, -1, 8, 2, 2, 8},
      {"target width 0", 2, 2, 8, 0, 2, 8},      {"target height -5", 2, 2, 8, 2, -5, 8},
      {"source pitch short", 2, 2, 7, 2, 2, 8},  {"target pitch short", 2, 2, 8, 2, 2, 4},
      {"source width one past the limit", kMmxScaleMaxSide + 1, 1, 8, 2, 2, 8},
      {"source height one past the limit", 1, kMmxScaleMaxSide + 1, 8, 2, 2, 8},
      {"negative width", -0x1000000, 1, 8, 2, 2, 8},
  };
  std::vector<DWORD> src(4, Splat(0x80));
  // A known run first: a refused one leaves its steps alone.
  std::vector<DWORD> dst(4);
  MmxScaleImage(src.data(), 2, 2, 8, dst.data(), 2, 2, 8);
  for (const SBad& b : bad) {
    std::vector<DWORD> guard(4, 0xDEADBEEFu);
    MmxScaleImage(src.data(), b.sw, b.sh, b.sp, guard.data(), b.dw, b.dh, b.dp);
    EXPECT_EQ(guard, std::vector<DWORD>(4, 0xDEADBEEFu)) << b.name;
    EXPECT_EQ(MmxGetLastScaleSteps().stepX, 256u) << b.name;
  }
  std::vector<DWORD> guard(4, 0xDEADBEEFu);
  MmxScaleImage(nullptr, 2, 2, 8, guard.data(), 2, 2, 8);
  EXPECT_EQ(guard[0], 0xDEADBEEFu);
  MmxScaleImage(src.data(), 2, 2, 8, nullptr, 2, 2, 8);
}

TEST(PackedPixels, ScaleTakesASourceSideAtTheLimit) {
  // One row of kMmxScaleMaxSide pixels: step 0x7FFFFF00 fits a signed word.
  std::vector<DWORD> src(static_cast<size_t>(kMmxScaleMaxSide), Splat(0x20));
  src[0] = Splat(0x60);
  DWORD out[2] = {0, 0};
  MmxScaleImage(src.data(), kMmxScaleMaxSide, 1, kMmxScaleMaxSide * 4, out, 2, 1, 8);
  EXPECT_EQ(MmxGetLastScaleSteps().stepX, 0x3FFFFF80u);
  // Pixel 0 at fx 0 and fy 0: (0x60 x 255 >> 8) = 95, then (95 x 255) >> 8.
  EXPECT_EQ(out[0], Splat(94));
  // Pixel 1 lands at x 0x3FFFFF, fx 0x80, among the 0x20s.
  EXPECT_EQ(out[1], Splat(30));
}

}  // namespace
