/*
 * Runs a tree of named texts over a language text store, in which an item's label is the id of its
 * text. Commands come from the context menu and the keys, and drags from the mouse; those that
 * add, rename or delete texts change the store along with the tree, so new labels are kept unique
 * without regard to case. Cut, copy and paste go through a second tree that serves as the
 * clipboard, and both paste and drop end in CopySubtree. A cut keeps the texts available, because
 * the paste looks them up by name.
 */
#include "editor/controls/TextEditorTreeCtrl.h"

#include <strings.h>

#include <cstdio>

#include "editor/dialogs/RenameDlg.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "platform/mfc/MfcDialog.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32MessageBox.h"

namespace {

// The image band left of an item's label, and how far left of the label
// the tree still takes the focus.
constexpr int kTextTreeBandFrom = 15;
// The distances count leftwards from the label: for a label at 100, the band that starts a drag
// covers 86 to 94, and the tree takes the focus from 65 on.
constexpr int kTextTreeBandTo = 5;
constexpr int kTextTreeFocusReach = 35;
constexpr UINT kTextTreeStateMask = 0xF7u;
constexpr UINT kTextTreeFindKey = 0x72;  // F3

int TrackOwn(CFpmMenu& menu, int x, int y, HWND owner) { return menu.Track(x, y, owner, true, false); }
PFNTEXTTREEMENUTRACK g_pfnTrack = &TrackOwn;

// The insert function for drops of kTreeDropTexts, registered by the constructor. A tree of
// another class on either side is refused with null.
HTREEITEM InsertTextTreeDrop(CTreeCtrl& sourceTree, HTREEITEM source, CTreeCtrl& targetTree, HTREEITEM target) {
  auto* from = dynamic_cast<TextEditorTreeCtrl*>(&sourceTree);
  auto* to = dynamic_cast<TextEditorTreeCtrl*>(&targetTree);
  if (from == nullptr || to == nullptr) return nullptr;
  return to->CopySubtree(*from, source, target);
}

bool IsFolder(const CTreeCtrl& tree, HTREEITEM item) {
  return item != nullptr && tree.GetItemData(item) == static_cast<DWORD_PTR>(kTriggerItemFolder);
}

}  // namespace

void SetTextTreeMenuTracker(PFNTEXTTREEMENUTRACK track) { g_pfnTrack = track != nullptr ? track : &TrackOwn; }

XXX_BEGIN_MESSAGE_TABLE(TextEditorTreeCtrl, CTreeCtrlEx)
XXX_ON_WM_KEYDOWN()
XXX_ON_WM_KEYUP()
XXX_ON_WM_MOUSEMOVE()
XXX_ON_WM_LBUTTONDOWN()
XXX_ON_WM_LBUTTONUP()
XXX_END_MESSAGE_TABLE()

TextEditorTreeCtrl::TextEditorTreeCtrl() { TheTreeDragDrop().SetInsert(kTreeDropTexts, &InsertTextTreeDrop); }

// The tree's own store goes before the global one. Both may be null, so callers test the result.
LanguageTextStore* TextEditorTreeCtrl::GetStore() const {
  return m_pStore != nullptr ? m_pStore : g_pLanguageTextStore;
}

// Empties the tree first, so item handles kept from before are no longer valid.
HTREEITEM TextEditorTreeCtrl::InsertRoot() {
  DeleteAllItems();
  return InsertTreeItem(TVI_ROOT, kTextEditorRootName, TVI_LAST, kTriggerImageFolder, kTriggerImageFolder,
                        kTriggerItemFolder);
}

HTREEITEM TextEditorTreeCtrl::LastItem() {
  HTREEITEM last = nullptr;
  for (HTREEITEM item = FirstTreeItem(); item != nullptr; item = NextTreeItem()) last = item;
  return last;
}

HTREEITEM TextEditorTreeCtrl::FindItemNamed(const char* name) {
  for (HTREEITEM item = FirstTreeItem(); item != nullptr; item = NextTreeItem()) {
    if (strcasecmp(GetItemText(item), name) == 0) return item;
  }
  return nullptr;
}

