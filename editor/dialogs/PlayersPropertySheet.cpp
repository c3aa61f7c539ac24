/*
 * Runs the players sheet: a property sheet with a players page and, when entity types are loaded,
 * a tech tree page. The page keeps no player state of its own. The grid and relation list pass
 * edits to CPlayerSlotEditor, which changes the shared CPlayerSheetData, and the page then refills
 * its controls from that record. The page is also the editor's IPlayerPageUser, so questions and
 * sub-dialogs come back through it. RunPlayersPropertySheet fills the record from the document,
 * runs the sheet and writes the record back only after OK; on Cancel it restores the shared type
 * properties from a snapshot taken beforehand.
 */
#include "editor/dialogs/PlayersPropertySheet.h"

#include <cstdlib>
#include <cstring>

#include "editor/dialogs/DlgAiDifficulty.h"
#include "editor/dialogs/ScenarioInfo.h"
#include "editor/dialogs/TechTreeData.h"
#include "editor/dialogs/TechTreePage.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWindows.h"
#include "editor/tools/PropertyChanges.h"
#include "gamedata/tables/GameData.h"
#include "platform/mfc/MfcDialog.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32ListView.h"
#include "platform/win32/Win32Windows.h"
#include "world/entities/EntityTypes.h"

namespace {

// Side in pixels of the grid's images, the colour swatches and the relation icons; the icon bitmap
// is cut into cells of this size.
constexpr int kGridSquare = 14;

bool Checked(const CWnd& page, int id) { return IsDlgButtonChecked(page.m_hWnd, id) == BST_CHECKED; }

}  // namespace

// ---------------------------------------------------------------- the grid

TLitem* CPlayerSlotGrid::RowOfSlot(int slot) {
  // Finds the row by the slot number stored in its user data, not by its position; nullptr when no
  // row carries the slot.
  TLitem* root = GetRoot();
  for (int i = 0; i < root->GetChildCount(); ++i)
    if (root->GetChild(i)->m_nUserData == slot) return root->GetChild(i);
  return nullptr;
}

// Only the name and the list cells get an in-place editor. Returning nullptr means that none
// opens, either because the cell is closed or because the edit has already been done in a dialog.
CWnd* CPlayerSlotGrid::CreateEditor(int row, int column, TLitem* item, int, UINT) {
  if (item == nullptr) return nullptr;
  const int slot = item->m_nUserData;
  CPlayerSlotEditor& editor = m_Page.m_Editor;
  if (!editor.CanEdit(slot, column)) return nullptr;
  if (column == kPlayerColumnName) return CTreeListCtrl::CreateEditor(row, column, item, 15, 0);
  if (column == kPlayerColumnIcon) {
    // The icon is chosen in a modal dialog, so the edit is complete on return and only this row
    // needs new text.
    if (editor.EditIcon(slot)) m_Page.FillRow(slot);
    return nullptr;
  }
  // The list is refilled for each cell, since the choices depend on slot and column. It is a
  // member because the open editor is given a pointer to it.
  m_EditList.RemoveAll();
  for (const auto& choice : editor.Choices(slot, column)) m_EditList.Add(choice.first.c_str(), choice.second);
  return OpenListEditor(row, column, item, &m_EditList, true);
}

// Takes the result of an in-place edit. The text is not put into the row directly: the editor
// updates the record and the rows are refilled from it, so the record decides what the cell shows.
void CPlayerSlotGrid::SetCellText(TLitem* item, int column, const char* text) {
  if (item == nullptr || text == nullptr) return;
  const int slot = item->m_nUserData;
  CPlayerSlotEditor& editor = m_Page.m_Editor;
  if (column == kPlayerColumnName) {
    editor.EndNameEdit(slot, text);
  } else {
    // A list's entry arrives as its text, ":" and its value.
    const char* colon = std::strrchr(text, ':');
    // Searching from the right keeps a label with its own colon working: "A:B:4" gives 4, not
    // "B:4".
    if (colon == nullptr) return;
    char* end = nullptr;
    const long value = std::strtol(colon + 1, &end, 10);
    // With no digits after the colon strtol leaves end where it started; without this test such
    // text would count as value 0, a real choice in the type list.
    if (end == colon + 1) return;
    editor.EndListEdit(slot, column, static_cast<int>(value));
  }
  // A cancelled or refused edit shows the cell as it was.
  m_Page.FillRows();
  // The relation list shows slot names and relation values too, so a rename must reach it as well.
  m_Page.FillRelations();
}

