/*
 * Paints a chosen terrain type into the map's vertex textures while the mouse is dragged, and runs
 * the palette tree the type is chosen from. FillTree stores a terrain's table index as item data;
 * choosing an item copies that index to terrainIndex_, and Paint looks it up in the same table.
 * The press opens an undo recording, a step stamps the brush, derives the terrain's update
 * rectangle from the stamped weights, saves that area and then paints it, and the release closes
 * the recording. Favourites live in the editor settings, and treeEvents_ mutes the tree's
 * notifications while the list is rebuilt.
 */
#include "editor/terrain/Texturing.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "editor/data/TerrainTextures.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorSettingsArchive.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWindows.h"
#include "editor/shell/ToolPalette.h"
#include "editor/terrain/CliffSquareStacks.h"
#include "editor/tools/BrushAreas.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/TextureBrush.h"
#include "editor/tools/UndoRecording.h"
#include "gamedata/tables/GameData.h"
#include "gamedata/tables/TilesetTable.h"
#include "gameserver/server/SyncRand.h"
#include "platform/win32/Win32Bitmaps.h"
#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32Time.h"
#include "editor/tools/PaletteTrees.h"
#include "platform/win32/Win32TreeView.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"
#include "world/map/Map.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/TerrainLayers.h"

namespace {

constexpr std::uint32_t kTexturingSettingsBlock = 20;
constexpr std::uint32_t kTexturingSheetBlock = 70;
// The four 32-bit rectangle values in front of the vertex records: 16 bytes.
constexpr std::size_t kTexturingAreaHeader = 4 * sizeof(std::int32_t);

STexturingOptions g_TexturingOptions;
// Borrowed pointers, not owned here. Null means the game data is used, and the two are tested
// separately.
const STileset* g_pTestTileset = nullptr;
CTilesetTable* g_pTestTable = nullptr;

// The recording of the running drag.
UndoRecording g_TexturingRecording;

CTerrainTexturingTool g_TexturingTool;

SSettingValue* TexturingSetting(std::uint32_t tag) { return EditorSetting(kTexturingSettingsBlock, kTexturingSheetBlock, tag); }

// The first item, depth first, whose data is the value.
HTREEITEM TexturingFindItem(HWND tree, HTREEITEM first, LPARAM value) {
  // Walks the siblings from first and descends into an item's children before moving on. A null
  // first, as for an empty tree, gives null.
  for (HTREEITEM item = first; item != nullptr; item = PaletteTreeNext(tree, TVGN_NEXT, item)) {
    if (PaletteTreeItemData(tree, item) == value) return item;
    if (HTREEITEM child = TexturingFindItem(tree, PaletteTreeNext(tree, TVGN_CHILD, item), value)) return child;
  }
  return nullptr;
}

// Compares record addresses, not ids, so the tileset's references must point into this very table.
// Gives -1 when the record is not there.
int TexturingIndexInTable(CTilesetTable& table, const STerrain* terrain) {
  for (int i = 0; i < table.GetNumTerrains(); ++i)
    if (table.GetTerrain(i) == terrain) return i;
  return -1;
}

bool TexturingTilesetListsId(const STileset* tileset, DWORD id) {
  // Without a tileset no id counts as listed, so DropUnknownFavourites then empties its list.
  if (tileset == nullptr) return false;
  for (int i = 0; i < tileset->TerrainReferences.GetCount(); ++i) {
    const STerrain* terrain = tileset->TerrainReferences[i];
    if (TerrainUsableInTree(terrain) && terrain->dwId == id) return true;
  }
  return false;
}

}  // namespace

// ------------------------------------------------------------ options

STexturingOptions& TexturingOptions() { return g_TexturingOptions; }

void ResetTexturingOptions() {
  // The clear below works on the settings' own list, so the stored favourites go too.
  g_TexturingOptions = STexturingOptions{};
  FavouriteTerrains().clear();
}

std::vector<DWORD>& FavouriteTerrains() {
  static std::vector<DWORD> none;
  if (SSettingValue* list = TexturingSetting(texturing_settings::kFavourites)) return list->list;
  // Stands in when the setting does not exist. Clearing it on each such call drops whatever an
  // earlier caller put into the shared vector.
  none.clear();
  return none;
}

