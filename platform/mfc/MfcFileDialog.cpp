#include "platform/mfc/MfcFileDialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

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
  m_ofn.Flags = flags;
}

INT_PTR CFileDialog::DoModal() {
  if (m_ofn.hwndOwner == nullptr) m_ofn.hwndOwner = GetActiveWindow();
  const BOOL chosen = m_bOpenFileDialog ? GetOpenFileNameA(&m_ofn) : GetSaveFileNameA(&m_ofn);
  if (chosen == FALSE) return IDCANCEL;
  if (!m_strDefaultExt.empty() && GetFileExt().IsEmpty()) {
    const std::size_t length = std::strlen(m_szFileName);
    if (length + 1 + m_strDefaultExt.size() >= sizeof(m_szFileName)) return IDCANCEL;
    std::snprintf(m_szFileName + length, sizeof(m_szFileName) - length, ".%s", m_strDefaultExt.c_str());
  }
  return IDOK;
}

CString CFileDialog::GetPathName() const { return CString(m_szFileName); }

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
