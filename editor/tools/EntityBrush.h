// The entity brush of the entities page (command 1322): a flat footprint
// over squares, drawn as translucent green squares, or red where the chosen
// entity type may not stand. The unit placing and deleting tools and the
// start location tool stamp it.
#pragma once

#include "editor/tools/BrushBase.h"

inline constexpr D3DCOLOR kEntityBrushPlaceable = 0x8000FF00u;
inline constexpr D3DCOLOR kEntityBrushBlocked = 0x80FF0000u;

class CEntityBrush final : public CEditBrush {
 public:
  CEntityBrush() { commandId = kEntityBrushButton; }
  void SetBrushSize(CEditorView* view, int size) override;
  void OnBrushDrag(CEditorView* view, int dx, int dy) override;
  int BrushKind() const override { return kEntityBrushButton; }
  void ToggleType() override;
  // The page's type buttons; the rest as every brush.
  bool OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) override;
};
CEntityBrush& EntityBrush();

// The footprint of size c at square x, y: a circle marks 128, a square 255.
void StampEntityWeights(BrushWeightMap& map, LONG x, LONG y, int size, int type);
void StampEntityBrush(CEditorView* view, LONG x, LONG y);

// The world's answer whether an entity type may stand on the square (the
// placement test); null: every square is allowed.
using PFNENTITYPLACEMENTTEST = bool (*)(CEditorView* view, DWORD entityType, LONG x, LONG y);
void SetEntityPlacementTest(PFNENTITYPLACEMENTTEST test);
// The squares with four marked corners, green, or red where the test
// refuses the type when check is set.
void DrawEntityBrushOverlay(CEditorView* view, bool check, DWORD entityType);
// The same quads left in CellOverlayList (not handed to the renderer).
void BuildEntityBrushOverlay(CEditorView* view, bool check, DWORD entityType);
