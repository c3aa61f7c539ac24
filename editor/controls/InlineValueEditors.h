// The small editors laid over a clicked word of a trigger line: the
// number editor (303) with its key filter and the text editor (305). Both
// are modeless, made once and shown again for every edit; while one is
// open the owner of the trigger trees keeps it in its inline-edit state,
// and a click in a trigger tree confirms it first.
#pragma once

#include <string>

#include "editor/controls/TriggerTreeCtrl.h"
#include "platform/mfc/MfcControls.h"
#include "platform/mfc/MfcDialog.h"
#include "platform/mfc/MfcString.h"

inline constexpr UINT kValueEditTemplate = 303;
inline constexpr UINT kTextEditTemplate = 305;
inline constexpr int kInlineEditId = 1702;
inline constexpr int kInlineSpinId = 1715;
inline constexpr int kValueEditLimit = 8;
inline constexpr int kValueEditWidth = 52;
inline constexpr int kValueEditHeight = 16;
inline constexpr int kTextEditHeight = 17;
inline constexpr char kTextEditInvalidQuote[] = "Invalid Character: \"";

// The number edit: refuses every key but the digits, Backspace, Delete and
// the arrows, the decimal point once in a real number and the pad's minus
// at the front of a real number. A refused key keeps the edit read-only
// for that key, so that its character is not inserted.
class CValueEdit : public CEdit {
  XXX_DECLARE_MESSAGE_TABLE()

 public:
  unsigned char m_bInteger = 0;

 protected:
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
};

class CValueEditDlg : public CDialog {
 public:
  CValueEditDlg();
  void Start(CTriggerTreeCtrl* tree, HTREEITEM item, const char* value, int left, int top);
  void SelectAll();
  void OnOK() override;
  void OnCancel() override;
  BOOL OnInitDialog() override;

  CSpinButtonCtrl m_Spin;
  CValueEdit m_Edit;
  CString m_strValue;
  CTriggerTreeCtrl* m_pTree = nullptr;
  HTREEITEM m_hItem = nullptr;
  int m_Left = 0;
  int m_Top = 0;

 private:
  void Close();
};

class CTextEditDlg : public CDialog {
 public:
  CTextEditDlg();
  void Start(CTriggerTreeCtrl* tree, HTREEITEM item, const char* value, int left, int top, int right, int wrapping);
  void SelectAll();
  void OnOK() override;
  void OnCancel() override;
  BOOL OnInitDialog() override;

  // The checks and renames of a confirmed value (TriggerValueChecks.cpp).
  // true: the edit is rejected (its message was shown).
  bool CheckConfirmedValue(const std::string& newLine, const std::string& oldLine, std::string value);
  // typeWord: "MSTARTTRIGGER", "MQUEST" or "MOBJECTIVE".
  void PropagateRename(const std::string& newLine, const std::string& openingLine, const std::string& value,
                       const char* typeWord);
  static void ReplaceDisplayTextInTree(CTreeCtrlEx& tree, const std::string& oldText, const std::string& newText);

  CEdit m_Edit;
  CString m_strValue;
  CString m_strOpeningLine;
  CTriggerTreeCtrl* m_pTree = nullptr;
  HTREEITEM m_hItem = nullptr;
  int m_Left = 0;
  int m_Top = 0;
  int m_Right = 0;
  int m_Wrapping = 0;
  int m_Target = 0;

 private:
  void Close();
};

// The program's two editors.
CValueEditDlg& TheValueEditDlg();
CTextEditDlg& TheTextEditDlg();

// The text a confirmed text value is written as: "(" and ")" as "[" and
// "]", "&" as a blank, then wrapped (0 and 1 in double quotes, 2 in
// braces).
std::string WrapTextValue(const std::string& text, int wrapping);
// A confirmed number: a whole value in decimal ("7.0" is "7", no number
// "0"), anything else as typed.
std::string NormalizeNumberValue(const std::string& text);

// Each variable reference of the line registered with the trigger editor
// data's variables, its display text made the one its slot keeps.
std::string RegisterLineVariables(std::string line);

// The checks and renames a confirmed text value goes through (new line,
// old line, the value); false rejects the edit. Without a checker every
// edit is taken. propagate: the catalogue type word whose references
// follow a renamed trigger, quest or objective ("MSTARTTRIGGER",
// "MQUEST", "MOBJECTIVE").
using PFNCHECKTEXTVALUE = bool (*)(CTriggerTreeCtrl& tree, HTREEITEM item, const std::string& newLine,
                                   const std::string& oldLine, const std::string& value);
using PFNPROPAGATERENAME = void (*)(CTriggerTreeCtrl& tree, HTREEITEM item, const char* typeWord,
                                    const std::string& newLine, const std::string& oldLine);
void SetTextValueChecker(PFNCHECKTEXTVALUE check);
void SetTextValueRenamer(PFNPROPAGATERENAME rename);
