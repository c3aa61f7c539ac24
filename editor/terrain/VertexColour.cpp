/*
 * Paints, picks and smooths the custom colour, brightness and opacity of the map's vertices
 * through three tools that share one set of options. Painting and smoothing take the same path:
 * OpenColorBlock finds the area, its weights and the undo block, the old values are recorded, the
 * weighted vertices are changed, and RefreshColors has the computed colours renewed.
 * ReplayVertexColorBlock swaps the recorded values with the live ones, so one block serves both
 * directions. The palette controls are reached through the paint tool's window, and its palette
 * mode decides which of them the active tool leaves enabled.
 */
#include "editor/terrain/VertexColour.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "core/controlkit/BoundControls.h"
#include "core/controlkit/ButtonEx.h"
#include "core/controlkit/ColorChooser.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/ToolPalette.h"
#include "editor/tools/BrushAreas.h"
#include "editor/tools/BrushBase.h"
#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Windows.h"
#include "world/map/Map.h"

namespace {

// The palette rows hold pointers to these fields, so the object must stay in place; a reset
// assigns new values into it.
SVertexColorOptions g_VertexColorOptions;
CVertexColorTool g_VertexColorTool;
CVertexColorPickTool g_VertexColorPickTool;
CVertexColorSmoothTool g_VertexColorSmoothTool;

#pragma pack(push, 1)
// One undo entry: the vertex position and its eight bytes as two raw halves. A block is a run of
// these, closed by an end mark in the place of x.
struct SColorRecord {
  std::uint16_t x;
  std::uint16_t y;
  std::uint32_t color;
  std::uint32_t second;
};
#pragma pack(pop)
static_assert(sizeof(SColorRecord) == 12, "a colour record is 12 bytes");
// The records copy a vertex in two halves of four bytes, so a change of its size would lose data
// on undo.
static_assert(sizeof(SMapVertexColor) == 8, "a vertex colour is 8 bytes");

// The three outermost vertex rows and columns are left alone unless the
// map has no black frame.
void ExcludeColorBorder(const CMap& map, BrushWeightMap& weights, const SBrushRect& area) {
  if ((map.m_dwFlags & MAP_FLAG_NO_BLACK_FRAME) != 0) return;
  // At width 64 the columns 3 to 61 keep their weights. A zeroed weight means the vertex is
  // neither changed nor recorded.
  for (LONG y = area.top; y <= area.bottom; ++y)
    for (LONG x = area.left; x <= area.right; ++x)
      if (x < 3 || y < 3 || x > map.m_iWidth - 3 || y > map.m_iHeight - 3) {
        if (weights.At(x, y) != 0) weights.Set(x, y, 0);
      }
}

int Channel(DWORD rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

// 0x00BBGGRR and 0x00RRGGBB into each other.
DWORD SwapRedBlue(DWORD c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

CMap* ViewMapOf(CEditorView* view) { return view != nullptr ? view->GetMap() : nullptr; }

// Width and height themselves are valid here, as there is one vertex more than cells in each
// direction.
bool VertexOnMapOf(CEditorView* view, int x, int y) {
  CMap* map = ViewMapOf(view);
  return map != nullptr && map->m_pVertexColors != nullptr && x >= 0 && y >= 0 && x <= map->m_iWidth &&
         y <= map->m_iHeight;
}

// Null as long as the paint tool has no window, so callers must be ready for a missing control.
HWND GroupControl(int id) {
  HWND group = g_VertexColorTool.window;
  return group != nullptr ? FindPaletteControl(group, id) : nullptr;
}

void EnableGroupControl(int id, bool on) {
  if (HWND control = GroupControl(id)) EnableWindow(control, on ? TRUE : FALSE);
}

void WriteColorRecord(std::uint8_t* bytes, LONG x, LONG y, const SMapVertexColor& vertex) {
  // The map's coordinates are narrowed to 16 bits.
  SColorRecord record{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), 0, 0};
  std::memcpy(&record.color, &vertex, 4);
  std::memcpy(&record.second, reinterpret_cast<const std::uint8_t*>(&vertex) + 4, 4);
  std::memcpy(bytes, &record, sizeof(record));
}

// Writes just two bytes where the next x would stand; 0xFFFF therefore can't be used as a
// coordinate.
void WriteColorEnd(std::uint8_t* bytes) {
  const std::uint16_t end = 0xFFFF;
  std::memcpy(bytes, &end, sizeof(end));
}

// The colour block of an application: the work area's marked vertices
// counted, the border taken out of the weights, the block added (bytes
// null when going on without undo). 1: go on; 0: nothing to do (no area
// or no colour table); -1: refused.
int OpenColorBlock(CEditorView* view, bool stroke, UndoRecording& recording, SHeightWorkArea* area,
                   BrushWeightMap** weights, std::uint8_t** bytes) {
  if (!HeightWorkArea(view, stroke, area)) return 0;
  CMap* map = view->GetMap();
  if (map->m_pVertexColors == nullptr) return 0;
  // Counted before the border is taken out, so the block may have spare room but isn't too short
  // for the records.
  const std::int32_t n = CountBrushWeights(view, stroke ? kAreaBrushMarks : kAreaSelectionMarks, &area->vertices);
  *weights = const_cast<BrushWeightMap*>(area->weights);
  ExcludeColorBorder(*map, **weights, area->vertices);
  // Twelve bytes for each counted vertex and twelve more that leave room for the end mark: three
  // vertices take 48 bytes.
  void* data = recording.AddBlock(12 + 12 * n);
  // The request for the block comes first, as its outcome decides whether the change may go on.
  // Allowed with null data means changing without a record.
  if (!recording.CanChange()) return -1;
  *bytes = static_cast<std::uint8_t*>(data);
  return 1;
}

// The computed colours after a change: over the brush or, for the
// selection forms, the whole map with the views and the minimap redrawn.
void RefreshColors(CEditorView* view, bool stroke) {
  // A stroke renews just the brush area, which keeps dragging light.
  if (stroke) {
    UpdateVertexColorArea(view, kAreaBrushRect | kAreaBrushMarks, nullptr);
    return;
  }
  UpdateVertexColorArea(view, kAreaSelectionMarks, nullptr);
  if (view->GetDocument() != nullptr) view->GetDocument()->RedrawViews(true);
}

}  // namespace

SVertexColorOptions& VertexColorOptions() { return g_VertexColorOptions; }
void ResetVertexColorOptions() { g_VertexColorOptions = SVertexColorOptions{}; }
CVertexColorTool& VertexColorTool() { return g_VertexColorTool; }
CVertexColorPickTool& VertexColorPickTool() { return g_VertexColorPickTool; }
CVertexColorSmoothTool& VertexColorSmoothTool() { return g_VertexColorSmoothTool; }

// Adds the two colour terms channel by channel and moves whatever exceeds 255 into a brightness
// factor between 1 and 2.
SPickedColor PickedColorOfTerms(DWORD first, DWORD second) {
  int sum[3];
  int m = 0;
  for (int i = 0; i < 3; ++i) {
    sum[i] = Channel(first, 16 - 8 * i) + Channel(second, 16 - 8 * i);
    m = std::max(m, sum[i]);
  }
  if (m <= 255) return {static_cast<DWORD>((sum[0] << 16) | (sum[1] << 8) | sum[2]), 1.0f};
  // A largest sum of 306 gives 120 percent. That channel becomes 255, one of 153 becomes 127, and
  // the brightness is 1.2.
  const int x = std::min(m * 100 / 255, 200);
  DWORD rgb = 0;
  // The cap is needed because the percentage is rounded down: a sum of 256 gives x = 100 and would
  // leave 256, spilling into the next channel.
  for (int i = 0; i < 3; ++i) rgb |= static_cast<DWORD>(std::min(255, sum[i] * 100 / x)) << (16 - 8 * i);
  return {rgb, static_cast<float>(x) * 0.01f};
}

// Levels 0 to 4 give 1, 3, 5, 7 and 9 passes; values outside are clamped.
int ColorSmoothPassCount(int level) { return 2 * std::clamp(level, 0, 4) + 1; }

// Moves a vertex towards the mean of its neighbourhood by k / 255. The first three sums are
// channels already scaled by brightness, the fourth is opacity, and count must not be zero.
SMapVertexColor SmoothVertexColor(const SMapVertexColor& old, const SVertexColorOptions& o, int k,
                                  const int sums[4], int count) {
  SMapVertexColor out = old;
  int mean[3];
  int m = 0;
  for (int i = 0; i < 3; ++i) {
    mean[i] = sums[i] / count;
    m = std::max(m, mean[i]);
  }
  int brightness = 100;
  // Splits a mean too bright for a byte back into colour and brightness: 306 becomes 255 at 120
  // percent, and the other channels shrink in the same ratio.
  if (m > 255) {
    brightness = 100 + (m - 255) * 100 / 255;
    for (int& c : mean) c = c * 255 / m;
  }
  if (o.colorOn != 0) {
    DWORD color = 0;
    // For example 100 moving towards 200 with k = 128 gives (100 * 127 + 128 * 200) / 255 = 150.
    for (int i = 0; i < 3; ++i) {
      const int shift = 16 - 8 * i;
      color |= static_cast<DWORD>((Channel(old.dwColor, shift) * (255 - k) + k * mean[i]) / 255) << shift;
    }
    out.dwColor = color;
  }
  if (o.brightnessOn != 0)
    out.ucIntensity = static_cast<BYTE>(std::min(255, ((255 - k) * old.ucIntensity + brightness * k) / 255));
  if (o.opacityOn != 0) out.ucBlend = static_cast<BYTE>((k * (sums[3] / count) + (255 - k) * old.ucBlend) / 255);
  return out;
}

// Computes the new value from the old one without touching the map. Each part is stored only if
// its switch is on; clearing fades the parts towards zero instead of using the settings.
SMapVertexColor PaintVertexColor(const SMapVertexColor& old, const SVertexColorOptions& o, int w, bool clear) {
  SMapVertexColor out = old;
  // When clearing, the weight says how much goes, so f is what stays: full weight 255 keeps
  // nothing, and 100 keeps 155 / 255.
  const int f = clear ? 255 - w : w;
  // The setting 0x00BBGGRR as the vertex's 0x00RRGGBB.
  const DWORD c = ((o.color & 0xFF) << 16) | (o.color & 0xFF00) | ((o.color >> 16) & 0xFF);
  // Vertices store brightness in percent, so a setting of 1.5 becomes 150.
  const int b = static_cast<int>(o.brightness * 100.0f);
  if (o.colorOn != 0 || o.brightnessOn != 0) {
    DWORD color = old.dwColor & 0xFFFFFF;
    int brightness = old.ucIntensity;
    if (clear) {
      color = 0;
      for (int shift : {0, 8, 16}) color |= static_cast<DWORD>(Channel(old.dwColor, shift) * f / 255) << shift;
      brightness = old.ucIntensity * f / 255;
    } else if (o.mix != 0 && old.ucBlend > 0) {
      color = 0;
      // Mixing moves each channel by the weight: from 100 towards 200 at weight 51 gives 120. A
      // vertex with opacity 0 doesn't come here but takes the setting whole.
      for (int shift : {0, 8, 16}) {
        const int was = Channel(old.dwColor, shift);
        color |= static_cast<DWORD>(was + (Channel(c, shift) - was) * w / 255) << shift;
      }
      brightness = old.ucIntensity + (b - old.ucIntensity) * w / 255;
    } else {
      // The weight isn't used for colour and brightness here; a soft brush edge comes from the
      // opacity below.
      color = c;
      brightness = b;
    }
    if (o.colorOn != 0) out.dwColor = color & 0xFFFFFF;
    if (o.brightnessOn != 0) out.ucIntensity = static_cast<BYTE>(std::clamp(brightness, 0, 255));
  }
  if (o.opacityOn != 0) {
    int opacity = old.ucBlend;
    if (clear) {
      opacity = old.ucBlend * f / 255;
    } else {
      // The weight scales the opacity first: 80 at weight 128 counts as 40.
      const int p = o.opacity * w / 255;
      // With p = 40 on a vertex at 30, overwriting gives 40, adding 70, subtracting 0, and the
      // default keeps the larger, 40.
      switch (o.opacityMode) {
        case kOpacityOverwrite: opacity = p; break;
        case kOpacityAdd: opacity = std::min(100, old.ucBlend + p); break;
        case kOpacitySubtract: opacity = std::max(0, old.ucBlend - p); break;
        default: if (p > old.ucBlend) opacity = p; break;
      }
    }
    out.ucBlend = static_cast<BYTE>(opacity);
  }
  return out;
}

const char* CVertexColorTool::StrokeName(CEditorView* /*view*/) const { return kVertexColorStrokeName; }

// Returns false only when the change was refused; an area with nothing to do still counts as
// success.
bool CVertexColorTool::Apply(CEditorView* view, bool stroke, bool /*lower*/) {
  SHeightWorkArea area{};
  BrushWeightMap* weights = nullptr;
  std::uint8_t* bytes = nullptr;
  if (const int open = OpenColorBlock(view, stroke, recording_, &area, &weights, &bytes); open <= 0) {
    // A refusal also ends the drag, so that further mouse moves don't go on with the stroke.
    if (open < 0) leftBusy = 0;
    return open == 0;
  }
  CMap* map = view->GetMap();
  bool changed = false;
  for (LONG y = area.vertices.top; y <= area.vertices.bottom; ++y)
    for (LONG x = area.vertices.left; x <= area.vertices.right; ++x) {
      const BYTE w = weights->At(x, y);
      if (w == 0) continue;
      SMapVertexColor& vertex = map->m_pVertexColors[x + y * (map->m_iWidth + 1)];
      // The old value must be recorded before the vertex is overwritten below.
      if (bytes != nullptr) {
        WriteColorRecord(bytes, x, y, vertex);
        bytes += sizeof(SColorRecord);
      }
      // Weight 1 gets a record but no change; painting starts at 2.
      if (w < 2) continue;
      vertex = PaintVertexColor(vertex, g_VertexColorOptions, w, clearing_);
      changed = true;
    }
  // Needed even if nothing changed, since the replay runs until it meets the end mark.
  if (bytes != nullptr) WriteColorEnd(bytes);
  if (!changed) return true;
  changed_ = true;
  RefreshColors(view, stroke);
  return true;
}

void CVertexColorTool::OnLButtonUp(CEditorView* view, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/,
                                   bool /*inside*/) {
  EndStrokeRedrawn(view);
}

bool CVertexColorTool::ApplyUndoData(CEditorView* view, void* data, std::int32_t /*value*/, int mode) {
  return ReplayVertexColorBlock(view, data, mode);
}

// Called for the begin, for each data block and for the end of a replay. The brush weights carry
// the result between the calls: cleared at the begin, set for each restored vertex, and used at
// the end to find what to renew.
bool ReplayVertexColorBlock(CEditorView* view, void* data, int mode) {
  CMap* map = ViewMapOf(view);
  if (IsBeginMode(mode)) {
    if (map != nullptr) ClearBrushWeights(view, false);
    return true;
  }
  if (IsEndMode(mode)) {
    if (map == nullptr) return true;
    if (IsCancelMode(mode)) {
      // The renewal has to precede the clearing, as it works from the marks. A cancelled stroke
      // also renews the brush rectangle and puts the cursor cell back.
      UpdateVertexColorArea(view, kAreaBrushRect | kAreaBrushMarks, nullptr);
      ClearBrushWeights(view, false);
      view->RefreshCursorCell();
    } else {
      UpdateVertexColorArea(view, kAreaBrushMarks, nullptr);
      ClearBrushWeights(view, false);
      if (view->GetDocument() != nullptr) view->GetDocument()->RedrawViews(true);
    }
    return true;
  }
  if (map == nullptr || data == nullptr || map->m_pVertexColors == nullptr) return false;
  BrushWeightMap* weights = ViewBrushWeights(view);
  for (auto* bytes = static_cast<std::uint8_t*>(data);; bytes += sizeof(SColorRecord)) {
    // Only x is read at first, because the end mark is two bytes and need not be followed by a
    // whole record.
    std::uint16_t x = 0;
    std::memcpy(&x, bytes, sizeof(x));
    if (x == 0xFFFF) break;
    SColorRecord record;
    std::memcpy(&record, bytes, sizeof(record));
    // Equal to width or height is still valid: it is the last vertex column or row.
    if (record.x > map->m_iWidth || record.y > map->m_iHeight) return false;
    auto* vertex = reinterpret_cast<std::uint8_t*>(&map->m_pVertexColors[record.x + record.y * (map->m_iWidth + 1)]);
    // The live value takes the record's place in the block, so the next replay of the same block
    // goes the other way.
    SColorRecord live = record;
    std::memcpy(&live.color, vertex, 4);
    std::memcpy(&live.second, vertex + 4, 4);
    std::memcpy(vertex, &record.color, 4);
    std::memcpy(vertex + 4, &record.second, 4);
    std::memcpy(bytes, &live, sizeof(live));
    // Marks the vertex for the renewal at the end of the replay.
    if (weights != nullptr) weights->Set(record.x, record.y, 255);
  }
  return true;
}

bool CVertexColorTool::ModifySelection(CEditorView* view) {
  clearing_ = false;
  return RunSelection(view, kVertexColorSelectionName);
}

bool CVertexColorTool::ClearSelectionColors(CEditorView* view) {
  // Apply reads this flag to choose between painting and clearing. It is reset below so that the
  // next stroke paints again.
  clearing_ = true;
  const bool done = RunSelection(view, kVertexColorClearName);
  clearing_ = false;
  return done;
}

// Enables the controls by the options and the palette mode: 0 for painting, 1 for picking and 2
// for smoothing. The three boxes that switch colour, brightness and opacity on aren't touched, so
// a user who turned all off can turn one on again.
void CVertexColorTool::UpdateControls() {
  const SVertexColorOptions& o = g_VertexColorOptions;
  const int m = paletteMode_;
  const bool color = o.colorOn != 0, brightness = o.brightnessOn != 0, opacity = o.opacityOn != 0;
  // The value controls stay enabled while picking, because picking writes into them.
  EnableGroupControl(kVertexColorSwatch, m != 2 && color);
  for (int id : {kVertexBrightnessEdit, kVertexBrightnessSpin}) EnableGroupControl(id, m != 2 && brightness);
  for (int id : {kVertexOpacityEdit, kVertexOpacitySpin}) EnableGroupControl(id, m != 2 && opacity);
  for (int id : {kVertexColorOverwriteRadio, kVertexColorMixRadio}) EnableGroupControl(id, m == 0 && (color || brightness));
  for (int i = 0; i < 4; ++i) EnableGroupControl(kVertexOpacityModeFirst + i, m == 0 && opacity);
  // With all three parts off no tool could change anything, so the buttons, steps and level are
  // disabled together.
  const bool any = color || brightness || opacity;
  for (int id : {kVertexModifyLabel, kVertexPickLabel, kVertexSmoothLabel, kVertexColorButton, kVertexColorPickButton,
                 kVertexColorSmoothButton, kVertexPaintStepBox, kVertexSmoothStepBox, kVertexColorSelectionButton,
                 kVertexColorClearButton, kVertexColorSmoothSelectionButton, kVertexSmoothLevelLabel,
                 kVertexSmoothLevelBar})
    EnableGroupControl(id, any);
}

void CVertexColorTool::ShowSettings() {
  if (window == nullptr) return;
  WXShowBoundValues(window);
  if (HWND bar = GroupControl(kVertexSmoothLevelBar)) {
    // The range goes first, since a trackbar holds its position within the range it has at that
    // moment.
    SendMessageA(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 4));
    SendMessageA(bar, TBM_SETPOS, TRUE, std::clamp(g_VertexColorOptions.smoothLevel, 0, 4));
  }
}

