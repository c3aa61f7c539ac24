/*
 * Keeps a selection of map cells as one byte per cell, paints it with square or round stamps or
 * marks it by cliff level, and draws it over the view. A press starts a stroke, moves stamp
 * further cells, and the overlay shows the stored bytes and then a preview stamped into the view's
 * brush weights. Most helpers take the buffer as an argument, so the same code serves the
 * selection and the preview; for the clear and stamp helpers a null buffer means the preview
 * weights. The option table ties check boxes to global flags, and the cliff level flag among them
 * decides whether a press paints or selects by level.
 */
#include "editor/tools/GeneralSelection.h"

#include <algorithm>

#include "editor/data/EditorMap.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/tools/BrushAreas.h"
#include "editor/tools/BrushBase.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Input.h"
#include "world/map/Map.h"

// While set, a press selects by cliff level, no cell brush is active and the overlay shows the
// level hover instead of the brush preview.
bool g_bGeneralCliffLevelSelect = false;
bool g_bCopyTextures = true;
bool g_bCopyCustomColors = true;
bool g_bCopyHeights = true;
bool g_bCopyCliffs = true;
bool g_bCopyPassability = true;
bool g_bCopyLights = true;
bool g_bCopyBuildings = true;
bool g_bCopyGroundUnits = true;
bool g_bCopyAirUnits = true;
bool g_bCopyObjects = true;
bool g_bCopyAmbientSounds = true;
bool g_bRotateFacing = true;
bool g_bKeepCliffVariations = false;

// ResetOptions, OnCommand and GeneralCopyLayers all run off this table, so a new box needs a row
// here and a larger array size here and in the header. The initial values of the flags above match
// the default column; keep the two in step.
const SGeneralSelectionOption g_GeneralSelectionOptions[14] = {
    {&g_bGeneralCliffLevelSelect, kGeneralCliffLevelCheck, "Cliff level select mode", false, 0},
    {&g_bCopyTextures, 1838, "Textures", true, kCopyTextures},
    {&g_bCopyCustomColors, 1845, "Custom colors", true, kCopyCustomColors},
    {&g_bCopyHeights, 1839, "Heights", true, kCopyHeights},
    {&g_bCopyCliffs, 1840, "Cliffs", true, kCopyCliffs},
    {&g_bCopyPassability, 1854, "Weather zones", true, kCopyPassability},
    {&g_bCopyLights, 1846, "Lights", true, kCopyLights},
    {&g_bCopyBuildings, 1841, "Buildings", true, kCopyBuildings},
    {&g_bCopyGroundUnits, 1842, "Ground units", true, kCopyGroundUnits},
    {&g_bCopyAirUnits, 1843, "Air units", true, kCopyAirUnits},
    {&g_bCopyObjects, 1844, "Objects", true, kCopyObjects},
    {&g_bCopyAmbientSounds, 2019, "Ambient sounds", true, kCopyAmbientSounds},
    {&g_bRotateFacing, 1849, "Rotate facing", true, 0},
    {&g_bKeepCliffVariations, 1856, "Keep cliff variations", false, 0},
};

namespace {

PFNGENERALTRANSFORM g_pfnGeneralTransform = nullptr;
PFNGENERALMIRRORING g_pfnGeneralMirroring = nullptr;

// The member pointer lets both selections share these checks. Callers index by x + y * width
// without asking for the size, so a buffer that doesn't hold exactly one byte per cell is refused
// with null. A null map also ends here, as dynamic_cast of null gives null.
BYTE* CellBytesOf(CMap* map, std::vector<BYTE> CEditorMap::*member) {
  auto* editorMap = dynamic_cast<CEditorMap*>(map);
  if (editorMap == nullptr || editorMap->m_iWidth <= 0 || editorMap->m_iHeight <= 0) return nullptr;
  std::vector<BYTE>& bytes = editorMap->*member;
  if (bytes.size() != static_cast<std::size_t>(editorMap->m_iWidth) * static_cast<std::size_t>(editorMap->m_iHeight))
    return nullptr;
  return bytes.data();
}

std::size_t CellCount(const CMap* map) {
  return static_cast<std::size_t>(map->m_iWidth) * static_cast<std::size_t>(map->m_iHeight);
}

void SetGeneralSelectionBrush() { SetActiveEditBrush(g_bGeneralCliffLevelSelect ? nullptr : &CellBrush()); }

// Row by row, without a bounds check: at width 64, cell (3,2) is byte 131. Callers must clip
// first.
void SetCell(BYTE* cells, LONG width, LONG x, LONG y, BYTE value) { cells[x + y * width] = value; }

}  // namespace

