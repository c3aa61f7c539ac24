/*
 * Edits language texts through a tree of their ids, an edit control for the selected one and a
 * store for their contents. Text goes from the edit control to the store when another item is
 * selected, when the control loses the focus and when the dialog commits. A commit writes the
 * tree, the store and the collected renames out to the trigger editor; a discard reloads the store
 * and puts back the tree text kept at opening. m_bFilling makes the handlers ignore changes the
 * code itself causes, and m_hSelected tells whose text the edit control holds.
 */
#include "editor/dialogs/TextEditorDlg.h"

#include <strings.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/errors/XxxException.h"
#include "editor/controls/TreeDragDrop.h"
#include "editor/controls/TriggerSharedEditing.h"
#include "editor/dialogs/ImportTextsDlg.h"
#include "editor/shell/EditorDocument.h"
#include "editor/triggereditor/TextEditorTexts.h"
#include "files/AtomicFile.h"
#include "files/TextTable.h"
#include "files/VrnFileException.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32TreeView.h"

namespace {

// Folds only A to Z and leaves other bytes alone, so "Key_A" and "key_a" give the same key
// whatever the locale. Null counts as empty.
std::string FoldedId(const char* id) {
  std::string folded = id != nullptr ? id : "";
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

}  // namespace

XXX_BEGIN_MESSAGE_TABLE(TextEditorDlg, CDialog)
XXX_ON_BN_CLICKED(kTextEditorOk, OnConfirm)
XXX_ON_BN_CLICKED(kTextEditorCancel, OnDiscard)
XXX_ON_BN_CLICKED(kTextEditorImport, OnImport)
XXX_ON_BN_CLICKED(kTextEditorExport, OnExport)
XXX_ON_BN_CLICKED(kTextEditorFind, OnFind)
XXX_ON_WM(WM_CLOSE, PFNXXXMFC_VOID, OnClose)
XXX_ON_NOTIFY(TVN_SELCHANGEDA, kTextEditorTree, OnTreeSelChanged)
XXX_ON_NOTIFY(NM_DBLCLK, kTextEditorTree, OnTreeDblClk)
XXX_ON_NOTIFY(NM_RCLICK, kTextEditorTree, OnTreeRClick)
XXX_ON_CONTROL(EN_CHANGE, kTextEditorEdit, OnEditChange)
XXX_ON_CONTROL(EN_SETFOCUS, kTextEditorEdit, OnEditSetFocus)
XXX_ON_CONTROL(EN_KILLFOCUS, kTextEditorEdit, OnEditKillFocus)
XXX_ON_WM_LBUTTONDOWN()
XXX_ON_WM_LBUTTONUP()
XXX_ON_WM_MOUSEMOVE()
XXX_ON_WM_SIZE()
XXX_END_MESSAGE_TABLE()

TextEditorDlg::TextEditorDlg(TriggerEditorData* data, CWnd* parent)
    : CDialog(kTextEditorDialog, parent), m_pData(data) {}

TextEditorDlg::~TextEditorDlg() {
  DestroyClipboard();
  delete m_pHolder;
}

// The holder is made on first use and kept until the destructor, so it survives closing and
// reopening the dialog. Returns false when the allocation fails.
bool TextEditorDlg::MakeHolder() {
  if (m_pHolder == nullptr) m_pHolder = new (std::nothrow) TriggerText();
  return m_pHolder != nullptr;
}

// Returns 0, or 1 when there is no holder to write to. Holder and data get the same text. An empty
// text leaves a holder without a tree, which FillTree answers with a flat list of the store's
// entries.
int TextEditorDlg::SetTreeData(const char* text) {
  if (!MakeHolder()) return 1;
  m_pHolder->text = text != nullptr ? text : "";
  m_pData->SetTreeData(m_pHolder->GetText());
  return 0;
}

void TextEditorDlg::ExportTexts(CTextTable& table) {
  TriggerEditorDialogTexts* texts = m_pData->GetDialog();
  ExportLanguageTexts(table, GetStore(), texts != nullptr ? texts->scenario.GetText() : "");
}

void TextEditorDlg::RecordRename(const char* oldId, const char* newId) {
  // Chains are joined: after "a" to "b", a rename of "b" to "c" turns the pair into "a" to "c".
  // The commit then carries one step from the id known outside to the final one.
  for (CXxxLinkItem* item = m_Renames.GetHead(); item != nullptr; item = item->next) {
    auto* pair = static_cast<TextRename*>(item);
    if (std::strcmp(pair->newId.GetText(), oldId) == 0) {
      pair->newId = newId;
      return;
    }
  }
  auto* pair = new TextRename();
  pair->oldId = oldId;
  pair->newId = newId;
  m_Renames.AddTail(pair);
}

// A path set on the dialog wins over the active document's; without either the result is empty.
std::string TextEditorDlg::ScenarioPath() const {
  if (!m_strScenarioPath.empty() || g_pActiveDocument == nullptr) return m_strScenarioPath;
  return g_pActiveDocument->m_strPath.GetText();
}

// ------------------------------------------------------------ opening

void TextEditorDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kTextEditorTree, m_Tree);
  DDX_Control(dx, kTextEditorEdit, m_Edit);
}

