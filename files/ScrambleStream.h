// The keyed scrambling of packed archives (version 2 and later). A
// CScrambleStream sits over another stream: what is written to it is
// scrambled before it reaches the inner stream, and what is read from it is
// unscrambled. Each scrambled run is written and read from its start in one
// pass; docs/formats.md describes the key stream.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"
#include "files/Stream.h"

// A 16-byte identifier of a kind of archive (one pair per kind of file).
struct SArchiveKey {
  BYTE bytes[16];
};

// The key stream of one scrambled run.
class CScrambleKeyStream {
 public:
  explicit CScrambleKeyStream(const SArchiveKey& key);
  // XORs the next iLength bytes of the key stream into pData.
  void Apply(BYTE* pData, int iLength);

 private:
  void NextWord();

  QWORD m_qwState;
  BYTE m_word[8];
  int m_iUsed = 8;  // bytes of m_word already used
};

// The start of one key's stream, kept for the many runs that each begin at
// the start of the same stream (every entry of an archive does): Apply
// gives what a new CScrambleKeyStream of the key gives, but XORs kept bytes
// instead of working out the stream again. At most iLimit bytes are kept;
// a longer run takes the rest from the stream.
class CScrambleKeyCache {
 public:
  explicit CScrambleKeyCache(const SArchiveKey& key, int iLimit = 1 << 20) : m_rest(key), m_iLimit(iLimit > 0 ? iLimit : 0) {}
  void Apply(BYTE* pData, int iLength);

 private:
  std::vector<BYTE> m_keys;     // the stream's first bytes
  CScrambleKeyStream m_rest;    // the stream after them
  int m_iLimit;
};

// The masks of the header's entry count and directory offset.
DWORD XxxArchiveCountMask(const SArchiveKey& first, const SArchiveKey& second);
DWORD XxxArchiveOffsetMask(const SArchiveKey& first, const SArchiveKey& second);

class CScrambleStream : public CStream {
 public:
  CScrambleStream(CStream* pInner, const SArchiveKey& key) : m_pInner(pInner), m_keys(key) {
    m_iMode = pInner->GetMode();
  }

  void Open(int iMode) override {
    m_pInner->Open(iMode);
    m_iMode = iMode;
  }
  void Close() override {
    m_pInner->Close();
    m_iMode = STREAM_CLOSED;
  }
  void Seek(int iOffset, int iOrigin) override { m_pInner->Seek(iOffset, iOrigin); }
  int GetSize() override { return m_pInner->GetSize(); }
  int Tell() override { return m_pInner->Tell(); }
  void Write(const void* pData, int iLength) override;
  void Read(void* pBuffer, int iLength) override;

 private:
  CStream* m_pInner;
  CScrambleKeyStream m_keys;
};
