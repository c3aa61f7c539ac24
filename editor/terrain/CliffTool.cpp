/*
 * Implements the tool that places cliff levels and ramps with a brush, from the level tree in the
 * palette to the undo record. The tree selection fixes the level and cliff set; a press builds one
 * brush square from the cell under it and opens a recording. The press and each later drag step
 * stamp the brush weights and then apply that square wherever the weights select. The release
 * keeps the recording if something was recorded and cancels it otherwise. Undo and redo swap the
 * recorded squares back in and rebuild the map once at the end.
 */
#include "editor/terrain/CliffTool.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "editor/data/CliffFootprintGrid.h"
#include "editor/data/EditorMap.h"
#include "editor/data/EditorStatusText.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/ToolPalette.h"
#include "editor/terrain/CliffBrush.h"
#include "editor/terrain/CliffFitter.h"
#include "editor/terrain/CliffFootprints.h"
#include "editor/terrain/CliffObjects.h"
#include "editor/terrain/CliffPieces.h"
#include "editor/terrain/CliffSquareStacks.h"
#include "editor/terrain/TileShaping.h"
#include "editor/tools/BrushAreas.h"
#include "editor/tools/BrushBase.h"
#include "files/Console.h"
#include "gamedata/tables/GameData.h"
#include "gamedata/tables/LevelById.h"
#include "gamedata/tables/TilesetTable.h"
#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Messages.h"
#include "editor/tools/PaletteTrees.h"
#include "platform/win32/Win32TreeView.h"
#include "platform/win32/Win32Windows.h"
#include "world/map/Map.h"

namespace {

CCliffTool g_CliffTool;

constexpr int kCliffBrushBorderRadius = 5;
constexpr UINT kLevelCommandFirst = 1991;
constexpr UINT kLevelCommandLast = 1993;

// Tells SelectCurrentItem whether the level's tree item has children to look through.
bool HasCliffSetNames(const SLevel* level) {
  if (level == nullptr) return false;
  for (int i = 0; i < LEVEL_CLIFF_SET_NAMES; ++i)
    if (level->HasCliffSetName(i)) return true;
  return false;
}

// Replaces a null text by "", since neither std::string nor the tree can be relied on to take
// null.
const char* TextOf(const CXxxString& s) { return s.GetText() != nullptr ? s.GetText() : ""; }

// Levels other than the four named ones show grey. The colour gets a fixed alpha at the end:
// rock's 0xAA942F becomes 0xC0AA942F.
D3DCOLOR TopLevelColour(const SLevel* top) {
  DWORD rgb = 0x808080;
  if (top == g_pRockLevel) rgb = 0xAA942F;
  else if (top == g_pDoubleRockLevel) rgb = 0x866B02;
  else if (top == g_pWaterLevel) rgb = 0x14AFFF;
  else if (top == g_pDeepWaterLevel) rgb = 0x045C9B;
  return 0xC0000000u | rgb;
}

}  // namespace

CCliffTool& CliffTool() { return g_CliffTool; }

// Starts from a copy of the square under the cursor, so "Same Level" passes its stack on unchanged
// and only sets the marks. A double level counts as two steps of its base level.
SCliffSquare PrepareCliffBrushSquare(const SCliffSquare& under, const SLevel* selected, int levelMode) {
  SCliffSquare square = under;
  bool twice = false;
  const SLevel* base = BaseLevelOf(selected, &twice);
  // One step down also replaces the new top by the chosen base level: with base R, A B C becomes A
  // R, and a second step leaves R alone. A stack of one level or none ends up empty.
  auto lowerOnce = [&] {
    if (square.levelCount < 2) {
      square.Truncate(0);
      return;
    }
    square.Pop();
    square.levels[square.levelCount - 1] = LevelHandleOf(base);
  };
  if (levelMode == kCliffDecreaseLevel) {
    lowerOnce();
    if (twice) lowerOnce();
  } else if (levelMode == kCliffIncreaseLevel) {
    // Each push checks for room by itself, so a double level on a stack with one free place adds a
    // single step.
    if (!square.IsFull()) square.Push(base);
    if (twice && !square.IsFull()) square.Push(base);
    // At most two water levels may lie on top of each other at the top of the stack: a third is
    // popped again, W W W becoming W W. If water has no handle the loop does not run.
    const LevelHandle water = LevelHandleOf(g_pWaterLevel);
    while (water != kNoLevelHandle && square.levelCount >= 3 && square.levels[square.levelCount - 1] == water &&
           square.levels[square.levelCount - 2] == water && square.levels[square.levelCount - 3] == water)
      square.Pop();
  }
  // The placed mark makes the propagation treat the square as given and fit its neighbours to it.
  square.flags |= kCliffSquarePlaced | kCliffSquareChanged;
  // The look is only added here; a square that had it before keeps it whatever level is chosen.
  // The null test keeps an empty selection from matching an alternative rock level that is null
  // itself.
  if (selected != nullptr && selected == g_pAltRockLevel) square.flags |= kCliffSquareAltLook;
  return square;
}

