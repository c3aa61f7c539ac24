#include "editor/dialogs/EntityTreeSelectorDlg.h"

#include <cctype>
#include <map>
#include <utility>
#include <vector>

#include "gamedata/entities/EntityType.h"
#include "platform/win32/Win32CommonControls.h"
#include "world/entities/EntityTypes.h"

namespace {

constexpr int kFirstSelectableEntityType = 3;
constexpr char kNullEntityName[] = "Null Entity";

// The text as the case-blind comparison of the items' texts sees it: every
// byte through the locale's tolower, as strcasecmp compares them.
std::string CaseBlindKey(const std::string& text) {
  std::string key = text;
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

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
  // Every item the fill makes, by its parent and case-blind text: a part of
  // a group path is found below its parent as the first child of that text
  // in any case (a folder or a type's leaf), else made. The tree is the
  // fill's alone, so that the first item made of a text is the first such
  // child; one look-up a part instead of a walk over the children.
  std::map<std::pair<HTREEITEM, std::string>, HTREEITEM> made;
  const auto insert = [&](HTREEITEM parent, const std::string& text, LPARAM data) {
    HTREEITEM item = m_Tree.InsertTreeItem(parent, text.c_str(), TVI_LAST, 0, 0, data);
    if (item != nullptr) made.emplace(std::make_pair(parent, CaseBlindKey(text)), item);
    return item;
  };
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
        const auto known = made.find(std::make_pair(parent, CaseBlindKey(part)));
        HTREEITEM found = known != made.end() ? known->second : insert(parent, part, 0);
        if (found == nullptr) break;
        parent = found;
        start = end + 1;
      }
    } else if (std::string(type->szShowName.GetText()) == kNullEntityName) {
      continue;
    }
    HTREEITEM leaf = insert(parent, type->szShowName.GetText(), i);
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
