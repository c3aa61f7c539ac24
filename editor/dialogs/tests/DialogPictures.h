// The dialogs' reference pictures: a window as the records draw it, and
// the comparison with its picture in editor/dialogs/tests/fixtures/ (made
// once and looked at; remade only with VORNA_EDITOR_GOLDEN_REMAKE=1).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "engine/tests/GoldenPicture.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Types.h"

namespace dialogtest {

// The window and its children as the records paint them (false, and the
// picture left empty, when it cannot be captured).
inline bool CaptureDialogPicture(HWND window, SGoldenPicture* picture) {
  std::vector<DWORD> pixels;
  if (!XxxCaptureWindowPicture(window, &pixels, &picture->width, &picture->height)) return false;
  picture->bgra.clear();
  picture->bgra.reserve(pixels.size() * 4);
  for (DWORD pixel : pixels) {
    picture->bgra.push_back(static_cast<unsigned char>(pixel));
    picture->bgra.push_back(static_cast<unsigned char>(pixel >> 8));
    picture->bgra.push_back(static_cast<unsigned char>(pixel >> 16));
    picture->bgra.push_back(255);
  }
  return true;
}

// The picture against fixtures/<name>.tga; a difference is kept under the
// build folder's "golden-kept".
inline void ExpectReferencePicture(const SGoldenPicture& picture, const char* name) {
  const std::string reference = VornaSourcePath((std::string("/editor/dialogs/tests/fixtures/") + name + ".tga").c_str());
  const char* remake = std::getenv("VORNA_EDITOR_GOLDEN_REMAKE");
  if (remake != nullptr && std::strcmp(remake, "1") == 0) {
    ASSERT_TRUE(GoldenWriteTga(reference, picture, true));
    return;
  }
  const std::string difference = GoldenCompare(picture, reference, std::string(VORNA_BUILD_DIR) + "/golden-kept", name);
  EXPECT_TRUE(difference.empty()) << difference;
}

}  // namespace dialogtest