void LoadTexturingOptionsFromSettings() {
  using namespace texturing_settings;
  STexturingOptions& o = g_TexturingOptions;
  const SSettingValue* keep = TexturingSetting(kKeepUpperLayers);
  const SSettingValue* show = TexturingSetting(kShowFavourites);
  // A missing setting counts as off.
  o.keepUpperLayers = keep != nullptr && keep->number != 0;
  o.showFavourites = show != nullptr && show->number != 0;
  std::vector<DWORD>& list = FavouriteTerrains();
  // The list is both source and target. This works because the filtered ids are built in a
  // separate vector before the assignment replaces the old contents.
  list = FavouriteTerrainsFromWords(list);
}

void StoreTexturingOptionsInSettings() {
  using namespace texturing_settings;
  const STexturingOptions& o = g_TexturingOptions;
  // The favourites need no storing here, because adding and removing already edit the settings'
  // list. A setting that does not exist is skipped.
  if (SSettingValue* keep = TexturingSetting(kKeepUpperLayers)) keep->number = o.keepUpperLayers ? 1 : 0;
  if (SSettingValue* show = TexturingSetting(kShowFavourites)) show->number = o.showFavourites ? 1 : 0;
}

std::vector<DWORD> FavouriteTerrainsFromWords(const std::vector<std::uint32_t>& words) {
  std::vector<DWORD> list;
  for (std::uint32_t word : words) {
    if (list.size() >= kFavouriteTerrainMax) break;
    // Duplicates are refused by AddFavouriteTerrain, so the words 7, 0, 9, 7 give 7, 9.
    if (word != 0) AddFavouriteTerrain(list, word);
  }
  return list;
}

bool FavouriteWordsFromBytes(const BYTE* data, std::size_t size, std::vector<std::uint32_t>* words) {
  words->clear();
  // Null data is accepted with size 0 and gives an empty list and true. The multiple-of-4 test
  // also keeps data[at + 3] inside the buffer. Bytes 1, 2, 0, 0 become 1 + 2 * 256 = 513. The
  // bytes are widened to unsigned before shifting, since a high byte of 128 or more shifted by 24
  // would overflow a signed int.
  if (size % 4 != 0 || (size != 0 && data == nullptr)) return false;
  for (std::size_t at = 0; at < size; at += 4)
    words->push_back(std::uint32_t(data[at]) | std::uint32_t(data[at + 1]) << 8 | std::uint32_t(data[at + 2]) << 16 |
                     std::uint32_t(data[at + 3]) << 24);
  return true;
}

bool AddFavouriteTerrain(std::vector<DWORD>& list, DWORD id) {
  if (list.size() >= kFavouriteTerrainMax || std::find(list.begin(), list.end(), id) != list.end()) return false;
  list.push_back(id);
  return true;
}

bool RemoveFavouriteTerrain(std::vector<DWORD>& list, DWORD id) {
  const auto at = std::find(list.begin(), list.end(), id);
  if (at == list.end()) return false;
  list.erase(at);
  return true;
}

void DropUnknownFavourites(std::vector<DWORD>& list, const STileset* tileset) {
  // remove_if moves the kept ids forward in their old order and erase cuts the leftover tail.
  list.erase(std::remove_if(list.begin(), list.end(), [&](DWORD id) { return !TexturingTilesetListsId(tileset, id); }),
             list.end());
}

bool TerrainUsableInTree(const STerrain* terrain) { return terrain != nullptr && terrain->dwId != 0; }

// Install a matching pair: FillTree skips a terrain of the tileset whose record is not found in
// the table.
void SetTexturingTerrainSource(const STileset* tileset, CTilesetTable* table) {
  g_pTestTileset = tileset;
  g_pTestTable = table;
}

const STileset* TexturingTilesetOf(const CMap* map) {
  if (g_pTestTileset != nullptr) return g_pTestTileset;
  return CliffTilesetOf(map);
}

CTilesetTable& TexturingTerrainTable() { return g_pTestTable != nullptr ? *g_pTestTable : g_GameData.m_Tilesets; }

// ------------------------------------------------------------ the tool

CTerrainTexturingTool& TerrainTexturingTool() { return g_TexturingTool; }

CTerrainTexturingTool::CTerrainTexturingTool() {
  commandId = kTexturingToolButton;
  flags = kTexturingToolFlags;
  // The editor's generator starts from the seconds of the tick count.
  XxxSrand(GetTickCount() / 1000);
}

