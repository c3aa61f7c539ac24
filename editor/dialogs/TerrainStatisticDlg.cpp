/*
 * Connects a list of terrain types, a tree of replacement candidates and the editor's view.
 * Selecting a row refills the tree, clicking the selected row advances the visit kept in the list
 * and moves the camera, and a replacement recounts the terrain before the new type's row is
 * selected. List items carry the type's table index in their user data and tree items carry it in
 * their item data; both are turned back into types through the same table.
 */
#include "editor/dialogs/TerrainStatisticDlg.h"

#include <cstdio>

#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/terrain/Texturing.h"
#include "gamedata/tables/TilesetTable.h"
#include "platform/mfc/MfcPropertySheet.h"
#include "world/map/Map.h"
#include "world/terrain/Terrain.h"

namespace {

constexpr WORD kTerrainStatisticListFlags = TLS_FLAT | TLS_FULLROWSELECT;
constexpr int kTerrainNameWidth = 160;
constexpr int kTerrainCountWidth = 70;

CTerrainStatisticRunner g_TerrainStatisticRunner;

}  // namespace

// ------------------------------------------------------------ the list

void CTerrainStatisticCtrl::OnSelectionChanged(TLitem* item) {
  if (m_pDialog == nullptr) return;
  const int type = item != nullptr ? CTerrainStatisticDlg::RowType(item) : -1;
  m_pDialog->ShowCandidates(type >= 0 ? TerrainGroupOf(m_pDialog->TerrainOf(type)) : -1);
}

int CTerrainStatisticCtrl::CompareItems(TLitem* a, TLitem* b, int column) {
  // Counts are compared as numbers, because as text "1000" would come before "90". Other columns
  // keep the base comparison.
  if (column != kTerrainStatisticCountColumn || m_pDialog == nullptr) return CTreeListCtrl::CompareItems(a, b, column);
  const DWORD left = m_pDialog->RowCount(a);
  const DWORD right = m_pDialog->RowCount(b);
  return left < right ? -1 : (left > right ? 1 : 0);
}

bool CTerrainStatisticCtrl::OnCellClick(TLitem* item, int /*row*/, int /*column*/, bool /*doubleClick*/) {
  if (m_pDialog == nullptr || item == nullptr || item != GetSelectedItem()) return false;
  const STerrain* type = m_pDialog->TerrainOf(CTerrainStatisticDlg::RowType(item));
  CTerrain* terrain = m_pDialog->Terrain();
  if (type == nullptr || terrain == nullptr) return false;
  // The marks change only when another type is visited. This has to come before Next, which stores
  // the type and would make the two equal.
  if (type != m_Visit.Type()) m_pDialog->Highlight(type);
  LONG x = 0;
  LONG y = 0;
  const CMap* map = m_pView != nullptr ? m_pView->GetMap() : nullptr;
  // After the last vertex Next returns false and the camera stays where it is; the click after
  // that shows the first vertex again.
  if (map == nullptr || !m_Visit.Next(*terrain, type, map->m_iWidth, &x, &y)) return false;
  m_pDialog->ShowVertex(x, y);
  return false;
}

// ------------------------------------------------------------ the dialog

XXX_BEGIN_MESSAGE_TABLE(CTerrainStatisticDlg, CDialog)
XXX_ON_BN_CLICKED(kTerrainStatisticReplace, OnReplace)
XXX_ON_COMMAND(ID_HELP, OnHelp)
XXX_END_MESSAGE_TABLE()

CTerrainStatisticDlg::CTerrainStatisticDlg(CEditorView* view, CWnd* parent, CTerrainReplaceTool* tool)
    : CDialog(kTerrainStatisticDialog, parent), m_pView(view), m_pTool(tool) {
  // Without m_pDialog the list's handlers do nothing and its comparison falls back to the base
  // class.
  m_List.m_pView = view;
  m_List.m_pDialog = this;
}

void CTerrainStatisticDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kTerrainStatisticList, m_List);
  DDX_Control(dx, kTerrainStatisticTree, m_Tree);
}

BOOL CTerrainStatisticDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The base call has to come first: it runs DoDataExchange, which attaches m_List to its window.
  m_List.Init(2, kTerrainStatisticListFlags, 0, 0, 0, false, nullptr);
  m_List.InsertColumn(nullptr, kTerrainStatisticNameColumn, "Terrain", kTerrainNameWidth);
  m_List.InsertColumn(nullptr, kTerrainStatisticCountColumn, "Vertices", kTerrainCountWidth);
  Fill();
  return TRUE;
}

CTerrain* CTerrainStatisticDlg::Terrain() const {
  CMap* map = m_pView != nullptr ? m_pView->GetMap() : nullptr;
  return map != nullptr ? map->m_pTerrain : nullptr;
}