BOOL TextEditorDlg::OnInitDialog() {
  m_strCurrent.Empty();
  // Set before the controls are attached and filled, so that their notifications return at once.
  // Otherwise a selection change could store the edit control's content under the wrong id.
  m_bFilling = true;
  CDialog::OnInitDialog();
  TheTreeDragDrop().Reset();
  // The font set and the line word row it shares with the trigger editor.
  CreateSharedEditingObjects();
  m_Tree.SetWindowText(kTextEditorTreeName);
  // The dialog object is reused for later openings, so the images are made once, and a failed
  // Create is not tried again. The colour given to Add is the transparent one: white for the
  // folders, green for the texts.
  if (!m_bImagesMade) {
    m_bImagesMade = true;
    if (m_Images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 4)) {
      CBitmap folders;
      if (folders.LoadBitmap(kTextEditorFolderImages)) m_Images.Add(&folders, 0x00FFFFFF);
      CBitmap texts;
      if (texts.LoadBitmap(kTextEditorTextImages)) m_Images.Add(&texts, 0x0000FF00);
    } else {
      AfxMessageBox(kTextEditorImageListFailed);
    }
  }
  // Finish deletes this hidden tree, so each opening makes a new one. If its window cannot be
  // created, the dialog goes on with a null clipboard.
  if (m_pClipboard == nullptr) {
    m_pClipboard = new TextEditorTreeCtrl();
    if (!m_pClipboard->Create(WS_CHILD, CRect(0, 0, 0, 0), this, kTextEditorClipboard)) {
      delete m_pClipboard;
      m_pClipboard = nullptr;
    }
  }
  if (m_Images.GetSafeHandle() != nullptr) {
    m_Tree.SetImageList(&m_Images, TVSIL_NORMAL);
    if (m_pClipboard != nullptr) m_pClipboard->SetImageList(&m_Images, TVSIL_NORMAL);
  }
  m_Tree.SetClipboard(m_pClipboard);
  m_Tree.SetStore(&GetStore());
  m_Tree.SetOwner(this);
  TriggerEditorDialogTexts* texts = m_pData->GetDialog();
  m_bModifiedAtOpening = texts != nullptr && texts->modified;
  FillTree();
  LayOut();
  // Taken after FillTree, which may write the holder's text into the data, so that a discard
  // returns to the tree as it was first shown.
  m_strTreeDataAtOpening = m_pData->GetTreeData().GetText();
  m_bFilling = false;
  ShowText(GetStore().GetText(m_Tree.GetItemText(m_hSelected)));
  return TRUE;
}

