#include "editor/terrain/VertexColour.h"

#include <algorithm>
#include <cstring>

#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/tools/BrushAreas.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Windows.h"
#include "world/map/Map.h"

namespace {

SVertexColorOptions g_VertexColorOptions;
CVertexColorTool g_VertexColorTool;

#pragma pack(push, 1)
struct SColorRecord {
  std::uint16_t x;
  std::uint16_t y;
  std::uint32_t color;
  std::uint32_t second;
};
#pragma pack(pop)
static_assert(sizeof(SColorRecord) == 12, "a colour record is 12 bytes");
static_assert(sizeof(SMapVertexColor) == 8, "a vertex colour is 8 bytes");

// The three outermost vertex rows and columns are left alone unless the
// map has no black frame.
void ExcludeColorBorder(const CMap& map, BrushWeightMap& weights, const SBrushRect& area) {
  if ((map.m_dwFlags & MAP_FLAG_NO_BLACK_FRAME) != 0) return;
  for (LONG y = area.top; y <= area.bottom; ++y)
    for (LONG x = area.left; x <= area.right; ++x)
      if (x < 3 || y < 3 || x > map.m_iWidth - 3 || y > map.m_iHeight - 3) {
        if (weights.At(x, y) != 0) weights.Set(x, y, 0);
      }
}

int Channel(DWORD rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

}  // namespace

SVertexColorOptions& VertexColorOptions() { return g_VertexColorOptions; }
void ResetVertexColorOptions() { g_VertexColorOptions = SVertexColorOptions{}; }
CVertexColorTool& VertexColorTool() { return g_VertexColorTool; }

SMapVertexColor PaintVertexColor(const SMapVertexColor& old, const SVertexColorOptions& o, int w, bool clear) {
  SMapVertexColor out = old;
  const int f = clear ? 255 - w : w;
  // The setting 0x00BBGGRR as the vertex's 0x00RRGGBB.
  const DWORD c = ((o.color & 0xFF) << 16) | (o.color & 0xFF00) | ((o.color >> 16) & 0xFF);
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
      for (int shift : {0, 8, 16}) {
        const int was = Channel(old.dwColor, shift);
        color |= static_cast<DWORD>(was + (Channel(c, shift) - was) * w / 255) << shift;
      }
      brightness = old.ucIntensity + (b - old.ucIntensity) * w / 255;
    } else {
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
      const int p = o.opacity * w / 255;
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

bool CVertexColorTool::Apply(CEditorView* view, bool stroke, bool /*lower*/) {
  SHeightWorkArea area{};
  if (!HeightWorkArea(view, stroke, &area)) return true;
  CMap* map = view->GetMap();
  if (map->m_pVertexColors == nullptr) return true;
  const std::int32_t n = CountBrushWeights(view, stroke ? kAreaBrushMarks : kAreaSelectionMarks, &area.vertices);
  auto* weights = const_cast<BrushWeightMap*>(area.weights);
  ExcludeColorBorder(*map, *weights, area.vertices);
  void* data = recording_.AddBlock(12 + 12 * n);
  if (!recording_.CanChange()) {
    leftBusy = 0;
    return false;
  }
  auto* bytes = static_cast<std::uint8_t*>(data);
  bool changed = false;
  for (LONG y = area.vertices.top; y <= area.vertices.bottom; ++y)
    for (LONG x = area.vertices.left; x <= area.vertices.right; ++x) {
      const BYTE w = weights->At(x, y);
      if (w == 0) continue;
      SMapVertexColor& vertex = map->m_pVertexColors[x + y * (map->m_iWidth + 1)];
      if (bytes != nullptr) {
        SColorRecord record{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), 0, 0};
        std::memcpy(&record.color, &vertex, 4);
        std::memcpy(&record.second, reinterpret_cast<const std::uint8_t*>(&vertex) + 4, 4);
        std::memcpy(bytes, &record, sizeof(record));
        bytes += sizeof(record);
      }
      if (w < 2) continue;
      vertex = PaintVertexColor(vertex, g_VertexColorOptions, w, clearing_);
      changed = true;
    }
  if (bytes != nullptr) {
    const std::uint16_t end = 0xFFFF;
    std::memcpy(bytes, &end, sizeof(end));
  }
  if (!changed) return true;
  changed_ = true;
  if (stroke) {
    UpdateVertexColorArea(view, kAreaBrushRect | kAreaBrushMarks, nullptr);
  } else {
    UpdateVertexColorArea(view, kAreaSelectionMarks, nullptr);
    if (view->GetDocument() != nullptr) view->GetDocument()->RedrawViews(true);
  }
  return true;
}

void CVertexColorTool::OnLButtonUp(CEditorView* view, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/,
                                   bool /*inside*/) {
  if (leftBusy == 0 && !recording_.IsOpen()) return;
  leftBusy = 0;
  if (changed_ && view != nullptr && view->GetDocument() != nullptr) view->GetDocument()->RedrawViews(true);
  recording_.End();
}

bool CVertexColorTool::ApplyUndoData(CEditorView* view, void* data, std::int32_t /*value*/, int mode) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  if (IsBeginMode(mode)) {
    if (map != nullptr) ClearBrushWeights(view, false);
    return true;
  }
  if (IsEndMode(mode)) {
    if (map == nullptr) return true;
    if (IsCancelMode(mode)) {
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
    std::uint16_t x = 0;
    std::memcpy(&x, bytes, sizeof(x));
    if (x == 0xFFFF) break;
    SColorRecord record;
    std::memcpy(&record, bytes, sizeof(record));
    if (record.x > map->m_iWidth || record.y > map->m_iHeight) return false;
    auto* vertex = reinterpret_cast<std::uint8_t*>(&map->m_pVertexColors[record.x + record.y * (map->m_iWidth + 1)]);
    SColorRecord live = record;
    std::memcpy(&live.color, vertex, 4);
    std::memcpy(&live.second, vertex + 4, 4);
    std::memcpy(vertex, &record.color, 4);
    std::memcpy(vertex + 4, &record.second, 4);
    std::memcpy(bytes, &live, sizeof(live));
    if (weights != nullptr) weights->Set(record.x, record.y, 255);
  }
  return true;
}

bool CVertexColorTool::ModifySelection(CEditorView* view) {
  clearing_ = false;
  return RunSelection(view, kVertexColorSelectionName);
}

bool CVertexColorTool::ClearSelectionColors(CEditorView* view) {
  clearing_ = true;
  const bool done = RunSelection(view, kVertexColorClearName);
  clearing_ = false;
  return done;
}

void CVertexColorTool::UpdatePalette() {
  if (g_VertexColorOptions.paintStep != 0)
    flags |= kEditToolCellChangeMoves;
  else
    flags &= ~kEditToolCellChangeMoves;
}

bool CVertexColorTool::OnCommand(UINT message, WPARAM wParam, LPARAM /*lParam*/, CEditorView* view,
                                 LRESULT* result) {
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED || view == nullptr) return false;
  if (LOWORD(wParam) == kVertexColorSelectionButton)
    ModifySelection(view);
  else if (LOWORD(wParam) == kVertexColorClearButton)
    ClearSelectionColors(view);
  else
    return false;
  if (result != nullptr) *result = 0;
  return true;
}
