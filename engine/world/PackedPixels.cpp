/*
 * Arithmetic on 32-bit pixels whose four bytes are separate channels: each is widened to 16 bits,
 * computed, narrowed back with saturation and packed again. PxPerChannel carries that loop, and
 * the colour operations pass it a lambda giving one channel's lane. MmxScaleImage walks a
 * destination image in fixed-point source steps and blends four source pixels for each output
 * pixel. Two file-level records hold the weights of the last sample and the steps of the last
 * scaled image, overwritten by later calls and read through the MmxGetLast functions.
 */
#include "engine/world/PackedPixels.h"

#include <cstddef>
#include <cstring>

namespace {

// One channel widened to a 16-bit lane, as the packed instructions hold it.
inline WORD PxLane(DWORD pixel, int channel) { return static_cast<WORD>((pixel >> (8 * channel)) & 0xFFu); }
// The low 16 bits of a lane product.
inline WORD PxMulLow(WORD a, WORD b) { return static_cast<WORD>((static_cast<DWORD>(a) * b) & 0xFFFFu); }
// A lane sum that stops at 65535.
inline WORD PxAddSat(WORD a, WORD b) {
  // Widened to 32 bits before adding, so the carry survives to be tested: 40000 + 40000 gives
  // 80000 and returns 65535 instead of wrapping to 14464.
  const DWORD sum = static_cast<DWORD>(a) + b;
  return static_cast<WORD>(sum > 0xFFFFu ? 0xFFFFu : sum);
}
// A lane narrowed to a byte with saturation (the lanes are unsigned here, so
// only the top end clamps).
inline DWORD PxNarrow(WORD lane) { return lane > 255u ? 255u : lane; }

// Calls channel(i) for i = 0 (lowest byte) to 3 (highest). Narrowing comes before the shift, so a
// lane above 255 cannot spill into the next channel: 300 in channel 2 becomes 0x00FF0000.
template <typename F>
inline DWORD PxPerChannel(F channel) {
  DWORD result = 0;
  for (int i = 0; i < 4; ++i) result |= PxNarrow(channel(i)) << (8 * i);
  return result;
}

SMmxSampleWeights g_PxSampleWeights = {};
SMmxScaleSteps g_PxScaleSteps = {};

// Copies the bytes out, so the address needs no DWORD alignment and an odd pitch works.
inline DWORD PxLoadPixel(const BYTE* at) {
  DWORD pixel;
  std::memcpy(&pixel, at, sizeof pixel);
  return pixel;
}

}  // namespace

void MmxAddColorSat(DWORD a, DWORD b, DWORD* out) {
  *out = PxPerChannel([&](int i) { return PxAddSat(PxLane(a, i), PxLane(b, i)); });
}

void MmxMulColor(DWORD a, DWORD b, DWORD* out) {
  *out = PxPerChannel([&](int i) { return static_cast<WORD>(PxMulLow(PxLane(a, i), PxLane(b, i)) >> 8); });
}

// The weights sum to 255, so the lane sum is at most 65025 and never saturates. With a = 200, b =
// 100, w = 128: 25600 + 12700 = 38300, and >> 8 gives 149. Even w = 255 returns slightly less than
// a: 200 gives 199.
void MmxLerpColor(DWORD a, DWORD b, DWORD w, DWORD* out) {
  const WORD wa = static_cast<WORD>(w & 0xFFu);
  const WORD wb = static_cast<WORD>(255u - wa);
  *out = PxPerChannel([&](int i) {
    return static_cast<WORD>(PxAddSat(PxMulLow(PxLane(a, i), wa), PxMulLow(PxLane(b, i), wb)) >> 8);
  });
}

void MmxAverage4Colors(DWORD a, DWORD b, DWORD c, DWORD d, DWORD* out) {
  *out = PxPerChannel([&](int i) {
    // The sums stay in 16 bits until the shift, so nothing is lost early: four times 255 is 1020,
    // and >> 2 gives 255 again.
    return static_cast<WORD>(PxAddSat(PxAddSat(PxLane(a, i), PxLane(b, i)), PxAddSat(PxLane(c, i), PxLane(d, i))) >> 2);
  });
}

// The weights add up to 256, so fx = fy = 0 returns p00 exactly. Both must lie in 0..256: above
// that, 256 - wx wraps to a huge 16-bit weight.
void MmxBilinearSample(DWORD p00, DWORD p01, DWORD p10, DWORD p11, DWORD fx, DWORD fy, DWORD* out) {
  const WORD wx = static_cast<WORD>(fx & 0xFFFFu);
  const WORD wy = static_cast<WORD>(fy & 0xFFFFu);
  const WORD ix = static_cast<WORD>(256u - wx);
  const WORD iy = static_cast<WORD>(256u - wy);
  g_PxSampleWeights = {{ix, wx, iy, wy}};
  *out = PxPerChannel([&](int i) {
    // Both products are summed before the shift here, while the vertical step below shifts each
    // one first and can lose one: white with fy = 128 gives 127 + 127 = 254.
    const WORD top = static_cast<WORD>(PxAddSat(PxMulLow(PxLane(p00, i), ix), PxMulLow(PxLane(p01, i), wx)) >> 8);
    const WORD bottom = static_cast<WORD>(PxAddSat(PxMulLow(PxLane(p10, i), ix), PxMulLow(PxLane(p11, i), wx)) >> 8);
    return PxAddSat(static_cast<WORD>(PxMulLow(top, iy) >> 8), static_cast<WORD>(PxMulLow(bottom, wy) >> 8));
  });
}