// Puts a swatch before the text of a colour cell. A negative colour (selectable) or one past the
// colour table has no swatch and takes the normal drawing, which also keeps the table index in
// range.
void CPlayerSlotGrid::DrawCell(CDC* dc, const CRect& rect, TLitem* item, int column) {
  const CPlayerSheetData& data = m_Page.m_Data;
  const LONG colour = item != nullptr ? data.Setup(item->m_nUserData).iColor : -1;
  if (column != kPlayerColumnColor || colour < 0 || static_cast<size_t>(colour) >= data.m_Colours.size()) {
    CTreeListCtrl::DrawCell(dc, rect, item, column);
    return;
  }
  // Centres the square vertically: in a row 20 high it starts (20 - 14) / 2 = 3 pixels down.
  const int top = rect.top + (rect.Height() - kGridSquare) / 2;
  const RECT square{rect.left, top, rect.left + kGridSquare, top + kGridSquare};
  dc->FillSolidRect(&square, PlayerSwatchColour(data.m_Colours[static_cast<size_t>(colour)].rgb));
  CRect text = rect;
  text.left += kGridSquare + 3;
  CTreeListCtrl::DrawCell(dc, text, item, column);
}

void CPlayerSlotGrid::OnSelectionChanged(TLitem* item) { m_Page.SelectSlot(item != nullptr ? item->m_nUserData : -1); }

// ---------------------------------------------------------------- the relation list

BOOL CStartRelationList::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Windows sends the second press of a quick pair as a double click, not as another button-down.
  // Handling both makes each press of a fast series step the relation.
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
    // The coordinates are signed 16-bit values; without the casts a negative one would become a
    // large positive one.
    const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    m_Page.RelationClicked(point);
  }
  // The list still gets the message, so its own selection handling goes on working.
  return CListCtrl::OnWndMsg(message, wParam, lParam, result);
}

// ---------------------------------------------------------------- the page

CPlayersPage::CPlayersPage(CPlayerSheetData& data, SPlayerIconHooks hooks)
    : CPropertyPage(kPlayersPageTemplate),
      m_Data(data),
      m_Editor(data, *this),
      m_Grid(*this),
      m_Relations(*this),
      m_Hooks(std::move(hooks)) {}

void CPlayersPage::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, kPlayerGrid, m_Grid);
  DDX_Control(dx, kPlayerRelationList, m_Relations);
}

BOOL CPlayersPage::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches m_Grid and m_Relations to their windows. The
  // column and image calls below need those windows.
  CPropertyPage::OnInitDialog();
  m_Relations.InsertColumn(0, "relation with", LVCFMT_LEFT, 150);
  m_Relations.InsertColumn(1, "relation type", LVCFMT_LEFT, 75);
  m_Relations.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  std::vector<DWORD> colours;
  // One square per slot, black where the colour table is shorter, so that a slot number is a valid
  // image index in FillRelations.
  for (int slot = 0; slot < kPlayerSheetSlots; ++slot)
    colours.push_back(static_cast<size_t>(slot) < m_Data.m_Colours.size() ? m_Data.m_Colours[static_cast<size_t>(slot)].rgb : 0);
  MakeColourSquares(m_RelationImages, colours);
  m_Relations.SetImageList(&m_RelationImages, LVSIL_SMALL);
  CBitmap icons;
  // White becomes the transparent colour. If the bitmap or the image list fails, the list has no
  // handle and DrawRelation shows the relation text without an icon.
  if (icons.LoadBitmap(kPlayerRelationIconsBitmap) && m_RelationIcons.Create(kGridSquare, kGridSquare, ILC_COLOR24 | ILC_MASK, 4, 1))
    m_RelationIcons.Add(&icons, RGB(255, 255, 255));

  m_Grid.Init(kPlayerColumnCount, TLS_FLAT | TLS_CLICKEDIT, 0, kGridSquare, kGridSquare, false, nullptr);
  for (int column = 0; column < kPlayerColumnCount; ++column)
    m_Grid.InsertColumn(nullptr, column, kPlayerColumnTitles[column], kPlayerColumnWidths[column]);
  colours.clear();
  // The grid's images follow the colour table, one per colour, unlike the per-slot images of the
  // relation list.
  for (const SPlayerSheetColour& colour : m_Data.m_Colours) colours.push_back(colour.rgb);
  MakeColourSquares(m_Grid.GetImageList(), colours);
  for (int slot = 0; slot < kPlayerSheetShownSlots; ++slot) {
    TLitem* row = m_Grid.InsertItem(nullptr, "", nullptr, false, 0, 0, nullptr);
    // This number links the row to its record; editing, drawing and selection all read the slot
    // from here.
    row->m_nUserData = slot;
  }
  FillRows();
  CheckDlgButton(m_hWnd, kPlayerCustomRelationsBox, m_Editor.CustomChecked() ? BST_CHECKED : BST_UNCHECKED);
  if (m_Editor.FlagsEnabled()) {
    CheckDlgButton(m_hWnd, kPlayerHandicapBox, m_Editor.HandicapChange() ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(m_hWnd, kPlayerTeamBox, m_Editor.TeamChange() ? BST_CHECKED : BST_UNCHECKED);
  } else {
    ::EnableWindow(::GetDlgItem(m_hWnd, kPlayerHandicapBox), FALSE);
    ::EnableWindow(::GetDlgItem(m_hWnd, kPlayerTeamBox), FALSE);
  }
  // Starts with no slot selected, which leaves the relation list empty until a grid row is chosen.
  SelectSlot(-1);
  return TRUE;
}

