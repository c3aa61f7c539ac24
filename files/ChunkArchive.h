// The binary container of every binary record: a tree of identified chunks
// (an identifier and a run of bytes) and blocks (an identifier and nested
// items), written to and read from any opened CStream.
//
// Layout: magic CF 70 FE ED, version 1 (4 bytes), then items. An item
// starts with one header byte: bits 0-1 the type (0 data, 1 block begin,
// 2 block end), bits 2-3 the identifier width minus 1, bits 4-5 the size
// width minus 1. A block begin always has a 4-byte size counting every byte
// after it up to and including the block's end marker 0x02. The top level
// ends with its own end marker.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"

class CStream;
class CStringBuffer;
class CXxxString;

inline constexpr DWORD CHUNK_ARCHIVE_MAGIC = 0xEDFE70CFu;
inline constexpr DWORD CHUNK_ARCHIVE_VERSION = 1;

inline constexpr int CHUNK_TYPE_DATA = 0;
inline constexpr int CHUNK_TYPE_BLOCK = 1;
inline constexpr int CHUNK_TYPE_END = 2;

class CChunkArchive {
 public:
  CChunkArchive() = default;
  explicit CChunkArchive(CStream* pStream) : m_pStream(pStream) {}
  CChunkArchive(const CChunkArchive&) = delete;
  CChunkArchive& operator=(const CChunkArchive&) = delete;
  ~CChunkArchive();

  void SetStream(CStream* pStream) { m_pStream = pStream; }
  CStream* GetStream() const { return m_pStream; }
  DWORD GetVersion() const { return m_dwVersion; }
  DWORD GetPendingSize() const { return m_dwActualChunkSize; }
  // Whether the item whose header was read last begins a block (its
  // pending size is then the block's size, 0 for a block never closed).
  bool PendingIsBlock() const { return m_bPendingBlock; }

  // Writing.
  bool WriteHeader();
  void WriteChunkHeader(int iType, DWORD dwId, DWORD dwSize);
  void WriteChunk(DWORD dwId, const void* pData, DWORD dwSize);
  void BeginBlock(DWORD dwId);
  void EndBlock();

  // Reading. ReadHeader returns true when the stream is not a chunk archive.
  bool ReadHeader();
  // The next item's identifier; 0 at a block's (or the archive's) end. A
  // header that no writer makes (type 3, spare bits, a block without its
  // 4-byte size, identifier 0) throws CVrnException 0x80048811.
  DWORD ReadChunkHeader(DWORD* pdwSize);
  void SkipChunk();
  // Reads the pending bytes; the buffer must hold them all.
  void ReadData(void* pBuffer);
  // Reads at most dwBufferSize of the pending bytes into the buffer and
  // passes over the rest; returns the number copied.
  DWORD ReadDataTo(void* pBuffer, DWORD dwBufferSize);
  // A new zero-filled block (freed with XxxFileFree) holding the pending bytes.
  DWORD ReadAllocatedData(void** ppData);
  void ReadStringBuffer(CStringBuffer& buffer);
  void ReadString(CXxxString& text);

  void Close();

 private:
  void WriteNumber(DWORD value, int iWidth);
  DWORD ReadNumber(int iWidth);
  void CheckPending();

  CStream* m_pStream = nullptr;
  DWORD m_dwVersion = 0;
  DWORD m_dwActualChunkSize = 0;
  bool m_bPendingBlock = false;
  std::vector<int> m_blockStarts;
};
