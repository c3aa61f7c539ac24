#include "engine/W3Image.h"

#include <cstring>

#include "core/MemoryControl.h"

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
