/*
 * Paints the height curve of the terrain brush and runs the brush controls of three palette pages.
 * At WM_INITDIALOG a page procedure binds its spinners straight to fields of the shared options
 * record and sets its buttons from it. Later a spinner notice first has its value read into the
 * option, and then the procedure refreshes what depends on it: labels, profile and preview, or the
 * cursor cell. Clicks on the boxes and type buttons write the same record directly. The helpers
 * that take no sheet find their page through the tool registry and do nothing while it has no
 * window.
 */
#include "editor/tools/BrushPreview.h"

#include <cstdio>
#include <cstdlib>

#include "editor/shell/ToolPalette.h"
#include "editor/shell/EditorView.h"
#include "core/controlkit/BoundControls.h"
#include "core/controlkit/ButtonEx.h"
#include "core/controlkit/SpinControl.h"
#include "editor/terrain/Heightmap.h"
#include "editor/terrain/VertexColour.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/UnitPlacing.h"
#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Windows.h"

namespace {

// The page window holding a brush's controls.
HWND BrushPage(int brushButton) {
  // The table ends at a row whose button is 0. A row without a tool is passed over and the search
  // goes on; the window returned may itself be null, so callers test it.
  for (const SToolRegistryEntry* row = EditorToolRegistry(); row->button != 0; ++row)
    if (row->button == brushButton && row->tool != nullptr) return row->tool->window;
  return nullptr;
}

HWND PreviewControl() {
  HWND page = BrushPage(kTerrainBrushButton);
  return page != nullptr ? FindPaletteControl(page, kBrushPreviewControl) : nullptr;
}

// A point, or a line from the previous point when the curve jumped.
void PlotCurvePoint(HDC dc, int x, int y, int previousX, int previousY, bool line) {
  // LineTo leaves out its end point, so the pixel at x, y is set below in both cases.
  if (line) {
    MoveToEx(dc, previousX, previousY, nullptr);
    LineTo(dc, x, y);
  }
  SetPixel(dc, x, y, 0x000000);
}

}  // namespace

// With a null dc the control's own context is fetched and released here; a dc passed in stays the
// caller's. A dc without a rectangle leaves r empty, and nothing is drawn.
void DrawBrushPreview(HDC dc, const RECT* client) {
  HWND control = nullptr;
  bool own = false;
  RECT r{0, 0, 0, 0};
  if (dc == nullptr) {
    control = PreviewControl();
    if (control == nullptr) return;
    dc = GetDC(control);
    own = true;
    GetClientRect(control, &r);
  } else if (client != nullptr) {
    r = *client;
  }
  if (dc == nullptr) return;
  const int width = r.right - r.left, height = r.bottom - r.top;
  HBRUSH fill = CreateSolidBrush(kBrushPreviewFill);
  FillRect(dc, &r, fill);
  DeleteObject(fill);
  HPEN pen = CreatePen(PS_SOLID, 1, kBrushPreviewPen);
  // The previous pen goes back into the context before DeleteObject, as a pen must not be deleted
  // while it is selected.
  HGDIOBJ previousPen = SelectObject(dc, pen);
  const int ox = r.left, oy = r.top;
  const int m = width / 2;
  auto line = [&](int x0, int y0, int x1, int y1) {
    MoveToEx(dc, ox + x0, oy + y0, nullptr);
    LineTo(dc, ox + x1, oy + y1);
  };
  // The guides frame the plot: a curve value of 0 falls on row height - 9, the lower guide, and
  // the line at m marks the brush's centre.
  line(0, 8, width, 8);
  line(0, height - 9, width, height - 9);
  line(8, 0, 8, height);
  line(width - 9, 0, width - 9, height);
  line(m, 0, m, height);
  SelectObject(dc, previousPen);
  DeleteObject(pen);
  // One radius scales both axes, leaving 8 pixels at the sides. A width of 101 gives m = 50 and
  // radius 42, so the curve runs from column 8 to column 92, and its peak lies on row height - 51.
  const int radius = width / 2 - 8;
  // The radius is the divisor of t below, so it must be above 0, which takes a width of 18 or
  // more.
  if (width > 15 && radius > 0) {
    HPEN black = CreatePen(PS_SOLID, 1, 0x000000);
    previousPen = SelectObject(dc, black);
    const SBrushOptions& options = BrushOptions();
    if (options.curved) {
      int previous = 0;
      // Goes from the centre outwards and plots both halves at once. At i = 0 the curve value is
      // 1, so the peak is in the middle.
      for (int i = 0; i <= radius; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(radius);
        // With pinch and bubble 0 and radius 42, i = 21 gives t = 0.5, a curve value of 0.5 and h
        // = 21, which is row height - 30.
        const int h = RoundBiased(BrushCurveValue(t, BrushPinch(), BrushBubble()) * static_cast<float>(radius));
        const int y = oy + height - h - 9, py = oy + height - previous - 9;
        // Neighbouring columns more than one pixel apart in height would leave a gap, so they are
        // joined by a line. The centre has no previous point, hence i > 0.
        const bool jump = i > 0 && std::abs(h - previous) > 1;
        PlotCurvePoint(dc, ox + m + i, y, ox + m + i - 1, py, jump);
        PlotCurvePoint(dc, ox + m - i, y, ox + m - i + 1, py, jump);
        previous = h;
      }
    } else {
      // The straight profile drops one pixel per column, so single pixels leave no gaps.
      for (int i = 0; i <= radius; ++i) {
        const int y = oy + height - (radius - i) - 9;
        SetPixel(dc, ox + m + i, y, 0x000000);
        SetPixel(dc, ox + m - i, y, 0x000000);
      }
    }
    SelectObject(dc, previousPen);
    DeleteObject(black);
  }
  if (own) ReleaseDC(control, dc);
}