// Rows with layer 0 are modes, not layers, and add nothing. With the default values the result is
// 0xFDF.
std::uint32_t GeneralCopyLayers() {
  std::uint32_t layers = 0;
  for (const SGeneralSelectionOption& option : g_GeneralSelectionOptions)
    if (option.layer != 0 && *option.option) layers |= option.layer;
  return layers;
}

void SetGeneralSelectionReceivers(PFNGENERALTRANSFORM transform, PFNGENERALMIRRORING mirroring) {
  g_pfnGeneralTransform = transform;
  g_pfnGeneralMirroring = mirroring;
}

BYTE* GeneralSelectionBytes(CMap* map) { return CellBytesOf(map, &CEditorMap::m_GeneralSelection); }
BYTE* CliffSelectionBytes(CMap* map) { return CellBytesOf(map, &CEditorMap::m_CliffSelectionMask); }

// ---------------------------------------------------------------- cell brush

CTerrainBrush& CellBrush() {
  static CTerrainBrush brush;
  return brush;
}

// A non-null buffer must hold one byte for each cell of the view's map, as that many are zeroed.
void ClearCellWeights(CEditorView* view, BYTE* buffer) {
  if (buffer == nullptr) {
    if (BrushWeightMap* weights = ViewBrushWeights(view)) weights->Clear(true);
    return;
  }
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  if (map != nullptr) std::fill(buffer, buffer + CellCount(map), BYTE{0});
}

void StampCellFootprint(BYTE* cells, LONG width, LONG height, LONG x, LONG y, int size, int type, bool erase) {
  if (cells == nullptr || width <= 0 || height <= 0) return;
  const BYTE v = erase ? 0 : 255;
  if (type == kBrushSquare) {
    // The centre is moved so that centre minus size is odd, which makes the square cover whole
    // odd-aligned 2 x 2 blocks. With size 2, x = 4 becomes 5 and x = 5 stays, so both paint
    // columns 3 to 6.
    const bool sameParity = ((size ^ x) & 1) == 0;
    const bool sameParityY = ((size ^ y) & 1) == 0;
    const LONG cx = sameParity ? x + 1 : x;
    const LONG cy = sameParityY ? y + 1 : y;
    // The bounds 1 and height - 1 (exclusive) leave the outer ring of cells unpainted; the columns
    // are limited likewise.
    for (LONG r = std::max<LONG>(1, cy - size); r < std::min<LONG>(height - 1, cy + size); ++r)
      for (LONG c = std::max<LONG>(1, cx - size); c < std::min<LONG>(width - 1, cx + size); ++c)
        SetCell(cells, width, c, r, v);
    return;
  }
  // Sizes 1 and 2 both give R = 3. The centre is then moved, by one at most, to the parity of R,
  // so neighbouring cells of one block give the same circle.
  const LONG R = (size <= 1 ? 2 : size) + 1;
  const LONG cx = ((R ^ x) & 1) == 0 ? x : x - 1;
  const LONG cy = ((R ^ y) & 1) == 0 ? y : y - 1;
  const LONG x0 = std::max<LONG>(0, cx - R), x1 = std::min<LONG>(width - 1, cx + R);
  const LONG y0 = std::max<LONG>(0, cy - R), y1 = std::min<LONG>(height - 1, cy + R);
  // The radius is R - 2.5, squared to compare without a root. Size 2 gives 0.25 and a single
  // block; size 3 gives R = 4 and 2.25, which admits the four blocks at squared distance 2; size 4
  // gives 6.25, which admits a cross of five blocks but not the corners at 8.
  const float limit = (static_cast<float>(R) - 2.5f) * (static_cast<float>(R) - 2.5f);
  for (LONG r = y0 + 1; r < y1 - 1; ++r) {
    // Only odd rows and columns are tested, since each hit writes a full 2 x 2 block from there.
    // The loop ends keep c + 1 and r + 1 at most width - 2 and height - 2, off the outer ring.
    if ((r & 1) == 0) continue;
    for (LONG c = x0 + 1; c < x1 - 1; ++c) {
      if ((c & 1) == 0) continue;
      const float d = static_cast<float>((c - cx) * (c - cx) + (r - cy) * (r - cy));
      if (limit < d) continue;
      SetCell(cells, width, c, r, v);
      SetCell(cells, width, c + 1, r, v);
      SetCell(cells, width, c, r + 1, v);
      SetCell(cells, width, c + 1, r + 1, v);
    }
  }
}

