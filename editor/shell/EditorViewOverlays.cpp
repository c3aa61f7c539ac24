// The marks the view lays over the drawn map: the terrain grid of the edit
// modes, buildability, texture layers, pathing and the axis cross.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "editor/shell/EditorCommands.h"
#include "editor/shell/EditorSettingsArchive.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWindows.h"
#include "editor/tools/EditAction.h"
#include "editor/tools/LightDrawing.h"
#include "editor/tools/LightTool.h"
#include "engine/device/W3Device.h"
#include "engine/world/TerrainRenderer.h"
#include "engine/world/WorldRenderer.h"
#include "world/map/Map.h"

namespace {

// Draws editing marks over the finished map: grids, vertex squares, buildability, texture layer
// counts, pathing colours and the axis cross. DrawOverlays picks the marks from the view settings,
// and the drawing methods walk the part of the map given by visible_, cut to the map's edges.
// World-space marks are built as coloured vertices and sent through DrawLines between
// SetOverlayStates(true) and SetOverlayStates(false). Vertex squares and the axis cross are
// projected on the CPU and drawn as screen-space vertices, while pathing collects cell entries for
// the terrain renderer. Map row y lies at world z = -y throughout, and marks are lifted slightly
// so they don't flicker against the ground.
constexpr D3DCOLOR kOpaqueBlack = 0xFF000000u;
constexpr D3DCOLOR kMarkRed = 0xFFE00000u;
constexpr D3DCOLOR kMarkYellow = 0xFFE0E000u;
constexpr D3DCOLOR kMarkGreen = 0xFF00E000u;
// A negative bias pulls the bands towards the viewer in the depth test.
constexpr float kBandDepthBias = -1.526e-5f;

// A settings colour (0x00BBGGRR) as a device colour.
D3DCOLOR SettingColour(std::uint32_t tag, std::uint32_t fallback) {
  // The fallback has the same byte order as the setting, so it is swapped too: 0xFF0000 comes out
  // as 0xFF0000FF, opaque blue.
  const SSettingValue* value = EditorSetting(40, 20, tag);
  const std::uint32_t c = value != nullptr ? value->number : fallback;
  return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

std::uint32_t SettingNumber(std::uint32_t tag, std::uint32_t fallback) {
  const SSettingValue* value = EditorSetting(40, 20, tag);
  return value != nullptr ? value->number : fallback;
}

float SettingFloat(std::uint32_t tag, float fallback) {
  const SSettingValue* value = EditorSetting(40, 20, tag);
  return value != nullptr ? EditorSettingFloat(value) : fallback;
}

// Direct3D 9 takes float render states as a DWORD with the same bits, so a numeric cast would pass
// the wrong value.
DWORD OverlayFloatBits(float value) {
  DWORD bits;
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}

SViewOverlayVertex Vertex(float x, float y, float z, D3DCOLOR colour) { return {x, y, z, colour, kOpaqueBlack}; }

// A cell's mean height and the slope (degrees) between its lowest and
// highest corner over one cell.
void CellShape(const CMap& map, LONG x, LONG y, float* height, float* slope) {
  // Reads the vertices at x + 1 and y + 1 too, so the cell must lie inside the map: x below its
  // width and y below its height.
  const float h[4] = {map.GetVertex(x, y)->fHeight, map.GetVertex(x + 1, y)->fHeight,
                      map.GetVertex(x + 1, y + 1)->fHeight, map.GetVertex(x, y + 1)->fHeight};
  *height = (h[0] + h[1] + h[2] + h[3]) * 0.25f;
  // The slope treats the full height difference as a rise over one unit. A difference of 1.0 gives
  // 45 degrees and 0.5 gives about 26.6, whichever corners they lie between.
  const float low = std::min(std::min(h[0], h[1]), std::min(h[2], h[3]));
  const float high = std::max(std::max(h[0], h[1]), std::max(h[2], h[3]));
  *slope = std::atan(high - low) * 57.29578f;
}

}  // namespace

// Brackets a group of overlay draws. Switching off restores lighting and depth writes only; the
// cleared textures, the vertex format and the identity world matrix stay in place.
void CEditorView::SetOverlayStates(bool on) {
  if (device_ == nullptr) return;
  if (on) {
    device_->SetTexture(0, nullptr, 0);
    device_->SetTexture(1, nullptr, 0);
    device_->SetRenderStateCached(D3DRS_LIGHTING, FALSE);
    // Marks are still tested against the scene's depth but leave none of their own, so they can't
    // hide what is drawn later.
    device_->SetRenderStateCached(D3DRS_ZWRITEENABLE, FALSE);
    device_->SetFvfNoShader(kViewOverlayFvf);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // Overlay vertices are already in world coordinates, so the world matrix must not move them.
    device_->SetTransformCached(D3DTS_WORLD, &identity);
  } else {
    device_->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
    device_->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
  }
  device_->CommitRenderStates();
}

// Draws with the states in force, so the caller must have called SetOverlayStates(true) for the
// matching vertex format.
void CEditorView::DrawLines(const SViewOverlayVertex* vertices, UINT count, D3DPRIMITIVETYPE type) {
  // The zero check also protects the strip case, where count - 1 would wrap around as an unsigned
  // number.
  if (device_ == nullptr || count == 0) return;
  UINT primitives = count;
  // Five vertices make two lines as a list, with the last vertex ignored, but four as a strip.
  if (type == D3DPT_LINELIST) primitives = count / 2;
  else if (type == D3DPT_LINESTRIP) primitives = count - 1;
  else if (type == D3DPT_TRIANGLELIST) primitives = count / 3;
  else if (type == D3DPT_TRIANGLEFAN || type == D3DPT_TRIANGLESTRIP) primitives = count - 2;
  if (primitives == 0) return;
  device_->CommitRenderStates();
  device_->DrawPrimitiveUP(type, primitives, vertices, sizeof(SViewOverlayVertex));
}

// Sets and restores its own states, unlike DrawLines. Line lists and strips are accepted; for
// other types the primitive count stays 0 and nothing is drawn.
void CEditorView::DrawScreenLines(const SViewScreenVertex* vertices, UINT count, D3DPRIMITIVETYPE type) {
  if (device_ == nullptr || vertices == nullptr) return;
  UINT primitives = 0;
  if (type == D3DPT_LINELIST) primitives = count / 2;
  else if (type == D3DPT_LINESTRIP && count > 1) primitives = count - 1;
  if (primitives == 0) return;
  SetOverlayStates(true);
  device_->SetRenderStateCached(D3DRS_ZENABLE, FALSE);
  // Has to follow SetOverlayStates, which selects the world-space vertex format.
  device_->SetFvfNoShader(kViewScreenFvf);
  device_->CommitRenderStates();
  device_->DrawPrimitiveUP(type, primitives, vertices, sizeof(SViewScreenVertex));
  device_->SetRenderStateCached(D3DRS_ZENABLE, TRUE);
  SetOverlayStates(false);
}

// Needs a map and takes vertex coordinates, which run up to and including the map's width and
// height, one more than the cells.
float CEditorView::GridHeight(LONG x, LONG y) const { return map_->GetVertex(x, y)->fHeight; }

void CEditorView::DrawOverlays() {
  if (map_ == nullptr) return;
  const DWORD mode = settings_.modeWord & kViewEditModeMask;
  if ((settings_.displayFlags & kViewShowGrid) != 0) {
    // Vertex mode replaces the grid lines with a square on each vertex; other modes get lines, and
    // edge mode adds the cell diagonals.
    if (mode == kViewVertexMode)
      DrawVertexGrid(SettingColour(40, 0xFF0000), false, nullptr);
    else
      DrawTerrainGrid(1, mode == kViewEdgeMode);
  }
  DrawSquareFootprints();
  if (settings_.buildabilityMode != 0) DrawBuildability();
  if ((settings_.displayFlags & kViewShowTextureLayers) != 0) DrawTextureLayers();
  if ((settings_.displayFlags & kViewShowPathing) != 0) DrawPathing();
  if (ToolActive()) {
    POINT cursor{};
    GetCursorClientPoint(&cursor);
    g_pCurrentEditTool->GetStatusTextEx(this, &cursor, cursorCell_.x, cursorCell_.y);
  }
  // The light tool draws the lights itself; under every other tool they
  // show while "Always show lights" is on.
  const bool lightToolDrew = ToolActive() && g_pCurrentEditTool == &LightTool();
  if (!lightToolDrew && EditorCommandTargets().ViewFlag(kViewFlagLights)) DrawEditorLights(this, false);
  EditorStatusBar().UpdateMessage();
  const SSettingValue* axis = EditorSetting(40, 40);
  // A missing setting counts as on, so the cross is hidden only by an explicit 0.
  if (axis == nullptr || axis->number != 0) DrawAxisCross();
  DrawStartLocations();
}

void CEditorView::DrawTerrainGrid(int step, bool edgeMode) {
  // A step below 1 would keep the row and column loops from ever advancing.
  if (map_ == nullptr || step < 1) return;
  const LONG x0 = std::max<LONG>(visible_[0], 0), y0 = std::max<LONG>(visible_[1], 0);
  const LONG x1 = std::min<LONG>(visible_[2] + 1, map_->m_iWidth), y1 = std::min<LONG>(visible_[3] + 1, map_->m_iHeight);
  if (x1 < x0 || y1 < y0) return;
  const bool squareMode = (settings_.modeWord & kViewEditModeMask) == kViewSquareMode;
  const D3DCOLOR lineColour = edgeMode ? SettingColour(120, 0) : SettingColour(90, 0);
  const D3DCOLOR majorColour = SettingColour(140, 0);
  const LONG rowInterval = static_cast<LONG>(SettingNumber(170, 4));
  const LONG columnInterval = static_cast<LONG>(SettingNumber(160, 4));
  const float rowBand = SettingFloat(180, 0.15f);
  const float columnBand = SettingFloat(190, 0.1f);
  SetOverlayStates(true);
  // Builds one quad per cell along the line, so the band follows the ground, with half its width
  // on either side. It reuses scratch_, which is why the users of that buffer clear it before
  // filling it.
  auto drawBand = [&](bool alongRow, LONG line, LONG from, LONG to, float width) {
    scratch_.clear();
    const float half = width * 0.5f;
    for (LONG i = from; i < to; ++i) {
      SViewOverlayVertex q[4];
      if (alongRow) {
        const float ha = GridHeight(i, line) + 0.1f, hb = GridHeight(i + 1, line) + 0.1f;
        const float z = -static_cast<float>(line);
        q[0] = Vertex(float(i), ha, z + half, majorColour);
        q[1] = Vertex(float(i + 1), hb, z + half, majorColour);
        q[2] = Vertex(float(i + 1), hb, z - half, majorColour);
        q[3] = Vertex(float(i), ha, z - half, majorColour);
      } else {
        const float ha = GridHeight(line, i) + 0.1f, hb = GridHeight(line, i + 1) + 0.1f;
        const float x = static_cast<float>(line);
        q[0] = Vertex(x - half, ha, -float(i), majorColour);
        q[1] = Vertex(x + half, ha, -float(i), majorColour);
        q[2] = Vertex(x + half, hb, -float(i + 1), majorColour);
        q[3] = Vertex(x - half, hb, -float(i + 1), majorColour);
      }
      // Splits the quad into two triangles that share the edge from corner 0 to corner 2.
      for (int k : {0, 1, 2, 0, 2, 3}) scratch_.push_back(q[k]);
    }
    device_->SetRenderStateCached(D3DRS_DEPTHBIAS, OverlayFloatBits(kBandDepthBias));
    DrawLines(scratch_.data(), static_cast<UINT>(scratch_.size()), D3DPT_TRIANGLELIST);
    // The bias is put back to 0 so that the thin lines drawn next don't inherit it.
    device_->SetRenderStateCached(D3DRS_DEPTHBIAS, 0);
  };
  // Rows.
  for (LONG y = y0; y <= y1; y += step) {
    // Square mode only. The interval is tested before the modulo, so a setting of 0 turns bands
    // off instead of dividing by zero. With the default of 4, rows 0, 4, 8 and so on become bands,
    // and the band takes the place of the thin line.
    if (squareMode && rowInterval != 0 && rowBand > 0.0f && y % rowInterval == 0) {
      drawBand(true, y, x0, x1, rowBand);
      continue;
    }
    scratch_.clear();
    // One strip follows the height of the vertices along the row, so the line bends with the
    // terrain.
    for (LONG x = x0; x <= x1; ++x) scratch_.push_back(Vertex(float(x), GridHeight(x, y) + 0.1f, -float(y), lineColour));
    DrawLines(scratch_.data(), static_cast<UINT>(scratch_.size()), D3DPT_LINESTRIP);
  }
  // Columns.
  for (LONG x = x0; x <= x1; x += step) {
    if (squareMode && columnInterval != 0 && columnBand > 0.0f && x % columnInterval == 0) {
      drawBand(false, x, y0, y1, columnBand);
      continue;
    }
    scratch_.clear();
    for (LONG y = y0; y <= y1; ++y) scratch_.push_back(Vertex(float(x), GridHeight(x, y) + 0.1f, -float(y), lineColour));
    DrawLines(scratch_.data(), static_cast<UINT>(scratch_.size()), D3DPT_LINESTRIP);
  }
  // Edge mode: each cell's diagonal.
  if (edgeMode && step == 1) {
    scratch_.clear();
    // Runs over cells, not lines, so it stops one short of x1 and y1.
    for (LONG y = y0; y < y1; ++y)
      for (LONG x = x0; x < x1; ++x) {
        // The cell flag tells which way the cell is split: set, the diagonal runs from (x, y) to
        // (x + 1, y + 1); clear, it joins the other two corners.
        const bool turned = (map_->GetCell(x, y)->ucFlags & 0x1) != 0;
        if (turned) {
          scratch_.push_back(Vertex(float(x), GridHeight(x, y) + 0.1f, -float(y), lineColour));
          scratch_.push_back(Vertex(float(x + 1), GridHeight(x + 1, y + 1) + 0.1f, -float(y + 1), lineColour));
        } else {
          scratch_.push_back(Vertex(float(x + 1), GridHeight(x + 1, y) + 0.1f, -float(y), lineColour));
          scratch_.push_back(Vertex(float(x), GridHeight(x, y + 1) + 0.1f, -float(y + 1), lineColour));
        }
      }
    DrawLines(scratch_.data(), static_cast<UINT>(scratch_.size()), D3DPT_LINELIST);
  }
  SetOverlayStates(false);
}

void CEditorView::DrawVertexGrid(D3DCOLOR colour, bool large, const BYTE* weights) {
  if (map_ == nullptr || device_ == nullptr) return;
  const LONG x0 = std::max<LONG>(visible_[0], 0), y0 = std::max<LONG>(visible_[1], 0);
  const LONG x1 = std::min<LONG>(visible_[2] + 1, map_->m_iWidth), y1 = std::min<LONG>(visible_[3] + 1, map_->m_iHeight);
  D3DXMATRIX view, projection;
  device_->GetTransformCached(D3DTS_VIEW, &view);
  device_->GetTransformCached(D3DTS_PROJECTION, &projection);
  const float halfWidth = static_cast<float>(viewport_.right - viewport_.left) * 0.5f;
  const float halfHeight = static_cast<float>(viewport_.bottom - viewport_.top) * 0.5f;
  SetOverlayStates(true);
  // Replaces the world-space format that SetOverlayStates has just chosen. Depth testing isn't
  // switched off here, so the projected depth in the corners still counts.
  device_->SetFvfNoShader(kViewScreenFvf);
  std::vector<SViewScreenVertex> fans;
  for (LONG y = y0; y <= y1; ++y)
    for (LONG x = x0; x <= x1; ++x) {
      D3DCOLOR c = colour | 0xFF000000u;
      float size = 0.09f;
      if (weights != nullptr) {
        // Weights are stored row by row per vertex, with width + 1 entries in a row. On a map 64
        // cells wide, vertex (3, 2) is entry 3 + 2 * 65 = 133.
        const BYTE weight = weights[x + y * (map_->m_iWidth + 1)];
        // Weights 0 and 1 draw nothing; higher ones become the alpha of the colour, so 255 is
        // opaque. With large set, only vertices at full weight grow, from 0.09 to 0.135 in
        // half-width.
        if (weight < 2) continue;
        c = (colour & 0x00FFFFFFu) | (static_cast<D3DCOLOR>(weight) << 24);
        if (large && weight == 255) size = 0.135f;
      }
      D3DXVECTOR3 world(float(x), GridHeight(x, y) + 0.2f, -float(y));
      D3DXVECTOR3 eye;
      // The corners are offset after the view transform, so the square faces the camera at any
      // angle and still shrinks with distance through the projection.
      D3DXVec3TransformCoord(&eye, &world, &view);
      const float offsets[4][2] = {{-size, -size}, {size, -size}, {size, size}, {-size, size}};
      SViewScreenVertex corners[4];
      bool visible = true;
      for (int k = 0; k < 4; ++k) {
        D3DXVECTOR3 corner(eye.x + offsets[k][0], eye.y + offsets[k][1], eye.z);
        D3DXVECTOR3 clip;
        D3DXVec3TransformCoord(&clip, &corner, &projection);
        // At or behind the eye the perspective division gives meaningless or mirrored positions,
        // so the square is dropped.
        if (eye.z <= 0.0f) visible = false;
        // Maps -1..1 to viewport pixels, with y flipped because screen rows grow downwards. In a
        // viewport 800 wide starting at 0, x = 0 lands on pixel 400.
        corners[k] = {halfWidth * (clip.x + 1.0f) + float(viewport_.left), (1.0f - clip.y) * halfHeight + float(viewport_.top),
                      clip.z, 1.0f, c, kOpaqueBlack};
      }
      if (!visible) continue;
      device_->CommitRenderStates();
      device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, corners, sizeof(SViewScreenVertex));
    }
  SetOverlayStates(false);
}