void RedrawBrushPreview() {
  // No background erase is needed, since the drawing fills the whole rectangle first. This marks
  // the control for painting and does not draw at once.
  if (HWND control = PreviewControl()) InvalidateRect(control, nullptr, FALSE);
}

void UpdateBrushPreviewLabels() {
  HWND page = BrushPage(kTerrainBrushButton);
  if (page == nullptr) return;
  char text[16];
  std::snprintf(text, sizeof(text), "%d", -TerrainBrushSize());
  if (HWND label = FindPaletteControl(page, kBrushPreviewNegativeLabel)) SetWindowTextA(label, text);
  std::snprintf(text, sizeof(text), "%d", TerrainBrushSize());
  if (HWND label = FindPaletteControl(page, kBrushPreviewPositiveLabel)) SetWindowTextA(label, text);
}

void EnablePinchBubble(bool enable) {
  HWND page = BrushPage(kTerrainBrushButton);
  if (page == nullptr) return;
  // 1118 and 1119 are the pinch edit and spinner, 151 and 152 those of the bubble. An id the page
  // lacks is skipped.
  for (int id : {1827, 1118, 1119, 1828, 151, 152})
    if (HWND control = FindPaletteControl(page, id)) EnableWindow(control, enable ? TRUE : FALSE);
}

// Sets the control from a value the caller already has; the option is not written here. Without
// the page or the control it does nothing.
void ShowBrushSpinner(int brushButton, int control, int value) {
  HWND page = BrushPage(brushButton);
  HWND spinner = page != nullptr ? FindPaletteControl(page, control) : nullptr;
  if (spinner != nullptr) SendMessageA(spinner, UDM_SETPOS32, 0, value);
}

