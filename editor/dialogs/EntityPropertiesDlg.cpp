/*
 * Runs the property dialog over a temporary EntitySelectionModel and hands the units' heights and
 * snapshots back to the caller. The lists form a chain: a change in the player filter goes into
 * the model and refills the entity filter, and a refill or change there rebuilds the property
 * rows. All three lists work on the same model, which therefore has to outlive the dialog.
 */
#include "editor/dialogs/EntityPropertiesDlg.h"

#include <algorithm>

#include "editor/shell/DimensionGrid.h"
#include "gamedata/entities/EntityType.h"
#include "platform/mfc/MfcPropertySheet.h"
#include "platform/win32/Win32ListView.h"
#include "platform/win32/Win32MessageBox.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "game/players/Player.h"

namespace {

CEntityPropertiesRunner g_EntityPropertiesRunner;

std::string ShowNameOf(int type) {
  const SEntityType* record = GetEntityType(type);
  const char* name = record != nullptr ? record->szShowName.GetText() : nullptr;
  return name != nullptr ? name : "";
}

// One column as wide as the list's client area, full-row selection.
void SetUpFilterList(CListCtrl& list) {
  CRect client;
  list.GetClientRect(&client);
  list.InsertColumn(0, "", LVCFMT_LEFT, client.Width());
  list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
}

// LVN_ITEMCHANGED also reports focus and other changes, so the old and new states are compared in
// the selected bit alone. Going from focused (1) to focused and selected (3) differs by 2 and
// counts; gaining only the focus does not. The outputs are written only when the result is true.
bool SelectionChanged(const NMHDR* header, int* item, bool* selected) {
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
  if (change == nullptr || (change->uChanged & LVIF_STATE) == 0) return false;
  if (((change->uNewState ^ change->uOldState) & LVIS_SELECTED) == 0) return false;
  *item = change->iItem;
  *selected = (change->uNewState & LVIS_SELECTED) != 0;
  return true;
}

}  // namespace

// ------------------------------------------------------------ player filter

XXX_BEGIN_MESSAGE_TABLE(CPlayerFilterList, CListCtrl)
XXX_ON_NOTIFY_REFLECT(LVN_ITEMCHANGED, OnItemChanged)
XXX_END_MESSAGE_TABLE()

void CPlayerFilterList::Fill(int player) {
  if (m_pModel == nullptr) return;
  // Inserting a selected row raises LVN_ITEMCHANGED too. The flag makes OnItemChanged ignore it,
  // so that filling neither writes to the model nor refills the entity list for each row.
  m_bFilling = true;
  DeleteAllItems();
  int index = 0;
  for (const SPlayerFilterItem& item : m_pModel->FillPlayerFilter(player)) {
    // The slot is stored as the item data, which OnItemChanged reads back to know whose filter
    // changed.
    const int at = InsertItem(LVIF_TEXT | LVIF_STATE | LVIF_PARAM, index++, item.name.c_str(),
                              item.selected ? LVIS_SELECTED : 0, LVIS_SELECTED, 0, item.slot);
    (void)at;
  }
  m_bFilling = false;
}

void CPlayerFilterList::OnItemChanged(NMHDR* header, LRESULT* result) {
  if (result != nullptr) *result = 0;
  int item = -1;
  bool selected = false;
  // An index of -1 reports a change to all items at once and has no item data to look up.
  if (m_bFilling || m_pModel == nullptr || !SelectionChanged(header, &item, &selected) || item < 0) return;
  m_pModel->SetPlayerFilter(static_cast<int>(GetItemData(item)), selected);
  // Null selects every type again, so an earlier choice in the entity filter is lost when the
  // player filter changes.
  if (m_pEntities != nullptr) m_pEntities->Fill(nullptr);
}

// ------------------------------------------------------------ entity filter

XXX_BEGIN_MESSAGE_TABLE(CEntityFilterList, CListCtrl)
XXX_ON_NOTIFY_REFLECT(LVN_ITEMCHANGED, OnItemChanged)
XXX_ON_WM_LBUTTONDBLCLK()
XXX_END_MESSAGE_TABLE()

void CEntityFilterList::Fill(const std::vector<int>* chosen) {
  if (m_pModel == nullptr) return;
  m_bFilling = true;
  DeleteAllItems();
  int index = 0;
  for (const SEntityFilterItem& item : m_pModel->FillEntityFilter(chosen, ShowNameOf))
    InsertItem(LVIF_TEXT | LVIF_STATE | LVIF_PARAM, index++, item.text.c_str(), item.selected ? LVIS_SELECTED : 0,
               LVIS_SELECTED, 0, item.type);
  m_bFilling = false;
  // Rebuilt once after the whole fill, as OnItemChanged does nothing while m_bFilling is set.
  if (m_pProperties != nullptr) m_pProperties->BuildRows();
}

