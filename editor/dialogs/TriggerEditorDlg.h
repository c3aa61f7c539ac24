// The "Trigger editor" dialog (302): the scenario's triggers on the left,
// one group per tab, the command catalogue and the three trigger libraries
// on the right, a splitter between them, find text, the text editor button,
// "Ok" and "Cancel". Every run builds the trees from the trigger editor
// data's texts and every way out deletes them again; OK checks the lines
// and writes the trees back, Cancel loads the triggers of the opening
// again, and a click on a "UnknownLocation" or "Unittypes" word ends the
// dialog for a pick on the map (end codes 1 and 2), after which the dialog
// runs again on the line the pick marked with "{ActiveItem}".
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/containers/XxxString.h"
#include "editor/controls/SplitterBar.h"
#include "editor/controls/TriggerTreeCtrl.h"
#include "editor/triggereditor/TextEditorTexts.h"
#include "editor/triggereditor/TriggerCommands.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "editor/triggereditor/TriggerText.h"
#include "platform/mfc/MfcControls.h"
#include "platform/mfc/MfcDialog.h"
#include "platform/mfc/MfcGdi.h"

inline constexpr UINT kTriggerEditorDialog = 302;
inline constexpr int kTriggerEditorTextEditorButton = 1916;
inline constexpr int kTriggerEditorScenarioLabel = 1700;
inline constexpr int kTriggerEditorElementsLabel = 1701;
inline constexpr int kTriggerEditorFindButton = 57671;
inline constexpr int kTriggerEditorFindEdit = 1859;
inline constexpr int kTriggerEditorGroupTabs = 1059;
inline constexpr int kTriggerEditorScenarioTreeId = 1001;
inline constexpr int kTriggerEditorCommandTreeId = 1010;
inline constexpr int kTriggerEditorClipboardTreeId = 1011;
inline constexpr int kTriggerEditorSplitterId = 995;
inline constexpr int kTriggerEditorGroupCount = 6;
inline constexpr int kTriggerEditorIcon = 307;

inline constexpr char kTriggerEditorNotFound[] = "%s string not found!";
inline constexpr char kTriggerEditorInvalidLine[] = "Invalid Line: %s !";
inline constexpr char kTriggerEditorSameTrigger[] = "Same Trigger: %s !";
inline constexpr char kTriggerEditorImageListFailed[] = "Problem at creating ImageList Ctrl";
inline constexpr char kTriggerActiveItemMarker[] = "{ActiveItem}";
inline constexpr char kTriggerUserDefinedRoot[] = "User Defined";
inline constexpr char kTriggerMeleeRoot[] = "Melee Triggers";
inline constexpr char kTriggerCampaignRoot[] = "Campaign Triggers";

// The dialog's end codes.
inline constexpr int kTriggerEditorEndClosed = 0;
inline constexpr int kTriggerEditorEndPickLocation = 1;
inline constexpr int kTriggerEditorEndPickUnits = 2;
// The edit modes beyond the inline editors' 1 and 2.
inline constexpr int kTriggerEditModePickLocation = 3;
inline constexpr int kTriggerEditModePickUnits = 4;

// A placed entity as a unit reference names it: false when no live entity
// has the number.
using PFNFINDTRIGGERENTITY = bool (*)(DWORD uniqueId, std::string* typeName, int* cellX, int* cellY);
// The lookup the renewal uses (null: the editor's entity table).
void SetTriggerEntityLookup(PFNFINDTRIGGERENTITY find);

// The controls' rectangles for a client area and a splitter share.
struct STriggerEditorLayout {
  RECT scenarioTree{};
  RECT commandTree{};
  RECT splitter{};
  RECT tabs{};
};
STriggerEditorLayout ComputeTriggerEditorLayout(const RECT& client, double share);

// Every "<...>" part of the text renewed from the live entities: the
// entity's number, its type's name (blanks as "_") and cell, a marker kept;
// "<UnitTypes>" when no entity has the number.
std::string RenewTriggerUnitReferences(const std::string& text);
// The text without the marker before each "'" and ">".
std::string WithoutActiveItemMarkers(const std::string& text);

class CTriggerEditorDlg : public CDialog, public CTriggerTreeOwner, public ITextRenameCarrier {
 public:
  explicit CTriggerEditorDlg(TriggerEditorData* data, CWnd* parent = nullptr);
  ~CTriggerEditorDlg() override;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  void OnCancel() override;

  // The trees written back into the data's texts (the modified mark set
  // when the scenario's triggers changed), and the trees deleted.
  void CollectTexts();
  void DeleteTrees();

  // Group tabs.
  void FillGroupTabs();
  void SplitGroupsToTabs();
  void MergeGroupsFromTabs();
  void OnGroupTabChange(NMHDR* note, LRESULT* result);
  void OnGroupTabRightClick(NMHDR* note, LRESULT* result);
  // The group's old name replaced by the new one in every
  // "StartTriggerGroup" line of the tree.
  static void RenameStartTriggerGroup(CTreeCtrlEx& tree, const char* oldName, const char* newName);
  // A group renamed (or switched off and on) as the tab menu's command does.
  void ApplyGroupCommand(int tab, int command, const std::string& newName);

