// Image files from data folders and scenario packages made into textures:
// D3DXCreateTextureFromFileInMemoryEx over the recording Direct3D backend
// (at the OpenGL backend's real texture limit),
// with its image information and a load into a small surface. The first
// byte chooses the call's arguments (bit 0: the full mip chain with box
// mips, else one level; bit 1: DXT3 textures, bit 2: R5G6B5 textures, else
// the file's format; bit 3: linear scaling, else none; bit 4: the file's size
// as it is, else powers of two); the file follows it.
#include <cstdlib>
#include <cstdio>

#include "fuzz/FuzzSupport.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/D3D9Interfaces.h"
#include "platform/d3d9/D3D9Null.h"
#include "platform/d3d9/D3DXImage.h"
#include "platform/tests/ImageFileFixtures.h"
#include "platform/win32/Win32Windows.h"

namespace {

LRESULT IgnoreMessages(HWND, UINT, WPARAM, LPARAM) { return 0; }

// The window, Direct3D and the device, kept for the whole run.
HWND g_Window = nullptr;
IDirect3D9* g_Direct3D = nullptr;

IDirect3DDevice9* Device() {
  static IDirect3DDevice9* device = [] {
    // Textures as large as the image reader reads (the largest the OpenGL
    // backend offers under Mesa's software renderer too): every picture the
    // header admits is decoded, so that one whose bytes cannot hold it but
    // make the decoder allocate for it is found under libFuzzer's memory
    // limits.
    SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
    config.caps.MaxTextureWidth = config.caps.MaxTextureHeight = XXX_D3DX_MAX_IMAGE_SIDE;
    XxxD3DNullConfigure(config);
    XxxSetD3DBackend(EXxxD3DBackend::Null);
    HWND window = g_Window =
        XxxCreateHeadlessWindow(nullptr, WS_OVERLAPPEDWINDOW, 0, RECT{0, 0, 64, 64}, IgnoreMessages);
    IDirect3D9* d3d = g_Direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    IDirect3DDevice9* created = nullptr;
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = 64;
    p.BackBufferHeight = 64;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_COPY;
    p.hDeviceWindow = window;
    p.Windowed = TRUE;
    if (d3d == nullptr ||
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &created) != D3D_OK) {
      std::abort();
    }
    return created;
  }();
  return device;
}

bool Read(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return false;
  IDirect3DDevice9* device = Device();
  const BYTE mode = data[0];
  const BYTE* file = data + 1;
  const UINT fileSize = static_cast<UINT>(size - 1);

  D3DXIMAGE_INFO info{};
  const HRESULT described = D3DXGetImageInfoFromFileInMemory(file, fileSize, &info);
  if (described != D3D_OK && described != D3DXERR_INVALIDDATA) std::abort();
  if (described != D3D_OK) {
    // What the header refuses, the loader refuses the same way.
    IDirect3DTexture9* texture = nullptr;
    if (D3DXCreateTextureFromFileInMemoryEx(device, file, fileSize, D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                            D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0,
                                            nullptr, nullptr, &texture) != D3DXERR_INVALIDDATA ||
        texture != nullptr) {
      std::abort();
    }
    return false;
  }
  if (info.Width == 0 || info.Height == 0 || info.Width > XXX_D3DX_MAX_IMAGE_SIDE ||
      info.Height > XXX_D3DX_MAX_IMAGE_SIDE) {
    std::abort();
  }

  const UINT levels = (mode & 1) != 0 ? 0 : 1;
  const D3DFORMAT format = (mode & 2) != 0 ? D3DFMT_DXT3 : (mode & 4) != 0 ? D3DFMT_R5G6B5 : D3DFMT_UNKNOWN;
  const DWORD filter = (mode & 8) != 0 ? D3DX_FILTER_LINEAR : D3DX_FILTER_NONE;
  const UINT side = (mode & 16) != 0 ? D3DX_DEFAULT_NONPOW2 : D3DX_DEFAULT;
  D3DXIMAGE_INFO loaded{};
  IDirect3DTexture9* texture = nullptr;
  const HRESULT result = D3DXCreateTextureFromFileInMemoryEx(
      device, file, fileSize, side, side, levels, 0, format, D3DPOOL_MANAGED, filter,
      levels == 1 ? D3DX_FILTER_NONE : D3DX_FILTER_BOX, 0, &loaded, nullptr, &texture);
  XxxD3DNullClearCalls();
  if (FAILED(result)) {
    if (texture != nullptr) std::abort();
    return false;
  }
  if (texture == nullptr || loaded.Width != info.Width || loaded.Height != info.Height ||
      loaded.Format != info.Format) {
    std::abort();
  }
  texture->Release();

  IDirect3DSurface9* surface = nullptr;
  if (device->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &surface, nullptr) != D3D_OK) {
    std::abort();
  }
  const HRESULT into = D3DXLoadSurfaceFromFileInMemory(surface, nullptr, nullptr, file, fileSize, nullptr,
                                                       D3DX_FILTER_LINEAR, 0, nullptr);
  surface->Release();
  XxxD3DNullClearCalls();
  if (into != D3D_OK) {
    std::fprintf(stderr, "the file that made a texture did not load into a surface: 0x%08X\n",
                 static_cast<unsigned>(into));
    std::abort();
  }
  return true;
}

}  // namespace

