/*
 * Edits the chosen bits of the map's passability bytes by brush strokes, by clearing or inverting
 * the whole map, or by cliff level. Each way asks for an undo block before it changes a byte. A
 * stroke saves a cell's old byte the first time it meets the cell and marks the cell in its flags,
 * so the marks have to be off when a stroke starts and are taken off when it ends or is cancelled.
 * Whole-map actions save the array, or just the mask for an inversion. The mask and the cliff
 * level switch are one shared state that the list, the settings, the tool and the level handler
 * use.
 */
#include "editor/terrain/Passability.h"

#include <algorithm>
#include <cstring>

#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorSettingsArchive.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/ToolPalette.h"
#include "editor/tools/BrushAreas.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/TextureBrush.h"
#include "editor/tools/UndoRecording.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32ListControls.h"
#include "platform/win32/Win32Windows.h"
#include "world/map/Map.h"

namespace {

constexpr std::size_t kPassRecordsAt = 2;
constexpr std::size_t kPassRecordBytes = 12;

SPassabilityOptions g_PassabilityOptions;
CPassabilityTool g_PassabilityTool;
CPassabilityLevelHandler g_PassabilityLevelHandler;
// Open from the button press to its release or cancel, with one block per step that meets new
// cells; whole-map actions use a recording of their own.
UndoRecording g_PassabilityStroke;

// The bit travels as the list item's data, so the mask doesn't depend on the order of the rows.
const struct {
  const char* text;
  BYTE bit;
} kPassabilityEntries[] = {
    {"Not buildable", kPassNotBuildable}, {"Not passable ground", kPassNotGround}, {"Not passable air", kPassNotAir}};

std::size_t PassCellCount(const CMap* map) {
  return static_cast<std::size_t>(map->m_iWidth) * static_cast<std::size_t>(map->m_iHeight);
}

}  // namespace

// The mark sits in the cell's ucFlags. Its value 0x08 equals kPassNotGround, but that bit belongs
// to the separate passability byte, which isn't touched here.
void ClearPassabilityMarks(CMap* map) {
  if (map == nullptr || map->m_pCells == nullptr) return;
  for (std::size_t i = 0; i < PassCellCount(map); ++i)
    map->m_pCells[i].ucFlags &= static_cast<BYTE>(~kCellPassabilityRecorded);
}

namespace {

void RedrawPassability(CEditorView* view) {
  if (view != nullptr) view->Render(true);
}

void SetPassabilityBrush() {
  SetActiveEditBrush(g_PassabilityOptions.cliffLevelMode ? nullptr : &TextureBrush());
}

}  // namespace

SPassabilityOptions& PassabilityOptions() { return g_PassabilityOptions; }
void ResetPassabilityOptions() { g_PassabilityOptions = SPassabilityOptions{}; }

namespace {

constexpr std::uint32_t kPassabilitySettingsBlock = 20;
constexpr std::uint32_t kPassabilitySheetBlock = 70;
constexpr BYTE kPassabilityBits = kPassNotBuildable | kPassNotGround | kPassNotAir;

SSettingValue* PassabilitySetting(std::uint32_t tag) {
  return EditorSetting(kPassabilitySettingsBlock, kPassabilitySheetBlock, tag);
}

}  // namespace

void LoadPassabilityOptionsFromSettings() {
  SPassabilityOptions& o = g_PassabilityOptions;
  const SSettingValue* mask = PassabilitySetting(passability_settings::kMask);
  const SSettingValue* mode = PassabilitySetting(passability_settings::kCliffLevelMode);
  o.mask = mask != nullptr ? static_cast<BYTE>(mask->number & kPassabilityBits) : 0;
  o.cliffLevelMode = mode != nullptr && mode->number != 0;
}

void StorePassabilityOptionsInSettings() {
  const SPassabilityOptions& o = g_PassabilityOptions;
  if (SSettingValue* mask = PassabilitySetting(passability_settings::kMask)) mask->number = o.mask & kPassabilityBits;
  if (SSettingValue* mode = PassabilitySetting(passability_settings::kCliffLevelMode))
    mode->number = o.cliffLevelMode ? 1 : 0;
}
CPassabilityTool& PassabilityTool() { return g_PassabilityTool; }
CPassabilityLevelHandler& PassabilityLevelHandler() { return g_PassabilityLevelHandler; }