// The whole text must be a decimal number, with spaces allowed after it: "12 " gives 12, while
// "12a" and "" give 0.
int CliffDebugValue(const char* text) {
  if (text == nullptr) return 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text) return 0;
  while (*end == ' ') ++end;
  return *end == '\0' ? static_cast<int>(value) : 0;
}

bool CliffDebugOverlayOn() {
  if (g_pConsole == nullptr) return false;
  const int index = g_pConsole->FindVariable(kCliffDebugVariable);
  return index > 0 && CliffDebugValue(g_pConsole->GetVariableString(index)) != 0;
}

// Describes the tile that contains the cell, not the cell itself, by rounding both coordinates to
// the tile's origin. The result is empty when there is no square there; a tile of class None shows
// empty brackets.
std::string CliffDebugStatusLine(CMap* map, LONG x, LONG y) {
  const LONG tx = TileOrigin(x), ty = TileOrigin(y);
  const SCliffSquare* e0 = MapCliffSquare(map, tx, ty);
  if (e0 == nullptr) return std::string();
  const STileClassification c = CliffPieceTables().ClassifyTile(map, tx, ty);
  std::string description;
  switch (c.tileClass) {
    case ETileClass::Empty: description = "empty"; break;
    case ETileClass::DeepWaterFull: description = "special full"; break;
    case ETileClass::Full: description = "full"; break;
    case ETileClass::Special:
      description = std::string("special: ") + (c.special != nullptr && c.special->name ? c.special->name : "") +
                    " Rotation: " + std::to_string(c.rotation);
      break;
    case ETileClass::General:
      description = std::string("general: ") + (c.level != nullptr ? TextOf(c.level->pszName) : "") + "  " +
                    (c.general != nullptr && c.general->name ? c.general->name : "") +
                    " Rotation: " + std::to_string(c.rotation);
      break;
    case ETileClass::None: break;
  }
  char line[512];
  std::snprintf(line, sizeof(line), "(%d,%d)  cLevel: %d   totalbaseheight: %.2f  [%s]", static_cast<int>(tx),
                static_cast<int>(ty), static_cast<int>(e0->levelCount), static_cast<double>(e0->TotalBaseHeight()),
                description.c_str());
  return line;
}

CCliffTool::CCliffTool() {
  commandId = kCliffToolTree;
  flags = kCliffToolFlags;
}

void CCliffTool::Reset() {
  if (recording_.IsOpen()) recording_.Forget();
  leftBusy = 0;
  rightBusy = 0;
  selectedLevel = -1;
  cliffSetMask = 0;
  treeRefilling_ = false;
  recorded_ = false;
  levelTable_ = nullptr;
  // Assigning new buffers releases their memory, where clearing the vectors would keep the
  // capacity.
  buffers_ = SCliffStrokeBuffers();
  brushSquare_ = SCliffSquare{};
}

CTilesetTable* CCliffTool::LevelTable() const { return levelTable_ != nullptr ? levelTable_ : &g_GameData.m_Tilesets; }

// selectedLevel is -1 for no selection, 0 for the ramp and otherwise the level's table index plus
// one, so 5 names table entry 4. The tree items carry the same numbers.
const SLevel* CCliffTool::SelectedLevel() const {
  if (selectedLevel < 0) return nullptr;
  if (selectedLevel == 0) return &BuiltInRampLevel();
  return LevelTable()->GetLevel(selectedLevel - 1);
}

HWND CCliffTool::Tree() const { return window != nullptr ? FindPaletteControl(window, kCliffToolTree) : nullptr; }

void CCliffTool::InitPalette() {
  if (HWND tree = Tree()) SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
}