  // Line checks: true when the tree passes (a message shown otherwise).
  bool CheckTreeLines(CTriggerTreeCtrl& tree);
  bool CheckDuplicateTriggers(CTriggerTreeCtrl& tree, const std::string& names);

  void OnFind();
  void OnTextEditor();
  void RenewUnitReferences();

  // The trees' owner.
  bool MayPaste(CTriggerTreeCtrl& target, HTREEITEM item) override;
  void InsertItems(CTriggerTreeCtrl& source, HTREEITEM sourceItem, CTriggerTreeCtrl& target, HTREEITEM item,
                   bool paste) override;
  void PickLocation() override;
  void PickUnits() override;
  void FindNextText() override { OnFind(); }
  void ShowContextMenu(CTriggerTreeCtrl& tree, HTREEITEM item, int kind, POINT point) override;
  // The text editor's renames reach the trees while they exist.
  void CarryRename(const char* oldId, const char* newId) override;

  TriggerEditorData* GetData() const { return m_pData; }
  CTriggerTreeCtrl* GetScenarioTree() const { return m_pScenarioTree; }
  CTriggerTreeCtrl* GetGroupTree(int i) const { return m_pGroupTrees[i]; }
  CTriggerTreeCtrl* GetCommandTree() const { return m_pCommandTree; }
  CSplitterBar* GetSplitter() const { return m_pSplitter; }
  CTabCtrl& GetTabs() { return m_Tabs; }
  HTREEITEM GetScenarioRoot() const { return m_hScenarioRoot; }
  int GetCurrentTab() const { return m_CurrentTab; }
  int GetEditMode() const { return inlineEditState; }
  const CXxxString& GetOpeningSnapshot() const { return m_OpeningSnapshot; }
  const CImageList& GetImageList() const { return m_Images; }
  std::string TabText(int i) const;
  // The share of the width the scenario side takes (0.5 without a stored
  // one).
  static double SplitterShare();

 protected:
  XXX_DECLARE_MESSAGE_TABLE()
  void OnPaint();
  void OnSize(UINT type, int cx, int cy);
  LRESULT OnMoveMessage(WPARAM wParam, LPARAM lParam);
  void OnMouseMove(UINT flags, CPoint point);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnDestroy();

 private:
  void BuildImageList();
  void CreateTrees();
  void FillTrees();
  void LayOut();
  void SetTabText(int i, const std::string& text);
  void EndPick(int mode, int code);
  void EndTreeDrag();
  bool InlineEditorOpen() const { return inlineEditState == kInlineEditNumber || inlineEditState == kInlineEditText; }
  CTriggerTreeCtrl* MakeTree(const char* name, UINT id, int role);
  void DestroyTree(CTriggerTreeCtrl*& tree);

  TriggerEditorData* m_pData;
  CTabCtrl m_Tabs;
  CButton m_Ok;
  CButton m_Cancel;
  CStatic m_ScenarioLabel;
  CStatic m_ElementsLabel;
  CButton m_TextEditorButton;
  CButton m_FindButton;
  CEdit m_FindEdit;
  CTriggerTreeCtrl* m_pScenarioTree = nullptr;
  CTriggerTreeCtrl* m_pGroupTrees[kTriggerEditorGroupCount] = {};
  CTriggerTreeCtrl* m_pCommandTree = nullptr;
  HTREEITEM m_hScenarioRoot = nullptr;
  HTREEITEM m_hCatalogueRoot = nullptr;
  HTREEITEM m_hUserDefinedRoot = nullptr;
  HTREEITEM m_hMeleeRoot = nullptr;
  HTREEITEM m_hCampaignRoot = nullptr;
  CSplitterBar* m_pSplitter = nullptr;
  CImageList m_Images;
  bool m_bImagesBuilt = false;
  int m_CurrentTab = 0;
  CXxxString m_OpeningSnapshot;
  // The line the designer last edited in a tree (a map pick is asked
  // from it): the trigger editor's entry points put the picked value there.
  TriggerText m_EditedLine;
  TriggerCommandList m_Commands;
  HDC m_hMeasureDC = nullptr;
  HBITMAP m_hIcon = nullptr;
  ITextRenameCarrier* m_pPreviousCarrier = nullptr;
  // The text editor's renames of this run (old, new).
  std::vector<std::pair<std::string, std::string>> m_Renames;
};

// The dialog object of the editor (made with the trigger editor's data when
// first asked for; null without data).
CTriggerEditorDlg* TheTriggerEditorDlg();
// Runs the dialog: its end code.
int RunTriggerEditorDialog(TriggerEditorData& data);