// The excepted item lets a rename change just the case of its own label.
bool TextEditorTreeCtrl::IsTextUsed(const char* text, HTREEITEM except) {
  for (HTREEITEM item = FirstTreeItem(); item != nullptr; item = NextTreeItem()) {
    if (item != except && strcasecmp(GetItemText(item), text) == 0) return true;
  }
  return false;
}

// A free name comes back unchanged. Otherwise everything from the first # is dropped and counting
// starts at 1: when Foo#3 is taken, Foo#1 is tried, then Foo#2. A closing quote is taken off
// before the # is looked for and put back after the number, so "Foo" becomes "Foo#1" with the
// number inside the quotes.
CString TextEditorTreeCtrl::MakeTextUnique(const char* text) {
  std::string name = text != nullptr ? text : "";
  const bool quoted = !name.empty() && name.back() == '"';
  std::string stem = quoted ? name.substr(0, name.size() - 1) : name;
  stem = stem.substr(0, stem.find('#'));
  for (unsigned counter = 1; IsTextUsed(name.c_str()); ++counter) {
    name = stem + "#" + std::to_string(counter) + (quoted ? "\"" : "");
  }
  return CString(name);
}

void TextEditorTreeCtrl::RunCommand(int command, HTREEITEM item) {
  if (item == nullptr) return;
  switch (command) {
    case kTextTreeRename: Rename(item); break;
    case kTextTreeAddFolder: AddNewFolder(item); break;
    case kTextTreeAddText: AddNewText(item); break;
    case kTextTreeExpand: ExpandAll(item, TVE_EXPAND); break;
    case kTextTreeCollapse: ExpandAll(item, TVE_COLLAPSE); break;
    case kTextTreeCut: Cut(item); break;
    case kTextTreeCopy: Copy(item); break;
    case kTextTreePaste: Paste(item); break;
    case kTextTreeDelete: Delete(item); break;
    default: break;
  }
}

void TextEditorTreeCtrl::Rename(HTREEITEM item) {
  if (item == nullptr) return;
  const CString old = GetItemText(item);
  if (old.CompareNoCase(kTextEditorRootName) == 0) return;
  CRenameDlg dialog(this);
  dialog.m_strName = old;
  if (dialog.DoModal() == IDCANCEL) return;
  ApplyRename(item, dialog.m_strName);
}

// The characters are replaced before the test for use, because Hit(1) is stored as Hit[1] and must
// not meet an item already called that. The old label is read before SetItemText, since the store
// and the owner both need it. A refused name changes nothing.
bool TextEditorTreeCtrl::ApplyRename(HTREEITEM item, const char* newName) {
  CString name(newName);
  name.Replace('(', '[');
  name.Replace(')', ']');
  name.Replace('&', ' ');
  if (IsTextUsed(name, item)) {
    CString text;
    text.Format(kTextEditorInUse, name.GetString());
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
    return false;
  }
  const CString old = GetItemText(item);
  if (LanguageTextStore* store = GetStore()) store->RenameId(old, name);
  SetItemText(item, name);
  if (m_pOwner != nullptr) m_pOwner->RecordRename(old, name);
  return true;
}

HTREEITEM TextEditorTreeCtrl::AddNewItem(HTREEITEM item, const char* name, int image, int kind) {
  if (item == nullptr) return nullptr;
  // A folder takes the new item as its child; for a text the new item goes under the text's
  // parent.
  HTREEITEM parent = IsFolder(*this, item) ? item : GetParentItem(item);
  const CString unique = MakeTextUnique(name);
  HTREEITEM added = InsertTreeItem(parent, unique, TVI_LAST, image, image, kind);
  if (added == nullptr) return nullptr;
  // A new folder gets no store entry here, only a new text does.
  if (kind == kTriggerItemActionLine) {
    if (LanguageTextStore* store = GetStore()) store->Add(unique);
  }
  SelectItem(added);
  return added;
}

HTREEITEM TextEditorTreeCtrl::AddNewFolder(HTREEITEM item) {
  return AddNewItem(item, kTextEditorNewFolder, kTriggerImageFolder, kTriggerItemFolder);
}