// Outlines a cell and crosses it with both diagonals, six lines in all. Cells off the map are
// ignored, since their corners could not be read. The caller supplies the overlay states.
void CEditorView::DrawCellMark(LONG column, LONG row, D3DCOLOR colour) {
  if (map_ == nullptr || column < 0 || row < 0 || column >= map_->m_iWidth || row >= map_->m_iHeight) return;
  const SViewOverlayVertex a = Vertex(float(column), GridHeight(column, row) + 0.1f, -float(row), colour);
  const SViewOverlayVertex b = Vertex(float(column + 1), GridHeight(column + 1, row) + 0.1f, -float(row), colour);
  const SViewOverlayVertex c = Vertex(float(column + 1), GridHeight(column + 1, row + 1) + 0.1f, -float(row + 1), colour);
  const SViewOverlayVertex d = Vertex(float(column), GridHeight(column, row + 1) + 0.1f, -float(row + 1), colour);
  const SViewOverlayVertex lines[12] = {a, b, b, c, c, d, d, a, a, c, b, d};
  DrawLines(lines, 12, D3DPT_LINELIST);
}

void CEditorView::DrawBuildability() {
  if (map_ == nullptr) return;
  const LONG x0 = std::max<LONG>(visible_[0], 0), y0 = std::max<LONG>(visible_[1], 0);
  // These are cell indices, so the last is width - 1 or height - 1, without the extra line the
  // grids need.
  const LONG x1 = std::min<LONG>(visible_[2], map_->m_iWidth - 1), y1 = std::min<LONG>(visible_[3], map_->m_iHeight - 1);
  SetOverlayStates(true);
  for (LONG y = y0; y <= y1; ++y)
    for (LONG x = x0; x <= x1; ++x) {
      float height = 0.0f, slope = 0.0f;
      CellShape(*map_, x, y, &height, &slope);
      // Ground at a mean height of 8 or more is marked in all three modes, however flat it is.
      const bool high = height >= 8.0f;
      D3DCOLOR colour = 0;
      // Mode 1 marks slopes above 15 degrees, mode 2 those above 35, and mode 3 shows both limits,
      // testing the steeper one first. A slope of 26.6 degrees is yellow in modes 1 and 3 and
      // unmarked in mode 2.
      switch (settings_.buildabilityMode) {
        case 1:
          if (high || slope > 15.0f) colour = kMarkYellow;
          break;
        case 2:
          if (high || slope > 35.0f) colour = kMarkRed;
          break;
        case 3:
          if (high || slope > 35.0f) colour = kMarkRed;
          else if (slope > 15.0f) colour = kMarkYellow;
          break;
        default:
          break;
      }
      if (colour != 0) DrawCellMark(x, y, colour);
    }
  SetOverlayStates(false);
}