void CVertexColorTool::ChooseColor() {
  HWND swatch = GroupControl(kVertexColorSwatch);
  // The dialog is owned by the top-level window around the swatch, or by none if the palette isn't
  // there.
  HWND owner = swatch != nullptr ? GetAncestor(swatch, GA_ROOT) : nullptr;
  const DWORD chosen = WXDialogBox(owner, g_VertexColorOptions.color & 0x00FFFFFFu, nullptr, nullptr, 0, 0, 0,
                                   kVertexColorChooserCaption, false);
  g_VertexColorOptions.color = chosen & 0x00FFFFFFu;
  // The swatch is sent the new colour as well, since changing the option alone doesn't redraw it.
  if (swatch != nullptr) SendMessageA(swatch, WX_BUTTON_SETCOLOR, g_VertexColorOptions.color, 0);
}

void CVertexColorTool::UpdatePalette() {
  UpdateControls();
  // Carries the step option over into the tool's flags; it must run after each change of that
  // option.
  if (g_VertexColorOptions.paintStep != 0)
    flags |= kEditToolCellChangeMoves;
  else
    flags &= ~kEditToolCellChangeMoves;
}

bool CVertexColorTool::OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) {
  if (message == WM_INITDIALOG) {
    // The controls are filled, but the message is still reported as not handled.
    ShowSettings();
    UpdateControls();
    return false;
  }
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return false;
  const int id = LOWORD(wParam);
  // A click message carries the button's handle in lParam; one sent without it is resolved by the
  // control id.
  auto readBack = [&] {
    HWND control = reinterpret_cast<HWND>(lParam);
    if (control == nullptr) control = GroupControl(id);
    if (control != nullptr) WXReadBoundValue(control, nullptr);
  };
  switch (id) {
    case kVertexColorOnBox:
    case kVertexBrightnessOnBox:
    case kVertexOpacityOnBox:
      // The option has to be read back first, because UpdateControls decides by the options and
      // not by the boxes.
      readBack();
      UpdateControls();
      if (view != nullptr) view->RefreshCursorCell();
      break;
    case kVertexColorSwatch:
      ChooseColor();
      break;
    case kVertexColorOverwriteRadio:
    case kVertexColorMixRadio:
    case kVertexOpacityModeFirst:
    case kVertexOpacityModeFirst + 1:
    case kVertexOpacityModeFirst + 2:
    case kVertexOpacityModeFirst + 3:
    case kVertexPickModeFirst:
    case kVertexPickModeFirst + 1:
    case kVertexPickModeFirst + 2:
      readBack();
      break;
    case kVertexPaintStepBox:
      readBack();
      UpdatePalette();
      break;
    case kVertexColorSelectionButton:
      // The selection commands need a view; without one the click is reported as not handled.
      if (view == nullptr) return false;
      ModifySelection(view);
      break;
    case kVertexColorClearButton:
      if (view == nullptr) return false;
      ClearSelectionColors(view);
      break;
    default:
      return false;
  }
  if (result != nullptr) *result = 0;
  return true;
}