// Builds the tree from the holder's text, or as a flat list of the store's entries when that text
// is empty. The item named m_strChosenId is selected, or the root when there is none. The former
// m_bFilling is put back at the end, because OnInitDialog calls this with the flag set and still
// needs it.
void TextEditorDlg::FillTree() {
  const bool filling = m_bFilling;
  m_bFilling = true;
  LanguageTextStore& store = GetStore();
  m_hRoot = m_Tree.InsertRoot();
  m_hSelected = m_hRoot;
  HTREEITEM chosen = nullptr;
  // Kept apart from the null test below: a holder with empty text goes through the holder branch
  // and then gets the flat list too.
  const bool treeData = m_pHolder != nullptr && !m_pHolder->text.IsEmpty();
  if (m_pHolder != nullptr) {
    m_Tree.DeleteChildItems(m_hRoot);
    CTreeBuildCursor cursor(&m_Tree);
    cursor.ReadTextTree(m_hRoot, m_pHolder->GetText());
    // The store's ids, case folded, so that each item is looked up once.
    std::unordered_set<std::string> known;
    for (const LanguageText* entry = store.GetFirst(); entry != nullptr; entry = LanguageTextStore::GetNext(entry)) {
      known.insert(FoldedId(entry->id.GetText()));
    }
    // One walk finds the items without an entry and the chosen one (the
    // names as a read into a buffer of 1,024 characters gives them).
    const std::string chosenFolded = FoldedId(m_strChosenId);
    struct SWalked {
      HTREEITEM item;
      std::string name;
      LPARAM data;
    };
    std::vector<SWalked> walked;
    // Captures nothing, so it can convert to a plain function pointer; the vector comes in through
    // the void pointer.
    const auto take = [](const SXxxTreeItemFacts& facts, void* into) {
      static_cast<std::vector<SWalked>*>(into)->push_back({facts.item, std::string(facts.text, strnlen(facts.text, 1023)), facts.data});
      return true;
    };
    // If the visit fails partway, what it gathered is dropped before the slower walk begins, so no
    // item is listed twice.
    if (!XxxTreeViewVisitItems(m_Tree.GetSafeHwnd(), take, &walked)) {
      walked.clear();
      for (HTREEITEM item = m_Tree.FirstTreeItem(); item != nullptr; item = m_Tree.NextTreeItem()) {
        char name[1024] = "";
        TVITEMA fields{};
        fields.mask = TVIF_TEXT | TVIF_PARAM;
        fields.hItem = item;
        fields.pszText = name;
        fields.cchTextMax = static_cast<int>(sizeof name);
        if (m_Tree.GetItem(&fields)) walked.push_back({item, name, fields.lParam});
      }
    }
    for (const SWalked& entry : walked) {
      const std::string folded = FoldedId(entry.name.c_str());
      if (chosen == nullptr && folded == chosenFolded) chosen = entry.item;
      // A folder can be the chosen item but gets no entry in the store.
      if (entry.data == kTriggerItemFolder) continue;
      // insert reports false for an id already known, so two items "Hello" and "HELLO" lead to at
      // most one new entry.
      if (known.insert(folded).second) store.Add(entry.name.c_str());
    }
    m_pData->SetTreeData(m_pHolder->GetText());
  }
  if (!treeData) {
    for (const LanguageText* entry = store.GetFirst(); entry != nullptr; entry = LanguageTextStore::GetNext(entry)) {
      HTREEITEM item = m_Tree.InsertTreeItem(m_hRoot, entry->id.GetText(), TVI_LAST, kTriggerImageTextItem,
                                             kTriggerImageTextItem, kTriggerItemActionLine);
      if (chosen == nullptr && strcasecmp(entry->id.GetText(), m_strChosenId) == 0) chosen = item;
    }
  }
  m_Tree.Expand(m_hRoot, TVE_EXPAND);
  if (chosen == nullptr && strcasecmp(kTextEditorRootName, m_strChosenId) == 0) chosen = m_hRoot;
  m_hSelected = chosen != nullptr ? chosen : m_hRoot;
  m_Tree.SelectItem(m_hSelected);
  m_bFilling = filling;
}

void TextEditorDlg::RebuildTree() {
  FillTree();
  ShowText(GetStore().GetText(m_Tree.GetItemText(m_hSelected)));
}