void StampCellBrush(CEditorView* view, LONG x, LONG y, int size, BYTE* buffer, bool erase) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  if (map == nullptr) return;
  BrushWeightMap* weights = nullptr;
  if (buffer == nullptr) {
    weights = ViewBrushWeights(view);
    if (weights == nullptr) return;
    // From here on the weights are addressed with the map's width as row length. DrawCellOverlay
    // reads them back the same way, so the two must agree.
    buffer = weights->Data();
  }
  // Any type other than square is stamped as a circle.
  const int type = BrushOptions().terrainType == kBrushSquare ? kBrushSquare : kBrushCircle;
  StampCellFootprint(buffer, map->m_iWidth, map->m_iHeight, x, y, size, type, erase);
  // Cell indexing does not follow the vertex box: the next clear covers all.
  if (weights != nullptr) weights->Touch({0, 0, weights->Width(), weights->Height()});
}

void DrawCellOverlay(CEditorView* view, const BYTE* buffer, bool selected) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  if (map == nullptr || buffer == nullptr) return;
  // The OR sets the top alpha bit, so the overlay colour has an alpha of at least 128 whatever the
  // configured mark colour gives.
  const D3DCOLOR colour =
      MarkColourToArgb(selected ? BrushMarkColours().selection : BrushMarkColours().brushSquare) | 0x80000000u;
  const SGridSpanSet set = VisibleSpans(view);
  GridRectIterator it;
  for (it.Init(&set); !it.IsDone(); it.Next()) {
    const LONG x = it.Column(), y = it.Row();
    // Must come before the buffer is read, as a span cell outside the map would index beyond it.
    if (x < 0 || y < 0 || x >= map->m_iWidth || y >= map->m_iHeight) continue;
    if (buffer[x + y * map->m_iWidth] != 0) AppendOverlayQuad(x, y, colour);
  }
  SubmitOverlay(view, true);
}

bool HasGeneralSelection(CEditorView* view, const BYTE* buffer) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  if (map == nullptr || buffer == nullptr) return false;
  const std::size_t count = CellCount(map);
  return std::any_of(buffer, buffer + count, [](BYTE b) { return b != 0; });
}

// ---------------------------------------------------------------- cell operations

void MarkCellBlock(BYTE* cells, LONG width, LONG height, LONG x, LONG y, bool erase) {
  if (cells == nullptr) return;
  // Rounds down to an odd coordinate: 5 and 6 both give 5. Cell 0 gives -1 and is rejected below.
  const LONG a = (x - 1) | 1;
  const LONG b = (y - 1) | 1;
  // The block also covers a + 1 and b + 1, so the last start allowed is width - 3: at width 64
  // that is 61, covering 61 and 62. A block that would reach the ring is dropped whole, not
  // clipped.
  if (a < 1 || a > width - 3 || b < 1 || b > height - 3) return;
  const BYTE v = erase ? 0 : 255;
  SetCell(cells, width, a, b, v);
  SetCell(cells, width, a + 1, b, v);
  SetCell(cells, width, a, b + 1, v);
  SetCell(cells, width, a + 1, b + 1, v);
}

void SelectInnerCells(BYTE* cells, LONG width, LONG height) {
  // The size test matters because a negative width or height would turn into a huge count in the
  // fill below.
  if (cells == nullptr || width <= 0 || height <= 0) return;
  std::fill(cells, cells + static_cast<std::size_t>(width) * static_cast<std::size_t>(height), BYTE{0});
  for (LONG y = 1; y <= height - 2; ++y)
    for (LONG x = 1; x <= width - 2; ++x) SetCell(cells, width, x, y, 255);
}

// Swaps 0 and 255, so bytes stay within the two values the stamps write. The outer ring is left as
// it is; inverting a cleared buffer therefore equals SelectInnerCells.
void InvertInnerCells(BYTE* cells, LONG width, LONG height) {
  if (cells == nullptr) return;
  for (LONG y = 1; y <= height - 2; ++y)
    for (LONG x = 1; x <= width - 2; ++x) cells[x + y * width] = static_cast<BYTE>(~cells[x + y * width]);
}

