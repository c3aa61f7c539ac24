/*
 * Runs a modeless dialog in which the base grid and ground of each building position are edited
 * through a tree. The model holds the records, and the tree mirrors them by carrying the record
 * index as item data, with index 0 as the placeholder for no record. A selection or an edit ends
 * in ShowSelection, which sets the radio buttons and hands the grid to the base tool. Edits stay
 * in the model until the window is destroyed or CollectAndSave is called, which moves them to the
 * global table. The file is written only when a save is asked for.
 */
#include "editor/dialogs/BuildingBaseDlg.h"

#include "core/errors/ResultCodes.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/FootprintShells.h"
#include "gamedata/tables/BuildingBaseTable.h"
#include "gamedata/tables/GameData.h"
#include "platform/mfc/MfcPropertySheet.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32TreeView.h"
#include "world/entities/EntityTypes.h"

namespace {

constexpr int kStateSize = 14;
// The state pictures: none, yellow, green, red and a grey square for "?".
constexpr COLORREF kStateColours[] = {RGB(255, 255, 255), RGB(255, 220, 0), RGB(0, 176, 0), RGB(208, 0, 0),
                                      RGB(160, 160, 160)};
// Must match the number of colours above, as it sets both the width of the picture strip and the
// size of the image list.
constexpr int kStateCount = 5;
// The position in this array is also the index into m_Radios. ShowSelection and SetTerrain rely on
// 0, 1 and 2 having this order.
constexpr int kRadioIds[3] = {kBuildingBaseHorde, kBuildingBaseHuman, kBuildingBaseDaravezaz};

// The high bit says that the key is down. The low bit is the toggle state and is masked out.
bool KeyDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

}  // namespace

XXX_BEGIN_MESSAGE_TABLE(CBuildingBaseDlg, CDialog)
XXX_ON_COMMAND(ID_HELP, OnHelp)
XXX_ON_BN_CLICKED(kBuildingBaseClose, OnClose)
XXX_ON_BN_CLICKED(kBuildingBaseSave, OnSave)
XXX_ON_BN_CLICKED(kBuildingBaseHorde, OnTerrainClicked)
XXX_ON_BN_CLICKED(kBuildingBaseHuman, OnTerrainClicked)
XXX_ON_BN_CLICKED(kBuildingBaseDaravezaz, OnTerrainClicked)
XXX_ON_NOTIFY(TVN_SELCHANGED, kBuildingBaseTree, OnSelChanged)
XXX_ON_NOTIFY(TVN_KEYDOWN, kBuildingBaseTree, OnTreeKeyDown)
XXX_ON_WM_DESTROY()
XXX_END_MESSAGE_TABLE()

CBuildingBaseDlg::CBuildingBaseDlg(int gridWidth, int gridHeight, int season, CWnd* parent)
    : CDialog(kBuildingBaseDialog, parent),
      m_Model(gridWidth, gridHeight),
      m_iSeason(season),
      m_strDataFolder(g_GameData.GetDataPath()) {}

// The window has to go while this class is still whole: OnDestroy collects from m_Model, which no
// longer exists once the base destructor runs.
CBuildingBaseDlg::~CBuildingBaseDlg() {
  if (m_hWnd != nullptr) DestroyWindow();
}

bool CBuildingBaseDlg::Create() { return CDialog::Create(kBuildingBaseDialog, m_pParentWnd) != FALSE; }

void CBuildingBaseDlg::Destroy() {
  if (m_hWnd != nullptr) DestroyWindow();
}

void CBuildingBaseDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kBuildingBaseTree, m_Tree);
  for (int i = 0; i < 3; ++i) DDX_Control(dx, kRadioIds[i], m_Radios[i]);
}

// Draws the pictures side by side into one bitmap and lets the image list cut it up, with white as
// the transparent colour. If a step fails, the dialog works on without state pictures.
void CBuildingBaseDlg::MakeStatePictures() {
  if (!m_States.Create(kStateSize, kStateSize, ILC_COLOR24 | ILC_MASK, 0, kStateCount)) return;
  CClientDC screen(this);
  CDC strip;
  CBitmap bitmap;
  if (!strip.CreateCompatibleDC(&screen) || !bitmap.CreateCompatibleBitmap(&screen, kStateSize * kStateCount, kStateSize))
    return;
  CGdiObject* before = strip.SelectObject(&bitmap);
  strip.FillSolidRect(0, 0, kStateSize * kStateCount, kStateSize, RGB(255, 255, 255));
  // Starts at 1 because state 0 means no picture. Each square keeps a margin of 2 pixels: picture
  // 2 begins at x = 2 * 14 + 2 = 30 and is 10 wide.
  for (int i = 1; i < kStateCount; ++i) strip.FillSolidRect(i * kStateSize + 2, 2, kStateSize - 4, kStateSize - 4, kStateColours[i]);
  // The bitmap must be out of the device context before the image list can read it.
  strip.SelectObject(before);
  m_States.Add(&bitmap, RGB(255, 255, 255));
  m_Tree.SetImageList(&m_States, TVSIL_STATE);
}