BYTE* PassabilityBytes(CMap* map) { return map != nullptr ? map->m_pCellBytes : nullptr; }

bool RecordWholePassability(CEditorView* view, const char* name) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  BYTE* bytes = PassabilityBytes(map);
  if (bytes == nullptr) return false;
  UndoRecording recording;
  if (!recording.Begin(view->GetDocument(), &g_PassabilityTool, name)) return false;
  const std::size_t count = PassCellCount(map);
  // The copy is taken before the caller changes a byte. A map of 128 x 96 cells needs a block of
  // 12290 bytes.
  auto* block = static_cast<BYTE*>(recording.AddBlock(static_cast<std::int32_t>(count + kPassRecordsAt)));
  if (!recording.CanChange()) return false;
  if (block != nullptr) {
    block[0] = kPassBlockArray;
    block[1] = 0;
    std::memcpy(block + kPassRecordsAt, bytes, count);
  }
  recording.End();
  return true;
}

// ------------------------------------------------------------ level handler

void CPassabilityLevelHandler::Begin(CEditorView* view, bool clear) {
  BYTE* bytes = PassabilityBytes(view != nullptr ? view->GetMap() : nullptr);
  // A refused recording leaves the cells as they are: the marks that
  // follow change nothing either.
  active_ = RecordWholePassability(view, kPassabilityCliffLevelName);
  // Past this test view and bytes aren't null, as the recording fails without them.
  if (!active_ || !clear) return;
  // Clearing first makes the new selection replace the old marks; bits outside the mask stay, as a
  // mask of 0x04 gives keep = 0xFB.
  const BYTE keep = static_cast<BYTE>(~g_PassabilityOptions.mask);
  const std::size_t count = PassCellCount(view->GetMap());
  for (std::size_t i = 0; i < count; ++i) bytes[i] &= keep;
}

// No undo is recorded per cell, since Begin has copied the whole array. Positions off the map are
// ignored before the index is formed.
void CPassabilityLevelHandler::Mark(CEditorView* view, LONG x, LONG y, bool deselect) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  BYTE* bytes = PassabilityBytes(map);
  if (!active_ || bytes == nullptr || x < 0 || y < 0 || x >= map->m_iWidth || y >= map->m_iHeight) return;
  BYTE& cell = bytes[x + y * map->m_iWidth];
  if (deselect)
    cell &= static_cast<BYTE>(~g_PassabilityOptions.mask);
  else
    cell |= g_PassabilityOptions.mask;
}

// ------------------------------------------------------------ the tool

void CPassabilityTool::Shutdown() {
  g_PassabilityStroke.Forget();
  leftBusy = rightBusy = 0;
}

HWND CPassabilityTool::List() const {
  return window != nullptr ? FindPaletteControl(window, kPassabilityList) : nullptr;
}

void CPassabilityTool::InitPalette() {
  HWND list = List();
  if (list == nullptr) return;
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (const auto& entry : kPassabilityEntries) {
    const LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.text));
    if (at < 0) continue;
    SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(at), entry.bit);
    SendMessageA(list, LB_SETSEL, (g_PassabilityOptions.mask & entry.bit) != 0 ? TRUE : FALSE, at);
  }
}