void CTerrainTexturingTool::Shutdown() {
  g_TexturingRecording.Forget();
  leftBusy = rightBusy = 0;
  // The block pointer came from the recording, so it is dropped together with it.
  undoData_ = nullptr;
}

void CTerrainTexturingTool::ResetOptions() { ResetTexturingOptions(); }

HWND CTerrainTexturingTool::Tree() const {
  // The tree control carries the tool button's id, which is also why OnCommand compares a
  // notification's idFrom with that id.
  return window != nullptr ? FindPaletteControl(window, kTexturingToolButton) : nullptr;
}

void CTerrainTexturingTool::InitPalette() {
  if (window == nullptr) return;
  if (HWND caption = FindPaletteControl(window, kTexturingCaption)) SetWindowTextA(caption, kTexturingCaptionText);
  HWND tree = Tree();
  if (tree == nullptr) return;
  // Deleting a selected item makes the tree send TVN_SELCHANGED. With events on, that would run
  // SelectTerrainFromTree and change the chosen terrain.
  treeEvents_ = false;
  SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  treeEvents_ = true;
  if (imageList_ == nullptr) {
    if (HBITMAP strip = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kTexturingStateImages))) {
      imageList_ = ImageList_Create(kTexturingStateImageWidth, kTexturingStateImageWidth, ILC_COLOR24 | ILC_MASK, 0, 1);
      // White pixels of the strip become transparent. The image list takes its own copy of the
      // pixels, so the bitmap can be deleted right after.
      if (imageList_ != nullptr) ImageList_AddMasked(imageList_, strip, 0xFFFFFF);
      DeleteObject(strip);
    }
    if (imageList_ != nullptr) SendMessageA(tree, TVM_SETIMAGELIST, TVSIL_STATE, reinterpret_cast<LPARAM>(imageList_));
  }
}

// Keeps the picking flag in step with the brush size: set for size 1, cleared for the others. It
// has to run whenever the size may have changed, hence the calls from Activate and from the resize
// command.
void CTerrainTexturingTool::SetVertexPicking() {
  if (TextureBrushSize() == 1)
    flags |= kEditToolVertexPicking;
  else
    flags &= ~kEditToolVertexPicking;
}

bool CTerrainTexturingTool::OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view,
                                      LRESULT* /*result*/) {
  if (message == WM_COMMAND && LOWORD(wParam) == kBrushResizeCommand) {
    SetVertexPicking();
    return true;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == kTexturingFavouritesBox) {
    if (HWND box = window != nullptr ? FindPaletteControl(window, kTexturingFavouritesBox) : nullptr)
      g_TexturingOptions.showFavourites = SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
    // The box decides which terrains are listed, so the tree is rebuilt at once.
    if (view != nullptr) FillTree(view);
    return true;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == kTexturingKeepUpperBox) {
    // Nothing is redrawn here; Paint reads the option at its next step.
    if (HWND box = window != nullptr ? FindPaletteControl(window, kTexturingKeepUpperBox) : nullptr)
      g_TexturingOptions.keepUpperLayers = SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
    return false;
  }
  if (message != WM_NOTIFY || lParam == 0) return false;
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header->idFrom != static_cast<UINT_PTR>(kTexturingToolButton)) return false;
  HWND tree = header->hwndFrom;
  if (header->code == NM_KILLFOCUS) {
    EditorMinimap().SetPreviewMode(0, false);
  } else if (header->code == NM_RCLICK) {
    // NM_RCLICK brings no position, so the cursor is read and converted to the tree's client
    // coordinates for the hit test.
    POINT at{};
    GetCursorPos(&at);
    ScreenToClient(tree, &at);
    ToggleFavouriteAt(at);
  } else if (header->code == NM_CLICK) {
    // Clicking the item that is already selected sends no TVN_SELCHANGED. This branch lets such a
    // click make the tool current again.
    if (treeEvents_ && PaletteTreeCursorOnSelection(tree)) SelectTerrainFromTree();
  } else if (header->code == TVN_SELCHANGED) {
    if (treeEvents_) SelectTerrainFromTree();
  }
  return false;
}

