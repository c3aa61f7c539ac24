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
  // Closes and removes the temporary file; the target stays as it was.
  void Discard();

  const char* GetPath() const { return m_strPath.c_str(); }
  // The host path of the temporary file while it exists, else empty.
  const std::string& GetTemporaryPath() const { return m_strTemporary; }

 private:
  std::string m_strPath;       // the target, as the caller named it
  std::string m_strHostTarget;  // the target on the host file system
  std::string m_strTemporary;   // the temporary file on the host
  CFileStream m_Stream;
};

// Replaces (or creates) the file with the iSize bytes at pData through a
// CAtomicFile; throws its CVrnFileException codes.
void XxxWriteFileAtomic(const char* pszPath, const void* pData, int iSize);
