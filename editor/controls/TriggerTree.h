// The trigger editor's trees: the tree control base every trigger tree
// derives from (a depth-first walk with its cursor, subtree copies, text
// replacement, runs of one kind), the reader that builds tree items from
// tree text and from the command catalogue, and the coloured label of the
// editor's panels.
#pragma once

#include <string>
#include <vector>

#include "editor/triggereditor/TriggerArgumentMenus.h"
#include "editor/triggereditor/TriggerCommands.h"
#include "editor/triggereditor/TriggerText.h"
#include "platform/mfc/MfcControls.h"
#include "platform/mfc/MfcGdi.h"
#include "platform/mfc/MfcTreeCtrl.h"

class CTreeCtrlEx : public CTreeCtrl {
 public:
  // Inserted with text, images and data; none on failure.
  HTREEITEM InsertTreeItem(HTREEITEM parent, const char* text, HTREEITEM after, int selectedImage, int image,
                           LPARAM data);
  // The walk: the first top-level item, a start behind a given item, then
  // one step in depth-first order per call (none at the end).
  HTREEITEM FirstTreeItem();
  void StartWalkAt(HTREEITEM item) { m_WalkCursor = item; }
  HTREEITEM NextTreeItem();

  void DeleteChildItems(HTREEITEM item);
  // The code applied to item and every descendant (the whole tree without
  // an item).
  void ExpandAll(HTREEITEM item, UINT code);
  void ExpandAll(UINT code) { ExpandAll(GetRootItem(), code); }
  // In first, its following siblings and all below them, every occurrence
  // of oldText becomes newText (from the first top-level item without one).
  void ReplaceInItemTexts(HTREEITEM first, const char* oldText, const char* newText);
  void ReplaceInItemTexts(const char* oldText, const char* newText) {
    ReplaceInItemTexts(GetRootItem(), oldText, newText);
  }
  // The last child of the first run of children whose data is the value;
  // the first child when none has it; none when the run reaches the end.
  HTREEITEM FindChildRunEnd(HTREEITEM parent, DWORD_PTR data);
  void ClearTreeSelection() { SelectItem(nullptr); }

 private:
  HTREEITEM m_WalkCursor = nullptr;
};

// Empties the text and writes the children of parent (and all below) in
// tree text form.
void TreeToText(TriggerText& text, CTreeCtrl& tree, HTREEITEM parent);

// A tree item shows expanded when its state holds the expanded and
// expanded-once bits, perhaps the selected one, and no other.
bool IsTriggerItemExpanded(CTreeCtrl& tree, HTREEITEM item);

// Subtree copies carrying text, images, state (mask 0xFF) and data: first
// and its following siblings, one item, or a whole tree (the target
// emptied first).
void CopyTreeItems(CTreeCtrl& source, HTREEITEM first, CTreeCtrl& target, HTREEITEM targetParent);
void CopyTreeItem(CTreeCtrl& source, HTREEITEM item, CTreeCtrl& target, HTREEITEM targetParent);
void CopyTree(CTreeCtrl& source, CTreeCtrl& target);

// The argument menus the catalogue's menu blocks fill: ITriggerArgumentMenus
// (editor/triggereditor/TriggerArgumentMenus.h).

inline constexpr char kTriggerCatalogueRoot[] = "Basic Commands";
inline constexpr int kTriggerLinePieceLimit = 200;
// Items nest at most this deep below the root the reading starts at; a
// deeper start line is read as an ordinary line.
inline constexpr int kTriggerTreeDepthLimit = 64;

class CTreeBuildCursor {
 public:
  // commands and menus may be null (no catalogue is read then).
  explicit CTreeBuildCursor(CTreeCtrl* tree, TriggerCommandList* commands = nullptr,
                            ITriggerArgumentMenus* menus = nullptr);

