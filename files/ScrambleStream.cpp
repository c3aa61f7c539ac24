#include "files/ScrambleStream.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr QWORD kFnvOffset = 0xCBF29CE484222325ull;
constexpr QWORD kFnvPrime = 0x100000001B3ull;
constexpr QWORD kZeroSeed = 0x9E3779B97F4A7C15ull;
constexpr QWORD kOutputMultiplier = 0x2545F4914F6CDD1Dull;

QWORD Fnv1a64(const BYTE* p, int n, QWORD hash) {
  for (int i = 0; i < n; ++i) {
    hash ^= p[i];
    hash *= kFnvPrime;
  }
  return hash;
}

// The bytes of a word in the other order: the key stream's bytes are the
// word's least significant first.
QWORD ByteSwap64(QWORD value) {
  QWORD swapped = 0;
  for (int i = 0; i < 8; ++i) swapped |= ((value >> (8 * i)) & 0xFFu) << (8 * (7 - i));
  return swapped;
}

QWORD PairHash(const SArchiveKey& a, const SArchiveKey& b) {
  return Fnv1a64(b.bytes, 16, Fnv1a64(a.bytes, 16, kFnvOffset));
}

}  // namespace

CScrambleKeyStream::CScrambleKeyStream(const SArchiveKey& key) {
  m_qwState = Fnv1a64(key.bytes, 16, kFnvOffset);
  if (m_qwState == 0) m_qwState = kZeroSeed;
}

void CScrambleKeyStream::NextWord() {
  // xorshift64* step; the product is the next 8 bytes, least significant first.
  m_qwState ^= m_qwState >> 12;
  m_qwState ^= m_qwState << 25;
  m_qwState ^= m_qwState >> 27;
  QWORD out = m_qwState * kOutputMultiplier;
  for (int i = 0; i < 8; ++i) m_word[i] = static_cast<BYTE>(out >> (8 * i));
  m_iUsed = 0;
}

void CScrambleKeyStream::Apply(BYTE* pData, int iLength) {
  int i = 0;
  while (i < iLength && m_iUsed < 8) pData[i++] ^= m_word[m_iUsed++];
  // Whole words at a time, the state kept in a local: the data is written
  // through a byte pointer, which could alias the members, so they would be
  // read and written again for every word.
  if (iLength - i >= 8) {
    QWORD state = m_qwState;
    while (iLength - i >= 8) {
      state ^= state >> 12;
      state ^= state << 25;
      state ^= state >> 27;
      QWORD mask = state * kOutputMultiplier;
      if (std::endian::native == std::endian::big) mask = ByteSwap64(mask);
      QWORD word;
      std::memcpy(&word, pData + i, 8);
      word ^= mask;
      std::memcpy(pData + i, &word, 8);
      i += 8;
    }
    m_qwState = state;
    m_iUsed = 8;
  }
  while (i < iLength) {
    if (m_iUsed == 8) NextWord();
    pData[i++] ^= m_word[m_iUsed++];
  }
}

void CScrambleKeyCache::Apply(BYTE* pData, int iLength) {
  if (iLength <= 0) return;
  const size_t wanted = static_cast<size_t>(std::min(iLength, m_iLimit));
  if (m_keys.size() < wanted) {
    // The stream goes on where the kept bytes end: zeros XORed with it are
    // its next bytes.
    const size_t kept = m_keys.size();
    m_keys.resize(std::max(wanted, std::min(kept * 2, static_cast<size_t>(m_iLimit))), 0);
    m_rest.Apply(m_keys.data() + kept, static_cast<int>(m_keys.size() - kept));
  }
  const size_t covered = std::min(m_keys.size(), static_cast<size_t>(iLength));
  const BYTE* keys = m_keys.data();
  size_t i = 0;
  for (; i + 8 <= covered; i += 8) {
    QWORD word;
    QWORD key;
    std::memcpy(&word, pData + i, 8);
    std::memcpy(&key, keys + i, 8);
    word ^= key;
    std::memcpy(pData + i, &word, 8);
  }
  for (; i < covered; ++i) pData[i] ^= keys[i];
  if (covered < static_cast<size_t>(iLength)) {
    // Past the kept bytes: a copy of the stream where they end.
    CScrambleKeyStream rest(m_rest);
    rest.Apply(pData + covered, iLength - static_cast<int>(covered));
  }
}

DWORD XxxArchiveCountMask(const SArchiveKey& first, const SArchiveKey& second) {
  return static_cast<DWORD>(PairHash(first, second));
}

DWORD XxxArchiveOffsetMask(const SArchiveKey& first, const SArchiveKey& second) {
  return static_cast<DWORD>(PairHash(first, second) >> 32);
}

void CScrambleStream::Write(const void* pData, int iLength) {
  if (iLength <= 0) return;
  const BYTE* source = static_cast<const BYTE*>(pData);
  BYTE piece[4096];
  while (iLength > 0) {
    int n = std::min(iLength, static_cast<int>(sizeof(piece)));
    std::memcpy(piece, source, static_cast<size_t>(n));
    m_keys.Apply(piece, n);
    m_pInner->Write(piece, n);
    source += n;
    iLength -= n;
  }
}

void CScrambleStream::Read(void* pBuffer, int iLength) {
  if (iLength <= 0) return;
  m_pInner->Read(pBuffer, iLength);
  m_keys.Apply(static_cast<BYTE*>(pBuffer), iLength);
}