void CPassabilityTool::ReadMaskFromList() {
  HWND list = List();
  if (list == nullptr) return;
  BYTE mask = 0;
  const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
  // LB_GETSEL is positive for a selected row and negative on an error, which counts as not
  // selected. The first and third entries together give 0x04 | 0x10 = 0x14.
  for (LRESULT i = 0; i < count; ++i)
    if (SendMessageA(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0)
      mask |= static_cast<BYTE>(SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
  g_PassabilityOptions.mask = mask;
}

bool CPassabilityTool::OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* /*result*/) {
  if (message != WM_COMMAND || view == nullptr) return false;
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (id == kPassabilityList) {
    if (code == LBN_SELCHANGE) {
      ReadMaskFromList();
      SelectEditTool(kPassabilityToolButton);
      RedrawPassability(view);
    }
    return true;
  }
  if (code != BN_CLICKED) return false;
  if (id == kPassabilityClearButton) {
    ClearAll(view);
    RedrawPassability(view);
    return true;
  }
  if (id == kPassabilityInvertButton) {
    InvertAll(view);
    RedrawPassability(view);
    return true;
  }
  if (id == kPassabilityCliffLevelCheck) {
    ReadCliffLevelModeBox(lParam, window, kPassabilityCliffLevelCheck, &g_PassabilityOptions.cliffLevelMode);
    // Another tool's brush is left alone; Activate sets this one when the tool is chosen.
    if (g_pCurrentEditTool == this) SetPassabilityBrush();
    return true;
  }
  return false;
}

bool CPassabilityTool::ClearAll(CEditorView* view) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  BYTE* bytes = PassabilityBytes(map);
  if (bytes == nullptr || !RecordWholePassability(view, kPassabilityClearName)) return false;
  const BYTE keep = static_cast<BYTE>(~g_PassabilityOptions.mask);
  const std::size_t count = PassCellCount(map);
  for (std::size_t i = 0; i < count; ++i) bytes[i] &= keep;
  return true;
}

bool CPassabilityTool::InvertAll(CEditorView* view) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  BYTE* bytes = PassabilityBytes(map);
  if (bytes == nullptr) return false;
  UndoRecording recording;
  if (!recording.Begin(view->GetDocument(), this, kPassabilityInvertName)) return false;
  // XOR with the same mask restores the bytes, so the mask stands in for a copy of the map: 0x14 ^
  // 0x0C = 0x18, and 0x18 ^ 0x0C = 0x14. It is stored because the option may differ by the time of
  // the undo.
  auto* block = static_cast<BYTE*>(recording.AddBlock(2));
  if (!recording.CanChange()) return false;
  if (block != nullptr) {
    block[0] = kPassBlockInvert;
    block[1] = g_PassabilityOptions.mask;
  }
  recording.End();
  const std::size_t count = PassCellCount(map);
  for (std::size_t i = 0; i < count; ++i) bytes[i] ^= g_PassabilityOptions.mask;
  return true;
}

// Fills two lists: cells gets each cell of the circle, to be painted, and records only those
// without the stroke's mark, to be saved. Both are emptied first, so a map without the arrays
// gives two empty lists.
void CollectPassabilityCircle(CMap& map, LONG x, LONG y, int r, std::vector<SPassabilityRecord>& records,
                              std::vector<LONG>& cells) {
  records.clear();
  cells.clear();
  const BYTE* bytes = PassabilityBytes(&map);
  if (bytes == nullptr || map.m_pCells == nullptr) return;
  const LONG width = map.m_iWidth;
  records.reserve(static_cast<std::size_t>(r) * static_cast<std::size_t>(r));
  // Radius 1 gives the one cell (x, y), radius 2 nine cells.
  ForEachCircleCell(width, map.m_iHeight, x, y, r, [&](LONG cx, LONG cy) {
    cells.push_back(cx + cy * width);
    if ((map.GetCell(cx, cy)->ucFlags & kCellPassabilityRecorded) == 0) records.push_back({cx, cy, bytes[cx + cy * width]});
  });
}

// The block must hold PassabilityRecordBlockSize bytes. Two records take 38: they lie at 2 and 14,
// the end mark at 26, and the last 8 bytes stay zero.
void WritePassabilityRecords(BYTE* block, const std::vector<SPassabilityRecord>& records) {
  std::memset(block, 0, PassabilityRecordBlockSize(records.size()));
  block[0] = kPassBlockRecords;
  BYTE* at = block + kPassRecordsAt;
  for (const SPassabilityRecord& record : records) {
    // Records begin at offset 2 and so aren't aligned for 32-bit access; hence the byte copies.
    std::memcpy(at, &record.x, 4);
    std::memcpy(at + 4, &record.y, 4);
    at[8] = record.old;
    at += kPassRecordBytes;
  }
  const std::int32_t end = -1;
  std::memcpy(at, &end, 4);
}

// Must wait until the step's block has been granted: a mark set earlier would keep the cell's old
// byte out of the stroke.
void MarkPassabilityRecorded(CMap& map, const std::vector<SPassabilityRecord>& records) {
  for (const SPassabilityRecord& record : records) map.GetCell(record.x, record.y)->ucFlags |= kCellPassabilityRecorded;
}

