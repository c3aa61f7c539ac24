/*
 * Lets the user pick a sound in one of two modal dialogs: one yields a single sample, built in or
 * imported, and the other the path of a sound descriptor. Both fill a tree when they open, keep
 * the choice in a member and end with IDOK, after which the Run functions copy the member out. The
 * tables come from shared accessors that prefer the ones set by SetSoundDialogTables. Imports and
 * removals change the sound table at once, so cancelling the dialog does not take them back.
 */
#include "editor/dialogs/SoundPickers.h"

#include <strings.h>

#include <vector>

#include "gamedata/sounds/SoundDescTable.h"
#include "gamedata/sounds/SoundEventTable.h"
#include "gamedata/tables/GameData.h"
#include "platform/mfc/MfcFileDialog.h"
#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32ListControls.h"
#include "platform/win32/Win32MessageBox.h"
#include "world/scenario/Scenario.h"

namespace {

constexpr UINT kPickerHelpCommand = 9;
constexpr char kSoundListBuiltInRoot[] = "Built in";
constexpr char kSoundListCustomRoot[] = "Custom";

// Null selects the default table in the accessors below. The pointers are borrowed and are not
// freed here.
CSoundDescTable* g_pEditorSounds = nullptr;
CSoundEventTable* g_pBuiltInSounds = nullptr;

// The child of parent with the text (exactly, or without regard to case);
// null when none.
HTREEITEM FindSoundTreeChild(const CTreeCtrl& tree, HTREEITEM parent, const std::string& text, bool ignoreCase) {
  for (HTREEITEM child = tree.GetChildItem(parent); child != nullptr; child = tree.GetNextSiblingItem(child)) {
    const CString childText = tree.GetItemText(child);
    if (ignoreCase ? strcasecmp(childText, text.c_str()) == 0 : childText.Str() == text) return child;
  }
  return nullptr;
}

// Walks the backslash-separated parts of path below parent, each found
// among the children or made; the last one.
HTREEITEM FindOrAddSoundTreePath(CTreeCtrl& tree, HTREEITEM parent, const std::string& path, bool ignoreCase) {
  // A sound without a group goes directly under parent.
  if (path.empty()) return parent;
  std::size_t start = 0;
  for (;;) {
    // For "A\B" the first round finds or adds "A" and the second "B" below it; the round without a
    // further backslash is the last.
    const std::size_t end = path.find('\\', start);
    const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    HTREEITEM child = FindSoundTreeChild(tree, parent, part, ignoreCase);
    if (child == nullptr) child = tree.InsertItem(part.c_str(), parent);
    parent = child;
    if (end == std::string::npos) return parent;
    start = end + 1;
  }
}

}  // namespace

void SetSoundDialogTables(CSoundDescTable* editorTable, CSoundEventTable* builtIn) {
  g_pEditorSounds = editorTable;
  g_pBuiltInSounds = builtIn;
}
// Decided on each call, so a table set later is used from then on. Callers check the result for
// null.
CSoundDescTable* EditorSoundTable() {
  return g_pEditorSounds != nullptr ? g_pEditorSounds : GetScenarioSoundTable();
}
CSoundEventTable* BuiltInSoundTable() {
  return g_pBuiltInSounds != nullptr ? g_pBuiltInSounds : &g_GameData.m_SoundEvents;
}
// One string for the whole run of the program, handed out by reference so that OnImport can both
// read and replace it.
std::string& LastSoundImportPath() {
  static std::string path;
  return path;
}

// Accepts both kinds of slash: "a\b/c.wav" gives "c.wav". A path that ends in a slash gives an
// empty name, which OnImport turns away.
std::string SoundFileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