void CPlayersPage::FillRow(int slot) {
  TLitem* row = m_Grid.RowOfSlot(slot);
  if (row == nullptr) return;
  const COLORREF normal = GetSysColor(COLOR_WINDOWTEXT);
  for (int column = 0; column < kPlayerColumnCount; ++column) {
    row->SetText(column, m_Editor.CellText(slot, column).c_str());
    row->SetTextColor(column, m_Editor.CellGreyed(slot, column) ? kPlayerCellGrey : normal);
  }
}

void CPlayersPage::FillRows() {
  for (int slot = 0; slot < kPlayerSheetShownSlots; ++slot) FillRow(slot);
  if (m_Grid.GetSafeHwnd() != nullptr) m_Grid.Refresh(true, false);
}

// Any slot outside 0-11 becomes -1, "none", so later code needs to test only for a negative value.
void CPlayersPage::SelectSlot(int slot) {
  m_Relations.m_iSlot = slot >= 0 && slot < kPlayerSheetShownSlots ? slot : -1;
  FillRelations();
}

// Rows are inserted in slot order, so a row's index is its slot number; RelationClicked and
// DrawRelation depend on that. The selected slot's own row gets no relation text.
void CPlayersPage::FillRelations() {
  if (m_Relations.GetSafeHwnd() == nullptr) return;
  m_Relations.DeleteAllItems();
  const int selected = m_Relations.m_iSlot;
  if (selected < 0) return;
  for (int slot = 0; slot < kPlayerSheetShownSlots; ++slot) {
    m_Relations.InsertItem(slot, m_Data.Setup(slot).szName, slot);
    if (slot != selected)
      m_Relations.SetItemText(slot, 1, StartRelationText(m_Data.Setup(selected).adwSlotValues[slot]));
  }
}

// Steps a relation only for a press on the icon area, a square as wide as the cell is high. With a
// cell starting at x = 150 and 17 high, x = 166 counts and 167 does not.
void CPlayersPage::RelationClicked(POINT point) {
  const int selected = m_Relations.m_iSlot;
  if (selected < 0) return;
  LVHITTESTINFO hit{};
  hit.pt = point;
  m_Relations.SubItemHitTest(&hit);
  if (hit.iItem < 0 || hit.iSubItem != 1) return;
  CRect cell;
  if (!m_Relations.GetSubItemRect(hit.iItem, 1, LVIR_BOUNDS, cell)) return;
  // Only the icon square at the cell's left.
  if (point.x >= cell.left + cell.Height()) return;
  if (!m_Editor.ClickRelation(selected, hit.iItem)) return;
  // The box is set from the record again, so it stays right if the click changed the custom flag.
  CheckDlgButton(m_hWnd, kPlayerCustomRelationsBox, m_Editor.CustomChecked() ? BST_CHECKED : BST_UNCHECKED);
  FillRelations();
}

