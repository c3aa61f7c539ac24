#include "editor/dialogs/EntityTreeSelectorDlg.h"

#include <strings.h>

#include <vector>

#include "gamedata/entities/EntityType.h"
#include "platform/win32/Win32CommonControls.h"
#include "world/entities/EntityTypes.h"

namespace {

constexpr int kFirstSelectableEntityType = 3;
constexpr char kNullEntityName[] = "Null Entity";

std::string Underscored(std::string text) {
  for (char& c : text) {
    if (c == ' ') c = '_';
  }
  return text;
}

}  // namespace

std::string EntityTypeValueText(const SEntityType& type) {
  return Underscored(std::string(type.strGroupName.GetText()) + "\\" + type.szShowName.GetText() + "-" +
                     std::to_string(type.etiIndex.dwUniqueId));
}

XXX_BEGIN_MESSAGE_TABLE(CEntityTreeSelectorDlg, CDialog)
XXX_ON_NOTIFY(NM_DBLCLK, kEntitySelectorTree, OnTreeDoubleClick)
XXX_END_MESSAGE_TABLE()

CEntityTreeSelectorDlg::CEntityTreeSelectorDlg(CWnd* parent) : CDialog(kEntitySelectorDialog, parent) {}

SEntityType* CEntityTreeSelectorDlg::TypeAt(int index) {
  SEntityType* types = m_TypesGiven ? m_pTypes : g_pEntityTypes;
  return types != nullptr && index >= 0 && index < TypeCount() ? &types[index] : nullptr;
}

int CEntityTreeSelectorDlg::TypeCount() const {
  // The global table holds its count + 1 records (index 0 included).
  return m_TypesGiven ? m_TypeCount : (g_pEntityTypes != nullptr ? static_cast<int>(g_wEntityTypeCount) + 1 : 0);
}

INT_PTR CEntityTreeSelectorDlg::Run(bool showAll, int currentIndex) {
  m_ShowAll = showAll;
  m_Current = currentIndex;
  m_Chosen = 0;
  return DoModal();
}

void CEntityTreeSelectorDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kEntitySelectorTree, m_Tree);
}

BOOL CEntityTreeSelectorDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const int count = TypeCount();
  for (int i = kFirstSelectableEntityType; i < count; ++i) {
    SEntityType* type = TypeAt(i);
    if (type == nullptr || type->szShowName.IsEmpty() || type->bShowGroupInScenarioEditor == 0) continue;
    const std::string value = EntityTypeValueText(*type);
    HTREEITEM parent = TVI_ROOT;
    const std::string group = type->strGroupName.GetText();
    if (!group.empty()) {
      m_Path = group;
      size_t start = 0;
      while (start <= m_Path.size()) {
        size_t end = m_Path.find('\\', start);
        if (end == std::string::npos) end = m_Path.size();
        const std::string part = m_Path.substr(start, end - start);
        HTREEITEM found = nullptr;
        for (HTREEITEM child = m_Tree.GetChildItem(parent == TVI_ROOT ? nullptr : parent); child != nullptr;
             child = m_Tree.GetNextSiblingItem(child)) {
          if (strcasecmp(m_Tree.GetItemText(child).GetString(), part.c_str()) == 0) {
            found = child;
            break;
          }
        }
        if (found == nullptr) found = m_Tree.InsertTreeItem(parent, part.c_str(), TVI_LAST, 0, 0, 0);
        if (found == nullptr) break;
        parent = found;
        start = end + 1;
      }
    } else if (std::string(type->szShowName.GetText()) == kNullEntityName) {
      continue;
    }
    HTREEITEM leaf = m_Tree.InsertTreeItem(parent, type->szShowName.GetText(), TVI_LAST, 0, 0, i);
    if (leaf != nullptr && (i == m_Current || value == m_CurrentValue)) m_Tree.SelectItem(leaf);
  }
  if (m_ShowAll) {
    HTREEITEM all = m_Tree.InsertTreeItem(TVI_ROOT, kEntitySelectorAll, TVI_LAST, 0, 0, 0);
    if (all != nullptr && m_CurrentValue == kEntitySelectorAll) m_Tree.SelectItem(all);
  }
  return TRUE;
}

void CEntityTreeSelectorDlg::OnTreeDoubleClick(NMHDR* /*header*/, LRESULT* result) {
  *result = 0;
  HTREEITEM selected = m_Tree.GetSelectedItem();
  if (selected == nullptr) return;
  m_Chosen = static_cast<int>(m_Tree.GetItemData(selected));
  if (m_Tree.ItemHasChildren(selected)) return;
  std::string text;
  std::vector<std::string> ancestors;
  for (HTREEITEM up = m_Tree.GetParentItem(selected); up != nullptr; up = m_Tree.GetParentItem(up)) {
    ancestors.emplace_back(m_Tree.GetItemText(up).GetString());
  }
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) text += *it + "\\";
  const std::string own = m_Tree.GetItemText(selected).GetString();
  text = Underscored(text + own);
  if (own != kEntitySelectorAll) {
    const SEntityType* type = TypeAt(m_Chosen);
    text += "-" + std::to_string(type != nullptr ? type->etiIndex.dwUniqueId : 0u);
  }
  m_Result = text;
  EndDialog(IDOK);
}
