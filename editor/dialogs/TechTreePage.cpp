/*
 * Links three controls of one dialog page through a shared tech-tree record. Selecting players
 * changes the record's editing set, after which the tree's availability squares and the property
 * values are read again over that set. Selecting a tree row decides which type the property list
 * shows, and cycling, resetting or renaming a row writes to the record first and refreshes the
 * views afterwards. Rows refer back to the record by number: a player item carries its slot and a
 * type row its index in the global type table. The page binds the controls, fills them in a fixed
 * order and routes their notifications.
 */
#include "editor/dialogs/TechTreePage.h"

#include <cstring>

#include "editor/dialogs/PlayersPropertySheet.h"
#include "gamedata/tables/RaceTable.h"
#include "platform/mfc/MfcDialog.h"
#include "platform/mfc/MfcGdi.h"
#include "platform/mfc/MfcWnd.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32ListView.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Windows.h"

namespace {

// Turns a string without text into "", so that callers can hand the result on as an ordinary C
// string.
const char* TextOf(const CXxxString& text) { return text.GetText() != nullptr ? text.GetText() : ""; }

// The text kind of the base editor.
constexpr int kRenameEditorKind = 15;

}  // namespace

// The hero bit is tested before the kind, so a unit (kind 1) with bit 0x4 set lands in group 1,
// not 0. The result indexes kRaceGroupNames, so the numbers here and the order of that array must
// change together.
int RaceGroupOf(const SEntityType& type) {
  if ((type.dwFlagsExtra & kTypeFlagExtraHero) != 0) return 1;
  switch (type.cType) {
    case kTechKindUnit: return 0;
    case kTechKindBuilding: return 2;
    case kTechKindResearch: return 3;
    default: return -1;
  }
}

// ---------------------------------------------------------------- players

const char* CTechTreePlayerList::NameOf(int slot) const {
  // A slot without a player still has a name in its record's set-up data; with neither, the name
  // is empty.
  const STechTreeSlot& s = m_pData->Slot(slot);
  if (s.pPlayer != nullptr) return s.GetName();
  return s.pRecord != nullptr ? s.pRecord->setup.szName : "";
}

void CTechTreePlayerList::InitPlayerList() {
  m_bInitialised = true;
  CRect client;
  GetClientRect(&client);
  InsertColumn(0, "", LVCFMT_LEFT, client.Width());
  SetExtendedStyle(LVS_EX_FULLROWSELECT);
  if (m_pData == nullptr) return;
  int item = 0;
  for (int slot = 0; slot < kTechTreeSlotCount; ++slot) {
    // Skipped slots make item positions differ from slot numbers. If slot 1 is not listable, slot
    // 2 becomes item 1, which is why the slot travels as the item's data and is looked up from
    // there.
    if (!m_pData->Slot(slot).IsListable()) continue;
    // The new items start unselected, so the slot leaves the editing set as well and the two agree
    // from the start.
    m_pData->Select(slot, false);
    // Named as the slot's own record has it: the names are copied as text,
    // never read as a format.
    InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, item, NameOf(slot), 0, 0, slot, slot);
    ++item;
  }
}

int CTechTreePlayerList::ItemOfSlot(int slot) const {
  for (int item = 0; item < GetItemCount(); ++item)
    if (static_cast<int>(GetItemData(item)) == slot) return item;
  return -1;
}

// A rename that arrives before the list is filled can be dropped, because InitPlayerList reads the
// current names itself. A slot that is not listed is ignored too.
void CTechTreePlayerList::SetPlayerName(int slot, const char* name) {
  if (!m_bInitialised || name == nullptr) return;
  const int item = ItemOfSlot(slot);
  if (item >= 0) SetItemText(item, 0, name);
}

void CTechTreePlayerList::OnItemChanged(const NMLISTVIEW& change) {
  if (m_pData == nullptr || change.iItem < 0 || (change.uChanged & LVIF_STATE) == 0) return;
  // Only a flip of the selected bit matters. Going from focused (1) to focused and selected (3)
  // gives 1 ^ 3 = 2 and passes; going from selected (2) to 3 gives 1, which has no selected bit,
  // and returns here.
  if (((change.uNewState ^ change.uOldState) & LVIS_SELECTED) == 0) return;
  const int slot = static_cast<int>(GetItemData(change.iItem));
  // The editing set must change before the refreshes below, since the combined states are computed
  // over it.
  m_pData->Select(slot, (change.uNewState & LVIS_SELECTED) != 0);
  if (m_pRaces != nullptr) {
    m_pRaces->UpdateChecks();
    // The type is shown again even if it is the same one, because its values now cover a different
    // set of players.
    if (m_pProperties != nullptr) m_pProperties->ShowType(m_pRaces->FocusedType());
  }
}