void CEntityFilterList::OnItemChanged(NMHDR* header, LRESULT* result) {
  if (result != nullptr) *result = 0;
  int item = -1;
  bool selected = false;
  if (m_bFilling || m_pModel == nullptr || !SelectionChanged(header, &item, &selected) || item < 0) return;
  m_pModel->SetEntityFilter(static_cast<int>(GetItemData(item)), selected);
  if (m_pProperties != nullptr) m_pProperties->BuildRows();
}

void CEntityFilterList::OnLButtonDblClk(UINT flags, CPoint point) {
  // True means the click is used up, not that the dialog closed: Cancel at the question also
  // returns true, and the list then gets no default handling.
  if (m_pDialog == nullptr || !m_pDialog->CloseOnDoubleClick()) Default();
}

// ------------------------------------------------------------ the dialog

XXX_BEGIN_MESSAGE_TABLE(CEntityPropertiesDlg, CDialog)
XXX_ON_COMMAND(ID_HELP, OnHelp)
XXX_END_MESSAGE_TABLE()

CEntityPropertiesDlg::CEntityPropertiesDlg(EntitySelectionModel& model, CWnd* parent, SEntityPropertyServices services)
    : CDialog(kEntityPropertiesDialog, parent),
      m_Model(model),
      m_Properties(model, &m_Players, &m_Entities, std::move(services)) {
  m_Players.m_pModel = &model;
  m_Players.m_pEntities = &m_Entities;
  m_Entities.m_pModel = &model;
  m_Entities.m_pProperties = &m_Properties;
  m_Entities.m_pDialog = this;
}

void CEntityPropertiesDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kPlayerFilterListId, m_Players);
  DDX_Control(dx, kEntityFilterListId, m_Entities);
  DDX_Control(dx, kEntityPropertyListId, m_Properties);
}

BOOL CEntityPropertiesDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetUpFilterList(m_Players);
  m_Players.Fill(-1);
  SetUpFilterList(m_Entities);
  m_Properties.Setup();
  // Filled last, because it ends in BuildRows, which needs the property list set up.
  m_Entities.Fill(nullptr);
  return TRUE;
}

bool CEntityPropertiesDlg::CloseOnDoubleClick() {
  // With no unit passing the filters the double click is an ordinary one, so it cannot empty the
  // selection.
  if (m_Model.PassingUnits().empty()) return false;
  int answer = IDYES;
  bool asked = false;
  if (m_Model.ChangedCount() > 0) {
    answer = AfxMessageBox(kApplyChangesQuestion, MB_YESNOCANCEL);
    asked = true;
    if (answer == IDCANCEL) return true;
  }
  // Reached after No as well as Yes: both narrow the selection to the passing units, and only the
  // dialog's result differs. Without changes there is no question and the result is IDOK.
  for (SEntityModelUnit& unit : m_Model.Units())
    if (unit.entity != nullptr) SetEditorEntitySelected(unit.entity, m_Model.Passes(*unit.entity));
  EndDialog(!asked || answer == IDYES ? IDOK : IDCANCEL);
  return true;
}

// ------------------------------------------------------------ the runner

int CEntityPropertiesRunner::Run(HWND owner, std::vector<SEntityPropertyItem>& items) {
  EntitySelectionModel model(g_wEntityTypeCount);
  for (int i = 0; i < kEntityModelSlots; ++i) {
    const char* name = CPlayer::s_aTable[i].GetName();
    model.Slot(i).name = name != nullptr ? name : "";
  }
  for (const SEntityPropertyItem& item : items) model.Units().push_back({item.entity, item.height, item.snapshot});
  SEntityPropertyServices services = DefaultEntityPropertyServices();
  // Has to come before the dialog is built, since services is moved into it.
  model.Recount(services.otherMaps);
  CEntityPropertiesDlg dialog(model, CWnd::FromHandle(owner), std::move(services));
  const INT_PTR result = dialog.DoModal();
  // Done after Cancel too. Units are matched to items by index, relying on the order in which they
  // were pushed above.
  for (std::size_t i = 0; i < items.size() && i < model.Units().size(); ++i) {
    items[i].height = model.Units()[i].height;
    items[i].snapshot = model.Units()[i].snapshot;
  }
  // Any other result, such as the -1 of a dialog that could not be created, counts as Cancel.
  return result == IDOK ? IDOK : IDCANCEL;
}

CEntityPropertiesRunner& EntityPropertiesRunner() { return g_EntityPropertiesRunner; }