// Setting or clearing a bit twice changes nothing more, so the circles of a stroke may overlap.
// Mask 0x04 turns 0x18 into 0x1C and, with clear, back into 0x18.
void ApplyPassabilityCells(BYTE* bytes, const std::vector<LONG>& cells, BYTE mask, bool clear) {
  const BYTE keep = static_cast<BYTE>(~mask);
  if (clear) {
    for (LONG i : cells) bytes[i] &= keep;
  } else {
    for (LONG i : cells) bytes[i] |= mask;
  }
}

bool CPassabilityTool::PaintCircle(CEditorView* view, LONG x, LONG y, int r, BYTE mask, std::uint32_t keyFlags) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  BYTE* bytes = PassabilityBytes(map);
  if (bytes == nullptr || map->m_pCells == nullptr) return true;
  std::vector<SPassabilityRecord> records;
  std::vector<LONG> cells;
  CollectPassabilityCircle(*map, x, y, r, records, cells);
  // The old bytes are recorded before anything changes.
  if (!records.empty()) {
    const std::size_t size = PassabilityRecordBlockSize(records.size());
    auto* block = static_cast<BYTE*>(g_PassabilityStroke.AddBlock(static_cast<std::int32_t>(size)));
    // A refusal leaves the cells of this step unpainted and ends the dragging, so that later moves
    // paint nothing.
    if (!g_PassabilityStroke.CanChange()) {
      leftBusy = 0;
      return false;
    }
    if (block != nullptr) WritePassabilityRecords(block, records);
    MarkPassabilityRecorded(*map, records);
  }
  // The whole circle is painted, including cells recorded earlier in the stroke, so pressing Shift
  // midway can take off bits just set.
  ApplyPassabilityCells(bytes, cells, mask, (keyFlags & kEditKeyShift) != 0);
  return true;
}

// Saved bytes are swapped with the map, not copied over it: afterwards the block holds the bytes
// it replaced, so the same block serves undo and then redo. An inversion needs no swap, as XOR
// undoes itself.
bool CPassabilityTool::ApplyUndoData(CEditorView* view, void* data, std::int32_t /*value*/, int mode) {
  if (IsEndMode(mode)) {
    RedrawPassability(view);
    return true;
  }
  if (!IsBlockMode(mode) || data == nullptr) return true;
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  BYTE* bytes = PassabilityBytes(map);
  if (bytes == nullptr) return false;
  auto* block = static_cast<BYTE*>(data);
  const std::size_t count = PassCellCount(map);
  switch (block[0]) {
    case kPassBlockRecords:
      for (BYTE* at = block + kPassRecordsAt;; at += kPassRecordBytes) {
        std::int32_t x = 0, y = 0;
        std::memcpy(&x, at, 4);
        // Checked before y is read, since the end mark is an x alone.
        if (x == -1) break;
        std::memcpy(&y, at + 4, 4);
        if (x < 0 || y < 0 || x >= map->m_iWidth || y >= map->m_iHeight) return false;
        // The marks keep a cell to one record per stroke, so the result doesn't depend on the
        // order in which the steps are swapped.
        std::swap(at[8], bytes[x + y * map->m_iWidth]);
      }
      return true;
    case kPassBlockArray:
      std::swap_ranges(block + kPassRecordsAt, block + kPassRecordsAt + count, bytes);
      return true;
    case kPassBlockInvert:
      for (std::size_t i = 0; i < count; ++i) bytes[i] ^= block[1];
      return true;
    default:
      return false;
  }
}

void CPassabilityTool::Activate(CEditorView* /*view*/, bool active) {
  if (active) {
    SetPassabilityBrush();
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    return;
  }
  SetActiveEditBrush(nullptr);
}

bool CPassabilityTool::OnMouseMove(CEditorView* view, int x, int y, int /*dx*/, int /*dy*/, std::uint32_t keyFlags,
                                   bool inside) {
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  if (leftBusy != 0 && inside && map != nullptr && x >= 0 && y >= 0 && x < map->m_iWidth && y < map->m_iHeight &&
      (keyFlags & kEditKeyLeftButton) != 0) {
    if (!PaintCircle(view, x, y, TextureBrushSize(), g_PassabilityOptions.mask, keyFlags)) return true;
    RedrawPassability(view);
  }
  return true;
}

