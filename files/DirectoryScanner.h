// A recursive folder walk with virtual callbacks.
#pragma once

#include "core/containers/XxxString.h"
#include "platform/win32/Win32FileSearch.h"

class CDirectoryScanner {
 public:
  // The root folder; a "\" is appended when missing.
  explicit CDirectoryScanner(const char* pszRoot);
  virtual ~CDirectoryScanner() = default;

  // Called for every file; the relative folder is empty for the root and
  // ends with "\" otherwise.
  virtual void OnFile(const CXxxString& relativeFolder, const WIN32_FIND_DATAA& data) {}
  // Called for every subfolder with the folder's relative path; returns
  // whether to descend into it.
  virtual bool OnFolder(const CXxxString& relativeFolder, const WIN32_FIND_DATAA& data) { return true; }

  // Throws CVrnFileException 0x80048803 when a listing cannot start and
  // 0x8004880F when it fails half-way.
  void Scan();
  void ScanFolder(const CXxxString& relativeFolder);
  void Stop() { m_iStop = 1; }
  const CXxxString& GetRoot() const { return m_strRoot; }

 private:
  CXxxString m_strRoot;
  int m_iStop = 0;
};