// Builds the links between control ids and option fields. The rows point straight into the shared
// options, so reading a control back changes what the tools use next.
std::vector<SWXControlBinding> VertexColorPageRows() {
  SVertexColorOptions& o = g_VertexColorOptions;
  std::vector<SWXControlBinding> rows;
  // Radio buttons of one group share a variable and differ in the value: the two colour buttons
  // set mix to 0 or 1.
  auto box = [&](int id, BYTE* variable, BYTE value) {
    SWXControlBinding row;
    row.id = id;
    row.variable = variable;
    row.radioValue = value;
    rows.push_back(row);
  };
  auto spin = [&](int id, std::uint16_t decimals, float minimum, float maximum, float step, BYTE type, void* variable) {
    SWXControlBinding row;
    row.id = id;
    row.decimals = decimals;
    row.minimum = minimum;
    row.maximum = maximum;
    row.step = step;
    row.valueType = type;
    row.variable = variable;
    rows.push_back(row);
  };
  box(kVertexColorOnBox, &o.colorOn, 1);
  {
    SWXControlBinding row;
    row.id = kVertexColorSwatch;
    row.decimals = 0xFFFF;
    row.valueType = WX_BUTTON_COLOUR;
    row.variable = &o.color;
    row.colour = o.color;
    rows.push_back(row);
  }
  box(kVertexColorOverwriteRadio, &o.mix, 0);
  box(kVertexColorMixRadio, &o.mix, 1);
  box(kVertexBrightnessOnBox, &o.brightnessOn, 1);
  // The same limits, 1 to 2 and 0 to 100, are applied to picked values in PickAt.
  spin(kVertexBrightnessSpin, 2, 1.0f, 2.0f, 0.01f, WX_VALUE_FLOAT, &o.brightness);
  box(kVertexOpacityOnBox, &o.opacityOn, 1);
  spin(kVertexOpacitySpin, 0, 0.0f, 100.0f, 1.0f, WX_VALUE_DWORD, &o.opacity);
  // The stored mode is the button's distance from the first id, so the ids must stay in a row and
  // in the order of the modes.
  for (BYTE i = 0; i < 4; ++i) box(kVertexOpacityModeFirst + i, &o.opacityMode, i);
  box(kVertexPaintStepBox, &o.paintStep, 1);
  for (BYTE i = 0; i < 3; ++i) box(kVertexPickModeFirst + i, &o.pickMode, i);
  box(kVertexSmoothStepBox, &o.smoothStep, 1);
  return rows;
}

