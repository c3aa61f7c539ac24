// Packers of packed-archive entries: CPacker stores the bytes unchanged
// (identifier 0), CZlibPacker compresses them with zlib (identifier 1).
#pragma once

#include "platform/win32/Win32Types.h"

class CStream;
struct z_stream_s;

inline constexpr DWORD PACKER_ID_STORED = 0;
inline constexpr DWORD PACKER_ID_ZLIB = 1;

// Pack modes.
inline constexpr int PACK_MODE_FASTEST = 0;
inline constexpr int PACK_MODE_NORMAL = 1;
inline constexpr int PACK_MODE_SMALLEST = 2;

class CPacker {
 public:
  CPacker() = default;
  CPacker(const CPacker&) = delete;
  CPacker& operator=(const CPacker&) = delete;
  virtual ~CPacker() = default;

  virtual void SetMode(int iMode) { m_iMode = iMode; }
  // Writes the packed form of iSize bytes of the source (-1: the source's
  // whole size); returns the packed size.
  virtual int Pack(CStream* pTarget, CStream* pSource, int iSize);
  // Writes the bytes unpacked from iPackedSize bytes of the source (-1: the
  // source's whole size); returns their number.
  virtual int Unpack(CStream* pTarget, CStream* pSource, int iPackedSize);
  virtual DWORD GetId() { return PACKER_ID_STORED; }
  virtual bool IsCompressing() { return false; }

  int GetMode() const { return m_iMode; }

 protected:
  int m_iMode = PACK_MODE_NORMAL;
};

class CZlibPacker : public CPacker {
 public:
  CZlibPacker() = default;
  ~CZlibPacker() override;

  int Pack(CStream* pTarget, CStream* pSource, int iSize) override;
  int Unpack(CStream* pTarget, CStream* pSource, int iPackedSize) override;
  DWORD GetId() override { return PACKER_ID_ZLIB; }
  bool IsCompressing() override { return true; }
  // The zlib level of the current mode: 1, 9 or zlib's default (-1).
  int GetLevel() const;

 private:
  // The inflate state, made on first use and reset for each entry, so that
  // reading many entries does not take and give back zlib's window each time.
  z_stream_s* m_pInflate = nullptr;
  // The input and output pieces of inflating from and to streams, made on
  // first use and kept, so that reading an entry takes no heap block.
  BYTE* m_pPieces = nullptr;
};