// The result points into the table's record, so it must not outlive that record.
const STerrainTexture* CTerrainTexturingTool::ChosenTexture() const {
  const STerrain* terrain = terrainIndex_ >= 0 ? TexturingTerrainTable().GetTerrain(terrainIndex_) : nullptr;
  return terrain != nullptr ? &terrain->Texture : nullptr;
}

void CTerrainTexturingTool::SelectTerrainFromTree() {
  HWND tree = Tree();
  const HTREEITEM item = tree != nullptr ? PaletteTreeNext(tree, TVGN_CARET, nullptr) : nullptr;
  // The index is taken over even with tree events off; just the preview and the tool switch below
  // are held back. OnViewActivated relies on this to bring terrainIndex_ in line with the tree. No
  // selected item gives -1.
  terrainIndex_ = item != nullptr ? static_cast<int>(PaletteTreeItemData(tree, item)) : -1;
  if (!treeEvents_) return;
  EditorMinimap().SetPreviewMode(1, false);
  SelectEditTool(kTexturingToolButton);
}

void CTerrainTexturingTool::SelectTreeItemOfIndex(int index) {
  HWND tree = Tree();
  if (tree == nullptr) return;
  // The old state is restored rather than set to true, so a call made while events are off leaves
  // them off. Because events are off during the selection, terrainIndex_ keeps its value: Activate
  // can clear the highlight with -1 and later select the same terrain again.
  const bool events = treeEvents_;
  treeEvents_ = false;
  HTREEITEM item = index >= 0 ? TexturingFindItem(tree, PaletteTreeNext(tree, TVGN_ROOT, nullptr), index) : nullptr;
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  treeEvents_ = events;
}

void CTerrainTexturingTool::FillTree(CEditorView* view) {
  HWND tree = Tree();
  if (tree == nullptr) return;
  treeEvents_ = false;
  const HTREEITEM selected = PaletteTreeNext(tree, TVGN_CARET, nullptr);
  // Read before the items are deleted, since the item data goes with them. With no item selected
  // the tool's own index is used, which brings the highlight back after a rebuild.
  const LPARAM keep = selected != nullptr ? PaletteTreeItemData(tree, selected) : terrainIndex_;
  SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  const STileset* tileset = TexturingTilesetOf(view != nullptr ? view->GetMap() : nullptr);
  CTilesetTable& table = TexturingTerrainTable();
  const STexturingOptions& o = g_TexturingOptions;
  const std::vector<DWORD>& favourites = FavouriteTerrains();
  if (tileset != nullptr)
    for (int i = 0; i < tileset->TerrainReferences.GetCount(); ++i) {
      const STerrain* terrain = tileset->TerrainReferences[i];
      if (!TerrainUsableInTree(terrain)) continue;
      if (o.showFavourites && std::find(favourites.begin(), favourites.end(), terrain->dwId) == favourites.end())
        continue;
      const int index = TexturingIndexInTable(table, terrain);
      // The item data must be a usable table index, so a terrain outside the table is left out.
      if (index < 0) continue;
      // A writable copy, because pszText is not const. The tree copies the text on insertion, so
      // the string may end with the loop pass.
      std::string name = terrain->pszName.GetText() != nullptr ? terrain->pszName.GetText() : "";
      TVINSERTSTRUCTA insert{};
      insert.hParent = TVI_ROOT;
      // Sorting orders the items by text, so an item's place in the tree says nothing about its
      // table index; lParam carries that.
      insert.hInsertAfter = TVI_SORT;
      insert.item.mask = TVIF_TEXT | TVIF_PARAM;
      insert.item.pszText = name.data();
      insert.item.lParam = index;
      SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert));
    }
  // When the kept terrain is no longer listed, nothing is selected here, and terrainIndex_ still
  // keeps its old value because events are off.
  if (HTREEITEM item = TexturingFindItem(tree, PaletteTreeNext(tree, TVGN_ROOT, nullptr), keep))
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  InvalidateRect(tree, nullptr, TRUE);
  treeEvents_ = true;
}