HTREEITEM TextEditorTreeCtrl::AddNewText(HTREEITEM item) {
  return AddNewItem(item, kTextEditorNewText, kTriggerImageTextItem, kTriggerItemActionLine);
}

// Without a clipboard nothing is removed, as the items would be lost. The copy has to be made
// while the item still exists.
void TextEditorTreeCtrl::Cut(HTREEITEM item) {
  if (item == nullptr || m_pClipboard == nullptr) return;
  Copy(item);
  RemoveItem(item, true);
}

void TextEditorTreeCtrl::Copy(HTREEITEM item) {
  if (item == nullptr || m_pClipboard == nullptr) return;
  m_pClipboard->DeleteAllItems();
  // The clipboard's store is this tree's: a copy into it changes nothing.
  m_pClipboard->CopyItems(*this, item, TVI_ROOT, TVI_LAST, false);
}

void TextEditorTreeCtrl::Paste(HTREEITEM item) {
  if (item == nullptr || m_pClipboard == nullptr) return;
  HTREEITEM top = m_pClipboard->GetRootItem();
  if (top == nullptr) return;
  // A cut root's texts come back with it.
  if (LanguageTextStore* store = GetStore()) {
    for (const auto& [id, text] : m_CutTexts) {
      // An id that is in the store keeps its present text, so a second paste overwrites nothing.
      if (store->Find(id.c_str()) != nullptr) continue;
      store->Add(id.c_str());
      store->SetText(id.c_str(), text.c_str());
    }
  }
  CopySubtree(*m_pClipboard, top, item);
}

// Unlike a cut, this takes the texts out of the store too. The names are collected first, because
// the labels go with the items.
void TextEditorTreeCtrl::Delete(HTREEITEM item) {
  if (item == nullptr) return;
  if (LanguageTextStore* store = GetStore()) {
    std::vector<CString> names;
    CollectNames(item, names);
    for (const CString& name : names) store->Remove(name);
  }
  RemoveItem(item, false);
}

void TextEditorTreeCtrl::CollectNames(HTREEITEM item, std::vector<CString>& names) const {
  names.push_back(GetItemText(item));
  for (HTREEITEM child = GetChildItem(item); child != nullptr; child = GetNextSiblingItem(child)) {
    CollectNames(child, names);
  }
}

// An item without a parent counts as the root: an empty root takes its place and the store is
// cleared. For a cut, the texts are first saved in m_CutTexts, from where Paste restores them. For
// a lower item the store is left alone; Delete has removed its entries beforehand, and a cut
// leaves them for the paste.
void TextEditorTreeCtrl::RemoveItem(HTREEITEM item, bool keepTexts) {
  const bool root = GetParentItem(item) == nullptr;
  DeleteItem(item);
  if (!root) return;
  InsertRoot();
  SelectItem(GetRootItem());
  LanguageTextStore* store = GetStore();
  if (store == nullptr) return;
  if (keepTexts) {
    m_CutTexts.clear();
    for (const LanguageText* entry = store->GetFirst(); entry != nullptr; entry = LanguageTextStore::GetNext(entry)) {
      m_CutTexts.emplace_back(entry->id.GetText(), entry->text.GetText());
    }
  }
  store->Clear();
}

// Puts the copy right after a text target, or last inside a folder target. Within one tree this is
// a move: the labels are kept, since the original still stands during the copying and would force
// new ones. Items from another tree, the clipboard included, get unique labels.
HTREEITEM TextEditorTreeCtrl::CopySubtree(TextEditorTreeCtrl& source, HTREEITEM s, HTREEITEM target) {
  if (s == nullptr || target == nullptr) return nullptr;
  Expand(target, TVE_EXPAND);
  const bool text = !IsFolder(*this, target);
  HTREEITEM parent = text ? GetParentItem(target) : target;
  HTREEITEM after = text ? target : TVI_LAST;
  if (text && parent == nullptr) parent = TVI_ROOT;
  const bool move = &source == this;
  HTREEITEM copy = CopyItems(source, s, parent, after, !move);
  // A folder that was empty can open only now that it has a child.
  Expand(target, TVE_EXPAND);
  // DeleteItem is used rather than Delete, so the store entries stay: the moved items go on using
  // the same ids.
  if (move) DeleteItem(s);
  if (copy != nullptr) SelectItem(copy);
  return copy;
}

