// The two small rename prompts: CRenameDlg (357), a bare edit box in a
// captioned window that the trigger and text trees' menus use (Enter
// confirms, Escape cancels), and CRenameGroupDlg (364), which renames the
// trigger editor's current group and writes the name into its data,
// keeping or dropping the group's leading star.
#pragma once

#include "platform/mfc/MfcControls.h"
#include "platform/mfc/MfcDialog.h"
#include "platform/mfc/MfcString.h"

class TriggerEditorData;

inline constexpr UINT kRenameDialog = 357;
inline constexpr int kRenameEdit = 1702;
inline constexpr UINT kRenameGroupDialog = 364;
inline constexpr int kRenameGroupEdit = 1900;
inline constexpr int kRenameGroupLimit = 50;

class CRenameDlg : public CDialog {
 public:
  explicit CRenameDlg(CWnd* parent = nullptr);
  void DoDataExchange(CDataExchange* dx) override;

  // Set before DoModal; after IDOK the new name.
  CString m_strName;
};

class CRenameGroupDlg : public CDialog {
 public:
  // data: whose current group name OK sets (null: the editor's object).
  explicit CRenameGroupDlg(CWnd* parent = nullptr, TriggerEditorData* data = nullptr);

  // Runs the dialog on the group's name; IDOK when the data holds the new
  // one.
  INT_PTR Run(const char* groupName);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  void OnCancel() override;

  CEdit m_Edit;
  CString m_strShown;
  bool m_bStar = false;

 protected:
  XXX_DECLARE_MESSAGE_TABLE()

 private:
  TriggerEditorData* m_pData;
};