void TextEditorDlg::LayOut() {
  // WM_SIZE can arrive before the tree is attached to its window.
  if (m_Tree.GetSafeHwnd() == nullptr) return;
  RECT client{};
  GetClientRect(&client);
  const int L = client.left;
  const int T = client.top;
  const int R = client.right;
  const int B = client.bottom;
  // In a client area of 800 by 600, h is 400: the tree runs from x 10 to 310 and the edit control
  // from 320 to 788, both from y 40 to 550. The buttons stand at y 570, and the find field runs
  // from 580 to 790.
  const int h = (R - L) / 2;
  m_Tree.MoveWindow(L + 10, T + 40, h - 100, B - 90);
  m_Edit.MoveWindow(h + L - 80, T + 40, h + 68, B - 90);
  // Moves a control and keeps its size. GetWindowRect gives screen coordinates, so only the
  // differences are used.
  auto place = [&](int id, int x, int y) {
    if (CWnd* control = GetDlgItem(id)) {
      RECT rect{};
      control->GetWindowRect(&rect);
      control->MoveWindow(x, y, rect.right - rect.left, rect.bottom - rect.top);
    }
  };
  place(kTextEditorOk, R / 2 - 300, B - 30);
  place(kTextEditorCancel, R / 2 - 200, B - 30);
  place(kTextEditorImport, R / 2 - 70, B - 30);
  place(kTextEditorExport, R / 2 + 15, B - 30);
  place(kTextEditorFind, R / 2 + 90, B - 30);
  if (CWnd* find = GetDlgItem(kTextEditorFindEdit)) find->MoveWindow(R / 2 + 180, B - 30, R / 2 - 190, 20);
}

void TextEditorDlg::OnSize(UINT, int, int) {
  Default();
  LayOut();
}

// ------------------------------------------------------------ the text

CString TextEditorDlg::EditText() const {
  CString text;
  if (m_Edit.GetSafeHwnd() != nullptr) m_Edit.GetWindowText(text);
  return text;
}

void TextEditorDlg::ShowText(const char* text) {
  // OnEditChange takes m_strCurrent as the text before the next keystroke, so it has to match what
  // the control shows.
  m_strCurrent = text != nullptr ? text : "";
  if (m_Edit.GetSafeHwnd() == nullptr) return;
  const bool filling = m_bFilling;
  m_bFilling = true;
  m_Edit.SetWindowText(m_strCurrent);
  m_bFilling = filling;
}

bool TextEditorDlg::ItemExists(HTREEITEM item) {
  if (item == nullptr) return false;
  // The handle is only compared, not passed to the control, so this also works for an item that
  // has since been deleted. SelectedName relies on it and gives an empty name in that case.
  for (HTREEITEM walk = m_Tree.FirstTreeItem(); walk != nullptr; walk = m_Tree.NextTreeItem()) {
    if (walk == item) return true;
  }
  return false;
}

CString TextEditorDlg::SelectedName() {
  return ItemExists(m_hSelected) ? m_Tree.GetItemText(m_hSelected) : CString();
}

void TextEditorDlg::OnTreeSelChanged(NMHDR*, LRESULT* result) {
  if (result != nullptr) *result = 0;
  if (m_bFilling) return;
  m_iCaret = 0;
  HTREEITEM item = m_Tree.GetSelectedItem();
  // m_hSelected is still the item being left, and the edit control still holds its text.
  const CString previous = SelectedName();
  const CString next = item != nullptr ? m_Tree.GetItemText(item) : CString();
  // An equal name means the right text is already shown, so only the handle moves on. The
  // existence test keeps a deleted item and an empty selection, both with empty names, from
  // counting as equal.
  if (previous.Compare(next) == 0 && ItemExists(m_hSelected)) {
    m_hSelected = item;
    return;
  }
  // Has to happen before ShowText overwrites the edit control. An item that was deleted has no
  // name here, so its text is not stored.
  if (!previous.IsEmpty()) GetStore().SetText(previous, EditText());
  m_hSelected = item;
  ShowText(next.IsEmpty() ? "" : GetStore().GetText(next).GetText());
}