XXX_BEGIN_MESSAGE_TABLE(CSelectSoundDlg, CDialog)
XXX_ON_NOTIFY(NM_DBLCLK, kSelectSoundTree, OnTreeDoubleClick)
XXX_ON_CONTROL(LBN_DBLCLK, kSelectSoundList, OnListDoubleClick)
XXX_ON_BN_CLICKED(kSelectSoundImport, OnImport)
XXX_ON_CONTROL(LBN_SELCHANGE, kSelectSoundList, OnListSelChange)
XXX_ON_BN_CLICKED(kSelectSoundRemove, OnRemove)
XXX_ON_COMMAND(kPickerHelpCommand, OnHelp)
XXX_END_MESSAGE_TABLE()

CSelectSoundDlg::CSelectSoundDlg(const SSoundItem* entry, CWnd* parent) : CDialog(kSelectSoundTemplate, parent) {
  // The member serves as input and output: it marks the row to select at the start and holds the
  // choice at the end.
  if (entry != nullptr) m_Entry = *entry;
}

void CSelectSoundDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kSelectSoundTree, m_Tree);
  DDX_Control(dx, kSelectSoundList, m_List);
  DDX_Control(dx, kSelectSoundRemove, m_Remove);
}

BOOL CSelectSoundDlg::OnInitDialog() {
  // Has to come first: the base class runs the data exchange that attaches the tree, the list and
  // the button used below.
  CDialog::OnInitDialog();
  if (CSoundEventTable* builtIn = BuiltInSoundTable()) {
    for (int i = 0; i < builtIn->GetCount(); ++i) {
      const SoundDesc* desc = builtIn->GetAt(i);
      if (desc == nullptr || desc->sounds.GetCount() == 0) continue;
      HTREEITEM folder = FindOrAddSoundTreePath(m_Tree, TVI_ROOT, desc->pszGroup.GetText(), false);
      // Stores the sample's address as item data; null marks a row that only groups others and
      // cannot be chosen. The addresses lead into the built-in table, whose samples must stay in
      // place while the dialog is open.
      auto insert = [&](const char* text, HTREEITEM parent, const SSoundItem* item) {
        HTREEITEM row = m_Tree.InsertItem(text, parent);
        m_Tree.SetItemData(row, reinterpret_cast<DWORD_PTR>(item));
        if (item != nullptr && item->dwUniqueId == m_Entry.dwUniqueId) m_Tree.SelectItem(row);
        return row;
      };
      // A single sample is shown under the sound's own name. A sound with three samples becomes a
      // parent with the children "1", "2" and "3".
      if (desc->sounds.GetCount() == 1) {
        insert(desc->pszName.GetText(), folder, &desc->sounds[0]);
        continue;
      }
      HTREEITEM parent = insert(desc->pszName.GetText(), folder, nullptr);
      for (int n = 0; n < desc->sounds.GetCount(); ++n)
        insert(std::to_string(n + 1).c_str(), parent, &desc->sounds[n]);
    }
  }
  if (CSoundDescTable* table = EditorSoundTable()) {
    for (auto it = table->m_CustomFiles.Begin(); it; it.Next()) {
      if (it.Value().pData == nullptr) continue;
      const CXxxString& key = it.Key();
      // Shows the key without its first three characters. ChooseFromList and OnRemove put
      // kCustomSoundPrefix in front again to get the key back, so the prefix must be exactly that
      // long.
      m_List.AddString(key.GetLength() > 3 ? key.GetText() + 3 : "");
    }
  }
  EnableRemove();
  return TRUE;
}

// GetCurSel is negative without a selection, so Remove is available only when a row is chosen.
void CSelectSoundDlg::EnableRemove() { m_Remove.EnableWindow(m_List.GetCurSel() >= 0 ? TRUE : FALSE); }

bool CSelectSoundDlg::ChooseFromTree() {
  HTREEITEM selected = m_Tree.GetSelectedItem();
  const auto* item = selected != nullptr ? reinterpret_cast<const SSoundItem*>(m_Tree.GetItemData(selected)) : nullptr;
  // Nothing is selected, or the row merely groups samples; the dialog stays open.
  if (item == nullptr) return false;
  m_Entry = *item;
  EndDialog(IDOK);
  return true;
}