// The base call comes first, as it runs the data exchange that attaches m_Tree and the radio
// buttons used by the steps after it.
BOOL CBuildingBaseDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  MakeStatePictures();
  FillBuildingTree();
  ShowSelection(false, false);
  return TRUE;
}

// Rebuilds the model and the tree together, because the item data are indexes into the model's
// records. Record 0 is the placeholder and gets no tree item.
void CBuildingBaseDlg::FillBuildingTree() {
  m_Model.Fill(g_pEntityTypes, g_wEntityTypeCount, g_BuildingBases);
  m_Tree.DeleteAllItems();
  items_.clear();
  const std::vector<SBaseTreeItem>& records = m_Model.Items();
  for (std::size_t i = 1; i < records.size(); ++i) {
    const SBaseTreeItem& record = records[i];
    // A parent of 0 means top level. A parent must stand before its children in the records,
    // otherwise it is not in items_ yet and the child ends up at the root.
    HTREEITEM parent = record.parent > 0 ? TreeItemOf(record.parent) : TVI_ROOT;
    HTREEITEM item = m_Tree.InsertItem(record.text.c_str(), parent != nullptr ? parent : TVI_ROOT, TVI_LAST);
    // Folders carry the placeholder's index.
    m_Tree.SetItemData(item, record.kind == kBaseItemFolder ? 0 : static_cast<DWORD_PTR>(i));
    items_[static_cast<int>(i)] = item;
  }
  // A second pass, since ShowMarks touches the items of the whole building and these must have
  // been inserted first.
  for (std::size_t i = 1; i < records.size(); ++i)
    if (records[i].kind == kBaseItemBuilding) ShowMarks(static_cast<int>(i));
}

HTREEITEM CBuildingBaseDlg::TreeItemOf(int record) const {
  auto it = items_.find(record);
  return it != items_.end() ? it->second : nullptr;
}

int CBuildingBaseDlg::StateOf(int record) const {
  HTREEITEM item = TreeItemOf(record);
  // The state picture's index sits in bits 12 to 15 of the item state: 0x2000 gives 2. A record
  // without an item reads as 0.
  return item != nullptr ? static_cast<int>(m_Tree.GetItemState(item, TVIS_STATEIMAGEMASK) >> 12) : 0;
}

// Accepts any record of a building and refreshes the pictures of all its records except folders. A
// record that belongs to no building is ignored.
void CBuildingBaseDlg::ShowMarks(int record) {
  const int building = m_Model.BuildingOf(record);
  if (building < 0) return;
  const std::vector<SBaseTreeItem>& records = m_Model.Items();
  for (std::size_t i = 1; i < records.size(); ++i) {
    if (records[i].kind == kBaseItemFolder || m_Model.BuildingOf(static_cast<int>(i)) != building) continue;
    if (HTREEITEM item = TreeItemOf(static_cast<int>(i)))
      m_Tree.SetItemState(item, INDEXTOSTATEIMAGEMASK(records[i].marked ? kBuildingBaseMarkedState : 0),
                          TVIS_STATEIMAGEMASK);
  }
}

// Returns 0 when there is no window, no selection or a folder is selected, so callers can pass the
// result to the model without a check of their own.
int CBuildingBaseDlg::SelectedRecord() const {
  HTREEITEM item = m_hWnd != nullptr ? m_Tree.GetSelectedItem() : nullptr;
  if (item == nullptr) return 0;
  const DWORD_PTR data = m_Tree.GetItemData(item);
  return data < m_Model.Items().size() ? static_cast<int>(data) : 0;
}

// Brings the buttons and the base tool in line with the selected record. updateMarks recomputes
// the building's marks after an edit, and undo is handed on to the tool.
void CBuildingBaseDlg::ShowSelection(bool updateMarks, bool undo) {
  const int index = SelectedRecord();
  const SBaseTreeItem& record = m_Model.Item(index);
  const bool leaf = record.kind == kBaseItemLeaf;
  if (leaf) {
    // Kept when a folder or building is selected later, so the tool is then given the position of
    // the last leaf shown.
    m_iPosition = record.position;
    m_iTerrain = record.terrain;
    // Any terrain other than the first and third kind checks the middle button.
    const int checked = record.terrain == kBaseTerrainHorde ? 0 : (record.terrain == kBaseTerrainDaravezaz ? 2 : 1);
    for (int i = 0; i < 3; ++i)
      if (m_Radios[i].m_hWnd != nullptr) m_Radios[i].SetCheck(i == checked ? BST_CHECKED : BST_UNCHECKED);
    if (updateMarks) {
      m_Model.UpdateMarks(index);
      ShowMarks(index);
    }
  }
  for (CButton& radio : m_Radios)
    if (radio.m_hWnd != nullptr) radio.EnableWindow(leaf ? TRUE : FALSE);
  const std::uint32_t placement = static_cast<std::uint32_t>(m_iPosition);
  // Records other than leaves have no grid to edit, so the tool gets a null pointer for them.
  BuildingBaseTool().PlaceBuilding(record.type, placement, leaf ? record.grid.data() : nullptr, undo);
}