void CTerrainTexturingTool::ToggleFavouriteAt(POINT client) {
  HWND tree = Tree();
  if (tree == nullptr) return;
  TVHITTESTINFO hit{};
  hit.pt = client;
  const auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  // Looked up before the favourites branch deletes the item, as the index is stored in the item
  // itself.
  const STerrain* terrain =
      item != nullptr ? TexturingTerrainTable().GetTerrain(static_cast<int>(PaletteTreeItemData(tree, item))) : nullptr;
  STexturingOptions& o = g_TexturingOptions;
  if (o.showFavourites) {
    if (item == nullptr) return;
    // Deleting the selected item moves the selection to another one; with events on, that would
    // choose a terrain the user did not click.
    treeEvents_ = false;
    SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
    treeEvents_ = true;
    if (terrain != nullptr) RemoveFavouriteTerrain(FavouriteTerrains(), terrain->dwId);
    return;
  }
  // Events are not muted here, so in the full list a right click also chooses the terrain, through
  // TVN_SELCHANGED. The later add has no effect for an id already listed or a full list.
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  if (terrain != nullptr) AddFavouriteTerrain(FavouriteTerrains(), terrain->dwId);
}

void CTerrainTexturingTool::OnTilesetChanged(CEditorView* view) {
  if (window != nullptr)
    if (HWND caption = FindPaletteControl(window, kTexturingCaption)) {
      const STileset* tileset = TexturingTilesetOf(view != nullptr ? view->GetMap() : nullptr);
      const char* name = tileset != nullptr ? tileset->pszName.GetText() : nullptr;
      // A tileset named "Desert" gives the caption "Desert terrains:"; one without a name gets the
      // plain text.
      if (name != nullptr && name[0] != '\0')
        SetWindowTextA(caption, (std::string(name) + kTexturingCaptionSuffix).c_str());
      else
        SetWindowTextA(caption, kTexturingCaptionText);
    }
  FillTree(view);
}

void CTerrainTexturingTool::OnViewActivated(CEditorView* view, CEditorView* /*previous*/) {
  OnTilesetChanged(view);
  if (g_pCurrentEditTool == this) {
    // Matches terrainIndex_ to what the new view's tileset offers, giving -1 when the old terrain
    // is not listed there. Events are off because activating a view must not change the minimap
    // preview or select the tool again. FillTree has just turned them on, so true is the right
    // state to go back to.
    treeEvents_ = false;
    SelectTerrainFromTree();
    treeEvents_ = true;
  }
}

void CTerrainTexturingTool::Activate(CEditorView* view, bool active) {
  if (active) {
    SetVertexPicking();
    SetActiveEditBrush(&TextureBrush());
    SelectTreeItemOfIndex(terrainIndex_);
    return;
  }
  // Removes the highlight but not the choice; the branch above selects terrainIndex_ again on the
  // next activation.
  SelectTreeItemOfIndex(-1);
  if (view != nullptr && view->GetMap() != nullptr) ClearBrushWeights(view, false);
  SetActiveEditBrush(nullptr);
}

bool CTerrainTexturingTool::OnMouseMove(CEditorView* view, int x, int y, int dx, int dy, std::uint32_t keyFlags,
                                        bool inside) {
  if (view == nullptr) return false;
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  if (leftBusy != 0 && !inside) {
    // An x of -1 means there is no position to work with. Outside the view a drag goes on without
    // stamping or painting.
    if (x == -1) return true;
    if (view->GetMap() != nullptr) ClearBrushWeights(view, false);
    view->Render(true);
    return true;
  }
  // The previous stamp has to go before the new one is laid, or Paint would also cover the
  // vertices of the old position.
  if (view->GetMap() != nullptr) ClearBrushWeights(view, false);
  if (x != -1) {
    cursorX_ = x;
    cursorY_ = y;
    SetBorderRadius(kTexturingBorderRadius);
    TextureBrush().StampTextureBrush(view, x, y);
    // Paints only when the position changed, so holding the button still does not blend the same
    // spot again. The press has already painted the first step: a press and three such moves make
    // four steps. A failed step skips the render below.
    if (leftBusy != 0 && (dx != 0 || dy != 0) && (keyFlags & kEditKeyLeftButton) != 0 && !Paint(view)) return true;
  }
  view->Render(true);
  return true;
}

bool CTerrainTexturingTool::OnMouseLeave(CEditorView* view) {
  // During a drag the stamp is left alone, since the stroke is still running.
  if (leftBusy == 0 && view != nullptr) {
    if (view->GetMap() != nullptr) ClearBrushWeights(view, false);
    view->Render(true);
  }
  return true;
}

