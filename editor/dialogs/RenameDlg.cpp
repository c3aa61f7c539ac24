/*
 * Passes a name between an edit box and its caller. CRenameDlg does so by data exchange alone;
 * CRenameGroupDlg hides a leading star in Run and puts it back in OnOK before writing to the
 * trigger editor's data.
 */
#include "editor/dialogs/RenameDlg.h"

#include "editor/triggereditor/TriggerEditorData.h"

CRenameDlg::CRenameDlg(CWnd* parent) : CDialog(kRenameDialog, parent) {}

void CRenameDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, kRenameEdit, m_strName);
}

XXX_BEGIN_MESSAGE_TABLE(CRenameGroupDlg, CDialog)
XXX_ON_BN_CLICKED(IDOK, OnOK)
XXX_ON_BN_CLICKED(IDCANCEL, OnCancel)
XXX_END_MESSAGE_TABLE()

CRenameGroupDlg::CRenameGroupDlg(CWnd* parent, TriggerEditorData* data)
    : CDialog(kRenameGroupDialog, parent), m_pData(data) {}

INT_PTR CRenameGroupDlg::Run(const char* groupName) {
  m_strShown = groupName != nullptr ? groupName : "";
  // "*Intro" sets the flag and shows "Intro"; a null or empty name counts as unstarred.
  m_bStar = !m_strShown.IsEmpty() && m_strShown[0] == '*';
  if (m_bStar) m_strShown = m_strShown.Mid(1);
  return DoModal();
}

void CRenameGroupDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kRenameGroupEdit, m_Edit);
}

BOOL CRenameGroupDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_Edit.SetWindowText(m_strShown);
  m_Edit.SetSel(0, 9999);
  m_Edit.SetFocus();
  m_Edit.LimitText(kRenameGroupLimit);
  return TRUE;
}

void CRenameGroupDlg::OnOK() {
  CString name;
  m_Edit.GetWindowText(name);
  int stars = 0;
  while (stars < name.GetLength() && name[stars] == '*') ++stars;
  // Typed stars are all dropped, so the flag from Run alone decides: "**A" becomes "*A" for a
  // starred group and "A" otherwise.
  name = name.Mid(stars);
  if (m_bStar) name.Insert(0, "*");
  TriggerEditorData* data = m_pData != nullptr ? m_pData : g_pTriggerEditorData;
  if (data != nullptr) data->GetTriggerGroupName() = name.GetString();
  EndDialog(IDOK);
}

void CRenameGroupDlg::OnCancel() { EndDialog(IDCANCEL); }