LRESULT CTechTreePlayerList::OnCustomDraw(const NMLVCUSTOMDRAW& draw) {
  // This answer asks the list view to send the per-item stages; without it the item branch below
  // would not be reached.
  if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (draw.nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
  const int item = static_cast<int>(draw.nmcd.dwItemSpec);
  const int slot = static_cast<int>(GetItemData(item));
  if (m_pData == nullptr || slot < 0 || slot >= kTechTreeSlotCount) return CDRF_SKIPDEFAULT;
  const bool selected = (GetItemState(item, LVIS_SELECTED) & LVIS_SELECTED) != 0;
  const bool focused = (GetItemState(item, LVIS_FOCUSED) & LVIS_FOCUSED) != 0;
  CRect label;
  GetItemRect(item, &label, LVIR_LABEL);
  CDC dc;
  // The device context belongs to the list view. It is only lent to the wrapper and must be
  // detached before dc is destroyed, so a new early return between here and Detach would have to
  // detach as well.
  dc.Attach(draw.nmcd.hdc);
  const int side = label.Height();
  // The colour swatch is as wide as the row is high. For a label from 0 to 200 and 17 high, the
  // swatch covers 0 to 17, the background 17 to 200, and the text starts at 20.
  const RECT square{label.left, label.top, label.left + side, label.bottom};
  dc.FillSolidRect(&square, PlayerSwatchColour(m_pData->Slot(slot).dwColour));
  const RECT rest{label.left + side, label.top, label.right, label.bottom};
  dc.FillSolidRect(&rest, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  dc.SetTextColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  dc.SetBkMode(TRANSPARENT);
  RECT text{label.left + side + 3, label.top, label.right, label.bottom};
  const char* name = NameOf(slot);
  // DT_NOPREFIX keeps an ampersand in a player's name visible instead of turning it into an
  // underline.
  dc.DrawText(name, static_cast<int>(std::strlen(name)), &text, DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (focused && ::GetFocus() == m_hWnd) dc.DrawFocusRect(&rest);
  dc.Detach();
  // Swatch, background, text and focus frame are all drawn by now, so the control must not paint
  // its own version over them.
  return CDRF_SKIPDEFAULT;
}

void CTechTreePlayerList::ResetSelectedPlayers() {
  if (m_pData == nullptr) return;
  m_pData->ResetSelectedPlayers();
  if (m_pRaces != nullptr) m_pRaces->UpdateChecks();
  if (m_pProperties != nullptr) m_pProperties->RefreshAll();
}

BOOL CTechTreePlayerList::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message != WM_RBUTTONDOWN) return CListCtrl::OnWndMsg(message, wParam, lParam, result);
  // The list handles the press first, so a selection change it makes has already reached the
  // editing set when Reset is chosen.
  const BOOL handled = CListCtrl::OnWndMsg(message, wParam, lParam, result);
  // The coordinates are signed 16-bit values: a low word of 0xFFF6 means -10, and without the
  // casts it would be read as 65526.
  POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  ::ClientToScreen(m_hWnd, &point);
  CMenu menu;
  if (menu.CreatePopupMenu()) {
    menu.AppendMenu(MF_STRING, kTechTreeResetCommand, "Reset");
    // With TPM_RETURNCMD the chosen command is the return value, and 0 means the menu was
    // dismissed, so command numbers must not be 0.
    if (menu.TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY, point.x, point.y, this) ==
        static_cast<BOOL>(kTechTreeResetCommand))
      ResetSelectedPlayers();
  }
  return handled;
}

// ---------------------------------------------------------------- races and types

namespace {

// Every type row below item, depth first in the tree's order.
template <typename Visit>
void ForEachTechTypeRow(TLitem* item, const Visit& visit) {
  // The child count is read again on each pass and children are reached by index, so visit must
  // not add, remove or reorder rows.
  for (int i = 0; i < item->GetChildCount(); ++i) {
    TLitem* child = item->GetChild(i);
    if (child->m_nKind == kRaceRowType) visit(child);
    ForEachTechTypeRow(child, visit);
  }
}

}  // namespace

