// A file on disk as a CStream, through the C runtime's buffered files.
#pragma once

#include <cstdio>
#include <string>

#include "files/Stream.h"
#include "files/VrnFileException.h"

class CFileStream : public CStream {
 public:
  CFileStream() = default;
  explicit CFileStream(const char* pszPath) { SetPath(pszPath); }
  ~CFileStream() override;

  void Open(int iMode) override;
  void Close() override;
  void Seek(int iOffset, int iOrigin) override;
  int GetSize() override;
  int Tell() override;
  void Write(const void* pData, int iLength) override;
  void Read(void* pBuffer, int iLength) override;
  int Cut(int iLength) override;
  void Truncate() override;
  void CopyTo(CStream* pTarget, int iLength) override;

  // Sets the path of a closed stream ("\" or "/" separate folders).
  void SetPath(const char* pszPath) { m_strPath = pszPath != nullptr ? pszPath : ""; }
  const char* GetPath() const { return m_strPath.c_str(); }
  // Opens without throwing: on failure fills error with the code and the
  // path and returns true; on success returns false.
  bool TryOpen(int iMode, CVrnFileException& error);
  void Flush();
  void SetSize(int iLength);
  // Hands out the open file and forgets it; the stream is then closed.
  FILE* DetachFile();
  // Adopts an open file with its mode and path.
  void AttachFile(FILE* pFile, int iMode, const char* pszPath);
  // The open file's descriptor, or -1.
  int GetDescriptor() const { return m_pFile != nullptr ? fileno(m_pFile) : -1; }
  // Reads iLength bytes at the offset straight from the file, in one system
  // call where it can, without moving the stream's position or using its
  // buffer (bytes written and not yet flushed are not seen). Fewer bytes in
  // the file throw 0x8004880C, as Read does.
  void ReadAt(int iOffset, void* pBuffer, int iLength);
  // The C runtime's errno of the last write or flush that failed (0 when
  // none has), for a caller that names the system's own reason.
  int GetWriteErrno() const { return m_iWriteErrno; }

 private:
  [[noreturn]] void Fail(DWORD code) const;
  [[noreturn]] void FailWrite();

  FILE* m_pFile = nullptr;
  std::string m_strPath;
  int m_iWriteErrno = 0;
};