const STerrain* CTerrainStatisticDlg::TerrainOf(int type) const { return TexturingTerrainTable().GetTerrain(type); }

int CTerrainStatisticDlg::RowType(const TLitem* item) { return item != nullptr ? item->m_nUserData : -1; }

DWORD CTerrainStatisticDlg::RowCount(const TLitem* item) const {
  const int type = RowType(item);
  // m_Rows stays in type index order while the list is sorted by count, so the count is looked up
  // by type and not by position.
  for (const STerrainStatisticRow& row : m_Rows)
    if (row.type == type) return row.count;
  return 0;
}

TLitem* CTerrainStatisticDlg::FindRow(int type) {
  TLitem* root = m_List.GetRoot();
  for (int i = 0; i < root->GetChildCount(); ++i)
    if (RowType(root->GetChild(i)) == type) return root->GetChild(i);
  return nullptr;
}

void CTerrainStatisticDlg::Highlight(const STerrain* type) {
  if (m_pTool != nullptr) m_pTool->SetPreview(m_pView, type);
}

void CTerrainStatisticDlg::Fill() {
  m_List.DeleteAllItems();
  // Clearing the visited type also makes the next click set the marks again, which the end of this
  // method removes.
  m_List.m_Visit.Reset();
  const CTerrain* terrain = Terrain();
  m_Rows = terrain != nullptr ? CountTerrainStatistic(*terrain) : std::vector<STerrainStatisticRow>();
  for (const STerrainStatisticRow& row : m_Rows) {
    const STerrain* type = TerrainOf(row.type);
    const char* name = type != nullptr ? type->pszName.GetText() : nullptr;
    TLitem* item = m_List.InsertItem(nullptr, name != nullptr ? name : "", nullptr, false, 0, 0, nullptr);
    char count[16];
    std::snprintf(count, sizeof count, "%lu", static_cast<unsigned long>(row.count));
    item->SetText(kTerrainStatisticCountColumn, count);
    item->m_nUserData = row.type;
  }
  m_List.Refresh(true, false);
  m_List.Sort(kTerrainStatisticCountColumn, true);
  Highlight(nullptr);
}

void CTerrainStatisticDlg::ShowCandidates(int group) {
  // The same group leaves the tree and its selection alone, so going from row to row within one
  // layer keeps the chosen replacement. The initial -1 matches the tree while it is still empty.
  if (group == m_iShownGroup) return;
  m_iShownGroup = group;
  m_Tree.DeleteAllItems();
  const STileset* tileset = TexturingTilesetOf(m_pView != nullptr ? m_pView->GetMap() : nullptr);
  for (int index : TerrainReplacementCandidates(tileset, TexturingTerrainTable(), group)) {
    const STerrain* type = TerrainOf(index);
    const char* name = type != nullptr ? type->pszName.GetText() : nullptr;
    HTREEITEM item = m_Tree.InsertItem(name != nullptr ? name : "", TVI_ROOT, TVI_LAST);
    m_Tree.SetItemData(item, static_cast<DWORD_PTR>(index));
  }
}

void CTerrainStatisticDlg::ShowVertex(LONG x, LONG y) {
  if (m_pView == nullptr) return;
  float cx = 0.0f;
  float height = 0.0f;
  float cz = 0.0f;
  m_pView->GetCameraPosition(&cx, &height, &cz);
  // The map's y is the camera's z. The height is read and passed back unchanged, so the camera
  // only moves horizontally.
  m_pView->SetCameraPosition(static_cast<float>(x), height, static_cast<float>(y));
  m_pView->UpdateViewport();
  m_pView->Render(true);
}

void CTerrainStatisticDlg::OnReplace() {
  TLitem* row = m_List.GetSelectedItem();
  HTREEITEM chosen = m_Tree.GetSelectedItem();
  CTerrain* terrain = Terrain();
  if (row == nullptr || chosen == nullptr || terrain == nullptr) return;
  // Both indices are read before Fill, which deletes the list's items and leaves row pointing at
  // nothing usable.
  const int from = RowType(row);
  const int to = static_cast<int>(m_Tree.GetItemData(chosen));
  if (!ReplaceTerrainType(*terrain, TerrainOf(from), TerrainOf(to))) return;
  Fill();
  if (TLitem* replaced = FindRow(to)) m_List.SelectItem(replaced, true);
  // If the tree still shows this group, the call changes nothing.
  ShowCandidates(TerrainGroupOf(TerrainOf(to)));
  if (m_pView != nullptr) m_pView->Render(true);
}

// ------------------------------------------------------------ the runner

bool CTerrainStatisticRunner::Run(CEditorView* view, CTerrainReplaceTool& tool) {
  CTerrainStatisticDlg dialog(view, nullptr, &tool);
  return dialog.DoModal() == IDOK;
}

CTerrainStatisticRunner& TerrainStatisticRunner() { return g_TerrainStatisticRunner; }