void CRaceUnitList::InitRaceList() {
  m_bInitialised = true;
  Init(1, static_cast<WORD>(GetTreeStyle()), kTechTreeChecksBitmap, 14, 14, false, nullptr);
  CRect client;
  GetClientRect(&client);
  // The width of a vertical scroll bar is left free, so that its appearance does not push the
  // column past the client area.
  InsertColumn(nullptr, 0, "races/units", client.Width() - GetSystemMetrics(SM_CXVSCROLL));
  FillRaceList();
  Refresh(true, false);
}

// Finds a group row by its text, or creates it in the order of kRaceGroupNames. If a race has
// "Units" and "Researches" and Buildings (2) is asked for, the search for later groups finds
// "Researches" and the new row goes in front of it. With no later group present, the row is
// inserted without a position.
TLitem* CRaceUnitList::GroupOf(TLitem* root, int group) {
  for (int i = 0; i < root->GetChildCount(); ++i)
    if (std::strcmp(root->GetChild(i)->GetText(0), kRaceGroupNames[group]) == 0) return root->GetChild(i);
  // Among the root's children by the groups' order.
  TLitem* before = nullptr;
  for (int i = 0; i < root->GetChildCount() && before == nullptr; ++i)
    for (int later = group + 1; later < 4; ++later)
      if (std::strcmp(root->GetChild(i)->GetText(0), kRaceGroupNames[later]) == 0) before = root->GetChild(i);
  TLitem* row = before != nullptr
                    ? InsertItemEx(before, TLINSERT_BEFORE, nullptr, kRaceGroupNames[group], root, false, kRaceRowGroup, 0,
                                   nullptr)
                    : InsertItem(nullptr, kRaceGroupNames[group], root, false, kRaceRowGroup, 0, nullptr);
  // -1 marks a row that stands for no type; GetCellText relies on it to leave such rows with their
  // stored text.
  row->m_nUserData = -1;
  return row;
}

void CRaceUnitList::FillRaceList() {
  DeleteAllItems();
  if (m_pData == nullptr) return;
  const CRaceTable* races = m_pData->GetRaces();
  BeginBulkInsert();
  // The loop runs one pass beyond the last race to make the neutral root. With 4 races, pass 4 has
  // no race record and collects the types whose race id is kNeutralRaceId.
  for (int i = 0; i <= m_pData->GetRaceCount(); ++i) {
    const SRace* race = i < m_pData->GetRaceCount() && races != nullptr ? races->GetAt(i) : nullptr;
    const DWORD id = race != nullptr ? race->dwUniqueId : kNeutralRaceId;
    TLitem* root = InsertItem(nullptr, race != nullptr ? race->szName : "Neutral", nullptr, false, kRaceRowGroup, 0, nullptr);
    root->m_nUserData = -1;
    // The race's group rows, each looked for (or made) once.
    TLitem* groups[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int j = 0; j < m_pData->GetTypeCount(); ++j) {
      const SEntityType* type = m_pData->GetGlobalType(j);
      if (type == nullptr || type->dwRaceUniqueId != id) continue;
      const int group = RaceGroupOf(*type);
      if (group < 0 || group >= 4) continue;
      // A group row is made when its first type turns up, so a race without heroes gets no
      // "Heroes" row.
      if (groups[group] == nullptr) groups[group] = GroupOf(root, group);
      TLitem* row = InsertItem(nullptr, TextOf(type->szShowName), groups[group], false, kRaceRowType,
                               m_pData->GetAvailability(j), nullptr);
      // The global index is the row's only link to its type; availability, renaming and resetting
      // all go through it.
      row->m_nUserData = j;
    }
  }
  EndBulkInsert();
}

void CRaceUnitList::GetCellText(CString& text, TLitem* item, int column) {
  // Type names are read from the global table at display time, so a changed name appears on the
  // next repaint without touching the row.
  const SEntityType* type = item != nullptr && item->m_nUserData >= 0 && m_pData != nullptr
                                ? m_pData->GetGlobalType(item->m_nUserData)
                                : nullptr;
  if (type != nullptr && column == 0) {
    text = TextOf(type->szShowName);
    return;
  }
  CTreeListCtrl::GetCellText(text, item, column);
}

