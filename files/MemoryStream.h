// A block of memory as a CStream: borrowed from the caller (read, or write
// with a fixed capacity) or owned and grown by the stream. Every range
// error throws CVrnException 0x80048001.
#pragma once

#include "files/Stream.h"

class CMemoryStream : public CStream {
 public:
  CMemoryStream() = default;
  ~CMemoryStream() override;

  void Open(int iMode) override;
  void Close() override;
  void Seek(int iOffset, int iOrigin) override;
  int GetSize() override { return m_iSize; }
  int Tell() override { return m_iPosition; }
  void Write(const void* pData, int iLength) override;
  void Read(void* pBuffer, int iLength) override;
  int Cut(int iLength) override;
  void Truncate() override { m_iSize = m_iPosition; }
  void CopyTo(CStream* pTarget, int iLength) override;

  void OpenRead(const void* pBuffer, int iSize);
  void OpenWriteFixed(void* pBuffer, int iCapacity);
  void OpenWrite(int iInitialSize, int iGrowStep);
  void Reserve(int iCapacity);
  void SetGrowStep(int iStep) { m_iGrowStep = iStep; }
  BYTE* GetBuffer() const { return m_pBuffer; }
  int GetCapacity() const { return m_iCapacity; }
  bool OwnsBuffer() const { return m_bOwnsBuffer; }
  // The room behind the position that a writer may fill in place (0 when
  // the stream is not open for writing); CommitWrite then counts what was
  // written there.
  BYTE* GetWriteSpace(int* piAvailable);
  void CommitWrite(int iLength);
  // Hands an owned buffer to the caller (freed with XxxFileFree); null with
  // both outputs 0 for a borrowed one.
  BYTE* DetachBuffer(int* piSize, int* piCapacity);

 private:
  void FreeOwned();
  void Grow(int iNewCapacity);

  BYTE* m_pBuffer = nullptr;
  int m_iSize = 0;
  int m_iPosition = 0;
  bool m_bOwnsBuffer = false;
  int m_iCapacity = 0;
  int m_iGrowStep = 0;
};