// ------------------------------------------------------------ Pick color

void CVertexColorPickTool::Activate(CEditorView* view, bool active) {
  if (active) {
    // The mode is set before UpdateControls runs at the end, which reads it.
    g_VertexColorTool.SetPaletteMode(1);
  } else if (view != nullptr) {
    g_VertexColorTool.SetPaletteMode(0);
    ClearBrushWeights(view, false);
  }
  g_VertexColorTool.UpdateControls();
}

bool CVertexColorPickTool::OnCommand(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/, CEditorView* /*view*/,
                                     LRESULT* /*result*/) {
  return false;
}

// Reads the colour at a vertex into the options, in one of three ways: the custom values as
// stored, the computed colour as shown, or the computed colour without the custom part. Parts that
// are switched off keep their setting.
bool CVertexColorPickTool::PickAt(CEditorView* view, int x, int y) {
  if (!VertexOnMapOf(view, x, y)) return false;
  CMap* map = view->GetMap();
  const std::size_t i = static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * (map->m_iWidth + 1);
  SMapVertexColor& custom = map->m_pVertexColors[i];
  SVertexColorOptions& o = g_VertexColorOptions;
  DWORD rgb = custom.dwColor & 0xFFFFFF;
  float brightness = static_cast<float>(custom.ucIntensity) * 0.01f;
  int opacity = custom.ucBlend;
  if (o.pickMode != kPickCustom) {
    // The vertex's computed colour terms, with or without its custom colour.
    const SMapCellRect one{std::min<LONG>(x, map->m_iWidth - 1), std::min<LONG>(y, map->m_iHeight - 1),
                           std::min<LONG>(x, map->m_iWidth - 1), std::min<LONG>(y, map->m_iHeight - 1)};
    // For the calculated form the custom opacity is set to 0 for a moment and the vertex computed
    // anew; afterwards both steps are undone, so the map ends as it began.
    const BYTE kept = custom.ucBlend;
    if (o.pickMode == kPickCalculated) {
      custom.ucBlend = 0;
      map->UpdateVertexColors(&one, nullptr);
    }
    // This reference follows the live vertex, so the colour has to be taken before the second
    // update restores it.
    const SMapVertex& vertex = map->m_pVertices[i];
    const SPickedColor picked = PickedColorOfTerms(vertex.dwColor & 0xFFFFFF, vertex.dwAlpha & 0xFFFFFF);
    if (o.pickMode == kPickCalculated) {
      custom.ucBlend = kept;
      map->UpdateVertexColors(&one, nullptr);
      // A vertex with custom opacity 30 yields 70, the share the custom colour leaves over.
      opacity = 100 - kept;
    } else {
      opacity = 0;
    }
    rgb = picked.rgb;
    brightness = picked.brightness;
  }
  // The settings keep their ranges.
  if (o.colorOn != 0) o.color = SwapRedBlue(rgb);
  // A stored brightness of 80 percent would be 0.8 and is raised to 1, the lowest the setting
  // allows.
  if (o.brightnessOn != 0) o.brightness = std::clamp(brightness, 1.0f, 2.0f);
  if (o.opacityOn != 0) o.opacity = std::clamp(opacity, 0, 100);
  g_VertexColorTool.ShowSettings();
  return true;
}