bool CTerrainTexturingTool::OnLButtonDown(CEditorView* view, int x, int y, std::uint32_t /*keyFlags*/) {
  leftBusy = 1;
  // Reset per press, because OnLButtonUp uses it to choose between ending and cancelling this
  // stroke.
  painted_ = false;
  if (x == -1 || view == nullptr) return true;
  if (!g_TexturingRecording.Begin(view->GetDocument(), this, kTexturingStrokeName)) {
    // With no recording there must be no stroke: a cleared leftBusy keeps later moves from
    // painting and makes the release return at once.
    leftBusy = 0;
    return false;
  }
  // The brush stands at the press.
  ClearBrushWeights(view, false);
  SetBorderRadius(kTexturingBorderRadius);
  TextureBrush().StampTextureBrush(view, x, y);
  cursorX_ = x;
  cursorY_ = y;
  // Paint reads the stamped weights, so it has to follow the stamp.
  if (!Paint(view)) return false;
  view->Render(true);
  return true;
}

void CTerrainTexturingTool::OnLButtonUp(CEditorView* view, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/,
                                        bool /*inside*/) {
  // Already zero when a right click or a failed step stopped the stroke.
  if (leftBusy == 0) return;
  leftBusy = 0;
  // A stroke that changed no vertex is cancelled instead of ended.
  if (painted_) {
    if (view != nullptr && view->GetDocument() != nullptr) view->GetDocument()->RedrawViews(true);
    g_TexturingRecording.End();
  } else {
    g_TexturingRecording.Cancel();
  }
  undoData_ = nullptr;
}

std::int32_t CTerrainTexturingTool::OnRButtonDown(CEditorView* /*view*/, int /*x*/, int /*y*/,
                                                  std::uint32_t /*keyFlags*/, bool /*inside*/) {
  // The right button matters to this tool only during a stroke, which it abandons. Otherwise the
  // caller is told that the press was not handled.
  if (leftBusy == 0) return kEditRightNotHandled;
  leftBusy = 0;
  g_TexturingRecording.Cancel();
  undoData_ = nullptr;
  return kEditRightReleaseLeft;
}

void CTerrainTexturingTool::GetStatusText(CEditorView* view, int x, int y) {
  if (x == -1 || view == nullptr || view->GetMap() == nullptr || (view->StateFlags() & kViewActive) == 0) return;
  // The overlay and outline are left out during a stroke; the cell's textures are shown in both
  // cases.
  if (leftBusy == 0) {
    DrawWeightOverlay(view, false, nullptr, ViewEditMode(view));
    DrawBrushOutline(view);
  }
  ShowCellTextures(*view->GetMap(), x, y);
}

bool SetTextureAreaOfWeights(CTerrain& terrain, const BrushWeightMap& weights) {
  // The box of the weighted vertices inside what the brush wrote.
  SBrushRect box{};
  if (!weights.WrittenBox(&box)) return false;
  // The minimums start past the last vertex and the maximums at -1, so the first hit sets all
  // four, and x1 still at -1 afterwards means no hit. The loops clip the brush's box to the map,
  // because a brush at the edge can reach beyond it.
  LONG x0 = terrain.m_iColumns, y0 = terrain.m_iRows, x1 = -1, y1 = -1;
  for (LONG y = std::max<LONG>(box.top, 0); y <= box.bottom && y < terrain.m_iRows; ++y)
    for (LONG x = std::max<LONG>(box.left, 0); x <= box.right && x < terrain.m_iColumns; ++x)
      if (weights.At(x, y) > 1) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
  if (x1 < 0) return false;
  // A vertex is a corner of the cells on both sides of it, so the area starts one step lower.
  // Weighted vertices x 4..6 in row 3 give the rectangle 3, 2, 6, 3.
  terrain.SetUpdateRect(x0 - 1, y0 - 1, x1, y1);
  return true;
}

