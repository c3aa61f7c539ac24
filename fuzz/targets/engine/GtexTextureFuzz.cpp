// Texture files from data folders: CW3Texture::LoadFromMemory on the
// recording Direct3D backend (GTEX images, anything else through the image
// loader). The first byte chooses the call (bits 0-1: at most 0, 1, 2 or 3
// levels; bit 2: the engine's maximum texture size 64, else 2048); the file
// follows it. The device takes textures as large as the image reader reads
// (XXX_D3DX_MAX_IMAGE_SIDE, the OpenGL backend's real limit under Mesa's
// software renderer too): a small file must not make the reader allocate
// what its bytes cannot fill, and a run under libFuzzer's memory limits
// reports it.
// A GTEX image that loads is written again and must read back with the same
// levels.
#include <cstdlib>
#include <cstring>

#include "engine/device/W3Device.h"
#include "engine/texture/W3GtexWriter.h"
#include "engine/texture/W3Texture.h"
#include "fuzz/FuzzSupport.h"
#include "platform/d3d9/D3D9Null.h"
#include "platform/d3d9/D3DXImage.h"
#include "platform/tests/ImageFileFixtures.h"

namespace {

// The device, kept for the whole run, with the largest texture the image
// reader reads.
CW3Device* Device() {
  static CW3Device* device = [] {
    SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
    config.caps.MaxTextureWidth = config.caps.MaxTextureHeight = XXX_D3DX_MAX_IMAGE_SIDE;
    XxxD3DNullConfigure(config);
    return FuzzCreateRecordingDevice();
  }();
  return device;
}

bool Read(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return false;
  CW3Device* device = Device();
  const BYTE mode = data[0];
  const BYTE* file = data + 1;
  const UINT fileSize = static_cast<UINT>(size - 1);
  device->m_dwMaxTextureSize = (mode & 4) != 0 ? 64 : 2048;
  const UINT levels = mode & 3;

  CW3Texture* texture = new CW3Texture(device);
  const DWORD result = texture->LoadFromMemory(file, fileSize, levels);
  XxxD3DNullClearCalls();
  IDirect3DTexture9* loaded = texture->PeekD3DTexture();
  if (result != XXX_OK) {
    // A refused file leaves no texture behind.
    if (loaded != nullptr) std::abort();
    texture->Destroy();
    return false;
  }
  if (loaded == nullptr || (levels != 0 && loaded->GetLevelCount() > levels)) std::abort();
  if (fileSize >= 6 && std::memcmp(file, "GTEX00", 6) == 0) {
    std::vector<BYTE> written;
    if (W3WriteGtex(loaded, texture->GetImageInfo(), &written) != XXX_OK) std::abort();
    CW3Texture* again = new CW3Texture(device);
    if (again->ReadGtex(written.data(), static_cast<UINT>(written.size()), 0) != XXX_OK ||
        again->PeekD3DTexture()->GetLevelCount() != loaded->GetLevelCount()) {
      std::abort();
    }
    again->Destroy();
  }
  texture->Destroy();
  XxxD3DNullClearCalls();
  return true;
}

void PutWord(FuzzBytes* out, DWORD value) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A GTEX image of square levels side, side / 2, ... with the stored pitch
// (or DXT size) of each level as given.
FuzzBytes Gtex(BYTE mode, D3DFORMAT format, DWORD side, DWORD count, bool dxt, DWORD padding) {
  FuzzBytes out = {mode, 'G', 'T', 'E', 'X', '0', '0'};
  PutWord(&out, format);
  PutWord(&out, count);
  for (DWORD v : {side, side, 1u, count, static_cast<DWORD>(format), 3u, 2u}) PutWord(&out, v);
  for (DWORD i = 0; i < count; ++i) {
    const DWORD s = side >> i > 0 ? side >> i : 1;
    const DWORD sizeWord = dxt ? ((s + 3) / 4) * ((s + 3) / 4) * (format == D3DFMT_DXT1 ? 8 : 16) : s * 4 + padding;
    PutWord(&out, s);
    PutWord(&out, s);
    PutWord(&out, sizeWord);
    const DWORD bytes = dxt ? sizeWord : sizeWord * s;
    for (DWORD b = 0; b < bytes; ++b) out.push_back(static_cast<std::uint8_t>(b * 7 + i));
  }
  return out;
}

}  // namespace

VORNA_FUZZ_TARGET(gtex_texture) {
  FuzzRunReader([&] { return Read(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(gtex_texture) {
  namespace fx = image_fixtures;
  FuzzSeeds seeds = {
      Gtex(0, D3DFMT_A8R8G8B8, 2, 2, false, 0),
      Gtex(0, D3DFMT_A8R8G8B8, 8, 4, false, 4),
      Gtex(3, D3DFMT_A8R8G8B8, 128, 8, false, 0),
      Gtex(4 | 3, D3DFMT_A8R8G8B8, 128, 8, false, 0),
      Gtex(0, D3DFMT_DXT1, 8, 4, true, 0),
      Gtex(1, D3DFMT_DXT5, 16, 5, true, 0),
      Gtex(0, D3DFMT_X8R8G8B8, 1, 1, false, 0),
  };
  FuzzBytes tga = {1};
  const fx::Bytes image = fx::Tga(2, 32, 0x28, 3, 2, fx::Bytes(3 * 2 * 4, 0x7F));
  tga.insert(tga.end(), image.begin(), image.end());
  seeds.push_back(tga);
  return seeds;
}
