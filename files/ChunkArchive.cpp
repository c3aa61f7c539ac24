/*
 * Writes and reads a stream of tagged data chunks and nested blocks. On writing, BeginBlock puts
 * out a provisional size and remembers the position after it, and EndBlock goes back to fill in
 * the real one, so the stream must be able to seek. On reading, ReadChunkHeader must come first:
 * it leaves the item's byte count in m_dwActualChunkSize, which the skip and read calls then use
 * up. Blocks are entered simply by reading the next header, or passed over with SkipChunk.
 */
#include "files/ChunkArchive.h"

#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/containers/XxxString.h"
#include "files/FileMemory.h"
#include "files/Stream.h"
#include "files/StringBuffer.h"

namespace {

// The fewest bytes that hold the value: 0x1234 takes 2. Zero still takes one, so the width minus 1
// fits the header's two bits.
int WidthOf(DWORD value) {
  if (value <= 0xFFu) return 1;
  if (value <= 0xFFFFu) return 2;
  if (value <= 0xFFFFFFu) return 3;
  return 4;
}

// Stands in a block's size field until EndBlock overwrites it.
constexpr DWORD kOpenBlockSize = 0xFFFFFFFFu;

}  // namespace

CChunkArchive::~CChunkArchive() {
  try {
    Close();
  } catch (...) {
    // A destructor that runs while another failure travels must not throw.
  }
}

// Low byte first, whatever the byte order of the machine; iWidth may be at most 4, the size of the
// buffer.
void CChunkArchive::WriteNumber(DWORD value, int iWidth) {
  BYTE bytes[4];
  for (int i = 0; i < iWidth; ++i) bytes[i] = static_cast<BYTE>(value >> (8 * i));
  m_pStream->Write(bytes, iWidth);
}

DWORD CChunkArchive::ReadNumber(int iWidth) {
  BYTE bytes[4] = {0, 0, 0, 0};
  m_pStream->Read(bytes, iWidth);
  DWORD value = 0;
  for (int i = 0; i < iWidth; ++i) value |= static_cast<DWORD>(bytes[i]) << (8 * i);
  return value;
}

bool CChunkArchive::WriteHeader() {
  WriteNumber(CHUNK_ARCHIVE_MAGIC, 4);
  WriteNumber(CHUNK_ARCHIVE_VERSION, 4);
  m_blockStarts.clear();
  return false;
}

void CChunkArchive::WriteChunkHeader(int iType, DWORD dwId, DWORD dwSize) {
  int idWidth = WidthOf(dwId);
  // A block's size is not known yet, so its field has the full width that EndBlock later
  // overwrites in place.
  int sizeWidth = iType == CHUNK_TYPE_BLOCK ? 4 : WidthOf(dwSize);
  BYTE header[9];
  // A data chunk with identifier 0x1234 and 5 bytes gives widths 2 and 1, so the header byte is
  // 0x04, followed by 34 12 05.
  header[0] = static_cast<BYTE>((iType & 3) | ((idWidth - 1) << 2) | ((sizeWidth - 1) << 4));
  int n = 1;
  for (int i = 0; i < idWidth; ++i) header[n++] = static_cast<BYTE>(dwId >> (8 * i));
  for (int i = 0; i < sizeWidth; ++i) header[n++] = static_cast<BYTE>(dwSize >> (8 * i));
  m_pStream->Write(header, n);
}

void CChunkArchive::WriteChunk(DWORD dwId, const void* pData, DWORD dwSize) {
  WriteChunkHeader(CHUNK_TYPE_DATA, dwId, dwSize);
  m_pStream->Write(pData, static_cast<int>(dwSize));
}

void CChunkArchive::BeginBlock(DWORD dwId) {
  WriteChunkHeader(CHUNK_TYPE_BLOCK, dwId, kOpenBlockSize);
  m_blockStarts.push_back(m_pStream->Tell());
}

void CChunkArchive::EndBlock() {
  // The marker goes out before the end is taken, so the size counts it: a start of 20 and a marker
  // at 30 give 31 - 20 = 11. With no block open it ends the top level and there is no size to fill
  // in.
  m_pStream->WriteByte(CHUNK_TYPE_END);
  if (m_blockStarts.empty()) return;
  int start = m_blockStarts.back();
  m_blockStarts.pop_back();
  int end = m_pStream->Tell();
  m_pStream->Seek(start - 4, 0);
  WriteNumber(static_cast<DWORD>(end - start), 4);
  m_pStream->Seek(end, 0);
}

bool CChunkArchive::ReadHeader() {
  if (m_pStream->GetRemaining() < 8) return true;
  if (ReadNumber(4) != CHUNK_ARCHIVE_MAGIC) return true;
  m_dwVersion = ReadNumber(4);
  m_dwActualChunkSize = 0;
  return false;
}

