// Colour arithmetic on 32-bit pixels of four independent 8-bit channels,
// for the minimap image builders and the terrain colours. Every channel is
// treated alike (the alpha byte included) with 16-bit intermediate values,
// so the results are the same bit for bit on every machine. No device, no
// allocation: the map side may call these while loading.
#pragma once

#include "platform/win32/Win32Types.h"

// min(255, a + b) per channel.
void MmxAddColorSat(DWORD a, DWORD b, DWORD* out);
// (a x b) >> 8 per channel: white times white gives 0xFE.
void MmxMulColor(DWORD a, DWORD b, DWORD* out);
// (a x w + b x (255 - w)) >> 8 per channel; only the low byte of w counts.
void MmxLerpColor(DWORD a, DWORD b, DWORD w, DWORD* out);
// (a + b + c + d) >> 2 per channel.
void MmxAverage4Colors(DWORD a, DWORD b, DWORD c, DWORD d, DWORD* out);
// Bilinear blend of a 2 x 2 block with 256-based weights fx and fy (0 to
// 256): p00 and p01 the top row, p10 and p11 the bottom row.
void MmxBilinearSample(DWORD p00, DWORD p01, DWORD p10, DWORD p11, DWORD fx, DWORD fy, DWORD* out);

// The weights of the last bilinear sample: 256 - fx, fx, 256 - fy, fy.
struct SMmxSampleWeights {
  WORD w[4];
};
const SMmxSampleWeights& MmxGetLastSampleWeights();

// The steps of the last scaled image: stepX and stepY in 8.8 fixed point
// and the bytes the destination skips after each row.
struct SMmxScaleSteps {
  DWORD stepX;
  DWORD stepY;
  LONG dstSkip;
};
const SMmxScaleSteps& MmxGetLastScaleSteps();

// The largest source side the scaler takes: its 8.8 step numerator (side x
// 256) still fits a signed 32-bit word.
inline constexpr LONG kMmxScaleMaxSide = 0x7FFFFF;

// Scales a source image onto a destination with 8.8 fixed-point steps and
// 255-based bilinear weights (a white source comes out 252 or 253). The
// neighbour one column right and one row down is clamped to the image, so
// no pixel outside the source is read. Sizes of 0 or below, a source side
// above kMmxScaleMaxSide, a null image or a pitch narrower than its row
// write nothing and leave the last steps unchanged.
void MmxScaleImage(const void* src, LONG srcWidth, LONG srcHeight, LONG srcPitch, void* dst, LONG dstWidth,
                   LONG dstHeight, LONG dstPitch);