  HTREEITEM AddFolder(HTREEITEM parent, const char* text, bool expand);
  HTREEITEM AddTrigger(HTREEITEM parent, const char* text, bool expand);
  HTREEITEM AddConditionBlock(HTREEITEM parent, const char* text, bool expand);
  HTREEITEM AddActionBlock(HTREEITEM parent, const char* text, bool expand);
  HTREEITEM AddFolder(const char* text, bool expand) { return AddFolder(m_Current, text, expand); }
  HTREEITEM AddTrigger(const char* text, bool expand) { return AddTrigger(m_Current, text, expand); }
  HTREEITEM AddConditionBlock(const char* text, bool expand) { return AddConditionBlock(m_Current, text, expand); }
  HTREEITEM AddActionBlock(const char* text, bool expand) { return AddActionBlock(m_Current, text, expand); }
  HTREEITEM AddDisabledTrigger(const char* text, bool expand);
  HTREEITEM AddDisabledConditionBlock(const char* text, bool expand);
  HTREEITEM AddDisabledActionBlock(const char* text, bool expand);
  void GoUp();

  // kind -1: a line outside the catalogue (7 with a "(", else 8); 7 or 8:
  // a catalogue command, replaced by its default line text.
  void AddLine(const std::string& line, int kind);
  void ReadLine(const std::string& line, HTREEITEM root);
  // Current = root, mode 0, then every line; no item is selected after.
  void ReadText(HTREEITEM root, const char* text);
  // The text editor's folder tree.
  void ReadTextTree(HTREEITEM root, const char* text);
  void ReadTextTreeLine(const std::string& line);

  HTREEITEM GetCurrent() const { return m_Current; }
  int GetMode() const { return m_Mode; }
  // The menus made so far, by number, with their first entries.
  const std::vector<TriggerArgumentMenuName>& GetMenuNames() const { return m_MenuNames; }

 private:
  HTREEITEM AddBlockItem(HTREEITEM parent, const char* text, int kind, int image, bool expand);
  int Depth() const;

  CTreeCtrl* m_pTree;
  TriggerCommandList* m_pCommands;
  ITriggerArgumentMenus* m_pMenus;
  HTREEITEM m_Current = nullptr;
  bool m_Expand = true;
  int m_Mode = 0;
  int m_Menu = -1;
  std::vector<TriggerArgumentMenuName> m_MenuNames;
  bool m_DepthLogged = false;
  // Depth of current below the reading's root (-1: not known, counted).
  int m_Depth = -1;
  // The root last checked for being the catalogue's, and the answer.
  HTREEITEM m_CheckedRoot = nullptr;
  bool m_CatalogueRoot = false;
  // The item last opened or closed after a line, and how.
  HTREEITEM m_Shown = nullptr;
  bool m_ShownOpen = false;
};

// A static text with its own font and colours.
class CColorLabel : public CStatic {
 public:
  CColorLabel();
  void SetTextColor(COLORREF colour) { m_TextColor = colour; }
  void SetBackColor(COLORREF colour) { m_BackColor = colour; }
  // 0 the first, 1 the second of the shared fonts; others change nothing.
  void SetFont(int which);
  HBRUSH CtlColor(CDC* dc, UINT controlType);
  COLORREF GetTextColor() const { return m_TextColor; }
  COLORREF GetBackColor() const { return m_BackColor; }
  HBRUSH GetBackBrush() const { return m_BackBrush; }

 protected:
  XXX_DECLARE_MESSAGE_TABLE()

 private:
  HFONT m_Font = nullptr;
  COLORREF m_TextColor = 0;
  COLORREF m_BackColor = 0x00C0C0C0;
  CBrush m_BackBrush;
};

// The argument menus' view of a trigger tree: its items depth first.
class CTriggerMenuTree : public ITriggerMenuTree {
 public:
  explicit CTriggerMenuTree(CTreeCtrlEx* tree) : m_pTree(tree) {}
  void VisitItems(const std::function<bool(const std::string& text, int image)>& visitor) override;

 private:
  CTreeCtrlEx* m_pTree;
};

// The trigger editor's shared fonts (none until set).
void SetTriggerEditorFonts(HFONT first, HFONT second);
