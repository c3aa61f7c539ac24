// The "Text editor" dialog (356): the scenario's language texts in the
// folder tree on the left, the selected text on the right, edited in place
// with its line breaks shown by their markers. "Ok" commits the texts, the
// folder tree and the renamed identifiers (which follow into the trigger
// lines); "Cancel" and closing discard everything since the last "Ok".
// "Export" writes the texts beside the scenario as a spreadsheet-XML table
// for translators and the folder tree as a ".trig" file; "Import" brings
// such a pair back. One dialog object lives with the trigger editor's data.
#pragma once

#include <string>

#include "core/containers/XxxLinkChain.h"
#include "editor/controls/TextEditorTreeCtrl.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "editor/triggereditor/TriggerText.h"
#include "platform/mfc/MfcControls.h"
#include "platform/mfc/MfcDialog.h"
#include "platform/mfc/MfcGdi.h"

class CTextTable;

inline constexpr UINT kTextEditorDialog = 356;
inline constexpr int kTextEditorTree = 1836;
inline constexpr int kTextEditorEdit = 1702;
inline constexpr int kTextEditorLabel = 1999;
inline constexpr int kTextEditorOk = 1039;
inline constexpr int kTextEditorCancel = 1734;
inline constexpr int kTextEditorImport = 1860;
inline constexpr int kTextEditorExport = 1861;
inline constexpr int kTextEditorFind = 1917;
inline constexpr int kTextEditorFindEdit = 1919;
inline constexpr int kTextEditorClipboard = 1030;
inline constexpr int kTextEditorFolderImages = 336;
inline constexpr int kTextEditorTextImages = 379;
inline constexpr char kTextEditorImageListFailed[] = "Problem at creating ImageList Ctrl";
inline constexpr char kTextEditorNotFound[] = "%s string not found!";
inline constexpr char kTextEditorCannotWrite[] = "The file cannot be written: %s";

// One rename of an identifier, old to new.
class TextRename : public CXxxLinkItem {
 public:
  CXxxString oldId;
  CXxxString newId;
};

class TextEditorDlg : public CDialog, public ITextEditorTreeOwner, public TriggerEditorPart {
 public:
  explicit TextEditorDlg(TriggerEditorData* data, CWnd* parent = nullptr);
  ~TextEditorDlg() override;

  // The caller's preselection (without quotes) and, after the dialog, the
  // identifier chosen, whatever ended it.
  void SetChosenId(const char* id) { m_strChosenId = id != nullptr ? id : ""; }
  const CString& GetChosenId() const { return m_strChosenId; }
  // The folder tree's text: kept here and in the trigger editor's data.
  // 1 when the holder cannot be made, else 0.
  int SetTreeData(const char* text);
  const char* GetHolderText() const { return m_pHolder != nullptr ? m_pHolder->GetText() : ""; }
  // The scenario's texts added to a translation table.
  void ExportTexts(CTextTable& table);
  // old to new, a chain of renames kept as one pair.
  void RecordRename(const char* oldId, const char* newId) override;
  void FindText() override;
  const CXxxLinkChain& GetRenames() const { return m_Renames; }

  // The export beside the scenario path (null: the open scenario's):
  // false, after the error box, when a file cannot be written.
  bool Export(const char* scenarioPath = nullptr);
  // The scenario path the dialog works with (empty: the open scenario's).
  void SetScenarioPath(const char* path) { m_strScenarioPath = path != nullptr ? path : ""; }
  std::string ScenarioPath() const;
  // The tree built again from the tree data (the import's last step).
  void RebuildTree();

  TriggerEditorData* GetData() const { return m_pData; }
  LanguageTextStore& GetStore() const { return m_pData->GetLanguageTexts(); }
  TextEditorTreeCtrl& GetTree() { return m_Tree; }
  bool IsCommittedWhileModified() const { return m_bCommittedWhileModified; }
  const CString& GetCurrentText() const { return m_strCurrent; }
  // Empties the edit text (and the edit box while the window is there):
  // the trigger editor's Cancel leaves no text of the dropped edits in it.
  void EmptyEditText();

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  // Enter: "Find text:", the default button.
  void OnOK() override;
  // Escape: as closing.
  void OnCancel() override;

  void OnConfirm();
  void OnDiscard();
  void OnClose();
  void OnImport();
  void OnExport();
  void OnFind();
  void OnTreeSelChanged(NMHDR* note, LRESULT* result);
  void OnTreeDblClk(NMHDR* note, LRESULT* result);
  void OnTreeRClick(NMHDR* note, LRESULT* result);
  void OnEditChange();
  void OnEditSetFocus();
  void OnEditKillFocus();
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnMouseMove(UINT flags, CPoint point);
  void OnSize(UINT type, int cx, int cy);

 protected:
  XXX_DECLARE_MESSAGE_TABLE()

 private:
  void FillTree();
  void LayOut();
  void ShowText(const char* text);
  CString EditText() const;
  CString SelectedName();
  bool ItemExists(HTREEITEM item);
  // Serialises the tree into the holder and the data (marking the data
  // modified when the tree changed); false when the holder cannot be made.
  bool CommitTree();
  void CommitTextsAndRenames();
  void DestroyClipboard();
  void Finish(int result);
  bool MakeHolder();

  TriggerEditorData* m_pData;
  TextEditorTreeCtrl m_Tree;
  TextEditorTreeCtrl* m_pClipboard = nullptr;
  CEdit m_Edit;
  CString m_strCurrent;
  CString m_strChosenId;
  TriggerText* m_pHolder = nullptr;
  CString m_strTreeDataAtOpening;
  CXxxLinkChain m_Renames;
  HTREEITEM m_hRoot = nullptr;
  HTREEITEM m_hSelected = nullptr;
  int m_iCaret = 0;
  bool m_bCaretRestored = false;
  CImageList m_Images;
  bool m_bImagesMade = false;
  bool m_bCommittedWhileModified = false;
  bool m_bModifiedAtOpening = false;
  // While the dialog fills the tree or the edit itself.
  bool m_bFilling = false;
  std::string m_strScenarioPath;
};

// The editor's text editor (made with the trigger editor's data when
// first asked for; null without data).
TextEditorDlg* TheTextEditorDlg();
// Runs the text editor with the identifier (without quotes) preselected
// and answers the identifier chosen ("TEXT" when "Ok" left a folder
// selected, the preselection after "Cancel").
std::string RunTextEditorDialog(const char* preselectedId, CWnd* parent = nullptr);
