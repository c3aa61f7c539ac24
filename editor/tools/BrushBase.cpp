/*
 * Holds the options, the active brush and the cached weight profile that the brush tools share,
 * and runs the drag that resizes a brush. The resize command starts a drag, mouse moves then reach
 * OnBrushDrag, and for the terrain brush each full step goes to SetBrushSize, which stamps the
 * brush again at the anchor. Stamping uses the lazily built profile, so a change to the curve
 * options needs BuildBrushProfile. Loading and storing copy the options from and to the editor
 * settings under matching tags.
 */
#include "editor/tools/BrushBase.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "editor/shell/EditorSettingsArchive.h"
#include "editor/shell/ToolPalette.h"
#include "editor/tools/BrushAreas.h"
#include "editor/tools/BrushPreview.h"
#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Windows.h"

namespace {

// The numeric fields may hold values out of range, since the getters clamp on reading; use those
// rather than the fields.
SBrushOptions g_BrushOptions;
CTerrainBrush g_TerrainBrush;
CEditBrush* g_pActiveBrush = nullptr;
BrushProfile g_TerrainProfile{};
bool g_bProfileBuilt = false;
int g_iBorderRadius = 0;

}  // namespace

SBrushOptions& BrushOptions() { return g_BrushOptions; }
void ResetBrushOptions() {
  g_BrushOptions = SBrushOptions{};
  // The next TerrainBrushProfile call then builds the curve from the default options.
  g_bProfileBuilt = false;
}
int TerrainBrushSize() { return std::clamp(g_BrushOptions.terrainSize, 1, kBrushMaxSize); }
int TextureBrushSize() { return std::clamp(g_BrushOptions.textureSize, 1, kBrushMaxSize); }
int TextureTransition() { return std::clamp(g_BrushOptions.transition, 1, kBrushMaxSize); }
int EntityBrushSize() { return std::clamp(g_BrushOptions.entitySize, 1, kBrushMaxSize); }
int MapLocationSize() { return std::clamp(g_BrushOptions.mapLocationSize, 1, kMapLocationMaxSize); }
// A value outside the range (or not a number) is the nearest end.
float BrushPinch() { return g_BrushOptions.pinch >= 0.0f ? std::min(g_BrushOptions.pinch, 1.0f) : 0.0f; }
float BrushBubble() {
  const float b = g_BrushOptions.bubble;
  // Not-a-number fails the comparison and so gives -1, not the neutral 0; std::clamp alone would
  // let it through.
  return b >= -1.0f ? std::min(b, 1.0f) : -1.0f;
}

CEditBrush* ActiveEditBrush() { return g_pActiveBrush; }
void SetActiveEditBrush(CEditBrush* brush) {
  // The hook is cleared if it still belongs to the outgoing brush, so deactivating a brush leaves
  // another object's hook in place. A new brush takes the hook over in either case.
  if (g_pActiveBrush != nullptr && g_pViewMouseHook == g_pActiveBrush) g_pViewMouseHook = nullptr;
  g_pActiveBrush = brush;
  if (brush != nullptr) g_pViewMouseHook = brush;
}

bool CEditBrush::OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) {
  if (message != WM_COMMAND || LOWORD(wParam) != kBrushResizeCommand) return false;
  // A non-zero high word starts the drag and zero ends it. A repeated start keeps the first anchor
  // and cursor position, because BeginDrag returns at once while a drag runs.
  if (HIWORD(wParam) != 0) {
    BeginDrag(view, nullptr);
    if (view != nullptr && dragging != 0) {
      SetCapture(view->GetWindow());
      dragCaptured = 1;
    }
  } else {
    // A drag started without a view took no capture, so there is none to give back.
    if (dragCaptured != 0) {
      dragCaptured = 0;
      ReleaseCapture();
    }
    EndDrag(view);
  }
  // The current tool sees the same command, though its answer is ignored. The comparison with this
  // stops a brush that is itself the current tool from calling itself without end.
  if (g_pCurrentEditTool != nullptr && g_pCurrentEditTool != this)
    g_pCurrentEditTool->OnCommand(message, wParam, lParam, view, result);
  return true;
}

