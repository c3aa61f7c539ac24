// A stored picture: its size, row pitch (or byte size of a compressed
// picture), Direct3D 9 format number and its own copy of the pixel bytes.
#pragma once

#include "platform/win32/Win32Types.h"

class CW3Device;
struct IDirect3DSurface9;

class CW3Image {
 public:
  CW3Image() = default;
  CW3Image(const CW3Image& other) { CopyFrom(other); }
  CW3Image& operator=(const CW3Image& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }
  ~CW3Image() { Free(); }

  // Drops the pixels and zeroes the description.
  void Clear();
  // Drops the pixels only.
  void Free();
  // Takes a copy of the description and of dwSize pixel bytes (none when
  // pPixels is null or dwSize is 0).
  void Set(DWORD dwWidth, DWORD dwHeight, DWORD dwPitch, DWORD dwFormat, const void* pPixels,
           DWORD dwSize);
  void CopyFrom(const CW3Image& other);
  // The pixels of a surface as it is locked: its pitch, and pitch bytes for
  // every row (every row of 4 x 4 blocks for DXT1 to DXT5).
  DWORD CopyFromSurface(IDirect3DSurface9* surface);
  // An image file scaled into a surface of width x height (each rounded up
  // to a multiple of 4) in format, then copied.
  DWORD LoadFile(const char* fileName, CW3Device* device, UINT width, UINT height, DWORD format);
  bool IsCompressed() const;
  // Width, height, pitch and pixel bytes all present.
  bool IsComplete() const { return m_dwWidth != 0 && m_dwHeight != 0 && m_dwPitch != 0 && m_dwSize != 0; }

  DWORD m_dwWidth = 0;
  DWORD m_dwHeight = 0;
  DWORD m_dwPitch = 0;
  DWORD m_dwFormat = 0;
  BYTE* m_pPixels = nullptr;
  DWORD m_dwSize = 0;
};
