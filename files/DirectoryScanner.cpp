/*
 * Walks a folder tree depth first, handing files and subfolders to the virtual callbacks as they
 * are listed. Paths passed around are relative to the root and joined to it just for the search. A
 * stop request is shared by all levels of the recursion and is never reset, so a later scan
 * returns at once.
 */
#include "files/DirectoryScanner.h"

#include <cstring>

#include "files/VrnFileException.h"
#include "platform/win32/Win32Error.h"

CDirectoryScanner::CDirectoryScanner(const char* pszRoot) : m_strRoot(pszRoot != nullptr ? pszRoot : "") {
  int n = m_strRoot.GetLength();
  if (n == 0 || (m_strRoot[n - 1] != '\\' && m_strRoot[n - 1] != '/')) m_strRoot.Append("\\", 1);
}

void CDirectoryScanner::Scan() { ScanFolder(CXxxString()); }

void CDirectoryScanner::ScanFolder(const CXxxString& relativeFolder) {
  if (m_iStop != 0) return;
  CXxxString folder(m_strRoot);
  folder.Append(relativeFolder.GetText(), relativeFolder.GetLength());
  CXxxString pattern(folder);
  pattern.Append("*.*", 3);
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(pattern, &data);
  if (search == INVALID_HANDLE_VALUE) {
    // An empty folder lists nothing; only a folder that cannot be listed fails.
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return;
    throw CVrnFileException(VRN_E_FILE_LISTFAILED, folder);
  }
  try {
    do {
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        OnFile(relativeFolder, data);
      } else if (std::strcmp(data.cFileName, ".") != 0 && std::strcmp(data.cFileName, "..") != 0) {
        CXxxString sub(relativeFolder);
        sub.Append(data.cFileName, static_cast<int>(std::strlen(data.cFileName)));
        sub.Append("\\", 1);
        // The stop flag is tested again because OnFolder itself may call Stop.
        if (OnFolder(sub, data) && m_iStop == 0) ScanFolder(sub);
      }
      if (m_iStop != 0) break;
    } while (FindNextFileA(search, &data));
    // After a stop the loop was left by break, so the last error says nothing about the listing.
    if (m_iStop == 0 && GetLastError() != ERROR_NO_MORE_FILES) throw CVrnFileException(VRN_E_FILE_TELL, folder);
  } catch (...) {
    // Exceptions from callbacks and deeper folders pass through here too, so each level closes its
    // own search handle.
    FindClose(search);
    throw;
  }
  FindClose(search);
}
