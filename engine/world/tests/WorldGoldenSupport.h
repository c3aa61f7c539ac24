// What the ground's OpenGL picture tests share: closing the scene's device
// and textures, reading the frame back, going back to the recording
// backend, and the check against a reference picture in
// engine/world/tests/fixtures.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3Display.h"
#include "engine/tests/GoldenPicture.h"
#include "engine/texture/W3Texture.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/tests/D3D9GlFixture.h"

namespace vorna_world_golden {

// Releases the scene's textures and empties their places.
template <std::size_t N>
void ReleaseTextures(CW3Texture* (&textures)[N]) {
  for (CW3Texture*& t : textures) {
    if (t != nullptr) t->Release();
    t = nullptr;
  }
}

// Shuts the device down and releases the display, so that the next frame
// can open them again (on another backend).
inline void CloseDevice(CW3Device** ppDevice, CW3Display* pDisplay) {
  if (*ppDevice != nullptr) {
    (*ppDevice)->Shutdown();
    delete *ppDevice;
    *ppDevice = nullptr;
  }
  pDisplay->Release();
}

// The device's back buffer of the frame being drawn, side x side pixels,
// opaque; empty when it cannot be read.
inline SGoldenPicture ReadBackBuffer(CW3Device* pDevice, UINT side) {
  SGoldenPicture picture;
  IDirect3DDevice9* device = pDevice->GetD3DDevice();
  IDirect3DSurface9* back = nullptr;
  IDirect3DSurface9* copy = nullptr;
  if (device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back) == D3D_OK &&
      device->CreateOffscreenPlainSurface(side, side, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr) == D3D_OK &&
      device->GetRenderTargetData(back, copy) == D3D_OK) {
    D3DLOCKED_RECT locked{};
    if (copy->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
      const std::vector<DWORD> pixels = vorna_gl_test::GlLockedRows(locked, side, side);
      copy->UnlockRect();
      picture.width = picture.height = static_cast<int>(side);
      for (DWORD p : pixels) {
        picture.bgra.push_back(static_cast<unsigned char>(p & 0xFF));
        picture.bgra.push_back(static_cast<unsigned char>((p >> 8) & 0xFF));
        picture.bgra.push_back(static_cast<unsigned char>((p >> 16) & 0xFF));
        picture.bgra.push_back(255);
      }
    }
  }
  if (copy != nullptr) copy->Release();
  if (back != nullptr) back->Release();
  return picture;
}

// The OpenGL backend, its windows hidden, for the next device.
inline void UseOpenGlBackend() {
  XxxSetD3DBackend(EXxxD3DBackend::OpenGL);
  XxxSetD3DWindowsHidden(true);
}

// Back to the recording backend and the default screen after an OpenGL
// frame (the device already released).
inline void UseRecordingBackend() {
  XxxSetD3DBackend(EXxxD3DBackend::Null);
  XxxSetD3DWindowsHidden(false);
  XxxSetHeadlessScreenSize(1920, 1080);
}

// The picture against engine/world/tests/fixtures/<name>.tga, the
// differences kept in the build folder's golden/; with the environment
// variable remake set to 1 the reference is written instead and the test
// skipped.
inline void ExpectMatchesReference(const SGoldenPicture& picture, const char* name, const char* remake) {
  const std::string reference = std::string(VORNA_SOURCE_DIR) + "/engine/world/tests/fixtures/" + name + ".tga";
  if (const char* value = std::getenv(remake); value != nullptr && *value == '1') {
    ASSERT_TRUE(GoldenWriteTga(reference, picture, true));
    GTEST_SKIP() << "wrote " << reference;
  }
  const std::string why = GoldenCompare(picture, reference, std::string(VORNA_BUILD_DIR) + "/golden", name);
  EXPECT_TRUE(why.empty()) << why;
}

}  // namespace vorna_world_golden
