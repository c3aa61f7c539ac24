// Image sizes from map data reach the bilinear scaler of the minimap
// images. The first 12 bytes give the source and target sizes and the
// extra bytes of each pitch (signed bytes: sizes of 0 or below and short
// pitches come up too), the rest the source pixels. The source is exactly
// its pitch times its rows, so a read past it is a sanitizer report; the
// target has guard bytes after every row's pixels and after the image, and
// the scaler must leave them alone, write every pixel of a row it accepted,
// and write nothing for sizes it refuses.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/world/PackedPixels.h"
#include "fuzz/FuzzSupport.h"

namespace {

constexpr std::uint8_t kPixelScaleGuard = 0xA5;

LONG PixelScaleSide(std::uint8_t byte) { return static_cast<LONG>(static_cast<signed char>(byte)); }

bool PixelScaleRun(const std::uint8_t* data, std::size_t size) {
  if (size < 12) return false;  // too short to name the sizes
  const LONG sw = PixelScaleSide(data[0]);
  const LONG sh = PixelScaleSide(data[1]);
  const LONG dw = PixelScaleSide(data[2]);
  const LONG dh = PixelScaleSide(data[3]);
  const LONG srcPitch = (sw > 0 ? sw * 4 : 4) + PixelScaleSide(data[4]);
  const LONG dstPitch = (dw > 0 ? dw * 4 : 4) + PixelScaleSide(data[5]);
  // Bytes 6 to 11 fill the guard-free source when the input runs short.
  const std::size_t srcBytes =
      sw > 0 && sh > 0 && srcPitch > 0 ? static_cast<std::size_t>(srcPitch) * static_cast<std::size_t>(sh) : 4;
  std::vector<std::uint8_t> src(srcBytes);
  for (std::size_t i = 0; i < srcBytes; ++i) src[i] = 12 + i < size ? data[12 + i] : data[6 + i % 6];
  const LONG rows = dh > 0 ? dh : 1;
  const LONG pitch = dstPitch > 0 ? dstPitch : 4;
  std::vector<std::uint8_t> dst(static_cast<std::size_t>(pitch) * rows + 16, kPixelScaleGuard);
  MmxScaleImage(src.data(), sw, sh, srcPitch, dst.data(), dw, dh, dstPitch);
  const bool accepted = sw > 0 && sh > 0 && dw > 0 && dh > 0 && srcPitch >= sw * 4 && dstPitch >= dw * 4;
  for (LONG r = 0; r < rows; ++r)
    for (LONG b = 0; b < pitch; ++b) {
      const std::uint8_t byte = dst[static_cast<std::size_t>(r) * pitch + b];
      const bool pixel = accepted && b < dw * 4;
      // A written pixel may equal the guard; an unwritten byte must.
      if (!pixel && byte != kPixelScaleGuard) std::abort();
    }
  for (std::size_t i = static_cast<std::size_t>(pitch) * rows; i < dst.size(); ++i)
    if (dst[i] != kPixelScaleGuard) std::abort();
  // Refused sizes are an answer too: the run is read once the checks hold.
  return true;
}

}  // namespace

VORNA_FUZZ_TARGET(pixel_scale) {
  FuzzRunReader([&] { return PixelScaleRun(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(pixel_scale) {
  // 4 x 4 to 7 x 5 with a padded target; 96 x 96 to 127 x 1; a refused
  // target width of -3.
  FuzzBytes grow = {4, 4, 7, 5, 0, 8, 1, 2, 3, 4, 5, 6};
  for (int i = 0; i < 64; ++i) grow.push_back(static_cast<std::uint8_t>(i * 4));
  const FuzzBytes wide = {96, 96, 127, 1, 0, 0, 255, 0, 128, 64, 32, 16};
  const FuzzBytes refused = {2, 2, 0xFD, 2, 0, 0, 9, 9, 9, 9, 9, 9};
  return {grow, wide, refused};
}