void CCliffTool::RegisterVariables() {
  if (g_pConsole == nullptr) return;
  // Keeps a second call from registering the variable again over a value already set.
  if (g_pConsole->FindVariable(kCliffDebugVariable) > 0) return;
  int index = -1;
  g_pConsole->RegisterVariable(kCliffDebugVariable, "0", 0x80, nullptr, nullptr, &index);
}

void CCliffTool::OnDocumentLoaded() {
  CliffPieceTables().OnDocumentLoaded();
  BuildFootprints();
}

void CCliffTool::OnTilesetChanged(CEditorView* view) { RefillLevelsTree(view); }

void CCliffTool::OnViewActivated(CEditorView* view, CEditorView* /*previous*/) { OnTilesetChanged(view); }

// Rebuilds the tree for the tileset of the view's map while the chosen level and cliff set stay as
// they were. If the new tree does not list the kept level, no item is selected but the choice
// itself remains.
void CCliffTool::RefillLevelsTree(CEditorView* view) {
  HWND tree = Tree();
  if (tree == nullptr) return;
  const std::int32_t keptLevel = selectedLevel;
  const std::uint32_t keptMask = cliffSetMask;
  SendMessageA(tree, WM_SETREDRAW, FALSE, 0);
  // Clearing and filling the tree sends selection messages; the guard makes OnTreeSelection ignore
  // them, which would otherwise overwrite the selection and switch to this tool.
  treeRefilling_ = true;
  // The selection goes before the items do, so that the control does not move it from item to item
  // while deleting.
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, 0);
  SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  const STileset* tileset = CliffTilesetOf(view != nullptr ? view->GetMap() : nullptr);
  CTilesetTable* table = LevelTable();
  if (tileset != nullptr)
    for (int i = 0; i < tileset->LevelReferences.GetCount(); ++i) {
      const SLevel* level = tileset->LevelReferences[i];
      if (level == nullptr || (level->dwFlags & kLevelHidden) != 0) continue;
      // The item carries the index in the whole level table, not the position in this tileset,
      // because SelectedLevel looks it up in that table.
      const int index = table->GetLevelIndex(level);
      if (index < 0) continue;
      HTREEITEM item = PaletteTreeInsert(tree, TVI_ROOT, TextOf(level->pszName), index + 1);
      // Each set is one bit of a 32-bit mask, set 3 being 0x8, so the loop stops at 32 whatever
      // the number of names.
      for (int k = 0; k < LEVEL_CLIFF_SET_NAMES && k < 32; ++k)
        if (level->HasCliffSetName(k))
          PaletteTreeInsert(tree, item, TextOf(level->strCliffSetName[k]), static_cast<LPARAM>(1u << k));
    }
  PaletteTreeInsert(tree, TVI_ROOT, "Ramp", 0);
  selectedLevel = keptLevel;
  cliffSetMask = keptMask;
  SelectCurrentItem();
  SendMessageA(tree, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(tree, nullptr, TRUE);
  treeRefilling_ = false;
}

// A child item stands for one cliff set, its level being the parent's; a top item stands for the
// whole level and leaves the mask 0.
void CCliffTool::ReadTreeSelection() {
  selectedLevel = -1;
  cliffSetMask = 0;
  HWND tree = Tree();
  HTREEITEM item = tree != nullptr ? PaletteTreeNext(tree, TVGN_CARET, nullptr) : nullptr;
  if (item == nullptr) return;
  if (HTREEITEM parent = PaletteTreeNext(tree, TVGN_PARENT, item)) {
    selectedLevel = static_cast<std::int32_t>(PaletteTreeItemData(tree, parent));
    cliffSetMask = static_cast<std::uint32_t>(PaletteTreeItemData(tree, item));
  } else {
    selectedLevel = static_cast<std::int32_t>(PaletteTreeItemData(tree, item));
  }
}

void CCliffTool::SelectCurrentItem() {
  HWND tree = Tree();
  if (selectedLevel == -1 || tree == nullptr) return;
  // The old guard is kept and put back because RefillLevelsTree calls this with the guard already
  // set; simply clearing it would open the guard too early.
  const bool refilling = treeRefilling_;
  treeRefilling_ = true;
  for (HTREEITEM item = PaletteTreeNext(tree, TVGN_ROOT, nullptr); item != nullptr;
       item = PaletteTreeNext(tree, TVGN_NEXT, item)) {
    if (PaletteTreeItemData(tree, item) != selectedLevel) continue;
    // The level's own item is selected unless a single cliff set is chosen and the level has named
    // sets; then the child with exactly that mask is looked for.
    if (selectedLevel == 0 || cliffSetMask == 0 || !HasCliffSetNames(SelectedLevel())) {
      SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    } else {
      for (HTREEITEM child = PaletteTreeNext(tree, TVGN_CHILD, item); child != nullptr;
           child = PaletteTreeNext(tree, TVGN_NEXT, child))
        if (static_cast<std::uint32_t>(PaletteTreeItemData(tree, child)) == cliffSetMask) {
          SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(child));
          break;
        }
    }
    break;
  }
  treeRefilling_ = refilling;
}