// Paints a whole relation row, background included, because the caller then tells the list to skip
// its own drawing.
void CPlayersPage::DrawRelation(const NMLVCUSTOMDRAW& draw) {
  const int slot = static_cast<int>(draw.nmcd.dwItemSpec);
  const int selected = m_Relations.m_iSlot;
  if (slot < 0 || slot >= kPlayerSheetShownSlots || selected < 0) return;
  CDC dc;
  // The device context belongs to the list control. Every path after this must Detach, or the CDC
  // destructor would delete a context it does not own.
  dc.Attach(draw.nmcd.hdc);
  CRect row;
  m_Relations.GetItemRect(slot, &row, LVIR_BOUNDS);
  const bool highlighted = (draw.nmcd.uItemState & CDIS_SELECTED) != 0;
  dc.FillSolidRect(&row, GetSysColor(highlighted ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  dc.SetTextColor(GetSysColor(highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  dc.SetBkMode(TRANSPARENT);
  const int height = row.Height();
  // The square shows the table colour at the slot's number, not the colour chosen for that player.
  const size_t colour = static_cast<size_t>(slot);
  const RECT square{row.left, row.top, row.left + height, row.bottom};
  dc.FillSolidRect(&square, PlayerSwatchColour(colour < m_Data.m_Colours.size() ? m_Data.m_Colours[colour].rgb : 0));
  CRect first;
  m_Relations.GetSubItemRect(slot, 0, LVIR_BOUNDS, first);
  // For column 0 the list control returns the bounds of the entire row, so the right edge is
  // worked out from the column width; otherwise a long name would run into the relation column.
  CRect name(row.left + height + 2, row.top, first.left + m_Relations.GetColumnWidth(0), row.bottom);
  dc.DrawText(m_Data.Setup(slot).szName, static_cast<int>(std::strlen(m_Data.Setup(slot).szName)), &name,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  if (slot == selected) {
    dc.Detach();
    return;
  }
  CRect second;
  m_Relations.GetSubItemRect(slot, 1, LVIR_BOUNDS, second);
  // Relations are read in one direction: the selected slot's value towards the slot of this row.
  const DWORD value = m_Data.Setup(selected).adwSlotValues[slot];
  if (m_RelationIcons.GetSafeHandle() != nullptr)
    m_RelationIcons.Draw(&dc, StartRelationImage(value), POINT{second.left, second.top + (height - kGridSquare) / 2},
                         ILD_TRANSPARENT);
  CRect text(second.left + kGridSquare + 2, second.top, second.right, second.bottom);
  const char* label = StartRelationText(value);
  dc.DrawText(label, static_cast<int>(std::strlen(label)), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  dc.Detach();
}

BOOL CPlayersPage::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_NOTIFY && lParam != 0) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->idFrom == static_cast<UINT_PTR>(kPlayerRelationList) && header->code == NM_CUSTOMDRAW) {
      const auto* draw = reinterpret_cast<const NMLVCUSTOMDRAW*>(lParam);
      LRESULT answer = CDRF_DODEFAULT;
      // The list sends the item stage only if the first stage asks for it, so without this answer
      // DrawRelation would never run.
      if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
        answer = CDRF_NOTIFYITEMDRAW;
      } else if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        DrawRelation(*draw);
        answer = CDRF_SKIPDEFAULT;
      }
      if (result != nullptr) *result = answer;
      return TRUE;
    }
  }
  // Only unchecking is handled at once; the final state of the box reaches the editor through
  // OnOK.
  if (message == WM_COMMAND && LOWORD(wParam) == kPlayerCustomRelationsBox && HIWORD(wParam) == BN_CLICKED) {
    if (!Checked(*this, kPlayerCustomRelationsBox)) {
      // Unchecking asks first; the box stays checked unless the answer is Yes.
      CheckDlgButton(m_hWnd, kPlayerCustomRelationsBox, BST_CHECKED);
      if (m_Editor.UncheckCustom()) {
        CheckDlgButton(m_hWnd, kPlayerCustomRelationsBox, BST_UNCHECKED);
        // Leaving custom mode can change the relation values, so the list is filled again.
        FillRelations();
      }
    }
    if (result != nullptr) *result = 0;
    return TRUE;
  }
  return CPropertyPage::OnWndMsg(message, wParam, lParam, result);
}