bool CVertexColorPickTool::OnMouseMove(CEditorView* view, int x, int y, int dx, int dy, std::uint32_t keyFlags,
                                       bool inside) {
  if (view == nullptr) return false;
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  const bool onMap = VertexOnMapOf(view, x, y);
  // Outside both the view and the map there is nothing to mark, and the old mark stays.
  if (!inside && !onMap) return true;
  // The previous mark goes before the new one is set, so a single spot is shown under the cursor.
  ClearBrushWeights(view, false);
  if (onMap) StampBrush(view, x, y, 1, nullptr);
  // Picks while dragging only on a real move; the first pick was made when the button went down.
  if (leftBusy != 0 && inside && (dx != 0 || dy != 0) && (keyFlags & kEditKeyLeftButton) != 0) PickAt(view, x, y);
  view->Render(true);
  return true;
}

bool CVertexColorPickTool::OnMouseLeave(CEditorView* view) {
  // With the button held the mark stays, so a drag may leave the view and come back.
  if (leftBusy == 0 && view != nullptr) {
    ClearBrushWeights(view, false);
    view->Render(true);
  }
  return false;
}

bool CVertexColorPickTool::OnLButtonDown(CEditorView* view, int x, int y, std::uint32_t /*keyFlags*/) {
  leftBusy = 1;
  PickAt(view, x, y);
  return true;
}