// Takes edited cells into the selected leaf and shows it again with fresh marks. With anything
// else selected the cells are dropped.
void CBuildingBaseDlg::SetLeafCells(const BYTE* cells, LONG width, LONG height) {
  const int index = SelectedRecord();
  if (m_Model.Item(index).kind != kBaseItemLeaf) return;
  m_Model.SetLeafCells(index, cells, width, height);
  ShowSelection(true, false);
}

void CBuildingBaseDlg::SetTerrain() {
  const int index = SelectedRecord();
  if (m_Model.Item(index).kind != kBaseItemLeaf) return;
  // The middle kind is the fallback when neither of the other two buttons is checked or exists.
  int terrain = kBaseTerrainHuman;
  if (m_Radios[0].m_hWnd != nullptr && m_Radios[0].GetCheck() == BST_CHECKED) terrain = kBaseTerrainHorde;
  if (m_Radios[2].m_hWnd != nullptr && m_Radios[2].GetCheck() == BST_CHECKED) terrain = kBaseTerrainDaravezaz;
  m_Model.SetTerrain(index, terrain);
  ShowSelection(false, false);
}

void CBuildingBaseDlg::OnSelChanged(NMHDR* /*header*/, LRESULT* result) {
  if (result != nullptr) *result = 0;
  ShowSelection(false, true);
}

void CBuildingBaseDlg::OnTreeKeyDown(NMHDR* header, LRESULT* result) {
  // 0 lets the tree go on with the key. The copy and paste branches set 1, which keeps the letter
  // out of the tree's own search by typing.
  if (result != nullptr) *result = 0;
  const auto* key = reinterpret_cast<const NMTVKEYDOWN*>(header);
  const int index = SelectedRecord();
  const SBaseTreeItem& record = m_Model.Item(index);
  if (key == nullptr || record.kind != kBaseItemLeaf) return;
  const bool control = KeyDown(VK_CONTROL);
  // Virtual key codes of letters equal the capitals, so the comparison holds with or without
  // Shift.
  if (control && key->wVKey == 'C') {
    m_Model.Copy(index);
    if (result != nullptr) *result = 1;
  } else if (control && key->wVKey == 'V') {
    m_Model.Paste(index);
    if (result != nullptr) *result = 1;
    ShowSelection(true, false);
  } else if (key->wVKey == VK_DELETE) {
    m_Model.Clear(index);
    ShowSelection(true, false);
  } else if (key->wVKey == VK_SPACE) {
    // Lists every cell of the type's base shell, row by row: a shell 3 wide and 2 high gives six
    // points from (0, 0) to (2, 1). Without a shell the list stays empty.
    std::vector<POINT> footprint;
    const SEntityType* type = GetEntityType(record.type);
    if (type != nullptr && type->SquareBaseShell != nullptr)
      for (LONG y = 0; y < type->SquareBaseShell->iHeight; ++y)
        for (LONG x = 0; x < type->SquareBaseShell->iWidth; ++x) footprint.push_back({x, y});
    m_Model.FillFootprint(index, footprint);
    ShowSelection(true, false);
  }
}

void CBuildingBaseDlg::CollectAndSave(bool save) {
  // The table has to take the model's state first, as the assignment to the types below reads from
  // it.
  m_Model.Collect(g_BuildingBases, g_pEntityTypes, g_wEntityTypeCount);
  if (g_pEntityTypes != nullptr) g_BuildingBases.AssignBuildingBases(g_pEntityTypes, g_wEntityTypeCount + 1, m_iSeason);
  if (!save) return;
  // A folder that cannot take the file is told; the table stays as edited.
  if (SaveBuildingBaseFile(g_BuildingBases, m_strDataFolder.c_str()) != XXX_OK)
    AfxMessageBox(kBuildingBaseSaveError, MB_OK | MB_ICONERROR);
}

// Needs no collecting of its own, because destroying the window leads to OnDestroy.
void CBuildingBaseDlg::OnClose() {
  if (m_hWnd != nullptr) DestroyWindow();
}

// Moves the edits to the global table however the window was closed, but writes no file.
void CBuildingBaseDlg::OnDestroy() {
  CollectAndSave(false);
  Default();
}

// The caller owns the dialog, which has no window until Create is called. The season is fixed at 0
// and the terrain set is not used.
std::unique_ptr<CEntityTreeDialog> MakeBuildingBaseDialog(LONG width, LONG height, int /*terrainSet*/) {
  return std::make_unique<CBuildingBaseDlg>(static_cast<int>(width), static_cast<int>(height), 0, nullptr);
}