void CEditorView::DrawTextureLayers() {
  if (map_ == nullptr) return;
  const LONG x0 = std::max<LONG>(visible_[0], 0), y0 = std::max<LONG>(visible_[1], 0);
  const LONG x1 = std::min<LONG>(visible_[2], map_->m_iWidth - 1), y1 = std::min<LONG>(visible_[3], map_->m_iHeight - 1);
  SetOverlayStates(true);
  for (LONG y = y0; y <= y1; ++y)
    for (LONG x = x0; x <= x1; ++x) {
      const WORD count = map_->GetCell(x, y)->wTexCount;
      // Two layers are green, three yellow and four red; any other count leaves the cell unmarked.
      const D3DCOLOR colour = count == 2 ? kMarkGreen : count == 3 ? kMarkYellow : count == 4 ? kMarkRed : 0;
      if (colour == 0) continue;
      // The outline is inset by 0.05 so that neighbouring cells with different colours don't draw
      // over each other's edges. Heights still come from the true corners.
      const float l = float(x) + 0.05f, r = float(x) + 0.95f, t = float(y) + 0.05f, b = float(y) + 0.95f;
      const SViewOverlayVertex p0 = Vertex(l, GridHeight(x, y) + 0.1f, -t, colour);
      const SViewOverlayVertex p1 = Vertex(r, GridHeight(x + 1, y) + 0.1f, -t, colour);
      const SViewOverlayVertex p2 = Vertex(r, GridHeight(x + 1, y + 1) + 0.1f, -b, colour);
      const SViewOverlayVertex p3 = Vertex(l, GridHeight(x, y + 1) + 0.1f, -b, colour);
      const SViewOverlayVertex lines[8] = {p0, p1, p1, p2, p2, p3, p3, p0};
      DrawLines(lines, 8, D3DPT_LINELIST);
    }
  SetOverlayStates(false);
}

