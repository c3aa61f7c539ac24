// The texture brush of the terrain page (command 1321): a footprint with a
// fully weighted core and a linear transition band, the ring of the border
// radius around it, and its outline drawn on the terrain. The texturing and
// cliff tools stamp it.
#pragma once

#include "editor/tools/BrushBase.h"

class CTextureBrush : public CEditBrush {
 public:
  CTextureBrush() { commandId = kTextureBrushButton; }
  void SetBrushSize(CEditorView* view, int size) override;
  void OnBrushDrag(CEditorView* view, int dx, int dy) override;
  int BrushKind() const override { return kTextureBrushButton; }
  void ToggleType() override;
  // The page's type buttons; the rest as every brush.
  bool OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) override;
  // Marks the footprint at the map position in the view's brush weights.
  virtual void StampTextureBrush(CEditorView* view, LONG x, LONG y);

 protected:
  ~CTextureBrush() = default;
  // The changed size or transition: restamped at the anchor during a drag,
  // else the cursor cell refreshed.
  void RestampOrRefresh(CEditorView* view);
};

class CPaletteTextureBrush final : public CTextureBrush {};
CTextureBrush& TextureBrush();

// The texture footprint of size S and transition T at x, y into the
// weights, with the border ring of radius border.
void StampTextureWeights(BrushWeightMap& map, LONG x, LONG y, int size, int transition, int type, int border);
// Whether the outline edges from vertex (k, i) to the right and downwards
// are drawn.
bool OutlineEdgeRight(const BrushWeightMap& map, LONG k, LONG i);
bool OutlineEdgeDown(const BrushWeightMap& map, LONG k, LONG i);
// The outline of the marked area over the visible part of the map.
void DrawBrushOutline(CEditorView* view);