// The type is written just for a click on one of the two buttons; otherwise it keeps its value and
// the message stays unhandled.
bool CEditBrush::TypeButtonClicked(UINT message, WPARAM wParam, CEditorView* view, int squareId, int circleId,
                                   int* type) {
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return false;
  const int id = LOWORD(wParam);
  if (id != squareId && id != circleId) return false;
  *type = id == circleId ? kBrushCircle : kBrushSquare;
  if (view != nullptr) view->RefreshCursorCell();
  return true;
}

bool CEditBrush::OnMouseMove(CEditorView* view, int /*x*/, int /*y*/, int dx, int dy, std::uint32_t /*keys*/,
                             bool /*inside*/) {
  if (dragging == 0) return false;
  OnBrushDrag(view, dx, dy);
  return true;
}

bool CEditBrush::OnMouseLeave(CEditorView* /*view*/) { return dragging != 0; }

void CEditBrush::OnCaptureChanged(CEditorView* view) {
  if (dragging == 0) return;
  ReleaseCapture();
  OnCommand(WM_COMMAND, MAKEWPARAM(kBrushResizeCommand, 1), 0, view, nullptr);
  dragCaptured = 0;
}

void CEditBrush::BeginDrag(CEditorView* view, const POINT* at) {
  if (dragging != 0) return;
  GetCursorPos(&savedCursor);
  // ShowCursor counts its calls, so this one must be matched by exactly one TRUE. The tests of
  // dragging here and in EndDrag keep the pair balanced.
  ShowCursor(FALSE);
  // -1 means that no cell was found; SetBrushSize checks for it before stamping.
  anchor = {-1, -1};
  if (at != nullptr) {
    anchor = *at;
  } else if (view != nullptr) {
    POINT client{};
    LONG column = -1, row = -1;
    // The anchor is a vertex in vertex mode and a cell otherwise, matching the mode StampBrush
    // reads from the same view.
    const bool vertex = ViewEditMode(view) == kViewVertexMode;
    if (view->GetCursorClientPoint(&client) &&
        (vertex ? view->PickVertex(client.x, client.y, &column, &row) : view->PickSquare(client.x, client.y, &column, &row)))
      anchor = {column, row};
  }
  dragX = dragY = 0;
  dragging = 1;
}

void CEditBrush::EndDrag(CEditorView* view) {
  if (dragging == 0) return;
  // Cleared before the cursor is put back, so that the mouse move this causes is no longer taken
  // as part of the drag.
  dragging = 0;
  SetCursorPos(savedCursor.x, savedCursor.y);
  ShowCursor(TRUE);
  if (view != nullptr) view->SimulateMouseMove();
}

// ---------------------------------------------------------------------------
// The terrain brush

CTerrainBrush& TerrainBrush() { return g_TerrainBrush; }

const BrushProfile& TerrainBrushProfile() {
  if (!g_bProfileBuilt) BuildBrushProfile(false);
  return g_TerrainProfile;
}

// Must run after a change of curved, pinch or bubble: once the flag is set, TerrainBrushProfile
// keeps returning the curve built last.
void BuildBrushProfile(bool redraw) {
  BuildBrushProfile(&g_TerrainProfile, g_BrushOptions.curved, BrushPinch(), BrushBubble());
  g_bProfileBuilt = true;
  if (redraw) RedrawBrushPreview();
}

// Without weights the stamp goes into the view's own map, and nothing happens if there is none.
// Shape and profile come from the terrain options, whichever brush calls.
void StampBrush(CEditorView* view, LONG x, LONG y, int size, BrushWeightMap* weights, bool erase) {
  BrushWeightMap* map = weights != nullptr ? weights : ViewBrushWeights(view);
  if (map == nullptr) return;
  StampBrushWeights(*map, x, y, std::clamp(size, 1, kBrushMaxSize), ViewEditMode(view), g_BrushOptions.terrainType,
                    TerrainBrushProfile(), erase);
}