// Copies the item, then its children by recursion. With rename, each label is checked against the
// tree as it grows: Hello pasted beside itself becomes Hello#1, the next paste Hello#2. A child
// that cannot be inserted is left out with everything below it, and its siblings are still copied.
HTREEITEM TextEditorTreeCtrl::CopyItems(TextEditorTreeCtrl& source, HTREEITEM s, HTREEITEM parent, HTREEITEM after,
                                        bool rename) {
  const CString sourceName = source.GetItemText(s);
  int image = 0;
  int selectedImage = 0;
  source.GetItemImage(s, image, selectedImage);
  const CString name = rename ? MakeTextUnique(sourceName) : sourceName;
  HTREEITEM copy = InsertTreeItem(parent, name, after, selectedImage, image,
                                  static_cast<LPARAM>(source.GetItemData(s)));
  if (copy == nullptr) return nullptr;
  SetItemState(copy, source.GetItemState(s, 0xFFu) & kTextTreeStateMask, kTextTreeStateMask);
  // Every copied item, folders too, gets an entry with the source's text
  // (the clipboard itself keeps names only).
  LanguageTextStore* store = m_bIsClipboard ? nullptr : GetStore();
  if (store != nullptr) {
    store->Add(name);
    store->CopyText(sourceName, name);
  }
  for (HTREEITEM child = source.GetChildItem(s); child != nullptr; child = source.GetNextSiblingItem(child)) {
    CopyItems(source, child, copy, TVI_LAST, rename);
  }
  return copy;
}

CString TextEditorTreeCtrl::PasteEntryText() const {
  HTREEITEM top = m_pClipboard != nullptr ? m_pClipboard->GetRootItem() : nullptr;
  if (top == nullptr) return CString("Paste");
  return CString("Paste '") + m_pClipboard->GetItemText(top) + "'";
}

bool TextEditorTreeCtrl::BuildMenu(CFpmMenu& menu, HTREEITEM item) {
  if (item == nullptr) return false;
  const int kind = static_cast<int>(GetItemData(item));
  if (kind != kTriggerItemFolder && kind != kTriggerItemActionLine) return false;
  menu.Init(GetModuleHandleA(nullptr), -1);
  const bool folder = kind == kTriggerItemFolder;
  const bool hasParent = GetParentItem(item) != nullptr;
  // A greyed entry carries command 0, which ShowContextMenu takes as nothing chosen.
  auto entry = [&](const char* text, int command, bool enabled) {
    menu.AddItem(enabled ? 0 : kFpmGrey, text, 0.0f, enabled ? command : 0, -1);
  };
  auto separator = [&] { menu.AddItem(kFpmSeparator, "", 0.0f, 0, -1); };
  entry("Rename", kTextTreeRename, true);
  separator();
  entry("Add New Folder", kTextTreeAddFolder, true);
  entry("Add New Text", kTextTreeAddText, true);
  separator();
  if (folder) {
    entry("Expand", kTextTreeExpand, true);
    entry("Collapse", kTextTreeCollapse, true);
    separator();
  }
  // This greys Cut and Delete just for a text at the top level; folders, the root among them, can
  // be cut.
  const bool canCut = folder || hasParent;
  entry("Cut", kTextTreeCut, canCut);
  entry("Copy", kTextTreeCopy, true);
  const bool filled = m_pClipboard != nullptr && m_pClipboard->GetRootItem() != nullptr;
  entry(PasteEntryText(), kTextTreePaste, filled);
  entry("Delete", kTextTreeDelete, canCut);
  return true;
}

void TextEditorTreeCtrl::ShowContextMenu(HTREEITEM item, POINT screen) {
  if (item == nullptr) return;
  SelectItem(item);
  CFpmMenu menu;
  if (!BuildMenu(menu, item)) return;
  const int command = g_pfnTrack(menu, screen.x, screen.y, GetSafeHwnd());
  if (command != 0) RunCommand(command, item);
}

