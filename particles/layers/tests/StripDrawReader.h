// The triangle strips a drawing left on the recording backend: each strip
// draw's first vertex, its triangles and its vertices as the buffer holds
// them (the bands', ribbons' and bolts' 24-byte vertices).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "particles/layers/PathLayer.h"
#include "platform/d3d9/D3D9Null.h"

struct SStripDraw {
  UINT start = 0;
  UINT triangles = 0;
  std::vector<SPathVertex> vertices;
};

inline std::vector<SStripDraw> StripDraws(IDirect3DVertexBuffer9* buffer) {
  std::vector<SStripDraw> draws;
  if (buffer == nullptr) return draws;
  void* data = nullptr;
  EXPECT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
  const SPathVertex* vertices = static_cast<const SPathVertex*>(data);
  for (const SXxxD3DDraw& d : XxxD3DNullDraws()) {
    if (d.method != "DrawPrimitive") continue;
    EXPECT_EQ(d.type, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(d.fvf, kPathLayerFvf);
    SStripDraw draw;
    draw.start = d.startVertex;
    draw.triangles = d.primitiveCount;
    for (UINT v = 0; v < d.primitiveCount + 2; ++v) draw.vertices.push_back(vertices[d.startVertex + v]);
    draws.push_back(draw);
  }
  buffer->Unlock();
  return draws;
}