void CVertexColorPickTool::OnLButtonUp(CEditorView* /*view*/, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/,
                                       bool /*inside*/) {
  leftBusy = 0;
}

std::int32_t CVertexColorPickTool::OnRButtonDown(CEditorView* /*view*/, int /*x*/, int /*y*/,
                                                 std::uint32_t /*keyFlags*/, bool /*inside*/) {
  // The right button is swallowed during a pick and passed on otherwise.
  return leftBusy != 0 ? kEditRightHandled : kEditRightNotHandled;
}

void CVertexColorPickTool::GetStatusText(CEditorView* view, int x, int /*y*/) {
  // An x of -1 stands for no position, so nothing is drawn.
  if (x == -1 || view == nullptr) return;
  DrawWeightOverlay(view, false, nullptr, ViewEditMode(view));
}

// ------------------------------------------------------------ Smooth colors

bool SmoothColorPass(SMapVertexColor* colors, LONG width, LONG height, const SBrushRect& r, const BYTE* weights,
                     const SVertexColorOptions& options,
                     const std::function<void(LONG, LONG, const SMapVertexColor&)>& touched) {
  // Colours and weights share this layout. The rectangle must lie within the vertices 0 to width
  // and 0 to height, as the loops over it don't clamp.
  const LONG stride = width + 1;
  // Two rows of the values from before the pass, indexed by x + 1, made for
  // this call at the field's own width.
  std::vector<SMapVertexColor> rows(2 * static_cast<std::size_t>(width + 3));
  SMapVertexColor* previous = rows.data();
  SMapVertexColor* current = previous + (width + 3);
  // One column more on each side, because the neighbours of the outer vertices are read from the
  // copy too.
  const LONG copyLeft = std::max<LONG>(r.left - 1, 0), copyRight = std::min<LONG>(r.right + 1, width);
  bool changed = false;
  for (LONG y = r.top; y <= r.bottom; ++y) {
    // The row is copied before any of its vertices is smoothed, so each mean is built from old
    // values.
    for (LONG x = copyLeft; x <= copyRight; ++x) current[x + 1] = colors[x + y * stride];
    for (LONG x = r.left; x <= r.right; ++x) {
      const BYTE k = weights[x + y * stride];
      if (k == 0) continue;
      SMapVertexColor& vertex = colors[x + y * stride];
      // The callback sees the value before the change, also for weight 1, which is then left as it
      // is.
      if (touched) touched(x, y, vertex);
      if (k < 2) continue;
      int sums[4] = {0, 0, 0, 0};
      // Counts the neighbours that exist, the vertex itself included: nine inside the map, four at
      // its corner.
      int count = 0;
      for (LONG ny = std::max<LONG>(y - 1, 0); ny <= std::min<LONG>(y + 1, height); ++ny)
        for (LONG nx = std::max<LONG>(x - 1, 0); nx <= std::min<LONG>(x + 1, width); ++nx) {
          // The current row and the one above come from the copies, since their live values may
          // already be smoothed and would drag the colour along in the direction of the walk. The
          // row below and the one above the area are still unchanged and are read directly.
          const SMapVertexColor& c = ny == y ? current[nx + 1]
                                     : (ny < y && y > r.top) ? previous[nx + 1]
                                                             : colors[nx + ny * stride];
          // Brightness is folded into the channels before averaging: 200 at 150 percent counts as
          // 300. SmoothVertexColor separates the two again.
          for (int i = 0; i < 3; ++i) sums[i] += Channel(c.dwColor, 16 - 8 * i) * c.ucIntensity / 100;
          sums[3] += c.ucBlend;
          ++count;
        }
      vertex = SmoothVertexColor(current[x + 1], options, k, sums, count);
      changed = true;
    }
    // The copy of this row serves as the row above for the next, and the older buffer is filled
    // anew.
    std::swap(previous, current);
  }
  return changed;
}