namespace {

// The variable arrives as void*, so nothing checks it against the type: WX_VALUE_DWORD must go
// with an int field and WX_VALUE_FLOAT with a float. The row keeps the pointer, so the variable
// must outlive the binding.
SWXControlBinding SpinRow(int id, std::uint16_t decimals, float minimum, float maximum, float step, BYTE type,
                          void* variable) {
  SWXControlBinding row;
  row.id = id;
  row.decimals = decimals;
  row.minimum = minimum;
  row.maximum = maximum;
  row.step = step;
  row.valueType = type;
  row.variable = variable;
  return row;
}

// The header of a brush group that no tool row names: a rollup with its
// own open or closed state.
SWXControlBinding GroupHeaderRow(int id) {
  SWXControlBinding row;
  row.id = id;
  row.decimals = 0xFFFF;
  row.valueType = WX_BUTTON_ROLLUP | WX_BUTTON_CENTRED;
  row.variable = PaletteGroupState(id);
  return row;
}

void ShowCheck(HWND sheet, int id, bool on) {
  if (HWND box = FindPaletteControl(sheet, id)) SendMessageA(box, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

// A missing box counts as unchecked.
bool Checked(HWND sheet, int id) {
  HWND box = FindPaletteControl(sheet, id);
  return box != nullptr && SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void RefreshCursor() {
  if (g_pActiveView != nullptr) g_pActiveView->RefreshCursorCell();
}

// A spinner's notice: its id and whether it is the last of a change; the
// spinner's value is then in its option.
bool SpinNotice(HWND sheet, UINT message, WPARAM wParam, int* id, bool* final) {
  // On false, id and final are left as they were, so callers set them beforehand. WX_SPIN_VALUESET
  // is a step within a change; the two track messages close it.
  if (message != WX_SPIN_VALUESET && message != WX_SPIN_TRACKCHANGED && message != WX_SPIN_TRACKSAME) return false;
  *id = static_cast<int>(LOWORD(wParam));
  *final = message != WX_SPIN_VALUESET;
  if (HWND spin = FindPaletteControl(sheet, *id)) WXReadBoundValue(spin, nullptr);
  return true;
}

}  // namespace

// The bubble range keeps the curve's exponent, 1 - bubble, between 0 and 2: at 1 the curve without
// pinch is flat at full height, at -1 the cosine falloff is squared.
std::vector<SWXControlBinding> TerrainBrushPageRows() {
  SBrushOptions& o = BrushOptions();
  SHeightOptions& h = HeightOptions();
  std::vector<SWXControlBinding> rows{SpinRow(kTerrainBrushSizeSpin, 0, 1.0f, static_cast<float>(kBrushMaxSize), 1.0f, WX_VALUE_DWORD,
                  &o.terrainSize),
          SpinRow(kBrushPinchSpin, 3, 0.0f, 1.0f, 0.005f, WX_VALUE_FLOAT, &o.pinch),
          SpinRow(kBrushBubbleSpin, 3, -1.0f, 1.0f, 0.005f, WX_VALUE_FLOAT, &o.bubble),
          SpinRow(kRaiseHeightSpin, 2, kHeightMinimum, kHeightMaximum, 0.02f, WX_VALUE_FLOAT, &h.raiseHeight),
          SpinRow(kLevelHeightSpin, 2, kHeightMinimum, kHeightMaximum, 0.02f, WX_VALUE_FLOAT, &h.levelHeight)};
  // The vertex colour controls sit on the same sheet, which is bound in one call, so their rows
  // must be in this list too.
  for (const SWXControlBinding& row : VertexColorPageRows()) rows.push_back(row);
  return rows;
}

std::vector<SWXControlBinding> TextureBrushPageRows() {
  SBrushOptions& o = BrushOptions();
  return {GroupHeaderRow(kTextureBrushGroup),
          SpinRow(kTextureBrushSizeSpin, 0, 1.0f, static_cast<float>(kBrushMaxSize), 1.0f, WX_VALUE_DWORD,
                  &o.textureSize),
          SpinRow(kTextureTransitionSpin, 0, 1.0f, static_cast<float>(kBrushMaxSize), 1.0f, WX_VALUE_DWORD,
                  &o.transition)};
}

std::vector<SWXControlBinding> EntityBrushPageRows() {
  SBrushOptions& o = BrushOptions();
  return {GroupHeaderRow(kEntityBrushGroup),
          SpinRow(kEntityBrushSizeSpin, 0, 1.0f, static_cast<float>(kBrushMaxSize), 1.0f, WX_VALUE_DWORD,
                  &o.entitySize)};
}

void ShowTerrainBrushPage(HWND sheet) {
  const SBrushOptions& o = BrushOptions();
  ShowCheck(sheet, kBrushSquareRadio, o.terrainType == kBrushSquare);
  // Any type other than the square shows as the circle, so one of the two radios is always set.
  ShowCheck(sheet, kBrushCircleRadio, o.terrainType != kBrushSquare);
  ShowCheck(sheet, kBrushCurvedBox, o.curved);
  ShowCheck(sheet, kAutoTurnEdgesBox, o.autoTurnEdges);
  const SHeightOptions& h = HeightOptions();
  const struct {
    int id;
    bool on;
  } boxes[] = {{kRaiseStepBox, h.raiseStep != 0},     {kRaiseOnceBox, h.onceOnly != 0},
               {kRaiseInverseBox, h.raiseInverse != 0}, {kLevelStepBox, h.levelStep != 0},
               {kLevelAutoBox, h.autoSetHeight != 0},  {kSmoothStepBox, h.smoothStep != 0},
               {kCameraStepBox, h.cameraStep != 0},     {kEnableDepthBox, h.enableDepth != 0}};
  for (const auto& box : boxes) ShowCheck(sheet, box.id, box.on);
}

LRESULT TerrainBrushPageProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam) {
  int spin = 0;
  bool final = false;
  // Notices of spinners without a case here, such as the height ones, have already had their value
  // read and go on to the default procedure.
  if (SpinNotice(sheet, message, wParam, &spin, &final)) {
    switch (spin) {
      case kTerrainBrushSizeSpin:
        // The labels follow the size during the change, while the cursor cell waits for its end.
        // The profile does not depend on the size and is not rebuilt.
        UpdateBrushPreviewLabels();
        if (final) RefreshCursor();
        return 0;
      case kBrushPinchSpin:
      case kBrushBubbleSpin:
        // Pinch and bubble shape the profile, so it is rebuilt and the preview redrawn at each
        // step.
        BuildBrushProfile(true);
        if (final) RefreshCursor();
        return 0;
      default:
        break;
    }
  }
  switch (message) {
    case WM_INITDIALOG: {
      const std::vector<SWXControlBinding> rows = TerrainBrushPageRows();
      // Binding comes first; if it fails, none of the controls are filled in.
      if (!BindPaletteSheet(sheet, GetDlgCtrlID(sheet), rows.data(), rows.size())) return -1;
      if (HWND preview = FindPaletteControl(sheet, kBrushPreviewControl)) {
        // Grows the preview by a pixel on each side. GetWindowRect gives screen coordinates but
        // MoveWindow wants the parent's, hence the conversion: 100 by 60 at 20, 30 becomes 102 by
        // 62 at 19, 29.
        RECT r{};
        GetWindowRect(preview, &r);
        POINT corner{r.left, r.top};
        ScreenToClient(GetParent(preview), &corner);
        MoveWindow(preview, corner.x - 1, corner.y - 1, r.right - r.left + 2, r.bottom - r.top + 2, FALSE);
      }
      ShowTerrainBrushPage(sheet);
      BuildBrushProfile(false);
      EnablePinchBubble(BrushOptions().curved);
      UpdateBrushPreviewLabels();
      return 0;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item != nullptr && item->CtlID == static_cast<UINT>(kBrushPreviewControl)) {
        DrawBrushPreview(item->hDC, &item->rcItem);
        return TRUE;
      }
      break;
    }
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) break;
      switch (LOWORD(wParam)) {
        case kBrushCurvedBox:
          // The option is stored first because the calls after it work from the options.
          // Unchecking disables pinch and bubble but keeps their values.
          BrushOptions().curved = Checked(sheet, kBrushCurvedBox);
          EnablePinchBubble(BrushOptions().curved);
          BuildBrushProfile(true);
          return 0;
        case kBrushSquareRadio:
        case kBrushCircleRadio:
          BrushOptions().terrainType = LOWORD(wParam) == kBrushCircleRadio ? kBrushCircle : kBrushSquare;
          RefreshCursor();
          return 0;
        case kAutoTurnEdgesBox:
          BrushOptions().autoTurnEdges = Checked(sheet, kAutoTurnEdgesBox);
          return 0;
        default:
          break;
      }
      break;
    default:
      break;
  }
  return DefWindowProcA(sheet, message, wParam, lParam);
}

