/*
 * Copies pixel bytes into a buffer the image owns and describes them by size, pitch and format.
 * Set does the copying for every way in: CopyFrom passes another image, CopyFromSurface a locked
 * surface, and LoadFile lets D3DX scale a file into a temporary surface that CopyFromSurface then
 * reads.
 */
#include "engine/W3Image.h"

#include <cstring>

#include "core/memory/MemoryControl.h"
#include "engine/device/W3Device.h"
#include "engine/texture/W3Texture.h"
#include "platform/d3d9/D3D9Formats.h"
#include "platform/d3d9/D3DXImage.h"

void CW3Image::Free() {
  XxxFree(m_pPixels);
  m_pPixels = nullptr;
  m_dwSize = 0;
}

void CW3Image::Clear() {
  Free();
  m_dwWidth = m_dwHeight = m_dwPitch = m_dwFormat = 0;
}

void CW3Image::Set(DWORD dwWidth, DWORD dwHeight, DWORD dwPitch, DWORD dwFormat, const void* pPixels,
                   DWORD dwSize) {
  // The copy is made before Free, so that pPixels may point into this image's own pixels.
  BYTE* copy = nullptr;
  if (pPixels != nullptr && dwSize != 0) {
    copy = static_cast<BYTE*>(XxxAlloc(dwSize, XXX_ALLOC_ZEROFILL, "", __LINE__, nullptr, nullptr));
    std::memcpy(copy, pPixels, dwSize);
  }
  Free();
  m_dwWidth = dwWidth;
  m_dwHeight = dwHeight;
  m_dwPitch = dwPitch;
  m_dwFormat = dwFormat;
  m_pPixels = copy;
  m_dwSize = copy != nullptr ? dwSize : 0;
}

void CW3Image::CopyFrom(const CW3Image& other) {
  Set(other.m_dwWidth, other.m_dwHeight, other.m_dwPitch, other.m_dwFormat, other.m_pPixels, other.m_dwSize);
}

bool CW3Image::IsCompressed() const { return W3IsDxtFormat(static_cast<D3DFORMAT>(m_dwFormat)); }

DWORD CW3Image::CopyFromSurface(IDirect3DSurface9* surface) {
  // Cleared first, so that every failure below leaves an empty image and not the former picture.
  Clear();
  if (surface == nullptr) return W3_E_INVALIDARG;
  D3DSURFACE_DESC desc{};
  HRESULT hr = surface->GetDesc(&desc);
  if (FAILED(hr)) return W3ResultOf(hr);
  D3DLOCKED_RECT locked{};
  hr = surface->LockRect(&locked, nullptr, D3DLOCK_READONLY);
  if (FAILED(hr)) return W3ResultOf(hr);
  // Whole locked rows, so that the stored pitch describes the stored bytes.
  const unsigned long long bytes =
      static_cast<unsigned long long>(locked.Pitch) * XxxD3DRowCount(desc.Format, desc.Height);
  // The size is worked out in 64 bits, since m_dwSize holds only 32; the lock has to be undone on
  // this path too.
  if (locked.Pitch <= 0 || bytes == 0 || bytes > 0xFFFFFFFFull) {
    surface->UnlockRect();
    return W3_E_INVALIDARG;
  }
  Set(desc.Width, desc.Height, static_cast<DWORD>(locked.Pitch), desc.Format, locked.pBits, static_cast<DWORD>(bytes));
  surface->UnlockRect();
  return XXX_OK;
}

DWORD CW3Image::LoadFile(const char* fileName, CW3Device* device, UINT width, UINT height, DWORD format) {
  if (fileName == nullptr || device == nullptr) return W3_E_INVALIDARG;
  D3DXIMAGE_INFO info{};
  // A file that D3DX cannot read as a picture ends here, before a surface is made; the image keeps
  // what it held.
  HRESULT hr = D3DXGetImageInfoFromFileA(fileName, &info);
  if (FAILED(hr)) return W3MapD3DError(hr);
  IDirect3DSurface9* surface = nullptr;
  // Rounding up to whole 4 x 4 blocks makes 30 x 64 into 32 x 64.
  DWORD result = device->CreateOffscreenPlainSurface((width + 3) & ~3u, (height + 3) & ~3u, static_cast<D3DFORMAT>(format),
                                                     D3DPOOL_SCRATCH,
                                                     &surface);
  if (result != XXX_OK) return result;
  hr = D3DXLoadSurfaceFromFileA(surface, nullptr, nullptr, fileName, nullptr, D3DX_FILTER_LINEAR, 0, nullptr);
  result = FAILED(hr) ? W3MapD3DError(hr) : CopyFromSurface(surface);
  surface->Release();
  return result;
}