void TextEditorDlg::OnEditChange() {
  if (m_bFilling) return;
  if (TriggerEditorDialogTexts* texts = m_pData->GetDialog()) texts->modified = true;
  int from = 0;
  int to = 0;
  m_Edit.GetSel(from, to);
  int caret = to;
  const std::string before = m_strCurrent.Str();
  std::string text = EditText().Str();
  // AdjustLineBreakMarkers may change text, so the typed form is kept and the control is rewritten
  // only when the two differ.
  const std::string typed = text;
  AdjustLineBreakMarkers(before, text, caret);
  m_strCurrent = text;
  if (text != typed) {
    // If setting the text raises EN_CHANGE, the flag makes the nested call return at once.
    m_bFilling = true;
    m_Edit.SetWindowText(m_strCurrent);
    m_bFilling = false;
  }
  // Replacing the control's text moves its caret to the start, so the caret is put back here.
  m_Edit.SetSel(caret, caret);
  m_Edit.SendMessage(EM_SCROLLCARET);
}

void TextEditorDlg::OnEditSetFocus() {
  // The root stands for no text, so the focus goes back to the tree and nothing can be typed for
  // it.
  if (m_hSelected == m_hRoot) {
    m_Tree.SetFocus();
    return;
  }
  // The caret is restored once per gain of focus. OnEditKillFocus saves it and clears this flag,
  // and choosing another item sets it to 0.
  if (m_bCaretRestored) return;
  m_Edit.SetSel(m_iCaret, m_iCaret);
  m_Edit.SendMessage(EM_SCROLLCARET);
  m_bCaretRestored = true;
}

void TextEditorDlg::OnEditKillFocus() {
  const CString name = SelectedName();
  if (!name.IsEmpty()) GetStore().SetText(name, EditText());
  int from = 0;
  m_Edit.GetSel(from, m_iCaret);
  m_bCaretRestored = false;
}

// ------------------------------------------------------------ the tree

void TextEditorDlg::OnTreeDblClk(NMHDR*, LRESULT* result) {
  if (result != nullptr) *result = 0;
  HTREEITEM item = m_Tree.GetSelectedItem();
  // Items without this mark, such as folders, are left to the tree's own handling of a double
  // click.
  if (item == nullptr || m_Tree.GetItemData(item) != static_cast<DWORD_PTR>(kTriggerItemActionLine)) return;
  const CString name = m_Tree.GetItemText(item);
  GetStore().SetText(name, EditText());
  m_strChosenId = name;
  // A double click commits as "Ok" does: the tree, the texts and the renames.
  CommitTree();
  CommitTextsAndRenames();
  Finish(IDOK);
}

void TextEditorDlg::OnTreeRClick(NMHDR*, LRESULT* result) {
  // A nonzero result tells the tree control to skip its default handling of the click.
  if (result != nullptr) *result = 1;
  TreeDragDrop& drag = TheTreeDragDrop();
  if (drag.IsDragging()) return;
  drag.Reset();
  POINT screen{};
  GetCursorPos(&screen);
  // HitTest needs a point relative to the tree, while the menu gets the screen point.
  POINT client = screen;
  m_Tree.ScreenToClient(&client);
  HTREEITEM item = m_Tree.HitTest(CPoint(client.x, client.y));
  if (item == nullptr) return;
  m_Tree.ShowContextMenu(item, screen);
}

void TextEditorDlg::OnLButtonDown(UINT, CPoint) {
  TheTreeDragDrop().Reset();
  Default();
}

void TextEditorDlg::OnLButtonUp(UINT, CPoint) {
  TheTreeDragDrop().Reset();
  Default();
}

void TextEditorDlg::OnMouseMove(UINT, CPoint) {
  TreeDragDrop& drag = TheTreeDragDrop();
  // The dialog itself gets mouse moves when the pointer is over its own area and no other window
  // has the capture, so a drag begun in the tree is given up here.
  if (drag.IsDragging() || drag.IsPending()) drag.Reset();
  Default();
}

// ------------------------------------------------------------ ending

bool TextEditorDlg::CommitTree() {
  if (!MakeHolder()) return false;
  // Copied before TreeToText overwrites the holder, because the comparison below decides whether
  // the editor counts as modified. It ignores case.
  const CString before = m_pHolder->GetText();
  TreeToText(*m_pHolder, m_Tree, m_hRoot);
  m_pData->SetTreeData(m_pHolder->GetText());
  if (before.CompareNoCase(m_pHolder->GetText()) != 0) {
    if (TriggerEditorDialogTexts* texts = m_pData->GetDialog()) texts->modified = true;
  }
  return true;
}