VORNA_FUZZ_TARGET(image_texture) {
  FuzzRunReader([&] { return Read(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(image_texture) {
  namespace fx = image_fixtures;
  fx::Bytes rgba(8 * 8 * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 37);
  fx::Bytes rgb(8 * 8 * 3);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 11);
  const std::vector<fx::Bytes> files = {
      fx::Tga(2, 32, 0x08, 2, 2, {255, 0, 0, 255, 255, 255, 255, 128, 0, 0, 255, 255, 0, 255, 0, 0}),
      fx::Tga(2, 24, 0x20, 3, 2, fx::Bytes(18, 77)),
      fx::Tga(2, 16, 0x21, 2, 2, {0x00, 0xFC, 0xE0, 0x03, 0x1F, 0x80, 0xFF, 0xFF}),
      fx::Tga(3, 8, 0x20, 4, 4, fx::Bytes(16, 200)),
      fx::Tga(1, 8, 0x30, 2, 2, {0, 1, 2, 3}, 16, {0x00, 0xFC, 0xE0, 0x03, 0x1F, 0x80, 0xFF, 0x7F}),
      fx::Tga(10, 24, 0x00, 2, 2, {0x82, 0, 0, 255, 0x00, 255, 0, 0}),
      fx::Tga(10, 16, 0x21, 2, 2, {0x81, 0x00, 0xFC, 0x01, 0x1F, 0x80, 0xFF, 0x7F}, 0, {}, 0, 3),
      fx::Bmp24(3, 2, fx::Bytes(18, 40)),
      fx::Png(8, 8, rgba),
      fx::Jpeg(8, 8, rgb),
      fx::Dds(8, 8, 4, fx::DdsFourCC("DXT1"),
              {fx::Repeat(fx::Dxt1Solid(0xF800), 4), fx::Dxt1Solid(0x07E0), fx::Dxt1Solid(0x001F),
               fx::Dxt1Solid(0xFFFF)}),
      fx::Dds(8, 8, 2, fx::DdsFourCC("DXT3"), {fx::Repeat(fx::Dxt3Solid(0x1234, 7), 4), fx::Dxt3Solid(0x4321, 9)}),
      fx::Dds(4, 4, 0, fx::DdsFourCC("DXT5"), {fx::Dxt5Solid(0xABCD, 0x60)}),
      fx::Dds(2, 2, 0, fx::DdsArgb32(), {fx::Bytes(16, 0x5A)}),
      // Map preview pictures, wider than high and higher than wide.
      fx::Bmp24(40, 10, fx::Bytes(40 * 10 * 3, 90)),
      fx::Bmp24(10, 40, fx::Bytes(10 * 40 * 3, 150)),
      fx::Png(40, 10, fx::Bytes(40 * 10 * 4, 210)),
      fx::Tga(2, 24, 0x20, 10, 40, fx::Bytes(10 * 40 * 3, 60)),
      fx::Jpeg(40, 10, fx::Bytes(40 * 10 * 3, 120)),
  };
  FuzzSeeds seeds;
  const std::uint8_t modes[] = {0x00, 0x03, 0x09, 0x14};
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (std::uint8_t mode : modes) {
      FuzzBytes seed = {mode};
      seed.insert(seed.end(), files[i].begin(), files[i].end());
      seeds.push_back(std::move(seed));
    }
  }
  return seeds;
}
