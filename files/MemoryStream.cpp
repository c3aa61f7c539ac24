#include "files/MemoryStream.h"

#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/FileMemory.h"

namespace {
[[noreturn]] void RangeError() { throw CVrnException(XXX_E_FAIL); }
}  // namespace

CMemoryStream::~CMemoryStream() {
  Close();
  FreeOwned();
}

void CMemoryStream::FreeOwned() {
  if (m_bOwnsBuffer) XxxFileFree(m_pBuffer);
  if (m_bOwnsBuffer) {
    m_pBuffer = nullptr;
    m_iCapacity = 0;
    m_iSize = 0;
  }
  m_bOwnsBuffer = false;
}

void CMemoryStream::Open(int iMode) {
  m_iPosition = 0;
  m_iMode = iMode;
}

void CMemoryStream::Close() {
  if (m_iMode == STREAM_CLOSED) return;
  if (!m_bOwnsBuffer) m_pBuffer = nullptr;
  m_iPosition = 0;
  m_iMode = STREAM_CLOSED;
}

void CMemoryStream::OpenRead(const void* pBuffer, int iSize) {
  FreeOwned();
  m_pBuffer = static_cast<BYTE*>(const_cast<void*>(pBuffer));
  m_iSize = iSize < 0 ? 0 : iSize;
  m_iCapacity = 0;
  m_iPosition = 0;
  m_iMode = STREAM_READ;
}

void CMemoryStream::OpenWriteFixed(void* pBuffer, int iCapacity) {
  FreeOwned();
  m_pBuffer = static_cast<BYTE*>(pBuffer);
  m_iCapacity = iCapacity < 0 ? 0 : iCapacity;
  m_iSize = 0;
  m_iPosition = 0;
  m_iMode = STREAM_WRITE;
}

void CMemoryStream::OpenWrite(int iInitialSize, int iGrowStep) {
  if (iInitialSize < 0) iInitialSize = 0;
  if (!(m_bOwnsBuffer && m_pBuffer != nullptr && m_iCapacity >= iInitialSize)) {
    FreeOwned();
    m_pBuffer = static_cast<BYTE*>(XxxFileAlloc(static_cast<size_t>(iInitialSize), "BYTE[iInitialSize]"));
    m_iCapacity = iInitialSize;
  }
  m_bOwnsBuffer = true;
  m_iGrowStep = iGrowStep;
  m_iSize = 0;
  m_iPosition = 0;
  m_iMode = STREAM_WRITE;
}

void CMemoryStream::Grow(int iNewCapacity) {
  BYTE* p = static_cast<BYTE*>(XxxFileAlloc(static_cast<size_t>(iNewCapacity), "BYTE[iSize]"));
  if (m_pBuffer != nullptr && m_iSize > 0) std::memcpy(p, m_pBuffer, static_cast<size_t>(m_iSize));
  XxxFileFree(m_pBuffer);
  m_pBuffer = p;
  m_iCapacity = iNewCapacity;
}

void CMemoryStream::Reserve(int iCapacity) {
  if (m_bOwnsBuffer && iCapacity > m_iCapacity) Grow(iCapacity);
}

void CMemoryStream::Seek(int iOffset, int iOrigin) {
  long long pos;
  if (iOrigin == STREAM_SEEK_SET) {
    pos = iOffset;
  } else if (iOrigin == STREAM_SEEK_CUR) {
    pos = static_cast<long long>(m_iPosition) + iOffset;
  } else {
    pos = static_cast<long long>(m_iSize) + iOffset;
  }
  if (pos < 0 || pos > m_iSize) RangeError();
  m_iPosition = static_cast<int>(pos);
}

void CMemoryStream::Write(const void* pData, int iLength) {
  if (iLength < 1) return;
  long long end = static_cast<long long>(m_iPosition) + iLength;
  if (end > m_iCapacity) {
    if (!m_bOwnsBuffer) RangeError();
    long long grown = end + m_iGrowStep;
    if (grown > 0x7FFFFFFF) RangeError();
    Grow(static_cast<int>(grown));
  }
  std::memcpy(m_pBuffer + m_iPosition, pData, static_cast<size_t>(iLength));
  m_iPosition = static_cast<int>(end);
  if (m_iPosition > m_iSize) m_iSize = m_iPosition;
}

void CMemoryStream::Read(void* pBuffer, int iLength) {
  if (iLength < 1) return;
  if (static_cast<long long>(m_iPosition) + iLength > m_iSize || m_pBuffer == nullptr) RangeError();
  std::memcpy(pBuffer, m_pBuffer + m_iPosition, static_cast<size_t>(iLength));
  m_iPosition += iLength;
}

int CMemoryStream::Cut(int iLength) {
  int n = m_iSize - m_iPosition;
  if (iLength < n) n = iLength;
  if (n > 0) {
    std::memmove(m_pBuffer + m_iPosition, m_pBuffer + m_iPosition + n,
                 static_cast<size_t>(m_iSize - m_iPosition - n));
    m_iSize -= n;
  }
  return m_iSize;
}

void CMemoryStream::CopyTo(CStream* pTarget, int iLength) {
  int amount = m_iSize - m_iPosition;
  if (iLength != -1 && iLength < amount) amount = iLength;
  if (amount <= 0) return;
  pTarget->Write(m_pBuffer + m_iPosition, amount);
  m_iPosition += amount;
}

BYTE* CMemoryStream::DetachBuffer(int* piSize, int* piCapacity) {
  if (!m_bOwnsBuffer) {
    if (piSize != nullptr) *piSize = 0;
    if (piCapacity != nullptr) *piCapacity = 0;
    return nullptr;
  }
  if (piSize != nullptr) *piSize = m_iSize;
  if (piCapacity != nullptr) *piCapacity = m_iCapacity;
  BYTE* p = m_pBuffer;
  m_pBuffer = nullptr;
  m_iSize = 0;
  m_iCapacity = 0;
  m_iPosition = 0;
  m_bOwnsBuffer = false;
  return p;
}

BYTE* CMemoryStream::GetWriteSpace(int* piAvailable) {
  bool writing = (m_iMode & STREAM_WRITE) != 0 && m_pBuffer != nullptr;
  *piAvailable = writing ? m_iCapacity - m_iPosition : 0;
  return writing ? m_pBuffer + m_iPosition : nullptr;
}

void CMemoryStream::CommitWrite(int iLength) {
  if (iLength < 0 || static_cast<long long>(m_iPosition) + iLength > m_iCapacity) RangeError();
  m_iPosition += iLength;
  if (m_iPosition > m_iSize) m_iSize = m_iPosition;
}
