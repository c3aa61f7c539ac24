/*
 * Wraps one C runtime FILE in the stream interface and turns failures into CVrnFileException
 * objects that carry a code and the path. The open FILE, its mode and the errno of the last failed
 * write are the shared state; transfers work at the FILE's current position, except ReadAt, which
 * goes to the descriptor. Write and Flush report through FailWrite, and SetSize, Truncate and Cut
 * rely on Flush so that buffered bytes reach the file before its length changes. A stream has to
 * be opened or given a file before it can be read, written or measured.
 */
#include "files/FileStream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "files/FileMemory.h"
#include "files/FileUtils.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Files.h"

namespace {
constexpr int kMovePiece = 262144;
constexpr size_t kStdioBuffer = 65536;
}

CFileStream::~CFileStream() {
  // A failed close goes unreported here, unlike in Close, which throws.
  if (m_pFile != nullptr) std::fclose(m_pFile);
}

void CFileStream::Fail(DWORD code) const { throw CVrnFileException(code, m_strPath.c_str()); }

bool CFileStream::TryOpen(int iMode, CVrnFileException& error) {
  if (m_pFile != nullptr) {
    std::fclose(m_pFile);
    m_pFile = nullptr;
  }
  m_iMode = iMode;
  m_iWriteErrno = 0;
  std::string host = XxxHostPath(m_strPath.c_str());
  DWORD code = 0;
  if (iMode == STREAM_READWRITE) {
    // "r+b" keeps the contents but needs an existing file, so a missing one is made with "wb",
    // closed and then opened again for update.
    m_pFile = std::fopen(host.c_str(), "r+b");
    if (m_pFile == nullptr) {
      FILE* created = std::fopen(host.c_str(), "wb");
      if (created != nullptr) {
        std::fclose(created);
        m_pFile = std::fopen(host.c_str(), "r+b");
      }
    }
    code = VRN_E_FILE_OPEN;
  } else if (iMode == STREAM_READ) {
    m_pFile = std::fopen(host.c_str(), "rb");
    code = VRN_E_FILE_OPEN;
  } else {
    m_pFile = std::fopen(host.c_str(), "wb");
    code = VRN_E_FILE_CREATE;
  }
  if (m_pFile != nullptr) {
    // Archives are read in small pieces; a larger buffer saves system calls.
    std::setvbuf(m_pFile, nullptr, _IOFBF, kStdioBuffer);
    return false;
  }
  SetLastError(XxxWin32ErrorFromErrno(errno));
  m_iMode = STREAM_CLOSED;
  error.Set(code, m_strPath.c_str());
  return true;
}

void CFileStream::Open(int iMode) {
  CVrnFileException error;
  if (TryOpen(iMode, error)) throw error;
}

void CFileStream::Close() {
  if (m_pFile == nullptr) {
    m_iMode = STREAM_CLOSED;
    return;
  }
  int rc = std::fclose(m_pFile);
  // The pointer is dropped before a failure is thrown: fclose ends the FILE even when it fails, so
  // a second fclose on it would be undefined.
  m_pFile = nullptr;
  m_iMode = STREAM_CLOSED;
  if (rc != 0) Fail(VRN_E_FILE_CLOSE);
}

void CFileStream::Seek(int iOffset, int iOrigin) {
  if (m_pFile == nullptr || std::fseek(m_pFile, iOffset, iOrigin) != 0) Fail(VRN_E_FILE_SEEK);
}

int CFileStream::Tell() {
  long pos = m_pFile != nullptr ? std::ftell(m_pFile) : -1;
  if (pos < 0) Fail(VRN_E_FILE_TELL);
  return static_cast<int>(std::min<long>(pos, 0x7FFFFFFF));
}

int CFileStream::GetSize() {
  int pos = Tell();
  // The size is measured by moving to the end, so the caller's position is saved first and
  // restored afterwards.
  if (std::fseek(m_pFile, 0, SEEK_END) != 0) Fail(VRN_E_FILE_SEEK);
  int size = Tell();
  if (std::fseek(m_pFile, pos, SEEK_SET) != 0) Fail(VRN_E_FILE_SEEK);
  return size;
}

void CFileStream::Write(const void* pData, int iLength) {
  if (iLength <= 0) return;
  SetLastError(0);
  errno = 0;
  if (m_pFile == nullptr) Fail(VRN_E_FILE_WRITE);
  // The data goes out as one item of iLength bytes, so a result of 1 means the whole block and a
  // short write gives 0.
  if (std::fwrite(pData, static_cast<size_t>(iLength), 1, m_pFile) != 1) FailWrite();
}