void EraseBrush(CEditorView* view, LONG x, LONG y, int size, BrushWeightMap* weights) {
  StampBrush(view, x, y, size, weights, true);
}

// Unlike the brush sizes, a radius of 0 is allowed.
void SetBorderRadius(int radius) { g_iBorderRadius = std::clamp(radius, 0, kBrushMaxSize); }
int BorderRadius() { return g_iBorderRadius; }

void CTerrainBrush::SetBrushSize(CEditorView* view, int size) {
  size = std::clamp(size, 1, kBrushMaxSize);
  if (size != TerrainBrushSize()) {
    g_BrushOptions.terrainSize = size;
    if (view != nullptr) {
      if (SizeDragRunning()) {
        // The old stamp is cleared first, or a smaller brush would leave the outer ring of the
        // larger one behind.
        ClearBrushWeights(view, false);
        if (anchor.x >= 0) StampBrush(view, anchor.x, anchor.y, size, nullptr);
        view->Render(true);
      } else {
        view->RefreshCursorCell();
      }
    }
  }
  // Refreshed even when the size stays the same, so a control holding an out-of-range entry gets
  // the clamped number back.
  ShowBrushSpinner(kTerrainBrushButton, 145, TerrainBrushSize());
  UpdateBrushPreviewLabels();
}

void CTerrainBrush::OnBrushDrag(CEditorView* view, int /*dx*/, int dy) {
  // Client y grows downwards, so moving the mouse up adds to dragY and enlarges the brush.
  dragY -= dy;
  // Moves of 12 and 13 pixels up give 25, one size step, and the remaining 5 are dropped. While
  // SetBrushSize runs, resizing_ keeps a nested move from starting a second resize.
  if (std::abs(dragY) >= 20 && !resizing_) {
    resizing_ = true;
    SetBrushSize(view, TerrainBrushSize() + dragY / 20);
    resizing_ = false;
    dragY = 0;
  }
}

void CTerrainBrush::ToggleType() { g_BrushOptions.terrainType = g_BrushOptions.terrainType == kBrushCircle ? kBrushSquare : kBrushCircle; }

void CTerrainBrush::OnViewClosed(CEditorView* /*view*/) {
  // Passing null brings the cursor back without simulating a mouse move in the view that is
  // closing.
  EndDrag(nullptr);
  if (g_pActiveBrush != nullptr && g_pActiveBrush->dragCaptured != 0) {
    g_pActiveBrush->dragCaptured = 0;
    ReleaseCapture();
  }
  // Forgetting the map here keeps a later map at the same address from being taken for this one
  // with its old marks.
  ReleaseViewBrushWeights();
}

namespace {

constexpr std::uint32_t kToolSettingsBlock = 20;
constexpr std::uint32_t kTerrainSheetTag = 60;
constexpr std::uint32_t kTexturingSheetTag = 70;
constexpr std::uint32_t kUnitsSheetTag = 90;

std::uint32_t SettingNumber(std::uint32_t sheet, std::uint32_t tag, std::uint32_t fallback) {
  const SSettingValue* value = EditorSetting(kToolSettingsBlock, sheet, tag);
  return value != nullptr ? value->number : fallback;
}

float SettingFloat(std::uint32_t sheet, std::uint32_t tag, float fallback) {
  const SSettingValue* value = EditorSetting(kToolSettingsBlock, sheet, tag);
  return value != nullptr ? EditorSettingFloat(value) : fallback;
}

// A setting that does not exist is skipped, not created.
void SetSettingNumber(std::uint32_t sheet, std::uint32_t tag, std::uint32_t number) {
  if (SSettingValue* value = EditorSetting(kToolSettingsBlock, sheet, tag)) value->number = number;
}

// The float's bit pattern goes into the number field, not a rounded value: 1.0 is stored as
// 0x3F800000.
void SetSettingFloat(std::uint32_t sheet, std::uint32_t tag, float number) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &number, sizeof(bits));
  SetSettingNumber(sheet, tag, bits);
}

