// The draws of a call made inside a frame of the headless device, and the
// cell quads the view's terrain renderer drew among them (the colours of
// their corners as the vertex buffer holds them, with the cell).
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "editor/shell/EditorView.h"
#include "engine/device/W3Device.h"
#include "engine/world/TerrainRenderer.h"
#include "engine/world/WorldRenderer.h"
#include "platform/d3d9/D3D9Null.h"

inline std::vector<SXxxD3DDraw> DrawsInFrame(const std::function<void()>& draw) {
  IDirect3DDevice9* device = CEditorView::Device()->GetD3DDevice();
  XxxD3DNullClearCalls();
  device->BeginScene();
  draw();
  device->EndScene();
  return XxxD3DNullDraws();
}

struct SDrawnCellQuad {
  LONG x, y;
  D3DCOLOR colour;
};

inline std::vector<SDrawnCellQuad> DrawnCellQuads(CEditorView* view, const std::vector<SXxxD3DDraw>& draws) {
  std::vector<SDrawnCellQuad> quads;
  CTerrainRenderer* terrain = view->GetRenderer()->GetTerrain();
  IDirect3DVertexBuffer9* buffer = terrain->GetVertexBuffer();
  const DWORD id = XxxD3DNullObjectId(buffer);
  for (const SXxxD3DDraw& draw : draws) {
    if (draw.method != "DrawIndexedPrimitive" || draw.stream0 != id) continue;
    void* data = nullptr;
    const UINT bytes = draw.numVertices * sizeof(STerrainVertex);
    if (FAILED(buffer->Lock(static_cast<UINT>(draw.baseVertexIndex) * sizeof(STerrainVertex), bytes, &data,
                            D3DLOCK_READONLY)))
      continue;
    const auto* v = static_cast<const STerrainVertex*>(data);
    for (UINT q = 0; q + 4 <= draw.numVertices; q += 4) {
      float minX = v[q].x, minZ = -v[q].z;
      for (int k = 1; k < 4; ++k) {
        minX = std::min(minX, v[q + k].x);
        minZ = std::min(minZ, -v[q + k].z);
      }
      quads.push_back({static_cast<LONG>(std::lround(minX)), static_cast<LONG>(std::lround(minZ)), v[q].colour});
    }
    buffer->Unlock();
  }
  return quads;
}
