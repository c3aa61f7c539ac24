// The in-place editors of the tree list: a validating edit, a drop-down
// list of names and a multiple-choice list of flag names. Each is a child of
// the control with the identifier 1, ends by sending the control's parent
// the end of a label edit (WM_NOTIFY, LVN_ENDLABELEDIT: the new text, or a
// null text when cancelled), and deletes its own object when its window is
// finally destroyed. The control never deletes an editor.
#pragma once

#include "editor/controls/TreeListCtrl.h"

class DefineFile;

// Sends the end of an edit for the cell (row, column) of the control.
void TreeListSendEndEdit(CTreeListCtrl* owner, int row, int column, const char* text);

// The number check of the edit: a first character "+", a digit, "-" (when
// minus) or "." (when point); then digits, one "." when point, up to the end
// or the first space; after a space only spaces. An empty text fails.
bool TreeListCheckNumber(const char* text, bool minus, bool point);

class CTLInPlaceEdit : public CEdit {
 public:
  // Numbers, made with the value's text ("%d", "%u" or "%g").
  static CTLInPlaceEdit* NewSigned(int row, int column, int kind, int value, int minimum, int maximum);
  static CTLInPlaceEdit* NewUnsigned(int row, int column, int kind, DWORD value, DWORD minimum, DWORD maximum);
  static CTLInPlaceEdit* NewFloat(int row, int column, int kind, float value, float minimum, float maximum);
  // Texts (kinds 14, 15 and 16); maxLength 0 means no limit.
  static CTLInPlaceEdit* NewText(int row, int column, int kind, const char* text, int maxLength);

  // Makes the window over rect, with the control's font, all its text
  // selected and the focus; on failure the object is deleted and false is
  // answered.
  bool Open(CTreeListCtrl* owner, const CRect& rect);
  bool Validate();
  bool IsValid() const { return m_bValid; }
  // The text's validity for the edit's kind and limits.
  bool CheckText(const char* text) const;

  BOOL PreTranslateMessage(MSG* message) override;

  BYTE m_bCommit = 0;
  BYTE m_bCancel = 0;
  BYTE m_nKind = 0;
  int m_iRow = 0;
  int m_iColumn = 0;
  CString m_Text;
  BYTE m_bValid = 0;
  int m_nMaxLength = 0;
  int m_nMinimum = 0;
  int m_nMaximum = 0;
  DWORD m_dwMinimum = 0;
  DWORD m_dwMaximum = 0;
  float m_fMinimum = 0;
  float m_fMaximum = 0;

 protected:
  CTLInPlaceEdit() = default;
  void PostNcDestroy() override;
  HBRUSH CtlColor(CDC* dc, UINT type);
  void OnChar(UINT character, UINT repeat, UINT flags);
  void OnKillFocus(CWnd* other);
  void OnChange();
  UINT OnGetDlgCode();
  XXX_DECLARE_MESSAGE_TABLE()

 private:
  CTreeListCtrl* m_pOwner = nullptr;
  bool m_bEnded = false;
};

class CTLListEditor;

// The edit part of a drop-down combo box made by a page, subclassed once it
// first asks for its colours; it ends the list editor.
class CTLListEditorEdit : public CEdit {
 public:
  CTLListEditor* m_pEditor = nullptr;

 protected:
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  void OnKillFocus(CWnd* other);
  UINT OnGetDlgCode();
  XXX_DECLARE_MESSAGE_TABLE()
};

class CTLListEditor : public CComboBox {
 public:
  CTLListEditor(int row, int column, bool appendValue);
  // style: CBS_DROPDOWNLIST for the control's own editor.
  bool Open(CTreeListCtrl* owner, const CRect& cell, const DefineFile* list, const char* cellText,
            DWORD style = CBS_DROPDOWNLIST);
  void End();

  BYTE m_bCancel = 0;
  BYTE m_bClosing = 0;
  BYTE m_bAppendValue = 0;
  int m_iRow = 0;
  int m_iColumn = 0;
  int m_iLastSelected = -1;
  CString m_Text;
  CTLListEditorEdit m_Edit;

 protected:
  void PostNcDestroy() override;
  void OnCloseUp();
  void OnKillFocus(CWnd* other);
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT type);
  LRESULT OnCloseMessage(WPARAM, LPARAM);
  UINT OnGetDlgCode();
  XXX_DECLARE_MESSAGE_TABLE()

 private:
  friend class CTLListEditorEdit;
  CTreeListCtrl* m_pOwner = nullptr;
};

class CTLFlagSetEditor : public CListBox {
 public:
  CTLFlagSetEditor(int row, int column, bool appendValue, const DefineFile* list, DWORD bits);
  bool Open(CTreeListCtrl* owner, const CRect& cell);
  // The text the editor commits for its current selection.
  CString ChosenText(DWORD* bits = nullptr);

  int m_iRow = 0;
  int m_iColumn = 0;
  BYTE m_bAppendValue = 0;
  const DefineFile* m_pList = nullptr;
  DWORD m_dwInitialBits = 0;
  BYTE m_bCancel = 0;

 protected:
  void PostNcDestroy() override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  void OnKillFocus(CWnd* other);
  LRESULT OnCloseMessage(WPARAM, LPARAM);
  UINT OnGetDlgCode();
  XXX_DECLARE_MESSAGE_TABLE()

 private:
  CTreeListCtrl* m_pOwner = nullptr;
  bool m_bEnded = false;
};