void CChunkArchive::CheckPending() {
  // A size that runs past the end of the data is a damaged archive: it is
  // reported before anything is allocated or read for it.
  if (m_dwActualChunkSize > static_cast<DWORD>(m_pStream->GetRemaining())) {
    m_dwActualChunkSize = 0;
    throw CVrnException(XXX_E_BADFORMAT);
  }
}

DWORD CChunkArchive::ReadChunkHeader(DWORD* pdwSize) {
  // Cleared before anything can throw, so an end marker or a damaged header does not leave the
  // previous item's answer behind.
  m_bPendingBlock = false;
  BYTE header = m_pStream->ReadByte();
  int type = header & 3;
  if (type == CHUNK_TYPE_END) {
    if (header != CHUNK_TYPE_END) throw CVrnException(XXX_E_BADFORMAT);
    m_dwActualChunkSize = 0;
    if (pdwSize != nullptr) *pdwSize = 0;
    return 0;
  }
  int idWidth = ((header >> 2) & 3) + 1;
  int sizeWidth = ((header >> 4) & 3) + 1;
  if (type == 3 || (header & 0xC0) != 0 || (type == CHUNK_TYPE_BLOCK && sizeWidth != 4))
    throw CVrnException(XXX_E_BADFORMAT);
  DWORD id = ReadNumber(idWidth);
  if (id == 0) throw CVrnException(XXX_E_BADFORMAT);
  m_dwActualChunkSize = ReadNumber(sizeWidth);
  if (type == CHUNK_TYPE_BLOCK && m_dwActualChunkSize == kOpenBlockSize) {
    // A block its writer never closed: its contents can still be walked
    // item by item, but it cannot be skipped in one step.
    m_dwActualChunkSize = 0;
  }
  m_bPendingBlock = type == CHUNK_TYPE_BLOCK;
  // The caller is told 0 for a block, while the pending size keeps its length for SkipChunk.
  if (pdwSize != nullptr) *pdwSize = type == CHUNK_TYPE_DATA ? m_dwActualChunkSize : 0;
  return id;
}

void CChunkArchive::SkipChunk() {
  if (m_dwActualChunkSize == 0) return;
  // Such a size would turn negative in the cast below, so it is first held against what the stream
  // has left.
  if (m_dwActualChunkSize > 0x7FFFFFFFu) CheckPending();
  m_pStream->Skip(static_cast<int>(m_dwActualChunkSize));
  m_dwActualChunkSize = 0;
}

void CChunkArchive::ReadData(void* pBuffer) {
  m_pStream->Read(pBuffer, static_cast<int>(m_dwActualChunkSize));
  m_dwActualChunkSize = 0;
}

DWORD CChunkArchive::ReadDataTo(void* pBuffer, DWORD dwBufferSize) {
  // With 10 bytes pending and room for 4, 4 are copied, 6 are skipped and 4 is returned.
  DWORD n = m_dwActualChunkSize < dwBufferSize ? m_dwActualChunkSize : dwBufferSize;
  m_pStream->Read(pBuffer, static_cast<int>(n));
  m_dwActualChunkSize -= n;
  SkipChunk();
  return n;
}

DWORD CChunkArchive::ReadAllocatedData(void** ppData) {
  CheckPending();
  DWORD size = m_dwActualChunkSize;
  CFileBlock block(size, "char[m_dwActualChunkSize]");
  m_pStream->Read(block.Get(), static_cast<int>(size));
  m_dwActualChunkSize = 0;
  *ppData = block.Detach();
  return size;
}

void CChunkArchive::ReadStringBuffer(CStringBuffer& buffer) {
  CheckPending();
  DWORD size = m_dwActualChunkSize;
  if (size == 0) {
    buffer.Empty();
    return;
  }
  // The size includes the stored zero: "abc" has size 4 and asks for 3 characters.
  char* text = buffer.GetBuffer(static_cast<int>(size) - 1);
  // The stored zero lands on the buffer's own terminator.
  m_pStream->Read(text, static_cast<int>(size));
  m_dwActualChunkSize = 0;
  // A damaged text may lack its zero or hold one early: it ends at the
  // first zero within its own bytes.
  text[size - 1] = '\0';
  const void* zero = std::memchr(text, 0, size);
  buffer.SetLength(static_cast<int>(static_cast<const char*>(zero) - text));
}

void CChunkArchive::ReadString(CXxxString& text) {
  CStringBuffer buffer;
  ReadStringBuffer(buffer);
  text.Assign(buffer.GetText(), buffer.GetLength());
}

void CChunkArchive::Close() {
  // A second call finds the stream closed and does nothing, so the destructor may follow an
  // explicit Close.
  if (m_pStream == nullptr || !m_pStream->IsOpen()) return;
  if (m_pStream->GetMode() == 4) EndBlock();
  m_blockStarts.clear();
  m_pStream->Close();
}
