#include "platform/mfc/MfcFileDialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Windows.h"

namespace {
// The file dialog whose DoModal runs innermost on this thread.
thread_local CFileDialog* t_pRunningFileDialog = nullptr;
}  // namespace

CFileDialog::CFileDialog(BOOL openFileDialog, LPCSTR defaultExt, LPCSTR fileName, DWORD flags, LPCSTR filter,
                         CWnd* parent)
    : m_bOpenFileDialog(openFileDialog) {
  if (filter != nullptr) {
    // "a|b||": every bar ends a part, the last part is followed by a second zero.
    m_strFilter = filter;
    std::replace(m_strFilter.begin(), m_strFilter.end(), '|', '\0');
    m_strFilter.push_back('\0');
  }
  if (defaultExt != nullptr) m_strDefaultExt = defaultExt[0] == '.' ? defaultExt + 1 : defaultExt;
  if (fileName != nullptr) std::snprintf(m_szFileName, sizeof(m_szFileName), "%s", fileName);
  m_ofn.lStructSize = sizeof(OPENFILENAMEA);
  m_ofn.hwndOwner = parent != nullptr ? parent->m_hWnd : nullptr;
  m_ofn.hInstance = AfxGetInstanceHandle();
  m_ofn.lpstrFilter = m_strFilter.empty() ? nullptr : m_strFilter.c_str();
  m_ofn.nFilterIndex = m_strFilter.empty() ? 0 : 1;
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = sizeof(m_szFileName);
  m_ofn.lpstrDefExt = m_strDefaultExt.empty() ? nullptr : m_strDefaultExt.c_str();
  m_ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLEHOOK;
}

UINT_PTR CFileDialog::HookProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  CFileDialog* self = t_pRunningFileDialog;
  if (self == nullptr) return 0;
  if (message == WM_INITDIALOG) self->m_hWndHookChild = dialog;
  if (message == WM_NOTIFY && lParam != 0 && dialog == self->m_hWndHookChild) {
    switch (reinterpret_cast<const NMHDR*>(lParam)->code) {
      case CDN_INITDONE:
        self->OnInitDone();
        break;
      case CDN_SELCHANGE:
        self->OnFileNameChange();
        break;
      case CDN_FOLDERCHANGE:
        self->OnFolderChange();
        break;
      case CDN_TYPECHANGE:
        self->OnTypeChange();
        break;
      case CDN_FILEOK:
        if (self->OnFileNameOK() != FALSE) {
          SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 1);
          return TRUE;
        }
        break;
      default:
        break;
    }
  }
  if (self->m_pfnUserHook != nullptr) return self->m_pfnUserHook(dialog, message, wParam, lParam);
  return message == WM_INITDIALOG ? TRUE : 0;
}

INT_PTR CFileDialog::DoModal() {
  if (m_ofn.hwndOwner == nullptr) m_ofn.hwndOwner = GetActiveWindow();
  LPOFNHOOKPROC userHook = m_ofn.lpfnHook == &CFileDialog::HookProcedure ? nullptr : m_ofn.lpfnHook;
  m_pfnUserHook = userHook;
  m_ofn.lpfnHook = &CFileDialog::HookProcedure;
  m_ofn.Flags |= OFN_EXPLORER | OFN_ENABLEHOOK;
  m_hWndHookChild = nullptr;
  CFileDialog* outer = t_pRunningFileDialog;
  t_pRunningFileDialog = this;
  const BOOL chosen = m_bOpenFileDialog ? GetOpenFileNameA(&m_ofn) : GetSaveFileNameA(&m_ofn);
  t_pRunningFileDialog = outer;
  m_hWndHookChild = nullptr;
  m_ofn.lpfnHook = userHook;
  m_pfnUserHook = nullptr;
  if (chosen == FALSE) return IDCANCEL;
  if (!m_strDefaultExt.empty() && GetFileExt().IsEmpty()) {
    const std::size_t length = std::strlen(m_szFileName);
    if (length + 1 + m_strDefaultExt.size() >= sizeof(m_szFileName)) return IDCANCEL;
    std::snprintf(m_szFileName + length, sizeof(m_szFileName) - length, ".%s", m_strDefaultExt.c_str());
  }
  return IDOK;
}

CString CFileDialog::AskRunning(UINT message) const {
  if (m_hWndHookChild == nullptr || !IsWindow(m_hWndHookChild)) return CString();
  char answer[MAX_PATH * 4] = "";
  const LRESULT needed =
      SendMessageA(GetParent(m_hWndHookChild), message, sizeof(answer), reinterpret_cast<LPARAM>(answer));
  return needed > 0 && static_cast<std::size_t>(needed) <= sizeof(answer) ? CString(answer) : CString();
}

CString CFileDialog::GetPathName() const {
  if (m_hWndHookChild != nullptr) return AskRunning(CDM_GETFILEPATH);
  return CString(m_szFileName);
}

CString CFileDialog::GetFolderPath() const { return AskRunning(CDM_GETFOLDERPATH); }

CString CFileDialog::GetFileName() const {
  const CString path(m_szFileName);
  const int slash = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
  return path.Mid(slash + 1);
}

CString CFileDialog::GetFileTitle() const {
  const CString name = GetFileName();
  const int dot = name.ReverseFind('.');
  return dot > 0 ? name.Left(dot) : name;
}

CString CFileDialog::GetFileExt() const {
  const CString name = GetFileName();
  const int dot = name.ReverseFind('.');
  return dot > 0 ? name.Mid(dot + 1) : CString();
}