LRESULT TextureBrushPageProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam) {
  int spin = 0;
  bool final = false;
  // Any spinner's value is read by this test, even when the notice then goes on to the default
  // procedure. Unlike the terrain page, the cursor is refreshed during the change too, as final is
  // not looked at.
  if (SpinNotice(sheet, message, wParam, &spin, &final) && (spin == kTextureBrushSizeSpin || spin == kTextureTransitionSpin)) {
    RefreshCursor();
    return 0;
  }
  if (message == WM_INITDIALOG) {
    const std::vector<SWXControlBinding> rows = TextureBrushPageRows();
    if (!BindPaletteSheet(sheet, GetDlgCtrlID(sheet), rows.data(), rows.size())) return -1;
    ShowCheck(sheet, kTextureSquareRadio, BrushOptions().textureType == kBrushSquare);
    ShowCheck(sheet, kTextureCircleRadio, BrushOptions().textureType != kBrushSquare);
    return 0;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED &&
      (LOWORD(wParam) == kTextureSquareRadio || LOWORD(wParam) == kTextureCircleRadio)) {
    BrushOptions().textureType = LOWORD(wParam) == kTextureCircleRadio ? kBrushCircle : kBrushSquare;
    RefreshCursor();
    return 0;
  }
  return DefWindowProcA(sheet, message, wParam, lParam);
}

LRESULT EntityBrushPageProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam) {
  int spin = 0;
  bool final = false;
  if (SpinNotice(sheet, message, wParam, &spin, &final)) {
    if (spin == kEntityBrushSizeSpin) RefreshCursor();
    // The facing code sees spinner notices after their value has been read; its answer is ignored,
    // as the notice ends here either way.
    UnitPlacingFacingNotice(message, wParam, lParam, g_pActiveView);
    return 0;
  }
  // Other messages are offered to the facing code first. When it takes one, nothing below runs,
  // and that includes the binding at WM_INITDIALOG.
  if (UnitPlacingFacingNotice(message, wParam, lParam, g_pActiveView)) return 0;
  if (message == WM_INITDIALOG) {
    const std::vector<SWXControlBinding> rows = EntityBrushPageRows();
    if (!BindPaletteSheet(sheet, GetDlgCtrlID(sheet), rows.data(), rows.size())) return -1;
    ShowCheck(sheet, kEntitySquareRadio, BrushOptions().entityType == kBrushSquare);
    ShowCheck(sheet, kEntityCircleRadio, BrushOptions().entityType != kBrushSquare);
    return 0;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED &&
      (LOWORD(wParam) == kEntitySquareRadio || LOWORD(wParam) == kEntityCircleRadio)) {
    BrushOptions().entityType = LOWORD(wParam) == kEntityCircleRadio ? kBrushCircle : kBrushSquare;
    RefreshCursor();
    return 0;
  }
  return DefWindowProcA(sheet, message, wParam, lParam);
}
