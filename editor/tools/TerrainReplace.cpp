/*
 * Runs the terrain statistic dialog on the view's map and turns what it did to the textures into
 * one undo action. Run saves the whole texture area as bytes before and after the modal dialog,
 * and the bytes from before become the undo block when the two differ. Meanwhile the dialog may
 * call SetPreview, whose marks GetStatusTextEx draws until the dialog ends.
 */
#include "editor/tools/TerrainReplace.h"

#include <cstring>

#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/ToolPalette.h"
#include "editor/terrain/Texturing.h"
#include "editor/tools/BrushAreas.h"
#include "editor/tools/UndoRecording.h"
#include "world/map/Map.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/TerrainLayers.h"

namespace {

CTerrainReplaceTool g_TerrainReplaceTool;
// Not owned: the dialog's destructor is protected, so whoever sets the pointer keeps the object
// alive while Run can use it.
CTerrainStatisticDialog* g_pTerrainStatisticDialog = nullptr;

// The whole map's texture records as the terrain saves an area.
std::vector<BYTE> SaveWholeTextureArea(CTerrain& terrain) {
  // The rectangle is set first because the size and the bytes are asked for it. Its far corner is
  // the last cell, not the last vertex: 65 vertex columns enclose cells 0 to 63.
  terrain.SetUpdateRect(0, 0, terrain.m_iColumns - 2, terrain.m_iRows - 2);
  std::vector<BYTE> bytes(terrain.SaveAreaSize());
  terrain.SaveArea(bytes.data(), bytes.size());
  return bytes;
}

void RedrawDocument(CEditorView* view) {
  if (view != nullptr && view->GetDocument() != nullptr) view->GetDocument()->RedrawViews(true);
}

}  // namespace

CTerrainReplaceTool& TerrainReplaceTool() { return g_TerrainReplaceTool; }

void SetTerrainStatisticDialog(CTerrainStatisticDialog* dialog) { g_pTerrainStatisticDialog = dialog; }

void CTerrainReplaceTool::Shutdown() {
  preview_ = BrushWeightMap();
  previewOn_ = false;
}

void CTerrainReplaceTool::SetPreview(CEditorView* view, const STerrain* texture) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  if (map == nullptr) return;
  preview_.Resize(map->m_iWidth, map->m_iHeight);
  const CTerrain* terrain = map->m_pTerrain;
  // Vertices number one more than cells, hence the limits with equality: a map 64 cells wide has
  // vertex columns 0 to 64. A null texture skips the marking but still switches the preview on.
  if (texture != nullptr && terrain != nullptr && terrain->m_pVertices != nullptr)
    for (LONG y = 0; y < terrain->m_iRows && y <= map->m_iHeight; ++y)
      for (LONG x = 0; x < terrain->m_iColumns && x <= map->m_iWidth; ++x) {
        const TerrainVertex* record = terrain->GetVertex(x, y);
        // A match in either the ground or the upper layers is enough; Find gives a negative index
        // when the texture is not listed.
        if (record->Ground.Find(texture) >= 0 || record->Upper.Find(texture) >= 0) preview_.Set(x, y, 255);
      }
  previewOn_ = true;
}

void CTerrainReplaceTool::GetStatusTextEx(CEditorView* view, const POINT* /*cursor*/, int /*x*/, int /*y*/) {
  if (previewOn_ && !preview_.Empty()) DrawWeightOverlay(view, false, &preview_, kBrushVertexMode);
}

void CTerrainReplaceTool::Run(CEditorView* view) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  CTerrain* terrain = map != nullptr ? map->m_pTerrain : nullptr;
  if (terrain == nullptr || terrain->m_pVertices == nullptr || g_pTerrainStatisticDialog == nullptr) return;
  // Marks left from an earlier run stay hidden until the dialog calls SetPreview.
  previewOn_ = false;
  const int previous = GetCurrentToolId();
  SelectEditTool(kTerrainReplaceButton);
  const std::vector<BYTE> before = SaveWholeTextureArea(*terrain);
  const bool ok = g_pTerrainStatisticDialog->Run(view, *this);
  previewOn_ = false;
  const std::vector<BYTE> after = SaveWholeTextureArea(*terrain);
  // The bytes decide, not the dialog's answer, so an OK that changed nothing adds no undo step.
  if (before != after) {
    UndoRecording recording;
    if (recording.Begin(view->GetDocument(), this, kTerrainReplaceActionName)) {
      void* block = recording.AddBlock(static_cast<std::int32_t>(before.size()));
      if (recording.CanChange()) {
        // Has to be filled before End or Cancel, because a cancel puts the old textures back by
        // playing this block.
        if (block != nullptr) std::memcpy(block, before.data(), before.size());
        if (ok) {
          recording.End();
          RedrawDocument(view);
        } else {
          recording.Cancel();
        }
      }
    }
  }
  // Back to the tool of before, or the default one when it cannot be.
  CEditTool* back = FindTool(previous);
  SelectEditTool(back != nullptr && back->IsAvailable(view) ? previous : kDefaultToolId);
}

bool CTerrainReplaceTool::ApplyUndoData(CEditorView* view, void* data, std::int32_t /*value*/, int mode) {
  if (IsEndMode(mode)) {
    RedrawDocument(view);
    return true;
  }
  if (!IsBlockMode(mode) || data == nullptr) return true;
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  CTerrain* terrain = map != nullptr ? map->m_pTerrain : nullptr;
  if (terrain == nullptr) return false;
  const std::size_t size = SavedTextureAreaSize(*terrain, data);
  // A size of 0 is refused before the swap. Exchanging the bytes leaves the replaced textures in
  // the block for the opposite step.
  return size != 0 && terrain->SwapArea(static_cast<BYTE*>(data), size);
}