// True also promises a non-null view and map, which callers rely on when they use the view right
// after this test.
bool CellOnMap(CEditorView* view, int x, int y) {
  const CMap* map = view != nullptr ? view->GetMap() : nullptr;
  return map != nullptr && x >= 0 && y >= 0 && x < map->m_iWidth && y < map->m_iHeight;
}

bool BeginCellStroke(CEditorView* view, int x, int y, std::uint32_t keyFlags, BYTE* buffer) {
  // A null buffer has to stop here, or the calls below would clear and stamp the preview weights
  // instead.
  if (!CellOnMap(view, x, y) || buffer == nullptr) return false;
  // Ctrl and Alt both keep what is already selected: Ctrl adds to it, Alt erases from it, and with
  // both held Alt decides.
  if ((keyFlags & (kEditKeyCtrl | kEditKeyAlt)) == 0) ClearCellWeights(view, buffer);
  StampCellBrush(view, x, y, TerrainBrushSize(), buffer, (keyFlags & kEditKeyAlt) != 0);
  return true;
}

void DrawCellToolOverlay(CEditorView* view, const POINT* cursor, int x, int y, const BYTE* selection,
                         bool cliffLevelMode, bool busy) {
  // The stored selection goes first, in every mode, and the hover or brush preview is drawn after
  // it.
  DrawCellOverlay(view, selection, true);
  if (cliffLevelMode) {
    if (cursor != nullptr) DrawCliffLevelHover(view, *cursor);
    return;
  }
  // No preview during a stroke, when the cells being painted already show as selection.
  if (busy || !CellOnMap(view, x, y) || !view->IsEditable()) return;
  // The weights still hold the footprint of the last preview; without this clear the brush would
  // leave a trail behind the cursor.
  ClearCellWeights(view, nullptr);
  StampCellBrush(view, x, y, TerrainBrushSize(), nullptr, false);
  if (BrushWeightMap* weights = ViewBrushWeights(view)) DrawCellOverlay(view, weights->Data(), false);
}

// ---------------------------------------------------------------- handler

void CCellCliffLevelHandler::Begin(CEditorView* view, bool clear) {
  if (clear && view != nullptr) ClearCellWeights(view, GeneralSelectionBytes(view->GetMap()));
}

void CCellCliffLevelHandler::Mark(CEditorView* view, LONG x, LONG y, bool deselect) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  // Marks the whole odd-aligned block around the cell, so reporting several cells of one block has
  // the same effect as reporting one. A null buffer is passed on and ignored by MarkCellBlock.
  if (map != nullptr) MarkCellBlock(GeneralSelectionBytes(map), map->m_iWidth, map->m_iHeight, x, y, deselect);
}

// ---------------------------------------------------------------- tool

CGeneralSelectionTool& GeneralSelectionTool() {
  static CGeneralSelectionTool tool;
  return tool;
}

void CGeneralSelectionTool::ResetOptions() {
  // Writes only the flags; the check boxes themselves are not touched here.
  for (const SGeneralSelectionOption& option : g_GeneralSelectionOptions) *option.option = option.defaultValue;
}

bool CGeneralSelectionTool::OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view,
                                      LRESULT* /*result*/) {
  // Every path returns false, including those that have acted on the command.
  if (message != WM_COMMAND) return false;
  const int control = LOWORD(wParam);
  switch (control) {
    case kGeneralHorizontalFlip:
    case kGeneralVerticalFlip:
    case kGeneralRotateLeft:
    case kGeneralRotateRight: {
      if (view == nullptr) return false;
      // The receiver's transform numbers are 0 horizontal flip, 1 vertical flip, 2 rotate left and
      // 3 rotate right.
      const int transform = control == kGeneralHorizontalFlip ? 0
                            : control == kGeneralVerticalFlip ? 1
                            : control == kGeneralRotateLeft   ? 2
                                                              : 3;
      if (g_pfnGeneralTransform != nullptr) g_pfnGeneralTransform(view, transform);
      return false;
    }
    case kGeneralMoreMirroring:
      if (view != nullptr && g_pfnGeneralMirroring != nullptr) g_pfnGeneralMirroring(view);
      return false;
    default: break;
  }
  for (const SGeneralSelectionOption& option : g_GeneralSelectionOptions) {
    if (option.control != control) continue;
    // Has to run before the brush is chosen below, because that choice reads the flag whose
    // address is passed here.
    ReadCliffLevelModeBox(lParam, window, control, option.option);
    // Another current tool keeps its own brush.
    if (control == kGeneralCliffLevelCheck && view != nullptr && g_pCurrentEditTool == this)
      SetGeneralSelectionBrush();
  }
  return false;
}