void CRaceUnitList::UpdateChecks() {
  if (m_pData == nullptr) return;
  // Straight over the tree: no list of the rows is gathered first.
  ForEachTechTypeRow(GetRoot(), [this](TLitem* row) {
    // The combined state doubles as the image number: 0 when no player is selected, 1 to 3 for an
    // agreed availability and 4 for mixed.
    row->m_wImage = static_cast<WORD>(m_pData->GetAvailability(row->m_nUserData));
  });
  if (GetSafeHwnd() != nullptr) Invalidate(FALSE);
}

int CRaceUnitList::FocusedType() {
  TLitem* row = GetSelectedItem();
  return row != nullptr && row->m_nKind == kRaceRowType ? row->m_nUserData : -1;
}

TLitem* CRaceUnitList::RowOfType(int index) {
  TLitemArray rows;
  CollectByKind(GetRoot(), rows, kRaceRowType);
  for (int i = 0; i < rows.GetCount(); ++i)
    if (rows[i]->m_nUserData == index) return rows[i];
  return nullptr;
}

bool CRaceUnitList::CycleRow(TLitem* row) {
  // Image 0 means that no player is selected, so there is nothing to cycle and the row counts as
  // one without a square.
  if (row == nullptr || row->m_nKind != kRaceRowType || row->m_wImage == 0 || m_pData == nullptr) return true;
  // The row's image is passed as the current state, so the squares must be up to date with the
  // editing set before a row is cycled.
  row->m_wImage = static_cast<WORD>(m_pData->CycleAvailability(row->m_nUserData, row->m_wImage));
  const int line = GetRowOfItem(row);
  if (line >= 0 && GetSafeHwnd() != nullptr) Update(line);
  if (m_pProperties != nullptr) m_pProperties->RefreshRow(kTechResearchTimes);
  return false;
}

bool CRaceUnitList::OnImageClick(TLitem* item, int, int) { return CycleRow(item); }

void CRaceUnitList::OnSelectionChanged(TLitem* item) {
  const int type = item != nullptr && item->m_nKind == kRaceRowType ? item->m_nUserData : -1;
  // The page makes the same comparison for the list's item notification, so whichever arrives
  // second finds the type already shown and does not load it again.
  if (m_pProperties != nullptr && type != m_pProperties->GetShownType()) m_pProperties->ShowType(type);
}

// Resets the types at and below a row: one for a plain type row, all listed types of the race for
// a race row. The row itself is added first and skipped among the collected ones, so it cannot be
// reset twice.
void CRaceUnitList::ResetRow(TLitem* row) {
  if (row == nullptr || m_pData == nullptr) return;
  std::vector<int> indices;
  if (row->m_nKind == kRaceRowType) indices.push_back(row->m_nUserData);
  TLitemArray below;
  CollectByKind(row, below, kRaceRowType);
  for (int i = 0; i < below.GetCount(); ++i)
    if (below[i] != row) indices.push_back(below[i]->m_nUserData);
  m_pData->ResetTypes(indices);
  UpdateChecks();
  if (m_pProperties != nullptr) m_pProperties->RefreshAll();
}

void CRaceUnitList::RenameRow(TLitem* row) {
  if (row == nullptr || row->m_nKind != kRaceRowType) return;
  // A row inside a collapsed parent has no line to place an editor on. All ancestors are opened
  // and the list is refreshed before the line is looked up.
  for (TLitem* p = row->m_pParent; p != nullptr; p = p->m_pParent) p->m_bExpanded = 1;
  Refresh(true, false);
  const int line = GetRowOfItem(row);
  if (line >= 0) CTreeListCtrl::CreateEditor(line, 0, row, kRenameEditorKind, 0);
}

void CRaceUnitList::SetCellText(TLitem* item, int column, const char* text) {
  CTreeListCtrl::SetCellText(item, column, text);
  SEntityType* type = item != nullptr && text != nullptr && item->m_nKind == kRaceRowType && m_pData != nullptr
                          ? m_pData->GetGlobalType(item->m_nUserData)
                          : nullptr;
  if (type == nullptr || column != 0) return;
  // The name goes into the global record, which all players share, so the rename does not depend
  // on a slot.
  type->szShowName = text;
  if (m_pProperties != nullptr) m_pProperties->RefreshAll();
  if (GetSafeHwnd() != nullptr) Invalidate(FALSE);
}