// The comparison is unsigned, so 0 becomes 1 and 0xFFFFFFFF becomes the maximum instead of a
// negative size.
int ClampedSize(std::uint32_t value, int maximum) {
  return static_cast<int>(std::min<std::uint32_t>(std::max<std::uint32_t>(value, 1u), static_cast<std::uint32_t>(maximum)));
}

// A float from the settings within the range (not-a-number: the fallback).
float ClampedFloat(float value, float low, float high, float fallback) {
  // Not-a-number is the one value unequal to itself, and std::clamp would return it unchanged.
  if (!(value == value)) return fallback;
  return std::clamp(value, low, high);
}

}  // namespace

// Missing sizes fall back to the defaults of SBrushOptions, while missing shapes and switches fall
// back to 1, meaning circle or on. A stored shape other than 0 is read as circle.
void LoadBrushOptionsFromSettings() {
  SBrushOptions& o = g_BrushOptions;
  const SBrushOptions d{};
  o.terrainSize = ClampedSize(SettingNumber(kTerrainSheetTag, 30, std::uint32_t(d.terrainSize)), kBrushMaxSize);
  o.terrainType = SettingNumber(kTerrainSheetTag, 40, 1) != 0 ? kBrushCircle : kBrushSquare;
  o.curved = SettingNumber(kTerrainSheetTag, 50, 1) != 0;
  o.pinch = ClampedFloat(SettingFloat(kTerrainSheetTag, 60, 0.0f), 0.0f, 1.0f, 0.0f);
  o.bubble = ClampedFloat(SettingFloat(kTerrainSheetTag, 70, 0.0f), -1.0f, 1.0f, 0.0f);
  o.autoTurnEdges = SettingNumber(kTerrainSheetTag, 80, 1) != 0;
  o.textureSize = ClampedSize(SettingNumber(kTexturingSheetTag, 20, std::uint32_t(d.textureSize)), kBrushMaxSize);
  o.transition = ClampedSize(SettingNumber(kTexturingSheetTag, 30, std::uint32_t(d.transition)), kBrushMaxSize);
  o.textureType = SettingNumber(kTexturingSheetTag, 40, 1) != 0 ? kBrushCircle : kBrushSquare;
  o.entitySize = ClampedSize(SettingNumber(kUnitsSheetTag, 30, std::uint32_t(d.entitySize)), kBrushMaxSize);
  o.entityType = SettingNumber(kUnitsSheetTag, 40, 1) != 0 ? kBrushCircle : kBrushSquare;
  // The curve options may have changed, so the cached profile is built again; the preview is not
  // redrawn.
  BuildBrushProfile(false);
}

// The tags must stay the same as in LoadBrushOptionsFromSettings. Sizes, pinch and bubble go
// through the clamping getters, so an out-of-range option is stored as the value actually in use.
void StoreBrushOptionsInSettings() {
  const SBrushOptions& o = g_BrushOptions;
  SetSettingNumber(kTerrainSheetTag, 30, static_cast<std::uint32_t>(TerrainBrushSize()));
  SetSettingNumber(kTerrainSheetTag, 40, o.terrainType == kBrushSquare ? 0 : 1);
  SetSettingNumber(kTerrainSheetTag, 50, o.curved ? 1 : 0);
  SetSettingFloat(kTerrainSheetTag, 60, BrushPinch());
  SetSettingFloat(kTerrainSheetTag, 70, BrushBubble());
  SetSettingNumber(kTerrainSheetTag, 80, o.autoTurnEdges ? 1 : 0);
  SetSettingNumber(kTexturingSheetTag, 20, static_cast<std::uint32_t>(TextureBrushSize()));
  SetSettingNumber(kTexturingSheetTag, 30, static_cast<std::uint32_t>(TextureTransition()));
  SetSettingNumber(kTexturingSheetTag, 40, o.textureType == kBrushSquare ? 0 : 1);
  SetSettingNumber(kUnitsSheetTag, 30, static_cast<std::uint32_t>(EntityBrushSize()));
  SetSettingNumber(kUnitsSheetTag, 40, o.entityType == kBrushSquare ? 0 : 1);
}