void TextEditorDlg::CommitTextsAndRenames() {
  CXxxString saved;
  // The store is written out as one text before the renames are passed on in the order they were
  // first recorded.
  GetStore().Save(saved);
  m_pData->SetTextData(saved.GetText());
  for (CXxxLinkItem* item = m_Renames.GetHead(); item != nullptr; item = item->next) {
    auto* pair = static_cast<TextRename*>(item);
    GetTextRenameCarrier().CarryRename(pair->oldId.GetText(), pair->newId.GetText());
  }
  // The dialog object lives on after closing, so pairs left here would be carried again by the
  // next commit.
  m_Renames.DeleteAll();
}

// Called by Finish and again by the destructor, which covers a dialog that was not ended through
// Finish; the second call finds a null pointer and stops. The tree lets go of the clipboard first,
// so it keeps no pointer to a deleted control.
void TextEditorDlg::DestroyClipboard() {
  m_Tree.SetClipboard(nullptr);
  m_Tree.ForgetCutTexts();
  if (m_pClipboard == nullptr) return;
  if (m_pClipboard->GetSafeHwnd() != nullptr) m_pClipboard->DestroyWindow();
  delete m_pClipboard;
  m_pClipboard = nullptr;
}

void TextEditorDlg::Finish(int result) {
  // The clipboard's window is a child of the dialog, so it is destroyed before the dialog ends.
  DestroyClipboard();
  EndDialog(result);
}

void TextEditorDlg::OnConfirm() {
  TriggerEditorDialogTexts* texts = m_pData->GetDialog();
  // Remembered across openings: after such a commit OnDiscard no longer puts back the mark from
  // opening, and the committed changes stay marked.
  if (texts != nullptr && texts->modified) m_bCommittedWhileModified = true;
  TheTreeDragDrop().Reset();
  HTREEITEM item = m_Tree.GetSelectedItem();
  if (item != nullptr) {
    const CString name = m_Tree.GetItemText(item);
    GetStore().SetText(name, EditText());
    const bool text = m_Tree.GetItemData(item) == static_cast<DWORD_PTR>(kTriggerItemActionLine);
    // A text item gives its own name as the result; any other item gives kTextEditorNewText.
    m_strChosenId = text ? name : CString(kTextEditorNewText);
  }
  CommitTree();
  CommitTextsAndRenames();
  Finish(IDOK);
}

void TextEditorDlg::OnDiscard() {
  // The mark the trigger editor had when the dialog opened comes back: the
  // text editor's own changes are gone, the trigger editor's are not.
  if (TriggerEditorDialogTexts* texts = m_pData->GetDialog()) {
    if (!m_bCommittedWhileModified) texts->modified = m_bModifiedAtOpening;
  }
  TheTreeDragDrop().Reset();
  // Edits collect in the store and reach the data's text on commit, so loading that text back
  // drops what was typed since.
  GetStore().Load(m_pData->GetTextData().GetText());
  SetTreeData(m_strTreeDataAtOpening);
  m_strCurrent.Empty();
  m_Renames.DeleteAll();
  Finish(IDCANCEL);
}

void TextEditorDlg::OnClose() {
  TheTreeDragDrop().Reset();
  GetStore().Load(m_pData->GetTextData().GetText());
  // The tree as it was opened: an import since then is discarded with
  // its texts.
  SetTreeData(m_strTreeDataAtOpening);
  m_Renames.DeleteAll();
  Finish(IDCANCEL);
}

// MFC sends the Enter key here, so Enter searches instead of closing the dialog. Escape arrives in
// OnCancel and discards like the close box.
void TextEditorDlg::OnOK() { OnFind(); }

void TextEditorDlg::OnCancel() { OnClose(); }

// ------------------------------------------------------------ find, import, export

void TextEditorDlg::FindText() { OnFind(); }