// The list is emptied even when there is no renderer or terrain to draw it, so marks can't pile up
// from one frame to the next.
void CEditorView::FlushCellMarks() {
  std::vector<STerrainCellEntry>& marks = ViewCellMarks();
  if (!marks.empty() && renderer_ != nullptr && renderer_->GetTerrain() != nullptr)
    renderer_->GetTerrain()->DrawCellList(marks, true);
  marks.clear();
}

void CEditorView::DrawPathing() {
  if (map_ == nullptr) return;
  const LONG x0 = std::max<LONG>(visible_[0], 0), y0 = std::max<LONG>(visible_[1], 0);
  const LONG x1 = std::min<LONG>(visible_[2], map_->m_iWidth - 1), y1 = std::min<LONG>(visible_[3], map_->m_iHeight - 1);
  // A reference to the list that FlushCellMarks draws and empties, so entries already queued there
  // go out together with the pathing cells.
  std::vector<STerrainCellEntry>& marks = ViewCellMarks();
  for (LONG y = y0; y <= y1; ++y)
    for (LONG x = x0; x <= x1; ++x) {
      float height = 0.0f, slope = 0.0f;
      CellShape(*map_, x, y, &height, &slope);
      // The border is two cells deep on all sides: on a map 64 wide, columns 0, 1, 62 and 63.
      const bool nearEdge = x < 2 || y < 2 || x >= map_->m_iWidth - 2 || y >= map_->m_iHeight - 2;
      D3DCOLOR colour = 0;
      // A cell gets one colour, and the first matching test wins: height, then border, then slope.
      // A steep cell on the border therefore shows the border colour.
      if (height >= 8.0f) colour = 0x808000FFu;
      else if (nearEdge) colour = 0x80800040u;
      else if (slope > 35.0f) colour = 0x80C000C0u;
      if (colour == 0) continue;
      marks.push_back({static_cast<WORD>(x), static_cast<WORD>(y), {colour, colour, colour, colour}});
    }
  FlushCellMarks();
}