void PaintTextureArea(CTerrain& terrain, const BrushWeightMap& weights, const STerrain* type, bool keepUpperLayers,
                      std::vector<BYTE>& mask) {
  // The weights of the cells the terrain paints, row by row.
  const LONG width = terrain.m_iColumns - 1;
  mask.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(terrain.m_iRows - 1));
  // Refreshes the rectangle alone. Cells outside it may hold weights of earlier steps, because
  // resize keeps existing elements.
  for (LONG y = terrain.m_iUpdateY0; y <= terrain.m_iUpdateY1; ++y)
    for (LONG x = terrain.m_iUpdateX0; x <= terrain.m_iUpdateX1; ++x)
      mask[static_cast<std::size_t>(y * width + x)] = weights.At(x, y);
  terrain.PaintTexture(type, mask.data(), keepUpperLayers);
}

bool CTerrainTexturingTool::Paint(CEditorView* view) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  CTerrain* terrain = map != nullptr ? map->m_pTerrain : nullptr;
  BrushWeightMap* weights = ViewBrushWeights(view);
  const STerrain* type = TexturingTerrainTable().GetTerrain(terrainIndex_);
  // Having nothing to paint counts as success. False is kept for failures, and painted_ tells
  // whether anything changed.
  if (terrain == nullptr || weights == nullptr || type == nullptr || terrain->m_pVertices == nullptr) return true;
  if (!SetTextureAreaOfWeights(*terrain, *weights)) return true;
  // The rectangle has to be set by now: the size and save calls take none and work from the
  // terrain's state.
  const DWORD size = terrain->SaveAreaSize();
  void* data = g_TexturingRecording.AddBlock(static_cast<std::int32_t>(size));
  // Checked before the terrain is touched, so a refused block leaves it unchanged. Clearing
  // leftBusy stops the stroke.
  if (!g_TexturingRecording.CanChange()) {
    leftBusy = rightBusy = 0;
    return false;
  }
  undoData_ = data;
  if (data != nullptr) {
    // Any byte that SaveArea does not write is left as zero. The save must come before the
    // painting, since the block has to hold the old records.
    std::memset(data, 0, size);
    terrain->SaveArea(static_cast<BYTE*>(data), size);
  }
  PaintTextureArea(*terrain, *weights, type, g_TexturingOptions.keepUpperLayers, mask_);
  painted_ = true;
  if (!UpdateTerrainArea(view, kAreaBrushRect, nullptr)) {
    leftBusy = rightBusy = 0;
    return false;
  }
  return true;
}

std::size_t SavedTextureAreaSize(const CTerrain& terrain, const void* block) {
  std::int32_t rect[4];
  // The block is untyped bytes, so the rectangle is copied out rather than read through a cast
  // pointer. At least 16 bytes must be there.
  std::memcpy(rect, block, sizeof(rect));
  // Tested before the range check, so an empty rectangle is accepted whatever its coordinates.
  if (rect[2] < rect[0] || rect[3] < rect[1]) return kTexturingAreaHeader;
  // The records run to x1 + 1 and y1 + 1, so those must still be vertices of the map. With 65
  // columns the largest x1 is 63.
  if (rect[0] < 0 || rect[1] < 0 || rect[2] + 1 >= terrain.m_iColumns || rect[3] + 1 >= terrain.m_iRows) return 0;
  // The + 2 counts both ends and the extra vertex: the rectangle 2, 3, 5, 4 holds 5 columns by 3
  // rows, 15 records after the header.
  return kTexturingAreaHeader + static_cast<std::size_t>(rect[2] - rect[0] + 2) *
                                    static_cast<std::size_t>(rect[3] - rect[1] + 2) * sizeof(TerrainVertex);
}

bool CTerrainTexturingTool::ApplyUndoData(CEditorView* view, void* data, std::int32_t /*value*/, int mode) {
  // The views are redrawn once at the end mode instead of after each block.
  if (IsEndMode(mode)) {
    if (view != nullptr && view->GetDocument() != nullptr) view->GetDocument()->RedrawViews(true);
    return true;
  }
  if (!IsBlockMode(mode) || data == nullptr) return true;
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  CTerrain* terrain = map != nullptr ? map->m_pTerrain : nullptr;
  if (terrain == nullptr) return false;
  // The size comes from the block's own rectangle, checked against the present terrain, so a block
  // that does not fit is refused before anything is exchanged.
  const std::size_t size = SavedTextureAreaSize(*terrain, data);
  if (size == 0) return false;
  // The exchange leaves the replaced records in the block, so the same block serves the opposite
  // direction next time.
  return terrain->SwapArea(static_cast<BYTE*>(data), size);
}