const SMmxSampleWeights& MmxGetLastSampleWeights() { return g_PxSampleWeights; }
const SMmxScaleSteps& MmxGetLastScaleSteps() { return g_PxScaleSteps; }

void MmxScaleImage(const void* src, LONG srcWidth, LONG srcHeight, LONG srcPitch, void* dst, LONG dstWidth,
                   LONG dstHeight, LONG dstPitch) {
  if (src == nullptr || dst == nullptr) return;
  if (srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0) return;
  if (srcWidth > kMmxScaleMaxSide || srcHeight > kMmxScaleMaxSide) return;
  // 64-bit row sizes, because four times a large destination width would overflow a LONG before
  // the pitch check.
  const long long srcRow = 4LL * srcWidth;
  const long long dstRow = 4LL * dstWidth;
  if (srcPitch < srcRow || dstPitch < dstRow) return;

  // The source advance per output pixel in 1/256 pixels: 100 onto 200 gives 25600 / 200 = 128,
  // half a pixel. The division rounds down, so the last position stays below the source width x
  // 256 and x never passes the last column.
  const DWORD stepX = static_cast<DWORD>(srcWidth * 256) / static_cast<DWORD>(dstWidth);
  const DWORD stepY = static_cast<DWORD>(srcHeight * 256) / static_cast<DWORD>(dstHeight);
  const LONG dstSkip = static_cast<LONG>(dstPitch - dstRow);
  g_PxScaleSteps = {stepX, stepY, dstSkip};

  const BYTE* source = static_cast<const BYTE*>(src);
  BYTE* const target = static_cast<BYTE*>(dst);
  DWORD Y = 0;
  for (LONG row = 0; row < dstHeight; ++row) {
    // Each row starts one pitch (its pixels plus the skip) after the last.
    BYTE* out = target + static_cast<std::ptrdiff_t>(row) * dstPitch;
    // The high bits choose the source row and the low eight the blend towards the next: Y = 384 is
    // row 1 with fy = 128.
    const LONG y = static_cast<LONG>(Y >> 8);
    const LONG yNext = y + 1 < srcHeight ? y + 1 : srcHeight - 1;
    const BYTE* row0 = source + static_cast<std::ptrdiff_t>(y) * srcPitch;
    const BYTE* row1 = source + static_cast<std::ptrdiff_t>(yNext) * srcPitch;
    const WORD fy = static_cast<WORD>(Y & 255u);
    const WORD iy = static_cast<WORD>(255u - fy);
    DWORD X = 0;
    for (LONG column = 0; column < dstWidth; ++column) {
      const LONG x = static_cast<LONG>(X >> 8);
      const LONG xNext = x + 1 < srcWidth ? x + 1 : srcWidth - 1;
      const WORD fx = static_cast<WORD>(X & 255u);
      const WORD ix = static_cast<WORD>(255u - fx);
      const DWORD a = PxLoadPixel(row0 + 4 * static_cast<std::ptrdiff_t>(x));
      const DWORD b = PxLoadPixel(row0 + 4 * static_cast<std::ptrdiff_t>(xNext));
      const DWORD c = PxLoadPixel(row1 + 4 * static_cast<std::ptrdiff_t>(x));
      const DWORD d = PxLoadPixel(row1 + 4 * static_cast<std::ptrdiff_t>(xNext));
      const DWORD pixel = PxPerChannel([&](int i) {
        const WORD top = static_cast<WORD>(PxAddSat(PxMulLow(PxLane(a, i), ix), PxMulLow(PxLane(b, i), fx)) >> 8);
        const WORD bottom = static_cast<WORD>(PxAddSat(PxMulLow(PxLane(c, i), ix), PxMulLow(PxLane(d, i), fx)) >> 8);
        // A white source shows the loss of the 255-based weights: top is 65025 >> 8 = 254, and
        // with fy = 0 upper is 64770 >> 8 = 253 and lower is 0.
        const WORD upper = static_cast<WORD>(PxNarrow(static_cast<WORD>(PxMulLow(top, iy) >> 8)));
        const WORD lower = static_cast<WORD>(PxNarrow(static_cast<WORD>(PxMulLow(bottom, fy) >> 8)));
        return PxAddSat(upper, lower);
      });
      std::memcpy(out, &pixel, sizeof pixel);
      out += 4;
      X += stepX;
    }
    Y += stepY;
  }
}
