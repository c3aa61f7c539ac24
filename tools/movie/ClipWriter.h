// Movie clips made by libavcodec's own MPEG-4 Part 2 encoder into AVI, in
// memory: the clips of the tests, the fuzz seeds and the benchmark.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"

namespace movieclips {

// Fills one picture of width x height pixels, rows of width x 4 bytes in
// the X8R8G8B8 layout (blue, green, red, unused), for the frame.
using PFN_CLIPPICTURE = void (*)(void* pContext, int nFrame, BYTE* pPixels, int nWidth, int nHeight);

struct SClipRecipe {
  int nWidth = 96;
  int nHeight = 64;
  int nFrameRate = 30;
  int nFrames = 12;
  // A key frame every this many frames.
  int nKeyInterval = 4;
  // Quantiser 2 (best) ... 31.
  int nQuantiser = 2;
  // Frame k is colours[k] (0x00RRGGBB) unless a picture maker is given.
  std::vector<DWORD> colours;
  PFN_CLIPPICTURE pfnPicture = nullptr;
  void* pContext = nullptr;
};

// The AVI file's bytes; empty when the encoder or the muxer refuses.
std::vector<BYTE> WriteClip(const SClipRecipe& recipe);

}  // namespace movieclips
