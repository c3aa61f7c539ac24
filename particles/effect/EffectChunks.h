// The tagged chunks of effect files: a 32-bit tag and a 32-bit size, both
// little-endian, then size bytes of payload. A tag's first character is the
// most significant byte, so the characters appear reversed in the file.
#pragma once

#include <cstddef>
#include <cstring>

#include "platform/win32/Win32Types.h"

inline constexpr DWORD PARTICLE_TAG_EFFECT = 0x45465820u;       // 'EFX '
inline constexpr DWORD PARTICLE_TAG_SCRIPT = 0x45534352u;       // 'ESCR'
inline constexpr DWORD PARTICLE_TAG_CURVES = 0x43524C53u;       // 'CRLS'
inline constexpr DWORD PARTICLE_TAG_CURVE_LIST = 0x43524C44u;   // 'CRLD'
inline constexpr DWORD PARTICLE_TAG_CURVE = 0x43525645u;        // 'CRVE'
inline constexpr DWORD PARTICLE_TAG_CURVE_NAME = 0x4352564Eu;   // 'CRVN'
inline constexpr DWORD PARTICLE_TAG_CURVE_DATA = 0x43525644u;   // 'CRVD'
inline constexpr DWORD PARTICLE_TAG_CURVE_POINTS = 0x43525650u;  // 'CRVP'

inline DWORD EffectChunkWord(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}

inline float EffectChunkFloat(const BYTE* p) {
  const DWORD bits = EffectChunkWord(p);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Walks the chunks of a payload. Next stops at the payload's end, at a
// header cut short and at a chunk whose size runs past the payload: the walk
// ends there and nothing after it is read.
class CEffectChunkWalk {
 public:
  CEffectChunkWalk(const BYTE* pData, std::size_t size) : m_pData(pData), m_Size(pData != nullptr ? size : 0) {}

  // The next whole chunk: its tag, payload and size.
  bool Next(DWORD* pTag, const BYTE** ppPayload, std::size_t* pSize) {
    if (m_Size - m_At < 8) return false;
    const DWORD tag = EffectChunkWord(m_pData + m_At);
    const std::size_t size = EffectChunkWord(m_pData + m_At + 4);
    if (size > m_Size - m_At - 8) {
      m_At = m_Size;
      return false;
    }
    *pTag = tag;
    *ppPayload = m_pData + m_At + 8;
    *pSize = size;
    m_At += 8 + size;
    return true;
  }

 private:
  const BYTE* m_pData;
  std::size_t m_Size;
  std::size_t m_At = 0;
};