void CCliffTool::OnTreeSelection() {
  if (treeRefilling_) return;
  ReadTreeSelection();
  SCliffBrushState& state = CliffBrushState();
  state.cliffSetMask = cliffSetMask;
  // A ramp has no "Same Level": the mode moves to increase and the button is disabled until a
  // level is chosen again.
  if (selectedLevel == 0 && state.levelMode == kCliffSameLevel) state.levelMode = kCliffIncreaseLevel;
  if (window != nullptr)
    if (HWND same = FindPaletteControl(window, kCliffSameButton)) EnableWindow(same, selectedLevel != 0);
  ShowLevelMode();
  SelectEditTool(kCliffToolTree);
}

void CCliffTool::ShowLevelMode() {
  if (window == nullptr) return;
  const int mode = CliffBrushState().levelMode;
  // The button ids run in the same order as the modes; OnCommand depends on this too when it turns
  // an id back into a mode.
  for (int i = kCliffDecreaseLevel; i <= kCliffIncreaseLevel; ++i)
    if (HWND button = FindPaletteControl(window, kCliffDecreaseButton + i))
      SendMessageA(button, BM_SETCHECK, i == mode ? BST_CHECKED : BST_UNCHECKED, 0);
}

void CCliffTool::SetLevelMode(int mode) {
  if (mode < kCliffDecreaseLevel || mode > kCliffIncreaseLevel) return;
  // "Same Level" stands for nothing on the ramp: it stays at its mode.
  if (mode == kCliffSameLevel && selectedLevel == 0) mode = kCliffIncreaseLevel;
  CliffBrushState().levelMode = mode;
  ShowLevelMode();
}

bool CCliffTool::OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* /*result*/) {
  if (message == WM_NOTIFY && lParam != 0) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->idFrom != static_cast<UINT_PTR>(kCliffToolTree)) return false;
    HWND tree = header->hwndFrom;
    if (header->code == TVN_SELCHANGED) {
      OnTreeSelection();
    } else if (header->code == NM_CLICK && PaletteTreeCursorOnSelection(tree)) {
      // A click on the item already selected sends no TVN_SELCHANGED, yet must still bring this
      // tool back after another one was in use.
      OnTreeSelection();
    }
  } else if (message == WM_INITDIALOG) {
    ShowLevelMode();
  } else if (message == WM_COMMAND && HIWORD(wParam) == 0) {
    // Only a notification code of 0 gets here, which is a button click or a menu command.
    const UINT id = LOWORD(wParam);
    if (id >= static_cast<UINT>(kCliffDecreaseButton) && id <= static_cast<UINT>(kCliffIncreaseButton)) {
      SetLevelMode(static_cast<int>(id) - kCliffDecreaseButton);
      return true;
    }
    if (id >= kLevelCommandFirst && id <= kLevelCommandLast && view != nullptr) {
      if (id == kRemoveBottomLevelButton)
        RemoveBottomLevel(view);
      else if (id == kRemoveTopLevelButton)
        RemoveTopLevel(view);
      else
        AddBottomLevel(view);
      if (view->GetDocument() != nullptr) view->GetDocument()->RedrawViews(true);
      return true;
    }
  }
  return false;
}

void CCliffTool::Activate(CEditorView* view, bool active) {
  if (active) {
    // A brush of size 1 works on single vertices. The flag is set anew at each activation to match
    // the size at that time.
    if (TextureBrushSize() == 1)
      flags |= kEditToolVertexPicking;
    else
      flags &= ~kEditToolVertexPicking;
    SetActiveEditBrush(&CliffLevelBrush());
    SelectCurrentItem();
    return;
  }
  if (view != nullptr) ClearBrushWeights(view, false);
  SetActiveEditBrush(nullptr);
}