const char* CVertexColorSmoothTool::StrokeName(CEditorView* /*view*/) const { return kVertexColorSmoothName; }

void CVertexColorSmoothTool::Activate(CEditorView* view, bool active) {
  // Unlike the pick tool, this one runs the shared activation of the brush tools before it
  // switches the palette.
  CHeightToolBase::Activate(view, active);
  if (active)
    g_VertexColorTool.SetPaletteMode(2);
  else if (view != nullptr)
    g_VertexColorTool.SetPaletteMode(0);
  g_VertexColorTool.UpdateControls();
}

bool CVertexColorSmoothTool::Apply(CEditorView* view, bool stroke, bool /*lower*/) {
  SHeightWorkArea area{};
  BrushWeightMap* weights = nullptr;
  std::uint8_t* bytes = nullptr;
  if (const int open = OpenColorBlock(view, stroke, recording_, &area, &weights, &bytes); open <= 0) {
    if (open < 0) leftBusy = 0;
    return open == 0;
  }
  CMap* map = view->GetMap();
  const LONG width = map->m_iWidth, height = map->m_iHeight;
  SMapVertexColor* colors = map->m_pVertexColors;
  const SBrushRect& r = area.vertices;
  const int passes = ColorSmoothPassCount(g_VertexColorOptions.smoothLevel);
  bool changed = false;
  // Each pass starts from the result of the one before, so more passes spread the colours further.
  for (int pass = 0; pass < passes; ++pass) {
    if (pass > 0) ExcludeColorBorder(*map, *weights, r);
    // A reference, so that after the passes bytes stands behind the last record, where the end
    // mark belongs.
    BYTE*& record = bytes;
    // Only the first pass records: later ones would store half-smoothed values and run past the
    // end of the block.
    const bool recordNow = pass == 0 && bytes != nullptr;
    // The compound assignment doesn't short-circuit, so a pass still runs when an earlier one has
    // changed something.
    changed |= SmoothColorPass(colors, width, height, r, weights->Data(), g_VertexColorOptions,
                               [&](LONG x, LONG y, const SMapVertexColor& old) {
                                 if (!recordNow) return;
                                 WriteColorRecord(record, x, y, old);
                                 record += sizeof(SColorRecord);
                               });
  }
  if (bytes != nullptr) WriteColorEnd(bytes);
  if (!changed) return true;
  changed_ = true;
  RefreshColors(view, stroke);
  return true;
}

