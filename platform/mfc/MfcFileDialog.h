// The file dialog over the record layer's common dialogs (answered headless
// by the common-dialog answerer). The filter is given as "name|pattern|...|"
// with a closing "|"; the default extension (with or without its dot) is
// added to a chosen name that has no extension.
#pragma once

#include <string>

#include "platform/mfc/MfcWnd.h"
#include "platform/win32/Win32CommonDialogs.h"

class CFileDialog {
 public:
  explicit CFileDialog(BOOL openFileDialog, LPCSTR defaultExt = nullptr, LPCSTR fileName = nullptr,
                       DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR filter = nullptr,
                       CWnd* parent = nullptr);
  virtual ~CFileDialog() = default;
  CFileDialog(const CFileDialog&) = delete;
  CFileDialog& operator=(const CFileDialog&) = delete;

  // IDOK with a chosen path, IDCANCEL otherwise (a cancel, a refused path
  // or one longer than the path buffer: CommDlgExtendedError tells).
  virtual INT_PTR DoModal();
  // The chosen path; its last component; that without its extension; the
  // extension without its dot.
  CString GetPathName() const;
  CString GetFileName() const;
  CString GetFileTitle() const;
  CString GetFileExt() const;

  OPENFILENAMEA m_ofn{};

 private:
  BOOL m_bOpenFileDialog;
  std::string m_strFilter;
  std::string m_strDefaultExt;
  char m_szFileName[MAX_PATH * 4] = {};
};