void CGeneralSelectionTool::Activate(CEditorView* view, bool active) {
  if (window != nullptr) CheckDlgButton(window, kGeneralSelectionButton, active ? BST_CHECKED : BST_UNCHECKED);
  if (active) {
    SetGeneralSelectionBrush();
    return;
  }
  // Only the brush preview is cleared. The selection itself stays on the map when another tool
  // takes over.
  if (view != nullptr) ClearCellWeights(view, nullptr);
  SetActiveEditBrush(nullptr);
}

bool CGeneralSelectionTool::OnMouseMove(CEditorView* view, int x, int y, int dx, int dy, std::uint32_t keyFlags,
                                        bool inside) {
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  // The order matters: CellOnMap proves the view non-null before its map is used. The key flag is
  // tested besides leftBusy, so moves without the button held paint nothing. Alt is read on each
  // move, so a stroke can change between painting and erasing, and nothing is cleared here.
  if (leftBusy != 0 && inside && CellOnMap(view, x, y) && (dx != 0 || dy != 0) &&
      (keyFlags & kEditKeyLeftButton) != 0)
    StampCellBrush(view, x, y, TerrainBrushSize(), GeneralSelectionBytes(view->GetMap()),
                   (keyFlags & kEditKeyAlt) != 0);
  return true;
}

bool CGeneralSelectionTool::OnLButtonDownEx(CEditorView* view, const POINT* point, int x, int y,
                                            std::uint32_t keyFlags, bool /*doubleClick*/) {
  // Returns before leftBusy is set, so later moves and the release do nothing in this mode.
  if (g_bGeneralCliffLevelSelect) {
    if (point != nullptr) SelectCliffLevel(&cliffLevelHandler, view, *point);
    return false;
  }
  // Set even when the press is off the map: a stroke dragged in from outside still paints, but the
  // old selection is not cleared first.
  leftBusy = 1;
  if (CellOnMap(view, x, y)) BeginCellStroke(view, x, y, keyFlags, GeneralSelectionBytes(view->GetMap()));
  return true;
}

void CGeneralSelectionTool::OnLButtonUp(CEditorView* view, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/,
                                        bool /*inside*/) {
  // Without a stroke under way there is nothing to end, so a release after a cliff level click or
  // a right press asks for no redraw.
  if (leftBusy == 0) return;
  leftBusy = 0;
  if (view != nullptr && view->GetDocument() != nullptr) view->GetDocument()->RedrawViews(false);
}

std::int32_t CGeneralSelectionTool::OnRButtonDown(CEditorView* /*view*/, int /*x*/, int /*y*/,
                                                  std::uint32_t /*keyFlags*/, bool /*inside*/) {
  if (leftBusy == 0) return kEditRightNotHandled;
  // Ends the stroke but doesn't undo it: cells painted so far stay selected.
  leftBusy = 0;
  return kEditRightReleaseLeft;
}

void CGeneralSelectionTool::GetStatusTextEx(CEditorView* view, const POINT* cursor, int x, int y) {
  // Despite the method's name this draws the overlay and sets no text. Passing leftBusy hides the
  // brush preview while painting.
  DrawCellToolOverlay(view, cursor, x, y, view != nullptr ? GeneralSelectionBytes(view->GetMap()) : nullptr,
                      g_bGeneralCliffLevelSelect, leftBusy != 0);
}

void CGeneralSelectionTool::SelectAll(CEditorView* view) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  if (map != nullptr) SelectInnerCells(GeneralSelectionBytes(map), map->m_iWidth, map->m_iHeight);
}

void CGeneralSelectionTool::ClearSelection(CEditorView* view) {
  // Zeroes the whole buffer, outer ring included, unlike the inversion, which skips the ring.
  if (view != nullptr) ClearCellWeights(view, GeneralSelectionBytes(view->GetMap()));
}

void CGeneralSelectionTool::InvertSelection(CEditorView* view) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  if (map != nullptr) InvertInnerCells(GeneralSelectionBytes(map), map->m_iWidth, map->m_iHeight);
}