bool CSelectSoundDlg::ChooseFromList() {
  const int row = m_List.GetCurSel();
  if (row < 0) return false;
  CString text;
  m_List.GetText(row, text);
  // An imported sample is identified by its prefixed key and not by an id, so the id is set to 0.
  m_Entry.dwUniqueId = 0;
  m_Entry.iSoundIndex = (std::string(kCustomSoundPrefix) + text.Str()).c_str();
  m_Entry.strDisplayName = text.GetString();
  EndDialog(IDOK);
  return true;
}

// The control with the focus decides which choice counts. The base class is not called, so the
// dialog stays open when neither list yields a sample.
void CSelectSoundDlg::OnOK() {
  CWnd* focus = CWnd::GetFocus();
  const HWND focused = focus != nullptr ? focus->GetSafeHwnd() : nullptr;
  if (focused != nullptr && focused == m_Tree.GetSafeHwnd()) ChooseFromTree();
  else if (focused != nullptr && focused == m_List.GetSafeHwnd()) ChooseFromList();
}

void CSelectSoundDlg::OnTreeDoubleClick(NMHDR* /*header*/, LRESULT* result) {
  ChooseFromTree();
  if (result != nullptr) *result = 0;
}

void CSelectSoundDlg::OnListDoubleClick() { ChooseFromList(); }
void CSelectSoundDlg::OnListSelChange() { EnableRemove(); }

void CSelectSoundDlg::OnImport() {
  CFileDialog open(TRUE, nullptr, LastSoundImportPath().c_str(), OFN_PATHMUSTEXIST, kSoundImportFilter, this);
  if (open.DoModal() != IDOK) return;
  const std::string path = open.GetPathName().Str();
  // Remembered even if the import then fails, so the next attempt starts from the same path.
  LastSoundImportPath() = path;
  const std::string name = SoundFileNameOf(path);
  if (name.empty()) return;
  CSoundDescTable* table = EditorSoundTable();
  const std::string key = kCustomSoundPrefix + name;
  // Must be asked before the file is added, since the key is present afterwards in either case.
  // Importing a name that is already listed thus adds no second row.
  const bool existed = table != nullptr && table->FindCustomSound(key.c_str()) != nullptr;
  if (table == nullptr || !table->AddCustomSoundFile(key.c_str(), path.c_str())) {
    AfxMessageBox(kSoundImportRefused, MB_ICONERROR);
  } else if (!existed) {
    m_List.AddString(name.c_str());
  }
  EnableRemove();
}

void CSelectSoundDlg::OnRemove() {
  const int row = m_List.GetCurSel();
  if (row >= 0) {
    CString text;
    m_List.GetText(row, text);
    CSoundDescTable* table = EditorSoundTable();
    const std::string key = kCustomSoundPrefix + text.Str();
    // The row goes only after the table has dropped the sound, which keeps the list in step with
    // the table.
    if (table != nullptr && table->RemoveCustomSound(key.c_str())) m_List.DeleteString(static_cast<UINT>(row));
    else AfxMessageBox(kSoundRemoveRefused, MB_ICONERROR);
  }
  // The deletion may leave no row selected, so the button is set again.
  EnableRemove();
}

XXX_BEGIN_MESSAGE_TABLE(CSoundListDlg, CDialog)
XXX_ON_NOTIFY(NM_DBLCLK, kSoundListTree, OnPick)
XXX_ON_COMMAND(kPickerHelpCommand, OnHelp)
XXX_END_MESSAGE_TABLE()

CSoundListDlg::CSoundListDlg(CWnd* parent) : CDialog(kSoundListTemplate, parent) {}