void CVertexColorSmoothTool::OnLButtonUp(CEditorView* view, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/,
                                         bool /*inside*/) {
  EndStrokeRedrawn(view);
}

bool CVertexColorSmoothTool::ApplyUndoData(CEditorView* view, void* data, std::int32_t /*value*/, int mode) {
  return ReplayVertexColorBlock(view, data, mode);
}

bool CVertexColorSmoothTool::SmoothSelection(CEditorView* view) {
  return RunSelection(view, kVertexColorSmoothSelectionName);
}

void CVertexColorSmoothTool::UpdatePalette() {
  if (HWND bar = GroupControl(kVertexSmoothLevelBar)) {
    // Range before position again, so that the level isn't held to an older range.
    SendMessageA(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 4));
    SendMessageA(bar, TBM_SETPOS, TRUE, std::clamp(g_VertexColorOptions.smoothLevel, 0, 4));
  }
  if (g_VertexColorOptions.smoothStep != 0)
    flags |= kEditToolCellChangeMoves;
  else
    flags &= ~kEditToolCellChangeMoves;
}

bool CVertexColorSmoothTool::OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view,
                                       LRESULT* result) {
  HWND bar = GroupControl(kVertexSmoothLevelBar);
  // A trackbar reports its moves as scroll messages with its own handle in lParam; the comparison
  // leaves other bars alone.
  if (message == WM_HSCROLL && bar != nullptr && reinterpret_cast<HWND>(lParam) == bar) {
    g_VertexColorOptions.smoothLevel = std::clamp(static_cast<int>(SendMessageA(bar, TBM_GETPOS, 0, 0)), 0, 4);
  } else if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kVertexSmoothStepBox) {
    // The option is read back before UpdatePalette turns it into the tool's flag.
    if (HWND box = GroupControl(kVertexSmoothStepBox)) WXReadBoundValue(box, nullptr);
    UpdatePalette();
  } else if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED &&
             LOWORD(wParam) == kVertexColorSmoothSelectionButton) {
    if (view == nullptr) return false;
    SmoothSelection(view);
  } else {
    return false;
  }
  if (result != nullptr) *result = 0;
  return true;
}
