// The trigger editor's tree window: the item kinds with their images, the
// new-item templates, one step of undo and redo of the whole tree, the
// clipboard keys, the word-by-word editing of the line under the mouse
// (LineWordEditor.h) and the click that adds a catalogue command to the
// selected trigger. The dialog that owns the trees answers through
// CTriggerTreeOwner.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/containers/XxxLinkChain.h"
#include "core/containers/XxxString.h"
#include "editor/controls/TreeDragDrop.h"
#include "editor/controls/TriggerNameIndex.h"
#include "editor/controls/TriggerTree.h"
#include "editor/triggereditor/TriggerText.h"
#include "platform/mfc/MfcGdi.h"
#include "platform/mfc/MfcString.h"
#include "platform/mfc/MfcWnd.h"

class CTriggerTreeCtrl;

// The kinds TriggerText.h does not need: the catalogue's root, the root of
// a library in the command tree, and a kind nothing here makes.
inline constexpr int kTriggerItemCatalogueRoot = 0;
inline constexpr int kTriggerItemLibraryRoot = 5;
inline constexpr int kTriggerItemForeign = 6;

inline constexpr char kTriggerRootFolder[] = "ScenarioTriggers";
inline constexpr char kTriggerNewTrigger[] = "Trigger: \"unnamed\"";
inline constexpr char kTriggerNewTeamTrigger[] = "\"Trigger on Team: 0\"";
inline constexpr char kTriggerNewConditionBlock[] = "AND \"Condition\"";
inline constexpr char kTriggerNewActionBlock[] = "\"Action\"";
inline constexpr char kTriggerCatalogueConditionBlock[] = "AND New Condition";
inline constexpr char kTriggerCatalogueActionBlock[] = "Action";

// The tree roles.
inline constexpr int kTriggerRoleCommands = 0;
inline constexpr int kTriggerRoleTriggers = 1;

// The owner's inline-edit states.
inline constexpr int kInlineEditNone = 0;
inline constexpr int kInlineEditNumber = 1;
inline constexpr int kInlineEditText = 2;

// The cursors (the editor's own pictures): a drag that may drop, one that
// may not, over an item's image, over a word that a click edits.
inline constexpr int kTriggerCursorDrop = kTreeDragCursorDrag;
inline constexpr int kTriggerCursorNoDrop = kTreeDragCursorNoDrop;
inline constexpr int kTriggerCursorImage = kTreeDragCursorGrab;
inline constexpr int kTriggerCursorWord = kTreeDragCursorWord;

// What the trees ask of the dialog that owns them. The defaults serve a
// tree without a dialog: the paste check allows, pasting and dropping
// copy the subtree (as last child of a block, behind a line), and the
// pickers, the search and the context menus do nothing.
class CTriggerTreeOwner {
 public:
  virtual ~CTriggerTreeOwner() = default;
  CWnd* window = nullptr;
  int inlineEditState = kInlineEditNone;
  CTriggerTreeCtrl* scenarioTree = nullptr;
  CTriggerTreeCtrl* commandTree = nullptr;
  CTriggerTreeCtrl* clipboardTree = nullptr;
  // The scenario's text whose block the edited line becomes.
  TriggerText* scenarioText = nullptr;

  virtual bool MayPaste(CTriggerTreeCtrl& target, HTREEITEM item);
  // paste: the clipboard's item pasted; otherwise a dragged or clicked
  // entry copied.
  virtual void InsertItems(CTriggerTreeCtrl& source, HTREEITEM sourceItem, CTriggerTreeCtrl& target, HTREEITEM item,
                           bool paste);
  virtual void PickLocation() {}
  virtual void PickUnits() {}
  virtual void FindNextText() {}
  // kind: the item's (-1 without an item); point in screen coordinates.
  virtual void ShowContextMenu(CTriggerTreeCtrl& /*tree*/, HTREEITEM /*item*/, int /*kind*/, POINT /*point*/) {}
  // Closes the open inline editor with its OK step.
  virtual void ConfirmInlineEditor();
};

class TriggerNameEntry : public CXxxLinkItem {
 public:
  TriggerNameEntry() = default;
  TriggerNameEntry(const char* text, int entryKind) : fullText(text), kind(entryKind) {}
  CXxxString fullText;
  int kind = 0;
};

class CTriggerTreeCtrl : public CTreeCtrlEx {
  XXX_DECLARE_MESSAGE_TABLE()

 public:
  explicit CTriggerTreeCtrl(const char* name);
  ~CTriggerTreeCtrl() override;

  BOOL Create(CTriggerTreeOwner* owner, UINT id, int role);

  void TakeUndoSnapshot();
  void UndoRedo();
  const CString& GetUndoLabel() const { return m_UndoLabel; }
  void SetUndoLabel(const char* label) { m_UndoLabel = label; }
  bool IsRedoPending() const { return m_RedoPending != 0; }

  HTREEITEM AddFolder(HTREEITEM parent, const char* text);
  HTREEITEM AddTriggerItem(HTREEITEM parent, const char* text);
  HTREEITEM AddConditionBlock(HTREEITEM parent);
  HTREEITEM AddActionBlock(HTREEITEM parent);
  HTREEITEM AddNewTrigger(HTREEITEM parent);
  HTREEITEM AddNewTeamTrigger(HTREEITEM parent);
  void SortConditionsFirst(HTREEITEM item);

  void CopyTo(CTriggerTreeCtrl& clipboard, HTREEITEM item);
  void CutTo(CTriggerTreeCtrl& clipboard, HTREEITEM item);
  void PasteFrom(CTriggerTreeCtrl& clipboard, HTREEITEM item);