// Keys handled here do not reach Default. With nothing selected the item is null, and the commands
// test for that themselves. m_bCtrl holds the state of the control key from its press until
// OnKeyUp clears it.
void TextEditorTreeCtrl::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  HTREEITEM item = GetSelectedItem();
  switch (key) {
    case VK_CONTROL: m_bCtrl = true; return;
    case VK_DELETE: Delete(item); return;
    case VK_F2: Rename(item); return;
    case kTextTreeFindKey:
      if (m_pOwner != nullptr) m_pOwner->FindText();
      return;
    default: break;
  }
  if (m_bCtrl && key == 'C') return Copy(item);
  if (m_bCtrl && key == 'V') return Paste(item);
  if (m_bCtrl && key == 'X') return Cut(item);
  (void)repeat;
  (void)flags;
  Default();
}

void TextEditorTreeCtrl::OnKeyUp(UINT key, UINT, UINT) {
  if (key == VK_CONTROL) {
    m_bCtrl = false;
    return;
  }
  Default();
}

// Measures the label alone, without the image, and writes left only on success. A null item, as
// from a hit test on empty space, gives false.
bool TextEditorTreeCtrl::LabelLeft(HTREEITEM item, int* left) const {
  RECT rect{};
  if (item == nullptr || !GetItemRect(item, &rect, TRUE)) return false;
  *left = rect.left;
  return true;
}

// With the button held, a pending drag is handed to OnMove, while a running one marks the item
// under the cursor and shows whether it may be dropped there. Without a drag, the cursor shows
// where one can start, and the tree takes the focus so that the keys reach it. Away from an item,
// or too far left of its label, only the arrow is set.
void TextEditorTreeCtrl::OnMouseMove(UINT flags, CPoint point) {
  TreeDragDrop& drag = TheTreeDragDrop();
  HTREEITEM item = HitTest(point);
  if ((flags & MK_LBUTTON) != 0 && (drag.IsDragging() || drag.IsPending())) {
    if (drag.IsPending() && !drag.IsDragging()) {
      drag.OnMove();
      return;
    }
    SelectDropTarget(item);
    drag.ShowCursor(drag.Check(this, item, kTreeDropTexts) ? ETreeDragCursor::Drag : ETreeDragCursor::NoDrop);
    return;
  }
  int left = 0;
  if (!LabelLeft(item, &left) || point.x < left - kTextTreeFocusReach) {
    drag.ShowCursor(ETreeDragCursor::Arrow);
    return;
  }
  const bool band = point.x > left - kTextTreeBandFrom && point.x < left - kTextTreeBandTo;
  drag.ShowCursor(band ? ETreeDragCursor::Grab : ETreeDragCursor::Arrow);
  // (Not while a dialog of its own runs above the tree's: a disabled
  // window gives up the focus it is given.)
  CWnd* holder = GetParent();
  if (GetFocus() != this && (holder == nullptr || holder->IsWindowEnabled())) SetFocus();
}

void TextEditorTreeCtrl::OnLButtonDown(UINT flags, CPoint point) {
  (void)flags;
  HTREEITEM item = HitTest(point);
  int left = 0;
  // Only a press in the band prepares a drag; a press on the label is an ordinary click. Default
  // runs in both cases.
  if (LabelLeft(item, &left) && point.x > left - kTextTreeBandFrom && point.x < left - kTextTreeBandTo) {
    TheTreeDragDrop().Prepare(this, item);
  }
  Default();
}

// Ends what OnLButtonDown prepared. A running drag is dropped on the item under the cursor; a
// press that never became a drag is reset, so that it does not stay pending for later moves.
void TextEditorTreeCtrl::OnLButtonUp(UINT flags, CPoint point) {
  (void)flags;
  TreeDragDrop& drag = TheTreeDragDrop();
  if (drag.IsDragging()) {
    drag.Drop(this, HitTest(point), kTreeDropTexts);
    drag.ShowCursor(ETreeDragCursor::Arrow);
  } else if (drag.IsPending()) {
    drag.Reset();
  }
  Default();
}