void CEditorView::DrawAxisCross() {
  if (device_ == nullptr) return;
  const float width = static_cast<float>(viewport_.right - viewport_.left);
  const float height = static_cast<float>(viewport_.bottom - viewport_.top);
  const float backHeight = static_cast<float>(device_->GetPresentParameters().BackBufferHeight);
  // An empty viewport has nothing to show, and the back buffer height is a divisor below.
  if (width <= 0.0f || height <= 0.0f || backHeight <= 0.0f) return;
  const float points[9][3] = {{-0.15f, -0.15f, -0.15f}, {-0.15f, -0.15f, -0.15f}, {-0.15f, -0.15f, -0.15f},
                              {0.15f, -0.15f, -0.15f},  {-0.15f, 0.15f, -0.15f},  {-0.15f, -0.15f, 0.15f},
                              {0.21f, -0.15f, -0.15f},  {-0.15f, 0.21f, -0.15f},  {-0.15f, -0.15f, 0.21f}};
  // The angles are negated because the cross has to turn against the camera to show the world's
  // axes as the view sees them.
  const float yaw = -camera_.m_fYaw * 0.017453292f;
  const float pitch = -camera_.m_fPitch * 0.017453292f;
  // The cross shrinks with the field of view, 1.0 at 32 degrees and 0.5 at 16, which keeps its
  // size on screen nearly constant under zoom.
  const float s = camera_.m_fFieldOfView / 32.0f;
  const float t = std::tan(camera_.m_fFieldOfView * 0.5f * 0.017453292f);
  // Moves the cross from the middle of the view towards its lower left corner. At depth 15, half
  // the field of view spans 15 * t, and 2.2 * t is left as a margin. A viewport as tall as the
  // back buffer gives oy = 12.8 * t.
  const float ox = t * (15.0f * width / backHeight - 2.2f);
  const float oy = t * (15.0f * height / backHeight - 2.2f);
  D3DXMATRIX projection;
  device_->GetTransformCached(D3DTS_PROJECTION, &projection);
  float screen[9][3];
  for (int i = 0; i < 9; ++i) {
    // Yaw about the vertical axis comes first, then pitch about the horizontal one; swapping them
    // would tilt the cross wrongly.
    const float x = points[i][0] * std::cos(yaw) + points[i][2] * std::sin(yaw);
    const float z = -points[i][0] * std::sin(yaw) + points[i][2] * std::cos(yaw);
    const float y = points[i][1] * std::cos(pitch) - z * std::sin(pitch);
    const float z2 = points[i][1] * std::sin(pitch) + z * std::cos(pitch);
    D3DXVECTOR3 eye(x * s - ox, y * s - oy, z2 * s + 15.0f);
    D3DXVECTOR3 clip;
    D3DXVec3TransformCoord(&clip, &eye, &projection);
    screen[i][0] = (clip.x + 1.0f) * width * 0.5f + float(viewport_.left);
    screen[i][1] = (1.0f - clip.y) * height * 0.5f + float(viewport_.top);
    screen[i][2] = clip.z;
  }
  const D3DCOLOR colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
  SViewScreenVertex axes[6];
  for (int i = 0; i < 3; ++i) {
    // Points 0 to 2 are the shared origin, 3 to 5 the tips and 6 to 8 the letter anchors just
    // beyond them, so axis i runs from point i to point 3 + i.
    axes[2 * i] = {screen[i][0], screen[i][1], screen[i][2], 1.0f, colours[i], kOpaqueBlack};
    axes[2 * i + 1] = {screen[3 + i][0], screen[3 + i][1], screen[3 + i][2], 1.0f, colours[i], kOpaqueBlack};
  }
  SetOverlayStates(true);
  // Without the depth test the cross stays visible in front of terrain that is nearer to the
  // camera.
  device_->SetRenderStateCached(D3DRS_ZENABLE, FALSE);
  device_->SetFvfNoShader(kViewScreenFvf);
  device_->CommitRenderStates();
  device_->DrawPrimitiveUP(D3DPT_LINELIST, 3, axes, sizeof(SViewScreenVertex));
  // The letters X, Y and Z in pixels around their anchors.
  const int letters[7][5] = {{0, -2, -2, 3, 3},   {0, 2, -2, -3, 3},  {1, -2, -2, 0, 0},  {1, 2, -2, -3, 3},
                             {2, -2, -2, 3, -2},  {2, 2, -2, -3, 3},  {2, -2, 2, 3, 2}};
  SViewScreenVertex lines[14];
  for (int i = 0; i < 7; ++i) {
    const int axis = letters[i][0];
    const float ax = screen[6 + axis][0], ay = screen[6 + axis][1];
    // A letter row holds the axis and then two pixel offsets from its anchor. The first row draws
    // a stroke of the X from (ax - 2, ay - 2) to (ax + 3, ay + 3), so letters keep their pixel
    // size at any zoom.
    lines[2 * i] = {ax + float(letters[i][1]), ay + float(letters[i][2]), 0.0f, 1.0f, colours[axis], kOpaqueBlack};
    lines[2 * i + 1] = {ax + float(letters[i][3]), ay + float(letters[i][4]), 0.0f, 1.0f, colours[axis], kOpaqueBlack};
  }
  device_->DrawPrimitiveUP(D3DPT_LINELIST, 7, lines, sizeof(SViewScreenVertex));
  // SetOverlayStates(false) doesn't restore the depth test, so it is switched back on here.
  device_->SetRenderStateCached(D3DRS_ZENABLE, TRUE);
  SetOverlayStates(false);
}