void TextEditorDlg::OnFind() {
  TheTreeDragDrop().Reset();
  CString find;
  if (CWnd* edit = GetDlgItem(kTextEditorFindEdit)) edit->GetWindowText(find);
  if (find.IsEmpty()) return;
  // The search continues from the selected text. The root is not a text, so it is passed as an
  // empty id.
  const CString current = m_hSelected == m_hRoot ? CString() : SelectedName();
  const CXxxString found = GetStore().FindNext(find, current);
  HTREEITEM item = found.IsEmpty() ? nullptr : m_Tree.FindItemNamed(found.GetText());
  if (item != nullptr) {
    // The selection change runs OnTreeSelChanged, which stores the old text and shows the found
    // one.
    m_Tree.SelectItem(item);
    return;
  }
  CString text;
  // Also reached when the store has a match but the tree has no item of that name.
  text.Format(kTextEditorNotFound, find.GetString());
  AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
}

void TextEditorDlg::OnImport() {
  TheTreeDragDrop().Reset();
  CImportTextsDlg dialog(this, this);
  dialog.m_strProposedPath = ScenarioPath();
  dialog.DoModal();
}

void TextEditorDlg::OnExport() { Export(nullptr); }

bool TextEditorDlg::Export(const char* scenarioPath) {
  TheTreeDragDrop().Reset();
  const std::string path = scenarioPath != nullptr ? std::string(scenarioPath) : ScenarioPath();
  const std::string tablePath = ReplaceFinalExtension(path, "xml");
  const std::string treePath = ReplaceFinalExtension(path, "trig");
  // Names the file being worked on for the error message; it changes to the tree file once the
  // table is written. If the tree file then fails, the new table stays on disk.
  std::string failed = tablePath;
  try {
    CTextTable table;
    ExportTexts(table);
    std::string tree = GetHolderText();
    // Without a holder text the tree file lists the store's ids, each followed by a line break.
    if (tree.empty()) {
      for (const LanguageText* entry = GetStore().GetFirst(); entry != nullptr;
           entry = LanguageTextStore::GetNext(entry)) {
        tree += entry->id.GetText();
        tree.push_back('\n');
      }
    }
    // Each file is replaced whole or not at all.
    table.ExportExcelXml(tablePath.c_str(), false);
    failed = treePath;
    XxxWriteFileAtomic(treePath.c_str(), tree.data(), static_cast<int>(tree.size()));
  } catch (const CXxxException&) {
    CString text;
    text.Format(kTextEditorCannotWrite, failed.c_str());
    AfxMessageBox(text, MB_OK | MB_ICONERROR);
    return false;
  }
  return true;
}

// ------------------------------------------------------------ the editor's one

void TextEditorDlg::EmptyEditText() {
  m_strCurrent.Empty();
  if (m_Edit.GetSafeHwnd() != nullptr) m_Edit.SetWindowText("");
}

// Gives the one dialog of the current trigger editor data, or null without such data. It is made
// on first use and owned by the data, so callers must not delete it.
TextEditorDlg* TheTextEditorDlg() {
  TriggerEditorData* data = g_pTriggerEditorData;
  if (data == nullptr) return nullptr;
  if (auto* dialog = dynamic_cast<TextEditorDlg*>(data->GetTextEditorPart())) return dialog;
  auto dialog = std::make_unique<TextEditorDlg>(data);
  // Taken before the move, which leaves the unique_ptr empty.
  TextEditorDlg* made = dialog.get();
  data->SetTextEditorPart(std::move(dialog));
  return made;
}

std::string RunTextEditorDialog(const char* preselectedId, CWnd* parent) {
  TextEditorDlg* dialog = TheTextEditorDlg();
  // Without trigger editor data no dialog appears and the caller gets its own id back, with null
  // turned into an empty string.
  if (dialog == nullptr) return preselectedId != nullptr ? preselectedId : "";
  (void)parent;
  dialog->SetChosenId(preselectedId);
  dialog->DoModal();
  // The id is returned whatever DoModal gives. The handlers set a new one on Ok and on a double
  // click, not on a discard, so cancelling leaves the preselected id.
  return dialog->GetChosenId().Str();
}