bool CPassabilityTool::OnMouseLeave(CEditorView* view) {
  // Redraws to remove the circle under the cursor; during a stroke there is none to remove.
  if (leftBusy == 0) RedrawPassability(view);
  return true;
}

bool CPassabilityTool::OnLButtonDownEx(CEditorView* view, const POINT* point, int x, int y, std::uint32_t keyFlags,
                                       bool /*doubleClick*/) {
  if (g_PassabilityOptions.mask == 0) return false;
  if (g_PassabilityOptions.cliffLevelMode) {
    if (point != nullptr) SelectCliffLevel(&g_PassabilityLevelHandler, view, *point);
    // No stroke is opened in this mode: the level handler does the recording and marking, so
    // leftBusy stays as it is.
    return false;
  }
  leftBusy = 1;
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  if (map == nullptr || map->m_pCells == nullptr || x < 0 || y < 0 || x >= map->m_iWidth || y >= map->m_iHeight)
    return true;
  // Marks left from before would make their cells count as recorded, and their old bytes would be
  // lacking in this stroke.
  ClearPassabilityMarks(map);
  if (!g_PassabilityStroke.Begin(view->GetDocument(), this, kPassabilityStrokeName)) {
    leftBusy = 0;
    return false;
  }
  PaintCircle(view, x, y, TextureBrushSize(), g_PassabilityOptions.mask, keyFlags);
  RedrawPassability(view);
  return true;
}

void CPassabilityTool::OnLButtonUp(CEditorView* view, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/,
                                   bool /*inside*/) {
  if (leftBusy != 0) g_PassabilityStroke.End();
  // The stroke's marks go with it: the cells' flags are saved with the map.
  if (leftBusy != 0 && view != nullptr) ClearPassabilityMarks(view->GetMap());
  leftBusy = 0;
  RedrawPassability(view);
}

std::int32_t CPassabilityTool::OnRButtonDown(CEditorView* view, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/,
                                             bool /*inside*/) {
  if (leftBusy == 0) return kEditRightNotHandled;
  // Cleared so that the left release that follows doesn't end the cancelled stroke.
  leftBusy = 0;
  g_PassabilityStroke.Cancel();
  if (view != nullptr) ClearPassabilityMarks(view->GetMap());
  RedrawPassability(view);
  return kEditRightReleaseLeft;
}

// Draws the overlay rather than text. Quads for the flagged cells and the brush circle are
// gathered first and handed over together by SubmitOverlay.
void CPassabilityTool::GetStatusTextEx(CEditorView* view, const POINT* cursor, int x, int y) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  const BYTE* bytes = PassabilityBytes(map);
  const BYTE mask = g_PassabilityOptions.mask;
  if (mask == 0 || bytes == nullptr) return;
  const SGridSpanSet set = VisibleSpans(view);
  GridRectIterator it;
  for (it.Init(&set); !it.IsDone(); it.Next()) {
    const LONG cx = it.Column(), cy = it.Row();
    // The spans may name cells outside the map, which are skipped before the index is formed.
    if (cx < 0 || cy < 0 || cx >= map->m_iWidth || cy >= map->m_iHeight) continue;
    // One chosen bit is enough: with mask 0x0C a byte of 0x08 is shown and one of 0x10 isn't.
    if ((bytes[cx + cy * map->m_iWidth] & mask) != 0) AppendOverlayQuad(cx, cy, kPassFlaggedColour);
  }
  if (g_PassabilityOptions.cliffLevelMode) {
    SubmitOverlay(view, true);
    if (cursor != nullptr) DrawCliffLevelHover(view, *cursor);
    return;
  }
  if (leftBusy == 0 && x >= 0 && y >= 0 && x < map->m_iWidth && y < map->m_iHeight &&
      view->IsEditable())
    ForEachCircleCell(map->m_iWidth, map->m_iHeight, x, y, TextureBrushSize(),
                      [](LONG cx, LONG cy) { AppendOverlayQuad(cx, cy, kPassCircleColour); });
  SubmitOverlay(view, true);
}
