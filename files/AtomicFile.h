// Replacing a user's file in one step. The new contents go to a temporary
// file in the target's folder; Commit flushes it to disk and renames it over
// the target. Until then the target is untouched, and on any failure (a full
// disk, a size limit, a folder that cannot be written) the old file stays as
// it was and the temporary file is removed.
//
//   CAtomicFile file(path);
//   file.Open();
//   WriteEverything(file.GetStream());
//   file.Commit();
//
// A CAtomicFile that is destroyed before Commit (an exception on the way)
// removes its temporary file.
#pragma once

#include <sys/types.h>

#include <string>

#include "files/FileStream.h"
#include "files/VrnFileException.h"
#include "platform/win32/Win32Types.h"

class CAtomicFile {
 public:
  // pszPath: the file to replace or create (a program path).
  explicit CAtomicFile(const char* pszPath);
  CAtomicFile(const CAtomicFile&) = delete;
  CAtomicFile& operator=(const CAtomicFile&) = delete;
  ~CAtomicFile();

  // Creates the temporary file beside the target. On failure fills error
  // with 0x80048805 and the target's path and returns true; on success
  // returns false. The target's folder must exist.
  bool TryOpen(CVrnFileException& error);
  // TryOpen that throws the filled record.
  void Open();
  // The temporary file, open for writing; its failures name the target.
  CFileStream* GetStream() { return &m_Stream; }
  // Flushes the temporary file to disk, closes it and renames it over the
  // target. Throws CVrnFileException with the target's path (the stream's
  // write codes, 0x80048807 for a failed close, 0x8004881B or 0x8004880D
  // for a rename that fails) after removing the temporary file.
  void Commit();
  // Commit for a file that was not there when the writer looked: the
  // temporary file is put at the target only while no file is there.
  // Returns false, with the temporary file removed and the target left to
  // the other writer, when a file has appeared at the target meanwhile;
  // throws as Commit does.
  bool CommitNew();
  // Closes and removes the temporary file; the target stays as it was.
  void Discard();

  const char* GetPath() const { return m_strPath.c_str(); }
  // The C runtime's errno of the last failure (of TryOpen, of a write to
  // the stream or of Commit), 0 when there was none: the system's own
  // reason, which the thrown codes do not always carry.
  int GetErrno() const { return m_iErrno != 0 ? m_iErrno : m_Stream.GetWriteErrno(); }
  // The host path of the temporary file while it exists, else empty.
  const std::string& GetTemporaryPath() const { return m_strTemporary; }

 private:
  std::string m_strPath;       // the target, as the caller named it
  std::string m_strHostTarget;  // the target on the host file system
  std::string m_strTemporary;   // the temporary file on the host
  CFileStream m_Stream;
  int m_iErrno = 0;

  void Finish();
  bool Place(bool bReplace);
};

// One version of a file: a replacement through CAtomicFile is a new file,
// and a change in place changes its size or its time of last change.
struct SFileVersion {
  bool bExists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long long modified = 0;  // nanoseconds since 1970

  bool operator==(const SFileVersion&) const = default;
};

// The version of the open file (bExists false when it cannot be told).
SFileVersion XxxFileVersionOf(int fd);

// Serialises the writers that read a file, change it and replace it through
// CAtomicFile, so that no writer replaces the file on the strength of an
// older version and loses what another wrote in between. The lock is held
// on the file itself (flock), which a replacement swaps for a new one: a
// writer that waited for the lock on a file that was replaced meanwhile
// waits again on the file now at the path. Readers take no lock; they see
// the old file or the new one, never a part of either.
//
//   CFileReplaceLock lock(path);
//   if (lock.Acquire()) { read the file through lock.GetDescriptor() ... }
//   write the new file with CAtomicFile; Commit (or CommitNew if there was
//   no file, and start again if that answers false)
//   lock.Release();   // or at the end of the scope
class CFileReplaceLock {
 public:
  explicit CFileReplaceLock(const char* pszPath);
  CFileReplaceLock(const CFileReplaceLock&) = delete;
  CFileReplaceLock& operator=(const CFileReplaceLock&) = delete;
  ~CFileReplaceLock() { Release(); }

  // Waits for the lock on the file at the path. Returns true with the lock
  // held, or false when there is no file to lock. A file that cannot be
  // opened or locked throws CVrnFileException 0x80048806 with the path.
  bool Acquire();
  void Release();
  bool IsHeld() const { return m_fd >= 0; }
  // The locked file, open for reading (-1 when no lock is held).
  int GetDescriptor() const { return m_fd; }
  // The version of the locked file, taken once the lock was held.
  const SFileVersion& GetVersion() const { return m_version; }

 private:
  std::string m_strPath;
  int m_fd = -1;
  SFileVersion m_version;
};

// Replaces (or creates) the file with the iSize bytes at pData through a
// CAtomicFile; throws its CVrnFileException codes.
void XxxWriteFileAtomic(const char* pszPath, const void* pData, int iSize);