// The button may be missing: the sheet creates it after its base OnInitDialog, by which time the
// first page may already have been activated.
BOOL CPlayersPage::OnSetActive() {
  if (GetSheet() != nullptr) {
    HWND reset = ::GetDlgItem(GetSheet()->m_hWnd, kPlayerSheetResetButton);
    if (reset != nullptr) ::EnableWindow(reset, TRUE);
  }
  return CPropertyPage::OnSetActive();
}

// Hands the boxes to the editor, which changes the shared record only; the document is written
// later by RunPlayersPropertySheet.
void CPlayersPage::OnOK() {
  m_Editor.Apply(Checked(*this, kPlayerCustomRelationsBox), Checked(*this, kPlayerHandicapBox),
                 Checked(*this, kPlayerTeamBox));
  CPropertyPage::OnOK();
}

void CPlayersPage::Reset() {
  m_Editor.Reset();
  FillRows();
  FillRelations();
  if (m_Editor.FlagsEnabled()) {
    CheckDlgButton(m_hWnd, kPlayerHandicapBox, m_Editor.HandicapChange() ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(m_hWnd, kPlayerTeamBox, m_Editor.TeamChange() ? BST_CHECKED : BST_UNCHECKED);
  }
}

bool CPlayersPage::Ask(const std::string& question) {
  return AfxMessageBox(question.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool CPlayersPage::EditAiDifficulty(SPlayerSetup& setup) {
  CDlgAiDifficulty dialog(setup, this);
  return dialog.DoModal() == IDOK;
}

// Without a hook the choice counts as cancelled, and the slot's icon stays as it was.
bool CPlayersPage::ChooseIcon(DWORD current, DWORD* chosen) {
  return m_Hooks.choose ? m_Hooks.choose(current, chosen) : false;
}

std::string CPlayersPage::IconName(DWORD id) { return m_Hooks.name ? m_Hooks.name(id) : std::string(); }

void CPlayersPage::SlotRenamed(int slot, const std::string& name) {
  if (m_SlotRenamed) m_SlotRenamed(slot, name);
}

// ---------------------------------------------------------------- the sheet

CPlayersPropertySheet::CPlayersPropertySheet(CPlayerSheetData& data, SPlayerIconHooks hooks, LPCSTR caption,
                                             CWnd* parent, UINT startPage, CTechTreeData* techTree)
    : CPropertySheet(caption, parent, startPage), m_PlayersPage(data, std::move(hooks)), m_Data(data) {
  // With no tech tree data the pointer stays null and the sheet has the players page alone.
  if (techTree != nullptr) m_pTechTreePage = std::make_unique<CTechTreePage>(techTree);
}

// Defined here, where CTechTreePage is a complete type, as deleting it through the unique_ptr
// requires.
CPlayersPropertySheet::~CPlayersPropertySheet() = default;

INT_PTR CPlayersPropertySheet::DoModal() {
  m_PlayersPage.m_psp.dwFlags &= ~PSP_HASHELP;
  // Pages are added on the first run only, so a repeated DoModal does not list them twice.
  if (GetPageCount() == 0) {
    AddPage(&m_PlayersPage);
    if (m_pTechTreePage != nullptr) {
      m_pTechTreePage->m_psp.dwFlags &= ~PSP_HASHELP;
      AddPage(m_pTechTreePage.get());
    }
  }
  if (m_pTechTreePage != nullptr) {
    CTechTreePage* page = m_pTechTreePage.get();
    // The raw pointer stays valid because the sheet owns both pages. Renaming a slot on one page
    // thus updates the name on the other.
    m_PlayersPage.m_SlotRenamed = [page](int slot, const std::string& name) { page->SetPlayerName(slot, name.c_str()); };
  }
  m_psh.dwFlags &= ~PSH_HASHELP;
  m_psh.dwFlags |= PSH_NOAPPLYNOW;
  const INT_PTR result = CPropertySheet::DoModal();
  // The researched entries are normalised before m_AfterOk runs, so that callback sees the
  // finished data.
  if (result == IDOK && m_pTechTreePage != nullptr && m_pTechTreePage->m_pData != nullptr)
    m_pTechTreePage->m_pData->NormaliseResearched();
  if (result == IDOK && m_AfterOk) m_AfterOk();
  return result;
}

BOOL CPlayersPropertySheet::OnInitDialog() {
  const BOOL result = CPropertySheet::OnInitDialog();
  CRect client;
  GetClientRect(&client);
  // An 80 by 20 button, 8 pixels in from the sheet's left and bottom edges.
  const CRect place(client.left + 8, client.bottom - 28, client.left + 8 + 80, client.bottom - 28 + 20);
  m_Reset.Create("Reset", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, place, this, kPlayerSheetResetButton);
  return result;
}

// Help commands are swallowed. A click on Reset goes to whichever page is active, and only after a
// Yes.
BOOL CPlayersPropertySheet::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMAND && LOWORD(wParam) == ID_HELP) return TRUE;
  if (message == WM_COMMAND && LOWORD(wParam) == kPlayerSheetResetButton && HIWORD(wParam) == BN_CLICKED) {
    CPropertyPage* active = GetActivePage();
    if (active == &m_PlayersPage) {
      if (AfxMessageBox(kPlayerSheetResetQuestion, MB_YESNO | MB_ICONQUESTION) == IDYES) m_PlayersPage.Reset();
    } else if (active != nullptr && active == m_pTechTreePage.get()) {
      if (AfxMessageBox(kPlayerSheetResetQuestion, MB_YESNO | MB_ICONQUESTION) == IDYES) m_pTechTreePage->ResetTechTree();
    }
    if (result != nullptr) *result = 0;
    return TRUE;
  }
  return CPropertySheet::OnWndMsg(message, wParam, lParam, result);
}

// Returns false when there is no document or the user cancels. True means OK was pressed, even if
// nothing in the record had changed.
bool RunPlayersPropertySheet(CEditorView* view, const SPlayerIconHooks& hooks) {
  CEditorDocument* document = view != nullptr ? view->GetDocument() : nullptr;
  if (document == nullptr) return false;
  CPlayerSheetData data;
  FillPlayerSheetData(data, *document);
  std::unique_ptr<CTechTreeData> techTree;
  CTechTreeSnapshot shared;
  // Without entity types techTree stays null, and both the second page and the snapshot steps are
  // left out.
  if (g_pEntityTypes != nullptr && g_wEntityTypeCount > 0) {
    data.OwnTypeTables(g_pEntityTypes, g_wEntityTypeCount);
    SPlayerRecord* records[kTechTreeSlotCount] = {};
    DWORD colours[kTechTreeSlotCount] = {};
    for (int slot = 0; slot < kTechTreeSlotCount; ++slot) {
      records[slot] = &data.Slot(slot);
      // Picks the colour each slot has on the tech tree page: its chosen colour if valid, else the
      // table entry at its own number. Slot 3 with colour -1 takes entry 3, with colour 5 entry 5;
      // an entry past the table gives black.
      const LONG colour = data.Setup(slot).iColor;
      const size_t entry = colour >= 0 && static_cast<size_t>(colour) < data.m_Colours.size() ? static_cast<size_t>(colour)
                                                                                                : static_cast<size_t>(slot);
      colours[slot] = entry < data.m_Colours.size() ? data.m_Colours[entry].rgb : 0;
    }
    techTree = std::make_unique<CTechTreeData>(&g_GameData.m_Races, records, nullptr, colours, g_pEntityTypes,
                                               g_wEntityTypeCount + 1);
    // Must be taken before the sheet opens, since Cancel restores the shared properties to this
    // state.
    shared = CTechTreeSnapshot::Take(*techTree);
  }
  // Declared after data and techTree, which it refers to without owning, so it is destroyed before
  // them.
  CPlayersPropertySheet sheet(data, hooks, kPlayerSheetCaption, CWnd::FromHandle(EditorMainWindow()), 0, techTree.get());
  if (sheet.DoModal() != IDOK) {
    // The slots' own tables go with the record; the global types' shared
    // properties are the live ones.
    if (techTree != nullptr) shared.Restore(*techTree);
    return false;
  }
  ApplyPlayerSheetData(data, *document);
  return true;
}

namespace {
// A function-local static is built on first use, so hooks can be set even while other globals are
// still being initialised. Until they are set, choosing an icon acts as Cancel and icon names are
// empty.
SPlayerIconHooks& IconHooks() {
  static SPlayerIconHooks hooks;
  return hooks;
}
}  // namespace

void SetPlayerIconHooks(const SPlayerIconHooks& hooks) { IconHooks() = hooks; }

bool IPropertySheets::PlayersSheet(CEditorView* view) { return RunPlayersPropertySheet(view, IconHooks()); }
