/*
 * Fills a tree with the choices for one mode and keeps the value of the item picked. The tree is
 * built once, in OnInitDialog, so the entity types, the entries and the extra entry must be set
 * before the dialog opens. Each tree item carries its value as item data, with 0 standing for a
 * folder, and AddItem selects an item whose value equals the current one. OnOK stores the selected
 * item's value in the slot of the dialog's mode, and a double click goes the same way unless the
 * item is a folder.
 */
#include "editor/dialogs/ItemSelectDialog.h"

#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EntityType.h"
#include "platform/win32/Win32CommonControls.h"
#include "world/entities/EntityTypes.h"

namespace {

// The first entity type that the lists offer (0 to 2 are the table's own).
constexpr int kFirstOfferedItemType = 3;

}  // namespace

XXX_BEGIN_MESSAGE_TABLE(CItemSelectDialog, CDialog)
XXX_ON_NOTIFY(NM_DBLCLK, kItemSelectTree, OnTreeDoubleClick)
XXX_END_MESSAGE_TABLE()

CItemSelectDialog::CItemSelectDialog(int mode, LPARAM currentValue, CWnd* parent)
    : CDialog(kItemSelectDialog, parent), m_Mode(mode), m_Current(currentValue) {}

// Once a table has been given, even a null one, the global table is no longer consulted. An index
// outside the table in use yields null, so callers test the result instead of the range.
SEntityType* CItemSelectDialog::TypeAt(int index) {
  SEntityType* types = m_TypesGiven ? m_pTypes : g_pEntityTypes;
  return types != nullptr && index >= 0 && index < TypeCount() ? &types[index] : nullptr;
}

int CItemSelectDialog::TypeCount() const {
  // The global table holds its count + 1 records (index 0 included).
  return m_TypesGiven ? m_TypeCount : (g_pEntityTypes != nullptr ? static_cast<int>(g_wEntityTypeCount) + 1 : 0);
}

void CItemSelectDialog::SetExtraEntry(const char* text, LPARAM value) {
  // A null text takes the extra entry away again; an empty text still adds one.
  m_HasExtra = text != nullptr;
  m_ExtraText = text != nullptr ? text : "";
  m_ExtraValue = value;
}

void CItemSelectDialog::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kItemSelectTree, m_Tree);
}

HTREEITEM CItemSelectDialog::AddItem(HTREEITEM parent, const char* text, LPARAM value) {
  HTREEITEM item = m_Tree.InsertItem(text, parent, TVI_LAST);
  if (item == nullptr) return nullptr;
  m_Tree.SetItemData(item, static_cast<DWORD_PTR>(value));
  // Each match moves the selection, so among several items with the current value the last one
  // added ends up selected.
  if (value == m_Current) m_Tree.SelectItem(item);
  return item;
}

// Walks the path one part at a time, reusing a child with the same text and adding it where none
// exists: "Units\Orcs" after "Units\Elves" finds "Units" and adds only "Orcs". An empty path or a
// trailing backslash produces a part with empty text.
HTREEITEM CItemSelectDialog::PathItem(HTREEITEM parent, const std::string& path) {
  HTREEITEM current = parent;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    HTREEITEM found = nullptr;
    // The root is looked up with null, while AddItem inserts below TVI_ROOT, hence the
    // translation.
    for (HTREEITEM child = m_Tree.GetChildItem(current == TVI_ROOT ? nullptr : current); child != nullptr;
         child = m_Tree.GetNextSiblingItem(child)) {
      if (m_Tree.GetItemText(child) == CString(part.c_str())) {
        found = child;
        break;
      }
    }
    if (found == nullptr) found = AddItem(current, part.c_str(), 0);
    if (found == nullptr) return nullptr;
    current = found;
    start = end + 1;
  }
  return current;
}

BOOL CItemSelectDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  switch (ModeSlot()) {
    case kSelectWeapon: {
      for (int i = kFirstOfferedItemType; i < TypeCount(); ++i) {
        SEntityType* type = TypeAt(i);
        // Types without a group name, with the group hidden from the editor or with no weapons get
        // no item at all.
        if (type == nullptr || type->strGroupName.IsEmpty() || type->bShowGroupInScenarioEditor == 0 ||
            type->AttackShell == nullptr || type->AttackShell->weapons.empty()) {
          continue;
        }
        HTREEITEM folder = PathItem(TVI_ROOT, type->strGroupName.GetText());
        if (folder == nullptr) continue;
        // The type's item is added before its weapons are filtered, so it can stand without
        // children when all of them are hidden.
        HTREEITEM named = AddItem(folder, type->szName.GetText(), 0);
        for (const SAttackWeapon& entry : type->AttackShell->weapons) {
          const WeaponShell* weapon = entry.pWeapon;
          if (weapon == nullptr || (weapon->dwFlags & kWeaponHiddenFromEditor) != 0) continue;
          AddItem(named, weapon->szName.GetText(), reinterpret_cast<LPARAM>(weapon));
        }
      }
      break;
    }
    case kSelectSound: {
      SetWindowText("Select sound");
      HTREEITEM builtIn = AddItem(TVI_ROOT, "Built in", 0);
      HTREEITEM custom = AddItem(TVI_ROOT, "Custom", 0);
      for (const SItemSelectEntry& entry : m_Entries) {
        HTREEITEM root = entry.custom ? custom : builtIn;
        // PathItem would turn an empty path into a folder without a name, so such a sound goes
        // directly below its root.
        HTREEITEM folder = entry.path.empty() ? root : PathItem(root, entry.path);
        if (folder != nullptr) AddItem(folder, entry.name.c_str(), entry.value);
      }
      break;
    }
    default: {
      SetWindowText(ModeSlot() == kSelectAnimation ? "Select animation" : "Select icon");
      for (const SItemSelectEntry& entry : m_Entries) {
        HTREEITEM item = PathItem(TVI_ROOT, entry.path);
        if (item == nullptr) continue;
        // PathItem creates its items with the value 0, so the real value is set afterwards and the
        // selection test of AddItem is repeated here. If one entry's path is the beginning of
        // another's, as "Fire" is of "Fire\Big", the same item is both an entry and a folder.
        m_Tree.SetItemData(item, static_cast<DWORD_PTR>(entry.value));
        if (entry.value == m_Current) m_Tree.SelectItem(item);
      }
      break;
    }
  }
  if (m_HasExtra) AddItem(TVI_ROOT, m_ExtraText.c_str(), m_ExtraValue);
  return TRUE;
}

void CItemSelectDialog::OnOK() {
  HTREEITEM selected = m_Tree.GetSafeHwnd() != nullptr ? m_Tree.GetSelectedItem() : nullptr;
  // Without a selection the slot keeps its initial 0, which the caller reads like a folder.
  if (selected != nullptr) m_Results[ModeSlot()] = static_cast<LPARAM>(m_Tree.GetItemData(selected));
  CDialog::OnOK();
}

void CItemSelectDialog::OnTreeDoubleClick(NMHDR* /*header*/, LRESULT* result) {
  HTREEITEM selected = m_Tree.GetSelectedItem();
  // Folders carry 0 and are passed over, leaving the double click to the tree's own handling; an
  // extra entry with the value -1 does count.
  if (selected != nullptr && m_Tree.GetItemData(selected) != 0) OnOK();
  *result = 0;
}
