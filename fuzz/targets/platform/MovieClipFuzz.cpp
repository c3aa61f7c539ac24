// Movie clips (AVI files of MPEG-4 Part 2 video) through the media
// library's real backend over memory: the opening with its content
// information, then up to eight pictures decoded one after the other and
// one jump. A clip the frame textures could take is decoded into a buffer
// of exactly its picture's size with a guard band after it, so any write
// beyond it is reported.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/divx/DivxMediaLib.h"
#include "tools/movie/ClipWriter.h"

namespace {

const std::uint8_t* g_pMovieInput = nullptr;
std::size_t g_nMovieInputSize = 0;

BOOL OpenInput(const char*, SDivxClipBytes* pBytes) {
  pBytes->pData = g_pMovieInput;
  pBytes->nSize = g_nMovieInputSize;
  return TRUE;
}

void ReadClip() {
  HDIVXFILE file = OpenDivxFile("clip.avi");
  if (file == nullptr) {
    const DWORD error = DivxGetLastError(nullptr);
    if (error != DIVX_E_FORMAT && error != DIVX_E_MEMORY) std::abort();
    return;
  }
  SDivxContentInfo info;
  if (DivxGetContentInfo(file, &info) != DIVX_OK) std::abort();
  if (info.dwWidth == 0 || info.dwHeight == 0 || info.dwWidth > DIVX_MAX_PICTURE_SIDE ||
      info.dwHeight > DIVX_MAX_PICTURE_SIDE || !(info.dFrameRate > 0.0) || !std::isfinite(info.dFrameRate) ||
      info.nFrameCount < 0) {
    std::abort();
  }
  if (DivxModeSet(file, DIVX_MODE_VIDEO) != DIVX_OK || DivxSetOutputVideoFormat(file, DIVX_OUTPUT_X8R8G8B8) != DIVX_OK) {
    std::abort();
  }
  if (info.dwWidth <= 1024 && info.dwHeight <= 512) {
    // The picture, then a guard band that must stay as it is: the
    // decoding libraries are not instrumented, so a write past the picture
    // is caught here.
    constexpr std::size_t kGuard = 256;
    constexpr BYTE kGuardByte = 0xA5;
    const std::size_t pictureBytes = static_cast<std::size_t>(info.dwWidth) * info.dwHeight * 4;
    std::vector<BYTE> pixels(pictureBytes + kGuard, kGuardByte);
    DivxSetVideoBuffer(file, pixels.data());
    bool decoded = false;
    for (int k = 0; k < 8; ++k) {
      decoded = DivxDoFrame(file) == DIVX_OK || decoded;
      DivxNextFrame(file);
    }
    DivxGotoFrame(file, info.nFrameCount > 1 ? static_cast<DWORD>(info.nFrameCount / 2) : 0);
    decoded = DivxDoFrame(file) == DIVX_OK || decoded;
    DivxSetVideoBuffer(file, nullptr);
    for (std::size_t i = pictureBytes; i < pixels.size(); ++i) {
      if (pixels[i] != kGuardByte) std::abort();
    }
    if (decoded || info.nFrameCount == 0) FuzzNoteAccepted();
  }
  if (CloseDivxFile(file) != DIVX_OK) std::abort();
}

}  // namespace

VORNA_FUZZ_TARGET(movie_clip) {
  const EXxxDivxBackend backend = XxxGetDivxBackend();
  const PFN_DIVXOPENCLIP opener = DivxGetClipOpener();
  XxxSetDivxBackend(EXxxDivxBackend::Real);
  g_pMovieInput = data;
  g_nMovieInputSize = size;
  DivxSetClipOpener(&OpenInput);
  ReadClip();
  DivxSetClipOpener(opener);
  XxxSetDivxBackend(backend);
  g_pMovieInput = nullptr;
  g_nMovieInputSize = 0;
  return 0;
}

VORNA_FUZZ_SEEDS(movie_clip) {
  FuzzSeeds seeds;
  struct SSeed {
    int width, height, frames, keyInterval, quantiser;
  } recipes[] = {{16, 16, 3, 1, 2}, {32, 16, 10, 4, 8}, {48, 32, 6, 3, 31}, {16, 32, 1, 1, 4}, {18, 6, 3, 1, 4}};
  for (const SSeed& s : recipes) {
    movieclips::SClipRecipe recipe;
    recipe.nWidth = s.width;
    recipe.nHeight = s.height;
    recipe.nFrames = s.frames;
    recipe.nKeyInterval = s.keyInterval;
    recipe.nQuantiser = s.quantiser;
    for (int k = 0; k < s.frames; ++k) recipe.colours.push_back(XxxDivxFakeColour(k));
    const std::vector<BYTE> clip = movieclips::WriteClip(recipe);
    if (!clip.empty()) seeds.emplace_back(clip.begin(), clip.end());
  }
  return seeds;
}
