// The text editor's folder tree: folders the user makes to order the
// scenario's language texts and one leaf per text, labelled with its
// identifier. The tree keeps the text store in step with its items: new,
// renamed, copied, pasted and deleted texts change the store's entries.
// It has its own keys, context menus, a clipboard (a second, hidden tree of
// this class holding one subtree) and drag and drop within the tree.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "editor/controls/TreeDragDrop.h"
#include "editor/controls/TriggerTree.h"
#include "editor/triggereditor/FpmMenu.h"
#include "editor/triggereditor/LanguageTextStore.h"
#include "platform/mfc/MfcTreeCtrl.h"

inline constexpr char kTextEditorTreeName[] = "TextEditorTreeCtrl";
inline constexpr char kTextEditorRootName[] = "TextEditorTree";
inline constexpr char kTextEditorNewFolder[] = "New Folder";
inline constexpr char kTextEditorNewText[] = "TEXT";
inline constexpr char kTextEditorInUse[] = "%s is in use!";

// The context menus' commands.
enum ETextTreeCommand : int {
  kTextTreeRename = 1,
  kTextTreeAddFolder = 2,
  kTextTreeAddText = 3,
  kTextTreeExpand = 4,
  kTextTreeCollapse = 5,
  kTextTreeCut = 6,
  kTextTreeCopy = 7,
  kTextTreePaste = 8,
  kTextTreeDelete = 9,
};

// What the tree asks of the dialog that holds it.
class ITextEditorTreeOwner {
 public:
  virtual ~ITextEditorTreeOwner() = default;
  // An identifier was renamed (for the trigger lines, when confirmed).
  virtual void RecordRename(const char* oldId, const char* newId) = 0;
  // F3: the dialog's "Find text:".
  virtual void FindText() = 0;
};

// Runs a context menu at a screen point and answers its command (0: none).
// Tests install their own.
using PFNTEXTTREEMENUTRACK = int (*)(CFpmMenu& menu, int x, int y, HWND owner);
void SetTextTreeMenuTracker(PFNTEXTTREEMENUTRACK track);

class TextEditorTreeCtrl : public CTreeCtrlEx {
 public:
  TextEditorTreeCtrl();

  void SetOwner(ITextEditorTreeOwner* owner) { m_pOwner = owner; }
  ITextEditorTreeOwner* GetOwner() const { return m_pOwner; }
  // The store the items follow (null: the editor's).
  void SetStore(LanguageTextStore* store) { m_pStore = store; }
  LanguageTextStore* GetStore() const;
  // The hidden tree that holds a cut or copied subtree (null: none).
  void SetClipboard(TextEditorTreeCtrl* clipboard) {
    m_pClipboard = clipboard;
    if (clipboard != nullptr) clipboard->m_bIsClipboard = true;
  }
  TextEditorTreeCtrl* GetClipboard() const { return m_pClipboard; }

  // The root "TextEditorTree" inserted (the tree emptied first).
  HTREEITEM InsertRoot();
  HTREEITEM GetTextRoot() const { return GetRootItem(); }
  // The last item in depth-first order (null for an empty tree).
  HTREEITEM LastItem();
  // The first item depth first whose name is the text (case ignored).
  HTREEITEM FindItemNamed(const char* name);

  // Whether an item other than except is named text (case ignored), and a
  // name no item has: cut at its first "#", then "#" and a counter from 1.
  bool IsTextUsed(const char* text, HTREEITEM except = nullptr);
  CString MakeTextUnique(const char* text);

  // The commands on an item.
  void RunCommand(int command, HTREEITEM item);
  void Rename(HTREEITEM item);
  // The rename itself, once a name is given: false (with the box) when the
  // name is in use.
  bool ApplyRename(HTREEITEM item, const char* newName);
  HTREEITEM AddNewFolder(HTREEITEM item);
  HTREEITEM AddNewText(HTREEITEM item);
  void Cut(HTREEITEM item);
  void Copy(HTREEITEM item);
  void Paste(HTREEITEM item);
  void Delete(HTREEITEM item);
  // Copies s with its subtree from source onto target (after a text, into
  // a folder as its last child); a copy within one tree moves.
  HTREEITEM CopySubtree(TextEditorTreeCtrl& source, HTREEITEM s, HTREEITEM target);

  // The menu of the item's kind (false: none for this kind).
  bool BuildMenu(CFpmMenu& menu, HTREEITEM item);
  // "Paste" or "Paste '<name>'".
  CString PasteEntryText() const;
  // Selects the item, opens its menu at the screen point and runs the
  // command chosen.
  void ShowContextMenu(HTREEITEM item, POINT screen);

  // The texts of a cut root, kept until the dialog ends so that pasting
  // the root back gives them again.
  void ForgetCutTexts() { m_CutTexts.clear(); }

  bool m_bCtrl = false;

  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  void OnKeyUp(UINT key, UINT repeat, UINT flags);
  void OnMouseMove(UINT flags, CPoint point);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);

 protected:
  XXX_DECLARE_MESSAGE_TABLE()

 private:
  // A folder or a text appended under the item's folder, named uniquely,
  // selected (a text with its entry).
  HTREEITEM AddNewItem(HTREEITEM item, const char* name, int image, int kind);
  HTREEITEM CopyItems(TextEditorTreeCtrl& source, HTREEITEM s, HTREEITEM parent, HTREEITEM after, bool rename);
  // Removes the item; the root is made again (and the store emptied).
  void RemoveItem(HTREEITEM item, bool keepTexts);
  // Left edge of the item's label, or false without an item.
  bool LabelLeft(HTREEITEM item, int* left) const;
  void CollectNames(HTREEITEM item, std::vector<CString>& names) const;

  ITextEditorTreeOwner* m_pOwner = nullptr;
  LanguageTextStore* m_pStore = nullptr;
  TextEditorTreeCtrl* m_pClipboard = nullptr;
  bool m_bIsClipboard = false;
  std::vector<std::pair<std::string, std::string>> m_CutTexts;
};