bool CCliffTool::OnMouseMove(CEditorView* view, int x, int y, int dx, int dy, std::uint32_t /*keyFlags*/,
                             bool inside) {
  if (view == nullptr) return false;
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  // A stroke that leaves the view shows no brush but stays open, so it can go on when the cursor
  // returns.
  if (leftBusy != 0 && !inside) {
    if (x == -1) return true;
    ClearBrushWeights(view, false);
    view->Render(true);
    return true;
  }
  // The old weights must go before the new stamp; otherwise the brush would leave a trail, and
  // ApplyStroke would change every cell along it.
  ClearBrushWeights(view, false);
  if (x != -1) {
    lastX_ = x;
    lastY_ = y;
    SetBorderRadius(kCliffBrushBorderRadius);
    CliffLevelBrush().StampTextureBrush(view, x, y);
    // ApplyStroke reads the weights stamped just above, so the stamp has to come first.
    if (leftBusy != 0 && (dx != 0 || dy != 0) && (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0)
      if (!ApplyStroke(view, x, y)) return true;
  }
  view->Render(true);
  return true;
}

bool CCliffTool::OnMouseLeave(CEditorView* view) {
  if (leftBusy == 0 && view != nullptr) {
    ClearBrushWeights(view, false);
    view->Render(true);
  }
  return true;
}

bool CCliffTool::OnLButtonDown(CEditorView* view, int x, int y, std::uint32_t /*keyFlags*/) {
  recorded_ = false;
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  if (selectedLevel == -1 || map == nullptr || x == -1 || x < 0 || y < 0 || x >= map->m_iWidth || y >= map->m_iHeight)
    return false;
  if (!recording_.Begin(view->GetDocument(), this, kCliffPlacingActionName)) return false;
  leftBusy = 1;
  const SCliffSquare* under = MapCliffSquare(map, x, y);
  if (under == nullptr) {
    leftBusy = 0;
    recording_.Cancel();
    return false;
  }
  // Built once for the whole stroke: pressing on a cell with two levels in increase mode gives
  // three, and dragging writes those three everywhere. Building it anew at each move would raise
  // cells again as the cursor passes over them.
  brushSquare_ = PrepareCliffBrushSquare(*under, SelectedLevel(), CliffBrushState().levelMode);
  // The brush stands at the press.
  ClearBrushWeights(view, false);
  SetBorderRadius(kCliffBrushBorderRadius);
  CliffLevelBrush().StampTextureBrush(view, x, y);
  if (!ApplyStroke(view, x, y)) {
    leftBusy = 0;
    if (recording_.IsOpen()) recording_.Cancel();
    return false;
  }
  view->Render(true);
  return true;
}

// Applies the prepared square at the weights the brush has now, within the open recording. Called
// by the press and by each drag step; false means that nothing more should be done for this step.
bool CCliffTool::ApplyStroke(CEditorView* view, LONG x, LONG y) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  BrushWeightMap* weights = ViewBrushWeights(view);
  CEditorDocument* document = view != nullptr ? view->GetDocument() : nullptr;
  SBrushRect rect{};
  // The rectangle is wider than the brush because the propagation also changes cells around it,
  // and these must be refreshed as well.
  if (map == nullptr || weights == nullptr || document == nullptr || !recording_.CanChange() ||
      !GetBrushRect(view, &rect, TextureBrushSize() + 6))
    return false;
  const SCliffBrushState& state = CliffBrushState();
  // With one vertex, the same level and one cliff set chosen, the stack would not change, so only
  // the object of the cell is chosen anew from that set.
  if (TextureBrushSize() == 1 && state.levelMode == kCliffSameLevel && cliffSetMask != 0) {
    // Set just for this one call and reset right after it; a return added in between would leave
    // the document set.
    SetCliffRecordingDocument(document);
    if (RerollCliffObject(map, x, y, SelectedLevel(), cliffSetMask)) recorded_ = true;
    SetCliffRecordingDocument(nullptr);
    return true;
  }
  SCliffStrokeSettings settings;
  settings.ramp = selectedLevel == 0;
  settings.levelMode = state.levelMode;
  settings.cliffSetMask = cliffSetMask;
  bool recorded = false;
  if (!ApplyCliffStroke(document, this, map, brushSquare_, weights->Data(), settings, buffers_, &recorded)) {
    leftBusy = 0;
    return false;
  }
  // Collected over the stroke, as a later step that changes nothing must not hide an earlier one
  // that did.
  recorded_ = recorded_ || recorded;
  if (!UpdateTerrainArea(view, 0, &rect)) {
    leftBusy = 0;
    return false;
  }
  return true;
}