void CRaceUnitList::OnContextMenu(TLitem* item, int x, int y) {
  if (item == nullptr) return;
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  // Race and group rows offer just Reset. Rename is grey until all players are selected, in
  // keeping with a name that cannot differ between them.
  if (item->m_nKind == kRaceRowType)
    menu.AppendMenu(MF_STRING | (m_pData != nullptr && m_pData->AllSelected() ? 0u : MF_GRAYED), kTechTreeRenameCommand,
                    "Rename");
  menu.AppendMenu(MF_STRING, kTechTreeResetCommand, "Reset");
  const UINT command = static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY, x, y, this));
  if (command == kTechTreeResetCommand) ResetRow(item);
  // A grey entry cannot be chosen.
  if (command == kTechTreeRenameCommand && m_pData != nullptr && m_pData->AllSelected()) RenameRow(item);
}

BOOL CRaceUnitList::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // While a name is being edited, Space belongs to the text and must not cycle the square. The key
  // is passed on to the base class in either case.
  if (message == WM_KEYDOWN && wParam == VK_SPACE && !IsEditing()) CycleRow(GetSelectedItem());
  return CTreeListCtrl::OnWndMsg(message, wParam, lParam, result);
}

// ---------------------------------------------------------------- the page

XXX_IMPLEMENT_RUNTIME_CLASS(CTechTreePage, CPropertyPage)

CTechTreePage::CTechTreePage(CTechTreeData* data)
    : CPropertyPage(kTechTreePageTemplate),
      m_pData(data),
      m_Properties(&m_Races, data),
      m_Races(data, &m_Properties),
      m_Players(data, &m_Races, &m_Properties) {}

void CTechTreePage::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, kTechTreePlayerList, m_Players);
  DDX_Control(dx, kTechTreeRaceList, m_Races);
  DDX_Control(dx, kTechTreePropertyList, m_Properties);
}

BOOL CTechTreePage::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches the three members to their controls; the
  // fills below need those windows.
  CPropertyPage::OnInitDialog();
  m_Players.InitPlayerList();
  m_Races.InitRaceList();
  m_Properties.InitPropertyList();
  // Selecting the first player comes last because it sends a change notification back through
  // OnWndMsg, which updates the tree's squares and shows a type in the property list. Both must be
  // filled by then.
  if (m_Players.GetItemCount() > 0) m_Players.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  return TRUE;
}

BOOL CTechTreePage::OnSetActive() {
  const BOOL result = CPropertyPage::OnSetActive();
  // The Reset button is looked up only when the page sits in the players sheet, since the control
  // number has its meaning there.
  if (dynamic_cast<CPlayersPropertySheet*>(GetSheet()) != nullptr) {
    HWND reset = ::GetDlgItem(GetSheet()->m_hWnd, kPlayerSheetResetButton);
    if (reset != nullptr) ::EnableWindow(reset, TRUE);
  }
  return result;
}

BOOL CTechTreePage::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_NOTIFY && lParam != 0) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // This notification is not marked as handled, so it continues to the base class below, unlike
    // the player list's two, which are answered here.
    if (header->idFrom == static_cast<UINT_PTR>(kTechTreeRaceList) && header->code == LVN_ITEMCHANGED) {
      const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
      if ((change->uChanged & LVIF_STATE) != 0 && ((change->uNewState ^ change->uOldState) & LVIS_SELECTED) != 0) {
        const int type = m_Races.FocusedType();
        if (type != m_Properties.GetShownType()) m_Properties.ShowType(type);
      }
    }
    if (header->idFrom == static_cast<UINT_PTR>(kTechTreePlayerList)) {
      if (header->code == LVN_ITEMCHANGED) {
        m_Players.OnItemChanged(*reinterpret_cast<const NMLISTVIEW*>(lParam));
        if (result != nullptr) *result = 0;
        return TRUE;
      }
      if (header->code == NM_CUSTOMDRAW) {
        const LRESULT answer = m_Players.OnCustomDraw(*reinterpret_cast<const NMLVCUSTOMDRAW*>(lParam));
        // The draw answer has to reach the control through result; otherwise the list would not
        // learn that item stages are wanted or that an item is already painted.
        if (result != nullptr) *result = answer;
        return TRUE;
      }
    }
  }
  return CPropertyPage::OnWndMsg(message, wParam, lParam, result);
}

void CTechTreePage::ResetTechTree() {
  if (m_pData == nullptr) return;
  // The record is reset before the views are refreshed, as both read their values back from it.
  m_pData->ResetAllPlayers();
  m_Races.UpdateChecks();
  m_Properties.RefreshAll();
}

void CTechTreePage::SetPlayerName(int slot, const char* name) { m_Players.SetPlayerName(slot, name); }
