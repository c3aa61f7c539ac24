/*
 * Turns a Direct3D texture into the bytes of a GTEX image in the caller's vector. One overload
 * takes the texture and a description of its source; the other gets both from a CW3Texture and
 * passes them on. Levels are locked, copied row by row and unlocked in turn, from the largest
 * down.
 */
#include "engine/texture/W3GtexWriter.h"

#include <cstring>

#include "engine/device/W3DeviceResults.h"
#include "engine/texture/W3Texture.h"
#include "platform/d3d9/D3D9Formats.h"

namespace {

// Writes the low byte first on any machine, by shifting rather than copying memory.
void PutWord(std::vector<BYTE>* out, DWORD value) {
  const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                         static_cast<BYTE>(value >> 24)};
  out->insert(out->end(), bytes, bytes + 4);
}

}  // namespace

DWORD W3WriteGtex(IDirect3DTexture9* texture, const D3DXIMAGE_INFO& info, std::vector<BYTE>* out) {
  if (texture == nullptr || out == nullptr) return W3_E_INVALIDARG;
  out->clear();
  D3DSURFACE_DESC desc{};
  HRESULT hr = texture->GetLevelDesc(0, &desc);
  if (FAILED(hr)) return W3MapD3DError(hr);
  const DWORD levels = texture->GetLevelCount();
  const char magic[] = "GTEX00";
  // Six bytes, without the terminating zero of the string.
  out->insert(out->end(), magic, magic + 6);
  PutWord(out, static_cast<DWORD>(desc.Format));
  PutWord(out, levels);
  const DWORD fields[7] = {info.Width,  info.Height, info.Depth, info.MipLevels, static_cast<DWORD>(info.Format),
                           static_cast<DWORD>(info.ResourceType), static_cast<DWORD>(info.ImageFileFormat)};
  for (DWORD field : fields) PutWord(out, field);
  const bool dxt = W3IsDxtFormat(desc.Format);
  for (DWORD level = 0; level < levels; ++level) {
    D3DSURFACE_DESC levelDesc{};
    hr = texture->GetLevelDesc(level, &levelDesc);
    if (FAILED(hr)) return W3MapD3DError(hr);
    const UINT rowBytes = XxxD3DPackedRowBytes(levelDesc.Format, levelDesc.Width);
    const UINT rows = XxxD3DRowCount(levelDesc.Format, levelDesc.Height);
    PutWord(out, levelDesc.Width);
    PutWord(out, levelDesc.Height);
    // For blocks the word is the size of the level, otherwise the bytes of one row: a 16 x 16
    // level gives 32 x 4 = 128 as DXT1 and 64 with 32 bits a pixel. ReadGtex relies on the same
    // distinction.
    PutWord(out, dxt ? rowBytes * rows : rowBytes);
    D3DLOCKED_RECT locked{};
    hr = texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY);
    if (FAILED(hr)) return W3MapD3DError(hr);
    const BYTE* bits = static_cast<const BYTE*>(locked.pBits);
    for (UINT row = 0; row < rows; ++row) {
      const BYTE* from = bits + static_cast<std::size_t>(row) * static_cast<std::size_t>(locked.Pitch);
      out->insert(out->end(), from, from + rowBytes);
    }
    hr = texture->UnlockRect(level);
    if (FAILED(hr)) return W3MapD3DError(hr);
  }
  return XXX_OK;
}

DWORD W3WriteGtex(CW3Texture* texture, std::vector<BYTE>* out) {
  if (texture == nullptr) return W3_E_INVALIDARG;
  // Has to come before GetImageInfo, as a deferred texture gets its description only when it is
  // loaded.
  IDirect3DTexture9* d3d = texture->GetD3DTexture(0);
  if (d3d == nullptr) return W3_E_TEXTUREUNUSABLE;
  return W3WriteGtex(d3d, texture->GetImageInfo(), out);
}