void CCliffTool::OnLButtonUp(CEditorView* view, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/, bool /*inside*/) {
  // The stroke ended early, for example after a failed step; a recording still open is given up
  // here.
  if (leftBusy == 0) {
    if (recording_.IsOpen()) recording_.Cancel();
    return;
  }
  leftBusy = 0;
  // Without a recorded change the action is cancelled, so that a click without effect leaves no
  // empty step in the history.
  if (recorded_) {
    if (view != nullptr && view->GetDocument() != nullptr) view->GetDocument()->RedrawViews(true);
    recording_.End();
  } else {
    recording_.Cancel();
  }
}

std::int32_t CCliffTool::OnRButtonDown(CEditorView* /*view*/, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/,
                                       bool /*inside*/) {
  if (leftBusy == 0) return kEditRightNotHandled;
  // Cleared so that the later release of the left button finds no stroke to end.
  leftBusy = 0;
  recording_.Cancel();
  return kEditRightReleaseLeft;
}

// Swaps the squares of each block that comes in and leaves the costly rebuild to the end mode, so
// an action of many blocks is rebuilt once.
bool CCliffTool::ApplyUndoData(CEditorView* view, void* data, std::int32_t /*value*/, int mode) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  if (map == nullptr) return true;
  // Must run before the first swap: the scope covers tiles with levels, and a tile about to lose
  // its levels would no longer be found afterwards.
  if (IsBeginMode(mode)) ClearTileMarks(map, ETileMarkScope::TilesWithLevels);
  if (data != nullptr) ExchangeCliffStrokeBlock(map, data, IsRedoMode(mode));
  if (IsEndMode(mode)) {
    RebuildAfterUndo(map);
    // A cancelled stroke refreshes the area under the brush and the cursor's cell; undo and redo
    // may touch places far from the cursor, so they update and redraw everything.
    if (IsCancelMode(mode)) {
      UpdateTerrainArea(view, kAreaBrushRect, nullptr);
      view->RefreshCursorCell();
    } else {
      UpdateTerrainArea(view, 0, nullptr);
      if (view->GetDocument() != nullptr) view->GetDocument()->RedrawViews(true);
    }
  }
  return true;
}

// Draws only while the debug variable is on, and only for the visible cells. A cell may get
// several quads: its footprint mark, the changed mark and the colour of its top level.
void CCliffTool::GetStatusText(CEditorView* view, int x, int y) {
  if (view == nullptr) return;
  CMap* map = view->GetMap();
  if (!CliffDebugOverlayOn() || map == nullptr) return;
  const SGridSpanSet spans = VisibleSpans(view);
  GridRectIterator it;
  for (it.Init(&spans); !it.IsDone(); it.Next()) {
    const LONG cx = it.Column(), cy = it.Row();
    const SCliffSquare* square = MapCliffSquare(map, cx, cy);
    if (square == nullptr) continue;
    auto* editorMap = dynamic_cast<CEditorMap*>(map);
    if (editorMap != nullptr && editorMap->m_pFootprints != nullptr && editorMap->m_pFootprints->GetMark(cx, cy) != nullptr)
      AppendOverlayQuad(cx, cy, 0xC000FFFFu);
    if ((square->flags & kCliffSquareChanged) != 0) AppendOverlayQuad(cx, cy, 0x8040FF20u);
    if (square->levelCount > 0) AppendOverlayQuad(cx, cy, TopLevelColour(square->Top()));
  }
  // The cursor may be off the map, where there is no tile to outline or describe.
  if (x >= 0 && y >= 0 && x < map->m_iWidth && y < map->m_iHeight) {
    const LONG tx = TileOrigin(x), ty = TileOrigin(y);
    // Bit 0 of k steps in x and bit 1 in y, so k = 3 is the cell at tx + 1, ty + 1 and the four
    // quads cover the 2 x 2 tile.
    for (int k = 0; k < 4; ++k) AppendOverlayQuad(tx + (k & 1), ty + (k >> 1), 0xFFFF0000u);
    // Passed through "%s" because level names in the line may contain a percent sign.
    SetStatusTextF(0, "%s", CliffDebugStatusLine(map, x, y).c_str());
  }
  SubmitOverlay(view, true);
}