void CFileStream::Read(void* pBuffer, int iLength) {
  if (iLength <= 0) return;
  if (m_pFile == nullptr || std::fread(pBuffer, static_cast<size_t>(iLength), 1, m_pFile) != 1)
    Fail(VRN_E_FILE_READ);
}

void CFileStream::ReadAt(int iOffset, void* pBuffer, int iLength) {
  if (iLength <= 0) return;
  if (m_pFile == nullptr || iOffset < 0) Fail(VRN_E_FILE_READ);
  const int fd = fileno(m_pFile);
  char* target = static_cast<char*>(pBuffer);
  off_t offset = iOffset;
  size_t left = static_cast<size_t>(iLength);
  while (left > 0) {
    const ssize_t got = pread(fd, target, left, offset);
    if (got < 0 && errno == EINTR) continue;
    // A result of 0 is the end of the file with bytes still wanted, which counts as a failure just
    // like a read error.
    if (got <= 0) Fail(VRN_E_FILE_READ);
    target += got;
    offset += got;
    left -= static_cast<size_t>(got);
  }
}

void CFileStream::Flush() {
  SetLastError(0);
  errno = 0;
  if (m_pFile == nullptr) Fail(VRN_E_FILE_WRITE);
  if (std::fflush(m_pFile) != 0) FailWrite();
}

void CFileStream::FailWrite() {
  // Write and Flush clear errno before their call, so 0 here means that the runtime gave no
  // reason, and EIO stands in.
  m_iWriteErrno = errno == 0 ? EIO : errno;
  Fail(XxxFileWriteErrorFromErrno(m_iWriteErrno));
}

void CFileStream::SetSize(int iLength) {
  Flush();
  if (iLength < 0 || ftruncate(fileno(m_pFile), iLength) != 0) Fail(VRN_E_FILE_SETSIZE);
}

void CFileStream::Truncate() { SetSize(Tell()); }

int CFileStream::Cut(int iLength) {
  if (iLength < 1) return 0;
  int size = GetSize();
  int pos = Tell();
  // The sum is taken in 64 bits because pos + iLength can exceed an int. With size 100, pos 60 and
  // iLength 50, 110 reaches past the end and the file is simply cut to 60.
  if (static_cast<long long>(pos) + iLength >= size) {
    SetSize(pos);
    return pos;
  }
  int source = pos + iLength;
  int dest = pos;
  int remaining = size - source;
  CFileBlock buffer(static_cast<size_t>(std::min(remaining, kMovePiece)), "BYTE[iPiece]");
  // With size 100, pos 10 and iLength 30, the 60 bytes from 40 on move to 10 and the file ends at
  // 70. Working front to back reads each piece before it is overwritten, and the seeks are also
  // what C requires between reading and writing one FILE.
  while (remaining > 0) {
    int piece = std::min(remaining, kMovePiece);
    Seek(source, STREAM_SEEK_SET);
    Read(buffer.Get(), piece);
    Seek(dest, STREAM_SEEK_SET);
    Write(buffer.Get(), piece);
    source += piece;
    dest += piece;
    remaining -= piece;
  }
  SetSize(dest);
  Seek(dest, STREAM_SEEK_SET);
  return dest;
}

void CFileStream::CopyTo(CStream* pTarget, int iLength) {
  int amount = GetSize() - Tell();
  if (iLength != -1 && iLength < amount) amount = iLength;
  if (amount <= 0) return;
  CFileBlock buffer(static_cast<size_t>(std::min(amount, kMovePiece)), "BYTE[iPiece]");
  while (amount > 0) {
    int piece = std::min(amount, kMovePiece);
    Read(buffer.Get(), piece);
    pTarget->Write(buffer.Get(), piece);
    amount -= piece;
  }
}

FILE* CFileStream::DetachFile() {
  FILE* f = m_pFile;
  m_pFile = nullptr;
  m_iMode = STREAM_CLOSED;
  return f;
}

void CFileStream::AttachFile(FILE* pFile, int iMode, const char* pszPath) {
  if (m_pFile != nullptr) std::fclose(m_pFile);
  m_pFile = pFile;
  m_iMode = pFile != nullptr ? iMode : STREAM_CLOSED;
  m_iWriteErrno = 0;
  SetPath(pszPath);
}
