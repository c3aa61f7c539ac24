// The heights page's custom vertex colours: "Modify colors" (button 211)
// paints a colour, a brightness and an opacity into each vertex under the
// terrain brush, or once over the terrain selection ("Modify selection",
// "Clear selection"). Its undo data is a vertex colour block: records
// {u16 x, u16 y, u32 colour word, u32 second word} ended by a u16 0xFFFF,
// 12 + 12n bytes; a replay swaps both words with the vertex's.
#pragma once

#include <cstdint>

#include "editor/terrain/Heightmap.h"
#include "platform/win32/Win32Gdi.h"
#include "world/map/Map.h"

inline constexpr int kVertexColorButton = 211;
inline constexpr int kVertexColorSelectionButton = 213;
inline constexpr int kVertexColorClearButton = 214;

// Opacity modes.
inline constexpr int kOpacityOverwrite = 0;
inline constexpr int kOpacityAdd = 1;
inline constexpr int kOpacitySubtract = 2;
inline constexpr int kOpacityLarger = 3;

struct SVertexColorOptions {
  BYTE colorOn = 1;
  COLORREF color = 0xFFFFFF;  // 0x00BBGGRR
  BYTE brightnessOn = 1;
  float brightness = 1.5f;
  BYTE mix = 1;  // 0 overwrite, 1 "Mix colors"
  BYTE opacityOn = 1;
  int opacity = 30;
  int opacityMode = kOpacityLarger;
  BYTE paintStep = 1;
};
SVertexColorOptions& VertexColorOptions();
void ResetVertexColorOptions();

// The colour record a paint or clear at weight w (2 to 255) makes of the
// vertex's: the integer arithmetic of the tool (differences times weight
// over 255 truncated toward zero; scalings by weight over 255 rounded
// down).
SMapVertexColor PaintVertexColor(const SMapVertexColor& old, const SVertexColorOptions& options, int w, bool clear);

class CVertexColorTool final : public CHeightToolBase {
 public:
  CVertexColorTool() : CHeightToolBase(kVertexColorButton, kHeightToolFlags | kEditToolCellChangeMoves) {}
  void UpdatePalette() override;
  bool OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) override;
  void OnLButtonUp(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  bool ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) override;
  bool Apply(CEditorView* view, bool stroke, bool lower) override;
  const char* StrokeName(CEditorView* view) const override;
  bool ModifySelection(CEditorView* view);
  bool ClearSelectionColors(CEditorView* view);

 private:
  bool clearing_ = false;
};
CVertexColorTool& VertexColorTool();

inline constexpr char kVertexColorStrokeName[] = "Vertex color editing";
inline constexpr char kVertexColorSelectionName[] = "Vertex color selection editing";
inline constexpr char kVertexColorClearName[] = "Vertex color selection clearing";