  bool CloseInlineEditor();
  bool ClearPickerState();
  HTREEITEM FindLastTrigger();
  bool IsTextUsed(const char* text, HTREEITEM except);
  std::string MakeTextUnique(const char* text, HTREEITEM except);
  // The names list: the tree's named triggers, quests and objectives
  // (appended to the list), and the list emptied. UniqueTextForPaste reads
  // the list's index, which these and UniqueTextForPaste keep with it.
  void CollectNames();
  void ClearNames();
  CXxxLinkChain& GetNames() { return m_Names; }
  TriggerNameIndex& GetNameIndex() { return m_NameIndex; }
  // The text item (of this tree) gets when pasted into target.
  std::string UniqueTextForPaste(HTREEITEM item, CTriggerTreeCtrl& target);
  // The same for an item whose text and kind were read already.
  static std::string UniqueTextForPaste(std::string text, int kind, CTriggerTreeCtrl& target);
  // Whether an item with this text and kind is one of the names.
  static bool IsNamedItem(const std::string& text, int kind);

  // The names of one drop into this tree. Begin gives the index the tree's
  // names, those kept by the last drop when nothing has changed the tree
  // since, else from a walk (with names already listed, it collects as
  // CollectNames does), and tells whether the drop's changes are to be
  // noted. End takes the noted changes into the index (the items taken
  // away and those added, as text and kind, and how many changes the tree
  // saw) and keeps it for the next drop when the tree changed by exactly
  // that many steps; the names list is empty afterwards.
  using NamedItems = std::vector<std::pair<std::string, int>>;
  bool BeginDropNames();
  void EndDropNames(bool noted, const NamedItems& removed, const NamedItems& added, unsigned changes);

  // A click on a catalogue entry of the command tree.
  void AddCatalogueEntry(HTREEITEM entry);

  const CString& GetName() const { return m_Name; }
  int GetRole() const { return m_Role; }
  CTriggerTreeOwner* GetOwner() const { return m_pOwner; }
  CTreeCtrlEx& GetUndoTree() { return m_UndoTree; }
  CTreeCtrlEx& GetRedoTree() { return m_RedoTree; }
  CTreeBuildCursor& GetBuildCursor() { return *m_pBuildCursor; }
  bool IsControlDown() const { return m_ControlDown != 0; }
  bool IsDragPending() const { return m_DragPending; }
  POINT GetLastHover() const { return POINT{m_LastHoverX, m_LastHoverY}; }
  int GetItemKind(HTREEITEM item) const;

 protected:
  int OnCreate(CREATESTRUCTA* create);
  void OnKillFocus(CWnd* other);
  void OnMouseMove(UINT flags, CPoint point);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnLButtonDblClk(UINT flags, CPoint point);
  void OnRButtonDown(UINT flags, CPoint point);
  BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
  void OnVScroll(UINT code, UINT position, CWnd* bar);
  void OnHScroll(UINT code, UINT position, CWnd* bar);
  LRESULT OnNcMouseMove(WPARAM, LPARAM);
  LRESULT OnSetCursorMessage(WPARAM, LPARAM);
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  void OnKeyUp(UINT key, UINT repeat, UINT flags);

 private:
  void HoverAt(CPoint point);
  // A trigger with a condition and an action block, opened and selected.
  HTREEITEM AddTriggerTemplate(HTREEITEM parent, const char* text);
  void DeleteSelected(HTREEITEM item);
  HTREEITEM DeepestLastConditionLike(HTREEITEM trigger);
  HTREEITEM LastActionLikeChild(HTREEITEM trigger);

  TriggerNameEntry m_SpareEntry;
  CString m_Name;
  CTreeBuildCursor* m_pBuildCursor = nullptr;
  int m_RedoPending = 0;
  CString m_UndoLabel = "Undo";
  CTreeCtrlEx m_UndoTree;
  CTreeCtrlEx m_RedoTree;
  CTriggerTreeOwner* m_pOwner = nullptr;
  CXxxLinkChain m_Names;
  TriggerNameIndex m_NameIndex;
  // The names as the last drop left them, and the contents' stamp they
  // belong to (0: none kept).
  TriggerNameIndex m_KeptNames;
  unsigned long long m_KeptStamp = 0;
  unsigned long long m_DropStartStamp = 0;
  int m_LastHoverX = -1;
  int m_LastHoverY = -1;
  unsigned char m_Role = kTriggerRoleTriggers;
  unsigned char m_ControlDown = 0;
  bool m_DragPending = false;
};

// The cursor by its resource id (the arrow for 0 or one the program does
// not hold).
HCURSOR TriggerTreeCursor(int id);

// Tests on trigger tree items; each is false for a null tree or item.
bool IsBlockOrTrigger(CTreeCtrl* tree, HTREEITEM item);
bool IsConditionLine(CTreeCtrl* tree, HTREEITEM item);
bool IsConditionLike(CTreeCtrl* tree, HTREEITEM item);
bool IsActionLike(CTreeCtrl* tree, HTREEITEM item);
bool IsUnderConditionLike(CTreeCtrl* tree, HTREEITEM item);
bool IsAssignmentContext(CTreeCtrl* tree, HTREEITEM item);
// tree: the command tree.
bool IsNearCatalogueRoot(CTreeCtrl* tree, HTREEITEM item);
bool IsCatalogueGreatGrandchild(CTreeCtrl* tree, HTREEITEM item);
bool IsInsideCatalogue(CTreeCtrl* tree, HTREEITEM item);
