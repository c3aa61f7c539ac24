// GUI frames drawn by the OpenGL backend on the display of the test run: a
// read-back of the back buffer at the end of each frame (its parts as
// reference pictures), and a fixture that starts a 320 x 240 GUI on that
// backend (skipped without the backend or a display).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/device/W3Device.h"
#include "engine/device/W3OverlayPainter.h"
#include "engine/tests/GoldenPicture.h"
#include "gui/Gui.h"
#include "gui/tests/GuiSystemFixture.h"
#include "platform/tests/D3D9GlFixture.h"
#include "VornaTestPaths.h"

namespace gui_test {

// Rows of read-back pixels (0x00RRGGBB, top row first) as an opaque
// reference picture.
inline SGoldenPicture GuiPixelsPicture(UINT width, UINT height, const std::vector<DWORD>& pixels) {
  SGoldenPicture picture;
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  picture.bgra.reserve(pixels.size() * 4);
  for (DWORD p : pixels) {
    for (int i = 0; i < 3; ++i) picture.bgra.push_back(static_cast<unsigned char>(p >> (8 * i)));
    picture.bgra.push_back(255);
  }
  return picture;
}

// Holds a picture against its reference, a TGA file at sourcePath under the
// source tree: empty when they are alike, else what differs (the pictures
// are kept under the build's "golden" folder by name). With
// VORNA_GUI_GOLDEN_REMAKE=1 the picture is written as the reference instead
// and *written is set (false when it could not be written: an error text).
inline std::string GuiCheckReference(const SGoldenPicture& shown, const std::string& sourcePath, const char* name,
                                     bool* written) {
  const std::string reference = std::string(VORNA_SOURCE_DIR) + "/" + sourcePath;
  *written = false;
  const char* remake = std::getenv("VORNA_GUI_GOLDEN_REMAKE");
  if (remake != nullptr && std::string(remake) == "1") {
    if (!GoldenWriteTga(reference, shown, true)) return "could not write " + reference;
    *written = true;
    return std::string();
  }
  return GoldenCompare(shown, reference, std::string(VORNA_BUILD_DIR) + "/golden", name);
}

// Reads the back buffer (RGB) at the end of the frame, before the scene
// ends and the frame is presented.
class CGuiReadBack : public CW3OverlayPainter {
 public:
  void Paint() override {
    if (draw) draw();
    pixels.clear();
    IDirect3DDevice9* device = GetDevice()->GetD3DDevice();
    IDirect3DSurface9* back = nullptr;
    IDirect3DSurface9* copy = nullptr;
    if (device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back) != D3D_OK) return;
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    width = desc.Width;
    height = desc.Height;
    if (device->CreateOffscreenPlainSurface(width, height, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr) ==
            D3D_OK &&
        device->GetRenderTargetData(back, copy) == D3D_OK) {
      D3DLOCKED_RECT locked{};
      if (copy->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
        pixels = vorna_gl_test::GlLockedRows(locked, width, height);
        copy->UnlockRect();
      }
    }
    if (copy != nullptr) copy->Release();
    back->Release();
  }
  DWORD At(UINT x, UINT y) const { return pixels.at(static_cast<size_t>(y) * width + x); }
  // The part of the frame of pictureWidth x pictureHeight from (left, top)
  // as a reference picture (opaque).
  SGoldenPicture Picture(UINT left, UINT top, UINT pictureWidth, UINT pictureHeight) const {
    std::vector<DWORD> part;
    part.reserve(static_cast<size_t>(pictureWidth) * pictureHeight);
    for (UINT y = top; y < top + pictureHeight; ++y) {
      for (UINT x = left; x < left + pictureWidth; ++x) part.push_back(At(x, y));
    }
    return GuiPixelsPicture(pictureWidth, pictureHeight, part);
  }
  // The whole frame as a reference picture.
  SGoldenPicture Frame() const { return GuiPixelsPicture(width, height, pixels); }

  // Drawn into the frame before it is read.
  std::function<void()> draw;
  std::vector<DWORD> pixels;
  UINT width = 0;
  UINT height = 0;
};

// A GUI on the OpenGL backend at 320 x 240 whose frames m_ReadBack reads.
// A test class puts its files in PrepareFiles (before the GUI starts) and
// lets go of what it holds in ReleaseHeld (before the GUI ends).
class GuiGlFixture : public GuiSystemFixture {
 protected:
  void SetUp() override {
    if (const char* reason = vorna_gl_test::GlUnavailableReason()) GTEST_SKIP() << reason;
    GuiSystemFixture::SetUp();
    XxxSetD3DBackend(EXxxD3DBackend::OpenGL);
    XxxSetD3DWindowsHidden(true);
    m_bGl = true;
    PrepareFiles();
    if (HasFatalFailure()) return;
    const char* title = Title();
    const DWORD result =
        GuiInit(true, &m_Files, nullptr, nullptr, title, static_cast<INT>(std::strlen(title)), nullptr);
    // The device is the first OpenGL context of the run's display.
    if (result != GUI_OK) GTEST_SKIP() << "no OpenGL 3.3 device on this display: 0x" << std::hex << result;
    ASSERT_EQ(GuiSetResolution(320, 240, false), GUI_OK);
    g_pGui->m_pDevice->SetOverlayPainter(&m_ReadBack);
  }
  void TearDown() override {
    if (!m_bGl) return;
    if (g_pGui != nullptr && g_pGui->m_pDevice != nullptr) g_pGui->m_pDevice->SetOverlayPainter(nullptr);
    ReleaseHeld();
    GuiDone();
    GuiSystemFixture::TearDown();
    XxxSetD3DBackend(EXxxD3DBackend::Null);
    XxxSetD3DWindowsHidden(false);
    XxxSetHeadlessScreenSize(1920, 1080);
  }

  virtual const char* Title() const { return "Vorna"; }
  virtual void PrepareFiles() {}
  virtual void ReleaseHeld() {}

  bool m_bGl = false;
  CGuiReadBack m_ReadBack;
};

}  // namespace gui_test
