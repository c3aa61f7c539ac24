// The interface of a store of named files: the packed archive, its
// read-only reader and a folder on disk.
#pragma once

#include "core/containers/XxxString.h"
#include "platform/win32/Win32Types.h"

class CFileVisitor {
 public:
  virtual ~CFileVisitor() = default;
  // The name is the part of the entry's name after the enumeration's prefix.
  virtual void OnFile(const CXxxString& name, DWORD dwTime) = 0;
};

class CFileArchive {
 public:
  virtual ~CFileArchive() = default;
  virtual bool FileExists(const char* pszName) = 0;
  // The entry's unpacked size and time stamp; both outputs stay untouched
  // (and the result is false) when there is no such entry.
  virtual bool GetFileInfo(const char* pszName, DWORD* pdwSize, DWORD* pdwTime) = 0;
  // Visits every entry under the prefix whose remaining name matches the
  // pattern (case-sensitive wildcards).
  virtual void EnumFiles(const char* pszPrefix, int iPrefixLength, const char* pszPattern, int iPatternLength,
                         CFileVisitor* pVisitor) = 0;
  // A new buffer (freed with XxxFileFree) holding the entry's bytes, or null
  // with size 0 for a missing or empty entry.
  virtual void* ReadFile(const char* pszName, DWORD* pdwSize) = 0;
};