BOOL CSoundListDlg::OnInitDialog() {
  // Attached before the base class runs, as this dialog has no data exchange for the tree.
  if (CWnd* tree = GetDlgItem(kSoundListTree)) m_Tree.SubclassWindow(tree->GetSafeHwnd());
  CDialog::OnInitDialog();
  HTREEITEM builtIn = m_Tree.InsertItem(kSoundListBuiltInRoot);
  HTREEITEM custom = m_Tree.InsertItem(kSoundListCustomRoot);
  if (CSoundDescTable* table = EditorSoundTable()) {
    for (int i = 0; i < table->GetCount(); ++i) {
      const SoundDesc* desc = table->GetByIndex(i);
      if (desc == nullptr || desc->pszName.GetLength() == 0) continue;
      std::string leaf = desc->pszName.GetText();
      // Only the name gets underscores, the group keeps its spaces: "Big door" in "Old house"
      // becomes "Old house\Big_door".
      for (char& c : leaf)
        if (c == ' ') c = '_';
      const std::string group = desc->pszGroup.GetText();
      // The group decides first; whether the sound belongs to the scenario matters only when it
      // has none.
      if (!group.empty()) {
        // Case is ignored, so "Doors" and "doors" share the folder that was made first.
        HTREEITEM folder = FindOrAddSoundTreePath(m_Tree, builtIn, group, true);
        HTREEITEM row = m_Tree.InsertItem(leaf.c_str(), folder);
        // The current path must have the form that Pick returns, with underscores in the name and
        // no root in front.
        if (group + "\\" + leaf == m_strCurrent.Str()) m_Tree.SelectItem(row);
      } else {
        m_Tree.InsertItem(leaf.c_str(), desc->bMadeInScenario ? custom : builtIn);
      }
    }
  }
  m_Tree.Expand(builtIn, TVE_EXPAND);
  m_Tree.Expand(custom, TVE_EXPAND);
  return TRUE;
}

// Rebuilds the path from the row up to its root, then cuts the root off: "Built in\A\Big_door"
// gives "A\Big_door" and "Custom\Horn" gives "Horn". Rows with children are folders and are
// refused.
bool CSoundListDlg::Pick() {
  HTREEITEM selected = m_Tree.GetSelectedItem();
  if (selected == nullptr || m_Tree.ItemHasChildren(selected)) return false;
  std::string path = m_Tree.GetItemText(selected).Str();
  for (HTREEITEM up = m_Tree.GetParentItem(selected); up != nullptr; up = m_Tree.GetParentItem(up))
    path = m_Tree.GetItemText(up).Str() + "\\" + path;
  const std::string builtInPrefix = std::string(kSoundListBuiltInRoot) + "\\";
  const std::string customPrefix = std::string(kSoundListCustomRoot) + "\\";
  if (path.compare(0, builtInPrefix.size(), builtInPrefix) == 0) path.erase(0, builtInPrefix.size());
  if (path.compare(0, customPrefix.size(), customPrefix) == 0) path.erase(0, customPrefix.size());
  // A root without any sounds has no children and gets past the test above; its path is just its
  // own text, so it is refused here.
  if (path == kSoundListBuiltInRoot || path == kSoundListCustomRoot) return false;
  m_strWork = path;
  m_strResult = m_strWork;
  EndDialog(IDOK);
  return true;
}

void CSoundListDlg::OnPick(NMHDR* /*header*/, LRESULT* result) {
  Pick();
  if (result != nullptr) *result = 0;
}

// Returns false on Cancel and leaves chosen untouched. The entry is read after the window has
// closed, which works because it is a member of the dialog object.
bool RunSelectSoundDialog(HWND parent, const SSoundItem* entry, SSoundItem* chosen) {
  CSelectSoundDlg dialog(entry, CWnd::FromHandle(parent));
  if (dialog.DoModal() != IDOK) return false;
  if (chosen != nullptr) *chosen = dialog.m_Entry;
  return true;
}

bool RunSoundListDialog(HWND parent, const std::string& current, std::string* chosen) {
  CSoundListDlg dialog(CWnd::FromHandle(parent));
  // Set before DoModal, because the tree is filled and the current row selected while the dialog
  // opens.
  dialog.m_strCurrent = current;
  if (dialog.DoModal() != IDOK) return false;
  if (chosen != nullptr) *chosen = dialog.m_strResult.Str();
  return true;
}
