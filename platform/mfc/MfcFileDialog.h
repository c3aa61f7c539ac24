// The file dialog over the record layer's common dialogs (answered headless
// by the common-dialog answerer). The filter is given as "name|pattern|...|"
// with a closing "|"; the default extension (with or without its dot) is
// added to a chosen name that has no extension.
//
// The dialog always runs in the explorer form with the class's own hook:
// while DoModal runs, the dialog's notifications reach the virtual handlers
// below, and then every message goes on to the caller's own hook when
// m_ofn.lpfnHook names one (restored there after the run).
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
  // The chosen path (while the dialog runs, the one selected now); its last
  // component; that without its extension; the extension without its dot.
  CString GetPathName() const;
  CString GetFileName() const;
  CString GetFileTitle() const;
  CString GetFileExt() const;
  // The folder shown while the dialog runs; empty otherwise.
  CString GetFolderPath() const;

  OPENFILENAMEA m_ofn{};

 protected:
  // Called while DoModal runs: both parts of the dialog are made; the
  // selection changed; the folder changed; the file type changed; a path
  // was chosen (GetPathName tells it; TRUE refuses it and keeps the dialog
  // open).
  virtual void OnInitDone() {}
  virtual void OnFileNameChange() {}
  virtual void OnFolderChange() {}
  virtual void OnTypeChange() {}
  virtual BOOL OnFileNameOK() { return FALSE; }

 private:
  static UINT_PTR HookProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  // Asks the running dialog's standard part; empty when none runs or the
  // answer does not fit.
  CString AskRunning(UINT message) const;

  BOOL m_bOpenFileDialog;
  LPOFNHOOKPROC m_pfnUserHook = nullptr;
  HWND m_hWndHookChild = nullptr;  // the hook's child dialog while DoModal runs
  std::string m_strFilter;
  std::string m_strDefaultExt;
  char m_szFileName[MAX_PATH * 4] = {};
};
